// The in-place edit family (see mf_edits.h).
#include "foundation/controls/edits/mf_edits.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/program_resources.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

namespace {

// A key event typing Text instead of the original's text.
QKeyEvent retyped(const QKeyEvent& event, const QString& text)
{
    // Key, modifiers and auto-repeat are kept, so the control treats the copy as the same key
    // press and only the typed text differs.
    return QKeyEvent(event.type(), event.key(), event.modifiers(), text, event.isAutoRepeat(),
                     static_cast<ushort>(event.count()));
}

TColor toTColor(const QColor& color) { return RGBColor(color.red(), color.green(), color.blue()); }

} // namespace

// ---- shared extras ----

TMFEditExtras::TMFEditExtras(QWidget& Control, bool HasEditStyle) : FControl(Control), FHasEditStyle(HasEditStyle) {}

TColor TMFEditExtras::Color() const
{
    // FColor keeps its value but is ignored while the parent's colour is followed. The parent's
    // palette is read on each call, and a control without a parent falls back to the theme's
    // button face.
    if (FParentColor) {
        const QWidget* parent = FControl.parentWidget();
        return parent ? toTColor(parent->palette().color(parent->backgroundRole())) : ThemePalette.BtnFace;
    }
    return FColor;
}

void TMFEditExtras::SetColor(TColor Value)
{
    FColor = Value;
    // Must be cleared before applyColor, which asks Color() and would otherwise get the parent's
    // background instead of Value.
    FParentColor = false;
    applyColor();
}

void TMFEditExtras::SetParentColor(bool Value)
{
    // FColor is left alone, so passing false brings back the colour last given to SetColor.
    FParentColor = Value;
    applyColor();
}

void TMFEditExtras::ParentChanged()
{
    if (FParentColor)
        applyColor();
}

void TMFEditExtras::applyColor()
{
    const QColor color = ToQColor(Color());
    QPalette palette = FControl.palette();
    // The same colour goes into three roles because controls differ in the role they fill their
    // background with. The palette change this causes does not come back here: the changeEvent
    // overrides react to ParentChange alone.
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    palette.setColor(QPalette::Button, color);
    FControl.setPalette(palette);
    FControl.update();
}

void TMFEditExtras::SetAlignment(TAlignment Value)
{
    if (Value == FAlignment)
        return;
    FAlignment = Value;
    // Any value other than right or centre counts as left; the vertical centring is added in each
    // case.
    const Qt::Alignment horizontal = Value == taRightJustify ? Qt::AlignRight
                                     : Value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    ApplyAlignment(horizontal | Qt::AlignVCenter);
}

void TMFEditExtras::SetEditStyle(TEditStyle Value)
{
    if (!FHasEditStyle || Value == FEditStyle)
        return;
    // Stored before EditStyleChanged is called, since the button edit's override reads EditStyle()
    // to choose its look.
    FEditStyle = Value;
    if (Value == esUnderline) {
        ApplyFrame(false);
        SetParentColor(true);
    } else {
        ApplyFrame(true);
        // Ends the parent colour too, because SetColor clears that flag. FSavedColor is the colour
        // noted at the last focus-in, or clWindow if there was none.
        SetColor(FSavedColor);
    }
    EditStyleChanged();
    FControl.update();
}

void TMFEditExtras::SetFocusedColor(TColor Value)
{
    if (Value == FFocusedColor)
        return;
    FFocusedColor = Value;
    FControl.update();
    // A control that already has the focus shows the new colour at once. FSavedColor is not
    // touched, so losing the focus still restores the earlier colour.
    if (FControl.hasFocus())
        SetColor(Value);
}

void TMFEditExtras::SetRequiredColor(TColor Value)
{
    if (Value == FRequiredColor)
        return;
    FRequiredColor = Value;
    if (FRequired && ExtrasText().isEmpty())
        SetColor(Value);
}

void TMFEditExtras::SetRequired(bool Value)
{
    if (Value == FRequired)
        return;
    FRequired = Value;
    if (Value) {
        // Going through SetColor drops the parent colour, so a control that still follows its
        // parent when the flag is cleared is not showing the required colour and needs just a
        // refresh.
        if (ExtrasText().isEmpty() && Color() != FRequiredColor)
            SetColor(FRequiredColor);
    } else if (FParentColor) {
        applyColor();
    } else if (Color() != clWindow) {
        SetColor(FSavedColor);
    }
}

void TMFEditExtras::SetLineStyle(TBevelStyle Value)
{
    if (FHasEditStyle && FEditStyle == esUnderline && Value != FLineStyle)
        FLineStyle = Value;
    FControl.update();
}

void TMFEditExtras::ExtrasFocusIn(Qt::FocusReason Reason)
{
    // The required colour is never saved as the normal one. Example: an empty required edit shows
    // yellow with clWindow saved; on focus-in clWindow stays saved, so once text is entered the
    // control returns to clWindow and not to yellow.
    if (Color() != FRequiredColor)
        FSavedColor = Color();
    // When both colours are equal SetColor is skipped, which also leaves a parent colour in force.
    if (FFocusedColor != Color())
        SetColor(FFocusedColor);
    // A click sets the caret itself, and focus returning from a popup such as a context menu
    // should find the selection as it was.
    if (AutoSelect && Reason != Qt::MouseFocusReason && Reason != Qt::PopupFocusReason)
        SelectAllText();
}

void TMFEditExtras::ExtrasFocusOut()
{
    // An empty required control leaves with the required colour, so the restore below is skipped.
    if (FRequired && ExtrasText().isEmpty()) {
        if (Color() != FRequiredColor)
            SetColor(FRequiredColor);
        return;
    }
    SetColor(FSavedColor);
    // SetColor has just cleared the parent flag, so an underlined control has to be tied to its
    // parent's background again, in this order.
    if (FHasEditStyle && FEditStyle == esUnderline)
        SetParentColor(true);
}

void TMFEditExtras::ExtrasTextChanged()
{
    if (!FRequired)
        return;
    // Runs on each change of the text, typed or set by code, and so moves the control between its
    // saved and its required colour as the text fills or empties.
    if (!ExtrasText().isEmpty()) {
        SetColor(FSavedColor);
        if (FHasEditStyle && FEditStyle == esUnderline)
            SetParentColor(true);
    } else if (Color() != FRequiredColor) {
        SetColor(FRequiredColor);
    }
}

bool TMFEditExtras::ExtrasKeyPress(const QKeyEvent& Event, QString& Replacement)
{
    const int key = Event.key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // With the list open, Enter is left to the list, where it picks the entry.
    if (enter && (FKeys & ksReturn) && !ListDropped()) {
        MoveFocus(true);
        return true;
    }
    if (key == Qt::Key_Escape && (FKeys & ksEscape)) {
        MoveFocus(false);
        return true;
    }
    // Applies just to the first character typed into an empty control. The text is checked for
    // emptiness before its first character is read, and isPrint keeps out control characters such
    // as Backspace. FHasEditStyle excludes the date-time edit.
    if (FFirstCharUpperCase && FHasEditStyle && ExtrasText().isEmpty() && !Event.text().isEmpty()
        && Event.text()[0].isPrint()) {
        const QString upper = Event.text().toUpper();
        // Upper-casing can lengthen the text: "ß" becomes "SS", of which just "S" is typed. Digits
        // and capitals do not change, so Replacement stays empty and the key takes its normal way.
        if (upper != Event.text())
            Replacement = upper.left(1);
    }
    return false;
}

void TMFEditExtras::PaintUnderline()
{
    if (!FHasEditStyle || FEditStyle != esUnderline)
        return;
    QPainter canvas(&FControl);
    const int w = FControl.width();
    const int h = FControl.height();
    const QColor light = ToQColor(clBtnHighlight);
    const QColor dark = ToQColor(clBtnShadow);
    const bool raised = FLineStyle == bsRaised;
    // Two one-pixel lines on the bottom rows, 19 and 20 at a height of 21. Raised puts the light
    // line above the dark one; other styles swap them.
    canvas.setPen(raised ? light : dark);
    canvas.drawLine(0, h - 2, w, h - 2);
    canvas.setPen(raised ? dark : light);
    canvas.drawLine(0, h - 1, w, h - 1);
}

// ---- plain edit ----

TMFCustomEdit::TMFCustomEdit(QWidget* parent) : QLineEdit(parent), TMFEditExtras(*this, true)
{
    resize(101, 21);
    SetColor(clWindow);
    // textChanged also fires when code sets the text, so the required colour follows setText as
    // well as typing.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { ExtrasTextChanged(); });
}

void TMFCustomEdit::focusInEvent(QFocusEvent* event)
{
    // The base class goes first, so the selection made by the extras is the one that remains.
    QLineEdit::focusInEvent(event);
    ExtrasFocusIn(event->reason());
}

void TMFCustomEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    ExtrasFocusOut();
}

void TMFCustomEdit::keyPressEvent(QKeyEvent* event)
{
    QString replacement;
    if (ExtrasKeyPress(*event, replacement))
        return;
    if (!replacement.isEmpty()) {
        QKeyEvent typed = retyped(*event, replacement);
        QLineEdit::keyPressEvent(&typed);
        // The base class marks the copy, not the original. Without this, a key the edit ignored
        // would not travel on to the parent widget.
        event->setAccepted(typed.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TMFCustomEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    PaintUnderline();
}

void TMFCustomEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    // Qt sends ParentChange after the move, so Color() already reads the new parent.
    if (event->type() == QEvent::ParentChange)
        ParentChanged();
}

// ---- button edit ----

TMFCustomButtonEdit::TMFCustomButtonEdit(QWidget* parent) : TMFCustomEdit(parent)
{
    FButton = new QToolButton(this);
    // Clicking the button must not take the focus from the edit, or the edit would run its
    // focus-out colour change on each click.
    FButton->setFocusPolicy(Qt::NoFocus);
    // Otherwise the button would inherit the text cursor of the edit around it.
    FButton->setCursor(Qt::ArrowCursor);
    FButton->setAutoFillBackground(true);
    EditStyleChanged();
    // Places the button and the text margin now, as Qt's own resize event comes later. The null
    // event is why resizeEvent tests its argument.
    resizeEvent(nullptr);
}

QIcon TMFCustomButtonEdit::StyleGlyph(TGlyphStyle Style)
{
    // Indexed by TGlyphStyle, so the order must match the enum: gsCheck is 2 and finds
    // "CHECKGLYPH". The null entries are gsCustom, gsDefault and gsDropDown; a new style needs an
    // entry here at the same position.
    static const char* const names[] = {
        nullptr, nullptr, "CHECKGLYPH", "DATEGLYPH", "DIRECTORYGLYPH", nullptr, "ELLIPSISGLYPH", "FILEGLYPH",
        "HELPGLYPH", "HOMEGLYPH", "MAILGLYPH", "OPENGLYPH", "SAVEGLYPH", "SEARCHGLYPH", "TIMEGLYPH"};
    if (Style == gsDropDown) {
        QPixmap arrow(16, 16);
        arrow.fill(Qt::transparent);
        QPainter canvas(&arrow);
        DrawArrow(canvas, QRect(0, 0, 16, 16), 3, ThemePalette.BtnText);
        // The painter has to finish before the pixmap it draws on is handed to the icon.
        canvas.end();
        return QIcon(arrow);
    }
    const char* name = names[Style];
    if (!name)
        return {};
    QPixmap picture;
    picture.loadFromData(FindProgramResource(QStringLiteral("BITMAP"), QString::fromLatin1(name)), "PNG");
    return picture.isNull() ? QIcon() : QIcon(picture);
}

void TMFCustomButtonEdit::SetGlyphStyle(TGlyphStyle Value)
{
    FGlyphStyle = Value;
    // gsDefault clears the picture, since StyleGlyph returns an empty icon for it.
    if (Value != gsCustom)
        FButton->setIcon(StyleGlyph(Value));
}

void TMFCustomButtonEdit::SetGlyph(const QIcon& Glyph) { FButton->setIcon(Glyph); }

void TMFCustomButtonEdit::SetOnButtonClick(std::function<void(QObject* Sender)> Event)
{
    FOnButtonClick = std::move(Event);
    // The old connection goes first; otherwise a second assignment would make one click call the
    // handler twice.
    QObject::disconnect(FClickConnection);
    if (FOnButtonClick)
        FClickConnection = QObject::connect(FButton, &QToolButton::clicked, this, [this] { buttonClicked(); });
}

void TMFCustomButtonEdit::buttonClicked()
{
    if (!FOnButtonClick)
        return;
    FInButtonClick = true;
    try {
        // The handler receives the button as Sender, not the edit.
        FOnButtonClick(FButton);
    } catch (...) {
        // An exception must not leave InButtonClick() reporting true after the handler has ended,
        // so the flag is reset before it is passed on.
        FInButtonClick = false;
        throw;
    }
    FInButtonClick = false;
}

void TMFCustomButtonEdit::EditStyleChanged()
{
    // Flat for the underline and flat styles, raised for the 3D one.
    FButton->setAutoRaise(EditStyle() != esCtl3D);
}

void TMFCustomButtonEdit::resizeEvent(QResizeEvent* event)
{
    if (event)
        TMFCustomEdit::resizeEvent(event);
    // At 101 by 21 the side is 20: the button starts at x = 81, the icon is 16 by 16 and the text
    // stops 20 pixels before the right edge. At height 15 the side is 14 and the icon shrinks to
    // 10.
    const int side = std::max(1, height() - 1);
    FButton->setGeometry(width() - side, 0, side, height());
    FButton->setIconSize(QSize(std::min(16, side - 4), std::min(16, side - 4)));
    setTextMargins(0, 0, side, 0);
}

// ---- combo edit ----

TMFCustomComboEdit::TMFCustomComboEdit(QWidget* parent) : QComboBox(parent), TMFEditExtras(*this, true)
{
    resize(101, 21);
    // Text typed and confirmed with Enter is not added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    SetColor(clWindow);
    // One edit may raise both signals; the second call finds the same text and ends in the same
    // colour.
    QObject::connect(this, &QComboBox::currentTextChanged, this, [this] { ExtrasTextChanged(); });
    QObject::connect(this, &QComboBox::editTextChanged, this, [this] { ExtrasTextChanged(); });
}

void TMFCustomComboEdit::ApplyAlignment(Qt::Alignment Value)
{
    if (lineEdit())
        lineEdit()->setAlignment(Value);
    // Kept as a property because the line edit may not exist yet or may be replaced; watchLineEdit
    // applies it to the next one.
    setProperty("velmAlignment", static_cast<int>(Value));
}

void TMFCustomComboEdit::SelectAllText()
{
    if (lineEdit())
        lineEdit()->selectAll();
}

bool TMFCustomComboEdit::ListDropped() const { return view() && view()->isVisible(); }

void TMFCustomComboEdit::watchLineEdit()
{
    // An editable combo takes its keys through its line edit.
    if (lineEdit() == FWatched)
        return;
    // A combo can gain, lose or change its line edit at any time, so this is called on focus-in
    // and before painting. The comparison above makes repeated calls cheap.
    FWatched = lineEdit();
    if (FWatched) {
        FWatched->installEventFilter(this);
        const QVariant alignment = property("velmAlignment");
        if (alignment.isValid())
            FWatched->setAlignment(Qt::Alignment(alignment.toInt()));
    }
}

void TMFCustomComboEdit::focusInEvent(QFocusEvent* event)
{
    watchLineEdit();
    QComboBox::focusInEvent(event);
    ExtrasFocusIn(event->reason());
}

void TMFCustomComboEdit::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (ListDropped())
        return;  // the focus went to the combo's own list
    ExtrasFocusOut();
}

void TMFCustomComboEdit::keyPressEvent(QKeyEvent* event)
{
    QString replacement;
    if (ExtrasKeyPress(*event, replacement))
        return;
    // The replacement is not used on this path; capitals for an editable combo are handled in
    // eventFilter.
    QComboBox::keyPressEvent(event);
}

bool TMFCustomComboEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FWatched && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        QString replacement;
        if (ExtrasKeyPress(*key, replacement))
            return true;
        if (!replacement.isEmpty()) {
            QKeyEvent typed = retyped(*key, replacement);
            // The copy passes through this filter again but is not replaced twice: "a" is resent
            // as "A", which already equals its upper case, so it goes on to the line edit.
            QApplication::sendEvent(FWatched, &typed);
            // The original key is dropped, or both letters would be typed.
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void TMFCustomComboEdit::paintEvent(QPaintEvent* event)
{
    // Before painting, so a new line edit has its alignment and key filter by the time it is
    // shown.
    watchLineEdit();
    QComboBox::paintEvent(event);
    PaintUnderline();
}

void TMFCustomComboEdit::changeEvent(QEvent* event)
{
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        ParentChanged();
}

// ---- date-time edit ----

TMFCustomDateTimeEdit::TMFCustomDateTimeEdit(QWidget* parent) : QDateTimeEdit(parent), TMFEditExtras(*this, false)
{
    resize(101, 21);
    // The false passed to TMFEditExtras above makes SetEditStyle return at once here, so this
    // control gets neither the underline nor its parent colour handling.
    SetColor(clWindow);
    QObject::connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] { ExtrasTextChanged(); });
}

void TMFCustomDateTimeEdit::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    ExtrasFocusIn(event->reason());
}

void TMFCustomDateTimeEdit::focusOutEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusOutEvent(event);
    ExtrasFocusOut();
}

void TMFCustomDateTimeEdit::keyPressEvent(QKeyEvent* event)
{
    QString replacement;
    // The replacement stays empty here, because the capital letter rule needs a control with edit
    // styles.
    if (ExtrasKeyPress(*event, replacement))
        return;
    QDateTimeEdit::keyPressEvent(event);
}

void TMFCustomDateTimeEdit::changeEvent(QEvent* event)
{
    QDateTimeEdit::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        ParentChanged();
}

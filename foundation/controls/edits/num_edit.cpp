// The numeric edit (see num_edit.h).
#include "foundation/controls/edits/num_edit.h"

#include "foundation/controls/drawing.h"
#include "base/datetime/datetime.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

// Used for the spin buttons and the drop button alike; layoutParts reserves it once or twice,
// depending on whether the drop button is shown.
constexpr int kSpinWidth = 11;
constexpr TColor clHighlight = SystemColorReference(COLOR_HIGHLIGHT);
constexpr TColor clWindowFrame = SystemColorReference(COLOR_WINDOWFRAME);

} // namespace

// ---- spin buttons ----

TMFNumEditUpDown::TMFNumEditUpDown(QWidget* parent) : QWidget(parent)
{
    // A click on an arrow must not take the focus from the edit; Step focuses the edit itself.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TMFNumEditUpDown::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    const int half = height() / 2;
    const QRect upper(0, 0, width(), half);
    // The lower half takes the remainder, so an odd height leaves no gap: 17 gives 8 and 9.
    const QRect lower(0, half, width(), height() - half);
    for (const auto& [rect, direction, pressed] : {std::tuple{upper, 1, FPressed > 0}, std::tuple{lower, 3, FPressed < 0}}) {
        FillRectColor(canvas, rect, clBtnFace);
        // Swapping the light and dark lines makes the pressed half look sunken.
        DrawFrameLines(canvas, rect, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow);
        DrawArrow(canvas, rect.adjusted(2, 1, -2, -1), direction,
                  isEnabled() ? SystemColorReference(COLOR_BTNTEXT) : clGrayText);
    }
}

void TMFNumEditUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // One sign serves as the change of position, the half that is painted pressed and the
    // direction given to OnStep. QWidget passes a double click on to this handler, so two quick
    // clicks make two steps.
    FPressed = event->position().y() < height() / 2 ? 1 : -1;
    FPosition += FPressed;
    if (FPosition > 100)
        FPosition = 0;
    if (FPosition < 0)
        FPosition = 100;
    update();
    if (OnStep)
        OnStep(FPressed);
}

void TMFNumEditUpDown::mouseReleaseEvent(QMouseEvent*)
{
    FPressed = 0;
    update();
}

// ---- gauge ----

TMFNumEditGauge::TMFNumEditGauge(TMFCustomNumEdit& Edit) : QWidget(&Edit), FEdit(Edit)
{
    setCursor(Qt::ArrowCursor);
    // Qt no longer clears the background, so paintEvent must cover the whole rectangle, which its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMFNumEditGauge::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), Qt::black);
    canvas.fillRect(QRect(0, 0, width(), height() + 1), ToQColor(FEdit.Color()));
    // Reading the value can put invalid text back, so painting the gauge may change the edit's
    // text.
    const double value = FEdit.CurrentValue();
    const TNumEditValues::TGaugeFill fill = FEdit.FValues.GaugeFill(value, width());
    if (fill.Filled && fill.Right > fill.Left) {
        const TColor color = TNumEditValues::GaugeColor(FEdit.FGaugeBeginColor, FEdit.FGaugeEndColor, fill.Intensity);
        // Right is exclusive: Left 0 and Right 30 paint the columns 0 to 29.
        canvas.fillRect(QRect(fill.Left, 0, fill.Right - fill.Left, height()), ToQColor(color));
    }
    // A negative CenterX means that there is no centre line to draw.
    if (fill.CenterX >= 0)
        canvas.fillRect(QRect(fill.CenterX, 0, 1, height()), ToQColor(clWindowFrame));
    canvas.setPen(ToQColor(clBtnFace));
    canvas.setBrush(Qt::NoBrush);
    // A one pixel pen reaches one pixel past the given size, hence the - 1. The border comes last
    // so that the fill can't cover it.
    canvas.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void TMFNumEditGauge::dragTo(int X)
{
    // A drag that yields no value leaves the edit unchanged; otherwise SetValue limits the value,
    // rewrites the text and reports the change.
    if (const std::optional<double> value = FEdit.FValues.GaugeDragValue(X, width()))
        FEdit.SetValue(*value);
}

void TMFNumEditGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragTo(static_cast<int>(event->position().x()));
    FEdit.setFocus(Qt::MouseFocusReason);
    // No selection is shown during the drag; mouseReleaseEvent selects the text again when
    // AutoSelect is set.
    FEdit.deselect();
}

void TMFNumEditGauge::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        dragTo(static_cast<int>(event->position().x()));
}

void TMFNumEditGauge::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragTo(static_cast<int>(event->position().x()));
    // On a release, buttons() no longer contains the button that went up, so this holds once the
    // left button is really free.
    if (FEdit.AutoSelect && !(event->buttons() & Qt::LeftButton))
        FEdit.selectAll();
}

// ---- track-bar window ----

TMFNumEditPopupForm::TMFNumEditPopupForm(QWidget* Owner)
    : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    // Together with the window flag and the slider's NoFocus this keeps the focus in the edit.
    // Losing it would run focusOutEvent, which limits the value, in the middle of a drag.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette face = palette();
    face.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(face);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    FTrackBar = new QSlider(Qt::Horizontal, this);
    FTrackBar->setRange(0, 1000);
    FTrackBar->setTickInterval(50);
    FTrackBar->setTickPosition(QSlider::TicksAbove);
    FTrackBar->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(FTrackBar);
}

namespace {

// The track bar's part Part in global coordinates.
QRect sliderPartRect(QSlider* slider, QStyle::SubControl Part)
{
    // QSlider::initStyleOption is protected, so the option is filled by hand. Each setting that
    // moves the thumb or groove has to be copied here, or the rectangles differ from what is
    // drawn.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    // A vertical slider that isn't inverted has its maximum at the top, which the style knows as
    // upside down. Without this the thumb would be computed at the mirrored end.
    option.upsideDown = slider->orientation() == Qt::Vertical;
    const QRect local = slider->style()->subControlRect(QStyle::CC_Slider, &option, Part, slider);
    return QRect(slider->mapToGlobal(local.topLeft()), local.size());
}

} // namespace

QRect TMFNumEditPopupForm::ThumbRect() const { return sliderPartRect(FTrackBar, QStyle::SC_SliderHandle); }

QRect TMFNumEditPopupForm::ChannelRect() const { return sliderPartRect(FTrackBar, QStyle::SC_SliderGroove); }

// ---- the edit ----

TMFCustomNumEdit::TMFCustomNumEdit(QWidget* parent)
    : TMFCustomEdit(parent), FGaugeBeginColor(clHighlight), FGaugeEndColor(clHighlight)
{
    setCursor(Qt::ArrowCursor);
    FPanel = new QWidget(this);
    FPanel->setAutoFillBackground(true);
    QPalette face = FPanel->palette();
    face.setColor(QPalette::Window, ToQColor(clBtnFace));
    FPanel->setPalette(face);
    FUpDown = new TMFNumEditUpDown(FPanel);
    FUpDown->OnStep = [this](int direction) { Step(direction); };
    FGauge = new TMFNumEditGauge(*this);
    FDropButton = new QToolButton(FPanel);
    FDropButton->setFocusPolicy(Qt::NoFocus);
    FDropButton->setAutoRaise(true);
    FDropButton->setIcon(DropGlyph(trHorizontal));
    // The button's mouse events are handled in eventFilter, which opens, drags and closes the
    // track bar during one press.
    FDropButton->installEventFilter(this);
    FPopup = new TMFNumEditPopupForm(this);
    // Measured while the slider is horizontal. The same figure later serves as the window's width
    // when the slider is vertical.
    FPopupThickness = FPopup->sizeHint().height();
    FPopup->resize(FTrackBarWidth, FPopupThickness);
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { textEdited(); });
    setShownText(FValues.Format(0));
    // Comes last because it places the panel, both buttons and the gauge, which must all exist.
    layoutParts();
}

// The popup is also a child of this edit. Deleting it here takes it out of the child list, so
// QWidget's destructor doesn't delete it a second time.
TMFCustomNumEdit::~TMFCustomNumEdit() { delete FPopup; }

QIcon TMFCustomNumEdit::DropGlyph(TTrackBarOrientation Orientation)
{
    QPixmap picture(7, 7);
    picture.fill(Qt::transparent);
    QPainter canvas(&picture);
    DrawArrow(canvas, picture.rect(), Orientation == trVertical ? 0 : 3, SystemColorReference(COLOR_BTNTEXT));
    // Finishes the drawing before the pixmap is copied into the icon.
    canvas.end();
    return QIcon(picture);
}

// setText emits textChanged at once, which calls textEdited; the flag makes that call return, or
// reformatting would count as typing and start over. The previous flag is put back instead of
// false, so a nested call doesn't end the outer guard early.
void TMFCustomNumEdit::setShownText(const QString& Text)
{
    const bool was = FSettingText;
    FSettingText = true;
    setText(Text);
    FSettingText = was;
}

double TMFCustomNumEdit::CurrentValue()
{
    QString shown = text();
    const bool wasEmpty = shown.isEmpty();
    bool restored = false;
    // shown goes in as the typed text and, when restored is set, comes back as the text to display
    // instead.
    const double value = FValues.CurrentValue(shown, restored);
    if (restored) {
        const int caret = cursorPosition();
        setShownText(shown);
        // An emptied field has no typing position to keep, so its caret stays at the end, where
        // setText puts it. Otherwise the rejected character is stepped over backwards: "12x" with
        // the caret at 3 becomes "12" with the caret at 2.
        if (!wasEmpty)
            setCursorPosition(std::max(0, caret - 1));
        FGauge->update();
        // updateTrackBar calls CurrentValue again, so the text must already be put right here.
        if (FPopup->isVisible())
            updateTrackBar();
    }
    return value;
}

// The old value is read from the text before that is overwritten. The text is rewritten even when
// the number stays the same, which lets SetPrecision and SetValueUnit pass the current value just
// to have it formatted anew.
void TMFCustomNumEdit::SetValue(double Value)
{
    const double old = CurrentValue();
    FValues.StoredValue = FValues.Clamp(Value);
    setShownText(FValues.Format(FValues.StoredValue));
    if (Value != old) {
        FGauge->update();
        if (FPopup->isVisible())
            updateTrackBar();
        if (OnChange)
            OnChange(this);
    }
}

double TMFCustomNumEdit::GetValue()
{
    // The round trip through the display text does the rounding, so the result has no digits that
    // the user can't see.
    const QString shown = FValues.Format(CurrentValue());
    try {
        return FValues.Parse(shown);
    } catch (const EConvertError&) {
        return FValues.StoredValue;  // a form with an exponent reads back as stored
    }
}

void TMFCustomNumEdit::textEdited()
{
    if (FSettingText)
        return;
    const QString number = FValues.StripUnit(text());
    // With a unit, the text is formatted again as soon as the number ends in a digit, which also
    // puts back a unit that was typed over. "12." ends in a point and is left alone, so that the
    // decimals can still be typed.
    if (!FValues.ValueUnit.isEmpty() && !number.isEmpty() && number.back().isDigit()) {
        const int caret = cursorPosition();
        SetValue(CurrentValue());
        // Formatting moves the caret to the end. It goes back to where the user was typing, or to
        // the end if the new text is shorter.
        setCursorPosition(std::min(caret, static_cast<int>(text().size())));
    }
    FGauge->update();
    if (OnChange)
        OnChange(this);
}

void TMFCustomNumEdit::SetMinValue(double Value)
{
    if (Value == FValues.MinValue)
        return;
    FValues.MinValue = Value;
    SetValue(std::max(CurrentValue(), Value));
    FGauge->update();
}

void TMFCustomNumEdit::SetMaxValue(double Value)
{
    if (Value == FValues.MaxValue)
        return;
    FValues.MaxValue = Value;
    // A maximum of 0 is stored without touching the value; otherwise std::min would pull a value
    // of 5 down to 0.
    if (Value != 0)
        SetValue(std::min(CurrentValue(), Value));
    FGauge->update();
}

void TMFCustomNumEdit::SetPrecision(int Value)
{
    // Limited before the comparison, so asking for 9 when the precision is already 6 changes
    // nothing.
    Value = std::clamp(Value, -1, 6);
    if (Value == FValues.Precision)
        return;
    const double value = CurrentValue();
    FValues.Precision = Value;
    SetValue(value);
}

void TMFCustomNumEdit::SetValueUnit(const QString& Value)
{
    // Read while the old unit is still set, because the text still carries it.
    const double value = CurrentValue();
    FValues.ValueUnit = Value;
    SetValue(value);
}

void TMFCustomNumEdit::SetGaugeMinValue(double Value)
{
    // The gauge limits don't alter the value or its text, so a repaint is enough.
    if (Value != FValues.GaugeMinValue) {
        FValues.GaugeMinValue = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeMaxValue(double Value)
{
    if (Value != FValues.GaugeMaxValue) {
        FValues.GaugeMaxValue = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeAroundCenter(double Value)
{
    FValues.GaugeAroundCenter = Value;
    FGauge->update();
}

void TMFCustomNumEdit::SetGaugeBeginColor(TColor Value)
{
    if (Value != FGaugeBeginColor) {
        FGaugeBeginColor = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeEndColor(TColor Value)
{
    if (Value != FGaugeEndColor) {
        FGaugeEndColor = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeHeight(int Value)
{
    if (Value != FGaugeHeight) {
        FGaugeHeight = Value;
        // The height also sets the panel's height, the text's bottom margin and the minimum
        // height, so everything is placed again.
        layoutParts();
    }
}

// Just stored here; the window takes the new length when updateTrackBar or applyOrientation next
// resizes it.
void TMFCustomNumEdit::SetTrackBarWidth(int Value) { FTrackBarWidth = std::clamp(Value, 50, 300); }

void TMFCustomNumEdit::Step(int Direction)
{
    setFocus(Qt::OtherFocusReason);
    const double current = CurrentValue();
    SetValue(Direction > 0 ? FValues.StepUp(current) : FValues.StepDown(current));
    // Runs from the event loop, after the spin button's press handler has returned. With this as
    // the context, the call is dropped if the edit is destroyed first.
    QTimer::singleShot(0, this, [this] { afterStep(); });
}

void TMFCustomNumEdit::afterStep()
{
    FUpDown->SetPosition(50);
    // While the left button is still held over the edit the text is not selected; after an arrow
    // key it normally is.
    if (AutoSelect && !((QApplication::mouseButtons() & Qt::LeftButton) && underMouse()))
        selectAll();
    FGauge->update();
}

int TMFCustomNumEdit::MinimumHeight() const
{
    const int t = fontMetrics().height();
    const int ts = QFontMetrics(QApplication::font()).height();
    // With both fonts 16 pixels high and a gauge of 3 this is 4 + 16 + 4 + 3 + 3 = 30.
    return 4 + t + std::min(t, ts) / 4 + FGaugeHeight + 3;
}

void TMFCustomNumEdit::layoutParts()
{
    const int w = width();
    const int h = height();
    const int c = hasFrame() ? 2 : 0;  // the client area inside the frame
    const int b = FTrackBarEnabled ? kSpinWidth : 0;  // the drop button's width while it is shown
    const int panelHeight = std::max(0, h - FGaugeHeight - 4);
    // For a framed edit 100 wide with the drop button, the panel starts at 2 + 100 - 11 - 11 - 7 =
    // 73 and is 25 wide, ending two pixels before the right edge. Without the button it starts at
    // 84 and is 14 wide, with the same end.
    FPanel->setGeometry(c + w - kSpinWidth - b - 7, c, b + kSpinWidth + 3, panelHeight);
    FUpDown->setGeometry(1, 1, kSpinWidth, std::max(0, panelHeight - 2));
    // 13 is the spin buttons' left edge 1, their width 11 and a gap of 1, so it has to change with
    // kSpinWidth.
    FDropButton->setGeometry(13, 1, kSpinWidth, std::max(0, panelHeight - 2));
    FDropButton->setIconSize(QSize(7, 7));
    FDropButton->setVisible(FTrackBarEnabled);
    // Two rows more than FGaugeHeight, for the border that the gauge paints at its top and bottom.
    FGauge->setGeometry(c, c + h - FGaugeHeight - 5, w - 4, FGaugeHeight + 2);
    setTextMargins(0, 0, b + kSpinWidth + 5, FGaugeHeight);
    // May resize the edit and so call layoutParts again. That settles, because the minimum depends
    // on the fonts and the gauge height, not on the current size.
    setMinimumHeight(MinimumHeight());
}

void TMFCustomNumEdit::resizeEvent(QResizeEvent* event)
{
    TMFCustomEdit::resizeEvent(event);
    layoutParts();
}

void TMFCustomNumEdit::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored so that the arrows there work too; with Shift, Ctrl or Alt the
    // key goes to the base class.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    // The shortcuts are swallowed here and the menu entries are disabled in contextMenuEvent, both
    // by pasteAllowed, so the two ways agree.
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !pasteAllowed()) {
        event->accept();
        return;
    }
    TMFCustomEdit::keyPressEvent(event);
}

void TMFCustomNumEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        // The actions are found by Qt's object names, since their captions are translated. An
        // entry that Qt has already disabled stays disabled.
        if (action->objectName() == QLatin1String("edit-paste") || action->objectName() == QLatin1String("edit-cut"))
            action->setEnabled(action->isEnabled() && pasteAllowed());
    }
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TMFCustomNumEdit::focusOutEvent(QFocusEvent* event)
{
    const double value = CurrentValue();
    // Runs before the base class handles the loss of focus, so that it finds the final value. A
    // value within the limits isn't set again.
    if (FValues.Clamp(value) != value)
        SetValue(FValues.Clamp(value));
    TMFCustomEdit::focusOutEvent(event);
}

void TMFCustomNumEdit::SetTrackBarEnabled(bool Value)
{
    if (Value == FTrackBarEnabled)
        return;
    FTrackBarEnabled = Value;
    layoutParts();
    update();
}

void TMFCustomNumEdit::SetTrackBarOrientation(TTrackBarOrientation Value)
{
    if (Value == FTrackBarOrientation)
        return;
    FTrackBarOrientation = Value;
    applyOrientation();
}

void TMFCustomNumEdit::applyOrientation()
{
    const bool vertical = FTrackBarOrientation == trVertical;
    FPopup->TrackBar()->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    // sliderPartRect assumes a slider that isn't inverted, so this has to stay false for the thumb
    // to be found.
    FPopup->TrackBar()->setInvertedAppearance(false);
    FDropButton->setIcon(DropGlyph(FTrackBarOrientation));
    if (vertical)
        FPopup->resize(FPopupThickness, FTrackBarWidth);
    else
        FPopup->resize(FTrackBarWidth, FPopupThickness);
}

// Both opens the window and refreshes it while it is open. Without a position the slider stays
// where it is, but the window still opens.
void TMFCustomNumEdit::updateTrackBar()
{
    const std::optional<int> position = FValues.TrackBarPosition(CurrentValue());
    if (position) {
        // The slider's own vertical direction already puts its maximum at the
        // top, as the value grows upward.
        FPopup->TrackBar()->setValue(*position);
        if (FTrackBarOrientation == trVertical)
            FPopup->resize(FPopupThickness, FTrackBarWidth);
        else
            FPopup->resize(FTrackBarWidth, FPopupThickness);
    }
    setFocus(Qt::OtherFocusReason);
    deselect();
    if (!FPopup->isVisible()) {
        FPopup->show();
        // The layout must be done before the thumb is measured, or ThumbRect would use the
        // slider's geometry from before it was laid out.
        FPopup->layout()->activate();
        // The thumb under the press point.
        const QRect thumb = FPopup->ThumbRect();
        if (FTrackBarOrientation == trVertical)
            FPopup->move(FPopup->x(), FPopup->y() + FPress.y() - (thumb.top() + thumb.height() / 2));
        else
            FPopup->move(FPopup->x() + FPress.x() - (thumb.left() + thumb.width() / 2), FPopup->y());
        // The event filter keeps the press from the button, so its pressed look has to be set
        // here.
        FDropButton->setDown(true);
    }
}

// The drop button still receives the mouse during the drag, so the position is worked out here and
// the slider follows through SetValue and updateTrackBar. The range is the channel less one thumb,
// and half a thumb centres it on the pointer. With a channel from 100, 120 wide, and a thumb of
// 10, a pointer at 160 gives a = 55 of n = 110, the middle.
void TMFCustomNumEdit::trackTo(const QPoint& Global)
{
    const QRect channel = FPopup->ChannelRect();
    const QRect thumb = FPopup->ThumbRect();
    int a, n;
    if (FTrackBarOrientation == trVertical) {
        // Measured upward from the bottom, as the value grows that way; + 1 because
        // QRect::bottom() is the last row inside.
        a = channel.bottom() + 1 - Global.y() - thumb.height() / 2;
        n = channel.height() - thumb.height();
    } else {
        a = Global.x() - channel.left() - thumb.width() / 2;
        n = channel.width() - thumb.width();
    }
    if (const std::optional<double> value = FValues.TrackBarValue(a, n))
        SetValue(*value);
}

void TMFCustomNumEdit::closeTrackBar()
{
    FPopup->hide();
    FDropButton->setDown(false);
    FDroppedDown = false;
    if (AutoSelect && !(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

bool TMFCustomNumEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FDropButton) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt reports the second of two quick presses as a double click, so without this case it
        // would not open the window.
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton)
                break;
            // Kept for updateTrackBar, which moves the window along the slider until the thumb's
            // centre is under this point.
            FPress = mouse->globalPosition().toPoint();
            const QRect button = FDropButton->rect();
            FPopup->move(FDropButton->mapToGlobal(FTrackBarOrientation == trVertical ? button.bottomRight() + QPoint(1, 1)
                                                                                      : button.bottomLeft() + QPoint(0, 1)));
            FDroppedDown = true;
            updateTrackBar();
            return true;
        }
        case QEvent::MouseMove:
            if (FPopup->isVisible())
                trackTo(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            // Closes only after a left press has opened the window, so releasing another button
            // during the drag leaves it open.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && FDroppedDown)
                closeTrackBar();
            return true;
        default:
            break;
        }
    }
    return TMFCustomEdit::eventFilter(watched, event);
}

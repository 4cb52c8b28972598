// The library's single-line edit (see velm_edit.h).
#include "foundation/controls/edits/velm_edit.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/edits/edit_values.h"

#include <QFocusEvent>
#include <QPainter>

// QLineEdit paints the background and the text, and the edit then draws its own frame over the
// outer two pixels. The border style and the right margin asked for by a subclass both end in
// applyMargins, which keeps the text clear of them. The typed accessors hold no value of their
// own: each getter parses the current text, and each setter compares with that result before it
// writes.
TvelmEdit::TvelmEdit(QWidget* parent) : QLineEdit(parent), FColor(ThemePalette.Window)
{
    // The frame is ours: Qt's is switched off and two pixels are kept free.
    setFrame(false);
    SetColor(ThemePalette.Window);
    applyMargins();
}

void TvelmEdit::SetColor(TColor Value)
{
    FColor = Value;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(Value));
    palette.setColor(QPalette::Window, ToQColor(Value));
    setPalette(palette);
    update();
}

void TvelmEdit::SetTextAlign(TAlignment Value)
{
    if (Value == FTextAlign)
        return;
    FTextAlign = Value;
    const Qt::Alignment horizontal = Value == taRightJustify ? Qt::AlignRight
                                     : Value == taCenter     ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    setAlignment(horizontal | Qt::AlignVCenter);
}

void TvelmEdit::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    applyMargins();
    update();
}

void TvelmEdit::SetRightTextMargin(int Margin)
{
    FRightMargin = Margin;
    applyMargins();
}

void TvelmEdit::applyMargins()
{
    // With a single border and a right margin of 15 the text margins are 2, 2, 17 and 2.
    const int frame = FBorderStyle == bsSingle ? 2 : 0;
    setTextMargins(frame, frame, frame + FRightMargin, frame);
}

int TvelmEdit::asinteger() const { return EditTextToInteger(text()); }

void TvelmEdit::setAsinteger(int Value)
{
    // setText would move the caret and drop the selection and undo history even for an equal
    // value, so it is skipped then.
    if (Value != asinteger())
        setText(QString::number(Value));
}

double TvelmEdit::asfloat() const { return EditTextToFloat(text()); }

void TvelmEdit::setAsfloat(double Value)
{
    if (Value != asfloat())
        setText(FloatToEditText(Value));
}

TDateTime TvelmEdit::asdate() const { return EditTextToDate(text()); }

void TvelmEdit::setAsdate(TDateTime Value)
{
    if (Value != asdate())
        setText(DateToEditText(Value));
}

void TvelmEdit::setAsstring(const QString& Value)
{
    if (Value != text())
        setText(Value);
}

void TvelmEdit::PaintBorder(QPainter& Canvas, const QRect& Rect) { DrawPaletteFrame(Canvas, Rect); }

void TvelmEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter canvas(this);
    QRect r = rect();
    if (FBorderStyle == bsNone)
        r.adjust(-2, -2, 2, 2);
    // Only the two-pixel rim may be painted, so the frame can't cover the text. With bsNone the
    // enlarged rectangle puts the frame outside the widget.
    canvas.setClipRegion(QRegion(rect()).subtracted(QRegion(rect().adjusted(2, 2, -2, -2))));
    PaintBorder(canvas, r);
}

void TvelmEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The selection collapses to the start, so the next look at the edit
    // shows the beginning of its text.
    if (!isReadOnly() && event->reason() != Qt::PopupFocusReason) {
        // Losing the focus to a popup, such as the context menu, doesn't get here, so the
        // selection is still there for the menu to use.
        deselect();
        setCursorPosition(0);
        update();
    }
}

// The business-card grid widget (see contact_grid.h).
#include "platform/cardgrid/contact_grid.h"

#include "foundation/controls/scrolling/bar_drawing.h"
#include "platform/cardgrid/cardgrid_painting.h"
#include "foundation/rangebar/range_bar.h"

#include <QAbstractScrollArea>  // inplace_scroll_bar.h keeps guarded pointers to one

#include "foundation/controls/scrolling/inplace_scroll_bar.h"  // PanCursorShape

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

namespace {

// Turns Qt's mouse, wheel and key events into the terms of the input rules and carries the rules'
// answers back to the widget. The event handlers convert buttons, modifiers and positions and call
// input_, which answers through the host methods for focus, cursor, hint and drag. Scrolling runs
// both ways between the model's HorzBar and VertBar and the two real bars: BarsChanged pushes the
// states out, OnUserChange brings a user's move back in. Painting goes through buffer_, which is
// redrawn whole and then copied. input_ refers to a clock and to the grid itself, so both must
// outlive it.
TcgShiftState shiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    return TcgShiftState{modifiers.testFlag(Qt::ControlModifier), modifiers.testFlag(Qt::ShiftModifier),
                         modifiers.testFlag(Qt::AltModifier),     buttons.testFlag(Qt::LeftButton),
                         buttons.testFlag(Qt::RightButton),       buttons.testFlag(Qt::MiddleButton)};
}

// Returns false for buttons the rules don't know, such as back and forward, and leaves result
// unset, so callers must test the return value before using it.
bool buttonOf(Qt::MouseButton button, TcgButton& result)
{
    if (button == Qt::LeftButton)
        result = TcgButton::Left;
    else if (button == Qt::RightButton)
        result = TcgButton::Right;
    else if (button == Qt::MiddleButton)
        result = TcgButton::Middle;
    else
        return false;
    return true;
}

TcgKey keyOf(const QKeyEvent& event)
{
    // Qt gives the digit and sign keys the same code on the main block and on the keypad; the
    // modifier tells them apart, so a plain "+" becomes Other.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
    case Qt::Key_A: return TcgKey::A;
    case Qt::Key_1: return keypad ? TcgKey::Num1 : TcgKey::Other;
    case Qt::Key_Plus: return keypad ? TcgKey::NumPlus : TcgKey::Other;
    case Qt::Key_Minus: return keypad ? TcgKey::NumMinus : TcgKey::Other;
    case Qt::Key_PageUp: return TcgKey::PageUp;
    case Qt::Key_PageDown: return TcgKey::PageDown;
    case Qt::Key_Home: return TcgKey::Home;
    case Qt::Key_End: return TcgKey::End;
    case Qt::Key_Up: return TcgKey::Up;
    case Qt::Key_Down: return TcgKey::Down;
    default: return TcgKey::Other;
    }
}

// Brings a real bar in line with its state.
void syncBar(TRangeBar& bar, const TcgBarState& state)
{
    // The real bar counts from 0 while the state counts from Origin: Origin -50 with Position 30
    // puts the bar at 80. The increment is one whole page, at least 1.
    bar.SetRange(std::max(0, state.Range));
    bar.SetWindow(state.Enabled ? std::max(0, state.Page) : 0);
    bar.SetIncrement(state.Enabled ? std::max(1, state.Page) : 1);
    bar.SetPosition(state.Position - state.Origin);
    bar.setEnabled(state.Enabled);
    bar.setVisible(state.Visible);
}

}  // namespace

TvelmContactGrid::TvelmContactGrid(QWidget* Owner) : QWidget(Owner)
{
    InstallPaletteRangeBars();
    setFocusPolicy(Qt::StrongFocus);  // the arrow keys reach the grid
    // paintEvent covers the whole widget from buffer_, so Qt needn't erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves just while a button is held, and the rules would get no
    // hover moves.
    setMouseTracking(true);
    // Made before input_, which is handed a reference to it.
    realClock_ = std::make_unique<TRealClock>();
    input_ = std::make_unique<TcgGridInput>(*this, static_cast<TcgGridInputHost&>(*this), *realClock_);
    input_->DragThreshold = QApplication::startDragDistance();

    horzScrollBar_ = new TRangeBar(this);
    horzScrollBar_->SetKind(sbHorizontal);
    horzScrollBar_->resize(100, CardGridBarSize);
    // A change that comes while the model itself updates the bars is not the user's and must not
    // be written back. Adding Origin undoes the subtraction in syncBar.
    horzScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        if (UpdatingBars()) return;
        HorzBar.Position = HorzBar.Origin + Bar.Position();
        UserScrolled();
    };
    vertScrollBar_ = new TRangeBar(this);
    vertScrollBar_->SetKind(sbVertical);
    vertScrollBar_->resize(CardGridBarSize, 100);
    vertScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        if (UpdatingBars()) return;
        VertBar.Position = VertBar.Origin + Bar.Position();
        UserScrolled();
    };
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_}) {
        RestyleFromPalette(*bar);
        // A click on a bar leaves the keyboard focus where it is.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
}

TvelmContactGrid::~TvelmContactGrid()
{
    // The input goes first, while the cards it may refer to still exist; then the focus pointer is
    // cleared before its card is destroyed. The bars are child widgets, which QWidget deletes.
    input_.reset();
    FocusedCell = nullptr;
    Cells.clear();
}

void TvelmContactGrid::SetClock(TCanvasClock* Clock)
{
    // The input object is replaced as a whole, so a press or pan in progress is lost; the drag
    // threshold is the one setting carried over.
    const int threshold = input_->DragThreshold;
    input_ = std::make_unique<TcgGridInput>(*this, static_cast<TcgGridInputHost&>(*this), Clock ? *Clock : *realClock_);
    input_->DragThreshold = threshold;
}

void TvelmContactGrid::Invalidate()
{
    update();
}

void TvelmContactGrid::BarsChanged()
{
    // Restyled on each call, so a palette changed since construction reaches the bars here.
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_})
        RestyleFromPalette(*bar);
    syncBar(*vertScrollBar_, VertBar);
    syncBar(*horzScrollBar_, HorzBar);
}

void TvelmContactGrid::Resize()
{
    // The model gets the new size before anything is arranged. placeBars comes last because it
    // reads the visible flags that UpdateScrollBars brings up to date.
    ClientWidth = width();
    ClientHeight = height();
    if (AutoArrange) {
        ArrangeCells(false);
        UpdateContentSize();
    }
    UpdateScrollBars();
    placeBars();
}

void TvelmContactGrid::placeBars()
{
    // Each bar gives up 16 pixels when the other is shown, which leaves the corner free. At 400 x
    // 200 the vertical bar is 198 high alone and 182 beside a horizontal one.
    const int w = width();
    const int h = height();
    const bool horzShown = !AutoHideScrollBars || HorzBar.Visible;
    const bool vertShown = !AutoHideScrollBars || VertBar.Visible;
    vertScrollBar_->setGeometry(w - CardGridBarSize, 1, CardGridBarSize,
                                h - (horzShown ? CardGridBarSize : 0) - 2);
    horzScrollBar_->setGeometry(1, h - CardGridBarSize, w - (vertShown ? CardGridBarSize : 0) - 2, CardGridBarSize);
}

void TvelmContactGrid::TakeFocus()
{
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
}

void TvelmContactGrid::SetCursor(TcgCursor Cursor)
{
    switch (Cursor) {
    case TcgCursor::Default: unsetCursor(); break;
    case TcgCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
    case TcgCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
    case TcgCursor::HandPoint: setCursor(Qt::PointingHandCursor); break;
    case TcgCursor::Move: setCursor(Qt::SizeAllCursor); break;
    // The shape depends on the pan direction, so input_ must have its cursor name set before it
    // asks for Pan.
    case TcgCursor::Pan: setCursor(PanCursorShape(input_->PanCursorName())); break;
    }
}

void TvelmContactGrid::ShowHint(const QString& Text, int X, int Y)
{
    QToolTip::showText(mapToGlobal(QPoint(X, Y)), Text, this);
}

void TvelmContactGrid::CancelHint()
{
    QToolTip::hideText();
}

void TvelmContactGrid::BeginDrag()
{
    // The press is ended before the owner is told: a handler may run a drag loop that swallows the
    // release, and the input would then still believe the button is down.
    input_->DragEnded();
    if (OnStartDrag)
        OnStartDrag(*this);
}

void TvelmContactGrid::paintEvent(QPaintEvent* event)
{
    if (buffer_.size() != size())
        buffer_ = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // A widget with no width or height gives a null image, and there is nothing to draw.
    if (buffer_.isNull())
        return;
    // The frame PaintTo keeps free shows as the control's edge.
    buffer_.fill(ToQColor(ThemePalette.BtnShadow));
    PaintTo(*this, buffer_, true);
    QPainter painter(this);
    painter.drawImage(event->rect(), buffer_, event->rect());
}

void TvelmContactGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

void TvelmContactGrid::mousePressEvent(QMouseEvent* event)
{
    TcgButton button;
    if (!buttonOf(event->button(), button))
        return;
    // Kept so that mouseDoubleClickEvent can recognise a press already handled here.
    lastPressTimestamp_ = event->timestamp();
    const QPoint at = event->position().toPoint();
    input_->MouseDown(button, shiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void TvelmContactGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The platform's double click does nothing of its own: the rules find a
    // double click by the time between two presses. A platform that sends the
    // second press as well has handled it already.
    if (event->timestamp() != lastPressTimestamp_)
        mousePressEvent(event);
}

void TvelmContactGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    input_->MouseMove(shiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void TvelmContactGrid::mouseReleaseEvent(QMouseEvent* event)
{
    TcgButton button;
    if (!buttonOf(event->button(), button))
        return;
    const QPoint at = event->position().toPoint();
    // On a release Qt's buttons() no longer holds the released button, so that flag is already
    // false in the shift state.
    input_->MouseUp(button, shiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void TvelmContactGrid::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // A sideways wheel counts when there is no vertical turn. The event is accepted even if
    // nothing moved, so a scrolling parent doesn't take it over.
    input_->Wheel(delta.y() != 0 ? delta.y() : delta.x());
    event->accept();
}

void TvelmContactGrid::keyPressEvent(QKeyEvent* event)
{
    // Keys the rules decline go to QWidget, which passes them on to the parent.
    if (!input_->KeyDown(keyOf(*event), shiftOf(event->modifiers(), Qt::NoButton)))
        QWidget::keyPressEvent(event);
}

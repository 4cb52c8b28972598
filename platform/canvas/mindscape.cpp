// The mind-map canvas widget.
#include "mindscape.h"

#include "foundation/controls/scrolling/bar_drawing.h"
#include "platform/canvas/mindmap_export.h"
#include "platform/canvas/mindmap_painting.h"
#include "foundation/rangebar/range_bar.h"

#include "foundation/controls/scrolling/inplace_scroll_bar.h"
#include "platform/richtext/embeddednote/embedded_note.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// Packs the modifiers and the held buttons into one state. Qt's buttons() includes the button just
// pressed but leaves out the one just released, so a left press arrives with Left true and its
// release with Left false.
TmmShiftState ShiftOf(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TmmShiftState s;
    s.Ctrl = Modifiers.testFlag(Qt::ControlModifier);
    s.Shift = Modifiers.testFlag(Qt::ShiftModifier);
    s.Alt = Modifiers.testFlag(Qt::AltModifier);
    s.Left = Buttons.testFlag(Qt::LeftButton);
    s.Right = Buttons.testFlag(Qt::RightButton);
    s.Middle = Buttons.testFlag(Qt::MiddleButton);
    return s;
}

// Returns false for side buttons and others without a TmmButton, and leaves Result unwritten then,
// so callers must return before reading it.
bool ButtonOf(Qt::MouseButton Button, TmmButton& Result)
{
    switch (Button) {
    case Qt::LeftButton: Result = TmmButton::Left; return true;
    case Qt::RightButton: Result = TmmButton::Right; return true;
    case Qt::MiddleButton: Result = TmmButton::Middle; return true;
    default: return false;
    }
}

TmmKey KeyOf(const QKeyEvent& Event)
{
    switch (Event.key()) {
    case Qt::Key_Left: return TmmKey::Left;
    case Qt::Key_Right: return TmmKey::Right;
    case Qt::Key_Up: return TmmKey::Up;
    case Qt::Key_Down: return TmmKey::Down;
    case Qt::Key_PageUp: return TmmKey::PageUp;
    case Qt::Key_PageDown: return TmmKey::PageDown;
    case Qt::Key_Escape: return TmmKey::Escape;
    // Qt gives the same key code for both plus keys; the keypad modifier tells them apart. Keypad
    // plus becomes NumPlus, while plus on the main row becomes Other.
    case Qt::Key_Plus: return Event.modifiers().testFlag(Qt::KeypadModifier) ? TmmKey::NumPlus : TmmKey::Other;
    case Qt::Key_Minus: return Event.modifiers().testFlag(Qt::KeypadModifier) ? TmmKey::NumMinus : TmmKey::Other;
    default: return TmmKey::Other;
    }
}

}  // namespace

TMindscape::TMindscape(QWidget* Owner) : QWidget(Owner)
{
    InstallPaletteRangeBars();
    EditorOwner = Owner;
    setFocusPolicy(Qt::StrongFocus);  // arrow keys reach the control; Tab still leaves it
    // Qt skips clearing the background, so paintEvent has to cover every exposed pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    OnRefresh = [this] { update(); };

    horzScrollBar_ = new TRangeBar(this);
    horzScrollBar_->SetKind(sbHorizontal);
    horzScrollBar_->resize(100, ScrollBarSize);
    horzScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        // updatingBars_ is above zero while code moves a bar, which keeps such moves from being
        // handled as user scrolling.
        if (updatingBars_) return;
        // The qualified call updates the model only. The override would also write the position
        // back into the bar that is reporting it.
        TMindscapeModel::SetHorzPosition(Bar.Position());
        HorzScrollChange();
    };
    vertScrollBar_ = new TRangeBar(this);
    vertScrollBar_->SetKind(sbVertical);
    vertScrollBar_->resize(ScrollBarSize, 100);
    vertScrollBar_->SetIncrement(8);
    vertScrollBar_->OnUserChange = [this](TRangeBar& Bar) {
        if (updatingBars_) return;
        TMindscapeModel::SetVertPosition(Bar.Position());
        VertScrollChange();
    };
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_}) {
        bar->SetStyle(rbsDefault);
        // Clicking a bar leaves the keyboard focus where it was, so an open editor or the canvas
        // keeps receiving keys.
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    setMouseTracking(true);  // hover feedback without a button held
    // The clock must exist before input_, which is built with a reference to it.
    realClock_ = std::make_unique<TRealClock>();
    input_ = std::make_unique<TMindscapeInput>(*this, static_cast<TMindscapeInputHost&>(*this), *realClock_);
}

// Replaces the whole input object, so whatever state the old one held, such as a press in
// progress, is gone. A null Clock goes back to the real clock; a supplied one stays owned by the
// caller.
void TMindscape::SetClock(TCanvasClock* Clock)
{
    input_ = std::make_unique<TMindscapeInput>(*this, static_cast<TMindscapeInputHost&>(*this), Clock ? *Clock : *realClock_);
}

// Order matters: the input object goes first because it was built on this widget, then OnRefresh,
// so that clearing cells cannot call update() on a widget being destroyed. The focus and hot
// pointers are nulled before Cells is cleared, so none is left pointing at a removed cell.
TMindscape::~TMindscape()
{
    input_.reset();
    OnRefresh = nullptr;
    FocusedCell = HotCell = FocusedConnectorOwner = nullptr;
    FocusedConnector = HotConnector = nullptr;
    Cells.clear();
    BackImage = QImage();
}

void TMindscape::DoModified()
{
    if (OnModified) OnModified(*this);
}

void TMindscape::DoDoubleClick()
{
    if (OnDoubleClick) OnDoubleClick(*this);
}

void TMindscape::DoFocusedCellChanged()
{
    if (OnFocusedCellChanged) OnFocusedCellChanged(*this);
}

void TMindscape::DoPickingCell()
{
    if (OnPickingCell) OnPickingCell(*this);
}

void TMindscape::SetPopupMenu(QMenu* Menu)
{
    popupMenu_ = Menu;
}

QMenu* TMindscape::PopupMenu() const
{
    return popupMenu_;
}

void TMindscape::TakeFocus()
{
    if (focusPolicy() != Qt::NoFocus && isEnabled())
        setFocus(Qt::MouseFocusReason);
}

void TMindscape::DoMouseDown(TmmButton Button, TmmShiftState Shift, int X, int Y)
{
    if (OnMouseDown) OnMouseDown(*this, Button, Shift, X, Y);
}

void TMindscape::DoMouseMove(TmmShiftState Shift, int X, int Y)
{
    if (OnMouseMove) OnMouseMove(*this, Shift, X, Y);
}

void TMindscape::DoMouseUp(TmmButton Button, TmmShiftState Shift, int X, int Y)
{
    if (OnMouseUp) OnMouseUp(*this, Button, Shift, X, Y);
}

// The cell must already have an editor, since the pointer is used unchecked. Showing comes first
// because Qt holds back focus for a hidden widget until it appears.
void TMindscape::ShowCellEditor(TmmObjectBase& Cell)
{
    Cell.Editor()->show();
    if (Cell.Editor()->focusPolicy() != Qt::NoFocus && Cell.Editor()->isEnabled())
        Cell.Editor()->setFocus(Qt::MouseFocusReason);
}

void TMindscape::SetCursor(TmmCursor Cursor)
{
    switch (Cursor) {
    case TmmCursor::Default: unsetCursor(); break;
    case TmmCursor::SizeNS: setCursor(Qt::SizeVerCursor); break;
    case TmmCursor::SizeWE: setCursor(Qt::SizeHorCursor); break;
    case TmmCursor::Arrow: setCursor(Qt::ArrowCursor); break;
    case TmmCursor::HandPoint: setCursor(Qt::PointingHandCursor); break;
    case TmmCursor::SizeAll: setCursor(Qt::SizeAllCursor); break;
    // The pan shape depends on the input object's current state, so input_ must exist when this
    // case runs.
    case TmmCursor::Pan: setCursor(PanCursorShape(input_->PanCursorName())); break;
    }
}

void TMindscape::mousePressEvent(QMouseEvent* event)
{
    TmmButton button;
    if (!ButtonOf(event->button(), button)) return;
    const QPoint at = event->position().toPoint();
    input_->MouseDown(button, ShiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void TMindscape::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The platform's double click does nothing: a second press is a press,
    // and the rules find the double click by the time between presses.
    mousePressEvent(event);
}

void TMindscape::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    input_->MouseMove(ShiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
    // Read after MouseMove so that the hint belongs to the new pointer position.
    setToolTip(input_->Hint());
}

void TMindscape::mouseReleaseEvent(QMouseEvent* event)
{
    TmmButton button;
    if (!ButtonOf(event->button(), button)) return;
    const QPoint at = event->position().toPoint();
    input_->MouseUp(button, ShiftOf(event->modifiers(), event->buttons()), at.x(), at.y());
}

void TMindscape::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Vertical movement wins; horizontal counts only when vertical is zero. A delta of (120, -120)
    // passes -120, and (120, 0) passes 120.
    input_->Wheel(delta.y() != 0 ? delta.y() : delta.x());
    event->accept();
}

void TMindscape::keyPressEvent(QKeyEvent* event)
{
    // Keys the input rules decline go to QWidget, which ignores them so that the parent can have
    // them.
    if (!input_->KeyDown(KeyOf(*event), ShiftOf(event->modifiers(), Qt::NoButton)))
        QWidget::keyPressEvent(event);
}

void TMindscape::contextMenuEvent(QContextMenuEvent* event)
{
    if (popupMenu_)
        popupMenu_->popup(event->globalPos());
    else
        QWidget::contextMenuEvent(event);
}

// Copies one axis of the model into its bar. With Range 500 and Window 300 the increment is 300
// and the bar shows; with Range 0 the window is 0, the increment is 1, and the bar is disabled and
// hidden.
void TMindscape::syncBar(TRangeBar& Bar, int Range, int Window, int Position)
{
    const bool enabled = Range > 0;
    Bar.SetRange(Range);
    Bar.SetWindow(enabled ? Window : 0);
    Bar.SetIncrement(enabled ? Window : 1);
    Bar.SetPosition(Position);
    Bar.setEnabled(enabled);
    Bar.setVisible(enabled);
}

void TMindscape::UpdateScrollBars()
{
    // A counter rather than a flag, so a nested position setter that raises and lowers it leaves
    // the guard up until this method ends.
    ++updatingBars_;
    TMindscapeModel::UpdateScrollBars();
    for (TRangeBar* bar : {horzScrollBar_, vertScrollBar_})
        RestyleFromPalette(*bar);
    syncBar(*vertScrollBar_, VertRange, ClientHeight, VertPosition);
    syncBar(*horzScrollBar_, HorzRange, ClientWidth, HorzPosition);
    LayoutEditors();
    --updatingBars_;
}

void TMindscape::SetHorzPosition(int Value)
{
    TMindscapeModel::SetHorzPosition(Value);
    ++updatingBars_;
    // Uses the model's stored position instead of Value, so the bar shows what the model actually
    // kept.
    horzScrollBar_->SetPosition(HorzPosition);
    --updatingBars_;
}

void TMindscape::SetVertPosition(int Value)
{
    TMindscapeModel::SetVertPosition(Value);
    ++updatingBars_;
    vertScrollBar_->SetPosition(VertPosition);
    --updatingBars_;
}

void TMindscape::Resize()
{
    // The client size is set first because arranging and the bar windows work from it.
    ClientWidth = width();
    ClientHeight = height();
    if (AutoArrange) {
        ArrangeCells();
        RefreshView();
        UpdateExtent();
    }
    // Must come before the geometry below, because it decides which bars are visible and so how
    // long each one is.
    UpdateScrollBars();
    const int w = width(), h = height();
    const int horzHeight = horzScrollBar_->height(), vertWidth = vertScrollBar_->width();
    // Each bar stops short of the other when both show. At height 300 with a 16-pixel horizontal
    // bar, the vertical bar is 300 - 16 - 2 = 282 high, or 298 without it. isVisibleTo also
    // answers correctly before the canvas itself is on screen.
    vertScrollBar_->setGeometry(w - vertWidth, 1, vertWidth,
                                h - (horzScrollBar_->isVisibleTo(this) ? horzHeight : 0) - 2);
    horzScrollBar_->setGeometry(1, h - horzHeight, w - (vertScrollBar_->isVisibleTo(this) ? vertWidth : 0) - 2,
                                horzHeight);
}

// Runs after the model's position has changed: repaints, moves the editors along with their cells,
// then tells the listener.
void TMindscape::HorzScrollChange()
{
    if (updatingBars_) return;
    RefreshView();
    LayoutEditors();
    if (OnScroll) OnScroll(*this);
}

void TMindscape::VertScrollChange()
{
    if (updatingBars_) return;
    RefreshView();
    LayoutEditors();
    if (OnScroll) OnScroll(*this);
}

void TMindscape::ExportImage(int Kind, const QString& FileName)
{
    ExportMindmapImage(*this, Kind, FileName);
}

void TMindscape::paintEvent(QPaintEvent* event)
{
    // The buffer is kept between paints and reallocated only when the widget's size changes.
    if (buffer_.size() != size())
        buffer_ = QImage(size(), QImage::Format_RGB32);
    // A widget with zero width or height yields a null image, which cannot be painted on.
    if (buffer_.isNull()) return;
    RenderTo(*this, buffer_, true, false);
    QPainter painter(this);
    // The whole view is rendered, but only the exposed part is copied; source and target
    // rectangles match because the buffer is the widget's size.
    painter.drawImage(event->rect(), buffer_, event->rect());
}

void TMindscape::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Resize();
}

// Assigns only the fields listed and triggers no layout or repaint. Others keep their values:
// after UseBlockViewSettings, CanMoveCells stays false. With AutoArrange off, Resize leaves the
// cells where they are.
void UseMapEditorSettings(TMindscapeModel& Canvas)
{
    Canvas.AutoArrange = false;
    Canvas.ShowConnectHandle = true;
    Canvas.UseCellEditors = true;
    Canvas.FullDragPaint = true;
    Canvas.PageMarginLeft = Canvas.PageMarginRight = Canvas.PageMarginTop = Canvas.PageMarginBottom = 10;
    Canvas.CellSpacingH = Canvas.CellSpacingV = 30;
    Canvas.SnapDistance = 5;
}

// AutoArrange makes Resize lay the cells out again at each size change. Cells cannot be moved, and
// of the four edges only the right one can be dragged.
void UseBlockViewSettings(TMindscapeModel& Canvas)
{
    Canvas.AutoArrange = true;
    Canvas.CanMoveCells = false;
    Canvas.ShowSizeHandles = false;
    Canvas.FullDragPaint = true;
    Canvas.CanSizeLeft = Canvas.CanSizeTop = Canvas.CanSizeBottom = false;
    Canvas.CanSizeRight = true;
    Canvas.SizeAllCells = true;
    Canvas.SizeSetsDefaultWidth = true;
}

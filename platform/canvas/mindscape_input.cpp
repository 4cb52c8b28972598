// The canvas's mouse and keyboard rules (see mindscape_input.h).
#include "platform/canvas/mindscape_input.h"

#include <QAbstractScrollArea>  // inplace_scroll_bar.h keeps guarded pointers to one

#include "foundation/controls/scrolling/inplace_scroll_bar.h"  // ChoosePanCursor
#include "platform/canvas/connector_geometry.h"

#include <algorithm>
#include <limits>

// Set as the hint on each mouse move in connecting mode. It is read with fromLatin1, so the text
// has to stay within Latin-1.
const char* const ConnectingHint =
    "Click on a cell to create the connector line.  Click on the canvas blank area to cancel connector line.";

TMindscapeInput::TMindscapeInput(TMindscapeModel& Canvas, TMindscapeInputHost& Host, TCanvasClock& Clock)
    : canvas_(Canvas), host_(Host), clock_(Clock)
{
}

// The cursor is both remembered and passed on at once. During panning a mouse move comes here
// twice, first with the hover cursor and then with the pan cursor, and the last call counts.
void TMindscapeInput::SetCursor(TmmCursor Cursor)
{
    cursor_ = Cursor;
    host_.SetCursor(Cursor);
}

void TMindscapeInput::MouseDown(TmmButton Button, TmmShiftState Shift, int X, int Y)
{
    host_.TakeFocus();
    const std::int64_t now = clock_.Now();
    // A press less than 500 ms after the previous one is a double click: 400 ms is, exactly 500 ms
    // is not. Neither the button nor the position is compared. pressedBefore_ covers the very
    // first press, when lastPress_ holds no real time yet.
    if (pressedBefore_ && now - lastPress_ < 500) {
        doubleClick_ = true;
        host_.DoDoubleClick();
        // The time is renewed here too, so a quick third press counts as another double click.
        // Press is skipped, which leaves the selection and focus of the first press as they were.
        lastPress_ = now;
    } else {
        lastPress_ = now;
        pressedBefore_ = true;
        host_.DoMouseDown(Button, Shift, X, Y);
        Press(Shift, X, Y);
    }
    // Middle-button panning, after the press itself.
    if (Button == TmmButton::Middle && !panning_) {
        // Start and current point begin equal, so a timer tick before the first move scrolls by
        // nothing. They are window coordinates and don't shift while the canvas scrolls under
        // them.
        panStartX_ = panX_ = X;
        panStartY_ = panY_ = Y;
        panning_ = true;
        clock_.StartTimer(PanTimerId, 100, [this] { PanTick(); });
    }
}

// Works out what a press hit and sets up the drag that Move carries on and Release ends. Focus,
// hot items and sizing flags are cleared first, so nothing is left over from an earlier press.
// Coordinates are turned into canvas coordinates by adding the scroll positions.
void TMindscapeInput::Press(TmmShiftState Shift, int X, int Y)
{
    TMindscapeModel& m = canvas_;
    m.HotCell = nullptr;
    m.FocusedCell = nullptr;
    m.FocusedConnector = nullptr;
    m.FocusedConnectorOwner = nullptr;
    m.HotConnector = nullptr;
    sizeTop_ = sizeBottom_ = sizeLeft_ = sizeRight_ = false;
    buttonDown_ = true;
    const int px = X + m.HorzPosition, py = Y + m.VertPosition;
    downX_ = lastX_ = px;
    downY_ = lastY_ = py;

    const bool free = !m.Connecting && !m.ReadOnly;
    if (free)
        UpdateConnectorPoints(m);
    bool cellHit = false, connectorHit = false, handleHit = false;
    // Runs from the last cell to the first, because later cells lie on top. An empty list gives no
    // pass at all: the test sees 0 before the unsigned counter is lowered.
    for (auto i = m.Cells.size(); i-- > 0;) {
        TmmObjectBase& cell = *m.Cells[i];
        const int r = cell.HitTest(px, py);
        // a. Sizing edges and the connect handle.
        if (free) {
            // Ctrl marks the opposite edge as well. Move then applies the same step to both, so
            // away from the minimum size the cell shifts along that axis: 10 pixels down gives a
            // height of 75, 85, then 75 again, and Top grows by 10.
            if (r == hrSizeBottom && m.CanSizeBottom) {
                sizeBottom_ = true;
                sizeTop_ = sizeTop_ || Shift.Ctrl;
            } else if (r == hrSizeTop && m.CanSizeTop) {
                sizeTop_ = true;
                sizeBottom_ = sizeBottom_ || Shift.Ctrl;
            } else if (r == hrSizeRight && m.CanSizeRight) {
                sizeRight_ = true;
                sizeLeft_ = sizeLeft_ || Shift.Ctrl;
            } else if (r == hrSizeLeft && m.CanSizeLeft) {
                sizeLeft_ = true;
                sizeRight_ = sizeRight_ || Shift.Ctrl;
            } else if (r == hrConnectHandle && m.ShowConnectHandle) {
                handleHit = true;
            }
        }
        // b. The shadow.
        if (r == hrShadow)
            shadowDrag_ = true;
        // c. Selection.
        const bool selects = r == hrBody || r == hrSizeTop || r == hrSizeLeft || r == hrSizeRight ||
                             r == hrSizeBottom || r == hrConnectHandle || r == hrShadow;
        if (selects) {
            cellHit = true;
            // Without Ctrl, or when connecting or read-only, the topmost cell takes the press
            // alone. A cell already selected keeps the others selected too, so a whole group can
            // be dragged. While connecting, the selection isn't cleared either, which keeps the
            // source cell selected beside the picked one.
            if (!free || !Shift.Ctrl) {
                if (!cell.Selected) {
                    if (!m.Connecting)
                        m.SelectAll(false);
                    cell.Selected = true;
                }
                m.FocusedCell = &cell;
                break;
            }
            // With Ctrl the walk goes on, so every cell under the point is toggled and the lowest
            // one ends up focused.
            cell.Selected = !cell.Selected;
            m.FocusedCell = &cell;
            continue;
        }
        // d. Connectors of this cell near the point.
        if (free && !cellHit && !connectorHit) {
            // Reached only while no cell has been hit, so a cell hides the connectors of those
            // below it. If several connectors of this cell are near enough, the last in its list
            // wins, not the nearest. A cell further down can still be hit afterwards and be
            // focused as well.
            for (const auto& c : cell.Connectors)
                if (DistanceToConnector(*c, px, py) < ConnectorPickDistance) {
                    m.FocusedConnector = c.get();
                    m.FocusedConnectorOwner = &cell;
                    connectorHit = true;
                }
        }
    }
    // 6.
    if (!cellHit && !connectorHit) {
        m.SelectAll(false);
        m.FocusedCell = nullptr;
    }
    // 7, 8.
    m.UpdateSelectedCount();
    m.Sizing = Sizing();
    if (m.Connecting) {
        // Fired before the mode ends, so a handler still finds Connecting set and the picked cell
        // in FocusedCell, or null after a click on the blank area.
        host_.DoPickingCell();
        m.Connecting = false;
    } else if (handleHit) {
        m.Connecting = true;
    }
    // 9. The focused cell's editor.
    if (!m.ReadOnly && m.UseCellEditors && m.FocusedCell && m.FocusedCell->Editor())
        host_.ShowCellEditor(*m.FocusedCell);
    m.RefreshView();
}

void TMindscapeInput::MouseMove(TmmShiftState Shift, int X, int Y)
{
    // From the press of a double click to its release, moves neither drag nor update the hover
    // state.
    if (!doubleClick_)
        Move(Shift, X, Y);
    // Panning: the current pointer, and the pan cursor while panning.
    panX_ = X;
    panY_ = Y;
    // Has to follow Move, which ends by setting the hover cursor and would otherwise replace the
    // pan cursor.
    if (panning_)
        UpdatePanCursor();
}

void TMindscapeInput::Move(TmmShiftState Shift, int X, int Y)
{
    TMindscapeModel& m = canvas_;
    host_.DoMouseMove(Shift, X, Y);
    TmmCursor cursor = TmmCursor::Default;
    m.HotCell = nullptr;
    m.HotConnector = nullptr;
    int px = X + m.HorzPosition, py = Y + m.VertPosition;
    bool changed = false;

    if (!m.ReadOnly && Shift.Left) {
        if (Sizing()) {
            // a. Sizing the selected cells (or all), from the last to the first.
            for (auto i = m.Cells.size(); i-- > 0;) {
                TmmObjectBase& cell = *m.Cells[i];
                if (!cell.Selected && !m.SizeAllCells)
                    continue;
                // SnapPoint takes the vertical value before the horizontal one, here and in the
                // calls below. The pointer itself is snapped, so the last point stored after the
                // loop is the snapped one.
                cell.Moving = true;
                if (m.SnapToGrid)
                    m.SnapPoint(m.SnapDistance, py, px);
                if (sizeBottom_) {
                    cell.Height = std::max(cell.MinHeight, py + cell.Height - lastY_);
                    cell.ShadowCacheValid = false;
                }
                if (sizeRight_) {
                    cell.Width = std::max(cell.MinWidth, px + cell.Width - lastX_);
                    if (m.SizeSetsDefaultWidth)
                        m.DefaultCell_Width = cell.Width;
                    cell.ShadowCacheValid = false;
                }
                if (sizeLeft_) {
                    // The width stops at the minimum, but Left still moves by the whole step.
                    // Dragging the edge from 47 to 300 on a cell 100 wide at Left 50 with a
                    // minimum of 20 gives a width of 20 and Left 303.
                    cell.Width = std::max(cell.MinWidth, lastX_ + cell.Width - px);
                    cell.Left += px - lastX_;
                    cell.ShadowCacheValid = false;
                }
                if (sizeTop_) {
                    cell.Height = std::max(cell.MinHeight, lastY_ + cell.Height - py);
                    cell.Top += py - lastY_;
                    cell.ShadowCacheValid = false;
                }
                if (m.SnapToGrid) {
                    m.SnapPoint(m.SnapDistance, cell.Top, cell.Left);
                    m.SnapPoint(m.SnapDistance, cell.Height, cell.Width);
                }
                // The connector ends depend on the cell's rectangle and have to be worked out
                // again before the next drawing or distance test.
                m.ConnectorPointsValid = false;
                m.Modified = true;
                changed = true;
            }
            // Stored only after the loop, so that all cells are sized by the same step.
            lastX_ = px;
            lastY_ = py;
            if (m.AutoArrange)
                m.ArrangeCells();
        } else {
            // b. Moving the selected cells, or their shadows.
            if (!m.AutoArrange && buttonDown_ && !m.Connecting && (m.CanMoveCells || shadowDrag_)) {
                // Not reached under AutoArrange, where the layout decides the positions. A press
                // on a shadow moves the shadows of all selected cells and leaves the cells in
                // place, even if CanMoveCells is off.
                for (auto i = m.Cells.size(); i-- > 0;) {
                    TmmObjectBase& cell = *m.Cells[i];
                    if (!cell.Selected)
                        continue;
                    if (shadowDrag_) {
                        cell.ShadowOffsetX += px - lastX_;
                        cell.ShadowOffsetY += py - lastY_;
                    } else {
                        cell.Moving = true;
                        if (m.SnapToGrid)
                            m.SnapPoint(m.SnapDistance, py, px);
                        // Each cell is held at 0 by itself, so a group pushed against the edge
                        // closes up. The last point still follows the pointer: after overshooting
                        // by 25 pixels the cell moves again as soon as the pointer turns back.
                        cell.Left = std::max(0, cell.Left + px - lastX_);
                        cell.Top = std::max(0, cell.Top + py - lastY_);
                        if (m.SnapToGrid)
                            m.SnapPoint(m.SnapDistance, cell.Top, cell.Left);
                        m.ConnectorPointsValid = false;
                    }
                    m.Modified = true;
                    changed = true;
                }
            }
            lastX_ = px;
            lastY_ = py;
        }
    }
    // 4.
    if (changed)
        host_.DoModified();

    // 5. Hover.
    if (!buttonDown_ || m.Connecting) {
        const bool free = !m.Connecting && !m.ReadOnly;
        if (free)
            UpdateConnectorPoints(m);
        for (auto i = m.Cells.size(); i-- > 0;) {
            TmmObjectBase& cell = *m.Cells[i];
            const int r = cell.HitTest(px, py);
            if (!m.ReadOnly) {
                // No break here, so cells further down are still looked at and can replace this
                // cursor. Only a body or a connect handle ends the walk.
                if ((r == hrSizeBottom && m.CanSizeBottom) || (r == hrSizeTop && m.CanSizeTop))
                    cursor = TmmCursor::SizeNS;
                if ((r == hrSizeLeft && m.CanSizeLeft) || (r == hrSizeRight && m.CanSizeRight))
                    cursor = TmmCursor::SizeWE;
                if (cell.ShadowVisible && r == hrShadow)
                    cursor = TmmCursor::Arrow;
            } else if (r == hrBody) {
                cursor = TmmCursor::HandPoint;
            }
            if (!m.ReadOnly && m.ShowConnectHandle && !m.Connecting && r == hrConnectHandle) {
                cursor = TmmCursor::Arrow;
                m.HotCell = &cell;
                break;
            }
            if (r == hrBody || r == hrConnectHandle) {
                m.HotCell = &cell;
                if (m.CanMoveCells && !m.ReadOnly)
                    cursor = TmmCursor::SizeAll;
                if (m.Connecting)
                    cursor = TmmCursor::Arrow;
                break;
            }
            // Tested only after the cell itself was missed, so a body on top keeps the connectors
            // of lower cells from becoming hot.
            if (free && !m.HotConnector) {
                for (const auto& c : cell.Connectors)
                    if (DistanceToConnector(*c, px, py) < ConnectorHoverDistance)
                        m.HotConnector = c.get();
            }
        }
    }
    // 6, 7.
    hint_ = m.Connecting ? QString::fromLatin1(ConnectingHint) : QString();
    m.RefreshView();
    SetCursor(cursor);
}

void TMindscapeInput::MouseUp(TmmButton Button, TmmShiftState Shift, int X, int Y)
{
    // The release of a double click is swallowed: no mouse-up event and no Release, because its
    // press never started a drag.
    if (doubleClick_) {
        doubleClick_ = false;
    } else {
        host_.DoMouseUp(Button, Shift, X, Y);
        Release(X, Y);
    }
    // Any of the three buttons ends panning.
    panning_ = false;
    clock_.StopTimer(PanTimerId);
}

void TMindscapeInput::Release(int X, int Y)
{
    TMindscapeModel& m = canvas_;
    const int px = X + m.HorzPosition, py = Y + m.VertPosition;
    bool inCorner = false;
    for (const auto& cell : m.Cells) {
        cell->Moving = false;
        // The square is half open: a cell at Left 300 takes X 300 to 317. Any cell counts, focused
        // or not, and the event fires once even if several corners match.
        if (cell->Left <= px && px < cell->Left + 18 && cell->Top <= py && py < cell->Top + 18)
            inCorner = true;
    }
    m.UpdateSelectedCount();
    buttonDown_ = false;
    sizeTop_ = sizeBottom_ = sizeLeft_ = sizeRight_ = false;
    shadowDrag_ = false;
    m.Sizing = false;
    // The drag state is cleared and the view updated before the event, so its handler sees the
    // finished result.
    m.UpdateView();
    if (inCorner)
        host_.DoFocusedCellChanged();
}

// Scrolls by the pointer's full distance from the press on every tick, even when the mouse rests.
// Holding it 40 pixels below the start moves the canvas 40 pixels each 100 ms, so a greater
// distance means faster panning.
void TMindscapeInput::PanTick()
{
    if (!panning_)
        return;
    TMindscapeModel& m = canvas_;
    m.SetVertPosition(m.VertPosition + panY_ - panStartY_);
    m.SetHorzPosition(m.HorzPosition + panX_ - panStartX_);
    m.UpdateView();
    UpdatePanCursor();
}

void TMindscapeInput::UpdatePanCursor()
{
    // The name is stored before SetCursor, so a host that asks for it while handling the Pan
    // cursor gets the current one.
    panCursorName_ = ::ChoosePanCursor(panStartX_, panStartY_, panX_, panY_);
    SetCursor(TmmCursor::Pan);
}

void TMindscapeInput::Wheel(int Delta)
{
    // A positive Delta scrolls towards the top: from 408 a turn of 120 leads to 288.
    canvas_.SetVertPosition(canvas_.VertPosition - Delta);
    canvas_.UpdateView();
}

// Returns true when the key was used, also when it changed nothing, such as Escape outside
// connecting mode. False leaves the key to the caller.
bool TMindscapeInput::KeyDown(TmmKey Key, TmmShiftState Shift)
{
    TMindscapeModel& m = canvas_;
    switch (Key) {
    case TmmKey::NumPlus:
    case TmmKey::NumMinus: {
        if (!Shift.Ctrl)
            return false;
        for (auto& cell : m.Cells) {
            if (!cell->Selected)
                continue;
            const int width = cell->Width + (Key == TmmKey::NumPlus ? 4 : -4);
            // A step that would reach the minimum is skipped, not shortened: with a minimum of 20,
            // a cell 24 wide stays at 24. Growing has no upper limit here.
            if (Key == TmmKey::NumMinus && width <= cell->MinWidth)
                continue;
            cell->Width = width;
            // The cell's shadow and the connector ends follow the new width.
            cell->ShadowCacheValid = false;
            m.ConnectorPointsValid = false;
        }
        if (m.AutoArrange)
            m.ArrangeCells();
        m.UpdateView();
        return true;
    }
    case TmmKey::Left:
    case TmmKey::Right:
        m.SetHorzPosition(m.HorzPosition + (Key == TmmKey::Left ? -8 : 8));
        m.UpdateView();
        return true;
    case TmmKey::Up:
    case TmmKey::Down:
        m.SetVertPosition(m.VertPosition + (Key == TmmKey::Up ? -8 : 8));
        m.UpdateView();
        return true;
    case TmmKey::PageUp:
    case TmmKey::PageDown:
        // A page is the whole visible height, with no overlap kept from the previous page.
        m.SetVertPosition(m.VertPosition + (Key == TmmKey::PageUp ? -m.ClientHeight : m.ClientHeight));
        m.UpdateView();
        return true;
    case TmmKey::Escape:
        m.Connecting = false;
        m.UpdateView();
        return true;
    case TmmKey::Other:
        break;
    }
    return false;
}

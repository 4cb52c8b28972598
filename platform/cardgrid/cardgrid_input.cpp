// The card grid's mouse and keyboard rules (see cardgrid_input.h).
#include "platform/cardgrid/cardgrid_input.h"

#include <QAbstractScrollArea>  // inplace_scroll_bar.h keeps guarded pointers to one

#include "foundation/controls/scrolling/inplace_scroll_bar.h"  // ChoosePanCursor

#include <algorithm>
#include <cstdlib>

// Turns presses, moves, releases and keys into changes of the grid and requests to the host. A
// press sets what later moves read: the edge flags, the armed drag and the last point in content
// coordinates. A move applies the difference from that point, and the release or DragEnded clears
// the flags. After a double click, moves and the next release do nothing beyond panning. Panning
// runs beside this on a clock timer. The grid, host and clock are held by reference and must
// outlive this object.
TcgGridInput::TcgGridInput(TcgGridModel& Grid, TcgGridInputHost& Host, TCanvasClock& Clock)
    : grid_(Grid), host_(Host), clock_(Clock)
{
}

TcgGridInput::~TcgGridInput()
{
    // The timer's callback holds this object's address, so it must not tick after the object is
    // gone.
    if (panning_)
        clock_.StopTimer(CardGridPanTimerId);
}

void TcgGridInput::setCursor(TcgCursor Cursor)
{
    cursor_ = Cursor;
    host_.SetCursor(Cursor);
}

void TcgGridInput::MouseDown(TcgButton Button, TcgShiftState Shift, int X, int Y)
{
    press(Button, Shift, X, Y);
    // Also reached when press took the click as a double click, so a quick second middle press
    // still pans.
    if (Button == TcgButton::Middle && !panning_) {
        panning_ = true;
        panStartX_ = panX_ = X;
        panStartY_ = panY_ = Y;
        clock_.StartTimer(CardGridPanTimerId, 100, [this] { PanTick(); });
        updatePanCursor();
    }
}

void TcgGridInput::press(TcgButton Button, TcgShiftState Shift, int X, int Y)
{
    // 1, 2.
    host_.TakeFocus();
    const std::int64_t now = clock_.Now();
    // Two presses less than 500 ms apart count, whatever their button or place. Presses at 1000,
    // 1400 and 1800 make two double clicks, as each one renews lastPress_. Without pressedBefore_,
    // a first press at clock time 200 would be compared with the initial 0 and taken for a double
    // click.
    if (pressedBefore_ && now - lastPress_ < 500) {
        lastPress_ = now;
        doubleClick_ = true;
        if (grid_.OnDoubleClick)
            grid_.OnDoubleClick(grid_);
        return;
    }
    lastPress_ = now;
    pressedBefore_ = true;
    // 3.
    TcgCellObject* previousFocus = grid_.FocusedCell;
    grid_.FocusedCell = nullptr;
    sizeTop_ = sizeBottom_ = sizeLeft_ = sizeRight_ = false;
    pressed_ = true;
    dragArmed_ = false;
    pressX_ = lastX_ = X + grid_.HorzBar.Position;
    pressY_ = lastY_ = Y + grid_.VertBar.Position;
    // 4, 5.
    bool hit = false;
    bool toggled = false;
    // Goes from the last card to the first, so where cards overlap the later one takes a plain
    // press.
    for (auto i = static_cast<int>(grid_.Cells.size()) - 1; i >= 0; --i) {
        TcgCellObject& card = *grid_.Cells[static_cast<std::size_t>(i)];
        if (!card.Visible)
            continue;
        const TcgHitArea area = TcgGridModel::HitTestCell(card, pressX_, pressY_);
        switch (area) {
        case TcgHitArea::BottomEdge:
            if (grid_.ResizeBottom) {
                sizeBottom_ = true;
                // Ctrl arms the opposite edge too. MouseMove then applies both changes, which
                // cancel in the size: height 75 moved by 5 becomes 80, then 75 again, while Top
                // grows by 5, so the card shifts.
                sizeTop_ = sizeTop_ || Shift.Ctrl;
            }
            break;
        case TcgHitArea::TopEdge:
            if (grid_.ResizeTop) {
                sizeTop_ = true;
                sizeBottom_ = sizeBottom_ || Shift.Ctrl;
            }
            break;
        case TcgHitArea::RightEdge:
            if (grid_.ResizeRight) {
                sizeRight_ = true;
                sizeLeft_ = sizeLeft_ || Shift.Ctrl;
            }
            break;
        case TcgHitArea::LeftEdge:
            if (grid_.ResizeLeft) {
                sizeLeft_ = true;
                sizeRight_ = sizeRight_ || Shift.Ctrl;
            }
            break;
        default:
            break;
        }
        // A footer press counts as no hit: the search goes on to earlier cards, and the focus is
        // put back if none is found.
        if (area == TcgHitArea::None || area == TcgHitArea::Footer)
            continue;
        hit = true;
        // Ctrl and Shift go on with the loop instead of stopping, so cards overlapped at this
        // point are changed as well, and no card is given the focus here.
        if (Shift.Ctrl) {
            card.Selected = !card.Selected;
            continue;
        }
        if (Shift.Shift) {
            grid_.SelectRange(grid_.FirstSelectedIndex(), i);
            card.Selected = true;
            continue;
        }
        // A press on a card already selected keeps the whole selection, so that several cards can
        // be moved or resized together.
        if (!card.Selected) {
            grid_.SelectAll(false);
            card.Selected = true;
        }
        if (area == TcgHitArea::ExpandBox) {
            card.ToggleExpanded();
            toggled = true;
        }
        grid_.FocusedCell = &card;
        break;
    }
    // 6.
    if (!hit)
        grid_.FocusedCell = previousFocus;
    grid_.RecountSelection();
    if (toggled && grid_.AutoArrange) {
        grid_.ArrangeCells(true);
        grid_.Refresh();
    } else {
        ++grid_.InvalidateCount;
        grid_.Invalidate();
    }
    // 7. A press that arms any edge resizes and begins no drag; while
    // AutoArrange is off a left drag moves the selected cards instead.
    if (Button == TcgButton::Left && hit && grid_.FocusedCell && !sizing() && grid_.AutoArrange) {
        dragArmed_ = true;
        // Kept in view coordinates, unlike lastX_, so scrolling alone does not count towards the
        // drag threshold.
        dragX_ = X;
        dragY_ = Y;
    }
}

void TcgGridInput::MouseMove(TcgShiftState Shift, int X, int Y)
{
    // Comes before the double-click check, so the pan point follows the pointer even while a
    // double click is pending.
    if (panning_) {
        panX_ = X;
        panY_ = Y;
        updatePanCursor();
    }
    if (doubleClick_)
        return;
    int x = X + grid_.HorzBar.Position;
    int y = Y + grid_.VertBar.Position;
    if (!pressed_) {
        hover(X, Y);
        return;
    }
    bool changed = false;
    if (Shift.Left && sizing()) {
        const int dx = x - lastX_;
        const int dy = y - lastY_;
        grid_.Sizing = true;
        for (auto& card : grid_.Cells) {
            if (!card->Selected && !grid_.ResizeAllCells)
                continue;
            card->Dragging = true;
            if (sizeBottom_)
                card->Height = std::max(card->MinHeight, card->Height + dy);
            if (sizeRight_) {
                card->Width = std::max(card->MinWidth, card->Width + dx);
                // When several cards are resized, the last one in the list decides the default
                // width.
                if (grid_.SyncCardWidth)
                    grid_.DefCellWidth = card->Width;
            }
            if (sizeLeft_) {
                // A left edge moved by 10 takes 10 from the width and adds 10 to Left, so the
                // right edge stays in place while the width is above its minimum.
                card->Width = std::max(card->MinWidth, card->Width - dx);
                card->Left += dx;
            }
            if (sizeTop_) {
                card->Height = std::max(card->MinHeight, card->Height - dy);
                card->Top += dy;
            }
            card->AutoSized = false;
        }
        grid_.Modified = true;
        changed = true;
        if (grid_.AutoArrange)
            grid_.ArrangeCells(false);
    } else if (Shift.Left && !grid_.AutoArrange) {
        // The snapped point is also what lastX_ and lastY_ keep below, so later differences run
        // from one snapped point to the next.
        if (grid_.SnapToGrid) {
            x = grid_.Snapped(x);
            y = grid_.Snapped(y);
        }
        const int dx = x - lastX_;
        const int dy = y - lastY_;
        for (auto& card : grid_.Cells) {
            if (!card->Selected)
                continue;
            card->Dragging = true;
            int left = card->Left + dx;
            int top = card->Top + dy;
            // Snapped again because the card may start off the grid, and the first difference is
            // taken from the unsnapped press point.
            if (grid_.SnapToGrid) {
                left = grid_.Snapped(left);
                top = grid_.Snapped(top);
            }
            card->Left = std::max(0, left);
            card->Top = std::max(0, top);
        }
        grid_.Modified = true;
        changed = true;
    }
    // The larger of the two distances counts: 7 across and 9 down is 9, short of a threshold of
    // 10. The floor of 1 keeps a still pointer from starting a drag when the threshold is 0.
    if (dragArmed_ && Shift.Left &&
        std::max(std::abs(X - dragX_), std::abs(Y - dragY_)) >= std::max(1, DragThreshold)) {
        // Disarmed before the call, so moves that arrive while BeginDrag runs cannot start a
        // second drag.
        dragArmed_ = false;
        host_.BeginDrag();
    }
    if (changed) {
        ++grid_.InvalidateCount;
        grid_.Invalidate();
        if (grid_.OnModified)
            grid_.OnModified(grid_);
    }
    lastX_ = x;
    lastY_ = y;
}

void TcgGridInput::hover(int X, int Y)
{
    const int x = X + grid_.HorzBar.Position;
    const int y = Y + grid_.VertBar.Position;
    TcgHitArea area = TcgHitArea::None;
    TcgCellObject* card = grid_.CardAt(x, y, &area);
    TcgCursor cursor = TcgCursor::Default;
    QString hint;
    switch (area) {
    case TcgHitArea::TopEdge:
        if (grid_.ResizeTop) cursor = TcgCursor::SizeNS;
        break;
    case TcgHitArea::BottomEdge:
        if (grid_.ResizeBottom) cursor = TcgCursor::SizeNS;
        break;
    case TcgHitArea::LeftEdge:
        if (grid_.ResizeLeft) cursor = TcgCursor::SizeWE;
        break;
    case TcgHitArea::RightEdge:
        if (grid_.ResizeRight) cursor = TcgCursor::SizeWE;
        break;
    case TcgHitArea::ExpandBox:
        cursor = TcgCursor::HandPoint;
        break;
    case TcgHitArea::Body:
        if (!grid_.AutoArrange) {
            cursor = TcgCursor::Move;
            hint = card->Caption;
        } else if (TcgCellData* link = TcgGridModel::HyperlinkAt(*card, x, y)) {
            cursor = TcgCursor::HandPoint;
            hint = link->Text;
        }
        break;
    default:
        break;
    }
    if (!panning_)
        setCursor(cursor);
    // The host is told only when the text changes, so moving along one link does not show its hint
    // again.
    if (hint != hint_) {
        hint_ = hint;
        if (hint.isEmpty())
            host_.CancelHint();
        else
            host_.ShowHint(hint, X, Y);
    }
}

void TcgGridInput::MouseUp(TcgButton Button, TcgShiftState Shift, int X, int Y)
{
    // Comes before the double-click return, so the release of any button ends panning.
    stopPanning();
    if (doubleClick_) {
        doubleClick_ = false;
        return;
    }
    for (auto& card : grid_.Cells)
        card->Dragging = false;
    grid_.Sizing = false;
    const int x = X + grid_.HorzBar.Position;
    const int y = Y + grid_.VertBar.Position;
    TcgCellObject* under = grid_.CardAt(x, y);
    // Clicks are reported relative to the card under the pointer: x 55 on a card with Left 40
    // gives 15. With no card they stay in content coordinates.
    const int clickX = under ? x - under->Left : x;
    const int clickY = under ? y - under->Top : y;
    TcgCellObject* linkCard = nullptr;
    TcgCellData* link = nullptr;
    // There is no break, so among overlapping cards the link of the last one wins, the same
    // preference as in a press.
    for (auto& card : grid_.Cells) {
        if (!card->Visible || !card->Expanded)
            continue;
        if (TcgCellData* found = TcgGridModel::HyperlinkAt(*card, x, y)) {
            link = found;
            linkCard = card.get();
        }
    }
    grid_.RecountSelection();
    // The press state is cleared before the events below, so their handlers see the press as
    // finished.
    pressed_ = false;
    dragArmed_ = false;
    sizeTop_ = sizeBottom_ = sizeLeft_ = sizeRight_ = false;
    grid_.Refresh();
    // Fires on each release over a card, even when the focus has not changed.
    if (under && grid_.OnFocusedCellChanged)
        grid_.OnFocusedCellChanged(grid_);
    if (Button == TcgButton::Left && link && grid_.OnLaunchHyperLink)
        grid_.OnLaunchHyperLink(grid_, link->Text, linkCard, link);
    if (grid_.OnMouseClickUp)
        grid_.OnMouseClickUp(grid_, Button, Shift, clickX, clickY, under);
}

// Clears the press without click events. If pressed_ stayed set, later moves would not reach
// hover.
void TcgGridInput::DragEnded()
{
    pressed_ = false;
    dragArmed_ = false;
    sizeTop_ = sizeBottom_ = sizeLeft_ = sizeRight_ = false;
    for (auto& card : grid_.Cells)
        card->Dragging = false;
    grid_.Sizing = false;
}

void TcgGridInput::Wheel(int Delta)
{
    // A positive Delta goes towards the start: from 300, a Delta of 120 asks for 180.
    if (grid_.Orientation == 1)
        grid_.SetHorzPosition(grid_.HorzBar.Position - Delta);
    else
        grid_.SetVertPosition(grid_.VertBar.Position - Delta);
    grid_.Refresh();
}

void TcgGridInput::focusCard(TcgCellObject* Card)
{
    // With null the selection and focus stay as they are, so KeyDown can hand over a lookup result
    // unchecked.
    if (!Card)
        return;
    grid_.SelectAll(false);
    grid_.FocusedCell = Card;
    Card->Selected = true;
    grid_.RecountSelection();
    grid_.ScrollIntoView(Card);
    if (grid_.OnFocusedCellChanged)
        grid_.OnFocusedCellChanged(grid_);
}

bool TcgGridInput::KeyDown(TcgKey Key, TcgShiftState Shift)
{
    if (Shift.Ctrl && (Key == TcgKey::A || Key == TcgKey::Num1)) {
        if (grid_.Cells.empty())
            return true;
        grid_.SelectAll(true);
        grid_.Refresh();
        if (!grid_.FocusedCell) {
            grid_.FocusedCell = grid_.FirstCell();
            if (grid_.OnFocusedCellChanged)
                grid_.OnFocusedCellChanged(grid_);
        }
        return true;
    }
    if (Shift.Ctrl && (Key == TcgKey::NumPlus || Key == TcgKey::NumMinus)) {
        for (auto& card : grid_.Cells) {
            if (Key == TcgKey::NumPlus)
                card->Width += 4;
            else if (card->Width - 4 > card->MinWidth)
                card->Width -= 4;
        }
        if (grid_.AutoArrange)
            grid_.ArrangeCells(false);
        grid_.Refresh();
        // Reduces the selection to the focused card and scrolls to it, as the new widths may have
        // moved it.
        focusCard(grid_.FocusedCell);
        return true;
    }
    switch (Key) {
    case TcgKey::PageUp:
    case TcgKey::PageDown: {
        const int sign = Key == TcgKey::PageUp ? -1 : 1;
        if (grid_.Orientation == 1)
            grid_.SetHorzPosition(grid_.HorzBar.Position + sign * grid_.ClientWidth);
        else
            grid_.SetVertPosition(grid_.VertBar.Position + sign * grid_.ClientHeight);
        grid_.Refresh();
        return true;
    }
    case TcgKey::Home:
        focusCard(grid_.FirstCell());
        return true;
    case TcgKey::End:
        focusCard(grid_.LastCell());
        return true;
    case TcgKey::Up:
        // With no focused card, Up starts from the last card and Down from the first.
        focusCard(grid_.FocusedCell ? grid_.PrevCell(grid_.FocusedCell) : grid_.LastCell());
        return true;
    case TcgKey::Down:
        focusCard(grid_.FocusedCell ? grid_.NextCell(grid_.FocusedCell) : grid_.FirstCell());
        return true;
    default:
        return false;
    }
}

void TcgGridInput::PanTick()
{
    if (!panning_)
        return;
    // The distance from the start point is the step of each tick, so it sets the speed: 30 pixels
    // to the right asks for 30 more every 100 ms.
    grid_.SetHorzPosition(grid_.HorzBar.Position + (panX_ - panStartX_));
    grid_.SetVertPosition(grid_.VertBar.Position + (panY_ - panStartY_));
    ++grid_.InvalidateCount;
    grid_.Invalidate();
    updatePanCursor();
}

void TcgGridInput::updatePanCursor()
{
    // Stored before setCursor, so the host can read the name while it handles SetCursor.
    panCursorName_ = ChoosePanCursor(panStartX_, panStartY_, panX_, panY_);
    setCursor(TcgCursor::Pan);
}

void TcgGridInput::stopPanning()
{
    // MouseUp calls this on each release; without the check an ordinary click would reset the
    // cursor too.
    if (!panning_)
        return;
    panning_ = false;
    clock_.StopTimer(CardGridPanTimerId);
    setCursor(TcgCursor::Default);
}

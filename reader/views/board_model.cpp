// The notebook board's rules without a window; see board_model.h.
#include "reader/views/board_model.h"

#include <QUuid>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace reader {

namespace {
constexpr int kEdgeBand = 5;
constexpr int kCornerSize = 18;
constexpr std::uint32_t kDoubleClickMs = 500;

// The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Press copes because it
// subtracts in unsigned arithmetic.
std::uint32_t steadyMilliseconds() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
}  // namespace

// Right and bottom are exclusive: a cell at Left 100 with Width 100 holds X 100 to 199, and its
// right band holds 200 to 204. A point diagonally off a corner is Outside, since each band also
// needs the point to lie along its edge.
TCellHit TmmObjectBase::HitTest(int X, int Y) const {
    const int right = Left + Width, bottom = Top + Height;
    const bool alongX = X >= Left && X < right;
    const bool alongY = Y >= Top && Y < bottom;
    if (alongX && alongY) return TCellHit::Inside;
    if (alongX && Y >= bottom && Y < bottom + kEdgeBand) return TCellHit::BottomEdge;
    if (alongX && Y < Top && Y >= Top - kEdgeBand) return TCellHit::TopEdge;
    if (alongY && X < Left && X >= Left - kEdgeBand) return TCellHit::LeftEdge;
    if (alongY && X >= right && X < right + kEdgeBand) return TCellHit::RightEdge;
    return TCellHit::Outside;
}

bool TmmObjectBase::InCorner(int X, int Y) const {
    return X >= Left && X < Left + kCornerSize && Y >= Top && Y < Top + kCornerSize;
}

TBoardScrollBar BoardScrollBarFor(int ContentSize, int ControlSize) {
    TBoardScrollBar bar;
    // Content exactly as large as the control still gets an enabled bar; only smaller or empty
    // content returns the disabled default.
    if (ContentSize < ControlSize || ContentSize <= 0) return bar;
    bar.Range = ContentSize;
    bar.Page = bar.Step = ControlSize;
    bar.Enabled = true;
    return bar;
}

int NoteTitleFontSize(int NoteSize, int TreeSize) { return NoteSize >= 1 && NoteSize <= 499 ? NoteSize : TreeSize; }

void StackUnplacedCell(TmmObjectBase& Cell, int CellsBefore) {
    // One coordinate below 1 is enough to replace both. Height must already be final, as it sets
    // the offset: with Height 75 and two cells before, Top is 85 x 2 + 5 = 175.
    if (Cell.Left >= 1 && Cell.Top >= 1) return;
    Cell.Left = 50;
    Cell.Top = (Cell.Height + 10) * CellsBefore + 5;
}

TMindscapeModel::TMindscapeModel() : Clock(steadyMilliseconds) {}

void TMindscapeModel::ClearCells() {
    // The focus is a bare pointer into Cells, so it is dropped before the cells it may point to
    // are freed.
    FocusedCell = nullptr;
    Cells.clear();
    SelectedCount = 0;
    fCanvasBackImage = QImage();
    fCanvasBackColor = 0xFFFFFFFFu;
    fCanvasBackDrawMode = 0;
    fCanvasBackDraw = false;
    cellNumber_ = 0;
    // With no cells the extent becomes 0 x 0, which disables both bars and so returns the scroll
    // position to 0.
    UpdateExtent();
}

TmmObjectBase& TMindscapeModel::AddNoteBlock(int X, int Y) {
    auto cell = std::make_unique<TmmObjectBase>();
    cell->InternalId = ++cellNumber_;
    cell->Identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Only X is tested, and Y is then ignored. In a 300 x 200 client area the default cell lands
    // at 100, 62, as 125 / 2 rounds down.
    if (X == -1) {
        cell->Left = (ClientWidth - cell->Width) / 2;
        cell->Top = (ClientHeight - cell->Height) / 2;
    } else {
        cell->Left = X;
        cell->Top = Y;
    }
    cell->TitleFont.Name = QStringLiteral("Verdana");
    cell->DescriptionFont.Name = QStringLiteral("Tahoma");
    cell->TitleText = QStringLiteral("Cell %1").arg(Cells.size() + 1);
    Cells.push_back(std::move(cell));
    // The reference outlives later additions because the vector holds pointers, not the cells;
    // ClearCells ends its life.
    return *Cells.back();
}

void TMindscapeModel::ArrangeCells() {
    int x = MarginLeft, y = MarginTop, rowHeight = 0;
    for (auto& cell : Cells) {
        // x already includes the left margin, so the margin counts twice in this test. At client
        // width 340 the limit is 320 and a 100-wide cell fits only while x is at most 210. The
        // first comparison places a row's first cell however wide it is, so no empty row arises.
        if (x == MarginLeft || ClientWidth - MarginLeft - MarginRight >= MarginLeft + cell->Width + x) {
            cell->Left = x;
            cell->Top = y;
            x += cell->Width + SpacingHorizontal;
        } else {
            y += rowHeight + SpacingVertical;
            cell->Left = MarginLeft;
            cell->Top = y;
            x = MarginLeft + cell->Width + SpacingHorizontal;
            rowHeight = std::max(cell->Height, 0);
        }
        rowHeight = std::max(rowHeight, cell->Height);
    }
}

void TMindscapeModel::UpdateExtent() {
    if (Cells.empty()) {
        ContentWidth = ContentHeight = 0;
    } else {
        // The sums are 64-bit because Left + Width could overflow an int; the results are capped
        // at INT_MAX.
        long long left = INT_MAX, top = INT_MAX, right = 0, bottom = 0;
        for (const auto& cell : Cells) {
            left = std::min<long long>(left, cell->Left);
            top = std::min<long long>(top, cell->Top);
            right = std::max<long long>(right, static_cast<long long>(cell->Left) + cell->Width);
            bottom = std::max<long long>(bottom, static_cast<long long>(cell->Top) + cell->Height);
        }
        // The distance from the origin is added on top of the right edge: cells from 50 to 150
        // give 50 + 150 + 10 = 210.
        ContentWidth = static_cast<int>(std::min<long long>(std::llabs(left) + right + MarginRight, INT_MAX));
        ContentHeight = static_cast<int>(std::min<long long>(std::llabs(top) + bottom + MarginBottom, INT_MAX));
    }
    const TBoardScrollBar horizontal = HorizontalBar(), vertical = VerticalBar();
    if (!horizontal.Enabled) ScrollX = 0;
    if (!vertical.Enabled) ScrollY = 0;
}

void TMindscapeModel::SelectAll(bool Value) {
    for (auto& cell : Cells) cell->Selected = Value;
    UpdateSelectedCount();
}

void TMindscapeModel::UpdateSelectedCount() {
    SelectedCount = static_cast<int>(
        std::count_if(Cells.begin(), Cells.end(), [](const auto& cell) { return cell->Selected; }));
}

TmmObjectBase* TMindscapeModel::CellAt(int X, int Y, bool InsideOnly) const {
    // The search runs backwards because the last cell is drawn on top. An upper cell's edge band
    // therefore wins over the inside of a cell beneath it.
    for (auto it = Cells.rbegin(); it != Cells.rend(); ++it) {
        const TCellHit hit = (*it)->HitTest(X, Y);
        if (hit == TCellHit::Inside || (!InsideOnly && hit != TCellHit::Outside)) return it->get();
    }
    return nullptr;
}

bool TMindscapeModel::Press(int X, int Y) {
    const std::uint32_t now = Clock();
    // The first press of the view is never the second half of a double click,
    // whatever the clock reads.
    if (pressed_ && now - lastPress_ < kDoubleClickMs) {
        doubleClick_ = true;
        return true;
    }
    pressed_ = true;
    lastPress_ = now;
    FocusedCell = CellAt(X, Y);
    if (FocusedCell) {
        // Pressing a cell that is already selected leaves a multiple selection whole.
        if (!FocusedCell->Selected) {
            SelectAll(false);
            FocusedCell->Selected = true;
        }
    } else {
        SelectAll(false);
    }
    UpdateSelectedCount();
    return false;
}

bool TMindscapeModel::Release(int X, int Y, bool& FocusedChanged) {
    FocusedChanged = false;
    // The flag set by Press is used up here, so the next release counts as an ordinary one.
    if (doubleClick_) {
        doubleClick_ = false;
        return false;
    }
    UpdateSelectedCount();
    UpdateExtent();
    // The focused cell gets no preference: the corner of any cell counts, even one covered by
    // another.
    FocusedChanged = std::any_of(Cells.begin(), Cells.end(), [&](const auto& cell) { return cell->InCorner(X, Y); });
    return true;
}

}  // namespace reader

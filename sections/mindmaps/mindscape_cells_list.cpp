// The cells list and title editor rules (see mindscape_cells_list.h).
#include "sections/mindmaps/mindscape_cells_list.h"

#include "engine/collation/collation.h"
#include "platform/canvas/mindscape_model.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Computes what the cells list shows and where the title editor lies, reading the canvas without
// changing it. Rows refer to blocks by index, so they hold only until the canvas's Cells change,
// and texts, pictures and sorting look the blocks up again by that index. The geometry functions
// turn block coordinates into visible ones by subtracting the scroll position.
constexpr int kTitleStrip = 20;
constexpr int kIconWidth = 16;

bool validIndex(const TMindscapeModel& Canvas, int Index)
{
    return Index >= 0 && Index < int(Canvas.Cells.size());
}

}  // namespace

std::vector<TCellsListRow> CellsListRows(const TMindscapeModel& Canvas)
{
    std::vector<TCellsListRow> rows;
    rows.reserve(Canvas.Cells.size());
    // The first cell of each InternalId, as IndexOfInternalId finds it.
    std::unordered_map<int, int> indexOf;
    indexOf.reserve(Canvas.Cells.size());
    // emplace leaves an existing entry alone, so with a repeated InternalId the lowest index
    // stays.
    for (size_t n = 0; n < Canvas.Cells.size(); ++n)
        indexOf.emplace(Canvas.Cells[n]->InternalId, int(n));
    for (size_t n = 0; n < Canvas.Cells.size(); ++n) {
        TCellsListRow row;
        row.Index = int(n);
        for (const auto& connector : Canvas.Cells[n]->Connectors) {
            const auto target = indexOf.find(connector->LinkToId);
            if (target != indexOf.end())
                row.Children.push_back(target->second);
        }
        // A block without connectors still gets its row, so row n describes block n until the rows
        // are sorted.
        rows.push_back(std::move(row));
    }
    return rows;
}

QString CellsListText(const TMindscapeModel& Canvas, int Index)
{
    if (!validIndex(Canvas, Index))
        return QString::number(Index);
    // The title is put in last, so a title that itself contains "%1" is shown unchanged.
    return QStringLiteral("%1: %2").arg(Index).arg(Canvas.Cells[size_t(Index)]->TitleText);
}

int CellsListImage(const TMindscapeModel& Canvas, int Index)
{
    // Works out the pictures of the whole list to answer for one block; a caller that needs them
    // all should take CellsListImages once.
    return validIndex(Canvas, Index) ? CellsListImages(Canvas)[size_t(Index)] : -1;
}

// With one connector from A to B, A gets 185 and B 186; a second one from B to A makes both 184. A
// connector from a block to itself counts as outgoing only, and one whose target is gone still
// counts as outgoing.
std::vector<int> CellsListImages(const TMindscapeModel& Canvas)
{
    std::unordered_set<int> targets;
    for (const auto& cell : Canvas.Cells)
        for (const auto& connector : cell->Connectors)
            if (connector->LinkToId != cell->InternalId)
                targets.insert(connector->LinkToId);
    std::vector<int> images;
    images.reserve(Canvas.Cells.size());
    for (const auto& cell : Canvas.Cells) {
        const bool outgoing = !cell->Connectors.empty();
        const bool incoming = targets.count(cell->InternalId) > 0;
        images.push_back(outgoing && incoming ? kCellImageBoth
                         : outgoing           ? kCellImageOutgoing
                         : incoming           ? kCellImageIncoming
                                              : -1);
    }
    return images;
}

bool CellsListTitleLess(const TMindscapeModel& Canvas, int A, int B)
{
    if (!validIndex(Canvas, A) || !validIndex(Canvas, B))
        return A < B;
    const QString& left = Canvas.Cells[size_t(A)]->TitleText;
    const QString& right = Canvas.Cells[size_t(B)]->TitleText;
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(left.utf16()), int32_t(left.size()),
                             reinterpret_cast<const char16_t*>(right.utf16()), int32_t(right.size()), true) < 0;
}

// Descending swaps the arguments instead of negating the answer. The comparison stays a strict
// "less", as stable_sort requires, and equal titles keep their order in both directions.
void SortCellsListRows(const TMindscapeModel& Canvas, std::vector<TCellsListRow>& Rows, bool Descending)
{
    auto before = [&Canvas, Descending](int A, int B) {
        return Descending ? CellsListTitleLess(Canvas, B, A) : CellsListTitleLess(Canvas, A, B);
    };
    for (TCellsListRow& row : Rows)
        std::stable_sort(row.Children.begin(), row.Children.end(), before);
    std::stable_sort(Rows.begin(), Rows.end(),
                     [&before](const TCellsListRow& A, const TCellsListRow& B) { return before(A.Index, B.Index); });
}

// A block at 100 with width 120, on a canvas at 5 scrolled by 40, gives a left of 100 + 5 - 40 +
// 16 = 81 and a width of 104. A block narrower than its icon still gets a width of 1.
QRect TitleEditorRect(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int CanvasLeft, int CanvasTop,
                      int Height)
{
    return QRect(Cell.Left + CanvasLeft - Canvas.HorzPosition + kIconWidth, Cell.Top + CanvasTop - Canvas.VertPosition,
                 std::max(1, Cell.Width - kIconWidth), Height);
}

// The near edges belong to the strip and the far ones do not: a block top of 50 scrolled by 10
// takes Y from 40 to 59.
bool InTitleStrip(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int X, int Y)
{
    const int left = Cell.Left - Canvas.HorzPosition;
    const int top = Cell.Top - Canvas.VertPosition;
    return X >= left && X < left + Cell.Width && Y >= top && Y < top + kTitleStrip;
}

// Touching the far edge is still inside: in a client width of 500 an editor 104 wide fits at x =
// 396 but not at 397.
bool TitleLeftCanvas(const TMindscapeModel& Canvas, const TmmObjectBase& Cell, int EditorWidth, int EditorHeight)
{
    const int x = Cell.Left - Canvas.HorzPosition;
    const int y = Cell.Top - Canvas.VertPosition;
    return x < 0 || x + EditorWidth > Canvas.ClientWidth || y < 0 || y + EditorHeight > Canvas.ClientHeight;
}

// Rectangular table structure changes (see table_operations.h).
#include "platform/richtext/edit/table_operations.h"

#include <algorithm>

namespace {

// Row or column access, so one routine serves both directions.
int& place(PlacedCell& cell, bool columns) { return columns ? cell.col : cell.row; }
// Both this and place return references, so insertLines and deleteLines change the cell's own row,
// column or span through them.
int& span(PlacedCell& cell, bool columns) { return columns ? cell.cell.colSpan : cell.cell.rowSpan; }
int other(const PlacedCell& cell, bool columns) { return columns ? cell.row : cell.col; }
int otherSpan(const PlacedCell& cell, bool columns) { return columns ? cell.cell.rowSpan : cell.cell.colSpan; }

// An empty cell with like's look.
RichCell blankLike(const RichCell& like, bool keepWidth)
{
    // The spans are left at RichCell's defaults: copying the look of a merged cell must not copy
    // its size.
    RichCell cell;
    cell.color = like.color;
    cell.verticalAlign = like.verticalAlign;
    cell.borderColor = like.borderColor;
    cell.borderLightColor = like.borderLightColor;
    cell.borderLeft = like.borderLeft;
    cell.borderTop = like.borderTop;
    cell.borderRight = like.borderRight;
    cell.borderBottom = like.borderBottom;
    // Only one size is taken over. A new row's cell sits in the same column as like, so the width
    // fits; a new column's cell sits in the same row, so the height does.
    if (keepWidth)
        cell.bestWidth = like.bestWidth;
    else
        cell.bestHeight = like.bestHeight;
    const int paraNo = like.items.isEmpty() ? 0 : like.items[0].paraNo;
    // The text style comes only from a text item; when like starts with something else, such as a
    // nested table, style 0 is used.
    const int styleNo = !like.items.isEmpty() && like.items[0].kind == ItemKind::Text ? like.items[0].styleNo : 0;
    cell.items.addParagraph(QString(), styleNo, paraNo);
    return cell;
}

// A cell holding nothing but one empty paragraph.
bool isBlank(const RichCell& cell)
{
    return cell.items.isEmpty()
        || (cell.items.count() == 1 && cell.items[0].kind == ItemKind::Text && cell.items[0].text.isEmpty());
}

// extendEnding: cells ending right at the place grow over the new lines too
// (a split), so no new cells are made.
bool insertLines(RichTable& table, bool columns, int at, int count, int like, bool extendEnding)
{
    const int lines = columns ? table.cols() : table.rows();
    const int across = columns ? table.rows() : table.cols();
    if (at < 0 || at > lines || count < 1)
        return false;
    // A like outside the grid falls back to the nearest line, so like = 3 in a table of three rows
    // means row 2.
    like = std::clamp(like, 0, lines - 1);
    std::vector<PlacedCell> cells = placedCells(table);
    // One flag per slot across the insertion. A set flag means a grown span already fills the new
    // slots there, and a blank cell would overlap it.
    std::vector<bool> crossed(static_cast<size_t>(across), false);
    for (PlacedCell& cell : cells) {
        const int a = place(cell, columns), b = a + span(cell, columns);
        // Inserting at 2 grows a span with a = 1, b = 3, while a cell starting at 2 is moved below
        // instead.
        const bool grows = (a < at && b > at) || (extendEnding && b == at);
        if (grows)
            for (int k = other(cell, columns); k < other(cell, columns) + otherSpan(cell, columns); ++k)
                crossed[static_cast<size_t>(k)] = true;
        if (a >= at)
            place(cell, columns) += count;
        else if (grows)
            span(cell, columns) += count;
    }
    for (int k = 0; k < across; ++k) {
        if (crossed[static_cast<size_t>(k)])
            continue;
        // The table still holds the old grid, since only copies have changed so far, so like
        // counts lines as they were before the insertion. The slot may be covered, hence the look
        // comes from its owner.
        const auto [lr, lc] = columns ? cellOwning(table, k, like) : cellOwning(table, like, k);
        for (int n = 0; n < count; ++n) {
            PlacedCell added;
            added.row = columns ? k : at + n;
            added.col = columns ? at + n : k;
            added.cell = blankLike(table.cell(lr, lc), !columns);
            cells.push_back(std::move(added));
        }
    }
    return columns ? table.refill(table.rows(), table.cols() + count, std::move(cells))
                   : table.refill(table.rows() + count, table.cols(), std::move(cells));
}

// Drops cells lying wholly in the deleted lines and shortens those reaching out of them. No blanks
// are needed: a slot that survives belongs to a cell that is kept.
bool deleteLines(RichTable& table, bool columns, int first, int count)
{
    const int lines = columns ? table.cols() : table.rows();
    if (first < 0 || count < 1 || first + count > lines || count >= lines)
        return false;
    const int last = first + count;
    std::vector<PlacedCell> kept;
    for (PlacedCell& cell : placedCells(table)) {
        const int a = place(cell, columns), b = a + span(cell, columns);
        // For a = 1, b = 3 and row 1 deleted (first 1, last 2) this is 2 - 1 = 1. Cells clear of
        // the range give a negative difference or 0, hence the max.
        const int overlap = std::max(0, std::min(b, last) - std::max(a, first));
        if (overlap == b - a)
            continue;
        span(cell, columns) -= overlap;
        // A cell starting inside the deleted lines lands at first, where the next surviving line
        // moves to. Deleting rows 0-1 takes a cell at row 1 with span 2 to row 0 with span 1.
        place(cell, columns) = a < first ? a : (a >= last ? a - count : first);
        kept.push_back(std::move(cell));
    }
    return columns ? table.refill(table.rows(), table.cols() - count, std::move(kept))
                   : table.refill(table.rows() - count, table.cols(), std::move(kept));
}

}  // namespace

// The order is row by row, left to right; mergeTableCells relies on it to append items in reading
// order.
std::vector<PlacedCell> placedCells(const RichTable& table)
{
    std::vector<PlacedCell> out;
    for (int r = 0; r < table.rows(); ++r)
        for (int c = 0; c < table.cols(); ++c)
            if (!table.cell(r, c).covered)
                out.push_back(PlacedCell{r, c, table.cell(r, c)});
    return out;
}

// Searches up and left from the slot for an uncovered cell whose span reaches it. In a rectangular
// table just one cell qualifies, so the scan order does not affect the answer. The slot must lie
// inside the grid, as it is not checked here.
std::pair<int, int> cellOwning(const RichTable& table, int row, int col)
{
    for (int r = row; r >= 0; --r)
        for (int c = col; c >= 0; --c) {
            const RichCell& cell = table.cell(r, c);
            if (!cell.covered && r + cell.rowSpan > row && c + cell.colSpan > col)
                return {r, c};
        }
    return {row, col};
}

bool insertTableRows(RichTable& table, int at, int count, int likeRow)
{
    return insertLines(table, false, at, count, likeRow, false);
}

bool insertTableColumns(RichTable& table, int at, int count, int likeCol)
{
    return insertLines(table, true, at, count, likeCol, false);
}

bool deleteTableRows(RichTable& table, int first, int count)
{
    return deleteLines(table, false, first, count);
}

bool deleteTableColumns(RichTable& table, int first, int count)
{
    return deleteLines(table, true, first, count);
}

CellRect enclosingRect(const RichTable& table, CellRect rect)
{
    rect.row = std::clamp(rect.row, 0, std::max(0, table.rows() - 1));
    rect.col = std::clamp(rect.col, 0, std::max(0, table.cols() - 1));
    // std::clamp needs a low bound not above the high one, so the table must have at least one row
    // and column; mergeTableCells tests that before calling.
    rect.rows = std::clamp(rect.rows, 1, table.rows() - rect.row);
    rect.cols = std::clamp(rect.cols, 1, table.cols() - rect.col);
    // Growing over one span can make the rectangle touch another, so passes repeat until one
    // changes nothing. This ends because the rectangle only grows and spans stay within the grid.
    bool grown = true;
    while (grown) {
        grown = false;
        for (const PlacedCell& cell : placedCells(table)) {
            const int r2 = cell.row + cell.cell.rowSpan, c2 = cell.col + cell.cell.colSpan;
            const bool touches =
                cell.row < rect.row + rect.rows && r2 > rect.row && cell.col < rect.col + rect.cols && c2 > rect.col;
            if (!touches)
                continue;
            const CellRect wider{std::min(rect.row, cell.row), std::min(rect.col, cell.col),
                                 std::max(rect.row + rect.rows, r2) - std::min(rect.row, cell.row),
                                 std::max(rect.col + rect.cols, c2) - std::min(rect.col, cell.col)};
            if (!(wider == rect)) {
                rect = wider;
                grown = true;
            }
        }
    }
    return rect;
}

bool mergeTableCells(RichTable& table, CellRect rect)
{
    if (table.rows() == 0 || table.cols() == 0)
        return false;
    // After this no span crosses the rectangle's edge, so a cell's own place is enough to tell
    // whether it is inside, and the corner slot is owned by a cell starting there.
    rect = enclosingRect(table, rect);
    std::vector<PlacedCell> cells = placedCells(table);
    PlacedCell* owner = nullptr;
    std::vector<PlacedCell> kept;
    std::vector<RichItems> moved;
    for (PlacedCell& cell : cells) {
        const bool inside = cell.row >= rect.row && cell.row < rect.row + rect.rows && cell.col >= rect.col
            && cell.col < rect.col + rect.cols;
        if (!inside) {
            kept.push_back(std::move(cell));
        } else if (cell.row == rect.row && cell.col == rect.col) {
            kept.push_back(std::move(cell));
        } else if (!isBlank(cell.cell)) {
            moved.push_back(std::move(cell.cell.items));
        }
    }
    // The owner is looked up only once kept is complete, because push_back can reallocate and
    // would leave an earlier pointer dangling.
    for (PlacedCell& cell : kept)
        if (cell.row == rect.row && cell.col == rect.col)
            owner = &cell;
    if (owner == nullptr || (owner->cell.rowSpan == rect.rows && owner->cell.colSpan == rect.cols))
        return false;
    RichItems& items = owner->cell.items;
    for (RichItems& from : moved) {
        std::vector<RichItem> taken = from.take(0, from.count());
        // Makes the moved text start its own paragraph instead of running on from the previous
        // cell's. There is a first item, since cells without items count as blank and were not
        // moved.
        taken.front().newParagraph = true;
        taken.front().newLine = false;
        // An empty first cell gives up its empty paragraph, which would otherwise stand above the
        // moved text.
        if (isBlank(owner->cell))
            items.clear();
        items.replace(items.count(), 0, std::move(taken));
    }
    owner->cell.rowSpan = rect.rows;
    owner->cell.colSpan = rect.cols;
    return table.refill(table.rows(), table.cols(), std::move(kept));
}

bool splitTableCell(RichTable& table, int row, int col, int rows, int cols)
{
    if (row < 0 || col < 0 || row >= table.rows() || col >= table.cols() || rows < 1 || cols < 1
        || (rows == 1 && cols == 1))
        return false;
    const auto [r0, c0] = cellOwning(table, row, col);
    // All steps work on a copy, so a failure after rows were already inserted still leaves the
    // caller's table as it was.
    RichTable work = table;
    int spanRows = work.cell(r0, c0).rowSpan, spanCols = work.cell(r0, c0).colSpan;
    // The new rows go directly below the cell, so r0 and c0 stay valid, and extendEnding makes the
    // cell itself grow over them along with its neighbours.
    if (rows > spanRows && !insertLines(work, false, r0 + spanRows, rows - spanRows, r0, true))
        return false;
    if (cols > spanCols && !insertLines(work, true, c0 + spanCols, cols - spanCols, c0, true))
        return false;
    spanRows = std::max(spanRows, rows);
    spanCols = std::max(spanCols, cols);
    std::vector<PlacedCell> cells;
    const RichCell original = work.cell(r0, c0);
    for (PlacedCell& cell : placedCells(work)) {
        if (cell.row == r0 && cell.col == c0)
            continue;
        cells.push_back(std::move(cell));
    }
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
            // Integer division shares out the span: 3 rows in 2 parts give bounds 0, 1, 3, so
            // heights 1 and 2. Each part starts where the last ended, and as spanRows is at least
            // rows, none is empty.
            const int ra = r0 + i * spanRows / rows, rb = r0 + (i + 1) * spanRows / rows;
            const int ca = c0 + j * spanCols / cols, cb = c0 + (j + 1) * spanCols / cols;
            PlacedCell part{ra, ca, i == 0 && j == 0 ? original : blankLike(original, true)};
            part.cell.rowSpan = rb - ra;
            part.cell.colSpan = cb - ca;
            if (i > 0 || j > 0)
                part.cell.bestHeight = 0;
            cells.push_back(std::move(part));
        }
    if (!work.refill(work.rows(), work.cols(), std::move(cells)))
        return false;
    table = std::move(work);
    return true;
}

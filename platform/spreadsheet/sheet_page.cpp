// The sparse cell store and the line operations of a page.
#include "platform/spreadsheet/sheet_page.h"

#include <algorithm>
#include <atomic>

namespace zentavo::spreadsheet {
namespace {

// Moves one coordinate of a line-keyed map.
void shiftSizes(QHash<int, SheetLineSize>* sizes, int from, int delta, int extent) {
  QHash<int, SheetLineSize> moved;
  for (auto it = sizes->cbegin(); it != sizes->cend(); ++it) {
    int line = it.key();
    if (line >= from) {
      line += delta;
    } else if (delta < 0 && line >= from + delta) {
      continue;
    }
    if (line >= 0 && line < extent) moved.insert(line, it.value());
  }
  *sizes = moved;
}

// An empty result tells a line that has no size of its own from one whose stored size happens to
// equal the default.
std::optional<SheetLineSize> storedLine(const QHash<int, SheetLineSize>& sizes, int line) {
  const auto found = sizes.constFind(line);
  if (found == sizes.constEnd()) return std::nullopt;
  return found.value();
}

// The counterpart of storedLine: putting back an empty result removes the entry, so the line
// follows the page's default again, including later changes to it.
void restoreLine(QHash<int, SheetLineSize>* sizes, int line, const std::optional<SheetLineSize>& size) {
  if (size) {
    sizes->insert(line, *size);
  } else {
    sizes->remove(line);
  }
}

}  // namespace

bool shiftSheetSpan(int* first, int* last, int from, int delta, int extent) {
  if (delta > 0) {
    // Inserting before `from`: a range starting there moves, one crossing it grows.
    if (*first >= from) *first += delta;
    // Each end is tested on its own, which is what makes a crossing span grow: 1 to 4 with from 2
    // and delta 2 becomes 1 to 6.
    if (*last >= from) *last += delta;
    // A span pushed wholly past the extent is gone, while one partly past it is cut at the last
    // line. The ends have already been moved here, so callers must not use them after false.
    if (*first >= extent) return false;
    *last = std::min(*last, extent - 1);
    return true;
  }
  const int gone = from + delta;  // lines [gone, from) are deleted
  auto place = [&](int line, bool isFirst) {
    if (line >= from) return line + delta;
    // An end inside the deleted lines goes to the nearest line that is left: the first end to the
    // line that closes the gap, the last end to the line before it.
    if (line >= gone) return isFirst ? gone : gone - 1;
    return line;
  };
  const int newFirst = place(*first, true);
  const int newLast = place(*last, false);
  if (newLast < newFirst) return false;
  *first = newFirst;
  *last = newLast;
  return true;
}

SheetCell SheetPage::cell(int column, int row) const {
  return cells_.value(keyOf(column, row));
}

const SheetValue& SheetPage::valueAt(int column, int row) const {
  // One empty value shared by all pages, so a reference can be returned for a missing cell without
  // storing anything.
  static const SheetValue kEmpty;
  const auto found = cells_.constFind(keyOf(column, row));
  return found == cells_.constEnd() ? kEmpty : found->value;
}

quint64 SheetPage::Stamp::next() {
  // Only the uniqueness of the numbers matters, not their order relative to other memory, so
  // relaxed ordering is enough even when pages are used on several threads.
  static std::atomic<quint64> counter{0};
  return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void SheetPage::setCell(int column, int row, const SheetCell& cell) {
  // The key has eight bits for the column, so a larger one would reach another cell: column 256 of
  // row 0 has the same key as column 0 of row 1.
  Q_ASSERT(column >= 0 && column < kSheetColumns && row >= 0 && row < kSheetRows);
  // The stamp changes even if the same cell is stored again. That costs a reader one needless
  // read, whereas a missed change would leave it with old cells.
  cellsStamp_.value = Stamp::next();
  if (cell.isBlank()) {
    cells_.remove(keyOf(column, row));
  } else {
    cells_.insert(keyOf(column, row), cell);
  }
}

void SheetPage::clearCell(int column, int row) {
  cellsStamp_.value = Stamp::next();
  cells_.remove(keyOf(column, row));
}

std::optional<SheetRect> SheetPage::usedArea() const {
  if (cells_.isEmpty()) return std::nullopt;
  // The area starts inside out, so the first cell visited sets all four edges.
  SheetRect area{kSheetColumns, kSheetRows, -1, -1};
  for (auto it = cells_.keyBegin(); it != cells_.keyEnd(); ++it) {
    const int column = columnOf(*it);
    const int row = rowOf(*it);
    area.left = std::min(area.left, column);
    area.right = std::max(area.right, column);
    area.top = std::min(area.top, row);
    area.bottom = std::max(area.bottom, row);
  }
  return area;
}

QList<quint32> SheetPage::sortedKeys() const {
  QList<quint32> keys = cells_.keys();
  // The row sits above the column in the key, so number order is row order, then column order: (5,
  // 0) is 5, (0, 1) is 256 and (2, 1) is 258.
  std::sort(keys.begin(), keys.end());
  return keys;
}

SheetLineSize SheetPage::column(int column) const {
  return columns_.value(column, SheetLineSize{defaultColumnWidth_, true, false});
}

void SheetPage::setColumn(int column, const SheetLineSize& size) { columns_.insert(column, size); }

SheetLineSize SheetPage::row(int row) const {
  return rows_.value(row, SheetLineSize{defaultRowHeight_, true, false});
}

void SheetPage::setRow(int row, const SheetLineSize& size) { rows_.insert(row, size); }

std::optional<SheetLineSize> SheetPage::storedColumn(int column) const { return storedLine(columns_, column); }

void SheetPage::restoreColumn(int column, const std::optional<SheetLineSize>& size) {
  restoreLine(&columns_, column, size);
}

std::optional<SheetLineSize> SheetPage::storedRow(int row) const { return storedLine(rows_, row); }

void SheetPage::restoreRow(int row, const std::optional<SheetLineSize>& size) { restoreLine(&rows_, row, size); }

QList<std::pair<int, int>> SheetPage::storedPositionsIn(const SheetRect& range) const {
  QList<std::pair<int, int>> positions;
  if (!range.isValid()) return positions;
  const qint64 area = qint64(range.right - range.left + 1) * (range.bottom - range.top + 1);
  // This branch yields row order and the scan below yields the store's order, so the result's
  // order can change with the number of stored cells.
  if (area <= cells_.size()) {
    for (int row = range.top; row <= range.bottom; ++row) {
      for (int column = range.left; column <= range.right; ++column) {
        if (cells_.contains(keyOf(column, row))) positions.append({column, row});
      }
    }
    return positions;
  }
  for (auto it = cells_.keyBegin(); it != cells_.keyEnd(); ++it) {
    if (range.contains(columnOf(*it), rowOf(*it))) positions.append({columnOf(*it), rowOf(*it)});
  }
  return positions;
}

bool SheetPage::merge(const SheetRect& range) {
  if (!range.isValid() || (range.left == range.right && range.top == range.bottom)) return false;
  for (const SheetRect& existing : merged_) {
    // Because ranges added here never overlap, split and mergedRangeAt can stop at the first range
    // that holds the cell.
    if (existing.intersects(range)) return false;
  }
  merged_.append(range);
  return true;
}

bool SheetPage::split(int column, int row) {
  for (qsizetype i = 0; i < merged_.size(); ++i) {
    if (merged_[i].contains(column, row)) {
      merged_.removeAt(i);
      return true;
    }
  }
  return false;
}

std::optional<SheetRect> SheetPage::mergedRangeAt(int column, int row) const {
  for (const SheetRect& range : merged_) {
    if (range.contains(column, row)) return range;
  }
  return std::nullopt;
}

// Cells, line sizes and merged ranges are moved by the same `from`, `delta` and `extent`, which
// keeps them lined up with each other.
void SheetPage::shiftLines(bool rows, int from, int delta) {
  const int extent = rows ? kSheetRows : kSheetColumns;
  QHash<quint32, SheetCell> moved;
  moved.reserve(cells_.size());
  for (auto it = cells_.cbegin(); it != cells_.cend(); ++it) {
    int column = columnOf(it.key());
    int row = rowOf(it.key());
    // Refers to the chosen coordinate, so changing `line` changes the row or column that goes into
    // the new key.
    int& line = rows ? row : column;
    if (line >= from) {
      line += delta;
    } else if (delta < 0 && line >= from + delta) {
      continue;
    }
    if (line >= 0 && line < extent) moved.insert(keyOf(column, row), it.value());
  }
  cells_ = moved;
  cellsStamp_.value = Stamp::next();
  shiftSizes(rows ? &rows_ : &columns_, from, delta, extent);

  QList<SheetRect> ranges;
  for (SheetRect range : merged_) {
    const bool kept = rows ? shiftSheetSpan(&range.top, &range.bottom, from, delta, extent)
                           : shiftSheetSpan(&range.left, &range.right, from, delta, extent);
    // A range shrunk to one cell is dropped, as merge would refuse it too: rows 3 to 4 of one
    // column are a single cell once row 4 is deleted.
    if (kept && !(range.left == range.right && range.top == range.bottom)) ranges.append(range);
  }
  merged_ = ranges;
}

void SheetPage::insertRows(int row, int count) {
  // A negative count must stop here, since shiftLines would take it as a deletion.
  if (count > 0) shiftLines(true, row, count);
}

void SheetPage::deleteRows(int row, int count) {
  // shiftLines expects the first line after the deleted ones: deleting 2 rows at row 1 passes from
  // 3 and delta -2, so row 5 becomes row 3.
  if (count > 0) shiftLines(true, row + count, -count);
}

void SheetPage::insertColumns(int column, int count) {
  if (count > 0) shiftLines(false, column, count);
}

void SheetPage::deleteColumns(int column, int count) {
  if (count > 0) shiftLines(false, column + count, -count);
}

bool SheetPage::operator==(const SheetPage& other) const {
  // The stamp is left out, since pages filled separately with the same content are equal although
  // their stamps differ.
  return name_ == other.name_ && visible_ == other.visible_ && protected_ == other.protected_ &&
         cells_ == other.cells_ && defaultColumnWidth_ == other.defaultColumnWidth_ &&
         defaultRowHeight_ == other.defaultRowHeight_ && columns_ == other.columns_ &&
         rows_ == other.rows_ && merged_ == other.merged_ && view_ == other.view_;
}

}  // namespace zentavo::spreadsheet

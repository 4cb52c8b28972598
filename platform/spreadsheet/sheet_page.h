// One page of a workbook: a sparse store of cells over the file format's
// extent (256 columns by 65,536 rows) that keeps only the cells holding
// something, the column and row sizes, the merged ranges and the view.
#pragma once

#include "platform/spreadsheet/sheet_cell.h"

#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace zentavo::spreadsheet {

inline constexpr int kSheetColumns = 256;
inline constexpr int kSheetRows = 65536;

// A rectangle of cells, both corners included. Columns and rows from 0.
struct SheetRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool contains(int column, int row) const {
    return column >= left && column <= right && row >= top && row <= bottom;
  }
  bool intersects(const SheetRect& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom &&
           other.top <= bottom;
  }
  bool isValid() const {
    return left >= 0 && top >= 0 && left <= right && top <= bottom && right < kSheetColumns &&
           bottom < kSheetRows;
  }
  bool operator==(const SheetRect& other) const = default;
};

// The size of a column or a row, with its flags.
struct SheetLineSize {
  int pixels = 0;
  bool visible = true;
  bool locked = false;
  bool operator==(const SheetLineSize& other) const = default;
};

// A defined name: a rectangle of one page under a name.
struct SheetName {
  QString name;
  int page = 0;
  SheetRect range;
  bool operator==(const SheetName& other) const = default;
};

// Moves the span [*first, *last] of one axis when lines are inserted
// (delta > 0: `delta` lines before `from`) or deleted (delta < 0: the lines
// [from + delta, from)); a span crossing the change grows or shrinks. False
// when nothing of the span is left.
bool shiftSheetSpan(int* first, int* last, int from, int delta, int extent);

struct SheetView {
  SheetRect selection;
  bool showFormulas = false;
  bool showHeaders = true;
  bool showGridLines = true;
  bool operator==(const SheetView& other) const = default;
};

class SheetPage {
 public:
  static constexpr int kDefaultColumnWidth = 64;
  static constexpr int kDefaultRowHeight = 17;

  explicit SheetPage(const QString& name = QString()) : name_(name) {}

  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }
  bool isVisible() const { return visible_; }
  void setVisible(bool visible) { visible_ = visible; }
  bool isProtected() const { return protected_; }
  void setProtected(bool value) { protected_ = value; }

  // The cell at (column, row); an empty cell when nothing is stored there.
  SheetCell cell(int column, int row) const;
  // The value of the cell at (column, row), read where it is stored; an
  // empty value when nothing is stored there. Valid until the page changes.
  const SheetValue& valueAt(int column, int row) const;
  // Stores `cell`; a blank cell is removed from the store.
  // REQUIRES: the position lies inside the extent.
  void setCell(int column, int row, const SheetCell& cell);
  void clearCell(int column, int row);
  int cellCount() const { return static_cast<int>(cells_.size()); }
  // Changes with every change of the stored cells: two states of the cells
  // never carry the same stamp (a copy carries its source's), so a reader
  // that kept what it read may keep it while the stamp stays.
  quint64 cellsStamp() const { return cellsStamp_.value; }

  // The smallest rectangle holding every stored cell; nothing on an empty page.
  std::optional<SheetRect> usedArea() const;

  // The stored cells inside `range`, in no particular order; it looks at
  // whichever is fewer, the positions of the range or the stored cells.
  QList<std::pair<int, int>> storedPositionsIn(const SheetRect& range) const;

  // Calls `visit(column, row, cell)` for every stored cell in row order,
  // then column order.
  template <typename Visit>
  void forEachCell(Visit visit) const {
    for (const quint32 key : sortedKeys()) visit(columnOf(key), rowOf(key), *cells_.constFind(key));
  }

  // Calls `visit(column, row, cell)` for every stored cell in the order the
  // store keeps them: one pass over it, for readers of many cells that need
  // no order.
  template <typename Visit>
  void forEachStoredCell(Visit visit) const {
    for (auto it = cells_.constBegin(); it != cells_.constEnd(); ++it) visit(columnOf(it.key()), rowOf(it.key()), *it);
  }

  int defaultColumnWidth() const { return defaultColumnWidth_; }
  void setDefaultColumnWidth(int pixels) { defaultColumnWidth_ = pixels; }
  int defaultRowHeight() const { return defaultRowHeight_; }
  void setDefaultRowHeight(int pixels) { defaultRowHeight_ = pixels; }
  SheetLineSize column(int column) const;
  void setColumn(int column, const SheetLineSize& size);
  SheetLineSize row(int row) const;
  void setRow(int row, const SheetLineSize& size);
  // The size stored for a line, or nothing when it has the default; setting
  // nothing returns the line to the default. The history uses these so that
  // an undone resize leaves no stored size behind.
  std::optional<SheetLineSize> storedColumn(int column) const;
  void restoreColumn(int column, const std::optional<SheetLineSize>& size);
  std::optional<SheetLineSize> storedRow(int row) const;
  void restoreRow(int row, const std::optional<SheetLineSize>& size);
  const QHash<int, SheetLineSize>& storedColumns() const { return columns_; }
  const QHash<int, SheetLineSize>& storedRows() const { return rows_; }

  const QList<SheetRect>& mergedRanges() const { return merged_; }
  // Replaces the merged ranges as they are, unchecked: for putting back a
  // list this page held before.
  void restoreMergedRanges(const QList<SheetRect>& ranges) { merged_ = ranges; }
  // Adds a merged range; false (and nothing changes) when the rectangle is
  // invalid, a single cell, or overlaps a merged range already there.
  bool merge(const SheetRect& range);
  // Removes the merged range that holds (column, row); false when none does.
  bool split(int column, int row);
  // The merged range holding (column, row), if any.
  std::optional<SheetRect> mergedRangeAt(int column, int row) const;

  const SheetView& view() const { return view_; }
  void setView(const SheetView& view) { view_ = view; }

  // Inserts `count` empty rows before `row` (or columns before `column`),
  // moving cells, sizes and merged ranges; what is pushed past the extent
  // is dropped. Deleting removes them and moves the rest up (or left);
  // merged ranges inside the deleted lines are removed, ones crossing them
  // shrink.
  void insertRows(int row, int count);
  void deleteRows(int row, int count);
  void insertColumns(int column, int count);
  void deleteColumns(int column, int count);

  bool operator==(const SheetPage& other) const;

 private:
  static quint32 keyOf(int column, int row) {
    return (static_cast<quint32>(row) << 8) | static_cast<quint32>(column);
  }
  static int columnOf(quint32 key) { return static_cast<int>(key & 0xFF); }
  static int rowOf(quint32 key) { return static_cast<int>(key >> 8); }
  QList<quint32> sortedKeys() const;
  // Moves lines of one axis: `rows` picks the axis; lines at or after
  // `from` move by `delta`, and when delta < 0 the lines [from + delta, from)
  // are dropped.
  void shiftLines(bool rows, int from, int delta);

  QString name_;
  bool visible_ = true;
  bool protected_ = false;
  // Taken from one counter of the process; a page moved from gets a new one.
  struct Stamp {
    static quint64 next();
    quint64 value = next();
    Stamp() = default;
    Stamp(const Stamp&) = default;
    Stamp& operator=(const Stamp&) = default;
    Stamp(Stamp&& other) noexcept : value(other.value) { other.value = next(); }
    Stamp& operator=(Stamp&& other) noexcept {
      value = other.value;
      other.value = next();
      return *this;
    }
  };

  QHash<quint32, SheetCell> cells_;
  Stamp cellsStamp_;
  int defaultColumnWidth_ = kDefaultColumnWidth;
  int defaultRowHeight_ = kDefaultRowHeight;
  QHash<int, SheetLineSize> columns_;
  QHash<int, SheetLineSize> rows_;
  QList<SheetRect> merged_;
  SheetView view_;
};

}  // namespace zentavo::spreadsheet

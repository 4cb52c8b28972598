// The grid's rules that need no screen: the selection with its active cell
// and how keys move it, what a press on a header selects, and the page
// bar's captions with the drag of one caption onto another. The widgets
// (sheet_grid.h, sheet_page_bar.h) hold one of each and follow them.
#pragma once

#include "platform/spreadsheet/sheet_page.h"

#include <QList>
#include <QRect>

#include <optional>

namespace zentavo::spreadsheet {

// The selection: the active cell (where typing goes, one corner) and the
// opposite corner that Shift with a key moves.
struct SheetSelection {
  int column = 0;
  int row = 0;
  int cornerColumn = 0;
  int cornerRow = 0;

  static SheetSelection at(int column, int row) { return {column, row, column, row}; }
  // A rectangle with its top left corner active.
  static SheetSelection of(const SheetRect& range) { return {range.left, range.top, range.right, range.bottom}; }
  SheetRect range() const;
  bool operator==(const SheetSelection& other) const = default;
};

enum class SheetMove { Left, Right, Up, Down, PageUp, PageDown, Home, End };

// The selection after a move key. Without `extend` the active cell moves
// and the selection becomes that one cell; with it the corner moves and the
// active cell stays. A step onto or out of a merged range takes the whole
// range as one cell. `pageRows` is how many rows a page key moves; Home
// goes to column A and End to the page's last used column on that row.
SheetSelection moveSelection(const SheetPage& page, const SheetSelection& from, SheetMove move, bool extend,
                             int pageRows);

// What a press on the header of `row` selects: that row from column A to
// the page's last used column (A alone on an empty page); for `column`, the
// column from row 1 to the last used row.
SheetRect rowHeaderRange(const SheetPage& page, int row);
SheetRect columnHeaderRange(const SheetPage& page, int column);

// The captions of the page bar: one per visible page, side by side from
// `left`, each as wide as its text needs.
class SheetPageBarLayout {
 public:
  struct Caption {
    int page = 0;
    QRect rect;
  };
  // `widths[i]` is the width of page i's caption; hidden pages get none.
  // REQUIRES: visible.size() == widths.size().
  void layout(const QList<bool>& visible, const QList<int>& widths, int left, int height);
  const QList<Caption>& captions() const { return captions_; }
  // The page whose caption holds `point`, or -1.
  int pageAt(const QPoint& point) const;
  // The caption rectangle of `page`; empty when it has none.
  QRect rectOf(int page) const;

 private:
  QList<Caption> captions_;
};

// A drag of one page caption onto another.
class SheetPageDrag {
 public:
  bool active() const { return from_ >= 0; }
  int from() const { return from_; }
  void begin(int page) { from_ = page; }
  // Whether a release over `page` (-1: no caption) would move the page.
  bool canDropOn(int page) const { return active() && page >= 0 && page != from_; }
  // Ends the drag; the move (from, to) when the release was over another
  // caption.
  std::optional<std::pair<int, int>> release(int page);
  void cancel() { from_ = -1; }

 private:
  int from_ = -1;
};

}  // namespace zentavo::spreadsheet

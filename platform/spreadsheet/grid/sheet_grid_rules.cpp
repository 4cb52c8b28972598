// The selection, header and page bar rules.
#include "platform/spreadsheet/grid/sheet_grid_rules.h"

#include <algorithm>

namespace zentavo::spreadsheet {

// Turns move keys and header presses into cell selections, and keeps the caption layout and drag
// state of a page bar. A move picks the cell that travels, shifts it by the key, clamps it to the
// sheet and, unless extending, widens it to a merged range. Positions count from zero. The two
// corners of a selection may lie in any order, so range() sorts them: (4, 6) with (1, 2) gives
// left 1, top 2, right 4, bottom 6.
SheetRect SheetSelection::range() const {
  return {std::min(column, cornerColumn), std::min(row, cornerRow), std::max(column, cornerColumn),
          std::max(row, cornerRow)};
}

SheetSelection moveSelection(const SheetPage& page, const SheetSelection& from, SheetMove move, bool extend,
                             int pageRows) {
  int column = extend ? from.cornerColumn : from.column;
  int row = extend ? from.cornerRow : from.row;
  // Stepping out of a merged range starts from its far edge.
  const std::optional<SheetRect> merged = extend ? std::nullopt : page.mergedRangeAt(column, row);
  // A page key moves at least one row, even when pageRows is zero or negative.
  const int step = std::max(1, pageRows);
  switch (move) {
    case SheetMove::Left: column = (merged ? merged->left : column) - 1; break;
    case SheetMove::Right: column = (merged ? merged->right : column) + 1; break;
    case SheetMove::Up: row = (merged ? merged->top : row) - 1; break;
    case SheetMove::Down: row = (merged ? merged->bottom : row) + 1; break;
    case SheetMove::PageUp: row -= step; break;
    case SheetMove::PageDown: row += step; break;
    case SheetMove::Home: column = 0; break;
    case SheetMove::End: {
      // Stays 0 when the row holds no value or formula, so End then lands in the first column.
      int last = 0;
      for (const auto& [c, r] : page.storedPositionsIn({0, row, kSheetColumns - 1, row}))
        if (!page.cell(c, r).value.isEmpty() || page.cell(c, r).isFormula()) last = std::max(last, c);
      column = last;
      break;
    }
  }
  // Left from column 0 gives -1 here, which must become 0 before the page is asked about a merged
  // range.
  column = std::clamp(column, 0, kSheetColumns - 1);
  row = std::clamp(row, 0, kSheetRows - 1);
  if (extend) return {from.column, from.row, column, row};
  if (const std::optional<SheetRect> landing = page.mergedRangeAt(column, row))
    return {landing->left, landing->top, landing->right, landing->bottom};
  return SheetSelection::at(column, row);
}

SheetRect rowHeaderRange(const SheetPage& page, int row) {
  const std::optional<SheetRect> used = page.usedArea();
  return {0, row, used ? used->right : 0, row};
}

SheetRect columnHeaderRange(const SheetPage& page, int column) {
  const std::optional<SheetRect> used = page.usedArea();
  return {column, 0, column, used ? used->bottom : 0};
}

void SheetPageBarLayout::layout(const QList<bool>& visible, const QList<int>& widths, int left, int height) {
  captions_.clear();
  int x = left;
  for (int page = 0; page < visible.size(); ++page) {
    if (!visible[page]) continue;
    // Keeps the page's own index, because a hidden page makes positions in captions_ differ from
    // page numbers.
    captions_.append({page, QRect(x, 0, widths[page], height)});
    x += widths[page];
  }
}

int SheetPageBarLayout::pageAt(const QPoint& point) const {
  for (const Caption& caption : captions_)
    if (caption.rect.contains(point)) return caption.page;
  return -1;
}

QRect SheetPageBarLayout::rectOf(int page) const {
  for (const Caption& caption : captions_)
    if (caption.page == page) return caption.rect;
  return QRect();
}

std::optional<std::pair<int, int>> SheetPageDrag::release(int page) {
  // Asked before from_ is cleared, since canDropOn refuses once the drag is inactive.
  const bool drop = canDropOn(page);
  const int from = from_;
  from_ = -1;
  if (!drop) return std::nullopt;
  return std::make_pair(from, page);
}

}  // namespace zentavo::spreadsheet

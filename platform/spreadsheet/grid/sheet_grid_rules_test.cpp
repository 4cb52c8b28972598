// The selection moves, header ranges and page bar rules, without a screen.
#include "platform/spreadsheet/grid/sheet_grid_rules.h"

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

// Checks the selection, header and page bar rules on plain values, with no widget involved. The
// tests fill a SheetPage through setCell and merge, or feed a layout or drag directly, and compare
// the results with exact expected values. This helper builds the numeric cells that give a page
// its used extent.
SheetCell number(double value) {
  SheetCell cell;
  cell.value = SheetValue::fromNumber(value);
  return cell;
}

TEST(SheetGridRules, KeysMoveTheActiveCellOrTheCorner) {
  SheetPage page;
  page.setCell(4, 2, number(1));  // E3
  page.merge({1, 5, 2, 6});       // B6:C7
  struct Case {
    SheetSelection from;
    SheetMove move;
    bool extend;
    SheetSelection expected;
  } cases[] = {
      {SheetSelection::at(1, 1), SheetMove::Right, false, SheetSelection::at(2, 1)},
      {SheetSelection::at(0, 0), SheetMove::Left, false, SheetSelection::at(0, 0)},
      {SheetSelection::at(0, 0), SheetMove::Up, false, SheetSelection::at(0, 0)},
      {SheetSelection::at(3, 3), SheetMove::Down, false, SheetSelection::at(3, 4)},
      {SheetSelection::at(3, 30), SheetMove::PageUp, false, SheetSelection::at(3, 10)},
      {SheetSelection::at(3, kSheetRows - 5), SheetMove::PageDown, false, SheetSelection::at(3, kSheetRows - 1)},
      {SheetSelection::at(7, 2), SheetMove::Home, false, SheetSelection::at(0, 2)},
      {SheetSelection::at(0, 2), SheetMove::End, false, SheetSelection::at(4, 2)},
      // Shift moves the corner and keeps the active cell.
      {SheetSelection::at(1, 1), SheetMove::Right, true, SheetSelection{1, 1, 2, 1}},
      {SheetSelection{1, 1, 2, 1}, SheetMove::Down, true, SheetSelection{1, 1, 2, 2}},
      // Into a merged range it takes the whole range; out of it from its edge.
      {SheetSelection::at(1, 4), SheetMove::Down, false, SheetSelection{1, 5, 2, 6}},
      {SheetSelection{1, 5, 2, 6}, SheetMove::Right, false, SheetSelection::at(3, 5)},
      {SheetSelection{1, 5, 2, 6}, SheetMove::Down, false, SheetSelection::at(1, 7)},
  };
  // All cases use 20 rows per page key: PageUp from row 30 reaches row 10, while PageDown from
  // kSheetRows - 5 overshoots and is clamped to the last row.
  for (const Case& c : cases) {
    EXPECT_EQ(moveSelection(page, c.from, c.move, c.extend, 20), c.expected)
        << "from " << c.from.column << "," << c.from.row << " move " << static_cast<int>(c.move);
  }
}

TEST(SheetGridRules, SelectionRangeIsTheRectangleOfBothCorners) {
  // The active cell is the bottom right corner here, so range() has to swap both pairs.
  const SheetSelection chosen{4, 6, 1, 2};
  EXPECT_EQ(chosen.range(), (SheetRect{1, 2, 4, 6}));
  EXPECT_EQ(SheetSelection::of({1, 2, 4, 6}).column, 1);
  EXPECT_EQ(SheetSelection::of({1, 2, 4, 6}).row, 2);
}

TEST(SheetGridRules, HeaderPressesSelectToTheUsedExtent) {
  SheetPage page;
  // An empty page has no used area, so the row range shrinks to its first cell.
  EXPECT_EQ(rowHeaderRange(page, 2), (SheetRect{0, 2, 0, 2}));
  page.setCell(5, 9, number(1));  // F10
  page.setCell(1, 1, number(2));
  // Row 2 holds nothing itself; the width comes from the page's used area, whose right edge is
  // column 5 and bottom edge row 9.
  EXPECT_EQ(rowHeaderRange(page, 2), (SheetRect{0, 2, 5, 2}));
  EXPECT_EQ(columnHeaderRange(page, 2), (SheetRect{2, 0, 2, 9}));
}

TEST(SheetGridRules, PageBarHasACaptionPerVisiblePage) {
  SheetPageBarLayout bar;
  // The hidden page's width of 50 is not spent: the captions start at 4, at 4 + 40 = 44 and at 44
  // + 60 = 104.
  bar.layout({true, false, true, true}, {40, 50, 60, 30}, 4, 20);
  ASSERT_EQ(bar.captions().size(), 3);
  EXPECT_EQ(bar.rectOf(0), QRect(4, 0, 40, 20));
  EXPECT_TRUE(bar.rectOf(1).isNull());
  EXPECT_EQ(bar.rectOf(2), QRect(44, 0, 60, 20));
  EXPECT_EQ(bar.pageAt({50, 5}), 2);
  EXPECT_EQ(bar.pageAt({110, 5}), 3);
  EXPECT_EQ(bar.pageAt({300, 5}), -1);
  // Left of the bar's start at 4, so no caption holds the point.
  EXPECT_EQ(bar.pageAt({2, 5}), -1);
}

TEST(SheetGridRules, PageDragMovesOnlyOntoAnotherCaption) {
  SheetPageDrag drag;
  EXPECT_FALSE(drag.canDropOn(2));
  drag.begin(0);
  EXPECT_TRUE(drag.canDropOn(3));
  EXPECT_FALSE(drag.canDropOn(0));
  EXPECT_FALSE(drag.canDropOn(-1));
  EXPECT_EQ(drag.release(3), std::make_optional(std::make_pair(0, 3)));
  EXPECT_FALSE(drag.active());
  drag.begin(1);
  // A release off the captions yields no move but still ends the drag, so the next begin starts
  // afresh.
  EXPECT_EQ(drag.release(-1), std::nullopt);
  drag.begin(1);
  drag.cancel();
  // After cancel even a release over another page gives no move.
  EXPECT_EQ(drag.release(2), std::nullopt);
}

}  // namespace
}  // namespace zentavo::spreadsheet

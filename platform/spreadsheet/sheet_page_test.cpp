/*
 * Checks the page through its public methods: what is stored and what is not, the visiting order,
 * default and own line sizes, and the rules for merged ranges. The later tests insert and delete
 * lines and then compare cells, sizes and merged ranges together, because all three have to move
 * by the same amount. Each expected position follows from the line where the change starts and the
 * number of lines.
 */
#include "platform/spreadsheet/sheet_page.h"

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

SheetCell numberCell(double value) { return SheetCell{SheetValue::fromNumber(value), QString(), 0}; }
SheetCell textCell(const QString& value) { return SheetCell{SheetValue::fromText(value), QString(), 0}; }

TEST(SheetPage, StoresOnlyTheCellsThatHoldSomething) {
  SheetPage page(QStringLiteral("Budget"));
  EXPECT_FALSE(page.usedArea().has_value());
  // The last cell of the extent, where both parts of the key have their largest value.
  page.setCell(255, 65535, numberCell(1));
  page.setCell(3, 7, textCell(QStringLiteral("Zoë")));
  page.setCell(4, 8, SheetCell{SheetValue(), QString(), 2});  // styled but empty: kept
  EXPECT_EQ(page.cellCount(), 3);
  EXPECT_EQ(page.cell(255, 65535).value.number, 1);
  EXPECT_EQ(page.cell(3, 7).value.text, QStringLiteral("Zoë"));
  EXPECT_TRUE(page.cell(0, 0).value.isEmpty());
  EXPECT_EQ(page.cellCount(), 3);  // reading does not store
  EXPECT_EQ(page.usedArea(), (SheetRect{3, 7, 255, 65535}));
  page.setCell(255, 65535, SheetCell());
  page.clearCell(4, 8);
  EXPECT_EQ(page.cellCount(), 1);
  EXPECT_EQ(page.usedArea(), (SheetRect{3, 7, 3, 7}));
}

TEST(SheetPage, VisitsCellsRowByRow) {
  SheetPage page;
  // The cells are stored out of order on purpose, so the expected order can only come from the
  // visit itself.
  page.setCell(2, 1, numberCell(3));
  page.setCell(0, 1, numberCell(2));
  page.setCell(5, 0, numberCell(1));
  QList<double> seen;
  page.forEachCell([&](int, int, const SheetCell& cell) { seen.append(cell.value.number); });
  EXPECT_EQ(seen, (QList<double>{1, 2, 3}));
}

TEST(SheetPage, ColumnsAndRowsHaveDefaultsAndTheirOwnSizes) {
  SheetPage page;
  EXPECT_EQ(page.column(10).pixels, SheetPage::kDefaultColumnWidth);
  page.setDefaultRowHeight(20);
  // Row 3 has no size of its own, so it takes the page's changed default and not the constant 17.
  EXPECT_EQ(page.row(3).pixels, 20);
  page.setColumn(2, SheetLineSize{100, false, true});
  EXPECT_EQ(page.column(2), (SheetLineSize{100, false, true}));
}

TEST(SheetPage, RefusesAMergeOverAMerge) {
  SheetPage page;
  EXPECT_TRUE(page.merge(SheetRect{1, 1, 2, 2}));
  // The two rectangles share only the cell (2, 2), which is enough to refuse the second.
  EXPECT_FALSE(page.merge(SheetRect{2, 2, 3, 3}));
  EXPECT_FALSE(page.merge(SheetRect{5, 5, 5, 5}));       // one cell
  EXPECT_FALSE(page.merge(SheetRect{0, 0, 256, 1}));     // past the extent
  // Columns 3 to 4 lie right beside the first range without sharing a cell, so touching is
  // allowed.
  EXPECT_TRUE(page.merge(SheetRect{3, 1, 4, 2}));
  EXPECT_EQ(page.mergedRangeAt(2, 1), (SheetRect{1, 1, 2, 2}));
  EXPECT_TRUE(page.split(2, 2));
  EXPECT_FALSE(page.split(2, 2));
  EXPECT_EQ(page.mergedRanges().size(), 1);
}

TEST(SheetPage, InsertingRowsAboveAMergeMovesItDown) {
  SheetPage page;
  page.setCell(0, 3, numberCell(1));
  page.setRow(3, SheetLineSize{40, true, false});
  ASSERT_TRUE(page.merge(SheetRect{0, 3, 1, 4}));
  ASSERT_TRUE(page.merge(SheetRect{3, 0, 3, 5}));  // crosses the insertion point
  page.insertRows(2, 2);
  EXPECT_EQ(page.cell(0, 5).value.number, 1);
  EXPECT_TRUE(page.cell(0, 3).value.isEmpty());
  EXPECT_EQ(page.row(5).pixels, 40);
  // The first range starts after row 2 and moves whole, from rows 3 to 4 to rows 5 to 6. The
  // second starts before it, so only its end moves, from 5 to 7.
  EXPECT_EQ(page.mergedRanges(), (QList<SheetRect>{{0, 5, 1, 6}, {3, 0, 3, 7}}));
}

TEST(SheetPage, DeletingRowsDropsThemAndShrinksMerges) {
  SheetPage page;
  page.setCell(0, 1, numberCell(1));
  page.setCell(0, 2, numberCell(2));
  page.setCell(0, 5, numberCell(5));
  ASSERT_TRUE(page.merge(SheetRect{1, 1, 1, 2}));  // wholly deleted
  ASSERT_TRUE(page.merge(SheetRect{2, 0, 2, 4}));  // shrinks
  ASSERT_TRUE(page.merge(SheetRect{3, 5, 4, 6}));  // moves up
  page.deleteRows(1, 2);
  EXPECT_TRUE(page.cell(0, 1).value.isEmpty());
  EXPECT_EQ(page.cell(0, 3).value.number, 5);
  EXPECT_EQ(page.cellCount(), 1);
  // Rows 1 and 2 are gone: rows 0 to 4 shrink to 0 to 2, and rows 5 to 6 move up to 3 to 4.
  EXPECT_EQ(page.mergedRanges(), (QList<SheetRect>{{2, 0, 2, 2}, {3, 3, 4, 4}}));
}

TEST(SheetPage, ColumnsMoveWithTheirCellsAndWidths) {
  SheetPage page;
  page.setCell(1, 0, numberCell(1));
  page.setCell(255, 0, numberCell(9));  // pushed past the last column
  page.setColumn(1, SheetLineSize{90, true, false});
  page.insertColumns(0, 1);
  EXPECT_EQ(page.cell(2, 0).value.number, 1);
  EXPECT_EQ(page.column(2).pixels, 90);
  EXPECT_EQ(page.cellCount(), 1);
  // Removes the inserted column and the empty one after it, so the cell and its width go from
  // column 2 to column 0.
  page.deleteColumns(0, 2);
  EXPECT_EQ(page.cell(0, 0).value.number, 1);
  EXPECT_EQ(page.column(0).pixels, 90);
}

}  // namespace
}  // namespace zentavo::spreadsheet

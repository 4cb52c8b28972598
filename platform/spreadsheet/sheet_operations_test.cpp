/*
 * Checks the page operations on small pages filled cell by cell: replacing is judged by the
 * returned count and the texts left behind, finding by the position returned from a given start,
 * and sorting by reading the key column back. The tests share no page, so their order does not
 * matter. The cell helpers leave the formula empty, and their style number lets the sort test
 * recognise a cell after it has moved.
 */
#include "platform/spreadsheet/sheet_operations.h"

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

SheetCell styledText(const QString& text, int style = 0) {
  return SheetCell{SheetValue::fromText(text), QString(), style};
}
SheetCell styledNumber(double number, int style = 0) {
  return SheetCell{SheetValue::fromNumber(number), QString(), style};
}

TEST(SheetOperations, ReplaceChangesEveryOccurrenceAndCountsTheCellOnce) {
  SheetPage page;
  page.setCell(0, 0, styledText(QStringLiteral("xx")));
  page.setCell(1, 0, styledText(QStringLiteral("a X b")));
  page.setCell(2, 0, styledText(QStringLiteral("none")));
  page.setCell(0, 1, SheetCell{SheetValue::fromNumber(3), QStringLiteral("=x+1"), 0});
  page.setCell(0, 2, styledNumber(5));
  // The cells at (0, 0), (1, 0) and (0, 1) change. "xx" holds two occurrences but counts once, and
  // in the last one the match is in the formula, not in the value.
  EXPECT_EQ(replaceAll(&page, QStringLiteral("x"), QStringLiteral("y")), 3);
  EXPECT_EQ(page.cell(0, 0).value.text, QStringLiteral("yy"));
  EXPECT_EQ(page.cell(1, 0).value.text, QStringLiteral("a y b"));
  EXPECT_EQ(page.cell(2, 0).value.text, QStringLiteral("none"));
  EXPECT_EQ(page.cell(0, 1).formula, QStringLiteral("=y+1"));
  EXPECT_EQ(replaceAll(&page, QString(), QStringLiteral("y")), 0);
}

TEST(SheetOperations, FindGoesOnAfterTheGivenCellColumnByColumnAndWrapsOnce) {
  SheetPage page;
  page.setCell(0, 5, styledText(QStringLiteral("apple")));
  page.setCell(1, 0, styledText(QStringLiteral("Pineapple")));
  page.setCell(0, 9, styledText(QStringLiteral("pear")));
  page.setCell(2, 2, styledText(QStringLiteral("grape apple")));
  using P = SheetPosition;
  EXPECT_EQ(findNext(page, QStringLiteral("apple"), 0, 0), (P{0, 5}));
  // The start cell matches too but is looked at last. Nothing below it in column 0 holds the text,
  // so the search goes on to column 1.
  EXPECT_EQ(findNext(page, QStringLiteral("apple"), 0, 5), (P{1, 0}));
  EXPECT_EQ(findNext(page, QStringLiteral("APPLE"), 1, 0), (P{2, 2}));
  EXPECT_EQ(findNext(page, QStringLiteral("apple"), 2, 2), (P{0, 5}));  // wrapped
  EXPECT_EQ(findNext(page, QStringLiteral("pear"), 0, 9), (P{0, 9}));   // only itself
  EXPECT_FALSE(findNext(page, QStringLiteral("plum"), 0, 0).has_value());
}

QStringList sortKeys(const SheetPage& page, int rows) {
  QStringList shown;
  for (int row = 0; row < rows; ++row) {
    const SheetValue value = page.cell(1, row).value;
    // An empty cell is shown as "-", which no key of the sort test produces, so its place in the
    // order can be compared like that of a value.
    shown.append(value.kind == SheetValue::Kind::Number ? QString::number(value.number)
                 : value.isEmpty()                       ? QStringLiteral("-")
                                                         : value.text);
  }
  return shown;
}

TEST(SheetOperations, SortsBothWaysWithNumbersFirstAndEmptyCellsLast) {
  const QList<SheetCell> keys = {styledText(QStringLiteral("Zoë"), 1), styledNumber(10, 2), SheetCell(),
                                 styledText(QStringLiteral("adam"), 3), styledNumber(-2, 4),
                                 styledText(QStringLiteral("Åsa"), 5)};
  for (const bool ascending : {true, false}) {
    SheetPage page;
    for (int row = 0; row < keys.size(); ++row) {
      page.setCell(1, row, keys[row]);
      page.setCell(2, row, styledNumber(row));  // travels with its row
    }
    page.setCell(0, 0, styledText(QStringLiteral("outside")));  // left of the range: stays
    sortRange(&page, SheetRect{1, 0, 2, 5}, ascending);
    // Descending is not the plain reverse of ascending: the empty cell stays at the end of both
    // lists.
    const QStringList expected = ascending
        ? QStringList{"-2", "10", "adam", "Åsa", "Zoë", "-"}
        : QStringList{"Zoë", "Åsa", "adam", "10", "-2", "-"};
    EXPECT_EQ(sortKeys(page, 6), expected) << ascending;
    for (int row = 0; row < 6; ++row) {
      // Column 2 was filled with the row numbers before the sort, so its value is the index in
      // `keys` of the row that landed here.
      const int from = static_cast<int>(page.cell(2, row).value.number);
      EXPECT_EQ(page.cell(1, row), keys[from]) << "row " << row;  // style moved with the value
    }
    EXPECT_EQ(page.cell(0, 0).value.text, QStringLiteral("outside"));
  }
}

}  // namespace
}  // namespace zentavo::spreadsheet

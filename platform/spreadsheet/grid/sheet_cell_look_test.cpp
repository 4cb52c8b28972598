// What a cell shows and how fills and borders paint, on images.
#include "platform/spreadsheet/grid/sheet_cell_look.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

// Checks the look of cells in two ways: by comparing the records and edit texts built from a
// SheetBook, and by painting onto small white images and counting pixels. Cells are built by hand
// with cellOf and styles are interned in the book first, as a cell holds only a style index. The
// locale is fixed, so that separators in the expected texts do not depend on the machine.
const QLocale kLocale(QLocale::English, QLocale::UnitedStates);

SheetCell cellOf(const SheetValue& value, int style = 0) {
  SheetCell cell;
  cell.value = value;
  cell.style = style;
  return cell;
}

// The first cases use style 0, whose alignment is General, so the kind of value decides. The last
// check shows that a set alignment wins: a number, otherwise right, stays centred.
TEST(SheetCellLook, GeneralAlignmentFollowsTheValue) {
  SheetBook book;
  struct Case {
    SheetValue value;
    HorizontalAlignment expected;
  } cases[] = {
      {SheetValue::fromNumber(12.5), HorizontalAlignment::Right},
      {SheetValue::fromText(QStringLiteral("abc")), HorizontalAlignment::Left},
      {SheetValue::fromBoolean(true), HorizontalAlignment::Centre},
      {SheetValue::fromError(SheetError::DivZero), HorizontalAlignment::Centre},
      {SheetValue(), HorizontalAlignment::Left},
  };
  for (const Case& c : cases) EXPECT_EQ(sheetCellLook(book, cellOf(c.value), kLocale, false).horizontal, c.expected);

  SheetStyle centred;
  centred.horizontal = HorizontalAlignment::Centre;
  const int style = book.styles().intern(centred);
  EXPECT_EQ(sheetCellLook(book, cellOf(SheetValue::fromNumber(1), style), kLocale, false).horizontal,
            HorizontalAlignment::Centre);
}

TEST(SheetCellLook, TextComesThroughTheNumberFormatOrIsTheFormula) {
  SheetBook book;
  SheetStyle money;
  money.numberFormat = 4;  // #,##0.00
  money.font.colour = 10;
  const int style = book.styles().intern(money);
  // One cell carries both a result and a formula, so the same data can be looked at with formulas
  // off and on.
  SheetCell cell = cellOf(SheetValue::fromNumber(1234.5), style);
  cell.formula = QStringLiteral("=A1*2");
  const SheetCellLook shown = sheetCellLook(book, cell, kLocale, false);
  EXPECT_EQ(shown.text, QStringLiteral("1,234.50"));
  EXPECT_EQ(shown.textColour, book.colour(10));
  const SheetCellLook formula = sheetCellLook(book, cell, kLocale, true);
  EXPECT_EQ(formula.text, QStringLiteral("=A1*2"));
  EXPECT_EQ(formula.horizontal, HorizontalAlignment::Left);
}

// Covers the forms where shown and edited text differ: 1234567 loses its grouping, 0.25 is edited
// as 25%, and the text 12 gains an apostrophe so that it does not come back as a number.
TEST(SheetCellLook, EditTextReadsBackAsTheSameValue) {
  SheetBook book;
  SheetStyle percent;
  percent.numberFormat = 9;  // 0%
  const int percentStyle = book.styles().intern(percent);
  SheetStyle grouped;
  grouped.numberFormat = 3;  // #,##0
  const int groupedStyle = book.styles().intern(grouped);
  struct Case {
    SheetCell cell;
    QString expected;
  } cases[] = {
      {cellOf(SheetValue::fromNumber(12.5)), QStringLiteral("12.5")},
      {cellOf(SheetValue::fromNumber(1234567), groupedStyle), QStringLiteral("1234567")},
      {cellOf(SheetValue::fromNumber(0.25), percentStyle), QStringLiteral("25%")},
      {cellOf(SheetValue::fromText(QStringLiteral("abc"))), QStringLiteral("abc")},
      {cellOf(SheetValue::fromText(QStringLiteral("12"))), QStringLiteral("'12")},
      {cellOf(SheetValue::fromBoolean(false)), QStringLiteral("FALSE")},
      {cellOf(SheetValue()), QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(sheetEditText(book, c.cell, kLocale), c.expected);
  SheetCell formula = cellOf(SheetValue::fromNumber(3));
  formula.formula = QStringLiteral("=1+2");
  EXPECT_EQ(sheetEditText(book, formula, kLocale), QStringLiteral("=1+2"));
}

// A new QImage holds undefined pixels, so it must be filled before anything is counted on it.
QImage blank(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

TEST(SheetCellLook, SolidFillUsesTheBackgroundAndPatternsMixBothColours) {
  QImage image = blank(16, 16);
  {
    // The inner block ends the painter before the pixels are read.
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 8, 8), sheetFillBrush(0, Qt::black, Qt::yellow));
    painter.fillRect(QRect(8, 8, 8, 8), sheetFillBrush(2, Qt::red, Qt::white));  // 50% grey
  }
  EXPECT_EQ(QColor(image.pixel(3, 3)), QColor(Qt::yellow));
  int red = 0;
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) red += QColor(image.pixel(x, y)) == QColor(Qt::red) ? 1 : 0;
  // The 50% pattern sets 4 of the 8 dots in each row, so 8 rows give 32 red pixels.
  EXPECT_EQ(red, 32);
}

TEST(SheetCellLook, BordersPaintInsideTheCellInTheirWidths) {
  // Width is the space the border takes, not the painted rows: the double line, style 6, takes 3
  // but paints 2.
  struct Case {
    int lineStyle;
    int width;
  } cases[] = {{1, 1}, {2, 2}, {5, 3}, {6, 3}, {7, 1}};
  for (const Case& c : cases) {
    QImage image = blank(20, 20);
    {
      QPainter painter(&image);
      paintSheetBorder(&painter, QRect(0, 0, 20, 20), 3, {c.lineStyle, Qt::blue});
    }
    EXPECT_EQ(sheetBorderWidth(c.lineStyle), c.width);
    // Counted at the first column: every line style starts with a dash.
    int painted = 0;
    for (int y = 0; y < 20; ++y) painted += QColor(image.pixel(0, y)) == QColor(Qt::blue) ? 1 : 0;
    const int expected = c.lineStyle == 6 ? 2 : c.width;  // double: two lines with a gap
    EXPECT_EQ(painted, expected) << "line style " << c.lineStyle;
    // The lowest row must be painted, which shows that the border starts at the cell's edge and
    // grows inwards.
    EXPECT_EQ(QColor(image.pixel(0, 19)), QColor(Qt::blue));
  }
}

TEST(SheetCellLook, WrappedTextTakesMoreLines) {
  SheetBook book;
  SheetStyle wrapped;
  wrapped.wordBreak = true;
  const int style = book.styles().intern(wrapped);
  const SheetCell cell = cellOf(SheetValue::fromText(QStringLiteral("first second")), style);
  const SheetCellLook look = sheetCellLook(book, cell, kLocale, false);
  ASSERT_TRUE(look.wrap);
  // Dark rows of the painted text: a wrapped text in a narrow cell covers
  // rows in two bands.
  auto inkRows = [&](const SheetCellLook& shown) {
    QImage image = blank(60, 60);
    {
      QPainter painter(&image);
      paintSheetCell(&painter, QRect(0, 0, 60, 60), shown);
    }
    // These start values let the first dark pixel set both ends. The result is the distance from
    // the first to the last dark row, so the gap between two lines counts as well.
    int top = 60, bottom = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x)
        if (qGray(image.pixel(x, y)) < 128) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top + 1;
  };
  // Only the wrap flag differs, so any difference in height comes from line breaking. The text
  // area is 56 pixels wide (60 less 2 on each side), and the test relies on the text being wider
  // than that.
  SheetCellLook single = look;
  single.wrap = false;
  // More than one and a half times the height is asked for: if one line covers 10 rows, the
  // wrapped text must cover at least 16.
  EXPECT_GT(inkRows(look), inkRows(single) * 3 / 2);
}

}  // namespace
}  // namespace zentavo::spreadsheet

// Pixel probes of a rendered page, and the screenshot of a styled page.
#include "platform/spreadsheet/grid/sheet_grid_test_support.h"
#include "platform/spreadsheet/grid/sheet_header_view.h"
#include "platform/spreadsheet/grid/sheet_page_bar.h"

#include <QDir>
#include <QImage>

namespace zentavo::spreadsheet {
namespace {

// Renders the grid to an image and checks chosen pixels, view geometry and model texts. A test
// registers styles through styleWith(), stores cells on page 0 through put(), then calls picture()
// and compares pixels at cellRect() positions with the book's own palette colours. Styles, row
// heights and hidden lines are written straight to the page, so a reload has to come between those
// writes and any measurement. Merging and undo go through the book instead, and the view is
// expected to follow them without a reload.
class SheetGridPaintTest : public SheetGridFixture {
 protected:
  // Returns the index the book's style table gives to a default style altered by `change`; that
  // index is what put() stores in a cell.
  int styleWith(const std::function<void(SheetStyle*)>& change) {
    SheetStyle style;
    change(&style);
    return book.styles().intern(style);
  }
  // The style goes in first because setCell() writes back a whole cell copied before typing; doing
  // it last would overwrite the entered text. An empty `typed` only styles the cell, and leaving
  // `style` out sets it back to 0.
  void put(int column, int row, const QString& typed, int style = 0) {
    SheetCell stored = book.page(0).cell(column, row);
    stored.style = style;
    book.page(0).setCell(column, row, stored);
    if (!typed.isEmpty()) book.enterText(0, column, row, typed, gridTestLocale());
  }
  // The cells were stored past the book's commands: the grid reads them
  // again, keeping the selection.
  QImage picture() {
    // Must be a copy: selection() returns a reference to the grid's own member, which would show
    // whatever reload() leaves there.
    const SheetSelection kept = grid->selection();
    grid->reload();
    grid->setSelection(kept);
    return grid->grab().toImage();
  }
  QColor at(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }
  // QRect's right() and bottom() lie inside the rectangle, so the inclusive loops visit exactly
  // width * height pixels.
  int countOf(const QImage& image, const QRect& area, const QColor& colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) count += at(image, x, y) == colour ? 1 : 0;
    return count;
  }
  // Palette indexes, used both in styles and in book.colour(), so expected pixels follow the
  // book's palette rather than fixed RGB values.
  static constexpr int kYellow = 5;
  static constexpr int kBlue = 4;
  static constexpr int kRed = 2;
};

TEST_F(SheetGridPaintTest, AMergedRangePaintsAsOneCell) {
  const int filled = styleWith([](SheetStyle* s) { s->brushBackground = kYellow; });
  put(1, 1, QStringLiteral("Title"), filled);
  book.mergeCells(0, {1, 1, 3, 1});  // B2:D2
  // Selects away from B2:D2 so that no selection painting falls on the probed pixels.
  grid->setSelection(SheetSelection::at(0, 5));
  const QImage image = picture();
  const QRect merged = cellRect(1, 1);
  EXPECT_EQ(merged.width(), 3 * SheetPage::kDefaultColumnWidth - 1);  // less the grid line
  // Where B2 and C2 meet there is no grid line, only the fill.
  const QRect b3 = cellRect(1, 2);
  // B3 is not merged, so its right edge gives the x where column B ends. The same x is probed in
  // both rows: the check in row 3 proves that it really hits a grid line, without which the fill
  // check in row 2 would mean little.
  const int seam = b3.right() + 1;
  EXPECT_EQ(at(image, seam, merged.center().y()), book.colour(kYellow));
  EXPECT_NE(at(image, seam, b3.center().y()), QColor(Qt::white));  // the grid line below
}

TEST_F(SheetGridPaintTest, BordersFillsAndWrapPaintAsStyled) {
  const int medium = styleWith([](SheetStyle* s) { s->bottom = {2, kBlue}; });
  const int solid = styleWith([](SheetStyle* s) { s->brushBackground = kYellow; });
  const int pattern = styleWith([](SheetStyle* s) {
    s->brushStyle = 2;  // 50% grey
    s->brushForeground = kRed;
    s->brushBackground = kYellow;
  });
  const int wrapped = styleWith([](SheetStyle* s) { s->wordBreak = true; });
  // The styled cells leave a column free between them, so one cell's border or fill cannot touch
  // the next one's probes.
  put(1, 1, QString(), medium);
  put(3, 1, QString(), solid);
  put(5, 1, QString(), pattern);
  // Both cells get the same text, so a difference in ink height can only come from the wrapping.
  // The row is raised to 60 to give the second line room.
  put(1, 4, QStringLiteral("wrapped words here"), wrapped);
  put(3, 4, QStringLiteral("wrapped words here"));
  book.page(0).setRow(4, {60, true, false});
  grid->setSelection(SheetSelection::at(10, 10));
  const QImage image = picture();

  // Measured after picture(), whose reload puts the new row height on the view.
  const QRect bordered = cellRect(1, 1);
  // The border must cover the cell's last two pixel rows and stop there, so the third from the
  // bottom is checked to be another colour.
  for (const int y : {bordered.bottom(), bordered.bottom() - 1})
    EXPECT_EQ(at(image, bordered.center().x(), y), book.colour(kBlue)) << y;
  EXPECT_NE(at(image, bordered.center().x(), bordered.bottom() - 2), book.colour(kBlue));

  const QRect solidCell = cellRect(3, 1).adjusted(0, 0, -1, -1);
  EXPECT_EQ(countOf(image, solidCell, book.colour(kYellow)), solidCell.width() * solidCell.height());

  const QRect patternCell = cellRect(5, 1).adjusted(0, 0, -1, -1);
  const int reds = countOf(image, patternCell, book.colour(kRed));
  const int yellows = countOf(image, patternCell, book.colour(kYellow));
  EXPECT_GT(reds, 0);
  EXPECT_GT(yellows, 0);
  // The two counts together fill the area, so no blended third colour is present; red must then
  // take between 45% and 55% of it.
  EXPECT_EQ(reds + yellows, patternCell.width() * patternCell.height());
  EXPECT_NEAR(double(reds) / (reds + yellows), 0.5, 0.05);

  // The wrapped text covers two lines, the plain one a single line.
  auto inkHeight = [&](const QRect& area) {
    // Starts as an empty span: one inked row y gives y - y + 1 = 1, while no ink at all gives a
    // negative height, which the check on `single` rejects. The loops stay off the cell's edges to
    // keep lines there from counting as ink.
    int top = area.bottom(), bottom = area.top() - 1;
    for (int y = area.top() + 1; y < area.bottom() - 1; ++y)
      for (int x = area.left() + 1; x < area.right() - 1; ++x)
        if (qGray(image.pixel(x, y)) < 100) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    return bottom - top + 1;
  };
  const int single = inkHeight(cellRect(3, 4));
  EXPECT_GT(single, 4);
  EXPECT_GT(inkHeight(cellRect(1, 4)), single * 3 / 2);
}

TEST_F(SheetGridPaintTest, AHiddenColumnIsAbsent) {
  const int red = styleWith([](SheetStyle* s) { s->brushBackground = kRed; });
  put(1, 1, QStringLiteral("hidden"), red);
  // The width stays at the default and only the second field, visibility, is turned off, so the
  // position checks below prove that hiding takes up no space.
  book.page(0).setColumn(1, {SheetPage::kDefaultColumnWidth, false, false});
  const QImage image = picture();
  EXPECT_TRUE(grid->view()->isColumnHidden(1));
  EXPECT_EQ(cellRect(2, 1).left(), cellRect(0, 1).right() + 1 + 1);  // past A and its grid line
  EXPECT_EQ(countOf(image, image.rect(), book.colour(kRed)), 0);
  EXPECT_EQ(grid->columnHeader()->sectionViewportPosition(2), SheetPage::kDefaultColumnWidth);
}

TEST_F(SheetGridPaintTest, AHiddenRowIsAbsentAndAnUndoneMergeSplitsAgain) {
  book.page(0).setRow(2, {SheetPage::kDefaultRowHeight, false, false});
  // Called only for its reload, which brings the hidden row to the view; the image is not needed.
  picture();
  EXPECT_TRUE(grid->view()->isRowHidden(2));
  // Only rows 0 and 1 lie above row 3 now, hence two heights instead of three.
  EXPECT_EQ(grid->rowHeader()->sectionViewportPosition(3), 2 * SheetPage::kDefaultRowHeight);
  // Columns 0 to 1 and rows 5 to 6, so both spans are 2. No reload follows the merge or the undo:
  // the grid has to update its spans from the book's events.
  ASSERT_TRUE(book.mergeCells(0, {0, 5, 1, 6}));
  EXPECT_EQ(grid->view()->rowSpan(5, 0), 2);
  EXPECT_EQ(grid->view()->columnSpan(5, 0), 2);
  ASSERT_TRUE(book.undo());
  EXPECT_EQ(grid->view()->rowSpan(5, 0), 1);
  EXPECT_EQ(grid->view()->columnSpan(5, 0), 1);
}

TEST_F(SheetGridPaintTest, GridLinesOff) {
  grid->setSelection(SheetSelection::at(10, 10));
  const QRect a1 = cellRect(0, 0);
  const QImage with = picture();
  EXPECT_NE(at(with, a1.right() + 1, a1.center().y()), QColor(Qt::white));
  grid->setShowGridLines(false);
  const QImage without = picture();
  // Measured after the switch, so the probes use the layout without lines. They take B2's own last
  // column and row.
  const QRect b2 = cellRect(1, 1);
  EXPECT_EQ(at(without, b2.right(), b2.center().y()), QColor(Qt::white));
  EXPECT_EQ(at(without, b2.center().x(), b2.bottom()), QColor(Qt::white));
}

TEST_F(SheetGridPaintTest, ScreenshotOfAStyledPage) {
  // Removes the last page first, leaving indexes 0 to 2 for the renames and three captions for the
  // page bar check.
  book.deletePage(3);
  book.renamePage(0, QStringLiteral("Budget"));
  book.renamePage(1, QStringLiteral("Expenses"));
  book.renamePage(2, QStringLiteral("Notes"));
  const int title = styleWith([](SheetStyle* s) {
    s->font = {QStringLiteral("MS Shell Dlg 2"), 14, true, false, false, false, 1, 1};  // white
    s->horizontal = HorizontalAlignment::Centre;
    s->vertical = VerticalAlignment::Centre;
    s->brushBackground = 10;  // dark blue
  });
  const int heading = styleWith([](SheetStyle* s) {
    s->font.bold = true;
    s->bottom = {2, 0};
    s->brushBackground = 14;
  });
  const int money = styleWith([](SheetStyle* s) { s->numberFormat = 7; });
  const int percent = styleWith([](SheetStyle* s) {
    s->numberFormat = 10;
    s->font.italic = true;
    s->font.colour = 9;
  });
  const int date = styleWith([](SheetStyle* s) { s->numberFormat = 15; });
  const int total = styleWith([](SheetStyle* s) {
    s->numberFormat = 4;
    s->font.bold = true;
    s->top = {1, 0};
    s->bottom = {6, 0};
    s->brushStyle = 3;
    s->brushForeground = 14;
    s->brushBackground = 1;
  });
  book.page(0).setRow(0, {30, true, false});
  book.page(0).setColumn(0, {110, true, false});
  put(0, 0, QStringLiteral("Household budget 2026"), title);
  book.mergeCells(0, {0, 0, 4, 0});
  const char* heads[] = {"Item", "Amount", "Share", "Paid on", "Count"};
  for (int c = 0; c < 5; ++c) put(c, 2, QString::fromLatin1(heads[c]), heading);
  const char* items[][5] = {{"Rent", "950", "0.5135", "1/3/2026", "1"},
                            {"Food", "420.5", "0.2273", "1/9/2026", "31"},
                            {"Transport", "180", "0.0973", "1/12/2026", "4"},
                            {"Savings", "300", "0.1622", "1/28/2026", "2"}};
  // Items fill rows 3 to 6 counted from zero, which are rows 4 to 7 in the formulas below.
  for (int r = 0; r < 4; ++r) {
    put(0, 3 + r, QString::fromLatin1(items[r][0]));
    put(1, 3 + r, QString::fromLatin1(items[r][1]), money);
    put(2, 3 + r, QString::fromLatin1(items[r][2]), percent);
    put(3, 3 + r, QString::fromLatin1(items[r][3]), date);
    put(4, 3 + r, QString::fromLatin1(items[r][4]));
  }
  put(0, 7, QStringLiteral("Total"), total);
  // 950 + 420.5 + 180 + 300 = 1850.5, shown as "1,850.50" by the total style's number format.
  put(1, 7, QStringLiteral("=SUM(B4:B7)"), total);
  put(2, 7, QStringLiteral("=SUM(C4:C7)"), percent);
  TvelmHeaderPainter painter;
  grid->setHeaderPainter(&painter);
  grid->reload();
  // Selects B4:B7, the amounts that the total adds up, so the screenshot also shows a range
  // selection.
  grid->setSelection(SheetRect{1, 3, 1, 6});
  const QImage image = grid->grab().toImage();
  // QImage::save() does not create folders, so the path has to exist first.
  QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
  ASSERT_TRUE(image.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/spreadsheet-grid.png")));

  // The model takes row before column, the reverse of put() and cellRect(): index(3, 1) is B4.
  EXPECT_EQ(grid->model()->data(grid->model()->index(0, 0)).toString(), QStringLiteral("Household budget 2026"));
  EXPECT_EQ(grid->model()->data(grid->model()->index(3, 1)).toString(), QStringLiteral("$950.00 "));  // room for ")"
  EXPECT_EQ(grid->model()->data(grid->model()->index(7, 1)).toString(), QStringLiteral("1,850.50"));
  EXPECT_EQ(grid->model()->data(grid->model()->index(3, 2)).toString(), QStringLiteral("51.35%"));
  EXPECT_EQ(grid->pageBar()->captions().captions().size(), 3);
  // The test gives column 4 of the title row no style of its own, so the dark blue there comes
  // from the merged A1. The probe sits near the top edge to miss the vertically centred text.
  EXPECT_EQ(at(image, cellRect(4, 0).center().x(), cellRect(4, 0).top() + 3), book.colour(10));
}

}  // namespace
}  // namespace zentavo::spreadsheet

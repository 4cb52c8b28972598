/*
 * Checks a workbook's page list, defined names, palette, style table and Unicode texts through its
 * public calls. Each test builds its own SheetBook, so no state passes between tests. Steps within
 * a test do build on each other: the indices expected late in a test follow from the earlier
 * moves, deletions and insertions.
 */
#include "platform/spreadsheet/sheet_book.h"

#include <gtest/gtest.h>

namespace zentavo::spreadsheet {
namespace {

QStringList pageNames(const SheetBook& book) {
  QStringList names;
  for (int i = 0; i < book.pageCount(); ++i) names.append(book.page(i).name());
  return names;
}

TEST(SheetBook, AddsInsertsMovesAndDeletesPagesUpToTheLimit) {
  SheetBook book;
  book.setPageLimit(3);
  ASSERT_NE(book.addPage(QStringLiteral("A")), nullptr);
  ASSERT_NE(book.addPage(QStringLiteral("C")), nullptr);
  // This third page goes between A and C and fills the limit, so adding D must give a null
  // pointer.
  ASSERT_NE(book.insertPage(1, QStringLiteral("B")), nullptr);
  EXPECT_EQ(book.addPage(QStringLiteral("D")), nullptr);
  EXPECT_EQ(pageNames(book), (QStringList{"A", "B", "C"}));
  // The second argument is the page's final place: A goes from 0 to 2, and B and C each move down
  // by one. Index 3 is past the last page, so that move is refused.
  EXPECT_TRUE(book.movePage(0, 2));
  EXPECT_EQ(pageNames(book), (QStringList{"B", "C", "A"}));
  EXPECT_FALSE(book.movePage(0, 3));
  EXPECT_EQ(book.pageIndex(QStringLiteral("a")), 2);
  EXPECT_TRUE(book.deletePage(0));
  EXPECT_FALSE(book.deletePage(5));
  EXPECT_EQ(pageNames(book), (QStringList{"C", "A"}));
}

TEST(SheetBook, DefinedNamesFollowTheirPage) {
  SheetBook book;
  for (const char* name : {"One", "Two", "Three"}) book.addPage(QString::fromLatin1(name));
  book.defineName({QStringLiteral("Total"), 2, {0, 0, 1, 1}});
  book.defineName({QStringLiteral("Gone"), 0, {0, 0, 0, 0}});
  // Names match without regard to case, so this replaces Total and the list stays at two entries.
  book.defineName({QStringLiteral("total"), 1, {0, 0, 2, 2}});  // redefines
  ASSERT_EQ(book.names().size(), 2);
  book.movePage(1, 2);  // Two goes last
  EXPECT_EQ(book.names()[0].page, 2);
  // Gone disappears with its page 0, and Total shifts from page 2 to page 1.
  book.deletePage(0);
  ASSERT_EQ(book.names().size(), 1);
  EXPECT_EQ(book.names()[0].page, 1);
  book.insertPage(0, QStringLiteral("New"));
  EXPECT_EQ(book.names()[0].page, 2);
}

TEST(SheetBook, HasTheFileFormatsPaletteAndTheExtraColours) {
  SheetBook book;
  EXPECT_EQ(book.colour(0), QColor(Qt::black));
  EXPECT_EQ(book.colour(2), QColor(Qt::red));
  EXPECT_EQ(book.colour(55), QColor(0x33, 0x33, 0x33));
  EXPECT_TRUE(book.colour(kAutomaticColour).isValid());
  auto palette = SheetBook::defaultPalette();
  palette[2] = QColor(1, 2, 3);
  book.setPalette(palette);
  EXPECT_EQ(book.colour(2), QColor(1, 2, 3));
}

TEST(SheetStyleTable, KeepsEachDistinctStyleOnce) {
  SheetBook book;
  SheetStyleTable& styles = book.styles();
  SheetStyle bold;
  bold.font.bold = true;
  SheetStyle red = bold;
  red.font.colour = 2;
  red.left = SheetBorder{1, 4};
  EXPECT_EQ(styles.intern(SheetStyle()), 0);
  const int boldIndex = styles.intern(bold);
  const int redIndex = styles.intern(red);
  EXPECT_NE(boldIndex, redIndex);
  EXPECT_EQ(styles.intern(bold), boldIndex);
  EXPECT_EQ(styles.size(), 3);
  EXPECT_EQ(styles.at(redIndex).left.colour, 4);
  SheetStyle wrapped;
  wrapped.wordBreak = true;
  // This replaces record 0, so interning an equal style gives 0 and not a new index.
  styles.setDefaultStyle(wrapped);
  EXPECT_TRUE(styles.defaultStyle().wordBreak);
  EXPECT_EQ(styles.intern(wrapped), 0);
}

TEST(SheetBook, KeepsTextsInAnyScript) {
  SheetBook book;
  SheetPage* page = book.addPage(QStringLiteral("Счёт 日本"));
  page->setCell(0, 0, SheetCell{SheetValue::fromText(QStringLiteral("Привет, 世界")), QString(), 0});
  EXPECT_EQ(book.page(0).name(), QStringLiteral("Счёт 日本"));
  EXPECT_EQ(book.page(0).cell(0, 0).value.text, QStringLiteral("Привет, 世界"));
}

}  // namespace
}  // namespace zentavo::spreadsheet

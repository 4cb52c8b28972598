/*
 * Drives the undo history through SheetBook's commands and compares whole books by the text of
 * dumpSheetBook. The main test runs thirty commands, keeps a dump after each, then undoes and
 * redoes them all against those dumps. The commands share one book and build on one another, so
 * their order matters. The other tests cover the loss of redoable steps, loading, refused
 * commands, names that follow their rows, and the order in which listeners are told.
 */
#include "platform/spreadsheet/sheet_book.h"

#include "platform/spreadsheet/sheet_clip.h"
#include "platform/spreadsheet/sheet_dump.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace zentavo::spreadsheet {
namespace {

const QLocale kHistoryLocale(QStringLiteral("en_US"));

// Starts from a default record, so setStyle with it replaces every other property of the cells
// too.
SheetStyle boldRed() {
  SheetStyle style;
  style.font.bold = true;
  style.font.colour = 2;
  return style;
}

// Thirty commands of every kind over three pages; each must change the book.
std::vector<std::function<bool(SheetBook&)>> thirtyOperations() {
  // Later entries rely on earlier ones. The first adds page 2, which others then use. Inserting
  // two rows at row 3 moves the merged range from rows 4 and 5 to rows 6 and 7, where splitCells
  // finds it at column 5, row 6. replaceText must return 1 for "xx box", since it counts cells and
  // not occurrences. After movePage and insertPage the order is Two, Four, Третья, One, so
  // deletePage(3) removes the page that began as One.
  return {
      [](SheetBook& b) { return b.addPage(QStringLiteral("Three")) != nullptr; },
      [](SheetBook& b) { return b.enterText(0, 0, 0, QStringLiteral("12.5"), kHistoryLocale); },
      [](SheetBook& b) { return b.enterText(0, 0, 1, QStringLiteral("Zoë"), kHistoryLocale); },
      [](SheetBook& b) { return b.enterText(0, 0, 2, QStringLiteral("2024-02-03"), kHistoryLocale); },
      [](SheetBook& b) { return b.enterText(0, 1, 0, QStringLiteral("=A1+1"), kHistoryLocale); },
      [](SheetBook& b) { return b.setCell(1, 3, 3, SheetCell{SheetValue::fromBoolean(true), {}, 0}); },
      [](SheetBook& b) { return b.enterText(1, 0, 0, QStringLiteral("xx box"), kHistoryLocale); },
      [](SheetBook& b) { return b.setStyle(0, {0, 0, 1, 1}, boldRed()); },
      [](SheetBook& b) {
        // Changes one property and leaves the rest, so the first two of these four rows stay bold
        // from the setStyle before.
        return b.changeStyle(0, {0, 0, 0, 3}, [](SheetStyle* s) { s->horizontal = HorizontalAlignment::Right; });
      },
      [](SheetBook& b) { return b.mergeCells(0, {4, 4, 6, 5}); },
      [](SheetBook& b) { return b.insertRows(0, 3, 2); },
      [](SheetBook& b) { return b.resizeColumn(0, 2, {90, true, false}); },
      [](SheetBook& b) { return b.resizeRow(2, 7, {30, false, true}); },
      [](SheetBook& b) { return b.sortCells(0, {0, 0, 1, 4}, false); },
      [](SheetBook& b) { return b.replaceText(1, QStringLiteral("x"), QStringLiteral("y")) == 1; },
      [](SheetBook& b) { return b.renamePage(2, QStringLiteral("Третья")); },
      [](SheetBook& b) { return b.insertColumns(1, 0, 1); },
      [](SheetBook& b) { return b.enterText(2, 5, 5, QStringLiteral("10%"), kHistoryLocale); },
      [](SheetBook& b) { return b.splitCells(0, 5, 6); },
      [](SheetBook& b) { return b.mergeCells(2, {0, 0, 1, 0}); },
      [](SheetBook& b) {
        // Three columns by seven rows, pasted at column 3, row 10, fill columns 3 to 5 and rows 10
        // to 16, the same rectangle whose styles are cleared a few commands later.
        const SheetClip clip = b.copyCells(0, {0, 0, 2, 6}, kHistoryLocale);
        return b.pasteCells(2, 3, 10, clip);
      },
      [](SheetBook& b) { return b.pasteText(1, 0, 20, QStringLiteral("1\tTRUE\r\n\"a\tb\"\t$5.00\r\n"), kHistoryLocale); },
      [](SheetBook& b) { return b.deleteRows(0, 0, 1); },
      [](SheetBook& b) { return b.clearRange(0, {0, 0, 0, 1}, SheetClear::Contents); },
      [](SheetBook& b) { return b.clearRange(2, {3, 10, 5, 16}, SheetClear::Styles); },
      [](SheetBook& b) { return b.movePage(0, 2); },
      [](SheetBook& b) { return b.insertPage(1, QStringLiteral("Four")) != nullptr; },
      [](SheetBook& b) { return b.enterText(1, 0, 0, QStringLiteral("'007"), kHistoryLocale); },
      [](SheetBook& b) { return b.deletePage(3); },
      [](SheetBook& b) { return b.deleteColumns(0, 0, 2); },
  };
}

TEST(SheetHistory, ThirtyStepsUndoAndRedoToTheDumpOfEachStep) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  book.addPage(QStringLiteral("Two"));
  // Head covers rows that later commands insert into and delete from; Late points at page 2, which
  // exists once the first command has run.
  book.defineName({QStringLiteral("Head"), 0, {0, 2, 1, 6}});
  book.defineName({QStringLiteral("Late"), 2, {0, 0, 0, 0}});
  // The setup may have recorded steps of its own, so the count is compared with this one and not
  // with zero.
  const int before = book.history().undoCount();

  const auto operations = thirtyOperations();
  ASSERT_EQ(operations.size(), 30u);
  // dumps[0] is the book before any command and dumps[i + 1] the book after command i, 31 in all.
  std::vector<QString> dumps{dumpSheetBook(book)};
  for (std::size_t i = 0; i < operations.size(); ++i) {
    ASSERT_TRUE(operations[i](book)) << "operation " << i;
    dumps.push_back(dumpSheetBook(book));
    // A command without visible effect would let its undo and redo pass unproved.
    ASSERT_NE(dumps[i + 1], dumps[i]) << "operation " << i << " changed nothing";
  }
  ASSERT_EQ(book.history().undoCount(), before + 30);
  // The index is unsigned, so the loop runs from 30 down to 1 and uses i - 1; undoing command 29
  // must bring back dumps[29].
  for (std::size_t i = operations.size(); i > 0; --i) {
    ASSERT_TRUE(book.undo());
    ASSERT_EQ(dumpSheetBook(book), dumps[i - 1]) << "after undoing operation " << i - 1;
  }
  for (std::size_t i = 0; i < operations.size(); ++i) {
    ASSERT_TRUE(book.redo());
    ASSERT_EQ(dumpSheetBook(book), dumps[i + 1]) << "after redoing operation " << i;
  }
  EXPECT_FALSE(book.redo());
}

TEST(SheetHistory, ANewStepDropsWhatCouldBeRedoneAndLoadingEmptiesIt) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("1"), kHistoryLocale));
  ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("2"), kHistoryLocale));
  ASSERT_TRUE(book.undo());
  EXPECT_TRUE(book.history().canRedo());
  // Recording this step clears the redo list, so the undone "2" cannot come back.
  ASSERT_TRUE(book.enterText(0, 0, 1, QStringLiteral("3"), kHistoryLocale));
  EXPECT_FALSE(book.history().canRedo());
  EXPECT_EQ(book.history().undoLabel(), QStringLiteral("Typing"));
  EXPECT_FALSE(book.enterText(0, 0, 1, QStringLiteral("3"), kHistoryLocale)) << "no change, no step";

  // Between beginLoad and endLoad the page is filled directly, not by commands. Afterwards the
  // earlier page is gone and both step lists are empty, so undo has nothing to take.
  book.beginLoad();
  book.addPage(QStringLiteral("Loaded"));
  book.page(0).setCell(0, 0, SheetCell{SheetValue::fromNumber(4), {}, 0});
  book.endLoad();
  EXPECT_FALSE(book.history().canUndo());
  EXPECT_FALSE(book.history().canRedo());
  EXPECT_EQ(book.pageCount(), 1);
  EXPECT_FALSE(book.undo());
}

TEST(SheetHistory, CommandsRefuseWhatTheyCannotDo) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  book.addPage(QStringLiteral("Two"));
  // The two pages are numbered 0 and 1, so 2 names none.
  EXPECT_FALSE(book.enterText(2, 0, 0, QStringLiteral("1"), kHistoryLocale));
  EXPECT_FALSE(book.setCell(0, 256, 0, SheetCell{SheetValue::fromNumber(1), {}, 0}));
  // No style with index 99 has been added to this book.
  EXPECT_FALSE(book.setCell(0, 0, 0, SheetCell{SheetValue::fromNumber(1), {}, 99}));
  // Page names clash regardless of case: "one" is taken by "One".
  EXPECT_FALSE(book.renamePage(1, QStringLiteral("one")));
  EXPECT_FALSE(book.renamePage(1, QStringLiteral("  ")));
  ASSERT_TRUE(book.mergeCells(0, {0, 0, 1, 1}));
  // The ranges share the cell at column 1, row 1.
  EXPECT_FALSE(book.mergeCells(0, {1, 1, 2, 2}));
  // Gives the sort something to move, so its refusal is not merely for lack of a change.
  ASSERT_TRUE(book.enterText(0, 0, 3, QStringLiteral("b"), kHistoryLocale));
  EXPECT_FALSE(book.sortCells(0, {0, 0, 1, 5}, true)) << "rows holding a merged range";
  EXPECT_FALSE(book.deleteRows(0, 65535, 2));
  ASSERT_TRUE(book.setPageVisible(0, false));
  EXPECT_FALSE(book.setPageVisible(1, false)) << "the last page in sight";
}

TEST(SheetHistory, InsertingRowsMovesNamesOnThePage) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  book.addPage(QStringLiteral("Two"));
  book.defineName({QStringLiteral("Below"), 0, {0, 5, 2, 6}});
  book.defineName({QStringLiteral("Other"), 1, {0, 5, 2, 6}});
  book.defineName({QStringLiteral("Gone"), 0, {0, 1, 0, 1}});
  // Two rows go in before row 3, so Below moves from rows 5 and 6 to 7 and 8, while Gone at row 1
  // stays put and Other is on another page.
  ASSERT_TRUE(book.insertRows(0, 3, 2));
  EXPECT_EQ(book.names()[0].range, (SheetRect{0, 7, 2, 8}));
  EXPECT_EQ(book.names()[1].range, (SheetRect{0, 5, 2, 6}));
  // Rows 0 and 1 go: Gone lay wholly inside them and is dropped, and Below moves back up by two.
  // Undo restores the list of names along with the rows.
  ASSERT_TRUE(book.deleteRows(0, 0, 2));
  ASSERT_EQ(book.names().size(), 2);
  EXPECT_EQ(book.names()[0].range, (SheetRect{0, 5, 2, 6}));
  ASSERT_TRUE(book.undo());
  EXPECT_EQ(book.names().size(), 3);
}

TEST(SheetHistory, TheBookTellsItsListeners) {
  SheetBook book;
  book.addPage(QStringLiteral("One"));
  book.addPage(QStringLiteral("Two"));
  QStringList heard;
  // The listeners are set after the pages are added, so those additions are not heard.
  book.events.historyChanged = [&] { heard << QStringLiteral("history"); };
  book.events.pageCaptionChanged = [&](int page) { heard << QStringLiteral("caption %1").arg(page); };
  book.events.editingBegun = [&](int p, int c, int r) { heard << QStringLiteral("begun %1 %2 %3").arg(p).arg(c).arg(r); };
  book.events.editingEnded = [&](int p, int c, int r) { heard << QStringLiteral("ended %1 %2 %3").arg(p).arg(c).arg(r); };
  book.events.cellChanged = [&](int page, const SheetRect& r) {
    heard << QStringLiteral("cells %1 %2,%3:%4,%5").arg(page).arg(r.left).arg(r.top).arg(r.right).arg(r.bottom);
  };
  book.events.pageDeleted = [&](int page) { heard << QStringLiteral("deleted %1").arg(page); };
  book.events.columnResized = [&](int page, int column) { heard << QStringLiteral("column %1 %2").arg(page).arg(column); };
  book.events.rowResized = [&](int page, int row) { heard << QStringLiteral("row %1 %2").arg(page).arg(row); };

  ASSERT_TRUE(book.beginEditing(1, 2, 3));
  ASSERT_TRUE(book.endEditing(1, 2, 3, QStringLiteral("5"), kHistoryLocale));
  ASSERT_TRUE(book.setStyle(0, {1, 1, 2, 4}, boldRed()));
  ASSERT_TRUE(book.renamePage(0, QStringLiteral("First")));
  ASSERT_TRUE(book.resizeColumn(0, 4, {80, true, false}));
  ASSERT_TRUE(book.resizeRow(0, 9, {20, true, false}));
  ASSERT_TRUE(book.deletePage(1));
  ASSERT_TRUE(book.undo());
  // The order is part of the check: a command reports its own change before "history", and "ended"
  // follows both. Undoing the deletion is heard as a caption change of page 1.
  EXPECT_EQ(heard, (QStringList{"begun 1 2 3", "cells 1 2,3:2,3", "history", "ended 1 2 3", "cells 0 1,1:2,4",
                                "history", "caption 0", "history", "column 0 4", "history", "row 0 9", "history",
                                "deleted 1", "history", "caption 1", "history"}));

  heard.clear();
  book.page(0).setProtected(true);
  EXPECT_FALSE(book.beginEditing(0, 0, 0)) << "a locked cell of a protected page";
  SheetStyle unlocked;
  unlocked.flags = 0;
  // Styling still works on the protected page; it is beginEditing that the lock stops, and flags
  // of 0 lift the lock for this cell.
  ASSERT_TRUE(book.setStyle(0, {0, 0, 0, 0}, unlocked));
  EXPECT_TRUE(book.beginEditing(0, 0, 0));
}

}  // namespace
}  // namespace zentavo::spreadsheet

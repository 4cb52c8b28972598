/*
 * Checks that formulas follow the edits of a book, mostly through SheetBook rather than the
 * rewriting functions themselves. A table of cases places formulas, runs one edit and compares the
 * texts after the edit, its undo and its redo. Further tests cover formulas that must stay as
 * typed, the separators of a locale, values recalculated after lines move, and the origin stored
 * in a clip. Where a recalculation is attached, the events of the book drive it, so those tests
 * depend on the listeners being set before the first cell is written.
 */
#include "platform/spreadsheet/formula_adjust.h"

#include "platform/spreadsheet/formula_recalc.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_clip.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <functional>
#include <vector>

namespace zentavo::spreadsheet {
namespace {

// A formula expected or placed in one cell. `page` is an index into the book at that moment, so
// the same page can have another number after a page was moved or deleted.
struct Placed {
  int page;
  int column;
  int row;
  const char* formula;
};

// `edit` returns whether the book accepted it. `after` gives each formula at the position it has
// once the edit is done, and only the cells listed are compared.
struct EditCase {
  const char* name;
  std::vector<Placed> before;
  std::function<bool(SheetBook&)> edit;
  std::vector<Placed> after;
};

SheetCell adjustedFormulaCell(const QString& text) {
  SheetCell cell;
  cell.formula = text;
  return cell;
}

// Compares formula texts only; cell values play no part, and no recalculation is attached in the
// tests that call this.
void expectAdjustedFormulas(const SheetBook& book, const std::vector<Placed>& cells, const char* when) {
  for (const Placed& p : cells) {
    EXPECT_EQ(book.page(p.page).cell(p.column, p.row).formula, QString::fromUtf8(p.formula))
        << when << " at page " << p.page << " column " << p.column << " row " << p.row;
  }
}

// The rectangle names the same cell as both corners, so the clip holds one cell; source and target
// are both on page 0.
bool copyOneCell(SheetBook& book, int fromColumn, int fromRow, int toColumn, int toRow) {
  const SheetClip clip = book.copyCells(0, {fromColumn, fromRow, fromColumn, fromRow}, QLocale::c());
  return book.pasteCells(0, toColumn, toRow, clip);
}

// Columns and rows count from 0: (2, 0) is C1.
const std::vector<EditCase>& editCases() {
  // The edits take indexes from 0, the formulas count rows from 1. In the case across the ends of
  // a range, deleteRows(0, 3, 3) removes rows 4 to 6: A3:A6 keeps only row 3, A5:A9 keeps rows 7
  // to 9, which move up to A4:A6, and A2:A4 shrinks to A2:A3. When row 3 is deleted, A3:A3 has
  // nothing left and becomes #REF!. In the last case Data moves to the end, so Other, page 1
  // before, is looked up as page 0.
  static const std::vector<EditCase> cases = {
      {"two rows inserted above row 3",
       {{0, 2, 0, "=SUM(A1:A10)"}, {0, 2, 1, "=$B$3*2"}, {0, 3, 0, "=A2+B$3+$B4"}},
       [](SheetBook& b) { return b.insertRows(0, 2, 2); },
       {{0, 2, 0, "=SUM(A1:A12)"}, {0, 2, 1, "=$B$5*2"}, {0, 3, 0, "=A2+B$5+$B6"}}},
      {"two rows inserted above A5",
       {{0, 2, 0, "=SUM(A1:A10)"}, {0, 2, 1, "=$B$3*2"}, {0, 2, 6, "=A7"}},
       [](SheetBook& b) { return b.insertRows(0, 4, 2); },
       {{0, 2, 0, "=SUM(A1:A12)"}, {0, 2, 1, "=$B$3*2"}, {0, 2, 8, "=A9"}}},
      {"row 3 deleted",
       {{0, 3, 0, "=A3+1"}, {0, 3, 1, "=SUM(A1:A10)"}, {0, 3, 4, "=A5*$A$6"}, {0, 4, 0, "=SUM(A3:A3)"}},
       [](SheetBook& b) { return b.deleteRows(0, 2, 1); },
       {{0, 3, 0, "=#REF!+1"}, {0, 3, 1, "=SUM(A1:A9)"}, {0, 3, 3, "=A4*$A$5"}, {0, 4, 0, "=SUM(#REF!)"}}},
      {"rows deleted across the ends of a range",
       {{0, 5, 0, "=SUM(A3:A6)+SUM(A5:A9)+SUM(A2:A4)"}},
       [](SheetBook& b) { return b.deleteRows(0, 3, 3); },
       {{0, 5, 0, "=SUM(A3:A3)+SUM(A4:A6)+SUM(A2:A3)"}}},
      {"columns inserted before B",
       {{0, 0, 5, "=A1+B1+$C$1"}, {0, 0, 6, "=SUM(B:B)+SUM(2:2)"}, {0, 0, 7, "=IF(A1>5,1)"}},
       [](SheetBook& b) { return b.insertColumns(0, 1, 2); },
       {{0, 0, 5, "=A1+D1+$E$1"}, {0, 0, 6, "=SUM(D:D)+SUM(2:2)"}, {0, 0, 7, "=IF(A1>5,1)"}}},
      {"column B deleted",
       {{0, 0, 5, "=B1&C1"}, {0, 0, 6, "=SUM(A1:C1)"}, {0, 0, 7, "=SUM(B:B)"}},
       [](SheetBook& b) { return b.deleteColumns(0, 1, 1); },
       {{0, 0, 5, "=#REF!&B1"}, {0, 0, 6, "=SUM(A1:B1)"}, {0, 0, 7, "=SUM(#REF!)"}}},
      {"a row inserted on another page",
       {{1, 0, 0, "=Data!A5+A5"}, {0, 1, 0, "=Other!A5+A5"}, {1, 0, 1, "='Data:Other'!A5"}},
       [](SheetBook& b) { return b.insertRows(0, 0, 1); },
       {{1, 0, 0, "=Data!A6+A5"}, {0, 1, 1, "=Other!A5+A6"}, {1, 0, 1, "='Data:Other'!A5"}}},
      {"a formula copied from C1 to D2",
       {{0, 2, 0, "=A1+$B$1"}},
       [](SheetBook& b) { return copyOneCell(b, 2, 0, 3, 1); },
       {{0, 2, 0, "=A1+$B$1"}, {0, 3, 1, "=B2+$B$1"}}},
      {"a formula copied past the page's edge",
       {{0, 1, 1, "=A1+SUM(A$1:B1)+$A2"}},
       [](SheetBook& b) { return copyOneCell(b, 1, 1, 0, 0); },
       {{0, 0, 0, "=#REF!+SUM(#REF!)+$A1"}}},
      {"a page renamed",
       {{1, 0, 0, "=Data!A1"}, {0, 0, 1, "=data!B2*2"}, {1, 0, 1, "=Other!A1"}},
       [](SheetBook& b) { return b.renamePage(0, QStringLiteral("New name")); },
       {{1, 0, 0, "='New name'!A1"}, {0, 0, 1, "='New name'!B2*2"}, {1, 0, 1, "=Other!A1"}}},
      {"a page deleted",
       {{1, 0, 0, "=Data!A1+Third!B2"}, {1, 0, 1, "=SUM('Data:Third'!A1)"}, {1, 0, 2, "=SUM('Third:Fourth'!A1)"},
        {1, 0, 3, "=SUM('Fourth:Data'!A1)+A1"}, {3, 0, 0, "=Third!A1"}},
       [](SheetBook& b) { return b.deletePage(2); },
       {{1, 0, 0, "=Data!A1+#REF!"}, {1, 0, 1, "=SUM('Data:Other'!A1)"}, {1, 0, 2, "=SUM(Fourth!A1)"},
        {1, 0, 3, "=SUM('Fourth:Data'!A1)+A1"}, {2, 0, 0, "=#REF!"}}},
      {"a page moved",
       {{1, 0, 0, "=Data!A1+SUM('Data:Third'!A1)"}},
       [](SheetBook& b) { return b.movePage(0, 3); },
       {{0, 0, 0, "=Data!A1+SUM('Data:Third'!A1)"}}},
  };
  return cases;
}

TEST(FormulaAdjustTest, ReferencesFollowTheBooksEditsAndTheirUndo) {
  for (const EditCase& c : editCases()) {
    SCOPED_TRACE(c.name);
    SheetBook book;
    // A new book for each case keeps edits apart. The order of the names matters: the cases
    // address these pages as 0 to 3, and the spans in the page deletion case depend on which pages
    // are neighbours.
    for (const char* name : {"Data", "Other", "Third", "Fourth"}) book.addPage(QString::fromLatin1(name));
    for (const Placed& p : c.before) {
      ASSERT_TRUE(book.setCell(p.page, p.column, p.row, adjustedFormulaCell(QString::fromUtf8(p.formula))));
    }
    ASSERT_TRUE(c.edit(book));
    expectAdjustedFormulas(book, c.after, "after the edit");
    // One undo must take back both the edit and the formula texts it rewrote, and one redo must
    // bring both back.
    ASSERT_TRUE(book.undo());
    expectAdjustedFormulas(book, c.before, "after undo");
    ASSERT_TRUE(book.redo());
    expectAdjustedFormulas(book, c.after, "after redo");
  }
}

TEST(FormulaAdjustTest, UntouchedFormulasKeepTheirTypedText) {
  const FormulaSyntax syntax;
  // One row inserted at index 9, above row 10, on the page the formula stands on. A1:A3 ends
  // before it, so nothing moves.
  const FormulaLineEdit edit{QStringLiteral("Data"), true, true, 9, 1, true};
  // Each call has its own reason to give nothing: a range above the edit, a text that is no
  // complete formula, an absolute reference, and a reference that names no page. In the first, a
  // result would mean the lower case name and the spaces were lost.
  EXPECT_FALSE(formulaAfterLineEdit(QStringLiteral("=sum( A1:A3 )"), syntax, edit));
  EXPECT_FALSE(formulaAfterLineEdit(QStringLiteral("=1+"), syntax, edit));
  EXPECT_FALSE(formulaMovedBy(QStringLiteral("=$A$1"), syntax, 3, 3));
  EXPECT_FALSE(formulaAfterPageRename(QStringLiteral("=A1"), syntax, QStringLiteral("Data"), QStringLiteral("X")));
}

TEST(FormulaAdjustTest, TheListSeparatorOfTheBookIsKept) {
  SheetBook book;
  book.addPage(QStringLiteral("Data"));
  // German writes numbers with a decimal comma, so ";" separates arguments here. Printed in the
  // default syntax, the formula would come back with "," between the arguments and 0.5 as the
  // number.
  book.setFormulaSyntax(FormulaSyntax::forLocale(QLocale(QLocale::German, QLocale::Germany)));
  ASSERT_TRUE(book.setCell(0, 3, 0, adjustedFormulaCell(QStringLiteral("=SUMME(A1;A2)+0,5"))));
  ASSERT_TRUE(book.setCell(0, 4, 0, adjustedFormulaCell(QStringLiteral("=SUM(A1;A2)+0,5"))));
  ASSERT_TRUE(book.insertRows(0, 0, 1));
  EXPECT_EQ(book.page(0).cell(4, 1).formula, QStringLiteral("=SUM(A2;A3)+0,5"));
}

TEST(FormulaAdjustTest, TheRecalculationFollowsTheEdits) {
  SheetBook book;
  book.addPage(QStringLiteral("Data"));
  FormulaRecalc recalc(book);
  int rebuilt = 0;
  // Dependencies have to be rebuilt once references point elsewhere; a change of a cell only needs
  // the cells that read it recalculated.
  book.events.referencesChanged = [&] {
    ++rebuilt;
    recalc.rebuild();
  };
  book.events.cellChanged = [&](int page, const SheetRect& range) { recalc.cellsChanged(page, range); };
  SheetCell three;
  three.value = SheetValue::fromNumber(3);
  ASSERT_TRUE(book.setCell(0, 0, 2, three));                                   // A3
  ASSERT_TRUE(book.setCell(0, 1, 0, adjustedFormulaCell(QStringLiteral("=A3*2"))));    // B1
  EXPECT_EQ(book.page(0).cell(1, 0).value, SheetValue::fromNumber(6));

  ASSERT_TRUE(book.insertRows(0, 0, 1));
  EXPECT_EQ(book.page(0).cell(1, 1).formula, QStringLiteral("=A4*2"));
  SheetCell five;
  five.value = SheetValue::fromNumber(5);
  // The formula now reads A4, so a 5 there must give 10. Had the recalculation still watched A3,
  // the value would stay 6.
  ASSERT_TRUE(book.setCell(0, 0, 3, five));  // A4, where A3 went
  EXPECT_EQ(book.page(0).cell(1, 1).value, SheetValue::fromNumber(10));

  ASSERT_TRUE(book.deleteRows(0, 3, 1));
  EXPECT_EQ(book.page(0).cell(1, 1).formula, QStringLiteral("=#REF!*2"));
  EXPECT_EQ(book.page(0).cell(1, 1).value, SheetValue::fromError(SheetError::Ref));

  // The deleted A4 comes back with its 5 and the formula with its reference, so the value is 10
  // again instead of #REF!.
  ASSERT_TRUE(book.undo());
  EXPECT_EQ(book.page(0).cell(1, 1).value, SheetValue::fromNumber(10));
  // The insertion, the deletion and the undo each call for a rebuild; more are allowed.
  EXPECT_GE(rebuilt, 3);
}

TEST(FormulaAdjustTest, AFollowingRecalculationTakesTheEditCommandsAndUndo) {
  SheetBook book;
  book.addPage(QStringLiteral("Data"));
  QList<SheetRect> told;
  // Set before followBook, to show that the recalculation passes events on to a listener that was
  // already there.
  book.events.cellChanged = [&](int, const SheetRect& range) { told.append(range); };
  {
    FormulaRecalc recalc(book);
    recalc.followBook();
    const QLocale c = QLocale::c();
    ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("4"), c));
    ASSERT_TRUE(book.enterText(0, 1, 0, QStringLiteral("=A1*3"), c));
    ASSERT_TRUE(book.enterText(0, 2, 0, QStringLiteral("=B1+1"), c));
    // 4 * 3 + 1 = 13 through the chain A1, B1, C1; with 5 in A1 it is 16.
    EXPECT_EQ(book.page(0).cell(2, 0).value, SheetValue::fromNumber(13));
    ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("5"), c));
    EXPECT_EQ(book.page(0).cell(2, 0).value, SheetValue::fromNumber(16));
    ASSERT_TRUE(book.undo());
    EXPECT_EQ(book.page(0).cell(2, 0).value, SheetValue::fromNumber(13));
    ASSERT_TRUE(book.redo());
    EXPECT_EQ(book.page(0).cell(2, 0).value, SheetValue::fromNumber(16));
    // The new column pushes B1 to C1 and C1 to D1, so the end of the chain is read at column 3
    // from here on: 6 * 3 + 1 = 19.
    ASSERT_TRUE(book.insertColumns(0, 1, 1));
    ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("6"), c));
    EXPECT_EQ(book.page(0).cell(3, 0).formula, QStringLiteral("=C1+1"));
    EXPECT_EQ(book.page(0).cell(3, 0).value, SheetValue::fromNumber(19));
    // The new values reached the listener the book had.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const SheetRect& r) { return r.contains(3, 0); }));
  }
  // Gone with the recalculation, the listener is the book's own again.
  told.clear();
  ASSERT_TRUE(book.enterText(0, 0, 0, QStringLiteral("7"), QLocale::c()));
  // With the recalculation destroyed, D1 stays at 19 although A1 = 7 would give 22, and the
  // listener hears of the typed cell alone.
  EXPECT_EQ(book.page(0).cell(3, 0).value, SheetValue::fromNumber(19));
  EXPECT_EQ(told.size(), 1);
}

TEST(FormulaAdjustTest, AClipKeepsWhereItWasCopiedFrom) {
  SheetClip clip;
  // The two origins differ, so that a mix-up of column and row in the encoding would show.
  clip.originColumn = 4;
  clip.originRow = 7;
  clip.columns = 1;
  clip.rows = 1;
  clip.styles.append(SheetClipStyle{SheetStyle(), QStringLiteral("General")});
  const std::optional<SheetClip> decoded = decodeSheetClip(encodeSheetClip(clip));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->originColumn, 4);
  EXPECT_EQ(decoded->originRow, 7);
}

}  // namespace
}  // namespace zentavo::spreadsheet

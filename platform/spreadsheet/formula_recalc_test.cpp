#include "platform/spreadsheet/formula_recalc.h"

#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"

#include <gtest/gtest.h>

#include <functional>

#include <QDate>
#include <QLocale>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace zentavo::spreadsheet {
namespace {

SheetCell numberCell(double value) {
  SheetCell cell;
  cell.value = SheetValue::fromNumber(value);
  return cell;
}

SheetCell formulaCell(const QString& text) {
  SheetCell cell;
  cell.formula = text;
  return cell;
}

class FormulaRecalcTest : public ::testing::Test {
 protected:
  FormulaRecalcTest() {
    book.addPage(QStringLiteral("Page1"));
    book.addPage(QStringLiteral("Page2"));
  }
  // Changes a cell the way the grid does and tells the graph.
  void change(int page, int column, int row, const SheetCell& cell) {
    ASSERT_TRUE(book.setCell(page, column, row, cell));
    recalc->cellsChanged(page, {column, row, column, row});
  }
  SheetValue value(int page, int column, int row) const { return book.page(page).cell(column, row).value; }
  double number(int page, int column, int row) const {
    const SheetValue v = value(page, column, row);
    EXPECT_EQ(v.kind, SheetValue::Kind::Number);
    return v.number;
  }
  bool isRef(int page, int column, int row) const {
    const SheetValue v = value(page, column, row);
    return v.kind == SheetValue::Kind::Error && v.error == SheetError::Ref;
  }

  SheetBook book;
  std::unique_ptr<FormulaRecalc> recalc;
};

TEST_F(FormulaRecalcTest, ChainOfTenThousandRecalculatesExactlyItsCells) {
  constexpr int kLength = 10'000;
  book.page(0).setCell(0, 0, numberCell(1));
  for (int row = 1; row <= kLength; ++row)
    book.page(0).setCell(0, row, formulaCell(QStringLiteral("=A%1+1").arg(row)));
  book.page(0).setCell(2, 0, numberCell(7));
  recalc = std::make_unique<FormulaRecalc>(book);
  EXPECT_EQ(recalc->formulaCount(), kLength);
  EXPECT_EQ(number(0, 0, kLength), kLength + 1);

  change(0, 0, 0, numberCell(5));
  EXPECT_EQ(recalc->lastCount(), kLength);
  EXPECT_EQ(number(0, 0, kLength), kLength + 5);
  EXPECT_EQ(number(0, 0, 1), 6);
  // The formula keeps its text beside its last value.
  EXPECT_EQ(book.page(0).cell(0, 1).formula, QStringLiteral("=A1+1"));

  change(0, 2, 0, numberCell(8));
  EXPECT_EQ(recalc->lastCount(), 0);
  EXPECT_EQ(number(0, 0, kLength), kLength + 5);
}

TEST_F(FormulaRecalcTest, ReadersComeAfterWhatTheyRead) {
  // B1 reads C1, which is later in the book's order.
  book.page(0).setCell(0, 0, numberCell(1));
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=C1*2+D1")));
  book.page(0).setCell(2, 0, formulaCell(QStringLiteral("=A1+1")));
  book.page(0).setCell(3, 0, formulaCell(QStringLiteral("=C1*10")));
  recalc = std::make_unique<FormulaRecalc>(book);
  EXPECT_EQ(number(0, 1, 0), 24);
  change(0, 0, 0, numberCell(4));
  EXPECT_EQ(recalc->lastCount(), 3);
  EXPECT_EQ(number(0, 2, 0), 5);
  EXPECT_EQ(number(0, 3, 0), 50);
  EXPECT_EQ(number(0, 1, 0), 60);
}

TEST_F(FormulaRecalcTest, RangesNamesPagesAndWholeColumnsAreFollowed) {
  for (int row = 0; row < 3; ++row)
    book.page(0).setCell(0, row, numberCell(row + 1));
  book.defineName({QStringLiteral("Three"), 0, {0, 0, 0, 2}});
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=SUM(A1:A3)")));
  book.page(0).setCell(1, 1, formulaCell(QStringLiteral("=SUM(Three)")));
  book.page(0).setCell(1, 2, formulaCell(QStringLiteral("=SUM(A:A)")));
  book.page(1).setCell(0, 0, formulaCell(QStringLiteral("=Page1!A2*2")));
  book.page(1).setCell(0, 1, formulaCell(QStringLiteral("=SUM('Page1:Page2'!A3)")));
  book.page(1).setCell(0, 2, formulaCell(QStringLiteral("=A1+1")));
  recalc = std::make_unique<FormulaRecalc>(book);
  EXPECT_EQ(number(0, 1, 0), 6);
  EXPECT_EQ(number(1, 0, 1), 8);

  change(0, 0, 1, numberCell(10));
  // All six read A2 of the first page, directly or through another (the
  // span of pages through the second page's A3).
  EXPECT_EQ(recalc->lastCount(), 6);
  EXPECT_EQ(number(0, 1, 0), 14);
  EXPECT_EQ(number(0, 1, 1), 14);
  EXPECT_EQ(number(0, 1, 2), 14);
  EXPECT_EQ(number(1, 0, 0), 20);
  EXPECT_EQ(number(1, 0, 1), 24);
  EXPECT_EQ(number(1, 0, 2), 21);

  // A cell outside every range changes nothing but the whole column.
  change(0, 0, 100, numberCell(1));
  EXPECT_EQ(recalc->lastCount(), 1);
  EXPECT_EQ(number(0, 1, 2), 15);
}

// Overlapping ranges over cells of every kind, formulas among them whose
// values change in the same recalculation: every result is the one the
// formula gives when evaluated alone over the book afterwards.
TEST_F(FormulaRecalcTest, OverlappingRangesReadWhatFormulasBeforeThemGave) {
  constexpr int kRows = 40;
  SheetCell text;
  text.value = SheetValue::fromText(QStringLiteral("x"));
  for (int row = 0; row < kRows; ++row) {
    switch (row % 5) {
      case 0: book.page(0).setCell(0, row, numberCell(row * 0.1)); break;
      case 1: book.page(0).setCell(0, row, text); break;
      case 2: break;  // empty
      case 3: book.page(0).setCell(0, row, formulaCell(QStringLiteral("=A%1*3+0.7").arg(row))); break;
      case 4: book.page(0).setCell(0, row, formulaCell(QStringLiteral("=SUM(A1:A%1)").arg(row))); break;
    }
    book.page(1).setCell(0, row, numberCell(row + 0.5));
  }
  const QString kinds[] = {QStringLiteral("=SUM(A%1:A%2)"), QStringLiteral("=COUNTA(A%1:A%2)"),
                           QStringLiteral("=COUNT(A%1:A%2)"), QStringLiteral("=MAX(A%1:B%2)"),
                           QStringLiteral("=SUM('Page1:Page2'!A%1:A%2)")};
  for (int row = 0; row + 12 <= kRows; ++row) {
    for (int kind = 0; kind < int(std::size(kinds)); ++kind)
      book.page(0).setCell(2 + kind, row, formulaCell(kinds[kind].arg(row + 1).arg(row + 12)));
  }
  const auto expectAlone = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int row = 0; row + 12 <= kRows; ++row) {
      for (int column = 2; column < 2 + int(std::size(kinds)); ++column) {
        const ParsedFormula parsed = parseFormula(book.page(0).cell(column, row).formula, FormulaSyntax());
        ASSERT_TRUE(parsed.root);
        const SheetValue alone = evaluateFormula(*parsed.root, book, {0, column, row});
        EXPECT_TRUE(value(0, column, row) == alone) << "column " << column << " row " << row;
      }
    }
  };
  recalc = std::make_unique<FormulaRecalc>(book);
  expectAlone("first recalculation");
  // 0, 0.7 (A4), 0.7 (A5), 0.5, 0.7 (A9), 2.6 (A10), 1.
  EXPECT_DOUBLE_EQ(number(0, 2, 0), 6.2);
  change(0, 0, 0, numberCell(100));
  expectAlone("after a change");
  change(0, 0, 3, text);
  expectAlone("after a formula became text");
  recalc->recalculateAll();
  expectAlone("after recalculating every cell");
}

TEST_F(FormulaRecalcTest, AnEditedFormulaReadsOnlyItsNewCells) {
  book.page(0).setCell(0, 0, numberCell(1));
  book.page(0).setCell(0, 1, numberCell(2));
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=A1")));
  recalc = std::make_unique<FormulaRecalc>(book);
  ASSERT_TRUE(book.enterText(0, 1, 0, QStringLiteral("=A2*3"), QLocale::c()));
  recalc->cellsChanged(0, {1, 0, 1, 0});
  EXPECT_EQ(number(0, 1, 0), 6);
  change(0, 0, 0, numberCell(9));
  EXPECT_EQ(recalc->lastCount(), 0);
  change(0, 0, 1, numberCell(4));
  EXPECT_EQ(number(0, 1, 0), 12);
  // A formula turned into a number is no longer recalculated.
  change(0, 1, 0, numberCell(3));
  change(0, 0, 1, numberCell(5));
  EXPECT_EQ(recalc->lastCount(), 0);
  EXPECT_EQ(number(0, 1, 0), 3);
}

TEST_F(FormulaRecalcTest, CirclesGiveRefAtOnce) {
  book.page(0).setCell(0, 0, formulaCell(QStringLiteral("=C1+1")));
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=A1+1")));
  book.page(0).setCell(2, 0, formulaCell(QStringLiteral("=B1+1")));
  book.page(0).setCell(3, 0, formulaCell(QStringLiteral("=ISERROR(A1)")));
  book.page(0).setCell(4, 0, formulaCell(QStringLiteral("=7")));
  book.page(0).setCell(0, 4, formulaCell(QStringLiteral("=SUM(A1:A5)")));
  recalc = std::make_unique<FormulaRecalc>(book);
  EXPECT_TRUE(isRef(0, 0, 0));
  EXPECT_TRUE(isRef(0, 1, 0));
  EXPECT_TRUE(isRef(0, 2, 0));
  EXPECT_TRUE(isRef(0, 0, 4));  // reads itself through its range
  EXPECT_EQ(value(0, 3, 0), SheetValue::fromBoolean(true));
  EXPECT_EQ(number(0, 4, 0), 7);

  // Breaking the circle gives values again.
  change(0, 2, 0, numberCell(1));
  EXPECT_EQ(number(0, 0, 0), 2);
  EXPECT_EQ(number(0, 1, 0), 3);
  EXPECT_EQ(value(0, 3, 0), SheetValue::fromBoolean(false));
}

TEST_F(FormulaRecalcTest, ManualCalculationWaitsForRecalculateCells) {
  book.page(0).setCell(0, 0, numberCell(1));
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=A1*2")));
  recalc = std::make_unique<FormulaRecalc>(book);
  recalc->setAutomatic(false);
  change(0, 0, 0, numberCell(5));
  EXPECT_EQ(number(0, 1, 0), 2);
  change(0, 2, 0, formulaCell(QStringLiteral("=B1+1")));
  EXPECT_TRUE(value(0, 2, 0).isEmpty());
  recalc->recalculateAll();
  EXPECT_EQ(recalc->lastCount(), 2);
  EXPECT_EQ(number(0, 1, 0), 10);
  EXPECT_EQ(number(0, 2, 0), 11);

  change(0, 0, 0, numberCell(6));
  EXPECT_EQ(number(0, 2, 0), 11);
  recalc->setAutomatic(true);
  EXPECT_EQ(number(0, 2, 0), 13);
}

TEST_F(FormulaRecalcTest, VolatileFunctionsRecalculateEveryTime) {
  book.page(0).setCell(0, 0, formulaCell(QStringLiteral("=RAND()")));
  book.page(0).setCell(0, 1, formulaCell(QStringLiteral("=A1*0+TODAY()")));
  book.page(0).setCell(0, 2, formulaCell(QStringLiteral("=NOW()-TODAY()")));
  book.page(0).setCell(0, 3, formulaCell(QStringLiteral("=A2+1")));
  book.page(0).setCell(0, 4, formulaCell(QStringLiteral("=5")));
  recalc = std::make_unique<FormulaRecalc>(book);
  const double first = number(0, 0, 0);
  EXPECT_GE(first, 0);
  EXPECT_LT(first, 1);
  const double today = number(0, 0, 1);
  // Today and the day before, should the test run across midnight.
  const double expected = QDate(1899, 12, 30).daysTo(QDate::currentDate());
  EXPECT_TRUE(today == expected || today == expected - 1) << today;
  const double fraction = number(0, 0, 2);
  EXPECT_GE(fraction, 0);
  EXPECT_LT(fraction, 1);

  // An unrelated change still recalculates the volatile cells and their readers.
  change(0, 5, 5, numberCell(1));
  EXPECT_EQ(recalc->lastCount(), 4);
}

TEST_F(FormulaRecalcTest, FormulasInTheLocaleSyntax) {
  book.page(0).setCell(0, 0, numberCell(2.5));
  book.page(0).setCell(1, 0, formulaCell(QStringLiteral("=ROUND(A1*1,5;0)")));
  recalc = std::make_unique<FormulaRecalc>(book, FormulaSyntax::forLocale(QLocale(QLocale::German, QLocale::Germany)));
  EXPECT_EQ(number(0, 1, 0), 4);
}

// Sums over one column come from kept running sums where they are exact:
// each must be the very double SUM gives adding the cells one by one from
// the top, over columns of whole numbers, of halves and quarters, of
// decimals that do not add exactly, of numbers too large to add exactly,
// of cancelling signs, with empty, text and error cells, with formulas
// inside the summed column, before and after edits of every kind.
TEST_F(FormulaRecalcTest, ColumnSumsEqualAPlainLoopAfterEdits) {
  constexpr int kRows = 300;
  const auto columnValue = [](int column, int row) -> double {
    switch (column) {
      case 0: return row % 7 - 3;                              // whole numbers, both signs
      case 1: return (row % 97) * 0.25 + 1;                    // quarters
      case 2: return 0.1 * (row % 13) + 0.01;                  // decimals
      case 3: return row % 2 ? std::ldexp(1.0, 53) : 1;        // past 2^53 of one unit
      case 4: return row % 2 ? std::ldexp(1.0, -40) : 3e-300;  // far apart scales
      default: return row % 3 ? std::ldexp(1.5, 60) : -std::ldexp(1.5, 60);
    }
  };
  constexpr int kColumns = 6;
  SheetCell text;
  text.value = SheetValue::fromText(QStringLiteral("note"));
  for (int column = 0; column < kColumns; ++column) {
    for (int row = 0; row < kRows; ++row) {
      if (row % 23 == 5)
        continue;  // empty
      book.page(0).setCell(column, row, numberCell(columnValue(column, row)));
    }
  }
  // A formula inside a summed column, read by the sums below it.
  book.page(0).setCell(1, 150, formulaCell(QStringLiteral("=SUM(B1:B150)")));
  struct Range {
    int column, top, bottom;
  };
  std::vector<Range> ranges;
  for (int column = 0; column < kColumns; ++column) {
    // Overlapping sums of every length, last rows first and first rows last,
    // one reaching the last row, one of a single cell.
    for (int top = kRows - 20; top >= 0; top -= 7)
      ranges.push_back({column, top, top + (top % 5) * 4});
    ranges.push_back({column, 0, kRows - 1});
    ranges.push_back({column, 42, 42});
  }
  const int firstFormulaColumn = 10;
  for (int n = 0; n < int(ranges.size()); ++n) {
    const Range& range = ranges[size_t(n)];
    const QChar letter(QLatin1Char(char('A' + range.column)));
    const QString text = QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(range.top + 1).arg(range.bottom + 1);
    book.page(0).setCell(firstFormulaColumn + n / 200, n % 200, formulaCell(text));
  }
  const auto expectPlainSums = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int n = 0; n < int(ranges.size()); ++n) {
      const Range& range = ranges[size_t(n)];
      const SheetValue got = value(0, firstFormulaColumn + n / 200, n % 200);
      // The plain loop where the range holds only numbers and empty cells,
      // the evaluator alone over the book otherwise.
      double sum = 0;
      bool plain = true;
      for (int row = range.top; row <= range.bottom; ++row) {
        const SheetValue cell = value(0, range.column, row);
        if (cell.kind == SheetValue::Kind::Number)
          sum += cell.number;
        else if (cell.kind != SheetValue::Kind::Empty)
          plain = false;
      }
      if (plain) {
        ASSERT_EQ(got.kind, SheetValue::Kind::Number) << "range " << n;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(got.number), std::bit_cast<std::uint64_t>(sum))
            << "range " << n << " column " << range.column << " rows " << range.top << "-" << range.bottom << ": "
            << got.number << " against " << sum;
      } else {
        const ParsedFormula parsed = parseFormula(book.page(0).cell(firstFormulaColumn + n / 200, n % 200).formula,
                                                  FormulaSyntax());
        ASSERT_TRUE(parsed.root);
        EXPECT_TRUE(got == evaluateFormula(*parsed.root, book, {0, firstFormulaColumn + n / 200, n % 200}))
            << "range " << n;
      }
    }
  };
  // A formula inside a column that sums further down reach past before it
  // is evaluated (G3), and a sum reading it (Q261).
  book.page(0).setCell(7, 0, numberCell(5));
  book.page(0).setCell(6, 2, formulaCell(QStringLiteral("=H1*2")));
  for (int row = 0; row < 20; ++row)
    book.page(0).setCell(6, 3 + row, numberCell(row));
  for (int row = 250; row < 256; ++row)
    book.page(0).setCell(16, row, formulaCell(QStringLiteral("=SUM(G10:G20)")));
  book.page(0).setCell(16, 260, formulaCell(QStringLiteral("=SUM(G1:G5)")));
  const auto expectInnerFormulaRead = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_EQ(number(0, 16, 260), number(0, 7, 0) * 2 + 0 + 1);
    EXPECT_EQ(number(0, 16, 250), 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16);
  };
  recalc = std::make_unique<FormulaRecalc>(book);
  expectPlainSums("first recalculation");
  expectInnerFormulaRead("first recalculation");
  change(0, 7, 0, numberCell(8));
  expectInnerFormulaRead("after the formula's cell changed");
  // The decimals and the numbers past 2^53 do not add up to what their
  // running sums give: the sums there were added one by one.
  recalc->recalculateAll();
  expectPlainSums("recalculated again");
  change(0, 0, 100, numberCell(0.3));
  expectPlainSums("a whole number became a decimal");
  change(0, 1, 7, numberCell(-26.5));
  expectPlainSums("a quarter changed");
  change(0, 1, 60, text);
  expectPlainSums("a number became text");
  SheetCell error;
  error.value = SheetValue::fromError(SheetError::DivZero);
  change(0, 1, 61, error);
  expectPlainSums("a number became an error");
  change(0, 1, 61, SheetCell());
  change(0, 1, 60, SheetCell());
  change(0, 2, 30, numberCell(4));
  expectPlainSums("cells emptied");
  change(0, 1, 140, formulaCell(QStringLiteral("=B1*0.1")));
  expectPlainSums("a formula giving a decimal inside a summed column");
  recalc->recalculateAll();
  expectPlainSums("recalculated after the edits");
}

// A recalculation keeps what it read while no page changed; cells changed
// behind its back (no cellsChanged), a page put back from a copy or moved
// away are read again: every formula then gives what a new graph over a
// copy of the book gives.
TEST_F(FormulaRecalcTest, ARecalculationReadsAgainWhatChangedUntold) {
  constexpr int kRows = 120;
  for (int row = 0; row < kRows; ++row) {
    book.page(0).setCell(0, row, numberCell((row % 9) * 0.5));
    book.page(0).setCell(2, row, formulaCell(QStringLiteral("=SUM(A%1:A%2)").arg(row + 1).arg(row + 20)));
  }
  book.page(1).setCell(0, 0, formulaCell(QStringLiteral("=SUM(Page1!A1:A100)")));
  book.page(1).setCell(0, 1, formulaCell(QStringLiteral("=SUM(Page1!C1:C50)")));
  recalc = std::make_unique<FormulaRecalc>(book);
  const auto expectAsANewGraph = [&](const char* when) {
    SCOPED_TRACE(when);
    recalc->recalculateAll();
    SheetBook reference;
    for (int page = 0; page < book.pageCount(); ++page) {
      reference.addPage(book.page(page).name());
      reference.page(page) = book.page(page);
    }
    FormulaRecalc fresh(reference);
    for (int page = 0; page < book.pageCount(); ++page) {
      book.page(page).forEachCell([&](int column, int row, const SheetCell& cell) {
        if (cell.isFormula()) {
          EXPECT_TRUE(cell.value == reference.page(page).cell(column, row).value)
              << "page " << page << " column " << column << " row " << row;
        }
      });
    }
  };
  expectAsANewGraph("nothing changed");
  const SheetPage before = book.page(0);
  struct Case {
    const char* what;
    std::function<void()> untold;
  };
  const Case cases[] = {
      {"a number set", [&] { book.page(0).setCell(0, 10, numberCell(1000.25)); }},
      {"a number cleared", [&] { book.page(0).clearCell(0, 11); }},
      {"a number became text", [&] {
         SheetCell text;
         text.value = SheetValue::fromText(QStringLiteral("x"));
         book.page(0).setCell(0, 12, text);
       }},
      {"a formula's value overwritten", [&] {
         SheetCell wrong = book.page(0).cell(2, 5);
         wrong.value = SheetValue::fromNumber(-1);
         book.page(0).setCell(2, 5, wrong);
       }},
      {"the page put back from a copy", [&] { book.page(0) = before; }},
      {"the page moved away and back", [&] {
         SheetPage away = std::move(book.page(0));
         book.page(0) = std::move(away);
         book.page(0).setCell(0, 3, numberCell(7));
       }},
  };
  for (const Case& c : cases) {
    c.untold();
    expectAsANewGraph(c.what);
    expectAsANewGraph(c.what);  // and once more with nothing changed
  }
}

}  // namespace
}  // namespace zentavo::spreadsheet

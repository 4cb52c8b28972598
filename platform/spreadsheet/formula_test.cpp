/*
 * Checks the formula parser, printer and evaluator against fixed expectations and against each
 * other. Parser and printer tests mostly go through `roundTrip`, which turns a text into a tree
 * and the tree back into a text, so one string comparison covers both directions; where the
 * printed form would hide a mistake, the tree itself is inspected. The evaluator tests share a
 * fixture that fills a small two-page book and compare results as tagged strings or, for plain
 * arithmetic, with numbers computed by a Python process. A refused parse becomes an error text or
 * an error value, so refusals can stand in the same tables as results.
 */
#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/formula_eval.h"
#include "platform/spreadsheet/sheet_book.h"
#include "platform/spreadsheet/sheet_page.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cmath>

namespace zentavo::spreadsheet {
namespace {

// The default syntax, on which the English cases rely: a comma between arguments and a point in
// decimals, as in `=ROUND(1.25,1)`.
const FormulaSyntax kEnglish;

// The printed form of a formula, or "!" and the error when it is refused.
QString roundTrip(const QString& text, const FormulaSyntax& syntax = kEnglish) {
  const ParsedFormula parsed = parseFormula(text, syntax);
  // A null root marks a refusal, and only then is the error read. The "!" keeps a refusal apart
  // from an accepted formula, whose printed form starts with "=".
  if (!parsed.root)
    return QLatin1Char('!') + sheetErrorText(parsed.error);
  return formulaText(*parsed.root, syntax);
}

// Each text is already in the printer's own form, so it must come back unchanged. The inner
// parentheses of `SUM((A1:A3,C1:C3))` have to survive, since without them the comma would separate
// two arguments instead of joining two ranges.
TEST(FormulaParser, PrintsBackWhatWasTyped) {
  const char* const cases[] = {
      "=SUM(A1:B5)*2",
      "=IF(C3>100,\"High\",\"Low\")",
      "='Last Year'!B7-B7",
      "=VLOOKUP(A2,Prices,2,FALSE)",
      "=$A$1+A$1+$A1+IV65536",
      "=SUM(A:C)+SUM($2:$4)",
      "='A:C'!B2",
      "=Page2!A1&\"say \"\"hi\"\"\"",
      "=-2^2%",
      "=(1+2)*3",
      "=SUM((A1:A3,C1:C3))",
      "=SUM(A1:C3 B2:D4)",
      "=SUM(A1:C3 2:3)",
      "=SUM($2:$4 B:B 3:3)",
      "=#N/A+#DIV/0!",
      "=IF(A1,,2)",
      "=1.5e+20<>TRUE",
      "=PI()",
      "='It''s'!A1",
      "='A1'!A1",
  };
  for (const char* text : cases)
    EXPECT_EQ(roundTrip(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
}

// The loosest operator ends up at the root: Equal holds Concat, which holds Add, whose right side
// is Multiply, whose right side is Power.
TEST(FormulaParser, TreeFollowsPrecedence) {
  // Printed without its parentheses, the tree would hide the binding; so
  // look at the shape.
  const ParsedFormula parsed = parseFormula(QStringLiteral("=1+2*3^2&\"x\"=\"7x\""), kEnglish);
  ASSERT_TRUE(parsed.root);
  const FormulaNode& root = *parsed.root;
  ASSERT_EQ(root.op, FormulaOp::Equal);
  ASSERT_EQ(root.args[0]->op, FormulaOp::Concat);
  const FormulaNode& sum = *root.args[0]->args[0];
  ASSERT_EQ(sum.op, FormulaOp::Add);
  ASSERT_EQ(sum.args[1]->op, FormulaOp::Multiply);
  EXPECT_EQ(sum.args[1]->args[1]->op, FormulaOp::Power);

  const ParsedFormula ref = parseFormula(QStringLiteral("=$B3:C$4"), kEnglish);
  ASSERT_TRUE(ref.root);
  EXPECT_EQ(ref.root->kind, FormulaNode::Kind::Reference);
  // Column and row count from zero, followed by the "$" flags of column and row: `$B3` is column
  // 1, row 2, with only the column fixed.
  EXPECT_EQ(ref.root->first, (FormulaCellRef{1, 2, true, false}));
  EXPECT_EQ(ref.root->last, (FormulaCellRef{2, 3, false, true}));
}

// The table also holds two texts that are accepted. Column IV and row 65536 are the last ones, so
// `IW1` and `A65537` lie just past the grid, parse as names and print back as typed.
TEST(FormulaParser, RefusesBrokenAndBoundlessTexts) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"=1+", "!#NAME?"},       {"=SUM(1,2", "!#NAME?"}, {"=\"open", "!#NAME?"},
      {"=A1:", "!#NAME?"},      {"=1 2", "!#NAME?"},     {"=IW1", "=IW1"},  // a name, not a cell
      {"=A65537", "=A65537"},   {"='x'", "!#NAME?"},     {"=#BAD!", "!#NAME?"},
      {"=1..2", "!#NAME?"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(roundTrip(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;

  // These texts are well formed, so #VALUE! in place of #NAME? shows that the depth of nesting is
  // what gets refused. Parentheses, prefix signs and function calls are each tried on their own.
  const QString deep = QStringLiteral("=") + QString(10000, QLatin1Char('(')) + QLatin1Char('1') +
                       QString(10000, QLatin1Char(')'));
  EXPECT_EQ(roundTrip(deep), QStringLiteral("!#VALUE!"));
  EXPECT_EQ(roundTrip(QStringLiteral("=") + QString(10000, QLatin1Char('-')) + QLatin1Char('1')),
            QStringLiteral("!#VALUE!"));
  QString calls = QStringLiteral("=");
  for (int i = 0; i < 5000; ++i) calls += QStringLiteral("ABS(");
  EXPECT_EQ(roundTrip(calls + QLatin1Char('1') + QString(5000, QLatin1Char(')'))), QStringLiteral("!#VALUE!"));
}

// With the comma taken by decimals, the semicolon separates arguments and also joins ranges, as in
// `SUM((A1;B2))`.
TEST(FormulaParser, GermanLocaleSeparatesWithSemicolons) {
  const FormulaSyntax german = FormulaSyntax::forLocale(QLocale(QStringLiteral("de_DE")));
  EXPECT_EQ(german.list, QLatin1Char(';'));
  EXPECT_EQ(german.decimal, QLatin1Char(','));
  EXPECT_EQ(roundTrip(QStringLiteral("=ROUND(1,5;0)+SUM((A1;B2))"), german), QStringLiteral("=ROUND(1,5;0)+SUM((A1;B2))"));
  // Parsed with one syntax and printed with another: the separators come from the syntax given to
  // the printer, so `1,25;1` turns into `1.25,1`.
  const ParsedFormula parsed = parseFormula(QStringLiteral("=ROUND(1,25;1)"), german);
  ASSERT_TRUE(parsed.root);
  EXPECT_EQ(formulaText(*parsed.root, kEnglish), QStringLiteral("=ROUND(1.25,1)"));
  EXPECT_EQ(FormulaSyntax::forLocale(QLocale(QStringLiteral("en_US"))).list, QLatin1Char(','));
  // A number with a decimal comma after a colon is no range of whole rows.
  EXPECT_EQ(roundTrip(QStringLiteral("=5:1,25"), german), QStringLiteral("=5 :1,25"));
  // The form with the blank must be stable: reading it again yields the same text. The true row
  // range in the next check gets no blank.
  EXPECT_EQ(roundTrip(QStringLiteral("=5 :1,25"), german), QStringLiteral("=5 :1,25"));
  EXPECT_EQ(roundTrip(QStringLiteral("=SUM(5:7)"), german), QStringLiteral("=SUM(5:7)"));
}

// GoogleTest builds a new fixture for each test, so changes to the book do not carry over. Column
// A mixes all value kinds to show how ranges treat them: of A1:A7, COUNT takes the 2 numbers,
// COUNTA the 6 filled cells and COUNTBLANK the 1 empty one.
class FormulaEval : public ::testing::Test {
 protected:
  // The pages come first because `put` addresses them by index: "Sheet1" is 0 and "Last Year" is
  // 1.
  void SetUp() override {
    book_.addPage(QStringLiteral("Sheet1"));
    book_.addPage(QStringLiteral("Last Year"));
    put(0, 0, 0, SheetValue::fromNumber(3));                  // A1
    put(0, 0, 1, SheetValue::fromNumber(4.5));                // A2
    put(0, 0, 2, SheetValue::fromText(QStringLiteral("12")));  // A3, a text that reads as a number
    put(0, 0, 3, SheetValue::fromBoolean(true));              // A4
    put(0, 0, 4, SheetValue::fromText(QStringLiteral("word")));// A5
    // A6 empty
    put(0, 0, 6, SheetValue::fromError(SheetError::NA));      // A7
    put(0, 1, 0, SheetValue::fromNumber(-2));                 // B1
    put(0, 1, 1, SheetValue::fromNumber(10));                 // B2
    put(0, 2, 0, SheetValue::fromText(QStringLiteral("  a  b ")));  // C1
    put(1, 1, 6, SheetValue::fromNumber(100));       // 'Last Year'!B7
    // The rectangle is given by zero-based corners, both included, so the name covers A1:B2 and
    // SUM(Prices) is 3 + 4.5 - 2 + 10 = 15.5.
    book_.defineName({QStringLiteral("Prices"), 0, {0, 0, 1, 1}});
  }

  // Takes the column before the row, both from zero: `put(1, 1, 6, ...)` fills B7 of the second
  // page.
  void put(int page, int column, int row, const SheetValue& value) {
    SheetCell cell;
    cell.value = value;
    book_.page(page).setCell(column, row, cell);
  }

  // The default place is F2 of the first page. Its row matters where a single value is taken from
  // a range: `=A1:A2` gives A2, 4.5.
  SheetValue eval(const QString& text, FormulaPlace place = {0, 5, 1}) {
    const ParsedFormula parsed = parseFormula(text, kEnglish);
    if (!parsed.root)
      return SheetValue::fromError(parsed.error);
    return evaluateFormula(*parsed.root, book_, place);
  }

  SheetBook book_;
};

// The prefixes keep the number 12 and the text "12" apart. Fifteen significant digits hide the
// last rounding error of a double, so 0.1+0.2 shows as "n:0.3".
QString shown(const SheetValue& v) {
  switch (v.kind) {
    case SheetValue::Kind::Number: return QStringLiteral("n:") + QString::number(v.number, 'g', 15);
    case SheetValue::Kind::Text: return QStringLiteral("t:") + v.text;
    case SheetValue::Kind::Boolean: return v.truth ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case SheetValue::Kind::Error: return sheetErrorText(v.error);
    case SheetValue::Kind::Empty: break;
  }
  return QStringLiteral("empty");
}

// Some rules differ from common programming languages. A minus sign binds tighter than "^", so
// `-2^2` is (-2)^2 = 4, and "^" groups from the left, so `2^3^2` is 8^2 = 64. In comparisons any
// number is below any text, and any text below a truth value.
TEST_F(FormulaEval, OperatorsAndFunctions) {
  // Expected values as the file format defines them.
  const struct {
    const char* formula;
    // Written in the notation of `shown`.
    const char* expected;
  } cases[] = {
      {"=1+2*3", "n:7"},
      {"=-2^2", "n:4"},
      {"=2^3^2", "n:64"},
      {"=50%*A1", "n:1.5"},
      {"=A1+A3", "n:15"},            // a text that reads as a number
      {"=A1+A5", "#VALUE!"},
      {"=A1+A6", "n:3"},             // empty as 0
      {"=A6&\"x\"", "t:x"},          // empty as ""
      {"=A4+1", "n:2"},
      {"=A7+1", "#N/A"},
      {"=1/0", "#DIV/0!"},
      {"=0^0", "#NUM!"},
      {"=(-8)^(1/3)", "#NUM!"},
      {"=1e308*10", "#NUM!"},
      {"=A1&A2&TRUE", "t:34.5TRUE"},
      {"=0.1+0.2", "n:0.3"},
      {"=\"abc\"=\"ABC\"", "TRUE"},
      {"=\"a\"<\"b\"", "TRUE"},
      {"=1<\"a\"", "TRUE"},
      {"=\"z\"<TRUE", "TRUE"},
      {"=A6=0", "TRUE"},
      {"=A6=\"\"", "TRUE"},
      {"=A1:A2", "n:4.5"},           // the formula's row (row 2) of a column range
      {"=A1:B1", "#VALUE!"},         // row 2 is not in a one-row range at row 1
      {"='Last Year'!B7-B2", "n:90"},
      {"=Missing!A1", "#REF!"},
      {"=SUM(Prices)", "n:15.5"},
      {"=Unknown", "#NAME?"},
      {"=SUM(A1:B2)*2", "n:31"},
      {"=SUM(A1:A6)", "n:7.5"},      // texts and truth values in ranges are skipped
      {"=SUM(A1,\"12\",TRUE)", "n:16"},
      {"=SUM(A1,\"x\")", "#VALUE!"},
      {"=SUM(A1:A7)", "#N/A"},
      {"=SUM(A:A)", "#N/A"},
      {"=SUM(1:1)", "n:1"},
      {"=SUM((A1,B1:B2))", "n:11"},
      {"=SUM(A1:B2 B1:B5)", "n:8"},
      {"=SUM(A1 B2)", "#NULL!"},
      {"=AVERAGE(A1:A2)", "n:3.75"},
      {"=AVERAGE(A5:A6)", "#DIV/0!"},
      {"=MIN(A1:B2)", "n:-2"},
      {"=MAX(A5:A6)", "n:0"},
      {"=PRODUCT(A1:B2)", "n:-270"},
      {"=COUNT(A1:A7)", "n:2"},
      {"=COUNT(1,\"2\",\"x\",TRUE)", "n:3"},
      {"=COUNTA(A1:A7)", "n:6"},
      {"=COUNTBLANK(A1:A7)", "n:1"},
      {"=ABS(B1)", "n:2"},
      {"=INT(-2.5)", "n:-3"},
      {"=TRUNC(-2.56,1)", "n:-2.5"},
      {"=MOD(-7,3)", "n:2"},
      {"=MOD(7,-3)", "n:-2"},
      {"=MOD(1,0)", "#DIV/0!"},
      {"=ROUND(2.675,2)", "n:2.68"},
      {"=ROUND(-2.5,0)", "n:-3"},
      {"=ROUND(1234.5,-2)", "n:1200"},
      {"=ROUNDUP(1.01,1)", "n:1.1"},
      {"=ROUNDDOWN(-1.99,0)", "n:-1"},
      {"=SQRT(-1)", "#NUM!"},
      {"=POWER(2,10)", "n:1024"},
      {"=LN(0)", "#NUM!"},
      {"=LOG(8,2)", "n:3"},
      {"=LOG(100)", "n:2"},
      {"=LOG10(1000)", "n:3"},
      {"=SIGN(-0.1)", "n:-1"},
      {"=IF(A1>5,1)", "FALSE"},
      {"=IF(A1<5,\"yes\",\"no\")", "t:yes"},
      {"=IF(A1<5,,1)", "n:0"},
      {"=IF(A5,1,2)", "#VALUE!"},
      {"=IF(A7,1,2)", "#N/A"},
      {"=AND(A1:A6)", "TRUE"},
      {"=AND(TRUE,0)", "FALSE"},
      {"=OR(A5:A6)", "#VALUE!"},
      {"=OR(0,\"true\")", "TRUE"},
      {"=NOT(A6)", "TRUE"},
      {"=ISBLANK(A6)", "TRUE"},
      {"=ISNUMBER(A3)", "FALSE"},
      {"=ISTEXT(A3)", "TRUE"},
      {"=ISERROR(1/0)", "TRUE"},
      {"=ISNA(A7)", "TRUE"},
      {"=ISNA(1/0)", "FALSE"},
      {"=NA()", "#N/A"},
      {"=LEN(A2)", "n:3"},
      {"=LEFT(\"abc\")", "t:a"},
      {"=LEFT(\"abc\",5)", "t:abc"},
      {"=RIGHT(\"abc\",2)", "t:bc"},
      {"=MID(\"abcdef\",2,3)", "t:bcd"},
      {"=MID(\"abc\",0,1)", "#VALUE!"},
      {"=UPPER(\"straße\")&LOWER(\"ABC\")", "t:STRASSEabc"},
      {"=TRIM(C1)", "t:a b"},
      {"=EXACT(\"a\",\"A\")", "FALSE"},
      {"=CONCATENATE(A1,\"-\",A4)", "t:3-TRUE"},
      {"=REPT(\"ab\",3)", "t:ababab"},
      {"=REPT(\"ab\",100000)", "#VALUE!"},
      {"=LEN(REPT(\"a\",20000)&REPT(\"a\",20000))", "#VALUE!"},
      {"=PI()", "n:3.14159265358979"},
      {"=TRUE()", "TRUE"},
      {"=ABS()", "#VALUE!"},
      {"=ABS(1,2)", "#VALUE!"},
      {"=NOSUCHFUNCTION(1)", "#NAME?"},
      {"=SUM(A1:IV65536)", "#VALUE!"},  // past the bound on the cells a function takes
      {"=SUM('Sheet1:Last Year'!B7)", "n:100"},
      {"=SUM('Sheet1:Last Year'!B1:B2)", "n:8"},
  };
  // Functions treat direct arguments and cells of a range differently: `SUM(A1,"12",TRUE)`
  // converts all three, 3 + 12 + 1 = 16, while `SUM(A1:A6)` takes only 3 + 4.5. A range of pages
  // adds the same cells of each page, so B1:B2 over both gives -2 + 10 and two empty cells, 8.
  for (const auto& c : cases)
    EXPECT_EQ(shown(eval(QString::fromUtf8(c.formula))), QString::fromUtf8(c.expected)) << c.formula;
}

// The formulas leave out the cases where the two languages group differently, such as `-2^2` or
// `2^3^2`, so only the arithmetic is compared.
TEST_F(FormulaEval, ArithmeticMatchesPython) {
  // Python evaluates the same arithmetic in IEEE doubles.
  const QStringList formulas = {
      QStringLiteral("1/3+2/7"), QStringLiteral("2.5*(3-7.25)/0.3"), QStringLiteral("10-2-3"),
      QStringLiteral("2^0.5*3"), QStringLiteral("-(4.1-1.05)*1e10"), QStringLiteral("123456789*987654321"),
      QStringLiteral("7/2^3-1"), QStringLiteral("1e-300*1e-10"), QStringLiteral("(1.1+2.2)*(3.3-4.4)/5.5"),
  };
  QStringList python;
  // The loop variable is a copy because `replace` changes the string in place, and `formulas` is
  // still needed with "^". In Python "^" would be exclusive or.
  for (QString f : formulas)
    python << f.replace(QLatin1Char('^'), QLatin1String("**"));
  QProcess process;
  // `float` turns whole results into doubles too, and `repr` prints enough digits to read the same
  // double back. That is what allows the exact comparison at the end.
  const QStringList arguments =
      QStringList{QStringLiteral("-c"), QStringLiteral("import sys\nfor e in sys.argv[1:]: print(repr(float(eval(e))))")} +
      python;
  process.start(QStringLiteral("/usr/bin/python3"), arguments);
  // Also false when the process could not be started, so this test needs Python at the path above.
  ASSERT_TRUE(process.waitForFinished(60000));
  const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  // An expression that raises an error ends the script early; the count must match before `lines`
  // is indexed.
  ASSERT_EQ(lines.size(), formulas.size());
  for (int i = 0; i < formulas.size(); ++i) {
    const SheetValue value = eval(QLatin1Char('=') + formulas[i]);
    ASSERT_EQ(value.kind, SheetValue::Kind::Number) << formulas[i].toStdString();
    EXPECT_EQ(value.number, lines[i].toDouble()) << formulas[i].toStdString();
  }
}

// After a range's ":" a plain page name would read back as the first of a
// range of pages, so the printer quotes it there; and a name or number that
// ends a range's left side keeps a blank before the ":", or the two would
// read back as whole columns (both fuzz finds).
TEST(FormulaPrinter, APageAfterARangesColonIsQuoted) {
  // These texts need not come back as typed, since the printer may add quotes or blanks. What must
  // hold is that a second pass no longer changes the first result.
  for (const char* text : {"=SU:B20B :B!1:15111:12", "=A1:Sales!B2", "=SUM(A1:Sales!B2%)", "=SU0B4:BA :v=SvU"}) {
    const QString once = roundTrip(QString::fromUtf8(text));
    EXPECT_EQ(roundTrip(once), once) << text;
  }
  EXPECT_EQ(roundTrip(QStringLiteral("=A1:Sales!B2")), QStringLiteral("=A1:'Sales'!B2"));
  EXPECT_EQ(roundTrip(QStringLiteral("=Sales!B2:C3")), QStringLiteral("=Sales!B2:C3"));
}

}  // namespace
}  // namespace zentavo::spreadsheet


namespace zentavo::spreadsheet {
namespace {

// A function name whose capital letters are longer than the name (U+03B0
// capitalises to three characters, two of them combining marks) keeps its
// case, so the printed formula parses again to the same text.
TEST(FormulaParser, ANameWhoseCapitalsAreLongerReadsBack) {
  for (const FormulaSyntax& syntax : {kEnglish, FormulaSyntax::forLocale(QLocale(QStringLiteral("de_DE")))}) {
    // The text has no leading "=" and must still be accepted. In the literal, the "q" ends the hex
    // escape because it is no hex digit.
    const QString printed = roundTrip(QString::fromUtf8("2+\xCE\xB0qnd(1)"), syntax);
    ASSERT_FALSE(printed.startsWith(QLatin1Char('!'))) << printed.toStdString();
    EXPECT_EQ(roundTrip(printed, syntax), printed);
  }
  // Ordinary names are still printed in capitals.
  EXPECT_EQ(roundTrip(QStringLiteral("=sum(1;2)"), FormulaSyntax::forLocale(QLocale(QStringLiteral("de_DE")))),
            QStringLiteral("=SUM(1;2)"));
}

}  // namespace
}  // namespace zentavo::spreadsheet

// Formulas: the expression tree a formula text parses into, the parser and
// the printer that gives the text back. The tree keeps references as they
// were written (relative or absolute, page names as text), so that the same
// tree can be evaluated in any cell and printed for editing. Formulas come
// from files too, so parsing is bounded: a text nested past
// kFormulaMaxDepth is refused with #VALUE! instead of exhausting the stack.
#pragma once

#include "platform/spreadsheet/sheet_cell.h"

#include <QLocale>
#include <QString>

#include <memory>
#include <vector>

namespace zentavo::spreadsheet {

inline constexpr int kFormulaMaxDepth = 300;
inline constexpr int kFormulaMaxLength = 8192;

// One corner of a reference. For a whole column `row` is -1 (and for a whole
// row `column` is -1); the parser gives both corners of such a range.
struct FormulaCellRef {
  int column = 0;
  int row = 0;
  bool absoluteColumn = false;
  bool absoluteRow = false;
  bool operator==(const FormulaCellRef& other) const = default;
};

enum class FormulaOp : std::uint8_t {
  // Two operands, loosest binding first.
  Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
  Concat,
  Add, Subtract,
  Multiply, Divide,
  Power,
  Union, Intersect, Range,
  // One operand.
  Negate, Plus, Percent,
  // Parentheses as written, so the text prints back as typed.
  Parens,
};

struct FormulaNode {
  enum class Kind : std::uint8_t {
    Number, Text, Boolean, Error,
    Reference,  // one cell or a rectangle: `first` and `last`
    Name,       // a defined name, by `text`
    Operator,   // `op` over `args`
    Function,   // `text` (upper case) over `args`
    Missing,    // an argument left out: "=IF(A1,,2)"
  };

  Kind kind = Kind::Number;
  double number = 0;
  bool truth = false;
  SheetError error = SheetError::Null;
  // A text constant, a name or a function name.
  QString text;
  // The page (or the first and last page of a range of pages) as written;
  // empty for the formula's own page.
  QString firstPage;
  QString lastPage;
  FormulaCellRef first;
  FormulaCellRef last;
  // True when the reference was written as one cell, not as a range.
  bool singleCell = true;
  // Whole rows ("1:3") or whole columns ("A:C"), printed without the
  // other axis.
  bool wholeRows = false;
  bool wholeColumns = false;
  FormulaOp op = FormulaOp::Add;
  std::vector<std::unique_ptr<FormulaNode>> args;
};

// The separators formulas use under a locale. Function arguments and unions
// are separated with "," unless the locale writes numbers with a decimal
// comma: then "," belongs to numbers and ";" separates.
struct FormulaSyntax {
  QChar decimal = QLatin1Char('.');
  QChar list = QLatin1Char(',');

  static FormulaSyntax forLocale(const QLocale& locale);
};

struct ParsedFormula {
  // Null when the text does not parse; `error` then says what the cell
  // shows ("#NAME?" for a text that is no formula, "#VALUE!" past a bound).
  std::unique_ptr<FormulaNode> root;
  SheetError error = SheetError::Name;
};

// Parses a formula text, with or without its leading "=".
ParsedFormula parseFormula(const QString& text, const FormulaSyntax& syntax);

// The formula's text with its leading "=", in the separators of `syntax`.
QString formulaText(const FormulaNode& root, const FormulaSyntax& syntax);

// "A", "Z", "AA", ... for a column from 0; "" when out of range.
QString columnLetters(int column);

}  // namespace zentavo::spreadsheet

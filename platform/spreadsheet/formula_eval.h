// Evaluation of a parsed formula in one cell of a book: the operators with
// the file format's conversions (empty cells as 0 or "", texts that read as
// numbers, errors passing through, a range intersected with the formula's
// row or column where one value is asked for) and the functions the
// evaluator calculates. A function it does not calculate gives #NAME?.
// Ranges a function takes and texts it builds are bounded, because
// formulas from files are outside input.
#pragma once

#include "platform/spreadsheet/formula.h"
#include "platform/spreadsheet/sheet_cell.h"

namespace zentavo::spreadsheet {

class SheetBook;

inline constexpr long long kFormulaMaxRangeCells = 2'000'000;
inline constexpr int kFormulaMaxTextLength = 32767;

// Where a formula is evaluated.
struct FormulaPlace {
  int page = 0;
  int column = 0;
  int row = 0;
};

SheetValue evaluateFormula(const FormulaNode& root, const SheetBook& book, const FormulaPlace& place);

// True when the evaluator calculates the function `name` (upper case).
bool formulaFunctionIsCalculated(const QString& name);

}  // namespace zentavo::spreadsheet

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

#include <cstdint>
#include <unordered_map>
#include <vector>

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

// The empty and number cells that formulas read through ranges, kept over
// one recalculation so that overlapping ranges look each cell up in its
// page once. Other cells (texts, truths, errors) are read from the page at
// every visit. The owner tells every cell it changes meanwhile.
class FormulaRangeCache {
 public:
  // Forgets the cell at (column, row) of `page`, which has changed.
  void forget(int page, int column, int row);

  enum class State : std::uint8_t { Unread, Empty, Number, Other };
  struct Entry {
    State state = State::Unread;
    double number = 0;
  };
  // The entries of one column of `page` for rows 0 through at least
  // `lastRow`, or null when that would keep more entries than the cache
  // holds.
  std::vector<Entry>* column(int page, int column, int lastRow);

 private:
  std::unordered_map<long long, std::vector<Entry>> columns_;
  long long entries_ = 0;
};

// With a cache, range reads go through it.
SheetValue evaluateFormula(const FormulaNode& root, const SheetBook& book, const FormulaPlace& place,
                           FormulaRangeCache* cache = nullptr);

// True when the evaluator calculates the function `name` (upper case).
bool formulaFunctionIsCalculated(const QString& name);

}  // namespace zentavo::spreadsheet

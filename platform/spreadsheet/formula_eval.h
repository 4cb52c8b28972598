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
#include <optional>
#include <unordered_map>
#include <vector>

namespace zentavo::spreadsheet {

class SheetBook;
class SheetPage;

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

  // The sum of the numbers in rows `top` through `bottom` of one column of
  // `sheet` (the page `page`), the double SUM gives adding them one by one
  // from the top; false when a cell there is neither empty nor a number or
  // the cache is full. Running sums down the column are kept, so that a
  // range takes its sum as the difference of two of them: only over rows
  // whose numbers are all whole multiples of one power of two with a total
  // under 2^53 of it, where every partial sum is exact and any order of
  // adding gives the same double. Other rows are added one by one.
  bool columnSum(const SheetPage& sheet, int page, int column, int top, int bottom, double* sum);

 private:
  // Running sums down a column: prefix[n] is the sum of its first n rows,
  // exact.
  struct ColumnSums {
    std::vector<double> prefix{0.0};
    // others[n]: how many of the first n rows hold neither an empty cell
    // nor a number.
    std::vector<int> others{0};
    // How many rows the ranges asked for and the sums have not used yet.
    long long budget = 0;
    // True once the column's entries were read in one pass over the page.
    bool read = false;
    // Every number so far is a whole multiple of 2^scale; their absolute
    // values add up to `total` of it.
    int scale = 0;
    bool anyNumber = false;
    std::uint64_t total = 0;
    // False once a row could not be added exactly: the sums stop there.
    bool exact = true;
  };
  static Entry entryOf(const SheetValue& value);
  static bool addExactly(ColumnSums* sums, double number);

  std::unordered_map<long long, std::vector<Entry>> columns_;
  std::unordered_map<long long, ColumnSums> sums_;
  // The column columnSum() read last, while kept.
  long long lastKey_ = -1;
  std::vector<Entry>* lastEntries_ = nullptr;
  ColumnSums* lastSums_ = nullptr;
  long long entries_ = 0;
};

// A formula that is a SUM over part of one column of its own page, such as
// "=SUM(A1:A100)": the commonest formula, which a cache adds up from its
// running sums.
struct FormulaColumnSum {
  int column = 0;
  int top = 0;
  int bottom = 0;
};
std::optional<FormulaColumnSum> formulaColumnSum(const FormulaNode& root);

// With a cache, range reads go through it. `sum` is what formulaColumnSum
// gave for `root`, when the caller kept it.
SheetValue evaluateFormula(const FormulaNode& root, const SheetBook& book, const FormulaPlace& place,
                           FormulaRangeCache* cache = nullptr, const std::optional<FormulaColumnSum>* sum = nullptr);

// True when the evaluator calculates the function `name` (upper case).
bool formulaFunctionIsCalculated(const QString& name);

}  // namespace zentavo::spreadsheet

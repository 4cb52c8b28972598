// Recalculating 10,000 formulas, each the sum of a range of 100 cells
// ("=SUM(A1:A100)", "=SUM(A2:A101)", ...), beside the same sums computed by
// a plain loop over the same values in a vector, in the same run: the cost
// of the graph and the evaluator over the arithmetic.
//
// Counters: ratio = our time / the loop's time (best iteration of each).
#include "bench/quick.h"
#include "platform/spreadsheet/formula_recalc.h"
#include "platform/spreadsheet/sheet_book.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

namespace zentavo::spreadsheet {
namespace {

constexpr int kRangeCells = 100;

int formulaCount() { return ruv::bench::Sized(10'000, 200); }

double valueAt(int row) { return (row % 97) * 0.25 + 1; }

template <typename Work>
double timed(Work work) {
  const auto begin = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void RecalculateRangeSumsBesideLoop(benchmark::State& state) {
  const int formulas = formulaCount();
  const int values = formulas + kRangeCells - 1;
  SheetBook book;
  book.addPage(QStringLiteral("Bench"));
  std::vector<double> plain;
  for (int row = 0; row < values; ++row) {
    SheetCell cell;
    cell.value = SheetValue::fromNumber(valueAt(row));
    book.page(0).setCell(0, row, cell);
    plain.push_back(valueAt(row));
  }
  for (int row = 0; row < formulas; ++row) {
    SheetCell cell;
    cell.formula = QStringLiteral("=SUM(A%1:A%2)").arg(row + 1).arg(row + kRangeCells);
    book.page(0).setCell(1, row, cell);
  }
  FormulaRecalc recalc(book);
  std::vector<double> sums(static_cast<std::size_t>(formulas));
  double bestOurs = std::numeric_limits<double>::max();
  double bestLoop = std::numeric_limits<double>::max();
  for (auto _ : state) {
    const double ours = timed([&] { recalc.recalculateAll(); });
    bestOurs = std::min(bestOurs, ours);
    state.SetIterationTime(ours);
    bestLoop = std::min(bestLoop, timed([&] {
                          for (int row = 0; row < formulas; ++row) {
                            double sum = 0;
                            for (int i = 0; i < kRangeCells; ++i) sum += plain[static_cast<std::size_t>(row + i)];
                            sums[static_cast<std::size_t>(row)] = sum;
                          }
                          benchmark::DoNotOptimize(sums.data());
                          benchmark::ClobberMemory();
                        }));
  }
  // Both sides give the same sums.
  for (int row = 0; row < formulas; ++row) {
    if (book.page(0).cell(1, row).value.number != sums[static_cast<std::size_t>(row)]) {
      state.SkipWithError("the recalculated sums differ from the loop's");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * formulas);
  state.SetLabel("recalculation of range sums beside a plain loop");
  state.counters["ratio"] = bestOurs / bestLoop;
}
BENCHMARK(RecalculateRangeSumsBesideLoop)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentavo::spreadsheet

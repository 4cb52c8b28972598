// 100,000 cells (1,000 rows by 100 columns, numbers and texts taking turns)
// set on one page and read back in row order, beside a QStandardItemModel
// of the same size doing the same in the same run. Arg 0 fills the page's
// store directly, as a reader does; arg 1 goes through the book's editing
// command, each cell a step of the history.
//
// Counters: ratio = our time / the model's time (best iteration of each);
// memory_ratio = the heap our page holds / the heap the model holds, both
// measured as the growth of the allocator's bytes in use while filling;
// page_MB and model_MB are those two figures.
#include "bench/quick.h"
#include "platform/spreadsheet/sheet_book.h"

#include <QStandardItemModel>
#include <QString>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <vector>

namespace zentavo::spreadsheet {
namespace {

constexpr int kColumns = 100;

int rowCount() { return ruv::bench::Sized(1000, 20); }

std::size_t heapInUse() { return mallinfo2().uordblks; }

// The texts are made once, outside the timing, as a reader would have them.
const std::vector<QString>& texts() {
  static const std::vector<QString> made = [] {
    std::vector<QString> all;
    for (int i = 0; i < 1000 * kColumns; ++i) all.push_back(QStringLiteral("text %1").arg(i));
    return all;
  }();
  return made;
}

bool isText(int column, int row) { return (column + row) % 2 == 1; }

double fillPage(SheetBook* book, bool throughCommands) {
  const int rows = rowCount();
  SheetPage& page = book->page(0);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      SheetCell cell;
      cell.value = isText(column, row) ? SheetValue::fromText(texts()[row * kColumns + column])
                                       : SheetValue::fromNumber(row * 0.5 + column);
      if (throughCommands) {
        book->setCell(0, column, row, cell);
      } else {
        page.setCell(column, row, cell);
      }
    }
  }
  double sum = 0;
  page.forEachCell([&](int, int, const SheetCell& cell) {
    sum += cell.value.kind == SheetValue::Kind::Number ? cell.value.number : cell.value.text.size();
  });
  return sum;
}

double fillModel(QStandardItemModel* model) {
  const int rows = rowCount();
  model->setRowCount(rows);
  model->setColumnCount(kColumns);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const QVariant value = isText(column, row) ? QVariant(texts()[row * kColumns + column])
                                                 : QVariant(row * 0.5 + column);
      model->setItem(row, column, new QStandardItem);
      model->item(row, column)->setData(value, Qt::DisplayRole);
    }
  }
  double sum = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const QVariant value = model->item(row, column)->data(Qt::DisplayRole);
      sum += value.typeId() == QMetaType::Double ? value.toDouble() : value.toString().size();
    }
  }
  return sum;
}

template <typename Fill>
double timed(Fill fill, std::size_t* heap) {
  const std::size_t start = heapInUse();
  const auto begin = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(fill());
  const auto end = std::chrono::steady_clock::now();
  *heap = heapInUse() - start;
  return std::chrono::duration<double>(end - begin).count();
}

void SetAndReadCellsBesideItemModel(benchmark::State& state) {
  const bool throughCommands = state.range(0) == 1;
  texts();
  double bestOurs = std::numeric_limits<double>::max();
  double bestModel = std::numeric_limits<double>::max();
  std::size_t pageHeap = 0;
  std::size_t modelHeap = 0;
  for (auto _ : state) {
    {
      auto book = std::make_unique<SheetBook>();
      book->addPage(QStringLiteral("Bench"));
      const double seconds = timed([&] { return fillPage(book.get(), throughCommands); }, &pageHeap);
      bestOurs = std::min(bestOurs, seconds);
      state.SetIterationTime(seconds);
    }
    {
      auto model = std::make_unique<QStandardItemModel>();
      bestModel = std::min(bestModel, timed([&] { return fillModel(model.get()); }, &modelHeap));
    }
  }
  state.SetItemsProcessed(state.iterations() * rowCount() * kColumns);
  state.SetLabel(throughCommands ? "book commands with history beside QStandardItemModel"
                                 : "page store beside QStandardItemModel");
  state.counters["ratio"] = bestOurs / bestModel;
  state.counters["memory_ratio"] = modelHeap == 0 ? 0.0 : double(pageHeap) / double(modelHeap);
  state.counters["page_MB"] = double(pageHeap) / (1024.0 * 1024.0);
  state.counters["model_MB"] = double(modelHeap) / (1024.0 * 1024.0);
}
BENCHMARK(SetAndReadCellsBesideItemModel)
    ->ArgName("commands")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentavo::spreadsheet

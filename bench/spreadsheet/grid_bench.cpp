// Painting the grid: a viewport of 40 columns by 100 rows of styled cells
// (fonts, text colours, fills and borders, numbers through their formats)
// scrolled through a page of 10,000 rows a viewport at a time and painted
// at each stop, beside a QTableView over a QStandardItemModel holding the
// same texts and colours doing the same, in the same run.
//
// Counter: ratio = our time / the item model view's time (best iteration
// of each).
#include "bench/quick.h"
#include "platform/spreadsheet/grid/sheet_grid.h"
#include "platform/spreadsheet/grid/sheet_table_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zentavo::spreadsheet {
namespace {

constexpr int kGridColumns = 40;
constexpr int kViewportRows = 100;

int pageRows() { return ruv::bench::Sized(10000, 300); }

QApplication& application() {
  static int argc = 1;
  static char name[] = "spreadsheet_bench";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Kept to the very end: torn down among the other exit handlers it
  // would outlive the input devices it owns.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Every fourth cell a text, the others numbers; four styles taking turns.
bool isGridText(int column, int row) { return (column + row) % 4 == 0; }
QString gridTextOf(int column, int row) { return QStringLiteral("item %1.%2").arg(row).arg(column); }
double gridNumberOf(int column, int row) { return row * 1.25 + column; }
int styleKind(int column, int row) { return (column * 3 + row) % 4; }
constexpr int kTextColours[] = {0, 2, 10, 9};
constexpr int kFillColours[] = {kAutomaticColour, 5, 14, 41};

void fillBook(SheetBook* book) {
  book->addPage(QStringLiteral("Bench"));
  int styles[4];
  for (int kind = 0; kind < 4; ++kind) {
    SheetStyle style;
    style.font.colour = kTextColours[kind];
    style.font.bold = kind == 1;
    style.brushBackground = kFillColours[kind];
    style.numberFormat = kind == 2 ? 4 : 0;
    if (kind == 3) style.bottom = {1, 0};
    styles[kind] = book->styles().intern(style);
  }
  SheetPage& page = book->page(0);
  for (int row = 0; row < pageRows(); ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      SheetCell cell;
      cell.value = isGridText(column, row) ? SheetValue::fromText(gridTextOf(column, row))
                                       : SheetValue::fromNumber(gridNumberOf(column, row));
      cell.style = styles[styleKind(column, row)];
      page.setCell(column, row, cell);
    }
  }
}

void fillModel(QStandardItemModel* model, const SheetBook& book) {
  model->setRowCount(pageRows());
  model->setColumnCount(kGridColumns);
  for (int row = 0; row < pageRows(); ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      auto* item = new QStandardItem;
      const int kind = styleKind(column, row);
      if (isGridText(column, row)) item->setText(gridTextOf(column, row));
      else item->setData(gridNumberOf(column, row), Qt::DisplayRole);
      item->setForeground(book.colour(kTextColours[kind]));
      if (kFillColours[kind] != kAutomaticColour) item->setBackground(book.colour(kFillColours[kind]));
      model->setItem(row, column, item);
    }
  }
}

// Scrolls `view` from the top to the bottom a viewport at a time, painting
// each stop into an image; the seconds it took.
double scrollAndPaint(QTableView* view) {
  QWidget* viewport = view->viewport();
  QImage image(viewport->size(), QImage::Format_RGB32);
  QScrollBar* bar = view->verticalScrollBar();
  const auto begin = std::chrono::steady_clock::now();
  for (int row = 0; row + kViewportRows <= pageRows(); row += kViewportRows) {
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtTop);
    QPainter painter(&image);
    viewport->render(&painter);
    benchmark::DoNotOptimize(bar->value());
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void sizeForViewport(QTableView* view) {
  view->horizontalHeader()->setDefaultSectionSize(SheetPage::kDefaultColumnWidth);
  view->verticalHeader()->setDefaultSectionSize(SheetPage::kDefaultRowHeight);
  view->verticalHeader()->setMinimumSectionSize(1);
  const int width = kGridColumns * SheetPage::kDefaultColumnWidth + view->verticalHeader()->sizeHint().width() + 40;
  const int height = kViewportRows * SheetPage::kDefaultRowHeight + view->horizontalHeader()->sizeHint().height() + 40;
  view->resize(width, height);
}

void PaintAndScrollBesideItemView(benchmark::State& state) {
  application();
  SheetBook book;
  fillBook(&book);
  SheetGrid grid(&book);
  grid.setShowCellTextBox(false);
  grid.setShowPageBar(false);
  sizeForViewport(grid.view());
  grid.resize(grid.view()->size());
  grid.show();

  QStandardItemModel model;
  fillModel(&model, book);
  QTableView other;
  other.setModel(&model);
  sizeForViewport(&other);
  other.show();
  QApplication::processEvents();

  double bestOurs = std::numeric_limits<double>::max();
  double bestOther = std::numeric_limits<double>::max();
  for (auto _ : state) {
    const double ours = scrollAndPaint(grid.view());
    bestOurs = std::min(bestOurs, ours);
    state.SetIterationTime(ours);
    bestOther = std::min(bestOther, scrollAndPaint(&other));
  }
  state.SetItemsProcessed(state.iterations() * pageRows() * kGridColumns);
  state.SetLabel("SheetGrid beside QTableView over QStandardItemModel");
  state.counters["ratio"] = bestOurs / bestOther;
  QTableView* view = grid.view();
  state.counters["viewport_columns"] = view->columnAt(view->viewport()->width() - 1) - view->columnAt(0) + 1;
  state.counters["viewport_rows"] = view->rowAt(view->viewport()->height() - 1) - view->rowAt(0) + 1;
}
BENCHMARK(PaintAndScrollBesideItemView)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zentavo::spreadsheet

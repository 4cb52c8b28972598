// Workbook files and the model. Reading: a file of 50 pages of 10,000
// numbers and texts (written by python3-xlwt) into the model, beside
// python3-xlrd opening the same file and walking its cells. Writing: the
// same cells from the model into a workbook file, beside Python's struct
// packing the same 500,000 cells into their records and writing them to a
// file (no workbook-writing library runs here).
// Counters: ratio = our time / the other's time (best iteration of each;
// the Python side is timed inside its own process, without the
// interpreter's start).
#include "bench/quick.h"
#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_read_error.h"
#include "sections/finance/xls/xls_record_reader.h"
#include "sections/finance/xls/xls_workbook_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>

namespace {

// With -c, sys.argv[0] is "-c", so the caller's arguments begin at index 1. Columns 2, 5 and 8
// hold texts, the other seven numbers: row 3, column 4 gives 3 * 10 + 4 + 0.5 = 34.5. kPack and
// the model built in WriteWorkbookBesideStructPacking repeat this pattern, so a change here
// belongs in all three.
const char kWrite[] = R"(
import sys, xlwt
pages, rows = int(sys.argv[2]), int(sys.argv[3])
book = xlwt.Workbook(encoding='utf-8')
for p in range(pages):
    sheet = book.add_sheet('Page %d' % p)
    for r in range(rows):
        for c in range(10):
            if c % 3 == 2:
                sheet.write(r, c, 'text %d %d' % (r, c))
            else:
                sheet.write(r, c, r * 10 + c + 0.5)
book.save(sys.argv[1])
)";

// The clock starts after the imports, so loading xlrd is not counted. Empty cells are left out of
// the count because the caller compares it with the model's cellCount(). The output is two fields
// parted by one space: seconds, then cells.
const char kWalk[] = R"(
import sys, time, xlrd
begin = time.perf_counter()
book = xlrd.open_workbook(sys.argv[1])
count = 0
for sheet in book.sheets():
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            if sheet.cell(r, c).ctype != xlrd.XL_CELL_EMPTY:
                count += 1
print(time.perf_counter() - begin, count)
)";

// The second field of each record is the length of what follows its four-byte head: 2 + 2 + 2 + 8
// = 14 for a number, 9 plus the encoded text for a text. "text 0 2" has 8 characters, so 16 bytes
// and a length of 25. Rows are packed as 16-bit values, so a row above 65535 makes struct raise
// and the script fail.
const char kPack[] = R"(
import struct, sys, time
path, pages, rows = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
begin = time.perf_counter()
out = bytearray()
for p in range(pages):
    for r in range(rows):
        for c in range(10):
            if c % 3 == 2:
                text = ('text %d %d' % (r, c)).encode('utf-16-le')
                out += struct.pack('<HHHHHHB', 0x0204, 9 + len(text), r, c, 15, len(text) // 2, 1) + text
            else:
                out += struct.pack('<HHHHHd', 0x0203, 14, r, c, 15, r * 10 + c + 0.5)
with open(path, 'wb') as f:
    f.write(out)
print(time.perf_counter() - begin, len(out))
)";

// Runs a script to its end and returns what it printed. A process that does not start, crashes,
// exits with a code other than 0 or takes longer than 600,000 ms (ten minutes) sets ok to false,
// so callers test ok before using the text.
QString python(const char* script, const QStringList& arguments, bool* ok) {
  QProcess process;
  process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
  *ok = process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
  // Trimming takes off the newline print adds, leaving just the fields for the callers to split.
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

void ReadWorkbookBesideXlrd(benchmark::State& state) {
  const int pages = ruv::bench::Sized(50, 2);
  const int rows = ruv::bench::Sized(1000, 20);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.xls"));
  bool ok = false;
  python(kWrite, {path, QString::number(pages), QString::number(rows)}, &ok);
  QFile file(path);
  if (!ok || !file.open(QIODevice::ReadOnly)) {
    state.SkipWithError("python3-xlwt could not write the workbook");
    return;
  }
  // Read once before the loop, so our time covers parsing from memory, while kWalk opens the file
  // by its path within its own timing.
  const QByteArray bytes = file.readAll();
  double bestOurs = std::numeric_limits<double>::max();
  double bestXlrd = std::numeric_limits<double>::max();
  int cells = 0;
  for (auto _ : state) {
    // A new book for each iteration, made before the clock starts, so no cells carry over into the
    // count.
    zentavo::spreadsheet::SheetBook book;
    const auto begin = std::chrono::steady_clock::now();
    try {
      zentavo::finance::xls::readXlsWorkbook(bytes, &book, {});
    } catch (const zentavo::finance::xls::XlsReadError& error) {
      state.SkipWithError(error.what());
      return;
    }
    const double ours = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(ours);
    bestOurs = std::min(bestOurs, ours);
    // Reset each time, so after the loop it holds the cells of one book, which the items figure
    // multiplies by the iterations.
    cells = 0;
    for (int p = 0; p < book.pageCount(); ++p) cells += book.page(p).cellCount();
    const QStringList walked = python(kWalk, {path}, &ok).split(QLatin1Char(' '));
    // Splitting an empty output still gives one empty field, so the size is tested before
    // walked[1] is touched.
    if (!ok || walked.size() != 2) {
      state.SkipWithError("python3-xlrd could not read the workbook");
      return;
    }
    bestXlrd = std::min(bestXlrd, walked[0].toDouble());
    // A ratio means something only if both sides saw the same cells: 50 * 1000 * 10 = 500,000 for
    // 50 pages of 1000 rows.
    if (walked[1].toInt() != cells) {
      state.SkipWithError("xlrd and the reader count different cells");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * cells);
  state.SetLabel("workbook file into the model beside xlrd");
  // Below 1 means the reader's best run beat xlrd's best.
  state.counters["ratio"] = bestOurs / bestXlrd;
}
BENCHMARK(ReadWorkbookBesideXlrd)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void WriteWorkbookBesideStructPacking(benchmark::State& state) {
  const int pages = ruv::bench::Sized(50, 2);
  const int rows = ruv::bench::Sized(1000, 20);
  zentavo::spreadsheet::SheetBook book;
  for (int p = 0; p < pages; ++p) {
    zentavo::spreadsheet::SheetPage* page = book.addPage(QStringLiteral("Page %1").arg(p));
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 10; ++c) {
        zentavo::spreadsheet::SheetCell cell;
        cell.value = c % 3 == 2 ? zentavo::spreadsheet::SheetValue::fromText(QStringLiteral("text %1 %2").arg(r).arg(c))
                                : zentavo::spreadsheet::SheetValue::fromNumber(r * 10 + c + 0.5);
        // setCell takes the column first, the reverse of xlwt's write(r, c).
        page->setCell(c, r, cell);
      }
    }
  }
  QTemporaryDir dir;
  const QString ours = dir.filePath(QStringLiteral("ours.xls"));
  const QString packed = dir.filePath(QStringLiteral("packed.bin"));
  double bestOurs = std::numeric_limits<double>::max();
  double bestPacking = std::numeric_limits<double>::max();
  for (auto _ : state) {
    // Opening and closing the file are inside the timing, as they are in kPack.
    const auto begin = std::chrono::steady_clock::now();
    QFile file(ours);
    if (!file.open(QIODevice::WriteOnly)) {
      state.SkipWithError("the workbook file could not be made");
      return;
    }
    try {
      zentavo::finance::xls::writeXlsWorkbook(book, &file, {});
    } catch (const zentavo::finance::xls::XlsWriteError& error) {
      state.SkipWithError(error.what());
      return;
    }
    // Closing flushes what QFile still buffers; stopping the clock earlier would leave those bytes
    // uncounted.
    file.close();
    const double time = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    state.SetIterationTime(time);
    bestOurs = std::min(bestOurs, time);
    bool ok = false;
    const QStringList done = python(kPack, {packed, QString::number(pages), QString::number(rows)}, &ok).split(QLatin1Char(' '));
    if (!ok || done.size() != 2) {
      state.SkipWithError("python3 could not pack the cells");
      return;
    }
    bestPacking = std::min(bestPacking, done[0].toDouble());
  }
  state.SetItemsProcessed(state.iterations() * pages * rows * 10);
  state.SetLabel("model into a workbook file beside struct packing the cells");
  state.counters["ratio"] = bestOurs / bestPacking;
}
// The iterations are fixed at three, and the reported time is the one given to SetIterationTime,
// so the Python run stays out of it.
BENCHMARK(WriteWorkbookBesideStructPacking)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

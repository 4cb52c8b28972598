// Reads a workbook file into the spreadsheet model: finds the workbook
// stream in its container and walks its records, filling the book's pages
// with values, formulas (as text, with the result the file caches), merged
// ranges, column widths and row heights.
#pragma once

#include "sections/finance/xls/xls_screen_scale.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace zentavo::spreadsheet {
class SheetBook;
}

namespace zentavo::finance::xls {

struct XlsReadOptions {
  XlsScreenScale scale;
  // Called with whole percentages as they change, ending with 100.
  std::function<void(int percent)> progress;
};

struct XlsReadOutcome {
  // Formulas with function numbers outside the model's table (add-in and
  // user functions); those cells keep the values the file caches.
  bool unsupportedFunctions = false;
  // Formulas that could not be translated, one line each, to be shown once
  // after the load.
  QStringList warnings;
};

class XlsRecordReader {
 public:
  XlsRecordReader(spreadsheet::SheetBook* book, const XlsReadOptions& options) : book_(book), options_(options) {}

  // Empties the book and fills it from the workbook stream's bytes. Throws
  // XlsReadError; the book then holds what was read so far.
  XlsReadOutcome read(const QByteArray& stream);

 private:
  spreadsheet::SheetBook* book_;
  XlsReadOptions options_;
};

// The whole file: container and records.
XlsReadOutcome readXlsWorkbook(const QByteArray& file, spreadsheet::SheetBook* book, const XlsReadOptions& options);

}  // namespace zentavo::finance::xls

// Writes a workbook of the spreadsheet model as a workbook file: the book
// passes its pages in order to XlsRecordWriter (names, sizes, each cell as
// the value it holds with its style, formulas compiled by
// XlsFormulaCompiler with the results they gave, merged ranges), which
// writes the compound file. The file reads back through readXlsWorkbook()
// into the same book.
#pragma once

#include "sections/finance/xls/xls_screen_scale.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace zentavo::spreadsheet {
class SheetBook;
}

namespace zentavo::finance::xls {

struct XlsWriteOptions {
  XlsScreenScale scale;
};

struct XlsWriteOutcome {
  // What could not be written as it is, one line each, to be shown once
  // after the save: formulas the file format cannot hold (their cells keep
  // the value they show) and texts cut to the format's length.
  QStringList warnings;
};

// Writes `book` to `target`. Throws XlsWriteError; the book is unchanged.
XlsWriteOutcome writeXlsWorkbook(const spreadsheet::SheetBook& book, QIODevice* target,
                                 const XlsWriteOptions& options = {});

// The file's bytes.
QByteArray xlsWorkbookBytes(const spreadsheet::SheetBook& book, const XlsWriteOptions& options = {},
                            XlsWriteOutcome* outcome = nullptr);

}  // namespace zentavo::finance::xls

// Writes a workbook of the spreadsheet model as a workbook file: the book
// passes its pages in order to XlsRecordWriter (names, sizes, each cell as
// the value it holds with its style, formulas compiled by
// XlsFormulaCompiler with the results they gave, merged ranges), which
// writes the compound file. The file reads back through readXlsWorkbook()
// into the same book.
#pragma once

#include "sections/finance/xls/xls_formula_compiler.h"
#include "sections/finance/xls/xls_screen_scale.h"

#include <QByteArray>
#include <QStringList>

class QIODevice;

namespace zentavo::spreadsheet {
class SheetBook;
}

namespace zentavo::finance::xls {

// The names a book's formulas use, as the written file numbers them: each
// page is the external-sheet index of its position, each defined name its
// 1-based position in the book's list.
class XlsBookFormulaNames : public XlsFormulaNames {
 public:
  // Keeps a reference to `book`, which must outlive this.
  explicit XlsBookFormulaNames(const spreadsheet::SheetBook& book) : book_(book) {}
  std::optional<int> externSheetOf(const QString& page) const override;
  std::optional<int> nameNumber(const QString& name) const override;

 private:
  const spreadsheet::SheetBook& book_;
};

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

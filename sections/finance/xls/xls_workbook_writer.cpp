/*
 * Carries a spreadsheet book over into a workbook file and collects warnings about what could not
 * be kept whole. run() feeds the record writer the book-wide parts first and then the pages in
 * book order; the stream is written to the target only after that. Formulas are compiled to tokens
 * on the way, and the sheet and name numbers the compiler gets are positions in the same book, so
 * they depend on run() keeping that order.
 */
#include "sections/finance/xls/xls_workbook_writer.h"

#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_record_writer.h"
#include "sections/finance/xls/xls_shared_string_table.h"

#include <QBuffer>

#include <algorithm>
#include <vector>

namespace zentavo::finance::xls {

using spreadsheet::SheetBook;
using spreadsheet::SheetCell;
using spreadsheet::SheetPage;
using spreadsheet::SheetStyle;

namespace {

// Rows count from 0 in the book and from 1 in the warnings, so row 4 shows as 5.
QString cellName(const SheetPage& page, int column, int row) {
  return page.name() + QLatin1Char('!') + spreadsheet::columnLetters(column) + QString::number(row + 1);
}

bool isCustomFormat(int index) { return index > spreadsheet::kTextFormat; }

class BookWriter {
 public:
  BookWriter(const SheetBook& book, const XlsWriteOptions& options)
      : book_(book), writer_(options.scale), names_(book), compiler_(names_, book.formulaSyntax()) {}

  // To be called once, before the stream is saved: another call would add every page again.
  void run() {
    writer_.setPageCount(book_.pageCount());
    writer_.setPalette(book_.palette());
    writer_.setProtection(-1, book_.isProtected());
    // Handed over in the book's order, because nameNumber() answers with a position in this list.
    for (const spreadsheet::SheetName& name : book_.names()) writer_.addName(name.name, name.page, name.range);
    formats();
    const SheetStyle& defaultStyle = book_.styles().defaultStyle();
    writer_.setDefaultStyle(defaultStyle);
    const bool defaultLocked = (defaultStyle.flags & SheetStyle::kLocked) != 0;
    for (int p = 0; p < book_.pageCount(); ++p) page(p, defaultLocked);
  }

  XlsRecordWriter& writer() { return writer_; }
  XlsWriteOutcome& outcome() { return outcome_; }

 private:
  // FORMAT records for the custom number formats the styles use.
  void formats() {
    // Holds each index once, however many styles share it; an index the book has no format for is
    // left out.
    QList<int> used;
    const auto note = [&](int index) {
      if (isCustomFormat(index) && book_.formats().contains(index) && !used.contains(index)) used.append(index);
    };
    note(book_.styles().defaultStyle().numberFormat);
    for (int i = 0; i < book_.styles().size(); ++i) note(book_.styles().at(i).numberFormat);
    std::sort(used.begin(), used.end());
    for (const int index : used) writer_.addNumberFormat(index, book_.formats().code(index));
  }

  void page(int p, bool defaultLocked) {
    const SheetPage& page = book_.page(p);
    writer_.addSheet(page.name(), {page.view().showGridLines, page.view().showFormulas, !page.isVisible()});
    writer_.setProtection(p, page.isProtected());
    writer_.setDefaultColumnWidth(p, page.defaultColumnWidth());
    // Sorted so that columns are written in ascending order, whatever order keys() gives.
    QList<int> columns = page.storedColumns().keys();
    std::sort(columns.begin(), columns.end());
    for (const int column : columns) {
      const spreadsheet::SheetLineSize size = page.column(column);
      writer_.setColumn(p, column, !size.visible, size.locked != defaultLocked, size.pixels);
    }
    // Other programs keep their own default height unless the page has one
    // of its own.
    if (page.defaultRowHeight() != SheetPage::kDefaultRowHeight) {
      writer_.setDefaultRowHeight(p, page.defaultRowHeight());
    }
    QList<int> rows = page.storedRows().keys();
    std::sort(rows.begin(), rows.end());
    for (const int row : rows) {
      const spreadsheet::SheetLineSize size = page.row(row);
      writer_.setRow(p, row, !size.visible, size.pixels);
    }
    page.forEachCell([&](int column, int row, const SheetCell& cell) {
      // Has to come before the value or formula, since a cell takes the XF that is current when it
      // is written.
      cellStyle(cell.style);
      // Exactly 32768 characters pass without a warning; 32769 give one.
      if (cell.value.kind == spreadsheet::SheetValue::Kind::Text &&
          cell.value.text.size() > XlsSharedStringTable::kMaxCharacters) {
        outcome_.warnings.append(QStringLiteral("%1: the text is cut to %2 characters.")
                                     .arg(cellName(page, column, row))
                                     .arg(XlsSharedStringTable::kMaxCharacters));
      }
      if (cell.isFormula()) {
        const XlsCompiledFormula compiled = compiler_.compile(cell.formula);
        // Without tokens the cell goes on to setCellValue() below and is stored as its plain
        // value, with a warning.
        if (!compiled.tokens.isEmpty()) {
          writer_.setCellFormula(p, column, row, compiled.tokens, cell.value);
          return;
        }
        outcome_.warnings.append(QStringLiteral("%1: the formula %2 cannot be stored in the file (%3); its value is kept.")
                                     .arg(cellName(page, column, row), cell.formula, compiled.problem));
      }
      writer_.setCellValue(p, column, row, cell.value);
    });
    writer_.setMergedCells(p, page.mergedRanges());
  }

  // Each style of the book is looked up once; its cells then take its XF.
  void cellStyle(int style) {
    // Entries are -1 until their style is looked up: if style 7 comes first, the list grows to
    // eight entries and only the last is filled below.
    if (style >= static_cast<int>(xfOfStyle_.size())) xfOfStyle_.resize(static_cast<std::size_t>(style) + 1, -1);
    int& xf = xfOfStyle_[static_cast<std::size_t>(style)];
    if (xf >= 0) return writer_.setCurrentXf(xf);
    writer_.setCellStyle(book_.styles().at(style));
    xf = writer_.currentXf();
  }

  // Held by reference, so the book must outlive this object.
  const SheetBook& book_;
  std::vector<int> xfOfStyle_;
  XlsRecordWriter writer_;
  // Declared before compiler_, which is constructed from it; members are initialised in
  // declaration order.
  XlsBookFormulaNames names_;
  XlsFormulaCompiler compiler_;
  XlsWriteOutcome outcome_;
};

}  // namespace

// The page's index in the book is also its place in the file, as run() adds the pages in that
// order. An unknown page gives no number.
std::optional<int> XlsBookFormulaNames::externSheetOf(const QString& page) const {
  const int index = book_.pageIndex(page);
  if (index < 0) return std::nullopt;
  return index;
}

// Numbers start at 1, so the first name in the list gives 1. Case is ignored, and the first match
// wins.
std::optional<int> XlsBookFormulaNames::nameNumber(const QString& name) const {
  const QList<spreadsheet::SheetName>& names = book_.names();
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (names[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

// An XlsWriteError from saveToStream() passes through to the caller, who then gets no outcome.
XlsWriteOutcome writeXlsWorkbook(const SheetBook& book, QIODevice* target, const XlsWriteOptions& options) {
  BookWriter writer(book, options);
  writer.run();
  writer.writer().saveToStream(target);
  return writer.outcome();
}

QByteArray xlsWorkbookBytes(const SheetBook& book, const XlsWriteOptions& options, XlsWriteOutcome* outcome) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  const XlsWriteOutcome done = writeXlsWorkbook(book, &buffer, options);
  // Reached only when the write succeeded; after an exception the caller's `outcome` is as it was.
  if (outcome) *outcome = done;
  return buffer.data();
}

}  // namespace zentavo::finance::xls

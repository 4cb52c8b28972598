// Builds the workbook stream of a written workbook file, record by record,
// in the order the spreadsheet's save hands the workbook over: palette,
// protection, defined names and the default style for the whole book, then
// each page with its sizes, cells (each after the style it is to carry) and
// merged ranges. The globals start with a fixed set of records (the first
// four fonts, two date formats, the built-in cell-style table); fonts and
// cell styles a page uses are added once each and found again by value.
// Nothing is written until saveToStream(), which knows every size and so
// gives each page its stream offset, puts the shared strings in, and writes
// the stream into its compound file (XlsCompoundFileWriter).
#pragma once

#include "platform/spreadsheet/sheet_cell.h"
#include "platform/spreadsheet/sheet_page.h"
#include "platform/spreadsheet/sheet_style.h"
#include "sections/finance/xls/xls_record_list.h"
#include "sections/finance/xls/xls_screen_scale.h"
#include "sections/finance/xls/xls_shared_string_table.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>

#include <array>
#include <vector>

class QIODevice;

namespace zentavo::finance::xls {

// How a page shows itself.
struct XlsSheetView {
  bool showGridLines = true;
  bool showFormulas = false;
  bool hidden = false;
};

class XlsRecordWriter {
 public:
  // The longest text written as a text cell of its own; longer ones go
  // into the shared strings.
  static constexpr int kMaxLabelCharacters = 250;
  // The most pages the external-sheet table of one record holds.
  static constexpr int kMaxPages = (kXlsMaxRecordData - 2) / 6;

  explicit XlsRecordWriter(const XlsScreenScale& scale = {});
  XlsRecordWriter(const XlsRecordWriter&) = delete;
  XlsRecordWriter& operator=(const XlsRecordWriter&) = delete;

  // The pages the book will have; names on a page at or past it name page 0.
  void setPageCount(int count) { pageCount_ = count; }
  // The 56 colours of the book's palette (PALETTE, with the built-in cell
  // styles' STYLE records after it).
  void setPalette(const std::array<QColor, 56>& colours);
  // PROTECT at the end of the workbook's globals (page -1) or of the page.
  void setProtection(int page, bool locked);
  // A defined name over a rectangle of a page.
  void addName(const QString& name, int page, const spreadsheet::SheetRect& range);
  // The format string a style's custom number format (above 49) stands for.
  void addNumberFormat(int index, const QString& code);
  // XF 15, the default cell style readers take, and the XF the columns
  // whose protection is not the default style's carry.
  void setDefaultStyle(const spreadsheet::SheetStyle& style);
  // A new page after the others; it becomes the current one. The first page
  // is the selected and active one.
  void addSheet(const QString& name, const XlsSheetView& view);
  int sheetCount() const { return static_cast<int>(sheets_.size()); }

  // Sizes in pixels, converted the way XlsRecordReader converts them back,
  // with the same screen scale. REQUIRES for these and the cell calls:
  // 0 <= page < sheetCount().
  // DEFCOLWIDTH in whole characters for other programs, then STANDARDWIDTH,
  // which keeps the width to the pixel.
  void setDefaultColumnWidth(int page, int pixels);
  // `protectionDiffers`: the column's locked flag is not the default style's.
  void setColumn(int page, int column, bool hidden, bool protectionDiffers, int pixels);
  // DEFAULTROWHEIGHT, which takes no screen scale.
  void setDefaultRowHeight(int page, int pixels);
  void setRow(int page, int row, bool hidden, int pixels);

  // Makes the cell-style record for `style` current, adding it (and its
  // font) when it is new. The cells written next carry it.
  void setCellStyle(const spreadsheet::SheetStyle& style);
  int currentXf() const { return currentXf_; }
  // Makes an XF that currentXf() gave after setCellStyle() current again,
  // without looking its style up.
  void setCurrentXf(int xf) { currentXf_ = xf; }

  // The cell as what it is: empty (a styled blank), number, text (up to
  // kMaxLabelCharacters in the cell's own record, longer ones through the
  // shared strings), truth value or error.
  void setCellValue(int page, int column, int row, const spreadsheet::SheetValue& value);
  // A formula's tokens and the result it gave, which other programs show
  // until they recalculate.
  void setCellFormula(int page, int column, int row, const QByteArray& tokens, const spreadsheet::SheetValue& result);
  void setMergedCells(int page, const QList<spreadsheet::SheetRect>& ranges);

  // The whole workbook stream, offsets filled in, not yet padded.
  QByteArray workbookStream();
  // Writes the compound file with the workbook stream to `target`. Throws
  // XlsWriteError.
  void saveToStream(QIODevice* target);

 private:
  // A page's records: the few kept as nodes (the used area is filled in
  // when the stream is written), then all the others one after the other.
  struct Sheet {
    XlsRecordList head;
    XlsRecordList::Node dimensions;
    XlsRecordList::Node boundSheet;
    XlsRecordData body;
    int rowsUsed = 0;
    int columnsUsed = 0;
  };

  Sheet& sheet(int page) { return sheets_[static_cast<std::size_t>(page)]; }
  // Begins a cell's record on its page with the row, column and XF every
  // cell record starts with; returns where it begins, for endRecord().
  qsizetype beginCell(Sheet* sheet, std::uint16_t type, int column, int row);
  int fontIndex(const spreadsheet::SheetFont& font);
  QByteArray cellXf(const spreadsheet::SheetStyle& style, int protection, int attributes);
  XlsRecordList::Node addXf(QByteArray data);
  void refreshSheetTables();

  XlsScreenScale scale_;
  XlsRecordList globals_;
  XlsRecordList::Node tabId_;
  XlsRecordList::Node lastFont_;
  XlsRecordList::Node lastFormat_;
  XlsRecordList::Node lastXf_;
  XlsRecordList::Node defaultCellXf_;
  XlsRecordList::Node supBook_;
  XlsRecordList::Node externSheet_;
  bool hasPalette_ = false;
  QMap<int, XlsRecordList::Node> formats_;
  std::vector<Sheet> sheets_;
  QList<spreadsheet::SheetFont> fonts_;
  QHash<spreadsheet::SheetStyle, int> styles_;
  int xfCount_ = 0;
  int currentXf_ = 15;
  int defaultStyleXf_ = 15;
  bool defaultLocked_ = true;
  int pageCount_ = 0;
  XlsSharedStringTable strings_;
};

// The file's code of an error value.
int xlsErrorCode(spreadsheet::SheetError error);

}  // namespace zentavo::finance::xls

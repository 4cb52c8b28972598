/*
 * Builds a BIFF8 workbook stream in memory and hands it to the compound file writer. Workbook-wide
 * records sit in one list, whose remembered nodes let fonts, formats, XFs and sheets added late
 * still land beside their kind; each sheet has a list of head records and a body of raw bytes in
 * call order. A style becomes a font and an XF, whose index stays current and is stamped into the
 * cells that follow, so setCellStyle goes before the cells it is for. workbookStream goes last,
 * since sheet offsets and used areas are known only then.
 */
#include "sections/finance/xls/xls_record_writer.h"

#include "sections/finance/xls/xls_compound_file_writer.h"
#include "sections/finance/xls/xls_write_error.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zentavo::finance::xls {

using spreadsheet::SheetError;
using spreadsheet::SheetFont;
using spreadsheet::SheetRect;
using spreadsheet::SheetStyle;
using spreadsheet::SheetValue;

namespace {

constexpr std::uint16_t kBofType = 0x0809;
constexpr std::uint16_t kEofType = 0x000A;
constexpr std::uint16_t kContinueType = 0x003C;
constexpr std::uint16_t kFontType = 0x0031;
constexpr std::uint16_t kFormatType = 0x041E;
constexpr std::uint16_t kXfType = 0x00E0;

// Our own build and year in the BOF records; readers do not depend on them.
constexpr int kBuild = 0x1A2B;
constexpr int kBuildYear = 0x07CE;
constexpr int kFirstFontIndex = 5;  // font index 4 is never written
constexpr int kFirstCellXf = 17;
// Pattern colours of an XF without a fill: the system foreground and
// background.
constexpr int kNoFillColours = 64 | (65 << 7);

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int rounded(double value) { return static_cast<int>(std::nearbyint(value)); }
int clamped16(double value) { return std::clamp(rounded(value), 0, 0xFFFF); }

// The data is 16 bytes, 20 with the record header; workbookStream counts on that size when it
// works out the sheet offsets.
QByteArray bof(int substream) {
  XlsRecordData data;
  data.u16(0x0600).u16(substream).u16(kBuild).u16(kBuildYear).u32(0xC9).u32(6);
  return data.take();
}

// Same 20-byte layout as cellXf, with no borders and no fill. The alignment byte 0x20 is vertical
// alignment 2, bottom, in bits 4 to 6.
QByteArray fixedXf(int font, int format, int protection, int attributes) {
  XlsRecordData data;
  data.u16(font).u16(format).u16(protection).u8(0x20).u8(0).u8(0).u8(attributes);
  data.zeros(8).u16(kNoFillColours);
  return data.take();
}

QByteArray fixedFont() {
  XlsRecordData data;
  data.u16(200).u16(0).u16(0x7FFF).u16(400).u16(0).u8(0).u8(0).u8(0).u8(0);
  data.wideString(QStringLiteral("Arial"), false);
  return data.take();
}

// A book colour as the file's colour index: palette entry i is 8 + i.
int colourIndex(int colour) { return colour + 8; }

// Border colours: the automatic colour has no index of its own there; 0 is
// what the reader takes for it.
int borderColour(int colour) {
  // Tested before the shift by 8, so that the automatic colour does not end up as 64 through the
  // limit below.
  if (colour == spreadsheet::kAutomaticColour) return 0;
  return std::min(colourIndex(colour), 64);
}

// Each line style gets four bits in the XF, so a number outside 0 to 13 becomes "no line" instead
// of spilling into the next side's bits.
int lineStyle(int style) { return style > 13 || style < 0 ? 0 : style; }

}  // namespace

int xlsErrorCode(SheetError error) {
  switch (error) {
    case SheetError::Null: return 0x00;
    case SheetError::DivZero: return 0x07;
    case SheetError::Value: return 0x0F;
    case SheetError::Ref: return 0x17;
    case SheetError::Name: return 0x1D;
    case SheetError::Num: return 0x24;
    case SheetError::NA: return 0x2A;
  }
  // Reached only by a value outside the enumeration, which is then written as #N/A.
  return 0x2A;
}

// Lays down the records that exist in every workbook, in file order, and remembers the last font,
// format and XF as the places where later ones are inserted. SUPBOOK and EXTERNSHEET start empty
// and are filled by refreshSheetTables; they also mark the spot before which addSheet puts its
// records.
XlsRecordWriter::XlsRecordWriter(const XlsScreenScale& scale) : scale_(scale) {
  globals_.append(kBofType, bof(0x0005));
  tabId_ = globals_.append(0x013D, QByteArray());
  XlsRecordData window;
  window.u16(360).u16(120).u16(16000).u16(9000).u16(0x0038).u16(0).u16(0).u16(1).u16(600);
  globals_.append(0x003D, window.take());
  for (int i = 0; i < 4; ++i) lastFont_ = globals_.append(kFontType, fixedFont());
  const std::pair<int, const char*> dates[] = {{164, "dd.mm.yyyy"}, {165, "d mmmm yyyy"}};
  for (const auto& [index, code] : dates) {
    XlsRecordData format;
    format.u16(index).string(QString::fromLatin1(code), true);
    lastFormat_ = globals_.append(kFormatType, format.take());
    // Registered like a caller's format, so addNumberFormat with 164 or 165 replaces this record
    // instead of adding a second one with the same index.
    formats_.insert(index, lastFormat_);
  }
  // XFs are addressed by position. 0 to 14 and 16 are style XFs (0xFFF5 has the style bit and no
  // parent), and 15 is the cell XF that cells without a format of their own use. Its node is kept
  // because setDefaultStyle rewrites it in place.
  for (int xf = 0; xf < 17; ++xf) {
    QByteArray data;
    if (xf == 0) data = fixedXf(0, 0, 0xFFF5, 0x00);
    else if (xf <= 2) data = fixedXf(1, 0, 0xFFF5, 0xF4);
    else if (xf <= 4) data = fixedXf(2, 0, 0xFFF5, 0xF4);
    else if (xf <= 14) data = fixedXf(0, 0, 0xFFF5, 0xF4);
    else if (xf == 15) data = fixedXf(0, 0, 0x0001, 0x00);
    else data = fixedXf(1, 43, 0xFFF5, 0xF8);
    lastXf_ = globals_.append(kXfType, std::move(data));
    if (xf == 15) defaultCellXf_ = lastXf_;
  }
  xfCount_ = 17;
  supBook_ = globals_.append(0x01AE, QByteArray());
  externSheet_ = globals_.append(0x0017, QByteArray());
  refreshSheetTables();
}

// Rewrites the three records that depend on the number of sheets. EXTERNSHEET gets one entry per
// sheet, each naming SUPBOOK 0 and the sheet as both first and last, so entry i stands for sheet
// i: two sheets give 2, then 0 0 0 and 0 1 1. addName relies on this when it writes a page number
// as the entry index.
void XlsRecordWriter::refreshSheetTables() {
  const int count = sheetCount();
  XlsRecordData tabs;
  for (int i = 0; i < count; ++i) tabs.u16(i + 1);
  tabId_->data = tabs.take();
  XlsRecordData book;
  // 0x0401 in place of a file name marks the references as going to this workbook itself.
  book.u16(count).u16(0x0401);
  supBook_->data = book.take();
  XlsRecordData externs;
  externs.u16(count);
  for (int i = 0; i < count; ++i) externs.u16(0).u16(i).u16(i);
  externSheet_->data = externs.take();
}

void XlsRecordWriter::setPalette(const std::array<QColor, 56>& colours) {
  XlsRecordData data;
  data.u16(56);
  for (const QColor& colour : colours) data.u8(colour.red()).u8(colour.green()).u8(colour.blue()).u8(0);
  if (hasPalette_) {
    // The palette was inserted right after the last XF, and addXf inserts between the two, so the
    // node after lastXf_ is still the palette however many XFs have come since.
    std::next(lastXf_)->data = data.take();
    return;
  }
  hasPalette_ = true;
  XlsRecordList::Node at = globals_.insertAfter(lastXf_, 0x0092, data.take());
  const int styles[][2] = {{0x8010, 3}, {0x8011, 6}, {0x8012, 4}, {0x8013, 7}, {0x8000, 0}, {0x8014, 5}};
  for (const auto& style : styles) {
    XlsRecordData record;
    record.u16(style[0]).u8(style[1]).u8(0xFF);
    at = globals_.insertAfter(at, 0x0293, record.take());
  }
}

// A negative page means the workbook as a whole and goes to the global records; otherwise the
// record joins the sheet's body at the point reached so far.
void XlsRecordWriter::setProtection(int page, bool locked) {
  if (page < 0) {
    XlsRecordData data;
    data.u16(locked ? 1 : 0);
    globals_.append(0x0012, data.take());
    return;
  }
  XlsRecordData& body = sheet(page).body;
  const qsizetype begun = body.beginRecord(0x0012);
  body.u16(locked ? 1 : 0);
  body.endRecord(begun);
}

void XlsRecordWriter::addName(const QString& name, int page, const SheetRect& range) {
  // The length field of the name is a single byte.
  const QString text = name.left(255);
  XlsRecordData data;
  // 11 is the size of the formula that follows: one token byte, a two-byte EXTERNSHEET index and
  // four two-byte bounds.
  data.u16(0).u8(0).u8(static_cast<int>(text.size())).u16(11).u16(0).u16(0).zeros(4);
  // The name's characters without their count, which came before.
  XlsRecordData characters;
  characters.string(text, false);
  // Only the count byte is dropped; the option byte, which tells how wide the characters are, has
  // to stay in front of them.
  data.append(QByteArrayView(characters.take()).sliced(1));
  data.u8(0x3B).u16(page >= 0 && page < pageCount_ ? page : 0);
  data.u16(range.top).u16(range.bottom).u16(range.left).u16(range.right);
  globals_.append(0x0018, data.take());
}

// A known index has its record replaced where it stands; a new one goes after the last FORMAT, so
// the group stays together ahead of the XFs.
void XlsRecordWriter::addNumberFormat(int index, const QString& code) {
  XlsRecordData data;
  data.u16(index).string(code, true);
  const auto known = formats_.constFind(index);
  if (known != formats_.constEnd()) {
    known.value()->data = data.take();
    return;
  }
  lastFormat_ = globals_.insertAfter(lastFormat_, kFormatType, data.take());
  formats_.insert(index, lastFormat_);
}

// Returns the index of an equal font or adds one. The four fixed fonts take 0 to 3 and index 4 is
// skipped, so the first font added here, the fifth record, is 5 and the next is 6. Fonts are never
// removed or reordered, since XFs already written hold these indexes.
int XlsRecordWriter::fontIndex(const SheetFont& font) {
  const qsizetype known = fonts_.indexOf(font);
  if (known >= 0) return kFirstFontIndex + static_cast<int>(known);
  const int colour = colourIndex(font.colour);
  XlsRecordData data;
  // Heights are in twentieths of a point: size 10 gives 200, and the upper limit 409 gives 8180. A
  // colour index above 64 becomes 0x7FFF, the automatic font colour.
  data.u16(std::clamp(font.size, 1, 409) * 20)
      .u16((font.italic ? 0x02 : 0) | (font.strikeOut ? 0x08 : 0))
      .u16(colour > 64 ? 0x7FFF : colour)
      .u16(font.bold ? 700 : 400)
      .u16(0)
      .u8(font.underline ? 1 : 0)
      .u8(0)
      .u8(font.charset == 1 ? 0 : font.charset)
      .u8(0)
      .wideString(font.name.left(255), false);
  lastFont_ = globals_.insertAfter(lastFont_, kFontType, data.take());
  fonts_.append(font);
  return kFirstFontIndex + static_cast<int>(fonts_.size()) - 1;
}

// Packs a style into the 20 bytes of an XF. It can also add a FONT record through fontIndex, but
// the XF itself enters the list only when the caller passes the bytes on.
QByteArray XlsRecordWriter::cellXf(const SheetStyle& style, int protection, int attributes) {
  const int font = fontIndex(style.font);
  int fill = 0;
  int fillColours = kNoFillColours;
  const bool solid = style.brushStyle == 0;
  const auto automatic = [](int colour) { return colour == spreadsheet::kSystemForegroundColour ||
                                                 colour == spreadsheet::kAutomaticColour; };
  const bool noFill = solid && (automatic(style.brushBackground) ||
                                (automatic(style.brushForeground) && style.brushBackground == 1));
  if (!noFill) {
    // Indexed by brush style. Entry 0 is the solid brush, which the file numbers 1 because its 0
    // means no fill.
    static const int kPatterns[] = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    fill = kPatterns[std::clamp(style.brushStyle, 0, 17)];
    // The file paints a solid fill in its foreground colour, while the book keeps that colour as
    // the brush background, so the two change places. A solid brush with palette colours 5 behind
    // and 0 in front gives 13 and 8, packed as 13 + (8 << 7) = 1037.
    int fore = colourIndex(solid ? style.brushBackground : style.brushForeground);
    const int back = colourIndex(solid ? style.brushForeground : style.brushBackground);
    if (fore == 65) fore = 64;
    fillColours = (std::clamp(fore, 0, 0x7F)) | (std::clamp(back, 0, 0x7F) << 7);
  }
  // Bits 0 to 2 are horizontal, bit 3 is wrapping and bits 4 to 6 are vertical: horizontal 2,
  // wrapped, vertical 1 gives 2 + 8 + 16 = 26.
  const int alignment = (static_cast<int>(style.horizontal) & 0x07) | (style.wordBreak ? 0x08 : 0) |
                        ((static_cast<int>(style.vertical) & 0x07) << 4);
  // Shrink to fit is bit 4 of the indent byte, where readers look for it.
  const int indent = (style.flags & SheetStyle::kShrinkA) ? 0x10 : 0;
  // Four bits per side, in the order left, right, top, bottom: left 1, top 2, bottom 1 and no
  // right line give 0x1201.
  const int lines = lineStyle(style.left.lineStyle) | (lineStyle(style.right.lineStyle) << 4) |
                    (lineStyle(style.top.lineStyle) << 8) | (lineStyle(style.bottom.lineStyle) << 12);
  const int sideColours = borderColour(style.left.colour) | (borderColour(style.right.colour) << 7);
  // Top colour in bits 0 to 6, bottom colour in bits 7 to 13 and the fill pattern from bit 26 up.
  const std::uint32_t more = static_cast<std::uint32_t>(borderColour(style.top.colour)) |
                             (static_cast<std::uint32_t>(borderColour(style.bottom.colour)) << 7) |
                             (static_cast<std::uint32_t>(fill) << 26);
  XlsRecordData data;
  data.u16(font).u16(style.numberFormat).u16(protection).u8(alignment).u8(0).u8(indent).u8(attributes);
  data.u16(lines).u16(sideColours).u32(more).u16(fillColours);
  return data.take();
}

// The new XF's index is xfCount_ - 1 after the call. Cells and columns already written hold such
// indexes, so XFs may only be added at the end of their group.
XlsRecordList::Node XlsRecordWriter::addXf(QByteArray data) {
  lastXf_ = globals_.insertAfter(lastXf_, kXfType, std::move(data));
  ++xfCount_;
  return lastXf_;
}

// Rewrites XF 15 and adds a twin with the opposite protection. setColumn refers to that twin
// through defaultStyleXf_, so this has to run before a column whose protection differs is written.
void XlsRecordWriter::setDefaultStyle(const SheetStyle& style) {
  defaultLocked_ = (style.flags & SheetStyle::kLocked) != 0;
  defaultCellXf_->data = cellXf(style, defaultLocked_ ? 0x0001 : 0x0000, 0x00);
  // The columns whose protection is not the default style's carry this one.
  addXf(cellXf(style, defaultLocked_ ? 0x0000 : 0x0001, 0xFC));
  defaultStyleXf_ = xfCount_ - 1;
}

// Makes the style's XF current for the following cells. Equal styles share one XF, which keeps the
// XF table from growing with the number of cells.
void XlsRecordWriter::setCellStyle(const SheetStyle& style) {
  const auto known = styles_.constFind(style);
  if (known != styles_.constEnd()) {
    currentXf_ = known.value();
    return;
  }
  addXf(cellXf(style, (style.flags & SheetStyle::kLocked) ? 0x0001 : 0x0000, 0xFC));
  currentXf_ = xfCount_ - 1;
  styles_.insert(style, currentXf_);
}

void XlsRecordWriter::addSheet(const QString& name, const XlsSheetView& view) {
  // Thrown before anything is changed, so the sheets added so far stay as they were.
  if (sheetCount() >= kMaxPages) throw XlsWriteError(XlsWriteFailure::NotWritable);
  const bool first = sheets_.empty();
  sheets_.emplace_back();
  Sheet& made = sheets_.back();
  made.head.append(0x020B, QByteArray(16, '\0'));
  // Placeholder; workbookStream fills in the end of the used rows and columns.
  made.dimensions = made.head.append(0x0200, QByteArray(14, '\0'));
  // The first sheet has 0x0600 more than the others, the bits for the selected and the displayed
  // sheet.
  int options = first ? 0x06B6 : 0x00B6;
  if (!view.showGridLines) options &= ~0x0002;
  if (view.showFormulas) options |= 0x0001;
  XlsRecordData window;
  window.u16(options).zeros(16);
  made.head.append(0x023E, window.take());
  XlsRecordData refMode;
  refMode.u16(1);
  made.head.append(0x000F, refMode.take());

  XlsRecordData bound;
  // The leading zero holds room for the offset of the sheet's BOF, which workbookStream writes
  // once the sizes are known.
  bound.u32(0).u8(view.hidden ? 1 : 0).u8(0).wideString(name.left(255), false);
  // Inserting before SUPBOOK keeps these records in the order the sheets were added, the order
  // their bodies are written in.
  made.boundSheet = globals_.insertBefore(supBook_, 0x0085, bound.take());
  refreshSheetTables();
}

void XlsRecordWriter::setDefaultColumnWidth(int page, int pixels) {
  XlsRecordData& body = sheet(page).body;
  qsizetype begun = body.beginRecord(0x0055);
  // Whole characters: at scale factor 1, 67 pixels give 67 / 8.38 = 8, while the finer record
  // below gets 67 * 262 / 8.25 = 2128.
  body.u16(clamped16(pixels / (8.38 * scale_.factor())));
  body.endRecord(begun);
  // The width in 1/256 characters as well, so that it comes back exact.
  begun = body.beginRecord(0x0099);
  body.u16(clamped16(pixels * 262.0 / (8.25 * scale_.factor())));
  body.endRecord(begun);
}

void XlsRecordWriter::setColumn(int page, int column, bool hidden, bool protectionDiffers, int pixels) {
  XlsRecordData& body = sheet(page).body;
  const qsizetype begun = body.beginRecord(0x007D);
  // First and last column are the same, so each column has its own record. The width is in 1/256
  // characters: at scale factor 1, 64 pixels give 2342, and from 1791 pixels on it stays at 65535.
  body.u16(column).u16(column).u16(clamped16(pixels * 36.6 / scale_.factor()));
  body.u16(protectionDiffers ? defaultStyleXf_ : 1).u16(hidden ? 1 : 0).u16(0);
  body.endRecord(begun);
}

void XlsRecordWriter::setDefaultRowHeight(int page, int pixels) {
  XlsRecordData& body = sheet(page).body;
  const qsizetype begun = body.beginRecord(0x0225);
  body.u16(0).u16(std::clamp(rounded(pixels * 12.7), 0, 0x7FFF));
  body.endRecord(begun);
}

void XlsRecordWriter::setRow(int page, int row, bool hidden, int pixels) {
  XlsRecordData& body = sheet(page).body;
  const qsizetype begun = body.beginRecord(0x0208);
  body.u16(row).u16(0).u16(256);
  // In twentieths of a point: at scale factor 1, 20 pixels give 400 / 1.325 = 302. The limit keeps
  // bit 15 clear, which is not part of the height.
  body.u16(std::clamp(rounded(pixels * 20.0 / (scale_.factor() * 1.325)), 0, 0x7FFF));
  // 0x0040 says the height was set explicitly, so it is not fitted to the contents again; 0x0020
  // is added for a hidden row.
  body.u16(0).u16(0).u16(hidden ? 0x0160 : 0x0140).u16(16);
  body.endRecord(begun);
}

// Opens a cell record, writes the row, column and current XF that all cell kinds start with, and
// widens the used area. The used counts are one past the last index: row 9, column 3 gives 10 and
// 4. The caller writes the rest and passes the returned position to endRecord.
qsizetype XlsRecordWriter::beginCell(Sheet* sheet, std::uint16_t type, int column, int row) {
  sheet->rowsUsed = std::max(sheet->rowsUsed, row + 1);
  sheet->columnsUsed = std::max(sheet->columnsUsed, column + 1);
  const qsizetype begun = sheet->body.beginRecord(type);
  sheet->body.u16(row).u16(column).u16(currentXf_);
  return begun;
}

void XlsRecordWriter::setCellValue(int page, int column, int row, const SheetValue& value) {
  Sheet& target = sheet(page);
  XlsRecordData& body = target.body;
  qsizetype begun = 0;
  switch (value.kind) {
    case SheetValue::Kind::Number:
      begun = beginCell(&target, 0x0203, column, row);
      body.f64(value.number);
      break;
    case SheetValue::Kind::Text:
      if (value.text.isEmpty()) {
        // An empty text is written as a blank cell, which still carries its XF.
        begun = beginCell(&target, 0x0201, column, row);
      } else if (value.text.size() <= kMaxLabelCharacters) {
        begun = beginCell(&target, 0x0204, column, row);
        body.wideString(value.text, true);
      } else {
        // Text too long for a record of its own goes to the shared table, and the cell holds only
        // its index there.
        const int index = strings_.addString(value.text);
        begun = beginCell(&target, 0x00FD, column, row);
        body.u32(static_cast<std::uint32_t>(index));
      }
      break;
    case SheetValue::Kind::Boolean:
      begun = beginCell(&target, 0x0205, column, row);
      // Booleans and errors share this record type, and the second byte tells them apart: true is
      // 1 0, a division by zero is 7 1.
      body.u8(value.truth ? 1 : 0).u8(0);
      break;
    case SheetValue::Kind::Error:
      begun = beginCell(&target, 0x0205, column, row);
      body.u8(xlsErrorCode(value.error)).u8(1);
      break;
    case SheetValue::Kind::Empty:
      begun = beginCell(&target, 0x0201, column, row);
      break;
  }
  body.endRecord(begun);
}

void XlsRecordWriter::setCellFormula(int page, int column, int row, const QByteArray& tokens,
                                     const SheetValue& result) {
  Sheet& target = sheet(page);
  XlsRecordData& body = target.body;
  const qsizetype begun = beginCell(&target, 0x0006, column, row);
  // The cached result: a number in place; the other kinds are marked by
  // 0xFFFF in the last two bytes, with their kind in the first.
  auto special = [&](int kind, int value) { body.u8(kind).u8(0).u8(value).u8(0).u16(0).u16(0xFFFF); };
  bool textFollows = false;
  switch (result.kind) {
    case SheetValue::Kind::Number: {
      std::uint64_t bits;
      std::memcpy(&bits, &result.number, 8);
      // A NaN whose top 16 bits are all set would be taken for one of the marked kinds, so it is
      // stored as #NUM!. Infinity starts with 0x7FF0 and goes through as a number.
      if ((bits >> 48) == 0xFFFF) special(2, xlsErrorCode(SheetError::Num));
      else body.f64(result.number);
      break;
    }
    case SheetValue::Kind::Text:
      // Kind 0 promises a STRING record right after the formula. An empty text has none and is
      // marked as kind 3 instead.
      textFollows = !result.text.isEmpty();
      special(textFollows ? 0 : 3, 0);
      break;
    case SheetValue::Kind::Boolean: special(1, result.truth ? 1 : 0); break;
    case SheetValue::Kind::Error: special(2, xlsErrorCode(result.error)); break;
    case SheetValue::Kind::Empty: special(3, 0); break;
  }
  // The option bits 0x0003 ask for recalculation, also on loading, so the cached result only
  // serves until then.
  body.u16(0x0003).u32(0).u16(static_cast<int>(tokens.size())).append(tokens);
  body.endRecord(begun);
  if (!textFollows) return;
  // STRING, its characters going on in CONTINUE records after an option
  // byte each when they do not fit.
  const QString text = result.text.left(XlsSharedStringTable::kMaxCharacters);
  // The first record also holds the two-byte length and the option byte, the later ones only the
  // option byte. With a limit of 8224 bytes that makes 4110 and 4111 characters, so 10000
  // characters split into 4110, 4111 and 1779.
  constexpr qsizetype kFirst = (kXlsMaxRecordData - 3) / 2;
  constexpr qsizetype kMore = (kXlsMaxRecordData - 1) / 2;
  qsizetype string = body.beginRecord(0x0207);
  body.u16(static_cast<int>(text.size())).u8(1).utf16(text.left(kFirst));
  body.endRecord(string);
  for (qsizetype done = kFirst; done < text.size(); done += kMore) {
    string = body.beginRecord(kContinueType);
    body.u8(1).utf16(text.mid(done, kMore));
    body.endRecord(string);
  }
}

void XlsRecordWriter::setMergedCells(int page, const QList<SheetRect>& ranges) {
  // Keeps a record within the size limit: 2 + 1024 * 8 = 8194 bytes. 2500 ranges make records of
  // 1024, 1024 and 452, and an empty list writes nothing.
  constexpr int kPerRecord = 1024;
  XlsRecordData& body = sheet(page).body;
  for (qsizetype from = 0; from < ranges.size(); from += kPerRecord) {
    const qsizetype count = std::min<qsizetype>(kPerRecord, ranges.size() - from);
    const qsizetype begun = body.beginRecord(0x00E5);
    body.u16(static_cast<int>(count));
    for (qsizetype i = from; i < from + count; ++i) {
      const SheetRect& range = ranges[i];
      body.u16(range.top).u16(range.bottom).u16(range.left).u16(range.right);
    }
    body.endRecord(begun);
  }
}

// Sizes are added up before any byte is written, because the sheet offsets stand in the global
// records at the front. The additions must match the appends below one for one. The patches
// overwrite bytes in place, so they do not change a size already counted.
QByteArray XlsRecordWriter::workbookStream() {
  refreshSheetTables();
  // The 4 is the EOF record that closes the globals, so size is now the offset of the first
  // sheet's BOF.
  qint64 size = globals_.streamSize() + strings_.streamSize() + 4;
  for (Sheet& page : sheets_) {
    putXlsU32(&page.boundSheet->data, 0, static_cast<std::uint32_t>(size));
    QByteArray& used = page.dimensions->data;
    putXlsU32(&used, 4, static_cast<std::uint32_t>(page.rowsUsed));
    putXlsU16(&used, 10, page.columnsUsed);
    // 20 for the sheet's BOF with its header and 4 for its EOF; the sum is where the next sheet
    // begins.
    size += 20 + page.head.streamSize() + page.body.size() + 4;
  }
  QByteArray stream;
  stream.reserve(static_cast<qsizetype>(size));
  globals_.appendTo(&stream);
  strings_.appendTo(&stream);
  appendXlsRecord(&stream, kEofType, {});
  const QByteArray sheetBof = bof(0x0010);
  for (const Sheet& page : sheets_) {
    appendXlsRecord(&stream, kBofType, sheetBof);
    page.head.appendTo(&stream);
    stream.append(page.body.bytes());
    appendXlsRecord(&stream, kEofType, {});
  }
  return stream;
}

void XlsRecordWriter::saveToStream(QIODevice* target) {
  if (target == nullptr) throw XlsWriteError(XlsWriteFailure::NotWritable);
  XlsCompoundFileWriter::write(target, workbookStream());
}

}  // namespace zentavo::finance::xls

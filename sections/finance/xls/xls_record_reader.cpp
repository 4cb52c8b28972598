/*
 * Reads a workbook stream record by record into a SheetBook. readXlsWorkbook() takes the stream
 * out of its container, XlsRecordReader::read() marks the start and end of the load on the book,
 * and Walk::run() joins a record with its CONTINUE records and passes it to handle() through a
 * Cursor. The workbook globals come first and fill lists of sheets, strings, fonts, styles and
 * names, which the cell records of the sheets then use by index. Data that ends too soon throws
 * Short, which run() turns into an XlsReadError.
 */
#include "sections/finance/xls/xls_record_reader.h"

#include "platform/spreadsheet/sheet_book.h"
#include "sections/finance/xls/xls_compound_file.h"
#include "sections/finance/xls/xls_formula_translator.h"
#include "sections/finance/xls/xls_read_error.h"

#include <QHash>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace zentavo::finance::xls {

using spreadsheet::SheetBook;
using spreadsheet::SheetCell;
using spreadsheet::SheetLineSize;
using spreadsheet::SheetPage;
using spreadsheet::SheetRect;
using spreadsheet::SheetValue;

namespace {

constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;

// A read past the end of a record's data.
struct Short {};

// Reads a record's data, which may run on into CONTINUE records. Plain
// fields read straight across the joins; a string's characters that reach a
// join go on after a new option byte that gives their width.
class Cursor {
 public:
  // The pieces are views into the stream, so the stream has to outlive the cursor.
  explicit Cursor(std::vector<QByteArrayView> pieces) : pieces_(std::move(pieces)) {}

  std::uint8_t u8() {
    while (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) next();
    // No piece is left; run() catches this and names the failure by the record's type.
    if (piece_ >= pieces_.size()) throw Short();
    return static_cast<std::uint8_t>(pieces_[piece_][at_++]);
  }
  std::uint16_t u16() {
    // The low byte is read in a statement of its own, because the order in which the two sides of
    // an `|` are evaluated is not fixed.
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | (u8() << 8));
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | (static_cast<std::uint32_t>(u16()) << 16);
  }
  // The bits are put together from two 32-bit reads, so a number may lie across a join.
  double f64() {
    std::uint64_t bits = u32();
    bits |= static_cast<std::uint64_t>(u32()) << 32;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
  }
  // The check comes before any movement, and it also guarantees that the loop below finds a piece
  // with data left. A count of zero or less moves nothing.
  void skip(qint64 count) {
    if (count > remaining()) throw Short();
    while (count > 0) {
      while (at_ >= pieces_[piece_].size()) next();
      const qint64 step = std::min<qint64>(count, pieces_[piece_].size() - at_);
      at_ += step;
      count -= step;
    }
  }
  // The read position counts against the current piece alone; later pieces are still whole.
  qint64 remaining() const {
    qint64 left = 0;
    for (std::size_t i = piece_; i < pieces_.size(); ++i) left += pieces_[i].size() - (i == piece_ ? at_ : 0);
    return left;
  }
  // The count is checked before memory is reserved, so a length field from the file cannot ask for
  // more than the record holds.
  QByteArray take(qint64 count) {
    if (count > remaining()) throw Short();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(count));
    while (out.size() < count) out.append(static_cast<char>(u8()));
    return out;
  }

  QString characters(qint64 count, bool wide) {
    // No string is longer than its record's bytes.
    if (count > remaining()) throw Short();
    QString text;
    text.reserve(static_cast<qsizetype>(count));
    while (count > 0) {
      // The text has reached a join. The next piece starts with an option byte that may change the
      // width, so half of a string can have one byte per character and the rest two. The loop then
      // starts over, since nothing may follow that byte in the piece.
      if (piece_ < pieces_.size() && at_ >= pieces_[piece_].size()) {
        next();
        if (piece_ >= pieces_.size()) throw Short();
        wide = (u8() & 1) != 0;
        continue;
      }
      if (piece_ >= pieces_.size()) throw Short();
      if (wide) {
        // A two-byte character has to lie within one piece; a single byte left over before a join
        // counts as missing data.
        if (at_ + 1 >= pieces_[piece_].size()) throw Short();
        const auto* b = reinterpret_cast<const unsigned char*>(pieces_[piece_].data() + at_);
        text.append(QChar(static_cast<char16_t>(b[0] | (b[1] << 8))));
        at_ += 2;
      } else {
        text.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(pieces_[piece_][at_]))));
        at_ += 1;
      }
      --count;
    }
    return text;
  }

  // The string forms: a character count (16 or 8 bits), an option byte,
  // then rich-text and extension sizes when flagged, characters, and the
  // skipped runs and extension.
  QString string(bool longCount) {
    // The sizes of the runs and the extension stand before the characters, their data after them.
    // Both have to be skipped, or the next string of a shared table would be read from the wrong
    // place.
    const qint64 count = longCount ? u16() : u8();
    const std::uint8_t options = u8();
    const qint64 runs = (options & 0x08) ? u16() : 0;
    const qint64 extension = (options & 0x04) ? u32() : 0;
    QString text = characters(count, (options & 1) != 0);
    // A formatting run takes four bytes.
    skip(4 * runs);
    skip(extension);
    return text;
  }

 private:
  // Does not check for the last piece; the callers compare piece_ with the number of pieces before
  // they read.
  void next() {
    ++piece_;
    at_ = 0;
  }
  std::vector<QByteArrayView> pieces_;
  std::size_t piece_ = 0;
  qsizetype at_ = 0;
};

struct Sheet {
  QString name;
  // Position of the sheet's BOF record in the stream.
  std::uint32_t offset = 0;
  int page = -1;  // none for charts and code modules
};

// The tokens are kept untranslated, because their relative references give a different text in
// each cell of the range.
struct SharedFormula {
  SheetRect range;
  QByteArray tokens;
};

// Rounds to the nearest whole number, in the default rounding mode with halves going to the even
// one: 39.75 gives 40 and 2.5 gives 2.
int pixels(double value) { return static_cast<int>(std::nearbyint(value)); }

// Bit 1 tells a 30-bit signed integer from the upper bits of a double, and bit 0 asks for a
// division by 100. 0x1EF is 123 with both bits set, so 1.23; 0x3FF00000 has neither and is 1.0.
double rkValue(std::uint32_t rk) {
  double value;
  if (rk & 0x02) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, 8);
  }
  return (rk & 0x01) ? value / 100 : value;
}

QString builtinName(int code) {
  static const char* const kNames[] = {"Consolidate_Area", "Auto_Open",    "Auto_Close",   "Extract",
                                       "Database",         "Criteria",     "Print_Area",   "Print_Titles",
                                       "Recorder",         "Data_Form",    "Auto_Activate", "Auto_Deactivate",
                                       "Sheet_Title",      "_FilterDatabase"};
  if (code >= 0 && code < static_cast<int>(std::size(kNames))) return QString::fromLatin1(kNames[code]);
  // A code past the table still gets a name, such as "_Name20" for 20, so that the list of names
  // has no gap.
  return QStringLiteral("_Name%1").arg(code);
}

// Holds the state of one pass over a stream and serves the formula translator as its context: the
// translator asks back for page names and defined names, which come from the lists filled so far.
// Records that define them must therefore come before the formulas that use them.
class Walk : public XlsFormulaContext {
 public:
  Walk(SheetBook* book, const XlsReadOptions& options)
      : book_(book), options_(options), translator_(*this, book->formulaSyntax()) {}

  XlsReadOutcome run(const QByteArray& stream) {
    const qint64 size = stream.size();
    qint64 p = 0;
    bool first = true;
    int skipDepth = 0;
    try {
      // Fewer than four bytes left cannot hold a header and end the walk; a header whose length
      // runs past the stream is refused instead.
      while (p + 4 <= size) {
        report(p, size);
        const auto* head = reinterpret_cast<const unsigned char*>(stream.constData() + p);
        const std::uint16_t type = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
        const qint64 length = head[2] | (head[3] << 8);
        // Kept because `p` moves on below, while the sheet list names a sheet by the position of
        // its BOF record.
        const qint64 start = p;
        if (p + 4 + length > size) throw XlsReadError(XlsReadFailure::NotReadable);
        std::vector<QByteArrayView> pieces{QByteArrayView(stream.constData() + p + 4, length)};
        p += 4 + length;
        // Gathers the CONTINUE records that follow directly, without copying their bytes, so that
        // handle() sees one record however often it was split.
        while (p + 4 <= size) {
          const auto* more = reinterpret_cast<const unsigned char*>(stream.constData() + p);
          if ((more[0] | (more[1] << 8)) != kContinue) break;
          const qint64 moreLength = more[2] | (more[3] << 8);
          if (p + 4 + moreLength > size) throw XlsReadError(XlsReadFailure::NotReadable);
          pieces.emplace_back(stream.constData() + p + 4, moreLength);
          p += 4 + moreLength;
        }
        // The first record must open the workbook globals. It leaves page_ at -1, so the records
        // after it count as global.
        if (first) {
          globalsBof(pieces.front(), type);
          first = false;
          continue;
        }
        // Nested substreams are counted, so an inner EOF takes the depth from 2 to 1 and does not
        // end the skipping too early.
        if (skipDepth > 0) {
          if (type == kBof) ++skipDepth;
          if (type == kEof) --skipDepth;
          continue;
        }
        if (type == kBof) {
          // A sheet is known by its position and not by the kind its BOF gives. A chart embedded
          // in a worksheet is not in the list either; it is skipped while page_ stays, so the
          // worksheet's later records still reach their page.
          const auto found = pageAtOffset_.constFind(static_cast<std::uint32_t>(start));
          if (found == pageAtOffset_.constEnd()) {
            skipDepth = 1;  // a chart, macro or code substream: passed over
          } else {
            page_ = *found;
          }
          continue;
        }
        if (type == kEof) {
          // Until the next known BOF there is no page, so stray records cannot land on the sheet
          // just finished.
          page_ = -1;
          continue;
        }
        Cursor data(std::move(pieces));
        try {
          handle(type, data);
        } catch (const Short&) {
          // Missing data in the shared string table has a message of its own; in other records it
          // means an unreadable workbook.
          throw XlsReadError(type == 0x00FC ? XlsReadFailure::SharedStrings : XlsReadFailure::NotReadable);
        }
      }
    } catch (...) {
      // Progress reaches 100 on failure too, before the exception goes on to the caller.
      report(size, size);
      throw;
    }
    report(size, size);
    return outcome_;
  }

  // Gives nothing for an index out of range, a reference marked -1 as external, or a sheet without
  // a page, such as a chart.
  std::optional<QString> pageForXti(int xti) const override {
    if (xti < 0 || xti >= xtiFirstSheet_.size()) return std::nullopt;
    const int sheet = xtiFirstSheet_[xti];
    if (sheet < 0 || sheet >= sheets_.size() || sheets_[sheet].page < 0) return std::nullopt;
    return sheets_[sheet].name;
  }

  // Formulas count names from 1, so number 1 is the first NAME record read, whether or not the
  // book got a range for it.
  std::optional<QString> definedName(int number) const override {
    if (number < 1 || number > names_.size()) return std::nullopt;
    return names_[number - 1];
  }

 private:
  void report(qint64 at, qint64 size) {
    if (!options_.progress) return;
    const int percent = size == 0 ? 100 : pixels(static_cast<double>(at) * 100.0 / static_cast<double>(size));
    // Many records fall on the same percentage; the callback runs once for each new value.
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    options_.progress(percent);
  }

  // The first two bytes give the version and the next two the kind of substream. Data shorter than
  // these four bytes is refused before they are read.
  void globalsBof(QByteArrayView data, std::uint16_t type) {
    // Only the eighth version's workbook globals are read.
    if (type != kBof || data.size() < 4) throw XlsReadError(XlsReadFailure::NotReadable);
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    const int version = b[0] | (b[1] << 8);
    const int kind = b[2] | (b[3] << 8);
    if (version != 0x0600 || kind != 0x0005) throw XlsReadError(XlsReadFailure::NotReadable);
  }

  // Null in the workbook globals and between sheets.
  SheetPage* page() { return page_ >= 0 ? &book_->page(page_) : nullptr; }

  void setCell(int column, int row, const SheetCell& cell) {
    // Cells beyond the book's grid are dropped without a warning. A current page is required,
    // which handle() has checked before it reads cell records.
    if (column >= spreadsheet::kSheetColumns || row >= spreadsheet::kSheetRows) return;
    page()->setCell(column, row, cell);
  }

  // Replaces the whole cell, a formula already there included.
  void setValue(int column, int row, int xf, const SheetValue& value) {
    SheetCell cell;
    cell.value = value;
    cell.style = styleOf(xf);
    setCell(column, row, cell);
  }

  // The book's style index for an XF; the default style for one the file
  // does not have.
  int styleOf(int xf) {
    if (xf < 0 || xf >= xfs_.size()) return 0;
    // Styles are interned when a cell first uses them; -1 marks one not yet asked for, and later
    // cells take the stored index.
    int& interned = xfStyleIndex_[xf];
    if (interned < 0) interned = book_->styles().intern(xfs_[xf]);
    return interned;
  }

  // File colours from 8 up are palette entries, so 10 and the fixed colour 2 both give entry 2.
  // Zero means automatic for fonts and borders, but entry 0 for fills.
  static int colourOf(int icv, bool zeroIsAutomatic) {
    if (icv == 0 && zeroIsAutomatic) return spreadsheet::kAutomaticColour;
    if (icv >= 8 && icv < 8 + SheetBook::kPaletteSize) return icv - 8;
    if (icv == 0x40) return spreadsheet::kSystemForegroundColour;
    // The first eight fixed colours repeat palette entries 0..7.
    if (icv >= 0 && icv < 8) return icv;
    return spreadsheet::kAutomaticColour;
  }

  void font(Cursor& data) {
    spreadsheet::SheetFont made;
    const int height = data.u16();
    const int flags = data.u16();
    const int colour = data.u16();
    const int weight = data.u16();
    // Fields that are not kept still have to be read, or the ones after them would be taken from
    // the wrong bytes.
    data.u16();
    const int underline = data.u8();
    data.u8();
    const int charset = data.u8();
    data.u8();
    made.name = data.string(false);
    // The height is in twentieths of a point, so 200 gives 10.
    made.size = pixels(height / 20.0);
    // Just 400 counts as normal weight; any other value makes the font bold.
    made.bold = weight != 400;
    made.italic = (flags & 0x02) != 0;
    made.strikeOut = (flags & 0x08) != 0;
    made.underline = underline != 0;
    made.charset = charset == 0 ? 1 : charset;
    made.colour = colourOf(colour, true);
    fonts_.append(made);
  }

  // Fonts and number formats are looked up here, so their records must come before the XF records
  // that use them.
  void cellStyle(Cursor& data) {
    spreadsheet::SheetStyle style;
    int fontIndex = data.u16();
    const int format = data.u16();
    const int protection = data.u16();
    const int alignment = data.u8();
    data.u8();
    const int indent = data.u8();
    data.u8();
    const int lines = data.u16();
    const int sideColours = data.u16();
    const std::uint32_t more = data.u32();
    const int fillColours = data.u16();
    // Font 4 is never written, so the indexes past it are one too high.
    if (fontIndex >= 4) --fontIndex;
    // An index past the last font takes the last one; with no fonts at all the style keeps its
    // default font.
    if (!fonts_.isEmpty()) style.font = fonts_[std::min<int>(fontIndex, static_cast<int>(fonts_.size()) - 1)];
    style.flags = (protection & 1) ? spreadsheet::SheetStyle::kLocked : 0;
    if (indent & 0x10) style.flags |= spreadsheet::SheetStyle::kShrinkA | spreadsheet::SheetStyle::kShrinkB;
    const int horizontal = alignment & 0x07;
    // The values 0 to 6 are cast directly, so the enumerators have to keep the file's order.
    style.horizontal = horizontal == 7 ? spreadsheet::HorizontalAlignment::Centre
                                       : static_cast<spreadsheet::HorizontalAlignment>(horizontal);
    style.wordBreak = (alignment & 0x08) != 0;
    const int vertical = (alignment >> 4) & 0x07;
    style.vertical = vertical <= 3 ? static_cast<spreadsheet::VerticalAlignment>(vertical)
                                   : spreadsheet::VerticalAlignment::Bottom;
    // Four bits can hold 15, but line styles end at 13; higher values become no line.
    auto line = [](int value) { return value > 13 ? 0 : value; };
    // The four line styles take four bits each, left first. The colours take seven bits each: left
    // and right in the 16-bit word, top and bottom in the low 14 bits of the 32-bit one.
    style.left = {line(lines & 0x0F), colourOf(sideColours & 0x7F, true)};
    style.right = {line((lines >> 4) & 0x0F), colourOf((sideColours >> 7) & 0x7F, true)};
    style.top = {line((lines >> 8) & 0x0F), colourOf(static_cast<int>(more & 0x7F), true)};
    style.bottom = {line((lines >> 12) & 0x0F), colourOf(static_cast<int>((more >> 7) & 0x7F), true)};
    // The top six bits of the 32-bit word hold the fill pattern; 0 leaves the style without a
    // fill.
    const int pattern = static_cast<int>(more >> 26);
    if (pattern != 0) {
      // The position in the table is the book's brush style and the value the file's pattern:
      // pattern 3 is style 1 and 17 is style 4. A pattern not listed leaves style 0, the solid
      // fill.
      static const int kPatterns[] = {1, 3, 2, 4, 17, 18, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
      style.brushStyle = 0;
      for (int i = 0; i < static_cast<int>(std::size(kPatterns)); ++i) {
        if (kPatterns[i] == pattern) style.brushStyle = i;
      }
      const int fore = colourOf(fillColours & 0x7F, false);
      const int back = colourOf((fillColours >> 7) & 0x7F, false);
      // A solid fill paints in the pattern's foreground colour, which the
      // book keeps as the brush's background.
      style.brushForeground = style.brushStyle == 0 ? back : fore;
      style.brushBackground = style.brushStyle == 0 ? fore : back;
    }
    if (format <= 49) {
      // Numbers up to 49 are built in; one without a code falls back to format 0, as does a higher
      // number that no earlier FORMAT record defined.
      style.numberFormat = spreadsheet::NumberFormatTable::builtInCode(format).isEmpty() ? 0 : format;
    } else {
      style.numberFormat = book_->formats().contains(format) ? format : 0;
    }
    xfs_.append(style);
    // Kept in step with xfs_, so both lists have the same length and index.
    xfStyleIndex_.append(-1);
    // The sixteenth XF, index 15, becomes the book's default style. Its index is set to 0 at once,
    // so cells with XF 15 share the default and need no interning.
    if (xfs_.size() == 16) {
      book_->styles().setDefaultStyle(style);
      xfStyleIndex_[15] = 0;
    }
  }

  // Names a cell for a warning, such as "S!B3" for column 1 and row 2. Needs a current page.
  QString cellName(int column, int row) const {
    return book_->page(page_).name() + QLatin1Char('!') + spreadsheet::columnLetters(column) +
           QString::number(row + 1);
  }

  void formulaCell(int column, int row, const SheetValue& cached, const XlsFormulaResult& result) {
    // Starts from the stored cell to keep the style that formula() has already put there.
    SheetCell cell = page()->cell(column, row);
    cell.value = cached;
    if (result.unsupportedFunction) {
      // Unknown functions set one flag for the whole workbook, while other failures add a warning
      // per cell. In both cases the cell keeps its cached value and gets no formula.
      outcome_.unsupportedFunctions = true;
    } else if (result.text.isEmpty()) {
      outcome_.warnings.append(QStringLiteral("%1: the formula could not be read (%2); its value is kept.")
                                   .arg(cellName(column, row), result.problem));
    } else {
      cell.formula = result.text;
    }
    setCell(column, row, cell);
  }

  // The first switch takes records that may stand outside a sheet; the second needs a current
  // page. Types in neither are passed over.
  void handle(std::uint16_t type, Cursor& data) {
    switch (type) {
      case 0x002F: throw XlsReadError(XlsReadFailure::Encrypted);
      case 0x0085: boundSheet(data); return;
      case 0x00FC: sharedStrings(data); return;
      case 0x0017: externSheet(data); return;
      case 0x0018: name(data); return;
      case 0x0092: palette(data); return;
      case 0x0031: font(data); return;
      case 0x00E0: cellStyle(data); return;
      case 0x041E: {  // FORMAT
        const int index = data.u16();
        const QString code = data.string(true);
        // The built-in formats up to 49 keep the book's own codes, even when the file gives
        // others.
        if (index > 49) book_->formats().set(index, code);
        return;
      }
      case 0x01AE: {  // SUPBOOK: the one marked 0x0401 is this workbook itself
        data.u16();
        // EXTERNSHEET names a SUPBOOK by its position, so the number of records seen before this
        // one is its index.
        if (data.u16() == 0x0401) internalSupbook_ = supbooks_;
        ++supbooks_;
        return;
      }
      case 0x0012: {
        const bool locked = (data.u16() & 1) != 0;
        // The same record protects a sheet or the whole workbook, depending on where it stands.
        if (page()) page()->setProtected(locked); else book_->setProtected(locked);
        return;
      }
    }
    if (!page()) return;  // a sheet's records outside any sheet
    switch (type) {
      case 0x0203: {  // NUMBER
        // Declarators of one statement are initialised from left to right, so the fields are read
        // in the order the record has them.
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        setValue(column, row, xf, SheetValue::fromNumber(data.f64()));
        return;
      }
      case 0x027E: {  // RK
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        setValue(column, row, xf, SheetValue::fromNumber(rkValue(data.u32())));
        return;
      }
      case 0x00BD: {  // MULRK
        const int row = data.u16();
        int column = data.u16();
        // A cell takes 6 bytes and the last column's number closes the record with 2. Three cells
        // make 20 bytes: the loop runs at 20, 14 and 8 and stops with 2 left.
        while (data.remaining() >= 8) {
          const int xf = data.u16();
          setValue(column++, row, xf, SheetValue::fromNumber(rkValue(data.u32())));
        }
        return;
      }
      case 0x00FD: {  // LABELSST
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        const std::uint32_t index = data.u32();
        // The test also covers a table that was not read yet, since strings_ is then empty and no
        // index fits.
        if (index >= static_cast<std::uint32_t>(strings_.size())) throw XlsReadError(XlsReadFailure::SharedStrings);
        setValue(column, row, xf, SheetValue::fromText(strings_[static_cast<qsizetype>(index)]));
        return;
      }
      case 0x0204:    // LABEL
      case 0x00D6: {  // RSTRING: the formatting runs that follow are not kept
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        const qint64 count = data.u16();
        const bool wide = (data.u8() & 1) != 0;
        setValue(column, row, xf, SheetValue::fromText(data.characters(count, wide)));
        return;
      }
      case 0x0205: {  // BOOLERR
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        const int value = data.u8();
        // The second byte tells a truth value (0) from an error code.
        if (data.u8() == 0) {
          setValue(column, row, xf, SheetValue::fromBoolean(value != 0));
        } else {
          spreadsheet::SheetError error;
          // An unknown error code is handled like missing data, so the workbook is refused as not
          // readable.
          if (!xlsErrorFromCode(value, &error)) throw Short();
          setValue(column, row, xf, SheetValue::fromError(error));
        }
        return;
      }
      case 0x0006: formula(data); return;
      case 0x0201: {  // BLANK
        const int row = data.u16(), column = data.u16(), xf = data.u16();
        setValue(column, row, xf, SheetValue());
        return;
      }
      case 0x00BE: {  // MULBLANK
        const int row = data.u16();
        // The cells take 2 bytes each and the last column's number follows, as in MULRK: three
        // cells make 8 bytes, and the loop stops with 2 left.
        int column = data.u16();
        while (data.remaining() >= 4) setValue(column++, row, data.u16(), SheetValue());
        return;
      }
      case 0x0207: {  // STRING: the text result of the formula before it
        const QString text = data.string(true);
        // Without a formula waiting for its text the record is ignored. Otherwise the value alone
        // is replaced, so the cell keeps its formula and style.
        if (pendingText_) {
          SheetCell cell = page()->cell(pendingText_->first, pendingText_->second);
          cell.value = SheetValue::fromText(text);
          setCell(pendingText_->first, pendingText_->second, cell);
          pendingText_.reset();
        }
        return;
      }
      case 0x04BC: sharedFormula(data); return;
      case 0x00E5: {  // MERGEDCELLS
        const int count = data.u16();
        for (int i = 0; i < count; ++i) {
          SheetRect range;
          // Both rows come before both columns in the file.
          range.top = data.u16();
          range.bottom = data.u16();
          range.left = data.u16();
          range.right = data.u16();
          if (range.isValid()) page()->merge(range);
        }
        return;
      }
      case 0x007D: {  // COLINFO
        const int first = data.u16(), last = data.u16(), width = data.u16();
        const int xf = data.u16();
        const bool hidden = (data.u16() & 1) != 0;
        // The lock comes from the column's XF; an index the file does not have counts as unlocked.
        const bool locked = xf < xfs_.size() && (xfs_[xf].flags & spreadsheet::SheetStyle::kLocked) != 0;
        for (int column = first; column <= last && column < spreadsheet::kSheetColumns; ++column) {
          // At a scale of 1, a width of 2196 gives 2196 / 36.6 = 60 pixels.
          page()->setColumn(column, {pixels(width / 36.6 * options_.scale.factor()), !hidden, locked});
        }
        return;
      }
      case 0x0208: {  // ROW
        const int row = data.u16();
        data.skip(4);
        // The top bit is not part of the height.
        const int height = data.u16() & 0x7FFF;
        data.skip(4);
        const int flags = data.u16();
        if (flags & 0x0080) return;  // keeps the default height
        // The height is in twentieths of a point, and 1.325 turns points into pixels: 300 gives 15
        // points and 20 pixels.
        page()->setRow(row, {pixels(height / 20.0 * 1.325 * options_.scale.factor()), (flags & 0x0020) == 0, false});
        return;
      }
      case 0x0055:
        // Eight characters give 8 * 8.38 = 67.04, so 67 pixels at a scale of 1. The record below
        // sets the same default in a finer unit, and the later of the two holds.
        page()->setDefaultColumnWidth(pixels(data.u16() * 8.38 * options_.scale.factor()));
        return;
      case 0x0099:
        page()->setDefaultColumnWidth(pixels(data.u16() / 262.0 * 8.25 * options_.scale.factor()));
        return;
      case 0x0225:
        data.u16();
        // The flags before the height are read past; a height of 255 gives 20 pixels.
        page()->setDefaultRowHeight(pixels(data.u16() / 12.7));
        return;
      case 0x023E: {  // WINDOW2
        const int flags = data.u16();
        spreadsheet::SheetView view;
        view.showFormulas = (flags & 0x01) != 0;
        view.showGridLines = (flags & 0x02) != 0;
        view.showHeaders = true;
        page()->setView(view);
        return;
      }
      case 0x0221:  // ARRAY: the model has no array formulas; the cells keep their values
        outcome_.warnings.append(QStringLiteral("%1: an array formula is kept as its values.")
                                     .arg(book_->page(page_).name()));
        return;
    }
  }

  void boundSheet(Cursor& data) {
    Sheet sheet;
    sheet.offset = data.u32();
    const int visibility = data.u8() & 0x03;
    const int kind = data.u8();
    sheet.name = data.string(false);
    // These kinds get no page and no entry by offset, so run() passes over their substreams.
    if (kind != 2 && kind != 6) {
      if (book_->addPage(sheet.name) == nullptr) throw XlsReadError(XlsReadFailure::NotReadable);
      sheet.page = book_->pageCount() - 1;
      if (kind == 0 && (visibility == 1 || visibility == 2)) book_->page(sheet.page).setVisible(false);
      pageAtOffset_.insert(sheet.offset, sheet.page);
    }
    // Charts are listed too, because sheet numbers in references and local names count them:
    // worksheet, chart, worksheet have pages 0, -1 and 1.
    sheets_.append(sheet);
  }

  void sharedStrings(Cursor& data) {
    // The first count is not used; the second says how many strings follow.
    data.u32();
    const std::uint32_t unique = data.u32();
    // The count comes from the file: no more is reserved than the data holds.
    strings_.reserve(static_cast<qsizetype>(std::min<qint64>(unique, data.remaining() / 3)));
    for (std::uint32_t i = 0; i < unique; ++i) strings_.append(data.string(true));
  }

  void externSheet(Cursor& data) {
    const int count = data.u16();
    xtiFirstSheet_.clear();
    for (int i = 0; i < count; ++i) {
      const int supbook = data.u16();
      // Read as a signed number, so markers such as 0xFFFF become negative and pageForXti()
      // refuses them.
      const int first = static_cast<std::int16_t>(data.u16());
      data.u16();
      // Only this workbook's own pages are known; external books are not.
      xtiFirstSheet_.append(supbook == internalSupbook_ || internalSupbook_ < 0 ? first : -1);
    }
  }

  void name(Cursor& data) {
    const int flags = data.u16();
    data.u8();
    const int length = data.u8();
    const int formulaLength = data.u16();
    data.u16();
    // The sheet a local name belongs to (1-based in the sheet list); a
    // global name's plain references are the first sheet's.
    const int localSheet = data.u16();
    data.skip(4);
    const bool wide = (data.u8() & 1) != 0;
    QString text;
    // A built-in name is stored as one character that holds its code; the rest of the stated
    // length is skipped.
    if (flags & 0x0020) {
      text = builtinName(wide ? data.u16() : data.u8());
      data.skip(static_cast<qint64>(length - 1) * (wide ? 2 : 1));
    } else {
      text = data.characters(length, wide);
    }
    // Added before the returns below, because formulas refer to names by number and a name left
    // out would shift all later ones.
    names_.append(text);
    // Five bytes are the shortest reference: a token, a row and a column. Names with any flag set
    // are known to formulas but get no range in the book.
    if (flags != 0 || formulaLength < 5) return;
    const QByteArray tokens = data.take(formulaLength);
    const auto* b = reinterpret_cast<const unsigned char*>(tokens.constData());
    // Folds the three classes of a token into one: 0x44 and 0x64 both become 0x24, and 0x5A
    // becomes 0x3A.
    const int token = (b[0] | 0x20) & 0x3F;
    // Does not check the length itself; the test against `formulaLength` below has to come before
    // its first use.
    auto word = [&](int at) { return b[at] | (b[at + 1] << 8); };
    // A 3-D token names its page through the XTI map and keeps its columns
    // in the low 14 bits; a 2-D one stands on the name's own sheet with its
    // column in the low byte (the high bits are the relative flags).
    const bool threeD = token == 0x3A || token == 0x3B;
    const bool area = token == 0x25 || token == 0x3B;
    if (!threeD && token != 0x24 && token != 0x25) return;
    // The operands start after the token, and in a 3-D token after a two-byte XTI index as well.
    const int at = threeD ? 3 : 1;
    // The earlier test covered a plain single cell; a 3-D area, for example, needs 3 + 8 = 11
    // bytes.
    if (formulaLength < at + (area ? 8 : 4)) return;
    const int columnMask = threeD ? 0x3FFF : 0x00FF;
    SheetRect range;
    if (area) {
      range.top = word(at);
      range.bottom = word(at + 2);
      range.left = word(at + 4) & columnMask;
      range.right = word(at + 6) & columnMask;
    } else {
      range.top = range.bottom = word(at);
      range.left = range.right = word(at + 2) & columnMask;
    }
    if (!range.isValid()) return;
    std::optional<QString> pageName;
    if (threeD) {
      pageName = pageForXti(b[1] | (b[2] << 8));
    } else {
      // Local sheet 3 is entry 2 of the sheet list, and 0 takes the first entry.
      const int sheet = localSheet > 0 ? localSheet - 1 : 0;
      if (sheet < sheets_.size() && sheets_[sheet].page >= 0) pageName = sheets_[sheet].name;
    }
    // A name on a chart or in another workbook has no page to stand on and is not defined in the
    // book.
    if (!pageName) return;
    book_->defineName({text, book_->pageIndex(*pageName), range});
  }

  void palette(Cursor& data) {
    const int count = data.u16();
    // A palette that is too short is ignored as a whole, so the book does not get a mix of new and
    // old colours.
    if (count < SheetBook::kPaletteSize || data.remaining() < 4 * SheetBook::kPaletteSize) return;
    std::array<QColor, SheetBook::kPaletteSize> colours;
    for (QColor& colour : colours) {
      const int red = data.u8(), green = data.u8(), blue = data.u8();
      data.u8();
      colour = QColor(red, green, blue);
    }
    book_->setPalette(colours);
  }

  void formula(Cursor& data) {
    const int row = data.u16(), column = data.u16(), xf = data.u16();
    // Puts the XF's style into the cell with an empty value; the steps below read the cell back
    // and add the value and formula.
    setValue(column, row, xf, SheetValue());
    const QByteArray result = data.take(8);
    data.skip(6);
    const int length = data.u16();
    const QByteArray tokens = data.take(length);
    const auto* r = reinterpret_cast<const unsigned char*>(result.constData());
    SheetValue cached;
    bool textFollows = false;
    // Two bytes 0xFF at the end mark a result that is not a number. As a double they would be a
    // NaN, so an ordinary number cannot be mistaken for one. The first byte then gives the kind.
    if (r[6] == 0xFF && r[7] == 0xFF) {
      switch (r[0]) {
        // The text itself comes in a later STRING record; until then the cell holds an empty text.
        case 0: textFollows = true; cached = SheetValue::fromText(QString()); break;
        case 1: cached = SheetValue::fromBoolean(r[2] != 0); break;
        case 2: {
          spreadsheet::SheetError error;
          // An unknown error code leaves the value empty here, and the reading goes on.
          if (xlsErrorFromCode(r[2], &error)) cached = SheetValue::fromError(error);
          break;
        }
        case 3: cached = SheetValue::fromText(QString()); break;
      }
    } else {
      double number;
      std::memcpy(&number, result.constData(), 8);
      cached = SheetValue::fromNumber(number);
    }
    const XlsFormulaResult translated = translator_.translate(column, row, tokens);
    // The cell's tokens just point to a shared formula. The stored one is used if its range covers
    // this cell; its tokens are translated anew for the cell's own position.
    if (translated.sharedPart) {
      const quint32 key = cellKey(translated.sharedColumn, translated.sharedRow);
      const auto shared = shared_.constFind(key);
      if (shared != shared_.constEnd() && shared->range.contains(column, row)) {
        formulaCell(column, row, cached, translator_.translate(column, row, shared->tokens));
      } else {
        // The shared formula's record follows this first cell of its range.
        SheetCell cell = page()->cell(column, row);
        cell.value = cached;
        setCell(column, row, cell);
        pendingShared_.append({column, row});
      }
    } else {
      formulaCell(column, row, cached, translated);
    }
    // Each formula ends the wait of the one before, so a STRING record can reach just the latest
    // formula. A shared record in between does not disturb the wait.
    pendingText_.reset();
    if (textFollows) pendingText_ = std::make_pair(column, row);
  }

  void sharedFormula(Cursor& data) {
    SharedFormula shared;
    shared.range.top = data.u16();
    shared.range.bottom = data.u16();
    // Columns take one byte here, rows two.
    shared.range.left = data.u8();
    shared.range.right = data.u8();
    data.skip(2);
    const int length = data.u16();
    shared.tokens = data.take(length);
    if (!shared.range.isValid()) return;
    // Collects the cells this range does not cover; they go on waiting for a later shared record.
    QList<std::pair<int, int>> waiting;
    for (const auto& cell : pendingShared_) {
      if (!shared.range.contains(cell.first, cell.second)) {
        waiting.append(cell);
        continue;
      }
      // The cached value was stored in the cell when its formula record was read, so it is taken
      // back from there.
      const SheetValue cached = page()->cell(cell.first, cell.second).value;
      formulaCell(cell.first, cell.second, cached, translator_.translate(cell.first, cell.second, shared.tokens));
    }
    pendingShared_ = waiting;
    // Stored under the top left cell of the range, for the formula cells that come after this
    // record.
    shared_.insert(cellKey(shared.range.left, shared.range.top), shared);
  }

  // The row stands above the low eight bits: column 1 and row 2 give 513. Keys are unique for
  // columns below 256.
  static quint32 cellKey(int column, int row) { return (static_cast<quint32>(row) << 8) | (column & 0xFF); }

  SheetBook* book_;
  const XlsReadOptions& options_;
  XlsFormulaTranslator translator_;
  XlsReadOutcome outcome_;
  // Starts at -1 so that the first report, 0 per cent, counts as new.
  int lastPercent_ = -1;
  int page_ = -1;
  int internalSupbook_ = -1;
  int supbooks_ = 0;
  QList<Sheet> sheets_;
  // Page number by the stream position of the sheet's BOF record.
  QHash<std::uint32_t, int> pageAtOffset_;
  QStringList strings_;
  QList<spreadsheet::SheetFont> fonts_;
  QList<spreadsheet::SheetStyle> xfs_;
  QList<int> xfStyleIndex_;
  // First sheet of each XTI entry as an index into sheets_, or a negative number for one that
  // cannot be used.
  QList<int> xtiFirstSheet_;
  QStringList names_;
  QHash<quint32, SharedFormula> shared_;
  // Column and row of formula cells whose shared formula has not been read yet.
  QList<std::pair<int, int>> pendingShared_;
  std::optional<std::pair<int, int>> pendingText_;
};

}  // namespace

XlsReadOutcome XlsRecordReader::read(const QByteArray& stream) {
  book_->beginLoad();
  // Ends the load in a destructor, so the book leaves its loading state also when the walk throws.
  // `walk` is made later and so is destroyed first.
  struct EndLoad {
    SheetBook* book;
    ~EndLoad() { book->endLoad(); }
  } endLoad{book_};
  Walk walk(book_, options_);
  return walk.run(stream);
}

XlsReadOutcome readXlsWorkbook(const QByteArray& file, SheetBook* book, const XlsReadOptions& options) {
  // The stream is taken out before the book is touched, so a damaged container leaves the book as
  // it was. A failure in the records can leave it partly filled.
  const QByteArray stream = XlsCompoundFileReader(file).workbookStream();
  return XlsRecordReader(book, options).read(stream);
}

}  // namespace zentavo::finance::xls

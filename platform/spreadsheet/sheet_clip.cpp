// The two forms of copied cells: the layer's own byte stream and the
// tab-separated text.
#include "platform/spreadsheet/sheet_clip.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>

namespace zentavo::spreadsheet {
namespace {

// QDataStream writes big-endian by default, so these four letters are the stream's first bytes in
// reading order.
constexpr quint32 kClipMagic = 0x5A545343;  // "ZTSC"
// The decoder accepts exactly this number, so any change to the order or width of the written
// fields needs a new one.
constexpr quint16 kClipVersion = 2;

void writeBorder(QDataStream& out, const SheetBorder& border) {
  out << qint32(border.lineStyle) << qint32(border.colour);
}

// The stream carries no field names, so readStyle must read the same fields in the same order and
// widths. The casts fix each width whatever the size of int or of the enums.
void writeStyle(QDataStream& out, const SheetClipStyle& clipStyle) {
  const SheetStyle& style = clipStyle.style;
  const SheetFont& font = style.font;
  out << clipStyle.formatCode << quint8(style.horizontal) << quint8(style.vertical) << style.wordBreak
      << qint32(style.flags) << font.name << qint32(font.size) << font.bold << font.italic << font.underline
      << font.strikeOut << qint32(font.charset) << qint32(font.colour) << qint32(style.brushStyle)
      << qint32(style.brushForeground) << qint32(style.brushBackground);
  for (const SheetBorder* border : {&style.left, &style.top, &style.right, &style.bottom}) writeBorder(out, *border);
}

void writeCell(QDataStream& out, const SheetClipCell& clipCell) {
  const SheetCell& cell = clipCell.cell;
  // The kind goes before the value because readCell needs it to know what type follows. An empty
  // cell writes no value at all.
  out << qint32(clipCell.column) << qint32(clipCell.row) << quint8(cell.value.kind);
  switch (cell.value.kind) {
    case SheetValue::Kind::Empty: break;
    case SheetValue::Kind::Number: out << cell.value.number; break;
    case SheetValue::Kind::Text: out << cell.value.text; break;
    case SheetValue::Kind::Boolean: out << cell.value.truth; break;
    case SheetValue::Kind::Error: out << quint8(cell.value.error); break;
  }
  out << cell.formula << qint32(cell.style);
}

// Reads a 32-bit integer and checks it lies in [low, high].
bool readInt(QDataStream& in, int low, int high, int* value) {
  qint32 read = 0;
  in >> read;
  // A failed QDataStream keeps its error status, so this test also catches a failure in any plain
  // read before it. That is why callers check the status themselves only where no readInt follows.
  if (in.status() != QDataStream::Ok || read < low || read > high) return false;
  *value = read;
  return true;
}

bool readBorder(QDataStream& in, SheetBorder* border) {
  return readInt(in, 0, 255, &border->lineStyle) && readInt(in, 0, 0x7FFF, &border->colour);
}

bool readStyle(QDataStream& in, SheetClipStyle* clipStyle) {
  SheetStyle& style = clipStyle->style;
  SheetFont& font = style.font;
  quint8 horizontal = 0;
  quint8 vertical = 0;
  in >> clipStyle->formatCode >> horizontal >> vertical >> style.wordBreak;
  // The bytes are checked before they become enumerators. The limits name the last accepted
  // enumerator, so one added after it is refused until the limit here moves too.
  if (horizontal > quint8(HorizontalAlignment::CentreAcross) || vertical > quint8(VerticalAlignment::Justify)) {
    return false;
  }
  style.horizontal = HorizontalAlignment(horizontal);
  style.vertical = VerticalAlignment(vertical);
  if (!readInt(in, 0, 255, &style.flags)) return false;
  in >> font.name;
  if (!readInt(in, 1, 3000, &font.size)) return false;
  in >> font.bold >> font.italic >> font.underline >> font.strikeOut;
  if (!readInt(in, 0, 255, &font.charset) || !readInt(in, 0, 0x7FFF, &font.colour) ||
      !readInt(in, 0, 255, &style.brushStyle) || !readInt(in, 0, 0x7FFF, &style.brushForeground) ||
      !readInt(in, 0, 0x7FFF, &style.brushBackground)) {
    return false;
  }
  for (SheetBorder* border : {&style.left, &style.top, &style.right, &style.bottom}) {
    if (!readBorder(in, border)) return false;
  }
  return in.status() == QDataStream::Ok;
}

// Needs the clip's size and styles to be decoded already, as they give the limits for the position
// and the style index. The value fields that don't belong to the cell's kind keep their defaults.
bool readCell(QDataStream& in, const SheetClip& clip, SheetClipCell* clipCell) {
  if (!readInt(in, 0, clip.columns - 1, &clipCell->column) || !readInt(in, 0, clip.rows - 1, &clipCell->row)) {
    return false;
  }
  SheetCell& cell = clipCell->cell;
  quint8 kind = 0;
  in >> kind;
  if (kind > quint8(SheetValue::Kind::Error)) return false;
  cell.value.kind = SheetValue::Kind(kind);
  switch (cell.value.kind) {
    case SheetValue::Kind::Empty: break;
    case SheetValue::Kind::Number: in >> cell.value.number; break;
    case SheetValue::Kind::Text: in >> cell.value.text; break;
    case SheetValue::Kind::Boolean: in >> cell.value.truth; break;
    case SheetValue::Kind::Error: {
      quint8 error = 0;
      in >> error;
      if (error > quint8(SheetError::NA)) return false;
      cell.value.error = SheetError(error);
      break;
    }
  }
  in >> cell.formula;
  // With three styles only 0 to 2 pass. This last read also reports a stream that ended inside the
  // value or the formula.
  return readInt(in, 0, static_cast<int>(clip.styles.size()) - 1, &cell.style);
}

// Leaves a plain field as it is. One with a tab, line break or quote is wrapped in quotes with its
// inner quotes doubled, so a"b becomes "a""b".
QString quotedField(const QString& field) {
  if (!field.contains(QLatin1Char('\t')) && !field.contains(QLatin1Char('\n')) &&
      !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('"'))) {
    return field;
  }
  QString quoted = field;
  // The inner quotes are doubled before the outer ones are added, or the outer ones would be
  // doubled too.
  quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QByteArray encodeSheetClip(const SheetClip& clip) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Fixes how Qt types such as QString are laid out, so programs built with different Qt releases
  // agree on the bytes. The decoder must set the same version.
  out.setVersion(QDataStream::Qt_6_0);
  out << kClipMagic << kClipVersion << qint32(clip.columns) << qint32(clip.rows);
  out << qint32(clip.originColumn) << qint32(clip.originRow);
  out << quint32(clip.styles.size());
  // Styles go before cells because the decoder checks each cell's style index against the styles
  // it has already read.
  for (const SheetClipStyle& style : clip.styles) writeStyle(out, style);
  out << quint32(clip.cells.size());
  for (const SheetClipCell& cell : clip.cells) writeCell(out, cell);
  out << quint32(clip.merged.size());
  for (const SheetRect& range : clip.merged) {
    out << qint32(range.left) << qint32(range.top) << qint32(range.right) << qint32(range.bottom);
  }
  out << clip.text;
  return bytes;
}

// Returns either a complete clip or nothing: the first value that can't be read or is out of range
// ends the decoding.
std::optional<SheetClip> decodeSheetClip(const QByteArray& bytes) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  quint32 magic = 0;
  quint16 version = 0;
  in >> magic >> version;
  if (in.status() != QDataStream::Ok || magic != kClipMagic || version != kClipVersion) return std::nullopt;
  SheetClip clip;
  if (!readInt(in, 1, kSheetColumns, &clip.columns) || !readInt(in, 1, kSheetRows, &clip.rows)) return std::nullopt;
  if (!readInt(in, -1, kSheetColumns - 1, &clip.originColumn) || !readInt(in, -1, kSheetRows - 1, &clip.originRow)) {
    return std::nullopt;
  }
  // Every count is checked against what the rest of the stream can hold
  // before anything is reserved for it.
  auto readCount = [&](qsizetype smallestItem, quint32* count) {
    in >> *count;
    // The count is measured against the length of the whole stream: at 17 bytes a cell, 1,700
    // bytes allow at most 100 cells.
    return in.status() == QDataStream::Ok && qsizetype(*count) * smallestItem <= bytes.size();
  };
  quint32 count = 0;
  // At least one style is required, since even a cell with no formatting of its own must hold a
  // valid style index.
  if (!readCount(60, &count) || count == 0) return std::nullopt;
  for (quint32 i = 0; i < count; ++i) {
    SheetClipStyle style;
    if (!readStyle(in, &style)) return std::nullopt;
    clip.styles.append(style);
  }
  // The smallest cell takes 17 bytes: 4 each for column and row, 1 for the kind, no value, 4 for
  // an empty formula's length and 4 for the style. The product is formed in 64 bits so that it
  // can't overflow an int.
  if (!readCount(17, &count) || qint64(count) > qint64(clip.columns) * clip.rows) return std::nullopt;
  for (quint32 i = 0; i < count; ++i) {
    SheetClipCell cell;
    if (!readCell(in, clip, &cell)) return std::nullopt;
    clip.cells.append(cell);
  }
  if (!readCount(16, &count)) return std::nullopt;
  const SheetRect whole{0, 0, clip.columns - 1, clip.rows - 1};
  for (quint32 i = 0; i < count; ++i) {
    SheetRect range;
    // The left and top edges are read first because they are the lower limits for the right and
    // bottom ones. A range with left 3 and right 2 is refused.
    if (!readInt(in, 0, clip.columns - 1, &range.left) || !readInt(in, 0, clip.rows - 1, &range.top) ||
        !readInt(in, range.left, clip.columns - 1, &range.right) ||
        !readInt(in, range.top, clip.rows - 1, &range.bottom)) {
      return std::nullopt;
    }
    if (!whole.contains(range.right, range.bottom)) return std::nullopt;
    // Merged ranges may not overlap, so each new one is compared with all those already accepted.
    for (const SheetRect& other : clip.merged) {
      if (other.intersects(range)) return std::nullopt;
    }
    clip.merged.append(range);
  }
  in >> clip.text;
  // The text is the last item and no readInt follows it, so a stream cut short inside it is
  // noticed only here.
  if (in.status() != QDataStream::Ok) return std::nullopt;
  return clip;
}

// Offers the same clip in both forms, so a program that doesn't know the clip's own type can still
// paste the text. The object has no parent, and the caller must hand it on or delete it.
QMimeData* sheetClipMimeData(const SheetClip& clip) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(kSheetClipMimeType), encodeSheetClip(clip));
  data->setText(clip.text);
  return data;
}

QString writeTabSeparated(const QList<QStringList>& rows) {
  QString text;
  for (const QStringList& row : rows) {
    for (qsizetype i = 0; i < row.size(); ++i) {
      if (i > 0) text += QLatin1Char('\t');
      text += quotedField(row[i]);
    }
    // The last row gets a line break too; readTabSeparated doesn't take it for the start of
    // another row.
    text += QLatin1String("\r\n");
  }
  return text;
}

// Walks the text once, one character at a time, collecting a field, then a row. For a, a tab,
// "b""c" and a line break it gives one row with the fields a and b"c. An empty text gives no rows.
QList<QStringList> readTabSeparated(const QString& text) {
  QList<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;      // inside a quoted field
  bool wasQuoted = false;   // the field began with a quote
  bool lineHasData = false;
  auto endField = [&] {
    row.append(field);
    field.clear();
    wasQuoted = false;
  };
  // Ends the pending field first, so a blank line becomes a row with one empty field.
  auto endRow = [&] {
    endField();
    rows.append(row);
    row.clear();
    lineHasData = false;
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // Tabs and line breaks are ordinary characters here. If the closing quote never comes, the
    // rest of the text belongs to this field.
    if (quoted) {
      if (c == QLatin1Char('"')) {
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
          field += c;
          ++i;
        } else {
          // The closing quote doesn't end the field; only a tab, a line break or the end of the
          // text does. Characters that follow it directly are added, so "a"b reads as ab.
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    // A quote opens a quoted field only at the field's start; later it is plain text, as in 5".
    if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
      quoted = wasQuoted = lineHasData = true;
    } else if (c == QLatin1Char('\t')) {
      endField();
      lineHasData = true;
    } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      // Takes a carriage return and line feed as one break; otherwise "a\r\nb" would give an empty
      // row between a and b.
      if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
      endRow();
    } else {
      field += c;
      lineHasData = true;
    }
  }
  // Adds a last line that has no break. After a final break all three tests fail and no extra row
  // appears, while a text ending in a tab still gets its empty last field.
  if (lineHasData || !field.isEmpty() || !row.isEmpty()) endRow();
  return rows;
}

}  // namespace zentavo::spreadsheet

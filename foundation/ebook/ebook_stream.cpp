// Reading the e-book stream into the book model; see ebook_stream.h.
#include "foundation/ebook/ebook_stream.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/utils/text_utils.h"

namespace zt::ebook {

namespace {

// One version header and the level it stands for. VersionHeader and LevelOfHeader search the same
// table in opposite directions.
struct HeaderEntry {
  const char* text;
  int level;
};

// Newest first, the order in which a header is compared.
constexpr HeaderEntry kHeaders[] = {
    {"Velm - Plennick v4.0 - ", kLevel40}, {"Velm - Plennick v3.6 - ", kLevel36},
    {"Velm - Plennick v3.0 - ", kLevel30}, {"Velm - Plennick v2.5 - ", kLevel25},
    {"Velm - Plennick v2.1 - ", kLevel21}, {"Velm - Plennick v1.5 - ", kLevel15},
    {"Velm - Plennick v1.0 - ", kLevel10},
};

// The length of each text in kHeaders, without a terminating zero.
constexpr qint64 kHeaderSize = 23;
// A length byte and up to 128 characters.
constexpr qint64 kPasswordBlockSize = 129;
// readOptions uses the record up to byte 1027; the rest is skipped, but it must be present.
constexpr qint64 kOptionsSize = 1056;
constexpr qint64 kTreeFontSize = 148;
// The last of the twelve values starts at 96 + 4 * 11 = 140 and ends the record.
constexpr qint64 kBookmarkSize = 144;
constexpr qint64 kOldNoteHeaderSize = 124;   // levels 10 and 20
constexpr qint64 kNoteHeaderSize = 320;      // levels 21 to 36
// Notes end once this many bytes or fewer remain, also in a book that is a file of its own.
constexpr qint64 kTrailerSize = 8;
constexpr int kNoteKind = 2;

QString ansiText(const char* data, qint64 count) {
  const std::u16string text = ansiToUtf16(std::string_view(data, static_cast<size_t>(count)));
  return QString::fromStdU16String(text);
}

// Takes the low byte of each character first, so 41 00 gives "A". An odd last byte is dropped: 5
// bytes make 2 characters.
QString utf16Text(const char* data, qint64 byteCount) {
  const qint64 characters = byteCount / 2;
  QString text(static_cast<qsizetype>(characters), Qt::Uninitialized);
  for (qint64 i = 0; i < characters; ++i) {
    const auto low = static_cast<unsigned char>(data[2 * i]);
    const auto high = static_cast<unsigned char>(data[2 * i + 1]);
    text[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(low | (high << 8)));
  }
  return text;
}

// Builds the number byte by byte from the highest down, so neither alignment nor the machine's
// byte order matters. F0 FF FF FF gives 0xFFFFFFF0, which is -16.
int32_t int32At(const char* data) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[i]);
  return static_cast<int32_t>(value);
}

// The bits are put together as an integer and then copied, because reading them through a double
// pointer would break the aliasing rules.
double doubleAt(const char* data) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | static_cast<unsigned char>(data[i]);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A length-prefixed 8-bit string inside a fixed record: the length byte, at
// most width - 1 characters, and never more than keep.
QString shortStringAt(const char* field, int width, int keep = 255) {
  // The length byte takes one of the width bytes, and a length too large for the field is cut
  // rather than refused. A note title of width 84 whose length byte says 200 gives 83 characters.
  const int length = std::min({static_cast<int>(static_cast<unsigned char>(field[0])), width - 1, keep});
  return ansiText(field + 1, length);
}

// Like shortStringAt, but without conversion to text: passwords are compared as the bytes that
// were stored.
QByteArray shortBytesAt(const char* field, int width, int keep = 255) {
  const int length = std::min({static_cast<int>(static_cast<unsigned char>(field[0])), width - 1, keep});
  return QByteArray(field + 1, length);
}

// Damage in the stream: it ended inside a part that must be read whole, or
// a length in it runs past its end. message says which.
struct BadStream {
  QString message;
};

// Both kinds of message end up in LoadResult::error when the settings are damaged, or in
// Book::damage when flags or notes are.
BadStream streamEnded(const QString& what) { return {QStringLiteral("Stream read error (%1)").arg(what)}; }
BadStream lengthPastEnd(const QString& what) {
  return {QStringLiteral("The %1 runs past the end of the book").arg(what)};
}

// A read cursor over the book's bytes. Strict reads throw BadStream; the
// lenient ones of level-4.0 records give zero for what is missing.
class Cursor {
 public:
  // start must lie within 0 and the size of bytes, which LoadFromBytes checks before it makes a
  // cursor.
  Cursor(const QByteArray& bytes, qint64 start) : bytes_(bytes), position_(start) {}

  qint64 position() const { return position_; }
  qint64 remaining() const { return bytes_.size() - position_; }
  bool atEnd() const { return remaining() <= 0; }
  bool shortRead() const { return shortRead_; }

  // Exactly count bytes, or BadStream naming what.
  const char* take(qint64 count, const char* what) {
    // count must not be negative; callers rule that out before they pass on a length from the
    // stream. On failure the cursor moves to the end, so nothing later can read the leftover
    // bytes. The pointer returned points into the book's own bytes and lives no longer than they
    // do.
    if (count > remaining()) {
      position_ = bytes_.size();
      throw streamEnded(QString::fromLatin1(what));
    }
    const char* data = bytes_.constData() + position_;
    position_ += count;
    return data;
  }
  int32_t int32(const char* what) { return int32At(take(4, what)); }

  // Lenient reads: what is missing reads as zero and is remembered.
  void lenient(void* out, qint64 count) {
    // Clearing the whole target first makes the missing tail zero. With only the bytes 34 12 left,
    // a lenient int32 reads as 0x1234, so a cut number is not necessarily zero.
    const qint64 have = std::clamp<qint64>(remaining(), 0, count);
    std::memset(out, 0, static_cast<size_t>(count));
    std::memcpy(out, bytes_.constData() + position_, static_cast<size_t>(have));
    position_ += have;
    // Never reset, so one check after a whole record is enough to learn that some field in it was
    // cut.
    if (have < count) shortRead_ = true;
  }
  int32_t lenientInt32() {
    char raw[4];
    lenient(raw, 4);
    return int32At(raw);
  }
  uint32_t lenientUInt32() { return static_cast<uint32_t>(lenientInt32()); }
  uint8_t lenientByte() {
    char raw[1];
    lenient(raw, 1);
    return static_cast<uint8_t>(raw[0]);
  }
  double lenientDouble() {
    char raw[8];
    lenient(raw, 8);
    return doubleAt(raw);
  }

  // A block whose int32 length the stream gives: n <= 0 is empty; a length
  // beyond what is left throws BadStream before anything is allocated.
  // Lenient about a missing length field (empty).
  QByteArray lengthPrefixed(const char* what) {
    // A length field that is cut short still sets shortRead_, so readNotes notices it after the
    // record.
    const int32_t count = lenientInt32();
    if (count <= 0) return {};
    if (count > remaining()) {
      position_ = bytes_.size();
      throw lengthPastEnd(QString::fromLatin1(what));
    }
    // Copies the bytes, so the block does not depend on the stream's array.
    QByteArray block(bytes_.constData() + position_, count);
    position_ += count;
    return block;
  }

  // Strict form for the book's settings: a missing length field or bytes past
  // the end are a short read.
  QByteArray strictLengthPrefixed(const char* what) {
    // take checks the length against what is left before the copy is made, so a huge length
    // allocates nothing here either.
    const int32_t count = int32(what);
    if (count <= 0) return {};
    return QByteArray(take(count, what), count);
  }

 private:
  // A reference, not a copy: the array must outlive the cursor and stay unchanged while it is in
  // use.
  const QByteArray& bytes_;
  qint64 position_;
  bool shortRead_ = false;
};

// record must point at kOptionsSize bytes. The fields are at fixed offsets and the strings fill
// their full widths, so the author at 93 follows from 12 + 81. Bytes 0 to 11, 430 to 439 and 988
// to 1023 are passed over.
PublicationOptions readOptions(const char* record) {
  PublicationOptions options;
  options.title = shortStringAt(record + 12, 81);
  options.author = shortStringAt(record + 93, 81);
  options.copyright = shortStringAt(record + 174, 256);
  options.logoClickAction = int32At(record + 440);
  options.webAddress = shortStringAt(record + 444, 256);
  options.emailAddress = shortStringAt(record + 700, 256);
  options.mainToolbarShown = int32At(record + 956);
  options.navigatorOpen = int32At(record + 960);
  options.selectionAllowed = int32At(record + 964);
  options.printingAllowed = int32At(record + 968);
  options.navigatorButtonShown = int32At(record + 972);
  options.pageSearchAllowed = int32At(record + 976);
  options.bookmarksAllowed = int32At(record + 980);
  options.fontSizeChangeAllowed = int32At(record + 984);
  options.splashFadesIn = int32At(record + 1024);
  return options;
}

// The name takes the first 132 bytes, three int32 values follow, and the four style bytes end the
// record at kTreeFontSize. Any nonzero style byte counts as set.
TreeFont readTreeFont(const char* record) {
  TreeFont font;
  font.name = shortStringAt(record, 132);
  font.size = int32At(record + 132);
  font.color = int32At(record + 136);
  font.backgroundColor = int32At(record + 140);
  font.bold = record[144] != 0;
  font.italic = record[145] != 0;
  font.underline = record[146] != 0;
  font.strikeOut = record[147] != 0;
  return font;
}

// The name ends at 12 + 81 = 93, and the values start at 96, so the three bytes between are
// skipped, as are the three after the marker.
Bookmark readBookmark(const char* record) {
  Bookmark bookmark;
  bookmark.marker = static_cast<uint8_t>(record[0]);
  bookmark.owner = int32At(record + 4);
  bookmark.noteId = int32At(record + 8);
  bookmark.name = shortStringAt(record + 12, 81);
  for (int i = 0; i < 12; ++i) bookmark.values[static_cast<size_t>(i)] = int32At(record + 96 + 4 * i);
  return bookmark;
}

// Fields of a note header of levels 10 to 36 (the record is 124 or 320 bytes).
void readOldHeader(const char* header, int level, TNodeDataV4& note) {
  note.expanded = static_cast<uint8_t>(header[0]);
  note.id = int32At(header + 4);
  // The title field ends at 8 + 84 = 92, where the record's level begins. readNotes takes the
  // level from there to place the node, for the older headers too.
  note.title = shortStringAt(header + 8, 84);
  note.kind = int32At(header + 104);
  note.imageIndex = int32At(header + 108);
  // The older record is only 124 bytes long, so the fields from 140 on would lie outside it. The
  // note keeps the defaults that readNotes set beforehand.
  if (level < kLevel21) return;
  note.level = int32At(header + 92);
  note.s1 = int32At(header + 112);
  note.s2 = int32At(header + 116);
  note.backgroundDrawMode = int32At(header + 120);
  note.fontName = shortStringAt(header + 140, 68, 64);
  note.fontColor = int32At(header + 208);
  note.fontSize = int32At(header + 212);
  note.bold = static_cast<uint8_t>(header[216]);
  note.italic = static_cast<uint8_t>(header[217]);
  note.underline = static_cast<uint8_t>(header[218]);
  // The field ends at 219 + 69 = 288, where the dates begin, but no more than 64 bytes of it are
  // kept.
  note.password = shortBytesAt(header + 219, 69, 64);
  note.date1 = doubleAt(header + 288);
  note.date2 = doubleAt(header + 296);
  note.date3 = doubleAt(header + 304);
  note.contentKind = int32At(header + 312);
  note.strikeOut = static_cast<uint8_t>(header[316]);
}

// The fixed fields of a level-4.0 record, in stream order. A short read
// leaves the rest zero.
void readRecord40Fields(Cursor& in, TNodeDataV4& note) {
  // There are no offsets here: each read moves the cursor, so the order of these lines is the
  // format. A field moved, added or left out would shift all that follow, including the blocks
  // that readRecord40Blocks reads next.
  note.expanded = in.lenientByte();
  note.id = in.lenientInt32();
  note.values[0] = in.lenientInt32();
  note.kind = in.lenientInt32();
  note.imageIndex = in.lenientInt32();
  for (int i = 1; i <= 4; ++i) note.values[static_cast<size_t>(i)] = in.lenientInt32();
  note.backgroundColor = in.lenientInt32();
  note.flowLayout = in.lenientInt32();
  note.cellWidth = in.lenientInt32();
  note.cellHeight = in.lenientInt32();
  note.cellTitleBackground = in.lenientUInt32();
  note.cellBodyBackground = in.lenientUInt32();
  note.cellBorderColor = in.lenientUInt32();
  note.cellBorderWidth = in.lenientInt32();
  note.cellBorderVisible = in.lenientByte();
  note.cellShadowVisible = in.lenientByte();
  note.cellShadowColor = in.lenientUInt32();
  note.cellShadowOffsetX = in.lenientInt32();
  note.cellShadowOffsetY = in.lenientInt32();
  note.cellShadowBlur = in.lenientInt32();
  note.cellShadowIntensity = in.lenientInt32();
  note.treeRowColor = in.lenientInt32();
  note.values[5] = in.lenientInt32();
  note.values[6] = in.lenientInt32();
  for (auto& byte : note.bytes) byte = in.lenientByte();
  note.s1 = in.lenientInt32();
  note.values[7] = in.lenientInt32();
  note.s2 = in.lenientInt32();
  note.backgroundDrawMode = in.lenientInt32();
  note.cellLeft = in.lenientInt32();
  note.cellTop = in.lenientInt32();
  // Read to keep the cursor in step; countNote replaces the value afterwards.
  note.ordinal = in.lenientInt32();
  note.values[8] = in.lenientInt32();
  note.values[9] = in.lenientInt32();
  note.fontColor = in.lenientInt32();
  note.fontSize = in.lenientInt32();
  note.bold = in.lenientByte();
  note.italic = in.lenientByte();
  note.underline = in.lenientByte();
  note.strikeOut = in.lenientByte();
  note.date1 = in.lenientDouble();
  note.date2 = in.lenientDouble();
  note.date3 = in.lenientDouble();
  note.contentKind = in.lenientInt32();
  note.pictureType = in.lenientInt32();
}

// Places a node for a record of the given level after prev (the node of the
// previous record) and returns its index.
int placeNode(Book& book, int prev, int32_t level) {
  BookNode node;
  // A negative level places the node at the top, while recordLevel keeps what the record said.
  node.level = std::max<int32_t>(level, 0);
  node.recordLevel = level;
  int parent = -1;
  if (prev >= 0) {
    const BookNode& previous = book.nodes[static_cast<size_t>(prev)];
    if (node.level == previous.level) {
      parent = previous.parent;
    } else if (node.level > previous.level) {
      // One level down is a child. A jump of more than one level (which the
      // older loader read over the previous note, losing it) is a child too,
      // counted one level below it so that its own children nest under it.
      parent = prev;
      // After a level 0 note, a record of level 5 gets level 1, and recordLevel stays 5.
      node.level = previous.level + 1;
    } else {
      // Climbs from the previous node's parent to an ancestor at the new level and takes that
      // one's parent, making the two siblings. For levels 0, 1, 2, 1 the climb starts at the first
      // level 1 node, stops there at once, and the new node goes under the level 0 node. The climb
      // also stops at a top node, even one whose level is higher because the book began deeper;
      // the new node is then a top node too.
      int ancestor = previous.parent;
      while (ancestor >= 0 && book.nodes[static_cast<size_t>(ancestor)].level > node.level &&
             book.nodes[static_cast<size_t>(ancestor)].parent >= 0) {
        ancestor = book.nodes[static_cast<size_t>(ancestor)].parent;
      }
      parent = ancestor >= 0 ? book.nodes[static_cast<size_t>(ancestor)].parent : -1;
    }
  }
  node.parent = parent;
  // Adding a node may move the others in memory, so references into book.nodes do not survive this
  // call. Callers hold on to the index and fetch the note anew.
  book.nodes.push_back(std::move(node));
  const int index = static_cast<int>(book.nodes.size()) - 1;
  if (parent >= 0) book.nodes[static_cast<size_t>(parent)].children.push_back(index);
  return index;
}

// The strings, pictures and content of a level-4.0 record. False when the
// content rule ends the notes: content that would reach into the stream's
// last 8 bytes is not kept, and nothing after it is read. Throws
// BadStream for a length beyond the end of the stream.
bool readRecord40Blocks(Cursor& in, TNodeDataV4& note, int32_t& nextIcon) {
  // Each block is read whole even if only its first 64 bytes are kept; otherwise the cursor would
  // stop inside it and the next length would be read from the wrong place.
  const QByteArray textA = in.lengthPrefixed("note text");
  note.textA = ansiText(textA.constData(), std::min<qint64>(textA.size(), 64));
  const QByteArray fontName = in.lengthPrefixed("font name");
  note.fontName = ansiText(fontName.constData(), std::min<qint64>(fontName.size(), 64));
  note.password = in.lengthPrefixed("note password").left(64);
  // In the order in which the stream stores them.
  QString* const texts[] = {&note.title, &note.text2, &note.text3, &note.description};
  for (QString* text : texts) {
    const QByteArray raw = in.lengthPrefixed("note title or description");
    *text = utf16Text(raw.constData(), raw.size());
  }
  note.icon = in.lengthPrefixed("icon");
  // An icon of the note's own replaces the image index read with the fixed fields. With
  // firstBookIcon at 20, the first two notes that carry icons get 20 and 21, whatever notes
  // without icons lie between.
  if (!note.icon.isEmpty()) note.imageIndex = nextIcon++;
  note.picture = in.lengthPrefixed("picture");
  // Not read with lengthPrefixed, because there are three outcomes. With 100 bytes left after the
  // length, content of up to 92 bytes is kept, 93 to 100 ends the notes without damage, and 101 or
  // more is damage.
  const int32_t contentSize = in.lenientInt32();
  if (contentSize <= 0) return true;
  if (contentSize > in.remaining()) throw lengthPastEnd(QStringLiteral("note content"));
  if (contentSize > in.remaining() - kTrailerSize) return false;
  note.content = QByteArray(in.take(contentSize, "note content"), contentSize);
  return true;
}

// Reads the note records until the end rule, the level-4.0 content rule or
// damage stops them.
void readNotes(Cursor& in, const LoadOptions& options, Book& book) {
  // Falls back to the system clock when the caller gives none.
  const std::function<double()> now = options.now ? options.now : [] { return Now(); };
  int prev = -1;
  int32_t nextIcon = options.firstBookIcon;
  int32_t numbered = 0;
  int pending = -1;  // the node being read, counted even when it ends the notes
  // Completes a note once its fields are read: fills in a date that is not set (1.0 or less),
  // updates the book's counts and numbers the note. The ordinal is the count of kNoteKind notes so
  // far, so a note, another kind and a note get 1, 1 and 2. Call it once per node, or the counts
  // come out too high.
  auto countNote = [&](int index) {
    TNodeDataV4& note = book.nodes[static_cast<size_t>(index)].data;
    if (note.date1 <= 1.0) note.date1 = now();
    if (note.kind == kNoteKind) ++book.noteCount; else ++book.otherCount;
    book.highestNoteId = std::max(book.highestNoteId, note.id);
    note.ordinal = book.noteCount;
  };
  try {
    // The first record is tried when any bytes are left at all; later ones need more than 8.
    bool more = !in.atEnd();
    while (more) {
      if (book.level < kLevel40) {
        const qint64 headerSize = book.level < kLevel21 ? kOldNoteHeaderSize : kNoteHeaderSize;
        // The whole record is read before a node is placed, so an old record that is cut short
        // adds no node. A level-4.0 node is placed first and stays in the tree with whatever could
        // be read.
        const char* header = in.take(headerSize, "note header");
        const int32_t textSize = in.int32("note text length");
        if (textSize > in.remaining()) throw lengthPastEnd(QStringLiteral("note text"));
        const char* text = textSize > 0 ? in.take(textSize, "note text") : nullptr;
        prev = placeNode(book, prev, int32At(header + 92));
        TNodeDataV4& note = book.nodes[static_cast<size_t>(prev)].data;
        // The defaults must come before readOldHeader, which sets the font fields only from level
        // 21 on and would otherwise have its values overwritten.
        SetDefaultCellLook(note);
        note.fontColor = kWindowTextColor;
        note.fontSize = 8;
        note.values[6] = 8;
        readOldHeader(header, book.level, note);
        // Discards the value that readOldHeader took from the header; among the levels read here
        // only 3.6 keeps its own.
        if (book.level <= kLevel30) note.s1 = -1;
        if (book.level == kLevel10) {
          // Level 1.0 notes are numbered 0, 1, 2 in stream order instead of using the id in the
          // header. Image indexes are set for kinds 0 and 2; other kinds keep the one they came
          // with.
          note.id = numbered++;
          if (note.kind == 0) note.imageIndex = 0;
          if (note.kind == kNoteKind) note.imageIndex = 16;
        }
        // Content of the levels before 2.1 is kept only on request. Its bytes have been taken from
        // the stream either way, so the next record is found.
        if ((book.level >= kLevel21 || options.keepOldContent) && textSize > 0)
          note.content = QByteArray(text, textSize);
        countNote(prev);
        more = in.remaining() > kTrailerSize;
      } else {
        const int32_t level = in.lenientInt32();
        // pending marks the node until its blocks are read. If they throw, the line after the
        // catch counts it, so a partly read note still has a date and an ordinal.
        prev = pending = placeNode(book, prev, level);
        TNodeDataV4& note = book.nodes[static_cast<size_t>(prev)].data;
        readRecord40Fields(in, note);
        more = readRecord40Blocks(in, note, nextIcon);
        // Cleared before counting, so that the throw for a short read below does not get the same
        // node counted twice.
        pending = -1;
        countNote(prev);
        if (in.shortRead()) throw streamEnded(QStringLiteral("note record"));
        // A false from readRecord40Blocks must stand, even when more than 8 bytes are left.
        more = more && in.remaining() > kTrailerSize;
      }
    }
  } catch (const BadStream& failure) {
    // The nodes read so far stay in the book, which still loads.
    book.damaged = true;
    book.damage = failure.message;
  }
  if (pending >= 0) countNote(pending);
}

// Selects the note whose id is the book's start note. The loop does not stop at a match, so with
// duplicate ids the last one is selected and its password decides selectedHasPassword. Without a
// match both fields keep their initial values.
void finishTree(Book& book) {
  for (size_t i = 0; i < book.nodes.size(); ++i) {
    if (book.nodes[i].data.id == book.startNoteId) {
      book.selected = static_cast<int>(i);
      book.selectedHasPassword = !book.nodes[i].data.password.isEmpty();
    }
  }
}

}  // namespace

// An unknown level gives an empty array.
QByteArray VersionHeader(int level) {
  for (const auto& entry : kHeaders) {
    if (entry.level == level) return QByteArray(entry.text);
  }
  return {};
}

// Compares up to the first zero byte, and the whole text must match. 0 means that no version
// matches, which LoadFromBytes treats as not a book.
int LevelOfHeader(const QByteArray& header) {
  const qsizetype zero = header.indexOf('\0');
  const QByteArray text = zero >= 0 ? header.left(zero) : header;
  for (const auto& entry : kHeaders) {
    if (text == entry.text) return entry.level;
  }
  return 0;
}

uint16_t BookPasswordKey(TFastIniFile& settings) {
  const int key = settings.ReadInteger(QStringLiteral("Ebook"), QStringLiteral("PasswordKey"),
                                       kDefaultBookPasswordKey);
  // A value outside 16 bits gives the default key instead of being cut to fit: 65536 does not
  // become 0.
  return key >= 0 && key <= 0xFFFF ? static_cast<uint16_t>(key) : kDefaultBookPasswordKey;
}

// The text becomes 8-bit characters before scrambling, because the bytes in the book were made
// from such characters.
QByteArray ScrambledPassword(const QString& typed, uint16_t key) {
  const std::string ansi = utf16ToAnsi(typed.toStdU16String());
  return ScrambleString(QByteArray(ansi.data(), static_cast<qsizetype>(ansi.size())), key);
}

// Scrambles what was typed and compares the results, so the key must be the one the book was saved
// with.
bool PasswordMatches(const QByteArray& stored, const QString& typed, uint16_t key) {
  return ScrambledPassword(typed, key) == stored;
}

// Gives notes from books below level 4.0, whose records have no cell fields, a complete look.
// Level-4.0 records bring their own values.
void SetDefaultCellLook(TNodeDataV4& note) {
  note.cellWidth = 100;
  note.cellHeight = 75;
  note.cellTitleBackground = 0xFFFFFF00u;
  note.cellBodyBackground = 0xFFFFFFFFu;
  note.cellBorderColor = 0xFF000000u;
  note.cellBorderWidth = 2;
  note.cellBorderVisible = 1;
  note.cellShadowVisible = 0;
  note.cellShadowColor = 0xFF7F7F7Fu;
  note.cellShadowOffsetX = 15;
  note.cellShadowOffsetY = 15;
  note.cellShadowBlur = 10;
  note.cellShadowIntensity = 128;
}

QString WrongPasswordMessage() { return QStringLiteral("The password you entered was incorrect."); }

LoadResult LoadFromBytes(const QByteArray& bytes, qint64 start, const LoadOptions& options) {
  LoadResult result;
  // The early returns leave the status as LoadResult starts out, which is how a stream that is not
  // a book is reported. start may equal the size; the length check below then rejects it.
  if (start < 0 || start > bytes.size()) return result;
  Cursor in(bytes, start);
  // The header and the start note id are the least that any level holds: 23 + 4 = 27 bytes.
  if (in.remaining() < kHeaderSize + 4) return result;
  Book& book = result.book;
  book.level = LevelOfHeader(QByteArray(in.take(kHeaderSize, "header"), kHeaderSize));
  if (book.level == 0) return result;

  if (book.level >= kLevel25) {
    // Too few bytes for the password block and the start note id still means not a book, rather
    // than a read error.
    if (in.remaining() < kPasswordBlockSize + 4) return result;
    book.password = shortBytesAt(in.take(kPasswordBlockSize, "password"), kPasswordBlockSize);
    if (!book.password.isEmpty()) {
      PasswordRequest request;
      request.level = book.level;
      request.caption = book.level == kLevel25 ? QStringLiteral("Velm vUdov Avavav - Note Password")
                                               : QStringLiteral("Velm vUdov Avavav - File Password");
      request.prompt = QStringLiteral("Enter the password:");
      // Without an askPassword function a protected book counts as cancelled. Nothing after the
      // password block is read until the password matches.
      const std::optional<QString> typed = options.askPassword ? options.askPassword(request) : std::nullopt;
      if (!typed) {
        result.status = LoadStatus::Cancelled;
        return result;
      }
      if (!PasswordMatches(book.password, *typed, options.passwordKey)) {
        result.status = LoadStatus::WrongPassword;
        return result;
      }
    }
  }

  try {
    book.startNoteId = in.int32("start note id");
    // The id is read first to move the cursor past it. Level 1.0 notes are numbered from 0 by
    // readNotes, so -1 selects none of them.
    if (book.level == kLevel10) book.startNoteId = -1;
    if (book.level >= kLevel30) {
      // Zero and negative flags both mean that neither the options nor the two pictures are in the
      // stream.
      book.optionsPresent = in.int32("options flag") > 0;
      if (book.optionsPresent) {
        book.options = readOptions(in.take(kOptionsSize, "publication options"));
        book.splashPicture = in.strictLengthPrefixed("splash picture");
        book.logoPicture = in.strictLengthPrefixed("logo picture");
      }
      book.treeFont = readTreeFont(in.take(kTreeFontSize, "tree font"));
      book.treeBackground = in.strictLengthPrefixed("tree background");
      // A count that is too high ends quietly if the stream ends between two bookmarks: a count of
      // 5 with 288 bytes left gives 2. A bookmark that is cut in the middle is a read error.
      for (int32_t count = in.int32("bookmark count"); count > 0 && !in.atEnd(); --count) {
        book.bookmarks.push_back(readBookmark(in.take(kBookmarkSize, "bookmark")));
      }
    }
  } catch (const BadStream& failure) {
    // Damage before the flags stops the load altogether, whereas damage in the flags or notes
    // still gives a book with what was read.
    result.status = LoadStatus::ReadError;
    result.error = failure.message;
    return result;
  }

  if (book.level >= kLevel30) {
    // A flag cut short would read as zero; the flags end there instead, so a
    // crafted count cannot make entries out of nothing.
    try {
      // Read leniently, so a book that ends before its flag count loads without flags or notes and
      // is not marked as damaged.
      for (int32_t count = in.lenientInt32(); count > 0; --count) {
        TvFlags flag;
        flag.valueA = in.int32("flag");
        flag.valueB = in.int32("flag");
        const QByteArray text = in.lengthPrefixed("flag text");
        flag.text = utf16Text(text.constData(), text.size());
        book.flags.push_back(std::move(flag));
      }
    } catch (const BadStream& failure) {
      book.damaged = true;
      book.damage = failure.message;
    }
  }

  // After damage in the flags the start of the notes is unknown, so none are read.
  if (!book.damaged) readNotes(in, options, book);
  finishTree(book);
  // Loaded does not mean complete: callers have to look at book.damaged as well.
  result.status = LoadStatus::Loaded;
  return result;
}

LoadResult LoadFromFile(const QString& fileName, const LoadOptions& options) {
  QFile file(fileName);
  // A file that cannot be opened gives the same result as one that is not a book.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return LoadFromBytes(bytes, 0, options);
}

}  // namespace zt::ebook

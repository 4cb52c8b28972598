// The e-book stream of the older note product: its publication (".plp") and
// data (".plx") files of versions 1.0 to 4.0, read into a book model that knows
// no window. The reader shows the model; the main program's two importers of
// the same files walk its notes. Contents, icons and pictures stay as bytes:
// nothing is decoded here (the block-compressed bodies are expanded by the
// caller through foundation/blockstream).
//
// The stream, little-endian throughout: a 23-byte version header; from
// version 2.5 a 129-byte scrambled password; the start note id; from 3.0 the
// publication options with the splash and logo pictures, the tree font, the
// tree background, the bookmarks and the flags; then the note records, whose
// levels rebuild the contents tree. A book appended to a program file is the
// same stream followed by an 8-byte trailer (appended_book.h).
//
// Every length read from the stream is checked against the bytes that are
// left before anything is allocated, so a damaged or crafted book never
// costs more memory than its own size: a length beyond the end stops the
// notes there and marks the book damaged, keeping the notes read so far.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TFastIniFile;

namespace zt::ebook {

// Version levels, from the version header.
constexpr int kLevel10 = 10;  // "Velm - Plennick v1.0 - "
constexpr int kLevel15 = 20;  // "Velm - Plennick v1.5 - "
constexpr int kLevel21 = 21;  // "Velm - Plennick v2.1 - "
constexpr int kLevel25 = 25;  // "Velm - Plennick v2.5 - "
constexpr int kLevel30 = 30;  // "Velm - Plennick v3.0 - "
constexpr int kLevel36 = 36;  // "Velm - Plennick v3.6 - "
constexpr int kLevel40 = 40;  // "Velm - Plennick v4.0 - "

// The 23-byte header text of a level (empty for an unknown level).
QByteArray VersionHeader(int level);
// The level of a header (cut at its first zero byte), or 0 when it is none of
// the seven.
int LevelOfHeader(const QByteArray& header);

// Windows colour values of the system colours the defaults use.
constexpr int32_t kWindowTextColor = static_cast<int32_t>(0xFF000008);
constexpr int32_t kWindowColor = static_cast<int32_t>(0xFF000005);

// The reader's own tree pictures come first in the tree's image list; a
// book's icons follow from this position on.
constexpr int32_t kStandardTreeIconCount = 187;

// Default of the scrambler key under which book and note passwords are kept.
// The program reads the key from its settings (BookPasswordKey); every
// reader of these files must use the same one.
constexpr uint16_t kDefaultBookPasswordKey = 0x6E2B;
// Section "Ebook", key "PasswordKey" of the given settings file, 0..65535;
// the default above when absent or out of range.
uint16_t BookPasswordKey(TFastIniFile& settings);

// The scrambled form of a typed password (Windows-1252 bytes) under key.
QByteArray ScrambledPassword(const QString& typed, uint16_t key);
// True when typed, scrambled under key, equals stored exactly.
bool PasswordMatches(const QByteArray& stored, const QString& typed, uint16_t key);

// The publication options record (1056 bytes); all zero when absent.
struct PublicationOptions {
  QString title;      // window caption, document information
  QString author;
  QString copyright;
  int32_t logoClickAction = 0;  // 0 none, 1 web address, 2 e-mail, 3 information
  QString webAddress;
  QString emailAddress;
  int32_t mainToolbarShown = 0;
  int32_t navigatorOpen = 0;
  int32_t selectionAllowed = 0;
  int32_t printingAllowed = 0;
  int32_t navigatorButtonShown = 0;
  int32_t pageSearchAllowed = 0;
  int32_t bookmarksAllowed = 0;
  int32_t fontSizeChangeAllowed = 0;
  int32_t splashFadesIn = 0;
};

// The contents tree's font and colours (148 bytes).
struct TreeFont {
  QString name = QStringLiteral("Verdana");
  int32_t size = 8;
  int32_t color = kWindowTextColor;
  int32_t backgroundColor = kWindowColor;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

// A bookmark record (144 bytes). owner 1 marks one the reader's user made.
struct Bookmark {
  uint8_t marker = 0;
  int32_t owner = 0;
  int32_t noteId = 0;
  QString name;  // up to 80 characters
  // values[2] (offset 104), values[3] (108) and values[5] (116, the page's
  // vertical scroll position in pixels) have a use.
  std::array<int32_t, 12> values{};
};

// A flag entry of the book; kept, shown nowhere.
struct TvFlags {
  int32_t valueA = 0;
  QString text;
  int32_t valueB = 0;
};

// The in-memory note of the contents tree. Colours of the cell look are
// alpha-red-green-blue; the other colours are Windows colour values.
struct TNodeDataV4 {
  uint8_t expanded = 0;
  int32_t id = 0;
  QString title;
  QString text2;
  QString text3;
  QString description;
  int32_t kind = 0;  // 0 notebook, 2 note, 3 image, 4 doodle, 5 drawing
  int32_t imageIndex = 0;
  int32_t backgroundColor = 0;  // notebook background; 0 = system window colour
  int32_t flowLayout = 0;       // 1: the cells flow in rows
  int32_t cellWidth = 0;
  int32_t cellHeight = 0;
  uint32_t cellTitleBackground = 0;
  uint32_t cellBodyBackground = 0;
  uint32_t cellBorderColor = 0;
  int32_t cellBorderWidth = 0;
  uint8_t cellBorderVisible = 0;
  uint8_t cellShadowVisible = 0;
  uint32_t cellShadowColor = 0;
  int32_t cellShadowOffsetX = 0;
  int32_t cellShadowOffsetY = 0;
  int32_t cellShadowBlur = 0;
  int32_t cellShadowIntensity = 0;
  int32_t treeRowColor = 0;        // fills the tree row when above 200
  int32_t backgroundDrawMode = 0;  // 0 tiled, 1 tiled fixed, 2 centred, 3 stretched
  int32_t cellLeft = 0;
  int32_t cellTop = 0;
  int32_t ordinal = 0;  // 1-based number of the last note (kind 2) read so far
  QString textA;
  QString fontName;
  int32_t fontColor = 0;
  int32_t fontSize = 0;
  uint8_t bold = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  QByteArray password;  // scrambled; empty = none
  double date1 = 0;     // creation; the load time when stored as 1.0 or less
  double date2 = 0;
  double date3 = 0;     // set by the viewer whenever the note is shown
  int32_t contentKind = 0;  // notes: 25 block-compressed, 35 RTF, else native
  int32_t pictureType = 0;  // images: 100 BMP, 101 JPEG, 102 PNG, 103 GIF, 110 PSD, 111 PSP
  QByteArray icon;          // a Windows icon file
  QByteArray picture;       // a Windows bitmap shown in a mind-map cell
  QByteArray content;
  // Values kept but used by no view.
  std::array<int32_t, 10> values{};  // V1..V10
  std::array<uint8_t, 4> bytes{};    // B1..B4
  int32_t s1 = 0;
  int32_t s2 = 0;
  int32_t level = 0;  // levels 21 to 36: the tree level of the header
};

// The notebook cell look given to the notes of books older than 4.0.
void SetDefaultCellLook(TNodeDataV4& note);

// A node of the contents tree.
struct BookNode {
  TNodeDataV4 data;
  int32_t level = 0;   // the level the record gave (below 0 counted as 0)
  int parent = -1;     // index of the parent node, -1 at the top
  std::vector<int> children;
  // The level as the record gave it, before the placing rules above.
  int32_t recordLevel = 0;
};

struct Book {
  int level = 0;
  QByteArray password;  // scrambled; empty = none
  int32_t startNoteId = -1;
  bool optionsPresent = false;
  PublicationOptions options;
  QByteArray splashPicture;  // JPEG
  QByteArray logoPicture;    // BMP
  TreeFont treeFont;
  QByteArray treeBackground;  // BMP
  std::vector<Bookmark> bookmarks;
  std::vector<TvFlags> flags;
  // The tree in tree order (which is the order of the records).
  std::vector<BookNode> nodes;
  int noteCount = 0;   // nodes of kind 2
  int otherCount = 0;  // all other nodes
  int32_t highestNoteId = 0;
  int selected = -1;   // the node whose id is the start note id, or -1
  bool selectedHasPassword = false;
  // Set when the notes ended early on a damaged or cut record; the notes read
  // until then are kept. damage says what was wrong.
  bool damaged = false;
  QString damage;
};

// What the password callback is asked.
struct PasswordRequest {
  int level = 0;
  QString caption;  // "Velm vUdov Avavav - Note Password" or "... - File Password"
  QString prompt;   // "Enter the password:"
};
// Returns the typed password, or nothing when the user cancelled.
using PasswordCallback = std::function<std::optional<QString>(const PasswordRequest&)>;

struct LoadOptions {
  // Asked when the book has a password; no callback counts as a cancel.
  PasswordCallback askPassword;
  uint16_t passwordKey = kDefaultBookPasswordKey;
  // Position in the tree's image list of the first icon a book carries.
  int32_t firstBookIcon = kStandardTreeIconCount;
  // The current time, for notes whose creation date is missing; Now() when empty.
  std::function<double()> now;
  // Keep the content of version 1.0 and 1.5 records too (the reader shows
  // none of it; the importers store it as it is).
  bool keepOldContent = false;
};

enum class LoadStatus {
  Loaded,           // book holds the book (possibly damaged: see Book::damaged)
  NotABook,         // too short or an unknown header
  Cancelled,        // the password was asked and cancelled (or could not be asked)
  WrongPassword,    // "The password you entered was incorrect."
  ReadError,        // the stream ended inside the book's settings, before any note
};

struct LoadResult {
  LoadStatus status = LoadStatus::NotABook;
  Book book;  // meaningful when status is Loaded
  QString error;  // for ReadError
};

// The message of a wrong password.
QString WrongPasswordMessage();

// Reads a book from bytes[start..]. Every bound is the end of bytes; the end
// rule leaves the last 8 bytes unread as records, which is where a program
// file keeps its trailer. Never throws on bad input.
LoadResult LoadFromBytes(const QByteArray& bytes, qint64 start, const LoadOptions& options);

// Reads the book file (read-only). NotABook when it cannot be read.
LoadResult LoadFromFile(const QString& fileName, const LoadOptions& options);

}  // namespace zt::ebook

// Tests of the e-book stream reader: books of every version written by an
// independent Python writer (reader/testdata/makebook.py) read back through
// booktool field by field; the edge cases of the format as a table; crafted
// and damaged books, which must end as damaged books without allocating
// more than their own size.
#include "foundation/ebook/ebook_stream.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/settings/fast_ini_file.h"
#include "testing/support/allocation_probe.h"
#include "testing/support/temp_dir.h"
#include "foundation/utils/text_utils.h"

namespace zt::ebook {
namespace {

// Two routes lead into the reader. The version test has the Python writer make a book and its
// expected lines, runs booktool on the book as a separate process and compares the JSON lines of
// both; the other tests call LoadFromBytes or LoadFromFile directly and look at the returned book.
// StreamWriter builds books in memory where a test needs exact control over lengths and cut
// points. Direct loads go through fixedClock, so a note without a stored date gets the same value
// on each run.
const QString kBooktool = QStringLiteral(BOOKTOOL);
// Both macros must be string literals set by the build, because QStringLiteral accepts nothing
// else.
const QString kMakebook = QStringLiteral(MAKEBOOK);

// Runs makebook.py sample with the extra arguments; the book's path.
QString makeBook(const TestTempDir& dir, const QString& name, const QStringList& arguments) {
  const QString path = QString::fromStdString(dir.file(name.toStdString()));
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), QStringList{kMakebook, QStringLiteral("sample"), path} + arguments);
  // EXPECT rather than ASSERT, since an ASSERT can only be used in a function returning void.
  // After a failure the path is still returned, and the load that follows fails as well.
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  // The writer also leaves the expected output beside the book, under the same path with
  // ".expected.jsonl" added, so two books of one test need different names unless the first is
  // finished with.
  return path;
}

// One run of booktool: its exit code and one JSON object per non-empty output line.
struct ToolRun {
  int exitCode = -1;
  QList<QJsonObject> lines;
};

ToolRun runBooktool(const QStringList& arguments) {
  QProcess tool;
  tool.start(kBooktool, arguments);
  EXPECT_TRUE(tool.waitForFinished(30000));
  ToolRun run;
  run.exitCode = tool.exitCode();
  for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
    // The newline after the last line makes split return an empty final piece, which is skipped
    // here. A line that is not a JSON object is kept as an empty object, so the line count stays
    // right and the key comparison reports it.
    if (!line.isEmpty()) run.lines.append(QJsonDocument::fromJson(line).object());
  }
  return run;
}

// Reads a file of expected lines by the same rules as runBooktool, so that both lists can be
// compared index by index.
QList<QJsonObject> readJsonLines(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QList<QJsonObject> lines;
  for (const QByteArray& line : file.readAll().split('\n')) {
    if (!line.isEmpty()) lines.append(QJsonDocument::fromJson(line).object());
  }
  return lines;
}

// Compares key by key, so that a failure names the field.
void expectSameLines(const QList<QJsonObject>& actual, const QList<QJsonObject>& expected, const std::string& what) {
  // Stops here when the counts differ, because the loop indexes both lists with the same i. An
  // ASSERT leaves only this helper; the calling test goes on.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (qsizetype i = 0; i < actual.size(); ++i) {
    // Walks the expected keys: a key missing from the actual line gives an undefined value and
    // fails under its own name. Keys that only the actual line has are caught by the comparison of
    // the key lists after the loop.
    for (const QString& key : expected[i].keys()) {
      EXPECT_EQ(actual[i].value(key), expected[i].value(key))
          << what << ", line " << i << ", key " << key.toStdString() << ": got "
          << QJsonDocument(QJsonObject{{key, actual[i].value(key)}}).toJson(QJsonDocument::Compact).toStdString();
    }
    EXPECT_EQ(actual[i].keys(), expected[i].keys()) << what << ", line " << i;
  }
}

// Load options with a constant time of 46000.5 and no password callback. A protected book loaded
// with them therefore ends as Cancelled.
LoadOptions fixedClock() {
  LoadOptions options;
  options.now = [] { return 46000.5; };
  return options;
}

// Loads a book that begins at the first byte. The default options are built anew for each call.
LoadResult loadBytes(const QByteArray& bytes, const LoadOptions& options = fixedClock()) {
  return LoadFromBytes(bytes, 0, options);
}

// Each case is written, loaded and compared as a whole. Protected books are then loaded twice
// more, without a password and with a wrong one, and both must end with exit code 3. A file that
// does not exist gives 2, so callers of the tool can tell the two apart.
TEST(EbookStream, BooksOfEveryVersionFromThePythonWriterReadBackFieldByField) {
  TestTempDir dir;
  struct Case {
    const char* version;
    QStringList extra;
    // Null for an open book. Otherwise it repeats the value after --password in extra, as the tool
    // gets the password through a file and not from the writer's arguments.
    const char* password;
  };
  const std::vector<Case> cases = {
      {"1.0", {}, nullptr},
      {"1.5", {}, nullptr},
      {"2.1", {}, nullptr},
      {"2.5", {}, nullptr},
      {"2.5", {"--password", "S\u00e9same 1"}, "S\u00e9same 1"},
      {"3.0", {}, nullptr},
      {"3.0", {"--no-options"}, nullptr},
      {"3.0", {"--password", "x"}, "x"},
      {"3.6", {}, nullptr},
      {"3.6", {"--no-options", "--password", "long password with blanks"}, "long password with blanks"},
      {"4.0", {}, nullptr},
      {"4.0", {"--no-options"}, nullptr},
      {"4.0", {"--password", "P\u00e4ss"}, "P\u00e4ss"},
      {"4.0", {"--no-tail"}, nullptr},
      {"4.0", {"--levels", "0,1,1,0,2,5,3,-2,1,2,2"}, nullptr},
      {"2.1", {"--levels", "2,0,3,3,1"}, nullptr},
  };
  // Gives each case its own book name, so no case can read the expected lines of another. The
  // password files are reused, which works because opening with WriteOnly truncates them.
  int n = 0;
  for (const Case& c : cases) {
    const std::string what = std::string("version ") + c.version + " " + c.extra.join(' ').toStdString();
    const QString book = makeBook(dir, QStringLiteral("book%1.plp").arg(n++),
                                  QStringList{QStringLiteral("--version"), QString::fromLatin1(c.version)} + c.extra);
    QStringList arguments{book};
    if (c.password) {
      const std::string passwordFile = dir.file("password.txt");
      QFile file(QString::fromStdString(passwordFile));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(c.password) + "\n");
      file.close();
      arguments << QStringLiteral("--password-file") << QString::fromStdString(passwordFile);
    }
    const ToolRun run = runBooktool(arguments);
    EXPECT_EQ(run.exitCode, 0) << what;
    expectSameLines(run.lines, readJsonLines(book + ".expected.jsonl"), what);
    if (c.password) {
      EXPECT_EQ(runBooktool({book}).exitCode, 3) << what << ": no password";
      const std::string wrong = dir.file("wrong.txt");
      QFile file(QString::fromStdString(wrong));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("wrong\n");
      file.close();
      EXPECT_EQ(runBooktool({book, QStringLiteral("--password-file"), QString::fromStdString(wrong)}).exitCode, 3)
          << what << ": wrong password";
    }
  }
  EXPECT_EQ(runBooktool({QString::fromStdString(dir.file("missing.plp"))}).exitCode, 2);
}

// A minimal book writer for the cases the Python sample does not cover.
class StreamWriter {
 public:
  // Appends raw bytes. Like the other writing methods it returns the writer, so a book is written
  // as one chain in stream order.
  StreamWriter& bytes(const QByteArray& data) {
    out_ += data;
    return *this;
  }
  StreamWriter& int32(int32_t value) {
    // Lowest byte first, whatever the host's byte order. The cast to unsigned makes the shift well
    // defined for negative values: -1 becomes FF FF FF FF and 0x7FFFFFF0 becomes F0 FF FF 7F.
    for (int i = 0; i < 4; ++i) out_ += static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return *this;
  }
  StreamWriter& zeros(int count) { return bytes(QByteArray(count, '\0')); }
  // A length byte, the text, then zeros up to width. The text may take at most width - 1 bytes, so
  // the 129-byte password block holds up to 128 characters.
  StreamWriter& shortString(const QByteArray& text, int width) {
    QByteArray field(width, '\0');
    field[0] = static_cast<char>(text.size());
    std::memcpy(field.data() + 1, text.constData(), static_cast<size_t>(text.size()));
    return bytes(field);
  }
  // Header, password block (level >= 25) and start id.
  StreamWriter& head(int level, const QByteArray& scrambledPassword = {}, int32_t startId = -1) {
    bytes(VersionHeader(level));
    // An empty password still writes all 129 bytes. Its length byte is then 0, which the reader
    // takes as no password.
    if (level >= kLevel25) shortString(scrambledPassword, 129);
    return int32(startId);
  }
  // The settings of levels 30 and up with nothing in them.
  StreamWriter& emptySettings() { return int32(0).zeros(148).int32(0).int32(0).int32(0); }
  // A level-4.0 record: level, fixed fields with the id, then the blocks.
  // Block i is lengths[i] and then data[i] when given.
  StreamWriter& record40(int32_t level, int32_t id, int32_t kind, const std::vector<int32_t>& lengths = {},
                         int32_t contentSize = 0, const std::vector<QByteArray>& data = {}) {
    // The level stands before the 183 fixed bytes. A record without data is 4 + 183 + 9 * 4 + 4 =
    // 227 bytes, a figure the cut-short cases depend on.
    int32(level);
    QByteArray fixed(183, '\0');
    for (int i = 0; i < 4; ++i) fixed[1 + i] = static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF);
    // Only the low byte of the kind is written; the zeros already in the buffer complete it, which
    // is enough for small kinds such as 2.
    fixed[9] = static_cast<char>(kind);
    // Above 1.0, so the reader keeps this date and does not put the load time in its place.
    const double date1 = 45000.0;
    uint64_t bits;
    // Copies the bit pattern of the double into an integer, so that the loop below can write it
    // lowest byte first like the other numbers.
    std::memcpy(&bits, &date1, 8);
    for (int i = 0; i < 8; ++i) fixed[151 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    bytes(fixed);
    for (size_t i = 0; i < 9; ++i) {
      // Length and data are independent, so a length can promise bytes that never follow. Blocks
      // without a given length get 0.
      int32(i < lengths.size() ? lengths[i] : 0);
      if (i < data.size()) bytes(data[i]);
    }
    int32(contentSize);
    // Appends as many zeros as contentSize says, so a huge size must not be passed in; such cases
    // write 0 and replace it afterwards. A negative size is written as it is, with no bytes after
    // it.
    return zeros(std::max(contentSize, 0));
  }
  // A record of levels 10 to 36.
  StreamWriter& oldRecord(int bookLevel, int32_t level, int32_t id, int32_t kind, int32_t textSize) {
    // The record header is 124 bytes in levels 10 and 20 and 320 bytes from level 21 on. The id,
    // level and kind sit at the same offsets in both.
    QByteArray header(bookLevel < kLevel21 ? 124 : 320, '\0');
    auto put = [&](int offset, int32_t value) {
      for (int i = 0; i < 4; ++i) header[offset + i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    };
    put(4, id);
    put(92, level);
    put(104, kind);
    bytes(header).int32(textSize);
    return zeros(std::max(textSize, 0));
  }
  const QByteArray& data() const { return out_; }

 private:
  QByteArray out_;
};

// Each block below settles one rule of the format on its own sample or hand-made book. The samples
// are written first, under different names, because they all share one directory.
TEST(EbookStream, EdgeCasesOfTheFormat) {
  TestTempDir dir;
  const QString v30NoOptions = makeBook(dir, QStringLiteral("a.plp"), {"--version", "3.0", "--no-options"});
  const QString v40NoTail = makeBook(dir, QStringLiteral("b.plp"), {"--version", "4.0", "--no-tail"});
  const QString v10 = makeBook(dir, QStringLiteral("c.plp"), {"--version", "1.0"});
  const QString v40Levels = makeBook(dir, QStringLiteral("d.plp"), {"--version", "4.0", "--levels", "0,1,1,0,2"});
  const QString v36NoStart = makeBook(dir, QStringLiteral("e.plp"), {"--version", "3.6", "--start-id", "5"});
  const QString v25Open = makeBook(dir, QStringLiteral("f.plp"), {"--version", "2.5"});

  {  // 26 bytes are no book; 27 bytes with a valid header are an empty one.
    const QByteArray header = VersionHeader(kLevel10);
    // The smallest book is the 23-byte header plus the 4-byte start id, 27 bytes. Three bytes
    // after the header make 26, one too few.
    EXPECT_EQ(loadBytes(header + QByteArray(3, '\0')).status, LoadStatus::NotABook);
    const LoadResult empty = loadBytes(header + QByteArray(4, '\0'));
    EXPECT_EQ(empty.status, LoadStatus::Loaded);
    EXPECT_TRUE(empty.book.nodes.empty());
    EXPECT_EQ(loadBytes(QByteArray("Velm - Plennick v9.9 - ") + QByteArray(64, '\0')).status, LoadStatus::NotABook);
    // A header cut at a zero byte is compared up to it.
    QByteArray cut = VersionHeader(kLevel10);
    // Leaves "Velm " before the zero byte, which is none of the seven headers, although the bytes
    // after the zero are still those of version 1.0.
    cut[5] = '\0';
    EXPECT_EQ(loadBytes(cut + QByteArray(64, '\0')).status, LoadStatus::NotABook);
    // Level 25 and up need room for the password block.
    EXPECT_EQ(loadBytes(VersionHeader(kLevel25) + QByteArray(132, '\0')).status, LoadStatus::NotABook);
    // 133 bytes are the 129-byte block and the 4-byte start id; 132 leave the id one byte short.
    // The zero length byte means no password, so the load succeeds without a callback.
    EXPECT_EQ(loadBytes(VersionHeader(kLevel25) + QByteArray(133, '\0')).status, LoadStatus::Loaded);
  }
  {  // Version 3.0 without options still has the font, background, bookmarks and flags.
    const LoadResult result = LoadFromFile(v30NoOptions, fixedClock());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_FALSE(result.book.optionsPresent);
    EXPECT_TRUE(result.book.options.title.isEmpty());
    EXPECT_EQ(result.book.treeFont.name, "Tahoma");
    EXPECT_EQ(result.book.treeBackground.size(), 18);
    EXPECT_EQ(result.book.bookmarks.size(), 2u);
    EXPECT_EQ(result.book.flags.size(), 2u);
    EXPECT_EQ(result.book.nodes.size(), 15u);
  }
  {  // A last content reaching into the final 8 bytes: listed without content.
    const LoadResult result = LoadFromFile(v40NoTail, fixedClock());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    ASSERT_EQ(result.book.nodes.size(), 15u);
    EXPECT_TRUE(result.book.nodes.back().data.content.isEmpty());
    EXPECT_EQ(result.book.nodes.back().data.title, "Caf\u00e9 note 14");
    // Reaching into the final 8 bytes is the end rule at work and not damage, unlike a length that
    // runs beyond the end of the stream.
    EXPECT_FALSE(result.book.damaged);
  }
  {  // Version 1.0 numbers its notes whatever ids it stores; no page text is kept.
    const LoadResult result = LoadFromFile(v10, fixedClock());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    for (size_t i = 0; i < result.book.nodes.size(); ++i) {
      const TNodeDataV4& note = result.book.nodes[i].data;
      // Ids count from 0 in record order, so the id equals the index in nodes.
      EXPECT_EQ(note.id, static_cast<int32_t>(i));
      EXPECT_TRUE(note.content.isEmpty());
      EXPECT_EQ(note.s1, -1);
      EXPECT_EQ(note.date1, 46000.5);  // no date in the record: the load time
      EXPECT_EQ(note.values[6], 8);
    }
    EXPECT_EQ(result.book.startNoteId, -1);
    EXPECT_EQ(result.book.selected, -1);
  }
  {  // Levels 0, 1, 1, 0, 2: the jump of two is a child of the fourth note.
    const LoadResult result = LoadFromFile(v40Levels, fixedClock());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    const auto& nodes = result.book.nodes;
    ASSERT_EQ(nodes.size(), 5u);
    // Notes 1 and 2 hang under note 0, and note 3 is at the top again. Note 4 asks for level 2
    // directly after a level 0, so it goes under the nearest note before it, index 3.
    const std::vector<int> parents = {-1, 0, 0, -1, 3};
    for (size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i].parent, parents[i]) << i;
    EXPECT_EQ(nodes[3].children, std::vector<int>{4});
    EXPECT_EQ(nodes[3].data.title, "Note 3");
    EXPECT_EQ(nodes[4].data.title, "Café note 4");
  }
  {  // A start id that no note has selects nothing; level 3.6 keeps S1.
    const LoadResult result = LoadFromFile(v36NoStart, fixedClock());
    ASSERT_EQ(result.status, LoadStatus::Loaded);
    EXPECT_EQ(result.book.startNoteId, 5);
    EXPECT_EQ(result.book.selected, -1);
    EXPECT_EQ(result.book.nodes[0].data.s1, -5);
    // The stored date, not the 46000.5 of the fixed clock, which shows that the record's own value
    // was used.
    EXPECT_EQ(result.book.nodes[0].data.date1, 45000.25);
  }
  {  // A password block of length 0 asks nothing.
    int asked = 0;
    LoadOptions options = fixedClock();
    options.askPassword = [&](const PasswordRequest&) -> std::optional<QString> {
      ++asked;
      // If the callback were asked, this answer would also turn the status into Cancelled, so both
      // checks below guard the same rule.
      return std::nullopt;
    };
    EXPECT_EQ(LoadFromFile(v25Open, options).status, LoadStatus::Loaded);
    EXPECT_EQ(asked, 0);
  }
}

// Covers the four ways a password request can end and the text it shows. The caption says "Note
// Password" for version 2.5 and "File Password" for 3.0 and 4.0.
TEST(EbookStream, PasswordsThroughTheCallback) {
  TestTempDir dir;
  struct Case {
    const char* version;
    const char* caption;
  };
  for (const Case& c : {Case{"2.5", "Velm vUdov Avavav - Note Password"}, Case{"3.0", "Velm vUdov Avavav - File Password"},
                        Case{"4.0", "Velm vUdov Avavav - File Password"}}) {
    const QString book = makeBook(dir, QStringLiteral("p.plx"), {"--version", c.version, "--password", "Secret"});
    struct Answer {
      // An empty optional is a cancel, while an empty string is a typed password that happens to
      // be wrong. The two must give different statuses.
      std::optional<QString> typed;
      LoadStatus status;
    };
    for (const Answer& answer : {Answer{QStringLiteral("Secret"), LoadStatus::Loaded},
                                 Answer{QStringLiteral("secret"), LoadStatus::WrongPassword},
                                 Answer{QStringLiteral(""), LoadStatus::WrongPassword},
                                 Answer{std::nullopt, LoadStatus::Cancelled}}) {
      std::vector<PasswordRequest> requests;
      LoadOptions options = fixedClock();
      options.askPassword = [&](const PasswordRequest& request) {
        requests.push_back(request);
        return answer.typed;
      };
      const LoadResult result = LoadFromFile(book, options);
      EXPECT_EQ(result.status, answer.status) << c.version;
      // The reader asks once and does not ask again after a wrong answer; a retry is the caller's
      // business. The ASSERT also protects the access to requests[0] below.
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].caption, c.caption);
      EXPECT_EQ(requests[0].prompt, "Enter the password:");
    }
    // No callback at all counts as a cancel; another key does not open it.
    EXPECT_EQ(LoadFromFile(book, fixedClock()).status, LoadStatus::Cancelled);
    LoadOptions otherKey = fixedClock();
    // The typed password is scrambled and compared with the stored bytes, so the right password
    // under a different key gives other bytes and counts as wrong.
    otherKey.passwordKey = kDefaultBookPasswordKey + 1;
    otherKey.askPassword = [](const PasswordRequest&) { return std::optional<QString>(QStringLiteral("Secret")); };
    EXPECT_EQ(LoadFromFile(book, otherKey).status, LoadStatus::WrongPassword);
  }
  // Note passwords are kept scrambled and compared the same way.
  const QString book = makeBook(dir, QStringLiteral("n.plx"), {"--version", "3.6"});
  const LoadResult result = LoadFromFile(book, fixedClock());
  ASSERT_EQ(result.status, LoadStatus::Loaded);
  const QByteArray stored = result.book.nodes[3].data.password;
  // The book keeps the note's password scrambled, exactly as ScrambleString makes it, and never as
  // plain text.
  EXPECT_EQ(stored, ScrambleString("inner", kDefaultBookPasswordKey));
  EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("inner"), kDefaultBookPasswordKey));
  EXPECT_FALSE(PasswordMatches(stored, QStringLiteral("Inner"), kDefaultBookPasswordKey));
  EXPECT_EQ(result.book.selected, 2);
  // The selected note is index 2, while the password checked above belongs to index 3.
  EXPECT_FALSE(result.book.selectedHasPassword);
}

// Follows the key through its three cases: absent, in range and out of range.
TEST(EbookStream, ThePasswordKeyIsASetting) {
  TestTempDir dir;
  const QString path = QString::fromStdString(dir.file("ZentavoSettings.ini"));
  {
    TFastIniFile settings(path);
    EXPECT_EQ(BookPasswordKey(settings), kDefaultBookPasswordKey);
    settings.WriteInteger(QStringLiteral("Ebook"), QStringLiteral("PasswordKey"), 4660);
    EXPECT_EQ(BookPasswordKey(settings), 4660);
    // Above 65535, so the default is used. Cutting the number to 16 bits would have given 70000 -
    // 65536 = 4464, a key that nobody set.
    settings.WriteInteger(QStringLiteral("Ebook"), QStringLiteral("PasswordKey"), 70000);
    EXPECT_EQ(BookPasswordKey(settings), kDefaultBookPasswordKey);
  }
}

// Image positions count the icons met so far, not the notes: with a first position of 10, the
// notes with icons get 10 and 11, and the one between them keeps 0.
TEST(EbookStream, IconsTakeTheirPlaceAfterTheReadersOwnPictures) {
  StreamWriter book;
  book.head(kLevel40).emptySettings();
  auto withIcon = [](const QByteArray& icon) {
    std::vector<QByteArray> blocks(8);
    // The icon is the eighth of the nine blocks. The seven before it are empty and add no bytes,
    // matching their lengths of 0 in the calls below.
    blocks[7] = icon;
    return blocks;
  };
  book.record40(0, 1, 2, {0, 0, 0, 0, 0, 0, 0, 3}, 0, withIcon("ico"));
  book.record40(0, 2, 2);
  book.record40(0, 3, 2, {0, 0, 0, 0, 0, 0, 0, 2}, 0, withIcon("ic"));
  // The last 8 bytes are never read as records. Without this padding the third record itself would
  // reach into them.
  book.zeros(8);
  LoadOptions options = fixedClock();
  options.firstBookIcon = 10;
  const LoadResult result = loadBytes(book.data(), options);
  ASSERT_EQ(result.status, LoadStatus::Loaded);
  ASSERT_EQ(result.book.nodes.size(), 3u);
  EXPECT_EQ(result.book.nodes[0].data.imageIndex, 10);
  EXPECT_EQ(result.book.nodes[0].data.icon, "ico");
  EXPECT_EQ(result.book.nodes[1].data.imageIndex, 0);
  EXPECT_EQ(result.book.nodes[2].data.imageIndex, 11);
  EXPECT_EQ(result.book.nodes[2].data.ordinal, 3);
  EXPECT_EQ(result.book.noteCount, 3);
  EXPECT_EQ(result.book.highestNoteId, 3);
}

// Each case states how the load must end, how many notes survive and whether the book counts as
// damaged. All are loaded under an allocation probe, which shows that a false length is rejected
// before memory is taken for it.
TEST(EbookStream, CraftedBooksEndAsDamagedBooksWithinTheirOwnSize) {
  // 2^31 - 16: still a positive length, but adding a position of 16 or more to it no longer fits
  // in 32 bits, so a bounds check done in that width would go wrong.
  const int32_t huge = 0x7FFFFFF0;
  struct Case {
    const char* name;
    QByteArray bytes;
    LoadStatus status;
    // Notes and damaged are checked only for books that load. A level-4.0 record that breaks off
    // still counts as a note, whereas an older record that breaks off is dropped; hence 3 in the
    // first group and 1 or 0 in the other.
    size_t notes;
    bool damaged;
  };
  // The return type is deduced as a value, so the chain's reference into the temporary writer is
  // copied before the temporary dies. Each case gets a fresh book with two whole notes.
  auto v40 = [] { return StreamWriter().head(kLevel40).emptySettings().record40(0, 1, 2).record40(1, 2, 2); };
  auto v36 = [] { return StreamWriter().head(kLevel36).emptySettings().oldRecord(36, 0, 1, 2, 5); };
  std::vector<Case> cases;
  // Puts the huge length into each of the nine blocks in turn, so that no single block can miss
  // its check.
  for (int block = 0; block < 9; ++block) {
    std::vector<int32_t> lengths(9, 0);
    lengths[static_cast<size_t>(block)] = huge;
    cases.push_back({"level-4.0 block length near 2^31", v40().record40(0, 3, 2, lengths).zeros(64).data(),
                     LoadStatus::Loaded, 3, true});
  }
  // Removes the content size of 0 just written and puts the huge one in its place. Passing it to
  // record40 would make the writer append that many zeros itself.
  cases.push_back({"level-4.0 content length near 2^31", v40().record40(0, 3, 2, {}, 0).data().chopped(4) +
                                                             StreamWriter().int32(huge).zeros(64).data(),
                   LoadStatus::Loaded, 3, true});
  cases.push_back({"negative lengths are empty",
                   v40().record40(0, 3, 2, std::vector<int32_t>(9, -5), -5).zeros(8).data(), LoadStatus::Loaded, 3,
                   false});
  // The one value whose negation does not fit in 32 bits, so it must be caught by a comparison and
  // not by changing the sign.
  cases.push_back({"INT32_MIN lengths are empty",
                   v40().record40(0, 3, 2, std::vector<int32_t>(9, INT32_MIN), INT32_MIN).zeros(8).data(),
                   LoadStatus::Loaded, 3, false});
  // The level and 40 of the 183 fixed bytes: more than the 8 bytes of the end rule, so the reader
  // does start a third record.
  cases.push_back({"level-4.0 record cut in its fixed fields", v40().int32(0).zeros(40).data(), LoadStatus::Loaded,
                   3, true});
  // 197 of the 227 bytes remain: the level, the fixed fields, two whole lengths and half of the
  // third.
  cases.push_back({"level-4.0 record cut in a length", v40().record40(0, 3, 2).data().chopped(30),
                   LoadStatus::Loaded, 3, true});
  cases.push_back({"level-3.6 text length near 2^31", v36().oldRecord(36, 0, 2, 2, 0).data().chopped(4) +
                                                          StreamWriter().int32(huge).zeros(16).data(),
                   LoadStatus::Loaded, 1, true});
  // 100 of the 320 header bytes, so only the first note is left.
  cases.push_back({"level-3.6 header cut short", v36().zeros(100).data(), LoadStatus::Loaded, 1, true});
  cases.push_back({"level-1.0 text length near 2^31",
                   StreamWriter().head(kLevel10).oldRecord(10, 0, 1, 2, 0).data().chopped(4) +
                       StreamWriter().int32(huge).zeros(16).data(),
                   LoadStatus::Loaded, 0, true});
  cases.push_back({"negative text length", v36().oldRecord(36, 0, 2, 2, -9).zeros(8).data(), LoadStatus::Loaded, 2,
                   false});
  // The count promises far more flags than the single one that follows. Running out inside the
  // flags gives a loaded but damaged book, while running out in the settings before them is a
  // ReadError.
  cases.push_back({"flag count near 2^31", StreamWriter().head(kLevel30).int32(0).zeros(148).int32(0).int32(0)
                                               .int32(huge).int32(1).int32(2).int32(2).bytes("a").zeros(1).data(),
                   LoadStatus::Loaded, 0, true});
  cases.push_back({"flag text length near 2^31", StreamWriter().head(kLevel30).int32(0).zeros(148).int32(0).int32(0)
                                                     .int32(1).int32(1).int32(2).int32(huge).zeros(30).data(),
                   LoadStatus::Loaded, 0, true});
  // Room for exactly one 144-byte bookmark. When the stream ends on a bookmark boundary, the book
  // loads without notes and is not damaged, however large the count.
  cases.push_back({"bookmark count beyond the records", StreamWriter().head(kLevel30).int32(0).zeros(148).int32(0)
                                                            .int32(huge).zeros(144).data(),
                   LoadStatus::Loaded, 0, false});
  // Two bookmarks need 288 bytes. The 200 here hold one and 56 bytes of the next, and a cut inside
  // a bookmark is a ReadError.
  cases.push_back({"bookmark cut short", StreamWriter().head(kLevel30).int32(0).zeros(148).int32(0).int32(2)
                                             .zeros(200).data(),
                   LoadStatus::ReadError, 0, false});
  cases.push_back({"splash length near 2^31",
                   StreamWriter().head(kLevel30).int32(1).zeros(1056).int32(huge).zeros(300).data(),
                   LoadStatus::ReadError, 0, false});
  cases.push_back({"options cut short", StreamWriter().head(kLevel30).int32(1).zeros(1000).data(),
                   LoadStatus::ReadError, 0, false});
  cases.push_back({"tree background length near 2^31",
                   StreamWriter().head(kLevel36).int32(0).zeros(148).int32(huge).zeros(300).data(),
                   LoadStatus::ReadError, 0, false});
  // The password block and 2 of the 4 bytes of the start id: 154 bytes where 156 are needed. This
  // is refused as NotABook before any settings are read.
  cases.push_back({"start id cut short", StreamWriter().bytes(VersionHeader(kLevel40)).zeros(131).data(),
                   LoadStatus::NotABook, 0, false});

  for (const Case& c : cases) {
    LoadResult result;
    size_t largest = 0;
    {
      // Lives only around the load, so the strings built for the checks below are not measured.
      AllocationProbe probe;
      result = loadBytes(c.bytes);
      largest = probe.largest();
    }
    EXPECT_EQ(result.status, c.status) << c.name;
    if (result.status == LoadStatus::Loaded) {
      EXPECT_EQ(result.book.nodes.size(), c.notes) << c.name;
      EXPECT_EQ(result.book.damaged, c.damaged) << c.name << ": " << result.book.damage.toStdString();
    }
    // The 4096 bytes leave room for small fixed-size allocations. The splash case, for instance,
    // is 1520 bytes long and may allocate at most 5616 at once, although its length field asks for
    // about 2 GB.
    EXPECT_LE(largest, static_cast<size_t>(c.bytes.size()) + 4096) << c.name;
  }
}

TEST(EbookStream, ThePasswordShortStringNeverReadsPastItsField) {
  // A length byte of 255 in the 129-byte block: 128 characters are the password.
  QByteArray block(129, 'p');
  // Claims 127 characters more than the 128 that follow the length byte in the block. Taking them
  // would swallow the start id and the settings behind it.
  block[0] = static_cast<char>(255);
  const QByteArray bytes = VersionHeader(kLevel40) + block + StreamWriter().int32(-1).emptySettings().data();
  LoadOptions options = fixedClock();
  options.askPassword = [&](const PasswordRequest&) { return std::optional<QString>(QString(128, 'x')); };
  const LoadResult result = loadBytes(bytes, options);
  EXPECT_EQ(result.status, LoadStatus::WrongPassword);
  // Checked although the load failed: the reader stores the password before it compares, so its
  // length shows that it was limited to the field.
  EXPECT_EQ(result.book.password.size(), 128);
}

}  // namespace
}  // namespace zt::ebook

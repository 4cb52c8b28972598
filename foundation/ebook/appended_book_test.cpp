// Tests of books appended to program files: a copy of a small real program
// with a book appended opens through its trailer and still runs; the last
// appended book wins; the older marker is accepted; a saved file is
// executable and carries the book that was loaded.
#include "foundation/ebook/appended_book.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

#include "testing/support/file_size_limit.h"
#include "testing/support/temp_dir.h"

namespace zt::ebook {
namespace {

// Runs the MAKEBOOK script's sample command to write a book at a path in dir and returns that
// path. The checks are EXPECT rather than ASSERT because ASSERT can only return from a void
// function, so the path comes back even when the script failed and the test then fails further on
// as well.
QString makeBook(const TestTempDir& dir, const QString& name, const QStringList& arguments) {
  const QString path = QString::fromStdString(dir.file(name.toStdString()));
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(MAKEBOOK), QStringLiteral("sample"), path} + arguments);
  EXPECT_TRUE(python.waitForFinished(30000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return path;
}

// A file that cannot be opened fails the test and gives an empty array.
QByteArray readAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The file is closed and flushed when it goes out of scope, so the bytes are on disk once this
// returns. A failed ASSERT leaves only this helper; the calling test goes on.
void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// Lowest byte first, as the trailer stores its numbers: 0x3D6B222E becomes 2E 22 6B 3D.
QByteArray int32Bytes(uint32_t value) {
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Fixes the clock, so that notes without a date get the same one on each run. No askPassword is
// set, so a book with a password would load as Cancelled.
LoadOptions options() {
  LoadOptions result;
  result.now = [] { return 46000.0; };
  return result;
}

// A small real program to carry books: /bin/true.
const QString kProgram = QStringLiteral("/bin/true");

TEST(AppendedBook, AProgramWithABookAppendedOpensThroughItsTrailer) {
  TestTempDir dir;
  const QString book = makeBook(dir, QStringLiteral("help.plp"), {"--version", "4.0"});
  const QString reader = QString::fromStdString(dir.file("reader"));
  SaveProgramWithBook(kProgram, readAll(book), reader);

  EXPECT_TRUE(HasAppendedBook(reader));
  // Neither part counts as a program with a book on its own; it is the trailer that makes the
  // difference.
  EXPECT_FALSE(HasAppendedBook(kProgram));
  EXPECT_FALSE(HasAppendedBook(book));
  const QByteArray saved = readAll(reader);
  const QByteArray program = readAll(kProgram);
  EXPECT_EQ(saved.left(program.size()), program);
  // The book starts right after the program, so the offset in the trailer equals the program's
  // size.
  EXPECT_EQ(saved.right(8), int32Bytes(static_cast<uint32_t>(program.size())) + int32Bytes(kAppendedBookMarker));

  const AppendedBook appended = LoadAppendedBook(reader, options());
  ASSERT_EQ(appended.result.status, LoadStatus::Loaded);
  EXPECT_EQ(appended.bookBytes, readAll(book));
  EXPECT_EQ(appended.result.book.nodes.size(), 15u);
  EXPECT_FALSE(appended.result.book.damaged);
  // The last note is the one that the rules about a stream's final 8 bytes would affect, so its
  // content shows that the trailer was cut off before reading.
  EXPECT_EQ(appended.result.book.nodes.back().data.content, "-8 last page");

  // The saved file can be run as the program could.
  EXPECT_TRUE(QFileInfo(reader).permissions() & QFileDevice::ExeOwner);
  // Starting the file needs the permissions copied from the program, and a clean exit shows that
  // the bytes added at the end do not disturb it.
  QProcess run;
  run.start(reader, {});
  ASSERT_TRUE(run.waitForFinished(10000));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);

  // booktool --appended lists the same book as booktool on the book file.
  QProcess listAppended;
  listAppended.start(QStringLiteral(BOOKTOOL), {QStringLiteral("--appended"), reader});
  ASSERT_TRUE(listAppended.waitForFinished(30000));
  EXPECT_EQ(listAppended.exitCode(), 0);
  QProcess listBook;
  listBook.start(QStringLiteral(BOOKTOOL), {book});
  ASSERT_TRUE(listBook.waitForFinished(30000));
  EXPECT_EQ(listAppended.readAllStandardOutput(), listBook.readAllStandardOutput());
}

TEST(AppendedBook, ASecondBookAppendedAfterTheFirstWins) {
  TestTempDir dir;
  const QString first = makeBook(dir, QStringLiteral("first.plp"), {"--version", "3.6"});
  const QString second = makeBook(dir, QStringLiteral("second.plp"), {"--version", "2.1", "--levels", "0,1,2"});
  const QString once = QString::fromStdString(dir.file("once"));
  const QString twice = QString::fromStdString(dir.file("twice"));
  SaveProgramWithBook(kProgram, readAll(first), once);
  // The program file here already carries a book. The new trailer's offset is the size of the
  // whole of once, so it points past the first book and its trailer.
  SaveProgramWithBook(once, readAll(second), twice);

  const QByteArray bytes = readAll(twice);
  EXPECT_TRUE(bytes.startsWith(readAll(once)));  // old program, old book, old trailer
  const AppendedBook appended = LoadAppendedBook(twice, options());
  ASSERT_EQ(appended.result.status, LoadStatus::Loaded);
  // The level and the three notes can only come from the second book, since the first was made as
  // version 3.6.
  EXPECT_EQ(appended.result.book.level, kLevel21);
  EXPECT_EQ(appended.result.book.nodes.size(), 3u);
  EXPECT_EQ(appended.bookBytes, readAll(second));

  // Saving again from the loaded appended book carries that book.
  const QString again = QString::fromStdString(dir.file("again"));
  // bookBytes holds no trailer, so saving it again adds exactly one.
  SaveProgramWithBook(kProgram, appended.bookBytes, again);
  const AppendedBook reloaded = LoadAppendedBook(again, options());
  ASSERT_EQ(reloaded.result.status, LoadStatus::Loaded);
  EXPECT_EQ(reloaded.bookBytes, readAll(second));
}

TEST(AppendedBook, TrailersAsATable) {
  TestTempDir dir;
  const QByteArray program = readAll(kProgram);
  const QByteArray book = readAll(makeBook(dir, QStringLiteral("b.plp"), {"--version", "3.0"}));
  const uint32_t offset = static_cast<uint32_t>(program.size());
  // hasBook and status are separate because HasAppendedBook looks at the marker alone, while
  // LoadAppendedBook also needs a usable offset and a known header there.
  struct Case {
    const char* name;
    QByteArray bytes;
    bool hasBook;
    LoadStatus status;
  };
  // 0x7FFFFFFF is positive but far past the end, and 0xFFFFFFF0 reads as -16 in an int32. Offset 3
  // lies inside the file but no header starts there. With the trailer alone, offset 0 is in range,
  // but the book has no bytes.
  const Case cases[] = {
      {"current marker", program + book + int32Bytes(offset) + int32Bytes(0x3D6B222E), true, LoadStatus::Loaded},
      {"older marker", program + book + int32Bytes(offset) + int32Bytes(0x3D6B222D), true, LoadStatus::Loaded},
      {"other marker", program + book + int32Bytes(offset) + int32Bytes(0x3D6B222F), false, LoadStatus::NotABook},
      {"offset past the trailer", program + book + int32Bytes(0x7FFFFFFF) + int32Bytes(0x3D6B222E), true,
       LoadStatus::NotABook},
      {"negative offset", program + book + int32Bytes(0xFFFFFFF0) + int32Bytes(0x3D6B222E), true,
       LoadStatus::NotABook},
      {"offset at no book", program + book + int32Bytes(3) + int32Bytes(0x3D6B222E), true, LoadStatus::NotABook},
      {"trailer only", int32Bytes(0) + int32Bytes(0x3D6B222E), true, LoadStatus::NotABook},
      {"shorter than a trailer", int32Bytes(0x3D6B222E), false, LoadStatus::NotABook},
  };
  for (const Case& c : cases) {
    // The cases share one file name; writeAll truncates it, so nothing of the previous case is
    // left.
    const QString path = QString::fromStdString(dir.file("program"));
    writeAll(path, c.bytes);
    EXPECT_EQ(HasAppendedBook(path), c.hasBook) << c.name;
    const AppendedBook appended = LoadAppendedBook(path, options());
    EXPECT_EQ(appended.result.status, c.status) << c.name;
    // bookBytes is filled only for a book that loaded.
    if (c.status == LoadStatus::Loaded) {
      EXPECT_EQ(appended.bookBytes, book) << c.name;
    }
  }
  EXPECT_FALSE(HasAppendedBook(QString::fromStdString(dir.file("missing"))));
}

TEST(AppendedBook, AFailedSaveLeavesTheTargetAsItWas) {
  TestTempDir dir;
  const QString target = QString::fromStdString(dir.file("reader"));
  writeAll(target, "old contents");
  // The missing program is noticed before anything is written to the target.
  EXPECT_THROW(SaveProgramWithBook(QString::fromStdString(dir.file("missing")), "book", target), SaveError);
  EXPECT_EQ(readAll(target), "old contents");
  // Here the program can be read, and it is the write that fails, for want of the folder.
  EXPECT_THROW(SaveProgramWithBook(kProgram, "book", QString::fromStdString(dir.file("no/such/folder/x"))),
               SaveError);
}

// A write the disk cuts short (here a file size limit) raises; the old file
// stays byte for byte and no temporary file is left.
TEST(AppendedBook, AShortWriteLeavesTheTargetAsItWas) {
  TestTempDir dir;
  const QString target = QString::fromStdString(dir.file("reader"));
  writeAll(target, "old contents");
  bool thrown = false;
  {
    // The book alone is 5000 bytes, so the write passes the limit whatever the size of the
    // program. The block ends the limit's lifetime before the results are checked.
    FileSizeLimit limit(1000);
    try {
      SaveProgramWithBook(kProgram, QByteArray(5000, 'b'), target);
    } catch (const SaveError& e) {
      thrown = true;
      // EXPECT_THROW would not give access to the message, which has to name the target.
      EXPECT_NE(std::string(e.what()).find("reader"), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(readAll(target), "old contents");
  // Hidden files are listed too, so a temporary file whose name starts with a dot would also show
  // up.
  EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("reader")});
}

}  // namespace
}  // namespace zt::ebook

// List files: every accepted encoding and line end, and a written list read
// back.
#include "app/settings/list_files.h"

#include "testing/support/file_size_limit.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Checks the list file functions from three sides. The first test feeds byte strings straight to
// the decoder; the second writes a list and compares the read-back list, the raw bytes and
// Python's view of them, then tries paths that must fail. The last makes a write fail halfway and
// checks that the folder is as it was before. The tests that need files each work in a temporary
// folder of their own.
TEST(ListFiles, DecodesEachForm)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    };
    const QString wide = QStringLiteral("d mmm \u00e9\u4e2d");
    // Cases with zero bytes pass their length, as the literal would otherwise end at the first
    // zero. In the Windows-1252 case E9 followed by CR is not valid UTF-8, which forces the
    // fallback, and 80 is the euro sign.
    const Case cases[] = {
        {"UTF-8", "dddddd\nd mmm \xC3\xA9\xE4\xB8\xAD\n", {"dddddd", wide}},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "dddddd\r\nd mmm \xC3\xA9\xE4\xB8\xAD", {"dddddd", wide}},
        {"UTF-16LE with mark", QByteArray("\xFF\xFE" "h\0h\0:\0n\0n\0\r\0\n\0\xE9\0-\x4E\r\0\n\0", 22),
         {"hh:nn", QStringLiteral("\u00e9\u4e2d")}},
        {"UTF-16BE with mark", QByteArray("\xFE\xFF\0a\0\n\0b", 8), {"a", "b"}},
        {"Windows-1252", "caf\xE9\r\x80uro\r", {QStringLiteral("caf\u00e9"), QStringLiteral("\u20acuro")}},
        {"empty lines inside are kept", "a\n\nb\n", {"a", "", "b"}},
        {"empty file", "", {}},
        {"odd UTF-16 tail dropped", QByteArray("\xFF\xFEx\0y", 5), {"x"}},
        {"UTF-8 starting with U+FFFE stays as it is", "\xEF\xBF\xBE\xEF\xBE\x89\n",
         {QStringLiteral("\ufffe\uff89")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeListFile(c.bytes), c.lines) << c.name;
}

TEST(ListFiles, WritesUtf8AndReadsItBack)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("TimeStampFormats.txt"));
    // The empty last entry shows that a trailing blank line survives: it is written as a bare CR
    // LF.
    const QStringList list = {"hh:nn", QStringLiteral("h \u65f6 nn"), ""};
    QString error;
    ASSERT_TRUE(WriteListFile(path, list, error)) << error.toStdString();
    QStringList read;
    ASSERT_TRUE(ReadListFile(path, read));
    EXPECT_EQ(read, list);
    // Every line ends with CR LF, the last one too; Python reads the same lines.
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("hh:nn\r\nh \xE6\x97\xB6 nn\r\n\r\n"));
    // Splitting at CR LF leaves one more empty piece after the final line end, so three entries
    // give four strings. The file is opened as binary to keep Python from translating line ends.
    const ProgramResult python = RunProgram({"/usr/bin/python3", "-c",
                                             "import sys; print(ascii(open(sys.argv[1], 'rb').read().decode('utf-8')"
                                             ".split('\\r\\n')))",
                                             path.toStdString()});
    EXPECT_EQ(python.output, "['hh:nn', 'h \\u65f6 nn', '', '']\n");
    QStringList untouched = {"x"};
    EXPECT_FALSE(ReadListFile(path + ".missing", untouched));
    EXPECT_EQ(untouched, QStringList{"x"});
    EXPECT_FALSE(WriteListFile(QString::fromStdString(dir.file("no/such/folder.txt")), list, error));
}

// A write the disk cuts short (here a file size limit) fails with a message;
// the old list stays byte for byte and no temporary file is left.
TEST(ListFiles, ShortWriteKeepsTheOldList)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("TimeStampFormats.txt"));
    // Bare LF line ends differ from what WriteListFile writes, so a rewritten file could not pass
    // for the old one.
    const std::string old = "dd.mm.yyyy\nhh:nn\n";
    WriteTestFile(dir.file("TimeStampFormats.txt"), old);
    QStringList list;
    // Ten lines of 17 bytes and thirty of 18, line ends included, make 710 bytes, well over the
    // limit of 100.
    for (int i = 0; i < 40; ++i)
        list << QStringLiteral("format number %1").arg(i);
    QString error;
    bool written = true;
    {
        FileSizeLimit limit(100);
        written = WriteListFile(path, list, error);
    }
    EXPECT_FALSE(written);
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), old);
    // Hidden files are listed too, so a leftover temporary file with a dot name would show.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Hidden),
              QStringList{"TimeStampFormats.txt"});
}

} // namespace

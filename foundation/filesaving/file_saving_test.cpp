// The shared atomic save: a save replaces the old file by a rename, and any
// failure (a write cut short, a folder that cannot take the file) keeps the
// old file byte for byte and leaves no temporary file.
#include "foundation/filesaving/file_saving.h"

#include "testing/support/file_size_limit.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

QByteArray savedBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList folderEntries(const TestTempDir& dir)
{
    return QDir(QString::fromStdString(dir.path())).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(FileSaving, ReplacesTheOldFileByARename)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("list.txt"));
    WriteTestFile(dir.file("list.txt"), "old contents");
    // A reader that has the old file open keeps reading the old file: the new
    // one took its name, nothing was written into it.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));

    const FileSaveResult result = writeFileAtomically(path, {QByteArray("new "), QByteArray(), QByteArray("contents\n")});

    EXPECT_TRUE(result.saved());
    EXPECT_EQ(result.step, FileSaveResult::Saved);
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(savedBytes(path), "new contents\n");
    EXPECT_EQ(reader.readAll(), "old contents");
    EXPECT_EQ(folderEntries(dir), QStringList{"list.txt"});
}

TEST(FileSaving, WritesANewFileAndAnEmptyOne)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("new.bin"));
    const QByteArray bytes(70000, '\xA5');
    ASSERT_TRUE(writeFileAtomically(path, bytes).saved());
    EXPECT_EQ(savedBytes(path), bytes);
    ASSERT_TRUE(writeFileAtomically(path, QByteArray()).saved());
    EXPECT_EQ(savedBytes(path), QByteArray());
    EXPECT_EQ(folderEntries(dir), QStringList{"new.bin"});
}

// Writes cut short by a size limit: small ones (a buffered save would take
// them into its buffer and fail unseen in the final flush) and large ones
// (the system takes part of them and Qt reports no error), in one part or
// after a first part that fitted.
TEST(FileSaving, AWriteCutShortKeepsTheOldFile)
{
    const struct {
        const char* name;
        qsizetype firstPart;
        qsizetype secondPart;
    } cases[] = {
        {"small single write", 1000, 0},
        {"large single write", 1 << 20, 0},
        {"second part", 100, 1 << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestTempDir dir;
        const QString path = QString::fromStdString(dir.file("kept.txt"));
        WriteTestFile(dir.file("kept.txt"), "old contents");
        FileSaveResult result;
        {
            FileSizeLimit limit(500);
            result = writeFileAtomically(path, {QByteArray(c.firstPart, 'a'), QByteArray(c.secondPart, 'b')});
        }
        EXPECT_FALSE(result.saved());
        EXPECT_EQ(result.step, FileSaveResult::Writing);
        EXPECT_FALSE(result.reason.isEmpty());
        EXPECT_EQ(savedBytes(path), "old contents");
        EXPECT_EQ(folderEntries(dir), QStringList{"kept.txt"});
    }
}

TEST(FileSaving, AShortWriteWithoutQtTextSaysSo)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("short.txt"));
    FileSaveResult result;
    {
        FileSizeLimit limit(500);
        result = writeFileAtomically(path, QByteArray(1 << 20, 'x'));
    }
    EXPECT_TRUE(result.cutShort);
    EXPECT_EQ(result.reason, "the file was not written completely");
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(folderEntries(dir).isEmpty());
}

TEST(FileSaving, AFolderThatCannotTakeTheFileFailsAtOpening)
{
    TestTempDir dir;
    WriteTestFile(dir.file("blocker"), "not a folder");
    const QString paths[] = {QString::fromStdString(dir.file("blocker/inside.txt")),
                             QString::fromStdString(dir.file("missing/inside.txt"))};
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const FileSaveResult result = writeFileAtomically(path, QByteArray("text"));
        EXPECT_FALSE(result.saved());
        EXPECT_EQ(result.step, FileSaveResult::Opening);
        EXPECT_FALSE(result.cutShort);
        EXPECT_FALSE(result.reason.isEmpty());
    }
    EXPECT_EQ(savedBytes(QString::fromStdString(dir.file("blocker"))), "not a folder");
    EXPECT_EQ(folderEntries(dir), QStringList{"blocker"});
}

TEST(FileSaving, TheMessageNamesTheFileAndTheReason)
{
    TestTempDir dir;
    const QString path = QString::fromStdString(dir.file("short.txt"));
    QString error = "untouched";
    ASSERT_TRUE(saveFileAtomically(path, "fits", &error));
    EXPECT_EQ(error, "untouched");
    {
        FileSizeLimit limit(500);
        EXPECT_FALSE(saveFileAtomically(path, QByteArray(1 << 20, 'x'), &error));
        EXPECT_FALSE(saveFileAtomically(path, QByteArray(1 << 20, 'x')));  // no message wanted
    }
    EXPECT_EQ(error, QStringLiteral("Cannot write \"%1\": the file was not written completely").arg(path));
    EXPECT_EQ(savedBytes(path), "fits");
}

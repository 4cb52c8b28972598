// Partial files: made hidden beside the target, renamed whole, and the
// leftovers of killed runs removed unless a process still holds them.
#include "app/database/whole_file_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// WriteOnly truncates an existing file, so a second call replaces the old bytes. A failed open or
// a short write gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty bytes, just like an empty file, so the callers
// compare with text that is not empty.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(WholeFileWrites, APartialFileIsHiddenPrivateAndTakesTheTargetOnlyAtCommit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.path() + "/copy.zt3";
    ASSERT_TRUE(writeFile(target, "old backup"));
    QString error;
    const QString partial = MakePartialFileBeside(target, error);
    ASSERT_FALSE(partial.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(partial).absolutePath(), dir.path());
    // The six characters after the dash differ from run to run, so only the fixed front of the
    // name is compared.
    EXPECT_TRUE(QFileInfo(partial).fileName().startsWith(".copy.zt3.partial-")) << partial.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(partial).constData(), &info), 0);
    // The mask drops the file type bits of st_mode and keeps the permissions: mkostemp makes the
    // file readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    ASSERT_TRUE(writeFile(partial, "new backup"));
    // Gives the commit a journal to remove; the folder listing at the end would show it if it
    // stayed.
    ASSERT_TRUE(writeFile(partial + "-journal", ""));
    EXPECT_EQ(readFile(target), "old backup");  // until the commit the target is as it was
    ASSERT_TRUE(CommitPartialFile(partial, target, error)) << error.toStdString();
    EXPECT_EQ(readFile(target), "new backup");
    // Without QDir::Hidden the listing would skip names that begin with a dot, and a remaining
    // partial file or journal would go unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.zt3"});
}

TEST(WholeFileWrites, ACommitThatCannotRenameLeavesTheTargetAndNoPartial)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const QString partial = MakePartialFileBeside(dir.path() + "/copy.zt3", error);
    ASSERT_FALSE(partial.isEmpty());
    // The partial file exists, so its sync succeeds and the rename is what fails, because the
    // target's folder does not exist. The commit then discards the partial file itself.
    EXPECT_FALSE(CommitPartialFile(partial, dir.path() + "/no/such/folder/copy.zt3", error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(partial));
}

TEST(WholeFileWrites, LeftoversOfKilledRunsGoUnlessAProcessHoldsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A name must start with a dot and end in six letters or digits after the dash; "short" has
    // five. The first journal goes together with its file, while the QQQQQQ one has no file and is
    // found by the second pass, once its eight-character ending is cut off.
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {".office.zt3.rebuild-Ab12Cd", true},          // a killed compaction
        {".office.zt3.rebuild-Ab12Cd-journal", true},  // and its journal
        {".copy.zt3.partial-x9Y8z7", true},             // a killed backup
        {".gone.zt3.partial-QQQQQQ-journal", true},     // a journal whose file went
        {".held.zt3.partial-h0ld3r", false},            // a backup running in another window
        {"office.zt3", false},
        {"office.zt3-journal", false},
        {".office.zt3.rebuild-short", false},           // not a name the program makes
        {"office.zt3.partial-Ab12Cd", false},           // not hidden: the user's own
    };
    for (const auto& entry : cases)
        ASSERT_TRUE(writeFile(dir.filePath(entry.name), "bytes")) << entry.name;
    const int held = ::open(QFile::encodeName(dir.filePath(".held.zt3.partial-h0ld3r")).constData(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so this lock conflicts with the one the cleanup
    // tries through its own open, even within one process. A shared lock is enough to refuse an
    // exclusive one.
    ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);

    // The descriptor must stay open until this returns, since closing it gives up the lock.
    RemoveLeftoverDatabaseFiles(dir.path());
    ::close(held);
    for (const auto& entry : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(entry.name)), !entry.removed) << entry.name;
}

} // namespace

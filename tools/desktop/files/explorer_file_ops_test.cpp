// The Files Explorer's file commands on a scratch folder, each result
// checked against Python's os.walk of the folder: new folders, renaming,
// copying and moving, the trash, and the refusals that keep data whole.
#include "tools/desktop/files/explorer_file_ops.h"

#include "tools/desktop/files/explorer_test_support.h"

#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace explorer_test;

// Every test gets a new scratch folder. The entries under test are in "work" and the trash is in
// "data" beside it, so a listing of root_ does not show trashed files.
class ExplorerFileOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path() + "/work";
        // The trash of this test stays inside its scratch folder.
        qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
        QDir().mkpath(dir_.path() + "/data");
        // The sizes 6, 300 and 1 of these files come back in the expected listings below.
        WriteFile(root_ + "/Brief ü.txt", "Hallo\n");
        WriteFile(root_ + "/Fotos/Strand.jpg", QByteArray(300, 'j'));
        // A hidden file, to show that copying a folder does not leave it out.
        WriteFile(root_ + "/Fotos/.thumb", "t");
        QDir().mkpath(root_ + "/Archiv");
    }
    QString path(const QString& Relative) const { return root_ + "/" + Relative; }

    // Deletes the scratch folder with all its contents when the fixture is destroyed.
    QTemporaryDir dir_;
    QString root_;
};

TEST_F(ExplorerFileOps, NewFoldersTakeTheFirstFreeName)
{
    QString error;
    EXPECT_EQ(MakeNewFolder(root_, &error), path("New Folder"));
    EXPECT_EQ(MakeNewFolder(root_, &error), path("New Folder (2)"));
    // A file takes the name this time, because any kind of entry makes a name count as taken. Its
    // text is 19 bytes long, the size in the listing.
    WriteFile(path("New Folder (3)"), "a file of that name");
    EXPECT_EQ(MakeNewFolder(root_, &error), path("New Folder (4)"));
    // Folders end in a slash and files carry their size. "New Folder (2)/" comes before "New
    // Folder/" because a space sorts before a slash.
    EXPECT_EQ(PythonTree(root_), QStringList({"Archiv/", "Brief ü.txt 6", "Fotos/", "Fotos/.thumb 1",
                                              "Fotos/Strand.jpg 300", "New Folder (2)/", "New Folder (3) 19",
                                              "New Folder (4)/", "New Folder/"}));
    EXPECT_TRUE(MakeNewFolder(path("missing"), &error).isEmpty());
    EXPECT_TRUE(error.contains("does not exist")) << error.toStdString();
}

TEST_F(ExplorerFileOps, RenamingRefusesBadAndTakenNamesAndKeepsTheFile)
{
    // Each name is paired with a part of the message it must give. "Archiv" is a folder, and it
    // still blocks the name for a file.
    const struct {
        const char* name;
        const char* error;
    } refused[] = {
        {"", "needs a name"},
        {"  ", "needs a name"},
        {"..", "cannot be used as a name"},
        {"a/b", "cannot contain the character \"/\""},
        {"Archiv", "exists already in this folder"},
    };
    for (const auto& r : refused) {
        // Declared anew for each row, so a message left from the row before cannot satisfy the
        // check.
        QString error;
        EXPECT_FALSE(RenameEntry(path("Brief ü.txt"), QString::fromUtf8(r.name), nullptr, &error)) << r.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.error))) << r.name << ": " << error.toStdString();
    }
    // None of the refusals may have touched the file, which the rename below still needs under its
    // old name.
    EXPECT_EQ(ReadFile(path("Brief ü.txt")), "Hallo\n");
    QString renamed, error;
    ASSERT_TRUE(RenameEntry(path("Brief ü.txt"), "Письмо.txt", &renamed, &error)) << error.toStdString();
    EXPECT_EQ(renamed, path("Письмо.txt"));
    EXPECT_EQ(PythonTree(root_), QStringList({"Archiv/", "Fotos/", "Fotos/.thumb 1", "Fotos/Strand.jpg 300",
                                              "Письмо.txt 6"}));
}

TEST_F(ExplorerFileOps, CopyAndMoveKeepEveryByteAndNeverOverwrite)
{
    // A copy into another folder, a whole folder with its hidden file.
    TFileOpResult copied = PasteEntries({path("Brief ü.txt"), path("Fotos")}, path("Archiv"), false);
    EXPECT_TRUE(copied.Ok()) << copied.Message().toStdString();
    // A folder counts as one entry in Done, however much it holds.
    EXPECT_EQ(copied.Done, QStringList({path("Archiv/Brief ü.txt"), path("Archiv/Fotos")}));
    // A copy into its own folder gets a name of its own.
    copied = PasteEntries({path("Brief ü.txt"), path("Brief ü.txt")}, root_, false);
    // The same source is given twice: the second copy finds "(copy)" taken and moves on to "(copy
    // 2)".
    EXPECT_EQ(copied.Done, QStringList({path("Brief ü (copy).txt"), path("Brief ü (copy 2).txt")}));
    // A name that exists elsewhere is refused and that file left alone.
    WriteFile(path("Fotos/Brief ü.txt"), "other");
    // This is a move, so the refusal has to keep the source as well as the file in the way; both
    // are read below.
    const TFileOpResult clash = PasteEntries({path("Brief ü.txt")}, path("Fotos"), true);
    // Asserted, because Errors[0] is read next.
    ASSERT_EQ(clash.Errors.size(), 1);
    EXPECT_TRUE(clash.Errors[0].contains("exists already")) << clash.Message().toStdString();
    EXPECT_EQ(ReadFile(path("Fotos/Brief ü.txt")), "other");
    EXPECT_EQ(ReadFile(path("Brief ü.txt")), "Hallo\n");
    // A folder is never put inside itself.
    const TFileOpResult inside = PasteEntries({path("Archiv")}, path("Archiv/Fotos"), true);
    // Archiv/Fotos exists since the first paste, so the refusal comes from the nesting and not
    // from an absent folder.
    ASSERT_EQ(inside.Errors.size(), 1);
    EXPECT_TRUE(inside.Errors[0].contains("inside itself"));
    // A move.
    const TFileOpResult moved = PasteEntries({path("Brief ü (copy).txt")}, path("Archiv"), true);
    EXPECT_TRUE(moved.Ok()) << moved.Message().toStdString();
    // One listing covers all steps: "Brief ü (copy).txt" has left the root for Archiv, and
    // Fotos/Brief ü.txt still has the 5 bytes of "other".
    EXPECT_EQ(PythonTree(root_),
              QStringList({"Archiv/", "Archiv/Brief ü (copy).txt 6", "Archiv/Brief ü.txt 6", "Archiv/Fotos/",
                           "Archiv/Fotos/.thumb 1", "Archiv/Fotos/Strand.jpg 300", "Brief ü (copy 2).txt 6",
                           "Brief ü.txt 6", "Fotos/", "Fotos/.thumb 1", "Fotos/Brief ü.txt 5",
                           "Fotos/Strand.jpg 300"}));
    // The listing shows only sizes, so the content is compared separately.
    EXPECT_EQ(ReadFile(path("Archiv/Fotos/Strand.jpg")), QByteArray(300, 'j'));
}

TEST_F(ExplorerFileOps, DeletedEntriesGoToTheTrashWhereTheyCanBeRestored)
{
    // The third path does not exist; it must give one error without holding back the other two.
    const TFileOpResult trashed = TrashEntries({path("Brief ü.txt"), path("Fotos"), path("gone.txt")});
    EXPECT_EQ(trashed.Done, QStringList({path("Brief ü.txt"), path("Fotos")}));
    ASSERT_EQ(trashed.Errors.size(), 1);
    EXPECT_TRUE(trashed.Errors[0].contains("does not exist")) << trashed.Message().toStdString();
    EXPECT_EQ(PythonTree(root_), QStringList({"Archiv/"}));
    // The desktop's trash holds them, whole.
    const QString trash = dir_.path() + "/data/Trash";
    EXPECT_EQ(PythonTree(trash + "/files"),
              QStringList({"Brief ü.txt 6", "Fotos/", "Fotos/.thumb 1", "Fotos/Strand.jpg 300"}));
    // The trash keeps an info file for each entry, and its Path line is what a restore goes by.
    EXPECT_TRUE(ReadFile(trash + "/info/Brief ü.txt.trashinfo").contains("Path="));
}

TEST_F(ExplorerFileOps, CommandsInAFolderWithoutRightsFailWithAMessageAndLoseNothing)
{
    // The superuser is not bound by folder permissions, so the refusals below need an ordinary
    // user.
    if (!RunTestAsOrdinaryUser())
        return;
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    WriteFile(own.path() + "/ro/keep.txt", "keep");
    WriteFile(own.path() + "/mine.txt", "mine");
    // Without the write right, entries in the folder cannot be made, renamed or removed. Read and
    // execute remain, so keep.txt can still be read for the check.
    QFile::setPermissions(own.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString error;
    EXPECT_TRUE(MakeNewFolder(own.path() + "/ro", &error).isEmpty());
    EXPECT_TRUE(error.contains("right to change it")) << error.toStdString();
    EXPECT_FALSE(RenameEntry(own.path() + "/ro/keep.txt", "other.txt", nullptr, &error));
    EXPECT_TRUE(error.contains("right")) << error.toStdString();
    // Neither the rename nor the copy that follows it can create the target, so the step that
    // removes the source is not reached.
    const TFileOpResult paste = PasteEntries({own.path() + "/mine.txt"}, own.path() + "/ro", true);
    EXPECT_FALSE(paste.Ok());
    const TFileOpResult trash = TrashEntries({own.path() + "/ro/keep.txt"});
    EXPECT_FALSE(trash.Ok());
    EXPECT_TRUE(trash.Message().contains("could not be moved to the trash")) << trash.Message().toStdString();
    EXPECT_EQ(ReadFile(own.path() + "/ro/keep.txt"), "keep");
    EXPECT_EQ(ReadFile(own.path() + "/mine.txt"), "mine");
    // Write access is given back so that the temporary folder can be deleted.
    QFile::setPermissions(own.path() + "/ro", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(ExplorerFileOps, TheClipboardCarriesFilesAndTheirCutMarkAsFileManagersDo)
{
    std::unique_ptr<QMimeData> data(MakeFilesMimeData({path("Brief ü.txt"), path("Fotos")}, true));
    // The mark is the first line and the URLs follow it.
    EXPECT_TRUE(data->data("x-special/gnome-copied-files").startsWith("cut\nfile://"));
    bool cut = false;
    // The ü has to survive the way into a URL and back to a path.
    EXPECT_EQ(FilesOfMimeData(data.get(), &cut), QStringList({path("Brief ü.txt"), path("Fotos")}));
    EXPECT_TRUE(cut);
    QMimeData plain;
    // A list without a mark, with one web address that must not come back as a file.
    plain.setUrls({QUrl::fromLocalFile(path("Archiv")), QUrl("https://example.com/a")});
    EXPECT_EQ(FilesOfMimeData(&plain, &cut), QStringList({path("Archiv")}));
    // cut is still true from the call before, so this shows that it is reset.
    EXPECT_FALSE(cut);
    EXPECT_TRUE(FilesOfMimeData(nullptr, &cut).isEmpty());
}

TEST_F(ExplorerFileOps, AStoppedCopyRemovesWhatItHadBegunAndTouchesNothingAfterIt)
{
    // The size needs four reads, three of 1 MiB and one of 5 bytes, so a stop can fall inside the
    // file.
    WriteFile(path("Fotos/Gross.bin"), QByteArray(3 * 1024 * 1024 + 5, 'g'));
    WriteFile(path("Zuletzt.txt"), "last");
    QList<qint64> seen;
    qint64 total = 0;
    const TFileOpResult stopped =
        PasteEntries({path("Brief ü.txt"), path("Fotos"), path("Zuletzt.txt")}, path("Archiv"), false,
                     [&](qint64 Done, qint64 Total) {
                         seen << Done;
                         total = Total;
                         // At most 307 bytes arrive before the big file, so its first MiB stays
                         // below the limit and its second one passes it, whatever the order within
                         // the folder.
                         return Done < 2 * 1024 * 1024;  // stopped within the big file
                     });
    EXPECT_TRUE(stopped.Cancelled);
    // A stop is reported by Cancelled alone and leaves no error message.
    EXPECT_TRUE(stopped.Errors.isEmpty()) << stopped.Message().toStdString();
    EXPECT_EQ(stopped.Done, QStringList({path("Archiv/Brief ü.txt")}));
    // The total is summed before copying starts, so it includes the 4 bytes of Zuletzt.txt, which
    // is never reached.
    EXPECT_EQ(total, 6 + 300 + 1 + 3 * 1024 * 1024 + 5 + 4);
    // The first call follows the only chunk of Brief ü.txt.
    EXPECT_EQ(seen.first(), 6);
    // The half-copied folder is gone, the last entry never started; the sources are whole.
    EXPECT_EQ(PythonTree(path("Archiv")), QStringList({"Brief ü.txt 6"}));
    EXPECT_EQ(PythonTree(path("Fotos")), QStringList({".thumb 1", "Gross.bin 3145733", "Strand.jpg 300"}));

    // Run to its end, the last call reports every byte.
    const TFileOpResult whole = PasteEntries({path("Fotos")}, path("Archiv"), false, [&](qint64 Done, qint64 Total) {
        // seen still holds the values of the stopped run, so only its last element is compared
        // below.
        seen << Done;
        total = Total;
        return true;
    });
    EXPECT_TRUE(whole.Ok()) << whole.Message().toStdString();
    EXPECT_EQ(seen.last(), total);
    // Only Fotos is pasted this time, so the 6 and 4 bytes of the other two files drop out.
    EXPECT_EQ(total, 300 + 1 + 3 * 1024 * 1024 + 5);
    // The stopped run left no Archiv/Fotos behind; otherwise this paste would have been refused as
    // taken.
    EXPECT_EQ(PythonTree(path("Archiv/Fotos")), QStringList({".thumb 1", "Gross.bin 3145733", "Strand.jpg 300"}));
}

}  // namespace

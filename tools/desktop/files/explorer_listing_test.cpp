// The Files Explorer's folder listing and its model, checked against
// Python's os.listdir: non-ASCII names, hidden entries, entries without
// rights, the filters, the order and the model's drag data.
#include "tools/desktop/files/explorer_listing.h"

#include "tools/desktop/files/explorer_test_support.h"

#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace explorer_test;

// Runs the folder reader and the list model against a real temporary folder that is built anew for
// each test. SetUp fills it with seven visible entries, five files and two folders, plus a hidden
// file and a hidden folder, and the expected counts and row numbers below rest on exactly that
// set. The first tests call ListExplorerFolder directly for content, filters, order and errors.
// The later ones drive TExplorerListModel and need the event loop, because a rename's refresh is
// queued and thumbnails are collected by a timer.
class ExplorerListing : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path();
        WriteFile(root_ + "/Überblick.txt", "Grüße\n");
        WriteFile(root_ + "/日本語のメモ.ztn", "x");
        WriteFile(root_ + "/README", "plain");
        // 5000 bytes make this the largest file, which the size order relies on, and show as "4.9
        // kb" (5000 / 1024 = 4.88).
        WriteFile(root_ + "/big.log", QByteArray(5000, 'a'));
        WriteFile(root_ + "/.hidden", "secret");
        // Has a picture's extension but no picture inside; the type column goes by the name alone.
        WriteFile(root_ + "/alpha.PNG", "not really");
        QDir().mkpath(root_ + "/Zeta folder");
        QDir().mkpath(root_ + "/éclair");
        QDir().mkpath(root_ + "/.config");
    }
    // Reduces entries to their names in list order, so a whole listing can be compared in one
    // expectation.
    QStringList names(const std::vector<TExplorerEntry>& Entries)
    {
        QStringList result;
        for (const TExplorerEntry& entry : Entries)
            result << entry.Name;
        return result;
    }

    QTemporaryDir dir_;
    QString root_;
};

// Checks the exact order first, then the set of names against an independent listing, so a name
// that Qt altered or left out would show.
TEST_F(ExplorerListing, EveryVisibleEntryIsListedAsPythonSeesItFoldersFirst)
{
    std::vector<TExplorerEntry> entries;
    QString error;
    ASSERT_TRUE(ListExplorerFolder(root_, {}, entries, &error)) << error.toStdString();
    QStringList listed = names(entries);
    // Folders first, each group in the program's order, case ignored.
    EXPECT_EQ(listed, QStringList({"éclair", "Zeta folder", "alpha.PNG", "big.log", "README", "Überblick.txt",
                                   "日本語のメモ.ztn"}));
    // The program's order has been checked by now; sorting plainly leaves only the names
    // themselves to compare.
    listed.sort();
    EXPECT_EQ(listed, PythonVisibleNames(root_));
    EXPECT_TRUE(entries[0].IsFolder);
    // Row 3 is big.log: two folders, then alpha.PNG, come before it.
    EXPECT_EQ(entries[3].Size, 5000);
    EXPECT_EQ(entries[3].Path, QDir(root_).absoluteFilePath("big.log"));
}

// Changes one option at a time and reads the folder again into the same vector, which each
// successful call replaces.
TEST_F(ExplorerListing, TheFiltersAndTheColumnsOrderTheList)
{
    std::vector<TExplorerEntry> entries;
    TExplorerListOptions options;
    options.ShowFolders = false;
    ASSERT_TRUE(ListExplorerFolder(root_, options, entries, nullptr));
    // The seven visible entries less the two folders. The null Error here also shows that callers
    // may do without a message.
    EXPECT_EQ(entries.size(), 5u);
    options.KnownOnly = true;
    ASSERT_TRUE(ListExplorerFolder(root_, options, entries, nullptr));
    EXPECT_FALSE(names(entries).contains("README"));
    EXPECT_TRUE(names(entries).contains("Überblick.txt"));
    options.ShowFolders = true;  // known files never bring folders
    ASSERT_TRUE(ListExplorerFolder(root_, options, entries, nullptr));
    EXPECT_FALSE(names(entries).contains("éclair"));

    options = {};
    options.SortColumn = ecSize;
    options.Descending = true;
    ASSERT_TRUE(ListExplorerFolder(root_, options, entries, nullptr));
    EXPECT_TRUE(entries[0].IsFolder);  // folders stay first either way
    // Rows 0 and 1 are the folders, so row 2 is the first file, the largest one when descending.
    EXPECT_EQ(entries[2].Name, "big.log");
    options.SortColumn = ecType;
    options.Descending = false;
    ASSERT_TRUE(ListExplorerFolder(root_, options, entries, nullptr));
    // The types compare as "File", "LOG File", "PNG File", "TXT File", "ZTN File"; README has no
    // extension and so leads.
    EXPECT_EQ(names(entries).mid(2), QStringList({"README", "big.log", "alpha.PNG", "Überblick.txt", "日本語のメモ.ztn"}));
    EXPECT_EQ(ExplorerTypeText(entries[2]), "File");
    EXPECT_EQ(ExplorerTypeText(entries[4]), "PNG File");
    EXPECT_EQ(ExplorerTypeText(entries[0]), "File Folder");
}

TEST_F(ExplorerListing, AMissingFolderOrAFileGivesAClearMessage)
{
    // Starts with one blank entry, so that a failed call which cleared or filled the vector would
    // be noticed.
    std::vector<TExplorerEntry> entries(1);
    QString error;
    EXPECT_FALSE(ListExplorerFolder(root_ + "/gone", {}, entries, &error));
    EXPECT_EQ(error.toStdString(), "The folder \"" + (root_ + "/gone").toStdString() + "\" does not exist.");
    EXPECT_EQ(entries.size(), 1u);  // left as it was
    EXPECT_FALSE(ListExplorerFolder(root_ + "/README", {}, entries, &error));
    EXPECT_TRUE(error.contains("is not a folder")) << error.toStdString();
}

// Covers both sides of missing rights: inside a listing they only clear Readable, while on the
// folder being opened they make the call fail.
TEST_F(ExplorerListing, EntriesWithoutRightsAreListedAndAFolderWithoutThemIsRefused)
{
    // Permission bits do not hold back the superuser on Unix, so the expectations below make sense
    // only for an ordinary user.
    if (!RunTestAsOrdinaryUser())
        return;
    QTemporaryDir own;
    ASSERT_TRUE(own.isValid());
    WriteFile(own.path() + "/locked.txt", "x");
    QDir().mkpath(own.path() + "/closed");
    // An empty permission set takes away every right, for the owner too.
    QFile::setPermissions(own.path() + "/locked.txt", QFileDevice::Permissions());
    QFile::setPermissions(own.path() + "/closed", QFileDevice::Permissions());
    std::vector<TExplorerEntry> entries;
    QString error;
    ASSERT_TRUE(ListExplorerFolder(own.path(), {}, entries, &error)) << error.toStdString();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Name, "closed");
    EXPECT_FALSE(entries[0].Readable);
    EXPECT_FALSE(entries[1].Readable);
    EXPECT_FALSE(ListExplorerFolder(own.path() + "/closed", {}, entries, &error));
    EXPECT_TRUE(error.contains("you do not have the right to open it")) << error.toStdString();
    EXPECT_EQ(entries.size(), 2u);
    // Gives the owner the rights back before own goes out of scope and removes its folder.
    QFile::setPermissions(own.path() + "/closed", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Walks one model through display, sorting, dragging and a failed change of folder; later steps
// use the rows as the earlier ones left them.
TEST_F(ExplorerListing, TheModelShowsTheColumnsKeepsTheSelectionWhenSortedAndDragsFileLinks)
{
    TExplorerListModel model;
    ASSERT_TRUE(model.SetFolder(root_, nullptr));
    ASSERT_EQ(model.rowCount(), 7);
    ASSERT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Name");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "Date Modified");
    const int log = model.RowOf("big.log");
    EXPECT_EQ(model.data(model.index(log, ecSize), Qt::DisplayRole).toString(), "4.9 kb");
    EXPECT_EQ(model.data(model.index(log, ecType), Qt::DisplayRole).toString(), "LOG File");
    EXPECT_TRUE(model.flags(model.index(log, ecName)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(log, ecSize)) & Qt::ItemIsEditable);

    // A persistent index stands in for a view's selection: it follows big.log only if sort()
    // remaps it to the entry's new row.
    QPersistentModelIndex kept(model.index(log, ecName));
    model.sort(ecSize, Qt::AscendingOrder);
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(model.data(kept, Qt::DisplayRole).toString(), "big.log");
    EXPECT_EQ(model.Options().SortColumn, ecSize);

    // The caller owns the QMimeData that mimeData returns, hence the unique_ptr.
    std::unique_ptr<QMimeData> drag(model.mimeData({model.index(model.RowOf("Überblick.txt"), ecName)}));
    ASSERT_EQ(drag->urls().size(), 1);
    EXPECT_EQ(drag->urls()[0].toLocalFile(), QDir(root_).absoluteFilePath("Überblick.txt"));

    QString error;
    EXPECT_FALSE(model.SetFolder(root_ + "/nowhere", &error));
    EXPECT_EQ(model.rowCount(), 7);  // still the last folder read
    EXPECT_EQ(model.Folder(), QDir(root_).absolutePath());
}

TEST_F(ExplorerListing, ARenameInPlaceGoesThroughTheWindowAndTheFolderIsReadAgain)
{
    TExplorerListModel model;
    ASSERT_TRUE(model.SetFolder(root_, nullptr));
    QString renamed;
    // Plays the window's part: it notes what was asked, does the rename on disk and answers with
    // the outcome, which setData passes on.
    model.OnRename = [&renamed](const QString& Path, const QString& NewName) {
        renamed = Path + " -> " + NewName;
        return QFile::rename(Path, QFileInfo(Path).dir().filePath(NewName));
    };
    const QModelIndex readme = model.index(model.RowOf("README"), ecName);
    EXPECT_FALSE(model.setData(readme, "README", Qt::EditRole));  // unchanged: nothing asked
    EXPECT_TRUE(renamed.isEmpty());
    EXPECT_TRUE(model.setData(readme, "LIESMICH", Qt::EditRole));
    EXPECT_EQ(renamed, QDir(root_).absoluteFilePath("README") + " -> LIESMICH");
    // setData only queues the refresh, so the new name shows up in the model once the events have
    // been delivered.
    QCoreApplication::processEvents();
    EXPECT_GE(model.RowOf("LIESMICH"), 0);
    EXPECT_LT(model.RowOf("README"), 0);
}

// Follows one picture from request to cached icon, then checks that changing the folder clears
// what is still awaited.
TEST_F(ExplorerListing, ThumbnailsArriveFromTheReadersAndAnotherFolderDropsThem)
{
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(root_ + "/blue.png"));
    TExplorerListModel model;
    ASSERT_TRUE(model.SetFolder(root_, nullptr));
    model.SetThumbnailHeight(82);
    // Counting starts after SetThumbnailHeight, whose own dataChanged would otherwise be included;
    // the one change expected below is the arrival of the picture.
    int changed = 0;
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    const QModelIndex blue = model.index(model.RowOf("blue.png"), ecName);
    // At first the file's icon, then the picture.
    model.data(blue, Qt::DecorationRole);
    EXPECT_TRUE(model.ThumbnailsPending());
    // Waits by running the event loop, which the collecting timer needs, and gives up after 200
    // rounds of 20 ms, about four seconds.
    for (int i = 0; i < 200 && model.ThumbnailsPending(); ++i)
        QTest::qWait(20);
    EXPECT_FALSE(model.ThumbnailsPending());
    EXPECT_EQ(changed, 1);
    const QIcon icon = qvariant_cast<QIcon>(model.data(blue, Qt::DecorationRole));
    const QList<QSize> sizes = icon.availableSizes();
    // A single size means the icon was made from the thumbnail's one pixmap.
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(sizes[0], QSize(64, 32));  // 82 - 18 wide, the picture's shape kept
    EXPECT_EQ(icon.pixmap(sizes[0]).toImage().pixelColor(10, 10), QColor(0, 0, 255));
    // A text file gets no picture; another folder forgets what was pending.
    model.data(model.index(model.RowOf("big.log"), ecName), Qt::DecorationRole);
    ASSERT_TRUE(model.SetFolder(root_ + "/éclair", nullptr));
    EXPECT_FALSE(model.ThumbnailsPending());
}

}  // namespace

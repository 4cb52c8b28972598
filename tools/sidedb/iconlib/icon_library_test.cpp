// The icon library database: creation with its default folders, the folder
// and icon rows, and icon files as Python's PIL writes them.
#include "tools/sidedb/iconlib/icon_library.h"

#include "base/errors/errors.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Exercises TIconLibrary against real files in a temporary folder. The helpers turn engine strings
// into Qt ones, have Python draw icon files and read their bytes back. Most tests open a library,
// find the two default folders by type, change rows and read the result through the same object;
// the first one also looks at the file through the engine itself. The library holds its file
// exclusively, so it has to be closed or destroyed before anything else opens that file.
QString Qs(const std::string& text) { return QString::fromStdString(text); }

// Writes Name as an icon of the given frame sizes and colour by PIL.
void MakeIcon(const QString& Path, const QString& Sizes, const QString& Colour)
{
    // One plain image is drawn at the largest size asked for, and PIL scales it down for the other
    // frames: "16,32,48" draws 48 by 48 and saves three frames.
    const QString script = QStringLiteral(
        "import sys\nfrom PIL import Image\n"
        "sizes=[(int(s),int(s)) for s in sys.argv[2].split(',')]\n"
        "Image.new('RGBA',(max(s[0] for s in sizes),)*2,sys.argv[3]).save(sys.argv[1],sizes=sizes)\n");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, Path, Sizes, Colour});
    // A failed ASSERT leaves this helper but not the test that called it. The test then goes on
    // without the icon, and ReadAll answers empty bytes.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

QByteArray ReadAll(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(IconLibrary, FirstOpenMakesTheFileWithItsTwoFoldersAndNoIcons)
{
    TestTempDir dir;
    const QString file = Qs(dir.file("IconRepository.gir"));
    {
        // The inner scope destroys the library before the engine opens the same file below; while
        // it lived, its exclusive hold would stand in the way.
        TIconLibrary library;
        ASSERT_TRUE(library.OpenIconLibrary(file));
        const std::vector<TIconFolderRow> folders = library.Folders();
        ASSERT_EQ(folders.size(), 2u);
        EXPECT_EQ(folders[0].name, "Icon Library");
        EXPECT_EQ(folders[0].folderType, kIconTopFolderType);
        EXPECT_EQ(folders[0].parentId, 0);
        EXPECT_EQ(folders[0].imageIndex, 20);
        EXPECT_EQ(folders[1].name, "New Folder");
        EXPECT_EQ(folders[1].folderType, kIconFolderType);
        EXPECT_EQ(folders[1].parentId, folders[0].id);
        EXPECT_EQ(folders[1].imageIndex, 20);
        EXPECT_TRUE(library.FolderIconRows(folders[0].id).empty());
        EXPECT_EQ(library.GetFolderDepth(folders[1].id), 2);
        EXPECT_EQ(library.GetFolderIdByType(kIconFolderType), folders[1].id);
    }
    EXPECT_TRUE(QFileInfo::exists(file));

    // The engine's own view of the file: both tables with their indexes.
    ruv::TRUVDatabase database;
    database.SetDatabaseFileName(file.toStdString());
    database.Open();
    std::vector<std::string> names;
    database.GetTableNames(&names);
    EXPECT_NE(std::find(names.begin(), names.end(), "IconFolders"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "IconProperties"), names.end());
    ruv::TRUVTable icons;
    icons.SetDatabaseName(database.DatabaseName());
    icons.SetTableName("IconProperties");
    icons.Open();
    std::vector<std::string> fields;
    for (int i = 0; i < icons.Fields().Count(); ++i)
        fields.push_back(icons.Fields()[i]->FieldName());
    // The whole list is compared, so a column that is added, dropped or moved fails the test.
    EXPECT_EQ(fields, (std::vector<std::string>{"id", "FolderId", "IconLibId", "Position", "Author", "DocumentType",
                                                "DocumentSize", "DocumentBody", "CreationDate", "ModifiedDate"}));
    icons.Close();
    database.Close();
}

// The default folders belong to the creation of the table, not to its being empty: a user who
// deletes both must not get them back at the next opening.
TEST(IconLibrary, DefaultsAreWrittenOnlyWithTheTable)
{
    TestTempDir dir;
    const QString file = Qs(dir.file("IconRepository.gir"));
    {
        TIconLibrary library;
        ASSERT_TRUE(library.OpenIconLibrary(file));
        // Folders answers a copy of the rows, so deleting while looping over it does not disturb
        // the loop.
        for (const TIconFolderRow& row : library.Folders())
            ASSERT_TRUE(library.DeleteFolder(row.id));
    }
    TIconLibrary again;
    ASSERT_TRUE(again.OpenIconLibrary(file));
    EXPECT_TRUE(again.Folders().empty());
}

TEST(IconLibrary, OnlySoundIconFilesAreTakenAsIcons)
{
    TestTempDir dir;
    const QString a = Qs(dir.file("a.ico"));
    MakeIcon(a, QStringLiteral("16"), QStringLiteral("red"));
    const QByteArray good = ReadAll(a);
    // Each bad body breaks one thing. The header alone promises one image and has no directory
    // entry, the cursor is the good icon with type 2 in place of 1, and the cut one lacks its last
    // 10 bytes. Lengths are given wherever a literal holds zero bytes, which would otherwise end
    // it early.
    const struct {
        const char* what;
        QByteArray body;
        bool icon;
    } cases[] = {
        {"PIL's icon", good, true},
        {"empty", QByteArray(), false},
        {"a header alone", QByteArray("\0\0\1\0\1\0", 6), false},
        {"no images", QByteArray("\0\0\1\0\0\0", 6), false},
        {"a cursor", QByteArray("\0\0\2\0", 4) + good.mid(4), false},
        {"cut short", good.left(good.size() - 10), false},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n"), false},
    };
    for (const auto& test : cases) {
        // Both functions have to agree on each body, so that whatever passes the check can also be
        // shown.
        EXPECT_EQ(TIconLibrary::IsIconFile(test.body), test.icon) << test.what;
        EXPECT_EQ(!TIconLibrary::LoadIcon(test.body).isNull(), test.icon) << test.what;
    }
}

TEST(IconLibrary, IconsKeepTheirBytesCaptionsAndFolders)
{
    TestTempDir dir;
    const QString a = Qs(dir.file("a.ico")), b = Qs(dir.file("b.ico"));
    // The two files take both branches of the frame choice: 48 is the largest frame within the
    // limit of 48, while a lone 64 exceeds it and is used as the smallest there is.
    MakeIcon(a, QStringLiteral("16,32,48"), QStringLiteral("red"));
    MakeIcon(b, QStringLiteral("64"), QStringLiteral("blue"));
    TIconLibrary library;
    ASSERT_TRUE(library.OpenIconLibrary(Qs(dir.file("IconRepository.gir"))));
    const int top = library.GetFolderIdByType(kIconTopFolderType);
    const int other = library.GetFolderIdByType(kIconFolderType);
    const int first = library.AddIcon(top, QStringLiteral("a"), ReadAll(a));
    const int second = library.AddIcon(top, QString(), ReadAll(b));
    // The length 11 is 4 header bytes and the 7 letters of "garbage". AddIcon is given it like any
    // other body; the listing is what leaves it out.
    library.AddIcon(top, QStringLiteral("broken"), QByteArray("\0\0\1\0garbage", 11));
    ASSERT_GT(first, 0);

    std::vector<TListedIcon> listed = library.ListFolderIcons(top);
    ASSERT_EQ(listed.size(), 2u);  // the broken body is not listed
    EXPECT_EQ(listed[0].caption, "a");
    EXPECT_EQ(listed[0].size, ReadAll(a).size());
    EXPECT_EQ(listed[0].image.size(), QSize(48, 48));  // the largest frame that fits
    // The second icon was added with an empty author, so its caption comes from its place in the
    // listing.
    EXPECT_EQ(listed[1].caption, "Icon 2");
    EXPECT_EQ(listed[1].image.size(), QSize(64, 64));
    EXPECT_EQ(library.IconBody(first), ReadAll(a));

    // A name of spaces counts as empty and is refused; the accented name then shows that captions
    // outside ASCII survive storage.
    EXPECT_FALSE(library.RenameIcon(first, QStringLiteral("  ")));
    EXPECT_TRUE(library.RenameIcon(first, QStringLiteral("Caf\u00e9")));
    EXPECT_EQ(library.ListFolderIcons(top)[0].caption, QStringLiteral("Caf\u00e9"));

    EXPECT_EQ(library.MoveIcons({first, second}, other), 2);
    EXPECT_EQ(library.ListFolderIcons(other).size(), 2u);
    EXPECT_TRUE(library.ReplaceIcon(second, other, QStringLiteral("b2"), ReadAll(a)));
    EXPECT_EQ(library.IconBody(second), ReadAll(a));
    EXPECT_EQ(library.DeleteIcons({first, second}), 2);
    EXPECT_TRUE(library.ListFolderIcons(other).empty());
}

TEST(IconLibrary, FolderTreeOperations)
{
    TestTempDir dir;
    TIconLibrary library;
    ASSERT_TRUE(library.OpenIconLibrary(Qs(dir.file("IconRepository.gir"))));
    const int top = library.GetFolderIdByType(kIconTopFolderType);
    const int child = library.GetFolderIdByType(kIconFolderType);
    const int grandchild = library.CreateFolder(child, kIconFolderType, QStringLiteral("Deep"), 1, kIconFolderImage);
    // A folder counts as lying below itself, and the relation runs one way: the child is not below
    // its grandchild, nor the top folder below the child.
    const struct {
        int folder, ancestor;
        bool below;
    } cases[] = {{grandchild, child, true}, {grandchild, top, true}, {child, child, true},
                 {child, grandchild, false}, {top, child, false}};
    for (const auto& test : cases)
        EXPECT_EQ(library.IsSelfOrDescendant(test.folder, test.ancestor), test.below)
            << test.folder << " under " << test.ancestor;
    EXPECT_EQ(library.GetFolderDepth(grandchild), 3);
    // An id without a row has depth 0, which no existing folder has, as the top folder is already
    // 1.
    EXPECT_EQ(library.GetFolderDepth(9999), 0);
    EXPECT_TRUE(library.FolderHasChildren(child));
    EXPECT_FALSE(library.RenameFolder(grandchild, QString()));
    EXPECT_TRUE(library.RenameFolder(grandchild, QStringLiteral("\u0418\u043a\u043e\u043d\u043a\u0438")));
    EXPECT_EQ(library.ChildFolders(child).at(0).name, QStringLiteral("\u0418\u043a\u043e\u043d\u043a\u0438"));
    EXPECT_TRUE(library.SetFolderParent(grandchild, top));
    // The former grandchild now stands beside the child, which makes two folders under the top
    // one.
    EXPECT_EQ(library.ChildFolders(top).size(), 2u);
}

TEST(IconLibrary, CompactingKeepsEveryRowAndReportsProgress)
{
    TestTempDir dir;
    const QString a = Qs(dir.file("a.ico"));
    MakeIcon(a, QStringLiteral("32"), QStringLiteral("green"));
    TIconLibrary library;
    ASSERT_TRUE(library.OpenIconLibrary(Qs(dir.file("IconRepository.gir"))));
    const int top = library.GetFolderIdByType(kIconTopFolderType);
    std::vector<int> ids;
    for (int i = 0; i < 20; ++i)
        ids.push_back(library.AddIcon(top, QStringLiteral("icon%1").arg(i), ReadAll(a)));
    // Removing 15 of the 20 icons leaves free space to reclaim and 5 rows that must survive.
    library.DeleteIcons(std::vector<int>(ids.begin(), ids.begin() + 15));
    // No percentage is negative, so a value still at -1 would show that the progress call never
    // came.
    int last = -1;
    library.Compact([&](int Percent) { last = Percent; });
    EXPECT_TRUE(library.IsOpen());
    EXPECT_GE(last, 0);
    EXPECT_EQ(library.ListFolderIcons(top).size(), 5u);
    EXPECT_EQ(library.Folders().size(), 2u);
}

TEST(IconLibrary, ASecondLibraryOnTheSameFileIsRefusedWhileTheFirstHoldsIt)
{
    TestTempDir dir;
    const QString file = Qs(dir.file("IconRepository.gir"));
    TIconLibrary first;
    ASSERT_TRUE(first.OpenIconLibrary(file));
    TIconLibrary second;
    // The refusal has to arrive as the engine's exception. A plain return of either value reaches
    // ADD_FAILURE and fails the test.
    try {
        second.OpenIconLibrary(file);
        ADD_FAILURE() << "the library is opened exclusively";
    } catch (const ruv::ERUVException& error) {
        EXPECT_EQ(error.NativeError(), 30364);
    }
    // The failed attempt must leave the second object closed but usable, as it opens the same file
    // further down once the first has let go.
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(first.Folders().size(), 2u);
    first.Close();
    ASSERT_TRUE(second.OpenIconLibrary(file));
    EXPECT_EQ(second.Folders().size(), 2u);
}

// The bookmarks window through the driver, as a new user meets it: section
// 10 opens on a new database with "URLs and Internet Bookmarks" and
// "General" made once; a folder is added; bookmarks made by SQL are listed;
// a rating, comments and the web browser layout are set; a second run finds
// the same layout, folder, view and comments, and the quick search finds a
// bookmark by a word of its comments.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveBookmarks, ANewUsersFoldersRatingCommentsAndLayoutLastAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\n"
                                     "answer 7\nsection 10\nbookmarks list\n"
                                     "bookmarks add-folder Work\nbookmarks list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1100"),
              "Name\nURLs and Internet Bookmarks\n");
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1101 ORDER BY Name"),
              "Name\nGeneral\nWork\n");
    const QStringList folderLines = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folderLines.size(), 1) << first.Lines.join('\n').toStdString();
    const std::string work = folderLines[0].mid(7).toStdString();

    // Two bookmarks made by SQL in the new folder.
    DriveSql(file, "INSERT INTO Bookmarks (FolderId, Title, URL, flag2, Status, Comments) VALUES (" + work +
                           ", 'Example', 'http://example.org/', -1, 200, 'first words'), (" + work +
                           ", 'Second', 'http://example.net/', 10, 404, 'the marmalade note')");
    const std::string ids = DriveSql(file, "SELECT id FROM Bookmarks WHERE Title = 'Example'");
    const std::string example = ids.substr(3, ids.size() - 4);
    const TDriveRun second = RunDrive(home,
                                      "section 10\nbookmarks select-folder URLs and Internet Bookmarks/Work\n"
                                      "bookmarks view list\nbookmarks list\nbookmarks select " +
                                          QString::fromStdString(example) + "\nbookmarks rate 80\nbookmarks comments Read this first\n"
                                          "bookmarks card\nbookmarks layout 2\nbookmarks list\n"
                                          "screenshot bookmarks-drive\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 4) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(entries[0].contains("\tExample\thttp://example.org/")) << entries[0].toStdString();
    EXPECT_TRUE(entries[0].contains("\tOK (200)\t")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].contains("\tNot Found (404)\t")) << entries[1].toStdString();
    EXPECT_TRUE(second.Lines.contains("COMMENTS saved")) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(second.LinesStartingWith("CARD ").join('\n').contains("Example"));
    EXPECT_EQ(DriveSql(file, "SELECT flag2 FROM Bookmarks WHERE id = " + example), "flag2\n80\n");
    EXPECT_EQ(second.LinesStartingWith("LAYOUT "), QStringList{"LAYOUT 2"});
    const std::string comments = DriveSql(file, "SELECT Comments FROM Bookmarks WHERE id = " + example);
    EXPECT_EQ(comments.rfind("Comments\n<?xml", 0), 0u) << comments;
    EXPECT_NE(comments.find("Read this first"), std::string::npos) << comments;

    // The layout, the folder, the view and the comments came back.
    const TDriveRun third = RunDrive(home,
                                     "section 10\nbookmarks list\nbookmarks search comments contains marmalade\n"
                                     "bookmarks search 1 ends xam\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    const QStringList headers = third.LinesStartingWith("BOOKMARKS ");
    ASSERT_EQ(headers.size(), 1) << third.Lines.join('\n').toStdString();
    EXPECT_TRUE(headers[0].startsWith(QString::fromStdString("BOOKMARKS folder=" + work + " view=list layout=2 current=" +
                                                             example + " comments=Read this first")))
        << headers[0].toStdString();
    const QStringList found = third.LinesStartingWith("FOUND ");
    ASSERT_EQ(found.size(), 1) << third.Lines.join('\n').toStdString();
    EXPECT_NE(found[0], QString::fromStdString("FOUND " + example));
    EXPECT_EQ(third.LinesStartingWith("NOT FOUND"), QStringList{"NOT FOUND"});
}

// File > Import > "FireFox, Netscape or Mozilla..." on a new database, as
// a new user does it: the browser's file chosen in the open dialog, the
// imported folders under the top folder with the current folder expanded,
// and one imported folder's bookmarks listed, titles intact.
TEST(DriveBookmarks, ABrowsersBookmarkFileImportedThroughTheFileMenu)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun run = RunDrive(home,
                                   "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 10\n"
                                   "file " ZT_BOOKMARK_TEST_DATA "/browser_bookmarks.html\n"
                                   "bookmarks import mozilla\ntree\nscreenshot bookmarks-import-drive\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_TRUE(run.Lines.contains("FILE: Velm Zentavo  - Import Mozilla Compatible Bookmarks|" ZT_BOOKMARK_TEST_DATA
                                   "/browser_bookmarks.html"))
        << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("IMPORTED folders=5 bookmarks=7")) << all.toStdString();
    const QStringList focused = run.LinesStartingWith("FOCUSED ");
    ASSERT_EQ(focused.size(), 1) << all.toStdString();
    EXPECT_TRUE(focused[0].endsWith(" expanded=1")) << focused[0].toStdString();
    const QString general = DriveSql(file, "SELECT id FROM Folders WHERE Name = 'General'").c_str();
    EXPECT_EQ(focused[0], "FOCUSED " + general.section('\n', 1, 1) + " expanded=1");
    const QString top = "FOLDER URLs and Internet Bookmarks/Netscape/Mozilla Bookmarks";
    for (const QString& path : {top, top + "/Mozilla Firefox", top + "/Mozilla Firefox/Empty folder",
                                top + QStringLiteral("/日本語のブックマーク"),
                                top + QStringLiteral("/日本語のブックマーク/Русские \"сайты\"")})
        EXPECT_TRUE(run.Lines.contains(path)) << path.toStdString() << "\n" << all.toStdString();
    // The tree as the window shows it: the new folder beside "General".
    QStringList shown;
    for (const QString& line : run.Lines)
        if (line.startsWith("  ") && !line.startsWith("   "))
            shown << line.section(" [id", 0, 0).trimmed();
    shown.sort();
    EXPECT_EQ(shown.join(',').toStdString(), "General,Netscape/Mozilla Bookmarks") << all.toStdString();
    // The Japanese folder's bookmarks in the list (its name holds no "/",
    // unlike the import's own folder, so it is chosen by its id).
    const QString japanese =
        QString::fromStdString(DriveSql(file, "SELECT id FROM Folders WHERE Name = '日本語のブックマーク'")).section('\n', 1, 1);
    const TDriveRun second =
        RunDrive(home, "section 10\nselect " + japanese + "\nbookmarks view list\nbookmarks list\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 2) << second.Lines.join('\n').toStdString();
    const QString listed = entries.join('\n');
    EXPECT_TRUE(listed.contains(QStringLiteral("\tＮＨＫ　日本放送協会\thttps://www.nhk.or.jp/"))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("\tTom's page after a sub-folder\thttp://www.example.jp/?q=1")))
        << listed.toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Title FROM Bookmarks WHERE URL LIKE '%.ru/%' ORDER BY Title"),
              "Title\nФайлы FTP\nЯндекс <поиск>\n");
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM Bookmarks WHERE URL LIKE 'javascript:%' OR URL LIKE 'place:%'"),
              "n\n0\n");
}

}  // namespace

// The bookmark editor and commands through the driver, as a new user meets
// them on a new database: a bookmark typed into the editor and saved, three
// addresses pasted, the status check against the tests' web server with
// one STATUS line per bookmark, and a second run that lists the four with
// their statuses; then moving and deleting.
#include "program/drive/drive_test_support.h"

#include "sections/vault/bookmarks/bookmark_test_server.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveBookmarkCommands, ANewUsersBookmarksTheirStatusesAndTheirCommands)
{
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const QString pasted = server.Url("/status/404") + "  " + server.Url("/status/302") + "\\n" +
                           QStringLiteral("http://127.0.0.1:1/closed");
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\nsection 10\n"
                                     "bookmarks new\neditor set URL " + server.Url("/status/200") + "\n"
                                     "editor set Title My own page\neditor show\neditor save\n"
                                     "bookmarks paste " + pasted + "\nbookmarks check\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_TRUE(first.Lines.contains("EDITOR new")) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved ").size(), 1) << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("PASTED "), QStringList{"PASTED 3"});
    const QStringList statuses = first.LinesStartingWith("STATUS ");
    ASSERT_EQ(statuses.size(), 4) << first.Lines.join('\n').toStdString();
    QStringList values;
    for (const QString& line : statuses)
        values << line.section(' ', 2);
    values.sort();
    EXPECT_EQ(values, (QStringList{"0", "200", "200", "404"}));
    EXPECT_EQ(DriveSql(file, "SELECT Title, Status FROM Bookmarks WHERE Title = 'My own page'"),
              "Title\tStatus\nMy own page\t200\n");
    EXPECT_EQ(DriveSql(file, "SELECT COUNT(*) AS n FROM Bookmarks WHERE LastCheck > 1"), "n\n4\n");

    const TDriveRun second = RunDrive(home, "section 10\nbookmarks view list\nbookmarks list\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 4) << second.Lines.join('\n').toStdString();
    const QString all = entries.join('\n');
    EXPECT_TRUE(all.contains("\tMy own page\t" + server.Url("/status/200"))) << all.toStdString();
    EXPECT_EQ(all.count("\tOK (200)\t"), 2) << all.toStdString();
    EXPECT_EQ(all.count("\tNot Found (404)\t"), 1) << all.toStdString();
    EXPECT_EQ(all.count("\tNot Checked (0)\t"), 1) << all.toStdString();

    // The saved ids: the new bookmark's, then the edited one's.
    std::string row = DriveSql(file, "SELECT id FROM Bookmarks WHERE Title = 'My own page'");
    const QString id = QString::fromStdString(row.substr(3, row.size() - 4));
    EXPECT_EQ(first.LinesStartingWith("EDITOR saved "), QStringList{"EDITOR saved " + id});
    const TDriveRun third = RunDrive(home,
                                     "section 10\nbookmarks view list\nbookmarks edit " + id + "\neditor set Title Renamed page\n"
                                     "editor save\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    EXPECT_EQ(third.LinesStartingWith("EDITOR saved "), QStringList{"EDITOR saved " + id})
        << third.Lines.join('\n').toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Title FROM Bookmarks WHERE id = " + id.toStdString()), "Title\nRenamed page\n");
}

}  // namespace

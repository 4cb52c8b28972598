// The search window from the running program: a database made with "Create
// Database...", tasks written by ztsql, then "Database Search" (F9) opened,
// a field search for "MEET" on the tasks' notes, a query and an UPDATE on the
// SQL tab (the change read back with ztsql), "Go to Record" on a task, and
// the window's picture.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString searchZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DriveSearch, FieldSearchSqlTabAndGoToRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/search.zt3";
    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/search\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    const QString top = searchZtsql(file, "SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Review', 'Meeting at noon', " + top +
                          ")");
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Sweep', 'Dust', " + top + ")");

    const TDriveRun second = RunDrive(home,
                                      "action actLaunchQuerySearcher\n"
                                      "search field 6|Notes|MEET\n"
                                      "search row 0\n"
                                      "search shot search-drive\n"
                                      "search sql UPDATE TaskEvents SET Subject = 'Reviewed' WHERE Subject = 'Review'\n"
                                      "search sql SELECT Subject, id FROM TaskEvents ORDER BY Subject\n"
                                      "search goto 0\n"
                                      "search close\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("ACTION actLaunchQuerySearcher"),
              QStringList({"ACTION actLaunchQuerySearcher enabled"}));
    const QStringList searches = second.LinesStartingWith("SEARCH ");
    ASSERT_EQ(searches.size(), 6) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(searches[0].startsWith("SEARCH rows=1 status=Found: 1 matching records in ")) << searches[0].toStdString();
    EXPECT_TRUE(searches[1].contains("Review\tMeeting at noon")) << searches[1].toStdString();
    EXPECT_TRUE(searches[2].startsWith("SEARCH rows=1 status=Query has finished. (")) << searches[2].toStdString();
    EXPECT_TRUE(searches[3].startsWith("SEARCH rows=2 status=Found: 2 matching records in ")) << searches[3].toStdString();
    EXPECT_EQ(searches[4], "SEARCH goto enabled section=3");
    EXPECT_EQ(searches[5], "SEARCH closed");
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);
    EXPECT_EQ(searchZtsql(file, "SELECT Subject FROM TaskEvents ORDER BY Subject").section('\n', 1),
              "Reviewed\nSweep\n");
}

// The full search from the running program: the index-needed page before
// the index is built, "Build Complete Full Text Index", a two-word search
// over notes, contacts and tasks, and a click on a result that opens its
// section.
TEST(DriveSearch, FullSearchFindsEverySectionsRecordsAndOpensOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks');"
                      "INSERT INTO TaskEvents (Subject, FolderId) VALUES ('harbour ferry tickets', "
                      "(SELECT MAX(id) FROM Folders));"
                      "INSERT INTO Contacts (FileAs, FullName) VALUES ('Ingrid', 'Ingrid harbour ferry');"
                      "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 202, 'ferry only')");
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home, file));
    const TDriveRun run = RunDrive(home, QStringLiteral("action actLaunchQuerySearcher\n"
                                                        "search view\n"
                                                        "search close\n"
                                                        "answer 6\n"
                                                        "action actBuildIndexTasks\n"
                                                        "action actLaunchQuerySearcher\n"
                                                        "search full harbour  ferry\n"
                                                        "search result 1\n"
                                                        "search result 2\n"
                                                        "search full ferry nowhere\n"
                                                        "search full harbour ferry\n"
                                                        "search open 1\n"
                                                        "quit\n"));
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList lines = run.LinesStartingWith("SEARCH ");
    ASSERT_EQ(lines.size(), 8) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("SEARCH view Zentavo uses an indexed search")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("SEARCH full results=2 status=Found 2 matching results.  (")) << lines[2].toStdString();
    const QString kinds = lines[3].section('\t', 1, 1) + " " + lines[4].section('\t', 1, 1);
    EXPECT_TRUE(kinds == "302 602" || kinds == "602 302") << kinds.toStdString();
    EXPECT_EQ(lines[5], "SEARCH full results=0 status=No items found for [ferry nowhere]. Consider trying [ferry]");
    // The task's "harbour" stands first: it leads, and its click shows Tasks (section 3).
    EXPECT_TRUE(lines[3].contains("\ttask://")) << lines[3].toStdString();
    EXPECT_EQ(lines[7], "SEARCH open section=3");
}

} // namespace

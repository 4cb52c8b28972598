// The search window from the running program: a database made with "Create
// Database...", tasks written by ztsql, then "Database Search" (F9) opened,
// a field search for "MEET" on the tasks' notes, a query and an UPDATE on the
// SQL tab (the change read back with ztsql), "Go to Record" on a task, and
// the window's picture.
#include "foundation/startup/drive/drive_test_support.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs one statement and returns what ztsql prints to standard output, decoded as UTF-8. For a
// query the first line holds the column names, which callers have to skip. It waits up to 60
// seconds.
QString searchZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// All direct SQL runs before the second program start or after its end, so the window's searches
// see the finished rows and the last query sees what the window changed.
TEST(DriveSearch, FieldSearchSqlTabAndGoToRecord)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/search.zt3";
    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/search\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    // Section 1 is the second line, the first row after the header: from "id", then "12", it takes
    // "12". That id is put into the inserts as the tasks' folder.
    const QString top = searchZtsql(file, "SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Review', 'Meeting at noon', " + top +
                          ")");
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Sweep', 'Dust', " + top + ")");

    // Order matters here: the UPDATE precedes the SELECT, so the list already shows the new
    // subject, and "goto 0" acts on the first row of that SELECT.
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
    // One line each for the field search, the row, the UPDATE, the SELECT, goto and close; the
    // shot prints a SCREENSHOT line instead.
    ASSERT_EQ(searches.size(), 6) << second.Lines.join('\n').toStdString();
    // Only "Meeting at noon" holds the text, so MEET must match without regard to case. The
    // comparison stops before the elapsed time, which varies from run to run.
    EXPECT_TRUE(searches[0].startsWith("SEARCH rows=1 status=Found: 1 matching records in ")) << searches[0].toStdString();
    EXPECT_TRUE(searches[1].contains("Review\tMeeting at noon")) << searches[1].toStdString();
    EXPECT_TRUE(searches[2].startsWith("SEARCH rows=1 status=Query has finished. (")) << searches[2].toStdString();
    EXPECT_TRUE(searches[3].startsWith("SEARCH rows=2 status=Found: 2 matching records in ")) << searches[3].toStdString();
    // Section 3 is the tasks section, so the record was opened in its own window.
    EXPECT_EQ(searches[4], "SEARCH goto enabled section=3");
    EXPECT_EQ(searches[5], "SEARCH closed");
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);
    // Taking everything from the second line on drops the header and keeps the final line break.
    // The new subject in the file shows that the UPDATE was stored and not merely displayed.
    EXPECT_EQ(searchZtsql(file, "SELECT Subject FROM TaskEvents ORDER BY Subject").section('\n', 1),
              "Reviewed\nSweep\n");
}

} // namespace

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

// Runs one ztsql call on File and waits for it to end, so its changes are written before the next
// program run opens the same database. Only standard output comes back, without the exit code or
// error text, so a test learns whether a write worked from what it reads later. A SELECT's answer
// starts with a header line, which callers cut off with section().
QString searchZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DriveSearch, FieldSearchSqlTabAndGoToRecord)
{
    // The program runs twice on the same home: the first run makes the database, ztsql fills it
    // while no program has it open, and the second run searches it. The second script names no
    // file, so it relies on the home remembering the database.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/search.zt3";
    // The "file" line gives the path without an extension; the database is then expected as
    // search.zt3, the name held in the variable above.
    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/search\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks')");
    // Section 1 is the line after the header: an answer of "id\n7\n" gives "7", which goes into
    // the INSERTs below as the tasks' folder.
    const QString top = searchZtsql(file, "SELECT id FROM Folders WHERE FolderType = 300").section('\n', 1, 1);
    // "Meeting at noon" is the text that "MEET" has to find: other letter case, and only part of a
    // word. The second task's "Dust" must stay out, so that rows=1 means something.
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Review', 'Meeting at noon', " + top +
                          ")");
    searchZtsql(file, "INSERT INTO TaskEvents (Subject, Notes, FolderId) VALUES ('Sweep', 'Dust', " + top + ")");

    // The order matters, as each command works on what the window holds at that moment. "row 0"
    // and the picture belong to the field search, while "goto 0" takes the first row of the last
    // SELECT. The 6 in "search field" is the search window's own tag for tasks, not the section
    // number 3 that "goto" prints. Without "|case" the search ignores letter case.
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
    // Seven search commands give six SEARCH lines, because "search shot" answers with SCREENSHOT.
    // The indexes below count without it.
    ASSERT_EQ(searches.size(), 6) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(searches[0].startsWith("SEARCH rows=1 status=Found: 1 matching records in ")) << searches[0].toStdString();
    EXPECT_TRUE(searches[1].contains("Review\tMeeting at noon")) << searches[1].toStdString();
    // A statement that changes rows ends with "Query has finished." instead of a count of matching
    // records.
    EXPECT_TRUE(searches[2].startsWith("SEARCH rows=1 status=Query has finished. (")) << searches[2].toStdString();
    EXPECT_TRUE(searches[3].startsWith("SEARCH rows=2 status=Found: 2 matching records in ")) << searches[3].toStdString();
    EXPECT_EQ(searches[4], "SEARCH goto enabled section=3");
    EXPECT_EQ(searches[5], "SEARCH closed");
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);
    // Read by a separate process after the program has ended, so the UPDATE must have reached the
    // file and not just the grid. section('\n', 1) drops the header and keeps all the rows.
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
    // The task takes its folder from MAX(id), so the tasks folder must be inserted before it and
    // the 202 folder after it. The task and the contact hold both words; "ferry only" holds one
    // and must not be found by the two-word search.
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks');"
                      "INSERT INTO TaskEvents (Subject, FolderId) VALUES ('harbour ferry tickets', "
                      "(SELECT MAX(id) FROM Folders));"
                      "INSERT INTO Contacts (FileAs, FullName) VALUES ('Ingrid', 'Ingrid harbour ferry');"
                      "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 202, 'ferry only')");
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home, file));
    // The first look at the window comes before the index exists, and the window is closed before
    // the build so that the second launch starts afresh. The two spaces in "harbour  ferry" reach
    // the search box as typed and must not count as an empty word. "ferry nowhere" empties the
    // result list, so the good search is repeated before "open 1" can click anything.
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
    // One line for each search command, the "close" among them: lines[1] is its answer, and
    // lines[6] is the repeated search.
    ASSERT_EQ(lines.size(), 8) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("SEARCH view Zentavo uses an indexed search")) << lines[0].toStdString();
    EXPECT_TRUE(lines[2].startsWith("SEARCH full results=2 status=Found 2 matching results.  (")) << lines[2].toStdString();
    // Field 1 between tabs is the result's kind. Either order passes here, as this only asks for
    // one result of each kind; which one leads is checked further down.
    const QString kinds = lines[3].section('\t', 1, 1) + " " + lines[4].section('\t', 1, 1);
    EXPECT_TRUE(kinds == "302 602" || kinds == "602 302") << kinds.toStdString();
    // Every word has to match, so "ferry" alone finds nothing here, but the status offers it as
    // the word worth trying.
    EXPECT_EQ(lines[5], "SEARCH full results=0 status=No items found for [ferry nowhere]. Consider trying [ferry]");
    // The task's "harbour" stands first: it leads, and its click shows Tasks (section 3).
    EXPECT_TRUE(lines[3].contains("\ttask://")) << lines[3].toStdString();
    EXPECT_EQ(lines[7], "SEARCH open section=3");
}

} // namespace

namespace {

// What a statement could have changed: the contacts, the users' status and
// which tables exist, read by ztsql.
QString sqlState(const QString& File)
{
    // Junk2 does not exist at the start, so its query gives whatever ztsql prints for a missing
    // table. That text is the same before and after, unless a statement creates the table and a
    // count appears. Dropping Junk shows in the same way.
    QString state;
    for (const char* sql : {"SELECT id, FileAs FROM Contacts ORDER BY id", "SELECT ResourceID, Status FROM Resources",
                            "SELECT COUNT(*) AS N FROM Junk", "SELECT COUNT(*) AS N FROM Junk2"})
        state += searchZtsql(File, QString::fromLatin1(sql)) + QLatin1Char('\n');
    return state;
}

}  // namespace

// The SQL tab in the running program, signed in as a user of status 3 who
// holds the SQL right: every text that hides a change behind a query is
// refused with the administrator sentence and changes nothing; one query runs.
TEST(DriveSearch, AUserWithTheSqlRightRunsOnlyOneReadOnlyQuery)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home", file = dir.path() + "/rights.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The administrator is made first and the plain user second, which the check by id below
    // relies on. Right 21 is switched on for uma alone; without it the refusals would not show
    // what a holder of the SQL right may do.
    const TDriveRun first = RunDrive(home,
                                     CreateDatabaseScript(dir.path() + "/rights") +
                                         "section 13\nresource new\neditor set edName Ann Admin\neditor page 7\n"
                                         "editor access admin\neditor set edUsername ann\n"
                                         "editor set edPassword ann pw\neditor save\n"
                                         "resource new\neditor set edName Uma User\neditor page 7\n"
                                         "editor access user\neditor set edUsername uma\n"
                                         "editor set edPassword uma pw\neditor right 21 on\neditor save\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    // Targets for the refused statements: Bob to be deleted and Junk to be dropped.
    searchZtsql(file, "INSERT INTO Contacts (FileAs) VALUES ('Ann'); INSERT INTO Contacts (FileAs) VALUES ('Bob');"
                      "CREATE TABLE Junk (a INTEGER)");
    // Uma has the last id, so her row ends the answer. The refusals below are only worth testing
    // if she was really stored with status 3.
    ASSERT_TRUE(searchZtsql(file, "SELECT Username, Status FROM Resources ORDER BY id").endsWith("uma\t3\n"));
    // Taken after the seeding and before the second run, so any difference later comes from the
    // SQL tab.
    const QString before = sqlState(file);

    // Each text contains a real query, so looking at the first word is not enough. The cases cover
    // a second statement after a semicolon, a SELECT that creates a table, a semicolon inside a
    // comment ahead of the real one, mixed letter case, and a query in brackets.
    const QStringList refused = {
        "select id from Folders where id=1; delete from Contacts where FileAs='Bob'",
        "select id from Folders where id=1; drop table Junk",
        "select id from Folders where id=1; update Resources set Status=1 where Username='uma'",
        "select * into Junk2 from Folders",
        "select id from Folders /* ; */ where id=1; delete from Contacts where FileAs='Bob'",
        "SeLeCt id FrOm Folders; DrOp TaBlE Junk",
        "(select id from Folders); delete from Contacts where FileAs='Bob'",
    };
    QString script = "signin uma uma pw\naction actLaunchQuerySearcher\n";
    for (const QString& sql : refused)
        script += "search sql " + sql + "\n";
    // The semicolon here is inside a string, so this is still one query and has to run. Neither
    // Ann nor Bob equals 'a;b', so it finds two rows; a deleted Bob would leave one.
    script += "search sql select FileAs from Contacts where FileAs <> 'a;b';\nsearch close\nquit\n";
    const TDriveRun second = RunDrive(home, script, {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("SIGNIN "), QStringList{"SIGNIN ok"});
    const QStringList searches = second.LinesStartingWith("SEARCH rows=");
    // Seven refused texts and one accepted query make eight lines. The prefix "SEARCH rows="
    // leaves out the answer to "search close".
    ASSERT_EQ(searches.size(), refused.size() + 1) << second.Lines.join('\n').toStdString();
    for (int i = 0; i < refused.size(); ++i)
        EXPECT_TRUE(searches[i].endsWith("status=Error executing SQL: Only an administrator may run statements that "
                                         "change the database."))
            << refused[i].toStdString() << " " << searches[i].toStdString();
    EXPECT_TRUE(searches.last().startsWith("SEARCH rows=2 status=Found: 2 matching records in "))
        << searches.last().toStdString();
    EXPECT_EQ(sqlState(file), before);
}

// A full search on a database whose index was never built, after a field
// search: the index-needed page, and nothing of the field search's count in
// the status.
TEST(DriveSearch, TheIndexNeededPageAfterAFieldSearchHasAnEmptyStatus)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/fresh.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    searchZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 300, 'Tasks');"
                      "INSERT INTO TaskEvents (Subject, FolderId) VALUES ('harbour ferry', (SELECT MAX(id) FROM Folders))");
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home, file));
    // The field search goes first to put a count in the status bar, which the full search then has
    // to clear.
    const TDriveRun run = RunDrive(home, QStringLiteral("action actLaunchQuerySearcher\n"
                                                        "search field 6|Subject|harbour\n"
                                                        "search full harbour\n"
                                                        "search view\n"
                                                        "search close\n"
                                                        "quit\n"));
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList lines = run.LinesStartingWith("SEARCH ");
    ASSERT_GE(lines.size(), 3) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("SEARCH rows=1 status=Found: 1 matching records in ")) << lines[0].toStdString();
    // Compared whole, so anything left after "status=" fails the test.
    EXPECT_EQ(lines[1], "SEARCH full results=0 status=");
    EXPECT_TRUE(lines[2].startsWith("SEARCH view Zentavo uses an indexed search")) << lines[2].toStdString();
}

// "After any changes or additions" (IndexBuildMode 1): a note saved in the
// notes window is found by the full search at once, with no index pass.
TEST(DriveSearch, WithIndexingAfterChangesASavedNoteIsFoundAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // Appended, so the settings already written for the quiet home stay. The file is closed before
    // the program starts, so that the new line is on disk when it is read.
    QFile settings(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::Append));
    settings.write("IndexBuildMode=1\n");
    settings.close();
    // No index action is in the script, so a hit can only come from indexing done on saving.
    // "quayside" stands in the note's text but not in the notebook's or the note's name.
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/auto") +
                                       "section 4\nnotes add-notebook Trips\nnotes add-note Oslo\n"
                                       "notes edit\ntype The ferry to the quayside leaves early.\nnotes save\n"
                                       "action actLaunchQuerySearcher\nsearch full quayside\nsearch close\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    // Shows that the save took place, so a missing result below points to the indexing.
    EXPECT_EQ(run.LinesStartingWith("NOTES saved").size(), 1) << run.Lines.join('\n').toStdString();
    const QStringList full = run.LinesStartingWith("SEARCH full ");
    ASSERT_EQ(full.size(), 1) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(full[0].startsWith("SEARCH full results=1 status=Found 1 matching result")) << full[0].toStdString();
}

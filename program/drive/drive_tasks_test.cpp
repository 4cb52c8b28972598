// The tasks section through the program, as a user works in it: the top
// folder made once on a new database, quick todos typed in place and their
// rows read back by ztsql, closing one with Ctrl+D; the filters as one table
// of cases over a fixture of thirty tasks on the test clock; the change
// kinds read back by ztsql; grouping, sorting and the hierarchy; the
// settings of section "Tasks" read by Python's configparser and restored.
#include "program/drive/drive_test_support.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "testing/support/python_reference.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

namespace {

// The test clock's day: Wednesday 16 December 2026.
const QString kClock = QStringLiteral("clock 2026-12-16 10:30\n");
TDateTime day(int Year, int Month, int Day, int Hour = 0) { return EncodeDate(Year, Month, Day) + Hour / 24.0; }
// Midnight of the clock's day. It must stay in step with the date in kClock, because the expected
// results are worked out from this constant while the program under test gets its date from the
// script.
const TDateTime kToday = EncodeDate(2026, 12, 16);

// Runs one or more SQL statements on the database file and returns what the tool printed: a header
// line, then one line per row with tabs between the cells. A failing exit code marks the test as
// failed but does not stop it, so the caller still gets the output.
std::string ztsql(const std::string& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// The rows "tasks list" printed: the lines that are neither a command's
// answer nor a dialog (the fixtures' subjects are lower case).
std::vector<QStringList> listings(const TDriveRun& Run, std::vector<QString>* Counts = nullptr)
{
    // The list being filled is always the last one. Each COUNTS line ends it and opens the next,
    // so lists[i] and the i-th entry of Counts come from the same "tasks list" command.
    std::vector<QStringList> result(1);
    // Only a first word wholly in capitals marks an answer. A group row such as "Completed 1 item"
    // has small letters after its first and is kept as a row, while a fixture subject that began
    // with a word in capitals would be lost.
    static const QRegularExpression answer(QStringLiteral("^[A-Z]+[ :]|^[A-Z]+$"));
    for (const QString& line : Run.Lines) {
        if (line.startsWith(QLatin1String("COUNTS "))) {
            if (Counts)
                Counts->push_back(line);
            result.emplace_back();
        } else if (!answer.match(line).hasMatch() && !line.contains(QLatin1String(" [type ")) &&
                   !line.startsWith(QLatin1String("This plugin"))) {
            // Whatever passes the tests above counts as a row. A new kind of output line in mixed
            // case would therefore appear in a list until it is excluded in the condition.
            result.back() << line;
        }
    }
    // The list opened by the last COUNTS line holds only what was printed after it, so it is
    // dropped. A run without a COUNTS line gives no lists at all, which is why the tests check the
    // size before they index.
    result.pop_back();
    return result;
}

// Cuts each row at its first " | ". Leading spaces are kept, so a sub-task still shows its indent
// of two spaces, and a group row, which has no separator, comes back whole.
QStringList subjectsOf(const QStringList& Rows)
{
    QStringList subjects;
    for (const QString& row : Rows)
        subjects << row.section(QStringLiteral(" | "), 0, 0);
    return subjects;
}

// One task to be stored. The two texts are borrowed pointers that must outlive the struct;
// literals do so by themselves, built strings need an owner. A Due of 0 stands for a task without
// a due date.
struct TFixtureTask {
    const char* Subject;
    const char* Status;
    TDateTime Due;
    bool Done;
};

// A database of the program's template with one tasks folder "Work" under
// the top folder, filled with Tasks; the folder's id.
int makeDatabase(const QString& File, const std::vector<TFixtureTask>& Tasks, std::vector<int>* Ids = nullptr)
{
    // The engine has to run before the template is written and the tables are made, and it is
    // stopped again at the end, before the tests start the program or ztsql on the same file.
    ruv::StartDatabaseEngine();
    schema::WriteTemplate(File.toStdString());
    int folderId = 0;
    {
        // The inner block ends the life of the table objects and of the connection before the
        // engine is stopped below. Without it they would be destroyed only on return, after the
        // engine had gone.
        TVelmDB db("Zentv");
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(File.toStdString());
        db.SetConnected(true);
        // The template holds the schema; the program makes the tables at
        // its first open, this fixture makes the two it fills.
        TVelmDBTable folders(&db, false, "Folders");
        folders.CreateLocalTable();
        folders.SetActive(true);
        folders.Append();
        folders.SetAsInteger("FolderType", 300);
        folders.SetAsInteger("ParentId", 0);
        folders.SetAsInteger("order", 1);
        folders.SetAsInteger("Level", 0);
        folders.SetAsWideString("Name", QStringLiteral("Tasks"));
        folders.Post();
        // The id exists only once the row is posted, and the "Work" folder needs it as its
        // ParentId, so the two folders must be written in this order.
        const int top = int(folders.GetLastAutoIncValue("id"));
        folders.Append();
        folders.SetAsInteger("FolderType", 301);
        folders.SetAsInteger("ParentId", top);
        folders.SetAsInteger("order", 1);
        folders.SetAsInteger("Level", 0);
        folders.SetAsWideString("Name", QStringLiteral("Work"));
        folders.Post();
        folderId = int(folders.GetLastAutoIncValue("id"));
        TVelmDBTable tasks(&db, false, "TaskEvents");
        tasks.CreateLocalTable();
        tasks.SetActive(true);
        // Every task gets priority Normal and no percentage, completed date or parent. Tests that
        // need those set them afterwards with an UPDATE through ztsql.
        for (const TFixtureTask& task : Tasks) {
            tasks.Append();
            tasks.SetAsInteger("FolderId", folderId);
            tasks.SetAsWideString("Subject", QString::fromUtf8(task.Subject));
            tasks.SetAsWideString("Status", QString::fromUtf8(task.Status));
            tasks.SetAsWideString("Priority", QStringLiteral("Normal"));
            tasks.SetAsDateTime("DueDate", task.Due);
            tasks.SetAsBoolean("Done", task.Done);
            tasks.SetAsInteger("EventKind", 1);
            tasks.Post();
            // Ids are added in the order of Tasks, so (*Ids)[i] belongs to Tasks[i] if the vector
            // came in empty. Callers use this to name rows in SQL.
            if (Ids)
                Ids->push_back(int(tasks.GetLastAutoIncValue("id")));
        }
    }
    // Reached after the block above has closed the tables and the connection.
    ruv::StopDatabaseEngine();
    return folderId;
}

TEST(DriveTasks, ANewUserMakesTheTopFolderAFolderAndQuickTodosAndClosesOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    const TDriveRun first = RunDrive(dir.path() + "/home",
                                     kClock + "section 3\ntree\nnewfolder Errands\ntasks todo buy milk\n"
                                              "tasks todo \"call the plumber\"\ntasks todo paint fence\n"
                                              "tasks mark closed buy milk\ntasks list\nquit\n",
                                     {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    ASSERT_EQ(first.LinesStartingWith("Tasks ").size(), 1) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(first.LinesStartingWith("Tasks ")[0].contains("[type 300]"));
    EXPECT_EQ(first.LinesStartingWith("ACTION Add Todo enabled").size(), 3);
    const std::vector<QStringList> lists = listings(first);
    ASSERT_EQ(lists.size(), 1u);
    QStringList listed = subjectsOf(lists[0]);
    // The order of the rows is not the matter here, so both sides are compared sorted. The closed
    // "buy milk" is still expected, as the list starts on a tab that shows done tasks too.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"buy milk", "call the plumber", "paint fence"}));

    // A second start finds the top folder: still one row of type 300.
    const TDriveRun second = RunDrive(dir.path() + "/home", kClock + "section 3\ntree\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    EXPECT_EQ(ztsql(file.toStdString(), "SELECT COUNT(*) AS N FROM Folders WHERE FolderType = 300"), "N\n1\n");

    const std::string rows = ztsql(file.toStdString(),
                                   "SELECT Subject, EventKind, Status, Priority, StartDate, DueDate, EventID, CreatedOn, "
                                   "ResourceID, Done, PercentComplete, CompletedDate FROM TaskEvents ORDER BY Subject");
    // The output ends in a line break, which would give an empty last part. The cells further down
    // are split without skipping, because there an empty cell is a value and must keep its place.
    const QStringList lines = QString::fromStdString(rows).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << rows;
    for (int i = 1; i < 4; ++i) {
        const QStringList cells = lines[i].split('\t');
        ASSERT_EQ(cells.size(), 12) << lines[i].toStdString();
        EXPECT_EQ(cells[1], "1");
        EXPECT_EQ(cells[3], "Normal");
        EXPECT_EQ(cells[4], "12/16/2026");
        EXPECT_EQ(cells[5], "12/16/2026");
        // The id is new for each task, so only its length can be checked.
        EXPECT_EQ(cells[6].size(), 36);
        EXPECT_TRUE(cells[7].startsWith("12/16/2026 10:30")) << cells[7].toStdString();
        EXPECT_EQ(cells[8], "Administrator");
    }
    // "buy milk" closed with TaskAutoClosedOnComplete on (the default).
    EXPECT_EQ(lines[1].toStdString(), "buy milk\t1\tCompleted\tNormal\t12/16/2026\t12/16/2026\t" +
                                          lines[1].split('\t')[6].toStdString() + "\t" +
                                          lines[1].split('\t')[7].toStdString() + "\tAdministrator\tTrue\t100\t12/16/2026");
    EXPECT_TRUE(lines[2].startsWith("call the plumber\t1\tNot Started\t")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].endsWith("\tFalse\t0\t12/30/1899")) << lines[2].toStdString();
}

// The fixture of the filter table: the six statuses, an empty one and
// "Waiting"; due last month, this week, today, yesterday at 10:00 and at
// 00:00, next month and never; done and open.
const std::vector<TFixtureTask>& filterFixture()
{
    // Today's tasks are due at 15:00 and at 09:00, on both sides of the clock's 10:30. Neither may
    // count as overdue, since the rule compares days and not times.
    static const TDateTime lastMonth = day(2026, 11, 20), week = day(2026, 12, 18), today = day(2026, 12, 16, 15),
                           yesterday10 = day(2026, 12, 15, 10), yesterday0 = day(2026, 12, 15),
                           nextMonth = day(2027, 1, 10), todayEarly = day(2026, 12, 16, 9);
    // The list is built once and shared by reference. The test stores it in the database and works
    // out the expected rows and counts from it, so a task added here is covered by every case
    // without further changes.
    static const std::vector<TFixtureTask> tasks = {
        {"ns month-ago", "Not Started", lastMonth, false},
        {"ns month-ago done", "Not Started", lastMonth, true},
        {"ip week", "In Progress", week, false},
        {"ip week done", "In Progress", week, true},
        {"co today", "Completed", today, false},
        {"co today done", "Completed", today, true},
        {"ws yesterday10", "Waiting on someone", yesterday10, false},
        {"ws yesterday10 done", "Waiting on someone", yesterday10, true},
        {"wf yesterday0", "Waiting for something", yesterday0, false},
        {"wf yesterday0 done", "Waiting for something", yesterday0, true},
        {"de next-month", "Deferred", nextMonth, false},
        {"de next-month done", "Deferred", nextMonth, true},
        {"ns none", "Not Started", 0, false},
        {"ns none done", "Not Started", 0, true},
        {"empty month-ago", "", lastMonth, false},
        {"empty week", "", week, false},
        {"empty none", "", 0, false},
        {"empty none done", "", 0, true},
        {"waiting week", "Waiting", week, false},
        {"waiting month-ago", "Waiting", lastMonth, false},
        {"waiting none done", "Waiting", 0, true},
        {"co month-ago done", "Completed", lastMonth, true},
        {"ip next-month", "In Progress", nextMonth, false},
        {"de today", "Deferred", todayEarly, false},
        {"ws none", "Waiting on someone", 0, false},
        {"wf next-month done", "Waiting for something", nextMonth, true},
        {"ip yesterday10", "In Progress", yesterday10, false},
        {"co week", "Completed", week, false},
        {"ns today done", "Not Started", todayEarly, true},
        {"de month-ago", "Deferred", lastMonth, false},
    };
    return tasks;
}

// One setting of all the filters together: a tab, the status items, one due-date item and the two
// switches for undated and overdue tasks.
struct TFilterCase {
    const char* Tab;  // all, open, completed, closed
    // The position is the status. It must match the order of kStatusWords and kStatusTexts, which
    // are read with the same index.
    std::array<bool, 6> Statuses;  // notstarted inprogress completed waitingsomeone waitingsomething deferred
    const char* Due;  // month, week, today, all
    bool NoDue;
    bool Overdue;
};

// The words the script's "tasks status" command takes. The texts below, at the same positions, are
// what the database stores in Status.
const char* const kStatusWords[] = {"notstarted", "inprogress", "completed", "waitingsomeone", "waitingsomething",
                                    "deferred"};
const char* const kStatusTexts[] = {"Not Started", "In Progress", "Completed", "Waiting on someone",
                                    "Waiting for something", "Deferred"};

// The rules the list follows, written out again for the fixture: the tab's
// condition, the status items, the due-date items, the two switches; days
// counted whole.
bool expectedListed(const TFixtureTask& Task, const TFilterCase& Case)
{
    const QString tab = QString::fromLatin1(Case.Tab);
    const QString status = QString::fromUtf8(Task.Status);
    // The tab decides first and its refusal is final. Even the overdue switch at the end cannot
    // bring back a task the tab leaves out, such as an open overdue task on the closed tab.
    if ((tab == "open" && Task.Done) || (tab == "closed" && !Task.Done) || (tab == "completed" && status != "Completed"))
        return false;
    // On the completed and closed tabs the status items are not asked, and an empty status passes
    // on the others too. The loop below looks for a match only when this is false; "Waiting"
    // matches none of the six texts and stays out.
    bool passed = tab == "completed" || tab == "closed" || status.isEmpty();
    for (int i = 0; i < 6 && !passed; ++i)
        passed = status == QLatin1String(kStatusTexts[i]) && Case.Statuses[size_t(i)];
    // The due date can only narrow what the status let through. The value "all" has no branch of
    // its own, so a dated task keeps its pass.
    if (passed) {
        const QString due = QString::fromLatin1(Case.Due);
        const double d = Task.Due;
        // A task without a date depends on the NoDue switch alone, whatever due-date item is
        // chosen. With "all" and NoDue off it is still left out.
        if (d <= 1)
            passed = Case.NoDue;
        else if (due == "month")
            passed = d >= EncodeDate(2026, 12, 1) && d < EncodeDate(2027, 1, 1);
        else if (due == "week")
            passed = d >= EncodeDate(2026, 12, 14) && d < EncodeDate(2026, 12, 21);
        else if (due == "today")
            passed = d >= kToday && d < kToday + 1;
    }
    // Cutting off the fraction compares whole days. Yesterday at 10:00 becomes the 15th, which is
    // below the 16th and so overdue; today at 09:00 becomes the 16th and is not, though the clock
    // shows 10:30.
    const bool overdue = Task.Due > 1 && !Task.Done && int(Task.Due) < int(kToday);
    // The overdue switch adds tasks that the status or due-date items refused. "waiting month-ago"
    // has a status outside the six, yet it is listed whenever the switch is on and the tab admits
    // it.
    return passed || (Case.Overdue && overdue);
}

// Builds the COUNTS line a case should give: all listed tasks, one number for each of the six
// statuses, then the overdue ones. For the first case this is "COUNTS 28 5 4 4 3 3 4 7": two of
// the thirty tasks are left out because their status is "Waiting" and they are not overdue.
QString expectedCounts(const TFilterCase& Case)
{
    std::array<int, 6> statuses{};
    int items = 0, overdue = 0;
    for (const TFixtureTask& task : filterFixture()) {
        if (!expectedListed(task, Case))
            continue;
        ++items;
        // Counted among the listed tasks whether or not the case has its overdue switch on.
        if (task.Due > 1 && !task.Done && int(task.Due) < int(kToday))
            ++overdue;
        // An empty status or "Waiting" adds to no status number, so the six can sum to less than
        // the total. In the first case they make 23 of 28, the rest being four empty ones and one
        // "Waiting".
        for (int i = 0; i < 6; ++i)
            if (QString::fromUtf8(task.Status) == QLatin1String(kStatusTexts[i]))
                ++statuses[size_t(i)];
    }
    return QStringLiteral("COUNTS %1 %2 %3 %4 %5 %6 %7 %8")
        .arg(items)
        .arg(statuses[0])
        .arg(statuses[1])
        .arg(statuses[2])
        .arg(statuses[3])
        .arg(statuses[4])
        .arg(statuses[5])
        .arg(overdue);
}

TEST(DriveTasks, TheFiltersAsOneTableOfCases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/filters.zt3";
    const int folder = makeDatabase(file, filterFixture());
    const std::array<bool, 6> all{true, true, true, true, true, true}, none{};
    // The checks by name at the end of the test use positions in this list (0, 1, 3, 6 and 7). New
    // cases belong at the end, as one put in between would shift them.
    const std::vector<TFilterCase> cases = {
        {"all", all, "all", true, true},
        {"all", all, "week", true, true},
        {"all", all, "week", false, false},
        {"all", all, "today", false, true},
        {"open", all, "month", false, false},
        {"open", {true, false, false, false, false, true}, "all", true, false},
        {"all", none, "all", true, true},
        {"completed", none, "all", true, false},
        {"closed", all, "week", false, true},
        {"closed", none, "all", false, false},
        {"open", none, "today", false, false},
    };
    // All cases run in one start of the program, one after the other, so each case has to set
    // every filter itself.
    QString script = kClock + "section 3\nselect " + QString::number(folder) + "\n";
    for (const TFilterCase& c : cases) {
        // The status items are set on the first tab, where they apply.
        script += "tasks tab all\n";
        // All six items are sent, the ones that are off as well, because the previous case's
        // settings are still in force.
        for (int i = 0; i < 6; ++i)
            script += QStringLiteral("tasks status %1 %2\n").arg(kStatusWords[i], c.Statuses[size_t(i)] ? "on" : "off");
        // The tab is chosen last, once the status items have been set on the first tab, and the
        // list is printed only when the whole case is in place.
        script += QStringLiteral("tasks due %1\ntasks nodue %2\ntasks overdue %3\ntasks tab %4\ntasks list\n")
                      .arg(c.Due, c.NoDue ? "on" : "off", c.Overdue ? "on" : "off", c.Tab);
    }
    script += "quit\n";
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    std::vector<QString> counts;
    const std::vector<QStringList> lists = listings(run, &counts);
    // An ASSERT, because the loop below reads lists[i] and counts[i] for every case.
    ASSERT_EQ(lists.size(), cases.size()) << run.Lines.join('\n').toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        QStringList expected;
        for (const TFixtureTask& task : filterFixture())
            if (expectedListed(task, cases[i]))
                expected << QString::fromUtf8(task.Subject);
        QStringList listed = subjectsOf(lists[i]);
        // Only which tasks are listed is compared here, not their order, so both sides are sorted.
        // The counts line is compared as printed.
        expected.sort();
        listed.sort();
        EXPECT_EQ(listed.join(", ").toStdString(), expected.join(", ").toStdString()) << "case " << i;
        EXPECT_EQ(counts[i].toStdString(), expectedCounts(cases[i]).toStdString()) << "case " << i;
    }
    // The edge cases by name: this week with overdue lists the open task due
    // last month, not the done one; an empty status is always listed; the
    // Completed and Closed tabs ignore (and disable) the status items;
    // yesterday at 10:00 is overdue.
    EXPECT_TRUE(subjectsOf(lists[1]).contains("ns month-ago"));
    // A done task is never overdue, and its date lies outside the week, so neither way into the
    // list is open to it.
    EXPECT_FALSE(subjectsOf(lists[1]).contains("ns month-ago done"));
    EXPECT_TRUE(subjectsOf(lists[6]).contains("empty none"));
    EXPECT_TRUE(subjectsOf(lists[7]).contains("co today done"));
    EXPECT_TRUE(subjectsOf(lists[3]).contains("ws yesterday10"));
    // Case 3 has the switch for undated tasks off, and a task without a date cannot be overdue
    // either.
    EXPECT_FALSE(subjectsOf(lists[3]).contains("ns none"));
    // Tabs are numbered from 0 in the order all, open, completed, closed, so 2 is the completed
    // tab and 0 the first.
    EXPECT_TRUE(run.Lines.contains("TAB 2 statusitems=0"));
    EXPECT_TRUE(run.Lines.contains("TAB 0 statusitems=1"));
    for (const QString& row : lists[0])
        if (row.startsWith("ws yesterday10 |")) {
            EXPECT_TRUE(row.contains("| Due yesterday. |")) << row.toStdString();
        }
}

TEST(DriveTasks, ChangeKindsReadBackByZtsql)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/kinds.zt3";
    std::vector<int> ids;
    const int folder = makeDatabase(file,
                                    {{"zero", "Not Started", day(2026, 12, 20), false},
                                     {"forty", "Completed", day(2026, 12, 20), true},
                                     {"complete me", "In Progress", day(2026, 12, 20), false},
                                     {"close me", "In Progress", day(2026, 12, 20), false},
                                     {"open me", "Completed", day(2026, 12, 20), true}},
                                    &ids);
    const std::string f = file.toStdString();
    // Gives the tasks values that show whether a command keeps or replaces them: 40 and 30
    // percent, and a completed date other than the clock's day. "zero" and "complete me" are left
    // as the fixture stored them.
    ztsql(f, "UPDATE TaskEvents SET PercentComplete = 40, CompletedDate = '12/10/2026' WHERE Subject = 'forty'; "
             "UPDATE TaskEvents SET PercentComplete = 30 WHERE Subject = 'close me'; "
             "UPDATE TaskEvents SET PercentComplete = 100, CompletedDate = '12/10/2026' WHERE Subject = 'open me'");
    // TaskAutoClosedOnComplete off in section App of the settings file.
    const QString home = dir.path() + "/home";
    // The folder must exist before the file is opened, since opening a file for writing does not
    // create its directory.
    QDir().mkpath(home);
    QFile settings(home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[App]\r\nTaskAutoClosedOnComplete=0\r\n");
    // Closing writes out what is still buffered, so the program finds the whole setting when it
    // starts.
    settings.close();
    const TDriveRun run = RunDrive(home,
                                   kClock + "section 3\nselect " + QString::number(folder) +
                                       "\ntasks mark inprogress zero\ntasks mark inprogress forty\n"
                                       "tasks mark completed complete me\ntasks mark closed close me\n"
                                       "tasks mark open open me\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    // In progress raises an unset percentage to 25 but keeps 40, and clears an earlier completed
    // date. Completed sets the status, 100 percent and today's date, yet leaves Done false. With
    // the setting off, closing changes Done alone: "close me" keeps In Progress and 30. Opening
    // again also changes only Done, so the status, the 100 and the old date remain.
    EXPECT_EQ(ztsql(f, "SELECT Subject, Done, Status, PercentComplete, CompletedDate FROM TaskEvents ORDER BY id"),
              "Subject\tDone\tStatus\tPercentComplete\tCompletedDate\n"
              "zero\tFalse\tIn Progress\t25\t\n"
              "forty\tFalse\tIn Progress\t40\t12/30/1899\n"
              "complete me\tFalse\tCompleted\t100\t12/16/2026\n"
              "close me\tTrue\tIn Progress\t30\t\n"
              "open me\tFalse\tCompleted\t100\t12/10/2026\n");
}

TEST(DriveTasks, GroupingSortingAndTheHierarchy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/group.zt3";
    std::vector<int> ids;
    // The positions matter, because the UPDATE statements below take ids from them: 5 is the
    // parent, and 7 and 8 are the two tasks of the loop.
    const int folder = makeDatabase(file,
                                    {{"a urgent", "Not Started", day(2026, 12, 18), false},
                                     {"b low", "Deferred", day(2026, 12, 17), false},
                                     {"c normal", "Not Started", 0, false},
                                     {"d important", "Completed", day(2026, 12, 20), true},
                                     {"e other", "Deferred", day(2026, 12, 1), false},
                                     {"f parent", "Not Started", 0, false},
                                     {"g child", "Not Started", 0, false},
                                     {"h loop", "Not Started", 0, false},
                                     {"i loop", "Not Started", 0, false}},
                                    &ids);
    const std::string f = file.toStdString();
    // "c normal" is not named here and keeps the fixture's Normal. "Someday" is none of the four
    // known priorities. "h loop" and "i loop" become each other's parent, so neither can be
    // reached from a task at the top level.
    ztsql(f, "UPDATE TaskEvents SET Priority = 'Urgent' WHERE Subject = 'a urgent'; "
             "UPDATE TaskEvents SET Priority = 'Low' WHERE Subject = 'b low'; "
             "UPDATE TaskEvents SET Priority = 'Important' WHERE Subject = 'd important'; "
             "UPDATE TaskEvents SET Priority = 'Someday' WHERE Subject = 'e other'; "
             // The parent's own ParentID is larger than its child's, so its
             // row is read after the child's.
             "UPDATE TaskEvents SET ParentID = 999999 WHERE Subject = 'f parent'; "
             "UPDATE TaskEvents SET ParentID = " + std::to_string(ids[5]) + " WHERE Subject = 'g child'; "
             "UPDATE TaskEvents SET ParentID = " + std::to_string(ids[8]) + " WHERE Subject = 'h loop'; "
             "UPDATE TaskEvents SET ParentID = " + std::to_string(ids[7]) + " WHERE Subject = 'i loop'");
    // Five lists from one run. Settings stay until they are changed, so the last list is still
    // grouped by status and only its sort direction differs from the fourth.
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   kClock + "section 3\nselect " + QString::number(folder) +
                                       "\ntasks sort subject asc\ntasks list\n"
                                       "tasks sort priority asc\ntasks list\n"
                                       "tasks sort \"due duration\" asc\ntasks list\n"
                                       "tasks group status\ntasks sort subject desc\ntasks list\n"
                                       "tasks sort subject asc\ntasks list\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const std::vector<QStringList> lists = listings(run);
    // Checked before the lists are read by number below.
    ASSERT_EQ(lists.size(), 5u) << run.Lines.join('\n').toStdString();
    // The sub-task read before its parent sits below it; the loop is at the
    // top level twice over.
    EXPECT_EQ(subjectsOf(lists[0]).join(", ").toStdString(),
              "a urgent, b low, c normal, d important, e other, f parent,   g child, h loop, i loop");
    // Priority ascending: other texts first, then Urgent, Important, Normal, Low.
    const QStringList byPriority = subjectsOf(lists[1]);
    EXPECT_EQ(byPriority.first(), "e other");
    // Only the order between different priorities is checked. Five tasks are Normal, and their
    // order among themselves is left open.
    EXPECT_LT(byPriority.indexOf("a urgent"), byPriority.indexOf("d important"));
    EXPECT_LT(byPriority.indexOf("d important"), byPriority.indexOf("c normal"));
    EXPECT_EQ(byPriority.last(), "b low");
    // Due duration ascending: done and undated tasks last.
    const QStringList byDue = subjectsOf(lists[2]);
    // Counted from the clock's day these are due in -15, 1 and 2 days. The remaining rows are done
    // or undated, and their order is not compared.
    EXPECT_EQ(byDue.mid(0, 3).join(", ").toStdString(), "e other, b low, a urgent");
    // Grouped by status: groups ascending, their tasks reversed, then not.
    EXPECT_EQ(subjectsOf(lists[3]).join(", ").toStdString(),
              "Completed 1 item,   d important, Deferred 2 items,   e other,   b low, Not Started 6 items,   "
              "i loop,   h loop,   g child,   f parent,   c normal,   a urgent");
    // Under a group each task has the same indent, the child included, so the parent and child
    // relation is not shown while grouping is on. In the descending list above, "g child" even
    // stands before "f parent".
    EXPECT_EQ(subjectsOf(lists[4]).join(", ").toStdString(),
              "Completed 1 item,   d important, Deferred 2 items,   b low,   e other, Not Started 6 items,   "
              "a urgent,   c normal,   f parent,   g child,   h loop,   i loop");
}

// Every value of section Section of File as configparser reads them: "key=value" lines.
QStringList sectionValues(const QString& File, const QString& Section)
{
    // Setting optionxform to str keeps the case of the keys, which configparser would otherwise
    // make lower case. Without interpolation a percent sign is plain text, and strict=False
    // accepts a key that occurs twice. The lines come in the order of the file.
    const std::string script =
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print('\\n'.join(k + '=' + v for k, v in c.items(sys.argv[2])))\n";
    // With -c the script itself takes argument 0, so the file and the section arrive as arguments
    // 1 and 2.
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", "-c", script, File.toStdString(), Section.toStdString()});
    return QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
}

TEST(DriveTasks, TheSettingsOfSectionTasksAreWrittenAtCloseAndRestored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/settings.zt3";
    const int folder = makeDatabase(file, {{"one", "Not Started", 0, false}});
    const QString home = dir.path() + "/home";
    // Changes one setting of each sort: grouping, sorting, a due-date item, a status item,
    // highlighting and the tab. Ending with quit matters, as the file is read only after the
    // program has closed.
    const TDriveRun first = RunDrive(home,
                                     kClock + "section 3\nselect " + QString::number(folder) +
                                         "\ntasks group priority\ntasks sort subject asc\ntasks due week\n"
                                         "tasks status deferred off\ntasks highlight on\ntasks tab open\nquit\n",
                                     {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    const QStringList values = sectionValues(home + "/ZentavoSettings.ini", "Tasks");
    // Keys that must be present whatever their value; the ones whose value is known are compared
    // further down.
    const QStringList keys = {"ShowAttachmentsMarker", "PanelSectionHeader.visible", "StatusBar.visible",
                              "RecordTabs.index", "TaskTabs.index", "taskgroupbycolumn", "ExpandAllTasks",
                              "tbiFlagMarker.tag", "vstTasksList.Header.SortDirection",
                              "vstTasksList.Header.SortColumn", "vstTasksList.ListViewColWid.20",
                              "vstTasksList.ListViewColPos.0", "vstTasksList.ListViewColVis.16",
                              "vstTaskLinks.Header.SortDirection", "vstTaskLinks.ListViewColWid.2",
                              "SplitterTasksDet.shrunken", "PanelTasksDet.height", "SplitterTasks.shrunken",
                              "PanelTasksNav.width", "smfNotStarted.checked", "smfDeferred.checked",
                              "tbiAllTasks.checked", "tbiTasksDueThisWeek.checked", "tbiIncludeOverdueTasks.checked",
                              "tbiIncludeTasksNoDueDate.checked", "tbiHighlightOverdueTasks.checked"};
    for (const QString& key : keys) {
        bool found = false;
        // The equals sign is part of the comparison, so a longer key that merely starts with the
        // same text does not count.
        for (const QString& value : values)
            found = found || value.startsWith(key + "=");
        EXPECT_TRUE(found) << key.toStdString();
    }
    // The values follow from the script: grouping by priority is stored as column 10 and sorting
    // by subject as column 5, ascending as 0, and the open tab as index 1. Choosing this week also
    // turns the item for all tasks off.
    for (const char* expected : {"taskgroupbycolumn=10", "vstTasksList.Header.SortColumn=5",
                                 "vstTasksList.Header.SortDirection=0", "TaskTabs.index=1",
                                 "tbiTasksDueThisWeek.checked=1", "tbiAllTasks.checked=0", "smfDeferred.checked=0",
                                 "tbiHighlightOverdueTasks.checked=1", "SplitterTasksDet.shrunken=0",
                                 "PanelTasksDet.height=221"})
        EXPECT_TRUE(values.contains(expected)) << expected << "\n" << values.join('\n').toStdString();

    // A second run restores all of it (still grouped by priority, so the
    // group row comes first) and collapses the details area.
    const TDriveRun second = RunDrive(home, kClock + "section 3\nselect " + QString::number(folder) +
                                                "\ntasks list\naction actTogglePanel_Details\nquit\n",
                                      {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    const std::vector<QStringList> lists = listings(second);
    ASSERT_EQ(lists.size(), 1u);
    // The task has no due date and is still listed with the week chosen, so undated tasks are let
    // through here. Its group is Normal, the priority the fixture gives to every task.
    EXPECT_EQ(subjectsOf(lists[0]).join(", ").toStdString(), "Normal 1 item,   one");
    QStringList collapsed = sectionValues(home + "/ZentavoSettings.ini", "Tasks");
    EXPECT_TRUE(collapsed.contains("SplitterTasksDet.shrunken=1"));
    // Turning this one value back must give exactly the first run's section, in the same order. It
    // proves that collapsing changed nothing else, and above all that the stored height is still
    // 221 and not the collapsed one.
    collapsed.replaceInStrings("SplitterTasksDet.shrunken=1", "SplitterTasksDet.shrunken=0");
    EXPECT_EQ(collapsed.join('\n').toStdString(), values.join('\n').toStdString());

    // The third run starts collapsed and restores the stored height.
    const TDriveRun third = RunDrive(home, kClock + "section 3\ntasks layout\naction actTogglePanel_Details\n"
                                                    "tasks layout\nquit\n",
                                     {file, "-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.ErrorOutput.toStdString();
    const QStringList layouts = third.LinesStartingWith("LAYOUT ");
    ASSERT_EQ(layouts.size(), 2);
    // Collapsed, the area is 1 high. The 221 expected after expanding was never in use during this
    // run, so it must have come from the settings file.
    EXPECT_TRUE(layouts[0].endsWith("det=1 detshrunken=1")) << layouts[0].toStdString();
    EXPECT_TRUE(layouts[1].endsWith("det=221 detshrunken=0")) << layouts[1].toStdString();
}

}  // namespace

namespace {

// The details pane and the quick search through the program: the card's
// HTML read by Python's html.parser, comments typed and saved and found
// again by the search, and the search's answers and messages.
TEST(DriveTasks, TheCardTheCommentsAndTheQuickSearch)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    std::vector<int> ids;
    // The folder's id is not needed, since the script selects no folder. The first subject holds
    // markup and an ampersand, to show whether the card escapes it.
    makeDatabase(file,
                 {{"send <b>invoice</b> & receipt", "Not Started", day(2026, 12, 18), false},
                  {"order paper", "Waiting on someone", day(2026, 12, 20), false},
                  {"check inventory", "In Progress", 0, false}},
                 &ids);
    // The comment is typed before the searches that must find it. Searching for INVOICE shows that
    // case is ignored, and "waiting" is found through the status of "order paper". The pattern
    // ends in $, so it matches "check inventory" but not the first subject, where more text
    // follows "invoice".
    const TDriveRun run = RunDrive(
        dir.path() + "/home",
        kClock + "section 3\ntasks card \"send <b>invoice</b> & receipt\"\n"
                 "tasks comments \"order paper\" remember the invoice number\n"
                 "tasks find first comments contains INVOICE\n"
                 "tasks find first any contains waiting\n"
                 "answer 2\ntasks find next any contains waiting\n"
                 "tasks find first Subject regexpr inv(oice|entory)$\n"
                 "tasks find first Subject starts zzz\nquit\n",
        {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    // The card: the subject's markup stays text.
    const int from = all.indexOf(QStringLiteral("<html>")), to = all.indexOf(QStringLiteral("</html>"));
    // Both marks must be there and in order before the text between them is cut out; the 7 added
    // below is the length of the closing tag.
    ASSERT_GE(from, 0) << all.toStdString();
    ASSERT_GT(to, from);
    TestTempDir work;
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before Python opens it.
    std::ofstream(work.file("card.html"), std::ios::binary) << all.mid(from, to - from + 7).toStdString();
    // The parser counts opening b tags and collects the text with its entities decoded. An
    // unescaped subject would add a second b tag, and its markup would be missing from the text.
    // The due text follows from 18 December seen from the 16th.
    const std::string parsed = RunPython(work, R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.b = 0
        self.text = ''
    def handle_starttag(self, tag, attrs):
        self.b += tag == 'b'
    def handle_data(self, data):
        self.text += data
p = P()
p.feed(open(sys.argv[1] + '/card.html', encoding='utf-8').read())
print(p.b, 'send <b>invoice</b> & receipt' in p.text, 'Due in 2 days.' in p.text, 'Zentavo 3.1' in p.text)
)");
    // The template's own bold subject only.
    EXPECT_EQ(parsed, "1 True True True\n");
    // Three of the five searches find a task. The "find next" and the search for "zzz" must end in
    // the two messages checked below.
    EXPECT_EQ(run.LinesStartingWith("FOUND "),
              QStringList({"FOUND order paper", "FOUND order paper", "FOUND check inventory"}))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Reached the end of the list and no match was found.")));
    EXPECT_TRUE(all.contains(QStringLiteral("No matching result was found.")));
    const std::string notes =
        ztsql(file.toStdString(), "SELECT Notes FROM TaskEvents WHERE id = " + std::to_string(ids[1]));
    // The comment is stored inside a wrapping format, so the cell is searched for its parts and
    // not compared as a whole.
    EXPECT_NE(notes.find("rvxml"), std::string::npos) << notes;
    EXPECT_NE(notes.find("remember the invoice number"), std::string::npos) << notes;
}

}  // namespace

namespace {

// A long list through the program: the window opens on its first rows, and
// once read whole (as for work on every row) lists the tasks and their
// sub-tasks in the order ztsql reads them back: due date descending, equal
// dates by id, each task's sub-tasks below it in the same order.
TEST(DriveTasks, ALongListShowsItsFirstRowsAndReadsTheRestWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/long.zt3";
    // Owns the texts the tasks point to, so it has to live until makeDatabase has stored them.
    std::vector<std::string> subjects;
    std::vector<TFixtureTask> tasks;
    for (int i = 0; i < 3000; ++i) {
        subjects.push_back("task " + std::to_string(i));
        // Due dates run from 20 days before today to 19 days after it, 40 dates with 75 tasks
        // each. So many equal dates make the second sort key, the id, matter. The subject stays
        // empty until the next loop.
        tasks.push_back({"", i % 6 == 0 ? "In Progress" : "Not Started", kToday + (i % 40) - 20, i % 9 == 0});
    }
    // A separate loop, because the pointers may be taken only when no more strings are added.
    // Growing the vector moves its strings, and a pointer to a short one would then be left
    // hanging.
    for (size_t i = 0; i < tasks.size(); ++i)
        tasks[i].Subject = subjects[i].c_str();
    std::vector<int> ids;
    makeDatabase(file, tasks, &ids);
    // Every fourth task is a sub-task of the one three before it.
    std::string parents;
    // Children have the indexes 3, 7, 11 and so on, and their parents 0, 4, 8. No child is itself
    // a parent, so the hierarchy is one level deep, which the expected list further down relies
    // on.
    for (size_t i = 3; i < ids.size(); i += 4)
        parents += "UPDATE TaskEvents SET ParentID = " + std::to_string(ids[i - 3]) +
                   " WHERE id = " + std::to_string(ids[i]) + ";\n";
    // All 750 updates go through one run of the tool.
    ztsql(file.toStdString(), parents);

    // The rows are counted once as the window opened and once after the rest was asked for, and
    // the list is printed only then.
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   kClock + "section 3\ntasks rows\ntasks read-all\ntasks rows\ntasks list\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList rows = run.LinesStartingWith("ROWS ");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].endsWith(" whole=0")) << rows[0].toStdString();
    // The second word is "read=" and a number; mid(5) drops those five characters. The exact
    // number is left open, as long as it is well below the 3000.
    EXPECT_LT(rows[0].section(QLatin1Char(' '), 1, 1).mid(5).toInt(), 1000) << rows[0].toStdString();
    EXPECT_EQ(rows[1], "ROWS read=3000 whole=1");
    const std::vector<QStringList> lists = listings(run);
    ASSERT_EQ(lists.size(), 1u);
    const QStringList listed = subjectsOf(lists[0]);

    QStringList lines = QString::fromStdString(ztsql(file.toStdString(),
                                                     "SELECT id, ParentID, Subject FROM TaskEvents "
                                                     "ORDER BY DueDate DESC, id"))
                            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 3000 rows and the header, which is removed next.
    ASSERT_EQ(lines.size(), 3001);
    lines.removeFirst();
    // Sub-tasks by the id of their parent, in the order they were read. They are gathered before
    // the list is built because a child can come before its parent: task 3 is due three days after
    // task 0, so with descending dates it is read first.
    std::map<QString, QStringList> children;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // An empty cell and 0 both mean a task without a parent. The two spaces added are the
        // indent the program prints before a sub-task.
        if (!cells[1].isEmpty() && cells[1] != QLatin1String("0"))
            children[cells[1]] << QStringLiteral("  ") + cells[2];
    }
    QStringList expected;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        // Sub-tasks are skipped here, since each is added right after its parent.
        if (!cells[1].isEmpty() && cells[1] != QLatin1String("0"))
            continue;
        expected << cells[2];
        // A task without sub-tasks gets an empty list from the map, which adds nothing.
        expected << children[cells[0]];
    }
    // Compared in order, unlike the filter cases. No sort command was sent, so this also checks
    // the order the list starts with.
    EXPECT_EQ(listed.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    // Goes through the same output again, this time for the COUNTS line.
    const std::vector<QString> counts = [&] {
        std::vector<QString> c;
        listings(run, &c);
        return c;
    }();
    ASSERT_EQ(counts.size(), 1u);
    // Only the total is checked: done tasks and sub-tasks are all counted.
    EXPECT_TRUE(counts[0].startsWith("COUNTS 3000 ")) << counts[0].toStdString();
}

}  // namespace

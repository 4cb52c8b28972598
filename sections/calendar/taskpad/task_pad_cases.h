// The task pad statement's cases, shared by the local engine's test and the
// MariaDB one: a dozen tasks of resource R1 around Tuesday 10 February 2026
// (and one each of two other resources, one of them named with quotes, a
// backslash and an SQL comment), and one case per date kind and option
// with the subjects it lists.
#pragma once

#include "sections/calendar/taskpad/task_filter_file.h"
#include "sections/calendar/taskpad/task_pad_statement.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <QStringList>

#include <algorithm>
#include <functional>

namespace taskpad_cases {

// Holds fixed sample tasks, option cases and the subjects each case lists, and turns a run and its
// expectation into text lines to compare. AddSampleTasks has to fill the task table before
// RunStatementCases reads it. That run starts each case from BaseOptions, lets the case's Set
// change it, and passes the result through BuildTaskPadStatement and ReadTaskPad.
// ExpectedStatementLines writes the same line format without a database. Hour / 24.0 turns hour 10
// into about 0.417 of a day.
inline TDateTime Day(int Month, int DayOfMonth, int Hour = 0) { return EncodeDate(2026, Month, DayOfMonth) + Hour / 24.0; }
// A fixed midnight instead of the clock. The sample dates and expected lists are worked out from
// it, so moving it means reworking both.
inline TDateTime Today() { return Day(2, 10); }
// A resource key no text literal may carry into the statement.
inline QString OddResource() { return QStringLiteral("Q\"\\') OR 1=1 --"); }

struct TSampleTask {
    const char* Subject;
    // nullptr stands for OddResource(), which AddSampleTasks puts in its place.
    const char* Resource;
    // 0 means no due date; 1.0 is a stored value that some date kinds treat apart.
    TDateTime Due;
    // Also decides CompletedDate and PercentComplete in AddSampleTasks.
    bool Done;
    const char* Status;
    const char* Priority;
    int Folder = 0;
    int Type = 0;
    int Category = 0;
};

// Some due dates sit on the edges of the windows: 17 February is today + 7, 3 February is today -
// 7 and 20 January is today - 21. The R2 and odd tasks are due on Today itself, so a statement
// that mixed up resources would list them. Subjects must stay unique, as the cases tell tasks
// apart by them alone.
inline std::vector<TSampleTask> SampleTasks()
{
    return {
        {"Due today", "R1", Day(2, 10, 10), false, "Not Started", "Normal"},
        {"Due yesterday", "R1", Day(2, 9, 15), false, "In Progress", "Normal"},
        {"Due last month", "R1", Day(1, 20), false, "Not Started", "Important"},
        {"Due Sunday", "R1", Day(2, 15), false, "Waiting on someone", "Normal"},
        {"Due next Tuesday", "R1", Day(2, 17), false, "Deferred", "Normal"},
        {"Done a week ago", "R1", Day(2, 3), true, "Completed", "Normal"},
        {"Due in three weeks", "R1", Day(3, 2), false, "Not Started", "Low"},
        {"Undated", "R1", 0, false, "", "Normal"},
        {"Closed this week", "R1", Day(2, 12), true, "Completed", "Normal"},
        {"Urgent elsewhere", "R1", Day(2, 11, 9), false, "Waiting for something", "Urgent", 7, 3, 4},
        {"Dated one", "R1", 1.0, false, "Not Started", "Normal"},
        {"Due tomorrow", "R1", Day(2, 11), false, "Not Started", "Normal"},
        {"Other resource", "R2", Day(2, 10), false, "Not Started", "Normal"},
        {"Odd resource", nullptr, Day(2, 10), false, "Not Started", "Normal"},
    };
}

inline void AddSampleTasks(TVelmDBTable& Tasks)
{
    for (const TSampleTask& task : SampleTasks()) {
        Tasks.Append();
        Tasks.SetAsInteger("FolderId", task.Folder);
        Tasks.SetAsWideString("EventID", QString::fromLatin1(task.Subject));
        Tasks.SetAsWideString("ResourceID", task.Resource ? QString::fromLatin1(task.Resource) : OddResource());
        Tasks.SetAsWideString("Subject", QString::fromLatin1(task.Subject));
        Tasks.SetAsDateTime("DueDate", task.Due);
        Tasks.SetAsDateTime("StartDate", 0);
        // A closed sample counts as completed on its due date, so Closed this week is completed on
        // 12 February, two days after Today.
        Tasks.SetAsDateTime("CompletedDate", task.Done ? task.Due : 0);
        Tasks.SetAsBoolean("Done", task.Done);
        Tasks.SetAsWideString("Status", QString::fromLatin1(task.Status));
        Tasks.SetAsWideString("Priority", QString::fromLatin1(task.Priority));
        Tasks.SetAsFloat("PercentComplete", task.Done ? 100 : 0);
        Tasks.SetAsInteger("GenericType", task.Type);
        Tasks.SetAsInteger("GenericCategory", task.Category);
        Tasks.SetAsInteger("flag1", 0);
        Tasks.Post();
    }
}

struct TStatementCase {
    const char* Name;
    std::function<void(TTaskPadQueryOptions&)> Set;
    QStringList Expected;  // sorted
};

// The common start of the cases: resource R1, the default filter and no selected day set. The case
// for kind 1 without a selection relies on that last point.
inline TTaskPadQueryOptions BaseOptions()
{
    TTaskPadQueryOptions options;
    options.ResourceID = QStringLiteral("R1");
    // Cases that leave DueDate alone, such as open only, expect tasks of any date, so the defaults
    // may not narrow the dates.
    options.Filter = TTaskFilterFile::ReadDefaults();
    options.Days.Today = Today();
    // For kind 2 the shown days take in Due in three weeks (2 March) and leave out Due last month
    // (20 January).
    options.Days.FirstShown = Day(2, 1);
    options.Days.LastShown = Day(3, 31);
    return options;
}

// Kind is captured by value because the returned function is called after dueKind has ended.
inline std::function<void(TTaskPadQueryOptions&)> dueKind(int Kind)
{
    return [Kind](TTaskPadQueryOptions& Options) { Options.Filter.DueDate = Kind; };
}

inline std::vector<TStatementCase> StatementCases()
{
    // Monday 9 to Sunday 15 February, both included.
    const QStringList week = {"Closed this week", "Due Sunday", "Due today", "Due tomorrow", "Due yesterday", "Urgent elsewhere"};
    // 10 to 17 February with the last day included. Today + 14 reaches 24 February and finds the
    // same tasks, since no sample is due from the 18th to the 24th.
    const QStringList fromToday7 = {"Closed this week", "Due Sunday", "Due next Tuesday", "Due today", "Due tomorrow",
                                    "Urgent elsewhere"};
    // The upper end still counts from today: seven days after yesterday would be the 16th and
    // would lose Due next Tuesday on the 17th.
    const QStringList fromYesterday7 = {"Closed this week", "Due Sunday", "Due next Tuesday", "Due today", "Due tomorrow",
                                        "Due yesterday", "Urgent elsewhere"};
    // 3 to 17 February, both ends included. Fourteen days either side gives 27 January to 24
    // February and adds no sample; 21 days reaches 20 January and 3 March and adds two.
    const QStringList around7 = {"Closed this week", "Done a week ago", "Due Sunday", "Due next Tuesday", "Due today",
                                 "Due tomorrow", "Due yesterday", "Urgent elsewhere"};
    // Leaves out Undated, which has neither a due date nor a status, but keeps the task dated 1.0.
    QStringList anyDate = {"Closed this week", "Dated one", "Done a week ago", "Due Sunday", "Due in three weeks",
                           "Due last month", "Due next Tuesday", "Due today", "Due tomorrow", "Due yesterday",
                           "Urgent elsewhere"};
    QStringList everything = anyDate;
    everything.append("Undated");
    everything.sort();
    QStringList open = anyDate;
    open.removeAll("Closed this week");
    open.removeAll("Done a week ago");
    return {
        {"kind 0: every dated status", dueKind(0), anyDate},
        {"kind 1 without a selected day: only 1.0", dueKind(1), {"Dated one"}},
        {"kind 1 on Monday and Tuesday",
         [](TTaskPadQueryOptions& o) {
             o.Filter.DueDate = 1;
             o.Days.HasSelection = true;
             o.Days.FirstSelected = Day(2, 9);
             // The last selected day counts whole: it is given as midnight, yet Due today at 10:00
             // is listed.
             o.Days.LastSelected = Day(2, 10);
         },
         {"Due today", "Due yesterday"}},
        {"kind 2: the navigator's months", dueKind(2),
         {"Closed this week", "Done a week ago", "Due Sunday", "Due in three weeks", "Due next Tuesday", "Due today",
          "Due tomorrow", "Due yesterday", "Urgent elsewhere"}},
        {"kind 3: this month", dueKind(3),
         {"Closed this week", "Done a week ago", "Due Sunday", "Due next Tuesday", "Due today", "Due tomorrow",
          "Due yesterday", "Urgent elsewhere"}},
        {"kind 4: Monday to Sunday", dueKind(4), week},
        {"kind 5: today", dueKind(5), {"Due today"}},
        {"kind 6: today and yesterday", dueKind(6), {"Due today", "Due yesterday"}},
        {"kind 7: today and tomorrow", dueKind(7), {"Due today", "Due tomorrow", "Urgent elsewhere"}},
        {"kind 8: yesterday to tomorrow", dueKind(8), {"Due today", "Due tomorrow", "Due yesterday", "Urgent elsewhere"}},
        {"kind 9: today +7", dueKind(9), fromToday7},
        {"kind 10: today +14", dueKind(10), fromToday7},
        {"kind 11: today +21", dueKind(11),
         {"Closed this week", "Due Sunday", "Due in three weeks", "Due next Tuesday", "Due today", "Due tomorrow",
          "Urgent elsewhere"}},
        {"kind 12: yesterday to +7", dueKind(12), fromYesterday7},
        {"kind 13: yesterday to +14", dueKind(13), fromYesterday7},
        {"kind 14: yesterday to +21", dueKind(14),
         {"Closed this week", "Due Sunday", "Due in three weeks", "Due next Tuesday", "Due today", "Due tomorrow",
          "Due yesterday", "Urgent elsewhere"}},
        {"kind 15: seven days either side", dueKind(15), around7},
        {"kind 16: fourteen days either side", dueKind(16), around7},
        {"kind 17: 21 days either side", dueKind(17),
         {"Closed this week", "Done a week ago", "Due Sunday", "Due in three weeks", "Due last month", "Due next Tuesday",
          "Due today", "Due tomorrow", "Due yesterday", "Urgent elsewhere"}},
        {"open only", [](TTaskPadQueryOptions& o) { o.Filter.StatusClosed = false; }, open},
        {"closed only", [](TTaskPadQueryOptions& o) { o.Filter.StatusOpen = false; },
         {"Closed this week", "Done a week ago"}},
        {"only the status Completed",
         [](TTaskPadQueryOptions& o) {
             o.Filter.StatusNotStarted = o.Filter.StatusInProgress = o.Filter.StatusDeferred = false;
             o.Filter.StatusWaitingSomeone = o.Filter.StatusWaitingSomething = false;
         },
         {"Closed this week", "Done a week ago"}},
        {"folder 7", [](TTaskPadQueryOptions& o) { o.Filter.FolderId = 7; }, {"Urgent elsewhere"}},
        {"type 3", [](TTaskPadQueryOptions& o) { o.Filter.GenericType = 3; }, {"Urgent elsewhere"}},
        {"category 4", [](TTaskPadQueryOptions& o) { o.Filter.GenericCategory = 4; }, {"Urgent elsewhere"}},
        {"priority Important", [](TTaskPadQueryOptions& o) { o.Filter.Priority = 2; }, {"Due last month"}},
        {"priority Urgent", [](TTaskPadQueryOptions& o) { o.Filter.Priority = 4; }, {"Urgent elsewhere"}},
        {"priority 5 lets nothing pass", [](TTaskPadQueryOptions& o) { o.Filter.Priority = 5; }, {}},
        {"today and the overdue ones",
         [](TTaskPadQueryOptions& o) {
             o.Filter.DueDate = 5;
             // Adds the open tasks of 20 January and 9 February to the one of today. Done a week
             // ago stays out because it is closed, and Dated one at 1.0 stays out too.
             o.IncludeOverdue = true;
         },
         {"Due last month", "Due today", "Due yesterday"}},
        {"overdue ones still pass the status test",
         [](TTaskPadQueryOptions& o) {
             o.Filter.DueDate = 5;
             o.IncludeOverdue = true;
             // Due yesterday is In Progress, so it drops out although it is overdue.
             o.Filter.StatusInProgress = false;
         },
         {"Due last month", "Due today"}},
        {"overdue ones still pass the priority test",
         [](TTaskPadQueryOptions& o) {
             o.Filter.DueDate = 5;
             o.IncludeOverdue = true;
             // Priority 1 lets Normal pass, so Due last month, which is Important, drops out.
             o.Filter.Priority = 1;
         },
         {"Due today", "Due yesterday"}},
        {"All Tasks lists an empty status too", [](TTaskPadQueryOptions& o) { o.AllTasks = true; }, everything},
        {"All Tasks of the pad's folder",
         [](TTaskPadQueryOptions& o) {
             o.AllTasks = true;
             o.Folder = 7;
         },
         {"Urgent elsewhere"}},
        {"a filtered list of the pad's folder",
         [](TTaskPadQueryOptions& o) {
             // 0 is a folder of its own here, not a sign for no limit: Urgent elsewhere in folder
             // 7 is left out.
             o.Folder = 0;
             o.IncludeOverdue = true;
         },
         {"Closed this week", "Dated one", "Done a week ago", "Due Sunday", "Due in three weeks", "Due last month",
          "Due next Tuesday", "Due today", "Due tomorrow", "Due yesterday"}},
        {"a resource key with quotes, a backslash and a comment",
         [](TTaskPadQueryOptions& o) {
             o.ResourceID = OddResource();
             o.AllTasks = true;
         },
         {"Odd resource"}},
        {"the same key through the filter and the overdue clause",
         [](TTaskPadQueryOptions& o) {
             o.ResourceID = OddResource();
             o.IncludeOverdue = true;
         },
         {"Odd resource"}},
    };
}

// One line per case: its name and the subjects listed, sorted (or the error).
inline QStringList RunStatementCases(TVelmDB& Database)
{
    QStringList lines;
    TVelmDBQuery query(&Database);
    for (const TStatementCase& c : StatementCases()) {
        // Fresh options for each case, so that a change made by one Set cannot reach the next.
        TTaskPadQueryOptions options = BaseOptions();
        c.Set(options);
        const TTaskPadStatement statement = BuildTaskPadStatement(options);
        const TTaskPadRead read = ReadTaskPad(Database, query, statement, options);
        QStringList subjects;
        for (const TTaskNodeData& row : read.Rows)
            subjects.append(row.Subject);
        // The order of the rows read is not under test, so both sides are sorted the same way
        // before they are joined.
        subjects.sort();
        // An error becomes part of the line. Without it a failed statement could look like an
        // empty list, which is what priority 5 expects.
        lines.append(QString::fromLatin1(c.Name) + QStringLiteral(": ") +
                     (read.Error.isEmpty() ? subjects.join(QStringLiteral(", ")) : QStringLiteral("ERROR ") + read.Error));
    }
    query.Close();
    return lines;
}

// Has to match RunStatementCases in case order, separators and sorting, as the tests compare the
// joined text. An empty list leaves just the name, a colon and a blank.
inline QStringList ExpectedStatementLines()
{
    QStringList lines;
    for (const TStatementCase& c : StatementCases()) {
        QStringList expected = c.Expected;
        expected.sort();
        lines.append(QString::fromLatin1(c.Name) + QStringLiteral(": ") + expected.join(QStringLiteral(", ")));
    }
    return lines;
}

}  // namespace taskpad_cases

// The task list's cell texts, due and duration texts, pictures and sort keys.
#include "sections/tasks/list/task_columns.h"

#include "sections/tasks/list/task_list_test_support.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks what the task list shows and how it sorts, against a fixed today of 16 December 2026.
// Rows are built with TestTask and read through the same functions the cells use, with a
// TTaskTextContext supplying today, the lookups and the current folder. The tests cover due texts,
// duration texts, name lookups with their caching, pictures, and the sort order including unset
// values.
TEST(TaskColumns, DueTextCountsWholeDaysFromToday)
{
    struct Case {
        TDateTime Due;
        bool Done;
        const char* Text;
    } cases[] = {
        {TestDay(2026, 12, 16, 23, 30), false, "Due today."},
        {TestDay(2026, 12, 16), false, "Due today."},
        {TestDay(2026, 12, 17, 8, 0), false, "Due tomorrow."},
        {TestDay(2026, 12, 21), false, "Due in 5 days."},
        // Yesterday at 10:00 is yesterday, not "today" (whole days).
        {TestDay(2026, 12, 15, 10, 0), false, "Due yesterday."},
        {TestDay(2026, 12, 15), false, "Due yesterday."},
        {TestDay(2026, 12, 13, 18, 0), false, "Overdue by 3 days."},
        {TestDay(2026, 12, 13), true, ""},
        {0, false, ""},
        {1, false, ""},
    };
    for (const Case& c : cases) {
        // A fresh row per case, so nothing cached by one case can reach the next.
        TTaskNodeData task = TestTask(1, "t", "Not Started", c.Due, c.Done);
        EXPECT_EQ(TaskDueText(task, TestToday()), QString::fromLatin1(c.Text)) << c.Due;
        TTaskTextContext context;
        context.Today = TestToday();
        // The same text must come out through the cell, with one blank added; for a done or
        // undated task the cell is that blank alone.
        EXPECT_EQ(TaskCellText(task, tcDueDuration, context), QString::fromLatin1(c.Text) + QLatin1Char(' '));
    }
    EXPECT_TRUE(TaskIsOverdue(TestTask(1, "t", "", TestDay(2026, 12, 15, 10, 0)), TestToday()));
    // Due today at midnight is 0 days away and not overdue; only a negative day count is.
    EXPECT_FALSE(TaskIsOverdue(TestTask(1, "t", "", TestDay(2026, 12, 16)), TestToday()));
    EXPECT_FALSE(TaskIsOverdue(TestTask(1, "t", "", TestDay(2026, 12, 1), true), TestToday()));
}

TEST(TaskColumns, DurationTextFollowsTheStartAndCompletionDates)
{
    TTaskNodeData task = TestTask(1, "t");
    EXPECT_EQ(TaskDurationText(task), QStringLiteral("Not Started"));
    task.StartDate = TestDay(2026, 12, 1, 9, 0);
    EXPECT_EQ(TaskDurationText(task), QStringLiteral("Not Completed"));
    task.StartDate = 0;
    task.CompletedDate = TestDay(2026, 12, 3);
    // A completion date without a start date gives no span to measure, so the text asks for the
    // start.
    EXPECT_EQ(TaskDurationText(task), QStringLiteral("Need Start Date"));
    task.StartDate = TestDay(2026, 12, 1, 9, 0);
    task.CompletedDate = TestDay(2026, 12, 3, 11, 30);
    // From 1 December 09:00 to 3 December 11:30 is two full days, then 2 hours and 30 minutes. The
    // double blanks between the parts belong to the expected text.
    EXPECT_EQ(TaskDurationText(task), QStringLiteral("2 days  2 hrs  30 mins"));
}

TEST(TaskColumns, EveryCellEndsInOneBlankAndLooksUpNames)
{
    TTaskTextContext context;
    context.Today = TestToday();
    // Counts the calls of the flag lookup, which the lambda holds by reference, so the cache can
    // be proved and not just the text.
    int flagLookups = 0;
    context.Lookups.TypeName = [](int Id) { return Id == 4 ? QStringLiteral("Errand") : QString(); };
    context.Lookups.FlagName = [&flagLookups](int) {
        ++flagLookups;
        return QStringLiteral("Urgent");
    };
    context.Lookups.FolderName = [](int Id) { return QStringLiteral("Folder %1").arg(Id); };
    // Any type other than 300 lets the current folder's name stand in for the lookup; the task's
    // FolderId of 7 then matches the current folder.
    context.CurrentFolderType = 301;
    context.CurrentFolderId = 7;
    context.CurrentFolderName = QStringLiteral("Home");
    TTaskNodeData task = TestTask(3, "Paint fence", "In Progress", TestDay(2026, 12, 18));
    task.TypeId = 4;
    task.FlagId = 2;
    task.PercentComplete = 40;
    task.FolderId = 7;
    EXPECT_EQ(TaskCellText(task, tcMode, context), QStringLiteral("Open "));
    EXPECT_EQ(TaskCellText(task, tcType, context), QStringLiteral("Errand "));
    // CategoryName is left unset in the context, so this also shows that an empty function is not
    // called.
    EXPECT_EQ(TaskCellText(task, tcCategory, context), QStringLiteral(" "));
    EXPECT_EQ(TaskCellText(task, tcSubject, context), QStringLiteral("Paint fence "));
    EXPECT_EQ(TaskCellText(task, tcPercentage, context), QStringLiteral("40% "));
    EXPECT_EQ(TaskCellText(task, tcStartDate, context), QStringLiteral(" "));
    EXPECT_EQ(TaskCellText(task, tcFlag, context), QStringLiteral("Urgent "));
    EXPECT_EQ(TaskCellText(task, tcFlag, context), QStringLiteral("Urgent "));
    EXPECT_EQ(flagLookups, 1);  // cached in the row
    // The current folder's caption for its own tasks, the lookup for others.
    EXPECT_EQ(TaskCellText(task, tcFolder, context), QStringLiteral("Home "));
    TTaskNodeData other = task;
    // The copy carries the cached "Home" with it. Without resetting both the name and the loaded
    // mark, the new FolderId would have no effect on the text.
    other.FolderName.clear();
    other.FolderNameLoaded = false;
    other.FolderId = 9;
    EXPECT_EQ(TaskCellText(other, tcFolder, context), QStringLiteral("Folder 9 "));
    // A flag group text is empty without a flag.
    TTaskNodeData unflagged = TestTask(4, "x");
    // The flag lookup here answers "Urgent" for any id, so a blank result shows that it was not
    // asked.
    EXPECT_EQ(TaskGroupText(unflagged, tcFlag, context), QStringLiteral(" "));
    EXPECT_EQ(TaskGroupCountText(1), QStringLiteral("1 item"));
    EXPECT_EQ(TaskGroupCountText(12), QStringLiteral("12 items"));
}

TEST(TaskColumns, PicturesOfStatusPriorityAndMode)
{
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Not Started")), 93);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("In Progress")), 91);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Completed")), 88);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Waiting on someone")), 94);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Waiting for something")), 95);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Deferred")), 86);
    // Part of a known status is no match: the whole text must be equal, and the picture falls back
    // to 0.
    EXPECT_EQ(TaskStatusImage(QStringLiteral("Waiting")), 0);
    EXPECT_EQ(TaskStatusImage(QStringLiteral("completed")), 0);  // case counts
    EXPECT_EQ(TaskPriorityImage(QStringLiteral("Urgent")), 488);
    // "Normal" is a known priority for sorting but has no picture.
    EXPECT_EQ(TaskPriorityImage(QStringLiteral("Normal")), -1);
    // The closed mode shares picture 88 with the status "Completed".
    EXPECT_EQ(TaskModeImage(true), 88);
    EXPECT_EQ(TaskModeImage(false), 92);
    EXPECT_EQ(QString::fromLatin1(TaskColumnInfo(tcSubject).Caption), QStringLiteral("Subject"));
    EXPECT_FALSE(TaskColumnInfo(tcFolder).Visible);
    EXPECT_EQ(TaskColumnMenuCaption(tcMode), QStringLiteral("Mode"));
}

TEST(TaskColumns, SortKeys)
{
    TTaskTextContext context;
    context.Today = TestToday();
    // Text: case ignored for A to Z only.
    EXPECT_EQ(CompareTaskText(QStringLiteral("apple"), QStringLiteral("APPLE")), 0);
    EXPECT_LT(CompareTaskText(QStringLiteral("apple"), QStringLiteral("Banana")), 0);
    // An accented pair differs only in case, yet it must not compare equal, because folding stops
    // at the letters A to Z.
    EXPECT_NE(CompareTaskText(QStringLiteral("\u00e9"), QStringLiteral("\u00c9")), 0);
    // Priority ranks: other texts first, then Urgent, Important, Normal, Low.
    auto priority = [](const char* Text) {
        TTaskNodeData task = TestTask(1, "t");
        task.Priority = QString::fromLatin1(Text);
        return task;
    };
    TTaskNodeData urgent = priority("Urgent"), low = priority("Low"), other = priority("Someday");
    EXPECT_LT(CompareTaskColumn(urgent, low, tcPriority, context), 0);
    // "Someday" has an empty rank key, and an empty text sorts before "A", the key of "Urgent".
    EXPECT_LT(CompareTaskColumn(other, urgent, tcPriority, context), 0);
    // Due duration: done and undated tasks sort last.
    TTaskNodeData soon = TestTask(1, "a", "", TestDay(2026, 12, 17));
    TTaskNodeData done = TestTask(2, "b", "", TestDay(2026, 12, 17), true);
    TTaskNodeData undated = TestTask(3, "c");
    TTaskNodeData late = TestTask(4, "d", "", TestDay(2026, 12, 1));
    EXPECT_LT(CompareTaskColumn(soon, done, tcDueDuration, context), 0);
    // 1 December is 15 days before today, so its key is -15, against the largest integer for the
    // undated task.
    EXPECT_LT(CompareTaskColumn(late, undated, tcDueDuration, context), 0);
    // Done and undated tasks share one key, so neither comes before the other.
    EXPECT_EQ(CompareTaskColumn(done, undated, tcDueDuration, context), 0);
    // An unset date is 0 and comes first.
    EXPECT_LT(CompareTaskColumn(undated, soon, tcDueDate, context), 0);
}

}  // namespace

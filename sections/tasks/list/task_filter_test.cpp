// The task list's row tests as one table of cases, the date bounds and the
// counters.
#include "sections/tasks/list/task_filter.h"

#include "sections/tasks/list/task_list_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

namespace {

// Checks the row tests, the date bounds and the counters against twelve fixed tasks around
// Wednesday 16 December 2026, the day TestToday() gives. The table test builds a filter for each
// case, runs the tasks through TaskPassesFilter and compares the subjects in fixture order. The
// counter test skips the filter and counts all twelve. Changing a task here therefore changes
// expected lists and totals further down.
std::vector<TTaskNodeData> fixture()
{
    return {
        TestTask(1, "last month open", "In Progress", TestDay(2026, 11, 20)),
        TestTask(2, "last month done", "Completed", TestDay(2026, 11, 20), true),
        TestTask(3, "this week", "Not Started", TestDay(2026, 12, 18, 9, 0)),
        TestTask(4, "today", "Waiting on someone", TestDay(2026, 12, 16, 15, 0)),
        TestTask(5, "yesterday 10", "Waiting for something", TestDay(2026, 12, 15, 10, 0)),
        TestTask(6, "yesterday 0", "Deferred", TestDay(2026, 12, 15)),
        TestTask(7, "next month", "Not Started", TestDay(2027, 1, 10)),
        TestTask(8, "no due", "Not Started"),
        TestTask(9, "empty status", "", TestDay(2027, 1, 10)),
        TestTask(10, "waiting", "Waiting"),
        TestTask(11, "done this week", "Completed", TestDay(2026, 12, 18), true),
        TestTask(12, "early this month", "Deferred", TestDay(2026, 12, 2)),
    };
}

// The subjects keep the fixture's order, because nothing is sorted here; the expected lists in the
// table must follow that order too.
QStringList listed(const TTaskFilter& Filter)
{
    const TTaskDateBounds bounds = TaskDateBounds(TestToday());
    QStringList subjects;
    for (const TTaskNodeData& task : fixture())
        if (TaskPassesFilter(task, Filter, bounds))
            subjects << task.Subject;
    return subjects;
}

// The array length is written as 6, so the assignment to f.Statuses compiles only while
// kTaskStatusCount is 6.
TTaskFilter filter(int Tab, int Due, bool NoDue, bool Overdue, std::array<bool, 6> Statuses = {1, 1, 1, 1, 1, 1})
{
    TTaskFilter f;
    f.Tab = Tab;
    f.Due = Due;
    f.IncludeNoDueDate = NoDue;
    f.IncludeOverdue = Overdue;
    f.Statuses = Statuses;
    return f;
}

TEST(TaskFilter, BoundsRunFromMondayToSundayAndOverTheMonth)
{
    // Three quarters of a day makes it 18:00, which shows that the time is cut off before the
    // bounds are worked out.
    const TTaskDateBounds bounds = TaskDateBounds(TestToday() + 0.75);
    EXPECT_EQ(bounds.Today, TestToday());
    EXPECT_EQ(bounds.WeekStart, TestDay(2026, 12, 14));
    // The end of the week is checked from both sides: after Sunday 23:59 but before Monday 00:00.
    // An exact comparison would depend on how the last millisecond is rounded.
    EXPECT_LT(bounds.WeekEnd, TestDay(2026, 12, 21));
    EXPECT_GT(bounds.WeekEnd, TestDay(2026, 12, 20, 23, 59));
    EXPECT_EQ(bounds.MonthStart, TestDay(2026, 12, 1));
    EXPECT_GT(bounds.MonthEnd, TestDay(2026, 12, 31, 23, 59));
    EXPECT_LT(bounds.MonthEnd, TestDay(2027, 1, 1));
    // A Sunday still belongs to the week that began on Monday.
    EXPECT_EQ(TaskDateBounds(TestDay(2026, 12, 20)).WeekStart, TestDay(2026, 12, 14));
    // Monday is day 2, and (2 + 5) % 7 = 0, so the week starts on the day itself.
    EXPECT_EQ(TaskDateBounds(TestDay(2026, 12, 14)).WeekStart, TestDay(2026, 12, 14));
}

TEST(TaskFilter, TableOfCases)
{
    // Each case gives the tab, the due-date item, the two include switches and, where it matters,
    // the status items. The row test does not compare Done with the tab: "done this week" is
    // expected on tab 1. The task "waiting" has an unknown status and no due date, so it appears
    // only on the completed tab's case, where status items do not apply and tasks without a date
    // are included.
    struct Case {
        const char* Name;
        TTaskFilter Filter;
        QStringList Subjects;
    } cases[] = {
        {"defaults", filter(0, tdAll, true, true),
         {"last month open", "last month done", "this week", "today", "yesterday 10", "yesterday 0", "next month",
          "no due", "empty status", "done this week", "early this month"}},
        // Overdue included: an open task due last month comes in, a done one not.
        {"week with overdue", filter(0, tdThisWeek, true, true),
         {"last month open", "this week", "today", "yesterday 10", "yesterday 0", "no due", "done this week",
          "early this month"}},
        {"week alone", filter(0, tdThisWeek, false, false),
         {"this week", "today", "yesterday 10", "yesterday 0", "done this week"}},
        {"today alone", filter(0, tdToday, false, false), {"today"}},
        // Yesterday at 10:00 is overdue under whole days.
        {"today with overdue", filter(0, tdToday, false, true),
         {"last month open", "today", "yesterday 10", "yesterday 0", "early this month"}},
        {"month", filter(1, tdThisMonth, false, false),
         {"this week", "today", "yesterday 10", "yesterday 0", "done this week", "early this month"}},
        // An empty status is listed whatever status items are checked.
        {"not started only", filter(0, tdAll, true, false, {1, 0, 0, 0, 0, 0}),
         {"this week", "next month", "no due", "empty status"}},
        {"no status, overdue admitted", filter(1, tdAll, true, true, {0, 0, 0, 0, 0, 0}),
         {"last month open", "yesterday 10", "yesterday 0", "empty status", "early this month"}},
        // The Completed and Closed tabs ignore the status items.
        {"completed tab", filter(2, tdAll, true, false, {0, 0, 0, 0, 0, 0}),
         {"last month open", "last month done", "this week", "today", "yesterday 10", "yesterday 0", "next month",
          "no due", "empty status", "waiting", "done this week", "early this month"}},
        {"closed tab, week", filter(3, tdThisWeek, false, false, {0, 0, 0, 0, 0, 0}),
         {"this week", "today", "yesterday 10", "yesterday 0", "done this week"}},
    };
    // The case's name is added to the message, since the line number is the same for every case.
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.Filter), c.Subjects) << c.Name;
    EXPECT_TRUE(TaskStatusItemsEnabled(0));
    EXPECT_TRUE(TaskStatusItemsEnabled(1));
    EXPECT_FALSE(TaskStatusItemsEnabled(2));
    EXPECT_FALSE(TaskStatusItemsEnabled(3));
}

TEST(TaskFilter, CountersCountTheListedRows)
{
    TTaskCounters counters;
    for (const TTaskNodeData& task : fixture())
        counters.Count(task, TestToday());
    EXPECT_EQ(counters.Items, 12);
    // These add up to 10, not 12: the task with an empty status and the one with "Waiting" match
    // none of the six.
    EXPECT_EQ(counters.Statuses, (std::array<int, 6>{3, 1, 2, 1, 1, 2}));
    // The four are tasks 1, 5, 6 and 12. Task 2 is just as late as task 1 but done, so it does not
    // count.
    EXPECT_EQ(counters.Overdue, 4);
    counters.Reset();
    EXPECT_EQ(counters.Items, 0);
}

}  // namespace

// The row tests of the task list and its counters. A row read from the list
// statement is shown when it passes the status test of the task tab and
// the status items, then the due-date test of the date items, or when it is
// an overdue open task while "Always Include Overdue Tasks" is checked. The
// counters count every row shown. Today is given, so the tests need no
// clock.
#pragma once

#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_node_data.h"

#include <array>

// The task tabs (TaskTabs' Tag).
enum TTaskTab { ttAllTasks = 0, ttOpen = 1, ttCompleted = 2, ttClosed = 3 };
// The due-date items by their tags; exactly one is checked.
enum TTaskDueFilter { tdThisMonth = 0, tdThisWeek = 1, tdToday = 2, tdAll = 3 };

struct TTaskFilter {
    int Tab = ttAllTasks;
    // The six status items in the order of TaskStatusTexts().
    std::array<bool, kTaskStatusCount> Statuses{true, true, true, true, true, true};
    int Due = tdAll;
    bool IncludeNoDueDate = true;
    bool IncludeOverdue = true;
};

// The bounds the due-date test uses: this week from Monday 00:00 to the end
// of Sunday, this month's first and last moments, and today's.
struct TTaskDateBounds {
    TDateTime Today = 0;
    TDateTime WeekStart = 0, WeekEnd = 0;
    TDateTime MonthStart = 0, MonthEnd = 0;
    TDateTime TodayStart = 0, TodayEnd = 0;
};
TTaskDateBounds TaskDateBounds(TDateTime Today);

// Whether the status items apply: only on the "All Tasks" and "Open" tabs.
bool TaskStatusItemsEnabled(int Tab);
// Whether the row is listed.
bool TaskPassesFilter(const TTaskNodeData& Task, const TTaskFilter& Filter, const TTaskDateBounds& Bounds);

// The status bar's counters.
struct TTaskCounters {
    int Items = 0;
    std::array<int, kTaskStatusCount> Statuses{};
    int Overdue = 0;

    void Reset() { *this = TTaskCounters(); }
    // Counts one listed row.
    void Count(const TTaskNodeData& Task, TDateTime Today);
};

// The task list's row tests and counters (see task_filter.h).
#include "sections/tasks/list/task_filter.h"

#include <cmath>

namespace {

// Decides which tasks are listed and tallies them. TaskDateBounds turns a given day into inclusive
// ranges, which TaskPassesFilter uses after the status test; an overdue task can still enter when
// either test fails. TTaskCounters::Count does no filtering itself, so callers pass it only the
// rows they list. Dates are day numbers with the time as a fraction.
constexpr double kLastMoment = 86399999.0 / 86400000.0;  // 23:59:59.999

bool within(TDateTime Value, TDateTime From, TDateTime To) { return Value >= From && Value <= To; }

bool statusPasses(const TTaskNodeData& Task, const TTaskFilter& Filter)
{
    if (!TaskStatusItemsEnabled(Filter.Tab) || Task.Status.isEmpty())
        return true;
    // A text outside the known statuses gives a negative index and fails here; an empty one has
    // already passed above.
    const int index = TaskStatusIndex(Task.Status);
    return index >= 0 && Filter.Statuses[size_t(index)];
}

bool duePasses(const TTaskNodeData& Task, const TTaskFilter& Filter, const TTaskDateBounds& Bounds)
{
    // Values up to 1, such as 0, 0.5 or -3, count as no due date, and the chosen period is then
    // not looked at.
    if (Task.DueDate <= 1)
        return Filter.IncludeNoDueDate;
    if (within(Task.DueDate, Bounds.MonthStart, Bounds.MonthEnd) && Filter.Due == tdThisMonth)
        return true;
    if (within(Task.DueDate, Bounds.WeekStart, Bounds.WeekEnd) && Filter.Due == tdThisWeek)
        return true;
    if (within(Task.DueDate, Bounds.TodayStart, Bounds.TodayEnd) && Filter.Due == tdToday)
        return true;
    return Filter.Due == tdAll;
}

}  // namespace

TTaskDateBounds TaskDateBounds(TDateTime Today)
{
    TTaskDateBounds bounds;
    const TDateTime today = std::floor(Today);
    bounds.Today = today;
    // DayOfWeek: 1 Sunday .. 7 Saturday; weeks run Monday to Sunday.
    const int sinceMonday = (DayOfWeek(today) + 5) % 7;
    // Wednesday is day 4: (4 + 5) % 7 = 2 days back. Sunday is day 1 and goes back 6.
    bounds.WeekStart = today - sinceMonday;
    bounds.WeekEnd = bounds.WeekStart + 6 + kLastMoment;
    const DateParts parts = DecodeDate(today);
    bounds.MonthStart = EncodeDate(parts.year, parts.month, 1);
    bounds.MonthEnd = EncodeDate(parts.year, parts.month, DaysInMonth(parts.year, parts.month)) + kLastMoment;
    bounds.TodayStart = today;
    bounds.TodayEnd = today + kLastMoment;
    return bounds;
}

bool TaskStatusItemsEnabled(int Tab) { return Tab == ttAllTasks || Tab == ttOpen; }

bool TaskPassesFilter(const TTaskNodeData& Task, const TTaskFilter& Filter, const TTaskDateBounds& Bounds)
{
    bool passed = statusPasses(Task, Filter);
    if (passed)
        passed = duePasses(Task, Filter, Bounds);
    // An overdue open task comes in whatever the other tests said.
    if (!passed && Filter.IncludeOverdue && TaskIsOverdue(Task, Bounds.Today))
        passed = true;
    return passed;
}

void TTaskCounters::Count(const TTaskNodeData& Task, TDateTime Today)
{
    ++Items;
    if (TaskIsOverdue(Task, Today))
        ++Overdue;
    const int index = TaskStatusIndex(Task.Status);
    // An empty or unknown status adds to Items only, so the status counts can sum to less than
    // Items.
    if (index >= 0)
        ++Statuses[size_t(index)];
}

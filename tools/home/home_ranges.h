// The date ranges the home page's appointment and task filters choose by
// kind (0 .. 17, named by DateFilterName): each kind gives its first and last
// day from today, the calendar window's selected and shown days and the
// week's first day. A range runs from the start of its first day to the end
// of its last; the panels query [First, End) with End the start of the day
// after the last. Plain code: the dashboard builders (home_panels.h) and the
// tests call it.
#pragma once

#include "base/datetime/datetime.h"

namespace home {

// What the calendar window shows of its dates while it is open.
struct TCalendarDays {
    bool Open = false;
    // The selected days (first to last); none selected when HasSelection is off.
    bool HasSelection = false;
    TDateTime FirstSelected = 0, LastSelected = 0;
    // The first and last day of its date navigator.
    TDateTime FirstShown = 0, LastShown = 0;
};

// Which filter a range is for: kinds 0 to 2 differ between them.
enum class TRangeUse { Appointments, Tasks };

struct TDateRange {
    // False: the kind sets no condition (tasks, kind 0).
    bool Limited = false;
    // True: nothing lies in the range (tasks, kind 1 with the calendar open
    // and no day selected; a kind outside 0 .. 17).
    bool Nothing = false;
    TDateTime First = 0;    // the start of the first day
    TDateTime LastDay = 0;  // the last day (whole)
    // The start of the day after the last: the range is [First, End).
    TDateTime End() const { return LastDay + 1; }
};

// The range of Kind for Use on Today (a whole day). WeekStart is the
// locale's first day of the week, 1 Monday .. 7 Sunday.
TDateRange HomeDateRange(int Kind, TRangeUse Use, TDateTime Today, const TCalendarDays& Calendar, int WeekStart);

}  // namespace home

// The home page's date ranges (see home_ranges.h).
#include "tools/home/home_ranges.h"

namespace home {
namespace {

// Turns a filter kind into a range of whole days, by plain date arithmetic with no state.
// HomeDateRange cuts today to its date and picks the kind's case; days() cuts both bounds the same
// way and marks the range as limited. An empty result and an unlimited one are kept apart, since
// nothing() sets both flags and a default range sets neither.
TDateRange days(TDateTime First, TDateTime Last)
{
    TDateRange range;
    range.Limited = true;
    range.First = DateOf(First);
    range.LastDay = DateOf(Last);
    return range;
}

TDateRange thisMonth(TDateTime Today)
{
    const DateParts parts = DecodeDate(Today);
    return days(EncodeDate(parts.year, parts.month, 1),
                EncodeDate(parts.year, parts.month, DaysInMonth(parts.year, parts.month)));
}

TDateRange nothing()
{
    TDateRange range;
    range.Limited = true;
    range.Nothing = true;
    return range;
}

}  // namespace

TDateRange HomeDateRange(int Kind, TRangeUse Use, TDateTime Today, const TCalendarDays& Calendar, int WeekStart)
{
    const TDateTime today = DateOf(Today);
    const bool tasks = Use == TRangeUse::Tasks;
    switch (Kind) {
    case 0: {
        if (tasks)
            return {};
        TDateRange range = thisMonth(today);
        // Day number 1 instead of the month's first, so earlier appointments stay in while the end
        // remains the month's last day.
        range.First = 1;
        return range;
    }
    case 1:
        if (!tasks || !Calendar.Open)
            return days(today, today);
        // An open calendar without a selection matches no task; it does not fall back to today.
        if (!Calendar.HasSelection)
            return nothing();
        return days(Calendar.FirstSelected, Calendar.LastSelected);
    case 2:
        if (!tasks)
            return days(today, today);
        if (!Calendar.Open)
            return thisMonth(today);
        return days(Calendar.FirstShown, Calendar.LastShown);
    case 3: return thisMonth(today);
    case 4: {
        // DayOfWeek counts 1 Sunday .. 7 Saturday; WeekStart 1 Monday .. 7 Sunday.
        const int weekday = (DayOfWeek(today) + 5) % 7 + 1;  // 1 Monday .. 7 Sunday
        // Friday 14 March 2031 is weekday 5: WeekStart 1 goes back 4 days to the 10th. Adding 7
        // keeps the remainder from turning negative.
        const int back = (weekday - WeekStart + 7) % 7;
        return days(today - back, today - back + 6);
    }
    case 5: return days(today, today);
    case 6: return days(today - 1, today);
    case 7: return days(today, today + 1);
    case 8: return days(today - 1, today + 1);
    case 9: return days(today, today + 7);
    case 10: return days(today, today + 14);
    case 11: return days(today, today + 21);
    case 12: return days(today - 1, today + 7);
    case 13: return days(today - 1, today + 14);
    case 14: return days(today - 1, today + 21);
    // Plus or minus n days: from n days ago to n days ahead, as the names say.
    case 15: return days(today - 7, today + 7);
    case 16: return days(today - 14, today + 14);
    case 17: return days(today - 21, today + 21);
    default: return nothing();
    }
}

}  // namespace home

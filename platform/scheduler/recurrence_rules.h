// The meaning of a recurrence record (recurrence_info.h): which days a series
// falls on. This is the program's own reading of the record, kept stable
// because stored rows depend on it:
//
// - kind 0 daily: day type 2 every weekday (Monday to Friday); otherwise
//   every Periodicity days;
// - kind 1 weekly: every Periodicity weeks on the occur days (bit 0 Sunday
//   .. bit 6 Saturday), weeks starting on Monday (kRecurrenceWeekStart)
//   whatever start of week the user's views show, so a series keeps its
//   days when that setting changes;
// - kind 2 monthly: day type 0 the day DayNumber of every Periodicity
//   months, a month without that day skipped; another day type the ordinal
//   DayNumber (1 to 4, 5 the last) of that day type (1 day, 2 weekday,
//   3 weekend day, 4..10 Sunday..Saturday) in every Periodicity months;
// - kind 3 yearly: in the month Periodicity (1 to 12) every YearPeriodicity
//   years, the day chosen as for monthly.
//
// The series starts on the record's start day, at the pattern event's time
// of day, each occurrence as long as the pattern event. It ends after
// OccurrenceCount occurrences when that is above 0, else on the Finish day
// (inclusive) when that is above 0, else never. Occurrences are counted from
// 0 (the recurrence index). A record that describes nothing (a period of 0,
// a weekly series without a day, a month outside 1 to 12, a day number out
// of range) gives no occurrence. No date past the year 9999 is ever tried,
// so even a day that never comes ends the walk.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/recurrence_info.h"

#include <vector>

// The first day of a weekly series' weeks (1 Sunday .. 7 Saturday): Monday,
// as in an iCalendar rule without WKST.
constexpr int kRecurrenceWeekStart = 2;

struct TOccurrence {
    int Index = 0;
    TDateTime Start = 0;
    TDateTime Finish = 0;
    bool operator==(const TOccurrence&) const = default;
};

// Whether the record can give an occurrence at all.
bool RecurrenceDescribesSomething(const TRecurrenceInfo& Info);

// Walks a series' occurrences in order, from the first.
class TRecurrenceCursor {
public:
    // PatternStart and PatternFinish: the pattern event's times (the time of
    // day and the length of every occurrence). The views' start of week
    // plays no part: a weekly series' weeks start on kRecurrenceWeekStart.
    TRecurrenceCursor(const TRecurrenceInfo& Info, TDateTime PatternStart, TDateTime PatternFinish);
    // The next occurrence that starts before Before; False (and the cursor
    // stays where it is) when the series ends first or the next one starts
    // at or after Before.
    bool Next(TOccurrence& Occurrence, TDateTime Before);

private:
    void fillPeriod();
    TRecurrenceInfo FInfo;
    bool FValid;
    int FFirstDay;
    int FLastDay;  // inclusive; INT_MAX without an end date
    TDateTime FTime;
    TDateTime FLength;
    int FWeekStart;
    int FPeriod = 0;  // periods walked so far
    long long FPeriodBase = 0;  // the earliest day of the period walked last
    std::vector<int> FDays;  // the days of the current period still to give
    size_t FNextDay = 0;
    int FIndex = 0;
    bool FEnded = false;
};

// The occurrences that overlap [From, To) by the store's rule (start before
// To and finish after From; one of no length when its start lies in it).
std::vector<TOccurrence> OccurrencesBetween(const TRecurrenceInfo& Info, TDateTime PatternStart,
                                            TDateTime PatternFinish, TDateTime From, TDateTime To);

// A row that stands in for one occurrence of a series: deleted (no
// occurrence), or replaced by an event of its own times.
struct TRecurrenceException {
    int Index = 0;
    bool Deleted = true;
    TDateTime Start = 0;
    TDateTime Finish = 0;
};

// What a series shows in [From, To): its occurrences without those the
// exceptions delete or replace, and the replacements that overlap the range
// (with their own times), ordered by start, then index.
std::vector<TOccurrence> SeriesOccurrencesBetween(const TRecurrenceInfo& Info, TDateTime PatternStart,
                                                  TDateTime PatternFinish, TDateTime From, TDateTime To,
                                                  const std::vector<TRecurrenceException>& Exceptions);
// Whether an event [Start, Finish) overlaps [From, To) by the store's rule.
bool SpanOverlaps(TDateTime Start, TDateTime Finish, TDateTime From, TDateTime To);

// The meaning of a recurrence record (see recurrence_rules.h).
#include "platform/scheduler/recurrence_rules.h"

#include "platform/scheduler/month_view_layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int kLastOrdinal = 5;  // "last"
constexpr int kDayTypeAnyDay = 1;
constexpr int kDayTypeWeekday = 2;
constexpr int kDayTypeWeekendDay = 3;
// Day types 4 to 10 run in the order of DayOfWeek's 1 to 7, so one subtraction maps them.
constexpr int kDayTypeSunday = 4;
constexpr int kDayTypeSaturday = 10;

int lastSupportedDay()
{
    // Worked out once, at the first call. It bounds each walk, with or without an end date.
    static const int day = static_cast<int>(EncodeDate(9999, 12, 31));
    return day;
}

bool isWeekend(int Day)
{
    const int dow = DayOfWeek(Day);
    return dow == 1 || dow == 7;
}

bool dayTypeMatches(int DayType, int Day)
{
    switch (DayType) {
    case kDayTypeAnyDay:
        return true;
    case kDayTypeWeekday:
        return !isWeekend(Day);
    case kDayTypeWeekendDay:
        return isWeekend(Day);
    default:
        // Day type 6 gives 6 - 4 + 1 = 3, a Tuesday.
        return DayOfWeek(Day) == DayType - kDayTypeSunday + 1;
    }
}

// The day a monthly or yearly pattern picks in a month, or 0 when the month
// has none (a day number past its end).
int dayInMonth(const TRecurrenceInfo& Info, int Year, int Month)
{
    const int days = DaysInMonth(Year, Month);
    const int first = static_cast<int>(EncodeDate(Year, Month, 1));
    // Day 31 in April gives 0, so the month is skipped rather than moved to its last day.
    if (Info.DayType == kRecurrenceDayTypeDay)
        return Info.DayNumber <= days ? first + Info.DayNumber - 1 : 0;
    if (Info.DayNumber == kLastOrdinal) {
        // Searching backwards makes the first match the last one of the month, whether that is the
        // fourth or the fifth.
        for (int day = first + days - 1; day >= first; --day)
            if (dayTypeMatches(Info.DayType, day))
                return day;
        return 0;
    }
    int seen = 0;
    // The count goes up only on a matching day, because && stops before ++seen otherwise. For the
    // second Tuesday of March 2026, the 3rd makes it 1 and the 10th makes it 2 and is returned.
    for (int day = first; day < first + days; ++day)
        if (dayTypeMatches(Info.DayType, day) && ++seen == Info.DayNumber)
            return day;
    // A month has at least 28 days, so an ordinal of 1 to 4 of a valid day type is found before
    // this point.
    return 0;
}

// DayNumber has two meanings: a day of the month (1 to 31) for day type 0, otherwise an ordinal (1
// to 5).
bool dayChoiceValid(const TRecurrenceInfo& Info)
{
    if (Info.DayType == kRecurrenceDayTypeDay)
        return Info.DayNumber >= 1 && Info.DayNumber <= 31;
    return Info.DayType >= kDayTypeAnyDay && Info.DayType <= kDayTypeSaturday && Info.DayNumber >= 1
           && Info.DayNumber <= kLastOrdinal;
}

// The limit is one past the last day so that a time within that day still passes. The range also
// keeps the constructor's cast of the start to int from overflowing.
bool finiteDay(double Value) { return std::isfinite(Value) && Value >= 0 && Value <= lastSupportedDay() + 1; }

}  // namespace

bool RecurrenceDescribesSomething(const TRecurrenceInfo& Info)
{
    // Finish need only be finite, since zero and negative values mean no end date.
    if (!finiteDay(Info.Start) || !std::isfinite(Info.Finish))
        return false;
    switch (Info.Kind) {
    case rkDaily:
        // The weekday pattern steps one day at a time and does not read Periodicity, so a period
        // of 0 is fine there.
        return Info.DayType == kDayTypeWeekday || Info.Periodicity > 0;
    case rkWeekly:
        return Info.Periodicity > 0 && (Info.OccurDays & kEveryDayOfWeek) != 0;
    case rkMonthly:
        return Info.Periodicity > 0 && dayChoiceValid(Info);
    case rkYearly:
        // For a yearly record Periodicity is the month and YearPeriodicity is the step.
        return Info.Periodicity >= 1 && Info.Periodicity <= 12 && Info.YearPeriodicity > 0 && dayChoiceValid(Info);
    default:
        return false;
    }
}

// FValid is set before FFirstDay, which depends on it: flooring and casting a start that is not a
// number would be undefined. A pattern that finishes before it starts gets length 0.
TRecurrenceCursor::TRecurrenceCursor(const TRecurrenceInfo& Info, TDateTime PatternStart, TDateTime PatternFinish)
    : FInfo(Info),
      FValid(RecurrenceDescribesSomething(Info)),
      FFirstDay(FValid ? static_cast<int>(std::floor(Info.Start)) : 0),
      FLastDay(INT_MAX),
      FTime(std::isfinite(PatternStart) ? TimeOf(PatternStart) : 0),
      FLength(std::isfinite(PatternFinish - PatternStart) ? std::max(0.0, PatternFinish - PatternStart) : 0),
      FWeekStart(kRecurrenceWeekStart)
{
    // A count above 0 takes precedence, so Finish is then ignored. The minimum is taken before the
    // cast, so a huge Finish cannot overflow int.
    if (FValid && Info.OccurrenceCount <= 0 && Info.Finish > 0)
        FLastDay = static_cast<int>(std::floor(std::min<double>(Info.Finish, lastSupportedDay())));
    FLastDay = std::min(FLastDay, lastSupportedDay());
    // A finish day before the start day ends the series before the first call to Next.
    FEnded = !FValid || FLastDay < FFirstDay;
}

// Works out the days of period number FPeriod, in ascending order, then moves FPeriod on. A period
// may hold no day at all; FPeriodBase still tells Next how far the walk has come. The long long
// arithmetic keeps a large Periodicity from overflowing.
void TRecurrenceCursor::fillPeriod()
{
    FDays.clear();
    FNextDay = 0;
    const long long k = FPeriod;
    long long base = 0;  // the earliest day the period can hold
    switch (FInfo.Kind) {
    case rkDaily:
        if (FInfo.DayType == kDayTypeWeekday) {
            // Each calendar day is a period here, so a Saturday or Sunday leaves FDays empty and
            // Next goes on to the following day.
            base = FFirstDay + k;
            if (base <= FLastDay && !isWeekend(static_cast<int>(base)))
                FDays.push_back(static_cast<int>(base));
        } else {
            base = FFirstDay + k * FInfo.Periodicity;
            if (base <= FLastDay)
                FDays.push_back(static_cast<int>(base));
        }
        break;
    case rkWeekly: {
        // The base is the start of the week, which can lie before the first day. A series starting
        // on a Wednesday has a Monday base, and the FFirstDay test below drops that Monday and
        // Tuesday.
        base = static_cast<long long>(StartOfWeekHolding(FFirstDay, FWeekStart)) + 7 * k * FInfo.Periodicity;
        for (long long day = base; day < base + 7 && day <= FLastDay; ++day) {
            const int bit = 1 << (DayOfWeek(static_cast<int>(day)) - 1);
            if (day >= FFirstDay && (FInfo.OccurDays & bit) != 0)
                FDays.push_back(static_cast<int>(day));
        }
        break;
    }
    case rkMonthly:
    case rkYearly: {
        const DateParts first = DecodeDate(FFirstDay);
        long long year = first.year, month = first.month;
        if (FInfo.Kind == rkMonthly) {
            // Months are counted from 0 so that division carries into the year: from November with
            // a period of 3, 10 + 3 = 13 gives the next year and month 2.
            const long long index = (first.month - 1) + k * FInfo.Periodicity;
            year = first.year + index / 12;
            month = index % 12 + 1;
        } else {
            year = first.year + k * FInfo.YearPeriodicity;
            month = FInfo.Periodicity;
        }
        if (year > 9999) {
            // A base past the last day makes the check at the end set FEnded, without asking
            // EncodeDate for a year above 9999.
            base = static_cast<long long>(lastSupportedDay()) + 1;
            break;
        }
        // The first of the month is the base even if the pattern finds no day in it, so the walk
        // still advances and ends only once a whole month lies past the last day.
        base = static_cast<long long>(EncodeDate(static_cast<int>(year), static_cast<int>(month), 1));
        const int day = dayInMonth(FInfo, static_cast<int>(year), static_cast<int>(month));
        if (day > 0 && day >= FFirstDay && day <= FLastDay)
            FDays.push_back(day);
        break;
    }
    default:
        base = static_cast<long long>(FLastDay) + 1;
    }
    ++FPeriod;
    FPeriodBase = base;
    if (base > FLastDay)
        FEnded = true;
}

bool TRecurrenceCursor::Next(TOccurrence& Occurrence, TDateTime Before)
{
    for (;;) {
        if (FNextDay < FDays.size()) {
            // The count is checked when a day is about to be given, so skipped months and weekends
            // do not use it up.
            if (FInfo.OccurrenceCount > 0 && FIndex >= FInfo.OccurrenceCount) {
                FEnded = true;
                FDays.clear();
                return false;
            }
            const TDateTime start = FDays[FNextDay] + FTime;
            // FNextDay has not moved yet, so a later call offers this same day again.
            if (start >= Before)
                return false;
            ++FNextDay;
            Occurrence.Index = FIndex++;
            Occurrence.Start = start;
            Occurrence.Finish = start + FLength;
            return true;
        }
        if (FEnded)
            return false;
        // A period that cannot start before the limit waits for a later call
        // with a later limit, so an endless series never runs away.
        const int savedPeriod = FPeriod;
        fillPeriod();
        if (FDays.empty()) {
            if (FEnded)
                return false;
            // fillPeriod has already moved FPeriod on; putting it back makes the next call try
            // this period again instead of losing it.
            if (FPeriodBase + FTime >= Before) {
                FPeriod = savedPeriod;
                return false;
            }
            // This loop ends because the base grows with each period until it reaches the limit or
            // passes FLastDay.
            continue;
        }
        // The days are in order, so if the first is too late they all are. They are dropped and
        // built again by the next call.
        if (FDays.front() + FTime >= Before) {
            FPeriod = savedPeriod;
            FDays.clear();
            return false;
        }
    }
}

std::vector<TOccurrence> OccurrencesBetween(const TRecurrenceInfo& Info, TDateTime PatternStart,
                                            TDateTime PatternFinish, TDateTime From, TDateTime To)
{
    std::vector<TOccurrence> result;
    TRecurrenceCursor cursor(Info, PatternStart, PatternFinish);
    TOccurrence occurrence;
    // The walk begins at the first occurrence, not at From, because each index counts from the
    // start of the series. Distant ranges therefore take longer.
    while (cursor.Next(occurrence, To)) {
        if (SpanOverlaps(occurrence.Start, occurrence.Finish, From, To))
            result.push_back(occurrence);
    }
    return result;
}

bool SpanOverlaps(TDateTime Start, TDateTime Finish, TDateTime From, TDateTime To)
{
    // An event of no length starting exactly at From would fail the Finish > From test below, so
    // it has its own rule.
    if (Finish <= Start)
        return Start >= From && Start < To;
    return Start < To && Finish > From;
}

std::vector<TOccurrence> SeriesOccurrencesBetween(const TRecurrenceInfo& Info, TDateTime PatternStart,
                                                  TDateTime PatternFinish, TDateTime From, TDateTime To,
                                                  const std::vector<TRecurrenceException>& Exceptions)
{
    std::vector<TOccurrence> result;
    for (const TOccurrence& occurrence : OccurrencesBetween(Info, PatternStart, PatternFinish, From, To)) {
        // Matching is by index, not by time, so an occurrence is hidden even if its replacement
        // lies outside the range.
        const bool replaced = std::any_of(Exceptions.begin(), Exceptions.end(), [&](const TRecurrenceException& e) {
            return e.Index == occurrence.Index;
        });
        if (!replaced)
            result.push_back(occurrence);
    }
    // This goes through all the exceptions, not just those matched above, so an occurrence moved
    // into the range from outside it is shown too.
    for (const TRecurrenceException& exception : Exceptions)
        if (!exception.Deleted && SpanOverlaps(exception.Start, exception.Finish, From, To))
            result.push_back({exception.Index, exception.Start, exception.Finish});
    std::stable_sort(result.begin(), result.end(), [](const TOccurrence& a, const TOccurrence& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Index < b.Index;
    });
    return result;
}

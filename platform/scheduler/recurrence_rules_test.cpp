// The meaning of the recurrence record: the probe's occurrences against
// python3-dateutil's rrule over ten years, the records that describe
// nothing, endless series cut at the range, the cursor taken up again with a
// later limit, the exceptions, and the English wording.
#include "platform/scheduler/recurrence_rules.h"

#include "testing/support/python_reference.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Starting from Default gives a series with no count and no finish day, so callers see only the
// effect of the days and the period.
TRecurrenceInfo weekly(uint8_t Days, int Every, TDateTime Start)
{
    TRecurrenceInfo info = TRecurrenceInfo::Default(Start);
    info.Kind = rkWeekly;
    info.OccurDays = Days;
    info.Periodicity = Every;
    return info;
}

// The bit is 1 shifted by the day's place counted from Sunday as 0, so Monday is 1 << 1 = 2 and
// Friday 1 << 5 = 32.
constexpr uint8_t kMondayBit = 2, kWednesdayBit = 8, kFridayBit = 32;

TEST(RecurrenceRules, OccurrencesEqualDateutilsRrule)
{
    const ProgramResult result = RunProgram({"/usr/bin/python3", RRULE_CHECK, SCHEDULER_PROBE});
    EXPECT_EQ(result.exitCode, 0) << "python3-dateutil is needed (scripts/test-packages.txt)\n" << result.output;
    // The leading space matters: without it, \"10 differ\" would also match.
    EXPECT_NE(result.output.find(" 0 differ"), std::string::npos) << result.output;
}

TEST(RecurrenceRules, RecordsThatDescribeNothingGiveNoOccurrence)
{
    const TDateTime start = At(2026, 1, 5, 9);
    // Each case breaks one rule of an otherwise valid default record, so a failure points to that
    // rule. Lambdas without captures convert to the plain function pointer.
    struct TCase {
        const char* Name;
        void (*Change)(TRecurrenceInfo&);
    } cases[] = {
        {"period 0", [](TRecurrenceInfo& i) { i.Periodicity = 0; }},
        {"weekly without days", [](TRecurrenceInfo& i) { i.Kind = rkWeekly; i.OccurDays = 0; }},
        {"month 13", [](TRecurrenceInfo& i) { i.Kind = rkYearly; i.Periodicity = 13; }},
        {"day number 0", [](TRecurrenceInfo& i) { i.Kind = rkMonthly; i.DayNumber = 0; }},
        {"ordinal 6", [](TRecurrenceInfo& i) { i.Kind = rkMonthly; i.DayType = 5; i.DayNumber = 6; }},
        {"year period 0", [](TRecurrenceInfo& i) { i.Kind = rkYearly; i.Periodicity = 2; i.YearPeriodicity = 0; }},
        {"kind 9", [](TRecurrenceInfo& i) { i.Kind = 9; }},
        {"start not a number", [](TRecurrenceInfo& i) { i.Start = std::nan(""); }},
    };
    for (const TCase& c : cases) {
        TRecurrenceInfo info = TRecurrenceInfo::Default(start);
        c.Change(info);
        EXPECT_FALSE(RecurrenceDescribesSomething(info)) << c.Name;
        // The walk is tested as well as the check, since the cursor must cope with the same bad
        // values, such as a start that is not a number. The range runs from ten days before the
        // start to about ten years after it.
        EXPECT_TRUE(OccurrencesBetween(info, start, start + 0.04, start - 10, start + 3650).empty()) << c.Name;
    }
}

TEST(RecurrenceRules, AnEndlessSeriesStopsAtTheRangeAndGoesOnLater)
{
    const TDateTime start = At(2026, 1, 5, 9);
    TRecurrenceInfo info = weekly(kMondayBit | kWednesdayBit | kFridayBit, 1, start);
    // January 5, 2026 is a Monday. The first week uses up indexes 0 to 2 on the 5th, 7th and 9th,
    // so the range asked for holds 3 to 5 on the 12th, 14th and 16th. This shows that the index
    // counts from the series start, not from the range.
    const auto week = OccurrencesBetween(info, start, start + 1.0 / 24, At(2026, 1, 12), At(2026, 1, 19));
    ASSERT_EQ(week.size(), 3u);
    EXPECT_EQ(week[0], (TOccurrence{3, At(2026, 1, 12, 9), At(2026, 1, 12, 10)}));
    EXPECT_EQ(week[2].Index, 5);

    TRecurrenceCursor cursor(info, start, start + 1.0 / 24);
    TOccurrence o;
    ASSERT_TRUE(cursor.Next(o, At(2026, 1, 8)));
    EXPECT_EQ(o.Index, 0);
    ASSERT_TRUE(cursor.Next(o, At(2026, 1, 8)));
    EXPECT_EQ(o.Start, At(2026, 1, 7, 9));
    // The next occurrence is on the 9th, past the limit of the 8th. The refusal must not use up
    // index 2, which the next call expects.
    EXPECT_FALSE(cursor.Next(o, At(2026, 1, 8)));
    // A later limit takes up where the walk stopped.
    ASSERT_TRUE(cursor.Next(o, At(2026, 1, 30)));
    EXPECT_EQ(o, (TOccurrence{2, At(2026, 1, 9, 9), At(2026, 1, 9, 10)}));

    // A day that never comes ends the walk (the year 9999 at the latest).
    TRecurrenceInfo never = TRecurrenceInfo::Default(start);
    // Day 30 of month 2 passes the validity check, as 30 is within 1 to 31, but dayInMonth gives 0
    // for it each year. Only the limit or the last supported day can stop such a walk.
    never.Kind = rkYearly;
    never.Periodicity = 2;
    never.DayNumber = 30;
    EXPECT_TRUE(OccurrencesBetween(never, start, start, start, 2958465).empty());
}

TEST(RecurrenceRules, CountAndFinishEndTheSeries)
{
    const TDateTime start = At(2026, 3, 2, 8, 30);
    TRecurrenceInfo info = TRecurrenceInfo::Default(start);
    // Every second day from March 2 gives the 2nd, 4th, 6th and 8th, so a count of 4 ends on the
    // 8th although the finish day is the 3rd.
    info.Periodicity = 2;
    info.OccurrenceCount = 4;
    info.Finish = At(2026, 3, 3);  // ignored while a count is set
    // Start and finish are equal here, so these occurrences have no length and go through the
    // separate branch of SpanOverlaps.
    auto all = OccurrencesBetween(info, start, start, start - 1, start + 100);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back().Start, At(2026, 3, 8, 8, 30));
    info.OccurrenceCount = 0;
    // The limit is compared by whole day, so the occurrence at 8:30 on the 6th is kept although
    // Finish is midnight of that day. The days are the 2nd, 4th and 6th.
    info.Finish = At(2026, 3, 6);  // the finish day counts
    all = OccurrencesBetween(info, start, start, start - 1, start + 100);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.back().Start, At(2026, 3, 6, 8, 30));
}

TEST(RecurrenceRules, ExceptionsRemoveAndReplaceOccurrences)
{
    const TDateTime start = At(2026, 1, 5, 9);
    const TRecurrenceInfo info = weekly(kMondayBit | kWednesdayBit | kFridayBit, 1, start);
    // Without exceptions the range holds indexes 0 to 5. Index 2 is deleted, 4 moves to the
    // afternoon of its own day, and 8, due on January 23, is moved to March and so shows nowhere.
    const std::vector<TRecurrenceException> exceptions = {
        {2, true, 0, 0},
        {4, false, At(2026, 1, 14, 14), At(2026, 1, 14, 15)},
        {8, false, At(2026, 3, 1, 9), At(2026, 3, 1, 10)},  // moved out of the range
    };
    const auto shown = SeriesOccurrencesBetween(info, start, start + 1.0 / 24, At(2026, 1, 5), At(2026, 1, 17),
                                                exceptions);
    std::vector<int> indexes;
    for (const TOccurrence& o : shown)
        indexes.push_back(o.Index);
    EXPECT_EQ(indexes, (std::vector<int>{0, 1, 3, 4, 5}));
    // Index 4 keeps its place between 3 and 5 but carries the replacement's time, not the
    // pattern's 9:00.
    EXPECT_EQ(shown[3].Start, At(2026, 1, 14, 14));
}

TEST(RecurrenceText, WordsEveryKindOfPattern)
{
    // These records rely on the struct's own defaults: daily, period 1, all days. The start stays
    // 0, since the wording does not read it.
    TRecurrenceInfo daily;
    daily.Periodicity = 3;
    TRecurrenceInfo weekday;
    weekday.DayType = 2;
    TRecurrenceInfo everyDay;
    TRecurrenceInfo twoWeeks = weekly(kMondayBit | kWednesdayBit | kFridayBit, 2, 0);
    TRecurrenceInfo mondayFriday = weekly(kMondayBit | kFridayBit, 1, 0);
    TRecurrenceInfo oneDay = weekly(kWednesdayBit, 1, 0);
    TRecurrenceInfo lastWeekday;
    lastWeekday.Kind = rkMonthly;
    lastWeekday.DayType = 2;
    lastWeekday.DayNumber = 5;
    // Copied from a monthly record, so only the day type, day number and period need changing.
    TRecurrenceInfo day12 = lastWeekday;
    day12.DayType = 0;
    day12.DayNumber = 12;
    day12.Periodicity = 3;
    TRecurrenceInfo secondTuesdayOfMarch;
    secondTuesdayOfMarch.Kind = rkYearly;
    secondTuesdayOfMarch.Periodicity = 3;
    // Day type 6 is Tuesday, as 4 stands for Sunday.
    secondTuesdayOfMarch.DayType = 6;
    secondTuesdayOfMarch.DayNumber = 2;
    TRecurrenceInfo february14;
    february14.Kind = rkYearly;
    february14.Periodicity = 2;
    february14.DayNumber = 14;
    // A month outside 1 to 12 has an empty name, hence the two spaces in the expected text.
    TRecurrenceInfo noMonth = february14;
    noMonth.Periodicity = 13;
    TRecurrenceInfo unknown;
    unknown.Kind = 5;
    const std::pair<TRecurrenceInfo, const char*> table[] = {
        {daily, "every 3 days"},
        {weekday, "every weekday"},
        {everyDay, "every day"},
        {twoWeeks, "every 2 weeks on Monday, Wednesday and Friday"},
        {mondayFriday, "every Monday and Friday"},
        {oneDay, "every Wednesday"},
        {lastWeekday, "the last weekday of every month"},
        {day12, "day 12 of every 3 months"},
        {secondTuesdayOfMarch, "the second Tuesday of March"},
        {february14, "every February 14"},
        {noMonth, "every  14"},
        {unknown, ""},
    };
    // Day and month names come from the default QLocale, so the expected texts hold only where
    // that locale is English.
    for (const auto& [info, text] : table)
        EXPECT_EQ(RecurrencePatternText(info).toStdString(), text);
}

}  // namespace

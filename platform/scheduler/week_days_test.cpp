// The days of the week of the calendar's grids at the edges of the dates the
// calendar allows, with every start of the week: the weekday of days beyond
// 1 January of year 1 and 31 December 9999, and every view and the date
// navigator painted there (a day-name table read outside its seven entries
// shows under the undefined-behaviour checker of the sanitizer build).
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/date_navigator.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(WeekDays, DaysBeyondTheCalendarsDatesKeepTheWeekGoing)
{
    // Python: date(1, 1, 1).isoweekday() == 1 (Monday), date(9999, 12, 31)
    // .isoweekday() == 5 (Friday), date(2026, 12, 25) Friday.
    const TDateTime first = At(1, 1, 1);
    const TDateTime last = At(9999, 12, 31);
    EXPECT_EQ(WeekDayOf(first), 2);
    EXPECT_EQ(WeekDayOf(last), 6);
    EXPECT_EQ(WeekDayOf(At(2026, 12, 25)), 6);
    for (int offset = 0; offset < 21; ++offset) {
        EXPECT_EQ(WeekDayIndexOf(first - offset), ((1 - offset) % 7 + 7) % 7) << "1 January 1 - " << offset;
        EXPECT_EQ(WeekDayIndexOf(last + offset), (5 + offset) % 7) << "31 December 9999 + " << offset;
    }
    // A time of day belongs to its day; before day 0 the whole part is the
    // day and the fraction its time.
    EXPECT_EQ(WeekDayOf(At(2026, 12, 25) + 0.75), 6);
    EXPECT_EQ(WeekDayOf(-1.25), WeekDayOf(-1));
    // The dates of those days continue the calendar: year 0 is a leap year.
    const DateParts before = DecodeAnyDate(first - 1);
    EXPECT_EQ((std::vector<int>{before.year, before.month, before.day}), (std::vector<int>{0, 12, 31}));
    const DateParts after = DecodeAnyDate(last + 1);
    EXPECT_EQ((std::vector<int>{after.year, after.month, after.day}), (std::vector<int>{10000, 1, 1}));
    EXPECT_EQ(DecodeAnyDate(first - 366).day, 1);
}

TEST(WeekDays, ColumnsFollowTheStartOfTheWeek)
{
    const TDateTime friday = At(2026, 12, 25);
    for (int start = 1; start <= 7; ++start) {
        EXPECT_EQ(WeekDayOfColumn(WeekColumnOf(friday, start), start), 6) << start;
        EXPECT_EQ(WeekDayOfColumn(0, start), start);
        EXPECT_EQ(WeekColumnOf(friday - WeekColumnOf(friday, start), start), 0);
    }
    EXPECT_EQ(NormalisedStartOfWeek(0), 2);
    EXPECT_EQ(NormalisedStartOfWeek(8), 2);
    EXPECT_EQ(WeekColumnOf(friday, 0), WeekColumnOf(friday, 2));
}

TEST(WeekDays, EveryViewPaintsTheFirstAndLastMonthsWithEveryStartOfTheWeek)
{
    TSchedulerStorage storage;
    TSchedulerControl control;
    control.resize(900, 600);
    control.SetStorage(&storage);
    control.SetShowWeekNumbers(true);
    TDateNavigator navigator;
    navigator.SetShowWeekNumbers(true);
    navigator.resize(600, 400);
    for (int start = 1; start <= 7; ++start) {
        control.SetStartOfWeek(start);
        navigator.SetStartOfWeek(start);
        for (const TDateTime edge : {At(1, 1, 1), At(1, 1, 6), At(9999, 12, 26), At(9999, 12, 31)}) {
            SCOPED_TRACE(testing::Message() << "start of week " << start << ", day " << edge);
            for (const TGoToDateMode mode :
                 {TGoToDateMode::OneDay, TGoToDateMode::WorkWeek, TGoToDateMode::Week, TGoToDateMode::Month}) {
                control.GoToDate(edge, mode);
                EXPECT_FALSE(control.grab().isNull());
            }
            control.ShowWeek(edge);
            EXPECT_FALSE(control.grab().isNull());
            control.ShowTimeGrid(edge);
            EXPECT_FALSE(control.grab().isNull());
            control.ShowYear(edge);
            EXPECT_FALSE(control.grab().isNull());
            navigator.SetDate(edge);
            EXPECT_FALSE(navigator.grab().isNull());
            for (int column = 0; column < 7; ++column) {
                const int weekDay = navigator.Model().WeekDayOfColumn(column);
                EXPECT_GE(weekDay, 1);
                EXPECT_LE(weekDay, 7);
            }
            EXPECT_EQ(navigator.Model().WeekDayOfColumn(0), start);
        }
    }
}

}  // namespace

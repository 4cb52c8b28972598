// Day counts, calendar parts and weekdays against Python's datetime module.

#include "base/datetime/datetime.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"


// Python prints the distance from 30 December 1899, the calendar parts and the weekday for each
// sampled day. Its isoweekday has Monday as 1 and Sunday as 7; modulo 7 plus 1 turns that into
// Sunday 1 to Saturday 7, the numbering DayOfWeek is compared with.
TEST(DateTime, DayCountsAndWeekdaysAgreeWithPythonOverTheWholeRange) {
  // Every 97th day from 0001-01-01 to 9999-12-31, plus the ends.
  const std::string output = RunPython(
      "import datetime\n"
      "zero = datetime.date(1899, 12, 30).toordinal()\n"
      "last = datetime.date(9999, 12, 31).toordinal()\n"
      "for n in list(range(1, last, 97)) + [last]:\n"
      "    d = datetime.date.fromordinal(n)\n"
      "    print(n - zero, d.year, d.month, d.day, d.isoweekday() % 7 + 1)\n");
  std::istringstream lines(output);
  int checked = 0;
  long long days;
  int year, month, day, weekday;
  while (lines >> days >> year >> month >> day >> weekday) {
    ASSERT_EQ(EncodeDate(year, month, day), static_cast<double>(days)) << year << "-" << month << "-" << day;
    // The time of day goes away from zero, as for every value before day 0.
    const DateParts parts = DecodeDate(days >= 0 ? days + 0.75 : days - 0.75);
    ASSERT_EQ(parts.year, year);
    ASSERT_EQ(parts.month, month);
    ASSERT_EQ(parts.day, day);
    ASSERT_EQ(DayOfWeek(static_cast<double>(days)), weekday);
    ++checked;
  }
  // The loop also ends quietly on empty or broken output. The full range gives 37652 rows, so a
  // much lower count means that Python did not deliver them.
  EXPECT_GT(checked, 37000) << "python3 did not answer";
}

TEST(DateTime, KnownDaysAndInvalidDates) {
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1899, 12, 31), 1);
  EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
  EXPECT_EQ(DayOfWeek(0), 7);  // a Saturday
  TDateTime unused;
  // 1900 is divisible by 100 but not by 400 and so has no 29 February, while 2000 has one. Years 0
  // and 10000 lie just outside the accepted range.
  struct {
    int year, month, day;
  } bad[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 13, 1}, {2024, 0, 1}, {0, 1, 1}, {10000, 1, 1}, {2024, 4, 31}};
  for (auto& d : bad) EXPECT_FALSE(TryEncodeDate(d.year, d.month, d.day, unused)) << d.year << "-" << d.month;
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, unused));
  EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimesRoundToMillisecondsAndCarryAtMidnight) {
  const TDateTime value = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 999);
  const TimeParts time = DecodeTime(value);
  EXPECT_EQ(time.hour, 23);
  EXPECT_EQ(time.minute, 59);
  EXPECT_EQ(time.second, 59);
  EXPECT_EQ(time.msec, 999);
  // Half a millisecond before midnight is the next day at 00:00:00.000.
  const TDateTime almost = EncodeDate(2024, 2, 29) + 1 - 0.4 / kMSecsPerDay;
  // 0.4 milliseconds before midnight rounds up to midnight, so the date has to move on too;
  // otherwise the value would read as 29 February 00:00, almost a day too early.
  const DateParts next = DecodeDate(almost);
  EXPECT_EQ(next.month, 3);
  EXPECT_EQ(next.day, 1);
  EXPECT_EQ(DecodeTime(almost).hour, 0);
}

TEST(DateTime, ValuesBeforeDayZeroKeepTheTimeAsAbsoluteFraction) {
  // -1.25 is 29 December 1899 06:00 in the day-count convention.
  DateParts date;
  TimeParts time;
  DecodeDateTime(-1.25, date, time);
  EXPECT_EQ(date.year, 1899);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(time.hour, 6);
  // Before day 0 the time is subtracted from the day number, -1 - 0.25, and after it added, 2 +
  // 0.25.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 29}, {6, 0, 0, 0}), -1.25);
  EXPECT_DOUBLE_EQ(EncodeDateTime({1900, 1, 1}, {6, 0, 0, 0}), 2.25);
}

TEST(DateTime, LocalUnixTimeMatchesTheLocalClock) {
  ScopedEnvironment environment;
  // In UTC local time equals Unix time, so the expected values do not depend on the machine's
  // zone.
  environment.Set("TZ", "UTC");
  EXPECT_DOUBLE_EQ(DateTimeFromLocalUnixTime(0), EncodeDate(1970, 1, 1));
  // 90000 seconds are one day and one hour.
  EXPECT_DOUBLE_EQ(DateTimeFromLocalUnixTime(86400 + 3600), EncodeDate(1970, 1, 2) + 1.0 / 24);
  EXPECT_GE(Now(), Today());
  EXPECT_LT(Now() - Today(), 1.0);
}

TEST(DateTime, TheTestClockAnswersExactlyWhatWasSetUntilCleared) {
  // Taken before the test clock is set, as the lower bound for the real clock once it is back.
  const TDateTime real = Now();
  const TDateTime set = EncodeDateTime({2026, 2, 10}, {9, 44, 50, 0});
  SetTestClock(set);
  EXPECT_TRUE(TestClockSet());
  EXPECT_DOUBLE_EQ(Now(), set);
  EXPECT_DOUBLE_EQ(Now(), set);  // it does not run on
  EXPECT_DOUBLE_EQ(Today(), EncodeDate(2026, 2, 10));
  // The test clock would otherwise keep answering Now and Today after this test.
  ClearTestClock();
  EXPECT_FALSE(TestClockSet());
  EXPECT_GE(Now(), real);
  EXPECT_LT(Now() - real, 1.0);
}

// Age, anniversary, zodiac, due, elapsed and display texts over the edge
// cases of the calendar (month ends, 29 February) and of the spans.

#include "foundation/utils/date_texts.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <utime.h>

#include <fstream>

#include "base/datetime/datetime_format.h"
#include "foundation/utils/test_support.h"
#include "testing/support/scoped_environment.h"

namespace {

// Pins the wording of the date texts with tables of inputs and expected strings. The fixture
// installs default-constructed format settings for each test and puts the previous ones back, so
// the display texts do not depend on what was installed before. Fixed calendar days test the span
// functions; functions that read Today() are given dates built from the current day, so those
// tests must hold on whatever day they run.
TDateTime day(int year, int month, int dayOfMonth) { return EncodeDate(year, month, dayOfMonth); }
TDateTime at(int hour, int minute, int second = 0) { return EncodeTime(hour, minute, second, 0); }

// today moved back by years and months, the day clamped to the month's end.
TDateTime monthsAgo(int months) {
  const DateParts today = DecodeDate(Today());
  // Counts months from year 0 with January as 0, so borrowing across years is plain division. For
  // March 2024 the index is 24290; 13 months back is 24277, which splits into 2023 and remainder
  // 1, February.
  int index = today.year * 12 + (today.month - 1) - months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  // The clamp keeps the date valid (31 March 2023 less one month is 28 February) and never puts
  // the day after today's, so MonthsBetween takes no month off.
  return EncodeDate(year, month, std::min(today.day, DaysInMonth(year, month)));
}

class DateTextsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved so that TearDown can restore it; the settings are shared by the whole process.
    saved_ = DefaultFormatSettings();
    SetDefaultFormatSettings(TFormatSettings{});
  }
  void TearDown() override { SetDefaultFormatSettings(saved_); }

 private:
  TFormatSettings saved_;
};

TEST_F(DateTextsTest, PeriodTextOverMonthEndsAndLeapDays) {
  struct Case {
    // Later comes first, matching PeriodText's parameter order; swapping them turns the expected
    // text into an empty one.
    TDateTime later, earlier;
    const char* expected;
  } cases[] = {
      {day(2024, 2, 17), day(2023, 1, 17), "1 year"},      // 13 months
      {day(2024, 1, 10), day(2023, 2, 10), "11 months"},   // 11 months
      {day(2024, 3, 1), day(2024, 1, 12), "7 weeks"},      // 49 days: one full month only
      {day(2024, 3, 12), day(2024, 1, 12), "2 months"},
      {day(2024, 1, 19), day(2024, 1, 12), "1 week"},
      {day(2024, 1, 18), day(2024, 1, 12), "0 weeks"},
      {day(2024, 1, 12), day(2024, 1, 12), "0 weeks"},
      {day(2026, 1, 12), day(2024, 1, 12), "2 years"},
      {day(2026, 1, 11), day(2024, 1, 12), "1 year"},
      // Born on 29 February: the birthday counts from 1 March in other years.
      {day(2001, 2, 28), day(2000, 2, 29), "11 months"},
      {day(2001, 3, 1), day(2000, 2, 29), "1 year"},
      {day(2004, 2, 29), day(2000, 2, 29), "4 years"},
      {day(2024, 2, 28), day(2000, 2, 29), "23 years"},
      // The later date first is required; the reverse has no age.
      {day(2024, 1, 12), day(2024, 1, 13), ""},
      {day(2024, 1, 12), day(2030, 1, 12), ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PeriodText(c.later, c.earlier), QString::fromLatin1(c.expected))
        << FormatDateTime("yyyy-mm-dd", c.later) << " from " << FormatDateTime("yyyy-mm-dd", c.earlier);
}

TEST_F(DateTextsTest, WholeSpansBetweenDates) {
  // 20 November to 20 February makes three months, and 5 March does not complete the fourth.
  EXPECT_EQ(MonthsBetween(day(2024, 3, 5), day(2023, 11, 20)), 3);
  EXPECT_EQ(MonthsBetween(day(2024, 3, 5), day(2024, 1, 20)), 1);
  // This pair and the next stand on either side of the anniversary: on the 10th the twelfth month
  // is unfinished, on the 17th it is complete.
  EXPECT_EQ(MonthsBetween(day(2024, 1, 10), day(2023, 1, 17)), 11);
  EXPECT_EQ(MonthsBetween(day(2024, 1, 17), day(2023, 1, 17)), 12);
  // 17 January 2023 to 17 May 2025 is 28 months; 1 June falls short of the 29th.
  EXPECT_EQ(MonthsBetween(day(2025, 6, 1), day(2023, 1, 17)), 28);
  EXPECT_EQ(YearsBetween(day(2024, 1, 16), day(2023, 1, 17)), 0);
  // The difference is 14.9 days, and the part day must not round up.
  EXPECT_EQ(WeeksBetween(day(2024, 1, 15) + 0.9, day(2024, 1, 1)), 2);
  EXPECT_EQ(YearsBetween(day(2023, 1, 1), day(2024, 1, 1)), -1);
  EXPECT_EQ(MonthsBetween(day(2023, 1, 1), day(2024, 1, 1)), -1);
  EXPECT_EQ(WeeksBetween(day(2023, 1, 1), day(2024, 1, 1)), -1);
}

TEST_F(DateTextsTest, AgeTextCountsFromToday) {
  EXPECT_EQ(AgeText(monthsAgo(13)), "1 year");
  EXPECT_EQ(AgeText(monthsAgo(11)), "11 months");
  // Two calendar months take at least 59 days, so 49 days reads in weeks whatever today is.
  EXPECT_EQ(AgeText(Today() - 49), "7 weeks");
  EXPECT_EQ(AgeText(Today() - 7), "1 week");
  EXPECT_EQ(AgeText(Today()), "0 weeks");
  // A date still to come has no age (it used to read "-1 weeks").
  EXPECT_EQ(AgeText(Today() + 1), "");
  EXPECT_EQ(AgeText(Today() + 400), "");
  // Later on the current day already counts as the future, since AgeText measures from midnight.
  EXPECT_EQ(AgeText(Today() + at(23, 0)), "");
}

TEST_F(DateTextsTest, AnniversaryTextAddsTheTraditionalName) {
  const DateParts today = DecodeDate(Today());
  // EncodeDate below needs today's month and day to exist 1 and 25 years ago, which 29 February
  // does not.
  if (today.month == 2 && today.day == 29) GTEST_SKIP() << "the years ago of 29 February move";
  // 16 has no entry in the name table, so the age stands alone.
  EXPECT_EQ(AnniversaryText(EncodeDate(today.year - 16, today.month, today.day)), "16 years");
  EXPECT_EQ(AnniversaryText(EncodeDate(today.year - 25, today.month, today.day)),
            "25 years - Silver Jubilee anniversary");
  EXPECT_EQ(AnniversaryText(EncodeDate(today.year - 1, today.month, today.day)), "1 year - Paper anniversary");
  // The name is added from one whole year on, so a span in weeks gets none.
  EXPECT_EQ(AnniversaryText(Today() - 14), "2 weeks");
  EXPECT_EQ(AnniversaryText(Today() + 3), "");
  EXPECT_EQ(AnniversaryName(50), " - Golden Jubilee");
  EXPECT_EQ(AnniversaryName(80), " - Oak wedding anniversary");
  EXPECT_EQ(AnniversaryName(16), "");
}

TEST_F(DateTextsTest, SetDateYearMovesLeapDaysToTheFirstOfMarch) {
  // 2007 has no 29 February, so the date moves on a day while 10:00 is kept; the next case, in
  // leap year 2008, stays put.
  EXPECT_DOUBLE_EQ(SetDateYear(2007, day(2004, 2, 29) + at(10, 0)), day(2007, 3, 1) + at(10, 0));
  EXPECT_DOUBLE_EQ(SetDateYear(2008, day(2004, 2, 29) + at(10, 0)), day(2008, 2, 29) + at(10, 0));
  EXPECT_DOUBLE_EQ(SetDateYear(1999, day(2024, 12, 31)), day(1999, 12, 31));
  // The value 1 means no date, so there is nothing to move.
  EXPECT_EQ(SetDateYear(2000, 1), 0);
  // TryEncodeDate refuses this year, and the 1 March substitute applies to 29 February alone.
  EXPECT_EQ(SetDateYear(10000, day(2024, 1, 1)), 0);
}

TEST_F(DateTextsTest, ZodiacSignsAtTheirBorders) {
  struct Case {
    int month, day;
    const char* sign;
  } cases[] = {
      {1, 1, "Capricorn"},   {1, 19, "Capricorn"}, {1, 20, "Aquarius"}, {2, 18, "Aquarius"}, {2, 19, "Pisces"},
      {2, 29, "Pisces"},     {3, 21, "Aries"},     {6, 21, "Gemini"},   {6, 22, "Cancer"},   {8, 22, "Virgo"},
      {12, 21, "Sagittarius"}, {12, 22, "Capricorn"}, {12, 31, "Capricorn"},
  };
  // Year 2000 is a leap year, which lets the table include 29 February.
  for (const Case& c : cases) EXPECT_EQ(ZodiacSign(day(2000, c.month, c.day)), c.sign) << c.month << "/" << c.day;
}

TEST_F(DateTextsTest, DueTextBothWays) {
  const TDateTime t = day(2024, 5, 10) + at(9, 0);
  // 1/24 has no exact binary form, so the table's sums land on whole minutes thanks to the
  // rounding in spanMilliseconds.
  const double hour = 1.0 / 24;
  const double minute = hour / 60;
  struct Case {
    bool overdue;
    TDateTime earlier, later;
    const char* due;
    const char* ago;
  } cases[] = {
      {false, t, t + 2 + 5 * hour, "2 days", "2 days ago"},
      {false, t, t + 1, "1 day", "1 day ago"},
      {false, t, t + hour + minute, "1 hr 1 min", "1 hr 1 min ago"},
      {false, t, t + 2 * hour, "2 hrs ", "2 hrs  ago"},
      {false, t, t + 5 * minute, "5 mins", "5 mins ago"},
      {true, t, t + 30.0 / 86400, "now", "now"},
      {true, t, t, "now", "now"},
      {true, t, t + hour + minute, "1 hr 1 min OVERDUE", "1 hr 1 min OVERDUE ago"},
      {true, t, t + 2 * hour, "2 hrs OVERDUE", "2 hrs OVERDUE ago"},
      {true, t, t + 3, "3 days OVERDUE", "3 days OVERDUE ago"},
      // A reversed pair names the size of the span (it used to wrap to
      // some 65,000 days) and is never overdue.
      {true, t + 3, t, "3 days", "3 days ago"},
      {true, t + 400, t, "400 days", "400 days ago"},
      {true, t + 2 * hour + 5 * minute, t, "2 hrs 5 mins", "2 hrs 5 mins ago"},
  };
  // Each row feeds the same pair to both functions. The "2 hrs " row keeps its trailing blank,
  // which becomes a double blank before "ago"; the overdue rows show it trimmed.
  for (const Case& c : cases) {
    EXPECT_EQ(DueText(c.overdue, c.earlier, c.later), QString::fromLatin1(c.due));
    EXPECT_EQ(AgoText(c.overdue, c.earlier, c.later), QString::fromLatin1(c.ago));
  }
}

TEST_F(DateTextsTest, ElapsedAndDurationTexts) {
  const TDateTime t = day(2024, 5, 10) + at(9, 0);
  const double hour = 1.0 / 24;
  const double minute = hour / 60;
  EXPECT_EQ(ElapsedTimeText(t, t + 90 * minute), "1 hour  30 minutes");
  EXPECT_EQ(ElapsedTimeText(t + 90 * minute, t), "-1 hour  30 minutes");
  EXPECT_EQ(ElapsedTimeText(t, t + 2 * hour + minute), "2 hours  1 minute");
  // With a day or more, just the day word has a singular; hours and minutes keep "hrs" and "mins"
  // even for 1 and 0.
  EXPECT_EQ(ElapsedTimeText(t, t + 1 + hour), "1 day  1 hrs  0 mins");
  EXPECT_EQ(ElapsedTimeText(t, t + 2 + 3 * hour + 4 * minute), "2 days  3 hrs  4 mins");
  EXPECT_EQ(ElapsedTimeText(t + 2 + 3 * hour + 4 * minute, t), "-2 days  3 hrs  4 mins");
  // A zero span still writes both units, whereas DurationText leaves out parts that are zero.
  EXPECT_EQ(ElapsedTimeText(t, t), "0 hours  0 minutes");

  EXPECT_EQ(DurationText(t + 1 + hour + minute, t), "1 day 1 hour 1 min ");
  // 61 minutes must carry into one hour and one minute.
  EXPECT_EQ(DurationText(t + 2 + 61 * minute, t), "2 days 1 hour 1 min ");
  EXPECT_EQ(DurationText(t + 2, t), "2 days ");
  EXPECT_EQ(DurationText(t + 3 * hour + 59 * minute, t), "3 hours 59 mins ");
  // 59 seconds is below the smallest unit, and the reversed pair in the next check is negative;
  // both give an empty text.
  EXPECT_EQ(DurationText(t + 59.0 / 86400, t), "");
  EXPECT_EQ(DurationText(t, t + 1), "");
}

TEST_F(DateTextsTest, DisplayTexts) {
  const TDateTime date = day(2007, 3, 5);
  const TDateTime moment = date + at(14, 7);
  EXPECT_EQ(DateTimeToDisplayText(date), "3/5/2007");
  EXPECT_EQ(DateTimeToDisplayText(moment), "3/5/2007 2:07 PM");
  EXPECT_EQ(DateTimeToDisplayText(1), "");
  // 0.75 is 18:00 with no day part, which counts as no date.
  EXPECT_EQ(DateTimeToDisplayText(0.75), "");
  EXPECT_EQ(TimeToDisplayText(moment), "2:07 PM");
  EXPECT_EQ(TimeToDisplayText(at(14, 7)), "");
  EXPECT_EQ(DateTimeToLongText(moment), "2:07 PM, Monday, March 5, 2007");
  // A value at exactly midnight has no fraction, so the time is left out.
  EXPECT_EQ(DateTimeToLongText(date), "Monday, March 5, 2007");
  EXPECT_EQ(DateTimeToLongText(-5), "");
}

TEST_F(DateTextsTest, DateFilterNames) {
  EXPECT_EQ(DateFilterName(0), "Any, including blank dates");
  EXPECT_EQ(DateFilterName(8), "Today, Yesterday and Tomorrow");
  // 17 is the last of the 18 names; 18 and -1 test both sides of the range.
  EXPECT_EQ(DateFilterName(17), "Today Plus or Minus 21 days");
  EXPECT_EQ(DateFilterName(18), "Unknown");
  EXPECT_EQ(DateFilterName(-1), "Unknown");
}

TEST_F(DateTextsTest, FileDateTimeToTwoSeconds) {
  ScopedEnvironment environment;
  // The file time is converted to the local clock, so a fixed zone is needed for the expected
  // value to hold on every machine.
  environment.Set("TZ", "UTC");
  TestTempDir dir;
  const std::string path = dir.path() + "/file.txt";
  // The temporary stream closes at the end of this statement, so no later write disturbs the time
  // set below.
  std::ofstream(path) << "x";
  // 2021-06-15 10:20:31 UTC, an odd second.
  struct utimbuf times{1623752431, 1623752431};
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  // Second 31 comes back as 30.
  EXPECT_DOUBLE_EQ(FileDateTime(QString::fromStdString(path)),
                   EncodeDateTime({2021, 6, 15}, {10, 20, 30, 0}));
  EXPECT_EQ(FileDateTime(QString::fromStdString(dir.path() + "/missing")), 0);
  // The literal starts with two real backslashes, so the function returns before it looks for the
  // file.
  EXPECT_EQ(FileDateTime(QStringLiteral("\\\\server\\share\\file.txt")), 0);
}

}  // namespace

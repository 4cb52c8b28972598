// The due and age labels of the birthday and the anniversary.
#include "sections/contacts/editor/contact_dates.h"

#include <gtest/gtest.h>

namespace {

// Checks the labels against a pinned program clock, so the expected texts do not depend on the day
// the tests run. Each test sets the clock before asking for labels, and TearDown clears it so that
// no pinned day reaches a later test. The first test covers the due texts row by row, the second
// the ages and the dates that count as none.
class ContactDates : public ::testing::Test {
protected:
    void TearDown() override { ClearTestClock(); }
};

TEST_F(ContactDates, DueTextsCountWholeDaysInTheCurrentYear)
{
    // Each row gives today, then the date, then the text: from 5 January to 30 December 2027 is
    // day 364 less day 5, so 359.
    struct TCase {
        int TodayYear, TodayMonth, TodayDay;
        int Year, Month, Day;
        const char* Due;
    } cases[] = {
        {2027, 1, 5, 1980, 1, 1, "Over by 4 days."},
        {2027, 1, 5, 1980, 12, 30, "Due in 359 days."},
        {2027, 1, 5, 1990, 1, 5, "Due today."},
        {2027, 1, 5, 1990, 1, 6, "Due tomorrow."},
        {2027, 1, 5, 1990, 1, 4, "Due yesterday."},
        // 29 February counts from 1 March in a common year, and as itself in a leap year.
        {2027, 2, 27, 1988, 2, 29, "Due in 2 days."},
        {2028, 2, 27, 1988, 2, 29, "Due in 2 days."},
        {2028, 2, 28, 1988, 2, 29, "Due tomorrow."},
        {2027, 2, 28, 1988, 2, 29, "Due tomorrow."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Due);
        const TDateTime today = EncodeDate(c.TodayYear, c.TodayMonth, c.TodayDay);
        // Half a day sets the clock to noon, which must not change the day count.
        SetTestClock(today + 0.5);
        const TDateTime date = EncodeDate(c.Year, c.Month, c.Day);
        EXPECT_EQ(ContactDaysDueText(date, Today()), QString::fromUtf8(c.Due));
        const TContactDateLabels birthday = BirthdayLabels(date, Today());
        EXPECT_TRUE(birthday.Visible);
        EXPECT_EQ(birthday.DaysDue, QString::fromUtf8(c.Due));
    }
}

TEST_F(ContactDates, AgeLabelsAndNoDate)
{
    SetTestClock(EncodeDate(2027, 1, 5) + 0.5);
    const TContactDateLabels birthday = BirthdayLabels(EncodeDate(1980, 1, 1), Today());
    EXPECT_EQ(birthday.Age, QStringLiteral("Age: 47 years. Capricorn"));
    // From 1 January 2026 to 5 January 2027 is a year and four days, so only the start of the text
    // is fixed here.
    const TContactDateLabels anniversary = AnniversaryLabels(EncodeDate(2026, 1, 1), Today());
    EXPECT_TRUE(anniversary.Age.startsWith(QStringLiteral("Age: 1 year")));
    // 1.0 is the highest value that still counts as no date.
    for (const TDateTime none : {0.0, 1.0, -3.0}) {
        EXPECT_FALSE(BirthdayLabels(none, Today()).Visible);
        EXPECT_TRUE(BirthdayLabels(none, Today()).DaysDue.isEmpty());
        EXPECT_FALSE(AnniversaryLabels(none, Today()).Visible);
        EXPECT_TRUE(AnniversaryLabels(none, Today()).Age.isEmpty());
    }
}

} // namespace

// The report texts: placeholders, due durations and recurrence sentences.
#include "tools/reports/report_texts.h"

#include "platform/scheduler/recurrence_info.h"
#include "tools/reports/report_test_support.h"

#include <QLocale>

namespace {

// Checks the recurrence sentences through the probe program and the other texts by direct calls. A
// recurrence case travels as one string of arguments, is split at its blanks and has its sentence
// compared with the trimmed output. The placeholder test sets the default locale of the test
// process and does not restore it, so tests that run later in the same process see it too.
struct RecurrenceCase {
    // The weekdays are a sum of the bits listed below: 42 is 2 + 8 + 32, so Monday, Wednesday and
    // Friday, and 127 is all seven days.
    const char* Args;  // KIND PERIODICITY DAYNUMBER DAYTYPE WEEKDAYS
    const char* Sentence;
};

class ReportRecurrence : public testing::TestWithParam<RecurrenceCase> {};

TEST_P(ReportRecurrence, ProbePrintsTheSentence)
{
    QStringList args{QStringLiteral("recurrence")};
    // The split keeps empty parts, so the values must be separated by exactly one blank. A second
    // blank would reach the probe as an empty argument.
    args << QString::fromLatin1(GetParam().Args).split(QLatin1Char(' '));
    const TProbeResult result = RunReportProbe(args);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(result.Out.trimmed(), QString::fromLatin1(GetParam().Sentence));
}

// Week days: 1 Sunday, 2 Monday, 4 Tuesday, 8 Wednesday, 16 Thursday,
// 32 Friday, 64 Saturday; day types 4 .. 10 name Sunday .. Saturday.
INSTANTIATE_TEST_SUITE_P(Patterns, ReportRecurrence,
                         testing::Values(RecurrenceCase{"daily 1 1 2 127", "every weekday"},
                                         RecurrenceCase{"daily 3 1 0 127", "every 3 days"},
                                         RecurrenceCase{"daily 1 1 0 127", "every day"},
                                         RecurrenceCase{"weekly 1 1 0 42", "every Monday, Wednesday and Friday"},
                                         RecurrenceCase{"weekly 2 1 0 4", "every 2 weeks on Tuesday"},
                                         RecurrenceCase{"monthly 1 2 6 0", "the second Tuesday of every month"},
                                         RecurrenceCase{"monthly 2 15 0 0", "day 15 of every 2 months"},
                                         RecurrenceCase{"monthly 3 1 2 0", "the first weekday of every 3 months"},
                                         RecurrenceCase{"yearly 3 5 3 0", "the last weekend day of March"},
                                         RecurrenceCase{"yearly 7 4 0 0", "every July 4"}));

TEST(ReportTexts, PlaceholdersAreReplacedIgnoringCase)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Hour, minute and second have one digit each, which makes the expected "09:05:07" check the
    // leading zeros.
    const TDateTime now = EncodeDate(2026, 12, 16) + EncodeTime(9, 5, 7, 0);
    EXPECT_EQ(ExpandReportText(QStringLiteral("[Count] of [REPORTTITLE][cr][Tab][time]"), 12, QStringLiteral("Mine"), now),
              QStringLiteral("12 of Mine\r\t09:05:07"));
    EXPECT_EQ(ExpandReportText(QStringLiteral("[CurrentTime]"), 0, QString(), now), QStringLiteral("09:05:07"));
    // The wording of the long date is left open: the checks ask only that the placeholder is gone
    // and that both spellings give the same text.
    EXPECT_FALSE(ExpandReportText(QStringLiteral("[date]"), 0, QString(), now).contains(QLatin1Char('[')));
    EXPECT_EQ(ExpandReportText(QStringLiteral("[date]"), 0, QString(), now),
              ExpandReportText(QStringLiteral("[currentdate]"), 0, QString(), now));
}

TEST(ReportTexts, DueDurationCountsWholeDays)
{
    const TDateTime today = EncodeDate(2026, 12, 16);
    const struct {
        int Offset;
        const char* Text;
    } cases[] = {{0, "Due today."},     {1, "Due tomorrow."}, {5, "Due in 5 days."},
                 {-1, "Due yesterday."}, {-2, "Overdue by 2 days."}};
    // Due lies at 18:00 and today at 09:36. For offset -1 the distance is only 0.65 days, yet the
    // text must say yesterday, because calendar days count and not spans of 24 hours.
    for (const auto& test : cases)
        EXPECT_EQ(DueDurationText(today + test.Offset + 0.75, false, today + 0.4), QString::fromLatin1(test.Text))
            << test.Offset;
    // Two days overdue but done: the done flag wins and the text is empty.
    EXPECT_EQ(DueDurationText(today - 2, true, today), QString());
    EXPECT_EQ(DueDurationText(0, false, today), QString());
}

}  // namespace

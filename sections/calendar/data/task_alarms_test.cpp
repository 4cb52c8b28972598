// The reminder timer's plain steps on the test clock: which task rows make
// alarms and when a tick hands them over, the chimes over two hours of
// 10-second ticks, the automatic refresh's minutes, the snooze lengths of
// both reminder windows and the "Due" texts.
#include "sections/calendar/data/task_alarms.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the alarm, chime, refresh and snooze rules with fixed times on 2 March 2026, so the
// results do not depend on the day the tests run. Rows are built in memory: listed applies the
// span and the row rule together, and chimesOver drives one TChimeClock through a run of ticks and
// notes what it plays and when. Tests of alarms and chimes create their own TTaskAlarms or
// TChimeClock, since both remember what they handed out and would carry it into the next check.
TDateTime at(int Year, int Month, int Day, int Hour = 0, int Minute = 0, int Second = 0)
{
    return EncodeDateTime({Year, Month, Day}, {Hour, Minute, Second, 0});
}

// The rows LoadTaskReminders keeps: the query's span, then the row rule.
std::vector<TTaskAlarmRow> listed(const std::vector<TTaskAlarmRow>& Rows, TDateTime Now, bool Administrator,
                                  const QString& User)
{
    const TTaskAlarmSpan span = TaskAlarmSpan(Now);
    std::vector<TTaskAlarmRow> kept;
    // Both bounds belong to the span, so a reminder at exactly midnight 60 days back is kept.
    for (const TTaskAlarmRow& row : Rows)
        if (row.ReminderDate >= span.From && row.ReminderDate <= span.To && TTaskAlarms::Listed(row, Administrator, User))
            kept.push_back(row);
    return kept;
}

TEST(TaskAlarms, WhichRowsAreListedAndWhatTheyShowAsDue)
{
    const TDateTime now = at(2026, 3, 2, 9, 30);
    // Midnight of the test day. The span's lower bound is counted from here and its upper bound
    // from now, which is why the cases use both as their base.
    const TDateTime today = std::floor(now);
    struct Case {
        const char* name;
        TDateTime reminder;
        TDateTime due;
        const char* owner;
        bool forUser;   // listed for the plain user "R-Ann"
        bool forAdmin;  // listed for the administrator
        TDateTime shownDue;
    } cases[] = {
        {"61 days back is out of the span", today - 61 + 0.5, today, "R-Ann", false, false, 0},
        {"59 days back is listed", today - 59 + 0.5, today + 1, "R-Ann", true, true, today + 1},
        {"exactly midnight 60 days back is listed", today - 60, today, "R-Ann", true, true, today},
        {"a day and a minute ahead is out", now + 1 + 1.0 / 1440, today, "R-Ann", false, false, 0},
        {"no due date shows the reminder as due", now - 0.1, 0, "R-Ann", true, true, now - 0.1},
        {"another user's task stays theirs", now - 0.1, today, "R-Bob", false, true, today},
        {"a task of nobody is not the user's", now - 0.1, today, "", false, true, today},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTaskAlarmRow row{1, QString::fromLatin1(c.owner), "Subject", "Notes", "/a.wav", c.due, c.reminder};
        EXPECT_EQ(listed({row}, now, false, "R-Ann").size(), c.forUser ? 1u : 0u);
        const std::vector<TTaskAlarmRow> admin = listed({row}, now, true, "Administrator");
        // ASSERT rather than EXPECT, because front() below must not run on an empty list.
        ASSERT_EQ(admin.size(), c.forAdmin ? 1u : 0u);
        if (c.forAdmin) {
            const TCalalarms alarm = TTaskAlarms::FromRow(admin.front());
            EXPECT_DOUBLE_EQ(alarm.Due, c.shownDue);
            EXPECT_EQ(alarm.ItemId, alarm.ItemId2);
            EXPECT_EQ(alarm.Kind, 1);
            EXPECT_FALSE(alarm.Shown);
        }
    }
    // A reminder without a whole day is never listed, whatever the span.
    EXPECT_FALSE(TTaskAlarms::Listed({1, "R-Ann", "", "", "", 0, 0.5}, true, "R-Ann"));
}

TEST(TaskAlarms, ADueAlarmIsHandedOverOncePerBuildFromTheLastToTheFirst)
{
    const TDateTime now = at(2026, 3, 2, 9, 30);
    TTaskAlarms alarms;
    // The owner stays empty here because Add takes any row; the visibility rule is applied by
    // Listed alone. The rows go in by ascending reminder, as the query would deliver them.
    alarms.Add({1, "", "Early", "", "", 0, now - 2});
    alarms.Add({2, "", "Later", "", "", 0, now - 1});
    alarms.Add({3, "", "Coming", "", "", 0, now + 0.01});
    // Asking leaves no mark on the alarms: TakeDue at the same time still gets both of them.
    EXPECT_TRUE(alarms.AnyDue(now));
    const std::vector<TCalalarms> first = alarms.TakeDue(now);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].Subject, "Later");
    EXPECT_EQ(first[1].Subject, "Early");
    // 0.001 day is about 86 seconds, while "Coming" lies 0.01 day or 14.4 minutes ahead. Nothing
    // new is due yet, so an alarm found here would be one handed over twice.
    EXPECT_FALSE(alarms.AnyDue(now + 0.001));
    EXPECT_TRUE(alarms.TakeDue(now + 0.001).empty());
    // "Coming" falls due at a later tick.
    const std::vector<TCalalarms> next = alarms.TakeDue(now + 0.02);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Subject, "Coming");
    // A rebuild of the list hands the same alarms over once more.
    alarms.Clear();
    // The shown mark lives in the list's items, so Clear drops it together with them and the same
    // row starts unshown.
    alarms.Add({1, "", "Early", "", "", 0, now - 2});
    EXPECT_EQ(alarms.TakeDue(now).size(), 1u);
}

// Ticks every 10 seconds from Start for Minutes, starting at second 3.
std::vector<std::pair<TDateTime, QString>> chimesOver(TChimeClock& Clock, const TChimeSettings& Settings, TDateTime Start,
                                                      int Minutes)
{
    std::vector<std::pair<TDateTime, QString>> played;
    for (int tick = 0; tick < Minutes * 6; ++tick) {
        // Tick 0 falls on second 3, tick 5 on second 53 and tick 6 on second 3 of the next minute,
        // so every minute gets six ticks.
        const TDateTime now = Start + (3 + 10 * tick) / 86400.0;
        for (const QString& file : Clock.Due(now, Settings))
            played.emplace_back(now, file);
    }
    return played;
}

TEST(TaskAlarms, TheCustomChimeSoundsOnceInItsMinuteOfEveryHour)
{
    TChimeSettings settings;
    settings.Custom = true;
    settings.CustomMinute = 5;
    settings.CustomFile = "/custom.wav";
    TChimeClock clock;
    // Two hours from 9:00 hold 720 ticks. Six of them fall into 9:05 and six into 10:05, yet each
    // of these minutes may give one file only.
    const auto played = chimesOver(clock, settings, at(2026, 3, 2, 9, 0), 120);
    ASSERT_EQ(played.size(), 2u);
    for (const auto& [when, file] : played) {
        EXPECT_EQ(DecodeTime(when).minute, 5);
        EXPECT_EQ(DecodeTime(when).second, 3);  // the first tick of the minute
        EXPECT_EQ(file, "/custom.wav");
    }
    EXPECT_EQ(DecodeTime(played[0].first).hour, 9);
    EXPECT_EQ(DecodeTime(played[1].first).hour, 10);
}

TEST(TaskAlarms, TheHourAndQuarterChimesSoundOnceEachAndAlwaysInTheirMinute)
{
    TChimeSettings settings;
    settings.Hour = settings.Quarter = settings.Half = settings.ThreeQuarters = true;
    settings.HourFile = "/hour.wav";
    settings.QuarterFile = "/15.wav";
    settings.HalfFile = "/30.wav";
    settings.ThreeQuartersFile = "/45.wav";
    TChimeClock clock;
    // Starting at 8:59, 62 minutes end with the tick at 10:00:53. That takes in both full hours,
    // 9:00 and 10:00, with the three quarters between them, so five chimes.
    const auto played = chimesOver(clock, settings, at(2026, 3, 2, 8, 59), 62);
    ASSERT_EQ(played.size(), 5u);
    const int minutes[] = {0, 15, 30, 45, 0};
    const char* files[] = {"/hour.wav", "/15.wav", "/30.wav", "/45.wav", "/hour.wav"};
    for (size_t i = 0; i < played.size(); ++i) {
        EXPECT_EQ(DecodeTime(played[i].first).minute, minutes[i]);
        EXPECT_EQ(played[i].second, files[i]);
    }
    // A late tick still chimes, a second one in the minute does not, and a
    // custom minute 0 plays before the hour in the same tick.
    TChimeClock late;
    settings.Custom = true;
    settings.CustomMinute = 0;
    settings.CustomFile = "/custom.wav";
    // The four settings from above are still on. Custom minute 0 matches together with the hour,
    // and both files must come from this one call because the minute is used up afterwards.
    EXPECT_EQ(late.Due(at(2026, 3, 2, 10, 0, 53), settings), (std::vector<QString>{"/custom.wav", "/hour.wav"}));
    EXPECT_TRUE(late.Due(at(2026, 3, 2, 10, 0, 59), settings).empty());
    // A new clock has no remembered minute, so the silence can only come from the settings.
    TChimeClock off;
    EXPECT_TRUE(off.Due(at(2026, 3, 2, 10, 0, 3), TChimeSettings{}).empty());
}

TEST(TaskAlarms, TheCalendarRefreshesItselfAfterItsWholeMinutes)
{
    const TDateTime last = at(2026, 3, 2, 9, 0);
    struct Case {
        TDateTime now;
        int minutes;
        bool due;
    } cases[] = {
        {last + 30.0 / 1440, 30, false},
        {last + 30.0 / 1440 + 59.0 / 86400, 30, false},
        {last + 31.0 / 1440, 30, true},
        {last + 6.0 / 1440, 5, true},
        {last - 1, 5, false},
    };
    // 30 minutes and 59 seconds still count as 30 and are not due; 31 are. The reversed pair
    // counts as 0 minutes, so a clock set back does not start a refresh.
    for (const Case& c : cases)
        EXPECT_EQ(AutoRefreshDue(last, c.now, c.minutes), c.due) << WholeMinutesBetween(last, c.now);
}

TEST(TaskAlarms, TheSnoozeLengthsOfTheTaskReminderWindow)
{
    ASSERT_EQ(TaskSnoozeLengths().size(), 17u);
    struct Case {
        int index;
        const char* caption;
        int minutes;
    } cases[] = {{0, "5 minutes", 5}, {5, "1 hour", 60}, {9, "8 hours", 480}, {10, "1 day", 1440}, {16, "1 week", 10080}};
    for (const Case& c : cases) {
        EXPECT_EQ(TaskSnoozeLengths()[size_t(c.index)].Caption, c.caption);
        EXPECT_EQ(TaskSnoozeMinutes(c.index), c.minutes);
    }
    // 17 is one past the last index and -1 is what a list without a selection commonly reports.
    // Both must give 0 instead of reading outside the list.
    EXPECT_EQ(TaskSnoozeMinutes(17), 0);
    EXPECT_EQ(TaskSnoozeMinutes(-1), 0);
    const TDateTime now = at(2026, 3, 2, 9, 30);
    // Index 16 is one week: 10080 / 1440 = 7 days.
    EXPECT_NEAR(SnoozeTime(now, TaskSnoozeMinutes(16)), now + 7, 1e-9);
}

TEST(TaskAlarms, TheSchedulerWindowOffersBeforeStartChoicesByTheMinutesLeft)
{
    struct Case {
        int minutes;
        std::vector<QString> beforeStart;
        QString chosen;
    } cases[] = {
        {20, {"15 minutes before start", "10 minutes before start", "5 minutes before start", "0 hours before start"},
         "5 minutes before start"},
        {12, {"10 minutes before start", "5 minutes before start", "0 hours before start"}, "5 minutes before start"},
        {7, {"5 minutes before start", "0 hours before start"}, "5 minutes before start"},
        {1, {"0 hours before start"}, "5 minutes"},
        {0, {}, "10 minutes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minutes);
        const TSchedulerSnoozeChoices choices = SchedulerSnoozeChoices(1, c.minutes);
        // The 20 fixed lengths follow whatever was offered before the start: 24 entries with 20
        // minutes left, 20 with none left.
        ASSERT_EQ(choices.Entries.size(), c.beforeStart.size() + 20);
        for (size_t i = 0; i < c.beforeStart.size(); ++i) {
            EXPECT_EQ(choices.Entries[i].Caption, c.beforeStart[i]);
            EXPECT_TRUE(choices.Entries[i].BeforeStart);
        }
        EXPECT_EQ(choices.Entries[c.beforeStart.size()].Caption, "5 minutes");
        EXPECT_EQ(choices.Entries.back().Caption, "16 weeks");
        // 16 weeks of 7 days with 1440 minutes each make 161280.
        EXPECT_EQ(choices.Entries.back().Minutes, 161280);
        // Chosen points into the combined list, so the fallback index 1 means different captions.
        // With 1 minute left, "0 hours before start" takes index 0 and "5 minutes" is chosen; with
        // 0 left, index 1 is "10 minutes".
        EXPECT_EQ(choices.Entries[size_t(choices.Chosen)].Caption, c.chosen);
    }
    // Two selected: the lengths alone, the second chosen.
    const TSchedulerSnoozeChoices two = SchedulerSnoozeChoices(2, 30);
    // The 30 minutes to the start would have offered all four choices for a single reminder, so it
    // is the count of two that suppresses them.
    EXPECT_EQ(two.Entries.size(), 20u);
    EXPECT_EQ(two.Entries[size_t(two.Chosen)].Caption, "10 minutes");
}

TEST(TaskAlarms, TheDueTextNamesTheSpanAndMarksWhatIsOverdue)
{
    const TDateTime now = at(2026, 3, 2, 9, 30);
    EXPECT_EQ(ReminderDueText(now + 2.0 / 24, now), "2 hrs");
    // The span reads the same on both sides of now; only the added word tells a passed time from a
    // coming one.
    EXPECT_EQ(ReminderDueText(now - 2.0 / 24, now), "2 hrs overdue");
    EXPECT_EQ(ReminderDueText(now - 3, now), "3 days overdue");
    EXPECT_EQ(ReminderDueText(0, now), "");
}

}  // namespace

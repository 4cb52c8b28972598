// The reminder timer of the calendar slice on a local file: the task alarm
// list read from TaskEvents (the span, the order, a plain user's own tasks
// only), handed to the task reminder window once per build, the chimes
// through the recording sound player, and the automatic refresh with its
// status texts, held back while an event is edited or the command is off.
#include "sections/calendar/data/calendar_test_support.h"

#include "app/users/permissions.h"
#include "platform/sound/sound_player.h"

#include <QFile>

namespace {

// Drives the module's reminder timer by hand and records what it shows, plays and reports. The
// fixture puts a sink in place of the task reminder window and a sound output that only notes file
// names, so the tests read their results from sink_ and played_. Each test opens the module and
// sets the test clock before a call of ReminderTimerTimer, which stands for one tick. Tests with
// tasks also call LoadTaskReminders first, because the tick works from the list and not from the
// table.
struct TRecordedReminder {
    int ItemId;
    QString Subject;
    TDateTime Due;
};

class TRecordingSink : public TTaskReminderSink {
public:
    void AddReminder(int, int ItemId, const QString&, TDateTime Due, const QString&, const QString& Subject) override
    {
        Added.push_back({ItemId, Subject, Due});
    }
    void ShowReminders() override { ++Shown; }
    std::vector<TRecordedReminder> Added;
    int Shown = 0;
};

class TaskReminders : public CalendarDataTest {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since data_ is inherited from it and used right
        // below.
        CalendarDataTest::SetUp();
        // The sink is a member of the fixture, so the pointer stays valid through every tick of a
        // test.
        data_->TaskReminderWindow = [this] { return &sink_; };
        SetSoundOutput([this](const QString& File) {
            played_ << File;
            return TSoundResult::Playing;
        });
    }
    void TearDown() override
    {
        // The installed output captures this fixture. It is taken out before the fixture goes
        // away, or a later sound would call into a destroyed object.
        SetSoundOutput({});
        CalendarDataTest::TearDown();
    }
    int AddTask(const QString& Subject, TDateTime Reminder, TDateTime Due, const QString& Owner = {})
    {
        TVelmDBTable& tasks = *module_->TaskEvents;
        tasks.Append();
        tasks.SetAsWideString("Subject", Subject);
        // Only a null Owner, the default, means the current user. An empty but non-null string is
        // stored as it is and makes a task without an owner.
        tasks.SetAsWideString("ResourceID", Owner.isNull() ? module_->CurrentUser.ResourceID : Owner);
        tasks.SetAsBoolean("Reminder", true);
        tasks.SetAsDateTime("ReminderDate", Reminder);
        tasks.SetAsDateTime("DueDate", Due);
        tasks.SetWideMemo("Notes", "Notes of " + Subject);
        EXPECT_TRUE(tasks.Post());
        return static_cast<int>(tasks.GetLastAutoIncValue("id"));
    }
    QStringList Subjects() const
    {
        QStringList subjects;
        for (const TCalalarms& alarm : data_->TaskAlarms.Items())
            subjects << alarm.Subject;
        return subjects;
    }
    QString WriteWave(const QString& Name)
    {
        const QString path = dir_.path() + "/" + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the text holds zero bytes, at which the constructor would
        // otherwise stop: 4 + 4 + 8 = 16.
        file.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
        return path;
    }
    TRecordingSink sink_;
    QStringList played_;
};

TEST_F(TaskReminders, TheListHoldsTheSpanInReminderOrderAndTheTickShowsEachOnce)
{
    Open();
    const TDateTime now = CalAt(2026, 3, 2, 9, 30);
    SetTestClock(now);
    // The span starts 60 days before midnight, so this reminder is outside it, while the next one
    // at 59 days is inside.
    AddTask("Too old", std::floor(now) - 61 + 0.4, 0);
    AddTask("Old", std::floor(now) - 59 + 0.4, CalAt(2026, 3, 5));
    AddTask("No due date", now - 0.01, 0);
    AddTask("Soon", now + 0.01, CalAt(2026, 3, 2, 12));
    // Seven days ahead is past the upper bound of one day, so this row must not reach the list.
    AddTask("Next week", now + 7, 0);
    data_->LoadTaskReminders();
    EXPECT_EQ(Subjects(), (QStringList{"Old", "No due date", "Soon"}));
    EXPECT_DOUBLE_EQ(data_->TaskAlarms.Items()[1].Due, now - 0.01);
    EXPECT_FALSE(data_->TaskAlarms.Loading);

    module_->ReminderTimerTimer();
    // "Soon" is listed too, but its reminder is still 14.4 minutes away.
    ASSERT_EQ(sink_.Added.size(), 2u);
    EXPECT_EQ(sink_.Added[0].Subject, "No due date");  // from the last to the first
    EXPECT_EQ(sink_.Added[1].Subject, "Old");
    EXPECT_EQ(sink_.Shown, 1);
    module_->ReminderTimerTimer();
    EXPECT_EQ(sink_.Added.size(), 2u);
    // A tick without a due alarm must not bring the window up again, so the count stays at 1.
    EXPECT_EQ(sink_.Shown, 1);
    SetTestClock(now + 0.02);
    module_->ReminderTimerTimer();
    ASSERT_EQ(sink_.Added.size(), 3u);
    EXPECT_EQ(sink_.Added[2].Subject, "Soon");
    // The editor's save rebuilds the list: the window is handed the alarms
    // again and updates its entries.
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    // The reload drops the shown marks, and all three reminders lie before now + 0.02. The three
    // handed over earlier and these three make six.
    EXPECT_EQ(sink_.Added.size(), 6u);
}

TEST_F(TaskReminders, APlainUserGetsOnlyTheirOwnTasksAnAdministratorEveryonesAndAnotherDatabaseNone)
{
    Open();
    const TDateTime now = CalAt(2026, 3, 2, 9, 30);
    SetTestClock(now);
    AddTask("Ann's", now - 0.1, 0, "R-Ann");
    AddTask("Bob's", now - 0.05, 0, "R-Bob");
    data_->LoadTaskReminders();
    // The first load runs as administrator, so both owners' tasks are listed. The flag is switched
    // off only afterwards.
    EXPECT_EQ(Subjects(), (QStringList{"Ann's", "Bob's"}));
    module_->CurrentUser.IsAdministrator = false;
    module_->CurrentUser.ResourceID = "R-Ann";
    data_->LoadTaskReminders();
    EXPECT_EQ(Subjects(), QStringList{"Ann's"});
    module_->ReminderTimerTimer();
    // Bob's reminder has passed as well. It stays away because the load left it out of the list,
    // not because of its time.
    ASSERT_EQ(sink_.Added.size(), 1u);
    EXPECT_EQ(sink_.Added[0].Subject, "Ann's");
    // Without the tasks right the list is left alone and nothing is handed over.
    users::RefusePermission(module_->CurrentUser.Permissions, prTasks);
    data_->LoadTaskReminders();
    // The entry comes from the load before the right was refused: this load returns without
    // clearing the list.
    EXPECT_EQ(Subjects(), QStringList{"Ann's"});
    Close();
    EXPECT_TRUE(data_->TaskAlarms.Empty());
}

TEST_F(TaskReminders, ChimesSoundOnceInTheirMinuteAndAMissingFileSoundsNothing)
{
    Open();
    module_->Options.PlayChime_Custom = true;
    module_->Options.PlayChime_Custom_intervalmins = 5;
    module_->Options.PlayChime_Custom_filename = WriteWave("custom.wav");
    module_->Options.PlayChime_60 = true;
    module_->Options.PlayChime_60_filename = dir_.path() + "/missing.wav";
    // 420 ticks run from 9:00:03 to 10:09:53 and pass 9:05 and 10:05, as well as the full hours
    // 9:00 and 10:00.
    for (int tick = 0; tick < 6 * 70; ++tick) {
        SetTestClock(CalAt(2026, 3, 2, 9, 0, 3) + tick * 10 / 86400.0);
        module_->ReminderTimerTimer();
    }
    // The two entries are the custom chimes. The hour chime matched at 9:00 and 10:00, but its
    // file does not exist and so never reaches the output.
    EXPECT_EQ(played_, (QStringList{dir_.path() + "/custom.wav", dir_.path() + "/custom.wav"}));
    // The full hour sounds once its file is there.
    played_.clear();
    module_->Options.PlayChime_Custom = false;
    module_->Options.PlayChime_60_filename = WriteWave("hour.wav");
    // All six ticks lie in the minute 11:00, and one sound is expected from them.
    for (int second : {3, 13, 23, 33, 43, 53}) {
        SetTestClock(CalAt(2026, 3, 2, 11, 0, second));
        module_->ReminderTimerTimer();
    }
    EXPECT_EQ(played_, QStringList{dir_.path() + "/hour.wav"});
    // "DoNotDisturb" keeps the timer quiet.
    played_.clear();
    module_->Options.DoNotDisturb = true;
    // A new full hour with the hour chime still on and its file present, so only DoNotDisturb can
    // explain the silence.
    SetTestClock(CalAt(2026, 3, 2, 12, 0, 3));
    module_->ReminderTimerTimer();
    EXPECT_TRUE(played_.isEmpty());
}

TEST_F(TaskReminders, TheCalendarRefreshesItselfWithItsStatusTextsOnlyWhenItMay)
{
    Open();
    const TDateTime start = CalAt(2026, 3, 2, 9, 0);
    SetTestClock(start);
    data_->LastCalendarRefresh = start;
    module_->Options.AutoRefreshCalendar = true;
    module_->Options.AutoRefreshCalendarMins = 5;
    // The day is shown (a view asked the store for it).
    Storage().EnsureRange(CalAt(2026, 3, 2, 0, 0), CalAt(2026, 3, 3, 0, 0));
    // A colleague's appointment written behind the store's back.
    Exec("INSERT INTO DayViewEvents (Subject, StartDate, EndDate) VALUES ('Colleague', "
         "TODATE('2026-03-02 10:00:00', 'YYYY-MM-DD HH24:NN:SS'), TODATE('2026-03-02 11:00:00', 'YYYY-MM-DD HH24:NN:SS'))");
    // Exactly 5 whole minutes are not more than 5, so this tick is still too early.
    SetTestClock(start + 5.0 / 1440);
    module_->ReminderTimerTimer();
    EXPECT_FALSE(Find("Colleague"));
    EXPECT_TRUE(statusTexts_.isEmpty());

    // From here on enough time has passed, and each tick that does nothing is held back by the one
    // condition set before it.
    SetTestClock(start + 6.0 / 1440);
    data_->EventEditing = true;
    module_->ReminderTimerTimer();
    EXPECT_FALSE(Find("Colleague"));
    data_->EventEditing = false;
    module_->Options.AutoRefreshCalendar = false;
    module_->ReminderTimerTimer();
    EXPECT_FALSE(Find("Colleague"));
    EXPECT_TRUE(statusTexts_.isEmpty());

    module_->Options.AutoRefreshCalendar = true;
    // The clock has not moved since the held-back ticks. That the refresh runs now shows that they
    // did not use it up.
    module_->ReminderTimerTimer();
    EXPECT_TRUE(Find("Colleague"));
    EXPECT_EQ(statusTexts_, (QStringList{kAutoCheckingCalendar, kAutoCheckingAppointments, kAutoCheckingTasks,
                                         kAutoCheckingContacts, kAutoCheckingJournals, QString()}));
    EXPECT_DOUBLE_EQ(data_->LastCalendarRefresh, start + 6.0 / 1440);
    EXPECT_FALSE(data_->CalendarRefreshing);
    // No busy cursor may be left behind once the refresh is over.
    EXPECT_FALSE(QApplication::overrideCursor());
    // The next refresh waits its minutes again.
    statusTexts_.clear();
    // Eight minutes after the start but only two after the refresh, so the wait has to count from
    // the latter.
    SetTestClock(start + 8.0 / 1440);
    module_->ReminderTimerTimer();
    EXPECT_TRUE(statusTexts_.isEmpty());
}

}  // namespace

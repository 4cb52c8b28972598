// The store's reminders: due at the reminder date, alerted once per date in
// a run, pending until dismissed or snoozed (both posted through the store),
// suppressed by the handler, held back while inactive, forgotten at reset.
#include "platform/scheduler/scheduler_reminders.h"

#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

namespace {

// Every test starts with one event from 10:00 to 10:30 and a lead of 15 minutes, so its reminder
// is due at 09:45. The handler counts its calls and answers with suppress_.
class SchedulerReminders : public ::testing::Test {
protected:
    void SetUp() override
    {
        event_ = AddEvent(storage_, "Dentist", At(2026, 2, 10, 10), At(2026, 2, 10, 10, 30));
        TSchedulerEventData values = event_->Data();
        values.SetReminder(true);
        values.SetReminderMinutesBeforeStart(15);
        storage_.ModifyEvent(event_, values);
        // Attached after the ModifyEvent above, so writes_ counts only the changes a test causes.
        storage_.OnEventModified = [this](TSchedulerEvent&, const TSchedulerEventData&) { ++writes_; };
        reminders().OnAlertReminder = [this](TSchedulerEvent&, bool& handled) {
            ++alerts_;
            handled = suppress_;
        };
    }
    TSchedulerReminders& reminders() { return storage_.Reminders(); }
    int pending() { return static_cast<int>(reminders().Pending().size()); }

    TSchedulerStorage storage_;
    TSchedulerEvent* event_ = nullptr;
    int alerts_ = 0;
    int writes_ = 0;
    bool suppress_ = false;
};

TEST_F(SchedulerReminders, DueAtTheReminderDateAndAlertedOnce)
{
    int shown = 0;
    reminders().ReminderShown.Add([&](TSchedulerEvent*) { ++shown; });
    // Ten seconds early is far outside the tolerance of under a millisecond.
    reminders().Check(At(2026, 2, 10, 9, 44, 50));
    EXPECT_EQ(alerts_, 0);
    reminders().Check(At(2026, 2, 10, 9, 45));
    EXPECT_EQ(alerts_, 1);
    EXPECT_EQ(pending(), 1);
    // The reminder date is still 09:45, so neither later check alerts again.
    reminders().Check(At(2026, 2, 10, 9, 46));
    reminders().Check(At(2026, 2, 10, 11));
    EXPECT_EQ(alerts_, 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(pending(), 1);
}

TEST_F(SchedulerReminders, DismissClearsTheReminderBitThroughTheStore)
{
    reminders().Check(At(2026, 2, 10, 9, 45));
    // This overload reads the real clock, which does not matter here: a plain event's dismissal
    // does not use Now.
    reminders().Dismiss(*event_);
    EXPECT_EQ(pending(), 0);
    EXPECT_FALSE(event_->Data().Reminder());
    // Only the reminder bit is cleared; the enabled bit stays.
    EXPECT_EQ(event_->Data().Options, eoEnabled);
    EXPECT_EQ(writes_, 1);
    reminders().Check(At(2026, 2, 11));
    EXPECT_EQ(alerts_, 1);
}

TEST_F(SchedulerReminders, SnoozeMovesTheDateAndShowsAgainOnceWhenDue)
{
    reminders().Check(At(2026, 2, 10, 9, 45));
    reminders().Snooze(*event_, 5, At(2026, 2, 10, 9, 46));
    EXPECT_EQ(writes_, 1);
    // The date is a sum of fractions of a day, so it is compared with a margin.
    EXPECT_NEAR(event_->Data().ReminderDate, At(2026, 2, 10, 9, 51), 1e-9);
    EXPECT_EQ(pending(), 0);
    reminders().Check(At(2026, 2, 10, 9, 50));
    EXPECT_EQ(alerts_, 1);
    // Rounding may put the stored date a hair after 09:51; Check's tolerance still makes it due.
    reminders().Check(At(2026, 2, 10, 9, 51));
    reminders().Check(At(2026, 2, 10, 9, 52));
    EXPECT_EQ(alerts_, 2);
    EXPECT_EQ(pending(), 1);
}

TEST_F(SchedulerReminders, ASuppressedReminderIsNotShownNorAlertedAgain)
{
    suppress_ = true;
    // The handled alert is recorded with its date, which is why the check at 09:50 passes it over.
    reminders().Check(At(2026, 2, 10, 9, 45));
    reminders().Check(At(2026, 2, 10, 9, 50));
    EXPECT_EQ(alerts_, 1);
    EXPECT_EQ(pending(), 0);
}

TEST_F(SchedulerReminders, InactiveRemindersWaitAndShowWhenActiveAgain)
{
    reminders().SetActive(false);
    // An inactive Check returns before recording anything, so the 09:45 date is still new at
    // 09:47.
    reminders().Check(At(2026, 2, 10, 9, 45));
    EXPECT_EQ(alerts_, 0);
    reminders().SetActive(true);
    reminders().Check(At(2026, 2, 10, 9, 47));
    EXPECT_EQ(alerts_, 1);
    EXPECT_EQ(pending(), 1);
}

TEST_F(SchedulerReminders, AReloadKeepsWhatWasAlertedAndPending)
{
    reminders().Check(At(2026, 2, 10, 9, 45));
    // A reload empties the store and makes the event again under its id.
    const int id = event_->StorageId();
    const TSchedulerEventData values = event_->Data();
    storage_.Clear();
    // Pending() finds no event for the id, but the entry itself must outlast the clearing for the
    // last lines to hold.
    EXPECT_EQ(pending(), 0);
    auto again = storage_.CreateEvent();
    again->NewData() = values;
    TSchedulerEvent* reloaded = storage_.PostEvent(std::move(again));
    // Getting the old id back ties the new event to the alerted and pending entries.
    storage_.SetStorageId(reloaded, id);
    reminders().Check(At(2026, 2, 10, 9, 46));
    EXPECT_EQ(alerts_, 1);
    EXPECT_EQ(pending(), 1);
}

TEST_F(SchedulerReminders, ResetForgetsEverything)
{
    reminders().Check(At(2026, 2, 10, 9, 45));
    reminders().Reset();
    EXPECT_EQ(pending(), 0);
    // The 09:45 date is alerted a second time because the reset forgot the first.
    reminders().Check(At(2026, 2, 10, 9, 46));
    EXPECT_EQ(alerts_, 2);
}

TEST_F(SchedulerReminders, ADeletedEventLeavesTheList)
{
    reminders().Check(At(2026, 2, 10, 9, 45));
    storage_.DeleteEvent(event_);
    EXPECT_EQ(pending(), 0);
}

}  // namespace

// Series in the calendar window: "Set Recurrence" and "Remove Recurrence"
// with the rows they write, the question when an occurrence is opened or
// deleted, the editor's description in place of the times and its "&Edit
// Recurrence", the dialog at the first activation of an event made as
// recurring, and the reminder window's picture and before-start snooze for
// an occurrence.
#include "platform/scheduler/recurrence_dialog.h"
#include "sections/calendar/window/calendar_series.h"
#include "sections/calendar/window/calendar_window_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <deque>

namespace {

// Drives the calendar window through its actions, then checks both the rows in the database and
// the events the storage shows. Message questions take their answers from the answers_ queue and
// leave their texts in dialogs_, while the recurrence dialog and the event editor are worked by
// presenters, which must be set before the action that opens them is triggered. Tests that need a
// ready series start from WeeklySeries, whose first day, 9 February 2026, is a Monday, and find
// single occurrences by day with Shown.
class CalendarRecurrence : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        // The answers given in turn (the first button once they run out);
        // the fixture's presenter goes first, as scoped presenters nest.
        presenter_.reset();
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& dialog) {
            // The text is kept before an answer is chosen, so a cancelled question counts too when
            // a test asks how often it was shown.
            dialogs_ << dialog.MessageLabel->text();
            if (answers_.empty())
                return 6;
            const int answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        // The presenter is shared by all dialogs and may hold references to a finished test's
        // locals, so it must not outlive the test.
        TRecurrenceDialog::SetPresenter({});
        CalendarWindow::TearDown();
    }
    // A Monday, Wednesday and Friday series made from a plain appointment
    // with "Set Recurrence"; its row id.
    int WeeklySeries()
    {
        const int id = AddThroughEditor("Team meeting", CalAt(2026, 2, 9, 9), CalAt(2026, 2, 9, 10));
        control().GoToDate(CalAt(2026, 2, 9));
        control().SelectEvent(Storage().FindEvent(id));
        // Refreshes the actions for the selection just made. In the running program this goes
        // through the module's ActionUpdates; here it has to be called by hand before an action is
        // triggered.
        form_->UpdateCalendarActions();
        TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) {
            // The index is the day's number counted from Sunday as 0, so 3 is Wednesday and 5 is
            // Friday. Monday is not ticked here: the dialog already has it from the start date.
            dialog.cbWeekDays[3]->setChecked(true);
            dialog.cbWeekDays[5]->setChecked(true);
            dialog.Ok();
        });
        form_->actEditRecurrence->trigger();
        TRecurrenceDialog::SetPresenter({});
        // The appointment keeps its row when it becomes a pattern, so the id from before the
        // change now names the series.
        return id;
    }
    // Finds the first event of one day, or null when the day is empty. A TDateTime counts in days,
    // so Day + 1 is the next midnight. Tests call it afresh for each step instead of keeping a
    // pointer across changes to the storage.
    TSchedulerEvent* Shown(TDateTime Day)
    {
        const auto events = Storage().EventsBetween(Day, Day + 1);
        return events.empty() ? nullptr : events.front();
    }
    int Rows(const std::string& Where) { return Query("SELECT COUNT(*) AS N FROM DayViewEvents WHERE " + Where)->GetAsInteger("N"); }
    std::deque<int> answers_;
};

TEST_F(CalendarRecurrence, SetRecurrenceMakesThePatternAndRemoveRecurrenceMakesItPlain)
{
    const int id = WeeklySeries();
    EXPECT_TRUE(form_->actEditRecurrence->isEnabled());
    auto row = Query("SELECT EventType, RecurrenceInfo FROM DayViewEvents WHERE id = " + std::to_string(id));
    EXPECT_EQ(row->GetAsInteger("EventType"), 1);
    const std::unique_ptr<TStream> blob = row->CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmRead);
    ASSERT_NE(blob, nullptr);
    const std::vector<uint8_t> bytes = blob->ReadAll();
    // The size must be asserted before the single bytes below are read.
    ASSERT_EQ(bytes.size(), 40u);
    EXPECT_EQ(bytes[22], rkWeekly);
    // One bit for each weekday, with the same numbers as cbWeekDays: bits 1, 3 and 5 give 2 + 8 +
    // 32 = 42 for Monday, Wednesday and Friday.
    EXPECT_EQ(bytes[17], 2 | 8 | 32);
    // The range ends at midnight before Monday the 16th, so that day's occurrence stays out and
    // the 9th, 11th and 13th remain.
    EXPECT_EQ(Storage().EventsBetween(CalAt(2026, 2, 9), CalAt(2026, 2, 16)).size(), 3u);

    // A deleted occurrence, then the recurrence removed: the row is plain
    // again and the deleted one's row is gone.
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    form_->UpdateCalendarActions();
    // No answer is queued, so the question gets the default, "This Occurrence". The series stays
    // and the deletion is stored as a row of type 3.
    form_->DeleteSelectedAppointment->trigger();
    EXPECT_EQ(Rows("EventType = 3"), 1);
    // Another occurrence is selected on purpose: the command must reach the pattern from any of
    // them, not just from the first.
    control().SelectEvent(Shown(CalAt(2026, 2, 13)));
    form_->UpdateCalendarActions();
    TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) {
        EXPECT_TRUE(dialog.btnRemove->isEnabled());
        dialog.btnRemove->click();
    });
    form_->actEditRecurrence->trigger();
    EXPECT_EQ(Rows("EventType = 0"), 1);
    EXPECT_EQ(Rows("EventType > 0"), 0);
    // What is left is the plain appointment on Monday the 9th, the pattern's own start.
    EXPECT_EQ(Storage().EventsBetween(CalAt(2026, 2, 9), CalAt(2026, 2, 16)).size(), 1u);
    // Only the deletion asked. "Set Recurrence" goes straight to the pattern, as
    // SetEventRecurrence never puts the question.
    EXPECT_EQ(dialogs_.count(QString::fromLatin1(kOccurrenceQuestion)), 1);
}

TEST_F(CalendarRecurrence, OpeningAnOccurrenceAsksAndTheSeriesShowsItsPatternInPlaceOfTheTimes)
{
    WeeklySeries();
    struct TSeen {
        bool Times = false;
        bool Series = false;
        QString Text;
        int Opened = 0;
    } seen;
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        ++seen.Opened;
        seen.Times = editor.pnlTimes->isVisible();
        seen.Series = editor.WholeSeries();
        // A hidden label is recorded as empty text, so the comparison below also proves that the
        // label was visible.
        seen.Text = editor.lbRecurrence->isVisible() ? editor.lbRecurrence->text() : QString();
        editor.Cancel();
    });
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    form_->UpdateCalendarActions();
    answers_ = {mrNoSlot};  // "The &Series"
    form_->EditSelectedAppointment->trigger();
    EXPECT_FALSE(seen.Times);
    EXPECT_TRUE(seen.Series);
    EXPECT_EQ(seen.Text, "Recurrence: occurs every Monday, Wednesday and Friday from 09:00 to 10:00");
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    answers_ = {mrYesSlot};  // "&This Occurrence"
    form_->EditSelectedAppointment->trigger();
    EXPECT_TRUE(seen.Times);
    EXPECT_FALSE(seen.Series);
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    answers_ = {mrCancelSlot};
    form_->EditSelectedAppointment->trigger();
    // Three questions but two editors: the cancelled one must end before an editor is made.
    EXPECT_EQ(seen.Opened, 2);
    EXPECT_EQ(dialogs_.count(QString::fromLatin1(kOccurrenceQuestion)), 3);
}

TEST_F(CalendarRecurrence, AnOccurrenceMovedAloneAndTheSeriesDeleted)
{
    const int id = WeeklySeries();
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    TCalendarEventEditor::SetPresenter([](TCalendarEventEditor& editor) {
        editor.teStart->setTime(QTime(14, 0));
        editor.teEnd->setTime(QTime(15, 0));
        editor.Save();
    });
    form_->UpdateCalendarActions();
    // The question is answered by default with "This Occurrence", so the editor's new times go to
    // the 11th alone.
    form_->EditSelectedAppointment->trigger();
    auto custom = Query("SELECT ParentID, RecurrenceIdNum, StartDate FROM DayViewEvents WHERE EventType = 4");
    EXPECT_EQ(custom->GetAsInteger("ParentID"), id);
    // Occurrences are numbered from 0: Monday the 9th is 0, so Wednesday the 11th is 1.
    EXPECT_EQ(custom->GetAsInteger("RecurrenceIdNum"), 1);
    EXPECT_NEAR(custom->GetAsDateTime("StartDate"), CalAt(2026, 2, 11, 14), 1e-6);
    // Deleting "The Series" from the changed occurrence takes every row.
    control().SelectEvent(Shown(CalAt(2026, 2, 11)));
    // A changed occurrence is a stored event of its own, so the series must be found through its
    // ParentID and not through Pattern().
    EXPECT_EQ(Shown(CalAt(2026, 2, 11))->Data().EventType, etCustom);
    form_->UpdateCalendarActions();
    // The first answer picks the series, the second is for the question that follows it.
    answers_ = {mrNoSlot, mrYesSlot};
    form_->DeleteSelectedAppointment->trigger();
    EXPECT_EQ(Count("DayViewEvents"), 0);
    EXPECT_EQ(Storage().EventCount(), 0);
}

TEST_F(CalendarRecurrence, TheEditorsEditRecurrenceTakesTheEditedTimesFirst)
{
    // A Tuesday from 8:00 to 8:30. The times typed later differ from these, so the dialog's checks
    // can tell the edited times from the selected ones.
    control().SetSelection(CalAt(2026, 2, 10, 8), CalAt(2026, 2, 10, 8, 30), false);
    int id = -1;
    // Set before the editor's presenter because the dialog opens from inside it, during
    // EditRecurrence.
    TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) {
        EXPECT_EQ(dialog.teStart->time(), QTime(7, 15));
        EXPECT_EQ(dialog.teEnd->time(), QTime(7, 45));
        dialog.rbDaily->setChecked(true);
        dialog.rbDailyWeekday->setChecked(true);
        dialog.Ok();
    });
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Early call");
        editor.teStart->setTime(QTime(7, 15));
        editor.teEnd->setTime(QTime(7, 45));
        EXPECT_TRUE(editor.btnEditRecurrence->isEnabled());
        editor.EditRecurrence();
        EXPECT_TRUE(editor.WholeSeries());
        EXPECT_FALSE(editor.pnlTimes->isVisible());
        EXPECT_EQ(editor.lbRecurrence->text(), "Recurrence: occurs every weekday from 07:15 to 07:45");
        editor.Save();
        // Read after Save and inside the presenter, while the editor still exists. If saving is
        // never reached, id stays -1 and the assertion below stops the test.
        id = editor.SavedItemId();
    });
    form_->UpdateCalendarActions();
    form_->AddNewAppointment->trigger();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Query("SELECT EventType FROM DayViewEvents WHERE id = " + std::to_string(id))->GetAsInteger("EventType"), 1);
    EXPECT_EQ(Storage().EventsBetween(CalAt(2026, 2, 9), CalAt(2026, 2, 16)).size(), 4u);  // Tuesday to Friday
}

TEST_F(CalendarRecurrence, AnEventMadeAsRecurringAsksForItsPatternAtOnce)
{
    TSchedulerEditRequest request;
    request.Control = &control();
    request.Storage = &Storage();
    request.NewEvent = Storage().CreateEvent();
    control().FillNewEvent(*request.NewEvent, false);
    // Marking the event as a pattern before the editor runs is what makes the dialog open without
    // a click on "Edit Recurrence".
    request.NewEvent->NewData().EventType = etPattern;
    request.AllowDelete = false;
    int asked = 0;
    // Accepts the dialog's own proposal unchanged and counts the calls, so a second, repeated
    // request for the pattern would fail the test.
    TRecurrenceDialog::SetPresenter([&](TRecurrenceDialog& dialog) {
        ++asked;
        dialog.Ok();
    });
    bool series = false;
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        series = editor.WholeSeries();
        editor.teSubject->setText("Weekly review");
        editor.Save();
    });
    EXPECT_EQ(RunCalendarEventEditor(request), TSchedulerEditResult::Saved);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(series);
    ASSERT_NE(request.Posted, nullptr);
    EXPECT_EQ(request.Posted->Data().EventType, etPattern);
    // The new series' reminder waits for its first occurrence.
    EXPECT_EQ(request.Posted->Data().Recurrence.DismissDate, static_cast<int>(CalAt(2026, 2, 9)));
}

TEST_F(CalendarRecurrence, TheReminderWindowShowsAnOccurrenceAndSnoozesBeforeItsStart)
{
    const int id = WeeklySeries();
    // The data is copied, changed and handed back through ModifyEvent, so that the storage itself
    // makes the change.
    TSchedulerEventData values = Storage().FindEvent(id)->Data();
    values.SetReminder(true);
    Storage().ModifyEvent(Storage().FindEvent(id), values);
    // Monday's occurrence was missed: one entry, and one dismissal moves on
    // to Wednesday's.
    SetTestClock(CalAt(2026, 2, 11, 8, 40));
    module_->ReminderTimerTimer();
    TSchedulerReminderForm* window = SchedulerReminderWindow();
    ASSERT_NE(window, nullptr);
    // At 8:40 on Wednesday both Monday's and Wednesday's occurrences could be reported, yet the
    // series gives one entry, the earlier.
    ASSERT_EQ(window->Entries().size(), 1u);
    EXPECT_EQ(window->Entries()[0].Event->Start(), CalAt(2026, 2, 9, 9));
    window->DismissAll();
    // Dismissing the occurrence of the 9th moves the date to the day after it, the 10th, and the
    // next occurrence from there is Wednesday the 11th.
    EXPECT_EQ(Storage().FindEvent(id)->Data().Recurrence.DismissDate, static_cast<int>(CalAt(2026, 2, 10)));
    SetTestClock(CalAt(2026, 2, 11, 8, 45));
    module_->ReminderTimerTimer();
    // Fetched again, since the window deletes itself when closed and the earlier pointer may be
    // stale.
    window = SchedulerReminderWindow();
    ASSERT_NE(window, nullptr);
    const auto entries = window->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Subject, "Team meeting");
    ASSERT_NE(entries[0].Event, nullptr);
    EXPECT_TRUE(entries[0].Event->IsOccurrence());
    EXPECT_EQ(entries[0].Event->Start(), CalAt(2026, 2, 11, 9));
    EXPECT_EQ(entries[0].DueIn, "15 mins");
    window->SelectEvent(entries[0].Event);
    const int before = window->cbSnoozeTime->findText("10 minutes before start");
    ASSERT_GE(before, 0);
    EXPECT_EQ(window->cbSnoozeTime->itemText(0), "10 minutes before start");  // 15 minutes are not left
    window->cbSnoozeTime->setCurrentIndex(before);
    window->Snooze();
    const auto row = Query("SELECT ReminderDate FROM DayViewEvents WHERE id = " + std::to_string(id));
    // Ten minutes before the 9:00 start is 8:50, whatever the clock says at the moment of
    // snoozing. The time goes into the series' row, found by id.
    EXPECT_NEAR(row->GetAsDateTime("ReminderDate"), CalAt(2026, 2, 11, 8, 50), 1e-6);
    EXPECT_TRUE(window->Entries().empty());
    SetTestClock(CalAt(2026, 2, 11, 8, 50));
    module_->ReminderTimerTimer();
    ASSERT_EQ(window->Entries().size(), 1u);
    // The snoozed reminder returns for the same occurrence and has not moved on to Friday's.
    EXPECT_EQ(window->Entries()[0].Event->Start(), CalAt(2026, 2, 11, 9));
}

// Dragging an occurrence asks first: this occurrence moves alone (a changed
// occurrence of its own), the series moves its time and keeps its days,
// Cancel moves nothing.
TEST_F(CalendarRecurrence, DraggingAnOccurrenceAsksWhetherTheSeriesMoves)
{
    const int id = WeeklySeries();
    answers_ = {mrYesSlot};  // "&This Occurrence"
    ASSERT_TRUE(control().DragEventTo(Shown(CalAt(2026, 2, 11)), CalAt(2026, 2, 11, 14)));
    EXPECT_EQ(Rows("EventType = 4"), 1);
    EXPECT_NEAR(Shown(CalAt(2026, 2, 11))->Start(), CalAt(2026, 2, 11, 14), 1e-6);
    // The pattern must keep its 9:00 start, or the other days would have moved too.
    EXPECT_NEAR(Storage().FindEvent(id)->Start(), CalAt(2026, 2, 9, 9), 1e-6);

    answers_ = {mrCancelSlot};
    // A cancelled drag reports false, and the occurrence is still at 9:00.
    EXPECT_FALSE(control().DragEventTo(Shown(CalAt(2026, 2, 13)), CalAt(2026, 2, 13, 11)));
    EXPECT_NEAR(Shown(CalAt(2026, 2, 13))->Start(), CalAt(2026, 2, 13, 9), 1e-6);

    answers_ = {mrNoSlot};  // "The &Series", then the changed occurrence's row may go
    // Counted by text before the drag, so that a different question shown on the way does not
    // disturb the check.
    const int asked = static_cast<int>(dialogs_.count(QString::fromLatin1(kOccurrenceQuestion)));
    // Dragged from Friday 9:00 to Monday 11:00. Only the change in time of day is applied: the
    // pattern stays on the 9th, starts at 11:00 and keeps its one hour, ending at 12:00.
    ASSERT_TRUE(control().DragEventTo(Shown(CalAt(2026, 2, 13)), CalAt(2026, 2, 16, 11)));
    EXPECT_EQ(dialogs_.count(QString::fromLatin1(kOccurrenceQuestion)), asked + 1);
    EXPECT_NEAR(Storage().FindEvent(id)->Start(), CalAt(2026, 2, 9, 11), 1e-6);
    EXPECT_NEAR(Storage().FindEvent(id)->Finish(), CalAt(2026, 2, 9, 12), 1e-6);
    // Its days stay Monday, Wednesday and Friday, now at 11:00.
    const auto week = Storage().EventsBetween(CalAt(2026, 2, 16), CalAt(2026, 2, 23));
    ASSERT_EQ(week.size(), 3u);
    // Taking off the whole days leaves the time as a fraction of a day, and 11:00 is 11/24.
    for (const TSchedulerEvent* event : week)
        EXPECT_NEAR(event->Start() - std::floor(event->Start()), 11.0 / 24, 1e-6);
    auto row = Query("SELECT StartDate FROM DayViewEvents WHERE id = " + std::to_string(id));
    EXPECT_NEAR(row->GetAsDateTime("StartDate"), CalAt(2026, 2, 9, 11), 1e-6);
}

}  // namespace

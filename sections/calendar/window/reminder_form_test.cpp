// The reminder windows with the calendar section installed on a local file
// and the test clock: task alarms brought in by the data module's timer,
// shown once with their notes and sound, updated by a rebuild, dismissed and
// snoozed with their rows read back, the close rules, the dropped entries of
// deleted tasks, both windows' settings read back by Python's configparser,
// the scheduler window's before-start and multi-select snoozes, and
// pictures of both windows.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/window/reminder_form.h"
#include "sections/calendar/window/reminder_pane.h"

#include "base/datetime/datetime_format.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Drives both reminder windows through the data module's timer and checks the outcome in the
// window, the database and the settings file. Each case adds rows, has the alarms rebuilt and
// ticks the timer by hand under a fixed clock, so every span and date can be worked out in
// advance. Sounds go to a recorder that notes file names. Since no event loop runs, a closed
// window is gone only after its posted deletion is sent, which the cases do themselves before they
// look for it.
class ReminderWindows : public CalendarSectionTest {
protected:
    void SetUp() override
    {
        CalendarSectionTest::SetUp();
        // Set before the database is opened, so nothing reads the real time during the start.
        SetTestClock(now_);
        Open();
        // Records the file and reports it as playing, so the cases can count sounds without a
        // sound device.
        SetSoundOutput([this](const QString& File) {
            played_ << File;
            return TSoundResult::Playing;
        });
        alarm_ = dir_.path() + "/alarm.wav";
        QFile wave(alarm_);
        EXPECT_TRUE(wave.open(QIODevice::WriteOnly));
        // The length is given because the text contains zero bytes; without it the array would end
        // at the first one. The 16 bytes are 4 for RIFF, 4 for the size and 8 for the two tags.
        wave.write(QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16));
    }
    void TearDown() override
    {
        // The recorder captures this fixture and must not outlive it.
        SetSoundOutput({});
        // Deleting skips closeEvent, so a window left by a case neither snoozes nor dismisses
        // anything on the way out. With no window this deletes null, which is harmless.
        delete TaskReminderWindow();
        delete SchedulerReminderWindow();
        CalendarDataTest::TearDown();
    }
    // Adds a task with its reminder on and the shared alarm file, and returns the new id. A Due of
    // 0 stands for no due date, and the window then counts from the reminder's date.
    int AddTask(const QString& Subject, TDateTime Reminder, TDateTime Due, const QString& Notes = {})
    {
        TVelmDBTable& tasks = *module_->TaskEvents;
        tasks.Append();
        tasks.SetAsWideString("Subject", Subject);
        tasks.SetAsWideString("ResourceID", module_->CurrentUser.ResourceID);
        tasks.SetAsBoolean("Reminder", true);
        tasks.SetAsDateTime("ReminderDate", Reminder);
        tasks.SetAsDateTime("DueDate", Due);
        tasks.SetAsInteger("FolderId", 0);
        tasks.SetWideMemo("Notes", Notes);
        tasks.SetAsWideString("AlarmFileName", alarm_);
        EXPECT_TRUE(tasks.Post());
        return static_cast<int>(tasks.GetLastAutoIncValue("id"));
    }
    // The three alarms most cases use, due at the next tick.
    void ThreeAlarms()
    {
        // Dates are in days: 0.01 is 14.4 minutes and 2.0 / 24 is two hours. All three reminders
        // lie before 9:30, so one tick brings them all.
        AddTask("Call the plumber", now_ - 0.01, now_ + 2.0 / 24, "Ask about the boiler.\r\nBring the invoice.");
        AddTask("Renew the lease", now_ - 0.02, now_ - 2.0 / 24);
        AddTask("Water the plants", now_ - 0.03, 0);
        // The rebuild reads the new rows into the alarm list and the tick then hands the due ones
        // to the window; both are needed, in this order.
        module_->LoadTaskReminders();
        module_->ReminderTimerTimer();
    }
    // For cases that expect a window. Those that expect none ask TaskReminderWindow directly, as
    // the reference here would have nothing to refer to.
    TReminderForm& Window()
    {
        TReminderForm* window = TaskReminderWindow();
        EXPECT_TRUE(window);
        return *window;
    }
    // The subjects in the order shown, or an empty list when there is no window.
    QStringList Subjects()
    {
        QStringList subjects;
        if (TReminderForm* window = TaskReminderWindow())
            for (const TReminderEntry& entry : window->Entries())
                subjects << entry.Subject;
        return subjects;
    }
    struct TRow {
        bool Reminder;
        TDateTime ReminderDate;
    };
    // Reads the stored row and not the window's entry. The subject goes into the SQL as it is, so
    // it must not contain an apostrophe.
    TRow Row(const QString& Subject)
    {
        auto query = Query(("SELECT Reminder, ReminderDate FROM TaskEvents WHERE Subject = '" + Subject + "'").toStdString());
        return {query->GetAsBoolean("Reminder"), query->GetAsDateTime("ReminderDate")};
    }
    // close() runs the closing rule, but the window is freed only when the posted deletion is sent
    // here.
    void CloseWindow()
    {
        Window().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The fixed moment from which every date in the cases is counted: 2 March 2026, 9:30.
    const TDateTime now_ = CalAt(2026, 3, 2, 9, 30);
    QString alarm_;
    QStringList played_;
};

TEST_F(ReminderWindows, ThreeTaskAlarmsShowOnceWithTheirNotesAndOneSound)
{
    ThreeAlarms();
    TReminderForm& window = Window();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Task Reminder");
    // Tested as at least, since the layout may ask for more than the minimum set.
    EXPECT_GE(window.minimumWidth(), 589);
    EXPECT_GE(window.minimumHeight(), 318);
    // Holds while Options.AlarmOnTop is on, which this case does not set itself.
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.parentWidget());
    // "Due" descending; the span and the overdue mark.
    ASSERT_EQ(Subjects(), (QStringList{"Call the plumber", "Water the plants", "Renew the lease"}));
    EXPECT_EQ(window.DueText(0), "2 hrs");
    // 0.03 days are 43.2 minutes, shown as whole minutes.
    EXPECT_EQ(window.DueText(1), "43 mins overdue");  // no due date: the reminder's
    EXPECT_EQ(window.DueText(2), "2 hrs overdue");
    ASSERT_TRUE(window.Selected());
    EXPECT_EQ(window.Selected()->Subject, "Call the plumber");
    // Line ends are made alike first, so the test compares the text and not the way the document
    // stores breaks.
    EXPECT_EQ(plainText(window.Pane->Notes->document()).replace("\r\n", "\n"), "Ask about the boiler.\nBring the invoice.");
    // All three tasks carry the same file, so a single element shows that the sound ran once and
    // not once for each alarm.
    EXPECT_EQ(played_, QStringList{alarm_});
    for (QAction* action : {window.actOpen, window.actLocate, window.actSnoozeAll, window.actSnooze, window.actDismiss,
                            window.actDismissAll})
        EXPECT_FALSE(action->icon().isNull()) << action->text().toStdString();
    window.resize(780, 360);
    EXPECT_TRUE(window.grab().save(screenshotPath("reminder-tasks")));

    // Another selection shows its notes and plays nothing more.
    window.SelectSubject("Renew the lease");
    EXPECT_EQ(plainText(window.Pane->Notes->document()), "");
    EXPECT_EQ(played_.size(), 1);
    // The next ticks add nothing; a rebuild (the task editor's save) updates
    // the entries in place.
    module_->ReminderTimerTimer();
    // Changed by SQL behind the window's back, so the new subject can arrive only through the
    // rebuild and the next tick.
    Exec("UPDATE TaskEvents SET Subject = 'Call the plumber today' WHERE Subject = 'Call the plumber'");
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    EXPECT_EQ(Subjects(), (QStringList{"Call the plumber today", "Water the plants", "Renew the lease"}));
    // Sorting by subject ignores case.
    window.SortBy(0, true);
    Exec("UPDATE TaskEvents SET Subject = 'a first' WHERE Subject = 'Water the plants'");
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    // The lower-case name proves the point: by character code "a" comes after "C" and "R", and
    // this row would be last.
    EXPECT_EQ(Subjects(), (QStringList{"a first", "Call the plumber today", "Renew the lease"}));
}

TEST_F(ReminderWindows, DismissAndSnoozeWriteTheRowAndNothingDismissedComesBack)
{
    ThreeAlarms();
    TReminderForm& window = Window();
    // Picks the last row, so the test shows that the command follows the selection and not simply
    // the first entry.
    ASSERT_TRUE(window.SelectSubject("Renew the lease"));
    window.DismissSelected();
    EXPECT_FALSE(Row("Renew the lease").Reminder);
    EXPECT_DOUBLE_EQ(Row("Renew the lease").ReminderDate, 0);
    EXPECT_EQ(Subjects(), (QStringList{"Call the plumber", "Water the plants"}));
    // After a command the first remaining row is selected.
    EXPECT_EQ(window.Selected()->Subject, "Call the plumber");

    // Found by its text, so the case does not depend on the position of the length in the list.
    window.cbSnoozeTime->setCurrentIndex(window.cbSnoozeTime->findText("1 week"));
    ASSERT_TRUE(window.SelectSubject("Water the plants"));
    window.SnoozeSelected();
    EXPECT_TRUE(Row("Water the plants").Reminder);
    // One second of tolerance (1.0 / 86400 of a day), as the date has gone through the database.
    EXPECT_NEAR(Row("Water the plants").ReminderDate, now_ + 7, 1.0 / 86400);
    EXPECT_EQ(Subjects(), QStringList{"Call the plumber"});
    // Later ticks bring back neither.
    SetTestClock(now_ + 1);
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    EXPECT_EQ(Subjects(), QStringList{"Call the plumber"});
    // The last dismissal closes the window.
    window.DismissSelected();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(TaskReminderWindow());
    // The data module has to forget the window too, or the next alarm would meet one that no
    // longer exists.
    EXPECT_FALSE(module_->ToolWindow("TReminderForm"));
}

TEST_F(ReminderWindows, ClosingSnoozesOrDismissesWhatIsLeftByTheSetting)
{
    // One row for each closing rule; the last two fields describe the tasks that were not touched
    // by hand.
    struct Case {
        const char* name;
        int action;
        bool dismissOneFirst;
        bool reminder;      // the untouched rows afterwards
        bool snoozed;       // their ReminderDate moved to now + 15 minutes
    } cases[] = {
        {"0 snoozes all three", 0, false, true, true},
        {"after a dismissal closing only saves the settings", 0, true, true, false},
        {"1 dismisses all", 1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the tasks of the case before, so that each run starts with three alarms of its
        // own.
        Exec("DELETE FROM TaskEvents");
        module_->Options.AlarmActionOnClose = c.action;
        ThreeAlarms();
        TReminderForm& window = Window();
        window.cbSnoozeTime->setCurrentIndex(2);  // "15 minutes"
        QStringList left = Subjects();
        // The dismissed subject is taken out of the list, so that only the untouched rows are
        // checked below.
        if (c.dismissOneFirst) {
            window.SelectSubject(left.takeFirst());
            window.DismissSelected();
        }
        // Kept to prove that closing after a dismissal leaves the dates exactly as they were.
        QMap<QString, TDateTime> before;
        for (const QString& subject : left)
            before[subject] = Row(subject).ReminderDate;
        // Escape closes as the close button does.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(TaskReminderWindow());
        // Three outcomes are told apart: moved to 9:45 (9:30 plus 15 minutes), unchanged, or
        // cleared to 0.
        for (const QString& subject : left) {
            const TRow row = Row(subject);
            EXPECT_EQ(row.Reminder, c.reminder) << subject.toStdString();
            if (c.snoozed)
                EXPECT_NEAR(row.ReminderDate, now_ + 15.0 / 1440, 1.0 / 86400);
            else if (c.reminder)
                EXPECT_DOUBLE_EQ(row.ReminderDate, before[subject]);
            else
                EXPECT_DOUBLE_EQ(row.ReminderDate, 0);
        }
        // The settings are saved whichever rule applied, so this is checked in every case.
        const QMap<QString, QString> section = PythonIniSection(MainSettingsFile(), kReminderFormSection);
        EXPECT_EQ(section.value("SnoozeTime.index"), "2");
    }
}

TEST_F(ReminderWindows, EntriesOfDeletedTasksAreDroppedAndAnAlarmMissedWhileClosedShowsAtTheFirstTick)
{
    // Fell due at 08:00 while the program was not running.
    AddTask("Missed", CalAt(2026, 3, 2, 8), 0);
    AddTask("Gone", now_ - 0.01, 0);
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    // "Gone" fell due about 9:15 and "Missed" at 8:00, and the later date comes first.
    EXPECT_EQ(Subjects(), (QStringList{"Gone", "Missed"}));
    // Removed by SQL, so the window still holds the entry until it is told to check its rows.
    Exec("DELETE FROM TaskEvents WHERE Subject = 'Gone'");
    module_->RemoveDeletedReminders();
    EXPECT_EQ(Subjects(), QStringList{"Missed"});
    // Closing the database closes the window first, as a user would: the
    // alarm left is snoozed in its own database.
    Close();
    EXPECT_FALSE(TaskReminderWindow());
    // Opened again just to read what the closing window wrote.
    Open();
    EXPECT_TRUE(Row("Missed").Reminder);
    // No length was chosen, so the first one, 5 minutes, applies and the new date is 9:35.
    EXPECT_NEAR(Row("Missed").ReminderDate, now_ + 5.0 / 1440, 1.0 / 86400);
}

TEST_F(ReminderWindows, BothWindowsKeepTheirSettingsInTheirSections)
{
    ThreeAlarms();
    TReminderForm& window = Window();
    // Index 16 is "1 week", as the text read back further down confirms.
    window.cbSnoozeTime->setCurrentIndex(16);
    window.Pane->SetPanelHeight(90);
    window.resize(700, 400);
    window.move(40, 50);
    window.SortBy(0, true);
    window.SaveSettings();
    const QMap<QString, QString> tasks = PythonIniSection(MainSettingsFile(), "ReminderForm");
    EXPECT_EQ(tasks.value("SnoozeTime.index"), "16");
    EXPECT_EQ(tasks.value("PanelReminderDet.height"), "90");
    EXPECT_EQ(tasks.value("SplitterReminderDet.shrunken"), "0");
    EXPECT_EQ(tasks.value("Width"), "700");
    EXPECT_EQ(tasks.value("Height"), "400");
    for (const char* key : {"Top", "Left", "vstNoteLinks.ListViewColWid.0", "vstNoteLinks.ListViewColPos.1",
                            "vstNoteLinks.ListViewColVis.1"})
        EXPECT_TRUE(tasks.contains(key)) << key;
    // Column 0 is "Subject" and direction 0 is ascending, as set by SortBy above.
    EXPECT_EQ(tasks.value("vstNoteLinks.Header.SortColumn"), "0");
    EXPECT_EQ(tasks.value("vstNoteLinks.Header.SortDirection"), "0");
    // A shrunken panel keeps the height it had.
    window.Pane->SetShrunken(true);
    window.SaveSettings();
    EXPECT_EQ(PythonIniSection(MainSettingsFile(), "ReminderForm").value("SplitterReminderDet.shrunken"), "1");
    // The height stored for a shrunken panel is the one to restore, still 90, and not the size it
    // has while shrunken.
    EXPECT_EQ(PythonIniSection(MainSettingsFile(), "ReminderForm").value("PanelReminderDet.height"), "90");
    // Closing also snoozes the three tasks by the chosen week, so they do not come back at the
    // next tick and "Again" alone opens the new window.
    CloseWindow();
    // A new window takes them back.
    AddTask("Again", now_ - 0.001, 0);
    module_->LoadTaskReminders();
    module_->ReminderTimerTimer();
    EXPECT_EQ(Window().cbSnoozeTime->currentText(), "1 week");
    EXPECT_TRUE(Window().Pane->Shrunken());
    // The new panel starts shrunken, so the 90 shows up as the size the splitter will restore.
    EXPECT_EQ(Window().Pane->SplitterReminderDet->RestoreSize(), 90);

    // The scheduler reminder window, written as it closes.
    auto* scheduler = new TSchedulerReminderForm(Storage());
    // This window is made directly by the case, which therefore asks for the deletion on closing
    // itself.
    scheduler->setAttribute(Qt::WA_DeleteOnClose);
    // The sixth entry of the menu, expected in the file as index 5.
    scheduler->pmSnoozeLeads->actions()[5]->setChecked(true);
    scheduler->Pane->SetPanelHeight(120);
    scheduler->show();
    scheduler->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QMap<QString, QString> calendar = PythonIniSection(MainSettingsFile(), "CalReminderForm");
    EXPECT_EQ(calendar.value("SnoozeTime.index"), "5");
    EXPECT_EQ(calendar.value("PanelReminderDet.height"), "120");
    for (const char* key : {"Top", "Left", "Width", "Height", "SplitterReminderDet.shrunken"})
        EXPECT_TRUE(calendar.contains(key)) << key;
    // Never shown: the values are there right after construction, so that is when they are read.
    auto* again = new TSchedulerReminderForm(Storage());
    EXPECT_EQ(again->SnoozeLeadIndex(), 5);
    EXPECT_EQ(again->Pane->PanelHeight(), 120);
    delete again;
}

TEST_F(ReminderWindows, TheSchedulerWindowSnoozesBeforeTheStartOrSeveralByALength)
{
    SetTestClock(CalAt(2026, 3, 2, 9, 44));
    // Posts an appointment of one hour with a reminder 15 minutes before its start, and returns
    // the stored event so that a case can select it and look at its data.
    auto add = [this](const QString& Caption, TDateTime Start) {
        auto event = Storage().CreateEvent();
        TSchedulerEventData& values = event->NewData();
        values.Caption = Caption;
        values.Finish = Start + 1.0 / 24;
        values.SetEnabled(true);
        values.SetReminder(true);
        values.SetReminderMinutesBeforeStart(15);
        values.SetStart(Start);
        values.Message = "Room 4";
        values.Extension.ItemKind = ekAppointment;
        values.Extension.AlarmFile = alarm_;
        return Storage().PostEvent(std::move(event));
    };
    // The reminders fall at 9:41 and 9:43, so at 9:44 both are due and one tick shows them
    // together.
    TSchedulerEvent* standup = add("Standup", CalAt(2026, 3, 2, 9, 56));
    add("Review", CalAt(2026, 3, 2, 9, 58));
    module_->ReminderTimerTimer();
    TSchedulerReminderForm* window = SchedulerReminderWindow();
    ASSERT_TRUE(window);
    window->SelectEvent(standup);
    // 12 minutes to the start.
    EXPECT_EQ(window->cbSnoozeTime->itemText(0), "10 minutes before start");
    EXPECT_EQ(window->cbSnoozeTime->currentText(), "5 minutes before start");
    EXPECT_EQ(window->lbEventCaption->text(), "Standup");
    EXPECT_EQ(window->lbEventStart->text(),
              "Start time: " + QString::fromStdString(FormatDateTime("dddddd t", CalAt(2026, 3, 2, 9, 56))));
    EXPECT_EQ(plainText(window->Pane->Notes->document()), "Room 4");
    EXPECT_EQ(played_.back(), alarm_);
    EXPECT_TRUE(window->actOpen->isEnabled());
    EXPECT_FALSE(window->windowIcon().isNull());
    window->resize(560, 380);
    EXPECT_TRUE(window->grab().save(screenshotPath("reminder-calendar")));
    window->cbSnoozeTime->setCurrentIndex(0);
    window->ExecuteCommand(3);
    // Ten minutes before the start at 9:56.
    EXPECT_DOUBLE_EQ(standup->Data().ReminderDate, CalAt(2026, 3, 2, 9, 46));
    auto row = Query("SELECT ReminderDate FROM DayViewEvents WHERE Subject = 'Standup'");
    // The same date is read from the table, to show that the change was stored and not just kept
    // in memory.
    EXPECT_NEAR(row->GetAsDateTime("ReminderDate"), CalAt(2026, 3, 2, 9, 46), 1.0 / 86400);

    // Both selected: the lengths alone, "1 hour" moves both (command 4).
    SetTestClock(CalAt(2026, 3, 2, 9, 47));
    module_->ReminderTimerTimer();
    window->lvItems->selectAll();
    EXPECT_EQ(window->lbEventStart->text(), "2 reminders are selected");
    EXPECT_EQ(window->lbEventCaption->text(), "");
    EXPECT_FALSE(window->actOpen->isEnabled());
    // The two events start at different times, so leads before the start are not offered and the
    // list begins with a plain length.
    EXPECT_EQ(window->cbSnoozeTime->itemText(0), "5 minutes");
    window->cbSnoozeTime->setCurrentIndex(window->cbSnoozeTime->findText("1 hour"));
    window->ExecuteCommand(4);
    for (const char* subject : {"Standup", "Review"}) {
        auto moved = Query(std::string("SELECT ReminderDate FROM DayViewEvents WHERE Subject = '") + subject + "'");
        // The hour counts from the clock, 9:47, for both events alike, whatever their starts.
        EXPECT_NEAR(moved->GetAsDateTime("ReminderDate"), CalAt(2026, 3, 2, 10, 47), 1.0 / 86400) << subject;
    }
    // Both reminders now lie ahead, so nothing is left to show.
    EXPECT_TRUE(window->Entries().empty());
}

}  // namespace

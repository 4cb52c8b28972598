// The calendar window, the appointment editor and the reminder window on a
// local file in the administrator session (rights narrowed per case): the
// commands' rights, the delete question, the editor's rules and the rows its
// changes write, the resource check, and the pictures of the views, the
// editor and the reminder window.
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_window_test_support.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/scheduler/go_to_date_dialog.h"
#include "sections/calendar/data/calendar_test_support.h"
#include "sections/calendar/window/calendar_commands.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "sections/calendar/window/calendar_section.h"
#include "sections/calendar/window/scheduler_reminder_form.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Drives a shown calendar form by triggering its actions and sending keys and mouse events, then
// compares the scheduler control, the events in memory and the DayViewEvents rows. Dialogs do not
// wait for input: a presenter callback gets the open dialog, acts on it and hands control back, so
// it has to be set before the action that opens the dialog. The form starts on the fixture's
// clock, 10 February 2026 at 08:00. Where a triggered command works on the selection,
// UpdateCalendarActions runs first. The plain TEST further down checks date arithmetic from
// tables, with no window.
TEST_F(CalendarWindow, OpensInTheOneDayViewOfTodayWithItsCaption)
{
    EXPECT_EQ(form_->windowTitle(), "Velm Zentavo  - Calendar");
    EXPECT_TRUE(control().DayViewActive());
    EXPECT_EQ(control().SelectedDays(), (std::vector<TDateTime>{CalAt(2026, 2, 10)}));
    EXPECT_TRUE(form_->Show1DayCalendar->isChecked());
    EXPECT_EQ(form_->ViewMode(), 0);
    form_->Show5DayCalendar->trigger();
    EXPECT_EQ(form_->ViewMode(), 1);
    EXPECT_TRUE(form_->Show5DayCalendar->isChecked());
    form_->ShowMonthCalendar->trigger();
    EXPECT_EQ(form_->ViewMode(), 3);
    // "Go To Other Date", preset with the calendar date.
    TCalendarForm::GoToDatePresenter = [](TGoToDateDialog& dialog) {
        // Checked inside the callback because the preset can only be seen before SetDate replaces
        // it; returning true makes the form take the new date.
        EXPECT_EQ(dialog.Date(), CalAt(2026, 2, 10));
        dialog.SetDate(CalAt(2026, 3, 4));
        dialog.SetMode(TGoToDateMode::OneDay);
        return true;
    };
    form_->actGoToOtherDate->trigger();
    // The presenter is a static member and outlives this form, so it is cleared before another
    // test could run into it.
    TCalendarForm::GoToDatePresenter = nullptr;
    EXPECT_EQ(control().SelectedDays(), (std::vector<TDateTime>{CalAt(2026, 3, 4)}));
    // The view stands on 4 March here, so landing on 10 February shows that today comes from the
    // test clock and not from the date last shown.
    form_->actGoToToday->trigger();
    EXPECT_EQ(control().FirstSelectedDay(), CalAt(2026, 2, 10));
}

// Compares what the add, edit and delete actions show under three sets of rights, then tries the
// same limits by key and by direct call. In the table, leaving out 31 hides the two add commands
// and leaving out 33 hides the delete command; 32 stays in each set, so editing is shown
// throughout.
TEST_F(CalendarWindow, TheCommandsFollowTheRights)
{
    const int id = AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    // The rest of the test needs a stored appointment to select, so it stops here when the editor
    // gave back no id.
    ASSERT_GT(id, 0);
    TSchedulerEvent* event = Find("Dentist");
    struct Case {
        const char* name;
        std::initializer_list<int> rights;
        bool addShown, editShown, deleteShown;
    } cases[] = {
        {"every right", {1, 31, 32, 33}, true, true, true},
        {"no deleting", {1, 31, 32}, true, true, false},
        {"no adding", {1, 32, 33}, false, true, true},
    };
    for (const Case& c : cases) {
        // Grant builds a fresh rights block and refreshes the actions itself, so a case inherits
        // nothing from the one before it.
        Grant(c.rights);
        control().SelectEvent(event);
        EXPECT_EQ(form_->AddNewAppointment->isVisible(), c.addShown) << c.name;
        EXPECT_EQ(form_->AddNewAppointment->isEnabled(), c.addShown) << c.name;
        EXPECT_EQ(form_->actAddAllDayAppointment->isVisible(), c.addShown) << c.name;
        EXPECT_EQ(form_->EditSelectedAppointment->isVisible(), c.editShown) << c.name;
        EXPECT_EQ(form_->DeleteSelectedAppointment->isVisible(), c.deleteShown) << c.name;
    }
    // Without "Delete Appointments" the Delete key does nothing and asks nothing.
    Grant({1, 31, 32});
    control().SelectEvent(event);
    // The key goes to the scheduler control and does not pass through the hidden menu action, so
    // the control has to respect the right as well.
    QTest::keyClick(&control(), Qt::Key_Delete);
    EXPECT_EQ(Count("DayViewEvents"), 1);
    EXPECT_TRUE(dialogs_.isEmpty());
    // Without "Add Appointments" no event is made.
    Grant({1, 32, 33});
    EXPECT_FALSE(control().CreateEventViaDialog(false));
    // Still the one appointment made at the start: the refused call left nothing behind in memory.
    EXPECT_EQ(Storage().EventCount(), 1);
}

// Answers the delete question twice for the same appointment: 7 keeps it and 6 deletes it, which
// is the answer that belongs to the Delete Appointment button.
TEST_F(CalendarWindow, DeleteAsksAndRemovesTheRowOnlyOnItsButton)
{
    AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    TSchedulerEvent* event = Find("Dentist");
    control().SelectEvent(event);
    int answer = 7;
    // The old presenter has to go first. A plain assignment would build the new one and destroy
    // the old one afterwards, and the old one's restore would then undo the new one's
    // installation.
    presenter_.reset();  // restores the modal run: replaced below at once
    // The callback holds answer by reference, so changing the variable later changes the reply
    // without another presenter. The message and both button captions are joined with bars to
    // compare them as one string.
    presenter_ = std::make_unique<TScopedDynaMessPresenter>([&](TteDynaMess& dialog) {
        dialogs_ << dialog.MessageLabel->text() + "|" + dialog.Button2->text() + "|" + dialog.MMButton1->text();
        return answer;
    });
    // The selection was changed in code, so the commands are refreshed before one is triggered; a
    // disabled QAction ignores trigger().
    form_->UpdateCalendarActions();
    form_->DeleteSelectedAppointment->trigger();
    EXPECT_EQ(Count("DayViewEvents"), 1);
    // Compared before the second deletion, while the list still holds a single question. It also
    // shows that creating the appointment asked nothing.
    EXPECT_EQ(dialogs_, QStringList{"Are you sure you want to delete the selected Appointment?.|&Delete Appointment|&Cancel"});
    answer = 6;
    form_->DeleteSelectedAppointment->trigger();
    EXPECT_EQ(Count("DayViewEvents"), 0);
    // The event has to leave the memory list as well as the table, or the view would go on showing
    // a deleted row.
    EXPECT_EQ(Storage().EventCount(), 0);
}

// Moves an appointment from 10 February 10:00 to 12 February 14:00 and reads the row back. The
// reminder keeps its lead of 15 minutes, so it moves along to 13:45 on the new day.
TEST_F(CalendarWindow, TheEditorWritesANewStartWithItsEndAndReminder)
{
    AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    TSchedulerEvent* event = Find("Dentist");
    control().SelectEvent(event);
    TCalendarEventEditor::SetPresenter([](TCalendarEventEditor& editor) {
        EXPECT_EQ(editor.windowTitle(), "Event - Dentist");
        EXPECT_EQ(editor.width(), 667);
        // The appointment was saved with nothing but a subject typed in, so a set reminder of 15
        // minutes is what a new appointment starts with.
        EXPECT_TRUE(editor.cbReminder->isChecked());
        EXPECT_EQ(editor.cbReminderMinutesBeforeStart->currentText(), "15 minutes");
        editor.deStart->setDate(QDate(2026, 2, 12));  // the end date follows
        // Only the times are set by hand from here on. Had the end date stayed on the 10th, the
        // end would lie before the new start and Save would be refused.
        editor.teStart->setTime(QTime(14, 0));
        editor.teEnd->setTime(QTime(14, 30));
        editor.Save();
    });
    form_->UpdateCalendarActions();
    form_->EditSelectedAppointment->trigger();
    auto row = Query("SELECT * FROM DayViewEvents WHERE Subject = 'Dentist'");
    // Dates are floating-point numbers counted in days, so they are compared with a tolerance;
    // 1e-6 of a day is just under a tenth of a second.
    EXPECT_NEAR(row->GetAsDateTime("StartDate"), CalAt(2026, 2, 12, 14), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("EndDate"), CalAt(2026, 2, 12, 14, 30), 1e-6);
    EXPECT_NEAR(row->GetAsDateTime("ReminderDate"), CalAt(2026, 2, 12, 13, 45), 1e-6);
    EXPECT_TRUE(dialogs_.isEmpty()) << dialogs_.join('\n').toStdString();
}

// Walks one appointment through the editor's refusals and questions, in table order. The cases
// build on each other: the fifth renames the row to "Dentist 2", which the sixth expects to find,
// and the last one deletes it, so a new case belongs before that one.
TEST_F(CalendarWindow, TheEditorsChecksAndQuestions)
{
    AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    TSchedulerEvent* event = Find("Dentist");
    struct Case {
        const char* name;
        // What the user does in the open editor, ending in Save, Cancel or Delete.
        std::function<void(TCalendarEventEditor&)> act;
        // The reply to the message box. For the change question 6 saves, 7 drops the change and 2
        // goes on editing; for the delete question 6 deletes and 7 does not.
        int answer;
        QString dialog;
        // Whether the editor has closed once the action is done; after a refusal or a withdrawn
        // question it stays open.
        bool closed;
        int rows;
        QString subject;
    } cases[] = {
        {"a lead that is no number", [](TCalendarEventEditor& e) { e.cbReminderMinutesBeforeStart->setCurrentText("soon"); e.Save(); },
         6, "You must enter a valid number.", false, 1, "Dentist"},
        {"an end before the start", [](TCalendarEventEditor& e) { e.teEnd->setTime(QTime(9, 0)); e.Save(); },
         6, "The end date you entered occurs before the start date.", false, 1, "Dentist"},
        {"cancel a change, then keep editing", [](TCalendarEventEditor& e) { e.teSubject->setText("X"); e.Cancel(); },
         2, "This appointment has changed. Do you want to save the changes?", false, 1, "Dentist"},
        {"cancel a change without saving", [](TCalendarEventEditor& e) { e.teSubject->setText("X"); e.Cancel(); },
         7, "This appointment has changed. Do you want to save the changes?", true, 1, "Dentist"},
        {"cancel a change and save it", [](TCalendarEventEditor& e) { e.teSubject->setText("Dentist 2"); e.Cancel(); },
         6, "This appointment has changed. Do you want to save the changes?", true, 1, "Dentist 2"},
        {"delete, then not", [](TCalendarEventEditor& e) { e.Delete(); }, 7, "Delete this appointment?", false, 1, "Dentist 2"},
        {"delete", [](TCalendarEventEditor& e) { e.Delete(); }, 6, "Delete this appointment?", true, 0, ""},
    };
    for (const Case& c : cases) {
        QStringList shown;
        presenter_.reset();  // restores the modal run: replaced below at once
    presenter_ = std::make_unique<TScopedDynaMessPresenter>([&](TteDynaMess& dialog) {
            shown << dialog.MessageLabel->text();
            // Holds the reply of the current case, which is why each case installs a presenter of
            // its own.
            return c.answer;
        });
        bool visibleAfter = true;
        TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
            c.act(editor);
            // Read inside the callback, while the editor object certainly still exists; after
            // EditEventViaDialog returns there may be nothing left to ask.
            visibleAfter = editor.isVisible();
        });
        TSchedulerEvent* current = Storage().EventCount() ? Storage().Event(0) : event;
        control().EditEventViaDialog(current);
        // Compares the whole list, so a second message or a missing one fails the case too.
        EXPECT_EQ(shown, QStringList{c.dialog}) << c.name;
        EXPECT_EQ(!visibleAfter, c.closed) << c.name;
        EXPECT_EQ(Count("DayViewEvents"), c.rows) << c.name;
        // After the deletion there is no row left to read a subject from.
        if (c.rows) {
            EXPECT_EQ(Query("SELECT Subject FROM DayViewEvents")->GetAsWideString("Subject"), c.subject) << c.name;
        }
    }
}

// Creates a linked appointment twice, first cancelled and then saved. The result is the id of the
// stored row, or 0 when the editor was left without saving.
TEST_F(CalendarWindow, ALinkedAppointmentIsTheRowItsEditorStored)
{
    Grant({1, 31, 32, 33});
    control().SetSelection(CalAt(2026, 2, 10, 9), CalAt(2026, 2, 10, 9, 30), false);
    TCalendarEventEditor::SetPresenter([](TCalendarEventEditor& editor) { editor.Cancel(); });
    EXPECT_EQ(form_->CreateLinkedAppointment(QStringLiteral("Bring the key")), 0);
    EXPECT_EQ(Count("DayViewEvents"), 0);
    // Starts at a value that no stored row has, so the comparison below also fails if the callback
    // never ran.
    int saved = -1;
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        editor.teSubject->setText(QStringLiteral("Plumber"));
        editor.Save();
        saved = editor.SavedItemId();
    });
    const int id = form_->CreateLinkedAppointment(QStringLiteral("Bring the key"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(id, saved);
    auto row = Query("SELECT * FROM DayViewEvents WHERE id = " + std::to_string(id));
    EXPECT_EQ(row->GetAsWideString("Subject"), QStringLiteral("Plumber"));
    // The text handed to CreateLinkedAppointment ends up in the notes, while the subject is the
    // one typed in the editor.
    EXPECT_EQ(row->GetAsWideString("Notes"), QStringLiteral("Bring the key"));
}

// With two calendars stored and an unknown one selected, the first Save is refused and the editor
// stays open; after Bob is picked from the menu the second Save goes through.
TEST_F(CalendarWindow, TheResourceIsCheckedWhileCalendarsExist)
{
    Exec("INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Ann', 'R-Ann', TRUE, 4);"
         "INSERT INTO Resources (Caption, ResourceID, Visible, ImageIndex) VALUES ('Bob', 'R-Bob', TRUE, 5);");
    // The rows were inserted past the data module, so it has to read the resources again before
    // the editor can offer them.
    data_->LoadSchedulerResources();
    control().SetSelectedResourceID("R-Nobody");
    control().SetSelection(CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11), false);
    QStringList menu;
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        editor.teSubject->setText("Meeting");
        // The menu is never opened here, so the signal it would send before showing is sent by
        // hand, and entries made at that moment can be read.
        emit editor.cbUser->menu()->aboutToShow();
        for (QAction* item : editor.cbUser->menu()->actions())
            menu << item->text();
        editor.Save();  // refused: no such calendar
        EXPECT_TRUE(editor.isVisible());
        // Index 1 is the second entry, Bob, as the menu comparison below confirms; the empty text
        // there is the separator.
        editor.cbUser->menu()->actions().at(1)->trigger();
        editor.Save();
    });
    form_->UpdateCalendarActions();
    form_->AddNewAppointment->trigger();
    EXPECT_EQ(menu, (QStringList{"Ann", "Bob", "", "Cancel"}));
    // One message for two saves: the second one, with a real calendar chosen, raised nothing.
    EXPECT_EQ(dialogs_, QStringList{"You must choose a Calendar Resource to assign this appointment to. If you don't "
                                    "have a Resource, then please add one in the Resources Section."});
    EXPECT_EQ(Query("SELECT ResourceID FROM DayViewEvents")->GetAsWideString("ResourceID"), "R-Bob");
}

// Takes the pictures and checks the layout and the due reminders on the way. The steps share the
// same five appointments, and the clock is moved on only for the reminder part.
TEST_F(CalendarWindow, PicturesOfTheViewsTheEditorAndTheReminders)
{
    form_->Show5DayCalendar->trigger();
    AddThroughEditor("Team meeting", CalAt(2026, 2, 9, 9), CalAt(2026, 2, 9, 10, 30));
    AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 11));
    AddThroughEditor("Call with Ann", CalAt(2026, 2, 10, 10, 30), CalAt(2026, 2, 10, 11, 30));
    AddThroughEditor("Lunch", CalAt(2026, 2, 12, 12), CalAt(2026, 2, 12, 13));
    AddThroughEditor("Conference", CalAt(2026, 2, 11), CalAt(2026, 2, 12), true);
    form_->cxScheduler1->verticalScrollBar()->setValue(form_->cxScheduler1->DayLayout().TimeTop() + 16 * 20);
    ASSERT_EQ(control().LaidOutEvents().size(), 5u);
    // Counting the booleans as 0 or 1: Dentist (10:00 to 11:00) and Call with Ann (10:30 to 11:30)
    // overlap and split the column into two lanes, and the conference alone sits in the all-day
    // band.
    int lanes = 0, band = 0;
    for (const TLaidOutEvent& piece : control().LaidOutEvents()) {
        lanes += piece.LaneCount == 2;
        band += piece.InAllDayBand;
    }
    EXPECT_EQ(lanes, 2);
    EXPECT_EQ(band, 1);
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-day")));

    form_->ShowMonthCalendar->trigger();
    // Still one piece for each appointment: the conference runs from midnight to midnight and does
    // not spill over into the 12th.
    EXPECT_EQ(control().LaidOutEvents().size(), 5u);
    EXPECT_TRUE(form_->grab().save(screenshotPath("calendar-month")));

    control().SelectEvent(Find("Dentist"));
    TCalendarEventEditor::SetPresenter([](TCalendarEventEditor& editor) {
        editor.resize(editor.width(), 520);
        EXPECT_EQ(editor.teSubject->text(), "Dentist");
        EXPECT_TRUE(editor.grab().save(screenshotPath("calendar-appointment-editor")));
        // Leaves without saving, so the reminder part works on the appointments as they were
        // created.
        editor.Cancel();
    });
    form_->UpdateCalendarActions();
    form_->EditSelectedAppointment->trigger();

    // At 09:50 two reminders with the 15-minute lead are due: Team meeting since 08:45 the day
    // before and Dentist since 09:45. Call with Ann is due only at 10:15 and Lunch two days later.
    SetTestClock(CalAt(2026, 2, 10, 9, 50));
    // Calls the timer's handler directly, so the test does not have to wait for a tick.
    module_->ReminderTimerTimer();
    TSchedulerReminderForm* window = SchedulerReminderWindow();
    ASSERT_NE(window, nullptr);
    const auto entries = window->Entries();
    ASSERT_EQ(entries.size(), 2u);  // the two of 09:45 and 10:15 - 15
    EXPECT_EQ(entries[0].Subject, "Team meeting");
    // The meeting began 24 hours and 50 minutes ago, which is shown as whole days.
    EXPECT_EQ(entries[0].DueIn, "1 day overdue");
    EXPECT_EQ(entries[1].Subject, "Dentist");
    EXPECT_EQ(entries[1].DueIn, "10 mins");
    EXPECT_TRUE(window->btnDismissAll->isEnabled());
    // The meeting that came first stays selected; past its start it offers
    // no before-start choice, so the second length is chosen.
    EXPECT_EQ(window->cbSnoozeTime->currentText(), "10 minutes");
    EXPECT_TRUE(window->grab().save(screenshotPath("calendar-reminder")));
}

// ---- The command rules as tables.

TEST(CalendarCommands, MovesThroughTheDays)
{
    // Dates count in days, so tuesday + 1 is Wednesday and tuesday + 0.4 is Tuesday at 09:36.
    const TDateTime tuesday = CalAt(2026, 2, 10);
    struct Case {
        const char* name;
        TCalendarView view;
        bool next;
        // A selection of 0 stands for none. A month move then starts from the first day shown;
        // otherwise it starts from the selection.
        TDateTime first, selection;
        // The number of days on view, given as 0 for the month.
        int days;
        bool month;
        TDateTime to;
    } cases[] = {
        {"one day on", TCalendarView::OneDay, true, tuesday, tuesday + 0.4, 1, false, tuesday + 1},
        {"the work week by a day, not a week", TCalendarView::WorkWeek, true, CalAt(2026, 2, 9), 0, 5, false, CalAt(2026, 2, 10)},
        {"one day back", TCalendarView::OneDay, false, tuesday, 0, 1, false, tuesday - 1},
        {"a month on from the selection", TCalendarView::Month, true, CalAt(2026, 1, 1), CalAt(2026, 1, 31, 9), 0, true, CalAt(2026, 2, 28)},
        {"a month back from the first day", TCalendarView::Month, false, CalAt(2026, 3, 31), 0, 0, true, CalAt(2026, 2, 28)},
    };
    for (const Case& c : cases) {
        // Month moves keep the day where they can and otherwise take the month's last: 31 January
        // at 09:00 goes to 28 February, with the time dropped, and so does 31 March going back.
        // The day views step from the first day, so the 0.4 in the first case has no effect.
        const TCalendarMove move = PeriodMove(c.view, c.next, c.first, c.days, c.selection);
        EXPECT_EQ(move.Month, c.month) << c.name;
        EXPECT_EQ(move.First, c.to) << c.name;
    }
    // At the first and last days dates are made for, the move that would
    // leave them leaves the view where it is (it once ended the program);
    // the other way still moves.
    struct Edge {
        const char* name;
        TCalendarView view;
        bool next;
        TDateTime first;
        int days;
        // True where the target would fall outside the years 1 to 9999; the week from 27 December
        // 9999, for instance, would lead to 3 January 10000.
        bool none;
    } edges[] = {
        {"the month after December 9999", TCalendarView::Month, true, CalAt(9999, 12, 1), 0, true},
        {"the month before January of year 1", TCalendarView::Month, false, CalAt(1, 1, 1), 0, true},
        {"the month before December 9999", TCalendarView::Month, false, CalAt(9999, 12, 1), 0, false},
        {"the week after the last", TCalendarView::Week, true, CalAt(9999, 12, 27), 7, true},
        {"the day after 31 December 9999", TCalendarView::OneDay, true, CalAt(9999, 12, 31), 1, true},
        {"the day before 1 January of year 1", TCalendarView::OneDay, false, CalAt(1, 1, 1), 1, true},
        {"the time grid's day before the first", TCalendarView::TimeGrid, false, CalAt(1, 1, 1), 1, true},
        {"the day before 31 December 9999", TCalendarView::OneDay, false, CalAt(9999, 12, 31), 1, false},
    };
    for (const Edge& e : edges) {
        // Declared outside the macro, which wraps its statement in a block of its own, so that the
        // result can still be read afterwards.
        TCalendarMove move;
        ASSERT_NO_THROW(move = PeriodMove(e.view, e.next, e.first, e.days, 0)) << e.name;
        EXPECT_EQ(move.None, e.none) << e.name;
    }
    EXPECT_TRUE(GoToTodayMove(TCalendarView::WorkWeek, tuesday).WorkWeek);
    EXPECT_TRUE(GoToTodayMove(TCalendarView::Month, tuesday).Month);
    // A free choice of days shrinks to the single day of today, whereas the work week and the
    // month keep their kind.
    const TCalendarMove other = GoToTodayMove(TCalendarView::OtherDays, tuesday);
    EXPECT_EQ(other.DayCount, 1);
    EXPECT_FALSE(other.Month || other.WorkWeek);
}

}  // namespace

namespace {

// The entries of a menu as shown: "-" for a separator, "(caption)" for a
// disabled one; hidden ones left out.
QStringList shownEntries(const QMenu& Menu)
{
    // Built from the actions' current state, so it has to be read after the menu has been prepared
    // for the click.
    QStringList entries;
    for (QAction* entry : Menu.actions()) {
        if (!entry->isVisible())
            continue;
        if (entry->isSeparator())
            entries << QStringLiteral("-");
        else
            entries << (entry->isEnabled() ? entry->text() : QStringLiteral("(%1)").arg(entry->text()));
    }
    return entries;
}

}  // namespace

// Right-clicks an appointment and then an empty cell, and compares the menu each time: the click
// itself has to set the selection that the entries depend on.
TEST_F(CalendarWindow, ARightClickSelectsTheEventAndShowsTheSchedulersMenu)
{
    AddThroughEditor("Dentist", CalAt(2026, 2, 10, 10), CalAt(2026, 2, 10, 10, 30));
    control().ShowDays(std::floor(CalAt(2026, 2, 10, 0)), 1);
    // Nothing is selected before the click, so the selection found afterwards can only come from
    // it.
    control().ClearEventSelection();
    form_->UpdateCalendarActions();
    QRect box;
    // The laid-out rectangles do not take scrolling into account, so the scroll position is
    // subtracted to get the place in the viewport where the mouse events go.
    for (const TLaidOutEvent& piece : control().LaidOutEvents())
        if (piece.Event == Find("Dentist"))
            box = piece.Rect.translated(0, -control().verticalScrollBar()->value());
    ASSERT_FALSE(box.isEmpty());
    QWidget* viewport = control().viewport();
    QTest::mousePress(viewport, Qt::RightButton, {}, box.center());
    // QTest sends only the plain mouse events, so the context menu event that a window system
    // would add is made and sent by hand.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, box.center(), viewport->mapToGlobal(box.center()));
    QApplication::sendEvent(viewport, &menuEvent);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, box.center());
    ASSERT_EQ(control().SelectedEvents().size(), 1u);
    EXPECT_EQ(control().SelectedEvents().front()->Caption(), QStringLiteral("Dentist"));
    ASSERT_TRUE(form_->pmDayView->isVisible());
    const QStringList onEvent = shownEntries(*form_->pmDayView);
    // Closed again, so that the second right click starts without an open menu.
    form_->pmDayView->hide();
    EXPECT_EQ(onEvent, (QStringList{"Add a New Appointment", "Add an All Day Appointment", "Edit Selected Appointment",
                                    "Delete Selected Appointment", "Set Recurrence", "-", "Cut Appointment",
                                    "Copy Appointment", "(Paste Appointment)", "-", "Flag", "-", "Go to Today",
                                    "Previous Period/Day", "Next Period/Day", "Go To Other Date", "-", "(Find First)",
                                    "(Find Next)", "Full Refresh", "-", "Cancel"}))
        << onEvent.join(QStringLiteral(" | ")).toStdString();

    // A right click on an empty cell leaves no event selected: the commands
    // on an event are hidden or disabled.
    const QPoint empty(box.center().x(), box.bottom() + 3 * box.height());
    // The point lies three box heights below the appointment's lower edge, and this day has no
    // other appointment to hit.
    QTest::mousePress(viewport, Qt::RightButton, {}, empty);
    QContextMenuEvent cellEvent(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &cellEvent);
    QTest::mouseRelease(viewport, Qt::RightButton, {}, empty);
    EXPECT_TRUE(control().SelectedEvents().empty());
    const QStringList onCell = shownEntries(*form_->pmDayView);
    form_->pmDayView->hide();
    // Edit is missing altogether because it is hidden, while Copy stays in the menu in brackets
    // because it is only disabled.
    EXPECT_FALSE(onCell.contains(QStringLiteral("Edit Selected Appointment"))) << onCell.join(" | ").toStdString();
    EXPECT_TRUE(onCell.contains(QStringLiteral("(Copy Appointment)"))) << onCell.join(" | ").toStdString();
    EXPECT_TRUE(onCell.contains(QStringLiteral("Add a New Appointment")));
    // Its keys stand on the entries.
    EXPECT_EQ(form_->actFullRefresh->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(form_->actFindFirst->shortcut(), QKeySequence(QStringLiteral("Ctrl+F3")));
    EXPECT_EQ(form_->actFindNext->shortcut(), QKeySequence(Qt::Key_F3));
}

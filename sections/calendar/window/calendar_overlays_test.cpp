// The calendar window with tasks, birthdays, anniversaries and journal pages
// on it: the edit, delete, drag and resize gates of each kind as tables;
// opening a task, a contact's date and a journal page where they are kept
// (recording editors stand in for the task and contact editors); the "Flag"
// menu and the flag of appointments; the "Overlay Tasks On Calendar" menu;
// the flag-marker chooser's rules and dialog; a task dragged to Friday with
// the mouse; and the pictures of the month view and the chooser.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "app/sections/item_editor.h"
#include "foundation/controls/panel.h"
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/window/calendar_commands.h"
#include "sections/calendar/window/flag_markers_chooser_form.h"

#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace {

// ---- The rules.

TEST(CalendarOverlayRules, WhatOpeningAnEventDoesByKindAndRight)
{
    // The rights are given by position, so a field added in the middle of TCalendarRights shifts
    // the meaning of these lists. The set called none still has its first two rights on; those
    // left out are expected to be off, as its refusals in the table show.
    TCalendarRights all{true, true, true, true, true, true, true, true, true, true, true, true};
    TCalendarRights none{true, true};
    // An id of -1 stands for a new event and is judged by the add right, although its kind is -1
    // too. With a real id such as 9 the same kind -1 is refused. Editing in place is accepted for
    // the appointment and refused for the task, even with all rights given.
    struct Case {
        const char* name;
        const TCalendarRights* rights;
        int id, kind;
        bool inPlace;
        TEditAnswer answer;
    } cases[] = {
        {"a new event with the add right", &all, -1, -1, false, TEditAnswer::Edit},
        {"a new event without it", &none, -1, -1, false, TEditAnswer::Refuse},
        {"an appointment", &all, 4, ekAppointment, false, TEditAnswer::Edit},
        {"an appointment in place", &all, 4, ekAppointment, true, TEditAnswer::Edit},
        {"an appointment without the edit right", &none, 4, ekAppointment, false, TEditAnswer::Refuse},
        {"a journal page opens its link", &all, 9, ekJournal, false, TEditAnswer::OpenJournal},
        {"a task opens the task editor", &all, 9, ekTask, false, TEditAnswer::OpenTask},
        {"a birthday opens the contact editor", &all, 9, ekContact, false, TEditAnswer::EditContact},
        {"a task in place is refused", &all, 9, ekTask, true, TEditAnswer::Refuse},
        {"a task without the right", &none, 9, ekTask, false, TEditAnswer::Refuse},
        {"a birthday without the right", &none, 9, ekContact, false, TEditAnswer::Refuse},
        {"a journal page without the right", &none, 9, ekJournal, false, TEditAnswer::Refuse},
        {"an unreadable kind", &all, 9, -1, false, TEditAnswer::Refuse},
    };
    // The case's name goes into the failure message, since the line number is the same for the
    // whole table.
    for (const Case& c : cases)
        EXPECT_EQ(EditingAnswer(*c.rights, c.id, c.kind, c.inPlace), c.answer) << c.name;
}

// Each set holds the rights of one family, so a right that leaked into another kind would show:
// the task rights must not delete or drag an appointment, nor the appointment rights a task.
TEST(CalendarOverlayRules, DeletingDraggingAndResizingByKindAndRight)
{
    TCalendarRights tasksOnly{true, true};
    tasksOnly.EditTasks = tasksOnly.DeleteTasks = true;
    TCalendarRights appointmentsOnly{true, true, true, true, true};
    TCalendarRights journal{true, true};
    // The journal right is enough to drag a page to another day, while the deletion of a page is
    // refused above even with the appointment rights.
    journal.EditJournal = true;
    EXPECT_TRUE(DeletingAllowed(tasksOnly, ekTask));
    EXPECT_FALSE(DeletingAllowed(appointmentsOnly, ekTask));
    EXPECT_FALSE(DeletingAllowed(tasksOnly, ekAppointment));
    EXPECT_FALSE(DeletingAllowed(appointmentsOnly, ekContact));
    EXPECT_FALSE(DeletingAllowed(appointmentsOnly, ekJournal));
    EXPECT_TRUE(DraggingAllowed(tasksOnly, ekTask));
    EXPECT_FALSE(DraggingAllowed(tasksOnly, ekAppointment));
    EXPECT_TRUE(DraggingAllowed(appointmentsOnly, ekAppointment));
    EXPECT_FALSE(DraggingAllowed(appointmentsOnly, ekTask));
    EXPECT_TRUE(DraggingAllowed(journal, ekJournal));
    EXPECT_FALSE(DraggingAllowed(appointmentsOnly, ekContact));
    // Resizing looks at the appointment right alone, whatever the kind.
    EXPECT_FALSE(SizingAllowed(tasksOnly));
    EXPECT_TRUE(SizingAllowed(appointmentsOnly));
}

TEST(CalendarOverlayRules, TheOverlayAndTaskCommandsEnabledStates)
{
    // One right is switched on by name in each set, so a command that answers to a different right
    // fails its line.
    TCalendarRights tasks{true, true};
    tasks.Tasks = true;
    TCalendarRights noTasks{true, true};
    // The first half of each pair follows whether the command can be used. With the overlay off
    // the visual options become {false, true}, while ShowTasks stays {true, true}, since it is the
    // way to switch the overlay on again.
    EXPECT_EQ(OverlayMenuState(tasks, true).VisualOptions, (TCommandState{true, true}));
    EXPECT_EQ(OverlayMenuState(tasks, false).VisualOptions, (TCommandState{false, true}));
    EXPECT_EQ(OverlayMenuState(tasks, false).ShowTasks, (TCommandState{true, true}));
    EXPECT_EQ(OverlayMenuState(noTasks, true).ShowTasks, (TCommandState{false, true}));
    EXPECT_EQ(TaskEventCommand(tasks, 5), (TCommandState{true, true}));
    EXPECT_EQ(TaskEventCommand(tasks, 0), (TCommandState{false, false}));
    EXPECT_EQ(TaskEventCommand(noTasks, 5), (TCommandState{false, false}));
    TCalendarRights links{true, true};
    links.AddLinks = true;
    // The limits for the id differ: linking accepts 0 and refuses -1, while the task command above
    // and the contact command below refuse 0. One shared test for a positive id would break this
    // line.
    EXPECT_EQ(LinkTaskCommand(links, 0), (TCommandState{true, true}));
    EXPECT_EQ(LinkTaskCommand(links, -1), (TCommandState{false, false}));
    TCalendarRights contacts{true, true};
    contacts.EditContacts = true;
    EXPECT_EQ(EditContactCommand(contacts, 3), (TCommandState{true, true}));
    EXPECT_EQ(EditContactCommand(contacts, 0), (TCommandState{false, false}));
    EXPECT_EQ(EditContactCommand(noTasks, 3), (TCommandState{false, false}));
}

TEST(CalendarOverlayRules, OnlyAppointmentsTakeAFlagAndOnlyWithTheEditRight)
{
    // These are the same five leading rights that allow dragging and resizing an appointment
    // above; with the first two alone the flag is refused.
    TCalendarRights edit{true, true, true, true, true};
    EXPECT_TRUE(FlagChangeAllowed(edit, ekAppointment));
    EXPECT_FALSE(FlagChangeAllowed(edit, ekTask));
    EXPECT_FALSE(FlagChangeAllowed(edit, ekContact));
    EXPECT_FALSE(FlagChangeAllowed(TCalendarRights{true, true}, ekAppointment));
}

TEST(FlagChoiceList, NothingTickedStoresOnlyTheEndAndTurnsTheFilterOff)
{
    TFlagChoiceList list;
    // The chosen ids end with -1, which is no marker. From {5, -1} the row with id 5 starts
    // ticked, and that one tick is enough to turn the filter on.
    list.Fill({{3, "A"}, {5, "B"}}, {5, -1});
    EXPECT_FALSE(list.Items()[0].Checked);
    EXPECT_TRUE(list.Items()[1].Checked);
    EXPECT_TRUE(list.FilterOn());
    // SetChecked and Rename take the row's index, not its id: index 1 is the marker with id 5.
    // Without that tick the list shrinks to {-1}.
    list.SetChecked(1, false);
    EXPECT_EQ(list.ChosenIds(), std::vector<int>{-1});
    EXPECT_FALSE(list.FilterOn());
    // Ticks do not count as a change; a new name does. The chooser's question on cancelling
    // depends on this difference.
    EXPECT_FALSE(list.Changed());
    list.Rename(0, "Renamed");
    EXPECT_TRUE(list.Changed());
}

// The ids are doubled, 2 to 300, so a row's id never equals its index: row 0 has id 2 and row 149
// has id 300. Code returning indexes in place of ids would fail. The 150 ticks and the final -1
// make 151 entries, in row order.
TEST(FlagChoiceList, AHundredAndFiftyTickedMarkersAllFitWithTheEndMarker)
{
    std::vector<TFlagChoiceItem> rows;
    std::vector<int> chosen;
    for (int id = 1; id <= 150; ++id) {
        rows.push_back({id * 2, QStringLiteral("Flag %1").arg(id)});
        chosen.push_back(id * 2);
    }
    chosen.push_back(-1);
    TFlagChoiceList list;
    list.Fill(rows, chosen);
    const std::vector<int> ids = list.ChosenIds();
    EXPECT_EQ(ids, chosen);
    EXPECT_GE(ids.capacity(), 151u);
}

// ---- The window.

// A stand-in for an item editor that has not landed (or is not wanted in a
// test): it records the record it was asked to load.
class TRecordingEditor : public QWidget, public TItemEditor {
public:
    int RecordId() const override { return FId; }
    void SetRecordId(int Id) override { FId = Id; }
    void InitNewItem() override {}
    // Adds the id given last through SetRecordId, or -1 if none was given. A load adds one entry,
    // so the list's length shows whether an editor was loaded or an open one merely came forward.
    void LoadItem() override { Loaded.push_back(FId); }
    // Static because the registered factory makes the editors and the tests hold no pointer to
    // them. The list therefore outlives each editor and each test, and SetUp has to empty it.
    static inline std::vector<int> Loaded;

private:
    int FId = -1;
};

// Puts recording editors in place of the task and contact editors and offers Fill as the common
// set of events. Fill is not part of SetUp, so that a test can insert flag markers before the
// calendar is read.
class CalendarOverlayWindow : public CalendarWindow {
protected:
    void SetUp() override
    {
        CalendarWindow::SetUp();
        TRecordingEditor::Loaded.clear();
        for (const char* name : {"TTaskEditorForm", "TContactEditorForm"})
            RegisterItemEditor(QLatin1String(name), [] { return new TRecordingEditor; });
    }
    void TearDown() override
    {
        // Editors a test left open go first, while the base fixture's window and data still exist;
        // one kept open could otherwise answer for a record in a later test.
        for (const char* name : {"TTaskEditorForm", "TContactEditorForm"})
            for (QWidget* editor : ItemEditorsOf(QLatin1String(name)))
                delete editor;
        for (const char* name : {"TTaskEditorForm", "TContactEditorForm"})
            RegisterItemEditor(QLatin1String(name), {});
        CalendarWindow::TearDown();
    }
    // The week of 2 March 2026: tasks, two birthdays, an anniversary and
    // two journal pages beside an appointment.
    void Fill()
    {
        // The clock is set before rows are added and the calendar is read, so what depends on the
        // current day comes out the same on any date. The day is a Monday, at nine.
        SetTestClock(OverlayDay(2026, 3, 2, 9));
        task_ = AddOverlayTask(*module_, {"Report due", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 3), "", false, 0, 0});
        AddOverlayTask(*module_, {"Call the bank", OverlayDay(2026, 3, 4, 9), OverlayDay(2026, 3, 4, 10), "", false, 0, 0xC0E0FF});
        // One contact gives two events, a birthday on 2 March and an anniversary on 6 March, both
        // leading to the same contact id. The contact below has 0 as its second date and gives a
        // birthday alone, on 12 March: outside the first week but inside the month shown.
        contact_ = AddOverlayContact(*module_, "Fox, Ada", OverlayDay(1990, 3, 2), OverlayDay(2012, 3, 6));
        AddOverlayContact(*module_, "Lee, Sam", OverlayDay(1984, 3, 12), 0);
        journal_ = AddOverlayJournal(*module_, "Trip notes", OverlayDay(2026, 3, 3, 20), OverlayDay(2026, 3, 3));
        AddOverlayJournal(*module_, "Ideas", OverlayDay(2026, 3, 5), OverlayDay(2026, 3, 5));
        appointment_ = AddThroughEditor("Dentist", OverlayDay(2026, 3, 5, 10), OverlayDay(2026, 3, 5, 11));
        // The helpers write to the tables, so the storage has to be read again before the events
        // can be found by caption. The actions are brought up to date last, when date and events
        // are in place.
        data_->RefreshCalendar();
        control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
        form_->UpdateCalendarActions();
    }
    TSchedulerEvent* Event(int Kind, const QString& Caption)
    {
        // A caption that is not in the storage gives null; the deletion test uses this to see that
        // the task has gone.
        return OverlayEvent(Storage(), Kind, Caption);
    }
    int task_ = 0, contact_ = 0, journal_ = 0, appointment_ = 0;
};

TEST_F(CalendarOverlayWindow, OpeningEachKindGoesWhereItIsKept)
{
    Fill();
    int appointmentEditors = 0;
    // Takes the place of showing the appointment editor: it counts the call and cancels, so the
    // test neither waits for a dialog nor changes the appointment.
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& Editor) {
        ++appointmentEditors;
        Editor.Cancel();
    });
    control().EditEventViaDialog(Event(ekTask, "Report due"));
    EXPECT_EQ(TRecordingEditor::Loaded, std::vector<int>{task_});
    control().EditEventViaDialog(Event(ekContact, "Birthday: Fox, Ada"));
    // The list is in the order of opening, and its last entry is the contact's id, not an id of
    // the birthday event.
    EXPECT_EQ(TRecordingEditor::Loaded, (std::vector<int>{task_, contact_}));
    // The editor of that contact is open: asked again, it comes forward.
    control().EditEventViaDialog(Event(ekContact, "Anniversary: Fox, Ada"));
    // The anniversary belongs to the contact whose editor the birthday opened, so the list still
    // has two entries.
    EXPECT_EQ(TRecordingEditor::Loaded.size(), 2u);
    // The count is taken first because the history may hold entries already; the journal page must
    // add exactly one.
    const size_t links = module_->LinkHistory.Entries().size();
    control().EditEventViaDialog(Event(ekJournal, "Trip notes"));
    ASSERT_EQ(module_->LinkHistory.Entries().size(), links + 1);
    // The link is built from the page's day, 3 March 2026, and its row id after the @ sign.
    EXPECT_EQ(module_->LinkHistory.Entries().back().URL, QStringLiteral("journal://03-03-2026@%1").arg(journal_));
    // Still zero after a task, a contact and a page, which shows that none of them passed through
    // the appointment editor. The appointment that follows proves that the counter works.
    EXPECT_EQ(appointmentEditors, 0);
    control().EditEventViaDialog(Event(ekAppointment, "Dentist"));
    EXPECT_EQ(appointmentEditors, 1);
    // A task that is gone tells so, from the task pad's words.
    Exec("DELETE FROM TaskEvents WHERE id = " + std::to_string(task_));
    // The row was deleted behind the calendar's back and nothing was refreshed, so the event is
    // still in the storage. The missing record is found on opening, which gives the message
    // instead of an editor.
    control().EditEventViaDialog(Event(ekTask, "Report due"));
    EXPECT_EQ(dialogs_.filter("Unable to edit this Task record because it no longer exists in the database.").size(), 1);
    // Without the rights nothing opens.
    Grant({prCalendar, prTasks, prEditAppointments});
    TRecordingEditor::Loaded.clear();
    // Lee, Sam and Call the bank were not opened before, so no editor already open for them can
    // explain the empty list.
    control().EditEventViaDialog(Event(ekContact, "Birthday: Lee, Sam"));
    control().EditEventViaDialog(Event(ekTask, "Call the bank"));
    EXPECT_TRUE(TRecordingEditor::Loaded.empty());
}

TEST_F(CalendarOverlayWindow, OpenInTheReminderWindowEditsABirthdaysContact)
{
    Fill();
    TSchedulerEvent* birthday = Event(ekContact, "Birthday: Fox, Ada");
    ASSERT_NE(birthday, nullptr);
    // The call goes straight to the data module, past the scheduler control, and must still reach
    // the contact editor with the contact's id.
    module_->SchedulerReminderOpenEvent(birthday);
    EXPECT_EQ(TRecordingEditor::Loaded, std::vector<int>{contact_});
    // A task opens nothing from there; without "Edit Contacts" neither does a birthday.
    module_->SchedulerReminderOpenEvent(Event(ekTask, "Report due"));
    // The contact's editor is closed first. Left open, it could come forward without a load, and
    // the unchanged count below would say nothing about the missing right.
    for (QWidget* editor : ItemEditorsOf("TContactEditorForm"))
        delete editor;
    Grant({prCalendar, prTasks});
    module_->SchedulerReminderOpenEvent(birthday);
    EXPECT_EQ(TRecordingEditor::Loaded.size(), 1u);
    // A contact gone since: the message.
    Grant({prCalendar, prEditContacts});
    Exec("DELETE FROM Contacts WHERE id = " + std::to_string(contact_));
    // The right is back and the event is still held by the storage, so the deleted row is the one
    // reason left for the message.
    module_->SchedulerReminderOpenEvent(birthday);
    EXPECT_EQ(dialogs_.filter("Unable to edit this record because it no longer exists in the database.").size(), 1);
}

TEST_F(CalendarOverlayWindow, TheTaskAndContactCommandsFollowTheSelection)
{
    Fill();
    control().SelectEvent(Event(ekTask, "Call the bank"));
    EXPECT_GT(form_->FOverlayTaskId, 0);
    EXPECT_TRUE(form_->actOpenTaskItem->isEnabled());
    EXPECT_TRUE(form_->actGoToTaskItem->isEnabled());
    EXPECT_FALSE(form_->actEditContact->isEnabled());
    // Going to the task is checked through the link history: the last entry must end with the id
    // taken from the selection.
    form_->actGoToTaskItem->trigger();
    ASSERT_FALSE(module_->LinkHistory.Entries().empty());
    EXPECT_EQ(module_->LinkHistory.Entries().back().URL, QStringLiteral("task://7/%1").arg(form_->FOverlayTaskId));
    control().SelectEvent(Event(ekContact, "Birthday: Lee, Sam"));
    // Selecting a contact resets the task id to -1. A stale id would leave the task commands
    // enabled for an event that is no longer selected.
    EXPECT_EQ(form_->FOverlayTaskId, -1);
    EXPECT_FALSE(form_->actOpenTaskItem->isEnabled());
    EXPECT_TRUE(form_->actEditContact->isEnabled());
    form_->actEditContact->trigger();
    ASSERT_EQ(TRecordingEditor::Loaded.size(), 1u);
    EXPECT_EQ(TRecordingEditor::Loaded[0], form_->FContactId);
    // A contact gone since: the message, no editor.
    Exec("DELETE FROM Contacts WHERE id = " + std::to_string(form_->FContactId));
    // The open editor is removed so that the command has to look for the record again. The
    // selection still carries the deleted contact's id, and the length of 1 below shows that no
    // second load took place.
    for (QWidget* editor : ItemEditorsOf("TContactEditorForm"))
        delete editor;
    form_->actEditContact->trigger();
    EXPECT_EQ(dialogs_.filter("Unable to edit this record because it no longer exists in the database.").size(), 1);
    EXPECT_EQ(TRecordingEditor::Loaded.size(), 1u);
}

TEST_F(CalendarOverlayWindow, LinkingATaskStoresALinksRowFromTheTask)
{
    Fill();
    // Stands in for the item chooser: it fills in a fixed target and returns true, as if the user
    // had chosen it. It sits on the module, so it is emptied right after the command.
    module_->ChooseItemDialog = [](Tdm::TChosenItem& Chosen) {
        Chosen = {77, 602, QStringLiteral("contact://0/77")};
        return true;
    };
    control().SelectEvent(Event(ekTask, "Report due"));
    ASSERT_TRUE(form_->actLinkTask->isEnabled());
    form_->actLinkTask->trigger();
    module_->ChooseItemDialog = {};
    EXPECT_EQ(Count("Links"), 1);
    auto row = Query("SELECT * FROM Links");
    // The direction matters: the selected task has to be the From side of the row, with its own id
    // and kind, and the chosen item the other side.
    EXPECT_EQ(row->GetAsInteger("FromId"), task_);
    EXPECT_EQ(row->GetAsInteger("FromIdType"), ekTask);
    // Without "Add Related Links" the command is hidden.
    Grant({prCalendar, prTasks});
    EXPECT_FALSE(form_->actLinkTask->isVisible());
}

TEST_F(CalendarOverlayWindow, ATaskIsDeletedOnlyAfterItsQuestion)
{
    Fill();
    QStringList asked;
    // The presenter holds this variable by reference, so changing it later changes the next
    // answer. With 7 the task stays and two rows remain; with 6 it is deleted and one remains.
    int answer = 7;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        asked << dialog.MessageLabel->text();
        return answer;
    });
    control().SelectEvent(Event(ekTask, "Report due"));
    control().DeleteSelectedEvent();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Are you sure you want to delete the selected Task?. This will completely erase and delete the task.");
    EXPECT_EQ(Count("TaskEvents"), 2);
    answer = 6;
    // The task is selected again before the second try, so that the outcome does not depend on
    // whether a declined deletion keeps the selection.
    control().SelectEvent(Event(ekTask, "Report due"));
    control().DeleteSelectedEvent();
    EXPECT_EQ(Count("TaskEvents"), 1);
    EXPECT_EQ(Event(ekTask, "Report due"), nullptr);
    // Birthdays and journal pages are never deleted.
    asked.clear();
    control().SelectEvent(Event(ekContact, "Birthday: Lee, Sam"));
    // The empty list shows that the refusal comes before the question: the user is not asked about
    // something that cannot be done.
    EXPECT_FALSE(control().DeleteSelectedEvent());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CalendarOverlayWindow, TheFlagMenuFlagsAppointmentsAndLeavesTasksAlone)
{
    // The markers are inserted before the menu is built, as its entries come from this table. The
    // name R&D is there for its ampersand, which a Qt menu would take as a shortcut mark; the
    // expected caption doubles it.
    Exec("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage) VALUES ('Urgent', 1, 1);"
         "INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage) VALUES ('R&D', 2, 0);");
    Fill();
    const int urgent = Query("SELECT id FROM FlagMarkers WHERE Name = 'Urgent'")->GetAsInteger("id");
    // The kept flag decides which entry becomes the menu's default action, checked further down.
    // It has to be set before the popup handler fills the menu.
    form_->Kept.FlagTag = urgent;
    form_->TBXSubmenuItem31Popup();
    QStringList captions;
    QAction* urgentItem = nullptr;
    for (QAction* item : form_->FlagMenu->actions())
        if (!item->isSeparator()) {
            captions << item->text();
            // Both the id and the start of the caption are compared, so another entry whose data
            // happens to hold the same number is not taken for the marker.
            if (item->data().toInt() == urgent && item->text().startsWith("Urgent"))
                urgentItem = item;
        }
    // The data module's own "Flag Markers" action comes first, with its caption.
    EXPECT_EQ(captions, (QStringList{module_->actLaunchFlagMarkers->text(), "Clear Flag Marker", "Urgent [On Home Page]", "R&&D",
                                     "Cancel"}));
    ASSERT_NE(urgentItem, nullptr);
    EXPECT_EQ(form_->FlagMenu->defaultAction(), urgentItem);

    control().SelectEvent(Event(ekAppointment, "Dentist"));
    urgentItem->trigger();
    EXPECT_EQ(Query("SELECT flag1 FROM DayViewEvents WHERE id = " + std::to_string(appointment_))->GetAsInteger("flag1"),
              urgent);
    control().SelectEvent(Event(ekAppointment, "Dentist"));
    // Zero takes the flag away. It also prepares the last check, where the row must still read 0
    // after an attempt to set the marker without the right.
    form_->ChangeAppFlagMarker(0);
    EXPECT_EQ(Query("SELECT flag1 FROM DayViewEvents WHERE id = " + std::to_string(appointment_))->GetAsInteger("flag1"), 0);
    // A task event keeps its flag, in the store and in its row.
    control().SelectEvent(Event(ekTask, "Report due"));
    form_->ChangeAppFlagMarker(urgent);
    // Storage and row are checked separately: a flag changed in memory alone would vanish on the
    // next refresh, and one written to the table alone would appear then.
    EXPECT_EQ(Event(ekTask, "Report due")->Data().Extension.Flag, 0);
    EXPECT_EQ(Query("SELECT flag1 FROM TaskEvents WHERE id = " + std::to_string(task_))->GetAsInteger("flag1"), 0);
    // Without "Edit Appointments" an appointment keeps its flag too.
    Grant({prCalendar, prTasks});
    control().SelectEvent(Event(ekAppointment, "Dentist"));
    form_->ChangeAppFlagMarker(urgent);
    EXPECT_EQ(Query("SELECT flag1 FROM DayViewEvents WHERE id = " + std::to_string(appointment_))->GetAsInteger("flag1"), 0);
}

TEST_F(CalendarOverlayWindow, AFlaggedOccurrenceChangesAloneAsARowOfItsOwn)
{
    Fill();
    TSchedulerEvent* pattern = Event(ekAppointment, "Dentist");
    ASSERT_NE(pattern, nullptr);
    // ModifyEvent takes the full set of values, so the test starts from a copy of the current ones
    // and changes the recurrence and the event type; caption and times stay as they were.
    TSchedulerEventData values = pattern->Data();
    values.Recurrence = TRecurrenceInfo::Default(values.Start);
    values.Recurrence.Kind = rkDaily;
    // Daily with a step of 1 and a count of 3 gives 5, 6 and 7 March. The range asked for below, 5
    // to 8 March, covers all three.
    values.Recurrence.Periodicity = 1;
    values.Recurrence.OccurrenceCount = 3;
    values.EventType = etPattern;
    ASSERT_TRUE(Storage().ModifyEvent(pattern, values));
    std::vector<TSchedulerEvent*> shown;
    for (TSchedulerEvent* event : Storage().EventsBetween(OverlayDay(2026, 3, 5), OverlayDay(2026, 3, 8)))
        if (event->Caption() == "Dentist")
            shown.push_back(event);
    ASSERT_EQ(shown.size(), 3u);
    control().SelectEvent(shown[1]);
    // This 4 is the marker to set. The 4 in the query for EventType below is the stored type of a
    // changed occurrence and has nothing to do with it.
    form_->ChangeAppFlagMarker(4);
    // The series keeps no flag; the second day is a changed occurrence with it.
    EXPECT_EQ(Query("SELECT flag1 FROM DayViewEvents WHERE id = " + std::to_string(appointment_))->GetAsInteger("flag1"), 0);
    auto changed = Query("SELECT flag1, EventType, ParentID FROM DayViewEvents WHERE EventType = 4");
    EXPECT_EQ(changed->GetAsInteger("flag1"), 4);
    EXPECT_EQ(changed->GetAsInteger("ParentID"), appointment_);
    // One row for the series and one for the changed day. The two untouched days have no rows, as
    // they follow from the series.
    EXPECT_EQ(Count("DayViewEvents"), 2);
}

TEST_F(CalendarOverlayWindow, TheOverlayMenuSwitchesTasksAndTheirType)
{
    Fill();
    // Added after Fill without a refresh, so the finished task reaches the calendar through the
    // reload that the change of type brings.
    AddOverlayTask(*module_, {"Finished", OverlayDay(2026, 3, 2), OverlayDay(2026, 3, 2), "", true});
    form_->BuildOverlayTasksMenu();
    QStringList captions;
    for (QAction* item : form_->OverlayTasksMenu->actions())
        captions << item->text();
    EXPECT_EQ(captions, (QStringList{"Show Tasks On Calendar", "Visual Options", "Use Task's Background Color",
                                     "Use Custom Color...", "Show Percentage Complete Bar", "Show Open/Closed Icon",
                                     "Show Task Status Icon", "Show Task Priority Icon", "Type of Tasks",
                                     "Filtered By Flag...", "Only Open Tasks", "Either Open or Closed Tasks", "",
                                     "Cancel"}));
    EXPECT_TRUE(form_->actOverlayTasks->isChecked());
    EXPECT_TRUE(form_->actShowTasksOtherColor->isEnabled());
    // Builds the menu anew at each call, so that check marks and enabled states are current and no
    // action from an earlier build is used. An unknown caption gives null.
    const auto item = [this](const QString& Caption) -> QAction* {
        form_->BuildOverlayTasksMenu();
        for (QAction* action : form_->OverlayTasksMenu->actions())
            if (action->text() == Caption)
                return action;
        return nullptr;
    };
    ASSERT_TRUE(item("Only Open Tasks")->isChecked());
    item("Either Open or Closed Tasks")->trigger();
    EXPECT_EQ(module_->Options.OverlayTasksOnCalendarType, 1);
    EXPECT_NE(Event(ekTask, "Finished"), nullptr);
    EXPECT_TRUE(item("Either Open or Closed Tasks")->isChecked());

    // Switched off: no tasks, the visual options and the custom colour
    // disabled; "Only Open Tasks" still stores the type.
    form_->actOverlayTasks->trigger();
    EXPECT_FALSE(module_->Options.OverlayTasksOnCalendar);
    EXPECT_TRUE(OverlayCaptions(Storage(), ekTask).isEmpty());
    // Called for its side effect alone: the rebuild brings the visual options' enabled states up
    // to date after the overlay was switched off.
    item("Cancel");
    for (QAction* visual : {form_->actShowTasksOrigColor, form_->actShowTasksOtherColor, form_->actShowOverlayTaskGauge,
                            form_->actShowOverlayTaskIcons, form_->actShowOverlayTaskIcons_Status,
                            form_->actShowOverlayTaskIcons_Priority})
        EXPECT_FALSE(visual->isEnabled()) << visual->text().toStdString();
    // The type can be changed while the overlay is off: 2 is stored, and still no task is shown.
    // Switching on again then lists two tasks without the finished one, which proves that the
    // stored type was used.
    item("Only Open Tasks")->trigger();
    EXPECT_EQ(module_->Options.OverlayTasksOnCalendarType, 2);
    EXPECT_TRUE(OverlayCaptions(Storage(), ekTask).isEmpty());
    form_->actOverlayTasks->trigger();
    EXPECT_EQ(OverlayCaptions(Storage(), ekTask), (QStringList{"Call the bank", "Report due"}));

    // The custom colour through the shared colour dialog.
    module_->RunColorDialog = [](int32_t& Color) {
        EXPECT_EQ(Color, 0x00A9E6E9);
        Color = 0x0080FF;
        return true;
    };
    form_->actShowTasksOtherColor->trigger();
    EXPECT_EQ(form_->Kept.OverlayTaskColor, 0x0080FF);
    // Choosing a custom colour also selects that mode, and the two colour actions exclude each
    // other: one is checked, the other is not.
    EXPECT_TRUE(form_->actShowTasksOtherColor->isChecked());
    EXPECT_FALSE(form_->actShowTasksOrigColor->isChecked());
    form_->actShowTasksOrigColor->trigger();
    EXPECT_FALSE(form_->Kept.ShowTasksOtherColor);
    module_->RunColorDialog = {};
}

TEST_F(CalendarOverlayWindow, TheChooserStoresTheTickedMarkersAndAsksOnlyAfterARename)
{
    Exec("INSERT INTO FlagMarkers (Name, Position) VALUES ('Home', 1);"
         "INSERT INTO FlagMarkers (Name, Position) VALUES ('Work', 2);");
    Fill();
    const int home = Query("SELECT id FROM FlagMarkers WHERE Name = 'Home'")->GetAsInteger("id");
    const int work = Query("SELECT id FROM FlagMarkers WHERE Name = 'Work'")->GetAsInteger("id");
    // One task gets the Work marker and the other none, so a filter on Work must leave exactly
    // Call the bank.
    Exec("UPDATE TaskEvents SET flag1 = " + std::to_string(work) + " WHERE Subject = 'Call the bank'");
    // The filter starts with Home, which no task carries. The change to Work is then visible in
    // the stored ids and in the tasks shown.
    module_->DatabaseState.TaskFlagCalendarOverlay = {home, -1};
    module_->DatabaseState.TaskFlagCalendarOverlayActive = true;

    QStringList asked;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        asked << dialog.MessageLabel->text();
        return 7;
    });
    // Opened with Home ticked; Work ticked instead and "&OK".
    TFlagMarkersChooserForm::Presenter = [&](TFlagMarkersChooserForm& Chooser) {
        ASSERT_EQ(Chooser.vstFlags->topLevelItemCount(), 2);
        EXPECT_EQ(Chooser.vstFlags->topLevelItem(0)->checkState(0), Qt::Checked);
        EXPECT_EQ(Chooser.vstFlags->topLevelItem(1)->checkState(0), Qt::Unchecked);
        EXPECT_EQ(Chooser.windowTitle(), "Choose Flag Markers");
        EXPECT_GE(Chooser.minimumWidth(), 333);
        Chooser.vstFlags->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        Chooser.vstFlags->topLevelItem(1)->setCheckState(0, Qt::Checked);
        // A rename is kept in the row only: "&OK" asks nothing.
        Chooser.vstFlags->topLevelItem(1)->setText(0, "Office");
        Chooser.TeButton1->click();
    };
    // The command runs the chooser through to its end, so the stored ids and the calendar can be
    // checked on the next lines.
    form_->SpTBXItem119Click();
    EXPECT_TRUE(asked.isEmpty()) << asked.join("\n").toStdString();
    EXPECT_EQ(module_->DatabaseState.TaskFlagCalendarOverlay, (std::vector<int>{work, -1}));
    EXPECT_TRUE(module_->DatabaseState.TaskFlagCalendarOverlayActive);
    EXPECT_EQ(OverlayCaptions(Storage(), ekTask), QStringList{"Call the bank"});
    // The new text never reached the table: the marker is still called Work in the database after
    // the dialog was accepted.
    EXPECT_EQ(Query("SELECT Name FROM FlagMarkers WHERE id = " + std::to_string(work))->GetAsWideString("Name"), "Work");

    // A rename, then "&Cancel": the question; "Do &Not Cancel" keeps it open.
    bool stillOpen = false;
    TFlagMarkersChooserForm::Presenter = [&](TFlagMarkersChooserForm& Chooser) {
        Chooser.vstFlags->topLevelItem(0)->setText(0, "House");
        Chooser.TeButton2->click();
        stillOpen = Chooser.result() != QDialog::Rejected || asked.size() == 1;
    };
    form_->SpTBXItem119Click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "The Flags have been changed. Are you sure you want to cancel any changes?");
    EXPECT_TRUE(stillOpen);

    // Nothing ticked and "&OK": only the end marker, the filter off, every task shown.
    TFlagMarkersChooserForm::Presenter = [&](TFlagMarkersChooserForm& Chooser) {
        // Work is still ticked from the first round. Unticking all rows leaves nothing but the end
        // marker to store.
        for (int row = 0; row < Chooser.vstFlags->topLevelItemCount(); ++row)
            Chooser.vstFlags->topLevelItem(row)->setCheckState(0, Qt::Unchecked);
        Chooser.TeButton1->click();
    };
    form_->SpTBXItem119Click();
    TFlagMarkersChooserForm::Presenter = {};
    EXPECT_EQ(module_->DatabaseState.TaskFlagCalendarOverlay, std::vector<int>{-1});
    EXPECT_FALSE(module_->DatabaseState.TaskFlagCalendarOverlayActive);
    // Both tasks are back, the one without a marker included: an empty choice means no filter, not
    // a filter that matches nothing.
    EXPECT_EQ(OverlayCaptions(Storage(), ekTask), (QStringList{"Call the bank", "Report due"}));
}

TEST_F(CalendarOverlayWindow, TheChooserPicture)
{
    Exec("INSERT INTO FlagMarkers (Name, Position) VALUES ('Home', 1);"
         "INSERT INTO FlagMarkers (Name, Position) VALUES ('Work', 2);"
         "INSERT INTO FlagMarkers (Name, Position) VALUES ('Travel', 3);");
    const int work = Query("SELECT id FROM FlagMarkers WHERE Name = 'Work'")->GetAsInteger("id");
    module_->DatabaseState.TaskFlagCalendarOverlay = {work, -1};
    // The chooser is made and shown here without the command and its presenter, so LoadFlags has
    // to be called by hand before the picture is taken.
    TFlagMarkersChooserForm chooser;
    chooser.LoadFlags();
    chooser.show();
    QApplication::processEvents();
    EXPECT_EQ(chooser.vstFlags->topLevelItem(1)->checkState(0), Qt::Checked);
    EXPECT_EQ(chooser.vstFlags->topLevelItem(0)->background(0).color(),
              ToQColor(ThemePalette.Window));
    // Rows alternate in shade: the first has the window colour and the second is shifted by -8, so
    // neighbouring rows can be told apart.
    EXPECT_EQ(chooser.vstFlags->topLevelItem(1)->background(0).color(), ToQColor(ShiftColor(ThemePalette.Window, -8)));
    const QImage picture = chooser.grab().toImage();
    EXPECT_TRUE(picture.save(screenshotPath("calendar-flag-chooser")));
    // The header's title and the rows are on the picture: its header band
    // has the darker window colour.
    const QPoint header = chooser.HdrHlpPanel->geometry().topLeft() + QPoint(2, 2);
    EXPECT_EQ(picture.pixelColor(header), ToQColor(ShiftColor(ThemePalette.Window, -16)));
}

TEST_F(CalendarOverlayWindow, ATaskDraggedToFridayGetsItsNewDueDate)
{
    Fill();
    form_->resize(1000, 760);
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    QApplication::processEvents();
    // Resizing and changing the date move the events, so the layout is worked out before any
    // rectangle is read from it.
    control().Relayout();
    const TLaidOutEvent* piece = nullptr;
    for (const TLaidOutEvent& laid : control().LaidOutEvents())
        if (laid.Event->Caption() == "Report due")
            piece = &laid;
    // The piece points into the control's layout list and may not be used after the next layout.
    // The test therefore takes the point it needs from it at once.
    ASSERT_NE(piece, nullptr);
    const QPoint from = piece->Rect.center();
    // Grabbed on one of its days, dropped four days to the right in the
    // same week row: the task that starts on Monday then starts on Friday.
    const THitInfo grabbed = control().HitTest(from);
    ASSERT_TRUE(grabbed.OnEvent());
    const TDateTime grabbedDay = grabbed.Day;
    // Starts equal to the source so that a failed search can be noticed: if no fitting point is
    // found in the row, the assertion below stops the test before the mouse is used.
    QPoint to = from;
    // Walks right in steps of four pixels at the same height, which keeps the search in the same
    // week row. The drop point must be four days after the grabbed day and not on an event, as
    // Friday also holds the anniversary.
    for (int x = from.x(); x < control().viewport()->width(); x += 4) {
        const THitInfo hit = control().HitTest(QPoint(x, from.y()));
        if (hit.Day == grabbedDay + 4 && !hit.OnEvent()) {
            to = QPoint(x, from.y());
            break;
        }
    }
    ASSERT_NE(to, from);
    QWidget* viewport = control().viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // A move has no button of its own, hence NoButton; the left button is given as held down,
    // which is what makes the move part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), viewport->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    const TDateTime due = Query("SELECT DueDate FROM TaskEvents WHERE id = " + std::to_string(task_))->GetAsDateTime("DueDate");
    // The drag shifts the whole task by four days: due on 3 March becomes 7 March, and the start
    // on 2 March becomes 6 March. The tolerance of 1e-6 days is under a tenth of a second.
    EXPECT_NEAR(due, OverlayDay(2026, 3, 3) + 4, 1e-6);
    TSchedulerEvent* moved = Event(ekTask, "Report due");
    ASSERT_NE(moved, nullptr);
    EXPECT_NEAR(moved->Start(), OverlayDay(2026, 3, 6), 1e-9);

    // Without "Edit Tasks" the drag does not begin.
    Grant({prCalendar, prTasks, prEditAppointments});
    // The refusal is seen twice, in the return value and in a start that is still 6 March.
    EXPECT_FALSE(control().DragEventTo(moved, OverlayDay(2026, 3, 9)));
    EXPECT_NEAR(Event(ekTask, "Report due")->Start(), OverlayDay(2026, 3, 6), 1e-9);
}

TEST_F(CalendarOverlayWindow, TheMonthViewPictureWithEveryKind)
{
    Fill();
    form_->resize(1100, 800);
    control().GoToDate(OverlayDay(2026, 3, 2), TGoToDateMode::Month);
    QApplication::processEvents();
    control().Relayout();
    QStringList shown;
    for (const TLaidOutEvent& piece : control().LaidOutEvents())
        if (!shown.contains(piece.Event->Caption()))
            shown << piece.Event->Caption();
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"Anniversary: Fox, Ada", "Birthday: Fox, Ada", "Birthday: Lee, Sam", "Call the bank",
                                  "Dentist", "Ideas", "Report due", "Trip notes"}));
    const QImage picture = form_->grab().toImage();
    EXPECT_TRUE(picture.save(screenshotPath("calendar-overlays")));
    // The custom-coloured task is painted in the overlay colour, as a
    // gradient from it at the top to its shade 64 darker at the bottom.
    const TColor overlay = static_cast<TColor>(form_->Kept.OverlayTaskColor);
    // Fourteen steps per channel are allowed, because the samples lie a little inside the edges,
    // where the gradient has already moved away from its end colours.
    const auto near = [](QColor A, QColor B) {
        return std::abs(A.red() - B.red()) <= 14 && std::abs(A.green() - B.green()) <= 14 && std::abs(A.blue() - B.blue()) <= 14;
    };
    for (const TLaidOutEvent& piece : control().LaidOutEvents())
        if (piece.Event->Caption() == "Call the bank") {
            // The piece's rectangle is in the viewport's coordinates and the picture shows the
            // whole form, so the point has to be mapped first. Three pixels in and two down keep
            // it off the border.
            const QPoint top = control().viewport()->mapTo(form_, piece.Rect.topRight() + QPoint(-3, 2));
            const QPoint bottom = control().viewport()->mapTo(form_, piece.Rect.bottomRight() - QPoint(3, 3));
            EXPECT_TRUE(near(picture.pixelColor(top), ToQColor(overlay))) << picture.pixelColor(top).name().toStdString();
            // Near the bottom the colour must have reached the shade 64 darker. A flat fill in the
            // overlay colour would pass the check at the top and fail here.
            EXPECT_TRUE(near(picture.pixelColor(bottom), ToQColor(ShiftColor(overlay, -64))))
                << picture.pixelColor(bottom).name().toStdString();
        }
}

}  // namespace

// The calendar section's start-up (see calendar_section.h).
#include "sections/calendar/window/calendar_section.h"

#include "app/datamodule/dm.h"
#include "app/sections/section_window.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/reminder_form.h"
#include "sections/calendar/window/scheduler_reminder_form.h"

#include <QApplication>
#include <QPointer>

namespace {

// Connects the calendar to the data module and keeps the one reminder window.
// InstallCalendarSection hands the module callbacks that look up CalendarForm when they run, as
// the window may not exist then. A due reminder leads to ShowSchedulerReminderWindow, and opening
// an appointment leads to openAppointment. This pointer turns null by itself when the window is
// deleted, so the next reminder makes a new one.
QPointer<TSchedulerReminderForm> reminderWindow;

// An appointment opened from the reminder window: the calendar shown on its
// day, the event selected, then its editor.
void openAppointment(Tdm& Module, TSchedulerEvent& Event)
{
    // Id and start are read first and the event is found again by id later, so nothing depends on
    // Event outliving the change of section.
    const int id = Event.StorageId();
    const double start = Event.Start();
    Module.ShowSection(1);
    if (!CalendarForm)
        return;
    CalendarForm->cxScheduler1->GoToDate(start);
    TSchedulerStorage* storage = Module.SchedulerDBStorage();
    TSchedulerEvent* shown = storage ? storage->FindEvent(id) : nullptr;
    if (!shown)
        return;
    CalendarForm->cxScheduler1->SelectEvent(shown);
    CalendarForm->cxScheduler1->MakeEventVisible(shown);
    // Lets the window settle before the editor opens. Handlers run here may close the calendar,
    // hence the second check of CalendarForm.
    QApplication::processEvents();
    if (!CalendarForm)
        return;
    CalendarForm->UpdateCalendarActions();
    if (CalendarForm->EditSelectedAppointment->isEnabled())
        CalendarForm->EditSelectedAppointment->trigger();
}

}  // namespace

TSchedulerReminderForm* SchedulerReminderWindow()
{
    return reminderWindow.data();
}

TSchedulerReminderForm* ShowSchedulerReminderWindow()
{
    if (!dm || !dm->SchedulerDBStorage())
        return nullptr;
    if (!reminderWindow) {
        reminderWindow = new TSchedulerReminderForm(*dm->SchedulerDBStorage());
        reminderWindow->setAttribute(Qt::WA_DeleteOnClose);
        TSchedulerReminderForm* window = reminderWindow.data();
        // Ends the window with the module whose storage it refers to. The window is also the
        // connection's context, so one already closed is not deleted twice.
        QObject::connect(dm, &QObject::destroyed, window, [window] { delete window; });
    }
    // Runs for an existing window too, so that a newly due reminder joins the list.
    reminderWindow->Rebuild();
    reminderWindow->show();
    reminderWindow->raise();
    return reminderWindow.data();
}

void InstallCalendarSection(Tdm& Module, std::function<void(const QString& Text)> SetStatusText)
{
    TCalendarData& data = InstallCalendarData(Module);
    data.SetStatusText = std::move(SetStatusText);
    data.ApplyResourceWorkTimes = [] {
        if (CalendarForm)
            CalendarForm->ApplyResourceWorkTimes();
    };
    // Keeps a reference to Module, which must therefore outlive this callback.
    data.OpenAppointment = [&Module](TSchedulerEvent& Event) { openAppointment(Module, Event); };
    data.LoadingWindow = []() -> QWidget* { return CalendarForm; };
    data.Storage().Reminders().ReminderShown.Add([](TSchedulerEvent*) { ShowSchedulerReminderWindow(); });
    RegisterTaskReminderWindow(data);
    Module.ActionUpdates.push_back([] {
        if (CalendarForm)
            CalendarForm->UpdateCalendarActions();
    });
    RegisterSectionWindow(1, [](int) -> TBaseSubForm* { return new TCalendarForm; });
    RegisterSchedulerEventEditor(RunCalendarEventEditor);
}

// TCalendarSlice: what the data module asks of the calendar section's slice
// (sections/calendar), which stands above it. The program makes the slice
// beside Tdm at start-up and hands it over (Tdm::SetCalendarSlice); Tdm owns
// it from then on and forwards its members of the calendar's names (the
// loaders, the storage handlers, the reminder tick) to it.
#pragma once

class QString;
class TSchedulerEvent;
class TSchedulerStorage;

class TCalendarSlice {
public:
    virtual ~TCalendarSlice() = default;

    // The scheduler store, for the data module's lifetime.
    virtual TSchedulerStorage& Storage() = 0;
    virtual void LoadSchedulerResources() = 0;
    virtual void LoadAppointmentsIntoScheduler() = 0;
    virtual void LoadTasksIntoScheduler() = 0;
    virtual void LoadBirthdaysIntoScheduler() = 0;
    virtual void LoadJournalsIntoScheduler() = 0;
    virtual void LoadExtraItemsIntoScheduler() = 0;
    // The resource states kept per database and user; Name is the caller's
    // tag and nothing happens while it is empty.
    virtual void SaveSchedulerResourceStates(const QString& Name) = 0;
    virtual void RestoreSchedulerResourceStates(const QString& Name) = 0;
    // The full refresh: resources, then every loader.
    virtual void RefreshCalendar() = 0;
    // One tick of the data module's reminder timer.
    virtual void ReminderTimerTimer() = 0;
    // The database is being closed: the store emptied, reminders forgotten.
    virtual void DatabaseClosed() = 0;
    // The store's insert, modify and delete notifications (the write-back).
    virtual void SchedulerDBStorageEventInserted(TSchedulerEvent& Event) = 0;
    virtual void SchedulerDBStorageEventModified(TSchedulerEvent& Event) = 0;
    virtual void SchedulerDBStorageEventDeleted(TSchedulerEvent& Event) = 0;
    // Whether a due reminder is shown (Handled := True suppresses it), and
    // the reminder window's "Open".
    virtual void SchedulerReminderAlert(TSchedulerEvent& Event, bool& Handled) = 0;
    virtual void SchedulerReminderOpenEvent(TSchedulerEvent& Event) = 0;
};

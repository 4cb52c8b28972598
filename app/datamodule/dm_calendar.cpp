// The data module's calendar members, forwarded to the calendar slice (see
// dm.h and calendar_slice.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/calendar_slice.h"
#include "base/datetime/datetime.h"

#include <QTimer>

// Takes ownership of the calendar slice and ties it to the module: the sign-in hooks, the storage
// refresh and the reminder timer call into it. The thin members below pass scheduler events,
// reminders and saved resource states on to it. They test FCalendar first, so without a slice they
// do nothing or answer null. The task overlay lookup stands apart and reads only DatabaseState.
void Tdm::SetCalendarSlice(std::unique_ptr<TCalendarSlice> Slice)
{
    FCalendar = std::move(Slice);
    // Set before the null test, so the module has a date even without a slice.
    CalendarDate = Today();
    if (!FCalendar)
        return;
    // The hooks capture this plain pointer and do not test FCalendar, so they are usable only
    // while this slice lives.
    TCalendarSlice* slice = FCalendar.get();
    SignInHooks.LoadSchedulerResources = [slice] { slice->LoadSchedulerResources(); };
    SignInHooks.LoadAppointmentsIntoScheduler = [slice] { slice->LoadAppointmentsIntoScheduler(); };
    SignInHooks.LoadTasksIntoScheduler = [slice] { slice->LoadTasksIntoScheduler(); };
    SignInHooks.LoadBirthdaysIntoScheduler = [slice] { slice->LoadBirthdaysIntoScheduler(); };
    SignInHooks.LoadJournalsIntoScheduler = [slice] { slice->LoadJournalsIntoScheduler(); };
    SignInHooks.LoadExtraItemsIntoScheduler = [slice] { slice->LoadExtraItemsIntoScheduler(); };
    // The upgrade that adds DayViewEvents' actual times refreshes the store.
    RefreshCalendarStorage = [slice] { slice->RefreshCalendar(); };
    QObject::connect(ReminderTimer, &QTimer::timeout, this, [this] { ReminderTimerTimer(); });
}

TSchedulerStorage* Tdm::SchedulerDBStorage() const
{
    return FCalendar ? &FCalendar->Storage() : nullptr;
}

void Tdm::ReminderTimerTimer()
{
    if (FCalendar)
        FCalendar->ReminderTimerTimer();
}

void Tdm::SchedulerDBStorageEventInserted(TSchedulerEvent* Event)
{
    if (FCalendar && Event)
        FCalendar->SchedulerDBStorageEventInserted(*Event);
}

void Tdm::SchedulerDBStorageEventModified(TSchedulerEvent* Event)
{
    if (FCalendar && Event)
        FCalendar->SchedulerDBStorageEventModified(*Event);
}

void Tdm::SchedulerDBStorageEventDeleted(TSchedulerEvent* Event)
{
    if (FCalendar && Event)
        FCalendar->SchedulerDBStorageEventDeleted(*Event);
}

// Handled keeps the caller's value when there is no slice or no event.
void Tdm::SchedulerReminderAlert(TSchedulerEvent* Event, bool& Handled)
{
    if (FCalendar && Event)
        FCalendar->SchedulerReminderAlert(*Event, Handled);
}

void Tdm::SchedulerReminderOpenEvent(TSchedulerEvent* Event)
{
    if (FCalendar && Event)
        FCalendar->SchedulerReminderOpenEvent(*Event);
}

void Tdm::SaveSchedulerResourceStates(const QString& Name)
{
    if (FCalendar)
        FCalendar->SaveSchedulerResourceStates(Name);
}

void Tdm::RestoreSchedulerResourceStates(const QString& Name)
{
    if (FCalendar)
        FCalendar->RestoreSchedulerResourceStates(Name);
}

// The search stops at the first negative entry: with {4, 7, -1, 9}, 7 gives 1 and 9 gives -1.
int Tdm::IndexOfCalendarTaskOverlay(int FlagId) const
{
    const std::vector<int>& flags = DatabaseState.TaskFlagCalendarOverlay;
    for (size_t i = 0; i < flags.size() && flags[i] >= 0; ++i)
        if (flags[i] == FlagId)
            return static_cast<int>(i);
    return -1;
}

void Tdm::LoadCalendarResourceLayout()
{
    RestoreSchedulerResourceStates(QStringLiteral("Resources"));
}

void Tdm::SaveCalendarResourceLayout()
{
    // The same name as in LoadCalendarResourceLayout, so that what is saved here is what is
    // restored there.
    SaveSchedulerResourceStates(QStringLiteral("Resources"));
}

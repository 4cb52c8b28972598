// The store's reminders (see scheduler_reminders.h).
#include "platform/scheduler/scheduler_reminders.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>

namespace {

// A reminder date computed as start minus a lead may fall a hair before the
// minute it names; it is due from that minute on (under a millisecond).
constexpr double kDueTolerance = 1e-8;

}  // namespace

TSchedulerReminders::TSchedulerReminders(TSchedulerStorage& Storage) : FStorage(Storage) {}

void TSchedulerReminders::Check(TDateTime Now)
{
    if (!FActive)
        return;
    bool changed = false;
    // The handler may change the store (an item opened); walk a snapshot.
    std::vector<int> due;
    for (int i = 0; i < FStorage.EventCount(); ++i) {
        const TSchedulerEvent* event = FStorage.Event(i);
        const TSchedulerEventData& data = event->Data();
        if (data.Reminder() && data.ReminderDate <= Now + kDueTolerance)
            due.push_back(event->StorageId());
    }
    for (int id : due) {
        TSchedulerEvent* event = FStorage.FindEvent(id);
        if (!event)
            continue;
        const TDateTime date = event->Data().ReminderDate;
        auto alerted = std::find_if(FAlerted.begin(), FAlerted.end(), [id](const TAlerted& a) { return a.StorageId == id; });
        if (alerted != FAlerted.end() && alerted->ReminderDate == date)
            continue;
        if (alerted != FAlerted.end())
            alerted->ReminderDate = date;
        else
            FAlerted.push_back({id, date});
        bool handled = false;
        if (OnAlertReminder)
            OnAlertReminder(*event, handled);
        if (handled || IsPending(*event))
            continue;
        FPending.push_back(id);
        changed = true;
        ReminderShown(event);
    }
    if (changed)
        PendingChanged();
}

void TSchedulerReminders::OpenEvent(TSchedulerEvent& Event)
{
    if (OnOpenEvent)
        OnOpenEvent(Event);
}

std::vector<TSchedulerEvent*> TSchedulerReminders::Pending() const
{
    std::vector<TSchedulerEvent*> result;
    for (int id : FPending)
        if (TSchedulerEvent* event = FStorage.FindEvent(id))
            result.push_back(event);
    return result;
}

bool TSchedulerReminders::IsPending(const TSchedulerEvent& Event) const
{
    return std::find(FPending.begin(), FPending.end(), Event.StorageId()) != FPending.end();
}

void TSchedulerReminders::drop(int StorageId)
{
    const auto found = std::find(FPending.begin(), FPending.end(), StorageId);
    if (found == FPending.end())
        return;
    FPending.erase(found);
    PendingChanged();
}

void TSchedulerReminders::Dismiss(TSchedulerEvent& Event)
{
    const int id = Event.StorageId();
    TSchedulerEventData values = Event.Data();
    values.SetReminder(false);
    drop(id);
    FStorage.ModifyEvent(&Event, values);
}

void TSchedulerReminders::Snooze(TSchedulerEvent& Event, int Minutes, TDateTime Now)
{
    const int id = Event.StorageId();
    TSchedulerEventData values = Event.Data();
    values.ReminderDate = Now + Minutes / kMinutesPerDay;
    values.SetReminder(true);
    drop(id);
    FStorage.ModifyEvent(&Event, values);
}

void TSchedulerReminders::Reset()
{
    FAlerted.clear();
    const bool hadPending = !FPending.empty();
    FPending.clear();
    if (hadPending)
        PendingChanged();
}

void TSchedulerReminders::StorageIdChanged(int OldId, int NewId)
{
    for (TAlerted& alerted : FAlerted)
        if (alerted.StorageId == OldId)
            alerted.StorageId = NewId;
    std::replace(FPending.begin(), FPending.end(), OldId, NewId);
}

void TSchedulerReminders::EventDeleted(int StorageId)
{
    FAlerted.erase(std::remove_if(FAlerted.begin(), FAlerted.end(),
                                  [StorageId](const TAlerted& a) { return a.StorageId == StorageId; }),
                   FAlerted.end());
    drop(StorageId);
}

// The store's reminders (see scheduler_reminders.h).
#include "platform/scheduler/scheduler_reminders.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// A reminder date computed as start minus a lead may fall a hair before the
// minute it names; it is due from that minute on (under a millisecond).
constexpr double kDueTolerance = 1e-8;

}  // namespace

TSchedulerReminders::TSchedulerReminders(TSchedulerStorage& Storage) : FStorage(Storage) {}

// Works in two passes: the first collects the ids of due events, the second looks each one up,
// alerts it and may list it as pending. PendingChanged is raised once, after the last
// ReminderShown.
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
        // A deleted occurrence's row has no reminder of its own.
        if (data.Reminder() && data.ReminderDate <= Now + kDueTolerance && data.EventType != etException)
            due.push_back(event->StorageId());
    }
    for (int id : due) {
        // A handler called for an earlier id may have removed this event, so it is looked up anew
        // and a miss is skipped.
        TSchedulerEvent* event = FStorage.FindEvent(id);
        if (!event)
            continue;
        // Read before event is switched to the occurrence: FAlerted compares the pattern's
        // reminder date, while OccurrenceEvent works out a separate one.
        const TDateTime date = event->Data().ReminderDate;
        if (event->Data().EventType == etPattern) {
            const std::optional<TOccurrence> pending = FStorage.PendingOccurrence(*event);
            if (!pending)
                continue;
            event = FStorage.OccurrenceEvent(*event, *pending);
        }
        auto alerted = std::find_if(FAlerted.begin(), FAlerted.end(), [id](const TAlerted& a) { return a.StorageId == id; });
        if (alerted != FAlerted.end() && alerted->ReminderDate == date)
            continue;
        // The date is recorded before the handler runs, so a handled reminder counts as alerted
        // too, and no iterator into FAlerted is used after a handler that may change the list
        // through the store.
        if (alerted != FAlerted.end())
            alerted->ReminderDate = date;
        else {
            FAlerted.push_back({id, date});
            listed(id, 1);
        }
        bool handled = false;
        if (OnAlertReminder)
            OnAlertReminder(*event, handled);
        // An event alerted again for a new date may still be listed, and must not be listed twice.
        // An occurrence is found by its series' entry, as both share one storage id.
        if (handled || IsPending(*event))
            continue;
        FPending.push_back(id);
        listed(id, 1);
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

// Ids are resolved on each call. One the store cannot find is left out but stays in FPending, so
// it shows again once a reload brings the id back.
std::vector<TSchedulerEvent*> TSchedulerReminders::Pending() const
{
    std::vector<TSchedulerEvent*> result;
    for (int id : FPending) {
        TSchedulerEvent* event = FStorage.FindEvent(id);
        if (event && event->Data().EventType == etPattern) {
            const std::optional<TOccurrence> pending = FStorage.PendingOccurrence(*event);
            event = pending ? FStorage.OccurrenceEvent(*event, *pending) : nullptr;
        }
        if (event)
            result.push_back(event);
    }
    return result;
}

// Null means the store no longer holds the event or its pattern; callers then return without
// writing.
TSchedulerEvent* TSchedulerReminders::owner(TSchedulerEvent& Event) const
{
    if (Event.IsOccurrence())
        return FStorage.Holds(Event.Pattern()) ? Event.Pattern() : nullptr;
    return FStorage.Holds(&Event) ? &Event : nullptr;
}

bool TSchedulerReminders::IsPending(const TSchedulerEvent& Event) const
{
    return std::find(FPending.begin(), FPending.end(), Event.StorageId()) != FPending.end();
}

// FAlerted is left alone, so the same reminder date is not alerted again.
void TSchedulerReminders::drop(int StorageId)
{
    const auto found = std::find(FPending.begin(), FPending.end(), StorageId);
    if (found == FPending.end())
        return;
    FPending.erase(found);
    listed(StorageId, -1);
    PendingChanged();
}

void TSchedulerReminders::Dismiss(TSchedulerEvent& Event) { Dismiss(Event, ::Now()); }

void TSchedulerReminders::Dismiss(TSchedulerEvent& Event, TDateTime Now)
{
    TSchedulerEvent* target = owner(Event);
    if (!target)
        return;
    const int id = target->StorageId();
    TSchedulerEventData values = target->Data();
    if (values.EventType == etPattern) {
        const double lead = values.ReminderMinutesBeforeStart / kMinutesPerDay;
        // For a daily 10:00 series with 15 minutes' lead, dismissed at 09:50 on the 12th, the
        // 12th's reminder time of 09:45 has passed, so the 13th is next: the dismiss date becomes
        // the 12th and the reminder date 09:45 on the 13th.
        const std::optional<TOccurrence> next =
            FStorage.FirstOccurrence(*target, [&](const TOccurrence& o) { return o.Start - lead > Now + kDueTolerance; });
        if (next) {
            values.Recurrence.DismissDate = static_cast<int>(std::floor(next->Start)) - 1;
            values.ReminderDate = next->Start - lead;
        } else {
            values.SetReminder(false);
        }
    } else {
        values.SetReminder(false);
    }
    // PendingChanged is raised here, while the event still has its old values; by the time the
    // store announces the change, the entry is gone.
    drop(id);
    FStorage.ModifyEvent(target, values);
}

void TSchedulerReminders::Snooze(TSchedulerEvent& Event, int Minutes, TDateTime Now)
{
    TSchedulerEvent* target = owner(Event);
    if (!target)
        return;
    const int id = target->StorageId();
    TSchedulerEventData values = target->Data();
    // At 09:46 a snooze of 5 minutes gives 09:51. This differs from the date in FAlerted, so Check
    // alerts again.
    values.ReminderDate = Now + Minutes / kMinutesPerDay;
    values.SetReminder(true);
    drop(id);
    FStorage.ModifyEvent(target, values);
}

void TSchedulerReminders::SnoozeBeforeStart(TSchedulerEvent& Event, int Minutes)
{
    TSchedulerEvent* target = owner(Event);
    if (!target)
        return;
    const int id = target->StorageId();
    // Taken from the event passed in, since target may be the pattern, whose start is not this
    // occurrence's.
    const TDateTime start = Event.Start();
    TSchedulerEventData values = target->Data();
    values.ReminderDate = start - Minutes / kMinutesPerDay;
    values.SetReminder(true);
    // PendingOccurrence looks for days after the dismiss date, so the day before lets it find this
    // one.
    if (values.EventType == etPattern && Event.IsOccurrence())
        values.Recurrence.DismissDate = static_cast<int>(std::floor(start)) - 1;
    drop(id);
    FStorage.ModifyEvent(target, values);
}

void TSchedulerReminders::Reset()
{
    FAlerted.clear();
    const bool hadPending = !FPending.empty();
    FPending.clear();
    FListed.clear();
    if (hadPending)
        PendingChanged();
}

// An id both alerted and pending counts 2, a suppressed one 1. A count of zero is erased, so By =
// 0 for an unknown id leaves no entry behind.
void TSchedulerReminders::listed(int StorageId, int By)
{
    auto found = FListed.try_emplace(StorageId, 0).first;
    found->second += By;
    if (found->second <= 0)
        FListed.erase(found);
}

void TSchedulerReminders::StorageIdChanged(int OldId, int NewId)
{
    const auto found = FListed.find(OldId);
    if (found == FListed.end() || OldId == NewId)
        return;
    const int count = found->second;
    FListed.erase(found);
    // Added to whatever count the new id already has.
    listed(NewId, count);
    for (TAlerted& alerted : FAlerted)
        if (alerted.StorageId == OldId)
            alerted.StorageId = NewId;
    std::replace(FPending.begin(), FPending.end(), OldId, NewId);
}

void TSchedulerReminders::EventDeleted(int StorageId)
{
    const auto gone = std::remove_if(FAlerted.begin(), FAlerted.end(),
                                     [StorageId](const TAlerted& a) { return a.StorageId == StorageId; });
    // Counted before the erase, while the removed tail can still be measured; drop then takes off
    // the pending entry's share.
    listed(StorageId, -static_cast<int>(FAlerted.end() - gone));
    FAlerted.erase(gone, FAlerted.end());
    drop(StorageId);
}

// TSchedulerReminders: the reminders of a scheduler store. The store has no
// timer; its owner calls Check with the program's clock on every tick and
// once after every load. Check hands each event whose reminder is on and
// whose reminder date has come to OnAlertReminder, once per reminder date
// in a run (later checks leave it alone); an event the handler does not
// suppress becomes pending: it is listed (the reminder window shows
// Pending()) until it is dismissed or snoozed. Dismiss and snooze change the
// event through the store, so its owner writes them back at once.
//
// Nothing is kept between runs: a reminder shown and left alone is due again
// after the next start and shows then, once.
//
// A series (a pattern, event type 1) has one pending reminder, for its first
// occurrence after the record's dismiss date (the store's SeriesDismissDate,
// kept as the day before that occurrence); the pattern's reminder date is
// when it is due. The reminder is shown for the occurrence's event, and
// dismissing it moves the dismiss date to the day before the first
// occurrence whose reminder time lies after Now (the reminder date with it),
// so one dismissal clears every missed occurrence. Both live in the
// pattern's own values, so they hold across runs. Main thread only.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/callback_list.h"

#include <functional>
#include <unordered_map>
#include <vector>

class TSchedulerEvent;
class TSchedulerStorage;

class TSchedulerReminders {
public:
    explicit TSchedulerReminders(TSchedulerStorage& Storage);

    // While off, Check alerts nothing; what fell due meanwhile is alerted at
    // the first check after it is on again.
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

    void Check(TDateTime Now);
    // Handled := True suppresses the reminder (it is not shown, and not
    // alerted again for the same reminder date).
    std::function<void(TSchedulerEvent& Event, bool& Handled)> OnAlertReminder;
    // The reminder window's "Open".
    std::function<void(TSchedulerEvent& Event)> OnOpenEvent;
    void OpenEvent(TSchedulerEvent& Event);

    // The shown reminders in the order they came, events of the store only.
    std::vector<TSchedulerEvent*> Pending() const;
    bool IsPending(const TSchedulerEvent& Event) const;
    // Clears the event's reminder (posted through the store) and drops it;
    // a series' reminder moves on to the next occurrence after Now.
    void Dismiss(TSchedulerEvent& Event);
    void Dismiss(TSchedulerEvent& Event, TDateTime Now);
    // Reminder date := Now + Minutes (posted through the store, a series'
    // on its pattern); dropped until it is due again.
    void Snooze(TSchedulerEvent& Event, int Minutes, TDateTime Now);
    // Reminder date := the event's start - Minutes; for an occurrence the
    // pattern's, whose dismiss date becomes the day before the occurrence.
    void SnoozeBeforeStart(TSchedulerEvent& Event, int Minutes);
    // Forgets every pending and alerted reminder (closing a database).
    void Reset();

    // The store gave an event another id, or one is removed for good.
    void StorageIdChanged(int OldId, int NewId);
    void EventDeleted(int StorageId);

    // A reminder became pending (the window adds its entry).
    TCallbackList<TSchedulerEvent*> ReminderShown;
    // The pending list changed.
    TCallbackList<> PendingChanged;

private:
    void drop(int StorageId);
    // The event whose values a change writes: an occurrence's pattern.
    TSchedulerEvent* owner(TSchedulerEvent& Event) const;
    struct TAlerted {
        int StorageId;
        TDateTime ReminderDate;
    };
    TSchedulerStorage& FStorage;
    std::vector<TAlerted> FAlerted;
    std::vector<int> FPending;
    // How often each storage id stands in FAlerted and FPending together, so
    // a store renumbering its events on a load need not walk both lists.
    std::unordered_map<int, int> FListed;
    void listed(int StorageId, int By);
    bool FActive = true;
};

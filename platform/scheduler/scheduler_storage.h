// TSchedulerStorage: the scheduler's in-memory store of events and
// resources, the one the calendar window, the reminders and the appointment
// editor share. It knows nothing of the database: its owner listens to the
// insert, modify and delete notifications and writes what it must.
//
// Events: CreateEvent makes an unposted event; PostEvent puts it in the
// store (OnEventInserted); ModifyEvent replaces the values of a posted one
// (OnEventModified sees the old values and the new); DeleteEvent removes one
// (OnEventDeleted before it goes). Clear removes every event without a
// notification. Views repaint on Changed (a listener list), which fires once at the end of an
// update bracket (BeginUpdate / EndUpdate) or after each change outside one.
//
// Series: a recurrence pattern (event type 1) is not shown itself;
// EventsBetween gives its occurrences in the range (event type 2, made by
// the store, see TSchedulerEvent::IsOccurrence), leaving out those a row of
// type 3 (deleted) or 4 (changed alone, shown as an event of its own) with
// the pattern's ItemId as ParentID and the occurrence's index stands for.
// Modifying an occurrence makes its type-4 row (or changes the one there);
// deleting one adds a type-3 row, deleting a type-4 row turns it into one;
// deleting a pattern deletes its rows too. A change of a pattern's record or
// times drops its rows after OnConfirmSeriesChange agreed (refused: nothing
// changes). All of them are posted, inserted or deleted events, so the
// owner's notifications write them.
//
// Loading by range: an owner that sets OnLoadRange fills the store only
// with what has been asked for. EventsBetween asks for its range itself (a
// month's margin either side); a view also asks for the overlays of its
// range (the events only a view shows, such as tasks); readers that need
// every event (a file export) call EnsureAllLoaded. The walk over Event(i), FindEvent and Holds see the
// events loaded so far. Without OnLoadRange the store holds what was posted.
//
// The store has no timer: its reminders (scheduler_reminders.h) are checked
// by its owner. Main thread only.
#pragma once

#include "platform/scheduler/callback_list.h"
#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/scheduler_event.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class TSchedulerReminders;

// One resource of the store: the users who own calendars.
struct TSchedulerResource {
    QString Name;
    QString ResourceID;
    bool Visible = true;
    int Color = 0;
};

// The store's resource collection.
class TSchedulerResources {
public:
    void BeginUpdate() { ++FUpdates; }
    void EndUpdate();
    void Clear();
    // Appends a resource; its index.
    int Add(const QString& Name, const QString& ResourceID, bool Visible, int Color);
    int Count() const { return static_cast<int>(FItems.size()); }
    // REQUIRES: 0 <= Index < Count().
    TSchedulerResource& Item(int Index) { return FItems.at(static_cast<size_t>(Index)); }
    const TSchedulerResource& Item(int Index) const { return FItems.at(static_cast<size_t>(Index)); }
    // Moves the resource at From to position To (both clamped to the list).
    void Move(int From, int To);
    // Shows or hides the resource at Index (views follow).
    void SetVisible(int Index, bool Visible);
    // The index of the first resource with that ID, -1 when none.
    int IndexOf(const QString& ResourceID) const;
    // The picture index of a resource, as the owner's handler answers it
    // (-1 while none is set).
    std::function<int(const TSchedulerResource&)> OnGetResourceImageIndex;
    int ImageIndex(int Index) const;
    // Called after every change outside an update bracket and at its end.
    std::function<void()> OnChanged;

private:
    void changed();
    std::vector<TSchedulerResource> FItems;
    int FUpdates = 0;
    bool FPending = false;
};

class TSchedulerStorage {
public:
    TSchedulerStorage();
    ~TSchedulerStorage();
    TSchedulerStorage(const TSchedulerStorage&) = delete;
    TSchedulerStorage& operator=(const TSchedulerStorage&) = delete;

    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdates > 0; }

    // A new event, not in the store yet, with a fresh negative storage id.
    std::unique_ptr<TSchedulerEvent> CreateEvent();
    // Puts Event into the store and runs OnEventInserted; the stored event.
    TSchedulerEvent* PostEvent(std::unique_ptr<TSchedulerEvent> Event);
    // Replaces a posted event's values and runs OnEventModified with the old
    // ones. False (nothing done) for an event the store does not hold, and
    // for a pattern change OnConfirmSeriesChange refused.
    bool ModifyEvent(TSchedulerEvent* Event, const TSchedulerEventData& Values);
    // Runs OnEventDeleted and removes the event. False for one not held.
    bool DeleteEvent(TSchedulerEvent* Event);
    // Removes every event, no notifications.
    void Clear();
    // Gives a posted event another storage id (the row id its insert got).
    void SetStorageId(TSchedulerEvent* Event, int StorageId);
    // Replaces a posted event's added values without a notification (the
    // insert handler's read-back of the row it wrote).
    void SetExtension(TSchedulerEvent* Event, const TSchedulerEventExtension& Extension);

    int EventCount() const { return static_cast<int>(FEvents.size()); }
    // REQUIRES: 0 <= Index < EventCount().
    TSchedulerEvent* Event(int Index) const { return FEvents.at(static_cast<size_t>(Index)).get(); }
    TSchedulerEvent* FindEvent(int StorageId) const;
    // A posted event of the list, or an occurrence event still current.
    bool Holds(const TSchedulerEvent* Event) const;
    // The events that overlap [From, To): start before To and finish after
    // From; an event of no length counts when its start lies in the range.
    // In store order, after EnsureRange(From, To).
    std::vector<TSchedulerEvent*> EventsBetween(TDateTime From, TDateTime To) const;

    // ---- Loading by range.
    // The owner's loader: posts the events (Overlays: the overlay events)
    // overlapping [From, To) it has not posted yet (From <= -kAllTime and
    // To >= kAllTime: every one). Its posts change no view (the ranges asked
    // before hold none of them), so they fire no Changed.
    std::function<void(TDateTime From, TDateTime To, bool Overlays)> OnLoadRange;
    static constexpr TDateTime kAllTime = 1e7;
    // Asks the owner for the parts of [From, To), widened by the margin,
    // not loaded yet (with Overlays, the overlays' parts too). Nothing
    // without OnLoadRange or while it runs.
    void EnsureRange(TDateTime From, TDateTime To, bool Overlays = false) const;
    // The same without the margin (an owner loading again what was loaded).
    void EnsureExactRange(TDateTime From, TDateTime To, bool Overlays = false) const;
    void EnsureAllLoaded() const;
    bool AllLoaded() const { return FAllLoaded || !OnLoadRange; }
    // The ranges loaded (of the overlays), in order, apart; Clear and
    // ForgetLoadedRanges empty the lists.
    const std::vector<std::pair<TDateTime, TDateTime>>& LoadedRanges(bool Overlays = false) const
    {
        return FLoadedRanges[Overlays ? 1 : 0];
    }
    void ForgetLoadedRanges();

    TSchedulerResources& Resources() { return FResources; }
    const TSchedulerResources& Resources() const { return FResources; }
    TSchedulerReminders& Reminders() { return *FReminders; }

    // Whether two busy events of one resource may overlap. On until the
    // owner switches it off; the conflict rule (scheduler_conflicts.h) reads
    // it, so a store that allows overlaps never reports a conflict.
    bool AllowOverlaps() const { return FAllowOverlaps; }
    void SetAllowOverlaps(bool Value) { FAllowOverlaps = Value; }

    // The owner's notifications (the data module's write-back).
    std::function<void(TSchedulerEvent& Event)> OnEventInserted;
    std::function<void(TSchedulerEvent& Event, const TSchedulerEventData& Old)> OnEventModified;
    std::function<void(TSchedulerEvent& Event)> OnEventDeleted;

    // The events or resources changed (views repaint).
    TCallbackList<> Changed;
    // An event is about to leave the store (views drop their references).
    TCallbackList<TSchedulerEvent*> EventRemoving;
    // The store is going (views forget it).
    TCallbackList<> Destroying;

    // ---- Series.
    // The first day of the week the weekly patterns count from (1 Sunday ..
    // 7 Saturday; 2 Monday until set).
    int StartOfWeek() const { return FStartOfWeek; }
    void SetStartOfWeek(int Value);
    // The rows of type 3 and 4 that stand in for Pattern's occurrences.
    std::vector<TSchedulerEvent*> SeriesExceptions(const TSchedulerEvent& Pattern) const;
    // The first occurrence of Pattern that no row replaces or deletes and
    // that Accept takes, walking from the first.
    std::optional<TOccurrence> FirstOccurrence(const TSchedulerEvent& Pattern,
                                               const std::function<bool(const TOccurrence&)>& Accept) const;
    // The event the views and reminders show for an occurrence of Pattern.
    TSchedulerEvent* OccurrenceEvent(TSchedulerEvent& Pattern, const TOccurrence& Occurrence) const;
    // The series' dismiss date as the reminders read it: the record's, but
    // the day before the first occurrence when it lies before that (never
    // set, or written by another program).
    int SeriesDismissDate(const TSchedulerEventData& Pattern) const;
    // The pattern's pending reminder: its first occurrence (not replaced or
    // deleted) after the dismiss date.
    std::optional<TOccurrence> PendingOccurrence(const TSchedulerEvent& Pattern) const;
    // A new series' reminder: the dismiss date the day before its first
    // occurrence and the reminder date that occurrence's. Modifying a plain
    // event into a pattern does it; a pattern posted new gets it from its
    // maker (a loaded one keeps what was stored).
    void StartSeriesReminder(TSchedulerEventData& Values) const { normaliseSeriesReminder(nullptr, Values); }
    // Asked before a change of a pattern's record or times drops the rows of
    // its changed and deleted occurrences; False keeps everything.
    std::function<bool(TSchedulerEvent& Pattern)> OnConfirmSeriesChange;

private:
    void changed();
    void eraseEvent(TSchedulerEvent* Event);
    void dropOccurrences(const TSchedulerEvent* Pattern);
    void dropOccurrencesOfParent(int ParentID);
    bool modifyOccurrence(TSchedulerEvent* Occurrence, const TSchedulerEventData& Values);
    bool deleteOccurrence(TSchedulerEvent* Occurrence);
    bool prepareSeriesChange(TSchedulerEvent* Pattern, const TSchedulerEventData& Old, TSchedulerEventData& Values);
    void normaliseSeriesReminder(const TSchedulerEvent* Pattern, TSchedulerEventData& Values) const;
    std::vector<TRecurrenceException> exceptionsOf(const TSchedulerEvent& Pattern) const;
    int FStartOfWeek = 2;
    bool FAllowOverlaps = true;
    // The occurrence events made so far, by pattern and index; those whose
    // pattern changed wait in FRetired until the store is cleared, so a
    // caller's pointer never dangles.
    mutable std::map<std::pair<const TSchedulerEvent*, int>, std::unique_ptr<TSchedulerEvent>> FOccurrences;
    mutable std::vector<std::unique_ptr<TSchedulerEvent>> FRetired;
    std::vector<std::unique_ptr<TSchedulerEvent>> FEvents;
    // The addresses of FEvents' events, so Holds need not walk the list.
    std::unordered_set<const TSchedulerEvent*> FHeld;
    // What EventsBetween and SeriesExceptions look up instead of walking
    // every event. A posted event joins it; any other change of the list or
    // of an event's times drops it, and the next question makes it again.
    struct TEventIndex {
        bool Valid = true;
        // Plain events no longer than kShortSpan, by start: (start, position);
        // those past Sorted joined since the last question and wait to be
        // merged in.
        std::vector<std::pair<TDateTime, int>> ByStart;
        size_t Sorted = 0;
        // The positions of the longer plain events and of the patterns.
        std::vector<int> Long;
        std::vector<int> Patterns;
        // The positions of the type-3 and type-4 rows of each ParentID.
        std::unordered_map<int, std::vector<int>> RowsOfParent;
    };
    mutable TEventIndex FIndex;
    const TEventIndex& index() const;
    void addToIndex(int Position) const;
    void indexChanged() { FIndex.Valid = false; }
    void loadPart(TDateTime From, TDateTime To, bool Overlays) const;
    void ensureKind(TDateTime From, TDateTime To, bool Overlays) const;
    mutable std::vector<std::pair<TDateTime, TDateTime>> FLoadedRanges[2];
    mutable bool FAllLoaded = false;
    mutable bool FLoadingRange = false;
    TSchedulerResources FResources;
    std::unique_ptr<TSchedulerReminders> FReminders;
    int FUpdates = 0;
    bool FPending = false;
    int FNextNewId = -1;
};

// Whether an event overlaps [From, To) by the rule of EventsBetween.
bool EventOverlaps(const TSchedulerEventData& Event, TDateTime From, TDateTime To);

// The store's series: occurrences made from patterns, the rows of changed
// and deleted occurrences, and the series' one pending reminder (see
// scheduler_storage.h and scheduler_reminders.h).
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The record's rule without the reminder's progress (the dismiss date and
// the byte kept as read).
bool sameRule(const TRecurrenceInfo& A, const TRecurrenceInfo& B)
{
    TRecurrenceInfo a = A, b = B;
    // With these fields levelled, a mere dismissal is no change of rule; otherwise
    // prepareSeriesChange would erase the series' changed and deleted occurrences on each one.
    a.DismissDate = b.DismissDate = 0;
    a.Reserved = b.Reserved = 0;
    return a == b;
}

// The whole day number of a date: 105.4 gives 105.
int dayOf(TDateTime Value) { return static_cast<int>(std::floor(Value)); }

// Walks the rule from the pattern's start on each call and returns the first occurrence that no
// exception row takes and Accept lets through; an empty Accept lets all through. Rows are matched
// by index, so one moved to another time still hides its original place.
std::optional<TOccurrence> firstOf(const TSchedulerEventData& Pattern,
                                   const std::vector<TRecurrenceException>& Exceptions,
                                   const std::function<bool(const TOccurrence&)>& Accept)
{
    TRecurrenceCursor cursor(Pattern.Recurrence, Pattern.Start, Pattern.Finish);
    TOccurrence occurrence;
    // The cursor never walks past the year 9999, so this ends.
    while (cursor.Next(occurrence, std::numeric_limits<double>::max())) {
        const bool excepted = std::any_of(Exceptions.begin(), Exceptions.end(),
                                          [&](const TRecurrenceException& e) { return e.Index == occurrence.Index; });
        if (!excepted && (!Accept || Accept(occurrence)))
            return occurrence;
    }
    return std::nullopt;
}

}  // namespace

// A value outside 1 to 7, or the current one, is ignored. Otherwise the patterns' held occurrences
// are dropped, to be made again when next asked for.
void TSchedulerStorage::SetStartOfWeek(int Value)
{
    if (Value < 1 || Value > 7 || Value == FStartOfWeek)
        return;
    FStartOfWeek = Value;
    for (const auto& event : FEvents)
        if (event->FData.EventType == etPattern)
            dropOccurrences(event.get());
    changed();
}

// A pattern without a positive item id has no rows that could name it as parent. Event pointers
// are returned, not positions, so prepareSeriesChange can erase the rows while walking the result.
std::vector<TSchedulerEvent*> TSchedulerStorage::SeriesExceptions(const TSchedulerEvent& Pattern) const
{
    std::vector<TSchedulerEvent*> rows;
    const int id = Pattern.ItemId();
    if (id <= 0)
        return rows;
    const auto found = index().RowsOfParent.find(id);
    if (found == FIndex.RowsOfParent.end())
        return rows;
    for (const int position : found->second)
        rows.push_back(FEvents[static_cast<size_t>(position)].get());
    return rows;
}

// Custom and deleted occurrences are both passed on, told apart by the second value; firstOf looks
// at the index alone, so both hide their occurrence.
std::vector<TRecurrenceException> TSchedulerStorage::exceptionsOf(const TSchedulerEvent& Pattern) const
{
    std::vector<TRecurrenceException> exceptions;
    for (const TSchedulerEvent* row : SeriesExceptions(Pattern)) {
        const TSchedulerEventData& data = row->FData;
        exceptions.push_back({data.RecurrenceIndex, data.EventType == etException, data.Start, data.Finish});
    }
    return exceptions;
}

std::optional<TOccurrence> TSchedulerStorage::FirstOccurrence(
    const TSchedulerEvent& Pattern, const std::function<bool(const TOccurrence&)>& Accept) const
{
    return firstOf(Pattern.FData, exceptionsOf(Pattern), Accept);
}

// Holds one event per pattern and index, owned by FOccurrences: asking again returns the same
// object with its values refilled.
TSchedulerEvent* TSchedulerStorage::OccurrenceEvent(TSchedulerEvent& Pattern, const TOccurrence& Occurrence) const
{
    std::unique_ptr<TSchedulerEvent>& held = FOccurrences[{&Pattern, Occurrence.Index}];
    if (!held) {
        held.reset(new TSchedulerEvent(Pattern.FStorageId));
        held->FPosted = true;
        held->FPattern = &Pattern;
    }
    TSchedulerEventData& data = held->FData;
    // Copies everything from the pattern, so the occurrence's own values must be set after it.
    data = Pattern.FData;
    data.EventType = etOccurrence;
    data.ParentID = Pattern.ItemId();
    data.RecurrenceIndex = Occurrence.Index;
    data.Start = Occurrence.Start;
    data.Finish = Occurrence.Finish;
    // The pattern's date belongs to its pending occurrence and may be snoozed, so this one is
    // worked out from the occurrence's own start.
    data.ReminderDate = Occurrence.Start - data.ReminderMinutesBeforeStart / kMinutesPerDay;
    return held.get();
}

// Never earlier than the day before the rule's first occurrence, exceptions not considered. If
// that falls on day 100, a stored 0 gives 99, while a stored 104 stays 104.
int TSchedulerStorage::SeriesDismissDate(const TSchedulerEventData& Pattern) const
{
    const std::optional<TOccurrence> first = firstOf(Pattern, {}, {});
    if (!first)
        return Pattern.Recurrence.DismissDate;
    return std::max(Pattern.Recurrence.DismissDate, dayOf(first->Start) - 1);
}

std::optional<TOccurrence> TSchedulerStorage::PendingOccurrence(const TSchedulerEvent& Pattern) const
{
    const int dismissed = SeriesDismissDate(Pattern.FData);
    // Whole days are compared: with 104 dismissed, an occurrence at 105.4 is accepted and one at
    // 104.9 is not.
    return FirstOccurrence(Pattern, [dismissed](const TOccurrence& o) { return dayOf(o.Start) > dismissed; });
}

void TSchedulerStorage::normaliseSeriesReminder(const TSchedulerEvent* Pattern, TSchedulerEventData& Values) const
{
    // A new series starts from its first occurrence; a changed one keeps
    // what was dismissed so far.
    const std::vector<TRecurrenceException> exceptions = Pattern ? exceptionsOf(*Pattern) : std::vector<TRecurrenceException>{};
    const std::optional<TOccurrence> first = firstOf(Values, {}, {});
    if (!first)
        return;
    // For a new series the dismiss date that came with Values is ignored.
    const int dismissed = Pattern ? SeriesDismissDate(Values) : dayOf(first->Start) - 1;
    const std::optional<TOccurrence> pending =
        firstOf(Values, exceptions, [dismissed](const TOccurrence& o) { return dayOf(o.Start) > dismissed; });
    // With no occurrence left, Values stay as they were handed in, the reminder bit included.
    if (!pending)
        return;
    Values.Recurrence.DismissDate = dayOf(pending->Start) - 1;
    Values.ReminderDate = pending->Start - Values.ReminderMinutesBeforeStart / kMinutesPerDay;
}

// Runs on the values of a change and may adjust them. False means the user's side refused in
// OnConfirmSeriesChange; nothing has been erased by then.
bool TSchedulerStorage::prepareSeriesChange(TSchedulerEvent* Pattern, const TSchedulerEventData& Old,
                                            TSchedulerEventData& Values)
{
    if (Old.EventType != etPattern) {
        if (Values.EventType == etPattern)
            normaliseSeriesReminder(nullptr, Values);
        return true;
    }
    const bool ruleChanged =
        !sameRule(Old.Recurrence, Values.Recurrence) || Old.Start != Values.Start || Old.Finish != Values.Finish;
    const bool leaves = Values.EventType != etPattern;
    // Exception rows name their occurrence by index, which under another rule could mean another
    // day, so they go with the old rule.
    if (ruleChanged || leaves) {
        const std::vector<TSchedulerEvent*> rows = SeriesExceptions(*Pattern);
        if (!rows.empty()) {
            // Asked only when there are rows to lose and the event stays a pattern. Without a
            // handler the change goes ahead.
            if (!leaves && OnConfirmSeriesChange && !OnConfirmSeriesChange(*Pattern))
                return false;
            BeginUpdate();
            for (TSchedulerEvent* row : rows)
                eraseEvent(row);
            EndUpdate();
        }
    }
    // Comes after the erasing, so the old rows no longer hide occurrences. A change of the dismiss
    // or reminder date alone does not get here, so a series whose reminder is on keeps the dates
    // that Dismiss and Snooze set.
    if (!leaves
        && (ruleChanged || Old.ReminderMinutesBeforeStart != Values.ReminderMinutesBeforeStart
            || (!Old.Reminder() && Values.Reminder())))
        normaliseSeriesReminder(Pattern, Values);
    return true;
}

void TSchedulerStorage::dropOccurrences(const TSchedulerEvent* Pattern)
{
    // The map is ordered by pattern first, so a pattern's occurrences lie together.
    for (auto it = FOccurrences.lower_bound({Pattern, std::numeric_limits<int>::min()});
         it != FOccurrences.end() && it->first.first == Pattern;) {
        // Announced while the event is still in the map, then moved to FRetired instead of being
        // destroyed, so a pointer from OccurrenceEvent does not dangle at once.
        EventRemoving(it->second.get());
        FRetired.push_back(std::move(it->second));
        it = FOccurrences.erase(it);
    }
}

void TSchedulerStorage::dropOccurrencesOfParent(int ParentID)
{
    if (ParentID <= 0)
        return;
    // Collected first, so that no walk over the index is under way while dropOccurrences announces
    // removals.
    std::vector<const TSchedulerEvent*> patterns;
    for (const int position : index().Patterns)
        if (FEvents[static_cast<size_t>(position)]->ItemId() == ParentID)
            patterns.push_back(FEvents[static_cast<size_t>(position)].get());
    for (const TSchedulerEvent* pattern : patterns)
        dropOccurrences(pattern);
}

// After a row took over the occurrence the series' reminder waited for, the
// reminder moves on to the next one.
static void movePendingReminder(TSchedulerStorage& Storage, TSchedulerEvent* Pattern, int TakenIndex,
                                const std::optional<TOccurrence>& PendingBefore)
{
    // PendingBefore must have been found before the row was posted. If the row took some other
    // occurrence, the reminder stays where it is.
    if (!Pattern || !Storage.Holds(Pattern) || !PendingBefore || PendingBefore->Index != TakenIndex)
        return;
    // The reminder shown for that occurrence goes with it.
    Storage.Reminders().EventDeleted(Pattern->StorageId());
    // The posted row now hides the taken occurrence. In a daily series that lost day 105, day 106
    // is found and the dismiss date becomes 105.
    const std::optional<TOccurrence> pending = Storage.PendingOccurrence(*Pattern);
    TSchedulerEventData values = Pattern->Data();
    if (pending) {
        values.Recurrence.DismissDate = dayOf(pending->Start) - 1;
        values.ReminderDate = pending->Start - values.ReminderMinutesBeforeStart / kMinutesPerDay;
    } else {
        values.SetReminder(false);
    }
    if (!(values == Pattern->Data()))
        Storage.ModifyEvent(Pattern, values);
}

// Turns an occurrence into a custom row of its own. Fails when the store no longer holds the
// pattern, or when the pattern has no item id yet to serve as parent.
bool TSchedulerStorage::modifyOccurrence(TSchedulerEvent* Occurrence, const TSchedulerEventData& Values)
{
    TSchedulerEvent* pattern = Occurrence->FPattern;
    const int index = Occurrence->FData.RecurrenceIndex;
    if (!Holds(pattern) || pattern->ItemId() <= 0)
        return false;
    // Must be asked before posting, since afterwards the new row hides this occurrence.
    const std::optional<TOccurrence> pendingBefore = PendingOccurrence(*pattern);
    TSchedulerEventData values = Values;
    values.EventType = etCustom;
    values.ParentID = pattern->ItemId();
    values.RecurrenceIndex = index;
    values.Recurrence = pattern->FData.Recurrence;
    // Its own reminder, for its own time; one already past is not raised.
    values.ReminderDate = values.ReminderDateForStart();
    if (values.ReminderDate <= Now())
        values.SetReminder(false);
    // If a row already stands for this index, it is changed in place and keeps its own extension,
    // item id included, so the index does not get a second row.
    for (TSchedulerEvent* row : SeriesExceptions(*pattern))
        if (row->FData.RecurrenceIndex == index) {
            values.Extension = row->FData.Extension;
            return ModifyEvent(row, values);
        }
    auto made = CreateEvent();
    made->FData = values;
    // The values may carry the pattern's ids, copied by OccurrenceEvent; the new row must not pass
    // for the pattern's.
    made->FData.Extension.ItemId = -1;
    made->FData.Extension.EventId.clear();
    BeginUpdate();
    PostEvent(std::move(made));
    movePendingReminder(*this, pattern, index, pendingBefore);
    EndUpdate();
    return true;
}

// Deleting adds a row: an exception with the occurrence's index, which firstOf then skips. The
// pattern's rule is not touched.
bool TSchedulerStorage::deleteOccurrence(TSchedulerEvent* Occurrence)
{
    TSchedulerEvent* pattern = Occurrence->FPattern;
    if (!Holds(pattern) || pattern->ItemId() <= 0)
        return false;
    const std::optional<TOccurrence> pendingBefore = PendingOccurrence(*pattern);
    auto made = CreateEvent();
    TSchedulerEventData& data = made->FData;
    data = pattern->FData;
    data.EventType = etException;
    data.ParentID = pattern->ItemId();
    data.RecurrenceIndex = Occurrence->FData.RecurrenceIndex;
    // The copied start and finish are the pattern's, so the occurrence's own replace them.
    data.Start = Occurrence->FData.Start;
    data.Finish = Occurrence->FData.Finish;
    data.ReminderDate = 0;
    data.SetReminder(false);
    data.Extension.ItemId = -1;
    data.Extension.EventId.clear();
    // data refers into made, which is handed to the store below, so the index is copied out first.
    const int index = data.RecurrenceIndex;
    // The new row and the reminder's move to the next occurrence fall within one update.
    BeginUpdate();
    PostEvent(std::move(made));
    movePendingReminder(*this, pattern, index, pendingBefore);
    EndUpdate();
    return true;
}

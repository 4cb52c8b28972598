// The scheduler store (see scheduler_storage.h).
#include "platform/scheduler/scheduler_storage.h"

#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/scheduler_reminders.h"

#include <algorithm>

// ---- Resources.

void TSchedulerResources::EndUpdate()
{
    // Nested updates count up, and the outermost end sends one notice if anything changed
    // meanwhile. An end without a begin does nothing.
    if (FUpdates > 0 && --FUpdates == 0 && FPending) {
        FPending = false;
        if (OnChanged)
            OnChanged();
    }
}

void TSchedulerResources::changed()
{
    if (FUpdates > 0) {
        FPending = true;
        return;
    }
    if (OnChanged)
        OnChanged();
}

void TSchedulerResources::Clear()
{
    FItems.clear();
    changed();
}

int TSchedulerResources::Add(const QString& Name, const QString& ResourceID, bool Visible, int Color)
{
    FItems.push_back({Name, ResourceID, Visible, Color});
    changed();
    return Count() - 1;
}

void TSchedulerResources::Move(int From, int To)
{
    if (FItems.empty())
        return;
    From = std::clamp(From, 0, Count() - 1);
    To = std::clamp(To, 0, Count() - 1);
    if (From == To)
        return;
    // To is the place the item has afterwards: moving 0 to 2 in A, B, C gives B, C, A. The item is
    // copied out first because the erase destroys it.
    TSchedulerResource item = FItems[static_cast<size_t>(From)];
    FItems.erase(FItems.begin() + From);
    FItems.insert(FItems.begin() + To, std::move(item));
    changed();
}

void TSchedulerResources::SetVisible(int Index, bool Visible)
{
    // Setting the value already there sends no notice, so a view may set it again without a round
    // of repaints.
    if (Index < 0 || Index >= Count() || FItems[static_cast<size_t>(Index)].Visible == Visible)
        return;
    FItems[static_cast<size_t>(Index)].Visible = Visible;
    changed();
}

int TSchedulerResources::IndexOf(const QString& ResourceID) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[static_cast<size_t>(i)].ResourceID == ResourceID)
            return i;
    return -1;
}

int TSchedulerResources::ImageIndex(int Index) const
{
    if (Index < 0 || Index >= Count() || !OnGetResourceImageIndex)
        return -1;
    return OnGetResourceImageIndex(Item(Index));
}

// ---- Events.

bool EventOverlaps(const TSchedulerEventData& Event, TDateTime From, TDateTime To)
{
    return SpanOverlaps(Event.Start, Event.Finish, From, To);
}

TSchedulerStorage::TSchedulerStorage() : FReminders(std::make_unique<TSchedulerReminders>(*this))
{
    // Resource changes pass through the store's own changed(), so BeginUpdate on the store holds
    // them back too.
    FResources.OnChanged = [this] { changed(); };
}

TSchedulerStorage::~TSchedulerStorage()
{
    Destroying();
}

void TSchedulerStorage::BeginUpdate()
{
    ++FUpdates;
}

void TSchedulerStorage::EndUpdate()
{
    if (FUpdates > 0 && --FUpdates == 0 && FPending) {
        FPending = false;
        Changed();
    }
}

void TSchedulerStorage::changed()
{
    if (FUpdates > 0) {
        FPending = true;
        return;
    }
    Changed();
}

std::unique_ptr<TSchedulerEvent> TSchedulerStorage::CreateEvent()
{
    // Temporary ids count down, so new events differ from each other until SetStorageId gives them
    // the id of their row.
    return std::unique_ptr<TSchedulerEvent>(new TSchedulerEvent(FNextNewId--));
}

TSchedulerEvent* TSchedulerStorage::PostEvent(std::unique_ptr<TSchedulerEvent> Event)
{
    if (!Event)
        return nullptr;
    TSchedulerEvent* posted = Event.get();
    posted->FPosted = true;
    FEvents.push_back(std::move(Event));
    FHeld.insert(posted);
    // A valid index takes in the new position at once. One that is not valid is built from the
    // whole list at the next question.
    if (FIndex.Valid)
        addToIndex(static_cast<int>(FEvents.size()) - 1);
    // A new row hides or replaces an occurrence, so those cached for its parent go before the
    // handler or a view can ask for them.
    if (posted->FData.EventType == etException || posted->FData.EventType == etCustom)
        dropOccurrencesOfParent(posted->FData.ParentID);
    if (OnEventInserted)
        OnEventInserted(*posted);
    changed();
    // A handler may have removed the event or cleared the store, so the pointer is looked up by
    // address before it is handed back.
    return Holds(posted) ? posted : nullptr;
}

bool TSchedulerStorage::ModifyEvent(TSchedulerEvent* Event, const TSchedulerEventData& Values)
{
    if (!Holds(Event))
        return false;
    if (Event->IsOccurrence())
        return modifyOccurrence(Event, Values);
    const TSchedulerEventData old = Event->FData;
    // A copy, as the preparation works on the values before they are stored. It may also ask the
    // user and delete the series' rows, whose handlers can clear the store, hence the second look
    // at Holds.
    TSchedulerEventData values = Values;
    if (!prepareSeriesChange(Event, old, values))
        return false;
    if (!Holds(Event))
        return false;
    Event->FData = values;
    indexChanged();
    if (old.EventType == etPattern || values.EventType == etPattern)
        dropOccurrences(Event);
    // Both the old and the new values count: a row that changes its parent affects two series, and
    // one that changes its type affects the series it leaves.
    for (const TSchedulerEventData* data : std::initializer_list<const TSchedulerEventData*>{&old, &values})
        if (data->EventType == etException || data->EventType == etCustom)
            dropOccurrencesOfParent(data->ParentID);
    if (OnEventModified)
        OnEventModified(*Event, old);
    changed();
    return true;
}

bool TSchedulerStorage::DeleteEvent(TSchedulerEvent* Event)
{
    if (!Holds(Event))
        return false;
    if (Event->IsOccurrence())
        return deleteOccurrence(Event);
    const TSchedulerEventData& data = Event->FData;
    if (data.EventType == etCustom) {
        // A changed occurrence deleted stays deleted: its row becomes the
        // deleted kind, so the series does not show the occurrence again.
        const bool seriesThere = std::any_of(FEvents.begin(), FEvents.end(), [&](const auto& held) {
            return held->FData.EventType == etPattern && held->ItemId() == data.ParentID && data.ParentID > 0;
        });
        // Without its series the row has nothing to hide and is deleted like a plain event.
        // Otherwise its reminder ends here and the owner hears of a modified row, not a deleted
        // one.
        if (seriesThere) {
            TSchedulerEventData values = data;
            values.EventType = etException;
            values.SetReminder(false);
            FReminders->EventDeleted(Event->StorageId());
            return ModifyEvent(Event, values);
        }
    }
    if (data.EventType == etPattern) {
        // The rows go first, then the pattern, with one notice for all. A handler may clear the
        // store on the way: eraseEvent passes over rows that are gone, and the pattern is checked
        // again.
        BeginUpdate();
        for (TSchedulerEvent* exception : SeriesExceptions(*Event))
            eraseEvent(exception);
        if (Holds(Event))
            eraseEvent(Event);
        EndUpdate();
        return true;
    }
    eraseEvent(Event);
    return true;
}

void TSchedulerStorage::eraseEvent(TSchedulerEvent* Event)
{
    auto found = std::find_if(FEvents.begin(), FEvents.end(), [Event](const auto& held) { return held.get() == Event; });
    if (found == FEvents.end())
        return;
    if (OnEventDeleted)
        OnEventDeleted(*Event);
    // The handler may have cleared the store (a reload after a failed write).
    found = std::find_if(FEvents.begin(), FEvents.end(), [Event](const auto& held) { return held.get() == Event; });
    if (found != FEvents.end()) {
        if (Event->FData.EventType == etPattern)
            dropOccurrences(Event);
        else if (Event->FData.EventType == etException || Event->FData.EventType == etCustom)
            dropOccurrencesOfParent(Event->FData.ParentID);
        // The reminders and EventRemoving come before the erase, which destroys the event. The
        // index must follow because each later event moves down one position.
        FReminders->EventDeleted(Event->StorageId());
        EventRemoving(Event);
        FEvents.erase(found);
        FHeld.erase(Event);
        indexChanged();
    }
    changed();
}

void TSchedulerStorage::Clear()
{
    // The loaded ranges go with the events, so the next question reads them again. A store that
    // held no events sends no notice.
    ForgetLoadedRanges();
    for (auto& [key, occurrence] : FOccurrences)
        EventRemoving(occurrence.get());
    FOccurrences.clear();
    FRetired.clear();
    if (FEvents.empty())
        return;
    for (const auto& event : FEvents)
        EventRemoving(event.get());
    FEvents.clear();
    FHeld.clear();
    FIndex = TEventIndex();
    changed();
}

// ---- Loading by range.

namespace {

// What a view's question loads beyond its own range, so that the next step
// of a view (a day, a week, a month on) needs no read.
constexpr TDateTime kRangeMargin = 31;

}  // namespace

void TSchedulerStorage::ForgetLoadedRanges()
{
    FLoadedRanges[0].clear();
    FLoadedRanges[1].clear();
    FAllLoaded = false;
}

void TSchedulerStorage::loadPart(TDateTime From, TDateTime To, bool Overlays) const
{
    // The owner posts through the store; those posts notify no view.
    auto* self = const_cast<TSchedulerStorage*>(this);
    // The pending mark is put back as it was: posts made by the loader leave no notice behind,
    // while a change that was already waiting keeps its own. The destructor does this even if the
    // loader throws.
    const bool pending = self->FPending;
    ++self->FUpdates;
    FLoadingRange = true;
    struct TEnd {
        TSchedulerStorage& Store;
        bool Pending;
        ~TEnd()
        {
            Store.FLoadingRange = false;
            --Store.FUpdates;
            Store.FPending = Pending;
        }
    } end{*self, pending};
    OnLoadRange(From, To, Overlays);
}

void TSchedulerStorage::EnsureRange(TDateTime From, TDateTime To, bool Overlays) const
{
    // A question for 5 to 6 January thus loads from 5 December to 6 February.
    if (From < To)
        EnsureExactRange(From - kRangeMargin, To + kRangeMargin, Overlays);
}

void TSchedulerStorage::EnsureExactRange(TDateTime From, TDateTime To, bool Overlays) const
{
    // While a load runs, a question from the loader returns here at once, so loading does not call
    // itself.
    if (!OnLoadRange || FAllLoaded || FLoadingRange || !(From < To))
        return;
    ensureKind(From, To, false);
    if (Overlays)
        ensureKind(From, To, true);
}

void TSchedulerStorage::ensureKind(TDateTime From, TDateTime To, bool Overlays) const
{
    std::vector<std::pair<TDateTime, TDateTime>>& loaded = FLoadedRanges[Overlays ? 1 : 0];
    // The parts of [From, To) no loaded range covers, then the list merged.
    std::vector<std::pair<TDateTime, TDateTime>> missing;
    // Needs the list sorted and without overlaps. With 10-20 and 30-40 loaded, a question for 5-35
    // finds 5-10 and 20-30 missing.
    TDateTime at = From;
    for (const auto& [first, end] : loaded) {
        if (end <= at)
            continue;
        if (first >= To)
            break;
        if (first > at)
            missing.emplace_back(at, first);
        at = std::max(at, end);
    }
    if (at < To)
        missing.emplace_back(at, To);
    if (missing.empty())
        return;
    for (const auto& [first, end] : missing)
        loadPart(first, end, Overlays);
    // Noted after the loads, so a range whose load throws is asked for again. In the example 5-35
    // joins 10-20 and 30-40 to become 5-40; ranges that merely touch are joined as well.
    loaded.emplace_back(From, To);
    std::sort(loaded.begin(), loaded.end());
    std::vector<std::pair<TDateTime, TDateTime>> merged;
    for (const auto& range : loaded) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    loaded = std::move(merged);
}

void TSchedulerStorage::EnsureAllLoaded() const
{
    if (!OnLoadRange || FAllLoaded || FLoadingRange)
        return;
    loadPart(-kAllTime, kAllTime, false);
    loadPart(-kAllTime, kAllTime, true);
    FAllLoaded = true;
}

void TSchedulerStorage::SetStorageId(TSchedulerEvent* Event, int StorageId)
{
    if (!Event || Event->FStorageId == StorageId)
        return;
    // The reminders are told the old and the new id before the event changes. Cached occurrences
    // carry the pattern's id, so they are dropped and made anew.
    FReminders->StorageIdChanged(Event->FStorageId, StorageId);
    Event->FStorageId = StorageId;
    dropOccurrences(Event);
}

void TSchedulerStorage::SetExtension(TSchedulerEvent* Event, const TSchedulerEventExtension& Extension)
{
    if (!Event)
        return;
    Event->FData.Extension = Extension;
    dropOccurrences(Event);
}

TSchedulerEvent* TSchedulerStorage::FindEvent(int StorageId) const
{
    for (const auto& event : FEvents)
        if (event->FStorageId == StorageId)
            return event.get();
    return nullptr;
}

bool TSchedulerStorage::Holds(const TSchedulerEvent* Event) const
{
    if (!Event)
        return false;
    // By address only: callers ask about events that may be gone already.
    if (FHeld.count(Event) > 0)
        return true;
    // Occurrences are not in FHeld, so they are searched one by one.
    return std::any_of(FOccurrences.begin(), FOccurrences.end(),
                       [Event](const auto& held) { return held.second.get() == Event; });
}

namespace {

// Plain events up to this long (in days) are found through their start; the
// longer ones are few and asked each time.
constexpr TDateTime kShortSpan = 2;

}  // namespace

void TSchedulerStorage::addToIndex(int Position) const
{
    const TSchedulerEventData& data = FEvents[static_cast<size_t>(Position)]->FData;
    // A deleted occurrence is filed under its parent alone, as it does not show. A changed one is
    // filed there and also by its times, since it shows as an event.
    switch (data.EventType) {
    case etPattern:
        FIndex.Patterns.push_back(Position);
        return;
    case etException:
        FIndex.RowsOfParent[data.ParentID].push_back(Position);
        return;
    case etCustom:
        FIndex.RowsOfParent[data.ParentID].push_back(Position);
        break;
    default:
        break;
    }
    // NaN times fail the test and land with the long ones.
    if (data.Finish - data.Start <= kShortSpan) {
        FIndex.ByStart.emplace_back(data.Start, Position);
        // Events mostly come in order of their start: those keep the list sorted.
        if (FIndex.Sorted + 1 == FIndex.ByStart.size()
            && (FIndex.Sorted == 0 || FIndex.ByStart[FIndex.Sorted - 1] < FIndex.ByStart.back()))
            FIndex.Sorted = FIndex.ByStart.size();
    } else {
        FIndex.Long.push_back(Position);
    }
}

const TSchedulerStorage::TEventIndex& TSchedulerStorage::index() const
{
    if (!FIndex.Valid) {
        FIndex = TEventIndex();
        for (size_t i = 0; i < FEvents.size(); ++i)
            addToIndex(static_cast<int>(i));
    }
    auto& byStart = FIndex.ByStart;
    // Only the tail added out of order is sorted and then merged into the sorted front, which
    // costs less than sorting the whole list after a few posts.
    if (FIndex.Sorted < byStart.size()) {
        const auto middle = byStart.begin() + static_cast<std::ptrdiff_t>(FIndex.Sorted);
        std::sort(middle, byStart.end());
        std::inplace_merge(byStart.begin(), middle, byStart.end());
        FIndex.Sorted = byStart.size();
    }
    return FIndex;
}

std::vector<TSchedulerEvent*> TSchedulerStorage::EventsBetween(TDateTime From, TDateTime To) const
{
    // Loading comes first, because it posts events and the index must contain them.
    EnsureRange(From, To);
    const TEventIndex& found = index();
    // The positions of the plain events that may overlap, and the patterns,
    // put back in store order.
    std::vector<int> positions;
    // An event in this list lasts two days at most, so one that starts before From - 2 has ended
    // before From. The position -1 sorts ahead of real ones, so an event starting exactly there is
    // included.
    const auto first = std::lower_bound(found.ByStart.begin(), found.ByStart.end(),
                                        std::pair<TDateTime, int>(From - kShortSpan, -1));
    for (auto it = first; it != found.ByStart.end() && it->first < To; ++it)
        if (EventOverlaps(FEvents[static_cast<size_t>(it->second)]->FData, From, To))
            positions.push_back(it->second);
    for (const int position : found.Long)
        if (EventOverlaps(FEvents[static_cast<size_t>(position)]->FData, From, To))
            positions.push_back(position);
    positions.insert(positions.end(), found.Patterns.begin(), found.Patterns.end());
    // The three groups were gathered one after the other. Sorting the positions restores the order
    // of the store, which callers see in the result.
    std::sort(positions.begin(), positions.end());

    std::vector<TSchedulerEvent*> result;
    result.reserve(positions.size());
    for (const int position : positions) {
        const auto& event = FEvents[static_cast<size_t>(position)];
        const TSchedulerEventData& data = event->FData;
        if (data.EventType != etPattern) {
            result.push_back(event.get());
            continue;
        }
        // A type-4 row is an event of its own in the list; only the plain
        // occurrences come from the pattern.
        std::vector<TRecurrenceException> exceptions = exceptionsOf(*event);
        for (TRecurrenceException& exception : exceptions)
            exception.Deleted = true;
        for (const TOccurrence& occurrence :
             SeriesOccurrencesBetween(data.Recurrence, data.Start, data.Finish, From, To, exceptions))
            result.push_back(OccurrenceEvent(*event, occurrence));
    }
    return result;
}

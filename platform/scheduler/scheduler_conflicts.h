// The store's conflict rule and the search for free time that the
// appointment editor's information panel offers. Two events conflict when
// they belong to the same resource, both show their time as Busy or Out of
// Office, their times overlap by the store's rule (EventsBetween) and the
// store does not allow overlaps (TSchedulerStorage::AllowOverlaps, on by
// default, so a calendar that never refuses a double booking never shows a
// conflict). Series count by their occurrences.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_event.h"

#include <optional>

class TSchedulerEvent;
class TSchedulerStorage;

// The work time the free-time search keeps to: the view's time scale as its
// step, the work days (bit 0 Sunday .. bit 6 Saturday; 0 puts no day out
// of bounds) and the hours of a work day.
struct TSchedulerWorkTime {
    int StepMinutes = 30;
    int WorkDays = 0x3E;
    TDateTime Start = 8.0 / 24;
    TDateTime Finish = 17.0 / 24;
};

// How far the free-time search looks ahead of the event's start.
inline constexpr int kFreeTimeSearchDays = 365;

// Whether the edited values (times, state, resource) conflict with another
// event of Storage. Edited (may be null for a new event) and the
// occurrences that share its storage id are not counted against it.
bool EventConflicts(const TSchedulerStorage& Storage, const TSchedulerEventData& Values,
                    const TSchedulerEvent* Edited);

// The first start, walking forward from Values.Start in steps of the time
// scale (whole days for an all-day event), at which an event of the same
// length lies inside the work time and conflicts with nothing; none within
// kFreeTimeSearchDays.
std::optional<TDateTime> FindAvailableTime(const TSchedulerStorage& Storage, const TSchedulerEventData& Values,
                                           const TSchedulerEvent* Edited, const TSchedulerWorkTime& Work);

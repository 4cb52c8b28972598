// The conflict rule and the free-time search (see scheduler_conflicts.h).
#include "platform/scheduler/scheduler_conflicts.h"
#include "platform/scheduler/week_days.h"

#include "platform/scheduler/scheduler_storage.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {


bool showsBusy(int State)
{
    return State == tlsBusy || State == tlsOutOfOffice;
}

// The spans of the events that would conflict with Values anywhere in
// [From, To), sorted by start.
std::vector<std::pair<TDateTime, TDateTime>> blockingSpans(const TSchedulerStorage& Storage,
                                                           const TSchedulerEventData& Values,
                                                           const TSchedulerEvent* Edited, TDateTime From, TDateTime To)
{
    std::vector<std::pair<TDateTime, TDateTime>> spans;
    if (Storage.AllowOverlaps() || !showsBusy(Values.State))
        return spans;
    for (const TSchedulerEvent* other : Storage.EventsBetween(From, To)) {
        if (Edited && other->StorageId() == Edited->StorageId())
            continue;
        const TSchedulerEventData& data = other->Data();
        if (data.ResourceID != Values.ResourceID || !showsBusy(data.State))
            continue;
        spans.emplace_back(data.Start, data.Finish);
    }
    std::sort(spans.begin(), spans.end());
    return spans;
}

// Half a second: times made of sums of day fractions meet within it.
constexpr double kTouching = 0.5 / 86400;

// Events of no length take no time, so they block nothing; spans that only
// touch do not overlap.
bool spanIsFree(const std::vector<std::pair<TDateTime, TDateTime>>& Spans, TDateTime Start, TDateTime Finish)
{
    if (Finish - Start <= kTouching)
        return true;
    for (const auto& [from, to] : Spans) {
        if (from >= Finish - kTouching)
            break;
        if (to - from > kTouching && to > Start + kTouching)
            return false;
    }
    return true;
}

bool insideWorkTime(const TSchedulerWorkTime& Work, TDateTime Start, TDateTime Finish, bool AllDay)
{
    if (Work.WorkDays != 0 && (Work.WorkDays & (1 << WeekDayIndexOf(Start))) == 0)
        return false;
    if (AllDay)
        return true;
    const TDateTime day = DateOf(Start);
    return Start - day + kTouching >= Work.Start && Finish - day - kTouching <= Work.Finish;
}

}  // namespace

bool EventConflicts(const TSchedulerStorage& Storage, const TSchedulerEventData& Values, const TSchedulerEvent* Edited)
{
    if (Values.Finish <= Values.Start)
        return false;
    return !spanIsFree(blockingSpans(Storage, Values, Edited, Values.Start, Values.Finish), Values.Start, Values.Finish);
}

std::optional<TDateTime> FindAvailableTime(const TSchedulerStorage& Storage, const TSchedulerEventData& Values,
                                           const TSchedulerEvent* Edited, const TSchedulerWorkTime& Work)
{
    const TDateTime length = std::max(0.0, Values.Finish - Values.Start);
    const bool allDay = Values.AllDay();
    const TDateTime last = Values.Start + kFreeTimeSearchDays;
    const auto spans = blockingSpans(Storage, Values, Edited, Values.Start, last + length);
    const int stepMinutes = allDay ? 1440 : std::max(1, Work.StepMinutes);
    // Counted in whole steps from the start, so no sum of fractions drifts.
    const long long steps = static_cast<long long>(kFreeTimeSearchDays) * 1440 / stepMinutes;
    for (long long n = 0; n <= steps; ++n) {
        const TDateTime start = Values.Start + static_cast<double>(n) * stepMinutes / kMinutesPerDay;
        if (!insideWorkTime(Work, start, start + length, allDay))
            continue;
        if (spanIsFree(spans, start, start + length))
            return start;
    }
    return std::nullopt;
}

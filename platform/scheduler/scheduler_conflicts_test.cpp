// The conflict rule as a table (resource, state, overlap, the store's switch,
// the edited event itself, a series' occurrence) and the free-time search
// (the next free step inside work time, whole days for an all-day event,
// the work days, giving up after a year).
#include "platform/scheduler/scheduler_conflicts.h"

#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMinute = 1.0 / 1440;

TSchedulerEvent* AddBusy(TSchedulerStorage& Storage, const QString& Caption, TDateTime Start, TDateTime Finish,
                         const QString& Resource = QStringLiteral("R1"), int State = tlsBusy)
{
    TSchedulerEvent* event = AddEvent(Storage, Caption, Start, Finish);
    TSchedulerEventData data = event->Data();
    data.ResourceID = Resource;
    data.State = State;
    Storage.ModifyEvent(event, data);
    return event;
}

TSchedulerEventData Edited(TDateTime Start, TDateTime Finish, const QString& Resource = QStringLiteral("R1"),
                           int State = tlsBusy)
{
    TSchedulerEventData data;
    data.Start = Start;
    data.Finish = Finish;
    data.ResourceID = Resource;
    data.State = State;
    return data;
}

TEST(SchedulerConflicts, TheRuleAsATable)
{
    // Tuesday 10 February 2026; a meeting of R1 from 10:00 to 11:00.
    const TDateTime day = At(2026, 2, 10);
    struct Case {
        const char* name;
        TSchedulerEventData values;
        int otherState;
        bool allowOverlaps;
        bool conflicts;
    } cases[] = {
        {"overlapping busy times of one resource", Edited(day + 10.5 / 24, day + 11.5 / 24), tlsBusy, false, true},
        {"the store allows overlaps (its default)", Edited(day + 10.5 / 24, day + 11.5 / 24), tlsBusy, true, false},
        {"out of office counts as busy", Edited(day + 9.5 / 24, day + 10.5 / 24, "R1", tlsOutOfOffice), tlsOutOfOffice, false, true},
        {"another resource", Edited(day + 10.5 / 24, day + 11.5 / 24, "R2"), tlsBusy, false, false},
        {"the edited event is free", Edited(day + 10.5 / 24, day + 11.5 / 24, "R1", tlsFree), tlsBusy, false, false},
        {"the other is tentative", Edited(day + 10.5 / 24, day + 11.5 / 24), tlsTentative, false, false},
        {"touching ends do not overlap", Edited(day + 11.0 / 24, day + 12.0 / 24), tlsBusy, false, false},
        {"inside the other", Edited(day + 10.25 / 24, day + 10.75 / 24), tlsBusy, false, true},
    };
    for (const Case& c : cases) {
        TSchedulerStorage storage;
        AddBusy(storage, "Meeting", day + 10.0 / 24, day + 11.0 / 24, "R1", c.otherState);
        storage.SetAllowOverlaps(c.allowOverlaps);
        EXPECT_EQ(EventConflicts(storage, c.values, nullptr), c.conflicts) << c.name;
    }
}

TEST(SchedulerConflicts, TheEditedEventAndItsSeriesDoNotCountAgainstIt)
{
    TSchedulerStorage storage;
    storage.SetAllowOverlaps(false);
    const TDateTime day = At(2026, 2, 10);
    TSchedulerEvent* meeting = AddBusy(storage, "Meeting", day + 10.0 / 24, day + 11.0 / 24);
    EXPECT_FALSE(EventConflicts(storage, Edited(day + 10.5 / 24, day + 11.5 / 24), meeting));
    // A daily series: its occurrence on the 12th blocks another event there.
    TSchedulerEvent* series = AddBusy(storage, "Stand-up", day + 9.0 / 24, day + 9.5 / 24);
    TSchedulerEventData pattern = series->Data();
    pattern.EventType = etPattern;
    pattern.Recurrence = TRecurrenceInfo::Default(pattern.Start);
    pattern.Recurrence.OccurrenceCount = 10;
    ASSERT_TRUE(storage.ModifyEvent(series, pattern));
    EXPECT_TRUE(EventConflicts(storage, Edited(day + 2 + 9.25 / 24, day + 2 + 10.0 / 24), nullptr));
    EXPECT_FALSE(EventConflicts(storage, Edited(day + 2 + 9.25 / 24, day + 2 + 10.0 / 24), series));
}

TEST(SchedulerConflicts, TheNextFreeSlotOfTheSameLength)
{
    TSchedulerStorage storage;
    storage.SetAllowOverlaps(false);
    const TDateTime day = At(2026, 2, 10);  // a Tuesday
    AddBusy(storage, "Meeting", day + 10.0 / 24, day + 11.0 / 24);
    AddBusy(storage, "Lunch", day + 11.5 / 24, day + 12.5 / 24);
    AddBusy(storage, "Elsewhere", day + 11.0 / 24, day + 11.5 / 24, "R2");
    const TSchedulerWorkTime work;  // 30-minute steps, Monday to Friday 08:00-17:00
    // 30 minutes from 10:00: 11:00 is free (R2's event is another resource's).
    auto found = FindAvailableTime(storage, Edited(day + 10.0 / 24, day + 10.5 / 24), nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, day + 11.0 / 24, kMinute / 10);
    // An hour from 10:00: 12:30.
    found = FindAvailableTime(storage, Edited(day + 10.0 / 24, day + 11.0 / 24), nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, day + 12.5 / 24, kMinute / 10);
    // An hour from 16:30 runs past the work day: Wednesday 08:00.
    found = FindAvailableTime(storage, Edited(day + 16.5 / 24, day + 17.5 / 24), nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, day + 1 + 8.0 / 24, kMinute / 10);
    // Steps count from the event's start: from 16:10, 08:10.
    found = FindAvailableTime(storage, Edited(day + (16 * 60 + 10) * kMinute, day + (17 * 60 + 10) * kMinute), nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, day + 1 + (8 * 60 + 10) * kMinute, kMinute / 10);
    // Friday evening moves on to Monday, past the weekend.
    found = FindAvailableTime(storage, Edited(At(2026, 2, 13, 17), At(2026, 2, 13, 18)), nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, At(2026, 2, 16, 8), kMinute / 10);
}

TEST(SchedulerConflicts, AllDayEventsStepByDaysAndTheSearchGivesUpAfterAYear)
{
    TSchedulerStorage storage;
    storage.SetAllowOverlaps(false);
    const TDateTime day = At(2026, 3, 3);
    AddBusy(storage, "Fair", day, day + 2);
    TSchedulerEventData values = Edited(day, day + 1);
    values.SetAllDay(true);
    TSchedulerWorkTime work;
    work.WorkDays = 0;
    auto found = FindAvailableTime(storage, values, nullptr, work);
    ASSERT_TRUE(found.has_value());
    EXPECT_NEAR(*found, day + 2, kMinute / 10);
    // Busy for more than a year: nothing.
    AddBusy(storage, "Sabbatical", day, day + 400);
    EXPECT_FALSE(FindAvailableTime(storage, values, nullptr, work).has_value());
    // A span longer than the work day never fits.
    EXPECT_FALSE(FindAvailableTime(storage, Edited(day + 400, day + 400 + 10.0 / 24), nullptr, TSchedulerWorkTime{})
                     .has_value());
}

}  // namespace

// One path through a weekly series that the calendar's tests walk on the
// local engine and on a MariaDB server alike: a plain appointment made
// recurring on Monday, Wednesday and Friday, its 3rd occurrence deleted and
// its 5th moved to 14:00 (rows of EventType 3 and 4 with ParentID and
// RecurrenceIdNum), the same occurrences after a reload, the days changed
// (the question, both rows gone) and the series deleted with every row; on
// the way its reminder dismissed, which its record keeps across a reload.
// RowValue answers an SQL query for one whole number (its first row).
#pragma once

#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <string>

inline std::vector<std::string> SeriesShown(TSchedulerStorage& Storage)
{
    std::vector<std::string> lines;
    for (const TSchedulerEvent* e : Storage.EventsBetween(EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 17))) {
        const TimeParts t = DecodeTime(e->Start());
        lines.push_back(std::to_string(DecodeDate(e->Start()).day) + " " + std::to_string(t.hour) + ":"
                        + std::to_string(t.minute) + " #" + std::to_string(e->Data().RecurrenceIndex) + " type "
                        + std::to_string(e->Data().EventType));
    }
    return lines;
}

inline void WalkWeeklySeries(TCalendarData& Data, const std::function<int(const std::string&)>& RowValue,
                             QStringList& Messages)
{
    SetTestClock(EncodeDateTime({2026, 1, 4}, {12, 0, 0, 0}));
    TSchedulerStorage& storage = Data.Storage();
    auto made = storage.CreateEvent();
    TSchedulerEventData& fresh = made->NewData();
    fresh.Caption = "Team meeting";
    fresh.Finish = EncodeDateTime({2026, 1, 5}, {10, 0, 0, 0});
    fresh.SetEnabled(true);
    fresh.SetReminder(true);
    fresh.SetReminderMinutesBeforeStart(15);
    fresh.SetStart(EncodeDateTime({2026, 1, 5}, {9, 0, 0, 0}));
    fresh.Extension.ItemKind = ekAppointment;
    TSchedulerEvent* pattern = storage.PostEvent(std::move(made));
    ASSERT_NE(pattern, nullptr);
    const int id = pattern->ItemId();
    ASSERT_GT(id, 0);

    TSchedulerEventData values = pattern->Data();
    values.Recurrence = TRecurrenceInfo::Default(values.Start);
    values.Recurrence.Kind = rkWeekly;
    values.Recurrence.OccurDays = 2 | 8 | 32;
    values.EventType = etPattern;
    ASSERT_TRUE(storage.ModifyEvent(pattern, values));
    EXPECT_EQ(RowValue("SELECT EventType FROM DayViewEvents WHERE id = " + std::to_string(id)), 1);

    // Monday's reminder at 08:45; dismissed at 08:50 the series waits for
    // Wednesday, and the record says so after a reload.
    SetTestClock(EncodeDateTime({2026, 1, 5}, {8, 45, 0, 0}));
    storage.Reminders().Check(Now());
    ASSERT_EQ(storage.Reminders().Pending().size(), 1u);
    EXPECT_EQ(storage.Reminders().Pending()[0]->Start(), EncodeDateTime({2026, 1, 5}, {9, 0, 0, 0}));
    SetTestClock(EncodeDateTime({2026, 1, 5}, {8, 50, 0, 0}));
    storage.Reminders().Dismiss(*storage.Reminders().Pending()[0]);
    Data.LoadAppointmentsIntoScheduler();
    pattern = storage.FindEvent(id);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(EncodeDate(2026, 1, 6)));
    EXPECT_NEAR(pattern->Data().ReminderDate, EncodeDateTime({2026, 1, 7}, {8, 45, 0, 0}), 1e-6);
    EXPECT_TRUE(pattern->Data().Reminder());

    std::vector<TSchedulerEvent*> shown = storage.EventsBetween(EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 17));
    ASSERT_EQ(shown.size(), 6u);
    ASSERT_TRUE(storage.DeleteEvent(shown[2]));
    // A row changes the series: its occurrences are made again.
    shown = storage.EventsBetween(EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 17));
    ASSERT_EQ(shown.size(), 5u);
    TSchedulerEvent* fifth = shown[3];
    TSchedulerEventData moved = fifth->Data();
    moved.SetStart(EncodeDateTime({2026, 1, 14}, {14, 0, 0, 0}));
    moved.Finish = EncodeDateTime({2026, 1, 14}, {15, 0, 0, 0});
    ASSERT_TRUE(storage.ModifyEvent(fifth, moved));
    const std::string pid = std::to_string(id);
    for (const auto& [type, index] : {std::pair{3, 2}, std::pair{4, 4}}) {
        const std::string where = " FROM DayViewEvents WHERE EventType = " + std::to_string(type);
        EXPECT_EQ(RowValue("SELECT COUNT(*)" + where), 1) << type;
        EXPECT_EQ(RowValue("SELECT ParentID" + where), id) << type;
        EXPECT_EQ(RowValue("SELECT RecurrenceIdNum" + where), index) << type;
    }
    const std::vector<std::string> expected = {"5 9:0 #0 type 2", "7 9:0 #1 type 2", "12 9:0 #3 type 2",
                                               "16 9:0 #5 type 2", "14 14:0 #4 type 4"};
    EXPECT_EQ(SeriesShown(storage), expected);
    Data.LoadAppointmentsIntoScheduler();
    EXPECT_EQ(SeriesShown(storage), expected);

    // The days changed: asked, and the two rows go.
    TSchedulerEvent* loaded = storage.FindEvent(id);
    ASSERT_NE(loaded, nullptr);
    values = loaded->Data();
    values.Recurrence.OccurDays = 2 | 16;
    Messages.clear();
    ASSERT_TRUE(storage.ModifyEvent(loaded, values));
    EXPECT_EQ(Messages, QStringList{QString::fromLatin1(kSeriesChangeQuestion)});
    EXPECT_EQ(RowValue("SELECT COUNT(*) FROM DayViewEvents WHERE EventType > 2"), 0);
    EXPECT_EQ(RowValue("SELECT COUNT(*) FROM DayViewEvents"), 1);

    // Deleting the series takes every row along.
    storage.DeleteEvent(storage.EventsBetween(EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 9))[1]);
    EXPECT_EQ(RowValue("SELECT COUNT(*) FROM DayViewEvents"), 2);
    storage.DeleteEvent(storage.FindEvent(id));
    EXPECT_EQ(RowValue("SELECT COUNT(*) FROM DayViewEvents"), 0);
    Data.LoadAppointmentsIntoScheduler();
    EXPECT_EQ(storage.EventCount(), 0);
    ClearTestClock();
}

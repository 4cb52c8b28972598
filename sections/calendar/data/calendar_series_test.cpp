// The calendar slice's series on the local engine: the rows of a weekly
// series with a deleted and a moved occurrence, read back through SQL and
// after a reload (calendar_series_scenario.h), and the reminder rule that
// waits for a series' dismiss date.
#include "sections/calendar/data/calendar_series_scenario.h"
#include "sections/calendar/data/calendar_test_support.h"

namespace {

class CalendarSeries : public CalendarDataTest {};

TEST_F(CalendarSeries, AWeeklySeriesWithADeletedAndAMovedOccurrence)
{
    Open();
    WalkWeeklySeries(*data_, [this](const std::string& Sql) { auto query = Query(Sql);
        return query->GetAsInteger(query->GetFieldName(0)); }, dialogs_);
}

TEST_F(CalendarSeries, AnOccurrenceRemindsOnlyOnceTheSeriesWasDismissedUpToTheDayBefore)
{
    Open();
    TSchedulerEvent* pattern = Add("Standup", CalAt(2026, 1, 5, 9), CalAt(2026, 1, 5, 9, 30));
    TSchedulerEventData values = pattern->Data();
    values.Recurrence = TRecurrenceInfo::Default(values.Start);
    values.Recurrence.Kind = rkWeekly;
    values.Recurrence.OccurDays = 2;
    values.EventType = etPattern;
    Storage().ModifyEvent(pattern, values);
    TSchedulerEvent* occurrence = Storage().EventsBetween(CalAt(2026, 1, 12), CalAt(2026, 1, 13)).at(0);
    bool handled = false;
    // Dismissed up to Sunday 11 January: the Monday after reminds.
    values = pattern->Data();
    values.Recurrence.DismissDate = static_cast<int>(CalAt(2026, 1, 11));
    Storage().ModifyEvent(pattern, values);
    occurrence = Storage().EventsBetween(CalAt(2026, 1, 12), CalAt(2026, 1, 13)).at(0);
    data_->SchedulerReminderAlert(*occurrence, handled);
    EXPECT_FALSE(handled);
    // Dismissed only up to Wednesday 7 January: it waits.
    values.Recurrence.DismissDate = static_cast<int>(CalAt(2026, 1, 7));
    Storage().ModifyEvent(pattern, values);
    occurrence = Storage().EventsBetween(CalAt(2026, 1, 12), CalAt(2026, 1, 13)).at(0);
    data_->SchedulerReminderAlert(*occurrence, handled);
    EXPECT_TRUE(handled);
    // Never dismissed (0): read as the day before the first occurrence.
    values.Recurrence.DismissDate = 0;
    Storage().ModifyEvent(pattern, values);
    occurrence = Storage().EventsBetween(CalAt(2026, 1, 5), CalAt(2026, 1, 6)).at(0);
    data_->SchedulerReminderAlert(*occurrence, handled);
    EXPECT_FALSE(handled);
}

}  // namespace

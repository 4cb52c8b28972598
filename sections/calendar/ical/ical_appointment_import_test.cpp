// Posting read events into a store whose insert handler numbers the rows as
// the calendar slice does: a series with its left-out occurrence as an
// exception row under the pattern, the store's occurrences agreeing, past
// reminders kept quiet, Cancel stopping the import, and the closing report.
#include "sections/calendar/ical/ical_appointment_import.h"

#include "platform/scheduler/scheduler_event.h"
#include "platform/scheduler/scheduler_storage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ICalImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestClock(EncodeDate(2026, 5, 1) + EncodeTime(12, 0, 0, 0));
        storage_.OnEventInserted = [this](TSchedulerEvent& Event) {
            TSchedulerEventExtension extension = Event.Data().Extension;
            extension.ItemId = ++lastId_;
            storage_.SetExtension(&Event, extension);
            storage_.SetStorageId(&Event, lastId_);
        };
    }
    void TearDown() override { ClearTestClock(); }

    static TICalEvent weekly()
    {
        TICalEvent event;
        event.Subject = QStringLiteral("Team sync");
        event.Start = EncodeDate(2026, 5, 4) + EncodeTime(9, 0, 0, 0);  // a Monday
        event.Finish = event.Start + 45.0 / 1440;
        event.Reminder = true;
        event.ReminderMinutes = 15;
        event.Recurring = true;
        event.Recurrence = TRecurrenceInfo::Default(event.Start);
        event.Recurrence.Kind = rkWeekly;
        event.Recurrence.OccurDays = (1 << 1) | (1 << 3);
        event.Recurrence.OccurrenceCount = 6;
        event.ExceptionStarts = {EncodeDate(2026, 5, 11) + EncodeTime(9, 0, 0, 0)};
        return event;
    }

    TSchedulerStorage storage_;
    int lastId_ = 0;
};

TEST_F(ICalImport, ASeriesComesWithItsLeftOutOccurrenceUnderIt)
{
    TICalEvent plain;
    plain.Subject = QStringLiteral("Old lunch");
    plain.Start = EncodeDate(2025, 3, 3) + EncodeTime(12, 0, 0, 0);
    plain.Finish = plain.Start + 1.0 / 24;
    plain.Reminder = true;
    plain.ReminderMinutes = 10;
    plain.RecurrenceDropped = true;
    const TICalImportSummary summary = ImportICalEvents(storage_, {weekly(), plain}, QStringLiteral("RES-7"));
    EXPECT_EQ(summary.Imported, 2);
    EXPECT_EQ(summary.WithoutRecurrence, 1);
    EXPECT_FALSE(summary.Cancelled);
    ASSERT_EQ(storage_.EventCount(), 3);
    const TSchedulerEventData& pattern = storage_.Event(0)->Data();
    EXPECT_EQ(pattern.EventType, etPattern);
    EXPECT_EQ(pattern.ResourceID, QStringLiteral("RES-7"));
    EXPECT_EQ(pattern.Extension.ItemKind, 3000);
    EXPECT_TRUE(pattern.Reminder());
    const TSchedulerEventData& exception = storage_.Event(1)->Data();
    EXPECT_EQ(exception.EventType, etException);
    EXPECT_EQ(exception.ParentID, 1);
    EXPECT_EQ(exception.RecurrenceIndex, 2);  // Mon 4, Wed 6, Mon 11
    // The store shows five of the six, 11 May left out.
    std::vector<int> days;
    for (TSchedulerEvent* event : storage_.EventsBetween(EncodeDate(2026, 5, 1), EncodeDate(2026, 6, 1)))
        if (event->Caption() == QStringLiteral("Team sync") && event->Data().EventType == etOccurrence)
            days.push_back(DecodeDate(event->Start()).day);
    EXPECT_EQ(days, (std::vector<int>{4, 6, 13, 18, 20}));
    // A past appointment keeps quiet; the series rings for its next one.
    EXPECT_FALSE(storage_.Event(2)->Data().Reminder());
    EXPECT_DOUBLE_EQ(pattern.ReminderDate, EncodeDate(2026, 5, 4) + EncodeTime(8, 45, 0, 0));
}

TEST_F(ICalImport, CancelStopsWithWhatWasPostedKept)
{
    std::vector<TICalEvent> events(5, weekly());
    events[0].ExceptionStarts.clear();
    int asked = 0;
    const TICalImportSummary summary =
        ImportICalEvents(storage_, events, {}, [&asked](int Done, int Total) {
            EXPECT_EQ(Total, 5);
            ++asked;
            return Done < 2;
        });
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(summary.Imported, 2);
    EXPECT_EQ(asked, 3);
    EXPECT_NE(ICalImportReport(summary, QStringLiteral("/tmp/x/cal.ics")).indexOf(QStringLiteral("cancelled")), -1);
}

TEST_F(ICalImport, TheReportCountsWhatCameInAndWhatLostItsSeries)
{
    TICalImportSummary summary;
    summary.Imported = 12;
    summary.WithoutRecurrence = 2;
    EXPECT_EQ(ICalImportReport(summary, QStringLiteral("/home/a/work.ics")),
              QStringLiteral("Imported 12 appointments from \"work.ics\". 2 of them came in without their recurrence, "
                             "since the calendar cannot keep their repeating rule."));
}

}  // namespace

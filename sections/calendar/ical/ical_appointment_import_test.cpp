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

// Left-out starts of a daily series in no order: each becomes the exception
// of the occurrence at its time (within half a minute), in the file's order,
// a start twice gives it twice, and a start at no occurrence (off its time,
// before the series, past its end) is passed over; an all-day series takes
// any time of an occurrence's day. Thousands of them take one walk.
TEST_F(ICalImport, LeftOutStartsFindTheirOccurrencesInTheFilesOrder)
{
    const TDateTime first = EncodeDate(2026, 6, 1);
    const auto at = [&](int Day, int Hour, int Minute, int Second) {
        return first + Day + EncodeTime(uint16_t(Hour), uint16_t(Minute), uint16_t(Second), 0);
    };
    struct Case {
        TDateTime Start;
        int Index;  // -1: no occurrence there
    };
    for (const bool allDay : {false, true}) {
        SCOPED_TRACE(allDay ? "all day" : "at nine");
        TICalEvent event;
        event.Subject = QStringLiteral("Daily");
        event.AllDay = allDay;
        event.Start = allDay ? first : at(0, 9, 0, 0);
        event.Finish = allDay ? first + 1 : event.Start + 30.0 / 1440;
        event.Recurring = true;
        event.Recurrence = TRecurrenceInfo::Default(event.Start);
        event.Recurrence.Kind = rkDaily;
        event.Recurrence.OccurrenceCount = 4000;
        const std::vector<Case> timed = {
            {at(30, 9, 0, 0), 30},  {at(2, 9, 0, 10), 2},   {at(2, 9, 0, 20), 2},     {at(30, 9, 0, 0), 30},
            {at(5, 9, 2, 0), -1},   {at(-1, 9, 0, 0), -1},  {at(4000, 9, 0, 0), -1},  {at(3999, 8, 59, 45), 3999},
            {at(7, 8, 59, 20), -1}, {at(7, 9, 0, 25), 7},   {at(0, 9, 0, 0), 0},      {at(8, 21, 0, 0), -1}};
        const std::vector<Case> days = {
            {at(30, 9, 0, 0), 30}, {at(2, 0, 0, 0), 2},  {at(2, 23, 59, 0), 2}, {at(-1, 12, 0, 0), -1},
            {at(4000, 0, 0, 0), -1}, {at(3999, 18, 0, 0), 3999}, {at(0, 0, 0, 0), 0}, {at(8, 21, 0, 0), 8}};
        std::vector<Case> cases = allDay ? days : timed;
        // And every third day of the series, last to first.
        for (int day = 3999; day >= 0; day -= 3)
            cases.push_back({allDay ? first + day : at(day, 9, 0, 0), day});
        event.ExceptionStarts.clear();
        std::vector<int> expected;
        for (const Case& c : cases) {
            event.ExceptionStarts.push_back(c.Start);
            if (c.Index >= 0)
                expected.push_back(c.Index);
        }
        const int before = storage_.EventCount();
        const TICalImportSummary summary = ImportICalEvents(storage_, {event}, QStringLiteral("R"));
        EXPECT_EQ(summary.Imported, 1);
        EXPECT_FALSE(summary.Failed);
        const int patternId = storage_.Event(before)->ItemId();
        std::vector<int> indexes;
        for (int n = before + 1; n < storage_.EventCount(); ++n) {
            const TSchedulerEventData& data = storage_.Event(n)->Data();
            EXPECT_EQ(data.EventType, etException);
            EXPECT_EQ(data.ParentID, patternId);
            EXPECT_DOUBLE_EQ(data.Start, allDay ? first + data.RecurrenceIndex : at(data.RecurrenceIndex, 9, 0, 0));
            indexes.push_back(data.RecurrenceIndex);
        }
        EXPECT_EQ(indexes, expected);
    }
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

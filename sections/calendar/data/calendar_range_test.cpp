// The store loaded by range gives each view the events a whole load gives it.
#include "sections/calendar/data/calendar_overlays_scenario.h"
#include "sections/calendar/data/calendar_test_support.h"

#include "app/settings/app_options.h"
#include "base/datetime/datetime_format.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// What a view shows of an event; occurrences by their pattern and index.
using TShown = std::tuple<int, int, int, int, qint64, qint64, QString>;

// Reduces an event to values that can be compared between two stores. An occurrence gets id 0 and
// is known by its pattern's id and its index; other events get index -1. Times are rounded to
// whole seconds, half a day being 43200, so tiny floating-point differences do not count.
TShown shown(const TSchedulerEvent& Event)
{
    const TSchedulerEventData& data = Event.Data();
    const int pattern = Event.IsOccurrence() ? Event.Pattern()->ItemId() : 0;
    return {Event.ItemKind(), Event.IsOccurrence() ? 0 : Event.ItemId(), pattern,
            Event.IsOccurrence() ? data.RecurrenceIndex : -1, std::llround(data.Start * 86400),
            std::llround(data.Finish * 86400), data.Caption};
}

// Sorted, because the two stores receive their rows in different orders. Repeated events are kept,
// so one that was loaded twice makes the lists differ.
std::vector<TShown> shownOf(const std::vector<TSchedulerEvent*>& Events)
{
    std::vector<TShown> result;
    for (const TSchedulerEvent* event : Events)
        result.push_back(shown(*event));
    std::sort(result.begin(), result.end());
    return result;
}

// Compares the calendar's own store, which loads by range, with a second store filled from the
// same tables in one go. Fill must run before LoadWhole: the second store is a snapshot and does
// not learn of rows added later.
class CalendarRange : public CalendarDataTest {
protected:
    // Random appointments over three years: short, all-day, long ones
    // crossing many ranges, series with deleted and changed occurrences,
    // reminders long overdue, due today and far ahead; tasks with and
    // without due dates.
    void Fill(QRandomGenerator& Random)
    {
        TSchedulerStorage& storage = data_->Storage();
        const TDateTime first = OverlayDay(2025, 1, 1);
        // Offsets 0 to 1094, so days from 1 January 2025 to 31 December 2027.
        const auto day = [&] { return first + Random.bounded(3 * 365); };
        storage.BeginUpdate();
        for (int i = 0; i < 400; ++i) {
            auto event = storage.CreateEvent();
            TSchedulerEventData& values = event->NewData();
            values.Caption = QStringLiteral("E%1").arg(i);
            values.Extension.ItemKind = ekAppointment;
            values.State = tlsBusy;
            values.SetEnabled(true);
            // Out of ten: five short, two all-day, one long and two series, or roughly 200, 80, 40
            // and 80 of the 400. The start falls on a quarter of an hour.
            const int kind = Random.bounded(10);
            const TDateTime start = day() + Random.bounded(24 * 4) / 96.0;
            if (kind < 5) {
                values.Start = start;
                values.Finish = start + (1 + Random.bounded(8)) / 48.0;
            } else if (kind < 7) {
                // All-day events start at midnight and end at a later midnight, one to three days
                // on, so the time of day is cut off first.
                values.Start = std::floor(start);
                values.Finish = values.Start + 1 + Random.bounded(3);
                values.SetAllDay(true);
            } else if (kind < 8) {
                // Long: up to 200 days, so it crosses the edges of many ranges.
                values.Start = start;
                values.Finish = start + 3 + Random.bounded(200);
            } else {
                values.Start = start;
                values.Finish = start + 1.0 / 24;
                values.EventType = etPattern;
                values.Recurrence = TRecurrenceInfo::Default(start);
                values.Recurrence.Kind = Random.bounded(2) == 0 ? rkDaily : rkWeekly;
                // With every weekday allowed, a weekly series falls on seven days of each week it
                // covers, which gives views many occurrences to agree on.
                values.Recurrence.OccurDays = kEveryDayOfWeek;
                values.Recurrence.Periodicity = 1 + Random.bounded(3);
                values.Recurrence.OccurrenceCount = Random.bounded(2) == 0 ? 5 + Random.bounded(60) : -1;
                storage.StartSeriesReminder(values);
            }
            // About one event in six gets a reminder 15 minutes ahead, so 09:00 gives 08:45. As
            // starts span three years, some of these are long overdue on the test clock and others
            // far off.
            if (Random.bounded(6) == 0) {
                values.SetReminder(true);
                values.ReminderDate = values.Start - 15.0 / 1440;
            }
            // Ownership passes to the store here. values refers into the event handed over, so the
            // code below reads the type and id from the posted event instead.
            TSchedulerEvent* posted = storage.PostEvent(std::move(event));
            // Leaves Fill but not the test that called it, which is why the tests check
            // HasFailure() straight after.
            ASSERT_TRUE(posted);
            if (posted->Data().EventType == etPattern)
                patterns_.push_back(posted->ItemId());
        }
        // Deleted (type 3) and changed (type 4) occurrences of the series.
        for (const int pattern : patterns_) {
            TSchedulerEvent* series = storage.FindEvent(pattern);
            ASSERT_TRUE(series);
            // Three rows for each series: the first marks a deleted occurrence, the other two
            // changed ones. Their indexes are drawn separately from 1 to 4, so two rows may name
            // the same occurrence.
            for (int n = 0; n < 3; ++n) {
                auto row = storage.CreateEvent();
                TSchedulerEventData& values = row->NewData();
                // Starts as a copy of the series and then sheds what makes it one: no recurrence
                // and no id of its own, so it is posted as a new row tied to the series by
                // ParentID.
                values = series->Data();
                values.Recurrence = {};
                values.Extension.ItemId = 0;
                values.EventType = n == 0 ? etException : etCustom;
                values.ParentID = pattern;
                values.RecurrenceIndex = 1 + Random.bounded(4);
                // Lands well away from its place in a daily series: index 2 gives 14 and a half
                // days after the series' start. A range must therefore find it by its own date and
                // not by the series' dates.
                values.Start = series->Data().Start + values.RecurrenceIndex * 7 + 0.5;
                values.Finish = values.Start + 1.0 / 24;
                values.Caption = QStringLiteral("Changed %1.%2").arg(pattern).arg(n);
                ASSERT_TRUE(storage.PostEvent(std::move(row)));
            }
        }
        storage.EndUpdate();
        for (int i = 0; i < 150; ++i) {
            const TDateTime start = day() + (Random.bounded(2) == 0 ? 0.0 : Random.bounded(20) / 24.0);
            const int form = Random.bounded(4);
            // A quarter of the tasks have no due date, a quarter are due on a whole day up to 59
            // days after the start day, and the rest up to about 14 days later at an uneven time,
            // since sevenths of a day hit no round hour.
            const TDateTime due = form == 0 ? 0 : form == 1 ? std::floor(start) + Random.bounded(60) : start + Random.bounded(100) / 7.0;
            // Held in a variable because the task struct keeps just a pointer to the bytes.
            const QByteArray subject = QStringLiteral("T%1").arg(i).toUtf8();
            AddOverlayTask(*module_, {subject.constData(), start, due, Random.bounded(2) == 0 ? "R-Ann" : "R-Bob"});
        }
    }
    // The whole load's store: every row read into a store of its own.
    void LoadWhole(TSchedulerStorage& Whole)
    {
        // Set before any row is read: with a Periodicity of 2 or 3, the first weekday can decide
        // which weeks a weekly series falls in.
        Whole.SetStartOfWeek(module_->Options.dnStartOfWeek);
        TVelmDBQuery appointments(module_->Zentv.get());
        appointments.GetSQL()->SetText("SELECT * FROM DayViewEvents");
        appointments.Open();
        const TAppointmentReader reader(appointments);
        for (appointments.First(); !appointments.GetEof(); appointments.Next()) {
            auto event = Whole.CreateEvent();
            reader.Read(event->NewData());
            TSchedulerEvent* posted = Whole.PostEvent(std::move(event));
            Whole.SetStorageId(posted, posted->ItemId());
        }
        TVelmDBQuery tasks(module_->Zentv.get());
        // Leaves out tasks without a start date, which the calendar does not show either. No
        // filter for owner, completion or due date is applied here, so a test that compares tasks
        // must set the options to show them all.
        tasks.GetSQL()->SetText("SELECT * FROM TaskEvents WHERE StartDate >= 1");
        tasks.Open();
        for (tasks.First(); !tasks.GetEof(); tasks.Next()) {
            auto event = Whole.CreateEvent();
            TaskEventValues(tasks, event->NewData());
            Whole.PostEvent(std::move(event));
        }
    }
    // Ids of the series, gathered as they are posted, so that the second loop of Fill can attach
    // deleted and changed occurrences to them.
    std::vector<int> patterns_;
};

TEST_F(CalendarRange, EachViewGetsTheEventsOfTheWholeLoadAndEveryDueReminderIsHeld)
{
    Open();
    TAppOptions& options = module_->Options;
    // Opens the task filters as wide as LoadWhole's query: tasks without a due date are included,
    // and type 1 adds the completed ones.
    options.OverlayTasksOnCalendar = true;
    options.OverlayTasksWithNoDueDate = true;
    options.OverlayTasksOnCalendarType = 1;
    const TDateTime now = OverlayDay(2026, 6, 15, 12);
    SetTestClock(now);
    // A fixed seed gives the same rows in each run. Adding or moving a call to the generator
    // changes the data that follows, including the random ranges further down.
    QRandomGenerator random(246);
    Fill(random);
    ASSERT_FALSE(HasFailure());
    TSchedulerStorage whole;
    LoadWhole(whole);
    TSchedulerStorage& storage = data_->Storage();
    // 400 appointments and 150 tasks make 550, so a higher count shows that the rows for deleted
    // and changed occurrences arrived as well.
    ASSERT_GT(whole.EventCount(), 550);

    data_->LoadAppointmentsIntoScheduler();
    data_->LoadTasksIntoScheduler();
    // Nothing asked yet: the series' rows and the reminders due by tomorrow.
    EXPECT_LT(storage.EventCount(), whole.EventCount() / 2);
    EXPECT_EQ(data_->LoadedTaskRows(), 0);
    std::set<int> dueWhole, dueHeld;
    for (int i = 0; i < whole.EventCount(); ++i) {
        // Due by tomorrow noon, 16 June 12:00. Deleted occurrences are passed over, since they
        // have nothing to remind of.
        const TSchedulerEventData& data = whole.Event(i)->Data();
        if (data.Reminder() && data.ReminderDate <= now + 1 && data.EventType != etException)
            dueWhole.insert(whole.Event(i)->ItemId());
    }
    for (int i = 0; i < storage.EventCount(); ++i) {
        const TSchedulerEventData& data = storage.Event(i)->Data();
        if (data.Reminder() && data.ReminderDate <= now + 1 && data.EventType != etException)
            dueHeld.insert(storage.Event(i)->ItemId());
    }
    // Keeps the next check from passing on two empty sets.
    EXPECT_GT(dueWhole.size(), 10U);
    EXPECT_EQ(dueHeld, dueWhole);

    struct TCase {
        TDateTime From, To;
        bool Reload;  // the loaders run again first (a refresh)
    };
    // The ranges run one after another on the same store, so the order matters: the week contains
    // the day already loaded and the month's cells contain that week, which tests that rows
    // already held are not added twice.
    std::vector<TCase> cases = {
        {OverlayDay(2026, 6, 15), OverlayDay(2026, 6, 16), false},   // a day
        {OverlayDay(2026, 6, 14), OverlayDay(2026, 6, 21), false},   // its week
        {OverlayDay(2026, 6, 1), OverlayDay(2026, 7, 13), false},    // its month's cells
        {OverlayDay(2024, 12, 1), OverlayDay(2025, 1, 5), false},    // before every row
        {OverlayDay(2027, 12, 20), OverlayDay(2028, 2, 1), true},    // past the last start
        {OverlayDay(2025, 1, 1), OverlayDay(2026, 1, 1), false},     // a year
        {OverlayDay(2026, 3, 1), OverlayDay(2026, 3, 1, 12), true},  // half a day
    };
    // Starts on any quarter of an hour with a length of 1 to 40 days; the loaders run again before
    // the ranges with i = 3, 7 and 11.
    for (int i = 0; i < 12; ++i) {
        const TDateTime from = OverlayDay(2025, 1, 1) + random.bounded(3 * 365) + random.bounded(96) / 96.0;
        cases.push_back({from, from + 1 + random.bounded(40), i % 4 == 3});
    }
    for (const TCase& c : cases) {
        if (c.Reload) {
            data_->LoadAppointmentsIntoScheduler();
            data_->LoadTasksIntoScheduler();
        }
        // As a view asks: the range with its overlays, then its events.
        storage.EnsureRange(c.From, c.To, true);
        EXPECT_EQ(shownOf(storage.EventsBetween(c.From, c.To)), shownOf(whole.EventsBetween(c.From, c.To)))
            << FormatDateTime("yyyy-mm-dd hh:nn", c.From) << " to "
            << FormatDateTime("yyyy-mm-dd hh:nn", c.To);
    }
    // Even after 19 ranges some rows were never needed. Equal counts would mean that the store had
    // quietly read everything.
    EXPECT_LT(storage.EventCount(), whole.EventCount());

    // A reader of every event (an export) sees each row once.
    storage.EnsureAllLoaded();
    EXPECT_EQ(storage.EventCount(), whole.EventCount());
    std::vector<TShown> all, wholeAll;
    for (int i = 0; i < storage.EventCount(); ++i)
        all.push_back(shown(*storage.Event(i)));
    for (int i = 0; i < whole.EventCount(); ++i)
        wholeAll.push_back(shown(*whole.Event(i)));
    std::sort(all.begin(), all.end());
    std::sort(wholeAll.begin(), wholeAll.end());
    EXPECT_EQ(all, wholeAll);
    // A refresh after that loads everything again.
    data_->LoadAppointmentsIntoScheduler();
    data_->LoadTasksIntoScheduler();
    // No range is asked for after the reload: once everything has been loaded, the loaders must
    // bring it all back by themselves.
    EXPECT_EQ(storage.EventCount(), whole.EventCount());
}

// The store's appointments by row id, with every value read.
std::map<int, TSchedulerEventData> appointmentsOf(const TSchedulerStorage& Storage)
{
    // Keyed by row id, and emplace keeps the first of two equal ids, so a duplicate would not show
    // here. Values are kept as they are, without the rounding to seconds that shown applies.
    std::map<int, TSchedulerEventData> rows;
    for (int i = 0; i < Storage.EventCount(); ++i)
        if (Storage.Event(i)->ItemKind() == ekAppointment)
            rows.emplace(Storage.Event(i)->ItemId(), Storage.Event(i)->Data());
    return rows;
}

TEST_F(CalendarRange, AReloadOfAStoreHoldingEveryRowReadsEachRowWholeAsTheFirstReadDid)
{
    Open();
    const TDateTime now = OverlayDay(2026, 6, 15, 12);
    SetTestClock(now);
    QRandomGenerator random(2461);
    Fill(random);
    ASSERT_FALSE(HasFailure());
    // Values the reader converts: a date before 1899, a time to the
    // millisecond, texts and memos.
    Add(QStringLiteral("Early"), -700.25, -699.5);
    // 0.123 / 86400 is 123 milliseconds as a fraction of a day.
    TSchedulerEvent* precise = Add(QStringLiteral("Precise"), OverlayDay(2026, 6, 20, 9) + 0.123 / 86400,
                                   OverlayDay(2026, 6, 20, 10) + 0.987 / 86400);
    ASSERT_TRUE(precise);
    TSchedulerEventData values = precise->Data();
    values.Location = QStringLiteral("Room \u00e9 4");
    values.Message = QStringLiteral("Notes\nof two lines");
    values.Extension.Attachments = QStringLiteral("/tmp/a.txt");
    ASSERT_TRUE(data_->Storage().ModifyEvent(precise, values));
    // Read after the added and modified rows above, so the snapshot includes them.
    TSchedulerStorage whole;
    LoadWhole(whole);
    const std::map<int, TSchedulerEventData> wholeRows = appointmentsOf(whole);
    ASSERT_GT(wholeRows.size(), 400U);

    TSchedulerStorage& storage = data_->Storage();
    data_->LoadAppointmentsIntoScheduler();
    storage.EnsureAllLoaded();
    EXPECT_EQ(appointmentsOf(storage), wholeRows);
    // Each date as the field's own getter reads it.
    {
        const std::map<int, TSchedulerEventData> held = appointmentsOf(storage);
        TVelmDBQuery dates(module_->Zentv.get());
        dates.GetSQL()->SetText("SELECT id, StartDate, EndDate, ReminderDate, CreatedOn FROM DayViewEvents");
        dates.Open();
        // Counts the table's rows, so that the map is shown to hold exactly those and not merely
        // to contain them.
        int compared = 0;
        for (dates.First(); !dates.GetEof(); dates.Next(), ++compared) {
            const auto row = held.find(dates.GetAsInteger("id"));
            ASSERT_NE(row, held.end());
            // Exact equality and no tolerance: the reader's own conversion must give the very same
            // floating-point value as the field's getter.
            EXPECT_EQ(row->second.Start, dates.GetAsDateTime("StartDate"));
            EXPECT_EQ(row->second.Finish, dates.GetAsDateTime("EndDate"));
            EXPECT_EQ(row->second.ReminderDate, dates.GetAsDateTime("ReminderDate"));
            EXPECT_EQ(row->second.Extension.CreatedOn, dates.GetAsDateTime("CreatedOn"));
        }
        EXPECT_EQ(compared, static_cast<int>(held.size()));
    }
    // A row another program adds meanwhile: the reload finds it without
    // any key of the rows read before.
    TVelmDBQuery insert(module_->Zentv.get());
    // Goes around the store, as a second program would, so the calendar can learn of the row only
    // by reading the table again.
    insert.GetSQL()->SetText("INSERT INTO DayViewEvents (Subject, StartDate, EndDate, EventType, Options, ReminderDate) "
                             "VALUES ('Other user', :Start, :Finish, 0, 6, :Reminder)");
    insert.ParamByName("Start").SetAsDateTime(now - 400);
    insert.ParamByName("Finish").SetAsDateTime(now - 399);
    insert.ParamByName("Reminder").SetAsDateTime(now - 400);
    insert.ExecSQL();
    data_->LoadAppointmentsIntoScheduler();
    // The reload must leave the store complete without a new call to EnsureAllLoaded.
    EXPECT_TRUE(storage.AllLoaded());
    std::map<int, TSchedulerEventData> reloaded = appointmentsOf(storage);
    ASSERT_EQ(reloaded.size(), wholeRows.size() + 1);
    // Found by its caption, since the database gave the row its id and the test never read it
    // back.
    const auto added = std::find_if(reloaded.begin(), reloaded.end(),
                                    [](const auto& Row) { return Row.second.Caption == QStringLiteral("Other user"); });
    ASSERT_NE(added, reloaded.end());
    EXPECT_TRUE(added->second.Reminder());
    // With the new row taken out, the rest must equal the first read, which shows that the reload
    // changed none of the older rows.
    reloaded.erase(added);
    EXPECT_EQ(reloaded, wholeRows);
    // Its day shows it beside the appointments read before.
    const auto appointmentsBetween = [](const TSchedulerStorage& Storage, TDateTime From, TDateTime To) {
        // Tasks are dropped because LoadWhole reads them too, while this test never runs the task
        // loader. Erasing removes pointers from the list and leaves the events in their store.
        std::vector<TSchedulerEvent*> events = Storage.EventsBetween(From, To);
        events.erase(std::remove_if(events.begin(), events.end(),
                                    [](const TSchedulerEvent* Event) { return Event->ItemKind() != ekAppointment; }),
                     events.end());
        return shownOf(events);
    };
    std::vector<TShown> day = appointmentsBetween(storage, now - 400, now - 399);
    const auto other = std::find_if(day.begin(), day.end(),
                                    [](const TShown& Shown) { return std::get<6>(Shown) == QStringLiteral("Other user"); });
    ASSERT_NE(other, day.end());
    day.erase(other);
    EXPECT_EQ(day, appointmentsBetween(whole, now - 400, now - 399));
}

TEST_F(CalendarRange, AReminderComingDueLaterJoinsTheStoreAndFiresWithoutAView)
{
    Open();
    const TDateTime now = OverlayDay(2026, 6, 15, 12);
    SetTestClock(now);
    // Far from any view: due in three days, and one long overdue.
    Add("Later", now + 3, now + 3 + 1.0 / 24, 60);
    Add("Overdue", OverlayDay(2020, 1, 1, 9), OverlayDay(2020, 1, 1, 10), 15);
    data_->LoadAppointmentsIntoScheduler();
    TSchedulerStorage& storage = data_->Storage();
    // Looks at what the store holds at this moment and must not call EnsureAllLoaded as
    // OverlayEvent does: that would bring "Later" in by itself and prove nothing.
    const auto held = [&](const QString& Caption) {
        for (int i = 0; i < storage.EventCount(); ++i)
            if (storage.Event(i)->Caption() == Caption)
                return true;
        return false;
    };
    EXPECT_TRUE(held("Overdue"));
    // Its reminder lies beyond tomorrow and no view has asked for its day, so the load leaves it
    // in the database.
    EXPECT_FALSE(held("Later"));
    // Three days on, the timer's tick brings it in before its check.
    SetTestClock(now + 3);
    // Called directly in place of waiting for the timer. No range is requested between the two
    // checks, so the tick alone must have read the row.
    module_->ReminderTimerTimer();
    EXPECT_TRUE(held("Later"));
}

}  // namespace

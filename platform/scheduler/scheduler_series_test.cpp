// The store's series: a pattern's occurrences in the views' ranges, the
// rows of deleted and changed occurrences with their notifications, the
// question before a pattern change drops them, and the series' one pending
// reminder on a test clock: daily and weekly dismissals, a program closed
// for days, a dismiss date never set, a changed occurrence's own reminder
// and the snooze before the start; and the range question on many random
// events and series beside a walk over every event.
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The one row id shared by the helpers. The counter in giveRowIds starts above it, at 101, so a
// row posted for a deleted or changed occurrence cannot take the pattern's id.
constexpr int kPatternId = 40;

// A pattern of row id kPatternId at 09:00 to 10:00 from Monday 5 January 2026,
// its reminder 15 minutes before, rows written as a loader does.
TSchedulerEvent* addSeries(TSchedulerStorage& Storage, uint8_t Kind, uint8_t Days = 0, TDateTime From = At(2026, 1, 5))
{
    // Call this before giveRowIds. With no handler set, posting the pattern writes no log line and
    // draws no id from the counter, and SetStorageId then replaces the temporary id that
    // CreateEvent gave with 40.
    auto event = Storage.CreateEvent();
    TSchedulerEventData& data = event->NewData();
    data.Caption = "Standup";
    // Times are days with a fraction, so 9.0 / 24 is 09:00 and an occurrence lasts one hour.
    data.Start = From + 9.0 / 24;
    data.Finish = From + 10.0 / 24;
    data.EventType = etPattern;
    data.Recurrence = TRecurrenceInfo::Default(data.Start);
    data.Recurrence.Kind = Kind;
    if (Kind == rkWeekly)
        data.Recurrence.OccurDays = Days;
    data.ReminderMinutesBeforeStart = 15;
    data.SetReminder(true);
    data.SetEnabled(true);
    data.Extension.ItemId = kPatternId;
    data.Extension.ItemKind = 3000;
    // Fills the reminder state in the data before the post. For a start on 5 January the dismiss
    // date comes out as 4 January, the day before the first occurrence.
    Storage.StartSeriesReminder(data);
    TSchedulerEvent* posted = Storage.PostEvent(std::move(event));
    Storage.SetStorageId(posted, kPatternId);
    return posted;
}

std::vector<std::string> shown(const TSchedulerStorage& Storage, TDateTime From, TDateTime To)
{
    // One line per event, in the order EventsBetween gives: "7 9 type 2 index 1" is the event on
    // the 7th at 9 o'clock, the second of its series, as indexes count from 0. Type 1 is the
    // pattern, 2 an occurrence, 3 a deleted and 4 a changed one. Minutes and months are left out.
    std::vector<std::string> lines;
    for (const TSchedulerEvent* e : Storage.EventsBetween(From, To)) {
        const TimeParts t = DecodeTime(e->Start());
        lines.push_back(std::to_string(DecodeDate(e->Start()).day) + " " + std::to_string(t.hour) + " type "
                        + std::to_string(e->Data().EventType) + " index " + std::to_string(e->Data().RecurrenceIndex));
    }
    return lines;
}

// Row ids for the events the store's insert notification sees.
void giveRowIds(TSchedulerStorage& Storage, std::vector<std::string>& Log)
{
    // The counter is static and runs on from one test to the next, so the ids depend on which
    // tests ran before. That is why the log lines carry type, parent and index but no row id.
    static int next = 100;
    // The store and the log are captured by reference, so both must outlive each change made
    // through the store.
    Storage.OnEventInserted = [&Storage, &Log](TSchedulerEvent& e) {
        Log.push_back("insert type " + std::to_string(e.Data().EventType) + " parent " + std::to_string(e.Data().ParentID)
                      + " index " + std::to_string(e.Data().RecurrenceIndex));
        // Plays the part of a database that hands out a row id on insert: the id goes into the
        // extension and becomes the storage id while PostEvent is still running.
        TSchedulerEventExtension extension = e.Data().Extension;
        extension.ItemId = ++next;
        Storage.SetExtension(&e, extension);
        Storage.SetStorageId(&e, next);
    };
    Storage.OnEventModified = [&Log](TSchedulerEvent& e, const TSchedulerEventData&) {
        Log.push_back("modify type " + std::to_string(e.Data().EventType));
    };
    Storage.OnEventDeleted = [&Log](TSchedulerEvent& e) { Log.push_back("delete type " + std::to_string(e.Data().EventType)); };
}

TEST(SchedulerSeries, ThePatternShowsItsOccurrencesAndTheRowsStandInForThem)
{
    TSchedulerStorage storage;
    std::vector<std::string> log;
    TSchedulerEvent* pattern = addSeries(storage, rkWeekly, 2 | 8 | 32);
    giveRowIds(storage, log);
    // The end is not part of the range. The day mask 2 | 8 | 32 gives Monday, Wednesday and
    // Friday, so twelve days from Monday the 5th hold six occurrences.
    const TDateTime from = At(2026, 1, 5), to = At(2026, 1, 17);
    EXPECT_EQ(shown(storage, from, to),
              (std::vector<std::string>{"5 9 type 2 index 0", "7 9 type 2 index 1", "9 9 type 2 index 2",
                                        "12 9 type 2 index 3", "14 9 type 2 index 4", "16 9 type 2 index 5"}));
    std::vector<TSchedulerEvent*> events = storage.EventsBetween(from, to);
    // The same occurrence is the same event while nothing changes.
    EXPECT_EQ(storage.EventsBetween(from, to)[2], events[2]);
    EXPECT_TRUE(storage.Holds(events[2]));
    // An occurrence has no row, so it carries its pattern's storage id and names the pattern's
    // item id as its parent.
    EXPECT_EQ(events[2]->StorageId(), pattern->StorageId());
    EXPECT_EQ(events[2]->Data().ParentID, kPatternId);

    // The 3rd deleted, the 5th moved to 14:00.
    ASSERT_TRUE(storage.DeleteEvent(events[2]));
    // The delete posted a row of type 3, and PostEvent drops the occurrences cached for that
    // parent. Pointers taken before are no longer held, so the list is asked for again before the
    // next step.
    EXPECT_FALSE(storage.Holds(events[2]));
    events = storage.EventsBetween(from, to);
    // The list now runs 5, 7, 12, 14, 16, so position 3 is the 14th. Its recurrence index is still
    // 4, because indexes count the deleted occurrence too.
    TSchedulerEventData moved = events[3]->Data();
    moved.SetStart(At(2026, 1, 14, 14));
    moved.Finish = At(2026, 1, 14, 15);
    ASSERT_TRUE(storage.ModifyEvent(events[3], moved));
    // The list follows the order of the store, not the time of day. The pattern was posted first
    // and gives its occurrences together, and the row of type 4 comes after them, so the 16th
    // stands before the 14th.
    EXPECT_EQ(shown(storage, from, to),
              (std::vector<std::string>{"5 9 type 2 index 0", "7 9 type 2 index 1", "12 9 type 2 index 3",
                                        "16 9 type 2 index 5", "14 14 type 4 index 4"}));
    EXPECT_EQ(log, (std::vector<std::string>{"insert type 3 parent 40 index 2", "insert type 4 parent 40 index 4"}));
    // Changed again: the same row; deleted: it becomes a deleted one.
    TSchedulerEvent* custom = storage.EventsBetween(from, to).back();
    // The changed occurrence is now a posted event with its own row, so this change goes through
    // ModifyEvent's ordinary path and inserts nothing.
    moved = custom->Data();
    moved.SetStart(At(2026, 1, 14, 15));
    ASSERT_TRUE(storage.ModifyEvent(custom, moved));
    ASSERT_TRUE(storage.DeleteEvent(custom));
    // DeleteEvent turned the row from type 4 into type 3 by a modify. A real delete of the row
    // would bring the occurrence of the 14th back at 09:00.
    EXPECT_EQ(log.back(), "modify type 3");
    EXPECT_EQ(shown(storage, from, to).size(), 4u);
    // The range asked bounds even an endless series.
    EXPECT_EQ(storage.EventsBetween(At(2040, 1, 3), At(2040, 1, 4)).size(), 0u);
    // 2 January 2040 is a Monday. The single day asked before is a Tuesday and shows nothing,
    // while the week from Monday shows Monday, Wednesday and Friday.
    EXPECT_EQ(storage.EventsBetween(At(2040, 1, 2), At(2040, 1, 9)).size(), 3u);
}

TEST(SchedulerSeries, APatternChangeAsksAndDropsTheRowsAndDeletingTakesThemAlong)
{
    TSchedulerStorage storage;
    std::vector<std::string> log;
    TSchedulerEvent* pattern = addSeries(storage, rkWeekly, 2 | 8 | 32);
    giveRowIds(storage, log);
    // Leaves one row for the deleted Monday, index 0, so that there is something to lose when the
    // rule changes.
    storage.DeleteEvent(storage.EventsBetween(At(2026, 1, 5), At(2026, 1, 8))[0]);
    int asked = 0;
    bool agree = false;
    // The answer is read from agree at the time of the question, so the same handler first refuses
    // and later accepts.
    storage.OnConfirmSeriesChange = [&](TSchedulerEvent&) {
        ++asked;
        return agree;
    };
    TSchedulerEventData values = pattern->Data();
    values.Caption = "Daily standup";  // not the rule: no question
    ASSERT_TRUE(storage.ModifyEvent(pattern, values));
    values.Recurrence.OccurDays = 2 | 16;
    // A refusal leaves everything as it was: the old days stay in the pattern and the row of the
    // deleted Monday stays in the store.
    EXPECT_FALSE(storage.ModifyEvent(pattern, values));
    EXPECT_EQ(pattern->Data().Recurrence.OccurDays, 2 | 8 | 32);
    EXPECT_EQ(storage.SeriesExceptions(*pattern).size(), 1u);
    agree = true;
    ASSERT_TRUE(storage.ModifyEvent(pattern, values));
    // Two questions for three changes: the new caption asked nothing, the refused rule and the
    // accepted rule asked once each.
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(storage.SeriesExceptions(*pattern).empty());
    // Under the new rule of Monday and Thursday the 5th shows again, as its row was dropped. It is
    // deleted once more so that the pattern's own delete has a row to take along. In the log that
    // row goes before the pattern.
    storage.DeleteEvent(storage.EventsBetween(At(2026, 1, 5), At(2026, 1, 8))[0]);
    storage.DeleteEvent(pattern);
    EXPECT_EQ(storage.EventCount(), 0);
    // The first delete took the occurrence the reminder waited for: it moves on.
    EXPECT_EQ(log, (std::vector<std::string>{"insert type 3 parent 40 index 0", "modify type 1", "modify type 1",
                                             "delete type 3", "modify type 1", "insert type 3 parent 40 index 0",
                                             "delete type 3", "delete type 1"}));
}

struct SeriesClock : ::testing::Test {
    // Each test gets a fixture of its own, so the store and the alerts start empty.
    TSchedulerStorage storage;
    std::vector<std::string> alerts;
    void SetUp() override
    {
        // Notes each reminder as it is shown, with the start of the event it is for, not the time
        // of the check. Minutes are not padded, so 09:00 reads "9:0".
        storage.Reminders().ReminderShown.Add([this](TSchedulerEvent* e) {
            const DateParts d = DecodeDate(e->Start());
            const TimeParts t = DecodeTime(e->Start());
            alerts.push_back(std::to_string(d.day) + " " + std::to_string(t.hour) + ":" + std::to_string(t.minute)
                             + " type " + std::to_string(e->Data().EventType));
        });
    }
    // The test clock lies outside the fixture and would otherwise stay set for the tests that
    // follow.
    void TearDown() override { ClearTestClock(); }
    void check(TDateTime When)
    {
        // The clock is set to the same moment that is passed on, so code that asks for the time
        // and code that is given it agree.
        SetTestClock(When);
        storage.Reminders().Check(When);
    }
    void dismissAll(TDateTime When)
    {
        SetTestClock(When);
        for (TSchedulerEvent* e : storage.Reminders().Pending())
            storage.Reminders().Dismiss(*e, When);
    }
};

TEST_F(SeriesClock, ADailySeriesRemindsOnceADayAndADismissalMovesOn)
{
    TSchedulerEvent* pattern = addSeries(storage, rkDaily);
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(At(2026, 1, 4)));
    // The reminder is due at 09:00 less 15 minutes. One minute earlier nothing shows, and the
    // second check after it, at 08:50, does not show the same reminder again.
    check(At(2026, 1, 5, 8, 44));
    EXPECT_TRUE(alerts.empty());
    check(At(2026, 1, 5, 8, 45));
    check(At(2026, 1, 5, 8, 50));
    EXPECT_EQ(alerts, (std::vector<std::string>{"5 9:0 type 2"}));
    ASSERT_EQ(storage.Reminders().Pending().size(), 1u);
    // What waits is the occurrence of the day, not the pattern, although the reminder state is
    // kept in the pattern's data.
    EXPECT_TRUE(storage.Reminders().Pending()[0]->IsOccurrence());
    dismissAll(At(2026, 1, 5, 8, 50));
    // The dismiss date is the day before the next occurrence that may remind. With the 5th
    // dismissed the next is the 6th, so the 5th is stored and the reminder date moves to the 6th
    // at 08:45.
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(At(2026, 1, 5)));
    EXPECT_EQ(pattern->Data().ReminderDate, At(2026, 1, 6, 9) - 15 / kMinutesPerDay);
    check(At(2026, 1, 5, 20));
    check(At(2026, 1, 6, 8, 45));
    EXPECT_EQ(alerts.back(), "6 9:0 type 2");

    // Closed from Monday evening to Thursday 10:00: one reminder, one
    // dismissal clears Tuesday to Thursday, Friday reminds.
    alerts.clear();
    dismissAll(At(2026, 1, 6, 8, 50));
    // Puts the pattern back to the state before the 6th was dismissed and resets the reminders, as
    // if the program had been closed since Monday evening.
    TSchedulerEventData values = pattern->Data();
    values.Recurrence.DismissDate = static_cast<int>(At(2026, 1, 5));
    values.ReminderDate = At(2026, 1, 6, 8, 45);
    storage.ModifyEvent(pattern, values);
    storage.Reminders().Reset();
    // On Thursday at 10:00 the 6th, 7th and 8th are all due. One reminder shows, for the earliest
    // of them, and its dismissal moves the dismiss date on to the 8th.
    check(At(2026, 1, 8, 10));
    EXPECT_EQ(alerts, (std::vector<std::string>{"6 9:0 type 2"}));
    dismissAll(At(2026, 1, 8, 10));
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(At(2026, 1, 8)));
    check(At(2026, 1, 8, 23));
    EXPECT_EQ(alerts.size(), 1u);
    check(At(2026, 1, 9, 8, 45));
    EXPECT_EQ(alerts.back(), "9 9:0 type 2");
}

TEST_F(SeriesClock, AWeeklySeriesDismissedWaitsForTheNextWeek)
{
    TSchedulerEvent* pattern = addSeries(storage, rkWeekly, 2);
    check(At(2026, 1, 5, 8, 46));
    dismissAll(At(2026, 1, 5, 8, 46));
    // The next Monday is the 12th, so the dismiss date is the 11th and not the day of the
    // dismissal.
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(At(2026, 1, 11)));
    check(At(2026, 1, 12, 8, 45));
    EXPECT_EQ(alerts, (std::vector<std::string>{"5 9:0 type 2", "12 9:0 type 2"}));
}

TEST_F(SeriesClock, ADismissDateNeverSetStillReminds)
{
    TSchedulerEvent* pattern = addSeries(storage, rkDaily);
    TSchedulerEventData values = pattern->Data();
    values.Recurrence.DismissDate = 0;
    storage.ModifyEvent(pattern, values);
    // With 0 stored, SeriesDismissDate still answers with the day before the first occurrence, so
    // the first reminder comes on time.
    EXPECT_EQ(storage.SeriesDismissDate(pattern->Data()), static_cast<int>(At(2026, 1, 4)));
    check(At(2026, 1, 5, 8, 45));
    EXPECT_EQ(alerts, (std::vector<std::string>{"5 9:0 type 2"}));
}

TEST_F(SeriesClock, AChangedOccurrenceRemindsForItselfAndTheSeriesSkipsIt)
{
    std::vector<std::string> log;
    addSeries(storage, rkDaily);
    giveRowIds(storage, log);
    // The change is made at 07:00, before the Monday reminder is due at 08:45, so nothing has been
    // shown for the old time yet.
    SetTestClock(At(2026, 1, 5, 7));
    TSchedulerEvent* monday = storage.EventsBetween(At(2026, 1, 5), At(2026, 1, 6))[0];
    TSchedulerEventData moved = monday->Data();
    moved.SetStart(At(2026, 1, 5, 14));
    moved.Finish = At(2026, 1, 5, 15);
    storage.ModifyEvent(monday, moved);
    // The old time passes in silence, because the row stands in for Monday's occurrence. It
    // reminds 15 minutes before its new start, and on Tuesday the series reminds again although
    // Monday's reminder was not dismissed.
    check(At(2026, 1, 5, 8, 45));
    EXPECT_TRUE(alerts.empty());
    check(At(2026, 1, 5, 13, 45));
    EXPECT_EQ(alerts, (std::vector<std::string>{"5 14:0 type 4"}));
    check(At(2026, 1, 6, 8, 45));
    EXPECT_EQ(alerts.back(), "6 9:0 type 2");
}

TEST_F(SeriesClock, SnoozingBeforeTheStartMovesThePatternsReminder)
{
    TSchedulerEvent* pattern = addSeries(storage, rkDaily);
    check(At(2026, 1, 5, 8, 45));
    TSchedulerEvent* occurrence = storage.Reminders().Pending().at(0);
    // Ten minutes before the start is 08:50. The snooze moves the pattern's reminder date and
    // leaves the dismiss date alone, so the same occurrence shows a second time.
    storage.Reminders().SnoozeBeforeStart(*occurrence, 10);
    EXPECT_EQ(pattern->Data().ReminderDate, At(2026, 1, 5, 8, 50));
    EXPECT_EQ(pattern->Data().Recurrence.DismissDate, static_cast<int>(At(2026, 1, 4)));
    EXPECT_TRUE(storage.Reminders().Pending().empty());
    check(At(2026, 1, 5, 8, 50));
    EXPECT_EQ(alerts, (std::vector<std::string>{"5 9:0 type 2", "5 9:0 type 2"}));
}


// What EventsBetween gives, by a walk over every event of the store in
// order: the plain events that overlap and each pattern's occurrences
// without those a row of its own stands for.
std::vector<TSchedulerEvent*> walkEveryEvent(TSchedulerStorage& Storage, TDateTime From, TDateTime To)
{
    // The rows are gathered by parent in a first pass, so the second does not depend on where they
    // stand in the store. Deleted and changed rows are both marked as deleted, because a changed
    // one is listed as an event of its own.
    std::map<int, std::vector<TRecurrenceException>> rowsOf;
    for (int j = 0; j < Storage.EventCount(); ++j) {
        const TSchedulerEventData& row = Storage.Event(j)->Data();
        if (row.EventType == etException || row.EventType == etCustom)
            rowsOf[row.ParentID].push_back({row.RecurrenceIndex, true, row.Start, row.Finish});
    }
    std::vector<TSchedulerEvent*> result;
    for (int i = 0; i < Storage.EventCount(); ++i) {
        TSchedulerEvent* event = Storage.Event(i);
        const TSchedulerEventData& data = event->Data();
        if (data.EventType == etException)
            continue;
        if (data.EventType != etPattern) {
            if (EventOverlaps(data, From, To))
                result.push_back(event);
            continue;
        }
        // A pattern without rows gets an empty list here. OccurrenceEvent hands out the events
        // that EventsBetween uses too, so the two results can be compared by pointer, order
        // included.
        const std::vector<TRecurrenceException> rows = rowsOf[event->ItemId()];
        for (const TOccurrence& occurrence : SeriesOccurrencesBetween(data.Recurrence, data.Start, data.Finish,
                                                                      From, To, rows))
            result.push_back(Storage.OccurrenceEvent(*event, occurrence));
    }
    return result;
}

TEST(SchedulerSeries, TheEventsOfAMonthEqualAWalkOverEveryEvent)
{
    TSchedulerStorage storage;
    // A fixed seed, so a build meets the same events on each run and a failure can be repeated.
    // The limit given to below must be above 0.
    std::mt19937 random(246);
    const auto below = [&random](int Limit) { return static_cast<int>(random() % static_cast<unsigned>(Limit)); };
    const TDateTime first = At(2020, 1, 1);
    const auto addPlain = [&](int Id) {
        const TDateTime start = first + below(8 * 365) + below(96) / 96.0;
        // Of no length, backwards, minutes, days and up to a year long.
        const TDateTime lengths[] = {0, -0.5, 1.0 / 48, 0.75, 1, 2, 2.5, 40, 400};
        // The lengths lie on both sides of the two days up to which the store finds an event
        // through its start, so both of its lists are filled.
        TSchedulerEvent* posted = AddEvent(storage, QStringLiteral("Plain"), start, start + lengths[below(9)]);
        TSchedulerEventExtension extension = posted->Data().Extension;
        extension.ItemId = Id;
        storage.SetExtension(posted, extension);
        return posted;
    };
    // One counter for plain events, patterns and rows. The ids must differ, as a row finds its
    // pattern through the item id.
    int id = 1;
    for (int i = 0; i < 3000; ++i)
        addPlain(id++);
    // 1,000 series, each with deleted and changed occurrences.
    std::vector<TSchedulerEvent*> patterns;
    for (int i = 0; i < 1000; ++i) {
        auto event = storage.CreateEvent();
        TSchedulerEventData& data = event->NewData();
        data.Caption = QStringLiteral("Series");
        data.Start = first + below(7 * 365) + below(48) / 48.0;
        // One to eight hours, and for one series in ten three days more, so that occurrences of a
        // frequent series overlap each other and the edge of a month.
        data.Finish = data.Start + (1 + below(8)) / 24.0 + (below(10) == 0 ? 3 : 0);
        data.EventType = etPattern;
        data.Recurrence = TRecurrenceInfo::Default(data.Start);
        data.Recurrence.Kind = static_cast<uint8_t>(below(4));
        data.Recurrence.Periodicity = 1 + below(3);
        // 1 to 127, so at least one weekday is set.
        if (data.Recurrence.Kind == rkWeekly)
            data.Recurrence.OccurDays = static_cast<uint8_t>(1 + below(127));
        // About a third of the series end after a count, a third at a date, and a third have no
        // end.
        if (below(3) == 0)
            data.Recurrence.OccurrenceCount = 1 + below(200);
        else if (below(2) == 0)
            data.Recurrence.Finish = data.Start + below(3 * 365);
        data.Extension.ItemId = id++;
        TSchedulerEvent* pattern = storage.PostEvent(std::move(event));
        patterns.push_back(pattern);
        // None to three rows each. The index is drawn freely, so two rows may name the same
        // occurrence, and a row may name one beyond the end of a short series.
        for (int rows = below(4); rows > 0; --rows) {
            auto row = storage.CreateEvent();
            TSchedulerEventData& values = row->NewData();
            values.EventType = below(2) == 0 ? etException : etCustom;
            values.ParentID = pattern->ItemId();
            values.RecurrenceIndex = below(30);
            values.Start = pattern->Start() + below(400) + below(24) / 24.0;
            values.Finish = values.Start + 1.0 / 24;
            values.Extension.ItemId = id++;
            storage.PostEvent(std::move(row));
        }
    }
    // An ASSERT that fails in here leaves the lambda, not the test, so the stages after it still
    // run.
    const auto compare = [&](const char* Stage) {
        size_t occurrences = 0, plain = 0;
        for (int year = 2020; year <= 2028; ++year)
            for (int month = 1; month <= 12; ++month) {
                const TDateTime from = At(year, month, 1);
                const TDateTime to = month == 12 ? At(year + 1, 1, 1) : At(year, month + 1, 1);
                SCOPED_TRACE(std::string(Stage) + " " + std::to_string(year) + "-" + std::to_string(month));
                const std::vector<TSchedulerEvent*> shown = storage.EventsBetween(from, to);
                ASSERT_EQ(shown, walkEveryEvent(storage, from, to));
                for (const TSchedulerEvent* event : shown)
                    ++(event->IsOccurrence() ? occurrences : plain);
            }
        // Two empty lists would be equal as well, so the counts make sure that the months had
        // something to compare. An event that spans several months counts once in each.
        EXPECT_GT(occurrences, 10000u) << "the series show";
        EXPECT_GT(plain, 3000u);
        for (int i = 0; i < 20; ++i) {
            const TDateTime from = first + below(9 * 365) + below(24) / 24.0;
            // Zero to two hours and zero to nine days, so some ranges may be empty.
            const TDateTime to = from + below(3) / 24.0 + below(10);
            SCOPED_TRACE(std::string(Stage) + " a range from " + std::to_string(from));
            ASSERT_EQ(storage.EventsBetween(from, to), walkEveryEvent(storage, from, to));
        }
    };
    compare("loaded");

    // Changes between the questions: moved, lengthened, deleted and new
    // events, a deleted series and a changed occurrence made through the store.
    for (int i = 0; i < 200; ++i) {
        // Patterns and rows are passed over, so fewer than 200 events may change. The new length
        // of 0.1 or 30 days can carry an event across the two-day limit.
        TSchedulerEvent* event = storage.Event(below(storage.EventCount()));
        if (event->Data().EventType != etNone)
            continue;
        TSchedulerEventData values = event->Data();
        values.Start += below(200) - 100;
        values.Finish = values.Start + (below(2) == 0 ? 0.1 : 30);
        storage.ModifyEvent(event, values);
    }
    for (int i = 0; i < 100; ++i) {
        TSchedulerEvent* event = storage.Event(below(storage.EventCount()));
        // Deletes plain events alone, so the pointers kept in patterns stay good for the steps
        // below.
        if (event->Data().EventType == etNone)
            storage.DeleteEvent(event);
    }
    for (int i = 0; i < 100; ++i)
        addPlain(id++);
    storage.DeleteEvent(patterns[7]);
    const std::vector<TSchedulerEvent*> shownNow = storage.EventsBetween(patterns[3]->Start(), patterns[3]->Start() + 40);
    for (TSchedulerEvent* event : shownNow)
        if (event->IsOccurrence() && event->Pattern() == patterns[3]) {
            TSchedulerEventData values = event->Data();
            values.Start += 0.5;
            values.Finish += 0.5;
            storage.ModifyEvent(event, values);
            // One change is enough, and going on would be wrong: the change drops the cached
            // occurrences that the rest of shownNow points to.
            break;
        }
    compare("changed");

    // Events posted between questions join the index.
    for (int i = 0; i < 60; ++i) {
        addPlain(id++);
        // Asks after posts 1, 11, 21 and so on, so the later questions each meet ten new events.
        if (i % 10 == 0) {
            const TDateTime from = first + below(8 * 365);
            ASSERT_EQ(storage.EventsBetween(from, from + 31), walkEveryEvent(storage, from, from + 31));
        }
    }
    compare("posted");
}

}  // namespace

// The scheduler store: values handed back as set, the notifications with
// their events (old values on modify), range queries, update brackets,
// resources, the recurrence record's bytes and the lead texts.
#include "platform/scheduler/scheduler_storage.h"

#include "platform/scheduler/recurrence_info.h"
#include "platform/scheduler/reminder_leads.h"
#include "platform/scheduler/scheduler_test_support.h"
#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The storage id of a new event is negative, which keeps it apart from the row id that
// SetStorageId gives it after the owner's insert.
TEST(SchedulerStorage, ValuesNeverSetReadAsTheReadersExpect)
{
    TSchedulerStorage storage;
    auto event = storage.CreateEvent();
    EXPECT_LT(event->StorageId(), 0);
    EXPECT_EQ(event->ItemId(), -1);
    EXPECT_EQ(event->ItemKind(), -1);
    EXPECT_EQ(event->Data().Extension.Flag, 0);
    EXPECT_TRUE(event->Data().Extension.Contact.isEmpty());
    EXPECT_EQ(event->Data().ResourceID, QString());
    // Two new events never share an id.
    EXPECT_NE(storage.CreateEvent()->StorageId(), event->StorageId());
}

TEST(SchedulerStorage, HandsEveryValueBackAsSet)
{
    TSchedulerStorage storage;
    auto made = storage.CreateEvent();
    TSchedulerEventData& data = made->NewData();
    data.Caption = "Dentist";
    data.Location = "Main St";
    data.Message = "<?xml?>";
    data.Start = At(2026, 2, 10, 10);
    data.Finish = At(2026, 2, 10, 10, 30);
    data.EventType = etPattern;
    data.State = tlsOutOfOffice;
    data.LabelColor = 0x123456;
    data.ResourceID = "R-Bob";
    data.ReminderDate = At(2026, 2, 10, 9, 45);
    data.ReminderMinutesBeforeStart = 15;
    data.Options = eoEnabled | eoReminder;
    data.ParentID = 7;
    data.RecurrenceIndex = 3;
    data.Recurrence.Periodicity = 2;
    // The braces fill the extension by position, so the values must follow the order in which its
    // fields are declared. The tab and line break in one text check that control characters pass
    // through untouched.
    data.Extension = {5, 3000, 9, 2, 4, "a.wav", "x\tb\r\n", 255, "BI", "Ann", "guid", 46000.5, 12, "st", "pr", 50, 46001, true};
    const TSchedulerEventData copy = data;
    TSchedulerEvent* posted = storage.PostEvent(std::move(made));
    ASSERT_NE(posted, nullptr);
    EXPECT_TRUE(posted->Data() == copy);
    EXPECT_EQ(storage.EventCount(), 1);
    EXPECT_EQ(storage.Event(0), posted);
}

TEST(SchedulerStorage, NotifiesInsertModifyWithTheOldValuesAndDelete)
{
    TSchedulerStorage storage;
    std::vector<std::string> log;
    storage.OnEventInserted = [&](TSchedulerEvent& e) { log.push_back("insert " + e.Caption().toStdString()); };
    // By the time this runs the event holds the new values already, and the old ones come only as
    // the second argument: e reads B while old reads A.
    storage.OnEventModified = [&](TSchedulerEvent& e, const TSchedulerEventData& old) {
        log.push_back("modify " + old.Caption.toStdString() + "->" + e.Caption().toStdString());
    };
    storage.OnEventDeleted = [&](TSchedulerEvent& e) { log.push_back("delete " + e.Caption().toStdString()); };
    TSchedulerEvent* event = AddEvent(storage, "A", At(2026, 2, 10, 10), At(2026, 2, 10, 11));
    TSchedulerEventData values = event->Data();
    values.Caption = "B";
    EXPECT_TRUE(storage.ModifyEvent(event, values));
    EXPECT_TRUE(storage.DeleteEvent(event));
    EXPECT_FALSE(storage.DeleteEvent(event));
    EXPECT_EQ(log, (std::vector<std::string>{"insert A", "modify A->B", "delete B"}));
    AddEvent(storage, "C", 1, 2);
    storage.Clear();  // no notification
    // Three lines from before plus insert C make four; a notification from Clear would make a
    // fifth.
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(storage.EventCount(), 0);
}

// Five posts and an added resource inside one bracket count as one change. The resource collection
// reports through the same Changed list, so the store's bracket holds its changes back too.
TEST(SchedulerStorage, ViewsRepaintOnceAtTheEndOfAnUpdate)
{
    TSchedulerStorage storage;
    int changed = 0;
    storage.Changed.Add([&] { ++changed; });
    storage.BeginUpdate();
    for (int i = 0; i < 5; ++i)
        AddEvent(storage, "E", 1, 2);
    storage.Resources().Add("Bob", "R-Bob", true, 0);
    EXPECT_EQ(changed, 0);
    storage.EndUpdate();
    EXPECT_EQ(changed, 1);
    AddEvent(storage, "F", 1, 2);
    EXPECT_EQ(changed, 2);
}

// Four of the seven cases belong to the day. An event finishing exactly at its start fails because
// the finish is not after the start of the range, while one of no length there passes because its
// start lies inside.
TEST(SchedulerStorage, EventsOfARangeOverlapItStartInclusiveFinishExclusive)
{
    TSchedulerStorage storage;
    const TDateTime day = At(2026, 2, 10);
    struct Case {
        const char* name;
        TDateTime start, finish;
        bool inDay;
    } cases[] = {
        {"inside", day + 0.4, day + 0.5, true},
        {"ends at the range start", day - 0.5, day, false},
        {"starts at the range end", day + 1, day + 1.5, false},
        {"starts at the range start", day, day + 0.1, true},
        {"across the range", day - 1, day + 2, true},
        {"no length at the range start", day, day, true},
        {"no length at the range end", day + 1, day + 1, false},
    };
    for (const Case& c : cases)
        AddEvent(storage, c.name, c.start, c.finish);
    const auto found = storage.EventsBetween(day, day + 1);
    for (const Case& c : cases) {
        const bool listed = std::any_of(found.begin(), found.end(), [&](TSchedulerEvent* e) { return e->Caption() == c.name; });
        EXPECT_EQ(listed, c.inDay) << c.name;
    }
}

TEST(SchedulerStorage, ANewIdMovesTheEventsKey)
{
    TSchedulerStorage storage;
    TSchedulerEvent* event = AddEvent(storage, "A", 1, 2);
    const int first = event->StorageId();
    storage.SetStorageId(event, 42);
    EXPECT_EQ(storage.FindEvent(42), event);
    EXPECT_EQ(storage.FindEvent(first), nullptr);
}

TEST(SchedulerStorage, ResourcesMoveAndAnswerTheirPicture)
{
    TSchedulerResources resources;
    resources.Add("A", "a", true, 1);
    resources.Add("B", "b", false, 2);
    resources.Add("C", "c", true, 3);
    // Taking the last item to the front turns A, B, C into C, A, B, so b slides from index 1 to 2.
    resources.Move(2, 0);
    EXPECT_EQ(resources.Item(0).ResourceID, "c");
    EXPECT_EQ(resources.Item(1).ResourceID, "a");
    EXPECT_EQ(resources.IndexOf("b"), 2);
    EXPECT_EQ(resources.IndexOf("z"), -1);
    EXPECT_EQ(resources.ImageIndex(0), -1);
    // The handler gets the resource itself and not its index, so the answer for index 0 follows
    // the move: c now stands there and gives 7.
    resources.OnGetResourceImageIndex = [](const TSchedulerResource& r) { return r.ResourceID == "c" ? 7 : 1; };
    EXPECT_EQ(resources.ImageIndex(0), 7);
    resources.Clear();
    EXPECT_EQ(resources.Count(), 0);
}

// The lead is set before the start, so SetStart has to apply a lead already there: 10:00 less 15
// minutes is 9:45. Changing the lead to 60 then gives 9:00 from the same start. The tolerance of
// 1e-9 days is under a tenth of a millisecond.
TEST(SchedulerStorage, NewStartAndLeadMoveTheReminderDate)
{
    TSchedulerEventData data;
    data.SetReminderMinutesBeforeStart(15);
    data.SetStart(At(2026, 2, 10, 10));
    EXPECT_NEAR(data.ReminderDate, At(2026, 2, 10, 9, 45), 1e-9);
    data.SetReminderMinutesBeforeStart(60);
    EXPECT_NEAR(data.ReminderDate, At(2026, 2, 10, 9), 1e-9);
}

// ---- The recurrence record.

TEST(RecurrenceInfo, FortyBytesReadBackByteForByte)
{
    QByteArray stored(40, '\0');
    // The factor 37 is odd, so the 40 bytes are all different modulo 256 and a swapped or shifted
    // field shows. The pattern also puts arbitrary bits into the numbers, which therefore have to
    // be copied and not normalised.
    for (int i = 0; i < 40; ++i)
        stored[i] = static_cast<char>(i * 37 + 11);
    EXPECT_EQ(TRecurrenceInfo::Decode(stored, 46000).Encode(), stored);
}

TEST(RecurrenceInfo, FieldsSitWhereTheRecordPutsThem)
{
    TRecurrenceInfo info;
    info.OccurrenceCount = 10;
    info.DayNumber = -2;
    info.DayType = 3;
    info.Finish = 46100.5;
    info.OccurDays = 0x22;
    info.Periodicity = 2;
    info.Kind = rkWeekly;
    info.Start = 46000;
    info.YearPeriodicity = 4;
    info.DismissDate = 45999;
    const QByteArray bytes = info.Encode();
    ASSERT_EQ(bytes.size(), 40);
    // Read by an independent layout: Python's struct module.
    const std::string hex = bytes.toHex().toStdString();
    // The < in the format means little-endian without padding, so the fields take
    // 4+4+1+8+1+4+1+8+4+1+4 = 40 bytes. Padding between the fields would fail the size check
    // above.
    const ProgramResult run = RunProgram({"/usr/bin/python3", "-c",
                                          "import struct,sys\n"
                                          "b=bytes.fromhex(sys.argv[1])\n"
                                          "print(struct.unpack('<iiBdBiBdiBi', b))\n",
                                          hex});
    // 0x22 prints as 34 and the weekly kind as 1. The 0 before the last number is a byte this test
    // leaves unset.
    EXPECT_EQ(run.output, "(10, -2, 3, 46100.5, 34, 2, 1, 46000.0, 4, 0, 45999)\n");
    EXPECT_TRUE(TRecurrenceInfo::Decode(bytes, 0) == info);
}

// An empty record, one a byte short and one a byte long are refused alike. The 0x55 filling would
// show in the fields if it were read. The default start is the second argument with its time cut
// off, so 10:30 becomes midnight of 10 February.
TEST(RecurrenceInfo, AnyOtherLengthGivesTheDefaultRecord)
{
    const TDateTime start = At(2026, 2, 10, 10, 30);
    for (int size : {0, 39, 41}) {
        const TRecurrenceInfo info = TRecurrenceInfo::Decode(QByteArray(size, '\x55'), start);
        EXPECT_EQ(info.Kind, rkDaily) << size;
        EXPECT_EQ(info.Periodicity, 1) << size;
        EXPECT_EQ(info.OccurDays, kEveryDayOfWeek) << size;
        EXPECT_EQ(info.Start, At(2026, 2, 10)) << size;
        EXPECT_EQ(info.OccurrenceCount, -1) << size;
        EXPECT_EQ(info.DismissDate, static_cast<int>(At(2026, 2, 9))) << size;
    }
}

// ---- Lead texts.

TEST(ReminderLeads, TheStandardListAndItsTexts)
{
    QStringList texts;
    for (int minutes : StandardReminderLeads())
        texts << ReminderMinutesText(minutes);
    EXPECT_EQ(texts.join(','), "0 minutes,5 minutes,10 minutes,15 minutes,30 minutes,1 hour,2 hours,3 hours,4 hours,"
                               "5 hours,6 hours,7 hours,8 hours,9 hours,10 hours,11 hours,12 hours,1 day,2 days,"
                               "3 days,4 days,1 week,2 weeks");
    for (int minutes : StandardReminderLeads())
        EXPECT_EQ(ReminderMinutesFromText(ReminderMinutesText(minutes)), minutes);
}

// Letter case and outer blanks do not matter, and a bare number counts as minutes. 3 days is 3 *
// 1440 = 4320. A sign, an unknown unit or no number at all gives no value rather than 0, which is
// a valid lead.
TEST(ReminderLeads, ReadsWordsAndBareNumbersAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<int> minutes;
    } cases[] = {{"15", 15},         {" 45 minutes ", 45}, {"1 Hour", 60},  {"3 days", 4320}, {"2 weeks", 20160},
                 {"1 minute", 1},   {"abc", std::nullopt}, {"", std::nullopt}, {"-5", std::nullopt},
                 {"5 fortnights", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(ReminderMinutesFromText(c.text), c.minutes) << c.text;
}

TEST(ReminderLeads, TwentySnoozeLengths)
{
    const auto& lengths = SchedulerSnoozeLengths();
    // ASSERT stops the test on a wrong size, before the lines below index into a list that may be
    // too short.
    ASSERT_EQ(lengths.size(), 20u);
    EXPECT_EQ(lengths.front().Caption, "5 minutes");
    EXPECT_EQ(lengths[4].Caption, "1 hour");
    EXPECT_EQ(lengths[8].Caption, "12 hours");
    EXPECT_EQ(lengths.back().Caption, "16 weeks");
    // The last length is 16 * 7 * 1440 minutes.
    EXPECT_EQ(lengths.back().Minutes, 161280);
}

}  // namespace

namespace {

// The owner's loads a store asks for, each a part it had not loaded.
struct TRangeAsk {
    double From, To;
    bool Overlays;
    bool operator==(const TRangeAsk&) const = default;
};

TEST(SchedulerStorageRanges, OnlyThePartsNotLoadedAreAskedForAndTheirPostsRepaintNoView)
{
    TSchedulerStorage storage;
    std::vector<TRangeAsk> asked;
    storage.OnLoadRange = [&](TDateTime From, TDateTime To, bool Overlays) {
        asked.push_back({From, To, Overlays});
        // The owner posts an event of the part (one of no length at its start).
        auto event = storage.CreateEvent();
        event->NewData().Start = From;
        event->NewData().Finish = From;
        storage.PostEvent(std::move(event));
    };
    int changes = 0;
    storage.Changed.Add([&] { ++changes; });
    struct TCase {
        double From, To;
        bool Overlays;
        std::vector<TRangeAsk> Asked;  // with the month's margin either side
    };
    // The cases build on each other, so their order matters. The margin is 31 days: 100 to 101
    // becomes 69 to 132. 100 to 110 then needs up to 141 and asks only for 132 to 141. Events and
    // overlays are tracked apart, so the fourth case asks for the overlays from 69 although the
    // events are there. In the last one, events known from -31 to 331 and overlays from 19 to 141
    // leave two gaps each in -41 to 431.
    const std::vector<TCase> cases = {
        {100, 101, false, {{69, 132, false}}},
        {100, 101, false, {}},                                     // what was loaded
        {100, 110, false, {{132, 141, false}}},                    // the part on the right
        {100, 110, true, {{69, 141, true}}},                       // the overlays once, the events known
        {120, 130, false, {{141, 161, false}}},                    // the rest on the right
        {50, 55, true, {{19, 69, false}, {19, 69, true}}},         // on the left, both kinds
        {0, 300, false, {{-31, 19, false}, {161, 331, false}}},    // two gaps
        {-10, 400, true, {{-41, -31, false}, {331, 431, false}, {-41, 19, true}, {141, 431, true}}},
    };
    for (const TCase& c : cases) {
        asked.clear();
        storage.EnsureRange(c.From, c.To, c.Overlays);
        EXPECT_EQ(asked, c.Asked) << c.From << " to " << c.To;
    }
    EXPECT_EQ(storage.LoadedRanges(), (std::vector<std::pair<TDateTime, TDateTime>>{{-41, 431}}));
    EXPECT_EQ(storage.LoadedRanges(true), (std::vector<std::pair<TDateTime, TDateTime>>{{-41, 431}}));
    EXPECT_EQ(changes, 0);
    // EventsBetween asks for its own range; EnsureAllLoaded for everything once.
    asked.clear();
    storage.EventsBetween(1000, 1001);
    EXPECT_EQ(asked, (std::vector<TRangeAsk>{{969, 1032, false}}));
    asked.clear();
    // The first call asks once for events and once for overlays; the second call and the range
    // after it ask for nothing, as everything is loaded.
    storage.EnsureAllLoaded();
    storage.EnsureAllLoaded();
    storage.EnsureRange(5000, 5001, true);
    EXPECT_EQ(asked, (std::vector<TRangeAsk>{{-TSchedulerStorage::kAllTime, TSchedulerStorage::kAllTime, false},
                                             {-TSchedulerStorage::kAllTime, TSchedulerStorage::kAllTime, true}}));
    EXPECT_TRUE(storage.AllLoaded());
    // Clear forgets what was loaded.
    storage.Clear();
    EXPECT_FALSE(storage.AllLoaded());
    EXPECT_TRUE(storage.LoadedRanges().empty());
    asked.clear();
    storage.EventsBetween(100, 101);
    EXPECT_EQ(asked.size(), 1U);
}

}  // namespace

// Tests of a cursor's filtered record set: building in scan order, lookups
// in and out of ID order, neighbours from BOF/EOF, and its refusals.
#include "engine/core/record_bitmap.h"

#include "engine/core/core_fakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace ruv {
namespace {

using fakes::ExpectEngineError;

class CountedTable : public fakes::FakeTable {
public:
    explicit CountedTable(fakes::FakeDatabase* database) : FakeTable(database, "T") {}
    int64_t GetTotalRecordCount() override { return count; }
    int64_t count = 0;
};

TRUVRecordID ID(int32_t page, uint16_t item = 0) { return TRUVRecordID{page, item}; }

TRUVNavigationRequest Request(uint8_t mode, bool bof, bool eof, TRUVRecordID id = {})
{
    TRUVNavigationRequest request;
    request.Mode = mode;
    request.Bof = bof;
    request.Eof = eof;
    request.RecordID = id;
    request.Result = 99;
    return request;
}

class RecordBitmapTest : public ::testing::Test {
protected:
    fakes::FakeDatabase database;
    CountedTable table{&database};
};

TEST_F(RecordBitmapTest, NilTableIsRefused)
{
    ExpectEngineError([] { TRUVRecordBitmap bitmap(nullptr); }, 10425, "Nil pointer occured - Native error: 10425");
}

TEST_F(RecordBitmapTest, NotReadyGivesNotFoundAndEmptyGivesEOF)
{
    TRUVRecordBitmap bitmap(&table);
    TRUVNavigationRequest request = Request(grmNext, true, false);
    bitmap.GetRecordFromSet(request);
    EXPECT_EQ(request.Result, nrNotFound);

    bitmap.SetReady(true);
    request = Request(grmNext, true, false);
    bitmap.GetRecordFromSet(request);
    EXPECT_EQ(request.Result, nrEOF);
}

TEST_F(RecordBitmapTest, NavigationFromEveryStartingPoint)
{
    TRUVRecordBitmap bitmap(&table);
    for (int32_t page : {3, 5, 9})
        bitmap.AddRecordID(ID(page));
    bitmap.SetReady(true);

    struct Case {
        uint8_t mode;
        bool bof;
        bool eof;
        int32_t from;  // current record (page), when neither BOF nor EOF
        uint8_t result;
        int32_t found;  // page of the record found, when result 0
    };
    const Case cases[] = {
        {grmNext, true, false, 0, nrRecordRead, 3},  {grmPrior, true, false, 0, nrBOF, 0},
        {grmCurrent, true, false, 0, nrNotFound, 0}, {grmPrior, false, true, 0, nrRecordRead, 9},
        {grmNext, false, true, 0, nrEOF, 0},         {grmCurrent, false, true, 0, nrNotFound, 0},
        {grmCurrent, false, false, 5, nrRecordRead, 5}, {grmNext, false, false, 5, nrRecordRead, 9},
        {grmPrior, false, false, 5, nrRecordRead, 3}, {grmNext, false, false, 9, nrEOF, 0},
        {grmPrior, false, false, 3, nrBOF, 0},       {grmNext, false, false, 4, nrNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << int(c.mode) << " bof " << c.bof << " eof " << c.eof
                                          << " from " << c.from);
        TRUVNavigationRequest request = Request(c.mode, c.bof, c.eof, ID(c.from == 0 ? 77 : c.from));
        bitmap.GetRecordFromSet(request);
        EXPECT_EQ(request.Result, c.result);
        if (c.result == nrRecordRead)
            EXPECT_EQ(request.RecordID, ID(c.found));
        else
            EXPECT_EQ(request.RecordID, ID(c.from == 0 ? 77 : c.from));  // only set when found
        EXPECT_EQ(request.Bof, c.bof);  // flags are the caller's
        EXPECT_EQ(request.Eof, c.eof);
    }
}

TEST_F(RecordBitmapTest, SameIDTwiceInIDOrderIsRefused)
{
    TRUVRecordBitmap bitmap(&table);
    bitmap.AddRecordID(ID(1, 2));
    bitmap.AddRecordID(ID(4, 1));
    ExpectEngineError([&] { bitmap.AddRecordID(ID(4, 1)); }, 11328,
                      "Error adding record to record map - duplicate record ID = 4 1 - Native error: 11328");
    EXPECT_EQ(bitmap.GetRecordCount(), 2);
}

TEST_F(RecordBitmapTest, OutOfOrderIDsFallBackToLinearLookups)
{
    TRUVRecordBitmap bitmap(&table);
    // 30 IDs in order, then one smaller: past ten IDs a sorted set would be
    // searched by halves and would miss the late one.
    for (int32_t page = 10; page < 40; ++page)
        bitmap.AddRecordID(ID(page));
    EXPECT_EQ(bitmap.Records.Sorted, 1);
    bitmap.AddRecordID(ID(2));
    EXPECT_EQ(bitmap.Records.Sorted, 0);
    bitmap.AddRecordID(ID(25));  // unsorted sets take anything
    bitmap.SetReady(true);
    EXPECT_EQ(bitmap.GetRecNoOf(ID(2)), 31);
    EXPECT_EQ(bitmap.GetRecNoOf(ID(39)), 30);
    EXPECT_EQ(bitmap.GetRecNoOf(ID(40)), -1);
    EXPECT_TRUE(bitmap.TestRecord(ID(2)));
    EXPECT_FALSE(bitmap.TestRecord(ID(1)));
}

TEST_F(RecordBitmapTest, WalksTakingTurnsEachGetTheWholeSetInItsOrder)
{
    // An unsorted set, walked forward by two cursors one or more steps apart
    // that take turns, and backward by a third: each sees every record once,
    // in the set's order, whichever position the set served last.
    TRUVRecordBitmap bitmap(&table);
    std::vector<TRUVRecordID> order;
    for (int32_t n = 0; n < 600; ++n)
        order.push_back(ID(1 + (n * 7919) % 1009, uint16_t(n % 3)));
    for (const TRUVRecordID& id : order)
        bitmap.AddRecordID(id);
    bitmap.SetReady(true);
    ASSERT_EQ(bitmap.Records.Sorted, 0);
    for (const int lead : {1, 2, 5}) {
        SCOPED_TRACE(lead);
        struct Walker {
            bool forward = true;
            bool started = false;
            TRUVRecordID at{};
            std::vector<TRUVRecordID> seen;
        };
        std::vector<Walker> walkers(3);
        walkers[2].forward = false;
        const auto step = [&](Walker& w) {
            TRUVNavigationRequest request =
                Request(w.forward ? grmNext : grmPrior, !w.started && w.forward, !w.started && !w.forward, w.at);
            bitmap.GetRecordFromSet(request);
            if (request.Result != nrRecordRead)
                return false;
            w.started = true;
            w.at = request.RecordID;
            w.seen.push_back(w.at);
            return true;
        };
        for (int i = 0; i < lead; ++i)
            step(walkers[0]);
        for (bool moved = true; moved;) {
            moved = false;
            for (Walker& w : walkers)
                moved = step(w) || moved;
        }
        EXPECT_EQ(walkers[0].seen, order);
        EXPECT_EQ(walkers[1].seen, order);
        EXPECT_EQ(walkers[2].seen, std::vector<TRUVRecordID>(order.rbegin(), order.rend()));
    }
}

TEST_F(RecordBitmapTest, PositionsAreOneBased)
{
    TRUVRecordBitmap bitmap(&table);
    bitmap.AddRecordID(ID(7));
    bitmap.AddRecordID(ID(8));
    EXPECT_EQ(bitmap.GetRecordIDAt(1), ID(7));
    EXPECT_EQ(bitmap.GetRecordIDAt(2), ID(8));
    ExpectEngineError([&] { bitmap.GetRecordIDAt(0); }, 11326,
                      "Invalid item number - ItemNo = -1, ItemCount = 2 - Native error: 11326");
    ExpectEngineError([&] { bitmap.GetRecordIDAt(3); }, 11326,
                      "Invalid item number - ItemNo = 2, ItemCount = 2 - Native error: 11326");
}

TEST_F(RecordBitmapTest, InsertAndRemoveKeepTheCursorsOrder)
{
    TRUVRecordBitmap bitmap(&table);
    for (int32_t page : {1, 2, 3})
        bitmap.AddRecordID(ID(page));
    bitmap.InsertRecordAt(ID(50), ID(1), false, false);  // after 1
    bitmap.InsertRecordAt(ID(60), ID(0), false, true);   // at the start
    bitmap.InsertRecordAt(ID(70), ID(0), true, false);   // at the end
    EXPECT_EQ(bitmap.Records.Sorted, 0);
    std::vector<int32_t> order;
    for (int64_t n = 1; n <= bitmap.GetRecordCount(); ++n)
        order.push_back(bitmap.GetRecordIDAt(n).PageNo);
    EXPECT_EQ(order, (std::vector<int32_t>{60, 1, 50, 2, 3, 70}));

    ExpectEngineError([&] { bitmap.InsertRecordAt(ID(80), ID(99, 3), false, false); }, 11332,
                      "Record does not exist, ID = 99, 3 - Native error: 11332");
    bitmap.RemoveRecord(ID(50));
    ExpectEngineError([&] { bitmap.RemoveRecord(ID(50)); }, 11327,
                      "Record does not exist, ID = 50, 0 - Native error: 11327");
    EXPECT_EQ(bitmap.GetRecordCount(), 5);
}

TEST_F(RecordBitmapTest, NeighboursStayRightWhenTheSetChangesBetweenSteps)
{
    // Out of ID order (lookups linear), walked forward; inserts and removals
    // around the current record between steps move what it stands beside.
    TRUVRecordBitmap bitmap(&table);
    for (int32_t page = 40; page > 10; --page)
        bitmap.AddRecordID(ID(page));
    bitmap.SetReady(true);
    const auto step = [&](uint8_t mode, TRUVRecordID from, bool bof = false) {
        TRUVNavigationRequest request = Request(mode, bof, false, from);
        bitmap.GetRecordFromSet(request);
        EXPECT_EQ(request.Result, nrRecordRead);
        return request.RecordID;
    };
    TRUVRecordID at = step(grmNext, {}, true);
    for (int i = 0; i < 4; ++i)
        at = step(grmNext, at);
    EXPECT_EQ(at, ID(36));
    bitmap.InsertRecordAt(ID(90), ID(0), false, true);   // everything moves one on
    bitmap.RemoveRecord(ID(37));                         // the one before
    bitmap.InsertRecordAt(ID(91), ID(36), false, false);  // right after
    EXPECT_EQ(step(grmPrior, at), ID(38));
    EXPECT_EQ(step(grmNext, at), ID(91));
    at = step(grmNext, ID(91));
    EXPECT_EQ(at, ID(35));
    bitmap.RemoveRecord(ID(35));  // the current record itself goes
    TRUVNavigationRequest gone = Request(grmNext, false, false, at);
    bitmap.GetRecordFromSet(gone);
    EXPECT_EQ(gone.Result, nrNotFound);
    EXPECT_EQ(step(grmNext, ID(34)), ID(33));
    EXPECT_EQ(step(grmCurrent, ID(90)), ID(90));
    EXPECT_EQ(step(grmNext, ID(90)), ID(40));
}

TEST_F(RecordBitmapTest, CollectAllAcceptsAndAddsUntilReady)
{
    TRUVRecordBitmap bitmap(&table);
    bitmap.CollectAll = true;
    EXPECT_TRUE(bitmap.TestRecord(ID(5)));
    EXPECT_TRUE(bitmap.TestRecord(ID(6)));
    EXPECT_EQ(bitmap.GetRecordCount(), 2);
    bitmap.SetReady(true);
    EXPECT_FALSE(bitmap.CollectAll);
    EXPECT_FALSE(bitmap.TestRecord(ID(7)));
    bitmap.SetReady(false);
    EXPECT_EQ(bitmap.GetRecordCount(), 0);
    EXPECT_EQ(bitmap.Records.Sorted, 1);
}

TEST_F(RecordBitmapTest, OrderFollowsTheTablesRecordIDOrder)
{
    // The memory engine compares the int32 part alone: IDs that differ only
    // in the item number are the same record there.
    table.RecordIDCompareInt32Only = 1;
    TRUVRecordBitmap memoryOrder(&table);
    memoryOrder.AddRecordID(ID(4, 1));
    ExpectEngineError([&] { memoryOrder.AddRecordID(ID(4, 2)); }, 11328,
                      "Error adding record to record map - duplicate record ID = 4 2 - Native error: 11328");
    table.RecordIDCompareInt32Only = 0;
    TRUVRecordBitmap diskOrder(&table);
    diskOrder.AddRecordID(ID(4, 1));
    diskOrder.AddRecordID(ID(4, 2));
    EXPECT_EQ(diskOrder.Records.Sorted, 1);
}

TEST_F(RecordBitmapTest, AllocationGrowsWithTheTable)
{
    TRUVRecordBitmap bitmap(&table);
    bitmap.AddRecordID(ID(1));
    table.count = 5'000'000;  // n = 500000: steps of 5000 up to 500000
    bitmap.SetAllocation();
    EXPECT_EQ(bitmap.GetRecordCount(), 1);
    for (int32_t page = 2; page <= 20; ++page)
        bitmap.AddRecordID(ID(page));
    EXPECT_GE(bitmap.Records.Capacity(), 5000);
    table.count = 3;  // n below 1: 1000, steps of 10
    TRUVRecordBitmap small(&table);
    small.SetAllocation();
    small.AddRecordID(ID(1));
    EXPECT_LT(small.Records.Capacity(), 100);
}

// Rows kept beside the set: handed out for the record served last when it
// is the one kept at that place, across blocks of rows; a change of the
// set drops them; keeping stops at a record added without a row.
TEST_F(RecordBitmapTest, KeptRowsBelongToTheRecordsTheyWereKeptFor)
{
    constexpr int32_t rowSize = 3000;  // 21 rows a block
    constexpr int32_t count = 50;
    const auto rowOf = [](int32_t i) { return std::vector<uint8_t>(size_t(rowSize), uint8_t(i + 1)); };
    const auto fill = [&](TRUVRecordBitmap& bitmap) {
        bitmap.StartKeeping(TRUVRowKeepStamp{1, 2, 3}, rowSize);
        for (int32_t i = 0; i < count; ++i)
            bitmap.AddKeptRecord(ID(i + 1), rowOf(i).data());
        bitmap.StopKeeping();
        bitmap.SetReady(true);
    };
    TRUVRecordBitmap bitmap(&table);
    fill(bitmap);
    EXPECT_EQ(bitmap.KeptRowCount(), count);
    EXPECT_EQ(bitmap.KeptStamp(), (TRUVRowKeepStamp{1, 2, 3}));
    TRUVNavigationRequest request = Request(grmNext, true, false);
    for (int32_t i = 0; i < count; ++i) {
        bitmap.GetRecordFromSet(request);
        ASSERT_EQ(request.Result, nrRecordRead);
        const uint8_t* row = bitmap.KeptRowOfLastServed(request.RecordID);
        ASSERT_NE(row, nullptr) << i;
        EXPECT_EQ(std::vector<uint8_t>(row, row + rowSize), rowOf(i)) << i;
        EXPECT_EQ(bitmap.KeptRowOfLastServed(ID(900)), nullptr);  // not the one served
        request.Bof = false;
    }
    // The set's record at that place replaced in place: no row for it.
    bitmap.Records.Items[3] = ID(700);
    request = Request(grmCurrent, false, false, ID(700));
    bitmap.GetRecordFromSet(request);
    EXPECT_EQ(bitmap.KeptRowOfLastServed(ID(700)), nullptr);

    for (const auto& change : std::vector<std::function<void(TRUVRecordBitmap&)>>{
             [](TRUVRecordBitmap& b) { b.InsertRecordAt(ID(800), ID(2), false, false); },
             [](TRUVRecordBitmap& b) { b.RemoveRecord(ID(5)); },
             [](TRUVRecordBitmap& b) { b.SetReady(false); },
             [](TRUVRecordBitmap& b) { b.DropKeptRows(); }}) {
        TRUVRecordBitmap changed(&table);
        fill(changed);
        ASSERT_TRUE(changed.HasKeptRows());
        change(changed);
        EXPECT_FALSE(changed.HasKeptRows());
    }

    // A record added without its row ends the keeping: the rows before it
    // stay, none comes after.
    TRUVRecordBitmap partial(&table);
    partial.StartKeeping(TRUVRowKeepStamp{}, rowSize);
    partial.AddKeptRecord(ID(1), rowOf(0).data());
    partial.AddRecordID(ID(2));
    partial.AddKeptRecord(ID(3), rowOf(2).data());
    EXPECT_FALSE(partial.Keeping());
    EXPECT_EQ(partial.KeptRowCount(), 1);
    EXPECT_EQ(partial.GetRecordCount(), 3);
}

// Past the budget of kept bytes the set keeps no more rows.
TEST_F(RecordBitmapTest, KeptRowsStopAtTheirBudget)
{
    constexpr int32_t rowSize = 1 << 20;
    const std::vector<uint8_t> row(size_t(rowSize), 7);
    TRUVRecordBitmap bitmap(&table);
    bitmap.StartKeeping(TRUVRowKeepStamp{}, rowSize);
    for (int32_t i = 0; i < 20; ++i)
        bitmap.AddKeptRecord(ID(i + 1), row.data());
    EXPECT_EQ(bitmap.KeptRowCount(), 16);
    EXPECT_EQ(bitmap.GetRecordCount(), 20);
    EXPECT_FALSE(bitmap.Keeping());
}

}  // namespace
}  // namespace ruv

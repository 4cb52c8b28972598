// Tests of the engine arrays against std:: containers and the growth steps.
#include "engine/storage/arrays.h"
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;

// Records the capacity each time it changes over 400 appends, so both the size of each step and
// the moment it is taken are pinned. Callers can observe these capacities, which makes a different
// growth policy a failure even when the stored values are right.
TEST(IntegerArrayTest, GrowthStepsDoubleUpToTheCap)
{
    TRUVIntegerArray array(0, 10, 100);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 400; ++i) {
        array.Append(i);
        if (capacities.empty() || capacities.back() != array.Capacity())
            capacities.push_back(array.Capacity());
    }
    // The step doubles before it is used: from 10 it becomes 20, 40 and 80, giving 20, 60 and 140.
    // The next doubling would be 160, so the cap of 100 applies from then on: 240, 340, 440.
    EXPECT_EQ(capacities, (std::vector<int32_t>{20, 60, 140, 240, 340, 440}));
    array.SetSize(5);  // slack 435 > shrink step 10: cut to exactly 5
    EXPECT_EQ(array.Capacity(), 5);
    array.SetSize(0);
    EXPECT_EQ(array.Capacity(), 0);
    EXPECT_EQ(array.Count, 0);
}

TEST(IntegerArrayTest, RandomOperationsMatchVector)
{
    // A fixed seed replays the same operations on every run, so a failing step can be reproduced.
    std::mt19937 random(11);
    TRUVIntegerArray array(0, 4, 64);
    std::vector<int32_t> model;
    for (int step = 0; step < 20000; ++step) {
        const int op = int(random() % 4);
        const int32_t value = int32_t(random() % 200);
        // An empty model always appends, which keeps the modulo below from dividing by zero and
        // Delete within its index range.
        if (op == 0 || model.empty()) {
            array.Append(value);
            model.push_back(value);
        } else if (op == 1) {
            const int32_t index = int32_t(random() % model.size());
            array.Delete(index);
            model.erase(model.begin() + index);
        } else if (op == 2) {
            const bool added = array.AddUnique(value);
            // Presence is looked up before the model changes; after the push_back it would always
            // be true.
            const bool present = std::find(model.begin(), model.end(), value) != model.end();
            EXPECT_EQ(added, !present);
            if (!present)
                model.push_back(value);
        } else {
            EXPECT_EQ(array.Contains(value), std::find(model.begin(), model.end(), value) != model.end());
        }
        // Stops at the first mismatch, since later deletes take their index from the model and
        // need both sides equally long.
        ASSERT_EQ(array.Count, int32_t(model.size()));
        ASSERT_GE(array.Capacity(), array.Count);
    }
    // Items is as long as the capacity, so the comparison runs over the model's length and ignores
    // the slack behind Count.
    EXPECT_TRUE(std::equal(model.begin(), model.end(), array.Items.begin()));
}

TEST(RecordIDArrayTest, InsertAtEndAppendsAndBeforeLast)
{
    TRUVRecordIDArray array;
    array.Append({1, 1});
    array.Append({2, 2});
    // Index 5 lies past the two items present, so the ID is appended at index 2 and no gap arises.
    array.Insert(5, {9, 9});
    array.Insert(2, {3, 3});  // Count - 1: in front of the last item
    ASSERT_EQ(array.Count, 4);
    EXPECT_EQ(array.Items[2], (TRUVRecordID{3, 3}));
    EXPECT_EQ(array.Items[3], (TRUVRecordID{9, 9}));
}

TEST(RecordIDArrayTest, CompareOrders)
{
    TRUVRecordIDArray array;
    const TRUVRecordID a{-1, 5}, b{1, 2}, c{1, 3};
    EXPECT_EQ(array.Compare(a, b), -1);  // signed page numbers
    EXPECT_EQ(array.Compare(b, c), -1);
    array.CompareInt32Only = 1;
    // Both IDs have page 1, and the item numbers 2 and 3 no longer count.
    EXPECT_EQ(array.Compare(b, c), 0);
    array.CompareInt32Only = 0;
    array.CompareInt16First = 1;
    EXPECT_EQ(array.Compare(a, b), 1);                 // item 5 above item 2
    // The items tie, so the page decides: -1 read as unsigned is 4294967295, which is above 1.
    EXPECT_EQ(array.Compare({-1, 2}, {1, 2}), 1);      // page read unsigned
}

TEST(RecordIDArrayTest, RandomOperationsSortAndSearchMatchStd)
{
    std::mt19937 random(5);
    for (int order = 0; order < 3; ++order) {
        for (int round = 0; round < 40; ++round) {
            TRUVRecordIDArray array;
            // Order 0 leaves both flags clear, order 1 compares pages only, and order 2 puts the
            // item number first.
            array.CompareInt32Only = order == 1;
            array.CompareInt16First = order == 2;
            std::vector<TRUVRecordID> model;
            const int count = int(random() % 300);
            for (int i = 0; i < count; ++i) {
                const TRUVRecordID id{int32_t(random() % 1000) - 500, uint16_t(random() % 7)};
                // Reaches one past the end: with 3 items the index is 0 to 4, and 4 must append
                // just as 3 does. The vector needs the index clamped, as inserting past its end is
                // undefined.
                const int32_t at = model.empty() ? 0 : int32_t(random() % (model.size() + 2));
                array.Insert(at, id);
                model.insert(model.begin() + std::min<size_t>(size_t(at), model.size()), id);
            }
            for (int i = 0; i < count / 5 && !model.empty(); ++i) {
                const int32_t at = int32_t(random() % model.size());
                array.Delete(at);
                model.erase(model.begin() + at);
            }
            ASSERT_TRUE(std::equal(model.begin(), model.end(), array.Items.begin()));
            array.Sort();
            auto less = [&](const TRUVRecordID& x, const TRUVRecordID& y) { return array.Compare(x, y) < 0; };
            std::stable_sort(model.begin(), model.end(), less);
            // Checks only that neighbours are in order. IDs that compare equal may differ, as {4,
            // 1} and {4, 2} do by page alone, and a quick sort need not keep them in the model's
            // order.
            for (int32_t i = 0; i + 1 < array.Count; ++i)
                ASSERT_LE(array.Compare(array.Items[size_t(i)], array.Items[size_t(i + 1)]), 0);
            for (int probe = 0; probe < 50; ++probe) {
                const TRUVRecordID id{int32_t(random() % 1000) - 500, uint16_t(random() % 7)};
                const int32_t found = array.IndexOf(id);
                const bool present = std::binary_search(model.begin(), model.end(), id, less);
                if (!present) {
                    EXPECT_EQ(found, -1);
                } else {
                    ASSERT_GE(found, 0);
                    // Several entries can compare equal to the probe, so the entry found is
                    // compared instead of its index.
                    EXPECT_EQ(array.Compare(array.Items[size_t(found)], id), 0);
                }
            }
        }
    }
}

TEST(RecordIDArrayTest, UnsortedAndSmallArraysSearchLinearlyForTheExactID)
{
    TRUVRecordIDArray array;
    array.CompareInt32Only = 1;
    // Twelve items exceed the limit of 10 for linear search, so clearing Sorted is what rules out
    // the binary search. Pages fall from 30 to 19, which puts {25, 5} at index 5.
    for (int i = 0; i < 12; ++i)
        array.Append({30 - i, uint16_t(i)});
    array.Sorted = 0;
    EXPECT_EQ(array.IndexOf({25, 5}), 5);
    EXPECT_EQ(array.IndexOf({25, 6}), -1);  // exact match, not int32 only
    // Sorted keeps its default of 1 here; the count of 2 alone selects the linear search.
    TRUVRecordIDArray small;
    small.Append({4, 1});
    small.Append({4, 2});
    EXPECT_EQ(small.IndexOf({4, 2}), 1);
}

TEST(BitsArrayTest, RandomOperationsMatchVectorAndStreamRoundTrip)
{
    std::mt19937 random(9);
    TRUVBitsArray bits;
    std::vector<bool> model;
    for (int step = 0; step < 5000; ++step) {
        const int op = int(random() % 10);
        if (op == 0) {
            const int32_t count = int32_t(random() % 300);
            bits.SetBitCount(count);
            // Bits gained by growing must read as zero, and bits cut off must leave the ones
            // count.
            model.resize(size_t(count), false);
        } else if (!model.empty()) {
            const int32_t n = int32_t(random() % model.size());
            const bool value = random() % 2;
            bits.SetBit(n, value);
            model[size_t(n)] = value;
        }
        ASSERT_EQ(bits.OnesCount(), int32_t(std::count(model.begin(), model.end(), true)));
        ASSERT_EQ(bits.CountSetBits(), bits.OnesCount());
    }
    for (bool value : {false, true}) {
        int32_t index = -1;
        const auto it = std::find(model.begin(), model.end(), value);
        EXPECT_EQ(bits.FindFirst(value, index), it != model.end());
        if (it != model.end()) {
            EXPECT_EQ(index, int32_t(it - model.begin()));
        }
    }
    TRUVMemoryStream stream;
    bits.SaveToStream(stream);
    // Two int32 counters, then the bits rounded up to whole bytes: 10 bits would give 8 + 2 = 10.
    EXPECT_EQ(stream.GetSize(), 8 + (bits.BitCount() + 7) / 8);
    stream.SetPosition(0);
    TRUVBitsArray loaded;
    loaded.LoadFromStream(stream);
    // Must hold before the loop, because GetBit throws for a bit number at or past BitCount.
    ASSERT_EQ(loaded.BitCount(), int32_t(model.size()));
    EXPECT_EQ(loaded.OnesCount(), bits.OnesCount());
    for (size_t n = 0; n < model.size(); ++n)
        ASSERT_EQ(loaded.GetBit(int32_t(n)), model[n]);
}

TEST(BitsArrayTest, EdgeCases)
{
    TRUVBitsArray bits;
    TRUVMemoryStream stream;
    bits.SaveToStream(stream);
    EXPECT_EQ(stream.GetSize(), 8);
    bits.SetBitCount(10);
    bits.SetBit(3, true);
    // Setting a bit that is already set must not count it twice.
    bits.SetBit(3, true);
    EXPECT_EQ(bits.OnesCount(), 1);
    EXPECT_EQ(NativeErrorOf([&] { bits.GetBit(10); }), 10394);
    EXPECT_EQ(NativeErrorOf([&] { bits.SetBit(10, true); }), 10395);
    bits.SetBit(9, true);
    // Bits 3 and 9 are set; cutting to 5 bits drops bit 9 and leaves one.
    bits.SetBitCount(5);
    EXPECT_EQ(bits.OnesCount(), 1);
    bits.SetBitCount(10);
    EXPECT_FALSE(bits.GetBit(9));  // cut bits come back as zero
    TRUVMemoryStream truncated;
    // A little-endian bit count of 16 with nothing after it, so the load fails for want of the
    // ones count.
    truncated.Write("\x10\0\0\0", 4);
    truncated.SetPosition(0);
    EXPECT_EQ(NativeErrorOf([&] { bits.LoadFromStream(truncated); }), 10426);
}

TEST(ScanConditionArrayTest, AddDeleteAndErrors)
{
    TRUVScanSearchConditionArray list;
    TRUVScanSearchCondition none;
    EXPECT_EQ(NativeErrorOf([&] { list.Add(none); }), 10388);
    TRUVScanSearchCondition indexed;
    indexed.Type = 5;
    indexed.IndexID = 7;
    indexed.ColumnCount = 1;
    list.Add(indexed);
    // The address serves only as a non-null pointer; the test reads nothing through it.
    list.AddExpression(reinterpret_cast<TRUVExpression*>(&list));
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0)->IndexID, 7);
    EXPECT_EQ(list.Item(0)->Type, 5);
    EXPECT_EQ(list.Item(1)->IndexID, -1);
    EXPECT_EQ(list.Item(1)->Type, 0);
    EXPECT_EQ(NativeErrorOf([&] { list.Delete(-1); }), 10413);
    EXPECT_EQ(NativeErrorOf([&] { list.Delete(2); }), 10413);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
    // The expression entry has moved down to index 0, recognised by its index ID of -1.
    EXPECT_EQ(list.Item(0)->IndexID, -1);
}

TEST(BlockHeadersArrayTest, FindBlockReturnsLastHeaderAtOrBefore)
{
    TRUVCompressedStreamBlockHeadersArray table;
    // An empty table answers 0, the same as a hit on the first block, so the result alone doesn't
    // prove that a block exists.
    EXPECT_EQ(table.FindBlock(100), 0);
    std::vector<int64_t> positions;
    // Starting at 50 leaves probes 0 to 49 in front of the first header.
    int64_t position = 50;
    for (int i = 0; i < 37; ++i) {
        positions.push_back(position);
        // StoredSize carries the entry's number for the check below. The other fields are 0, so
        // the search has only the positions to go by.
        table.Add(TRUVCompressedStreamBlockHeader{int32_t(i), 0, 0, 0}, position);
        position += 20 + i * 3;
    }
    EXPECT_EQ(table.Count, 37);
    EXPECT_GE(table.Capacity(), 37);
    EXPECT_EQ(table.Headers[36].StoredSize, 36);
    for (int64_t probe = 0; probe < position + 40; ++probe) {
        const auto after = std::upper_bound(positions.begin(), positions.end(), probe);
        // Positions begin 50, 70, 93. Probe 69 has one header at or before it and gives 0, probe
        // 70 gives 1, and probe 10 would give -1 and is raised to 0.
        const int64_t expected = std::max<int64_t>(0, (after - positions.begin()) - 1);
        ASSERT_EQ(table.FindBlock(probe), expected) << probe;
    }
}

TEST(FreeRoutinesTest, BufferBitsAndUniqueNames)
{
    uint8_t buffer[3] = {0, 0, 0};
    SetBufferBit(true, 0, buffer);
    SetBufferBit(true, 9, buffer);
    SetBufferBit(true, 23, buffer);
    EXPECT_EQ(buffer[0], 0x01);
    // Bit 9 is bit 1 of byte 1, hence 0x02; bit 23 is the top bit of byte 2, hence 0x80.
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(buffer[2], 0x80);
    EXPECT_TRUE(GetBufferBit(9, buffer));
    SetBufferBit(false, 9, buffer);
    EXPECT_FALSE(GetBufferBit(9, buffer));

    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        const std::string name = MakeUniqueName("TEMPORARY_TABLE_");
        ASSERT_EQ(name.rfind("TEMPORARY_TABLE_", 0), 0u);
        // The prefix is 16 characters long. Parsing into a long long lets a number too big for
        // int32 reach the range check below.
        const long long number = std::stoll(name.substr(16));
        EXPECT_GE(number, 0);
        EXPECT_LE(number, 2147483646);
        names.insert(name);
    }
    // The names are random, not guaranteed distinct, so a few repeats among the 50 are tolerated.
    EXPECT_GT(names.size(), 45u);
}

}  // namespace
}  // namespace ruv

// The growable arrays: the stepped room, moves and the sorted pairs.
#include "legacy/storage/legacy_arrays.h"

#include "legacy/storage/legacy_errors.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace ruv::legacy {
namespace {

TEST(LegacyArraysTest, IntArrayRoomGrowsByDoublingStepsUpToTheLimit)
{
    // The arguments are count, step limit and starting step; the step serves for both growing and
    // shrinking.
    TotIntArray array(0, 10000, 1000);
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 30000; ++i) {
        const int32_t before = array.Capacity();
        array.Add(i);
        if (array.Capacity() != before)
            capacities.push_back(array.Capacity());
    }
    // The steps added are 2000, 4000 and 8000, then 10000 twice, as doubling 8000 would pass the
    // limit.
    EXPECT_EQ(capacities, (std::vector<int32_t>{2000, 6000, 14000, 24000, 34000}));
    EXPECT_EQ(array[29999], 29999);
    // Deleting keeps the room; a count far below it releases the room.
    array.Delete(0);
    EXPECT_EQ(array.Capacity(), 34000);
    // The count falls from 29999 to 10, leaving 33990 unused against a shrink step of 1000, so the
    // room is cut to the count.
    array.SetCount(10);
    EXPECT_EQ(array.Capacity(), 10);
    // Delete(0) shifted the items down, and the first ten survive the release of room.
    EXPECT_EQ(array[0], 1);
    array.SetCount(0);
    EXPECT_EQ(array.Capacity(), 0);
}

TEST(LegacyArraysTest, MovesAndInserts)
{
    struct Case {
        int32_t from;
        int32_t to;
        std::vector<int32_t> expected;
    };
    // The rows cover neighbours both ways, longer moves both ways and a move onto itself. In the
    // row 0 to 6 the item ends at slot 5 and 6 stays last.
    const Case cases[] = {
        {2, 3, {0, 1, 3, 2, 4, 5, 6}},
        {3, 2, {0, 1, 3, 2, 4, 5, 6}},
        {2, 5, {0, 1, 3, 4, 2, 5, 6}},
        {5, 2, {0, 1, 5, 2, 3, 4, 6}},
        {0, 6, {1, 2, 3, 4, 5, 0, 6}},
        {4, 4, {0, 1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        TotIntArray array(7, 10000, 1000);
        for (int32_t i = 0; i < 7; ++i)
            array[i] = i;
        array.Move(c.from, c.to);
        std::vector<int32_t> got(7);
        array.CopyTo(got.data(), 7, 0);
        EXPECT_EQ(got, c.expected) << c.from << " -> " << c.to;
    }
    TotIntArray array(0, 10, 1);
    array.Insert(5, 7);  // past the end appends
    // The array goes from 7 to 3, 7 and then, with 5 put at index 1, to 3, 5, 7.
    array.Insert(0, 3);
    array.Insert(1, 5);
    std::vector<int32_t> got(3);
    array.CopyTo(got.data(), 3, 0);
    EXPECT_EQ(got, (std::vector<int32_t>{3, 5, 7}));
}

TEST(LegacyArraysTest, SortedPairsKeepKeyOrderAndDeleteByKey)
{
    TotSortedIntArray array;
    EXPECT_EQ(array.FindPos(5), 0);
    // Keys arrive unsorted and 20 comes twice; both copies are kept, so the order check below
    // allows equal neighbours.
    for (int32_t key : {50, 10, 40, 20, 30, 20})
        array.Add(key, key * 2);
    ASSERT_EQ(array.Count(), 6);
    for (int32_t i = 1; i < array.Count(); ++i)
        EXPECT_LE(array.KeyAt(i - 1), array.KeyAt(i));
    EXPECT_EQ(array.ValueOf(40), 80);
    EXPECT_EQ(array.ValueOf(41), -1);
    EXPECT_EQ(array.IndexOf(5), -1);
    // A key above all others gives the count, the position where Add would append it.
    EXPECT_EQ(array.FindPos(60), 6);
    // The message text is part of what is checked, so the exception is caught by hand; FAIL ends
    // the test if nothing is thrown.
    try {
        array.Delete(41);
        FAIL();
    } catch (const ELegacyError& e) {
        EXPECT_STREQ(e.what(), "TotSortedIntArray.Delete - element not found, key = 41, itemCount = 6!");
    }
    array.Delete(40);
    EXPECT_EQ(array.IndexOf(40), -1);

    TotSortedIntArray single;
    single.Add(7, 1);
    single.Delete(99);  // the only item goes whatever the key
    EXPECT_EQ(single.Count(), 0);
    try {
        single.Delete(7);
        FAIL();
    } catch (const ELegacyError& e) {
        EXPECT_STREQ(e.what(), "TotSortedIntArray.Delete - no elements in array!");
    }
}

TEST(LegacyArraysTest, BitsBlobRunsAndBuffers)
{
    TBitsArray a(4);
    TBitsArray b(4);
    a.SetBit(0, true);
    a.SetBit(1, true);
    b.SetBit(1, true);
    b.SetBit(2, true);
    TBitsArray both = a;
    both.AndWith(b);
    TBitsArray either = a;
    either.OrWith(b);
    // The inversion comes after both copies are taken, since it changes a in place. From a = 1100
    // and b = 0110 come 0100 for both, 1110 for either and 0011 for the inverted a.
    a.NotAll();
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(both.GetBit(i), i == 1) << i;
        EXPECT_EQ(either.GetBit(i), i < 3) << i;
        EXPECT_EQ(a.GetBit(i), i >= 2) << i;
    }

    TotBLOBPartsArray runs;
    const TBlockRun some[] = {{1, 2}, {5, 1}, {9, 3}};
    runs.AppendRuns(some, 3);
    // Three runs took room for exactly three; one unused run does not exceed the shrink step of 1,
    // so nothing is released.
    runs.Delete(1);
    ASSERT_EQ(runs.Count(), 2);
    EXPECT_EQ(runs[1].firstBlock, 9);
    EXPECT_EQ(runs.Capacity(), 3);  // one unused run is kept

    TotBLOBHeadersArray headers;
    headers.SetCount(2);
    headers.Header(1).storedSize = 40;
    headers.Runs(1).AppendRuns(some, 2);
    // Clearing empties the entry's sizes and runs but does not remove it, so index 1 can still be
    // read.
    headers.ClearItem(1);
    EXPECT_EQ(headers.Header(1).storedSize, 0);
    EXPECT_EQ(headers.Runs(1).Count(), 0);

    TotBuffersArray buffers;
    const char text[] = "abcdef";
    buffers.Add(text, 3);
    auto owned = std::make_unique<uint8_t[]>(4);
    // The address is noted before ownership moves, to show that this overload keeps the very
    // block, while the other one copies.
    uint8_t* raw = owned.get();
    buffers.Add(std::move(owned), 4);
    EXPECT_EQ(buffers.Total(), 7);
    EXPECT_EQ(buffers.Buffer(1), raw);
    EXPECT_NE(static_cast<const void*>(buffers.Buffer(0)), static_cast<const void*>(text));
    buffers.SetCount(0);
    EXPECT_EQ(buffers.Total(), 0);

    TotList list;
    list.Add(10);
    // A size of 0 is accepted and still adds an item.
    list.Add(0);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

}  // namespace
}  // namespace ruv::legacy

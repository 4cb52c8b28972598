// Tests of the memory and temporary page stores.
#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/base/test_support.h"
#include "engine/storage/memory_pages.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;

// Adds a committed page whose bytes all equal fill; returns its number.
int32_t AddFilled(TRUVPageManager& manager, uint8_t fill)
{
    // The number is copied out while the page is still held, before ReleasePage gives the pointer
    // back.
    TRUVPage* page = manager.AddPage(1);
    std::memset(page->GetData(), fill, page->GetDataSize());
    const int32_t pageNo = page->PageNo;
    manager.ReleasePage(page);
    manager.ApplyChanges(1);
    return pageNo;
}

uint8_t ByteOf(TRUVPageManager& manager, int32_t pageNo, int32_t at = 0)
{
    TRUVPage* page = manager.GetPage(1, pageNo);
    const uint8_t value = page->GetData()[at];
    manager.ReleasePage(page);
    return value;
}

void FreeAll(TRUVPageManager& manager, const std::vector<int32_t>& pages)
{
    for (int32_t pageNo : pages)
        manager.RemovePage(1, pageNo);
    manager.ApplyChanges(1);
}

TEST(MemoryPageManagerTest, FreedNumbersComeBackFirstAndImagesSurviveASaveAndLoad)
{
    TRUVMemoryPageManager store;
    EXPECT_EQ(store.DataOffset, 0);
    EXPECT_EQ(store.PageSize, 4096);
    std::vector<int32_t> pages;
    for (int i = 0; i < 60; ++i)
        pages.push_back(AddFilled(store, uint8_t(i)));
    // Slots come 50 at a time, so 60 pages take two steps and leave 100 slots, while the numbers
    // themselves run on without a gap.
    EXPECT_EQ(pages[59], 59);
    EXPECT_EQ(store.SlotCount(), 100);
    FreeAll(store, {7, 30});
    EXPECT_EQ(store.PageCount, 58);
    // The freed numbers return lowest first, 7 and then 30; with no gap left, the next page takes
    // 60, the first number not yet used.
    EXPECT_EQ(AddFilled(store, 200), 7);
    EXPECT_EQ(AddFilled(store, 201), 30);
    EXPECT_EQ(AddFilled(store, 202), 60);
    // Leaves a gap in the saved image, to show below that a free slot is still free after loading
    // and is the next one handed out.
    FreeAll(store, {12});

    TRUVMemoryStream image;
    store.SaveToStream(image);
    image.SetPosition(0);
    TRUVMemoryPageManager loaded;
    loaded.LoadFromStream(image);
    EXPECT_EQ(loaded.PageCount, store.PageCount);
    EXPECT_EQ(ByteOf(loaded, 7), 200);
    // The last byte of the page shows that whole pages were stored, not just their beginnings.
    EXPECT_EQ(ByteOf(loaded, 59, 4095), 59);
    EXPECT_EQ(ByteOf(loaded, 60), 202);
    EXPECT_FALSE(loaded.IsPageAllocated(12));
    EXPECT_EQ(AddFilled(loaded, 1), 12);
    EXPECT_EQ(NativeErrorOf([&] { loaded.CheckCanDestroy(); }), 20023);
    TRUVPage stray(&loaded);
    // Page 99 lies within the 100 slots and has a block behind it; only its clear bit makes the
    // read fail.
    stray.PageNo = 99;
    EXPECT_EQ(NativeErrorOf([&] { loaded.ReadPage(stray); }), 10392);
}

TEST(MemoryPageManagerTest, APageMarkedUsedWithoutItsBlockInADamagedImageIsNoPage)
{
    TRUVMemoryPageManager store;
    for (int i = 0; i < 60; ++i)
        AddFilled(store, uint8_t(i));
    TRUVMemoryStream image;
    store.SaveToStream(image);
    // The slot count comes first: a damaged image keeps the used marks of
    // 60 pages but brings the blocks of only 10.
    const int32_t fewer = 10;
    // Overwrites just the first four bytes. The loader then brings 10 blocks, while the used bits
    // further on still mark pages 0 to 59.
    image.SetPosition(0);
    image.Write(&fewer, sizeof fewer);
    image.SetPosition(0);
    TRUVMemoryPageManager loaded;
    loaded.LoadFromStream(image);
    EXPECT_EQ(ByteOf(loaded, 9), 9);
    EXPECT_FALSE(loaded.IsPageAllocated(10));
    EXPECT_FALSE(loaded.IsPageAllocated(59));
    TRUVPage stray(&loaded);
    // Page 30 is marked used but lies beyond the 10 blocks, so both calls must refuse it before
    // they index the block list.
    stray.PageNo = 30;
    EXPECT_EQ(NativeErrorOf([&] { loaded.ReadPage(stray); }), 10392);
    EXPECT_EQ(NativeErrorOf([&] { loaded.WritePage(stray); }), 10393);
}

TEST(TemporaryPageManagerTest, WithoutMemoryEveryPageIsAFilePageInAnUnlinkedFile)
{
    // With a limit of 0 no page number is below it, so AllocatePage takes the file branch each
    // time.
    TRUVTemporaryPageManager store(0);
    EXPECT_EQ(store.MemoryPageLimit(), 0);
    std::vector<int32_t> pages;
    for (int i = 0; i < 5; ++i)
        pages.push_back(AddFilled(store, uint8_t(10 + i)));
    EXPECT_EQ(pages.front(), 0);
    ASSERT_NE(store.TempFile(), nullptr);
    const std::string name = store.TempFile()->FileName();
    EXPECT_EQ(name.rfind(TemporaryPath() + "/RUV", 0), 0u);
    struct stat info {};
    EXPECT_NE(stat(name.c_str(), &info), 0);  // unlinked as soon as it was open
    // Evict the cache so images come back from the file.
    store.CacheCapacity = 0;
    EXPECT_EQ(ByteOf(store, 3, 100), 13);
    // Freed file pages are handed out again before the file grows.
    FreeAll(store, {1, 3});
    // Pages 1 and 3 fill the gaps first; only the third page needs a new number, 5, which makes
    // six slots.
    EXPECT_EQ(AddFilled(store, 40), 1);
    EXPECT_EQ(AddFilled(store, 41), 3);
    EXPECT_EQ(AddFilled(store, 42), 5);
    EXPECT_EQ(store.SlotCount(), 6);
    EXPECT_EQ(ByteOf(store, 3, 4095), 41);

    TRUVMemoryStream image;
    store.SaveToStream(image);
    image.SetPosition(0);
    TRUVTemporaryPageManager loaded(0);
    loaded.LoadFromStream(image);
    EXPECT_EQ(loaded.PageCount, 6);
    EXPECT_EQ(ByteOf(loaded, 5), 42);
    EXPECT_EQ(ByteOf(loaded, 4), 14);
    // The load has to use up the image exactly, including the file bytes at its end.
    EXPECT_EQ(image.GetPosition(), image.GetSize());
    // Once its six pages are freed the loaded store may go, while the store it was saved from
    // still holds its own six and refuses.
    FreeAll(loaded, {0, 1, 2, 3, 4, 5});
    EXPECT_NO_THROW(loaded.CheckCanDestroy());
    EXPECT_EQ(NativeErrorOf([&] { store.CheckCanDestroy(); }), 20036);
}

TEST(TemporaryPageManagerTest, LowNumbersLiveInMemoryAndReuseWorksOnBothSides)
{
    TRUVTemporaryPageManager store(3);
    std::vector<int32_t> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back(AddFilled(store, uint8_t(i + 1)));
    // Pages 0 to 2 are memory pages and 3 to 5 file pages, yet the numbers run on across the
    // limit.
    EXPECT_EQ(pages, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    // With no cache capacity the reads below have to come from the stores themselves, on both
    // sides of the limit.
    store.CacheCapacity = 0;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ByteOf(store, i, 17), i + 1);
    // One page from each side of the limit: 1 is a memory page and 4 a file page. Both numbers are
    // used again, so the slot count stays at 6.
    FreeAll(store, {1, 4});
    EXPECT_EQ(AddFilled(store, 50), 1);  // memory page again
    EXPECT_EQ(AddFilled(store, 51), 4);  // file page again
    EXPECT_EQ(ByteOf(store, 1), 50);
    EXPECT_EQ(ByteOf(store, 4), 51);
    EXPECT_EQ(store.SlotCount(), 6);
}

}  // namespace
}  // namespace ruv

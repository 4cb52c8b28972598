// Tests of the page cache and session page changes, on the disk store.
#include "engine/base/constants.h"
#include "engine/base/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace ruv {
namespace {

using namespace testsupport;

// A fresh database file, reopened shared so that cached pages are checked
// against the change counter as with several processes.
class PageCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        name_ = folder_.File("pages.zt3");
        {
            TRUVDiskPageManager creator({3, 1});
            creator.CreateDatabaseFile(name_, 4096, 8);
        }
        bool readOnly = false;
        manager_.OpenDatabaseFile(name_, readOnly, false, false);
    }

    int32_t NewCommittedPage(char fill)
    {
        TRUVPage* page = manager_.AddPage(1);
        std::memset(page->GetData(), fill, size_t(page->GetDataSize()));
        const int32_t pageNo = page->PageNo;
        manager_.ReleasePage(page);
        manager_.ApplyChanges(1);
        return pageNo;
    }

    char FirstDataByte(int32_t session, int32_t pageNo)
    {
        TRUVPage* page = manager_.GetPage(session, pageNo);
        const char c = char(page->GetData()[0]);
        manager_.ReleasePage(page);
        return c;
    }

    ScratchFolder folder_;
    std::string name_;
    TRUVDiskPageManager manager_{{3, 1}};
};

TEST_F(PageCacheTest, ChangesStayPrivateUntilApplied)
{
    const int32_t pageNo = NewCommittedPage('a');
    EXPECT_EQ(FirstDataByte(2, pageNo), 'a');

    TRUVPage* page = manager_.GetPage(1, pageNo);
    page->GetData()[0] = 'b';
    page->Dirty = true;
    manager_.ReleasePage(page);
    EXPECT_EQ(FirstDataByte(1, pageNo), 'b');  // the session's own copy
    EXPECT_EQ(FirstDataByte(2, pageNo), 'a');  // others see the committed image
    const int32_t counter = manager_.GetChangeCounter();
    manager_.ApplyChanges(1);
    EXPECT_EQ(manager_.GetChangeCounter(), counter + 1);
    EXPECT_EQ(FirstDataByte(2, pageNo), 'b');

    // A second store on the same file (another process's view) sees it too.
    TRUVDiskPageManager other({3, 1});
    bool readOnly = false;
    other.OpenDatabaseFile(name_, readOnly, false, false);
    TRUVPage* seen = other.GetPage(7, pageNo);
    EXPECT_EQ(seen->GetData()[0], 'b');
    other.ReleasePage(seen);
}

TEST_F(PageCacheTest, CancelDropsChangesAndReturnsAddedPages)
{
    const int32_t pageNo = NewCommittedPage('a');
    const int32_t pagesBefore = manager_.GetPageCount();
    TRUVPage* page = manager_.GetPage(1, pageNo);
    page->GetData()[0] = 'z';
    page->Dirty = true;
    manager_.ReleasePage(page);
    TRUVPage* added = manager_.AddPage(1);
    const int32_t addedNo = added->PageNo;
    EXPECT_EQ(manager_.GetPage(1, addedNo), added);  // the private copy, not re-read
    manager_.ReleasePage(added);
    manager_.ReleasePage(added);
    EXPECT_GT(manager_.GetPageCount(), pagesBefore);
    const int32_t cached = manager_.CachedPages().Count();
    manager_.CancelChanges(1);
    EXPECT_EQ(manager_.CachedPages().Count(), cached);
    EXPECT_EQ(manager_.GetPageCount(), pagesBefore);  // the added page went back
    EXPECT_EQ(FirstDataByte(1, pageNo), 'a');
    EXPECT_EQ(manager_.FindSession(1)->DirtyPages.Count(), 0);
}

TEST_F(PageCacheTest, RefusedCommitWritesNothing)
{
    const int32_t first = NewCommittedPage('a');
    const int32_t second = NewCommittedPage('a');
    TRUVPage* p1 = manager_.GetPage(1, first);
    p1->GetData()[0] = 'x';
    p1->Dirty = true;
    manager_.ReleasePage(p1);
    TRUVPage* p2 = manager_.GetPage(1, second);
    p2->GetData()[0] = 'y';
    p2->Dirty = true;
    manager_.ReleasePage(p2);
    TRUVPage* stillUsed = manager_.GetPage(1, second);
    const std::string before = FileBytes(name_);
    const int32_t counter = manager_.GetChangeCounter();
    EXPECT_EQ(NativeErrorOf([&] { manager_.ApplyChanges(1); }), 10823);
    EXPECT_EQ(FileBytes(name_), before);
    EXPECT_EQ(manager_.GetChangeCounter(), counter);
    manager_.ReleasePage(stillUsed);
    manager_.ApplyChanges(1);
    EXPECT_EQ(FirstDataByte(2, first), 'x');
    EXPECT_EQ(FirstDataByte(2, second), 'y');
}

TEST_F(PageCacheTest, AReleasedCleanPageBecomesTheNewestAndStaysFindable)
{
    std::vector<int32_t> pages;
    for (int i = 0; i < 3; ++i)
        pages.push_back(NewCommittedPage(char('a' + i)));
    for (int32_t pageNo : pages)
        FirstDataByte(1, pageNo);
    EXPECT_EQ(FirstDataByte(1, pages[0]), 'a');  // read again: now the newest
    std::vector<int32_t> order;
    for (const TRUVPage* page : manager_.CachedPages().Pages())
        order.push_back(page->PageNo);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.back(), pages[0]);
    for (int32_t pageNo : pages)
        ASSERT_NE(manager_.CachedPages().Find(pageNo), nullptr);
    const int32_t count = manager_.CachedPages().Count();
    manager_.CacheCapacity = count - 1;
    FirstDataByte(1, pages[0]);  // the trim takes the oldest, not the page just used
    EXPECT_NE(manager_.CachedPages().Find(pages[0]), nullptr);
    EXPECT_EQ(manager_.CachedPages().Count(), count - 1);
}

TEST_F(PageCacheTest, TrimmingKeepsPagesInUseAndDropsTheOldestFirst)
{
    std::vector<int32_t> pages;
    for (int i = 0; i < 6; ++i)
        pages.push_back(NewCommittedPage(char('a' + i)));
    manager_.CacheCapacity = 3;
    TRUVPage* held = manager_.GetPage(1, pages[0]);
    for (int i = 1; i < 6; ++i)
        FirstDataByte(1, pages[size_t(i)]);
    ASSERT_LE(manager_.CachedPages().Count(), 3 + 1);
    EXPECT_EQ(manager_.CachedPages().Find(pages[0]), held);  // in use: never trimmed
    EXPECT_NE(manager_.CachedPages().Find(pages[5]), nullptr);  // most recent stays
    EXPECT_EQ(manager_.CachedPages().Find(pages[1]), nullptr);  // oldest released went first
    manager_.ReleasePage(held);
    EXPECT_LE(manager_.CachedPages().Count(), 3);
    // Releasing moves a page to the end of the list.
    EXPECT_EQ(manager_.CachedPages().Pages().back()->PageNo, pages[0]);
}

TEST_F(PageCacheTest, MisuseIsReported)
{
    const int32_t pageNo = NewCommittedPage('a');
    TRUVPage* page = manager_.GetPage(1, pageNo);
    EXPECT_EQ(NativeErrorOf([&] { manager_.GetPage(2, pageNo); }), 20090);
    manager_.ReleasePage(page);
    EXPECT_EQ(NativeErrorOf([&] { manager_.ReleasePage(page); }), 10665);
    TRUVPage loose(&manager_);
    EXPECT_EQ(NativeErrorOf([&] { manager_.ReleasePage(&loose); }), 20065);
    loose.PageNo = 12345;
    EXPECT_EQ(NativeErrorOf([&] { manager_.ReleasePage(&loose); }), 20040);
    EXPECT_EQ(NativeErrorOf([&] { loose.ReallocBuffer(8192); }), 20038);
    loose.AllocBuffer();
    EXPECT_EQ(NativeErrorOf([&] { loose.ReallocBuffer(100); }), 20039);
    loose.GetData()[0] = 7;
    loose.ReallocBuffer(8192);
    EXPECT_EQ(loose.GetData()[0], 7);
    EXPECT_EQ(loose.PageSize, 4096);

    TRUVPage* dirty = manager_.AddPage(3);
    manager_.ReleasePage(dirty);
    EXPECT_EQ(NativeErrorOf([&] { manager_.CheckCanDestroy(); }), 20097);
    manager_.CancelChanges(3);
    EXPECT_NO_THROW(manager_.CheckCanDestroy());
    // A session with an entry but no changes still moves the counter.
    const int32_t counter = manager_.GetChangeCounter();
    manager_.ApplyChanges(3);
    EXPECT_EQ(manager_.GetChangeCounter(), counter + 1);
    manager_.ApplyChanges(99);  // no entry: nothing at all
    EXPECT_EQ(manager_.GetChangeCounter(), counter + 1);
}

TEST(PageHeaderTest, InitialHeaderBytes)
{
    uint8_t bytes[PageHeaderSize];
    std::memset(bytes, 0xEE, sizeof bytes);
    TRUVPageHeader{}.Write(bytes);
    const uint8_t expected[32] = {'A', 'C', 'S', 'P', 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                                  0,   0,   0,   0,   0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 32), 0);
    SetPageTypeOf(bytes, PageTypeIDTableList);
    SetNextPageNoOf(bytes, 77);
    SetOwnerIDOf(bytes, OwnerIDTableList);
    const TRUVPageHeader header = TRUVPageHeader::Read(bytes);
    EXPECT_TRUE(header.HasSignature());
    EXPECT_EQ(header.PageType, 7);
    EXPECT_EQ(header.NextPageNo, 77);
    EXPECT_EQ(header.OwnerID, -4);
    EXPECT_STREQ(PageTypeNames[PageTypeIDTableLocks], "PageTypeIDTableLocks");
}

}  // namespace
}  // namespace ruv

// Tests of the page cache and session page changes, on the disk store.
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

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

    // Pages filled with 'a', 'b', ... in turn.
    std::vector<int32_t> NewCommittedPages(int count)
    {
        std::vector<int32_t> pages;
        for (int i = 0; i < count; ++i)
            pages.push_back(NewCommittedPage(char('a' + i)));
        return pages;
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
    const std::vector<int32_t> pages = NewCommittedPages(6);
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

// A page a use read from the store and released as read once is the next
// the cache lets go; one that was cached already keeps the usual order.
TEST_F(PageCacheTest, APageReadOnceIsTheFirstTheCacheLetsGo)
{
    const std::vector<int32_t> pages = NewCommittedPages(8);
    manager_.CacheCapacity = 3;
    manager_.AdmitsByFrequency = false;  // the order by recency and kind alone
    for (int i = 0; i < 3; ++i)
        FirstDataByte(1, pages[size_t(i)]);
    const auto cached = [&](int i) { return manager_.CachedPages().Find(pages[size_t(i)]) != nullptr; };
    ASSERT_TRUE(cached(0) && cached(1) && cached(2));
    ASSERT_FALSE(cached(5));

    TRUVPage* once = manager_.GetPage(1, pages[5]);  // read from the store: 0 makes room
    EXPECT_EQ(once->GetData()[0], 'f');
    manager_.ReleaseReadOncePage(once);
    EXPECT_EQ(manager_.CachedPages().First()->PageNo, pages[5]);
    FirstDataByte(1, pages[6]);
    EXPECT_FALSE(cached(5));
    EXPECT_TRUE(cached(1) && cached(2) && cached(6));

    TRUVPage* again = manager_.GetPage(1, pages[1]);  // cached: released as usual
    manager_.ReleaseReadOncePage(again);
    EXPECT_EQ(manager_.CachedPages().Pages().back()->PageNo, pages[1]);
    FirstDataByte(1, pages[7]);
    EXPECT_FALSE(cached(2));
    EXPECT_TRUE(cached(1) && cached(6) && cached(7));
}

// Index node pages stay while record and text pages come and go, up to
// the share of the cache kept for them; past it the oldest index page goes
// back among the others.
TEST_F(PageCacheTest, IndexPagesOutlastOtherPagesUpToTheirShare)
{
    const std::vector<int32_t> pages = NewCommittedPages(14);
    manager_.CacheCapacity = 8;  // six index pages at most are kept
    manager_.KeptAgingStep = 0;  // aging: see the test below
    manager_.AdmitsByFrequency = false;  // the order by recency and kind alone
    ASSERT_EQ(manager_.KeptIndexPageLimit(), 6);
    const auto cached = [&](int i) { return manager_.CachedPages().Find(pages[size_t(i)]) != nullptr; };
    const auto asIndex = [&](int i) {
        TRUVPage* page = manager_.GetPage(1, pages[size_t(i)]);
        manager_.ReleaseIndexPage(page);
    };
    asIndex(0);
    asIndex(1);
    for (int i = 2; i < 14; ++i)  // more other pages than the cache holds
        FirstDataByte(1, pages[size_t(i)]);
    EXPECT_TRUE(cached(0) && cached(1));
    EXPECT_TRUE(cached(13) && cached(12));
    EXPECT_FALSE(cached(2) || cached(7));
    EXPECT_EQ(manager_.CachedPages().KeptCount(), 2);
    EXPECT_EQ(manager_.CachedPages().Pages().back()->PageNo, pages[1]);
    EXPECT_LE(manager_.CachedPages().Count(), 8);

    // A page released as usual goes back among the others.
    FirstDataByte(1, pages[0]);
    EXPECT_EQ(manager_.CachedPages().KeptCount(), 1);
    for (int i = 2; i < 9; ++i)
        FirstDataByte(1, pages[size_t(i)]);
    EXPECT_FALSE(cached(0));
    EXPECT_TRUE(cached(1));

    // Past the share the oldest kept page is the newest of the others.
    for (int i = 2; i < 9; ++i)
        asIndex(i);
    EXPECT_EQ(manager_.CachedPages().KeptCount(), 6);
    EXPECT_FALSE(manager_.CachedPages().Find(pages[2])->Kept);
    EXPECT_TRUE(manager_.CachedPages().Find(pages[8])->Kept);
    FirstDataByte(1, pages[13]);
    FirstDataByte(1, pages[12]);
    for (int i = 3; i < 9; ++i)
        EXPECT_TRUE(cached(i)) << i;
    EXPECT_LE(manager_.CachedPages().Count(), 8);
}

// A page kept as an index page is checked as every cached image is: a
// commit of another session or of another store on the file (as another
// process) is seen at the next fetch, whether the page stayed kept or not.
TEST_F(PageCacheTest, AKeptIndexPageShowsOtherSessionsAndProcessesCommits)
{
    const int32_t pageNo = NewCommittedPage('a');
    const auto fetchAsIndex = [&](int32_t session) {
        TRUVPage* page = manager_.GetPage(session, pageNo);
        const char c = char(page->GetData()[0]);
        manager_.ReleaseIndexPage(page);
        return c;
    };
    EXPECT_EQ(fetchAsIndex(1), 'a');
    ASSERT_TRUE(manager_.CachedPages().Find(pageNo)->Kept);

    TRUVPage* mine = manager_.GetPage(2, pageNo);  // another session's change
    mine->GetData()[0] = 'b';
    mine->Dirty = true;
    manager_.ReleasePage(mine);
    EXPECT_EQ(fetchAsIndex(1), 'a');  // not committed yet
    manager_.ApplyChanges(2);
    EXPECT_EQ(fetchAsIndex(1), 'b');

    TRUVDiskPageManager other({3, 1});
    bool readOnly = false;
    other.OpenDatabaseFile(name_, readOnly, false, false);
    for (const char fill : {'c', 'd'}) {
        TRUVPage* changed = other.GetPage(7, pageNo);
        changed->GetData()[0] = fill;
        changed->Dirty = true;
        other.ReleasePage(changed);
        other.ApplyChanges(7);
        EXPECT_EQ(fetchAsIndex(1), fill);
        EXPECT_TRUE(manager_.CachedPages().Find(pageNo)->Kept);
    }
}

// A kept index page that nobody passes goes back among the others as the
// full cache lets pages go; one released again in time stays.
TEST_F(PageCacheTest, KeptIndexPagesNobodyPassesAgeBackAmongTheOthers)
{
    const std::vector<int32_t> pages = NewCommittedPages(16);
    manager_.CacheCapacity = 6;
    manager_.KeptAgingStep = 2;
    manager_.AdmitsByFrequency = false;  // the order by recency and kind alone
    const auto cached = [&](int i) { return manager_.CachedPages().Find(pages[size_t(i)]) != nullptr; };
    const auto asIndex = [&](int i) {
        TRUVPage* page = manager_.GetPage(1, pages[size_t(i)]);
        manager_.ReleaseIndexPage(page);
    };
    for (int i = 10; i < 16; ++i)  // the cache full of other pages
        FirstDataByte(1, pages[size_t(i)]);
    asIndex(0);
    asIndex(1);
    for (int i = 2; i < 10; ++i) {
        FirstDataByte(1, pages[size_t(i)]);
        asIndex(1);  // passed every time: stays
    }
    EXPECT_TRUE(cached(1));
    EXPECT_TRUE(manager_.CachedPages().Find(pages[1])->Kept);
    EXPECT_FALSE(cached(0));  // aged back among the others, then let go
    EXPECT_TRUE(cached(9) && cached(8));
    EXPECT_EQ(manager_.CachedPages().KeptCount(), 1);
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

// The stale test is a plain function and the object it asks: it alone
// decides whether a cached clean image is checked against the change counter
// that another process's commit moved.
TEST_F(PageCacheTest, TheStaleTestDecidesWhetherAnotherProcessCommitIsSeen)
{
    const int32_t pageNo = NewCommittedPage('a');
    struct Visibility {
        bool mayBeStale = false;
        int asked = 0;
    } visibility;
    const TRUVPageStaleTest test([](void* context, int32_t) {
        auto* owner = static_cast<Visibility*>(context);
        ++owner->asked;
        return owner->mayBeStale;
    }, &visibility);
    const auto firstByte = [&] {
        TRUVPage* page = manager_.GetPage(1, pageNo, test);
        const char c = char(page->GetData()[0]);
        manager_.ReleasePage(page);
        return c;
    };
    EXPECT_EQ(firstByte(), 'a');

    TRUVDiskPageManager other({3, 1});
    bool readOnly = false;
    other.OpenDatabaseFile(name_, readOnly, false, false);
    TRUVPage* changed = other.GetPage(7, pageNo);
    changed->GetData()[0] = 'b';
    changed->Dirty = true;
    other.ReleasePage(changed);
    other.ApplyChanges(7);

    const int askedBefore = visibility.asked;
    EXPECT_EQ(firstByte(), 'a');  // the table says its pages are its own (a lock, a batch)
    EXPECT_EQ(visibility.asked, askedBefore + 1);
    visibility.mayBeStale = true;
    EXPECT_EQ(firstByte(), 'b');  // read again: the counter moved on
    EXPECT_EQ(FirstDataByte(1, pageNo), 'b');  // no test: always checked
    EXPECT_FALSE(TRUVPageStaleTest{});
    EXPECT_FALSE(TRUVPageStaleTest{nullptr});
    EXPECT_TRUE(test);
}

// A disk store that counts the page images it reads from the file.
class ReadCountingPageManager : public TRUVDiskPageManager {
public:
    ReadCountingPageManager() : TRUVDiskPageManager({3, 1}) {}
    void ReadPage(TRUVPage& page) override
    {
        ++Reads;
        TRUVDiskPageManager::ReadPage(page);
    }
    int Reads = 0;
};

// A run of this store's own commits leaves the clean cached images current
// (not read again however many commits pass); a commit of another process
// in between makes them be read again, and its change is seen; a cached
// image held by a session across commits is restamped while clean and kept
// as changed once changed.
TEST_F(PageCacheTest, CleanImagesStayCurrentThroughARunOfOwnCommitsOnly)
{
    const int32_t held = NewCommittedPage('h');
    const int32_t watched = NewCommittedPage('w');
    const int32_t written = NewCommittedPage('0');
    ReadCountingPageManager store;
    bool readOnly = false;
    store.OpenDatabaseFile(name_, readOnly, false, false);
    const TRUVPageStaleTest always([](void*, int32_t) { return true; }, nullptr);
    const auto firstByte = [&](int32_t session, int32_t pageNo) {
        TRUVPage* page = store.GetPage(session, pageNo, always);
        const char c = char(page->GetData()[0]);
        store.ReleasePage(page);
        return c;
    };
    const auto commitWrite = [&](int32_t pageNo, char fill) {
        TRUVPage* page = store.GetPage(1, pageNo, always);
        page->GetData()[0] = fill;
        page->Dirty = true;
        store.ReleasePage(page);
        store.ApplyChanges(1);
    };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(firstByte(2, watched), round == 2 ? 'v' : 'w');  // read when needed
        EXPECT_EQ(firstByte(2, held), round == 2 ? 'H' : 'h');
        // Own commits, some while another session holds a clean image.
        TRUVPage* holding = round == 1 ? store.GetPage(3, held, always) : nullptr;
        for (int i = 0; i < 5; ++i)
            commitWrite(written, char('1' + i));
        if (holding != nullptr) {
            const int reads = store.Reads;
            EXPECT_EQ(store.GetPage(3, held, always), holding);  // restamped while clean: not read
            EXPECT_EQ(store.Reads, reads);
            holding->GetData()[0] = 'H';
            holding->Dirty = true;
            store.ReleasePage(holding);
            store.ReleasePage(holding);
            store.ApplyChanges(3);
        }
        int reads = store.Reads;
        EXPECT_EQ(firstByte(2, watched), round == 2 ? 'v' : 'w');
        EXPECT_EQ(store.Reads, reads) << "current through the run";
        EXPECT_EQ(firstByte(2, held), round >= 1 ? 'H' : 'h');
        EXPECT_EQ(store.Reads, reads);
        // Another process commits, then this one: the watched image is read
        // again (and the other's change to it seen in the last round).
        TRUVDiskPageManager other({3, 1});
        other.OpenDatabaseFile(name_, readOnly, false, false);
        TRUVPage* page = other.GetPage(7, round == 1 ? watched : written);
        page->GetData()[0] = round == 1 ? 'v' : 'x';
        page->Dirty = true;
        other.ReleasePage(page);
        other.ApplyChanges(7);
        commitWrite(written, 'y');
        reads = store.Reads;
        EXPECT_EQ(firstByte(2, watched), round >= 1 ? 'v' : 'w');
        EXPECT_EQ(store.Reads, reads + 1);
        EXPECT_EQ(firstByte(2, watched), round >= 1 ? 'v' : 'w');
        EXPECT_EQ(store.Reads, reads + 1);
    }
    store.CloseDatabase();
}

// The stored change counter goes round at its top: commits across it count
// on, and every cached image, this store's and another store's, still
// follows them.
TEST_F(PageCacheTest, CommitsGoOnAcrossTheTopOfTheChangeCounter)
{
    const int32_t pageNo = NewCommittedPage('a');
    const int32_t watched = NewCommittedPage('w');
    manager_.ReadHeader();
    manager_.Header.ChangeCounter = INT32_MAX - 2;
    manager_.WriteHeader();
    TRUVDiskPageManager other({3, 1});
    bool readOnly = false;
    other.OpenDatabaseFile(name_, readOnly, false, false);
    const auto otherByte = [&](int32_t no) {
        TRUVPage* page = other.GetPage(7, no);
        const char c = char(page->GetData()[0]);
        other.ReleasePage(page);
        return c;
    };
    EXPECT_EQ(FirstDataByte(2, watched), 'w');
    EXPECT_EQ(otherByte(pageNo), 'a');
    const int32_t expected[] = {INT32_MAX - 1, INT32_MAX, INT32_MIN, INT32_MIN + 1, INT32_MIN + 2};
    char fill = 'b';
    for (const int32_t counter : expected) {
        SCOPED_TRACE(counter);
        TRUVPage* page = manager_.GetPage(1, pageNo);
        page->GetData()[0] = fill;
        page->Dirty = true;
        manager_.ReleasePage(page);
        manager_.ApplyChanges(1);
        EXPECT_EQ(manager_.GetChangeCounter(), counter);
        EXPECT_EQ(FirstDataByte(2, pageNo), fill);
        EXPECT_EQ(FirstDataByte(2, watched), 'w');
        EXPECT_EQ(otherByte(pageNo), fill);
        ++fill;
    }
    // The other store commits at the bottom of the range: this one sees it.
    TRUVPage* page = other.GetPage(7, watched);
    page->GetData()[0] = 'v';
    page->Dirty = true;
    other.ReleasePage(page);
    other.ApplyChanges(7);
    EXPECT_EQ(FirstDataByte(2, watched), 'v');
    other.CloseDatabase();
}

// A page given back by a commit leaves the cache; handed out again by the
// store, it is read from the file, never served from the old image.
TEST_F(PageCacheTest, AFreedAndReusedPageIsNeverServedFromItsOldImage)
{
    const int32_t pageNo = NewCommittedPage('a');
    EXPECT_EQ(FirstDataByte(2, pageNo), 'a');
    ASSERT_NE(manager_.CachedPages().Find(pageNo), nullptr);
    manager_.RemovePage(1, pageNo);
    manager_.ApplyChanges(1);
    EXPECT_EQ(manager_.CachedPages().Find(pageNo), nullptr);
    bool reused = false;
    for (int i = 0; i < 16 && !reused; ++i) {
        TRUVPage* page = manager_.AddPage(3);
        reused = page->PageNo == pageNo;
        std::memset(page->GetData(), 'n', size_t(page->GetDataSize()));
        manager_.ReleasePage(page);
    }
    ASSERT_TRUE(reused);
    manager_.ApplyChanges(3);
    EXPECT_EQ(FirstDataByte(2, pageNo), 'n');
    EXPECT_EQ(manager_.CachedPages().Find(pageNo)->PageNo, pageNo);
}

// Threads of one process share the store: each reads its own pages through
// its own session while the others' reads trim the shared cache.
TEST_F(PageCacheTest, ThreadsReadingThroughOneStoreSeeTheirOwnPages)
{
    constexpr int Threads = 4;
    constexpr int PagesEach = 6;
    std::vector<std::vector<int32_t>> pages(Threads);
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < PagesEach; ++i)
            pages[size_t(t)].push_back(NewCommittedPage(char('a' + t * PagesEach + i)));
    manager_.CacheCapacity = 5;
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < Threads; ++t)
        readers.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                const int i = round % PagesEach;
                TRUVPage* page = manager_.GetPage(10 + t, pages[size_t(t)][size_t(i)]);
                if (page->GetData()[100] != uint8_t('a' + t * PagesEach + i))
                    ++wrong;
                manager_.ReleasePage(page);
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(manager_.CachedPages().Count(), 5);
}

// No two stores of the process hand out one number, also a store made after
// another is gone (at the same place in memory, as likely as not): a note
// tied to a hand-out of one never stands for one of the other.
TEST_F(PageCacheTest, NoTwoStoresHandOutOneNumber)
{
    std::set<uint64_t> serials;
    const auto handOuts = [&](TRUVPageManager& store, int32_t pageNo, int count) {
        for (int i = 0; i < count; ++i) {
            TRUVPage* page = store.GetPage(1, pageNo);
            EXPECT_TRUE(serials.insert(page->ImageSerial).second) << page->ImageSerial;
            store.ReleasePage(page);
        }
    };
    const int32_t pageNo = NewCommittedPage('a');
    handOuts(manager_, pageNo, 5);
    for (int round = 0; round < 3; ++round) {
        TRUVDiskPageManager other({3, 1});
        bool readOnly = false;
        other.OpenDatabaseFile(name_, readOnly, false, false);
        handOuts(other, pageNo, 5);
        handOuts(manager_, pageNo, 5);
        other.CloseDatabase();
    }
    EXPECT_EQ(serials.size(), 35u);
}

// A hand-out follows the sole one before it only when nobody had the page
// in between and its image was not read again.
TEST_F(PageCacheTest, AHandOutFollowsTheSoleOneBeforeItOnlyWhenNobodyCameBetween)
{
    struct Case {
        const char* label;
        std::function<void(int32_t pageNo)> between;  // after the first hand-out was given back
        bool follows;
    };
    const Case cases[] = {
        {"nothing between", [](int32_t) {}, true},
        {"another session's fetch", [&](int32_t pageNo) { FirstDataByte(2, pageNo); }, false},
        {"the same session's fetch", [&](int32_t pageNo) { FirstDataByte(1, pageNo); }, false},
        {"a commit of the page by another session",
         [&](int32_t pageNo) {
             TRUVPage* page = manager_.GetPage(2, pageNo);
             page->GetData()[0] = 'q';
             page->Dirty = true;
             manager_.ReleasePage(page);
             manager_.ApplyChanges(2);
         },
         false},
        {"other pages only", [&](int32_t) { NewCommittedPage('x'); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const int32_t pageNo = NewCommittedPage('a');
        TRUVPage* first = manager_.GetPage(1, pageNo);
        const uint64_t sole = first->SoleHandOut();
        EXPECT_EQ(sole, first->ImageSerial);
        // A second holder makes neither hand-out a sole one.
        TRUVPage* second = manager_.GetPage(1, pageNo);
        EXPECT_EQ(second->SoleHandOut(), 0u);
        manager_.ReleasePage(second);
        manager_.ReleasePage(first);
        // The first hand-out stands; the second, not sole, is the one a next fetch follows.
        TRUVPage* again = manager_.GetPage(1, pageNo);
        EXPECT_FALSE(again->FollowsHandOut(sole));
        const uint64_t soleAgain = again->SoleHandOut();
        manager_.ReleasePage(again);
        c.between(pageNo);
        TRUVPage* next = manager_.GetPage(1, pageNo);
        EXPECT_EQ(next->FollowsHandOut(soleAgain), c.follows);
        EXPECT_FALSE(next->FollowsHandOut(0));
        // A buffer the page does not own may be another page's as well.
        next->OwnsBuffer = false;
        EXPECT_FALSE(next->FollowsHandOut(soleAgain));
        EXPECT_EQ(next->SoleHandOut(), 0u);
        next->OwnsBuffer = true;
        manager_.ReleasePage(next);
    }
}

// With a cache of two pages nearly every fetch reads its image into the
// object and buffer of the page the cache drops for it. That page went
// through a stale copy, many hand-outs, and bytes of another image; the
// page it becomes must be in every way a new one: state as a first read
// leaves it and bytes as a store that reads into new buffers gives them,
// also where a read stops at the end of the file.
TEST_F(PageCacheTest, ARecycledPageKeepsNothingOfItsFormerLife)
{
    const std::vector<int32_t> pages = NewCommittedPages(6);
    manager_.CacheCapacity = 2;
    // A copy another session holds while a commit changes its page: stale.
    TRUVPage* changed = manager_.GetPage(1, pages[0]);
    std::memset(changed->GetData(), 'z', size_t(changed->GetDataSize()));
    changed->Dirty = true;
    manager_.ReleasePage(changed);
    TRUVPage* held = manager_.GetPage(2, pages[0]);
    manager_.ApplyChanges(1);
    ASSERT_TRUE(held->Stale);
    manager_.ReleasePage(held);
    // The last page ends the file: cut it short, and take a page past the
    // cut when the store has one.
    const int32_t last = *std::max_element(pages.begin(), pages.end());
    ASSERT_EQ(std::filesystem::file_size(name_), uint64_t(manager_.GetPageOffset(last) + 4096));
    TRUVDiskPageManager reference({3, 1});
    bool readOnly = false;
    reference.OpenDatabaseFile(name_, readOnly, false, false);
    std::filesystem::resize_file(name_, uint64_t(manager_.GetPageOffset(last) + 1000));
    // The stale copy is the oldest after one read; pages[1] is handed out
    // three times before its object is recycled.
    std::vector<int32_t> order = {pages[1], pages[1], pages[1], pages[2], last,   pages[0],
                                  pages[3], last,     pages[4], pages[0], pages[5]};
    if (last + 1 < manager_.GetPageCount())
        order.push_back(last + 1);

    std::set<const TRUVPage*> objects;
    uint64_t lastSerial = 0;
    int recycled = 0;
    for (int round = 0; round < 3; ++round) {
        for (int32_t pageNo : order) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", page " << pageNo);
            const bool cached = manager_.CachedPages().Find(pageNo) != nullptr;
            TRUVPage* page = manager_.GetPage(1, pageNo);
            TRUVPage* expected = reference.GetPage(1, pageNo);
            EXPECT_EQ(std::memcmp(page->Buffer, expected->Buffer, 4096), 0);
            EXPECT_EQ(MemoryManager.GetMemSize(page->Buffer), 4096);
            EXPECT_GT(page->ImageSerial, lastSerial);
            lastSerial = page->ImageSerial;
            if (!cached) {
                recycled += objects.count(page) != 0 ? 1 : 0;
                EXPECT_EQ(page->HandOuts, 1u);
                EXPECT_EQ(page->PreviousSerial, 0u);
                EXPECT_EQ(page->ChangeCounter, manager_.GetChangeCounter());
            }
            EXPECT_EQ(page->UseCount, 1);
            EXPECT_EQ(page->PageNo, pageNo);
            EXPECT_EQ(page->ListedPageNo, pageNo);
            EXPECT_TRUE(manager_.CachedPages().Contains(page));
            EXPECT_EQ(page->SessionID, 1);
            EXPECT_TRUE(page->OwnsBuffer);
            EXPECT_FALSE(page->Dirty || page->Stale || page->Conflict || page->FormerImage);
            EXPECT_EQ(page->Manager, &manager_);
            EXPECT_EQ(page->GetDataOffset(), manager_.DataOffset);
            EXPECT_EQ(page->GetPageSize(), manager_.PageSize);
            objects.insert(page);
            manager_.ReleasePage(page);
            reference.ReleasePage(expected);
        }
    }
    EXPECT_GT(recycled, 10);
    EXPECT_LE(manager_.CachedPages().Count(), 2);
    // The cut page is the file's bytes, then what a new buffer holds.
    TRUVPage* cut = reference.GetPage(1, last);
    const auto fill = uint8_t('a' + (std::find(pages.begin(), pages.end(), last) - pages.begin()));
    EXPECT_EQ(cut->GetData()[0], fill);
    EXPECT_EQ(cut->Buffer[999], fill);
    EXPECT_EQ(cut->Buffer[1000], 0);
    EXPECT_EQ(cut->Buffer[4095], 0);
    reference.ReleasePage(cut);
}

// A page whose buffer grew (a node that took an item before it split) or
// that was borrowed leaves its buffer behind when the cache recycles it: the
// next image gets a buffer of the page's size, whatever the first one was.
TEST_F(PageCacheTest, ARecycledPageTakesOnlyABufferOfThePageSize)
{
    const std::vector<int32_t> pages = NewCommittedPages(3);
    manager_.CacheCapacity = 1;
    TRUVPage* grown = manager_.GetPage(1, pages[0]);
    grown->ReallocBuffer(8192);
    ASSERT_EQ(MemoryManager.GetMemSize(grown->Buffer), 8192);
    manager_.ReleasePage(grown);
    // Grown and back to the page size still counts as grown: only the
    // buffers a page is made with are kept.
    TRUVPage* regrown = manager_.GetPage(1, pages[1]);
    regrown->ReallocBuffer(8192);
    regrown->ReallocBuffer(4096);
    EXPECT_TRUE(regrown->OddSizedBuffer);
    manager_.ReleasePage(regrown);
    for (int round = 0; round < 2; ++round) {
        for (const int32_t pageNo : pages) {
            SCOPED_TRACE(testing::Message() << "round " << round << ", page " << pageNo);
            TRUVPage* page = manager_.GetPage(1, pageNo);
            EXPECT_EQ(MemoryManager.GetMemSize(page->Buffer), 4096);
            EXPECT_FALSE(page->OddSizedBuffer);
            EXPECT_EQ(page->GetData()[0], uint8_t('a' + (pageNo == pages[0] ? 0 : pageNo == pages[1] ? 1 : 2)));
            if (round == 0 && pageNo == pages[2]) {
                page->ReallocBuffer(12288);
                EXPECT_TRUE(page->OddSizedBuffer);
            }
            manager_.ReleasePage(page);
        }
    }
}

// The store's lock: taken again by its holder, refused to every other
// thread until the holder's last release; under contention it still keeps
// its section to one thread at a time.
TEST(StoreLockTest, RecursiveForItsHolderExclusiveForOthers)
{
    TRUVStoreLock lock;
    const auto otherThreadGets = [&lock] {
        bool got = false;
        std::thread([&] {
            got = lock.try_lock();
            if (got)
                lock.unlock();
        }).join();
        return got;
    };
    lock.lock();
    EXPECT_TRUE(lock.try_lock());
    lock.lock();
    EXPECT_FALSE(otherThreadGets());
    lock.unlock();
    lock.unlock();
    EXPECT_FALSE(otherThreadGets());
    lock.unlock();
    EXPECT_TRUE(otherThreadGets());

    int64_t counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                std::lock_guard outer(lock);
                std::lock_guard inner(lock);
                const int64_t seen = counter;
                counter = seen + 1;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_TRUE(otherThreadGets());
}

// The list's number index against a plain map, through growth, probe runs
// of colliding numbers, removals from the middle of a run, moves and drops.
TEST(PageListTest, TheNumberIndexAgreesWithAPlainMap)
{
    TRUVDiskPageManager manager({3, 1});
    TRUVPageList list;
    std::map<int32_t, TRUVPage*> model;
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < 300; ++i)
        numbers.push_back(i);
    for (int32_t i = 1; i < 200; ++i)
        numbers.push_back(i << 16);  // low bits alike
    numbers.push_back(std::numeric_limits<int32_t>::max());
    uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int step = 0; step < 20000; ++step) {
        const int32_t pageNo = numbers[next() % numbers.size()];
        const auto found = model.find(pageNo);
        switch (next() % 4) {
        case 0:
        case 1:
            if (found == model.end()) {
                auto* page = new TRUVPage(&manager);
                page->PageNo = pageNo;
                list.Append(page);
                model[pageNo] = page;
            }
            break;
        case 2:
            if (found != model.end()) {
                TRUVPage* page = found->second;
                list.Remove(page);
                EXPECT_FALSE(list.Contains(page));
                model.erase(found);
                delete page;
            } else {
                list.Drop(pageNo);  // not there: nothing happens
            }
            break;
        default:
            if (found != model.end()) {
                list.MoveToBack(found->second);
                ASSERT_EQ(list.Pages().back(), found->second);
            }
            break;
        }
        if (step % 997 == 0 || step == 19999) {
            ASSERT_EQ(list.Count(), int32_t(model.size()));
            for (int32_t number : numbers) {
                const auto expected = model.find(number);
                ASSERT_EQ(list.Find(number), expected == model.end() ? nullptr : expected->second) << number;
            }
            for (const TRUVPage* page : list.Pages())
                ASSERT_TRUE(list.Contains(page));
        }
    }
    const int32_t count = list.Count();
    ASSERT_GT(count, 0);
    const int32_t some = model.begin()->first;
    list.Drop(some);
    EXPECT_EQ(list.Find(some), nullptr);
    EXPECT_EQ(list.Count(), count - 1);
    list.Clear();
    EXPECT_EQ(list.Find(numbers[0]), nullptr);
    EXPECT_TRUE(list.Empty());
}

// The two parts of a list's order against a plain model: the usual pages,
// then the kept ones, each oldest first.
TEST(PageListTest, TheOrderKeepsItsTwoPartsAsAPlainModelDoes)
{
    TRUVDiskPageManager manager({3, 1});
    TRUVPageList list;
    std::vector<TRUVPage*> usual, kept;  // the model
    std::vector<std::unique_ptr<TRUVPage>> pages;
    for (int32_t i = 0; i < 40; ++i) {
        pages.push_back(std::make_unique<TRUVPage>(&manager));
        pages.back()->PageNo = i;
    }
    const auto takeOut = [&](TRUVPage* page) {
        for (auto* part : {&usual, &kept})
            part->erase(std::remove(part->begin(), part->end(), page), part->end());
    };
    uint32_t seed = 4711;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int step = 0; step < 20000; ++step) {
        TRUVPage* page = pages[next() % pages.size()].get();
        const bool listed = list.Contains(page);
        const int32_t limit = int32_t(next() % 6) + 1;
        switch (next() % 6) {
        case 0:
            if (!listed) {
                list.Append(page);
                usual.push_back(page);
            }
            break;
        case 1:
            list.Remove(page);
            takeOut(page);
            break;
        case 2:
            list.MoveToBack(page);
            takeOut(page);
            usual.push_back(page);
            break;
        case 3:
            if (listed) {
                list.MoveToFront(page);
                takeOut(page);
                usual.insert(usual.begin(), page);
            }
            break;
        default:
            list.MoveToKeptBack(page, limit);
            takeOut(page);
            kept.push_back(page);
            while (int32_t(kept.size()) > limit) {
                usual.push_back(kept.front());
                kept.erase(kept.begin());
            }
            break;
        }
        std::vector<TRUVPage*> expected = usual;
        expected.insert(expected.end(), kept.begin(), kept.end());
        ASSERT_EQ(std::vector<TRUVPage*>(list.Pages().begin(), list.Pages().end()), expected) << "step " << step;
        ASSERT_EQ(list.KeptCount(), int32_t(kept.size()));
        for (const TRUVPage* each : kept)
            ASSERT_TRUE(each->Kept);
        for (const TRUVPage* each : usual)
            ASSERT_FALSE(each->Kept);
        if (step % 5000 == 4999) {
            for (const TRUVPage* each : expected)
                ASSERT_EQ(list.Find(each->PageNo), each);
            while (!list.Empty())
                list.Remove(list.First());
            usual.clear();
            kept.clear();
            ASSERT_EQ(list.KeptCount(), 0);
        }
    }
    for (TRUVPage* page : std::vector<TRUVPage*>(list.Pages().begin(), list.Pages().end()))
        list.Remove(page);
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

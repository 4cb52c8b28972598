// Tests of the table page map: its geometry, entries and row totals, the
// search for room, record-page walks and counts, freeing and snapshots.
#include "engine/storage/table_page_maps.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_record_test_table.h"
#include "engine/storage/held_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

constexpr int32_t Session = 5;

// A page store of 4096-byte pages that hands out the page number it is told,
// so that a test can place pages anywhere in the number range.
class NumberedPageManager : public TRUVPageManager {
public:
    NumberedPageManager()
    {
        PageSize = 4096;
        DataOffset = PageHeaderSize;
        DataSize = 4096 - PageHeaderSize;
    }
    ~NumberedPageManager() override { FreeAllPages(); }

    void AllocatePage(TRUVPage& page) override
    {
        page.PageNo = NextPageNo++;
        page.AllocBuffer();
        ++PageCount;
    }
    void FreePage(int32_t pageNo) override
    {
        Stored.erase(pageNo);
        Freed.push_back(pageNo);
    }
    void ReadPage(TRUVPage& page) override
    {
        if (page.Buffer == nullptr)
            page.AllocBuffer();
        auto found = Stored.find(page.PageNo);
        if (found != Stored.end())
            std::memcpy(page.Buffer, found->second.data(), PageSize);
    }
    void WritePage(TRUVPage& page) override
    {
        Stored[page.PageNo].assign(page.Buffer, page.Buffer + PageSize);
    }

    // The file's change counter: a test moves it for a commit of another
    // process (which writes Stored itself).
    int32_t GetChangeCounter() override { return Counter; }

    int32_t NextPageNo = 10;
    int32_t Counter = 0;
    std::map<int32_t, std::vector<uint8_t>> Stored;
    std::vector<int32_t> Freed;
};

class TablePageMapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_.Manager = &pages_;
        TRUVTablePFSMapFile mapFile(&pages_, nullptr);
        table_.MapFilePageNo = mapFile.CreateFile(table_.TableID);
        pages_.ApplyChanges(SystemSessionID);
        maps_ = std::make_unique<TRUVTablePageMapsManager>(&table_, nullptr, 10);
        maps_->OpenMapFile();
    }

    // A new table page numbered pageNo, of the kind, holding value.
    int32_t AddPageAt(int32_t pageNo, uint8_t kind, uint16_t value, bool noCount = false)
    {
        pages_.NextPageNo = pageNo;
        HeldPage page(&pages_, maps_->AddPage(Session, kind));
        maps_->SetPageValue(Session, page->PageNo, noCount, value);
        return page->PageNo;
    }

    // The page FindPageWithSpace gives (released again); a page it adds is
    // numbered addAt.
    int32_t SearchForRoom(uint8_t kind, int32_t threshold, int32_t addAt, uint16_t& value)
    {
        pages_.NextPageNo = addAt;
        TRUVPage* found = maps_->FindPageWithSpace(Session, kind, value, threshold);
        const int32_t pageNo = found->PageNo;
        pages_.ReleasePage(found);
        return pageNo;
    }

    std::vector<uint8_t> MapPageData(int32_t row)
    {
        HeldPage page(&pages_, pages_.GetPage(Session, maps_->MapFile().Rows[size_t(row)].PageNo));
        return std::vector<uint8_t>(page->GetData(), page->GetData() + page->GetDataSize());
    }

    // Searches for room, each checked against a model of the row, while
    // the manager changes the row between them (see the test below).
    void SearchWhileTheManagerChangesTheRow(bool spread);

    NumberedPageManager pages_;
    TestDiskTable table_;
    std::unique_ptr<TRUVTablePageMapsManager> maps_;
};

TEST_F(TablePageMapsTest, GeometryAndTotalsFollowTheMapLayout)
{
    struct Case {
        const char* name;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"1802 entries per map page of a 4096-byte page",
         [&] {
             EXPECT_EQ(EntriesPerMapPageFor(4096 - PageHeaderSize), 1802);
             EXPECT_EQ(maps_->EntriesPerMapPage(), 1802);
             EXPECT_EQ(maps_->KindsOffset(), 3604);
         }},
        {"page 1802 is entry 0 of row 1",
         [&] {
             AddPageAt(1802, PageKindTextItems, 77, true);
             ASSERT_EQ(maps_->MapFile().RowCount, 2);
             const std::vector<uint8_t> row1 = MapPageData(1);
             EXPECT_EQ(LoadUInt16LE(row1.data()), 77);
             EXPECT_EQ(row1[3604] & 3, PageKindTextItems);
             EXPECT_EQ(LoadUInt16LE(MapPageData(0).data()), PageEntryUnused);
         }},
        {"page 3700 added to a one-row map adds two map pages and sets the limit to 3701",
         [&] {
             AddPageAt(12, PageKindRecords, 1);
             ASSERT_EQ(maps_->MapFile().RowCount, 1);
             AddPageAt(3700, PageKindRecords, 1);
             EXPECT_EQ(maps_->MapFile().RowCount, 3);
             EXPECT_EQ(maps_->MapFile().PageLimit, 3701);
             EXPECT_TRUE(maps_->CoversPage(5405));
             EXPECT_FALSE(maps_->CoversPage(5406));
         }},
        {"a value from 0xFFFF to 5 adds 5 to the row total, and back subtracts it",
         [&] {
             const int32_t page = AddPageAt(20, PageKindRecords, 5);
             EXPECT_EQ(maps_->MapFile().Rows[0].Total, 5);
             maps_->SetPageValue(Session, page, false, PageEntryUnused);
             EXPECT_EQ(maps_->MapFile().Rows[0].Total, 0);
             maps_->SetPageValue(Session, page, true, 9);  // not counted
             EXPECT_EQ(maps_->GetRecordTotal(), 0);
         }},
        {"record number 0 and 3 over a first record page of 3 records",
         [&] {
             const int32_t first = AddPageAt(30, PageKindRecords, 3);
             AddPageAt(35, PageKindTextItems, 900, true);  // 31 is the map page
             const int32_t second = AddPageAt(40, PageKindRecords, 2);
             int32_t pageNo;
             int32_t ordinal;
             const std::vector<std::tuple<int64_t, int32_t, int32_t>> expected = {
                 {0, first, 0}, {2, first, 2}, {3, second, 0}, {4, second, 1}, {5, -1, 0}};
             for (const auto& [index, page, ord] : expected) {
                 maps_->FindPageByRecNo(Session, pageNo, ordinal, index);
                 EXPECT_EQ(pageNo, page) << index;
                 if (page != -1) {
                     EXPECT_EQ(ordinal, ord) << index;
                 }
             }
         }},
        {"retry count 1 and two rows: picking the full row adds a new page",
         [&] {
             TRUVTablePageMapsManager once(&table_, nullptr, 1);
             once.OpenMapFile();
             once.LoadPageMaps(SystemSessionID);
             AddPageAt(50, PageKindRecords, 40);          // row 0: full
             const int32_t roomy = AddPageAt(1850, PageKindRecords, 2);  // row 1: room
             once.RestorePageMapState(maps_->SavePageMapState().get());
             uint16_t value;
             once.RandomNumber = [] { return 1u; };
             pages_.NextPageNo = 60;
             TRUVPage* found = once.FindPageWithSpace(Session, PageKindRecords, value, 40);
             EXPECT_EQ(found->PageNo, roomy);
             EXPECT_EQ(value, 2);
             pages_.ReleasePage(found);
             once.RandomNumber = [] { return 2u; };  // row 0
             TRUVPage* added = once.FindPageWithSpace(Session, PageKindRecords, value, 40);
             EXPECT_EQ(added->PageNo, 60);
             EXPECT_EQ(value, PageEntryUnused);
             pages_.ReleasePage(added);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pages_.CancelChanges(Session);
        pages_.CancelChanges(SystemSessionID);
        maps_ = std::make_unique<TRUVTablePageMapsManager>(&table_, nullptr, 10);
        maps_->OpenMapFile();
        maps_->LoadPageMaps(Session);
        ASSERT_EQ(maps_->MapFile().RowCount, 0);
        c.check();
    }
}

// The search for a page with room finds the first page of its row, in page
// order, of the kind whose value passes (record pages below the threshold,
// data pages at or above it, pages not the table's never), wherever it sits
// among the entries: checked against a plain walk over the pages added.
TEST_F(TablePageMapsTest, ThePageWithRoomIsTheFirstOfItsKindThatPasses)
{
    std::map<int32_t, std::pair<uint8_t, uint16_t>> added;
    uint32_t seed = 12345;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int32_t page = 40; page < 1790; page += 2) {
        if (next() % 3 == 0)
            continue;
        const uint8_t kind = uint8_t(next() % 4);
        const uint16_t value = kind == PageKindRecords ? uint16_t(next() % 50) : uint16_t(next() % 4000);
        AddPageAt(page, kind, value, true);
        added[page] = {kind, value};
    }
    maps_->RandomNumber = [] { return 0u; };
    pages_.NextPageNo = 1791;  // where pages added for searches that find none go
    for (const uint8_t kind : {PageKindRecords, PageKindRecordContinuation, PageKindTextItems, PageKindBlobItems}) {
        for (const int32_t threshold : {0, 1, 3, 20, 49, 50, 1000, 3990, 4000, 65535}) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " threshold " + std::to_string(threshold));
            int32_t expected = -1;
            for (const auto& [page, entry] : added) {
                const bool passes = kind == PageKindRecords ? entry.second < threshold : entry.second >= threshold;
                if (entry.first == kind && passes) {
                    expected = page;
                    break;
                }
            }
            uint16_t value = 0;
            TRUVPage* found = maps_->FindPageWithSpace(Session, kind, value, threshold);
            const int32_t foundPage = found->PageNo;
            pages_.ReleasePage(found);
            if (expected < 0) {
                EXPECT_EQ(value, PageEntryUnused);  // a page added, with no value yet
                EXPECT_GE(foundPage, 1791);
                continue;
            }
            EXPECT_EQ(foundPage, expected);
            EXPECT_EQ(value, added[expected].second);
        }
    }
}

TEST_F(TablePageMapsTest, SearchesForRoomFollowEveryChangeOfTheMapBetweenThem)
{
    // A search remembers where the row had no room; entries changed through
    // the map, and bytes changed under it (as a commit of another process
    // would), before, in and after that part must all be seen.
    std::vector<int32_t> pages;
    uint32_t seed = 777;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    for (int32_t page = 50; page < 1790; ++page) {
        if (next() % 4 == 0)
            continue;
        const uint8_t kind = uint8_t(next() % 4);
        // Mostly no room: a search finds its page late in the row.
        AddPageAt(page, kind, kind == PageKindRecords ? uint16_t(45 + next() % 10) : uint16_t(next() % 100), true);
        pages.push_back(page);
    }
    maps_->RandomNumber = [] { return 0u; };
    const int32_t mapPageNo = maps_->MapFile().Rows[0].PageNo;
    const auto writeUnder = [&](const std::function<void(uint8_t*)>& change) {
        HeldPage map(&pages_, pages_.GetPage(Session, mapPageNo));
        change(map->GetData());
        map->Dirty = true;
    };
    int32_t added = 1802;
    int32_t seen = 0;
    for (int32_t step = 0; step < 4000; ++step) {
        const uint8_t kind = uint8_t(step / 1000);
        const bool records = kind == PageKindRecords;
        const auto randomThreshold = [&] {
            return records ? int32_t(20 + next() % 30) : int32_t(100 + next() % 300);
        };
        // Most edits fall before the page the last search found.
        const int32_t below = std::max<int32_t>(1, int32_t(std::lower_bound(pages.begin(), pages.end(), seen) - pages.begin()));
        const int32_t page = pages[next() % 3 == 0 ? next() % pages.size() : next() % uint32_t(below)];
        const uint16_t passing = records ? uint16_t(next() % 20) : uint16_t(400 + next() % 100);
        switch (next() % 6) {
        case 0: maps_->SetPageValue(Session, page, true, passing); break;
        case 1: writeUnder([&](uint8_t* data) { StoreUInt16LE(data + 2 * page, passing); }); break;
        case 2: maps_->SetPageKind(Session, page, uint8_t(next() % 4)); break;
        case 3:
            writeUnder([&](uint8_t* data) {
                uint8_t& bits = data[3604 + page / 4];
                bits = uint8_t((bits & ~(3 << (2 * (page % 4)))) | (kind << (2 * (page % 4))));
            });
            break;
        default: break;  // the same search again, nothing changed
        }
        const int32_t threshold = randomThreshold();
        const std::vector<uint8_t> data = MapPageData(0);
        int32_t expected = -1;
        const int32_t covered = std::min(1802, maps_->MapFile().PageLimit);
        for (int32_t entry = 0; entry < covered && expected < 0; ++entry) {
            const uint16_t value = LoadUInt16LE(data.data() + 2 * entry);
            const uint8_t entryKind = (data[size_t(3604 + entry / 4)] >> (2 * (entry % 4))) & 3;
            const bool passes = records ? value < threshold : value >= threshold;
            if (value != PageEntryUnused && entryKind == kind && passes)
                expected = entry;
        }
        SCOPED_TRACE("step " + std::to_string(step) + " threshold " + std::to_string(threshold));
        uint16_t value = 0;
        const int32_t foundPage = SearchForRoom(kind, threshold, added, value);
        if (expected < 0) {
            ASSERT_EQ(foundPage, added);
            ++added;
            seen = 0;
            continue;
        }
        ASSERT_EQ(foundPage, expected);
        ASSERT_EQ(value, LoadUInt16LE(data.data() + 2 * expected));
        // Filled up, mostly: the next search finds a later page.
        seen = foundPage;
        if (next() % 4 != 0)
            maps_->SetPageValue(Session, foundPage, true, records ? uint16_t(60) : uint16_t(10));
    }
}

// Between searches the map changes mostly through the manager itself: then
// a search trusts what it remembered of the row without comparing its bytes
// again, so every change the manager makes must move what it remembered
// along. The answers are checked against a model of the entries kept beside
// the map (the page itself is not read between searches: a fetch by anyone
// else makes the next search compare again); now and then the bytes change
// under the map, or the session commits, and the searches must see that too.
TEST_F(TablePageMapsTest, SearchesForRoomFollowTheManagersOwnChangesWithoutRereadingTheRow)
{
    // Mostly no room, so that a search finds its page late in the row and
    // most changes fall into the part it remembers; a passing value now
    // and then.
    SearchWhileTheManagerChangesTheRow(false);
}

// As above with values spread over the searches' thresholds: many pages
// have room for one search and not for the next (a small item fits where a
// larger one did not), more of them than a memo keeps beside its part.
TEST_F(TablePageMapsTest, SearchesForRoomAtMixedThresholdsFollowTheManagersOwnChanges)
{
    SearchWhileTheManagerChangesTheRow(true);
}

void TablePageMapsTest::SearchWhileTheManagerChangesTheRow(bool spread)
{
    struct Entry {
        uint8_t kind = PageKindRecords;
        uint16_t value = PageEntryUnused;
    };
    std::vector<Entry> model(1802);
    uint32_t seed = spread ? 99 : 4242;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
    const auto randomValue = [&](uint8_t kind) {
        if (spread)
            return kind == PageKindRecords ? uint16_t(15 + next() % 40) : uint16_t(80 + next() % 340);
        const bool room = next() % 8 == 0;
        if (kind == PageKindRecords)
            return room ? uint16_t(next() % 20) : uint16_t(45 + next() % 15);
        return room ? uint16_t(400 + next() % 100) : uint16_t(next() % 100);
    };
    // The first page brings the row's map page (numbered 41, no entry).
    AddPageAt(40, PageKindRecordContinuation, 0, true);
    model[40] = {PageKindRecordContinuation, 0};
    ASSERT_EQ(maps_->MapFile().Rows[0].PageNo, 41);
    std::vector<int32_t> pages;
    for (int32_t page = 50; page < 1500; ++page) {
        if (next() % 3 == 0)
            continue;
        const uint8_t kind = uint8_t(next() % 4);
        const uint16_t value = next() % 16 == 0 ? randomValue(kind) : kind == PageKindRecords ? 59 : 0;
        AddPageAt(page, kind, value, true);
        model[size_t(page)] = {kind, value};
        pages.push_back(page);
    }
    maps_->RandomNumber = [] { return 0u; };
    const int32_t mapPageNo = maps_->MapFile().Rows[0].PageNo;
    int32_t added = 1500;
    int32_t foundInRow = 0;
    int32_t seen = 0;
    for (int32_t step = 0; step < 8000; ++step) {
        // Most changes fall before the page the last search found.
        const auto below = std::max<int32_t>(1, int32_t(std::lower_bound(pages.begin(), pages.end(), seen) - pages.begin()));
        const int32_t page = pages[next() % 3 == 0 ? next() % pages.size() : next() % uint32_t(below)];
        const uint32_t what = next() % 100;
        if (what < 40) {
            const uint16_t value = randomValue(model[size_t(page)].kind);
            maps_->SetPageValue(Session, page, true, value);
            model[size_t(page)].value = value;
        } else if (what < 50) {
            const uint8_t kind = uint8_t(next() % 4);
            maps_->SetPageKind(Session, page, kind);
            model[size_t(page)].kind = kind;
        } else if (what < 52) {
            // Under the map, as no caller of the engine does to a changed
            // copy; the fetch alone tells the manager to look again.
            const uint16_t value = randomValue(model[size_t(page)].kind);
            HeldPage map(&pages_, pages_.GetPage(Session, mapPageNo));
            StoreUInt16LE(map->GetData() + 2 * page, value);
            map->Dirty = true;
            model[size_t(page)].value = value;
        } else if (what < 53) {
            pages_.ApplyChanges(Session);
        }
        const uint8_t kind = uint8_t(next() % 4);
        const int32_t threshold = kind == PageKindRecords ? int32_t(20 + next() % 30) : int32_t(100 + next() % 300);
        const int32_t covered = std::min(1802, maps_->MapFile().PageLimit);
        int32_t expected = -1;
        for (int32_t entry = 0; entry < covered && expected < 0; ++entry) {
            const Entry& e = model[size_t(entry)];
            const bool passes = kind == PageKindRecords ? e.value < threshold : e.value >= threshold;
            if (e.value != PageEntryUnused && e.kind == kind && passes)
                expected = entry;
        }
        SCOPED_TRACE("step " + std::to_string(step) + " kind " + std::to_string(kind) + " threshold " +
                     std::to_string(threshold));
        if (expected < 0 && added >= 1802)
            continue;  // no room left in the row for a new page
        uint16_t value = 0;
        const int32_t foundPage = SearchForRoom(kind, threshold, added, value);
        if (expected < 0) {
            ASSERT_EQ(foundPage, added);
            ASSERT_EQ(value, PageEntryUnused);
            const uint16_t fresh = randomValue(kind);
            maps_->SetPageValue(Session, foundPage, true, fresh);
            model[size_t(foundPage)] = {kind, fresh};
            pages.push_back(foundPage);
            ++added;
            seen = 0;
            continue;
        }
        ASSERT_EQ(foundPage, expected);
        ASSERT_EQ(value, model[size_t(expected)].value);
        ++foundInRow;
        // Filled up, mostly: the next search of the kind finds a later page.
        seen = foundPage;
        if (next() % 4 != 0) {
            const uint16_t full = kind == PageKindRecords ? uint16_t(60) : uint16_t(10);
            maps_->SetPageValue(Session, foundPage, true, full);
            model[size_t(foundPage)].value = full;
        }
    }
    EXPECT_GT(foundInRow, 500);
}

TEST_F(TablePageMapsTest, NewMapPagesAreOwnedTypedAndEmpty)
{
    AddPageAt(100, PageKindBlobItems, 300, true);
    HeldPage page(&pages_, pages_.GetPage(Session, maps_->MapFile().Rows[0].PageNo));
    const TRUVPageHeader header = TRUVPageHeader::Read(page->GetHeader());
    EXPECT_EQ(header.PageType, PageTypeIDTablePFS);
    EXPECT_EQ(header.OwnerID, table_.TableID);
    EXPECT_EQ(header.NextPageNo, -1);
    const uint8_t* data = page->GetData();
    for (int32_t entry = 0; entry < 1802; ++entry) {
        const uint16_t expected = entry == 100 ? 300 : PageEntryUnused;
        ASSERT_EQ(LoadUInt16LE(data + 2 * entry), expected) << entry;
    }
    // Entry 100: byte 3604 + 25, bits 0-1.
    EXPECT_EQ(data[3604 + 25], PageKindBlobItems);
    uint16_t value;
    uint8_t kind;
    maps_->GetPageEntry(Session, 100, value, kind);
    EXPECT_EQ(value, 300);
    EXPECT_EQ(kind, PageKindBlobItems);
}

TEST_F(TablePageMapsTest, RecordPagesAreWalkedAndCountedInPageOrder)
{
    // Added out of order, across two rows, among data and continuation pages.
    AddPageAt(1900, PageKindRecords, 4);
    AddPageAt(15, PageKindRecords, 2);
    AddPageAt(16, PageKindRecordContinuation, 0, true);
    AddPageAt(17, PageKindTextItems, 1000, true);
    AddPageAt(1801, PageKindRecords, 1);
    EXPECT_EQ(maps_->GetRecordTotal(), 7);
    EXPECT_EQ(maps_->FindFirstRecordPage(Session), 15);
    EXPECT_EQ(maps_->FindLastRecordPage(Session), 1900);
    std::vector<int32_t> forward;
    for (int32_t page = maps_->FindFirstRecordPage(Session); page != -1;
         page = maps_->FindNextRecordPage(Session, page))
        forward.push_back(page);
    EXPECT_EQ(forward, (std::vector<int32_t>{15, 1801, 1900}));
    std::vector<int32_t> backward;
    for (int32_t page = maps_->FindLastRecordPage(Session); page != -1;
         page = maps_->FindPriorRecordPage(Session, page))
        backward.push_back(page);
    EXPECT_EQ(backward, (std::vector<int32_t>{1900, 1801, 15}));

    const std::vector<std::pair<int32_t, int64_t>> before = {{0, 0}, {15, 0}, {16, 2}, {1801, 2}, {1802, 3},
                                                             {1900, 3}, {1901, 7}, {3603, 7}, {3604, -1}};
    for (const auto& [page, count] : before)
        EXPECT_EQ(maps_->CountRecordsBeforePage(Session, page), count) << page;

    struct Refusal {
        std::function<void()> action;
        int32_t error;
    };
    const std::vector<Refusal> refusals = {
        {[&] { maps_->SetPageKind(Session, 3604, 0); }, 10512},
        {[&] { maps_->SetPageValue(Session, 3604, false, 1); }, 10513},
        {[&] { maps_->GetPageValue(Session, -1); }, 10515},
    };
    for (const Refusal& refusal : refusals)
        EXPECT_EQ(NativeErrorOf(refusal.action), refusal.error);
    std::string message;
    NativeErrorOf([&] { maps_->GetPageValue(Session, 4000); }, &message);
    EXPECT_NE(message.find("Invalid PageNo = 2, Count = 2"), std::string::npos) << message;
}

TEST_F(TablePageMapsTest, StateSnapshotsAndFreeingEverything)
{
    AddPageAt(20, PageKindRecords, 3);
    maps_->SavePageMaps(Session);
    pages_.ApplyChanges(Session);
    const auto state = maps_->SavePageMapState();

    AddPageAt(2000, PageKindRecords, 4);
    EXPECT_EQ(maps_->GetRecordTotal(), 7);
    pages_.CancelChanges(Session);
    maps_->RestorePageMapState(state.get());
    EXPECT_EQ(maps_->GetRecordTotal(), 3);
    EXPECT_EQ(maps_->MapFile().RowCount, 1);
    EXPECT_EQ(NativeErrorOf([&] { maps_->RestorePageMapState(nullptr); }), 10840);

    const int32_t mapPage = maps_->MapFile().Rows[0].PageNo;
    pages_.Freed.clear();
    maps_->FreeAllPages(Session);
    maps_->SavePageMaps(Session);
    pages_.ApplyChanges(Session);
    EXPECT_EQ(pages_.Freed, (std::vector<int32_t>{20, mapPage}));
    EXPECT_EQ(maps_->GetRecordTotal(), 0);
    EXPECT_EQ(maps_->FindFirstRecordPage(Session), -1);
    maps_->LoadPageMaps(Session);
    EXPECT_EQ(maps_->MapFile().RowCount, 0);
}

// As a table under a read lock: an image read at a change counter below the
// mark may be out of date (the mark moves when the lock is taken again).
struct EntryNoteStaleRule {
    int32_t Mark = 0;
    static bool Test(void* rule, int32_t changeCounter)
    {
        return changeCounter < static_cast<EntryNoteStaleRule*>(rule)->Mark;
    }
};

TEST_F(TablePageMapsTest, AnEntryAskedAgainFollowsEveryChangeOfItsMapPage)
{
    EntryNoteStaleRule rule;
    maps_ = std::make_unique<TRUVTablePageMapsManager>(&table_, TRUVPageStaleTest(&EntryNoteStaleRule::Test, &rule), 10);
    maps_->OpenMapFile();
    const int32_t rows = AddPageAt(200, PageKindRecords, 3);
    const int32_t data = AddPageAt(300, PageKindTextItems, 500);
    maps_->SavePageMaps(Session);
    pages_.ApplyChanges(Session);
    const int32_t mapPage = maps_->MapFile().Rows[0].PageNo;
    int32_t mapFetches = 0;
    pages_.PageRequestCheck = [&](int32_t, int32_t pageNo) { mapFetches += pageNo == mapPage ? 1 : 0; };

    // The entry as the session's fetch of the map page shows it now.
    const auto fetched = [&](int32_t sessionID, int32_t pageNo) {
        HeldPage page(&pages_, pages_.GetPage(sessionID, mapPage));
        const uint8_t* bytes = page->GetData();
        return std::make_pair(LoadUInt16LE(bytes + 2 * pageNo), uint8_t((bytes[3604 + pageNo / 4] >> (2 * (pageNo % 4))) & 3));
    };
    const auto asked = [&](int32_t sessionID, int32_t pageNo) {
        std::pair<uint16_t, uint8_t> entry;
        maps_->GetPageEntry(sessionID, pageNo, entry.first, entry.second);
        return entry;
    };
    const auto expectAgrees = [&](const char* step) {
        SCOPED_TRACE(step);
        for (int32_t sessionID : {Session, Session + 1})
            for (int32_t pageNo : {rows, data, 400}) {
                const auto entry = asked(sessionID, pageNo);
                EXPECT_EQ(entry, asked(sessionID, pageNo)) << pageNo;
                EXPECT_EQ(entry, fetched(sessionID, pageNo)) << pageNo;
            }
    };

    // One fetch for a scan's questions about one page.
    expectAgrees("committed");
    mapFetches = 0;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(3), PageKindRecords));
    EXPECT_EQ(mapFetches, 1);

    // The own session's changes, then their cancel.
    EXPECT_EQ(asked(Session, rows).first, 3);
    maps_->SetPageValue(Session, rows, false, 2);
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(2), PageKindRecords));
    maps_->SetPageKind(Session, rows, PageKindRecordContinuation);
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(2), PageKindRecordContinuation));
    expectAgrees("own changes");
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(2), PageKindRecordContinuation));
    pages_.CancelChanges(Session);
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(3), PageKindRecords));
    expectAgrees("changes cancelled");

    // Another session's change to its own copy of the map page (written in
    // place, not through this map), seen by it alone, then committed.
    EXPECT_EQ(asked(Session, data).first, 500);
    {
        HeldPage page(&pages_, pages_.GetPage(Session + 1, mapPage));
        StoreUInt16LE(page->GetData() + 2 * data, 77);
        page->Dirty = true;
    }
    EXPECT_EQ(asked(Session + 1, data).first, 77);
    EXPECT_EQ(asked(Session, data).first, 500);
    expectAgrees("other session's change");
    EXPECT_EQ(asked(Session, data).first, 500);
    pages_.ApplyChanges(Session + 1);
    EXPECT_EQ(asked(Session, data).first, 77);
    expectAgrees("other session's commit");

    // Another process commits a new entry for the rows page (between two
    // locks of the table: the mark moves with the next one).
    EXPECT_EQ(asked(Session, rows).first, 3);
    std::vector<uint8_t>& stored = pages_.Stored[mapPage];
    StoreUInt16LE(stored.data() + PageHeaderSize + 2 * rows, 1);
    ++pages_.Counter;
    rule.Mark = pages_.Counter;
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(1), PageKindRecords));
    expectAgrees("other process's commit");
    StoreUInt16LE(stored.data() + PageHeaderSize + 2 * rows, 0);
    ++pages_.Counter;
    rule.Mark = pages_.Counter;
    EXPECT_EQ(asked(Session, rows), std::make_pair(uint16_t(0), PageKindRecords));
    expectAgrees("other process's second commit");
    pages_.PageRequestCheck = nullptr;
}

TEST_F(TablePageMapsTest, CreationNeedsTableDatabaseAndPageStore)
{
    EXPECT_EQ(NativeErrorOf([] { TRUVTablePageMapsManager(nullptr, nullptr, 10); }), 10500);
    TestDiskTable orphan;
    orphan.Database = false;
    EXPECT_EQ(NativeErrorOf([&] { TRUVTablePageMapsManager(&orphan, nullptr, 10); }), 10501);
    orphan.Database = true;
    EXPECT_EQ(NativeErrorOf([&] { TRUVTablePageMapsManager(&orphan, nullptr, 10); }), 10502);
}

}  // namespace
}  // namespace ruv

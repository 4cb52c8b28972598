// The records cache and the write log over a data file in memory and on
// disk, with the free-memory figure and the clock set by the tests.
#include "legacy/storage/records_cache.h"

#include "testing/support/temp_dir.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using namespace std::string_literals;
#include <unistd.h>

namespace ruv::legacy {
namespace {

// Checks the cache and the log against a small table whose records carry their own numbers, so
// that a wrong page, offset or copy shows up as a wrong number. A test first sets free memory and
// the clock, then builds the table, then the cache: the log takes its byte limit and the cache its
// mode from those figures when they are constructed. Tests change the table's record count by hand
// around appends and deletes, as its owner would. Most expectations follow from 8-byte records
// behind a 16-byte header.
constexpr int32_t kRecordSize = 8;
constexpr int64_t kHeader = 16;

// The figures of the system for one test.
class Figures {
public:
    // The old figures are copied before they are replaced, and the destructor puts them back, so
    // nested objects undo each other in reverse order. The clock function reads this object's now,
    // which a test moves forward by hand.
    Figures(uint64_t freeMemory) : saved_(SystemFigures())
    {
        SystemFigures().freePhysicalMemory = [freeMemory] { return freeMemory; };
        SystemFigures().tickCount = [this] { return now; };
    }
    ~Figures() { SystemFigures() = saved_; }
    uint32_t now = 5000;

private:
    TSystemFigures saved_;
};

// Record n holds n as a number in its first four bytes and 'r' after them.
std::vector<uint8_t> RecordBytes(int32_t n)
{
    std::vector<uint8_t> record(kRecordSize, 'r');
    std::memcpy(record.data(), &n, 4);
    return record;
}

int32_t NumberOf(const uint8_t* record)
{
    int32_t n = 0;
    std::memcpy(&n, record, 4);
    return n;
}

// A table whose file is open from the start, so the cache has no need to open or close it. Record
// n lies at 16 + 8 * n.
class Table : public TRecordsSource {
public:
    Table(TAbstractFile* file, int32_t count, int32_t pageParameter = 1000)
        : count_(count), file_(file), parameter_(pageParameter)
    {
        std::vector<uint8_t> header(kHeader, 'h');
        file_->SetPosition(0);
        file_->WriteBuffer(header.data(), static_cast<int32_t>(header.size()));
        for (int32_t n = 0; n < count; ++n)
            file_->WriteBuffer(RecordBytes(n).data(), kRecordSize);
        // The log starts empty and has no BLOB file, so only record entries can be flushed through
        // it.
        log = std::make_unique<TotBufferLogArray>(file_, 0, kHeader, 512, nullptr);
    }
    int32_t RecordSize() const override { return kRecordSize; }
    int32_t RecordCount() const override { return count_; }
    int32_t CachePageParameter() const override { return parameter_; }
    int64_t DataOffset() const override { return kHeader; }
    TAbstractFile* DataFile() override { return file_; }
    TotBufferLogArray* WriteLog() override { return log.get(); }

    std::unique_ptr<TotBufferLogArray> log;
    // Open to the tests because the cache expects it lowered before DeleteRecord and raised only
    // after AddRecord.
    int32_t count_;

private:
    TAbstractFile* file_;
    int32_t parameter_;
};

class RecordsCacheTest : public ::testing::Test {
protected:
    // Declared before file_, whose initializer opens a file in it.
    TMemoryPlainFileSystem memory_{"cache"};
    TAbstractFile* file_ = memory_.OpenFile("t.dat", true, false, false);
};

TEST_F(RecordsCacheTest, PagesOfTheLargeAndTheSmallMode)
{
    struct Case {
        uint64_t freeMemory;
        bool noCache;
        bool allInMemory;
        int32_t pageOf1000;
    };
    // With 334 records a page, page 2 holds records 668 to 1001 and so record 1000. In the small
    // mode a page is one record, and page and record numbers agree.
    const Case cases[] = {
        {1ull << 30, false, true, 2},   // 334 records a page
        {3000, false, false, 1000},     // a third of the memory holds 125 records
        {1ull << 30, true, false, 1000},  // no cache asked for
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so each case starts from the restored figures.
        Figures figures(c.freeMemory);
        Table table(file_, 2000);
        TotRecordsArray cache(table, c.noCache);
        EXPECT_EQ(cache.AllInMemory, c.allInMemory);
        EXPECT_EQ(cache.PageOf(1000), c.pageOf1000);
        EXPECT_EQ(cache.SlotCount, c.allInMemory ? 50 : 25);
        EXPECT_EQ(NumberOf(cache.GetRecord(1000)), 1000);
        EXPECT_EQ(NumberOf(cache.GetRecord(1)), 1);
        EXPECT_EQ(NumberOf(cache.GetRecord(1999)), 1999);
    }
    Figures figures(1ull << 30);
    // A parameter of -1 asks for pages of 1000 records rather than a third of the parameter.
    Table table(file_, 10, -1);
    TotRecordsArray cache(table, false);
    EXPECT_EQ(cache.RecordsPerPage, 1000);
}

TEST_F(RecordsCacheTest, AllPagesLockedLeaveNoFreePage)
{
    // 1000 / 3 / 8 = 41 records fit, fewer than 100, which gives the small mode with its 25 slots.
    Figures figures(1000);
    Table table(file_, 100);
    TotRecordsArray cache(table, false);
    ASSERT_FALSE(cache.AllInMemory);
    // The first read also loads record 99 as the last page, so these 24 records fill the remaining
    // slots. Each is locked before the next read can claim its slot.
    for (int32_t n = 0; n < 24; ++n) {
        EXPECT_EQ(NumberOf(cache.GetRecord(n)), n);
        cache.LockRecordPage(n);
    }
    cache.LockRecordPage(99);  // the current page
    try {
        cache.GetRecord(50);
        FAIL();
    } catch (const ELegacyError& e) {
        EXPECT_STREQ(e.what(), "TotRecordsArray.GetPageToUse - There are no free pages.");
    }
    // The failed read changed no mapping, so it can be repeated. Record 7's slot is now the only
    // one to be had, and its map entry goes with it.
    cache.UnlockRecordPage(7);
    EXPECT_EQ(NumberOf(cache.GetRecord(50)), 50);
    EXPECT_EQ(cache.FindPageSlot(7), -1);
}

TEST_F(RecordsCacheTest, IdlePagesAreReusedLeastRecentFirst)
{
    Figures figures(1000);
    Table table(file_, 100);
    TotRecordsArray cache(table, false);
    // Record n is last used at 5010 + 10 * n, and with record 99 the 25 slots are full, so the
    // next new record must push one out.
    for (int32_t n = 0; n < 24; ++n) {
        figures.now += 10;
        cache.GetRecord(n);
    }
    figures.now += 500;
    cache.GetRecord(3);  // record 0's page is now the one idle longest
    cache.GetRecord(60);
    EXPECT_EQ(cache.FindPageSlot(0), -1);
    EXPECT_GE(cache.FindPageSlot(3), 0);
    EXPECT_GE(cache.FindPageSlot(1), 0);
}

TEST_F(RecordsCacheTest, LoggedRecordIsReadBeforeItIsFlushed)
{
    Figures figures(1000);
    Table table(file_, 10);
    const auto changed = RecordBytes(77);
    // Ten records fit in one page, so loading it takes records 0 to 4 from the file, 5 from the
    // log and 6 to 9 from the file again.
    table.log->AddRecord(5, changed.data(), kRecordSize);
    TotRecordsArray cache(table, false);
    EXPECT_EQ(NumberOf(cache.GetRecord(5)), 77);
    uint8_t stored[kRecordSize];
    // Reading the file directly shows that the new data is still in the log alone.
    file_->SetPosition(kHeader + 5 * kRecordSize);
    file_->ReadBuffer(stored, kRecordSize);
    EXPECT_EQ(NumberOf(stored), 5);

    EXPECT_FALSE(table.log->FlushIfDue());
    // The entry's age is now exactly MaxAge, which is not yet due; one more millisecond is.
    figures.now += 1000;
    EXPECT_FALSE(table.log->FlushIfDue());
    figures.now += 1;
    EXPECT_TRUE(table.log->FlushIfDue());
    EXPECT_EQ(table.log->Count(), 0);
    file_->SetPosition(kHeader + 5 * kRecordSize);
    file_->ReadBuffer(stored, kRecordSize);
    EXPECT_EQ(NumberOf(stored), 77);
}

TEST_F(RecordsCacheTest, FlushIsDueByCountAndBytes)
{
    Figures figures(20 * 100);  // MaxBytes 101
    Table table(file_, 100);
    for (int32_t n = 0; n < 12; ++n)
        table.log->AddRecord(n, RecordBytes(n + 500).data(), kRecordSize);
    EXPECT_FALSE(table.log->FlushIfDue());  // 96 bytes
    // The 13th record brings the log to 104 bytes, past the limit of 101. The clock stands still,
    // so age plays no part.
    table.log->AddRecord(12, RecordBytes(512).data(), kRecordSize);
    EXPECT_TRUE(table.log->FlushIfDue());

    // Ample memory puts the byte limit out of reach, which leaves the entry count as the only
    // trigger.
    Figures more(1ull << 30);
    Table other(file_, 100);
    other.log->MaxEntries = 3;
    other.log->AddRecord(1, RecordBytes(1).data(), kRecordSize);
    other.log->AddRecord(2, RecordBytes(2).data(), kRecordSize);
    EXPECT_FALSE(other.log->FlushIfDue());
    other.log->AddRecord(3, RecordBytes(3).data(), kRecordSize);
    EXPECT_TRUE(other.log->FlushIfDue());
}

TEST_F(RecordsCacheTest, AppendAndDeleteAcrossPages)
{
    Figures figures(1ull << 30);
    Table table(file_, 5, 9);  // 4 records a page: pages 0 (0-3) and 1 (4)
    TotRecordsArray cache(table, false);
    ASSERT_EQ(cache.RecordsPerPage, 4);
    // Loads page 1 as the current page while the count still includes record 4; the delete below
    // takes that record from its end.
    EXPECT_EQ(NumberOf(cache.GetRecord(4)), 4);
    const int32_t secondPage = cache.CurrentSlot;
    // The only record of the current page goes: page 0 becomes current.
    table.count_ = 4;
    // Record 4 is the last one, so nothing is copied. Page 0 has not been read yet and is loaded
    // from the file when it becomes current.
    cache.DeleteRecord(4);
    EXPECT_NE(cache.CurrentSlot, secondPage);
    EXPECT_EQ(cache.Page(cache.CurrentSlot)->PageNo, 0);
    EXPECT_EQ(cache.FindPageSlot(1), -1);
    // A middle record is replaced by the last one.
    table.count_ = 3;
    // Record 3 is copied over record 1, and page 0 is left with three records.
    cache.DeleteRecord(1);
    EXPECT_EQ(NumberOf(cache.GetRecord(1)), 3);
    // Appending fills page 0 and then opens page 1.
    const auto a = RecordBytes(40);
    const auto b = RecordBytes(41);
    // Goes into the free fourth place of page 0 as record 3. The count is raised afterwards, and
    // the next append finds the page full.
    cache.AddRecord(a.data());
    table.count_ = 4;
    cache.AddRecord(b.data());
    table.count_ = 5;
    EXPECT_EQ(NumberOf(cache.GetRecord(3)), 40);
    EXPECT_EQ(NumberOf(cache.GetRecord(4)), 41);
    EXPECT_EQ(cache.Page(cache.CurrentSlot)->PageNo, 1);
}

TEST(RecordsPageTest, Messages)
{
    Figures figures(1ull << 30);
    TMemoryPlainFileSystem memory("m");
    Table table(memory.OpenFile("t.dat", true, false, false), 0);
    TRecordsPage page(2, table);
    page.ResetPage(0);
    const auto record = RecordBytes(1);
    page.AppendRecord(record.data());
    page.AppendRecord(nullptr);
    // The cases share one page and run in order. The first three need its two records; the refused
    // ReadRecords leaves it empty, so it comes after them.
    const std::pair<std::function<void()>, const char*> cases[] = {
        {[&] { page.AppendRecord(nullptr); }, "TRecordsPage.AppendRecord - Page overflow."},
        {[&] { page.GetRecordPtr(2); }, "TRecordsPage.GetRecordPtr - Cannot find record"},
        {[&] {
             uint8_t out[16];
             // Copying both records from the start is allowed; from record 1 only one is left, and
             // the second call raises.
             page.CopyRecords(0, out, 2);
             page.CopyRecords(1, out, 2);
         },
         "TRecordsPage.CopyRecords - Copy more records than available."},
        {[&] {
             uint8_t out[16];
             page.CopyRecords(5, out, 1);
         },
         "TRecordsPage.CopyRecords - StartRecNo is not in this page."},
        {[&] { page.ReadRecords(0, 3); }, "TRecordsPage.ReadRecords - Cannot read so many records."},
        {[&] {
             page.ResetPage(0);
             page.DeleteLastRecord();
         },
         "TRecordsPage.DeleteLastRecord - Page is already empty."},
    };
    for (const auto& [action, message] : cases) {
        try {
            action();
            ADD_FAILURE() << message;
        } catch (const ELegacyError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(RecordsFileTest, FileCutShortUnderAReaderGivesTheReadError)
{
    Figures figures(100);  // single-record pages
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    TAbstractFile* file = disk.OpenFile("t.dat", true, false, false);
    Table table(file, 10);
    TotRecordsArray cache(table, false);
    // Also loads record 9, the last page, while the file is whole, so later reads need only their
    // own record.
    EXPECT_EQ(NumberOf(cache.GetRecord(2)), 2);
    // The file now ends at byte 59. Record 4 ends at 56 and is still whole, record 5 has three
    // bytes left, and record 7 lies past the end.
    ASSERT_EQ(::truncate(disk.GetFullPath("t.dat").c_str(), kHeader + 5 * kRecordSize + 3), 0);
    EXPECT_EQ(NumberOf(cache.GetRecord(4)), 4);
    for (int32_t n : {5, 7}) {
        try {
            cache.GetRecord(n);
            ADD_FAILURE() << n;
        } catch (const ELegacyError& e) {
            EXPECT_STREQ(e.what(), "TAbstractFile.ReadBuffer - Stream read error");
        }
    }
}

TEST(RecordsFileTest, FailedFlushKeepsEveryEntryNotYetWritten)
{
    Figures figures(1ull << 30);
    TestTempDir folder;
    TDiskPlainFileSystem disk(folder.path());
    TAbstractFile* file = disk.OpenFile("t.dat", true, false, false);
    Table table(file, 4);
    disk.CloseFile(file);
    TAbstractFile* readOnly = disk.OpenFile("t.dat", false, false, true);
    // The table's own file object has been closed, so the log is pointed at the newly opened one.
    table.log->DataFile = readOnly;
    table.log->AddRecord(1, RecordBytes(11).data(), kRecordSize);
    table.log->AddRecord(2, RecordBytes(12).data(), kRecordSize);
    EXPECT_THROW(table.log->FlushBuffers(), ELegacyError);
    // The first write already fails, so neither entry counts as written and both wait for the next
    // flush.
    EXPECT_EQ(table.log->Count(), 2);
    disk.CloseFile(readOnly);
    TAbstractFile* writable = disk.OpenFile("t.dat", false, false, false);
    table.log->DataFile = writable;
    table.log->FlushBuffers();
    EXPECT_EQ(table.log->Count(), 0);
    uint8_t stored[2 * kRecordSize];
    // Records 1 and 2 lie side by side from byte 24, so one read fetches both.
    writable->SetPosition(kHeader + kRecordSize);
    writable->ReadBuffer(stored, sizeof stored);
    EXPECT_EQ(NumberOf(stored), 11);
    EXPECT_EQ(NumberOf(stored + kRecordSize), 12);
}

TEST(RecordsFileTest, BlobEntriesAreWrittenRunByRun)
{
    Figures figures(1ull << 30);
    TMemoryPlainFileSystem memory("m");
    TAbstractFile* data = memory.OpenFile("t.dat", true, false, false);
    TAbstractFile* blobs = memory.OpenFile("t.bdf", true, false, false);
    TotBufferLogArray log(data, 0, 0, 4, blobs);
    auto block = std::make_unique<uint8_t[]>(12);
    std::memcpy(block.get(), "AAAABBBBCCCC", 12);
    // Only the first two runs are passed on. AAAA goes to block 3 at byte 12 and BBBBCCCC to
    // blocks 0 and 1; the third run would ask for more data than the block has.
    const TBlockRun runs[] = {{3, 1}, {0, 2}, {9, 9}};
    log.AddBlob(std::move(block), 12, runs, 2);
    log.FlushBuffers();
    std::string stored(16, '\0');
    blobs->SetPosition(0);
    blobs->ReadBuffer(stored.data(), 16);
    // Block 2 belongs to no run, so bytes 8 to 11 are expected to be zero.
    EXPECT_EQ(stored, "BBBBCCCC\0\0\0\0AAAA"s.substr(0, 8) + std::string(4, '\0') + "AAAA");
}

}  // namespace
}  // namespace ruv::legacy

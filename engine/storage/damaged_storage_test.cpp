// Storage under damage and crashes: crafted headers, map pages that were
// counted but never written, internal file chains that loop or claim more
// than the file holds, two sessions committing one page, read-only openers
// in two processes, and a child killed before each of its writes while it
// allocates across a map boundary and into a new interval.
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/internal_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

void CreateDatabase(const std::string& name, uint16_t pageSize = 4096, uint16_t extent = 8)
{
    TRUVDiskPageManager creator({3, 1});
    creator.CreateDatabaseFile(name, pageSize, extent);
}

int32_t OpenError(const std::string& name)
{
    return NativeErrorOf([&] {
        TRUVDiskPageManager manager({3, 1});
        bool readOnly = false;
        manager.OpenDatabaseFile(name, readOnly, false, false);
        manager.AllocatePageNo();
    });
}

TEST(DamagedStorageTest, HeaderGeometryIsCheckedAtOpenAndCreate)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        int32_t error;
    };
    const Case cases[] = {
        {"extent size 0", [](auto& b) { StoreUInt16LE(b.data() + 16, 0); }, DatabaseGeometryError},
        {"extent size 5", [](auto& b) { StoreUInt16LE(b.data() + 16, 5); }, DatabaseGeometryError},
        {"page size 40", [](auto& b) { StoreUInt16LE(b.data() + 14, 40); }, DatabaseGeometryError},
        {"page size 0", [](auto& b) { StoreUInt16LE(b.data() + 14, 0); }, DatabaseGeometryError},
        {"header size 100", [](auto& b) { StoreUInt16LE(b.data() + 4, 100); }, DatabaseGeometryError},
        {"negative page count", [](auto& b) { StoreInt32LE(b.data() + 18, -5); }, DatabaseGeometryError},
        {"page count past the file", [](auto& b) { StoreInt32LE(b.data() + 18, 1000); }, DatabaseGeometryError},
        {"sound", [](auto&) {}, 0},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string name = folder.File("geometry.zt3");
        CreateDatabase(name);
        std::vector<uint8_t> bytes = ReadFileBytes(name);
        c.damage(bytes);
        WriteFileBytes(name, bytes);
        EXPECT_EQ(OpenError(name), c.error) << c.name;
    }
    struct CreateCase {
        uint16_t pageSize;
        uint16_t extent;
        int32_t error;
    };
    const CreateCase creates[] = {
        {4096, 5, DatabaseGeometryError}, {4096, 0, 50028}, {40, 8, DatabaseGeometryError},
        {127, 4, DatabaseGeometryError},  {128, 4, 0},      {512, 8, 0},
    };
    for (const CreateCase& c : creates) {
        const std::string name = folder.File("create.zt3");
        EXPECT_EQ(NativeErrorOf([&] { CreateDatabase(name, c.pageSize, c.extent); }), c.error)
            << c.pageSize << "/" << c.extent;
    }
}

TEST(DamagedStorageTest, MapPagesAndPagesOutsideTheFileCannotBeFreed)
{
    ScratchFolder folder;
    const std::string name = folder.File("free.zt3");
    TRUVDiskPageManager manager({3, 1});
    manager.CreateDatabaseFile(name, 128, 4);  // 704 pages per map page, 2816 per interval
    for (int i = 0; i < 2900; ++i)
        manager.AllocatePageNo();
    const int32_t pageCount = manager.GetPageCount();
    const std::vector<uint8_t> before = ReadFileBytes(name);
    for (const int32_t pageNo : {0, 1, 2, 704, 1408, 2112, 2816, 2817, 2818, -1, pageCount, pageCount + 5})
        EXPECT_EQ(NativeErrorOf([&] { manager.FreePage(pageNo); }), 50001) << pageNo;
    EXPECT_EQ(ReadFileBytes(name), before) << "a refused free leaves every map as it was";
    manager.FreePage(2819);
    EXPECT_EQ(manager.AllocatePageNo(), 2819);
}

// A file grown by an engine that wrote the header before the new maps and
// died in between: the counted map pages are zeros.
TEST(DamagedStorageTest, CountedButUnwrittenMapPagesReadAsEmpty)
{
    ScratchFolder folder;
    const std::string name = folder.File("zeros.zt3");
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(name, 128, 4);
        while (manager.GetPageCount() < 2816)
            manager.AllocatePageNo();
        manager.GrowFile(4);  // header first, maps never written
    }
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, false);
    std::set<int32_t> handedOut;
    for (int i = 0; i < 10; ++i) {
        const int32_t pageNo = manager.AllocatePageNo();
        EXPECT_TRUE(pageNo > 2818 && handedOut.insert(pageNo).second) << pageNo;
    }
    manager.FreePage(*handedOut.begin());
    EXPECT_EQ(manager.AllocatePageNo(), *handedOut.begin());
}

TEST(DamagedStorageTest, InternalFileChainsThatLoopOrClaimTooMuchAreRefused)
{
    ScratchFolder folder;
    const std::string name = folder.File("chain.zt3");
    TRUVDiskPageManager manager({3, 1});
    manager.CreateDatabaseFile(name, 4096, 8);
    TRUVInternalDBFile file(&manager, nullptr, PageTypeIDTableList);
    file.CreateFile(SystemSessionID, OwnerIDTableList);
    file.SetSize(5000);
    std::memset(file.Data(), 7, 5000);
    file.WriteFile(SystemSessionID);
    manager.ApplyChanges(SystemSessionID);
    const int32_t first = file.FirstPageNo();
    const int32_t second = file.Pages().Items[1];

    const auto damage = [&](int32_t pageNo, int32_t offset, int32_t value) {
        TRUVPage* page = manager.GetPage(SystemSessionID, pageNo);
        StoreInt32LE(page->GetHeader() + offset, value);
        page->Dirty = true;
        manager.ReleasePage(page);
        manager.ApplyChanges(SystemSessionID);
    };
    const auto readError = [&] {
        TRUVInternalDBFile reader(&manager, nullptr, PageTypeIDTableList);
        reader.OpenFile(first, false);
        return NativeErrorOf([&] { reader.ReadFile(SystemSessionID); });
    };
    damage(second, 10, second);  // the second page's next is itself
    damage(first, PageHeaderSize + 4, 1 << 20);
    const int64_t peakBefore = MemoryManager.Peak();
    EXPECT_EQ(readError(), 10663);
    damage(first, PageHeaderSize + 4, 0x7FFFFFF0);
    damage(first, 10, first);  // and the first page's next is itself
    EXPECT_EQ(readError(), 10663);
    EXPECT_LE(MemoryManager.Peak() - std::max<int64_t>(peakBefore, MemoryManager.Allocated()), 2 << 20);
}

// Session A commits a page while session B holds its own changed copy of it:
// B's copy is left alone, and B's commit is refused rather than overwriting
// A's page with an image older than it.
TEST(DamagedStorageTest, ACommitNeverWritesIntoAnotherSessionsCopy)
{
    ScratchFolder folder;
    const std::string name = folder.File("sessions.zt3");
    CreateDatabase(name);
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, false);
    TRUVPage* created = manager.AddPage(1);
    std::memset(created->GetData(), 'o', 16);
    const int32_t pageNo = created->PageNo;
    manager.ReleasePage(created);
    manager.ApplyChanges(1);

    TRUVPage* a = manager.GetPage(1, pageNo);
    a->GetData()[0] = 'A';
    a->Dirty = true;
    manager.ReleasePage(a);  // A's change waits in A's session
    TRUVPage* b = manager.GetPage(2, pageNo);
    EXPECT_EQ(b->GetData()[0], 'o');
    b->GetData()[1] = 'B';
    b->Dirty = true;
    manager.ApplyChanges(1);
    EXPECT_EQ(b->GetData()[0], 'o') << "A's image was copied into B's buffer";
    EXPECT_EQ(b->GetData()[1], 'B') << "B's change vanished";
    manager.ReleasePage(b);
    EXPECT_EQ(NativeErrorOf([&] { manager.ApplyChanges(2); }), 20098);
    manager.CancelChanges(2);

    // A clean copy in use is not written into either; it is read again
    // before its next use.
    TRUVPage* c = manager.GetPage(3, pageNo);
    c->GetData()[0] = 'C';
    c->Dirty = true;
    manager.ReleasePage(c);
    TRUVPage* reader = manager.GetPage(2, pageNo);
    EXPECT_EQ(reader->GetData()[0], 'A');
    manager.ApplyChanges(3);
    EXPECT_EQ(reader->GetData()[0], 'A') << "a commit wrote into a page in use";
    manager.ReleasePage(reader);
    reader = manager.GetPage(2, pageNo);
    EXPECT_EQ(reader->GetData()[0], 'C');
    manager.ReleasePage(reader);
}

TEST(DamagedStorageTest, ReadOnlyOpenersInTwoProcessesExcludeEachOther)
{
    ScratchFolder folder;
    const std::string name = folder.File("readers.zt3");
    CreateDatabase(name);
    Signal locked;
    Signal done;
    const pid_t child = StartChild([&] {
        TRUVDatabaseFile file;
        uint8_t access = DatabaseAccessReadOnly;
        uint8_t share = DatabaseShareShared;
        file.OpenFile(name, access, share);
        const bool got = file.LockByte(300, 1);
        locked.Send();
        done.Wait();
        return got ? 0 : 1;
    });
    locked.Wait();
    TRUVDatabaseFile file;
    uint8_t access = DatabaseAccessReadOnly;
    uint8_t share = DatabaseShareShared;
    file.OpenFile(name, access, share);
    EXPECT_FALSE(file.LockByte(300, 1)) << "two read-only openers held the same lock byte";
    EXPECT_TRUE(file.LockByte(301, 1));
    done.Send();
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_TRUE(file.LockByte(300, 1));
}

// ------------------------------------------------------------ kill test

int gOperationsLeft = -1;
int gOperationsSeen = 0;

void KillAtOperation(const TRUVFileOperation&)
{
    ++gOperationsSeen;
    if (gOperationsLeft >= 0 && --gOperationsLeft < 0)
        ::raise(SIGKILL);
}

void FillPage(std::vector<uint8_t>& data, int32_t pageNo)
{
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(pageNo * 31 + int32_t(i));
}

// In the child: allocate pages from the snapshot's end on, fill each with its
// pattern and report it; every third page is given back again. Reports go
// through the pipe as int32 numbers (negative: freed).
int AllocationRun(const std::string& name, int writeFd, int count)
{
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, false);
    std::vector<uint8_t> data(size_t(manager.PageSize - PageHeaderSize));
    for (int i = 0; i < count; ++i) {
        const int32_t pageNo = manager.AllocatePageNo();
        FillPage(data, pageNo);
        manager.WritePagePart(data.data(), pageNo, int32_t(data.size()), 0);
        (void)!::write(writeFd, &pageNo, sizeof pageNo);
        if (i % 3 == 2) {
            // Reported before the free: a page whose free was cut off is
            // neither kept nor given back for sure.
            const int32_t freed = -pageNo - 1;
            (void)!::write(writeFd, &freed, sizeof freed);
            manager.FreePage(pageNo);
        }
    }
    return 0;
}

// In the child: a transaction's run of new pages through the page store
// (the road that grows the file ahead of the pages), each filled with its
// pattern and reported, then its commit. kRunFinished follows the commit.
int TransactionRun(const std::string& name, int writeFd, int count)
{
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, false);
    std::vector<uint8_t> data(size_t(manager.PageSize - PageHeaderSize));
    for (int i = 0; i < count; ++i) {
        TRUVPage* page = manager.AddPage(1);
        const int32_t pageNo = page->PageNo;
        FillPage(data, pageNo);
        std::memcpy(page->GetData(), data.data(), data.size());
        manager.ReleasePage(page);
        (void)!::write(writeFd, &pageNo, sizeof pageNo);
    }
    manager.ApplyChanges(1);
    return 0;
}

using ChildRun = int (*)(const std::string& name, int writeFd, int count);

constexpr int32_t kRunFinished = INT32_MIN;

struct RunResult {
    bool finished = false;
    int status = 0;
    int32_t operations = 0;
    std::set<int32_t> kept;  // pages allocated, filled and not given back
};

// Runs AllocationRun in a child killed before its operation number killAt
// (counted from 0; -1: never).
RunResult RunChild(const std::string& name, int killAt, int count, ChildRun run = &AllocationRun)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = StartChild([&] {
        ::close(fds[0]);
        gOperationsLeft = killAt;
        gOperationsSeen = 0;
        SetFileOperationHook(&KillAtOperation);
        run(name, fds[1], count);
        const int32_t tail[2] = {kRunFinished, gOperationsSeen};
        (void)!::write(fds[1], tail, sizeof tail);
        return 0;
    });
    ::close(fds[1]);
    RunResult result;
    int32_t value;
    while (::read(fds[0], &value, sizeof value) == sizeof value) {
        if (value == kRunFinished) {
            result.finished = ::read(fds[0], &result.operations, sizeof value) == sizeof value;
        } else if (value >= 0) {
            result.kept.insert(value);
        } else {
            result.kept.erase(-value - 1);
        }
    }
    ::close(fds[0]);
    result.status = WaitChild(pid);
    return result;
}

// filled: the kept pages hold their patterns (else only their numbers are
// checked: counted, and never handed out again).
void CheckAfterKill(const std::string& name, const std::set<int32_t>& kept, int killAt, bool filled = true)
{
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    ASSERT_EQ(NativeErrorOf([&] { manager.OpenDatabaseFile(name, readOnly, false, false); }), 0) << killAt;
    std::vector<uint8_t> expected(size_t(manager.PageSize - PageHeaderSize));
    std::vector<uint8_t> actual(expected.size());
    const int32_t pageCount = manager.GetPageCount();
    for (const int32_t pageNo : kept) {
        ASSERT_LT(pageNo, pageCount) << "kill " << killAt;
        if (!filled)
            continue;
        FillPage(expected, pageNo);
        manager.ReadPagePart(actual.data(), pageNo, int32_t(actual.size()), 0);
        ASSERT_EQ(actual, expected) << "page " << pageNo << ", kill " << killAt;
    }
    std::vector<int32_t> fresh;
    ASSERT_EQ(NativeErrorOf([&] {
                  for (int i = 0; i < 6; ++i)
                      fresh.push_back(manager.AllocatePageNo());
                  for (const int32_t pageNo : fresh)
                      manager.FreePage(pageNo);
              }),
              0)
        << "kill " << killAt;
    for (const int32_t pageNo : fresh)
        ASSERT_EQ(kept.count(pageNo), 0u) << "a kept page handed out again, kill " << killAt;
}

// Every write, resize and sync of a run that crosses a map page boundary
// (704 pages at 128-byte pages) and starts a new interval (2816 pages).
TEST(DamagedStorageTest, AChildKilledBeforeAnyWriteLeavesAWorkingFile)
{
    ScratchFolder folder;
    for (const int32_t boundary : {704, 2816}) {
        const std::string snapshot = folder.File("snapshot.zt3");
        {
            TRUVDiskPageManager manager({3, 1});
            manager.CreateDatabaseFile(snapshot, 128, 4);
            while (manager.GetPageCount() < boundary - 5)
                manager.AllocatePageNo();
        }
        const std::string work = folder.File("work.zt3");
        constexpr int kPages = 15;
        std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
        const RunResult whole = RunChild(work, -1, kPages);
        ASSERT_TRUE(whole.finished && whole.status == 0) << "the run without a kill failed";
        const int operations = whole.operations;
        ASSERT_GT(operations, 3 * kPages);
        CheckAfterKill(work, whole.kept, -1);
        for (int killAt = 0; killAt < operations; ++killAt) {
            std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
            const RunResult run = RunChild(work, killAt, kPages);
            ASSERT_TRUE(!run.finished && run.status == 98) << "the child was not killed at " << killAt;
            CheckAfterKill(work, run.kept, killAt);
        }
    }
}

// After a child's transaction run: the file opens, every page the child was
// handed stays counted and in use (a fresh allocation never gets one), and
// once its commit is through each holds its pattern and the file ends right
// after the last page, as single growths leave it.
void CheckAfterTransactionKill(const std::string& name, const RunResult& run, int killAt)
{
    if (run.finished) {
        TRUVDiskPageManager manager({3, 1});
        bool readOnly = false;
        ASSERT_EQ(NativeErrorOf([&] { manager.OpenDatabaseFile(name, readOnly, false, false); }), 0);
        const int32_t pageCount = manager.GetPageCount();
        EXPECT_EQ(manager.DatabaseFile.GetSize(), manager.FirstPageOffset + int64_t(pageCount) * manager.PageSize);
        ASSERT_FALSE(run.kept.empty());
        EXPECT_EQ(pageCount, *run.kept.rbegin() + 1);
        EXPECT_EQ(manager.FreeSpace()->GetFreePageCount(), 0);
    }
    CheckAfterKill(name, run.kept, killAt, run.finished);
}

// A transaction's run of new pages grows the file several pages at once
// after its first few growths, stops each growth at the end of a map page,
// and its commit gives back the pages it did not use. Killed before each
// write, resize and sync of the run and of its commit (page size 128: map
// pages of 704 pages, intervals of 2816), the file always opens and never
// hands a page of the run out twice.
TEST(DamagedStorageTest, AChildKilledInARunOfTransactionPagesLeavesAWorkingFile)
{
    ScratchFolder folder;
    for (const int32_t boundary : {704, 2816}) {
        const std::string snapshot = folder.File("snapshot.zt3");
        {
            TRUVDiskPageManager manager({3, 1});
            manager.CreateDatabaseFile(snapshot, 128, 4);
            while (manager.GetPageCount() < boundary - 40)
                manager.AllocatePageNo();
        }
        const std::string work = folder.File("work.zt3");
        constexpr int kPages = 75;
        std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
        const RunResult whole = RunChild(work, -1, kPages, &TransactionRun);
        ASSERT_TRUE(whole.finished && whole.status == 0) << "the run without a kill failed";
        ASSERT_EQ(whole.kept.size(), size_t(kPages));
        EXPECT_GT(*whole.kept.rbegin(), boundary) << "the run must cross the boundary";
        // Far fewer operations than one growth (3-4 operations) a page.
        const int operations = whole.operations;
        EXPECT_LT(operations, 2 * kPages);
        CheckAfterTransactionKill(work, whole, -1);
        for (int killAt = 0; killAt < operations; ++killAt) {
            std::filesystem::copy_file(snapshot, work, std::filesystem::copy_options::overwrite_existing);
            const RunResult run = RunChild(work, killAt, kPages, &TransactionRun);
            ASSERT_TRUE(!run.finished && run.status == 98) << "the child was not killed at " << killAt;
            CheckAfterTransactionKill(work, run, killAt);
        }
    }
}

}  // namespace
}  // namespace ruv

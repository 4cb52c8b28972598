// Tests of the database file format and the disk page manager: the header
// checked by an independent reader (Python struct), the signature scan,
// addressing, page parts, encryption and the free-space maps.
#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <thread>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

void SetPassword(TRUVCryptoInfo& info, const char* password, uint8_t algorithm = craRijndael_128)
{
    info.Password.Assign(password);
    info.CryptoAlgorithm = algorithm;
    info.CryptoMode = acmCBC;
}

TEST(DatabaseFileFormatTest, HeaderDecodesWithAnIndependentReader)
{
    ScratchFolder folder;
    const std::string name = folder.File("header.zt3");
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(name, 4096, 8);
        manager.IncrementChangeCounter();
        manager.IncrementChangeCounter();
    }
    const std::string out = PythonRun(
        "import struct\n"
        "b = open(\"" + name + "\", \"rb\").read()\n"
        "sig, hs, ver, ps, ext, pc, cc = struct.unpack_from(\"<4sHdHHii\", b, 0)\n"
        "extra, = struct.unpack_from(\"<H\", b, hs)\n"
        "crypto = b[26:294]\n"
        "print(sig.decode(), hs, ver, ps, ext, pc, cc, extra, len(b), sum(crypto))\n");
    EXPECT_EQ(out, "ACS2 294 4.1 4096 8 3 2 2 " + std::to_string(298 + 3 * 4096) + " 0\n");
}

TEST(DatabaseFileFormatTest, HeaderGoldenBytes)
{
    TRUVDatabaseHeader header;
    std::memcpy(header.Signature, DatabaseSignature(), 4);
    header.PageCount = 0x01020304;
    header.ChangeCounter = -2;
    uint8_t bytes[DatabaseHeaderSize];
    header.Write(bytes);
    const uint8_t golden[26] = {'A', 'C', 'S', '2', 0x26, 0x01,                          // signature, 294
                                0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x10, 0x40,          // 4.1
                                0x00, 0x10, 0x08, 0x00,                                  // 4096, 8
                                0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF};        // counts
    EXPECT_EQ(std::memcmp(bytes, golden, sizeof golden), 0);
    const TRUVDatabaseHeader back = TRUVDatabaseHeader::Read(bytes);
    EXPECT_EQ(back.PageCount, 0x01020304);
    EXPECT_EQ(back.ChangeCounter, -2);
    EXPECT_DOUBLE_EQ(back.Version, 4.1);
}

TEST(DatabaseFileFormatTest, EmbeddedDatabaseIsFoundAndAddressed)
{
    ScratchFolder folder;
    const std::string plain = folder.File("plain.zt3");
    int32_t pageNo = 0;
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(plain, 4096, 8);
        TRUVPage* page = manager.AddPage(SystemSessionID);
        pageNo = page->PageNo;
        std::memcpy(page->GetData(), "payload", 7);
        manager.ReleasePage(page);
        manager.ApplyChanges(SystemSessionID);
    }
    const std::string database = FileBytes(plain);
    // Offsets: well inside the first chunk, across the first chunk border
    // (the signature starts 2 bytes before byte 65535), and further on.
    for (int64_t offset : {int64_t(70000), int64_t(65533), int64_t(131068)}) {
        std::string junk(size_t(offset), 'q');
        junk.replace(100, 4, std::string("ACS") + "2");  // a stray signature without a header
        const std::string host = folder.File("host" + std::to_string(offset));
        WriteFileBytes(host, junk + database);
        TRUVDiskPageManager manager({3, 1});
        EXPECT_TRUE(manager.FileContainsDatabase(host));
        bool readOnly = false;
        manager.OpenDatabaseFile(host, readOnly, false, false);
        EXPECT_EQ(manager.HeaderOffset, offset);
        EXPECT_EQ(manager.StateLockOffset, 296);
        EXPECT_EQ(manager.FirstPageOffset, offset + 298);
        TRUVPage* page = manager.GetPage(1, pageNo);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(page->GetData()), 7), "payload");
        manager.ReleasePage(page);
        manager.CloseDatabase();
        manager.RemoveEmbeddedDatabase(host);
        EXPECT_EQ(FileBytes(host), junk);
    }
}

TEST(DatabaseFileFormatTest, InvalidVersionAtStartIsSkippedAndErrorsReported)
{
    ScratchFolder folder;
    const std::string plain = folder.File("plain.zt3");
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(plain, 4096, 8);
    }
    std::string database = FileBytes(plain);
    std::string broken = database;
    uint8_t version[8];
    StoreDoubleLE(version, 200.0);
    broken.replace(6, 8, reinterpret_cast<char*>(version), 8);
    const std::string twice = folder.File("twice.zt3");
    WriteFileBytes(twice, broken + database);
    TRUVDiskPageManager manager({3, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(twice, readOnly, false, false);
    EXPECT_EQ(manager.HeaderOffset, int64_t(broken.size()));
    EXPECT_EQ(NativeErrorOf([&] { manager.OpenDatabaseFile(twice, readOnly, false, false); }), 10462);
    manager.CloseDatabase();

    const std::string alone = folder.File("alone.zt3");
    WriteFileBytes(alone, broken);
    EXPECT_EQ(NativeErrorOf([&] { manager.OpenDatabaseFile(alone, readOnly, false, false); }), 11289);
    EXPECT_EQ(manager.GetPageOffset(2), manager.FirstPageOffset + 2 * 4096);
    EXPECT_EQ(NativeErrorOf([&] { manager.GetPageOffset(-1); }), 10471);
}

TEST(DiskPageManagerTest, PagePartsAndPageCount)
{
    ScratchFolder folder;
    const std::string name = folder.File("parts.zt3");
    TRUVDiskPageManager manager({3, 1});
    manager.CreateDatabaseFile(name, 4096, 8);
    TRUVPage* page = manager.AddPage(1);
    const int32_t pageNo = page->PageNo;
    EXPECT_EQ(pageNo, 3);
    EXPECT_EQ(GetPageTypeOf(page->GetHeader()), PageTypeIDEmpty);
    manager.ReleasePage(page);
    manager.ApplyChanges(1);

    uint8_t header[PageHeaderSize];
    std::memset(header, 0x5A, sizeof header);
    const std::string before = FileBytes(name);
    manager.WritePagePart(header, pageNo, PageHeaderSize, -PageHeaderSize);
    const std::string after = FileBytes(name);
    const size_t start = size_t(manager.GetPageOffset(pageNo));
    EXPECT_EQ(after.substr(start, 40), std::string(40, 0x5A));
    EXPECT_EQ(after.substr(0, start), before.substr(0, start));
    EXPECT_EQ(after.substr(start + 40), before.substr(start + 40));
    uint8_t back[4];
    manager.ReadPagePart(back, pageNo, 4, -PageHeaderSize);
    EXPECT_EQ(back[0], 0x5A);
    EXPECT_EQ(NativeErrorOf([&] { manager.ReadPagePart(back, pageNo, 4, 4054); }), 10476);
    EXPECT_EQ(NativeErrorOf([&] { manager.WritePagePart(back, pageNo, 4, 4054); }), 10477);

    manager.GrowFile(5);
    EXPECT_EQ(manager.GetPageCount(), 9);
    manager.SetPageCount(5);
    EXPECT_EQ(manager.GetPageCount(), 6);
    EXPECT_EQ(int64_t(FileBytes(name).size()), manager.FirstPageOffset + 6 * 4096);
}

TEST(DiskPageManagerTest, TheCacheAndTheChangedPagesKeepTheirBytesWhateverThePageSize)
{
    ScratchFolder folder;
    const int32_t savedCache = DefaultPageCacheSize;
    const int32_t savedLimit = DefaultSessionPageLimit;
    DefaultPageCacheSize = 4096;
    DefaultSessionPageLimit = 4096;
    struct Case {
        int32_t pageSize, cache, limit;
    };
    // Pages up to the default memory page size keep the counts; larger
    // ones keep the bytes of 4,096 such pages.
    for (const Case& c : {Case{1024, 4096, 4096}, Case{4096, 4096, 4096}, Case{30000, 559, 559},
                          Case{32768, 512, 512}, Case{65535, 256, 256}}) {
        SCOPED_TRACE(c.pageSize);
        const std::string name = folder.File("fit" + std::to_string(c.pageSize) + ".zt3");
        {
            TRUVDiskPageManager manager({3, 1});
            manager.CreateDatabaseFile(name, c.pageSize, 8);
            EXPECT_EQ(manager.CacheCapacity, c.cache);
            EXPECT_EQ(manager.SessionPageLimit, c.limit);
        }
        TRUVDiskPageManager manager({3, 1});
        bool readOnly = false;
        manager.OpenDatabaseFile(name, readOnly, false, false);
        EXPECT_EQ(manager.CacheCapacity, c.cache);
        EXPECT_EQ(manager.SessionPageLimit, c.limit);
        manager.CloseDatabase();
        // Counts its owner set stay as set.
        manager.CacheCapacity = 7;
        manager.SessionPageLimit = 3;
        manager.OpenDatabaseFile(name, readOnly, false, false);
        EXPECT_EQ(manager.CacheCapacity, 7);
        EXPECT_EQ(manager.SessionPageLimit, 3);
    }
    // A small cache is not fitted below 30 pages, nor a small limit below 16.
    DefaultPageCacheSize = 30;
    DefaultSessionPageLimit = 64;
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(folder.File("small.zt3"), 32768, 8);
        EXPECT_EQ(manager.CacheCapacity, 30);
        EXPECT_EQ(manager.SessionPageLimit, 16);
    }
    DefaultPageCacheSize = savedCache;
    DefaultSessionPageLimit = savedLimit;
}

TEST(DiskPageManagerTest, EncryptedPagesNeedTheRightKey)
{
    ScratchFolder folder;
    const std::string name = folder.File("secret.zt3");
    int32_t pageNo = 0;
    {
        TRUVDiskPageManager manager({3, 1});
        SetPassword(manager.CryptoInfo, "right horse");
        manager.CreateDatabaseFile(name, 4096, 8);
        TRUVPage* page = manager.AddPage(1);
        pageNo = page->PageNo;
        std::memcpy(page->GetData(), "confidential", 12);
        manager.ReleasePage(page);
        manager.ApplyChanges(1);
    }
    const std::string bytes = FileBytes(name);
    EXPECT_EQ(bytes.find("confidential"), std::string::npos);
    EXPECT_EQ(uint8_t(bytes[286]), craRijndael_128);
    {
        TRUVDiskPageManager wrong({3, 1});
        wrong.CryptoInfo.Password.Assign("wrong horse");
        bool readOnly = false;
        EXPECT_EQ(NativeErrorOf([&] { wrong.OpenDatabaseFile(name, readOnly, false, false); }), 10712);
    }
    {
        TRUVDiskPageManager unchecked({3, 1});
        unchecked.CryptoInfo.Password.Assign("wrong horse");
        bool readOnly = false;
        EXPECT_NO_THROW(unchecked.OpenDatabaseFile(name, readOnly, true, false));
    }
    TRUVDiskPageManager right({3, 1});
    right.CryptoInfo.Password.Assign("right horse");
    bool readOnly = false;
    right.OpenDatabaseFile(name, readOnly, false, false);
    EXPECT_EQ(right.CryptoInfo.CryptoAlgorithm, craRijndael_128);
    EXPECT_EQ(right.CryptoInfo.CryptoMode, acmCBC);
    TRUVPage* page = right.GetPage(1, pageNo);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page->GetData()), 12), "confidential");
    right.ReleasePage(page);
}

// Writes of database pages (past the header) a commit made.
struct CommitPageWrite {
    int64_t Offset;
    int64_t Count;
};
std::vector<CommitPageWrite>* commitPageWrites = nullptr;

void NoteCommitPageWrite(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Write && operation.Offset > 0 && commitPageWrites != nullptr)
        commitPageWrites->push_back({operation.Offset, operation.Count});
}

// Syncs of any file the store asked for, in order.
int fileSyncs = 0;

void CountFileSync(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Sync)
        ++fileSyncs;
}

// A store that syncs only at its close: its commits and flushes ask the disk
// for nothing, its close syncs the file once, and what it wrote reads back.
// The default store syncs at every commit.
TEST(DiskPageManagerTest, AStoreThatSyncsOnlyAtCloseSyncsOnceWhenItCloses)
{
    for (const bool onlyAtClose : {false, true}) {
        SCOPED_TRACE(onlyAtClose ? "only at close" : "at every commit");
        ScratchFolder folder;
        const std::string name = folder.File("once.zt3");
        int32_t pageNo = -1;
        {
            TRUVDiskPageManager manager({3, 1});
            manager.CreateDatabaseFile(name, 4096, 8);
            manager.SyncOnlyAtClose = onlyAtClose;
            fileSyncs = 0;
            SetFileOperationHook(&CountFileSync);
            for (int round = 0; round < 3; ++round) {
                TRUVPage* page = manager.AddPage(1);
                pageNo = page->PageNo;
                std::snprintf(reinterpret_cast<char*>(page->GetData()), 32, "round %d", round);
                page->Dirty = true;
                manager.ReleasePage(page);
                manager.ApplyChanges(1);
                manager.Flush();
            }
            const int beforeClose = fileSyncs;
            manager.CloseDatabase();
            SetFileOperationHook(nullptr);
            if (onlyAtClose) {
                EXPECT_EQ(beforeClose, 0);
                EXPECT_EQ(fileSyncs, 1);
            } else {
                EXPECT_GE(beforeClose, 3);
            }
        }
        TRUVDiskPageManager other({3, 1});
        bool readOnly = false;
        other.OpenDatabaseFile(name, readOnly, false, false);
        TRUVPage* page = other.GetPage(2, pageNo);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(page->GetData())), "round 2");
        other.ReleasePage(page);
    }
}

// A store opened on a file syncs at its close only when something was
// written since it opened: one that read pages closes without asking the
// disk for anything, one that committed (with syncs at commits or only at
// the close) syncs, and a page it wrote reads back.
TEST(DiskPageManagerTest, AStoreThatWroteNothingClosesWithoutASync)
{
    ScratchFolder folder;
    const std::string name = folder.File("reader.zt3");
    int32_t pageNo = -1;
    {
        TRUVDiskPageManager manager({3, 1});
        manager.CreateDatabaseFile(name, 4096, 8);
        TRUVPage* page = manager.AddPage(1);
        pageNo = page->PageNo;
        std::snprintf(reinterpret_cast<char*>(page->GetData()), 32, "made");
        page->Dirty = true;
        manager.ReleasePage(page);
        manager.ApplyChanges(1);
        manager.CloseDatabase();
    }
    const struct {
        const char* what;
        bool write;
        bool onlyAtClose;
        int closeSyncs;
    } cases[] = {
        {"read only", false, false, 0},
        {"read only, syncing only at close", false, true, 0},
        {"a commit", true, false, 1},
        {"a commit, syncing only at close", true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TRUVDiskPageManager manager({3, 1});
        bool readOnly = false;
        manager.OpenDatabaseFile(name, readOnly, false, false);
        ASSERT_FALSE(readOnly);
        manager.SyncOnlyAtClose = c.onlyAtClose;
        TRUVPage* page = manager.GetPage(2, pageNo);
        if (c.write) {
            std::snprintf(reinterpret_cast<char*>(page->GetData()), 32, "%s", c.what);
            page->Dirty = true;
        }
        manager.ReleasePage(page);
        if (c.write) {
            manager.ApplyChanges(2);
            manager.Flush();
        }
        fileSyncs = 0;
        SetFileOperationHook(&CountFileSync);
        manager.CloseDatabase();
        SetFileOperationHook(nullptr);
        // A store syncing at every commit has synced what it wrote already,
        // so its close may skip; one syncing only at close must sync.
        if (c.write && !c.onlyAtClose) {
            EXPECT_LE(fileSyncs, 1);
        } else {
            EXPECT_EQ(fileSyncs, c.closeSyncs);
        }
        TRUVDiskPageManager other({3, 1});
        other.OpenDatabaseFile(name, readOnly, false, false);
        TRUVPage* read = other.GetPage(2, pageNo);
        if (c.write) {
            EXPECT_EQ(std::string(reinterpret_cast<char*>(read->GetData())), c.what);
        }
        other.ReleasePage(read);
        other.CloseDatabase();
    }
}

TEST(DiskPageManagerTest, ACommitWritesEachRunOfConsecutivePagesInOneWrite)
{
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        ScratchFolder folder;
        const std::string name = folder.File("runs.zt3");
        TRUVDiskPageManager manager({3, 1});
        if (encrypted)
            SetPassword(manager.CryptoInfo, "runs");
        manager.CreateDatabaseFile(name, 4096, 8);
        for (int32_t i = 0; i < 48; ++i) {
            TRUVPage* page = manager.AddPage(1);
            ASSERT_EQ(page->PageNo, 3 + i);
            manager.ReleasePage(page);
        }
        manager.ApplyChanges(1);
        // Changed, out of page order: 5-7 and 9 (gaps around 8 and 10), and
        // 11-46, more pages than one write takes.
        std::vector<int32_t> changed = {9, 7, 5, 6};
        for (int32_t n = 46; n >= 11; --n)
            changed.push_back(n);
        for (const int32_t n : changed) {
            TRUVPage* page = manager.GetPage(2, n);
            std::snprintf(reinterpret_cast<char*>(page->GetData()), 32, "page %d changed", int(n));
            page->Dirty = true;
            manager.ReleasePage(page);
        }
        std::vector<CommitPageWrite> writes;
        commitPageWrites = &writes;
        SetFileOperationHook(&NoteCommitPageWrite);
        manager.ApplyChanges(2);
        SetFileOperationHook(nullptr);
        commitPageWrites = nullptr;
        ASSERT_EQ(TRUVDiskPageManager::MaxPagesPerWrite, 32u);
        const std::vector<std::pair<int32_t, int32_t>> runs = {{5, 3}, {9, 1}, {11, 32}, {43, 4}};
        ASSERT_EQ(writes.size(), runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(writes[i].Offset, manager.GetPageOffset(runs[i].first)) << "write " << i;
            EXPECT_EQ(writes[i].Count, int64_t(runs[i].second) * 4096) << "write " << i;
        }
        // Each page's bytes are its image, enciphered on its own.
        const std::vector<uint8_t> file = ReadFileBytes(name);
        for (int32_t n = 3; n <= 50; ++n) {
            TRUVPage* page = manager.GetPage(3, n);
            std::vector<uint8_t> image(page->Buffer, page->Buffer + 4096);
            manager.ReleasePage(page);
            if (encrypted)
                manager.Encrypt(image.data(), 4096);
            const size_t at = size_t(manager.GetPageOffset(n));
            ASSERT_LE(at + 4096, file.size());
            EXPECT_TRUE(std::equal(image.begin(), image.end(), file.begin() + std::ptrdiff_t(at))) << "page " << n;
        }
        // Another store reads them.
        manager.CloseDatabase();
        TRUVDiskPageManager other({3, 1});
        if (encrypted)
            other.CryptoInfo.Password.Assign("runs");
        bool readOnly = false;
        other.OpenDatabaseFile(name, readOnly, false, false);
        for (int32_t n = 3; n <= 50; ++n) {
            TRUVPage* page = other.GetPage(1, n);
            const std::string text(reinterpret_cast<const char*>(page->GetData()));
            other.ReleasePage(page);
            const bool wasChanged = std::find(changed.begin(), changed.end(), n) != changed.end();
            if (wasChanged) {
                EXPECT_EQ(text, "page " + std::to_string(n) + " changed");
            } else {  // empty, or random bytes in an encrypted file
                EXPECT_NE(text.rfind("page ", 0), 0u) << "page " << n;
            }
        }
    }
}

// Writes "page N round R" into each page of pageNos in a store of a child
// process and commits, as another program would; true when the child ended
// well.
bool CommitInAnotherProcess(const std::string& name, const char* password, const std::vector<int32_t>& pageNos,
                            int round)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        int status = 0;
        try {
            TRUVDiskPageManager other({3, 1});
            if (password != nullptr)
                other.CryptoInfo.Password.Assign(password);
            bool readOnly = false;
            other.OpenDatabaseFile(name, readOnly, false, false);
            for (const int32_t n : pageNos) {
                TRUVPage* page = other.GetPage(1, n);
                std::snprintf(reinterpret_cast<char*>(page->GetData()), 40, "page %d round %d", int(n), round);
                page->Dirty = true;
                other.ReleasePage(page);
            }
            other.ApplyChanges(1);
            other.CloseDatabase();
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    int status = -1;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pages read ahead in runs give what reading each page on its own gives:
// plain and enciphered, with another process committing between the
// read-ahead and the fetches (to pages read ahead and others), with the
// session's own changed page left as it is, pages past the file's end
// left out, and gaps in the wanted pages read over. The reference is a
// store opened afterwards that reads page by page.
TEST(DiskPageManagerTest, PagesReadAheadGiveWhatReadingEachPageGives)
{
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted" : "plain");
        const char* password = encrypted ? "ahead" : nullptr;
        ScratchFolder folder;
        const std::string name = folder.File("ahead.zt3");
        constexpr int32_t kPages = 60;
        {
            TRUVDiskPageManager creator({3, 1});
            if (encrypted)
                SetPassword(creator.CryptoInfo, password);
            creator.CreateDatabaseFile(name, 4096, 8);
            for (int32_t i = 0; i < kPages; ++i) {
                TRUVPage* page = creator.AddPage(1);
                std::snprintf(reinterpret_cast<char*>(page->GetData()), 40, "page %d round 0", int(page->PageNo));
                creator.ReleasePage(page);
            }
            creator.ApplyChanges(1);
            creator.CloseDatabase();
        }
        TRUVDiskPageManager reader({3, 1});
        if (encrypted)
            reader.CryptoInfo.Password.Assign(password);
        bool readOnly = false;
        reader.OpenDatabaseFile(name, readOnly, false, false);
        reader.CacheCapacity = 200;  // reads up to 50 pages at once
        const int32_t last = reader.GetPageCount() - 1;
        // The session's own change of page 20, not committed.
        TRUVPage* own = reader.GetPage(1, 20);
        std::snprintf(reinterpret_cast<char*>(own->GetData()), 40, "own change");
        own->Dirty = true;
        reader.ReleasePage(own);
        // Page 9 cached before.
        reader.ReleasePage(reader.GetPage(1, 9));

        std::vector<int32_t> wanted;
        for (int32_t n = 3; n <= 40; ++n)
            if (n % 7 != 0)
                wanted.push_back(n);  // gaps of one page
        wanted.insert(wanted.end(), {50, 51, 52, last, last + 1, last + 40});
        reader.ReadAhead(1, wanted);
        for (const int32_t n : {3, 4, 5, 8, 10, 40, 50, 52})
            EXPECT_NE(reader.CachedPages().Find(n), nullptr) << "page " << n;
        for (const int32_t n : {7, 14, 45})
            EXPECT_EQ(reader.CachedPages().Find(n), nullptr) << "page " << n;  // not wanted

        ASSERT_TRUE(CommitInAnotherProcess(name, password, {4, 10, 41, 51}, 1));
        std::vector<std::string> seen(size_t(last + 1));
        const auto fetch = [&](int32_t n) {
            TRUVPage* page = reader.GetPage(1, n);
            seen[size_t(n)] = reinterpret_cast<const char*>(page->GetData());
            reader.ReleasePage(page);
        };
        for (int32_t n = 3; n <= 25; ++n)
            fetch(n);
        ASSERT_TRUE(CommitInAnotherProcess(name, password, {30, 31, 52}, 2));
        for (int32_t n = 26; n <= last; ++n)
            fetch(n);

        EXPECT_EQ(seen[20], "own change");
        reader.CancelChanges(1);
        TRUVDiskPageManager reference({3, 1});
        if (encrypted)
            reference.CryptoInfo.Password.Assign(password);
        reference.OpenDatabaseFile(name, readOnly, false, false);
        for (int32_t n = 3; n <= last; ++n) {
            if (n == 20)
                continue;
            TRUVPage* page = reference.GetPage(1, n);
            EXPECT_EQ(seen[size_t(n)], std::string(reinterpret_cast<const char*>(page->GetData()))) << "page " << n;
            reference.ReleasePage(page);
        }
        EXPECT_EQ(seen[10], "page 10 round 1");
        EXPECT_EQ(seen[52], "page 52 round 2");
        reference.CloseDatabase();
        reader.CloseDatabase();
    }
}

// Pages the store read from the file, of every kind, so far.
uint64_t PagesReadInProcess()
{
    const TRUVPageManager::TFetchCounts counts = TRUVPageManager::FetchCountsInProcess();
    uint64_t reads = 0;
    for (const uint64_t kind : counts.Reads)
        reads += kind;
    return reads;
}

// A walk that comes round over three times as many pages as the cache
// holds: with the cache admitting by frequency, the pages it kept are found
// at every round after the first (about a third of them); with plain
// recency none is. Beside the walk, at each page size: the cache never holds
// more pages than its capacity; index pages stay ahead of the walk's pages
// and a page read once goes first; a page the session changed stays its
// own, unsaved, however many pages the walk lets go; and pages another
// process commits are seen at their next fetch, kept or not.
TEST(DiskPageManagerTest, AWalkRoundMorePagesThanTheCacheHoldsFindsThePartTheCacheKept)
{
    TRUVPageManager::CountFetchesInProcess(true);
    struct CountsOff {
        ~CountsOff() { TRUVPageManager::CountFetchesInProcess(false); }
    } countsOff;
    for (const int32_t pageSize : {1024, 4096, 32768}) {
        for (const bool admits : {true, false}) {
            SCOPED_TRACE(std::to_string(pageSize) + (admits ? " by frequency" : " by recency"));
            ScratchFolder folder;
            const std::string name = folder.File("walk.zt3");
            constexpr int32_t kCache = 64, kWalk = 3 * kCache, kIndex = 8, kRounds = 5;
            int32_t first = 0;
            {
                TRUVDiskPageManager creator({3, 1});
                creator.CreateDatabaseFile(name, uint16_t(pageSize), 8);
                for (int32_t i = 0; i < kWalk + kIndex + 2; ++i) {
                    TRUVPage* page = creator.AddPage(1);
                    if (i == 0)
                        first = page->PageNo;
                    ASSERT_EQ(page->PageNo, first + i);
                    std::snprintf(reinterpret_cast<char*>(page->GetData()), 40, "page %d round 0", int(page->PageNo));
                    creator.ReleasePage(page);
                }
                creator.ApplyChanges(1);
                creator.CloseDatabase();
            }
            const int32_t indexFrom = first + kWalk, readOnce = indexFrom + kIndex, changed = readOnce + 1;
            TRUVDiskPageManager reader({3, 1});
            bool readOnly = false;
            reader.OpenDatabaseFile(name, readOnly, false, false);
            reader.CacheCapacity = kCache;
            reader.AdmitsByFrequency = admits;
            std::vector<std::string> seen(size_t(changed + 1));
            const auto fetch = [&](int32_t n, int how) {
                TRUVPage* page = reader.GetPage(1, n);
                seen[size_t(n)] = reinterpret_cast<const char*>(page->GetData());
                if (how == 1)
                    reader.ReleaseIndexPage(page);
                else if (how == 2)
                    reader.ReleaseReadOncePage(page);
                else
                    reader.ReleasePage(page);
                EXPECT_LE(reader.CachedPages().Count(), kCache) << "after page " << n;
            };
            // The session's own change, never committed.
            TRUVPage* own = reader.GetPage(1, changed);
            std::snprintf(reinterpret_cast<char*>(own->GetData()), 40, "own change");
            own->Dirty = true;
            reader.ReleasePage(own);
            std::vector<uint64_t> reads;
            for (int32_t round = 0; round < kRounds; ++round) {
                if (round == 3) {
                    ASSERT_TRUE(CommitInAnotherProcess(name, nullptr, {first, first + 1, first + kWalk - 1}, 1));
                }
                const uint64_t before = PagesReadInProcess();
                for (int32_t n = indexFrom; n < indexFrom + kIndex; ++n)
                    fetch(n, 1);
                for (int32_t n = first; n < first + kWalk; ++n) {
                    fetch(n, 0);
                    if (n == first + kWalk / 2)
                        fetch(readOnce, 2);
                    if ((n - first) % 8 == 7)  // as lookups pass their index
                        for (int32_t k = indexFrom; k < indexFrom + kIndex; ++k)
                            fetch(k, 1);
                }
                reads.push_back(PagesReadInProcess() - before);
                for (int32_t n = indexFrom; n < indexFrom + kIndex; ++n)
                    EXPECT_NE(reader.CachedPages().Find(n), nullptr) << "index page " << n << " round " << round;
                // Read once and gone before the walk's pages.
                EXPECT_EQ(reader.CachedPages().Find(readOnce), nullptr) << "round " << round;
                EXPECT_EQ(reader.CachedPages().Find(changed), nullptr);  // the session's, not the cache's
                for (const int32_t n : {first, first + 1, first + kWalk - 1})
                    EXPECT_EQ(seen[size_t(n)], "page " + std::to_string(n) + " round " + (round >= 3 ? "1" : "0"));
            }
            // The first round reads every page; later ones only the pages
            // not kept (the index pages stay cached from the first round).
            EXPECT_EQ(reads[0], uint64_t(kWalk + kIndex + 1));
            for (int32_t round = 1; round < kRounds; ++round) {
                // After the other process's commit every cached image is
                // read again at its next fetch (no table's test narrows it).
                if (round == 3)
                    continue;
                if (admits) {
                    EXPECT_LE(reads[size_t(round)], uint64_t(kWalk - kCache / 2 + 1)) << "round " << round;
                } else {
                    EXPECT_GE(reads[size_t(round)], uint64_t(kWalk + 1)) << "round " << round;
                }
            }
            TRUVPage* again = reader.GetPage(1, changed);
            EXPECT_STREQ(reinterpret_cast<const char*>(again->GetData()), "own change");
            reader.ReleasePage(again);
            reader.CancelChanges(1);
            reader.CloseDatabase();
        }
    }
}

// ------------------------------------------------------------ free space

class FreeSpaceTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        name_ = folder_.File("maps.zt3");
        if (GetParam())
            SetPassword(manager_.CryptoInfo, "maps");
        manager_.CreateDatabaseFile(name_, 4096, 8);
    }
    int32_t Allocate() { return manager_.AllocatePageNo(); }
    int32_t FreeCount() { return manager_.FreeSpace()->GetFreePageCount(); }
    int64_t FileSize() { return manager_.DatabaseFile.GetSize(); }
    // Closes the test's store and opens the file, shared, in another.
    void OpenInstead(TRUVDiskPageManager& store)
    {
        manager_.CloseDatabase();
        if (GetParam())
            store.CryptoInfo.Password.Assign("maps");
        bool readOnly = false;
        store.OpenDatabaseFile(name_, readOnly, false, false);
    }

    ScratchFolder folder_;
    std::string name_;
    TRUVDiskPageManager manager_{{3, 1}};
};

TEST_P(FreeSpaceTest, AllocationFreeingAndTruncation)
{
    EXPECT_EQ(manager_.FreeSpace()->BitsPerMapPage(), 32448);
    EXPECT_EQ(manager_.FreeSpace()->IntervalPages(), 259584);
    std::vector<int32_t> pages;
    for (int i = 0; i < 40; ++i)
        pages.push_back(Allocate());
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(pages[size_t(i)], 3 + i);
    EXPECT_EQ(manager_.GetPageCount(), 43);
    EXPECT_EQ(FreeCount(), 0);

    manager_.FreePage(10);
    manager_.FreePage(20);
    EXPECT_EQ(FreeCount(), 2);
    EXPECT_EQ(Allocate(), 10);  // freed pages are found again, lowest extent first
    EXPECT_EQ(Allocate(), 20);
    // Freeing the tail cuts the file down to the last page in use.
    for (int32_t page = 42; page >= 30; --page)
        if (page != 35)
            manager_.FreePage(page);
    EXPECT_EQ(manager_.GetPageCount(), 36);
    EXPECT_EQ(FileSize(), manager_.FirstPageOffset + 36 * 4096);
    manager_.FreePage(35);
    EXPECT_EQ(manager_.GetPageCount(), 30);
    EXPECT_EQ(NativeErrorOf([&] { manager_.FreePage(0); }), 50001);

    // The maps read back through a second store on the same file.
    TRUVDiskPageManager reopened({3, 1});
    OpenInstead(reopened);
    EXPECT_EQ(reopened.FreeSpace()->GetFreePageCount(), 0);
    EXPECT_EQ(reopened.AllocatePageNo(), 30);
    reopened.FreePage(5);
    EXPECT_EQ(reopened.FreeSpace()->GetFreePageCount(), 1);
    EXPECT_EQ(reopened.AllocatePageNo(), 5);
}

TEST_P(FreeSpaceTest, FullExtentClearsItsSgamBitWhenAPageIsFreed)
{
    for (int i = 0; i < 13; ++i)
        Allocate();  // pages 3..15: extents 0 and 1 full
    manager_.FreePage(9);
    // Extent 1 has room again, so the next allocation goes there.
    EXPECT_EQ(Allocate(), 9);
    for (int32_t page = 8; page < 16; ++page)
        manager_.FreePage(page);  // extent 1 empty: its GAM bit clears
    EXPECT_EQ(manager_.GetPageCount(), 8);
}

// A commit's pages freed together leave the file byte for byte as freeing
// them one after another does: extents emptied (GAM) and opened (SGAM), a
// page given twice, the free tail cut off; a refused page leaves the file as
// it was.
TEST_P(FreeSpaceTest, PagesFreedTogetherLeaveTheFileAsFreedOneByOne)
{
    for (int i = 0; i < 60; ++i)
        Allocate();  // pages 3..62
    manager_.CloseDatabase();
    const std::string together = folder_.File("together.zt3");
    std::filesystem::copy_file(name_, together);
    TRUVDiskPageManager single({3, 1}), batch({3, 1});
    for (auto [store, file] : {std::pair{&single, name_}, std::pair{&batch, together}}) {
        if (GetParam())
            store->CryptoInfo.Password.Assign("maps");
        bool readOnly = false;
        store->OpenDatabaseFile(file, readOnly, false, false);
    }
    std::vector<int32_t> freed = {20, 5, 33, 9, 20};
    for (int32_t page = 8; page < 16; ++page)
        freed.push_back(page);  // extent 1 empty
    for (int32_t page = 62; page >= 50; --page)
        if (page != 55)
            freed.push_back(page);
    for (const int32_t page : std::set<int32_t>(freed.begin(), freed.end()))
        single.FreePage(page);
    batch.FreePages(freed);
    EXPECT_EQ(single.GetPageCount(), 56);
    EXPECT_EQ(batch.GetPageCount(), 56);
    EXPECT_EQ(ReadFileBytes(together), ReadFileBytes(name_));
    const std::vector<uint8_t> before = ReadFileBytes(together);
    EXPECT_EQ(NativeErrorOf([&] { batch.FreePages({30, 0}); }), 50001);
    EXPECT_EQ(NativeErrorOf([&] { batch.FreePages({56, 31}); }), 50001);
    EXPECT_EQ(ReadFileBytes(together), before);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(batch.AllocatePageNo(), single.AllocatePageNo());
    EXPECT_EQ(batch.FreeSpace()->GetFreePageCount(), single.FreeSpace()->GetFreePageCount());
}

// Two stores on one file take turns: each allocation reads the header and
// the maps the other store has just written (one transfer for the header
// and the first maps), so no page is handed out twice and freed pages are
// found again, whichever store freed them.
TEST_P(FreeSpaceTest, TwoStoresTakingTurnsSeeEachOthersMaps)
{
    manager_.CloseDatabase();  // made exclusively: opened again shared
    TRUVDiskPageManager first({3, 1}), other({3, 1});
    for (TRUVDiskPageManager* store : {&first, &other}) {
        if (GetParam())
            store->CryptoInfo.Password.Assign("maps");
        bool readOnly = false;
        store->OpenDatabaseFile(name_, readOnly, false, false);
    }
    std::set<int32_t> used;
    for (int i = 0; i < 30; ++i) {
        TRUVDiskPageManager& store = i % 3 == 0 ? other : first;
        const int32_t page = store.AllocatePageNo();
        EXPECT_TRUE(used.insert(page).second) << "page " << page << " handed out twice";
    }
    EXPECT_EQ(*used.begin(), 3);
    EXPECT_EQ(*used.rbegin(), 32);
    other.FreePage(7);
    first.FreePage(12);
    EXPECT_EQ(first.AllocatePageNo(), 7);
    EXPECT_EQ(other.AllocatePageNo(), 12);
    EXPECT_EQ(other.AllocatePageNo(), 33);
    EXPECT_EQ(first.AllocatePageNo(), 34);
    EXPECT_EQ(first.FreeSpace()->GetFreePageCount(), 0);
    EXPECT_EQ(other.GetPageCount(), 35);
}

TEST_P(FreeSpaceTest, PageZeroAndTheHeaderReachTheFileTogetherAndTheLockBytesStay)
{
    // Page 0 (the first PFS page) follows the header, its lock-byte count
    // and the lock bytes; an allocation writes header and page 0 in one
    // write and must put back the lock bytes as they are.
    const uint8_t marks[2] = {0xA5, 0x5A};
    manager_.DatabaseFile.WriteBuffer(marks, 10462, DatabaseHeaderSize + 2, 2);
    for (int i = 0; i < 21; ++i)
        ASSERT_EQ(Allocate(), 3 + i);
    std::ifstream in(name_, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t first = size_t(DatabaseHeaderSize + 2 + 2);
    ASSERT_EQ(first, size_t(manager_.FirstPageOffset));
    ASSERT_EQ(file.size(), first + 24 * 4096);
    EXPECT_EQ(TRUVDatabaseHeader::Read(file.data()).PageCount, 24);
    EXPECT_EQ(LoadUInt16LE(file.data() + DatabaseHeaderSize), 2);
    EXPECT_EQ(file[DatabaseHeaderSize + 2], 0xA5);
    EXPECT_EQ(file[DatabaseHeaderSize + 3], 0x5A);
    std::vector<uint8_t> page(file.begin() + first, file.begin() + first + 4096);
    if (GetParam()) {  // enciphered as a whole image, then by the page transfer
        manager_.Decrypt(page.data(), 4096);
        manager_.Decrypt(page.data(), 4096);
    }
    const uint8_t mapHeader[PageHeaderSize] = {'A', 'C', 'S', 'P', 0, 0, 0, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                               0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(page.data(), mapHeader, PageHeaderSize), 0);
    for (int32_t k = PageHeaderSize; k < 4096; ++k)
        ASSERT_EQ(page[size_t(k)], k < PageHeaderSize + 3 ? 0xFF : 0) << "byte " << k;  // pages 0-23 in use
    // Another store of the file sees the same.
    TRUVDiskPageManager other({3, 1});
    OpenInstead(other);
    EXPECT_EQ(other.GetPageCount(), 24);
    EXPECT_EQ(other.FreeSpace()->GetFreePageCount(), 0);
    EXPECT_EQ(other.AllocatePageNo(), 24);
}

// Resizes of a database file (each growth makes one).
int fileResizesSeen = 0;

void CountFileResize(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Resize)
        ++fileResizesSeen;
}

// Adds count pages to session 1 of the store, each with its number in its
// data, and notes them in taken (false when one was handed out before).
bool AddNumberedPages(TRUVDiskPageManager& store, int count, std::set<int32_t>& taken)
{
    bool fresh = true;
    for (int i = 0; i < count; ++i) {
        TRUVPage* page = store.AddPage(1);
        StoreInt32LE(page->GetData(), page->PageNo);
        fresh = taken.insert(page->PageNo).second && fresh;
        store.ReleasePage(page);
    }
    return fresh;
}

// A transaction's run of new pages grows the file several pages at a time
// and keeps the ones it has not used yet; another store of the file that
// allocates and frees meanwhile never gets one of them, and the commit gives
// the unused ones back. Alone, the run leaves header, maps and file length
// exactly as single growths do.
TEST_P(FreeSpaceTest, ARunOfNewPagesGrowsTheFileAheadAndItsCommitGivesTheRestBack)
{
    manager_.CloseDatabase();  // made exclusively: opened again shared
    TRUVDiskPageManager mine({3, 1}), other({3, 1});
    for (TRUVDiskPageManager* store : {&mine, &other}) {
        if (GetParam())
            store->CryptoInfo.Password.Assign("maps");
        bool readOnly = false;
        store->OpenDatabaseFile(name_, readOnly, false, false);
    }
    std::set<int32_t> taken;
    fileResizesSeen = 0;
    SetFileOperationHook(&CountFileResize);
    EXPECT_TRUE(AddNumberedPages(mine, 100, taken));
    SetFileOperationHook(nullptr);
    EXPECT_LT(fileResizesSeen, 25) << "one growth a page";
    const int32_t kept = mine.FreeSpace()->ReservedCount();
    ASSERT_GT(kept, 0);
    // The other store sees the kept pages counted and in use.
    EXPECT_EQ(other.GetPageCount(), 103 + kept);
    EXPECT_EQ(other.FreeSpace()->GetFreePageCount(), 0);
    const int32_t othersPage = other.AllocatePageNo();
    EXPECT_EQ(othersPage, 103 + kept);
    EXPECT_TRUE(taken.insert(othersPage).second);
    EXPECT_TRUE(AddNumberedPages(mine, 150, taken));
    const int32_t othersSecond = other.AllocatePageNo();
    EXPECT_TRUE(taken.insert(othersSecond).second) << othersSecond;
    other.FreePage(othersPage);
    taken.erase(othersPage);
    EXPECT_TRUE(AddNumberedPages(mine, 30, taken));
    mine.ApplyChanges(1);
    EXPECT_EQ(mine.FreeSpace()->ReservedCount(), 0);
    // Given back: the pages after the last one in use are cut off, the ones
    // between the other store's page and the run's next growth are free.
    const int32_t last = *taken.rbegin();
    EXPECT_EQ(other.GetPageCount(), last + 1);
    EXPECT_EQ(other.DatabaseFile.GetSize(), other.FirstPageOffset + int64_t(last + 1) * 4096);
    std::vector<bool> used, maps;
    other.FreeSpace()->GetPageUse(used, maps);
    for (int32_t page = 3; page <= last; ++page)
        EXPECT_EQ(bool(used[size_t(page)]), taken.count(page) == 1) << "page " << page;
    const int32_t freeCount = other.FreeSpace()->GetFreePageCount();
    for (int i = 0; i < freeCount; ++i) {
        const int32_t page = other.AllocatePageNo();
        EXPECT_LT(page, last);
        EXPECT_TRUE(taken.insert(page).second) << page;
    }
    EXPECT_EQ(other.AllocatePageNo(), last + 1);
    // Every page of the run holds what it was given.
    for (int32_t page : taken) {
        if (page == othersSecond || page > last || page < 3)
            continue;
        if (used[size_t(page)]) {
            TRUVPage* read = other.GetPage(2, page);
            EXPECT_EQ(LoadInt32LE(read->GetData()), page);
            other.ReleasePage(read);
        }
    }
    mine.CloseDatabase();
    other.CloseDatabase();

    // Alone: the same file as as many single growths make, over a run long
    // enough to take the largest reservation and stop inside the next.
    constexpr int kRun = 2600;
    static_assert(kRun > 2 * TRUVDatabaseFreeSpaceManager::MaxReservedPages);
    ScratchFolder folder;
    const std::string single = folder.File("single.zt3"), ahead = folder.File("ahead.zt3");
    TRUVDiskPageManager singles({3, 1}), aheads({3, 1});
    for (TRUVDiskPageManager* store : {&singles, &aheads}) {
        if (GetParam())
            SetPassword(store->CryptoInfo, "maps");
        store->CreateDatabaseFile(store == &singles ? single : ahead, 4096, 8);
    }
    for (int i = 0; i < kRun; ++i)
        ASSERT_EQ(singles.AllocatePageNo(), 3 + i);
    std::set<int32_t> run;
    ASSERT_TRUE(AddNumberedPages(aheads, kRun, run));
    ASSERT_GT(aheads.FreeSpace()->ReservedCount(), 0);
    aheads.ApplyChanges(1);
    EXPECT_EQ(*run.begin(), 3);
    EXPECT_EQ(*run.rbegin(), kRun + 2);
    EXPECT_EQ(aheads.DatabaseFile.GetSize(), singles.DatabaseFile.GetSize());
    EXPECT_EQ(aheads.GetPageCount(), singles.GetPageCount());
    for (int32_t map = 0; map < 3; ++map) {
        std::vector<uint8_t> a(4096), b(4096);
        singles.ReadPagePart(a.data(), map, 4096, -PageHeaderSize);
        aheads.ReadPagePart(b.data(), map, 4096, -PageHeaderSize);
        if (GetParam()) {  // map pages are enciphered twice
            singles.Decrypt(a.data(), 4096);
            aheads.Decrypt(b.data(), 4096);
        }
        EXPECT_EQ(a, b) << "map page " << map;
    }
    if (!GetParam()) {  // header (but the commit's counter), lock bytes and maps byte for byte
        std::string a = FileBytes(single), b = FileBytes(ahead);
        const size_t span = size_t(singles.FirstPageOffset) + 3 * 4096;
        ASSERT_GE(a.size(), span);
        ASSERT_GE(b.size(), span);
        EXPECT_EQ(LoadInt32LE(reinterpret_cast<const uint8_t*>(b.data()) + 22),
                  LoadInt32LE(reinterpret_cast<const uint8_t*>(a.data()) + 22) + 1);
        a.replace(22, 4, 4, '\0');
        b.replace(22, 4, 4, '\0');
        EXPECT_TRUE(a.compare(0, span, b, 0, span) == 0);
    }
}

// The pages kept for a run and the map buffers belong to the store: a thread
// asking for the free pages (which gives the kept ones back) while another
// adds pages never makes a page go out twice or a map go wrong.
TEST_P(FreeSpaceTest, FreePageQuestionsFromAnotherThreadDuringARunOfNewPages)
{
    std::set<int32_t> taken;
    bool fresh = true;
    std::atomic<bool> adding{true};
    std::thread adder([&] {
        for (int i = 0; i < 30; ++i)
            fresh = AddNumberedPages(manager_, 20, taken) && fresh;
        adding = false;
    });
    int32_t errors = 0;
    int32_t questions = 0;
    while (adding || questions == 0) {
        errors += NativeErrorOf([&] { EXPECT_GE(manager_.FreeSpace()->GetFreePageCount(), 0); }) != 0 ? 1 : 0;
        ++questions;
    }
    adder.join();
    EXPECT_EQ(errors, 0);
    EXPECT_TRUE(fresh) << "a page handed out twice";
    ASSERT_EQ(taken.size(), 600u);
    manager_.ApplyChanges(1);
    EXPECT_EQ(*taken.begin(), 3);
    EXPECT_EQ(*taken.rbegin(), 602);
    EXPECT_EQ(manager_.GetPageCount(), 603);
    EXPECT_EQ(FreeCount(), 0);
    EXPECT_EQ(FileSize(), manager_.FirstPageOffset + 603 * int64_t(4096));
}

INSTANTIATE_TEST_SUITE_P(PlainAndEncrypted, FreeSpaceTest, ::testing::Bool());

TEST(FreeSpacePfsTest, NewPfsPageAfterTheFirst32448Pages)
{
    ScratchFolder folder;
    TRUVDiskPageManager manager({3, 1});
    manager.CreateDatabaseFile(folder.File("pfs.zt3"), 4096, 8);
    int32_t last = 0;
    for (int32_t i = 3; i < 32448; ++i)
        last = manager.AllocatePageNo();
    ASSERT_EQ(last, 32447);
    ASSERT_EQ(manager.GetPageCount(), 32448);
    EXPECT_EQ(manager.AllocatePageNo(), 32449);
    EXPECT_EQ(manager.GetPageCount(), 32450);
    uint8_t header[PageHeaderSize];
    manager.ReadPagePart(header, 32448, PageHeaderSize, -PageHeaderSize);
    // The whole map header, byte by byte: signature, type 4 (PFS), no next
    // page, owner -5, every other field zero.
    const uint8_t expected[PageHeaderSize] = {'A', 'C', 'S', 'P', 0, 0, 0, 0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                              0, 0, 0, 0, 0, 0, 0, 0, 0xFB, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(header, expected, PageHeaderSize), 0);
    EXPECT_EQ(manager.AllocatePageNo(), 32450);
    EXPECT_EQ(NativeErrorOf([&] { manager.FreePage(32448); }), 50001);
}

// Fills the first interval's maps by hand: every page of the first 259584 in
// use. The file itself stays sparse.
void FillFirstInterval(TRUVDiskPageManager& manager)
{
    const int32_t bits = 32448;
    std::vector<uint8_t> image(4096, 0xFF);
    auto writeMap = [&](int32_t pageNo, int16_t type) {
        std::memset(image.data(), 0, PageHeaderSize);
        std::memcpy(image.data(), "ACSP", 4);
        SetPageTypeOf(image.data(), type);
        SetNextPageNoOf(image.data(), -1);
        SetOwnerIDOf(image.data(), OwnerIDFreeSpaceMaps);
        manager.WritePagePart(image.data(), pageNo, 4096, -PageHeaderSize);
    };
    manager.GrowFile(259584 - manager.Header.PageCount);
    for (int32_t pfs = 0; pfs < 259584; pfs += bits)
        writeMap(pfs, PageTypeIDPFS);
    writeMap(1, PageTypeIDGAM);
    writeMap(2, PageTypeIDSGAM);
}

TEST(FreeSpaceIntervalTest, NewIntervalAfter259584Pages)
{
    ScratchFolder folder;
    TRUVDiskPageManager manager({3, 1});
    manager.CreateDatabaseFile(folder.File("big.zt3"), 4096, 8);
    FillFirstInterval(manager);
    EXPECT_EQ(manager.AllocatePageNo(), 259587);
    EXPECT_EQ(manager.GetPageCount(), 259588);
    uint8_t header[PageHeaderSize];
    const std::pair<int32_t, int16_t> maps[] = {{259584, PageTypeIDPFS}, {259585, PageTypeIDGAM},
                                                {259586, PageTypeIDSGAM}};
    for (auto [pageNo, type] : maps) {
        manager.ReadPagePart(header, pageNo, PageHeaderSize, -PageHeaderSize);
        EXPECT_EQ(GetPageTypeOf(header), type) << pageNo;
    }
    EXPECT_EQ(manager.AllocatePageNo(), 259588);
    EXPECT_EQ(manager.FreeSpace()->GetFreePageCount(), 0);
    manager.FreePage(259588);
    manager.FreePage(259587);
    // The new interval's maps stay; the pages after them go.
    EXPECT_EQ(manager.GetPageCount(), 259587);
}

TEST(FreeSpaceIntervalTest, TooSmallExtent)
{
    ScratchFolder folder;
    TRUVDiskPageManager manager({3, 1});
    EXPECT_EQ(NativeErrorOf([&] { manager.CreateDatabaseFile(folder.File("e.zt3"), 4096, 3); }), 50028);
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

// A new file opened by two stores of this process: one reads, the other
// commits as another process would.
struct HeaderPinFile {
    HeaderPinFile()
    {
        const std::string name = folder.File("pin.zt3");
        {
            TRUVDiskPageManager creator({3, 1});
            creator.CreateDatabaseFile(name, 4096, 8);
        }
        bool readOnly = false;
        reader.OpenDatabaseFile(name, readOnly, false, false);
        writer.OpenDatabaseFile(name, readOnly, false, false);
    }
    testsupport::ScratchFolder folder;
    TRUVDiskPageManager reader{{3, 1}}, writer{{3, 1}};
};

// A pinned header is read once per pin: another opener's commit shows only
// after the pin ends; pins nest; a second store's pin does nothing while
// the first is held.
TEST(HeaderPinTest, APinnedHeaderIsReadOnceForThePin)
{
    HeaderPinFile file;
    TRUVDiskPageManager& reader = file.reader;
    TRUVDiskPageManager& writer = file.writer;
    const int32_t start = reader.GetChangeCounter();
    {
        TRUVHeaderPin pin(&reader);
        writer.IncrementChangeCounter();
        EXPECT_EQ(reader.GetChangeCounter(), start + 1);  // the first question reads
        writer.IncrementChangeCounter();
        EXPECT_EQ(reader.GetChangeCounter(), start + 1);
        {
            TRUVHeaderPin nested(&reader);
            TRUVHeaderPin other(&writer);  // does nothing while reader is pinned
            EXPECT_EQ(reader.GetChangeCounter(), start + 1);
            writer.IncrementChangeCounter();
            EXPECT_EQ(writer.GetChangeCounter(), start + 3);
        }
        EXPECT_EQ(reader.GetChangeCounter(), start + 1);
        reader.ReadHeader();  // an explicit read still reads
        EXPECT_EQ(reader.GetChangeCounter(), start + 3);
    }
    writer.IncrementChangeCounter();
    EXPECT_EQ(reader.GetChangeCounter(), start + 4);
}

// Pins name the table whose lock they rely on. A pin of another table
// inside one reads the header again (that table's lock may be newer than
// the read), and the outer pin keeps the newer header; a pin told its
// header is current reads nothing, a nested one of the same table nothing
// either.
TEST(HeaderPinTest, APinOfAnotherTableInsideOneReadsTheHeaderAgain)
{
    HeaderPinFile file;
    TRUVDiskPageManager& reader = file.reader;
    TRUVDiskPageManager& writer = file.writer;
    int tableA = 0, tableB = 0;
    const int32_t start = reader.GetChangeCounter();
    {
        TRUVHeaderPin pin(&reader, &tableA);
        EXPECT_EQ(reader.GetChangeCounter(), start);
        writer.IncrementChangeCounter();
        {
            TRUVHeaderPin same(&reader, &tableA);
            EXPECT_EQ(reader.GetChangeCounter(), start);
        }
        {
            TRUVHeaderPin other(&reader, &tableB);
            EXPECT_EQ(reader.GetChangeCounter(), start + 1);  // B's own read
            writer.IncrementChangeCounter();
            TRUVHeaderPin back(&reader, &tableA);  // another table inside B: read again
            EXPECT_EQ(reader.GetChangeCounter(), start + 2);
        }
        EXPECT_EQ(reader.GetChangeCounter(), start + 2);  // A keeps the newer header
        writer.IncrementChangeCounter();
        {
            // Told current: answers from memory though the file moved on.
            TRUVHeaderPin current(&reader, &tableB, true);
            EXPECT_EQ(reader.GetChangeCounter(), start + 2);
        }
        EXPECT_EQ(reader.GetChangeCounter(), start + 2);  // nothing was read for A meanwhile
    }
    {
        TRUVHeaderPin current(&reader, &tableA, true);
        EXPECT_EQ(reader.GetChangeCounter(), start + 2);
    }
    {
        TRUVHeaderPin fresh(&reader, &tableA);
        EXPECT_EQ(reader.GetChangeCounter(), start + 3);
    }
}

}  // namespace
}  // namespace ruv

namespace ruv {
namespace {

using testsupport::FileIsMapped;

// The header read at every table lock comes from a mapping of the file's
// start when the store may use one, from the file otherwise: both see every
// commit of another store of this process and of another process (a child
// that counts the file's changes on while the reader waits), the page count
// a growth leaves, and the mapping goes with the file's close.
TEST(HeaderMappingTest, EveryChangeOfTheHeaderShowsWithTheMappingAndWithout)
{
    for (const bool mapping : {true, false}) {
        SCOPED_TRACE(mapping ? "mapped" : "read");
        testsupport::ScratchFolder folder;
        const std::string name = folder.File(mapping ? "mapped.zt3" : "read.zt3");
        {
            TRUVDiskPageManager creator({3, 1});
            creator.CreateDatabaseFile(name, 4096, 8);
        }
        bool readOnly = false;
        TRUVDiskPageManager reader{{3, 1}}, writer{{3, 1}};
        reader.UseHeaderMapping = mapping;
        writer.UseHeaderMapping = false;  // the mapping the test looks for is the reader's
        reader.OpenDatabaseFile(name, readOnly, false, false);
        writer.OpenDatabaseFile(name, readOnly, false, false);
        int32_t expected = reader.GetChangeCounter();
        EXPECT_EQ(FileIsMapped(name), mapping);  // the test folder is on a local file system

        for (int k = 0; k < 3; ++k) {
            expected = writer.IncrementChangeCounter();
            EXPECT_EQ(reader.GetChangeCounter(), expected);
        }
        const int32_t pages = reader.GetPageCount();
        writer.GrowFile(4);
        EXPECT_EQ(reader.GetPageCount(), pages + 4);

        // Another process: each of its commits is seen before it makes the next.
        int toChild[2], toParent[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(toParent), 0);
        constexpr int Rounds = 20;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            try {
                TRUVDiskPageManager other({3, 1});
                bool childReadOnly = false;
                other.OpenDatabaseFile(name, childReadOnly, false, false);
                for (int k = 0; k < Rounds; ++k) {
                    char go = 0;
                    if (::read(toChild[0], &go, 1) != 1)
                        break;
                    const int32_t counter = other.IncrementChangeCounter();
                    if (::write(toParent[1], &counter, sizeof counter) != sizeof counter)
                        break;
                }
                other.CloseDatabase();
            } catch (...) {
                status = 1;
            }
            ::_exit(status);
        }
        for (int k = 0; k < Rounds; ++k) {
            const char go = 1;
            ASSERT_EQ(::write(toChild[1], &go, 1), 1);
            int32_t counter = 0;
            ASSERT_EQ(::read(toParent[0], &counter, sizeof counter), ssize_t(sizeof counter));
            EXPECT_EQ(counter, expected + 1);
            expected = counter;
            EXPECT_EQ(reader.GetChangeCounter(), expected);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
            ::close(fd);

        reader.CloseDatabase();
        EXPECT_FALSE(FileIsMapped(name));
        writer.CloseDatabase();
    }
}

}  // namespace
}  // namespace ruv

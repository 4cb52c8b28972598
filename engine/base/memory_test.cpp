// Tests of the guarded-block memory manager and the engine constants.
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ruv {
namespace {

using testsupport::NativeErrorOf;

// Checks the block manager through its public calls and by reading the bytes around the user data,
// then pins the engine's constants and scans a built library for the file signature. Nearly all
// the memory tests build their own manager, so limits, counters and peaks start from zero; the
// page pool is the exception, since its byte count is static and outlives a manager, which is why
// those checks compare against a reading taken beforehand. Native error numbers are read through
// NativeErrorOf. The helper here relies on the header layout: the method byte lies five bytes
// before the user data, ahead of the four signature bytes.
uint8_t MethodOf(const void* p)
{
    return static_cast<const uint8_t*>(p)[-5];
}

TEST(MemoryManagerTest, ZeroByteRequestsAreRefused)
{
    TRUVMemoryManager manager;
    EXPECT_EQ(NativeErrorOf([&] { manager.GetMem(0); }), 30286);
    EXPECT_EQ(NativeErrorOf([&] { manager.AllocMem(0); }), 30286);

    void* p = manager.GetMem(16);
    std::string message;
    // The refusal of zero bytes (30286 when asked directly) comes back as 30014 here, because a
    // move wraps its cause; the cause's text must still be inside the message.
    EXPECT_EQ(NativeErrorOf([&] { manager.ReallocMem(p, 0, false); }, &message), 30014);
    EXPECT_NE(message.find("Cannot alocate 0 bytes"), std::string::npos) << message;
    EXPECT_NE(p, nullptr);  // the old block survives a failed move
    manager.FreeAndNillMem(p);
    EXPECT_EQ(manager.Allocated(), 0);
}

// Sizes sit on both sides of each bound. With the 13 bytes of overhead, 713 gives 726 gross and
// 714 gives 727; 64487 gives 64500 and 64488 gives 64501; 1048563 gives exactly 1048576 and
// 1048564 one more. A change of the overhead shifts all these user sizes.
TEST(MemoryManagerTest, SizeClassesSplitAtGrossSizeBounds)
{
    struct Case {
        int32_t userSize;
        TRUVAllocMethod method;
    };
    const Case cases[] = {
        {1, TRUVAllocMethod::Heap},          {713, TRUVAllocMethod::Heap},
        {714, TRUVAllocMethod::GlobalMemory}, {64487, TRUVAllocMethod::GlobalMemory},
        {64488, TRUVAllocMethod::Heap},       {1048563, TRUVAllocMethod::Heap},
        {1048564, TRUVAllocMethod::GlobalMemory},
    };
    TRUVMemoryManager manager;
    for (const Case& c : cases) {
        void* p = manager.GetMem(c.userSize);
        EXPECT_EQ(MethodOf(p), static_cast<uint8_t>(c.method)) << c.userSize;
        EXPECT_EQ(manager.GetMemSize(p), c.userSize);
        manager.FreeAndNillMem(p);
    }
}

TEST(MemoryManagerTest, BlockLayoutCarriesSizeMethodAndGuards)
{
    TRUVMemoryManager manager;
    auto* p = static_cast<uint8_t*>(manager.GetMem(5));
    // Size 5 as a little-endian int32, method 0 (Heap), then the signature 0xACCACCAC with its low
    // byte first.
    const uint8_t header[] = {5, 0, 0, 0, 0, 0xAC, 0xCC, 0xCA, 0xAC};
    EXPECT_EQ(std::memcmp(p - 9, header, 9), 0);
    const uint8_t trailer[] = {0xCE, 0xAC, 0xCE, 0xAC};
    EXPECT_EQ(std::memcmp(p + 5, trailer, 4), 0);
    manager.FreeAndNillMem(p);
    EXPECT_EQ(p, nullptr);
}

TEST(MemoryManagerTest, OverrunIsReportedAfterTheBlockIsFreed)
{
    TRUVMemoryManager manager;
    auto* p = static_cast<uint8_t*>(manager.GetMem(40));
    // The first trailer byte is 0xCE, so writing 0 is sure to change the guard. The error comes
    // only after the release, hence the null pointer and the zero count below.
    p[40] = 0;  // one byte past the end
    EXPECT_EQ(NativeErrorOf([&] { manager.FreeAndNillMem(p); }), 30137);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(manager.Allocated(), 0);
}

TEST(MemoryManagerTest, ForeignPointersAreRefusedWithoutFreeing)
{
    TRUVMemoryManager manager;
    std::vector<uint8_t> foreign(64, 0x11);
    // The offset of 16 keeps the nine header bytes that the manager inspects (elements 7 to 15)
    // inside the vector, so the test itself reads no memory out of bounds.
    void* p = foreign.data() + 16;
    std::string message;
    EXPECT_EQ(NativeErrorOf([&] { manager.FreeAndNillMem(p); }, &message), 30001);
    EXPECT_EQ(message, "Invalid pointer - Native error: 30001");
    // A refused pointer is left as it was, unlike the overrun case, where the block is gone and
    // the pointer is cleared.
    EXPECT_EQ(p, foreign.data() + 16);
    EXPECT_EQ(NativeErrorOf([&] { manager.GetMemSize(p); }), 30005);
    EXPECT_EQ(NativeErrorOf([&] { manager.ReallocMem(p, 8, false); }, &message), 30014);
    EXPECT_NE(message.find("Invalid pointer"), std::string::npos);
    EXPECT_EQ(manager.GetMemSize(nullptr), 0);
}

TEST(MemoryManagerTest, MemoryLimitRefusesAndRecovers)
{
    TRUVMemoryManager manager;
    const int32_t available = manager.GetAvailableMemory();
    EXPECT_GT(available, 1000);
    EXPECT_EQ(manager.AvailablePhysicalMemory(), available);
    manager.SetMemoryLimit(1000);
    void* first = manager.GetMem(600);
    std::string message;
    // 600 live bytes plus 600 more would make 1200, past the limit of 1000. The refused request
    // must leave no trace in the counters: the peak is still 600 after the retry succeeds.
    EXPECT_EQ(NativeErrorOf([&] { manager.GetMem(600); }, &message), 30004);
    EXPECT_EQ(message, "Memory limit exceeded (Limit = 1000 bytes) - Native error: 30004");
    manager.FreeAndNillMem(first);
    void* second = manager.GetMem(600);
    EXPECT_EQ(manager.Peak(), 600);
    manager.FreeAndNillMem(second);
    EXPECT_GE(manager.GetAvailableMemory(), 0);
    EXPECT_EQ(manager.GetAvailableMemory(), 1000);  // any real machine has more than 1000 bytes
}

TEST(MemoryManagerTest, ReallocKeepsContentZeroesGrowthAndCountsOnce)
{
    TRUVMemoryManager manager;
    auto* p = static_cast<uint8_t*>(manager.AllocMem(4));
    std::memcpy(p, "abcd", 4);
    uint8_t* old = p;
    manager.ReallocMemAndZero(p, 2000);
    EXPECT_NE(p, old);
    EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
    for (int i = 4; i < 2000; ++i)
        ASSERT_EQ(p[i], 0) << i;
    manager.ReallocMem(p, 2, false);
    EXPECT_EQ(manager.GetMemSize(p), 2);
    // Shrinking keeps only the first two bytes. During this second move 2000 and 2 bytes are live
    // together, 2002 in all, so the peak stays at the 2004 of the first move.
    EXPECT_EQ(manager.Allocated(), 2);
    EXPECT_EQ(manager.Peak(), 2004);  // old and new live together during a move
    manager.FreeAndNillMem(p);
    EXPECT_EQ(manager.AllocMemCalls(), 1);
    // The allocation and the release inside each move do not count as calls of their own; only the
    // two moves, the first AllocMem and the final free show up.
    EXPECT_EQ(manager.GetMemCalls(), 0);
    EXPECT_EQ(manager.ReallocMemCalls(), 2);
    EXPECT_EQ(manager.FreeAndNillMemCalls(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Tells the pool test whether page blocks should carry the Pooled method. It has to follow the
// same build condition as the manager, or the method checks below fail.
constexpr bool PagePoolInBuild = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool PagePoolInBuild = false;
#else
constexpr bool PagePoolInBuild = true;
#endif
#else
constexpr bool PagePoolInBuild = true;
#endif

// Page images from the pool: distinct blocks that never overlap (checked by
// a pattern per block written before any is checked), zero-filled even when
// a slot is used again, the usual guards and counters, and the chunks given
// back when the blocks are freed in bulk.
TEST(MemoryManagerTest, PageImagesComeFromAPoolThatGivesItsChunksBack)
{
    TRUVMemoryManager manager;
    const int64_t poolBefore = TRUVMemoryManager::PagePoolBytes();
    const uint8_t pooled = static_cast<uint8_t>(TRUVAllocMethod::Pooled);
    const int32_t sizes[] = {1, 4096, 4096 + 300, 8192, 32768, PagePoolMaxSize};
    for (const int32_t size : sizes) {
        SCOPED_TRACE(size);
        const int64_t classBefore = TRUVMemoryManager::PagePoolBytes();
        // More blocks than one 2 MB chunk holds.
        const int count = int((size_t(5) << 20) / (size_t(size) + 512));
        std::vector<uint8_t*> blocks;
        for (int i = 0; i < count; ++i) {
            auto* p = static_cast<uint8_t*>(manager.AllocPageMem(size));
            ASSERT_EQ(MethodOf(p) == pooled, PagePoolInBuild);
            ASSERT_EQ(manager.GetMemSize(p), size);
            for (int32_t b = 0; b < size; ++b)
                ASSERT_EQ(p[b], 0) << i << " " << b;
            // Seven is odd, so the byte values repeat only every 256 blocks and neighbours always
            // differ; an overlap between adjacent slots would show up in the later check.
            std::memset(p, uint8_t(i * 7 + 1), size_t(size));
            blocks.push_back(p);
        }
        EXPECT_EQ(manager.Allocated(), int64_t(count) * size);
        if (PagePoolInBuild) {
            EXPECT_GE(TRUVMemoryManager::PagePoolBytes() - classBefore + (2 << 20), int64_t(count) * size);  // its spare may serve
        }
        for (int i = 0; i < count; ++i)
            for (int32_t b = 0; b < size; b += 97)
                ASSERT_EQ(blocks[size_t(i)][b], uint8_t(i * 7 + 1)) << i << " " << b;
        // Every other block back, then new ones in their slots: zero again.
        for (size_t i = 0; i < blocks.size(); i += 2)
            manager.FreeAndNillMem(blocks[i]);
        // The freed blocks were filled with patterns, so a reused slot that was not cleared again
        // would be caught here.
        for (size_t i = 0; i < blocks.size(); i += 2) {
            blocks[i] = static_cast<uint8_t*>(manager.AllocPageMem(size));
            for (int32_t b = 0; b < size; ++b)
                ASSERT_EQ(blocks[i][b], 0) << i << " " << b;
        }
        for (uint8_t*& p : blocks)
            manager.FreeAndNillMem(p);
        EXPECT_EQ(manager.Allocated(), 0);
        // Empty chunks stay only up to the pool's spare bytes (one of the
        // size class whatever they come to).
        EXPECT_LE(TRUVMemoryManager::PagePoolBytes(), classBefore + std::max<int64_t>(2 << 20, PagePoolSpareBytes));
    }

    // Guards, a second free, moves and the limit work as for other blocks.
    auto* p = static_cast<uint8_t*>(manager.GetPageMem(4096));
    // Writes the first guard byte. The next request of this size must still succeed after the
    // damaged block has been reported and given back.
    p[4096] = 0;
    EXPECT_EQ(NativeErrorOf([&] { manager.FreeAndNillMem(p); }), 30137);
    p = static_cast<uint8_t*>(manager.GetPageMem(4096));
    void* copy = p;
    manager.FreeAndNillMem(p);
    // A second free is caught from the pool's own slot; a block of the heap
    // is gone once freed, so it is tried only where the pool is built in.
    if (PagePoolInBuild) {
        EXPECT_EQ(NativeErrorOf([&] { manager.FreeAndNillMem(copy); }), 30001);
    }
    p = static_cast<uint8_t*>(manager.AllocPageMem(4096));
    std::memcpy(p, "page", 4);
    // The move goes from 4096 to 4296 user bytes and must stay within the pool, keeping the
    // leading bytes.
    manager.ReallocMem(p, 4096 + 200, false);
    EXPECT_EQ(MethodOf(p) == pooled, PagePoolInBuild);
    EXPECT_EQ(std::memcmp(p, "page", 4), 0);
    EXPECT_EQ(manager.GetMemSize(p), 4096 + 200);
    manager.FreeAndNillMem(p);
    // One byte above the pool's largest size, so the block has to come from elsewhere even in
    // builds with the pool.
    p = static_cast<uint8_t*>(manager.AllocPageMem(PagePoolMaxSize + 1));
    EXPECT_NE(MethodOf(p), pooled);
    manager.FreeAndNillMem(p);
    // The first 4096 bytes fit under 6000, a second 4096 would make 8192: pooled blocks obey the
    // same limit as the others.
    manager.SetMemoryLimit(6000);
    p = static_cast<uint8_t*>(manager.AllocPageMem(4096));
    EXPECT_EQ(NativeErrorOf([&] { manager.AllocPageMem(4096); }), 30004);
    manager.FreeAndNillMem(p);
    EXPECT_EQ(manager.Allocated(), 0);
    // Allows the spare bytes plus one 2 MB chunk for each of the six sizes and two more, 8 MB + 16
    // MB in all.
    EXPECT_LE(TRUVMemoryManager::PagePoolBytes(),
              poolBefore + PagePoolSpareBytes + int64_t(std::size(sizes) + 2) * (2 << 20));
    // A bulk past the spare bytes gives the rest of its chunks back.
    if (PagePoolInBuild) {
        TRUVMemoryManager unlimited;
        const int64_t bulkBefore = TRUVMemoryManager::PagePoolBytes();
        std::vector<uint8_t*> bulk;
        // Takes 24 MB in 768 blocks of 32768 bytes, three times what the pool may keep, so that
        // freeing them has to unmap chunks.
        for (int64_t taken = 0; taken < 3 * PagePoolSpareBytes; taken += 32768)
            bulk.push_back(static_cast<uint8_t*>(unlimited.AllocPageMem(32768)));
        for (uint8_t*& block : bulk)
            unlimited.FreeAndNillMem(block);
        EXPECT_LE(TRUVMemoryManager::PagePoolBytes(), bulkBefore + PagePoolSpareBytes);
    }
}

TEST(MemoryManagerTest, MoveOverlappingHandlesBothDirections)
{
    // Ten bytes move by less than their own length, so source and target overlap at each shift.
    // The targets run from element 7 (shift -3) to element 26 (shift 7), inside the 32-byte
    // buffer.
    for (int shift : {-3, -1, 1, 2, 3, 7}) {
        std::vector<uint8_t> buffer(32), expected(32);
        for (int i = 0; i < 32; ++i)
            buffer[i] = expected[i] = uint8_t(i);
        // The expected result is built from a separate copy of the source bytes, so it does not
        // depend on overlap handling.
        std::vector<uint8_t> source(buffer.begin() + 10, buffer.begin() + 20);
        std::copy(source.begin(), source.end(), expected.begin() + 10 + shift);
        TRUVMemoryManager::MoveOverlapping(buffer.data() + 10, buffer.data() + 10 + shift, 10);
        EXPECT_EQ(buffer, expected) << shift;
    }
}

TEST(MemoryManagerTest, GlobalManagerAndScopedBlock)
{
    const int32_t before = MemoryManager.Allocated();
    {
        TRUVScopedBlock block(100, true);
        EXPECT_EQ(block.Data()[99], 0);
        EXPECT_EQ(MemoryManager.Allocated(), before + 100);
    }
    EXPECT_EQ(MemoryManager.Allocated(), before);
}

TEST(EngineConstantsTest, DefaultsSignatureAndReservedWords)
{
    EXPECT_EQ(DefaultMemoryPageSize, 4096);
    EXPECT_EQ(DefaultTemporaryPageSize, 4096);
    EXPECT_EQ(DefaultMemoryTableAllocBy, 1000);
    EXPECT_EQ(DefaultMaxSessionCount, 367);
    EXPECT_EQ(static_cast<uint32_t>(EmptyStoredDate), 0x80000000u);
    // The two cache defaults are mutable globals that SetProgramPageCacheSize overwrites; they are
    // saved here and put back below so that other tests in the process see the usual values.
    const int32_t saved = DefaultPageCacheSize;
    const int32_t savedLimit = DefaultSessionPageLimit;
    EXPECT_EQ(saved, 30);
    SetProgramPageCacheSize();
    EXPECT_EQ(DefaultPageCacheSize, 4096);
    // A transaction's changed pages take at most the cache's memory.
    EXPECT_EQ(DefaultSessionPageLimit, 4096);
    DefaultPageCacheSize = saved;
    DefaultSessionPageLimit = savedLimit;

    const uint8_t* signature = DatabaseSignature();
    EXPECT_EQ(signature[0], 'A');
    EXPECT_EQ(signature[1], 'C');
    EXPECT_EQ(signature[2], 'S');
    EXPECT_EQ(signature[3], '2');

    EXPECT_STREQ(ReservedWords[0], "ABSOLUTE");
    EXPECT_STREQ(ReservedWords[74], "END-EXEC");
    EXPECT_STREQ(ReservedWords[132], "MIME64");
    EXPECT_STREQ(ReservedWords[200], "TABLE");
    EXPECT_STREQ(ReservedWords[236], "PASSWORD");
    EXPECT_STREQ(ReservedWords[271], "MSECOND");
}

TEST(EngineConstantsTest, LibraryNeverHoldsTheSignatureInOnePiece)
{
    // The file-signature scan must not find the signature in the program itself.
    std::ifstream library(std::string(ZT_BINARY_DIR) + "/engine/storage/libengine_storage.a",
                          std::ios::binary);
    ASSERT_TRUE(library.is_open());
    const std::string bytes((std::istreambuf_iterator<char>(library)), std::istreambuf_iterator<char>());
    // The array has no terminating zero, so the search text is built with an explicit length of 4.
    const char pattern[] = {'A', 'C', 'S', '2'};
    EXPECT_EQ(bytes.find(std::string(pattern, 4)), std::string::npos);
}

}  // namespace
// Past 2 GiB live the counters keep counting (the blocks come from the
// virtual-memory class, so untouched pages cost no real memory).
TEST(MemoryManagerTest, CountersPassTwoGibibytes)
{
    TRUVMemoryManager manager;
    // Two such blocks make 3000000000 bytes, above INT32_MAX (2147483647), though each size fits
    // the int32 parameter.
    constexpr int32_t kBlock = 1500000000;
    void* first = manager.GetMem(kBlock);
    void* second = manager.GetMem(kBlock);
    EXPECT_EQ(manager.Allocated(), 2 * int64_t{kBlock});
    EXPECT_EQ(manager.Peak(), 2 * int64_t{kBlock});
    manager.FreeAndNillMem(first);
    EXPECT_EQ(manager.Allocated(), int64_t{kBlock});
    manager.FreeAndNillMem(second);
    EXPECT_EQ(manager.Allocated(), 0);
    // Freeing lowers the live count only; the peak stays at the highest sum reached.
    EXPECT_EQ(manager.Peak(), 2 * int64_t{kBlock});
}

}  // namespace ruv

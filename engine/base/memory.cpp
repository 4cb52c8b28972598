// TRUVMemoryManager: guarded blocks over the platform allocators.
// Block layout: int32 user size, uint8 method, uint32 $ACCACCAC, user bytes,
// uint32 $ACCEACCE. Blocks go straight back to their allocator; page images
// (AllocPageMem) go back to the page-image pool below, which keeps nothing
// but free slots of its chunks and one empty chunk per size class.
#include "engine/base/memory.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace ruv {

constinit TRUVMemoryManager MemoryManager;

namespace {

uint8_t* BlockStart(const void* user)
{
    return const_cast<uint8_t*>(static_cast<const uint8_t*>(user)) - MemoryBlockHeaderSize;
}

bool HasHeaderSignature(const void* user)
{
    return LoadUInt32LE(static_cast<const uint8_t*>(user) - 4) == MemoryHeaderSignature;
}

// Allocation failures inside GetMem; reported to the caller as 30015.
struct AllocationFailure {
    std::string message;
};

#if defined(__SANITIZE_ADDRESS__)
#define RUV_PAGE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUV_PAGE_POOL 0
#endif
#endif
#ifndef RUV_PAGE_POOL
#define RUV_PAGE_POOL 1
#endif

// The page-image pool: 2 MB chunks aligned to 2 MB (so a slot finds its
// chunk by its address). Each size class (gross size rounded up to
// PoolSlotStep) has its own chunks; a chunk hands out never-used slots in
// address order, then slots given back to it.
// The chunks are not advised for huge pages: where the kernel compacts
// memory for advised areas on their first touch, a fault in a fragmented
// memory stalls for milliseconds, more than the 4 KB faults of the same
// 2 MB cost, and by how much varies from run to run. Left to the system's
// default, a chunk is backed by a huge page when one is free at once.
// The step is small so that a page image with its guards (4096 + 13 bytes)
// wastes few bytes: every byte a slot carries is fresh memory the kernel
// clears on its first touch.
constexpr size_t PoolChunkSize = size_t(2) << 20;
constexpr size_t PoolSlotStep = 64;
constexpr size_t PoolFirstSlot = 64;
constexpr size_t PoolClassCount = (size_t(PagePoolMaxSize) + MemoryBlockOverhead) / PoolSlotStep + 2;

struct PoolChunk {
    PoolChunk* prev = nullptr;  // in its class's list of chunks with a free slot
    PoolChunk* next = nullptr;
    void* freeSlots = nullptr;  // slots given back, linked through their first bytes
    size_t carved = PoolFirstSlot;  // offset of the first never-used slot
    size_t slotSize = 0;
    size_t classIndex = 0;
    int64_t used = 0;
    bool open = false;
};
static_assert(sizeof(PoolChunk) <= PoolFirstSlot);

class TRUVPagePool {
public:
    // A slot of at least grossSize bytes; nullptr when the size is past the
    // pool's classes or no chunk could be mapped.
    void* Take(size_t grossSize)
    {
        const size_t index = (grossSize + PoolSlotStep - 1) / PoolSlotStep;
        if (index >= PoolClassCount)
            return nullptr;
        std::lock_guard guard(lock_);
        SizeClass& sizeClass = classes_[index];
        PoolChunk* chunk = sizeClass.open;
        if (chunk == nullptr) {
            chunk = sizeClass.spare;
            if (chunk != nullptr) {
                sizeClass.spare = chunk->next;
                spareBytes_ -= int64_t(PoolChunkSize);
            } else if ((chunk = MapChunk(index)) == nullptr) {
                return nullptr;
            }
            Link(sizeClass, chunk);
        }
        void* slot = chunk->freeSlots;
        if (slot != nullptr) {
            std::memcpy(&chunk->freeSlots, slot, sizeof(void*));
        } else {
            slot = reinterpret_cast<uint8_t*>(chunk) + chunk->carved;
            chunk->carved += chunk->slotSize;
        }
        ++chunk->used;
        if (chunk->freeSlots == nullptr && chunk->carved + chunk->slotSize > PoolChunkSize)
            Unlink(sizeClass, chunk);
        return slot;
    }

    void Give(void* slot)
    {
        auto* chunk = reinterpret_cast<PoolChunk*>(reinterpret_cast<uintptr_t>(slot) & ~(PoolChunkSize - 1));
        std::lock_guard guard(lock_);
        SizeClass& sizeClass = classes_[chunk->classIndex];
        std::memcpy(slot, &chunk->freeSlots, sizeof(void*));
        chunk->freeSlots = slot;
        if (--chunk->used > 0) {
            if (!chunk->open)
                Link(sizeClass, chunk);
            return;
        }
        if (chunk->open)
            Unlink(sizeClass, chunk);
        // Empty chunks stay mapped, their memory already touched, up to a
        // few megabytes: the next open of a database, or the next
        // transaction, takes them without the kernel's clearing of fresh
        // pages. The chunk emptied last stays whatever; older spares of its
        // class go first when there are too many.
        chunk->freeSlots = nullptr;
        chunk->carved = PoolFirstSlot;
        chunk->next = sizeClass.spare;
        sizeClass.spare = chunk;
        spareBytes_ += int64_t(PoolChunkSize);
        while (spareBytes_ > PagePoolSpareBytes && chunk->next != nullptr) {
            PoolChunk* older = chunk->next;
            chunk->next = older->next;
            munmap(older, PoolChunkSize);
            mappedBytes_ -= int64_t(PoolChunkSize);
            spareBytes_ -= int64_t(PoolChunkSize);
        }
    }

    int64_t MappedBytes()
    {
        std::lock_guard guard(lock_);
        return mappedBytes_;
    }

private:
    struct SizeClass {
        PoolChunk* open = nullptr;
        PoolChunk* spare = nullptr;
    };

    PoolChunk* MapChunk(size_t index)
    {
        // Twice the size, then the parts before and after the aligned chunk
        // go back.
        void* area = mmap(nullptr, 2 * PoolChunkSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<uintptr_t>(area);
        const uintptr_t aligned = (start + PoolChunkSize - 1) & ~(PoolChunkSize - 1);
        if (aligned > start)
            munmap(area, aligned - start);
        if (const uintptr_t end = start + 2 * PoolChunkSize; end > aligned + PoolChunkSize)
            munmap(reinterpret_cast<void*>(aligned + PoolChunkSize), end - aligned - PoolChunkSize);
        void* chunkStart = reinterpret_cast<void*>(aligned);
        auto* chunk = new (chunkStart) PoolChunk;
        chunk->slotSize = index * PoolSlotStep;
        chunk->classIndex = index;
        mappedBytes_ += int64_t(PoolChunkSize);
        return chunk;
    }

    static void Link(SizeClass& sizeClass, PoolChunk* chunk)
    {
        chunk->prev = nullptr;
        chunk->next = sizeClass.open;
        if (sizeClass.open != nullptr)
            sizeClass.open->prev = chunk;
        sizeClass.open = chunk;
        chunk->open = true;
    }

    static void Unlink(SizeClass& sizeClass, PoolChunk* chunk)
    {
        if (chunk->prev != nullptr)
            chunk->prev->next = chunk->next;
        else
            sizeClass.open = chunk->next;
        if (chunk->next != nullptr)
            chunk->next->prev = chunk->prev;
        chunk->prev = chunk->next = nullptr;
        chunk->open = false;
    }

    std::mutex lock_;
    SizeClass classes_[PoolClassCount];
    int64_t mappedBytes_ = 0;
    int64_t spareBytes_ = 0;
};

// Never destroyed: blocks may be freed by other static objects' destructors.
TRUVPagePool& PagePool()
{
    static auto* pool = new TRUVPagePool;
    return *pool;
}

void* PlatformAllocate(TRUVAllocMethod method, size_t grossSize)
{
    void* block = nullptr;
    switch (method) {
    case TRUVAllocMethod::Heap:
    case TRUVAllocMethod::GlobalMemory:
        // Linux has one general-purpose allocator; the method byte still
        // records the size class so that blocks are freed the way they came.
        block = std::malloc(grossSize);
        if (block == nullptr)
            throw AllocationFailure{"Out of memory"};
        return block;
    case TRUVAllocMethod::VirtualMemory:
        block = mmap(nullptr, grossSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw AllocationFailure{"Out of memory"};
        return block;
    case TRUVAllocMethod::Pooled:
        break;
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unknown GetMem method type: %d", static_cast<int>(method));
    throw AllocationFailure{ERUVException(30340, text).what()};
}

void PlatformRelease(TRUVAllocMethod method, void* block, size_t grossSize)
{
    if (method == TRUVAllocMethod::VirtualMemory)
        munmap(block, grossSize);
    else if (method == TRUVAllocMethod::Pooled)
        PagePool().Give(block);
    else
        std::free(block);
}

}  // namespace

TRUVAllocMethod TRUVMemoryManager::MethodForGrossSize(int64_t grossSize)
{
    if (grossSize <= 726)
        return TRUVAllocMethod::Heap;
    if (grossSize <= 64500)
        return TRUVAllocMethod::GlobalMemory;
    if (grossSize <= 1048576)
        return TRUVAllocMethod::Heap;
    return TRUVAllocMethod::GlobalMemory;
}

void* TRUVMemoryManager::GetMem(int32_t size)
{
    getMemCalls_.fetch_add(1, std::memory_order_relaxed);
    return GetMemUncounted(size);
}

void* TRUVMemoryManager::GetPageMem(int32_t size)
{
    getMemCalls_.fetch_add(1, std::memory_order_relaxed);
    return GetMemUncounted(size, true);
}

void* TRUVMemoryManager::AllocPageMem(int32_t size)
{
    allocMemCalls_.fetch_add(1, std::memory_order_relaxed);
    void* p = GetMemUncounted(size, true);
    std::memset(p, 0, size_t(size));
    return p;
}

int64_t TRUVMemoryManager::PagePoolBytes()
{
    return PagePool().MappedBytes();
}

void* TRUVMemoryManager::GetMemUncounted(int32_t size, bool pooled)
{
    if (size == 0)
        throw ERUVException(30286, "Cannot alocate 0 bytes");
    const int32_t limit = memoryLimit_.load();
    if (limit != 0 && Allocated() + size > limit)
        throw ERUVException::Fmt(30004, "Memory limit exceeded (Limit = %d bytes)", limit);
    try {
        const int64_t gross = int64_t(size) + MemoryBlockOverhead;
        if (size < 0 || gross > std::numeric_limits<int32_t>::max())
            throw AllocationFailure{"Integer overflow"};
        TRUVAllocMethod method = MethodForGrossSize(gross);
        uint8_t* block = nullptr;
        if (RUV_PAGE_POOL && pooled && size <= PagePoolMaxSize
            && (block = static_cast<uint8_t*>(PagePool().Take(size_t(gross)))) != nullptr)
            method = TRUVAllocMethod::Pooled;
        else
            block = static_cast<uint8_t*>(PlatformAllocate(method, size_t(gross)));
        StoreUInt32LE(block, static_cast<uint32_t>(size));
        block[4] = static_cast<uint8_t>(method);
        StoreUInt32LE(block + 5, MemoryHeaderSignature);
        StoreUInt32LE(block + MemoryBlockHeaderSize + size, MemoryTrailerSignature);
        {
            std::lock_guard guard(lock_);
            allocated_ += size;
            if (allocated_ > peak_)
                peak_ = allocated_;
        }
        return block + MemoryBlockHeaderSize;
    } catch (const AllocationFailure& failure) {
        throw ERUVException::Fmt(30015, "GetMem error: %s", failure.message.c_str());
    }
}

void* TRUVMemoryManager::AllocMem(int32_t size)
{
    allocMemCalls_.fetch_add(1, std::memory_order_relaxed);
    void* p = GetMemUncounted(size);
    std::memset(p, 0, size_t(size));
    return p;
}

void TRUVMemoryManager::FreeAndNillMem(void*& p)
{
    freeCalls_.fetch_add(1, std::memory_order_relaxed);
    FreeUncounted(p);
}

void TRUVMemoryManager::FreeUncounted(void*& p)
{
    if (p == nullptr)
        return;
    try {
        if (!HasHeaderSignature(p))
            throw ERUVException(30001, "Invalid pointer");
        uint8_t* block = BlockStart(p);
        const int32_t size = LoadInt32LE(block);
        const auto method = static_cast<TRUVAllocMethod>(block[4]);
        const bool trailerIntact =
            LoadUInt32LE(static_cast<uint8_t*>(p) + size) == MemoryTrailerSignature;
        {
            std::lock_guard guard(lock_);
            allocated_ -= size;
        }
        // Clear the signature so that a second free of the same block is seen
        // as a foreign pointer rather than freeing twice.
        StoreUInt32LE(block + 5, 0);
        PlatformRelease(method, block, size_t(size) + MemoryBlockOverhead);
        p = nullptr;
        if (!trailerIntact)
            throw ERUVException(30137, "Memory overrun detected");
    } catch (const ERUVException&) {
        throw;
    } catch (const std::exception& e) {
        throw ERUVException::Fmt(30138, "FreeAndNillMem error: %s", e.what());
    }
}

void TRUVMemoryManager::ReallocMem(void*& p, int32_t newSize, bool zeroGrowth)
{
    reallocCalls_.fetch_add(1, std::memory_order_relaxed);
    try {
        if (p == nullptr || !HasHeaderSignature(p))
            throw ERUVException(30002, "Invalid pointer");
        const int32_t oldSize = LoadInt32LE(BlockStart(p));
        const bool pooled = BlockStart(p)[4] == static_cast<uint8_t>(TRUVAllocMethod::Pooled);
        void* fresh = GetMemUncounted(newSize, pooled);
        std::memcpy(fresh, p, size_t(std::min(oldSize, newSize)));
        if (zeroGrowth && newSize > oldSize)
            std::memset(static_cast<uint8_t*>(fresh) + oldSize, 0, size_t(newSize - oldSize));
        try {
            FreeUncounted(p);
        } catch (...) {
            // The old block is gone either way (an overrun is reported after
            // its release); hand the caller the new one before reporting.
            if (p == nullptr)
                p = fresh;
            else
                FreeUncounted(fresh);
            throw;
        }
        p = fresh;
    } catch (const std::exception& e) {
        throw ERUVException::Fmt(30014, "ReallocMem error: %s", e.what());
    }
}

int32_t TRUVMemoryManager::GetMemSize(const void* p) const
{
    if (p == nullptr)
        return 0;
    if (!HasHeaderSignature(p))
        throw ERUVException(30005, "Invalid pointer");
    return LoadInt32LE(BlockStart(p));
}

int32_t TRUVMemoryManager::GetAvailableMemory()
{
    // Every statement's result asks; the kernel's estimate is read again
    // once the last reading is older than a tenth of a second.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    const int64_t readAt = availableReadAt_.load(std::memory_order_acquire);
    int32_t available = 0;
    if (readAt != kNeverRead && now - readAt >= 0 && now - readAt < kAvailableMemoryReuseNs)
        available = availablePhysicalMemory_.load();
    else {
        available = ReadAvailableMemory();
        availablePhysicalMemory_.store(available);
        availableReadAt_.store(now, std::memory_order_release);
    }
    const int32_t limit = memoryLimit_.load();
    if (limit != 0 && available >= limit)
        return limit;
    return available;
}

int32_t TRUVMemoryManager::ReadAvailableMemory()
{
    // Free memory plus what the system can reclaim at once (its caches),
    // as the kernel estimates it; plain free memory where that is missing.
    int64_t available = -1;
    if (FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        long long kilobytes = 0;
        while (std::fgets(line, sizeof line, meminfo) != nullptr)
            if (std::sscanf(line, "MemAvailable: %lld kB", &kilobytes) == 1) {
                available = kilobytes * 1024;
                break;
            }
        std::fclose(meminfo);
    }
    struct sysinfo info {};
    if (available < 0 && sysinfo(&info) == 0)
        available = int64_t(info.freeram) * info.mem_unit;
    available = std::max<int64_t>(available, 0);
    if (available > std::numeric_limits<int32_t>::max())
        available = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(available);
}

void TRUVMemoryManager::MoveOverlapping(const void* source, void* dest, int32_t count)
{
    if (count > 0)
        std::memmove(dest, source, size_t(count));
}

int64_t TRUVMemoryManager::Allocated() const
{
    std::lock_guard guard(lock_);
    return allocated_;
}

int64_t TRUVMemoryManager::Peak() const
{
    std::lock_guard guard(lock_);
    return peak_;
}

TRUVScopedBlock::TRUVScopedBlock(int32_t size, bool zeroed)
    : block_(zeroed ? MemoryManager.AllocMem(size) : MemoryManager.GetMem(size))
{
}

TRUVScopedBlock::~TRUVScopedBlock()
{
    if (block_ == nullptr)
        return;
    try {
        MemoryManager.FreeAndNillMem(block_);
    } catch (const ERUVException&) {
        // Only reached when the owner did not call Free(): an error is
        // already on its way out, and a destructor cannot raise a second.
    }
}

void TRUVScopedBlock::Free()
{
    MemoryManager.FreeAndNillMem(block_);
}

void* TRUVScopedBlock::Release()
{
    void* block = block_;
    block_ = nullptr;
    return block;
}

}  // namespace ruv

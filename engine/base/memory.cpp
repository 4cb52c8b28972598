// TRUVMemoryManager: guarded blocks over the platform allocators.
// Block layout: int32 user size, uint8 method, uint32 $ACCACCAC, user bytes,
// uint32 $ACCEACCE. Nothing is cached: every block goes straight back to its
// allocator, so the guards see every free.
#include "engine/base/memory.h"

#include "engine/base/byte_order.h"
#include "engine/base/errors.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>

#include <algorithm>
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
    }
    char text[64];
    std::snprintf(text, sizeof text, "Unknown GetMem method type: %d", static_cast<int>(method));
    throw AllocationFailure{ERUVException(30340, text).what()};
}

void PlatformRelease(TRUVAllocMethod method, void* block, size_t grossSize)
{
    if (method == TRUVAllocMethod::VirtualMemory)
        munmap(block, grossSize);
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

void* TRUVMemoryManager::GetMemUncounted(int32_t size)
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
        const TRUVAllocMethod method = MethodForGrossSize(gross);
        auto* block = static_cast<uint8_t*>(PlatformAllocate(method, size_t(gross)));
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
        void* fresh = GetMemUncounted(newSize);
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
    availablePhysicalMemory_.store(static_cast<int32_t>(available));
    const int32_t limit = memoryLimit_.load();
    if (limit != 0 && available >= limit)
        return limit;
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

// The engine's memory manager. Every engine page, record, key and stream
// buffer is a guarded block from the one global MemoryManager: a header
// (user size, allocation method, signature) before the caller's bytes and a
// guard word after them, so that a foreign pointer or an overrun is reported
// with its own native error when the block is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>

namespace ruv {

// Where a block's bytes came from; stored in the block header.
// Pooled: a slot of the page-image pool (AllocPageMem).
enum class TRUVAllocMethod : uint8_t { Heap = 0, VirtualMemory = 1, GlobalMemory = 2, Pooled = 3 };

// Bytes the manager adds to every block: 9 before the user data, 4 after.
constexpr int32_t MemoryBlockHeaderSize = 9;
constexpr int32_t MemoryBlockOverhead = 13;
constexpr uint32_t MemoryHeaderSignature = 0xACCACCACu;
constexpr uint32_t MemoryTrailerSignature = 0xACCEACCEu;
// Largest user size AllocPageMem takes from its pool.
constexpr int32_t PagePoolMaxSize = 65536;
// Bytes of empty pool chunks kept mapped in all (the first empty chunk of
// each size class is kept whatever it brings).
constexpr int64_t PagePoolSpareBytes = int64_t(8) << 20;

class TRUVMemoryManager {
public:
    constexpr TRUVMemoryManager() = default;
    TRUVMemoryManager(const TRUVMemoryManager&) = delete;
    TRUVMemoryManager& operator=(const TRUVMemoryManager&) = delete;

    // A new block of size user bytes, contents undefined.
    // Raises 30286 for size 0, 30004 when the memory limit would be passed,
    // 30015 when the platform allocator fails.
    void* GetMem(int32_t size);
    // GetMem, then zero fill.
    void* AllocMem(int32_t size);
    // AllocMem for page images. Blocks up to PagePoolMaxSize user bytes come
    // from slots of 2 MB chunks, packed closely (a transaction touches many
    // fresh page buffers; each fresh byte costs the kernel's clearing on its
    // first touch). A freed slot is used again by the next block of its
    // size class; a chunk whose slots are all free is unmapped, except one
    // kept per size class and others up to PagePoolSpareBytes in all. Same block layout, guards, limit and counters as
    // AllocMem (counted as an AllocMem call). Builds with the address
    // sanitizer take every block from AllocMem, so that it sees each one.
    void* AllocPageMem(int32_t size);
    // GetMem from the page-image pool (counted as a GetMem call).
    void* GetPageMem(int32_t size);
    // Bytes of the page-image pool's chunks mapped now (live or kept free).
    static int64_t PagePoolBytes();
    // Checks and frees the block, then sets p to nullptr (nullptr: no-op).
    // Raises 30001 for a block this manager did not make (nothing freed),
    // 30137 when the trailer guard was overwritten (the block is freed).
    void FreeAndNillMem(void*& p);
    template <typename T>
    void FreeAndNillMem(T*& p)
    {
        void* raw = p;
        try {
            FreeAndNillMem(raw);
        } catch (...) {
            p = static_cast<T*>(raw);
            throw;
        }
        p = nullptr;
    }
    // Moves the block to a new one of newSize bytes keeping min(old, new)
    // bytes; zeroGrowth zero-fills the bytes past the old size. The block
    // always moves (a pooled block moves to another slot of the pool). Any
    // failure is raised as 30014 with the cause's message.
    void ReallocMem(void*& p, int32_t newSize, bool zeroGrowth);
    template <typename T>
    void ReallocMem(T*& p, int32_t newSize, bool zeroGrowth)
    {
        void* raw = p;
        ReallocMem(raw, newSize, zeroGrowth);
        p = static_cast<T*>(raw);
    }
    template <typename T>
    void ReallocMemAndZero(T*& p, int32_t newSize)
    {
        ReallocMem(p, newSize, true);
    }
    // User size of a block; 0 for nullptr; 30005 for a foreign pointer.
    int32_t GetMemSize(const void* p) const;
    // Available physical memory in bytes (capped at INT32_MAX); when a limit
    // is set and the memory is at least the limit, the limit. A reading of
    // the system's figure serves the calls of the next 100 ms.
    int32_t GetAvailableMemory();
    // A copy that is correct when the ranges overlap.
    static void MoveOverlapping(const void* source, void* dest, int32_t count);

    // 0 = no limit.
    void SetMemoryLimit(int32_t limit) { memoryLimit_.store(limit); }
    int32_t MemoryLimit() const { return memoryLimit_.load(); }
    // Live and highest user bytes, counted in 64 bits (more than 2 GiB may
    // be live at once).
    int64_t Allocated() const;
    int64_t Peak() const;
    int32_t AvailablePhysicalMemory() const { return availablePhysicalMemory_.load(); }
    int32_t AllocMemCalls() const { return allocMemCalls_.load(); }
    int32_t GetMemCalls() const { return getMemCalls_.load(); }
    int32_t FreeAndNillMemCalls() const { return freeCalls_.load(); }
    int32_t ReallocMemCalls() const { return reallocCalls_.load(); }

    // The method a block's size class chooses for a gross size (user + 13).
    static TRUVAllocMethod MethodForGrossSize(int64_t grossSize);

private:
    void* GetMemUncounted(int32_t size, bool pooled = false);
    void FreeUncounted(void*& p);
    static int32_t ReadAvailableMemory();

    static constexpr int64_t kNeverRead = std::numeric_limits<int64_t>::min();
    static constexpr int64_t kAvailableMemoryReuseNs = 100'000'000;

    std::atomic<int32_t> memoryLimit_{0};
    int64_t allocated_ = 0;
    int64_t peak_ = 0;
    std::atomic<int32_t> availablePhysicalMemory_{0};
    std::atomic<int64_t> availableReadAt_{kNeverRead};
    std::atomic<int32_t> allocMemCalls_{0};
    std::atomic<int32_t> getMemCalls_{0};
    std::atomic<int32_t> freeCalls_{0};
    std::atomic<int32_t> reallocCalls_{0};
    mutable std::mutex lock_;
};

// The engine's one memory manager.
extern TRUVMemoryManager MemoryManager;

// Owns one MemoryManager block and frees it when it goes out of scope.
// Free() frees at once and reports guard failures; the destructor frees
// without raising (a guard failure found while unwinding cannot be reported).
class TRUVScopedBlock {
public:
    TRUVScopedBlock() = default;
    explicit TRUVScopedBlock(int32_t size, bool zeroed = false);
    ~TRUVScopedBlock();
    TRUVScopedBlock(const TRUVScopedBlock&) = delete;
    TRUVScopedBlock& operator=(const TRUVScopedBlock&) = delete;

    uint8_t* Data() const { return static_cast<uint8_t*>(block_); }
    void Free();
    // Gives up ownership.
    void* Release();

private:
    void* block_ = nullptr;
};

}  // namespace ruv

// The page stores kept outside the database file. TRUVMemoryPageManager
// holds every page in a memory block of its own (the in-memory database and
// its table streams); TRUVTemporaryPageManager keeps low page numbers in an
// inner memory store and the rest in a private temporary file (the temporary
// database and temporary indexes). Neither has a page header: DataOffset 0.
#pragma once

#include "engine/storage/arrays.h"
#include "engine/storage/pages.h"

#include <memory>
#include <vector>

namespace ruv {

class TRUVFileStream;

class TRUVMemoryPageManager : public TRUVPageManager {
public:
    TRUVMemoryPageManager();
    ~TRUVMemoryPageManager() override;

    // 20023 while pages are allocated, then the base check.
    void CheckCanDestroy() override;
    // Pages borrow the store's blocks (OwnsBuffer false); the lowest freed
    // number is handed out first.
    void AllocatePage(TRUVPage& page) override;
    void FreePage(int32_t pageNo) override;
    void ReadPage(TRUVPage& page) override;
    void WritePage(TRUVPage& page) override;
    // Image: SlotCount, MaxPageNo, GrowBy, PageSize, DataOffset, PageCount,
    // the used-page bits, then SlotCount pages.
    void SaveToStream(TRUVStream& stream) override;
    void LoadFromStream(TRUVStream& stream) override;

    bool IsPageAllocated(int32_t pageNo) const;
    int32_t SlotCount() const { return slotCount_; }

protected:
    const char* ClassName() const override { return "TRUVMemoryPageManager"; }

private:
    void FreeBlocks();

    TRUVBitsArray usedPages_;
    int32_t slotCount_ = 0;
    int32_t growBy_ = 50;
    int32_t maxPageNo_ = 0;
    std::vector<uint8_t*> blocks_;
};

class TRUVTemporaryPageManager : public TRUVPageManager {
public:
    // memoryPageLimit < 0: a tenth of the available memory, in pages.
    explicit TRUVTemporaryPageManager(int32_t memoryPageLimit = -1);
    ~TRUVTemporaryPageManager() override;

    // 20036 while pages are allocated, then the base check.
    void CheckCanDestroy() override;
    // A freed page number (memory or file) is handed out again first; then
    // new memory pages up to the limit; then new file pages.
    void AllocatePage(TRUVPage& page) override;
    void FreePage(int32_t pageNo) override;
    void ReadPage(TRUVPage& page) override;
    void WritePage(TRUVPage& page) override;
    void SaveToStream(TRUVStream& stream) override;
    void LoadFromStream(TRUVStream& stream) override;

    int32_t MemoryPageLimit() const { return memoryPageLimit_; }
    int32_t SlotCount() const { return slotCount_; }
    // The temporary file: made in the private temporary folder and unlinked
    // as soon as it is open, so its pages are never reachable by name.
    const TRUVFileStream* TempFile() const { return tempFile_.get(); }

protected:
    const char* ClassName() const override { return "TRUVTemporaryPageManager"; }

private:
    void RequireAllocated(int32_t pageNo, int32_t errorCode) const;
    TRUVFileStream& File();

    TRUVBitsArray usedPages_;
    int32_t slotCount_ = 0;
    std::unique_ptr<TRUVFileStream> tempFile_;
    int32_t memoryPageLimit_ = 0;
    std::unique_ptr<TRUVMemoryPageManager> memoryStore_;
};

}  // namespace ruv

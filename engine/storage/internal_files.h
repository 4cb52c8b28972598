// Internal files: small byte streams stored inside the database file as a
// chain of pages, for the catalog (system directory, session slots, table
// list, per-table metadata, counters, page maps and lock files).
// TRUVInternalDBFile goes through a session's page cache, so its changes
// belong to that session's transaction; TRUVInternalLockedDBFile reads and
// writes byte ranges straight in the file and offers byte locks on its own
// bytes, for structures several processes use at the same moment.
//
// Chain layout: each page has the 40-byte page header (type, next page,
// owner on the first page); the first page's data area starts with "ACSF",
// the int32 content size and a zero byte (12 bytes in all). Content byte p
// lies on chain page (p + 12) div D at data offset (p + 12) mod D.
#pragma once

#include "engine/storage/arrays.h"
#include "engine/storage/pages.h"

#include <cstdint>

namespace ruv {

class TRUVDiskPageManager;

constexpr int32_t InternalFileHeaderSize = 12;

class TRUVInternalDBFile {
public:
    TRUVInternalDBFile(TRUVPageManager* pageManager, TRUVPageStaleTest staleTest, uint16_t pageType);
    ~TRUVInternalDBFile();
    TRUVInternalDBFile(const TRUVInternalDBFile&) = delete;
    TRUVInternalDBFile& operator=(const TRUVInternalDBFile&) = delete;

    // A new one-page file of size 0 owned by ownerID, in the session's changes.
    void CreateFile(int32_t sessionID, int32_t ownerID);
    // 10698 for a first page below 3.
    void OpenFile(int32_t firstPageNo, bool cacheContent);
    // Loads the content into Data. 10663 when the chain is short, meets a
    // page twice or outside the store, or its size needs more pages than
    // the store has (checked before the content buffer is taken).
    void ReadFile(int32_t sessionID);
    // Frees Data and allocates newSize bytes for the caller to fill.
    void SetSize(int32_t newSize);
    // Stores Data over the chain, adding or giving back pages; Pages then
    // lists the chain as written. Returns Size.
    int32_t WriteFile(int32_t sessionID);
    // Keeps only the first page, with size 0. Returns -1.
    int32_t EmptyFile(int32_t sessionID);
    // Gives back every page of the chain from firstPageNo; the object closes.
    void DeleteFile(int32_t sessionID, int32_t firstPageNo);
    // Forgets the content and every chain page but the first (nothing is
    // written); the next WriteFile rebuilds the chain from there.
    void Reset();

    int32_t FirstPageNo() const { return firstPageNo_; }
    int32_t Size() const { return size_; }
    uint8_t* Data() const { return data_; }
    const TRUVIntegerArray& Pages() const { return pages_; }
    bool Loaded() const { return loaded_; }

private:
    void RequireOpen(const char* operation) const;
    void FreeData();

    TRUVPageManager* pageManager_;
    TRUVPageStaleTest staleTest_;
    uint16_t pageType_;
    int32_t firstPageNo_ = -1;
    bool cacheContent_ = false;
    bool loaded_ = false;
    int32_t size_ = 0;
    uint8_t* data_ = nullptr;  // owned MemoryManager block of size_ bytes
    TRUVIntegerArray pages_{0, 10, 1};
};

class TRUVInternalLockedDBFile {
public:
    TRUVInternalLockedDBFile(TRUVDiskPageManager* pageManager, uint16_t pageType);

    // Writes a new chain for size content bytes straight into the file and
    // returns size. The content bytes are undefined until written.
    int32_t CreateFile(int32_t size, int32_t ownerID);
    // Walks and checks the chain. A page whose lock byte stays held through
    // the retries raises 10697; 10697 also for a first page of 3 or less;
    // 10663 for a chain that loops, leaves the file or is too long for it.
    void OpenFile(int32_t firstPageNo);
    // Gives every page back with the system session's changes.
    void DeleteFile();
    // A range must be read with the same position and count it was written
    // with (an encrypted range is one cipher unit).
    void DirectReadBuffer(void* buffer, int32_t count, int32_t position);
    void DirectWriteBuffer(const void* buffer, int32_t count, int32_t position);
    // Byte locks, one try each, never waiting: the whole file (byte 0 of its
    // first page) or the file byte under a content position. A position
    // outside the content raises 10655 and its neighbours.
    bool LockFile();
    bool UnlockFile();
    bool LockByte(int32_t position);
    bool UnlockByte(int32_t position);
    bool IsByteLocked(int32_t position);
    // Whether any file byte under [position, position + count) is locked.
    bool IsRegionLocked(int32_t position, int32_t count);
    // The same for the bytes other than the one under position `own`.
    bool IsRegionLockedBesides(int32_t position, int32_t count, int32_t own);

    // The chain page index and data-area offset of a content position.
    int32_t PageIndex(int64_t position) const;
    int32_t OffsetInPage(int64_t position) const;
    int32_t FirstPageNo() const { return firstPageNo_; }
    int64_t FileSize() const { return fileSize_; }
    const TRUVIntegerArray& Pages() const { return pages_; }

private:
    void RequireOpen(const char* operation) const;
    void CheckRange(int32_t position, int32_t count, int32_t firstMissing, int32_t lastMissing,
                    int32_t pastSize, const char* text) const;
    int32_t DataSize() const;
    int64_t ByteOffset(int64_t position) const;

    TRUVDiskPageManager* pageManager_;
    uint16_t pageType_;
    int32_t firstPageNo_ = -1;
    int64_t fileSize_ = 0;
    TRUVIntegerArray pages_{0, 100, 10};
};

}  // namespace ruv

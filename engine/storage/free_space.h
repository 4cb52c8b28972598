// TRUVDatabaseFreeSpaceManager: which pages of a database file are in use.
// Three kinds of map page live in the file: PFS pages (one bit per page),
// GAM pages (one bit per extent: some page in use) and SGAM pages (one bit
// per extent: all pages in use). Map pages are read and written straight to
// the file under the State lock byte, outside the page cache and outside
// transactions, so every process sharing the file sees an allocation at
// once. The file grows when no free page is left and shrinks when the pages
// at its end become free.
#pragma once

#include "engine/storage/database_file.h"

#include <cstdint>
#include <vector>

namespace ruv {

class TRUVDiskPageManager;

enum TRUVMapKind : int32_t { MapKindPFS = 0, MapKindGAM = 1, MapKindSGAM = 2 };

class TRUVDatabaseFreeSpaceManager {
public:
    TRUVDatabaseFreeSpaceManager(TRUVDiskPageManager& pageManager, const TRUVLockParams& lockParams);
    ~TRUVDatabaseFreeSpaceManager();
    TRUVDatabaseFreeSpaceManager(const TRUVDatabaseFreeSpaceManager&) = delete;
    TRUVDatabaseFreeSpaceManager& operator=(const TRUVDatabaseFreeSpaceManager&) = delete;

    // Writes the first maps of a new file (PFS 0, GAM 1, SGAM 2).
    // 50028 when the extent has fewer than 4 pages.
    void Initialize();
    // Each of these holds the page store's lock (the kept pages and the map
    // buffers are the store's), takes the State lock byte for the call
    // (50000/50002/50030 when it stays locked through the retries) and reads
    // the header afresh.
    // A page number now marked in use; the file grows when needed.
    // Pages kept back by an earlier call (see below) are handed out first,
    // in page order, without any file access.
    // ahead: the caller fills new pages one after another until its commit
    // (the page store's transaction pages). After ReserveAfterGrowths such
    // calls in a row that each grew the file, a growth at the end of the
    // last map page takes up to MaxReservedPages pages at once (bits, file
    // length and header in one State-locked round, as that many single
    // growths would leave them) and keeps the ones not handed out yet.
    int32_t AllocatePage(bool ahead = false);
    // Gives the kept pages back (bits cleared, the free pages at the end of
    // the file cut off, as freeing them one by one would) and starts the
    // count of growths again. Nothing, not even the State byte, when none
    // are kept. The page store calls it before every commit and on close;
    // FreePage, GetFreePageCount and GetPageUse call it first, so that a
    // sweep or a free never sees a kept page as in use.
    void ReturnReserved();
    int32_t ReservedCount() const { return reservedEnd_ - reservedNext_; }
    static constexpr int32_t ReserveAfterGrowths = 8;
    static constexpr int32_t MaxReservedPages = 1024;
    // Marks the page free and cuts free pages off the end of the file.
    // 50001 for a map page (PFS, GAM, SGAM, any page below 3) or a page
    // outside the file; every bit is checked before any is written.
    void FreePage(int32_t pageNo);
    // The pages as FreePage would leave them freed one after another (any
    // order), under one State lock: each map page read and written once per
    // PFS page the pages fall in, the end cut and the header written once.
    // Every page is checked before any bit is written.
    void FreePages(const std::vector<int32_t>& pageNos);
    // Pages inside the file whose PFS bit is clear.
    int32_t GetFreePageCount();
    // Under the State byte: for every page of the file whether its PFS bit
    // is set, and whether it is a map page (PFS, GAM, SGAM, pages 0-2).
    void GetPageUse(std::vector<bool>& used, std::vector<bool>& mapPages);

    // Geometry of the current header, for tests: bits per map page and
    // pages per interval.
    int32_t BitsPerMapPage() const { return bitsPerPage_; }
    int32_t IntervalPages() const { return intervalPages_; }

private:
    // One map page between the file and its buffer (header checked on read:
    // 50015-50017, or 10726-10728 when encrypted, for the wrong page type).
    // A map page whose bytes in the file are all zero (or missing) was
    // counted but never written, and reads as an empty map.
    void ReadMapPage(int32_t pageNo, int32_t kind);
    // Writes the map page unless the file already holds exactly these bytes
    // (read or written by this operation under its State lock).
    void WriteMapPage(int32_t pageNo, int32_t kind);
    // WriteMapPage's image of the map page in image_ (enciphered once when
    // the file is encrypted, as the page-part transfer takes it); false when
    // the file already holds exactly these bytes (nothing to write).
    bool PrepareMapImage(int32_t pageNo, int32_t kind);
    // After image_ went to the file.
    void MapImageWritten(int32_t pageNo, int32_t kind);
    // Cuts the free pages after the last used one off the file.
    void Truncate();
    bool IsUnwrittenPage(int32_t pageNo);
    // PFS pages, the GAM and SGAM pages of each interval, pages 0-2.
    bool IsMapPage(int32_t pageNo) const;
    void ComputeGeometry();
    // Empties the bit buffers and forgets what the file held: every
    // operation starts with it, under its own hold of the State lock.
    void ClearBuffers();
    uint8_t*& Buffer(int32_t kind);
    void SetBit(int32_t kind, int64_t bit, int32_t errorCode, bool value = true);
    int32_t ExtendNewInterval();
    int32_t ExtendNewPFSPage(int32_t interval);
    // Appends wanted pages (fewer when the last map page ends first); the
    // first is returned, the others are kept (reservedNext_..reservedEnd_).
    int32_t ExtendAppendPage(int32_t interval, int32_t loadedPFSPage, int32_t wanted = 1);
    int32_t AllocateLocked(int32_t wanted);
    void FreeLocked(std::vector<int32_t> pageNos);
    void ReturnReservedLocked(int32_t first, int32_t end);
    // The header and the first interval's maps (pages 0-2, next to it) in
    // one transfer, geometry and buffers set up for an operation.
    void ReadHeaderAndFirstMaps();

    TRUVDiskPageManager& pageManager_;
    TRUVLockParams lockParams_;
    // The bits of one map page of each kind: MemoryManager blocks of
    // dataSize_ bytes, owned here and freed by the destructor.
    uint8_t* pfsBuffer_ = nullptr;
    uint8_t* gamBuffer_ = nullptr;
    uint8_t* sgamBuffer_ = nullptr;
    int32_t dataSize_ = 0;       // D
    int32_t bitsPerPage_ = 0;    // B
    int32_t extentPages_ = 0;    // E
    int32_t intervalPages_ = 0;  // I
    int32_t pfsPageCount_ = 0;
    int32_t intervalCount_ = 0;
    // One whole page image, for every map transfer.
    std::vector<uint8_t> image_;
    // Per kind, the plain image of page inFilePage_ as the file holds it
    // now (-1: none known).
    std::vector<uint8_t> inFile_[3];
    int32_t inFilePage_[3] = {-1, -1, -1};
    // The file's bytes of pages 0-2 (the first interval's maps), read with
    // the header by this operation and not written since; empty otherwise.
    std::vector<uint8_t> firstPages_;
    std::vector<uint8_t> readPages_;  // the transfer's buffer
    // This operation read the header with pages 0-2 (and so the lock bytes
    // between them).
    bool headerReadWithPages_ = false;
    // Pages marked in use and counted by the header, not handed out yet.
    int32_t reservedNext_ = 0;
    int32_t reservedEnd_ = 0;
    // Allocations with ahead that grew the file since the last
    // ReturnReserved; whether the last allocation grew it.
    int32_t growths_ = 0;
    bool grew_ = false;
};

}  // namespace ruv

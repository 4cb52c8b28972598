// TRUVTablePageMapsManager: which pages of the database file belong to one
// disk table and what each is for. Per table a map gives every database page
// an 18-bit entry, a 16-bit value and a 2-bit kind:
//   kind 0  record page (rows page, or first page of a large record): its
//           live records (a large record's first page: 1)
//   kind 1  continuation page of a large record: 0
//   kind 2  data page of text items: its free bytes
//   kind 3  data page of BLOB items: its free bytes
// and 0xFFFF for a page that is not the table's. The entries sit in map pages
// (page type 13, owned by the table): with N = EntriesPerMapPage =
// floor(DataSize x 8 / 18), a map page's data area holds N uint16 values and
// then ceil(N / 4) bytes of kinds, entry j in bits 2(j mod 4) and
// 2(j mod 4) + 1 of byte 2N + j div 4. The table's page-map file
// (system_files.h) lists the map pages as rows in the order they were added,
// with each row's record total; row k covers database pages kN to kN + N - 1.
//
// The disk record manager (engine/core/disk_record_manager.h) owns one and asks it where
// to put records and data items, walks records in page order through it and
// counts them with it. Every call works under a session's page changes
// (pages.h); pages are released before returning unless returned, in which
// case the caller releases them. There is no lock here: the record manager's
// and the table's locks cover it.
#pragma once

#include "engine/base/byte_order.h"
#include "engine/storage/pages.h"
#include "engine/storage/system_files.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruv {

class TRUVDiskRecordTable;

// Entry kinds of a table page map.
constexpr uint8_t PageKindRecords = 0;
constexpr uint8_t PageKindRecordContinuation = 1;
constexpr uint8_t PageKindTextItems = 2;
constexpr uint8_t PageKindBlobItems = 3;
// The value of a page that is not the table's.
constexpr uint16_t PageEntryUnused = 0xFFFF;

// Entries one map page holds for a page data area of dataSize bytes.
constexpr int32_t EntriesPerMapPageFor(int32_t dataSize) { return dataSize * 8 / 18; }

class TRUVTablePageMapsManager {
public:
    // table: the owning table (not owned). 10500 "Nil pointer occured"
    // without a table, 10501 when it has no database, 10502 when the
    // database has no page store. retryCount: rows tried by
    // FindPageWithSpace before it adds a page (at least 1 is used).
    TRUVTablePageMapsManager(TRUVDiskRecordTable* table, TRUVPageStaleTest staleTest, int32_t retryCount);
    TRUVTablePageMapsManager(const TRUVTablePageMapsManager&) = delete;
    TRUVTablePageMapsManager& operator=(const TRUVTablePageMapsManager&) = delete;

    // Binds the table's page-map file (its first page from the table).
    void OpenMapFile();
    // Read / write the page-map file's limit and rows.
    void LoadPageMaps(int32_t sessionID);
    void SavePageMaps(int32_t sessionID);

    // Write one entry. A page beyond the map raises "Invalid PageNo = %d,
    // Count = %d" (map row, row count): 10512 for the kind, 10513 for the
    // value. Unless noCount, the row's total changes by new - old, where
    // 0xFFFF counts as 0.
    void SetPageKind(int32_t sessionID, int32_t pageNo, uint8_t kind);
    void SetPageValue(int32_t sessionID, int32_t pageNo, bool noCount, uint16_t value);
    // SetPageValue with 0xFFFF.
    void ClearPageEntry(int32_t sessionID, int32_t pageNo, bool noCount);
    // Read one entry; 10515 beyond the map.
    uint16_t GetPageValue(int32_t sessionID, int32_t pageNo);
    void GetPageEntry(int32_t sessionID, int32_t pageNo, uint16_t& value, uint8_t& kind);
    // Whether the map has an entry for the page (it may be 0xFFFF). Inline:
    // every record read by ID asks it.
    bool CoversPage(int32_t pageNo) const
    {
        return pageNo >= 0 && pageNo / entriesPerMapPage_ < mapFile_.RowCount;
    }

    // A new database page for the session, held for the caller, with its
    // entry's kind set and its value left for the caller. The map grows
    // (new map pages, new rows, a higher limit) to cover it; a map page
    // without a number raises 10511 "Invalid PageNo = %d".
    TRUVPage* AddPage(int32_t sessionID, uint8_t kind);
    // A page of the kind with room, held for the caller, and its entry's
    // value: for kind 0 a value below threshold (a record page with a free
    // slot), for kinds 1-3 at least threshold (a data page with that many
    // free bytes). Up to the retry count of distinct rows, picked at random,
    // are searched; without a hit a new page comes from AddPage and value is
    // 0xFFFF.
    TRUVPage* FindPageWithSpace(int32_t sessionID, uint8_t kind, uint16_t& value, int32_t threshold);

    // Kind-0 pages in page-number order; -1 when there is none.
    int32_t FindFirstRecordPage(int32_t sessionID);
    int32_t FindLastRecordPage(int32_t sessionID);
    int32_t FindNextRecordPage(int32_t sessionID, int32_t pageNo);
    int32_t FindPriorRecordPage(int32_t sessionID, int32_t pageNo);
    // Records held by kind-0 pages numbered below pageNo; -1 when the map is
    // empty or pageNo is beyond it.
    int64_t CountRecordsBeforePage(int32_t sessionID, int32_t pageNo);
    // The record page holding the record at zero-based position index in page
    // order, and the record's ordinal in that page; pageNo -1 when index is
    // not below the record total.
    void FindPageByRecNo(int32_t sessionID, int32_t& pageNo, int32_t& ordinal, int64_t index);
    // The table's record count: the sum of the row totals.
    int64_t GetRecordTotal() const;
    // Removes every page of the table and every map page for the session and
    // empties the page-map file.
    void FreeAllPages(int32_t sessionID);

    // A copy of the page-map file's limit and rows, taken and put back around
    // transactions; the caller owns it (dropping it frees it). Restore raises
    // 10840 for a null state.
    std::unique_ptr<TRUVTablePFSMapState> SavePageMapState() const;
    void RestorePageMapState(const TRUVTablePFSMapState* state);

    int32_t EntriesPerMapPage() const { return entriesPerMapPage_; }
    int32_t KindsOffset() const { return kindsOffset_; }
    int32_t RetryCount() const { return retryCount_; }
    const TRUVTablePFSMapFile& MapFile() const { return mapFile_; }
    TRUVPageManager* PageManager() const { return pageManager_; }

    // Where FindPageWithSpace draws its random numbers (below 2^31 - 1).
    // Tests replace it to pick rows on purpose.
    std::function<uint32_t()> RandomNumber;

private:
    // The row covering the page; beyond the map raises errorCode.
    int32_t RowOf(int32_t pageNo, int32_t errorCode) const;
    // Last entry of a row that covers a page below the limit.
    int32_t LastCoveredEntry(int32_t row) const;
    TRUVPage* GetMapPage(int32_t sessionID, int32_t row);
    // Whether the entry noted by the last GetPageEntry is the one a fetch of
    // the row's map page would give now (see EntryNote).
    bool EntryNoteHolds(int32_t sessionID, int32_t pageNo, int32_t mapPageNo) const;
    // Every scan of a map page asks these per entry: kept inline.
    static uint16_t EntryValue(const uint8_t* data, int32_t entry) { return LoadUInt16LE(data + 2 * entry); }
    uint8_t EntryKind(const uint8_t* data, int32_t entry) const
    {
        return (data[kindsOffset_ + entry / 4] >> (2 * (entry % 4))) & 3;
    }
    // The first entry of a map page's entries from..last (from a multiple
    // of 8) of the kind whose value passes FindPageWithSpace's test; -1 when
    // none.
    int32_t FirstEntryWithSpace(const uint8_t* data, int32_t from, int32_t last, uint8_t kind,
                                int32_t threshold) const;
    // FirstEntryWithSpace over a row's whole map page (page, just fetched
    // for the session), starting past the entries an earlier search of the
    // row found no room in (but for the candidates it kept) when their
    // bytes are still the same (the answer depends on nothing else).
    int32_t FirstEntryWithSpaceInRow(const TRUVPage& page, int32_t sessionID, int32_t row, int32_t last,
                                     uint8_t kind, int32_t threshold);
    // After this manager wrote the entry into the row's map page (page,
    // fetched for the write): the row's memos that stand for that image
    // take the entry's new bytes (and the entry as a candidate when it now
    // passes their search, or give up the part from its block on when they
    // hold candidates enough); the others no longer stand for the image
    // they may be compared with.
    void KeepRowMemosInStep(int32_t sessionID, int32_t row, int32_t entry, const TRUVPage& page);
    void AddMapPage(int32_t sessionID);
    // The first kind-0 entry of the row in [from, to] (forward) or [to,
    // from] (backward); -1 when none.
    int32_t ScanRowForRecordPage(int32_t sessionID, int32_t row, int32_t from, int32_t to, bool forward);
    int32_t WalkRecordPages(int32_t sessionID, int32_t row, int32_t entry, bool forward);

    TRUVDiskRecordTable* table_;
    TRUVPageManager* pageManager_;
    TRUVPageStaleTest staleTest_;
    int32_t entriesPerMapPage_ = 0;
    int32_t kindsOffset_ = 0;
    int32_t retryCount_ = 10;
    TRUVTablePFSMapFile mapFile_;
    // Per row and kind: entries 0..Clear-1 (Clear a multiple of 8) hold no
    // page that passes at Threshold or any stricter threshold but the
    // Candidates (in entry order), as long as their value bytes and kind
    // bytes are Values and Kinds. A search at a stricter threshold looks at
    // the candidates and goes on from Clear; what it passes over that would
    // pass at Threshold joins them, so items of different sizes share one
    // memo kept at the laxest of their thresholds. Kept for the first rows
    // only; the caller's table lock serializes the searches.
    //
    // Comparing the bytes is the check that always holds. A memo also
    // names the image it stands for when that image is a session's changed
    // copy (Image, with its buffer, session, the store's generation and its
    // hand-out count): such a copy is never read again from the file and
    // only its session's fetches reach it. Every fetch of a map page by
    // this manager moves the count of the row's memos that stood for it
    // along, and every write by this manager keeps them in step; so while
    // a memo stands for the image a search fetched (same count: nobody else
    // had it since), its bytes need no comparison.
    struct RowSearchMemo {
        int32_t Clear = 0;
        int32_t Threshold = 0;
        std::vector<int32_t> Candidates;
        std::vector<uint8_t> Values;
        std::vector<uint8_t> Kinds;
        const TRUVPage* Image = nullptr;
        const uint8_t* ImageBuffer = nullptr;
        int32_t ImageSession = 0;
        uint32_t ImageHandOuts = 0;
        uint64_t ImageGeneration = 0;
    };
    bool StandsForImage(const RowSearchMemo& memo, const TRUVPage& page, int32_t sessionID) const
    {
        return memo.Image == &page && page.Dirty && memo.ImageBuffer == page.Buffer &&
               memo.ImageSession == sessionID && memo.ImageGeneration == pageManager_->Generation();
    }
    // Names the image (fetched for the session) as the memo's when it is a
    // changed copy, else none.
    void TieMemo(RowSearchMemo& memo, const TRUVPage& page, int32_t sessionID) const
    {
        memo.Image = page.Dirty ? &page : nullptr;
        memo.ImageBuffer = page.Buffer;
        memo.ImageSession = sessionID;
        memo.ImageHandOuts = page.HandOuts;
        memo.ImageGeneration = pageManager_->Generation();
    }
    std::vector<RowSearchMemo> rowMemos_;
    // The entry GetPageEntry read last (a scan asks for the entry of one
    // rows page once per record). It stands while the fetch would give the
    // same map page image: same session, same map page number, the page
    // store's generation unchanged (no commit or cancel of any session of
    // this process and no reload since) and the image not one the fetch
    // would check against the file (the table's stale test on the change
    // counter the image was read at, as GetPage asks it; a commit of another
    // process moves that counter). Every write of a map page in memory goes
    // through this manager and drops the note, as do loads and restores of
    // the rows.
    struct EntryNote {
        bool Valid = false;
        int32_t SessionID = 0;
        int32_t PageNo = -1;
        int32_t MapPageNo = -1;
        int32_t ChangeCounter = 0;
        uint64_t Generation = 0;
        uint16_t Value = 0;
        uint8_t Kind = 0;
    };
    EntryNote entryNote_;
};

}  // namespace ruv

// TRUVDiskRecordManager: the records of one disk table in the database file.
// The disk table creates it and calls it for every record it adds, changes,
// deletes and reads; it is the disk form of the engine's record store
// (record_manager.h), which is why it sits here beside that store rather than
// in engine/storage, whose page map (engine/storage/table_page_maps.h) it
// owns and through which it finds room and walks records.
//
// A disk record is DiskRecordSize bytes: the null bitmap (bit i of byte
// i div 8 set = field i NULL), then each field at its stored offset. Fixed
// fields are stored as they are in the record buffer; variable text fields
// (base types 3, 4) and BLOB fields (18-20) are stored as a 6-byte reference
// (int32 page, uint16 item number) to a data item kept outside the record.
//
// Records of up to (DataSize - 1) div 2 bytes sit in slots of rows pages
// (type 12): a slot bitmap of ceil(RecordsPerPage / 8) bytes (bit set = slot
// free), then the slots. A larger record has pages of its own, type 12,
// chained by the header's next-page field, DataSize bytes a page.
//
// A data item is a 20-byte header (int32: -1 for text, the BLOB's block count
// otherwise; int64 uncompressed length; int64 payload length) and its
// payload. Items of fewer than DataSize - 6 bytes share small data pages
// (type 10): items packed from the start of the data area; at its end a map of
// {uint16 item number, uint16 item size} entries and a uint16 count in the
// last two bytes. Larger items get a chain of large data pages (type 11),
// item number 0.
//
// Every change happens in the session's page changes; a failure leaves them
// to be cancelled by the caller. Reads of stored bytes check them and raise
// engine errors for a damaged page, never reading outside it.
#pragma once

#include "engine/core/record_manager.h"
#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/storage/held_page.h"
#include "engine/storage/table_page_maps.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ruv {

namespace recordtext {
struct TextPlace;
}

class TRUVDiskRecordTable;
class TRUVFieldDef;
class TRUVFieldDefs;
class TRUVItemMapNotes;
class TRUVRecordPageNotes;

constexpr int32_t DataItemHeaderSize = 20;
constexpr int32_t DataItemReferenceSize = 6;
constexpr int32_t ItemMapEntrySize = 4;
constexpr int32_t MaxItemsPerDataPage = 16383;

struct TRUVDataItemHeader {
    int32_t BlockCount = -1;  // -1 for a text item
    int64_t DataSize = 0;     // uncompressed length
    int64_t PayloadSize = 0;  // bytes stored after the header

    // Inline: every text a record load reads has its header read.
    static TRUVDataItemHeader Read(const uint8_t* bytes)
    {
        return {LoadInt32LE(bytes), LoadInt64LE(bytes + 4), LoadInt64LE(bytes + 12)};
    }
    void Write(uint8_t* bytes) const;
};

// Where a data item is: its first page and its number there.
struct TRUVDataItemRef {
    int32_t PageNo = -1;
    uint16_t ItemNo = 0;

    static TRUVDataItemRef Read(const uint8_t* bytes) { return {LoadInt32LE(bytes), LoadUInt16LE(bytes + 4)}; }
    void Write(uint8_t* bytes) const;
};

// Records per rows page for records of diskRecordSize bytes: the most n with
// ceil(n / 8) + n x diskRecordSize <= dataSize. 10522 when that is 1 or less.
int32_t CalcRecordsPerPage(int32_t diskRecordSize, int32_t dataSize);

class TRUVDiskRecordManager : public TRUVBaseRecordManager {
public:
    // table: the owning disk table (not owned). Creates the page map with the
    // table's page-visibility test and retry count and opens its page-map
    // file. LargeRecords when diskRecordSize > (DataSize - 1) div 2.
    // Raises the page map's 10500-10502 and 10522.
    TRUVDiskRecordManager(TRUVDiskRecordTable* table, TRUVPageManager* pageManager, int32_t diskRecordSize,
                          int32_t recordBufferSize);
    ~TRUVDiskRecordManager() override;

    // The sum of the page map's row totals.
    int64_t GetRecordCount() override;
    // Gives every page of the table back.
    void EmptyRecords(int32_t sessionID) override;
    // Stores the record buffer's record. Loaded BLOBs of the buffer are
    // stored as data items, their blocks freed and their places turned into
    // references. Returns true; failures raise engine errors.
    bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) override;
    // As AddRecord, a slot record going into fillPage (a page number, -1 for
    // none) while that page has a free slot; fillPage then names the page
    // the record went to. Records appended one after another this way fill
    // each page before the next one is looked for.
    bool AddRecordFilling(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID, int32_t& fillPage);
    // Rewrites the record in place (its ID stays); false when no record is
    // stored under the ID. Old text items go; an old BLOB item goes unless the
    // new buffer still refers to it (a BLOB that was not opened).
    bool UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID) override;
    // Deletes the record and its data items; false when no record is stored
    // under the ID. A rows page left empty and a large record's pages are
    // given back.
    bool DeleteRecord(TRUVRecordID& recordID, int32_t sessionID) override;
    bool RecordExists(const TRUVRecordID& recordID, int32_t sessionID) override;
    // Natural order is page order, then slot order. Result 0 loads the
    // record into the request's buffer (10518 / 10519 when that fails).
    void NavigateRecordID(TRUVNavigationRequest& request) override;
    // Touches, for each record whose rows page is cached, the cache's entry
    // and page, the record's bytes and those of its plain texts on cached
    // small data pages, in steps over all the records at once (each step's
    // addresses come from the one before), so that the memory waits of the
    // records overlap instead of following one another in the loads.
    void PrefetchRecords(int32_t sessionID, const TRUVRecordID* ids, size_t count) override;
    // The records' first pages, ahead of the walk's fetches.
    void ReadRecordPagesAhead(int32_t sessionID, const TRUVRecordID* ids, size_t count) override;
    // As NavigateRecordID step by step, but the scan holds its rows page and
    // the data page of the last text read from one record to the next, asks
    // the page map once per rows page and loads the fields by a plan made
    // once; under the manager's lock throughout (visit runs under it).
    void ScanRecords(TRUVNavigationRequest& request, TRUVRecordVisit visit) override;
    // The record the scan read last: its texts left out read from the held
    // data page (the disk record is still the scanned one).
    bool CompleteScannedRecord(uint8_t* recordBuffer) override;
    // Moves on with every change of the stored records (add, update,
    // delete, empty, data items, page maps put back); unique in the process,
    // so two managers never show the same mark.
    uint64_t WriteMark() const { return writeMark_.load(std::memory_order_acquire); }
    // Whether records stored by source can be added here as they are: the
    // same record size and large-record form, and every field at the same
    // stored place with the same type, size and text coding.
    bool StoresRecordsAs(const TRUVDiskRecordManager& source) const;
    // Adds a copy of source's record sourceID (read in sourceSessionID; a
    // table StoresRecordsAs approves) in sessionID: the stored bytes as they
    // are, each text and BLOB item with its header and payload as stored
    // (compressed or not) in a new item of this table. storedRecord, when
    // given, takes the copy's stored bytes (DiskRecordSize). Raises what
    // the source's reads (10524-10526, 10536-10549) and the adds raise;
    // nothing is added when a read of the source fails.
    // fillPage, when given, keeps the rows page the last copy went to
    // (start with -1): the next copy tries it before the page map is searched.
    void AddStoredCopy(TRUVDiskRecordManager& source, int32_t sourceSessionID, const TRUVRecordID& sourceID,
                       TRUVRecordID& recordID, int32_t sessionID, std::vector<uint8_t>* storedRecord = nullptr,
                       int32_t* fillPage = nullptr);
    // The number of the first record of the record's page (exact for large
    // records); -1 when the page is beyond the map.
    int64_t GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID) override;

    // 1-based number of the record in natural order; -1 when its page is not
    // the table's.
    int64_t RecordIDToRecNo(int32_t sessionID, const TRUVRecordID& recordID);
    // The record with that 1-based number; PageNo -1 when there is none.
    void RecNoToRecordID(int32_t sessionID, TRUVRecordID& recordID, int64_t recNo);

    // The page map's file, for the disk table.
    void LoadPageMaps(int32_t sessionID)
    {
        const MapEdit edit(*this);
        pageMaps_->LoadPageMaps(sessionID);
    }
    void SavePageMaps(int32_t sessionID)
    {
        const MapEdit edit(*this);
        pageMaps_->SavePageMaps(sessionID);
    }
    std::unique_ptr<TRUVTablePFSMapState> SavePageMapState() const { return pageMaps_->SavePageMapState(); }
    void RestorePageMapState(const TRUVTablePFSMapState* state)
    {
        NoteWrite();
        const MapEdit edit(*this);
        pageMaps_->RestorePageMapState(state);
    }

    // Reads a data item. Without a buffer (payload null) the payload comes
    // back in a new MemoryManager block the caller frees (null for an empty
    // payload); with one, capacity bytes of it may be filled. Raises 10536
    // (not a data page), 10537 (bad item map), 10549 (no such item), 10538
    // (stored length differs from the header, or more than capacity), 10548
    // (more than a memory block can hold); in repair mode 10248 / 10247 for
    // item / chain pages outside the database. With readOnce the pages it
    // reads from the store are the cache's first to go
    // (TRUVPageManager::ReleaseReadOncePage).
    uint8_t* ReadDataItem(int32_t sessionID, const TRUVDataItemRef& itemRef, TRUVDataItemHeader& header,
                          uint8_t* payload = nullptr, int64_t capacity = 0, bool readOnce = false);

    // Stores a data item of the kind (text 2, BLOB 3) and returns where it
    // is: in a small data page with room when its size (20 + payload) is
    // below DataSize - 6, else in a new large chain. 10548 for a payload
    // larger than a memory block can hold; 10535 for a damaged page chosen.
    TRUVDataItemRef AddDataItem(int32_t sessionID, const TRUVDataItemHeader& header, uint8_t kind,
                                const uint8_t* payload);
    // Removes a data item; a small page left empty and every page of a large
    // chain are given back. 10544 not a data page (or a chain that leads out
    // of the table's data pages), 10545 bad item map, 10546 no such item.
    // field names the column in messages.
    void DeleteDataItem(int32_t sessionID, const TRUVDataItemRef& itemRef, const TRUVFieldDef& field);

    int32_t DiskRecordSize() const { return diskRecordSize_; }
    bool LargeRecords() const { return largeRecords_; }
    int32_t RecordsPerPage() const { return recordsPerPage_; }
    // The item-map notes (see disk_record_manager.cpp) taken from kept, made
    // there first when it has none. A disk table keeps them from one of its
    // record managers to the next: a note rests on the bytes of its page
    // alone, compared at its use, so it holds whichever manager made it, and
    // a table opened again reads its data pages without walking their maps.
    // The managers sharing them must not be used at the same time.
    void ShareItemMapNotes(std::shared_ptr<TRUVItemMapNotes>& kept);
    // The map itself (tests, damage feeds): what the record page notes
    // remember is forgotten, since the caller may change it.
    TRUVTablePageMapsManager& PageMaps()
    {
        ++mapEdits_;
        return *pageMaps_;
    }

private:
    // Marks a span in which the page map may change: the record page notes
    // are forgotten when it starts and again when it ends (an answer noted
    // inside it may be changed by the rest of it).
    class MapEdit {
    public:
        explicit MapEdit(TRUVDiskRecordManager& records) : records_(records) { ++records_.mapEdits_; }
        ~MapEdit() { ++records_.mapEdits_; }
        MapEdit(const MapEdit&) = delete;
        MapEdit& operator=(const MapEdit&) = delete;

    private:
        TRUVDiskRecordManager& records_;
    };

    const TRUVFieldDefs& Fields() const;
    bool HasVariableFields() const;
    std::string TableName() const;
    int32_t DataSize() const { return pageManager_->DataSize; }

    // Errors that several steps raise.
    ERUVException InvalidPageType(int32_t errorCode, int32_t pageType, int32_t pageNo) const;
    ERUVException InvalidItemSize(int64_t dataSize, int64_t payloadSize, int32_t pageNo) const;
    ERUVException ItemTooLarge(int64_t payloadSize) const;
    ERUVException RecordOutsidePage(int32_t errorCode, int64_t offset, int32_t pageNo, int32_t nextPageNo) const;
    ERUVException InvalidRecordCount(int32_t errorCode, int32_t count) const;
    ERUVException InvalidFieldSize(int32_t errorCode, const TRUVFieldDef& field, int32_t memorySize,
                                   int32_t diskSize) const;
    ERUVException CannotAddRecord(int32_t pageNo) const;
    int32_t SlotBitmapSize() const { return (recordsPerPage_ + 7) / 8; }

    // The record buffer turned into the disk record buffer; text and loaded
    // BLOB values become new data items.
    void BuildDiskRecord(int32_t sessionID, uint8_t* recordBuffer);
    // The disk record buffer turned into the record buffer; text items read
    // (with loadFields only those of the fields it marks, the other texts
    // marked NULL). loadedBytes, when not -1: only that many leading bytes
    // of the disk record were read; the fields reaching past them are NULL.
    void BuildRecordBuffer(int32_t sessionID, uint8_t* recordBuffer, const std::vector<bool>* loadFields = nullptr,
                           int32_t loadedBytes = -1);
    // The leading pages of a large record that hold the null bitmap and
    // every field loadFields marks.
    int32_t LeadingPagesFor(const std::vector<bool>& loadFields) const;
    // The data page of the text read last, kept for the next text of the
    // record (its texts mostly share a page) and, in a scan, for the next
    // records. A scan also keeps the item places of the page's map, walked
    // once: nothing changes the page while the scan holds it.
    struct DataPageHold {
        std::optional<HeldPage> Page;
        bool KeepPlaces = false;
        const TRUVPage* Placed = nullptr;  // the page the places are of
        std::vector<uint16_t> Places;      // per item number: offset, size
        // Without KeepPlaces: the held page whose map was found noted (or
        // was just noted), and the note's places. Reset whenever the hold
        // moves to another page: the places are good until the notes change.
        const TRUVPage* Noted = nullptr;
        const std::vector<uint16_t>* NotedPlaces = nullptr;
    };
    // What a scan keeps from one record load to the next (its field plan
    // and the data page of the last text read).
    struct ScanLoad;
    // The steps of a load of every field, for one layout of the fields.
    struct LoadPlan;
    // The plan for the fields' layout now (made again when it changed).
    const LoadPlan& PlanFor(const TRUVFieldDefs& fields);
    // BuildRecordBuffer without loadFields, by the plan (same bytes, same
    // errors).
    void BuildRecordBufferByPlan(int32_t sessionID, uint8_t* recordBuffer, const LoadPlan& plan);
    // BuildRecordBuffer by the scan's plan.
    void BuildPlannedRecordBuffer(int32_t sessionID, uint8_t* recordBuffer, ScanLoad& scan);
    // ReadTextField; in repair mode a text that cannot be read is NULL.
    void ReadTextOrMarkNull(int32_t sessionID, const TRUVFieldDef& field, int32_t fieldNo, uint8_t* recordBuffer,
                            DataPageHold& dataPage);
    void ReadTextField(int32_t sessionID, const TRUVFieldDef& field, uint8_t* recordBuffer, DataPageHold& dataPage);
    // BuildRecordBuffer's read of a text: a plain text of a small data page
    // goes from the held page into the field by the places of the page's
    // noted map; anything else takes ReadTextOrMarkNull (same bytes, same
    // errors).
    void LoadTextField(int32_t sessionID, const TRUVFieldDef& field, int32_t fieldNo, uint8_t* recordBuffer,
                       DataPageHold& dataPage);
    // The text whose reference stands at storedOffset of the disk record
    // into its place, when it lies on a small data page (true); else false
    // and nothing is stored.
    bool StoreSmallPageText(int32_t sessionID, const recordtext::TextPlace& place, int32_t storedOffset,
                            uint8_t* recordBuffer, DataPageHold& dataPage);
    // The data page pageNo held (kept when it is the held one already).
    const TRUVPage* HoldDataPage(int32_t sessionID, int32_t pageNo, DataPageHold& dataPage);
    // The hold moved to page pageNo, fetched.
    const TRUVPage* FetchDataPage(int32_t sessionID, int32_t pageNo, DataPageHold& dataPage);
    // The places of the held small data page's map (page pageNo) for the
    // hold: the noted ones when the map is the one noted, else walked and
    // checked (10537) and noted.
    const std::vector<uint16_t>& NotedPlaces(DataPageHold& dataPage, int32_t pageNo);
    // The places of a page the hold has not taken them for yet.
    const std::vector<uint16_t>& NotePlaces(DataPageHold& dataPage, int32_t pageNo);
    // The item-map notes, made at their first use.
    TRUVItemMapNotes& ItemMapNotes();
    // ReadTextField of a scan outside repair mode: a plain text of the held
    // page whose places are walked goes straight from the page into the
    // field; anything else takes ReadTextField (same bytes, same errors).
    // place: the field's, as the scan keeps it.
    void ScanTextField(int32_t sessionID, const TRUVFieldDef& field, const recordtext::TextPlace& place,
                       uint8_t* recordBuffer, ScanLoad& scan);
    // A text item's payload (inflated when the field compresses) into the
    // field, cut to the field's size.
    void StoreTextField(const TRUVFieldDef& field, const TRUVDataItemRef& ref, const TRUVDataItemHeader& header,
                        const uint8_t* payload, uint8_t* recordBuffer);
    // A small data page's item (data: the page's data area): its header,
    // and where its payload starts. Raises 10537 (bad item map), 10549 (no
    // such item), 10538 (item size and header disagree).
    const uint8_t* SmallItemPayload(int32_t sessionID, const uint8_t* data, const TRUVDataItemRef& itemRef,
                                    TRUVDataItemHeader& header);
    // SmallItemPayload of the held page with the item map notes: a map
    // checked before and unchanged since is not walked again, and it is
    // compared with its note once per hold.
    const uint8_t* NotedItemPayload(int32_t sessionID, DataPageHold& dataPage, const TRUVDataItemRef& itemRef,
                                    TRUVDataItemHeader& header);
    // SmallItemPayload of the held page by the places of its map (walked
    // and checked when the page is not the one they are of).
    const uint8_t* PlacedItemPayload(int32_t sessionID, DataPageHold& dataPage, const TRUVDataItemRef& itemRef,
                                     TRUVDataItemHeader& header);
    // The item found at offset (found 0: not in the map): 10549, 10538.
    const uint8_t* ItemPayloadAt(int32_t sessionID, const uint8_t* data, const TRUVDataItemRef& itemRef, int found,
                                 int32_t offset, int32_t itemSize, TRUVDataItemHeader& header);

    // The stored record into the disk record buffer (10525, 10526, 10524);
    // heldRows: the record's rows page, held by the navigation. pageLimit,
    // when above 0: only that many leading pages of a large record are
    // read (the rest of the buffer keeps what it held).
    void LoadDiskRecord(int32_t sessionID, const TRUVRecordID& recordID, const TRUVPage* heldRows = nullptr,
                        int32_t pageLimit = 0);
    // The record loaded into a caller's buffer (10518 / 10519 on failure).
    // With scan, the fields are loaded by its plan (loadFields is the one
    // it was made for); heldRows: the record's rows page as the navigation
    // holds it (without a scan).
    void LoadRecordInto(int32_t sessionID, const TRUVRecordID& recordID, uint8_t* recordBuffer,
                        const std::vector<bool>* loadFields = nullptr, ScanLoad* scan = nullptr,
                        const TRUVPage* heldRows = nullptr);
    // Deletes the data items the disk record buffer refers to; keep(i) true
    // spares field i's item.
    template <typename Keep>
    void DeleteFieldItems(int32_t sessionID, Keep keep);


    // fillPage, when given: the rows page to try first (-1: none), then the
    // page the record went to.
    bool AddSlotRecord(int32_t sessionID, TRUVRecordID& recordID, int32_t* fillPage = nullptr);
    bool AddLargeRecord(int32_t sessionID, TRUVRecordID& recordID);
    // The pages of a large record's chain; 10524 when it is shorter or
    // longer than the record.
    std::vector<int32_t> RecordChain(int32_t sessionID, int32_t firstPageNo);
    // The disk record over those pages, linked in that order.
    void WriteLargeRecord(int32_t sessionID, const std::vector<int32_t>& pages);
    void DeleteSlotRecord(int32_t sessionID, const TRUVRecordID& recordID);
    void DeleteLargeRecord(int32_t sessionID, const TRUVRecordID& recordID);

    // A rows page to read. During a navigation the navigation holds it
    // until it ends, so that its step and the load of the record found read
    // the page once; otherwise own holds it.
    TRUVPage* ReadRowsPage(int32_t sessionID, int32_t pageNo, std::optional<HeldPage>& own);
    void ReleaseNavigationPage();
    // The rows page pageNo when the session's navigation holds it (what
    // ReadRowsPage gives inside the navigation scope), else null.
    const TRUVPage* HeldRowsPage(int32_t sessionID, int32_t pageNo) const;
    // Marks a navigation under way and gives its rows page back at its end.
    class NavigationScope;
    // Used slots of a rows page: the slot bitmap's clear bits.
    std::vector<bool> UsedSlots(int32_t sessionID, int32_t pageNo);
    // One of this table's rows pages (a damaged map can name others).
    bool IsOwnRowsPage(const TRUVPage* page) const;
    // The first used slot among count slots from slot on, going by step
    // (1 or -1) and staying within the page; -1 when there is none.
    int32_t UsedSlotFrom(int32_t sessionID, int32_t pageNo, int32_t slot, int32_t step, int32_t count);
    // The same in a rows page's slot bitmap.
    int32_t FirstUsedSlot(const uint8_t* slots, int32_t slot, int32_t step, int32_t count) const;
    // The page's entry says record page (kind 0, any value but 0xFFFF). A
    // yes is noted and given again without the map while nothing can have
    // changed the entry (see TRUVRecordPageNotes).
    bool IsRecordPage(int32_t sessionID, int32_t pageNo);
    // A record page whose slot is in use (any slot for large records).
    bool IsStoredRecord(int32_t sessionID, const TRUVRecordID& recordID);
    // The first / last used slot of a record page; -1 when none.
    int32_t EdgeSlot(int32_t sessionID, int32_t pageNo, bool first);
    // Navigation steps; result 0 with recordID set, or 1, 2, 3.
    uint8_t LandOn(int32_t sessionID, int32_t pageNo, bool forward, uint8_t noPage, TRUVRecordID& recordID);
    uint8_t MoveToEdge(int32_t sessionID, bool first, TRUVRecordID& recordID);
    // recordPage: a page already found to be a record page in this scan
    // (set when the step finds one); the map is not asked again for it.
    uint8_t Step(int32_t sessionID, bool forward, TRUVRecordID& recordID, int32_t* recordPage = nullptr);
    // A forward step of NavigateRecordID from from (or from the start) that
    // landed on landed: once the walk has gone ReadAheadFrom records and
    // reached the last record page it read ahead, the next ReadAheadRecords
    // record pages (a large record's with the continuation pages that
    // follow it, as many as a load of loadFields reads) are read ahead in
    // one transfer (TRUVPageManager::ReadAhead). A hint: reads nothing in
    // repair mode and raises nothing.
    void ReadAheadOfWalk(int32_t sessionID, bool fromStart, const TRUVRecordID& from, const TRUVRecordID& landed,
                         const std::vector<bool>* loadFields);

    TRUVDiskRecordTable* table_;
    TRUVPageManager* pageManager_;
    // The table's page-visibility test, bound to the table for its life (the
    // page map keeps it too): asked for once, not at every page fetch.
    const TRUVPageStaleTest staleTest_;
    std::unique_ptr<TRUVTablePageMapsManager> pageMaps_;
    int32_t diskRecordSize_;
    bool largeRecords_;
    int32_t recordsPerPage_ = 1;
    uint8_t* diskRecord_ = nullptr;  // MemoryManager block of diskRecordSize_ bytes
    // The navigation under way (under Lock()) and the rows page it holds.
    bool navigating_ = false;
    int32_t navigationSession_ = 0;
    TRUVPage* navigationPage_ = nullptr;
    // Item maps of small data pages checked by record loads (under Lock()).
    std::shared_ptr<TRUVItemMapNotes> itemMapNotes_;
    void NoteWrite();
    std::atomic<uint64_t> writeMark_{0};
    // The scan under way (ScanRecords), its session and buffer.
    ScanLoad* scanUnderWay_ = nullptr;
    int32_t scanSession_ = 0;
    const uint8_t* scanBuffer_ = nullptr;
    // Pages the map called record pages (IsRecordPage), and the count of
    // spans that may have changed the map (MapEdit, PageMaps()).
    std::unique_ptr<TRUVRecordPageNotes> recordPageNotes_;
    uint64_t mapEdits_ = 0;
    // The plan of the loads of every field (under Lock()).
    std::unique_ptr<LoadPlan> loadPlan_;
    // A navigation holds the store's lock throughout (under Lock()).
    bool storeLockHeld_ = false;
    // The forward walk ReadAheadOfWalk follows (under Lock()): its session,
    // the record it stands on, its steps in a row and the last record page
    // it read ahead.
    struct ForwardWalk {
        int32_t SessionID = 0;
        TRUVRecordID At{-1, 0};
        size_t Steps = 0;
        int32_t AheadTo = -1;
    };
    ForwardWalk walk_;
};

}  // namespace ruv

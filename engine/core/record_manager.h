// TRUVBaseRecordManager: the abstract store of one table's records,
// addressed by record ID. Each storage engine supplies its own; everything
// above it reads and writes records only through these operations. The
// table object calls it from its own locked operations; the manager's lock
// guards the engine's record store itself.
//
// NavigateRecordID answers a TRUVNavigationRequest the same way in every
// engine: an empty table gives EOF; from BOF, next reads the first record and
// prior gives BOF; from EOF, prior reads the last and next gives EOF;
// otherwise current/next/prior of the given ID (3 when the ID is unknown,
// EOF after the last, BOF before the first). A read record clears the
// request's BOF and EOF flags and copies the record into its buffer.
#pragma once

#include "engine/core/navigation.h"
#include "engine/storage/store_lock.h"

#include <cstdint>
#include <mutex>

namespace ruv {

class TRUVStream;

// What a scan of the records calls after reading each one into the
// request's buffer; false ends the scan.
struct TRUVRecordVisit {
    bool (*Call)(void* context) = nullptr;
    void* Context = nullptr;
    bool operator()() const { return Call(Context); }
};

// A visit that calls visit(), which must outlive the scan.
template <typename Visit>
TRUVRecordVisit MakeRecordVisit(Visit& visit)
{
    return {[](void* context) { return (*static_cast<Visit*>(context))(); }, &visit};
}

class TRUVBaseRecordManager {
public:
    TRUVBaseRecordManager() = default;
    virtual ~TRUVBaseRecordManager() = default;
    TRUVBaseRecordManager(const TRUVBaseRecordManager&) = delete;
    TRUVBaseRecordManager& operator=(const TRUVBaseRecordManager&) = delete;

    virtual int64_t GetRecordCount() { return RecordCount; }
    // Removes every record; the count becomes 0.
    virtual void EmptyRecords(int32_t sessionID) = 0;
    // Stores a copy of the buffer as a new record and returns its new ID;
    // false when it could not be stored. A store that keeps BLOB values
    // apart from the record may turn the buffer's loaded BLOB places into
    // references to what it stored (so AddRecord and UpdateRecord take the
    // buffer writable).
    virtual bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) = 0;
    // Replaces a stored record; false when the ID is out of range or the
    // write fails. Base: false.
    virtual bool UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID);
    // Removes a record (false when it does not exist); may move the ID to a
    // neighbour that stays valid. Base: false.
    virtual bool DeleteRecord(TRUVRecordID& recordID, int32_t sessionID);
    // Takes back the record the last AddRecord stored, when a later step of
    // the insert failed: afterwards the store is as it was before the add.
    // Base: DeleteRecord.
    virtual bool RemoveAddedRecord(const TRUVRecordID& recordID, int32_t sessionID);
    virtual bool RecordExists(const TRUVRecordID& recordID, int32_t sessionID) = 0;
    virtual void NavigateRecordID(TRUVNavigationRequest& request) = 0;
    // A hint: the records of these IDs are about to be read by ID, about in
    // this order, so a store may start bringing their bytes into the
    // processor's caches. Reads nothing into any buffer, changes nothing and
    // raises nothing. Base: nothing.
    virtual void PrefetchRecords(int32_t /*sessionID*/, const TRUVRecordID* /*ids*/, size_t /*count*/) {}
    // For a walk about to read the records of these IDs (in the table's
    // order): a store may read the pages that hold them from its file now,
    // several in one transfer (TRUVPageManager::ReadAhead). Changes no
    // record and raises nothing. Base: nothing.
    virtual void ReadRecordPagesAhead(int32_t /*sessionID*/, const TRUVRecordID* /*ids*/, size_t /*count*/) {}
    // Walks of at least ReadAheadFrom records read their pages ahead,
    // ReadAheadRecords records at a time.
    static constexpr size_t ReadAheadFrom = 16;
    static constexpr size_t ReadAheadRecords = 64;
    // Reads the records after the request's place in natural order (from
    // BOF, or from its record, as grmNext does) into the request's buffer
    // with its LoadFields, and calls visit after each read, the request then
    // standing on that record; ends when visit answers false or a read finds
    // no record (the request then holds that answer as NavigateRecordID
    // leaves it). visit must not change the table. Base: NavigateRecordID
    // step by step; a store may read the records of one page together.
    virtual void ScanRecords(TRUVNavigationRequest& request, TRUVRecordVisit visit);
    // From a visit of ScanRecords, for the scan's buffer: loads the fields
    // its LoadFields left out, so that the buffer holds the record as
    // NavigateRecordID reads it. False when the store cannot (base: never);
    // the caller then reads the record again when it needs it whole.
    virtual bool CompleteScannedRecord(uint8_t*) { return false; }
    // 1-based record number in natural order (may be an estimate); -1 when
    // out of range.
    virtual int64_t GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID) = 0;
    // Saved-table forms; nothing in the base.
    virtual void LoadFromStream(TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream);
    virtual void LoadRecord(const uint8_t* recordBuffer, TRUVRecordID& recordID);

    void EnterCriticalSection() { lock_.lock(); }
    void LeaveCriticalSection() { lock_.unlock(); }
    TRUVStoreLock& Lock() { return lock_; }

    int32_t RecordBufferSize = 0;  // set by the engine
    int64_t RecordCount = 0;
    uint8_t RepairMode = 0;  // copied from the table before natural-order reads

private:
    TRUVStoreLock lock_;
};

}  // namespace ruv

// TRUVRecordBitmap: a cursor's filtered record set, the record IDs that pass
// the cursor's filter, range and callback, in the order the cursor shows
// them. The record search builds it in scan order; the cursor then reads,
// counts and numbers its records through it and keeps it in step with its
// own inserts and deletes. IDs compare in the owning table's record-ID order.
// Used under the owning table's lock; not locked itself.
#pragma once

#include "engine/core/navigation.h"
#include "engine/storage/arrays.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace ruv {

class TRUVTableData;

// What a table says about rows kept from a record set's rebuild: equal
// stamps taken then and now mean that none of its records changed between
// (TRUVTableData::RowKeepStamp).
struct TRUVRowKeepStamp {
    uint64_t Hold = 0;        // the table's lock hold the rows were read in
    uint64_t Writes = 0;      // the record store's write mark
    uint64_t Generation = 0;  // the page store's commits, cancels and reloads
    bool operator==(const TRUVRowKeepStamp&) const = default;
};

class TRUVRecordBitmap {
public:
    // 10425 for a null table.
    explicit TRUVRecordBitmap(TRUVTableData* tableData);
    TRUVRecordBitmap(const TRUVRecordBitmap&) = delete;
    TRUVRecordBitmap& operator=(const TRUVRecordBitmap&) = delete;

    // Clears CollectAll; clearing Ready also empties the set (marked sorted).
    void SetReady(bool ready);
    // Sizes the growth steps for the table's record count before a rebuild.
    void SetAllocation();
    int64_t GetRecordCount() const { return Records.Count; }
    // 1-based position of the ID, -1 when absent.
    int64_t GetRecNoOf(const TRUVRecordID& recordID) const;
    // ID at 1-based position n; 11326 outside 1..count.
    TRUVRecordID GetRecordIDAt(int64_t n) const;
    // In CollectAll mode adds the ID and answers true; else membership.
    bool TestRecord(const TRUVRecordID& recordID);
    // Appends while the set is built in scan order; 11328 for an ID equal to
    // the last one while the set is still in ID order.
    void AddRecordID(const TRUVRecordID& recordID);
    // Places newID at the end (append), at the start (atStart) or right after
    // afterID (11332 when afterID is absent). The set is no longer in ID order.
    void InsertRecordAt(const TRUVRecordID& newID, const TRUVRecordID& afterID, bool append, bool atStart);
    // 11327 when absent.
    void RemoveRecord(const TRUVRecordID& recordID);

    // Answers a navigation request from the set: result 3 while not ready,
    // 2 when empty; otherwise by the request's BOF/EOF flags and direction.
    // Sets the request's record ID only when a record is found; leaves its
    // BOF and EOF flags alone.
    void GetRecordFromSet(TRUVNavigationRequest& request) const;
    void GetFirstRecord(TRUVNavigationRequest& request) const;
    void GetLastRecord(TRUVNavigationRequest& request) const;
    void GetNearRecord(TRUVNavigationRequest& request) const;
    // For a walk forward through the set, whose pages a store may read
    // ahead: up to count IDs from the record GetRecordFromSet handed out
    // last on (ids points at the first), each handed out here once while the
    // walk goes forward (0 until the walk passes the ones given); 0 for a
    // set of fewer than minimum records.
    size_t RecordsAhead(size_t count, size_t minimum, const TRUVRecordID*& ids) const;

    // ----- rows kept from the rebuild -----
    // A rebuild whose reads the table can vouch for (a stamp) keeps the
    // record buffers of the records it adds, so that reading them through
    // the set right after needs no second read of the store. The rows are
    // only handed out while the table gives the same stamp; any change of
    // the set drops them.

    // Keeps the rows the rebuild adds from here on (with AddKeptRecord), of
    // rowSize bytes each, up to a total budget.
    void StartKeeping(const TRUVRowKeepStamp& stamp, int32_t rowSize);
    // Ends the adding of kept rows (the rows kept so far stay).
    void StopKeeping() { keeping_ = false; }
    bool Keeping() const { return keeping_; }
    void DropKeptRows();
    bool HasKeptRows() const { return !keptIDs_.empty(); }
    const TRUVRowKeepStamp& KeptStamp() const { return keptStamp_; }
    int32_t KeptRowSize() const { return keptRowSize_; }
    int64_t KeptRowCount() const { return int64_t(keptIDs_.size()); }
    // AddRecordID, keeping a copy of the row's buffer while keeping (and
    // while every record before it was kept too).
    void AddKeptRecord(const TRUVRecordID& recordID, const uint8_t* row);
    // The kept row of the record GetRecordFromSet handed out last, when it
    // is that record's; null otherwise.
    const uint8_t* KeptRowOfLastServed(const TRUVRecordID& recordID) const;
    // The set's records from position start on were put in a new order:
    // new position start + k holds the record that stood at start +
    // order[k]. Their kept rows follow them. Keeping ends.
    // REQUIRES: order is a permutation of 0 .. Records.Count - start - 1.
    void ReorderKeptRows(int32_t start, const std::vector<int32_t>& order);

    TRUVRecordIDArray Records;
    TRUVTableData* TableData;
    bool Ready = false;
    bool IndexOrdered = false;  // set by the rebuild for a cursor with an index
    bool CollectAll = false;

private:
    // Where the last record handed out stands: a cursor moving through the
    // set asks for its neighbour next. Checked before use, so a set changed
    // since then is only searched the long way.
    int32_t FindNear(const TRUVRecordID& recordID) const;

    TRUVRecordID lastAdded_;
    mutable int32_t lastServed_ = -1;
    // Positions before this one were handed out by RecordsAhead.
    mutable int64_t aheadTo_ = 0;

    bool keeping_ = false;
    TRUVRowKeepStamp keptStamp_;
    int32_t keptRowSize_ = 0;
    // The slot of the kept row of the set's record at position n: n itself
    // while slotOfPosition_ is empty, else slotOfPosition_[n] (-1: none).
    int64_t SlotOfPosition(int64_t n) const;

    // Row i belongs to keptIDs_[i], the set's record at position
    // SlotOfPosition's inverse of i. The rows lie in blocks of rowsPerBlock_
    // rows (none moves when more come, nor when the set is reordered).
    std::vector<TRUVRecordID> keptIDs_;
    std::vector<int32_t> slotOfPosition_;
    std::vector<std::unique_ptr<uint8_t[]>> keptBlocks_;
    size_t rowsPerBlock_ = 0;
};

}  // namespace ruv

// TRUVIndex: the 22 operations through which the engine core reads and
// changes one index. The B-tree index of the storage layer implements them;
// the index manager (index_manager.h) creates, opens and drops the objects.
// An index object keeps its own copy of the index definition; the root page
// number in that copy is the one the index itself maintains.
//
// Sessions are int32 session IDs. A position (a path of keys to a record) and
// a scan state are opaque objects made and freed by the index itself.
#pragma once

#include "engine/core/navigation.h"
#include "engine/storage/arrays.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ruv {

class TRUVBaseIndexManager;
class TRUVCursor;
class TRUVIndexDef;
class TRUVRecordBitmap;

// Base of an index's positions; the implementation derives its own.
class TRUVTableData;

// Reads every record of table in its natural order for an index build, in
// the session of cursor (null: the table's own), and hands take each record
// in a buffer of the table's layout with its record ID.
void ReadRecordsForBuild(TRUVTableData& table, TRUVCursor* cursor,
                         const std::function<void(const uint8_t* recordBuffer, const TRUVRecordID& recordID)>& take);

class TRUVIndexPosition {
public:
    virtual ~TRUVIndexPosition() = default;
};

// Base of an index's scan states; the implementation derives its own.
class TRUVIndexScanState {
public:
    virtual ~TRUVIndexScanState() = default;
};

// A walk over an index's runs of equal leading key columns
// (TRUVIndex::VisitKeyRuns) reports to this.
class TRUVKeyRunVisitor {
public:
    enum class Decision : uint8_t { Count, PassOver, Stop };
    virtual ~TRUVKeyRunVisitor() = default;
    // A run begins; the walk's record buffer holds its key columns. Count
    // asks for its length, PassOver goes on with the next run, Stop ends
    // the walk.
    virtual Decision RunStarts() = 0;
    // The run last answered with Count has count entries.
    virtual void RunCounted(int64_t count) = 0;
};

class TRUVIndex {
public:
    explicit TRUVIndex(TRUVBaseIndexManager* indexManager);
    virtual ~TRUVIndex();
    TRUVIndex(const TRUVIndex&) = delete;
    TRUVIndex& operator=(const TRUVIndex&) = delete;

    // Base: keeps a copy of the definition and its temporary flag. The
    // implementation then builds the index from every record of the table,
    // read in the cursor's session, and stores the root page in its copy.
    virtual void CreateIndex(TRUVCursor* cursor, const TRUVIndexDef& indexDef);
    // A build fed the table's records by the caller, so that one read of
    // the table builds several indexes: StartBuild keeps the definition as
    // CreateIndex does and makes the empty tree (false: this index builds
    // only through CreateIndex, nothing done), AddBuildRecord takes each
    // record in natural order, FinishBuild fills the tree as CreateIndex
    // would have. BuildKeyBytes: the bytes one record's key keeps meanwhile.
    virtual bool StartBuild(TRUVCursor* cursor, const TRUVIndexDef& indexDef);
    virtual void AddBuildRecord(const uint8_t* recordBuffer, const TRUVRecordID& recordID);
    virtual void FinishBuild();
    virtual size_t BuildKeyBytes() const { return 0; }
    // Frees every page; the caller then sets the root page to -1.
    virtual void EmptyIndex(int32_t sessionID) = 0;
    // Base: keeps a copy of an existing index's definition.
    virtual void OpenIndex(const TRUVIndexDef& indexDef);
    // Next (1) or prior (2) record in index order, the first from BOF, the
    // last from EOF; the request's buffer holds the current record. Mode 0
    // raises 20053; no pages: EOF; current record not in the index: 3.
    virtual void GetRecord(int32_t sessionID, TRUVNavigationRequest& request) = 0;
    // GetRecord for a request whose buffer does not hold the current record:
    // done (true) only when the index knows where that record's entry is
    // without reading the record, as after its own last step when nothing
    // can have moved the entry since; false with nothing done otherwise.
    virtual bool StepFromKnownPlace(int32_t sessionID, TRUVNavigationRequest& request);
    virtual TRUVIndexPosition* CreatePosition() = 0;
    virtual void FreePosition(TRUVIndexPosition*& position) = 0;
    // Fills position with the place of the record whose key the buffer holds.
    virtual bool FindPosition(int32_t sessionID, const TRUVRecordID& recordID, TRUVIndexPosition* position,
                              const uint8_t* recordBuffer) = 0;
    // -1, 0, 1; a null position raises "Nil pointer occured".
    virtual int ComparePositions(TRUVIndexPosition* a, TRUVIndexPosition* b) = 0;
    // 1-based number in index order, counting only records of a ready set.
    virtual int64_t GetRecNo(int32_t sessionID, const TRUVRecordID& recordID, TRUVRecordBitmap* recordSet,
                             const uint8_t* recordBuffer) = 0;
    // Record at a 1-based number; 20074 for an index without pages.
    virtual void SetRecNo(int32_t sessionID, TRUVRecordBitmap* recordSet, TRUVRecordID& recordID,
                          int64_t recordNumber) = 0;
    // Removes every record whose key equals the previous kept one (DISTINCT).
    virtual void RemoveDuplicatesFromBitmap(int32_t sessionID, TRUVRecordBitmap* recordSet) = 0;
    virtual TRUVIndexScanState* CreateScanState() = 0;
    virtual void FreeScanState(TRUVIndexScanState* scanState) = 0;
    // Next record ID in scan direction whose key satisfies both conditions;
    // false when the range is exhausted. recordBuffer is work space.
    virtual bool ScanNext(int32_t sessionID, bool firstCall, TRUVIndexScanState* scanState, TRUVRecordID& recordID,
                          uint8_t* recordBuffer, const TRUVScanSearchCondition* secondCondition,
                          const TRUVScanSearchCondition& firstCondition, bool forward) = 0;
    // The record ID a forward scan of an equality alone gives first (the
    // first entry in index order equal to the condition's key over its
    // column count), found without a scan: true with found set when the
    // index can answer so, false (the base) to leave it to a scan.
    virtual bool FindFirstEqual(int32_t sessionID, const TRUVScanSearchCondition& condition, bool& found,
                                TRUVRecordID& recordID);
    // Counting by the keys alone, no record read: the entries in index
    // order, from the first meeting start (from the first entry when start
    // is nullptr) up to end (a "less", "less or equal" or "equal" condition
    // over at most columnCount columns, the walk ending at the first entry
    // past it, for "equal" past the equal entries; none when nullptr), in
    // runs whose first columnCount columns hold the same bytes (for
    // whole-number columns: the same values). At each run's start its key
    // columns are written into recordBuffer (null bits included; the other
    // fields are left alone) and the visitor decides. True when done; false
    // with nothing done when the index cannot (the base).
    virtual bool VisitKeyRuns(int32_t sessionID, int32_t columnCount, const TRUVScanSearchCondition* start,
                              const TRUVScanSearchCondition* end, uint8_t* recordBuffer, TRUVKeyRunVisitor& visitor);
    // Compares a record's key with a key buffer over the first fieldCount
    // columns, honouring each column's direction and case rule.
    virtual int32_t CompareKeys(const uint8_t* recordBuffer, const uint8_t* keyBuffer, int32_t fieldCount) = 0;
    // Whether a record buffer read with only the fields marked in fields
    // (a field past its end is not marked) still holds this index's whole
    // key, so that the step to the next record in this index's order can be
    // found from it. No index knows that unless it says so.
    virtual bool KeyHeldBy(const std::vector<bool>& fields) const
    {
        (void)fields;
        return false;
    }
    // -1 lower bound, 1 upper bound, 0 equality.
    virtual int32_t GetConditionDirection(const TRUVScanSearchCondition& condition,
                                          const TRUVScanSearchCondition* secondCondition) = 0;
    virtual int64_t EstimateRecordCount(int32_t sessionID, const TRUVScanSearchCondition& condition,
                                        const TRUVScanSearchCondition& secondCondition, int64_t tableRecordCount) = 0;
    // True unless the index is unique/primary, has pages and holds the key.
    virtual bool CheckUnique(int32_t sessionID, const uint8_t* recordBuffer) = 0;
    // True when the key did not change, else CheckUnique of the new buffer.
    virtual bool CheckUniqueOnUpdate(int32_t sessionID, const uint8_t* oldBuffer, const uint8_t* newBuffer) = 0;
    // Adds the key of the cursor's record buffer with its current record ID
    // (the first key gives the index its root page).
    virtual void InsertKey(TRUVCursor* cursor) = 0;
    // Removes it; 20027 when the entry is missing.
    virtual void DeleteKey(TRUVCursor* cursor) = 0;
    // Old-record key against the record key: equal changes nothing, else
    // delete (20027 when missing) and insert.
    virtual void UpdateKey(TRUVCursor* cursor) = 0;
    // Keys held back by the index manager (DeferredEntrySize 0: the index
    // takes every key at once). MakeDeferredEntry writes the key of the
    // cursor's record (DeferredEntrySize - TRUVRecordIDSize bytes) and its
    // record ID. The manager keeps such an entry without the zero bytes at
    // the key's end, as a 16-bit length, that many key bytes and the record
    // ID; InsertDeferredEntries puts count of them (at offsets in entries)
    // into the index in key order (descending: from the last key back).
    virtual int32_t DeferredEntrySize() const { return 0; }
    virtual void MakeDeferredEntry(TRUVCursor*, uint8_t*) {}
    virtual void InsertDeferredEntries(int32_t, const uint8_t*, const uint32_t*, size_t, bool) {}

    std::unique_ptr<TRUVIndexDef> IndexDef;  // null until created or opened
    TRUVBaseIndexManager* IndexManager;
    bool Temporary = false;
    // Set before CreateIndex of a unique or primary index: two records of
    // one key refuse the build (30319 primary, 30320 unique) as the insert
    // of the second would, instead of both going in.
    bool RefuseEqualKeys = false;

private:
    void KeepDefinition(const TRUVIndexDef& indexDef);
};

}  // namespace ruv

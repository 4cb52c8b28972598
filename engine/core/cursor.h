// The engine's abstract cursor: one open view of one table for one session.
// It keeps its own copies of the table's definitions, its record buffers,
// position, current index, filter, range and projection state. The
// in-process cursor and the networked cursor implement the operations; this
// base supplies field access to record buffers, saved positions and the
// state tests shared by both.
//
// Record buffer: the record data (null bitmap, then the fields at their
// buffer offsets; RecordDataSize bytes), the 6-byte record ID, and one
// bookmark-flag byte. A key buffer is the record data and the record ID.
#pragma once

#include "engine/base/metadata_defs.h"
#include "engine/storage/arrays.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ruv {

struct TRUVRecordVisit;

class TRUVBaseSession;
class TRUVExpression;
class TRUVKeyRunVisitor;
class TRUVRecordBitmap;
class TRUVStream;
class TRUVVariant;

// BOF flag, EOF flag, then the record ID (int32 page, uint16 item), packed.
struct TRUVSavedPosition {
    uint8_t Bytes[8];
};

// Record buffer tail sizes.
constexpr int32_t RecordBufferTailSize = 7;  // record ID + bookmark flag
constexpr int32_t KeyBufferTailSize = 6;     // record ID

// GetRecord modes and results.
constexpr uint8_t CursorGetCurrent = 0, CursorGetNext = 1, CursorGetPrior = 2;
constexpr uint8_t CursorRecordOK = 0, CursorRecordBOF = 1, CursorRecordEOF = 2, CursorRecordError = 3;

// BLOB open modes.
constexpr uint8_t BlobModeWrite = 0, BlobModeRead = 1, BlobModeReadWrite = 2;

// The option bits of GetTableSQL: which parts the script has and whether
// every name is in backquotes (Reserved has no effect).
constexpr uint32_t TableSQLWithCreateTable = 1, TableSQLWithDropTable = 2, TableSQLWithIndexes = 4,
                   TableSQLWithDropIndexes = 8, TableSQLWithData = 16, TableSQLReserved = 32, TableSQLQuoted = 64;

// Reads field fieldNo (its definition in fieldDefs) of buffer. Returns false
// when the field is null. With a dest: a wide text (advanced types 3, 4)
// stores the address of the text inside buffer at dest (a const uint8_t*),
// an ANSI text is copied with its terminator, BLOB types copy nothing, other
// types copy their buffer data size. A field number outside the definitions
// raises 10000 before the buffer is touched; a missing buffer 10003, a
// missing dest 10001.
bool GetFieldDataFromBuffer(int32_t fieldNo, const TRUVFieldDefs& fieldDefs, void* dest, const uint8_t* buffer);
// Writes source (nullptr: null) into field fieldNo of buffer. Texts are cut
// to the field's size; an empty text is stored as null. A field number
// outside the definitions raises 10004.
void SetFieldDataToBuffer(int32_t fieldNo, const TRUVFieldDefs& fieldDefs, const void* source, uint8_t* buffer);

class TRUVCursor {
public:
    using FilterCallback = std::function<bool(TRUVCursor& cursor)>;

    TRUVCursor() = default;
    virtual ~TRUVCursor();
    TRUVCursor(const TRUVCursor&) = delete;
    TRUVCursor& operator=(const TRUVCursor&) = delete;

    // --- table operations (implemented by the concrete cursors) ---
    virtual void CreateTable(TRUVFieldDefs& fieldDefs, TRUVIndexDefs& indexDefs, TRUVConstraintDefs& constraintDefs) = 0;
    virtual void DeleteTable(bool keepForeignKeys) = 0;
    virtual void EmptyTable() = 0;
    virtual void RenameTable(const std::string& newName) = 0;
    // The table field oldName must exist (30345) and newName must be free
    // (30346); the new name keeps at most 255 characters.
    virtual void RenameField(const std::string& oldName, const std::string& newName);
    virtual bool RepairTable(std::string& log, TRUVBaseSession* destination) = 0;
    virtual void AddForeignKey(TRUVConstraintDefForeignKey& foreignKey) = 0;
    virtual void DropConstraint(const std::string& name, bool keepCounterpart, bool force) = 0;
    virtual void LoadFromStream(TRUVStream& stream) = 0;
    virtual void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                              uint8_t compressionMode) = 0;
    // The SQL script that makes the table again (options: TableSQL...);
    // with a stream the INSERT statements go there instead of the result.
    virtual std::string GetTableSQL(uint32_t options, TRUVStream* stream) = 0;
    virtual void InitFieldDefs() = 0;
    virtual void Open(TRUVFieldDefs* fieldDefs, TRUVIndexDefs* indexDefs, TRUVConstraintDefs* constraintDefs) = 0;
    // Re-reads the definitions; nothing in the base.
    virtual void RefreshMetadata();
    virtual void Close() = 0;
    // Every field null, defaults filled when asked.
    virtual void InitRecord(uint8_t* buffer, bool fillDefaults) = 0;
    // The cursor's own copy.
    virtual TRUVIndexDefs& GetIndexDefs();
    virtual void AddIndex(TRUVIndexDef& indexDef) = 0;
    virtual void DeleteIndex(const std::string& name) = 0;
    virtual void DeleteAllIndexes() = 0;
    virtual bool FindIndexOfFields(const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                                   const std::vector<std::string>& cases, std::string& indexName) = 0;
    virtual void UnsupportedOperation(int32_t first, int32_t second) = 0;

    // --- records ---
    virtual bool RecordExists() = 0;
    virtual int64_t GetRecordCount() = 0;
    // mode CursorGet*; returns a CursorRecord* result.
    virtual uint8_t GetRecord(uint8_t mode) = 0;
    virtual void SetRecNo(int64_t recNo) = 0;
    virtual int64_t GetRecNo() = 0;
    virtual void BeginInsert() = 0;
    virtual void BeginEdit() = 0;
    virtual void CancelRecord(bool isInsert) = 0;
    // The outcome is left in ErrorCode and ErrorText.
    virtual void PostRecord(bool insert) = 0;
    // For the one writer of a table that fills it record after record (a
    // query filling its result table): whether AppendRecord may stand for
    // BeginInsert and PostRecord(true) for each of the records, from now
    // on. AppendRecord has their outcome (the stored record, the current
    // record, the buffer's record ID and bookmark flag, ErrorCode and
    // ErrorText) without the tests they make for every record. REQUIRES
    // while the records are appended: RecordBuffer is set, and neither the
    // table (indexes, constraints) nor the cursor (BLOB streams, record set,
    // filter) changes. The base answers false.
    virtual bool CanAppendRecords() { return false; }
    virtual void AppendRecord() {}
    virtual void DeleteRecord() = 0;
    virtual void DeleteAllRecords() = 0;
    virtual void UpdateAllRecords(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                                  bool cascade) = 0;
    virtual void InvalidateRecordSet() = 0;
    virtual void UnsupportedOperation2(int32_t first, int32_t second) = 0;
    virtual void SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames) = 0;
    virtual void SetFilter(const std::string& filterText, bool caseInsensitive, bool noPartialCompare) = 0;
    virtual void ClearFilter() = 0;
    virtual bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                        uint32_t options) = 0;
    virtual bool SeekKey(uint8_t conditionType) = 0;
    virtual void ClearCursorKeyRange() = 0;
    virtual void SetCursorKeyRange(uint8_t* startKey, uint8_t* endKey, int32_t startFieldCount,
                                   int32_t endFieldCount, bool startExclusive, bool endExclusive) = 0;
    virtual void SetExpressionFilter(TRUVExpression* expression) = 0;
    // The runs of equal leading columns of the current index, counted from
    // its keys without reading a record (TRUVIndex::VisitKeyRuns). False
    // with nothing done where that cannot be (the base; a cursor with a
    // record filter or without an index).
    virtual bool VisitIndexKeyRuns(int32_t columnCount, const TRUVScanSearchCondition* start,
                                   const TRUVScanSearchCondition* end, uint8_t* recordBuffer,
                                   TRUVKeyRunVisitor& visitor);
    // Reads every record in the table's own order into recordBuffer, with
    // the fields of ReadFields, calling visit after each (false ends the
    // reading), in one pass of the store; the cursor then stands after the
    // last record. visit reads the buffer only: it must not read or change
    // the table. False with nothing done where that cannot be (the base; a
    // cursor with an index, a record filter or in repair mode, ReadFields
    // not set or naming a BLOB field): the caller then reads the rows one
    // by one.
    virtual bool ScanRows(uint8_t* recordBuffer, const TRUVRecordVisit& visit);
    // The records whose entries in the index indexID equal key (a record
    // buffer of this cursor holding the value in the index's first column)
    // over that one column, in the table's own order, read from the index
    // alone. False with nothing done where that cannot be (the base).
    virtual bool FindKeyRecords(int32_t indexID, uint8_t* key, std::vector<TRUVRecordID>& found);
    // A hint for a walk about to read the records of these IDs by ID, in
    // the table's order (the records FindKeyRecords found): their pages may
    // be read from the file now, several in one transfer. Reads no record,
    // moves nothing; a read that fails here fails again, and is reported,
    // when the record itself is read. Base: nothing.
    virtual void ReadRecordPagesAhead(const TRUVRecordID* ids, size_t count);
    // A stream over a BLOB field of the current record; owned by the cursor
    // until CloseBlob / FreeBlobs.
    virtual TRUVStream* OpenBlob(bool newRecord, int32_t fieldNo, uint8_t mode) = 0;
    virtual void CloseBlob(int32_t fieldNo) = 0;
    virtual void FreeBlobs(bool writeModesOnly) = 0;
    virtual int64_t GetLastAutoincValue(int32_t fieldNo) = 0;
    virtual void SetLastAutoincValue(int32_t fieldNo, int64_t value) = 0;
    virtual void BeginBatchUpdate() = 0;
    virtual void EndBatchUpdate() = 0;
    virtual bool LockTableShared(int32_t errorCode) = 0;
    virtual bool UnlockTableShared(int32_t errorCode) = 0;
    virtual bool LockTableIRW(int32_t errorCode) = 0;
    virtual bool UnlockTableIRW(int32_t errorCode) = 0;
    virtual bool LockTableRW(int32_t errorCode) = 0;
    virtual bool UnlockTableRW(int32_t errorCode) = 0;
    virtual bool TryLockTableShared() = 0;
    virtual bool TryUnlockTableShared() = 0;
    virtual bool TryLockTableIRW() = 0;
    virtual bool TryUnlockTableIRW() = 0;
    virtual bool TryLockTableRW() = 0;
    virtual bool TryUnlockTableRW() = 0;

    // --- base operations ---
    // The current index becomes the one named (its object ID), or natural
    // order (-1) when there is no index of that name.
    void SetIndexName(const std::string& name);
    // Field fieldNo of the visible fields (10005 outside them), read from
    // buffer at its table position (GetFieldDataFromBuffer).
    bool GetFieldData(int32_t fieldNo, void* dest, const uint8_t* buffer) const;
    // The same for writing (10006 outside the visible fields).
    void SetFieldData(int32_t fieldNo, const void* source, uint8_t* buffer) const;
    // A field of the current record buffer into value: by table number when
    // byTableFieldNo (10317 outside), else by visible number (10737). Null
    // fields give null; BLOB fields are read whole (through their visible
    // number: a BLOB table field the projection hides raises 10317); others
    // are handed over as the field's bytes, copied or referenced.
    void GetFieldValue(TRUVVariant& value, int32_t fieldNo, bool copyData, bool byTableFieldNo);
    // Writes value into buffer (the current record buffer when nullptr),
    // converted to the field's type and cut to its size. Bad numbers raise
    // 10318 / 10738, BLOB fields 11589 / 11591; a failed conversion leaves
    // the buffer unchanged.
    void SetFieldValue(const TRUVVariant& value, int32_t fieldNo, uint8_t* buffer, bool byTableFieldNo);
    // Reads a whole BLOB field through OpenBlob / CloseBlob.
    void ReadBlobValue(TRUVVariant& value, int32_t fieldNo);

    uint8_t* AllocRecordBuffer() const;
    void FreeRecordBuffer(uint8_t*& buffer) const;
    uint8_t* AllocKeyBuffer() const;
    // Zero-fills a key buffer, then InitRecord without defaults.
    void InitKeyBuffer(uint8_t* buffer);

    void SetToBOF();
    void SetToEOF();
    TRUVSavedPosition* SavePosition() const;
    // The same into the caller's place (no block taken).
    void SavePosition(TRUVSavedPosition& position) const;
    void RestorePosition(const TRUVSavedPosition* position);
    void FreePosition(TRUVSavedPosition*& position) const;

    // The transaction snapshot, taken by TRUVTransaction for every cursor of
    // its session when it starts and put back by its rollback. SaveState
    // keeps the position and, when RecordBuffer is set, a copy of the record
    // (replacing an earlier snapshot). RestoreState does nothing without a
    // snapshot; otherwise it restores the position, copies the record back
    // into RecordBuffer (or clears RecordBuffer when none was kept) and drops
    // the snapshot. ClearSavedState drops it; opening and closing a cursor
    // and its destructor do too, so a cursor never restores a snapshot taken
    // before it was reopened.
    void SaveState();
    void RestoreState();
    void ClearSavedState();
    bool HasSavedState() const { return SavedPosition != nullptr; }

    bool IsIndexed() const { return CurrentIndexID != -1; }
    bool HasKeyScan() const { return KeyScanFieldCount > 0; }
    bool HasFilter() const
    {
        return FilterExpression != nullptr || static_cast<bool>(OnFilterRecord) || ExtraFilterExpression != nullptr;
    }
    bool HasRange() const { return RangeStartKey != nullptr || RangeEndKey != nullptr; }
    bool HasRecordFilter() const { return HasFilter() || HasRange() || HasKeyScan(); }

    int32_t MemoryTableAllocBy = 0;
    bool KeepFieldDefs = false;
    std::string TableName;
    std::string IndexName;
    int32_t CurrentIndexID = -1;
    bool ReadOnly = false;
    bool Exclusive = false;
    bool InMemory = false;
    bool Temporary = false;
    TRUVBaseSession* Session = nullptr;
    bool IsOpen = false;
    uint8_t* RecordBuffer = nullptr;  // set by the dataset before each record operation
    uint8_t* KeyScanKeyBuffer = nullptr;
    uint8_t* OldRecordBuffer = nullptr;
    TRUVConstraintDefs ConstraintDefs;
    TRUVFieldDefs TableFieldDefs;
    TRUVFieldDefs FieldDefs;  // visible fields; TableFieldNo maps into TableFieldDefs
    TRUVIndexDefs IndexDefs;
    std::vector<TRUVStream*> OpenBlobs;
    TRUVRecordBitmap* RecordBitmap = nullptr;
    bool KeepTemporaryTable = false;
    int32_t ErrorCode = 0;
    std::string ErrorText;
    bool DesignMode = false;
    int32_t RecordBufferSize = 0;
    int32_t KeyBufferSize = 0;
    int32_t RecordDataSize = 0;
    int32_t FirstFieldOffset = 0;  // the null bitmap size
    TRUVExpression* FilterExpression = nullptr;       // owned by the concrete cursor
    TRUVExpression* ExtraFilterExpression = nullptr;  // not owned
    uint8_t* SearchKeyBuffer = nullptr;  // the key SeekKey looks for
    int32_t SearchKeyFieldCount = 0;     // its leading columns taking part; 0: all
    uint8_t* RangeStartKey = nullptr;
    uint8_t* RangeEndKey = nullptr;
    bool RangeStartExclusive = false;
    bool RangeEndExclusive = false;
    int32_t RangeStartFieldCount = 0;
    int32_t RangeEndFieldCount = 0;
    int32_t KeyScanFieldCount = 0;
    bool RepairMode = false;
    TRUVRecordID CurrentRecordID;
    bool Bof = false;
    bool Eof = false;
    FilterCallback OnFilterRecord;  // true accepts the cursor's current record
    bool KeepScanOrder = false;
    // The table fields the reader of this cursor's rows looks at (by table
    // field number); nullptr: every field. A read in the table's own order,
    // or of a record a filter found, may leave the others out (a text left
    // out reads as NULL). Not owned; the reader clears it before it goes.
    const std::vector<bool>* ReadFields = nullptr;
    bool OwnedByQuery = false;
    TRUVSavedPosition* SavedPosition = nullptr;  // the snapshot (SaveState)
    std::vector<uint8_t> SavedRecordBuffer;      // its record copy, empty for none

private:
    // The visible field showing table field tableFieldNo; code when none does.
    int32_t VisibleFieldNo(int32_t tableFieldNo, int32_t code) const;
    const TRUVFieldDef& FieldForValue(int32_t fieldNo, bool byTableFieldNo, int32_t tableCode, int32_t visibleCode,
                                      int32_t& tableFieldNo) const;
};

}  // namespace ruv

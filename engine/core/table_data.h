// TRUVTableData: the one shared object behind a table of an open database.
// Every cursor of every session that opens the table works through it, so it
// holds what they share: the table's managers (fields, constraints, indexes,
// records, sequences), the list of cursors that have it open, one shared
// record buffer and the re-entrant table lock that serialises operations.
// It is abstract: the disk, memory and temporary engines derive from it and
// supply where records live; the table-level life cycle that does not depend
// on that (creation from definitions, open/close, empty, rename, drop, field
// renames, index creation and removal, autoincrement sequences) is here, and
// so are the record operations every engine shares (table_data_records.cpp):
// reading for a cursor, counting and numbering records, the one order of the
// insert, update and delete steps with their undo, and the BLOB places of
// record buffers.
//
// Insert, update and delete are all or nothing: when a later step fails, the
// steps already done are undone before the error reaches the caller, so the
// records and every index stay as they were.
//
// The database object (database_data.h) creates and lists the table objects.
// Names of tables, fields and indexes compare without regard to case.
#pragma once

#include "engine/core/navigation.h"
#include "engine/storage/arrays.h"
#include "engine/storage/store_lock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseConstraintManager;
class TRUVBaseFieldManager;
class TRUVBaseIndexManager;
class TRUVBaseRecordManager;
class TRUVBaseSequenceManager;
class TRUVBaseSession;
class TRUVBTreeKeyRef;
class TRUVKeyRunVisitor;
struct TRUVRecordVisit;
class TRUVConstraintDef;
class TRUVConstraintDefs;
class TRUVConstraintDefForeignKey;
class TRUVConstraintDefForeignKeyAction;
class TRUVCursor;
class TRUVDatabaseData;
class TRUVExpression;
class TRUVFieldDef;
class TRUVFieldDefs;
class TRUVIndex;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVInListKeys;
class TRUVIndexPosition;
class TRUVMetaObjectDefs;
class TRUVPageManager;
class TRUVRecordBitmap;
struct TRUVRowKeepStamp;
class TRUVStream;
struct TRUVSavedPosition;

class TRUVTableData {
public:
    // database: the owning database (not owned).
    explicit TRUVTableData(TRUVDatabaseData* database);
    // Frees the managers and the shared buffer and leaves the database's
    // table list. Engines free their sequence manager first.
    virtual ~TRUVTableData();
    TRUVTableData(const TRUVTableData&) = delete;
    TRUVTableData& operator=(const TRUVTableData&) = delete;

    // ----- virtual operations, in the engines' slot order -----

    virtual TRUVPageManager* GetPageManager() = 0;
    // Object ID of the table in its database; -1 in the base.
    virtual int32_t GetTableID();
    // Replaces the record manager with the engine's own for the current
    // record-buffer size (sessionID -1 when called by CreateTable).
    virtual void CreateRecordManager(int32_t sessionID) = 0;
    // Frees the old index manager, gives every definition a new object ID and
    // makes a new index manager holding copies of them.
    virtual void CreateIndexManager(TRUVIndexDefs& indexDefs);
    // Stores in the cursor its first field offset and record-buffer size.
    virtual void GetRecordLayout(TRUVCursor* cursor);
    virtual void CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                             TRUVIndexDefs& indexDefs) = 0;
    // Base part of dropping the table (engines call it, then free storage):
    // 20017 while cursors have it open (unless ignoreOpenCursors), 11481 when
    // foreign keys involve it (unless keepForeignKeys). With keepForeignKeys
    // and a session, the counterpart of each of its foreign keys and action
    // entries is dropped in the other table first (foreign_keys.cpp).
    virtual void DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors);
    // 10072 while cursors have it open; empties every index. Engines free
    // their records afterwards.
    virtual void EmptyTable(TRUVCursor* cursor);
    // 10150 while cursors have it open; the other tables of its foreign
    // keys and action entries learn the new name (RenameReferences), then
    // the table takes it.
    virtual void RenameTable(TRUVCursor* cursor, const std::string& newName);
    // Adds a FOREIGN KEY (a TRUVConstraintDefForeignKey) and its action
    // entry in the referenced table, which is opened exclusively and saves
    // its metadata: 11588 name taken, 11587 unknown column, 11442-11446 the
    // key does not fit the referenced primary key, 11586 an existing record
    // references nothing, 11435 no referenced table. An unnamed key is
    // named "FOREIGN_KEY_<n>". foreignKey takes the entry's name and ID.
    virtual void AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey);
    // 11482 for an unknown name. A PRIMARY KEY goes with its index
    // (DropIndex); while foreign keys reference the table it is refused
    // (11483) unless force, which drops those keys first. UNIQUE, NOT NULL
    // and CHECK are deleted (a UNIQUE constraint's index stays). A FOREIGN
    // KEY or action entry takes its counterpart in the other table with it
    // unless keepCounterpart.
    virtual void DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force);
    // Foreign keys and action entries naming oldName as their other table
    // take newName; every foreign-key name loses its temporary prefix
    // (11585 for a name that is nothing else).
    virtual void RenameReferencedTable(TRUVCursor* cursor, const std::string& oldName, const std::string& newName);
    // The base refuses while cursors have the table open (10152 / 10153) and
    // otherwise does nothing; the memory engine stores its tables this way.
    virtual void LoadFromStream(TRUVCursor* cursor, TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                              uint8_t compressionMode);
    // Registers the cursor; the shared record buffer is made on the first open.
    virtual void OpenTable(TRUVCursor* cursor);
    // Unregisters the cursor; the shared buffer goes with the last one.
    virtual void CloseTable(TRUVCursor* cursor);
    // 30343 unknown old name, 30344 new name taken, 11489 an index uses the
    // field, 11488 a foreign key uses it.
    virtual void RenameField(TRUVCursor* cursor, const std::string& oldName, const std::string& newName);
    // Under the table lock with the cursor's position kept: the index manager
    // adds and builds the index; a unique or primary index that is not
    // temporary, created through a cursor that is not a temporary table's,
    // adds its constraint.
    virtual void CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor);
    // Under the table lock; cursor may be null (system session -2). With a
    // cursor (not a temporary table's) the constraint of a non-temporary
    // index goes first. The table's page manager applies the session's
    // changes afterwards.
    virtual void DropIndex(int32_t indexID, TRUVCursor* cursor);
    virtual void EmptyIndex(int32_t indexID, int32_t sessionID);
    virtual void DropAllIndexes(TRUVCursor* cursor);
    virtual void EmptyAllIndexes(int32_t sessionID);
    virtual void FlushMetadata(int32_t sessionID);
    virtual int64_t GetRecordIDUpperBound(int32_t sessionID);
    virtual int64_t RecordIDToInt64(const TRUVRecordID& recordID) = 0;
    virtual TRUVRecordID Int64ToRecordID(int64_t value) = 0;
    // The table's one search (record_search.cpp), under the table lock: the
    // records that pass the cursor's filter expressions, key range and
    // filter callback, the given expression (may be null) and the extra
    // index condition (may be null; its key buffer stays the caller's).
    // With a record set every match is added in the cursor's order and the
    // result is false; with stopAtFirst the result says whether any record
    // matches; otherwise foundRecordID takes the first match in the
    // cursor's order. The search always runs forward from the start of that
    // order (forward and fromBoundary are taken as set). Comparisons moved
    // into index conditions are back in their expressions afterwards, also
    // when the search fails. An expression without registered expression
    // services raises 30040; 10382, 10432, 11330, 11331, 20058, 20059.
    virtual bool SearchRecord(TRUVCursor* cursor, TRUVExpression* expression, bool stopAtFirst, bool reserved,
                              TRUVRecordBitmap* recordSet, TRUVRecordID& foundRecordID, bool forward,
                              bool fromBoundary, const TRUVScanSearchCondition* extraCondition);
    // The runs of equal leading columns of the cursor's current index
    // (TRUVIndex::VisitKeyRuns), read in the cursor's session without a
    // record. False with nothing done when the cursor has no index, has a
    // record filter, or its index cannot walk its keys.
    bool VisitIndexKeyRuns(TRUVCursor* cursor, int32_t columnCount, const TRUVScanSearchCondition* start,
                           const TRUVScanSearchCondition* end, uint8_t* recordBuffer, TRUVKeyRunVisitor& visitor);
    // TRUVCursor::ScanRows for the cursor, in its session.
    virtual bool ScanRows(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit);
    // TRUVCursor::FindKeyRecords for the cursor, in its session: the
    // entries a search for "first column = key" through the index reads,
    // sorted as the search sorts a record set in the table's order. False
    // when the table has no such open index.
    virtual bool FindKeyRecords(TRUVCursor* cursor, int32_t indexID, uint8_t* key, std::vector<TRUVRecordID>& found);
    // TRUVCursor::ReadRecordPagesAhead for the cursor, in its session.
    virtual void ReadRecordPagesAhead(TRUVCursor* cursor, const TRUVRecordID* ids, size_t count);
    // Whether the cursor's current record still exists.
    virtual bool RecordExists(TRUVCursor* cursor);
    virtual int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) = 0;
    // Reads the current (0), next (1) or prior (2) record into the cursor's
    // buffer, through its record set when it has a record filter, else in
    // its index or natural order; the cursor takes the position reached.
    // Returns a navigation result; an empty table gives EOF and leaves the
    // cursor alone. A record that is gone gives 3, never an exception.
    virtual uint8_t GetRecord(TRUVCursor* cursor, uint8_t direction);
    // Whether record buffers read now may be kept beside a record set and
    // handed out later instead of a second read: true with a stamp that
    // stays equal exactly as long as no record of the table can have
    // changed (in this process or another). Base: false (read again).
    virtual bool RowKeepStamp(TRUVRowKeepStamp& stamp);
    // A TRUVLocalBLOBStream over BLOB table field fieldNo of the cursor's
    // buffer; mode 0 (or no buffer, or a null field) starts it empty.
    // 10420 for a block size of 0, 10112 for a field without its block.
    virtual TRUVStream* OpenBlobStream(TRUVCursor* cursor, bool reserved, uint16_t openMode, int32_t fieldNo);
    // Stores a modified stream's value into the cursor's buffer as a new
    // loaded block (an empty value makes the field null), freeing a loaded
    // old block. 10117 when the stored bytes cannot be read back.
    virtual void CloseBlobStream(TRUVCursor* cursor, int32_t fieldNo, TRUVStream* blobStream);
    // Frees the block of a non-null BLOB field and makes the field null
    // (10118 for a non-null field without block). Tables without BLOB
    // fields: nothing.
    virtual void FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo);
    // Under the table lock, the constraint manager checks the new record
    // (constraint_manager.h); nothing is changed. For an update the old key
    // is taken from the record as stored (oldBuffer only when it cannot be
    // read), never from a copy the cursor may have read before another
    // cursor changed the record.
    virtual void CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys,
                                  const TRUVRecordID& recordID, bool isInsert, const uint8_t* oldBuffer,
                                  const uint8_t* newBuffer);
    // ----- foreign keys (foreign_keys.cpp) -----

    // Whether the key is satisfied by the nulls of buffer (this table's
    // record) under its match type; mixed is set for a key with null and
    // non-null columns under match type 1. 11421 unknown match type, 11422
    // a column whose field is gone.
    bool GetForeignKeyNullState(const TRUVConstraintDefForeignKeyAction& foreignKey, const uint8_t* buffer,
                                bool& mixed);
    // Whether the cursor's record (in buffer) breaks the key: a mixed key,
    // or no referenced record with its values. 11423 when the referenced
    // table cannot be opened, 11424 / 11425 its primary key.
    bool IsForeignKeyViolated(TRUVCursor* cursor, const TRUVConstraintDefForeignKey& foreignKey,
                              const uint8_t* buffer);
    // Checks that the key fits the referenced table's primary key: 11442
    // no primary key, 11443 column counts, 11444 / 11445 missing fields,
    // 11446 types that do not compare or are not scalar.
    void ValidateForeignKey(const TRUVConstraintDefForeignKey& foreignKey, TRUVTableData& referenced);
    // Gives every FOREIGN KEY of a new table its action entry in the
    // referenced table (opened exclusively; a self-reference is this one);
    // those tables save their metadata once every key is linked. On failure
    // the entries already made are taken out again.
    void LinkForeignKeys(TRUVCursor* cursor);
    // 11586 when a record of the cursor's table breaks the key; the
    // cursor's buffer and position are restored.
    void CheckExistingRecordsForForeignKey(TRUVCursor* cursor, TRUVCursor* referencedCursor,
                                           const TRUVConstraintDefForeignKey& foreignKey);
    // The other tables of this table's keys and entries learn its new
    // name, then this table's own entries take it.
    void RenameReferences(TRUVCursor* cursor, const std::string& oldName, const std::string& newName);
    // The ON DELETE (isUpdate false) or ON UPDATE actions of every action
    // entry for the cursor's record, which is about to be deleted or
    // updated (the record as stored is the old one). Update actions run
    // only when a primary-key column changes its value. 11454 / 11455 a
    // refusing key with referencing records, 11456 an unknown action.
    // Cascaded deletes skip records that the running cascade is deleting
    // already, so cycles end.
    void ApplyReferentialActions(TRUVCursor* cursor, bool isUpdate);
    // The constraint list flags (false without a constraint manager).
    bool HasForeignKeys() const;
    bool IsReferenced() const;
    bool HasDeleteActions() const;
    bool HasUpdateActions() const;

    // Writes default values (and, with withAutoinc, the next autoincrement
    // values of the cursor's session) into a new record buffer.
    virtual void SetDefaultValues(TRUVCursor* cursor, uint8_t* recordBuffer, bool withAutoinc);
    virtual bool InsertRecord(TRUVCursor* cursor) = 0;
    virtual bool DeleteRecord(TRUVCursor* cursor) = 0;
    virtual bool UpdateRecord(TRUVCursor* cursor) = 0;
    virtual void LockRecordForEdit(TRUVCursor* cursor);
    // Frees the BLOB blocks the cancelled edit made (FreeLoadedBlobs).
    virtual void CancelRecordEdit(TRUVCursor* cursor, bool reserved);
    // Deletes the records the cursor sees (its ready record set, else the
    // whole table), each with its keys and BLOB blocks, the cursor's buffer
    // as work space. 11466 when a record cannot be read; records already
    // deleted stay deleted, the failing one stays whole.
    virtual void DeleteAllRecords(TRUVCursor* cursor);
    // Stores values (TRUVVariant*, lastValueIndex + 1 of them) into the
    // named visible fields of every record the cursor sees. 11448 when the
    // counts differ, 11447 for an unknown field, 11449 for an unreadable
    // record; records already updated stay updated.
    virtual void UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                                  int32_t lastValueIndex, const std::vector<void*>& values);
    // The records the cursor sees: its record set's count with a record
    // filter, else the table's.
    virtual int64_t GetRecordCount(TRUVCursor* cursor, bool reserved);
    // Places the cursor on its 1-based record number without reading it; a
    // number past the count gives the last record. 11326 outside a record
    // set's range.
    virtual void SetRecNo(TRUVCursor* cursor, int64_t recordNumber);
    // The cursor's 1-based record number in its own order; -1 at BOF, EOF
    // or when it stands on no record.
    virtual int64_t GetRecNo(TRUVCursor* cursor);
    virtual void LocateRecNo(TRUVCursor* cursor, int64_t recordNumber) = 0;
    virtual int64_t RecordIDToRecNo(TRUVCursor* cursor) = 0;
    virtual int64_t GetTotalRecordCount() = 0;
    virtual int64_t GetLastAutoincValue(int32_t fieldNo, int32_t sessionID);
    virtual void SetLastAutoincValue(int32_t fieldNo, TRUVCursor* cursor, int64_t value);
    virtual void BeginBatchUpdate(int32_t sessionID);
    virtual void EndBatchUpdate(int32_t sessionID);
    // Table locks of the session stored in SessionID; true when granted.
    // Engines without locks grant them at once.
    virtual bool LockTableShared();
    virtual bool UnlockTableShared();
    virtual bool LockTableIRW();
    virtual bool UnlockTableIRW();
    virtual bool LockTableRW();
    virtual bool UnlockTableRW();
    virtual bool LockTableExclusive();
    virtual bool UnlockTableExclusive();
    virtual bool LockTableIS();
    virtual bool UnlockTableIS();
    virtual void BeginTransaction(int32_t sessionID);
    virtual void CommitTransaction(int32_t sessionID);
    virtual void RollbackTransaction(int32_t sessionID);
    virtual bool IsPageVisible(int32_t pageNo);
    // The lock a record change holds from its constraint check to its write
    // (the local cursor's PostRecord), so that no other writer can store the
    // same key in between. The base holds the table lock; an engine with
    // table locks of its own takes the lock its write uses instead (or as
    // well). Every BeginRecordWrite is matched by one EndRecordWrite.
    virtual void BeginRecordWrite(TRUVCursor* cursor);
    virtual void EndRecordWrite(TRUVCursor* cursor);

    // ----- record operations shared by the engines -----

    // The one place records are read for a cursor: through the request's
    // index (directions 1 and 2; a current record that is gone gives 3),
    // else in natural order. 10015 without record manager, 10016 without
    // index manager, 10380 without buffer.
    void NavigateRecord(int32_t sessionID, TRUVNavigationRequest& request);
    // Reads the record as stored into recordBuffer (the table's record-buffer
    // size); false when it is gone.
    bool ReadStoredRecord(int32_t sessionID, const TRUVRecordID& recordID, uint8_t* recordBuffer);
    // GetRecord under Lock(), taken by the caller, for the cursor's session
    // sessionID (taken once by a caller that needed it before the read).
    uint8_t ReadRecordAs(TRUVCursor* cursor, uint8_t direction, int32_t sessionID);
    // Whether ScanRows can read for the cursor (see TRUVCursor::ScanRows).
    bool CanScanRows(const TRUVCursor* cursor) const;
    // ScanRows under Lock(), taken by the caller, for session sessionID.
    void ScanRowsAs(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit, int32_t sessionID);
    // Reads for the cursor of session sessionID in its index or natural
    // order (no record set).
    uint8_t ReadCursorRecord(TRUVCursor* cursor, uint8_t direction, int32_t sessionID);
    // A read in direction from where the cursor stands, into its buffer.
    static TRUVNavigationRequest CursorReadRequest(const TRUVCursor* cursor, uint8_t direction);
    // The cursor takes the read's place and its BOF/EOF state.
    static void TakeReadResult(TRUVCursor* cursor, const TRUVNavigationRequest& request);
    // Whether the cursor's buffer lies in its key range and passes its
    // filter expressions and callback.
    bool RecordMatchesCursor(TRUVCursor* cursor);
    bool IsRecordInRange(TRUVCursor* cursor);
    // Keeps the cursor's ready record set in step with its own insert and
    // update (SyncCursorAfterInsert restores the saved position when the new
    // record does not match the cursor).
    void SyncCursorAfterInsert(TRUVCursor* cursor, const TRUVSavedPosition* savedPosition);
    void SyncCursorAfterUpdate(TRUVCursor* cursor);
    // Puts the cursor's current record into its record set after the first
    // matching record before it in the cursor's index (at the start when
    // none); its keys must be in the index already.
    void PlaceInsertedRecord(TRUVCursor* cursor);
    // The first record in the cursor's order that passes the cursor and the
    // expression: the cursor stands on it and reads it; when none does, the
    // cursor keeps its position. 11375 for a null expression.
    bool LocateByExpression(TRUVCursor* cursor, TRUVExpression* expression);
    // The first record in the cursor's order whose key in the current index
    // stands to the cursor's search key buffer as conditionType asks (1 =,
    // 2 <, 3 >, 4 <=, 5 >=) over SearchKeyFieldCount columns (0: all): the
    // cursor stands on it without reading it. 11375 without key buffer.
    bool SeekKey(TRUVCursor* cursor, uint8_t conditionType);

    // ----- the record search (record_search.cpp) -----

    // Builds the cursor's record set anew (SearchRecord into it); a table
    // without records leaves it empty and not ready.
    void RebuildRecordSet(TRUVCursor* cursor);
    // Copies the row the cursor's record set kept for the record into the
    // cursor's buffer when the table's stamp still equals the set's (else
    // the set's kept rows go); false when the record must be read.
    bool CopyKeptRow(TRUVCursor* cursor, const TRUVRecordID& recordID);
    // GetRecord for a record-set cursor when the set has kept the row it
    // hands out (and the stamp holds): true with the result; false when
    // GetRecord must do the read (nothing changed then).
    bool ReadKeptRecord(TRUVCursor* cursor, uint8_t direction, uint8_t& result);
    // Adds the record a rebuild found to the set, with a copy of its row
    // while the set keeps rows and the row may be kept (OwnsBlobBlock).
    void AddFoundRecord(TRUVRecordBitmap& set, const TRUVRecordID& recordID, const uint8_t* row);
    // The search's conditions in order: a copy of the extra condition, the
    // expression, the cursor's filter and extra filter (as expression
    // conditions), then the key range in the current index.
    void BuildScanConditions(TRUVCursor* cursor, TRUVScanSearchConditionArray& conditions,
                             TRUVExpression* expression, const TRUVScanSearchCondition* extraCondition);
    // Whether the extra condition would be the search's only condition, an
    // equality in the cursor's index: the search is then the first entry
    // equal to its key, which the index may find without a scan.
    static bool IsLoneKeyEquality(const TRUVCursor* cursor, const TRUVScanSearchCondition& condition);
    // Merges the index conditions of each index, drops duplicates and puts
    // the expression conditions after them. False when no record can match
    // (the list is then left as it was).
    bool OptimizeScanConditions(TRUVScanSearchConditionArray& conditions);
    // What two conditions on one index leave (MergeScanConditions).
    enum TRUVScanMerge : uint8_t { smNone, smKept, smAdded, smFewer, smMore, smEqual, smBoth };
    // The merge table for kept (type, field count) and added ones whose
    // values compare as f over the smaller field count.
    static TRUVScanMerge MergeOutcome(uint8_t keptType, int32_t keptCount, uint8_t addedType, int32_t addedCount,
                                      int f);
    // Merges added into kept: smNone (no record can satisfy both), smBoth
    // (kept unchanged, both stay), else kept becomes the one condition that
    // serves both.
    TRUVScanMerge MergeScanConditions(TRUVScanSearchCondition& kept, const TRUVScanSearchCondition& added);
    bool IsSameScanCondition(const TRUVScanSearchCondition& a, const TRUVScanSearchCondition& b);
    void RemoveDuplicateScanConditions(TRUVScanSearchConditionArray& conditions);
    // Positions in the list of the condition the scan starts from and of its
    // second bound; -1 for none.
    struct TRUVScanChoice {
        int32_t First = -1;
        int32_t Second = -1;
    };
    TRUVScanChoice ChooseScanIndex(int32_t sessionID, const TRUVScanSearchConditionArray& conditions,
                                   int32_t cursorIndexID);
    int32_t ChooseIndexByRule(const TRUVScanSearchConditionArray& conditions, int32_t cursorIndexID);
    bool ChooseIndexByCost(int32_t sessionID, const TRUVScanSearchConditionArray& conditions, TRUVScanChoice& choice);
    int32_t ChooseFirstIndexCondition(const TRUVScanSearchConditionArray& conditions);
    // A unique or primary index, or one whose first column is autoincrement.
    bool IsUniqueSearchIndex(int32_t indexID);
    // Whether the buffer's key stands to the condition's value as its type
    // asks.
    bool EvaluateScanCondition(const uint8_t* recordBuffer, const TRUVScanSearchCondition& condition);
    // Sorts the IDs together with their positions in index indexID. 11330
    // when the partition goes wrong.
    void SortRecordSetByPositions(TRUVRecordIDArray& recordIDs, std::vector<TRUVIndexPosition*>& positions,
                                  int32_t indexID);

    // BLOB places of record buffers (engine/storage/blob_place.h): loaded,
    // the buffer owns the block; not loaded, the block is the stored record's.
    static bool IsBlobDataLoaded(const uint8_t* recordBuffer, const TRUVFieldDef& field);
    static void SetBlobDataLoaded(bool loaded, uint8_t* recordBuffer, const TRUVFieldDef& field);
    static uint8_t* GetBlobBlock(const uint8_t* recordBuffer, const TRUVFieldDef& field);
    static void SetBlobBlock(uint8_t* recordBuffer, const TRUVFieldDef& field, uint8_t* block);
    // FreeBlobData for every BLOB field of the buffer.
    void FreeBlobBuffers(uint8_t* recordBuffer);
    // FreeBlobData for every BLOB field of the cursor's buffer marked loaded.
    void FreeLoadedBlobs(TRUVCursor* cursor);
    // Marks every non-null BLOB field of the cursor's buffer.
    void MarkBlobFields(bool loaded, TRUVCursor* cursor);
    // Whether a non-null BLOB field of the buffer owns its block (loaded).
    // A buffer that does is never kept beside a record set: a copy of it
    // would hand out a block that its owner frees.
    bool OwnsBlobBlock(const uint8_t* recordBuffer) const;

    // ----- the table lock (re-entrant for its owning thread) -----

    void EnterCriticalSection() { lock_.lock(); }
    void LeaveCriticalSection() { lock_.unlock(); }
    TRUVStoreLock& Lock() { return lock_; }

    // ----- building a table from definitions -----

    // Gives every definition of the list a fresh object ID of the database.
    void AssignObjectIDs(TRUVMetaObjectDefs& definitions);
    // Last field's buffer offset plus its size; 10131 without fields.
    int32_t GetRecordBufferSize() const;
    // New field manager holding copies of the definitions with object IDs
    // and the record layout; 10421 for a BLOB field with block size 0.
    void SetFieldDefs(TRUVFieldDefs& fieldDefs);
    // Replaces the constraint manager with a new one holding copies of the
    // definitions: they get object IDs, the table's name (reference 2; not
    // for foreign keys and action entries, whose reference 2 is their
    // counterpart), are resolved against the fields and indexes (which must
    // exist) and the unnamed ones named. Kinds above 5: 30040.
    void SetConstraintDefs(TRUVConstraintDefs& constraintDefs);
    // Whether the index (unique or primary) holds another record with the
    // new buffer's key: false for an empty table; an update whose key is
    // unchanged (as the index compares) is no duplicate.
    bool IsDuplicateKey(int32_t sessionID, int32_t indexID, const TRUVRecordID& recordID, bool isInsert,
                        const uint8_t* oldBuffer, const uint8_t* newBuffer);
    void CreateSequenceManager();
    // One sequence per autoincrement field, its ID kept in the field.
    void CreateAutoincSequences();
    // 10218 on a short read.
    void LoadSequencesFromStream(TRUVStream& stream);
    // Count (10205 on a short write), then each sequence used by the
    // autoincrement fields once, in field order.
    void SaveSequencesToStream(TRUVStream& stream);
    // Checks before creation (names compared upper-cased).
    void ValidateFieldDefs(const TRUVFieldDefs& fieldDefs) const;
    void ValidateIndexDefs(const TRUVIndexDefs& indexDefs) const;
    void ValidateConstraintDefs(const TRUVConstraintDefs& constraintDefs) const;
    // Name of the first index whose columns match, or "".
    std::string FindIndexOfFields(TRUVCursor* cursor, const std::vector<std::string>& fieldNames,
                                  const std::vector<std::string>& orderWords,
                                  const std::vector<std::string>& caseWords);

    // The next object ID of the owning database.
    int32_t NewObjectID();
    // A second cursor operation on indexes is not supported: 11392.
    void UnsupportedIndexOperation();

    uint8_t RepairMode = 0;
    int32_t SessionID = -2;  // the session of the operation under way
    TRUVDatabaseData* Database;
    std::string TableName;
    std::unique_ptr<TRUVBaseFieldManager> FieldManager;
    // Made by SetConstraintDefs (an engine that reads its metadata makes
    // its own); a table without one has no constraints.
    std::unique_ptr<TRUVBaseConstraintManager> ConstraintManager;
    std::unique_ptr<TRUVBaseIndexManager> IndexManager;
    std::unique_ptr<TRUVBaseRecordManager> RecordManager;
    std::unique_ptr<TRUVBaseSequenceManager> SequenceManager;
    std::vector<TRUVCursor*> Cursors;  // not owned
    uint8_t HasBlobFields = 0;
    // Record-ID order of this table's record sets (both clear: disk order).
    uint8_t RecordIDCompareInt32Only = 0;   // memory engine
    uint8_t RecordIDCompareInt16First = 0;  // temporary engine
    int32_t TransactionPageMark = 0;
    int32_t BatchPageMark = 0;
    int32_t BatchUpdateCount = 0;
    int64_t CachedRecordCount = 0;
    uint8_t* SharedRecordBuffer = nullptr;  // MemoryManager block while cursors are open

protected:
    // The engine-independent steps of CreateTable, in order: refuse a table
    // without fields (noFieldsCode: the engine's own number), take the
    // cursor's table name, validate the definitions, hand over the
    // build the sequence and field managers, the index manager, the
    // constraint manager and (withSequences) the autoincrement sequences,
    // link the foreign keys to their referenced tables, then the record
    // manager and the cursor's record layout.
    // Engines that keep storage of their own create it before calling this.
    void BuildTableFromDefinitions(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs,
                                   TRUVConstraintDefs& constraintDefs, TRUVIndexDefs& indexDefs,
                                   int32_t noFieldsCode, bool withSequences);
    // Unknown constraint kinds: 30040.
    static void RefuseUnknownConstraints(const TRUVConstraintDefs& constraintDefs);
    // Creates an autoincrement field's sequence and returns its object ID.
    int32_t CreateAutoincSequence(const TRUVFieldDefs& fieldDefs, int32_t fieldNo);

    // The engines' insert, update and delete, after their own checks, under
    // the table lock, in the one order of steps. Each undoes what it did
    // when a later step fails and passes the failure on; false (nothing
    // changed) when the record store refuses.
    //   insert: AddRecord, the index keys, AfterKeyChanges, the record set;
    //   update: the index keys, UpdateRecord (keys put back on refusal),
    //           AfterKeyChanges, the record set; the old keys are those of
    //           the record as stored (a record that is gone: false);
    //   delete: the neighbour, the keys, DeleteRecord (keys put back on
    //           refusal), then the record's BLOB blocks, AfterKeyChanges,
    //           the record set and the cursor's new position.
    // markBlobsStored: the store takes over the buffer's BLOB blocks.
    bool InsertRecordSteps(TRUVCursor* cursor, bool markBlobsStored);
    bool UpdateRecordSteps(TRUVCursor* cursor, bool markBlobsStored);
    bool DeleteRecordSteps(TRUVCursor* cursor);
    // After the index keys of an operation changed: the engine commits the
    // session's index pages (the memory and temporary stores at once).
    virtual void AfterKeyChanges(TRUVCursor* cursor);
    // The cursor's record set is ready (built by the record search).
    static bool HasReadyRecordSet(const TRUVCursor* cursor);
    // The records UpdateAllRecords and DeleteAllRecords visit, in order.
    std::vector<TRUVRecordID> RecordsOfCursor(TRUVCursor* cursor);

private:
    // Foreign-key helpers (foreign_keys.cpp).
    bool HasNoReferencingRecords(TRUVCursor* referencingCursor, TRUVCursor* cursor, bool useOldValues,
                                 const TRUVConstraintDefForeignKeyAction& entry);
    void UpdateReferencingRecords(TRUVCursor* referencingCursor, TRUVCursor* cursor, uint8_t action,
                                  const TRUVConstraintDefForeignKeyAction& entry);
    // This table's entries only: RenameReferencedTable without saving.
    void RenameOwnReferences(const std::string& oldName, const std::string& newName);
    // Drops the constraint at position at of this table's list, with its
    // counterpart unless keepCounterpart.
    void DropForeignKeyConstraint(TRUVCursor* cursor, int32_t at, bool keepCounterpart);
    // Whether the key's values in buffer are the record's own primary key.
    bool NamesItself(const TRUVConstraintDefForeignKeyAction& foreignKey, const uint8_t* buffer);
    // Whether a primary-key column of the cursor's record differs between
    // oldBuffer and its record buffer.
    bool PrimaryKeyChanged(TRUVCursor* cursor, const uint8_t* oldBuffer);

    // NavigateRecord's checks (10015, 10016, 10380); the request gets the
    // session.
    void CheckNavigation(int32_t sessionID, TRUVNavigationRequest& request) const;
    struct SearchRun;
    // The keys of an IN list among the expressions that an index can read
    // in place of a scan of the table (fewer keys than records), ordered and
    // each once into the run; nullptr, the run unchanged, when none.
    std::unique_ptr<TRUVInListKeys> ChooseInListKeys(SearchRun& run, const std::vector<TRUVExpression*>& expressions);
    bool RunScan(SearchRun& run);
    bool ScanInCursorOrder(SearchRun& run);
    bool ScanInIndexOrder(SearchRun& run);
    bool ScanIndexForNaturalOrder(SearchRun& run);
    bool ScanIndexForCursorOrder(SearchRun& run);
    // Collects the matches of a scan over another index into the record set
    // in the order of the cursor's index, whose keys are laid out as keyRef
    // says: sorted by the keys of the records read; records of equal keys by
    // their places in the cursor's index (11331 when one has none).
    void CollectInKeyOrder(SearchRun& run, TRUVIndex& cursorIndex, const TRUVBTreeKeyRef& keyRef);
    // Runs the chosen index scan and hands each record that passes the
    // other conditions to visit (read into the run's buffer when checked or
    // readAlways) until visit answers false.
    // entriesOnly: every entry of the scan goes to visit, no record read.
    bool ForEachIndexMatch(SearchRun& run, bool readAlways, const std::function<bool(const TRUVRecordID&)>& visit,
                           bool entriesOnly = false);
    // The records of the chosen index scan that pass the other conditions,
    // into the run's record set in the table's own order: the entries are
    // taken first and their records read in that order (each page once for
    // all its matches, instead of in the index's order).
    void CollectInNaturalOrder(SearchRun& run);
    bool RecordMatchesConditions(SearchRun& run, const uint8_t* recordBuffer);
    bool NeedsRecordCheck(const SearchRun& run);
    // The fields the per-record test reads, when every condition can name
    // them (no filter handler): reads made only for the test load just those.
    void ChooseTestedFields(SearchRun& run);

    TRUVStoreLock lock_;
};

}  // namespace ruv

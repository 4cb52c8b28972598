// TRUVTableData: the one shared object behind a table of an open database.
// Every cursor of every session that opens the table works through it, so it
// holds what they share: the table's managers (fields, constraints, indexes,
// records, sequences), the list of cursors that have it open, one shared
// record buffer and the re-entrant table lock that serialises operations.
// It is abstract: the disk, memory and temporary engines derive from it and
// supply where records live; the table-level life cycle that does not depend
// on that (creation from definitions, open/close, empty, rename, drop, field
// renames, index creation and removal, autoincrement sequences) is here.
//
// The database object (database_data.h) creates and lists the table objects.
// Names of tables, fields and indexes compare without regard to case.
#pragma once

#include "engine/storage/arrays.h"

#include <cstdint>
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
class TRUVConstraintDef;
class TRUVConstraintDefs;
class TRUVCursor;
class TRUVDatabaseData;
class TRUVExpression;
class TRUVFieldDefs;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVMetaObjectDefs;
class TRUVPageManager;
class TRUVRecordBitmap;
class TRUVStream;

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
    // foreign keys involve it (unless keepForeignKeys).
    virtual void DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors);
    // 10072 while cursors have it open; empties every index. Engines free
    // their records afterwards.
    virtual void EmptyTable(TRUVCursor* cursor);
    // 10150 while cursors have it open; then the table takes the new name.
    virtual void RenameTable(TRUVCursor* cursor, const std::string& newName);
    virtual void AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey);
    virtual void DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force);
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
    // adds and builds the index.
    virtual void CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor);
    // Under the table lock; cursor may be null (system session -2). The
    // table's page manager applies the session's changes afterwards.
    virtual void DropIndex(int32_t indexID, TRUVCursor* cursor);
    virtual void EmptyIndex(int32_t indexID, int32_t sessionID);
    virtual void DropAllIndexes(TRUVCursor* cursor);
    virtual void EmptyAllIndexes(int32_t sessionID);
    virtual void FlushMetadata(int32_t sessionID);
    virtual int64_t GetRecordIDUpperBound(int32_t sessionID);
    virtual int64_t RecordIDToInt64(const TRUVRecordID& recordID) = 0;
    virtual TRUVRecordID Int64ToRecordID(int64_t value) = 0;
    virtual bool SearchRecord(TRUVCursor* cursor, TRUVExpression* expression, bool stopAtFirst, bool reserved,
                              TRUVRecordBitmap* recordSet, TRUVRecordID& foundRecordID, bool forward,
                              bool fromBoundary, TRUVExpression* extraCondition);
    // Whether the cursor's current record still exists.
    virtual bool RecordExists(TRUVCursor* cursor);
    virtual int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) = 0;
    virtual uint8_t GetRecord(TRUVCursor* cursor, uint8_t direction);
    virtual TRUVStream* OpenBlobStream(TRUVCursor* cursor, bool reserved, uint16_t openMode, int32_t fieldNo);
    virtual void CloseBlobStream(TRUVCursor* cursor, int32_t fieldNo, TRUVStream* blobStream);
    virtual void FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo);
    virtual void CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys,
                                  const TRUVRecordID& recordID, bool isInsert, const uint8_t* oldBuffer,
                                  const uint8_t* newBuffer);
    // Writes default values (and, with withAutoinc, the next autoincrement
    // values of the cursor's session) into a new record buffer.
    virtual void SetDefaultValues(TRUVCursor* cursor, uint8_t* recordBuffer, bool withAutoinc);
    virtual bool InsertRecord(TRUVCursor* cursor) = 0;
    virtual bool DeleteRecord(TRUVCursor* cursor) = 0;
    virtual bool UpdateRecord(TRUVCursor* cursor) = 0;
    virtual void LockRecordForEdit(TRUVCursor* cursor);
    virtual void CancelRecordEdit(TRUVCursor* cursor, bool reserved);
    virtual void DeleteAllRecords(TRUVCursor* cursor);
    virtual void UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                                  int32_t lastValueIndex, const std::vector<void*>& values);
    virtual int64_t GetRecordCount(TRUVCursor* cursor, bool reserved);
    virtual void SetRecNo(TRUVCursor* cursor, int64_t recordNumber);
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

    // ----- the table lock (re-entrant for its owning thread) -----

    void EnterCriticalSection() { lock_.lock(); }
    void LeaveCriticalSection() { lock_.unlock(); }
    std::recursive_mutex& Lock() { return lock_; }

    // ----- building a table from definitions -----

    // Gives every definition of the list a fresh object ID of the database.
    void AssignObjectIDs(TRUVMetaObjectDefs& definitions);
    // Last field's buffer offset plus its size; 10131 without fields.
    int32_t GetRecordBufferSize() const;
    // New field manager holding copies of the definitions with object IDs
    // and the record layout; 10421 for a BLOB field with block size 0.
    void SetFieldDefs(TRUVFieldDefs& fieldDefs);
    // Hands the constraints to the table's constraint manager. Constraint
    // checking is not part of the engine yet: an empty list leaves the table
    // without a constraint manager, and any constraint raises 30040 "Not
    // implemented yet" instead of a table that silently lacks it.
    void SetConstraintDefs(TRUVConstraintDefs& constraintDefs);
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
    // Filled once the constraint manager exists; none until then.
    TRUVBaseConstraintManager* ConstraintManager = nullptr;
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
    // constraints (refused while unsupported, before anything is built),
    // build the sequence and field managers, the index manager and
    // (withSequences) the autoincrement sequences, then the record manager
    // and the cursor's record layout.
    // Engines that keep storage of their own create it before calling this.
    void BuildTableFromDefinitions(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs,
                                   TRUVConstraintDefs& constraintDefs, TRUVIndexDefs& indexDefs,
                                   int32_t noFieldsCode, bool withSequences);
    // Creates an autoincrement field's sequence and returns its object ID.
    int32_t CreateAutoincSequence(const TRUVFieldDefs& fieldDefs, int32_t fieldNo);

private:
    std::recursive_mutex lock_;
};

}  // namespace ruv

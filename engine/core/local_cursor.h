// TRUVLocalCursor: the in-process cursor. It works directly on the shared
// table object of its session's database: it finds (or creates) the table
// object, runs the table-level commands, forwards the record operations and
// leaves the result codes of record changes for the dataset, hands out BLOB
// streams and keeps them in its list, and keeps the visible fields of a
// projection.
//
// Result codes of record changes (ErrorCode, with ErrorText): 0 success,
// -1 insert refused ("Error adding record"), -2 update failed ("Error
// updating record: " and the cause), -3 delete failed, -8 the constraint
// check failed, -9 / -10 / -11 edit, delete and cancel refused on a
// temporary table.
//
// PostRecord checks the record's constraints and writes it under one lock
// (TRUVTableData::BeginRecordWrite), so two cursors cannot both store one
// unique key.
//
// Filter texts, Locate conditions and expression filters are made, bound
// and freed by the expression services (expression_services.h); without
// them those calls raise 30040. Table repair has a unit of its own
// (table_repair.cpp).
#pragma once

#include "engine/core/cursor.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ruv {

class TRUVDatabaseData;
class TRUVFieldDef;
class TRUVIndexDef;
class TRUVTableData;
class TRUVVariant;

class TRUVLocalCursor : public TRUVCursor {
public:
    TRUVLocalCursor();
    // Closes the cursor.
    ~TRUVLocalCursor() override;

    // The table-level commands close the cursor first and leave it closed.
    // A memory or temporary table of that name is dropped first; 10523.
    void CreateTable(TRUVFieldDefs& fieldDefs, TRUVIndexDefs& indexDefs, TRUVConstraintDefs& constraintDefs) override;
    // 10027 / 10838 (disk table inside a transaction).
    void DeleteTable(bool keepForeignKeys) override;
    // 10073.
    void EmptyTable() override;
    // 10151 / 10839; the cursor takes the new name.
    void RenameTable(const std::string& newName) override;
    // 11166 / 11165.
    void RenameField(const std::string& oldName, const std::string& newName) override;
    // Copies what can be read of the disk table into a new table and puts
    // that in the table's place (the original is renamed aside first and
    // dropped last); with a destination session of another database the copy
    // goes there under the table's name and the original is left alone.
    // Memory and temporary tables answer True at once; 11165 when not
    // exclusive. In place, a table in foreign keys is refused (False).
    bool RepairTable(std::string& log, TRUVBaseSession* destination) override;
    // Tests: called with "create", "rename aside" and "rename copy" before
    // those repair steps; an exception it raises is that step's failure.
    static std::function<void(const std::string& step)> RepairStepHook;
    // 11582 / 11583 on a closed or shared cursor.
    void AddForeignKey(TRUVConstraintDefForeignKey& foreignKey) override;
    // 11484 / 11486 on a closed or shared cursor.
    void DropConstraint(const std::string& name, bool keepCounterpart, bool force) override;
    // The table of that name is replaced by the stream's; the cursor takes
    // the loaded table's name. 10154. A failed load leaves no table of it.
    void LoadFromStream(TRUVStream& stream) override;
    // 10154.
    void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                      uint8_t compressionMode) override;
    // The script of table_sql.cpp, in order: DROP TABLE ... CASCADE and
    // CREATE TABLE (columns, primary key, foreign keys), then for every
    // index that is not primary DROP INDEX IF EXISTS and CREATE INDEX, then
    // one INSERT per record (the cursor's position and buffer are kept).
    // "MEMORY " goes before the table name of an InMemory cursor.
    std::string GetTableSQL(uint32_t options, TRUVStream* stream) override;
    // The pieces of the script; each ends in CR LF where a statement ends.
    std::string BuildDropTableSQL(bool quoted) const;
    std::string BuildCreateTableSQL(bool quoted);
    std::string BuildFieldSQL(const TRUVFieldDef& field, bool quoted);
    std::string BuildAutoincSQL(const TRUVFieldDef& field);
    std::string BuildBlobOptionsSQL(const TRUVFieldDef& field);
    std::string BuildCreateIndexSQL(const TRUVIndexDef& index, bool quoted);
    std::string BuildDropIndexSQL(const TRUVIndexDef& index, bool quoted);
    // The current record (RecordBuffer) as an INSERT statement.
    std::string BuildInsertSQL(bool quoted);
    // Table field tableFieldNo of the current record as a literal; readBlobs
    // is set for a BLOB field.
    std::string BuildValueLiteral(int32_t tableFieldNo, bool& readBlobs);
    // The BLOB field (visible number) of the current record as a literal;
    // wideText: its bytes are UTF-16 text, written as a text literal.
    std::string BuildBlobLiteral(int32_t fieldNo, bool wideText);
    // Field copies and the record layout (a record too large for a record
    // buffer raises 30004).
    void InitFieldDefs() override;
    // Finds the table object; an InMemory cursor creates a missing memory
    // table from the definitions given. 10028.
    void Open(TRUVFieldDefs* fieldDefs, TRUVIndexDefs* indexDefs, TRUVConstraintDefs* constraintDefs) override;
    // Opens on a table object without registering with it.
    void OpenOnTableData(TRUVTableData* tableData);
    void RefreshMetadata() override;
    void Close() override;
    void InitRecord(uint8_t* buffer, bool fillDefaults) override;
    TRUVIndexDefs& GetIndexDefs() override;
    // 20022 for a name already used.
    void AddIndex(TRUVIndexDef& indexDef) override;
    // 20021 for an unknown name.
    void DeleteIndex(const std::string& name) override;
    void DeleteAllIndexes() override;
    bool FindIndexOfFields(const std::vector<std::string>& fieldNames, const std::vector<std::string>& directions,
                           const std::vector<std::string>& cases, std::string& indexName) override;
    // 11394.
    void UnsupportedOperation(int32_t first, int32_t second) override;

    bool RecordExists() override;
    int64_t GetRecordCount() override;
    uint8_t GetRecord(uint8_t mode) override;
    void SetRecNo(int64_t recNo) override;
    int64_t GetRecNo() override;
    void BeginInsert() override {}
    void BeginEdit() override;
    void CancelRecord(bool isInsert) override;
    // After an insert the buffer holds the new record's ID and bookmark
    // flag 3.
    void PostRecord(bool insert) override;
    // True for a temporary table without BLOB fields that PostRecord(true)
    // would append to without its general steps.
    bool CanAppendRecords() override;
    void AppendRecord() override;
    void DeleteRecord() override;
    void DeleteAllRecords() override;
    void UpdateAllRecords(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                          bool cascade) override;
    void InvalidateRecordSet() override;
    // 11393.
    void UnsupportedOperation2(int32_t first, int32_t second) override;
    // 10321 different counts, 10322 no fields, 10323 unknown field.
    void SetProjection(const std::vector<std::string>& fieldNames, const std::vector<std::string>& newNames) override;
    // Parses the text into the cursor's filter (a parse error keeps the old
    // filter) and marks the record set for rebuilding.
    void SetFilter(const std::string& filterText, bool caseInsensitive, bool noPartialCompare) override;
    void ClearFilter() override;
    // Goes to the first record in the cursor's order whose named fields
    // equal the values (a NULL value finds NULL); options: loCaseInsensitive,
    // loPartialKey. False leaves the cursor where it was.
    bool Locate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values,
                uint32_t options) override;
    // Goes to the first record whose key relates to SearchKeyBuffer as the
    // condition type asks (1 =, 2 <, 3 >, 4 <=, 5 >=), without reading it.
    bool SeekKey(uint8_t conditionType) override;
    void ClearCursorKeyRange() override;
    void SetCursorKeyRange(uint8_t* startKey, uint8_t* endKey, int32_t startFieldCount, int32_t endFieldCount,
                           bool startExclusive, bool endExclusive) override;
    // The expression (not owned) becomes the extra filter, bound to this
    // cursor; the record set is not marked for rebuilding.
    void SetExpressionFilter(TRUVExpression* expression) override;
    bool VisitIndexKeyRuns(int32_t columnCount, const TRUVScanSearchCondition* start,
                           const TRUVScanSearchCondition* end, uint8_t* recordBuffer,
                           TRUVKeyRunVisitor& visitor) override;
    bool ScanRows(uint8_t* recordBuffer, const TRUVRecordVisit& visit) override;
    bool FindKeyRecords(int32_t indexID, uint8_t* key, std::vector<TRUVRecordID>& found) override;
    void ReadRecordPagesAhead(const TRUVRecordID* ids, size_t count) override;
    // Visible field fieldNo: 10110 outside the fields, 10113 closed, 10114
    // empty list entry, 10115 a second writer on one field.
    TRUVStream* OpenBlob(bool newRecord, int32_t fieldNo, uint8_t mode) override;
    // Closes every stream of the field, storing the writers' values: 10118,
    // 10119, 10120.
    void CloseBlob(int32_t fieldNo) override;
    // Frees the writers (writeModesOnly) or every stream without storing;
    // a stream with an owner is closed through it. 10121.
    void FreeBlobs(bool writeModesOnly) override;
    int64_t GetLastAutoincValue(int32_t fieldNo) override;
    void SetLastAutoincValue(int32_t fieldNo, int64_t value) override;
    void BeginBatchUpdate() override;
    void EndBatchUpdate() override;
    // Inside a transaction every lock answers true at once; otherwise a
    // refusal raises errorCode naming the mode and the table.
    bool LockTableShared(int32_t errorCode) override;
    bool UnlockTableShared(int32_t errorCode) override;
    bool LockTableIRW(int32_t errorCode) override;
    bool UnlockTableIRW(int32_t errorCode) override;
    bool LockTableRW(int32_t errorCode) override;
    bool UnlockTableRW(int32_t errorCode) override;
    bool TryLockTableShared() override;
    bool TryUnlockTableShared() override;
    bool TryLockTableIRW() override;
    bool TryUnlockTableIRW() override;
    bool TryLockTableRW() override;
    bool TryUnlockTableRW() override;

    TRUVTableData* TableData = nullptr;
    TRUVDatabaseData* DatabaseData = nullptr;
    bool OpenedOnTableData = false;

private:
    // The forward and backward passes of RepairTable into target.
    void CopyRecordsForRepair(TRUVLocalCursor& target, std::string& log);
    static void RunRepairStep(const std::string& step);
    TRUVDatabaseData* SessionDatabase() const;
    bool IsTemporaryTable() const;
    // Algorithms of the table-level commands around operation.
    void RunTableCommand(int32_t notFoundCode, int32_t inTransactionCode, bool isDelete,
                         const std::function<void(TRUVTableData&)>& operation);
    void RefreshDefinitions();
    // ConstraintDefs := a copy of the table's constraints (none without).
    void RefreshConstraintDefs();
    bool Locking(bool (TRUVTableData::*operation)(), int32_t errorCode, const char* mode, bool lock);
    bool TryLocking(bool (TRUVTableData::*operation)());
    TRUVRecordID BufferRecordID() const;
    // An insert's outcome in ErrorCode / ErrorText and in the buffer's tail
    // (the new record's ID and bookmark flag).
    void FinishInsert(bool added);
    void FreeFilterExpression();
    // Pieces of the table script (table_sql.cpp).
    std::string ScriptTableName(bool quoted) const;
    std::string BuildIndexColumnsSQL(const TRUVIndexDef& index, const char* separator, bool quoted) const;
    int32_t VisibleFieldNo(int32_t tableFieldNo) const;
};

// The SQL text pieces of the table script (table_sql.cpp).
// Whether the lexer reads the name back as the same single plain name: an
// ASCII letter or "_" first, then letters, digits and "_", not a reserved
// word (nor MEMORY).
bool IsPlainSQLName(const std::string& name);
// The name in backquotes (inner backquotes doubled) when quoted or when it
// is not a plain name; else the name itself.
std::string QuoteSQLName(const std::string& name, bool quoted);
// UTF-8 text in single quotes, inner quotes doubled.
std::string QuoteSQLText(const std::string& utf8);
// A value as a literal of the engine's SQL: NULL, numbers ("." always; the
// shortest text that reads back the same), TRUE / FALSE, text in single
// quotes (ANSI text converted to UTF-8), TODATE('...', '<format>') for
// dates and times (milliseconds when not zero), TOBLOB('<hex>', HEX) for
// bytes.
std::string SQLValueLiteral(const TRUVVariant& value);
// TOBLOB('<upper-case hex>', HEX); NULL for no bytes.
std::string SQLBlobLiteral(const uint8_t* bytes, size_t size);

}  // namespace ruv

// The memory engine: "MEMORY", the one in-process database whose tables live
// wholly in memory (caches and lookup lists). TRUVMemoryTableData keeps its
// records in a TRUVMemoryRecordManager (memory_record_manager.h) and its
// index pages in a memory page store of its own, committed after every
// operation: memory tables have no transactions, no table locks and no
// files. Every session connected to "MEMORY" has session ID 0.
//
// The one instance is made by the engine's start routine (engine_databases.h).
#pragma once

#include "engine/base/constants.h"
#include "engine/core/database_data.h"
#include "engine/core/table_data.h"

#include <cstdint>
#include <memory>

namespace ruv {

class TRUVMemoryPageManager;
class TRUVMemoryRecordManager;

class TRUVMemoryTableData : public TRUVTableData {
public:
    TRUVMemoryTableData(TRUVDatabaseData* database, int32_t allocBy);
    // Frees the records (with their BLOB blocks), the sequences and the
    // indexes, then the page store.
    ~TRUVMemoryTableData() override;

    TRUVPageManager* GetPageManager() override;
    void CreateRecordManager(int32_t sessionID) override;
    // 10025 without fields; otherwise as every table is built.
    void CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                     TRUVIndexDefs& indexDefs) override;
    // The base checks, the indexes dropped, then the object frees itself and
    // leaves the database (unless ignoreOpenCursors and cursors still have
    // it open). Nothing of the object may be used after the call.
    void DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors) override;
    // 10072 while cursors have it open; records, BLOB blocks and index keys go.
    void EmptyTable(TRUVCursor* cursor) override;
    // 11491 when another table has the new name.
    void RenameTable(TRUVCursor* cursor, const std::string& newName) override;
    // The memory table stream has its own unit; until then both raise 30040
    // (after the base's open-cursor checks).
    void LoadFromStream(TRUVCursor* cursor, TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                      uint8_t compressionMode) override;
    // The table takes the letter case of its latest opener's name.
    void OpenTable(TRUVCursor* cursor) override;
    // Both under the table lock; the pages the session changed are kept.
    void DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force) override;
    void CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor) override;
    int64_t GetRecordIDUpperBound(int32_t sessionID) override;
    int64_t RecordIDToInt64(const TRUVRecordID& recordID) override;
    TRUVRecordID Int64ToRecordID(int64_t value) override;
    int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) override;
    // 10010 without record manager, 10018 without record buffer.
    bool InsertRecord(TRUVCursor* cursor) override;
    // 10013 without record manager.
    bool DeleteRecord(TRUVCursor* cursor) override;
    // 10014 without record manager, 10017 without record buffer.
    bool UpdateRecord(TRUVCursor* cursor) override;
    // 11312 without record manager, 11509 without cursor, 11311 when the
    // cursor's set holds more records than the table. A cursor that sees the
    // whole table clears it at once; the cursor ends at BOF.
    void DeleteAllRecords(TRUVCursor* cursor) override;
    // 11450 without record manager.
    void UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                          int32_t lastValueIndex, const std::vector<void*>& values) override;
    // 10074 without record manager; an out-of-range number moves nothing.
    void LocateRecNo(TRUVCursor* cursor, int64_t recordNumber) override;
    // 10033 without record manager.
    int64_t RecordIDToRecNo(TRUVCursor* cursor) override;
    // 10009 without record manager.
    int64_t GetTotalRecordCount() override;
    // 30335 for a field number past the fields.
    int64_t GetLastAutoincValue(int32_t fieldNo, int32_t sessionID) override;
    // 10575 for a field number past the fields.
    void SetLastAutoincValue(int32_t fieldNo, TRUVCursor* cursor, int64_t value) override;
    void BeginBatchUpdate(int32_t sessionID) override;
    void EndBatchUpdate(int32_t sessionID) override;

    // Frees every record's BLOB blocks, then the records.
    void ClearRecords();
    TRUVMemoryRecordManager& Records();

    int32_t LoadRecordCount = 0;
    int32_t AllocBy;

protected:
    void AfterKeyChanges(TRUVCursor* cursor) override;

private:
    std::unique_ptr<TRUVMemoryPageManager> pageManager_;
};

class TRUVMemoryDatabaseData : public TRUVDatabaseData {
public:
    TRUVMemoryDatabaseData();
    // Deletes every table.
    ~TRUVMemoryDatabaseData() override;

    // The session's ID becomes 0.
    void ConnectSession(TRUVBaseSession* session) override;
    // A memory table named as the cursor's table, growing by the cursor's
    // MemoryTableAllocBy (below 1, the table cannot grow: every insert is
    // refused).
    TRUVTableData* CreateTableData(TRUVCursor* cursor) override;
};

}  // namespace ruv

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
#include <vector>

namespace ruv {

class TRUVFieldDef;
class TRUVMemoryPageManager;
class TRUVMemoryRecordManager;
class TRUVMemoryStream;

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
    // The memory table stream (memory_table_stream.cpp), all integers
    // little-endian: a 43-byte header {"ACS1", double version 4.1, Int64
    // record count, Int64 body size before compression (0 uncompressed),
    // Int64 0, int32 compressed body size (uncompressed: the caller's header
    // value), byte algorithm 0-3, byte mode 1-9, byte name length L}, the L
    // name characters, the Int64 object-ID value of the database, then the
    // body, compressed as a whole unless the algorithm is 0: the sequences,
    // field, constraint and index definitions, the page store, and, with
    // records, the record state (memory_record_manager.h) and every live
    // record in slot order. A record is its buffer with each BLOB place 8
    // bytes long (not 10): the Int64 body position of the field's entry
    // {int32 block count, Int64 data size, Int64 stored length N, N bytes},
    // which follows the record, one per non-null BLOB field in field order.
    //
    // Loading takes the stream's table name (11491 when another table has
    // it), checks every size, count and position against the bytes left,
    // rebuilds the indexes from the loaded records (the stream's pages are
    // read past), and on a failure in the body deletes the table (this
    // object is then gone); a failed header leaves the name as it was.
    // 11607 without cursor; 10160-10163, 10443, 10454, 10455 for the
    // header, 10087 for a body that does not decompress.
    void LoadFromStream(TRUVCursor* cursor, TRUVStream& stream) override;
    // The header is written again with its final values when the body is
    // done (also when it failed): 10155 when the stream cannot go back.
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
    // The memory table stream's pieces (memory_table_stream.cpp).
    void WriteRecords(TRUVStream& body);
    void WriteRecord(const uint8_t* record, std::vector<uint8_t>& out, TRUVStream& body);
    void ReadStreamHeader(TRUVStream& stream, std::unique_ptr<TRUVMemoryStream>& memoryBody);
    void ReadRecords(TRUVStream& body);
    void ReadRecord(TRUVStream& body, std::vector<uint8_t>& in, uint8_t* record);
    void ReadBlobValue(TRUVStream& body, int64_t position, uint8_t* record, const TRUVFieldDef& field);
    // Frees the BLOB blocks a record being read holds so far.
    void FreeReadBlobs(uint8_t* record);
    void RebuildIndexes(TRUVCursor* cursor);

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

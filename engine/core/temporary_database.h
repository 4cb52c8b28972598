// The temporary engine: "TEMP", the one in-process database of short-lived
// tables (query results, DISTINCT and sort work tables, result tables a
// server sends). Records are only appended (TRUVTemporaryRecordManager);
// index pages live in a private temporary page store; BLOB values are
// appended to a BLOB file and the record keeps the value's position. A
// table goes with its last cursor unless that cursor keeps it.
//
// Every file of a temporary table is one of the engine's private temporary
// files (0700 folder, unlinked as soon as it is open).
//
// The temporary table stream (SaveToStream / LoadFromStream) carries a
// whole table: field definitions, index definitions and pages, the records
// and the BLOB file.
//
// The one instance is made by the engine's start routine (engine_databases.h).
#pragma once

#include "engine/core/database_data.h"
#include "engine/core/table_data.h"
#include "engine/core/temporary_record_manager.h"

#include <cstdint>
#include <memory>

namespace ruv {

class TRUVFileStream;
class TRUVTemporaryPageManager;

class TRUVTemporaryTableData : public TRUVTableData {
public:
    explicit TRUVTemporaryTableData(TRUVDatabaseData* database);
    ~TRUVTemporaryTableData() override;

    TRUVPageManager* GetPageManager() override;
    void CreateRecordManager(int32_t sessionID) override;
    // 10132 without fields, 11426 for a foreign key. No sequences are made,
    // not even for autoincrement fields.
    void CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                     TRUVIndexDefs& indexDefs) override;
    // The base checks and the indexes dropped; then the object frees itself
    // (unless ignoreOpenCursors and cursors still have it open).
    void DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors) override;
    // 10072 while cursors have it open; records and keys go and an empty BLOB
    // file replaces the old one.
    void EmptyTable(TRUVCursor* cursor) override;
    // Empties the table while the one cursor given keeps it open (a query's
    // result table used for the query's next run): records and keys go (the
    // records' first memory chunk stays for the next ones) and the BLOB file
    // is cut to nothing. 10072 while another cursor has it open.
    void EmptyOpenTable(TRUVCursor* cursor);
    // The new table object takes a fresh "TEMPORARY_TABLE_<n>" name. Stated
    // sizes the stream cannot back raise their read codes (11195 for the
    // BLOB file); 11333 for a BLOB field with block size 0.
    void LoadFromStream(TRUVCursor* cursor, TRUVStream& stream) override;
    // Options are ignored. 11194 for a short write of the BLOB file's size.
    void SaveToStream(TRUVStream& stream, uint8_t compressionAlgorithm, int32_t headerValue,
                      uint8_t compressionMode) override;
    void OpenTable(TRUVCursor* cursor) override;
    // The last cursor's close drops the table unless it keeps it
    // (KeepTemporaryTable); the object is then freed.
    void CloseTable(TRUVCursor* cursor) override;
    void CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor) override;
    // Temporary tables have no foreign keys: 11426.
    void AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey) override;
    int64_t RecordIDToInt64(const TRUVRecordID& recordID) override;
    TRUVRecordID Int64ToRecordID(int64_t value) override;
    int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) override;
    // 10140 without BLOB file; 10141 / 10142 for an entry that cannot be
    // reached or read.
    TRUVStream* OpenBlobStream(TRUVCursor* cursor, bool isNew, uint16_t openMode, int32_t fieldNo) override;
    // Appends a modified value to the BLOB file and stores its position in
    // the field (an empty value makes it null). 10144 without BLOB file,
    // 10422 / 10145 when the file cannot take it.
    void CloseBlobStream(TRUVCursor* cursor, int32_t fieldNo, TRUVStream* blobStream) override;
    // Nothing: the values live in the BLOB file.
    void FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo) override;
    // A read in natural order without a record filter or repair mode steps
    // the record store itself (what the general read does there, without
    // its layers); every other read is the general one.
    uint8_t GetRecord(TRUVCursor* cursor, uint8_t direction) override;
    // 10134 without record manager, 10135 without record buffer.
    bool InsertRecord(TRUVCursor* cursor) override;
    // The insert of a record that needs none of InsertRecord's general
    // steps: the table has no constraint to check and no index to take its
    // keys, and the cursor keeps no record set to update. Then the record is
    // appended, added is InsertRecord's answer and the result is true;
    // otherwise nothing is done and the result is false.
    bool AppendRecord(TRUVCursor* cursor, bool& added);
    // Whether AppendRecord would append the cursor's record now (it would
    // not answer false).
    bool CanAppendRecord(const TRUVCursor* cursor);
    // AppendRecord without its tests, for a writer that made them once with
    // CanAppendRecord. REQUIRES: since then the table gained no constraint
    // or index, the cursor no ready record set, and RecordBuffer is set.
    void AppendRecordUnchecked(TRUVCursor* cursor, bool& added);
    // Records are never deleted or changed one by one: false.
    bool DeleteRecord(TRUVCursor* cursor) override;
    bool UpdateRecord(TRUVCursor* cursor) override;
    // 11301.
    void DeleteAllRecords(TRUVCursor* cursor) override;
    // 10136 without record manager.
    void LocateRecNo(TRUVCursor* cursor, int64_t recordNumber) override;
    // 10137 without record manager.
    int64_t RecordIDToRecNo(TRUVCursor* cursor) override;
    // 10133 without record manager.
    int64_t GetTotalRecordCount() override;

    // A new, empty BLOB file when the table has BLOB fields.
    void CreateBlobFile();
    void DeleteBlobFile();
    // Inline: the append and the plain read of every row ask for it.
    TRUVTemporaryRecordManager& Records() { return static_cast<TRUVTemporaryRecordManager&>(*RecordManager); }

    std::unique_ptr<TRUVFileStream> BlobFile;
    int32_t WriteBufferRecords = 10;
    int32_t GrowthStep = 1000;

protected:
    void AfterKeyChanges(TRUVCursor* cursor) override;

private:
    // AppendRecord's tests, under Lock() taken by the caller.
    bool AppendApplies(const TRUVCursor& cursor) const;

    std::unique_ptr<TRUVTemporaryPageManager> pageManager_;
};

class TRUVTemporaryDatabaseData : public TRUVDatabaseData {
public:
    TRUVTemporaryDatabaseData();

    // A temporary table named as the cursor's table. Sessions keep their ID.
    TRUVTableData* CreateTableData(TRUVCursor* cursor) override;
};

}  // namespace ruv

// Small stand-ins for the tests of the table, index and transaction layers:
// a database whose records live one per page in a memory page store (so a
// session's uncommitted changes stay private exactly as the page store keeps
// them), a table object on it, a session that runs transactions, a lock
// table with the usual mode conflicts, and an index kept in memory behind
// the index interface. Test code only.
#pragma once

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/database_data.h"
#include "engine/core/field_manager.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"
#include "engine/core/record_manager.h"
#include "engine/core/sequence_manager.h"
#include "engine/core/session_base.h"
#include "engine/core/table_data.h"
#include "engine/core/transaction.h"
#include "engine/storage/memory_pages.h"
#include "engine/storage/table_locks.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ruv::fakes {

// A cursor on a table for a session, with a record buffer of its own.
std::unique_ptr<TRUVCursor> MakeTestCursor(TRUVBaseSession* session, const std::string& tableName);
// Points the cursor at a record buffer (and the pre-edit copy).
void SetTestCursorBuffers(TRUVCursor* cursor, uint8_t* recordBuffer, uint8_t* oldRecordBuffer);
// The layout the table stored in the cursor.
int32_t TestCursorFirstFieldOffset(const TRUVCursor* cursor);
int32_t TestCursorRecordDataSize(const TRUVCursor* cursor);

// Records stored one per page; a directory page lists them in natural order.
class PagedRecordManager : public TRUVBaseRecordManager {
public:
    PagedRecordManager(TRUVPageManager* pages, int32_t recordBufferSize);

    void EmptyRecords(int32_t sessionID) override;
    bool AddRecord(uint8_t* recordBuffer, TRUVRecordID& recordID, int32_t sessionID) override;
    bool UpdateRecord(uint8_t* recordBuffer, const TRUVRecordID& recordID, int32_t sessionID) override;
    bool DeleteRecord(TRUVRecordID& recordID, int32_t sessionID) override;
    bool RecordExists(const TRUVRecordID& recordID, int32_t sessionID) override;
    void NavigateRecordID(TRUVNavigationRequest& request) override;
    int64_t GetRecNoByRecordID(const TRUVRecordID& recordID, int32_t sessionID) override;

    // Record page numbers in natural order, as the session sees them.
    std::vector<int32_t> RecordPages(int32_t sessionID);

private:
    void WriteDirectory(int32_t sessionID, const std::vector<int32_t>& pages);

    TRUVPageManager* pages_;
    int32_t directoryPage_ = -1;
};

// Per-table, per-session lock counts with the usual conflicts: X against
// every other lock, RW against S/RW/X, S against RW/X, IS and IRW only
// against X.
class FakeLockTable {
public:
    bool Lock(const std::string& table, int32_t sessionID, TRUVTableLockCounters& counters, uint8_t mode);
    bool Unlock(const std::string& table, int32_t sessionID, TRUVTableLockCounters& counters);
    void SessionLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks);
    void RemoveSession(int32_t sessionID);
    TRUVTableLockCounters Held(const std::string& table, int32_t sessionID);

    std::set<std::string> refuseUnlockOf;  // upper-case names whose unlock fails
    std::set<uint8_t> refuseModes;         // modes refused whatever others hold
    std::set<std::string> refuseTables;    // upper-case names whose locks are refused

private:
    std::map<std::string, std::map<int32_t, TRUVTableLockCounters>> held_;
};

// A page store that keeps every page's committed image apart from the copies
// sessions change, so uncommitted changes are invisible to other sessions.
class CopyingPageManager : public TRUVPageManager {
public:
    CopyingPageManager();
    ~CopyingPageManager() override;
    void AllocatePage(TRUVPage& page) override;
    void FreePage(int32_t pageNo) override;
    void ReadPage(TRUVPage& page) override;
    void WritePage(TRUVPage& page) override;

private:
    std::map<int32_t, std::vector<uint8_t>> images_;
    int32_t nextPageNo_ = 0;
};

class FakeTable;

class FakeDatabase : public TRUVDatabaseData {
public:
    FakeDatabase();
    ~FakeDatabase() override;

    void ConnectSession(TRUVBaseSession* session) override;
    TRUVTableData* CreateTableData(TRUVCursor* cursor) override;
    void GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks) override;
    bool LockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters,
                   uint8_t mode) override;
    bool UnlockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters) override;
    void RemoveSessionLocks(int32_t sessionID) override;

    FakeTable* Table(const std::string& name);

    CopyingPageManager pages;
    FakeLockTable locks;
};

// A session of a FakeDatabase that runs transactions.
class FakeSession : public TRUVBaseSession {
public:
    explicit FakeSession(FakeDatabase& database);
    ~FakeSession() override;

    bool GetConnected() override { return connected_; }
    void SetConnected(bool connected) override;
    void FlushBuffers() override {}
    double GetFormatVersion() override { return 0; }
    int32_t GetPageCount() override { return 0; }
    int32_t GetFreePageCount() override { return 0; }
    bool IsEncrypted() override { return false; }
    bool HasPassword() override { return false; }
    bool CheckPassword() override { return true; }
    bool DatabaseFileExists() override { return true; }
    void GetTableNames(std::vector<std::string>& names) override { database_.GetTableNames(names); }
    bool TableExists(const std::string& name) override { return database_.TableExists(name); }
    void AppendDatabaseToFile(const std::string&, int32_t) override {}
    void RemoveEmbeddedDatabase() override {}
    bool FileContainsDatabase() override { return true; }
    bool InTransaction() override { return transaction != nullptr; }
    void StartTransaction() override;
    void Commit(bool flush) override;
    void Rollback() override;

    std::unique_ptr<TRUVTransaction> transaction;

private:
    FakeDatabase& database_;
    bool connected_ = false;
};

// Keys of the in-memory indexes of one table, by index ID: they outlive the
// index objects, which the index manager opens and closes at will.
struct InMemoryKey {
    std::optional<int32_t> value;  // the first column; null sorts first
    TRUVRecordID recordID;
};

class FakeTable : public TRUVTableData {
public:
    FakeTable(FakeDatabase* database, const std::string& name);
    ~FakeTable() override;

    TRUVPageManager* GetPageManager() override { return &database_->pages; }
    void CreateRecordManager(int32_t sessionID) override;
    void CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                     TRUVIndexDefs& indexDefs) override;
    void EmptyTable(TRUVCursor* cursor) override;
    int64_t RecordIDToInt64(const TRUVRecordID& recordID) override { return recordID.PageNo; }
    TRUVRecordID Int64ToRecordID(int64_t value) override { return TRUVRecordID{int32_t(value), 0}; }
    int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) override;
    // Insert, update and delete as every engine does them: a write inside a
    // transaction asks it for the write lock first; the record store, then
    // the index keys; pages applied at once only outside a transaction.
    bool InsertRecord(TRUVCursor* cursor) override;
    bool DeleteRecord(TRUVCursor* cursor) override;
    bool UpdateRecord(TRUVCursor* cursor) override;
    void LocateRecNo(TRUVCursor*, int64_t) override {}
    int64_t RecordIDToRecNo(TRUVCursor*) override { return -1; }
    int64_t GetTotalRecordCount() override;
    void CommitTransaction(int32_t sessionID) override;

    PagedRecordManager& Records() { return static_cast<PagedRecordManager&>(*RecordManager); }
    // The first column's values in the order of the index, as the session sees them.
    std::vector<std::optional<int32_t>> ReadThroughIndex(int32_t indexID, int32_t sessionID);

    bool failCommit = false;  // CommitTransaction raises

private:
    void BeforeWrite(TRUVCursor* cursor);
    void AfterWrite(TRUVCursor* cursor);

    FakeDatabase* database_;
};

// An index of one int32 column over any table object: its keys live in a
// store of their own per table and index ID (they outlive the index objects,
// which the index manager opens and closes at will), its records are read
// through the table's record manager. An index opened without a root page
// starts empty. A fault hook lets tests make any key change fail.
class InMemoryIndex : public TRUVIndex {
public:
    explicit InMemoryIndex(TRUVBaseIndexManager* manager);

    void CreateIndex(TRUVCursor* cursor, const TRUVIndexDef& indexDef) override;
    void OpenIndex(const TRUVIndexDef& indexDef) override;
    void EmptyIndex(int32_t sessionID) override;
    void GetRecord(int32_t sessionID, TRUVNavigationRequest& request) override;
    TRUVIndexPosition* CreatePosition() override { return nullptr; }
    void FreePosition(TRUVIndexPosition*& position) override { position = nullptr; }
    bool FindPosition(int32_t, const TRUVRecordID&, TRUVIndexPosition*, const uint8_t*) override { return false; }
    int ComparePositions(TRUVIndexPosition*, TRUVIndexPosition*) override { return 0; }
    // Position of the record's key, counting only the record set's records
    // when a ready set is given; -1 when the key is missing.
    int64_t GetRecNo(int32_t sessionID, const TRUVRecordID& recordID, TRUVRecordBitmap* recordSet,
                     const uint8_t* recordBuffer) override;
    void SetRecNo(int32_t sessionID, TRUVRecordBitmap* recordSet, TRUVRecordID& recordID,
                  int64_t recordNumber) override;
    void RemoveDuplicatesFromBitmap(int32_t, TRUVRecordBitmap*) override {}
    TRUVIndexScanState* CreateScanState() override { return nullptr; }
    void FreeScanState(TRUVIndexScanState*) override {}
    bool ScanNext(int32_t, bool, TRUVIndexScanState*, TRUVRecordID&, uint8_t*, const TRUVScanSearchCondition*,
                  const TRUVScanSearchCondition&, bool) override
    {
        return false;
    }
    int32_t CompareKeys(const uint8_t* recordBuffer, const uint8_t* keyBuffer, int32_t fieldCount) override;
    int32_t GetConditionDirection(const TRUVScanSearchCondition&, const TRUVScanSearchCondition*) override
    {
        return 0;
    }
    int64_t EstimateRecordCount(int32_t, const TRUVScanSearchCondition&, const TRUVScanSearchCondition&,
                                int64_t) override
    {
        return 0;
    }
    bool CheckUnique(int32_t sessionID, const uint8_t* recordBuffer) override;
    bool CheckUniqueOnUpdate(int32_t sessionID, const uint8_t* oldBuffer, const uint8_t* newBuffer) override;
    void InsertKey(TRUVCursor* cursor) override;
    void DeleteKey(TRUVCursor* cursor) override;
    void UpdateKey(TRUVCursor* cursor) override;

    // The keys of a table's index in index order (null first, then by
    // record ID).
    static std::vector<InMemoryKey>& KeysOf(const TRUVTableData* table, int32_t indexID);

    static int updateKeyChanges;  // UpdateKey calls that changed an entry
    // Called first by InsertKey, DeleteKey and UpdateKey with the operation
    // ("insert", "delete", "update") and the index name; may throw.
    static std::function<void(const std::string& operation, const std::string& indexName)> faultHook;

private:
    std::vector<InMemoryKey>& Keys();
    std::optional<int32_t> KeyOf(const uint8_t* recordBuffer) const;
    void Insert(std::optional<int32_t> value, const TRUVRecordID& recordID);
    void Remove(std::optional<int32_t> value, const TRUVRecordID& recordID);
    void Fault(const char* operation) const;
    TRUVTableData& Table() const;
};

// Registers InMemoryIndex as the maker of index objects while in scope.
class InMemoryIndexScope {
public:
    InMemoryIndexScope();
    // Puts back the maker that was set before.
    ~InMemoryIndexScope();

private:
    TRUVIndexFactory previous_;
};

// Names index and gives it the one ascending, case-sensitive column field.
void DefineOneColumnIndex(TRUVIndexDef& index, const std::string& name, const std::string& field);

// Field, index and constraint lists for a table
// (ID autoinc integer, NAME varchar(20), AGE integer).
struct PeopleDefinitions {
    PeopleDefinitions();
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;  // "BY_AGE" on AGE
    TRUVConstraintDefs constraints;
};

// The table of the cursor's table name, created in database from
// PeopleDefinitions through the cursor (which takes its record layout).
FakeTable* CreatePeopleTable(FakeDatabase& database, TRUVCursor* cursor);

// A zeroed record buffer of the table's size with every field null.
std::vector<uint8_t> NewRecord(TRUVTableData& table);
void SetIntField(TRUVTableData& table, std::vector<uint8_t>& record, const std::string& field, int32_t value);
std::optional<int32_t> GetIntField(TRUVTableData& table, const std::vector<uint8_t>& record,
                                   const std::string& field);

// Runs action and checks the engine error's number and whole message.
void ExpectEngineError(const std::function<void()>& action, int32_t code, const std::string& message);
// The same for the start of the message (the native-error suffix follows).
void ExpectEngineErrorStart(const std::function<void()>& action, int32_t code, const std::string& text);

}  // namespace ruv::fakes

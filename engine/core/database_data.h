// TRUVDatabaseData: the one object that stands for an open database, shared
// by every session connected to it. It lists the connected sessions and the
// shared table objects, names the database, hands out object IDs (tables,
// fields, indexes, constraints, sequences never share one) and holds the
// database's page store. Its critical section guards both lists and is
// re-entrant: a caller that walks the tables may call back into it.
//
// It is abstract: the disk engine, the in-memory database "MEMORY" and the
// temporary database "TEMP" derive from it and supply file access, table
// creation and table locks. The process keeps every instance in the list of
// open databases (DatabaseDataList); an instance leaves it when destroyed.
//
// TRUVTransaction (transaction.h) is a session's open transaction on one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseSession;
class TRUVCursor;
class TRUVPageManager;
class TRUVSequenceDef;
class TRUVTableData;
struct TRUVTableLockCounters;
struct TRUVTableLockItemForSession;

class TRUVDatabaseData {
public:
    TRUVDatabaseData();
    // Frees the tables and the object-ID sequence and leaves the list of
    // open databases.
    virtual ~TRUVDatabaseData();
    TRUVDatabaseData(const TRUVDatabaseData&) = delete;
    TRUVDatabaseData& operator=(const TRUVDatabaseData&) = delete;

    // ----- virtual operations, in the engines' slot order -----

    // Adds the session to the sessions list.
    virtual void ConnectSession(TRUVBaseSession* session);
    virtual void DisconnectSession(TRUVBaseSession* session);
    // The disk engine frees itself once no session is connected.
    virtual void ReleaseIfUnused();
    // Appends the name of every open table object.
    virtual void GetTableNames(std::vector<std::string>& names);
    // Whether GetTableNames lists the name (case ignored).
    virtual bool TableExists(const std::string& name);
    virtual void CreateDatabase(TRUVBaseSession* session);
    // Makes the table object for the cursor's table name and lists it.
    virtual TRUVTableData* CreateTableData(TRUVCursor* cursor) = 0;
    // The listed table object named as the cursor's table (case ignored).
    virtual TRUVTableData* FindTableData(TRUVCursor* cursor);
    // FindTableData, else CreateTableData, under the lock.
    virtual TRUVTableData* GetTableData(TRUVCursor* cursor);
    virtual void FlushBuffers();
    virtual double GetFormatVersion(TRUVBaseSession* session);
    virtual int32_t GetPageCount(TRUVBaseSession* session);
    virtual int32_t GetFreePageCount(TRUVBaseSession* session);
    virtual bool IsEncrypted(TRUVBaseSession* session);
    virtual bool HasPassword(TRUVBaseSession* session);
    virtual bool CheckPassword(TRUVBaseSession* session);
    virtual void AppendDatabaseToFile(TRUVBaseSession* session, const std::string& hostFileName);
    virtual void RemoveEmbeddedDatabase(TRUVBaseSession* session);
    virtual bool FileContainsDatabase(TRUVBaseSession* session);
    // One entry per table the session has locked.
    virtual void GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks);
    // Locks the table in mode (0 IS, 1 S, 2 IRW, 3 RW, 5 X) for the session,
    // counting it in counters; false when it cannot. Base: granted.
    virtual bool LockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters,
                           uint8_t mode);
    // Releases the locks counted in counters. Base: true.
    virtual bool UnlockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters);
    virtual void RemoveSessionLocks(int32_t sessionID);

    // ----- shared state -----

    void EnterCriticalSection() { lock_.lock(); }
    void LeaveCriticalSection() { lock_.unlock(); }
    std::recursive_mutex& Lock() { return lock_; }

    // Next value of the object-ID sequence (must fit int32).
    int32_t NewObjectID();
    // The listed table object of that name (case ignored), or nullptr.
    TRUVTableData* FindTableDataByName(const std::string& tableName);
    // Lists a table object made by CreateTableData; the database owns it.
    TRUVTableData* AddTableData(std::unique_ptr<TRUVTableData> tableData);
    // Unlists a table object without freeing it (its destructor calls this).
    void RemoveTableData(TRUVTableData* tableData);
    // Unlists and frees a dropped table's object.
    void FreeTableData(TRUVTableData* tableData);

    std::vector<TRUVBaseSession*> Sessions;  // not owned
    std::vector<std::unique_ptr<TRUVTableData>> Tables;
    std::string DatabaseName;
    std::unique_ptr<TRUVSequenceDef> ObjectIDSequence;
    TRUVPageManager* PageManager = nullptr;  // the engine's page store, if any

private:
    std::recursive_mutex lock_;
};

// The process-wide list of open databases, guarded by its own lock, which
// is always taken before any database's critical section.
class TRUVDatabaseDataList {
public:
    static void Add(TRUVDatabaseData* database);
    static void Remove(TRUVDatabaseData* database);
    // The listed database whose name equals name (case ignored), or nullptr.
    static TRUVDatabaseData* Find(const std::string& name);
    static std::recursive_mutex& Lock();
    static std::vector<TRUVDatabaseData*> Snapshot();
};

}  // namespace ruv

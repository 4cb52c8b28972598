// Table and record locks. TRUVTableLocksManager (one per open disk
// database) keeps, inside the process, how many locks of each mode every
// session holds on every table and which record it has locked, and decides
// compatibility between sessions of the process. TRUVTableLocksFile (one
// per table) carries the locks between processes as byte locks on the
// table's table-locks file: five planes of one byte per session slot
// (modes IS, S, IRW, RW and the record lock) and a 6-byte record ID per
// slot; the file's own lock byte is the X lock and guards IS, the record
// plane and every request of a slot that holds no IS byte.
// S, IRW and RW are taken between processes by setting the slot's byte
// first and looking at the conflicting planes after (SetThenTest): of two
// requests that conflict each finds the other's byte set, so at most one
// passes. A slot that holds IS needs no file lock for them (X is never
// granted while another slot holds IS); one that holds none takes it
// around the request, so that an X held keeps it out.
// When the database file is open exclusively only the first layer works.
#pragma once

#include "engine/storage/arrays.h"
#include "engine/storage/database_file.h"
#include "engine/storage/store_lock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace ruv {

class TRUVDiskPageManager;
class TRUVInternalLockedDBFile;
struct TRUVTableListEntry;

// Lock modes. 4 is the record plane of the table-locks file, not a mode.
constexpr uint8_t TableLockIS = 0;
constexpr uint8_t TableLockS = 1;
constexpr uint8_t TableLockIRW = 2;
constexpr uint8_t TableLockRW = 3;
constexpr uint8_t TableLockRecordPlane = 4;
constexpr uint8_t TableLockX = 5;
constexpr int32_t TableLocksBytesPerSlot = 11;

// A session's (or a caller's) lock counts on one table.
struct TRUVTableLockCounters {
    int32_t XCount = 0;
    int32_t ISCount = 0;
    int32_t SCount = 0;
    int32_t IRWCount = 0;
    int32_t RWCount = 0;
    uint8_t RecordLocked = 0;
    TRUVRecordID LockedRecordID;
};

struct TRUVTableLockItemForSession {
    std::string TableName;
    TRUVTableLockCounters Counters;
};

class TRUVTableLocksFile {
public:
    TRUVTableLocksFile(TRUVDiskPageManager* pageManager, const TRUVLockParams& lockParams);
    ~TRUVTableLocksFile();
    TRUVTableLocksFile(const TRUVTableLocksFile&) = delete;
    TRUVTableLocksFile& operator=(const TRUVTableLocksFile&) = delete;

    // A new file of 11 bytes per slot owned by tableID; returns its first page.
    // The file is written in place, outside every session's changes; with
    // allocatingSession its pages count among those that session allocated
    // (TRUVPageManager::AdoptAddedPages), so cancelling its changes gives
    // them back.
    int32_t CreateFile(int32_t sessionCount, int32_t tableID,
                       std::optional<int32_t> allocatingSession = std::nullopt);
    // Returns the number of session slots.
    int32_t OpenFile(int32_t firstPageNo);
    void DeleteFile();
    int32_t BytePosition(int32_t slot, int32_t plane, bool recordSlot) const;

    // attempt: the caller's try number from 1; on its last try (attempt at
    // least RetryCount) conflicts are waited for up to 2 s.
    bool LockTable(int32_t attempt, int32_t slot, uint8_t mode);
    // S, IRW or RW for a slot that holds its IS byte in the file: without
    // the file's own lock. The same waits as LockTable. 10753 for another
    // mode, 10809 for a slot out of range.
    bool LockTableUnderIntent(int32_t attempt, int32_t slot, uint8_t mode);
    bool UnlockTable(int32_t slot, uint8_t mode);
    bool LockRecord(int32_t slot, const TRUVRecordID& recordID);
    bool UnlockRecord(int32_t slot, const TRUVRecordID& recordID);
    // Whether another slot holds a lock on this record.
    bool IsRecordLocked(int32_t slot, const TRUVRecordID& recordID);

    int32_t SessionCount() const { return sessionCount_; }

private:
    bool OthersHold(int32_t slot, int32_t plane);
    bool ModeTestPasses(int32_t slot, uint8_t mode);
    // Sets the slot's byte of S, IRW or RW and keeps it when no other slot
    // holds a conflicting byte then; else lets it go again and answers false.
    bool SetThenTest(int32_t slot, uint8_t mode);
    // SetThenTest once, or on the last attempt until it passes or 2 s pass.
    bool SetThenTestFor(int32_t attempt, int32_t slot, uint8_t mode);

    TRUVDiskPageManager* pageManager_;
    std::unique_ptr<TRUVInternalLockedDBFile> file_;
    int32_t sessionCount_ = 0;
    TRUVLockParams lockParams_;
};

class TRUVTableLocksManager {
public:
    // Works over the database's page store (file, lock parameters,
    // exclusive flag) and its tables' table-locks files.
    explicit TRUVTableLocksManager(TRUVDiskPageManager* pageManager);
    ~TRUVTableLocksManager();
    TRUVTableLocksManager(const TRUVTableLocksManager&) = delete;
    TRUVTableLocksManager& operator=(const TRUVTableLocksManager&) = delete;

    // Raises 10811 while any table still has locks (owners call it before
    // destroying the manager).
    void CheckCanDestroy();

    bool LockTable(int32_t attempt, const TRUVTableListEntry& tableEntry, TRUVTableLockCounters* counters,
                   uint8_t mode, int32_t sessionID, const std::string& tableName);
    // 10754 no item, 10755 no session, 10757 releasing more than held.
    bool UnlockTable(const std::string& tableName, int32_t sessionID, bool all, TRUVTableLockCounters* counters,
                     uint8_t mode);
    bool UnlockAllModes(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters* counters);
    // One record per table and session (10767 for a second).
    bool LockRecord(const std::string& tableName, int32_t sessionID, const TRUVRecordID& recordID);
    bool UnlockRecord(const std::string& tableName, int32_t sessionID, const TRUVRecordID& recordID);
    bool IsRecordLocked(const std::string& tableName, int32_t sessionID, const TRUVRecordID& recordID);
    void GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& list);
    // Whether the session holds a record lock on the table, with its record.
    bool SessionRecordLock(const std::string& tableName, int32_t sessionID, TRUVRecordID& recordID);
    // 11570 with the log of every failure.
    void RemoveSessionLocks(int32_t sessionID);

    bool Exclusive() const { return exclusive_; }
    bool HasItem(const std::string& tableName);

private:
    struct SessionRecord {
        int32_t SessionID = 0;
        TRUVTableLockCounters Counters;
        // Modes (bit = mode) and the record lock (bit 4) that hold a byte in
        // the table-locks file, so each is released there exactly once.
        uint8_t FileModes = 0;
    };
    struct Item {
        std::string TableName;
        std::unique_ptr<TRUVTableLocksFile> LocksFile;
        std::vector<SessionRecord> Sessions;
    };

    // By the caller's spelling of the name: items keep it upper-cased.
    Item* FindItem(const std::string& tableName);
    SessionRecord* FindSessionRecord(Item& item, int32_t sessionID);
    void RemoveItem(Item* item);
    bool FileLock(int32_t attempt, const TRUVTableListEntry& entry, uint8_t mode, int32_t sessionID, Item& item,
                  const SessionRecord& record);
    bool UnlockTableLocked(const std::string& tableName, int32_t sessionID, bool all,
                           TRUVTableLockCounters* counters, uint8_t mode);
    bool UnlockRecordLocked(const std::string& tableName, int32_t sessionID, const TRUVRecordID& recordID);

    TRUVDiskPageManager* pageManager_;
    bool exclusive_;
    TRUVStoreLock lock_;  // re-entrant: removing a session's locks unlocks each
    std::vector<std::unique_ptr<Item>> items_;
};

// Compatibility of a requested mode with another session's counts.
bool IsLockCompatible(const TRUVTableLockCounters& other, uint8_t mode);
int32_t GetLockCount(const TRUVTableLockCounters& counters, uint8_t mode);

}  // namespace ruv

// TRUVDiskDatabaseData: the shared object of one database file opened by
// sessions of this process. It opens the file with its first session and
// closes it after the last, numbers the sessions (exclusive: the smallest
// free number from 1; shared: the session slot of the file, unique across
// the processes that share it), creates new database files, keeps the
// table list under the file's Tables byte, places table locks with their
// retries, and answers questions about a file that no session has open
// through a page store opened for the question alone.
//
// CreateTableData makes the disk table object (disk_table.h).
#pragma once

#include "engine/core/database_data.h"
#include "crypto/engine/crypto_front.h"
#include "engine/storage/database_file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ruv {

class TRUVActiveSessionsFile;
class TRUVDiskPageManager;
class TRUVSystemDirectory;
class TRUVTableListFile;
class TRUVTableLocksManager;
struct TRUVTableListEntry;

class TRUVDiskDatabaseData : public TRUVDatabaseData {
public:
    TRUVDiskDatabaseData();
    // The file must be closed (see CheckCanDestroy); the key material is
    // wiped with the crypto settings.
    ~TRUVDiskDatabaseData() override;

    // Opens the file for the first session; 10843 / 11334 at the session
    // limit (a slot taken for the refused session is given back, and a file
    // opened for it is closed again).
    void ConnectSession(TRUVBaseSession* session) override;
    // Gives the session's slot back; the last session closes the file.
    void DisconnectSession(TRUVBaseSession* session) override;
    // Frees this object when no session is connected.
    void ReleaseIfUnused() override;
    // Under the Tables byte: 10612 / 10613 (names), 10614 / 10615 (exists).
    void GetTableNames(std::vector<std::string>& names) override;
    bool TableExists(const std::string& name) override;
    // A new file from the session's options: header and free-space pages,
    // the directory at page 3, the sessions file and the table list.
    void CreateDatabase(TRUVBaseSession* session) override;
    TRUVTableData* CreateTableData(TRUVCursor* cursor) override;
    void FlushBuffers() override;
    // The header questions open the session's file for the call when no
    // session has it open; IsEncrypted and HasPassword answer false for a
    // file that cannot be opened, the others pass its error on.
    double GetFormatVersion(TRUVBaseSession* session) override;
    int32_t GetPageCount(TRUVBaseSession* session) override;
    int32_t GetFreePageCount(TRUVBaseSession* session) override;
    bool IsEncrypted(TRUVBaseSession* session) override;
    bool HasPassword(TRUVBaseSession* session) override;
    // Whether the session's key opens the file; a file that cannot be
    // opened raises its error.
    bool CheckPassword(TRUVBaseSession* session) override;
    // Appends the database file to the end of the host file.
    void AppendDatabaseToFile(TRUVBaseSession* session, const std::string& hostFileName) override;
    void RemoveEmbeddedDatabase(TRUVBaseSession* session) override;
    bool FileContainsDatabase(TRUVBaseSession* session) override;
    void GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks) override;
    // RetryCount tries, Delay milliseconds apart; false for a table that is
    // not in the table list.
    bool LockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters,
                   uint8_t mode) override;
    bool UnlockTable(const std::string& tableName, int32_t sessionID, TRUVTableLockCounters& counters) override;
    void RemoveSessionLocks(int32_t sessionID) override;

    // Whether a session of another process (or of another opening of the
    // file in this one) is connected: a slot taken that none of this
    // opening's sessions holds. False for a file opened exclusively.
    bool OthersConnected();
    void OpenDatabaseFile(TRUVBaseSession* session);
    void CloseDatabaseFile(TRUVBaseSession* session);
    int32_t NextFreeSessionID();
    bool FindTable(const std::string& tableName, TRUVTableListEntry& entry);
    // 10499 while the file is open.
    void CheckCanDestroy() const;
    bool IsOpen() const { return static_cast<bool>(pageManager_); }
    TRUVDiskPageManager* DiskPageManager() const { return pageManager_.get(); }
    // The table locks of the open file (null while it is closed).
    TRUVTableLocksManager* TableLocks() const { return locks_.get(); }
    // Runs action on the table list with the file's Tables byte held, tried
    // by the lock parameters: lockError / unlockError ("Error locking /
    // unlocking Tables in database '%s'") when the byte cannot be taken or
    // given back; the action's own failure passes on after the unlock.
    void WithTableList(int32_t lockError, int32_t unlockError, const std::function<void(TRUVTableListFile&)>& action);

    TRUVLockParams LockParams;
    int32_t MaxSessionCount = 0;
    int32_t PageSize = 0;
    int32_t ExtentPageCount = 0;
    int32_t RandomSearchRetryCount = 0;
    TRUVCryptoInfo CryptoInfo;

private:
    // Runs question on the open page store, or on one opened read-only for
    // the call.
    template <typename Result>
    Result WithHeader(TRUVBaseSession* session, bool withKey, Result (*question)(TRUVDiskPageManager&));
    void TakeSessionSettings(TRUVBaseSession* session);
    // Runs action with the file's Tables byte held (lockError / unlockError
    // when it cannot be taken or given back).
    void UnderTablesByte(int32_t lockError, int32_t unlockError, const std::function<void()>& action);

    std::unique_ptr<TRUVDiskPageManager> pageManager_;
    std::unique_ptr<TRUVSystemDirectory> directory_;
    std::unique_ptr<TRUVActiveSessionsFile> sessionsFile_;
    std::unique_ptr<TRUVTableListFile> tableList_;
    std::unique_ptr<TRUVTableLocksManager> locks_;
    bool exclusive_ = false;
};

}  // namespace ruv

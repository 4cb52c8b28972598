// TRUVLocalSession: the in-process session. It finds the one shared object
// of its database in the list of open databases (or makes it), attaches to
// it, hands every database-level question to it and owns the session's
// transaction.
//
// Which object a session belongs to: "MEMORY" and "TEMP" (the exact
// database names) are the process's two databases; any other session is a
// disk database matched by its file: device and inode once the file exists,
// else its absolute path with "." and ".." resolved, case-sensitively (two
// spellings of one path and a link to it share one object; names that
// differ in case are two files).
//
// Disk database objects are TRUVDiskDatabaseData (disk_database.h); tests
// may register another maker (SetDiskDatabaseMaker).
#pragma once

#include "engine/core/session_base.h"

#include <functional>
#include <memory>
#include <string>

namespace ruv {

class TRUVDatabaseData;
class TRUVTransaction;

// The identity of a database file as sessions match it (see above): device
// and inode once the file exists, else its normalised absolute path.
std::string DatabaseFileIdentity(const std::string& fileName);

class TRUVLocalSession : public TRUVBaseSession {
public:
    // Makes a disk database object for a session (its name and cipher
    // settings taken from the session); it frees itself in ReleaseIfUnused
    // once no session is connected.
    using DiskDatabaseMaker = std::function<TRUVDatabaseData*(TRUVLocalSession& session)>;
    static void SetDiskDatabaseMaker(DiskDatabaseMaker maker);

    TRUVLocalSession();
    // Disconnects (rolling back a running transaction).
    ~TRUVLocalSession() override;

    bool GetConnected() override { return DatabaseData != nullptr; }
    // Connecting attaches to the database object and registers with it; a
    // failed connect leaves the session detached. Disconnecting rolls back
    // a running transaction first.
    void SetConnected(bool connected) override;
    // Writes a new database file; 20092 when its database is open. The
    // session stays detached.
    void CreateDatabase() override;
    void UnsupportedOperation3() override {}
    void UnsupportedOperation4(const std::string&) override {}
    // 11235 on a detached session.
    void FlushBuffers() override;
    double GetFormatVersion() override;
    int32_t GetPageCount() override;
    int32_t GetFreePageCount() override;
    // For a detached session these attach for the call only: afterwards the
    // list of open databases is as before.
    bool IsEncrypted() override;
    bool HasPassword() override;
    bool CheckPassword() override;
    bool DatabaseFileExists() override;
    void GetTableNames(std::vector<std::string>& names) override;
    bool TableExists(const std::string& name) override;
    void AppendDatabaseToFile(const std::string& hostFileName, int32_t argument) override;
    void RemoveEmbeddedDatabase() override;
    bool FileContainsDatabase() override;
    bool InTransaction() override { return Transaction != nullptr; }
    // 10813 detached, 10814 running, 10831 on "MEMORY" or "TEMP".
    void StartTransaction() override;
    // 10815 detached, 10816 without transaction. A commit that raises keeps
    // the transaction for Rollback.
    void Commit(bool flush) override;
    // 10817 detached, 10818 without transaction.
    void Rollback() override;
    void ReleaseTableLocks() override;

    // Whether database is the one this session names.
    bool MatchesDatabase(TRUVDatabaseData* database);
    // The first listed database this session names, or nullptr.
    TRUVDatabaseData* FindDatabaseData();
    // A new disk database object, listed.
    TRUVDatabaseData* CreateDatabaseData();
    TRUVDatabaseData* FindOrCreateDatabaseData();

    TRUVDatabaseData* DatabaseData = nullptr;  // shared, not owned
    std::unique_ptr<TRUVTransaction> Transaction;

private:
    bool NamesMemory() const { return DatabaseName == "MEMORY"; }
    bool NamesTemp() const { return DatabaseName == "TEMP"; }
    void PermanentAttach();
    // Runs action on the database object, attaching for the call only when
    // the session is detached.
    template <typename Result>
    Result WithTemporaryAttach(const std::function<Result(TRUVDatabaseData&)>& action);
};

}  // namespace ruv

// The database component of the older engine (TvelmDatabase: a folder of
// table files or one single-file container holding them) and the manager
// every database of one physical database shares (TvelmDatabaseManager),
// which hands the table data managers their plain file system.
//
// A database opened ReadOnly opens its container for reading only and makes
// every dataset that attaches read-only too: tables are then read as they
// stand and no byte of the source changes (the converter of older
// databases opens them so). Datasets attach through TvelmDatasetLink, which
// the table component implements; TvelmTableConnection below is the opening
// and closing of a table through a database that the table component runs.
//
// Failures are OTblException with the engine's codes or ELegacyError with
// its plain messages.
#pragma once

#include "legacy/dataset/sessions.h"
#include "legacy/table/data_manager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {

class TvelmDatabaseManager;

// A dataset as the database and its manager see it.
class TvelmDatasetLink : public TTableDataset {
public:
    virtual bool DatasetActive() const = 0;
    // Closes the dataset, which detaches it from its database.
    virtual void CloseDataset() = 0;
};

// The page geometry of a container that the database creates.
enum class TDatabaseFileMode { dfmCompact, dfmNormal, dfmLarge };

class TvelmDatabase : public TComponent {
public:
    // Bound to the owner when it is a session, else to the default session.
    explicit TvelmDatabase(TComponent* owner = nullptr);
    ~TvelmDatabase() override;

    std::string ClassName() const override { return "TvelmDatabase"; }

    // Nothing happens when connected. Codes 1081, 1072; the messages
    // "TvelmDatabase.Open - Directory "DIR" doesn't exist." and
    // "TvelmDatabase.Open - Invalid password or corrupted database file."
    // (the database stays closed and may be opened again).
    void Open();
    // Closes the attached datasets (last first) and leaves the manager.
    void Close();
    bool Connected() const { return handle_ != nullptr; }
    void SetConnected(bool value);
    TvelmDatabaseManager* Handle() const { return handle_; }

    // Closed: the container file's header flag (false for a folder or a
    // missing file); open: the flag of the open container.
    bool Encrypted() const;
    // The names of the tables (".dat" files) without the extension;
    // connects first when closed.
    std::vector<std::string> GetTableNames();

    const std::string& DatabaseName() const { return databaseName_; }
    // Code 1080 when connected; another database of the session with the
    // name raises 1080 unless it is temporary and unreferenced (then freed).
    void SetDatabaseName(const std::string& name);
    const std::string& DatabaseFileName() const { return databaseFileName_; }
    // Closes the database first when the name changes.
    void SetDatabaseFileName(const std::string& name);
    const std::string& DatabasePath() const { return directory_; }
    void SetDatabasePath(const std::string& path);
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool value);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value) { readOnly_ = value; }
    const std::string& Password() const { return password_; }
    void SetPassword(const std::string& password) { password_ = password; }
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool value);
    bool HandleShared() const { return handleShared_; }
    void SetHandleShared(bool value) { handleShared_ = value; }
    bool Temporary() const { return temporary_; }
    void SetTemporary(bool value) { temporary_ = value; }
    TDatabaseFileMode DatabaseFileMode() const { return fileMode_; }
    void SetDatabaseFileMode(TDatabaseFileMode mode) { fileMode_ = mode; }
    const std::string& SessionName() const { return sessionName_; }
    // Code 1080 when connected; binds to that session (which need not exist
    // yet).
    void SetSessionName(const std::string& name);
    TvelmSession* Session() const { return session_; }
    // Binds to the session of SessionName (code 1072 when required and
    // missing; then the session is started).
    void CheckSessionName(bool required);

    // Creates the container of DatabaseFileName.
    void CreateDatabase();
    void CreateDatabase(const std::string& fileName);
    bool Exists() const;

    int32_t DataSetCount() const { return static_cast<int32_t>(datasets_.size()); }
    TvelmDatasetLink* DataSets(int32_t i) const { return datasets_[static_cast<size_t>(i)]; }
    void AttachDataset(TvelmDatasetLink* dataset);
    void DetachDataset(TvelmDatasetLink* dataset);

    int32_t ReferenceCount() const { return referenceCount_; }
    void AddReference() { ++referenceCount_; }
    void DropReference()
    {
        if (referenceCount_ > 0)
            --referenceCount_;
    }

    // True while Close closes the attached datasets.
    bool Closing() const { return closing_; }

    // Used by sessions: moves the database to another session's list.
    void RebindSession(TvelmSession* session);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void CheckInactive() const;
    void CheckDatabaseName() const;
    void ValidateName(const std::string& name);
    void AcquireHandle();
    void ReleaseHandle();

    std::vector<TvelmDatasetLink*> datasets_;
    bool keepConnection_ = true;
    bool temporary_ = false;
    bool handleShared_ = false;
    bool readOnly_ = false;
    bool destroying_ = false;
    bool closing_ = false;
    // False for a handle taken over from another database of the session.
    bool listedByHandle_ = false;
    int32_t referenceCount_ = 0;
    TvelmDatabaseManager* handle_ = nullptr;
    TvelmSession* session_ = nullptr;
    std::string sessionName_;
    std::string databaseName_;
    std::string directory_;
    std::string databaseFileName_;
    bool inMemory_ = false;
    std::string password_;
    TDatabaseFileMode fileMode_ = TDatabaseFileMode::dfmNormal;
};

class TvelmDatabaseManager : public TTableDatabase {
public:
    ~TvelmDatabaseManager() override;
    TvelmDatabaseManager(const TvelmDatabaseManager&) = delete;
    TvelmDatabaseManager& operator=(const TvelmDatabaseManager&) = delete;

    // True when path is the manager's path, or the name of one of its
    // databases (case ignored).
    bool Matches(const std::string& path) const;
    void ConnectDatabase(TvelmDatabase* database);
    // The last database or dataset to leave frees the manager.
    void DisconnectDatabase(TvelmDatabase* database);
    void AddDataset(TvelmDatasetLink* dataset);
    void RemoveDataset(TvelmDatasetLink* dataset);
    int32_t DatabaseCount() const;
    int32_t DatasetCount() const;

    // The store of the mode (0 the manager's own, 1 folder, 2 container, 3
    // memory); a memory store first takes a copy of each file it is asked
    // for from the own store. Null when it cannot be opened.
    TAbstractPlainFileSystem* GetFileSystem(uint8_t mode) override;
    // Copies a file of the memory store to the folder or the container
    // (written beside it first, then renamed into place). Raises when the
    // memory store does not hold it or the copy cannot be written.
    void SaveToDisk(const std::string& name) override;
    std::vector<std::string> GetTableNames();
    // Creates the container (nothing for a folder) with the password.
    void CreateDatabase(const std::string& password);
    bool Exists();

    bool ReadOnly() const { return readOnly_; }
    bool InMemory() const { return inMemory_; }
    bool SingleFile() const { return singleFile_; }
    const std::string& Path() const { return path_; }
    uint8_t StoreMode() const { return storeMode_; }

private:
    friend TvelmDatabaseManager* GetDatabaseManager(TvelmDatabase& database);
    explicit TvelmDatabaseManager(TvelmDatabase& database);
    std::string FirstPassword() const;
    int32_t FileModeNumber() const { return static_cast<int32_t>(fileMode_); }
    void FreeIfUnused();

    std::vector<TvelmDatabase*> databases_;
    std::vector<TvelmDatasetLink*> datasets_;
    bool readOnly_ = false;
    bool inMemory_ = false;
    TDatabaseFileMode fileMode_ = TDatabaseFileMode::dfmNormal;
    TvelmSessionManager* sessionHandle_ = nullptr;
    bool singleFile_ = false;
    std::string path_;
    uint8_t storeMode_ = 1;
    std::unique_ptr<TAbstractPlainFileSystem> memoryStore_;
};

// The manager of the database's folder (or, without one, its file name),
// made when none matches.
TvelmDatabaseManager* GetDatabaseManager(TvelmDatabase& database);
// The number of database managers alive.
int32_t DatabaseManagerCount();

bool DirExists(const std::string& path);
// True when the path names a regular file.
bool RegularFileExists(const std::string& path);
// True for an empty name and one holding "/", "\" or ":".
bool IsDirectoryName(const std::string& name);

// A table opened through a database the way a dataset opens it: the
// database attached through its session (SessionName, DatabaseName,
// DatabaseFileName), the dataset listed with the database's manager, the
// table's data manager connected. The table component holds one; tools
// and tests use it directly.
class TvelmTableConnection : public TvelmDatasetLink {
public:
    TvelmTableConnection() = default;
    ~TvelmTableConnection() override;
    TvelmTableConnection(const TvelmTableConnection&) = delete;
    TvelmTableConnection& operator=(const TvelmTableConnection&) = delete;

    std::string SessionName;
    std::string DatabaseName;
    std::string DatabaseFileName;
    std::string TableName;
    std::string TablePassword;
    bool TableInMemory = false;
    bool TableReadOnly = false;
    bool TableCacheEnabled = true;
    int32_t TablePageParameter = 1000;

    // 0 open; -1 no .dat file, -3 a wrong table password, -4 missing or
    // locked files or a refused version; nothing stays attached after a
    // non-zero result. Failures of the database pass on.
    int32_t Open();
    // Finishes every step of closing, then raises the first failure.
    void Close();
    TvelmDataManager* Table() const { return table_; }
    // Runs use with the data manager of the table while no dataset is
    // connected to it (creating or deleting its files): the database is
    // opened through the session for the call and the manager freed after
    // it. A manager with connected datasets raises busyMessage + the table
    // name.
    void WithIdleTable(const std::string& busyMessage, const std::function<void(TvelmDataManager&)>& use);
    TvelmDatabase* Database() const { return database_; }
    TvelmSession* Session() const { return session_; }

    // TvelmDatasetLink.
    bool InMemory() const override { return TableInMemory; }
    bool ReadOnly() const override { return TableReadOnly; }
    void SetReadOnly(bool value) override { TableReadOnly = value; }
    const std::string& Password() const override { return TablePassword; }
    bool CacheEnabled() const override { return TableCacheEnabled; }
    int32_t PageParameter() const override { return TablePageParameter; }
    void IndexesProgress(TIndexProgress stage, int32_t percent) override
    {
        if (OnIndexesProgress)
            OnIndexesProgress(stage, percent);
    }
    std::function<void(TIndexProgress stage, int32_t percent)> OnIndexesProgress;
    bool DatasetActive() const override { return table_ != nullptr; }
    // When the database closes its datasets: OnCloseDataset when set (the
    // table component closes itself), else Close.
    void CloseDataset() override
    {
        if (OnCloseDataset)
            OnCloseDataset();
        else
            Close();
    }
    std::function<void()> OnCloseDataset;

private:
    TvelmSession* session_ = nullptr;
    TvelmDatabase* database_ = nullptr;
    TvelmDatabaseManager* manager_ = nullptr;
    TvelmDataManager* table_ = nullptr;
};

}  // namespace ruv::legacy

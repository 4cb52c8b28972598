// TRUVDatabase: the component through which the program creates, opens and
// closes an engine database, asks about its file (exists, encrypted,
// password) and runs transactions. It belongs to a TRUVSession (session.h),
// owns the five parameter editors (param_editors.h) and, while connected, one
// engine session: the in-process TRUVLocalSession for a local database, the
// TRUVClientSession of a database server for a networked one. Datasets bind
// to it by DatabaseName.
//
// It also dispatches the record and SQL events of its datasets and, for a
// networked database, server messages (ReceiveMessage) and connection loss.
//
// A networked database's calls into its engine session hold the
// database's critical section. A lost link is acted on (the Before event,
// the datasets closed, the database closed, the After event) only while
// none of them runs: at the end of the call that met it, or, for a notice
// from the transport's threads, on a thread of the database's own that
// takes the critical section. Close and destruction wait for it.
//
// Component checks raise EDatabaseError; engine failures pass through as
// ERUVException with their native numbers.
#pragma once

#include "engine/base/variant.h"
#include "engine/components/param_editors.h"
#include "base/dataset/component.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TDataSet;

namespace ruv {

class TRUVBaseSession;
class TRUVQuery;
class TRUVSession;
class TRUVStream;

enum class TRUVDatabaseOperation { dbopCompact, dbopRepair, dbopCopy, dbopChangeDatabaseSettings, dbopBackup, dbopRestore };
enum class TRUVTableOperation {
    tbopImport, tbopExport, tbopCopy, tbopRestructure, tbopRepair,
    tbopBatchAppend, tbopBatchUpdate, tbopBatchAppendUpdate, tbopBatchCopy, tbopBatchDelete
};

class TRUVDatabase : public TComponent {
public:
    using TNotifyEvent = std::function<void(TRUVDatabase&)>;
    using TFieldValues = std::vector<TRUVVariant>;
    using TRecordEvent = std::function<void(TComponent* sender, const std::string& tableName, const TFieldValues& values)>;
    using TBeforeRecordEvent = std::function<void(TComponent* sender, const std::string& tableName,
                                                  const TFieldValues& values, bool& abort)>;
    using TUpdateRecordEvent = std::function<void(TComponent* sender, const std::string& tableName,
                                                  const TFieldValues& oldValues, const TFieldValues& newValues)>;
    using TBeforeUpdateRecordEvent = std::function<void(TComponent* sender, const std::string& tableName,
                                                        const TFieldValues& oldValues,
                                                        const TFieldValues& newValues, bool& abort)>;
    using TBeforeSQLEvent = std::function<void(TRUVQuery* query, bool& abort)>;
    using TAfterSQLEvent = std::function<void(TRUVQuery* query)>;
    using TErrorEvent = std::function<void(TRUVDatabase& sender, int32_t errorCode, int32_t nativeError,
                                           const std::string& message)>;
    using TRUVDatabaseProgress = std::function<void(TRUVDatabase& sender, int32_t progress,
                                                    TRUVDatabaseOperation operation, bool& abort)>;
    using TRUVTableProgress = std::function<void(TComponent& sender, int32_t progress,
                                                 TRUVTableOperation operation, bool& abort)>;
    using TTextMessageEvent = std::function<void(const std::string& text)>;
    using TBinaryMessageEvent = std::function<void(const uint8_t* buffer, int32_t size)>;
    using TStreamMessageEvent = std::function<void(TRUVStream& stream)>;

    // Joins the owner when it is a TRUVSession, else the default session
    // (the engine must be started). DatabaseName "DiduzarizDB_" and a random
    // number; LocalDatabase and KeepConnection True.
    explicit TRUVDatabase(TComponent* owner = nullptr);
    // Closes, then leaves the session.
    ~TRUVDatabase() override;
    std::string ClassName() const override { return "TRUVDatabase"; }

    // --- properties ---
    bool Connected() const { return engineSession_ != nullptr; }
    void SetConnected(bool value);
    const std::string& DatabaseName() const { return databaseName_; }
    // Closed only ("Cannot perform this operation on an open database"); the
    // new name must be free in the session.
    void SetDatabaseName(const std::string& value);
    const std::string& DatabaseFileName() const { return databaseFileName_; }
    // Another name closes the database first.
    void SetDatabaseFileName(const std::string& value);
    const std::string& SessionName() const { return sessionName_; }
    // Closed only; the database moves to that session when it exists.
    void SetSessionName(const std::string& value);
    bool KeepConnection() const { return keepConnection_; }
    // Switching it off closes a database no dataset uses.
    void SetKeepConnection(bool value);
    // Act at the next open. An exclusive open of a file keeps out every
    // other opener: other processes by the file's share lock, the other
    // database components of this process (each with an engine session of
    // its own) by a list of the files they hold. Either is refused with the
    // engine's 30364, as is an exclusive open of a file another opener
    // holds. Components borrowing a handle (HandleShared) share its open.
    // A networked database takes the server's read-only flag as well: the
    // server can add read-only, never take it away.
    bool ReadOnly = false;
    bool Exclusive = false;
    bool LocalDatabase = true;
    bool HandleShared = false;
    // The open database's format version, 4.1 when closed.
    double FormatVersion();

    TRUVSession* Session() const { return session_; }
    TRUVBaseSession* EngineSession() const { return engineSession_; }
    bool Temporary() const { return temporary_; }
    bool HandleBorrowed() const { return handleBorrowed_; }
    int32_t UseCount = 0;  // datasets using the connection
    std::vector<TDataSet*> DataSets;  // bound datasets, not owned

    TRUVBackupParamsEditor BackupParams;
    TRUVConnectionParamsEditor ConnectionParams;
    TRUVLockParamsEditor LockParams;
    TRUVOptionsEditor Options;
    TRUVCryptoParamsEditor CryptoParams;

    // --- checks ---
    // "Database name missing" for an empty name of a database the program made.
    void CheckDatabaseName();
    // Moves to the session named SessionName (empty: the default session).
    // Required: an unknown name raises ERUVException 20002 and the session is
    // activated; otherwise an unknown name changes nothing.
    void BindSession(bool required);
    // Another database of the session with that name (ignoring case, and not
    // both HandleShared): a named or used one raises "Cannot perform this
    // operation on an open database"; a session-made unused one is freed.
    void CheckNameUnique(const std::string& name);
    void CheckActive();    // "Database is not opened"
    void CheckInactive();  // "Cannot perform this operation on an open database"

    // --- operations ---
    void Open();
    void Close();
    // Writes a new file with Options and CryptoParams; the database stays
    // closed. The engine refuses an open file with 20092.
    void CreateDatabase();
    // Deletes DatabaseFileName; a file already gone is no error, any other
    // failure raises a database error with the file and the reason.
    void DeleteDatabase();
    // Renames the file; DatabaseFileName changes only when it succeeds, a
    // failure raises a database error with both names and the reason.
    void RenameDatabase(const std::string& newFileName);
    // ERUVException 10877 for a null list. Connects for the call when closed.
    void GetTableNames(std::vector<std::string>* list);
    // False also when the database cannot be opened.
    bool TableExists(const std::string& name);
    bool DatabaseExists();
    // A missing file of a local database raises 10735 / 10736 / 10737
    // "Database file '%s' does not exists". CheckPassword tests CryptoParams.
    // A closed networked database asks the server over a connection made
    // for the question (DatabaseExists answers False when none can be made).
    bool IsEncrypted();
    bool IsPasswordProtected();
    bool CheckPassword();
    // "Database is not opened" when closed; the engine session's errors pass.
    bool InTransaction();
    void StartTransaction();
    void Commit(bool flush = true);
    void Rollback();

    // --- whole-database operations (database_operations.cpp) ---
    // Each rebuilds the closed database table by table into a new file made
    // under a private name beside the file it replaces, and renames it over
    // that file only when every step succeeded; otherwise the new file is
    // removed and the original stays byte for byte as it was. Problems go
    // to log. Progress goes through OnProgress, each table's through
    // OnTableProgress; an abort stops the operation (False).
    //
    // repair: tables that cannot be rebuilt are named in the log and the
    // result is False; the repaired file still takes the database's name and
    // the original is kept beside it under a backup name the log gives.
    // destFileName: a copy there (the database may be shared). New settings:
    // the new file gets them. Refuses an open database, and a shared one
    // (10743) unless copying.
    bool ExecuteDatabaseOperation(bool repair, std::string& log, const std::string& destFileName,
                                  const TRUVCryptoParamsEditor* newCryptoParams, const TRUVOptionsEditor* newOptions,
                                  bool useCursorRepair);
    // On, the open local database's file syncs only when it closes, not at
    // every commit (off, the default): for a file nobody relies on yet, such
    // as a copy written under a name of its own until it is closed. A killed
    // process still leaves it whole at its last commit; a power loss may
    // not. 10915 when the database is not an open local file.
    void SetSyncOnlyAtClose(bool on);
    // The backup copy as stored, page by page. CanCopyPagesFor: this is an
    // open local database file whose pages a database created with the
    // options and cipher of settings would store alike (page size, pages
    // per extent, session slots, cipher, mode and key).
    bool CanCopyPagesFor(const TRUVDatabase& settings) const;
    // Writes the committed state of this open local file into fileName (an
    // existing file is emptied first) and frees there every page nothing
    // owns (pages running transactions had taken). The copy is not synced
    // here: the caller puts it on disk before it takes a name of use.
    // progress gets the percentage done and may return false
    // to stop. False when stopped or when a commit this thread made
    // meanwhile (from progress) left no usable copy; raises on failure. In
    // both cases fileName is the caller's to remove. 10915 when this is not
    // an open local file.
    bool CopyPagesTo(const std::string& fileName, const std::function<bool(double)>& progress);
    // 10740 for "MEMORY" and "TEMP"; a failure raises 10739 with the log.
    void CompactDatabase();
    // 10741 for "MEMORY" and "TEMP".
    bool RepairDatabase(std::string& log, bool useCursorRepair);
    // A copy of the database at destFileName; 10750 for "MEMORY" and "TEMP".
    bool CopyDatabase(const std::string& destFileName, std::string& log);
    // 50029 for "MEMORY" and "TEMP" and for a missing editor.
    bool ChangeDatabaseSettings(const TRUVOptionsEditor* newOptions, const TRUVCryptoParamsEditor* newCryptoParams);
    // Tests: called with each step's name before the step runs ("open",
    // "create", "table names", "open temporary", "table <name>", "foreign
    // key <name>", "close temporary", "close", "sync", "backup", "rename");
    // an exception it raises is that step's failure.
    std::function<void(const std::string& step)> OperationStepHook;

    // --- networked mode ---
    // A server message: kind byte (11369); kind 0: int32 length (11370) and
    // that many characters (11371) to OnReceiveTextMessage; kind 1: int32
    // size (11372) and bytes (11373) to OnReceiveBinaryMessage; kind 2: int64
    // size (11374) and bytes in a memory stream to OnReceiveStreamMessage. A
    // local database raises "Error - operation is not supported"; a closed one
    // "Database is not opened". Never reads or allocates past the buffer.
    void ReceiveMessage(const uint8_t* buffer, int64_t size);
    // A lost link of a connected networked database: Before...; the bound
    // datasets close; the database closes; After.... Inside a call of this
    // database on this thread it is put off to the end of that call.
    void HandleConnectionLoss(bool serverShutdown);

    // --- dispatchers (each Before one sets abort False first) ---
    bool DoBeforeInsertRecord(TComponent* sender, const std::string& table, const TFieldValues& values);
    void DoAfterInsertRecord(TComponent* sender, const std::string& table, const TFieldValues& values);
    bool DoBeforeUpdateRecord(TComponent* sender, const std::string& table, const TFieldValues& oldValues,
                              const TFieldValues& newValues);
    void DoAfterUpdateRecord(TComponent* sender, const std::string& table, const TFieldValues& oldValues,
                             const TFieldValues& newValues);
    bool DoBeforeDeleteRecord(TComponent* sender, const std::string& table, const TFieldValues& values);
    void DoAfterDeleteRecord(TComponent* sender, const std::string& table, const TFieldValues& values);
    bool DoBeforeExecuteSQL(TRUVQuery* query);
    void DoAfterExecuteSQL(TRUVQuery* query);
    void DoError(int32_t errorCode, int32_t nativeError, const std::string& message);
    // True when the handler asked to abort.
    bool DoProgress(int32_t progress, TRUVDatabaseOperation operation);

    TBeforeRecordEvent BeforeInsertRecord, BeforeDeleteRecord;
    TRecordEvent AfterInsertRecord, AfterDeleteRecord;
    TBeforeUpdateRecordEvent BeforeUpdateRecord;
    TUpdateRecordEvent AfterUpdateRecord;
    TBeforeSQLEvent BeforeExecuteSQL;
    TAfterSQLEvent AfterExecuteSQL;
    TErrorEvent OnError;
    TRUVDatabaseProgress OnProgress;
    TRUVTableProgress OnTableProgress;
    TTextMessageEvent OnReceiveTextMessage;
    TBinaryMessageEvent OnReceiveBinaryMessage;
    TStreamMessageEvent OnReceiveStreamMessage;
    TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
    TNotifyEvent BeforeServerShutdown, AfterServerShutdown, BeforeConnectionLost, AfterConnectionLost;

protected:
    // The engine session for an open or a file question. Local: a
    // TRUVLocalSession from the names and the editors. Networked: a
    // TRUVClientSession with ConnectionParams' database name and settings,
    // CryptoParams and this database's handlers. Tests put a stand-in here.
    virtual std::unique_ptr<TRUVBaseSession> CreateEngineSession();
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TRUVSession;
    template <typename Result>
    Result askEngineSession(int32_t missingFileCode, bool copyCrypto,
                            const std::function<Result(TRUVBaseSession&)>& question);
    void checkClosedForChange();
    // Runs a call into the engine session; for a networked database under
    // the critical section, acting on a loss met meanwhile at its end.
    template <typename Call>
    auto networkCall(Call&& call) -> decltype(call());
    // The session's notice of a lost link, on whatever thread.
    void noticeLoss(bool serverShutdown);
    void actOnLoss();
    void closeEngine();
    void RunOperationStep(const std::string& step);
    void leaveSession();
    void joinSession(TRUVSession* session);
    // Enters this component's file in the process's list of held files,
    // refusing (30364) as described at Exclusive; releaseFile takes it off.
    void holdFile();
    void releaseFile();

    bool keepConnection_ = true;
    bool temporary_ = false;
    bool handleBorrowed_ = false;
    bool destroying_ = false;
    // Owned unless borrowed; read by the transport's threads too (messages).
    std::atomic<TRUVBaseSession*> engineSession_{nullptr};
    TRUVSession* session_ = nullptr;
    std::string sessionName_;
    std::string databaseName_;
    std::string databaseFileName_;
    std::string heldFile_;  // the identity holdFile entered, empty when none
    std::recursive_mutex networkLock_;
    // Calls under way holding networkLock_ (guarded by it).
    int32_t callDepth_ = 0;
    // 0 none, 1 lost, 2 server shutdown.
    std::atomic<int> lossPending_{0};
    // The loss threads not yet ended.
    std::mutex lossThreadsLock_;
    std::condition_variable lossThreadsEnded_;
    int32_t lossThreads_ = 0;
};

}  // namespace ruv

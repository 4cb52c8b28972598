// The sessions of the older engine (TvelmSession): named scopes that own
// their databases, kept in one process-wide session list with the default
// session "Default". A session is active while it holds a session handle
// (TvelmSessionManager, a token that carries no data).
//
// Every dataset operation of the older engine runs inside the process-wide
// session lock (LockSession / UnlockSession, re-entrant). The locks nest in
// one order: the session lock, the list of table data managers, the
// database managers, the container registry (legacy/storage/lock_order.h).
// Failures are OTblException with the engine's codes.
#pragma once

#include "base/dataset/component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {

class TvelmDatabase;
class TvelmSession;

class TvelmSessionManager {};

class TvelmSessionList {
public:
    // The list of this process, made with the default session on first use.
    static TvelmSessionList& Instance();

    // An empty name gives the default session; otherwise the first session of
    // that name (case ignored); null when none.
    TvelmSession* FindSession(const std::string& name);
    // As FindSession; a missing session raises code 1072.
    TvelmSession* GetSession(const std::string& name);
    TvelmSession* DefaultSession() { return defaultSession_; }
    int32_t SessionCount();

    // The process-wide session lock (prefer TvelmSession::LockSession).
    void LockProcess();
    void UnlockProcess();

private:
    friend class TvelmSession;
    TvelmSessionList() = default;
    void AddSession(TvelmSession* session);
    void RemoveSession(TvelmSession* session);
    int32_t ReserveSessionNumber();
    void FreeSessionNumber(int32_t number);

    TvelmSession* defaultSession_ = nullptr;
    std::vector<TvelmSession*> sessions_;
    std::vector<bool> numbers_;
};

class TvelmSession : public TComponent {
public:
    explicit TvelmSession(TComponent* owner = nullptr);
    ~TvelmSession() override;

    std::string ClassName() const override { return "TvelmSession"; }

    bool Active() const { return handle_ != nullptr; }
    // Starts (OnStartup, code 1076 without a name, the default session
    // first) or stops the session (its temporary databases freed, the
    // others closed).
    void SetActive(bool value);
    bool KeepConnections() const { return keepConnections_; }
    void SetKeepConnections(bool value) { keepConnections_ = value; }
    bool AutoSessionName() const { return autoSessionName_; }
    // Codes 1073 (active), 1078; reserves the lowest free automatic number
    // and renames the session "<Name>_<number>".
    void SetAutoSessionName(bool value);
    const std::string& SessionName() const { return sessionName_; }
    // Codes 1074 (automatic names), 1073 (active), 1075 (duplicate).
    void SetSessionName(const std::string& name);
    // The component's name; with automatic names the session is renamed.
    void SetName(const std::string& name);
    bool IsDefault() const { return default_; }

    // The first lock enters the process-wide lock and makes the session
    // current (starting it); nested locks only count.
    void LockSession();
    void UnlockSession();
    TvelmSessionManager* MakeCurrent();

    // The database of that name (made as a temporary one when none exists),
    // opened, with its reference count raised.
    TvelmDatabase* OpenDatabase(const std::string& databaseName, const std::string& databaseFileName,
                                TComponent* owner);
    // Lowers the reference count; at 0 without KeepConnection a temporary
    // database is freed and another closed.
    void CloseDatabase(TvelmDatabase* database);
    TvelmDatabase* FindDatabaseFor(const std::string& name, TComponent* owner);
    TvelmDatabase* FindDatabase(const std::string& name);
    // The manager of a connected database of that name that shares it.
    class TvelmDatabaseManager* FindSharedHandle(const std::string& name);
    int32_t DatabaseCount() const { return static_cast<int32_t>(databases_.size()); }
    TvelmDatabase* Databases(int32_t i) const { return databases_[static_cast<size_t>(i)]; }
    void AddDatabase(TvelmDatabase* database);
    void RemoveDatabase(TvelmDatabase* database);

    std::function<void(TvelmSession&)> OnStartup;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TvelmSessionList;
    void StartSession();
    void StopSession();
    void RenameAutomatically();
    // Raises 1078 (allSessions) or 1079 for another session of the owner.
    void ValidateAutoSession(bool allSessions) const;

    std::unique_ptr<TvelmSessionManager> ownHandle_;
    TvelmSessionManager* handle_ = nullptr;
    std::vector<TvelmDatabase*> databases_;
    bool keepConnections_ = true;
    bool default_ = false;
    bool autoSessionName_ = false;
    bool updating_ = false;
    std::string sessionName_;
    int32_t sessionNumber_ = -1;
    int32_t lockCount_ = 0;
};

// Holds a session's lock for a scope.
class TSessionLock {
public:
    explicit TSessionLock(TvelmSession& session) : session_(session) { session_.LockSession(); }
    ~TSessionLock() { session_.UnlockSession(); }
    TSessionLock(const TSessionLock&) = delete;
    TSessionLock& operator=(const TSessionLock&) = delete;

private:
    TvelmSession& session_;
};

// The session list's default session ("Default").
TvelmSession& DefaultSession();

// Names compared without case in the user's 8-bit text order.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);

}  // namespace ruv::legacy

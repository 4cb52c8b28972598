// Session list, session activation and the acquiring of databases.
#include "engine/components/session.h"

#include "base/errors/errors.h"
#include "engine/collation/collation.h"
#include "engine/components/database.h"
#include "engine/components/sql_table_access.h"
#include "engine/core/engine_databases.h"
#include "engine/core/session_base.h"
#include "engine/net/connection_manager.h"
#include "engine/sql/aggregate.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/sql_services.h"
#include "base/dataset/database_error.h"

#include <algorithm>
#include <cstdio>

namespace ruv {

// SessionList also serves as the started flag: StartDatabaseEngine returns at once while it is
// set, and the TRUVSession constructor throws 20007 while it is null.
TRUVSessionList* SessionList = nullptr;
TRUVSession* DefaultSession = nullptr;
bool DesignMode = false;

namespace {

// The session whose handle was made current last.
TRUVSession* currentSession = nullptr;

// Only the first "%s" is replaced, and a format without one comes back unchanged. The argument is
// inserted as plain text, so a percent sign in a component name is not read as a format.
std::string formatted(const char* format, const std::string& argument)
{
    std::string text(format);
    const size_t at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

}  // namespace

bool SameEngineName(const std::string& left, const std::string& right)
{
    return CompareTextA(left.data(), int32_t(left.size()), right.data(), int32_t(right.size()), true) == 0;
}

std::recursive_mutex& SessionLock()
{
    // A function-local static is built on the first call, so the lock does not depend on the order
    // of static constructors. It must be recursive because EnterSession holds it while SetActive
    // locks it again.
    static std::recursive_mutex lock;
    return lock;
}

void StartDatabaseEngine()
{
    if (SessionList != nullptr)
        return;
    StartEngineDatabases();
    RegisterSqlServices();
    SetSQLComponentServices(&ComponentSQLServices());
    RegisterDistinctValueSetFactory(MakeTemporaryDistinctSet);
    TRUVSessionComponentManager::Initialize();
    DesignMode = false;
    // The list must exist before the next line: the session constructor throws without it, and
    // RegisterSession marks the first session of an empty list as the default one.
    SessionList = new TRUVSessionList;
    DefaultSession = new TRUVSession(nullptr);
    DefaultSession->SetSessionName("Default");
    StartClientConnectionManager();
}

void StopDatabaseEngine()
{
    if (SessionList == nullptr)
        return;
    // The client/server transport ends first (every channel disconnected),
    // so no thread of it outlives the engine.
    StopClientConnectionManager();
    // SessionList keeps its value during this delete, because each session destructor goes through
    // it to release its number and to unregister. It may be cleared only afterwards.
    delete SessionList;  // frees every session, DefaultSession last
    SessionList = nullptr;
    DefaultSession = nullptr;
    currentSession = nullptr;
    // From here the services are withdrawn in the reverse of the order in which
    // StartDatabaseEngine set them up, once no session is left to use them.
    TRUVSessionComponentManager::Finalize();
    RegisterDistinctValueSetFactory({});
    SetSQLComponentServices(nullptr);
    StopEngineDatabases();
}

// --- the list ---

TRUVSessionList::~TRUVSessionList() { FreeAllSessions(); }

void TRUVSessionList::RegisterSession(TRUVSession* session)
{
    std::lock_guard guard(lock_);
    if (sessions_.empty())
        session->isDefaultSession_ = true;
    sessions_.push_back(session);
}

void TRUVSessionList::UnregisterSession(TRUVSession* session)
{
    std::lock_guard guard(lock_);
    std::erase(sessions_, session);
}

TRUVSession* TRUVSessionList::FindSessionByName(const std::string& name)
{
    // Because an empty name is answered here, a session that has no name yet cannot be found
    // through the list. Several unnamed sessions can therefore exist side by side.
    if (name.empty())
        return DefaultSession;
    std::lock_guard guard(lock_);
    for (TRUVSession* session : sessions_)
        if (SameEngineName(session->SessionName(), name))
            return session;
    return nullptr;
}

TRUVSession& TRUVSessionList::SessionByName(const std::string& name)
{
    TRUVSession* session = FindSessionByName(name);
    if (session == nullptr)
        throw ERUVException::Fmt(20002, "Invalid session name '%s'", name.c_str());
    return *session;
}

void TRUVSessionList::FreeAllSessions()
{
    std::lock_guard guard(lock_);
    // The loop ends only because each destructor takes its session out of sessions_, locking lock_
    // again on this thread. Every session still registered must come from new; one on the stack
    // has to be gone before this runs.
    while (!sessions_.empty())
        delete sessions_.back();  // the destructor unregisters it
}

std::vector<TRUVSession*> TRUVSessionList::Sessions()
{
    std::lock_guard guard(lock_);
    // The caller gets a copy taken under the lock, so later registrations do not disturb its loop.
    // The sessions themselves still belong to the list and may be freed meanwhile.
    return sessions_;
}

int32_t TRUVSessionList::ReserveAutoSessionNumber()
{
    std::lock_guard guard(lock_);
    // The index of the first false flag is the number. With flags {true, false, true} the result
    // is 1; the next call finds none free, appends a flag and returns 3.
    auto free = std::find(autoNumbers_.begin(), autoNumbers_.end(), false);
    if (free == autoNumbers_.end())
        free = autoNumbers_.insert(autoNumbers_.end(), false);
    *free = true;
    return int32_t(free - autoNumbers_.begin());
}

void TRUVSessionList::ReleaseAutoSessionNumber(int32_t number)
{
    std::lock_guard guard(lock_);
    // Numbers outside the vector are ignored, so -1, which stands for no reserved number, does no
    // harm.
    if (number >= 0 && size_t(number) < autoNumbers_.size())
        autoNumbers_[size_t(number)] = false;
}

// --- the session ---

TRUVSession::TRUVSession(TComponent* owner) : TComponent(nullptr)
{
    if (SessionList == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    // The owner's other sessions are checked before this one joins it.
    if (owner != nullptr) {
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* other = dynamic_cast<TRUVSession*>(owner->Components(i)); other && other->autoSessionName_)
                DatabaseError(formatted("Cannot add a session to the form or data-module while session '%s' has "
                                        "AutoSessionName enabled",
                                        other->Name()));
        // Joining the owner comes after the check, so a constructor that throws has not yet
        // entered this session in the owner's component list.
        owner->InsertComponent(this);
    }
    SessionList->RegisterSession(this);
}

TRUVSession::~TRUVSession()
{
    try {
        // Closing a database may throw, and an exception leaving a destructor would end the
        // program. It goes to the application's handler instead, and the rest of the clean-up
        // still runs.
        SetActive(false);
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    if (autoSessionNumber_ >= 0 && SessionList != nullptr)
        SessionList->ReleaseAutoSessionNumber(autoSessionNumber_);
    if (SessionList != nullptr)
        SessionList->UnregisterSession(this);
    // Databases this session made go with it; the others are left without
    // a session.
    for (TRUVDatabase* database : std::vector<TRUVDatabase*>(databases_)) {
        // Ownership alone decides here, whereas deactivation frees only databases that are
        // temporary as well. The loop runs over a copy because databases_ may change while
        // databases are deleted.
        if (database->Owner() == this)
            delete database;
        else
            database->session_ = nullptr;
    }
    databases_.clear();
    if (currentSession == this)
        currentSession = nullptr;
    if (DefaultSession == this)
        DefaultSession = nullptr;
}

void TRUVSession::SetActive(bool value)
{
    if (value == active_)
        return;
    std::lock_guard guard(SessionLock());
    changeActiveState(value);
}

void TRUVSession::changeActiveState(bool value)
{
    if (value) {
        // OnStartup runs while active_ is still false, so the handler can still give the session
        // its name before the check below. It runs again on each new attempt after a failed
        // activation.
        if (OnStartup)
            OnStartup(*this);
        if (sessionName_.empty())
            DatabaseError("Session name missing");
        // The default session skips this step, since activating itself here would recurse. If its
        // activation throws, this session stays inactive.
        if (!isDefaultSession_ && DefaultSession != nullptr)
            DefaultSession->SetActive(true);
        TRUVSessionComponentManager::Instance();  // 20007 before the engine is started
        active_ = true;
        currentSession = this;
        return;
    }
    currentSession = this;
    // The copy keeps the loop valid when closing or deleting changes databases_. Going backwards
    // handles the database attached last first.
    const std::vector<TRUVDatabase*> databases(databases_);
    for (auto it = databases.rbegin(); it != databases.rend(); ++it) {
        TRUVDatabase* database = *it;
        if (database->temporary_ && database->Owner() == this)
            delete database;
        else
            database->Close();
    }
    // The flag falls only after the whole loop, so an exception from Close leaves the session
    // active and a later SetActive(false) tries again.
    active_ = false;
    currentSession = isDefaultSession_ ? nullptr : DefaultSession;
}

void TRUVSession::RequireInactive()
{
    if (active_)
        DatabaseError("Cannot perform this operation on an active session");
}

void TRUVSession::SetSessionName(const std::string& value)
{
    // settingAutoName_ is set only while applyAutoSessionName runs, which lets the generated name
    // past this ban on manual names.
    if (autoSessionName_ && !settingAutoName_)
        DatabaseError("Cannot modify SessionName while AutoSessionName is enabled");
    RequireInactive();
    // An empty value must skip the search, because FindSessionByName answers it with
    // DefaultSession and the name would look like a duplicate.
    if (!value.empty()) {
        TRUVSession* other = SessionList->FindSessionByName(value);
        // Finding this session itself is allowed, so "Second" can become "second".
        if (other != nullptr && other != this)
            DatabaseError(formatted("Duplicate session name '%s'", value));
    }
    sessionName_ = value;
}

void TRUVSession::SetName(const std::string& name)
{
    TComponent::SetName(name);
    if (autoSessionName_)
        applyAutoSessionName();
}

void TRUVSession::SetAutoSessionName(bool value)
{
    if (value == autoSessionName_)
        return;
    if (value) {
        // Both checks come before the reservation, so a refusal here leaves no number taken.
        RequireInactive();
        checkOwnerSessions(true);
        {
            std::lock_guard guard(SessionLock());
            autoSessionNumber_ = SessionList->ReserveAutoSessionNumber();
        }
        autoSessionName_ = true;
        applyAutoSessionName();
    } else {
        if (autoSessionNumber_ >= 0) {
            std::lock_guard guard(SessionLock());
            SessionList->ReleaseAutoSessionNumber(autoSessionNumber_);
            autoSessionNumber_ = -1;
        }
        // Switching off gives the number back but keeps the session name as it is, and manual
        // renaming becomes possible again.
        autoSessionName_ = false;
    }
}

void TRUVSession::applyAutoSessionName()
{
    settingAutoName_ = true;
    try {
        // Numbers count from 0 and names from 1: component "S" with number 0 becomes "S_1".
        SetSessionName(Name() + "_" + std::to_string(autoSessionNumber_ + 1));
    } catch (...) {
        // The flag must be cleared on failure too, or later manual names would slip past the ban
        // in SetSessionName.
        settingAutoName_ = false;
        throw;
    }
    settingAutoName_ = false;
    propagateSessionName();
}

void TRUVSession::propagateSessionName()
{
    if (Owner() == nullptr)
        return;
    // Databases beside this session on the same owner follow its new name. Those that already
    // carry it, ignoring case, are left alone.
    for (int i = 0; i < Owner()->ComponentCount(); ++i)
        if (auto* database = dynamic_cast<TRUVDatabase*>(Owner()->Components(i)))
            if (!SameEngineName(database->SessionName(), sessionName_))
                database->SetSessionName(sessionName_);
}

void TRUVSession::checkOwnerSessions(bool enabling)
{
    if (Owner() == nullptr)
        return;
    for (int i = 0; i < Owner()->ComponentCount(); ++i) {
        auto* other = dynamic_cast<TRUVSession*>(Owner()->Components(i));
        if (other == nullptr || other == this)
            continue;
        // While enabling, a single other session on the owner is enough to refuse, whatever its
        // own settings.
        if (enabling)
            DatabaseError("Cannot enable AutoSessionName property with more than one session on a form or "
                          "data-module");
        if (other->autoSessionName_)
            DatabaseError(formatted("Cannot add a session to the form or data-module while session '%s' has "
                                    "AutoSessionName enabled",
                                    other->Name()));
    }
}

void TRUVSession::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // This serves databases inserted after the naming; propagateSessionName serves those already
    // on the owner.
    if (autoSessionName_ && operation == TOperation::opInsert)
        if (auto* database = dynamic_cast<TRUVDatabase*>(component)) {
            database->sessionName_ = sessionName_;
            database->BindSession(false);
        }
}

void TRUVSession::AttachDatabase(TRUVDatabase* database)
{
    // A database is listed once however often it attaches; a second entry would make deactivation
    // close or delete it twice.
    if (std::find(databases_.begin(), databases_.end(), database) == databases_.end())
        databases_.push_back(database);
}

void TRUVSession::DetachDatabase(TRUVDatabase* database) { std::erase(databases_, database); }

TRUVDatabase* TRUVSession::FindDatabaseByName(const std::string& name)
{
    // A program's database without a name is passed over, so it cannot match an empty name by
    // accident. One made by the session counts even when its name is empty.
    for (TRUVDatabase* database : databases_)
        if ((!database->DatabaseName().empty() || database->temporary_) &&
            SameEngineName(database->DatabaseName(), name))
            return database;
    return nullptr;
}

TRUVDatabase* TRUVSession::FindDatabaseForOwner(const std::string& name, TComponent* owner)
{
    // A shared database of the same owner wins over an earlier one of that name in the list.
    // Without such a match the search covers the whole session, whoever the owner is.
    if (owner != nullptr)
        for (TRUVDatabase* database : databases_)
            if (database->Owner() == owner && database->HandleShared &&
                SameEngineName(database->DatabaseName(), name))
                return database;
    return FindDatabaseByName(name);
}

TRUVBaseSession* TRUVSession::FindSharedEngineSession(const std::string& name)
{
    for (TRUVDatabase* database : databases_)
        if (database->Connected() && database->HandleShared && SameEngineName(database->DatabaseName(), name))
            return database->EngineSession();
    return nullptr;
}

TRUVDatabase* TRUVSession::AcquireDatabase(const std::string& name, TComponent* owner)
{
    // This stands outside the try block, so a failed activation reaches the caller; EnterSession
    // has already given the lock back by then.
    EnterSession();
    TRUVDatabase* made = nullptr;
    TRUVDatabase* result = nullptr;
    try {
        TRUVDatabase* database = FindDatabaseForOwner(name, owner);
        if (database == nullptr) {
            made = new TRUVDatabase(this);
            made->temporary_ = true;
            made->SetDatabaseName(name);
            // The session's setting is copied when the database is made, so a later
            // SetKeepConnections does not change databases that already exist.
            made->SetKeepConnection(keepConnections_);
            database = made;
        }
        // A local database without a file name has no file to look for, so the existence test is
        // skipped for it.
        const bool globalDatabase = database->LocalDatabase && database->DatabaseFileName().empty();
        // A database already connected is there: its file is not looked for
        // again at every table that opens on it.
        if (globalDatabase || database->Connected() || database->DatabaseExists()) {
            database->Open();
            // The use is counted only after Open succeeds, so a failed acquire needs no matching
            // release.
            ++database->UseCount;
            result = database;
        }
    } catch (...) {
        result = nullptr;
    }
    // made is set only for a database created in this call, so a failure never deletes one that
    // was found. Deleting null does nothing.
    if (result == nullptr)
        delete made;
    LeaveSession();
    return result;
}

void TRUVSession::ReleaseDatabaseUse(TRUVDatabase* database)
{
    if (database->UseCount > 0)
        --database->UseCount;
    if (database->UseCount != 0 || database->KeepConnection())
        return;
    if (database->temporary_ && database->Owner() == this) {
        // A release arriving while the database is already being destroyed must not delete it a
        // second time.
        if (!database->destroying_)
            delete database;
    } else {
        database->Close();
    }
}

void TRUVSession::EnterSession()
{
    // The lock comes before the counter, so sessionLockCount_ changes only under it. Only the
    // outermost entry makes the session current.
    SessionLock().lock();
    if (++sessionLockCount_ == 1) {
        try {
            MakeHandleCurrent();
        } catch (...) {
            --sessionLockCount_;
            SessionLock().unlock();
            throw;
        }
    }
}

void TRUVSession::LeaveSession()
{
    // The count drops before the unlock, while it is still protected. Each successful EnterSession
    // needs one LeaveSession on the same thread.
    --sessionLockCount_;
    SessionLock().unlock();
}

void TRUVSession::MakeHandleCurrent()
{
    if (active_)
        currentSession = this;
    else
        SetActive(true);
}

}  // namespace ruv

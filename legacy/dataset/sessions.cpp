// The session list and sessions of the older engine.
#include "legacy/dataset/sessions.h"

#include "legacy/dataset/database.h"
#include "legacy/storage/collation.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/lock_order.h"

#include <algorithm>
#include <mutex>

namespace ruv::legacy {

namespace {

// The process-wide session lock, and the lock of the session list itself
// (held only for list look-ups and changes, never around other locks).
TRankedMutex& ProcessSessionLock()
{
    // Allocated once and not freed, so the lock can still be taken while static objects are being
    // destroyed.
    static auto* lock = new TRankedMutex(TLockRank::Session);
    return *lock;
}

std::recursive_mutex& ListLock()
{
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// The list while it is being made: the default session adds itself to it.
TvelmSessionList* listInTheMaking = nullptr;

// The handle the default session shares with nobody else.
TvelmSessionManager& DefaultHandle()
{
    // Kept outside ownHandle_, so stopping the default session drops its pointer but leaves this
    // object in place for the next start.
    static auto* handle = new TvelmSessionManager;
    return *handle;
}

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    // Lengths are compared first, so names of different length never match, whatever the collation
    // says.
    return a.size() == b.size() && TCollationTables::Current().StrIComp(a.c_str(), b.c_str()) == 0;
}

TvelmSessionList& TvelmSessionList::Instance()
{
    // Made once and kept to the end of the process: datasets and databases
    // that outlive static destruction still find their sessions.
    static TvelmSessionList* list = [] {
        auto* made = new TvelmSessionList;
        // The default session's constructor asks for the list before this initialiser has
        // returned. Going through Instance() there would re-enter a static that is still being
        // made, so SessionList() hands out this pointer meanwhile.
        listInTheMaking = made;
        // The constructor adds the session to the list, and as the first one there it becomes the
        // default.
        auto* session = new TvelmSession(nullptr);
        session->sessionName_ = "Default";
        listInTheMaking = nullptr;
        return made;
    }();
    return *list;
}

namespace {

TvelmSessionList& SessionList()
{
    // Session code uses this instead of Instance(), so that it also works while the list is being
    // made.
    return listInTheMaking != nullptr ? *listInTheMaking : TvelmSessionList::Instance();
}

}  // namespace

TvelmSession* TvelmSessionList::FindSession(const std::string& name)
{
    // The lock covers the search but not the use of the result: the pointer is good only as long
    // as that session lives.
    std::lock_guard guard(ListLock());
    // The result is null here if the default session has been removed and none has been added
    // since.
    if (name.empty())
        return defaultSession_;
    for (TvelmSession* session : sessions_)
        if (SameNameIgnoringCase(session->SessionName(), name))
            return session;
    return nullptr;
}

TvelmSession* TvelmSessionList::GetSession(const std::string& name)
{
    TvelmSession* session = FindSession(name);
    if (session == nullptr)
        throw OTblException(kErrInvalidSessionName, "", {name});
    return session;
}

int32_t TvelmSessionList::SessionCount()
{
    std::lock_guard guard(ListLock());
    return static_cast<int32_t>(sessions_.size());
}

// Takes the bare lock: unlike LockSession, it starts no session and leaves the lock counts alone.
void TvelmSessionList::LockProcess() { ProcessSessionLock().lock(); }

void TvelmSessionList::UnlockProcess() { ProcessSessionLock().unlock(); }

void TvelmSessionList::AddSession(TvelmSession* session)
{
    std::lock_guard guard(ListLock());
    sessions_.push_back(session);
    // The first session in an empty list becomes the default. The same happens to the next one
    // added after the default session was removed.
    if (defaultSession_ == nullptr) {
        defaultSession_ = session;
        session->default_ = true;
    }
}

void TvelmSessionList::RemoveSession(TvelmSession* session)
{
    std::lock_guard guard(ListLock());
    sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
    if (defaultSession_ == session)
        defaultSession_ = nullptr;
}

// Gives the lowest free number, counted from 0: with 0 and 2 taken it returns 1, and with 0 to 2
// taken the table grows and it returns 3.
int32_t TvelmSessionList::ReserveSessionNumber()
{
    std::lock_guard guard(ListLock());
    for (size_t i = 0; i < numbers_.size(); ++i)
        if (!numbers_[i]) {
            numbers_[i] = true;
            return static_cast<int32_t>(i);
        }
    numbers_.push_back(true);
    return static_cast<int32_t>(numbers_.size()) - 1;
}

void TvelmSessionList::FreeSessionNumber(int32_t number)
{
    std::lock_guard guard(ListLock());
    // Numbers outside the table, such as the -1 of a session without a number, are ignored. The
    // entry itself stays and can be reserved again.
    if (number >= 0 && number < static_cast<int32_t>(numbers_.size()))
        numbers_[static_cast<size_t>(number)] = false;
}

TvelmSession& DefaultSession() { return *TvelmSessionList::Instance().DefaultSession(); }

// --- TvelmSession -------------------------------------------------------------

TvelmSession::TvelmSession(TComponent* owner) : TComponent(owner)
{
    // Must come before AddSession: if it throws, the destructor does not run, and the list would
    // keep a pointer to a session that was never finished.
    ValidateAutoSession(false);
    SessionList().AddSession(this);
}

TvelmSession::~TvelmSession()
{
    // An exception leaving a destructor would end the process, so a failed stop is swallowed and
    // the clean-up goes on.
    try {
        SetActive(false);
    } catch (...) {
    }
    TvelmSessionList& list = SessionList();
    // Taken off the list before the default is read, so a session cannot be its own fallback. When
    // the default session itself goes, the fallback is null.
    list.RemoveSession(this);
    if (sessionNumber_ >= 0)
        list.FreeSessionNumber(sessionNumber_);
    // Databases still bound to a session that goes away move to the default
    // session, closed.
    TvelmSession* fallback = list.DefaultSession();
    // Walks a copy, so the loop stays valid if closing or rebinding changes databases_.
    for (TvelmDatabase* database : std::vector<TvelmDatabase*>(databases_)) {
        try {
            database->Close();
        } catch (...) {
        }
        database->RebindSession(fallback);
    }
}

void TvelmSession::ValidateAutoSession(bool allSessions) const
{
    const TComponent* owner = Owner();
    if (owner == nullptr)
        return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        const auto* other = dynamic_cast<const TvelmSession*>(owner->Components(i));
        if (other == nullptr || other == this)
            continue;
        // SetAutoSessionName asks with allSessions, where any other session on the owner is
        // refused. The constructor asks without it, where only one that names itself is.
        if (allSessions)
            throw OTblException(kErrAutoSessionNameManySessions, Name());
        if (other->AutoSessionName())
            throw OTblException(kErrAddSessionWhileAuto, Name(), {other->Name()});
    }
}

void TvelmSession::SetActive(bool value)
{
    // Setting the current state again does nothing, so OnStartup does not run a second time for an
    // active session.
    if (value == Active())
        return;
    if (value)
        StartSession();
    else
        StopSession();
}

void TvelmSession::StartSession()
{
    TvelmSessionList& list = SessionList();
    std::lock_guard guard(ProcessSessionLock());
    // Runs before the name is checked and while the session is still inactive, so the handler can
    // still supply the name.
    if (OnStartup)
        OnStartup(*this);
    if (sessionName_.empty())
        throw OTblException(kErrSessionNameMissing, Name());
    if (!default_) {
        // The default session starts first and takes the same lock again on this thread, which the
        // re-entrant lock allows. If that start fails, handle_ is still null and this session
        // stays inactive.
        if (TvelmSession* fallback = list.DefaultSession())
            fallback->SetActive(true);
        ownHandle_ = std::make_unique<TvelmSessionManager>();
        handle_ = ownHandle_.get();
    } else {
        handle_ = &DefaultHandle();
    }
}

void TvelmSession::StopSession()
{
    std::lock_guard guard(ProcessSessionLock());
    // Closes the databases last added first, over a copy because deleting one may change
    // databases_. If Close throws, the handle is not cleared and the session still counts as
    // active.
    for (TvelmDatabase* database : std::vector<TvelmDatabase*>(databases_.rbegin(), databases_.rend())) {
        if (database->Temporary())
            delete database;
        else
            database->Close();
    }
    // Cleared before the owned handle is freed, so that handle_ does not point at a deleted
    // object.
    handle_ = nullptr;
    ownHandle_.reset();
}

void TvelmSession::LockSession()
{
    ProcessSessionLock().lock();
    // The count is changed under the lock. Only the step from 0 to 1 makes the session current,
    // and MakeCurrent starts it if needed.
    if (lockCount_++ == 0) {
        try {
            MakeCurrent();
        } catch (...) {
            // A guard whose constructor throws gets no destructor call, so the count and the lock
            // must both be given back here.
            --lockCount_;
            ProcessSessionLock().unlock();
            throw;
        }
    }
}

void TvelmSession::UnlockSession()
{
    // Lowered while the lock is still held, since the lock is what protects the count. Each call
    // must pair with a LockSession on the same thread.
    --lockCount_;
    ProcessSessionLock().unlock();
}

TvelmSessionManager* TvelmSession::MakeCurrent()
{
    if (handle_ == nullptr)
        SetActive(true);
    return handle_;
}

void TvelmSession::SetSessionName(const std::string& name)
{
    // RenameAutomatically sets updating_ to get past this check; other callers cannot rename a
    // session that names itself.
    if (autoSessionName_ && !updating_)
        throw OTblException(kErrAutoSessionName, Name());
    if (Active())
        throw OTblException(kErrSessionActive, Name());
    TvelmSession* other = SessionList().FindSession(name);
    // An empty name finds the default session and would look like a duplicate, so it is let
    // through. A session may also change the case of its own name, because the search then finds
    // itself.
    if (!name.empty() && other != nullptr && other != this)
        throw OTblException(kErrDuplicateSessionName, Name(), {name});
    sessionName_ = name;
}

void TvelmSession::SetAutoSessionName(bool value)
{
    if (value == autoSessionName_)
        return;
    if (value) {
        if (Active())
            throw OTblException(kErrSessionActive, Name());
        ValidateAutoSession(true);
        {
            std::lock_guard guard(ProcessSessionLock());
            // Reserved before the renaming below, which builds the name from this number.
            sessionNumber_ = SessionList().ReserveSessionNumber();
        }
        autoSessionName_ = true;
        RenameAutomatically();
    } else {
        // The number becomes free for other sessions, while the session keeps the name it had.
        SessionList().FreeSessionNumber(sessionNumber_);
        sessionNumber_ = -1;
        autoSessionName_ = false;
    }
}

void TvelmSession::SetName(const std::string& name)
{
    // The component's name changes first, because the automatic name is built from it.
    TComponent::SetName(name);
    if (autoSessionName_)
        RenameAutomatically();
}

void TvelmSession::RenameAutomatically()
{
    updating_ = true;
    try {
        // Numbers count from 0 but names from 1: component "Ses" with number 0 becomes "Ses_1".
        SetSessionName(Name() + "_" + std::to_string(sessionNumber_ + 1));
    } catch (...) {
        updating_ = false;
        throw;
    }
    updating_ = false;
    // The owner's databases follow the new name.
    if (TComponent* owner = Owner())
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* database = dynamic_cast<TvelmDatabase*>(owner->Components(i)))
                if (!SameNameIgnoringCase(database->SessionName(), sessionName_))
                    database->SetSessionName(sessionName_);
}

void TvelmSession::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // A database placed on the same owner is bound to the session that names itself; without
    // automatic names nothing is rebound.
    if (autoSessionName_ && operation == TOperation::opInsert && component != nullptr && component->Owner() == Owner())
        if (auto* database = dynamic_cast<TvelmDatabase*>(component))
            database->RebindSession(this);
}

TvelmDatabase* TvelmSession::OpenDatabase(const std::string& databaseName, const std::string& databaseFileName,
                                          TComponent* owner)
{
    // Locking also starts the session if it is not active yet.
    TSessionLock lock(*this);
    TvelmDatabase* database = FindDatabaseFor(databaseName, owner);
    bool made = false;
    // The file name and the session's keep-connection setting are used only for a database made
    // here; one that was found keeps its own.
    if (database == nullptr) {
        database = new TvelmDatabase(this);
        database->SetDatabaseName(databaseName);
        database->SetDatabaseFileName(databaseFileName);
        database->SetKeepConnection(keepConnections_);
        database->SetTemporary(true);
        made = true;
    }
    try {
        database->Open();
    } catch (...) {
        // Deletes the database only if this call made it; one that was found belongs to someone
        // else.
        if (made)
            delete database;
        throw;
    }
    // Counted only after a successful open, so a failed call leaves the count as it was.
    database->AddReference();
    return database;
}

void TvelmSession::CloseDatabase(TvelmDatabase* database)
{
    TSessionLock lock(*this);
    database->DropReference();
    // With keepConnections_ at its initial true, a temporary database made by OpenDatabase stays
    // open at 0 references until the session stops.
    if (database->ReferenceCount() != 0 || database->KeepConnection())
        return;
    if (database->Temporary())
        delete database;
    else
        database->Close();
}

TvelmDatabase* TvelmSession::FindDatabaseFor(const std::string& name, TComponent* owner)
{
    // Databases on the given owner come before those of the session, but only if they share their
    // handle.
    if (owner != nullptr)
        for (int i = 0; i < owner->ComponentCount(); ++i)
            if (auto* database = dynamic_cast<TvelmDatabase*>(owner->Components(i)))
                if (database->HandleShared() && SameNameIgnoringCase(database->DatabaseName(), name))
                    return database;
    return FindDatabase(name);
}

TvelmDatabase* TvelmSession::FindDatabase(const std::string& name)
{
    for (TvelmDatabase* database : databases_) {
        // A database without a name is found only if it is temporary, so an empty name does not
        // pick up one that has yet to be named.
        if (database->DatabaseName().empty() && !database->Temporary())
            continue;
        if (SameNameIgnoringCase(database->DatabaseName(), name))
            return database;
    }
    return nullptr;
}

TvelmDatabaseManager* TvelmSession::FindSharedHandle(const std::string& name)
{
    for (TvelmDatabase* database : databases_)
        if (database->Connected() && database->HandleShared() &&
            SameNameIgnoringCase(database->DatabaseName(), name))
            return database->Handle();
    return nullptr;
}

void TvelmSession::AddDatabase(TvelmDatabase* database) { databases_.push_back(database); }

void TvelmSession::RemoveDatabase(TvelmDatabase* database)
{
    // Takes the pointer off the list without deleting the database; one that is not listed changes
    // nothing.
    databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
}

}  // namespace ruv::legacy

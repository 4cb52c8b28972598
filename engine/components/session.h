// Sessions of the engine's components. Every database component belongs to
// one named TRUVSession; a session keeps its database components, finds one
// by name for a dataset (making one on the fly when none exists), counts the
// datasets that use it and closes or frees it when the last one lets go. All
// sessions are in the global SessionList; the first one, "Default", is made
// by the start call.
//
// StartDatabaseEngine and StopDatabaseEngine are the one start and shut-down
// of the component layer: the program calls them around its data module's
// life, test programs around their tests. Nothing here runs in a static
// constructor.
//
// One re-entrant global lock (SessionLock) serialises activation of every
// session, the reservation of automatic session numbers and every
// AcquireDatabase; nested entries on one thread never block.
#pragma once

#include "base/dataset/component.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseSession;
class TRUVDatabase;
class TRUVSession;

// Session and database names compare ignoring case (the collation service at
// secondary strength, names taken as Windows-1252 text).
bool SameEngineName(const std::string& left, const std::string& right);

class TRUVSessionList {
public:
    TRUVSessionList() = default;
    // Frees every session still registered.
    ~TRUVSessionList();
    TRUVSessionList(const TRUVSessionList&) = delete;
    TRUVSessionList& operator=(const TRUVSessionList&) = delete;

    // The first session registered in an empty list becomes the default one.
    void RegisterSession(TRUVSession* session);
    void UnregisterSession(TRUVSession* session);
    // An empty name gives DefaultSession; otherwise the first session whose
    // SessionName equals name ignoring case, or nullptr.
    TRUVSession* FindSessionByName(const std::string& name);
    // Like FindSessionByName; none raises ERUVException 20002.
    TRUVSession& SessionByName(const std::string& name);
    // Frees the sessions from the last to the first.
    void FreeAllSessions();
    std::vector<TRUVSession*> Sessions();

    // The lowest free automatic session number, now reserved; and its release.
    int32_t ReserveAutoSessionNumber();
    void ReleaseAutoSessionNumber(int32_t number);

private:
    std::recursive_mutex lock_;
    std::vector<TRUVSession*> sessions_;
    std::vector<bool> autoNumbers_;
};

// Null outside StartDatabaseEngine .. StopDatabaseEngine.
extern TRUVSessionList* SessionList;
extern TRUVSession* DefaultSession;
// The component layer's design-time flag; always False in this program.
extern bool DesignMode;

// The global session lock.
std::recursive_mutex& SessionLock();

// Starts the engine for the components: the engine core's two global
// databases ("MEMORY", "TEMP"), DesignMode False, the session list and the
// session "Default". A second call while started does nothing.
void StartDatabaseEngine();
// Frees the session list (every session and the databases they own), then
// runs the engine core's shut-down.
void StopDatabaseEngine();

class TRUVSession : public TComponent {
public:
    using TNotifyEvent = std::function<void(TRUVSession&)>;

    // Raises a database error when another session of owner has
    // AutoSessionName; registers with SessionList.
    explicit TRUVSession(TComponent* owner = nullptr);
    // Deactivates (freeing the databases it made, closing the others) and
    // leaves SessionList.
    ~TRUVSession() override;
    std::string ClassName() const override { return "TRUVSession"; }

    bool Active() const { return active_; }
    // Activation: OnStartup; an empty SessionName raises "Session name
    // missing"; another session first activates DefaultSession; the default
    // session needs the started engine (ERUVException 20007). Deactivation
    // frees the databases this session made and closes the others.
    void SetActive(bool value);
    bool AutoSessionName() const { return autoSessionName_; }
    void SetAutoSessionName(bool value);
    bool KeepConnections() const { return keepConnections_; }
    void SetKeepConnections(bool value) { keepConnections_ = value; }
    const std::string& SessionName() const { return sessionName_; }
    // Database errors: automatic naming on, the session active, or the name
    // used by another session (ignoring case).
    void SetSessionName(const std::string& value);
    // The component name; with AutoSessionName the session is renamed.
    void SetName(const std::string& name);
    bool IsDefaultSession() const { return isDefaultSession_; }
    int32_t AutoSessionNumber() const { return autoSessionNumber_; }
    const std::vector<TRUVDatabase*>& Databases() const { return databases_; }
    TNotifyEvent OnStartup;

    void AttachDatabase(TRUVDatabase* database);
    void DetachDatabase(TRUVDatabase* database);
    // The first database with that name (ignoring case) that has a non-empty
    // name or was made by the session, or nullptr.
    TRUVDatabase* FindDatabaseByName(const std::string& name);
    // A database of owner with HandleShared and that name first.
    TRUVDatabase* FindDatabaseForOwner(const std::string& name, TComponent* owner);
    // The engine session of the first connected HandleShared database of
    // that name, or nullptr.
    TRUVBaseSession* FindSharedEngineSession(const std::string& name);
    // The database a dataset of owner uses under name, connected and with
    // one more use; made by the session when none exists. Any failure to
    // find, make or open it answers nullptr (a missing file included); only a
    // failure to activate the session is raised.
    TRUVDatabase* AcquireDatabase(const std::string& name, TComponent* owner);
    // One use fewer; at no use and without KeepConnection the database is
    // closed, or freed when the session made it.
    void ReleaseDatabaseUse(TRUVDatabase* database);

    // Enters the global session lock (nesting per thread) and makes the
    // session current, activating it; a failed activation leaves the lock.
    void EnterSession();
    void LeaveSession();
    void MakeHandleCurrent();
    // Raises "Cannot perform this operation on an active session".
    void RequireInactive();

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    void changeActiveState(bool value);
    void applyAutoSessionName();
    void propagateSessionName();
    void checkOwnerSessions(bool enabling);

    std::vector<TRUVDatabase*> databases_;
    bool active_ = false;
    bool keepConnections_ = true;
    bool isDefaultSession_ = false;
    bool autoSessionName_ = false;
    bool settingAutoName_ = false;
    std::string sessionName_;
    int32_t autoSessionNumber_ = -1;
    int32_t sessionLockCount_ = 0;

    friend class TRUVSessionList;
};

}  // namespace ruv

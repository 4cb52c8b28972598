// The database component: names, binding to a session, open and close, file
// questions, transactions, event dispatch and server messages.
#include "engine/components/database.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/components/dataset.h"
#include "engine/components/session.h"
#include "engine/core/local_session.h"
#include "engine/net/client_cursor.h"
#include "engine/net/client_session.h"
#include "engine/storage/database_file.h"
#include "engine/storage/arrays.h"
#include "base/dataset/database_error.h"
#include "base/dataset/dataset.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <thread>

namespace ruv {

namespace {

// Also raised by CheckNameUnique, where the open database is another component that already has
// the name.
constexpr const char* kOpenDatabaseRefusal = "Cannot perform this operation on an open database";

// The database files the components of this process hold open, by file
// identity: how many hold each and whether its first holder is exclusive.
struct THeldFile {
    int Holders = 0;
    // Set by the first holder alone. Later holders can join only when neither side is exclusive,
    // so the flag stays right while the count is above zero.
    bool Exclusive = false;
};

std::mutex& heldFilesLock()
{
    // A static inside a function is built on first use, so components created during static
    // initialization find it ready.
    static std::mutex lock;
    return lock;
}

// Callers must hold heldFilesLock() for as long as they use the map or an entry of it.
std::map<std::string, THeldFile>& heldFiles()
{
    static std::map<std::string, THeldFile> files;
    return files;
}

// The process's own databases ("MEMORY", "TEMP") and a component without a
// file hold no file.
bool holdsNoFile(const std::string& databaseName, const std::string& fileName)
{
    return fileName.empty() || databaseName == "MEMORY" || databaseName == "TEMP";
}

// Enters the session lock for a scope.
class SessionEntry {
public:
    // The destructor leaves the lock on exceptions too, which Open and the file questions rely on
    // when an engine call raises. The session must outlive this object.
    explicit SessionEntry(TRUVSession& session) : session_(session) { session_.EnterSession(); }
    ~SessionEntry() { session_.LeaveSession(); }
    SessionEntry(const SessionEntry&) = delete;
    SessionEntry& operator=(const SessionEntry&) = delete;

private:
    TRUVSession& session_;
};

bool fileExists(const std::string& fileName)
{
    struct stat info {};
    // An empty name counts as missing, and so does a path that stat cannot reach for whatever
    // reason.
    return !fileName.empty() && ::stat(fileName.c_str(), &info) == 0;
}

// Reads the fields of a server message, never past its end.
class MessageReader {
public:
    // The reader does not copy or own the message; pointers it hands out are valid only as long as
    // the buffer.
    MessageReader(const uint8_t* data, int64_t size) : data_(data), left_(size < 0 ? 0 : size) {}

    // Takes the integer as little-endian bytes, whatever the byte order of the machine. The bytes
    // 01 02 read as a 16-bit value give 2 first, then 2 * 256 + 1 = 513.
    template <typename Integer>
    Integer read(int32_t errorCode, const char* what)
    {
        uint8_t bytes[sizeof(Integer)];
        take(bytes, sizeof bytes, errorCode, what);
        uint64_t value = 0;
        for (size_t i = sizeof(Integer); i-- > 0;)
            value = (value << 8) | bytes[i];
        return static_cast<Integer>(value);
    }

    // A view of count bytes; count must be within what is left.
    const uint8_t* bytes(int64_t count, int32_t errorCode, const char* what)
    {
        // The count is compared with what is left before the pointer moves, so a negative or
        // oversized length from the message raises and the position stays put.
        if (count < 0 || count > left_)
            fail(errorCode, what);
        const uint8_t* at = data_;
        data_ += count;
        left_ -= count;
        return at;
    }

private:
    void take(uint8_t* out, size_t count, int32_t errorCode, const char* what)
    {
        std::memcpy(out, bytes(int64_t(count), errorCode, what), count);
    }
    [[noreturn]] static void fail(int32_t errorCode, const char* what)
    {
        throw ERUVException::Fmt(errorCode, "Cannot read %s of the server message", what);
    }

    const uint8_t* data_;
    int64_t left_;
};

}  // namespace

// Runs an engine call. A local database calls straight through; a networked one holds networkLock_
// meanwhile and counts the depth of nesting, so that a lost connection is dealt with only after
// the outermost call. The lock has to be recursive, since actOnLoss holds it and calls Close,
// which comes through here again.
template <typename Call>
auto TRUVDatabase::networkCall(Call&& call) -> decltype(call())
{
    if (LocalDatabase)
        return call();
    std::lock_guard section(networkLock_);
    ++callDepth_;
    // Declared after the lock, so it is destroyed before the lock is released: the loss is handled
    // with networkLock_ held and the depth back at 0. Being a destructor, it also runs when the
    // call raises.
    struct TEnd {
        TRUVDatabase& Database;
        ~TEnd()
        {
            if (--Database.callDepth_ == 0 && Database.lossPending_ != 0)
                Database.actOnLoss();
        }
    } end{*this};
    return call();
}

TRUVDatabase::TRUVDatabase(TComponent* owner) : TComponent(owner)
{
    // An owner that is a session becomes the database's session; with any other owner, or none,
    // the default session is taken.
    TRUVSession* session = dynamic_cast<TRUVSession*>(owner);
    if (session == nullptr)
        session = DefaultSession;
    if (session == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    databaseName_ = MakeUniqueName("DiduzarizDB_");
    sessionName_ = session->SessionName();
    joinSession(session);
}

TRUVDatabase::~TRUVDatabase()
{
    // Set before anything else so that a later SetSessionName no longer binds to a session.
    destroying_ = true;
    try {
        // An exception must not leave a destructor, so a failing Close is handed to the
        // application's handler and the rest of the teardown still runs.
        Close();
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
    {
        // A loss thread still to run finds the database closed.
        std::unique_lock guard(lossThreadsLock_);
        // The loss threads are detached and use this object, so it must not go before the last of
        // them has counted itself out.
        lossThreadsEnded_.wait(guard, [this] { return lossThreads_ == 0; });
    }
    leaveSession();
}

void TRUVDatabase::joinSession(TRUVSession* session)
{
    session_ = session;
    session_->AttachDatabase(this);
}

void TRUVDatabase::leaveSession()
{
    if (session_ != nullptr)
        session_->DetachDatabase(this);
    session_ = nullptr;
}

void TRUVDatabase::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // Reacts only when the removed component is this database's own session and not the default
    // one. Close comes before session_ is cleared because closeEngine walks the session's
    // databases to close those that borrowed the engine.
    if (operation == TOperation::opRemove && component != nullptr && component == session_ &&
        session_ != DefaultSession) {
        Close();
        session_ = nullptr;
        sessionName_.clear();
    }
}

// --- properties ---

void TRUVDatabase::SetConnected(bool value)
{
    if (value)
        Open();
    else
        Close();
}

void TRUVDatabase::checkClosedForChange()
{
    if (Connected())
        DatabaseError(kOpenDatabaseRefusal, this);
}

void TRUVDatabase::SetDatabaseName(const std::string& value)
{
    if (value == databaseName_)
        return;
    // The checks come before the assignment, so a refused name leaves the old one and the datasets
    // bound to it as they were.
    checkClosedForChange();
    CheckNameUnique(value);
    const std::string oldName = databaseName_;
    databaseName_ = value;
    // Datasets bound to the old name follow the component.
    RenameDatabaseInDataSets(oldName, value);
}

void TRUVDatabase::SetDatabaseFileName(const std::string& value)
{
    if (value == databaseFileName_)
        return;
    // Unlike a new database name, a new file name is not refused while open: the database is
    // closed first.
    Close();
    databaseFileName_ = value;
}

void TRUVDatabase::SetSessionName(const std::string& value)
{
    // Tested before the comparison, so on an open database even the current session name is
    // refused.
    checkClosedForChange();
    if (value == sessionName_)
        return;
    sessionName_ = value;
    // With false an unknown session name is merely stored; Open binds again and raises then if the
    // session still does not exist.
    if (!destroying_)
        BindSession(false);
}

void TRUVDatabase::SetKeepConnection(bool value)
{
    if (value == keepConnection_)
        return;
    keepConnection_ = value;
    // With users still counted the connection stays, and only the setting changes.
    if (!value && UseCount == 0)
        Close();
}

double TRUVDatabase::FormatVersion()
{
    // The connected test is made inside networkCall, so a connection loss cannot close the engine
    // between the test and the question. A closed database answers 4.1.
    return networkCall([&] { return Connected() ? engineSession_.load()->GetFormatVersion() : 4.1; });
}

// --- checks ---

void TRUVDatabase::CheckDatabaseName()
{
    if (databaseName_.empty() && !temporary_)
        DatabaseError("Database name missing", this);
}

// Finds the session by name and moves the component over if it differs from the current one. With
// required, an unknown name raises and the session is made active, even when the component was
// already bound to it.
void TRUVDatabase::BindSession(bool required)
{
    if (SessionList == nullptr)
        throw ERUVException(20007, "Database Engine is not initialized");
    TRUVSession* found = SessionList->FindSessionByName(sessionName_);
    if (found == nullptr) {
        if (required)
            SessionList->SessionByName(sessionName_);  // raises 20002
        return;
    }
    if (found != session_) {
        leaveSession();
        joinSession(found);
        // A name already taken in the new session is not an error here: the component stays joined
        // and loses its name.
        try {
            CheckNameUnique(databaseName_);
        } catch (...) {
            databaseName_.clear();
        }
    }
    if (required)
        session_->SetActive(true);
}

// Looks for another component of the session with this name. Two that both share handles may have
// the same name; an unused temporary one is deleted to make way; anything else raises.
void TRUVDatabase::CheckNameUnique(const std::string& name)
{
    if (session_ == nullptr)
        return;
    // Deleting a component detaches it from the session, so the loop walks a copy of the list.
    for (TRUVDatabase* other : std::vector<TRUVDatabase*>(session_->Databases())) {
        if (other == this || !SameEngineName(other->databaseName_, name) || (HandleShared && other->HandleShared))
            continue;
        if (!other->temporary_ || other->UseCount > 0)
            DatabaseError(kOpenDatabaseRefusal, this);
        delete other;
    }
}

void TRUVDatabase::CheckActive()
{
    if (!Connected())
        DatabaseError("Database is not opened", this);
}

void TRUVDatabase::CheckInactive()
{
    if (Connected())
        DatabaseError(kOpenDatabaseRefusal, this);
}

// --- open and close ---

void TRUVDatabase::holdFile()
{
    if (!LocalDatabase || holdsNoFile(databaseName_, databaseFileName_))
        return;
    const std::string identity = DatabaseFileIdentity(databaseFileName_);
    std::lock_guard guard(heldFilesLock());
    THeldFile& held = heldFiles()[identity];
    // Two shared holders get along, giving a count of 2. An exclusive newcomer is refused while
    // anyone holds the file, and everyone is refused while an exclusive holder has it. A refusal
    // concerns an existing entry only, so it leaves no empty one behind.
    if (held.Holders > 0 && (held.Exclusive || Exclusive))
        RaiseFileOpenError(databaseFileName_, EBUSY);
    if (held.Holders == 0)
        held.Exclusive = Exclusive;
    ++held.Holders;
    // releaseFile works from this key; empty means that this component holds nothing.
    heldFile_ = identity;
}

void TRUVDatabase::releaseFile()
{
    if (heldFile_.empty())
        return;
    std::lock_guard guard(heldFilesLock());
    const auto held = heldFiles().find(heldFile_);
    // The last holder removes the entry, and with it the exclusive flag, so the next one to open
    // the file decides the mode anew.
    if (held != heldFiles().end() && --held->second.Holders <= 0)
        heldFiles().erase(held);
    heldFile_.clear();
}

// Builds an engine session from the component's settings without connecting it: a client session
// for networked use, otherwise a local one. Open connects and keeps the result, while
// CreateDatabase and the file questions use it once and drop it.
std::unique_ptr<TRUVBaseSession> TRUVDatabase::CreateEngineSession()
{
    if (!LocalDatabase) {
        auto client = std::make_unique<TRUVClientSession>();
        client->DatabaseName = ConnectionParams.DatabaseName;
        ConnectionParams.GetConnectParams(client->ConnectParams);
        CryptoParams.GetCryptoInfo(client->CryptoInfo);
        client->DefaultPassword = EngineDefaultPassword();
        // The callbacks keep a plain pointer to this component, so the client session must not
        // outlive it. Exceptions from a message handler end here and do not travel back into the
        // client session.
        client->OnMessage = [this](std::vector<uint8_t> message) {
            try {
                ReceiveMessage(message.data(), int64_t(message.size()));
            } catch (...) {
                HandleApplicationException(std::current_exception());
            }
        };
        client->OnServerDisconnect = [this](bool serverShutdown) { noticeLoss(serverShutdown); };
        client->OnError = [this](int32_t errorCode, int32_t nativeError, const std::string& text) {
            DoError(errorCode, nativeError, text);
        };
        return client;
    }
    auto session = std::make_unique<TRUVLocalSession>();
    session->DatabaseName = databaseName_;
    session->DatabaseFileName = databaseFileName_;
    LockParams.GetLockParams(*session);
    Options.GetOptions(*session);
    CryptoParams.GetCryptoInfo(session->CryptoInfo);
    return session;
}

void TRUVDatabase::Open()
{
    if (Connected())
        return;
    // Runs before the checks, so the handler can still fill in the name, file or session that they
    // need.
    if (BeforeConnect)
        BeforeConnect(*this);
    CheckDatabaseName();
    BindSession(true);
    if (HandleShared) {
        for (TRUVDatabase* other : session_->Databases())
            if (other != this && other->Connected() && other->HandleShared &&
                SameEngineName(other->databaseName_, databaseName_)) {
                // The engine session of the other component is used without owning it.
                // handleBorrowed_ records that, so closing this component leaves the engine and
                // its file alone.
                engineSession_ = other->engineSession_.load();
                handleBorrowed_ = true;
                if (AfterConnect)
                    AfterConnect(*this);
                return;
            }
    }
    std::unique_ptr<TRUVBaseSession> engine;
    {
        // The session lock covers creating and connecting the engine and is released before
        // AfterConnect runs, so the handler is not called under it.
        SessionEntry entry(*session_);
        engine = CreateEngineSession();
        if (!engine)
            DatabaseError("Database open error", this);
        // A networked session takes ReadOnly too: the server can only add it.
        engine->ReadOnly = ReadOnly;
        if (LocalDatabase)
            engine->Exclusive = Exclusive;
        // Held before connecting, so a conflict with another component of the process shows up
        // before the engine touches the file. A failed connection gives the hold back.
        holdFile();
        try {
            networkCall([&] { engine->SetConnected(true); });
        } catch (...) {
            releaseFile();
            throw;
        }
        // Read back because the engine may have ended up read-only although the component did not
        // ask for it.
        ReadOnly = engine->ReadOnly;
        if (!LocalDatabase)
            Exclusive = engine->Exclusive;
        // Only a file reports its options; the global databases have none.
        if (engine->PageSize > 0)
            Options.SetOptions(*engine);
        CryptoParams.SetCryptoInfo(engine->CryptoInfo);
    }
    // Ownership passes to the component only now; an exception before this point frees the engine
    // through the unique_ptr.
    engineSession_ = engine.release();
    handleBorrowed_ = false;
    if (AfterConnect)
        AfterConnect(*this);
}

void TRUVDatabase::Close()
{
    // Under networkCall, a loss noticed during closing is handled afterwards; actOnLoss then finds
    // the database closed and just clears the notice.
    networkCall([&] { closeEngine(); });
}

void TRUVDatabase::closeEngine()
{
    if (!Connected())
        return;
    if (BeforeDisconnect)
        BeforeDisconnect(*this);
    // Closing a dataset takes it off the list: work on a copy, last first.
    const std::vector<TDataSet*> dataSets = DataSets;
    // Datasets go first, while the engine they work on is still connected.
    for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) {
        if (auto* dataSet = dynamic_cast<TRUVDataSet*>(*it))
            dataSet->Disconnect();
        else
            (*it)->Close();
    }
    TRUVBaseSession* engine = engineSession_;
    // Emptied before the engine shuts down, so nothing run from here on reaches it through this
    // component.
    engineSession_ = nullptr;
    UseCount = 0;
    if (handleBorrowed_) {
        handleBorrowed_ = false;
    } else {
        // The sessions that borrowed this engine session lose it too.
        if (session_ != nullptr)
            for (TRUVDatabase* other : session_->Databases())
                if (other != this && other->handleBorrowed_ && other->engineSession_ == engine)
                    other->Close();
        // Destruction runs in reverse order: the file hold is given up after the disconnect, even
        // if that raises, and the engine object is freed last.
        std::unique_ptr<TRUVBaseSession> owned(engine);
        struct TRelease {
            TRUVDatabase& Database;
            ~TRelease() { Database.releaseFile(); }
        } release{*this};
        owned->SetConnected(false);
    }
    if (AfterDisconnect)
        AfterDisconnect(*this);
}

// --- whole files ---

void TRUVDatabase::CreateDatabase()
{
    CheckDatabaseName();
    BindSession(true);
    CheckInactive();
    SessionEntry entry(*session_);
    // A passing engine session creates the file and is dropped again; the component itself stays
    // closed and needs Open afterwards.
    std::unique_ptr<TRUVBaseSession> engine = CreateEngineSession();
    if (!engine)
        DatabaseError("Cannot create database", this);
    engine->CreateDatabase();
}

void TRUVDatabase::DeleteDatabase()
{
    CheckDatabaseName();
    BindSession(true);
    CheckInactive();
    // A file that is already gone counts as deleted. errno is saved at once, because building the
    // message could change it.
    if (std::remove(databaseFileName_.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        DatabaseError("Cannot delete database file '" + databaseFileName_ + "': " + std::strerror(error), this);
    }
}

void TRUVDatabase::RenameDatabase(const std::string& newFileName)
{
    CheckDatabaseName();
    BindSession(true);
    CheckInactive();
    if (std::rename(databaseFileName_.c_str(), newFileName.c_str()) != 0) {
        const int error = errno;
        DatabaseError("Cannot rename database file '" + databaseFileName_ + "' to '" + newFileName +
                          "': " + std::strerror(error),
                      this);
    }
    // Changed only after the rename succeeded, so after a failure the component still points at
    // the existing file.
    databaseFileName_ = newFileName;
}

void TRUVDatabase::GetTableNames(std::vector<std::string>* list)
{
    if (list == nullptr)
        throw ERUVException(10877, "Nil pointer occured");
    // A database that was closed is opened for the question and closed again on both ways out; one
    // that was open stays open.
    const bool wasConnected = Connected();
    Open();
    try {
        // Cleared after Open, so a database that cannot be opened leaves the caller's list
        // untouched.
        list->clear();
        networkCall([&] { engineSession_.load()->GetTableNames(*list); });
    } catch (...) {
        if (!wasConnected)
            Close();
        throw;
    }
    if (!wasConnected)
        Close();
}

bool TRUVDatabase::TableExists(const std::string& name)
{
    const bool wasConnected = Connected();
    // A database that cannot be opened has no such table and answers false; a failure of the
    // question itself is raised to the caller.
    try {
        Open();
    } catch (const std::exception&) {
        return false;
    }
    bool exists = false;
    try {
        exists = networkCall([&] { return engineSession_.load()->TableExists(name); });
    } catch (...) {
        if (!wasConnected)
            Close();
        throw;
    }
    if (!wasConnected)
        Close();
    return exists;
}

// Puts one question to the live engine session if the database is open, otherwise to a new session
// that is created but not connected. A nonzero missingFileCode makes a missing local file raise
// that number before anything else is checked.
template <typename Result>
Result TRUVDatabase::askEngineSession(int32_t missingFileCode, bool copyCrypto,
                                      const std::function<Result(TRUVBaseSession&)>& question)
{
    if (missingFileCode != 0 && LocalDatabase && !fileExists(databaseFileName_))
        throw ERUVException::Fmt(missingFileCode, "Database file '%s' does not exists", databaseFileName_.c_str());
    CheckDatabaseName();
    BindSession(true);
    SessionEntry entry(*session_);
    return networkCall([&] {
        if (Connected()) {
            // The live session still has the settings it was opened with, so CheckPassword copies
            // in the component's current ones. A new session gets them from CreateEngineSession.
            if (copyCrypto)
                CryptoParams.GetCryptoInfo(engineSession_.load()->CryptoInfo);
            return question(*engineSession_.load());
        }
        std::unique_ptr<TRUVBaseSession> engine = CreateEngineSession();
        if (!engine)
            DatabaseError("Cannot create database", this);
        return question(*engine);
    });
}

bool TRUVDatabase::DatabaseExists()
{
    // Code 0 leaves out the test for the file, since a missing file is an answer here and not an
    // error.
    return askEngineSession<bool>(0, false, [](TRUVBaseSession& engine) { return engine.DatabaseFileExists(); });
}

bool TRUVDatabase::IsEncrypted()
{
    return askEngineSession<bool>(10735, false, [](TRUVBaseSession& engine) { return engine.IsEncrypted(); });
}

bool TRUVDatabase::IsPasswordProtected()
{
    return askEngineSession<bool>(10736, false, [](TRUVBaseSession& engine) { return engine.HasPassword(); });
}

bool TRUVDatabase::CheckPassword()
{
    return askEngineSession<bool>(10737, true, [](TRUVBaseSession& engine) { return engine.CheckPassword(); });
}

// --- transactions ---

bool TRUVDatabase::InTransaction()
{
    // Raises on a closed database, where there would be no engine session to call; the other
    // transaction methods do the same.
    CheckActive();
    return networkCall([&] { return engineSession_.load()->InTransaction(); });
}

void TRUVDatabase::StartTransaction()
{
    CheckActive();
    networkCall([&] { engineSession_.load()->StartTransaction(); });
}

void TRUVDatabase::Commit(bool flush)
{
    CheckActive();
    networkCall([&] { engineSession_.load()->Commit(flush); });
}

void TRUVDatabase::Rollback()
{
    CheckActive();
    networkCall([&] { engineSession_.load()->Rollback(); });
}

// --- networked mode ---

void TRUVDatabase::ReceiveMessage(const uint8_t* buffer, int64_t size)
{
    if (LocalDatabase)
        DatabaseError("Error - operation is not supported", this);
    CheckActive();
    // A null buffer becomes an empty message, which then fails with 11369 at the first read.
    if (buffer == nullptr)
        size = 0;
    MessageReader reader(buffer, size);
    const uint8_t kind = reader.read<uint8_t>(11369, "the message kind");
    // A message is a kind byte, a length (four bytes for kinds 0 and 1, eight for 2) and the
    // content. For example 00 02 00 00 00 48 69 is kind 0, length 2, text "Hi".
    switch (kind) {
    case 0: {
        const int32_t length = reader.read<int32_t>(11370, "the text length");
        const uint8_t* text = reader.bytes(length, 11371, "the text");
        if (OnReceiveTextMessage)
            OnReceiveTextMessage(std::string(reinterpret_cast<const char*>(text), size_t(length)));
        break;
    }
    case 1: {
        const int32_t length = reader.read<int32_t>(11372, "the data size");
        // A length of zero reaches the handler as a null pointer; otherwise the data points into
        // the message and must be copied to be kept.
        const uint8_t* data = length > 0 ? reader.bytes(length, 11373, "the data") : nullptr;
        if (OnReceiveBinaryMessage)
            OnReceiveBinaryMessage(data, length);
        break;
    }
    case 2: {
        const int64_t length = reader.read<int64_t>(11374, "the stream size");
        const uint8_t* data = reader.bytes(length, 11374, "the stream");
        if (OnReceiveStreamMessage) {
            TRUVMemoryStream stream;
            stream.Write(data, int32_t(length));
            // Writing leaves the position at the end, so the stream is rewound for the handler. It
            // lives only until the handler returns.
            stream.SetPosition(0);
            OnReceiveStreamMessage(stream);
        }
        break;
    }
    // Unknown kinds are ignored without an error.
    default:
        break;
    }
}

void TRUVDatabase::HandleConnectionLoss(bool serverShutdown)
{
    if (LocalDatabase || !Connected())
        return;
    // 1 stands for a lost connection and 2 for a server shutdown. It is stored before waiting for
    // the lock, so a call ending on another thread can act on it first; actOnLoss then finds
    // nothing pending here.
    lossPending_ = serverShutdown ? 2 : 1;
    std::lock_guard section(networkLock_);
    // Inside a call on this thread the call acts at its end.
    if (callDepth_ == 0)
        actOnLoss();
}

void TRUVDatabase::noticeLoss(bool serverShutdown)
{
    lossPending_ = serverShutdown ? 2 : 1;
    // The lock is recursive, so getting it while callDepth_ is above 0 means that the call runs on
    // this very thread.
    if (networkLock_.try_lock()) {
        const bool insideCall = callDepth_ > 0;
        networkLock_.unlock();
        // The call under way on this thread acts at its end.
        if (insideCall)
            return;
    }
    // A notice from the transport's threads: never acted on there (the
    // manager's lock may be held, the database's calls run on other
    // threads), but on a thread of its own once no call runs.
    std::lock_guard guard(lossThreadsLock_);
    // Counted before the thread starts, under the lock the destructor waits with, so the
    // destructor cannot overlook it.
    ++lossThreads_;
    std::thread([this] {
        {
            std::lock_guard section(networkLock_);
            if (callDepth_ == 0)
                actOnLoss();
        }
        std::lock_guard ended(lossThreadsLock_);
        --lossThreads_;
        // Notified with the lock still held: the waiting destructor cannot go on and destroy the
        // condition variable in the middle of this call.
        lossThreadsEnded_.notify_all();
    }).detach();
}

// Holds networkLock_ with no call under way.
void TRUVDatabase::actOnLoss()
{
    // Taking the value and setting it to 0 in one step makes a notice act once, even if several
    // paths arrive here. It also keeps the Close below from starting the handling again.
    const int pending = lossPending_.exchange(0);
    if (pending == 0 || LocalDatabase || !Connected())
        return;
    const bool serverShutdown = pending == 2;
    try {
        // The kind of loss picks the pair of events; the first runs while the datasets are still
        // open, the second after everything is closed.
        const TNotifyEvent& before = serverShutdown ? BeforeServerShutdown : BeforeConnectionLost;
        if (before)
            before(*this);
        const std::vector<TDataSet*> dataSets = DataSets;
        for (auto it = dataSets.rbegin(); it != dataSets.rend(); ++it) {
            if (!(*it)->Active())
                continue;
            // The server's cursor went with the link: closing sends nothing.
            if (auto* engineSet = dynamic_cast<TRUVDataSet*>(*it))
                if (auto* remote = dynamic_cast<TRUVClientCursor*>(engineSet->Handle()))
                    remote->NotConnected = true;
            (*it)->Close();
        }
        Close();
        const TNotifyEvent& after = serverShutdown ? AfterServerShutdown : AfterConnectionLost;
        if (after)
            after(*this);
    } catch (...) {
        HandleApplicationException(std::current_exception());
    }
}

// --- dispatchers ---

bool TRUVDatabase::DoBeforeInsertRecord(TComponent* sender, const std::string& table, const TFieldValues& values)
{
    // Without a handler the answer stays false and the operation goes on; a handler sets it to
    // true to stop the insert. The other dispatchers that return abort work the same way.
    bool abort = false;
    if (BeforeInsertRecord)
        BeforeInsertRecord(sender, table, values, abort);
    return abort;
}

void TRUVDatabase::DoAfterInsertRecord(TComponent* sender, const std::string& table, const TFieldValues& values)
{
    if (AfterInsertRecord)
        AfterInsertRecord(sender, table, values);
}

bool TRUVDatabase::DoBeforeUpdateRecord(TComponent* sender, const std::string& table,
                                        const TFieldValues& oldValues, const TFieldValues& newValues)
{
    bool abort = false;
    if (BeforeUpdateRecord)
        BeforeUpdateRecord(sender, table, oldValues, newValues, abort);
    return abort;
}

void TRUVDatabase::DoAfterUpdateRecord(TComponent* sender, const std::string& table,
                                       const TFieldValues& oldValues, const TFieldValues& newValues)
{
    if (AfterUpdateRecord)
        AfterUpdateRecord(sender, table, oldValues, newValues);
}

bool TRUVDatabase::DoBeforeDeleteRecord(TComponent* sender, const std::string& table, const TFieldValues& values)
{
    bool abort = false;
    if (BeforeDeleteRecord)
        BeforeDeleteRecord(sender, table, values, abort);
    return abort;
}

void TRUVDatabase::DoAfterDeleteRecord(TComponent* sender, const std::string& table, const TFieldValues& values)
{
    if (AfterDeleteRecord)
        AfterDeleteRecord(sender, table, values);
}

bool TRUVDatabase::DoBeforeExecuteSQL(TRUVQuery* query)
{
    bool abort = false;
    if (BeforeExecuteSQL)
        BeforeExecuteSQL(query, abort);
    return abort;
}

void TRUVDatabase::DoAfterExecuteSQL(TRUVQuery* query)
{
    if (AfterExecuteSQL)
        AfterExecuteSQL(query);
}

void TRUVDatabase::DoError(int32_t errorCode, int32_t nativeError, const std::string& message)
{
    // Only passes the error on; without a handler it ends here, and no exception is raised.
    if (OnError)
        OnError(*this, errorCode, nativeError, message);
}

bool TRUVDatabase::DoProgress(int32_t progress, TRUVDatabaseOperation operation)
{
    bool abort = false;
    if (OnProgress)
        OnProgress(*this, progress, operation, abort);
    return abort;
}

}  // namespace ruv

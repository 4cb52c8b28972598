// The in-process session; see local_session.h.
#include "engine/core/local_session.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/core/database_data.h"
#include "engine/core/disk_database.h"
#include "engine/core/memory_database.h"
#include "engine/core/temporary_database.h"
#include "engine/core/transaction.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>

namespace ruv {

namespace {

// Links a session to the shared object of its database and forwards database-level calls to it. A
// lookup walks the list of open databases, comparing reserved names or file identities, and a miss
// builds a new disk object and lists it. Connecting keeps the object in DatabaseData, while
// password and embedding questions borrow one for a single call through WithTemporaryAttach. The
// list lock spans lookup and creation together, so two threads cannot both miss and list one file
// twice. Those guards nest on one thread, so the lock has to be re-entrant.
std::mutex makerLock;
// Built on first use, so it is ready even when another file's static initialiser registers a
// maker. Use it with makerLock held; an empty function means CreateDatabaseData falls back to
// TRUVDiskDatabaseData.
TRUVLocalSession::DiskDatabaseMaker& Maker()
{
    static TRUVLocalSession::DiskDatabaseMaker maker;
    return maker;
}

// Decided by object type rather than by name, so a disk file that happens to be called MEMORY
// still counts as a disk database.
bool IsProcessDatabase(TRUVDatabaseData* database)
{
    return dynamic_cast<TRUVMemoryDatabaseData*>(database) != nullptr ||
           dynamic_cast<TRUVTemporaryDatabaseData*>(database) != nullptr;
}

// What identifies a database file: its device and inode once it exists,
// else its absolute path with "." and ".." resolved.
std::string FileIdentity(const std::string& fileName)
{
    std::error_code ignored;
    // Purely textual: "/data/./x/../a.db" becomes "/data/a.db", and links are left for stat to
    // follow. A failure lands in the error code instead of raising.
    const std::string normal = std::filesystem::absolute(fileName, ignored).lexically_normal().string();
    struct stat info {};
    // stat follows links, so a link and its target yield the same device and inode. The two
    // prefixes keep an inode identity from ever equalling a path identity.
    if (::stat(normal.c_str(), &info) == 0)
        return "inode:" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return "path:" + normal;
}

// Both identities are computed afresh on each comparison, so names that matched by path before the
// file existed go on matching by inode once it is created. Without the empty checks, two nameless
// databases would count as one file.
bool SameFile(const std::string& a, const std::string& b)
{
    return !a.empty() && !b.empty() && FileIdentity(a) == FileIdentity(b);
}

}  // namespace

std::string DatabaseFileIdentity(const std::string& fileName) { return FileIdentity(fileName); }

void TRUVLocalSession::SetDiskDatabaseMaker(DiskDatabaseMaker maker)
{
    std::lock_guard guard(makerLock);
    Maker() = std::move(maker);
}

TRUVLocalSession::TRUVLocalSession() = default;

TRUVLocalSession::~TRUVLocalSession()
{
    try {
        SetConnected(false);
    } catch (...) {
        // A destructor cannot report; the database object keeps its list.
    }
}

bool TRUVLocalSession::MatchesDatabase(TRUVDatabaseData* database)
{
    if (NamesTemp())
        return AnsiUpperCase(database->DatabaseName) == "TEMP";
    if (NamesMemory())
        return AnsiUpperCase(database->DatabaseName) == "MEMORY";
    return !IsProcessDatabase(database) && SameFile(database->DatabaseName, DatabaseFileName);
}

TRUVDatabaseData* TRUVLocalSession::FindDatabaseData()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    for (TRUVDatabaseData* database : TRUVDatabaseDataList::Snapshot())
        if (MatchesDatabase(database))
            return database;
    return nullptr;
}

TRUVDatabaseData* TRUVLocalSession::CreateDatabaseData()
{
    DiskDatabaseMaker maker;
    {
        std::lock_guard guard(makerLock);
        // Copied out so the maker runs without makerLock; a maker that registered another one
        // would otherwise deadlock.
        maker = Maker();
    }
    // "MEMORY" and "TEMP" are made by the engine's start routine only.
    if (NamesMemory() || NamesTemp())
        throw ERUVException(30040, "Not implemented yet");
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    TRUVDatabaseData* database = maker ? maker(*this) : new TRUVDiskDatabaseData;
    // Later lookups match on this name, so it has to be in place before the list lock is released.
    database->DatabaseName = DatabaseFileName;
    TRUVDatabaseDataList::Add(database);
    return database;
}

TRUVDatabaseData* TRUVLocalSession::FindOrCreateDatabaseData()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    TRUVDatabaseData* database = FindDatabaseData();
    return database != nullptr ? database : CreateDatabaseData();
}

void TRUVLocalSession::SetConnected(bool connected)
{
    // Repeating the current state does nothing, which lets the destructor ask for a disconnect
    // unconditionally.
    if (connected == GetConnected())
        return;
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    if (connected) {
        Transaction.reset();
        DatabaseData = FindOrCreateDatabaseData();
        try {
            DatabaseData->ConnectSession(this);
        } catch (...) {
            // The session must look detached before the object is released: ReleaseIfUnused may
            // free it, and DatabaseData would then dangle.
            TRUVDatabaseData* database = DatabaseData;
            DatabaseData = nullptr;
            database->ReleaseIfUnused();
            throw;
        }
        return;
    }
    if (Transaction) {
        try {
            Transaction->Rollback();
        } catch (...) {
            // Disconnecting goes on: the session's pages go with it.
        }
        // Dropped while the database object is still there, since the transaction was built with a
        // pointer to it.
        Transaction.reset();
    }
    TRUVDatabaseData* database = DatabaseData;
    // Cleared first, so the session counts as detached even if DisconnectSession raises, and keeps
    // no pointer to an object that ReleaseIfUnused may free.
    DatabaseData = nullptr;
    database->DisconnectSession(this);
    database->ReleaseIfUnused();
}

void TRUVLocalSession::CreateDatabase()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    if (FindDatabaseData() != nullptr)
        throw ERUVException(20092, "Cannot create database. Database is already open");
    DatabaseData = CreateDatabaseData();
    // Runs on return and on a raise alike, so a failed creation also detaches the session and
    // gives the object up.
    struct Release {
        TRUVLocalSession& session;
        ~Release()
        {
            TRUVDatabaseData* database = session.DatabaseData;
            session.DatabaseData = nullptr;
            database->ReleaseIfUnused();
        }
    } release{*this};
    DatabaseData->CreateDatabase(this);
}

void TRUVLocalSession::FlushBuffers()
{
    if (DatabaseData == nullptr)
        throw ERUVException(11235, "Nil pointer occured");
    DatabaseData->FlushBuffers();
}

// Leaves DatabaseData set after the call, so GetConnected answers true from then on;
// WithTemporaryAttach is the variant that undoes itself.
void TRUVLocalSession::PermanentAttach()
{
    if (DatabaseData == nullptr)
        DatabaseData = FindOrCreateDatabaseData();
}

double TRUVLocalSession::GetFormatVersion()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    PermanentAttach();
    return DatabaseData->GetFormatVersion(this);
}

int32_t TRUVLocalSession::GetPageCount()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    PermanentAttach();
    return DatabaseData->GetPageCount(this);
}

int32_t TRUVLocalSession::GetFreePageCount()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    PermanentAttach();
    return DatabaseData->GetFreePageCount(this);
}

// Three cases: an attached session just runs the action; a detached one whose database is open
// elsewhere borrows that object; otherwise an object is made for this call and deleted afterwards.
// The list lock is held throughout, so no other session can find the short-lived object.
template <typename Result>
Result TRUVLocalSession::WithTemporaryAttach(const std::function<Result(TRUVDatabaseData&)>& action)
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    if (DatabaseData != nullptr)
        return action(*DatabaseData);
    TRUVDatabaseData* database = FindDatabaseData();
    const bool created = database == nullptr;
    if (created)
        database = CreateDatabaseData();
    DatabaseData = database;
    // Its destructor also runs when the action raises. The pointer is cleared before the delete,
    // and an object that was found rather than made is left alone.
    struct Detach {
        TRUVLocalSession& session;
        TRUVDatabaseData* database;
        bool created;
        ~Detach()
        {
            session.DatabaseData = nullptr;
            if (created)
                delete database;  // leaves the list of open databases
        }
    } detach{*this, database, created};
    return action(*database);
}

bool TRUVLocalSession::IsEncrypted()
{
    return WithTemporaryAttach<bool>([this](TRUVDatabaseData& d) { return d.IsEncrypted(this); });
}

bool TRUVLocalSession::HasPassword()
{
    return WithTemporaryAttach<bool>([this](TRUVDatabaseData& d) { return d.HasPassword(this); });
}

bool TRUVLocalSession::CheckPassword()
{
    return WithTemporaryAttach<bool>([this](TRUVDatabaseData& d) { return d.CheckPassword(this); });
}

bool TRUVLocalSession::DatabaseFileExists()
{
    // The error_code overload turns a failed check into false instead of an exception. No database
    // object is needed for the answer.
    std::error_code ignored;
    return !DatabaseFileName.empty() && std::filesystem::exists(DatabaseFileName, ignored);
}

void TRUVLocalSession::GetTableNames(std::vector<std::string>& names)
{
    DatabaseData = DatabaseData != nullptr ? DatabaseData : FindOrCreateDatabaseData();
    DatabaseData->GetTableNames(names);
}

bool TRUVLocalSession::TableExists(const std::string& name)
{
    DatabaseData = DatabaseData != nullptr ? DatabaseData : FindOrCreateDatabaseData();
    return DatabaseData->TableExists(name);
}

void TRUVLocalSession::AppendDatabaseToFile(const std::string& hostFileName, int32_t)
{
    // The returned true only satisfies the template's Result type and is dropped.
    WithTemporaryAttach<bool>([&](TRUVDatabaseData& d) {
        d.AppendDatabaseToFile(this, hostFileName);
        return true;
    });
}

void TRUVLocalSession::RemoveEmbeddedDatabase()
{
    WithTemporaryAttach<bool>([this](TRUVDatabaseData& d) {
        d.RemoveEmbeddedDatabase(this);
        return true;
    });
}

bool TRUVLocalSession::FileContainsDatabase()
{
    return WithTemporaryAttach<bool>([this](TRUVDatabaseData& d) { return d.FileContainsDatabase(this); });
}

void TRUVLocalSession::StartTransaction()
{
    std::lock_guard guard(TRUVDatabaseDataList::Lock());
    if (DatabaseData == nullptr)
        throw ERUVException(10813, "Nil pointer occured");
    // One transaction at a time: assigning a new one below would destroy the running one.
    if (Transaction)
        throw ERUVException::Fmt(10814, "Transaction already started in database '%s'",
                                 DatabaseData->DatabaseName.c_str());
    if (DatabaseData->DatabaseName == "MEMORY" || DatabaseData->DatabaseName == "TEMP")
        throw ERUVException(10831, "Cannot start transaction. Only disk databases are allowed for this");
    Transaction = std::make_unique<TRUVTransaction>(this, DatabaseData);
}

void TRUVLocalSession::Commit(bool flush)
{
    if (DatabaseData == nullptr)
        throw ERUVException(10815, "Nil pointer occured");
    if (!Transaction)
        throw ERUVException::Fmt(10816, "Transaction is not started in database '%s'",
                                 DatabaseData->DatabaseName.c_str());
    Transaction->Commit(flush);
    TRUVTransaction::Free(Transaction);
}

void TRUVLocalSession::Rollback()
{
    if (DatabaseData == nullptr)
        throw ERUVException(10817, "Nil pointer occured");
    if (!Transaction)
        throw ERUVException::Fmt(10818, "Transaction is not started in database '%s'",
                                 DatabaseData->DatabaseName.c_str());
    // If this raises, Transaction stays set, and a later disconnect tries the rollback again.
    Transaction->Rollback();
    TRUVTransaction::Free(Transaction);
}

void TRUVLocalSession::ReleaseTableLocks()
{
    if (DatabaseData != nullptr)
        DatabaseData->RemoveSessionLocks(SessionID);
}

}  // namespace ruv

// The database component, the shared database managers and the opening of
// a table through them.
#include "legacy/dataset/database.h"

#include "legacy/container/page_file_manager.h"
#include "legacy/container/plain_file_systems.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/lock_order.h"
#include "legacy/storage/plain_files.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>

namespace ruv::legacy {

namespace {

// One lock serves both the list and the contents of the managers in it: their databases, datasets
// and memory store are changed under it. It is taken again by a thread that already holds it, as
// when ConnectDatabase calls GetFileSystem or GetDatabaseManager runs the manager's constructor,
// so the mutex has to allow nested locking.
struct TDatabaseManagerList {
    TRankedMutex lock{TLockRank::DatabaseManagers};
    std::vector<TvelmDatabaseManager*> managers;
};

TDatabaseManagerList& DatabaseManagers()
{
    // Allocated once and not deleted, so a manager that is destroyed while the program shuts down
    // still finds the list and its lock.
    static auto* list = new TDatabaseManagerList;
    return *list;
}

// The memory store of a database: a file asked for that it does not hold
// yet is first copied in from the database's own store.
class TCopyingMemoryStore : public TMemoryPlainFileSystem {
public:
    // The backing store is passed as a function and looked up on each use, so making the memory
    // store does not open the folder or container.
    TCopyingMemoryStore(const std::string& name, std::function<TAbstractPlainFileSystem*()> backing)
        : TMemoryPlainFileSystem(name, 3), backing_(std::move(backing))
    {
    }

    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override
    {
        // A file opened with create skips the copying and does not take over contents from the
        // backing store. A file already open in memory skips it too, as a second copy would
        // overwrite changes made there.
        if (!create && FindOpenFile(name) == nullptr) {
            TAbstractPlainFileSystem* backing = backing_();
            if (backing != nullptr && backing->FileExists(name)) {
                TAbstractFile* copy = TMemoryPlainFileSystem::OpenFile(name, true, exclusive, false);
                TAbstractFile* source = backing->OpenFile(name, false, false, true);
                try {
                    copy->CopyFrom(*source, 0);
                } catch (...) {
                    backing->CloseFile(source);
                    // The half-filled copy has to go: the next OpenFile would find it in memory,
                    // skip the copying and hand out a truncated file.
                    DeleteFile(name);
                    throw;
                }
                backing->CloseFile(source);
            }
        }
        return TMemoryPlainFileSystem::OpenFile(name, create, exclusive, readOnly);
    }

    // Deleting touches only the memory copy: a file held on disk alone has
    // no copy to delete.
    bool DeleteFile(const std::string& name) override
    {
        // False is returned just when the memory store still holds the file after the attempt. A
        // name it does not hold counts as deleted.
        return TMemoryPlainFileSystem::DeleteFile(name) || !TMemoryPlainFileSystem::FileExists(name);
    }

    // Answers for both stores, in line with OpenFile, which can copy in what the backing store
    // has. A file deleted from memory but still present on disk therefore goes on existing here.
    bool FileExists(const std::string& name) override
    {
        if (TMemoryPlainFileSystem::FileExists(name))
            return true;
        TAbstractPlainFileSystem* backing = backing_();
        return backing != nullptr && backing->FileExists(name);
    }

private:
    std::function<TAbstractPlainFileSystem*()> backing_;
};

}  // namespace

bool RegularFileExists(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file counts as one. An empty path, a
    // missing file and a failed stat all give false.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool DirExists(const std::string& path)
{
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsDirectoryName(const std::string& name)
{
    // "./sales" and "C:sales" are directory names, "sales" is a plain database name. The empty
    // name counts as a directory too, so Open tests for it separately before using the name as a
    // folder.
    return name.empty() || name.find_first_of("/\\:") != std::string::npos;
}

// --- TvelmDatabase --------------------------------------------------------------

TvelmDatabase::TvelmDatabase(TComponent* owner) : TComponent(owner)
{
    auto* ownerSession = dynamic_cast<TvelmSession*>(owner);
    session_ = ownerSession != nullptr ? ownerSession : &DefaultSession();
    sessionName_ = session_->SessionName();
    session_->AddDatabase(this);
}

TvelmDatabase::~TvelmDatabase()
{
    destroying_ = true;
    // A destructor must not let an exception out, so a failure to close is dropped and the session
    // still takes the database off its list.
    try {
        Close();
    } catch (...) {
    }
    if (session_ != nullptr)
        session_->RemoveDatabase(this);
}

void TvelmDatabase::CheckInactive() const
{
    if (Connected())
        throw OTblException(kErrDatabaseOpen, Name());
}

void TvelmDatabase::CheckDatabaseName() const
{
    if (databaseName_.empty() && !temporary_)
        throw OTblException(kErrDatabaseNameMissing, Name());
}

void TvelmDatabase::ValidateName(const std::string& name)
{
    if (name.empty() || session_ == nullptr)
        return;
    // Two databases may carry the same name when both share handles. Any other match raises,
    // unless it is a temporary database without references, which gives up the name by being
    // deleted.
    for (int32_t i = 0; i < session_->DatabaseCount(); ++i) {
        TvelmDatabase* other = session_->Databases(i);
        if (other == this || !SameNameIgnoringCase(other->DatabaseName(), name) ||
            (other->HandleShared() && handleShared_))
            continue;
        if (!other->Temporary() || other->ReferenceCount() > 0)
            throw OTblException(kErrDatabaseOpen, Name());
        // The destructor of the other database removes it from the session's list, which makes the
        // loop's index and count stale. The method therefore returns at once.
        delete other;
        return;
    }
}

void TvelmDatabase::SetDatabaseName(const std::string& name)
{
    if (name == databaseName_)
        return;
    // Both checks come before the assignment, so a refused name leaves the old one in place. The
    // connection is checked first because ValidateName may delete another database.
    CheckInactive();
    ValidateName(name);
    databaseName_ = name;
}

void TvelmDatabase::SetDatabaseFileName(const std::string& name)
{
    if (name == databaseFileName_)
        return;
    // Unlike the setters for the folder and the name, this one closes an open database instead of
    // raising. If Close raises, the old file name stays.
    Close();
    databaseFileName_ = name;
    // Folder and file name exclude each other. Open looks at the folder first, so one left over
    // here would win over the new file.
    if (!name.empty())
        directory_.clear();
}

void TvelmDatabase::SetDatabasePath(const std::string& path)
{
    if (path == directory_)
        return;
    CheckInactive();
    if (!path.empty())
        databaseFileName_.clear();
    directory_ = path;
}

void TvelmDatabase::SetInMemory(bool value)
{
    if (value == inMemory_)
        return;
    CheckInactive();
    inMemory_ = value;
}

void TvelmDatabase::SetKeepConnection(bool value)
{
    if (value == keepConnection_)
        return;
    keepConnection_ = value;
    // A database that nobody references was held open by the flag alone, so clearing the flag
    // closes it now. With references left it stays open.
    if (!value && referenceCount_ == 0)
        Close();
}

void TvelmDatabase::SetSessionName(const std::string& name)
{
    // Checked before the names are compared, so a connected database raises even when it is given
    // the name it already has.
    CheckInactive();
    if (name == sessionName_)
        return;
    sessionName_ = name;
    // False lets the name of a session that does not exist yet stand. Open calls CheckSessionName
    // again with true and binds it then.
    if (!destroying_)
        CheckSessionName(false);
}

void TvelmDatabase::CheckSessionName(bool required)
{
    TvelmSessionList& list = TvelmSessionList::Instance();
    TvelmSession* session = required ? list.GetSession(sessionName_) : list.FindSession(sessionName_);
    if (session != nullptr && session != session_) {
        RebindSession(session);
        sessionName_ = session->SessionName();
        // Asks the session to report its removal, which is what brings Notification below into
        // play for a session that is not the owner.
        FreeNotification(session);
        try {
            // The name was checked against the databases of the old session and may be taken in
            // the new one. In that case the database stays with the new session but loses its
            // name, so the clash does not remain in the list.
            ValidateName(databaseName_);
        } catch (...) {
            databaseName_.clear();
            throw;
        }
    }
    if (required && session_ != nullptr)
        session_->SetActive(true);
}

void TvelmDatabase::RebindSession(TvelmSession* session)
{
    if (session == session_)
        return;
    // The database leaves the old session's list before it enters the new one. With a null session
    // it ends up in no list and keeps its last session name.
    if (session_ != nullptr)
        session_->RemoveDatabase(this);
    session_ = session;
    if (session_ != nullptr) {
        session_->AddDatabase(this);
        sessionName_ = session_->SessionName();
    }
}

void TvelmDatabase::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    if (operation != TOperation::opRemove || component == nullptr || component != session_)
        return;
    // The session is going away, so the database is closed and moved to the default session rather
    // than left with a dangling pointer. If the default session itself is going, there is nothing
    // to move to.
    TvelmSession& fallback = DefaultSession();
    if (session_ == &fallback)
        return;
    // A failure to close is dropped because the move to the fallback session has to happen in
    // either case.
    try {
        Close();
    } catch (...) {
    }
    RebindSession(&fallback);
}

void TvelmDatabase::SetConnected(bool value)
{
    if (value == Connected())
        return;
    if (value)
        Open();
    else
        Close();
}

void TvelmDatabase::AcquireHandle()
{
    // The manager may have been made just now and have no database yet. If connecting fails,
    // DisconnectDatabase frees it when nobody else uses it. handle_ is set last, so Connected
    // stays false after a failure.
    TvelmDatabaseManager* manager = GetDatabaseManager(*this);
    try {
        manager->ConnectDatabase(this);
    } catch (...) {
        manager->DisconnectDatabase(this);
        throw;
    }
    handle_ = manager;
    listedByHandle_ = true;
}

void TvelmDatabase::ReleaseHandle()
{
    // DisconnectDatabase may delete the manager, so handle_ is cleared first and the call goes
    // through a local copy. A handle taken over from another database was not registered under
    // this one, so there is nothing to disconnect.
    TvelmDatabaseManager* manager = handle_;
    handle_ = nullptr;
    if (manager != nullptr && listedByHandle_)
        manager->DisconnectDatabase(this);
    listedByHandle_ = false;
}

void TvelmDatabase::Open()
{
    if (Connected())
        return;
    CheckDatabaseName();
    // Has to come before the session is used or locked below, since it may bind the database to a
    // different session.
    CheckSessionName(true);
    if (handleShared_)
        if (TvelmDatabaseManager* shared = session_->FindSharedHandle(databaseName_)) {
            // The shared manager does not list this database, and listedByHandle_ records that so
            // that ReleaseHandle leaves the manager alone.
            handle_ = shared;
            listedByHandle_ = false;
            return;
        }
    TSessionLock lock(*session_);
    // A database name that looks like a path doubles as the folder: "./sales" opens the folder
    // ./sales, while "sales" leaves directory_ as it was.
    if (!databaseName_.empty() && IsDirectoryName(databaseName_))
        directory_ = databaseName_;
    if (!directory_.empty()) {
        if (!DirExists(directory_))
            throw ELegacyError("TvelmDatabase.Open - Directory \"" + directory_ + "\" doesn't exist.");
        AcquireHandle();
        return;
    }
    if (!databaseFileName_.empty()) {
        // A read-only database never makes a file: a missing one is a store
        // that cannot be opened.
        if (!readOnly_ && ((!inMemory_ && !RegularFileExists(databaseFileName_)) || (inMemory_ && !Exists())))
            CreateDatabase(databaseFileName_);
        AcquireHandle();
        // Asked after AcquireHandle, so that Encrypted can consult the open container and not just
        // the file header. A password given for an unencrypted container is dropped.
        if (!Encrypted())
            password_.clear();
        // ConnectDatabase does not raise when the container fails to open, so the store is asked
        // for again here. ReleaseHandle then returns the database to the closed state, and a later
        // Open can try with another password.
        if (handle_->GetFileSystem(2) == nullptr) {
            ReleaseHandle();
            throw ELegacyError("TvelmDatabase.Open - Invalid password or corrupted database file.");
        }
        return;
    }
    AcquireHandle();
}

void TvelmDatabase::Close()
{
    // Closing a dataset can lead back here through the session. closing_ stops that second entry,
    // and TvelmTableConnection::Close reads it through Closing.
    if (!Connected() || closing_)
        return;
    closing_ = true;
    try {
        // Loops over a reversed copy because each dataset that closes detaches itself and so
        // changes datasets_.
        for (TvelmDatasetLink* dataset : std::vector<TvelmDatasetLink*>(datasets_.rbegin(), datasets_.rend())) {
            if (dataset->DatasetActive())
                dataset->CloseDataset();
            // Needed for datasets that were attached but not active. For one that has already
            // detached itself it does nothing.
            DetachDataset(dataset);
        }
    } catch (...) {
        // When a dataset fails to close, the database stays connected with the remaining datasets
        // attached, and Close can be called again.
        closing_ = false;
        throw;
    }
    closing_ = false;
    ReleaseHandle();
    referenceCount_ = 0;
}

bool TvelmDatabase::Encrypted() const
{
    if (databaseFileName_.empty())
        return false;
    if (Connected()) {
        auto* store = dynamic_cast<TVSFSPlainFileSystem*>(TPFSManager::Instance().FindPFSHandle(databaseFileName_, 2));
        if (store != nullptr)
            return store->Container().IsEncrypted();
    }
    // Closed, or the container would not open: its header says.
    if (!RegularFileExists(databaseFileName_))
        return false;
    try {
        // A header that cannot be read raises, and that is reported as not encrypted.
        return IsVSFSEncrypted(databaseFileName_);
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<std::string> TvelmDatabase::GetTableNames()
{
    if (!Connected())
        Open();
    return handle_->GetTableNames();
}

void TvelmDatabase::CreateDatabase()
{
    if (databaseFileName_.empty())
        throw ELegacyError("DatabaseFileName property is blank.");
    if (Connected())
        throw ELegacyError("CreateDatabase error. Database is connected.");
    // The manager is borrowed without connecting this database to it, which is why the password is
    // passed along explicitly.
    TvelmDatabaseManager* manager = GetDatabaseManager(*this);
    try {
        manager->CreateDatabase(password_);
    } catch (...) {
        manager->DisconnectDatabase(this);
        throw;
    }
    // There is no entry to remove here. The call is made for its second step, which frees the
    // manager if it was made just for this.
    manager->DisconnectDatabase(this);
}

void TvelmDatabase::CreateDatabase(const std::string& fileName)
{
    // Open passes databaseFileName_ itself, so this can be an assignment to itself, which
    // std::string allows.
    databaseFileName_ = fileName;
    CreateDatabase();
}

bool TvelmDatabase::Exists() const
{
    if (Connected())
        return handle_->Exists();
    if (!directory_.empty())
        return DirExists(directory_);
    // A container in memory has no file to look for. It exists as long as TPFSManager holds it
    // under its name.
    if (inMemory_)
        return TPFSManager::Instance().FindPFSHandle(databaseFileName_, 2) != nullptr;
    return RegularFileExists(databaseFileName_);
}

void TvelmDatabase::AttachDataset(TvelmDatasetLink* dataset)
{
    // Attaching a dataset twice keeps one entry, so a single DetachDataset is enough.
    if (std::find(datasets_.begin(), datasets_.end(), dataset) == datasets_.end())
        datasets_.push_back(dataset);
}

void TvelmDatabase::DetachDataset(TvelmDatasetLink* dataset)
{
    datasets_.erase(std::remove(datasets_.begin(), datasets_.end(), dataset), datasets_.end());
}

// --- TvelmDatabaseManager ----------------------------------------------------------

TvelmDatabaseManager* GetDatabaseManager(TvelmDatabase& database)
{
    TDatabaseManagerList& list = DatabaseManagers();
    std::lock_guard guard(list.lock);
    // The folder takes precedence over the file name as the search key. Matches compares the key
    // with the manager's path and with the names of its connected databases.
    const std::string& key = database.DatabasePath().empty() ? database.DatabaseFileName() : database.DatabasePath();
    for (auto it = list.managers.rbegin(); it != list.managers.rend(); ++it)
        if ((*it)->Matches(key))
            return *it;
    // The constructor enters the new manager in the list. Nobody holds it yet, so the caller has
    // to connect a database or call DisconnectDatabase, or it stays in the list unused.
    return new TvelmDatabaseManager(database);
}

int32_t DatabaseManagerCount()
{
    TDatabaseManagerList& list = DatabaseManagers();
    std::lock_guard guard(list.lock);
    return static_cast<int32_t>(list.managers.size());
}

TvelmDatabaseManager::TvelmDatabaseManager(TvelmDatabase& database)
{
    // A file name selects the container store, mode 2; without one the manager stands for a
    // folder, mode 1.
    if (!database.DatabaseFileName().empty()) {
        path_ = database.DatabaseFileName();
        singleFile_ = true;
        storeMode_ = 2;
        fileMode_ = database.DatabaseFileMode();
    } else {
        path_ = database.DatabasePath();
        storeMode_ = 1;
    }
    TDatabaseManagerList& list = DatabaseManagers();
    {
        std::lock_guard guard(list.lock);
        list.managers.push_back(this);
    }
    // ConnectDatabase sets these modes again from the first database, but creating a container
    // works without connecting, and then the values taken here are the ones that count.
    readOnly_ = database.ReadOnly();
    inMemory_ = database.InMemory();
    if (database.Session() != nullptr)
        sessionHandle_ = database.Session()->MakeCurrent();
}

TvelmDatabaseManager::~TvelmDatabaseManager()
{
    TDatabaseManagerList& list = DatabaseManagers();
    std::lock_guard guard(list.lock);
    // The memory store fetches its files through this manager's container, so it goes before the
    // container is released.
    memoryStore_.reset();
    // A container in memory is not released here. Its contents stay with TPFSManager, where a
    // later Exists or Open can find them by name.
    if (singleFile_ && !inMemory_) {
        TPFSManager& files = TPFSManager::Instance();
        files.ReleaseVSFS(path_);
    }
    list.managers.erase(std::remove(list.managers.begin(), list.managers.end(), this), list.managers.end());
}

bool TvelmDatabaseManager::Matches(const std::string& path) const
{
    // File and folder names match with their case, as Linux names do;
    // database names without it.
    if (path_ == path)
        return true;
    return std::any_of(databases_.begin(), databases_.end(),
                       [&path](const TvelmDatabase* held) { return SameNameIgnoringCase(held->DatabaseName(), path); });
}

std::string TvelmDatabaseManager::FirstPassword() const
{
    // The container is opened with the password of the database that connected first. With no
    // database connected the password is empty.
    return databases_.empty() ? std::string() : databases_.front()->Password();
}

void TvelmDatabaseManager::ConnectDatabase(TvelmDatabase* database)
{
    std::lock_guard guard(DatabaseManagers().lock);
    // The first database to connect sets the modes of the manager. Later ones have to agree on the
    // in-memory mode and take over read-only from the manager.
    if (databases_.empty()) {
        readOnly_ = database->ReadOnly();
        inMemory_ = database->InMemory();
        fileMode_ = database->DatabaseFileMode();
        // Listed before the store is opened, because GetFileSystem takes the password from the
        // first database in the list.
        databases_.push_back(database);
        // The open fails later (Open asks for the store again) when the
        // container does not open: a wrong password, a damaged file.
        if (singleFile_ && !inMemory_ && GetFileSystem(2) == nullptr)
            databases_.clear();
        if (readOnly_)
            database->SetReadOnly(true);
        return;
    }
    if (std::find(databases_.begin(), databases_.end(), database) != databases_.end())
        return;
    if (readOnly_)
        database->SetReadOnly(true);
    if (database->InMemory() != inMemory_)
        throw ELegacyError("TvelmDatabaseManager.ConnectDatabase - database is already open with other in-memory "
                           "mode value.");
    databases_.push_back(database);
}

void TvelmDatabaseManager::DisconnectDatabase(TvelmDatabase* database)
{
    {
        std::lock_guard guard(DatabaseManagers().lock);
        databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
    }
    // May delete this manager, so neither this method nor its caller may touch it afterwards.
    FreeIfUnused();
}

void TvelmDatabaseManager::AddDataset(TvelmDatasetLink* dataset)
{
    std::lock_guard guard(DatabaseManagers().lock);
    // Read-only passes both ways: a read-only manager makes the dataset read-only, and a read-only
    // first dataset does the same to the manager, and so to the datasets after it.
    if (readOnly_)
        dataset->SetReadOnly(true);
    if (datasets_.empty()) {
        if (dataset->ReadOnly())
            readOnly_ = true;
        // For a folder the first dataset picks the store: mode 3 when it is in memory, else 1. A
        // container keeps mode 2, and later datasets do not change the choice.
        if (!singleFile_) {
            inMemory_ = dataset->InMemory();
            storeMode_ = inMemory_ ? 3 : 1;
        }
    }
    datasets_.push_back(dataset);
}

void TvelmDatabaseManager::RemoveDataset(TvelmDatasetLink* dataset)
{
    {
        std::lock_guard guard(DatabaseManagers().lock);
        const auto it = std::find(datasets_.begin(), datasets_.end(), dataset);
        if (it == datasets_.end())
            return;
        // Removes one entry. AddDataset does not filter duplicates, so each call of it needs its
        // own RemoveDataset.
        datasets_.erase(it);
    }
    FreeIfUnused();
}

void TvelmDatabaseManager::FreeIfUnused()
{
    bool unused = false;
    {
        std::lock_guard guard(DatabaseManagers().lock);
        unused = databases_.empty() && datasets_.empty();
    }
    if (unused)
        delete this;
}

int32_t TvelmDatabaseManager::DatabaseCount() const
{
    std::lock_guard guard(DatabaseManagers().lock);
    return static_cast<int32_t>(databases_.size());
}

int32_t TvelmDatabaseManager::DatasetCount() const
{
    std::lock_guard guard(DatabaseManagers().lock);
    return static_cast<int32_t>(datasets_.size());
}

TAbstractPlainFileSystem* TvelmDatabaseManager::GetFileSystem(uint8_t mode)
{
    std::lock_guard guard(DatabaseManagers().lock);
    // Mode 0 stands for the manager's own store. A request for mode 3 on an in-memory container
    // also becomes 2, since its files are in memory already and need no second copy.
    if (mode == 0 || (mode == 3 && inMemory_ && storeMode_ == 2))
        mode = storeMode_;
    if (mode == 3) {
        if (memoryStore_ == nullptr) {
            // The files come from the folder or the container on disk.
            const uint8_t backingMode = singleFile_ ? 2 : 1;
            // The backing mode is given as 1 or 2 and not as 0, because for a folder with
            // in-memory datasets 0 resolves to 3 and would lead back to this memory store.
            // Capturing this is sound since the manager owns the store.
            memoryStore_ = std::make_unique<TCopyingMemoryStore>(
                path_, [this, backingMode] { return GetFileSystem(backingMode); });
        }
        return memoryStore_.get();
    }
    return TPFSManager::Instance().GetPFSHandle(path_, FirstPassword(), mode, readOnly_, inMemory_, FileModeNumber());
}

void TvelmDatabaseManager::SaveToDisk(const std::string& name)
{
    TAbstractFile* source = nullptr;
    {
        std::lock_guard guard(DatabaseManagers().lock);
        source = memoryStore_ != nullptr ? memoryStore_->FindOpenFile(name) : nullptr;
    }
    if (source == nullptr)
        throw ELegacyError("TvelmDatabaseManager.SaveToDisk - the file " + name + " is not in memory.");
    // Asks for the disk store by number, as mode 0 could return the memory store that is being
    // saved.
    TAbstractPlainFileSystem* own = GetFileSystem(singleFile_ ? 2 : 1);
    if (own == nullptr)
        throw ELegacyError("TvelmDatabaseManager.SaveToDisk - the database " + path_ + " cannot be opened.");
    // The memory file is the table's own open file: its position is kept.
    const std::string fresh = name + ".new";
    const int64_t position = source->GetPosition();
    TAbstractFile* copy = nullptr;
    try {
        // A copy left by an earlier save that was cut short is removed. For "orders.dat" its name
        // is "orders.dat.new".
        if (own->FileExists(fresh))
            own->DeleteFile(fresh);
        copy = own->OpenFile(fresh, true, false, false);
        if (source->GetSize() > 0)
            copy->CopyFrom(*source, 0);
        copy->Flush();
        own->CloseFile(copy);
        // Tells the handler below that the copy is closed already, so a failure in the rename does
        // not close it twice.
        copy = nullptr;
        source->SetPosition(position);
        // The rename comes after the copy is complete, flushed and closed. Until then the old file
        // stands untouched under its name.
        ReplaceFileByRename(*own, name, fresh, "TvelmDatabaseManager.SaveToDisk");
    } catch (...) {
        source->SetPosition(position);
        if (copy != nullptr)
            own->CloseFile(copy);
        // A failure while cleaning up is dropped so that the caller receives the failure that
        // stopped the save.
        try {
            if (own->FileExists(fresh))
                own->DeleteFile(fresh);
        } catch (...) {
        }
        throw;
    }
}

std::vector<std::string> TvelmDatabaseManager::GetTableNames()
{
    TAbstractPlainFileSystem* store = GetFileSystem(0);
    if (store == nullptr)
        return {};
    std::vector<std::string> names;
    // Taken by value because the extension is cut off in place: "Orders.DAT" has 10 characters and
    // becomes "Orders" with 6. A name that comes without the extension passes unchanged.
    for (std::string name : store->GetFileNames(".dat")) {
        // The memory store gives its names whole.
        if (name.size() >= 4 && LowerAscii(name.substr(name.size() - 4)) == ".dat")
            name.resize(name.size() - 4);
        names.push_back(std::move(name));
    }
    return names;
}

void TvelmDatabaseManager::CreateDatabase(const std::string& password)
{
    if (DatasetCount() != 0)
        throw ELegacyError("TvelmDatabaseManager.CreateDatabase - Some datasets are connected.");
    if (!singleFile_)
        return;
    // Made absolute first because a bare name such as "sales.bin" has an empty parent path, which
    // DirExists would reject.
    const std::filesystem::path full = std::filesystem::absolute(path_);
    const std::string directory = full.parent_path().string();
    if (!DirExists(directory))
        throw ELegacyError("TvelmDatabaseManager.CreateDatabase - Cannot create database file \"" + path_ +
                           "\" as the directory \"" + directory + "\" does not exist");
    if (!TPFSManager::Instance().CreateVSFS(path_, password, inMemory_, FileModeNumber()))
        throw ELegacyError("TvelmDatabaseManager.CreateDatabase - Cannot create database file \"" + path_ + "\"");
}

bool TvelmDatabaseManager::Exists()
{
    if (singleFile_)
        return inMemory_ ? GetFileSystem(2) != nullptr : RegularFileExists(path_);
    // A folder database in memory needs no folder, so it counts as existing without a look at the
    // disk.
    return inMemory_ || DirExists(path_);
}

// --- TvelmTableConnection ------------------------------------------------------------

TvelmTableConnection::~TvelmTableConnection()
{
    try {
        Close();
    } catch (...) {
    }
}

int32_t TvelmTableConnection::Open()
{
    if (table_ != nullptr)
        return 0;
    TvelmSession* session = TvelmSessionList::Instance().GetSession(SessionName);
    TSessionLock lock(*session);
    TvelmDatabase* database = session->OpenDatabase(DatabaseName, DatabaseFileName, nullptr);
    database->AttachDataset(this);
    TvelmDatabaseManager* manager = database->Handle();
    // Has to come before ConnectDataset: it may turn this dataset read-only and settles which
    // store the table's files come from.
    manager->AddDataset(this);
    TvelmDataManager* table = nullptr;
    // Takes the steps back in reverse order. The data manager is freed just when no other dataset
    // uses it, and table is still null if getting it was what failed. The database is given back
    // last because the session may close it then.
    const auto undo = [&] {
        if (table != nullptr && table->DatasetCount() == 0)
            otFreeDataManager(table);
        manager->RemoveDataset(this);
        database->DetachDataset(this);
        session->CloseDatabase(database);
    };
    int32_t result = 0;
    try {
        table = otGetDataManager(TableName, manager);
        result = table->ConnectDataset(*this);
    } catch (...) {
        undo();
        throw;
    }
    if (result != 0) {
        undo();
        return result;
    }
    // The members are set after everything has succeeded. Until then DatasetActive is false and
    // Close does nothing, so undo alone is responsible for the cleanup.
    session_ = session;
    database_ = database;
    manager_ = manager;
    table_ = table;
    return 0;
}

void TvelmTableConnection::WithIdleTable(const std::string& busyMessage,
                                         const std::function<void(TvelmDataManager&)>& use)
{
    TvelmSession* session = TvelmSessionList::Instance().GetSession(SessionName);
    TSessionLock lock(*session);
    TvelmDatabase* database = session->OpenDatabase(DatabaseName, DatabaseFileName, nullptr);
    TvelmDatabaseManager* manager = database->Handle();
    // The failure is kept until the database has been given back to the session, then raised
    // again.
    std::exception_ptr failure;
    try {
        TvelmDataManager* table = otGetDataManager(TableName, manager);
        // Thrown outside the inner try, so a data manager that other datasets are using is not
        // freed.
        if (table->DatasetCount() > 0)
            throw ELegacyError(busyMessage + TableName);
        try {
            use(*table);
        } catch (...) {
            // The data manager is freed after a failure as well, so it does not stay behind with a
            // state that use left half changed.
            otFreeDataManager(table);
            throw;
        }
        otFreeDataManager(table);
    } catch (...) {
        failure = std::current_exception();
    }
    session->CloseDatabase(database);
    if (failure)
        std::rethrow_exception(failure);
}

void TvelmTableConnection::Close()
{
    if (table_ == nullptr)
        return;
    TSessionLock lock(*session_);
    std::exception_ptr failure;
    TvelmDataManager* table = table_;
    // Cleared before anything can fail, so DatasetActive turns false and a nested or repeated
    // Close returns at once.
    table_ = nullptr;
    try {
        table->DisconnectDataset(*this);
    } catch (...) {
        failure = std::current_exception();
    }
    manager_->RemoveDataset(this);
    database_->DetachDataset(this);
    // When the database is closing its datasets itself, it releases its own handle afterwards.
    // Going through the session here would lead back into that running Close.
    if (!database_->Closing())
        session_->CloseDatabase(database_);
    manager_ = nullptr;
    database_ = nullptr;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace ruv::legacy

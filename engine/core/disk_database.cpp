// The shared object of one database file; see disk_database.h.
#include "engine/core/disk_database.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/disk_table.h"
#include "engine/core/index_manager.h"
#include "engine/core/session_base.h"
#include "engine/core/table_data.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/system_files.h"
#include "engine/storage/table_locks.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace ruv {

namespace {

// Upper bound on sessions in both modes. An exclusive opening is limited by this number alone; a
// shared one by the smaller of it and the file's slot count, so a file made with 2 slots stops at
// 2.
constexpr int32_t SessionLimit = 1000000;

}  // namespace

TRUVDiskDatabaseData::TRUVDiskDatabaseData() = default;

TRUVDiskDatabaseData::~TRUVDiskDatabaseData()
{
    // Owners close the file first (CheckCanDestroy); a destructor that finds
    // it open still closes it rather than leave the handle behind.
    try {
        // No session is left to name here, so the close gets null and drops temporary indexes
        // under ID -2. The close rethrows its first failure, and an exception leaving a destructor
        // would end the process, hence the catch-all.
        if (pageManager_)
            CloseDatabaseFile(nullptr);
    } catch (...) {
    }
}

// The page store pointer doubles as the "file is open" mark: OpenDatabaseFile sets it only after
// every part has opened, and CloseDatabaseFile resets it even when a step fails.
void TRUVDiskDatabaseData::CheckCanDestroy() const
{
    if (pageManager_)
        throw ERUVException(10499, "Error - database file is not closed");
}

// Must run before a page store is built from LockParams and CryptoInfo, since both are handed over
// at that point. The crypto settings are cloned, so this object keeps its own copy after the
// session is gone.
void TRUVDiskDatabaseData::TakeSessionSettings(TRUVBaseSession* session)
{
    LockParams.RetryCount = session->RetryCount;
    LockParams.Delay = session->Delay;
    CryptoInfo = session->CryptoInfo.Clone();
}

// Builds every part in a local and moves them into the members only at the end. A throw halfway,
// such as a wrong key or a damaged directory, therefore leaves the members as they were, and
// IsOpen still answers false.
void TRUVDiskDatabaseData::OpenDatabaseFile(TRUVBaseSession* session)
{
    TakeSessionSettings(session);
    if (pageManager_)
        throw ERUVException::Fmt(10498, "Error - database file %s is in use.", DatabaseName.c_str());
    auto pages = std::make_unique<TRUVDiskPageManager>(LockParams);
    pages->CryptoInfo = CryptoInfo.Clone();
    bool readOnly = session->ReadOnly;
    pages->OpenDatabaseFile(DatabaseName, readOnly, false, session->Exclusive);
    session->ReadOnly = readOnly;
    // From here on the algorithm and mode are those the page store holds after the open, not those
    // the session asked for; a plain file gets mode 0 as well. ConnectSession clones this result
    // into each session it admits.
    CryptoInfo.CryptoAlgorithm = pages->CryptoInfo.CryptoAlgorithm;
    CryptoInfo.CryptoMode = pages->CryptoInfo.CryptoAlgorithm == 0 ? 0 : pages->CryptoInfo.CryptoMode;
    auto directory = std::make_unique<TRUVSystemDirectory>(pages.get());
    directory->LoadDirectory();
    auto sessions = std::make_unique<TRUVActiveSessionsFile>(pages.get(), LockParams);
    sessions->OpenFile(directory->FindEntry(DirectoryKindActiveSessions));
    auto tables = std::make_unique<TRUVTableListFile>(pages.get());
    tables->OpenFile(directory->FindEntry(DirectoryKindTableList));
    auto locks = std::make_unique<TRUVTableLocksManager>(pages.get());
    MaxSessionCount = sessions->SlotCount();
    PageSize = pages->Header.PageSize;
    ExtentPageCount = pages->Header.ExtentPageCount;
    RandomSearchRetryCount = session->RandomSearchRetryCount;
    exclusive_ = session->Exclusive;
    // Taken before the move below, which empties the local. The directory, sessions file, table
    // list and lock manager were all given this same raw pointer, so the page store has to outlive
    // them.
    PageManager = pages.get();
    pageManager_ = std::move(pages);
    directory_ = std::move(directory);
    sessionsFile_ = std::move(sessions);
    tableList_ = std::move(tables);
    locks_ = std::move(locks);
}

// Runs every step even if an earlier one fails, keeps the first failure and rethrows it once the
// object is fully closed. The order matters: the helpers that point into the page store go first,
// then the temporary indexes, then the file itself. Parts that were not opened are skipped.
void TRUVDiskDatabaseData::CloseDatabaseFile(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    std::exception_ptr failure;
    try {
        // A complaint from the lock manager is remembered but does not stop the close; otherwise
        // the file handle would stay open.
        if (locks_)
            locks_->CheckCanDestroy();
    } catch (...) {
        failure = std::current_exception();
    }
    locks_.reset();
    sessionsFile_.reset();
    tableList_.reset();
    directory_.reset();
    const int32_t sessionID = session != nullptr ? session->SessionID : -2;
    // Done while the page store is still open, because the index managers belong to tables whose
    // pages live in it. One table's failure does not keep the others from being handled.
    for (const auto& table : Tables)
        if (table->IndexManager) {
            try {
                table->IndexManager->DropTemporaryIndexes(sessionID);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    if (pageManager_) {
        try {
            pageManager_->CloseDatabase();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // Cleared together with the owner, so base-class users of the raw pointer see null instead of
    // a freed page store.
    PageManager = nullptr;
    pageManager_.reset();
    if (failure)
        std::rethrow_exception(failure);
}

// Finds the smallest ID from 1 that no listed session holds. The list is not sorted, so each hit
// raises the candidate and restarts the scan. With IDs 2, 1 listed: 1 is found at the second
// place, 2 then at the first, and a full pass without 3 returns 3. With only 2 listed it returns
// 1.
int32_t TRUVDiskDatabaseData::NextFreeSessionID()
{
    std::lock_guard guard(Lock());
    int32_t id = 1;
    for (size_t i = 0; i < Sessions.size();) {
        if (Sessions[i]->SessionID == id) {
            ++id;
            i = 0;
        } else {
            ++i;
        }
    }
    return id;
}

// Works because a shared session's ID is its slot number. If this opening holds slots 0 and 1,
// only the remaining slots are probed, and the first one found taken answers true. A closed file
// answers false.
bool TRUVDiskDatabaseData::OthersConnected()
{
    std::lock_guard guard(Lock());
    if (exclusive_ || !sessionsFile_)
        return false;
    for (int32_t slot = 0; slot < sessionsFile_->SlotCount(); ++slot) {
        const bool ours = std::any_of(Sessions.begin(), Sessions.end(),
                                      [slot](const TRUVBaseSession* session) { return session->SessionID == slot; });
        if (!ours && sessionsFile_->SlotTaken(slot))
            return true;
    }
    return false;
}

void TRUVDiskDatabaseData::ConnectSession(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    // Remembered so that a refusal closes the file only if this call opened it; sessions already
    // connected keep theirs. The open itself stands outside the try block, since a failed open
    // leaves nothing to undo.
    const bool openedHere = !pageManager_;
    if (openedHere)
        OpenDatabaseFile(session);
    bool slotTaken = false;
    int32_t sessionID = -1;
    try {
        if (exclusive_) {
            sessionID = NextFreeSessionID();
        } else {
            // The flag is set only after the call returns, so the cleanup does not give back a
            // slot that was not obtained.
            sessionID = sessionsFile_->ConnectSession();
            slotTaken = true;
        }
        const int32_t limit = exclusive_ ? SessionLimit : std::min(sessionsFile_->SlotCount(), SessionLimit);
        // The session's own options are replaced by what the file really has: a session that asked
        // for another page size or slot count sees the file's values from here on.
        session->MaxSessionCount = sessionsFile_->SlotCount();
        session->PageSize = pageManager_->Header.PageSize;
        session->ExtentPageCount = pageManager_->Header.ExtentPageCount;
        session->CryptoInfo = CryptoInfo.Clone();
        if (static_cast<int64_t>(Sessions.size()) >= limit)
            throw ERUVException::Fmt(10843,
                                     "Cannot connect session, maximum number of connections exceeded. "
                                     "MaxSessionCount = %d",
                                     static_cast<int>(limit));
        // Exclusive IDs start at 1, so an ID equal to the limit is still accepted.
        if (limit < sessionID)
            throw ERUVException::Fmt(11334,
                                     "Cannot connect session, maximum number of connections exceeded. "
                                     "MaxSessionCount = %d",
                                     static_cast<int>(limit));
        // Left until all checks have passed, so a session refused by them is not in the list and
        // keeps its previous ID.
        session->SessionID = sessionID;
        Sessions.push_back(session);
    } catch (...) {
        // A refused session leaves no slot taken and no file opened for it.
        if (slotTaken) {
            // Failures while undoing are swallowed so that the caller gets the original reason for
            // the refusal from the final rethrow.
            try {
                sessionsFile_->DisconnectSession(sessionID);
            } catch (...) {
            }
        }
        if (openedHere) {
            try {
                CloseDatabaseFile(session);
            } catch (...) {
            }
        }
        throw;
    }
}

// A session that is not listed is ignored, so a second disconnect does no harm to the slot or the
// file.
void TRUVDiskDatabaseData::DisconnectSession(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    const auto at = std::find(Sessions.begin(), Sessions.end(), session);
    if (at == Sessions.end())
        return;
    Sessions.erase(at);
    // A session that leaves takes its table and record locks along (an
    // edit it never finished would otherwise keep its record locked).
    if (locks_) {
        try {
            // Comes before the slot is given back: the slot number is the session ID, and the next
            // session to get it would otherwise meet locks under its own number. An error here is
            // swallowed so that the slot is still released.
            locks_->RemoveSessionLocks(session->SessionID);
        } catch (...) {
        }
    }
    // Only shared sessions hold a slot in the file; exclusive IDs exist in memory alone.
    if (pageManager_ && !exclusive_)
        sessionsFile_->DisconnectSession(session->SessionID);
    if (Sessions.empty())
        CloseDatabaseFile(session);
}

void TRUVDiskDatabaseData::ReleaseIfUnused()
{
    {
        // The inner block ends the guard before the delete, because the mutex it holds is a member
        // of the object being freed. The object must come from new, and the caller must not touch
        // it after this call.
        std::lock_guard guard(Lock());
        if (!Sessions.empty())
            return;
    }
    delete this;  // leaves the list of open databases
}

// Needs an open file. The critical section keeps out this process's threads, while the Tables byte
// keeps out other processes; the byte is given back whether or not the action throws.
void TRUVDiskDatabaseData::UnderTablesByte(int32_t lockError, int32_t unlockError,
                                           const std::function<void()>& action)
{
    std::lock_guard guard(Lock());
    if (!RetryUntil(LockParams, [&] { return pageManager_->LockTables(); }))
        throw ERUVException::Fmt(lockError, "Error locking Tables in database '%s'", DatabaseName.c_str());
    std::exception_ptr failure;
    try {
        action();
    } catch (...) {
        failure = std::current_exception();
    }
    // The unlock stands first in the condition so that it runs on both paths. Its own failure is
    // reported only when the action succeeded; otherwise the action's error is the one passed on.
    if (!pageManager_->UnlockTables() && !failure)
        throw ERUVException::Fmt(unlockError, "Error unlocking Tables in database '%s'", DatabaseName.c_str());
    if (failure)
        std::rethrow_exception(failure);
}

void TRUVDiskDatabaseData::GetTableNames(std::vector<std::string>& names)
{
    UnderTablesByte(10612, 10613, [&] { tableList_->GetTableNames(names); });
}

bool TRUVDiskDatabaseData::TableExists(const std::string& name)
{
    bool exists = false;
    UnderTablesByte(10614, 10615, [&] { exists = tableList_->TableExists(name); });
    return exists;
}

// Works on a local page store and leaves this object closed: the new file is opened later by the
// first session that connects.
void TRUVDiskDatabaseData::CreateDatabase(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    TakeSessionSettings(session);
    MaxSessionCount = session->MaxSessionCount;
    PageSize = session->PageSize;
    ExtentPageCount = session->ExtentPageCount;
    RandomSearchRetryCount = session->RandomSearchRetryCount;
    auto pages = std::make_unique<TRUVDiskPageManager>(LockParams);
    pages->CryptoInfo = CryptoInfo.Clone();
    // Closes the file on every way out, including a throw. It is declared after the page store and
    // before the directory, sessions and table list, so those are destroyed first and the store is
    // still alive when the close runs.
    struct Close {
        TRUVDiskPageManager& pages;
        ~Close()
        {
            try {
                pages.CloseDatabase();
            } catch (...) {
            }
        }
    } close{*pages};
    // Both sizes are narrowed to 16 bits, so they must not exceed 65535.
    pages->CreateDatabaseFile(DatabaseName, static_cast<uint16_t>(PageSize),
                              static_cast<uint16_t>(ExtentPageCount));
    TRUVSystemDirectory directory(pages.get());
    directory.CreateDirectory();
    TRUVActiveSessionsFile sessions(pages.get(), LockParams);
    // The order of creation decides the page numbers: in a new file the directory is at page 3,
    // the sessions file at 4 and the table list at 5. Readers go by the directory entries, not by
    // these positions.
    const int32_t sessionsPage = sessions.CreateFile(MaxSessionCount);
    TRUVTableListFile tables(pages.get());
    const int32_t tablesPage = tables.CreateFile();
    directory.AddEntry(DirectoryKindTableList, tablesPage);
    directory.AddEntry(DirectoryKindActiveSessions, sessionsPage);
    directory.SaveDirectory();
    pages->ApplyChanges(-2);
    pages->Flush();
}

// The database owns the returned object through its table list; the caller must not delete it.
TRUVTableData* TRUVDiskDatabaseData::CreateTableData(TRUVCursor* cursor)
{
    std::lock_guard guard(Lock());
    if (!pageManager_)
        throw ERUVException(10523, "Nil pointer occured");
    auto table = std::make_unique<TRUVDiskTableData>(this);
    table->TableName = CursorTableName(cursor);
    return AddTableData(std::move(table));
}

void TRUVDiskDatabaseData::WithTableList(int32_t lockError, int32_t unlockError,
                                         const std::function<void(TRUVTableListFile&)>& action)
{
    // Held across the null check and the action, so another thread cannot close the file in
    // between. UnderTablesByte takes the same lock again, which a re-entrant mutex allows.
    std::lock_guard guard(Lock());
    if (!tableList_)
        throw ERUVException(10523, "Nil pointer occured");
    UnderTablesByte(lockError, unlockError, [&] { action(*tableList_); });
}

void TRUVDiskDatabaseData::FlushBuffers()
{
    if (pageManager_)
        pageManager_->Flush();
}

template <typename Result>
Result TRUVDiskDatabaseData::WithHeader(TRUVBaseSession* session, bool withKey,
                                        Result (*question)(TRUVDiskPageManager&))
{
    // Kept for the whole call, so the file cannot be opened or closed by another session of this
    // object while the question is being answered.
    std::lock_guard guard(Lock());
    if (pageManager_)
        return question(*pageManager_);
    // Taken from the session, because LockParams is filled only when a file is opened or created
    // through this object.
    TRUVLockParams params;
    params.RetryCount = session->RetryCount;
    params.Delay = session->Delay;
    TRUVDiskPageManager pages(params);
    if (withKey)
        pages.CryptoInfo = session->CryptoInfo.Clone();
    bool readOnly = true;
    pages.OpenDatabaseFile(session->DatabaseFileName, readOnly, true, false);
    // Destroyed before the page store but after the return value is computed, so the question must
    // return a plain value, not a pointer into the header.
    struct Close {
        TRUVDiskPageManager& pages;
        ~Close()
        {
            try {
                pages.CloseDatabase();
            } catch (...) {
            }
        }
    } close{pages};
    pages.ReadHeader();
    return question(pages);
}

double TRUVDiskDatabaseData::GetFormatVersion(TRUVBaseSession* session)
{
    // Asked without the key, as are the other header questions: these header fields can be read
    // from an enciphered file too.
    return WithHeader<double>(session, false, [](TRUVDiskPageManager& pages) { return pages.Header.Version; });
}

int32_t TRUVDiskDatabaseData::GetPageCount(TRUVBaseSession* session)
{
    return WithHeader<int32_t>(session, false, [](TRUVDiskPageManager& pages) { return pages.Header.PageCount; });
}

// Unlike GetPageCount this does not open a closed file for the call; it answers 0 instead.
int32_t TRUVDiskDatabaseData::GetFreePageCount(TRUVBaseSession*)
{
    std::lock_guard guard(Lock());
    if (!pageManager_ || pageManager_->FreeSpace() == nullptr)
        return 0;
    return pageManager_->FreeSpace()->GetFreePageCount();
}

// False means either a plain file or one that could not be opened; a caller that must tell them
// apart can use a question that passes the error on. Only ERUVException is turned into false.
bool TRUVDiskDatabaseData::IsEncrypted(TRUVBaseSession* session)
{
    try {
        return WithHeader<bool>(session, false,
                                [](TRUVDiskPageManager& pages) { return pages.Header.CryptoAlgorithm() != 0; });
    } catch (const ERUVException&) {
        return false;
    }
}

bool TRUVDiskDatabaseData::HasPassword(TRUVBaseSession* session)
{
    try {
        // The password byte of the check block follows algorithm and mode.
        return WithHeader<bool>(session, false,
                                [](TRUVDiskPageManager& pages) { return pages.Header.CryptoHeader[262] == 1; });
    } catch (const ERUVException&) {
        return false;
    }
}

bool TRUVDiskDatabaseData::CheckPassword(TRUVBaseSession* session)
{
    // A file that cannot be opened is no proof of the password: its error
    // passes on.
    TRUVCryptoInfo probe = session->CryptoInfo.Clone();
    // A plain file accepts whatever password the session carries, so the answer is true without
    // any key check.
    const bool ok = WithHeader<bool>(session, false, [](TRUVDiskPageManager& pages) {
        return pages.Header.CryptoAlgorithm() == 0;
    });
    if (ok)
        return true;
    std::lock_guard guard(Lock());
    TRUVLockParams params;
    params.RetryCount = session->RetryCount;
    params.Delay = session->Delay;
    TRUVDiskPageManager pages(params);
    bool readOnly = true;
    // With the file already open, the header in memory is used and no second handle is needed.
    if (pageManager_) {
        // Algorithm and mode come from the file, so only the session's key is on trial; a session
        // that has the right password but names another algorithm still matches. The probe is a
        // clone, which leaves the session's settings unchanged.
        probe.CryptoAlgorithm = pageManager_->Header.CryptoAlgorithm();
        probe.CryptoMode = pageManager_->Header.CryptoMode();
        return CheckCryptoHeader(pageManager_->Header.CryptoHeader, probe);
    }
    pages.OpenDatabaseFile(session->DatabaseFileName, readOnly, true, false);
    pages.ReadHeader();
    probe.CryptoAlgorithm = pages.Header.CryptoAlgorithm();
    probe.CryptoMode = pages.Header.CryptoMode();
    const bool matches = CheckCryptoHeader(pages.Header.CryptoHeader, probe);
    pages.CloseDatabase();
    return matches;
}

void TRUVDiskDatabaseData::AppendDatabaseToFile(TRUVBaseSession* session, const std::string& hostFileName)
{
    TRUVFileStream host(hostFileName, fmOpenReadWrite | fmShareDenyNone);
    // Asks for sole access, so the copy is not made from a file that a session is still changing.
    TRUVFileStream database(session->DatabaseFileName, fmOpenRead | fmShareExclusive);
    // Moves past the host's existing bytes so that the copy follows them instead of overwriting
    // the start.
    host.Seek(0, soFromEnd);
    database.SaveToStream(host);
}

void TRUVDiskDatabaseData::RemoveEmbeddedDatabase(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    // Does nothing, and reports nothing, while the file is open here.
    if (pageManager_)
        return;
    TRUVDiskPageManager pages(LockParams);
    pages.RemoveEmbeddedDatabase(session->DatabaseFileName);
}

bool TRUVDiskDatabaseData::FileContainsDatabase(TRUVBaseSession* session)
{
    std::lock_guard guard(Lock());
    // An open file has already proved itself a database, so it is not looked at again.
    if (pageManager_)
        return true;
    if (!TRUVDiskPageManager::FileExists(session->DatabaseFileName))
        return false;
    TRUVDiskPageManager pages(LockParams);
    return pages.FileContainsDatabase(session->DatabaseFileName);
}

// Takes neither the critical section nor the Tables byte; a closed file simply gives false.
bool TRUVDiskDatabaseData::FindTable(const std::string& tableName, TRUVTableListEntry& entry)
{
    return tableList_ && tableList_->FindTable(tableName, entry);
}

void TRUVDiskDatabaseData::GetSessionTableLocks(int32_t sessionID, std::vector<TRUVTableLockItemForSession>& locks)
{
    if (locks_)
        locks_->GetSessionTableLocks(sessionID, locks);
}

bool TRUVDiskDatabaseData::LockTable(const std::string& tableName, int32_t sessionID,
                                     TRUVTableLockCounters& counters, uint8_t mode)
{
    TRUVTableListEntry entry;
    // The table is looked up once, and the same entry serves all tries below. A closed file or an
    // unknown name fails at once, without waiting.
    if (!locks_ || !FindTable(tableName, entry))
        return false;
    bool locked = false;
    // At least one try is made even when RetryCount is 0. Each failed try is followed by the
    // delay, the last one too: with RetryCount 2 and Delay 1, a lock that stays refused costs two
    // tries and about 2 ms. The critical section is not taken here, so waiting does not hold up
    // other sessions.
    for (int32_t attempt = 1; attempt <= std::max(LockParams.RetryCount, 1); ++attempt) {
        locked = locks_->LockTable(attempt, entry, &counters, mode, sessionID, tableName);
        if (locked)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(LockParams.Delay));
    }
    return locked;
}

bool TRUVDiskDatabaseData::UnlockTable(const std::string& tableName, int32_t sessionID,
                                       TRUVTableLockCounters& counters)
{
    // With the file closed there is no lock manager and so nothing to release, which still counts
    // as success.
    if (locks_)
        locks_->UnlockAllModes(tableName, sessionID, &counters);
    return true;
}

void TRUVDiskDatabaseData::RemoveSessionLocks(int32_t sessionID)
{
    if (locks_)
        locks_->RemoveSessionLocks(sessionID);
}

}  // namespace ruv

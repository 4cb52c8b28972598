// A session's transaction on a database; see transaction.h.
#include "engine/core/transaction.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/database_data.h"
#include "engine/core/session_base.h"
#include "engine/core/table_data.h"
#include "engine/storage/pages.h"
#include "engine/storage/table_locks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>

namespace ruv {

namespace {

// Carries a session's transaction through start, commit and rollback, keeping its table locks,
// tables, cursors and pending pages in step. The lock counters live in the entries of tables_:
// registration and the first write raise them, Commit takes written tables on to RW, and
// ReleaseTableLocks gives the locks back and empties the list. Tables and cursors are not
// remembered but looked up when they are needed, by the session number of the cursors attached to
// the database's tables. Commit and Rollback set finished_, without which Free refuses to destroy
// the object.
std::atomic<uint64_t> transactionSerials{0};

}  // namespace

// The counter is raised before it is read, so the first transaction gets serial 1. All held locks
// are checked before the first one is taken, so a 10824 refusal has nothing to undo.
TRUVTransaction::TRUVTransaction(TRUVBaseSession* session, TRUVDatabaseData* database)
    : Session(session), SessionID(session->SessionID), Serial(++transactionSerials), Database(database)
{
    std::vector<TRUVTableLockItemForSession> held;
    Database->GetSessionTableLocks(SessionID, held);
    for (const TRUVTableLockItemForSession& item : held) {
        const TRUVTableLockCounters& counters = item.Counters;
        if (counters.SCount > 0 || counters.IRWCount > 0 || counters.RWCount > 0 || counters.RecordLocked != 0)
            throw ERUVException::Fmt(10824, "Cannot start transaction due to remaining table locks in table '%s'",
                                     item.TableName.c_str());
    }
    try {
        // The new lock is counted in the transaction's own entry, apart from the counters the
        // session already had. A held table without an X count is registered as shared, which asks
        // for IS and S.
        for (const TRUVTableLockItemForSession& item : held)
            RegisterTable(item.TableName, item.Counters.XCount > 0);
        std::lock_guard guard(Database->Lock());
        for (TRUVTableData* table : SessionTables())
            table->BeginTransaction(SessionID);
        RememberCursors();
    } catch (...) {
        // A transaction that never started keeps none of the locks it took.
        try {
            // A failure to unlock is swallowed here so that the caller gets the error that stopped
            // the start.
            ReleaseTableLocks();
        } catch (...) {
        }
        ForgetCursors();
        throw;
    }
}

TRUVTransaction::~TRUVTransaction() = default;

void TRUVTransaction::RememberCursors()
{
    for (TRUVCursor* cursor : SessionCursors())
        cursor->SaveState();
}

void TRUVTransaction::RestoreCursors()
{
    // Cursors opened (or reopened) since the start have no snapshot.
    for (TRUVCursor* cursor : SessionCursors())
        cursor->RestoreState();
}

void TRUVTransaction::ForgetCursors() noexcept
{
    try {
        for (TRUVCursor* cursor : SessionCursors())
            cursor->ClearSavedState();
    } catch (...) {
        // The snapshots stay with their cursors, which drop them when they
        // close or take the next one.
    }
}

void TRUVTransaction::Free(std::unique_ptr<TRUVTransaction>& transaction)
{
    if (transaction && !transaction->finished_)
        throw ERUVException(10819, "Transaction is not finished");
    transaction.reset();
}

// The comparison is exact, so the caller must pass a name already put through AnsiUpperCase;
// otherwise 'People' would miss the entry 'PEOPLE'.
TRUVTableLockItemForSession* TRUVTransaction::FindEntry(const std::string& upperName) const
{
    for (const std::unique_ptr<TRUVTableLockItemForSession>& entry : tables_)
        if (entry->TableName == upperName)
            return entry.get();
    return nullptr;
}

void TRUVTransaction::RegisterTable(const std::string& tableName, bool exclusive)
{
    const std::string name = AnsiUpperCase(tableName);
    TRUVTableLockItemForSession* entry = FindEntry(name);
    if (entry == nullptr) {
        // The entry exists before its lock is granted, and it stays when the lock is refused.
        // Having an entry is thus no proof of a lock; the counters are.
        tables_.push_back(std::make_unique<TRUVTableLockItemForSession>());
        entry = tables_.back().get();
        entry->TableName = name;
    }
    const auto refuse = [&](int32_t code, const char* mode) {
        return ERUVException::Fmt(code, "Error - cannot lock table in '%s' mode, table name = '%s'", mode,
                                  name.c_str());
    };
    if (exclusive) {
        if (!Database->LockTable(name, SessionID, entry->Counters, TableLockX))
            throw refuse(10827, "X");
        return;
    }
    // When S is refused after IS was granted, the IS stays counted in the entry and goes back with
    // the other locks at the end of the transaction.
    if (!Database->LockTable(name, SessionID, entry->Counters, TableLockIS))
        throw refuse(10828, "IS");
    if (!Database->LockTable(name, SessionID, entry->Counters, TableLockS))
        throw refuse(10829, "S");
}

void TRUVTransaction::LockTableForUpdate(const std::string& tableName)
{
    const std::string name = AnsiUpperCase(tableName);
    TRUVTableLockItemForSession* entry = FindEntry(name);
    if (entry == nullptr)
        throw ERUVException::Fmt(10830, "Error - table '%s' is not opened", name.c_str());
    if (entry->Counters.IRWCount > 0)
        return;
    if (!Database->LockTable(name, SessionID, entry->Counters, TableLockIRW))
        throw ERUVException::Fmt(10831, "Error - cannot lock table in '%s' mode, table name = '%s'", "IRW",
                                 name.c_str());
}

bool TRUVTransaction::HoldsTableForUpdate(const std::string& tableName) const
{
    const TRUVTableLockItemForSession* entry = FindEntry(AnsiUpperCase(tableName));
    return entry != nullptr && entry->Counters.IRWCount > 0;
}

bool TRUVTransaction::HoldsTable(const std::string& tableName) const
{
    const TRUVTableLockItemForSession* entry = FindEntry(AnsiUpperCase(tableName));
    if (entry == nullptr)
        return false;
    const TRUVTableLockCounters& counters = entry->Counters;
    // An IS count by itself does not qualify, so a table whose S was refused after its IS answers
    // false.
    return counters.SCount > 0 || counters.IRWCount > 0 || counters.XCount > 0;
}

void TRUVTransaction::Commit(bool flush)
{
    if (Failed) {
        Rollback();
        throw ERUVException(TransactionFailedError,
                            "Commit operation failed - rollback called. A write of the transaction failed");
    }
    for (const std::unique_ptr<TRUVTableLockItemForSession>& entry : tables_) {
        if (entry->Counters.IRWCount <= 0)
            continue;
        // RW locks granted in earlier turns are in their entries' counters, so Rollback releases
        // them too. Rollback also clears tables_, the list this loop walks, so the throw must
        // follow at once.
        if (!Database->LockTable(entry->TableName, SessionID, entry->Counters, TableLockRW)) {
            Rollback();
            throw ERUVException(10826, "Commit operation failed - rollback called. Some of modified tables are "
                                       "locked by other sessions");
        }
    }
    try {
        {
            // The tables commit before the pages are applied: if one of them raises, the session's
            // pages are still private and CancelPages can drop them.
            std::lock_guard guard(Database->Lock());
            for (TRUVTableData* table : SessionTables())
                table->CommitTransaction(SessionID);
        }
        if (Database->PageManager != nullptr) {
            Database->PageManager->ApplyChanges(SessionID);
            if (flush)
                Database->PageManager->Flush();
        }
    } catch (...) {
        // Whatever was not applied must not stay pending for the session's
        // next write outside this transaction.
        try {
            // The cleanup steps that can raise have a try each, so a failing one does not keep the
            // next from running or replace the error being rethrown.
            CancelPages();
        } catch (...) {
        }
        try {
            RollbackTables();
        } catch (...) {
        }
        finished_ = true;
        ForgetCursors();
        try {
            ReleaseTableLocks();
        } catch (...) {
        }
        throw;
    }
    // Set before the locks are released, because ReleaseTableLocks may raise 10825 after the
    // changes are already applied; Free then still accepts the object.
    finished_ = true;
    ForgetCursors();
    ReleaseTableLocks();
}

void TRUVTransaction::Rollback()
{
    // The first error is kept and raised at the end, so that a failure in the pages or tables
    // still lets the cursors go back and the locks be released.
    std::exception_ptr failure;
    try {
        CancelPages();
        RollbackTables();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::lock_guard guard(Database->Lock());
        RestoreCursors();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    finished_ = true;
    try {
        ReleaseTableLocks();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void TRUVTransaction::CancelPages()
{
    if (Database->PageManager != nullptr)
        Database->PageManager->CancelChanges(SessionID);
}

void TRUVTransaction::RollbackTables()
{
    std::lock_guard guard(Database->Lock());
    for (TRUVTableData* table : SessionTables())
        table->RollbackTransaction(SessionID);
}

void TRUVTransaction::ReleaseTableLocks()
{
    std::string refusedTable;
    bool refused = false;
    for (const std::unique_ptr<TRUVTableLockItemForSession>& entry : tables_) {
        bool unlocked = false;
        try {
            unlocked = Database->UnlockTable(entry->TableName, SessionID, entry->Counters);
        } catch (...) {
        }
        if (!unlocked && !refused) {
            refused = true;
            refusedTable = entry->TableName;
        }
    }
    // Refused entries are dropped as well, so a second call finds nothing to unlock.
    tables_.clear();
    if (refused)
        throw ERUVException::Fmt(10825, "Cannot unlock table '%s' in transaction", refusedTable.c_str());
}

std::vector<TRUVTableData*> TRUVTransaction::SessionTables() const
{
    std::vector<TRUVTableData*> tables;
    std::lock_guard guard(Database->Lock());
    for (const std::unique_ptr<TRUVTableData>& table : Database->Tables) {
        for (TRUVCursor* cursor : table->Cursors) {
            if (CursorSessionID(cursor) == SessionID) {
                tables.push_back(table.get());
                // One matching cursor is enough; stopping here lists a table once however many
                // cursors the session has on it.
                break;
            }
        }
    }
    return tables;
}

std::vector<TRUVCursor*> TRUVTransaction::SessionCursors() const
{
    std::vector<TRUVCursor*> cursors;
    std::lock_guard guard(Database->Lock());
    for (const std::unique_ptr<TRUVTableData>& table : Database->Tables)
        for (TRUVCursor* cursor : table->Cursors)
            if (CursorSessionID(cursor) == SessionID)
                cursors.push_back(cursor);
    return cursors;
}

}  // namespace ruv


// TRUVTransaction: a session's open transaction on one database. It records
// which tables the session touched and in which lock mode (IS and S when a
// table is opened, IRW at the first write, RW at commit), and runs commit
// and rollback through the tables, the session's cursors and the page store:
// inside a transaction a session's page changes stay private until commit
// applies them; rollback drops them.
//
// A commit that fails after taking its write locks cancels the session's
// pending pages and the tables' transaction state, releases every lock it
// can, and then raises: nothing it had written is left pending for the
// session's next write to apply.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseSession;
class TRUVCursor;
class TRUVDatabaseData;
class TRUVTableData;
struct TRUVTableLockItemForSession;

// Commit of a transaction in which a write failed.
constexpr int32_t TransactionFailedError = 30411;

class TRUVTransaction {
public:
    // Takes over the session's table locks: 10824 while it holds S, IRW or
    // RW locks or a record lock on a table; X locks are re-registered. Tells
    // every table the session has a cursor on that a transaction began and
    // lets those cursors remember where they are.
    TRUVTransaction(TRUVBaseSession* session, TRUVDatabaseData* database);
    // Does not raise: use Free to end an unfinished transaction's life.
    ~TRUVTransaction();
    TRUVTransaction(const TRUVTransaction&) = delete;
    TRUVTransaction& operator=(const TRUVTransaction&) = delete;

    // Raises 10819 "Transaction is not finished" (keeping the object) unless
    // commit or rollback has run; otherwise frees it.
    static void Free(std::unique_ptr<TRUVTransaction>& transaction);

    // A table opened during the transaction: locked X when exclusive (10827),
    // else IS (10828) then S (10829), counted in the table's one entry.
    void RegisterTable(const std::string& tableName, bool exclusive);
    // Before a write: 10830 for a table the transaction never opened; IRW
    // once per table (10831).
    void LockTableForUpdate(const std::string& tableName);
    // Whether LockTableForUpdate has locked the table (IRW held).
    bool HoldsTableForUpdate(const std::string& tableName) const;
    // Whether the transaction holds the table S, IRW or X (from the
    // registration to the end of the transaction).
    bool HoldsTable(const std::string& tableName) const;
    // RW on every written table (a refusal rolls back and raises 10826), the
    // tables' commit, the session's pages applied and, with flush, written.
    // A transaction marked failed rolls back and raises
    // TransactionFailedError instead.
    void Commit(bool flush);
    void Rollback();

    bool Finished() const { return finished_; }
    // The entries, in registration order (names upper-cased).
    const std::vector<std::unique_ptr<TRUVTableLockItemForSession>>& Tables() const { return tables_; }

    TRUVBaseSession* Session;
    int32_t SessionID;
    // Unique among the transactions of this process (never 0).
    const uint64_t Serial;
    TRUVDatabaseData* Database;
    // Set by a table whose write failed inside the transaction: its pages
    // cannot be told from the transaction's, so nothing of it may commit.
    bool Failed = false;

private:
    TRUVTableLockItemForSession* FindEntry(const std::string& upperName) const;
    // The tables on which this session has a cursor, and those cursors.
    std::vector<TRUVTableData*> SessionTables() const;
    std::vector<TRUVCursor*> SessionCursors() const;
    void CancelPages();
    void RollbackTables();
    // Tries every entry; 10825 names the first table that would not unlock.
    void ReleaseTableLocks();

    // Each cursor of the session keeps its own snapshot of where it stood
    // at the start (TRUVCursor::SaveState); rollback puts back those still
    // open, and the end of the transaction drops the rest.
    void RememberCursors();
    void RestoreCursors();
    void ForgetCursors() noexcept;

    bool finished_ = false;
    std::vector<std::unique_ptr<TRUVTableLockItemForSession>> tables_;
};

}  // namespace ruv

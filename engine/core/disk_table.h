// TRUVDiskTableData: the table object of a database file (disk_database.h).
// One object per open table name is shared by every cursor on the table.
// A disk table lives in the file as its table-list entry and four internal
// files: the metadata file (field and constraint definitions), the
// most-updated file (the autoincrement sequences and the index definitions
// with their root pages), the page-map file (which pages hold its records
// and data items, table_page_maps.h) and the table-locks file (the locks of
// every process that shares the file, table_locks.h); its records and data
// items are kept by the disk record manager (disk_record_manager.h) and its
// indexes are B-trees in the same file (btree_index.h).
//
// The object loads the definitions when the first cursor opens the table and
// drops them with the last; definition operations load and drop them around
// their work under the system session (-2). Record operations run under the
// cursor's session: readers take the S lock and fresh page maps, writers the
// RW lock (inside a session transaction the transaction's IRW), and outside
// a transaction a write is applied to the file only when the record and
// every index succeeded; a failed write leaves nothing of itself in the
// session (inside a transaction it makes the transaction's commit refuse).
// Every lock is tried RetryCount times, RetryDelay milliseconds apart.
//
// Why it sits in engine/core: it builds on the B-tree index, the disk
// record manager and the disk database object, which all live here.
#pragma once

#include "engine/core/table_data.h"
#include "engine/storage/disk_record_table.h"
#include "engine/storage/system_files.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ruv {

class TRUVDiskDatabaseData;
class TRUVDiskPageManager;
class TRUVHeaderPin;
class TRUVDiskRecordManager;
class TRUVItemMapNotes;
class TRUVTableLocksManager;
class TRUVTransaction;
class TRUVDiskTableData;

// Makes a disk table's record manager (tests put one in that fails on
// demand; the program keeps the plain one).
using TRUVDiskRecordManagerFactory = std::function<std::unique_ptr<TRUVDiskRecordManager>(
    TRUVDiskTableData* table, TRUVPageManager* pageManager, int32_t recordSize, int32_t recordBufferSize)>;

// Error numbers of the disk table that its callers test for.
constexpr int32_t DiskTableInUseError = 10779;
constexpr int32_t DiskTableExclusiveOpenError = 10810;
constexpr int32_t DiskTableRenameTargetExistsError = 11490;
constexpr int32_t DiskTableInTransactionError = 10836;
constexpr int32_t DiskRecordLockedError = 10583;
// A batch update whose S lock is refused.
constexpr int32_t DiskBatchLockError = 30410;

class TRUVDiskTableData : public TRUVTableData, public TRUVDiskRecordTable {
public:
    // Copies the database's retry settings. The database's file must be open.
    explicit TRUVDiskTableData(TRUVDiskDatabaseData* database);
    ~TRUVDiskTableData() override;

    // ----- what the page map and the record manager read -----

    std::string GetTableName() const override { return TableName; }
    int32_t GetTableID() override { return TableEntry.TableID; }
    bool HasDatabase() const override;
    TRUVPageManager* GetPageManager() override;
    int32_t GetPageMapFilePageNo() const override { return TableEntry.PFSMapFile; }
    TRUVPageStaleTest GetPageStaleTest() override;
    int32_t GetRandomSearchRetryCount() const override;
    const TRUVFieldDefs& GetFieldDefs() const override;

    // ----- table life -----

    // A new TRUVDiskRecordManager over the table's page-map file.
    void CreateRecordManager(int32_t sessionID) override;
    // The maker of the record managers of tables opened from now on in this
    // process (empty: the plain TRUVDiskRecordManager).
    static void SetRecordManagerFactory(TRUVDiskRecordManagerFactory factory);
    static TRUVDiskRecordManagerFactory GetRecordManagerFactory();
    // 10025 without fields, 10779 while the table is open; a table of that
    // name is dropped first (its records, indexes and files). The table is
    // not left open.
    void CreateTable(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs, TRUVConstraintDefs& constraintDefs,
                     TRUVIndexDefs& indexDefs) override;
    // 10782 while open, 10780 for a table not in the list, 10783 / 10784
    // when X cannot be taken / given back. The object stays listed.
    void DeleteTable(TRUVBaseSession* session, bool keepForeignKeys, bool ignoreOpenCursors) override;
    // 10785 while open, 10836 inside a transaction. Records and index keys
    // go under the write lock.
    void EmptyTable(TRUVCursor* cursor) override;
    // 11506 without cursor, 10789 while open, 11490 new name taken (the
    // table list unchanged), 10791 old name missing, 10792 / 10793 X.
    void RenameTable(TRUVCursor* cursor, const std::string& newName) override;
    // 10669 negative session, 10797 not in the list, 10810 open
    // exclusively already, 10799 / 10800 X or IS refused.
    void OpenTable(TRUVCursor* cursor) override;
    // 10801 negative session, 10802 / 10803 X or IS not given back, 11246
    // a batch still running when the last cursor leaves.
    void CloseTable(TRUVCursor* cursor) override;
    // Exclusive cursor only: 10804 (RenameField), 10609 (CreateIndex),
    // 10610 (DropIndex), 10611 (DropAllIndexes); not inside a transaction:
    // 10837 (RenameField), 10834 (CreateIndex), 10835 (DropIndex).
    void RenameField(TRUVCursor* cursor, const std::string& oldName, const std::string& newName) override;
    void CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor) override;
    void DropIndex(int32_t indexID, TRUVCursor* cursor) override;
    void DropAllIndexes(TRUVCursor* cursor) override;
    // Exclusive cursor only (11486); the metadata saved.
    void DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force) override;
    // The base operations, then the table's metadata is saved.
    void AddForeignKey(TRUVCursor* cursor, TRUVConstraintDef& foreignKey) override;
    void RenameReferencedTable(TRUVCursor* cursor, const std::string& oldName, const std::string& newName) override;
    // The write lock of the cursor's session (10533 refused) from the
    // constraint check to the write, with the committed page maps and root
    // pages loaded for the check.
    void BeginRecordWrite(TRUVCursor* cursor) override;
    void EndRecordWrite(TRUVCursor* cursor) override;
    // Metadata saved, the session's changes applied, the file flushed.
    void FlushMetadata(int32_t sessionID) override;

    // ----- record IDs -----

    // Packing in 64 bits: (page << b) | item, b the bit width of the
    // records per page; the bound is 2^(b + d + 1), d the bit width of the
    // page count. Nothing packed is stored.
    int64_t GetRecordIDUpperBound(int32_t sessionID) override;
    int64_t RecordIDToInt64(const TRUVRecordID& recordID) override;
    TRUVRecordID Int64ToRecordID(int64_t value) override;
    // Page numbers signed, then item numbers unsigned.
    int CompareRecordIDs(const TRUVRecordID& a, const TRUVRecordID& b) override;
    // The bit width b of the item numbers of this table.
    int32_t RecordItemBits() const;
    // The packing itself, for itemBits = b and a file of pageCount pages.
    static int64_t PackRecordID(const TRUVRecordID& recordID, int32_t itemBits);
    static TRUVRecordID UnpackRecordID(int64_t value, int32_t itemBits);
    static int64_t RecordIDBound(int32_t itemBits, int32_t pageCount);

    // ----- records -----

    bool SearchRecord(TRUVCursor* cursor, TRUVExpression* expression, bool stopAtFirst, bool reserved,
                      TRUVRecordBitmap* recordSet, TRUVRecordID& foundRecordID, bool forward, bool fromBoundary,
                      const TRUVScanSearchCondition* extraCondition) override;
    // Reads take S and fresh page maps unless the table is exclusive or in
    // its transaction; a reader outside the table's running transaction
    // sees the committed page maps. S refused: 11281 (RecordExists), 10812
    // (GetRecord), 10589 (GetRecordCount), 10591 (SetRecNo), 10593 (GetRecNo).
    bool RecordExists(TRUVCursor* cursor) override;
    uint8_t GetRecord(TRUVCursor* cursor, uint8_t direction) override;
    // Under the read wrapper GetRecord takes (S refused: 10812).
    bool ScanRows(TRUVCursor* cursor, uint8_t* recordBuffer, const TRUVRecordVisit& visit) override;
    // As SearchRecord: one batch (unless inside one) under the read wrapper.
    bool FindKeyRecords(TRUVCursor* cursor, int32_t indexID, uint8_t* key, std::vector<TRUVRecordID>& found) override;
    // Under the read wrapper, as GetRecord reads.
    void ReadRecordPagesAhead(TRUVCursor* cursor, const TRUVRecordID* ids, size_t count) override;
    // Inside a batch (its S keeps other processes' writers away) for a
    // table of slot records without BLOB fields, out of repair mode: the
    // batch's hold, the record store's write mark (every write of any
    // session of the process) and the page store's generation (commits,
    // cancels, reloads).
    bool RowKeepStamp(TRUVRowKeepStamp& stamp) override;
    int64_t GetRecordCount(TRUVCursor* cursor, bool nested) override;
    void SetRecNo(TRUVCursor* cursor, int64_t recordNumber) override;
    int64_t GetRecNo(TRUVCursor* cursor) override;
    // The stored BLOB is read from its data item (10628 block size 0, 10629
    // / 10630 S, 10631 no bytes); otherwise as every table.
    TRUVStream* OpenBlobStream(TRUVCursor* cursor, bool reserved, uint16_t openMode, int32_t fieldNo) override;
    // A loaded block is freed (nil: 10118); the field becomes null.
    void FreeBlobData(uint8_t* recordBuffer, int32_t fieldNo) override;
    void CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys, const TRUVRecordID& recordID,
                          bool isInsert, const uint8_t* oldBuffer, const uint8_t* newBuffer) override;
    // With sequences: under RW (10550 / 10551) from the stored sequences.
    void SetDefaultValues(TRUVCursor* cursor, uint8_t* recordBuffer, bool withAutoinc) override;
    // 10531 / 10532 nil, 10533 / 10534 RW.
    bool InsertRecord(TRUVCursor* cursor) override;
    // 10560 nil, 10561 / 10564 RW, 10562 / 10563 record lock.
    bool DeleteRecord(TRUVCursor* cursor) override;
    // 10556 / 10557 nil, 10558 / 10559 RW, 10582 record unlock.
    bool UpdateRecord(TRUVCursor* cursor) override;
    // 10552 / 10554 IRW, 10583 the record is locked by another session.
    void LockRecordForEdit(TRUVCursor* cursor) override;
    // Unless keepLock, the session's record lock goes (10581).
    void CancelRecordEdit(TRUVCursor* cursor, bool keepLock) override;
    // 11307 nil, 11308 / 11309 RW, 11311 a record set larger than the table.
    void DeleteAllRecords(TRUVCursor* cursor) override;
    // 11451 nil, 11452 / 11453 RW.
    void UpdateAllRecords(TRUVCursor* cursor, const std::vector<std::string>& fieldNames, bool cascade,
                          int32_t lastValueIndex, const std::vector<void*>& values) override;
    // 10566 nil, 10580 no such record.
    void LocateRecNo(TRUVCursor* cursor, int64_t recordNumber) override;
    // 10567 nil.
    int64_t RecordIDToRecNo(TRUVCursor* cursor) override;
    // 10560 nil; the batch's count while a batch runs.
    int64_t GetTotalRecordCount() override;
    // 10568 field, 10569 / 10570 S.
    int64_t GetLastAutoincValue(int32_t fieldNo, int32_t sessionID) override;
    // 10584 field, 10586 / 10585 RW.
    void SetLastAutoincValue(int32_t fieldNo, TRUVCursor* cursor, int64_t value) override;
    // DiskBatchLockError when S is refused; the batch depth is then unchanged.
    void BeginBatchUpdate(int32_t sessionID) override;
    void EndBatchUpdate(int32_t sessionID) override;

    // ----- a copy in bulk -----

    // Whether every record of source can be copied here as stored
    // (CopyStoredRecords): a disk table laid out as this one
    // (TRUVDiskRecordManager::StoresRecordsAs) whose only constraints are
    // primary keys and unique keys over unique indexes, and NOT NULL.
    bool CanCopyStoredRecords(TRUVDiskTableData& source);
    // Copies every record of source (CanCopyStoredRecords; read through
    // sourceCursor, one of its cursors, in natural order) into this table in the cursor's
    // session, which is in a transaction: each record and its items as
    // stored, one after another into the table's pages, without keys; the
    // caller builds every index afterwards (DeferEveryIndex before the
    // copy, BuildDeferredIndexes after it). A NULL that a primary key or
    // NOT NULL constraint refuses raises 30330 / 30026. step gets the count
    // copied so far after each record; false stops the copy there. The
    // records copied stay in the transaction either way, for the caller to
    // commit or roll back. lastAutoinc takes, for each autoincrement field
    // (by field number) that any record fills, the highest value copied
    // (the lowest for a negative increment). Returns the count copied.
    int64_t CopyStoredRecords(TRUVCursor* cursor, TRUVDiskTableData& source, TRUVCursor* sourceCursor,
                              const std::function<bool(int64_t copied)>& step,
                              std::vector<std::pair<int32_t, int64_t>>& lastAutoinc);

    // ----- records appended in bulk -----

    // Appends count records in the cursor's session in one write of the
    // table: for each, a record buffer is initialised as for a new record
    // (defaults filled), fill(n, buffer) sets record n's values, and the
    // record is checked and stored as InsertRecord does, with its keys (none
    // for deferred indexes), into the page the record before it went to
    // while that page has room. A failure raises as InsertRecord's does:
    // inside a transaction, the records before it stay there for the caller
    // to roll back; outside one, none of the call's records stay. The
    // cursor keeps its record buffer and position; its record set is read
    // again on its next use. For records without BLOB fields. Returns the
    // count appended.
    int64_t AppendRecords(TRUVCursor* cursor, int64_t count,
                          const std::function<void(int64_t n, uint8_t* recordBuffer)>& fill);

    // ----- locks of the session in SessionID -----

    bool LockTableShared() override;
    bool UnlockTableShared() override;
    bool LockTableIRW() override;
    bool UnlockTableIRW() override;
    bool LockTableRW() override;
    bool UnlockTableRW() override;
    bool LockTableExclusive() override;
    bool UnlockTableExclusive() override;
    bool LockTableIS() override;
    bool UnlockTableIS() override;
    // LockedRecordID for the session; LockRecord retries.
    bool LockRecord();
    bool UnlockRecord();

    // ----- transactions -----

    void BeginTransaction(int32_t sessionID) override;
    void CommitTransaction(int32_t sessionID) override;
    void RollbackTransaction(int32_t sessionID) override;
    // Whether a cached page read at changeCounter must be checked against
    // the file's change counter.
    bool IsPageVisible(int32_t changeCounter) override;

    TRUVRecordID LockedRecordID;
    int32_t RetryCount = 1;
    int32_t RetryDelay = 0;
    uint8_t IsOpen = 0;
    TRUVTableListEntry TableEntry;
    uint8_t Exclusive = 0;
    uint8_t InTransaction = 0;
    TRUVDiskDatabaseData* DiskDatabase;
    TRUVDiskPageManager* DiskPageManager;

private:
    // Runs a read of the table's search kind (SearchRecord, FindKeyRecords)
    // under Lock(): one batch unless inside one, under the read wrapper
    // (defined beside its two callers).
    template <typename Search>
    bool ReadAsOneSearch(TRUVCursor* cursor, const Search& search);
    // Runs steps, then cleanup, also when a step fails; the steps' failure
    // wins over one of the cleanup.
    template <typename Steps, typename Cleanup>
    static void WithCleanupOf(Steps steps, Cleanup cleanup)
    {
        try {
            steps();
        } catch (...) {
            try {
                cleanup();
            } catch (...) {
            }
            throw;
        }
        cleanup();
    }

    class Nested;
    class ReadScope;
    class WriteScope;

    TRUVDiskRecordManager& DiskRecords();
    TRUVTableLocksManager* Locks() const;
    // tryOnce up to RetryCount times, RetryDelay milliseconds apart. A
    // template (defined where the locks use it): every lock and unlock of a
    // table goes through it, and a function object around the try would cost
    // more than the try's own bookkeeping.
    template <typename TryOnce>
    bool Retried(const TryOnce& tryOnce) const;
    bool LockMode(uint8_t mode);
    bool UnlockMode(uint8_t mode);
    [[noreturn]] void LockFailure(int32_t code, const char* mode, bool lock) const;
    [[noreturn]] void RecordLockFailure(int32_t code, bool lock) const;
    bool SessionHoldsRecordLock() const;
    void ReleaseSessionRecordLock() noexcept;

    void LoadMetadata(int32_t sessionID, int32_t fileID);
    void SaveMetadata(int32_t sessionID, int32_t fileID);
    void LoadMostUpdated(int32_t sessionID);
    // What an insert reads first: a shared table's page maps and, when the
    // first keys go into an empty indexed table, its most updated pages
    // (true then). FinishInsert saves them after an insert outside a
    // transaction.
    bool PrepareInsert(int32_t sessionID);
    void FinishInsert(int32_t sessionID, bool firstKeys);
    void SaveMostUpdated(int32_t sessionID);
    void LoadPageMaps(int32_t sessionID);
    // The page maps of a read inside the session's own batch: the batch
    // start read them under its S, outside any transaction of the table, and
    // no change of this process was applied or cancelled since (the page
    // store's generation), so they are read again only when that no longer
    // holds. Other processes change none of the table's pages under the S.
    void LoadPageMapsInBatch(int32_t sessionID);
    // Whether the page maps in memory are still the committed ones a batch
    // start read (see mapsMemo_) at a batch start that found the header's
    // change counter and the page store's generation given.
    bool MapsMemoHolds(int32_t changeCounter, uint64_t generation) const;
    void SavePageMaps(int32_t sessionID);
    void SavePageMapState();
    void RestorePageMapState();
    void FreePageMapState();
    void OpenMetadata();
    void CloseMetadata();
    void FreeManagers();
    void DropTableStorage(TRUVBaseSession* session, bool force, bool lockTableList);
    int32_t GetRecordSize() const;
    // The exclusive-only rule of the definition changes.
    void RequireExclusive(TRUVCursor* cursor, int32_t code) const;
    // An index change of an exclusive cursor (refused: exclusiveCode; inside
    // a transaction: transactionCode, 0 when allowed there), written to the
    // file with the table's definitions; a failure cancels the session's
    // changes before it passes on.
    void ChangeIndexes(TRUVCursor* cursor, int32_t exclusiveCode, int32_t transactionCode,
        const std::function<void()>& change);
    // Raises the next object ID of the database above every ID the table
    // already uses, so definitions added later never share one.
    void ReserveObjectIDs();
    // Whether reads and writes load the page maps and most-updated data
    // from the file first (neither exclusive nor in the table's transaction).
    bool Shared() const { return !Exclusive && !InTransaction; }
    // Whether an index still waits for its first page (another process may
    // have given it one).
    bool HasIndexWithoutTree() const;
    bool HasIndexes() const;

    // The write lock of the cursor's session: the transaction's IRW inside
    // one, RW outside (refused: lockCode).
    void TakeWriteLock(TRUVCursor* cursor, int32_t lockCode);
    void ReleaseWriteLock(TRUVCursor* cursor, int32_t unlockCode, bool raise);
    // The session's changes to the file: the index manager's temporary
    // store first, then the table's. Nothing inside a transaction.
    void ApplyStep(TRUVCursor* cursor);
    // After a failed write: outside a transaction the session's changes are
    // cancelled in both stores and the page maps and most-updated data read
    // again; inside one the transaction is marked failed.
    void WriteFailed(TRUVCursor* cursor) noexcept;
    void ReloadCommittedState(int32_t sessionID);
    TRUVTransaction* TransactionOf(TRUVCursor* cursor) const;
    // A header pin for an operation of the cursor's session on this table,
    // under a lock of the table (see TRUVHeaderPin). The header is known
    // current inside the session's batch (read under its S) and, once read
    // inside the session's transaction, for the rest of that transaction,
    // which holds the table from its start to its end.
    void PinHeader(std::optional<TRUVHeaderPin>& pin, TRUVCursor* cursor);
    // The same for a caller that has taken the cursor's session ID already.
    void PinHeader(std::optional<TRUVHeaderPin>& pin, TRUVCursor* cursor, int32_t sessionID);

    std::unique_ptr<TRUVTableMetadataFile> metadataFile_;
    std::unique_ptr<TRUVTableMostUpdatedFile> mostUpdatedFile_;
    std::unique_ptr<TRUVTablePFSMapState> pageMapState_;
    // The item maps of the table's data pages its record managers noted,
    // kept from one manager to the next (the table is closed and opened
    // again around most queries).
    std::shared_ptr<TRUVItemMapNotes> itemMapNotes_;
    // The cursors that hold X (opened exclusively) rather than IS.
    std::vector<TRUVCursor*> exclusiveCursors_;
    // Depth of record operations under way on this object: nested reads and
    // searches they make run the base operation alone.
    int32_t nested_ = 0;
    // The session whose batch read the header under its S lock (-1: none),
    // and the transaction whose operation read it under the transaction's
    // lock of this table (0: none).
    int32_t batchHeaderSession_ = -1;
    // A page read in the batch of batchHeaderSession_ looked for a hot
    // journal: the batch's S keeps other processes' commits off the table's
    // pages until it ends, so later reads of the batch need not look again.
    bool batchJournalChecked_ = false;
    // Counts the batches begun on the table without one under way: rows
    // kept within one batch carry its number.
    uint64_t batchHold_ = 0;
    // Set when the batch start of batchHeaderSession_ read the page maps:
    // the page store's generation then.
    bool batchMapsLoaded_ = false;
    uint64_t batchMapsGeneration_ = 0;
    // The page maps a batch start read outside any transaction, with the
    // header's change counter (read under the batch's S) and the page
    // store's generation of that time. The next batch start reads them again
    // only when either moved (a commit of any process, a change of this
    // process applied or cancelled) or something else loaded, saved, put
    // back or may have written the maps since (it clears the note; a write
    // of the table needs RW or IRW first).
    bool mapsMemo_ = false;
    int32_t mapsMemoCounter_ = 0;
    uint64_t mapsMemoGeneration_ = 0;
    uint64_t headerTransaction_ = 0;
};

}  // namespace ruv

// TRUVBaseIndexManager: the indexes of one table. It keeps the index
// definitions, opens index objects on demand, keeps every index in step with
// inserted, updated and deleted records, builds, drops and empties indexes,
// and decides which page store holds an index's pages (temporary indexes of
// queries live in a private temporary store). It takes no lock of its own:
// callers hold the table's lock.
//
// Index objects are made by the index factory (the storage layer's B-tree
// index registers itself; tests register their own).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;
class TRUVIndex;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVPageManager;
class TRUVStream;
class TRUVTableData;
struct TRUVNavigationRequest;

class TRUVBaseIndexManager;
using TRUVIndexFactory = std::function<std::unique_ptr<TRUVIndex>(TRUVBaseIndexManager&)>;

class TRUVBaseIndexManager {
public:
    // Takes the table's page manager; no temporary store yet.
    explicit TRUVBaseIndexManager(TRUVTableData* tableData);
    // Drops the temporary indexes (system session) and closes every index.
    virtual ~TRUVBaseIndexManager();
    TRUVBaseIndexManager(const TRUVBaseIndexManager&) = delete;
    TRUVBaseIndexManager& operator=(const TRUVBaseIndexManager&) = delete;

    // The definitions, then the page store's own state.
    virtual void LoadFromStream(TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream);
    // Made on first use.
    virtual TRUVPageManager* GetTemporaryPageManager();
    // Replaces the definitions with copies of the given ones.
    virtual void SetIndexDefs(const TRUVIndexDefs& indexDefs);

    // The store of a temporary index's pages, else the table's.
    TRUVPageManager* GetPageManagerForIndex(const TRUVIndex& index);
    void DropTemporaryIndexes(int32_t sessionID);
    TRUVIndex* FindOpenIndex(int32_t indexID) const;
    // The open index object, opened first when needed.
    TRUVIndex* GetIndex(int32_t indexID);
    // 20018 "Index not found" without a definition of that ID.
    void OpenIndex(int32_t indexID);
    void CloseIndex(int32_t indexID);
    // Gives the definition a new object ID, keeps a copy and builds it.
    int32_t AddIndex(TRUVCursor* cursor, TRUVIndexDef& indexDef);
    // Builds the index from the table's records; a failed build removes the
    // stored definition again and passes the failure on.
    void BuildIndex(TRUVCursor* cursor, TRUVIndexDef& indexDef);
    void DropIndex(int32_t sessionID, int32_t indexID);
    void EmptyIndex(int32_t sessionID, int32_t indexID);
    void DropAllIndexes(int32_t sessionID);
    void EmptyAllIndexes(int32_t sessionID);
    // Reads the current record first (gone: result 3); then the index named
    // by the request answers it.
    void GetRecordByIndex(int32_t sessionID, TRUVNavigationRequest& request);
    // The three key changes of a record are all or nothing: when one index
    // fails, the indexes already changed are put back before the failure
    // is passed on.
    // In a transaction on a store whose changed pages may leave memory
    // (HoldsKeysInTransactions, a page limit), once an eighth of the
    // limit's pages came back after they had left it, the keys of the plain
    // indexes (neither primary nor unique, not temporary, not the one the
    // cursor reads by) are held back and go into their indexes together,
    // in key order: a large insert then meets each index page once per
    // batch instead of once per key in random order. They go in when they
    // pass DeferredKeyLimit, before their index is used for anything else
    // (GetIndex: a read by it, a search), before any update or delete, when
    // the table closes and at the commit; a rollback forgets them.
    void InsertRecordKeys(TRUVCursor* cursor);
    // Moves keys from the cursor's old-record buffer to its record buffer.
    void UpdateRecordKeys(TRUVCursor* cursor);
    // Reads the stored record into the cursor's buffer first; a record that
    // cannot be read (gone, or a page that could not be read) leaves every
    // index alone and gives false.
    bool DeleteRecordKeys(TRUVCursor* cursor);
    // Undo of the three above for a step that failed after them: the keys
    // of the cursor's buffer leave (RemoveRecordKeys) or return
    // (RestoreRecordKeys) every index; RevertRecordKeys moves them back to
    // the old-record buffer's.
    void RemoveRecordKeys(TRUVCursor* cursor);
    void RestoreRecordKeys(TRUVCursor* cursor);
    void RevertRecordKeys(TRUVCursor* cursor);
    // A copy into a new table: while deferred, the keys of the table's
    // plain indexes (neither primary nor unique, not temporary) are left out
    // of every record change; BuildDeferredIndexes then builds each of them
    // once over the stored records (sorted, filled bottom-up), under the
    // same definitions, and ends the deferral. Unique indexes keep their
    // keys, so duplicates are refused record by record as before; so does
    // keptIndexID (the index the copying cursor reads by, or -1).
    void DeferPlainIndexes(int32_t keptIndexID);
    // As DeferPlainIndexes for every index but temporary ones and
    // keptIndexID, primary and unique ones too: a copy whose records are
    // moved in bulk. Their build refuses two records of one key (30319,
    // 30320).
    void DeferEveryIndex(int32_t keptIndexID);
    void BuildDeferredIndexes(TRUVCursor* cursor);
    // Ends a deferral without building (the changes are being cancelled).
    void DropDeferral() { deferred_.clear(); }
    bool Deferred(int32_t indexID) const;
    // The keys held back by InsertRecordKeys into their indexes (a failure
    // is passed on, and every later call fails with TransactionFailedError
    // until DropDeferredKeys: the transaction cannot commit), or forgotten
    // when the session's transaction is cancelled.
    void FlushDeferredKeys();
    void DropDeferredKeys(int32_t sessionID) noexcept;
    size_t DeferredKeyCount() const { return heldEntries_; }
    // Keys held back by the index managers of the process so far (for
    // tests and statistics).
    static uint64_t KeysHeldInProcess();
    // Bytes of held keys past which they go into their indexes: an eighth
    // of the bytes of the store's changed-page limit, and HeldKeyFloor at
    // least as long as that is no more than half of them. The keys' memory
    // counts in that limit: the transaction keeps as many fewer changed
    // pages in memory meanwhile, so a transaction's memory stays within
    // its limit.
    size_t DeferredKeyLimit() const;
    // Each batch meets every page of an index whose keys come in no order
    // (a GUID's), so a large import goes in best in few batches; but every
    // byte held beyond an eighth of the limit is a changed page less in
    // memory, and the keys sorted for a batch take as many bytes again
    // (TRUVBTreeIndex::InsertDeferredEntries), so by default no more than
    // an eighth is held. Tests raise it.
    inline static size_t HeldKeyFloor = 0;
    // Set by a table whose commit and rollback call FlushDeferredKeys and
    // DropDeferredKeys: only such a table's keys are held back.
    bool HoldsKeysInTransactions = false;
    // fieldCount 0: all columns (11497 for an unknown index).
    int32_t CompareRecordWithKey(int32_t indexID, const uint8_t* recordBuffer, int32_t fieldCount,
                                 const uint8_t* secondBuffer);
    int32_t FindIndexOfFields(const std::vector<std::string>& fieldNames, const std::vector<std::string>& orderWords,
                              const std::vector<std::string>& caseWords) const;
    // Cursor-level index changes are not supported: 11389 / 11390.
    void UnsupportedOperation1();
    void UnsupportedOperation2();

    // The maker of index objects for every index manager.
    static void SetIndexFactory(TRUVIndexFactory factory);
    // The maker set now (empty when none is).
    static TRUVIndexFactory GetIndexFactory();

    TRUVTableData* TableData;
    std::unique_ptr<TRUVIndexDefs> IndexDefs;
    std::vector<std::unique_ptr<TRUVIndex>> OpenIndexes;
    TRUVPageManager* PageManager;  // the table's, not owned

private:
    std::unique_ptr<TRUVIndex> NewIndex();
    TRUVIndexDef* RequireDef(int32_t indexID, int32_t errorCode) const;
    // After key changes: outside a transaction, the temporary store keeps
    // what a temporary index changed at once.
    void ApplyTemporaryChanges(TRUVCursor* cursor, bool touchedTemporary);
    // Runs change on every index in order; when one fails, runs undo on the
    // indexes already changed, newest first, and passes the failure on.
    // holdKeys: the keys of plain indexes are held back (InsertRecordKeys);
    // otherwise the held keys go into their indexes first.
    void ChangeEveryIndex(TRUVCursor* cursor, void (*change)(TRUVIndex&, TRUVCursor*),
                          void (*undo)(TRUVIndex&, TRUVCursor*), bool holdKeys = false);
    // GetIndex without putting the held keys in first.
    TRUVIndex* IndexObject(int32_t indexID);
    bool HoldsKeysOf(TRUVCursor* cursor);
    bool HoldsKeyOf(const TRUVIndexDef& def, TRUVCursor* cursor) const;
    // One index's held entries (see TRUVIndex::DeferredEntrySize), one
    // after another, with the offset of each.
    struct HeldKeys {
        int32_t IndexID = 0;
        int32_t EntrySize = 0;
        std::vector<uint8_t> Entries;
        std::vector<uint32_t> Offsets;
        std::vector<uint8_t> Scratch;  // an entry as the index writes it
        size_t Bytes() const { return Entries.size() + Offsets.size() * sizeof(uint32_t); }
    };
    HeldKeys& HeldKeysOf(int32_t indexID, int32_t entrySize);
    // The cursor's entry for the index, kept without its key's zero end.
    void HoldEntry(HeldKeys& held, TRUVIndex& index, TRUVCursor* cursor);
    void DropLastEntry(HeldKeys& held) noexcept;
    // The held keys' memory counted in the session's changed-page limit
    // (TRUVPageManager::ReserveSessionMemory), in whole pages.
    void ReserveHeldMemory();

    std::unique_ptr<TRUVPageManager> temporaryPageManager_;
    std::vector<int32_t> deferred_;  // object IDs, in definition order
    // Keys held back by InsertRecordKeys, of one session.
    std::vector<HeldKeys> held_;
    int32_t heldSession_ = 0;
    size_t heldEntries_ = 0;
    size_t heldBytes_ = 0;
    bool flushing_ = false;
    bool heldFailed_ = false;
    // Batches of held keys put in so far (their order alternates).
    uint32_t heldBatches_ = 0;
    // Inserts left before the next look at the transaction's reloads.
    static constexpr int32_t ReloadCheckStep = 64;
    int32_t reloadCheckCountdown_ = 0;
    int32_t reservedPages_ = 0;
};

}  // namespace ruv

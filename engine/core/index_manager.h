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
    void ChangeEveryIndex(TRUVCursor* cursor, void (*change)(TRUVIndex&, TRUVCursor*),
                          void (*undo)(TRUVIndex&, TRUVCursor*));

    std::unique_ptr<TRUVPageManager> temporaryPageManager_;
    std::vector<int32_t> deferred_;  // object IDs, in definition order
};

}  // namespace ruv

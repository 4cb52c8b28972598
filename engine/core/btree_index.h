// TRUVBTreeIndex: the engine's one index, a tree of node pages kept in the
// page store the index manager names for it (a temporary index's private
// store, else the table's). It answers all operations of TRUVIndex and is
// also the page source its node pages fetch through. Positions are key
// paths; a scan state keeps the running path and the end of the range.
//
// Every page an operation fetches is released again on every path,
// exceptions included. Failures raise ERUVException: 10384 / 10385 null
// positions, 20027 missing entry, 20053 grmCurrent navigation, 20068-20071
// broken paths, 20074 / 20075 record numbers outside the index, 20076 /
// 20077 null set or state, 20078 a first step of a started scan, 20079 an
// end condition that matches no entry; besides those of the node pages.
#pragma once

#include "engine/core/index.h"
#include "engine/storage/btree_node.h"
#include "engine/storage/index_keys.h"
#include "engine/storage/store_lock.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ruv {

class TRUVPageManager;

class TRUVBTreeIndex : public TRUVIndex, public TRUVBTreePageSource {
public:
    explicit TRUVBTreeIndex(TRUVBaseIndexManager* indexManager);
    ~TRUVBTreeIndex() override;

    // Makes B-tree indexes the ones every index manager creates.
    static void Register();
    // A new index over stored rows is built from its keys sorted in memory
    // while they take at most this many bytes (tests lower it).
    static size_t SortedBuildLimit;

    void CreateIndex(TRUVCursor* cursor, const TRUVIndexDef& indexDef) override;
    bool StartBuild(TRUVCursor* cursor, const TRUVIndexDef& indexDef) override;
    void AddBuildRecord(const uint8_t* recordBuffer, const TRUVRecordID& recordID) override;
    void FinishBuild() override;
    size_t BuildKeyBytes() const override { return size_t(keyRef_.KeySize); }
    void EmptyIndex(int32_t sessionID) override;
    void OpenIndex(const TRUVIndexDef& indexDef) override;
    // At BOF the first entry is taken, at EOF the last, whatever the mode.
    void GetRecord(int32_t sessionID, TRUVNavigationRequest& request) override;
    // From the remembered place of the request's record (TakeMemo without the
    // key check: the marks alone say that the entry has not moved). A step
    // to a neighbour on the same leaf takes its ID from the leaf's record IDs
    // the memo copied when it read that leaf, under the same marks.
    bool StepFromKnownPlace(int32_t sessionID, TRUVNavigationRequest& request) override;
    TRUVIndexPosition* CreatePosition() override;
    void FreePosition(TRUVIndexPosition*& position) override;
    bool FindPosition(int32_t sessionID, const TRUVRecordID& recordID, TRUVIndexPosition* position,
                      const uint8_t* recordBuffer) override;
    int ComparePositions(TRUVIndexPosition* a, TRUVIndexPosition* b) override;
    // -1 when the record has no entry.
    int64_t GetRecNo(int32_t sessionID, const TRUVRecordID& recordID, TRUVRecordBitmap* recordSet,
                     const uint8_t* recordBuffer) override;
    // 20074 without entries, 20075 for a number below 1 or past the end.
    void SetRecNo(int32_t sessionID, TRUVRecordBitmap* recordSet, TRUVRecordID& recordID,
                  int64_t recordNumber) override;
    void RemoveDuplicatesFromBitmap(int32_t sessionID, TRUVRecordBitmap* recordSet) override;
    TRUVIndexScanState* CreateScanState() override;
    void FreeScanState(TRUVIndexScanState* scanState) override;
    // Every returned entry lies between both conditions, the first one
    // included; a scan resumed from a record (firstCall false, not started)
    // goes on with the first matching entry after that record in scan
    // direction, or with the first matching entry when the record lies
    // before the range.
    bool ScanNext(int32_t sessionID, bool firstCall, TRUVIndexScanState* scanState, TRUVRecordID& recordID,
                  uint8_t* recordBuffer, const TRUVScanSearchCondition* secondCondition,
                  const TRUVScanSearchCondition& firstCondition, bool forward) override;
    // One descent to the first equal entry; its leaf is read once.
    bool FindFirstEqual(int32_t sessionID, const TRUVScanSearchCondition& condition, bool& found,
                        TRUVRecordID& recordID) override;
    // Walks the leaf chain from the start entry; every leaf is checked as
    // it is fetched, and a chain longer than the store raises 20029.
    bool VisitKeyRuns(int32_t sessionID, int32_t columnCount, const TRUVScanSearchCondition* start,
                      const TRUVScanSearchCondition* end, uint8_t* recordBuffer, TRUVKeyRunVisitor& visitor) override;
    int32_t CompareKeys(const uint8_t* recordBuffer, const uint8_t* keyBuffer, int32_t fieldCount) override;
    bool KeyHeldBy(const std::vector<bool>& fields) const override;
    int32_t GetConditionDirection(const TRUVScanSearchCondition& condition,
                                  const TRUVScanSearchCondition* secondCondition) override;
    // Within 0..tableRecordCount.
    int64_t EstimateRecordCount(int32_t sessionID, const TRUVScanSearchCondition& condition,
                                const TRUVScanSearchCondition& secondCondition, int64_t tableRecordCount) override;
    bool CheckUnique(int32_t sessionID, const uint8_t* recordBuffer) override;
    bool CheckUniqueOnUpdate(int32_t sessionID, const uint8_t* oldBuffer, const uint8_t* newBuffer) override;
    void InsertKey(TRUVCursor* cursor) override;
    void DeleteKey(TRUVCursor* cursor) override;
    void UpdateKey(TRUVCursor* cursor) override;

    // Page source of the node pages.
    TRUVBTreePage* NewPage(int32_t sessionID) override;
    TRUVBTreePage* GetPage(int32_t sessionID, int32_t pageNo) override;
    void ReleasePage(TRUVBTreePage* page) override;
    void FreePage(int32_t sessionID, int32_t pageNo) override;
    const TRUVBTreeKeyRef& KeyRef() const override { return keyRef_; }
    int32_t DeferredEntrySize() const override;
    void MakeDeferredEntry(TRUVCursor* cursor, uint8_t* entry) override;
    void InsertDeferredEntries(int32_t sessionID, const uint8_t* entries, const uint32_t* offsets, size_t count,
                               bool descending) override;

private:
    class ScanState;
    class CompareCountScope;

    // The keys of a build under way (StartBuild .. FinishBuild) and their
    // records, in reading order.
    struct Build {
        int32_t SessionID = 0;
        std::vector<uint8_t> Keys;
        std::vector<TRUVRecordID> RecordIDs;
    };
    Build build_;
    // RefuseEqualKeys of a unique or primary index: 30319 / 30320.
    [[noreturn]] void RefuseEqualKey() const;

    // Where the last GetRecord left a session: the entry of the record it
    // returned, and what the tree looked like then. The next step from that
    // record starts there instead of searching from the root, as long as
    // neither this index (Edits, the root), nor a commit or cancel in this
    // process (the store's generation), nor another process's commit (the
    // store's change counter, unless the table's locks rule one out) can
    // have moved the entry.
    struct PlaceMemo {
        bool Valid = false;
        int32_t SessionID = 0;
        TRUVRecordID RecordID;
        TRUVKeyPath Path;
        const void* Def = nullptr;
        int32_t RootPage = -1;
        uint64_t Edits = 0;
        uint64_t Generation = 0;
        int32_t ChangeCounter = 0;
    };
    class EditScope;
    // The record IDs of the memo's leaf, in item order, as read with the
    // entry (empty when that read did not copy them).
    using LeafRecordIDs = std::vector<TRUVRecordID>;

    // The tree's marks in this process (Def .. Generation).
    PlaceMemo CurrentMarks();
    // The store's change counter; 0 for a store no other process shares.
    int32_t ReadChangeCounter();
    // Whether another process may have committed since the change counter
    // read into the index's store: the table's page-visibility rule (its
    // locks) decides.
    bool CounterMayHaveMoved(const TRUVPageManager& store, int32_t changeCounter);
    // True when the memo still stands for the tree (marks as taken now; its
    // ChangeCounter is set), with path leading to the entry of the request's
    // record, whose key the request's buffer holds (checked against the entry
    // when keyInBuffer).
    // neighbour: the ID of the entry the request's step reaches, when it is on
    // the same leaf.
    bool TakeMemo(int32_t sessionID, const TRUVNavigationRequest& request, PlaceMemo& marks, TRUVKeyPath& path,
                  bool keyInBuffer, std::optional<TRUVRecordID>& neighbour, LeafRecordIDs& leafIDs);
    // The step to the neighbour on the memo's leaf, when the memo still
    // stands for the tree and holds the leaf's record IDs: the neighbour's
    // ID is taken from them (no page is fetched) and the memo moves on to it
    // in place. False with nothing done otherwise.
    bool StepInRememberedLeaf(int32_t sessionID, TRUVNavigationRequest& request);
    // Whether the memo (under memoLock_) stands for the record in the tree as
    // these marks describe it, holds its leaf's record IDs, and the leaf has
    // an entry at step from the record's.
    bool LeafMemoHolds(int32_t sessionID, const TRUVRecordID& recordID, const void* def, int32_t rootPage,
                       uint64_t generation, int32_t step) const;
    // Moves the memo by step within its leaf; the ID of the entry reached.
    TRUVRecordID MoveMemoInLeaf(int32_t step);
    // Records read ahead of the steps through a leaf at once (see
    // TRUVBaseRecordManager::PrefetchRecords).
    static constexpr int32_t ReadAheadRecords = 16;
    // After a move of the memo by step: the IDs of the memo's entry and of
    // those after it in the step's direction, up to ReadAheadRecords, into
    // ahead when the entry is past the ones given last time (under
    // memoLock_); their count, 0 when nothing is new.
    size_t TakeReadAhead(int32_t step, TRUVRecordID* ahead);
    // The step from path (to neighbour when given) and the read of the
    // record it reaches (GetRecord's end).
    void StepAndRead(int32_t sessionID, TRUVNavigationRequest& request, const PlaceMemo& marks, TRUVKeyPath& path,
                     const std::optional<TRUVRecordID>& neighbour, LeafRecordIDs& leafIDs);
    // The request's record (its RecordID) read into its buffer.
    void ReadRecordAt(TRUVNavigationRequest& request);
    // leafIDs (the leaf's record IDs, or empty) is taken over.
    void KeepMemo(int32_t sessionID, const TRUVRecordID& recordID, const TRUVKeyPath& path,
                  const PlaceMemo& marks, LeafRecordIDs& leafIDs);
    // Any edit of the tree drops the remembered place.
    void TreeEdited();

    TRUVPageManager* Store();
    bool HasTree() const;
    void BuildKeyRef();
    // The root, checked against the store.
    TRUVBTreePage* FetchRoot(int32_t sessionID);
    bool GotoFirst(int32_t sessionID, TRUVKeyPath& path);
    bool GotoLast(int32_t sessionID, TRUVKeyPath& path);
    bool GotoNext(int32_t sessionID, TRUVKeyPath& path);
    bool GotoPrior(int32_t sessionID, TRUVKeyPath& path);
    bool Step(int32_t sessionID, TRUVKeyPath& path, bool forward);
    TRUVRecordID GetRecordIDAt(int32_t sessionID, const TRUVKeyPath& path);
    // The same, and the record IDs of the path's leaf into leafIDs.
    TRUVRecordID GetRecordIDAt(int32_t sessionID, const TRUVKeyPath& path, LeafRecordIDs& leafIDs);
    template <bool WithLeaf>
    TRUVRecordID ReadEntry(int32_t sessionID, const TRUVKeyPath& path, LeafRecordIDs* leafIDs);
    bool FindEntry(int32_t sessionID, const TRUVRecordID& recordID, const uint8_t* recordBuffer, TRUVKeyPath& path);
    // The first (first true) or last entry meeting condition into path; its
    // reference into foundRef when given, read while the leaf is at hand.
    bool FindByCondition(int32_t sessionID, const TRUVScanSearchCondition& condition, bool first,
                         TRUVKeyPath& path, uint8_t* foundRef = nullptr);
    bool PlaceScan(int32_t sessionID, bool firstCall, ScanState& state, const TRUVRecordID& recordID,
                   const uint8_t* recordBuffer, const TRUVScanSearchCondition* start, bool forward,
                   bool& landed);
    // The last (backward: first) entry equal to an equality's value, when
    // the leaf of start, the first (last) one, holds an entry past the equal
    // run: then no other leaf holds one. False when the run reaches the
    // leaf's end (the caller descends from the root).
    bool EqualRunEndInLeaf(int32_t sessionID, const TRUVScanSearchCondition& condition, bool forward,
                           const TRUVKeyPath& start, TRUVKeyPath& end);
    void SetScanEndBound(int32_t sessionID, ScanState& state, const TRUVScanSearchCondition* start,
                         const TRUVScanSearchCondition* end, bool forward);
    void InsertEntry(int32_t sessionID, const uint8_t* key, const TRUVRecordID& recordID);
    // Fills the new, empty tree bottom-up from entries in ascending key order
    // (equal keys in the order they are to keep): leaves filled in turn (the entries shared evenly, so every
    // node but a lone root is at least half full), then each level of inner
    // nodes over the one below, the root keeping its page over the top level.
    void BuildSortedTree(int32_t sessionID, const std::vector<const uint8_t*>& keys,
                         const std::vector<TRUVRecordID>& recordIDs);
    bool DeleteEntry(int32_t sessionID, const uint8_t* key, const TRUVRecordID& recordID);

    TRUVBTreeKeyRef keyRef_;
    TRUVStoreLock memoLock_;
    PlaceMemo memo_;
    LeafRecordIDs memoLeafIDs_;  // under memoLock_, with memo_
    // The items of memoLeafIDs_ handed to the read-ahead last (from, to
    // past the last), with them.
    int32_t readAheadFrom_ = 0;
    int32_t readAheadTo_ = 0;
    uint64_t edits_ = 0;
};

}  // namespace ruv

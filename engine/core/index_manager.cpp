// The indexes of one table; see index_manager.h.
#include "engine/core/index_manager.h"

#include "base/errors/errors.h"
#include "engine/base/byte_order.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/btree_index.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/index.h"
#include "engine/core/navigation.h"
#include "engine/core/record_manager.h"
#include "engine/core/table_data.h"
#include "engine/core/transaction.h"
#include "engine/storage/arrays.h"
#include "engine/storage/memory_pages.h"
#include "engine/storage/pages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace ruv {

namespace {

// Keeps the indexes of one table in step with its records. Record changes go through
// ChangeEveryIndex, which applies one operation to the indexes in definition order and undoes the
// earlier ones when a later one fails. Inside a transaction the keys of plain indexes may be held
// in memory and written later as a batch. Index objects are opened on demand from the stored
// definitions, so a root page changed in an object must be copied back to its stored definition
// before that object is closed.
std::atomic<uint64_t> keysHeld{0};

// Guards the one factory of the process; setting, reading and using it each take this lock.
std::recursive_mutex factoryLock;
TRUVIndexFactory& Factory()
{
    static TRUVIndexFactory factory;
    return factory;
}

}  // namespace

void TRUVBaseIndexManager::SetIndexFactory(TRUVIndexFactory factory)
{
    std::lock_guard guard(factoryLock);
    Factory() = std::move(factory);
}

TRUVIndexFactory TRUVBaseIndexManager::GetIndexFactory()
{
    std::lock_guard guard(factoryLock);
    return Factory();
}

// The factory is copied under the lock and called after its release, so making an index object in
// one thread does not hold up the others.
std::unique_ptr<TRUVIndex> TRUVBaseIndexManager::NewIndex()
{
    TRUVIndexFactory factory;
    {
        std::lock_guard guard(factoryLock);
        factory = Factory();
    }
    // Without a maker (the B-tree unit not started) no index can be opened.
    if (!factory)
        throw ERUVException(20018, "Index not found");
    return factory(*this);
}

TRUVBaseIndexManager::TRUVBaseIndexManager(TRUVTableData* tableData)
    : TableData(tableData), IndexDefs(std::make_unique<TRUVIndexDefs>()), PageManager(tableData->GetPageManager())
{
}

TRUVBaseIndexManager::~TRUVBaseIndexManager()
{
    try {
        // Temporary indexes go before the open objects are cleared, because emptying a tree needs
        // its index object and its definition.
        DropTemporaryIndexes(-2);
    } catch (...) {
        // A destructor cannot report; the temporary store goes with us anyway.
    }
    OpenIndexes.clear();
}

// Definitions come first, then the page manager's part; SaveToStream writes in the same order, and
// the two must stay alike.
void TRUVBaseIndexManager::LoadFromStream(TRUVStream& stream)
{
    IndexDefs->LoadFromStream(stream);
    if (PageManager != nullptr)
        PageManager->LoadFromStream(stream);
}

void TRUVBaseIndexManager::SaveToStream(TRUVStream& stream)
{
    IndexDefs->SaveToStream(stream);
    if (PageManager != nullptr)
        PageManager->SaveToStream(stream);
}

// Made at the first request, so a table that never touches a temporary index has no such store;
// afterwards the same one is returned.
TRUVPageManager* TRUVBaseIndexManager::GetTemporaryPageManager()
{
    if (!temporaryPageManager_)
        temporaryPageManager_ = std::make_unique<TRUVTemporaryPageManager>();
    return temporaryPageManager_.get();
}

void TRUVBaseIndexManager::SetIndexDefs(const TRUVIndexDefs& indexDefs)
{
    IndexDefs->Assign(indexDefs);
}

TRUVPageManager* TRUVBaseIndexManager::GetPageManagerForIndex(const TRUVIndex& index)
{
    return index.Temporary ? GetTemporaryPageManager() : PageManager;
}

void TRUVBaseIndexManager::DropTemporaryIndexes(int32_t sessionID)
{
    // Runs from the end because DropIndex deletes the definition and moves the later ones down.
    // With temporary indexes at positions 1 and 2, dropping 2 leaves 1 where the next step looks
    // for it.
    for (int32_t i = IndexDefs->GetCount() - 1; i >= 0; --i) {
        TRUVIndexDef* def = IndexDefs->GetIndexDef(i);
        if (def->Temporary)
            DropIndex(sessionID, def->ObjectID);
    }
}

namespace {

// Every step of a cursor in an index looks its index up: inline there.
[[gnu::always_inline]] inline TRUVIndex* OpenIndexOfID(const std::vector<std::unique_ptr<TRUVIndex>>& open,
                                                       int32_t indexID)
{
    for (const std::unique_ptr<TRUVIndex>& index : open)
        if (index->IndexDef && index->IndexDef->ObjectID == indexID)
            return index.get();
    return nullptr;
}

}  // namespace

TRUVIndex* TRUVBaseIndexManager::FindOpenIndex(int32_t indexID) const { return OpenIndexOfID(OpenIndexes, indexID); }

// For callers that read or empty an index. The flush it sets off writes the held keys of all
// indexes, not just this one's; after a failed flush it throws for an index with held keys until
// DropDeferredKeys clears the state.
TRUVIndex* TRUVBaseIndexManager::GetIndex(int32_t indexID)
{
    // An index's own held keys go in before its use; the others' wait (no
    // index reads another's entries).
    if (heldEntries_ != 0 && !flushing_ &&
        std::any_of(held_.begin(), held_.end(), [&](const HeldKeys& held) { return held.IndexID == indexID; }))
        FlushDeferredKeys();
    return IndexObject(indexID);
}

// Opens the index when needed but leaves held keys alone. FlushDeferredKeys and ChangeEveryIndex
// use it for that reason: going through GetIndex, adding a key to an index that has held ones
// would force them out each time.
TRUVIndex* TRUVBaseIndexManager::IndexObject(int32_t indexID)
{
    if (TRUVIndex* open = OpenIndexOfID(OpenIndexes, indexID))
        return open;
    OpenIndex(indexID);
    return FindOpenIndex(indexID);
}

// Never returns null: an unknown ID raises errorCode, with the fixed text for 20018 and with the
// ID in the text for other codes.
TRUVIndexDef* TRUVBaseIndexManager::RequireDef(int32_t indexID, int32_t errorCode) const
{
    auto* def = static_cast<TRUVIndexDef*>(IndexDefs->FindByID(indexID));
    if (def == nullptr) {
        if (errorCode == 20018)
            throw ERUVException(20018, "Index not found");
        throw ERUVException::Fmt(errorCode, "Cannot find index by ID = %d", static_cast<int>(indexID));
    }
    return def;
}

// Meant for an index that has no open object yet, which IndexObject checks first. The object joins
// the list only after its own OpenIndex succeeded, so a failure leaves nothing half open.
void TRUVBaseIndexManager::OpenIndex(int32_t indexID)
{
    TRUVIndexDef* def = RequireDef(indexID, 20018);
    std::unique_ptr<TRUVIndex> index = NewIndex();
    index->OpenIndex(*def);
    OpenIndexes.push_back(std::move(index));
}

// Destroys the index object, so pointers to it from GetIndex are invalid afterwards. An index that
// is not open is no error.
void TRUVBaseIndexManager::CloseIndex(int32_t indexID)
{
    for (auto it = OpenIndexes.begin(); it != OpenIndexes.end(); ++it) {
        if ((*it)->IndexDef && (*it)->IndexDef->ObjectID == indexID) {
            OpenIndexes.erase(it);
            return;
        }
    }
}

int32_t TRUVBaseIndexManager::AddIndex(TRUVCursor* cursor, TRUVIndexDef& indexDef)
{
    // The ID is set in the caller's definition before the copy, so that the stored one carries it
    // and BuildIndex can find it.
    indexDef.ObjectID = TableData->NewObjectID();
    auto* stored = static_cast<TRUVIndexDef*>(IndexDefs->InternalAddCreated());
    stored->Assign(indexDef);
    BuildIndex(cursor, indexDef);
    return indexDef.ObjectID;
}

// Builds with an object that is discarded at the end; the next use opens a fresh one from the
// stored definition.
void TRUVBaseIndexManager::BuildIndex(TRUVCursor* cursor, TRUVIndexDef& indexDef)
{
    const int32_t indexID = indexDef.ObjectID;
    try {
        std::unique_ptr<TRUVIndex> index = NewIndex();
        index->CreateIndex(cursor, indexDef);
        // The root page is known only after the build and stands in the object's own copy, so that
        // copy is written back over the stored definition.
        RequireDef(indexID, 20018)->Assign(*index->IndexDef);
    } catch (...) {
        // A failed build removes the stored definition too, so no index without a finished tree
        // stays listed.
        const int32_t position = IndexDefs->IndexOfID(indexID);
        if (position >= 0)
            IndexDefs->Delete(position);
        throw;
    }
}

// The definition goes last, since EmptyIndex needs it to open the index and to reset its root
// page.
void TRUVBaseIndexManager::DropIndex(int32_t sessionID, int32_t indexID)
{
    EmptyIndex(sessionID, indexID);
    const int32_t position = IndexDefs->IndexOfID(indexID);
    if (position >= 0)
        IndexDefs->Delete(position);
}

void TRUVBaseIndexManager::EmptyIndex(int32_t sessionID, int32_t indexID)
{
    // GetIndex puts the held keys of this index into the tree before it is freed; left held, they
    // would go into the emptied index at a later flush.
    TRUVIndex* index = GetIndex(indexID);
    index->EmptyIndex(sessionID);
    RequireDef(indexID, 20018)->RootPage = -1;
    // The object's own copy of the definition is not reset here, so the object is closed and the
    // next use opens one that starts with root page -1.
    CloseIndex(indexID);
}

void TRUVBaseIndexManager::DropAllIndexes(int32_t sessionID)
{
    // Each DropIndex shortens the list, so the first definition is taken until none is left.
    while (IndexDefs->GetCount() > 0)
        DropIndex(sessionID, IndexDefs->GetIndexDef(0)->ObjectID);
}

void TRUVBaseIndexManager::EmptyAllIndexes(int32_t sessionID)
{
    for (int32_t i = 0; i < IndexDefs->GetCount(); ++i)
        EmptyIndex(sessionID, IndexDefs->GetIndexDef(i)->ObjectID);
}

void TRUVBaseIndexManager::GetRecordByIndex(int32_t sessionID, TRUVNavigationRequest& request)
{
    // From either end there is no current record to find again, and the index is asked directly.
    if (!request.Bof && !request.Eof) {
        // The current record is read again (it must still be there, and its
        // key shows where it stands) unless the index still knows its place.
        TRUVIndex* open = OpenIndexOfID(OpenIndexes, request.IndexID);
        if ((open != nullptr ? open : GetIndex(request.IndexID))->StepFromKnownPlace(sessionID, request))
            return;
        // The copy shares the request's record buffer: this read puts the current record where
        // GetRecord below expects it, while the request keeps its own mode. If the record cannot
        // be read, the step ends with nrNotFound.
        TRUVNavigationRequest current = request;
        current.Mode = grmCurrent;
        TableData->RecordManager->NavigateRecordID(current);
        if (current.Result != nrRecordRead) {
            request.Result = nrNotFound;
            return;
        }
    }
    GetIndex(request.IndexID)->GetRecord(sessionID, request);
}

namespace {

// Wrappers of one signature that ChangeEveryIndex takes as a pair of change and undo: insert with
// delete, update with revert.
void InsertKeyOf(TRUVIndex& index, TRUVCursor* cursor) { index.InsertKey(cursor); }
void DeleteKeyOf(TRUVIndex& index, TRUVCursor* cursor) { index.DeleteKey(cursor); }
void UpdateKeyOf(TRUVIndex& index, TRUVCursor* cursor) { index.UpdateKey(cursor); }

// UpdateKey with the record and old-record buffers exchanged: the key goes
// back from the new values to the old ones.
void RevertKeyOf(TRUVIndex& index, TRUVCursor* cursor)
{
    SwapCursorRecordBuffers(cursor);
    try {
        index.UpdateKey(cursor);
    } catch (...) {
        // Swapped back on failure as well, because the undo of the remaining indexes and the
        // caller use the same buffers.
        SwapCursorRecordBuffers(cursor);
        throw;
    }
    SwapCursorRecordBuffers(cursor);
}

}  // namespace

// On failure, changed is the position of the index that failed. With four indexes and a failure at
// position 2, undo runs for 1 and then 0; position 2 gets no undo, so a change that throws has to
// leave its own index as it was.
void TRUVBaseIndexManager::ChangeEveryIndex(TRUVCursor* cursor, void (*change)(TRUVIndex&, TRUVCursor*),
                                            void (*undo)(TRUVIndex&, TRUVCursor*), bool holdKeys)
{
    // A delete or update may concern a key that is still held and not yet in the tree, where it
    // would be reported missing, so held keys are written first.
    if (!holdKeys && heldEntries_ != 0)
        FlushDeferredKeys();
    bool touchedTemporary = false;
    int32_t changed = 0;
    try {
        for (; changed < IndexDefs->GetCount(); ++changed) {
            TRUVIndexDef* stored = IndexDefs->GetIndexDef(changed);
            // A deferred index misses this change on purpose; BuildDeferredIndexes later makes it
            // anew from the table.
            if (!deferred_.empty() && Deferred(stored->ObjectID))
                continue;
            // Opened before HoldsKeyOf is asked, which answers false for an index without an open
            // object.
            TRUVIndex* index = IndexObject(stored->ObjectID);
            if (holdKeys && HoldsKeyOf(*stored, cursor)) {
                HoldEntry(HeldKeysOf(stored->ObjectID, index->DeferredEntrySize()), *index, cursor);
                continue;
            }
            change(*index, cursor);
            if (index->IndexDef->RootPage != stored->RootPage)
                stored->RootPage = index->IndexDef->RootPage;  // the index got or lost its first page
            touchedTemporary = touchedTemporary || index->Temporary;
        }
    } catch (...) {
        for (int32_t i = changed - 1; i >= 0; --i) {
            try {
                TRUVIndexDef* stored = IndexDefs->GetIndexDef(i);
                if (!deferred_.empty() && Deferred(stored->ObjectID))
                    continue;
                // The same test as on the way forward, so an index whose key was held loses an
                // entry from its list and the others get a real undo. One change adds at most one
                // entry to an index, hence the last is the right one.
                if (holdKeys && HoldsKeyOf(*stored, cursor)) {
                    DropLastEntry(HeldKeysOf(stored->ObjectID, 0));  // the one this change held back
                    continue;
                }
                TRUVIndex* index = IndexObject(stored->ObjectID);
                undo(*index, cursor);
                stored->RootPage = index->IndexDef->RootPage;
            } catch (...) {
                // The first failure is the one the caller must see; an index
                // that cannot be put back is left as the failed undo left it.
            }
        }
        // The undo wrote to temporary pages too, so outside a transaction they are applied here as
        // after a success.
        if (touchedTemporary)
            ApplyTemporaryChanges(cursor, true);
        throw;
    }
    ApplyTemporaryChanges(cursor, touchedTemporary);
}

bool TRUVBaseIndexManager::Deferred(int32_t indexID) const
{
    return std::find(deferred_.begin(), deferred_.end(), indexID) != deferred_.end();
}

// Replaces any earlier choice. Primary and unique indexes stay current because a duplicate key can
// be refused at insert only when the earlier keys are in the tree. The deferred ones get no
// changes until BuildDeferredIndexes.
void TRUVBaseIndexManager::DeferPlainIndexes(int32_t keptIndexID)
{
    deferred_.clear();
    for (int32_t i = 0; i < IndexDefs->GetCount(); ++i) {
        const TRUVIndexDef* def = IndexDefs->GetIndexDef(i);
        if (!def->Primary && !def->Unique && !def->Temporary && def->ObjectID != keptIndexID)
            deferred_.push_back(def->ObjectID);
    }
}

// Defers primary and unique indexes as well; their equal keys are then refused by the build,
// through RefuseEqualKeys.
void TRUVBaseIndexManager::DeferEveryIndex(int32_t keptIndexID)
{
    deferred_.clear();
    for (int32_t i = 0; i < IndexDefs->GetCount(); ++i) {
        const TRUVIndexDef* def = IndexDefs->GetIndexDef(i);
        if (!def->Temporary && def->ObjectID != keptIndexID)
            deferred_.push_back(def->ObjectID);
    }
}

void TRUVBaseIndexManager::BuildDeferredIndexes(TRUVCursor* cursor)
{
    // The list is emptied before anything can fail, so after an error later record changes reach
    // these indexes again.
    const std::vector<int32_t> deferred = std::move(deferred_);
    deferred_.clear();
    // Without records the indexes missed no key: they stay as they are (a
    // tree is made only for the first key, not for an empty table).
    if (TableData != nullptr && TableData->RecordManager != nullptr && TableData->RecordManager->GetRecordCount() == 0)
        return;
    const int32_t sessionID = CursorSessionID(cursor);
    struct Built {
        TRUVIndexDef* Stored;
        std::unique_ptr<TRUVIndex> Index;
    };
    std::vector<Built> built;
    // One read of the table for all of them while their keys fit in memory
    // together; else each index reads it for itself. Built together, an
    // index whose tree is an empty root (no key went in while deferred) is
    // built on that root.
    bool together = TableData != nullptr && !deferred.empty();
    for (const int32_t indexID : deferred) {
        TRUVIndexDef* stored = RequireDef(indexID, 20018);
        // For a build together the old tree stays, since StartBuild may use its root; otherwise
        // the index is emptied at once.
        if (together)
            CloseIndex(indexID);
        else
            EmptyIndex(sessionID, indexID);
        built.push_back({stored, NewIndex()});
        built.back().Index->RefuseEqualKeys = true;
    }
    size_t keyBytes = 0;
    for (Built& one : built) {
        if (!together)
            break;
        // The first index that refuses ends the loop. It and those after it keep a null IndexDef,
        // by which the fallback below tells them from the started ones.
        together = one.Index->StartBuild(cursor, *one.Stored);
        keyBytes += one.Index->BuildKeyBytes();
    }
    // Key bytes for one record over all indexes, times the record count: keys of 20 and 30 bytes
    // in a table of 1,000,000 records need 50,000,000 bytes. Above the limit each index reads the
    // table for itself.
    if (together && keyBytes * size_t(std::max<int64_t>(TableData->GetTotalRecordCount(), 0)) >
                        TRUVBTreeIndex::SortedBuildLimit)
        together = false;
    if (together) {
        ReadRecordsForBuild(*TableData, cursor, [&](const uint8_t* recordBuffer, const TRUVRecordID& recordID) {
            for (Built& one : built)
                one.Index->AddBuildRecord(recordBuffer, recordID);
        });
        for (Built& one : built) {
            one.Index->FinishBuild();
            // Hands the new root page to the stored definition; the building object itself is not
            // kept open.
            one.Stored->Assign(*one.Index->IndexDef);
        }
        return;
    }
    for (Built& one : built) {
        if (one.Index->IndexDef != nullptr) {
            // Started for a build together that did not run: its tree goes
            // (the stored root with it when the start built on that), and a
            // fresh object builds the index whole.
            const bool onStoredRoot = one.Index->IndexDef->RootPage == one.Stored->RootPage;
            one.Index->EmptyIndex(sessionID);
            if (onStoredRoot)
                one.Stored->RootPage = -1;
            one.Index = NewIndex();
            one.Index->RefuseEqualKeys = true;
        }
        // An index that was never started still has its old tree, which must be freed before
        // CreateIndex makes another.
        if (one.Stored->RootPage != -1)
            EmptyIndex(sessionID, one.Stored->ObjectID);
        one.Index->CreateIndex(cursor, *one.Stored);
        one.Stored->Assign(*one.Index->IndexDef);
    }
}

bool TRUVBaseIndexManager::HoldsKeysOf(TRUVCursor* cursor)
{
    if (!HoldsKeysInTransactions || !deferred_.empty() || PageManager == nullptr ||
        PageManager->SessionPageLimit <= 0 || !CursorInTransaction(cursor))
        return false;
    // Only once the transaction's pages leave memory and come back: while
    // its indexes stay in memory, sorting the keys costs more than it saves.
    const int32_t sessionID = CursorSessionID(cursor);
    // Once a session holds keys it goes on doing so without another look at the reload count.
    if (heldEntries_ != 0 && heldSession_ == sessionID)
        return true;
    // The page manager is asked only once in ReloadCheckStep calls; the calls between answer
    // false.
    if (--reloadCheckCountdown_ > 0)
        return false;
    reloadCheckCountdown_ = ReloadCheckStep;
    // With a limit of 800 pages, holding begins at 100 reloaded pages. A limit below 8 gives a
    // threshold of 0, reached at the first check.
    return PageManager->PagesReloaded(sessionID) >= uint64_t(PageManager->SessionPageLimit / 8);
}

// Primary and unique keys must go in at once to be checked for duplicates, and so must those of
// the index the cursor is using.
bool TRUVBaseIndexManager::HoldsKeyOf(const TRUVIndexDef& def, TRUVCursor* cursor) const
{
    if (def.Primary || def.Unique || def.Temporary || def.ObjectID == cursor->CurrentIndexID)
        return false;
    // The index object says whether it takes held keys; it is open by now.
    const TRUVIndex* index = FindOpenIndex(def.ObjectID);
    return index != nullptr && index->DeferredEntrySize() > 0;
}

// The entry size counts only when the list is added. The undo path passes 0 because its list
// already exists.
TRUVBaseIndexManager::HeldKeys& TRUVBaseIndexManager::HeldKeysOf(int32_t indexID, int32_t entrySize)
{
    for (HeldKeys& held : held_)
        if (held.IndexID == indexID)
            return held;
    HeldKeys& added = held_.emplace_back();
    added.IndexID = indexID;
    added.EntrySize = entrySize;
    return added;
}

// Stores an entry without the key's trailing zero bytes: a 20-byte key ending in 12 zeros is kept
// as length 8, 8 key bytes and the record ID. Entries therefore differ in size, and Offsets
// records where each begins.
void TRUVBaseIndexManager::HoldEntry(HeldKeys& held, TRUVIndex& index, TRUVCursor* cursor)
{
    const size_t keySize = size_t(held.EntrySize) - TRUVRecordIDSize;
    held.Scratch.resize(size_t(held.EntrySize));
    index.MakeDeferredEntry(cursor, held.Scratch.data());
    size_t length = keySize;
    while (length > 0 && held.Scratch[length - 1] == 0)
        --length;
    const size_t size = 2 + length + TRUVRecordIDSize;
    // Room first, so that a failure changes nothing. Grown by doubling, but
    // never far past the limit.
    if (held.Entries.capacity() < held.Entries.size() + size) {
        const size_t wanted = std::max(held.Entries.capacity() * 2, size_t(64) << 10);
        // The first entry reserves 64 KiB unless the limit is lower; later growth doubles up to
        // the limit plus this entry. With both vectors reserved, the steps from here on need no
        // memory.
        held.Entries.reserve(std::max(held.Entries.size() + size, std::min(wanted, DeferredKeyLimit() + size)));
    }
    if (held.Offsets.capacity() == held.Offsets.size())
        held.Offsets.reserve(std::max<size_t>(held.Offsets.size() * 2, 1024));
    held.Offsets.push_back(uint32_t(held.Entries.size()));
    const size_t at = held.Entries.size();
    held.Entries.resize(at + size);
    uint8_t* entry = held.Entries.data() + at;
    StoreUInt16LE(entry, uint16_t(length));
    std::memcpy(entry + 2, held.Scratch.data(), length);
    std::memcpy(entry + 2 + length, held.Scratch.data() + keySize, TRUVRecordIDSize);
    ++heldEntries_;
    // The offset counts as well; DropLastEntry subtracts the same sum.
    heldBytes_ += size + sizeof(uint32_t);
    keysHeld.fetch_add(1, std::memory_order_relaxed);
}

// A running total for the process: entries that are flushed or dropped are not taken off again.
uint64_t TRUVBaseIndexManager::KeysHeldInProcess() { return keysHeld.load(std::memory_order_relaxed); }

// Needs a list with at least one entry. Both vectors only shrink, which allocates nothing, so it
// can run while an error is being handled.
void TRUVBaseIndexManager::DropLastEntry(HeldKeys& held) noexcept
{
    const size_t at = held.Offsets.back();
    heldBytes_ -= held.Entries.size() - at + sizeof(uint32_t);
    held.Entries.resize(at);
    held.Offsets.pop_back();
    --heldEntries_;
}

// An eighth of the session's page memory, raised to HeldKeyFloor where that is larger, but by the
// floor never past half. With 16 MiB of pages the limit lies between 2 and 8 MiB. Without a page
// manager it is 0.
size_t TRUVBaseIndexManager::DeferredKeyLimit() const
{
    if (PageManager == nullptr)
        return 0;
    const size_t pageBytes = size_t(std::max(PageManager->SessionPageLimit, 0)) * PageManager->PageSize;
    return std::max(pageBytes / 8, std::min(HeldKeyFloor, pageBytes / 2));
}

void TRUVBaseIndexManager::FlushDeferredKeys()
{
    // After a failed flush some indexes may have their keys and others not, so further flushes are
    // refused until DropDeferredKeys resets the flag.
    if (heldFailed_)
        throw ERUVException(TransactionFailedError,
                            "Index keys held back by the transaction could not be written; it must be rolled back");
    if (heldEntries_ == 0 || flushing_)
        return;
    flushing_ = true;
    try {
        for (HeldKeys& held : held_) {
            if (held.Entries.empty())
                continue;
            TRUVIndexDef* stored = RequireDef(held.IndexID, 20018);
            TRUVIndex* index = IndexObject(held.IndexID);
            // Each batch runs through the index the other way from the one
            // before: the pages the last one met lately, still in memory,
            // are met first.
            index->InsertDeferredEntries(heldSession_, held.Entries.data(), held.Offsets.data(), held.Offsets.size(),
                                         heldBatches_ % 2 == 1);
            if (index->IndexDef->RootPage != stored->RootPage)
                stored->RootPage = index->IndexDef->RootPage;  // the index got its first page
            // Totals are lowered index by index, so after a failure they cover what is still held.
            // Bytes() has to be read before the vectors are emptied, and the swaps give their
            // memory back at once.
            heldEntries_ -= held.Offsets.size();
            heldBytes_ -= held.Bytes();
            std::vector<uint8_t>().swap(held.Entries);
            std::vector<uint32_t>().swap(held.Offsets);
        }
    } catch (...) {
        flushing_ = false;
        heldFailed_ = true;
        throw;
    }
    held_.clear();
    heldEntries_ = 0;
    heldBytes_ = 0;
    ++heldBatches_;
    flushing_ = false;
    ReserveHeldMemory();
}

// Held keys have not reached any page, so forgetting them is enough. A session other than the
// holding one changes nothing.
void TRUVBaseIndexManager::DropDeferredKeys(int32_t sessionID) noexcept
{
    if (heldSession_ != sessionID)
        return;
    held_.clear();
    heldEntries_ = 0;
    heldBytes_ = 0;
    heldFailed_ = false;
    reservedPages_ = 0;  // the cancel of the session's pages set the store's count back
}

void TRUVBaseIndexManager::InsertRecordKeys(TRUVCursor* cursor)
{
    if (!HoldsKeysOf(cursor)) {
        ChangeEveryIndex(cursor, InsertKeyOf, DeleteKeyOf);
        return;
    }
    const int32_t sessionID = CursorSessionID(cursor);
    // One session holds keys at a time. Another's batch must be written before heldSession_
    // changes, because the flush inserts under that ID.
    if (heldEntries_ != 0 && heldSession_ != sessionID)
        FlushDeferredKeys();
    heldSession_ = sessionID;
    ChangeEveryIndex(cursor, InsertKeyOf, DeleteKeyOf, true);
    // Checked after the insert, so the held bytes may pass the limit by this record's entries
    // before they are written.
    if (heldBytes_ > DeferredKeyLimit())
        FlushDeferredKeys();
    else
        ReserveHeldMemory();
}

void TRUVBaseIndexManager::ReserveHeldMemory()
{
    if (PageManager == nullptr || PageManager->PageSize == 0)
        return;
    // Rounded up to whole pages: 4097 held bytes with pages of 4096 reserve 2. After a flush the
    // result is 0, which returns the reservation.
    const int32_t pages = int32_t((heldBytes_ + PageManager->PageSize - 1) / PageManager->PageSize);
    if (pages == reservedPages_)
        return;
    PageManager->ReserveSessionMemory(heldSession_, pages);
    reservedPages_ = pages;
}

void TRUVBaseIndexManager::UpdateRecordKeys(TRUVCursor* cursor) { ChangeEveryIndex(cursor, UpdateKeyOf, RevertKeyOf); }

bool TRUVBaseIndexManager::DeleteRecordKeys(TRUVCursor* cursor)
{
    TRUVNavigationRequest current;
    current.SessionID = CursorSessionID(cursor);
    current.Mode = grmCurrent;
    current.RecordID = CursorRecordID(cursor);
    current.RecordBuffer = CursorRecordBuffer(cursor);
    // Reads the stored record into the cursor's buffer, so that the keys removed are those of the
    // record as it stands. When it cannot be read, no index is touched.
    TableData->RecordManager->NavigateRecordID(current);
    if (current.Result != nrRecordRead)
        return false;  // another session removed it already, or a page could not be read
    ChangeEveryIndex(cursor, DeleteKeyOf, InsertKeyOf);
    return true;
}

// Like DeleteRecordKeys without the read: the cursor's buffer must already hold the record whose
// keys go.
void TRUVBaseIndexManager::RemoveRecordKeys(TRUVCursor* cursor) { ChangeEveryIndex(cursor, DeleteKeyOf, InsertKeyOf); }

void TRUVBaseIndexManager::RestoreRecordKeys(TRUVCursor* cursor) { ChangeEveryIndex(cursor, InsertKeyOf, DeleteKeyOf); }

// Takes back UpdateRecordKeys and needs the record and old-record buffers as they were for it;
// RevertKeyOf exchanges them for each index.
void TRUVBaseIndexManager::RevertRecordKeys(TRUVCursor* cursor) { ChangeEveryIndex(cursor, RevertKeyOf, UpdateKeyOf); }

void TRUVBaseIndexManager::ApplyTemporaryChanges(TRUVCursor* cursor, bool touchedTemporary)
{
    // Within a transaction the changes to temporary pages are left pending; outside one they are
    // applied right after the record change.
    if (touchedTemporary && !CursorInTransaction(cursor))
        GetTemporaryPageManager()->ApplyChanges(CursorSessionID(cursor));
}

int32_t TRUVBaseIndexManager::CompareRecordWithKey(int32_t indexID, const uint8_t* recordBuffer, int32_t fieldCount,
                                                   const uint8_t* secondBuffer)
{
    // A count of 0 means all columns of the index. An unknown index raises 11497 here, but 20018
    // from GetIndex when a count was given.
    if (fieldCount == 0)
        fieldCount = RequireDef(indexID, 11497)->GetColumnCount();
    // Closes the index after the comparison, also when that throws and also when it was open
    // before, so pointers to its object do not outlive this call.
    struct CloseAfter {
        TRUVBaseIndexManager& manager;
        int32_t id;
        ~CloseAfter() { manager.CloseIndex(id); }
    } closeAfter{*this, indexID};
    return GetIndex(indexID)->CompareKeys(recordBuffer, secondBuffer, fieldCount);
}

int32_t TRUVBaseIndexManager::FindIndexOfFields(const std::vector<std::string>& fieldNames,
                                                const std::vector<std::string>& orderWords,
                                                const std::vector<std::string>& caseWords) const
{
    return IndexDefs->FindIndexByFields(&fieldNames, &orderWords, &caseWords);
}

void TRUVBaseIndexManager::UnsupportedOperation1()
{
    throw ERUVException(11389, "Error - operation is not supported");
}

void TRUVBaseIndexManager::UnsupportedOperation2()
{
    throw ERUVException(11390, "Error - operation is not supported");
}

}  // namespace ruv

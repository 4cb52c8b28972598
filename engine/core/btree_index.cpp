// The B-tree index; see btree_index.h.
#include "engine/core/btree_index.h"

#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "engine/collation/collation.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/record_bitmap.h"
#include "engine/core/record_manager.h"
#include "engine/core/table_data.h"
#include "engine/core/temporary_database.h"
#include "engine/storage/pages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace ruv {

namespace {

class KeyPosition : public TRUVIndexPosition {
public:
    TRUVKeyPath Path;
};

using KeyBytes = std::vector<uint8_t>;

void StoreRecordID(uint8_t* out, const TRUVRecordID& recordID)
{
    StoreUInt32LE(out, static_cast<uint32_t>(recordID.PageNo));
    StoreUInt16LE(out + 4, recordID.PageItemNo);
}

TRUVRecordID LoadRecordID(const uint8_t* in)
{
    TRUVRecordID recordID;
    recordID.PageNo = LoadInt32LE(in);
    recordID.PageItemNo = LoadUInt16LE(in + 4);
    return recordID;
}

// The record IDs of a leaf's items, in item order.
void CopyLeafRecordIDs(const TRUVBTreePage& leaf, std::vector<TRUVRecordID>& recordIDs)
{
    const int32_t count = leaf.GetItemCount();
    recordIDs.resize(size_t(count));
    if (count == 0)
        return;
    const int32_t itemSize = leaf.GetItemSize();
    const uint8_t* ref = leaf.GetItemRef(0);
    for (int32_t i = 0; i < count; ++i, ref += itemSize)
        recordIDs[size_t(i)] = LoadRecordID(ref);
}

std::array<uint8_t, TRUVRecordIDSize> RecordIDBytes(const TRUVRecordID& recordID)
{
    std::array<uint8_t, TRUVRecordIDSize> bytes;
    StoreRecordID(bytes.data(), recordID);
    return bytes;
}

// A key's bytes, zero-filled: inside the object for the usual key sizes (a
// wide text column of 250 characters fits), on the heap past them. Every
// insert, delete and uniqueness check builds one.
class IndexKeyBuffer {
public:
    explicit IndexKeyBuffer(int32_t size)
    {
        if (size_t(size) > inline_.size()) {
            heap_.assign(size_t(size), 0);
            data_ = heap_.data();
        } else {
            std::memset(inline_.data(), 0, size_t(size));
        }
    }
    IndexKeyBuffer(const IndexKeyBuffer&) = delete;
    IndexKeyBuffer& operator=(const IndexKeyBuffer&) = delete;
    uint8_t* data() { return data_; }

private:
    std::array<uint8_t, 512> inline_;
    std::vector<uint8_t> heap_;
    uint8_t* data_ = inline_.data();
};

bool SetActive(const TRUVRecordBitmap* recordSet) { return recordSet != nullptr && recordSet->Ready; }

// Share of the index one entry of the path stands for.
double EntryWidth(const TRUVKeyPath& path)
{
    double width = 1.0;
    for (int32_t i = 0; i < path.Count; ++i)
        width /= std::max<int32_t>(1, path.Level(i).ItemCount);
    return width;
}

}  // namespace

class TRUVBTreeIndex::ScanState : public TRUVIndexScanState {
public:
    bool Direction = false;
    bool Started = false;
    std::unique_ptr<TRUVKeyPath> EndPath;
    TRUVKeyPath Path;
};

// Compares only the leading columns while in scope.
class TRUVBTreeIndex::CompareCountScope {
public:
    CompareCountScope(TRUVBTreeKeyRef& keyRef, int32_t count) : keyRef_(keyRef), saved_(keyRef.CompareCount)
    {
        const auto columns = static_cast<int32_t>(keyRef.Columns.size());
        keyRef.CompareCount = (count <= 0 || count > columns) ? columns : count;
    }
    ~CompareCountScope() { keyRef_.CompareCount = saved_; }
    CompareCountScope(const CompareCountScope&) = delete;
    CompareCountScope& operator=(const CompareCountScope&) = delete;

private:
    TRUVBTreeKeyRef& keyRef_;
    int32_t saved_;
};

size_t TRUVBTreeIndex::SortedBuildLimit = size_t(64) << 20;

// Marks the tree edited before and after an edit, so that no remembered
// place survives it, even one taken while the edit ran.
class TRUVBTreeIndex::EditScope {
public:
    explicit EditScope(TRUVBTreeIndex& index) : index_(index) { index_.TreeEdited(); }
    ~EditScope() { index_.TreeEdited(); }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    TRUVBTreeIndex& index_;
};

TRUVBTreeIndex::TRUVBTreeIndex(TRUVBaseIndexManager* indexManager) : TRUVIndex(indexManager) { NoteChecks(); }

TRUVBTreeIndex::~TRUVBTreeIndex() = default;

void TRUVBTreeIndex::Register()
{
    TRUVBaseIndexManager::SetIndexFactory(
        [](TRUVBaseIndexManager& manager) { return std::make_unique<TRUVBTreeIndex>(&manager); });
}

// ----- page source -----

TRUVPageManager* TRUVBTreeIndex::Store() { return IndexManager->GetPageManagerForIndex(*this); }

namespace {

// Every fetch hands out a node object over the store's page and every
// release drops it again: their blocks come from this thread's few spares
// instead of the heap (a node may be released on another thread than the
// one that fetched it: a block is plain memory). Kept as long as the
// thread lives; index work of the thread's later exit work (a table closed
// by an object that outlives the spares) uses the heap. That the spares
// are gone is kept outside them: stores into an object its destructor makes
// are not kept once it has run.
thread_local bool nodeBlockSparesGone = false;

class TRUVNodeBlockSpares {
public:
    TRUVNodeBlockSpares() = default;
    TRUVNodeBlockSpares(const TRUVNodeBlockSpares&) = delete;
    TRUVNodeBlockSpares& operator=(const TRUVNodeBlockSpares&) = delete;
    ~TRUVNodeBlockSpares()
    {
        for (size_t i = 0; i < count_; ++i)
            ::operator delete(blocks_[i]);
        nodeBlockSparesGone = true;
    }
    void* Take()
    {
        if (nodeBlockSparesGone || count_ == 0)
            return ::operator new(sizeof(TRUVBTreePage));
        return blocks_[--count_];
    }
    void Give(void* block) noexcept
    {
        if (nodeBlockSparesGone || count_ == blocks_.size())
            ::operator delete(block);
        else
            blocks_[count_++] = block;
    }

private:
    std::array<void*, 16> blocks_{};
    size_t count_ = 0;
};

thread_local TRUVNodeBlockSpares nodeBlockSpares;

// A node over page; the page goes back to the store when that fails.
TRUVBTreePage* MakeIndexNode(TRUVPageManager* store, TRUVPage* page, TRUVBTreePageSource& source)
{
    void* block = nullptr;
    try {
        block = nodeBlockSpares.Take();
    } catch (...) {
        store->ReleasePage(page);
        throw;
    }
    return new (block) TRUVBTreePage(page, source);
}

void DropIndexNode(TRUVBTreePage* node) noexcept
{
    node->~TRUVBTreePage();
    nodeBlockSpares.Give(node);
}

}  // namespace

TRUVBTreePage* TRUVBTreeIndex::NewPage(int32_t sessionID)
{
    TRUVPageManager* store = Store();
    return MakeIndexNode(store, store->AddPage(sessionID), *this);
}

namespace {

// The stale test of an index's page fetches: the table's, for a table that
// another process can change.
TRUVPageStaleTest IndexPageStaleTest(TRUVTableData* table, bool temporary)
{
    TRUVPageStaleTest staleTest;
    if (table != nullptr && !temporary)
        staleTest = {[](void* owner, int32_t changeCounter) {
                         return static_cast<TRUVTableData*>(owner)->IsPageVisible(changeCounter);
                     },
                     table};
    return staleTest;
}

}  // namespace

TRUVBTreePage* TRUVBTreeIndex::GetPage(int32_t sessionID, int32_t pageNo)
{
    TRUVPageManager* store = Store();
    return MakeIndexNode(store, store->GetPage(sessionID, pageNo, IndexPageStaleTest(IndexManager->TableData, Temporary)),
                    *this);
}

void TRUVBTreeIndex::ReleasePage(TRUVBTreePage* page)
{
    TRUVPage* stored = page->Page();
    DropIndexNode(page);
    NoteRelease(*stored);
    Store()->ReleaseIndexPage(stored);
}

void TRUVBTreeIndex::FreePage(int32_t sessionID, int32_t pageNo) { Store()->RemovePage(sessionID, pageNo); }

bool TRUVBTreeIndex::HasTree() const { return IndexDef != nullptr && IndexDef->RootPage >= 0; }

void TRUVBTreeIndex::BuildKeyRef()
{
    TRUVTableData* table = IndexManager->TableData;
    const TRUVFieldDefs* fields =
        (table != nullptr && table->FieldManager != nullptr) ? table->FieldManager->FieldDefs.get() : nullptr;
    keyRef_ = TRUVBTreeKeyRef();
    keyRef_.Build(*IndexDef, fields);
    keyRef_.RefSize = TRUVRecordIDSize;
    // A session's own index and the indexes of a query's result table order
    // rows of equal keys as they always did; stored indexes keep them in the
    // order they came in.
    EqualKeysBehindRun = !Temporary && dynamic_cast<TRUVTemporaryTableData*>(table) == nullptr;
}

TRUVBTreePage* TRUVBTreeIndex::FetchRoot(int32_t sessionID) { return FetchChecked(sessionID, IndexDef->RootPage); }

// ----- walking a path -----

bool TRUVBTreeIndex::GotoFirst(int32_t sessionID, TRUVKeyPath& path)
{
    if (!HasTree())
        return false;
    path.Clear();
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return root->GoFirst(sessionID, path);
}

bool TRUVBTreeIndex::GotoLast(int32_t sessionID, TRUVKeyPath& path)
{
    if (!HasTree())
        return false;
    path.Clear();
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return root->GoLast(sessionID, path);
}

bool TRUVBTreeIndex::GotoNext(int32_t sessionID, TRUVKeyPath& path)
{
    if (path.Count <= 0)
        throw ERUVException(20069, "Index error: invalid position");
    int32_t level = path.Count - 1;
    while (level >= 0 && path.Level(level).ItemNo >= path.Level(level).ItemCount - 1)
        --level;
    if (level < 0)
        return false;
    TRUVKeyPath moved = path;
    ++moved.Level(level).ItemNo;
    for (int32_t deeper = level + 1; deeper < moved.Count; ++deeper) {
        int32_t next = -1;
        {
            TRUVBTreePageHolder page(*this, FetchChecked(sessionID, moved.Level(deeper).PageNo));
            next = page->GetNextPageNo();
        }
        if (next < 0)
            throw ERUVException(20070, "Index error: invalid page number");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, next));
        moved.Level(deeper) = TRUVKeyPathLevel{next, 0, page->GetItemCount()};
    }
    path = moved;
    return true;
}

bool TRUVBTreeIndex::GotoPrior(int32_t sessionID, TRUVKeyPath& path)
{
    if (path.Count <= 0)
        throw ERUVException(20069, "Index error: invalid position");
    int32_t level = path.Count - 1;
    while (level >= 0 && path.Level(level).ItemNo <= 0)
        --level;
    if (level < 0)
        return false;
    TRUVKeyPath moved = path;
    --moved.Level(level).ItemNo;
    for (int32_t deeper = level + 1; deeper < moved.Count; ++deeper) {
        int32_t prior = -1;
        {
            TRUVBTreePageHolder page(*this, FetchChecked(sessionID, moved.Level(deeper).PageNo));
            prior = page->GetPriorPageNo();
        }
        if (prior < 0)
            throw ERUVException(20071, "Index error: invalid page number");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, prior));
        const int32_t count = page->GetItemCount();
        moved.Level(deeper) = TRUVKeyPathLevel{prior, count - 1, count};
    }
    path = moved;
    return true;
}

bool TRUVBTreeIndex::Step(int32_t sessionID, TRUVKeyPath& path, bool forward)
{
    return forward ? GotoNext(sessionID, path) : GotoPrior(sessionID, path);
}

template <bool WithLeaf>
TRUVRecordID TRUVBTreeIndex::ReadEntry(int32_t sessionID, const TRUVKeyPath& path, LeafRecordIDs* leafIDs)
{
    if (path.Count <= 0)
        throw ERUVException(20068, "Index error: invalid position");
    const TRUVKeyPathLevel& leaf = path.Level(path.Count - 1);
    TRUVBTreePageHolder page(*this, FetchChecked(sessionID, leaf.PageNo));
    if (leaf.ItemNo < 0 || leaf.ItemNo >= page->GetItemCount())
        throw ERUVException(20068, "Index error: invalid position");
    if constexpr (WithLeaf) {
        leafIDs->clear();
        if (page->GetIsLeaf())
            CopyLeafRecordIDs(*page, *leafIDs);
    }
    return LoadRecordID(page->GetItemRef(leaf.ItemNo));
}

TRUVRecordID TRUVBTreeIndex::GetRecordIDAt(int32_t sessionID, const TRUVKeyPath& path)
{
    return ReadEntry<false>(sessionID, path, nullptr);
}

TRUVRecordID TRUVBTreeIndex::GetRecordIDAt(int32_t sessionID, const TRUVKeyPath& path, LeafRecordIDs& leafIDs)
{
    return ReadEntry<true>(sessionID, path, &leafIDs);
}

bool TRUVBTreeIndex::FindEntry(int32_t sessionID, const TRUVRecordID& recordID, const uint8_t* recordBuffer,
                               TRUVKeyPath& path)
{
    if (!HasTree())
        return false;
    path.Clear();
    KeyBytes key(size_t(keyRef_.KeySize));
    keyRef_.FillKey(recordBuffer, key.data());
    const auto ref = RecordIDBytes(recordID);
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return root->FindExact(sessionID, key.data(), path, ref.data());
}

bool TRUVBTreeIndex::FindByCondition(int32_t sessionID, const TRUVScanSearchCondition& condition, bool first,
                                     TRUVKeyPath& path, uint8_t* foundRef)
{
    if (!HasTree())
        return false;
    path.Clear();
    // Most keys fit on the stack: no allocation per search.
    alignas(8) uint8_t small[256];
    KeyBytes large;
    uint8_t* key = small;
    if (size_t(keyRef_.KeySize) > sizeof small) {
        large.resize(size_t(keyRef_.KeySize));
        key = large.data();
    }
    std::memset(key, 0, size_t(keyRef_.KeySize));
    keyRef_.FillKey(static_cast<const uint8_t*>(condition.Value), key);
    CompareCountScope columns(keyRef_, condition.ColumnCount);
    // The store's lock for the whole descent, as for an edit: each fetch,
    // check note and release below takes it again at the cost of a
    // comparison.
    const std::lock_guard hold(Store()->LockObject());
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return root->FindByCondition(sessionID, first, path, condition.Type, key, foundRef);
}

// ----- building, opening, emptying -----

namespace {

// The order of the keys of an index build, as CompareKeys gives it over
// every column: a wide-text column compares by its collation sort key, made
// once for each key instead of collating the texts at every comparison; the
// other columns compare as CompareKeys compares them.
class BuildOrder {
public:
    BuildOrder(const TRUVBTreeKeyRef& keyRef, const uint8_t* keys, size_t keySize, size_t count)
        : keys_(keys), keySize_(keySize)
    {
        const size_t compared = std::min(size_t(std::max(keyRef.CompareCount, 0)), keyRef.Columns.size());
        for (size_t c = 0; c < compared; ++c) {
            Column column;
            column.Key = keyRef.Columns[c];
            column.Text = IsWideBaseType(column.Key.DataType) ? textColumns_++ : -1;
            column.Alone = keyRef;
            column.Alone.Columns = {column.Key};
            column.Alone.CompareCount = 1;
            columns_.push_back(std::move(column));
        }
        if (textColumns_ == 0) {
            RankIntegerKeys(count);
            return;
        }
        starts_.reserve(count * size_t(textColumns_) + 1);
        for (size_t i = 0; i < count; ++i)
            for (const Column& column : columns_) {
                if (column.Text < 0)
                    continue;
                starts_.push_back(sortKeys_.size());
                const uint8_t* value = Key(i) + column.Key.KeyOffset;
                if (value[0] == 0)
                    AppendStoredTextSortKeyW(value + 1, (column.Key.Size - 1) / 2, column.Key.CaseInsensitive != 0,
                                             sortKeys_);
            }
        starts_.push_back(sortKeys_.size());
    }

    const uint8_t* Key(size_t i) const { return keys_ + i * keySize_; }

    int32_t Compare(size_t a, size_t b) const
    {
        if (!ranks_.empty() || columns_.empty()) {
            const int64_t* x = ranks_.data() + a * columns_.size();
            const int64_t* y = ranks_.data() + b * columns_.size();
            for (size_t c = 0; c < columns_.size(); ++c)
                if (x[c] != y[c])
                    return x[c] < y[c] ? -1 : 1;
            return 0;
        }
        for (const Column& column : columns_) {
            int32_t result;
            if (column.Text < 0) {
                result = column.Alone.CompareKeys(Key(a), Key(b));
            } else {
                const bool nullA = Key(a)[column.Key.KeyOffset] != 0;
                const bool nullB = Key(b)[column.Key.KeyOffset] != 0;
                if (nullA || nullB) {
                    result = nullA && nullB ? 0 : (nullA ? -1 : 1);
                } else {
                    const size_t slotA = a * size_t(textColumns_) + size_t(column.Text);
                    const size_t slotB = b * size_t(textColumns_) + size_t(column.Text);
                    const size_t lengthA = starts_[slotA + 1] - starts_[slotA];
                    const size_t lengthB = starts_[slotB + 1] - starts_[slotB];
                    const int bytes = std::memcmp(sortKeys_.data() + starts_[slotA], sortKeys_.data() + starts_[slotB],
                                                  std::min(lengthA, lengthB));
                    result = bytes != 0 ? (bytes < 0 ? -1 : 1) : (lengthA < lengthB ? -1 : (lengthB < lengthA ? 1 : 0));
                }
                if (column.Key.Descending)
                    result = -result;
            }
            if (result != 0)
                return result;
        }
        return 0;
    }

    // Keys ranked in their integer columns (RankIntegerKeys) put into Sorted
    // in the order a stable sort by Compare gives: each column's ranks taken
    // from the lowest among them and given the bits their spread needs, a
    // key's columns packed into one 64-bit number, and the numbers sorted by
    // their digits from the last, which keeps equal keys in their order.
    // False (nothing done) for other keys and for keys whose packed form
    // takes more than 64 bits. Equal is set when two keys compare equal.
    bool SortPacked(std::vector<uint32_t>& Sorted, bool& Equal) const
    {
        if (ranks_.empty())
            return false;
        const size_t width = columns_.size();
        const size_t count = ranks_.size() / width;
        std::vector<uint64_t> lowest(width, std::numeric_limits<uint64_t>::max());
        std::vector<uint64_t> highest(width, 0);
        for (size_t i = 0; i < count; ++i)
            for (size_t c = 0; c < width; ++c) {
                const uint64_t rank = PackedRank(ranks_[i * width + c]);
                lowest[c] = std::min(lowest[c], rank);
                highest[c] = std::max(highest[c], rank);
            }
        std::vector<int> bits(width, 0);
        int totalBits = 0;
        for (size_t c = 0; c < width; ++c) {
            for (uint64_t spread = highest[c] - lowest[c]; spread != 0; spread >>= 1)
                ++bits[c];
            totalBits += bits[c];
        }
        if (totalBits > 64)
            return false;
        struct Entry {
            uint64_t Key;
            uint32_t Place;
        };
        std::vector<Entry> entries(count);
        bool inOrder = true;
        for (size_t i = 0; i < count; ++i) {
            uint64_t key = 0;
            for (size_t c = 0; c < width; ++c)
                key = (bits[c] == 0 ? key : (key << bits[c])) | (PackedRank(ranks_[i * width + c]) - lowest[c]);
            entries[i] = {key, uint32_t(i)};
            if (i > 0 && key < entries[i - 1].Key)
                inOrder = false;
        }
        if (!inOrder) {
            constexpr int kDigitBits = 11;
            constexpr size_t kDigits = size_t(1) << kDigitBits;
            std::vector<Entry> spare(count);
            std::vector<size_t> starts(kDigits);
            for (int shift = 0; shift < totalBits; shift += kDigitBits) {
                std::fill(starts.begin(), starts.end(), size_t(0));
                for (const Entry& entry : entries)
                    ++starts[(entry.Key >> shift) & (kDigits - 1)];
                if (std::find(starts.begin(), starts.end(), count) != starts.end())
                    continue;  // one digit for all: this pass moves nothing
                size_t place = 0;
                for (size_t& start : starts)
                    place += std::exchange(start, place);
                for (const Entry& entry : entries)
                    spare[starts[(entry.Key >> shift) & (kDigits - 1)]++] = entry;
                entries.swap(spare);
            }
        }
        Equal = false;
        Sorted.resize(count);
        for (size_t i = 0; i < count; ++i) {
            Sorted[i] = entries[i].Place;
            if (i > 0 && entries[i].Key == entries[i - 1].Key)
                Equal = true;
        }
        return true;
    }

private:
    // A rank in 33 bits, in the same order: NULL's lowest and highest
    // numbers at the ends, a value (a 32-bit integer or its negation)
    // between them.
    static uint64_t PackedRank(int64_t Rank)
    {
        if (Rank == std::numeric_limits<int64_t>::min())
            return 0;
        if (Rank == std::numeric_limits<int64_t>::max())
            return (uint64_t(1) << 33) - 1;
        return uint64_t(Rank + (int64_t(1) << 31)) + 1;
    }

    // Keys whose compared columns are all 32-bit integers (dates and times
    // among them) are ranked once: each column a number that orders as
    // CompareKeys orders it (NULL before every value, a descending column
    // turned round), so a comparison reads no key bytes.
    void RankIntegerKeys(size_t count)
    {
        for (const Column& column : columns_)
            if (column.Key.DataType != BaseType::Int32 && column.Key.DataType != BaseType::Date &&
                column.Key.DataType != BaseType::Time)
                return;
        if (columns_.empty())
            return;
        ranks_.resize(count * columns_.size());
        int64_t* rank = ranks_.data();
        for (size_t i = 0; i < count; ++i)
            for (const Column& column : columns_) {
                const uint8_t* value = Key(i) + column.Key.KeyOffset;
                const bool descending = column.Key.Descending != 0;
                if (value[0] != 0)
                    *rank++ = descending ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
                else
                    *rank++ = descending ? -int64_t(LoadInt32LE(value + 1)) : int64_t(LoadInt32LE(value + 1));
            }
    }

    struct Column {
        TRUVBTreeKeyColumn Key;
        int32_t Text = -1;        // the number among the text columns, or -1
        TRUVBTreeKeyRef Alone;    // this column alone, for the others
    };
    const uint8_t* keys_;
    size_t keySize_;
    std::vector<Column> columns_;
    int32_t textColumns_ = 0;
    std::vector<uint8_t> sortKeys_;
    std::vector<size_t> starts_;  // of each key's text columns in sortKeys_, and the end
    std::vector<int64_t> ranks_;  // of integer keys, a column at a time (RankIntegerKeys)
};

// Where inserting the keys one by one in reading order puts them in a sort
// index, whose equal keys go in front of the equal item a page's binary
// search meets first: the descents, page capacities and splits of
// TRUVBTreePage::Insert played on entry numbers in memory, the index's last
// insert remembered as it does. The leaves' order at the end is the order
// of the entries in the index those inserts would make.
class InsertReplay {
public:
    InsertReplay(const BuildOrder& order, int32_t leafCapacity, int32_t innerCapacity)
        : order_(order), leafCapacity_(size_t(leafCapacity)), innerCapacity_(size_t(innerCapacity))
    {
        nodes_.push_back(Node{});  // the root, a leaf
    }

    std::vector<uint32_t> Order(size_t count)
    {
        for (size_t entry = 0; entry < count; ++entry)
            Insert(uint32_t(entry));
        std::vector<uint32_t> order;
        order.reserve(count);
        int32_t node = 0;
        while (!nodes_[size_t(node)].Leaf)
            node = int32_t(nodes_[size_t(node)].Items.front());
        for (; node >= 0; node = nodes_[size_t(node)].Next)
            order.insert(order.end(), nodes_[size_t(node)].Items.begin(), nodes_[size_t(node)].Items.end());
        return order;
    }

private:
    static constexpr uint32_t kNoKey = UINT32_MAX;
    // A leaf's items are entries (each its own key); an inner node's are
    // child nodes, each with the entry whose key it holds.
    struct Node {
        bool Leaf = true;
        std::vector<uint32_t> Items;
        std::vector<uint32_t> Keys;
        int32_t Next = -1;
        int32_t Prior = -1;
    };
    struct Step {
        int32_t Node;
        size_t Item;
    };

    uint32_t KeyAt(const Node& node, size_t item) const { return node.Leaf ? node.Items[item] : node.Keys[item]; }

    // The binary search that takes the first equal item met, from item
    // `from`: that item, else the first greater one.
    size_t Find(const Node& node, uint32_t entry, size_t from, bool& found) const
    {
        int64_t lo = int64_t(from);
        int64_t hi = int64_t(node.Items.size()) - 1;
        while (lo <= hi) {
            const int64_t mid = (lo + hi) / 2;
            const int32_t c = order_.Compare(entry, KeyAt(node, size_t(mid)));
            if (c < 0) {
                hi = mid - 1;
            } else if (c > 0) {
                lo = mid + 1;
            } else {
                found = true;
                return size_t(mid);
            }
        }
        found = false;
        return size_t(lo);
    }

    void Insert(uint32_t entry)
    {
        std::vector<Step>& path = path_;
        path.clear();
        int32_t node = 0;
        while (!nodes_[size_t(node)].Leaf) {
            bool found = false;
            size_t item = Find(nodes_[size_t(node)], entry, 1, found);
            if (!found)
                --item;
            path.push_back({node, item});
            node = int32_t(nodes_[size_t(node)].Items[item]);
        }
        Node& leaf = nodes_[size_t(node)];
        bool found = false;
        const size_t item = leaf.Items.empty() ? 0 : Find(leaf, entry, 0, found);
        leaf.Items.insert(leaf.Items.begin() + std::ptrdiff_t(item), entry);
        const bool followsLast = lastNode_ == node && int64_t(item) == lastItem_ + 1;
        lastNode_ = node;
        lastItem_ = int64_t(item);
        if (leaf.Items.size() > leafCapacity_)
            Split(node, path.size(), item, followsLast);
    }

    // `level`: the number of path steps above the node.
    void Split(int32_t node, size_t level, size_t insertedAt, bool followsLast)
    {
        if (node == 0) {
            if (nodes_[0].Leaf)
                lastNode_ = -1;  // its items move to two new nodes
            SplitRoot();
            return;
        }
        const size_t n = nodes_[size_t(node)].Items.size();
        const bool leaf = nodes_[size_t(node)].Leaf;
        const bool appended = nodes_[size_t(node)].Next == -1 && insertedAt == n - 1 && n >= 2;
        const bool lengthensRun =
            insertedAt >= (leaf ? 1u : 2u) && order_.Compare(KeyAt(nodes_[size_t(node)], insertedAt),
                                                             KeyAt(nodes_[size_t(node)], insertedAt - 1)) == 0;
        const size_t h = appended || lengthensRun || followsLast ? std::min(insertedAt + 1, n - 1) : n / 2;
        const auto made = int32_t(nodes_.size());
        nodes_.push_back(Node{});
        Node& old = nodes_[size_t(node)];
        Node& added = nodes_.back();
        added.Leaf = leaf;
        added.Items.assign(old.Items.begin() + std::ptrdiff_t(h), old.Items.end());
        old.Items.resize(h);
        if (!leaf) {
            added.Keys.assign(old.Keys.begin() + std::ptrdiff_t(h), old.Keys.end());
            old.Keys.resize(h);
        }
        added.Next = old.Next;
        added.Prior = node;
        if (old.Next != -1)
            nodes_[size_t(old.Next)].Prior = made;
        old.Next = made;
        const uint32_t separator = KeyAt(added, 0);
        if (leaf && insertedAt >= h) {
            lastNode_ = made;
            lastItem_ = int64_t(insertedAt - h);
        }
        const Step& up = path_[level - 1];
        Node& parent = nodes_[size_t(up.Node)];
        const size_t at = parent.Items.size() >= 2 ? up.Item + 1 : parent.Items.size();
        parent.Items.insert(parent.Items.begin() + std::ptrdiff_t(at), uint32_t(made));
        parent.Keys.insert(parent.Keys.begin() + std::ptrdiff_t(at), separator);
        if (parent.Items.size() > innerCapacity_)
            Split(up.Node, level - 1, at, false);
    }

    void SplitRoot()
    {
        const size_t n = nodes_[0].Items.size();
        const size_t h = n / 2;
        const auto left = int32_t(nodes_.size());
        const int32_t right = left + 1;
        nodes_.push_back(Node{});
        nodes_.push_back(Node{});
        Node& root = nodes_[0];
        for (const int32_t made : {left, right}) {
            Node& node = nodes_[size_t(made)];
            const size_t from = made == left ? 0 : h;
            const size_t to = made == left ? h : n;
            node.Leaf = root.Leaf;
            node.Items.assign(root.Items.begin() + std::ptrdiff_t(from), root.Items.begin() + std::ptrdiff_t(to));
            if (!root.Leaf)
                node.Keys.assign(root.Keys.begin() + std::ptrdiff_t(from), root.Keys.begin() + std::ptrdiff_t(to));
        }
        nodes_[size_t(left)].Next = right;
        nodes_[size_t(right)].Prior = left;
        const uint32_t rightFirstKey = KeyAt(nodes_[size_t(right)], 0);
        root.Leaf = false;
        root.Items = {uint32_t(left), uint32_t(right)};
        root.Keys = {kNoKey, rightFirstKey};
    }

    const BuildOrder& order_;
    size_t leafCapacity_;
    size_t innerCapacity_;
    std::vector<Node> nodes_;
    std::vector<Step> path_;
    int32_t lastNode_ = -1;
    int64_t lastItem_ = -1;
};

}  // namespace

void TRUVBTreeIndex::CreateIndex(TRUVCursor* cursor, const TRUVIndexDef& indexDef)
{
    const EditScope edit(*this);
    StartBuild(cursor, indexDef);
    TRUVTableData* table = IndexManager->TableData;
    if (table == nullptr) {
        build_ = Build{};
        return;
    }
    // Keys of more than SortedBuildLimit bytes in all are not held in
    // memory: those read so far go in, and the rest one by one.
    const auto keySize = size_t(keyRef_.KeySize);
    const bool refuseEqual = RefuseEqualKeys && (IndexDef->Unique || IndexDef->Primary);
    const int32_t sessionID = build_.SessionID;
    // Row by row, each key sought first where equal keys refuse.
    const auto insertChecked = [&](const uint8_t* key, const TRUVRecordID& recordID) {
        if (refuseEqual) {
            TRUVKeyPath path;
            CompareCountScope allColumns(keyRef_, 0);
            const std::lock_guard hold(Store()->LockObject());
            TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
            if (root->FindByCondition(sessionID, true, path, sctEqual, key))
                RefuseEqualKey();
        }
        InsertEntry(sessionID, key, recordID);
    };
    bool rowByRow = false;
    KeyBytes key(keySize);
    ReadRecordsForBuild(*table, cursor, [&](const uint8_t* recordBuffer, const TRUVRecordID& recordID) {
        if (!rowByRow && build_.Keys.size() + keySize > SortedBuildLimit) {
            rowByRow = true;
            for (size_t i = 0; i < build_.RecordIDs.size(); ++i)
                insertChecked(build_.Keys.data() + i * keySize, build_.RecordIDs[i]);
            build_ = Build{};
        }
        if (!rowByRow) {
            AddBuildRecord(recordBuffer, recordID);
            return;
        }
        std::fill(key.begin(), key.end(), uint8_t(0));
        keyRef_.FillKey(recordBuffer, key.data());
        insertChecked(key.data(), recordID);
    });
    if (rowByRow)
        return;
    FinishBuild();
}

bool TRUVBTreeIndex::StartBuild(TRUVCursor* cursor, const TRUVIndexDef& indexDef)
{
    const EditScope edit(*this);
    TRUVIndex::CreateIndex(cursor, indexDef);
    BuildKeyRef();
    build_ = Build{};
    build_.SessionID = CursorSessionID(cursor);
    // The root of a tree without entries (a new table's) is built on, not
    // left behind for a new one.
    if (IndexDef->RootPage != -1) {
        TRUVBTreePageHolder root(*this, FetchRoot(build_.SessionID));
        if (root->GetIsRoot() && root->GetIsLeaf() && root->GetItemCount() == 0) {
            root->InitRoot();
            root->SetDirty(true);
            return true;
        }
    }
    TRUVBTreePageHolder root(*this, NewPage(build_.SessionID));
    root->InitRoot();
    IndexDef->RootPage = root->GetPageNo();
    return true;
}

void TRUVBTreeIndex::AddBuildRecord(const uint8_t* recordBuffer, const TRUVRecordID& recordID)
{
    const auto keySize = size_t(keyRef_.KeySize);
    build_.Keys.resize(build_.Keys.size() + keySize);
    keyRef_.FillKey(recordBuffer, build_.Keys.data() + build_.Keys.size() - keySize);
    build_.RecordIDs.push_back(recordID);
}

void TRUVBTreeIndex::RefuseEqualKey() const
{
    if (IndexDef->Primary)
        throw ERUVException::Fmt(30319, "Primary Key constraint '%s' violated. Duplicate found.",
                                 IndexDef->Name.c_str());
    throw ERUVException::Fmt(30320, "Constraint unique '%s' violated. Duplicate found.", IndexDef->Name.c_str());
}

void TRUVBTreeIndex::FinishBuild()
{
    const EditScope edit(*this);
    // The index is built in one pass: the keys are sorted in memory and the
    // tree is filled from the bottom up. The sort is stable, so equal keys
    // keep their reading order, which is the order the row-by-row build of
    // a stored index gives them (each entry goes behind the run of its key).
    // A sort index, whose equal keys go in front of an equal item met on the
    // way, takes the sorted order while no two keys are equal; else the
    // order those row-by-row inserts give, played in memory (InsertReplay).
    const Build keys = std::move(build_);
    build_ = Build{};
    const int32_t sessionID = keys.SessionID;
    const auto keySize = size_t(keyRef_.KeySize);
    const size_t count = keys.RecordIDs.size();
    TRUVBTreeKeyRef allColumns = keyRef_;
    allColumns.CompareCount = static_cast<int32_t>(allColumns.Columns.size());
    const BuildOrder order(allColumns, keys.Keys.data(), keySize, count);
    std::vector<uint32_t> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = uint32_t(i);
    // A sort meets every pair of equal keys that end up side by side (it
    // could not order them otherwise), so it stops at the first equality.
    struct EqualKeys {};
    const bool stopAtEqual = !EqualKeysBehindRun;
    // Keys read in their order already (a growing number, say) need no
    // sort; a sort index's keys only while no two are equal.
    const auto before = [&order, stopAtEqual](uint32_t a, uint32_t b) {
        return order.Compare(a, b) < (stopAtEqual ? 1 : 0);
    };
    bool packedEqual = false;
    try {
        if (order.SortPacked(sorted, packedEqual)) {
            if (packedEqual && stopAtEqual)
                throw EqualKeys{};
        } else if (!std::is_sorted(sorted.begin(), sorted.end(), before)) {
            std::stable_sort(sorted.begin(), sorted.end(), [&order, stopAtEqual](uint32_t a, uint32_t b) {
                const int32_t c = order.Compare(a, b);
                if (c == 0 && stopAtEqual)
                    throw EqualKeys{};
                return c < 0;
            });
        }
    } catch (const EqualKeys&) {
        TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
        const int32_t usable = root->GetPageSize() - root->GetItemsOffset();
        InsertReplay replay(order, usable / (keyRef_.KeySize + keyRef_.RefSize),
                            usable / (keyRef_.KeySize + BTreeChildRefSize));
        sorted = replay.Order(count);
    }
    if (RefuseEqualKeys && (IndexDef->Unique || IndexDef->Primary)) {
        const CompareCountScope allKeyColumns(keyRef_, 0);
        for (size_t i = 1; i < sorted.size(); ++i)
            if (keyRef_.CompareKeys(order.Key(sorted[i - 1]), order.Key(sorted[i])) == 0)
                RefuseEqualKey();
    }
    std::vector<const uint8_t*> sortedKeys(sorted.size());
    std::vector<TRUVRecordID> sortedIDs(sorted.size());
    for (size_t i = 0; i < sorted.size(); ++i) {
        sortedKeys[i] = order.Key(sorted[i]);
        sortedIDs[i] = keys.RecordIDs[sorted[i]];
    }
    BuildSortedTree(sessionID, sortedKeys, sortedIDs);
}

void TRUVBTreeIndex::BuildSortedTree(int32_t sessionID, const std::vector<const uint8_t*>& keys,
                                     const std::vector<TRUVRecordID>& recordIDs)
{
    struct Releaser {
        TRUVBTreeIndex* index;
        void operator()(TRUVBTreePage* page) const { index->ReleasePage(page); }
    };
    using PagePtr = std::unique_ptr<TRUVBTreePage, Releaser>;
    PagePtr root(FetchRoot(sessionID), Releaser{this});
    const int32_t usable = root->GetPageSize() - root->GetItemsOffset();
    const int32_t leafCapacity = usable / (keyRef_.KeySize + keyRef_.RefSize);
    const int32_t innerCapacity = usable / (keyRef_.KeySize + BTreeChildRefSize);
    const auto count = static_cast<int64_t>(keys.size());
    uint8_t ref[BTreeChildRefSize > TRUVRecordIDSize ? BTreeChildRefSize : TRUVRecordIDSize];
    if (count <= leafCapacity) {
        for (int64_t i = 0; i < count; ++i) {
            StoreRecordID(ref, recordIDs[size_t(i)]);
            root->InsertItemAt(keys[size_t(i)], ref, static_cast<int32_t>(i));
        }
        root->SetDirty(true);
        return;
    }

    // One level of nodes over n entries; the first key and page of each.
    struct Node {
        const uint8_t* firstKey;
        int32_t pageNo;
    };
    auto buildLevel = [&](int64_t n, int32_t capacity, bool leaf, const std::vector<Node>& below) {
        const int64_t pages = (n + capacity - 1) / capacity;
        std::vector<Node> made;
        made.reserve(size_t(pages));
        PagePtr prior(nullptr, Releaser{this});
        int64_t entry = 0;
        for (int64_t p = 0; p < pages; ++p) {
            const int64_t items = n / pages + (p < n % pages ? 1 : 0);
            PagePtr page(NewPage(sessionID), Releaser{this});
            // The header as the root's (key size, marks), not the root.
            page->CopyItemsFrom(*root, 0, 0);
            page->SetIsRoot(false);
            page->SetIsLeaf(leaf);
            page->SetPriorPageNo(-1);
            page->SetNextPageNo(-1);
            made.push_back({leaf ? keys[size_t(entry)] : below[size_t(entry)].firstKey, page->GetPageNo()});
            for (int32_t i = 0; i < items; ++i, ++entry) {
                const uint8_t* key = nullptr;
                if (leaf) {
                    key = keys[size_t(entry)];
                    StoreRecordID(ref, recordIDs[size_t(entry)]);
                } else {
                    // The first item of a level carries no key, as the
                    // root's first item after a split.
                    key = entry == 0 ? nullptr : below[size_t(entry)].firstKey;
                    StoreInt32LE(ref, below[size_t(entry)].pageNo);
                }
                page->InsertItemAt(key, ref, i);
            }
            if (prior != nullptr) {
                prior->SetNextPageNo(page->GetPageNo());
                page->SetPriorPageNo(prior->GetPageNo());
                prior->SetDirty(true);
            }
            page->SetDirty(true);
            prior = std::move(page);
        }
        return made;
    };
    std::vector<Node> level = buildLevel(count, leafCapacity, true, {});
    while (static_cast<int64_t>(level.size()) > innerCapacity)
        level = buildLevel(static_cast<int64_t>(level.size()), innerCapacity, false, level);
    root->SetIsLeaf(false);
    for (size_t i = 0; i < level.size(); ++i) {
        StoreInt32LE(ref, level[i].pageNo);
        root->InsertItemAt(i == 0 ? nullptr : level[i].firstKey, ref, static_cast<int32_t>(i));
    }
    root->SetDirty(true);
}

void TRUVBTreeIndex::EmptyIndex(int32_t sessionID)
{
    const EditScope edit(*this);
    if (!HasTree())
        return;
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    root->FreeSubtree(sessionID);
}

void TRUVBTreeIndex::OpenIndex(const TRUVIndexDef& indexDef)
{
    const EditScope edit(*this);
    TRUVIndex::OpenIndex(indexDef);
    BuildKeyRef();
}

// ----- navigation and positions -----

// ----- remembered places -----

void TRUVBTreeIndex::TreeEdited()
{
    std::lock_guard guard(memoLock_);
    memo_.Valid = false;
    ++edits_;
}

bool TRUVBTreeIndex::CounterMayHaveMoved(const TRUVPageManager& store, int32_t changeCounter)
{
    TRUVTableData* table = IndexManager->TableData;
    if (store.Exclusive || Temporary || table == nullptr)
        return false;
    return table->IsPageVisible(changeCounter);
}

TRUVBTreeIndex::PlaceMemo TRUVBTreeIndex::CurrentMarks()
{
    PlaceMemo marks;
    {
        std::lock_guard guard(memoLock_);
        marks.Edits = edits_;
    }
    marks.Def = IndexDef.get();
    marks.RootPage = IndexDef != nullptr ? IndexDef->RootPage : -1;
    marks.Generation = Store()->Generation();
    return marks;
}

int32_t TRUVBTreeIndex::ReadChangeCounter()
{
    TRUVTableData* table = IndexManager->TableData;
    if (Temporary || table == nullptr)
        return 0;
    return Store()->GetChangeCounter();
}

namespace {

// The levels of a path that are in use (the rest of the array is not read).
void CopyPathLevels(const TRUVKeyPath& from, TRUVKeyPath& to)
{
    const auto used = static_cast<size_t>(std::clamp(from.Count, 0, TRUVKeyPath::MaxLevels));
    std::copy_n(from.Levels.begin(), used, to.Levels.begin());
    to.Count = from.Count;
    to.Current = from.Current;
}

}  // namespace

bool TRUVBTreeIndex::TakeMemo(int32_t sessionID, const TRUVNavigationRequest& request, PlaceMemo& marks,
                              TRUVKeyPath& path, bool keyInBuffer, std::optional<TRUVRecordID>& neighbour,
                              LeafRecordIDs& leafIDs)
{
    neighbour.reset();
    if (request.RecordBuffer == nullptr)
        return false;
    int32_t memoCounter = 0;
    {
        std::lock_guard guard(memoLock_);
        if (!memo_.Valid || memo_.SessionID != sessionID || !(memo_.RecordID == request.RecordID))
            return false;
        if (memo_.Def != marks.Def || memo_.RootPage != marks.RootPage || memo_.Edits != marks.Edits ||
            memo_.Generation != marks.Generation || memo_.Path.Count <= 0)
            return false;
        memoCounter = memo_.ChangeCounter;
        CopyPathLevels(memo_.Path, path);
    }
    marks.ChangeCounter = memoCounter;
    if (CounterMayHaveMoved(*Store(), memoCounter)) {
        marks.ChangeCounter = ReadChangeCounter();
        if (marks.ChangeCounter != memoCounter)
            return false;
    }
    // The entry itself, read again: the record's key and ID where the memo
    // says. A buffer whose key differs from the stored one is searched for
    // as before.
    const TRUVKeyPathLevel& leaf = path.Level(path.Count - 1);
    // The leaf fetched and checked as FetchChecked does, its node held on
    // the stack (one fetch a step: no node object from the heap).
    TRUVPageManager* store = Store();
    struct Given {
        TRUVPageManager* store;
        TRUVPage* page;
        ~Given() { store->ReleaseIndexPage(page); }
    } given{store, store->GetPage(sessionID, leaf.PageNo, IndexPageStaleTest(IndexManager->TableData, Temporary))};
    const TRUVBTreePage page(given.page, *this);
    page.CheckNode(given.page->Manager->PageNumberLimit());
    if (!page.GetIsLeaf() || page.GetItemCount() != leaf.ItemCount || leaf.ItemNo < 0 ||
        leaf.ItemNo >= leaf.ItemCount || !(LoadRecordID(page.GetItemRef(leaf.ItemNo)) == request.RecordID))
        return false;
    if (keyInBuffer) {
        KeyBytes key(size_t(keyRef_.KeySize));
        keyRef_.FillKey(request.RecordBuffer, key.data());
        if (std::memcmp(key.data(), page.GetItem(leaf.ItemNo), key.size()) != 0)
            return false;
    }
    // The step's record when it is on the same leaf (the page is at hand).
    const int32_t besideItem = leaf.ItemNo + (request.Mode == grmNext ? 1 : -1);
    if (besideItem >= 0 && besideItem < leaf.ItemCount) {
        neighbour = LoadRecordID(page.GetItemRef(besideItem));
        CopyLeafRecordIDs(page, leafIDs);  // for the steps after this one
    }
    return true;
}

[[gnu::always_inline]] inline bool TRUVBTreeIndex::LeafMemoHolds(int32_t sessionID, const TRUVRecordID& recordID, const void* def,
                                   int32_t rootPage, uint64_t generation, int32_t step) const
{
    if (!memo_.Valid || memo_.SessionID != sessionID || !(memo_.RecordID == recordID))
        return false;
    if (memo_.Def != def || memo_.RootPage != rootPage || memo_.Edits != edits_ || memo_.Generation != generation ||
        memo_.Path.Count <= 0 || memo_.Path.Count > TRUVKeyPath::MaxLevels)
        return false;
    const TRUVKeyPathLevel& leaf = memo_.Path.Levels[size_t(memo_.Path.Count - 1)];
    const int32_t item = leaf.ItemNo + step;
    return leaf.ItemCount == static_cast<int32_t>(memoLeafIDs_.size()) && leaf.ItemNo >= 0 &&
           leaf.ItemNo < leaf.ItemCount && memoLeafIDs_[size_t(leaf.ItemNo)] == recordID && item >= 0 &&
           item < leaf.ItemCount;
}

[[gnu::always_inline]] inline TRUVRecordID TRUVBTreeIndex::MoveMemoInLeaf(int32_t step)
{
    TRUVKeyPathLevel& leaf = memo_.Path.Levels[size_t(memo_.Path.Count - 1)];
    leaf.ItemNo += step;
    memo_.RecordID = memoLeafIDs_[size_t(leaf.ItemNo)];
    return memo_.RecordID;
}

size_t TRUVBTreeIndex::TakeReadAhead(int32_t step, TRUVRecordID* ahead)
{
    const int32_t item = memo_.Path.Levels[size_t(memo_.Path.Count - 1)].ItemNo;
    if (item >= readAheadFrom_ && item < readAheadTo_)
        return 0;
    const auto count = static_cast<int32_t>(memoLeafIDs_.size());
    size_t taken = 0;
    for (int32_t i = item; i >= 0 && i < count && taken < size_t(ReadAheadRecords); i += step)
        ahead[taken++] = memoLeafIDs_[size_t(i)];
    readAheadFrom_ = step > 0 ? item : item - int32_t(taken) + 1;
    readAheadTo_ = readAheadFrom_ + int32_t(taken);
    return taken;
}

bool TRUVBTreeIndex::StepInRememberedLeaf(int32_t sessionID, TRUVNavigationRequest& request)
{
    if (request.RecordBuffer == nullptr)  // as TakeMemo: nothing to read into
        return false;
    const int32_t step = request.Mode == grmNext ? 1 : -1;
    // The marks of the tree now (as CurrentMarks; the edits are compared
    // under the lock).
    const void* def = IndexDef.get();
    const int32_t rootPage = IndexDef->RootPage;
    const TRUVPageManager& store = *Store();
    const uint64_t generation = store.Generation();
    int32_t memoCounter = 0;
    bool readCounter = false;
    TRUVRecordID ahead[ReadAheadRecords];
    size_t aheadCount = 0;
    {
        std::lock_guard guard(memoLock_);
        if (!LeafMemoHolds(sessionID, request.RecordID, def, rootPage, generation, step))
            return false;
        memoCounter = memo_.ChangeCounter;
        readCounter = CounterMayHaveMoved(store, memoCounter);
        if (!readCounter) {
            request.RecordID = MoveMemoInLeaf(step);
            aheadCount = TakeReadAhead(step, ahead);
        }
    }
    if (readCounter) {
        // Read without the memo lock (it is only ever held alone), then the
        // memo checked again: another step or edit may have come between.
        if (ReadChangeCounter() != memoCounter)
            return false;
        std::lock_guard guard(memoLock_);
        if (!LeafMemoHolds(sessionID, request.RecordID, def, rootPage, generation, step) ||
            memo_.ChangeCounter != memoCounter)
            return false;
        request.RecordID = MoveMemoInLeaf(step);
        aheadCount = TakeReadAhead(step, ahead);
    }
    if (aheadCount > 0)
        IndexManager->TableData->RecordManager->PrefetchRecords(sessionID, ahead, aheadCount);
    ReadRecordAt(request);
    return true;
}

void TRUVBTreeIndex::KeepMemo(int32_t sessionID, const TRUVRecordID& recordID, const TRUVKeyPath& path,
                              const PlaceMemo& marks, LeafRecordIDs& leafIDs)
{
    std::lock_guard guard(memoLock_);
    if (marks.Edits != edits_)
        return;
    memo_.Valid = true;
    memo_.SessionID = sessionID;
    memo_.RecordID = recordID;
    memo_.Def = marks.Def;
    memo_.RootPage = marks.RootPage;
    memo_.Edits = marks.Edits;
    memo_.Generation = marks.Generation;
    memo_.ChangeCounter = marks.ChangeCounter;
    CopyPathLevels(path, memo_.Path);
    memoLeafIDs_.swap(leafIDs);
    readAheadFrom_ = readAheadTo_ = 0;
}

void TRUVBTreeIndex::GetRecord(int32_t sessionID, TRUVNavigationRequest& request)
{
    if (request.Mode == grmCurrent)
        throw ERUVException(20053, "Invalid get record mode for index: grmCurrent");
    if (!HasTree()) {
        request.Result = nrEOF;
        return;
    }
    // The marks are taken before any page is read: a change after this
    // point leaves the new memo behind the tree, so it is not used.
    PlaceMemo marks = CurrentMarks();
    TRUVKeyPath path;
    if (request.Bof || request.Eof) {
        marks.ChangeCounter = ReadChangeCounter();
        if (!(request.Bof ? GotoFirst(sessionID, path) : GotoLast(sessionID, path))) {  // a tree whose entries are all gone
            request.Result = nrEOF;
            request.Eof = true;
            request.Bof = false;
            return;
        }
        LeafRecordIDs leafIDs;
        request.RecordID = GetRecordIDAt(sessionID, path, leafIDs);
        KeepMemo(sessionID, request.RecordID, path, marks, leafIDs);
        ReadRecordAt(request);
        return;
    }
    std::optional<TRUVRecordID> neighbour;
    LeafRecordIDs leafIDs;
    if (!TakeMemo(sessionID, request, marks, path, true, neighbour, leafIDs)) {
        marks.ChangeCounter = ReadChangeCounter();
        if (!FindEntry(sessionID, request.RecordID, request.RecordBuffer, path)) {
            request.Result = nrNotFound;
            return;
        }
    }
    StepAndRead(sessionID, request, marks, path, neighbour, leafIDs);
}

bool TRUVBTreeIndex::StepFromKnownPlace(int32_t sessionID, TRUVNavigationRequest& request)
{
    if (request.Mode == grmCurrent || request.Bof || request.Eof || !HasTree())
        return false;
    if (StepInRememberedLeaf(sessionID, request))
        return true;
    PlaceMemo marks = CurrentMarks();
    TRUVKeyPath path;
    std::optional<TRUVRecordID> neighbour;
    LeafRecordIDs leafIDs;
    if (!TakeMemo(sessionID, request, marks, path, false, neighbour, leafIDs))
        return false;
    StepAndRead(sessionID, request, marks, path, neighbour, leafIDs);
    return true;
}

void TRUVBTreeIndex::StepAndRead(int32_t sessionID, TRUVNavigationRequest& request, const PlaceMemo& marks,
                                 TRUVKeyPath& path, const std::optional<TRUVRecordID>& neighbour,
                                 LeafRecordIDs& leafIDs)
{
    const bool next = request.Mode == grmNext;
    if (neighbour.has_value()) {  // the step within the leaf
        path.Level(path.Count - 1).ItemNo += next ? 1 : -1;
        request.RecordID = *neighbour;
    } else if (!Step(sessionID, path, next)) {
        request.Result = next ? nrEOF : nrBOF;
        request.Eof = next;
        request.Bof = !next;
        return;
    } else {
        request.RecordID = GetRecordIDAt(sessionID, path, leafIDs);
    }
    KeepMemo(sessionID, request.RecordID, path, marks, leafIDs);
    ReadRecordAt(request);
}

void TRUVBTreeIndex::ReadRecordAt(TRUVNavigationRequest& request)
{
    request.Result = nrRecordRead;
    request.Bof = request.Eof = false;
    const uint8_t mode = request.Mode;
    request.Mode = grmCurrent;
    try {
        IndexManager->TableData->RecordManager->NavigateRecordID(request);
    } catch (...) {
        request.Mode = mode;
        throw;
    }
    request.Mode = mode;
}

TRUVIndexPosition* TRUVBTreeIndex::CreatePosition() { return new KeyPosition; }

void TRUVBTreeIndex::FreePosition(TRUVIndexPosition*& position)
{
    delete position;
    position = nullptr;
}

bool TRUVBTreeIndex::FindPosition(int32_t sessionID, const TRUVRecordID& recordID, TRUVIndexPosition* position,
                                  const uint8_t* recordBuffer)
{
    if (!HasTree() || position == nullptr)
        return false;
    return FindEntry(sessionID, recordID, recordBuffer, static_cast<KeyPosition*>(position)->Path);
}

int TRUVBTreeIndex::ComparePositions(TRUVIndexPosition* a, TRUVIndexPosition* b)
{
    if (a == nullptr)
        throw ERUVException(10384, "Nil pointer occured");
    if (b == nullptr)
        throw ERUVException(10385, "Nil pointer occured");
    return TRUVKeyPath::ComparePaths(static_cast<KeyPosition*>(a)->Path, static_cast<KeyPosition*>(b)->Path);
}

// ----- record numbers -----

int64_t TRUVBTreeIndex::GetRecNo(int32_t sessionID, const TRUVRecordID& recordID, TRUVRecordBitmap* recordSet,
                                 const uint8_t* recordBuffer)
{
    TRUVKeyPath path;
    if (!FindEntry(sessionID, recordID, recordBuffer, path))
        return -1;
    const bool active = SetActive(recordSet);
    const int32_t pageLimit = std::max(Store()->GetPageCount(), 1) * 2 + 1024;
    int64_t count = 0;
    int32_t pageNo = path.Level(path.Count - 1).PageNo;
    int32_t last = path.Level(path.Count - 1).ItemNo;
    for (int32_t pages = 0; pageNo >= 0; ++pages) {
        if (pages > pageLimit)
            throw ERUVException(IndexDamagedError, "Index error: the leaf chain runs in a circle");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, pageNo));
        if (last < 0)
            last = page->GetItemCount() - 1;
        if (!active)
            count += last + 1;
        else
            for (int32_t i = 0; i <= last; ++i)
                if (recordSet->TestRecord(LoadRecordID(page->GetItemRef(i))))
                    ++count;
        pageNo = page->GetPriorPageNo();
        last = -1;
    }
    return count;
}

void TRUVBTreeIndex::SetRecNo(int32_t sessionID, TRUVRecordBitmap* recordSet, TRUVRecordID& recordID,
                              int64_t recordNumber)
{
    TRUVKeyPath path;
    if (!GotoFirst(sessionID, path))
        throw ERUVException(20074, "Cannot retreive record from empty index");
    if (recordNumber < 1)
        throw ERUVException(20075, "Cannot set RecNo less than 1");
    const bool active = SetActive(recordSet);
    const int32_t pageLimit = std::max(Store()->GetPageCount(), 1) * 2 + 1024;
    int64_t seen = 0;
    int32_t pageNo = path.Level(path.Count - 1).PageNo;
    for (int32_t pages = 0; pageNo >= 0; ++pages) {
        if (pages > pageLimit)
            throw ERUVException(IndexDamagedError, "Index error: the leaf chain runs in a circle");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, pageNo));
        const int32_t count = page->GetItemCount();
        if (!active) {
            if (seen + count >= recordNumber) {
                recordID = LoadRecordID(page->GetItemRef(int32_t(recordNumber - 1 - seen)));
                return;
            }
            seen += count;
        } else {
            for (int32_t i = 0; i < count; ++i) {
                const TRUVRecordID candidate = LoadRecordID(page->GetItemRef(i));
                if (recordSet->TestRecord(candidate) && ++seen == recordNumber) {
                    recordID = candidate;
                    return;
                }
            }
        }
        pageNo = page->GetNextPageNo();
    }
    throw ERUVException(20075, "Cannot set RecNo greater than RecordCount");
}

void TRUVBTreeIndex::RemoveDuplicatesFromBitmap(int32_t sessionID, TRUVRecordBitmap* recordSet)
{
    if (recordSet == nullptr)
        throw ERUVException(20076, "Pointer is nil");
    TRUVKeyPath path;
    if (!GotoFirst(sessionID, path))
        return;
    CompareCountScope allColumns(keyRef_, 0);
    KeyBytes kept(size_t(keyRef_.KeySize));
    bool haveKept = false;
    const int32_t pageLimit = std::max(Store()->GetPageCount(), 1) * 2 + 1024;
    int32_t pageNo = path.Level(path.Count - 1).PageNo;
    for (int32_t pages = 0; pageNo >= 0; ++pages) {
        if (pages > pageLimit)
            throw ERUVException(IndexDamagedError, "Index error: the leaf chain runs in a circle");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, pageNo));
        for (int32_t i = 0; i < page->GetItemCount(); ++i) {
            const TRUVRecordID candidate = LoadRecordID(page->GetItemRef(i));
            if (!recordSet->TestRecord(candidate))
                continue;
            const uint8_t* key = page->GetItem(i);
            if (haveKept && keyRef_.CompareKeys(kept.data(), key) == 0) {
                recordSet->RemoveRecord(candidate);
            } else {
                std::copy(key, key + keyRef_.KeySize, kept.begin());
                haveKept = true;
            }
        }
        pageNo = page->GetNextPageNo();
    }
}

// ----- counting by the keys -----

bool TRUVBTreeIndex::VisitKeyRuns(int32_t sessionID, int32_t columnCount, const TRUVScanSearchCondition* start,
                                  const TRUVScanSearchCondition* end, uint8_t* recordBuffer,
                                  TRUVKeyRunVisitor& visitor)
{
    using Decision = TRUVKeyRunVisitor::Decision;
    if (!HasTree())
        return true;
    columnCount = std::clamp<int32_t>(columnCount, 1, int32_t(keyRef_.Columns.size()));
    if (end != nullptr && end->Type != sctLess && end->Type != sctLessOrEqual && end->Type != sctEqual)
        throw ERUVException(20057, "Invalid index for search");
    TRUVKeyPath path;
    if (!(start != nullptr ? FindByCondition(sessionID, *start, true, path) : GotoFirst(sessionID, path)))
        return true;
    KeyBytes endKey;
    if (end != nullptr) {
        endKey.assign(size_t(keyRef_.KeySize), 0);
        keyRef_.FillKey(static_cast<const uint8_t*>(end->Value), endKey.data());
    }
    CompareCountScope endColumns(keyRef_, end != nullptr ? std::min(end->ColumnCount, columnCount) : 0);
    const auto runBytes = size_t(keyRef_.LeadingColumnsSize(columnCount));
    KeyBytes runKey(runBytes);
    bool inRun = false;
    Decision decision = Decision::PassOver;
    int64_t count = 0;
    const auto endRun = [&] {
        if (inRun && decision == Decision::Count)
            visitor.RunCounted(count);
        inRun = false;
    };
    const int32_t pageLimit = std::max(Store()->GetPageCount(), 1) * 2 + 1024;
    int32_t pageNo = path.Level(path.Count - 1).PageNo;
    int32_t item = path.Level(path.Count - 1).ItemNo;
    for (int32_t pages = 0; pageNo >= 0; ++pages) {
        if (pages > pageLimit)
            throw ERUVException(IndexDamagedError, "Index error: the leaf chain runs in a circle");
        TRUVBTreePageHolder page(*this, FetchChecked(sessionID, pageNo));
        if (!page->GetIsLeaf())
            throw ERUVException(IndexDamagedError, "Index error: an inner node in the leaf chain");
        const int32_t itemCount = page->GetItemCount();
        for (int32_t i = std::max(item, 0); i < itemCount; ++i) {
            const uint8_t* key = page->GetItem(i);
            if (inRun && std::memcmp(key, runKey.data(), runBytes) == 0) {
                ++count;
                continue;
            }
            endRun();
            if (end != nullptr) {
                const int32_t order = keyRef_.CompareKeys(key, endKey.data());
                if (end->Type == sctLess ? order >= 0 : order > 0)
                    return true;
            }
            std::memcpy(runKey.data(), key, runBytes);
            keyRef_.FillRecord(key, columnCount, recordBuffer);
            decision = visitor.RunStarts();
            if (decision == Decision::Stop)
                return true;
            inRun = true;
            count = 1;
        }
        item = 0;
        pageNo = page->GetNextPageNo();
    }
    endRun();
    return true;
}

// ----- condition scans -----

TRUVIndexScanState* TRUVBTreeIndex::CreateScanState() { return new ScanState; }

void TRUVBTreeIndex::FreeScanState(TRUVIndexScanState* scanState) { delete scanState; }

bool TRUVBTreeIndex::PlaceScan(int32_t sessionID, bool firstCall, ScanState& state, const TRUVRecordID& recordID,
                               const uint8_t* recordBuffer, const TRUVScanSearchCondition* start, bool forward,
                               bool& landed)
{
    landed = firstCall;
    state.Path.Clear();
    if (start == nullptr) {
        if (firstCall)
            return forward ? GotoFirst(sessionID, state.Path) : GotoLast(sessionID, state.Path);
        return FindEntry(sessionID, recordID, recordBuffer, state.Path);
    }
    if (!FindByCondition(sessionID, *start, forward, state.Path))
        return false;
    if (firstCall)
        return true;
    // Resumed from a record: go on after it, or with the first match when
    // the record lies before the range in scan direction.
    TRUVKeyPath own;
    if (!FindEntry(sessionID, recordID, recordBuffer, own))
        return false;
    const int32_t order = TRUVKeyPath::ComparePaths(own, state.Path);
    if (forward ? order < 0 : order > 0)
        landed = true;
    else
        state.Path = own;
    return true;
}

bool TRUVBTreeIndex::EqualRunEndInLeaf(int32_t sessionID, const TRUVScanSearchCondition& condition, bool forward,
                                       const TRUVKeyPath& start, TRUVKeyPath& end)
{
    if (start.Count <= 0)
        return false;
    const TRUVKeyPathLevel& leaf = start.Level(start.Count - 1);
    TRUVBTreePageHolder page(*this, FetchChecked(sessionID, leaf.PageNo));
    const int32_t count = page->GetItemCount();
    if (!page->GetIsLeaf() || leaf.ItemNo < 0 || leaf.ItemNo >= count)
        return false;
    KeyBytes key(size_t(keyRef_.KeySize));
    keyRef_.FillKey(static_cast<const uint8_t*>(condition.Value), key.data());
    CompareCountScope columns(keyRef_, condition.ColumnCount);
    if (keyRef_.CompareKeys(key.data(), page->GetItem(leaf.ItemNo)) != 0)
        return false;
    // Most equalities match one entry (a unique key): the neighbour ends the
    // run at once.
    const int32_t neighbour = leaf.ItemNo + (forward ? 1 : -1);
    if (neighbour >= 0 && neighbour < count && keyRef_.CompareKeys(key.data(), page->GetItem(neighbour)) != 0) {
        end = start;
        return true;
    }
    int32_t item = leaf.ItemNo, outcome = FindItemNotFound;
    if (forward) {
        page->FindItem(key.data(), leaf.ItemNo, 1, item, outcome);
        if (outcome != FindItemFound || item >= count - 1)
            return false;
    } else {
        page->FindItem(key.data(), 0, 0, item, outcome);
        if (outcome != FindItemFound || item <= 0 || item > leaf.ItemNo)
            return false;
    }
    end = start;
    end.Level(end.Count - 1).ItemNo = item;
    return true;
}

void TRUVBTreeIndex::SetScanEndBound(int32_t sessionID, ScanState& state, const TRUVScanSearchCondition* start,
                                     const TRUVScanSearchCondition* end, bool forward)
{
    state.EndPath.reset();
    const TRUVScanSearchCondition* bound = end != nullptr ? end : start;
    if (bound == nullptr)
        return;
    auto endPath = std::make_unique<TRUVKeyPath>();
    if (end == nullptr && start->Type == sctEqual &&
        EqualRunEndInLeaf(sessionID, *start, forward, state.Path, *endPath)) {
        state.EndPath = std::move(endPath);
        return;
    }
    if (!FindByCondition(sessionID, *bound, !forward, *endPath))
        throw ERUVException(20079, "Index error: invalid params");
    state.EndPath = std::move(endPath);
}

bool TRUVBTreeIndex::ScanNext(int32_t sessionID, bool firstCall, TRUVIndexScanState* scanState,
                              TRUVRecordID& recordID, uint8_t* recordBuffer,
                              const TRUVScanSearchCondition* secondCondition,
                              const TRUVScanSearchCondition& firstCondition, bool forward)
{
    if (scanState == nullptr)
        throw ERUVException(20077, "Pointer is nil");
    auto& state = static_cast<ScanState&>(*scanState);
    if (firstCall && state.Started)
        throw ERUVException(20078, "Index error: invalid params");
    if (!HasTree())
        return false;
    const TRUVScanSearchCondition* start = firstCondition.Type != sctNone ? &firstCondition : nullptr;
    const TRUVScanSearchCondition* end =
        (secondCondition != nullptr && secondCondition->Type != sctNone) ? secondCondition : nullptr;
    bool landed = false;
    if (firstCall || !state.Started) {
        if (!PlaceScan(sessionID, firstCall, state, recordID, recordBuffer, start, forward, landed))
            return false;
        SetScanEndBound(sessionID, state, start, end, forward);
    }
    if (!landed && !Step(sessionID, state.Path, forward))
        return false;
    // The first step is bounded too: a start match beyond the end bound
    // means the range is empty.
    if (state.EndPath != nullptr) {
        const int32_t order = TRUVKeyPath::ComparePaths(state.Path, *state.EndPath);
        if (forward ? order > 0 : order < 0)
            return false;
    }
    recordID = GetRecordIDAt(sessionID, state.Path);
    if (!state.Started) {
        state.Direction = forward;
        state.Started = true;
    }
    return true;
}

bool TRUVBTreeIndex::FindFirstEqual(int32_t sessionID, const TRUVScanSearchCondition& condition, bool& found,
                                    TRUVRecordID& recordID)
{
    // The scan would place itself on this entry and then look for the end
    // of the equal run, which never ends before its first entry: the entry
    // alone is its answer, its record ID read from the leaf the descent
    // ends on.
    if (condition.Type != sctEqual)
        return false;
    std::array<uint8_t, TRUVRecordIDSize> ref{};
    if (size_t(keyRef_.RefSize) != ref.size())
        return false;
    found = false;
    TRUVKeyPath path;
    if (!FindByCondition(sessionID, condition, true, path, ref.data()))
        return true;
    recordID = LoadRecordID(ref.data());
    found = true;
    return true;
}

// ----- keys -----

bool TRUVBTreeIndex::KeyHeldBy(const std::vector<bool>& fields) const
{
    if (keyRef_.Columns.empty())
        return false;  // not built yet
    for (const TRUVBTreeKeyColumn& column : keyRef_.Columns)
        if (column.FieldNo < 0 || size_t(column.FieldNo) >= fields.size() || !fields[size_t(column.FieldNo)])
            return false;
    return true;
}

int32_t TRUVBTreeIndex::CompareKeys(const uint8_t* recordBuffer, const uint8_t* keyBuffer, int32_t fieldCount)
{
    KeyBytes first(size_t(keyRef_.KeySize));
    KeyBytes second(size_t(keyRef_.KeySize));
    keyRef_.FillKey(recordBuffer, first.data());
    keyRef_.FillKey(keyBuffer, second.data());
    CompareCountScope columns(keyRef_, fieldCount);
    return keyRef_.CompareKeys(first.data(), second.data());
}

int32_t TRUVBTreeIndex::GetConditionDirection(const TRUVScanSearchCondition& condition,
                                              const TRUVScanSearchCondition*)
{
    switch (condition.Type) {
    case sctGreater:
    case sctGreaterOrEqual:
        return -1;
    case sctLess:
    case sctLessOrEqual:
        return 1;
    default:
        return 0;
    }
}

int64_t TRUVBTreeIndex::EstimateRecordCount(int32_t sessionID, const TRUVScanSearchCondition& condition,
                                            const TRUVScanSearchCondition& secondCondition,
                                            int64_t tableRecordCount)
{
    if (!HasTree() || tableRecordCount <= 0)
        return 0;
    const TRUVScanSearchCondition* lower = nullptr;
    const TRUVScanSearchCondition* upper = nullptr;
    if (condition.Type == sctEqual) {
        lower = upper = &condition;
    } else if (secondCondition.Type == sctEqual) {
        lower = upper = &secondCondition;
    } else if (GetConditionDirection(condition, &secondCondition) == -1) {
        lower = &condition;
        upper = &secondCondition;
    } else {
        lower = &secondCondition;
        upper = &condition;
    }
    double from = 0.0;
    double to = 1.0;
    TRUVKeyPath path;
    if (lower->Type != sctNone) {
        if (!FindByCondition(sessionID, *lower, true, path))
            return 0;
        from = path.RelativePosition();
    }
    if (upper->Type != sctNone) {
        if (!FindByCondition(sessionID, *upper, false, path))
            return 0;
        // The last match itself belongs to the range.
        to = path.RelativePosition() + EntryWidth(path);
    }
    const double estimate = std::nearbyint((to - from) * double(tableRecordCount));
    if (estimate <= 0)
        return 0;
    if (estimate >= double(tableRecordCount))
        return tableRecordCount;
    return int64_t(estimate);
}

bool TRUVBTreeIndex::CheckUnique(int32_t sessionID, const uint8_t* recordBuffer)
{
    if (!HasTree() || (!IndexDef->Unique && !IndexDef->Primary))
        return true;
    IndexKeyBuffer key(keyRef_.KeySize);
    keyRef_.FillKey(recordBuffer, key.data());
    CompareCountScope allColumns(keyRef_, 0);
    TRUVKeyPath path;
    const std::lock_guard hold(Store()->LockObject());
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return !root->FindByCondition(sessionID, true, path, sctEqual, key.data());
}

bool TRUVBTreeIndex::CheckUniqueOnUpdate(int32_t sessionID, const uint8_t* oldBuffer, const uint8_t* newBuffer)
{
    if (CompareKeys(oldBuffer, newBuffer, 0) == 0)
        return true;
    return CheckUnique(sessionID, newBuffer);
}

namespace {

// Where the last insert into an index put its entry, by the index's store and
// root page, for the split of the next insert (see TRUVBTreePage::Insert). A
// table's index objects, and often the table's own objects, are made anew
// for each statement; the hints stay. Two indexes sharing a slot only take
// each other's hint now and then: a hint moves a split point, nothing else.
class InsertHints {
public:
    class Slot {
    public:
        void Take(const void* store, int32_t rootPage, int32_t& pageNo, int32_t& itemNo)
        {
            const std::lock_guard guard(lock_);
            const bool mine = store_ == store && rootPage_ == rootPage;
            pageNo = mine ? pageNo_ : -1;
            itemNo = mine ? itemNo_ : -1;
        }
        void Keep(const void* store, int32_t rootPage, int32_t pageNo, int32_t itemNo)
        {
            const std::lock_guard guard(lock_);
            store_ = store;
            rootPage_ = rootPage;
            pageNo_ = pageNo;
            itemNo_ = itemNo;
        }

    private:
        std::mutex lock_;
        const void* store_ = nullptr;
        int32_t rootPage_ = -1;
        int32_t pageNo_ = -1;
        int32_t itemNo_ = -1;
    };
    static Slot& SlotOf(const void* store, int32_t rootPage)
    {
        static Slot slots[64];
        const auto mix = reinterpret_cast<uintptr_t>(store) / 64 * 31 + uint32_t(rootPage);
        return slots[mix % 64];
    }
};

}  // namespace

void TRUVBTreeIndex::InsertEntry(int32_t sessionID, const uint8_t* key, const TRUVRecordID& recordID)
{
    const EditScope edit(*this);
    // The store's lock for the whole descent and edit: each page fetch and
    // release below takes it again at the cost of a comparison instead of
    // two atomic exchanges. Nothing done under it waits for another lock
    // that a holder of this one could be waiting for (the memo lock is only
    // ever held alone).
    const std::lock_guard hold(Store()->LockObject());
    if (!HasTree()) {
        TRUVBTreePageHolder root(*this, NewPage(sessionID));
        root->InitRoot();
        IndexDef->RootPage = root->GetPageNo();
    }
    const auto ref = RecordIDBytes(recordID);
    CompareCountScope allColumns(keyRef_, 0);
    TRUVKeyPath path;
    // The hint of the index's last insert, kept beyond this object (a table
    // is opened anew for many statements).
    InsertHints::Slot& hint = InsertHints::SlotOf(Store(), IndexDef->RootPage);
    hint.Take(Store(), IndexDef->RootPage, LastInsertPageNo, LastInsertItemNo);
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    root->Insert(sessionID, key, path, ref.data());
    hint.Keep(Store(), IndexDef->RootPage, LastInsertPageNo, LastInsertItemNo);
}

bool TRUVBTreeIndex::DeleteEntry(int32_t sessionID, const uint8_t* key, const TRUVRecordID& recordID)
{
    const EditScope edit(*this);
    const std::lock_guard hold(Store()->LockObject());
    if (!HasTree())
        return false;
    const auto ref = RecordIDBytes(recordID);
    CompareCountScope allColumns(keyRef_, 0);
    TRUVKeyPath path;
    TRUVBTreePageHolder root(*this, FetchRoot(sessionID));
    return root->Delete(sessionID, key, path, ref.data());
}

void TRUVBTreeIndex::InsertKey(TRUVCursor* cursor)
{
    IndexKeyBuffer key(keyRef_.KeySize);
    keyRef_.FillKey(CursorRecordBuffer(cursor), key.data());
    InsertEntry(CursorSessionID(cursor), key.data(), CursorRecordID(cursor));
}

int32_t TRUVBTreeIndex::DeferredEntrySize() const
{
    return Temporary || keyRef_.KeySize <= 0 ? 0 : keyRef_.KeySize + TRUVRecordIDSize;
}

void TRUVBTreeIndex::MakeDeferredEntry(TRUVCursor* cursor, uint8_t* entry)
{
    std::memset(entry, 0, size_t(keyRef_.KeySize));
    keyRef_.FillKey(CursorRecordBuffer(cursor), entry);
    StoreRecordID(entry + keyRef_.KeySize, CursorRecordID(cursor));
}

void TRUVBTreeIndex::InsertDeferredEntries(int32_t sessionID, const uint8_t* entries, const uint32_t* offsets,
                                           size_t count, bool descending)
{
    const size_t keySize = size_t(keyRef_.KeySize);
    IndexKeyBuffer first(keyRef_.KeySize);
    IndexKeyBuffer second(keyRef_.KeySize);
    // The whole key back, its end zero-filled.
    const auto expand = [&](uint32_t offset, uint8_t* key) {
        const uint8_t* entry = entries + offset;
        const size_t length = std::min<size_t>(LoadUInt16LE(entry), keySize);
        std::memcpy(key, entry + 2, length);
        std::memset(key + length, 0, keySize - length);
    };
    // The expanded keys take memory beside the held ones: at most what the
    // transaction may hold in keys, so a large one goes in a part at a time
    // (each part sorted; later parts go behind equal keys of earlier ones,
    // so equal keys keep the order they came in, or its reverse).
    size_t partBytes = SortedBuildLimit;
    if (IndexManager != nullptr && IndexManager->DeferredKeyLimit() > 0)
        partBytes = std::min(partBytes, IndexManager->DeferredKeyLimit());
    if (keySize > 0 && keySize <= partBytes) {
        const size_t partKeys = std::min(count, partBytes / keySize);
        // Each key expanded once, compared in place: expanding both keys of
        // every comparison cost more than the comparison.
        std::vector<uint8_t> keys(partKeys * keySize);
        std::vector<uint32_t> ranks;
        const size_t parts = (count + partKeys - 1) / partKeys;
        for (size_t part = 0; part < parts; ++part) {
            const size_t from = (descending ? parts - 1 - part : part) * partKeys;
            const size_t length = std::min(partKeys, count - from);
            std::fill(keys.begin(), keys.end(), uint8_t(0));
            for (size_t i = 0; i < length; ++i) {
                const uint8_t* entry = entries + offsets[from + i];
                std::memcpy(keys.data() + i * keySize, entry + 2, std::min<size_t>(LoadUInt16LE(entry), keySize));
            }
            ranks.resize(length);
            for (size_t i = 0; i < length; ++i)
                ranks[i] = uint32_t(i);
            {
                // Equal keys keep the order they came in.
                CompareCountScope allColumns(keyRef_, 0);
                std::stable_sort(ranks.begin(), ranks.end(), [&](uint32_t a, uint32_t b) {
                    return keyRef_.CompareKeys(keys.data() + a * keySize, keys.data() + b * keySize) < 0;
                });
            }
            if (descending)
                std::reverse(ranks.begin(), ranks.end());
            for (const uint32_t rank : ranks) {
                const uint8_t* entry = entries + offsets[from + rank];
                InsertEntry(sessionID, keys.data() + size_t(rank) * keySize,
                            LoadRecordID(entry + 2 + LoadUInt16LE(entry)));
            }
        }
        return;
    }
    std::vector<uint32_t> order(offsets, offsets + count);
    {
        // Equal keys keep the order they came in.
        CompareCountScope allColumns(keyRef_, 0);
        std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            expand(a, first.data());
            expand(b, second.data());
            return keyRef_.CompareKeys(first.data(), second.data()) < 0;
        });
    }
    if (descending)
        std::reverse(order.begin(), order.end());
    for (const uint32_t offset : order) {
        expand(offset, first.data());
        const uint8_t* entry = entries + offset;
        InsertEntry(sessionID, first.data(), LoadRecordID(entry + 2 + LoadUInt16LE(entry)));
    }
}

void TRUVBTreeIndex::DeleteKey(TRUVCursor* cursor)
{
    IndexKeyBuffer key(keyRef_.KeySize);
    keyRef_.FillKey(CursorRecordBuffer(cursor), key.data());
    if (!DeleteEntry(CursorSessionID(cursor), key.data(), CursorRecordID(cursor)))
        throw ERUVException(20027, "Index error: cannot delete entry. Entry not found");
}

void TRUVBTreeIndex::UpdateKey(TRUVCursor* cursor)
{
    IndexKeyBuffer oldKey(keyRef_.KeySize);
    IndexKeyBuffer newKey(keyRef_.KeySize);
    keyRef_.FillKey(CursorOldRecordBuffer(cursor), oldKey.data());
    keyRef_.FillKey(CursorRecordBuffer(cursor), newKey.data());
    {
        CompareCountScope allColumns(keyRef_, 0);
        if (keyRef_.CompareKeys(oldKey.data(), newKey.data()) == 0)
            return;
    }
    const int32_t sessionID = CursorSessionID(cursor);
    if (!DeleteEntry(sessionID, oldKey.data(), CursorRecordID(cursor)))
        throw ERUVException(20027, "Index error: cannot delete entry. Entry not found");
    InsertEntry(sessionID, newKey.data(), CursorRecordID(cursor));
}

}  // namespace ruv

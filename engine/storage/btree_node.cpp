// Node page layout and the insert, delete, merge and search work on it.
//
// Two repairs beyond the plain merge rules keep every search correct:
// a non-root node that ends up with no items is unlinked from its level and
// its parent entry dropped, unless it is alone on its level (an empty node
// among others would stop first/last navigation at it and leave its
// parent's separator without a source), and when a separator has to move but the entry that would give
// its new key does not exist or carries no key (item 0 of an inner node),
// the key is taken from the moved entries themselves.
#include "engine/storage/btree_node.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace ruv {

namespace {

// A key copied out of a page (the page may change or go away meanwhile).
std::vector<uint8_t> CopyKey(const TRUVBTreePage& page, int32_t item)
{
    const uint8_t* key = page.GetItem(item);
    return std::vector<uint8_t>(key, key + page.GetKeySize());
}

// Counts the levels a tree operation has descended in this thread. A damaged
// tree whose child points back up would otherwise recurse without end.
thread_local int32_t descentDepth = 0;

class DescentGuard {
public:
    DescentGuard()
    {
        if (++descentDepth > TRUVKeyPath::MaxLevels) {
            --descentDepth;
            throw ERUVException::Fmt(IndexDamagedError, "Index is damaged: tree deeper than %d levels",
                                     int(TRUVKeyPath::MaxLevels));
        }
    }
    ~DescentGuard() { --descentDepth; }
    DescentGuard(const DescentGuard&) = delete;
    DescentGuard& operator=(const DescentGuard&) = delete;
};

// The last item equal to key when item firstEqual is the first: its
// neighbour decides at once when it differs (most keys are unique), else the
// search goes on from there.
int32_t LastEqualItem(const TRUVBTreePage& page, const uint8_t* key, int32_t firstEqual)
{
    const int32_t next = firstEqual + 1;
    if (next >= page.GetItemCount() || page.KeyRef().CompareKeys(key, page.GetItem(next)) != 0)
        return firstEqual;
    int32_t last = next, outcome = FindItemNotFound;
    page.FindItem(key, next, 1, last, outcome);
    return last;
}

}  // namespace

void CheckBTreeKeyFitsPage(const TRUVBTreeKeyRef& keyRef, int32_t pageSize)
{
    const int32_t leafItemSize = keyRef.KeySize + keyRef.RefSize;
    if (keyRef.KeySize <= 0 || leafItemSize > (pageSize - BTreeNodeHeaderSize) / 2)
        throw ERUVException::Fmt(20026, "Index key too large for the page: key size = %d, page size = %d",
                                 static_cast<int>(keyRef.KeySize), static_cast<int>(pageSize));
}

void TRUVBTreePage::CheckNode(int32_t pageCount) const
{
    // A page the session is changing is checked too, whatever it was when
    // first fetched: no search may read items past its buffer. Mid-split it
    // may hold one item more than the page, in the buffer GrowForOneItem
    // lengthened for it, and its child links are the session's own.
    const bool changing = page_->Dirty;
    const auto damaged = [&](const char* what, int32_t value) {
        return ERUVException::Fmt(IndexDamagedError, "Index is damaged: page %d, %s = %d", int(GetPageNo()), what,
                                  int(value));
    };
    if (GetKeySize() != KeyRef().KeySize)
        throw damaged("key size", GetKeySize());
    const int32_t extra = GetExtraHeaderSize();
    if (extra < 0 || BTreeNodeHeaderSize + extra > GetPageSize())
        throw damaged("extra header size", extra);
    const int32_t count = GetItemCount();
    const int32_t itemSize = GetItemSize();
    const int32_t itemsOffset = BTreeNodeHeaderSize + extra;
    const int64_t itemsEnd = int64_t(count) * itemSize + itemsOffset;
    if (itemsEnd > GetPageSize()) {
        const bool grown = changing && itemsEnd <= GetPageSize() + itemSize && page_->OwnsBuffer &&
                           MemoryManager.GetMemSize(page_->Buffer) >= itemsEnd;
        if (!grown)
            throw damaged("item count", count);
    }
    const int32_t self = GetPageNo();
    const auto linkOK = [&](int32_t pageNo) { return pageNo >= 0 && pageNo < pageCount && pageNo != self; };
    const auto checkLink = [&](const char* what, int32_t pageNo, bool allowNone) {
        if ((pageNo == -1 && allowNone) || linkOK(pageNo))
            return;
        throw damaged(what, pageNo);
    };
    checkLink("prior page", GetPriorPageNo(), true);
    checkLink("next page", GetNextPageNo(), true);
    if (GetIsLeaf() || changing)
        return;
    // Every fetch of an inner node walks all its children: straight over the
    // item bytes (the child number follows each key), the offsets worked out
    // once above.
    const uint8_t* child = GetBuffer() + itemsOffset + GetKeySize();
    for (int32_t i = 0; i < count; ++i, child += itemSize) {
        const int32_t pageNo = LoadInt32LE(child);
        if (!linkOK(pageNo))
            throw damaged("child page", pageNo);
    }
}

// ----- checked node notes -----

bool TRUVCheckedNodeNotes::Holds(const TRUVPage& page, int32_t pageCount, int32_t keySize)
{
    Note& note = SlotOf(page.PageNo);
    if (!note.Released || note.Store != page.Manager || note.PageNo != page.PageNo ||
        !page.FollowsHandOut(note.Serial) || page.Dirty || pageCount < note.PageCount || keySize != note.KeySize ||
        page.PageSize != note.PageSize)
        return false;
    // Still the checked bytes; they stay so while this holder has the page
    // alone and gives it back clean.
    note.Serial = page.SoleHandOut();
    note.Released = false;
    return note.Serial != 0;
}

void TRUVCheckedNodeNotes::Checked(const TRUVPage& page, int32_t pageCount, int32_t keySize)
{
    Note& note = SlotOf(page.PageNo);
    // A holder from before this hand-out could still write into the image
    // unseen, and a borrowed buffer may be another page's too.
    if (page.SoleHandOut() == 0 || page.Dirty) {
        if (note.PageNo == page.PageNo)
            note = Note{};
        return;
    }
    note = Note{page.Manager, page.PageNo, page.ImageSerial, pageCount, keySize, page.PageSize, false};
}

void TRUVCheckedNodeNotes::Released(const TRUVPage& page)
{
    Note& note = SlotOf(page.PageNo);
    if (note.Store != page.Manager || note.PageNo != page.PageNo || note.Serial != page.ImageSerial)
        return;
    // Written through this hand-out (dirty), or handed out to another
    // holder since: the next hand-out is checked again.
    note.Released = page.SoleHandOut() != 0 && !page.Dirty;
}

TRUVBTreePage* TRUVBTreePageSource::FetchChecked(int32_t sessionID, int32_t pageNo)
{
    TRUVBTreePage* page = GetPage(sessionID, pageNo);
    try {
        TRUVPage& stored = *page->Page();
        const int32_t pageCount = stored.Manager->PageNumberLimit();
        // The hand-outs of a page the session is changing never follow on a
        // noted one (see NoteRelease): the notes have nothing to say, and
        // its check is the short one (CheckNode).
        if (!noteChecks_ || stored.Dirty) {
            page->CheckNode(pageCount);
        } else {
            const std::lock_guard hold(stored.Manager->LockObject());
            const int32_t keySize = KeyRef().KeySize;
            if (!checkedNodes_.Holds(stored, pageCount, keySize)) {
                page->CheckNode(pageCount);
                checkedNodes_.Checked(stored, pageCount, keySize);
            }
        }
    } catch (...) {
        ReleasePage(page);
        throw;
    }
    return page;
}

void TRUVBTreePageSource::NoteRelease(const TRUVPage& page)
{
    // A page given back changed leaves its note unreleased, and the next
    // hand-out follows on this one, not on the noted: nothing to tell.
    // (Dirty is asked without the store's lock: only this holder's session
    // can have the page, so only it changes the flag.)
    if (!noteChecks_ || page.Dirty)
        return;
    const std::lock_guard hold(page.Manager->LockObject());
    checkedNodes_.Released(page);
}

// Header fields.

void TRUVBTreePage::SetIsRoot(bool value) { GetBuffer()[kIsRoot] = value ? 1 : 0; }
void TRUVBTreePage::SetIsLeaf(bool value) { GetBuffer()[kIsLeaf] = value ? 1 : 0; }
void TRUVBTreePage::SetPriorPageNo(int32_t pageNo) { StoreInt32LE(GetBuffer() + kPriorPageNo, pageNo); }
void TRUVBTreePage::SetNextPageNo(int32_t pageNo) { StoreInt32LE(GetBuffer() + kNextPageNo, pageNo); }
void TRUVBTreePage::SetKeySize(int32_t size) { StoreUInt16LE(GetBuffer() + kKeySize, static_cast<uint16_t>(size)); }
void TRUVBTreePage::SetItemCount(int32_t count)
{
    StoreUInt16LE(GetBuffer() + kItemCount, static_cast<uint16_t>(count));
}

void TRUVBTreePage::SetItemKey(int32_t n, const uint8_t* key)
{
    std::memcpy(GetItem(n), key, static_cast<size_t>(GetKeySize()));
}

int32_t TRUVBTreePage::GetChildPageNo(int32_t n) const
{
    return LoadInt32LE(GetItemRef(n));
}

void TRUVBTreePage::Clear()
{
    uint8_t* buffer = GetBuffer();
    std::memset(buffer, 0, BTreeNodeHeaderSize);
    SetPriorPageNo(-1);
    SetNextPageNo(-1);
}

void TRUVBTreePage::InitRoot()
{
    CheckBTreeKeyFitsPage(KeyRef(), GetPageSize());
    Clear();
    SetIsRoot(true);
    SetIsLeaf(true);
    GetBuffer()[kNewRootMarker] = 1;
    SetKeySize(KeyRef().KeySize);
}

void TRUVBTreePage::CopyItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n)
{
    std::memcpy(GetBuffer(), src.GetBuffer(), BTreeNodeHeaderSize);
    const int32_t itemSize = src.GetItemSize();
    std::memcpy(GetBuffer() + GetItemsOffset(), src.GetItem(start), static_cast<size_t>(n * itemSize));
    SetItemCount(n);
}

void TRUVBTreePage::AppendItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n)
{
    const int32_t count = GetItemCount();
    std::memcpy(GetItem(count), src.GetItem(start), static_cast<size_t>(n * GetItemSize()));
    SetItemCount(count + n);
}

void TRUVBTreePage::PrependItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n)
{
    const int32_t count = GetItemCount();
    const size_t itemSize = static_cast<size_t>(GetItemSize());
    std::memmove(GetItem(n), GetItem(0), count * itemSize);
    std::memcpy(GetItem(0), src.GetItem(start), n * itemSize);
    SetItemCount(count + n);
}

namespace {

// FindItem's binary search over `count` items of itemSize bytes, keys
// ordered by compare.
template <typename Compare>
void SearchItems(const uint8_t* items, int32_t itemSize, int32_t count, const uint8_t* key, int32_t from,
                 int32_t mode, int32_t& position, int32_t& outcome, Compare compare)
{
    const auto item = [&](int32_t n) { return items + size_t(n) * size_t(itemSize); };
    if (mode == FindItemPastEqual) {
        int32_t first = from;
        int32_t past = count;
        while (first < past) {
            const int32_t mid = (first + past) / 2;
            if (compare(key, item(mid)) < 0)
                past = mid;
            else
                first = mid + 1;
        }
        position = first;
        outcome = first > from && compare(key, item(first - 1)) == 0 ? FindItemFound : FindItemNotFound;
        return;
    }
    int32_t lo = from;
    int32_t hi = count - 1;
    while (lo <= hi) {
        const int32_t mid = (lo + hi) / 2;
        const int32_t c = compare(key, item(mid));
        if (c < 0) {
            hi = mid - 1;
        } else if (c > 0) {
            lo = mid + 1;
        } else {
            int32_t at = mid;
            if (mode == 0)
                while (at - 1 >= from && compare(key, item(at - 1)) == 0)
                    --at;
            else if (mode == 1)
                while (at + 1 <= count - 1 && compare(key, item(at + 1)) == 0)
                    ++at;
            position = at;
            outcome = FindItemFound;
            return;
        }
    }
    position = lo;
    outcome = FindItemNotFound;
}

}  // namespace

void TRUVBTreePage::FindItem(const uint8_t* key, int32_t from, int32_t mode, int32_t& position,
                             int32_t& outcome) const
{
    const int32_t count = GetItemCount();
    if (count == 0) {
        position = 0;
        outcome = FindItemEmptyPage;
        return;
    }
    const TRUVBTreeKeyRef& keyRef = KeyRef();
    const uint8_t* items = GetItem(0);
    const int32_t itemSize = GetItemSize();
    if (keyRef.IsSingleInt32Key()) {
        const bool descending = keyRef.Columns.front().Descending != 0;
        SearchItems(items, itemSize, count, key, from, mode, position, outcome,
                    [descending](const uint8_t* a, const uint8_t* b) {
                        return TRUVBTreeKeyRef::CompareInt32Keys(a, b, descending);
                    });
        return;
    }
    SearchItems(items, itemSize, count, key, from, mode, position, outcome,
                [&keyRef](const uint8_t* a, const uint8_t* b) { return keyRef.CompareKeys(a, b); });
}

bool TRUVBTreePage::CanAddItem() const
{
    return (GetItemCount() + 1) * GetItemSize() + GetItemsOffset() <= GetPageSize();
}

bool TRUVBTreePage::IsOverflow() const
{
    return GetItemCount() * GetItemSize() + GetItemsOffset() > GetPageSize();
}

bool TRUVBTreePage::IsUnderflow() const
{
    if (GetIsRoot())
        return false;
    return GetItemCount() * GetItemSize() < (GetPageSize() - GetItemsOffset()) / 2;
}

bool TRUVBTreePage::CanMergeWith(const TRUVBTreePage& sibling) const
{
    return (GetItemCount() + sibling.GetItemCount()) * GetItemSize() + GetItemsOffset() < GetPageSize();
}

void TRUVBTreePage::GrowForOneItem()
{
    ReallocBuffer(GetPageSize() + GetItemSize());
}

void TRUVBTreePage::InsertItemAt(const uint8_t* key, const uint8_t* ref, int32_t pos)
{
    if (!CanAddItem())
        GrowForOneItem();
    const int32_t count = GetItemCount();
    const size_t itemSize = static_cast<size_t>(GetItemSize());
    uint8_t* item = GetItem(pos);
    std::memmove(item + itemSize, item, (count - pos) * itemSize);
    std::memset(item, 0, itemSize);
    if (key != nullptr)
        std::memcpy(item, key, static_cast<size_t>(GetKeySize()));
    std::memcpy(item + GetKeySize(), ref, static_cast<size_t>(RefSize()));
    SetItemCount(count + 1);
}

void TRUVBTreePage::DeleteItemAt(int32_t pos)
{
    const int32_t count = GetItemCount();
    if (count == 0)
        throw ERUVException(20025, "Index error: page is empty");
    const size_t itemSize = static_cast<size_t>(GetItemSize());
    uint8_t* item = GetItem(pos);
    std::memmove(item, item + itemSize, (count - pos - 1) * itemSize);
    SetItemCount(count - 1);
}

// Insert and split.

void TRUVBTreePage::Insert(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID)
{
    DescentGuard descent;
    int32_t pos, outcome;
    if (!GetIsLeaf()) {
        // Behind the run: the last child whose separator is not past the
        // key, the one that ends the key's run. In front: the child of the
        // first equal separator met.
        const bool behind = source_.EqualKeysBehindRun;
        FindItem(key, 1, behind ? FindItemPastEqual : 2, pos, outcome);
        if (outcome == FindItemEmptyPage)
            throw ERUVException(20028, "Internal index error");
        if (behind || outcome == FindItemNotFound)
            --pos;
        path.Push(GetPageNo(), pos, GetItemCount());
        TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(pos)));
        child->Insert(sessionID, key, path, recordID);
        return;
    }
    // Behind the run of equal keys: entries of one key stay in the order
    // they came in, and a growing run fills its leaves (see SplitPage).
    FindItem(key, 0, source_.EqualKeysBehindRun ? FindItemPastEqual : 2, pos, outcome);
    InsertItemAt(key, recordID, pos);
    // Keys that come in order into the middle of an index (names with a
    // growing number) each go right behind the one before.
    const bool followsLast = source_.LastInsertPageNo == GetPageNo() && pos == source_.LastInsertItemNo + 1;
    source_.LastInsertPageNo = GetPageNo();
    source_.LastInsertItemNo = pos;
    if (IsOverflow())
        Split(sessionID, path, pos, followsLast);
    else
        SetDirty(true);
}

void TRUVBTreePage::InsertChildEntry(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, int32_t childPageNo)
{
    if (GetIsLeaf())
        throw ERUVException(20020, "Internal index error");
    const int32_t count = GetItemCount();
    const int32_t pos = count >= 2 ? path.Level(path.Current).ItemNo + 1 : count;
    uint8_t ref[BTreeChildRefSize];
    StoreInt32LE(ref, childPageNo);
    InsertItemAt(key, ref, pos);
    if (IsOverflow())
        Split(sessionID, path, pos);
    else
        SetDirty(true);
}

void TRUVBTreePage::Split(int32_t sessionID, TRUVKeyPath& path, int32_t insertedAt, bool followsLast)
{
    if (GetIsRoot()) {
        if (GetIsLeaf())
            source_.LastInsertPageNo = -1;  // its items move to two new pages
        SplitRoot(sessionID);
    } else {
        SplitPage(sessionID, path, insertedAt, followsLast);
    }
}

void TRUVBTreePage::SplitRoot(int32_t sessionID)
{
    const int32_t n = GetItemCount();
    const int32_t h = n / 2;
    TRUVBTreePageHolder left(source_, source_.NewPage(sessionID));
    TRUVBTreePageHolder right(source_, source_.NewPage(sessionID));
    left->CopyItemsFrom(*this, 0, h);
    right->CopyItemsFrom(*this, h, n - h);
    left->SetIsRoot(false);
    right->SetIsRoot(false);
    left->SetNextPageNo(right->GetPageNo());
    right->SetPriorPageNo(left->GetPageNo());
    left->SetDirty(true);
    right->SetDirty(true);
    const std::vector<uint8_t> rightFirstKey = CopyKey(*right, 0);

    // The root keeps its page number and becomes an inner node over the two.
    SetIsLeaf(false);
    SetItemCount(0);
    uint8_t ref[BTreeChildRefSize];
    StoreInt32LE(ref, left->GetPageNo());
    InsertItemAt(nullptr, ref, 0);
    StoreInt32LE(ref, right->GetPageNo());
    InsertItemAt(rightFirstKey.data(), ref, 1);
    SetDirty(true);
}

void TRUVBTreePage::SplitPage(int32_t sessionID, TRUVKeyPath& path, int32_t insertedAt, bool followsLast)
{
    const int32_t n = GetItemCount();
    // A key past the last of the last node of its level (the next ID of a
    // table, the newest date), or one that lengthens a run of equal keys
    // (entries go behind their run), keeps the items up to it together and
    // starts the next page after it: keys that only grow and keys of one
    // value then fill their pages instead of leaving each half empty, and a
    // lookup passes half as many. So does a key that went in right behind
    // the one inserted before it (keys in order amid others). Other keys
    // split the page in halves. Item 0 of an inner node has no key to
    // compare.
    const bool appended = GetNextPageNo() == -1 && insertedAt == n - 1 && n >= 2;
    const bool lengthensRun = insertedAt >= (GetIsLeaf() ? 1 : 2) &&
                              KeyRef().CompareKeys(GetItem(insertedAt), GetItem(insertedAt - 1)) == 0;
    const int32_t h = appended || lengthensRun || followsLast ? std::min(insertedAt + 1, n - 1) : n / 2;
    TRUVBTreePageHolder newPage(source_, source_.NewPage(sessionID));
    newPage->CopyItemsFrom(*this, h, n - h);
    newPage->SetNextPageNo(GetNextPageNo());
    newPage->SetPriorPageNo(GetPageNo());
    if (GetNextPageNo() != -1) {
        TRUVBTreePageHolder oldNext(source_, Fetch(sessionID, GetNextPageNo()));
        oldNext->SetPriorPageNo(newPage->GetPageNo());
        oldNext->SetDirty(true);
    }
    SetNextPageNo(newPage->GetPageNo());
    SetItemCount(h);
    SetDirty(true);
    newPage->SetDirty(true);
    const std::vector<uint8_t> separator = CopyKey(*newPage, 0);
    const int32_t newPageNo = newPage->GetPageNo();
    newPage.Release();
    if (GetIsLeaf() && insertedAt >= h) {
        source_.LastInsertPageNo = newPageNo;
        source_.LastInsertItemNo = insertedAt - h;
    }

    path.LevelUp();
    {
        TRUVBTreePageHolder parent(source_, Fetch(sessionID, path.CurrentPageNo()));
        parent->InsertChildEntry(sessionID, separator.data(), path, newPageNo);
    }
    path.LevelDown();
}

// Delete and merge.

bool TRUVBTreePage::Delete(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID)
{
    DescentGuard descent;
    if (!GetIsLeaf()) {
        int32_t lo, hi;
        GetChildRange(key, sctEqual, lo, hi);
        for (int32_t child = lo; child <= hi; ++child) {
            path.Push(GetPageNo(), child, GetItemCount());
            TRUVBTreePageHolder page(source_, Fetch(sessionID, GetChildPageNo(child)));
            if (page->Delete(sessionID, key, path, recordID))
                return true;
            page.Release();
            path.Pop();
        }
        return false;
    }
    const int32_t refSize = KeyRef().RefSize;
    int32_t pos = -1;
    const int32_t count = GetItemCount();
    if (key != nullptr) {
        int32_t first, outcome;
        FindItem(key, 0, 0, first, outcome);
        if (outcome != FindItemFound)
            return false;
        for (int32_t i = first; i < count && KeyRef().CompareKeys(key, GetItem(i)) == 0; ++i)
            if (TRUVBTreeKeyRef::RefEquals(GetItemRef(i), recordID, refSize)) {
                pos = i;
                break;
            }
    } else {
        for (int32_t i = 0; i < count && pos < 0; ++i)
            if (TRUVBTreeKeyRef::RefEquals(GetItemRef(i), recordID, refSize))
                pos = i;
    }
    if (pos < 0)
        return false;
    DeleteItemAt(pos);
    if (IsRemovableWhenEmpty())
        RemoveEmptyPage(sessionID, path);
    else if (!(IsUnderflow() && TryMerge(sessionID, path)))
        SetDirty(true);
    return true;
}

bool TRUVBTreePage::IsRemovableWhenEmpty() const
{
    // A page alone on its level is the last one under a chain of single
    // children: it stays (empty) so that the tree keeps its shape.
    return !GetIsRoot() && GetItemCount() == 0 && (GetPriorPageNo() != -1 || GetNextPageNo() != -1);
}

bool TRUVBTreePage::TryMerge(int32_t sessionID, TRUVKeyPath& path)
{
    if (GetIsRoot())
        return false;
    if (GetPriorPageNo() != -1 && TryMergeWith(sessionID, path, GetPriorPageNo(), true))
        return true;
    return GetNextPageNo() != -1 && TryMergeWith(sessionID, path, GetNextPageNo(), false);
}

bool TRUVBTreePage::TryMergeWith(int32_t sessionID, TRUVKeyPath& path, int32_t siblingPageNo, bool siblingIsPrior)
{
    TRUVBTreePageHolder sibling(source_, Fetch(sessionID, siblingPageNo));
    if (!CanMergeWith(*sibling))
        return false;
    const int32_t count = GetItemCount();
    if (siblingIsPrior) {
        if (GetNextPageNo() != -1) {
            TRUVBTreePageHolder next(source_, Fetch(sessionID, GetNextPageNo()));
            next->SetPriorPageNo(sibling->GetPageNo());
            next->SetDirty(true);
        }
        if (!GetIsLeaf()) {
            // Item 0 becomes an ordinary item of the sibling, so it needs a real key.
            std::vector<uint8_t> firstKey(static_cast<size_t>(GetKeySize()));
            GetFirstKey(sessionID, firstKey.data());
            SetItemKey(0, firstKey.data());
        }
        sibling->AppendItemsFrom(*this, 0, count);
        sibling->SetNextPageNo(GetNextPageNo());
    } else {
        if (GetPriorPageNo() != -1) {
            TRUVBTreePageHolder prior(source_, Fetch(sessionID, GetPriorPageNo()));
            prior->SetNextPageNo(sibling->GetPageNo());
            prior->SetDirty(true);
        }
        if (!sibling->GetIsLeaf()) {
            std::vector<uint8_t> firstKey(static_cast<size_t>(GetKeySize()));
            sibling->GetFirstKey(sessionID, firstKey.data());
            sibling->SetItemKey(0, firstKey.data());
        }
        sibling->PrependItemsFrom(*this, 0, count);
        sibling->SetPriorPageNo(GetPriorPageNo());
    }
    sibling->SetDirty(true);
    sibling.Release();

    path.LevelUp();
    {
        TRUVBTreePageHolder parent(source_, Fetch(sessionID, path.CurrentPageNo()));
        parent->RemoveChildEntry(sessionID, path,
                                 siblingIsPrior ? TChildRemoval::MergedIntoPrior : TChildRemoval::MergedIntoNext,
                                 siblingPageNo);
    }
    path.LevelDown();
    // The page's own items changed before it was merged away: marked as the
    // session's change, its image leaves the shared cache, so neither other
    // sessions nor a rollback see the page half edited.
    SetDirty(true);
    source_.FreePage(sessionID, GetPageNo());
    return true;
}

void TRUVBTreePage::RemoveEmptyPage(int32_t sessionID, TRUVKeyPath& path)
{
    if (GetPriorPageNo() != -1) {
        TRUVBTreePageHolder prior(source_, Fetch(sessionID, GetPriorPageNo()));
        prior->SetNextPageNo(GetNextPageNo());
        prior->SetDirty(true);
    }
    if (GetNextPageNo() != -1) {
        TRUVBTreePageHolder next(source_, Fetch(sessionID, GetNextPageNo()));
        next->SetPriorPageNo(GetPriorPageNo());
        next->SetDirty(true);
    }
    path.LevelUp();
    {
        TRUVBTreePageHolder parent(source_, Fetch(sessionID, path.CurrentPageNo()));
        parent->RemoveChildEntry(sessionID, path, TChildRemoval::Emptied, -1);
    }
    path.LevelDown();
    SetDirty(true);  // emptied by the session (see TryMergeWith)
    source_.FreePage(sessionID, GetPageNo());
}

void TRUVBTreePage::RemoveChildEntry(int32_t sessionID, TRUVKeyPath& path, TChildRemoval removal,
                                     int32_t mergedIntoPageNo)
{
    if (GetIsLeaf())
        throw ERUVException(20024, "Internal index error");
    const int32_t level = path.Current;
    const int32_t entry = path.Level(level).ItemNo;
    const int32_t count = GetItemCount();

    if (removal == TChildRemoval::MergedIntoPrior && entry == 0) {
        // The moved keys now end the prior branch: the separator that starts
        // this parent's branch rises to the first key that stays on the right.
        int32_t k = level - 1;
        while (k >= 0 && path.Level(k).ItemNo == 0)
            --k;
        if (k >= 0) {
            std::vector<uint8_t> newKey(static_cast<size_t>(GetKeySize()));
            if (count >= 2) {
                newKey = CopyKey(*this, 1);
            } else {
                TRUVBTreePageHolder into(source_, Fetch(sessionID, mergedIntoPageNo));
                into->GetLastKey(sessionID, newKey.data());
            }
            TRUVBTreePageHolder upper(source_, Fetch(sessionID, path.Level(k).PageNo));
            upper->SetItemKey(path.Level(k).ItemNo, newKey.data());
            upper->SetDirty(true);
        }
    } else if (removal == TChildRemoval::MergedIntoNext) {
        // The moved keys now begin the next page; its separator falls to
        // their lower bound.
        std::vector<uint8_t> newKey(static_cast<size_t>(GetKeySize()));
        if (entry > 0) {
            newKey = CopyKey(*this, entry);
        } else {
            TRUVBTreePageHolder into(source_, Fetch(sessionID, mergedIntoPageNo));
            into->GetFirstKey(sessionID, newKey.data());
        }
        int32_t k = level;
        while (k >= 0 && path.Level(k).ItemNo >= (k == level ? count : path.Level(k).ItemCount) - 1)
            --k;
        if (k == level) {
            SetItemKey(entry + 1, newKey.data());
        } else if (k >= 0) {
            TRUVBTreePageHolder upper(source_, Fetch(sessionID, path.Level(k).PageNo));
            upper->SetItemKey(path.Level(k).ItemNo + 1, newKey.data());
            upper->SetDirty(true);
        }
    }

    DeleteItemAt(entry);
    if (IsRemovableWhenEmpty())
        RemoveEmptyPage(sessionID, path);
    else if (!(IsUnderflow() && TryMerge(sessionID, path)))
        SetDirty(true);
}

// Searches.

void TRUVBTreePage::GetChildRange(const uint8_t* key, uint8_t type, int32_t& lo, int32_t& hi) const
{
    const int32_t count = GetItemCount();
    lo = 0;
    hi = count - 1;
    if (count == 0 || key == nullptr || type < sctEqual || type > sctGreaterOrEqual)
        return;
    int32_t position, outcome;
    FindItem(key, 1, 0, position, outcome);
    const bool found = outcome == FindItemFound;
    const int32_t firstEqual = position;
    int32_t lastEqual = position;
    if (found)
        lastEqual = LastEqualItem(*this, key, firstEqual);
    const int32_t insertion = position;  // meaningful when not found
    switch (type) {
    case sctEqual:
        lo = found ? std::max(firstEqual - 1, 0) : insertion - 1;
        hi = found ? lastEqual : lo;
        break;
    case sctLess:
        hi = found ? firstEqual - 1 : insertion - 1;
        break;
    case sctGreater:
        lo = found ? lastEqual : insertion - 1;
        break;
    case sctLessOrEqual:
        hi = found ? lastEqual : insertion - 1;
        break;
    case sctGreaterOrEqual:
        lo = found ? firstEqual - 1 : insertion - 1;
        break;
    }
}

bool TRUVBTreePage::FindExact(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID)
{
    DescentGuard descent;
    const int32_t count = GetItemCount();
    if (!GetIsLeaf()) {
        int32_t lo, hi;
        GetChildRange(key, sctEqual, lo, hi);
        for (int32_t child = lo; child <= hi; ++child) {
            path.Push(GetPageNo(), child, count);
            TRUVBTreePageHolder page(source_, Fetch(sessionID, GetChildPageNo(child)));
            if (page->FindExact(sessionID, key, path, recordID))
                return true;
            path.Pop();
        }
        return false;
    }
    const int32_t refSize = KeyRef().RefSize;
    int32_t first = 0;
    if (key != nullptr) {
        int32_t outcome;
        FindItem(key, 0, 0, first, outcome);
        if (outcome != FindItemFound)
            return false;
    }
    for (int32_t i = first; i < count; ++i) {
        if (key != nullptr && KeyRef().CompareKeys(key, GetItem(i)) != 0)
            break;
        if (TRUVBTreeKeyRef::RefEquals(GetItemRef(i), recordID, refSize)) {
            path.Push(GetPageNo(), i, count);
            return true;
        }
    }
    return false;
}

bool TRUVBTreePage::FindByCondition(int32_t sessionID, bool first, TRUVKeyPath& path, uint8_t type,
                                    const uint8_t* key, uint8_t* ref)
{
    DescentGuard descent;
    const int32_t n = GetItemCount();
    if (n == 0)
        return false;
    if (!GetIsLeaf()) {
        int32_t lo, hi;
        GetChildRange(key, type, lo, hi);
        for (int32_t i = 0; i <= hi - lo; ++i) {
            const int32_t child = first ? lo + i : hi - i;
            path.Push(GetPageNo(), child, n);
            TRUVBTreePageHolder page(source_, Fetch(sessionID, GetChildPageNo(child)));
            if (page->FindByCondition(sessionID, first, path, type, key, ref))
                return true;
            path.Pop();
        }
        return false;
    }
    const TRUVBTreeKeyRef& keyRef = KeyRef();
    int32_t firstEqual = 0, lastEqual = 0, outcome = FindItemNotFound;
    if (key != nullptr && type >= sctEqual && type <= sctGreaterOrEqual) {
        FindItem(key, 0, 0, firstEqual, outcome);
        lastEqual = firstEqual;
        // The first of equal entries needs no end of their run.
        if (outcome == FindItemFound && !(first && type == sctEqual))
            lastEqual = LastEqualItem(*this, key, firstEqual);
    }
    const bool found = outcome == FindItemFound;
    const int32_t insertion = firstEqual;
    int32_t pos = -1;
    switch (type) {
    case sctNone:
        pos = first ? 0 : n - 1;
        break;
    case sctEqual:
        if (found)
            pos = first ? firstEqual : lastEqual;
        break;
    case sctLess:
        if (first)
            pos = keyRef.CompareKeys(key, GetItem(0)) > 0 ? 0 : -1;
        else
            pos = (found ? firstEqual : insertion) - 1;
        break;
    case sctGreater:
        if (first) {
            pos = found ? lastEqual + 1 : insertion;
            if (pos >= n)
                pos = -1;
        } else {
            pos = keyRef.CompareKeys(key, GetItem(n - 1)) < 0 ? n - 1 : -1;
        }
        break;
    case sctLessOrEqual:
        if (first)
            pos = keyRef.CompareKeys(key, GetItem(0)) >= 0 ? 0 : -1;
        else
            pos = found ? lastEqual : insertion - 1;
        break;
    case sctGreaterOrEqual:
        if (first) {
            pos = found ? firstEqual : insertion;
            if (pos >= n)
                pos = -1;
        } else {
            pos = keyRef.CompareKeys(key, GetItem(n - 1)) <= 0 ? n - 1 : -1;
        }
        break;
    default:
        pos = first ? 0 : -1;
        break;
    }
    if (pos < 0)
        return false;
    path.Push(GetPageNo(), pos, n);
    if (ref != nullptr)
        std::memcpy(ref, GetItemRef(pos), size_t(keyRef.RefSize));
    return true;
}

bool TRUVBTreePage::GoFirst(int32_t sessionID, TRUVKeyPath& path)
{
    DescentGuard descent;
    const int32_t count = GetItemCount();
    if (count == 0)
        return false;
    path.Push(GetPageNo(), 0, count);
    if (GetIsLeaf())
        return true;
    TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(0)));
    return child->GoFirst(sessionID, path);
}

bool TRUVBTreePage::GoLast(int32_t sessionID, TRUVKeyPath& path)
{
    DescentGuard descent;
    const int32_t count = GetItemCount();
    if (count == 0)
        return false;
    path.Push(GetPageNo(), count - 1, count);
    if (GetIsLeaf())
        return true;
    TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(count - 1)));
    return child->GoLast(sessionID, path);
}

void TRUVBTreePage::GetFirstKey(int32_t sessionID, uint8_t* out)
{
    DescentGuard descent;
    const int32_t count = GetItemCount();
    if (count == 0)
        throw ERUVException(20025, "Index error: page is empty");
    if (GetIsLeaf()) {
        std::memcpy(out, GetItem(0), static_cast<size_t>(GetKeySize()));
        return;
    }
    TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(0)));
    child->GetFirstKey(sessionID, out);
}

void TRUVBTreePage::GetLastKey(int32_t sessionID, uint8_t* out)
{
    DescentGuard descent;
    const int32_t count = GetItemCount();
    if (count == 0)
        throw ERUVException(20025, "Index error: page is empty");
    if (GetIsLeaf()) {
        std::memcpy(out, GetItem(count - 1), static_cast<size_t>(GetKeySize()));
        return;
    }
    TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(count - 1)));
    child->GetLastKey(sessionID, out);
}

void TRUVBTreePage::FreeSubtree(int32_t sessionID)
{
    DescentGuard descent;
    if (GetPageNo() == -1)
        return;
    if (!GetIsLeaf())
        for (int32_t i = 0; i < GetItemCount(); ++i) {
            TRUVBTreePageHolder child(source_, Fetch(sessionID, GetChildPageNo(i)));
            child->FreeSubtree(sessionID);
        }
    source_.FreePage(sessionID, GetPageNo());
}

}  // namespace ruv

// B-tree node pages: the layout of one node of an index tree and the work
// done inside and between nodes: binary search, insert with split, delete
// with merge, exact and condition searches, first/last navigation and
// freeing a subtree. The index object fetches the root and calls in here;
// nothing else touches node pages.
//
// Node page layout (little-endian, from byte 0 of the page buffer; a node
// has no other page header):
//   0  IsRoot (1 byte)         1  IsLeaf (1 byte)
//   2  PriorPageNo (int32)     6  NextPageNo (int32)   -1 = no neighbour
//   10 new-root marker (1)     11 HasRecordIDSuffix (1; always written 0)
//   12 KeySize (uint16)        14 ItemCount (uint16)
//   16 ExtraHeaderSize (int16; always written 0)
//   18 + ExtraHeaderSize: the items, ascending by key.
// A leaf item is a key and the record ID (int32 page, uint16 item); an inner
// item is a key and the int32 page number of the child holding the keys from
// that item's key up to the next item's key. Item 0's key of an inner node
// is never compared. Every level is a doubly linked list.
#pragma once

#include "engine/base/byte_order.h"
#include "engine/storage/index_keys.h"
#include "engine/storage/pages.h"

#include <cstdint>

namespace ruv {

class TRUVBTreePage;

// Scan condition types, stated in index order.
enum TRUVScanConditionType : uint8_t {
    sctNone = 0,
    sctEqual = 1,
    sctLess = 2,
    sctGreater = 3,
    sctLessOrEqual = 4,
    sctGreaterOrEqual = 5,
};

constexpr int32_t BTreeNodeHeaderSize = 18;
// A node page whose header cannot be right, a child or neighbour outside the
// store, or a tree that leads back up or deeper than a key path can go.
constexpr int32_t IndexDamagedError = 20029;
constexpr int32_t BTreeChildRefSize = 4;

// Outcome of FindItem.
constexpr int32_t FindItemFound = 1;
constexpr int32_t FindItemNotFound = 2;
constexpr int32_t FindItemEmptyPage = 5;
// FindItem's mode that finds the place behind a run of equal items.
constexpr int32_t FindItemPastEqual = 3;

// Refuses a key that does not fit twice into a page (a split could not
// leave both halves holding an item): raises 20026. The index checks this
// before it makes a tree.
void CheckBTreeKeyFitsPage(const TRUVBTreeKeyRef& keyRef, int32_t pageSize);

// The node images that passed CheckNode and that nobody can have changed
// since, by the store's hand-out numbers (TRUVPage::ImageSerial and
// PreviousSerial): a check passed on a hand-out whose holder had the page
// alone, owned its buffer and gave it back clean stands for the next
// hand-out when that one follows directly (no fetch in between, no new
// read). A search descends through the same inner nodes every time; their
// children are checked once instead of at every descent. Asked and changed
// under the page's store lock.
class TRUVCheckedNodeNotes {
public:
    // Whether page, just handed out, is the image a noted check passed on,
    // for a store of at least pageCount pages (a link below a smaller limit
    // is below a larger one too) and keys of keySize bytes. If so, the note
    // moves on to this hand-out.
    bool Holds(const TRUVPage& page, int32_t pageCount, int32_t keySize);
    // page, just handed out, passed CheckNode(pageCount).
    void Checked(const TRUVPage& page, int32_t pageCount, int32_t keySize);
    // The hand-out of page ends (before the store is told).
    void Released(const TRUVPage& page);

private:
    struct Note {
        const TRUVPageManager* Store = nullptr;
        int32_t PageNo = -1;
        uint64_t Serial = 0;
        int32_t PageCount = 0;
        int32_t KeySize = 0;
        uint16_t PageSize = 0;
        // Given back clean by the holder the check passed for.
        bool Released = false;
    };
    static constexpr size_t SlotCount = 32;
    Note& SlotOf(int32_t pageNo) { return notes_[size_t(uint32_t(pageNo)) % SlotCount]; }
    Note notes_[SlotCount];
};

// What node pages need from the index that owns them: page fetching in a
// session (through the index's page store), and the key reference. Every
// page handed out is given back with ReleasePage exactly once.
class TRUVBTreePageSource {
public:
    virtual ~TRUVBTreePageSource() = default;
    // GetPage followed by CheckNode (the page is released again when the
    // check fails); with NoteChecks a check noted for the image is not done
    // again.
    TRUVBTreePage* FetchChecked(int32_t sessionID, int32_t pageNo);
    // A new page of the index, already dirty; its buffer content is undefined.
    virtual TRUVBTreePage* NewPage(int32_t sessionID) = 0;
    virtual TRUVBTreePage* GetPage(int32_t sessionID, int32_t pageNo) = 0;
    virtual void ReleasePage(TRUVBTreePage* page) = 0;
    // Gives a page number back (the page is freed when the session's changes
    // are applied).
    virtual void FreePage(int32_t sessionID, int32_t pageNo) = 0;
    virtual const TRUVBTreeKeyRef& KeyRef() const = 0;

    // Where the last insert put its entry (a hint for the next split, read
    // and written under the index's edit lock; a stale hint only moves a
    // split point).
    int32_t LastInsertPageNo = -1;
    int32_t LastInsertItemNo = -1;
    // Where a new entry goes among equal ones: behind their run (stored
    // indexes: the order they came in, leaves filled), or in front of the
    // first equal entry the search meets (sort indexes of query results,
    // whose rows of equal keys come in that order).
    bool EqualKeysBehindRun = true;

protected:
    // A source whose ReleasePage calls NoteRelease before it gives the page
    // back may note its checks.
    void NoteChecks() { noteChecks_ = true; }
    void NoteRelease(const TRUVPage& page);

private:
    bool noteChecks_ = false;
    TRUVCheckedNodeNotes checkedNodes_;
};

// One fetched node page: the page controller over the page store's page,
// with the node layout and the tree work on top. The leaf and inner-node
// variants of each operation are chosen by IsLeaf. Several wrappers may
// stand for one page at once (a parent fetched again while a child splits);
// they share the page object, so a grown buffer is seen by all of them.
class TRUVBTreePage : public TRUVPageController {
public:
    TRUVBTreePage(TRUVPage* page, TRUVBTreePageSource& source) : TRUVPageController(page), source_(source) {}
    TRUVBTreePage(const TRUVBTreePage&) = delete;
    TRUVBTreePage& operator=(const TRUVBTreePage&) = delete;

    // Checks a node read from the store against the index and the store's
    // pageCount: key size, extra header size, item count within the page,
    // neighbours and children inside the store. Raises IndexDamagedError.
    // A page the session is changing is checked alike, less its children
    // (its links are the session's), and may hold one item past the page
    // while it splits.
    // Every page fetched by the tree operations is checked; the index checks
    // the root it fetches itself.
    void CheckNode(int32_t pageCount) const;

    // Header fields (read inline: every step and search reads them).
    bool GetIsRoot() const { return GetBuffer()[kIsRoot] != 0; }
    void SetIsRoot(bool value);
    bool GetIsLeaf() const { return GetBuffer()[kIsLeaf] != 0; }
    void SetIsLeaf(bool value);
    int32_t GetPriorPageNo() const { return LoadInt32LE(GetBuffer() + kPriorPageNo); }
    void SetPriorPageNo(int32_t pageNo);
    int32_t GetNextPageNo() const { return LoadInt32LE(GetBuffer() + kNextPageNo); }
    void SetNextPageNo(int32_t pageNo);
    bool GetHasRecordIDSuffix() const { return GetBuffer()[kHasRecordIDSuffix] != 0; }
    int32_t GetKeySize() const { return LoadUInt16LE(GetBuffer() + kKeySize); }
    void SetKeySize(int32_t size);
    int32_t GetItemCount() const { return LoadUInt16LE(GetBuffer() + kItemCount); }
    void SetItemCount(int32_t count);
    int32_t GetExtraHeaderSize() const { return LoadInt16LE(GetBuffer() + kExtraHeaderSize); }

    int32_t GetItemSize() const
    {
        return GetKeySize() + RefSize() + (GetHasRecordIDSuffix() ? kRecordIDSuffixSize : 0);
    }
    int32_t GetItemsOffset() const { return BTreeNodeHeaderSize + GetExtraHeaderSize(); }
    uint8_t* GetItem(int32_t n) const { return GetBuffer() + GetItemsOffset() + n * GetItemSize(); }
    uint8_t* GetItemRef(int32_t n) const { return GetItem(n) + GetKeySize(); }  // the bytes after the key
    void SetItemKey(int32_t n, const uint8_t* key);
    int32_t GetChildPageNo(int32_t n) const;  // inner nodes

    // Empty non-root inner node layout (all links -1, counts 0).
    void Clear();
    // Clear, then an empty root leaf for the source's key size. Raises 20026
    // when the key does not fit twice into a page.
    void InitRoot();
    // Copies src's header and n items from start; the item count becomes n.
    void CopyItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n);
    void AppendItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n);
    // Own items move up by n.
    void PrependItemsFrom(const TRUVBTreePage& src, int32_t start, int32_t n);

    // Binary search from item `from`: mode 0 walks to the first equal item,
    // 1 to the last, 2 takes the first equal item met. Position: the equal
    // item, or the first greater item (outcome 2); 0 with outcome 5 on an
    // empty page. Mode FindItemPastEqual searches for the first greater item
    // alone (outcome 1 when an equal one stands before it).
    void FindItem(const uint8_t* key, int32_t from, int32_t mode, int32_t& position, int32_t& outcome) const;

    // Capacity rules, in bytes of the page: room for one more item; items
    // past the page's end (held in a grown buffer until the split); a
    // non-root node less than half full; both nodes' items fit one page.
    bool CanAddItem() const;
    bool IsOverflow() const;
    bool IsUnderflow() const;
    bool CanMergeWith(const TRUVBTreePage& sibling) const;
    // Lengthens the buffer by one item so an insert can overflow the page.
    void GrowForOneItem();

    // Inserts an item at pos (key may be nullptr: zero key); ref is
    // RefSize bytes on a leaf, 4 on an inner node.
    void InsertItemAt(const uint8_t* key, const uint8_t* ref, int32_t pos);
    // Raises 20025 on an empty page.
    void DeleteItemAt(int32_t pos);

    // Tree operations from this page down (this page is the root of the
    // subtree; the path records the route). Pages fetched here are released
    // again on every path.
    // The bool results say whether the entry was found (and, for Delete,
    // removed); the path then leads to it.
    void Insert(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID);
    bool Delete(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID);
    // key may be nullptr: then every leaf item's record ID is compared.
    bool FindExact(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, const uint8_t* recordID);
    // The first / last entry; false on an empty tree.
    bool GoFirst(int32_t sessionID, TRUVKeyPath& path);
    bool GoLast(int32_t sessionID, TRUVKeyPath& path);
    // The first (or, with first false, the last) entry whose key meets the
    // condition `type` (TRUVScanConditionType) against key; its reference
    // (RefSize bytes) into ref when given, read while the leaf is at hand.
    bool FindByCondition(int32_t sessionID, bool first, TRUVKeyPath& path, uint8_t type, const uint8_t* key,
                         uint8_t* ref = nullptr);
    // Gives back every page below and including this one.
    void FreeSubtree(int32_t sessionID);
    // The smallest / largest key into out (KeySize bytes); 20025 when empty.
    void GetFirstKey(int32_t sessionID, uint8_t* out);
    void GetLastKey(int32_t sessionID, uint8_t* out);

    // Inner nodes only (a leaf raises 20020 / 20024).
    void InsertChildEntry(int32_t sessionID, const uint8_t* key, TRUVKeyPath& path, int32_t childPageNo);
    // Where the removed child's keys went: into its prior or next neighbour
    // (mergedIntoPageNo), or nowhere because the child was empty.
    enum class TChildRemoval { MergedIntoPrior, MergedIntoNext, Emptied };
    // Removes the entry of the child at the path's current level, repairing
    // the separator that bounds the moved keys.
    void RemoveChildEntry(int32_t sessionID, TRUVKeyPath& path, TChildRemoval removal, int32_t mergedIntoPageNo);

    const TRUVBTreeKeyRef& KeyRef() const { return source_.KeyRef(); }
    TRUVBTreePageSource& Source() const { return source_; }

private:
    // Header byte offsets (see the layout above).
    static constexpr int kIsRoot = 0;
    static constexpr int kIsLeaf = 1;
    static constexpr int kPriorPageNo = 2;
    static constexpr int kNextPageNo = 6;
    static constexpr int kNewRootMarker = 10;
    static constexpr int kHasRecordIDSuffix = 11;
    static constexpr int kKeySize = 12;
    static constexpr int kItemCount = 14;
    static constexpr int kExtraHeaderSize = 16;
    static constexpr int32_t kRecordIDSuffixSize = 6;

    // source_.FetchChecked.
    TRUVBTreePage* Fetch(int32_t sessionID, int32_t pageNo) const { return source_.FetchChecked(sessionID, pageNo); }
    // insertedAt: the item the insert that overfilled the page put in;
    // followsLast: it went in right behind the entry the insert before it
    // made.
    void Split(int32_t sessionID, TRUVKeyPath& path, int32_t insertedAt, bool followsLast = false);
    void SplitRoot(int32_t sessionID);
    void SplitPage(int32_t sessionID, TRUVKeyPath& path, int32_t insertedAt, bool followsLast);
    // True when the page was merged away (and given back).
    bool TryMerge(int32_t sessionID, TRUVKeyPath& path);
    bool TryMergeWith(int32_t sessionID, TRUVKeyPath& path, int32_t siblingPageNo, bool siblingIsPrior);
    bool IsRemovableWhenEmpty() const;
    void RemoveEmptyPage(int32_t sessionID, TRUVKeyPath& path);
    void GetChildRange(const uint8_t* key, uint8_t type, int32_t& lo, int32_t& hi) const;
    int32_t RefSize() const { return GetIsLeaf() ? KeyRef().RefSize : BTreeChildRefSize; }

    TRUVBTreePageSource& source_;
};

// Releases a fetched page when it goes out of scope.
class TRUVBTreePageHolder {
public:
    TRUVBTreePageHolder(TRUVBTreePageSource& source, TRUVBTreePage* page) : source_(source), page_(page) {}
    ~TRUVBTreePageHolder() { Release(); }
    TRUVBTreePageHolder(const TRUVBTreePageHolder&) = delete;
    TRUVBTreePageHolder& operator=(const TRUVBTreePageHolder&) = delete;

    TRUVBTreePage* operator->() const { return page_; }
    TRUVBTreePage& operator*() const { return *page_; }
    TRUVBTreePage* Get() const { return page_; }
    void Release()
    {
        if (page_ != nullptr) {
            TRUVBTreePage* page = page_;
            page_ = nullptr;
            source_.ReleasePage(page);
        }
    }

private:
    TRUVBTreePageSource& source_;
    TRUVBTreePage* page_;
};

}  // namespace ruv

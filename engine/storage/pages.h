// Pages and the abstract page store. Every table, index and catalog
// structure lives in fixed-size pages; TRUVPageManager keeps a shared cache
// of clean pages and, per session, the private copies that session changed,
// allocated or gave back. ApplyChanges makes a session's changes permanent
// (write, new change counter, into the cache); CancelChanges drops them.
// A disk store keeps at most SessionPageLimit changed pages of a session in
// memory; the others wait in the database file at their own places (pages
// the transaction took, which nothing committed reaches) or in the
// session's private spill file (page_spill.h).
// The disk store (disk_page_manager.h) and the memory and temporary stores
// (memory_pages.h) derive from it.
#pragma once

#include "engine/base/byte_order.h"
#include "engine/storage/arrays.h"
#include "engine/storage/page_frequency.h"
#include "engine/storage/page_spill.h"
#include "engine/storage/store_lock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv {

class TRUVPageManager;
class TRUVStream;
class TRUVPageList;

// Size of the header that starts every storage page of a disk database.
constexpr int32_t PageHeaderSize = 40;
// The pseudo-session of the engine's own work (databases, tables, catalogs).
constexpr int32_t SystemSessionID = -2;

// Owner IDs stored at page header offset 22.
constexpr int32_t OwnerIDNone = -1;
constexpr int32_t OwnerIDSystemDirectory = -2;
constexpr int32_t OwnerIDSessionsFile = -3;
constexpr int32_t OwnerIDTableList = -4;
constexpr int32_t OwnerIDFreeSpaceMaps = -5;

// The 40-byte page header, read and written field by field (LE).
struct TRUVPageHeader {
    uint8_t Signature[4] = {'A', 'C', 'S', 'P'};
    int32_t Reserved4 = 0;
    int16_t PageType = 0;
    int32_t NextPageNo = -1;
    int32_t Unused14 = 0;
    uint8_t Unused18[4] = {0, 0, 0, 0};
    int32_t OwnerID = -1;
    int32_t Unused26 = -1;
    int16_t Unused30 = 0;
    uint8_t Unused32[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    static TRUVPageHeader Read(const uint8_t* buffer);
    void Write(uint8_t* buffer) const;
    bool HasSignature() const;
};

// Single header fields of a page image.
// Inline: record and index reads ask them of every page they fetch.
inline int16_t GetPageTypeOf(const uint8_t* buffer) { return LoadInt16LE(buffer + 8); }
void SetPageTypeOf(uint8_t* buffer, int16_t pageType);
int32_t GetNextPageNoOf(const uint8_t* buffer);
void SetNextPageNoOf(uint8_t* buffer, int32_t pageNo);
inline int32_t GetOwnerIDOf(const uint8_t* buffer) { return LoadInt32LE(buffer + 22); }
void SetOwnerIDOf(uint8_t* buffer, int32_t ownerID);

// One page held in memory. Final: Recycle builds a page anew in its place.
class TRUVPage final {
public:
    explicit TRUVPage(TRUVPageManager* manager);
    ~TRUVPage();
    TRUVPage(const TRUVPage&) = delete;
    TRUVPage& operator=(const TRUVPage&) = delete;

    uint8_t* GetHeader() const { return Buffer; }
    uint8_t* GetData() const { return Buffer + DataOffset; }
    uint16_t GetDataOffset() const { return DataOffset; }
    uint16_t GetPageSize() const { return PageSize; }
    int32_t GetDataSize() const { return int32_t(PageSize) - DataOffset; }

    // A zero-filled owned buffer of PageSize bytes, then InitHeader.
    void AllocBuffer();
    // The initial header values into the first 32 bytes.
    void InitHeader();
    void FreeBuffer();
    // 20038 without a buffer, 20039 below PageSize; a borrowed buffer is
    // copied into a new owned one.
    void ReallocBuffer(int32_t newSize);
    // Re-reads the image when the store's change counter moved on.
    void RefreshIfStale();
    // Makes the page what a new one for the same store is, keeping an owned
    // buffer of PageSize bytes (FormerImage then tells the next read that
    // the bytes are another image's).
    void Recycle();
    // The bytes from filled on as AllocBuffer leaves them (for a read into
    // a FormerImage buffer that stopped at the end of the file).
    void ClearUnread(int32_t filled);

    TRUVPageManager* Manager;
    int32_t PageNo = -1;
    uint8_t* Buffer = nullptr;
    bool OwnsBuffer = true;
    bool Dirty = false;
    int32_t UseCount = 0;
    // Times the store handed this image out (AddPage, GetPage): whoever
    // changes its bytes fetched it first, so a caller that sees the count
    // moved by its own fetch only knows nobody else had it since.
    uint32_t HandOuts = 0;
    // The store's number for this hand-out of the image (GetPage, AddPage),
    // unique among all the hand-outs of every store of the process; and the
    // number of the hand-out before it, or 0 when this one read the image
    // again or it is the first. A reader that held the image alone (UseCount 1) under
    // ImageSerial S and finds PreviousSerial S at its next fetch knows that
    // nobody had the page in between and its bytes are the ones it saw -
    // provided the page owns its buffer (a borrowed buffer may be shared
    // with another page of the same number).
    uint64_t ImageSerial = 0;
    uint64_t PreviousSerial = 0;
    // The number of this hand-out when its holder has the page alone in its
    // own buffer (nobody else can change the bytes while it holds it), else 0.
    uint64_t SoleHandOut() const { return UseCount == 1 && OwnsBuffer ? ImageSerial : 0; }
    // Whether this hand-out follows directly on the one numbered serial (a
    // SoleHandOut, 0 for none) in the page's own buffer: nobody had the page
    // in between and it was not read again, so its bytes are the ones that
    // hand-out's holder left.
    bool FollowsHandOut(uint64_t serial) const { return serial != 0 && PreviousSerial == serial && OwnsBuffer; }
    // The list the page is in, its place there and the number it is found
    // by in it (set by Append, OwnerList cleared by Remove).
    TRUVPageList* OwnerList = nullptr;
    std::list<TRUVPage*>::iterator ListPlace;
    int32_t ListedPageNo = -1;
    int32_t SessionID = 0;
    int32_t ChangeCounter = 0;
    // Another session committed this page while this copy was in use: a
    // clean copy is read again before its next use (Stale); a changed one
    // can no longer be committed (Conflict).
    bool Stale = false;
    bool Conflict = false;
    // Set by Recycle: the buffer still holds the image of the page's former
    // life, so the store's read must clear what it does not overwrite.
    // Cleared once the image is read.
    bool FormerImage = false;
    // In the kept part of its list's order (TRUVPageList::MoveToKeptBack).
    bool Kept = false;
    // ReallocBuffer gave the page an owned buffer of another size than
    // PageSize (Recycle then lets it go instead of keeping it).
    bool OddSizedBuffer = false;
    // The last hand-out read the image from the store (for the fetch counts).
    bool FetchRead = false;
    uint16_t DataOffset;
    uint16_t PageSize;
};

// Typed access to one page; the B-tree node pages derive from it.
class TRUVPageController {
public:
    explicit TRUVPageController(TRUVPage* page) : page_(page) {}
    virtual ~TRUVPageController() = default;

    int32_t GetPageNo() const { return page_->PageNo; }
    void SetPageNo(int32_t pageNo) { page_->PageNo = pageNo; }
    uint16_t GetPageSize() const { return page_->PageSize; }
    uint8_t* GetBuffer() const { return page_->Buffer; }
    void SetDirty(bool dirty) { page_->Dirty = dirty; }
    void ReallocBuffer(int32_t newSize) { page_->ReallocBuffer(newSize); }
    TRUVPage* Page() const { return page_; }

protected:
    TRUVPage* page_;
};

// An ordered list of pages that owns them, indexed by page number. Each
// page knows its place in the list, so moving or taking out a page it holds
// needs no search; the number index is an open-addressing table (linear
// probing, at most half full) that allocates only when it grows.
// The order has two parts: the usual pages, then the kept ones. A page
// appended or moved to the back goes to the usual part's back; one moved to
// the kept back goes last of all, and the kept part's first page falls back
// into the usual part when the kept ones pass their limit. Taken from the
// front, the usual pages go first, each part oldest first.
class TRUVPageList {
public:
    TRUVPageList() = default;
    ~TRUVPageList() { Clear(); }
    TRUVPageList(const TRUVPageList&) = delete;
    TRUVPageList& operator=(const TRUVPageList&) = delete;

    // To the usual part's back.
    void Append(TRUVPage* page);
    // Room in the number index for count pages, made at once (a commit
    // publishes all its pages together).
    void Reserve(int32_t count);
    // The page last of the usual ones (appended when it is not in the list);
    // its list place and number entry are kept, nothing is allocated.
    void MoveToBack(TRUVPage* page);
    // The page last of all, in the kept part (appended first when it is not
    // in the list); while more than limit pages are kept, the first kept
    // page becomes the last usual one.
    void MoveToKeptBack(TRUVPage* page, int32_t limit);
    int32_t KeptCount() const { return keptCount_; }
    // The first kept page becomes the last usual one (none when none is kept).
    void UnkeepFirst()
    {
        if (keptCount_ > 0)
            Unkeep(*keptBegin_);
    }
    // The page first in order: the one the cache lets go of first.
    // REQUIRES: the page is in this list.
    void MoveToFront(TRUVPage* page);
    // Takes the page out without freeing it.
    void Remove(TRUVPage* page);
    bool Contains(const TRUVPage* page) const { return page->OwnerList == this; }
    TRUVPage* Find(int32_t pageNo) const { return indexed_ == 0 ? nullptr : slots_[SlotOf(pageNo)].Page; }
    // Removes and frees the page with this number when present.
    void Drop(int32_t pageNo);
    void Clear();
    int32_t Count() const { return int32_t(order_.size()); }
    bool Empty() const { return order_.empty(); }
    TRUVPage* First() const { return order_.empty() ? nullptr : order_.front(); }
    const std::list<TRUVPage*>& Pages() const { return order_; }

private:
    // Fibonacci hashing: consecutive page numbers spread over the table.
    size_t Home(int32_t pageNo) const { return size_t((uint32_t(pageNo) * 0x9E3779B1u) >> shift_); }
    // The slot where pageNo is or would go.
    size_t SlotOf(int32_t pageNo) const
    {
        const size_t mask = slots_.size() - 1;
        size_t slot = Home(pageNo);
        while (slots_[slot].Page != nullptr && slots_[slot].PageNo != pageNo)
            slot = (slot + 1) & mask;
        return slot;
    }
    void IndexPage(int32_t pageNo, TRUVPage* page);
    // Takes the entry of pageNo out when it names page.
    void UnindexPage(int32_t pageNo, const TRUVPage* page);
    // Takes the page out of the kept part (it stays where it stands, now
    // the last usual page when it was the first kept one).
    void Unkeep(TRUVPage* page);
    // To twice the slots, or to size.
    void GrowIndex(size_t size = 0);

    std::list<TRUVPage*> order_;
    // The first kept page, or the end.
    std::list<TRUVPage*>::iterator keptBegin_ = order_.end();
    int32_t keptCount_ = 0;
    struct Slot {
        int32_t PageNo = 0;
        TRUVPage* Page = nullptr;  // nullptr: empty
    };
    std::vector<Slot> slots_;
    int32_t indexed_ = 0;
    // 32 - log2 of the slot count.
    int32_t shift_ = 32;
};

// One session's uncommitted page changes.
struct TRUVSessionPages {
    explicit TRUVSessionPages(int32_t sessionID) : SessionID(sessionID) {}
    int32_t SessionID;
    TRUVPageList DirtyPages;
    TRUVIntegerArray AddedPages{0, 100, 10};
    TRUVIntegerArray RemovedPages{0, 100, 10};
    // Changed pages beyond the store's SessionPageLimit, out of memory
    // (their entries InFile; SpilledCount of them) until they are used
    // again or the commit writes them.
    TRUVSpilledPageTable Spilled;
    int32_t SpilledCount = 0;
    std::unique_ptr<TRUVPageSpillFile> SpillFile;
    // A spill failed (no room for the file, say): the pages stay in memory
    // until the transaction ends.
    bool SpillRefused = false;
    // Numbers of the pages waiting in the spill file.
    std::vector<int32_t> SpilledPageNumbers() const;
    // Pages of this transaction read back after they left memory.
    uint64_t Reloaded = 0;
    // Pages' worth of memory the transaction holds elsewhere (keys held
    // back for its indexes): its changed pages kept in memory are fewer by
    // as many, down to half the limit.
    int32_t Reserved = 0;
    int32_t PageLimit(int32_t limit) const { return limit - Reserved > limit / 2 ? limit - Reserved : limit / 2; }
    // The pages this transaction took (AddPage), one flag per page number.
    // Nothing committed reaches such a page, so a store that writes in place
    // lets its changed image wait at its own place in the file instead of
    // the spill file (AtHome, HomeCount of them): it needs no journal, is not
    // read back for the commit, and a rollback or a killed process leaves it
    // a page nobody owns. The commit syncs it with the others.
    std::vector<bool> Taken;
    std::vector<bool> AtHome;
    int32_t HomeCount = 0;
    bool IsTaken(int32_t pageNo) const { return pageNo >= 0 && size_t(pageNo) < Taken.size() && Taken[size_t(pageNo)]; }
    bool IsAtHome(int32_t pageNo) const
    {
        return HomeCount > 0 && pageNo >= 0 && size_t(pageNo) < AtHome.size() && AtHome[size_t(pageNo)];
    }
};

// The change counter after counter, and the one before it: the stored 32-bit
// counter goes round at its top.
inline int32_t NextChangeCounter(int32_t counter)
{
    return static_cast<int32_t>(static_cast<uint32_t>(counter) + 1u);
}
inline int32_t PreviousChangeCounter(int32_t counter)
{
    return static_cast<int32_t>(static_cast<uint32_t>(counter) - 1u);
}

// Says whether a cached image read at changeCounter may be out of date
// (the table's page-visibility test, bound to its table). A plain function
// and the object it asks: copied and passed per page fetch at no cost. An
// empty test says every image may be out of date.
class TRUVPageStaleTest {
public:
    using Test = bool (*)(void* context, int32_t changeCounter);
    TRUVPageStaleTest() = default;
    TRUVPageStaleTest(std::nullptr_t) {}
    TRUVPageStaleTest(Test test, void* context) : test_(test), context_(context) {}
    explicit operator bool() const { return test_ != nullptr; }
    bool operator()(int32_t changeCounter) const { return test_(context_, changeCounter); }

private:
    Test test_ = nullptr;
    void* context_ = nullptr;
};

class TRUVPageManager {
public:
    TRUVPageManager();
    virtual ~TRUVPageManager();
    TRUVPageManager(const TRUVPageManager&) = delete;
    TRUVPageManager& operator=(const TRUVPageManager&) = delete;

    // Raises 20097 while any session still has uncommitted pages. Owners call
    // it before destroying the store; the destructor itself frees quietly.
    virtual void CheckCanDestroy();

    virtual int32_t GetPageCount();
    // Every page number the store can hand out is below this (for checks of
    // page numbers read from stored bytes); no bound unless a store knows one.
    virtual int32_t PageNumberLimit();
    virtual int32_t IncrementChangeCounter();
    virtual int32_t GetChangeCounter();
    virtual void LoadFromStream(TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream);
    // Gives page a new PageNo and a buffer.
    virtual void AllocatePage(TRUVPage& page) = 0;
    virtual void FreePage(int32_t pageNo) = 0;
    // The pages of one commit: FreePage for each unless a store frees them
    // otherwise.
    virtual void FreePages(const std::vector<int32_t>& pageNos);
    virtual void ReadPage(TRUVPage& page) = 0;
    virtual void WritePage(TRUVPage& page) = 0;
    // A commit's pages, in any order: WritePage for each unless a store
    // writes them otherwise.
    virtual void WritePages(const std::list<TRUVPage*>& pages);
    virtual void Flush();

    // A brand-new dirty page private to the session (20064 when the store
    // gave no number). Release it with ReleasePage.
    TRUVPage* AddPage(int32_t sessionID);
    // The page is freed when the session applies its changes.
    void RemovePage(int32_t sessionID, int32_t pageNo);
    // The session's own uncommitted copy, else the cached committed image
    // (re-read when stale), else a fresh read. 20090 while another session
    // uses the page.
    TRUVPage* GetPage(int32_t sessionID, int32_t pageNo, const TRUVPageStaleTest& staleTest = nullptr);
    // Ends one use; 20065, 20040, 10665 for misuse.
    void ReleasePage(TRUVPage* page);
    // For a walk that will fetch pageNos (ascending) one after another:
    // those of them neither cached nor the session's own copies are read
    // into the cache now, in as few transfers as the store can make of them
    // (ReadPageRun), each image stamped with the change counter taken
    // before its read as GetPage stamps one. GetPage then hands them out as
    // any cached image, re-read when stale. At most a quarter of the cache
    // is read at once; nothing is read for a session whose changed pages
    // left memory, or by a store that reads no runs (ReadsPageRuns). A read
    // that fails leaves the cache as it was: the walk's own fetch of the
    // page reports the failure.
    void ReadAhead(int32_t sessionID, const std::vector<int32_t>& pageNos);
    // ReleasePage for a page read once and seldom wanted again soon (the
    // pages of a BLOB): a cached page that this use read from the store
    // becomes the first the cache lets go, so that such reads do not push
    // out the index, record and text pages. A page that was already cached
    // is released as usual.
    void ReleaseReadOncePage(TRUVPage* page);
    // ReleasePage for a B-tree node page: the cache keeps such pages in its
    // kept part (up to KeptIndexPageLimit of them), which it lets go of
    // only after every other page it may let go of. Every lookup passes the
    // same index pages, a record or text page far less often. An index page
    // nobody passes for a while goes back among the others: every
    // KeptAgingStep-th page the full cache lets go of, the oldest kept page
    // joins the usual ones (a page released again before its turn comes
    // stays kept; 0: kept pages never age).
    void ReleaseIndexPage(TRUVPage* page);
    int32_t KeptIndexPageLimit() const { return CacheCapacity - CacheCapacity / 4; }
    uint32_t KeptAgingStep = 4;
    // On (the default), a page that GetPage read from the store and whose
    // use ended (ReleasePage) joins the cache's recent end only when it was
    // used more often of late (TRUVPageFrequency, uses released as usual
    // while the cache is full) than the page the full cache would let go
    // of next, by more than this use; otherwise it becomes that next page
    // itself, and the cache keeps what it holds. A walk that comes round
    // over more pages than the cache holds (a folder list over a big table,
    // in turn for each folder) then finds the part the cache kept, where
    // plain recency would push each page out before its next use. Off,
    // every such page joins the recent end.
    bool AdmitsByFrequency = true;
    // Writes the session's pages and publishes them with a new change
    // counter. Every page is checked before the first is written; 20098
    // when another session committed one of them after this session took
    // its copy (nothing is written; the session can cancel and retry). A
    // commit never writes into a copy another session is using.
    void ApplyChanges(int32_t sessionID);
    // Drops the session's changes and returns the pages it allocated.
    void CancelChanges(int32_t sessionID);
    // Counts pages taken straight from the store (a file written in place)
    // among those the session allocated: CancelChanges gives them back,
    // ApplyChanges keeps them.
    void AdoptAddedPages(int32_t sessionID, const TRUVIntegerArray& pages);

    // For failure tests: called before a session is given a new page
    // (pageNo -1) or a page to use; it may raise to refuse the page. Empty
    // in the program.
    std::function<void(int32_t sessionID, int32_t pageNo)> PageRequestCheck;

    // The store's lock, for callers that work on its file directly.
    TRUVStoreLock& LockObject() { return lock_; }

    // Moves on with every commit and every cancel of a session's changes and
    // whenever the store drops its pages (a reload), and when a session's
    // changed pages go to its spill file: a reader that remembers
    // where it stood among the committed pages can tell that nothing in this
    // process changed them since. Commits of other processes move the change
    // counter instead.
    uint64_t Generation() const { return generation_.load(std::memory_order_acquire); }

    int32_t CacheCapacity;
    // Changed pages one session's transaction keeps in memory; past it the
    // ones used longest ago leave memory and come back when used again:
    // pages the transaction took go to their places in the store's file
    // (SpillsTakenPagesInPlace), the others to the session's spill file,
    // from which the commit writes them. 0 (memory stores) keeps them all.
    int32_t SessionPageLimit = 0;
    uint16_t PageSize = 0;
    uint16_t DataOffset = 0;
    uint16_t DataSize = 0;
    int32_t PageCount = 0;
    bool Exclusive = false;

    // For tests and statistics.
    const TRUVPageList& CachedPages() const { return cachedPages_; }
    // Changed pages of every store of the process that left memory before
    // their commit (to a spill file or in place), and those of them read
    // back before the commit.
    static uint64_t PagesSpilledInProcess();
    static uint64_t PagesReloadedInProcess();
    // Fetches (GetPage) of every store of the process, counted at their
    // release, by the type of the page fetched (the code at header offset 8;
    // CachePageKinds - 1 for B-tree node pages, which have no page header,
    // and any code past the known ones): those the cache or the session's
    // own copies answered, and those that read the image from the store.
    static constexpr int32_t CachePageKinds = 17;
    struct TFetchCounts {
        uint64_t Hits[CachePageKinds] = {};
        uint64_t Reads[CachePageKinds] = {};
    };
    static TFetchCounts FetchCountsInProcess();
    // Off (the default), no fetch is counted.
    static void CountFetchesInProcess(bool on);
    // The pages of the session's transaction read back after they left
    // memory so far (0 for a session without changes).
    uint64_t PagesReloaded(int32_t sessionID);
    // Sets the pages' worth of memory the session's transaction holds
    // besides its pages (TRUVSessionPages::Reserved); the commit or cancel
    // sets it back to 0.
    void ReserveSessionMemory(int32_t sessionID, int32_t pages);
    TRUVSessionPages* FindSession(int32_t sessionID) const;

protected:
    // Steps a store may wrap around the writes of a commit (the disk store
    // journals the pages they overwrite), called with the store's lock held:
    // before the first page is written; after the last, when the commit is
    // complete; and instead of EndCommit when a write or EndCommit failed,
    // to put back what the commit had written.
    virtual void BeginCommit(const TRUVSessionPages&) {}
    virtual void EndCommit() {}
    virtual void AbortCommit() noexcept {}
    // The bytes a changed page has in its spill file, and back: a store
    // whose file is enciphered enciphers them too.
    virtual bool SpillsEnciphered() const { return false; }
    // Whether the changed image of a page this transaction took may wait
    // at its own place in the store (WritePages there, ReadPage back)
    // rather than in the spill file.
    virtual bool SpillsTakenPagesInPlace() const { return false; }
    // Such a page's image back from its place (ReadPage unless the store
    // reads its own new pages otherwise).
    virtual void ReadTakenPage(TRUVPage& page) { ReadPage(page); }
    // Whether ReadPageRun reads a run of pages in fewer transfers than
    // ReadPage one by one would (ReadAhead reads nothing otherwise).
    virtual bool ReadsPageRuns() const { return false; }
    // The images of the count pages from firstPageNo on, into the buffers of
    // pages (given their PageNo and a buffer); a nullptr stands for a page
    // of the run whose image is not wanted (read and dropped). Base: ReadPage
    // for each wanted page.
    virtual void ReadPageRun(int32_t firstPageNo, TRUVPage* const* pages, int32_t count);
    virtual void EncipherSpilled(uint8_t*, int32_t) const {}
    virtual void DecipherSpilled(uint8_t*, int32_t) const {}

    // The concrete class name for messages.
    virtual const char* ClassName() const { return "TRUVPageManager"; }
    void FreeAllPages();

    TRUVStoreLock lock_;

private:
    TRUVSessionPages& SessionEntry(int32_t sessionID)
    {
        if (lastSession_ != nullptr && lastSession_->SessionID == sessionID)
            return *lastSession_;
        return FindOrAddSession(sessionID);
    }
    TRUVSessionPages& FindOrAddSession(int32_t sessionID);
    static bool HasChanges(const TRUVSessionPages& session);
    void PublishToCache(TRUVPage* page);
    // A commit that follows the one before it without another commit in
    // between (its counter one past that one's) leaves every clean cached
    // image that was current then current now. Instead of restamping each
    // cached image at every commit, the store keeps the range of counters
    // such images carry, [restampFrom_, restampTo_): a clean image, not
    // stale, with a counter in it counts as read at restampTo_ and takes
    // that counter when it is fetched. A commit that breaks the run, or one
    // made while a cached image is in use (cachedInUse_), restamps the
    // cache image by image.
    void Restamp(TRUVPage* page) const
    {
        if (page->ChangeCounter >= restampFrom_ && page->ChangeCounter < restampTo_ && !page->Stale && !page->Dirty)
            page->ChangeCounter = restampTo_;
    }
    void RestampAfterCommit(int32_t newCounter);
    // Marks other sessions' private copies of a committed page, spilled
    // ones too.
    void MarkOtherCopies(int32_t sessionID, const TRUVPage* committed);
    void MarkOtherCopies(int32_t sessionID, int32_t pageNo, const uint8_t* committedBuffer);
    // Changed pages of a session past SessionPageLimit: the ones out of
    // use longest go to its spill file. A failure leaves them in memory.
    void SpillChangedPages(TRUVSessionPages& session);
    // The session's changed page back from its spill file, else nullptr.
    TRUVPage* LoadSpilledPage(TRUVSessionPages& session, int32_t pageNo);
    // The commit's writes of the pages waiting in the spill file, in
    // batches read back in slot order.
    void WriteSpilledPages(TRUVSessionPages& session);
    // After the commit: cached images of the pages it wrote from the spill
    // file are out of date, other sessions' copies are in conflict.
    void RetireSpilledPages(int32_t sessionID, TRUVSessionPages& session);
    static void ForgetSpilledPages(TRUVSessionPages& session) noexcept;
    void TrimCache();
    static void CountFetch(const TRUVPage& page, bool indexNode);
    enum class ReleaseKind { Usual, ReadOnce, IndexNode };
    void ReleasePageAs(TRUVPage* page, ReleaseKind kind);
    // When the cache is full, takes out its least recently used page that
    // nobody holds and recycles it for the image about to be read, else
    // nullptr.
    // With pending images about to join the cache, it takes one while the
    // cache would be full with them.
    TRUVPage* TakeEvictedPage(int32_t pending = 0);

    TRUVPageList cachedPages_;
    std::vector<std::unique_ptr<TRUVSessionPages>> sessions_;
    // The entry SessionEntry gave last (entries live until FreeAllPages).
    TRUVSessionPages* lastSession_ = nullptr;
    std::atomic<uint64_t> generation_{0};
    int32_t restampFrom_ = 0;
    int32_t restampTo_ = 0;
    // The next ImageSerial (under lock_). A store takes its numbers in
    // blocks no other store of the process is given, so that no two stores
    // ever hand out one number: a note tied to a hand-out of one store (kept
    // by a table past the store's life, say) never stands for another's.
    uint64_t NextImageSerial();
    uint64_t lastImageSerial_ = 0;
    uint64_t serialBlockEnd_ = 0;
    // Cached images with a use count above 0.
    int32_t cachedInUse_ = 0;
    // Pages the full cache let go of (for the kept pages' aging).
    uint32_t evictions_ = 0;
    // Uses of pages released as usual, by number, for AdmitsByFrequency,
    // sized for the capacity frequencyFor_.
    TRUVPageFrequency frequency_;
    int32_t frequencyFor_ = -1;
    void CountUse(int32_t pageNo)
    {
        if (frequencyFor_ != CacheCapacity) {
            frequency_.Fit(CacheCapacity);
            frequencyFor_ = CacheCapacity;
        }
        frequency_.Add(pageNo);
    }
    // Whether the page, read by its last fetch, gives way to what the full
    // cache holds (AdmitsByFrequency).
    bool GivesWay(const TRUVPage* page) const;
    // Enciphered images of one spill (SpillsEnciphered stores).
    std::vector<uint8_t> spillImages_;
    // Buffers of changed pages a spill let go of (at most a spill's worth),
    // taken by the pages made next (TRUVPage::AllocBuffer) instead of new
    // memory: a long transaction lets pages go and adds new ones at the same
    // pace. Given back when a transaction ends.
    std::vector<uint8_t*> spareBuffers_;
    size_t spareBufferLimit_ = 0;
    friend class TRUVPage;
    uint8_t* TakeSpareBuffer();
    // Deletes a page that left memory, keeping its buffer as a spare.
    void DeleteSpilledPage(TRUVPage* page);
    void FreeSpareBuffers() noexcept;
};

}  // namespace ruv

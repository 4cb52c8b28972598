// Pages, page lists and the session-aware page cache of TRUVPageManager.
#include "engine/storage/pages.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace ruv {

namespace {

// The fetch counts (TRUVPageManager::FetchCountsInProcess).
std::atomic<bool> countFetches{false};
std::atomic<uint64_t> fetchHits[TRUVPageManager::CachePageKinds];
std::atomic<uint64_t> fetchReads[TRUVPageManager::CachePageKinds];

}  // namespace

// ------------------------------------------------------------ page header

TRUVPageHeader TRUVPageHeader::Read(const uint8_t* buffer)
{
    TRUVPageHeader header;
    std::memcpy(header.Signature, buffer, 4);
    header.Reserved4 = LoadInt32LE(buffer + 4);
    header.PageType = LoadInt16LE(buffer + 8);
    header.NextPageNo = LoadInt32LE(buffer + 10);
    header.Unused14 = LoadInt32LE(buffer + 14);
    std::memcpy(header.Unused18, buffer + 18, 4);
    header.OwnerID = LoadInt32LE(buffer + 22);
    header.Unused26 = LoadInt32LE(buffer + 26);
    header.Unused30 = LoadInt16LE(buffer + 30);
    std::memcpy(header.Unused32, buffer + 32, 8);
    return header;
}

void TRUVPageHeader::Write(uint8_t* buffer) const
{
    std::memcpy(buffer, Signature, 4);
    StoreInt32LE(buffer + 4, Reserved4);
    StoreInt16LE(buffer + 8, PageType);
    StoreInt32LE(buffer + 10, NextPageNo);
    StoreInt32LE(buffer + 14, Unused14);
    std::memcpy(buffer + 18, Unused18, 4);
    StoreInt32LE(buffer + 22, OwnerID);
    StoreInt32LE(buffer + 26, Unused26);
    StoreInt16LE(buffer + 30, Unused30);
    std::memcpy(buffer + 32, Unused32, 8);
}

bool TRUVPageHeader::HasSignature() const
{
    return std::memcmp(Signature, "ACSP", 4) == 0;
}

void SetPageTypeOf(uint8_t* buffer, int16_t pageType) { StoreInt16LE(buffer + 8, pageType); }
int32_t GetNextPageNoOf(const uint8_t* buffer) { return LoadInt32LE(buffer + 10); }
void SetNextPageNoOf(uint8_t* buffer, int32_t pageNo) { StoreInt32LE(buffer + 10, pageNo); }
void SetOwnerIDOf(uint8_t* buffer, int32_t ownerID) { StoreInt32LE(buffer + 22, ownerID); }

// ------------------------------------------------------------------ TRUVPage

TRUVPage::TRUVPage(TRUVPageManager* manager)
    : Manager(manager), DataOffset(manager->DataOffset), PageSize(manager->PageSize)
{
}

TRUVPage::~TRUVPage()
{
    if (OwnsBuffer && Buffer != nullptr) {
        try {
            MemoryManager.FreeAndNillMem(Buffer);
        } catch (const ERUVException&) {
            // A destructor cannot raise; the block is released either way.
        }
    }
}

void TRUVPage::AllocBuffer()
{
    Buffer = Manager != nullptr ? Manager->TakeSpareBuffer() : nullptr;
    if (Buffer != nullptr)
        std::memset(Buffer, 0, PageSize);
    else
        Buffer = static_cast<uint8_t*>(MemoryManager.AllocPageMem(PageSize));
    OwnsBuffer = true;
    OddSizedBuffer = false;
    InitHeader();
}

void TRUVPage::InitHeader()
{
    uint8_t header[PageHeaderSize];
    TRUVPageHeader{}.Write(header);
    // Only the first 32 bytes carry initial values; the rest keep the
    // buffer's bytes.
    std::memcpy(Buffer, header, std::min<size_t>(32, PageSize));
}

void TRUVPage::FreeBuffer()
{
    if (Buffer == nullptr)
        return;
    if (OwnsBuffer)
        MemoryManager.FreeAndNillMem(Buffer);
    Buffer = nullptr;
    OddSizedBuffer = false;
}

void TRUVPage::ReallocBuffer(int32_t newSize)
{
    if (Buffer == nullptr)
        throw ERUVException(20038, "Invalid page buffer. Buffer is Nil");
    if (newSize < PageSize)
        throw ERUVException(20039, "Invalid page modification");
    if (OwnsBuffer) {
        MemoryManager.ReallocMem(Buffer, newSize, false);
        OddSizedBuffer = OddSizedBuffer || newSize != PageSize;
        return;
    }
    auto* owned = static_cast<uint8_t*>(MemoryManager.GetPageMem(newSize));
    std::memcpy(owned, Buffer, PageSize);
    Buffer = owned;
    OwnsBuffer = true;
    OddSizedBuffer = newSize != PageSize;
}

void TRUVPage::RefreshIfStale()
{
    const int32_t counter = Manager->GetChangeCounter();
    if (counter != ChangeCounter) {
        Manager->ReadPage(*this);
        ChangeCounter = counter;
    }
}

void TRUVPage::Recycle()
{
    // A buffer grown past the page size or borrowed from a memory store is
    // not one a new page has. (The flag, not the block's size: the block's
    // header is seldom in the processor's cache when the cache lets go of a
    // page.)
    uint8_t* kept = nullptr;
    if (OwnsBuffer && Buffer != nullptr && !OddSizedBuffer)
        std::swap(kept, Buffer);
    // Built anew, the page carries nothing of its former life (use count,
    // flags, hand-outs, serials, list place, counter) whatever fields it has.
    TRUVPageManager* manager = Manager;
    this->~TRUVPage();
    new (this) TRUVPage(manager);
    Buffer = kept;
    FormerImage = kept != nullptr;
}

void TRUVPage::ClearUnread(int32_t filled)
{
    const int32_t from = std::clamp<int32_t>(filled, 0, PageSize);
    std::memset(Buffer + from, 0, size_t(PageSize - from));
    const int32_t headerEnd = std::min<int32_t>(32, PageSize);
    if (from < headerEnd) {
        uint8_t header[PageHeaderSize];
        TRUVPageHeader{}.Write(header);
        std::memcpy(Buffer + from, header + from, size_t(headerEnd - from));
    }
}

// -------------------------------------------------------------- TRUVPageList

void TRUVPageList::GrowIndex(size_t size)
{
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(size != 0 ? size : old.empty() ? 16 : old.size() * 2, Slot{});
    shift_ = 32 - std::countr_zero(slots_.size());
    for (const Slot& entry : old)
        if (entry.Page != nullptr)
            slots_[SlotOf(entry.PageNo)] = entry;
}

void TRUVPageList::IndexPage(int32_t pageNo, TRUVPage* page)
{
    if (size_t(indexed_ + 1) * 2 > slots_.size())
        GrowIndex();
    Slot& slot = slots_[SlotOf(pageNo)];
    if (slot.Page == nullptr)
        ++indexed_;
    slot = {pageNo, page};
}

void TRUVPageList::Reserve(int32_t count)
{
    size_t size = slots_.empty() ? 16 : slots_.size();
    while (size_t(count) * 2 > size)
        size *= 2;
    if (size > slots_.size())
        GrowIndex(size);
}

void TRUVPageList::UnindexPage(int32_t pageNo, const TRUVPage* page)
{
    if (indexed_ == 0)
        return;
    size_t hole = SlotOf(pageNo);
    if (slots_[hole].Page != page)
        return;
    // Backward shift: later entries of the probe run move into the hole
    // when their home slot does not lie between the hole and them.
    const size_t mask = slots_.size() - 1;
    for (size_t next = (hole + 1) & mask; slots_[next].Page != nullptr; next = (next + 1) & mask) {
        const size_t home = Home(slots_[next].PageNo);
        if (((next - home) & mask) >= ((next - hole) & mask)) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = Slot{};
    --indexed_;
}

void TRUVPageList::Append(TRUVPage* page)
{
    page->ListPlace = order_.insert(keptBegin_, page);
    page->Kept = false;
    page->OwnerList = this;
    page->ListedPageNo = page->PageNo;
    IndexPage(page->PageNo, page);
}

void TRUVPageList::Unkeep(TRUVPage* page)
{
    if (!page->Kept)
        return;
    if (page->ListPlace == keptBegin_)
        ++keptBegin_;
    page->Kept = false;
    --keptCount_;
}

void TRUVPageList::MoveToBack(TRUVPage* page)
{
    if (page->OwnerList != this) {
        Append(page);
        return;
    }
    Unkeep(page);
    order_.splice(keptBegin_, order_, page->ListPlace);
}

void TRUVPageList::MoveToKeptBack(TRUVPage* page, int32_t limit)
{
    if (page->OwnerList != this)
        Append(page);
    Unkeep(page);
    order_.splice(order_.end(), order_, page->ListPlace);
    page->Kept = true;
    ++keptCount_;
    if (keptBegin_ == order_.end())
        keptBegin_ = page->ListPlace;
    while (keptCount_ > std::max(limit, 1))
        Unkeep(*keptBegin_);
}

void TRUVPageList::MoveToFront(TRUVPage* page)
{
    if (page->OwnerList != this)
        return;
    Unkeep(page);
    order_.splice(order_.begin(), order_, page->ListPlace);
}

void TRUVPageList::Remove(TRUVPage* page)
{
    if (page->OwnerList != this)
        return;
    Unkeep(page);
    order_.erase(page->ListPlace);
    page->OwnerList = nullptr;
    UnindexPage(page->ListedPageNo, page);
}

void TRUVPageList::Drop(int32_t pageNo)
{
    if (TRUVPage* page = Find(pageNo)) {
        Remove(page);
        delete page;
    }
}

void TRUVPageList::Clear()
{
    for (TRUVPage* page : order_)
        delete page;
    order_.clear();
    keptBegin_ = order_.end();
    keptCount_ = 0;
    slots_.clear();
    indexed_ = 0;
    shift_ = 32;
}

// ----------------------------------------------------------- TRUVPageManager

TRUVPageManager::TRUVPageManager() : CacheCapacity(DefaultPageCacheSize)
{
}

uint64_t TRUVPageManager::NextImageSerial()
{
    // Blocks of 2^20 numbers: one shared counter moved once in a million
    // hand-outs; numbers from 1 (0 stands for none).
    constexpr uint64_t BlockSize = uint64_t{1} << 20;
    static std::atomic<uint64_t> blocksGiven{0};
    if (lastImageSerial_ == serialBlockEnd_) {
        lastImageSerial_ = blocksGiven.fetch_add(BlockSize, std::memory_order_relaxed);
        serialBlockEnd_ = lastImageSerial_ + BlockSize;
    }
    return ++lastImageSerial_;
}

TRUVPageManager::~TRUVPageManager() { FreeSpareBuffers(); }

uint8_t* TRUVPageManager::TakeSpareBuffer()
{
    std::lock_guard guard(lock_);
    if (spareBuffers_.empty())
        return nullptr;
    uint8_t* buffer = spareBuffers_.back();
    spareBuffers_.pop_back();
    return buffer;
}

void TRUVPageManager::DeleteSpilledPage(TRUVPage* page)
{
    if (page->OwnsBuffer && page->Buffer != nullptr && !page->OddSizedBuffer && page->PageSize == PageSize &&
        spareBuffers_.size() < spareBufferLimit_) {
        spareBuffers_.push_back(page->Buffer);
        page->Buffer = nullptr;
    }
    delete page;
}

void TRUVPageManager::FreeSpareBuffers() noexcept
{
    for (uint8_t*& buffer : spareBuffers_) {
        void* block = buffer;
        try {
            MemoryManager.FreeAndNillMem(block);
        } catch (const ERUVException&) {
            // Blocks of this store's own making; released either way.
        }
    }
    spareBuffers_.clear();
}

void TRUVPageManager::CheckCanDestroy()
{
    std::lock_guard guard(lock_);
    for (const auto& session : sessions_)
        if (!session->DirtyPages.Empty() || session->SpilledCount > 0 || session->HomeCount > 0)
            throw ERUVException::Fmt(20097, "Cannot free not commited pages, page manager classname = %s",
                                     ClassName());
}

bool TRUVPageManager::HasChanges(const TRUVSessionPages& session)
{
    return !session.DirtyPages.Empty() || session.SpilledCount > 0 || session.HomeCount > 0 ||
           session.AddedPages.Count > 0 || session.RemovedPages.Count > 0;
}

void TRUVPageManager::FreeAllPages()
{
    std::lock_guard guard(lock_);
    generation_.fetch_add(1, std::memory_order_acq_rel);
    lastSession_ = nullptr;
    sessions_.clear();
    cachedPages_.Clear();
    cachedInUse_ = 0;
    FreeSpareBuffers();
    // The next file's counters may be lower than this one's.
    restampFrom_ = restampTo_ = 0;
}

int32_t TRUVPageManager::GetPageCount() { return PageCount; }
int32_t TRUVPageManager::PageNumberLimit() { return std::numeric_limits<int32_t>::max(); }
int32_t TRUVPageManager::IncrementChangeCounter() { return 0; }
int32_t TRUVPageManager::GetChangeCounter() { return 0; }
void TRUVPageManager::LoadFromStream(TRUVStream&) {}
void TRUVPageManager::SaveToStream(TRUVStream&) {}
void TRUVPageManager::Flush() {}

TRUVSessionPages* TRUVPageManager::FindSession(int32_t sessionID) const
{
    for (const auto& session : sessions_)
        if (session->SessionID == sessionID)
            return session.get();
    return nullptr;
}

TRUVSessionPages& TRUVPageManager::FindOrAddSession(int32_t sessionID)
{
    TRUVSessionPages* found = FindSession(sessionID);
    if (found == nullptr) {
        sessions_.push_back(std::make_unique<TRUVSessionPages>(sessionID));
        found = sessions_.back().get();
    }
    lastSession_ = found;
    return *found;
}

TRUVPage* TRUVPageManager::AddPage(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    if (PageRequestCheck)
        PageRequestCheck(sessionID, -1);
    TRUVSessionPages& session = SessionEntry(sessionID);
    auto page = std::make_unique<TRUVPage>(this);
    AllocatePage(*page);
    if (page->PageNo == -1)
        throw ERUVException(20064, "Invalid page number");
    page->UseCount = 1;
    page->HandOuts = 1;
    page->ImageSerial = NextImageSerial();
    page->Dirty = true;
    page->SessionID = sessionID;
    session.DirtyPages.Append(page.get());
    session.AddedPages.Append(page->PageNo);
    if (SessionPageLimit > 0) {
        const size_t bit = size_t(page->PageNo);
        if (bit >= session.Taken.size())
            session.Taken.resize(std::max(bit + 1, session.Taken.size() * 2));
        session.Taken[bit] = true;
    }
    return page.release();
}

void TRUVPageManager::RemovePage(int32_t sessionID, int32_t pageNo)
{
    std::lock_guard guard(lock_);
    SessionEntry(sessionID).RemovedPages.Append(pageNo);
}

TRUVPage* TRUVPageManager::GetPage(int32_t sessionID, int32_t pageNo, const TRUVPageStaleTest& staleTest)
{
    std::lock_guard guard(lock_);
    if (PageRequestCheck)
        PageRequestCheck(sessionID, pageNo);
    TRUVSessionPages& session = SessionEntry(sessionID);
    TRUVPage* page = session.DirtyPages.Find(pageNo);
    bool read = false;
    if (page == nullptr && (session.SpilledCount > 0 || session.HomeCount > 0) &&
        (page = LoadSpilledPage(session, pageNo)) != nullptr)
        read = true;
    if (page == nullptr) {
        page = cachedPages_.Find(pageNo);
        if (page != nullptr) {
            Restamp(page);
            // Refuse before refreshing: re-reading a page another session
            // holds would overwrite the changes it is making.
            if (page->UseCount >= 1 && page->SessionID != sessionID)
                throw ERUVException(20090, "Page is used by other session");
            if (page->Stale && page->UseCount == 0) {
                const int32_t counter = GetChangeCounter();
                ReadPage(*page);
                page->ChangeCounter = counter;
                page->Stale = false;
                read = true;
            } else if (!Exclusive && (!staleTest || staleTest(page->ChangeCounter))) {
                // It reads exactly when the counter it was read at moves on.
                const int32_t readAt = page->ChangeCounter;
                page->RefreshIfStale();
                read = page->ChangeCounter != readAt;
            }
        } else {
            // The page the cache would drop for this one after its use
            // takes the image now: no page object or buffer is made or freed.
            std::unique_ptr<TRUVPage> fresh(TakeEvictedPage());
            if (fresh == nullptr)
                fresh = std::make_unique<TRUVPage>(this);
            fresh->PageNo = pageNo;
            fresh->SessionID = sessionID;
            // The counter is taken before the image: a commit landing in
            // between then marks the image stale rather than hiding itself.
            const int32_t counter = GetChangeCounter();
            ReadPage(*fresh);
            fresh->FormerImage = false;
            fresh->ChangeCounter = counter;
            cachedPages_.Append(fresh.get());
            page = fresh.release();
            read = true;
        }
    }
    if (page->UseCount >= 1 && page->SessionID != sessionID)
        throw ERUVException(20090, "Page is used by other session");
    page->SessionID = sessionID;
    if (page->UseCount == 0 && page->OwnerList == &cachedPages_)
        ++cachedInUse_;
    ++page->UseCount;
    ++page->HandOuts;
    page->PreviousSerial = read ? 0 : page->ImageSerial;
    page->ImageSerial = NextImageSerial();
    page->FetchRead = read;
    return page;
}

void TRUVPageManager::ReadPageRun(int32_t, TRUVPage* const* pages, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (pages[i] != nullptr)
            ReadPage(*pages[i]);
}

void TRUVPageManager::ReadAhead(int32_t sessionID, const std::vector<int32_t>& pageNos)
{
    std::lock_guard guard(lock_);
    if (!ReadsPageRuns() || pageNos.size() < 2)
        return;
    TRUVSessionPages& session = SessionEntry(sessionID);
    if (session.SpilledCount > 0 || session.HomeCount > 0)
        return;
    // The pages to read: not cached, not the session's own, in the store.
    const int32_t pageCount = GetPageCount();
    const size_t limit = size_t(std::max(0, CacheCapacity / 4));
    std::vector<int32_t> wanted;
    wanted.reserve(std::min(pageNos.size(), limit));
    for (const int32_t pageNo : pageNos) {
        if (wanted.size() >= limit)
            break;
        if (pageNo < 0 || pageNo >= pageCount || (!wanted.empty() && pageNo <= wanted.back()))
            continue;
        if (session.DirtyPages.Find(pageNo) != nullptr || cachedPages_.Find(pageNo) != nullptr)
            continue;
        wanted.push_back(pageNo);
    }
    if (wanted.size() < 2)
        return;
    // Runs of the wanted pages with at most kGap unwanted pages between two
    // of them; the unwanted ones are read and dropped.
    constexpr int32_t kGap = 2;
    std::vector<TRUVPage*> run;
    for (size_t first = 0; first < wanted.size();) {
        size_t end = first + 1;
        while (end < wanted.size() && wanted[end] - wanted[end - 1] <= kGap + 1)
            ++end;
        if (end - first < 2) {
            first = end;
            continue;  // a page alone: its own fetch reads it as well
        }
        const int32_t from = wanted[first];
        const int32_t count = wanted[end - 1] - from + 1;
        run.assign(size_t(count), nullptr);
        int32_t taken = 0;
        try {
            for (size_t i = first; i < end; ++i) {
                std::unique_ptr<TRUVPage> page(TakeEvictedPage(taken));
                if (page == nullptr)
                    page = std::make_unique<TRUVPage>(this);
                page->PageNo = wanted[i];
                page->SessionID = sessionID;
                if (page->Buffer == nullptr)
                    page->AllocBuffer();
                run[size_t(wanted[i] - from)] = page.release();
                ++taken;
            }
            // Taken before the images, as GetPage takes it: a commit landing
            // in between makes them stale rather than hiding itself.
            const int32_t counter = GetChangeCounter();
            ReadPageRun(from, run.data(), count);
            for (TRUVPage* page : run)
                if (page != nullptr) {
                    page->FormerImage = false;
                    page->ChangeCounter = counter;
                    cachedPages_.Append(page);
                }
        } catch (const ERUVException&) {
            for (TRUVPage* page : run)
                delete page;
            return;
        }
        first = end;
    }
}

void TRUVPageManager::ReleasePage(TRUVPage* page) { ReleasePageAs(page, ReleaseKind::Usual); }

void TRUVPageManager::ReleaseReadOncePage(TRUVPage* page) { ReleasePageAs(page, ReleaseKind::ReadOnce); }

void TRUVPageManager::ReleaseIndexPage(TRUVPage* page) { ReleasePageAs(page, ReleaseKind::IndexNode); }

void TRUVPageManager::ReleasePageAs(TRUVPage* page, ReleaseKind kind)
{
    if (page->PageNo == -1)
        throw ERUVException(20065, "Invalid page number");
    std::lock_guard guard(lock_);
    if (page->OwnerList == nullptr || !page->OwnerList->Contains(page))
        throw ERUVException(20040, "Used page was released too early");
    if (--page->UseCount < 0) {
        const int32_t count = page->UseCount;
        page->UseCount = 0;
        throw ERUVException::Fmt(10665, "Error - invalid use count = %d, pageNo = %d", int(count), int(page->PageNo));
    }
    if (countFetches.load(std::memory_order_relaxed))
        CountFetch(*page, kind == ReleaseKind::IndexNode);
    // The uses the admission weighs: of pages released as usual (index
    // pages have their kept part, pages read once go first anyway), once
    // the cache is full (till then nothing gives way).
    if (kind == ReleaseKind::Usual && AdmitsByFrequency && cachedPages_.Count() >= CacheCapacity)
        CountUse(page->PageNo);
    if (page->UseCount == 0 && page->OwnerList == &cachedPages_) {
        --cachedInUse_;
        if (page->Dirty) {
            cachedPages_.Remove(page);
            if (page->Stale)
                page->Conflict = true;  // changed from an image older than a commit
            SessionEntry(page->SessionID).DirtyPages.Append(page);
        } else if (kind == ReleaseKind::ReadOnce && page->PreviousSerial == 0) {
            cachedPages_.MoveToFront(page);  // read from the store by this use
        } else if (kind == ReleaseKind::IndexNode) {
            cachedPages_.MoveToKeptBack(page, KeptIndexPageLimit());
        } else if (page->FetchRead && GivesWay(page)) {
            cachedPages_.MoveToFront(page);
        } else {
            cachedPages_.MoveToBack(page);
        }
    }
    if (page->OwnerList == &cachedPages_) {
        // The trim may take the page itself (one that gives way stands
        // first): nothing after it touches the page.
        if (cachedPages_.Count() > CacheCapacity)
            TrimCache();
        return;
    }
    if (SessionPageLimit > 0 && page->UseCount == 0 && page->Dirty) {
        // Changed pages are let go of in the order of their last use.
        TRUVSessionPages& session = SessionEntry(page->SessionID);
        if (page->OwnerList == &session.DirtyPages) {
            if (std::next(page->ListPlace) != session.DirtyPages.Pages().end())
                session.DirtyPages.MoveToBack(page);
            if (session.DirtyPages.Count() > session.PageLimit(SessionPageLimit) && !session.SpillRefused)
                SpillChangedPages(session);
        }
    }
}

bool TRUVPageManager::GivesWay(const TRUVPage* page) const
{
    if (!AdmitsByFrequency || cachedPages_.Count() < CacheCapacity)
        return false;
    const TRUVPage* next = cachedPages_.First();
    // Not against a page in use or a kept one: the cache would not let
    // either go next.
    if (next == page || next->UseCount > 0 || next->Kept)
        return false;
    // The page's count has its fetch of now in it: against the fetches
    // before it. In a walk that comes round, the pages not yet passed this
    // time have as many as the page being passed had before it.
    return frequency_.Estimate(page->PageNo) <= frequency_.Estimate(next->PageNo) + 1;
}

void TRUVPageManager::TrimCache()
{
    auto& pages = const_cast<std::list<TRUVPage*>&>(cachedPages_.Pages());
    for (auto it = pages.begin(); it != pages.end() && cachedPages_.Count() > CacheCapacity;) {
        TRUVPage* candidate = *it;
        ++it;
        if (candidate->UseCount > 0)
            continue;
        cachedPages_.Remove(candidate);
        delete candidate;
    }
}

TRUVPage* TRUVPageManager::TakeEvictedPage(int32_t pending)
{
    if (cachedPages_.Count() + pending < CacheCapacity)
        return nullptr;
    for (TRUVPage* candidate : cachedPages_.Pages()) {
        if (candidate->UseCount > 0)
            continue;
        cachedPages_.Remove(candidate);
        candidate->Recycle();
        if (KeptAgingStep != 0 && ++evictions_ % KeptAgingStep == 0)
            cachedPages_.UnkeepFirst();
        return candidate;
    }
    return nullptr;
}

// A committed page joins the cache. A cached image of the same number (read
// by another session while this one held its private copy) is replaced when
// nobody uses it. One in use is never written into: a clean one is read
// again before its next use, a changed one can no longer be committed; the
// committed image then stays out of the cache (the store has it).
void TRUVPageManager::PublishToCache(TRUVPage* page)
{
    if (TRUVPage* old = cachedPages_.Find(page->PageNo)) {
        if (old->UseCount == 0) {
            cachedPages_.Remove(old);
            delete old;
        } else {
            if (old->Buffer != page->Buffer) {
                if (old->Dirty)
                    old->Conflict = true;
                else
                    old->Stale = true;
            }
            delete page;
            return;
        }
    }
    cachedPages_.Append(page);
}

void TRUVPageManager::MarkOtherCopies(int32_t sessionID, const TRUVPage* committed)
{
    MarkOtherCopies(sessionID, committed->PageNo, committed->Buffer);
}

void TRUVPageManager::MarkOtherCopies(int32_t sessionID, int32_t pageNo, const uint8_t* committedBuffer)
{
    for (const auto& other : sessions_) {
        if (other->SessionID == sessionID)
            continue;
        if (TRUVPage* copy = other->DirtyPages.Find(pageNo); copy != nullptr && copy->Buffer != committedBuffer)
            copy->Conflict = true;
        if (other->SpilledCount > 0)
            if (TRUVSpilledPage* spilled = other->Spilled.Find(pageNo); spilled != nullptr && spilled->InFile)
                spilled->Conflict = true;
    }
}

namespace {

// Every dirty page of the session must be marked dirty and out of use before
// any of them is written or dropped.
void CheckDirtyPagesFree(TRUVSessionPages& session, int32_t notDirtyError, int32_t usedError)
{
    for (TRUVPage* page : session.DirtyPages.Pages()) {
        if (!page->Dirty)
            throw ERUVException::Fmt(notDirtyError, "Page is not dirty, pageNo = %d", int(page->PageNo));
        if (page->UseCount > 0)
            throw ERUVException::Fmt(usedError, "Cannot remove used page, pageNo = %d, UseCount = %d",
                                     int(page->PageNo), int(page->UseCount));
    }
}

}  // namespace

void TRUVPageManager::WritePages(const std::list<TRUVPage*>& pages)
{
    for (TRUVPage* page : pages)
        WritePage(*page);
}

void TRUVPageManager::FreePages(const std::vector<int32_t>& pageNos)
{
    for (const int32_t pageNo : pageNos)
        FreePage(pageNo);
}

void TRUVPageManager::ApplyChanges(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    TRUVSessionPages* session = FindSession(sessionID);
    if (session == nullptr)
        return;
    // Check every page first: a refusal must not leave half a commit behind.
    CheckDirtyPagesFree(*session, 10822, 10823);
    for (TRUVPage* page : session->DirtyPages.Pages())
        if (page->Conflict)
            throw ERUVException::Fmt(20098, "Page was changed by another session's commit, pageNo = %d",
                                     int(page->PageNo));
    session->Spilled.ForEach([](const TRUVSpilledPage& spilled) {
        if (spilled.InFile && spilled.Conflict)
            throw ERUVException::Fmt(20098, "Page was changed by another session's commit, pageNo = %d",
                                     int(spilled.PageNo));
    });
    if (HasChanges(*session))
        generation_.fetch_add(1, std::memory_order_acq_rel);
    // The counter moves after the pages are written, so another process that
    // reads a page before the write sees the new counter afterwards. A
    // failure rolls the store back (the session keeps its changes).
    int32_t newCounter = 0;
    BeginCommit(*session);
    try {
        WritePages(session->DirtyPages.Pages());
        WriteSpilledPages(*session);
        newCounter = IncrementChangeCounter();
        EndCommit();
    } catch (...) {
        AbortCommit();
        throw;
    }
    // No commit came between the one before this and this one: a clean
    // image that was current then is current now unless this commit wrote
    // its page (that one is replaced below). Restamped, it is not read again.
    RestampAfterCommit(newCounter);
    cachedPages_.Reserve(cachedPages_.Count() + session->DirtyPages.Count());
    while (TRUVPage* page = session->DirtyPages.First()) {
        session->DirtyPages.Remove(page);
        page->Dirty = false;
        page->ChangeCounter = newCounter;
        MarkOtherCopies(sessionID, page);
        PublishToCache(page);
    }
    RetireSpilledPages(sessionID, *session);
    FreePages(std::vector<int32_t>(session->RemovedPages.Items.begin(),
                                   session->RemovedPages.Items.begin() + session->RemovedPages.Count));
    for (int32_t i = 0; i < session->RemovedPages.Count; ++i) {
        const int32_t pageNo = session->RemovedPages.Items[size_t(i)];
        session->DirtyPages.Drop(pageNo);
        if (const TRUVPage* cached = cachedPages_.Find(pageNo); cached != nullptr && cached->UseCount > 0)
            --cachedInUse_;
        cachedPages_.Drop(pageNo);
    }
    session->RemovedPages.SetSize(0);
    session->AddedPages.SetSize(0);
    FreeSpareBuffers();
}

// The images a commit restamps are the clean ones at newCounter - 1 as their
// fetch would see them (their counter in the range counts as restampTo_).
// While a cached image is in use it may be changed between two commits, so
// the commit restamps the cache image by image, as each stands now.
void TRUVPageManager::RestampAfterCommit(int32_t newCounter)
{
    const int32_t before = PreviousChangeCounter(newCounter);
    if (cachedInUse_ > 0) {
        for (TRUVPage* page : cachedPages_.Pages()) {
            Restamp(page);
            if (page->ChangeCounter == before && !page->Stale && !page->Dirty)
                page->ChangeCounter = newCounter;
        }
        restampFrom_ = restampTo_ = newCounter;
        return;
    }
    // (A run never goes round the counter's top: its range is in order.)
    if (before == restampTo_ && newCounter > restampFrom_) {
        restampTo_ = newCounter;  // the run goes on: [restampFrom_, newCounter)
        return;
    }
    if (newCounter == restampTo_ && restampFrom_ < restampTo_)
        return;  // the counter stood still; nothing counts as newCounter - 1
    // The run broke: the images of the old range take its end, then a run
    // starts at this commit.
    if (restampFrom_ < restampTo_)
        for (TRUVPage* page : cachedPages_.Pages())
            Restamp(page);
    restampFrom_ = before;
    restampTo_ = newCounter;
}

void TRUVPageManager::AdoptAddedPages(int32_t sessionID, const TRUVIntegerArray& pages)
{
    std::lock_guard guard(lock_);
    TRUVSessionPages& session = SessionEntry(sessionID);
    for (int32_t i = 0; i < pages.Count; ++i)
        session.AddedPages.Append(pages.Items[size_t(i)]);
}

void TRUVPageManager::CancelChanges(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    TRUVSessionPages* session = FindSession(sessionID);
    if (session == nullptr)
        return;
    CheckDirtyPagesFree(*session, 10820, 10821);
    if (HasChanges(*session))
        generation_.fetch_add(1, std::memory_order_acq_rel);
    for (int32_t i = 0; i < session->AddedPages.Count; ++i)
        FreePage(session->AddedPages.Items[size_t(i)]);
    session->AddedPages.SetSize(0);
    session->DirtyPages.Clear();
    ForgetSpilledPages(*session);
    session->RemovedPages.SetSize(0);
    FreeSpareBuffers();
}

// ------------------------------------------------- changed pages spilled

std::vector<int32_t> TRUVSessionPages::SpilledPageNumbers() const
{
    std::vector<int32_t> numbers;
    numbers.reserve(size_t(SpilledCount));
    Spilled.ForEach([&](const TRUVSpilledPage& spilled) {
        if (spilled.InFile)
            numbers.push_back(spilled.PageNo);
    });
    return numbers;
}

namespace {

std::atomic<uint64_t> pagesSpilled{0};
std::atomic<uint64_t> pagesReloaded{0};

}  // namespace

void TRUVPageManager::CountFetch(const TRUVPage& page, bool indexNode)
{
    // A node page has no page header: its bytes at the type's offset are
    // part of a neighbour's number.
    const int32_t type = indexNode || page.Buffer == nullptr ? -1 : GetPageTypeOf(page.Buffer);
    const size_t kind = size_t(type >= 0 && type < CachePageKinds - 1 ? type : CachePageKinds - 1);
    (page.FetchRead ? fetchReads : fetchHits)[kind].fetch_add(1, std::memory_order_relaxed);
}

void TRUVPageManager::CountFetchesInProcess(bool on) { countFetches.store(on, std::memory_order_relaxed); }

TRUVPageManager::TFetchCounts TRUVPageManager::FetchCountsInProcess()
{
    TFetchCounts counts;
    for (size_t kind = 0; kind < size_t(CachePageKinds); ++kind) {
        counts.Hits[kind] = fetchHits[kind].load(std::memory_order_relaxed);
        counts.Reads[kind] = fetchReads[kind].load(std::memory_order_relaxed);
    }
    return counts;
}

uint64_t TRUVPageManager::PagesSpilledInProcess() { return pagesSpilled.load(std::memory_order_relaxed); }

uint64_t TRUVPageManager::PagesReloadedInProcess() { return pagesReloaded.load(std::memory_order_relaxed); }

void TRUVPageManager::ReserveSessionMemory(int32_t sessionID, int32_t pages)
{
    std::lock_guard guard(lock_);
    if (TRUVSessionPages* session = FindSession(sessionID))
        session->Reserved = std::max(pages, 0);
}

uint64_t TRUVPageManager::PagesReloaded(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    const TRUVSessionPages* session = FindSession(sessionID);
    return session != nullptr ? session->Reloaded : 0;
}

void TRUVPageManager::SpillChangedPages(TRUVSessionPages& session)
{
    // A quarter of the limit goes at once: the file takes the pages in runs
    // and the spills come seldom.
    const int32_t limit = session.PageLimit(SessionPageLimit);
    const int32_t keep = std::max<int32_t>(1, limit - limit / 4);
    const size_t excess = size_t(std::max<int32_t>(0, session.DirtyPages.Count() - keep));
    const bool inPlace = SpillsTakenPagesInPlace();
    // Pages the transaction took go to their own places, the others to the
    // spill file.
    std::list<TRUVPage*> home;
    std::vector<TRUVPage*> leaving;
    leaving.reserve(excess);
    for (TRUVPage* page : session.DirtyPages.Pages()) {
        if (leaving.size() + home.size() >= excess)
            break;
        // A page in use stays. A buffer grown past the page (a B-tree node
        // that took an item before it split) holds nothing past PageSize
        // once the page is out of use: the slot takes what the commit
        // would write.
        if (page->UseCount > 0 || !page->Dirty || !page->OwnsBuffer || page->Buffer == nullptr)
            continue;
        if (inPlace && session.IsTaken(page->PageNo))
            home.push_back(page);
        else
            leaving.push_back(page);
    }
    if (leaving.empty() && home.empty())
        return;
    try {
        if (!home.empty())
            WritePages(home);
        if (!leaving.empty()) {
            if (!session.SpillFile)
                session.SpillFile = std::make_unique<TRUVPageSpillFile>(PageSize);
            const bool enciphered = SpillsEnciphered();
            if (enciphered)
                spillImages_.resize(leaving.size() * PageSize);
            std::vector<std::pair<int64_t, const uint8_t*>> images;
            images.reserve(leaving.size());
            for (size_t i = 0; i < leaving.size(); ++i) {
                TRUVSpilledPage& spilled = session.Spilled.Get(leaving[i]->PageNo);
                if (spilled.Slot < 0)
                    spilled.Slot = session.SpillFile->NewSlot();
                const uint8_t* bytes = leaving[i]->Buffer;
                if (enciphered) {
                    uint8_t* copy = spillImages_.data() + i * PageSize;
                    std::memcpy(copy, bytes, PageSize);
                    EncipherSpilled(copy, PageSize);
                    bytes = copy;
                }
                images.emplace_back(spilled.Slot, bytes);
            }
            session.SpillFile->Write(images);
        }
    } catch (const ERUVException&) {
        // No room for the file: the transaction keeps its pages in memory
        // (what reached the store's file went to pages nothing reaches).
        session.SpillRefused = true;
        return;
    } catch (const std::bad_alloc&) {
        session.SpillRefused = true;
        return;
    }
    // Notes that name a changed copy by its object and buffer (the page
    // maps' search memos) must not take a copy read back later, perhaps at
    // the same addresses, for the one they saw.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    pagesSpilled.fetch_add(leaving.size() + home.size(), std::memory_order_relaxed);
    spareBufferLimit_ = std::max(spareBufferLimit_, excess);
    for (TRUVPage* page : leaving) {
        TRUVSpilledPage& spilled = *session.Spilled.Find(page->PageNo);
        spilled.InFile = true;
        spilled.Conflict = page->Conflict;
        spilled.ChangeCounter = page->ChangeCounter;
        ++session.SpilledCount;
        session.DirtyPages.Remove(page);
        DeleteSpilledPage(page);
    }
    for (TRUVPage* page : home) {
        const size_t bit = size_t(page->PageNo);
        if (bit >= session.AtHome.size())
            session.AtHome.resize(session.Taken.size());
        session.AtHome[bit] = true;
        ++session.HomeCount;
        session.DirtyPages.Remove(page);
        DeleteSpilledPage(page);
    }
}

TRUVPage* TRUVPageManager::LoadSpilledPage(TRUVSessionPages& session, int32_t pageNo)
{
    if (session.IsAtHome(pageNo)) {
        // Read from its place, not the cache: a cached image of the number
        // is of the page's life before this transaction took it.
        auto page = std::make_unique<TRUVPage>(this);
        page->PageNo = pageNo;
        // The read fills the whole buffer: no clearing first.
        page->Buffer = static_cast<uint8_t*>(MemoryManager.GetPageMem(PageSize));
        page->OwnsBuffer = true;
        ReadTakenPage(*page);
        page->Dirty = true;
        page->SessionID = session.SessionID;
        session.AtHome[size_t(pageNo)] = false;
        --session.HomeCount;
        pagesReloaded.fetch_add(1, std::memory_order_relaxed);
        ++session.Reloaded;
        session.DirtyPages.Append(page.get());
        return page.release();
    }
    if (session.SpilledCount == 0)
        return nullptr;
    TRUVSpilledPage* found = session.Spilled.Find(pageNo);
    if (found == nullptr || !found->InFile)
        return nullptr;
    TRUVSpilledPage& spilled = *found;
    auto page = std::make_unique<TRUVPage>(this);
    page->Buffer = static_cast<uint8_t*>(MemoryManager.GetPageMem(PageSize));
    page->OwnsBuffer = true;
    uint8_t* buffer = page->Buffer;
    session.SpillFile->Read(spilled.Slot, &buffer, 1);
    DecipherSpilled(buffer, PageSize);
    page->PageNo = pageNo;
    page->Dirty = true;
    page->SessionID = session.SessionID;
    page->Conflict = spilled.Conflict;
    page->ChangeCounter = spilled.ChangeCounter;
    spilled.InFile = false;
    --session.SpilledCount;
    pagesReloaded.fetch_add(1, std::memory_order_relaxed);
    ++session.Reloaded;
    session.DirtyPages.Append(page.get());
    return page.release();
}

void TRUVPageManager::WriteSpilledPages(TRUVSessionPages& session)
{
    if (session.SpilledCount == 0)
        return;
    // In slot order: the file gives its pages back in runs.
    std::vector<std::pair<int64_t, int32_t>> order;
    order.reserve(size_t(session.SpilledCount));
    session.Spilled.ForEach([&](const TRUVSpilledPage& spilled) {
        if (spilled.InFile)
            order.emplace_back(spilled.Slot, spilled.PageNo);
    });
    std::sort(order.begin(), order.end());
    constexpr size_t BatchPages = 256;
    std::vector<std::unique_ptr<TRUVPage>> batch(std::min(BatchPages, order.size()));
    std::vector<uint8_t*> buffers(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        batch[i] = std::make_unique<TRUVPage>(this);
        batch[i]->Buffer = static_cast<uint8_t*>(MemoryManager.GetPageMem(PageSize));
        batch[i]->OwnsBuffer = true;
        batch[i]->Dirty = true;
        buffers[i] = batch[i]->Buffer;
    }
    std::list<TRUVPage*> pages;
    for (size_t first = 0; first < order.size(); first += BatchPages) {
        const size_t end = std::min(first + BatchPages, order.size());
        for (size_t run = first; run < end;) {
            size_t next = run + 1;
            while (next < end && order[next].first == order[next - 1].first + 1)
                ++next;
            session.SpillFile->Read(order[run].first, buffers.data() + (run - first), int32_t(next - run));
            run = next;
        }
        pages.clear();
        for (size_t i = first; i < end; ++i) {
            TRUVPage* page = batch[i - first].get();
            page->PageNo = order[i].second;
            DecipherSpilled(page->Buffer, PageSize);
            pages.push_back(page);
        }
        WritePages(pages);
    }
}

void TRUVPageManager::RetireSpilledPages(int32_t sessionID, TRUVSessionPages& session)
{
    const auto retire = [&](int32_t pageNo) {
        MarkOtherCopies(sessionID, pageNo, nullptr);
        // As PublishToCache treats an older image, without publishing this
        // one: the file has it.
        if (TRUVPage* old = cachedPages_.Find(pageNo)) {
            if (old->UseCount == 0) {
                cachedPages_.Remove(old);
                delete old;
            } else if (old->Dirty) {
                old->Conflict = true;
            } else {
                old->Stale = true;
            }
        }
    };
    session.Spilled.ForEach([&](const TRUVSpilledPage& spilled) {
        if (spilled.InFile)
            retire(spilled.PageNo);
    });
    for (size_t bit = 0; session.HomeCount > 0 && bit < session.AtHome.size(); ++bit)
        if (session.AtHome[bit])
            retire(int32_t(bit));
    ForgetSpilledPages(session);
}

void TRUVPageManager::ForgetSpilledPages(TRUVSessionPages& session) noexcept
{
    session.Reloaded = 0;
    session.Reserved = 0;
    session.Spilled.Clear();
    session.SpilledCount = 0;
    session.SpillRefused = false;
    if (session.SpillFile)
        session.SpillFile->Clear();
    session.Taken.clear();
    session.AtHome.clear();
    session.HomeCount = 0;
}

}  // namespace ruv

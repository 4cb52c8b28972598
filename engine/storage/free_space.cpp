// Free-space maps: allocation, extension, freeing and truncation.
#include "engine/storage/free_space.h"

#include "engine/base/byte_order.h"
#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/storage/arrays.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/pages.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace ruv {

namespace {

constexpr const char* InvalidBitText = "Error - invalid BitNo = %d, PageDataSize = %d";

int16_t PageTypeOfKind(int32_t kind)
{
    switch (kind) {
    case MapKindPFS: return PageTypeIDPFS;
    case MapKindGAM: return PageTypeIDGAM;
    default: return PageTypeIDSGAM;
    }
}

// Map pages are no chain: no next page, and every unused field is zero.
void WriteMapHeader(uint8_t* header, int32_t kind)
{
    TRUVPageHeader fields;
    fields.PageType = PageTypeOfKind(kind);
    fields.OwnerID = OwnerIDFreeSpaceMaps;
    fields.Unused26 = 0;
    fields.Write(header);
}

// Holds the State byte for one operation and always gives it back.
class StateLock {
public:
    StateLock(TRUVDiskPageManager& manager, const TRUVLockParams& params, int32_t lockError, int32_t unlockError)
        : manager_(manager), unlockError_(unlockError)
    {
        if (!RetryUntil(params, [&] { return manager_.LockState(); }))
            throw ERUVException::Fmt(lockError, "Error - cannot lock FreeSpaceManager, RetryCount = %d, Delay = %d",
                                     int(params.RetryCount), int(params.Delay));
    }
    ~StateLock() noexcept(false)
    {
        const bool unlocked = manager_.UnlockState();
        if (!unlocked && std::uncaught_exceptions() == 0)
            throw ERUVException(unlockError_, "Error - cannot unlock FreeSpaceManager");
    }

private:
    TRUVDiskPageManager& manager_;
    int32_t unlockError_;
};

}  // namespace

TRUVDatabaseFreeSpaceManager::TRUVDatabaseFreeSpaceManager(TRUVDiskPageManager& pageManager,
                                                           const TRUVLockParams& lockParams)
    : pageManager_(pageManager), lockParams_(lockParams)
{
}

TRUVDatabaseFreeSpaceManager::~TRUVDatabaseFreeSpaceManager()
{
    for (uint8_t** buffer : {&pfsBuffer_, &gamBuffer_, &sgamBuffer_}) {
        try {
            MemoryManager.FreeAndNillMem(*buffer);
        } catch (const ERUVException&) {
            // Released either way; nothing can be reported from a destructor.
        }
    }
}

void TRUVDatabaseFreeSpaceManager::ComputeGeometry()
{
    const TRUVDatabaseHeader& header = pageManager_.Header;
    dataSize_ = int32_t(header.PageSize) - PageHeaderSize;
    bitsPerPage_ = 8 * dataSize_;
    extentPages_ = header.ExtentPageCount;
    intervalPages_ = extentPages_ * bitsPerPage_;
    pfsPageCount_ = (header.PageCount - 1) / bitsPerPage_ + 1;
    intervalCount_ = (header.PageCount - 1) / intervalPages_ + 1;
}

uint8_t*& TRUVDatabaseFreeSpaceManager::Buffer(int32_t kind)
{
    switch (kind) {
    case MapKindPFS: return pfsBuffer_;
    case MapKindGAM: return gamBuffer_;
    default: return sgamBuffer_;
    }
}

void TRUVDatabaseFreeSpaceManager::ClearBuffers()
{
    firstPages_.clear();
    headerReadWithPages_ = false;
    for (int32_t kind : {MapKindPFS, MapKindGAM, MapKindSGAM}) {
        inFilePage_[kind] = -1;
        uint8_t*& buffer = Buffer(kind);
        if (buffer != nullptr && MemoryManager.GetMemSize(buffer) != dataSize_)
            MemoryManager.FreeAndNillMem(buffer);
        if (buffer == nullptr)
            buffer = static_cast<uint8_t*>(MemoryManager.AllocMem(dataSize_));
        else
            std::memset(buffer, 0, size_t(dataSize_));
    }
}

void TRUVDatabaseFreeSpaceManager::SetBit(int32_t kind, int64_t bit, int32_t errorCode, bool value)
{
    if (bit < 0 || bit >= bitsPerPage_)
        throw ERUVException::Fmt(errorCode, InvalidBitText, int(bit), int(dataSize_));
    SetBufferBit(value, int32_t(bit), Buffer(kind));
}

void TRUVDatabaseFreeSpaceManager::Initialize()
{
    pageManager_.Header.PageCount = 0;
    if (pageManager_.Header.ExtentPageCount < 4)
        throw ERUVException(50028, "Error - Too small ExtentPageCount: < 4");
    ComputeGeometry();
    ClearBuffers();
    SetBit(MapKindPFS, 0, 50005);
    SetBit(MapKindPFS, 1, 50005);
    SetBit(MapKindPFS, 2, 50005);
    SetBit(MapKindGAM, 0, 50008);
    WriteMapPage(1, MapKindGAM);
    WriteMapPage(2, MapKindSGAM);
    WriteMapPage(0, MapKindPFS);
    pageManager_.GrowFile(3);
    ClearBuffers();
}

void TRUVDatabaseFreeSpaceManager::ReadMapPage(int32_t pageNo, int32_t kind)
{
    const bool encrypted = pageManager_.IsEncrypted();
    if (kind < MapKindPFS || kind > MapKindSGAM)
        throw ERUVException::Fmt(encrypted ? 10729 : 50013, "Error - unknown FSM page type = %d", int(kind));
    uint8_t*& buffer = Buffer(kind);
    if (buffer == nullptr)
        buffer = static_cast<uint8_t*>(MemoryManager.AllocMem(dataSize_));
    // Header and bits in one transfer. Map pages of an encrypted file are
    // enciphered twice as whole images: once here, once by the page-part
    // transfer.
    const size_t pageSize = pageManager_.PageSize;
    image_.resize(pageSize);
    inFilePage_[kind] = -1;
    if (pageNo < 3 && firstPages_.size() >= 3 * pageSize) {
        // Read with the header by this operation: deciphered as a page
        // transfer would be.
        std::memcpy(image_.data(), firstPages_.data() + size_t(pageNo) * pageSize, pageSize);
        if (encrypted)
            pageManager_.Decrypt(image_.data(), int32_t(pageSize));
    } else {
        pageManager_.ReadPagePart(image_.data(), pageNo, int32_t(pageSize), -PageHeaderSize);
    }
    if (encrypted)
        pageManager_.Decrypt(image_.data(), int32_t(pageSize));
    uint8_t header[PageHeaderSize];
    std::memcpy(header, image_.data(), PageHeaderSize);
    std::memcpy(buffer, image_.data() + PageHeaderSize, size_t(dataSize_));
    if (GetPageTypeOf(header) == PageTypeOfKind(kind)) {
        inFile_[kind].assign(image_.begin(), image_.end());
        inFilePage_[kind] = pageNo;
    }
    if (GetPageTypeOf(header) != PageTypeOfKind(kind) && IsUnwrittenPage(pageNo)) {
        // A map page counted by the header but never written (a file grown
        // by an older engine that died between header and maps): empty,
        // apart from the map pages' own bits.
        std::memset(buffer, 0, size_t(dataSize_));
        if (kind == MapKindPFS) {
            SetBufferBit(true, 0, buffer);
            if (pageNo % intervalPages_ == 0) {
                SetBufferBit(true, 1, buffer);
                SetBufferBit(true, 2, buffer);
            }
        }
        return;
    }
    if (GetPageTypeOf(header) != PageTypeOfKind(kind)) {
        const int32_t code = (encrypted ? 10726 : 50015) + kind;
        throw ERUVException::Fmt(code, "Error - invalid FSM page, pageNo = %d, page type = %d", int(pageNo),
                                 int(kind));
    }
}

bool TRUVDatabaseFreeSpaceManager::IsUnwrittenPage(int32_t pageNo)
{
    TRUVScopedBlock raw(pageManager_.PageSize);
    const int64_t offset = pageManager_.GetPageOffset(pageNo);
    if (offset + pageManager_.PageSize > pageManager_.DatabaseFile.GetSize())
        return true;
    pageManager_.DatabaseFile.ReadBuffer(raw.Data(), 50015, offset, pageManager_.PageSize);
    const uint8_t* bytes = raw.Data();
    const bool zero = std::all_of(bytes, bytes + pageManager_.PageSize, [](uint8_t b) { return b == 0; });
    raw.Free();
    return zero;
}

bool TRUVDatabaseFreeSpaceManager::PrepareMapImage(int32_t pageNo, int32_t kind)
{
    if (kind < MapKindPFS || kind > MapKindSGAM)
        throw ERUVException::Fmt(50014, "Error - unknown FSM page type = %d", int(kind));
    uint8_t* buffer = Buffer(kind);
    if (buffer == nullptr)
        throw ERUVException(50010 + kind, "Error - nil pointer occurred");
    const size_t pageSize = pageManager_.PageSize;
    image_.resize(pageSize);  // every byte written below
    WriteMapHeader(image_.data(), kind);
    std::memcpy(image_.data() + PageHeaderSize, buffer, size_t(dataSize_));
    // An allocation mostly changes one bit of the PFS page; the summary
    // pages it rewrites are then unchanged (the cipher is deterministic, so
    // an encrypted image would be the same too).
    std::vector<uint8_t>& known = inFile_[kind];
    if (inFilePage_[kind] == pageNo && known.size() == pageSize && std::memcmp(known.data(), image_.data(), pageSize) == 0)
        return false;
    inFilePage_[kind] = -1;
    firstPages_.clear();
    known.assign(image_.begin(), image_.end());
    if (pageManager_.IsEncrypted())
        pageManager_.Encrypt(image_.data(), int32_t(pageSize));
    return true;
}

void TRUVDatabaseFreeSpaceManager::MapImageWritten(int32_t pageNo, int32_t kind) { inFilePage_[kind] = pageNo; }

void TRUVDatabaseFreeSpaceManager::WriteMapPage(int32_t pageNo, int32_t kind)
{
    if (!PrepareMapImage(pageNo, kind))
        return;
    pageManager_.WritePagePart(image_.data(), pageNo, int32_t(pageManager_.PageSize), -PageHeaderSize);
    MapImageWritten(pageNo, kind);
}

int32_t TRUVDatabaseFreeSpaceManager::AllocatePage(bool ahead)
{
    // The kept pages and the map buffers are shared by the store's threads.
    std::lock_guard store(pageManager_.LockObject());
    // Kept pages are marked in use and counted in the file: nobody else
    // hands them out, nothing needs the State byte.
    if (reservedNext_ < reservedEnd_)
        return reservedNext_++;
    int32_t wanted = 1;
    if (ahead && growths_ >= ReserveAfterGrowths)
        wanted = std::min(MaxReservedPages, int32_t(2) << std::min(growths_ - ReserveAfterGrowths, 10));
    int32_t pageNo = -1;
    grew_ = false;
    {
        StateLock state(pageManager_, lockParams_, 50000, 50003);
        try {
            // The header is written by the growth that changes it (GrowFile);
            // otherwise it stays as read.
            pageNo = AllocateLocked(wanted);
        } catch (...) {
            ClearBuffers();
            throw;
        }
        ClearBuffers();
    }
    if (ahead && grew_)
        ++growths_;
    return pageNo;
}

void TRUVDatabaseFreeSpaceManager::ReturnReserved()
{
    std::lock_guard store(pageManager_.LockObject());
    growths_ = 0;
    const int32_t first = reservedNext_;
    const int32_t end = reservedEnd_;
    // Forgotten before anything is written: a failure below leaves pages
    // marked in use that nobody owns (as a crash would), never a page handed
    // out twice.
    reservedNext_ = 0;
    reservedEnd_ = 0;
    if (first >= end)
        return;
    StateLock state(pageManager_, lockParams_, 50002, 50004);
    try {
        ReturnReservedLocked(first, end);
    } catch (...) {
        ClearBuffers();
        throw;
    }
    ClearBuffers();
}

void TRUVDatabaseFreeSpaceManager::ReadHeaderAndFirstMaps()
{
    const bool firstRead = pageManager_.ReadHeaderAndFirstPages(readPages_, 3);
    ComputeGeometry();
    ClearBuffers();
    headerReadWithPages_ = firstRead;
    if (firstRead)
        firstPages_.swap(readPages_);
}

void TRUVDatabaseFreeSpaceManager::ReturnReservedLocked(int32_t first, int32_t end)
{
    ReadHeaderAndFirstMaps();
    const int32_t pfsPage = (first / bitsPerPage_) * bitsPerPage_;
    // The kept pages follow each other inside one PFS page and one interval.
    if (first < 3 || end > pageManager_.Header.PageCount || ((end - 1) / bitsPerPage_) * bitsPerPage_ != pfsPage)
        throw ERUVException::Fmt(50001, "Error - cannot free PFS page, pageNo = %d", int(first));
    for (int32_t pageNo = first; pageNo < end; ++pageNo)
        if (IsMapPage(pageNo))
            throw ERUVException::Fmt(50001, "Error - cannot free PFS page, pageNo = %d", int(pageNo));
    const int32_t j = first / intervalPages_;
    const int32_t base = j * intervalPages_;
    ReadMapPage(pfsPage, MapKindPFS);
    ReadMapPage(base + 1, MapKindGAM);
    ReadMapPage(base + 2, MapKindSGAM);
    for (int32_t pageNo = first; pageNo < end; ++pageNo)
        SetBit(MapKindPFS, pageNo - pfsPage, 50005, false);
    // Each extent that holds a returned page has a free page now, and none
    // in use when every one of its pages is free (as FreeLocked decides).
    for (int32_t extent = first / extentPages_; extent <= (end - 1) / extentPages_; ++extent) {
        const int32_t firstBit = extent * extentPages_ - pfsPage;
        if (firstBit < 0 || firstBit + extentPages_ - 1 > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50006, InvalidBitText, int(firstBit), int(dataSize_));
        int32_t used = 0;
        for (int32_t bit = firstBit; bit < firstBit + extentPages_; ++bit)
            used += GetBufferBit(bit, pfsBuffer_) ? 1 : 0;
        const int64_t extentBit = int64_t(extent) - int64_t(j) * bitsPerPage_;
        if (used == 0)
            SetBit(MapKindGAM, extentBit, 50008, false);
        SetBit(MapKindSGAM, extentBit, 50009, false);
    }
    // The pages' own bits go first, as FreeLocked writes them.
    WriteMapPage(pfsPage, MapKindPFS);
    WriteMapPage(base + 1, MapKindGAM);
    WriteMapPage(base + 2, MapKindSGAM);
    Truncate();
}

int32_t TRUVDatabaseFreeSpaceManager::AllocateLocked(int32_t wanted)
{
    // The header and the first interval's maps (pages 0-2, next to it) in
    // one transfer: most allocations read nothing else.
    ReadHeaderAndFirstMaps();
    const int32_t pageCount = pageManager_.Header.PageCount;
    const int32_t last = intervalCount_ - 1;
    if (int64_t(pageCount) == int64_t(intervalCount_) * intervalPages_)
        return ExtendNewInterval();
    if (int64_t(pageCount) == int64_t(pfsPageCount_) * bitsPerPage_)
        return ExtendNewPFSPage(last);
    for (int32_t j = 0; j < intervalCount_; ++j) {
        const int32_t base = j * intervalPages_;
        ReadMapPage(base + 2, MapKindSGAM);
        ReadMapPage(base + 1, MapKindGAM);
        const int32_t lastCandidate = j == last ? (pageCount - last * intervalPages_) / extentPages_
                                                : bitsPerPage_ - 1;
        int32_t extent = FindBufferBit(false, sgamBuffer_, std::min(lastCandidate + 1, bitsPerPage_));
        if (extent < 0 && lastCandidate > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50023, InvalidBitText, int(bitsPerPage_), int(dataSize_));
        if (extent < 0) {
            if (j == last)
                return ExtendAppendPage(j, -1, wanted);
            continue;
        }
        const int32_t firstRelative = extentPages_ * extent;
        const int32_t pfsPage = base + (firstRelative / bitsPerPage_) * bitsPerPage_;
        ReadMapPage(pfsPage, MapKindPFS);
        const int32_t first = firstRelative - (pfsPage - base);
        if (first < 0 || first > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50024, InvalidBitText, int(first), int(dataSize_));
        if (first + extentPages_ - 1 > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50025, InvalidBitText, int(first + extentPages_ - 1), int(dataSize_));
        int32_t freeBit = -1;
        int32_t used = 0;
        for (int32_t bit = first; bit < first + extentPages_; ++bit) {
            if (GetBufferBit(bit, pfsBuffer_))
                ++used;
            else if (freeBit < 0)
                freeBit = bit;
        }
        if (freeBit >= 0 && pfsPage + freeBit < pageCount) {
            SetBufferBit(true, freeBit, pfsBuffer_);
            SetBufferBit(true, extent, gamBuffer_);
            if (used + 1 == extentPages_)
                SetBufferBit(true, extent, sgamBuffer_);
            WriteMapPage(base + 1, MapKindGAM);
            WriteMapPage(base + 2, MapKindSGAM);
            WriteMapPage(pfsPage, MapKindPFS);
            return pfsPage + freeBit;
        }
        if (j == last)
            return ExtendAppendPage(j, pfsPage, wanted);
        throw ERUVException::Fmt(50026, InvalidBitText, -1, int(dataSize_));
    }
    throw ERUVException::Fmt(50026, InvalidBitText, -1, int(dataSize_));
}

int32_t TRUVDatabaseFreeSpaceManager::ExtendNewInterval()
{
    const int32_t m = pageManager_.Header.PageCount;
    ClearBuffers();
    for (int bit = 0; bit < 4; ++bit)
        SetBit(MapKindPFS, bit, 50021);
    SetBit(MapKindGAM, 0, 50020);
    if (extentPages_ == 4)
        SetBit(MapKindSGAM, 0, 50022);
    ++intervalCount_;
    ++pfsPageCount_;
    // The new maps reach the file before the header counts them: a crash in
    // between leaves a longer file whose header still ends at m.
    WriteMapPage(m + 1, MapKindGAM);
    WriteMapPage(m + 2, MapKindSGAM);
    WriteMapPage(m, MapKindPFS);
    pageManager_.GrowFile(4);
    grew_ = true;
    return m + 3;
}

int32_t TRUVDatabaseFreeSpaceManager::ExtendNewPFSPage(int32_t interval)
{
    const int32_t r = pageManager_.Header.PageCount;
    const int32_t base = interval * intervalPages_;
    ReadMapPage(base + 1, MapKindGAM);
    ReadMapPage(base + 2, MapKindSGAM);
    std::memset(pfsBuffer_, 0, size_t(dataSize_));
    SetBufferBit(true, 0, pfsBuffer_);
    SetBufferBit(true, 1, pfsBuffer_);
    SetBit(MapKindGAM, (r - base) / extentPages_, 50018);
    ++pfsPageCount_;
    SetBit(MapKindSGAM, (r - base + 2) / extentPages_ - 1, 50019);
    WriteMapPage(r, MapKindPFS);
    WriteMapPage(base + 1, MapKindGAM);
    WriteMapPage(base + 2, MapKindSGAM);
    pageManager_.GrowFile(2);
    grew_ = true;
    return r + 1;
}

int32_t TRUVDatabaseFreeSpaceManager::ExtendAppendPage(int32_t interval, int32_t loadedPFSPage, int32_t wanted)
{
    const int32_t r = pageManager_.Header.PageCount;
    const int32_t base = interval * intervalPages_;
    int32_t pfsPage = loadedPFSPage;
    if (pfsPage < 0) {
        pfsPage = (r / bitsPerPage_) * bitsPerPage_;
        ReadMapPage(pfsPage, MapKindPFS);
    }
    // Several pages only inside the PFS page of page r: the page after its
    // last one is the next PFS page (ExtendNewPFSPage), and its interval
    // ends no sooner.
    int32_t count = 1;
    if (wanted > 1 && pfsPage == (r / bitsPerPage_) * bitsPerPage_)
        count = std::max(1, std::min(wanted, pfsPage + bitsPerPage_ - r));
    // Each page's bits as its own growth sets them.
    for (int32_t page = r; page < r + count; ++page) {
        SetBit(MapKindGAM, (page - base) / extentPages_, 50020);
        SetBit(MapKindPFS, page - pfsPage, 50021);
        const int32_t v = (page - base + 1) / extentPages_;
        if (v > 0)
            SetBit(MapKindSGAM, v - 1, 50022);
    }
    WriteMapPage(base + 1, MapKindGAM);
    WriteMapPage(base + 2, MapKindSGAM);
    const auto appended = [&] {
        grew_ = true;
        if (count > 1) {
            reservedNext_ = r + 1;
            reservedEnd_ = r + count;
        }
        return r;
    };
    // Page 0 lies right after the header: the first PFS page and the header
    // that now counts the new page go out in one write, after the file has
    // grown (the header never counts a page whose bit is not written).
    if (pfsPage == 0 && headerReadWithPages_ && PrepareMapImage(0, MapKindPFS)) {
        if (pageManager_.GrowFileWithFirstPage(count, image_.data())) {
            MapImageWritten(0, MapKindPFS);
            return appended();
        }
        pageManager_.WritePagePart(image_.data(), 0, int32_t(pageManager_.PageSize), -PageHeaderSize);
        MapImageWritten(0, MapKindPFS);
    } else {
        WriteMapPage(pfsPage, MapKindPFS);
    }
    pageManager_.GrowFile(count);
    return appended();
}

void TRUVDatabaseFreeSpaceManager::FreePage(int32_t pageNo) { FreePages({pageNo}); }

void TRUVDatabaseFreeSpaceManager::FreePages(const std::vector<int32_t>& pageNos)
{
    if (pageNos.empty())
        return;
    std::lock_guard store(pageManager_.LockObject());
    ReturnReserved();
    StateLock state(pageManager_, lockParams_, 50002, 50004);
    try {
        FreeLocked(pageNos);
    } catch (...) {
        ClearBuffers();
        throw;
    }
    std::memset(pfsBuffer_, 0, size_t(dataSize_));
}

bool TRUVDatabaseFreeSpaceManager::IsMapPage(int32_t pageNo) const
{
    if (pageNo < 3 || pageNo % bitsPerPage_ == 0)
        return true;
    const int32_t inInterval = pageNo % intervalPages_;
    return inInterval == 1 || inInterval == 2;
}

void TRUVDatabaseFreeSpaceManager::FreeLocked(std::vector<int32_t> pageNos)
{
    pageManager_.ReadHeader();
    ComputeGeometry();
    ClearBuffers();
    const int32_t pageCount = pageManager_.Header.PageCount;
    std::sort(pageNos.begin(), pageNos.end());
    pageNos.erase(std::unique(pageNos.begin(), pageNos.end()), pageNos.end());
    // Every bit position is checked before the first bit is written, so a
    // refusal leaves all three maps as they were.
    for (const int32_t pageNo : pageNos) {
        // Map pages (and anything outside the file) are never data pages:
        // giving one back would hand the map itself out as data.
        if (pageNo < 0 || pageNo >= pageCount || IsMapPage(pageNo))
            throw ERUVException::Fmt(50001, "Error - cannot free PFS page, pageNo = %d", int(pageNo));
        const int32_t pfsPage = (pageNo / bitsPerPage_) * bitsPerPage_;
        const int32_t extent = pageNo / extentPages_;
        const int32_t first = extent * extentPages_ - pfsPage;
        if (first < 0 || first > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50006, InvalidBitText, int(first), int(dataSize_));
        if (first + extentPages_ - 1 > bitsPerPage_ - 1)
            throw ERUVException::Fmt(50007, InvalidBitText, int(first + extentPages_ - 1), int(dataSize_));
        const int64_t extentBit = int64_t(extent) - int64_t(pageNo / intervalPages_) * bitsPerPage_;
        if (extentBit < 0 || extentBit >= bitsPerPage_)
            throw ERUVException::Fmt(50008, InvalidBitText, int(extentBit), int(dataSize_));
    }
    // The pages of one PFS page at a time (an interval holds whole PFS
    // pages, so they share one GAM and one SGAM page).
    std::vector<int64_t> touched, emptied;
    for (size_t at = 0; at < pageNos.size();) {
        const int32_t pfsPage = (pageNos[at] / bitsPerPage_) * bitsPerPage_;
        const int32_t j = pageNos[at] / intervalPages_;
        size_t end = at;
        while (end < pageNos.size() && pageNos[end] / bitsPerPage_ == pfsPage / bitsPerPage_)
            ++end;
        ReadMapPage(pfsPage, MapKindPFS);
        for (size_t k = at; k < end; ++k)
            SetBit(MapKindPFS, pageNos[k] - pfsPage, 50005, false);
        touched.clear();
        emptied.clear();
        for (size_t k = at; k < end; ++k) {
            const int32_t extent = pageNos[k] / extentPages_;
            const int64_t extentBit = int64_t(extent) - int64_t(j) * bitsPerPage_;
            if (!touched.empty() && touched.back() == extentBit)
                continue;
            touched.push_back(extentBit);
            const int32_t first = extent * extentPages_ - pfsPage;
            int32_t used = 0;
            for (int32_t bit = first; bit < first + extentPages_; ++bit)
                used += GetBufferBit(bit, pfsBuffer_) ? 1 : 0;
            if (used == 0)
                emptied.push_back(extentBit);
        }
        if (!emptied.empty()) {
            ReadMapPage(j * intervalPages_ + 1, MapKindGAM);
            for (const int64_t extentBit : emptied)
                SetBit(MapKindGAM, extentBit, 50008, false);
        }
        ReadMapPage(j * intervalPages_ + 2, MapKindSGAM);  // each extent has a free page now
        for (const int64_t extentBit : touched)
            SetBit(MapKindSGAM, extentBit, 50009, false);
        // The pages' own bits go first: a crash after them leaves the
        // summary bits claiming more use than there is, which allocation
        // repairs.
        WriteMapPage(pfsPage, MapKindPFS);
        if (!emptied.empty())
            WriteMapPage(j * intervalPages_ + 1, MapKindGAM);
        WriteMapPage(j * intervalPages_ + 2, MapKindSGAM);
        at = end;
    }
    Truncate();
    pageManager_.WriteHeader();
}

void TRUVDatabaseFreeSpaceManager::Truncate()
{
    const int32_t lastPage = pageManager_.Header.PageCount - 1;
    const int32_t pfsPage = (lastPage / bitsPerPage_) * bitsPerPage_;
    ReadMapPage(pfsPage, MapKindPFS);
    int32_t freeCount = 0;
    for (int32_t bit = lastPage - pfsPage; bit > 0 && !GetBufferBit(bit, pfsBuffer_); --bit)
        ++freeCount;
    if (freeCount > 0)
        pageManager_.SetPageCount(lastPage - freeCount);
}

void TRUVDatabaseFreeSpaceManager::GetPageUse(std::vector<bool>& used, std::vector<bool>& mapPages)
{
    std::lock_guard store(pageManager_.LockObject());
    ReturnReserved();
    StateLock state(pageManager_, lockParams_, 50030, 50031);
    pageManager_.ReadHeader();
    ComputeGeometry();
    ClearBuffers();
    const int32_t pageCount = pageManager_.Header.PageCount;
    used.assign(size_t(std::max(pageCount, 0)), false);
    mapPages.assign(used.size(), false);
    for (int32_t k = 0; k <= (pageCount - 1) / bitsPerPage_; ++k) {
        const int32_t first = k * bitsPerPage_;
        ReadMapPage(first, MapKindPFS);
        const int32_t end = std::min(first + bitsPerPage_, pageCount);
        for (int32_t page = first; page < end; ++page) {
            used[size_t(page)] = GetBufferBit(page - first, pfsBuffer_);
            mapPages[size_t(page)] = IsMapPage(page);
        }
    }
    ClearBuffers();
}

int32_t TRUVDatabaseFreeSpaceManager::GetFreePageCount()
{
    std::lock_guard store(pageManager_.LockObject());
    ReturnReserved();
    StateLock state(pageManager_, lockParams_, 50030, 50031);
    pageManager_.ReadHeader();
    ComputeGeometry();
    ClearBuffers();
    const int32_t pageCount = pageManager_.Header.PageCount;
    int32_t freePages = 0;
    for (int32_t k = 0; k <= (pageCount - 1) / bitsPerPage_; ++k) {
        const int32_t first = k * bitsPerPage_;
        ReadMapPage(first, MapKindPFS);
        const int32_t end = std::min(first + bitsPerPage_, pageCount);
        for (int32_t page = first; page < end; ++page)
            freePages += GetBufferBit(page - first, pfsBuffer_) ? 0 : 1;
    }
    ClearBuffers();
    return freePages;
}

}  // namespace ruv

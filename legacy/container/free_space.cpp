// The free-space bitmaps and page allocation.
#include "legacy/container/free_space.h"

#include "legacy/container/container_errors.h"

#include <algorithm>
#include <string>

namespace ruv::legacy {

// Derives both bitmap layouts from the page payload, and the order matters because the GAM size
// depends on the PFS result. With a 8192-byte page and 8-page extents the payload is 8160 bytes or
// 65280 bits, so a PFS page describes 8160 extents and a GAM page 65280 extents, which is exactly
// eight PFS pages.
TFreeSpaceSizes TFreeSpaceSizes::For(int32_t pageSize, int32_t extentPageCount)
{
    TFreeSpaceSizes sizes{};
    sizes.payload = pageSize - kPageHeaderSize;
    sizes.extentPages = extentPageCount;
    const int64_t bits = 8LL * sizes.payload;
    // Bits that would describe just part of an extent are dropped, so that the bits of one extent
    // are not split across two PFS pages.
    sizes.pfsBytes = static_cast<int32_t>((bits - bits % extentPageCount) / 8);
    sizes.extentsPerPFS = static_cast<int32_t>(8LL * sizes.pfsBytes / extentPageCount);
    // Rounded to whole PFS pages, so that the extent where a new GAM page falls due is also one
    // where a PFS page falls due. AddExtents places both in that extent.
    sizes.gamBytes = static_cast<int32_t>((bits - bits % sizes.extentsPerPFS) / 8);
    sizes.extentsPerGAM = 8 * sizes.gamBytes;
    sizes.mapEntries = sizes.payload / 4;
    return sizes;
}

// Everything GetPages changes, kept so that a failed growth changes nothing.
struct TFreeSpaceManager::State {
    // The field order is part of the contract: Snapshot fills this aggregate by position, so a
    // field moved here must move there too.
    int64_t extentCount, freeExtents, mixedExtents;
    std::vector<uint8_t> pfs, gam, sgam;
    std::vector<int32_t> pfsPageMap, gamPageMap;
    int32_t pfsPageCount, gamPageCount;
};

// Rebuilds the in-memory state from the file: the extent count comes from the header, the bitmaps
// from their pages, and the two counters from the bitmaps. The counters are not stored, so each
// later bit change must adjust them by hand.
TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& pages)
    : pages_(pages), sizes_(TFreeSpaceSizes::For(pages.PageSize(), pages.Header().ExtentPageCount())),
      firstDataPage_(pages.Header().FirstDataPageNo())
{
    const TContainerHeader& header = pages_.Header();
    // The division drops a tail shorter than an extent. With 8-page extents, 8 to 15 data pages
    // all give one extent, and the tail pages are not described by the bitmaps.
    extentCount_ = (static_cast<int64_t>(header.PageCount()) - firstDataPage_) / sizes_.extentPages;
    // Checked before loading, since later code indexes the bitmaps by extent number. If a PFS page
    // describes 8160 extents, 8160 extents need one page and 8161 need two.
    if (static_cast<int64_t>(header.PFSPageCount()) * sizes_.extentsPerPFS < extentCount_)
        throw EContainerDamaged("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
    if (static_cast<int64_t>(header.GAMPageCount()) * sizes_.extentsPerGAM < extentCount_)
        throw EContainerDamaged("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
    LoadPFS();
    LoadGAM();
    for (int64_t extent = 0; extent < extentCount_; ++extent) {
        freeExtents_ += GAMBit(extent);
        mixedExtents_ += SGAMBit(extent);
    }
}

// Bits are numbered from the low end of each byte, matching Bit: n = 10 is byte 1, mask 4. Unlike
// Bit, this does no range check, so n must already lie inside the bitmap.
void TFreeSpaceManager::SetBit(std::vector<uint8_t>& bits, int64_t n, bool value)
{
    uint8_t& byte = bits[static_cast<size_t>(n / 8)];
    const auto mask = static_cast<uint8_t>(1u << (n % 8));
    byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
}

// Reads the PFS pages one after another into a single bitmap, so that bit n is data page n
// whatever page it came from. The places are computed, not stored: each PFS page is the first page
// of the first extent it describes.
void TFreeSpaceManager::LoadPFS()
{
    const int32_t count = pages_.Header().PFSPageCount();
    pfs_.assign(static_cast<size_t>(count) * static_cast<size_t>(sizes_.pfsBytes), 0);
    TPageHeader header;
    if (count > 0)
        pages_.NewPageBuffer(header);
    for (int32_t k = 0; k < count; ++k) {
        // For 8-page extents and 8160 extents per PFS page, page k = 1 lies 65280 pages after the
        // first data page. AddExtents must place new pages by the same step or they will not be
        // found here.
        const int64_t pageNo = firstDataPage_ + static_cast<int64_t>(k) * sizes_.extentsPerPFS * sizes_.extentPages;
        if (pageNo >= pages_.Header().PageCount() || !pages_.ReadPage(header, pageNo, sizes_.pfsBytes))
            throw EContainerDamaged("TFreeSpaceManager.LoadPFS - can not load page, pageNo = " +
                                    std::to_string(pageNo));
        std::copy_n(header.Data.begin(), sizes_.pfsBytes, pfs_.begin() + static_cast<int64_t>(k) * sizes_.pfsBytes);
        pfsPageMap_.push_back(static_cast<int32_t>(pageNo));
    }
}

// Loads GAM and SGAM together because they are placed as neighbours: behind the PFS page of the
// same extent comes the GAM page, then the SGAM page. The page map keeps the GAM number alone, and
// the SGAM page is that number plus one.
void TFreeSpaceManager::LoadGAM()
{
    const int32_t count = pages_.Header().GAMPageCount();
    gam_.assign(static_cast<size_t>(count) * static_cast<size_t>(sizes_.gamBytes), 0);
    sgam_.assign(gam_.size(), 0);
    TPageHeader header;
    if (count > 0)
        pages_.NewPageBuffer(header);
    for (int32_t k = 0; k < count; ++k) {
        const int64_t pageNo =
            firstDataPage_ + 1 + static_cast<int64_t>(k) * sizes_.extentsPerGAM * sizes_.extentPages;
        const auto slice = static_cast<int64_t>(k) * sizes_.gamBytes;
        // The test uses pageNo + 1 so that it covers the SGAM page read below as well.
        if (pageNo + 1 >= pages_.Header().PageCount() || !pages_.ReadPage(header, pageNo, sizes_.gamBytes))
            throw EContainerDamaged("TFreeSpaceManager.LoadGAM - can not load page, pageNo = " +
                                    std::to_string(pageNo));
        std::copy_n(header.Data.begin(), sizes_.gamBytes, gam_.begin() + slice);
        if (!pages_.ReadPage(header, pageNo + 1, sizes_.gamBytes))
            throw EContainerDamaged("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = " +
                                    std::to_string(pageNo));
        std::copy_n(header.Data.begin(), sizes_.gamBytes, sgam_.begin() + slice);
        gamPageMap_.push_back(static_cast<int32_t>(pageNo));
    }
}

// Writes the PFS pages whose flag is set. The flags run parallel to pfsPageMap_, and AddExtents
// has to extend both for a new page; the size check catches a caller whose flags were made for
// another map.
void TFreeSpaceManager::SavePFS(const std::vector<uint8_t>& changed)
{
    if (changed.size() != pfsPageMap_.size())
        throw ELegacyError("TFreeSpaceManager.SavePFS - pages.ItemCount <> PFSPageMap.ItemCount!");
    TPageHeader header;
    for (size_t k = 0; k < changed.size(); ++k) {
        if (!changed[k])
            continue;
        // The buffer is set up anew for each page, and the page kind is set before the write
        // because the header goes to the file with the data.
        pages_.NewPageBuffer(header);
        header.PageKind = pkPFS;
        std::copy_n(pfs_.begin() + static_cast<int64_t>(k) * sizes_.pfsBytes, sizes_.pfsBytes, header.Data.begin());
        if (!pages_.WritePage(header, pfsPageMap_[k], sizes_.pfsBytes))
            throw ELegacyError("TFreeSpaceManager.SavePFS - can not save page, pageNo = " +
                               std::to_string(pfsPageMap_[k]));
    }
}

// One flag stands for a GAM page and its SGAM neighbour, so both are written even when just one of
// them changed. Callers therefore need to set just changes.gam for either bitmap.
void TFreeSpaceManager::SaveGAM(const std::vector<uint8_t>& changed)
{
    if (changed.size() != gamPageMap_.size())
        throw ELegacyError("TFreeSpaceManager.SaveGAM - pages.ItemCount <> GAMPageMap.ItemCount!");
    TPageHeader header;
    for (size_t k = 0; k < changed.size(); ++k) {
        if (!changed[k])
            continue;
        const auto slice = static_cast<int64_t>(k) * sizes_.gamBytes;
        pages_.NewPageBuffer(header);
        header.PageKind = pkGAM;
        std::copy_n(gam_.begin() + slice, sizes_.gamBytes, header.Data.begin());
        if (!pages_.WritePage(header, gamPageMap_[k], sizes_.gamBytes))
            throw ELegacyError("TFreeSpaceManager.SaveGAM - can not save page, pageNo = " +
                               std::to_string(gamPageMap_[k]));
        pages_.NewPageBuffer(header);
        header.PageKind = pkSGAM;
        std::copy_n(sgam_.begin() + slice, sizes_.gamBytes, header.Data.begin());
        if (!pages_.WritePage(header, gamPageMap_[k] + 1, sizes_.gamBytes))
            throw ELegacyError("TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = " +
                               std::to_string(gamPageMap_[k]));
    }
}

// An extent that gives its first page stops being wholly free: it becomes
// mixed in a mixed request. Its last page taken makes it neither.
void TFreeSpaceManager::TakeExtentPages(int64_t extent, int32_t count, bool uniform, TIntegerArray& pages,
                                        Changes& changes)
{
    // The limit is the total in pages, not a number for this extent, so repeated calls over
    // several extents fill one request.
    const int64_t first = extent * sizes_.extentPages;
    for (int64_t r = first; r < first + sizes_.extentPages && pages.Count() < count; ++r) {
        if (!PFSBit(r))
            continue;
        SetBit(pfs_, r, false);
        // The index is by extent, not by page: PFS pages hold whole extents, so one flag covers
        // every bit touched in this call.
        changes.pfs[static_cast<size_t>(extent / sizes_.extentsPerPFS)] = 1;
        pages.Add(static_cast<int32_t>(r + firstDataPage_));
        const auto gamPage = static_cast<size_t>(extent / sizes_.extentsPerGAM);
        // True just for the first page taken from a wholly free extent. A uniform request leaves
        // neither bit set, so the pages it does not use are passed over by later scans. They stay
        // free in PFS and can still be had by a request near them.
        if (GAMBit(extent)) {
            --freeExtents_;
            SetBit(gam_, extent, false);
            if (!uniform && !SGAMBit(extent)) {
                SetBit(sgam_, extent, true);
                ++mixedExtents_;
            }
            changes.gam[gamPage] = 1;
        }
        // Pages are tried in ascending order, so once the last one is taken, none before it is
        // free and the extent is full. The counter is lowered before the SGAM bit is cleared,
        // because that bit tells whether the extent was counted.
        if (r == first + sizes_.extentPages - 1) {
            if (SGAMBit(extent))
                --mixedExtents_;
            SetBit(gam_, extent, false);
            SetBit(sgam_, extent, false);
            changes.gam[gamPage] = 1;
        }
    }
}

// Extends the bitmaps and the header's page counts until the new extents can supply the missing
// pages, and returns how many extents were added. It does not grow the file: GetPages does that
// afterwards and undoes this work if it fails.
int64_t TFreeSpaceManager::AddExtents(int64_t missing, bool uniform, Changes& changes)
{
    TContainerHeader& header = pages_.MutableHeader();
    const int64_t start = extentCount_;
    const int32_t extentPages = sizes_.extentPages;
    int64_t made = 0;
    int64_t added = 0;
    while (made < missing) {
        const int64_t x = start + added;
        // A free-space page is due when the next extent is the first one the existing pages cannot
        // describe. With 8160 extents per PFS page and one page present, that is extent 8160.
        const bool pfsDue = x == static_cast<int64_t>(header.PFSPageCount()) * sizes_.extentsPerPFS;
        const bool gamDue = x == static_cast<int64_t>(header.GAMPageCount()) * sizes_.extentsPerGAM;
        if (pfsDue || gamDue) {
            header.SetPFSPageCount(header.PFSPageCount() + 1);
            // New PFS bits start as free, including those of extents that do not exist yet. Later
            // extents under the same page can then be added without touching their bits.
            pfs_.resize(pfs_.size() + static_cast<size_t>(sizes_.pfsBytes), 0xFF);
            pfsPageMap_.push_back(pfsPageMap_.empty()
                                      ? firstDataPage_
                                      : pfsPageMap_.back() + sizes_.extentsPerPFS * extentPages);
            changes.pfs.push_back(1);
            // The PFS page occupies the first page of the extent it begins with, so that page must
            // not be handed out.
            SetBit(pfs_, x * extentPages, false);
            if (gamDue) {
                header.SetGAMPageCount(header.GAMPageCount() + 1);
                gam_.resize(gam_.size() + static_cast<size_t>(sizes_.gamBytes), 0xFF);
                sgam_.resize(sgam_.size() + static_cast<size_t>(sizes_.gamBytes), 0x00);
                // Three pages of this extent now hold PFS, GAM and SGAM, so it can no longer count
                // as wholly free and is opened for mixed requests instead.
                SetBit(gam_, x, false);
                SetBit(sgam_, x, true);
                SetBit(pfs_, x * extentPages + 1, false);
                SetBit(pfs_, x * extentPages + 2, false);
                gamPageMap_.push_back(gamPageMap_.empty()
                                          ? firstDataPage_ + 1
                                          : gamPageMap_.back() + sizes_.extentsPerGAM * extentPages);
                changes.gam.push_back(1);
                // A uniform request cannot draw on a mixed extent, so nothing is counted and the
                // loop adds another. For a mixed request an 8-page extent yields 5 pages.
                if (!uniform)
                    made += extentPages - 3;
            } else if (!uniform) {
                made += extentPages - 1;
            }
            ++mixedExtents_;
        } else {
            made += extentPages;
            ++freeExtents_;
        }
        ++added;
    }
    extentCount_ = start + added;
    return added;
}

// Copies the bitmaps in full, so its cost grows with the container. The header's two page counts
// are included because AddExtents raises them along with the bitmaps.
TFreeSpaceManager::State TFreeSpaceManager::Snapshot() const
{
    return State{extentCount_, freeExtents_, mixedExtents_, pfs_, gam_, sgam_, pfsPageMap_, gamPageMap_,
                 pages_.Header().PFSPageCount(), pages_.Header().GAMPageCount()};
}

void TFreeSpaceManager::Restore(State&& state)
{
    extentCount_ = state.extentCount;
    freeExtents_ = state.freeExtents;
    mixedExtents_ = state.mixedExtents;
    pfs_ = std::move(state.pfs);
    gam_ = std::move(state.gam);
    sgam_ = std::move(state.sgam);
    pfsPageMap_ = std::move(state.pfsPageMap);
    gamPageMap_ = std::move(state.gamPageMap);
    pages_.MutableHeader().SetPFSPageCount(state.pfsPageCount);
    pages_.MutableHeader().SetGAMPageCount(state.gamPageCount);
}

// Tries the extent around nearPageNo first, then scans from the start, and appends extents when
// that is not enough. Bits are changed in memory along the way and saved at the end, so a refused
// growth can be undone from the snapshot alone.
bool TFreeSpaceManager::GetPages(int32_t count, int32_t nearPageNo, bool uniform, TIntegerArray& pages)
{
    pages.Clear();
    State before = Snapshot();
    Changes changes{std::vector<uint8_t>(pfsPageMap_.size(), 0), std::vector<uint8_t>(gamPageMap_.size(), 0)};

    // A page just before the data area also gives extent 0, since division rounds toward zero: -3
    // / 8 is 0. That is why the page number itself is compared below.
    const int64_t nearExtent = (static_cast<int64_t>(nearPageNo) - firstDataPage_) / sizes_.extentPages;
    if (nearPageNo >= firstDataPage_ && nearExtent < extentCount_)
        TakeExtentPages(nearExtent, count, uniform, pages, changes);
    // The scan position outlives one call of the lambda. The scan after AddExtents goes on where
    // the first stopped, instead of walking the used extents again.
    int64_t scan = 0;
    const auto scanExtents = [&] {
        for (; scan < extentCount_ && pages.Count() < count; ++scan)
            if (GAMBit(scan) || (!uniform && SGAMBit(scan)))
                TakeExtentPages(scan, count, uniform, pages, changes);
    };
    if (uniform ? freeExtents_ > 0 : (mixedExtents_ > 0 || freeExtents_ > 0))
        scanExtents();

    if (pages.Count() < count) {
        const int64_t added = AddExtents(count - pages.Count(), uniform, changes);
        if (added == 0)
            throw ELegacyError("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
        // One past the last page of the last extent, hence the page count the file needs to hold
        // all extents whole.
        const int64_t wanted = firstDataPage_ + extentCount_ * sizes_.extentPages;
        if (wanted > pages_.Header().PageCount() &&
            !pages_.AddPages(static_cast<int32_t>(wanted - pages_.Header().PageCount()))) {
            Restore(std::move(before));
            pages.Clear();
            return false;
        }
        scanExtents();
        if (pages.Count() < count)
            throw ELegacyError("TFreeSpaceManager.GetPages - AddExtents appends too small pages.");
    }

    const int32_t highest = *std::max_element(pages.Items().begin(), pages.Items().end());
    // Page numbers start at zero, so the shortage is the highest number minus the count plus one:
    // with 100 pages and page 102 wanted, 3 are added.
    if (pages_.Header().PageCount() - 1 < highest &&
        !pages_.AddPages(highest - pages_.Header().PageCount() + 1)) {
        Restore(std::move(before));
        pages.Clear();
        return false;
    }
    // Saved after the file has grown, because newly placed free-space pages may lie in the part
    // just added.
    SaveGAM(changes.gam);
    SavePFS(changes.pfs);
    return true;
}

// Works in two passes: first the PFS bits of the listed pages, then the extents they belong to. An
// extent must be judged after all its pages are marked, or a list that frees it whole would be
// seen as partial.
void TFreeSpaceManager::FreePages(const TIntegerArray& list)
{
    Changes changes{std::vector<uint8_t>(pfsPageMap_.size(), 0), std::vector<uint8_t>(gamPageMap_.size(), 0)};
    std::vector<int64_t> extents;
    for (int32_t pageNo : list.Items()) {
        if (pageNo < firstDataPage_ || pageNo >= pages_.Header().PageCount())
            continue;
        const int64_t r = pageNo - firstDataPage_;
        // Skips pages in a tail shorter than an extent, which have no bits.
        if (r / sizes_.extentPages >= extentCount_)
            continue;
        SetBit(pfs_, r, true);
        extents.push_back(r / sizes_.extentPages);
        changes.pfs[static_cast<size_t>(r / sizes_.extentPages / sizes_.extentsPerPFS)] = 1;
    }
    std::sort(extents.begin(), extents.end());
    // Pages of one extent usually come together; without duplicates its bits are tested once.
    extents.erase(std::unique(extents.begin(), extents.end()), extents.end());
    for (int64_t extent : extents) {
        bool allFree = true;
        for (int64_t r = extent * sizes_.extentPages; r < (extent + 1) * sizes_.extentPages; ++r)
            allFree = allFree && PFSBit(r);
        // A partly free extent keeps its GAM and SGAM bits as they are, so a page freed in a full
        // extent does not reopen it for scans. One already marked free is skipped, or it would be
        // counted twice.
        if (!allFree || GAMBit(extent))
            continue;
        if (SGAMBit(extent))
            --mixedExtents_;
        SetBit(gam_, extent, true);
        SetBit(sgam_, extent, false);
        ++freeExtents_;
        changes.gam[static_cast<size_t>(extent / sizes_.extentsPerGAM)] = 1;
    }
    SaveGAM(changes.gam);
    SavePFS(changes.pfs);
}

}  // namespace ruv::legacy

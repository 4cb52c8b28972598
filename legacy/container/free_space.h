// TFreeSpaceManager: which pages of the container's data area are free.
// Three bitmaps on pages of their own (a set bit means free or available):
// PFS, one bit per data page; GAM, one bit per extent (wholly free); SGAM,
// one bit per extent (mixed: open for small allocations). Pages are handed
// out near a wanted place, from mixed extents or from wholly free ones;
// when none is left, extents are appended and the free-space pages that
// fall due in them are placed. Every change is written before a call
// returns; a growth that fails leaves the bitmaps as they were.
#pragma once

#include "legacy/container/container_arrays.h"
#include "legacy/container/page_file_manager.h"

#include <cstdint>
#include <vector>

namespace ruv::legacy {

// Status of a page operation that could not allocate.
constexpr int kNoSpace = -17;

// The sizes that follow from a page size and an extent size.
struct TFreeSpaceSizes {
    int32_t payload;          // PageSize - 32
    int32_t extentPages;      // E
    int32_t pfsBytes;         // PFS bytes per page
    int32_t extentsPerPFS;    // extents described by one PFS page
    int32_t gamBytes;         // GAM (and SGAM) bytes per page
    int32_t extentsPerGAM;    // extents described by one GAM page
    int32_t mapEntries;       // data page numbers per map page

    static TFreeSpaceSizes For(int32_t pageSize, int32_t extentPageCount);
};

class TFreeSpaceManager {
public:
    // Reads the free-space pages the header names. Raises ELegacyError
    // "TFreeSpaceManager.Create - ..." when the counts cannot cover the
    // extents, "TFreeSpaceManager.LoadPFS/LoadGAM - can not load ..." when a
    // page cannot be read.
    explicit TFreeSpaceManager(TPageFileManager& pages);

    const TFreeSpaceSizes& Sizes() const { return sizes_; }
    int64_t ExtentCount() const { return extentCount_; }
    int64_t FreeExtentCount() const { return freeExtents_; }
    int64_t MixedExtentCount() const { return mixedExtents_; }
    // Bit n of each bitmap (data page index for PFS, extent for GAM/SGAM).
    bool PFSBit(int64_t n) const { return Bit(pfs_, n); }
    bool GAMBit(int64_t n) const { return Bit(gam_, n); }
    bool SGAMBit(int64_t n) const { return Bit(sgam_, n); }
    const std::vector<int32_t>& PFSPageMap() const { return pfsPageMap_; }
    const std::vector<int32_t>& GAMPageMap() const { return gamPageMap_; }

    // Fills pages with count page numbers taken near nearPageNo, from wholly
    // free extents when uniform, marks them used and writes the changed
    // free-space pages. False, with nothing changed, when the file cannot
    // grow.
    bool GetPages(int32_t count, int32_t nearPageNo, bool uniform, TIntegerArray& pages);
    // Marks the pages free (numbers outside the data area are skipped) and
    // writes the changed free-space pages.
    void FreePages(const TIntegerArray& pages);

private:
    struct Changes {
        std::vector<uint8_t> pfs;
        std::vector<uint8_t> gam;
    };
    struct State;

    static bool Bit(const std::vector<uint8_t>& bits, int64_t n)
    {
        return n >= 0 && static_cast<size_t>(n / 8) < bits.size() && ((bits[static_cast<size_t>(n / 8)] >> (n % 8)) & 1);
    }
    static void SetBit(std::vector<uint8_t>& bits, int64_t n, bool value);

    void LoadPFS();
    void LoadGAM();
    void SavePFS(const std::vector<uint8_t>& changed);
    void SaveGAM(const std::vector<uint8_t>& changed);
    void TakeExtentPages(int64_t extent, int32_t count, bool uniform, TIntegerArray& pages, Changes& changes);
    int64_t AddExtents(int64_t missing, bool uniform, Changes& changes);
    State Snapshot() const;
    void Restore(State&& state);

    TPageFileManager& pages_;
    TFreeSpaceSizes sizes_;
    int32_t firstDataPage_;
    int64_t extentCount_ = 0;
    int64_t freeExtents_ = 0;
    int64_t mixedExtents_ = 0;
    std::vector<uint8_t> pfs_;
    std::vector<uint8_t> gam_;
    std::vector<uint8_t> sgam_;
    std::vector<int32_t> pfsPageMap_;
    std::vector<int32_t> gamPageMap_;
};

}  // namespace ruv::legacy

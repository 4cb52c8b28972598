#include "engine/storage/page_frequency.h"

#include <algorithm>
#include <bit>

namespace ruv {


void TRUVPageFrequency::Fit(int32_t capacity)
{
    const size_t rowSize = std::min(MaxRowSize, std::bit_ceil(size_t(std::max(32, capacity)) * 2));
    if (rowSize == mask_ + 1 && !counts_.empty())
        return;
    mask_ = rowSize - 1;
    counts_.assign(rowSize * Rows, 0);
    added_ = 0;
}

void TRUVPageFrequency::Slots(int32_t pageNo, size_t (&slots)[Rows]) const
{
    // Two multiplicative hashes; their top 32 bits give the four rows'
    // places, 16 bits each (a row has at most 65,536 counters).
    const uint64_t first = uint64_t(uint32_t(pageNo)) * 0x9E3779B97F4A7C15ull;
    const uint64_t second = uint64_t(uint32_t(pageNo)) * 0xC2B2AE3D27D4EB4Full;
    const size_t rowSize = mask_ + 1;
    slots[0] = size_t(first >> 48) & mask_;
    slots[1] = rowSize + (size_t(first >> 32) & mask_);
    slots[2] = 2 * rowSize + (size_t(second >> 48) & mask_);
    slots[3] = 3 * rowSize + (size_t(second >> 32) & mask_);
}

void TRUVPageFrequency::Add(int32_t pageNo)
{
    if (counts_.empty())
        return;
    size_t slots[Rows];
    Slots(pageNo, slots);
    uint8_t least = MaxCount;
    for (const size_t slot : slots)
        least = std::min(least, counts_[slot]);
    // Only the counters at the estimate go up: the others already count
    // other pages' fetches too.
    if (least < MaxCount)
        for (const size_t slot : slots)
            if (counts_[slot] == least)
                ++counts_[slot];
    if (++added_ >= 10 * (mask_ + 1))
        Halve();
}

uint32_t TRUVPageFrequency::Estimate(int32_t pageNo) const
{
    if (counts_.empty())
        return 0;
    size_t slots[Rows];
    Slots(pageNo, slots);
    uint8_t least = MaxCount;
    for (const size_t slot : slots)
        least = std::min(least, counts_[slot]);
    return least;
}

void TRUVPageFrequency::Halve()
{
    for (uint8_t& count : counts_)
        count = uint8_t(count >> 1);
    added_ = 0;
}

}  // namespace ruv

// TRUVPageFrequency: how often each page number was used of late, as a
// count-min estimate (four rows of 4-bit-range counters, each page counted
// in one counter of every row, the estimate the smallest of its four). The
// page cache asks it whether a page just read from the store was wanted
// more often than the page it would push out: a walk that comes round over
// more pages than the cache holds then keeps the part it already has
// instead of pushing each page out before its next use. Every counter is
// halved after ten fetches per counter of a row, so pages wanted long ago
// give way to the ones wanted now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruv {

class TRUVPageFrequency {
public:
    // Counters for a cache of capacity pages (twice as many a row, at least
    // 64, at most MaxRowSize): the counts start over when that changes the
    // row size.
    void Fit(int32_t capacity);
    void Add(int32_t pageNo);
    uint32_t Estimate(int32_t pageNo) const;
    size_t RowSize() const { return mask_ + 1; }

    static constexpr uint8_t MaxCount = 15;
    static constexpr size_t MaxRowSize = size_t(1) << 16;
    static constexpr int32_t Rows = 4;

private:
    void Slots(int32_t pageNo, size_t (&slots)[Rows]) const;
    void Halve();

    std::vector<uint8_t> counts_;  // Rows rows of mask_ + 1 counters
    size_t mask_ = 0;
    uint64_t added_ = 0;
};

}  // namespace ruv

// The rows of a TOP window of a result; see top_rows.h.
#include "engine/sql/top_rows.h"

#include <algorithm>
#include <cstring>

namespace ruv {

namespace {

// That is 262144 bytes: rows of 32 bytes go 8192 to a block, while a row larger than this gets a
// block to itself.
constexpr size_t BlockBytes = size_t(256) << 10;

}  // namespace

// The lower bounds of 1 keep the divisions by rowSize_ and rowsPerBlock_ valid. Later members are
// computed from rowSize_ and keySize_, so the declaration order in the class matters.
TRUVTopRows::TRUVTopRows(const TRUVBTreeKeyRef& keys, int32_t rowSize, int64_t window, int64_t byteLimit)
    : keys_(keys), rowSize_(size_t(std::max(rowSize, 1))), keySize_(size_t(std::max(keys.KeySize, 1))),
      window_(size_t(std::max<int64_t>(window, 1))), rowsPerBlock_(std::max<size_t>(BlockBytes / rowSize_, 1)),
      rowLimit_(size_t(std::max<int64_t>(byteLimit, 0)) / rowSize_),
      scratch_(std::make_unique<uint8_t[]>(keySize_))
{
    keys_.CompareCount = int32_t(keys_.Columns.size());
}

bool TRUVTopRows::Before(const Kept& a, const Kept& b) const
{
    const int32_t c = keys_.CompareKeys(a.Key.get(), b.Key.get());
    return c != 0 ? c < 0 : a.Arrival < b.Arrival;
}

const uint8_t* TRUVTopRows::RowAt(uint64_t arrival) const
{
    return blocks_[size_t(arrival) / rowsPerBlock_].get() + size_t(arrival) % rowsPerBlock_ * rowSize_;
}

bool TRUVTopRows::Offer(const uint8_t* row)
{
    if (arrivals_ >= rowLimit_)
        return false;
    const uint64_t arrival = arrivals_++;
    if (size_t(arrival) % rowsPerBlock_ == 0)
        blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(rowsPerBlock_ * rowSize_));
    // The row is copied before it is judged, because AllRows must also return rows outside the
    // window. Growing blocks_ moves only the block pointers, so row addresses stay valid.
    std::memcpy(const_cast<uint8_t*>(RowAt(arrival)), row, rowSize_);
    if (equalKeys_)
        return true;  // every row is stored anyway
    const auto before = [this](const Kept& a, const Kept& b) { return Before(a, b); };
    // Until the window is full every row enters the heap; ties among these rows are left for
    // WindowHolds to find.
    if (heap_.size() < window_) {
        Kept kept;
        kept.Arrival = arrival;
        kept.Key = std::make_unique<uint8_t[]>(keySize_);
        keys_.FillKey(row, kept.Key.get());
        heap_.push_back(std::move(kept));
        std::push_heap(heap_.begin(), heap_.end(), before);
        return true;
    }
    keys_.FillKey(row, scratch_.get());
    const int32_t c = keys_.CompareKeys(scratch_.get(), heap_.front().Key.get());
    if (c >= 0) {
        // Equal to the window's last key: the index decides which goes first.
        equalKeys_ = c == 0;
        return true;
    }
    // The new row replaces the window's last one. With a window of 2 and keys b, B, a (case
    // ignored), a pushes out B; b is then the last key and equals B, so the pick is given up.
    std::pop_heap(heap_.begin(), heap_.end(), before);
    Kept& last = heap_.back();
    last.Arrival = arrival;
    std::swap(last.Key, scratch_);  // scratch_ now holds the key that left
    std::push_heap(heap_.begin(), heap_.end(), before);
    // The key that left equals one still in the window only if it equals
    // the window's last.
    equalKeys_ = keys_.CompareKeys(scratch_.get(), heap_.front().Key.get()) == 0;
    return true;
}

bool TRUVTopRows::WindowHolds()
{
    if (equalKeys_)
        return false;
    // Pointers are sorted so that heap_ keeps its heap order. After sorting, equal keys are
    // neighbours, so comparing adjacent pairs is enough.
    std::vector<const Kept*> sorted;
    sorted.reserve(heap_.size());
    for (const Kept& k : heap_)
        sorted.push_back(&k);
    std::sort(sorted.begin(), sorted.end(), [this](const Kept* a, const Kept* b) { return Before(*a, *b); });
    for (size_t i = 1; i < sorted.size() && !equalKeys_; ++i)
        equalKeys_ = keys_.CompareKeys(sorted[i - 1]->Key.get(), sorted[i]->Key.get()) == 0;
    return !equalKeys_;
}

std::vector<const uint8_t*> TRUVTopRows::WindowRows() const
{
    std::vector<uint64_t> arrivals;
    arrivals.reserve(heap_.size());
    for (const Kept& k : heap_)
        arrivals.push_back(k.Arrival);
    std::sort(arrivals.begin(), arrivals.end());
    std::vector<const uint8_t*> rows;
    rows.reserve(arrivals.size());
    for (uint64_t arrival : arrivals)
        rows.push_back(RowAt(arrival));
    return rows;
}

std::vector<const uint8_t*> TRUVTopRows::AllRows() const
{
    std::vector<const uint8_t*> rows;
    rows.reserve(size_t(arrivals_));
    for (uint64_t arrival = 0; arrival < arrivals_; ++arrival)
        rows.push_back(RowAt(arrival));
    return rows;
}

}  // namespace ruv

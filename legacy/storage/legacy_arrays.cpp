// The older engine's growable arrays.
#include "legacy/storage/legacy_arrays.h"

#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace ruv::legacy {

// Applies the step rule to capacity alone; the caller resizes its own storage to the result. A
// count of 0 drops all room but leaves the steps as they are, so some callers reset them. With
// steps of 1000 and a limit of 10000, adding one item to an empty array doubles the step to 2000
// and gives room for 2000; the next growth adds 4000 and gives 6000.
int32_t TStepGrowth::Resize(int32_t count, int32_t n)
{
    if (n == 0) {
        capacity = 0;
    } else if (n > capacity) {
        growStep = std::min(2 * growStep, maxStep);
        // A jump larger than the step gets exactly the room it asks for.
        capacity = std::max(n, capacity + growStep);
    } else if (n < count && shrinkStep < capacity - n) {
        // Room is cut to exactly n, with no reserve. With room for 34000 and a shrink step of
        // 1000, going down to 10 leaves 33990 unused, so capacity becomes 10 and the step 2000.
        shrinkStep = std::min(2 * shrinkStep, maxStep);
        capacity = n;
    }
    return capacity;
}

void TBitsArray::Fill(bool value) { std::fill(bits_.begin(), bits_.end(), value ? 1 : 0); }

void TBitsArray::NotAll()
{
    for (auto& bit : bits_)
        bit = bit == 0 ? 1 : 0;
}

void TBitsArray::AndWith(const TBitsArray& other)
{
    // Stops at the shorter array; elements past it keep their value.
    for (size_t i = 0; i < bits_.size() && i < other.bits_.size(); ++i)
        bits_[i] = bits_[i] != 0 && other.bits_[i] != 0 ? 1 : 0;
}

void TBitsArray::OrWith(const TBitsArray& other)
{
    for (size_t i = 0; i < bits_.size() && i < other.bits_.size(); ++i)
        bits_[i] = bits_[i] != 0 || other.bits_[i] != 0 ? 1 : 0;
}

TotIntArray::TotIntArray(int32_t count, int32_t maxStep, int32_t step) : growth_{step, step, maxStep}
{
    SetCount(count);
}

void TotIntArray::SetCount(int32_t n)
{
    // Resize needs the old count, so count_ is updated last. The vector is as long as the
    // capacity, not the count.
    items_.resize(static_cast<size_t>(growth_.Resize(count_, n)));
    items_.shrink_to_fit();
    // Kept room can still hold values of deleted items, so slots coming into use are zeroed here.
    for (int32_t i = count_; i < n; ++i)
        items_[static_cast<size_t>(i)] = 0;
    count_ = n;
}

void TotIntArray::Add(int32_t value)
{
    SetCount(count_ + 1);
    items_[static_cast<size_t>(count_ - 1)] = value;
}

void TotIntArray::Insert(int32_t index, int32_t value)
{
    if (index >= count_) {
        Add(value);
        return;
    }
    SetCount(count_ + 1);
    // SetCount has already raised count_, so count_ - 1 is the old end. The ranges overlap to the
    // right, hence the backward move.
    std::move_backward(items_.begin() + index, items_.begin() + count_ - 1, items_.begin() + count_);
    items_[static_cast<size_t>(index)] = value;
}

void TotIntArray::Delete(int32_t index)
{
    // The growth rule is not consulted, so capacity and steps stay as they were.
    std::move(items_.begin() + index + 1, items_.begin() + count_, items_.begin() + index);
    --count_;
}

void TotIntArray::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    auto at = [this](int32_t i) { return items_.begin() + i; };
    // Neighbours need their own case: a forward rotation covers from..to - 1, which for to = from
    // + 1 is a single item and would move nothing. Moving 2 to 5 in 0..6 rotates slots 2..4 into
    // 3, 4, 2.
    if (to == from + 1 || to == from - 1)
        std::swap(items_[static_cast<size_t>(from)], items_[static_cast<size_t>(to)]);
    else if (to > from)
        std::rotate(at(from), at(from + 1), at(to));
    else
        std::rotate(at(to), at(from), at(from + 1));
}

void TotIntArray::CopyTo(int32_t* dest, int32_t count, int32_t start) const
{
    // The caller keeps start + count within the array and gives dest room for count items.
    if (count_ == 0 || count <= 0)
        return;
    std::memcpy(dest, items_.data() + start, static_cast<size_t>(count) * sizeof(int32_t));
}

TotSortedIntArray::TotSortedIntArray(int32_t count) : growth_{1000, 1000, 10000} { SetCount(count); }

void TotSortedIntArray::SetCount(int32_t n)
{
    // One capacity serves both vectors, so a key and its value share an index.
    const auto capacity = static_cast<size_t>(growth_.Resize(count_, n));
    keys_.resize(capacity);
    values_.resize(capacity);
    keys_.shrink_to_fit();
    values_.shrink_to_fit();
    count_ = n;
}

int32_t TotSortedIntArray::FindPos(int32_t key) const
{
    // Keys before low are smaller and keys after high are greater, so on a miss low is the
    // insertion point. With duplicates the search stops at whichever equal key it meets: for 20 in
    // 10, 20, 20, 30, 40, 50 it returns 2, not 1.
    int32_t low = 0;
    int32_t high = count_ - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t k = keys_[static_cast<size_t>(middle)];
        if (k == key)
            return middle;
        if (k < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return low;
}

int32_t TotSortedIntArray::IndexOf(int32_t key) const
{
    const int32_t at = FindPos(key);
    // The bound is tested first because FindPos returns Count when all keys are smaller.
    return at < count_ && keys_[static_cast<size_t>(at)] == key ? at : -1;
}

int32_t TotSortedIntArray::ValueOf(int32_t key) const
{
    const int32_t at = IndexOf(key);
    return at < 0 ? -1 : values_[static_cast<size_t>(at)];
}

void TotSortedIntArray::InsertAt(int32_t index, int32_t key, int32_t value)
{
    // The old count marks the end of the pairs to shift. Order is not checked here, so the caller
    // must pass an index that keeps the keys sorted.
    const int32_t old = count_;
    SetCount(count_ + 1);
    if (index > old)
        index = old;
    std::move_backward(keys_.begin() + index, keys_.begin() + old, keys_.begin() + old + 1);
    std::move_backward(values_.begin() + index, values_.begin() + old, values_.begin() + old + 1);
    keys_[static_cast<size_t>(index)] = key;
    values_[static_cast<size_t>(index)] = value;
}

void TotSortedIntArray::Add(int32_t key, int32_t value)
{
    // An equal key goes after a lone item, but with two or more items it goes in front of the
    // equal key FindPos met.
    if (count_ == 0)
        InsertAt(0, key, value);
    else if (count_ == 1)
        InsertAt(key >= keys_[0] ? 1 : 0, key, value);
    else
        InsertAt(FindPos(key), key, value);
}

void TotSortedIntArray::DeleteAt(int32_t index)
{
    std::move(keys_.begin() + index + 1, keys_.begin() + count_, keys_.begin() + index);
    std::move(values_.begin() + index + 1, values_.begin() + count_, values_.begin() + index);
    --count_;
}

void TotSortedIntArray::Delete(int32_t key)
{
    if (count_ == 0)
        throw ELegacyError("TotSortedIntArray.Delete - no elements in array!");
    if (count_ == 1) {
        DeleteAt(0);
        return;
    }
    const int32_t at = IndexOf(key);
    if (at < 0)
        throw ELegacyError("TotSortedIntArray.Delete - element not found, key = " + std::to_string(key) +
                           ", itemCount = " + std::to_string(count_) + "!");
    DeleteAt(at);
}

TotBLOBPartsArray::TotBLOBPartsArray(int32_t count) : growth_{1, 1, 1} { SetCount(count); }

void TotBLOBPartsArray::SetCount(int32_t n)
{
    runs_.resize(static_cast<size_t>(growth_.Resize(count_, n)));
    runs_.shrink_to_fit();
    for (int32_t i = count_; i < n; ++i)
        runs_[static_cast<size_t>(i)] = {};
    count_ = n;
    if (n == 0)
        growth_.growStep = growth_.shrinkStep = 1;
}

void TotBLOBPartsArray::Delete(int32_t i)
{
    std::move(runs_.begin() + i + 1, runs_.begin() + count_, runs_.begin() + i);
    // The shift must come first, as SetCount may cut off the last run. Going through SetCount also
    // lets room be released.
    SetCount(count_ - 1);
}

void TotBLOBPartsArray::AppendRuns(const TBlockRun* runs, int32_t n)
{
    // The runs passed in must lie outside this array, since SetCount may reallocate its storage.
    const int32_t old = count_;
    SetCount(count_ + n);
    std::copy(runs, runs + n, runs_.begin() + old);
}

TotBLOBHeadersArray::TotBLOBHeadersArray(int32_t count) : growth_{1000, 1000, 10000} { SetCount(count); }

void TotBLOBHeadersArray::SetCount(int32_t n)
{
    // Run lists are freed explicitly because Resize may keep the room, and the vector would then
    // not destroy them.
    for (int32_t i = n; i < count_; ++i)
        runs_[static_cast<size_t>(i)].reset();
    const auto capacity = static_cast<size_t>(growth_.Resize(count_, n));
    headers_.resize(capacity);
    runs_.resize(capacity);
    headers_.shrink_to_fit();
    runs_.shrink_to_fit();
    // Entries below the count hold a run list, which Runs dereferences without a test; slots in
    // spare room hold null.
    for (int32_t i = count_; i < n; ++i) {
        headers_[static_cast<size_t>(i)] = {};
        runs_[static_cast<size_t>(i)] = std::make_unique<TotBLOBPartsArray>();
    }
    count_ = n;
    // Growth doubles the steps, so an emptied array goes back to its starting ones.
    if (n == 0)
        growth_.growStep = growth_.shrinkStep = 1000;
}

void TotBLOBHeadersArray::ClearItem(int32_t i)
{
    auto& header = headers_[static_cast<size_t>(i)];
    // The entry stays in the count, and its blockListOffset and check bytes are left alone.
    header.runCount = header.storedSize = header.valueSize = 0;
    runs_[static_cast<size_t>(i)]->SetCount(0);
}

// With a count of 0, SetCount sets both steps to 10 at once, so the first Add gives room for 20; a
// positive count starts from the steps given here.
TotBuffersArray::TotBuffersArray(int32_t count) : growth_{1000, 100, 10000} { SetCount(count); }

void TotBuffersArray::SetCount(int32_t n)
{
    // Sizes leave the total before the vectors are cut, while they can still be read.
    for (int32_t i = n; i < count_; ++i) {
        total_ -= sizes_[static_cast<size_t>(i)];
        blocks_[static_cast<size_t>(i)].reset();
    }
    const auto capacity = static_cast<size_t>(growth_.Resize(count_, n));
    blocks_.resize(capacity);
    sizes_.resize(capacity);
    blocks_.shrink_to_fit();
    sizes_.shrink_to_fit();
    for (int32_t i = count_; i < n; ++i)
        sizes_[static_cast<size_t>(i)] = 0;
    count_ = n;
    if (n == 0) {
        growth_.growStep = growth_.shrinkStep = 10;
        total_ = 0;
    }
}

void TotBuffersArray::Append(std::unique_ptr<uint8_t[]> block, int32_t size)
{
    SetCount(count_ + 1);
    blocks_[static_cast<size_t>(count_ - 1)] = std::move(block);
    sizes_[static_cast<size_t>(count_ - 1)] = size;
    total_ += size;
}

void TotBuffersArray::Add(const void* buffer, int32_t size)
{
    // An empty buffer still gets a one-byte block, so its pointer is not null, while the recorded
    // size stays 0.
    auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(size, 1)));
    if (size > 0)
        std::memcpy(block.get(), buffer, static_cast<size_t>(size));
    Append(std::move(block), size);
}

void TotBuffersArray::Add(std::unique_ptr<uint8_t[]> block, int32_t size) { Append(std::move(block), size); }

uint8_t* TotList::Add(int32_t size)
{
    // The block is zero-filled, and its address stays valid as the list grows, because only the
    // owning pointers move.
    items_.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(std::max(size, 1))));
    return items_.back().get();
}

}  // namespace ruv::legacy

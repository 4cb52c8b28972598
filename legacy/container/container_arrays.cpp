// The container's integer array and its growth rule.
#include "legacy/container/container_arrays.h"

#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <string>

namespace ruv::legacy {

// Keeps a list of int32 values beside a planned room that says how much storage to hold. SetCount
// is the centre: it asks RoomFor for the new room, then resizes the values and reserves storage,
// and Add, Insert and Delete pass their new length to it. Move leaves length and room alone. The
// growth and shrink steps only double, up to the largest step, and are not reset when the array is
// emptied.
TArrayGrowth::TArrayGrowth(int32_t step, int32_t largestStep)
    : growStep_(std::max(step, 1)), shrinkStep_(std::max(step, 1)), largestStep_(std::max(largestStep, step))
{
}

int32_t TArrayGrowth::RoomFor(int32_t newCount, int32_t count, int32_t room)
{
    if (newCount == 0)
        return 0;
    if (newCount > room) {
        // The step doubles before it is used: with a step of 16 and no room, the first item makes
        // the step 32 and the room 32, and item 33 makes them 64 and 96.
        growStep_ = std::min(growStep_ * 2, largestStep_);
        return std::max(newCount, room + growStep_);
    }
    if (newCount < count && room - newCount > shrinkStep_) {
        shrinkStep_ = std::min(shrinkStep_ * 2, largestStep_);
        return newCount;
    }
    return room;
}

TIntegerArray::TIntegerArray(int32_t initialCount, int32_t step, int32_t largestStep) : growth_(step, largestStep)
{
    SetCount(initialCount);
}

void TIntegerArray::SetCount(int32_t count)
{
    room_ = growth_.RoomFor(count, Count(), room_);
    items_.resize(static_cast<size_t>(count), 0);
    if (count == 0)
        items_.shrink_to_fit();
    else
        items_.reserve(static_cast<size_t>(room_));
}

void TIntegerArray::Add(int32_t value)
{
    SetCount(Count() + 1);
    items_.back() = value;
}

void TIntegerArray::Insert(int32_t index, int32_t value)
{
    SetCount(Count() + 1);
    std::move_backward(items_.begin() + index, items_.end() - 1, items_.end());
    items_[static_cast<size_t>(index)] = value;
}

void TIntegerArray::Delete(int32_t index)
{
    items_.erase(items_.begin() + index);
    const int32_t count = Count();
    items_.push_back(0);  // SetCount works from the old count
    SetCount(count);
}

void TIntegerArray::Move(int32_t from, int32_t to)
{
    if (from == to)
        return;
    if (from - to == 1 || to - from == 1) {
        std::swap(items_[static_cast<size_t>(from)], items_[static_cast<size_t>(to)]);
        return;
    }
    const int32_t value = items_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    // Erasing `from` shifts the later items down by one, so a move from 1 to 4 inserts at 3.
    const int32_t target = from < to ? to - 1 : to;
    items_.insert(items_.begin() + target, value);
}

void RaiseSortedArrayDelete(int32_t key, int32_t count)
{
    if (count == 0)
        throw ELegacyError("TSortedPtrArray.Delete - no elements in array!");
    throw ELegacyError("TSortedPtrArray.Delete - element not found, key = " + std::to_string(key) +
                       ", itemCount = " + std::to_string(count) + "!");
}

}  // namespace ruv::legacy

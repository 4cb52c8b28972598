// The two small arrays of the container: TIntegerArray, a list of int32
// with the container's growth rule, and TSortedPtrArray, int32 keys with one
// pointer each, kept in ascending key order (the open handles, keyed by
// handle number). The growth rule only decides how much room is kept; the
// values behave as in any list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ruv::legacy {

// Room grows by a step that doubles (up to a largest step) each time it is
// used; a count far below the room shrinks it by the same kind of step.
class TArrayGrowth {
public:
    TArrayGrowth(int32_t step, int32_t largestStep);
    // The room for a new count, given the current count and room.
    int32_t RoomFor(int32_t newCount, int32_t count, int32_t room);

private:
    int32_t growStep_;
    int32_t shrinkStep_;
    int32_t largestStep_;
};

class TIntegerArray {
public:
    explicit TIntegerArray(int32_t initialCount = 0, int32_t step = 16, int32_t largestStep = 1024);

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    int32_t Room() const { return room_; }
    // 0 empties the array and releases its room.
    void SetCount(int32_t count);
    int32_t operator[](int32_t index) const { return items_[static_cast<size_t>(index)]; }
    int32_t& operator[](int32_t index) { return items_[static_cast<size_t>(index)]; }
    int32_t Last() const { return items_.back(); }
    const std::vector<int32_t>& Items() const { return items_; }

    void Add(int32_t value);
    void Insert(int32_t index, int32_t value);
    void Delete(int32_t index);
    // The item ends up just in front of the item that stood at `to`: at to
    // when moving backwards, at to - 1 when moving forwards.
    void Move(int32_t from, int32_t to);
    void Clear() { SetCount(0); }

private:
    std::vector<int32_t> items_;
    TArrayGrowth growth_;
    int32_t room_ = 0;
};

template <typename T>
class TSortedPtrArray {
public:
    int32_t Count() const { return static_cast<int32_t>(keys_.size()); }
    int32_t KeyAt(int32_t index) const { return keys_[static_cast<size_t>(index)]; }
    T* ItemAt(int32_t index) const { return items_[static_cast<size_t>(index)]; }

    // The position of an equal key, else where the key keeps the order.
    int32_t FindPos(int32_t key) const
    {
        int32_t low = 0;
        int32_t high = Count();
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (keys_[static_cast<size_t>(middle)] < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }
    int32_t IndexOf(int32_t key) const
    {
        const int32_t at = FindPos(key);
        return at < Count() && keys_[static_cast<size_t>(at)] == key ? at : -1;
    }
    T* Find(int32_t key) const
    {
        const int32_t at = IndexOf(key);
        return at < 0 ? nullptr : items_[static_cast<size_t>(at)];
    }
    void Add(int32_t key, T* item)
    {
        const int32_t at = FindPos(key);
        keys_.insert(keys_.begin() + at, key);
        items_.insert(items_.begin() + at, item);
    }
    void DeleteAt(int32_t index)
    {
        keys_.erase(keys_.begin() + index);
        items_.erase(items_.begin() + index);
    }
    // Raises ELegacyError "TSortedPtrArray.Delete - no elements in array!" or
    // "... - element not found, key = <key>, itemCount = <count>!".
    void Delete(int32_t key);
    // 0, 1, 2, ... on successive calls.
    int32_t NextKey() { return ++lastKey_; }
    void Clear()
    {
        keys_.clear();
        items_.clear();
    }

private:
    std::vector<int32_t> keys_;
    std::vector<T*> items_;
    int32_t lastKey_ = -1;
};

// Raises the error of TSortedPtrArray::Delete.
[[noreturn]] void RaiseSortedArrayDelete(int32_t key, int32_t count);

template <typename T>
void TSortedPtrArray<T>::Delete(int32_t key)
{
    const int32_t at = IndexOf(key);
    if (at < 0)
        RaiseSortedArrayDelete(key, Count());
    DeleteAt(at);
}

}  // namespace ruv::legacy

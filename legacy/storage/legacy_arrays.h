// The older engine's growable arrays: one flag per record (TBitsArray),
// int32 lists (TotIntArray), int32 pairs sorted by key (TotSortedIntArray),
// BLOB headers with their block runs (TotBLOBHeadersArray), lists of block
// runs (TotBLOBPartsArray), owned memory blocks (TotBuffersArray) and a list
// of owned blocks (TotList). The growable ones keep their room by a stepped
// rule (TStepGrowth) whose figures are part of their behaviour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace ruv::legacy {

// Room kept by the growable arrays. Growing past the room doubles the grow
// step (up to the limit) before using it; shrinking releases room only when
// more than the shrink step would stay unused, and then doubles that step.
struct TStepGrowth {
    int32_t growStep;
    int32_t shrinkStep;
    int32_t maxStep;
    int32_t capacity = 0;

    // The capacity after the count changes from count to n (n >= 0).
    int32_t Resize(int32_t count, int32_t n);
};

class TBitsArray {
public:
    explicit TBitsArray(int32_t size = 0) : bits_(static_cast<size_t>(size), 0) {}
    int32_t Size() const { return static_cast<int32_t>(bits_.size()); }
    // Elements kept, new ones not set.
    void SetSize(int32_t n) { bits_.resize(static_cast<size_t>(n), 0); }
    void SetBit(int32_t i, bool value) { bits_[static_cast<size_t>(i)] = value ? 1 : 0; }
    bool GetBit(int32_t i) const { return bits_[static_cast<size_t>(i)] != 0; }
    void Fill(bool value);
    void NotAll();
    // Element by element with an array of the same size.
    void AndWith(const TBitsArray& other);
    void OrWith(const TBitsArray& other);

private:
    std::vector<uint8_t> bits_;
};

class TotIntArray {
public:
    TotIntArray(int32_t count, int32_t maxStep, int32_t step);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return growth_.capacity; }
    void SetCount(int32_t n);
    int32_t operator[](int32_t i) const { return items_[static_cast<size_t>(i)]; }
    int32_t& operator[](int32_t i) { return items_[static_cast<size_t>(i)]; }
    void Add(int32_t value);
    // An index at or past the last position appends.
    void Insert(int32_t index, int32_t value);
    // Keeps the room.
    void Delete(int32_t index);
    // Neighbours swap; forwards the item ends at to - 1, backwards at to.
    void Move(int32_t from, int32_t to);
    void CopyTo(int32_t* dest, int32_t count, int32_t start) const;

private:
    std::vector<int32_t> items_;  // sized to the capacity
    TStepGrowth growth_;
    int32_t count_ = 0;
};

class TotSortedIntArray {
public:
    explicit TotSortedIntArray(int32_t count = 0);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return growth_.capacity; }
    void SetCount(int32_t n);
    int32_t KeyAt(int32_t i) const { return keys_[static_cast<size_t>(i)]; }
    int32_t ValueAt(int32_t i) const { return values_[static_cast<size_t>(i)]; }
    // An index of an equal key, else of the first greater key (Count when
    // all are smaller).
    int32_t FindPos(int32_t key) const;
    int32_t IndexOf(int32_t key) const;
    int32_t ValueOf(int32_t key) const;
    void InsertAt(int32_t index, int32_t key, int32_t value);
    void Add(int32_t key, int32_t value);
    void DeleteAt(int32_t index);
    // Raises ELegacyError "TotSortedIntArray.Delete - no elements in array!"
    // or "... - element not found, key = K, itemCount = N!"; an array of one
    // item loses it whatever the key.
    void Delete(int32_t key);

private:
    std::vector<int32_t> keys_;
    std::vector<int32_t> values_;
    TStepGrowth growth_;
    int32_t count_ = 0;
};

// A run of BLOB blocks.
struct TBlockRun {
    int32_t firstBlock = 0;
    int32_t blockCount = 0;
};

class TotBLOBPartsArray {
public:
    explicit TotBLOBPartsArray(int32_t count = 0);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return growth_.capacity; }
    void SetCount(int32_t n);
    const TBlockRun& operator[](int32_t i) const { return runs_[static_cast<size_t>(i)]; }
    TBlockRun& operator[](int32_t i) { return runs_[static_cast<size_t>(i)]; }
    void Delete(int32_t i);
    void AppendRuns(const TBlockRun* runs, int32_t n);

private:
    std::vector<TBlockRun> runs_;
    TStepGrowth growth_;
    int32_t count_ = 0;
};

// The 32-byte stored BLOB header.
struct TBLOBHeader {
    int32_t runCount = 0;
    int32_t blockListOffset = 0;
    int32_t storedSize = 0;
    int32_t valueSize = 0;
    std::array<uint8_t, 16> check{};
};

class TotBLOBHeadersArray {
public:
    explicit TotBLOBHeadersArray(int32_t count = 0);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return growth_.capacity; }
    // Entries coming into use start empty; entries cut off lose their runs.
    void SetCount(int32_t n);
    TBLOBHeader& Header(int32_t i) { return headers_[static_cast<size_t>(i)]; }
    TotBLOBPartsArray& Runs(int32_t i) { return *runs_[static_cast<size_t>(i)]; }
    void ClearItem(int32_t i);
    int32_t BlockCount = 0;  // of the table's BLOB file

private:
    std::vector<TBLOBHeader> headers_;
    std::vector<std::unique_ptr<TotBLOBPartsArray>> runs_;
    TStepGrowth growth_;
    int32_t count_ = 0;
};

// Owned memory blocks with their sizes and their total.
class TotBuffersArray {
public:
    explicit TotBuffersArray(int32_t count = 0);
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return growth_.capacity; }
    int64_t Total() const { return total_; }
    // 0 frees every block.
    void SetCount(int32_t n);
    // A copy of size bytes of buffer.
    void Add(const void* buffer, int32_t size);
    // Takes the block itself.
    void Add(std::unique_ptr<uint8_t[]> block, int32_t size);
    uint8_t* Buffer(int32_t i) const { return blocks_[static_cast<size_t>(i)].get(); }
    int32_t Size(int32_t i) const { return sizes_[static_cast<size_t>(i)]; }

private:
    void Append(std::unique_ptr<uint8_t[]> block, int32_t size);
    std::vector<std::unique_ptr<uint8_t[]>> blocks_;
    std::vector<int32_t> sizes_;
    TStepGrowth growth_;
    int32_t count_ = 0;
    int64_t total_ = 0;
};

// A list of owned memory blocks; Clear frees them.
class TotList {
public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    uint8_t* Add(int32_t size);
    uint8_t* Item(int32_t i) const { return items_[static_cast<size_t>(i)].get(); }
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<uint8_t[]>> items_;
};

}  // namespace ruv::legacy

// Small containers of the engine: the record identifier, index scan
// conditions, growable integer and record-ID arrays (a cursor's filtered
// record set), the bit array of the memory and temporary page stores, the
// block-header table of compressed BLOB streams, and bit and name helpers.
// Growth follows the engine's own steps (a grow step that doubles up to a
// cap), which decides capacities callers can observe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVStream;
class TRUVExpression;

// The engine's 6-byte record identifier: for disk tables the page number and
// the item number of the record's slot. Stored as int32 then uint16, LE.
struct TRUVRecordID {
    int32_t PageNo = 0;
    uint16_t PageItemNo = 0;

    friend bool operator==(const TRUVRecordID&, const TRUVRecordID&) = default;
};
constexpr int TRUVRecordIDSize = 6;

// One index scan condition. Type: 0 none, 1 equal, 2 less, 3 greater,
// 4 less or equal, 5 greater or equal (in the index's order).
class TRUVScanSearchCondition {
public:
    void Assign(const TRUVScanSearchCondition& source);

    uint8_t Type = 0;
    void* Value = nullptr;  // key record buffer, owned by whoever filled it
    int32_t ColumnCount = 0;
    int32_t IndexID = -1;
    TRUVExpression* Expression = nullptr;
};

// Ordered list that owns its conditions.
class TRUVScanSearchConditionArray {
public:
    TRUVScanSearchConditionArray() = default;
    TRUVScanSearchConditionArray(const TRUVScanSearchConditionArray&) = delete;
    TRUVScanSearchConditionArray& operator=(const TRUVScanSearchConditionArray&) = delete;

    // Appends a copy; 10388 when it has neither an expression nor an index.
    void Add(const TRUVScanSearchCondition& condition);
    // Appends a condition holding only the expression.
    void AddExpression(TRUVExpression* expression);
    // 10413 outside 0..Count-1; 10414 for an empty slot.
    void Delete(int32_t index);

    int32_t Count() const { return int32_t(items_.size()); }
    TRUVScanSearchCondition* Item(int32_t index) const { return items_[size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<TRUVScanSearchCondition>> items_;
};

// Growth bookkeeping shared by the integer, record-ID and block-header arrays.
template <typename Int>
struct TRUVArrayGrowth {
    Int AllocBy = 10;
    Int ShrinkBy = 10;
    Int MaxAllocBy = 10000;
    Int Capacity = 0;

    TRUVArrayGrowth() = default;
    // Grow and shrink steps both start at allocBy.
    TRUVArrayGrowth(Int allocBy, Int maxAllocBy) : AllocBy(allocBy), ShrinkBy(allocBy), MaxAllocBy(maxAllocBy) {}

    // Returns the capacity that count newCount needs, from a current count,
    // or -1 when the storage keeps its size.
    Int NewCapacity(Int count, Int newCount);

    // Resizes items (Capacity long) for count newCount; an empty array gives
    // its memory back.
    template <typename Item>
    void Resize(std::vector<Item>& items, Int count, Int newCount)
    {
        const Int capacity = NewCapacity(count, newCount);
        if (capacity < 0)
            return;
        items.resize(size_t(capacity));
        if (capacity == 0)
            items.shrink_to_fit();
    }
};

class TRUVIntegerArray {
public:
    TRUVIntegerArray(int32_t size = 0, int32_t allocBy = 10, int32_t maxAllocBy = 10000);

    void SetSize(int32_t newCount);
    void Append(int32_t value);
    // REQUIRES: 0 <= index < Count.
    void Delete(int32_t index);
    bool Contains(int32_t value) const;
    // Appends a value not yet present; true when appended.
    bool AddUnique(int32_t value);

    int32_t Count = 0;
    std::vector<int32_t> Items;  // Capacity long
    int32_t& AllocBy() { return growth_.AllocBy; }
    int32_t& ShrinkBy() { return growth_.ShrinkBy; }
    int32_t MaxAllocBy() const { return growth_.MaxAllocBy; }
    int32_t Capacity() const { return growth_.Capacity; }

private:
    TRUVArrayGrowth<int32_t> growth_;
};

class TRUVRecordIDArray {
public:
    TRUVRecordIDArray(int32_t size = 0, int32_t allocBy = 10, int32_t maxAllocBy = 10000);

    void SetSize(int32_t newCount);
    void Append(const TRUVRecordID& id);
    // REQUIRES: index >= 0; an index at or past the end appends.
    void Insert(int32_t index, const TRUVRecordID& id);
    // REQUIRES: 0 <= index < Count.
    void Delete(int32_t index);
    // -1, 0 or 1 in the order the flags choose.
    int Compare(const TRUVRecordID& a, const TRUVRecordID& b) const;
    // Quick sort; sets Sorted. 11329 on an inconsistent partition.
    void Sort();
    // Binary search when Sorted and Count > 10, else linear; -1 when absent.
    int32_t IndexOf(const TRUVRecordID& id) const;

    uint8_t Sorted = 1;
    uint8_t CompareInt32Only = 0;
    uint8_t CompareInt16First = 0;
    std::vector<TRUVRecordID> Items;  // Capacity long
    int32_t Count = 0;
    int32_t Capacity() const { return growth_.Capacity; }

private:
    void QuickSort(int32_t lo, int32_t hi);
    TRUVArrayGrowth<int32_t> growth_;
};

// Bit N is bit N mod 8 of byte N div 8. Stream image: int32 BitCount,
// int32 OnesCount, then ceil(BitCount/8) bytes.
class TRUVBitsArray {
public:
    TRUVBitsArray() = default;
    ~TRUVBitsArray();
    TRUVBitsArray(const TRUVBitsArray&) = delete;
    TRUVBitsArray& operator=(const TRUVBitsArray&) = delete;

    int32_t SetBitCount(int32_t count);
    // 10394 / 10395 for a bit number at or past BitCount.
    bool GetBit(int32_t n) const;
    void SetBit(int32_t n, bool value);
    int32_t CountSetBits() const;
    // The lowest bit equal to value.
    bool FindFirst(bool value, int32_t& index) const;
    void LoadFromStream(TRUVStream& stream);
    void SaveToStream(TRUVStream& stream) const;

    int32_t BitCount() const { return bitCount_; }
    int32_t OnesCount() const { return onesCount_; }
    const uint8_t* Bits() const { return bits_; }

private:
    uint8_t* bits_ = nullptr;  // MemoryManager block
    int32_t bitCount_ = 0;
    int32_t onesCount_ = 0;
};

// The 20-byte header before each block of a compressed BLOB.
struct TRUVCompressedStreamBlockHeader {
    int32_t StoredSize = 0;        // compressed bytes after the header
    int32_t UncompressedSize = 0;  // bytes of this block when decompressed
    uint32_t CRC32 = 0;            // of the uncompressed bytes
    int64_t NextHeaderOffset = 0;  // from this header to the next: StoredSize + 20
};
constexpr int TRUVCompressedStreamBlockHeaderSize = 20;

class TRUVCompressedStreamBlockHeadersArray {
public:
    void SetSize(int64_t newCount);
    void Add(const TRUVCompressedStreamBlockHeader& header, int64_t position);
    // Index of the last block whose header position is at or before position
    // (0 on an empty array).
    int64_t FindBlock(int64_t position) const;

    int64_t Count = 0;
    std::vector<TRUVCompressedStreamBlockHeader> Headers;  // Capacity long
    std::vector<int64_t> Positions;                        // Capacity long
    int64_t Capacity() const { return growth_.Capacity; }

private:
    TRUVArrayGrowth<int64_t> growth_;
};

// Bit n of a plain bit buffer, numbered as in TRUVBitsArray.
bool GetBufferBit(int32_t n, const void* buffer);
void SetBufferBit(bool value, int32_t n, void* buffer);
// The first bit below bitCount that equals value; -1 when none. Whole bytes
// that cannot hold it are skipped.
int32_t FindBufferBit(bool value, const void* buffer, int32_t bitCount);
// prefix + decimal random number in 0..2147483646.
std::string MakeUniqueName(const std::string& prefix);

}  // namespace ruv

// The engine arrays. Capacities follow the engine's grow and shrink steps
// exactly (see TRUVArrayGrowth::NewCapacity), since a cursor's record set and
// a BLOB's block table both live in them.
#include "engine/storage/arrays.h"

#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/streams.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>

namespace ruv {

// ------------------------------------------------------------ scan conditions

void TRUVScanSearchCondition::Assign(const TRUVScanSearchCondition& source)
{
    Type = source.Type;
    Value = source.Value;
    ColumnCount = source.ColumnCount;
    IndexID = source.IndexID;
    // Copies the pointer, not the expression: both conditions then refer to the same object.
    Expression = source.Expression;
}

void TRUVScanSearchConditionArray::Add(const TRUVScanSearchCondition& condition)
{
    // A condition must name an index or carry an expression; IndexID -1 stands for no index.
    if (condition.Expression == nullptr && condition.IndexID == -1)
        throw ERUVException::Fmt(10388, "Invalid scan condition - indexID = %d, count = %d",
                                 int(condition.IndexID), int(Count()));
    // The array keeps its own copy, so the caller may reuse or destroy the condition passed in.
    auto copy = std::make_unique<TRUVScanSearchCondition>();
    copy->Assign(condition);
    items_.push_back(std::move(copy));
}

void TRUVScanSearchConditionArray::AddExpression(TRUVExpression* expression)
{
    auto condition = std::make_unique<TRUVScanSearchCondition>();
    condition->Expression = expression;
    items_.push_back(std::move(condition));
}

void TRUVScanSearchConditionArray::Delete(int32_t index)
{
    if (index < 0 || index >= Count())
        throw ERUVException::Fmt(10413, "Invalid item number - ItemNo = %d, ItemCount = %d", int(index),
                                 int(Count()));
    if (!items_[size_t(index)])
        throw ERUVException(10414, "Nil pointer occured");
    // Later conditions move down by one, so indexes held by a caller above this one go stale.
    items_.erase(items_.begin() + index);
}

// -------------------------------------------------------------------- growth

template <typename Int>
Int TRUVArrayGrowth<Int>::NewCapacity(Int count, Int newCount)
{
    // Returns the new capacity, or -1 when the storage can stay as it is. Going to zero gives up
    // the whole capacity but leaves the grow and shrink steps at the size they have reached.
    if (newCount == 0) {
        Capacity = 0;
        return 0;
    }
    // The step doubles before it is used, up to MaxAllocBy. With Capacity 10, AllocBy 10 and a
    // high limit, a request for 11 makes the step 20 and the capacity 30. A request beyond one
    // step gets exactly newCount.
    if (newCount > Capacity) {
        AllocBy = std::min<Int>(AllocBy * 2, MaxAllocBy);
        Capacity = Capacity + AllocBy >= newCount ? Capacity + AllocBy : newCount;
        return Capacity;
    }
    // Shrinks only when the count falls and the slack exceeds ShrinkBy, which then doubles so that
    // later shrinks come less often. With Capacity 100 and ShrinkBy 10, going from 90 to 89 leaves
    // a slack of 11, so the capacity becomes 89 and ShrinkBy 20.
    if (newCount < count && Capacity - newCount > ShrinkBy) {
        ShrinkBy = std::min<Int>(ShrinkBy * 2, MaxAllocBy);
        Capacity = newCount;
        return Capacity;
    }
    return -1;
}

// The template's body is in this source file, so the two instantiations that other files link
// against have to be made here.
template struct TRUVArrayGrowth<int32_t>;
template struct TRUVArrayGrowth<int64_t>;

// ------------------------------------------------------------- integer array

TRUVIntegerArray::TRUVIntegerArray(int32_t size, int32_t allocBy, int32_t maxAllocBy)
    : growth_(allocBy, maxAllocBy)
{
    SetSize(size);
}

void TRUVIntegerArray::SetSize(int32_t newCount)
{
    // Resize needs the old Count to tell growing from shrinking, so Count is updated only
    // afterwards.
    growth_.Resize(Items, Count, newCount);
    Count = newCount;
}

void TRUVIntegerArray::Append(int32_t value)
{
    SetSize(Count + 1);
    Items[size_t(Count - 1)] = value;
}

void TRUVIntegerArray::Delete(int32_t index)
{
    // Closes the gap before the size drops. The index is not checked: it must lie in 0..Count-1.
    std::copy(Items.begin() + index + 1, Items.begin() + Count, Items.begin() + index);
    SetSize(Count - 1);
}

bool TRUVIntegerArray::Contains(int32_t value) const
{
    // The search stops at Count, not at the end of Items, which can hold spare capacity.
    return std::find(Items.begin(), Items.begin() + Count, value) != Items.begin() + Count;
}

bool TRUVIntegerArray::AddUnique(int32_t value)
{
    if (Contains(value))
        return false;
    Append(value);
    return true;
}

// ----------------------------------------------------------- record-ID array

TRUVRecordIDArray::TRUVRecordIDArray(int32_t size, int32_t allocBy, int32_t maxAllocBy)
    : growth_(allocBy, maxAllocBy)
{
    SetSize(size);
}

void TRUVRecordIDArray::SetSize(int32_t newCount)
{
    growth_.Resize(Items, Count, newCount);
    Count = newCount;
}

void TRUVRecordIDArray::Append(const TRUVRecordID& id)
{
    SetSize(Count + 1);
    Items[size_t(Count - 1)] = id;
}

void TRUVRecordIDArray::Insert(int32_t index, const TRUVRecordID& id)
{
    // An index at or past the end appends, so no gap can arise.
    if (index >= Count) {
        Append(id);
        return;
    }
    SetSize(Count + 1);
    // Count is already the new size here. The ranges overlap and move up, so the copy must run
    // from the back, or it would overwrite items not yet moved.
    std::copy_backward(Items.begin() + index, Items.begin() + Count - 1, Items.begin() + Count);
    Items[size_t(index)] = id;
}

void TRUVRecordIDArray::Delete(int32_t index)
{
    std::copy(Items.begin() + index + 1, Items.begin() + Count, Items.begin() + index);
    SetSize(Count - 1);
}

int TRUVRecordIDArray::Compare(const TRUVRecordID& a, const TRUVRecordID& b) const
{
    auto order = [](auto x, auto y) { return x < y ? -1 : (x > y ? 1 : 0); };
    // The two flags choose the order: by PageNo alone, by PageItemNo and then PageNo, or by PageNo
    // and then PageItemNo when neither is set.
    if (CompareInt32Only)
        return order(a.PageNo, b.PageNo);
    if (CompareInt16First) {
        // Puts PageItemNo in the upper 32 bits, so item 1 on page 9 sorts before item 2 on page 1.
        // The uint32_t cast keeps a negative PageNo from spilling ones into the item half.
        const uint64_t x = uint64_t(a.PageItemNo) << 32 | uint32_t(a.PageNo);
        const uint64_t y = uint64_t(b.PageItemNo) << 32 | uint32_t(b.PageNo);
        return order(x, y);
    }
    if (const int c = order(a.PageNo, b.PageNo); c != 0)
        return c;
    return order(a.PageItemNo, b.PageItemNo);
}

void TRUVRecordIDArray::QuickSort(int32_t lo, int32_t hi)
{
    int32_t i = lo;
    int32_t j = hi;
    // A copy, since the swaps may move the pivot item. For pages 3, 1, 2 the pivot is 1: the first
    // pass swaps 3 and 1, ends with i = 1 and j = 0, and only the range 1..2 is sorted further.
    const TRUVRecordID pivot = Items[size_t((lo + hi) / 2)];
    do {
        while (Compare(Items[size_t(i)], pivot) < 0 && i < hi)
            ++i;
        while (Compare(Items[size_t(j)], pivot) > 0 && j > 0)
            --j;
        if (i <= j) {
            std::swap(Items[size_t(i)], Items[size_t(j)]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (lo < j) {
        // If j had not moved below hi, the call below would get the same range again and recurse
        // without end.
        if (j == hi)
            throw ERUVException::Fmt(11329,
                                     "Sorting error in TRUVRecordIDArray: Hi = %d, Lo = %d, iHi = %d, iLo = %d, "
                                     "ItemCount = %d",
                                     int(j), int(i), int(hi), int(lo), int(Count));
        QuickSort(lo, j);
    }
    if (i < hi)
        QuickSort(i, hi);
}

void TRUVRecordIDArray::Sort()
{
    if (Count > 1)
        QuickSort(0, Count - 1);
    // Set for an empty or one-item array too; IndexOf reads it to choose its search.
    Sorted = 1;
}

int32_t TRUVRecordIDArray::IndexOf(const TRUVRecordID& id) const
{
    // Up to 10 items, or an unsorted array, are scanned from the front. The stepped search below
    // relies on the order Compare gives, so the compare flags must still be those used by Sort.
    if (!(Sorted && Count > 10)) {
        for (int32_t i = 0; i < Count; ++i)
            if (Items[size_t(i)] == id)
                return i;
        return -1;
    }
    // Starts in the middle and halves the step at each probe. With 12 items and the ID at index 4,
    // it probes 6, then 3 (step 3), then 4 (step 1).
    int32_t position = Count / 2;
    int32_t step = Count / 2;
    int lastDirection = 0;
    int reversals = 0;
    for (;;) {
        if (position < 0 || position >= Count) {
            // A single step past either end means the ID lies outside the stored range; after a
            // larger step the position is pulled back to the edge and the search goes on.
            if (step == 1)
                return -1;
            position = std::clamp(position, 0, Count - 1);
        }
        const int c = Compare(Items[size_t(position)], id);
        if (c == 0)
            return position;
        const int direction = c < 0 ? 1 : -1;
        step = std::max(1, step / 2);
        // At step 1 an ID that is present is reached without passing it, so a second change of
        // direction means it would lie between two neighbours and is absent.
        if (step == 1 && lastDirection != 0 && direction != lastDirection && ++reversals >= 2)
            return -1;
        lastDirection = direction;
        position += direction * step;
    }
}

// ------------------------------------------------------------------ bit array

TRUVBitsArray::~TRUVBitsArray()
{
    try {
        MemoryManager.FreeAndNillMem(bits_);
    } catch (const ERUVException&) {
        // A destructor cannot raise; the block is released either way.
    }
}

int32_t TRUVBitsArray::SetBitCount(int32_t count)
{
    // A count of zero or less frees the buffer, leaving bits_ null.
    if (count <= 0) {
        MemoryManager.FreeAndNillMem(bits_);
        bitCount_ = 0;
        onesCount_ = 0;
        return 0;
    }
    // Rounds up to whole bytes: 9 bits take 2.
    const int32_t bytes = (count + 7) / 8;
    if (bits_ == nullptr)
        bits_ = static_cast<uint8_t*>(MemoryManager.AllocMem(bytes));
    else if (MemoryManager.GetMemSize(bits_) != bytes)
        MemoryManager.ReallocMemAndZero(bits_, bytes);
    // For a new count of 11 the mask is (1 << 3) - 1 = 7, which keeps bits 8 to 10 in the second
    // byte.
    if (count < bitCount_) {
        // Clear the bits cut off inside the last byte so that growing again
        // brings back zeros, as it does for whole new bytes.
        if (count % 8 != 0)
            bits_[bytes - 1] &= uint8_t((1u << (count % 8)) - 1);
        // Must precede CountSetBits, which counts up to bitCount_.
        bitCount_ = count;
        onesCount_ = CountSetBits();
    }
    bitCount_ = count;
    return count;
}

bool TRUVBitsArray::GetBit(int32_t n) const
{
    if (n < 0 || n >= bitCount_)
        throw ERUVException::Fmt(10394, "Invalid bit no = %d, number of bits = %d", int(n), int(bitCount_));
    return GetBufferBit(n, bits_);
}

void TRUVBitsArray::SetBit(int32_t n, bool value)
{
    if (n < 0 || n >= bitCount_)
        throw ERUVException::Fmt(10395, "Invalid bit no = %d, number of bits = %d", int(n), int(bitCount_));
    // Writing the value a bit already has must not change onesCount_, so only real changes get
    // past this point.
    if (GetBufferBit(n, bits_) == value)
        return;
    SetBufferBit(value, n, bits_);
    onesCount_ += value ? 1 : -1;
}

int32_t TRUVBitsArray::CountSetBits() const
{
    int32_t ones = 0;
    const int32_t fullBytes = bitCount_ / 8;
    for (int32_t i = 0; i < fullBytes; ++i)
        ones += std::popcount(bits_[i]);
    // The bits of a partly used last byte are counted singly, so that bits beyond bitCount_ stay
    // out: for 19 bits, two bytes by popcount and then bits 16 to 18.
    for (int32_t n = fullBytes * 8; n < bitCount_; ++n)
        ones += GetBufferBit(n, bits_) ? 1 : 0;
    return ones;
}

bool TRUVBitsArray::FindFirst(bool value, int32_t& index) const
{
    // When no bit matches, index keeps the caller's value.
    const int32_t found = FindBufferBit(value, bits_, bitCount_);
    if (found < 0)
        return false;
    index = found;
    return true;
}

void TRUVBitsArray::SaveToStream(TRUVStream& stream) const
{
    // LoadFromStream reads the same order: bit count, count of ones, then the bytes. An empty
    // array writes just the two counts.
    WriteInt32ToStream(stream, bitCount_, 10398);
    WriteInt32ToStream(stream, onesCount_, 10427);
    if (bitCount_ == 0)
        return;
    if (bits_ == nullptr)
        throw ERUVException(10399, "Nil pointer occured");
    WriteBufferToStream(bits_, (bitCount_ + 7) / 8, stream, 10400);
}

void TRUVBitsArray::LoadFromStream(TRUVStream& stream)
{
    const int32_t count = ReadInt32FromStream(stream, 10401);
    const int32_t ones = ReadInt32FromStream(stream, 10426);
    // Checks the count read against the stream before any memory is allocated for it. The 64-bit
    // sum keeps count + 7 from overflowing near the int32_t limit.
    RequireStreamBytes(stream, count < 0 ? -1 : (int64_t(count) + 7) / 8, 10402);
    // Releases the old buffer first, so the array is allocated anew instead of resized with its
    // old bits.
    SetBitCount(0);
    SetBitCount(count);
    if (bitCount_ > 0)
        ReadBufferFromStream(bits_, (bitCount_ + 7) / 8, stream, 10402);
    // The bytes were read straight into the buffer, past SetBit, so the count of ones has to be
    // set here; it is the stored one.
    onesCount_ = ones;
}

// ------------------------------------------------------- block header array

void TRUVCompressedStreamBlockHeadersArray::SetSize(int64_t newCount)
{
    // Headers and Positions run in parallel and are resized together; a negative capacity means
    // both stay as they are.
    const int64_t capacity = growth_.NewCapacity(Count, newCount);
    if (capacity >= 0) {
        Headers.resize(size_t(capacity));
        Positions.resize(size_t(capacity));
    }
    Count = newCount;
}

void TRUVCompressedStreamBlockHeadersArray::Add(const TRUVCompressedStreamBlockHeader& header, int64_t position)
{
    SetSize(Count + 1);
    Headers[size_t(Count - 1)] = header;
    Positions[size_t(Count - 1)] = position;
}

int64_t TRUVCompressedStreamBlockHeadersArray::FindBlock(int64_t position) const
{
    if (Count == 0)
        return 0;
    const auto end = Positions.begin() + Count;
    // Positions must be ascending. The block wanted is the one before the first that starts after
    // position: with starts 0, 100 and 250, position 120 gives block 1, and so does 100 itself. A
    // position before the first start gives 0, as does an empty array.
    const auto after = std::upper_bound(Positions.begin(), end, position);
    return std::max<int64_t>(0, (after - Positions.begin()) - 1);
}

// ----------------------------------------------------------- free routines

bool GetBufferBit(int32_t n, const void* buffer)
{
    // Bits count from the lowest bit of each byte: bit 10 is bit 2 of byte 1.
    return (static_cast<const uint8_t*>(buffer)[n / 8] >> (n % 8)) & 1;
}

int32_t FindBufferBit(bool value, const void* buffer, int32_t bitCount)
{
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    // A byte of this value holds no bit of the kind sought and is passed over whole.
    const uint8_t skip = value ? 0x00 : 0xFF;
    for (int32_t byte = 0; byte * 8 < bitCount; ++byte) {
        if (bytes[byte] == skip)
            continue;
        // The upper limit keeps unused bits of the last byte from being reported.
        for (int32_t n = byte * 8; n < std::min(bitCount, byte * 8 + 8); ++n) {
            if (GetBufferBit(n, buffer) == value)
                return n;
        }
    }
    return -1;
}

void SetBufferBit(bool value, int32_t n, void* buffer)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    if (value)
        bytes[n / 8] |= uint8_t(1u << (n % 8));
    else
        bytes[n / 8] &= uint8_t(~(1u << (n % 8)));
}

std::string MakeUniqueName(const std::string& prefix)
{
    // One generator per thread, so concurrent calls need no lock; each is seeded once, at the
    // thread's first call.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int32_t> draw(0, 2147483646);
    return prefix + std::to_string(draw(generator));
}

}  // namespace ruv

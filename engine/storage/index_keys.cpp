// Key building, key comparison and key paths.
#include "engine/storage/index_keys.h"

#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/collation/collation.h"
#include "engine/storage/arrays.h"
#include "engine/storage/value_compare.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace ruv {

// Lays the columns end to end in index order, whatever the order of the fields in the table. For
// NAME VARCHAR(10) followed by an INTEGER, the columns take 12 and 5 bytes at offsets 0 and 12,
// and KeySize ends at 17.
void TRUVBTreeKeyRef::Build(const TRUVIndexDef& indexDef, const TRUVFieldDefs* fieldDefs)
{
    // Checked before anything is cleared, so a missing field list leaves the earlier layout as it
    // was.
    if (fieldDefs == nullptr)
        throw ERUVException(20045, "Pointer is nil");
    Columns.clear();
    KeySize = 0;
    for (int32_t i = 0; i < indexDef.GetColumnCount(); ++i) {
        const TRUVIndexColumn& column = indexDef.GetColumn(i);
        const int32_t fieldNo = fieldDefs->IndexOfName(column.FieldName);
        if (fieldNo < 0)
            throw ERUVException::Fmt(20043, "Cannot find index field '%s'", column.FieldName.c_str());
        const TRUVFieldDef* field = fieldDefs->GetFieldDef(fieldNo);
        TRUVBTreeKeyColumn keyColumn;
        // KeySize still holds the sum of the columns before this one, which is where this column
        // starts; the column's own size is added only at the end of the loop.
        keyColumn.KeyOffset = KeySize;
        keyColumn.RecordOffset = field->BufferOffset;
        keyColumn.FieldNo = fieldNo;
        // A damaged definition can name sizes whose sum overflows; no key
        // that large fits a page, so it is refused here.
        if (field->BufferDataSize < 0 || int64_t(KeySize) + field->BufferDataSize + 1 > INT32_MAX / 2)
            throw ERUVException::Fmt(20026, "Index key too large for the page: key size = %lld",
                                     static_cast<long long>(int64_t(KeySize) + field->BufferDataSize + 1));
        keyColumn.Size = field->BufferDataSize + 1;
        keyColumn.DataType = field->BaseType;
        keyColumn.Descending = column.Descending ? 1 : 0;
        keyColumn.CaseInsensitive = column.CaseInsensitive ? 1 : 0;
        Columns.push_back(keyColumn);
        KeySize += keyColumn.Size;
    }
    // A caller may lower this afterwards to compare by a prefix of the columns; another Build sets
    // it back to the full count.
    CompareCount = static_cast<int32_t>(Columns.size());
}

// The block fits the layout of this moment. After a Build that changes KeySize, a new buffer is
// needed.
uint8_t* TRUVBTreeKeyRef::AllocKeyBuffer() const
{
    return static_cast<uint8_t*>(MemoryManager.AllocMem(KeySize));
}

void TRUVBTreeKeyRef::FreeKeyBuffer(uint8_t*& key) const
{
    MemoryManager.FreeAndNillMem(key);
}

// The columns touch one another, so all KeySize bytes of key are written and the buffer needs no
// clearing first.
void TRUVBTreeKeyRef::FillKey(const uint8_t* recordBuffer, uint8_t* key) const
{
    for (const TRUVBTreeKeyColumn& column : Columns) {
        uint8_t* target = key + column.KeyOffset;
        if (GetBufferBit(column.FieldNo, recordBuffer)) {
            target[0] = 1;
            // Whatever the record holds under a NULL field stays out of the key, so NULL columns
            // come out with the same bytes.
            std::memset(target + 1, 0, static_cast<size_t>(column.Size - 1));
        } else {
            target[0] = 0;
            std::memcpy(target + 1, recordBuffer + column.RecordOffset, static_cast<size_t>(column.Size - 1));
        }
    }
}

void TRUVBTreeKeyRef::FillRecord(const uint8_t* key, int32_t columnCount, uint8_t* recordBuffer) const
{
    // A negative count copies nothing, and one above the column count stands for the whole key.
    const auto count = size_t(std::clamp<int32_t>(columnCount, 0, int32_t(Columns.size())));
    for (size_t k = 0; k < count; ++k) {
        const TRUVBTreeKeyColumn& column = Columns[k];
        const uint8_t* source = key + column.KeyOffset;
        const bool isNull = source[0] != 0;
        // Written for values as well as for NULL, so that a null bit left in the record from
        // before is cleared.
        SetBufferBit(isNull, column.FieldNo, recordBuffer);
        if (isNull)
            std::memset(recordBuffer + column.RecordOffset, 0, static_cast<size_t>(column.Size - 1));
        else
            std::memcpy(recordBuffer + column.RecordOffset, source + 1, static_cast<size_t>(column.Size - 1));
    }
}

// A prefix ends where the next column starts: with columns of 12 and 5 bytes, a count of 1 gives
// 12 and a count of 2 gives 17.
int32_t TRUVBTreeKeyRef::LeadingColumnsSize(int32_t columnCount) const
{
    if (columnCount <= 0)
        return 0;
    if (size_t(columnCount) >= Columns.size())
        return KeySize;
    return Columns[size_t(columnCount)].KeyOffset;
}

namespace {

// One column's values of two keys (both not NULL). The usual key columns are
// compared here directly; the rest go through the stored-value comparison,
// which gives the same answers for these types.
int32_t CompareKeyColumnValues(const TRUVBTreeKeyColumn& column, const uint8_t* a, const uint8_t* b)
{
    switch (column.DataType) {
    case BaseType::Int32:
    case BaseType::Date:
    case BaseType::Time: {
        const int32_t x = LoadInt32LE(a);
        const int32_t y = LoadInt32LE(b);
        // Compared instead of subtracted, because a difference such as INT32_MIN - 1 does not fit
        // 32 bits.
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case BaseType::Int64: {
        const int64_t x = LoadInt64LE(a);
        const int64_t y = LoadInt64LE(b);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case BaseType::FixedWide:
    case BaseType::VarWide:
    case BaseType::WideMemo:
        // The length is in 16-bit units without the null byte: a Size of 33 gives 32 bytes, or 16
        // units.
        return CompareStoredTextW(a, b, (column.Size - 1) / 2, column.CaseInsensitive != 0);
    default:
        return CompareStoredValuesInSlot(a, b, column.DataType, column.CaseInsensitive != 0, column.Size - 1);
    }
}

}  // namespace

int32_t TRUVBTreeKeyRef::CompareKeys(const uint8_t* key1, const uint8_t* key2) const
{
    // A CompareCount above the number of columns is cut to it; with 0 the loop does not run and
    // any two keys are equal.
    const int32_t count = std::min<int32_t>(CompareCount, static_cast<int32_t>(Columns.size()));
    const TRUVBTreeKeyColumn* columns = Columns.data();
    for (int32_t i = 0; i < count; ++i) {
        const TRUVBTreeKeyColumn& column = columns[i];
        const uint8_t* a = key1 + column.KeyOffset;
        const uint8_t* b = key2 + column.KeyOffset;
        int32_t result;
        // NULL is settled here, so the value comparison sees only bytes of real values. Any byte
        // other than 0 counts as NULL.
        if (a[0] != 0 || b[0] != 0)
            result = (a[0] != 0 && b[0] != 0) ? 0 : (a[0] != 0 ? -1 : 1);
        else
            result = CompareKeyColumnValues(column, a + 1, b + 1);
        // The turn comes after the NULL rule and covers it too, so in a descending column NULL
        // sorts after the values.
        if (column.Descending)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

bool TRUVBTreeKeyRef::IsSingleInt32Key() const
{
    // Further columns do no harm while CompareCount is 1. With a single column a larger
    // CompareCount is accepted, as CompareKeys cuts it as well.
    if (CompareCount < 1 || Columns.empty() || (Columns.size() > 1 && CompareCount > 1))
        return false;
    const TRUVBTreeKeyColumn& column = Columns.front();
    return column.KeyOffset == 0 && (column.DataType == BaseType::Int32 || column.DataType == BaseType::Date ||
                                     column.DataType == BaseType::Time);
}

bool TRUVBTreeKeyRef::RefEquals(const uint8_t* ref1, const uint8_t* ref2, int32_t length)
{
    return std::memcmp(ref1, ref2, static_cast<size_t>(length)) == 0;
}

void TRUVKeyPath::Push(int32_t pageNo, int32_t itemNo, int32_t itemCount)
{
    // Checked before the write, so a refused Push leaves the path unchanged.
    if (Current < 0 || Current >= MaxLevels)
        throw ERUVException::Fmt(20029, "Index is damaged: key path deeper than %d levels", int(MaxLevels));
    Levels[static_cast<size_t>(Current)] = TRUVKeyPathLevel{pageNo, itemNo, itemCount};
    ++Current;
    ++Count;
}

void TRUVKeyPath::Pop()
{
    --Current;
    --Count;
}

const TRUVKeyPathLevel& TRUVKeyPath::Level(int32_t level) const
{
    // The bound is the array, not Count: a level above the filled ones can be read and holds zeros
    // or what an earlier path left there.
    if (level < 0 || level >= MaxLevels)
        throw std::out_of_range("Key path level out of range");
    return Levels[static_cast<size_t>(level)];
}

TRUVKeyPathLevel& TRUVKeyPath::Level(int32_t level)
{
    if (level < 0 || level >= MaxLevels)
        throw std::out_of_range("Key path level out of range");
    return Levels[static_cast<size_t>(level)];
}

// After a Push, Current stands one past the level just written, so LevelUp has to come first to
// get that level's page.
int32_t TRUVKeyPath::CurrentPageNo() const
{
    return Level(Current).PageNo;
}

bool TRUVKeyPath::ContainsPage(int32_t pageNo) const
{
    for (int32_t i = 0; i < Count; ++i)
        if (Levels[static_cast<size_t>(i)].PageNo == pageNo)
            return true;
    return false;
}

int32_t TRUVKeyPath::ComparePaths(const TRUVKeyPath& a, const TRUVKeyPath& b)
{
    if (a.Count != b.Count)
        throw ERUVException(20051, "Invalid index key path");
    for (int32_t i = 0; i < a.Count; ++i) {
        const TRUVKeyPathLevel& x = a.Levels[static_cast<size_t>(i)];
        const TRUVKeyPathLevel& y = b.Levels[static_cast<size_t>(i)];
        // Reached only while all items above were equal, and the same items from the same root
        // must lead to the same page. Below the first differing item the pages may differ and are
        // not looked at.
        if (x.PageNo != y.PageNo)
            throw ERUVException(20052, "Invalid index key path");
        if (x.ItemNo != y.ItemNo)
            return x.ItemNo < y.ItemNo ? -1 : 1;
    }
    return 0;
}

double TRUVKeyPath::RelativePosition() const
{
    int64_t numerator = 0;
    int64_t denominator = 1;
    // Goes from the deepest level up, so that an item weighs as much as all entries below it. Item
    // 1 of 2 and then 2 of 4 gives 2/4, then (2 + 1 * 4) / 8 = 0.75.
    for (int32_t i = Count - 1; i >= 0; --i) {
        const TRUVKeyPathLevel& level = Levels[static_cast<size_t>(i)];
        numerator += static_cast<int64_t>(level.ItemNo) * denominator;
        denominator *= level.ItemCount;
    }
    // A level with an item count of 0 makes the product 0; the answer is then the start of the
    // index instead of a division by zero.
    if (denominator <= 0)
        return 0.0;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace ruv

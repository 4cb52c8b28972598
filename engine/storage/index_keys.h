// The two small structures under every B-tree index. The key reference cuts
// an index key out of a record buffer and orders two keys column by column;
// the key path records the route from the root to one entry and is the
// position type of every index. Node pages store keys in this format and
// fill key paths while they search.
//
// Key format (in memory and inside node items): the columns one after the
// other, each Size bytes: a null byte (1 = NULL, 0 = value) and then Size - 1
// bytes copied unchanged from the record buffer.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ruv {

class TRUVIndexDef;
class TRUVFieldDefs;

struct TRUVBTreeKeyColumn {
    int32_t KeyOffset = 0;     // position of the column in the key
    int32_t RecordOffset = 0;  // the field's offset in a record buffer
    int32_t FieldNo = 0;       // the field's number, also its null-bitmap bit
    int32_t Size = 0;          // the field's buffer size + 1 (the null byte)
    uint8_t DataType = 0;      // base type of the field
    uint8_t Descending = 0;
    uint8_t CaseInsensitive = 0;
};

class TRUVBTreeKeyRef {
public:
    int32_t KeySize = 0;
    int16_t RefSize = 6;       // bytes after the key in a leaf item (a record ID)
    int32_t CompareCount = 0;  // leading columns a comparison looks at
    std::vector<TRUVBTreeKeyColumn> Columns;

    // Fills the columns from an index definition and the table's fields;
    // CompareCount becomes the column count. A column naming no field raises
    // 20043; a missing field list raises 20045.
    void Build(const TRUVIndexDef& indexDef, const TRUVFieldDefs* fieldDefs);

    // A zero-filled MemoryManager block of KeySize bytes, and its release.
    uint8_t* AllocKeyBuffer() const;
    void FreeKeyBuffer(uint8_t*& key) const;

    // Writes the key of a record: null byte 1 for a field whose null bit is
    // set (value bytes zeroed), else 0 and the field's bytes.
    void FillKey(const uint8_t* recordBuffer, uint8_t* key) const;
    // The way back for the first columnCount columns of key: each field's
    // null bit and bytes in recordBuffer as FillKey read them (a NULL
    // column's bytes zeroed); the other fields are left as they are.
    void FillRecord(const uint8_t* key, int32_t columnCount, uint8_t* recordBuffer) const;
    // The bytes the first columnCount columns take at the key's start.
    int32_t LeadingColumnsSize(int32_t columnCount) const;

    // Orders two keys over the first CompareCount columns: -1, 0 or 1. NULL
    // equals NULL and sorts before every value; a descending column turns
    // its result round. Text compares through the engine collation.
    int32_t CompareKeys(const uint8_t* key1, const uint8_t* key2) const;

    // True when a comparison looks at one column stored as a 32-bit integer
    // (Int32, Date, Time) at the key's start: node searches then order keys
    // with CompareInt32Keys, without a call per comparison.
    bool IsSingleInt32Key() const;
    // CompareKeys for such keys (descending: the column's flag).
    static int32_t CompareInt32Keys(const uint8_t* key1, const uint8_t* key2, bool descending)
    {
        int32_t result;
        if (key1[0] != 0 || key2[0] != 0) {
            result = (key1[0] != 0 && key2[0] != 0) ? 0 : (key1[0] != 0 ? -1 : 1);
        } else {
            int32_t x, y;
            std::memcpy(&x, key1 + 1, sizeof x);
            std::memcpy(&y, key2 + 1, sizeof y);
            if constexpr (std::endian::native == std::endian::big) {
                x = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(x)));
                y = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(y)));
            }
            result = x < y ? -1 : (y < x ? 1 : 0);
        }
        return descending ? -result : result;
    }

    static bool RefEquals(const uint8_t* ref1, const uint8_t* ref2, int32_t length);
};

struct TRUVKeyPathLevel {
    int32_t PageNo = 0;
    int32_t ItemNo = 0;
    int32_t ItemCount = 0;
};

// The route to one entry: at every level from the root (level 0) the page,
// the item taken in it and the page's item count at that time.
class TRUVKeyPath {
public:
    static constexpr int32_t MaxLevels = 32;

    std::array<TRUVKeyPathLevel, MaxLevels> Levels{};
    int32_t Count = 0;    // levels filled
    int32_t Current = 0;  // the level the next Push writes

    void Clear() { Count = Current = 0; }
    // Writes level Current, then moves Current and Count on. A path deeper
    // than MaxLevels raises 20029 (a damaged index: a sound tree of this
    // engine never gets that deep).
    void Push(int32_t pageNo, int32_t itemNo, int32_t itemCount);
    void Pop();
    void LevelUp() { --Current; }
    void LevelDown() { ++Current; }
    // Page number of level Current (std::out_of_range outside the levels).
    int32_t CurrentPageNo() const;
    const TRUVKeyPathLevel& Level(int32_t level) const;
    TRUVKeyPathLevel& Level(int32_t level);
    bool ContainsPage(int32_t pageNo) const;

    // Order of two paths of one tree: different depths raise 20051, a level
    // with different pages 20052; the first level whose items differ
    // decides.
    static int32_t ComparePaths(const TRUVKeyPath& a, const TRUVKeyPath& b);

    // Approximate place of the entry in the index, in [0, 1).
    double RelativePosition() const;
};

}  // namespace ruv

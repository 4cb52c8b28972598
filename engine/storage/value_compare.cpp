// Same-type comparison of stored values.
#include "engine/storage/value_compare.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/extended_float.h"
#include "engine/collation/collation.h"

#include <cstring>

namespace ruv {

namespace {

// Ranks two stored values that share one base type. Both entry points first split text from the
// rest: text gets its length bounded and goes to the collation functions, while other types go
// through one switch that loads little-endian fields and ranks them with the three-way helper. The
// entry points differ in the unit of their text limit, characters in one and bytes in the other.
// One type tag governs both pointers, so the caller must bring both sides to the same type first.
template <typename T>
int32_t Order(T left, T right)
{
    // Comparing instead of subtracting avoids overflow at the extremes: INT32_MIN against 1 gives
    // -1. When a float is NaN both tests are false, so the result is 0.
    return left < right ? -1 : (right < left ? 1 : 0);
}

int32_t AnsiLength(const uint8_t* text, int32_t maxBytes)
{
    // Without a limit the terminator must be there, because nothing else stops the scan.
    if (maxBytes < 0)
        return static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(text)));
    const void* end = std::memchr(text, 0, static_cast<size_t>(maxBytes));
    // With "abc" and its terminator, a limit of 10 gives 3 and a limit of 2 gives 2.
    return end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - text) : maxBytes;
}

int32_t CompareAnsi(const uint8_t* left, int32_t leftLength, const uint8_t* right, int32_t rightLength,
                    bool caseInsensitive)
{
    return CompareTextA(reinterpret_cast<const char*>(left), leftLength, reinterpret_cast<const char*>(right),
                        rightLength, caseInsensitive);
}

int32_t CompareWide(const uint8_t* left, const uint8_t* right, int32_t maxBytes, bool caseInsensitive)
{
    // The collation call counts two-byte characters, so the byte limit is halved and an odd last
    // byte is dropped: 7 bytes allow 3 characters. A negative limit stays -1.
    return CompareStoredTextW(left, right, maxBytes < 0 ? -1 : maxBytes / 2, caseInsensitive);
}

int32_t CompareNonText(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type)
{
    switch (type) {
    case BaseType::Int8:
        // The cast matters: byte 0xFF must rank as -1, below 0, and not as 255.
        return Order(static_cast<int8_t>(left[0]), static_cast<int8_t>(right[0]));
    case BaseType::UInt8:
        return Order(left[0], right[0]);
    case BaseType::Int16:
        return Order(LoadInt16LE(left), LoadInt16LE(right));
    case BaseType::UInt16:
        return Order(LoadUInt16LE(left), LoadUInt16LE(right));
    case BaseType::Int32:
    case BaseType::Date:
    case BaseType::Time:
        return Order(LoadInt32LE(left), LoadInt32LE(right));
    case BaseType::UInt32:
        return Order(LoadUInt32LE(left), LoadUInt32LE(right));
    case BaseType::Int64:
        return Order(LoadInt64LE(left), LoadInt64LE(right));
    case BaseType::Single:
        return Order(LoadFloatLE(left), LoadFloatLE(right));
    case BaseType::Double:
    case BaseType::Currency:  // record buffers hold the amount as a double
        return Order(LoadDoubleLE(left), LoadDoubleLE(right));
    case BaseType::Extended:
        return CompareExtended(left, right);
    case BaseType::DateTime: {
        const int32_t byDay = Order(LoadInt32LE(left), LoadInt32LE(right));
        // The second field breaks ties within the same day.
        return byDay != 0 ? byDay : Order(LoadInt32LE(left + 4), LoadInt32LE(right + 4));
    }
    case BaseType::Boolean:
        // Both sides are reduced to zero or nonzero first, so 1 and 0xFFFF compare equal.
        return Order(LoadUInt16LE(left) != 0, LoadUInt16LE(right) != 0);
    default:
        throw ERUVException::Fmt(30047, "Unknown DataType: '%s'", BaseTypeToSQLName(type).c_str());
    }
}

}  // namespace

int32_t CompareStoredValues(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type, bool caseInsensitive,
                            int32_t length)
{
    if (IsTextBaseType(type)) {
        // A text shorter than the partial length compares as a whole: the
        // bytes after its terminator are not part of it.
        if (IsWideBaseType(type)) {
            // CompareWide takes bytes and halves them again: length 5 becomes 10 here and 5
            // characters there.
            const int32_t maxBytes = length < 0 ? -1 : 2 * length;
            return CompareWide(left, right, maxBytes, caseInsensitive);
        }
        return CompareAnsi(left, AnsiLength(left, length), right, AnsiLength(right, length), caseInsensitive);
    }
    return CompareNonText(left, right, type);
}

int32_t CompareStoredValuesInSlot(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type,
                                  bool caseInsensitive, int32_t maxBytes)
{
    if (IsTextBaseType(type)) {
        if (IsWideBaseType(type))
            return CompareWide(left, right, maxBytes, caseInsensitive);
        return CompareAnsi(left, AnsiLength(left, maxBytes), right, AnsiLength(right, maxBytes), caseInsensitive);
    }
    return CompareNonText(left, right, type);
}

}  // namespace ruv

// Same-type comparison of stored values.
#include "engine/storage/value_compare.h"

#include "engine/base/byte_order.h"
#include "engine/base/errors.h"
#include "engine/base/extended_float.h"
#include "engine/collation/collation.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

namespace ruv {

namespace {

template <typename T>
int32_t Order(T left, T right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

int32_t AnsiLength(const uint8_t* text, int32_t maxBytes)
{
    if (maxBytes < 0)
        return static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(text)));
    const void* end = std::memchr(text, 0, static_cast<size_t>(maxBytes));
    return end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - text) : maxBytes;
}

// A wide text in its stored bytes as whole code units: up to its terminator
// and never past maxBytes bytes (negative: no limit; a unit counts only when
// both its bytes lie inside the limit). A stored slot may sit at an odd
// address while the collation wants whole code units, so such a text is
// copied out in the same pass that finds its length.
class WideText {
public:
    WideText(const uint8_t* bytes, int32_t maxBytes)
    {
        const int32_t limit = maxBytes < 0 ? INT32_MAX : maxBytes / 2;
        int32_t units = 0;
        if (reinterpret_cast<uintptr_t>(bytes) % alignof(char16_t) == 0) {
            const char16_t* text = reinterpret_cast<const char16_t*>(bytes);
            while (units < limit && text[units] != 0)
                ++units;
            text_ = text;
            units_ = units;
            return;
        }
        char16_t* copy = inline_.data();
        const int32_t inlineLimit = std::min<int32_t>(limit, static_cast<int32_t>(inline_.size()) - 1);
        if (maxBytes >= 0) {
            // Four units a step while all four lie inside the slot and none
            // of them is the terminator (a 16-bit lane is zero exactly when
            // subtracting 1 from it borrows into its top bit while the lane
            // itself has the top bit clear).
            constexpr uint64_t kLaneOnes = 0x0001000100010001ULL;
            constexpr uint64_t kLaneTops = 0x8000800080008000ULL;
            while (units + 4 <= inlineLimit) {
                const uint64_t word = LoadUInt64LE(bytes + 2 * units);
                if (((word - kLaneOnes) & ~word & kLaneTops) != 0)
                    break;
                copy[units] = static_cast<char16_t>(word);
                copy[units + 1] = static_cast<char16_t>(word >> 16);
                copy[units + 2] = static_cast<char16_t>(word >> 32);
                copy[units + 3] = static_cast<char16_t>(word >> 48);
                units += 4;
            }
        }
        for (;;) {
            if (units == inlineLimit)
                break;
            const uint16_t unit = LoadUInt16LE(bytes + 2 * units);
            if (unit == 0)
                break;
            copy[units++] = static_cast<char16_t>(unit);
        }
        if (units == inlineLimit && units < limit && LoadUInt16LE(bytes + 2 * units) != 0) {
            // Longer than the inline room: count the rest, then copy it all.
            while (units < limit && LoadUInt16LE(bytes + 2 * units) != 0)
                ++units;
            long_.resize(static_cast<size_t>(units) + 1);
            copy = long_.data();
            for (int32_t i = 0; i < units; ++i)
                copy[i] = static_cast<char16_t>(LoadUInt16LE(bytes + 2 * i));
        }
        copy[units] = 0;
        text_ = copy;
        units_ = units;
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;
    const char16_t* Get() const { return text_; }
    int32_t Units() const { return units_; }

private:
    const char16_t* text_ = nullptr;
    int32_t units_ = 0;
    std::array<char16_t, 256> inline_;  // texts of the usual widths, without a heap block
    std::vector<char16_t> long_;
};

int32_t CompareAnsi(const uint8_t* left, int32_t leftLength, const uint8_t* right, int32_t rightLength,
                    bool caseInsensitive)
{
    return CompareTextA(reinterpret_cast<const char*>(left), leftLength, reinterpret_cast<const char*>(right),
                        rightLength, caseInsensitive);
}

int32_t CompareWide(const uint8_t* left, const uint8_t* right, int32_t maxBytes, bool caseInsensitive)
{
    const WideText a(left, maxBytes);
    const WideText b(right, maxBytes);
    return CompareTextW(a.Get(), a.Units(), b.Get(), b.Units(), caseInsensitive);
}

int32_t CompareNonText(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type)
{
    switch (type) {
    case BaseType::Int8:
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
        return byDay != 0 ? byDay : Order(LoadInt32LE(left + 4), LoadInt32LE(right + 4));
    }
    case BaseType::Boolean:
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

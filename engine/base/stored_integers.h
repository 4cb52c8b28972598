// The integer base types in their stored forms: the range each can hold and
// the little-endian bytes of a value of each width. Conversion, arithmetic
// and sequences of the engine core share these, so that a type's range is
// written down once. Date and Time travel as int32 day and millisecond
// counts and are read the same way.
#pragma once

#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"

#include <cstdint>

namespace ruv {

struct TRUVIntegerRange {
    int64_t Low;
    int64_t High;
};

// The values an integer base type holds; int64's whole range for Int64 and
// every type that is not an integer type.
inline TRUVIntegerRange IntegerTypeRange(TRUVBaseFieldType type)
{
    switch (type) {
    case BaseType::Int8: return {INT8_MIN, INT8_MAX};
    case BaseType::UInt8: return {0, UINT8_MAX};
    case BaseType::Int16: return {INT16_MIN, INT16_MAX};
    case BaseType::UInt16: return {0, UINT16_MAX};
    case BaseType::Int32: return {INT32_MIN, INT32_MAX};
    case BaseType::UInt32: return {0, UINT32_MAX};
    default: return {INT64_MIN, INT64_MAX};
    }
}

// The value stored at bytes in the form of type (an integer type, Date or
// Time; anything else is read as int64).
inline int64_t LoadStoredInteger(const uint8_t* bytes, TRUVBaseFieldType type)
{
    switch (type) {
    case BaseType::Int8: return static_cast<int8_t>(bytes[0]);
    case BaseType::UInt8: return bytes[0];
    case BaseType::Int16: return LoadInt16LE(bytes);
    case BaseType::UInt16: return LoadUInt16LE(bytes);
    case BaseType::Int32:
    case BaseType::Date:
    case BaseType::Time: return LoadInt32LE(bytes);
    case BaseType::UInt32: return LoadUInt32LE(bytes);
    default: return LoadInt64LE(bytes);
    }
}

// Stores the low bytes of value in the width of type; the caller has checked
// the range, or wants the value wrapped to the width.
inline void StoreStoredInteger(uint8_t* bytes, TRUVBaseFieldType type, int64_t value)
{
    switch (type) {
    case BaseType::Int8:
    case BaseType::UInt8: bytes[0] = static_cast<uint8_t>(value); break;
    case BaseType::Int16:
    case BaseType::UInt16: StoreUInt16LE(bytes, static_cast<uint16_t>(value)); break;
    case BaseType::Int32:
    case BaseType::UInt32:
    case BaseType::Date:
    case BaseType::Time: StoreUInt32LE(bytes, static_cast<uint32_t>(value)); break;
    default: StoreInt64LE(bytes, value); break;
    }
}

}  // namespace ruv

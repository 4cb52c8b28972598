// How the engine orders two values of any base types and which type two
// values meet in. Expression nodes, joins, grouping, constraint checks and
// the B-tree all order values through CompareBuffers / CompareValueBuffers;
// the arithmetic of TRUVVariant (variant.h) uses the same common type.
#pragma once

#include "engine/base/data_types.h"

#include <cstdint>

namespace ruv {

// Comparison result codes.
constexpr uint8_t CompareEqual = 0;
constexpr uint8_t CompareLess = 1;
constexpr uint8_t CompareGreater = 2;
constexpr uint8_t CompareLeftNull = 3;
constexpr uint8_t CompareRightNull = 4;
constexpr uint8_t CompareBothNull = 5;

// The locale argument the engine passes (the user default locale); text
// order itself comes from the engine collation service.
constexpr int32_t UserDefaultLocale = 0x0400;

// The base type two values are combined or compared in; 0 when they have
// none. Not symmetric: Currency on the left meets another number in that
// number's type, a number on the left meets Currency in Currency.
TRUVBaseFieldType CommonBaseType(TRUVBaseFieldType left, TRUVBaseFieldType right);
// The same for declared types: the left type when the common base type is
// the left's, else the right when it is the right's, else the first advanced
// type of the common base type.
TRUVAdvancedFieldType CommonAdvancedType(TRUVAdvancedFieldType left, TRUVAdvancedFieldType right);

// Maps a code 3, 4, 5 to 1, 2, 0 (a null orders below every value).
uint8_t WithoutNullCodes(uint8_t code);

// Compares two values in stored form; returns a code 0-5. Values of
// different types are first converted to CommonBaseType (30044 when there is
// none; 30051/30052 when a conversion fails). length = characters of text
// compared (-1: up to the terminator). A missing buffer of a non-null side
// raises 30140; BLOB, Bytes and VarBytes raise 30047.
uint8_t CompareBuffers(const void* data1, const void* data2, TRUVBaseFieldType type1, TRUVBaseFieldType type2,
                       bool null1, bool null2, int32_t length, bool caseInsensitive,
                       int32_t locale = UserDefaultLocale);

// CompareBuffers reduced to -1, 0, 1 with nulls first.
int32_t CompareValueBuffers(const void* data1, const void* data2, TRUVBaseFieldType type1, TRUVBaseFieldType type2,
                            bool null1, bool null2, int32_t length, bool caseInsensitive,
                            int32_t locale = UserDefaultLocale);

}  // namespace ruv

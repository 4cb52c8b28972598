// Ordering of two stored values of the same base type: the last step of the
// engine's value comparison (after NULLs are settled and both sides have a
// common type) and the column comparison of index keys. Text goes through
// the engine collation; numbers, dates and Booleans compare by value.
#pragma once

#include "engine/base/data_types.h"

#include <cstdint>

namespace ruv {

// Compares two values in their stored byte form (little-endian, unaligned
// allowed), both of base type `type`: -1, 0 or 1.
// Text (1-4, 19, 20): the first `length` characters of both, or the whole
// text when it is shorter (-1 = up to the terminator); case ignored when
// caseInsensitive. Floats are equal when
// neither is less; Date and Time as signed int32; DateTime by day, then
// milliseconds; Boolean false before true; Currency (stored as an
// IEEE double holding the amount) by value, like Double.
// BLOB, Bytes and VarBytes (and unknown types) raise 30047.
int32_t CompareStoredValues(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type, bool caseInsensitive,
                            int32_t length = -1);

// The same, but text is read only up to its terminator and never past
// maxBytes bytes, so a value in a fixed-size slot (a key column) cannot be
// read beyond its slot even when it lacks its terminator.
int32_t CompareStoredValuesInSlot(const uint8_t* left, const uint8_t* right, TRUVBaseFieldType type,
                                  bool caseInsensitive, int32_t maxBytes);

}  // namespace ruv

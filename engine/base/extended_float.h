// The 80-bit x87 extended float, the stored form of base type 14 (10 bytes:
// 64-bit significand with an explicit integer bit, then sign and 15-bit
// exponent with bias 16383, little-endian). The engine converts it by hand so
// that nothing depends on the compiler's long double.
#pragma once

#include <cstdint>

namespace ruv {

constexpr int ExtendedSize = 10;

// The double nearest to a stored extended value (ties to even). Values past
// the double range become infinities, tiny ones zero or subnormal; NaN stays
// NaN.
double ExtendedToDouble(const uint8_t* bytes);

// The exact extended form of a double (every double is representable).
void DoubleToExtended(double value, uint8_t* bytes);

// Orders two stored extended values exactly by their numeric value, without
// rounding to double: -1, 0 or 1. +0 and -0 are equal; a NaN compares equal
// to everything, as "neither less nor greater" does for floats.
int32_t CompareExtended(const uint8_t* left, const uint8_t* right);

}  // namespace ruv

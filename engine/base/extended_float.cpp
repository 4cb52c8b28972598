// Hand conversion of the x87 80-bit extended format. Exact where the format
// allows it: double to extended never rounds, extended to double rounds once
// to nearest even, comparison never rounds.
#include "engine/base/extended_float.h"

#include "engine/base/byte_order.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace ruv {

namespace {

constexpr int kExponentBias = 16383;
constexpr uint16_t kMaxExponent = 0x7FFF;
constexpr uint64_t kIntegerBit = 0x8000000000000000ull;

struct Extended {
    bool negative;
    uint16_t exponent;  // biased, 15 bits
    uint64_t significand;
};

Extended Unpack(const uint8_t* bytes)
{
    const uint16_t top = LoadUInt16LE(bytes + 8);
    return Extended{(top & 0x8000) != 0, static_cast<uint16_t>(top & kMaxExponent), LoadUInt64LE(bytes)};
}

void Pack(const Extended& value, uint8_t* bytes)
{
    StoreUInt64LE(bytes, value.significand);
    StoreUInt16LE(bytes + 8, static_cast<uint16_t>((value.negative ? 0x8000 : 0) | value.exponent));
}

bool IsNaN(const Extended& value)
{
    return value.exponent == kMaxExponent && (value.significand << 1) != 0;
}

// Shifts right by shift (1..64) rounding to nearest, ties to even.
uint64_t ShiftRightRounded(uint64_t value, int shift)
{
    if (shift >= 65)
        return 0;
    if (shift == 64)
        return value > kIntegerBit ? 1 : 0;  // exactly half rounds to even 0
    const uint64_t kept = value >> shift;
    const uint64_t rest = value & ((uint64_t{1} << shift) - 1);
    const uint64_t half = uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1)))
        return kept + 1;
    return kept;
}

}  // namespace

double ExtendedToDouble(const uint8_t* bytes)
{
    const Extended value = Unpack(bytes);
    const double sign = value.negative ? -1.0 : 1.0;
    if (value.exponent == kMaxExponent)
        return IsNaN(value) ? std::numeric_limits<double>::quiet_NaN()
                            : sign * std::numeric_limits<double>::infinity();
    if (value.significand == 0)
        return sign * 0.0;
    // value = significand * 2^scale
    const int scale = (value.exponent == 0 ? 1 : value.exponent) - kExponentBias - 63;
    constexpr int kSmallestScale = -1074;  // weight of the least subnormal double
    const int top = 63 - std::countl_zero(value.significand);
    // A normal result (or one on the subnormal grid already) is rounded only
    // when the significand becomes a double; scaling by 2^scale is exact.
    if (top + scale >= -1022 || scale >= kSmallestScale)
        return sign * std::ldexp(static_cast<double>(value.significand), scale);
    const uint64_t rounded = ShiftRightRounded(value.significand, kSmallestScale - scale);
    return sign * std::ldexp(static_cast<double>(rounded), kSmallestScale);
}

void DoubleToExtended(double value, uint8_t* bytes)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    Extended result{negative, 0, 0};
    if (exponent == 0x7FF) {
        result.exponent = kMaxExponent;
        result.significand = kIntegerBit | (fraction << 11);
        if (fraction != 0)
            result.significand |= uint64_t{1} << 62;  // keep NaNs quiet
    } else if (exponent == 0) {
        if (fraction != 0) {
            const int top = 63 - std::countl_zero(fraction);  // value = fraction * 2^-1074
            result.significand = fraction << (63 - top);
            result.exponent = static_cast<uint16_t>(top - 1074 + kExponentBias);
        }
    } else {
        result.exponent = static_cast<uint16_t>(exponent - 1023 + kExponentBias);
        result.significand = kIntegerBit | (fraction << 11);
    }
    Pack(result, bytes);
}

int32_t CompareExtended(const uint8_t* left, const uint8_t* right)
{
    const Extended a = Unpack(left);
    const Extended b = Unpack(right);
    if (IsNaN(a) || IsNaN(b))
        return 0;
    const bool aZero = a.significand == 0;
    const bool bZero = b.significand == 0;
    if (aZero && bZero)
        return 0;
    // -1 for negative, 0 for zero, 1 for positive
    const int aSign = aZero ? 0 : (a.negative ? -1 : 1);
    const int bSign = bZero ? 0 : (b.negative ? -1 : 1);
    if (aSign != bSign)
        return aSign < bSign ? -1 : 1;
    // Same sign, both non-zero: compare magnitudes in normalised form.
    auto normalise = [](const Extended& x, int64_t& exponent, uint64_t& significand) {
        const int shift = std::countl_zero(x.significand);
        exponent = static_cast<int64_t>(x.exponent == 0 ? 1 : x.exponent) - shift;
        significand = x.significand << shift;
    };
    int64_t aExponent, bExponent;
    uint64_t aSignificand, bSignificand;
    normalise(a, aExponent, aSignificand);
    normalise(b, bExponent, bSignificand);
    int magnitude = 0;
    if (aExponent != bExponent)
        magnitude = aExponent < bExponent ? -1 : 1;
    else if (aSignificand != bSignificand)
        magnitude = aSignificand < bSignificand ? -1 : 1;
    return aSign > 0 ? magnitude : -magnitude;
}

}  // namespace ruv

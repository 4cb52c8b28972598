// Small byte and word routines shared by the engine's hashes, ciphers and
// random generators: the two table-driven CRCs, the seed mixer, the clock
// seed, buffer XOR, line wrapping and word rotation / byte reversal.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ruv {

// Reflected CRC-32 (table of polynomial 0xEDB88320) from crc over size bytes.
// No inversion at either end: the caller chooses the seed and any finishing.
// A null buffer or size <= 0 returns crc unchanged.
uint32_t Crc32Update(uint32_t crc, const void* buffer, int64_t size);

// Reflected CRC-16/ARC (table of polynomial 0xA001), same rules as Crc32Update.
uint16_t Crc16Update(uint16_t crc, const void* buffer, int64_t size);

// For each byte: XOR the low 8 bits of the seed into it, step the seed with
// seed * 134775813 + 1 and replace the byte with the top 8 bits of the new
// seed. Returns the final seed. On a zeroed buffer this is the output of that
// linear congruential generator.
int32_t MixSeedIntoBuffer(int32_t seed, void* buffer, int64_t size);

// Milliseconds since UTC midnight XOR the low and the high halves of the
// monotonic nanosecond counter. A seed that changes from call to call; it is
// not a source of secret randomness (see os_random.h for that).
int32_t ClockSeed();

// dest[i] = a[i] ^ b[i] for i < size; dest may be a or b.
void XorInto(const void* a, const void* b, size_t size, void* dest);

// CR LF after every full piece of width characters, none after a shorter final
// piece. width <= 0 or a text no longer than width: unchanged.
std::string WrapLines(std::string_view text, int width);

// The text without any CR or LF.
std::string StripLineBreaks(std::string_view text);

inline uint32_t RotateLeft32(uint32_t value, int bits) { return std::rotl(value, bits); }
inline uint32_t RotateRight32(uint32_t value, int bits) { return std::rotr(value, bits); }
inline uint32_t SwapBytes32(uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}
// Reverses the byte order of each of count words in place.
void SwapBytes32(uint32_t* words, size_t count);

}  // namespace ruv

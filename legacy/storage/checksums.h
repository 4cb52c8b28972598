// The two checksum kinds of the older engine's container header and pages,
// stored as one byte beside the value: kind 0 is the XOR of the buffer's
// whole little-endian 32-bit words, kind 1 the CRC-16/ARC of every byte.
// Any other kind computes 0 and always checks.
#pragma once

#include <cstdint>

namespace ruv::legacy {

constexpr uint8_t kChecksumXor32 = 0;
constexpr uint8_t kChecksumCrc16 = 1;

// The checksum of size bytes (size <= 0: no bytes) of the given kind.
int32_t CalcChecksum(const void* buffer, int64_t size, uint8_t kind);

// Whether stored is the checksum of the bytes. Kind 1 compares the full 32
// bits, so a stored value with any upper bit set never matches; other kinds
// than 0 and 1 always match.
bool CheckChecksum(const void* buffer, int64_t size, uint8_t kind, int32_t stored);

}  // namespace ruv::legacy

// Word loads and stores in a fixed byte order, and byte-wise XOR, shared by
// the cipher cores, the engine's ciphers and hashes and the cipher
// components. Blocks are never reinterpreted through pointer casts: every
// cipher states its byte order and reads its words with these helpers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

inline std::uint32_t loadBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
         (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

inline void storeBigEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v >> 24);
  p[1] = std::uint8_t(v >> 16);
  p[2] = std::uint8_t(v >> 8);
  p[3] = std::uint8_t(v);
}

inline std::uint32_t loadLittleEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) |
         (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

inline void storeLittleEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
  p[2] = std::uint8_t(v >> 16);
  p[3] = std::uint8_t(v >> 24);
}

inline std::uint16_t loadLittleEndian16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | (p[1] << 8));
}

inline void storeLittleEndian16(std::uint8_t* p, std::uint16_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}

// out[i] = a[i] ^ b[i] for i < count; out may be a or b.
inline void xorBytes(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) out[i] = std::uint8_t(a[i] ^ b[i]);
}

}  // namespace ruv::cores

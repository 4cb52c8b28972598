// Twofish (Schneier et al., AES finalist): 16 rounds on 128-bit blocks read
// as four little-endian words, keys of 16, 24 or 32 bytes.
//
// Shared by the engine's Twofish cipher and the Twofish cipher component;
// both round other key lengths up to the next standard size by zero padding
// before calling setKey(). The key-independent q-permutation and MDS tables
// are built once for the whole program; the key-dependent S-boxes are folded
// with them into four 256-entry tables per key.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Twofish {
 public:
  static constexpr std::size_t kBlockSize = 16;

  Twofish() = default;
  ~Twofish();
  Twofish(const Twofish&) = delete;
  Twofish& operator=(const Twofish&) = delete;

  // Size must be 16, 24 or 32 bytes, else std::invalid_argument and the
  // object is left wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint32_t subkeys_[40] = {};
  std::uint32_t sboxes_[4][256] = {};
  std::uint32_t g0(std::uint32_t x) const;
  std::uint32_t g1(std::uint32_t x) const;
};

}  // namespace ruv::cores

// Serpent (Anderson, Biham, Knudsen; AES finalist): 32 rounds on 128-bit
// blocks read as four little-endian words, keys of 16, 24 or 32 bytes (keys
// given in little-endian word order, as in the submission's bitslice form).
//
// Used by the Serpent cipher component; shorter keys are padded by the
// standard rule (a single 1 bit after the key) inside setKey().
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Serpent {
 public:
  static constexpr std::size_t kBlockSize = 16;

  Serpent() = default;
  ~Serpent();
  Serpent(const Serpent&) = delete;
  Serpent& operator=(const Serpent&) = delete;

  // keyBits is 1 to 256. Only keyBits / 8 whole bytes are read; bits of a
  // partial last byte count as zero. Below 256 bits, bit number keyBits
  // (bit 0 = lowest bit of the first little-endian key word) is set and all
  // higher bits are zero. Out of range: std::invalid_argument, object wiped.
  void setKey(const std::uint8_t* key, std::size_t keyBits);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint32_t roundKeys_[132] = {};
};

}  // namespace ruv::cores

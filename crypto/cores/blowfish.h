// Blowfish (Schneier, 1993): 16 rounds on 64-bit blocks read as two
// big-endian words, keys of 1 to 56 bytes used cyclically.
//
// Shared by the engine's Blowfish cipher and the Blowfish cipher component,
// which both hand over exactly the key bytes they use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cores/chaining.h"

namespace ruv::cores {

class Blowfish : public HalvesRuns<Blowfish> {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMaxKeySize = 56;

  Blowfish() = default;
  ~Blowfish();
  Blowfish(const Blowfish&) = delete;
  Blowfish& operator=(const Blowfish&) = delete;

  // The standard key schedule (521 encipherments). Size must be 1 to 56
  // bytes, else std::invalid_argument and the object is left wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  // One block as its two big-endian halves, in place. Whole runs of blocks:
  // encryptBlocks, cbcEncrypt, ... of HalvesRuns (chaining.h).
  void encryptHalves(std::uint32_t& left, std::uint32_t& right) const { encryptWords(left, right); }
  void decryptHalves(std::uint32_t& left, std::uint32_t& right) const;

  void wipe() noexcept;

 private:
  std::uint32_t p_[18] = {};
  std::uint32_t s_[4][256] = {};
  std::uint32_t round(std::uint32_t x) const;
  void encryptWords(std::uint32_t& left, std::uint32_t& right) const;
};

extern template class HalvesRuns<Blowfish>;

}  // namespace ruv::cores

// DES (FIPS 46-3) and its triple encrypt-decrypt-encrypt composition.
//
// Shared by the engine's DES family and the DES and 3DES cipher components;
// each caller decides how the user's key bytes become the 8-byte keys given
// here. Parity bits are ignored. Blocks are 64-bit big-endian values as in the
// standard's test data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cores/chaining.h"

namespace ruv::cores {

class Des : public HalvesRuns<Des> {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kKeySize = 8;

  Des() = default;
  ~Des();
  Des(const Des&) = delete;
  Des& operator=(const Des&) = delete;

  // Builds the 16 round subkeys from exactly 8 key bytes.
  void setKey(const std::uint8_t* key);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // One block as its two big-endian halves, in place. Whole runs of blocks:
  // encryptBlocks, cbcEncrypt, ... of HalvesRuns (chaining.h).
  void encryptHalves(std::uint32_t& left, std::uint32_t& right) const;
  void decryptHalves(std::uint32_t& left, std::uint32_t& right) const;

  // The parts of a block's coding, for compositions that skip the final and
  // initial permutations between their layers (they cancel): the initial
  // permutation, the sixteen rounds (leaving the halves exchanged, as the
  // final permutation takes them) and the final permutation.
  static void initialPermutation(std::uint32_t& left, std::uint32_t& right);
  void rounds(std::uint32_t& left, std::uint32_t& right, bool decrypt) const;
  static void finalPermutation(std::uint32_t& left, std::uint32_t& right);

  void wipe() noexcept;

 private:
  // Per round the eight 6-bit S-box inputs of the subkey in two words: the
  // even-numbered boxes' groups at bits 26, 18, 10 and 2 of the first, the
  // odd-numbered ones' of the second (see rounds()).
  std::uint32_t subkeys_[16][2] = {};
  template <bool Decrypt>
  void runRounds(std::uint32_t& left, std::uint32_t& right) const;
};

// E(K3, D(K2, E(K1, x))) and its inverse D(K1, E(K2, D(K3, x))). Two-key
// forms pass K1 again as K3.
class TripleDes : public HalvesRuns<TripleDes> {
 public:
  static constexpr std::size_t kBlockSize = 8;

  TripleDes() = default;
  TripleDes(const TripleDes&) = delete;
  TripleDes& operator=(const TripleDes&) = delete;

  // Each key is exactly 8 bytes.
  void setKeys(const std::uint8_t* key1, const std::uint8_t* key2, const std::uint8_t* key3);

  // REQUIRES: setKeys(). In and out may be the same buffer.
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void encryptHalves(std::uint32_t& left, std::uint32_t& right) const;
  void decryptHalves(std::uint32_t& left, std::uint32_t& right) const;

  void wipe() noexcept;

 private:
  Des first_, second_, third_;
};

extern template class HalvesRuns<Des>;

extern template class HalvesRuns<TripleDes>;

}  // namespace ruv::cores

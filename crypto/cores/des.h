// DES (FIPS 46-3) and its triple encrypt-decrypt-encrypt composition.
//
// Shared by the engine's DES family and the DES and 3DES cipher components;
// each caller decides how the user's key bytes become the 8-byte keys given
// here. Parity bits are ignored. Blocks are 64-bit big-endian values as in the
// standard's test data.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Des {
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

  void wipe() noexcept;

 private:
  // Round subkeys as eight 6-bit groups per round, the S-box inputs' order.
  std::uint8_t subkeys_[16][8] = {};
  void crypt(const std::uint8_t* in, std::uint8_t* out, bool decrypt) const;
};

// E(K3, D(K2, E(K1, x))) and its inverse D(K1, E(K2, D(K3, x))). Two-key
// forms pass K1 again as K3.
class TripleDes {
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

  void wipe() noexcept;

 private:
  Des first_, second_, third_;
};

}  // namespace ruv::cores

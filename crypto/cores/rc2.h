// RC2 (RFC 2268): 64-bit blocks of four little-endian 16-bit words, keys of
// 1 to 128 bytes and an effective key length of 1 to 1024 bits.
//
// Used by the RC2 cipher component, which always asks for 1024 effective
// bits; other effective lengths exist for the RFC's own test values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Rc2 {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMaxKeySize = 128;

  Rc2() = default;
  ~Rc2();
  Rc2(const Rc2&) = delete;
  Rc2& operator=(const Rc2&) = delete;

  // The RFC 2268 key expansion. Size 1..128 bytes and effectiveBits 1..1024,
  // else std::invalid_argument and the object is left wiped.
  void setKey(const std::uint8_t* key, std::size_t size, unsigned effectiveBits = 1024);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint16_t subkeys_[64] = {};
};

}  // namespace ruv::cores

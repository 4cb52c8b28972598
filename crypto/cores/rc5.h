// RC5-32/12/b (Rivest; RFC 2040) and RC6-32/20/b (Rivest et al., AES
// finalist): 32-bit words, keys of 0 to 256 bytes read as little-endian words.
//
// Used by the RC5 and RC6 cipher components. Both share the key mixing with
// the magic constants P32 and Q32, so they live together.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Rc5 {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMaxKeySize = 256;
  static constexpr int kRounds = 12;

  Rc5() = default;
  ~Rc5();
  Rc5(const Rc5&) = delete;
  Rc5& operator=(const Rc5&) = delete;

  // Size 0..256 bytes, else std::invalid_argument and the object is wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // One block of two little-endian words; in and out may be the same buffer.
  // REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint32_t subkeys_[2 * kRounds + 2] = {};
};

class Rc6 {
 public:
  static constexpr std::size_t kBlockSize = 16;
  static constexpr std::size_t kMaxKeySize = 256;
  static constexpr int kRounds = 20;

  Rc6() = default;
  ~Rc6();
  Rc6(const Rc6&) = delete;
  Rc6& operator=(const Rc6&) = delete;

  // Size 0..256 bytes, else std::invalid_argument and the object is wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // One block of four little-endian words; in and out may be the same
  // buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint32_t subkeys_[2 * kRounds + 4] = {};
};

}  // namespace ruv::cores

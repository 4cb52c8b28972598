// The Square block cipher (Daemen, Knudsen, Rijmen, 1997): 8 rounds on
// 128-bit blocks whose rows are the block's four 4-byte groups, 16-byte keys.
//
// Used by the engine's Square cipher class and by its Square-based hash,
// which keys the cipher with the running digest for every block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

class Square {
 public:
  static constexpr std::size_t kBlockSize = 16;
  static constexpr std::size_t kKeySize = 16;
  static constexpr int kRounds = 8;

  Square() = default;
  ~Square();
  Square(const Square&) = delete;
  Square& operator=(const Square&) = delete;

  // Expands a key of exactly 16 bytes into the nine round keys for
  // encipherment and, in reverse order, for decipherment. Any other size
  // throws std::invalid_argument and leaves the object wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // One block; in and out may be the same buffer. REQUIRES: setKey().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  void wipe() noexcept;

 private:
  std::uint8_t encryptKeys_[kRounds + 1][16] = {};
  std::uint8_t decryptKeys_[kRounds + 1][16] = {};
};

}  // namespace ruv::cores

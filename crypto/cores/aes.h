// AES (Rijndael with 128-bit blocks, FIPS 197): key expansion and the
// encipherment and decipherment of one block.
//
// This is the bare arithmetic shared by the engine's Rijndael cipher and the
// Rijndael cipher component; each of them pads or cuts the user's key to 16,
// 24 or 32 bytes by its own rules before calling setKey(). Decryption uses
// the equivalent inverse cipher (round keys passed through InvMixColumns).
// Namespace ruv::cores holds everything in crypto/cores: the block cipher
// cores, the SHA compression, the chaining loops, Base64 encoding, byte order
// and wiping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "crypto/cores/chaining.h"

namespace ruv::cores {

class Aes {
 public:
  static constexpr std::size_t kBlockSize = 16;

  Aes() = default;
  ~Aes();
  Aes(const Aes&) = delete;
  Aes& operator=(const Aes&) = delete;

  // Expands a 16-, 24- or 32-byte key (10, 12 or 14 rounds). Any other size
  // throws std::invalid_argument and leaves the object wiped.
  void setKey(const std::uint8_t* key, std::size_t size);

  // 10, 12 or 14 after setKey(); 0 when no key is set.
  int rounds() const { return rounds_; }

  // One block; in and out may be the same buffer.
  // REQUIRES: setKey() has succeeded since the last wipe().
  void encryptBlock(const std::uint8_t* in, std::uint8_t* out) const;
  void decryptBlock(const std::uint8_t* in, std::uint8_t* out) const;

  // count whole blocks one after another (ECB); in and out may be the same
  // buffer. Independent blocks go through the instructions eight at a time.
  void encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const;
  void decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const;

  // CBC (or the engine's CTS form, see ChainUpdate) over count whole blocks,
  // starting from the 16-byte chain and leaving the next chain value in it;
  // in and out may be the same buffer. The same bytes as cbcEncryptBlocks()
  // and cbcDecryptBlocks() of chaining.h with this core's one-block calls.
  void cbcEncrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  ChainUpdate update = ChainUpdate::kCipherText) const;
  void cbcDecrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                  ChainUpdate update = ChainUpdate::kCipherText) const;

  // Whether this key runs on the AES instructions (false when not keyed).
  bool usesInstructions() const { return instructions_; }

  // Overwrites both round-key schedules and forgets the round count.
  void wipe() noexcept;

 private:
  const std::uint8_t* encryptSchedule() const;
  const std::uint8_t* decryptSchedule() const;

  // Round keys as big-endian column words for the table code, or, on the
  // instructions, the same schedule stored in byte order.
  alignas(16) std::uint32_t encryptKeys_[60] = {};
  alignas(16) std::uint32_t decryptKeys_[60] = {};
  int rounds_ = 0;
  bool instructions_ = false;
};

}  // namespace ruv::cores

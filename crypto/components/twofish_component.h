// Twofish (16 rounds, little-endian block words) as a cipher component. A key
// counts as 128, 192 or 256 bits, whichever is the smallest not below its
// size in bits, zero padded. The key-independent tables are shared by all
// instances and fixed when the program is built, so they never need building
// at run time.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/twofish.h"

namespace ciphers {

class TTwofishComponent
    : public TCoreCipherComponent<TTwofishComponent, ruv::cores::Twofish, TBlockCipher128Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 6;
  static constexpr const char* kAlgorithmName = "Twofish";
  static constexpr std::int32_t kMaxKeySizeBits = 256;

  // The iterated 49-step test of the Twofish paper for 128-, 192-
  // and 256-bit keys.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

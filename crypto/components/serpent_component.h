// Serpent (32 rounds, bitslice form) as a cipher component. Keys below 256
// bits are padded by Serpent's own rule: a 1 bit right after the key.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/serpent.h"

namespace ciphers {

class TSerpentComponent
    : public TCoreCipherComponent<TSerpentComponent, ruv::cores::Serpent, TBlockCipher128Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 26;
  static constexpr const char* kAlgorithmName = "Serpent";
  static constexpr std::int32_t kMaxKeySizeBits = 256;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

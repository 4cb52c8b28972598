// Blowfish (16 rounds, big-endian block words) as a cipher component; keys of
// 8 to 448 bits are used cyclically by the standard key schedule.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/blowfish.h"

namespace ciphers {

class TBlowfishComponent
    : public TCoreCipherComponent<TBlowfishComponent, ruv::cores::Blowfish, TBlockCipher64Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 5;
  static constexpr const char* kAlgorithmName = "Blowfish";
  static constexpr std::int32_t kMaxKeySizeBits = 448;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

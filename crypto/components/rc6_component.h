// RC6-32/20/b (AES finalist) as a cipher component, keys up to 256 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/rc5.h"

namespace ciphers {

class TRC6Component : public TCoreCipherComponent<TRC6Component, ruv::cores::Rc6, TBlockCipher128Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 4;
  static constexpr const char* kAlgorithmName = "RC6";
  static constexpr std::int32_t kMaxKeySizeBits = 2048;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

// RC5-32/12/b (RFC 2040) as a cipher component, keys up to 256 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/rc5.h"

namespace ciphers {

class TRC5Component : public TCoreCipherComponent<TRC5Component, ruv::cores::Rc5, TBlockCipher64Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 3;
  static constexpr const char* kAlgorithmName = "RC5";
  static constexpr std::int32_t kMaxKeySizeBits = 2048;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

// RC2 (RFC 2268) as a cipher component. The key expansion always runs with
// the full effective key length of 1024 bits.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/rc2.h"

namespace ciphers {

class TRC2Component : public TCoreCipherComponent<TRC2Component, ruv::cores::Rc2, TBlockCipher64Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 1;
  static constexpr const char* kAlgorithmName = "RC2";
  static constexpr std::int32_t kMaxKeySizeBits = 1024;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

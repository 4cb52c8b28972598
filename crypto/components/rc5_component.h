// RC5-32/12/b (RFC 2040) as a cipher component, keys up to 256 bytes.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/rc5.h"

namespace ciphers {

class TRC5Component : public TBlockCipher64Component {
 public:
  static constexpr std::int32_t kAlgorithmId = 3;
  static constexpr const char* kAlgorithmName = "RC5";
  static constexpr std::int32_t kMaxKeySizeBits = 2048;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

  std::int32_t GetAlgorithmId() const override { return kAlgorithmId; }
  std::string GetAlgorithmName() const override { return kAlgorithmName; }
  std::int32_t QueryMaxKeySize() const override { return kMaxKeySizeBits; }
  bool RunSelfTest() const override { return SelfTest(); }

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
  void EncipherBlock(const std::uint8_t* in, std::uint8_t* out) const override { core_.encryptBlock(in, out); }
  void DecipherBlock(const std::uint8_t* in, std::uint8_t* out) const override { core_.decryptBlock(in, out); }
  void WipeKeyMaterial() override { core_.wipe(); }

 private:
  ruv::cores::Rc5 core_;
};

}  // namespace ciphers

// Blowfish (16 rounds, big-endian block words) as a cipher component; keys of
// 8 to 448 bits are used cyclically by the standard key schedule.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/blowfish.h"

namespace ciphers {

class TBlowfishComponent : public TBlockCipher64Component {
 public:
  static constexpr std::int32_t kAlgorithmId = 5;
  static constexpr const char* kAlgorithmName = "Blowfish";
  static constexpr std::int32_t kMaxKeySizeBits = 448;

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
  ruv::cores::Blowfish core_;
};

}  // namespace ciphers

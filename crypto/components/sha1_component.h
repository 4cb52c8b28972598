// SHA-1 (FIPS 180-1) as a hash component. The file encryption and password
// windows hash a pass phrase with it and use the 20-byte digest, followed by
// twelve $FF bytes, as a 256-bit key buffer for a cipher component.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/hash_component.h"

namespace ciphers {

class TSHA1Component : public THashComponent {
 public:
  static constexpr std::int32_t kAlgorithmId = 2;
  static constexpr const char* kAlgorithmName = "SHA1";
  static constexpr std::int32_t kHashSizeBits = 160;

  TSHA1Component() = default;
  ~TSHA1Component() override;

  // Hashes the two messages of FIPS 180-1 and compares the digests.
  static bool SelfTest();

  std::int32_t GetAlgorithmId() const override { return kAlgorithmId; }
  std::string GetAlgorithmName() const override { return kAlgorithmName; }
  std::int32_t GetHashSizeBits() const override { return kHashSizeBits; }
  bool RunSelfTest() const override { return SelfTest(); }

  void StartHash() override;
  // EHashComponent "Hash not initialized" when idle.
  void FinishHash(void* digest) override;
  void WipeState() override;
  // EHashComponent "Hash not initialized" when idle; size 0 changes nothing.
  void HashBuffer(const void* buffer, std::uint32_t size) override;

 private:
  void Compress();

  std::uint32_t chain_[5] = {};
  std::uint32_t bitCountLow_ = 0;
  std::uint32_t bitCountHigh_ = 0;
  std::uint8_t block_[64] = {};
  std::uint32_t blockFill_ = 0;
};

}  // namespace ciphers

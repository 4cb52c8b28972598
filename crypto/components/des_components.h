// DES (FIPS 46-3) and triple DES as cipher components. DES keys are zero
// padded to 8 bytes; triple DES keys to 24 bytes, with K3 = K1 unless the key
// is longer than 128 bits. Parity bits are ignored.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/des.h"

namespace ciphers {

// Common base of the two DES components.
class TCustomDESComponent : public TBlockCipher64Component {};

class TDESComponent : public TCoreCipherComponent<TDESComponent, ruv::cores::Des, TCustomDESComponent> {
 public:
  static constexpr std::int32_t kAlgorithmId = 23;
  static constexpr const char* kAlgorithmName = "DES";
  static constexpr std::int32_t kMaxKeySizeBits = 64;

  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

// E(K3, D(K2, E(K1, x))).
class TTripleDESComponent
    : public TCoreCipherComponent<TTripleDESComponent, ruv::cores::TripleDes, TCustomDESComponent> {
 public:
  static constexpr std::int32_t kAlgorithmId = 24;
  static constexpr const char* kAlgorithmName = "3DES";
  static constexpr std::int32_t kMaxKeySizeBits = 192;

  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

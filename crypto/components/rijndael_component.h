// Rijndael with 128-bit blocks (AES, FIPS 197) as a cipher component. The
// data access layer enciphers stored passwords with it.
// Key sizes round up to the next AES size by the whole key bytes: up to 16
// bytes AES-128, up to 24 AES-192, above AES-256, zero padded.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/block_cipher_components.h"
#include "crypto/cores/aes.h"

namespace ciphers {

class TRijndaelComponent
    : public TCoreCipherComponent<TRijndaelComponent, ruv::cores::Aes, TBlockCipher128Component> {
 public:
  static constexpr std::int32_t kAlgorithmId = 9;
  static constexpr const char* kAlgorithmName = "Rijndael";
  static constexpr std::int32_t kMaxKeySizeBits = 256;

  // True when the class reproduces its fixed test vectors.
  static bool SelfTest();

 protected:
  void ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) override;
};

}  // namespace ciphers

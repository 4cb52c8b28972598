// RC4 as a cipher component: a stream cipher with no block, mode or vector.
//
// Every EncryptData/DecryptData call starts the two indices i and j at 0
// again while the permutation carries over from the previous call, so data
// enciphered in several calls must be deciphered with the same split into
// calls (the stream operations always use 8192-byte chunks, so what they write
// they can read). ResetChain() returns to the permutation the key produced.
#pragma once

#include <cstdint>
#include <string>

#include "crypto/components/cipher_component.h"

namespace ciphers {

class TRC4Component : public TCipherComponentOf<TRC4Component, TCipherComponent> {
 public:
  static constexpr std::int32_t kAlgorithmId = 19;
  static constexpr const char* kAlgorithmName = "RC4";
  static constexpr std::int32_t kMaxKeySizeBits = 2048;

  TRC4Component() = default;
  ~TRC4Component() override;

  static bool SelfTest();

  // The standard key scheduling over the key bytes taken cyclically; the
  // vector is ignored.
  void InitKeyAndVector(const void* key, std::uint32_t sizeBits, const void* initVector) override;
  void WipeKey() override;
  // Restores the permutation the key produced; needs no key.
  void ResetChain() override;
  // Both XOR the data with the key stream; ECipherComponent "Cipher not
  // initialized" without a key. A size of 0 changes nothing.
  void EncryptData(const void* in, void* out, std::uint32_t size) override;
  void DecryptData(const void* in, void* out, std::uint32_t size) override;

 private:
  std::uint8_t state_[256] = {};
  std::uint8_t savedState_[256] = {};
};

}  // namespace ciphers

// Key handling and self tests of the DES and triple DES components.
#include "crypto/components/des_components.h"

#include <cstring>
#include <iterator>

#include "crypto/cores/wipe.h"

namespace ciphers {

// Turns key bytes into core key schedules and checks them with fixed vectors. Both ExpandKey
// methods copy the whole key bytes into a zeroed buffer, key the core from it and wipe it. The
// copy has no bound of its own, so sizeBits must already be within the maximum.
void TDESComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  std::uint8_t padded[8] = {};
  std::memcpy(padded, key, sizeBits / 8);
  core_.setKey(padded);
  ruv::cores::wipeBytes(padded, sizeof padded);
}

bool TDESComponent::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {64, "0170F175468FB5E6", "0756D8E0774761D2", "0CD3DA020021DC09"},
      {64, "025816164629B007", "480D39006EE762F2", "A1F9915541020B56"},
  };
  TDESComponent component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

void TTripleDESComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  std::uint8_t padded[24] = {};
  std::memcpy(padded, key, sizeBits / 8);
  // A 64-bit key gives a zero K2 and K3 = K1; 136 bits give a K3 of one key byte and seven zeros.
  core_.setKeys(padded, padded + 8, sizeBits > 128 ? padded + 16 : padded);
  ruv::cores::wipeBytes(padded, sizeof padded);
}

bool TTripleDESComponent::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {192, "0123456789ABCDEFFEDCBA987654321089ABCDEF01234567", "0123456789ABCDE7", "DE0B7C06AE5E0ED5"},
  };
  TTripleDESComponent component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers

// Key schedule and self test of the Blowfish cipher component.
#include "crypto/components/blowfish_component.h"

#include <iterator>

namespace ciphers {

void TBlowfishComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  core_.setKey(key, sizeBits / 8);
}

bool TBlowfishComponent::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {64, "0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {64, "7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  };
  TBlowfishComponent component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers

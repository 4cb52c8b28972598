// Key schedule and self test of the RC2 cipher component.
#include "crypto/components/rc2_component.h"

#include <iterator>

namespace ciphers {

void TRC2Component::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  core_.setKey(key, sizeBits / 8, 1024);
}

bool TRC2Component::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {128, "000102030405060708090A0B0C0D0E0F", "0000000000000000", "50DC0162BD757F31"},
      {128, "00000000000000000000000000000001", "0000000000000000", "21829C78A9F9C074"},
  };
  TRC2Component component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers

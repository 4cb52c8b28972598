// Key schedule and self test of the RC6 cipher component.
#include "crypto/components/rc6_component.h"

#include <iterator>

namespace ciphers {

// Passes the key to the RC6 core as a count of whole bytes, so 128 bits become 16, and checks the
// cipher against one fixed vector with a 128-bit key and one with a 256-bit key.
void TRC6Component::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  core_.setKey(key, sizeBits / 8);
}

bool TRC6Component::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {128, "0123456789ABCDEF0112233445566778", "02132435465768798A9BACBDCEDFE0F1", "524E192F4715C6231F51F6367EA43F18"},
      {256, "0123456789ABCDEF0112233445566778899AABBCCDDEEFF01032547698BADCFE", "02132435465768798A9BACBDCEDFE0F1", "C8241816F0D7E48920AD16A1674E5D48"},
  };
  TRC6Component component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers

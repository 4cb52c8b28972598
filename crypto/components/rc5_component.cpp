// Key schedule and self test of the RC5 cipher component.
#include "crypto/components/rc5_component.h"

#include <iterator>

namespace ciphers {

void TRC5Component::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  core_.setKey(key, sizeBits / 8);
}

bool TRC5Component::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {128, "DC49DB1375A5584F6485B413B5F12BAF", "2F42B3B70369FC92", "65C178B284D197CC"},
      {128, "5269F149D41BA0152497574D7F153125", "65C178B284D197CC", "EB44E415DA319824"},
  };
  TRC5Component component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers

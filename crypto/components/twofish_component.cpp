// Key schedule and self test of the Twofish cipher component.
#include "crypto/components/twofish_component.h"

#include <cstring>

#include "crypto/cores/wipe.h"

namespace ciphers {

void TTwofishComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  std::uint8_t padded[32] = {};
  std::memcpy(padded, key, sizeBits / 8);
  core_.setKey(padded, sizeBits <= 128 ? 16 : sizeBits <= 192 ? 24 : 32);
  ruv::cores::wipeBytes(padded, sizeof padded);
}

namespace {

// Each step keys the cipher, then shifts the key bytes up by 16 and puts the
// current block in front, then enciphers the block under the old key.
bool iteratedTestPasses(TTwofishComponent& component, std::uint32_t keyBits, const std::uint8_t* expected) {
  std::uint8_t key[32] = {};
  std::uint8_t block[16] = {};
  for (int step = 0; step < 49; ++step) {
    component.InitKeyAndVector(key, keyBits, nullptr);
    if (keyBits > 128) std::memmove(key + 16, key, keyBits / 8 - 16);
    std::memcpy(key, block, 16);
    component.EncryptBlock(block, block);
    component.WipeKey();
  }
  return std::memcmp(block, expected, 16) == 0;
}

}  // namespace

bool TTwofishComponent::SelfTest() {
  static const std::uint8_t k128[16] = {0x5D, 0x9D, 0x4E, 0xEF, 0xFA, 0x91, 0x51, 0x57,
                                        0x55, 0x24, 0xF1, 0x15, 0x81, 0x5A, 0x12, 0xE0};
  static const std::uint8_t k192[16] = {0xE7, 0x54, 0x49, 0x21, 0x2B, 0xEE, 0xF9, 0xF4,
                                        0xA3, 0x90, 0xBD, 0x86, 0x0A, 0x64, 0x09, 0x41};
  static const std::uint8_t k256[16] = {0x37, 0xFE, 0x26, 0xFF, 0x1C, 0xF6, 0x61, 0x75,
                                        0xF5, 0xDD, 0xF4, 0xC3, 0x3B, 0x97, 0xA2, 0x05};
  TTwofishComponent component;
  const bool r128 = iteratedTestPasses(component, 128, k128);
  const bool r192 = iteratedTestPasses(component, 192, k192);
  const bool r256 = iteratedTestPasses(component, 256, k256);
  return r128 && r192 && r256;
}

}  // namespace ciphers

// The shared known-answer self test of the block cipher components.
#include "crypto/components/block_cipher_components.h"

#include <cstring>
#include <vector>

namespace ciphers {
namespace {

// Reads two digits per byte and drops an odd last one; OR with 0x20 folds upper case to lower, so
// "4E" gives 4 * 16 + 14 = 78.
std::vector<std::uint8_t> fromHex(const char* hex) {
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) bytes.push_back(std::uint8_t(digit(hex[i]) * 16 + digit(hex[i + 1])));
  return bytes;
}

}  // namespace

bool RunBlockSelfTest(TBlockCipherComponent& component, const TSelfTestVector* vectors, std::size_t count) {
  bool passed = true;
  for (std::size_t i = 0; i < count; ++i) {
    const auto key = fromHex(vectors[i].key);
    const auto plain = fromHex(vectors[i].plain);
    const auto cipher = fromHex(vectors[i].cipher);
    std::uint8_t block[TBlockCipherComponent::kMaxBlockBytes] = {};
    component.InitKeyAndVector(key.data(), vectors[i].keyBits, nullptr);
    component.EncryptBlock(plain.data(), block);
    // Once one vector has failed, the && skips every later comparison, but the remaining vectors
    // are still keyed and wiped.
    passed = passed && std::memcmp(block, cipher.data(), cipher.size()) == 0;
    // Deciphering in place also tests that the core copes with in equal to out.
    component.DecryptBlock(block, block);
    passed = passed && std::memcmp(block, plain.data(), plain.size()) == 0;
    component.WipeKey();
  }
  return passed;
}

}  // namespace ciphers

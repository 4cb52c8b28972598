// The RC4 component: key scheduling, the per-call key stream and its self test.
#include "crypto/components/rc4_component.h"

#include <cstring>
#include <utility>

#include "crypto/cores/wipe.h"

namespace ciphers {

// Runs RC4 over a caller's buffer, with the permutation as its working state. InitKeyAndVector
// shuffles state_ from the key and keeps a copy in savedState_. EncryptData goes on shuffling
// state_ as it makes the key stream, and ResetChain copies the saved permutation back. Deciphering
// is the same XOR, so it must start from the permutation that enciphering started from.
TRC4Component::~TRC4Component() { TRC4Component::WipeKey(); }

void TRC4Component::WipeKey() {
  ruv::cores::wipeBytes(state_, sizeof state_, 0xFF);
  ruv::cores::wipeBytes(savedState_, sizeof savedState_, 0xFF);
  TCipherComponent::WipeKey();
}

void TRC4Component::InitKeyAndVector(const void* key, std::uint32_t sizeBits, const void*) {
  BeginKeySetup(sizeBits);
  const auto* bytes = static_cast<const std::uint8_t*>(key);
  const std::uint32_t size = sizeBits / 8;
  for (int i = 0; i < 256; ++i) state_[i] = std::uint8_t(i);
  std::uint8_t j = 0;
  // The modulus repeats a short key: 40 bits give size 5, so step 7 uses bytes[2]. It needs at
  // least one whole key byte.
  for (std::uint32_t i = 0; i < 256; ++i) {
    j = std::uint8_t(j + state_[i] + bytes[i % size]);
    std::swap(state_[i], state_[j]);
  }
  std::memcpy(savedState_, state_, sizeof state_);
}

void TRC4Component::ResetChain() { std::memcpy(state_, savedState_, sizeof state_); }

void TRC4Component::EncryptData(const void* inData, void* outData, std::uint32_t size) {
  if (!Initialized()) throw ECipherComponent("Cipher not initialized");
  const auto* in = static_cast<const std::uint8_t*>(inData);
  auto* out = static_cast<std::uint8_t*>(outData);
  std::uint8_t i = 0, j = 0;
  for (std::uint32_t n = 0; n < size; ++n) {
    i = std::uint8_t(i + 1);
    j = std::uint8_t(j + state_[i]);
    std::swap(state_[i], state_[j]);
    // in[n] is read before out[n] is written, so both may be the same buffer.
    out[n] = in[n] ^ state_[std::uint8_t(state_[i] + state_[j])];
  }
}

void TRC4Component::DecryptData(const void* in, void* out, std::uint32_t size) { EncryptData(in, out, size); }

bool TRC4Component::SelfTest() {
  static const std::uint8_t kKey[5] = {0x61, 0x8A, 0x63, 0xD2, 0xFB};
  static const std::uint8_t kPlain[5] = {0xDC, 0xEE, 0x4C, 0xF9, 0x2C};
  static const std::uint8_t kCipher[5] = {0xF1, 0x38, 0x29, 0xC9, 0xDE};
  TRC4Component component;
  std::uint8_t block[5];
  component.InitKeyAndVector(kKey, 40, nullptr);
  component.EncryptData(kPlain, block, 5);
  bool passed = std::memcmp(block, kCipher, 5) == 0;
  // Enciphering has moved the permutation on, so without this the second call would produce
  // another key stream.
  component.ResetChain();
  component.DecryptData(block, block, 5);
  passed = passed && std::memcmp(block, kPlain, 5) == 0;
  component.WipeKey();
  return passed;
}

}  // namespace ciphers

// SHA-1 for the hash component, written out in full: the component keeps its
// own state layout (chain words, a 64-bit bit count in two halves, one block
// buffer) and wipes its work areas after every compression.
#include "crypto/components/sha1_component.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ciphers {
namespace {

const char kNotInitialized[] = "Hash not initialized";

}  // namespace

TSHA1Component::~TSHA1Component() { WipeState(); }

void TSHA1Component::WipeState() {
  ruv::cores::wipeBytes(chain_, sizeof chain_);
  ruv::cores::wipeBytes(block_, sizeof block_);
  bitCountLow_ = bitCountHigh_ = 0;
  blockFill_ = 0;
  SetInitialized(false);
}

void TSHA1Component::StartHash() {
  WipeState();
  chain_[0] = 0x67452301u;
  chain_[1] = 0xEFCDAB89u;
  chain_[2] = 0x98BADCFEu;
  chain_[3] = 0x10325476u;
  chain_[4] = 0xC3D2E1F0u;
  SetInitialized(true);
}

void TSHA1Component::Compress() {
  std::uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = ruv::cores::loadBigEndian32(block_ + 4 * i);
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  std::uint32_t a = chain_[0], b = chain_[1], c = chain_[2], d = chain_[3], e = chain_[4];
  for (int i = 0; i < 80; ++i) {
    std::uint32_t f, k;
    if (i < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  }
  chain_[0] += a;
  chain_[1] += b;
  chain_[2] += c;
  chain_[3] += d;
  chain_[4] += e;
  ruv::cores::wipeBytes(w, sizeof w);
  ruv::cores::wipeBytes(block_, sizeof block_);
  blockFill_ = 0;
}

void TSHA1Component::HashBuffer(const void* buffer, std::uint32_t size) {
  if (!Initialized()) throw EHashComponent(kNotInitialized);
  const std::uint64_t bits = std::uint64_t(size) * 8;
  const std::uint32_t oldLow = bitCountLow_;
  bitCountLow_ += std::uint32_t(bits);
  bitCountHigh_ += std::uint32_t(bits >> 32) + (bitCountLow_ < oldLow ? 1 : 0);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  while (size > 0) {
    const std::uint32_t take = std::min<std::uint32_t>(size, 64 - blockFill_);
    std::memcpy(block_ + blockFill_, bytes, take);
    blockFill_ += take;
    bytes += take;
    size -= take;
    if (blockFill_ == 64) Compress();
  }
}

void TSHA1Component::FinishHash(void* digest) {
  if (!Initialized()) throw EHashComponent(kNotInitialized);
  block_[blockFill_] = 0x80;
  if (blockFill_ >= 56) Compress();
  ruv::cores::storeBigEndian32(block_ + 56, bitCountHigh_);
  ruv::cores::storeBigEndian32(block_ + 60, bitCountLow_);
  Compress();
  auto* out = static_cast<std::uint8_t*>(digest);
  for (int i = 0; i < 5; ++i) ruv::cores::storeBigEndian32(out + 4 * i, chain_[i]);
  WipeState();
}

bool TSHA1Component::SelfTest() {
  static const struct {
    const char* message;
    std::uint8_t digest[20];
  } kCases[] = {
      {"abc",
       {0xA9, 0x99, 0x3E, 0x36, 0x47, 0x06, 0x81, 0x6A, 0xBA, 0x3E,
        0x25, 0x71, 0x78, 0x50, 0xC2, 0x6C, 0x9C, 0xD0, 0xD8, 0x9D}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x84, 0x98, 0x3E, 0x44, 0x1C, 0x3B, 0xD2, 0x6E, 0xBA, 0xAE,
        0x4A, 0xA1, 0xF9, 0x51, 0x29, 0xE5, 0xE5, 0x46, 0x70, 0xF1}},
  };
  TSHA1Component component;
  bool passed = true;
  for (const auto& c : kCases) {
    std::uint8_t digest[20];
    component.StartHash();
    component.UpdateFromString(c.message);
    component.FinishHash(digest);
    passed = passed && std::memcmp(digest, c.digest, 20) == 0;
  }
  return passed;
}

}  // namespace ciphers

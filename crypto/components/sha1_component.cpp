// SHA-1 for the hash component. The compression function is the shared core
// (crypto/cores/sha1.h); the component keeps its own state layout (chain
// words, a 64-bit bit count in two halves, one block buffer) and clears the
// block buffer after every compression.
#include "crypto/components/sha1_component.h"

#include <algorithm>
#include <cstring>

#include "crypto/cores/bytes.h"
#include "crypto/cores/sha1.h"
#include "crypto/cores/wipe.h"

namespace ciphers {
namespace {

// Turns a message fed in pieces of any length into a 20-byte digest. StartHash loads the initial
// chain words, HashBuffer counts the bits and compresses each full 64 bytes, and FinishHash pads,
// writes the digest and wipes the state, so the next message needs StartHash again. Between calls
// block_ holds the blockFill_ bytes, fewer than 64, that wait for a full block.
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
  std::memcpy(chain_, ruv::cores::kSha1InitialState, sizeof chain_);
  SetInitialized(true);
}

void TSHA1Component::Compress() {
  ruv::cores::shaCompress(chain_, block_);
  ruv::cores::wipeBytes(block_, sizeof block_);
  blockFill_ = 0;
}

void TSHA1Component::HashBuffer(const void* buffer, std::uint32_t size) {
  if (!Initialized()) throw EHashComponent(kNotInitialized);
  const std::uint64_t bits = std::uint64_t(size) * 8;
  const std::uint32_t oldLow = bitCountLow_;
  bitCountLow_ += std::uint32_t(bits);
  // A sum below the old value shows that the low half wrapped. With 0xFFFFFFF8 there, one more
  // byte adds 8, leaves 0 and carries 1.
  bitCountHigh_ += std::uint32_t(bits >> 32) + (bitCountLow_ < oldLow ? 1 : 0);
  const auto* bytes = static_cast<const std::uint8_t*>(buffer);
  if (blockFill_ > 0) {
    const std::uint32_t take = std::min<std::uint32_t>(size, 64 - blockFill_);
    std::memcpy(block_ + blockFill_, bytes, take);
    blockFill_ += take;
    bytes += take;
    size -= take;
    if (blockFill_ == 64) Compress();
  }
  // Whole blocks go straight from the input, without a copy.
  if (size >= 64) {
    ruv::cores::shaCompressBlocks(chain_, bytes, size / 64);
    bytes += size / 64 * 64;
    size %= 64;
  }
  if (size > 0) {
    std::memcpy(block_, bytes, size);
    // Plain assignment is right: input left over at this point means the buffer was empty or has
    // just been compressed.
    blockFill_ = size;
  }
}

void TSHA1Component::FinishHash(void* digest) {
  if (!Initialized()) throw EHashComponent(kNotInitialized);
  block_[blockFill_] = 0x80;
  // The length takes bytes 56 to 63. After 55 bytes the 0x80 lands at 55 and the length still
  // fits; after 56 it lands at 56, so this block goes out first and a second, zeroed by Compress,
  // carries the length.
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

// SHA-1 / SHA-0 compression. The message schedule is kept as a 16-word ring
// instead of 80 words: word i is built from the ring just before it is used.
#include "crypto/cores/sha1.h"

#include <bit>

#include "crypto/cores/bytes.h"
#include "crypto/cores/cpu.h"
#include "crypto/cores/sha1_instructions.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {

namespace {

// Handles one block without special instructions. It serves SHA-0 on every processor and SHA-1
// where shaCompressBlocks does not take the instruction path.
void portableCompress(std::uint32_t state[5], const std::uint8_t* block, ShaVariant variant) {
  std::uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = loadBigEndian32(block + 4 * i);
  const bool rotate = variant == ShaVariant::Sha1;
  // Modulo 16, the offsets 13, 8, 2 and 0 mean i-3, i-8, i-14 and i-16. For i = 16 it reads slots
  // 13, 8, 2 and 0, then overwrites slot 0, whose old word is no longer needed. Calls must
  // therefore run once per i in rising order.
  auto expand = [&](int i) {
    const std::uint32_t mixed = w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15];
    w[i & 15] = rotate ? std::rotl(mixed, 1) : mixed;
    return w[i & 15];
  };
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t x) {
    const std::uint32_t t = std::rotl(a, 5) + f + e + k + x;
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = t;
  };
  // The first sixteen rounds read the ring directly, because expand would overwrite block words
  // that are still to be used.
  for (int i = 0; i < 16; ++i) step((b & c) | (~b & d), 0x5A827999u, w[i]);
  for (int i = 16; i < 20; ++i) step((b & c) | (~b & d), 0x5A827999u, expand(i));
  for (int i = 20; i < 40; ++i) step(b ^ c ^ d, 0x6ED9EBA1u, expand(i));
  for (int i = 40; i < 60; ++i) step((b & c) | (b & d) | (c & d), 0x8F1BBCDCu, expand(i));
  for (int i = 60; i < 80; ++i) step(b ^ c ^ d, 0xCA62C1D6u, expand(i));
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  wipeBytes(w, sizeof w);
}

}  // namespace

void shaCompress(std::uint32_t state[5], const std::uint8_t* block, ShaVariant variant) {
  shaCompressBlocks(state, block, 1, variant);
}

void shaCompressBlocks(std::uint32_t state[5], const std::uint8_t* blocks, std::size_t count, ShaVariant variant) {
  // SHA-0 must stay on the portable path, since SHA1MSG2 includes the one-bit rotation that SHA-0
  // lacks.
  if (variant == ShaVariant::Sha1 && useShaInstructions()) return sha_instructions::compress(state, blocks, count);
  for (std::size_t i = 0; i < count; ++i) portableCompress(state, blocks + 64 * i, variant);
}

}  // namespace ruv::cores

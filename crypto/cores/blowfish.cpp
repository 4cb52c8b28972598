// Blowfish as published by Schneier. The key schedule starts from the digits
// of pi in blowfish_tables.cpp.
#include "crypto/cores/blowfish.h"

#include <stdexcept>

#include "crypto/cores/blowfish_tables.h"
#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {

// Codes 8-byte blocks as two 32-bit halves, using subkeys and S-boxes that setKey() derives from
// the user's key. Both block calls load the halves, run the 16 rounds and store the result;
// decipherment differs only in taking the subkeys in reverse. The key schedule itself runs on
// encryptWords, so a change there alters every key as well as every block.
Blowfish::~Blowfish() { wipe(); }

void Blowfish::wipe() noexcept {
  wipeBytes(p_, sizeof p_);
  wipeBytes(s_, sizeof s_);
}

inline std::uint32_t Blowfish::round(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void Blowfish::encryptWords(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
#pragma GCC unroll 8
  // Each pass does two rounds with the roles of l and r exchanged, which saves swapping them after
  // every round.
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= round(l);
    r ^= p_[i + 1];
    l ^= round(r);
  }
  // The halves cross over here, and the last two subkeys are mixed in.
  left = r ^ p_[17];
  right = l ^ p_[16];
}

void Blowfish::setKey(const std::uint8_t* key, std::size_t size) {
  // Wiping comes before the size check, so a refused key leaves nothing of the previous one.
  wipe();
  if (size < 1 || size > kMaxKeySize) throw std::invalid_argument("Blowfish key must be 1 to 56 bytes");
  // The schedule overwrites both tables, so every new key has to start again from the initial
  // values.
  for (int i = 0; i < 18; ++i) p_[i] = kBlowfishInitialP[i];
  for (int b = 0; b < 4; ++b)
    for (int i = 0; i < 256; ++i) s_[b][i] = kBlowfishInitialS[b][i];
  std::size_t position = 0;
  for (int i = 0; i < 18; ++i) {
    std::uint32_t word = 0;
    for (int k = 0; k < 4; ++k) {
      word = (word << 8) | key[position];
      // With a 5-byte key the first word takes bytes 0 to 3 and the second takes bytes 4, 0, 1 and
      // 2.
      position = (position + 1) % size;
    }
    p_[i] ^= word;
  }
  std::uint32_t left = 0, right = 0;
  for (int i = 0; i < 18; i += 2) {
    // Each result is the input of the next call, which already uses the entries just replaced.
    // Neither the order nor the running halves may change, and the S-box loop carries on from
    // them.
    encryptWords(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (int b = 0; b < 4; ++b) {
    for (int i = 0; i < 256; i += 2) {
      encryptWords(left, right);
      s_[b][i] = left;
      s_[b][i + 1] = right;
    }
  }
}

void Blowfish::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t left = loadBigEndian32(in), right = loadBigEndian32(in + 4);
  encryptWords(left, right);
  storeBigEndian32(out, left);
  storeBigEndian32(out + 4, right);
}

void Blowfish::decryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
#pragma GCC unroll 8
  // Uses subkeys 17 down to 2; the last two, 1 and 0, are applied after the loop.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= round(l);
    r ^= p_[i - 1];
    l ^= round(r);
  }
  left = r ^ p_[0];
  right = l ^ p_[1];
}

void Blowfish::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t left = loadBigEndian32(in), right = loadBigEndian32(in + 4);
  decryptHalves(left, right);
  storeBigEndian32(out, left);
  storeBigEndian32(out + 4, right);
}

// The whole-run loops are built here, where the block coding inlines into them.
template class HalvesRuns<Blowfish>;

}  // namespace ruv::cores

// RC5 and RC6 with w = 32. The shared key schedule fills the subkey table from
// P32 and Q32 and mixes the key words in over 3 * max(t, c) steps.
#include "crypto/cores/rc5.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

// Turns a key of 0 to 256 bytes into a table of 32-bit subkeys and uses it to encrypt and decrypt
// single RC5 and RC6 blocks. Both setKey() methods share expandKey() and differ in table length:
// 26 words for RC5, 44 for RC6. The block methods work on local words and store them at the end,
// which is why input and output may overlap exactly. Decryption takes the subkeys in reverse order
// and undoes each step of encryption.
constexpr std::uint32_t kP32 = 0xB7E15163u;
constexpr std::uint32_t kQ32 = 0x9E3779B9u;

void expandKey(const std::uint8_t* key, std::size_t size, std::uint32_t* subkeys, int count) {
  // Must come before the copy, which would otherwise overrun the 256-byte buffer.
  if (size > 256) throw std::invalid_argument("RC5/RC6 key must be at most 256 bytes");
  std::uint8_t padded[256] = {};
  for (std::size_t i = 0; i < size; ++i) padded[i] = key[i];
  // Rounds up to whole words: 5 bytes give 2, 256 give 64. An empty key still counts as one zero
  // word, which also keeps the modulo on j from dividing by zero.
  const int words = std::max<int>(1, int((size + 3) / 4));
  std::uint32_t l[64] = {};
  for (int i = 0; i < words; ++i) l[i] = loadLittleEndian32(padded + 4 * i);
  subkeys[0] = kP32;
  for (int i = 1; i < count; ++i) subkeys[i] = subkeys[i - 1] + kQ32;
  std::uint32_t a = 0, b = 0;
  int i = 0, j = 0;
  // Three passes over the longer of the two arrays, the shorter one wrapping round. A 16-byte RC5
  // key takes 3 * 26 = 78 steps, a 256-byte RC6 key 3 * 64 = 192.
  for (int step = 0; step < 3 * std::max(count, words); ++step) {
    a = subkeys[i] = std::rotl(subkeys[i] + a + b, 3);
    // Uses the a just computed on the line above, both in the sum and in the rotation count, so
    // the two lines cannot be swapped.
    b = l[j] = std::rotl(l[j] + a + b, int((a + b) & 31));
    i = (i + 1) % count;
    j = (j + 1) % words;
  }
  // Both buffers hold key material, the second in mixed form, and would otherwise stay behind on
  // the stack.
  wipeBytes(padded, sizeof padded);
  wipeBytes(l, sizeof l);
}

// Keeps the low five bits, so a count stays within 0 to 31: 37 rotates by 5.
inline int amount(std::uint32_t x) { return int(x & 31); }

}  // namespace

Rc5::~Rc5() { wipe(); }

void Rc5::wipe() noexcept { wipeBytes(subkeys_, sizeof subkeys_); }

void Rc5::setKey(const std::uint8_t* key, std::size_t size) {
  // Wiping first means that a key refused by expandKey() leaves no subkeys of the previous key
  // behind.
  wipe();
  expandKey(key, size, subkeys_, 2 * kRounds + 2);
}

void Rc5::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t a = loadLittleEndian32(in) + subkeys_[0];
  std::uint32_t b = loadLittleEndian32(in + 4) + subkeys_[1];
  for (int i = 1; i <= kRounds; ++i) {
    a = std::rotl(a ^ b, amount(b)) + subkeys_[2 * i];
    // Mixes in the new a, so decryption has to undo b before a.
    b = std::rotl(b ^ a, amount(a)) + subkeys_[2 * i + 1];
  }
  storeLittleEndian32(out, a);
  storeLittleEndian32(out + 4, b);
}

void Rc5::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t a = loadLittleEndian32(in);
  std::uint32_t b = loadLittleEndian32(in + 4);
  for (int i = kRounds; i >= 1; --i) {
    b = std::rotr(b - subkeys_[2 * i + 1], amount(a)) ^ a;
    a = std::rotr(a - subkeys_[2 * i], amount(b)) ^ b;
  }
  storeLittleEndian32(out, a - subkeys_[0]);
  storeLittleEndian32(out + 4, b - subkeys_[1]);
}

Rc6::~Rc6() { wipe(); }

void Rc6::wipe() noexcept { wipeBytes(subkeys_, sizeof subkeys_); }

void Rc6::setKey(const std::uint8_t* key, std::size_t size) {
  wipe();
  expandKey(key, size, subkeys_, 2 * kRounds + 4);
}

void Rc6::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t a = loadLittleEndian32(in);
  std::uint32_t b = loadLittleEndian32(in + 4) + subkeys_[0];
  std::uint32_t c = loadLittleEndian32(in + 8);
  std::uint32_t d = loadLittleEndian32(in + 12) + subkeys_[1];
  for (int i = 1; i <= kRounds; ++i) {
    // The product wraps modulo 2^32. For b = 1 it is 1 * 3 = 3, and rotating by 5 gives 96.
    std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
    std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
    a = std::rotl(a ^ t, amount(u)) + subkeys_[2 * i];
    c = std::rotl(c ^ u, amount(t)) + subkeys_[2 * i + 1];
    // Moves each word one place down, so the pair changed in this round supplies the multipliers
    // of the next.
    std::uint32_t first = a;
    a = b; b = c; c = d; d = first;
  }
  storeLittleEndian32(out, a + subkeys_[2 * kRounds + 2]);
  storeLittleEndian32(out + 4, b);
  storeLittleEndian32(out + 8, c + subkeys_[2 * kRounds + 3]);
  storeLittleEndian32(out + 12, d);
}

void Rc6::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t a = loadLittleEndian32(in) - subkeys_[2 * kRounds + 2];
  std::uint32_t b = loadLittleEndian32(in + 4);
  std::uint32_t c = loadLittleEndian32(in + 8) - subkeys_[2 * kRounds + 3];
  std::uint32_t d = loadLittleEndian32(in + 12);
  for (int i = kRounds; i >= 1; --i) {
    // Reverses the word rotation first; b and d then hold the values they had when encryption
    // computed t and u, so both can be recomputed.
    std::uint32_t last = d;
    d = c; c = b; b = a; a = last;
    std::uint32_t u = std::rotl(d * (2 * d + 1), 5);
    std::uint32_t t = std::rotl(b * (2 * b + 1), 5);
    c = std::rotr(c - subkeys_[2 * i + 1], amount(t)) ^ u;
    a = std::rotr(a - subkeys_[2 * i], amount(u)) ^ t;
  }
  storeLittleEndian32(out, a);
  // Takes off the two subkeys that encryption added to b and d before its first round.
  storeLittleEndian32(out + 4, b - subkeys_[0]);
  storeLittleEndian32(out + 8, c);
  storeLittleEndian32(out + 12, d - subkeys_[1]);
}

}  // namespace ruv::cores

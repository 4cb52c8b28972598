// Serpent in bitslice form: each 4-bit S-box is applied to 32 nibbles at once
// by evaluating its algebraic normal form over whole words (ANDs and XORs of
// the four input words). The normal forms are derived at compile time from
// the S-box tables of the submission, so there are no per-byte look-ups.
#include "crypto/cores/serpent.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <utility>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

constexpr std::uint8_t kSboxes[8][16] = {
    {3, 8, 15, 1, 10, 6, 5, 11, 14, 13, 4, 2, 7, 0, 9, 12},
    {15, 12, 2, 7, 9, 0, 5, 10, 1, 11, 14, 8, 6, 13, 3, 4},
    {8, 6, 7, 9, 3, 12, 10, 15, 13, 1, 14, 4, 0, 11, 5, 2},
    {0, 15, 11, 8, 12, 9, 6, 3, 13, 1, 2, 4, 10, 7, 5, 14},
    {1, 15, 8, 3, 12, 0, 11, 6, 2, 5, 4, 10, 9, 14, 7, 13},
    {15, 5, 2, 11, 4, 10, 9, 12, 0, 3, 14, 8, 13, 6, 7, 1},
    {7, 2, 12, 5, 8, 4, 6, 11, 14, 9, 1, 15, 13, 3, 10, 0},
    {1, 13, 15, 0, 14, 8, 2, 11, 7, 4, 12, 10, 9, 3, 5, 6}};

// For each output bit, a 16-bit mask of the monomials (subsets of the four
// input bits) whose XOR gives that bit.
using NormalForm = std::array<std::uint16_t, 4>;

constexpr NormalForm normalForm(const std::array<std::uint8_t, 16>& box) {
  NormalForm form{};
  for (int bit = 0; bit < 4; ++bit) {
    std::uint8_t coefficients[16] = {};
    for (int x = 0; x < 16; ++x) coefficients[x] = (box[x] >> bit) & 1;
    // Moebius transform: truth table to monomial coefficients.
    for (int step = 1; step < 16; step <<= 1)
      for (int x = 0; x < 16; ++x)
        if (x & step) coefficients[x] ^= coefficients[x ^ step];
    for (int m = 0; m < 16; ++m)
      if (coefficients[m]) form[bit] |= std::uint16_t(1u << m);
  }
  return form;
}

constexpr std::array<std::uint8_t, 16> forwardBox(int n) {
  std::array<std::uint8_t, 16> box{};
  for (int x = 0; x < 16; ++x) box[x] = kSboxes[n][x];
  return box;
}

constexpr std::array<std::uint8_t, 16> inverseBox(int n) {
  std::array<std::uint8_t, 16> box{};
  for (int x = 0; x < 16; ++x) box[kSboxes[n][x]] = std::uint8_t(x);
  return box;
}

constexpr auto buildForms(bool inverse) {
  std::array<NormalForm, 8> forms{};
  for (int n = 0; n < 8; ++n) forms[n] = normalForm(inverse ? inverseBox(n) : forwardBox(n));
  return forms;
}

constexpr std::array<NormalForm, 8> kForward = buildForms(false);
constexpr std::array<NormalForm, 8> kInverse = buildForms(true);

template <std::uint16_t Mask, std::size_t... M>
inline std::uint32_t combine(const std::uint32_t* monomial, std::index_sequence<M...>) {
  return ((((Mask >> M) & 1) ? monomial[M] : 0u) ^ ...);
}

// Applies S-box number Box (or its inverse) to the 32 nibbles held across
// x[0..3] (bit j of x[k] is bit k of nibble j). The masks are constants, so
// each output word compiles to a fixed chain of XORs.
template <int Box, bool Inverse>
inline void substitute(std::uint32_t* x) {
  constexpr NormalForm form = Inverse ? kInverse[Box] : kForward[Box];
  std::uint32_t monomial[16];
  monomial[0] = 0xFFFFFFFFu;
  for (int m = 1; m < 16; ++m) monomial[m] = monomial[m & (m - 1)] & x[std::countr_zero(unsigned(m))];
  constexpr auto all = std::make_index_sequence<16>();
  x[0] = combine<form[0]>(monomial, all);
  x[1] = combine<form[1]>(monomial, all);
  x[2] = combine<form[2]>(monomial, all);
  x[3] = combine<form[3]>(monomial, all);
}

// Run-time choice of the S-box, for the key schedule.
template <std::size_t... B>
inline void substituteBox(int box, std::uint32_t* x, std::index_sequence<B...>) {
  ((box == int(B) ? substitute<int(B), false>(x) : void()), ...);
}

inline void linearTransform(std::uint32_t* x) {
  x[0] = std::rotl(x[0], 13);
  x[2] = std::rotl(x[2], 3);
  x[1] ^= x[0] ^ x[2];
  x[3] ^= x[2] ^ (x[0] << 3);
  x[1] = std::rotl(x[1], 1);
  x[3] = std::rotl(x[3], 7);
  x[0] ^= x[1] ^ x[3];
  x[2] ^= x[3] ^ (x[1] << 7);
  x[0] = std::rotl(x[0], 5);
  x[2] = std::rotl(x[2], 22);
}

inline void inverseLinearTransform(std::uint32_t* x) {
  x[2] = std::rotr(x[2], 22);
  x[0] = std::rotr(x[0], 5);
  x[2] ^= x[3] ^ (x[1] << 7);
  x[0] ^= x[1] ^ x[3];
  x[3] = std::rotr(x[3], 7);
  x[1] = std::rotr(x[1], 1);
  x[3] ^= x[2] ^ (x[0] << 3);
  x[1] ^= x[0] ^ x[2];
  x[2] = std::rotr(x[2], 3);
  x[0] = std::rotr(x[0], 13);
}

inline void addRoundKey(std::uint32_t* x, const std::uint32_t* key) {
  for (int k = 0; k < 4; ++k) x[k] ^= key[k];
}

// One of rounds 0 to 30: key, S-box Box, linear transformation.
template <int Box>
inline void encryptRound(std::uint32_t* x, const std::uint32_t* key) {
  addRoundKey(x, key);
  substitute<Box, false>(x);
  linearTransform(x);
}

template <int Box>
inline void decryptRound(std::uint32_t* x, const std::uint32_t* key) {
  inverseLinearTransform(x);
  substitute<Box, true>(x);
  addRoundKey(x, key);
}

}  // namespace

Serpent::~Serpent() { wipe(); }

void Serpent::wipe() noexcept { wipeBytes(roundKeys_, sizeof roundKeys_); }

void Serpent::setKey(const std::uint8_t* key, std::size_t keyBits) {
  wipe();
  if (keyBits < 1 || keyBits > 256) throw std::invalid_argument("Serpent key must be 1 to 256 bits");
  std::uint8_t padded[32] = {};
  for (std::size_t i = 0; i < keyBits / 8; ++i) padded[i] = key[i];
  std::uint32_t words[140];
  for (int i = 0; i < 8; ++i) words[i] = loadLittleEndian32(padded + 4 * i);
  if (keyBits < 256) {
    std::uint32_t& word = words[keyBits / 32];
    std::uint32_t bit = std::uint32_t(1) << (keyBits % 32);
    word = (word & (bit - 1)) | bit;
    for (std::size_t i = keyBits / 32 + 1; i < 8; ++i) words[i] = 0;
  }
  for (int i = 8; i < 140; ++i)
    words[i] = std::rotl(words[i - 8] ^ words[i - 5] ^ words[i - 3] ^ words[i - 1] ^ 0x9E3779B9u ^ std::uint32_t(i - 8), 11);
  for (int round = 0; round < 33; ++round) {
    std::uint32_t* roundKey = roundKeys_ + 4 * round;
    for (int k = 0; k < 4; ++k) roundKey[k] = words[8 + 4 * round + k];
    substituteBox((35 - round) % 8, roundKey, std::make_index_sequence<8>());
  }
  wipeBytes(padded, sizeof padded);
  wipeBytes(words, sizeof words);
}

void Serpent::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t x[4];
  for (int k = 0; k < 4; ++k) x[k] = loadLittleEndian32(in + 4 * k);
  for (int round = 0; round < 32; round += 8) {
    encryptRound<0>(x, roundKeys_ + 4 * round);
    encryptRound<1>(x, roundKeys_ + 4 * round + 4);
    encryptRound<2>(x, roundKeys_ + 4 * round + 8);
    encryptRound<3>(x, roundKeys_ + 4 * round + 12);
    encryptRound<4>(x, roundKeys_ + 4 * round + 16);
    encryptRound<5>(x, roundKeys_ + 4 * round + 20);
    encryptRound<6>(x, roundKeys_ + 4 * round + 24);
    if (round < 24) encryptRound<7>(x, roundKeys_ + 4 * round + 28);
  }
  // The last round has no linear transformation but a final key.
  addRoundKey(x, roundKeys_ + 124);
  substitute<7, false>(x);
  addRoundKey(x, roundKeys_ + 128);
  for (int k = 0; k < 4; ++k) storeLittleEndian32(out + 4 * k, x[k]);
}

void Serpent::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t x[4];
  for (int k = 0; k < 4; ++k) x[k] = loadLittleEndian32(in + 4 * k);
  addRoundKey(x, roundKeys_ + 128);
  substitute<7, true>(x);
  addRoundKey(x, roundKeys_ + 124);
  for (int round = 24; round >= 0; round -= 8) {
    if (round < 24) decryptRound<7>(x, roundKeys_ + 4 * round + 28);
    decryptRound<6>(x, roundKeys_ + 4 * round + 24);
    decryptRound<5>(x, roundKeys_ + 4 * round + 20);
    decryptRound<4>(x, roundKeys_ + 4 * round + 16);
    decryptRound<3>(x, roundKeys_ + 4 * round + 12);
    decryptRound<2>(x, roundKeys_ + 4 * round + 8);
    decryptRound<1>(x, roundKeys_ + 4 * round + 4);
    decryptRound<0>(x, roundKeys_ + 4 * round);
  }
  for (int k = 0; k < 4; ++k) storeLittleEndian32(out + 4 * k, x[k]);
}

}  // namespace ruv::cores

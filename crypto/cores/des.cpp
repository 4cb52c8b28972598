// DES from the permutation and S-box tables of FIPS 46-3. The S-box/P-box
// pairs are expanded at compile time into eight 64-entry tables (2 KiB), and
// the initial and final permutations run as five bit-group exchanges that are
// checked at compile time against the tables below, which stay exactly as
// printed in the standard (bit 1 is the most significant bit).
#include "crypto/cores/des.h"

#include <array>
#include <bit>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

constexpr std::uint8_t kInitialPermutation[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr std::uint8_t kRoundPermutation[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kPermutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPermutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes S1..S8, each four rows of sixteen.
constexpr std::uint8_t kSboxes[8][64] = {
    {14, 4,  13, 1,  2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0,  7,
     0,  15, 7,  4,  14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3,  8,
     4,  1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5,  0,
     15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7,  2,  13, 12, 0,  5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0,  1,  10, 6,  9,  11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,  9,  3,  2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3,  4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2,  8,  5,  11, 12, 4,  15,
     13, 8,  11, 5,  6,  15, 0,  3,  4,  7,  2,  12, 1,  10, 14, 9,
     10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14, 5,  2,  8,  4,
     3,  15, 0,  6,  10, 1,  13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0,  14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9,  8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3,  0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7,  12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9,  5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,
     13, 0,  11, 7,  4,  9,  1,  10, 14, 3,  5,  12, 2,  15, 8,  6,
     1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,  0,  5,  9,  2,
     6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8,  10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit n (1-based, 1 = most significant) of a width-bit value.
constexpr std::uint64_t bitAt(std::uint64_t value, int width, int n) { return (value >> (width - n)) & 1; }

template <std::size_t N>
constexpr std::uint64_t permute(std::uint64_t value, int inputWidth, const std::uint8_t (&table)[N]) {
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < N; ++i) result = (result << 1) | bitAt(value, inputWidth, table[i]);
  return result;
}

constexpr auto finalPermutationTable() {
  struct Inverse { std::uint8_t table[64]; } inverse{};
  for (int i = 0; i < 64; ++i) inverse.table[kInitialPermutation[i] - 1] = std::uint8_t(i + 1);
  return inverse;
}

constexpr auto kFinalPermutation = finalPermutationTable();

// For S-box i and a 6-bit input: the S-box output put in its place among the
// 32 bits and passed through the round permutation P.
constexpr std::array<std::array<std::uint32_t, 64>, 8> buildSpTables() {
  std::array<std::array<std::uint32_t, 64>, 8> t{};
  for (int box = 0; box < 8; ++box) {
    for (int input = 0; input < 64; ++input) {
      int row = ((input >> 4) & 2) | (input & 1);
      int column = (input >> 1) & 15;
      std::uint64_t placed = std::uint64_t(kSboxes[box][row * 16 + column]) << (28 - 4 * box);
      t[box][input] = std::uint32_t(permute(placed, 32, kRoundPermutation));
    }
  }
  return t;
}

constexpr auto kSpTables = buildSpTables();

// Exchanges the bits of a selected by mask << shift with the bits of b
// selected by mask.
constexpr void swapBits(std::uint32_t& a, std::uint32_t& b, int shift, std::uint32_t mask) {
  const std::uint32_t t = ((a >> shift) ^ b) & mask;
  b ^= t;
  a ^= t << shift;
}

// The initial permutation as five exchanges of bit groups between the halves;
// each is its own inverse, so the final permutation is the same five in
// reverse order.
struct BitSwap {
  int shift;
  std::uint32_t mask;
  bool leftFirst;  // the left half gives the shifted bits
};
constexpr BitSwap kPermutationSwaps[5] = {
    {4, 0x0F0F0F0Fu, true}, {16, 0x0000FFFFu, true}, {2, 0x33333333u, false}, {8, 0x00FF00FFu, false},
    {1, 0x55555555u, true}};

template <bool Final>
constexpr void permutationSwaps(std::uint32_t& left, std::uint32_t& right) {
#pragma GCC unroll 5
  for (int i = 0; i < 5; ++i) {
    const BitSwap& swap = kPermutationSwaps[Final ? 4 - i : i];
    if (swap.leftFirst)
      swapBits(left, right, swap.shift, swap.mask);
    else
      swapBits(right, left, swap.shift, swap.mask);
  }
}

// The exchanges agree with the standard's tables on every single bit, which,
// the permutations being linear, is every block.
template <typename Swaps>
constexpr bool matchesTable(Swaps swaps, const std::uint8_t (&table)[64]) {
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t value = std::uint64_t(1) << bit;
    std::uint32_t left = std::uint32_t(value >> 32), right = std::uint32_t(value);
    swaps(left, right);
    if (((std::uint64_t(left) << 32) | right) != permute(value, 64, table)) return false;
  }
  return true;
}
static_assert(matchesTable(permutationSwaps<false>, kInitialPermutation));
static_assert(matchesTable(permutationSwaps<true>, kFinalPermutation.table));

// The S-box/P-box tables in one block, the order the rounds read them.
alignas(64) constexpr auto kSp = kSpTables;

std::uint64_t loadBlock(const std::uint8_t* p) {
  return (std::uint64_t(loadBigEndian32(p)) << 32) | loadBigEndian32(p + 4);
}

}  // namespace

Des::~Des() { wipe(); }

void Des::wipe() noexcept { wipeBytes(subkeys_, sizeof subkeys_); }

void Des::setKey(const std::uint8_t* key) {
  wipe();
  std::uint64_t keyBits = loadBlock(key);
  std::uint64_t halves = permute(keyBits, 64, kPermutedChoice1);
  std::uint32_t c = std::uint32_t(halves >> 28) & 0x0FFFFFFF;
  std::uint32_t d = std::uint32_t(halves) & 0x0FFFFFFF;
  for (int round = 0; round < 16; ++round) {
    for (int s = 0; s < kShifts[round]; ++s) {
      c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
    }
    std::uint64_t roundKey = permute((std::uint64_t(c) << 28) | d, 56, kPermutedChoice2);
    for (int group = 0; group < 8; ++group) {
      const auto bits = std::uint32_t((roundKey >> (42 - 6 * group)) & 63);
      subkeys_[round][group & 1] |= bits << (26 - 8 * (group >> 1));
    }
  }
}

void Des::initialPermutation(std::uint32_t& left, std::uint32_t& right) { permutationSwaps<false>(left, right); }

void Des::finalPermutation(std::uint32_t& left, std::uint32_t& right) { permutationSwaps<true>(left, right); }

// S-box i takes the six bits of the expansion E that start at bit 4i - 1 of
// the right half (bit 0 the most significant, wrapping round): in R rotated
// right by 1 those are the bits at 26 - 4i, so the even boxes read fields 26,
// 18, 10 and 2 of rotr(R, 1) and the odd boxes the same fields of rotl(R, 3).
// The subkey groups sit at the same places, so one XOR per word keys all four.
template <bool Decrypt>
void Des::runRounds(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
#pragma GCC unroll 16
  for (int step = 0; step < 16; ++step) {
    const std::uint32_t* key = subkeys_[Decrypt ? 15 - step : step];
    const std::uint32_t even = std::rotr(r, 1) ^ key[0];
    const std::uint32_t odd = std::rotl(r, 3) ^ key[1];
    // Combined as a tree, so the round waits for three XORs after the last
    // look-up rather than eight.
    const std::uint32_t evenBoxes = (kSp[0][even >> 26] ^ kSp[2][(even >> 18) & 63]) ^
                                    (kSp[4][(even >> 10) & 63] ^ kSp[6][(even >> 2) & 63]);
    const std::uint32_t oddBoxes = (kSp[1][odd >> 26] ^ kSp[3][(odd >> 18) & 63]) ^
                                   (kSp[5][(odd >> 10) & 63] ^ kSp[7][(odd >> 2) & 63]);
    const std::uint32_t next = (l ^ evenBoxes) ^ oddBoxes;
    l = r;
    r = next;
  }
  left = r;
  right = l;
}

void Des::rounds(std::uint32_t& left, std::uint32_t& right, bool decrypt) const {
  if (decrypt)
    runRounds<true>(left, right);
  else
    runRounds<false>(left, right);
}

void Des::encryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  initialPermutation(left, right);
  runRounds<false>(left, right);
  finalPermutation(left, right);
}

void Des::decryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  initialPermutation(left, right);
  runRounds<true>(left, right);
  finalPermutation(left, right);
}

void Des::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const { encryptBlocks(in, out, 1); }

void Des::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const { decryptBlocks(in, out, 1); }

void TripleDes::setKeys(const std::uint8_t* key1, const std::uint8_t* key2, const std::uint8_t* key3) {
  first_.setKey(key1);
  second_.setKey(key2);
  third_.setKey(key3);
}

// The final and initial permutations between the layers cancel out.
void TripleDes::encryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  Des::initialPermutation(left, right);
  first_.rounds(left, right, false);
  second_.rounds(left, right, true);
  third_.rounds(left, right, false);
  Des::finalPermutation(left, right);
}

void TripleDes::decryptHalves(std::uint32_t& left, std::uint32_t& right) const {
  Des::initialPermutation(left, right);
  third_.rounds(left, right, true);
  second_.rounds(left, right, false);
  first_.rounds(left, right, true);
  Des::finalPermutation(left, right);
}

void TripleDes::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const { encryptBlocks(in, out, 1); }

void TripleDes::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const { decryptBlocks(in, out, 1); }

void TripleDes::wipe() noexcept {
  first_.wipe();
  second_.wipe();
  third_.wipe();
}

// The whole-run loops are built here, where the block coding inlines into them.
template class HalvesRuns<Des>;
template class HalvesRuns<TripleDes>;

}  // namespace ruv::cores

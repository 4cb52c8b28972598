// Twofish after the authors' paper. q0 and q1 are generated from
// their 4-bit permutations t0..t3, and the MDS columns from GF(2^8) with the
// polynomial 169 (hex); the RS code uses the polynomial 14D. All these fixed
// tables are computed at compile time.
#include "crypto/cores/twofish.h"

#include <array>
#include <bit>
#include <stdexcept>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

// Rows 0 and 1 replace the two nibbles after the first mixing in qPermutation, rows 2 and 3 after
// the second. Each row must stay a permutation of 0..15, or q0 stops being one of 0..255.
constexpr std::uint8_t kQ0Nibbles[4][16] = {
    {0x8, 0x1, 0x7, 0xD, 0x6, 0xF, 0x3, 0x2, 0x0, 0xB, 0x5, 0x9, 0xE, 0xC, 0xA, 0x4},
    {0xE, 0xC, 0xB, 0x8, 0x1, 0x2, 0x3, 0x5, 0xF, 0x4, 0xA, 0x6, 0x7, 0x0, 0x9, 0xD},
    {0xB, 0xA, 0x5, 0xE, 0x6, 0xD, 0x9, 0x0, 0xC, 0x8, 0xF, 0x3, 0x2, 0x4, 0x7, 0x1},
    {0xD, 0x7, 0xF, 0x4, 0x1, 0x2, 0x6, 0xE, 0x9, 0xB, 0x3, 0x0, 0x8, 0x5, 0xC, 0xA}};

constexpr std::uint8_t kQ1Nibbles[4][16] = {
    {0x2, 0x8, 0xB, 0xD, 0xF, 0x7, 0x6, 0xE, 0x3, 0x1, 0x9, 0x4, 0x0, 0xA, 0xC, 0x5},
    {0x1, 0xE, 0x2, 0xB, 0x4, 0xC, 0x3, 0x7, 0x6, 0xD, 0xA, 0x5, 0xF, 0x9, 0x0, 0x8},
    {0x4, 0xC, 0x7, 0x5, 0x1, 0x6, 0x9, 0xA, 0x0, 0xE, 0xD, 0x8, 0x2, 0xB, 0x3, 0xF},
    {0xB, 0x9, 0x5, 0x1, 0xC, 0x3, 0xD, 0xE, 0x6, 0x4, 0x7, 0xF, 0x2, 0x0, 0x8, 0xA}};

// Stored by rows but used by columns: mdsColumn(0, 1) reads 01, 5B, EF, EF downwards and packs
// them as 0xEFEF5B01, row 0 in the lowest byte.
constexpr std::uint8_t kMds[4][4] = {
    {0x01, 0xEF, 0x5B, 0x5B}, {0x5B, 0xEF, 0xEF, 0x01}, {0xEF, 0x5B, 0x01, 0xEF}, {0xEF, 0x01, 0xEF, 0x5B}};

constexpr std::uint8_t kRs[4][8] = {{0x01, 0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E},
                                    {0xA4, 0x56, 0x82, 0xF3, 0x1E, 0xC6, 0x68, 0xE5},
                                    {0x02, 0xA1, 0xFC, 0xC1, 0x47, 0xAE, 0x3D, 0x19},
                                    {0xA4, 0x55, 0x87, 0x5A, 0x58, 0xDB, 0x9E, 0x03}};

constexpr std::uint8_t rotateNibbleRight(std::uint8_t x) { return std::uint8_t(((x >> 1) | (x << 3)) & 15); }

// Splits the byte into nibbles, then mixes and substitutes them twice. For q0 of 0 the first
// lookups give 8 and E, mixing turns these into 6 and F, and the second lookups give 9 and A. The
// low nibble is a4, so the result is 0xA9.
constexpr std::uint8_t qPermutation(const std::uint8_t (&t)[4][16], std::uint8_t x) {
  std::uint8_t a0 = x >> 4, b0 = x & 15;
  std::uint8_t a1 = a0 ^ b0;
  // Masking 8 * a0 with 15 leaves just the lowest bit of a0, moved to bit 3.
  std::uint8_t b1 = (a0 ^ rotateNibbleRight(b0) ^ (8 * a0)) & 15;
  std::uint8_t a2 = t[0][a1], b2 = t[1][b1];
  std::uint8_t a3 = a2 ^ b2;
  std::uint8_t b3 = (a2 ^ rotateNibbleRight(b2) ^ (8 * a2)) & 15;
  std::uint8_t a4 = t[2][a3], b4 = t[3][b3];
  return std::uint8_t((b4 << 4) | a4);
}

// Shift-and-add multiplication without carries. The polynomial includes its x^8 bit, so the XOR
// also clears bit 8 and keeps shifted within a byte: 0x80 times 2 modulo 0x169 is 0x100 ^ 0x169 =
// 0x69.
constexpr std::uint8_t gfMultiply(std::uint8_t a, std::uint8_t b, unsigned polynomial) {
  unsigned product = 0, shifted = a;
  for (; b; b >>= 1) {
    if (b & 1) product ^= shifted;
    shifted <<= 1;
    if (shifted & 0x100) shifted ^= polynomial;
  }
  return std::uint8_t(product);
}

struct FixedTables {
  std::array<std::uint8_t, 256> q0{};
  std::array<std::uint8_t, 256> q1{};
  // MDS column j times the outermost q of byte j (q1, q0, q1, q0).
  std::array<std::array<std::uint32_t, 256>, 4> mds{};
};

constexpr std::uint32_t mdsColumn(int column, std::uint8_t value) {
  std::uint32_t word = 0;
  for (int row = 0; row < 4; ++row) word |= std::uint32_t(gfMultiply(kMds[row][column], value, 0x169)) << (8 * row);
  return word;
}

constexpr FixedTables buildFixedTables() {
  FixedTables t;
  for (int x = 0; x < 256; ++x) {
    t.q0[x] = qPermutation(kQ0Nibbles, std::uint8_t(x));
    t.q1[x] = qPermutation(kQ1Nibbles, std::uint8_t(x));
  }
  // Folding the last q into the MDS column lets hFunction and setKey finish a byte with a single
  // lookup.
  for (int x = 0; x < 256; ++x) {
    t.mds[0][x] = mdsColumn(0, t.q1[x]);
    t.mds[1][x] = mdsColumn(1, t.q0[x]);
    t.mds[2][x] = mdsColumn(2, t.q1[x]);
    t.mds[3][x] = mdsColumn(3, t.q0[x]);
  }
  return t;
}

constexpr FixedTables kFixed = buildFixedTables();

inline std::uint8_t byteOf(std::uint32_t word, int n) { return std::uint8_t(word >> (8 * n)); }

// The key-dependent chain of q-permutations for byte position `position`,
// before the outermost q that the MDS table already holds. `keyWords` is the
// list L[0..count-1] of the paper's h function.
std::uint8_t keyedPermutation(int position, std::uint8_t x, const std::uint32_t* keyWords, int count) {
  const auto& q0 = kFixed.q0;
  const auto& q1 = kFixed.q1;
  // Rows: q applied before L[3], before L[2], before L[1], before L[0].
  static constexpr bool kUseQ1[4][4] = {
      {true, true, false, false}, {false, true, true, false}, {false, false, false, true}, {true, false, true, true}};
  const int index[4] = {3, 2, 1, 0};
  // Shorter keys enter the chain later. With count 2 it starts at step 2 and uses L[1], then L[0];
  // with count 4 it starts at step 0 with L[3]. The callers' lists thus need just count valid
  // words.
  for (int step = 4 - count; step < 4; ++step) {
    bool useQ1 = kUseQ1[position][step];
    x = (useQ1 ? q1[x] : q0[x]) ^ byteOf(keyWords[index[step]], position);
  }
  return x;
}

// The matrix product is the XOR of its four columns, so the bytes can be handled independently and
// combined at the end.
std::uint32_t hFunction(std::uint32_t x, const std::uint32_t* keyWords, int count) {
  std::uint32_t result = 0;
  for (int position = 0; position < 4; ++position)
    result ^= kFixed.mds[position][keyedPermutation(position, byteOf(x, position), keyWords, count)];
  return result;
}

// Reed-Solomon remainder of eight key bytes: one S-box key word.
std::uint32_t reedSolomon(const std::uint8_t* bytes) {
  std::uint32_t word = 0;
  for (int row = 0; row < 4; ++row) {
    std::uint8_t value = 0;
    // Addition in this field is XOR, so the loop is one row of the matrix times the eight key
    // bytes.
    for (int column = 0; column < 8; ++column) value ^= gfMultiply(kRs[row][column], bytes[column], 0x14D);
    word |= std::uint32_t(value) << (8 * row);
  }
  return word;
}

}  // namespace

Twofish::~Twofish() { wipe(); }

void Twofish::wipe() noexcept {
  wipeBytes(subkeys_, sizeof subkeys_);
  wipeBytes(sboxes_, sizeof sboxes_);
}

void Twofish::setKey(const std::uint8_t* key, std::size_t size) {
  // Wiping before the size check means a refused key also removes the previous one.
  wipe();
  if (size != 16 && size != 24 && size != 32) throw std::invalid_argument("Twofish key must be 16, 24 or 32 bytes");
  const int count = int(size / 8);
  std::uint32_t even[4] = {}, odd[4] = {}, sboxKey[4] = {};
  for (int i = 0; i < count; ++i) {
    even[i] = loadLittleEndian32(key + 8 * i);
    odd[i] = loadLittleEndian32(key + 8 * i + 4);
    // The S-box words are stored in reverse order of the key. For a 16-byte key, bytes 0..7 give
    // sboxKey[1] and bytes 8..15 give sboxKey[0].
    sboxKey[count - 1 - i] = reedSolomon(key + 8 * i);
  }
  // Twenty pairs fill the 40 subkeys: 0..3 whiten the input, 4..7 the output, and 8..39 serve the
  // rounds, two per round. The inputs to h are four equal bytes, 2i for a and 2i + 1 for b, so i =
  // 19 uses 0x26262626 and 0x27272727.
  for (int i = 0; i < 20; ++i) {
    std::uint32_t a = hFunction(0x02020202u * i, even, count);
    std::uint32_t b = std::rotl(hFunction(0x02020202u * i + 0x01010101u, odd, count), 8);
    subkeys_[2 * i] = a + b;
    subkeys_[2 * i + 1] = std::rotl(a + 2 * b, 9);
  }
  // Tabulates h under sboxKey for every byte value, so the rounds no longer depend on the key
  // size.
  for (int position = 0; position < 4; ++position)
    for (int x = 0; x < 256; ++x)
      sboxes_[position][x] = kFixed.mds[position][keyedPermutation(position, std::uint8_t(x), sboxKey, count)];
  wipeBytes(even, sizeof even);
  wipeBytes(odd, sizeof odd);
  wipeBytes(sboxKey, sizeof sboxKey);
}

inline std::uint32_t Twofish::g0(std::uint32_t x) const {
  return sboxes_[0][x & 0xFF] ^ sboxes_[1][(x >> 8) & 0xFF] ^ sboxes_[2][(x >> 16) & 0xFF] ^ sboxes_[3][x >> 24];
}

// Rotating the input by 8 bits saves a second set of tables: the top byte of x goes through
// sboxes_[0], the lowest through sboxes_[1].
inline std::uint32_t Twofish::g1(std::uint32_t x) const { return g0(std::rotl(x, 8)); }

void Twofish::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t r0 = loadLittleEndian32(in) ^ subkeys_[0];
  std::uint32_t r1 = loadLittleEndian32(in + 4) ^ subkeys_[1];
  std::uint32_t r2 = loadLittleEndian32(in + 8) ^ subkeys_[2];
  std::uint32_t r3 = loadLittleEndian32(in + 12) ^ subkeys_[3];
  // One pass does two rounds. The second swaps the roles of the word pairs instead of moving the
  // words, so the pass at round 14 ends with subkey 39.
  for (int round = 0; round < 16; round += 2) {
    std::uint32_t t0 = g0(r0), t1 = g1(r1);
    // Sums wrap modulo 2^32. r2 is rotated after the XOR but r3 before it, and decryptBlock relies
    // on this difference.
    r2 = std::rotr(r2 ^ (t0 + t1 + subkeys_[2 * round + 8]), 1);
    r3 = std::rotl(r3, 1) ^ (t0 + 2 * t1 + subkeys_[2 * round + 9]);
    // The second round must read r2 and r3 as just updated.
    t0 = g0(r2);
    t1 = g1(r3);
    r0 = std::rotr(r0 ^ (t0 + t1 + subkeys_[2 * round + 10]), 1);
    r1 = std::rotl(r1, 1) ^ (t0 + 2 * t1 + subkeys_[2 * round + 11]);
  }
  // The pairs are written crosswise, r2 and r3 first, which cancels the swap after the last round.
  // decryptBlock loads them in the same order.
  storeLittleEndian32(out, r2 ^ subkeys_[4]);
  storeLittleEndian32(out + 4, r3 ^ subkeys_[5]);
  storeLittleEndian32(out + 8, r0 ^ subkeys_[6]);
  storeLittleEndian32(out + 12, r1 ^ subkeys_[7]);
}

void Twofish::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  std::uint32_t r2 = loadLittleEndian32(in) ^ subkeys_[4];
  std::uint32_t r3 = loadLittleEndian32(in + 4) ^ subkeys_[5];
  std::uint32_t r0 = loadLittleEndian32(in + 8) ^ subkeys_[6];
  std::uint32_t r1 = loadLittleEndian32(in + 12) ^ subkeys_[7];
  for (int round = 14; round >= 0; round -= 2) {
    // Encryption changed r0 and r1 last while r2 and r3 stayed fixed, so the same t0 and t1 come
    // out here and the XOR cancels. Undoing r2 and r3 first would feed g0 and g1 the wrong words.
    std::uint32_t t0 = g0(r2), t1 = g1(r3);
    // Rotating left before the XOR reverses encryption's XOR followed by a right rotation; r1
    // needs the opposite order.
    r0 = std::rotl(r0, 1) ^ (t0 + t1 + subkeys_[2 * round + 10]);
    r1 = std::rotr(r1 ^ (t0 + 2 * t1 + subkeys_[2 * round + 11]), 1);
    t0 = g0(r0);
    t1 = g1(r1);
    r2 = std::rotl(r2, 1) ^ (t0 + t1 + subkeys_[2 * round + 8]);
    r3 = std::rotr(r3 ^ (t0 + 2 * t1 + subkeys_[2 * round + 9]), 1);
  }
  storeLittleEndian32(out, r0 ^ subkeys_[0]);
  storeLittleEndian32(out + 4, r1 ^ subkeys_[1]);
  storeLittleEndian32(out + 8, r2 ^ subkeys_[2]);
  storeLittleEndian32(out + 12, r3 ^ subkeys_[3]);
}

}  // namespace ruv::cores

// Square. The state is a 4x4 byte matrix whose rows are the block's four
// 4-byte groups. A round is theta (row mixing by 02 01 01 03 in GF(2^8)
// modulo x^8+x^7+x^6+x^5+x^4+x^2+1), gamma (the S-box), pi (transposition) and
// sigma (round key addition). With theta folded into the round keys the
// cipher is: add theta(k0); seven rounds of theta(pi(gamma)) plus theta(k_t);
// a last round pi(gamma) plus k8. The seven middle rounds run as table
// lookups on row words; decipherment is the same with the inverse S-box and
// inverse theta (0E 09 0D 0B).
#include "crypto/cores/square.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

constexpr std::uint8_t kSbox[256] = {
    0xB1, 0xCE, 0xC3, 0x95, 0x5A, 0xAD, 0xE7, 0x02, 0x4D, 0x44, 0xFB, 0x91, 0x0C, 0x87, 0xA1, 0x50,
    0xCB, 0x67, 0x54, 0xDD, 0x46, 0x8F, 0xE1, 0x4E, 0xF0, 0xFD, 0xFC, 0xEB, 0xF9, 0xC4, 0x1A, 0x6E,
    0x5E, 0xF5, 0xCC, 0x8D, 0x1C, 0x56, 0x43, 0xFE, 0x07, 0x61, 0xF8, 0x75, 0x59, 0xFF, 0x03, 0x22,
    0x8A, 0xD1, 0x13, 0xEE, 0x88, 0x00, 0x0E, 0x34, 0x15, 0x80, 0x94, 0xE3, 0xED, 0xB5, 0x53, 0x23,
    0x4B, 0x47, 0x17, 0xA7, 0x90, 0x35, 0xAB, 0xD8, 0xB8, 0xDF, 0x4F, 0x57, 0x9A, 0x92, 0xDB, 0x1B,
    0x3C, 0xC8, 0x99, 0x04, 0x8E, 0xE0, 0xD7, 0x7D, 0x85, 0xBB, 0x40, 0x2C, 0x3A, 0x45, 0xF1, 0x42,
    0x65, 0x20, 0x41, 0x18, 0x72, 0x25, 0x93, 0x70, 0x36, 0x05, 0xF2, 0x0B, 0xA3, 0x79, 0xEC, 0x08,
    0x27, 0x31, 0x32, 0xB6, 0x7C, 0xB0, 0x0A, 0x73, 0x5B, 0x7B, 0xB7, 0x81, 0xD2, 0x0D, 0x6A, 0x26,
    0x9E, 0x58, 0x9C, 0x83, 0x74, 0xB3, 0xAC, 0x30, 0x7A, 0x69, 0x77, 0x0F, 0xAE, 0x21, 0xDE, 0xD0,
    0x2E, 0x97, 0x10, 0xA4, 0x98, 0xA8, 0xD4, 0x68, 0x2D, 0x62, 0x29, 0x6D, 0x16, 0x49, 0x76, 0xC7,
    0xE8, 0xC1, 0x96, 0x37, 0xE5, 0xCA, 0xF4, 0xE9, 0x63, 0x12, 0xC2, 0xA6, 0x14, 0xBC, 0xD3, 0x28,
    0xAF, 0x2F, 0xE6, 0x24, 0x52, 0xC6, 0xA0, 0x09, 0xBD, 0x8C, 0xCF, 0x5D, 0x11, 0x5F, 0x01, 0xC5,
    0x9F, 0x3D, 0xA2, 0x9B, 0xC9, 0x3B, 0xBE, 0x51, 0x19, 0x1F, 0x3F, 0x5C, 0xB2, 0xEF, 0x4A, 0xCD,
    0xBF, 0xBA, 0x6F, 0x64, 0xD9, 0xF3, 0x3E, 0xB4, 0xAA, 0xDC, 0xD5, 0x06, 0xC0, 0x7E, 0xF6, 0x66,
    0x6C, 0x84, 0x71, 0x38, 0xB9, 0x1D, 0x7F, 0x9D, 0x48, 0x8B, 0x2A, 0xDA, 0xA5, 0x33, 0x82, 0x39,
    0xD6, 0x78, 0x86, 0xFA, 0xE4, 0x2B, 0xA9, 0x1E, 0x89, 0x60, 0x6B, 0xEA, 0x55, 0x4C, 0xF7, 0xE2};

constexpr unsigned kPolynomial = 0x1F5;

std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
  unsigned x = a, result = 0;
  while (b != 0) {
    if (b & 1) result ^= x;
    x <<= 1;
    if (x & 0x100) x ^= kPolynomial;
    b >>= 1;
  }
  return std::uint8_t(result);
}

struct Tables {
  std::uint8_t inverseSbox[256];
  // Products by 2 and 3, the coefficients of theta (02 01 01 03).
  std::uint8_t times[256][2];
  // A whole round as lookups: the row word that byte x of input row m adds
  // to the output row (theta(pi(gamma)) and its inverse form).
  std::uint32_t encrypt[4][256];
  std::uint32_t decrypt[4][256];
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t{};
    for (int i = 0; i < 256; ++i) {
      t.inverseSbox[kSbox[i]] = std::uint8_t(i);
      t.times[i][0] = multiply(std::uint8_t(i), 2);
      t.times[i][1] = multiply(std::uint8_t(i), 3);
    }
    for (int x = 0; x < 256; ++x) {
      const std::uint8_t s = kSbox[x], si = t.inverseSbox[x];
      const std::uint32_t e = std::uint32_t(multiply(s, 2)) | std::uint32_t(s) << 8 | std::uint32_t(s) << 16 |
                              std::uint32_t(multiply(s, 3)) << 24;
      const std::uint32_t d = std::uint32_t(multiply(si, 0x0E)) | std::uint32_t(multiply(si, 0x09)) << 8 |
                              std::uint32_t(multiply(si, 0x0D)) << 16 | std::uint32_t(multiply(si, 0x0B)) << 24;
      for (int m = 0; m < 4; ++m) {
        t.encrypt[m][x] = std::rotl(e, 8 * m);
        t.decrypt[m][x] = std::rotl(d, 8 * m);
      }
    }
    return t;
  }();
  return built;
}

// b_j = c0 a_j + c1 a_{j-1} + c2 a_{j-2} + c3 a_{j-3} on each row.
void theta(std::uint8_t s[16]) {
  const Tables& t = tables();
  for (int row = 0; row < 4; ++row) {
    std::uint8_t* a = s + 4 * row;
    const std::uint8_t a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3];
    a[0] = t.times[a0][0] ^ a3 ^ a2 ^ t.times[a1][1];
    a[1] = t.times[a1][0] ^ a0 ^ a3 ^ t.times[a2][1];
    a[2] = t.times[a2][0] ^ a1 ^ a0 ^ t.times[a3][1];
    a[3] = t.times[a3][0] ^ a2 ^ a1 ^ t.times[a0][1];
  }
}

// Rounds on row words: row i is block bytes 4i..4i+3 (byte j at bits 8j).
void runRounds(const std::uint8_t (*keys)[16], const std::uint32_t (*table)[256], const std::uint8_t* box,
               const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t row[4], next[4];
  for (int i = 0; i < 4; ++i) row[i] = loadLittleEndian32(in + 4 * i) ^ loadLittleEndian32(keys[0] + 4 * i);
  for (int t = 1; t < Square::kRounds; ++t) {
    for (int i = 0; i < 4; ++i) {
      const int shift = 8 * i;
      next[i] = table[0][(row[0] >> shift) & 0xFF] ^ table[1][(row[1] >> shift) & 0xFF] ^
                table[2][(row[2] >> shift) & 0xFF] ^ table[3][(row[3] >> shift) & 0xFF] ^
                loadLittleEndian32(keys[t] + 4 * i);
    }
    std::memcpy(row, next, sizeof row);
  }
  // Last round: substitution and transposition only.
  for (int i = 0; i < 4; ++i) {
    const int shift = 8 * i;
    next[i] = std::uint32_t(box[(row[0] >> shift) & 0xFF]) | std::uint32_t(box[(row[1] >> shift) & 0xFF]) << 8 |
              std::uint32_t(box[(row[2] >> shift) & 0xFF]) << 16 | std::uint32_t(box[(row[3] >> shift) & 0xFF]) << 24;
  }
  for (int i = 0; i < 4; ++i)
    storeLittleEndian32(out + 4 * i, next[i] ^ loadLittleEndian32(keys[Square::kRounds] + 4 * i));
  wipeBytes(row, sizeof row);
  wipeBytes(next, sizeof next);
}

}  // namespace

Square::~Square() { wipe(); }

void Square::wipe() noexcept {
  wipeBytes(encryptKeys_, sizeof encryptKeys_);
  wipeBytes(decryptKeys_, sizeof decryptKeys_);
}

void Square::setKey(const std::uint8_t* key, std::size_t size) {
  wipe();
  if (size != kKeySize) throw std::invalid_argument("Square key must be 16 bytes");
  // Key evolution: row 0 takes row 3 rotated left by one byte and the round
  // constant (1, 2, 4, ... in GF(2^8)); each later row adds the row before.
  std::uint8_t k[kRounds + 1][16];
  std::memcpy(k[0], key, 16);
  std::uint8_t constant = 1;
  for (int t = 1; t <= kRounds; ++t) {
    const std::uint8_t* p = k[t - 1];
    std::uint8_t* n = k[t];
    for (int j = 0; j < 4; ++j) n[j] = p[j] ^ p[12 + (j + 1) % 4];
    n[0] ^= constant;
    for (int row = 1; row < 4; ++row)
      for (int j = 0; j < 4; ++j) n[4 * row + j] = p[4 * row + j] ^ n[4 * (row - 1) + j];
    constant = multiply(constant, 2);
  }
  for (int t = 0; t < kRounds; ++t) {
    std::memcpy(encryptKeys_[t], k[t], 16);
    theta(encryptKeys_[t]);
  }
  std::memcpy(encryptKeys_[kRounds], k[kRounds], 16);
  std::memcpy(decryptKeys_[0], k[kRounds], 16);
  for (int t = 1; t < kRounds; ++t) std::memcpy(decryptKeys_[t], k[kRounds - t], 16);
  std::memcpy(decryptKeys_[kRounds], encryptKeys_[0], 16);
  wipeBytes(k, sizeof k);
}

void Square::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  runRounds(encryptKeys_, tables().encrypt, kSbox, in, out);
}

// The same shape with the inverse S-box and inverse theta, the round keys
// taken in reverse (see setKey).
void Square::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  runRounds(decryptKeys_, tables().decrypt, tables().inverseSbox, in, out);
}

}  // namespace ruv::cores

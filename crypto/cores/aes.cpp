// AES with 32-bit round tables. The S-box and the four encryption and four
// decryption tables are derived at compile time from the field arithmetic of
// FIPS 197 rather than typed in, so they cannot hold a copying mistake.
// State words are the block's columns read big-endian.
#include "crypto/cores/aes.h"

#include <array>
#include <bit>
#include <stdexcept>

#include "crypto/cores/bytes.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

constexpr std::uint8_t xtime(std::uint8_t x) {
  return std::uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t result = 0;
  while (b) {
    if (b & 1) result ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return result;
}

struct Tables {
  std::array<std::uint8_t, 256> sbox{};
  std::array<std::uint8_t, 256> inverseSbox{};
  std::array<std::array<std::uint32_t, 256>, 4> encrypt{};
  std::array<std::array<std::uint32_t, 256>, 4> decrypt{};
};

constexpr std::uint32_t packColumn(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(b) << 16) | (std::uint32_t(c) << 8) | d;
}

constexpr Tables buildTables() {
  Tables t;
  for (int x = 0; x < 256; ++x) {
    // Multiplicative inverse as x^254; 0 maps to 0.
    std::uint8_t inverse = 1;
    std::uint8_t power = std::uint8_t(x);
    for (int e = 254; e; e >>= 1) {
      if (e & 1) inverse = multiply(inverse, power);
      power = multiply(power, power);
    }
    if (x == 0) inverse = 0;
    std::uint8_t s = inverse;
    for (int r = 1; r <= 4; ++r) s ^= std::uint8_t((inverse << r) | (inverse >> (8 - r)));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inverseSbox[s] = std::uint8_t(x);
  }
  for (int x = 0; x < 256; ++x) {
    std::uint8_t s = t.sbox[x];
    std::uint32_t e = packColumn(multiply(s, 2), s, s, multiply(s, 3));
    std::uint8_t i = t.inverseSbox[x];
    std::uint32_t d = packColumn(multiply(i, 14), multiply(i, 9), multiply(i, 13), multiply(i, 11));
    for (int k = 0; k < 4; ++k) {
      t.encrypt[k][x] = std::rotr(e, 8 * k);
      t.decrypt[k][x] = std::rotr(d, 8 * k);
    }
  }
  return t;
}

constexpr Tables kTables = buildTables();

inline std::uint32_t subWord(std::uint32_t w) {
  const auto& s = kTables.sbox;
  return packColumn(s[w >> 24], s[(w >> 16) & 0xFF], s[(w >> 8) & 0xFF], s[w & 0xFF]);
}

inline std::uint32_t inverseMixColumn(std::uint32_t w) {
  const auto& s = kTables.sbox;
  const auto& d = kTables.decrypt;
  return d[0][s[w >> 24]] ^ d[1][s[(w >> 16) & 0xFF]] ^ d[2][s[(w >> 8) & 0xFF]] ^ d[3][s[w & 0xFF]];
}

}  // namespace

Aes::~Aes() { wipe(); }

void Aes::wipe() noexcept {
  wipeBytes(encryptKeys_, sizeof encryptKeys_);
  wipeBytes(decryptKeys_, sizeof decryptKeys_);
  rounds_ = 0;
}

void Aes::setKey(const std::uint8_t* key, std::size_t size) {
  wipe();
  if (size != 16 && size != 24 && size != 32) throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
  const int keyWords = int(size / 4);
  const int rounds = keyWords + 6;
  const int totalWords = 4 * (rounds + 1);
  std::uint32_t* w = encryptKeys_;
  for (int i = 0; i < keyWords; ++i) w[i] = loadBigEndian32(key + 4 * i);
  std::uint8_t roundConstant = 1;
  for (int i = keyWords; i < totalWords; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % keyWords == 0) {
      temp = subWord(std::rotl(temp, 8)) ^ (std::uint32_t(roundConstant) << 24);
      roundConstant = xtime(roundConstant);
    } else if (keyWords > 6 && i % keyWords == 4) {
      temp = subWord(temp);
    }
    w[i] = w[i - keyWords] ^ temp;
  }
  // Decryption keys: the rounds in reverse order, inner rounds through InvMixColumns.
  for (int round = 0; round <= rounds; ++round) {
    for (int c = 0; c < 4; ++c) {
      std::uint32_t k = w[4 * (rounds - round) + c];
      decryptKeys_[4 * round + c] = (round == 0 || round == rounds) ? k : inverseMixColumn(k);
    }
  }
  rounds_ = rounds;
}

void Aes::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  const auto& te = kTables.encrypt;
  const auto& s = kTables.sbox;
  const std::uint32_t* rk = encryptKeys_;
  std::uint32_t s0 = loadBigEndian32(in) ^ rk[0];
  std::uint32_t s1 = loadBigEndian32(in + 4) ^ rk[1];
  std::uint32_t s2 = loadBigEndian32(in + 8) ^ rk[2];
  std::uint32_t s3 = loadBigEndian32(in + 12) ^ rk[3];
  for (int round = 1; round < rounds_; ++round) {
    rk += 4;
    std::uint32_t t0 = te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^ te[3][s3 & 0xFF] ^ rk[0];
    std::uint32_t t1 = te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^ te[3][s0 & 0xFF] ^ rk[1];
    std::uint32_t t2 = te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^ te[3][s1 & 0xFF] ^ rk[2];
    std::uint32_t t3 = te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^ te[3][s2 & 0xFF] ^ rk[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  rk += 4;
  storeBigEndian32(out, packColumn(s[s0 >> 24], s[(s1 >> 16) & 0xFF], s[(s2 >> 8) & 0xFF], s[s3 & 0xFF]) ^ rk[0]);
  storeBigEndian32(out + 4, packColumn(s[s1 >> 24], s[(s2 >> 16) & 0xFF], s[(s3 >> 8) & 0xFF], s[s0 & 0xFF]) ^ rk[1]);
  storeBigEndian32(out + 8, packColumn(s[s2 >> 24], s[(s3 >> 16) & 0xFF], s[(s0 >> 8) & 0xFF], s[s1 & 0xFF]) ^ rk[2]);
  storeBigEndian32(out + 12, packColumn(s[s3 >> 24], s[(s0 >> 16) & 0xFF], s[(s1 >> 8) & 0xFF], s[s2 & 0xFF]) ^ rk[3]);
}

void Aes::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  const auto& td = kTables.decrypt;
  const auto& si = kTables.inverseSbox;
  const std::uint32_t* rk = decryptKeys_;
  std::uint32_t s0 = loadBigEndian32(in) ^ rk[0];
  std::uint32_t s1 = loadBigEndian32(in + 4) ^ rk[1];
  std::uint32_t s2 = loadBigEndian32(in + 8) ^ rk[2];
  std::uint32_t s3 = loadBigEndian32(in + 12) ^ rk[3];
  for (int round = 1; round < rounds_; ++round) {
    rk += 4;
    std::uint32_t t0 = td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^ td[3][s1 & 0xFF] ^ rk[0];
    std::uint32_t t1 = td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^ td[3][s2 & 0xFF] ^ rk[1];
    std::uint32_t t2 = td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^ td[3][s3 & 0xFF] ^ rk[2];
    std::uint32_t t3 = td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^ td[3][s0 & 0xFF] ^ rk[3];
    s0 = t0; s1 = t1; s2 = t2; s3 = t3;
  }
  rk += 4;
  storeBigEndian32(out, packColumn(si[s0 >> 24], si[(s3 >> 16) & 0xFF], si[(s2 >> 8) & 0xFF], si[s1 & 0xFF]) ^ rk[0]);
  storeBigEndian32(out + 4, packColumn(si[s1 >> 24], si[(s0 >> 16) & 0xFF], si[(s3 >> 8) & 0xFF], si[s2 & 0xFF]) ^ rk[1]);
  storeBigEndian32(out + 8, packColumn(si[s2 >> 24], si[(s1 >> 16) & 0xFF], si[(s0 >> 8) & 0xFF], si[s3 & 0xFF]) ^ rk[2]);
  storeBigEndian32(out + 12, packColumn(si[s3 >> 24], si[(s2 >> 16) & 0xFF], si[(s1 >> 8) & 0xFF], si[s0 & 0xFF]) ^ rk[3]);
}

}  // namespace ruv::cores

// AES with 32-bit round tables. The S-box and the four encryption and four
// decryption tables are derived at compile time from the field arithmetic of
// FIPS 197 rather than typed in, so they cannot hold a copying mistake.
// State words are the block's columns read big-endian.
#include "crypto/cores/aes.h"

#include <array>
#include <bit>
#include <stdexcept>

#include "crypto/cores/aes_instructions.h"
#include "crypto/cores/bytes.h"
#include "crypto/cores/cpu.h"
#include "crypto/cores/wipe.h"

namespace ruv::cores {
namespace {

// Enciphers and deciphers 16-byte blocks, singly, in runs or chained, under a 16-, 24- or 32-byte
// key. setKey must come first: it expands the key into one schedule per direction and decides
// whether the AES instructions are used. instructions_ records that choice, because the two paths
// need the round keys in different forms. The block methods test the flag and otherwise end in
// runRounds, one template that serves both directions with different tables, S-box, keys and
// shift.
constexpr std::uint8_t xtime(std::uint8_t x) {
  return std::uint8_t((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
}

// Shift-and-add product in the AES field: a doubles on each pass and joins the result where b has
// a 1 bit. multiply(0x63, 3) is 0x63 ^ 0xC6 = 0xA5.
constexpr std::uint8_t multiply(std::uint8_t a, std::uint8_t b) {
  std::uint8_t result = 0;
  while (b) {
    if (b & 1) result ^= a;
    a = xtime(a);
    b >>= 1;
  }
  return result;
}

using Sbox = std::array<std::uint8_t, 256>;
using RoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

struct Tables {
  Sbox sbox{};
  Sbox inverseSbox{};
  RoundTables encrypt{};
  RoundTables decrypt{};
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
    // Square and multiply over the bits of 254. Nonzero field elements satisfy x^255 = 1, which
    // makes x^254 the inverse.
    for (int e = 254; e; e >>= 1) {
      if (e & 1) inverse = multiply(inverse, power);
      power = multiply(power, power);
    }
    if (x == 0) inverse = 0;
    std::uint8_t s = inverse;
    // XORs in the inverse rotated left by 1 to 4 bits. For x = 1 the inverse is 1, s becomes 0x1F,
    // and 0x63 turns that into the entry 0x7C.
    for (int r = 1; r <= 4; ++r) s ^= std::uint8_t((inverse << r) | (inverse >> (8 - r)));
    s ^= 0x63;
    t.sbox[x] = s;
    t.inverseSbox[s] = std::uint8_t(x);
  }
  // This needs its own pass: the loop above fills inverseSbox in the order of the S-box values, so
  // it is complete only now.
  for (int x = 0; x < 256; ++x) {
    std::uint8_t s = t.sbox[x];
    // Joins the S-box and the column mixing in one word. For x = 0, s is 0x63 and e is 0xC66363A5;
    // table 1 holds it rotated to 0xA5C66363 for the next byte row.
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

// The decryption tables start with the inverse S-box, so sending each byte through the S-box first
// cancels it and leaves the column mixing alone.
inline std::uint32_t inverseMixColumn(std::uint32_t w) {
  const auto& s = kTables.sbox;
  const auto& d = kTables.decrypt;
  return d[0][s[w >> 24]] ^ d[1][s[(w >> 16) & 0xFF]] ^ d[2][s[(w >> 8) & 0xFF]] ^ d[3][s[w & 0xFF]];
}

// Byte k of output column c comes from input column (c + k * shift) mod 4:
// ShiftRows when enciphering, its inverse when deciphering.
constexpr int kShiftRows = 1;
// Three columns forward is one back modulo 4: byte 1 of output column 0 comes from column 3 here,
// but from column 1 when enciphering.
constexpr int kInverseShiftRows = 3;

// The whole cipher or the equivalent inverse cipher on columns read
// big-endian: first round key, the inner rounds as table look-ups, and the
// last round through the S-box alone.
template <int Shift>
void runRounds(const RoundTables& table, const Sbox& box, const std::uint32_t* rk, int rounds,
               const std::uint8_t* in, std::uint8_t* out) {
  std::uint32_t s[4], t[4];
#pragma GCC unroll 4
  // The whole block is loaded before any output is written, so in and out may be the same 16
  // bytes.
  for (int c = 0; c < 4; ++c) s[c] = loadBigEndian32(in + 4 * c) ^ rk[c];
  for (int round = 1; round < rounds; ++round) {
    rk += 4;
    // Unrolled so that the four columns stay in registers.
#pragma GCC unroll 4
    for (int c = 0; c < 4; ++c)
      t[c] = table[0][s[c] >> 24] ^ table[1][(s[(c + Shift) & 3] >> 16) & 0xFF] ^
             table[2][(s[(c + 2 * Shift) & 3] >> 8) & 0xFF] ^ table[3][s[(c + 3 * Shift) & 3] & 0xFF] ^ rk[c];
#pragma GCC unroll 4
    // The new columns are built in t because each one reads bytes from all four old columns.
    for (int c = 0; c < 4; ++c) s[c] = t[c];
  }
  rk += 4;
#pragma GCC unroll 4
  for (int c = 0; c < 4; ++c)
    storeBigEndian32(out + 4 * c, packColumn(box[s[c] >> 24], box[(s[(c + Shift) & 3] >> 16) & 0xFF],
                                             box[(s[(c + 2 * Shift) & 3] >> 8) & 0xFF],
                                             box[s[(c + 3 * Shift) & 3] & 0xFF]) ^
                                      rk[c]);
}

}  // namespace

Aes::~Aes() { wipe(); }

void Aes::wipe() noexcept {
  wipeBytes(encryptKeys_, sizeof encryptKeys_);
  wipeBytes(decryptKeys_, sizeof decryptKeys_);
  rounds_ = 0;
  instructions_ = false;
}

void Aes::setKey(const std::uint8_t* key, std::size_t size) {
  // Comes before the size check, so a rejected size leaves no earlier key behind.
  wipe();
  if (size != 16 && size != 24 && size != 32) throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
  const int keyWords = int(size / 4);
  // 16 key bytes give 4 words, 10 rounds and 44 schedule words; 32 bytes give 8, 14 and 60.
  const int rounds = keyWords + 6;
  const int totalWords = 4 * (rounds + 1);
  std::uint32_t* w = encryptKeys_;
  for (int i = 0; i < keyWords; ++i) w[i] = loadBigEndian32(key + 4 * i);
  std::uint8_t roundConstant = 1;
  for (int i = keyWords; i < totalWords; ++i) {
    std::uint32_t temp = w[i - 1];
    if (i % keyWords == 0) {
      temp = subWord(std::rotl(temp, 8)) ^ (std::uint32_t(roundConstant) << 24);
      // The constant doubles in the field: a 16-byte key uses ten, 0x01 to 0x80 and then 0x1B and
      // 0x36.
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
      // The inverse rounds add the key after the column mixing, so the inner keys must be mixed
      // too. The first and last keys are added with no mixing and stay as they are.
      decryptKeys_[4 * round + c] = (round == 0 || round == rounds) ? k : inverseMixColumn(k);
    }
  }
  rounds_ = rounds;
  // Must follow the loop above, which still needs the keys as words. Once converted, the schedules
  // suit only the instruction path, so instructions_ has to be set along with them.
  if (useAesInstructions()) {
    // The instructions take the round keys as bytes in block order.
    for (int i = 0; i < totalWords; ++i) {
      storeBigEndian32(reinterpret_cast<std::uint8_t*>(encryptKeys_ + i), encryptKeys_[i]);
      storeBigEndian32(reinterpret_cast<std::uint8_t*>(decryptKeys_ + i), decryptKeys_[i]);
    }
    instructions_ = true;
  }
}

const std::uint8_t* Aes::encryptSchedule() const { return reinterpret_cast<const std::uint8_t*>(encryptKeys_); }
const std::uint8_t* Aes::decryptSchedule() const { return reinterpret_cast<const std::uint8_t*>(decryptKeys_); }

void Aes::encryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  if (instructions_) return aes_instructions::encryptBlocks(encryptSchedule(), rounds_, in, out, 1);
  runRounds<kShiftRows>(kTables.encrypt, kTables.sbox, encryptKeys_, rounds_, in, out);
}

void Aes::decryptBlock(const std::uint8_t* in, std::uint8_t* out) const {
  if (instructions_) return aes_instructions::decryptBlocks(decryptSchedule(), rounds_, in, out, 1);
  runRounds<kInverseShiftRows>(kTables.decrypt, kTables.inverseSbox, decryptKeys_, rounds_, in, out);
}

void Aes::encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
  if (instructions_) return aes_instructions::encryptBlocks(encryptSchedule(), rounds_, in, out, count);
  for (std::size_t i = 0; i < count; ++i) encryptBlock(in + 16 * i, out + 16 * i);
}

void Aes::decryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) const {
  if (instructions_) return aes_instructions::decryptBlocks(decryptSchedule(), rounds_, in, out, count);
  for (std::size_t i = 0; i < count; ++i) decryptBlock(in + 16 * i, out + 16 * i);
}

void Aes::cbcEncrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                     ChainUpdate update) const {
  if (instructions_)
    return aes_instructions::cbcEncrypt(encryptSchedule(), rounds_, chain, in, out, count,
                                        update == ChainUpdate::kCipherTextXorChain);
  // count is in blocks, while the shared chaining routine gets a length in bytes and a function
  // that enciphers one block.
  cbcEncryptBlocks([this](const std::uint8_t* from, std::uint8_t* to) { encryptBlock(from, to); }, chain, kBlockSize,
                   in, out, count * kBlockSize, update);
}

void Aes::cbcDecrypt(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out, std::size_t count,
                     ChainUpdate update) const {
  if (instructions_)
    return aes_instructions::cbcDecrypt(decryptSchedule(), rounds_, chain, in, out, count,
                                        update == ChainUpdate::kCipherTextXorChain);
  cbcDecryptBlocks([this](const std::uint8_t* from, std::uint8_t* to) { decryptBlock(from, to); }, chain, kBlockSize,
                   in, out, count * kBlockSize, update);
}

}  // namespace ruv::cores

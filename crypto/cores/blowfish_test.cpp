// Blowfish core against Schneier's published values and OpenSSL (legacy
// provider) for every key length.
#include "crypto/cores/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Blowfish;

// Compares the Blowfish core with published vectors and with OpenSSL, and checks how it treats the
// length of a key. The vector and cyclic-key tests go through encrypt(), which returns the cipher
// block as text, while the OpenSSL and refusal tests drive a Blowfish object directly.
std::string encrypt(const Bytes& key, const Bytes& block) { return encryptChecked<Blowfish>(key, block); }

// Stops at the terminating zero, which must not become part of the key or block.
Bytes textBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

TEST(BlowfishCore, MatchesSchneierVectors) {
  const struct { const char* key; const char* plain; const char* cipher; } cases[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
  };
  for (const auto& c : cases) EXPECT_EQ(encrypt(fromHex(c.key), fromHex(c.plain)), c.cipher) << c.key;
  // These two keys have 26 and 17 bytes, so unlike the 8-byte keys above they do not fill whole
  // 32-bit words.
  EXPECT_EQ(encrypt(textBytes("abcdefghijklmnopqrstuvwxyz"), textBytes("BLOWFISH")), "324ED0FEF413A203");
  EXPECT_EQ(encrypt(textBytes("Who is John Galt?"), fromHex("FEDCBA9876543210")), "CC91732B8022F684");
}

TEST(BlowfishCore, AgreesWithOpenSslForEveryKeyLength) {
  std::mt19937 random(1993);
  // Covers the full permitted range, with four random blocks for each length.
  for (std::size_t size = 1; size <= 56; ++size) {
    const Bytes key = randomBytes(random, size), data = randomBytes(random, 8 * 4);
    Bytes ours(data.size());
    Blowfish cipher;
    cipher.setKey(key.data(), key.size());
    for (std::size_t i = 0; i < data.size(); i += 8) cipher.encryptBlock(data.data() + i, ours.data() + i);
    ASSERT_EQ(toHex(ours), toHex(openssl("BF-ECB", key, {}, data, true))) << "key size " << size;
  }
}

TEST(BlowfishCore, KeyIsUsedCyclically) {
  // Five bytes do not fill a 32-bit word, so the key wraps in the middle of words. Repeating it
  // once yields the same endless byte sequence, and therefore the same subkeys.
  Bytes key = fromHex("0102030405"), doubled = fromHex("01020304050102030405"), block(8, 0x42);
  EXPECT_EQ(encrypt(key, block), encrypt(doubled, block));
}

TEST(BlowfishCore, RefusesEmptyAndOversizedKeys) {
  // One byte more than the longest key, so the oversized call still points at real storage.
  std::uint8_t key[57] = {};
  Blowfish cipher;
  // Size 0 has to be refused before the schedule starts, because the key position is taken modulo
  // the size.
  EXPECT_THROW(cipher.setKey(key, 0), std::invalid_argument);
  EXPECT_THROW(cipher.setKey(key, 57), std::invalid_argument);
}

}  // namespace

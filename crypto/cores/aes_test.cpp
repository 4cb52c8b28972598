// AES core against FIPS 197, the Rijndael submission values and OpenSSL.
#include "crypto/cores/aes.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Aes;

// Checks the AES core's one-block calls in both directions, and its handling of key sizes. Fixed
// vectors go through expectKnownAnswer, which keys a fresh object, then enciphers the plain text
// and deciphers the expected cipher text separately, so an error in one direction cannot hide one
// in the other. Random data is compared with OpenSSL and then turned back into the plain text.
void expectKnownAnswer(const std::string& key, const std::string& plain, const std::string& cipher) {
  Bytes k = fromHex(key), p = fromHex(plain), c = fromHex(cipher), out(16);
  Aes aes;
  aes.setKey(k.data(), k.size());
  aes.encryptBlock(p.data(), out.data());
  EXPECT_EQ(toHex(out), toHex(c)) << "key " << key;
  aes.decryptBlock(c.data(), out.data());
  EXPECT_EQ(toHex(out), toHex(p)) << "key " << key;
}

TEST(AesCore, MatchesFips197AppendixC) {
  const std::string plain = "00112233445566778899aabbccddeeff";
  expectKnownAnswer("000102030405060708090a0b0c0d0e0f", plain, "69c4e0d86a7b0430d8cdb78070b4c55a");
  expectKnownAnswer("000102030405060708090a0b0c0d0e0f1011121314151617", plain, "dda97ca4864cdfe06eaf70a0ec0d7191");
  expectKnownAnswer("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", plain,
                    "8ea2b7ca516745bfeafc49904b496089");
}

TEST(AesCore, MatchesPublishedRijndaelValues) {
  const auto answers = knownAnswers("rijndael.dat");
  // Without this minimum, an empty answer file would let the loop below pass with nothing tested.
  ASSERT_GE(answers.size(), 8u);
  for (const auto& a : answers) expectKnownAnswer(toHex(a.key), toHex(a.plain), a.cipher);
}

TEST(AesCore, AgreesWithOpenSslOnRandomKeysAndBlocks) {
  // The fixed seed gives the same keys and data on every run, so a failure can be repeated.
  std::mt19937 random(1197);
  const struct { std::size_t size; const char* name; } variants[] = {
      {16, "AES-128-ECB"}, {24, "AES-192-ECB"}, {32, "AES-256-ECB"}};
  for (const auto& variant : variants) {
    for (int trial = 0; trial < 20; ++trial) {
      const Bytes key = randomBytes(random, variant.size), data = randomBytes(random, 16 * 8);
      Aes aes;
      aes.setKey(key.data(), key.size());
      Bytes ours(data.size());
      for (std::size_t i = 0; i < data.size(); i += 16) aes.encryptBlock(data.data() + i, ours.data() + i);
      ASSERT_EQ(toHex(ours), toHex(openssl(variant.name, key, {}, data, true)));
      // Deciphers in place, which also covers the case where in and out are the same buffer.
      for (std::size_t i = 0; i < data.size(); i += 16) aes.decryptBlock(ours.data() + i, ours.data() + i);
      ASSERT_EQ(toHex(ours), toHex(data));
    }
  }
}

TEST(AesCore, RefusesOtherKeySizesAndWipes) {
  std::uint8_t key[33] = {};
  Aes aes;
  aes.setKey(key, 16);
  EXPECT_EQ(aes.rounds(), 10);
  // The array has 33 bytes, so even the largest size tried stays inside it.
  for (std::size_t size : {0u, 8u, 15u, 20u, 33u}) EXPECT_THROW(aes.setKey(key, size), std::invalid_argument);
  // The object held a valid 16-byte key before the refused calls, so 0 here shows that a failed
  // setKey() also drops the earlier key.
  EXPECT_EQ(aes.rounds(), 0);
  aes.setKey(key, 24);
  EXPECT_EQ(aes.rounds(), 12);
  aes.setKey(key, 32);
  EXPECT_EQ(aes.rounds(), 14);
  aes.wipe();
  EXPECT_EQ(aes.rounds(), 0);
}

}  // namespace

// Serpent core against the submission's values (in the bitslice byte order)
// and Botan.
#include "crypto/cores/serpent.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Serpent;

std::string encrypt(const Bytes& key, const Bytes& block) {
  return encryptChecked<Serpent>(key, block, key.size() * 8);
}

// Lines of key, plain text and cipher text; some lines are decryption checks
// and hold the cipher text in the middle, which the round trip also covers.
TEST(SerpentCore, MatchesPublishedValues) {
  const auto answers = knownAnswers("serpentv.dat");
  ASSERT_GE(answers.size(), 10u);
  for (const auto& a : answers) EXPECT_EQ(encrypt(a.key, a.plain), a.cipher) << toHex(a.key);
}

TEST(SerpentCore, AgreesWithBotan) {
  const auto cases = randomKeysAndBlocks(2000, {16, 24, 32}, 15, 16);
  const auto expected = botanEncrypt("Serpent", cases);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(encrypt(cases[i].key, cases[i].block), expected[i]);
}

// A short key is padded with a single 1 bit: a 128-bit key equals the 256-bit
// key made of it, the byte 01 and zeros.
TEST(SerpentCore, ShortKeysArePaddedWithOneBit) {
  Bytes key = fromHex("FFEEDDCCBBAA99887766554433221100"), padded = key, block(16, 0x5A);
  padded.resize(32);
  padded[16] = 0x01;
  EXPECT_EQ(encrypt(key, block), encrypt(padded, block));
}

TEST(SerpentCore, RefusesOutOfRangeKeyLengths) {
  std::uint8_t key[33] = {};
  Serpent cipher;
  EXPECT_THROW(cipher.setKey(key, 0), std::invalid_argument);
  EXPECT_THROW(cipher.setKey(key, 257), std::invalid_argument);
}

}  // namespace

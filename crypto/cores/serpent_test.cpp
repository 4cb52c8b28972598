// Serpent core against the submission's values (in the bitslice byte order)
// and Botan.
#include "crypto/cores/serpent.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Serpent;

std::string encrypt(const Bytes& key, const Bytes& block) {
  Serpent cipher;
  cipher.setKey(key.data(), key.size() * 8);
  Bytes out(16), back(16);
  cipher.encryptBlock(block.data(), out.data());
  cipher.decryptBlock(out.data(), back.data());
  EXPECT_EQ(toHex(back), toHex(block));
  return toHex(out);
}

// Lines of key, plain text and cipher text; some lines are decryption checks
// and hold the cipher text in the middle, which the round trip also covers.
TEST(SerpentCore, MatchesPublishedValues) {
  auto tokens = knownAnswerTokens("serpentv.dat");
  ASSERT_EQ(tokens.size() % 3, 0u);
  ASSERT_GE(tokens.size(), 30u);
  for (std::size_t i = 0; i < tokens.size(); i += 3)
    EXPECT_EQ(encrypt(fromHex(tokens[i]), fromHex(tokens[i + 1])), upper(tokens[i + 2])) << tokens[i];
}

TEST(SerpentCore, AgreesWithBotan) {
  std::mt19937 random(2000);
  std::vector<KeyAndBlock> cases;
  for (std::size_t size : {16u, 24u, 32u}) {
    for (int trial = 0; trial < 15; ++trial) {
      KeyAndBlock c{Bytes(size), Bytes(16)};
      for (auto& b : c.key) b = std::uint8_t(random());
      for (auto& b : c.block) b = std::uint8_t(random());
      cases.push_back(c);
    }
  }
  auto expected = botanEncrypt("Serpent", cases);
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

// Twofish core against the authors' published values and Botan.
#include "crypto/cores/twofish.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Twofish;

std::string encrypt(const Bytes& key, const Bytes& block) {
  Twofish cipher;
  cipher.setKey(key.data(), key.size());
  Bytes out(16), back(16);
  cipher.encryptBlock(block.data(), out.data());
  cipher.decryptBlock(out.data(), back.data());
  EXPECT_EQ(toHex(back), toHex(block));
  return toHex(out);
}

TEST(TwofishCore, MatchesPaperValues) {
  EXPECT_EQ(encrypt(Bytes(16), Bytes(16)), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
  EXPECT_EQ(encrypt(fromHex("0123456789ABCDEFFEDCBA98765432100011223344556677"), Bytes(16)),
            "CFD1D2E5A9BE9CDF501F13B892BD2248");
  EXPECT_EQ(encrypt(fromHex("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF"), Bytes(16)),
            "37527BE0052334B89F0CFCCAE87CFA20");
}

TEST(TwofishCore, MatchesPublishedIntermediateValues) {
  auto tokens = knownAnswerTokens("twofishv.dat");
  ASSERT_EQ(tokens.size() % 3, 0u);
  ASSERT_GE(tokens.size(), 27u);
  for (std::size_t i = 0; i < tokens.size(); i += 3)
    EXPECT_EQ(encrypt(fromHex(tokens[i]), fromHex(tokens[i + 1])), upper(tokens[i + 2])) << tokens[i];
}

TEST(TwofishCore, AgreesWithBotan) {
  std::mt19937 random(1998);
  std::vector<KeyAndBlock> cases;
  for (std::size_t size : {16u, 24u, 32u}) {
    for (int trial = 0; trial < 15; ++trial) {
      KeyAndBlock c{Bytes(size), Bytes(16)};
      for (auto& b : c.key) b = std::uint8_t(random());
      for (auto& b : c.block) b = std::uint8_t(random());
      cases.push_back(c);
    }
  }
  auto expected = botanEncrypt("Twofish", cases);
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(encrypt(cases[i].key, cases[i].block), expected[i]);
}

TEST(TwofishCore, RefusesOtherKeySizes) {
  std::uint8_t key[33] = {};
  Twofish cipher;
  for (std::size_t size : {0u, 10u, 20u, 33u}) EXPECT_THROW(cipher.setKey(key, size), std::invalid_argument);
}

}  // namespace

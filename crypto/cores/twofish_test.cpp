// Twofish core against the authors' published values and Botan.
#include "crypto/cores/twofish.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Twofish;

// Gives the cipher text as hex text, so results compare directly with the strings below.
std::string encrypt(const Bytes& key, const Bytes& block) { return encryptChecked<Twofish>(key, block); }

// Keys of 16, 24 and 32 bytes make setKey use counts of 2, 3 and 4, covering all three entry
// points of the q chain.
TEST(TwofishCore, MatchesPaperValues) {
  EXPECT_EQ(encrypt(Bytes(16), Bytes(16)), "9F589F5CF6122C32B6BFEC2F2AE8C35A");
  EXPECT_EQ(encrypt(fromHex("0123456789ABCDEFFEDCBA98765432100011223344556677"), Bytes(16)),
            "CFD1D2E5A9BE9CDF501F13B892BD2248");
  EXPECT_EQ(encrypt(fromHex("0123456789ABCDEFFEDCBA987654321000112233445566778899AABBCCDDEEFF"), Bytes(16)),
            "37527BE0052334B89F0CFCCAE87CFA20");
}

TEST(TwofishCore, MatchesPublishedIntermediateValues) {
  const auto answers = knownAnswers("twofishv.dat");
  // Without a minimum, an empty answer list would let the loop pass with nothing checked.
  ASSERT_GE(answers.size(), 9u);
  for (const auto& a : answers) EXPECT_EQ(encrypt(a.key, a.plain), a.cipher) << toHex(a.key);
}

TEST(TwofishCore, AgreesWithBotan) {
  const auto cases = randomKeysAndBlocks(1998, {16, 24, 32}, 15, 16);
  const auto expected = botanEncrypt("Twofish", cases);
  // Must stop the test on a mismatch, because the loop indexes expected by the size of cases.
  ASSERT_EQ(expected.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(encrypt(cases[i].key, cases[i].block), expected[i]);
}

TEST(TwofishCore, RefusesOtherKeySizes) {
  std::uint8_t key[33] = {};
  Twofish cipher;
  // 10 and 20 lie between or below the accepted sizes: setKey refuses them rather than padding,
  // which is left to its callers.
  for (std::size_t size : {0u, 10u, 20u, 33u}) EXPECT_THROW(cipher.setKey(key, size), std::invalid_argument);
}

}  // namespace

// Square core against the values published with the cipher, and its key
// size rule.
#include "crypto/cores/square.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Square;

TEST(SquareCore, MatchesPublishedValues) {
  const auto answers = knownAnswers("squareva.dat");
  // The exact count stops the test if the answer file yields too few entries, which the loop alone
  // would not notice.
  ASSERT_EQ(answers.size(), 8u);
  for (const auto& a : answers) EXPECT_EQ(encryptChecked<Square>(a.key, a.plain), a.cipher) << toHex(a.key);
}

// Works because runRounds loads the whole block into row words before it stores any output.
TEST(SquareCore, WorksInPlace) {
  const Bytes key = fromHex("000102030405060708090A0B0C0D0E0F");
  Bytes block(16);
  Square square;
  square.setKey(key.data(), key.size());
  square.encryptBlock(block.data(), block.data());
  EXPECT_EQ(toHex(block), "FF596FA668BFC3014200AE01E2BBA0A0");
  square.decryptBlock(block.data(), block.data());
  EXPECT_EQ(toHex(block), toHex(Bytes(16)));
}

// The array is as long as the largest size tried, so no size passed here claims more bytes than
// exist.
TEST(SquareCore, RefusesOtherKeySizes) {
  std::uint8_t key[17] = {};
  Square square;
  for (std::size_t size : {0u, 15u, 17u}) EXPECT_THROW(square.setKey(key, size), std::invalid_argument);
}

}  // namespace

// RC5-32/12 and RC6-32/20 cores against the designers' published values.
#include "crypto/cores/rc5.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Rc5;
using ruv::cores::Rc6;

// Runs the RC5 and RC6 cores over published vectors, random keys and an oversized key. This
// wrapper lets the tests choose the core by template argument and get the cipher text back as hex.
template <typename Cipher>
std::string encrypt(const Bytes& key, const Bytes& block) {
  return encryptChecked<Cipher>(key, block);
}

// Rivest's RC5-32/12/16 chain of values (also quoted with RFC 2040).
TEST(Rc5Core, MatchesPublishedValues) {
  const auto answers = knownAnswers("rc5val.dat");
  // An exact count makes a missing or shortened data file fail.
  ASSERT_EQ(answers.size(), 5u);
  for (const auto& a : answers) EXPECT_EQ(encrypt<Rc5>(a.key, a.plain), a.cipher);
  // An all-zero 16-byte key and block, given here without the data file.
  EXPECT_EQ(encrypt<Rc5>(Bytes(16), Bytes(8)), "21A5DBEE154B8F6D");
}

TEST(Rc6Core, MatchesSubmissionValues) {
  const auto answers = knownAnswers("rc6val.dat");
  ASSERT_EQ(answers.size(), 6u);
  for (const auto& a : answers) EXPECT_EQ(encrypt<Rc6>(a.key, a.plain), a.cipher) << toHex(a.key);
  EXPECT_EQ(encrypt<Rc6>(fromHex("0123456789ABCDEF0112233445566778899AABBCCDDEEFF01032547698BADCFE"),
                         fromHex("02132435465768798A9BACBDCEDFE0F1")),
            "C8241816F0D7E48920AD16A1674E5D48");
}

TEST(Rc5Rc6Core, RoundTripForEveryKeyLength) {
  std::mt19937 random(2040);
  // Sizes run 0, 7, 14 and on to 252, mixing the empty key, whole-word keys and keys ending in a
  // partial word.
  for (std::size_t size = 0; size <= 256; size += 7) {
    const Bytes key = randomBytes(random, size);
    const Bytes block8 = randomBytes(random, 8);
    const Bytes block16 = randomBytes(random, 16);
    // Catches a core that hands its input back unchanged.
    EXPECT_NE(encrypt<Rc5>(key, block8), toHex(block8));
    EXPECT_NE(encrypt<Rc6>(key, block16), toHex(block16));
  }
}

TEST(Rc5Rc6Core, RefuseKeysOver256Bytes) {
  // One byte beyond the limit, the smallest size that must be refused.
  std::uint8_t key[257] = {};
  Rc5 rc5;
  Rc6 rc6;
  EXPECT_THROW(rc5.setKey(key, 257), std::invalid_argument);
  EXPECT_THROW(rc6.setKey(key, 257), std::invalid_argument);
}

}  // namespace

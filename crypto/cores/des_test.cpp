// DES and triple DES cores against SP 800-20 / FIPS 81 values, the published
// triple-DES values and OpenSSL.
#include "crypto/cores/des.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Des;
using ruv::cores::TripleDes;

// Checks the DES and triple-DES cores against fixed values, answer files and OpenSSL, comparing
// results as hex text. Single-block DES cases go through this helper, which keys a new core,
// encrypts, then decrypts the result and expects the plain text back, so a vector covers both
// directions. The triple-DES cases and the OpenSSL comparison drive the cores directly. The cores
// get bare pointers without sizes, so key and block must hold at least 8 bytes here.
std::string desEncrypt(const Bytes& key, const Bytes& block) {
  Des des;
  des.setKey(key.data());
  Bytes out(8);
  des.encryptBlock(block.data(), out.data());
  Bytes back(8);
  des.decryptBlock(out.data(), back.data());
  EXPECT_EQ(toHex(back), toHex(block));
  return toHex(out);
}

TEST(DesCore, MatchesClassicKnownAnswers) {
  EXPECT_EQ(desEncrypt(fromHex("0123456789ABCDEF"), fromHex("4E6F772069732074")), "3FA40E8A984D4815");
  EXPECT_EQ(desEncrypt(fromHex("133457799BBCDFF1"), fromHex("0123456789ABCDEF")), "85E813540F0AB405");
  EXPECT_EQ(desEncrypt(fromHex("0170F175468FB5E6"), fromHex("0756D8E0774761D2")), "0CD3DA020021DC09");
}

// The SP 800-20 tables (variable plaintext, variable key, permutation and
// substitution tests): each line holds key, plain text and cipher text.
TEST(DesCore, MatchesSp80020Tables) {
  const auto answers = knownAnswers("descert.dat");
  // Without this minimum, an empty or shortened answer list would let the loop below pass while
  // testing little or nothing.
  ASSERT_GE(answers.size(), 150u);
  for (std::size_t i = 0; i < answers.size(); ++i)
    EXPECT_EQ(desEncrypt(answers[i].key, answers[i].plain), answers[i].cipher) << "line " << i + 1;
}

TEST(DesCore, ParityBitsAreIgnored) {
  Bytes key = fromHex("0123456789ABCDEF"), flipped = key;
  // Flips the lowest bit of each key byte (01 becomes 00, 23 becomes 22), which DES leaves out of
  // its 56 key bits.
  for (auto& b : flipped) b ^= 1;
  Bytes block = fromHex("4E6F772069732074");
  EXPECT_EQ(desEncrypt(key, block), desEncrypt(flipped, block));
}

// The file's first line is two-key EDE, the second three-key EDE; its third
// line is DES-X, which is not triple DES.
TEST(TripleDesCore, MatchesPublishedValues) {
  const auto answers = knownAnswers("3desval.dat");
  // Must stop the test on a mismatch, since the loop indexes the list directly.
  ASSERT_EQ(answers.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Bytes& key = answers[i].key;
    Bytes out(8), back(8);
    // A 16-byte key has no third part, so the first 8 bytes serve again as K3; a 24-byte key
    // supplies K3 from offset 16.
    const std::uint8_t* third = key.size() == 24 ? key.data() + 16 : key.data();
    TripleDes des;
    des.setKeys(key.data(), key.data() + 8, third);
    des.encryptBlock(answers[i].plain.data(), out.data());
    EXPECT_EQ(toHex(out), answers[i].cipher);
    des.decryptBlock(out.data(), back.data());
    EXPECT_EQ(toHex(back), toHex(answers[i].plain));
  }
}

TEST(TripleDesCore, EqualKeysGiveSingleDes) {
  Bytes key = fromHex("0123456789ABCDEF"), plain = fromHex("4E6F772069732074"), out(8);
  TripleDes des;
  // With three equal keys the middle decryption cancels the first encryption, leaving one DES
  // encryption, hence the same cipher text as the first classic vector.
  des.setKeys(key.data(), key.data(), key.data());
  des.encryptBlock(plain.data(), out.data());
  EXPECT_EQ(toHex(out), "3FA40E8A984D4815");
}

TEST(DesCore, AgreesWithOpenSsl) {
  // The fixed seed makes a failing trial repeatable.
  std::mt19937 random(4631);
  for (int trial = 0; trial < 30; ++trial) {
    const Bytes key = randomBytes(random, 24), data = randomBytes(random, 8 * 6);
    Bytes single(key.begin(), key.begin() + 8), ours(data.size()), triple(data.size());
    Des des;
    des.setKey(key.data());
    TripleDes tdes;
    tdes.setKeys(key.data(), key.data() + 8, key.data() + 16);
    // Blocks are encrypted independently with no chaining, which is what ECB mode does on the
    // OpenSSL side.
    for (std::size_t i = 0; i < data.size(); i += 8) {
      des.encryptBlock(data.data() + i, ours.data() + i);
      tdes.encryptBlock(data.data() + i, triple.data() + i);
    }
    ASSERT_EQ(toHex(ours), toHex(openssl("DES-ECB", single, {}, data, true)));
    ASSERT_EQ(toHex(triple), toHex(openssl("DES-EDE3-ECB", key, {}, data, true)));
  }
}

}  // namespace

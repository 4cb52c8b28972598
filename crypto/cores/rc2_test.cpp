// RC2 core against the RFC 2268 values and OpenSSL (legacy provider).
#include "crypto/cores/rc2.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::Rc2;

// Checks the RC2 core against a built-in table, a data file and OpenSSL, and checks that bad
// parameters are refused. The table and file cases pass through this helper, which encrypts one
// 8-byte block under the given effective key length, expects decryption to restore it and returns
// the cipher text as hex. The OpenSSL comparison encrypts four blocks per key size directly.
std::string encrypt(const Bytes& key, unsigned effectiveBits, const Bytes& block) {
  Rc2 cipher;
  cipher.setKey(key.data(), key.size(), effectiveBits);
  Bytes out(8), back(8);
  cipher.encryptBlock(block.data(), out.data());
  cipher.decryptBlock(out.data(), back.data());
  EXPECT_EQ(toHex(back), toHex(block));
  return toHex(out);
}

TEST(Rc2Core, MatchesRfc2268) {
  // The rows cover effective lengths below, equal to and above the key's own length, and 63 and
  // 129, which are not whole bytes. One 16-byte key appears with 64 and with 128 bits and must
  // give different cipher texts.
  const struct { const char* key; unsigned bits; const char* plain; const char* cipher; } cases[] = {
      {"0000000000000000", 63, "0000000000000000", "EBB773F993278EFF"},
      {"FFFFFFFFFFFFFFFF", 64, "FFFFFFFFFFFFFFFF", "278B27E42E2F0D49"},
      {"3000000000000000", 64, "1000000000000001", "30649EDF9BE7D2C2"},
      {"88", 64, "0000000000000000", "61A8A244ADACCCF0"},
      {"88BCA90E90875A", 64, "0000000000000000", "6CCF4308974C267F"},
      {"88BCA90E90875A7F0F79C384627BAFB2", 64, "0000000000000000", "1A807D272BBE5DB1"},
      {"88BCA90E90875A7F0F79C384627BAFB2", 128, "0000000000000000", "2269552AB0F85CA6"},
      {"88BCA90E90875A7F0F79C384627BAFB216F80A6F85920584C42FCEB0BE255DAF1E", 129, "0000000000000000",
       "5B78D3A43DFFF1F1"},
  };
  for (const auto& c : cases) EXPECT_EQ(encrypt(fromHex(c.key), c.bits, fromHex(c.plain)), c.cipher) << c.key;
}

// The same values as a data file: key length, effective bits (hex), key,
// plain text, cipher text.
TEST(Rc2Core, MatchesPublishedDataFile) {
  auto tokens = knownAnswerTokens("rc2val.dat");
  std::size_t i = 0, count = 0;
  while (i < tokens.size()) {
    std::size_t keyLength = std::stoul(tokens[i++], nullptr, 16);
    unsigned bits = unsigned(std::stoul(tokens[i++], nullptr, 16));
    // A long key may be spread over several tokens, so they are joined until two hex digits per
    // byte are there: a length token of 10 is hex for 16 bytes, or 32 digits.
    std::string key;
    while (key.size() < 2 * keyLength) key += tokens[i++];
    // Plain and cipher text take two tokens each, hence the step of 4 to the next record.
    std::string plain = tokens[i] + tokens[i + 1], cipher = tokens[i + 2] + tokens[i + 3];
    i += 4;
    EXPECT_EQ(encrypt(fromHex(key), bits, fromHex(plain)), upper(cipher)) << key;
    ++count;
  }
  // Makes an empty or cut-off data file fail instead of passing with no cases run.
  EXPECT_GE(count, 8u);
}

TEST(Rc2Core, AgreesWithOpenSslAtFullEffectiveLength) {
  std::mt19937 random(2268);
  for (std::size_t size : {1u, 5u, 8u, 16u, 32u, 64u, 100u, 128u}) {
    const Bytes key = randomBytes(random, size), data = randomBytes(random, 8 * 4);
    Bytes ours(data.size());
    Rc2 cipher;
    cipher.setKey(key.data(), key.size(), 1024);
    for (std::size_t i = 0; i < data.size(); i += 8) cipher.encryptBlock(data.data() + i, ours.data() + i);
    // Both sides must use 1024 effective bits, because a different effective length changes the
    // subkeys.
    ASSERT_EQ(toHex(ours), toHex(openssl("RC2-ECB", key, {}, data, true, 1024))) << "key size " << size;
  }
}

TEST(Rc2Core, RefusesOutOfRangeParameters) {
  // One byte over the maximum key size, so the 129-byte call still points at real storage.
  std::uint8_t key[129] = {};
  Rc2 cipher;
  EXPECT_THROW(cipher.setKey(key, 0), std::invalid_argument);
  EXPECT_THROW(cipher.setKey(key, 129), std::invalid_argument);
  EXPECT_THROW(cipher.setKey(key, 16, 0), std::invalid_argument);
  EXPECT_THROW(cipher.setKey(key, 16, 1025), std::invalid_argument);
}

}  // namespace

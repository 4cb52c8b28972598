// SHA-1 / SHA-0 compression on one padded block: the FIPS 180 and FIPS 180-1
// digests of "abc", and OpenSSL's SHA-1 of random one-block messages.
#include "crypto/cores/sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>

#include "crypto/cores/bytes.h"
#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace cipher_test;
using ruv::cores::kSha1InitialState;
using ruv::cores::shaCompress;
using ruv::cores::ShaVariant;

// The digest of a message short enough for one block (at most 55 bytes).
std::string digestOfShortMessage(const std::string& message, ShaVariant variant) {
  std::uint8_t block[64] = {};
  std::memcpy(block, message.data(), message.size());
  block[message.size()] = 0x80;
  ruv::cores::storeBigEndian32(block + 60, std::uint32_t(message.size() * 8));
  std::uint32_t state[5];
  std::memcpy(state, kSha1InitialState, sizeof state);
  shaCompress(state, block, variant);
  std::uint8_t digest[20];
  for (int i = 0; i < 5; ++i) ruv::cores::storeBigEndian32(digest + 4 * i, state[i]);
  return toHex(digest, 20);
}

TEST(ShaCore, MatchesPublishedDigestsOfAbc) {
  EXPECT_EQ(digestOfShortMessage("abc", ShaVariant::Sha1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(digestOfShortMessage("abc", ShaVariant::Sha0), "0164B8A914CD2A5E74C4F7FF082C4D97F1EDF880");
}

TEST(ShaCore, AgreesWithOpenSslOnRandomShortMessages) {
  std::mt19937 random(1801);
  for (std::size_t size = 0; size <= 55; ++size) {
    std::string message(size, '\0');
    for (auto& c : message) c = char(random());
    std::uint8_t expected[20];
    unsigned length = 0;
    ASSERT_EQ(EVP_Digest(message.data(), message.size(), expected, &length, EVP_sha1(), nullptr), 1);
    EXPECT_EQ(digestOfShortMessage(message, ShaVariant::Sha1), toHex(expected, 20)) << "size " << size;
  }
}

}  // namespace

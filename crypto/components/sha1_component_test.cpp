// SHA-1 component: FIPS 180-1 values, the block-boundary cases, split feeding,
// the idle-state errors, and agreement with Python's hashlib.
#include "crypto/components/sha1_component.h"

#include <gtest/gtest.h>

#include <random>

#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace ciphers;
using cipher_test::toHex;

// Checks the hash component from outside, mostly by comparing hex digests with published values,
// with its own one-call result or with Python's. This helper runs the full start, feed and finish
// sequence on a fresh object, while the tests of split feeding and of the idle state drive the
// object themselves.
std::string sha1(const std::string& message) {
  TSHA1Component hash;
  hash.StartHash();
  hash.UpdateFromString(message);
  std::uint8_t digest[20];
  hash.FinishHash(digest);
  return toHex(digest, 20);
}

TEST(SHA1Component, SelfTestAndProperties) {
  EXPECT_TRUE(TSHA1Component::SelfTest());
  TSHA1Component hash;
  EXPECT_TRUE(hash.RunSelfTest());
  EXPECT_EQ(hash.Id(), 2);
  EXPECT_EQ(hash.Algorithm(), "SHA1");
  EXPECT_EQ(hash.HashSize(), 160);
}

TEST(SHA1Component, KnownDigestsAroundTheBlockBoundary) {
  EXPECT_EQ(sha1(""), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  EXPECT_EQ(sha1("abc"), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // 56 bytes: the length no longer fits in the first block.
  EXPECT_EQ(sha1("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"), "84983E441C3BD26EBAAE4AA1F95129E5E54670F1");
  // A million bytes are exactly 15625 blocks, so nothing is left in the buffer and the padding
  // fills a block of its own.
  EXPECT_EQ(sha1(std::string(1000000, 'a')), "34AA973CD4C4DAA4F61EEB2BDBAD27316534016F");
}

TEST(SHA1Component, SplitFeedingEqualsOneCall) {
  // The fixed seed gives the same message and the same splits on each run.
  std::mt19937 random(1801);
  std::string message(777, '\0');
  for (char& c : message) c = char(random());
  const std::string whole = sha1(message);
  for (int trial = 0; trial < 50; ++trial) {
    TSHA1Component hash;
    hash.StartHash();
    std::size_t pos = 0;
    while (pos < message.size()) {
      // Pieces run from 0 to 129 bytes, so they can be empty, end inside a block or span two whole
      // blocks and a byte. An empty piece just makes the loop draw again.
      std::size_t take = std::min<std::size_t>(random() % 130, message.size() - pos);
      hash.HashBuffer(message.data() + pos, std::uint32_t(take));
      pos += take;
    }
    std::uint8_t digest[20];
    hash.FinishHash(digest);
    ASSERT_EQ(toHex(digest, 20), whole);
  }
}

TEST(SHA1Component, IdleStateRaisesAndDigestLeavesTailAlone) {
  TSHA1Component hash;
  std::uint8_t digest[32];
  // The filler makes a write past the 20 digest bytes visible in the loop below.
  std::fill(std::begin(digest), std::end(digest), 0xFF);
  EXPECT_THROW(hash.HashBuffer("x", 1), EHashComponent);
  hash.StartHash();
  EXPECT_TRUE(hash.Initialized());
  // Nothing is buffered and the size is 0, so the null pointer is not read.
  hash.HashBuffer(nullptr, 0);
  hash.FinishHash(digest);
  EXPECT_FALSE(hash.Initialized());
  EXPECT_EQ(toHex(digest, 20), "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709");
  for (int i = 20; i < 32; ++i) EXPECT_EQ(digest[i], 0xFF);
  try {
    hash.FinishHash(digest);
    FAIL() << "second FinishHash must raise";
  } catch (const EHashComponent& e) {
    EXPECT_STREQ(e.what(), "Hash not initialized");
  }
}

TEST(SHA1Component, AgreesWithPythonHashlib) {
  const auto messages = cipher_test::randomStringsUpTo(180, 200);
  const auto expected =
      cipher_test::pythonForEachSample(messages, "hashlib", "hashlib.sha1(chunk).hexdigest().upper()");
  // Stops here on a mismatch, because the loop indexes expected by message position.
  ASSERT_EQ(expected.size(), messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(sha1(messages[i]), expected[i]) << "length " << i;
}

}  // namespace

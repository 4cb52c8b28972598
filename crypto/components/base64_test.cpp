// Base64 coder: the lenient decoding rules and agreement with Python's base64.
#include "crypto/components/base64.h"

#include <gtest/gtest.h>


#include "crypto/cores/cipher_test_support.h"

namespace {

using namespace ciphers;

// Checks the coder first with fixed texts, then against Python on random bytes. The fixed cases
// pin down the decoder's leniency: partial groups are dropped, and padding ends its own group but
// not the text. Sizes of zero or less must return 0.
TEST(Base64, EmptyTextStaysEmpty) {
  EXPECT_EQ(EncodeBase64String(""), "");
  EXPECT_EQ(DecodeBase64String(""), "");
  char out[4];
  EXPECT_EQ(EncodeBase64Buffer("", out, 0), 0);
  EXPECT_EQ(EncodeBase64Buffer("", out, -3), 0);
}

// The last case holds a zero byte, so it needs an explicit length; it also covers both '/' and
// '+'.
TEST(Base64, OneTwoAndThreeBytesPadAndRoundTrip) {
  const struct { std::string bytes, text; } cases[] = {
      {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {std::string("\xFF\x00\xFE", 3), "/wD+"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64String(c.bytes), c.text);
    EXPECT_EQ(DecodeBase64String(c.text), c.bytes);
  }
}

TEST(Base64, DecodingIgnoresTrailingPartialGroup) {
  EXPECT_EQ(DecodeBase64String("TWFuTW"), "Man");
  for (const char* shortText : {"T", "TW", "TWF", "==", "="}) EXPECT_EQ(DecodeBase64String(shortText), "") << shortText;
}

TEST(Base64, DecodingGoesOnAfterPaddedGroup) {
  EXPECT_EQ(DecodeBase64String(EncodeBase64String("x") + EncodeBase64String("yzw")), "xyzw");
  EXPECT_EQ(DecodeBase64String("TWE=TQ=="), "MaM");
}

// Padding in the third place ends the group before the fourth character is looked at, so the 'A'
// adds no byte.
TEST(Base64, ThirdCharacterPaddingGivesOneByteWhateverFollows) {
  EXPECT_EQ(DecodeBase64String("TQ=A"), "M");
}

// Four bytes need (4 + 2) / 3 * 4 = 8 characters. Decoding needs room for 8 / 4 * 3 = 6 bytes
// though padding leaves only 4 written.
TEST(Base64, BufferFunctionsReportCounts) {
  char text[8];
  EXPECT_EQ(EncodeBase64Buffer("abcd", text, 4), 8);
  std::uint8_t bytes[6];
  EXPECT_EQ(DecodeBase64Buffer(text, bytes, 8), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), "abcd");
}

// Random byte strings of every length up to 300: our text equals Python's
// base64.b64encode, never holds a line break, and decodes back.
TEST(Base64, AgreesWithPythonBase64) {
  const auto samples = cipher_test::randomStringsUpTo(4648, 300);
  // The brackets keep the empty sample's result from being a blank line in Python's output.
  const auto expected =
      cipher_test::pythonForEachSample(samples, "base64", "'[' + base64.b64encode(chunk).decode() + ']'");
  ASSERT_EQ(expected.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::string text = EncodeBase64String(samples[i]);
    EXPECT_EQ("[" + text + "]", expected[i]) << "length " << i;
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(DecodeBase64String(text), samples[i]) << "length " << i;
  }
}

}  // namespace

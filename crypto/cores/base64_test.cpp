// The shared Base64 encoder against the test vectors of RFC 4648, section 10,
// and with another alphabet.
#include "crypto/cores/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Encodes short strings into a buffer of exactly the length the encoder promises, and checks both
// the text and the returned count. The buffer starts as question marks, which neither alphabet
// contains, so a character left unwritten shows up.
std::string encode(const std::string& bytes, const char* alphabet = ruv::cores::kBase64Alphabet) {
  std::string out((bytes.size() + 2) / 3 * 4, '?');
  const std::size_t written =
      ruv::cores::encodeBase64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out.data(), alphabet);
  EXPECT_EQ(written, out.size());
  return out;
}

TEST(Base64Core, MatchesRfc4648Vectors) {
  // The lengths 0 to 6 cover each possible remainder after division by three, twice over for one
  // and two.
  const std::pair<const char*, const char*> cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                       {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                                                       {"foobar", "Zm9vYmFy"}};
  for (const auto& [plain, text] : cases) EXPECT_EQ(encode(plain), text) << plain;
}

TEST(Base64Core, TakesTheCallersAlphabet) {
  const char reversed[] = "/+9876543210zyxwvutsrqponmlkjihgfedcbaZYXWVUTSRQPONMLKJIHGFEDCBA";
  EXPECT_EQ(encode(std::string(3, '\0'), reversed), "////");
  // Indexes 25 and 32 pick "m" and "f" here; the padding stays "=" whatever the alphabet.
  EXPECT_EQ(encode("f", reversed), "mf==");
}

}  // namespace

// Base64 coder. The decoder's rules (whole groups only, a padded group ends
// only itself) let text that was made by concatenating encodings decode to
// the concatenated bytes, which stored values may rely on.
#include "crypto/components/base64.h"

#include "crypto/cores/base64.h"

namespace ciphers {
namespace {

constexpr int kPadding = 64;

int sixBitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '=') return kPadding;
  return 0;  // Not expected in our own text; contributes zero bits.
}

}  // namespace

std::int32_t EncodeBase64Buffer(const void* input, char* output, std::int32_t size) {
  if (size <= 0) return 0;
  return std::int32_t(ruv::cores::encodeBase64(static_cast<const std::uint8_t*>(input), std::size_t(size), output));
}

std::int32_t DecodeBase64Buffer(const char* input, void* output, std::int32_t size) {
  if (size <= 0) return 0;
  auto* out = static_cast<std::uint8_t*>(output);
  std::int32_t written = 0;
  for (std::int32_t group = 0; group < size / 4; ++group) {
    const char* chars = input + 4 * group;
    const int p = sixBitValue(chars[0]), q = sixBitValue(chars[1]);
    const int r = sixBitValue(chars[2]), s = sixBitValue(chars[3]);
    out[written++] = std::uint8_t((p << 2) | (q >> 4));
    if (r == kPadding) continue;
    out[written++] = std::uint8_t((q << 4) | (r >> 2));
    if (s == kPadding) continue;
    out[written++] = std::uint8_t((r << 6) | s);
  }
  return written;
}

std::string EncodeBase64String(const std::string& s) {
  std::string result((s.size() + 2) / 3 * 4, '\0');
  EncodeBase64Buffer(s.data(), result.data(), std::int32_t(s.size()));
  return result;
}

std::string DecodeBase64String(const std::string& s) {
  std::string result(s.size() / 4 * 3, '\0');
  result.resize(std::size_t(DecodeBase64Buffer(s.data(), result.data(), std::int32_t(s.size()))));
  return result;
}

}  // namespace ciphers

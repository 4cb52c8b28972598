// The Base64 encoder: whole three-byte groups, then the padded last group.
#include "crypto/cores/base64.h"

namespace ruv::cores {

// Turns bytes into text by packing three at a time into a 24-bit group and using its four 6-bit
// parts as indexes into the alphabet.
std::size_t encodeBase64(const std::uint8_t* in, std::size_t size, char* out, const char* alphabet) {
  char* const start = out;
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t group = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[(group >> 12) & 63];
    *out++ = alphabet[(group >> 6) & 63];
    *out++ = alphabet[group & 63];
  }
  const std::size_t left = size - i;
  if (left > 0) {
    // For the single byte 0x66 the group is 0x660000: indexes 25 and 32, "Zg" in the standard
    // alphabet, then "==".
    const std::uint32_t group = (std::uint32_t(in[i]) << 16) | (left == 2 ? std::uint32_t(in[i + 1]) << 8 : 0);
    *out++ = alphabet[group >> 18];
    *out++ = alphabet[(group >> 12) & 63];
    *out++ = left == 2 ? alphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  // The count includes padding; no terminating zero is written.
  return std::size_t(out - start);
}

}  // namespace ruv::cores

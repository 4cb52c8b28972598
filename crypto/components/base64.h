// Base64 (RFC 4648 alphabet, '=' padding, never a line break) for the cipher
// components' text operations and for enciphered values that program code
// keeps as printable text.
//
// Decoding is lenient: it reads whole groups of four characters only, goes on
// after a padded group, and maps characters outside the alphabet to 0.
// Nothing here reports an error.
#pragma once

#include <cstdint>
#include <string>

namespace ciphers {

// Encodes size bytes; writes (size + 2) / 3 * 4 characters to output and
// returns that count (0 for size <= 0).
std::int32_t EncodeBase64Buffer(const void* input, char* output, std::int32_t size);

// Decodes the size / 4 whole groups of input (a trailing partial group is
// ignored) into output, which must hold size / 4 * 3 bytes; returns the
// number of bytes written.
std::int32_t DecodeBase64Buffer(const char* input, void* output, std::int32_t size);

// String forms of the two functions above (8-bit strings of bytes).
std::string EncodeBase64String(const std::string& s);
std::string DecodeBase64String(const std::string& s);

}  // namespace ciphers

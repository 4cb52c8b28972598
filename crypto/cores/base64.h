// Base64 encoding (RFC 4648 groups and padding) shared by the engine's MIME
// Base 64 text coding and the component Base64 coder. Only the encoder is
// shared: the two decoders read damaged or concatenated text by different
// rules that stored data relies on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ruv::cores {

// The standard alphabet, value 0 to 63 in order.
inline constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Writes (size + 2) / 3 * 4 characters for size bytes: four characters of
// alphabet (64 entries) per three bytes, most significant bits first; a last
// group of one or two bytes is completed with zero bits and ends in "==" or
// "=". No line breaks. Returns the number of characters written.
std::size_t encodeBase64(const std::uint8_t* in, std::size_t size, char* out,
                         const char* alphabet = kBase64Alphabet);

}  // namespace ruv::cores

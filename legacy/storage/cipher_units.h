// What the older engine uses of the engine's cipher and hash library
// (crypto/engine): Rijndael in its initial mode keyed from a text (the
// library hashes the text with RIPEMD-256 into the key), the CRC-32 hash as
// text and the CRC-16 update. Nothing of the library is written again here;
// CalcBuffer is the one routine the older engine adds.
#pragma once

#include "crypto/engine/hash.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace ruv::legacy {

// The digest of size bytes under a fresh object of hashClass, as text of the
// string format formatId (-1: MIME Base64). Throws ETextCoding for a format
// that is not registered or cannot take the digest.
std::string CalcBuffer(THashClass hashClass, const void* buffer, int64_t size, int formatId = -1);

// The eight-character Base64 text of the CRC-32 (IEEE 802.3) of the bytes,
// least significant byte first: "AAAAAA==" for no bytes.
std::string Crc32Text(const void* buffer, int64_t size);

// Enciphers / deciphers size bytes in place with a Rijndael cipher made
// afresh from keyText (every byte of the text, a trailing zero included when
// the text carries one) in its initial mode, freed right after. An empty key
// text leaves the cipher unkeyed: throws ECipherException.
void EncodeWithKeyText(std::string_view keyText, void* buffer, int64_t size);
void DecodeWithKeyText(std::string_view keyText, void* buffer, int64_t size);

// CRC-16/ARC from seed 0 over size bytes (0 for none).
uint16_t Crc16(const void* buffer, int64_t size);

}  // namespace ruv::legacy

// The cipher numbers and the pass-phrase keying that the maker's file
// formats share (the encrypted files of tools/desktop/encryption and the
// password files the vault imports): 1 Twofish, 2 Blowfish, 3 Rijndael,
// 4 DES, 5 triple DES, 6 RC2, 7 RC4, 8 RC5, 9 RC6, 10 Serpent; each keyed
// with the first min(its largest key, 256) bits of a 32-byte buffer that
// holds the SHA-1 digest of a pass phrase followed by twelve 0xFF bytes.
// The formats are kept as existing files need them: one unsalted hash, the
// vector derived from the key.
#pragma once

#include <cstdint>
#include <memory>

#include "crypto/components/cipher_component.h"

namespace ciphers {

inline constexpr std::uint32_t kPassPhraseKeySize = 32;

// A new component for cipher number 1 to 10 (block ciphers in their
// default CBC mode); null for any other number.
std::unique_ptr<TCipherComponent> NewNumberedCipher(std::int32_t number);

// The key size the formats key a cipher with: min(its largest key, 256) bits.
std::uint32_t NumberedCipherKeyBits(const TCipherComponent& cipher);

// buffer (kPassPhraseKeySize bytes) := the SHA-1 digest of the size bytes
// at phrase, then 0xFF bytes.
void PassPhraseKeyBuffer(const void* phrase, std::uint32_t size, std::uint8_t* buffer);

// Keys cipher with keyBuffer (kPassPhraseKeySize bytes, no vector: a block
// cipher's vector is the encipherment of the zero block), enciphers a copy
// of the buffer under itself into check (the data operation: CBC for the
// block ciphers, the key stream for RC4), then restarts the chain.
void KeyWithCheckBlock(TCipherComponent& cipher, const std::uint8_t* keyBuffer, std::uint8_t* check);

}  // namespace ciphers

// The Square block cipher (Daemen, Knudsen, Rijmen, 1997): 128-bit blocks,
// 128-bit keys, 8 rounds. Shared by TSquareCipher (block_ciphers.h) and
// TSquareHash (hash.h), which uses it as its compression function.
#pragma once

#include <cstdint>

namespace ruv {

constexpr int kSquareRounds = 8;

// Round keys prepared for encipherment (enc) and, in reverse order, for
// decipherment (dec): 2 x 9 x 16 = 288 bytes.
struct TSquareRoundKeys {
    uint8_t enc[kSquareRounds + 1][16];
    uint8_t dec[kSquareRounds + 1][16];
};

// Expands a 16-byte key; rows are key bytes 4i..4i+3.
void SquareExpandKey(const uint8_t key[16], TSquareRoundKeys& keys);
void SquareEncryptBlock(const TSquareRoundKeys& keys, uint8_t block[16]);
void SquareDecryptBlock(const TSquareRoundKeys& keys, uint8_t block[16]);

}  // namespace ruv

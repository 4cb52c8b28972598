// The database encryption front: the one door through which the engine
// enciphers pages, messages and the check block in the database file header.
// A database's settings (TRUVCryptoInfo) name the cipher, chaining mode and
// key; every EncryptBuffer/DecryptBuffer call keys a fresh cipher from them
// and starts from the init vector, so pages are enciphered independently.
//
// The layout is fixed by the files it writes: an unsalted key derivation (one
// RIPEMD digest of the password), a fixed or all-$FF init vector for every
// page, and the 268-byte check block.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace ruv {

enum TRUVCryptoAlgorithm : uint8_t {
    craNone = 0,
    craRijndael_128 = 1,
    craRijndael_256 = 2,
    craBlowfish = 3,
    craTwofish_128 = 4,
    craTwofish_256 = 5,
    craSquare = 6,
    craDES_Single_8 = 7,
    craDES_Double_8 = 8,
    craDES_Double_16 = 9,
    craDES_Triple_8 = 10,
    craDES_Triple_16 = 11,
    craDES_Triple_24 = 12,
};
constexpr uint8_t kLastCryptoAlgorithm = craDES_Triple_24;

enum TRUVCryptoMode : uint8_t { acmCTS = 0, acmCBC = 1, acmCFB = 2, acmOFB = 3 };
constexpr uint8_t kLastCryptoMode = acmOFB;

constexpr size_t kCryptoKeyBytes = 56;
constexpr size_t kCryptoInitVectorBytes = 32;

// A database's encryption settings, fields in their stored order. Move-only:
// the key and password are secrets; Clone() copies them on purpose.
struct TRUVCryptoInfo {
    TRUVCryptoInfo() : Key(kCryptoKeyBytes) {}
    TRUVCryptoInfo(TRUVCryptoInfo&&) noexcept = default;
    TRUVCryptoInfo& operator=(TRUVCryptoInfo&&) noexcept = default;
    TRUVCryptoInfo Clone() const;

    TSecureBuffer Key;                 // 56 raw key bytes
    uint16_t KeySize = 0;              // raw key bytes in use (at most Key.size() count)
    std::array<uint8_t, kCryptoInitVectorBytes> InitVector{};
    TSecretText Password;              // empty when the raw key is used
    uint8_t CryptoAlgorithm = craNone; // TRUVCryptoAlgorithm
    uint8_t CryptoMode = acmCTS;       // TRUVCryptoMode
    uint8_t UseInitVector = 0;         // 0 or 1
};

// The check block inside the database file header.
constexpr size_t kCryptoHeaderSize = 268;
using TRUVCryptoHeader = std::array<uint8_t, kCryptoHeaderSize>;

// Encipher / decipher size bytes in place with the settings; algorithm 0
// leaves the buffer as it is. Throws ERUVException: unknown algorithm
// (10699 / 10700), unknown mode (10701 / 10702), or a raw key of 0 bytes
// without a password (10704 / 10705); the buffer is then unchanged.
void EncryptBuffer(const TRUVCryptoInfo& info, void* buffer, int64_t size);
void DecryptBuffer(const TRUVCryptoInfo& info, void* buffer, int64_t size);

class TCipher;

// EncryptBuffer and DecryptBuffer with the cipher keyed once: every buffer
// is coded from the start of the init vector, byte for byte as those two
// code it, without hashing the password and expanding the key again for
// each buffer. Keyed from a copy of the settings; Matches tells whether
// they are still the ones given. Safe to share between threads.
class TRUVBufferCipher {
public:
    // The same errors as EncryptBuffer / DecryptBuffer, raised here.
    explicit TRUVBufferCipher(const TRUVCryptoInfo& info);
    ~TRUVBufferCipher();
    TRUVBufferCipher(const TRUVBufferCipher&) = delete;
    TRUVBufferCipher& operator=(const TRUVBufferCipher&) = delete;

    void Encrypt(void* buffer, int64_t size);
    void Decrypt(void* buffer, int64_t size);
    bool Matches(const TRUVCryptoInfo& info) const;

private:
    TRUVCryptoInfo info_;
    std::unique_ptr<TCipher> encoder_;
    std::unique_ptr<TCipher> decoder_;
    std::mutex lock_;
};

// Crc32Update from seed over the bytes, no inversion, as int32.
int32_t BufferCRC32(uint32_t seed, const void* buffer, int64_t size);

// n characters with codes 1 to 255, from the operating system's generator.
std::string RandomText(int n);

// size random bytes from the operating system's generator.
void FillRandomBuffer(void* buffer, int64_t size);

// Fills a zeroed check block from the settings.
void InitCryptoHeader(const TRUVCryptoInfo& info, uint8_t* block);

// Whether the settings decipher the stored check block correctly (always true
// for algorithm 0). The block itself is not changed.
bool CheckCryptoHeader(const uint8_t* block, const TRUVCryptoInfo& info);

}  // namespace ruv

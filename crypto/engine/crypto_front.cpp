// EncryptBuffer/DecryptBuffer, the check block and the random sources of the
// database encryption front.
#include "crypto/engine/crypto_front.h"

#include "crypto/cores/bytes.h"
#include "crypto/engine/block_ciphers.h"
#include "crypto/engine/byte_routines.h"
#include "crypto/engine/os_random.h"
#include "base/errors/errors.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace ruv {

namespace {

// One set exists per direction, so the same check in KeyedCipher reports a different number: an
// unknown algorithm is 10699 when encrypting and 10700 when decrypting.
struct ErrorCodes {
    int32_t algorithm;
    int32_t mode;
    int32_t emptyKey;
};

constexpr ErrorCodes kEncryptErrors{10699, 10701, 10704};
constexpr ErrorCodes kDecryptErrors{10700, 10702, 10705};

// The 128 and 256 variants share a class here; KeyedCipher tells them apart by the hash class it
// sets.
std::unique_ptr<TCipher> CipherFor(uint8_t algorithm)
{
    switch (algorithm) {
    case craRijndael_128:
    case craRijndael_256: return std::make_unique<TRijndaelCipher>();
    case craBlowfish: return std::make_unique<TBlowfishCipher>();
    case craTwofish_128:
    case craTwofish_256: return std::make_unique<TTwofishCipher>();
    case craSquare: return std::make_unique<TSquareCipher>();
    case craDES_Single_8: return std::make_unique<T1DESCipher>();
    case craDES_Double_8: return std::make_unique<T2DESCipher>();
    case craDES_Double_16: return std::make_unique<T2DDESCipher>();
    case craDES_Triple_8: return std::make_unique<T3DESCipher>();
    case craDES_Triple_16: return std::make_unique<T3DDESCipher>();
    // Takes whatever has passed the range check in KeyedCipher and has no case above. A new
    // algorithm needs its own case before kLastCryptoAlgorithm is raised, or it would run as this
    // cipher.
    default: return std::make_unique<T3TDESCipher>();
    }
}

// A cipher keyed from the settings, ready at the start of its init vector.
std::unique_ptr<TCipher> KeyedCipher(const TRUVCryptoInfo& info, const ErrorCodes& errors)
{
    if (info.CryptoAlgorithm > kLastCryptoAlgorithm)
        throw ERUVException::Fmt(errors.algorithm, "Error - unknown crypto algorithm = %d", int(info.CryptoAlgorithm));
    if (info.CryptoMode > kLastCryptoMode)
        throw ERUVException::Fmt(errors.mode, "Error - unknown crypto mode = %d", int(info.CryptoMode));
    // Only bytes the key buffer really holds count, whatever the size field says.
    const int keyBytes = static_cast<int>(std::min<size_t>({info.KeySize, info.Key.size(), kCryptoKeyBytes}));
    // A database cannot be keyed with nothing: that would encipher under a
    // fixed all-zero key (or fail inside Blowfish).
    if (info.Password.empty() && keyBytes == 0)
        throw ERUVException(errors.emptyKey, "Error - encryption key is empty");
    std::unique_ptr<TCipher> cipher = CipherFor(info.CryptoAlgorithm);
    // RIPEMD-128 yields 16 bytes, which limits a password key to 128 bits. This has to be set
    // before the password is hashed, and it has no effect on a raw key, whose length is keyBytes.
    if (info.CryptoAlgorithm == craRijndael_128 || info.CryptoAlgorithm == craTwofish_128)
        cipher->SetHashClass(&TRipeMD128Hash::Class());
    cipher->SetMode(info.CryptoMode);
    // Without the stored vector the cipher's own one is passed back to it,
    // which keeps it at all $FF bytes.
    const uint8_t* iv = info.UseInitVector != 0 ? info.InitVector.data() : cipher->InitVectorBuffer();
    // A password takes precedence: when both are present, the raw key is ignored.
    if (!info.Password.empty()) {
        cipher->InitKeyFromText(info.Password.view(), iv);
    } else {
        cipher->InitKey(info.Key.data(), keyBytes, iv);
    }
    return cipher;
}

}  // namespace

// Key and Password are copied through their own Clone, the rest by assignment. A new field has to
// be added here and in Matches, or a cached cipher could be taken for one with other settings.
TRUVCryptoInfo TRUVCryptoInfo::Clone() const
{
    TRUVCryptoInfo copy;
    copy.Key = Key.Clone();
    copy.KeySize = KeySize;
    copy.InitVector = InitVector;
    copy.Password = Password.Clone();
    copy.CryptoAlgorithm = CryptoAlgorithm;
    copy.CryptoMode = CryptoMode;
    copy.UseInitVector = UseInitVector;
    return copy;
}

// A new cipher is keyed on each call and starts at the init vector, so data has to be decrypted in
// the same pieces in which it was encrypted. With craNone the buffer stays as it is and the other
// settings are not checked.
void EncryptBuffer(const TRUVCryptoInfo& info, void* buffer, int64_t size)
{
    if (info.CryptoAlgorithm == craNone)
        return;
    KeyedCipher(info, kEncryptErrors)->EncodeBuffer(buffer, buffer, size);
}

void DecryptBuffer(const TRUVCryptoInfo& info, void* buffer, int64_t size)
{
    if (info.CryptoAlgorithm == craNone)
        return;
    KeyedCipher(info, kDecryptErrors)->DecodeBuffer(buffer, buffer, size);
}

// Does the keying once, so that later calls only rewind the feedback. With craNone both ciphers
// stay empty, which Encrypt and Decrypt take as nothing to do.
TRUVBufferCipher::TRUVBufferCipher(const TRUVCryptoInfo& info) : info_(info.Clone())
{
    if (info.CryptoAlgorithm == craNone)
        return;
    // Bad settings throw here, so they carry the encryption error codes even if the object was
    // wanted for decrypting.
    encoder_ = KeyedCipher(info, kEncryptErrors);
    decoder_ = KeyedCipher(info, kDecryptErrors);
}

TRUVBufferCipher::~TRUVBufferCipher() = default;

void TRUVBufferCipher::Encrypt(void* buffer, int64_t size)
{
    if (!encoder_)
        return;
    // The feedback register changes while coding, so the rewind and the coding have to stay
    // together under the lock; a second thread in between would continue from the wrong chain
    // value.
    std::lock_guard guard(lock_);
    // Makes each call start at the init vector, which gives the same bytes as EncryptBuffer.
    encoder_->ResetFeedback();
    encoder_->EncodeBuffer(buffer, buffer, size);
}

void TRUVBufferCipher::Decrypt(void* buffer, int64_t size)
{
    if (!decoder_)
        return;
    std::lock_guard guard(lock_);
    decoder_->ResetFeedback();
    decoder_->DecodeBuffer(buffer, buffer, size);
}

// Compares the settings as stored, so a different vector counts as a mismatch even when
// UseInitVector is 0. The size test before memcmp keeps it from being called for an empty key.
bool TRUVBufferCipher::Matches(const TRUVCryptoInfo& info) const
{
    return info.CryptoAlgorithm == info_.CryptoAlgorithm && info.CryptoMode == info_.CryptoMode &&
           info.KeySize == info_.KeySize && info.UseInitVector == info_.UseInitVector &&
           info.InitVector == info_.InitVector && info.Password.view() == info_.Password.view() &&
           info.Key.size() == info_.Key.size() &&
           (info.Key.size() == 0 || std::memcmp(info.Key.data(), info_.Key.data(), info.Key.size()) == 0);
}

// Only the type changes, not the bits: 0xFFFFFFFF is returned as -1, and callers cast back before
// storing or comparing.
int32_t BufferCRC32(uint32_t seed, const void* buffer, int64_t size)
{
    return static_cast<int32_t>(Crc32Update(seed, buffer, size));
}

std::string RandomText(int n)
{
    std::string text;
    if (n <= 0)
        return text;
    text.reserve(static_cast<size_t>(n));
    uint8_t pool[256];
    // One fill gives at most 256 characters, fewer when zeros are dropped, so a text of 300 takes
    // at least two rounds.
    while (text.size() < static_cast<size_t>(n)) {
        OsRandomBytes(pool, sizeof pool);
        // Zero bytes are dropped, which leaves the codes 1-255 equally likely.
        for (uint8_t b : pool)
            if (b != 0 && text.size() < static_cast<size_t>(n))
                text.push_back(static_cast<char>(b));
    }
    // The pool still holds bytes that went into the text.
    SecureZero(pool, sizeof pool);
    return text;
}

void FillRandomBuffer(void* buffer, int64_t size)
{
    if (buffer == nullptr || size <= 0)
        return;
    OsRandomBytes(buffer, static_cast<size_t>(size));
}

// Bytes 0-255 hold enciphered random data, 256-259 the CRC of that data before enciphering, 260
// the algorithm, 261 the mode and 262 whether a password was used. With craNone only byte 260 is
// written and the others keep their old content.
void InitCryptoHeader(const TRUVCryptoInfo& info, uint8_t* block)
{
    block[260] = info.CryptoAlgorithm;
    if (info.CryptoAlgorithm == craNone)
        return;
    FillRandomBuffer(block, 256);
    // Has to be taken before EncryptBuffer below, since CheckCryptoHeader compares it with the
    // deciphered bytes.
    const uint32_t crc = static_cast<uint32_t>(BufferCRC32(0, block, 256));
    cores::storeLittleEndian32(block + 256, crc);
    block[261] = info.CryptoMode;
    EncryptBuffer(info, block, 256);
    block[262] = info.Password.empty() ? 0 : 1;
}

// Deciphers the random bytes with the given settings and compares their CRC with the stored one. A
// wrong key yields noise that matches by chance about once in 2^32 tries. The algorithm and mode
// come from info and not from the block, and settings that KeyedCipher refuses throw instead of
// returning false.
bool CheckCryptoHeader(const uint8_t* block, const TRUVCryptoInfo& info)
{
    if (info.CryptoAlgorithm == craNone)
        return true;
    // The work is done on a copy, so the caller's block stays enciphered.
    TSecureBuffer copy(block, kCryptoHeaderSize);
    DecryptBuffer(info, copy.data(), 256);
    return static_cast<uint32_t>(BufferCRC32(0, copy.data(), 256)) == cores::loadLittleEndian32(copy.data() + 256);
}

}  // namespace ruv

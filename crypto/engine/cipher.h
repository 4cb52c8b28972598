// TCipher: the base of the engine's block ciphers (block_ciphers.h). It keys
// a cipher from raw bytes or from a password text through a hash class, keeps
// the init vector and the feedback register, and runs the four chaining modes
// of the database encryption (CTS as defined here, CBC, 8-bit CFB, 8-bit OFB)
// over buffers of any length. All key material sits in self-wiping buffers
// and is wiped again whenever the cipher is re-keyed or released.
#pragma once

#include "crypto/engine/hash.h"
#include "crypto/engine/protection.h"
#include "crypto/engine/secure_buffer.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruv {

class ECipherException : public std::runtime_error {
public:
    ECipherException(int errorCode, const std::string& message)
        : std::runtime_error(message), errorCode_(errorCode) {}
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

// Error codes of ECipherException.
constexpr int kCipherNotInitialized = 3;
constexpr int kCipherKeyRefused = 4;  // a key the algorithm cannot take (no bytes for Blowfish)

enum TCipherMode : uint8_t { cmCTS = 0, cmCBC = 1, cmCFB = 2, cmOFB = 3 };

struct TBlockParameters {
    int blockSize;     // bytes coded per block operation
    int maxKeySize;    // longer keys are cut to this
    int scheduleSize;  // bytes of the expanded key
};

class TCipher : public TProtection {
public:
    ~TCipher() override;

    virtual const char* ClassName() const = 0;
    // The class's block size, maximum key size and key-schedule size.
    virtual TBlockParameters GetBlockParameters() const { return params_; }

    // The chaining mode, a TCipherMode (cmCTS after construction).
    uint8_t Mode() const { return mode_; }
    void SetMode(uint8_t mode) { mode_ = mode; }

    // Hash class for text keys; null means DefaultHashClass().
    void SetHashClass(THashClass hashClass);
    THashClass HashClass() const { return hashClass_; }

    // Keys the cipher from the digest of keyText: the first
    // min(digest size, max key size) digest bytes become the key; the digest
    // left in the hash object is then enciphered over.
    void InitKeyFromText(std::string_view keyText, const uint8_t* iv);
    // Key schedule from size raw key bytes (negative = 0, above the maximum
    // cut), then SetInitVector(iv).
    virtual void InitKey(const uint8_t* key, int size, const uint8_t* iv) = 0;

    // Code size bytes in the current mode, continuing from the feedback left
    // by the previous call. dest may be source. Throws ECipherException (3)
    // before keying.
    void EncodeBuffer(const void* source, void* dest, int64_t size);
    void DecodeBuffer(const void* source, void* dest, int64_t size);

    // Flag 0: keyed from a text; flag 1: ready (an init vector is set), which
    // coding requires.
    bool GetStateFlag(int index) const { return (flags_ >> index) & 1; }
    virtual void SetStateFlag(int index, bool value);
    // With iv: its first block-size bytes become the init vector; without:
    // the current vector is enciphered under the new key. The feedback
    // register restarts from the vector and the cipher is ready.
    virtual void SetInitVector(const uint8_t* iv);
    // The cipher's own init-vector buffer (all $FF bytes after keying starts).
    const uint8_t* InitVectorBuffer() const { return initVector_.data(); }
    const uint8_t* Feedback() const { return feedback_.data(); }

    virtual void EncodeBlock(uint8_t* block) = 0;
    virtual void DecodeBlock(uint8_t* block) = 0;
    // The feedback register restarts from the init vector.
    virtual void ResetFeedback();
    // Not ready; every buffer overwritten with $AA then $55; vector and
    // feedback become $FF bytes, work block and key schedule zeros.
    virtual void WipeKey();

    void StartCoding(TCodeAction action) override;
    void FinishCoding(TCodeAction action) override;
    void CodeBuffer(void* buffer, int64_t size, TCodeAction action) override;

protected:
    TCipher(TBlockParameters params, TProtectionRef protection);
    // Starts a key schedule: not ready, wiped; returns size clamped to 0..max.
    int InitBegin(int size);
    // Each class keeps its expanded key in its cipher core and wipes it here.
    virtual void WipeSchedule() {}
    THash& GetHash();
    // CBC (cts false) or the CTS form over count whole blocks from chain,
    // which is advanced; in may be out. The default goes block by block
    // through EncodeBlock/DecodeBlock; classes whose core runs whole buffers
    // hand them over.
    virtual void ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts);
    virtual void ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts);

private:
    void CheckReady() const;
    // The chaining mode over size > 0 bytes, enciphering or deciphering.
    void Code(const uint8_t* in, uint8_t* out, size_t size, bool decode);
    void FeedbackTreatment(TCodeAction action);

    TBlockParameters params_;
    uint8_t mode_ = cmCTS;
    uint8_t flags_ = 0;
    THashClass hashClass_;
    std::unique_ptr<THash> hash_;
    TSecureBuffer initVector_;
    TSecureBuffer feedback_;
    TSecureBuffer work_;
};

// A new cipher of class C, keyed from keyText when it is not empty.
template <typename C>
std::unique_ptr<C> MakeCipher(std::string_view keyText = {}, TProtectionRef protection = nullptr)
{
    auto cipher = std::unique_ptr<C>(new C(std::move(protection)));
    if (!keyText.empty())
        cipher->InitKeyFromText(keyText, nullptr);
    return cipher;
}

}  // namespace ruv

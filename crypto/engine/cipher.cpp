// TCipher: keying, init vector, feedback and the chaining modes.
#include "crypto/engine/cipher.h"

#include "crypto/cores/chaining.h"
#include "crypto/engine/byte_routines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ruv {

// Leaves the cipher not ready, with the vector and feedback at $FF bytes. The mode and hash class
// can be set now, but coding throws until a key has been given.
TCipher::TCipher(TBlockParameters params, TProtectionRef protection)
    : TProtection(std::move(protection)),
      params_(params),
      hashClass_(DefaultHashClass()),
      initVector_(static_cast<size_t>(params.blockSize)),
      feedback_(static_cast<size_t>(params.blockSize)),
      work_(static_cast<size_t>(params.blockSize))
{
    TCipher::WipeKey();
}

// WipeSchedule resolves to the empty version of this class during destruction, so a derived class
// has to clear its own schedule in its own destructor.
TCipher::~TCipher()
{
    // Derived parts are gone already; wipe what the base owns.
    TCipher::WipeKey();
}

// Dropping the hash object makes GetHash create one of the new class on next use. A key already
// set stays in force; the change matters from the next text key on.
void TCipher::SetHashClass(THashClass hashClass)
{
    if (hashClass == nullptr)
        hashClass = DefaultHashClass();
    if (hashClass == hashClass_)
        return;
    hash_.reset();
    hashClass_ = hashClass;
}

THash& TCipher::GetHash()
{
    if (!hash_)
        hash_ = hashClass_->create(nullptr);
    return *hash_;
}

void TCipher::SetStateFlag(int index, bool value)
{
    if (value)
        flags_ = static_cast<uint8_t>(flags_ | (1u << index));
    else
        flags_ = static_cast<uint8_t>(flags_ & ~(1u << index));
}

// The order matters: the patterns go over all three buffers first, then the resting values. The
// $FF bytes of the vector are relied on by callers that pass InitVectorBuffer() back in as the
// vector.
void TCipher::WipeKey()
{
    SetStateFlag(0, false);
    SetStateFlag(1, false);
    for (TSecureBuffer* buffer : {&work_, &initVector_, &feedback_}) {
        SecureFill(buffer->data(), buffer->size(), 0xAA);
        SecureFill(buffer->data(), buffer->size(), 0x55);
    }
    SecureFill(initVector_.data(), initVector_.size(), 0xFF);
    SecureFill(feedback_.data(), feedback_.size(), 0xFF);
    SecureZero(work_.data(), work_.size());
    WipeSchedule();
}

// With a maximum of 32, a size of 40 gives 32 and a size of -5 gives 0. The old vector is gone
// after this call.
int TCipher::InitBegin(int size)
{
    SetStateFlag(1, false);
    WipeKey();
    return std::clamp(size, 0, params_.maxKeySize);
}

void TCipher::SetInitVector(const uint8_t* iv)
{
    if (iv != nullptr) {
        // The caller may pass the cipher's own vector buffer, and memcpy must not be given
        // overlapping ranges.
        if (iv != initVector_.data())
            std::memcpy(initVector_.data(), iv, initVector_.size());
    } else {
        // This path needs the new key schedule to be in place. After a fresh wipe the block
        // enciphered here consists of $FF bytes.
        EncodeBlock(initVector_.data());
    }
    std::memcpy(feedback_.data(), initVector_.data(), feedback_.size());
    SetStateFlag(1, true);
}

// Goes back to the start of the stream without keying again. Encoding and decoding advance the
// same register, so reading back with the same object what it has just encoded needs this call in
// between.
void TCipher::ResetFeedback()
{
    if (std::memcmp(feedback_.data(), initVector_.data(), feedback_.size()) != 0)
        std::memcpy(work_.data(), feedback_.data(), work_.size());
    std::memcpy(feedback_.data(), initVector_.data(), feedback_.size());
}

void TCipher::InitKeyFromText(std::string_view keyText, const uint8_t* iv)
{
    THash& hash = GetHash();
    hash.StartHash();
    hash.HashBuffer(keyText.data(), static_cast<int64_t>(keyText.size()));
    hash.FinishHash();
    // A 20-byte digest with a 16-byte maximum gives a 16-byte key, while all 20 bytes are
    // enciphered over below.
    const int size = std::min(hash.GetDigestSize(), params_.maxKeySize);
    InitKey(hash.GetDigest(), size, iv);
    // Leaves no key bytes behind in the hash object.
    EncodeBuffer(hash.GetDigest(), hash.GetDigest(), hash.GetDigestSize());
    // Enciphering the digest has moved the feedback register, so it is rewound before the first
    // real data.
    ResetFeedback();
    // Set last, because wiping the old key during InitKey clears this flag.
    SetStateFlag(0, true);
}

void TCipher::CheckReady() const
{
    if (!GetStateFlag(1)) {
        char message[160];
        std::snprintf(message, sizeof message, "%s is not initialized call Init() or InitKey() before.", ClassName());
        throw ECipherException(kCipherNotInitialized, message);
    }
}

void TCipher::EncodeBuffer(const void* source, void* dest, int64_t size)
{
    // Comes before the size test, so a cipher without a key throws even when there is nothing to
    // code.
    CheckReady();
    if (size > 0)
        Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), static_cast<size_t>(size), false);
}

void TCipher::DecodeBuffer(const void* source, void* dest, int64_t size)
{
    CheckReady();
    if (size > 0)
        Code(static_cast<const uint8_t*>(source), static_cast<uint8_t*>(dest), static_cast<size_t>(size), true);
}

void TCipher::Code(const uint8_t* in, uint8_t* out, size_t size, bool decode)
{
    const size_t b = static_cast<size_t>(params_.blockSize);
    uint8_t* f = feedback_.data();
    // EncodeBlock works in place, so the source block is copied first unless it is the target
    // already.
    auto encipher = [this, b](const uint8_t* from, uint8_t* to) {
        if (from != to)
            std::memcpy(to, from, b);
        EncodeBlock(to);
    };
    // These two modes use the block cipher only in its enciphering direction and take all sizes,
    // so no tail is left to handle.
    if (mode_ == cmCFB || mode_ == cmOFB) {
        cores::shiftRegisterCrypt(encipher, f, b, in, out, size, decode,
                                  mode_ == cmCFB ? cores::ShiftFeed::kCipherText : cores::ShiftFeed::kKeyStream);
        return;
    }
    // With 16-byte blocks, 40 bytes give 2 whole blocks and an 8-byte tail. Input shorter than a
    // block goes through the tail alone.
    const size_t count = size / b;
    const size_t done = count * b;
    if (decode)
        ChainDecode(f, in, out, count, mode_ != cmCBC);
    else
        ChainEncode(f, in, out, count, mode_ != cmCBC);
    // The trailing part is a one-step key stream, the same in both directions.
    if (done < size) {
        uint8_t* w = work_.data();
        encipher(f, w);
        XorInto(in + done, w, size - done, out + done);
        // The whole register is XORed with the key stream and not with the text, so encoding and
        // decoding leave the same feedback for the next call.
        XorInto(f, w, b, f);
    }
}

// The flag cts decides what the chain becomes after a block: the cipher text alone for CBC, or the
// cipher text XORed with the old chain for CTS. ChainDecode has to make the same choice to follow
// it.
void TCipher::ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    const size_t b = static_cast<size_t>(params_.blockSize);
    auto encipher = [this, b](const uint8_t* from, uint8_t* to) {
        if (from != to)
            std::memcpy(to, from, b);
        EncodeBlock(to);
    };
    cores::cbcEncryptBlocks(encipher, chain, b, in, out, count * b,
                            cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
}

void TCipher::ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    const size_t b = static_cast<size_t>(params_.blockSize);
    auto decipher = [this, b](const uint8_t* from, uint8_t* to) {
        if (from != to)
            std::memcpy(to, from, b);
        DecodeBlock(to);
    };
    cores::cbcDecryptBlocks(decipher, chain, b, in, out, count * b,
                            cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
}

// caCalc leaves the register as it stands, caWipe replaces it with generator output from a clock
// seed, and the other actions rewind it to the vector.
void TCipher::FeedbackTreatment(TCodeAction action)
{
    if (action == caCalc)
        return;
    if (action == caWipe)
        MixSeedIntoBuffer(ClockSeed(), feedback_.data(), static_cast<int64_t>(feedback_.size()));
    else
        ResetFeedback();
}

void TCipher::StartCoding(TCodeAction action)
{
    // Checked first, so a cipher without a key throws before the register or the base class is
    // touched.
    CheckReady();
    FeedbackTreatment(action);
    TProtection::StartCoding(action);
}

void TCipher::FinishCoding(TCodeAction action)
{
    TProtection::FinishCoding(action);
    FeedbackTreatment(action);
}

// Works in place; caDecode deciphers and all other actions encipher.
void TCipher::CodeBuffer(void* buffer, int64_t size, TCodeAction action)
{
    CodeInChainOrder(buffer, size, action, [&] {
        if (action == caDecode)
            DecodeBuffer(buffer, buffer, size);
        else
            EncodeBuffer(buffer, buffer, size);
    });
}

}  // namespace ruv

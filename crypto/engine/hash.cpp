// THash as a protection object, the protection hook that keys and seals a
// digest through a chained TMAC or scrambles it through another chained
// object, and TMAC itself.
#include "crypto/engine/hash.h"

#include "crypto/engine/byte_routines.h"
#include "crypto/engine/text_coding.h"

#include <algorithm>

namespace ruv {

// Lets a hash work both as a message digest and as a coder of buffers, with an optional chained
// protection acting on the digest. A chained TMAC keys the start state and seals the result; any
// other protection scrambles the finished digest. The coding methods are built on StartHash and
// FinishHash, so chaining affects them too. The digest bytes are also the running state, which
// makes the order start, feed, finish essential.
void THash::StartHash()
{
    InitState();
    if (auto* mac = dynamic_cast<TMAC*>(Protection().get()))
        mac->KeyDigest(*this);
}

void THash::FinishHash()
{
    CompleteDigest();
    if (!Protection())
        return;
    if (auto* mac = dynamic_cast<TMAC*>(Protection().get()))
        mac->SealDigest(*this);
    else
        Protection()->CodeBufferComplete(GetDigest(), GetDigestSize(), caScramble);
}

std::string THash::DigestOfText(THashClass hashClass, std::string_view text, TProtectionRef protection,
                                int formatId)
{
    std::unique_ptr<THash> hash = hashClass->create(std::move(protection));
    hash->StartHash();
    hash->HashBuffer(text.data(), static_cast<int64_t>(text.size()));
    hash->FinishHash();
    return ConvertToTextCoding(hash->GetDigest(), hash->GetDigestSize(), formatId);
}

void THash::StartCoding(TCodeAction action)
{
    StartHash();
    // Must follow StartHash, which would reset the mixed-in seed. The seed makes the wipe data
    // vary with the clock.
    if (action == caWipe)
        MixSeedIntoBuffer(ClockSeed(), GetDigest(), GetDigestSize());
    TProtection::StartCoding(action);
}

void THash::FinishCoding(TCodeAction action)
{
    TProtection::FinishCoding(action);
    if (action == caCalc)
        FinishHash();
    else
        StartHash();
}

void THash::CodeBuffer(void* buffer, int64_t size, TCodeAction action)
{
    if (buffer == nullptr)
        return;
    CodeInChainOrder(buffer, size, action, [&] { CodeOwn(static_cast<uint8_t*>(buffer), size, action); });
}

void THash::CodeOwn(uint8_t* buffer, int64_t size, TCodeAction action)
{
    if (action == caCalc) {
        HashBuffer(buffer, size);
        return;
    }
    const int64_t digestSize = GetDigestSize();
    // With a 20-byte digest, 50 bytes are coded as 20, 20 and 10. The state is not restarted
    // between chunks, so each depends on those before it.
    for (int64_t pos = 0; pos < size; pos += digestSize) {
        const int64_t chunk = std::min(digestSize, size - pos);
        if (action == caScramble || action == caWipe) {
            HashBuffer(buffer + pos, chunk);
            FinishHash();
            std::copy_n(GetDigest(), chunk, buffer + pos);
        } else {
            // The key stream: the digest is hashed on from its own value.
            TSecureBuffer previous(GetDigest(), static_cast<size_t>(digestSize));
            // Hashing from a copy is necessary because HashBuffer changes the digest while reading
            // its input.
            HashBuffer(previous.data(), digestSize);
            FinishHash();
            // The stream never depends on the data, so the same XOR both encodes and decodes.
            XorInto(buffer + pos, GetDigest(), static_cast<size_t>(chunk), buffer + pos);
        }
    }
}

TMAC::~TMAC()
{
    password_.Clear();
}

void TMAC::KeyDigest(THash& hash)
{
    if (password_.empty())
        return;
    // Passes on the MAC's own chained protection, not the MAC itself, so the inner StartHash does
    // not come back here endlessly.
    std::string key = THash::DigestOfText(hash.ClassType(), password_.view(), Protection(), 1);
    const size_t n = std::min<size_t>(key.size(), static_cast<size_t>(hash.GetDigestSize()));
    XorInto(hash.GetDigest(), key.data(), n, hash.GetDigest());
    // Overwritten by hand because std::string releases its memory without clearing it.
    SecureFill(key.data(), key.size(), 0xAA);
    SecureFill(key.data(), key.size(), 0x55);
    SecureZero(key.data(), key.size());
}

void TMAC::SealDigest(THash& hash)
{
    if (Protection())
        Protection()->CodeBufferComplete(hash.GetDigest(), hash.GetDigestSize(), caScramble);
}

THashClass DefaultHashClass()
{
    return &TRipeMD256Hash::Class();
}

}  // namespace ruv

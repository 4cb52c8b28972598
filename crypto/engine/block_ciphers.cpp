// Key handling and block coding of the engine's cipher classes on top of the
// shared cipher cores.
#include "crypto/engine/block_ciphers.h"

#include "crypto/cores/aes.h"
#include "crypto/cores/blowfish.h"
#include "crypto/cores/chaining.h"
#include "crypto/cores/des.h"
#include "crypto/cores/square.h"
#include "crypto/cores/twofish.h"

#include <cstring>

namespace ruv {

namespace {

// size bytes of key in a zeroed, self-wiping buffer of padded bytes.
TSecureBuffer PaddedKey(const uint8_t* key, int size, int padded)
{
    // The zero fill doubles as the key padding, since the bytes past size are left untouched.
    // Nothing here checks the sizes: size must not exceed padded, or the copy would overrun the
    // buffer.
    TSecureBuffer buffer(static_cast<size_t>(padded));
    // An empty key may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(buffer.data(), key, static_cast<size_t>(size));
    return buffer;
}

// 16, 24 or 32: the standard key size of AES and Twofish that holds size bytes.
int StandardKeyBytes(int size)
{
    // The limits are inclusive: 16 gives 16, 17 gives 24, 25 gives 32. An empty key gives 16, so
    // it becomes a block of zeros.
    return size <= 16 ? 16 : size <= 24 ? 24 : 32;
}

}  // namespace

// ================= Ciphers on a shared core =================

template <typename Core>
TCoreCipher<Core>::TCoreCipher(TBlockParameters params, TProtectionRef protection)
    : TCipher(params, std::move(protection)), core_(std::make_unique<Core>())
{
}

// Defined here because destroying core_ needs the complete Core type, which the header only
// forward-declares.
template <typename Core>
TCoreCipher<Core>::~TCoreCipher() = default;

template <typename Core>
void TCoreCipher<Core>::WipeSchedule()
{
    // The core's contents go but the object stays allocated, so core_ is still valid for the next
    // InitKey().
    core_->wipe();
}

template <typename Core>
void TCoreCipher<Core>::InitKey(const uint8_t* key, int size, const uint8_t* iv)
{
    // The returned size replaces the caller's, and the padding below relies on it: a 40-byte
    // Rijndael key counts as 32 from here on.
    size = InitBegin(size);
    // KeyBytesFor() may throw, which happens before the core is keyed or a vector is set.
    const TSecureBuffer material = PaddedKey(key, size, KeyBytesFor(size));
    core_->setKey(material.data(), material.size());
    // Comes after setKey() because a null iv makes the start vector by enciphering a block, which
    // needs the new key.
    SetInitVector(iv);
}

template <typename Core>
void TCoreCipher<Core>::EncodeBlock(uint8_t* block)
{
    // Input and output are the same block, so the core has to support coding in place.
    core_->encryptBlock(block, block);
}

template <typename Core>
void TCoreCipher<Core>::DecodeBlock(uint8_t* block)
{
    core_->decryptBlock(block, block);
}

template <typename Core>
void TCoreCipher<Core>::ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    // The branch not taken is not instantiated, so a core without cbcEncrypt() still compiles and
    // falls back to the base class. The cts flag changes nothing but the rule by which the chain
    // value is updated.
    if constexpr (cores::BlockRunCore<Core>)
        core_->cbcEncrypt(chain, in, out, count,
                          cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
    else
        TCipher::ChainEncode(chain, in, out, count, cts);
}

template <typename Core>
void TCoreCipher<Core>::ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    // Maps cts to the same update rule as ChainEncode(); if the two differed, decoding would go
    // wrong after the first block.
    if constexpr (cores::BlockRunCore<Core>)
        core_->cbcDecrypt(chain, in, out, count,
                          cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
    else
        TCipher::ChainDecode(chain, in, out, count, cts);
}

// The member templates are defined in this file, so a further core needs its instantiation here
// and the matching extern declaration in the header, or its users will not link.
template class TCoreCipher<cores::Aes>;
template class TCoreCipher<cores::Blowfish>;
template class TCoreCipher<cores::Twofish>;
template class TCoreCipher<cores::Square>;

// The first two numbers are the block size and the largest key size in bytes; longer keys are cut
// to the second.
TRijndaelCipher::TRijndaelCipher(TProtectionRef protection) : TCoreCipher({16, 32, 480}, std::move(protection)) {}

int TRijndaelCipher::Rounds() const
{
    return core().rounds();
}

int TRijndaelCipher::KeyBytesFor(int size) const
{
    return StandardKeyBytes(size);
}

TBlowfishCipher::TBlowfishCipher(TProtectionRef protection) : TCoreCipher({8, 56, 4168}, std::move(protection)) {}

int TBlowfishCipher::KeyBytesFor(int size) const
{
    // The schedule takes the key bytes cyclically, so it needs at least one.
    if (size == 0)
        throw ECipherException(kCipherKeyRefused, "TBlowfishCipher cannot be keyed with 0 key bytes.");
    // Returning size itself means no zeros are added. With a key that is taken cyclically, padding
    // would produce a different schedule.
    return size;
}

TTwofishCipher::TTwofishCipher(TProtectionRef protection) : TCoreCipher({16, 32, 4256}, std::move(protection)) {}

int TTwofishCipher::KeyBytesFor(int size) const
{
    return StandardKeyBytes(size);
}

TSquareCipher::TSquareCipher(TProtectionRef protection) : TCoreCipher({16, 16, 288}, std::move(protection)) {}

int TSquareCipher::KeyBytesFor(int) const
{
    // There is a single key length, so the incoming size does not matter; shorter keys are filled
    // up with zeros.
    return static_cast<int>(cores::Square::kKeySize);
}

// ================= DES family =================

T1DESCipher::T1DESCipher(TProtectionRef protection)
    : T1DESCipher({8, 8, 256}, Layout{1, 1, {{0, true}}, {{0, false}}}, std::move(protection))
{
}

T1DESCipher::T1DESCipher(TBlockParameters params, const Layout& layout, TProtectionRef protection)
    : TCipher(params, std::move(protection)), layout_(layout)
{
    // Slots of keys_ beyond keyCount stay null, so a layer may refer only to keys below keyCount.
    for (int i = 0; i < layout_.keyCount; ++i)
        keys_[i] = std::make_unique<cores::Des>();
}

T1DESCipher::~T1DESCipher() = default;

void T1DESCipher::WipeSchedule()
{
    // Runs over the whole array, so the null test is needed: single DES fills one slot of three.
    for (auto& key : keys_)
        if (key)
            key->wipe();
}

void T1DESCipher::InitKey(const uint8_t* key, int size, const uint8_t* iv)
{
    size = InitBegin(size);
    // Padding applies to the joined key, not to its parts. A 10-byte key for three-key DES gives a
    // full K1, a K2 of two key bytes and six zeros, and a K3 of zeros.
    const TSecureBuffer material = PaddedKey(key, size, 8 * layout_.keyCount);
    for (int i = 0; i < layout_.keyCount; ++i)
        keys_[i]->setKey(material.data() + 8 * i);
    SetInitVector(iv);
}

void T1DESCipher::Code(uint8_t* block, const Layer* layers)
{
    // One part for 8-byte blocks, two for 16 and three for 24.
    const int parts = GetBlockParameters().blockSize / 8;
    for (int layer = 0; layer < layout_.layerCount; ++layer) {
        const cores::Des& des = *keys_[layers[layer].key];
        for (int part = 0; part < parts; ++part) {
            uint8_t* p = block + 8 * part;
            if (layers[layer].encipher)
                des.encryptBlock(p, p);
            else
                des.decryptBlock(p, p);
        }
        // The composite forms mix their DES blocks between layers.
        if (parts > 1 && layer < 2) {
            // Exchanges the right half of the first part with the left half of the second. The
            // exchange is its own inverse, so decoding repeats it unchanged between the reversed
            // layers.
            for (int k = 0; k < 4; ++k)
                std::swap(block[4 + k], block[8 + k]);
            // The second exchange touches bytes 12 to 19 and the first bytes 4 to 11, so their
            // order does not matter.
            if (parts == 3)
                for (int k = 0; k < 4; ++k)
                    std::swap(block[12 + k], block[16 + k]);
        }
    }
}

void T1DESCipher::CodeHalves(uint32_t& left, uint32_t& right, const Layer* layers) const
{
    // The third argument of rounds() is the negated flag: encoding with triple DES passes false,
    // true, false.
    cores::Des::initialPermutation(left, right);
    for (int layer = 0; layer < layout_.layerCount; ++layer)
        keys_[layers[layer].key]->rounds(left, right, !layers[layer].encipher);
    cores::Des::finalPermutation(left, right);
}

void T1DESCipher::ChainEncode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    // CodeHalves() handles a single 8-byte block and does no exchange between parts, so the
    // composite forms must take the base class path.
    if (GetBlockParameters().blockSize != 8)
        return TCipher::ChainEncode(chain, in, out, count, cts);
    cores::cbcEncryptHalves([this](uint32_t& l, uint32_t& r) { CodeHalves(l, r, layout_.encode); }, chain, in, out,
                            count, cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
}

void T1DESCipher::ChainDecode(uint8_t* chain, const uint8_t* in, uint8_t* out, size_t count, bool cts)
{
    if (GetBlockParameters().blockSize != 8)
        return TCipher::ChainDecode(chain, in, out, count, cts);
    // The decode table already holds the layers in reverse order, so this differs from encoding in
    // the table and the chaining helper.
    cores::cbcDecryptHalves([this](uint32_t& l, uint32_t& r) { CodeHalves(l, r, layout_.decode); }, chain, in, out,
                            count, cts ? cores::ChainUpdate::kCipherTextXorChain : cores::ChainUpdate::kCipherText);
}

void T1DESCipher::EncodeBlock(uint8_t* block)
{
    Code(block, layout_.encode);
}

void T1DESCipher::DecodeBlock(uint8_t* block)
{
    Code(block, layout_.decode);
}

namespace {

constexpr int kTwoKeys = 2;
constexpr int kThreeKeys = 3;

}  // namespace

T2DESCipher::T2DESCipher(TProtectionRef protection) : T2DESCipher({8, 16, 512}, std::move(protection)) {}

// The layer entries index keys_, so K1 serves the first and third layers. The decode list is the
// encode list reversed with each flag flipped.
T2DESCipher::T2DESCipher(TBlockParameters params, TProtectionRef protection)
    : T1DESCipher(params,
                  Layout{kTwoKeys, 3, {{0, true}, {1, false}, {0, true}}, {{0, false}, {1, true}, {0, false}}},
                  std::move(protection))
{
}

T3DESCipher::T3DESCipher(TProtectionRef protection) : T3DESCipher({8, 24, 768}, std::move(protection)) {}

// With three different keys the reversal shows in the indices too: decoding starts with K3 and
// ends with K1.
T3DESCipher::T3DESCipher(TBlockParameters params, TProtectionRef protection)
    : T1DESCipher(params,
                  Layout{kThreeKeys, 3, {{0, true}, {1, false}, {2, true}}, {{2, false}, {1, true}, {0, false}}},
                  std::move(protection))
{
}

// Keys and layers are those of the base; the block size of 16 alone makes Code() work on two parts
// and exchange bytes.
T2DDESCipher::T2DDESCipher(TProtectionRef protection) : T2DESCipher({16, 16, 512}, std::move(protection)) {}

T3DDESCipher::T3DDESCipher(TProtectionRef protection) : T3DESCipher({16, 24, 768}, std::move(protection)) {}

// A block size of 24 selects three parts and with them the second exchange in Code().
T3TDESCipher::T3TDESCipher(TProtectionRef protection) : T3DESCipher({24, 24, 768}, std::move(protection)) {}

}  // namespace ruv

// The engine's hash and checksum classes. A THash is a TProtection: hashing
// is coding with caCalc, and caEncode/caDecode/caScramble turn the hash into a
// key stream. Ciphers derive keys from password texts with DefaultHashClass()
// (RIPEMD-256) or RIPEMD-128 (cipher.h). TMAC, chained to a hash, keys it with
// a password.
#pragma once

#include "crypto/engine/protection.h"
#include "crypto/engine/secure_buffer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ruv {

class THash;

// A hash class reference, the class-level side of a hash class: its name, a
// factory and its reference digest. Compared by address.
struct THashClassInfo {
    const char* name;
    std::unique_ptr<THash> (*create)(TProtectionRef protection);
    const uint8_t* selfTestVector;  // the digest of the three bytes "abc"
};
using THashClass = const THashClassInfo*;

class THash : public TProtection {
public:
    using TProtection::TProtection;

    virtual THashClass ClassType() const = 0;
    // The digest of the three bytes "abc" (the class's reference result).
    const uint8_t* GetSelfTestVector() const { return ClassType()->selfTestVector; }

    // Begins a new message. Ends by keying through a chained TMAC, if any.
    void StartHash();
    // Feeds size bytes; size <= 0 does nothing.
    virtual void HashBuffer(const void* buffer, int64_t size) = 0;
    // Completes the digest; then seals it through the chained protection.
    // Feeding afterwards continues from the finished state.
    void FinishHash();
    // The digest bytes; after FinishHash they are the message digest. They
    // double as the chaining state, so writing into them changes the hash.
    virtual uint8_t* GetDigest() = 0;
    virtual int GetDigestSize() const = 0;

    // Digest of text with a fresh instance of hashClass, as text in formatId
    // (1 = the raw bytes).
    static std::string DigestOfText(THashClass hashClass, std::string_view text, TProtectionRef protection,
                                    int formatId);

    void StartCoding(TCodeAction action) override;
    void FinishCoding(TCodeAction action) override;
    void CodeBuffer(void* buffer, int64_t size, TCodeAction action) override;

protected:
    // Set the class's initial state / complete the digest, without the hook.
    virtual void InitState() = 0;
    virtual void CompleteDigest() = 0;

private:
    void CodeOwn(uint8_t* buffer, int64_t size, TCodeAction action);
};

// Gives the concrete hash class Derived, built on Base, its class reference.
// Derived declares kClassName and kSelfTestVector (GetDigestSize() bytes).
template <typename Derived, typename Base>
class THashClassOf : public Base {
public:
    using Base::Base;
    static const THashClassInfo& Class()
    {
        static const THashClassInfo info{Derived::kClassName, &Create, Derived::kSelfTestVector};
        return info;
    }
    THashClass ClassType() const override { return &Class(); }

private:
    static std::unique_ptr<THash> Create(TProtectionRef protection)
    {
        return std::make_unique<Derived>(std::move(protection));
    }
};

// MD4 and the hashes built like it: 64-byte blocks, a byte count, up to ten
// 32-bit state words kept as little-endian bytes in the digest.
class TMD4Hash : public THashClassOf<TMD4Hash, THash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TMD4Hash";
    static const uint8_t kSelfTestVector[];
    ~TMD4Hash() override;
    void HashBuffer(const void* buffer, int64_t size) override;
    uint8_t* GetDigest() override { return digest_; }
    int GetDigestSize() const override { return 16; }
    // Compresses one 64-byte block into the state.
    virtual void TransformBlock(const uint8_t* block);
    // Compresses count consecutive blocks; by default one TransformBlock each.
    virtual void TransformBlocks(const uint8_t* blocks, size_t count);

protected:
    void InitState() override;
    void CompleteDigest() override;
    // Pads the buffered tail and stores the bit length; bigEndian selects the
    // SHA form of the length field.
    void PadAndTransform(bool bigEndian);
    uint32_t Word(int i) const;
    void SetWord(int i, uint32_t value);

    // Bytes fed since the start. 64 bits wide so that messages of 2^29 bytes
    // and more get the standard length field.
    uint64_t count_ = 0;
    uint8_t buffer_[64] = {};
    uint8_t digest_[40] = {};
};

class TMD5Hash : public THashClassOf<TMD5Hash, TMD4Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TMD5Hash";
    static const uint8_t kSelfTestVector[];
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;
};

class TRipeMD128Hash : public THashClassOf<TRipeMD128Hash, TMD4Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TRipeMD128Hash";
    static const uint8_t kSelfTestVector[];
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;
};

class TRipeMD160Hash : public THashClassOf<TRipeMD160Hash, TMD4Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TRipeMD160Hash";
    static const uint8_t kSelfTestVector[];
    int GetDigestSize() const override { return 20; }
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;
};

class TRipeMD256Hash : public THashClassOf<TRipeMD256Hash, TMD4Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TRipeMD256Hash";
    static const uint8_t kSelfTestVector[];
    int GetDigestSize() const override { return 32; }
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;

protected:
    void InitState() override;
};

class TRipeMD320Hash : public THashClassOf<TRipeMD320Hash, TMD4Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TRipeMD320Hash";
    static const uint8_t kSelfTestVector[];
    int GetDigestSize() const override { return 40; }
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;
};

// SHA as first published (FIPS 180, now called SHA-0).
class TSHAHash : public THashClassOf<TSHAHash, TRipeMD160Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TSHAHash";
    static const uint8_t kSelfTestVector[];
    void TransformBlock(const uint8_t* block) override;
    void TransformBlocks(const uint8_t* blocks, size_t count) override;

protected:
    void CompleteDigest() override;
    bool rotate_ = false;  // the one-bit rotation of the message schedule
};

class TSHA1Hash : public THashClassOf<TSHA1Hash, TSHAHash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TSHA1Hash";
    static const uint8_t kSelfTestVector[];

protected:
    void InitState() override;
};

// A 128-bit hash whose compression enciphers each 16-byte block with the
// Square cipher keyed by the current digest.
class TSquareHash : public THashClassOf<TSquareHash, THash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TSquareHash";
    static const uint8_t kSelfTestVector[];
    ~TSquareHash() override;
    void HashBuffer(const void* buffer, int64_t size) override;
    uint8_t* GetDigest() override { return digest_; }
    int GetDigestSize() const override { return 16; }

protected:
    void InitState() override;
    void CompleteDigest() override;

private:
    void Compress(const uint8_t* block);
    uint64_t count_ = 0;
    uint8_t buffer_[16] = {};
    uint8_t digest_[16] = {};
};

// Base of the checksums.
class TChecksum : public THash {
public:
    using THash::THash;
};

class TXOR16Hash : public THashClassOf<TXOR16Hash, TChecksum> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TXOR16Hash";
    static const uint8_t kSelfTestVector[];
    void HashBuffer(const void* buffer, int64_t size) override;
    uint8_t* GetDigest() override;
    int GetDigestSize() const override { return 2; }
    uint16_t Value() const { return register_; }

protected:
    void InitState() override { register_ = 0; }
    void CompleteDigest() override {}
    uint16_t register_ = 0;

private:
    uint8_t bytes_[2] = {};
};

class TXOR32Hash : public THashClassOf<TXOR32Hash, TChecksum> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TXOR32Hash";
    static const uint8_t kSelfTestVector[];
    void HashBuffer(const void* buffer, int64_t size) override;
    uint8_t* GetDigest() override;
    int GetDigestSize() const override { return 4; }
    uint32_t Value() const { return register_; }

protected:
    void InitState() override { register_ = 0; }
    void CompleteDigest() override {}
    uint32_t register_ = 0;

private:
    uint8_t bytes_[4] = {};
};

class TCRC32Hash : public THashClassOf<TCRC32Hash, TXOR32Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TCRC32Hash";
    static const uint8_t kSelfTestVector[];
    void HashBuffer(const void* buffer, int64_t size) override;

protected:
    void InitState() override { register_ = 0xFFFFFFFFu; }
    void CompleteDigest() override { register_ = ~register_; }
};

class TCRC16_CCITTHash : public THashClassOf<TCRC16_CCITTHash, TXOR16Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TCRC16_CCITTHash";
    static const uint8_t kSelfTestVector[];
    void HashBuffer(const void* buffer, int64_t size) override;

protected:
    void InitState() override { register_ = 0xFFFF; }
};

class TCRC16_StandardHash : public THashClassOf<TCRC16_StandardHash, TXOR16Hash> {
public:
    using THashClassOf::THashClassOf;
    static constexpr char kClassName[] = "TCRC16_StandardHash";
    static const uint8_t kSelfTestVector[];
    void HashBuffer(const void* buffer, int64_t size) override;
};

// Keys a hash with a password when chained to it: the password's digest is
// XORed into the start state, and a protection chained to the MAC seals the
// final digest.
class TMAC : public TProtection {
public:
    using TProtection::TProtection;
    ~TMAC() override;

    void SetPassword(std::string_view password) { password_.Assign(password); }
    const TSecretText& Password() const { return password_; }

    virtual void KeyDigest(THash& hash);
    virtual void SealDigest(THash& hash);

private:
    TSecretText password_;
};

// The hash class ciphers use for text keys: TRipeMD256Hash.
THashClass DefaultHashClass();

}  // namespace ruv

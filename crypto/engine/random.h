// The engine's reproducible pseudo-random generators: TRandom, a 32-bit
// linear congruential generator, and TLFSRRandom, a byte-wise linear feedback
// shift register of 32 to 2032 bits. A generator seeded from a text repeats
// its sequence, can act as a key-stream protection, and saves its state as a
// checked Base 64 text. They are not a source of secret randomness: keys,
// fillers and salts come from OsRandomBytes (os_random.h).
#pragma once

#include "crypto/engine/protection.h"
#include "crypto/engine/secure_buffer.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruv {

class ERandom : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRandom;
// A generator class reference: makes a generator of that class.
using TRandomClass = std::shared_ptr<TRandom> (*)(std::string_view seedText, int size, bool randomize,
                                                  TProtectionRef protection);

class TRandom : public TProtection {
public:
    // Makes a generator: size > 0 seeds it from the clock (randomize) or from
    // the seed text's bytes; otherwise it keeps the basic seed.
    static std::shared_ptr<TRandom> Create(std::string_view seedText, int size, bool randomize,
                                           TProtectionRef protection = nullptr);
    ~TRandom() override;

    // The seed text keys the generator when it serves as a key stream, so it
    // is kept in a self-wiping buffer.
    std::string_view SeedText() const { return seedText_.view(); }
    int Size() const { return size_; }
    uint32_t Count() const { return count_; }
    int32_t BasicSeed() const { return basicSeed_; }

    virtual void SetSize(int bits);
    // size > 0 with a buffer: seed from those bytes; size < 0: from the clock
    // mixed with the current state; otherwise the basic seed.
    virtual void Seed(const void* buffer, int size);
    // Fills count bytes; count <= 0 does nothing.
    virtual void FillBuffer(void* buffer, int count);
    // range > 0: 0..range; range < 0: -|range|..|range|; 0: the raw 32 bits.
    int32_t RandomInt(int32_t range);

    // State as Base 64 text with a CRC; encoded by a chained protection.
    virtual std::string GetState();
    // Restores a state text of this class. Throws ERandom and keeps the
    // current state when the text is damaged, of another size, or protected
    // without a protection to decode it.
    virtual void SetState(const std::string& text);
    void SaveToStream(std::ostream& stream);
    // Throws EAbort (silently cancelled) when the stream holds another class.
    void LoadFromStream(std::istream& stream);

    void StartCoding(TCodeAction action) override;
    void FinishCoding(TCodeAction action) override;
    void CodeBuffer(void* buffer, int64_t size, TCodeAction action) override;

protected:
    explicit TRandom(TProtectionRef protection);
    void Initialize(std::string_view seedText, int size, bool randomize);
    virtual const char* ShortClassName() const { return "Random"; }
    // Runs the chained protection over generator bytes with caScramble.
    void ScrambleOutput(void* buffer, int size);
    // Writes / reads the class's fields between the salt and the CRC.
    virtual void WriteFields(std::string& out) const;
    // Checks and applies fields; false when they cannot be a state of this class.
    virtual bool ReadFields(std::string_view fields);

    int size_ = -1;
    uint32_t count_ = 0;
    int32_t basicSeed_ = 0;

private:
    void ReseedForCoding(TCodeAction action);
    TSecretText seedText_;
    uint32_t register_ = 0;
};

class TLFSRRandom : public TRandom {
public:
    static std::shared_ptr<TRandom> Create(std::string_view seedText, int size, bool randomize,
                                           TProtectionRef protection = nullptr);
    ~TLFSRRandom() override;

    void SetSize(int bits) override;
    void Seed(const void* buffer, int size) override;
    void FillBuffer(void* buffer, int count) override;

    int Position() const { return position_; }
    int LastIndex() const { return last_; }

protected:
    explicit TLFSRRandom(TProtectionRef protection);
    const char* ShortClassName() const override { return "LFSR"; }
    void WriteFields(std::string& out) const override;
    bool ReadFields(std::string_view fields) override;

private:
    void BuildTable(uint8_t tap);
    uint8_t register_[256] = {};
    int position_ = 0;
    int last_ = 0;
    uint16_t table_[256] = {};
};

}  // namespace ruv

// TProtection: the base of every engine cipher, hash and random generator.
// A protection object codes buffers, streams, files and strings with one of
// the TCodeAction actions, and may chain another protection object as an
// inner layer: on caDecode an object decodes first and then hands the data to
// its chained object; on every other action the chained object goes first, so
// decoding undoes encoding through the whole chain.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>

namespace ruv {

enum TCodeAction : uint8_t {
    caEncode = 0,   // encode (encipher)
    caDecode = 1,   // decode (decipher)
    caScramble = 2, // code a digest, seed or register of a chained object
    caCalc = 3,     // only read the data (hashing); streams are not written
    caWipe = 4,     // code with a state freshly seeded from the clock
};

class EProtection : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The "silent cancel" of an operation that stops without an error message.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

class TProtection;
using TProtectionRef = std::shared_ptr<TProtection>;

class TProtection {
public:
    // Chains protection (may be null); refuses a link that would close a circle.
    explicit TProtection(TProtectionRef protection = nullptr);
    virtual ~TProtection();

    TProtection(const TProtection&) = delete;
    TProtection& operator=(const TProtection&) = delete;

    const TProtectionRef& Protection() const noexcept { return protection_; }
    // Setting the object already held does nothing. A new object whose chain
    // reaches this object is refused with EProtection and the old link stays.
    void SetProtection(TProtectionRef protection);

    // Called once before a run of CodeBuffer calls; passed along the chain.
    virtual void StartCoding(TCodeAction action);
    // Called once after the run; passed along the chain.
    virtual void FinishCoding(TCodeAction action);
    // Codes size bytes in place. The base only passes the call down the chain.
    virtual void CodeBuffer(void* buffer, int64_t size, TCodeAction action);

    // Codes dataSize bytes from the source's current position (dataSize < 0:
    // the whole source from position 0) into dest at its current position
    // (null dest: back into the source). caCalc only reads. FinishCoding runs
    // also when reading or writing throws.
    virtual void CodeStream(std::iostream* source, std::iostream* dest, int64_t dataSize, TCodeAction action);
    // Codes the file sourceName into destName, or in place when the names are
    // equal or destName is blank (caCalc never writes).
    virtual void CodeFile(const std::string& sourceName, const std::string& destName, TCodeAction action);
    // caDecode: source is text in formatId, the result the decoded bytes.
    // Other actions: source bytes are coded and returned as text in formatId.
    virtual std::string CodeString(const std::string& source, TCodeAction action, int formatId);
    // StartCoding, CodeBuffer, FinishCoding (also when coding throws); returns size.
    virtual int64_t CodeBufferComplete(void* buffer, int64_t size, TCodeAction action);

protected:
    // Runs the chained object's CodeBuffer, when there is one.
    void CodeChained(void* buffer, int64_t size, TCodeAction action);
    // Runs codeOwn() and the chained object's CodeBuffer in the chain order:
    // on caDecode this object's own decoding first, otherwise the chained
    // object first.
    template <typename CodeOwn>
    void CodeInChainOrder(void* buffer, int64_t size, TCodeAction action, CodeOwn codeOwn)
    {
        if (action == caDecode) {
            codeOwn();
            CodeChained(buffer, size, action);
        } else {
            CodeChained(buffer, size, action);
            codeOwn();
        }
    }

private:
    TProtectionRef protection_;
};

}  // namespace ruv

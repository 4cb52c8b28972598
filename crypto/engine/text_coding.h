// Text codings of the engine: bytes to text and back in hexadecimal (upper and
// lower case), MIME Base 64, UU and XX, plus the copy format. Each format is a
// stateless object identified by its id; a process-wide registry maps ids to
// formats. The rest of the engine goes through ConvertToTextCoding and
// ConvertFromTextCoding.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruv {

class ETextCoding : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TTextCoding {
public:
    virtual ~TTextCoding() = default;
    // Text of the format to bytes (returned in a byte string).
    virtual std::string DecodeToBytes(std::string_view text) const;
    // Bytes to text of the format.
    virtual std::string EncodeToText(std::string_view bytes) const;
    virtual std::string GetFormatName() const { return "copy Input to Output"; }
    virtual int GetFormatId() const { return 1; }
    // Whether value may be converted; decoding is true when value is text.
    virtual bool IsValidInput(std::string_view value, bool decoding) const;
};

class TTextCodingHEX : public TTextCoding {
public:
    std::string DecodeToBytes(std::string_view text) const override;
    std::string EncodeToText(std::string_view bytes) const override;
    std::string GetFormatName() const override { return "Hexadecimal"; }
    int GetFormatId() const override { return 16; }
    bool IsValidInput(std::string_view value, bool decoding) const override;
    virtual std::string_view GetCharTable() const;
};

class TTextCodingHEXL : public TTextCodingHEX {
public:
    std::string GetFormatName() const override { return "Hexadecimal lowercase"; }
    int GetFormatId() const override { return 1016; }
    std::string_view GetCharTable() const override;
};

class TTextCodingMIME64 : public TTextCodingHEX {
public:
    std::string DecodeToBytes(std::string_view text) const override;
    std::string EncodeToText(std::string_view bytes) const override;
    std::string GetFormatName() const override { return "MIME Base 64"; }
    int GetFormatId() const override { return 4196; }
    std::string_view GetCharTable() const override;
};

class TTextCodingUU : public TTextCoding {
public:
    std::string DecodeToBytes(std::string_view text) const override;
    std::string EncodeToText(std::string_view bytes) const override;
    std::string GetFormatName() const override { return "UU Coding"; }
    int GetFormatId() const override { return 21845; }
    bool IsValidInput(std::string_view value, bool decoding) const override;
    virtual std::string_view GetCharTable() const;
};

class TTextCodingXX : public TTextCodingUU {
public:
    std::string GetFormatName() const override { return "XX Coding"; }
    int GetFormatId() const override { return 22616; }
    std::string_view GetCharTable() const override;
};

// Id of the format used for -1.
constexpr int DefaultTextCoding = 4196;

// Registered format of formatId (-1 = DefaultTextCoding), or null.
const TTextCoding* FindTextCoding(int formatId);

// Registers formats (null entries and id -1 skipped); a format with an id
// already registered takes the old one's place. Call during start-up only.
void AddTextCodings(std::initializer_list<const TTextCoding*> codings);

// Bytes to text: empty when data is null, formatId is 0 or size is 0; a size
// below 0 means data is zero-terminated. Throws ETextCoding for an unknown id
// or refused input.
std::string ConvertToTextCoding(const void* data, int64_t size, int formatId);
// Text to bytes, with the same rules.
std::string ConvertFromTextCoding(const void* text, int64_t size, int formatId);

}  // namespace ruv

// The five text codings and the format registry.
#include "crypto/engine/text_coding.h"

#include "crypto/cores/base64.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace ruv {

namespace {

// Position of c in table, or -1.
int FindIn(std::string_view table, char c)
{
    const size_t pos = table.find(c);
    return pos == std::string_view::npos ? -1 : static_cast<int>(pos);
}

int LowerAscii(char c)
{
    // Folds only ASCII letters, whatever the locale. Other characters come back as 0 to 255, so
    // bytes above 127 do not turn negative.
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : static_cast<unsigned char>(c);
}

std::string FormatText(const char* fmt, const std::string& name)
{
    char buffer[256];
    // Output is cut at 255 characters plus the terminator, so a long format name shortens the
    // message instead of overrunning the buffer.
    std::snprintf(buffer, sizeof buffer, fmt, name.c_str());
    return buffer;
}

std::vector<const TTextCoding*>& Registry()
{
    // The built-in codings are created on the first call, which makes the registry usable during
    // the start-up of other modules. They are declared before the vector, so the vector, which
    // holds bare pointers to them, is destroyed first.
    static const TTextCoding copy;
    static const TTextCodingHEX hex;
    static const TTextCodingHEXL hexLower;
    static const TTextCodingMIME64 mime64;
    static const TTextCodingUU uu;
    static const TTextCodingXX xx;
    static std::vector<const TTextCoding*> registry{&copy, &hex, &hexLower, &mime64, &uu, &xx};
    return registry;
}

const TTextCoding& CodingOrThrow(int formatId)
{
    const TTextCoding* coding = FindTextCoding(formatId);
    if (coding == nullptr) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "String Format \"%d\" not exists.", formatId);
        throw ETextCoding(buffer);
    }
    return *coding;
}

std::string_view ViewOf(const void* data, int64_t size)
{
    const char* chars = static_cast<const char*>(data);
    // A negative size means NUL-terminated text, which ends at the first zero byte. Binary data
    // that may contain zeros must come with its real size.
    return {chars, size < 0 ? std::strlen(chars) : static_cast<size_t>(size)};
}

// The order carries meaning: positions 0 to 15 are the digits, 16 and 17 the prefix marks X and $,
// and the rest are characters that validation accepts and the decoder skips. The other letter case
// sits in that tail so that validation, which is case-sensitive, lets it through.
constexpr char kHexTable[] = "0123456789ABCDEFX$ abcdefhHx()[]{},;:-_/\\*+\"'\t\n\r";
constexpr char kHexLowerTable[] = "0123456789abcdefX$ ABCDEFhHx()[]{},;:-_/\\*+\"'\t\n\r";
// The 64 digits come first, then '=' at position 64, then the separators. The decoder takes
// exactly the first 65 as its alphabet.
constexpr char kMime64Table[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= $()[]{},;:-_\\*\"'\t\n\r";
// The backtick stands for zero. The space comes after the 64 digits at position 64, so it counts
// as a separator and not as a zero digit.
constexpr char kUUTable[] = "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_ \t\n\r";
constexpr char kXXTable[] = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz \"()[]'\t\n\r";

// A full line holds 45 bytes, that is 15 groups of three, and takes 60 characters after its length
// character.
constexpr int kUULineBytes = 45;

}  // namespace

// ---- copy format ----

std::string TTextCoding::DecodeToBytes(std::string_view text) const
{
    return std::string(text);
}

std::string TTextCoding::EncodeToText(std::string_view bytes) const
{
    return std::string(bytes);
}

bool TTextCoding::IsValidInput(std::string_view, bool) const
{
    return true;
}

// ---- hexadecimal ----

std::string_view TTextCodingHEX::GetCharTable() const
{
    return {kHexTable, sizeof kHexTable - 1};
}

std::string_view TTextCodingHEXL::GetCharTable() const
{
    return {kHexLowerTable, sizeof kHexLowerTable - 1};
}

std::string TTextCodingHEX::DecodeToBytes(std::string_view text) const
{
    const std::string_view marks = GetCharTable().substr(0, 18);
    std::string out;
    out.reserve(text.size() / 2);
    bool prefixSeen = false;
    bool haveNibble = false;
    int high = 0;
    for (char c : text) {
        int position = -1;
        // Compares without regard to case over the digits and prefix marks only, so one loop
        // serves both the upper-case and the lower-case table.
        for (int i = 0; i < 18; ++i)
            if (LowerAscii(marks[i]) == LowerAscii(c)) {
                position = i;
                break;
            }
        if (position < 0)
            continue;
        if (position >= 16) {
            // The first prefix mark (0x.., $..) starts the number afresh.
            if (!prefixSeen) {
                // In 0x1F the leading 0 is already held as a high nibble when the x arrives.
                // Clearing drops it, so that 1F becomes the single byte 0x1F.
                prefixSeen = true;
                out.clear();
                haveNibble = false;
            }
            continue;
        }
        if (haveNibble) {
            out.push_back(static_cast<char>(high << 4 | position));
            haveNibble = false;
        } else {
            high = position;
            haveNibble = true;
        }
    }
    // A digit left without a partner adds no byte: ABC gives only 0xAB.
    return out;
}

std::string TTextCodingHEX::EncodeToText(std::string_view bytes) const
{
    const std::string_view table = GetCharTable();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        // The high nibble goes first, so byte 0x5A becomes 5A. The digits come from GetCharTable,
        // which decides their case.
        out.push_back(table[b >> 4]);
        out.push_back(table[b & 15]);
    }
    return out;
}

bool TTextCodingHEX::IsValidInput(std::string_view value, bool decoding) const
{
    // Any bytes can be written as hex; only text to be decoded is checked.
    if (!decoding)
        return true;
    const std::string_view table = GetCharTable();
    for (char c : value)
        if (FindIn(table, c) < 0)
            return false;
    return true;
}

// ---- MIME Base 64 ----

std::string_view TTextCodingMIME64::GetCharTable() const
{
    return {kMime64Table, sizeof kMime64Table - 1};
}

std::string TTextCodingMIME64::EncodeToText(std::string_view bytes) const
{
    // Every started group of three bytes takes four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    // The text must have its full size beforehand, because encodeBase64 gets only a pointer to
    // write through.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    cores::encodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(),
                        GetCharTable().data());
    return out;
}

std::string TTextCodingMIME64::DecodeToBytes(std::string_view text) const
{
    const std::string_view alphabet = GetCharTable().substr(0, 65);
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    uint32_t group = 0;
    int filled = 0;
    int pads = 0;
    // Writes the finished 24-bit group from its top byte down, leaving out one byte per pad, and
    // resets the counters for the next group. Two pads leave one byte.
    auto flush = [&] {
        for (int k = 0; k < 3 - pads; ++k)
            out.push_back(static_cast<char>(group >> (16 - 8 * k)));
        group = 0;
        filled = 0;
        pads = 0;
    };
    for (char c : text) {
        const int value = FindIn(alphabet, c);
        if (value < 0)
            continue;
        if (value == 64)
            ++pads;
        // A pad still shifts in six zero bits, which keeps the real digits at the top of the group
        // where flush expects them.
        group = group << 6 | (value == 64 ? 0u : static_cast<uint32_t>(value));
        if (++filled == 4)
            flush();
    }
    // Text may end without its pads. The missing characters are counted as such, so QUI decodes
    // like QUI= to the two bytes AB. A single leftover character makes three pads and yields
    // nothing.
    if (filled > 0) {
        while (filled < 4) {
            group <<= 6;
            ++pads;
            ++filled;
        }
        flush();
    }
    return out;
}

// ---- UU and XX ----

std::string_view TTextCodingUU::GetCharTable() const
{
    return {kUUTable, sizeof kUUTable - 1};
}

std::string_view TTextCodingXX::GetCharTable() const
{
    return {kXXTable, sizeof kXXTable - 1};
}

std::string TTextCodingUU::EncodeToText(std::string_view bytes) const
{
    const std::string_view table = GetCharTable();
    std::string out;
    out.reserve(bytes.size() / kUULineBytes * 61 + 65);
    for (size_t lineStart = 0; lineStart < bytes.size(); lineStart += kUULineBytes) {
        const size_t lineSize = std::min<size_t>(kUULineBytes, bytes.size() - lineStart);
        // Each line starts with its byte count as a digit, and no line break is written after it.
        // The three bytes of Cat become #0V%T, where # stands for 3.
        out.push_back(table[lineSize]);
        for (size_t i = 0; i < lineSize; i += 3) {
            uint32_t group = 0;
            for (size_t k = 0; k < 3; ++k) {
                group <<= 8;
                // Bytes missing from the last group count as zero, so a line always ends on a
                // whole group of four characters. The length character tells the decoder how many
                // bytes are real.
                if (i + k < lineSize)
                    group |= uint8_t(bytes[lineStart + i + k]);
            }
            for (int shift = 18; shift >= 0; shift -= 6)
                out.push_back(table[(group >> shift) & 63]);
        }
    }
    return out;
}

std::string TTextCodingUU::DecodeToBytes(std::string_view text) const
{
    const std::string_view alphabet = GetCharTable().substr(0, 64);
    std::string out;
    out.reserve(text.size() / 4 * 3);
    size_t pos = 0;
    while (pos < text.size()) {
        // The count must be the very next character, from 0 to 45. A separator is refused here,
        // though it is skipped inside the line.
        const int count = FindIn(alphabet, text[pos++]);
        if (count < 0 || count > kUULineBytes)
            throw ETextCoding(FormatText("Input is not an valid %s Format.", GetFormatName()));
        int remaining = count;
        while (remaining > 0 && pos < text.size()) {
            uint32_t group = 0;
            int filled = 0;
            while (filled < 4 && pos < text.size()) {
                const int value = FindIn(alphabet, text[pos++]);
                if (value < 0)
                    continue;
                group = group << 6 | static_cast<uint32_t>(value);
                ++filled;
            }
            if (filled == 0)
                break;
            // A group cut short by the end of the text is shifted up as if zero digits followed.
            // The remaining count then keeps the encoder's filler bytes out of the result.
            group <<= 6 * (4 - filled);
            for (int k = 0; k < 3 && remaining > 0; ++k, --remaining)
                out.push_back(static_cast<char>(group >> (16 - 8 * k)));
        }
    }
    return out;
}

bool TTextCodingUU::IsValidInput(std::string_view value, bool decoding) const
{
    if (!decoding)
        return true;
    const std::string_view table = GetCharTable();
    int announced = 0;
    for (char c : value) {
        const int position = FindIn(table, c);
        if (position < 0)
            return false;
        if (announced == 0) {
            if (position > kUULineBytes)
                return false;
            // Counts the digits needed for the announced bytes, rounded up: 1 byte needs 2, 2 need
            // 3 and 45 need 60. The encoder pads one byte to four characters, but its two extra
            // ones are zero digits, which this loop reads as empty lines and accepts.
            announced = (position * 4 + 2) / 3;
        } else if (position < 64) {
            --announced;
        }
    }
    // A nonzero rest means that the text ended inside a line.
    return announced == 0;
}

// ---- registry and conversions ----

const TTextCoding* FindTextCoding(int formatId)
{
    // The id -1 stands for the default format and is resolved on each call, so it never has to
    // match an entry.
    if (formatId == -1)
        formatId = DefaultTextCoding;
    for (const TTextCoding* coding : Registry())
        if (coding->GetFormatId() == formatId)
            return coding;
    return nullptr;
}

void AddTextCodings(std::initializer_list<const TTextCoding*> codings)
{
    auto& registry = Registry();
    for (const TTextCoding* coding : codings) {
        // An entry with id -1 could never be found, since lookup replaces that id, so it is
        // skipped like a null pointer.
        if (coding == nullptr || coding->GetFormatId() == -1)
            continue;
        bool replaced = false;
        for (auto& entry : registry)
            if (entry->GetFormatId() == coding->GetFormatId()) {
                // A coding with a known id takes over that entry, even a built-in one, so an id
                // stays unique. Only the pointer is stored: the coding must outlive its use
                // through the registry.
                entry = coding;
                replaced = true;
                break;
            }
        if (!replaced)
            registry.push_back(coding);
    }
}

std::string ConvertToTextCoding(const void* data, int64_t size, int formatId)
{
    // These cases return an empty text before the format is looked up, so empty input with an
    // unknown id does not throw.
    if (data == nullptr || formatId == 0 || size == 0)
        return {};
    const TTextCoding& coding = CodingOrThrow(formatId);
    const std::string_view bytes = ViewOf(data, size);
    if (!coding.IsValidInput(bytes, false))
        throw ETextCoding(FormatText("Input can not be convert to %s Format.", coding.GetFormatName()));
    return coding.EncodeToText(bytes);
}

std::string ConvertFromTextCoding(const void* text, int64_t size, int formatId)
{
    if (text == nullptr || formatId == 0 || size == 0)
        return {};
    const TTextCoding& coding = CodingOrThrow(formatId);
    const std::string_view chars = ViewOf(text, size);
    // Validation comes first because the hex and Base 64 decoders silently skip characters they do
    // not know. After it, only the separators listed in the table can be skipped.
    if (!coding.IsValidInput(chars, true))
        throw ETextCoding(FormatText("Input is not an valid %s Format.", coding.GetFormatName()));
    return coding.DecodeToBytes(chars);
}

}  // namespace ruv

// Text codings: the documented edge cases, round trips, agreement with
// Python's base64 and binascii, and refusal of bad input.
#include "crypto/engine/text_coding.h"

#include "crypto/engine/test_helpers.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ruv {
namespace {

using ruv::testing::PatternBytes;
using ruv::testing::RunPython;

// Passes the view's own length, so zero bytes inside the data count as data. An empty view gives
// size 0 and comes back empty; the negative size that means zero-terminated cannot arise through
// this helper.
std::string Encode(std::string_view bytes, int format)
{
    return ConvertToTextCoding(bytes.data(), static_cast<int64_t>(bytes.size()), format);
}

std::string Decode(std::string_view text, int format)
{
    return ConvertFromTextCoding(text.data(), static_cast<int64_t>(text.size()), format);
}

TEST(TextCoding, RegistryHoldsTheSixFormatsAndMapsMinusOneToBase64)
{
    const std::pair<int, const char*> formats[] = {{1, "copy Input to Output"}, {16, "Hexadecimal"},
                                                   {1016, "Hexadecimal lowercase"}, {4196, "MIME Base 64"},
                                                   {21845, "UU Coding"}, {22616, "XX Coding"}};
    // ASSERT_NE stops the test at an absent id, because the next line dereferences the pointer.
    for (const auto& [id, name] : formats) {
        ASSERT_NE(FindTextCoding(id), nullptr) << id;
        EXPECT_EQ(FindTextCoding(id)->GetFormatName(), name);
    }
    EXPECT_EQ(FindTextCoding(-1)->GetFormatId(), 4196);
    EXPECT_EQ(FindTextCoding(17), nullptr);
    EXPECT_EQ(Encode("\x01\x02", -1), "AQI=");
}

TEST(TextCoding, EmptyResultsForNoDataFormatZeroOrSizeZero)
{
    // The stated size of 5 must not cause a read when the pointer is null.
    EXPECT_EQ(ConvertToTextCoding(nullptr, 5, 16), "");
    EXPECT_EQ(ConvertToTextCoding("abc", 3, 0), "");
    EXPECT_EQ(ConvertToTextCoding("abc", 0, 16), "");
    EXPECT_EQ(ConvertToTextCoding("abc", -1, 16), "616263");  // zero-terminated
    EXPECT_EQ(ConvertFromTextCoding("616263", -1, 16), "abc");
}

TEST(TextCoding, UnknownFormatIsRefusedByName)
{
    // A try block is used instead of EXPECT_THROW because the message matters too. FAIL() leaves
    // the test if Encode returns normally.
    try {
        Encode("x", 77);
        FAIL();
    } catch (const ETextCoding& e) {
        EXPECT_STREQ(e.what(), "String Format \"77\" not exists.");
    }
}

TEST(TextCoding, HexDecodingRules)
{
    // A "0x" or "$" prefix yields no byte, and in "ab$cd" the digits before the "$" are lost as
    // well, leaving CD alone. "1F2" gives one byte because the last digit has no partner.
    const std::pair<const char*, std::string> cases[] = {
        {"0x1F", "\x1F"}, {"$1F", "\x1F"}, {"1F", "\x1F"}, {"1f", "\x1F"}, {"1F2", "\x1F"},
        {"12 34", "\x12\x34"}, {"12\r\n34", "\x12\x34"}, {"ab$cd", "\xCD"}, {"", ""}};
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Decode(text, 16), bytes) << text;
    EXPECT_EQ(Decode("ab", 1016), "\xAB");
    EXPECT_EQ(Decode("AB", 1016), "\xAB");
    EXPECT_EQ(Encode("\xAB\x01", 16), "AB01");
    EXPECT_EQ(Encode("\xAB\x01", 1016), "ab01");
}

TEST(TextCoding, Base64EdgeCases)
{
    // The string is built by count, since a "\0" literal would convert to an empty string.
    EXPECT_EQ(Encode(std::string(1, '\0'), 4196), "AA==");
    EXPECT_EQ(Decode("AA==", 4196), std::string(1, '\0'));
    // Padding may be absent: three symbols carry 18 bits, enough for two whole bytes, and the two
    // bits left over are dropped.
    EXPECT_EQ(Decode("AAA", 4196), std::string(2, '\0'));
    EXPECT_EQ(Decode("QU\r\nJD", 4196), "ABC");
    EXPECT_EQ(Decode("Q U J D", 4196), "ABC");
}

TEST(TextCoding, UULineLayout)
{
    const std::string bytes45 = PatternBytes(45);
    // 45 bytes fill one line: a count character plus 45 / 3 * 4 = 60 symbols. The 46th byte adds a
    // second count character and a full group of four, so 61 + 5 = 66 with no line break between
    // them.
    EXPECT_EQ(Encode(bytes45, 21845).size(), 61u);
    const std::string bytes46 = PatternBytes(46);
    const std::string text = Encode(bytes46, 21845);
    EXPECT_EQ(text.size(), 66u);
    EXPECT_EQ(text[61], '!');  // second line: count 1, nothing before it
    EXPECT_EQ(Decode(text, 21845), bytes46);
}

TEST(TextCoding, EveryFormatRoundTripsShortAndLongInputs)
{
    for (int format : {1, 16, 1016, 4196, 21845, 22616}) {
        // The sizes sit on both sides of the 3-byte group and of the 45-byte UU line, where
        // padding and line counts change.
        for (size_t size : {0u, 1u, 2u, 3u, 4u, 44u, 45u, 46u, 90u, 91u, 1000u}) {
            const std::string bytes = PatternBytes(size, static_cast<unsigned>(size + format));
            EXPECT_EQ(Decode(Encode(bytes, format), format), bytes) << format << " size " << size;
        }
    }
}

TEST(TextCoding, LineBreaksInsideTheTextAreSkipped)
{
    const std::string bytes = PatternBytes(200, 9);
    for (int format : {16, 1016, 4196, 21845, 22616}) {
        // 200 bytes fill the first UU line, so cuts at 5 and 25 both fall among its 60 symbols. In
        // hexadecimal the cut at 5 also separates the two digits of one byte.
        const std::string text = Encode(bytes, format);
        // Break inside the symbols of a line (for UU/XX after the count character).
        std::string broken = text.substr(0, 5) + "\r\n" + text.substr(5, 20) + "\n" + text.substr(25);
        EXPECT_EQ(Decode(broken, format), bytes) << format;
    }
}

TEST(TextCoding, AgreesWithPythonBase64HexAndUU)
{
    std::string all;
    // Each chunk is preceded by its length in two bytes, low byte first, so 257 is written as 01
    // 01. The script walks the chunks by these lengths.
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 45u, 46u, 100u, 257u})
        all += std::string(1, static_cast<char>(size & 0xFF)) + std::string(1, static_cast<char>(size >> 8)) +
               PatternBytes(size, static_cast<unsigned>(size));
    // The backtick option writes zero as "`" instead of a space, which keeps the UU text one field
    // when the line is split below. [:-1] removes the newline that b2a_uu adds after each 45-byte
    // piece.
    const std::string script = R"(
import sys, base64, binascii
data = open(sys.argv[1], 'rb').read()
pos = 0
while pos < len(data):
    n = data[pos] | data[pos + 1] << 8
    chunk = data[pos + 2:pos + 2 + n]
    pos += 2 + n
    uu = b''.join(binascii.b2a_uu(chunk[i:i + 45], backtick=True)[:-1] for i in range(0, len(chunk), 45))
    print(base64.b64encode(chunk).decode(), binascii.hexlify(chunk).decode().upper(), uu.decode().replace(' ', '~'))
)";
    const std::string output = RunPython(script, all);
    size_t line = 0;
    std::istringstream lines(output);
    for (size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 45u, 46u, 100u, 257u}) {
        const std::string bytes = PatternBytes(size, static_cast<unsigned>(size));
        std::string text;
        std::getline(lines, text);
        std::istringstream fields(text);
        std::string b64, hex, uu;
        // For size 0 the line holds only separators, so the reads fail and the three strings stay
        // empty, as the encoders' results should be.
        fields >> b64 >> hex >> uu;
        EXPECT_EQ(Encode(bytes, 4196), b64) << size;
        EXPECT_EQ(Encode(bytes, 16), hex) << size;
        std::string ours = Encode(bytes, 21845);
        EXPECT_EQ(ours, uu) << size;
        EXPECT_EQ(Decode(b64, 4196), bytes) << size;
        ++line;
    }
    EXPECT_EQ(line, 10u);
}

TEST(TextCoding, BadInputGetsTheFormatError)
{
    const std::pair<const char*, int> refused[] = {
        {"12G4", 16}, {"ab#", 1016}, {"QUJD!", 4196}, {"~abc", 21845}, {"n", 21845}, {"#abc", 22616}};
    for (const auto& [text, format] : refused) {
        try {
            Decode(text, format);
            ADD_FAILURE() << text;
        } catch (const ETextCoding& e) {
            // The message carries the name of the format that was asked for, so "ab#" must report
            // the lowercase variant and not its base class.
            EXPECT_EQ(std::string(e.what()), "Input is not an valid " + FindTextCoding(format)->GetFormatName() + " Format.");
        }
    }
    // A line count above 45 reaching the decoder directly.
    try {
        // "N" is 78, and 78 - 32 gives a count of 46, one more than a line may hold. The direct
        // call goes around ConvertFromTextCoding, so the decoder itself has to refuse it.
        TTextCodingUU().DecodeToBytes("N");
        ADD_FAILURE();
    } catch (const ETextCoding& e) {
        EXPECT_STREQ(e.what(), "Input is not an valid UU Coding Format.");
    }
}

TEST(TextCoding, RandomTextNeverCrashesTheDecoders)
{
    // Lengths run from 0 to 96. Only ETextCoding is swallowed; an exception of another type
    // escapes the loops and fails the test.
    for (unsigned seed = 0; seed < 3000; ++seed) {
        const std::string junk = PatternBytes(seed % 97, seed);
        for (int format : {16, 1016, 4196, 21845, 22616}) {
            try {
                Decode(junk, format);
            } catch (const ETextCoding&) {
            }
        }
    }
}

}  // namespace
}  // namespace ruv

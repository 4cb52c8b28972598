// The quick rank comparison must give ICU's answer for every text: checked
// against plain ucol_strcoll on collators this test opens itself, exhaustively
// over short texts and on a few hundred thousand random ones, through both
// entry points and at both strengths.
#include "engine/collation/quick_order.h"

#include "engine/collation/collation.h"
#include "base/codepage/codepage.h"

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// ICU's root order as the service promises it, opened independently of it.
class IcuTextOrder {
public:
    IcuTextOrder()
    {
        for (const bool noCase : {false, true}) {
            UErrorCode status = U_ZERO_ERROR;
            UCollator* collator = ucol_open("", &status);
            ucol_setAttribute(collator, UCOL_STRENGTH, noCase ? UCOL_SECONDARY : UCOL_TERTIARY, &status);
            ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
            EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
            collators_[noCase ? 1 : 0].reset(collator);
        }
    }

    int Wide(const std::u16string& a, const std::u16string& b, bool noCase) const
    {
        const UCollationResult result =
            ucol_strcoll(collators_[noCase ? 1 : 0].get(), reinterpret_cast<const UChar*>(a.data()),
                         static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.data()),
                         static_cast<int32_t>(b.size()));
        return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
    }

    int Ansi(const std::string& a, const std::string& b, bool noCase) const
    {
        return Wide(WidenEachByte(a), WidenEachByte(b), noCase);
    }

private:
    static std::u16string WidenEachByte(const std::string& text)
    {
        std::u16string wide;
        for (const char byte : text)
            wide.push_back(ansiCharToUnicode(static_cast<unsigned char>(byte)));
        return wide;
    }

    struct Closer {
        void operator()(UCollator* collator) const { ucol_close(collator); }
    };
    std::unique_ptr<UCollator, Closer> collators_[2];
};

// A literal's units, zero units included.
template <size_t N>
std::u16string UnitsOf(const char16_t (&literal)[N])
{
    return std::u16string(literal, N - 1);
}

const IcuTextOrder& Reference()
{
    static const IcuTextOrder reference;
    return reference;
}

int ServiceWide(const std::u16string& a, const std::u16string& b, bool noCase)
{
    return CompareTextW(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), noCase);
}

int ServiceAnsi(const std::string& a, const std::string& b, bool noCase)
{
    return CompareTextA(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), noCase);
}

std::string Hex(const std::u16string& text)
{
    std::string out;
    char buffer[8];
    for (const char16_t unit : text) {
        std::snprintf(buffer, sizeof buffer, "%04X ", static_cast<unsigned>(unit));
        out += buffer;
    }
    return "[" + out + "]";
}

std::string Hex(const std::string& text)
{
    std::string out;
    char buffer[8];
    for (const char byte : text) {
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(byte));
        out += buffer;
    }
    return "[" + out + "]";
}

// Counts the disagreements (reporting the first few) over every ordered pair of `texts`.
template <typename Text, typename Service, typename Expected>
int DisagreementsOverAllPairs(const std::vector<Text>& texts, Service service, Expected expected)
{
    int failures = 0;
    for (const bool noCase : {false, true})
        for (const Text& a : texts)
            for (const Text& b : texts) {
                const int want = expected(a, b, noCase);
                const int got = service(a, b, noCase);
                if (want != got && ++failures <= 10)
                    ADD_FAILURE() << Hex(a) << " vs " << Hex(b) << (noCase ? " without case" : " with case")
                                  << ": ICU " << want << ", service " << got;
            }
    return failures;
}

// Units the single-character check covers beyond the first 0x250: the
// characters of the Windows-1252 bytes 0x80-0x9F, the middle dots that form
// contractions with L, combining marks, a noncharacter that starts root
// contractions, a replacement character and unpaired surrogates.
const std::u16string kExtraUnits = UnitsOf(u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152"
                                   u"\u017D\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A"
                                   u"\u0153\u017E\u0178\u0387\u0301\u0308\u0327\uFDD1\uFFFD\u3000") + std::u16string{char16_t(0xD800), char16_t(0xDC00)};

TEST(QuickTextOrder, PrintableAsciiIsComparedWithoutIcu)
{
    for (int c = 0x20; c <= 0x7E; ++c) {
        EXPECT_TRUE(IsQuickCharacterW(static_cast<char16_t>(c))) << c;
        EXPECT_TRUE(IsQuickCharacterA(static_cast<char>(c))) << c;
    }
    // Ignorable and combining characters never are.
    EXPECT_FALSE(IsQuickCharacterW(0));
    EXPECT_FALSE(IsQuickCharacterW(1));
    EXPECT_FALSE(IsQuickCharacterW(0x301));
    EXPECT_FALSE(IsQuickCharacterA('\0'));
    EXPECT_LE(QuickOrderLookahead(), 4);
    // Texts of printable ASCII are decided by the quick comparison alone.
    EXPECT_EQ(QuickCompareW(u"Note 00001234", 13, u"note 00001234", 13, false), 1);
    EXPECT_EQ(QuickCompareW(u"Note 00001234", 13, u"note 00001234", 13, true), 0);
    EXPECT_EQ(QuickCompareA("Note 00001234", 13, "Note 00001235", 13, true), -1);
    EXPECT_EQ(QuickCompareA("co-op", 5, "coop", 4, true), -1);
}

TEST(QuickTextOrder, EveryPairOfSingleCharactersAgreesWithIcu)
{
    std::vector<std::u16string> wide = {u""};
    for (char16_t unit = 0; unit < 0x250; ++unit)
        wide.emplace_back(1, unit);
    for (const char16_t unit : kExtraUnits)
        wide.emplace_back(1, unit);
    EXPECT_EQ(DisagreementsOverAllPairs(wide, ServiceWide,
                                        [](const std::u16string& a, const std::u16string& b, bool noCase) {
                                            return Reference().Wide(a, b, noCase);
                                        }),
              0);

    std::vector<std::string> ansi = {""};
    for (int byte = 0; byte < 256; ++byte)
        ansi.emplace_back(1, static_cast<char>(byte));
    EXPECT_EQ(DisagreementsOverAllPairs(ansi, ServiceAnsi,
                                        [](const std::string& a, const std::string& b, bool noCase) {
                                            return Reference().Ansi(a, b, noCase);
                                        }),
              0);
}

// Every text of up to two characters over an alphabet that holds a member of
// each kind: case pairs, letters that share a primary weight, L and l with
// the middle dot (a root contraction), digits, blanks and control characters,
// punctuation, accented letters, ligatures and ignorable characters.
TEST(QuickTextOrder, EveryPairOfTextsUpToTwoCharactersAgreesWithIcu)
{
    const std::string ansiAlphabet = std::string("aAbBlLzZ09 \t-_.'~^`\x01\xB7\xE9\xC9\xDF\xAA\xD0\xF0\x8C\x9C\x80\xA0\xAD", 32) +
                                     std::string(1, '\0');
    std::vector<std::string> ansi = {""};
    for (const char a : ansiAlphabet) {
        ansi.emplace_back(1, a);
        for (const char b : ansiAlphabet)
            ansi.push_back(std::string{a, b});
    }
    EXPECT_EQ(DisagreementsOverAllPairs(ansi, ServiceAnsi,
                                        [](const std::string& a, const std::string& b, bool noCase) {
                                            return Reference().Ansi(a, b, noCase);
                                        }),
              0);

    const std::u16string wideAlphabet = UnitsOf(u"aAlLzZ09 \t-.~\u00B7\u0387\u0301\u00E9\u00C9\u00DF\u00AA\u00D0"
                                                u"\u0152\u20AC\uFDD1\u0001\u0000\u00AD\u0131");
    std::vector<std::u16string> wide = {u""};
    for (const char16_t a : wideAlphabet) {
        wide.emplace_back(1, a);
        for (const char16_t b : wideAlphabet)
            wide.push_back(std::u16string{a, b});
    }
    EXPECT_EQ(DisagreementsOverAllPairs(wide, ServiceWide,
                                        [](const std::u16string& a, const std::u16string& b, bool noCase) {
                                            return Reference().Wide(a, b, noCase);
                                        }),
              0);
}

// One printable ASCII character against every text of two of them.
TEST(QuickTextOrder, EveryPrintableCharacterAgainstEveryPrintablePairAgreesWithIcu)
{
    int failures = 0;
    for (const bool noCase : {false, true})
        for (char16_t a = 0x20; a <= 0x7E; ++a)
            for (char16_t b = 0x20; b <= 0x7E; ++b)
                for (char16_t c = 0x20; c <= 0x7E; ++c) {
                    const std::u16string one(1, a);
                    const std::u16string two{b, c};
                    const int want = Reference().Wide(one, two, noCase);
                    const int got = ServiceWide(one, two, noCase);
                    const std::string oneA(1, static_cast<char>(a));
                    const std::string twoA{static_cast<char>(b), static_cast<char>(c)};
                    if ((want != got || -want != ServiceWide(two, one, noCase) || want != ServiceAnsi(oneA, twoA, noCase)) &&
                        ++failures <= 10)
                        ADD_FAILURE() << Hex(one) << " vs " << Hex(two) << " noCase " << noCase << ": ICU " << want;
                }
    EXPECT_EQ(failures, 0);
}

// Long shared beginnings are skipped in whole blocks of printable ASCII; any
// other character in them, at any place of a block, must still count.
TEST(QuickTextOrder, SharedBeginningsHoldingAnyCharacterAgreeWithIcu)
{
    const std::u16string base = u"Note 00001234 about";
    const std::u16string endings[] = {u"", u"4", u"5", u"a", u"A", u"\u00B7", u"\u0301", u"\u00E9"};
    int failures = 0;
    for (char16_t unit = 0; unit < 0x180; ++unit)
        for (size_t place = 0; place < 17; ++place) {
            std::u16string shared = base;
            shared[place] = unit;
            std::string ansiShared = utf16ToAnsi(shared);
            ansiShared[place] = static_cast<char>(unit);  // every byte, not only those of Windows-1252
            for (const std::u16string& x : endings)
                for (const std::u16string& y : endings)
                    for (const bool noCase : {false, true}) {
                        const std::u16string a = shared + x;
                        const std::u16string b = shared + y;
                        if (ServiceWide(a, b, noCase) != Reference().Wide(a, b, noCase) && ++failures <= 10)
                            ADD_FAILURE() << Hex(a) << " vs " << Hex(b) << " noCase " << noCase;
                        if (unit > 0xFF)
                            continue;
                        const std::string ansiA = ansiShared + utf16ToAnsi(x);
                        const std::string ansiB = ansiShared + utf16ToAnsi(y);
                        if (ServiceAnsi(ansiA, ansiB, noCase) != Reference().Ansi(ansiA, ansiB, noCase) &&
                            ++failures <= 10)
                            ADD_FAILURE() << Hex(ansiA) << " vs " << Hex(ansiB) << " noCase " << noCase;
                    }
        }
    EXPECT_EQ(failures, 0);
}

// Random texts, most pairs built from one another so they share prefixes and
// differ late, in case only, or by length.
class RandomTexts {
public:
    RandomTexts(std::u16string rare) : rare_(std::move(rare)) {}

    std::u16string Text()
    {
        std::u16string text;
        const int length = static_cast<int>(random_() % 14);
        for (int i = 0; i < length; ++i)
            text.push_back(Character());
        return text;
    }

    // A second text made from `a`.
    std::u16string Partner(const std::u16string& a)
    {
        std::u16string b = a;
        const size_t at = a.empty() ? 0 : random_() % a.size();
        switch (random_() % 8) {
        case 0:
            return Text();
        case 1:
            return b;
        case 2:  // case changed at one place
            if (!b.empty() && b[at] < 0x80)
                b[at] = static_cast<char16_t>(b[at] ^ 0x20);
            return b;
        case 3:
            return b.substr(0, at);
        case 4:
            return b + Character();
        case 5:
            if (!b.empty())
                b[at] = Character();
            return b;
        case 6:
            return b.insert(at, 1, Character());
        default:
            return b + Text();
        }
    }

private:
    char16_t Character()
    {
        static const std::u16string kCommon = u"aeilnostLNST  0123456789-._,;'!?#()/";
        const uint32_t pick = random_() % 100;
        if (pick < 35)
            return static_cast<char16_t>(u'a' + random_() % 26);
        if (pick < 50)
            return static_cast<char16_t>(u'A' + random_() % 26);
        if (pick < 70)
            return kCommon[random_() % kCommon.size()];
        if (pick < 94)
            return static_cast<char16_t>(0x20 + random_() % 0x5F);
        return rare_[random_() % rare_.size()];
    }

    std::u16string rare_;
    std::mt19937 random_{20261218};
};

TEST(QuickTextOrder, RandomTextsAgreeWithIcu)
{
    RandomTexts wideTexts(UnitsOf(u"\u00E9\u00C9\u00DF\u1E9E\u00B7\u0387\u0301\u0308\u00D0\u00F0\u00AA\u0152\u0153\u20AC"
                          u"\u0001\u0000\u00AD\u0131\u0130\uFDD1\u00A0\u3042\u30FC\t\r"));
    // Windows-1252 texts: the rare characters all have a byte.
    RandomTexts ansiTexts(u"\u00E9\u00C9\u00DF\u00B7\u00D0\u00F0\u00AA\u0152\u0153\u20AC\u0178\u00FF\u0001\u00AD"
                          u"\u00A0\u2026\t\r");
    int failures = 0;
    int decidedQuickly = 0;
    constexpr int kPairs = 300000;
    for (int i = 0; i < kPairs; ++i) {
        const std::u16string a = wideTexts.Text();
        const std::u16string b = wideTexts.Partner(a);
        const std::u16string c = ansiTexts.Text();
        const std::u16string d = ansiTexts.Partner(c);
        const std::string ansiC = utf16ToAnsi(c);
        const std::string ansiD = utf16ToAnsi(d);
        for (const bool noCase : {false, true}) {
            const int want = Reference().Wide(a, b, noCase);
            const int got = ServiceWide(a, b, noCase);
            const int wantAnsi = Reference().Ansi(ansiC, ansiD, noCase);
            const int gotAnsi = ServiceAnsi(ansiC, ansiD, noCase);
            if (want != got && ++failures <= 10)
                ADD_FAILURE() << Hex(a) << " vs " << Hex(b) << " noCase " << noCase << ": ICU " << want;
            if (wantAnsi != gotAnsi && ++failures <= 10)
                ADD_FAILURE() << Hex(ansiC) << " vs " << Hex(ansiD) << " noCase " << noCase << ": ICU " << wantAnsi;
            if (QuickCompareW(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                              noCase) != kQuickOrderUndecided)
                ++decidedQuickly;
        }
    }
    EXPECT_EQ(failures, 0);
    // Most random texts hold only plain characters; they must not all go to ICU.
    EXPECT_GT(decidedQuickly, kPairs);
}

// Wide texts held as little-endian bytes (record slots, index keys) at even
// and odd addresses: each text runs to its zero unit or to the slot's limit,
// whatever follows; the in-place comparison must give ICU's answer for the
// texts so cut, decide the plain ones itself, and read nothing past a text
// that has no limit (each such text ends its own heap block).
TEST(QuickTextOrder, StoredTextsAgreeWithIcuAtEitherAddress)
{
    RandomTexts texts(UnitsOf(u"\u00E9\u00C9\u00DF\u00B7\u0387\u0301\u0308\u0152\u20AC\u0001\u00AD\u0131\uFDD1"
                              u"\u00A0\u3042\u0100\uFF21\t\u0000"));
    std::mt19937 random(88);
    // The service uses the quick comparison only after its first comparisons.
    for (int i = 0; i < 10001; ++i)
        CompareTextW(u"a", 1, u"b", 1, false);
    // A slot of `units` units: the text, its zero unit when there is room,
    // then filler bytes.
    const auto store = [](const std::u16string& text, size_t units, size_t shift, uint8_t filler) {
        std::vector<uint8_t> bytes(shift + 2 * units, filler);
        for (size_t i = 0; i <= text.size() && i < units; ++i) {
            const char16_t unit = i < text.size() ? text[i] : char16_t(0);
            bytes[shift + 2 * i] = static_cast<uint8_t>(unit);
            bytes[shift + 2 * i + 1] = static_cast<uint8_t>(unit >> 8);
        }
        return bytes;
    };
    // The text a slot of `limit` units holds (negative: no limit).
    const auto held = [](const std::u16string& text, int32_t limit) {
        const size_t zero = std::min(text.find(char16_t(0)), text.size());
        return text.substr(0, limit < 0 ? zero : std::min(zero, static_cast<size_t>(limit)));
    };
    int failures = 0;
    int decidedQuickly = 0;
    constexpr int kPairs = 60000;
    for (int i = 0; i < kPairs; ++i) {
        const std::u16string a = texts.Text();
        const std::u16string b = texts.Partner(a);
        const int32_t longest = static_cast<int32_t>(std::max(a.size(), b.size()));
        const int32_t limits[] = {-1, longest, longest + 1, std::max(0, longest - 1),
                                  static_cast<int32_t>(random() % (longest + 1))};
        const int32_t limit = limits[i % 5];
        const size_t shiftA = random() % 2, shiftB = random() % 2;
        const uint8_t filler = i % 3 == 0 ? 0x41 : 0;  // junk after the text, or zeros
        std::vector<uint8_t> left, right;
        if (limit < 0) {  // each text ends its block with its zero unit
            left = store(a, a.size() + 1, shiftA, 0);
            right = store(b, b.size() + 1, shiftB, 0);
        } else {
            left = store(a, static_cast<size_t>(limit), shiftA, filler);
            right = store(b, static_cast<size_t>(limit), shiftB, filler);
        }
        for (const bool noCase : {false, true}) {
            const int want = Reference().Wide(held(a, limit), held(b, limit), noCase);
            const int quick = QuickCompareStoredW(left.data() + shiftA, right.data() + shiftB, limit, noCase);
            const int got = CompareStoredTextW(left.data() + shiftA, right.data() + shiftB, limit, noCase);
            if (quick != kQuickOrderUndecided)
                ++decidedQuickly;
            if ((got != want || (quick != kQuickOrderUndecided && quick != want)) && ++failures <= 10)
                ADD_FAILURE() << Hex(a) << " vs " << Hex(b) << " limit " << limit << " noCase " << noCase
                              << ": ICU " << want << ", quick " << quick << ", service " << got;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GT(decidedQuickly, kPairs);
}

// The zero-terminated forms take the same road as the counted ones.
TEST(QuickTextOrder, ZeroTerminatedTextsAgreeWithCountedOnes)
{
    const std::u16string texts[] = {u"", u"a", u"A", u"ab", u"abc", u"Abc", u"ab-c", u"\u00E9", u"L\u00B7"};
    for (const std::u16string& a : texts)
        for (const std::u16string& b : texts)
            for (const bool noCase : {false, true}) {
                EXPECT_EQ(CompareTextW(a.c_str(), -1, b.c_str(), -1, noCase), Reference().Wide(a, b, noCase));
                const std::string ansiA = utf16ToAnsi(a);
                const std::string ansiB = utf16ToAnsi(b);
                EXPECT_EQ(CompareTextA(ansiA.c_str(), -1, ansiB.c_str(), -1, noCase),
                          Reference().Ansi(ansiA, ansiB, noCase));
            }
}

}  // namespace
}  // namespace ruv

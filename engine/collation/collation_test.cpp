// The engine's text order: stable across runs and threads, case folding the
// way ICU's secondary strength defines it, punctuation significant.
#include "engine/collation/collation.h"

#include "base/codepage/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace ruv {
namespace {

int Wide(const std::u16string& a, const std::u16string& b, bool noCase)
{
    return CompareTextW(a.c_str(), -1, b.c_str(), -1, noCase);
}

std::vector<std::u16string> SortedWords(std::vector<std::u16string> words, bool noCase)
{
    std::stable_sort(words.begin(), words.end(),
                     [noCase](const std::u16string& a, const std::u16string& b) { return Wide(a, b, noCase) < 0; });
    return words;
}

const std::vector<std::u16string> kWords = {
    u"zebra", u"Apple", u"apple", u"äpfel", u"Äpfel", u"co-op", u"coop", u"Coop", u"résumé", u"resume",
    u"Resume", u"Straße", u"STRASSE", u"strasse", u"10", u"9", u"a b", u"ab", u"_x", u"#tag", u"Zürich",
    u"zurich", u"Œuvre", u"oeuvre", u"", u" ", u"abc ", u"abc"};

// ICU root order at tertiary strength for kWords: spaces and punctuation
// before digits before letters, letters compared first, then accents, then
// case (lower first).
const std::vector<std::u16string> kTertiaryOrder = {
    u"", u" ", u"_x", u"#tag", u"10", u"9", u"a b", u"ab", u"abc", u"abc ", u"äpfel", u"Äpfel", u"apple",
    u"Apple", u"co-op", u"coop", u"Coop", u"oeuvre", u"Œuvre", u"resume", u"Resume", u"résumé", u"strasse",
    u"STRASSE", u"Straße", u"zebra", u"zurich", u"Zürich"};

TEST(Collation, FixedWordListHasTheSameOrderEveryRun)
{
    EXPECT_EQ(SortedWords(kWords, false), kTertiaryOrder);
    std::vector<std::u16string> reversed(kWords.rbegin(), kWords.rend());
    EXPECT_EQ(SortedWords(reversed, false), kTertiaryOrder);
}

TEST(Collation, ThreadsSortAlikeAtTheSameTime)
{
    std::vector<std::vector<std::u16string>> results(6);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&results, t] {
            for (int round = 0; round < 50; ++round)
                results[t] = SortedWords(kWords, t % 2 == 1);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < results.size(); ++t)
        EXPECT_EQ(results[t], SortedWords(kWords, t % 2 == 1)) << "thread " << t;
}

TEST(Collation, CaseInsensitiveEqualityFollowsSecondaryStrength)
{
    struct Case {
        std::u16string a, b;
        bool equalIgnoringCase;
        bool equalWithCase;
    };
    const Case cases[] = {
        // Capital and small sharp s differ only in case; sharp s against "ss"
        // is a secondary (accent-level) difference in ICU's root order, so it
        // stays unequal even when case is ignored.
        {u"Straße", u"STRAẞE", true, false},
        {u"Straße", u"STRASSE", false, false},
        {u"Straße", u"strasse", false, false},
        {u"Müller", u"MÜLLER", true, false},
        {u"Müller", u"Muller", false, false},  // accents are secondary differences and stay
        {u"résumé", u"RESUME", false, false},
        {u"ÉTÉ", u"été", true, false},
        {u"Œuvre", u"OEUVRE", false, false},
        {u"co-op", u"CO-OP", true, false},
        {u"co-op", u"coop", false, false},     // punctuation is significant
        {u"abc", u"abc ", false, false},       // trailing blanks count
        {u"abc", u"abc", true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wide(c.a, c.b, true) == 0, c.equalIgnoringCase);
        EXPECT_EQ(Wide(c.a, c.b, false) == 0, c.equalWithCase);
        EXPECT_EQ(Wide(c.a, c.b, true), -Wide(c.b, c.a, true));
    }
}

TEST(Collation, AnsiTextComparesAsItsWindows1252Characters)
{
    // 0xDF is sharp s, 0x8C is OE ligature, 0x80 the euro sign in Windows-1252.
    EXPECT_EQ(CompareTextA("\x80", -1, "\x80", -1, false), 0);
    EXPECT_EQ(CompareTextA("\x9C", 1, "\x8C", 1, true), 0);
    EXPECT_EQ(CompareTextA("M\xFCller", -1, "M\xDCLLER", -1, true), 0);  // u and U with diaeresis
    EXPECT_NE(CompareTextA("M\xFCller", -1, "M\xDCLLER", -1, false), 0);
    EXPECT_EQ(CompareTextA("\x9C", -1, "\x8C", -1, true), 0);  // small and capital OE ligature
    EXPECT_GT(CompareTextA("Stra\xDF" "e", -1, "STRASSE", -1, true), 0);
    EXPECT_LT(CompareTextA("apple", -1, "Apple", -1, false), 0);
    // Longer than the on-stack buffer.
    const std::string longA(1000, 'a');
    const std::string longB = longA + "b";
    EXPECT_LT(CompareTextA(longA.c_str(), -1, longB.c_str(), -1, false), 0);
    EXPECT_EQ(CompareTextA(longA.c_str(), -1, std::string(1000, 'A').c_str(), -1, true), 0);
}

// Every byte compares as the character the code page converter gives it.
TEST(Collation, EveryAnsiByteComparesAsItsCodePageCharacter)
{
    for (int a = 1; a < 256; a += 1) {
        for (const int b : {0x41, 0x61, 0x80, 0x8C, 0x9C, 0x9F, 0xC0, 0xDF, 0xFF}) {
            const char left[2] = {static_cast<char>(a), static_cast<char>(b)};
            const char right[2] = {static_cast<char>(b), static_cast<char>(a)};
            const char16_t wideLeft[2] = {ansiCharToUnicode(static_cast<unsigned char>(a)),
                                          ansiCharToUnicode(static_cast<unsigned char>(b))};
            const char16_t wideRight[2] = {wideLeft[1], wideLeft[0]};
            for (const bool noCase : {false, true})
                ASSERT_EQ(CompareTextA(left, 2, right, 2, noCase), CompareTextW(wideLeft, 2, wideRight, 2, noCase))
                    << a << " " << b;
        }
    }
}

TEST(Collation, ExplicitLengthsCompareOnlyThatManyCharacters)
{
    EXPECT_EQ(CompareTextA("abcdef", 3, "abcxyz", 3, false), 0);
    EXPECT_LT(CompareTextA("abc", 3, "abcd", 4, false), 0);
    EXPECT_EQ(CompareTextW(u"abcdef", 3, u"ABCxyz", 3, true), 0);
}

// Sort keys ordered byte by byte give the stored comparison's order: every
// pair of texts of a varied list (case, accents, punctuation, expansions,
// digits, a character outside the BMP, empty and blank texts, texts cut by
// the slot's length) at an even and an odd address, at both strengths.
TEST(Collation, SortKeysOrderAsTheStoredComparison)
{
    std::vector<std::u16string> texts = kWords;
    for (const std::u16string& extra :
         {std::u16string(u"Message 10"), std::u16string(u"Message 9"), std::u16string(u"message 9"),
          std::u16string(u"Re: Message"), std::u16string(u"RE: message"), std::u16string(u"\U0001F600 smile"),
          std::u16string(u"ﬁle"), std::u16string(u"file"), std::u16string(u"ß"), std::u16string(u"ss"),
          std::u16string(u"Ⅻ"), std::u16string(u"ǅ"), std::u16string(u"a\u0301"), std::u16string(u"á"),
          std::u16string(u"lllllllllllllllllllllllllllllllllllllllX"), std::u16string(u"llllllllllllllllllllllllllllllllllllllllA")})
        texts.push_back(extra);
    constexpr int32_t kSlotUnits = 40;  // the longest two differ only past it
    const auto stored = [&](const std::u16string& text, bool odd) {
        std::vector<uint8_t> bytes(2 * (kSlotUnits + 1) + 1, 0);
        for (size_t i = 0; i < text.size() && i < size_t(kSlotUnits); ++i) {
            bytes[(odd ? 1 : 0) + 2 * i] = uint8_t(text[i] & 0xFF);
            bytes[(odd ? 1 : 0) + 2 * i + 1] = uint8_t(text[i] >> 8);
        }
        return bytes;
    };
    const auto sign = [](int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); };
    for (const bool noCase : {false, true})
        for (const bool odd : {false, true})
            for (const std::u16string& a : texts)
                for (const std::u16string& b : texts) {
                    const std::vector<uint8_t> left = stored(a, odd), right = stored(b, odd);
                    const uint8_t* l = left.data() + (odd ? 1 : 0);
                    const uint8_t* r = right.data() + (odd ? 1 : 0);
                    std::vector<uint8_t> keyA{7}, keyB{7};  // appended behind what a key holds already
                    AppendStoredTextSortKeyW(l, kSlotUnits, noCase, keyA);
                    AppendStoredTextSortKeyW(r, kSlotUnits, noCase, keyB);
                    const int byKeys = sign(std::lexicographical_compare(keyB.begin(), keyB.end(), keyA.begin(),
                                                                          keyA.end())
                                                ? 1
                                                : (keyA == keyB ? 0 : -1));
                    EXPECT_EQ(byKeys, sign(CompareStoredTextW(l, r, kSlotUnits, noCase)))
                        << "noCase " << noCase << " odd " << odd << " pair " << std::string(a.begin(), a.end())
                        << " / " << std::string(b.begin(), b.end());
                }
}

}  // namespace
}  // namespace ruv

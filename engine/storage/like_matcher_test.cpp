// SQL LIKE: the documented cases, the trailing "%" run, case folding through
// the collation, and a bounded random comparison with Python's re module.
#include "engine/storage/like_matcher.h"

#include "engine/base/test_support.h"
#include "engine/collation/collation.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

struct LikeCase {
    const char* text;
    const char* pattern;
    bool noCase;
    bool matches;
};

const LikeCase kCases[] = {
    {"abc", "a%", false, true},
    {"abc", "%c", false, true},
    {"abc", "_b_", false, true},
    {"abc", "%", false, true},
    {"abc", "a%c", false, true},
    {"", "%", false, true},
    {"", "", false, true},
    {"abc", "ab", false, false},
    {"ABC", "abc", true, true},
    {"ABC", "abc", false, false},
    {"abc", "", false, false},
    {"", "_", false, false},
    {"abc", "____", false, false},
    {"a%c", "a%c", false, true},     // no escape: "%" is always a wildcard
    {"abc", "%b%", false, true},
    {"abcabd", "%abd", false, true},  // the "%" must retry after a false start
    {"Stra\xDF" "e", "STRA_E", true, true},
    {"\xE9t\xE9", "\xC9T\xC9", true, true},  // e acute, Windows-1252
    {"\xE9t\xE9", "ETE", true, false},        // accents are not case
    // A trailing run of "%" matches the empty rest, like a single "%".
    {"abc", "abc%%", false, true},
    {"abc", "abc%%%", false, true},
    {"abc", "a%%c", false, true},
    {"", "%%", false, true},
    {"abc", "abc%_", false, false},
};

TEST(LikeMatcher, DocumentedAndMendedCases)
{
    for (const LikeCase& c : kCases)
        EXPECT_EQ(MatchLikePattern(c.text, c.pattern, c.noCase), c.matches)
            << "'" << c.text << "' LIKE '" << c.pattern << "' nocase=" << c.noCase;
}

TEST(LikeMatcher, WideFormAgreesWithTheAnsiForm)
{
    for (const LikeCase& c : kCases) {
        std::u16string text, pattern;
        for (const char* p = c.text; *p; ++p)
            text += static_cast<char16_t>(static_cast<unsigned char>(*p));  // Latin-1 part of 1252
        for (const char* p = c.pattern; *p; ++p)
            pattern += static_cast<char16_t>(static_cast<unsigned char>(*p));
        EXPECT_EQ(MatchLikePatternW(text.c_str(), pattern.c_str(), c.noCase), c.matches)
            << "'" << c.text << "' LIKE '" << c.pattern << "'";
    }
    EXPECT_TRUE(MatchLikePatternW(u"Straße", u"STRAẞE", true));
    EXPECT_FALSE(MatchLikePatternW(u"Straße", u"STRAẞE", false));
    EXPECT_TRUE(MatchLikePatternW(u"日本語", u"_本%", false));
}

// The remembered answer for a pair of characters is the collation's, on the
// first question and on every later one, for both forms and case rules
// (wide characters above 255 are always asked).
TEST(LikeMatcher, EveryCharacterPairAnswersAsTheCollation)
{
    int mismatches = 0;
    for (const bool noCase : {false, true}) {
        for (int round = 0; round < 2; ++round) {
            for (int t = 1; t < 256; ++t) {
                for (int p = 1; p < 256; ++p) {
                    if (p == '%' || p == '_')
                        continue;
                    const char text[2] = {static_cast<char>(t), 0};
                    const char pattern[2] = {static_cast<char>(p), 0};
                    const bool expected = t == p || CompareTextA(text, 1, pattern, 1, noCase) == 0;
                    mismatches += MatchLikePattern(text, pattern, noCase) != expected ? 1 : 0;
                }
            }
        }
        for (const char16_t t : {u'a', u'A', u'\u00e9', u'\u00c9', u'\u20ac', u'\u0430', u'\u0410'}) {
            for (const char16_t p : {u'a', u'A', u'\u00e9', u'\u00c9', u'\u20ac', u'\u0430', u'\u0410'}) {
                const char16_t text[2] = {t, 0};
                const char16_t pattern[2] = {p, 0};
                const bool expected = t == p || CompareTextW(text, 1, pattern, 1, noCase) == 0;
                EXPECT_EQ(MatchLikePatternW(text, pattern, noCase), expected);
                EXPECT_EQ(MatchLikePatternW(text, pattern, noCase), expected);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Case folding through the remembered answers.
    EXPECT_TRUE(MatchLikePattern("LOTUS pond", "%lotus%", true));
    EXPECT_FALSE(MatchLikePattern("LOTUS pond", "%lotus%", false));
}

// A prepared pattern answers as the function does: the documented cases,
// and random patterns of letters in both cases, accented letters and
// wildcards, each prepared once and asked about many texts in a row (the
// answers it keeps must not leak from one text into the next).
TEST(LikeMatcher, APreparedPatternAnswersAsTheFunction)
{
    for (const LikeCase& c : kCases) {
        TRUVAnsiLikePattern prepared(c.pattern, c.noCase);
        EXPECT_TRUE(prepared.Is(c.pattern, c.noCase));
        EXPECT_FALSE(prepared.Is(c.pattern, !c.noCase));
        EXPECT_EQ(prepared.Matches(c.text), c.matches) << "'" << c.text << "' LIKE '" << c.pattern << "'";
        EXPECT_EQ(prepared.Matches(c.text), c.matches) << "asked again";
    }
    std::mt19937 random(101);
    const char alphabet[] = "aAbB\xE9\xC9 %_";
    int disagreements = 0;
    int matches = 0;
    for (int p = 0; p < 400; ++p) {
        std::string pattern;
        for (int n = random() % 7; n > 0; --n)
            pattern += alphabet[random() % 9];
        const bool noCase = random() % 2 == 0;
        TRUVAnsiLikePattern prepared(pattern.c_str(), noCase);
        for (int t = 0; t < 40; ++t) {
            std::string text;
            for (int n = random() % 12; n > 0; --n)
                text += alphabet[random() % 7];
            const bool expected = MatchLikePattern(text.c_str(), pattern.c_str(), noCase);
            matches += expected ? 1 : 0;
            if (prepared.Matches(text.c_str()) != expected && ++disagreements <= 5)
                ADD_FAILURE() << "'" << text << "' LIKE '" << pattern << "' nocase=" << noCase;
        }
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(matches, 1000);  // both answers are well represented
    EXPECT_LT(matches, 15000);
}

// The literal after a "%" sought through the text at once: wherever it
// stands, several times, after a partial match, never, and as a byte above
// 127; each answer checked by hand and against the function.
TEST(LikeMatcher, APreparedPatternFindsTheLiteralAfterAPercentWhereverItStands)
{
    struct Row {
        const char* text;
        const char* pattern;
        bool noCase;
        bool matches;
    };
    const Row rows[] = {
        {"lotus", "%lotus%", false, true},
        {"white lotus", "%lotus", false, true},
        {"lotus pond", "%lotus%", false, true},
        {"lot lotus", "%lotus%", false, true},
        {"lotlotus", "%lotus", false, true},
        {"lotu", "%lotus%", false, false},
        {"LOTUS", "%lotus%", false, false},
        {"LOTUS", "%lotus%", true, true},
        {"pond", "%lotus%", false, false},
        {"", "%lotus%", false, false},
        {"a l b l c lotu", "%l%u%", false, true},
        {"a l b l c", "%l%u%", false, false},
        {"caf\xE9 cr\xE8me", "%\xE9 c%", false, true},
        {"cafe creme", "%\xE9%", false, false},
        {"x_y", "%_y", false, true},
        {"lotus", "%%%lotus", false, true},
        {"l", "%l", false, true},
        {"l", "%l_", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "' LIKE '" + row.pattern + "'");
        ASSERT_EQ(MatchLikePattern(row.text, row.pattern, row.noCase), row.matches);
        TRUVAnsiLikePattern prepared(row.pattern, row.noCase);
        EXPECT_EQ(prepared.Matches(row.text), row.matches);
        EXPECT_EQ(prepared.Matches(row.text), row.matches) << "asked again";
    }
}

// A pattern of literals and "%" only, whose literal bytes answer to
// themselves alone, is matched by looking for its literals as byte strings:
// the anchored ends, overlaps of prefix and suffix, repeated literals and
// the "%"-only and empty patterns, then random patterns of such literals
// against the function (the case rule decides which patterns qualify).
TEST(LikeMatcher, APatternOfLiteralsAnswersAsTheFunction)
{
    struct Row {
        const char* text;
        const char* pattern;
        bool matches;
    };
    const Row rows[] = {
        {"abc", "abc", true},     {"abcd", "abc", false},   {"ab", "abc", false},   {"", "", true},
        {"a", "", false},         {"", "%", true},          {"x", "%%", true},      {"a", "a%a", false},
        {"aa", "a%a", true},      {"aba", "a%a", true},     {"abc", "a%c", true},   {"abcb", "a%c", false},
        {"xlotus", "%lotus", true}, {"lotusx", "%lotus", false}, {"lotusx", "lotus%", true},
        {"a lotus b lotus", "%lotus%lotus%", true}, {"a lotus b", "%lotus%lotus%", false},
        {"lotuslotus", "%lotus%lotus", true}, {"lotus", "%lotus%lotus", false}, {"lotus", "lotus%lotus", false},
        {"lotus pond", "lo%us%nd", true}, {"lotus pond", "lo%us%pn", false}, {"caf\xE9", "%\xE9", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("'") + row.text + "' LIKE '" + row.pattern + "'");
        ASSERT_EQ(MatchLikePattern(row.text, row.pattern, false), row.matches);
        TRUVAnsiLikePattern prepared(row.pattern, false);
        EXPECT_TRUE(prepared.SeeksLiterals());
        EXPECT_EQ(prepared.Matches(row.text), row.matches);
    }
    EXPECT_FALSE(TRUVAnsiLikePattern("%lo_us%", false).SeeksLiterals());
    EXPECT_FALSE(TRUVAnsiLikePattern("%lotus%", true).SeeksLiterals());  // "L" answers to "l" too

    std::mt19937 random(88);
    const char alphabet[] = "abA\xE9%";
    int seeking = 0;
    int disagreements = 0;
    int matches = 0;
    for (int p = 0; p < 600; ++p) {
        std::string pattern;
        for (int n = random() % 7; n > 0; --n)
            pattern += alphabet[random() % 5];
        const bool noCase = random() % 4 == 0;
        TRUVAnsiLikePattern prepared(pattern.c_str(), noCase);
        seeking += prepared.SeeksLiterals() ? 1 : 0;
        for (int t = 0; t < 40; ++t) {
            std::string text;
            for (int n = random() % 9; n > 0; --n)
                text += alphabet[random() % 4];
            const bool expected = MatchLikePattern(text.c_str(), pattern.c_str(), noCase);
            matches += expected ? 1 : 0;
            if (prepared.Matches(text.c_str()) != expected && ++disagreements <= 5)
                ADD_FAILURE() << "'" << text << "' LIKE '" << pattern << "' nocase=" << noCase;
        }
    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(seeking, 300);
    EXPECT_GT(matches, 1000);
}

TEST(LikeMatcher, PathologicalPatternsFinishQuickly)
{
    const std::string text(5000, 'a');
    EXPECT_FALSE(MatchLikePattern(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%b", false));
    EXPECT_TRUE(MatchLikePattern(text.c_str(), "%a%a%a%a%a%a%a%a%a%a%", false));
}

TEST(LikeMatcher, AgreesWithPythonRegularExpressions)
{
    std::mt19937 random(3);
    const char alphabet[] = "ab%_";
    std::vector<std::pair<std::string, std::string>> pairs;
    for (int i = 0; i < 3000; ++i) {
        std::string text, pattern;
        for (int n = random() % 7; n > 0; --n)
            text += alphabet[random() % 2];
        for (int n = random() % 6; n > 0; --n)
            pattern += alphabet[random() % 4];
        pairs.emplace_back(text, pattern);
    }
    ScratchFolder folder;
    std::string input;
    for (const auto& [text, pattern] : pairs)
        input += "[" + text + "] [" + pattern + "]\n";
    WriteFileBytes(folder.File("pairs.txt"), input);
    std::istringstream answers(PythonRun(
        "import re, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    text, pattern = line.rstrip('\\n').split(' ')\n"
        "    text, pattern = text[1:-1], pattern[1:-1]\n"
        "    rx = ''.join('.*' if c == '%' else '.' if c == '_' else re.escape(c) for c in pattern)\n"
        "    print(1 if re.fullmatch(rx, text, re.S) else 0)\n",
        {folder.File("pairs.txt")}));
    size_t index = 0;
    int expected;
    while (answers >> expected && index < pairs.size()) {
        const auto& [text, pattern] = pairs[index++];
        EXPECT_EQ(MatchLikePattern(text.c_str(), pattern.c_str(), false), expected == 1)
            << "'" << text << "' LIKE '" << pattern << "'";
        EXPECT_EQ(TRUVAnsiLikePattern(pattern.c_str(), false).Matches(text.c_str()), expected == 1)
            << "prepared: '" << text << "' LIKE '" << pattern << "'";
    }
    EXPECT_EQ(index, pairs.size());
}

}  // namespace
}  // namespace ruv

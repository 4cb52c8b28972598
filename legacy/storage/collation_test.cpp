/*
 * Exercises pattern matching and the collation tables with small tables of cases. The Turkish and
 * service tables are built directly rather than through Current(), which keeps its first choice
 * for the life of the process. Strict tables are checked both for their order and against the
 * collation service, and a deliberately loose one shows the switch to that service. The locale
 * choice is tested apart from the tables, by setting the environment.
 */
#include "legacy/storage/collation.h"
#include "legacy/storage/patterns.h"

#include "engine/collation/collation.h"
#include "base/codepage/codepage.h"
#include "testing/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

// Comparisons promise only a sign, and a strict table returns weight differences, so results are
// reduced before they are compared.
int Sign(int value) { return (value > 0) - (value < 0); }

TEST(LikeMatch, ThePatternTableForBothMatches)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool caseInsensitive;
        bool match;
    };
    // A single % also matches nothing, so "a%" accepts "a", but the rows expect a doubled %% to
    // fail there. Each _ takes exactly one character: "__" accepts "ab" and "___" does not.
    const Case cases[] = {
        {"", "%", false, true},       {"a", "a%", false, true},     {"abc", "a%", false, true},
        {"abc", "a_c", false, true},  {"ac", "a_c", false, false},  {"", "%%", false, false},
        {"a", "a%%", false, false},   {"abcd", "abc", false, false}, {"abc", "abc", false, true},
        {"abc", "%c", false, true},   {"abc", "%b%", false, true},  {"abc", "%d%", false, false},
        {"ABC", "a%", false, false},  {"ABC", "a%", true, true},    {"abc", "A_C", true, true},
        {"", "", false, true},        {"a", "", false, false},      {"", "_", false, false},
        {"xyz", "%", false, true},    {"ab", "__", false, true},    {"ab", "___", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LikeMatch(c.text, c.pattern, c.caseInsensitive), c.match)
            << "'" << c.text << "' like '" << c.pattern << "'";
        // Each row also runs in UTF-16, so the two matchers must give the same answer for it.
        const std::u16string text = ansiToUtf16(c.text);
        const std::u16string pattern = ansiToUtf16(c.pattern);
        EXPECT_EQ(WideLikeMatch(text.c_str(), pattern.c_str(), c.caseInsensitive), c.match)
            << "wide '" << c.text << "' like '" << c.pattern << "'";
    }
    // Greek capital delta against small delta: letters outside the Windows-1252 rows, matching
    // only when case is ignored.
    EXPECT_TRUE(WideLikeMatch(u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4%", true));
    EXPECT_FALSE(WideLikeMatch(u"\u0394\u03b5\u03bb\u03c4\u03b1", u"\u03b4%", false));
}

TEST(TurkishCollation, TheTableIsAPermutationWithTheEdgeCasesOfItsOrder)
{
    const TCollationTables turkish = TCollationTables::Turkish();
    ASSERT_TRUE(turkish.Strict());
    // A space meeting the end of the other text ends the comparison as equal
    // when case is ignored.
    EXPECT_EQ(turkish.StrIComp("ab", "ab c"), 0);
    // With case kept, the terminator's weight 0 meets the space's weight 1, so the shorter text
    // comes first.
    EXPECT_LT(turkish.StrComp("ab", "ab c"), 0);
    struct Case {
        const char* left;
        const char* right;
        int comp;   // sign of StrComp
        int icomp;  // sign of StrIComp
    };
    const Case cases[] = {
        {"h", "\xFD", -1, -1},      // h before dotless i
        {"H", "\xFD", -1, -1},      // H before dotless i
        {"\xFD", "I", -1, 0},       // dotless i before I, its capital
        {"i", "\xDD", -1, 0},       // i and dotted capital I
        {"i", "I", 1, 1},           // I belongs to the dotless i
        {"a", "A", -1, 0},          // lower case first
        {"\xE7", "d", -1, -1},      // c cedilla between c and d
        {"\xFE", "\xDE", -1, 0},    // s cedilla and its capital
        {"", "", 0, 0},
        {nullptr, "", 0, 0},
        {nullptr, "a", -1, -1},
        {"a", nullptr, 1, 1},
    };
    for (const Case& c : cases) {
        // A null pointer may not be made into a std::string, so the label replaces it.
        const std::string label = std::string(c.left ? c.left : "(none)") + " / " + (c.right ? c.right : "(none)");
        EXPECT_EQ(Sign(turkish.StrComp(c.left, c.right)), c.comp) << label;
        EXPECT_EQ(Sign(turkish.StrIComp(c.left, c.right)), c.icomp) << label;
    }
}

TEST(ServiceCollation, TheWeightTableIsStrictAndTheLimitedFormsStopAtMaxLen)
{
    const TCollationTables tables = TCollationTables::FromCollationService();
    ASSERT_TRUE(tables.Strict());
    EXPECT_EQ(tables.Weight(0), 0);
    // Going from byte to weight and back for all 256 values proves that no two bytes share a
    // weight.
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(tables.ByteOfWeight(tables.Weight(static_cast<uint8_t>(c))), c);
    // At maxLen 3 the terminator of "ab" is compared with c; at 2 the walk ends before it and the
    // texts are equal.
    EXPECT_LT(tables.StrLComp("ab", "abc", 3), 0);
    EXPECT_EQ(tables.StrLComp("ab", "abc", 2), 0);
    EXPECT_EQ(tables.StrLComp("ab", "xyz", 0), 0);
    // The texts differ, apart from case, only in their third character, so limit 2 gives 0 and
    // limit 3 a negative result.
    EXPECT_EQ(tables.StrLIComp("ABx", "aby", 2), 0);
    EXPECT_LT(tables.StrLIComp("ABx", "aby", 3), 0);
    EXPECT_EQ(tables.StrIComp("\xC9t\xE9", "\xE9T\xC9"), 0);  // accented capitals of Windows-1252
}

TEST(ServiceCollation, StrictComparisonsAgreeWithTheCollationService)
{
    // The walk settles on the first byte that differs. A new word pair belongs here only if the
    // service orders it by that same place; one it decides by a later letter would make the two
    // disagree.
    const TCollationTables tables = TCollationTables::FromCollationService();
    // Words whose first difference is one of letters, accents or length.
    const std::vector<std::string> lower = {"",      "a",    "apple", "apricot", "b",    "ban",    "band",
                                            "banana", "cherry", "fig",  "na\xEFve", "nab", "r\xE9sum\xE9",
                                            "rest",  "zoo",  "10",    "2",       "z\xFC"};
    // Each word meets every word, itself included, so both directions and equality are covered.
    for (const std::string& left : lower)
        for (const std::string& right : lower)
            EXPECT_EQ(Sign(tables.StrComp(left.c_str(), right.c_str())),
                      Sign(CompareTextA(left.c_str(), -1, right.c_str(), -1, false)))
                << left << " / " << right;
    // Capitals are mixed in because this round ignores case, accented ones included.
    const std::vector<std::string> mixed = {"Apple", "apricot", "BAN", "band", "Banana", "cherry", "Fig",
                                            "NA\xCFVE", "nab", "R\xC9SUM\xC9", "rest", "Zoo"};
    for (const std::string& left : mixed)
        for (const std::string& right : mixed)
            EXPECT_EQ(Sign(tables.StrIComp(left.c_str(), right.c_str())),
                      Sign(CompareTextA(left.c_str(), -1, right.c_str(), -1, true)))
                << left << " / " << right;
}

TEST(ServiceCollation, ATableThatIsNotStrictAsksTheService)
{
    // All weights are zero, so 255 weights stay unused and the table is not strict. A walk over it
    // would find every text equal, so the unequal results below can come only from the service.
    std::array<uint8_t, 256> weights{};
    std::array<uint8_t, 256> upper{};
    const TCollationTables loose(weights, upper);
    ASSERT_FALSE(loose.Strict());
    EXPECT_LT(loose.StrComp("a", "b"), 0);
    EXPECT_EQ(loose.StrIComp("abc", "ABC"), 0);
    // Both texts are cut to two characters before the service sees them, so c and d play no part.
    EXPECT_EQ(loose.StrLComp("abc", "abd", 2), 0);
    EXPECT_GT(loose.StrLIComp("abd", "ABC", 3), 0);
}

TEST(CollationLocale, TurkishWhenTheFirstSetLocaleVariableBeginsWithTr)
{
    struct Case {
        const char* all;
        const char* collate;
        const char* lang;
        bool turkish;
    };
    // The row with "C" first shows that a value that is not Turkish ends the search, though both
    // later variables are Turkish. Empty strings stand for variables that are not set.
    const Case cases[] = {
        {"", "", "tr_TR.UTF-8", true},   {"", "tr_TR", "en_US.UTF-8", true}, {"", "en_GB", "tr_TR", false},
        {"C", "tr_TR", "tr_TR", false},  {"tr_TR.UTF-8", "", "", true},      {"", "", "", false},
        {"", "", "de_DE", false},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        // All three are given a value in each row, so the locale of the machine running the test
        // cannot decide the result.
        environment.Set("LC_ALL", c.all);
        environment.Set("LC_COLLATE", c.collate);
        environment.Set("LANG", c.lang);
        EXPECT_EQ(IsTurkishCollationLocale(), c.turkish) << c.all << "|" << c.collate << "|" << c.lang;
    }
}

}  // namespace
}  // namespace ruv::legacy

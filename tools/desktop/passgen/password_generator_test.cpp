// The password generation: the shapes the options give (over many draws of
// the system generator), the exact draw order with a scripted draw, the
// length rules and the uniformity of the system draw.
#include "tools/desktop/passgen/password_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <set>
#include <vector>

namespace {

// Shared by the shape test and the length test. An outcome that comes up only once in a hundred
// passwords is missed in all 1000 runs about four times in 100,000 (0.99 to the power 1000), so
// the checks for occurrence hardly ever fail by chance.
constexpr int kRuns = 1000;

// These helpers compare ASCII ranges directly, so the locale has no say and a negative char is
// simply outside every range.
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Two separate ASCII runs, ! to / with 15 characters and : to @ with 7. The same 15 and 7 come
// back as ranges in the draw order test.
bool isSymbol(char c) { return (c >= '!' && c <= '/') || (c >= ':' && c <= '@'); }

// Answers the queued values in order and records every range asked for.
class TScriptedDraw {
public:
    explicit TScriptedDraw(std::vector<int> Values) : values_(Values.begin(), Values.end()) {}
    // Each call changes the queue and the record, so the tests pass the object through std::ref. A
    // copy would be used up in its place, and Left() and ranges would still show the untouched
    // original.
    int operator()(int Range)
    {
        // Recorded before the queue is looked at, so a draw beyond the script also shows up in
        // ranges.
        ranges.push_back(Range);
        // front() on an empty deque is undefined. The failure is recorded and 0, which fits any
        // range of at least one, lets the generator carry on.
        if (values_.empty()) {
            ADD_FAILURE() << "more draws than scripted";
            return 0;
        }
        const int value = values_.front();
        values_.pop_front();
        // Catches a script that has slipped out of step, for example a 60 meant for a range of 100
        // that meets a range of 26. An ASSERT is not possible here because the function returns a
        // value.
        EXPECT_LT(value, Range);
        return value;
    }
    // Zero here, with no failure from operator(), means that exactly the scripted number of draws
    // was made.
    size_t Left() const { return values_.size(); }
    std::vector<int> ranges;

private:
    std::deque<int> values_;
};

// One row of the shape test. holds has to accept each result the options may give, since it is
// asked about random passwords.
struct TShapeCase {
    const char* name;
    TPassGenOptions options;
    std::function<bool(const std::string&)> holds;
};

// Starts from the default options, so a case spells out only what differs from them.
TPassGenOptions with(std::function<void(TPassGenOptions&)> Change)
{
    TPassGenOptions options;
    Change(options);
    return options;
}

TEST(PasswordGenerator, EveryPasswordHasTheShapeItsOptionsGive)
{
    const std::vector<TShapeCase> cases = {
        {"defaults: 8, 10 or 12 characters, a lower-case letter and a digit by turns",
         TPassGenOptions{},
         [](const std::string& p) {
             // A pass adds a letter and a digit, and the length has to get past the minimum of 6
             // before the stop odds count. That leaves 8, 10 and 12 and rules out 6.
             if (p.size() != 8 && p.size() != 10 && p.size() != 12)
                 return false;
             // Even positions hold the letter of a pair and odd positions its digit, as in "b2z9".
             for (size_t i = 0; i < p.size(); ++i)
                 if (i % 2 == 0 ? !isLower(p[i]) : !isDigit(p[i]))
                     return false;
             return true;
         }},
        {"only spaces: empty or a short run of spaces",
         with([](TPassGenOptions& o) { o.IncludeAlpha = o.IncludeNum = false, o.IncludeSpaces = true; }),
         [](const std::string& p) { return p.size() <= 12 && std::all_of(p.begin(), p.end(), [](char c) { return c == ' '; }); }},
        {"only symbols: every character in ! to / or : to @",
         with([](TPassGenOptions& o) { o.IncludeAlpha = o.IncludeNum = false, o.IncludeSymbols = true; }),
         [](const std::string& p) { return p.size() >= 7 && p.size() <= 12 && std::all_of(p.begin(), p.end(), isSymbol); }},
        {"nothing ticked: empty",
         with([](TPassGenOptions& o) { o.IncludeAlpha = o.IncludeNum = false; }),
         [](const std::string& p) { return p.empty(); }},
        {"upper case only: letters all upper case",
         with([](TPassGenOptions& o) { o.Case = TPassGenCase::Upper; }),
         [](const std::string& p) { return std::none_of(p.begin(), p.end(), isLower) && std::any_of(p.begin(), p.end(), isUpper); }},
        {"one character at most",
         with([](TPassGenOptions& o) { o.MinLength = 1, o.MaxLength = 1, o.IncludeSymbols = true; }),
         [](const std::string& p) { return p.size() == 1 && isLower(p[0]); }},
        {"twenty and twenty: exactly twenty",
         with([](TPassGenOptions& o) { o.MinLength = 20, o.MaxLength = 20; }),
         [](const std::string& p) { return p.size() == 20; }},
        {"the longest password",
         with([](TPassGenOptions& o) { o.MinLength = 1024, o.MaxLength = 1024, o.IncludeSpaces = true; }),
         [](const std::string& p) { return p.size() == 1024; }},
    };
    for (const TShapeCase& shape : cases)
        for (int run = 0; run < kRuns; ++run) {
            const std::string password = GeneratePassword(shape.options, SystemRandomDraw);
            // The password is printed because these draws come from the system generator and a
            // failing run cannot be repeated.
            ASSERT_TRUE(shape.holds(password)) << shape.name << ": \"" << password << "\"";
        }
}

TEST(PasswordGenerator, AllLengthsAndBothCasesOccur)
{
    std::set<size_t> lengths;
    // Each flag is raised by a single sighting in any run. One password may well lack a space or
    // one of the cases, so nothing is asked of a single run.
    bool lower = false, upper = false, space = false, nonEmptySpaces = false;
    TPassGenOptions mix;
    mix.Case = TPassGenCase::Mix;
    mix.IncludeSpaces = true;
    TPassGenOptions spaces;
    spaces.IncludeAlpha = spaces.IncludeNum = false;
    spaces.IncludeSpaces = true;
    for (int run = 0; run < kRuns; ++run) {
        lengths.insert(GeneratePassword(TPassGenOptions{}, SystemRandomDraw).size());
        const std::string mixed = GeneratePassword(mix, SystemRandomDraw);
        lower |= std::any_of(mixed.begin(), mixed.end(), isLower);
        upper |= std::any_of(mixed.begin(), mixed.end(), isUpper);
        space |= mixed.find(' ') != std::string::npos;
        nonEmptySpaces |= !GeneratePassword(spaces, SystemRandomDraw).empty();
    }
    // Equality of the sets checks both ways: no other length came up, and none of the three was
    // missed.
    EXPECT_EQ(lengths, (std::set<size_t>{8, 10, 12}));
    EXPECT_TRUE(lower && upper && space && nonEmptySpaces);
}

TEST(PasswordGenerator, DrawsInTheOrderOfTheSteps)
{
    // Defaults (letters and digits, lower case, 6 to 12). One pass draws the
    // five characters, the letter's case, the space odds and, past the
    // minimum, the stop odds.
    TScriptedDraw draw({
        0, 1, 2, 3, 4, 10, 0,      // "b2", no space; 2 is not above 6
        25, 25, 9, 14, 6, 60, 0,   // "Z9" (upper-case pick), "b2Z9"
        7, 8, 5, 0, 0, 10, 99,     // "i5" -> 6 characters, not above 6
        1, 2, 3, 0, 0, 99, 0, 84,  // "C3" (8, above 6): stop draw 84 goes on
        2, 3, 4, 0, 0, 0, 0, 85,   // "d4" (10): stop draw 85 ends it
    });
    // The first two draws of a pass are an upper-case and a lower-case letter, and the case draw
    // picks between them: 10 takes the second, 99 the first. The fourth pass draws 1 and 2 with a
    // case draw of 99, so it takes B, which is lowered to the b of "b3".
    const std::string password = GeneratePassword(TPassGenOptions{}, std::ref(draw));
    // Lower case only: the upper-case picks are lowered.
    EXPECT_EQ(password, "b2z9i5b3d4");
    // The script is 37 values long: three passes of seven, then two of eight once the length is
    // above 6 and the stop odds are drawn.
    EXPECT_EQ(draw.Left(), 0U);
    // The first pass alone: both letters, the digit, one symbol from each run, the case odds and
    // the space odds. All five characters are drawn even when the options use only two of them.
    EXPECT_EQ(std::vector<int>(draw.ranges.begin(), draw.ranges.begin() + 7),
              (std::vector<int>{26, 26, 10, 15, 7, 100, 100}));
}

TEST(PasswordGenerator, SymbolsSpacesAndTheCutAtTheMaximum)
{
    TPassGenOptions options;
    options.Case = TPassGenCase::Mix;
    options.IncludeSymbols = true;
    options.IncludeSpaces = true;
    options.MinLength = 1;
    options.MaxLength = 5;
    TScriptedDraw draw({
        0, 0, 7, 14, 6, 99, 49, 85, 0,   // "A7" + second-run "@" + " " -> 4 chars, stop draw 0 goes on
        1, 1, 8, 0, 0, 0, 50, 0, 0,      // "b8" + first-run "!" -> 7, above 5: cut to 5
    });
    // The values 49 and 50 sit on either side of the choice between the symbol runs: 49 takes @
    // from the second, 50 takes ! from the first. The space odds of 85 add a space and 0 adds
    // none. The last stop draw says go on, yet the length of 7 ends the loop and the cut drops
    // "8!".
    EXPECT_EQ(GeneratePassword(options, std::ref(draw)), "A7@ b");
    EXPECT_EQ(draw.Left(), 0U);
}

TEST(PasswordGenerator, OnlySpacesEndsOnThePassThatAddsNothing)
{
    TPassGenOptions options;
    options.IncludeAlpha = options.IncludeNum = false;
    options.IncludeSpaces = true;
    // Three passes of six draws: five characters and the space odds, with no case draw as no
    // letter is added. 90 and 95 each add a space and 10 adds nothing, which ends the password at
    // two characters, below the minimum of 6.
    TScriptedDraw draw({0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 95, 0, 0, 0, 0, 0, 10});
    EXPECT_EQ(GeneratePassword(options, std::ref(draw)), "  ");
    EXPECT_EQ(draw.Left(), 0U);
}

TEST(PasswordGenerator, NothingTickedDrawsNothing)
{
    TPassGenOptions options;
    options.IncludeAlpha = options.IncludeNum = false;
    // With an empty script a single draw would already be reported as a failure.
    TScriptedDraw draw({});
    EXPECT_EQ(GeneratePassword(options, std::ref(draw)), "");
    EXPECT_TRUE(draw.ranges.empty());
}

TEST(PasswordGenerator, LengthsTypedAsText)
{
    // Blanks around the number are dropped and the result is held to 1 to 1024, also for numbers
    // too big for an int. Text that is not a whole number throughout gives 1, so "12a" is 1 and
    // not 12.
    const struct {
        const char* text;
        int length;
    } cases[] = {
        {"6", 6}, {" 12 ", 12}, {"1024", 1024}, {"1025", 1024}, {"99999999999999999999", 1024},
        {"0", 1}, {"-5", 1}, {"-99999999999999999999", 1}, {"", 1}, {"abc", 1}, {"12a", 1}, {"1.5", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordLengthFromText(c.text), c.length) << '"' << c.text << '"';
}

TEST(PasswordGenerator, TheMinimumNeverPassesTheMaximum)
{
    // value goes to ChangeMin or ChangeMax. min and max are the pair expected afterwards, and
    // otherMoved tells whether the bound that was not changed had to give way.
    const struct {
        bool changeMin;
        int value;
        int min, max;
        bool otherMoved;
    } cases[] = {
        {true, 20, 20, 20, true},    // minimum 20 over maximum 12 raises the maximum
        {true, 8, 8, 12, false},
        {true, 12, 12, 12, false},
        {false, 3, 3, 3, true},      // maximum 3 under minimum 6 lowers the minimum
        {false, 40, 6, 40, false},
        {true, 0, 1, 12, false},     // out of range: the nearest length
        {false, 5000, 6, 1024, false},
        {true, 5000, 1024, 1024, true},
    };
    for (const auto& c : cases) {
        // A new pair for each case, so each one starts from 6 and 12 and does not depend on the
        // row before.
        TPassGenLengths lengths;
        const bool moved = c.changeMin ? lengths.ChangeMin(c.value) : lengths.ChangeMax(c.value);
        EXPECT_EQ(moved, c.otherMoved) << c.value;
        EXPECT_EQ(lengths.Min(), c.min) << c.value;
        EXPECT_EQ(lengths.Max(), c.max) << c.value;
    }
    TPassGenLengths stored;
    // A stored pair the wrong way round is settled in favour of the minimum: 30 and 10 become 30
    // and 30.
    stored.Set(30, 10);
    EXPECT_EQ(stored.Min(), 30);
    EXPECT_EQ(stored.Max(), 30);
}

TEST(PasswordGenerator, TheSystemDrawIsUniform)
{
    // Seven does not divide a power of two, so a plain remainder of random bits would be uneven:
    // of the 256 values of a byte, 37 would give 0 but only 36 would give 6.
    constexpr int kRange = 7;
    constexpr int kDraws = 70000;
    std::vector<int> counts(kRange);
    for (int i = 0; i < kDraws; ++i) {
        const int value = SystemRandomDraw(kRange);
        // These two stop the test at once because the value is used as an index into counts.
        ASSERT_GE(value, 0);
        ASSERT_LT(value, kRange);
        ++counts[static_cast<size_t>(value)];
    }
    // Chi-square with 6 degrees of freedom: 22.5 is passed by chance once
    // in a thousand runs.
    double chiSquare = 0;
    for (int count : counts) {
        // 70000 draws over 7 values expect 10000 of each. A count of 10150 adds 150 * 150 / 10000
        // = 2.25 to the sum.
        const double expected = double(kDraws) / kRange;
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    EXPECT_LT(chiSquare, 22.5);
    // A range of one leaves 0 as the only answer.
    EXPECT_EQ(SystemRandomDraw(1), 0);
}

}  // namespace

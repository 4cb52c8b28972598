// The calculator's window rules without a window: the result and its mark,
// Put, the Insert menu's entries and what they add.
#include "tools/desktop/calculator/quick_calc.h"

#include <gtest/gtest.h>

namespace {

// Checks TQuickCalc by calling it directly, with expected texts that come from the real parser.
// The first test gives each expression a fresh object, the second reuses one object so that the
// mark has to change both ways, and the third covers the static menu helpers, which need no
// object.
TEST(QuickCalc, ResultsClearTheMarkAndErrorsSetIt)
{
    const struct {
        const char* expression;
        const char* result;
        bool mark;
    } cases[] = {
        {"1+2+3", "6", false},
        {"1/0", "Division by zero.", true},
        {"1+", "The expression ends where a value is expected.", true},
        {"(1+4)/sin(90)", "5", false},
        {"2* pi", "6.28318530717959", false},
        {"sqrt(-1)", "Invalid floating point operation: the square root of a negative number.", true},
        // Text beyond Windows-1252 reaches the parser as "?".
        {"1+\u4e00", "A value is expected at position 3, not \"?\".", true},
        {"\u20ac", "A value is expected at position 1, not character 128.", true},
    };
    // The expression is added to each failure message, since the cases share the same two checks.
    for (const auto& c : cases) {
        TQuickCalc calc;
        calc.Calculate(QString::fromUtf8(c.expression));
        EXPECT_EQ(calc.ResultText(), c.result) << c.expression;
        EXPECT_EQ(calc.ErrorMark(), c.mark) << c.expression;
    }
}

TEST(QuickCalc, PutTakesOnlyAResult)
{
    TQuickCalc calc;
    // Nothing calculated yet: nothing to put.
    EXPECT_EQ(calc.PutResult(), std::nullopt);
    calc.Calculate("1+2+3");
    EXPECT_EQ(calc.PutResult(), QString("6"));
    // Follows a good result on purpose: the earlier "6" must not be put after a failure.
    calc.Calculate("1/0");
    EXPECT_EQ(calc.PutResult(), std::nullopt);
    calc.Calculate("2^0.5");
    // Fifteen significant digits give 1.41421356237310, and the closing zero is dropped.
    EXPECT_EQ(calc.PutResult(), QString("1.4142135623731"));
}

TEST(QuickCalc, TheInsertMenuListsTheFunctionsAndAppendsWithASpace)
{
    const QStringList entries = TQuickCalc::FunctionEntries();
    EXPECT_EQ(entries.first(), "sin()");
    EXPECT_TRUE(entries.contains("min(,)"));
    EXPECT_TRUE(entries.contains("sqrt()"));
    // pi is not among the parser's function entries; the window adds it itself.
    EXPECT_FALSE(entries.contains("pi"));
    EXPECT_EQ(TQuickCalc::FunctionDescription("sqrt()"), "Square root");
    EXPECT_EQ(TQuickCalc::FunctionDescription("nothing()"), "");
    EXPECT_EQ(TQuickCalc::InsertItem("2*", "pi"), "2* pi");
    // The space is added even to an empty expression.
    EXPECT_EQ(TQuickCalc::InsertItem("", "sin()"), " sin()");
}

}  // namespace

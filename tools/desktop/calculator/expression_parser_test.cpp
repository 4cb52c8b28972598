// The calculator's parser: values and their text for a table of
// expressions, the failures with their kinds and messages, the Insert
// menu's texts, and the values checked against Python's own arithmetic and
// math module on the same expressions (a fixed list and random ones).
#include "tools/desktop/calculator/expression_parser.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

// Compares the exact text, so parsing, arithmetic and formatting are all under test at once.
TEST(ExpressionParser, ValuesAsTheResultFieldShowsThem)
{
    // The values follow the 15-digit rule of FormatCalculatorNumber(): sqrt(2) rounds to
    // 1.41421356237310 and loses its final zero, which leaves 14 digits. The rows "-0" and "0*-1"
    // both calculate a negative zero and expect a plain "0".
    const struct {
        const char* expression;
        const char* value;
    } cases[] = {
        {"1+2+3", "6"},
        {"(1+4)/sin(90)", "5"},
        {"2^10", "1024"},
        {"-2^2", "-4"},
        {"2^3^2", "512"},
        {"2^-1", "0.5"},
        {"10/4", "2.5"},
        {"1/3", "0.333333333333333"},
        {"0.1+0.2", "0.3"},
        {"2*3+4*5", "26"},
        {"2*(3+4)", "14"},
        {" 2 *\t( 3 + 4 ) ", "14"},
        {"--3", "3"},
        {"+3-+2", "1"},
        {"-0", "0"},
        {"0*-1", "0"},
        {".5*2", "1"},
        {"1e3+1", "1001"},
        {"2.5E-1", "0.25"},
        {"1e20*10", "1e+21"},
        {"1/1e20", "1e-20"},
        {"pi", "3.14159265358979"},
        {"PI*2", "6.28318530717959"},
        {"SIN(30)", "0.5"},
        {"cos(180)", "-1"},
        {"cos(-90)", "0"},
        {"sin(720)", "0"},
        {"tan(45)", "1"},
        {"asin(1)", "90"},
        {"acos(0.5)", "60"},
        {"atan(1)", "45"},
        {"sqrt(16)", "4"},
        {"sqrt(2)", "1.4142135623731"},
        {"abs(-3.5)", "3.5"},
        {"ln(exp(2))", "2"},
        {"log(1000)", "3"},
        {"round(2.5)", "3"},
        {"round(-2.5)", "-3"},
        {"round(2.4)", "2"},
        {"trunc(-2.7)", "-2"},
        {"frac(2.75)", "0.75"},
        {"floor(-2.5)", "-3"},
        {"ceil(2.1)", "3"},
        {"sign(-7)", "-1"},
        {"min(3, 7)", "3"},
        {"max(3,7)", "7"},
        {"mod(7,3)", "1"},
        {"mod(-7,3)", "-1"},
        {"power(2,0.5)", "1.4142135623731"},
        {"(-8)^(1/3*3)", "-8"},
        {"max(min(1,2),sqrt(9))", "3"},
        {"sinh(0)+cosh(0)+tanh(0)", "1"},
    };
    for (const auto& c : cases) {
        // A new parser for each row, so a row's result can't depend on the ones before it.
        TExpressionParser parser;
        const int index = parser.AddExpression(c.expression);
        EXPECT_EQ(parser.ExpressionValue(index), c.value) << c.expression;
    }
}

TEST(ExpressionParser, FailuresSayWhatAndWhere)
{
    using enum TExpressionErrorKind;
    // Positions count from 1 and include spaces: in "min(1 2)" the 2 is the seventh character.
    // Several rows pin down which of two possible complaints wins, such as "1+x", where the
    // unknown name is reported and not the absent parenthesis.
    const struct {
        const char* expression;
        TExpressionErrorKind kind;
        const char* message;
    } cases[] = {
        {"1/0", DivisionByZero, "Division by zero."},
        {"5/(2-2)", DivisionByZero, "Division by zero."},
        {"mod(5,0)", DivisionByZero, "Division by zero."},
        {"0^-1", DivisionByZero, "Division by zero."},
        {"1+", Parse, "The expression ends where a value is expected."},
        {"", Parse, "The expression is empty."},
        {"   ", Parse, "The expression is empty."},
        {"(1+2", Parse, "A closing parenthesis is missing at the end."},
        {"min(1 2)", Parse, "A closing parenthesis is expected at position 7, not \"2\"."},
        {"1+2)", Parse, "A closing parenthesis without an opening one at position 4."},
        {"2 3", Parse, "Unexpected \"3\" at position 3."},
        {"2*pi(1)", Parse, "Unexpected \"(\" at position 5."},
        {"foo(2)", Parse, "Unknown name \"foo\" at position 1."},
        {"1+x", Parse, "Unknown name \"x\" at position 3."},
        {"sqrt 4", Parse, "\"sqrt\" needs its argument in parentheses, as in sqrt()."},
        {"sin(1,2)", Parse, "\"sin\" takes 1 argument, not 2."},
        {"min(1)", Parse, "\"min\" takes 2 arguments, not 1."},
        {"max()", Parse, "\"max\" takes 2 arguments, not 0."},
        {"1.2.3", Parse, "\"1.2.3\" at position 1 is not a number."},
        {"3*#", Parse, "A value is expected at position 3, not \"#\"."},
        {"1+\x80", Parse, "A value is expected at position 3, not character 128."},
        {"sqrt(-1)", InvalidOperation, "Invalid floating point operation: the square root of a negative number."},
        {"ln(0)", InvalidOperation, "Invalid floating point operation: the logarithm of a number that is not above 0."},
        {"log(-2)", InvalidOperation, "Invalid floating point operation: the logarithm of a number that is not above 0."},
        {"asin(2)", InvalidOperation, "Invalid floating point operation: asin needs a value from -1 to 1."},
        {"tan(90)", InvalidOperation, "Invalid floating point operation: the tangent of 90 degrees is infinite."},
        {"(-8)^(1/3)", InvalidOperation, "Invalid floating point operation: a negative number to a fractional power."},
        {"10^400", InvalidOperation, "Invalid floating point operation: the power is too large."},
        {"1e308*10", InvalidOperation, "Invalid floating point operation: the product is too large."},
        {"exp(1000)", InvalidOperation, "Invalid floating point operation: the result of \"exp\" is too large."},
        {"1e999", InvalidOperation, "Invalid floating point operation: the number at position 1 is too large."},
    };
    for (const auto& c : cases) {
        try {
            TExpressionParser::Evaluate(c.expression);
            // Without this a row that wrongly gives a value would pass, since the checks sit in
            // the handler. An exception of another type isn't caught here and fails the test
            // through the framework.
            ADD_FAILURE() << c.expression << " gave a value";
        } catch (const EExpressionError& error) {
            EXPECT_EQ(error.Kind(), c.kind) << c.expression;
            EXPECT_EQ(std::string(error.what()), c.message) << c.expression;
        }
    }
}

// The two texts recurse by different routes: parentheses go through the full chain from sum() to
// primary(), while a run of minus signs makes unary() call itself. Both must hit the same limit.
TEST(ExpressionParser, DeepNestingIsRefusedNotFollowed)
{
    const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
    const std::string negations = std::string(5000, '-') + "1";
    for (const std::string& text : {deep, negations}) {
        try {
            TExpressionParser::Evaluate(text);
            ADD_FAILURE() << "nesting of 5000 gave a value";
        } catch (const EExpressionError& error) {
            EXPECT_EQ(error.Kind(), TExpressionErrorKind::Parse);
            EXPECT_STREQ(error.what(), "The expression is nested too deeply.");
        }
    }
    // The other side of the limit: 150 parentheses use 151 of the 200 levels, so reasonable
    // nesting still works.
    EXPECT_EQ(TExpressionParser::Evaluate(std::string(150, '(') + "2" + std::string(150, ')')), 2.0);
}

TEST(ExpressionParser, ExpressionsAreKeptByIndexUntilCleared)
{
    TExpressionParser parser;
    EXPECT_EQ(parser.AddExpression("1+1"), 0);
    EXPECT_EQ(parser.AddExpression("2*3"), 1);
    // Read in reverse order of adding, to show that a value depends on its index and not on which
    // expression came last.
    EXPECT_EQ(parser.ExpressionValue(1), "6");
    EXPECT_EQ(parser.ExpressionValue(0), "2");
    parser.ClearExpressions();
    EXPECT_EQ(parser.ExpressionCount(), 0);
    // Numbering starts over after clearing. The list then holds one entry, so index 1 is just past
    // its end and must throw.
    EXPECT_EQ(parser.AddExpression("7"), 0);
    EXPECT_THROW(parser.ExpressionValue(1), std::out_of_range);
}

// Walks the list that Functions() returns, so a function added to the parser's table is covered
// without a change here.
TEST(ExpressionParser, EveryFunctionHasADescriptionAndAMenuText)
{
    std::vector<std::string> texts;
    for (const TParserFunction& function : TExpressionParser::Functions()) {
        EXPECT_FALSE(function.Description.empty()) << function.Name;
        texts.push_back(FunctionMenuText(function));
        // A function written as its menu text with 1 for each argument works.
        std::string call = function.Name + "(";
        // Puts a comma before every argument but the first: "min(" becomes "min(1,1". The value 1
        // lies in the domain of each function in the table, including asin, ln and mod, so a throw
        // means a broken row. A new function that refuses 1 would need another argument here.
        for (int i = 0; i < function.ArgumentCount; ++i)
            call += i ? ",1" : "1";
        EXPECT_NO_THROW(TExpressionParser::Evaluate(call + ")")) << call;
    }
    // The first text also fixes the start of the order, because Functions() keeps the order of the
    // table.
    EXPECT_EQ(texts.front(), "sin()");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "min(,)"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "sqrt()"), texts.end());
    // "pi" is a constant that the parser handles by itself, so it must not appear as a function.
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "pi()"), texts.end());
    EXPECT_EQ(FunctionMenuText({"max", 2, "x"}, ';'), "max(;)");
}

// ---- Against Python

// Python's own reading of each expression: "value <repr>", "div" for a
// division by zero, "invalid" for a value outside a function's domain (or
// a complex result). Angles go to degrees, ^ to ** and whole numbers to
// floats; the functions are written from the math module, apart from the
// parser.
QStringList evaluateWithPython(const std::vector<std::string>& Expressions)
{
    // The raw string needs its PY delimiter because the script contains a parenthesis followed by
    // a quote, which would end a plain one. The pattern in it leaves decimals alone and turns
    // "1/0" into "1.0/0.0". A negative base with a fractional exponent gives a complex number in
    // Python; float() rejects that with a TypeError, which prints "invalid".
    static const char* kPrelude = R"PY(
import math, re, sys
# Angles in degrees; whole quarter turns are exact, as on paper.
_QUARTERS = {0.0: (0.0, 1.0), 90.0: (1.0, 0.0), 180.0: (0.0, -1.0), 270.0: (-1.0, 0.0)}
def _turn(x):
    r = math.fmod(x, 360.0)
    return r + 360.0 if r < 0 else r
def sin(x):
    r = _turn(x)
    return _QUARTERS[r][0] if r in _QUARTERS else math.sin(math.radians(r))
def cos(x):
    r = _turn(x)
    return _QUARTERS[r][1] if r in _QUARTERS else math.cos(math.radians(r))
def tan(x):
    r = _turn(x)
    if r in (90.0, 270.0): raise ValueError
    return 0.0 if r in (0.0, 180.0) else math.tan(math.radians(r))
asin = lambda x: math.degrees(math.asin(x))
acos = lambda x: math.degrees(math.acos(x))
atan = lambda x: math.degrees(math.atan(x))
sinh, cosh, tanh = math.sinh, math.cosh, math.tanh
sqrt, ln, log, exp = math.sqrt, math.log, math.log10, math.exp
trunc, floor, ceil = math.trunc, math.floor, math.ceil
def round(x): return math.copysign(math.floor(abs(x) + 0.5), x)
def frac(x): return x - math.trunc(x)
def sign(x): return (x > 0) - (x < 0)
def mod(x, y):
    if y == 0: raise ZeroDivisionError
    return math.fmod(x, y)
def power(x, y): return x ** y
pi = math.pi
for line in sys.stdin.read().splitlines():
    try:
        # Whole numbers as floats, so Python calculates in doubles as we do.
        text = re.sub(r"(?<![\w.])(\d+)(?![\w.])", r"\1.0", line.replace("^", "**"))
        print("value", repr(float(eval(text))))
    except ZeroDivisionError:
        print("div")
    except (ValueError, OverflowError, TypeError):
        print("invalid")
)PY";
    std::string input;
    // One expression per line, and the script prints one line for each, so replies are matched to
    // expressions by position alone.
    for (const std::string& expression : Expressions)
        input += expression + "\n";
    QProcess python;
    python.start("/usr/bin/python3", {"-c", kPrelude});
    // These checks are the EXPECT kind because the ASSERT kind returns without a value, which a
    // function returning a list can't do. If Python doesn't start, the list comes back empty and
    // the size check in expectAgreement() stops the test.
    EXPECT_TRUE(python.waitForStarted(30000));
    python.write(input.data(), static_cast<qint64>(input.size()));
    // The script reads its input to the end before it prints, so it would wait for ever if this
    // channel stayed open.
    python.closeWriteChannel();
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The output ends in a line break; skipping empty parts drops the empty piece after it, which
    // would otherwise make the count one too high.
    return QString::fromUtf8(python.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Compares each expression's value, or failure kind, with Python's.
void expectAgreement(const std::vector<std::string>& Expressions, int* Compared = nullptr)
{
    const QStringList python = evaluateWithPython(Expressions);
    // Has to be fatal: the loop below indexes the replies by expression, and a short list would be
    // read past its end.
    ASSERT_EQ(python.size(), static_cast<int>(Expressions.size()));
    int compared = 0;
    for (size_t i = 0; i < Expressions.size(); ++i) {
        const std::string& expression = Expressions[i];
        const QString theirs = python[static_cast<int>(i)];
        try {
            const double ours = TExpressionParser::Evaluate(expression);
            // A value where Python reports a failure ends the comparison at once, before the reply
            // is read as a number.
            ASSERT_TRUE(theirs.startsWith("value ")) << expression << ": ours " << ours << ", Python " << theirs.toStdString();
            // Skips the six characters of "value ".
            const double expected = theirs.mid(6).toDouble();
            // Our printed text must also read back as the same value to 15 digits.
            const double printed = std::stod(FormatCalculatorNumber(ours));
            // The tolerance is relative above 1 and absolute below it: 1e-6 for an expected
            // 1000000, but 1e-12 for 0.001. It leaves room for the rounding to 15 digits and for
            // small differences between two ways of calculating the same function.
            EXPECT_NEAR(ours, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << expression;
            EXPECT_NEAR(printed, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << expression;
            ++compared;
        } catch (const EExpressionError& error) {
            // The script never prints "parse", so an expression that our parser can't read always
            // counts as a disagreement.
            const char* kind = error.Kind() == TExpressionErrorKind::DivisionByZero ? "div"
                               : error.Kind() == TExpressionErrorKind::InvalidOperation ? "invalid"
                                                                                         : "parse";
            EXPECT_EQ(theirs.toStdString(), kind) << expression << ": " << error.what();
        }
    }
    // Reached only when no fatal check has fired, so after an early stop the caller's variable
    // keeps its old value.
    if (Compared)
        *Compared = compared;
}

// Covers grouping, signs and functions, and then a run of expressions that must fail, for which
// the kind is compared. "sin(pi)" is the sine of about 3.14 degrees on both sides, not of half a
// turn.
TEST(ExpressionParser, AgreesWithPythonOnTheseExpressions)
{
    expectAgreement({
        "1+2+3", "(1+4)/sin(90)", "2^10", "-2^2", "2^3^2", "2^-1", "1/3", "0.1+0.2", "7/2*3", "1-2-3", "2/3/4",
        "-3^2+4*-2", "(2+3)*(4-1)/5", "sin(30)+cos(60)", "tan(30)", "asin(0.5)", "acos(-1)", "atan(-1)",
        "sqrt(2)*sqrt(8)", "ln(10)", "log(2)", "exp(0.5)", "round(7.5)", "round(-0.5)", "trunc(3.9)", "frac(-3.25)",
        "floor(-0.1)", "ceil(-0.9)", "sign(0)", "min(-1,-2)", "max(2^3,3^2)", "mod(10,4)", "mod(-10,4)",
        "power(9,0.5)", "sinh(1)-cosh(1)", "tanh(0.5)", "abs(-2)^0.5", "pi/4", "sin(pi)", "cos(45)^2",
        "1/0", "3/(1-1)", "sqrt(-4)", "ln(-1)", "log(0)", "asin(1.5)", "mod(3,0)", "0^-2", "(-2)^0.5",
        "12345678*87654321", "2^0.5^2", "-(-(-1))", "1-(-2)^3",
    });
}

// Random expressions of small whole numbers, the four operators, powers
// with small exponents, parentheses and a few functions.
class TRandomExpressions {
public:
    // A fixed seed gives the same engine output on each run, so a failure can be reproduced.
    explicit TRandomExpressions(unsigned Seed) : engine_(Seed) {}
    // Builds one expression by calling itself for the operands. Depth is the current level, and
    // callers outside the class leave it at 0.
    std::string Next(int Depth = 0)
    {
        // From level 4 on, just the two plain numbers can be chosen, which ends the recursion and
        // keeps the nesting far below the parser's limit.
        const int choice = pick(Depth >= 4 ? 2 : 9);
        switch (choice) {
        case 0: return std::to_string(pick(21));
        case 1: return std::to_string(pick(100)) + "." + std::to_string(pick(100));
        // Operands are joined without parentheses, so the text need not group the way it was
        // built: "2 + 3" as the left side of "*4" becomes "2 + 3*4". Both readers then have to
        // apply precedence themselves. C++ leaves open which of the two Next() calls runs first,
        // so another compiler may produce other expressions from the same seed.
        case 2: return Next(Depth + 1) + " + " + Next(Depth + 1);
        case 3: return Next(Depth + 1) + "-" + Next(Depth + 1);
        case 4: return Next(Depth + 1) + "*" + Next(Depth + 1);
        case 5: return Next(Depth + 1) + "/" + Next(Depth + 1);
        // The exponent is a whole number from 0 to 3, so a negative base is still valid, and the
        // parentheses make the power apply to the entire inner expression.
        case 6: return "(" + Next(Depth + 1) + ")^" + std::to_string(pick(4));
        case 7: return "-(" + Next(Depth + 1) + ")";
        default: {
            static const char* functions[] = {"sqrt", "abs", "sin", "cos", "floor", "exp"};
            // The range must equal the number of names in the array above.
            const char* name = functions[pick(6)];
            // exp of a large value would overflow Python's float differently.
            if (std::string(name) == "exp")
                return "exp(" + std::to_string(pick(5)) + ")";
            // The argument may turn out negative, so sqrt can fail here; the comparison then
            // expects "invalid" from Python.
            return std::string(name) + "(" + Next(Depth + 1) + ")";
        }
        }
    }

private:
    // Gives 0 to Range - 1, both ends included, so Range must be at least 1: pick(21) can give 20
    // but not 21.
    int pick(int Range) { return std::uniform_int_distribution<int>(0, Range - 1)(engine_); }
    std::mt19937 engine_;
};

TEST(ExpressionParser, AgreesWithPythonOnRandomExpressions)
{
    TRandomExpressions random(7);
    std::vector<std::string> expressions;
    // They are collected first and compared in one go, so that a single Python process serves all
    // 2000.
    for (int i = 0; i < 2000; ++i)
        expressions.push_back(random.Next());
    // Starts at 0 and stays there if the comparison stops early, so the check at the end fails in
    // that case as well.
    int compared = 0;
    expectAgreement(expressions, &compared);
    // Most of them give a value (the rest divide by zero or take a root of
    // a negative number, and must fail the same way).
    EXPECT_GT(compared, 1000);
}

TEST(ExpressionParser, NumbersPrintWithFifteenDigitsAndAPoint)
{
    // The rows sit near the points where the notation changes. 100000000000000 has 15 digits and
    // is written out, while the 18-digit number is rounded and gets an exponent; 1e-7 shows that
    // an exponent has at least two digits. For 2/3 the last digit is rounded up to 7.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {6, "6"}, {-0.0, "0"}, {0.5, "0.5"}, {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {123456789012345678.0, "1.23456789012346e+17"}, {1e-7, "1e-07"}, {-1234.5, "-1234.5"},
        {100000000000000.0, "100000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCalculatorNumber(c.value), c.text) << c.value;
}

}  // namespace

// The calculator's expression parser (see expression_parser.h): a recursive
// descent over the text that calculates as it reads, so no tree is kept.
#include "tools/desktop/calculator/expression_parser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

// Deeper nesting than this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

using TUnary = double (*)(double);
using TBinary = double (*)(double, double);

// Errors in an expression leave through here, including those of the two helpers below. Being
// noreturn, it lets primary() end on a call to it without a return value.
[[noreturn]] void fail(TExpressionErrorKind Kind, const std::string& Message)
{
    throw EExpressionError(Kind, Message);
}

// Adds the prefix and the full stop, so a caller passes a bare clause such as "the sum is too
// large".
[[noreturn]] void invalidOperation(const std::string& Detail)
{
    fail(TExpressionErrorKind::InvalidOperation, "Invalid floating point operation: " + Detail + ".");
}

[[noreturn]] void divisionByZero()
{
    fail(TExpressionErrorKind::DivisionByZero, "Division by zero.");
}

// An angle in degrees brought into [0, 360), so that the quarter turns
// give exact answers (sin(180) is 0, not 1.2e-16).
double reducedDegrees(double Degrees)
{
    // fmod keeps the sign of its first argument: -90 stays -90 and needs the added turn to become
    // 270, while 720 becomes 0.
    double reduced = std::fmod(Degrees, 360.0);
    if (reduced < 0)
        reduced += 360.0;
    return reduced;
}

double sinDegrees(double x)
{
    const double r = reducedDegrees(x);
    // Comparing doubles with == is sound here because fmod is exact: a whole number of degrees
    // stays whole.
    if (r == 0 || r == 180)
        return 0;
    if (r == 90)
        return 1;
    if (r == 270)
        return -1;
    return std::sin(r * std::numbers::pi / 180.0);
}

double cosDegrees(double x)
{
    const double r = reducedDegrees(x);
    if (r == 90 || r == 270)
        return 0;
    if (r == 0)
        return 1;
    if (r == 180)
        return -1;
    return std::cos(r * std::numbers::pi / 180.0);
}

double tanDegrees(double x)
{
    const double r = reducedDegrees(x);
    // The message quotes x and not r, so tan(-90) complains about -90 degrees, not 270.
    if (r == 90 || r == 270)
        invalidOperation("the tangent of " + FormatCalculatorNumber(x) + " degrees is infinite");
    if (r == 0 || r == 180)
        return 0;
    return std::tan(r * std::numbers::pi / 180.0);
}

double inUnitRange(double x, const char* Name)
{
    // Outside this range std::asin and std::acos give NaN, which checked() would report without
    // naming the cause.
    if (x < -1 || x > 1)
        invalidOperation(std::string(Name) + " needs a value from -1 to 1");
    return x;
}

double asinDegrees(double x) { return std::asin(inUnitRange(x, "asin")) * 180.0 / std::numbers::pi; }
double acosDegrees(double x) { return std::acos(inUnitRange(x, "acos")) * 180.0 / std::numbers::pi; }
double atanDegrees(double x) { return std::atan(x) * 180.0 / std::numbers::pi; }

double squareRoot(double x)
{
    if (x < 0)
        invalidOperation("the square root of a negative number");
    return std::sqrt(x);
}

double naturalLog(double x)
{
    // Zero is refused along with the negatives: std::log(0) is minus infinity, which checked()
    // would report as a result that is too large.
    if (x <= 0)
        invalidOperation("the logarithm of a number that is not above 0");
    return std::log(x);
}

double logBase10(double x)
{
    if (x <= 0)
        invalidOperation("the logarithm of a number that is not above 0");
    return std::log10(x);
}

double roundHalfAway(double x) { return std::round(x); }
// The sign stays with the fraction: -3.25 gives -0.25.
double fraction(double x) { return x - std::trunc(x); }
double sign(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }
// std::min and std::max work on references; these wrappers take and return plain doubles, as
// TBinary requires.
double minimum(double x, double y) { return std::min(x, y); }
double maximum(double x, double y) { return std::max(x, y); }

double remainderOf(double x, double y)
{
    // fmod by zero gives NaN, which would surface as an invalid operation instead of a division by
    // zero. Otherwise the result takes the sign of x: mod(-7,3) is -1.
    if (y == 0)
        divisionByZero();
    return std::fmod(x, y);
}

// Serves both the ^ operator and the function "power", so the two refuse the same operands.
double power(double x, double y)
{
    // std::pow would answer infinity for 0^-1, and the caller would then call the result too
    // large.
    if (x == 0 && y < 0)
        divisionByZero();
    // The exponent is tested after its own rounding: 1/3*3 comes to exactly 1, so (-8)^(1/3*3) is
    // -8, while (-8)^(1/3) is refused.
    if (x < 0 && y != std::trunc(y))
        invalidOperation("a negative number to a fractional power");
    return std::pow(x, y);
}

// A row sets one of the two pointers and leaves the other null, in step with ArgumentCount.
// named() relies on this: it checks the count first, then calls whichever pointer is set.
struct TFunctionEntry {
    TParserFunction Function;
    TUnary Unary;
    TBinary Binary;
};

const std::vector<TFunctionEntry>& functionTable()
{
    // Built on the first call and never changed afterwards, so pointers to its rows stay valid.
    // Names must be in lower case, because named() lowers what it read before the lookup, and the
    // order of the rows is the order Functions() reports.
    static const std::vector<TFunctionEntry> table = {
        {{"sin", 1, "Sine of an angle in degrees"}, sinDegrees, nullptr},
        {{"cos", 1, "Cosine of an angle in degrees"}, cosDegrees, nullptr},
        {{"tan", 1, "Tangent of an angle in degrees"}, tanDegrees, nullptr},
        {{"asin", 1, "Angle in degrees whose sine is the value"}, asinDegrees, nullptr},
        {{"acos", 1, "Angle in degrees whose cosine is the value"}, acosDegrees, nullptr},
        {{"atan", 1, "Angle in degrees whose tangent is the value"}, atanDegrees, nullptr},
        {{"sinh", 1, "Hyperbolic sine"}, [](double x) { return std::sinh(x); }, nullptr},
        {{"cosh", 1, "Hyperbolic cosine"}, [](double x) { return std::cosh(x); }, nullptr},
        {{"tanh", 1, "Hyperbolic tangent"}, [](double x) { return std::tanh(x); }, nullptr},
        {{"sqrt", 1, "Square root"}, squareRoot, nullptr},
        {{"abs", 1, "Absolute value"}, [](double x) { return std::fabs(x); }, nullptr},
        {{"ln", 1, "Natural logarithm (base e)"}, naturalLog, nullptr},
        {{"log", 1, "Logarithm to base 10"}, logBase10, nullptr},
        {{"exp", 1, "e raised to the power of the value"}, [](double x) { return std::exp(x); }, nullptr},
        {{"round", 1, "Nearest whole number (halves away from zero)"}, roundHalfAway, nullptr},
        {{"trunc", 1, "Whole part, the fraction dropped"}, [](double x) { return std::trunc(x); }, nullptr},
        {{"frac", 1, "Fractional part"}, fraction, nullptr},
        {{"floor", 1, "Largest whole number not above the value"}, [](double x) { return std::floor(x); },
         nullptr},
        {{"ceil", 1, "Smallest whole number not below the value"}, [](double x) { return std::ceil(x); },
         nullptr},
        {{"sign", 1, "1, 0 or -1 by the sign of the value"}, sign, nullptr},
        {{"min", 2, "The smaller of two values"}, nullptr, minimum},
        {{"max", 2, "The larger of two values"}, nullptr, maximum},
        {{"mod", 2, "Remainder of the first value divided by the second"}, nullptr, remainderOf},
        {{"power", 2, "The first value raised to the power of the second"}, nullptr, power},
    };
    return table;
}

// Answers null for an unknown name. "pi" has no row; named() deals with it before it looks here.
const TFunctionEntry* findFunction(const std::string& Name)
{
    for (const TFunctionEntry& entry : functionTable())
        if (entry.Function.Name == Name)
            return &entry;
    return nullptr;
}

// Turns an offset from 0 into a position from 1: in "1+x" the x has offset 2 and is at position 3.
// Bytes are counted, so a character of several bytes moves later positions by more than one.
std::string positionText(size_t Position)
{
    return "position " + std::to_string(Position + 1);
}

// One pass over one text. The grammar methods share the cursor at_: each reads from there, leaves
// it just past what it used, and returns the value of that part. A failure throws out of the whole
// descent, so no method has to pass an error back.
class TCalculation {
public:
    explicit TCalculation(std::string_view Text) : text_(Text) {}

    double Run()
    {
        // Blanks go first so that a text of spaces counts as empty, not as one that ends where a
        // value is expected.
        skipSpaces();
        if (atEnd())
            fail(TExpressionErrorKind::Parse, "The expression is empty.");
        const double value = sum();
        skipSpaces();
        // sum() stops without complaint at the first character it can't use, so leftovers have to
        // be caught here: "2 3" yields 2 and then fails on the "3" at position 3.
        if (!atEnd()) {
            // A parenthesis that was opened is closed by the method that opened it, so one still
            // standing here has no partner.
            if (peek() == ')')
                fail(TExpressionErrorKind::Parse,
                     "A closing parenthesis without an opening one at " + positionText(at_) + ".");
            fail(TExpressionErrorKind::Parse, "Unexpected " + describe(at_) + " at " + positionText(at_) + ".");
        }
        return value;
    }

private:
    double sum()
    {
        // The running value is the left operand of the next step, which makes the operators group
        // to the left: 1-2-3 goes 1, -1, -4. A ")" or "," ends the loop and is left for the
        // caller.
        double value = product();
        for (;;) {
            skipSpaces();
            if (take('+'))
                value = checked(value + product(), "the sum is too large");
            else if (take('-'))
                value = checked(value - product(), "the difference is too large");
            else
                return value;
        }
    }

    double product()
    {
        double value = unary();
        for (;;) {
            skipSpaces();
            if (take('*')) {
                value = checked(value * unary(), "the product is too large");
            } else if (take('/')) {
                const double divisor = unary();
                // Tested before dividing, since the quotient would be infinity or NaN and get the
                // wrong error kind. A negative zero compares equal to 0 and is caught too.
                if (divisor == 0)
                    divisionByZero();
                value = checked(value / divisor, "the quotient is too large");
            } else {
                return value;
            }
        }
    }

    double unary()
    {
        // Must come before any recursion. The destructor gives the level back on return, so the
        // count follows the current nesting and not the length of the text.
        const TDepth depth(*this);
        skipSpaces();
        // The sign applies to a whole power: for -2^2 the inner call reads 2^2 as 4 and this
        // negates it to -4. Negating a finite value can't overflow, so there is no checked() here.
        if (take('-'))
            return -unary();
        if (take('+'))
            return unary();
        return powerOf();
    }

    double powerOf()
    {
        const double base = primary();
        skipSpaces();
        if (!take('^'))
            return base;
        // Reading the exponent through unary() allows a sign, as in 2^-1, and groups to the right:
        // in 2^3^2 it returns 9 for "3^2", giving 512.
        return checked(power(base, unary()), "the power is too large");
    }

    double primary()
    {
        skipSpaces();
        // Has to precede peek(), which does no bounds check.
        if (atEnd())
            fail(TExpressionErrorKind::Parse, "The expression ends where a value is expected.");
        const char c = peek();
        // The cast matters for bytes above 127: where char is signed they are negative, and the
        // cctype functions are undefined for such values.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '.')
            return number();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            return named();
        if (take('(')) {
            const double value = sum();
            closeParenthesis();
            return value;
        }
        fail(TExpressionErrorKind::Parse, "A value is expected at " + positionText(at_) + ", not " + describe(at_) + ".");
    }

    double number()
    {
        const size_t start = at_;
        // Takes digits and points in any number, so that "1.2.3" is quoted whole in the message;
        // from_chars below decides whether it is a number.
        while (!atEnd() && (std::isdigit(static_cast<unsigned char>(peek())) || peek() == '.'))
            ++at_;
        // The exponent is taken only if a digit follows the "e" and its optional sign. Otherwise
        // at_ stays before the "e", and "2e" fails as an unexpected "e" at position 2.
        if (!atEnd() && (peek() == 'e' || peek() == 'E')) {
            size_t exponent = at_ + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-'))
                ++exponent;
            if (exponent < text_.size() && std::isdigit(static_cast<unsigned char>(text_[exponent]))) {
                at_ = exponent;
                while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek())))
                    ++at_;
            }
        }
        double value = 0;
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        // from_chars ignores the locale and works on a pointer range, which suits a view that need
        // not end in a null character.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error == std::errc::result_out_of_range)
            invalidOperation("the number at " + positionText(start) + " is too large");
        // Conversion may stop early: of "1.2.3" it reads "1.2", so end falls short of last.
        if (error != std::errc() || end != last)
            fail(TExpressionErrorKind::Parse, "\"" + std::string(first, last) + "\" at " + positionText(start) +
                                                  " is not a number.");
        return value;
    }

    double named()
    {
        const size_t start = at_;
        while (!atEnd() && (std::isalnum(static_cast<unsigned char>(peek())) || peek() == '_'))
            ++at_;
        std::string name(text_.substr(start, at_ - start));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Returns before any parenthesis is looked for, so "2*pi(1)" leaves the "(" for Run() to
        // reject.
        if (name == "pi")
            return std::numbers::pi;
        skipSpaces();
        const TFunctionEntry* function = findFunction(name);
        // Quotes the name as it was typed, from text_; the messages further down use the
        // lower-case copy.
        if (!function)
            fail(TExpressionErrorKind::Parse,
                 "Unknown name \"" + std::string(text_.substr(start, name.size())) + "\" at " + positionText(start) + ".");
        if (!take('('))
            fail(TExpressionErrorKind::Parse, "\"" + name + "\" needs its argument in parentheses, as in " +
                                                  FunctionMenuText(function->Function) + ".");
        std::vector<double> arguments;
        skipSpaces();
        // An empty list is taken here, since sum() would fail on the ")". That way "max()" reaches
        // the count check and is told it has 0 arguments.
        if (!atEnd() && peek() == ')') {
            ++at_;
        } else {
            for (;;) {
                // Arguments are full sums, so calls can nest. A comma is consumed in this loop
                // alone; anywhere else it stops the parse.
                arguments.push_back(sum());
                skipSpaces();
                if (!take(','))
                    break;
            }
            closeParenthesis();
        }
        const int wanted = function->Function.ArgumentCount;
        // Guards the indexing below, which reads arguments[0] and, for a binary function,
        // arguments[1].
        if (static_cast<int>(arguments.size()) != wanted)
            fail(TExpressionErrorKind::Parse, "\"" + name + "\" takes " + std::to_string(wanted) +
                                                  (wanted == 1 ? " argument" : " arguments") + ", not " +
                                                  std::to_string(arguments.size()) + ".");
        const double value = function->Unary ? function->Unary(arguments[0])
                                              : function->Binary(arguments[0], arguments[1]);
        return checked(value, "the result of \"" + name + "\" is too large");
    }

    void closeParenthesis()
    {
        skipSpaces();
        if (take(')'))
            return;
        // Separates a text that ran out from a wrong character, and keeps describe() from indexing
        // past the end.
        if (atEnd())
            fail(TExpressionErrorKind::Parse, "A closing parenthesis is missing at the end.");
        fail(TExpressionErrorKind::Parse,
             "A closing parenthesis is expected at " + positionText(at_) + ", not " + describe(at_) + ".");
    }

    // Overflow to infinity, or a value that is not a number, is refused.
    static double checked(double Value, const std::string& Detail)
    {
        // Literals and the results of operations are held to finite values, so operands are finite
        // when they are combined. exp(1000), for example, stops here as infinity.
        if (std::isnan(Value))
            invalidOperation("the result is not a number");
        if (std::isinf(Value))
            invalidOperation(Detail);
        return Value;
    }

    // Position must lie inside the text. Control characters and bytes from 127 up are given by
    // number, unsigned, so the byte 0x80 reads as 128.
    std::string describe(size_t Position) const
    {
        const unsigned char c = static_cast<unsigned char>(text_[Position]);
        if (c < 32 || c >= 127)
            return "character " + std::to_string(c);
        return "\"" + std::string(1, static_cast<char>(c)) + "\"";
    }

    bool atEnd() const { return at_ >= text_.size(); }
    char peek() const { return text_[at_]; }
    // Moves the cursor only on a match, and answers false at the end of the text, so callers can
    // try one character after another.
    bool take(char c)
    {
        if (atEnd() || peek() != c)
            return false;
        ++at_;
        return true;
    }
    // Line breaks are not skipped; one between tokens is reported as character 10.
    void skipSpaces()
    {
        while (!atEnd() && (peek() == ' ' || peek() == '\t'))
            ++at_;
    }

    // Counts the nesting of the unary step, which every sub-expression
    // passes through.
    class TDepth {
    public:
        explicit TDepth(TCalculation& Calculation) : calculation_(Calculation)
        {
            // One level goes to the innermost value itself, so 199 nested parentheses pass and 200
            // do not. Signs and exponents use up levels as well.
            if (++calculation_.depth_ > kMaxDepth)
                fail(TExpressionErrorKind::Parse, "The expression is nested too deeply.");
        }
        ~TDepth() { --calculation_.depth_; }
        TDepth(const TDepth&) = delete;
        TDepth& operator=(const TDepth&) = delete;

    private:
        TCalculation& calculation_;
    };

    // A view, not a copy: the text must outlive the calculation.
    std::string_view text_;
    size_t at_ = 0;
    int depth_ = 0;
};

}  // namespace

const std::vector<TParserFunction>& TExpressionParser::Functions()
{
    // Copies the public half of the table once, on the first call; the reference stays valid for
    // the rest of the program.
    static const std::vector<TParserFunction> functions = [] {
        std::vector<TParserFunction> list;
        for (const TFunctionEntry& entry : functionTable())
            list.push_back(entry.Function);
        return list;
    }();
    return functions;
}

void TExpressionParser::ClearExpressions()
{
    // Indexes handed out earlier lose their meaning, as the next expression added gets 0 again.
    expressions_.clear();
}

int TExpressionParser::AddExpression(std::string Text)
{
    // The text is stored unchecked; a mistake in it shows when ExpressionValue() evaluates it.
    expressions_.push_back(std::move(Text));
    return static_cast<int>(expressions_.size()) - 1;
}

std::string TExpressionParser::ExpressionValue(int Index) const
{
    // The negative case is ruled out before the cast to size_t, which would turn -1 into a huge
    // index.
    if (Index < 0 || Index >= ExpressionCount())
        throw std::out_of_range("no expression " + std::to_string(Index));
    return FormatCalculatorNumber(Evaluate(expressions_[static_cast<size_t>(Index)]));
}

double TExpressionParser::Evaluate(std::string_view Text)
{
    return TCalculation(Text).Run();
}

std::string FormatCalculatorNumber(double Value)
{
    // Also true for negative zero, which to_chars would write as "-0".
    if (Value == 0)
        return "0";
    std::array<char, 64> buffer{};
    // Rounding to 15 digits hides the last bits of binary error, so 0.1+0.2 shows as 0.3. The text
    // is not null-terminated, hence the string made from two pointers below.
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value,
                                            std::chars_format::general, 15);
    if (error != std::errc())
        return "0";
    return std::string(buffer.data(), end);
}

std::string FunctionMenuText(const TParserFunction& Function, char Separator)
{
    // The max keeps a count of 0 from becoming -1 and then an enormous length in the cast.
    return Function.Name + "(" + std::string(static_cast<size_t>(std::max(0, Function.ArgumentCount - 1)), Separator) +
           ")";
}

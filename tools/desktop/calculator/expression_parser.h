// The Expression Calculator's parser: arithmetic on text such as
// "(1+4)/sin(90)" or "2^10 - sqrt(2)".
//
// Grammar, loosest binding first:
//   sum     := product (("+" | "-") product)*
//   product := unary (("*" | "/") unary)*
//   unary   := ("+" | "-") unary | power
//   power   := primary ("^" unary)?            (right to left: 2^3^2 is 2^9)
//   primary := number | "pi" | name "(" sum ("," sum)* ")" | "(" sum ")"
// so -2^2 is -4 and 2^-1 is 0.5. Numbers are written with "." whatever the
// locale ("1.5", ".5", "2e-3"); names ignore case; spaces and tabs may stand
// between any two tokens. Angles are in degrees: sin(90) is 1, and asin,
// acos and atan answer degrees, as a desk calculator does.
//
// Failures raise EExpressionError with one of three kinds: a parse error
// (the text is not an expression), a division by zero, or an invalid
// floating-point operation (a square root or logarithm outside its domain,
// a result too large to hold). Each message says what went wrong and,
// for parse errors, where. Plain C++, no Qt.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

enum class TExpressionErrorKind {
    Parse,
    DivisionByZero,
    InvalidOperation,
};

class EExpressionError : public std::runtime_error {
public:
    EExpressionError(TExpressionErrorKind Kind, const std::string& Message)
        : std::runtime_error(Message), kind_(Kind)
    {
    }
    TExpressionErrorKind Kind() const { return kind_; }

private:
    TExpressionErrorKind kind_;
};

// One function the parser knows.
struct TParserFunction {
    std::string Name;         // lower case, as the Insert menu shows it
    int ArgumentCount;        // exactly this many arguments
    std::string Description;  // what it calculates, for the menu's hints
};

class TExpressionParser {
public:
    // The functions, in the order the Insert menu lists them. The constant
    // "pi" is not among them.
    static const std::vector<TParserFunction>& Functions();

    // The expressions added so far are dropped.
    void ClearExpressions();
    // Adds an expression (8-bit text) and answers its index.
    int AddExpression(std::string Text);
    int ExpressionCount() const { return static_cast<int>(expressions_.size()); }
    // The value of the expression at Index, evaluated now, as text
    // (FormatCalculatorNumber). Throws EExpressionError; an Index out of
    // range throws std::out_of_range.
    std::string ExpressionValue(int Index) const;

    // The value of Text. Throws EExpressionError.
    static double Evaluate(std::string_view Text);

private:
    std::vector<std::string> expressions_;
};

// A value as the result field shows it: up to 15 significant digits, "."
// as the decimal point, an exponent for very large or small values
// ("1e+20"), no trailing zeros, and 0 never negative.
std::string FormatCalculatorNumber(double Value);

// The Insert menu's text of a function: its name, "(", one Separator per
// argument beyond the first, ")" ("min(,)").
std::string FunctionMenuText(const TParserFunction& Function, char Separator = ',');

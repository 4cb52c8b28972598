// The expression grammar, used by TRUVExpression only (and by tests of the
// subquery text rebuild). One parser object lives for one ParseCondition or
// ParseValue call: it reads the expression's lexer through the expression's
// parser services and remembers what a value expression gave at each token
// position, so backtracking between alternatives stays polynomial.
#pragma once

#include "engine/sql/lexer.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ruv {

class TRUVExprNode;
class TRUVExpression;

// A deep copy of a node tree.
std::unique_ptr<TRUVExprNode> CloneExprNode(const TRUVExprNode& node);

// The text of a subquery rebuilt from tokens: "SELECT" and every further
// token after one space (a dot, and a word right after a dot, without),
// backquoted names in backquotes with inner backquotes doubled, quoted
// literals in single quotes with inner quotes doubled, parameters as
// ":name". Lexed again it gives exactly the same tokens.
std::string RebuildSubqueryText(const std::vector<TToken>& tokens);

class TRUVExpressionParser {
public:
    explicit TRUVExpressionParser(TRUVExpression& expression);
    ~TRUVExpressionParser();
    TRUVExpressionParser(const TRUVExpressionParser&) = delete;
    TRUVExpressionParser& operator=(const TRUVExpressionParser&) = delete;

    // A search condition; raises when there is none.
    std::unique_ptr<TRUVExprNode> ParseConditionTree();
    // A value expression, or nullptr.
    std::unique_ptr<TRUVExprNode> ParseValueTree();

private:
    using NodePtr = std::unique_ptr<TRUVExprNode>;
    struct MemoEntry {
        bool found = false;
        NodePtr node;
        int32_t end = 0;
    };
    class DepthGuard;

    // Tokens.
    const TToken& Token() const;
    bool AtEnd() const;
    bool IsWord(uint16_t word) const;
    bool IsSymbol(const char* text) const;
    bool IsType(TTokenType type) const;
    bool IsName() const;
    void Advance();
    int32_t Save() const;
    void Restore(int32_t position);
    const TToken* PeekAt(int32_t offset) const;

    // Errors at the current token.
    [[noreturn]] void RaiseEnd() const;
    [[noreturn]] void RaiseTokenExpected(int32_t code, const char* expected) const;
    [[noreturn]] void RaiseArgumentExpected(int32_t code, const char* function) const;
    [[noreturn]] void RaiseBooleanExpected(int32_t code) const;
    [[noreturn]] void RaiseFound(int32_t code, const char* format) const;
    void Expect(TTokenType type, int32_t code, const char* expected);
    void CountTerm(int32_t terms) const;

    // Search conditions.
    NodePtr Condition();
    NodePtr AndTerm();
    NodePtr NotTerm();
    NodePtr TruthTest();
    NodePtr PrimaryCondition();
    NodePtr Predicate();
    NodePtr TruthLiteral();
    bool AtSubquery() const;
    enum class SubqueryKind { Scalar, In, Exists };
    // At "(" SELECT: the subquery node of that kind (operand: the IN
    // operand), or nullptr when its parentheses do not close.
    NodePtr Subquery(SubqueryKind kind, NodePtr operand, bool negated);

    // Value expressions.
    NodePtr Memoized(int kind, NodePtr (TRUVExpressionParser::*production)());
    NodePtr ValueExpression();
    NodePtr NumericExpressionUncached();
    NodePtr NumericExpression();
    NodePtr StringExpressionUncached();
    NodePtr StringExpression();
    NodePtr ValueExpressionUncached();
    NodePtr Term();
    NodePtr SignedFactor();
    NodePtr Primary();
    NodePtr StringTerm();
    NodePtr ArithmeticPrimary();
    NodePtr Literal();
    NodePtr ColumnReference();
    NodePtr Aggregate();
    NodePtr Cast();

    // Functions.
    NodePtr PositionFunction();
    NodePtr LengthFunction();
    NodePtr LastAutoincFunction();
    NodePtr IsNullFunction();
    NodePtr CaseFunction();
    NodePtr SubstringFunction();
    NodePtr ToStringFunction();
    NodePtr ToDateFunction();
    NodePtr DateFunction();
    NodePtr ToBlobFunction();

    std::string NameText(const TToken& token) const;

    TRUVExpression& expression_;
    int32_t depth_ = 0;
    int64_t copiedNodes_ = 0;
    int64_t copiedBytes_ = 0;
    std::map<std::pair<int, int32_t>, MemoEntry> memo_;
};

}  // namespace ruv

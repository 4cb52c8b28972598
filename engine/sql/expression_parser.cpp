// The recursive-descent grammar. Every production either returns a node or
// returns nothing and leaves the token cursor where it found it; it raises
// only where the text shows a construct was begun and cannot be completed.
// Alternatives are tried in order from a saved position.
//
// Chains (OR, AND, "+", "*" and "/", "||", IN lists) are built as one node
// with many children, so their length never deepens the recursion of
// parsing, evaluating or freeing; only nesting does, and MaxExpressionDepth
// bounds it.
#include "engine/sql/expression_parser.h"

#include "engine/sql/aggregate.h"
#include "engine/sql/expression.h"
#include "engine/sql/query_nodes.h"
#include "engine/sql/scalar_functions.h"
#include "engine/sql/sql_limits.h"
#include "base/errors/errors.h"
#include "base/codepage/codepage.h"

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace ruv {

namespace {

// Reserved-word numbers the grammar asks for.
struct Words {
    // Each member holds the number FindReservedWord gives for its word, looked up once when the
    // struct is built. IsWord and IsReservedWord compare tokens against these numbers, so the
    // grammar does no text search per token. The trailing underscore in FALSE_, NULL_ and TRUE_
    // keeps these names clear of the macros NULL, TRUE and FALSE that common headers define.
    uint16_t AND = FindReservedWord("AND"), AS = FindReservedWord("AS"), AVG = FindReservedWord("AVG"),
             BETWEEN = FindReservedWord("BETWEEN"), CAST = FindReservedWord("CAST"),
             COUNT = FindReservedWord("COUNT"), CURRENT_DATE = FindReservedWord("CURRENT_DATE"),
             CURRENT_TIME = FindReservedWord("CURRENT_TIME"), CURRENT_TIMESTAMP = FindReservedWord("CURRENT_TIMESTAMP"),
             DAY = FindReservedWord("DAY"), DAYNAME = FindReservedWord("DAYNAME"),
             DAYOFWEEK = FindReservedWord("DAYOFWEEK"), DISTINCT = FindReservedWord("DISTINCT"),
             EXISTS = FindReservedWord("EXISTS"), EXTRACT = FindReservedWord("EXTRACT"),
             FALSE_ = FindReservedWord("FALSE"), FOR = FindReservedWord("FOR"), FROM = FindReservedWord("FROM"),
             HEX = FindReservedWord("HEX"), HOUR = FindReservedWord("HOUR"), IN = FindReservedWord("IN"),
             IS = FindReservedWord("IS"), ISNULL = FindReservedWord("ISNULL"),
             LASTAUTOINC = FindReservedWord("LASTAUTOINC"), LENGTH = FindReservedWord("LENGTH"),
             LIKE = FindReservedWord("LIKE"), LOWER = FindReservedWord("LOWER"), LTRIM = FindReservedWord("LTRIM"),
             MAX = FindReservedWord("MAX"), MIME64 = FindReservedWord("MIME64"), MIN = FindReservedWord("MIN"),
             MINUTE = FindReservedWord("MINUTE"), MONTH = FindReservedWord("MONTH"),
             MONTHNAME = FindReservedWord("MONTHNAME"), MSECOND = FindReservedWord("MSECOND"),
             NOT = FindReservedWord("NOT"), NOW = FindReservedWord("NOW"), NULL_ = FindReservedWord("NULL"),
             OR = FindReservedWord("OR"), POS = FindReservedWord("POS"), POSITION = FindReservedWord("POSITION"),
             QUARTER = FindReservedWord("QUARTER"), RTRIM = FindReservedWord("RTRIM"),
             SECOND = FindReservedWord("SECOND"), SELECT = FindReservedWord("SELECT"),
             SUBSTRING = FindReservedWord("SUBSTRING"), SUM = FindReservedWord("SUM"),
             SYSDATE = FindReservedWord("SYSDATE"), TOBLOB = FindReservedWord("TOBLOB"),
             TODATE = FindReservedWord("TODATE"), TOSTRING = FindReservedWord("TOSTRING"),
             TRIM = FindReservedWord("TRIM"), TRUE_ = FindReservedWord("TRUE"), UNKNOWN = FindReservedWord("UNKNOWN"),
             UPPER = FindReservedWord("UPPER"), WEEKDAY = FindReservedWord("WEEKDAY"), YEAR = FindReservedWord("YEAR");
};

const Words& W()
{
    // A function-local static is built on the first call, and C++ makes that initialisation
    // thread-safe. The word lookups therefore run when the first expression is parsed and not
    // during static initialisation, where the order between source files is not fixed.
    static const Words words;
    return words;
}

// The date part functions and their operator codes.
uint8_t DatePartOperator(const TToken& token)
{
    const Words& w = W();
    // The word numbers are known at run time only, so this is a searched table and not a switch. A
    // new date part needs a row here, and then works both as a function of its own and inside
    // EXTRACT, because DateFunction asks this table in both cases.
    const std::pair<uint16_t, uint8_t> parts[] = {
        {w.YEAR, ExprOp::Year},       {w.QUARTER, ExprOp::Quarter},     {w.MONTH, ExprOp::Month},
        {w.DAY, ExprOp::Day},         {w.WEEKDAY, ExprOp::WeekDay},     {w.DAYOFWEEK, ExprOp::DayOfWeek},
        {w.DAYNAME, ExprOp::DayName}, {w.MONTHNAME, ExprOp::MonthName}, {w.HOUR, ExprOp::Hour},
        {w.MINUTE, ExprOp::Minute},   {w.SECOND, ExprOp::Second},       {w.MSECOND, ExprOp::MSecond}};
    for (const auto& [word, op] : parts)
        if (IsReservedWord(token, word))
            return op;
    // Zero means "not a date part". DateFunction tests for it before it consumes the token, so an
    // operator code used in the table must not be 0.
    return 0;
}

// A literal's text as a value: 8-bit text when every character has a
// Windows-1252 byte, wide text otherwise.
void SetLiteralText(TRUVVariant& value, const std::string& utf8)
{
    // The round trip decides the type: a character without a Windows-1252 byte does not come back
    // the same. 'é' is two bytes in UTF-8, becomes one byte and returns unchanged, so the literal
    // is stored as 8-bit text; 'Ω' has no such byte, the comparison fails and the literal becomes
    // wide text.
    const std::string ansi = utf8ToAnsi(utf8);
    if (isValidUtf8(utf8) && ansiToUtf8(ansi) == utf8)
        SetAnsiText(value, BaseType::VarAnsi, ansi);
    else
        SetWideText(value, BaseType::VarWide, utf8ToUtf16(utf8));
}

// Primary uses this to keep text constants out of arithmetic, and Literal to decide which
// parameters can be operands. BLOB values count as text in both places.
bool IsTextLike(const TRUVVariant& value) { return value.IsText() || value.IsBLOB(); }

void CountTree(const TRUVExprNode& node, int64_t& nodes, int64_t& bytes)
{
    // Adds to the caller's running totals and does not reset them. Memoized passes its parser-wide
    // counters, so the limits apply to everything remembered during one parse, not to a single
    // operand. A NULL value adds a node but no bytes.
    ++nodes;
    bytes += node.Value.IsNull() ? 0 : node.Value.DataSize;
    for (const TRUVExprNode* child : node.Children)
        CountTree(*child, nodes, bytes);
}

// A word that can name a column (no operator or other symbol), or a
// backquoted name.
bool IsNameToken(const TToken& token)
{
    // A backquoted name is accepted whatever its text is, which is how a column named like a
    // reserved word or starting with a digit can be written.
    if (token.TokenType == tktBracketedString)
        return true;
    // Operators such as "+" or "<=" arrive with the same token type as plain words (see IsSymbol),
    // so the type alone does not settle it and the first character has to be looked at.
    if (token.TokenType != tktString || token.Text.empty())
        return false;
    // The cast matters where char is signed: a byte of 0x80 or more, the start of a non-ASCII
    // UTF-8 character, would otherwise be negative and fail the last test, and a name such as
    // "Größe" could pass while "Änderung" did not.
    const unsigned char first = static_cast<unsigned char>(token.Text[0]);
    return (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first == '_' || first == '[' ||
           first == '$' || first == '#' || first == '@' || first >= 0x80;
}

}  // namespace

// --- copies and subquery texts ------------------------------------------------

std::unique_ptr<TRUVExprNode> CloneExprNode(const TRUVExprNode& node)
{
    // Each branch copies what is particular to its node kind and creates the node without
    // children; the common end of the function copies the operator, the flags and the children.
    // dynamic_cast also matches derived classes, so a kind derived from another one listed here
    // has to be tested before its base.
    std::unique_ptr<TRUVExprNode> copy;
    if (const auto* constant = dynamic_cast<const TRUVExprNodeConst*>(&node)) {
        auto* c = new TRUVExprNodeConst();
        // The parameter mark and name travel with the value, so a constant that came from a
        // parameter can still be recognised as one in the copy.
        c->Value.Assign(constant->Value, true);
        c->FromParameter = constant->FromParameter;
        c->ParameterName = constant->ParameterName;
        copy.reset(c);
    } else if (const auto* field = dynamic_cast<const TRUVExprNodeField*>(&node)) {
        // The binding is copied as plain pointers and numbers. A copy of a bound reference
        // therefore reads the same cursor, operator or record buffer as the original and must not
        // be used after that buffer is gone.
        auto* f = new TRUVExprNodeField(nullptr, field->TableName, field->FieldName);
        f->Cursor = field->Cursor;
        f->AO = field->AO;
        f->RecordBuffer = field->RecordBuffer;
        f->FieldNo = field->FieldNo;
        f->BufferOffset = field->BufferOffset;
        f->AdvancedType = field->AdvancedType;
        f->BaseType = field->BaseType;
        f->Size = field->Size;
        f->Precision = field->Precision;
        copy.reset(f);
    } else if (const auto* comparison = dynamic_cast<const TRUVExprNodeComparison*>(&node)) {
        copy.reset(new TRUVExprNodeComparison(node.Operator, nullptr, nullptr, comparison->NullCodes,
                                              node.CaseInsensitive, node.PartialCompare));
    } else if (dynamic_cast<const TRUVExprNodeBoolean*>(&node) != nullptr) {
        copy.reset(new TRUVExprNodeBoolean(node.Operator, node.CaseInsensitive, node.PartialCompare));
    } else if (dynamic_cast<const TRUVExprNodeIsNullFunction*>(&node) != nullptr) {
        copy.reset(new TRUVExprNodeIsNullFunction(nullptr, nullptr));
    } else if (const auto* arithmetic = dynamic_cast<const TRUVExprNodeArithmetic*>(&node)) {
        auto* a = new TRUVExprNodeArithmetic(node.Operator, node.CaseInsensitive, node.PartialCompare);
        // ChildOperators is filled for mixed "*" and "/" chains (see Term). Its entries belong to
        // the children by position, which holds in the copy because the children are added in
        // their old order.
        a->ChildOperators = arithmetic->ChildOperators;
        copy.reset(a);
    } else if (const auto* cast = dynamic_cast<const TRUVExprNodeCast*>(&node)) {
        copy.reset(new TRUVExprNodeCast(nullptr, cast->TargetType));
    } else if (dynamic_cast<const TRUVExprNodeStringFunction*>(&node) != nullptr) {
        copy.reset(new TRUVExprNodeStringFunction(node.Operator, node.CaseInsensitive, node.PartialCompare));
    } else if (const auto* date = dynamic_cast<const TRUVExprNodeDateFunction*>(&node)) {
        copy.reset(new TRUVExprNodeDateFunction(node.Operator, nullptr, date->FormatText));
    } else if (dynamic_cast<const TRUVExprNodeBLOBFunction*>(&node) != nullptr) {
        // The literal's text and format are not handed on; the copy takes the finished value from
        // the node instead.
        auto* b = new TRUVExprNodeBLOBFunction("", BlobTextBase64);
        b->Value.Assign(node.Value, true);
        copy.reset(b);
    } else if (const auto* aggregate = dynamic_cast<const TRUVExprNodeAggregated*>(&node)) {
        auto* a = new TRUVExprNodeAggregated(node.Operator);
        a->Distinct = aggregate->Distinct;
        copy.reset(a);
    } else if (const auto* subquery = dynamic_cast<const TRUVExprNodeSubQuery*>(&node)) {
        copy.reset(subquery->CloneEmpty());
    } else if (const auto* system = dynamic_cast<const TRUVExprNodeSystem*>(&node)) {
        copy.reset(new TRUVExprNodeSystem(system->Query, system->TableName, system->FieldName, system->InMemory));
    } else {
        // Memoized clones every value expression it parses successfully, so a new node kind that
        // can occur in one needs a branch above, or parsing it ends here.
        throw std::logic_error("expression node of an unknown kind");
    }
    // Set for all kinds, since several constructors above, such as those of constants and field
    // references, are not given the operator or the flags.
    copy->Operator = node.Operator;
    copy->CaseInsensitive = node.CaseInsensitive;
    copy->PartialCompare = node.PartialCompare;
    // The recursion follows the tree's nesting, not its length: a chain of 1000 terms is one node
    // with 1000 children and costs one extra level.
    for (const TRUVExprNode* child : node.Children)
        copy->AddChild(CloneExprNode(*child).release());
    return copy;
}

std::string RebuildSubqueryText(const std::vector<TToken>& tokens)
{
    // Doubles the delimiter inside the text so that the lexer reads the same token again: the
    // value it's becomes 'it''s', and a backquote within a name is doubled in the same way.
    auto quoted = [](const std::string& text, char delimiter) {
        std::string out(1, delimiter);
        for (char c : text) {
            out += c;
            if (c == delimiter)
                out += c;
        }
        return out + delimiter;
    };
    std::string text;
    const TToken* previous = nullptr;
    for (const TToken& token : tokens) {
        std::string piece;
        switch (token.TokenType) {
        case tktBracketedString: piece = quoted(token.Text, '`'); break;
        case tktQuotedString: piece = quoted(token.Text, '\''); break;
        // Parameters are written back by name, not by value. The subquery finds their values
        // through the Params pointer that Subquery puts into its context.
        case tktParameter: piece = ":" + token.Text; break;
        default: piece = token.Text; break;
        }
        // Tokens are separated by one blank except around the dot of a qualified name: T, ".", F
        // gives "T.F". After a number the dot keeps its blank, because "1." could be read as the
        // start of a decimal number. A backquoted name after a dot also gets a blank, as it is
        // neither a plain word nor a reserved word.
        bool glued = false;
        if (previous != nullptr) {
            const bool previousIsNumber = previous->TokenType == tktInt || previous->TokenType == tktFloat;
            const bool plainWord = token.TokenType == tktString || token.TokenType == tktReservedWord;
            glued = (token.TokenType == tktDot && !previousIsNumber) || (previous->TokenType == tktDot && plainWord);
        }
        if (previous != nullptr && !glued)
            text += ' ';
        text += piece;
        // Points into the caller's vector, which is not changed during the loop, so the pointer
        // stays valid for the next round.
        previous = &token;
    }
    return text;
}

// --- the parser ---------------------------------------------------------------

class TRUVExpressionParser::DepthGuard {
public:
    // Placed in every production that recurses through parentheses, function arguments or NOT. It
    // lives until the production returns, so the depth falls again on a normal return, on
    // backtracking and when an error is thrown further down.
    explicit DepthGuard(TRUVExpressionParser& parser) : parser_(parser)
    {
        // The level compared is this parser's own depth plus SubqueryDepthBase(), the same sum
        // that Subquery passes on, plus one, in the context of a subquery. Wrapping an expression
        // in subqueries therefore does not start the count afresh.
        if (++parser_.depth_ + SubqueryDepthBase() > MaxExpressionDepth) {
            // An exception in a constructor means the destructor does not run, so the increment
            // has to be taken back here by hand.
            --parser_.depth_;
            const TToken& token = parser_.Token();
            throw ERUVException::Fmt(30401, "Expression is nested too deeply at line %d, column %d (at most %d levels)",
                                     token.LineNo, token.ColumnNo, MaxExpressionDepth);
        }
    }
    ~DepthGuard() { --parser_.depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    TRUVExpressionParser& parser_;
};

TRUVExpressionParser::TRUVExpressionParser(TRUVExpression& expression) : expression_(expression) {}

TRUVExpressionParser::~TRUVExpressionParser() = default;

// A reference to the expression's current token, not a copy: the next Advance or Restore changes
// what it shows. Productions that need a token's text later copy it before they advance.
const TToken& TRUVExpressionParser::Token() const { return expression_.CurrentToken; }
bool TRUVExpressionParser::AtEnd() const { return Token().TokenType == tktNone; }
bool TRUVExpressionParser::IsWord(uint16_t word) const { return IsReservedWord(Token(), word); }
// Operators are plain string tokens compared as a whole, so "<" does not match a "<=" token. A
// quoted literal '+' has another token type and is not taken for an operator.
bool TRUVExpressionParser::IsSymbol(const char* text) const
{
    return Token().TokenType == tktString && Token().Text == text;
}
bool TRUVExpressionParser::IsType(TTokenType type) const { return Token().TokenType == type; }
void TRUVExpressionParser::Advance() { expression_.NextToken(); }
int32_t TRUVExpressionParser::Save() const { return expression_.SavePosition(); }
void TRUVExpressionParser::Restore(int32_t position) { expression_.RestorePosition(position); }

// Looks ahead without moving the cursor: offset 0 is the current token, 1 the next one. Returns
// nullptr outside the command, so callers must test the result before they read it. The pointer
// refers to the lexer's token list and stays usable while the parser advances.
const TToken* TRUVExpressionParser::PeekAt(int32_t offset) const
{
    const TSQLCommand& command = expression_.Lexer->Command;
    const int32_t index = command.CurrentToken + offset;
    if (index < 0 || index >= command.TokenCount || index >= int32_t(command.Tokens.size()))
        return nullptr;
    return &command.Tokens[size_t(index)];
}

bool TRUVExpressionParser::IsName() const { return IsNameToken(Token()); }

void TRUVExpressionParser::RaiseEnd() const
{
    throw ERUVException::Fmt(30063, "Unexpected end of SQL command found at line %d, column %d", Token().LineNo,
                             Token().ColumnNo);
}

// Always throws. Like the other Raise helpers it first checks for the end of the text, so input
// that breaks off reports 30063, whatever code the caller passed.
void TRUVExpressionParser::RaiseTokenExpected(int32_t code, const char* expected) const
{
    if (AtEnd())
        RaiseEnd();
    throw ERUVException::Fmt(code, "Token '%s' expected, but '%s' found at line %d, column %d", expected,
                             Token().Text.c_str(), Token().LineNo, Token().ColumnNo);
}

void TRUVExpressionParser::RaiseArgumentExpected(int32_t code, const char* function) const
{
    if (AtEnd())
        RaiseEnd();
    throw ERUVException::Fmt(code, "Argument expected for function '%s' at line %d, column %d", function,
                             Token().LineNo, Token().ColumnNo);
}

void TRUVExpressionParser::RaiseBooleanExpected(int32_t code) const
{
    RaiseFound(code, "Boolean expression expected, but '%s' found at line %d, column %d");
}

// The format must take the token text, the line and the column in this order (%s, %d, %d), since
// the arguments are fixed here and the compiler cannot check them against the callers' texts.
void TRUVExpressionParser::RaiseFound(int32_t code, const char* format) const
{
    if (AtEnd())
        RaiseEnd();
    throw ERUVException::Fmt(code, format, Token().Text.c_str(), Token().LineNo, Token().ColumnNo);
}

// Used where the construct is already certain: a missing token raises and does not backtrack.
// Productions that may still turn out to be something else test with IsType and restore the
// position.
void TRUVExpressionParser::Expect(TTokenType type, int32_t code, const char* expected)
{
    if (!IsType(type))
        RaiseTokenExpected(code, expected);
    Advance();
}

// The count includes the first operand, so a chain of exactly MaxChainTerms terms is still
// accepted and the next one raises. Callers count a term after parsing it and before adding it to
// the node.
void TRUVExpressionParser::CountTerm(int32_t terms) const
{
    if (terms > MaxChainTerms)
        throw ERUVException::Fmt(30402, "Too many terms in one list or chain at line %d, column %d (at most %d)",
                                 Token().LineNo, Token().ColumnNo, MaxChainTerms);
}

// Converts a table or column name to Windows-1252 with the same round-trip test as SetLiteralText.
// A name has no wide form to fall back to, so here a difference raises 30405.
std::string TRUVExpressionParser::NameText(const TToken& token) const
{
    const std::string ansi = utf8ToAnsi(token.Text);
    if (!isValidUtf8(token.Text) || ansiToUtf8(ansi) != token.Text)
        throw ERUVException::Fmt(30405, "Name '%s' has characters outside Windows-1252 at line %d, column %d",
                                 token.Text.c_str(), token.LineNo, token.ColumnNo);
    return ansi;
}

std::unique_ptr<TRUVExprNode> TRUVExpressionParser::ParseConditionTree()
{
    // Condition returning nothing means that no condition starts here, and this is the place that
    // turns it into an error. Tokens after a complete condition are left for the caller.
    NodePtr root = Condition();
    if (!root)
        RaiseBooleanExpected(30066);
    return root;
}

std::unique_ptr<TRUVExprNode> TRUVExpressionParser::ParseValueTree() { return ValueExpression(); }

// --- search conditions ----------------------------------------------------------

TRUVExpressionParser::NodePtr TRUVExpressionParser::Condition()
{
    // OR binds weakest because its operands are whole AND terms: A = 1 OR B = 2 AND C = 3 becomes
    // Or(A = 1, And(B = 2, C = 3)). A condition without OR is returned as it is, with no node
    // around it.
    NodePtr first = AndTerm();
    if (!first || !IsWord(W().OR))
        return first;
    auto orNode = std::make_unique<TRUVExprNodeBoolean>(ExprOp::Or, false, false);
    orNode->AddChild(first.release());
    int32_t terms = 1;
    while (IsWord(W().OR)) {
        Advance();
        NodePtr term = AndTerm();
        // After OR there is no other reading of the text, so a missing operand raises here and
        // does not send the caller back.
        if (!term)
            RaiseBooleanExpected(30070);
        CountTerm(++terms);
        orNode->AddChild(term.release());
    }
    return orNode;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::AndTerm()
{
    NodePtr first = NotTerm();
    if (!first || !IsWord(W().AND))
        return first;
    // Builds one node for the whole chain: A = 1 AND B = 2 AND C = 3 has three children. An AND in
    // parentheses is still a child node of its own at this point.
    auto andNode = std::make_unique<TRUVExprNodeBoolean>(ExprOp::And, false, false);
    andNode->AddChild(first.release());
    int32_t terms = 1;
    while (IsWord(W().AND)) {
        Advance();
        NodePtr term = NotTerm();
        if (!term)
            RaiseBooleanExpected(30069);
        CountTerm(++terms);
        andNode->AddChild(term.release());
    }
    return andNode;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::NotTerm()
{
    // NOT EXISTS becomes a single negated subquery node and not a NOT around an EXISTS, so this
    // pair is tried first. When it does not apply, the position goes back before the NOT and the
    // word is read again as an ordinary negation.
    const int32_t start = Save();
    bool negated = false;
    if (IsWord(W().NOT)) {
        negated = true;
        Advance();
    }
    if (IsWord(W().EXISTS)) {
        Advance();
        if (AtSubquery())
            if (NodePtr exists = Subquery(SubqueryKind::Exists, nullptr, negated))
                return exists;
    }
    Restore(start);
    if (IsWord(W().NOT)) {
        // NOT adds a level to the tree, so it counts toward the depth limit just as a parenthesis
        // does.
        DepthGuard guard(*this);
        Advance();
        // NOT covers the whole truth test, including a following IS: NOT A = 1 IS UNKNOWN negates
        // the result of the IS test.
        NodePtr test = TruthTest();
        if (!test)
            RaiseBooleanExpected(30068);
        return std::make_unique<TRUVExprNodeBoolean>(ExprOp::Not, false, false, test.release());
    }
    return TruthTest();
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::TruthTest()
{
    if (IsWord(W().ISNULL))
        return IsNullFunction();
    // Predicate has already tried "value IS [NOT] NULL" by itself. An IS still standing here
    // therefore applies to a finished condition, and just TRUE, FALSE or UNKNOWN may follow it.
    NodePtr node = PrimaryCondition();
    if (!node || !IsWord(W().IS))
        return node;
    Advance();
    bool negated = false;
    if (IsWord(W().NOT)) {
        negated = true;
        Advance();
    }
    // Moves the condition into a new parent node, which leaves the local pointer empty, so it may
    // run once per call. Each branch below either wraps the node or returns it.
    auto wrap = [&](uint8_t op) -> NodePtr {
        return std::make_unique<TRUVExprNodeBoolean>(op, false, false, node.release());
    };
    if (IsWord(W().TRUE_)) {
        Advance();
        return negated ? wrap(ExprOp::Not) : std::move(node);
    }
    if (IsWord(W().FALSE_)) {
        Advance();
        return negated ? std::move(node) : wrap(ExprOp::Not);
    }
    if (IsWord(W().UNKNOWN)) {
        Advance();
        // A condition is unknown when its value is NULL, so UNKNOWN uses the same operators as the
        // NULL test of a value.
        return wrap(negated ? ExprOp::IsNotNull : ExprOp::IsNull);
    }
    RaiseTokenExpected(30067, "TRUE, FALSE or UNKNOWN");
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::PrimaryCondition()
{
    if (!IsType(tktLeftParenthesis))
        return Predicate();
    // Condition is entered again for the inner text, so each pair of parentheses counts one level.
    // The guard stands before the recursion, which makes deep input raise 30401 before it can
    // exhaust the stack.
    DepthGuard guard(*this);
    Advance();
    NodePtr condition = Condition();
    if (!condition)
        RaiseBooleanExpected(30066);
    Advance();  // the closing parenthesis, taken as it stands
    return condition;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::TruthLiteral()
{
    bool truth;
    if (IsWord(W().TRUE_) || IsWord(W().FALSE_)) {
        // A parameter holding a Boolean can stand for a whole condition. One that is NULL or has
        // another type is left alone here and is read as an operand by Literal or
        // ValueExpressionUncached.
        truth = IsWord(W().TRUE_);
    } else if (IsType(tktParameter) && Token().Value != nullptr && Token().Value->DataType == BaseType::Boolean) {
        auto constant = std::make_unique<TRUVExprNodeConst>();
        // The parameter's value is copied into the node with its name, and this must happen before
        // Advance, which replaces the current token.
        constant->Value.Assign(*Token().Value, true);
        constant->FromParameter = true;
        constant->ParameterName = Token().Text;
        Advance();
        return constant;
    } else {
        return nullptr;
    }
    Advance();
    auto constant = std::make_unique<TRUVExprNodeConst>();
    SetBooleanValue(constant->Value, truth);
    return constant;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Predicate()
{
    // Each alternative below starts again from this position and asks for the left operand anew.
    // That is cheap, because Memoized hands out a copy of the first result and moves the cursor
    // behind it.
    const int32_t start = Save();
    if (NodePtr literal = TruthLiteral())
        return literal;

    // Comparison.
    if (NodePtr left = ValueExpression()) {
        static const std::pair<const char*, uint8_t> operators[] = {
            {"<", ExprOp::Less},     {">", ExprOp::Greater},         {"=", ExprOp::Equal},
            {"<>", ExprOp::NotEqual}, {"<=", ExprOp::LessOrEqual}, {">=", ExprOp::GreaterOrEqual}};
        // The lexer delivers "<=" and "<>" as single tokens, so at most one row matches. If it
        // stays 0, the value is not followed by a comparison and the other predicates are tried.
        uint8_t op = 0;
        for (const auto& [text, code] : operators)
            if (IsSymbol(text))
                op = code;
        if (op != 0) {
            Advance();
            if (NodePtr right = ValueExpression()) {
                bool partial = false;
                // With partial compare on, a comparison is partial just when a text constant ends
                // in "*": Name = 'Sm*' compares with 'Sm' partially, while Name = 'Smith' stays
                // exact. One star is removed, so 'a**' leaves 'a*'. The nodes changed here belong
                // to this comparison; the remembered operands are separate copies and keep their
                // star.
                if (expression_.PartialCompare) {
                    for (TRUVExprNode* operand : {left.get(), right.get()}) {
                        auto* constant = dynamic_cast<TRUVExprNodeConst*>(operand);
                        if (constant == nullptr || constant->Value.IsNull() || !constant->Value.IsText())
                            continue;
                        // The text is written back with its own type, so removing the star does
                        // not change how the constant is typed for the comparison.
                        const TRUVBaseFieldType type = constant->Value.DataType;
                        if (constant->Value.IsWide()) {
                            std::u16string text = constant->Value.GetAsWideString();
                            if (!text.empty() && text.back() == u'*') {
                                text.pop_back();
                                SetWideText(constant->Value, type, text);
                                partial = true;
                            }
                        } else {
                            std::string text = constant->Value.GetAsString();
                            if (!text.empty() && text.back() == '*') {
                                text.pop_back();
                                SetAnsiText(constant->Value, type, text);
                                partial = true;
                            }
                        }
                    }
                }
                return std::make_unique<TRUVExprNodeComparison>(op, left.release(), right.release(),
                                                                expression_.NullSemantics,
                                                                expression_.CaseInsensitive, partial);
            }
        }
    }
    // Also reached when a comparison operator was found but no operand follows it. No error is
    // raised here; when the remaining alternatives fail as well, the caller reports the missing
    // condition.
    Restore(start);

    // [NOT] LIKE, IS [NOT] NULL, [NOT] BETWEEN, [NOT] IN.
    auto negation = [this] {
        if (!IsWord(W().NOT))
            return false;
        Advance();
        return true;
    };
    if (NodePtr value = ValueExpression()) {
        // The NOT belongs to the predicate and selects its operator: A NOT LIKE 'x%' becomes one
        // NotLike node. If no LIKE follows, the restore below gives the NOT back to the next
        // alternative.
        const bool negated = negation();
        if (IsWord(W().LIKE)) {
            Advance();
            if (NodePtr pattern = ValueExpression())
                return std::make_unique<TRUVExprNodeBoolean>(negated ? ExprOp::NotLike : ExprOp::Like,
                                                             expression_.CaseInsensitive, expression_.PartialCompare,
                                                             value.release(), pattern.release());
        }
    }
    Restore(start);
    if (NodePtr value = ValueExpression()) {
        if (IsWord(W().IS)) {
            Advance();
            const bool negated = negation();
            if (IsWord(W().NULL_)) {
                Advance();
                return std::make_unique<TRUVExprNodeBoolean>(negated ? ExprOp::IsNotNull : ExprOp::IsNull, false,
                                                             false, value.release());
            }
        }
    }
    Restore(start);
    if (NodePtr value = ValueExpression()) {
        const bool negated = negation();
        if (IsWord(W().BETWEEN)) {
            Advance();
            // The AND between the bounds is consumed here. Value expressions do not read AND, so
            // in X BETWEEN 1 AND 5 AND Y = 2 the low bound stops at 1, the high bound at 5, and
            // the second AND is left for AndTerm.
            if (NodePtr low = ValueExpression(); low && IsWord(W().AND)) {
                Advance();
                if (NodePtr high = ValueExpression())
                    return std::make_unique<TRUVExprNodeBoolean>(negated ? ExprOp::NotBetween : ExprOp::Between,
                                                                 false, false, value.release(), low.release(),
                                                                 high.release());
            }
        }
    }
    Restore(start);
    if (NodePtr value = ValueExpression()) {
        const bool negated = negation();
        if (IsWord(W().IN)) {
            Advance();
            if (AtSubquery()) {
                // Subquery takes ownership of the tested value even when it returns nothing. The
                // value is gone then, so the predicate gives up at once.
                if (NodePtr in = Subquery(SubqueryKind::In, std::move(value), negated))
                    return in;
                Restore(start);
                return nullptr;
            }
            if (IsType(tktLeftParenthesis)) {
                DepthGuard guard(*this);
                Advance();
                // The first child is the tested value and the list items follow it: A IN (1, 2)
                // has the children A, 1, 2. Code that walks the list has to start at the second
                // child.
                auto in = std::make_unique<TRUVExprNodeBoolean>(negated ? ExprOp::NotIn : ExprOp::In, false, false,
                                                                value.release());
                int32_t items = 0;
                // Set when the closing parenthesis has been read after an item. For an empty list
                // no item is found at ")", so it stays false, the node is dropped and the
                // predicate fails.
                bool complete = false;
                while (NodePtr item = ValueExpression()) {
                    CountTerm(++items);
                    in->AddChild(item.release());
                    if (IsType(tktComma))
                        Advance();
                    if (IsType(tktRightParenthesis)) {
                        Advance();
                        complete = true;
                        break;
                    }
                }
                if (complete)
                    return in;
            }
        }
    }
    Restore(start);
    // [NOT] EXISTS is handled with NOT before it (NotTerm); here without.
    if (IsWord(W().EXISTS)) {
        Advance();
        if (AtSubquery())
            if (NodePtr exists = Subquery(SubqueryKind::Exists, nullptr, false))
                return exists;
    }
    Restore(start);
    return nullptr;
}

// Looks one token ahead and consumes nothing. SELECT must follow the parenthesis directly; extra
// parentheses around a scalar subquery are peeled off first by ArithmeticPrimary.
bool TRUVExpressionParser::AtSubquery() const
{
    const TToken* next = PeekAt(1);
    return IsType(tktLeftParenthesis) && next != nullptr && IsReservedWord(*next, W().SELECT);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Subquery(SubqueryKind kind, NodePtr operand, bool negated)
{
    // The tokens up to the parenthesis that closes the first one; when they
    // end before it there is no subquery.
    std::vector<TToken> tokens;
    // The search starts behind the opening parenthesis, which is already counted. Inner
    // parentheses raise and lower the count, and the one that brings it to 0 ends the text and is
    // not collected. Nothing is consumed during the search, so returning nullptr leaves the cursor
    // in place.
    int32_t open = 1;
    int32_t offset = 1;
    for (;; ++offset) {
        const TToken* token = PeekAt(offset);
        if (token == nullptr)
            return nullptr;
        if (token->TokenType == tktLeftParenthesis)
            ++open;
        else if (token->TokenType == tktRightParenthesis && --open == 0)
            break;
        tokens.push_back(*token);
    }
    // Checked after the closing parenthesis was found, so text that breaks off inside the subquery
    // is treated as no subquery and does not raise 30403.
    if (expression_.Query == nullptr) {
        const TToken& at = Token();
        throw ERUVException::Fmt(30403, "A subquery is not possible here at line %d, column %d", at.LineNo,
                                 at.ColumnNo);
    }
    TRUVSubqueryContext context;
    context.Query = expression_.Query;
    context.Params = expression_.Params;
    // One level more than this parser has reached, so the expressions inside the subquery continue
    // the count of the statement around it.
    context.Depth = depth_ + SubqueryDepthBase() + 1;
    if (context.Depth > MaxExpressionDepth) {
        const TToken& at = Token();
        throw ERUVException::Fmt(30401, "Expression is nested too deeply at line %d, column %d (at most %d levels)",
                                 at.LineNo, at.ColumnNo, MaxExpressionDepth);
    }
    std::string text = RebuildSubqueryText(tokens);
    // Steps over both parentheses and everything between them. In ( SELECT F FROM T ) the closing
    // one is at offset 5, four tokens were collected and six steps are made.
    for (int32_t i = 0; i <= offset; ++i)
        Advance();
    switch (kind) {
    case SubqueryKind::In:
        return std::make_unique<TRUVExprNodeSubQueryIN>(std::move(text), context, operand.release(), negated);
    case SubqueryKind::Exists:
        return std::make_unique<TRUVExprNodeSubQueryExists>(std::move(text), context, negated);
    default:
        return std::make_unique<TRUVExprNodeSubQuery>(std::move(text), context);
    }
}

// --- value expressions ------------------------------------------------------------

TRUVExpressionParser::NodePtr TRUVExpressionParser::Memoized(int kind, NodePtr (TRUVExpressionParser::*production)())
{
    // Remembers what a production gave at a token position, failure included. The kind is part of
    // the key because the same position can give different results: at 'a' a numeric expression
    // fails while a string expression succeeds. Without this, nested parentheses would be parsed
    // again for every alternative at every level, and the time would grow exponentially with the
    // depth.
    const int32_t start = Save();
    const auto key = std::make_pair(kind, start);
    auto found = memo_.find(key);
    if (found != memo_.end()) {
        // A failure is remembered too. The cursor is still at the start then, so there is nothing
        // to restore.
        if (!found->second.found)
            return nullptr;
        Restore(found->second.end);
        // Callers own and may change the node they get, so each one receives a copy and the
        // remembered tree stays as it was parsed.
        return CloneExprNode(*found->second.node);
    }
    NodePtr result = (this->*production)();
    MemoEntry entry;
    if (result) {
        // An inner operand is remembered once by itself and again as part of each larger
        // expression around it, so the copies can take far more memory than the text. The totals
        // bound that across the whole parse.
        CountTree(*result, copiedNodes_, copiedBytes_);
        if (copiedNodes_ > MaxParseCopyNodes || copiedBytes_ > MaxParseCopyBytes)
            throw ERUVException::Fmt(30406, "Expression is too large to parse at line %d, column %d",
                                     Token().LineNo, Token().ColumnNo);
        entry.found = true;
        entry.node = CloneExprNode(*result);
        // The position behind the expression, which a later hit jumps to. It must be saved before
        // anything else advances.
        entry.end = Save();
    } else {
        Restore(start);
    }
    memo_.emplace(key, std::move(entry));
    return result;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ValueExpression()
{
    return Memoized(0, &TRUVExpressionParser::ValueExpressionUncached);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::NumericExpression()
{
    return Memoized(1, &TRUVExpressionParser::NumericExpressionUncached);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::StringExpression()
{
    return Memoized(2, &TRUVExpressionParser::StringExpressionUncached);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ValueExpressionUncached()
{
    // The order decides the meaning of "+". For A + B the numeric reading succeeds and gives a
    // sum; for A + 'x' it fails at the text constant, and the string reading gives a
    // concatenation. With strings tried first, A + B would be a concatenation.
    if (NodePtr numeric = NumericExpression())
        return numeric;
    if (NodePtr text = StringExpression())
        return text;
    if (NodePtr blob = ToBlobFunction())
        return blob;
    if (NodePtr date = DateFunction())
        return date;
    // Literal rejects date and time parameters, which keeps them out of the arithmetic and string
    // productions; they are accepted here as a complete value.
    if (IsType(tktParameter) && Token().Value != nullptr && Token().Value->IsDateTime()) {
        auto constant = std::make_unique<TRUVExprNodeConst>();
        constant->Value.Assign(*Token().Value, true);
        constant->FromParameter = true;
        constant->ParameterName = Token().Text;
        Advance();
        return constant;
    }
    if (NodePtr literal = TruthLiteral())
        return literal;
    if (IsWord(W().NULL_)) {
        Advance();
        auto constant = std::make_unique<TRUVExprNodeConst>();
        // The word NULL has no type of its own; its constant is a NULL of type Int32.
        constant->Value.Clear(BaseType::Int32);
        return constant;
    }
    return nullptr;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::NumericExpressionUncached()
{
    const int32_t start = Save();
    NodePtr result = Term();
    if (!result) {
        Restore(start);
        return nullptr;
    }
    if (IsSymbol("+") || IsSymbol("-")) {
        // A sum is one Add node, and a subtracted term enters it negated: 10 - 3 + 2 becomes
        // Add(10, Negate(3), 2), that is 10 + (-3) + 2 = 9. This keeps left-to-right subtraction
        // right without an operator per child.
        auto sum = std::make_unique<TRUVExprNodeArithmetic>(ExprOp::Add, false, false, result.release());
        int32_t terms = 1;
        while (IsSymbol("+") || IsSymbol("-")) {
            const bool negative = IsSymbol("-");
            Advance();
            NodePtr term = Term();
            // Gives up the whole sum and not just the last term, so that StringExpression can read
            // the text from its start, as in Name + 'x'. Term does not restore the position itself
            // when a later factor is missing; this restore and the one above do it.
            if (!term) {
                Restore(start);
                return nullptr;
            }
            CountTerm(++terms);
            if (negative)
                term = std::make_unique<TRUVExprNodeArithmetic>(ExprOp::Negate, false, false, term.release());
            sum->AddChild(term.release());
        }
        result = std::move(sum);
    }
    // A "||" behind the operand shows that it is the first part of a concatenation. For A || B
    // this production has read A, steps back and leaves all of it to StringExpression.
    if (IsSymbol("||")) {
        Restore(start);
        return nullptr;
    }
    return result;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Term()
{
    NodePtr first = SignedFactor();
    if (!first || !(IsSymbol("*") || IsSymbol("/")))
        return first;
    auto chain = std::make_unique<TRUVExprNodeArithmetic>(IsSymbol("*") ? ExprOp::Multiply : ExprOp::Divide, false,
                                                          false, first.release());
    // Holds one operator per factor after the first, so it is one shorter than the list of
    // children.
    std::vector<uint8_t> operators;
    int32_t terms = 1;
    while (IsSymbol("*") || IsSymbol("/")) {
        operators.push_back(IsSymbol("*") ? ExprOp::Multiply : ExprOp::Divide);
        Advance();
        NodePtr factor = SignedFactor();
        if (!factor)
            return nullptr;
        CountTerm(++terms);
        chain->AddChild(factor.release());
    }
    // One operator throughout: a plain product or quotient; mixed: one node
    // that applies each operator in turn, as the left-nested binary nodes of
    // the grammar would.
    bool mixed = false;
    // In 8 / 2 / 2 all operators are equal and the node's own operator is enough. In 8 / 2 * 3 the
    // list Divide, Multiply is kept and is applied from the left: 8 / 2 = 4, then 4 * 3 = 12.
    for (uint8_t op : operators)
        mixed = mixed || op != operators.front();
    if (mixed)
        chain->ChildOperators = std::move(operators);
    return chain;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::SignedFactor()
{
    const int32_t start = Save();
    bool negative = false;
    // Takes one sign and binds it to the factor directly behind it, so -A * B is
    // Multiply(Negate(A), B). A plus sign is consumed and leaves no node.
    if (IsSymbol("+") || IsSymbol("-")) {
        negative = IsSymbol("-");
        Advance();
    }
    NodePtr primary = Primary();
    if (!primary) {
        Restore(start);
        return nullptr;
    }
    if (negative)
        primary = std::make_unique<TRUVExprNodeArithmetic>(ExprOp::Negate, false, false, primary.release());
    return primary;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Primary()
{
    const int32_t start = Save();
    NodePtr primary = ArithmeticPrimary();
    if (!primary) {
        const Words& w = W();
        if (IsWord(w.POS) || IsWord(w.POSITION))
            primary = PositionFunction();
        else if (IsWord(w.LENGTH))
            primary = LengthFunction();
        else if (IsWord(w.LASTAUTOINC))
            primary = LastAutoincFunction();
        else if (IsWord(w.ISNULL))
            primary = IsNullFunction();
    }
    // A text constant is no number, and refusing it here is what sends 'a' + 'b' to the string
    // reading. It also catches a constant in parentheses, because ArithmeticPrimary returns the
    // inner node itself. Column references pass, as their type is not looked at here.
    if (auto* constant = dynamic_cast<TRUVExprNodeConst*>(primary.get()); constant && IsTextLike(constant->Value)) {
        Restore(start);
        return nullptr;
    }
    return primary;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::StringTerm()
{
    // Numbers, columns, scalar subqueries and parenthesised values can be parts of a concatenation
    // too, so the shared operands are tried before the string functions.
    if (NodePtr primary = ArithmeticPrimary())
        return primary;
    const Words& w = W();
    if (IsWord(w.UPPER) || IsWord(w.LOWER) || IsWord(w.TRIM) || IsWord(w.LTRIM) || IsWord(w.RTRIM))
        return CaseFunction();
    if (IsWord(w.SUBSTRING))
        return SubstringFunction();
    if (IsWord(w.TOSTRING))
        return ToStringFunction();
    return nullptr;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::StringExpressionUncached()
{
    const int32_t start = Save();
    NodePtr first = StringTerm();
    if (!first) {
        Restore(start);
        return nullptr;
    }
    // Created when a second part turns up; a single operand is returned without a node around it.
    std::unique_ptr<TRUVExprNodeStringFunction> concat;
    int32_t terms = 1;
    while (IsSymbol("||") || IsSymbol("+")) {
        const int32_t before = Save();
        Advance();
        NodePtr term = StringTerm();
        if (!term) {
            // Unlike a sum, a concatenation keeps what it has: the operator without a usable
            // operand is given back, and the parts read so far are the result.
            Restore(before);
            break;
        }
        CountTerm(++terms);
        if (!concat)
            concat = std::make_unique<TRUVExprNodeStringFunction>(ExprOp::Concat, false, false, first.release());
        concat->AddChild(term.release());
    }
    if (concat)
        return concat;
    return first;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ArithmeticPrimary()
{
    const int32_t start = Save();
    // The order matters. Columns come before aggregates and CAST so that a reserved word used as a
    // table name, as in COUNT.F, is read as a column. The subquery comes before the parenthesis
    // because SELECT does not begin a value expression.
    if (NodePtr literal = Literal())
        return literal;
    if (NodePtr column = ColumnReference())
        return column;
    if (AtSubquery()) {
        if (NodePtr scalar = Subquery(SubqueryKind::Scalar, nullptr, false))
            return scalar;
        Restore(start);
    }
    if (NodePtr aggregate = Aggregate())
        return aggregate;
    if (IsType(tktLeftParenthesis)) {
        DepthGuard guard(*this);
        Advance();
        NodePtr inner = ValueExpression();
        if (inner) {
            // Once a value has been read inside the parenthesis, a missing ")" is an error.
            // Without a value the position is restored and the caller may try something else.
            Expect(tktRightParenthesis, 30071, ")");
            return inner;
        }
        Restore(start);
    }
    if (NodePtr cast = Cast())
        return cast;
    Restore(start);
    return nullptr;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Literal()
{
    auto constant = std::make_unique<TRUVExprNodeConst>();
    // Refers to the current token, so everything needed from it has to be taken before the Advance
    // at the end.
    const TToken& token = Token();
    switch (token.TokenType) {
    case tktInt: {
        // The digits go through the engine's own text conversion to Int64, so an integer literal
        // follows the same conversion rules as any text value.
        TRUVVariant text;
        text.SetAsString(token.Text);
        text.ConvertTo(BaseType::Int64);
        constant->Value.Assign(text, true);
        break;
    }
    case tktFloat: {
        double number = 0;
        const char* end = token.Text.data() + token.Text.size();
        // from_chars does not depend on the locale, so the decimal separator is a point
        // everywhere. Text that is not used up completely, or a number outside the range of a
        // double, raises 30051.
        const auto [stop, error] = std::from_chars(token.Text.data(), end, number);
        if (error != std::errc() || stop != end)
            throw ERUVException::Fmt(30051, "Cannot cast from '%s' to '%s'", BaseTypeToSQLName(BaseType::VarAnsi).c_str(),
                                     BaseTypeToSQLName(BaseType::Double).c_str());
        constant->Value.Clear(BaseType::Double);
        constant->Value.SetAsDouble(number);
        break;
    }
    case tktQuotedString:
        SetLiteralText(constant->Value, token.Text);
        break;
    case tktParameter: {
        const TRUVVariant* value = token.Value;
        if (value == nullptr)
            return nullptr;
        // A NULL parameter counts as a number whatever its type, so it can be an operand in sums
        // and concatenations. Boolean and date parameters are refused here and picked up later by
        // ValueExpressionUncached.
        const bool numberLike = value->IsNull() || value->IsNumeric() || value->DataType == BaseType::Bytes ||
                                value->DataType == BaseType::VarBytes;
        if (!numberLike && !IsTextLike(*value))
            return nullptr;
        constant->Value.Assign(*value, true);
        constant->FromParameter = true;
        constant->ParameterName = token.Text;
        break;
    }
    default:
        return nullptr;
    }
    Advance();
    return constant;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ColumnReference()
{
    // A reserved word can be a table name when a dot follows it. Standing alone it is not a column
    // and has to be backquoted to become one.
    const bool firstIsWord = IsType(tktReservedWord);
    if (!IsName() && !firstIsWord)
        return nullptr;
    const TToken* dot = PeekAt(1);
    if (dot != nullptr && dot->TokenType == tktDot) {
        const TToken* second = PeekAt(2);
        if (second == nullptr || !IsNameToken(*second))
            return nullptr;
        // T.F followed by "(" is not a column reference. All tests look ahead, so returning here
        // leaves the cursor untouched.
        const TToken* after = PeekAt(3);
        if (after != nullptr && after->TokenType == tktLeftParenthesis)
            return nullptr;
        // The table name must be read before the first Advance, since Token() changes with it. The
        // three steps after this pass the table, the dot and the field.
        const std::string table = NameText(Token());
        const std::string field = NameText(*second);
        Advance();
        Advance();
        Advance();
        return std::make_unique<TRUVExprNodeField>(expression_.Cursor, table, field);
    }
    // A name directly before a parenthesis looks like a function call, so it is not taken as a
    // column.
    if (firstIsWord || (dot != nullptr && dot->TokenType == tktLeftParenthesis))
        return nullptr;
    const std::string field = NameText(Token());
    Advance();
    return std::make_unique<TRUVExprNodeField>(expression_.Cursor, "", field);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Aggregate()
{
    const Words& w = W();
    const std::pair<uint16_t, uint8_t> functions[] = {
        {w.SUM, ExprOp::Sum}, {w.AVG, ExprOp::Avg}, {w.MIN, ExprOp::Min}, {w.MAX, ExprOp::Max}, {w.COUNT, ExprOp::Count}};
    uint8_t op = 0;
    for (const auto& [word, code] : functions)
        if (IsWord(word))
            op = code;
    if (op == 0)
        return nullptr;
    const std::string name = GetOperatorName(op);
    // Recognised by looking ahead two tokens, so that COUNT(F) falls through with nothing
    // consumed. The star is a string token here, the same one that means multiplication elsewhere.
    if (op == ExprOp::Count) {
        const TToken* open = PeekAt(1);
        const TToken* star = PeekAt(2);
        if (open != nullptr && open->TokenType == tktLeftParenthesis && star != nullptr &&
            star->TokenType == tktString && star->Text == "*") {
            Advance();
            Advance();
            Advance();
            Expect(tktRightParenthesis, 30073, ")");
            return std::make_unique<TRUVExprNodeAggregated>(ExprOp::CountAll);
        }
    }
    Advance();
    bool distinct = false;
    // DISTINCT is accepted before the parenthesis as well as inside it, as in SUM DISTINCT (F) and
    // SUM(DISTINCT F); both give the same node.
    if (IsWord(w.DISTINCT)) {
        distinct = true;
        Advance();
    }
    Expect(tktLeftParenthesis, 30074, "(");
    DepthGuard guard(*this);
    if (IsWord(w.DISTINCT)) {
        distinct = true;
        Advance();
    }
    NodePtr argument = ValueExpression();
    if (!argument)
        RaiseArgumentExpected(30102, name.c_str());
    Expect(tktRightParenthesis, 30075, ")");
    return std::make_unique<TRUVExprNodeAggregated>(op, argument.release(), distinct);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::Cast()
{
    if (!IsWord(W().CAST))
        return nullptr;
    // Up to the word AS or the comma the production steps back without an error. Behind it the
    // text can only be a CAST, and from there on problems raise.
    const int32_t start = Save();
    Advance();
    if (!IsType(tktLeftParenthesis)) {
        Restore(start);
        return nullptr;
    }
    DepthGuard guard(*this);
    Advance();
    NodePtr operand = ValueExpression();
    if (!operand || !(IsWord(W().AS) || IsType(tktComma))) {
        Restore(start);
        return nullptr;
    }
    Advance();
    if (AtEnd())
        RaiseEnd();
    // The type is a single token looked up by its text. 0 means unknown, and types that are not
    // scalar are refused with the same number.
    const TRUVAdvancedFieldType type = SQLTypeNameToAdvancedType(Token().Text);
    if (type == 0 || !IsScalarAdvancedType(type))
        throw ERUVException::Fmt(30077, "Cannot convert an expression to specified type: '%s'",
                                 AdvancedTypeToSQLName(type).c_str());
    Advance();
    Expect(tktRightParenthesis, 30076, ")");
    return std::make_unique<TRUVExprNodeCast>(operand.release(), type);
}

// --- functions ------------------------------------------------------------------

TRUVExpressionParser::NodePtr TRUVExpressionParser::PositionFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30078, "(");
    DepthGuard guard(*this);
    NodePtr sub = StringExpression();
    if (!sub)
        RaiseArgumentExpected(30079, "POS");
    // Accepts POS('b', F) and POS('b' IN F). The operand stops before IN because that word is read
    // by Predicate and not by string expressions. The expected text has its inner quotes because
    // the message adds the outer pair, which gives ',' or 'IN'.
    if (!IsType(tktComma) && !IsWord(W().IN))
        RaiseTokenExpected(30080, ",' or 'IN");
    Advance();
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgumentExpected(30081, "POS");
    Expect(tktRightParenthesis, 30082, ")");
    // The text searched for is the first child and the text searched in is the second.
    return std::make_unique<TRUVExprNodeStringFunction>(ExprOp::Position, false, false, sub.release(), text.release());
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::LengthFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30083, "(");
    DepthGuard guard(*this);
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgumentExpected(30085, "LENGTH");
    Expect(tktRightParenthesis, 30084, ")");
    return std::make_unique<TRUVExprNodeStringFunction>(ExprOp::Length, false, false, text.release());
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::LastAutoincFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30086, "(");
    // The expression's own setting is the default; the word MEMORY before the table name switches
    // this one call to in-memory.
    bool inMemory = expression_.InMemory;
    if (IsName() || IsType(tktReservedWord)) {
        const TToken* next = PeekAt(1);
        static const uint16_t memoryWord = FindReservedWord("MEMORY");
        // MEMORY is a prefix unless a comma follows it directly: LASTAUTOINC(MEMORY T, F) asks the
        // in-memory table T, while LASTAUTOINC(MEMORY, F) asks a table named MEMORY.
        if (IsReservedWord(Token(), memoryWord) && next != nullptr && next->TokenType != tktComma) {
            inMemory = true;
            Advance();
        }
    }
    if (!IsName() && !IsType(tktReservedWord) && !IsType(tktQuotedString))
        RaiseTokenExpected(30086, "table name");
    const std::string tableName = Token().Text;
    Advance();
    Expect(tktComma, 30334, ",");
    if (!IsName() && !IsType(tktReservedWord) && !IsType(tktQuotedString))
        RaiseTokenExpected(30334, "field name");
    const std::string fieldName = Token().Text;
    Advance();
    Expect(tktRightParenthesis, 30089, ")");
    return std::make_unique<TRUVExprNodeSystem>(expression_.Query, tableName, fieldName, inMemory);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::IsNullFunction()
{
    Advance();
    if (!IsType(tktLeftParenthesis))
        RaiseFound(11597, "'(' symbol expected, but '%s' found at line %d, column %d");
    Advance();
    DepthGuard guard(*this);
    NodePtr first = ValueExpression();
    if (!first)
        RaiseArgumentExpected(11598, "ISNULL");
    // Stays empty when ISNULL has one argument, and the node is then built with a null second
    // operand. After a comma the second argument is required.
    NodePtr second;
    if (IsType(tktComma)) {
        Advance();
        second = ValueExpression();
        if (!second)
            RaiseArgumentExpected(11598, "ISNULL");
    }
    if (!IsType(tktRightParenthesis)) {
        if (AtEnd())
            RaiseEnd();
        throw ERUVException::Fmt(11599, "Missing symbol ')' at line %d, column %d", Token().LineNo,
                                 Token().ColumnNo);
    }
    Advance();
    return std::make_unique<TRUVExprNodeIsNullFunction>(first.release(), second.release());
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::CaseFunction()
{
    const Words& w = W();
    // StringTerm calls this for five words, so whatever is not one of the first four must be
    // RTRIM. A new word added there needs a case here.
    const uint8_t op = IsWord(w.UPPER)   ? ExprOp::Upper
                       : IsWord(w.LOWER) ? ExprOp::Lower
                       : IsWord(w.TRIM)  ? ExprOp::Trim
                       : IsWord(w.LTRIM) ? ExprOp::LTrim
                                         : ExprOp::RTrim;
    Advance();
    Expect(tktLeftParenthesis, 30090, "(");
    DepthGuard guard(*this);
    NodePtr text = StringExpression();
    if (!text) {
        if (AtEnd())
            RaiseEnd();
        throw ERUVException::Fmt(30092, "String argument expected for function '%s', but '%s' found at line %d, column %d",
                                 GetOperatorName(op).c_str(), Token().Text.c_str(), Token().LineNo, Token().ColumnNo);
    }
    Expect(tktRightParenthesis, 30091, ")");
    return std::make_unique<TRUVExprNodeStringFunction>(op, false, false, text.release());
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::SubstringFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30098, "(");
    DepthGuard guard(*this);
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgumentExpected(30099, "unknown");
    if (!IsType(tktComma) && !IsWord(W().FROM))
        RaiseTokenExpected(30100, ",' or 'from");
    Advance();
    // Position and length are read as numeric expressions, so a text constant raises 30101. They
    // end before FOR, which no numeric expression reads.
    NodePtr start = NumericExpression();
    if (!start)
        RaiseArgumentExpected(30101, "unknown");
    auto node = std::make_unique<TRUVExprNodeStringFunction>(ExprOp::Substring, false, false, text.release(),
                                                             start.release());
    // The length is optional: SUBSTRING(F FROM 2) has two children, SUBSTRING(F FROM 2 FOR 3) has
    // three. Evaluation can tell the forms apart by the number of children.
    if (IsType(tktComma) || IsWord(W().FOR)) {
        Advance();
        NodePtr count = NumericExpression();
        if (!count)
            RaiseArgumentExpected(30101, "unknown");
        node->AddChild(count.release());
        Expect(tktRightParenthesis, 30104, ")");
        return node;
    }
    Expect(tktRightParenthesis, 30103, ")' or ',' or 'FOR");
    return node;
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ToStringFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30093, "(");
    DepthGuard guard(*this);
    NodePtr value = ValueExpression();
    if (!value)
        RaiseArgumentExpected(30094, "unknown");
    if (!IsType(tktComma) && !IsWord(W().FROM))
        RaiseTokenExpected(30095, ",");
    Advance();
    // The format has to be a quoted literal, as it is stored in the node as text and not evaluated
    // per record.
    if (!IsType(tktQuotedString))
        RaiseFound(30096, "Const DateFormat string expected, but '%s' found at line %d, column %d");
    const std::string format = utf8ToAnsi(Token().Text);
    Advance();
    Expect(tktRightParenthesis, 30097, ")");
    // The node is a date function, but the production belongs to StringTerm, so its result can be
    // concatenated, as in TOSTRING(D, 'yyyy') || '-x'.
    return std::make_unique<TRUVExprNodeDateFunction>(ExprOp::ToString, value.release(), format);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ToDateFunction()
{
    Advance();
    Expect(tktLeftParenthesis, 30105, "(");
    DepthGuard guard(*this);
    NodePtr text = StringExpression();
    if (!text)
        RaiseArgumentExpected(30107, "ToDate");
    Expect(tktComma, 30108, ",");
    if (!IsType(tktQuotedString))
        RaiseFound(30109, "Const DateFormat string expected, but '%s' found at line %d, column %d");
    const std::string format = utf8ToAnsi(Token().Text);
    Advance();
    Expect(tktRightParenthesis, 30106, ")");
    return std::make_unique<TRUVExprNodeDateFunction>(ExprOp::ToDate, text.release(), format);
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::DateFunction()
{
    const Words& w = W();
    if (IsWord(w.SYSDATE) || IsWord(w.NOW) || IsWord(w.CURRENT_TIMESTAMP) || IsWord(w.CURRENT_DATE) ||
        IsWord(w.CURRENT_TIME)) {
        // SYSDATE, NOW and CURRENT_TIMESTAMP share the operator Now. These words take no argument,
        // and no parenthesis is read after them.
        const uint8_t op = IsWord(w.CURRENT_DATE)   ? ExprOp::CurrentDate
                           : IsWord(w.CURRENT_TIME) ? ExprOp::CurrentTime
                                                    : ExprOp::Now;
        Advance();
        return std::make_unique<TRUVExprNodeDateFunction>(op, nullptr);
    }
    if (IsWord(w.TODATE))
        return ToDateFunction();
    // The word has been recognised as a date part, and ColumnReference had its chance before, so a
    // table of that name is already handled. From here a missing parenthesis raises.
    if (const uint8_t op = DatePartOperator(Token()); op != 0) {
        Advance();
        Expect(tktLeftParenthesis, 11603, "(");
        DepthGuard guard(*this);
        NodePtr value = ValueExpression();
        if (!value)
            RaiseArgumentExpected(11604, "unknown");
        Expect(tktRightParenthesis, 11605, ")");
        return std::make_unique<TRUVExprNodeDateFunction>(op, value.release());
    }
    if (!IsWord(w.EXTRACT))
        return nullptr;
    // EXTRACT(YEAR FROM D) and EXTRACT(YEAR, D) build the same node as YEAR(D). If the first word
    // is no date part, the production steps back and raises nothing.
    const int32_t start = Save();
    Advance();
    Expect(tktLeftParenthesis, 11601, "(");
    const uint8_t op = DatePartOperator(Token());
    if (op == 0) {
        Restore(start);
        return nullptr;
    }
    DepthGuard guard(*this);
    Advance();
    if (!IsType(tktComma) && !IsWord(w.FROM))
        RaiseFound(11602, "FROM or ',' expected, but '%s' found at line %d, column %d");
    Advance();
    NodePtr value = ValueExpression();
    if (!value)
        RaiseArgumentExpected(11604, "unknown");
    Expect(tktRightParenthesis, 11605, ")");
    return std::make_unique<TRUVExprNodeDateFunction>(op, value.release());
}

TRUVExpressionParser::NodePtr TRUVExpressionParser::ToBlobFunction()
{
    if (!IsWord(W().TOBLOB))
        return nullptr;
    Advance();
    Expect(tktLeftParenthesis, 11345, "(");
    if (!IsType(tktQuotedString))
        RaiseFound(11346, "Const BLOB value as quoted string expected, but '%s' found at line %d, column %d");
    // Copied before Advance replaces the token, and passed to the node as it stands, since the
    // format that says how to read it comes later in the text.
    const std::string text = Token().Text;
    Advance();
    // Without a second argument the text is taken as Base64. MIME64 names that default explicitly,
    // HEX selects the other format, and another word raises 11347.
    int32_t format = BlobTextBase64;
    if (IsType(tktComma)) {
        Advance();
        if (IsWord(W().HEX))
            format = BlobTextHex;
        else if (!IsWord(W().MIME64))
            RaiseFound(11347, "BLOB value format expected, but '%s' found at line %d, column %d");
        Advance();
    }
    Expect(tktRightParenthesis, 11348, ")");
    return std::make_unique<TRUVExprNodeBLOBFunction>(text, format);
}

}  // namespace ruv

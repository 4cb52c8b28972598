// The expression grammar and object: the grammar's cases as one table (text
// in; the tree as nested text, or the error number with its line and
// column), filters on a cursor against Python predicates, Locate and key
// conditions, index scan conditions taken out and put back, hostile inputs
// against the limits, and the subquery text rebuild.
#include "engine/sql/expression.h"

#include "engine/storage/arrays.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/test_support.h"
#include "engine/sql/aggregate.h"
#include "engine/sql/expr_test_support.h"
#include "engine/sql/expression_parser.h"
#include "engine/sql/scalar_functions.h"
#include "engine/sql/select_list.h"
#include "engine/sql/sql_limits.h"
#include "engine/sql/sql_params.h"
#include "base/codepage/codepage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace sqltest;
using testsupport::NativeErrorOf;

// Turns a constant into the text the expected strings use. NULL is tested first because a NULL
// still carries a data type, so it would otherwise print as an empty text or a zero of that type.
// Anything that is neither boolean, text nor BLOB falls through to GetAsString at the end, which
// is how 1.5e3 comes out as 1500.
std::string PrintValue(const TRUVVariant& value)
{
    if (value.IsNull())
        return "NULL";
    if (value.DataType == BaseType::Boolean)
        return value.GetAsBoolean() ? "TRUE" : "FALSE";
    // Wide text is tested before text in general, so a UTF-16 value gets its own conversion and is
    // not pushed through the ANSI one. Both branches give UTF-8, the form in which the expected
    // strings of this file are written.
    if (value.IsWide())
        return "'" + utf16ToUtf8(value.GetAsWideString()) + "'";
    if (value.IsText())
        return "'" + ansiToUtf8(value.GetAsString()) + "'";
    // A BLOB prints as two upper-case hex digits per byte, without quotes, so it can't be confused
    // with a text: TOBLOB('QUJD') holds three bytes and prints 414243. An empty BLOB gives an
    // empty string, because the loop then does not run.
    if (value.IsBLOB()) {
        std::string hex;
        for (int32_t i = 0; i < value.DataSize; ++i) {
            // Room for two digits and the terminating zero that snprintf writes.
            char pair[3];
            std::snprintf(pair, sizeof pair, "%02X", value.Data[i]);
            hex += pair;
        }
        return hex;
    }
    return value.GetAsString();
}

// Gives the name under which a node's operator appears in the expected strings. The switch and the
// date part table hold the spellings fixed by this test; whatever they don't cover gets its name
// from the engine's GetOperatorName, so a changed name there shows up as failing grammar rows.
std::string OperatorText(const TRUVExprNode& node)
{
    switch (node.Operator) {
    case ExprOp::In: return "IN";
    case ExprOp::NotIn: return "NOT IN";
    case ExprOp::Between: return "BETWEEN";
    case ExprOp::NotBetween: return "NOT BETWEEN";
    case ExprOp::Length: return "LENGTH";
    case ExprOp::Position: return "POS";
    case ExprOp::Substring: return "SUBSTRING";
    case ExprOp::Now: return "NOW";
    case ExprOp::CurrentDate: return "CURRENT_DATE";
    case ExprOp::CurrentTime: return "CURRENT_TIME";
    case ExprOp::ToBlob: return "TOBLOB";
    case ExprOp::ToDate: return "TODATE";
    case ExprOp::ToString: return "TOSTRING";
    default: break;
    }
    // The date part operators are taken as one unbroken range from Year to MSecond, and the
    // distance from Year is the index into the table. The twelve names must therefore stay in the
    // order of the operators: a new part put in the middle of the range needs its name at the same
    // place here, or the later ones print wrongly.
    if (node.Operator >= ExprOp::Year && node.Operator <= ExprOp::MSecond) {
        static const char* parts[] = {"YEAR",     "QUARTER",   "MONTH", "DAY",    "WEEKDAY", "DAYOFWEEK",
                                      "DAYNAME",  "MONTHNAME", "HOUR",  "MINUTE", "SECOND",  "MSECOND"};
        return parts[node.Operator - ExprOp::Year];
    }
    return GetOperatorName(node.Operator);
}

// The tree as nested text. Chains of OR, "*" and "/" print as the
// left-nested binary nodes they stand for.
std::string Print(const TRUVExprNode* node)
{
    if (node == nullptr)
        return "<none>";
    // Leaf nodes are recognised by their class before any operator is looked at, since their text
    // comes from names or from a value. The table name and its dot appear only when the reference
    // was qualified: t.d prints as t.d, d as d.
    if (auto* field = dynamic_cast<const TRUVExprNodeField*>(node))
        return (field->TableName.empty() ? "" : ansiToUtf8(field->TableName) + ".") + ansiToUtf8(field->FieldName);
    if (dynamic_cast<const TRUVExprNodeConst*>(node))
        return PrintValue(node->Value);
    // Prints the converted bytes held in the node's value rather than the argument text.
    // TOBLOB('QUJD') and TOBLOB('414243', HEX) therefore print alike, which shows that both
    // encodings reach the same bytes.
    if (dynamic_cast<const TRUVExprNodeBLOBFunction*>(node))
        return "TOBLOB(" + PrintValue(node->Value) + ")";
    // The name is built up in steps: a cast replaces it with CAST and the target type, a date
    // function adds its format after a colon, and an aggregate adds DISTINCT. The children follow
    // in parentheses further down, so SUM(DISTINCT x) ends as SUM DISTINCT(x).
    std::string name = OperatorText(*node);
    if (auto* cast = dynamic_cast<const TRUVExprNodeCast*>(node))
        name = "CAST:" + AdvancedTypeToTypeTableName(cast->TargetType);
    if (auto* date = dynamic_cast<const TRUVExprNodeDateFunction*>(node); date && !date->FormatText.empty())
        name += ":" + date->FormatText;
    if (auto* aggregate = dynamic_cast<const TRUVExprNodeAggregated*>(node); aggregate && aggregate->Distinct)
        name += " DISTINCT";
    const auto* arithmetic = dynamic_cast<const TRUVExprNodeArithmetic*>(node);
    // AND and sums are left out on purpose: they print flat, as one node with all its children, so
    // the expected strings show the flattening of AND and the negated terms of a sum, such as
    // +(a,-(b),-(c)) for a - b - c.
    const bool binaryChain = node->Operator == ExprOp::Or || node->Operator == ExprOp::Multiply ||
                             node->Operator == ExprOp::Divide;
    if (binaryChain && node->ChildCount() > 2) {
        std::string text = Print(node->Child(0));
        // Wraps the text so far in one more operator per further child. Entry i - 1 of
        // ChildOperators stands between child i - 1 and child i. For a / b * c / d the text grows
        // from a to /(a,b), then *(/(a,b),c), then /(*(/(a,b),c),d). An OR chain has no such
        // entries and uses the node's own operator throughout.
        for (int32_t i = 1; i < node->ChildCount(); ++i) {
            uint8_t op = node->Operator;
            if (arithmetic != nullptr && !arithmetic->ChildOperators.empty())
                op = arithmetic->ChildOperators[size_t(i - 1)];
            text = GetOperatorName(op) + "(" + text + "," + Print(node->Child(i)) + ")";
        }
        return text;
    }
    // With exactly two children the chain branch above is not taken, so the single entry of
    // ChildOperators supplies the name. Without this step the node's own operator would be printed
    // even where the entry between the two children says otherwise.
    if (arithmetic != nullptr && node->ChildCount() == 2 && !arithmetic->ChildOperators.empty())
        name = GetOperatorName(arithmetic->ChildOperators[0]);
    std::string text = name + "(";
    for (int32_t i = 0; i < node->ChildCount(); ++i)
        text += (i ? "," : "") + Print(node->Child(i));
    return text + ")";
}

// Parses text as a condition ('C') or value ('V') and prints the tree, with
// "|" and the first token left over when the expression stops early, or
// "!code@line:column" for an error.
std::string ParseAndPrint(char mode, const std::string& text, TRUVCursor* cursor = nullptr,
                          const TRUVSQLParams* params = nullptr)
{
    // The lexer is made inside the try block as well, so an error raised while the text is being
    // read turns into the same "!code" form as one raised by the grammar.
    try {
        TRUVLexer lexer(text, params);
        TRUVExpression expression;
        expression.Cursor = cursor;
        if (!lexer.NextCommand())
            return "<blank>";
        if (mode == 'C')
            expression.ParseCondition(&lexer);
        else
            expression.ParseValue(&lexer);
        std::string out = Print(expression.Root);
        // The parser stops at the first token it can't use and does not raise for it. Appending
        // that token keeps a half-read text from passing as a complete one: a = 1 b gives
        // =(a,1)|b.
        if (expression.CurrentToken.TokenType != tktNone)
            out += "|" + expression.CurrentToken.Text;
        return out;
    } catch (const ERUVException& error) {
        std::string out = "!" + std::to_string(error.NativeError());
        const std::string message = error.what();
        const size_t at = message.rfind("at line ");
        // The search runs from the end, so if a message quotes source text containing the same
        // words, the last occurrence still counts. Messages without a position leave only the
        // number, as in !30077; when either of the two numbers can't be read, the position is left
        // out too.
        if (at != std::string::npos) {
            int line = 0, column = 0;
            if (std::sscanf(message.c_str() + at, "at line %d, column %d", &line, &column) == 2)
                out += "@" + std::to_string(line) + ":" + std::to_string(column);
        }
        return out;
    }
}

// One row of the table: the mode for ParseAndPrint, the text to parse, and the exact string it
// must return, be that a tree, a leftover token or an error.
struct GrammarCase {
    char mode;
    const char* text;
    const char* expected;
};

// Lines and columns count from 1 and point at the token where parsing failed: in (x = 1) IS MAYBE
// the word MAYBE starts at column 12. Some rows pin down rules that may surprise. A condition that
// opens with a parenthesis is read as a parenthesised condition, so (a + b) > c fails at column 2
// while c < (a + b) parses. IS TRUE vanishes from the tree, and IS NOT TRUE becomes a plain NOT.
const GrammarCase grammarCases[] = {
    // Precedence and associativity.
    {'C', "a = 1 OR b = 2 AND c = 3", "OR(=(a,1),AND(=(b,2),=(c,3)))"},
    {'C', "NOT a = 1 AND b = 2", "AND(NOT(=(a,1)),=(b,2))"},
    {'C', "a = 1 OR b = 2 OR c = 3", "OR(OR(=(a,1),=(b,2)),=(c,3))"},
    {'V', "a - b - c", "+(a,-(b),-(c))"},
    {'V', "a * b / c", "/(*(a,b),c)"},
    {'V', "a / b * c / d", "/(*(/(a,b),c),d)"},
    {'V', "a * b * c", "*(*(a,b),c)"},
    {'V', "-a * 2 + 3", "+(*(-(a),2),3)"},
    {'V', "a * (b + c)", "*(a,+(b,c))"},
    {'V', "((((('a')))))", "'a'"},
    // Truth tests.
    {'C', "(x = 1) IS NOT UNKNOWN", "IS NOT NULL(=(x,1))"},
    {'C', "(x = 1) IS UNKNOWN", "IS NULL(=(x,1))"},
    {'C', "(x = 1) IS TRUE", "=(x,1)"},
    {'C', "(x = 1) IS NOT TRUE", "NOT(=(x,1))"},
    {'C', "(x = 1) IS FALSE", "NOT(=(x,1))"},
    {'C', "(x = 1) IS NOT FALSE", "=(x,1)"},
    {'C', "(x = 1) IS MAYBE", "!30067@1:12"},
    {'C', "TRUE", "TRUE"},
    {'C', "x IS NOT NULL", "IS NOT NULL(x)"},
    // Predicates.
    {'C', "x IN (1, 2, 3)", "IN(x,1,2,3)"},
    {'C', "x IN (1 2 3)", "IN(x,1,2,3)"},
    {'C', "x NOT IN (1, NULL)", "NOT IN(x,1,NULL)"},
    {'C', "x IN ()", "!30066@1:1"},
    {'C', "x BETWEEN 1 AND 5", "BETWEEN(x,1,5)"},
    {'C', "x NOT BETWEEN 1 AND 5 AND y = 2", "AND(NOT BETWEEN(x,1,5),=(y,2))"},
    {'C', "x LIKE 'a%'", "LIKE(x,'a%')"},
    {'C', "x NOT LIKE 'a%'", "NOT LIKE(x,'a%')"},
    {'C', "c < (a + b)", "<(c,+(a,b))"},
    {'C', "(a + b) > c", "!30066@1:2"},
    {'C', "x <> NULL", "<>(x,NULL)"},
    // Flattening: lifted children move to the end.
    {'C', "a = 1 AND (b = 2 AND c = 3)", "AND(=(a,1),=(b,2),=(c,3))"},
    {'C', "(a = 1 AND b = 2) AND c = 3", "AND(=(c,3),=(a,1),=(b,2))"},
    {'C', "((a = 1 AND b = 2) AND c = 3) AND d = 4", "AND(=(d,4),=(c,3),=(a,1),=(b,2))"},
    // Strings.
    {'V', "'ab' + 'cd'", "||('ab','cd')"},
    {'V', "a + 1", "+(a,1)"},
    {'V', "'a' || b || 'c'", "||('a',b,'c')"},
    {'V', "'Ωμέγα'", "'Ωμέγα'"},
    {'V', "'it''s'", "'it's'"},
    // Functions.
    {'V', "EXTRACT(YEAR FROM d)", "YEAR(d)"},
    {'V', "EXTRACT(YEAR, d)", "YEAR(d)"},
    {'V', "YEAR(d)", "YEAR(d)"},
    {'V', "DAYNAME(d)", "DAYNAME(d)"},
    {'V', "EXTRACT(MSECOND FROM t.d)", "MSECOND(t.d)"},
    {'V', "EXTRACT(CENTURY FROM d)", "<none>|EXTRACT"},
    {'V', "EXTRACT(YEAR IN d)", "!11602@1:14"},
    {'V', "CAST(NULL AS INTEGER)", "CAST:SIGNEDINT32(NULL)"},
    {'V', "CAST(x, FLOAT)", "CAST:FLOAT(x)"},
    {'V', "CAST(x AS BLOB)", "!30077"},
    {'V', "CAST(x AS NOSUCH)", "!30077"},
    {'V', "CAST(x AS INTEGER", "!30059@1:5"},
    {'V', "CAST(x AS INTEGER y)", "!30076@1:19"},
    {'V', "POS('a' IN b)", "POS('a',b)"},
    {'V', "POSITION('a', b)", "POS('a',b)"},
    {'V', "POS('a' b)", "!30080@1:9"},
    {'V', "LENGTH x", "!30083@1:8"},
    {'V', "LENGTH('abc')", "LENGTH('abc')"},
    {'V', "SUBSTRING(a FROM 2 FOR 3)", "SUBSTRING(a,2,3)"},
    {'V', "SUBSTRING(a, 2)", "SUBSTRING(a,2)"},
    {'V', "SUBSTRING(a, 2 3)", "!30103@1:16"},
    {'V', "UPPER(x)", "UPPER(x)"},
    {'V', "UPPER()", "!30092@1:7"},
    {'V', "TRIM(LOWER(x))", "TRIM(LOWER(x))"},
    {'V', "TOSTRING(d, 'YYYY')", "TOSTRING:YYYY(d)"},
    {'V', "TOSTRING(d FROM x)", "!30096@1:17"},
    {'V', "TODATE('2020', 'YYYY')", "TODATE:YYYY('2020')"},
    {'V', "TOBLOB('QUJD')", "TOBLOB(414243)"},
    {'V', "TOBLOB('414243', HEX)", "TOBLOB(414243)"},
    {'V', "TOBLOB('zz', HEX)", "!11344"},
    {'V', "TOBLOB('QUJD', BASE32)", "!11347@1:16"},
    {'V', "ISNULL(x, 0)", "ISNULL(x,0)"},
    {'V', "ISNULL x", "!11597@1:8"},
    {'V', "ISNULL(x, 0 y)", "!11599@1:13"},
    {'C', "ISNULL(x)", "ISNULL(x)"},
    {'V', "NOW", "NOW()"},
    {'V', "CURRENT_DATE", "CURRENT_DATE()"},
    {'V', "COUNT(*)", "COUNT(*)()"},
    {'V', "COUNT(* x)", "!30073@1:9"},
    {'V', "SUM(DISTINCT x)", "SUM DISTINCT(x)"},
    {'V', "COUNT DISTINCT (x)", "COUNT DISTINCT(x)"},
    {'V', "MAX x", "!30074@1:5"},
    {'V', "MIN()", "!30102@1:5"},
    {'V', "AVG(x y)", "!30075@1:7"},
    {'V', "LASTAUTOINC(t, f) + 1", "+(unknown(),1)"},
    {'V', "LASTAUTOINC(MEMORY t, f)", "unknown()"},
    {'V', "LASTAUTOINC t", "!30086@1:13"},
    {'V', "LASTAUTOINC(t f)", "!30334@1:15"},
    {'V', "LASTAUTOINC(t, f x)", "!30089@1:18"},
    // Names and literals.
    {'V', "`my col`", "my col"},
    {'V', "t.`x y`", "t.x y"},
    {'V', "[name]", "[name]"},
    {'V', "`Ωμέγα`", "!30405@1:1"},
    {'V', "t.count", "<none>|t"},
    {'V', "1.5e3", "1500"},
    {'V', "12345678901234567890", "!30051"},
    {'V', "1.2.3", "!30051"},
    // Conditions that are not there.
    {'C', "a = 1 OR", "!30063@1:7"},
    {'C', "a = 1 AND", "!30063@1:7"},
    {'C', "a = 1 AND 5", "!30069@1:11"},
    {'C', "a = 1 OR 5", "!30070@1:10"},
    {'C', "NOT 5", "!30068@1:5"},
    {'C', "5", "!30066@1:1"},
    {'C', "a = 1 b", "=(a,1)|b"},
    // Subqueries run through the query of a statement; there is none here.
    {'C', "x IN (SELECT y FROM t)", "!30403@1:6"},
    {'C', "NOT EXISTS (SELECT 1)", "!30403@1:12"},
    {'V', "(SELECT 1) + 1", "!30403@1:1"},
};

TEST(TRUVExpression, GrammarTable)
{
    // EXPECT rather than ASSERT lets the loop go on after a failing row, so one run reports all
    // the rows a grammar change has touched. The streamed text tells which row it was.
    for (const GrammarCase& row : grammarCases)
        EXPECT_EQ(ParseAndPrint(row.mode, row.text), row.expected) << row.text;
}

// A parameter is replaced by its value during parsing, so the printed trees contain constants and
// no parameter names. A boolean parameter can even stand alone as a whole condition, which a
// number can't: the grammar table rejects 5 in that place.
TEST(TRUVExpression, ParametersBecomeConstantsOfTheirKind)
{
    TRUVSQLParams params;
    TRUVSQLParam* flag = params.AddParam();
    flag->Name = "flag";
    SetBooleanValue(*flag, true);
    TRUVSQLParam* when = params.AddParam();
    when->Name = "when";
    when->Clear(BaseType::Date);
    when->SetAsDate(45000);
    TRUVSQLParam* number = params.AddParam();
    number->Name = "n";
    number->SetAsInteger(7);
    TRUVSQLParam* text = params.AddParam();
    text->Name = "s";
    text->SetAsString("x");
    TRUVSQLParam* nothing = params.AddParam();
    nothing->Name = "none";
    // Clear with a type leaves a typed NULL. It goes into the sum as the constant NULL, and the
    // tree keeps the addition, since parsing doesn't evaluate it.
    nothing->Clear(BaseType::Int32);
    EXPECT_EQ(ParseAndPrint('C', ":flag", nullptr, &params), "TRUE");
    EXPECT_EQ(ParseAndPrint('V', ":n * 2", nullptr, &params), "*(7,2)");
    EXPECT_EQ(ParseAndPrint('V', ":s || 'y'", nullptr, &params), "||('x','y')");
    EXPECT_EQ(ParseAndPrint('V', ":none + 1", nullptr, &params), "+(NULL,1)");
    // The date is parsed by hand because the printed text would not show its type. The value must
    // still be a Date holding 45000, and not a number or a text made from it.
    TRUVLexer lexer(":when", &params);
    ASSERT_TRUE(lexer.NextCommand());
    TRUVExpression date;
    ASSERT_NE(date.ParseValue(&lexer), nullptr);
    EXPECT_EQ(date.Root->Value.DataType, BaseType::Date);
    EXPECT_EQ(date.Root->Value.GetAsDate(), 45000);
}

TEST(TRUVExpression, LiteralsKeepEveryCharacter)
{
    // The left literal fits the ANSI code page and the right one does not, which decides the type
    // of each: café is stored as VarAnsi with é as the single byte E9, the Greek and Japanese text
    // as VarWide. Storing the second as ANSI would lose characters.
    TRUVLexer lexer("'café' = 'Ωμέγα 日本'", nullptr);
    ASSERT_TRUE(lexer.NextCommand());
    TRUVExpression expression;
    expression.ParseCondition(&lexer);
    const TRUVExprNode* comparison = expression.Root;
    ASSERT_NE(comparison, nullptr);
    EXPECT_EQ(comparison->Child(0)->Value.DataType, BaseType::VarAnsi);
    EXPECT_EQ(comparison->Child(0)->Value.GetAsString(), "caf\xe9");
    EXPECT_EQ(comparison->Child(1)->Value.DataType, BaseType::VarWide);
    EXPECT_EQ(comparison->Child(1)->Value.GetAsWideString(), u"Ωμέγα 日本");
    // Evaluating the comparison also takes an ANSI text and a wide text through one comparison,
    // which must give a plain false and no error.
    EXPECT_FALSE(expression.IsTrue());
    // The comma does not act as a decimal sign: the value is the Int64 in front of it, where 1.5
    // would be a Double. The check on the type sits inside the lambda, and the 0 at the end
    // demands that nothing was raised.
    EXPECT_EQ(NativeErrorOf([] {
                  TRUVLexer numbers("1,5", nullptr);
                  numbers.NextCommand();
                  TRUVExpression value;
                  value.ParseValue(&numbers);
                  EXPECT_EQ(value.Root->Value.DataType, BaseType::Int64);
              }),
              0);
}

// --- evaluation against Python --------------------------------------------------

TEST(TRUVExpression, RandomExpressionsEvaluateAsAPythonModelOfTheRules)
{
    // The script prints 400 lines of mode, text and result, from a fixed seed so that a failure
    // can be repeated. Integers wrap at 64 bits and division cuts towards zero: -7 / 2 gives -3,
    // where Python's own // gives -4. A subtraction adds the negated term, as the tree does. The
    // marks S: and P: tell sums and products apart, so parentheses go where precedence needs them.
    // The order of lifted AND children matters, because a false child ends the evaluation before a
    // later one can raise.
    const std::string cases = testsupport::PythonRun(R"PY(
import random
random.seed(20261217)
MASK = (1 << 64) - 1
def wrap(v):
    v &= MASK
    return v - (1 << 64) if v >= (1 << 63) else v
class Err(Exception):
    pass
def neg(a):
    if a is None: return None
    if isinstance(a, int):
        if a == -(1 << 63): raise Err()
        return wrap(-a)
    return -a
def arith(op, a, b):
    if a is None or b is None: return None
    if isinstance(a, float) or isinstance(b, float):
        a, b = float(a), float(b)
        if op == '+': return a + b
        if op == '*': return a * b
        if b == 0: raise Err()
        return a / b
    if op == '+': return wrap(a + b)
    if op == '*': return wrap(a * b)
    if b == 0: raise Err()
    q = abs(a) // abs(b)
    return wrap(q if (a < 0) == (b < 0) else -q)
def cmp(op, a, b):
    # comparisons of a condition use null codes: never NULL
    if a is None or b is None: return op == '<>'
    if isinstance(a, float) or isinstance(b, float): a, b = float(a), float(b)
    return {'=': a == b, '<>': a != b, '<': a < b, '>': a > b, '<=': a <= b, '>=': a >= b}[op]
# Generators return (text, thunk); a thunk evaluates in the engine's order
# and raises Err where the engine raises.
def lit(v):
    return lambda: v
def num(depth):
    r = random.random()
    if depth == 0 or r < 0.3:
        k = random.random()
        if k < 0.55: v = random.randint(0, 99); return str(v), lit(v)
        if k < 0.85: v = random.randint(0, 40) / 4; return repr(v), lit(v)
        return 'CAST(NULL AS INTEGER)', lit(None)
    k = random.random()
    if k < 0.15:
        t, f = num(depth - 1)
        return '-(' + strip(t) + ')', lambda: neg(f())
    if k < 0.3:
        t, f = num(depth - 1)
        return '(' + strip(t) + ')', f
    terms = [num(depth - 1) for _ in range(random.randint(2, 4))]
    if k < 0.65:
        ops = [random.choice('+-') for _ in terms[1:]]
        text = paren_if_sum(terms[0][0])
        for op, (t, _) in zip(ops, terms[1:]):
            text += ' ' + op + ' ' + paren_if_sum(t)
        def total(terms=terms, ops=ops):
            value = terms[0][1]()
            for op, (_, f) in zip(ops, terms[1:]):
                v = f()
                value = arith('+', value, v if op == '+' else neg(v))
            return value
        return 'S:' + text, total
    ops = [random.choice('*/') for _ in terms[1:]]
    text = paren_if_any(terms[0][0])
    for op, (t, _) in zip(ops, terms[1:]):
        text += ' ' + op + ' ' + paren_if_any(t)
    def product(terms=terms, ops=ops):
        value = terms[0][1]()
        for op, (_, f) in zip(ops, terms[1:]):
            value = arith(op, value, f())
        return value
    return 'P:' + text, product
def strip(t):
    return t[2:] if t.startswith(('S:', 'P:')) else t
def paren_if_sum(t):
    return '(' + strip(t) + ')' if t.startswith('S:') else strip(t)
def paren_if_any(t):
    return '(' + strip(t) + ')' if t.startswith(('S:', 'P:', '-')) else strip(t)
def value_text(depth):
    t, f = num(depth)
    return strip(t), f
def fix(t):
    # a condition that starts with "(" is always read as a parenthesised condition
    return '0 + ' + t if t.startswith('(') else t
def cond(depth):
    r = random.random()
    if depth == 0 or r < 0.35:
        k = random.random()
        if k < 0.5:
            (a, x), (b, y) = value_text(2), value_text(2)
            op = random.choice(['=', '<>', '<', '>', '<=', '>='])
            return fix(a) + ' ' + op + ' ' + b, lambda: cmp(op, x(), y()), None
        if k < 0.7:
            a, x = value_text(1)
            items = [value_text(1) if random.random() < 0.8 else ('NULL', lit(None)) for _ in range(random.randint(1, 4))]
            negate = random.random() < 0.3
            def inlist(x=x, items=items, negate=negate):
                tested = x()
                if tested is None: return None
                found = False
                for _, f in items:
                    v = f()
                    if v is not None and cmp('=', tested, v): found = True; break
                return (not found) if negate else found
            return fix(a) + (' NOT' if negate else '') + ' IN (' + ', '.join(t for t, _ in items) + ')', inlist, None
        if k < 0.85:
            (a, x), (lo, l), (hi, h) = value_text(1), value_text(1), value_text(1)
            if random.random() < 0.2: lo, l = 'NULL', lit(None)
            negate = random.random() < 0.3
            def between(x=x, l=l, h=h, negate=negate):
                xv, lv, hv = x(), l(), h()
                if xv is None or lv is None or hv is None: return None
                res = cmp('>=', xv, lv) and cmp('<=', xv, hv)
                return (not res) if negate else res
            return fix(a) + (' NOT' if negate else '') + ' BETWEEN ' + lo + ' AND ' + hi, between, None
        a, x = value_text(1)
        negate = random.random() < 0.5
        return fix(a) + (' IS NOT NULL' if negate else ' IS NULL'), lambda: (x() is not None) if negate else (x() is None), None
    k = random.random()
    if k < 0.2:
        t, f, _ = cond(depth - 1)
        def negation(f=f):
            v = f()
            return None if v is None else not v
        return 'NOT (' + t + ')', negation, None
    terms = [cond(depth - 1) for _ in range(random.randint(2, 4))]
    if k < 0.6:
        def conjunction(terms=terms):
            res = True
            for _, f, _ in terms:
                v = f()
                if v is False: return False
                if v is None: res = None
            return res
        return ' AND '.join('(' + t + ')' for t, _, _ in terms), conjunction, terms
    def disjunction(terms=terms):
        res = False
        for _, f, _ in terms:
            v = f()
            if v is True: return True
            if v is None: res = None
        return res
    return ' OR '.join('(' + t + ')' for t, _, _ in terms), disjunction, None
def flattened(term):
    # the parser lifts the children of AND children of a root AND to its end
    text, f, parts = term
    if parts is None:
        return text, f
    children = list(parts)
    i = 0
    while i < len(children):
        if children[i][2] is not None:
            children = children[:i] + children[i + 1:] + list(children[i][2])
        else:
            i += 1
    def conjunction():
        res = True
        for _, g, _ in children:
            v = g()
            if v is False: return False
            if v is None: res = None
        return res
    return text, conjunction
def show(v):
    if v is None: return 'NULL'
    if v is True: return 'TRUE'
    if v is False: return 'FALSE'
    if isinstance(v, float): return 'DBL ' + repr(v)
    return 'INT ' + str(v)
for i in range(400):
    t, f = value_text(3) if i % 2 == 0 else flattened(cond(3))
    try:
        out = show(f())
    except Err:
        out = 'ERR'
    print(('V' if i % 2 == 0 else 'C') + '\t' + t + '\t' + out)
)PY");
    // The lines are read back one by one and handled by the same steps: split, parse, evaluate,
    // compare.
    std::istringstream lines(cases);
    int checked = 0;
    for (std::string line; std::getline(lines, line);) {
        // Two tabs split the line into mode, expression and result. This relies on the generated
        // expressions containing no tab themselves.
        const size_t tab1 = line.find('\t');
        const size_t tab2 = line.find('\t', tab1 + 1);
        const char mode = line[0];
        const std::string text = line.substr(tab1 + 1, tab2 - tab1 - 1);
        const std::string expected = line.substr(tab2 + 1);
        SCOPED_TRACE(text);
        TRUVLexer lexer(text, nullptr);
        TRUVExpression expression;
        try {
            // ASSERT leaves the whole test at once, so it is kept for what would make the
            // following steps meaningless: no command, or no tree to evaluate.
            ASSERT_TRUE(lexer.NextCommand());
            if (mode == 'C')
                expression.ParseCondition(&lexer);
            else
                ASSERT_NE(expression.ParseValue(&lexer), nullptr);
        } catch (const ERUVException& error) {
            // The generated texts all belong to the grammar, so an error while parsing is a
            // failure and must not be mistaken for the ERR of the model, which stands for errors
            // of evaluation. The skipped line also makes the count at the end fall short.
            ADD_FAILURE() << error.what();
            continue;
        }
        // A text that was read only in part could still give the right value by chance, so the
        // lexer must have reached the end before the value is looked at.
        ASSERT_EQ(expression.CurrentToken.TokenType, tktNone) << "stopped at " << expression.CurrentToken.Text;
        std::string actual;
        try {
            // Evaluation has its own try block. Here an engine error is a possible right answer,
            // for instance for a division by zero, and becomes ERR to be compared with what the
            // model printed.
            const TRUVVariant& value = *expression.GetValue(true);
            if (value.IsNull())
                actual = "NULL";
            else if (value.DataType == BaseType::Boolean)
                actual = value.GetAsBoolean() ? "TRUE" : "FALSE";
            else if (value.DataType == BaseType::Int64)
                actual = "INT " + std::to_string(value.GetAsLargeInt());
            else if (value.DataType == BaseType::Double)
                actual = "DBL";
            else
                actual = "type " + std::to_string(value.DataType);
            // Doubles are compared as numbers, since the two languages may write the same value
            // differently. The check for "DBL " comes first so that stod is not given a word such
            // as NULL. Setting actual to expected then lets the text comparison below pass; a
            // wrong number has already been reported by the line before.
            if (actual == "DBL") {
                ASSERT_EQ(expected.substr(0, 4), "DBL ");
                EXPECT_DOUBLE_EQ(value.GetAsDouble(), std::stod(expected.substr(4)));
                actual = expected;
            }
        } catch (const ERUVException&) {
            actual = "ERR";
        }
        EXPECT_EQ(actual, expected);
        ++checked;
    }
    // Guards against a script that ended early or printed less than it should: with no lines at
    // all the loop would otherwise pass without testing anything.
    EXPECT_EQ(checked, 400);
}

// --- filters, Locate and key conditions ---------------------------------------------

struct Person {
    int id;
    const char* name;  // nullptr: NULL
    const char* score;  // nullptr: NULL; else a decimal text
};

// The rows are chosen so that the filters can tell them apart: the same name in different case
// (Ann and ann, bob and Bob), a NULL name, NULL scores, a score of 0, and a name with a letter
// outside ASCII. The ids rise in row order, so selected ids come out sorted.
const Person people[] = {
    {1, "Ann", "3.5"}, {2, "bob", "1"},  {3, "Bob", nullptr}, {4, nullptr, "2.5"},
    {5, "Alba", "4"},  {6, "Carl", "0"}, {7, "ann", "2.75"},   {8, "Ánne", nullptr},
};

void LoadPerson(PeopleCursor& cursor, const Person& person)
{
    // The one record buffer is used again for person after person. Starting a fresh record first
    // makes the fields that are not set below NULL; without it person 4, who has no name, would
    // keep the name of person 3.
    cursor.InitRecord(cursor.RecordBuffer, false);
    cursor.Set("ID", IntConst(person.id));
    if (person.name != nullptr)
        cursor.Set("Name", TextConst(utf8ToAnsi(person.name)));
    if (person.score != nullptr)
        cursor.Set("Score", DoubleConst(std::stod(person.score)));
}

// Loads each person in turn, points the expression at the buffer and collects the ids for which
// the condition is true, each followed by a space. Callers compare against strings such as "1 5 ";
// no match gives an empty string.
std::string SelectedIds(PeopleCursor& cursor, TRUVExpression& expression)
{
    std::string ids;
    for (const Person& person : people) {
        LoadPerson(cursor, person);
        // Binding comes before the evaluation, because the field nodes read their values from the
        // bound buffer.
        expression.BindToRecordBuffer(cursor.RecordBuffer);
        if (expression.IsTrue())
            ids += std::to_string(person.id) + " ";
    }
    return ids;
}

TEST(TRUVExpression, FiltersSelectWhatPythonPredicatesSelect)
{
    struct Filter {
        const char* text;
        // Passed on to ParseFilter. The Python predicate knows nothing of it, so a row that sets
        // it must fold the case itself with lower().
        bool caseInsensitive;
        const char* python;  // a predicate over id, name, score; comparisons with NULL are False
    };
    // NULL needs care in these predicates. A comparison with NULL gives a definite result and not
    // NULL, so NOT (Score < 2) keeps the persons without a score: ids 2 and 6 drop out, while 3
    // and 8 stay. In the same way Name <> 'Ann' selects person 4, whose name is NULL.
    const Filter filters[] = {
        {"Score > 2.5 AND Name LIKE 'A%'", false, "score is not None and score > 2.5 and name is not None and name.startswith('A')"},
        {"ID IN (1, 3, 5) OR Score IS NULL", false, "id in (1, 3, 5) or score is None"},
        {"NOT (ID BETWEEN 2 AND 4)", false, "not (2 <= id <= 4)"},
        {"UPPER(Name) = 'BOB'", false, "name is not None and name.upper() == 'BOB'"},
        {"Name = 'bob'", true, "name is not None and name.lower() == 'bob'"},
        {"Name = 'bob'", false, "name == 'bob'"},
        {"NOT (Score < 2)", false, "not (score is not None and score < 2)"},
        {"Name <> 'Ann'", false, "name is None or name != 'Ann'"},
        {"Score * 2 >= ID", false, "score is not None and score * 2 >= id"},
        {"Name LIKE '_nn%'", true, "name is not None and len(name) >= 3 and name[1:3].lower() == 'nn'"},
    };
    // The same table of persons is written out as Python tuples, such as (1, 'Ann', 3.5), with
    // None for NULL. Building it from people keeps both sides on the same data when a row is
    // added.
    std::string rows = "rows = [";
    for (const Person& person : people)
        rows += "(" + std::to_string(person.id) + ", " + (person.name ? "'" + std::string(person.name) + "'" : "None") +
                ", " + (person.score ? person.score : "None") + "),";
    rows += "]\n";
    std::string script = "# -*- coding: utf-8 -*-\n" + rows + "predicates = [\n";
    for (const Filter& filter : filters)
        script += "    lambda id, name, score: " + std::string(filter.python) + ",\n";
    // Prints one line per predicate, with the ids separated and ended by a space, which is the
    // form SelectedIds returns.
    script += "]\nfor p in predicates:\n    print(' '.join(str(r[0]) for r in rows if p(*r)) + ' ')\n";
    std::istringstream expected(testsupport::PythonRun(script));
    for (const Filter& filter : filters) {
        std::string want;
        // Output lines and filters belong together by position alone, so the script must print
        // exactly one line for each filter, in the order of the array.
        std::getline(expected, want);
        PeopleCursor cursor;
        TRUVExpression expression;
        expression.ParseFilter(&cursor, filter.text, filter.caseInsensitive, false);
        // When a predicate selects nobody, Python still prints the final space, while SelectedIds
        // returns an empty string; the conditional brings the two together.
        EXPECT_EQ(SelectedIds(cursor, expression), want == " " ? "" : want) << filter.text;
    }
}

TEST(TRUVExpression, FilterTextsThatAreNoConditions)
{
    PeopleCursor cursor;
    TRUVExpression expression;
    // The same expression object goes through four failing texts in a row: one that holds just a
    // comment, one with a token left over, one with a second command after the semicolon, and one
    // naming an unknown field.
    EXPECT_EQ(NativeErrorOf([&] { expression.ParseFilter(&cursor, "  -- nothing", false, false); }), 30119);
    EXPECT_EQ(NativeErrorOf([&] { expression.ParseFilter(&cursor, "ID = 1 ID", false, false); }), 30064);
    EXPECT_EQ(NativeErrorOf([&] { expression.ParseFilter(&cursor, "ID = 1; ID = 2", false, false); }), 30064);
    EXPECT_EQ(NativeErrorOf([&] { expression.ParseFilter(&cursor, "Nobody = 1", false, false); }), 30115);
    // A failed ParseFilter must leave nothing behind, neither a partial tree nor a pointer to the
    // lexer it was using. The object then behaves as an empty one: IsTrue raises 30110, whereas
    // GetValue(false) answers with a null pointer.
    EXPECT_TRUE(expression.IsEmpty());
    EXPECT_EQ(expression.Lexer, nullptr);
    EXPECT_EQ(NativeErrorOf([&] { expression.IsTrue(); }), 30110);
    EXPECT_EQ(expression.GetValue(false), nullptr);
    // Partial comparison: a constant ending in "*" matches as a prefix.
    expression.ParseFilter(&cursor, "Name = 'A*'", false, true);
    // Ann and Alba match. The comparison still heeds case, so ann is left out, and Ánne does not
    // start with a plain A.
    EXPECT_EQ(SelectedIds(cursor, expression), "1 5 ");
    // A NULL result counts as false.
    TRUVExpression unknown(new TRUVExprNodeBoolean(ExprOp::Not, false, false, NullConst(BaseType::Boolean)));
    EXPECT_FALSE(unknown.IsTrue());
    // Either NULL or FALSE will do as the value here; what must hold is that IsTrue reports false
    // for it.
    EXPECT_TRUE(unknown.GetValue(true)->IsNull() || !unknown.GetValue(true)->GetAsBoolean());
}

TEST(TRUVExpression, LocateConditionsFindNullsAndCheckTheirCounts)
{
    PeopleCursor cursor;
    TRUVExpression expression;
    TRUVVariant nullName(BaseType::VarAnsi);
    // A variant made with just a type is NULL. Locating with it finds the record whose name is
    // NULL, so this condition treats NULL as equal to NULL, unlike the partial foreign key match
    // tested further down.
    expression.BuildLocateCondition(&cursor, "Name", {&nullName}, false, false);
    EXPECT_EQ(Print(expression.Root), "=(NAME,NULL)");
    EXPECT_EQ(SelectedIds(cursor, expression), "4 ");
    TRUVVariant id;
    id.SetAsInteger(3);
    TRUVVariant name;
    name.SetAsString("BOB");
    // Field names are separated by semicolons and paired with the values by position. With case
    // ignored, BOB fits both bob and Bob, and the ID then narrows it down to person 3.
    expression.BuildLocateCondition(&cursor, "ID;Name", {&id, &name}, true, false);
    EXPECT_EQ(Print(expression.Root), "AND(=(ID,3),=(NAME,'BOB'))");
    EXPECT_EQ(SelectedIds(cursor, expression), "3 ");
    // Two names with one value can't be paired, so the call must raise rather than search by the
    // ID alone.
    EXPECT_EQ(NativeErrorOf([&] { expression.BuildLocateCondition(&cursor, "ID;Name", {&id}, false, false); }),
              30112);
}

TEST(TRUVExpression, ParentAndChildKeyConditionsForATwoColumnKey)
{
    PeopleCursor parent;
    PeopleCursor child;
    TRUVIndexDef primary;
    // The columns of the foreign key pair with those of the primary key by position and not by
    // name: ID goes with ID, and the child's Nick with the parent's Name.
    primary.SetColumnCount(2);
    primary.GetColumn(0).FieldName = "ID";
    primary.GetColumn(1).FieldName = "Name";
    TRUVConstraintDefForeignKey foreignKey;
    foreignKey.Columns = {{"ID", 0}, {"Nick", 0}};

    child.Set("ID", IntConst(5));
    child.Set("Nick", TextConst("ab"));
    TRUVExpression parentKey;
    // The child's current values are put into the condition as constants, on the left, and
    // compared with fields of the parent. The child must therefore hold its record before the
    // call, while the parent's record, set afterwards, is read when the condition is evaluated.
    parentKey.BuildParentKeyCondition(&parent, &child, primary, foreignKey);
    EXPECT_EQ(Print(parentKey.Root), "AND(=(5,ID),=('ab',Name))");
    parent.Set("ID", IntConst(5));
    parent.Set("Name", TextConst("ab"));
    EXPECT_TRUE(parentKey.IsTrue());
    // A longer name that merely starts with the key value must not match.
    parent.Set("Name", TextConst("abc"));
    EXPECT_FALSE(parentKey.IsTrue());

    // Starting a new child record clears Nick to NULL. It stays NULL to the end of this test, and
    // the last check depends on that.
    child.InitRecord(child.RecordBuffer, false);
    child.Set("ID", IntConst(5));
    parentKey.BuildParentKeyCondition(&parent, &child, primary, foreignKey);
    EXPECT_EQ(Print(parentKey.Root), "=(5,ID)");  // a NULL part of the key asks nothing

    parent.InitRecord(parent.RecordBuffer, false);
    parent.Set("ID", IntConst(9));
    TRUVExpression childKey;
    // The roles are reversed here: the constants come from the parent, whose Name is NULL, and the
    // fields belong to the child. With the match type the key was made with, the NULL part is
    // dropped as before.
    childKey.BuildChildKeyCondition(&child, &parent, primary, foreignKey);
    EXPECT_EQ(Print(childKey.Root), "=(9,ID)");
    EXPECT_FALSE(childKey.NullSemantics);
    // Under a partial match the NULL part stays in the condition and null semantics are switched
    // on. Building again on the same object replaces the earlier tree.
    foreignKey.MatchType = fmPartial;
    childKey.BuildChildKeyCondition(&child, &parent, primary, foreignKey);
    EXPECT_TRUE(childKey.NullSemantics);
    EXPECT_EQ(Print(childKey.Root), "AND(=(9,ID),=(NULL,Nick))");
    child.Set("ID", IntConst(9));
    EXPECT_FALSE(childKey.IsTrue());  // with null semantics NULL matches nothing
}

// --- index scan conditions ---------------------------------------------------------

TEST(TRUVExpression, ScanConditionsAreTakenOutAndPutBack)
{
    PeopleCursor cursor;
    TRUVIndexDefs indexes;
    // Adds an index over a single column. The id given here is what a scan condition later reports
    // as IndexID, so the checks below can tell which index was chosen.
    auto addIndex = [&](const char* name, const char* field, bool caseInsensitive, int32_t id) {
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = name;
        index->ObjectID = id;
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = field;
        index->GetColumn(0).CaseInsensitive = caseInsensitive;
    };
    addIndex("ByScore", "Score", false, 10);
    addIndex("ByID", "ID", false, 11);
    addIndex("ByName", "Name", false, 12);
    // This index ignores case while the filter does not, so Nick = 'x' can't be answered by it and
    // must stay in the expression.
    addIndex("ByNick", "Nick", true, 13);
    // A second index on ID, listed later. The condition on ID is expected to use 11, the one that
    // comes first.
    addIndex("ByID2", "ID", false, 14);

    TRUVExpression expression;
    // Of the five conjuncts two can go to an index: ID = 5 and 'M' < Name. Score * 2 is no bare
    // column although Score has an index, Nick has an index of the wrong kind, and LIKE stays
    // behind as well.
    expression.ParseFilter(&cursor, "ID = 5 AND Score * 2 < 3 AND 'M' < Name AND Nick = 'x' AND Name LIKE 'a%'",
                           false, false);
    const std::string before = Print(expression.Root);
    EXPECT_EQ(before, "AND(=(ID,5),<(*(Score,2),3),<('M',Name),=(Nick,'x'),LIKE(Name,'a%'))");
    EXPECT_FALSE(expression.HasOverlongStringEquality());

    TRUVScanSearchConditionArray conditions;
    conditions.AddExpression(&expression);
    std::vector<TRUVScanConditionBuffer> extracted;
    ExtractIndexConditions(conditions, indexes, extracted);
    // The expression added above takes the first entry, so the two conditions taken from it follow
    // at positions 1 and 2.
    ASSERT_EQ(conditions.Count(), 3);
    EXPECT_EQ(conditions.Item(1)->IndexID, 11);
    EXPECT_EQ(conditions.Item(1)->Type, 1);
    EXPECT_EQ(conditions.Item(2)->IndexID, 12);
    EXPECT_EQ(conditions.Item(2)->Type, 3);  // 'M' < Name: names after M
    // The conjuncts that were taken out are gone from the tree, so they are not evaluated again
    // for the records an index scan delivers.
    EXPECT_EQ(Print(expression.Root), "AND(<(*(Score,2),3),=(Nick,'x'),LIKE(Name,'a%'))");
    ASSERT_EQ(extracted.size(), 2u);
    // Puts the comparisons back at their old places and not at the end: ID = 5 is first again and
    // 'M' < Name third, so the tree prints exactly as before. The list is emptied, which lets the
    // cases below use it again.
    RestoreExtractedConditions(extracted);
    EXPECT_TRUE(extracted.empty());
    EXPECT_EQ(Print(expression.Root), before);

    // A lone comparison leaves and comes back as the root.
    TRUVExpression single;
    single.ParseFilter(&cursor, "Score >= 2", false, false);
    TRUVScanSearchConditionArray more;
    // No expression was added to this array, so the condition taken out is found at position 0.
    // The expression has lost its root and counts as empty until the restore.
    single.GetScanConditions(indexes, more, extracted);
    EXPECT_TRUE(single.IsEmpty());
    ASSERT_EQ(more.Count(), 1);
    EXPECT_EQ(more.Item(0)->Type, 5);
    RestoreExtractedConditions(extracted);
    EXPECT_EQ(Print(single.Root), ">=(Score,2)");

    // Every conjunct taken: the AND goes, and comes back.
    TRUVExpression both;
    both.ParseFilter(&cursor, "ID = 1 AND Score = 2", false, false);
    // The AND node has no children left and goes away with them, so the restore has to bring back
    // the node itself as well as its two comparisons in their order.
    both.GetScanConditions(indexes, more, extracted);
    EXPECT_TRUE(both.IsEmpty());
    RestoreExtractedConditions(extracted);
    EXPECT_EQ(Print(both.Root), "AND(=(ID,1),=(Score,2))");

    // Entries that don't describe a condition really taken out are refused with an error. A
    // freshly made one gives 20060; once it has an owner but still nothing to put back, it gives
    // 20061.
    std::vector<TRUVScanConditionBuffer> broken(1);
    EXPECT_EQ(NativeErrorOf([&] { RestoreExtractedConditions(broken); }), 20060);
    broken[0].Owner = &both;
    EXPECT_EQ(NativeErrorOf([&] { RestoreExtractedConditions(broken); }), 20061);

    TRUVExpression overlong;
    // The literal has eleven characters. The filter at the top of this test also compares texts
    // for equality, but with a one-character literal, and was not reported as overlong.
    overlong.ParseFilter(&cursor, "ID = 1 AND Name = '12345678901'", false, false);
    EXPECT_TRUE(overlong.HasOverlongStringEquality());
}

TEST(TRUVExpression, ObjectOperations)
{
    TRUVExpression expression;
    // An empty expression answers these questions with plain values instead of raising, so callers
    // may ask before anything has been parsed.
    EXPECT_TRUE(expression.IsEmpty());
    EXPECT_FALSE(expression.IsAggregated());
    EXPECT_EQ(expression.GetDataType(), 0);
    // The first condition added to an empty expression becomes the root. The second puts an AND
    // above both, and the third joins that AND as another child, so the tree stays flat however
    // many conditions are added.
    expression.AddCondition(new TRUVExprNodeComparison(ExprOp::Equal, IntConst(1), IntConst(1), true, false, false));
    EXPECT_EQ(Print(expression.Root), "=(1,1)");
    expression.AddCondition(BoolConst(false));
    EXPECT_EQ(Print(expression.Root), "AND(=(1,1),FALSE)");
    expression.AddCondition(BoolConst(true));
    EXPECT_EQ(Print(expression.Root), "AND(=(1,1),FALSE,TRUE)");
    EXPECT_FALSE(expression.IsTrue());
    std::string table, field;
    // The root is an AND at this point and not a field, so there is no table or field name to hand
    // out.
    EXPECT_EQ(NativeErrorOf([&] { expression.GetFieldReference(table, field); }), 30198);

    TRUVExpression reference(new TRUVExprNodeField(nullptr, "t", "Who"));
    EXPECT_TRUE(reference.IsFieldReference());
    reference.GetFieldReference(table, field);
    EXPECT_EQ(table + "." + field, "t.Who");
    TRUVFields items;
    items.Add({"", false, "Name", false, nullptr, "Alias"});
    TRUVExpression alias(new TRUVExprNodeField(nullptr, "", "alias"));
    // The reference is written alias and the select list says Alias, so the lookup ignores case.
    // Afterwards the node names the underlying field, Name.
    alias.ResolveSelectListNames(items);
    alias.GetFieldReference(table, field);
    EXPECT_EQ(field, "Name");

    TRUVExpression sum(new TRUVExprNodeAggregated(ExprOp::Sum, IntConst(2), false));
    EXPECT_TRUE(sum.IsAggregated());
    EXPECT_FALSE(sum.IsCountAll());
    // The order matters: reset once, accumulate once per row, then read the value. Two rows of the
    // constant 2 give 4, reported as a large integer.
    sum.ResetAggregate();
    sum.AccumulateAggregate();
    sum.AccumulateAggregate();
    EXPECT_EQ(sum.GetValue(true)->GetAsLargeInt(), 4);
    EXPECT_EQ(sum.GetDataType(), AdvancedType::LargeInt);
    EXPECT_TRUE(TRUVExpression(IntConst(1)).IsConstant());

    // Type names are found whatever their case. In both directions something unknown gives an
    // empty answer, 0 or an empty string, and no error, so a caller has to test for it.
    EXPECT_EQ(SQLTypeNameToAdvancedType("signedint32"), AdvancedType::Integer);
    EXPECT_EQ(SQLTypeNameToAdvancedType("nosuch"), 0);
    EXPECT_EQ(AdvancedTypeToTypeTableName(AdvancedType::AutoInc), "AUTOINC");
    EXPECT_EQ(AdvancedTypeToTypeTableName(0), "");
}

// --- hostile inputs ----------------------------------------------------------------------

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    // The multiplication is done in size_t so that long repetitions don't overflow an int. The
    // count must not be negative, as the conversion would turn it into an enormous size.
    out.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Parses and evaluates; the result printed, or "!code".
std::string Outcome(char mode, const std::string& text)
{
    // Unlike ParseAndPrint this also evaluates the tree, and it reports errors without their
    // position, since the long inputs built below make columns of little use.
    try {
        TRUVLexer lexer(text, nullptr);
        if (!lexer.NextCommand())
            return "<blank>";
        TRUVExpression expression;
        // A missing value tree returns before GetValue is reached, so what follows can rely on
        // there being a root.
        if (mode == 'C')
            expression.ParseCondition(&lexer);
        else if (expression.ParseValue(&lexer) == nullptr)
            return "<none>";
        const TRUVVariant& value = *expression.GetValue(true);
        // Long texts are reported by their length. The rows below produce texts of several
        // megabytes, which would otherwise have to be repeated in the expected string and in any
        // failure message.
        if (value.IsText() && value.GetTextLength() > 20)
            return "text of " + std::to_string(value.GetTextLength());
        return PrintValue(value);
    } catch (const ERUVException& error) {
        return "!" + std::to_string(error.NativeError());
    }
}

TEST(TRUVExpression, HostileInputsEndInAResultOrAnEngineError)
{
    // The rows are built from the engine's own limits, so they move along when a limit changes.
    // Many come in pairs, one exactly at the limit and one just beyond it.
    const int depth = MaxExpressionDepth;
    const int terms = MaxChainTerms;
    struct Row {
        char mode;
        std::string text;
        std::string expected;
    };
    // Repeating a term terms - 1 times and adding a last one gives exactly the permitted number;
    // one repetition more must raise 30402. NOT ( costs two levels, hence depth / 2. Each "2 * 2 /
    // " adds two factors, so terms / 2 repetitions plus the final 1 are one too many; with one
    // repetition fewer the value alternates between 4 and 2 and ends at 4. The rows with 30406
    // wrap a huge text or a long sum in parentheses, so that the copies made for backtracking, and
    // not the depth, reach their limit.
    const std::vector<Row> rows = {
        {'V', Repeat("(", 40) + "'a'" + Repeat(")", 40), "'a'"},
        {'V', Repeat("(", depth) + "1" + Repeat(")", depth), "1"},
        {'V', Repeat("(", depth + 1) + "1" + Repeat(")", depth + 1), "!30401"},
        {'C', Repeat("(", depth) + "1 = 1" + Repeat(")", depth), "TRUE"},
        {'C', Repeat("(", depth + 1) + "1 = 1" + Repeat(")", depth + 1), "!30401"},
        {'C', Repeat("NOT (", depth / 2) + "1 = 1" + Repeat(")", depth / 2), "TRUE"},
        {'C', Repeat("NOT (", depth / 2 + 1) + "1 = 1" + Repeat(")", depth / 2 + 1), "!30401"},
        {'V', Repeat("UPPER(", depth + 1) + "'a'" + Repeat(")", depth + 1), "!30401"},
        {'V', Repeat("UPPER(", depth - 1) + "'a'" + Repeat(")", depth - 1), "'A'"},
        {'C', "1 IN (" + Repeat("0, ", terms - 1) + "1)", "TRUE"},
        {'C', "1 IN (" + Repeat("0, ", terms) + "1)", "!30402"},
        {'C', Repeat("1 = 0 OR ", terms - 1) + "1 = 1", "TRUE"},
        {'C', Repeat("1 = 0 OR ", terms) + "1 = 1", "!30402"},
        {'C', Repeat("1 = 1 AND ", terms - 1) + "1 = 1", "TRUE"},
        {'C', Repeat("1 = 1 AND ", terms) + "1 = 1", "!30402"},
        {'V', Repeat("1 + ", terms - 1) + "1", std::to_string(terms)},
        {'V', Repeat("1 + ", terms) + "1", "!30402"},
        {'V', Repeat("2 * 3 / ", terms / 2) + "1", "!30402"},
        {'V', Repeat("2 * 2 / ", terms / 2 - 1) + "1", "4"},
        {'V', Repeat("'a' || ", terms - 1) + "'a'", "text of " + std::to_string(terms)},
        {'V', "'" + std::string(4 * 1024 * 1024, 'x') + "'", "text of " + std::to_string(4 * 1024 * 1024)},
        {'V', "'" + std::string(MaxSQLTextLength, 'x') + "'", "!30400"},
        {'V', Repeat("(", 20) + "'" + std::string(4 * 1024 * 1024, 'x') + "'" + Repeat(")", 20), "!30406"},
        {'V', Repeat("(", depth - 1) + Repeat("1 + ", terms - 96) + "1" + Repeat(")", depth - 1), "!30406"},
        {'V', Repeat("(", 100) + Repeat("1 + ", 1000) + "1" + Repeat(")", 100), "1001"},
        {'V', "'unterminated", "!30061"},
        {'C', "1 = 1 /* unterminated comment", "TRUE"},
        {'V', "1 /* unterminated comment", "1"},
        {'V', Repeat("(", 2000), "!30059"},
        {'V', Repeat("- ", 3000) + "1", "<none>"},
        {'C', Repeat("NOT ", 3000) + "1 = 1", "!30068"},
    };
    for (const Row& row : rows) {
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(Outcome(row.mode, row.text), row.expected) << row.text.substr(0, 60);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The time is taken around parsing and evaluation together. Messages quote the first 60
        // characters, because some of the texts are megabytes long.
        EXPECT_LT(seconds, 20.0) << row.text.substr(0, 60);  // a hang guard, not a speed goal
    }
}

TEST(TRUVExpression, SubqueryTextsLexBackIntoTheSameTokens)
{
    const char* sources[] = {
        "SELECT `a``b`, `x y`, `semi;colon`, `dash--dash`, `/*c*/`, `line\nbreak`, `Ωμέγα`, `名前` FROM t",
        "SELECT 'it''s', 'a;b', '--c', '/*d*/', 'line\nbreak', 'Ωμέγα', '`', \"dq\", '' FROM t WHERE x = :p",
        "SELECT t.a, t.`b c`, 1.5, 2 . x, a.b.c, N'x', [br ack], (1 + (2)) FROM t",
        "SELECT :p, :Q, x<>y, a||b FROM t",
    };
    TRUVSQLParams params;
    // The parameters are registered in lower case, while the last source writes :Q, so a name in
    // the other case goes through the rebuild too.
    params.AddParam()->Name = "p";
    params.AddParam()->Name = "q";
    for (const char* source : sources) {
        TRUVLexer original(source, &params);
        ASSERT_TRUE(original.NextCommand());
        // TokenCount and not the size of the vector says how many tokens belong to the command, so
        // just that many are copied.
        const std::vector<TToken> tokens(original.Command.Tokens.begin(),
                                         original.Command.Tokens.begin() + original.Command.TokenCount);
        const std::string rebuilt = RebuildSubqueryText(tokens);
        TRUVLexer again(rebuilt, &params);
        ASSERT_TRUE(again.NextCommand()) << rebuilt;
        // An ASSERT, because the loop below uses the same index on both token lists and needs them
        // to be equally long.
        ASSERT_EQ(again.Command.TokenCount, original.Command.TokenCount) << rebuilt;
        for (int32_t i = 0; i < original.Command.TokenCount; ++i) {
            // The type is compared as well as the text: a quoted literal and a backquoted name can
            // have the same text, and swapping them would change the meaning of the query.
            EXPECT_EQ(again.Command.Tokens[size_t(i)].TokenType, tokens[size_t(i)].TokenType) << rebuilt;
            EXPECT_EQ(again.Command.Tokens[size_t(i)].Text, tokens[size_t(i)].Text) << rebuilt;
        }
        EXPECT_FALSE(again.NextCommand()) << rebuilt;  // nothing smuggled in after a ";"
    }
}

}  // namespace
}  // namespace ruv

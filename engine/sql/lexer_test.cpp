// The tokenizer as one table: SQL text in; for every command the tokens with
// their types, texts, lines and columns, or the error number with the line
// and column its message names.
#include "engine/sql/lexer.h"

#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/sql/sql_params.h"

#include <gtest/gtest.h>

#include <string>

namespace ruv {
namespace {

// "Type(text)@line:column" for every token, commands separated by " | ".
// Stops at the first command without tokens, as the SQL processor does.
std::string Tokenize(const std::string& text, const TRUVSQLParams* params)
{
    // With a null params list a text still tokenizes until its first ":name", which then raises
    // 30358; the message test below relies on that.
    TRUVLexer lexer(text, params);
    std::string out;
    while (lexer.NextCommand()) {
        // Each command that gets this far has at least one token, so out is non-empty from the
        // second command on and the separator lands between commands, not before the first.
        if (!out.empty())
            out += " | ";
        TToken token;
        bool first = true;
        // The first token comes from GetCurrentToken because NextCommand has put the cursor on it;
        // GetNextToken reads the token after the cursor, so starting with it would lose the first
        // one.
        for (bool more = lexer.GetCurrentToken(token); more; more = lexer.GetNextToken(token)) {
            if (!first)
                out += " ";
            first = false;
            // Adding 3 to the name pointer skips the "tkt" prefix, so "tktInt" is written as
            // "Int". This holds while each name in the table starts with those three letters.
            out += std::string(TokenTypeNames[token.TokenType] + 3) + "(" + token.Text + ")@" +
                   std::to_string(token.LineNo) + ":" + std::to_string(token.ColumnNo);
        }
    }
    return out;
}

// An expectation that starts with "!" stands for an error and the rest are compared as a whole
// string. The position is left out where the message carries none, as with 30358.
struct LexerCase {
    const char* text;
    const char* expected;  // tokens as Tokenize writes them, or "!code@line:column" / "!code"
};

// All rows run against one parameter list that holds just "Id". Rows that look alike differ on
// purpose: in "1e-5" the sign follows the exponent letter and stays in the number, in "1-5" it is
// a token of its own. Likewise "a)" raises while ")(" passes, so parentheses are balanced over the
// whole command, not at each ")".
const LexerCase lexerCases[] = {
    {"SELECT a FROM t", "ReservedWord(SELECT)@1:1 String(a)@1:8 ReservedWord(FROM)@1:10 String(t)@1:15"},
    {"select Name", "ReservedWord(select)@1:1 String(Name)@1:8"},
    // Commands: positions restart after every ";"; an empty command stops the run.
    {"a;\nb", "String(a)@1:1 | String(b)@2:1"},
    {"a ; b", "String(a)@1:1 | String(b)@1:2"},
    {"a;;b", "String(a)@1:1"},
    {";a", ""},
    {"", ""},
    {"  \n ", ""},
    // Numbers.
    {"1e-5", "Float(1e-5)@1:1"},
    {"2.5E+3", "Float(2.5E+3)@1:1"},
    {"1-5", "Int(1)@1:1 String(-)@1:2 Int(5)@1:3"},
    {"1E5+2", "Float(1E5)@1:1 String(+)@1:4 Int(2)@1:5"},
    {"1.2.3", "Float(1.2.3)@1:1"},
    {"12abc", "!30062@1:3"},
    {"x.5", "String(x)@1:1 Float(.5)@1:2"},
    {".5", "Float(.5)@1:1"},
    {"t.a", "String(t)@1:1 Dot(.)@1:2 String(a)@1:3"},
    {"2 . x", "Int(2)@1:1 Dot(.)@1:3 String(x)@1:5"},
    {"t. x", "String(t)@1:1 Dot(.)@1:2 String(x)@1:4"},
    {"-5", "String(-)@1:1 Int(5)@1:2"},
    // Operators.
    {"a<>b", "String(a)@1:1 String(<>)@1:2 String(b)@1:4"},
    {"a<=b", "String(a)@1:1 String(<=)@1:2 String(b)@1:4"},
    {"a>=b", "String(a)@1:1 String(>=)@1:2 String(b)@1:4"},
    {"a||b", "String(a)@1:1 String(||)@1:2 String(b)@1:4"},
    {"a|b", "String(a)@1:1 String(|)@1:2 String(b)@1:3"},
    {"a != b", "String(a)@1:1 String(!)@1:3 String(=)@1:4 String(b)@1:6"},
    {"a!=b", "String(a!)@1:1 String(=)@1:3 String(b)@1:4"},
    {"a+b*c/d", "String(a)@1:1 String(+)@1:2 String(b)@1:3 String(*)@1:4 String(c)@1:5 String(/)@1:6 String(d)@1:7"},
    {"x>1", "String(x)@1:1 String(>)@1:2 Int(1)@1:3"},
    {"END-EXEC", "ReservedWord(END)@1:1 String(-)@1:4 ReservedWord(EXEC)@1:5"},
    // Parentheses and commas.
    {"f(a, b)",
     "String(f)@1:1 LeftParenthesis(()@1:2 String(a)@1:3 Comma(,)@1:4 String(b)@1:6 RightParenthesis())@1:7"},
    {"(a", "!30059@1:1"},
    {"a)", "!30060@1:2"},
    {"(\n(a)", "!30059@2:1"},
    {")(", "RightParenthesis())@1:1 LeftParenthesis(()@1:2"},
    // Strings.
    {"'It''s'", "QuotedString(It's)@1:1"},
    {"\"a\"\"b\" x", "QuotedString(a\"b)@1:1 String(x)@1:8"},
    {"`my name`", "BracketedString(my name)@1:1"},
    {"[name]", "String([name])@1:1"},
    {"N'abc'", "String(N'abc')@1:1"},
    {"x='a'", "String(x)@1:1 String(=)@1:2 QuotedString(a)@1:3"},
    {"('a')", "LeftParenthesis(()@1:1 QuotedString(a)@1:2 RightParenthesis())@1:5"},
    {"':x;y'", "QuotedString(:x;y)@1:1"},
    {"'a\nb' c", "QuotedString(a\nb)@1:1 String(c)@2:4"},
    {"'abc", "!30061@1:1"},
    {"x = 'ab\ncd", "!30061@1:5"},
    // Comments.
    {"a -- c\nb", "String(a)@1:1 String(b)@2:1"},
    {"a --c", "String(a)@1:1"},
    {"a/*x*/b", "String(ab)@1:1"},
    {"/* x\n y */ z", "String(z)@2:7"},
    {"a /* never closed", "String(a)@1:1"},
    // Whitespace: CR does not move the column.
    {"a\tb\r\nc", "String(a)@1:1 String(b)@1:3 String(c)@2:1"},
    // UTF-8: texts keep every character, columns count characters.
    {"'Ωμέγα' = ü", "QuotedString(Ωμέγα)@1:1 String(=)@1:9 String(ü)@1:11"},
    {"naïve≠x", "String(naïve≠x)@1:1"},
    {"'日本' x", "QuotedString(日本)@1:1 String(x)@1:6"},
    {"`Ελλάδα` , 'Привет'", "BracketedString(Ελλάδα)@1:1 Comma(,)@1:10 QuotedString(Привет)@1:12"},
    {"12é", "!30062@1:3"},
    // Parameters bind by name in any case.
    {":id", "Parameter(id)@1:1"},
    {"x=:ID+1", "String(x)@1:1 String(=)@1:2 Parameter(ID)@1:3 String(+)@1:6 Int(1)@1:7"},
    {":missing", "!30358"},
    {"::id", "!30358"},
};

TEST(TRUVLexer, TokenTable)
{
    TRUVSQLParams params;
    // Mixed case on purpose: the rows ask for ":id" and ":ID", and both have to reach this
    // parameter.
    params.AddParam()->Name = "Id";
    for (const LexerCase& row : lexerCases) {
        // Puts the row's SQL text into each failure message, since all rows share the same
        // assertion lines.
        SCOPED_TRACE(row.text);
        const std::string expected = row.expected;
        // An empty expectation is a token row too: the text holds no command with tokens and
        // Tokenize gives an empty string.
        if (expected.empty() || expected[0] != '!') {
            EXPECT_EQ(Tokenize(row.text, &params), expected);
            continue;
        }
        const size_t at = expected.find('@');
        // For "!30062@1:3" at is 6 and the five characters from index 1 are the code. For "!30358"
        // at is npos, the count is far larger than the text, and substr stops at its end.
        const int code = std::stoi(expected.substr(1, at - 1));
        try {
            Tokenize(row.text, &params);
            // A non-fatal failure, so the remaining rows are still checked.
            ADD_FAILURE() << "no error";
        } catch (const ERUVException& error) {
            EXPECT_EQ(error.NativeError(), code) << error.what();
            if (at != std::string::npos) {
                const std::string where = expected.substr(at + 1);
                const std::string text = "line " + where.substr(0, where.find(':')) + ", column " +
                                         where.substr(where.find(':') + 1);
                EXPECT_NE(std::string(error.what()).find(text), std::string::npos) << error.what();
            }
        }
    }
}

TEST(TRUVLexer, ErrorMessagesNameTheOffendingText)
{
    // Gives an empty string when nothing was raised, so a missing error shows up as a failed
    // comparison with the expected message.
    auto message = [](const std::string& text) {
        try {
            Tokenize(text, nullptr);
        } catch (const ERUVException& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    EXPECT_EQ(message("12abc"), "Invalid numeric symbol 'a' at line 1, column 3 - Native error: 30062");
    // The character is two bytes long in UTF-8; the message has to quote both, not just the byte
    // where the scan stopped.
    EXPECT_EQ(message("1é"), "Invalid numeric symbol 'é' at line 1, column 2 - Native error: 30062");
    EXPECT_EQ(message(":who"), "Value for parameter 'who' not found - Native error: 30358");
    // The position is that of the "(" left open, not of the end of the text.
    EXPECT_EQ(message("f(x"), "Missing symbol ')' at line 1, column 2 - Native error: 30059");
}

TEST(TRUVLexer, EmptyParameterNameBindsWhenSuchAParameterExists)
{
    TRUVSQLParams params;
    // In "::id" the first ":" is followed at once by another one, so its name is empty. It binds
    // here because a parameter with an empty name exists; in the token table the same text raises
    // 30358.
    params.AddParam()->Name = "";
    params.AddParam()->Name = "ID";
    EXPECT_EQ(Tokenize("::id", &params), "Parameter()@1:1 Parameter(id)@1:2");
}

TEST(TRUVLexer, ParameterTokensCarryTheirOwnCopyOfTheValue)
{
    TRUVSQLParams params;
    TRUVSQLParam* param = params.AddParam();
    param->Name = "Limit";
    param->SetAsInteger(42);
    TRUVLexer lexer("SELECT * FROM t WHERE n < :limit; SELECT :LIMIT", &params);
    ASSERT_TRUE(lexer.NextCommand());
    TToken token;
    // Counting from 0: SELECT, *, FROM, t, WHERE, n, <, and then the parameter at index 7.
    ASSERT_TRUE(lexer.SetTokenIndex(7, token));
    ASSERT_EQ(token.TokenType, tktParameter);
    ASSERT_NE(token.Value, nullptr);
    // The parameter is itself a variant, so the cast allows the two addresses to be compared: the
    // token must not point into the parameter list.
    EXPECT_NE(token.Value, static_cast<TRUVVariant*>(param));
    param->SetAsInteger(7);  // later changes do not reach the bound copy
    EXPECT_EQ(token.Value->GetAsInteger(), 42);
    // The second command is tokenized only now, after the change to 7, so it binds the new value.
    // The call also frees the values of the first command, so token.Value must not be read again
    // until SetTokenIndex has refilled the token.
    ASSERT_TRUE(lexer.NextCommand());
    ASSERT_TRUE(lexer.SetTokenIndex(1, token));
    EXPECT_EQ(token.Value->GetAsInteger(), 7);
    EXPECT_FALSE(lexer.NextCommand());
}

TEST(TRUVLexer, ReadsPastTheEndKeepThePositionOfTheLastToken)
{
    TRUVLexer lexer("a\n  b", nullptr);
    ASSERT_TRUE(lexer.NextCommand());
    TToken token;
    ASSERT_TRUE(lexer.GetCurrentToken(token));
    // Peeking overwrites the token with "b" while the index stays at 0, so the GetNextToken below
    // reads "b" once more.
    EXPECT_TRUE(lexer.PeekNextToken(token));
    EXPECT_EQ(lexer.GetTokenIndex(), 0);
    EXPECT_TRUE(lexer.GetNextToken(token));
    EXPECT_EQ(token.Text, "b");
    // The read fails, yet the cursor still moves from 1 to 2; the index check further down depends
    // on it.
    EXPECT_FALSE(lexer.GetNextToken(token));
    EXPECT_EQ(token.TokenType, tktNone);
    EXPECT_EQ(token.Text, "b");
    EXPECT_EQ(token.LineNo, 2);
    EXPECT_EQ(token.ColumnNo, 3);
    EXPECT_EQ(lexer.GetTokenIndex(), 2);
    EXPECT_FALSE(lexer.GetCurrentToken(token));
    // Being past the end is no final state: setting the index back makes the tokens readable
    // again.
    EXPECT_TRUE(lexer.SetTokenIndex(0, token));
    EXPECT_EQ(token.Text, "a");
}

TEST(TRUVLexer, ReservedWordsAreNumberedByTheirTable)
{
    // A word's number is its position in the table, so inserting a word shifts the numbers of
    // those after it.
    for (int n = 0; n < ReservedWordCount; ++n) {
        std::string lower = ReservedWords[size_t(n)];
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "end-exec")
            continue;  // "-" always splits a word
        TRUVLexer lexer(lower, nullptr);
        ASSERT_TRUE(lexer.NextCommand()) << lower;
        TToken token;
        ASSERT_TRUE(lexer.GetCurrentToken(token));
        EXPECT_EQ(token.TokenType, tktReservedWord) << lower;
        EXPECT_EQ(token.ReservedWordNo, n) << lower;
        EXPECT_EQ(token.Text, lower);
        EXPECT_TRUE(IsReservedWord(token, uint16_t(n)));
        EXPECT_TRUE(IsReservedWord(token, NoReservedWord));
        // The remainder wraps the last word round to number 0, so the wrong number asked for is
        // still one from the table.
        EXPECT_FALSE(IsReservedWord(token, uint16_t((n + 1) % ReservedWordCount)));
    }
    TToken word;
    // The token keeps its default number, NoReservedWord, which equals the number asked for. The
    // answer must be false all the same, so the token type has to be tested and not just the
    // number.
    word.TokenType = tktString;
    EXPECT_FALSE(IsReservedWord(word, NoReservedWord));
    // Only ASCII letters fold: a dotless capital I is no "I".
    EXPECT_EQ(FindReservedWord("ınsert"), NoReservedWord);
    EXPECT_EQ(FindReservedWord("Insert"), FindReservedWord("INSERT"));
}

TEST(TRUVLexer, TokenTypeSetsAreBitMasks)
{
    EXPECT_EQ(TokenTypeBit(tktNone), 1);
    EXPECT_EQ(TokenTypeBit(tktDot), 1 << 11);
    // tktInt is 4 and tktFloat is 5, so the bits are 16 and 32, together 48 or 0x30. The highest
    // type is 11, which leaves room in the 16-bit set.
    EXPECT_EQ(TokenTypeBit(tktInt) | TokenTypeBit(tktFloat), 0x30);
}

}  // namespace
}  // namespace ruv

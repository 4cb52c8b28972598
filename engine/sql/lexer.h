// The SQL tokenizer. A query's text is split at ";" into commands and each
// command into tokens (words, quoted and backquoted strings, numbers,
// parentheses, commas, dots, operators and ":name" parameters) that the
// statement and expression parsers read through a token cursor. Every token
// knows the line and column where it starts, counted from the start of its
// command, so parser messages can point at it.
//
// SQL text arrives as UTF-8. Token texts keep every character as written
// (UTF-8); reserved words and parameter names match by ASCII upper-casing;
// lines and columns count characters, not bytes. Parameters are bound while
// tokenizing: a parameter token carries the lexer's own copy of the value of
// the parameter of that name (sql_params.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

class TRUVSQLParams;
class TRUVVariant;

enum TTokenType : uint8_t {
    tktNone,             // no token (a read past the end)
    tktString,           // a word: identifier, operator or any run of other characters
    tktQuotedString,     // text in single or double quotes
    tktBracketedString,  // text in backquotes
    tktInt,              // number without "." or exponent
    tktFloat,            // number with "." or an exponent letter E
    tktReservedWord,     // a word of the reserved-word table
    tktParameter,        // ":name"
    tktLeftParenthesis,
    tktRightParenthesis,
    tktComma,
    tktDot
};

// "tktNone" .. "tktDot", indexed by TTokenType.
extern const std::array<const char*, 12> TokenTypeNames;

// Sets of token types as the parsers pass them: bit n stands for type n.
using TTokenTypes = uint16_t;
constexpr TTokenTypes TokenTypeBit(TTokenType type) { return static_cast<TTokenTypes>(1u << type); }

// Reserved-word number of a token that is no reserved word; as the number
// asked of IsReservedWord it matches every reserved word.
constexpr uint16_t NoReservedWord = 272;

struct TToken {
    TTokenType TokenType = tktNone;
    uint16_t ReservedWordNo = NoReservedWord;
    // The characters as written. Quoted and backquoted tokens hold their
    // content without the delimiters (a doubled delimiter reduced to one), a
    // parameter its name without ":".
    std::string Text;
    // Parameters only: the value bound at tokenizing; owned by the lexer.
    TRUVVariant* Value = nullptr;
    int32_t LineNo = 0;    // 1-based, from the start of the command
    int32_t ColumnNo = 0;  // 1-based, in characters
};

struct TSQLCommand {
    std::vector<TToken> Tokens;
    int32_t TokenCount = 0;
    int32_t CurrentToken = 0;  // the token cursor
};

// True when token is a reserved word with number wordNo, or any reserved
// word when wordNo is NoReservedWord.
bool IsReservedWord(const TToken& token, uint16_t wordNo);
// The reserved-word number of an ASCII word (compared upper-cased), or
// NoReservedWord.
uint16_t FindReservedWord(const std::string& word);

class TRUVLexer {
public:
    // Keeps the text and the parameter list (not owned, may be null: then
    // every parameter reference fails). No command is read yet.
    TRUVLexer(const std::string& sqlText, const TRUVSQLParams* params);
    ~TRUVLexer();
    TRUVLexer(const TRUVLexer&) = delete;
    TRUVLexer& operator=(const TRUVLexer&) = delete;

    // Frees the previous command's parameter values, tokenizes the next
    // command and puts the cursor on its first token. False when the text up
    // to the next ";" (or the end) holds no token. Raises 30059 (a "(" left
    // open), 30060 (a ")" too many), 30061 (unterminated string), 30062
    // (invalid character in a number), 30358 (unknown parameter), 30400 (a
    // text longer than MaxSQLTextLength, sql_limits.h); after an
    // error the lexer is not usable for the rest of the text.
    bool NextCommand();

    // Copies the token at the cursor. False when the cursor is past the last
    // token: then only token.TokenType is set (tktNone) and the other fields
    // keep what they held, so a caller can quote the position of the last
    // token it read.
    bool GetCurrentToken(TToken& token) const;
    // PeekNextToken into token, then moves the cursor on by one either way.
    bool GetNextToken(TToken& token);
    // Copies the token after the cursor without moving; false (tktNone as
    // above) when there is none.
    bool PeekNextToken(TToken& token) const;
    int32_t GetTokenIndex() const { return Command.CurrentToken; }
    // Sets the cursor and returns what GetCurrentToken returns.
    bool SetTokenIndex(int32_t index, TToken& token);

    std::string SQLText;
    const TRUVSQLParams* Params;
    int32_t TextLength;
    int32_t NextCommandPosition = 0;  // byte index where the next command starts
    int32_t CommandNo = -1;
    TSQLCommand Command;

private:
    void FreeCommandValues();
    bool CopyToken(int32_t index, TToken& token) const;
};

// The names of the ":name" parameters of an SQL text, each once (names
// compared upper-cased) in order of first appearance, found by the
// tokenizer's own rules: never inside quotes, backquotes or comments.
// Nothing is bound and nothing raises; a text the tokenizer refuses gives
// the names found before the fault.
std::vector<std::string> FindParameterNames(const std::string& sqlText);

// The commands of an SQL text as NextCommand splits them: the text of each
// command that holds a token, without its ";". Parameters are not bound. At
// a command the tokenizer refuses the list ends with the rest of the text,
// so that running that piece reports the tokenizer's error.
std::vector<std::string> SplitCommandTexts(const std::string& sqlText);

}  // namespace ruv


// The base of the SQL statement objects and the shared parsing operations
// they use, the transaction statements, and the in-process SQL processor
// that splits a text into commands and runs one statement object per
// command.
//
// A statement object is made for one command and parses it at once
// (MakeStatement): the lexer's token cursor stands on the word the dispatch
// left it on, and the parser reads on from there. Execute runs it once
// through the component services (sql_component_services.h). Every parse
// and execution error is an ERUVException with the statement's own number;
// messages quote the token text, line and column where parsing stopped.
#pragma once

#include "engine/sql/kept_tables.h"
#include "engine/sql/lexer.h"
#include "engine/sql/sql_processor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

// The parse error of a statement that wants one token and meets another.
inline constexpr const char* TokenExpected = "Token '%s' expected, but '%s' found at line %d, column %d";

class TRUVCursor;
class TRUVExpression;
class TRUVFields;
class TRUVQuery;

// Token masks of the parsers: a name, and a name or a reserved word.
constexpr TTokenTypes NameTokens =
    TokenTypeBit(tktString) | TokenTypeBit(tktQuotedString) | TokenTypeBit(tktBracketedString);
constexpr TTokenTypes NameOrWordTokens = NameTokens | TokenTypeBit(tktReservedWord);

// Whether token is the reserved word word (upper-case ASCII).
bool IsWordToken(const TToken& token, const char* word);

class TRUVSQLCommand {
public:
    // Keeps both (not owned). Call Parse once after construction
    // (MakeStatement does).
    TRUVSQLCommand(TRUVLexer* lexer, TRUVQuery* query);
    virtual ~TRUVSQLCommand();
    TRUVSQLCommand(const TRUVSQLCommand&) = delete;
    TRUVSQLCommand& operator=(const TRUVSQLCommand&) = delete;

    // Parses the command from the lexer's current token; nothing in the base.
    virtual void Parse() {}
    // Runs the statement once. The processor passes open = true, its
    // RequestLive flag and its read-only result flag.
    virtual void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) = 0;
    // The result set's cursor, owned by the statement; nullptr in the base.
    virtual TRUVCursor* GetResultCursor() { return nullptr; }

    // --- token operations, all on CurrentToken ---
    void ReadCurrentToken();
    // True when there was a next token.
    bool ReadNextToken();
    // Reads the next token. None raises 30161 "Unexpected end of SQL command
    // found at line %d, column %d" (the position of the last token read); a
    // token outside a non-empty mask raises code with format and the
    // arguments token text, line, column.
    void ExpectNextToken(TTokenTypes mask, int32_t code, const char* format);
    // Reads the next token; none raises endCode with the unexpected-end text.
    void RequireNextToken(int32_t endCode);
    // Names separated by commas into list, from the current token; stops at
    // the first token after a name that is no comma. A first token that is no
    // name raises 10408, a token after a comma that is none 10406.
    void ParseNameList(std::vector<std::string>& list);
    // One value expression from the current token, with the query's names
    // and parameters; one that does not parse raises 30357 "Error parsing
    // parameter '%s' at line %d, column %d" at the token where it stopped.
    std::unique_ptr<TRUVExpression> ParseValueExpression();
    // An empty expression with the query's names and parameters.
    std::unique_ptr<TRUVExpression> NewExpression() const;
    // Plain field references separated by commas (10409 for an item that is
    // not one, 10410 for a token after a comma that is no name or word).
    void ParseFieldList(TRUVFields& fields);

    // --- errors at the current token ---
    // code with format and (token text, line, column).
    [[noreturn]] void RaiseAtToken(int32_t code, const char* format) const;
    // code with format and (expected, token text, line, column).
    [[noreturn]] void RaiseExpected(int32_t code, const char* format, const char* expected) const;
    // code "Unexpected end of SQL command found at line %d, column %d".
    [[noreturn]] void RaiseEnd(int32_t code) const;

    bool AtReservedWord(uint16_t word) const { return IsReservedWord(CurrentToken, word); }
    bool AtType(TTokenType type) const { return CurrentToken.TokenType == type; }
    bool AtEnd() const { return CurrentToken.TokenType == tktNone; }

    TRUVLexer* Lexer;
    TToken CurrentToken;
    TRUVQuery* Query;
    int32_t RowsAffected = 0;
    bool InMemory = false;  // the statement named its table with MEMORY
};

// A statement of type T made for the lexer's current command and parsed.
template <typename T>
std::unique_ptr<TRUVSQLCommand> MakeStatement(TRUVLexer* lexer, TRUVQuery* query)
{
    std::unique_ptr<TRUVSQLCommand> statement = std::make_unique<T>(lexer, query);
    statement->Parse();
    return statement;
}

// The base of the statements that produce a result set (SELECT, UNION).
class TRUVSQLCursorCommand : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
};

// START TRANSACTION.
class TRUVStartTransaction : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    // TRANSACTION must follow: none raises 10845, another token 10846.
    void Parse() override;
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;
};

// COMMIT [NOFLUSH]: any other words are not read.
class TRUVCommit : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    void Parse() override;
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    bool Flush = true;
};

// ROLLBACK: any words after it are not read.
class TRUVRollback : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;
};

// Runs the SQL text in the process, command by command.
class TRUVLocalSQLProcessor : public TRUVSQLProcessor {
public:
    explicit TRUVLocalSQLProcessor(TRUVQuery* query);
    ~TRUVLocalSQLProcessor() override;

    // Frees the statement of the previous run (and its result), then runs
    // each command of the text in turn: the statement chosen by the first
    // word parses and executes it, its rows affected add up. An empty
    // command (";;") is passed over. A table whose rows a statement copied
    // stays open for the next run (kept_tables.h), and a single SELECT
    // may run again without being parsed (RunAgain). Returns the last
    // command's result
    // cursor (nullptr when that command has none), put before its first
    // record; it stays owned by the last statement object until the next
    // Execute or the processor's end. The first failing command ends the
    // run; the commands before it stay done.
    TRUVCursor* Execute() override;

    // The statement of the last command run (nullptr before the first).
    TRUVSQLCommand* LastStatement() const { return statement_.get(); }
    // The table cursors kept open for the next run.
    size_t KeptTableCount() const { return keptTables_.Count(); }
    // The result tables kept for the next run.
    size_t KeptResultCount() const { return keptTables_.ResultCount(); }
    // How many times a text was parsed (a run that runs the last statement
    // again parses nothing).
    int64_t ParseCount() const { return parses_; }

private:
    // The statement object for the lexer's current command (Dispatch rules).
    std::unique_ptr<TRUVSQLCommand> MakeCommandStatement(TRUVLexer& lexer);
    // Runs the last run's statement again when the text is one SELECT of a
    // single table whose parameters all went into constants and the
    // parameters have the names, types and nulls of that run: the
    // constants take the parameters' new values, and nothing is parsed.
    // False (nothing done) otherwise.
    bool RunAgain(TRUVCursor*& result);
    // The names, types and nulls of the parameters, one text.
    std::string ParameterShape() const;

    // The tables a copy's reading left open, for the next run (declared
    // before the statement: they close after it).
    TRUVKeptTables keptTables_;
    std::unique_ptr<TRUVSQLCommand> statement_;
    // What the statement was parsed from, when it may run again (RunAgain):
    // the text, RequestLive, the parameters' shape and how many parameter
    // tokens the command had.
    bool runAgain_ = false;
    std::string parsedText_;
    bool parsedLive_ = false;
    std::string parsedShape_;
    size_t parameterTokens_ = 0;
    int64_t parses_ = 0;
};

}  // namespace ruv

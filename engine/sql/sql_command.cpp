// The statement base, the transaction statements and the command dispatch of
// the in-process SQL processor.
#include "engine/sql/sql_command.h"

#include "base/errors/errors.h"
#include "engine/core/cursor.h"
#include "engine/sql/ddl_statements.h"
#include "engine/sql/expr_node.h"
#include "engine/sql/expression.h"
#include "engine/sql/insert_statement.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/select_list.h"
#include "engine/sql/sql_component_services.h"
#include "engine/sql/union_statement.h"
#include "engine/sql/update_delete_statements.h"

namespace ruv {

namespace {

constexpr const char* UnexpectedEnd = "Unexpected end of SQL command found at line %d, column %d";

// Matches without regard to the case of ASCII letters: the token's letters are raised to capitals
// one by one, but word is compared as given, so callers must pass it in capitals. A token of
// another type fails at once, even when its text spells the same word.
bool IsWord(const TToken& token, const char* word)
{
    if (token.TokenType != tktReservedWord)
        return false;
    const std::string& text = token.Text;
    size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        // Stops when the token is shorter than the word, such as IN tested against INTO. The
        // comparison after the loop catches the opposite case: SELECTED tested against SELECT
        // leaves the loop with i = 6 while the text has 8 characters.
        if (i >= text.size())
            return false;
        char c = text[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != word[i])
            return false;
    }
    return i == text.size();
}


}  // namespace

bool IsWordToken(const TToken& token, const char* word) { return IsWord(token, word); }

// --- TRUVSQLCommand ---------------------------------------------------------------

TRUVSQLCommand::TRUVSQLCommand(TRUVLexer* lexer, TRUVQuery* query) : Lexer(lexer), Query(query) {}

TRUVSQLCommand::~TRUVSQLCommand() = default;

// Copies the token the lexer stands on without moving it. This is needed after an expression has
// been parsed, because the expression moves the lexer itself and leaves CurrentToken behind.
void TRUVSQLCommand::ReadCurrentToken() { Lexer->GetCurrentToken(CurrentToken); }

bool TRUVSQLCommand::ReadNextToken() { return Lexer->GetNextToken(CurrentToken); }

// Moves to the next token and checks its type against mask, a set of TokenTypeBit bits; a mask of
// 0 accepts any type. The code passed in covers a token of the wrong type, while the end of the
// command raises 30161 whatever the caller passed.
void TRUVSQLCommand::ExpectNextToken(TTokenTypes mask, int32_t code, const char* format)
{
    if (!ReadNextToken())
        RaiseEnd(30161);
    if (mask != 0 && (mask & TokenTypeBit(CurrentToken.TokenType)) == 0)
        RaiseAtToken(code, format);
}

// Takes any token, but lets the caller choose the code raised when the command ends here.
void TRUVSQLCommand::RequireNextToken(int32_t endCode)
{
    if (!ReadNextToken())
        RaiseEnd(endCode);
}

// The format must take the token text, the line and the column, in that order (%s, %d, %d).
// RaiseExpected puts one more %s in front for the expected word.
void TRUVSQLCommand::RaiseAtToken(int32_t code, const char* format) const
{
    throw ERUVException::Fmt(code, format, CurrentToken.Text.c_str(), CurrentToken.LineNo, CurrentToken.ColumnNo);
}

void TRUVSQLCommand::RaiseExpected(int32_t code, const char* format, const char* expected) const
{
    throw ERUVException::Fmt(code, format, expected, CurrentToken.Text.c_str(), CurrentToken.LineNo,
                             CurrentToken.ColumnNo);
}

void TRUVSQLCommand::RaiseEnd(int32_t code) const
{
    throw ERUVException::Fmt(code, UnexpectedEnd, CurrentToken.LineNo, CurrentToken.ColumnNo);
}

// Starts with CurrentToken already on the first name. For "a, b )" it adds a and b and returns
// with ")" current, so the caller goes on from there without reading again. A comma must be
// followed by a name: another token raises 10406, the end of the command 30161. Duplicates are
// kept as written.
void TRUVSQLCommand::ParseNameList(std::vector<std::string>& list)
{
    if ((NameTokens & TokenTypeBit(CurrentToken.TokenType)) == 0)
        RaiseAtToken(10408, "Field name expected, but '%s' found at line %d, column %d");
    for (;;) {
        list.push_back(CurrentToken.Text);
        if (!ReadNextToken() || CurrentToken.TokenType != tktComma)
            return;
        ExpectNextToken(NameTokens, 10406, "Unexpected token '%s' found at line %d, column %d");
    }
}

// The expression receives the query's database, session and in-memory setting, plus the lexer's
// parameter list, which has to be there before parsing starts.
std::unique_ptr<TRUVExpression> TRUVSQLCommand::NewExpression() const
{
    const TSQLQueryContext context = SQLComponentServices().QueryContext(Query);
    auto expression = std::make_unique<TRUVExpression>();
    expression->InMemory = context.InMemory;
    expression->DatabaseName = context.DatabaseName;
    expression->SessionName = context.SessionName;
    expression->Params = Lexer->Params;
    expression->Query = Query;
    return expression;
}

std::unique_ptr<TRUVExpression> TRUVSQLCommand::ParseValueExpression()
{
    std::unique_ptr<TRUVExpression> expression = NewExpression();
    if (expression->ParseValue(Lexer) == nullptr) {
        // The expression parser worked on the lexer directly, so CurrentToken is refreshed to
        // quote the token where it stopped.
        ReadCurrentToken();
        RaiseAtToken(30357, "Error parsing parameter '%s' at line %d, column %d");
    }
    return expression;
}

// Each item goes through the expression parser, since a field may be written with its table (t.f)
// and so take several tokens. Anything that does not come out as a plain field reference raises
// 10409. On return CurrentToken is the token after the list.
void TRUVSQLCommand::ParseFieldList(TRUVFields& fields)
{
    const TSQLQueryContext context = SQLComponentServices().QueryContext(Query);
    for (;;) {
        // Kept because the lexer has moved past the item by the time it is checked, and the error
        // should point to where the item starts.
        const TToken first = CurrentToken;
        TRUVExpression expression;
        expression.InMemory = context.InMemory;
        expression.DatabaseName = context.DatabaseName;
        expression.SessionName = context.SessionName;
        expression.Params = Lexer->Params;
        expression.Query = Query;
        expression.ParseValue(Lexer);
        if (!expression.IsFieldReference())
            throw ERUVException::Fmt(10409, "Field name expected, but '%s' found at line %d, column %d",
                                     first.Text.c_str(), first.LineNo, first.ColumnNo);
        TRUVSelectListItem item;
        expression.GetFieldReference(item.TableName, item.FieldName);
        fields.Add(item);
        ReadCurrentToken();
        if (CurrentToken.TokenType != tktComma)
            return;
        ExpectNextToken(NameOrWordTokens, 10410, "Unexpected token '%s' found at line %d, column %d");
    }
}

// --- transactions ------------------------------------------------------------------

void TRUVStartTransaction::Parse()
{
    ReadCurrentToken();
    if (!ReadNextToken())
        RaiseEnd(10845);
    if (!IsWord(CurrentToken, "TRANSACTION"))
        RaiseAtToken(10846, "SQL token expected, but '%s' found at line %d, column %d");
}

void TRUVStartTransaction::Execute(TRUVQuery* query, bool, bool, bool&)
{
    SQLComponentServices().StartTransaction(query);
}

void TRUVCommit::Parse()
{
    ReadCurrentToken();
    // Set on each parse, so a COMMIT without NOFLUSH flushes.
    Flush = true;
    if (ReadNextToken() && IsWord(CurrentToken, "NOFLUSH"))
        Flush = false;
}

void TRUVCommit::Execute(TRUVQuery* query, bool, bool, bool&) { SQLComponentServices().Commit(query, Flush); }

void TRUVRollback::Execute(TRUVQuery* query, bool, bool, bool&) { SQLComponentServices().Rollback(query); }

// --- the processor -----------------------------------------------------------------

TRUVLocalSQLProcessor::TRUVLocalSQLProcessor(TRUVQuery* query) : TRUVSQLProcessor(query) {}

TRUVLocalSQLProcessor::~TRUVLocalSQLProcessor() = default;

// Tries the statement kept from the last call first, and otherwise parses and runs the commands of
// the text one after another. Each command replaces the statement before it, so the cursor
// returned is that of the last command, while RowsAffected adds up over them.
TRUVCursor* TRUVLocalSQLProcessor::Execute()
{
    TRUVSQLProcessor::Execute();
    // Declared ahead of both paths, so the scope covers a repeated run as well as a fresh parse
    // and ends when this call does.
    TRUVKeptTablesScope keeping(&keptTables_);
    TRUVCursor* result = nullptr;
    if (RunAgain(result))
        return result;
    statement_.reset();
    // Cleared before parsing, so an exception from any command leaves nothing marked for reuse and
    // the next call parses again.
    runAgain_ = false;
    ++parses_;
    TRUVLexer lexer(SQLText, &Params);
    int32_t commands = 0;
    size_t parameterTokens = 0;
    while (lexer.NextCommandPosition < lexer.TextLength) {
        // A stretch of text that yields no command is skipped and not counted, so it does not
        // prevent a single command from being reused.
        if (!lexer.NextCommand())
            continue;
        statement_.reset();
        result = nullptr;
        ++commands;
        parameterTokens = 0;
        // Counts the parameter tokens of this command alone. RunAgain later compares the number
        // with the constants it can reach.
        for (int32_t i = 0; i < lexer.Command.TokenCount; ++i)
            parameterTokens += lexer.Command.Tokens[size_t(i)].TokenType == tktParameter ? 1 : 0;
        statement_ = MakeCommandStatement(lexer);
        statement_->Execute(Query, true, RequestLive, ReadOnlyResult);
        RowsAffected += statement_->RowsAffected;
        result = statement_->GetResultCursor();
        if (result != nullptr)
            result->SetToBOF();
    }
    // Just one statement is kept, so a text of several commands cannot be repeated from it. Text,
    // live flag and parameter shape are saved as the conditions for reuse. Other kinds of
    // statement are marked here too, but RunAgain turns them away.
    if (commands == 1 && statement_ != nullptr) {
        runAgain_ = true;
        parsedText_ = SQLText;
        parsedLive_ = RequestLive;
        parsedShape_ = ParameterShape();
        parameterTokens_ = parameterTokens;
    }
    return result;
}

namespace {

// The SELECT of one table a statement is, or nullptr.
TRUVSQLSelect* SingleTableSelect(TRUVSQLCommand& statement)
{
    // A SELECT is built as a TRUVSQLUnion even when it stands alone, so the plain case is a root
    // with operation 0 that holds a Select.
    auto* query = dynamic_cast<TRUVSQLUnion*>(&statement);
    if (query == nullptr || query->Root == nullptr || query->Root->Operation != 0 || query->Root->Select == nullptr)
        return nullptr;
    TRUVSQLSelect* select = query->Root->Select.get();
    if (select->From.size() != 1 || !select->From.front()->Joins.empty() || !select->IntoTableName.empty())
        return nullptr;
    return select;
}

}  // namespace

// Describes the parameters by order, name, type and nullness, but not by value. A new value
// therefore keeps the shape and allows reuse, while a change from null to a value turns 'n' into
// 'v' and forces a new parse.
std::string TRUVLocalSQLProcessor::ParameterShape() const
{
    std::string shape;
    for (int32_t i = 0; i < Params.Count(); ++i) {
        const TRUVSQLParam* param = Params.Items(i);
        shape += param->Name;
        shape += '\0';
        shape += char(param->DataType);
        shape += param->IsNull() ? 'n' : 'v';
    }
    return shape;
}

// Returns false when the statement must be parsed afresh. That may happen after some constants
// were already changed, which does no harm because Execute then discards the statement.
bool TRUVLocalSQLProcessor::RunAgain(TRUVCursor*& result)
{
    if (!runAgain_ || statement_ == nullptr || SQLText != parsedText_ || RequestLive != parsedLive_)
        return false;
    TRUVSQLSelect* select = SingleTableSelect(*statement_);
    if (select == nullptr || ParameterShape() != parsedShape_)
        return false;
    // Must come before the constants are collected: the last run moved conditions from WHERE to
    // its operators, and parameters inside them would otherwise be missed.
    select->ReturnPlacedConditions();
    const std::vector<TRUVExprNodeConst*> constants = select->ParameterConstants();
    // A difference means that a parameter stands somewhere this list does not reach, for example 3
    // tokens but 2 constants. Running again would use its old value, so the text is parsed
    // instead.
    if (constants.size() != parameterTokens_)
        return false;
    for (TRUVExprNodeConst* constant : constants) {
        const TRUVSQLParam* param = Params.FindParam(constant->ParameterName);
        if (param == nullptr)
            return false;
        // Writes the new value into the parsed tree in place, which is what lets the statement run
        // without another parse.
        constant->Value.TRUVVariant::Assign(*param, true);
    }
    try {
        statement_->Execute(Query, true, RequestLive, ReadOnlyResult);
    } catch (...) {
        // Parsed afresh next time.
        runAgain_ = false;
        throw;
    }
    RowsAffected += statement_->RowsAffected;
    result = statement_->GetResultCursor();
    if (result != nullptr)
        result->SetToBOF();
    return true;
}

// Chooses the statement class by the first word. For one-word statements the lexer stays on that
// word; for CREATE, DROP and ALTER it is left on the second. A first token that is no reserved
// word raises 30154, a reserved word that starts no known statement 30153.
std::unique_ptr<TRUVSQLCommand> TRUVLocalSQLProcessor::MakeCommandStatement(TRUVLexer& lexer)
{
    TToken first;
    lexer.GetCurrentToken(first);
    if (first.TokenType == tktLeftParenthesis)
        return MakeStatement<TRUVSQLUnion>(&lexer, Query);
    if (first.TokenType != tktReservedWord)
        throw ERUVException::Fmt(30154, "SQL token expected, but '%s' found at line %d, column %d",
                                 first.Text.c_str(), first.LineNo, first.ColumnNo);
    if (IsWord(first, "SELECT"))
        return MakeStatement<TRUVSQLUnion>(&lexer, Query);
    if (IsWord(first, "UPDATE"))
        return MakeStatement<TRUVSQLUpdate>(&lexer, Query);
    if (IsWord(first, "DELETE"))
        return MakeStatement<TRUVSQLDelete>(&lexer, Query);
    if (IsWord(first, "INSERT"))
        return MakeStatement<TRUVSQLInsert>(&lexer, Query);
    if (IsWord(first, "START"))
        return MakeStatement<TRUVStartTransaction>(&lexer, Query);
    if (IsWord(first, "COMMIT"))
        return MakeStatement<TRUVCommit>(&lexer, Query);
    if (IsWord(first, "ROLLBACK"))
        return MakeStatement<TRUVRollback>(&lexer, Query);

    // Two-word statements: the cursor moves onto the second word.
    struct Pair {
        const char* word;
        int32_t missing, wrong;
    };
    auto second = [&](const Pair& pair) {
        TToken token;
        // With no second token to point to, the error gives the position of the first word.
        if (!lexer.GetNextToken(token))
            throw ERUVException::Fmt(pair.missing, UnexpectedEnd, first.LineNo, first.ColumnNo);
        return token;
    };
    // Throws every time, so control does not run on from a failed CREATE, DROP or ALTER branch
    // into the tests below it.
    auto wrongSecond = [](int32_t code, const TToken& token) {
        throw ERUVException::Fmt(code, "Object type keyword expected, but '%s' found at line %d, column %d",
                                 token.Text.c_str(), token.LineNo, token.ColumnNo);
    };
    if (IsWord(first, "CREATE")) {
        const TToken token = second({"CREATE", 30148, 30147});
        if (IsWord(token, "TABLE"))
            return MakeStatement<TRUVDDLCreateTable>(&lexer, Query);
        // The lexer stays on UNIQUE or INDEX, so the index statement has to accept either as its
        // starting token.
        if (IsWord(token, "UNIQUE") || IsWord(token, "INDEX"))
            return MakeStatement<TRUVDDLCreateIndex>(&lexer, Query);
        wrongSecond(30147, token);
    }
    if (IsWord(first, "DROP")) {
        const TToken token = second({"DROP", 30150, 30149});
        if (IsWord(token, "TABLE"))
            return MakeStatement<TRUVDDLDropTable>(&lexer, Query);
        if (IsWord(token, "INDEX"))
            return MakeStatement<TRUVDDLDropIndex>(&lexer, Query);
        wrongSecond(30149, token);
    }
    if (IsWord(first, "ALTER")) {
        const TToken token = second({"ALTER", 30152, 30151});
        if (IsWord(token, "TABLE"))
            return MakeStatement<TRUVDDLAlterTable>(&lexer, Query);
        wrongSecond(30151, token);
    }
    if (IsWord(first, "RENAME")) {
        const TToken token = second({"RENAME", 30353, 0});
        // TABLE is optional here: "RENAME TABLE a" and "RENAME a" both hand over the lexer
        // standing on a. The variable first merely receives the token and is not read again on
        // this path.
        if (IsWord(token, "TABLE"))
            lexer.GetNextToken(first);  // onto the token after TABLE (may be none)
        return MakeStatement<TRUVDDLRenameTable>(&lexer, Query);
    }
    throw ERUVException::Fmt(30153, "SQL token expected, but '%s' found at line %d, column %d", first.Text.c_str(),
                             first.LineNo, first.ColumnNo);
}

}  // namespace ruv

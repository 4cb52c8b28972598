// Parsing and execution of UPDATE and DELETE over a live SELECT.
#include "engine/sql/update_delete_statements.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/core/cursor.h"
#include "engine/sql/ddl_statements.h"
#include "engine/sql/expression.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_component_services.h"

#include <algorithm>
#include <optional>

namespace ruv {

namespace {

// Turns UPDATE and DELETE into a SELECT * built from their own tokens, runs it live and changes
// the records behind its cursor. UPDATE parses its SET columns and values first, then has
// RewriteAsSelect drop those tokens; DELETE only swaps its first word. Both Execute methods get
// their cursor from ExecuteLive, open a live result over it and choose between one batch call and
// a per-record loop. Parse must come before Execute, which dereferences the Select that Parse
// creates.
constexpr const char* TableNameExpected = "Table name expected, but '%s' found at line %d, column %d";

// The new token takes its line and column from a token the user wrote, so an error raised on it
// still points into the original statement.
TToken MakeToken(TTokenType type, const std::string& text, const TToken& at)
{
    TToken token;
    token.TokenType = type;
    token.Text = text;
    // Only a tktReservedWord token is looked up. A table whose name equals a reserved word goes in
    // as tktString and so stays a name to the SELECT parser.
    token.ReservedWordNo = type == tktReservedWord ? FindReservedWord(text) : NoReservedWord;
    token.LineNo = at.LineNo;
    token.ColumnNo = at.ColumnNo;
    return token;
}

// Holds the IRW lock of a cursor until the end of the statement.
class TableIRWLock {
public:
    // If LockTableIRW throws, the object was never constructed and its destructor does not run, so
    // a lock that was not obtained is not released.
    TableIRWLock(TRUVCursor& cursor, int32_t lockCode, int32_t unlockCode) : cursor_(cursor), unlockCode_(unlockCode)
    {
        cursor_.LockTableIRW(lockCode);
    }
    ~TableIRWLock()
    {
        // Destructors are noexcept, and this one may run while another exception unwinds; an error
        // let out of the unlock would end the process.
        try {
            cursor_.UnlockTableIRW(unlockCode_);
        } catch (...) {
        }
    }
    // A copy would release the same lock a second time.
    TableIRWLock(const TableIRWLock&) = delete;
    TableIRWLock& operator=(const TableIRWLock&) = delete;

private:
    TRUVCursor& cursor_;
    int32_t unlockCode_;
};

// Runs the generated SELECT as a live result; a result that is no cursor on
// the table itself (a copy) cannot be changed.
TRUVCursor& ExecuteLive(TRUVSQLSelect& select, TRUVQuery* query, bool open, bool& readOnlyResult)
{
    // The third argument requests a live result. readOnlyResult is filled in by this call, so it
    // can be tested only afterwards.
    select.Execute(query, open, true, readOnlyResult);
    TRUVCursor* cursor = select.GetResultCursor();
    if (cursor == nullptr || readOnlyResult)
        throw ERUVException(11305, "Dataset is in read only mode");
    return *cursor;
}

}  // namespace

void RewriteAsSelect(TRUVLexer& lexer, int32_t keep, const std::string& tableName, bool inMemory, const TToken& at)
{
    TSQLCommand& command = lexer.Command;
    const auto count = static_cast<int32_t>(command.Tokens.size());
    // Clamped so that both loops below stay inside the token list; keep == count drops every old
    // token.
    keep = std::min(std::max(keep, 0), count);
    std::vector<TToken> tokens;
    // With one token per word or sign, "UPDATE t SET a = 1 WHERE b = 2" has WHERE at index 6. With
    // keep = 6 the list becomes "select * from t WHERE b = 2".
    tokens.push_back(MakeToken(tktReservedWord, "select", at));
    tokens.push_back(MakeToken(tktString, "*", at));
    tokens.push_back(MakeToken(tktReservedWord, "from", at));
    if (inMemory)
        tokens.push_back(MakeToken(tktReservedWord, "MEMORY", at));
    tokens.push_back(MakeToken(tktString, tableName, at));
    // Tokens hold their parameter values by raw pointer, so a dropped one must be freed by hand.
    // The kept tokens are moved below and take their values along.
    for (int32_t i = 0; i < keep; ++i) {
        delete command.Tokens[static_cast<size_t>(i)].Value;
        command.Tokens[static_cast<size_t>(i)].Value = nullptr;
    }
    for (int32_t i = keep; i < count; ++i)
        tokens.push_back(std::move(command.Tokens[static_cast<size_t>(i)]));
    command.Tokens = std::move(tokens);
    // TokenCount is a separate field and must follow each change of the Tokens vector.
    command.TokenCount = static_cast<int32_t>(command.Tokens.size());
    TToken first;
    lexer.SetTokenIndex(0, first);
}

// --- UPDATE --------------------------------------------------------------------------

TRUVSQLUpdate::TRUVSQLUpdate(TRUVLexer* lexer, TRUVQuery* query) : TRUVSQLCommand(lexer, query) {}

TRUVSQLUpdate::~TRUVSQLUpdate() = default;

void TRUVSQLUpdate::Parse()
{
    ReadCurrentToken();
    // A copy, because the reads below overwrite CurrentToken; the generated tokens take their
    // position from it.
    const TToken updateToken = CurrentToken;
    ExpectNextToken(NameOrWordTokens, 30217, TableNameExpected);
    if (IsWordToken(CurrentToken, "MEMORY")) {
        InMemory = true;
        ExpectNextToken(NameOrWordTokens, 30218, TableNameExpected);
    }
    TableName = CurrentToken.Text;
    RequireNextToken(30161);
    if (IsWordToken(CurrentToken, "PASSWORD")) {
        RequireNextToken(30219);
        if (!AtType(tktQuotedString))
            RaisePasswordExpected(30219, CurrentToken);
        RequireNextToken(30161);
    }
    if (!IsWordToken(CurrentToken, "SET"))
        RaiseExpected(30220, TokenExpected, "SET");
    RequireNextToken(30223);
    // Each pass reads one "column = value" pair, so Columns[i] and Values[i] belong together. The
    // loop ends at WHERE or at the end of the command; after a comma another token must follow.
    for (;;) {
        Columns.push_back(CurrentToken.Text);
        ExpectNextToken(0, 0, "");
        if (CurrentToken.Text != "=")
            RaiseExpected(30221, TokenExpected, "=");
        RequireNextToken(30161);
        Values.push_back(ParseValueExpression());
        // Reloads CurrentToken from the lexer, which the expression parser has moved on, before
        // the test for the end, WHERE or a comma.
        ReadCurrentToken();
        if (AtEnd() || IsWordToken(CurrentToken, "WHERE"))
            break;
        if (!AtType(tktComma))
            RaiseExpected(30222, TokenExpected, ",");
        RequireNextToken(30223);
    }
    // With a WHERE, the tokens from that word on are kept. Without one nothing is kept, and the
    // SELECT covers the whole table.
    const int32_t keep = AtEnd() ? Lexer->Command.TokenCount : Lexer->GetTokenIndex();
    RewriteAsSelect(*Lexer, keep, TableName, InMemory, updateToken);
    Select = std::make_unique<TRUVSQLSelect>(Lexer, Query);
    Select->Parse();
}

void TRUVSQLUpdate::Execute(TRUVQuery* query, bool open, bool, bool& readOnlyResult)
{
    RowsAffected = 0;
    TRUVCursor& cursor = ExecuteLive(*Select, query, open, readOnlyResult);
    // Declared before result, so it is destroyed after it: the live result is closed while the
    // lock is still held, also when an exception leaves the method.
    TableIRWLock lock(cursor, 10677, 10678);
    std::unique_ptr<TRUVSQLLiveResult> result = SQLComponentServices().OpenLiveResult(query, &cursor);

    // One update handler, one value that is not constant or one BLOB column is enough to force the
    // record path for the whole statement.
    bool batch = !result->HasUpdateHandlers();
    for (size_t i = 0; i < Columns.size(); ++i) {
        const TRUVFieldDef* field = cursor.FieldDefs.FindFieldDef(Columns[i]);
        if (field == nullptr)
            throw ERUVException::Fmt(11590, "Cannot find field %s in table %s", Columns[i].c_str(), TableName.c_str());
        // Done for every value before either path calls GetValue; the loop therefore goes on after
        // batch has become false.
        Values[i]->BindToCursor(&cursor);
        if (!Values[i]->IsConstant() || IsBLOBAdvancedType(field->AdvancedType))
            batch = false;
    }

    if (batch) {
        // GetValue gives nullptr for NULL, while BatchUpdate is passed a variant for each column.
        // The vector has its full size from the start, so the addresses taken from it stay valid
        // during the call.
        std::vector<TRUVVariant> nulls(Values.size());
        std::vector<TRUVVariant*> values;
        for (size_t i = 0; i < Values.size(); ++i) {
            TRUVVariant* value = Values[i]->GetValue(true);
            values.push_back(value != nullptr ? value : &nulls[i]);
        }
        // Read before the batch changes any record.
        RowsAffected = static_cast<int32_t>(result->RecordCount());
        result->BatchUpdate(Columns, values);
        return;
    }

    const int64_t count = result->MarkRecords();
    std::vector<TRUVVariant> values(Values.size());
    try {
        for (int64_t record = 0; record < count; ++record) {
            uint8_t* buffer = result->EditMarkedRecord(record);
            // All new values are computed before the first one is written. With "SET a = b, b = a"
            // and a record (1, 2), values becomes (2, 1) and the columns are swapped; writing
            // inside this loop would give (2, 2).
            for (size_t i = 0; i < Values.size(); ++i) {
                Values[i]->BindToRecordBuffer(buffer);
                TRUVVariant* value = Values[i]->GetValue(true);
                // The variants are reused for each record, so without this a NULL result would
                // write the previous record's value.
                values[i].SetNull();
                if (value != nullptr)
                    values[i].Assign(*value, true);
            }
            for (size_t i = 0; i < Values.size(); ++i)
                result->SetFieldValue(Columns[i], values[i]);
            result->Post();
            ++RowsAffected;
        }
    } catch (...) {
        // Drops the edit of the record that failed. Records already posted stay changed, and
        // RowsAffected counts just those, as it is raised after Post.
        result->Cancel();
        throw;
    }
}

// --- DELETE --------------------------------------------------------------------------

TRUVSQLDelete::TRUVSQLDelete(TRUVLexer* lexer, TRUVQuery* query) : TRUVSQLCommand(lexer, query) {}

TRUVSQLDelete::~TRUVSQLDelete() = default;

void TRUVSQLDelete::Parse()
{
    ReadCurrentToken();
    TSQLCommand& command = Lexer->Command;
    const TToken deleteToken = CurrentToken;
    const int32_t at = Lexer->GetTokenIndex();
    // DELETE's own slot becomes "*" and "select" is inserted before it, so "DELETE FROM t" reads
    // "select * FROM t" and index at then names the "select" token.
    command.Tokens[static_cast<size_t>(at)] = MakeToken(tktString, "*", deleteToken);
    command.Tokens.insert(command.Tokens.begin() + at, MakeToken(tktReservedWord, "select", deleteToken));
    command.TokenCount = static_cast<int32_t>(command.Tokens.size());
    TToken first;
    Lexer->SetTokenIndex(at, first);
    Select = std::make_unique<TRUVSQLSelect>(Lexer, Query);
    Select->Parse();
}

void TRUVSQLDelete::Execute(TRUVQuery* query, bool open, bool, bool& readOnlyResult)
{
    RowsAffected = 0;
    TRUVCursor& cursor = ExecuteLive(*Select, query, open, readOnlyResult);
    // Left empty on the batch path, which returns before emplace.
    std::optional<TableIRWLock> lock;  // released after the live result is gone
    std::unique_ptr<TRUVSQLLiveResult> result = SQLComponentServices().OpenLiveResult(query, &cursor);
    if (!result->HasDeleteHandlers()) {
        RowsAffected = static_cast<int32_t>(result->BatchDelete());
        return;
    }
    lock.emplace(cursor, 10679, 10680);
    // Takes the first remaining record until none is left, so no position has to be kept while the
    // result shrinks. If a delete raises, RowsAffected holds the number done so far.
    while (result->DeleteFirst())
        ++RowsAffected;
}

}  // namespace ruv

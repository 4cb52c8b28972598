// Parsing and execution of INSERT ... VALUES (one or more rows), INSERT ...
// DEFAULT VALUES and INSERT ... SELECT.
#include "engine/sql/insert_statement.h"

#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/sql/ddl_statements.h"
#include "engine/sql/expression.h"
#include "engine/sql/kept_tables.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/union_statement.h"
#include "engine/sql/sql_component_services.h"

namespace ruv {

namespace {

// The table a run of INSERT ... VALUES posted its rows to, left open for the
// next run of the same statement (among the processor's kept result tables,
// which a structure change closes with the kept cursors); freeing it closes
// the table.
class KeptInsertTable : public TRUVKeptResult {
public:
    // Takes over the table. Execute moves it out again when it reuses the entry, so a holder that
    // has been emptied this way frees nothing.
    explicit KeptInsertTable(std::unique_ptr<TRUVSQLTableAccess> table) : Table(std::move(table)) {}
    std::unique_ptr<TRUVSQLTableAccess> Table;
};

// What a kept table is found by besides the query: its name as the
// statement wrote it and whether it is a memory table.
std::string KeptInsertLayout(const std::string& tableName, bool inMemory)
{
    // Builds the key under which Execute both takes and keeps the table, for example "INSERT INTO
    // MEMORY t" against "INSERT INTO t". TakeResult compares it exactly, so the same name in
    // another letter case misses; a miss only means that a new table is made.
    return std::string("INSERT INTO ") + (inMemory ? "MEMORY " : "") + tableName;
}

}  // namespace

TRUVSQLInsert::TRUVSQLInsert(TRUVLexer* lexer, TRUVQuery* query) : TRUVSQLCommand(lexer, query) {}

// Defined here because the header only forward-declares TRUVExpression and TRUVSQLUnion, and
// freeing the unique_ptr members needs the complete types.
TRUVSQLInsert::~TRUVSQLInsert() = default;

// Reads the statement left to right with CurrentToken as the only lookahead. It ends either with
// Rows filled (VALUES or DEFAULT VALUES) or with Source set (SELECT), and Execute tells the two
// apart by whether Source is null.
void TRUVSQLInsert::Parse()
{
    ReadCurrentToken();
    if (!ReadNextToken())
        RaiseEnd(30205);
    if (!IsWordToken(CurrentToken, "INTO"))
        RaiseExpected(30206, "Token '%s' expected, but '%s' found at line %d, column %d", "INTO");
    ExpectNextToken(NameOrWordTokens, 30207, "Table name expected, but '%s' found at line %d, column %d");
    // MEMORY directly after INTO is read as the storage modifier, so the token after it becomes
    // the table name.
    if (IsWordToken(CurrentToken, "MEMORY")) {
        InMemory = true;
        ExpectNextToken(NameOrWordTokens, 30208, "Table name expected, but '%s' found at line %d, column %d");
    }
    TableName = CurrentToken.Text;
    RequireNextToken(30209);
    // The quoted text is checked for its type but stored nowhere. A further token has to follow
    // it, since the column list or the source of the values is still to come.
    if (IsWordToken(CurrentToken, "PASSWORD")) {
        RequireNextToken(30161);
        if (!AtType(tktQuotedString))
            RaisePasswordExpected(30210, CurrentToken);
        RequireNextToken(30211);
    }
    // Each turn of the loop starts on "(" or "," and reads one name; the loop is left on ")", and
    // the token after that selects the form of the statement.
    if (AtType(tktLeftParenthesis)) {
        for (;;) {
            ExpectNextToken(NameOrWordTokens, 2156, "Field name expected, but '%s' found at line %d, column %d");
            Columns.push_back(CurrentToken.Text);
            ExpectNextToken(0, 0, "");
            if (AtType(tktRightParenthesis))
                break;
            if (!AtType(tktComma))
                RaiseAtToken(30212, CloseOrComma);
        }
        RequireNextToken(30213);
    }
    if (IsWordToken(CurrentToken, "VALUES")) {
        ParseValues();
    } else if (IsWordToken(CurrentToken, "DEFAULT")) {
        if (!ReadNextToken() || !IsWordToken(CurrentToken, "VALUES"))
            RaiseExpected(30422, "Token '%s' expected, but '%s' found at line %d, column %d", "VALUES");
        // A column list cannot go with DEFAULT VALUES: with (a, b) the message reports 2 columns
        // and 0 values.
        if (!Columns.empty())
            throw ERUVException::Fmt(30421, "Column list names %d columns, but %d values are given at line %d, column %d",
                                     static_cast<int>(Columns.size()), 0, CurrentToken.LineNo,
                                     CurrentToken.ColumnNo);
        DefaultValues = true;
        // One empty row makes Execute's loop run once, and PostRow then posts a record without
        // setting a field.
        Rows.emplace_back();
    } else if (IsWordToken(CurrentToken, "SELECT")) {
        // The query expression goes on reading from the same lexer. The column list is not
        // compared with it here; it is passed to CopyRecordsFrom when the statement runs.
        Source = std::make_unique<TRUVSQLUnion>(Lexer, Query);
        Source->Parse();
    } else {
        RaiseAtToken(30422, "VALUES, DEFAULT VALUES or SELECT expected, but '%s' found at line %d, column %d");
    }
}

void TRUVSQLInsert::ParseValues()
{
    // Kept because CurrentToken moves on with each row; a mismatch with the column list is
    // reported at the VALUES word, whichever row caused it.
    const TToken valuesToken = CurrentToken;
    ExpectNextToken(0, 0, "");
    for (;;) {
        if (!AtType(tktLeftParenthesis))
            RaiseAtToken(30214, "'(' symbol expected, but '%s' found at line %d, column %d");
        const TToken rowToken = CurrentToken;
        // The row is built in place at the end of Rows, so the checks below find it as
        // Rows.back().
        ParseValueRow(Rows.emplace_back());
        const size_t count = Rows.back().size();
        if (!Columns.empty() && Columns.size() != count)
            throw ERUVException::Fmt(30421, "Column list names %d columns, but %d values are given at line %d, column %d",
                                     static_cast<int>(Columns.size()), static_cast<int>(count),
                                     valuesToken.LineNo, valuesToken.ColumnNo);
        // Only reached with differing counts when there is no column list, as the check above has
        // already fixed the length otherwise. For (1, 2), (3) it reports row 2 with 1 value
        // against 2 in the first row; the first row is compared with itself and passes.
        if (count != Rows.front().size())
            throw ERUVException::Fmt(30429, "Row %d of VALUES has %d values, but the first row has %d at line %d, column %d",
                                     static_cast<int>(Rows.size()), static_cast<int>(count),
                                     static_cast<int>(Rows.front().size()), rowToken.LineNo, rowToken.ColumnNo);
        // Rows are separated by commas; anything else after a row would be
        // passed over unread, so it is refused.
        if (!ReadNextToken() || AtEnd())
            return;
        if (!AtType(tktComma))
            RaiseAtToken(30428, "Unexpected token '%s' after the end of the statement at line %d, column %d");
        // A comma promises another row, so the text may not end after it.
        RequireNextToken(30214);
    }
}

// Expects CurrentToken on "(" and returns with it on the matching ")", from where ParseValues
// reads on. Each turn steps over the "(" or "," and parses one expression.
void TRUVSQLInsert::ParseValueRow(TValueRow& row)
{
    for (;;) {
        RequireNextToken(30203);
        row.push_back(ParseValueExpression());
        // Remembers where the row broke off: when the text ends before ")", the error is placed at
        // this last token instead of at an end that has no place of its own.
        const TToken last = CurrentToken;
        ReadCurrentToken();
        if (AtEnd()) {
            CurrentToken.LineNo = last.LineNo;
            CurrentToken.ColumnNo = last.ColumnNo;
            RaiseEnd(30203);
        }
        if (AtType(tktRightParenthesis))
            return;
        if (!AtType(tktComma))
            RaiseAtToken(30423, CloseOrComma);
    }
}

// Runs one of two paths. With a Source, the SELECT is run and its cursor copied in one call;
// otherwise the rows are posted one by one through a table that may come from the previous run and
// is kept for the next.
void TRUVSQLInsert::Execute(TRUVQuery* query, bool open, bool, bool&)
{
    RowsAffected = 0;
    TRUVSQLComponentServices& services = SQLComponentServices();
    // Either the MEMORY word or the query's own setting is enough to make it a memory table.
    const bool inMemory = InMemory || services.QueryContext(query).InMemory;
    std::unique_ptr<TRUVSQLTableAccess> table;
    if (Source != nullptr) {
        table = services.MakeTable(query, TableName, inMemory, false);
        // Only there to satisfy the call; the SELECT's read-only flag is not passed on to the
        // caller of the INSERT.
        bool readOnly = true;
        Source->Execute(query, open, false, readOnly);
        table->Open();
        std::string log;
        const int64_t copied = table->CopyRecordsFrom(Source->GetResultCursor(), Columns, log);
        // An empty log is the sign of success. RowsAffected is set after this check, so it stays 0
        // when the copy fails.
        if (!log.empty())
            throw ERUVException::Fmt(11350, "Error - INSERT from SELECT failed, table name = %s, error log: %s",
                                     TableName.c_str(), log.c_str());
        RowsAffected = static_cast<int32_t>(copied);
        return;
    }
    // The table the last run of this text left open, when there is one.
    TRUVKeptTables* kept = TRUVKeptTables::Current();
    const std::string layout = KeptInsertLayout(TableName, inMemory);
    if (kept != nullptr) {
        // Taking removes the entry from the set. If a row then throws, the local pointer frees the
        // table during unwinding and the next run starts with a new one.
        std::unique_ptr<TRUVKeptResult> taken = kept->TakeResult(query, layout);
        // The set holds other kinds of kept results too, hence the checked cast; something else
        // found under this key is freed at the end of the block.
        if (auto* reused = dynamic_cast<KeptInsertTable*>(taken.get()); reused != nullptr)
            table = std::move(reused->Table);
    }
    if (table == nullptr)
        table = services.MakeTable(query, TableName, inMemory, false);
    table->Open();
    for (const TValueRow& row : Rows) {
        PostRow(*table, row);
        // Counted after each post, so when the third row fails the count stands at 2, the number
        // of rows that were posted.
        ++RowsAffected;
    }
    // Every row posted: the table stays open for the next run (a failed
    // row leaves it to be closed).
    if (kept != nullptr)
        kept->KeepResult(query, layout, std::make_unique<KeptInsertTable>(std::move(table)));
}

void TRUVSQLInsert::PostRow(TRUVSQLTableAccess& table, const TValueRow& row)
{
    // Outside the try block, so that Cancel is called only for a record that BeginInsert has
    // started.
    table.BeginInsert();
    try {
        const int32_t fieldCount = table.FieldCount();
        for (size_t i = 0; i < row.size(); ++i) {
            const int32_t target = Columns.empty() ? static_cast<int32_t>(i) : table.FieldIndex(Columns[i]);
            // With 3 fields and 4 values the first three are set before index 3 is refused; the
            // Cancel below then drops the half-filled record. Fields that no value is aimed at are
            // not touched here.
            if (target >= fieldCount)
                throw ERUVException::Fmt(30426, "Too many values: table '%s' has %d fields, %d values are given",
                                         TableName.c_str(), fieldCount, static_cast<int>(row.size()));
            // A null pointer means that the expression has no value at all and is reported as an
            // undefined parameter, with the field it was meant for.
            TRUVVariant* value = row[i]->GetValue(true);
            if (value == nullptr)
                throw ERUVException::Fmt(30356, "Parameter Value undefined (FieldName='%s', Type='%s')",
                                         table.FieldName(target).c_str(), table.FieldSQLTypeName(target).c_str());
            table.SetFieldValue(target, *value);
        }
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

}  // namespace ruv

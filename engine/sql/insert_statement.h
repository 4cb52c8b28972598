// INSERT INTO [MEMORY] table [PASSWORD 'text'] [(columns)]
//   (VALUES (expression, ...) [, (expression, ...)]... | DEFAULT VALUES)
// posts one record per row of values through a table component
// (sql_component_services.h), in the order written, and reports how many it
// posted. As with UPDATE's record path there is no statement-level undo: a
// row that fails is cancelled and raised, the rows before it stay (a
// transaction around the statement takes them back).
// INSERT INTO table SELECT ... copies the SELECT's result into the table,
// fields matched by name, and reports the number of records copied (not the
// table's growth, which another session's inserts would change). With a
// column list, the SELECT's columns go to the named columns by position, as
// standard SQL has it; a list whose length differs from the SELECT's column
// count is refused (30421) before anything is copied.
//
// Stricter than the old grammar, so that no statement silently stores
// something else than it says: a column list must name as many columns as
// there are values (30421), every row has as many values as the first
// (30429), values are separated by commas (30423), a token after the last
// row is refused (30428) rather than passed over, and the only form without
// values is DEFAULT VALUES (30422). A PASSWORD clause is accepted and thrown
// away unread.
#pragma once

#include "engine/sql/sql_command.h"

#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;
class TRUVSQLTableAccess;
class TRUVSQLUnion;

class TRUVSQLInsert : public TRUVSQLCommand {
public:
    TRUVSQLInsert(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLInsert() override;

    void Parse() override;
    // With a SELECT source: copies its result (11350 "Error - INSERT from
    // SELECT failed, table name = %s, error log: %s" when a record fails).
    // Otherwise opens the table and, for each row of values in turn, fills a
    // new record (value i goes to column i of the list, else to field i) and
    // posts it; RowsAffected is the number of rows posted. Any failure
    // cancels that row's record and is raised again.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    std::string TableName;
    std::vector<std::string> Columns;
    using TValueRow = std::vector<std::unique_ptr<TRUVExpression>>;
    std::vector<TValueRow> Rows;  // VALUES; one empty row for DEFAULT VALUES
    bool DefaultValues = false;
    std::unique_ptr<TRUVSQLUnion> Source;  // INSERT ... SELECT (a query expression)

private:
    void ParseValues();
    // One "(" expression, ... ")" from the current "(" into row.
    void ParseValueRow(TValueRow& row);
    void PostRow(TRUVSQLTableAccess& table, const TValueRow& row);
};

}  // namespace ruv

// INSERT INTO [MEMORY] table [PASSWORD 'text'] [(columns)]
//   (VALUES (expression, ...) | DEFAULT VALUES)
// posts one record through a table component (sql_component_services.h).
// INSERT INTO table SELECT ... copies the SELECT's result into the table,
// fields matched by name, and reports the number of records copied (not the
// table's growth, which another session's inserts would change). With a
// column list, the SELECT's columns go to the named columns by position, as
// standard SQL has it; a list whose length differs from the SELECT's column
// count is refused (30421) before anything is copied.
//
// Stricter than the old grammar, so that no statement silently stores
// something else than it says: a column list must name as many columns as
// there are values (30421), values are separated by commas (30423), and the
// only form without values is DEFAULT VALUES (30422). A PASSWORD clause is
// accepted and thrown away unread.
#pragma once

#include "engine/sql/sql_command.h"

#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;
class TRUVSQLUnion;

class TRUVSQLInsert : public TRUVSQLCommand {
public:
    TRUVSQLInsert(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLInsert() override;

    void Parse() override;
    // With a SELECT source: copies its result (11350 "Error - INSERT from
    // SELECT failed, table name = %s, error log: %s" when a record fails).
    // Otherwise opens the table, fills a new record (value i goes to column i of the
    // list, else to field i) and posts it; RowsAffected 1. Any failure
    // cancels the record and is raised again.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    std::string TableName;
    std::vector<std::string> Columns;
    std::vector<std::unique_ptr<TRUVExpression>> Values;
    bool DefaultValues = false;
    std::unique_ptr<TRUVSQLUnion> Source;  // INSERT ... SELECT (a query expression)

private:
    void ParseValues();
};

}  // namespace ruv

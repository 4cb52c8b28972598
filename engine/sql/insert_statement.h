// INSERT INTO [MEMORY] table [PASSWORD 'text'] [(columns)]
//   (VALUES (expression, ...) | DEFAULT VALUES)
// posts one record through a table component (sql_component_services.h).
// INSERT ... SELECT comes with the SELECT statement and is refused until
// then with a clear error.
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

class TRUVSQLInsert : public TRUVSQLCommand {
public:
    TRUVSQLInsert(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLInsert() override;

    void Parse() override;
    // Opens the table, fills a new record (value i goes to column i of the
    // list, else to field i) and posts it; RowsAffected 1. Any failure
    // cancels the record and is raised again.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    std::string TableName;
    std::vector<std::string> Columns;
    std::vector<std::unique_ptr<TRUVExpression>> Values;
    bool DefaultValues = false;

private:
    void ParseValues();
};

}  // namespace ruv

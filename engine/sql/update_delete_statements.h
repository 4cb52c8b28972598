// UPDATE [MEMORY] table [PASSWORD 'text'] SET column = value {, column = value}
// [WHERE condition] and DELETE FROM table [WHERE condition ...].
//
// Both rewrite their own token list into a SELECT of every field of the
// table (the table name goes in as one name token whatever characters it
// holds; no value is ever turned back into text), run it as a live result
// and change the records of that result: in one batch call when nothing
// needs a per-record step, else record by record through the database
// component's record events with the query component as their sender.
//
// The record path of UPDATE first marks every record of the result and then
// changes them one by one, so a record whose change moves it in the index
// order or out of the result is changed exactly once and none is passed
// over. All values of a record are computed from the record as it was
// before any of them is written. A failure keeps the records changed before
// it; UPDATE holds the table's IRW lock from before its first change until
// it ends, also after an error.
#pragma once

#include "engine/sql/sql_command.h"

#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVExpression;
class TRUVSQLSelect;

// Replaces the tokens of the lexer's command before index keep with the
// prefix "SELECT * FROM [MEMORY] <table>" (the table name as one name token)
// and puts the cursor on the first token. Parameter values of the dropped
// tokens are freed. at gives the new tokens' line and column.
void RewriteAsSelect(TRUVLexer& lexer, int32_t keep, const std::string& tableName, bool inMemory, const TToken& at);

class TRUVSQLUpdate : public TRUVSQLCommand {
public:
    TRUVSQLUpdate(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLUpdate() override;

    // Errors: 30217/30218 table name, 30219 password, 30220 SET, 30221 "=",
    // 30222 "," (a token that is neither "," nor WHERE after a value),
    // 30223 end after ",", 30357 a value that does not parse; then those of
    // the generated SELECT (30428 for a token left over after WHERE).
    void Parse() override;
    // A SET column the table lacks raises 11590. Batch path: no update
    // handler, constant values only, no BLOB column; rows affected = the
    // result's record count. Record path otherwise (see above).
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    std::string TableName;
    std::vector<std::string> Columns;
    std::vector<std::unique_ptr<TRUVExpression>> Values;
    std::unique_ptr<TRUVSQLSelect> Select;
};

class TRUVSQLDelete : public TRUVSQLCommand {
public:
    TRUVSQLDelete(TRUVLexer* lexer, TRUVQuery* query);
    ~TRUVSQLDelete() override;

    // The DELETE word becomes "SELECT *"; the SELECT parser reads the rest
    // (DELETE alone: 30184, FROM expected; a token left over: 30428).
    void Parse() override;
    // With a delete handler on the database component: record by record
    // under the table's IRW lock (10679/10680); otherwise one batch delete.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    std::unique_ptr<TRUVSQLSelect> Select;
};

}  // namespace ruv

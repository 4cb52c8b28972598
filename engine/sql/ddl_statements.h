// The table and index definition statements: CREATE TABLE, DROP TABLE,
// ALTER TABLE, RENAME TABLE, CREATE [UNIQUE] INDEX and DROP INDEX.
//
// The statements parse column definitions and table constraints into their
// own records (TSQLFieldDef, TRUVIndexField, TSQLForeignKeyDefinition) and
// carry the change out through a table component reached through the
// component services (sql_component_services.h): create, delete and rename
// a table, rename a field, add or drop a foreign key or an index, and
// restructure a table to edited definitions (ALTER TABLE ADD, DROP, MODIFY
// and ADD PRIMARY KEY).
//
// A PASSWORD 'text' clause is accepted where the grammar has one and thrown
// away at once: no statement object keeps it and no message quotes it.
#pragma once

#include "engine/sql/sql_command.h"
#include "engine/sql/sql_component_services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVVariant;

// The parse error of a list that neither closes nor goes on, shared by the
// statements with parenthesised lists.
inline constexpr const char* CloseOrComma = "')' or ',' symbol expected, but '%s' found at line %d, column %d";

// One parsed column definition; each "Given" flag says whether the clause
// was written, and only given values are applied.
class TSQLFieldDef {
public:
    TSQLFieldDef();
    ~TSQLFieldDef();
    TSQLFieldDef(const TSQLFieldDef&) = delete;
    TSQLFieldDef& operator=(const TSQLFieldDef&) = delete;

    std::string Name;
    bool TypeGiven = false;
    uint8_t DataType = 0;  // advanced type 1-35
    bool SizeGiven = false;
    int32_t Size = 0;
    bool NullabilityGiven = false;
    bool NotNull = false;
    bool IncrementGiven = false;
    int64_t Increment = 0;
    bool InitialValueGiven = false;
    int64_t InitialValue = 0;
    bool MinimumGiven = false;
    int64_t Minimum = 0;
    bool MaximumGiven = false;
    int64_t Maximum = 0;
    bool CycledGiven = false;
    bool Cycled = false;
    bool BlockSizeGiven = false;
    int32_t BlockSize = 0;
    bool AlgorithmGiven = false;
    uint8_t Algorithm = 0;  // 0 none, 1 zlib, 2 bzip, 3 PPM
    bool ModeGiven = false;
    uint8_t Mode = 0;
    bool DefaultGiven = false;
    std::unique_ptr<TRUVVariant> Default;  // null with no data type until set
    bool MinValueGiven = false;
    std::unique_ptr<TRUVVariant> MinValue;
    bool MaxValueGiven = false;
    std::unique_ptr<TRUVVariant> MaxValue;
    bool PrimaryKey = false;
    bool Unique = false;
};

// An owning list of column definitions in the order written.
class TSQLFieldDefs {
public:
    TSQLFieldDef* Add();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // REQUIRES: 0 <= index < Count().
    TSQLFieldDef* Items(int32_t index) const { return items_[static_cast<size_t>(index)].get(); }

private:
    std::vector<std::unique_ptr<TSQLFieldDef>> items_;
};

struct TRUVIndexField {
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
};

// The shared part of the four table statements: the table name and the
// column-definition list parser.
class TRUVDDLTableManipulation : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    ~TRUVDDLTableManipulation() override;

    // The end check: a token after the statement's last one raises 30246
    // "Unexpected token '%s' found at line %d, column %d".
    void Parse() override;

    std::vector<TSQLForeignKeyDefinition> ForeignKeyDefs;
    std::string TableName;
    TSQLFieldDefs FieldDefs;
    std::string PrimaryKeyName;
    std::vector<TRUVIndexField> PrimaryKeyFields;
    std::vector<std::string> UniqueFields;

protected:
    // The table name at the current token (30230, 30231 after MEMORY); the
    // token after it becomes current.
    void ParseTableName();
    // "(" column-or-constraint {"," ...} ")" from the current token; ends
    // on the closing ")".
    void ParseColumnDefinitions();
    void ParseColumnDefinition();
    void ParsePrimaryKey();
    void ParseForeignKey();
    // The table component for the statement (InMemory from MEMORY or the
    // query component).
    std::unique_ptr<TRUVSQLTableAccess> MakeTable(TRUVQuery* query, bool exclusive);
    // The primary-key index (constraint name, else "C_PK$a$b" and a random
    // number drawn until taken() answers false).
    TSQLIndexDefinition PrimaryKeyIndex(const std::function<bool(const std::string&)>& taken) const;
    // A unique one-column index named "C_Unique$" + column + a random number.
    static TSQLIndexDefinition UniqueIndex(const std::string& column,
                                           const std::function<bool(const std::string&)>& taken);

private:
    void ParseAutoIncOptions(TSQLFieldDef& def);
    void ParseColumnAttributes(TSQLFieldDef& def);
    // The next token, which must be a name, word, ")" or "," (30229).
    void NextAttributeToken();
    // A signed 64-bit integer at the next token ("-" or "+" may precede it):
    // 30292 for another token, 30291 when the text does not convert.
    int64_t NextInteger(int32_t endCode);
    uint8_t ParseReferentialAction();
};

// CREATE TABLE [MEMORY] name (column-definition-list).
class TRUVDDLCreateTable : public TRUVDDLTableManipulation {
public:
    using TRUVDDLTableManipulation::TRUVDDLTableManipulation;
    // 30249 "Blank SQL command" without a token after TABLE.
    void Parse() override;
    // An existing table raises 30247 and stays untouched; a failure of the
    // creation is raised as 30248 "Error creating table: '%s'".
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;
};

// DROP TABLE [MEMORY] name [CASCADE | RESTRICT].
class TRUVDDLDropTable : public TRUVDDLTableManipulation {
public:
    using TRUVDDLTableManipulation::TRUVDDLTableManipulation;
    void Parse() override;
    // A missing table is no error; failures are raised as 30250.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    bool Cascade = false;
};

// ALTER TABLE [MEMORY] name action.
class TRUVDDLAlterTable : public TRUVDDLTableManipulation {
public:
    enum Action : uint8_t {
        AddColumns, DropColumns, ModifyColumns, RenameColumn, RenameTo, DropConstraint, AddPrimaryKey,
        AddForeignKey
    };
    using TRUVDDLTableManipulation::TRUVDDLTableManipulation;
    void Parse() override;
    // Failures are raised as 30265 "Error altering teble: '%s'".
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    Action AlterAction = AddColumns;
    std::vector<std::string> DroppedColumns;
    std::vector<std::string> OldColumnNames;
    std::vector<std::string> NewColumnNames;
    std::string NewTableName;
    std::string ConstraintName;
    bool ConstraintCascade = false;

protected:
    // The new name at the token after TO; none raises 30230 (a rename to
    // nothing is refused).
    void ParseNewTableName();
    void ExecuteAction(TRUVQuery* query);
};

// RENAME [TABLE] [MEMORY] old TO new.
class TRUVDDLRenameTable : public TRUVDDLAlterTable {
public:
    using TRUVDDLAlterTable::TRUVDDLAlterTable;
    // 30354 "Blank SQL command" without a table name; TO is required (30355).
    void Parse() override;
};

// CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON [MEMORY] table (columns).
class TRUVDDLCreateIndex : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    void Parse() override;
    // Opens the table exclusively (InMemory only when MEMORY was written)
    // and adds the index, unless IF NOT EXISTS found one of that name.
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    bool Unique = false;
    bool IfNotExists = false;
    std::string IndexName;
    std::string TableName;
    std::vector<TRUVIndexField> Columns;
};

// DROP INDEX [IF EXISTS] [MEMORY] table.index [PASSWORD 'text'].
class TRUVDDLDropIndex : public TRUVSQLCommand {
public:
    using TRUVSQLCommand::TRUVSQLCommand;
    void Parse() override;
    void Execute(TRUVQuery* query, bool open, bool requestLive, bool& readOnlyResult) override;

    bool IfExists = false;
    std::string TableName;
    std::string IndexName;
};

// Raises code "Quoted password expected (for PASSWORD "passwordData"), but
// '%s' found at line %d, column %d" for the token, without quoting a text
// that may be a mistyped password.
[[noreturn]] void RaisePasswordExpected(int32_t code, const TToken& token);

}  // namespace ruv

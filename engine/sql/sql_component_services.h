// What the SQL statements need of the component layer, which stands above
// this library: the query component's names and flags, the transactions of
// its database component, and a table component to create, change, fill or
// drop a table. engine/components implements these services and registers
// them when the engine starts (StartDatabaseEngine); the statements reach
// them only through SQLComponentServices().
//
// Definitions travel across as this library's own plain records (the parsed
// column definitions of ddl_definitions.h and the two records below); the
// component side turns them into its advanced field, index and foreign-key
// definitions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVCursor;
class TRUVQuery;
class TRUVVariant;
class TSQLFieldDef;
class TSQLFieldDefs;

// What a statement reads of its query component.
struct TSQLQueryContext {
    std::string DatabaseName;
    std::string SessionName;
    bool InMemory = false;
    bool RequestLive = false;
};

// One index a statement asks for. Field lists are separated by ";".
struct TSQLIndexDefinition {
    std::string Name;
    std::string Fields;
    bool Primary = false;
    bool Unique = false;
    std::string DescFields;
    std::string CaseInsFields;
};

// One FOREIGN KEY clause. Match 0 none, 1 FULL, 2 PARTIAL; actions 0 none,
// 1 CASCADE, 2 SET NULL, 3 SET DEFAULT, 4 NO ACTION.
struct TSQLForeignKeyDefinition {
    std::string Name;
    std::string Columns;  // ";"-separated
    std::string ReferencedTableName;
    uint8_t MatchType = 0;
    uint8_t OnUpdateAction = 0;
    uint8_t OnDeleteAction = 0;
};

// A table component made for one statement: owned by the query component's
// owner, with its database and session names, freed (and closed) with this
// object. Engine failures pass through as ERUVException, the component's own
// refusals as its database error.
class TRUVSQLTableAccess {
public:
    virtual ~TRUVSQLTableAccess() = default;

    virtual const std::string& TableName() const = 0;
    // Names another database of the query's session (before the first use).
    virtual void SetDatabaseName(const std::string& databaseName) = 0;
    // Makes the table a temporary one of the "TEMP" database (before the
    // first use); it goes with the last cursor open on it.
    virtual void SetTemporary() = 0;
    // Whether the table exists in its database.
    virtual bool Exists() = 0;
    // Whether the table's index definitions (read afresh) hold the name,
    // compared without regard to case.
    virtual bool HasIndex(const std::string& name) = 0;

    // --- structure operations of the table component ---
    // Creates the table from the column definitions (each applied to a new
    // advanced field definition), the indexes and the foreign keys.
    virtual void CreateTable(const TSQLFieldDefs& columns, const std::vector<TSQLIndexDefinition>& indexes,
                             const std::vector<TSQLForeignKeyDefinition>& foreignKeys) = 0;
    virtual void DeleteTable(bool cascade) = 0;
    virtual void RenameTable(const std::string& newName) = 0;
    virtual void RenameField(const std::string& oldName, const std::string& newName) = 0;
    virtual void AddForeignKey(const TSQLForeignKeyDefinition& foreignKey) = 0;
    virtual void DropForeignKey(const std::string& name, bool cascade) = 0;
    // descFields, caseInsFields: ";"-separated.
    virtual void AddIndex(const std::string& name, const std::string& fields, bool unique,
                          const std::string& descFields, const std::string& caseInsFields) = 0;
    virtual void DeleteIndex(const std::string& name) = 0;

    // --- restructure (ALTER TABLE) ---
    // Opens the table exclusively and closes it again, so that its
    // definitions and their restructure copies are read.
    virtual void ReadDefinitions() = 0;
    virtual bool HasRestructureField(const std::string& name) = 0;
    // Appends a field definition with the column's given values applied.
    virtual void AddRestructureField(const TSQLFieldDef& column) = 0;
    // Applies the column's given values to the field of its name.
    // REQUIRES: HasRestructureField(column.Name).
    virtual void ModifyRestructureField(const TSQLFieldDef& column) = 0;
    // A missing name raises the definition list's error (30349).
    virtual void DeleteRestructureField(const std::string& name) = 0;
    virtual bool HasRestructureIndex(const std::string& name) = 0;
    virtual void AddRestructureIndex(const TSQLIndexDefinition& index) = 0;
    // Rebuilds the table to the restructure definitions, keeping its records
    // (matched by field name). False with log filled when it failed; the
    // table is then unchanged.
    virtual bool RestructureTable(std::string& log) = 0;

    // --- one record (INSERT) ---
    // Opens the table; the record operations need it open.
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual int32_t FieldCount() = 0;
    // The number of the field of that name; a missing one raises the
    // dataset's field-not-found error.
    virtual int32_t FieldIndex(const std::string& name) = 0;
    virtual std::string FieldName(int32_t index) = 0;
    // The SQL type name of the field's advanced type.
    virtual std::string FieldSQLTypeName(int32_t index) = 0;
    // Starts a new record of defaults.
    virtual void BeginInsert() = 0;
    virtual void SetFieldValue(int32_t index, const TRUVVariant& value) = 0;
    virtual void Post() = 0;
    // Drops the pending record, if any.
    virtual void Cancel() = 0;

    // Copies every record of a statement's result cursor (not owned) into
    // the open table; problems go to log. Without columns the fields match
    // by name; with them, result column i goes to the table's field named
    // columns[i] (a name the table lacks raises the dataset's field-not-found
    // error, a count other than the result's raises 30421, each before any
    // record is copied). Returns the number of records of the result (all
    // copied when log is empty).
    virtual int64_t CopyRecordsFrom(TRUVCursor* cursor, const std::vector<std::string>& columns,
                                    std::string& log) = 0;

    // --- a SELECT's cursor ---
    // A new open engine cursor on the table, owned by the caller (it stays
    // usable after this object is gone). The table must exist.
    virtual std::unique_ptr<TRUVCursor> OpenCursor() = 0;
};

// The live result of a SELECT that an UPDATE or DELETE changes: a dataset
// over the statement's own result cursor (not owned; it must outlive this
// object), with the query component as the sender of its record events.
class TRUVSQLLiveResult {
public:
    virtual ~TRUVSQLLiveResult() = default;

    // Whether the database component has a Before or After handler for
    // updated, or deleted, records.
    virtual bool HasUpdateHandlers() = 0;
    virtual bool HasDeleteHandlers() = 0;
    // The number of records of the (filtered) result.
    virtual int64_t RecordCount() = 0;

    // Sets every record's named fields to the values in one call.
    virtual void BatchUpdate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values) = 0;
    // Deletes every record in one call; returns how many there were.
    virtual int64_t BatchDelete() = 0;

    // --- record by record ---
    // Remembers the position of every record of the result, so that a
    // record its change moves (in index order) or takes out of the result
    // is neither visited twice nor makes the walk pass over another one.
    // Returns how many there are.
    virtual int64_t MarkRecords() = 0;
    // Moves to marked record number index and starts editing it; returns
    // its record buffer in the cursor's layout, valid until Post or Cancel.
    virtual uint8_t* EditMarkedRecord(int64_t index) = 0;
    // Writes value into the field of that name while editing.
    virtual void SetFieldValue(const std::string& fieldName, const TRUVVariant& value) = 0;
    virtual void Post() = 0;
    // Drops a pending edit, if any.
    virtual void Cancel() = 0;
    // Deletes the first record of the result; false when there is none.
    virtual bool DeleteFirst() = 0;
};

class TRUVSQLComponentServices {
public:
    virtual ~TRUVSQLComponentServices() = default;

    virtual TSQLQueryContext QueryContext(TRUVQuery* query) = 0;
    // A table component for a statement of query: DatabaseName and
    // SessionName of the query, the table name, InMemory and Exclusive as
    // given, the query as the sender of the record events.
    virtual std::unique_ptr<TRUVSQLTableAccess> MakeTable(TRUVQuery* query, const std::string& tableName,
                                                          bool inMemory, bool exclusive) = 0;
    // Opens the live result of an UPDATE or DELETE over cursor.
    virtual std::unique_ptr<TRUVSQLLiveResult> OpenLiveResult(TRUVQuery* query, TRUVCursor* cursor) = 0;
    // The transactions of the query's database component.
    virtual void StartTransaction(TRUVQuery* query) = 0;
    virtual void Commit(TRUVQuery* query, bool flush) = 0;
    virtual void Rollback(TRUVQuery* query) = 0;
};

// Registers the component layer's services (not owned; nullptr clears).
void SetSQLComponentServices(TRUVSQLComponentServices* services);
// The registered services; none raises 30424 "SQL component services are not
// registered (the engine is not started)".
TRUVSQLComponentServices& SQLComponentServices();

}  // namespace ruv

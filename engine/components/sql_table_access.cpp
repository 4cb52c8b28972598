// The SQL statements' table access through TRUVTable.
#include "engine/components/sql_table_access.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/core/cursor.h"
#include "engine/components/table.h"
#include "engine/components/table_copy.h"
#include "engine/sql/aggregate.h"
#include "engine/sql/ddl_statements.h"
#include "engine/sql/sql_component_services.h"
#include "engine/storage/arrays.h"
#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"

#include <memory>

namespace ruv {

namespace {

// The given values of a parsed column definition, applied to a field
// definition.
void ApplyColumn(const TSQLFieldDef& column, TRUVAdvFieldDef& field)
{
    // The name is copied without a "given" flag, unlike the rest, so a caller that must keep the
    // stored name has to put it back afterwards.
    field.Name = column.Name;
    // From here on an attribute the statement left out keeps what the definition already holds. A
    // column that gives just Size 40 changes Size and leaves DataType and Required as they were,
    // which lets CREATE TABLE and ALTER TABLE share this function.
    if (column.TypeGiven)
        field.DataType = column.DataType;
    if (column.SizeGiven)
        field.Size = column.Size;
    if (column.NullabilityGiven)
        field.Required = column.NotNull;
    if (column.IncrementGiven)
        field.AutoincIncrement = column.Increment;
    if (column.InitialValueGiven)
        field.AutoincInitialValue = column.InitialValue;
    if (column.MinimumGiven)
        field.AutoincMinValue = column.Minimum;
    if (column.MaximumGiven)
        field.AutoincMaxValue = column.Maximum;
    if (column.CycledGiven)
        field.AutoincCycled = column.Cycled;
    if (column.BlockSizeGiven)
        field.BlobBlockSize = column.BlockSize;
    if (column.AlgorithmGiven)
        field.BlobCompressionAlgorithm = CompressionFromEngineNumber(column.Algorithm);
    if (column.ModeGiven)
        field.BlobCompressionMode = column.Mode;
    // A null value clears the target instead of storing a null variant, so DEFAULT NULL removes an
    // existing default. Any other value goes into a variant owned by the field definition,
    // independent of the parsed statement's pointer.
    auto copyValue = [](const TRUVVariant& value, std::unique_ptr<TRUVVariant>& target) {
        if (value.IsNull()) {
            target.reset();
            return;
        }
        target = std::make_unique<TRUVVariant>();
        target->Assign(value, true);
    };
    // The flag is tested before the pointer is followed, so a column with DefaultGiven,
    // MinValueGiven or MaxValueGiven set must carry the matching value.
    if (column.DefaultGiven)
        copyValue(*column.Default, field.DefaultValue);
    if (column.MinValueGiven)
        copyValue(*column.MinValue, field.MinValue);
    if (column.MaxValueGiven)
        copyValue(*column.MaxValue, field.MaxValue);
}

TIndexOptions OptionsOf(const TSQLIndexDefinition& index)
{
    // The two flags combine as bits: an index that is both primary and unique gets ixPrimary |
    // ixUnique, and a plain one stays at 0.
    TIndexOptions options = 0;
    if (index.Primary)
        options |= ixPrimary;
    if (index.Unique)
        options |= ixUnique;
    return options;
}

// Used for tables being created, for restructure lists and for the DISTINCT table, so a new index
// attribute has to be carried over here to reach all three.
void AddIndexDef(TIndexDefs& defs, const TSQLIndexDefinition& index)
{
    TIndexDef& def = defs.Add(index.Name, index.Fields, OptionsOf(index));
    def.DescFields = index.DescFields;
    def.CaseInsFields = index.CaseInsFields;
}

void ToForeignKeyDef(const TSQLForeignKeyDefinition& source, TRUVForeignKeyDef& target)
{
    target.Name = source.Name;
    target.Columns = source.Columns;
    target.ReferencedTableName = source.ReferencedTableName;
    target.MatchType = source.MatchType;
    target.OnUpdateAction = source.OnUpdateAction;
    target.OnDeleteAction = source.OnDeleteAction;
}

// Writes value into a field of the dataset: a wide memo keeps every
// character only through its wide text.
void AssignFieldValue(TRUVDataSet& dataSet, TField* field, const TRUVVariant& value)
{
    // A null goes through AssignToField even for a wide memo, so it is not turned into text on the
    // way.
    if (!value.IsNull() && dataSet.IsWideMemoField(field))
        dataSet.SetWideMemoText(field, value.GetAsWideString());
    else
        value.AssignToField(*field);
}

// One statement's table. The constructor just sets properties; the table is opened, or a cursor
// made, when a method asks for it. ALTER TABLE calls ReadDefinitions first, then edits the
// restructure lists, then calls RestructureTable. INSERT goes through Open, BeginInsert,
// SetFieldValue and Post.
class TableAccess final : public TRUVSQLTableAccess {
public:
    TableAccess(TRUVQuery* query, const std::string& tableName, bool inMemory, bool exclusive)
        : table_(query != nullptr ? query->Owner() : nullptr), query_(query)
    {
        // Without a query the table keeps its default session and database names and has no owner.
        if (query != nullptr) {
            table_.SetSessionName(query->SessionName());
            table_.SetDatabaseName(query->DatabaseName());
        }
        if (inMemory)
            table_.SetInMemory(true);
        // Name and exclusive mode can be set here because the table is still closed; both setters
        // refuse an open one.
        table_.SetTableName(tableName);
        table_.SetExclusive(exclusive);
        table_.RecordEventSender = query;
    }

    ~TableAccess() override
    {
        // An exception must not leave a destructor: during the unwinding of another error it would
        // end the process.
        try {
            table_.Close();
        } catch (...) {
            // The statement's own error is the one that counts.
        }
    }

    const std::string& TableName() const override { return table_.TableName(); }
    void SetDatabaseName(const std::string& databaseName) override { table_.SetDatabaseName(databaseName); }
    // This also sets the database name to "TEMP", replacing one set earlier, so its order relative
    // to SetDatabaseName matters.
    void SetTemporary() override { table_.SetTemporary(true); }
    bool Exists() override { return table_.Exists(); }

    bool HasIndex(const std::string& name) override
    {
        // UpdateIndexDefs returns at once while the list counts as current. Clearing the mark
        // forces a fresh read, so an index added or dropped since the last read is seen.
        table_.IndexDefs().SetUpdated(false);
        table_.UpdateIndexDefs();
        return table_.IndexDefs().IndexOf(name) >= 0;
    }

    void CreateTable(const TSQLFieldDefs& columns, const std::vector<TSQLIndexDefinition>& indexes,
                     const std::vector<TSQLForeignKeyDefinition>& foreignKeys) override
    {
        // Both field lists are emptied so that the table is described by the arguments alone. The
        // columns go into AdvFieldDefs, from which CreateTable derives FieldDefs when the advanced
        // list is not empty.
        table_.FieldDefs().Clear();
        table_.AdvFieldDefs().Clear();
        for (int32_t i = 0; i < columns.Count(); ++i)
            ApplyColumn(*columns.Items(i), *table_.AdvFieldDefs().Add());
        // Each index is entered in both lists, which keeps the restructure list in step with the
        // definitions the table is created from.
        table_.IndexDefs().Clear();
        table_.RestructureIndexDefs.Clear();
        for (const TSQLIndexDefinition& index : indexes) {
            AddIndexDef(table_.IndexDefs(), index);
            AddIndexDef(table_.RestructureIndexDefs, index);
        }
        table_.ForeignKeyDefs().Clear();
        for (const TSQLForeignKeyDefinition& key : foreignKeys)
            ToForeignKeyDef(key, *table_.ForeignKeyDefs().Add());
        table_.CreateTable();
    }

    void DeleteTable(bool cascade) override { table_.DeleteTable(cascade); }
    void RenameTable(const std::string& newName) override { table_.RenameTable(newName); }
    void RenameField(const std::string& oldName, const std::string& newName) override
    {
        table_.RenameField(oldName, newName);
    }
    void AddForeignKey(const TSQLForeignKeyDefinition& foreignKey) override
    {
        TRUVForeignKeyDef def;
        ToForeignKeyDef(foreignKey, def);
        table_.AddForeignKey(def);
    }
    void DropForeignKey(const std::string& name, bool cascade) override { table_.DropForeignKey(name, cascade); }
    void AddIndex(const std::string& name, const std::string& fields, bool unique, const std::string& descFields,
                  const std::string& caseInsFields) override
    {
        // An index added this way is plain or unique; a primary one cannot be asked for here.
        table_.AddIndex(name, fields, unique ? TIndexOptions(ixUnique) : TIndexOptions(0), descFields,
                        caseInsFields);
    }
    void DeleteIndex(const std::string& name) override { table_.DeleteIndex(name); }

    // Loads the table's present structure into the restructure lists. It has to run before the
    // restructure methods below, which edit those lists, and running it again discards edits
    // already made.
    void ReadDefinitions() override
    {
        table_.Open();
        // Opening has already read the index list and marked it current. With the mark cleared,
        // the second read asks the cursor to refresh its metadata instead of relying on what the
        // open found.
        table_.IndexDefs().SetUpdated(false);
        table_.UpdateIndexDefs();
        CopyIndexDefs(table_.IndexDefs(), table_.RestructureIndexDefs);
        table_.Close();
    }
    bool HasRestructureField(const std::string& name) override
    {
        return table_.RestructureAdvFieldDefs().Find(name) != nullptr;
    }
    void AddRestructureField(const TSQLFieldDef& column) override
    {
        ApplyColumn(column, *table_.RestructureAdvFieldDefs().Add());
    }
    void ModifyRestructureField(const TSQLFieldDef& column) override
    {
        // The column must already be in the list, since the result of Find is used directly;
        // HasRestructureField answers that beforehand.
        TRUVAdvFieldDef* field = table_.RestructureAdvFieldDefs().Find(column.Name);
        // ApplyColumn overwrites the name with the statement's spelling. A copy is taken by value
        // before the call and put back after it, so the spelling stored in the table survives.
        const std::string keptName = field->Name;
        ApplyColumn(column, *field);
        field->Name = keptName;
    }
    void DeleteRestructureField(const std::string& name) override { table_.RestructureAdvFieldDefs().Delete(name); }
    bool HasRestructureIndex(const std::string& name) override
    {
        return table_.RestructureIndexDefs.IndexOf(name) >= 0;
    }
    void AddRestructureIndex(const TSQLIndexDefinition& index) override
    {
        AddIndexDef(table_.RestructureIndexDefs, index);
    }
    bool RestructureTable(std::string& log) override { return table_.RestructureTable(log); }

    void Open() override { table_.Open(); }
    void Close() override { table_.Close(); }
    int32_t FieldCount() override { return table_.FieldCount(); }
    int32_t FieldIndex(const std::string& name) override
    {
        // The name is looked up by the dataset, and the position is then found by comparing field
        // objects, not names. The result is the index that SetFieldValue and FieldName expect.
        TField* field = table_.FieldByName(name);
        for (int32_t i = 0; i < table_.FieldCount(); ++i)
            if (table_.Fields()[i] == field)
                return i;
        return -1;
    }
    std::string FieldName(int32_t index) override { return table_.Fields()[index]->FieldName(); }
    std::string FieldSQLTypeName(int32_t index) override
    {
        // Fields and advanced definitions are matched by position. An index past the end of the
        // definitions passes type 0 on to the name lookup instead of reading outside the list.
        const TRUVAdvancedFieldType type =
            index < table_.AdvFieldDefs().GetCount() ? table_.AdvFieldDefs().GetItem(index)->DataType : 0;
        return AdvancedTypeToSQLName(type);
    }
    void BeginInsert() override { table_.Insert(); }
    void SetFieldValue(int32_t index, const TRUVVariant& value) override
    {
        AssignFieldValue(table_, table_.Fields()[index], value);
    }
    void Post() override { table_.Post(); }
    void Cancel() override
    {
        // Outside an insert or edit this does nothing, so a statement can call it after a failure
        // without knowing how far the record had got.
        if (table_.Active() &&
            (table_.State() == TDataSetState::dsInsert || table_.State() == TDataSetState::dsEdit))
            table_.Cancel();
    }

    // Copies the rows of a SELECT into this table by wrapping its cursor in a dataset, so that the
    // ordinary table copy can read it. This table must be open when a column list is given,
    // because the target fields are looked up in it.
    int64_t CopyRecordsFrom(TRUVCursor* cursor, const std::vector<std::string>& columns, std::string& log) override
    {
        TRUVDataSet source(query_ != nullptr ? query_->Owner() : nullptr);
        if (query_ != nullptr) {
            source.SetSessionName(query_->SessionName());
            source.SetDatabaseName(query_->DatabaseName());
        }
        // The cursor is set up and handed over before Open, so the dataset reads from the SELECT's
        // own cursor instead of making one.
        cursor->KeepFieldDefs = true;
        source.KeptHandle = cursor;
        source.Open();
        std::vector<TField*> targets;
        if (!columns.empty()) {
            // The counts must agree because columns pair by position: (a, b, c) with a two-column
            // SELECT raises 30421 before any record is copied.
            if (static_cast<size_t>(source.FieldCount()) != columns.size())
                throw ERUVException::Fmt(30421, "Column list names %d columns, but the SELECT gives %d",
                                         static_cast<int>(columns.size()), source.FieldCount());
            // Targets follow the order of the column list, not of the table: for (b, a) the
            // SELECT's first column goes to b and its second to a.
            for (const std::string& name : columns)
                targets.push_back(table_.FieldByName(name));
        }
        // Counted before the copy starts, so the result is the number of rows the SELECT gave;
        // problems met while copying are reported through log.
        const int64_t count = source.RecordCount();
        // Without a column list a null pointer is passed, which leaves the pairing of fields to
        // the copy.
        CopyTableRecords(source, table_, log, TRUVTableOperation::tbopBatchCopy, columns.empty() ? nullptr : &targets);
        source.Close();
        return count;
    }

    std::unique_ptr<TRUVCursor> OpenCursor() override
    {
        // The database stays bound by the query that runs the statement.
        table_.SetUsageFlag(3, true);
        // The flag holds the database for the length of the call, since OpenTableCursor raises
        // 10915 without one. It is dropped on both paths, and on success the cursor goes on to the
        // caller, who owns it.
        try {
            std::unique_ptr<TRUVCursor> cursor(table_.OpenTableCursor());
            table_.SetUsageFlag(3, false);
            return cursor;
        } catch (...) {
            table_.SetUsageFlag(3, false);
            throw;
        }
    }

private:
    TRUVTable table_;
    TRUVQuery* query_;
};

// A dataset over the cursor of a SELECT, through which UPDATE and DELETE change the selected
// records. They can work in one batch call or record by record: MarkRecords, EditMarkedRecord,
// SetFieldValue and Post for updates, repeated DeleteFirst for deletes.
class LiveResult final : public TRUVSQLLiveResult {
public:
    LiveResult(TRUVQuery* query, TRUVCursor* cursor) : dataSet_(query != nullptr ? query->Owner() : nullptr)
    {
        if (query != nullptr) {
            dataSet_.SetSessionName(query->SessionName());
            dataSet_.SetDatabaseName(query->DatabaseName());
        }
        dataSet_.RecordEventSender = query;
        // These settings have to precede Open, which takes up the given cursor.
        cursor->KeepFieldDefs = true;
        dataSet_.KeptHandle = cursor;
        dataSet_.Open();
    }

    ~LiveResult() override
    {
        // An edit still under way is dropped before the dataset closes, so a half-assigned record
        // is not posted. Errors are swallowed because a destructor must not throw.
        try {
            Cancel();
            dataSet_.Close();
        } catch (...) {
        }
    }

    bool HasUpdateHandlers() override
    {
        // Either handler alone is enough for true, and a result without a database counts as
        // having none.
        const TRUVDatabase* database = dataSet_.Database();
        return database != nullptr && (database->BeforeUpdateRecord || database->AfterUpdateRecord);
    }
    bool HasDeleteHandlers() override
    {
        const TRUVDatabase* database = dataSet_.Database();
        return database != nullptr && (database->BeforeDeleteRecord || database->AfterDeleteRecord);
    }
    int64_t RecordCount() override { return dataSet_.RecordCount(); }
    void BatchUpdate(const std::vector<std::string>& fieldNames, const std::vector<TRUVVariant*>& values) override
    {
        dataSet_.BatchUpdate(fieldNames, values);
    }
    int64_t BatchDelete() override { return dataSet_.BatchDelete(); }

    int64_t MarkRecords() override
    {
        // Bookmarks for the whole result are collected before the first edit. An update may change
        // the very field the records are ordered or filtered by, and a walk that edits as it goes
        // could then skip a record or meet it twice.
        marks_.clear();
        dataSet_.First();
        while (!dataSet_.Eof()) {
            marks_.push_back(dataSet_.GetBookmark());
            dataSet_.Next();
        }
        return static_cast<int64_t>(marks_.size());
    }
    uint8_t* EditMarkedRecord(int64_t index) override
    {
        // The index counts from 0 in the order of MarkRecords. One outside the list, including a
        // negative one that turns into a huge unsigned value, makes at() throw before the dataset
        // moves.
        dataSet_.GotoBookmark(marks_.at(static_cast<size_t>(index)));
        dataSet_.Edit();
        // The buffer belongs to the dataset and stands for the record being edited, so it is to be
        // used before Post or Cancel ends the edit.
        return dataSet_.CurrentStateBuffer();
    }
    void SetFieldValue(const std::string& fieldName, const TRUVVariant& value) override
    {
        AssignFieldValue(dataSet_, dataSet_.FieldByName(fieldName), value);
    }
    void Post() override { dataSet_.Post(); }
    void Cancel() override
    {
        if (dataSet_.Active() &&
            (dataSet_.State() == TDataSetState::dsInsert || dataSet_.State() == TDataSetState::dsEdit))
            dataSet_.Cancel();
    }
    bool DeleteFirst() override
    {
        // Each call starts from the top again, so no position has to survive a delete. Calling
        // until the result is false empties the result set: three records give true three times,
        // then false.
        dataSet_.First();
        if (dataSet_.Eof())
            return false;
        dataSet_.Delete();
        return true;
    }

private:
    TRUVDataSet dataSet_;
    std::vector<TBookmark> marks_;
};

TRUVDatabase* DatabaseOf(TRUVQuery* query)
{
    // A missing query and a query without a database end in the same error, so the transaction
    // methods need no null checks of their own.
    TRUVDatabase* database = query != nullptr ? query->Database() : nullptr;
    if (database == nullptr)
        throw ERUVException(30427, "Error - the SQL statement has no database");
    return database;
}

// Holds no data of its own: each call works on the query it is given, which is why one object can
// serve the whole process.
class ComponentServices final : public TRUVSQLComponentServices {
public:
    TSQLQueryContext QueryContext(TRUVQuery* query) override
    {
        TSQLQueryContext context;
        // No query gives a default context rather than an error, unlike the transaction calls.
        if (query == nullptr)
            return context;
        context.DatabaseName = query->DatabaseName();
        context.SessionName = query->SessionName();
        context.InMemory = query->InMemory();
        context.RequestLive = query->RequestLive;
        return context;
    }
    std::unique_ptr<TRUVSQLTableAccess> MakeTable(TRUVQuery* query, const std::string& tableName, bool inMemory,
                                                  bool exclusive) override
    {
        return std::make_unique<TableAccess>(query, tableName, inMemory, exclusive);
    }
    std::unique_ptr<TRUVSQLLiveResult> OpenLiveResult(TRUVQuery* query, TRUVCursor* cursor) override
    {
        return std::make_unique<LiveResult>(query, cursor);
    }
    void StartTransaction(TRUVQuery* query) override { DatabaseOf(query)->StartTransaction(); }
    void Commit(TRUVQuery* query, bool flush) override { DatabaseOf(query)->Commit(flush); }
    void Rollback(TRUVQuery* query) override { DatabaseOf(query)->Rollback(); }
};

// The values a DISTINCT aggregate has seen in its group: a temporary table
// of the "TEMP" database with one field "Expr" and an index "Index" on it
// (no options, so values compare exactly, with case); a value is new when
// a key search does not find it.
class TemporaryDistinctSet final : public TRUVDistinctValueSet {
public:
    TemporaryDistinctSet(TRUVAdvancedFieldType type, int32_t size)
    {
        // Set before the name is chosen, so that Exists below looks in the "TEMP" database where
        // the table will be made.
        table_.SetTemporary(true);
        do
            table_.SetTableName(MakeUniqueName("TEMPORARY_TABLE_"));
        while (table_.Exists());
        table_.FieldDefs().Clear();
        table_.AdvFieldDefs().Clear();
        TRUVAdvFieldDef* field = table_.AdvFieldDefs().Add();
        field->Name = "Expr";
        // An autoincrement type is taken to its base type and back to an ordinary advanced type,
        // because the field has to hold the values it is given instead of counting by itself.
        field->DataType =
            IsAutoIncAdvancedType(type) ? BaseTypeToAdvancedType(AdvancedTypeToBaseType(type)) : type;
        // String and byte types need a length: size 20 gives 20, while 0 or less gives 255. Other
        // types ignore size.
        if (IsStringAdvancedType(field->DataType) || IsBytesAdvancedType(field->DataType))
            field->Size = size > 0 ? size : 255;
        table_.IndexDefs().Clear();
        TSQLIndexDefinition index;
        index.Name = "Index";
        index.Fields = "Expr";
        AddIndexDef(table_.IndexDefs(), index);
        table_.CreateTable();
        // The table is still closed, so the name is just noted here and applied when Open makes
        // the cursor. The key search in AddIfNew depends on this index being current.
        table_.SetIndexName("Index");
        table_.Open();
    }

    ~TemporaryDistinctSet() override
    {
        try {
            table_.Close();
        } catch (...) {
            // The temporary table goes with its last cursor either way.
        }
    }

    // The result tells the aggregate whether to count the value: 5, 5, 7 gives true, false, true.
    // A value found again leaves the table unchanged.
    bool AddIfNew(const TRUVVariant& value) override
    {
        // The first value cannot be a duplicate, so its search is skipped.
        if (!empty_) {
            // Key entry directs the next field write into the lookup key. The same write after
            // Insert goes into the new record, so the value has to be written twice.
            table_.StartKeyEntry();
            table_.WriteFieldVariant(value, 0, false);
            if (table_.SeekKey())
                return false;
        }
        table_.Insert();
        table_.WriteFieldVariant(value, 0, false);
        table_.Post();
        // Cleared after Post, so a first insert that fails leaves the set marked as empty.
        empty_ = false;
        return true;
    }

private:
    TRUVTable table_;
    bool empty_ = true;
};

}  // namespace

std::unique_ptr<TRUVDistinctValueSet> MakeTemporaryDistinctSet(TRUVAdvancedFieldType type, int32_t size)
{
    return std::make_unique<TemporaryDistinctSet>(type, size);
}

TRUVSQLComponentServices& ComponentSQLServices()
{
    // Built on the first call and kept until the process ends; the language makes that first
    // construction happen once even when threads race for it.
    static ComponentServices services;
    return services;
}

}  // namespace ruv

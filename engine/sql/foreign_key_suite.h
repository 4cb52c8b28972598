// What the foreign-key tests share: a database of memory or disk tables
// with one session, tables of integer columns made from a short
// description, cursors with their own record buffers, and record changes
// through the local cursor as the dataset makes them (PostRecord,
// DeleteRecord) with their result codes. Test code only.
//
// The suite itself is foreign_key_suite_test.cpp (run on memory and disk
// tables); foreign_key_differential_test.cpp drives the same operations
// against SQLite.
#pragma once

#include "engine/base/byte_order.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/disk_table_test_support.h"
#include "engine/core/engine_databases.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/sql/sql_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ruv::fksuite {

using Value = std::optional<int32_t>;
using Row = std::vector<Value>;

// A table of integer columns: its name, column names, the columns of its
// primary key (none: no primary key) and the default of each column (none:
// no default).
struct TableShape {
    TableShape(std::string tableName, std::vector<std::string> columnNames, std::vector<std::string> keyColumns,
               std::vector<Value> columnDefaults = {})
        : name(std::move(tableName)), columns(std::move(columnNames)), primaryKey(std::move(keyColumns)),
          defaults(std::move(columnDefaults))
    {
    }
    std::string name;
    std::vector<std::string> columns;
    std::vector<std::string> primaryKey;
    std::vector<Value> defaults;
};

// A foreign key of the description's form.
struct KeyShape {
    std::string name;  // "" leaves it unnamed
    std::vector<std::string> columns;
    std::string referenced;
    uint8_t onDelete = faNone;
    uint8_t onUpdate = faNone;
    uint8_t match = fmNone;
};

inline void AddKey(TRUVConstraintDefs& constraints, const KeyShape& shape)
{
    TRUVConstraintDefForeignKey* key = constraints.AddForeignKey();
    key->Name = shape.name;
    key->References[0].Name = shape.referenced;
    for (const std::string& column : shape.columns)
        key->Columns.push_back({column, -1});
    key->DeleteAction = shape.onDelete;
    key->UpdateAction = shape.onUpdate;
    key->MatchType = shape.match;
}

inline std::string Describe(const Row& row)
{
    std::ostringstream out;
    for (size_t i = 0; i < row.size(); ++i)
        out << (i ? "," : "") << (row[i] ? std::to_string(*row[i]) : "null");
    return out.str();
}

// The database under test; owns its session, cursors and buffers.
class FkDatabase {
public:
    virtual ~FkDatabase()
    {
        cursors_.clear();
    }

    // Creates the table with its primary key and the given foreign keys.
    void Create(const TableShape& shape, const std::vector<KeyShape>& keys = {})
    {
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        for (size_t i = 0; i < shape.columns.size(); ++i) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = shape.columns[i];
            field->SetDataType(AdvancedType::Integer, 0);
            if (i < shape.defaults.size() && shape.defaults[i])
                field->DefaultValue.SetAsInteger(*shape.defaults[i]);
        }
        if (!shape.primaryKey.empty()) {
            TRUVIndexDef* index = indexes.AddIndexDef();
            index->Name = "PK_" + shape.name;
            index->Primary = true;
            index->Unique = true;
            index->SetColumnCount(int32_t(shape.primaryKey.size()));
            for (size_t i = 0; i < shape.primaryKey.size(); ++i)
                index->GetColumn(int32_t(i)).FieldName = shape.primaryKey[i];
            AddIndexConstraint(constraints, *index);
        }
        for (const KeyShape& key : keys)
            fksuite::AddKey(constraints, key);
        TRUVLocalCursor cursor;
        Prepare(cursor, shape.name, false);
        cursor.CreateTable(fields, indexes, constraints);
    }

    // A cursor open on the table (exclusive when asked), its buffers set.
    TRUVLocalCursor& Open(const std::string& table, bool exclusive = false)
    {
        cursors_.emplace_back();
        OpenCursor& open = cursors_.back();
        Prepare(open.cursor, table, exclusive);
        open.cursor.Open(nullptr, nullptr, nullptr);
        open.cursor.InitFieldDefs();
        open.buffer.assign(size_t(open.cursor.RecordBufferSize), 0);
        open.old.assign(size_t(open.cursor.RecordBufferSize), 0);
        open.cursor.RecordBuffer = open.buffer.data();
        open.cursor.OldRecordBuffer = open.old.data();
        return open.cursor;
    }
    // Closes every cursor Open gave.
    void CloseAll() { cursors_.clear(); }
    // A cursor for a table command (not opened).
    void Prepare(TRUVLocalCursor& cursor, const std::string& table, bool exclusive)
    {
        cursor.Session = &Session();
        cursor.TableName = table;
        cursor.InMemory = InMemory();
        cursor.Exclusive = exclusive;
    }
    // Runs a table command through a fresh exclusive cursor of the session.
    void Command(const std::string& table, const std::function<void(TRUVLocalCursor&)>& command)
    {
        TRUVLocalCursor cursor;
        Prepare(cursor, table, true);
        command(cursor);
    }
    // Adds or drops a key through a cursor open exclusively on the table.
    void AddKey(const std::string& table, const KeyShape& shape)
    {
        TRUVConstraintDefs holder;
        fksuite::AddKey(holder, shape);
        WithExclusive(table, [&](TRUVLocalCursor& cursor) {
            cursor.AddForeignKey(*static_cast<TRUVConstraintDefForeignKey*>(holder.GetConstraintDef(0)));
        });
    }
    void DropConstraint(const std::string& table, const std::string& name, bool force)
    {
        WithExclusive(table, [&](TRUVLocalCursor& cursor) { cursor.DropConstraint(name, false, force); });
    }
    void WithExclusive(const std::string& table, const std::function<void(TRUVLocalCursor&)>& work)
    {
        TRUVLocalCursor cursor;
        Prepare(cursor, table, true);
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        work(cursor);
    }
    // The table's constraints as they stand now.
    std::vector<std::string> ConstraintNames(const std::string& table)
    {
        std::vector<std::string> names;
        WithCursor(table, [&](TRUVLocalCursor& cursor) {
            for (int32_t i = 0; i < cursor.ConstraintDefs.GetCount(); ++i)
                names.push_back(cursor.ConstraintDefs.GetConstraintDef(i)->Name);
        });
        return names;
    }
    void WithCursor(const std::string& table, const std::function<void(TRUVLocalCursor&)>& work)
    {
        TRUVLocalCursor& cursor = Open(table);
        struct Close {
            FkDatabase& database;
            ~Close() { database.cursors_.pop_back(); }
        } close{*this};
        work(cursor);
    }

    virtual TRUVLocalSession& Session() = 0;
    virtual bool InMemory() const = 0;
    // Closes and opens the database file again (disk only).
    virtual bool Reopen() { return false; }

    // ----- records through a cursor -----

    static void Fill(TRUVLocalCursor& cursor, const Row& row)
    {
        std::fill(cursor.RecordBuffer, cursor.RecordBuffer + cursor.RecordDataSize, 0);
        cursor.InitRecord(cursor.RecordBuffer, false);
        for (size_t i = 0; i < row.size(); ++i)
            cursor.SetFieldData(int32_t(i), row[i] ? &*row[i] : nullptr, cursor.RecordBuffer);
    }
    static Row Read(TRUVLocalCursor& cursor)
    {
        Row row;
        for (int32_t i = 0; i < cursor.FieldDefs.GetCount(); ++i) {
            int32_t value = 0;
            row.push_back(cursor.GetFieldData(i, &value, cursor.RecordBuffer) ? Value(value) : std::nullopt);
        }
        return row;
    }
    // Every record, sorted.
    static std::vector<Row> Rows(TRUVLocalCursor& cursor)
    {
        std::vector<Row> rows;
        cursor.CurrentIndexID = -1;
        cursor.InvalidateRecordSet();
        cursor.SetToBOF();
        while (cursor.GetRecord(CursorGetNext) == CursorRecordOK)
            rows.push_back(Read(cursor));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<Row> Rows(const std::string& table)
    {
        std::vector<Row> rows;
        WithCursor(table, [&](TRUVLocalCursor& cursor) { rows = Rows(cursor); });
        return rows;
    }
    // Inserts; 0 or the cursor's error code, the text in error.
    static int32_t Insert(TRUVLocalCursor& cursor, const Row& row, std::string* error = nullptr)
    {
        Fill(cursor, row);
        cursor.BeginInsert();
        cursor.PostRecord(true);
        if (error != nullptr)
            *error = cursor.ErrorText;
        return cursor.ErrorCode;
    }
    // Stands on the first record whose leading fields are key (or whose
    // first field is id); false when none.
    static bool Find(TRUVLocalCursor& cursor, const Row& key)
    {
        cursor.CurrentIndexID = -1;
        cursor.InvalidateRecordSet();
        cursor.SetToBOF();
        while (cursor.GetRecord(CursorGetNext) == CursorRecordOK) {
            const Row row = Read(cursor);
            if (std::equal(key.begin(), key.end(), row.begin())) {
                StoreInt32LE(cursor.RecordBuffer + cursor.RecordDataSize, cursor.CurrentRecordID.PageNo);
                StoreUInt16LE(cursor.RecordBuffer + cursor.RecordDataSize + 4, cursor.CurrentRecordID.PageItemNo);
                std::memcpy(cursor.OldRecordBuffer, cursor.RecordBuffer, size_t(cursor.RecordBufferSize));
                return true;
            }
        }
        return false;
    }
    static bool Find(TRUVLocalCursor& cursor, int32_t id) { return Find(cursor, Row{id}); }
    // Writes row over the record Find(key) finds; 1 when there is none,
    // else 0 or the cursor's error code, the text in error.
    static int32_t Update(TRUVLocalCursor& cursor, const Row& key, const Row& row, std::string* error = nullptr)
    {
        if (!Find(cursor, key))
            return 1;
        cursor.BeginEdit();
        std::vector<uint8_t> tail(cursor.RecordBuffer + cursor.RecordDataSize,
                                  cursor.RecordBuffer + cursor.RecordBufferSize);
        Fill(cursor, row);
        std::copy(tail.begin(), tail.end(), cursor.RecordBuffer + cursor.RecordDataSize);
        cursor.PostRecord(false);
        const int32_t code = cursor.ErrorCode;
        if (error != nullptr)
            *error = cursor.ErrorText;
        if (code != 0)
            cursor.CancelRecord(false);  // lets the record lock go
        return code;
    }
    static int32_t Update(TRUVLocalCursor& cursor, int32_t id, const Row& row, std::string* error = nullptr)
    {
        return Update(cursor, Row{id}, row, error);
    }
    // Deletes the record Find(key) finds; 1 when there is none.
    static int32_t Delete(TRUVLocalCursor& cursor, const Row& key, std::string* error = nullptr)
    {
        if (!Find(cursor, key))
            return 1;
        cursor.DeleteRecord();
        if (error != nullptr)
            *error = cursor.ErrorText;
        return cursor.ErrorCode;
    }
    static int32_t Delete(TRUVLocalCursor& cursor, int32_t id, std::string* error = nullptr)
    {
        return Delete(cursor, Row{id}, error);
    }

private:
    struct OpenCursor {
        TRUVLocalCursor cursor;
        std::vector<uint8_t> buffer;
        std::vector<uint8_t> old;
    };
    std::list<OpenCursor> cursors_;
};

class MemoryFkDatabase : public FkDatabase {
public:
    MemoryFkDatabase()
    {
        RegisterSqlServices();
        StartEngineDatabases();
        session_.DatabaseName = "MEMORY";
        session_.SetConnected(true);
    }
    ~MemoryFkDatabase() override
    {
        CloseAll();
        session_.SetConnected(false);
        StopEngineDatabases();
    }
    TRUVLocalSession& Session() override { return session_; }
    bool InMemory() const override { return true; }

private:
    TRUVLocalSession session_;
};

class DiskFkDatabase : public FkDatabase {
public:
    DiskFkDatabase()
    {
        RegisterSqlServices();
        session_ = &file_.Connect(false);
    }
    ~DiskFkDatabase() override { CloseAll(); }
    TRUVLocalSession& Session() override { return *session_; }
    bool InMemory() const override { return false; }
    bool Reopen() override
    {
        CloseAll();
        file_.DisconnectAll();
        session_ = &file_.Connect(false);
        return true;
    }

private:
    disktest::DiskFile file_;
    TRUVLocalSession* session_ = nullptr;
};

struct FkEngine {
    std::string name;
    std::function<std::unique_ptr<FkDatabase>()> make;
};

inline void PrintTo(const FkEngine& engine, std::ostream* out) { *out << engine.name; }

inline std::string FkEngineName(const ::testing::TestParamInfo<FkEngine>& info) { return info.param.name; }

inline std::vector<FkEngine> FkEngines()
{
    return {{"Memory", [] { return std::unique_ptr<FkDatabase>(new MemoryFkDatabase()); }},
            {"Disk", [] { return std::unique_ptr<FkDatabase>(new DiskFkDatabase()); }}};
}

}  // namespace ruv::fksuite

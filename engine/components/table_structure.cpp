// TRUVTable structure operations: creating, dropping, emptying and renaming
// the table, renaming a field, adding and dropping foreign keys and indexes.
// All but the index operations run on a closed table through a cursor of
// their own, opened exclusively; the database stays bound only for the call.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/core/local_cursor.h"
#include "engine/net/client_cursor.h"
#include "engine/sql/kept_tables.h"
#include "base/dataset/database_error.h"

#include <memory>

namespace ruv {

namespace {

// The cursor kind of the database: the in-process cursor for a local
// database, the networked one for a database on a server.
std::unique_ptr<TRUVCursor> NewCursorObject(const TRUVDatabase& database)
{
    if (!database.LocalDatabase)
        return std::make_unique<TRUVClientCursor>();
    return std::make_unique<TRUVLocalCursor>();
}

void CloseQuietly(TRUVCursor& cursor)
{
    try {
        cursor.Close();
    } catch (...) {
        // The operation's own failure is the one to report.
    }
}

}  // namespace

void TRUVTable::RunOnFreshCursor(int32_t code, bool refuseReadOnly, bool forCreate,
                                 const std::function<void(TRUVCursor&)>& operation)
{
    FlagScope flag(*this, 3);
    TRUVDatabase& database = *Database();
    if (refuseReadOnly && database.ReadOnly)
        DatabaseError("Error - database is in read only mode", this);
    std::unique_ptr<TRUVCursor> cursor = NewCursorObject(database);
    if (!cursor)
        throw ERUVException(code, "Error - cannot create cursor");
    cursor->Session = database.EngineSession();
    cursor->TableName = tableName_;
    cursor->Temporary = temporary_;
    cursor->InMemory = InMemory();
    cursor->ReadOnly = false;
    cursor->Exclusive = true;
    // Tables prepared queries keep open would stand in the way (not of a
    // new table, nor of a temporary one: its statement alone reads it).
    if (!forCreate && !temporary_)
        TRUVKeptTables::CloseAll();
    if (forCreate) {
        if (MemoryTableAllocBy > 0)
            cursor->MemoryTableAllocBy = MemoryTableAllocBy;
        // A temporary table made here outlives this cursor.
        cursor->KeepTemporaryTable = true;
    }
    try {
        operation(*cursor);
    } catch (...) {
        CloseQuietly(*cursor);
        throw;
    }
    cursor->Close();
}

void TRUVTable::RequireExistingTable()
{
    if (!Database()->TableExists(tableName_))
        DatabaseError("Table '" + tableName_ + "' does not exist", this);
}

void TRUVTable::CreateTable()
{
    CheckInactive();
    RequireTableName();
    RunOnFreshCursor(10919, true, true, [&](TRUVCursor& cursor) {
        AddPersistentFieldsToDefs();
        if (AdvFieldDefs().GetCount() == 0)
            FieldDefsToAdvFieldDefs(FieldDefs(), AdvFieldDefs());
        else
            AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
        if (IndexDefs().Count() > 0)
            IndexDefsToEngineIndexDefs(IndexDefs(), &AdvFieldDefs(), &FieldDefs(), EngineIndexDefs);
        AdvFieldDefsToEngineDefs(AdvFieldDefs(), EngineFieldDefs, EngineIndexDefs, temporary_, ConstraintDefs);
        ForeignKeyDefsToConstraints(ForeignKeyDefs(), ConstraintDefs);
        cursor.CreateTable(EngineFieldDefs, EngineIndexDefs, ConstraintDefs);
    });
}

void TRUVTable::DeleteTable(bool keepForeignKeys)
{
    CheckInactive();
    RequireTableName();
    RunOnFreshCursor(10920, true, false, [&](TRUVCursor& cursor) { cursor.DeleteTable(keepForeignKeys); });
}

void TRUVTable::EmptyTable()
{
    CheckInactive();
    RunOnFreshCursor(10921, true, false, [](TRUVCursor& cursor) { cursor.EmptyTable(); });
}

void TRUVTable::RenameTable(const std::string& newName)
{
    CheckInactive();
    // A database already bound answers before anything else is bound.
    if (Database() != nullptr && Database()->ReadOnly)
        DatabaseError("Error - database is in read only mode", this);
    RunOnFreshCursor(10922, true, false, [&](TRUVCursor& cursor) { cursor.RenameTable(newName); });
    tableName_ = newName;
}

void TRUVTable::RenameField(const std::string& oldName, const std::string& newName)
{
    CheckInactive();
    RunOnFreshCursor(10959, false, false,
                     [&](TRUVCursor& cursor) { cursor.RenameField(oldName, newName); });
}

void TRUVTable::AddForeignKey(const TRUVForeignKeyDef& definition)
{
    CheckInactive();
    FlagScope flag(*this, 3);
    RequireExistingTable();
    RunOnFreshCursor(11580, false, false, [&](TRUVCursor& cursor) {
        TRUVForeignKeyDefs one;
        one.Add()->Assign(definition);
        TRUVConstraintDefs constraints;
        ForeignKeyDefsToConstraints(one, constraints);
        auto* foreignKey = static_cast<TRUVConstraintDefForeignKey*>(constraints.GetConstraintDef(0));
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        cursor.AddForeignKey(*foreignKey);
    });
}

void TRUVTable::DropForeignKey(const std::string& name, bool force)
{
    CheckInactive();
    FlagScope flag(*this, 3);
    RequireExistingTable();
    RunOnFreshCursor(11579, false, false, [&](TRUVCursor& cursor) {
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.DropConstraint(name, false, force);
    });
}

void TRUVTable::RunIndexOperation(const std::function<void(TRUVCursor&)>& operation)
{
    FlagScope flag(*this, 5);
    struct RestoreExclusive {
        TRUVTable& table;
        bool saved;
        ~RestoreExclusive() { table.exclusive_ = saved; }
    } restore{*this, exclusive_};
    std::unique_ptr<TRUVCursor> own;
    TRUVCursor* cursor = handle_;
    if (Active()) {
        CheckBrowseMode();
        CursorPosChanged();
    } else {
        // The engine changes the indexes only of a table opened exclusively.
        exclusive_ = true;
        own.reset(OpenTableCursor());
        cursor = own.get();
    }
    try {
        operation(*cursor);
    } catch (...) {
        if (own)
            CloseQuietly(*own);
        IndexDefs().SetUpdated(false);
        throw;
    }
    if (own)
        own->Close();
    IndexDefs().SetUpdated(false);
}

void TRUVTable::AddIndex(const std::string& name, const std::string& fields, TIndexOptions options,
                         const std::string& descFields, const std::string& caseInsFields)
{
    FieldDefs().Update();
    RunIndexOperation([&](TRUVCursor& cursor) {
        if (name.empty())
            throw ERUVException::Fmt(20046, "Invalid index name '%s'", "");
        if (fields.empty())
            throw ERUVException::Fmt(20047, "Cannot find index field '%s'", "");
        TRUVIndexDef definition;
        BuildEngineIndexDef(definition, name, fields, &AdvFieldDefs(), &FieldDefs(), caseInsFields, descFields,
                            options);
        cursor.Exclusive = true;
        cursor.AddIndex(definition);
    });
}

void TRUVTable::DeleteIndex(const std::string& name)
{
    RunIndexOperation([&](TRUVCursor& cursor) { cursor.DeleteIndex(name); });
}

}  // namespace ruv

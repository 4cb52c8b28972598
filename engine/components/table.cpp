// TRUVTable: properties, opening, index choice and definitions.
#include "engine/components/table.h"

#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/core/local_cursor.h"
#include "engine/net/client_cursor.h"
#include "engine/sql/kept_tables.h"
#include "base/dataset/data_links.h"
#include "base/dataset/database_error.h"

#include <memory>

namespace ruv {

TRUVTable::TRUVTable(TComponent* owner) : TRUVDataSet(owner), masterLink_(std::make_unique<TMasterDataLink>(this))
{
    isTableDataSet_ = true;
    // Both callbacks capture this, which holds because the table owns the link and so outlives it.
    masterLink_->OnMasterChange = [this] { MasterRecordChanged(); };
    masterLink_->OnMasterDisable = [this] { MasterLinkDisabled(); };
}

TRUVTable::~TRUVTable()
{
    // Closing has to happen here: once this destructor ends, virtual calls made by a later close
    // would reach the base class's versions instead of this table's.
    try {
        Close();
    } catch (...) {
        // Nothing can report from a destructor; the base lets go of the rest.
    }
}

void TRUVTable::SetTableName(const std::string& value)
{
    // Setting the same name again is allowed on an open table, since the check for a closed one
    // comes after this comparison.
    if (value == tableName_)
        return;
    CheckInactive();
    tableName_ = value;
    // The event passes through DataEvent below, which marks the index definitions as out of date
    // because they described the former table.
    DataEvent(TDataEvent::dePropertyChange);
}

void TRUVTable::SetTemporary(bool value)
{
    CheckInactive();
    temporary_ = value;
    // Turning the flag off leaves the database name at "TEMP"; a caller that wants another
    // database sets it itself.
    if (value)
        AssignDatabaseName("TEMP");
}

void TRUVTable::SetExclusive(bool value)
{
    CheckInactive();
    exclusive_ = value;
}

void TRUVTable::RequireTableName()
{
    if (tableName_.empty())
        DatabaseError("Missing TableName property", this);
}

void TRUVTable::AddPersistentFieldsToDefs()
{
    for (TField* field : Fields().Items()) {
        // Calculated and lookup fields have no column in the table, and a name already listed
        // keeps its definition, so repeated opens add no duplicates.
        if (field->FieldKind() != TFieldKind::fkData || FieldDefs().IndexOf(field->FieldName()) >= 0)
            continue;
        FieldDefs().Add(field->FieldName(), field->DataType(), field->Size(), field->Required());
    }
}

// The caller owns the returned cursor. Until the open has succeeded a unique_ptr holds it, so a
// failing open frees it.
TRUVCursor* TRUVTable::OpenTableCursor()
{
    TRUVDatabase* database = Database();
    if (database == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    std::unique_ptr<TRUVCursor> cursor;
    if (database->LocalDatabase)
        cursor = std::make_unique<TRUVLocalCursor>();
    else
        cursor = std::make_unique<TRUVClientCursor>();
    cursor->Session = database->EngineSession();
    cursor->TableName = tableName_;
    cursor->Exclusive = exclusive_;
    // Tables prepared queries keep open would stand in the way.
    if (exclusive_)
        TRUVKeptTables::CloseAll();
    cursor->ReadOnly = readOnly_;
    cursor->InMemory = InMemory();
    if (MemoryTableAllocBy > 0)
        cursor->MemoryTableAllocBy = MemoryTableAllocBy;
    cursor->Temporary = temporary_;
    cursor->DesignMode = DesignMode;
    AddPersistentFieldsToDefs();
    // The definitions go to the engine for a table the cursor may make (one
    // in memory or temporary); a dataset opening a stored table reads the
    // table's own right after, so they are not worked out for it.
    const bool mayMake = !cursorJustOpened_ || InMemory() || temporary_;
    if (mayMake && FieldDefs().Count() > 0) {
        FieldDefsToEngineFieldDefs(FieldDefs(), EngineFieldDefs);
        // Keep the engine's own types where the advanced definitions know them.
        for (int32_t i = 0; i < AdvFieldDefs().GetCount() && i < EngineFieldDefs.GetCount(); ++i) {
            const TRUVAdvFieldDef* adv = AdvFieldDefs().GetItem(i);
            // The lists are matched by position, but the name must agree too. With advanced
            // definitions A, B and field definitions A, C, field A takes the advanced type and
            // size while C keeps the converted one.
            if (adv->Name == EngineFieldDefs.GetFieldDef(i)->Name)
                EngineFieldDefs.GetFieldDef(i)->SetDataType(adv->DataType, adv->Size);
        }
    }
    if (mayMake && IndexDefs().Count() > 0) {
        IndexDefsToEngineIndexDefs(IndexDefs(), &AdvFieldDefs(), &FieldDefs(), EngineIndexDefs);
        // The restructure list is replaced by the current definitions, so edits made to it earlier
        // do not survive this step.
        CopyIndexDefs(IndexDefs(), RestructureIndexDefs);
    }
    cursor->Open(&EngineFieldDefs, &EngineIndexDefs, &ConstraintDefs);
    // Read back because the open may settle on a different mode than was asked for.
    readOnly_ = cursor->ReadOnly;
    return cursor.release();
}

TRUVCursor* TRUVTable::MakeEngineCursor()
{
    RequireTableName();
    // A reopened table may have other indexes than last time, so the list must be read again
    // before an index is chosen from it.
    IndexDefs().SetUpdated(false);
    const bool fresh = KeptHandle == nullptr;
    // Resets the flag on every way out, exceptions included; left set, it would make a later
    // UpdateIndexDefs skip its refresh.
    struct JustOpened {
        bool& flag;
        ~JustOpened() { flag = false; }
    } justOpened{cursorJustOpened_};
    cursorJustOpened_ = fresh;
    // A kept handle is used as it is, with neither a new cursor nor the shortcuts for a freshly
    // opened one.
    handle_ = fresh ? OpenTableCursor() : KeptHandle;
    try {
        UpdateIndexDefs();
        // The index list was read just now: a field list is resolved in it.
        const std::string name = indexSpec_.empty() || !indexSpecIsFieldList_
                                     ? indexSpec_
                                     : IndexDefs().FindIndexForFields(indexSpec_).Name;
        if (!name.empty()) {
            handle_->SetIndexName(name);
            // If the cursor reports index -1 after the switch, the recorded name is left empty
            // instead of naming the requested index.
            handle_->IndexName = handle_->CurrentIndexID == -1 ? std::string() : name;
        }
    } catch (...) {
        // The cursor is already in handle_ here, so a failure must release it or the table would
        // seem to have an open one.
        FreeEngineCursor();
        throw;
    }
    return handle_;
}

std::string TRUVTable::ResolveIndexName(const std::string& text, bool isFieldList)
{
    if (text.empty())
        return {};
    IndexDefs().SetUpdated(false);
    IndexDefs().Update();
    // A plain name is returned without checking that the index exists; just a field list is
    // searched for.
    if (!isFieldList)
        return text;
    return IndexDefs().FindIndexForFields(text).Name;
}

void TRUVTable::SelectIndex(const std::string& value, bool isFieldList)
{
    // Comes before the comparison, so a pending edit is settled even when the order turns out to
    // be unchanged.
    if (Active())
        CheckBrowseMode();
    if (value == indexSpec_ && isFieldList == indexSpecIsFieldList_)
        return;
    if (Active()) {
        // The cursor is switched before the new choice is recorded, so an index that cannot be
        // resolved leaves the old setting in place. The master range is applied again because its
        // key values belong to the index's fields.
        SelectCursorIndex(ResolveIndexName(value, isFieldList));
        ApplyMasterRange();
    }
    indexSpec_ = value;
    indexSpecIsFieldList_ = isFieldList;
    // The records around the current one differ in the new order, so the dataset's buffers are
    // filled again.
    if (Active())
        Resync(0);
}

void TRUVTable::ReadFieldDefsFrom(TRUVCursor& cursor)
{
    cursor.DesignMode = DesignMode;
    cursor.InitFieldDefs();
    EngineFieldDefs.Clear();
    EngineFieldDefs.Assign(cursor.FieldDefs);
    // The order matters: the engine's definitions give the advanced ones, and those give
    // FieldDefs.
    EngineDefsToAdvFieldDefs(cursor.FieldDefs, cursor.TableFieldDefs, cursor.ConstraintDefs, AdvFieldDefs());
    AdvFieldDefsToFieldDefs(AdvFieldDefs(), FieldDefs());
    ConstraintsToForeignKeyDefs(cursor.ConstraintDefs, ForeignKeyDefs());
    // The restructure lists start as copies of the table's present state, and every read of the
    // definitions resets them.
    RestructureAdvFieldDefs().Assign(AdvFieldDefs());
    RestructureForeignKeyDefs().Assign(ForeignKeyDefs());
}

void TRUVTable::InitFieldDefs()
{
    if (handle_ != nullptr) {
        InternalInitFieldDefs();
        return;
    }
    // Declared before the cursor so that it is destroyed after it: the database stays held until
    // the cursor is gone.
    FlagScope flag(*this, 4);
    RequireTableName();
    std::unique_ptr<TRUVCursor> cursor(OpenTableCursor());
    try {
        ReadFieldDefsFrom(*cursor);
    } catch (...) {
        cursor->Close();
        throw;
    }
    cursor->Close();
}

void TRUVTable::UpdateIndexDefs()
{
    // Whoever needs a fresh list has to call SetUpdated(false) first.
    if (IndexDefs().Updated())
        return;
    FlagScope flag(*this, 5);
    std::unique_ptr<TRUVCursor> own;
    // An open table lends its own cursor, while a closed one gets a cursor for this call. Just the
    // latter, held in own, is closed at the end.
    TRUVCursor* cursor = handle_;
    if (cursor == nullptr) {
        own.reset(OpenTableCursor());
        cursor = own.get();
    }
    try {
        if (!cursor->IsOpen)
            cursor->Open(nullptr, nullptr, nullptr);
        // A cursor opened a moment ago by MakeEngineCursor has current definitions. Any other may
        // have been open while indexes changed, so its metadata is read again.
        if (!(cursorJustOpened_ && cursor == handle_))
            cursor->RefreshMetadata();
        EngineIndexDefsToIndexDefs(cursor->IndexDefs, IndexDefs());
        EngineIndexDefs.Clear();
        EngineIndexDefs.Assign(cursor->IndexDefs);
        CopyIndexDefs(IndexDefs(), RestructureIndexDefs);
        // Marked current after every list has been filled, so a failure part way leaves the mark
        // off and the next call tries again.
        IndexDefs().SetUpdated(true);
    } catch (...) {
        if (own)
            own->Close();
        throw;
    }
    if (own)
        own->Close();
}

void TRUVTable::DataEvent(TDataEvent event, TField* field, int distance)
{
    // Cleared before the base class passes the event on, so whatever reacts to it does not find
    // the former table's indexes marked as current.
    if (event == TDataEvent::dePropertyChange)
        IndexDefs().SetUpdated(false);
    TRUVDataSet::DataEvent(event, field, distance);
}

bool TRUVTable::Exists()
{
    TRUVDatabase* database = Database();
    bool bound = false;
    if (database == nullptr) {
        // A database that cannot be bound counts as the table not existing. An error from the
        // lookup itself, further down, is passed on to the caller.
        try {
            database = BindDatabase();
        } catch (...) {
            database = nullptr;
        }
        // Remembers that this call did the binding, so a database that was bound beforehand stays
        // bound afterwards.
        bound = database != nullptr;
    }
    if (database == nullptr)
        return false;
    bool exists = false;
    try {
        exists = database->TableExists(tableName_);
    } catch (...) {
        if (bound)
            UnbindDatabase(database);
        throw;
    }
    if (bound)
        UnbindDatabase(database);
    return exists;
}

std::string TRUVTable::FindIndexOfFields(const std::vector<std::string>& fieldNames,
                                         const std::vector<std::string>& directions,
                                         const std::vector<std::string>& cases)
{
    RequireHandle(11382);
    std::string name;
    handle_->FindIndexOfFields(fieldNames, directions, cases, name);
    return name;
}

void TRUVTable::DoProgress(TRUVTableOperation operation, bool& abort, double progress)
{
    // The fraction is cut off, not rounded, so 99.9 is reported as 99. The handler can set abort,
    // which reaches the running operation by reference.
    if (OnProgress)
        OnProgress(*this, static_cast<int32_t>(progress), operation, abort);
}

int64_t TRUVTable::GetLastAutoincValue(int32_t fieldIndex)
{
    if (handle_ == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    return handle_->GetLastAutoincValue(fieldIndex);
}

int64_t TRUVTable::GetLastAutoincValue(const std::string& fieldName)
{
    // The name is turned into the field's position in Fields, and the overload above does the
    // check for an open table.
    return GetLastAutoincValue(Fields().IndexOf(FieldByName(fieldName)));
}

void TRUVTable::SetLastAutoincValue(int32_t fieldIndex, int64_t value)
{
    if (handle_ == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    handle_->SetLastAutoincValue(fieldIndex, value);
}

}  // namespace ruv

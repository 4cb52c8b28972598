// The engine-independent part of a shared table object: construction and
// destruction, the table life cycle, index creation and removal, and the
// autoincrement sequences. See table_data.h.
#include "engine/core/table_data.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/memory.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/streams.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor.h"
#include "engine/core/cursor_access.h"
#include "engine/core/database_data.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/record_manager.h"
#include "engine/core/sequence_manager.h"
#include "engine/storage/pages.h"

#include <algorithm>
#include <mutex>

namespace ruv {

namespace {

// Builds a table object from field, index and constraint definitions and then maintains it: open
// cursors, field renames, index changes and autoincrement sequences. Definitions are validated
// first, given object IDs from the database, and handed to managers that the table owns. Later
// calls work through those managers, so they need the build or a load to have made them. Cursors
// lists the open cursors and governs both the shared record buffer and the refusals of whole-table
// operations. Transaction, page and table lock methods are neutral defaults for derived tables.
constexpr int32_t MaxEngineNameLength = 255;

}  // namespace

// Makes no manager yet; methods that use one need the matching Create or Set call first.
TRUVTableData::TRUVTableData(TRUVDatabaseData* database) : Database(database) {}

TRUVTableData::~TRUVTableData()
{
    // The field manager keeps a plain pointer to the sequence manager, so it has to go before the
    // sequence manager does.
    IndexManager.reset();
    FieldManager.reset();
    ConstraintManager.reset();
    RecordManager.reset();
    SequenceManager.reset();
    // A table without a database can be destroyed, though it could not hand out object IDs.
    if (Database != nullptr)
        Database->RemoveTableData(this);
    MemoryManager.FreeAndNillMem(SharedRecordBuffer);
}

int32_t TRUVTableData::GetTableID() { return -1; }

// The new IDs are written into the caller's own list before the manager is given it, so the caller
// sees them too.
void TRUVTableData::CreateIndexManager(TRUVIndexDefs& indexDefs)
{
    IndexManager.reset();
    AssignObjectIDs(indexDefs);
    IndexManager = std::make_unique<TRUVBaseIndexManager>(this);
    IndexManager->SetIndexDefs(indexDefs);
}

// Needs the field manager with at least one field, as the sizes come from its definitions.
void TRUVTableData::GetRecordLayout(TRUVCursor* cursor)
{
    SetCursorRecordLayout(cursor, FieldManager->FieldDefs->GetNullBitmapSize(), GetRecordBufferSize());
}

// Refuses while a cursor is registered, then empties the indexes; the records themselves are not
// touched at this level.
void TRUVTableData::EmptyTable(TRUVCursor* cursor)
{
    if (!Cursors.empty())
        throw ERUVException::Fmt(10072, "Cannot delete table '%s'. Table is open by another dataset",
                                 TableName.c_str());
    EmptyAllIndexes(CursorSessionID(cursor));
}

// Performs the open-table check and loads nothing; the save counterpart below works the same way
// with its own error number.
void TRUVTableData::LoadFromStream(TRUVCursor*, TRUVStream&)
{
    if (!Cursors.empty())
        throw ERUVException::Fmt(10152, "Cannot load table '%s'. Table is open by another dataset",
                                 TableName.c_str());
}

void TRUVTableData::SaveToStream(TRUVStream&, uint8_t, int32_t, uint8_t)
{
    if (!Cursors.empty())
        throw ERUVException::Fmt(10153, "Cannot save table '%s'. Table is open by another dataset",
                                 TableName.c_str());
}

void TRUVTableData::OpenTable(TRUVCursor* cursor)
{
    Cursors.push_back(cursor);
    // The first cursor to open makes the buffer and later ones share it. Its size comes from the
    // field layout, so the fields must be set before the first open.
    if (SharedRecordBuffer == nullptr)
        SharedRecordBuffer = static_cast<uint8_t*>(MemoryManager.GetMem(GetRecordBufferSize()));
}

void TRUVTableData::CloseTable(TRUVCursor* cursor)
{
    // Removes by pointer value; a cursor that is not in the list changes nothing in it.
    Cursors.erase(std::remove(Cursors.begin(), Cursors.end(), cursor), Cursors.end());
    // The last cursor out frees the buffer. The pointer must also become null, because OpenTable
    // allocates just when it finds null.
    if (Cursors.empty())
        MemoryManager.FreeAndNillMem(SharedRecordBuffer);
}

void TRUVTableData::RenameField(TRUVCursor*, const std::string& oldName, const std::string& newName)
{
    TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    TRUVFieldDef* field = fields.FindFieldDef(oldName);
    if (field == nullptr)
        throw ERUVException::Fmt(30343, "Field '%s' not found", oldName.c_str());
    // The search includes the field being renamed, so giving a field the name it already has is
    // refused as well.
    if (fields.FindFieldDef(newName) != nullptr)
        throw ERUVException::Fmt(30344, "Cannot rename field '%s'. Field '%s' already exists", oldName.c_str(),
                                 newName.c_str());
    // Index columns refer to fields by name, so a rename would leave the index naming a field that
    // no longer exists. Names are compared without regard to case.
    const TRUVIndexDefs& indexes = *IndexManager->IndexDefs;
    for (int32_t i = 0; i < indexes.GetCount(); ++i) {
        const TRUVIndexDef* index = indexes.GetIndexDef(i);
        for (int32_t c = 0; c < index->GetColumnCount(); ++c)
            if (AnsiSameText(index->GetColumn(c).FieldName, oldName))
                throw ERUVException::Fmt(11489,
                                         "Cannot rename field '%s' in table '%s' - index '%s' includes this field",
                                         oldName.c_str(), TableName.c_str(), index->Name.c_str());
    }
    // Covers both sides of a relation: keys this table declares and keys of other tables that
    // refer to it.
    if (HasForeignKeys() || IsReferenced()) {
        const TRUVConstraintDefs& constraints = *ConstraintManager->ConstraintDefs;
        for (int32_t i = 0; i < constraints.GetCount(); ++i) {
            const TRUVConstraintDef* constraint = constraints.GetConstraintDef(i);
            if (constraint->Kind != ckForeignKey && constraint->Kind != ckForeignKeyAction)
                continue;
            // The kind check above must stay in front of this cast, as other constraint kinds are
            // not of this type. Columns are matched by field ID here, unlike index columns.
            for (const TRUVConstraintColumn& column :
                 static_cast<const TRUVConstraintDefForeignKeyAction*>(constraint)->Columns)
                if (column.FieldID == field->ObjectID)
                    throw ERUVException::Fmt(
                        11488, "Cannot rename field '%s' in table '%s' - foreign key '%s' includes this field",
                        oldName.c_str(), TableName.c_str(), constraint->Name.c_str());
        }
    }
    // Reached when no check has thrown, so a refused rename changes nothing. Names beyond 255
    // bytes are cut; shorter ones are kept whole.
    field->Name = newName.substr(0, MaxEngineNameLength);
}

void TRUVTableData::CreateIndex(TRUVIndexDef& indexDef, TRUVCursor* cursor)
{
    std::lock_guard guard(lock_);
    TRUVCursorPositionGuard position(cursor);
    // The index comes first: if it cannot be added, no unique constraint is recorded for it.
    IndexManager->AddIndex(cursor, indexDef);
    // Temporary indexes and temporary cursors get no constraint; a null cursor counts as not
    // temporary.
    if (ConstraintManager && !indexDef.Temporary && (cursor == nullptr || !cursor->Temporary))
        ConstraintManager->AddUniqueConstraintForIndex(indexDef);
}

void TRUVTableData::DropIndex(int32_t indexID, TRUVCursor* cursor)
{
    std::lock_guard guard(lock_);
    const int32_t sessionID = CursorSessionID(cursor);
    // Runs before the index is dropped, because the lookup by ID needs the definition to be still
    // in the list. Without a cursor this step is skipped.
    if (ConstraintManager && cursor != nullptr && !cursor->Temporary) {
        const auto* index = static_cast<const TRUVIndexDef*>(IndexManager->IndexDefs->FindByID(indexID));
        if (index != nullptr && !index->Temporary)
            ConstraintManager->DropUniqueConstraintForIndex(indexID);
    }
    IndexManager->DropIndex(sessionID, indexID);
    // A table may have no page manager, and then there are no page changes to apply.
    if (TRUVPageManager* pages = GetPageManager())
        pages->ApplyChanges(sessionID);
}

void TRUVTableData::EmptyIndex(int32_t indexID, int32_t sessionID)
{
    std::lock_guard guard(lock_);
    IndexManager->EmptyIndex(sessionID, indexID);
}

void TRUVTableData::DropAllIndexes(TRUVCursor* cursor)
{
    // Takes the first entry again each time, because DropIndex shortens the list; counting upwards
    // would skip entries. With A, B and C, removing A puts B at position 0. The lock is taken per
    // index and not across the loop.
    while (IndexManager->IndexDefs->GetCount() > 0)
        DropIndex(IndexManager->IndexDefs->GetIndexDef(0)->ObjectID, cursor);
}

void TRUVTableData::EmptyAllIndexes(int32_t sessionID)
{
    std::lock_guard guard(lock_);
    IndexManager->EmptyAllIndexes(sessionID);
}

void TRUVTableData::FlushMetadata(int32_t) {}

// Uses the record count as the bound, which fits tables whose record IDs do not run past their
// count; others need an override.
int64_t TRUVTableData::GetRecordIDUpperBound(int32_t) { return GetTotalRecordCount(); }

void TRUVTableData::SetDefaultValues(TRUVCursor* cursor, uint8_t* recordBuffer, bool withAutoinc)
{
    FieldManager->FillDefaultValues(CursorSession(cursor), recordBuffer, withAutoinc);
}

void TRUVTableData::LockRecordForEdit(TRUVCursor*) {}

// The base keeps no autoincrement state: this answers 0 and the setter below discards its value.
int64_t TRUVTableData::GetLastAutoincValue(int32_t, int32_t) { return 0; }

void TRUVTableData::SetLastAutoincValue(int32_t, TRUVCursor*, int64_t) {}

// Batches nest by counting: two begins and one end leave the count at 1, so a begin needs its own
// end.
void TRUVTableData::BeginBatchUpdate(int32_t) { ++BatchUpdateCount; }

void TRUVTableData::EndBatchUpdate(int32_t) { --BatchUpdateCount; }

// The base locks grant and release without keeping any state, so they exclude nobody; a table that
// needs real locking overrides them.
bool TRUVTableData::LockTableShared() { return true; }
bool TRUVTableData::UnlockTableShared() { return true; }
bool TRUVTableData::LockTableIRW() { return true; }
bool TRUVTableData::UnlockTableIRW() { return true; }
bool TRUVTableData::LockTableRW() { return true; }
bool TRUVTableData::UnlockTableRW() { return true; }
bool TRUVTableData::LockTableExclusive() { return true; }
bool TRUVTableData::UnlockTableExclusive() { return true; }
bool TRUVTableData::LockTableIS() { return true; }
bool TRUVTableData::UnlockTableIS() { return true; }

void TRUVTableData::BeginTransaction(int32_t) {}

void TRUVTableData::CommitTransaction(int32_t) {}

void TRUVTableData::RollbackTransaction(int32_t) {}

bool TRUVTableData::IsPageVisible(int32_t) { return false; }

// Overwrites IDs the definitions already carry, so lists taken from another table get fresh ones.
void TRUVTableData::AssignObjectIDs(TRUVMetaObjectDefs& definitions)
{
    for (int32_t i = 0; i < definitions.GetCount(); ++i)
        definitions.GetItem(i)->ObjectID = NewObjectID();
}

// The size is where the last field ends: at offset 5 with 4 bytes it is 9. This relies on
// CalcRecordLayout having run and on the last field lying highest in the buffer.
int32_t TRUVTableData::GetRecordBufferSize() const
{
    if (!FieldManager || FieldManager->FieldDefs->GetCount() == 0)
        throw ERUVException(10131, "Error creating table - no fields were specified");
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    const TRUVFieldDef* last = fields.GetFieldDef(fields.GetCount() - 1);
    return last->BufferOffset + last->BufferDataSize;
}

void TRUVTableData::SetFieldDefs(TRUVFieldDefs& fieldDefs)
{
    FieldManager.reset();
    // The sequence manager may still be null here; CreateSequenceManager sets the pointer later in
    // that case.
    FieldManager = std::make_unique<TRUVBaseFieldManager>(this, SequenceManager.get());
    // IDs are given before the copy, so the caller's list and the table's own agree on them.
    AssignObjectIDs(fieldDefs);
    TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    fields.Assign(fieldDefs);
    fields.CalcRecordLayout();
    // Starts from 0 on each call, so a layout without BLOB fields clears what an earlier one set.
    HasBlobFields = 0;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef* field = fields.GetFieldDef(i);
        if (!IsBLOBAdvancedType(field->AdvancedType))
            continue;
        HasBlobFields = 1;
        if (field->BlobBlockSize <= 0)
            throw ERUVException::Fmt(10421, "BLOB block size should be > 0 for field %s", field->Name.c_str());
    }
}

void TRUVTableData::CreateSequenceManager()
{
    SequenceManager = std::make_unique<TRUVBaseSequenceManager>(Database);
    // Replacing the manager destroys the old one, so the field manager's plain pointer has to be
    // renewed at once.
    if (FieldManager)
        FieldManager->SequenceManager = SequenceManager.get();
}

int32_t TRUVTableData::CreateAutoincSequence(const TRUVFieldDefs& fieldDefs, int32_t fieldNo)
{
    const TRUVFieldDef* field = fieldDefs.GetFieldDef(fieldNo);
    std::string name;
    // The name is chosen before the new entry joins the list, so it is compared with the other
    // sequences only.
    SequenceManager->MakeSequenceName(field->Name, name, TableName);
    TRUVSequenceDef* sequence = SequenceManager->SequenceDefs->AddSequenceDef();
    sequence->Name = name;
    sequence->ObjectID = NewObjectID();
    sequence->DataType = field->BaseType;
    sequence->CurrentValue = field->AutoincInitialValue;
    sequence->Increment = field->AutoincIncrement;
    sequence->MinValue = field->AutoincMinValue;
    sequence->MaxValue = field->AutoincMaxValue;
    sequence->Cycled = field->AutoincCycled;
    return sequence->ObjectID;
}

// Writes each new sequence's ID into the table's own field definition, which is how a field later
// finds its sequence. SetFieldDefs and CreateSequenceManager must both have run.
void TRUVTableData::CreateAutoincSequences()
{
    TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i)
        if (IsAutoIncAdvancedType(fields.GetFieldDef(i)->AdvancedType))
            fields.GetFieldDef(i)->SequenceID = CreateAutoincSequence(fields, i);
}

void TRUVTableData::LoadSequencesFromStream(TRUVStream& stream)
{
    TRUVSequenceDefs& sequences = *SequenceManager->SequenceDefs;
    // The stream's sequences replace the present ones; they are not merged.
    sequences.Clear();
    uint8_t bytes[4];
    ReadBufferFromStream(bytes, 4, stream, 10218);
    // The stream holds a 4-byte little-endian count and then that many definitions, as
    // SaveSequencesToStream writes them.
    const int32_t count = LoadInt32LE(bytes);
    for (int32_t i = 0; i < count; ++i)
        sequences.AddSequenceDef()->LoadFromStream(stream);
}

// Saves the sequences that autoincrement fields point to, in field order and without repeats:
// fields with sequence IDs 4, 4 and 7 give a count of 2. Sequences no field uses are left out, and
// so is an ID that finds no sequence.
void TRUVTableData::SaveSequencesToStream(TRUVStream& stream)
{
    std::vector<TRUVSequenceDef*> used;
    const TRUVFieldDefs& fields = *FieldManager->FieldDefs;
    for (int32_t i = 0; i < fields.GetCount(); ++i) {
        const TRUVFieldDef* field = fields.GetFieldDef(i);
        if (!IsAutoIncAdvancedType(field->AdvancedType))
            continue;
        auto* sequence = static_cast<TRUVSequenceDef*>(SequenceManager->SequenceDefs->FindByID(field->SequenceID));
        if (sequence != nullptr && std::find(used.begin(), used.end(), sequence) == used.end())
            used.push_back(sequence);
    }
    uint8_t bytes[4];
    // The list is gathered before anything is written, because the count precedes the definitions.
    StoreInt32LE(bytes, static_cast<int32_t>(used.size()));
    WriteBufferToStream(bytes, 4, stream, 10205);
    for (TRUVSequenceDef* sequence : used)
        sequence->SaveToStream(stream);
}

void TRUVTableData::ValidateFieldDefs(const TRUVFieldDefs& fieldDefs) const
{
    if (fieldDefs.GetCount() == 0)
        throw ERUVException::Fmt(11429, "Cannot create table '%s'. No fields were defined", TableName.c_str());
    for (int32_t i = 0; i < fieldDefs.GetCount(); ++i) {
        const std::string& name = fieldDefs.GetFieldDef(i)->Name;
        if (name.empty())
            throw ERUVException::Fmt(11432, "Cannot create table '%s'. Unnamed fields are not allowed",
                                     TableName.c_str());
        // The name lookup gives the first match, so a later twin finds a position other than its
        // own: a name at 0 and 2 passes at 0 and throws at 2.
        if (fieldDefs.IndexOfName(name) != i)
            throw ERUVException::Fmt(11430, "Cannot create table '%s'. Duplicate field name '%s'",
                                     TableName.c_str(), AnsiUpperCase(name).c_str());
    }
}

void TRUVTableData::ValidateIndexDefs(const TRUVIndexDefs& indexDefs) const
{
    int32_t primaryCount = 0;
    for (int32_t i = 0; i < indexDefs.GetCount(); ++i) {
        const TRUVIndexDef* index = indexDefs.GetIndexDef(i);
        if (index->Name.empty())
            throw ERUVException::Fmt(11433, "Cannot create table '%s'. Unnamed indexes are not allowed",
                                     TableName.c_str());
        if (index->GetColumnCount() == 0)
            throw ERUVException::Fmt(11434, "Cannot create table '%s'. No fields defined in index '%s'",
                                     TableName.c_str(), index->Name.c_str());
        if (indexDefs.IndexOfName(index->Name) != i)
            throw ERUVException::Fmt(11428, "Cannot create table '%s'. Duplicate index name '%s'",
                                     TableName.c_str(), index->Name.c_str());
        // The counter moves for primary indexes alone, as the left side is tested first; the
        // second one brings it to 2 and throws.
        if (index->Primary && ++primaryCount > 1)
            throw ERUVException::Fmt(11427,
                                     "Cannot create table '%s'. Error in indexes definition - multiple primary "
                                     "indexes are not allowed",
                                     TableName.c_str());
    }
}

void TRUVTableData::ValidateConstraintDefs(const TRUVConstraintDefs& constraintDefs) const
{
    for (int32_t i = 0; i < constraintDefs.GetCount(); ++i) {
        const std::string& name = constraintDefs.GetConstraintDef(i)->Name;
        // Constraints may be unnamed, unlike fields and indexes, and several unnamed ones do not
        // count as duplicates.
        if (!name.empty() && constraintDefs.IndexOfName(name) != i)
            throw ERUVException::Fmt(11431, "Cannot create table '%s'. Duplicate constraint name '%s'",
                                     TableName.c_str(), name.c_str());
    }
}

// Returns an empty string when no index fits the fields. An ID that has no definition raises 11384
// instead, since the manager and its list then disagree.
std::string TRUVTableData::FindIndexOfFields(TRUVCursor*, const std::vector<std::string>& fieldNames,
                                             const std::vector<std::string>& orderWords,
                                             const std::vector<std::string>& caseWords)
{
    std::lock_guard guard(lock_);
    const int32_t indexID = IndexManager->FindIndexOfFields(fieldNames, orderWords, caseWords);
    if (indexID < 0)
        return std::string();
    const auto* index = static_cast<const TRUVIndexDef*>(IndexManager->IndexDefs->FindByID(indexID));
    if (index == nullptr)
        throw ERUVException::Fmt(11384, "Cannot find index by ID = %d", static_cast<int>(indexID));
    // The name is copied while the lock is still held, so the caller's string does not depend on
    // the index staying in place.
    return index->Name;
}

// Needs a database, so a table made with a null one cannot be given definitions.
int32_t TRUVTableData::NewObjectID() { return Database->NewObjectID(); }

void TRUVTableData::UnsupportedIndexOperation()
{
    throw ERUVException(11392, "Error - operation is not supported");
}

void TRUVTableData::BuildTableFromDefinitions(TRUVCursor* cursor, TRUVFieldDefs& fieldDefs,
                                              TRUVConstraintDefs& constraintDefs, TRUVIndexDefs& indexDefs,
                                              int32_t noFieldsCode, bool withSequences)
{
    // Tested ahead of ValidateFieldDefs so that the caller's own error number is raised, and not
    // 11429.
    if (fieldDefs.GetCount() == 0)
        throw ERUVException(noFieldsCode, "Error creating table - no fields were specified");
    // Set before the validation, whose messages quote it.
    TableName = CursorTableName(cursor);
    // The checks come before any manager is made, so refused definitions leave existing managers
    // alone.
    ValidateFieldDefs(fieldDefs);
    ValidateIndexDefs(indexDefs);
    ValidateConstraintDefs(constraintDefs);
    RefuseUnknownConstraints(constraintDefs);
    // Made before the fields are set, so that the new field manager receives its pointer on
    // construction.
    if (withSequences)
        CreateSequenceManager();
    SetFieldDefs(fieldDefs);
    CreateIndexManager(indexDefs);
    SetConstraintDefs(constraintDefs);
    // Has to follow SetFieldDefs, because it reads the table's own field list and stores the
    // sequence IDs there.
    if (withSequences)
        CreateAutoincSequences();
    // Linking comes after SetConstraintDefs has put the keys in place.
    if (HasForeignKeys())
        LinkForeignKeys(cursor);
    CreateRecordManager(-1);
    // Gives the creating cursor its buffer sizes, which are known once the fields are laid out.
    GetRecordLayout(cursor);
}

}  // namespace ruv

// The table object's part in its constraints: taking the definitions of a
// new table, checking a record under the lock its write uses, the duplicate
// test of unique and primary constraints, and dropping a constraint. The
// rules themselves are the constraint manager's (constraint_manager.h).
#include "engine/core/table_data.h"

#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/constraint_manager.h"
#include "engine/core/cursor_access.h"
#include "engine/core/index.h"
#include "engine/core/index_manager.h"

#include <mutex>
#include <vector>

namespace ruv {

namespace {

// Decides whether CheckConstraints must first read the stored record: just these two kinds lead to
// a key comparison between the old and the new image there.
bool HasUniqueConstraints(const TRUVConstraintDefs& constraints)
{
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const uint8_t kind = constraints.GetConstraintDef(i)->Kind;
        if (kind == ckPrimaryKey || kind == ckUnique)
            return true;
    }
    return false;
}

}  // namespace

// Relies on ckForeignKeyAction being the highest kind handled here: a new kind placed after it is
// refused with 30040 until this test and the switch in DropConstraint know it.
void TRUVTableData::RefuseUnknownConstraints(const TRUVConstraintDefs& constraintDefs)
{
    for (int32_t i = 0; i < constraintDefs.GetCount(); ++i)
        if (constraintDefs.GetConstraintDef(i)->Kind > ckForeignKeyAction)
            throw ERUVException(30040, "Not implemented yet");
}

void TRUVTableData::SetConstraintDefs(TRUVConstraintDefs& constraintDefs)
{
    RefuseUnknownConstraints(constraintDefs);
    // The old manager goes only after the kinds were checked, so a refused list leaves the table's
    // present constraints as they were.
    ConstraintManager.reset();
    // Runs on the caller's definitions before Assign hands them to the manager, so what it sets
    // there reaches the manager too.
    AssignObjectIDs(constraintDefs);
    for (int32_t i = 0; i < constraintDefs.GetCount(); ++i) {
        TRUVConstraintDef* constraint = constraintDefs.GetConstraintDef(i);
        // The two foreign key kinds keep the name they came with in References[1]; every other
        // kind gets this table's own name.
        if (constraint->Kind != ckForeignKey && constraint->Kind != ckForeignKeyAction)
            constraint->References[1].Name = TableName;
    }
    auto manager = std::make_unique<TRUVBaseConstraintManager>(this);
    manager->ConstraintDefs->Assign(constraintDefs);
    ConstraintManager = std::move(manager);
    ConstraintManager->ResolveAllConstraints();
    ConstraintManager->AssignConstraintNames();
}

// Reads by record ID alone into the given buffer, which must hold GetRecordBufferSize() bytes. The
// cursor's position and buffer are not touched, and any result other than a read record gives
// false.
bool TRUVTableData::ReadStoredRecord(int32_t sessionID, const TRUVRecordID& recordID, uint8_t* recordBuffer)
{
    TRUVNavigationRequest current;
    current.Mode = grmCurrent;
    current.RecordID = recordID;
    current.RecordBuffer = recordBuffer;
    NavigateRecord(sessionID, current);
    return current.Result == nrRecordRead;
}

void TRUVTableData::CheckConstraints(TRUVCursor* cursor, int32_t sessionID, bool skipForeignKeys,
                                     const TRUVRecordID& recordID, bool isInsert, const uint8_t* oldBuffer,
                                     const uint8_t* newBuffer)
{
    // Tested before the lock, so a table without constraints pays nothing for the check.
    if (!ConstraintManager || ConstraintManager->ConstraintDefs->GetCount() == 0)
        return;
    std::lock_guard guard(lock_);
    // The old key is the stored record's: the caller's copy may predate
    // another cursor's change of the record.
    std::vector<uint8_t> stored;
    if (!isInsert && HasUniqueConstraints(*ConstraintManager->ConstraintDefs)) {
        stored.resize(static_cast<size_t>(GetRecordBufferSize()));
        // When the record cannot be read, oldBuffer stays the caller's copy.
        if (ReadStoredRecord(sessionID, recordID, stored.data()))
            oldBuffer = stored.data();
    }
    ConstraintManager->CheckConstraints(cursor, sessionID, skipForeignKeys, recordID, isInsert, oldBuffer, newBuffer);
}

// An empty table cannot hold a duplicate, so no index is searched. An update without an old image
// is tested like an insert. The index answers "is unique", hence the negation.
bool TRUVTableData::IsDuplicateKey(int32_t sessionID, int32_t indexID, const TRUVRecordID&, bool isInsert,
                                   const uint8_t* oldBuffer, const uint8_t* newBuffer)
{
    if (GetTotalRecordCount() == 0)
        return false;
    TRUVIndex* index = IndexManager->GetIndex(indexID);
    if (isInsert || oldBuffer == nullptr)
        return !index->CheckUnique(sessionID, newBuffer);
    return !index->CheckUniqueOnUpdate(sessionID, oldBuffer, newBuffer);
}

// The lock stays held between this call and EndRecordWrite. Each call needs its EndRecordWrite on
// the same thread, also when the write in between throws.
void TRUVTableData::BeginRecordWrite(TRUVCursor*) { lock_.lock(); }

void TRUVTableData::EndRecordWrite(TRUVCursor*) { lock_.unlock(); }

void TRUVTableData::DropConstraint(TRUVCursor* cursor, const std::string& name, bool keepCounterpart, bool force)
{
    // DropConstraint calls itself while holding this lock, so lock_ must let its owner take it
    // again.
    std::lock_guard guard(lock_);
    TRUVConstraintDefs* constraints = ConstraintManager ? ConstraintManager->ConstraintDefs.get() : nullptr;
    const int32_t at = constraints != nullptr ? constraints->IndexOfName(name) : -1;
    if (at < 0)
        throw ERUVException::Fmt(11482, "Error - constraint '%s' does not exist in table '%s'", name.c_str(),
                                 TableName.c_str());
    const TRUVConstraintDef& constraint = *constraints->GetConstraintDef(at);
    switch (constraint.Kind) {
    case ckPrimaryKey: {
        // Copied out because constraint refers into the list, and the drops below delete entries
        // from that list.
        const std::string keyName = constraint.Name;
        const int32_t indexID = constraint.References[2].ID;
        // Without force the refusal comes before anything was changed.
        if (constraints->IsReferenced) {
            if (!force)
                throw ERUVException::Fmt(
                    11483,
                    "Cannot delete constraint primary key '%s' in table '%s' - foreign key(s) referencing this table exists",
                    constraint.Name.c_str(), TableName.c_str());
            // Each action entry takes its foreign key in the other table.
            std::vector<std::string> entries;
            // The names are collected first, since each drop changes the list this loop walks. A
            // drop may take further entries with it, so each name is looked up again before its
            // turn.
            for (int32_t i = 0; i < constraints->GetCount(); ++i)
                if (constraints->GetConstraintDef(i)->Kind == ckForeignKeyAction)
                    entries.push_back(constraints->GetConstraintDef(i)->Name);
            for (const std::string& entry : entries)
                if (constraints->IndexOfName(entry) >= 0)
                    DropConstraint(cursor, entry, false, true);
        }
        // The primary index goes, and its constraint with it.
        if (IndexManager->IndexDefs->FindByID(indexID) != nullptr)
            DropIndex(indexID, cursor);
        // The position is looked up anew: at may be stale after the drops. The entry is still here
        // when, for example, the index was already missing and DropIndex was not called.
        const int32_t left = constraints->IndexOfName(keyName);
        if (left >= 0)
            constraints->Delete(left);
        break;
    }
    case ckUnique:
    case ckNotNull:
    case ckCheck:
        constraints->Delete(at);
        break;
    case ckForeignKey:
    case ckForeignKeyAction:
        DropForeignKeyConstraint(cursor, at, keepCounterpart);
        break;
    default:
        throw ERUVException(30040, "Not implemented yet");
    }
}

}  // namespace ruv

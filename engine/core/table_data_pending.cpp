// Slots of the table object whose base behaviour belongs to the constraints
// and the record search. Until those land here, the base refuses them; every
// engine in this tree that needs them overrides them.
#include "engine/core/table_data.h"

#include "engine/base/errors.h"
#include "engine/base/metadata_defs.h"

namespace ruv {

namespace {

[[noreturn]] void NotYet() { throw ERUVException(30040, "Not implemented yet"); }

}  // namespace

void TRUVTableData::SetConstraintDefs(TRUVConstraintDefs& constraintDefs)
{
    if (constraintDefs.GetCount() > 0)
        NotYet();
}

void TRUVTableData::AddForeignKey(TRUVCursor*, TRUVConstraintDef&) { NotYet(); }

void TRUVTableData::DropConstraint(TRUVCursor*, const std::string&, bool, bool) { NotYet(); }

void TRUVTableData::RenameReferencedTable(TRUVCursor*, const std::string&, const std::string&) { NotYet(); }

bool TRUVTableData::SearchRecord(TRUVCursor*, TRUVExpression*, bool, bool, TRUVRecordBitmap*, TRUVRecordID&, bool,
                                 bool, TRUVExpression*)
{
    NotYet();
}

void TRUVTableData::CheckConstraints(TRUVCursor*, int32_t, bool, const TRUVRecordID&, bool, const uint8_t*,
                                     const uint8_t*)
{
    // A table without constraint manager has no constraints to check.
    if (ConstraintManager != nullptr)
        NotYet();
}

bool TRUVTableData::SeekKey(TRUVCursor*, uint8_t)
{
    // The record search builds the key condition from the cursor's key buffer.
    NotYet();
}

}  // namespace ruv

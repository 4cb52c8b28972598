// Slots of the table object whose base behaviour belongs to the record
// operations, constraints and record search. Until those land here, the base
// refuses them; every engine in this tree that needs them overrides them.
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

uint8_t TRUVTableData::GetRecord(TRUVCursor*, uint8_t) { NotYet(); }

TRUVStream* TRUVTableData::OpenBlobStream(TRUVCursor*, bool, uint16_t, int32_t) { NotYet(); }

void TRUVTableData::CloseBlobStream(TRUVCursor*, int32_t, TRUVStream*) { NotYet(); }

void TRUVTableData::FreeBlobData(uint8_t*, int32_t) { NotYet(); }

void TRUVTableData::CheckConstraints(TRUVCursor*, int32_t, bool, const TRUVRecordID&, bool, const uint8_t*,
                                     const uint8_t*)
{
    NotYet();
}

void TRUVTableData::CancelRecordEdit(TRUVCursor*, bool) { NotYet(); }

void TRUVTableData::DeleteAllRecords(TRUVCursor*) { NotYet(); }

void TRUVTableData::UpdateAllRecords(TRUVCursor*, const std::vector<std::string>&, bool, int32_t,
                                     const std::vector<void*>&)
{
    NotYet();
}

int64_t TRUVTableData::GetRecordCount(TRUVCursor*, bool) { NotYet(); }

void TRUVTableData::SetRecNo(TRUVCursor*, int64_t) { NotYet(); }

int64_t TRUVTableData::GetRecNo(TRUVCursor*) { NotYet(); }

}  // namespace ruv

// Slots of the table object whose base behaviour belongs to the foreign keys.
// Until those land here, the base refuses them; every engine in this tree
// that needs them overrides them.
#include "engine/core/table_data.h"

#include "engine/base/errors.h"
#include "engine/base/metadata_defs.h"

namespace ruv {

namespace {

[[noreturn]] void NotYet() { throw ERUVException(30040, "Not implemented yet"); }

}  // namespace

void TRUVTableData::AddForeignKey(TRUVCursor*, TRUVConstraintDef&) { NotYet(); }

void TRUVTableData::RenameReferencedTable(TRUVCursor*, const std::string&, const std::string&) { NotYet(); }

}  // namespace ruv

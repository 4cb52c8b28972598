// The component layer's side of the SQL statements' services (engine/sql/
// sql_component_services.h): the query component's names and flags, the
// transactions of its database component, and a table component for each
// statement; ALTER TABLE runs the table component's restructure.
#pragma once

#include "engine/base/data_types.h"

#include <cstdint>
#include <memory>

namespace ruv {

class TRUVDistinctValueSet;
class TRUVSQLComponentServices;

// The value set of a DISTINCT aggregate (aggregate.h): a temporary table
// with an index on its one field. StartDatabaseEngine registers it.
std::unique_ptr<TRUVDistinctValueSet> MakeTemporaryDistinctSet(TRUVAdvancedFieldType type, int32_t size);

// The services StartDatabaseEngine registers (one object for the process).
TRUVSQLComponentServices& ComponentSQLServices();

}  // namespace ruv

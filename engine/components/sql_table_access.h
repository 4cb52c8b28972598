// The component layer's side of the SQL statements' services (engine/sql/
// sql_component_services.h): the query component's names and flags, the
// transactions of its database component, and a table component for each
// statement; ALTER TABLE runs the table component's restructure.
#pragma once

namespace ruv {

class TRUVSQLComponentServices;

// The services StartDatabaseEngine registers (one object for the process).
TRUVSQLComponentServices& ComponentSQLServices();

}  // namespace ruv

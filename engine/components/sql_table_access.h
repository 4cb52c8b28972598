// The component layer's side of the SQL statements' services (engine/sql/
// sql_component_services.h): the query component's names and flags, the
// transactions of its database component, and a table component for each
// statement, with the least table restructure that ALTER TABLE needs.
//
// The restructure builds a copy of the table under a new name from the
// edited definitions, copies the records into it field by field (matched by
// name; a changed type converts the value), then drops the table and gives
// the copy its name. Foreign keys of other tables that refer to the table,
// progress reports and repair are left to the full restructure of the table
// component.
#pragma once

namespace ruv {

class TRUVSQLComponentServices;

// The services StartDatabaseEngine registers (one object for the process).
TRUVSQLComponentServices& ComponentSQLServices();

}  // namespace ruv

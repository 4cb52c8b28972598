// The schema on the local engine: the final structure as the table
// component's definitions, the installation template built from them, and
// the fixed text form of any database's structure read back through the
// engine (make_template --describe).
//
// The template is made through the components (CreateTable from field and
// index definitions, Append/Post), not through SQL texts. It holds the final
// structure of all 34 tables and one dbBoss row, "dbStructureVersion" =
// "2.5", so opening it creates no table and runs no upgrade step; each
// section makes its own top folder when it finds none. No cipher; the
// engine's default options.
#pragma once

#include <string>

namespace ruv {
class TRUVTable;
}

namespace schema {

struct TableDesc;

// The structure value the template carries and opening a database checks.
inline constexpr const char* kStructureVersionKey = "dbStructureVersion";
inline constexpr const char* kStructureVersion = "2.5";

// Replaces the component's field and index definitions by the final
// structure of `table`. REQUIRES: the component is closed.
void SetFinalDefinitions(const TableDesc& table, ruv::TRUVTable& component);

// Writes a new database file at `file` (which must not exist) holding the
// template. REQUIRES: the engine is started. Engine failures raise
// ERUVException; a failure leaves a partial file, which the caller removes.
void WriteTemplate(const std::string& file);

// The structure of the database file in the fixed text form of
// DescribeFinalStructure (schema.h), read through the engine: the schema's
// tables in the schema's order, then any others in the database's order,
// then one "DBVALUE <MsgId> <WStringValue01>" line per dbBoss row when it
// has that table. REQUIRES: the engine is started. The
// file is opened read-only; engine failures raise ERUVException.
std::string DescribeDatabase(const std::string& file);

}  // namespace schema

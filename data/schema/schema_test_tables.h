// Tests only: some of the schema's tables in their final structure, made on
// a new local database or on the shared MariaDB test server
// (data/front/mariadb_test_environment.h), for suites that run the same
// calls on both back ends.
#pragma once

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/table.h"

#include <string>
#include <vector>

namespace schema_test {

// Creates the engine database file of db (local engine, named as db) and
// the tables in it, and leaves db connected. The engine must be started.
inline void CreateLocalTables(TVelmDB& db, const std::string& fileName, const std::vector<const char*>& tables) {
  db.UseLocalEngine(db.DatabaseName());
  db.SetDatabaseFileName(fileName);
  db.EngineDatabase()->CreateDatabase();
  db.SetLocalDatabase(true);
  db.SetConnected(true);
  for (const char* name : tables) {
    ruv::TRUVTable table;
    table.SetDatabaseName(db.DatabaseName());
    table.SetTableName(name);
    schema::SetFinalDefinitions(*schema::FindTable(name), table);
    table.CreateTable();
  }
}

// Drops and creates the tables in their MariaDB form on the test server;
// the client's output of the first statement that failed, else empty.
inline std::string CreateServerTables(const std::vector<const char*>& tables) {
  for (const char* name : tables) {
    const ProgramResult made = mariadb_test::Server().Sql(std::string("DROP TABLE IF EXISTS `") + name + "`; " +
                                                          schema::MariaDbCreateText(*schema::FindTable(name)));
    if (made.exitCode != 0) return made.output.empty() ? std::string("failed: ") + name : made.output;
  }
  return {};
}

}  // namespace schema_test

// The MariaDB form of the schema on a real server (mariadb_test_server.h):
// every table is created, and the data front reads each one back through
// DESCRIBE with every column in final order and of the front's type for its
// final structure. Skipped with the reason where no server can run.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "data/front/mariadb_test_environment.h"
#include "data/front/mysql_types.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"

namespace {

using mariadb_test::Server;

TEST(MariaDbForm, EveryTableIsCreatedAndReadsBackInTheFrontsTypes) {
  REQUIRE_MARIADB_SERVER();
  std::string script;
  for (const schema::TableDesc& table : schema::Tables()) script += schema::MariaDbCreateText(table) + ";\n";
  const ProgramResult made = Server().Sql(script);
  ASSERT_EQ(made.exitCode, 0) << made.output;
  EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                          std::string(MariaDbTestServer::kDatabase) + "'"),
            "34");

  TVelmDB db("Zentv");
  mariadb_test::ConnectAsTestUser(db);
  ASSERT_TRUE(db.GetConnected()) << db.LastError;
  for (const schema::TableDesc& table : schema::Tables()) {
    SCOPED_TRACE(table.name);
    TVelmDBTable front(&db, false, table.name);
    ASSERT_TRUE(front.ReadServerStructure()) << db.LastError;
    const std::vector<schema::FinalColumn> columns = schema::FinalColumns(table);
    ASSERT_EQ(front.FieldCount(), int(columns.size()));
    for (const schema::FinalColumn& column : columns) {
      ASSERT_TRUE(front.FieldExists(column.name)) << column.name;
      EXPECT_EQ(front.GetFieldType(column.name), schema::FrontFieldType(column.type))
          << column.name << " " << schema::TypeText(column.type);
    }
  }
  // The server holds exactly the indexes of the final structure, by name.
  std::set<std::string> expected;
  for (const schema::TableDesc& table : schema::Tables())
    for (const schema::FinalIndex& index : schema::FinalIndexes(table))
      expected.insert(std::string(table.name) + "\t" + (index.primary ? "PRIMARY" : index.name));
  std::set<std::string> found;
  std::istringstream rows(Server().Sql("SELECT DISTINCT TABLE_NAME, INDEX_NAME FROM information_schema.STATISTICS "
                                      "WHERE TABLE_SCHEMA = '" + std::string(MariaDbTestServer::kDatabase) + "'")
                              .output);
  for (std::string row; std::getline(rows, row);) found.insert(row);
  EXPECT_EQ(found, expected);
}

}  // namespace

int main(int argc, char** argv) { return mariadb_test::RunTestsWithMariaDbServer(argc, argv); }

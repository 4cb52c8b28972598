// The data module opening a database on a MariaDB server
// (mariadb_test_server.h) in the schema's MariaDB form with its structure
// version: every table object reads its structure from the server and is
// open, nothing is created and no step runs.
#include "app/datamodule/dm.h"

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "foundation/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/testsupport/scoped_environment.h"

namespace {

using mariadb_test::Server;

TEST(TdmOpenMySQL, ReadsEveryStructureCreatesNothingAndOpensEveryTable)
{
    REQUIRE_MARIADB_SERVER();
    std::string script;
    for (const schema::TableDesc& table : schema::Tables())
        script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" + schema::MariaDbCreateText(table) + ";\n";
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    QStringList progress;
    int administratorSessions = 0;
    module.OpenHooks.OnOpenProgress = [&](const QString& text) { progress << text; };
    module.OpenHooks.StartAdministratorSession = [&] { ++administratorSessions; };
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.Zentv->GetConnected()) << module.Zentv->LastError;
    ASSERT_TRUE(module.OpenTables());

    for (TVelmDBTable* table : module.ZentvTables()) {
        SCOPED_TRACE(table->GetTableName());
        const schema::TableDesc* desc = schema::FindTable(table->GetTableName());
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(table->Kind(), dbkMySQL);
        EXPECT_EQ(table->FieldCount(), int(schema::FinalColumns(*desc).size()));
        EXPECT_TRUE(table->GetActive());
    }
    EXPECT_EQ(progress.size(), 1 + 34 + 1 + 33 + 1 + 13 + 2);
    EXPECT_FALSE(progress.join("|").contains("Converting"));
    EXPECT_TRUE(module.DatabaseOpen);
    EXPECT_EQ(administratorSessions, 1);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                             std::string(MariaDbTestServer::kDatabase) + "'"),
              "34");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}

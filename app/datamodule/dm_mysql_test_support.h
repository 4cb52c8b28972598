// What the data module's MariaDB tests share: every table of the schema made
// afresh on the shared test server (mariadb_test_server.h), as a database of
// the current structure version (FreshSchemaScript).
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "testing/support/scoped_environment.h"

#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>

inline std::string FreshSchemaScript()
{
    std::string script;
    for (const schema::TableDesc& table : schema::Tables())
        script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" + schema::MariaDbCreateText(table) + ";\n";
    return script + "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
}

// The fresh schema on the shared server, then the statements of Rows.
inline bool FreshServerSchema(const std::string& Rows = {})
{
    return mariadb_test::Server().Sql(FreshSchemaScript() + Rows).exitCode == 0;
}

// The remote open command's connection values for the test server.
inline Tdm::TRemoteDatabase TestServerConnection()
{
    Tdm::TRemoteDatabase connection;
    connection.Host = "127.0.0.1";
    connection.Port = mariadb_test::Server().Port();
    connection.DatabaseName = MariaDbTestServer::kDatabase;
    connection.User = MariaDbTestServer::kUser;
    connection.Password.Assign(MariaDbTestServer::kPassword);
    return connection;
}

// A data module on that fresh schema, connected as the test user with its
// tables open, and settings in a private folder. Fixtures add their own steps
// after calling SetUp (which may have skipped the test: check IsSkipped()).
class TdmMySQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MARIADB_SERVER();
        ASSERT_TRUE(FreshServerSchema());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        module = std::make_unique<Tdm>();
        mariadb_test::ConnectAsTestUser(*module->Zentv);
        ASSERT_TRUE(module->OpenTables());
    }
    void TearDown() override
    {
        if (module && module->Connected())
            module->Zentv->SetConnected(false);
        module.reset();
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
};

// Runs scenario on a data module over a fresh local template and on one
// over the fresh server schema, each with its settings in a private folder
// (prepare may add to each module's environment), for tests that compare
// what the two engines give. ansiQuotes: the server runs the scenario in
// ANSI_QUOTES mode, as some installations do; the mode is put back however
// the scenario ends, so the tests after it see the server as it was.
inline void RunOnBothEngines(const std::function<QStringList(Tdm&)>& scenario, QStringList& local,
                             QStringList& server, bool ansiQuotes = false,
                             const std::function<void(ScopedEnvironment&, const QString&)>& prepare = {})
{
    {
        QTemporaryDir dir;
        ScopedEnvironment environment;
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        if (prepare)
            prepare(environment, dir.path());
        const std::string file = (dir.path() + "/local.zt3").toStdString();
        schema::WriteTemplate(file);
        Tdm module;
        module.Zentv->UseLocalEngine("Zentv");
        module.Zentv->SetDatabaseFileName(file);
        module.Zentv->SetConnected(true);
        ASSERT_TRUE(module.OpenTables());
        local = scenario(module);
    }
    ASSERT_TRUE(FreshServerSchema());
    struct QuotesMode {
        bool on;
        ~QuotesMode()
        {
            if (on)
                mariadb_test::Server().Sql("SET GLOBAL sql_mode = REPLACE(@@GLOBAL.sql_mode, 'ANSI_QUOTES', '');");
        }
    } quotes{ansiQuotes};
    if (ansiQuotes) {
        ASSERT_EQ(mariadb_test::Server().Sql("SET GLOBAL sql_mode = CONCAT(@@GLOBAL.sql_mode, ',ANSI_QUOTES');").exitCode, 0);
    }
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    if (prepare)
        prepare(environment, dir.path());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    server = scenario(module);
}

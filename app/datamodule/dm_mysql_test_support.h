// What the data module's MariaDB tests share: every table of the schema made
// afresh on the shared test server (mariadb_test_server.h), as a database of
// the current structure version.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

inline bool FreshServerSchema()
{
    std::string script;
    for (const schema::TableDesc& table : schema::Tables())
        script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" + schema::MariaDbCreateText(table) + ";\n";
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
    return mariadb_test::Server().Sql(script).exitCode == 0;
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

// What the data module's MariaDB tests share: every table of the schema made
// afresh on the shared test server (mariadb_test_server.h), as a database of
// the current structure version.
#pragma once

#include "data/front/mariadb_test_environment.h"
#include "data/schema/schema.h"

#include <string>

inline bool FreshServerSchema()
{
    std::string script;
    for (const schema::TableDesc& table : schema::Tables())
        script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" + schema::MariaDbCreateText(table) + ";\n";
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
    return mariadb_test::Server().Sql(script).exitCode == 0;
}

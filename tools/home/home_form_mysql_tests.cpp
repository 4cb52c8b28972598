// The home window on a database of the MariaDB test server (label mysql):
// the header names the database with the server's host and port, and the
// administrator signs in through the panel.
#include "tools/home/home_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/users/password_forms.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

TEST(HomeWindowMySQL, TheHeaderNamesTheServerAndTheAdministratorSignsIn)
{
    REQUIRE_MARIADB_SERVER();
    const std::string hashed = users::HashPasswordWith(ruv::TSecretText("s3cret"), std::string(16, '\x05'), 1000);
    std::string script = FreshSchemaScript();
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');\n"
              "INSERT INTO Resources (Username, Password, Status, Caption, ResourceID) VALUES "
              "('boss', '" + hashed + "', 1, 'Boss', 'R-1');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    THomeForm::KeyringAnswers() = [](QString&) { return false; };
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_FALSE(module.SignedIn());

    THomeForm home;
    home.resize(900, 600);
    home.show();
    QApplication::processEvents();
    home.RefreshHomePage();
    EXPECT_EQ(home.LabelDBName()->text().toStdString(),
              std::string(MariaDbTestServer::kDatabase) + " on 127.0.0.1:" + std::to_string(Server().Port()));
    EXPECT_TRUE(home.SectionAccessPanel()->isVisible());
    home.sapUserName()->setText("boss");
    home.sapPassword()->setText("s3cret");
    home.sapOK()->click();
    EXPECT_TRUE(module.SignedIn());
    EXPECT_EQ(module.UserCaption(), "Boss");
    EXPECT_FALSE(home.SectionAccessPanel()->isVisible());
    EXPECT_TRUE(home.Label9()->text().startsWith("Signed in since "));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    // The data module's lookup caches live in the engine's memory database,
    // also for a database on a server.
    ruv::StartDatabaseEngine();
    const int status = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return status;
}

// The home window on a database of the MariaDB test server (label mysql):
// the header names the database with the server's host and port, and the
// administrator signs in through the panel.
#include "tools/home/home_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/users/password_forms.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"
#include "sections/calendar/data/calendar_data.h"
#include "tools/home/home_fixture.h"
#include "tools/home/home_panels.h"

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

// The fixture's rows on the server give the same cards as in a local file:
// every panel kind, the boss signed in, titles and line texts compared.
TEST(HomeWindowMySQL, TheDashboardsCardsAreTheSameOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    SetTestClock(home_fixture::kNow);
    const auto scenario = [](Tdm& Module) {
        InstallCalendarData(Module);
        home_fixture::WriteRows(*Module.Zentv);
        home_fixture::PostAppointments(Module);
        Module.EndUserSession();
        EXPECT_TRUE(Module.SignIn(QStringLiteral("boss"), QStringLiteral("pw")));
        Module.DatabaseState.PanelBlocks = QStringLiteral("abcdefghijklmnopqruvwACBD");
        Module.DatabaseState.NumOfLastItemsOnHomePage = 10;
        Module.DatabaseState.Home_TaskFilterProps.StartDate = 0;
        Module.DatabaseState.Home_TaskFilterProps.DueDate = 15;
        Module.DatabaseState.Home_TaskFilterProps.StatusClosed = true;
        QStringList lines;
        for (const home::THomeCard& card : home::BuildDashboard(THomeForm::DashboardContext(Module))) {
            lines << QStringLiteral("card ") + card.Title;
            for (const home::THomeLine& line : card.Lines)
                lines << QString::number(line.Kind) + QLatin1Char(' ') + line.Text + (line.Red ? " red" : "");
        }
        Module.EndUserSession();
        return lines;
    };
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    ClearTestClock();
    EXPECT_EQ(server.join('\n').toStdString(), local.join('\n').toStdString());
    EXPECT_TRUE(server.contains("card 2 Appointments Due ")) << server.join('\n').toStdString();
    EXPECT_TRUE(server.contains("card 5 Last Added Mailer Messages"));
    EXPECT_TRUE(server.contains("card 2 Flagged Contacts"));
    EXPECT_TRUE(server.contains("1 Pay invoice"));
}

}  // namespace

// The data module's lookup caches live in the engine's memory database,
// also for a database on a server: the start runs the engine throughout.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

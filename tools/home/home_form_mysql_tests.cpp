// The home window on a database of the MariaDB test server (label mysql):
// the header names the database with the server's host and port, and the
// administrator signs in through the panel; the home page customisation
// stores the same choices and flag marks on both engines.
#include "tools/home/home_form.h"

#include "tools/home/custom_home_page_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/users/password_forms.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/calendar/data/calendar_data.h"
#include "tools/home/home_fixture.h"
#include "tools/home/home_panels.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// The administrator's row goes into the server before the data module connects, so the first open
// already meets a database that wants a sign-in. The same plain password is hashed here and typed
// into the panel later.
TEST(HomeWindowMySQL, TheHeaderNamesTheServerAndTheAdministratorSignsIn)
{
    REQUIRE_MARIADB_SERVER();
    const std::string hashed = users::HashPasswordWith(ruv::TSecretText("s3cret"), std::string(16, '\x05'), 1000);
    std::string script = FreshSchemaScript();
    // The dbmode row is what makes the sign-in necessary. Without it the check below that nobody
    // is signed in after opening would lose its ground.
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');\n"
              "INSERT INTO Resources (Username, Password, Status, Caption, ResourceID) VALUES "
              "('boss', '" + hashed + "', 1, 'Boss', 'R-1');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Set before the data module and the window are made, so that both see the temporary folder
    // from the start. Locals are destroyed in reverse order, so the folder outlives everything
    // that may use it.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    // A flat no without a reason keeps the test independent of whatever keyring the machine has.
    THomeForm::KeyringAnswers() = [](QString&) { return false; };
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    // Precondition for the rest: with a user already signed in, the panel would not be visible and
    // the click would prove nothing.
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
    // Only the fixed start is compared, since the rest depends on the moment of signing in.
    EXPECT_TRUE(home.Label9()->text().startsWith("Signed in since "));
}

// The fixture's rows on the server give the same cards as in a local file:
// every panel kind, the boss signed in, titles and line texts compared.
TEST(HomeWindowMySQL, TheDashboardsCardsAreTheSameOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    // The clock stands still over both runs. Cards that depend on today's date could otherwise
    // differ between the engines merely because time passed.
    SetTestClock(home_fixture::kNow);
    // Runs once for each engine and returns its result as plain lines, so the two runs can be
    // compared without looking into cards or tables.
    const auto scenario = [](Tdm& Module) {
        InstallCalendarData(Module);
        home_fixture::WriteRows(*Module.Zentv);
        home_fixture::PostAppointments(Module);
        // The rows are written in whatever session the module came with; ending it makes the boss
        // the user the cards are built for.
        Module.EndUserSession();
        EXPECT_TRUE(Module.SignIn(QStringLiteral("boss"), QStringLiteral("pw")));
        // Each letter picks one panel. The last test shows the principle on a small scale, where
        // "cbn" gives three cards in that order.
        Module.DatabaseState.PanelBlocks = QStringLiteral("abcdefghijklmnopqruvwACBD");
        Module.DatabaseState.NumOfLastItemsOnHomePage = 10;
        // The filter is set outright rather than left to defaults, so both runs ask for the same
        // tasks.
        Module.DatabaseState.Home_TaskFilterProps.StartDate = 0;
        Module.DatabaseState.Home_TaskFilterProps.DueDate = 15;
        Module.DatabaseState.Home_TaskFilterProps.StatusClosed = true;
        QStringList lines;
        // A card becomes one title line followed by its own lines, each led by its kind: a line of
        // kind 1 with the text "Pay invoice" gives "1 Pay invoice", and a red one has " red" at
        // its end.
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
    // Joined into one string so that a difference is reported with both full listings.
    EXPECT_EQ(server.join('\n').toStdString(), local.join('\n').toStdString());
    // Two empty listings would also be equal, so these checks pin some titles and one line that
    // the fixture's rows must produce.
    EXPECT_TRUE(server.contains("card 2 Appointments Due ")) << server.join('\n').toStdString();
    EXPECT_TRUE(server.contains("card 5 Last Added Mailer Messages"));
    EXPECT_TRUE(server.contains("card 2 Flagged Contacts"));
    EXPECT_TRUE(server.contains("1 Pay invoice"));
}

// The dialog's choices through OK, the state saved and read back and the
// flag markers' home page marks, on a local file and on the server alike;
// the panels then built in the chosen order.
TEST(HomeWindowMySQL, TheCustomisedHomePageIsKeptOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    SetTestClock(home_fixture::kNow);
    const auto scenario = [](Tdm& Module) {
        InstallCalendarData(Module);
        home_fixture::WriteRows(*Module.Zentv);
        Module.EndUserSession();
        EXPECT_TRUE(Module.SignIn(QStringLiteral("boss"), QStringLiteral("pw")));
        InstallHomePageCustomization(Module);
        // The state's section: the local file's name, or the server's database.
        Module.SetMainDatabase(QString::fromStdString(Module.Zentv->GetDatabaseFileName()),
                               QString::fromStdString(Module.Zentv->DatabaseName()));
        Module.DatabaseState.Home_TaskFilterProps.StartDate = 0;
        Module.DatabaseState.Home_TaskFilterProps.DueDate = 6;
        QStringList lines;
        {
            // The dialog lives in a block of its own and is gone before the state is saved,
            // replaced and loaded.
            TCustomHomePageForm form;
            form.TeCheckBox2->setChecked(false);
            // The item has to exist under exactly this caption: first() on an empty result is not
            // allowed, so renaming a caption in the dialog means changing it here too.
            form.vstLastAdded->findItems(QStringLiteral("Contacts"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
            form.vstFlaggedData->findItems(QStringLiteral("Tasks"), Qt::MatchExactly).first()->setCheckState(Qt::Checked);
            // Both clicks below work on this row. The outcome is checked as "cbn", whose first
            // letter belongs to the Last Added Contacts card.
            form.vstPanels->setCurrentRow(2);
            form.velmButton1Click();
            form.velmButton1Click();
            // The items follow the markers' positions: item 0 is Urgent and item 1 is Quiet, which
            // the query below lists as "flag Urgent 0" and "flag Quiet 1".
            form.vstFlags->item(0)->setCheckState(Qt::Unchecked);
            form.vstFlags->item(1)->setCheckState(Qt::Checked);
            form.speDataColumns->setValue(3);
            form.cbHideHomePanelsIfZeroItems->setChecked(true);
            EXPECT_TRUE(form.TeButton1Click());
        }
        Module.SaveDatabaseState(Module.DatabaseFileName());
        // Wiping the state between saving and loading proves that the values checked next come
        // from storage and were not just left in memory.
        Module.DatabaseState = TDatabaseStateOptions{};
        Module.LoadDatabaseState(Module.DatabaseFileName());
        const TDatabaseStateOptions& state = Module.DatabaseState;
        // An empty file name marks the run on the server. This first line is the one meant to
        // differ between the engines, which is why the comparison below starts at the second.
        lines << QStringLiteral("section ") + (Module.DatabaseFileName().isEmpty() ? "database name" : "file name")
              << QStringLiteral("blocks ") + state.PanelBlocks
              << QStringLiteral("columns %1 hide %2").arg(state.HomePanelsDataColumns).arg(state.HideHomePanelsIfZeroItems);
        // The marks are read straight from the table, so the check does not lean on anything the
        // dialog or the module may hold in memory.
        TVelmDBQuery flags(Module.Zentv.get());
        flags.GetSQL()->SetText("SELECT Name, ShowOnHomePage FROM FlagMarkers ORDER BY Position");
        flags.Open();
        for (flags.First(); !flags.GetEof(); flags.Next())
            lines << QStringLiteral("flag %1 %2").arg(flags.GetAsWideString("Name")).arg(flags.GetAsInteger("ShowOnHomePage"));
        flags.Close();
        // Set again because the state was replaced above; the cards then do not depend on whether
        // the filter is part of what is saved.
        Module.DatabaseState.Home_TaskFilterProps.StartDate = 0;
        Module.DatabaseState.Home_TaskFilterProps.DueDate = 6;
        for (const home::THomeCard& card : home::BuildDashboard(THomeForm::DashboardContext(Module)))
            lines << QStringLiteral("card ") + card.Title;
        Module.EndUserSession();
        return lines;
    };
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    ClearTestClock();
    EXPECT_EQ(local.value(0), "section file name");
    EXPECT_EQ(server.value(0), "section database name");
    EXPECT_EQ(server.mid(1).join('\n').toStdString(), local.mid(1).join('\n').toStdString());
    // Four lines after the section: the blocks, the columns and one for each of the two flags.
    EXPECT_EQ(server.mid(1, 4).join('\n').toStdString(), "blocks cbn\ncolumns 3 hide 1\nflag Urgent 0\nflag Quiet 1");
    // One section line, blocks, columns, two flags and three cards make 8. The size is asserted
    // first because value() gives an empty string for an index out of range.
    ASSERT_EQ(server.size(), 8) << server.join('\n').toStdString();
    // Compared from the end because a title can have a count in front, as in "2 Flagged Contacts".
    EXPECT_TRUE(server.value(5).endsWith("Last Added Contacts")) << server.join('\n').toStdString();
    EXPECT_TRUE(server.value(6).endsWith("Tasks Due"));
    EXPECT_TRUE(server.value(7).endsWith("Flagged Tasks"));
}

}  // namespace

// The data module's lookup caches live in the engine's memory database,
// also for a database on a server: the start runs the engine throughout.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

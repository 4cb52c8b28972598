// The home window through the program: the MiniBar's home section opens the
// real window, which without a database shows the welcome page and an empty
// database name; its sign-in panel is not offered.
#include "program/drive/drive_test_support.h"

#include "app/users/password_forms.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "testing/support/python_reference.h"
#include "data/front/velm_db.h"
#include "tools/home/home_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveHome, WithoutADatabaseTheHomeSectionShowsTheWelcomePage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "section 0\nwait 50\nhome\nhome signin boss secret\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("HOME "),
              (QStringList{"HOME content=welcome db= since=", "HOME content=welcome db= since="}));
    // Nobody signs in without a database, and nothing is said.
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").join('\n').contains("Are you sure you want to completely exit"));
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").size(), 1) << run.Lines.join('\n').toStdString();
}

// A database whose one administrator must sign in, handed to the program:
// the home window offers the sign-in panel, refuses a wrong pair and signs
// the right one in, after which the sections open.
TEST(DriveHome, TheSignInPanelOfAHandedOverDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = (dir.path() + "/office.zt3").toStdString();
    ruv::StartDatabaseEngine();
    schema::WriteTemplate(file);
    ruv::StopDatabaseEngine();
    const std::string sql =
        "INSERT INTO Resources (Username, Password, Status, Caption, ResourceID) VALUES ('boss', '"
        + users::HashPasswordWith(ruv::TSecretText("s3cret"), std::string(16, '\x33'), 1000)
        + "', 1, 'Boss', 'R-Boss'); INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');";
    ASSERT_EQ(RunProgram({ZT_ZTSQL, "-c", sql, file}).exitCode, 0);

    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "home\nhome signin boss wrong\nstate\nhome signin boss s3cret\nstate\n"
                                   "section 2\n",
                                   {QString::fromStdString(file)});
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList home = run.LinesStartingWith("HOME ");
    ASSERT_EQ(home.size(), 3) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(home[0], "HOME content=signin db=office since=");
    EXPECT_EQ(home[1], "HOME content=signin db=office since=");
    EXPECT_TRUE(home[2].startsWith("HOME content=user db=office since=Signed in since ")) << home[2].toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").join('\n').contains(
        "The user name or password you have entered is not recognized."));
    const QStringList states = run.LinesStartingWith("STATE ");
    ASSERT_EQ(states.size(), 2);
    EXPECT_TRUE(states[0].contains("signedin=0"));
    EXPECT_TRUE(states[1].contains("signedin=1") && states[1].endsWith("user=Boss")) << states[1].toStdString();
    EXPECT_EQ(run.LinesStartingWith("SECTION "), QStringList{"SECTION current=2 window=TContactsForm"});
}

// The signed-in user's dashboard through the program over the home tests'
// rows: the tasks due today show on their card, a card's link opens its
// section, the cards collapse and expand, and the summary prints to a PDF
// file of one page.
TEST(DriveHome, TheDashboardsCardsTheirLinksAndThePrintedSummary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = (dir.path() + "/office.zt3").toStdString();
    ruv::StartDatabaseEngine();
    schema::WriteTemplate(file);
    {
        TVelmDB db("HomeRows");
        db.UseLocalEngine("HomeRows");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        home_fixture::WriteRows(db);
        db.SetConnected(false);
    }
    ruv::StopDatabaseEngine();
    const QString pdf = dir.path() + "/summary.pdf";
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "clock 2031-03-14 09:00\nsection 0\nwait 50\nhome\nhome cards\nhome collapse\n"
                                   "home expand\nhome print " + pdf + "\nhome click 2 Write report\nstate\n",
                                   {QString::fromStdString(file)});
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("CARD "), (QStringList{"CARD 1 No Appointments Due", "CARD 2 2 Tasks Due"}))
        << run.Lines.join('\n').toStdString();
    const QString lines = run.LinesStartingWith("LINE ").join('\n');
    EXPECT_TRUE(lines.contains("LINE 1 Write report | task://")) << lines.toStdString();
    EXPECT_TRUE(lines.contains("LINE 1 Ann's task | task://"));
    EXPECT_TRUE(lines.contains("LINE 0 There are no appointments due."));
    EXPECT_EQ(run.LinesStartingWith("HOME printed="), QStringList{"HOME printed=1"});
    const std::string info = RunProgram({"pdfinfo", pdf.toStdString()}).output;
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_TRUE(run.LinesStartingWith("STATE ").join('\n').contains("section=3")) << run.Lines.join('\n').toStdString();
}

}  // namespace

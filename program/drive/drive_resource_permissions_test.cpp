// A resource made a sign-in user through the driver, as a new user does
// it: on a new database a person gets "DB Administrator", a user name and a
// password and is saved; the next start asks for sign-in, which takes that
// pair and no other; signed in, the administrator makes a manager with
// rights and a folder, sees them in the lists, and then deletes and moves
// resources from the resources window. Rows and dbBoss read with ztsql.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString allLines(const TDriveRun& Run) { return Run.Lines.join(u'\n') + u'\n' + Run.ErrorOutput; }

TEST(DriveResourcePermissions, AnAdministratorSavedInTheEditorSignsInAtTheNextStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home", file = dir.path() + "/team.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun first = RunDrive(home,
                                     CreateDatabaseScript(dir.path() + "/team") +
                                         "section 13\nresource new\neditor set edName Ann Admin\neditor page 7\n"
                                         "editor access admin\neditor set edUsername ann\n"
                                         "editor set edPassword Ann's pass 1\neditor save\nresources list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << allLines(first).toStdString();
    const QStringList saved = first.LinesStartingWith("EDITOR saved ");
    ASSERT_EQ(saved.size(), 1) << allLines(first).toStdString();
    const QString admin = saved[0].mid(13);
    const QStringList listed = first.LinesStartingWith("RESOURCES folder=");
    ASSERT_EQ(listed.size(), 1);
    const QString folder = listed[0].section(u' ', 1, 1).mid(7);
    const std::string rows = DriveSql(file, "SELECT Status, Username, `Password` FROM Resources");
    EXPECT_EQ(rows.rfind("Status\tUsername\tPassword\n1\tann\tpbkdf2-sha256$", 0), 0u) << rows;
    EXPECT_EQ(rows.find("Ann's pass"), std::string::npos);
    const std::string boss = DriveSql(file, "SELECT MsgId, WStringValue01 FROM dbBoss WHERE MsgId = 'dbmode'");
    EXPECT_NE(boss.find("dbmode\tsignin"), std::string::npos) << boss;

    // The next start asks for sign-in; only the saved pair signs in. The
    // administrator then makes a manager with two rights and a folder.
    const TDriveRun second =
        RunDrive(home,
                 "state\nsignin ann wrong\nsignin ann Ann's pass 1\nstate\nsection 13\nresource new\n"
                 "editor set edName Bob Manager\neditor page 7\neditor access manager\neditor set edUsername bob\n"
                 "editor set edPassword bob pw\neditor right 12 on\neditor right 26 on\n"
                 "editor assign-folder Resources " + folder + "\neditor permissions\n"
                 "screenshot resource-editor-drive-permissions\neditor save\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << allLines(second).toStdString();
    const QStringList states = second.LinesStartingWith("STATE ");
    ASSERT_EQ(states.size(), 2);
    EXPECT_TRUE(states[0].contains("signedin=0")) << states[0].toStdString();
    EXPECT_TRUE(states[1].contains("signedin=1")) << states[1].toStdString();
    EXPECT_TRUE(states[1].contains("user=Ann Admin")) << states[1].toStdString();
    EXPECT_EQ(second.LinesStartingWith("SIGNIN "), (QStringList{"SIGNIN refused", "SIGNIN ok"}));
    const QStringList rights = second.LinesStartingWith("RIGHT ");
    EXPECT_EQ(rights.size(), 107);
    EXPECT_TRUE(rights.contains("RIGHT 12 on"));
    EXPECT_TRUE(rights.contains("RIGHT 26 on"));
    EXPECT_TRUE(rights.contains("RIGHT 27 off"));
    EXPECT_EQ(second.LinesStartingWith("FOLDER "), QStringList{"FOLDER Resources\tGeneral\t" + folder});
    EXPECT_TRUE(second.Lines.contains("CALENDAR Bob Manager on") || second.LinesStartingWith("CALENDAR ").isEmpty());
    ASSERT_EQ(second.LinesStartingWith("EDITOR saved ").size(), 1) << allLines(second).toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Caption, Status, Username FROM Resources ORDER BY id"),
              "Caption\tStatus\tUsername\nAnn Admin\t1\tann\nBob Manager\t2\tbob\n");

    // Signed in again: the only administrator cannot be deleted; the
    // manager can be moved and then deleted.
    const TDriveRun third = RunDrive(home,
                                     "signin ann Ann's pass 1\nsection 13\nresources view list\nresources select " +
                                         admin + "\nresources delete\nresources add-folder Away\n"
                                         "resources select-folder Resources/General\nresources list\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << allLines(third).toStdString();
    EXPECT_TRUE(third.Lines.contains(
        "DIALOG: Velm Zentavo  - Error|This resource is the only DB Administrator of this database and cannot be "
        "removed or changed. Make another resource a DB Administrator first."))
        << allLines(third).toStdString();
    EXPECT_EQ(third.LinesStartingWith("RESOURCES deleted="), QStringList{"RESOURCES deleted=0"});
    const QStringList away = third.LinesStartingWith("FOLDER ");
    ASSERT_EQ(away.size(), 1) << allLines(third).toStdString();
    const QString awayId = away[0].mid(7);
    const QStringList entries = third.LinesStartingWith("ENTRY ");
    ASSERT_EQ(entries.size(), 2) << allLines(third).toStdString();
    QString bob;
    for (const QString& entry : entries)
        if (entry.contains("Bob Manager"))
            bob = entry.section(u' ', 1, 1).section(u'\t', 0, 0);
    ASSERT_FALSE(bob.isEmpty());

    const TDriveRun fourth =
        RunDrive(home,
                 "signin ann Ann's pass 1\nsection 13\nresources view list\nresources select-folder Resources/General\n"
                 "resources select " + bob + "\nresources move " + awayId + "\nresources list\n"
                 "resources select-folder Resources/Away\nresources select " + bob +
                     "\nanswer 7\nanswer 6\nresources delete\nresources list\nquit\n",
                 {"-nosplash"});
    ASSERT_EQ(fourth.ExitCode, 0) << allLines(fourth).toStdString();
    EXPECT_EQ(fourth.LinesStartingWith("RESOURCES moved="), QStringList{"RESOURCES moved=1"});
    EXPECT_EQ(fourth.LinesStartingWith("RESOURCES deleted="), QStringList{"RESOURCES deleted=1"})
        << allLines(fourth).toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Caption FROM Resources"), "Caption\nAnn Admin\n");
}

}  // namespace

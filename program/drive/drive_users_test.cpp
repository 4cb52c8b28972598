// Signing in through the program run by the driver: without a database
// nobody signs in; opening a database gives the session its sign-in mode
// asks for (the administrator's without one, nobody until a user signs in
// with one, and the administrator's with a warning when no user is an
// administrator), read back with ztsql.
#include "program/drive/drive_test_support.h"

#include "app/users/password_forms.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string Ztsql(const QString& file, const std::string& sql)
{
    const ProgramResult result = RunProgram({ZT_BINARY_DIR "/devtools/ztsql", "-c", sql, file.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << sql;
    return result.output;
}

TEST(DriveUsers, NobodySignsInWithoutADatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "signin Administrator secret words\nsignin\nstate\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SIGNIN "), (QStringList{"SIGNIN refused", "SIGNIN refused"}));
    EXPECT_EQ(run.LinesStartingWith("STATE "),
              QStringList{"STATE database= connected=0 open=0 signedin=0 section=0 user="});
}

TEST(DriveUsers, OpeningSettlesTheSessionBySignInMode)
{
    const std::string boss = users::HashPasswordWith(ruv::TSecretText("b0ss pass"), std::string(16, '\x33'), 1000);
    const std::string warning = "DIALOG: Velm Zentavo  - Warning|This database required signing in, but none of its "
                                "users is an administrator. Signing in has been switched off.";
    const struct {
        const char* name;
        std::string sql;  // run on the copy of the template before the program opens it
        QString script;   // after the open
        QStringList signIns;
        QStringList dialogs;
        QString signedIn;  // "signedin=.. section=.. user=.." of the last state
        std::string boss;  // "dbau", "dbap" and "dbmode" afterwards, as ztsql prints them
    } cases[] = {
        {"no dbmode", "", "state\n", {}, {}, "signedin=1 section=0 user=Administrator",
         "WStringValue01\nWStringValue01\nWStringValue01\n"},
        {"sign-in with an administrator",
         "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');"
         "INSERT INTO Resources (Username, Password, Status, Caption) VALUES ('boss', '" + boss + "', 1, 'The Boss');",
         "state\nsignin boss wrong\nsignin boss b0ss pass\nstate\n", {"SIGNIN refused", "SIGNIN ok"}, {},
         "signedin=1 section=0 user=The Boss", "WStringValue01\nWStringValue01\nWStringValue01\nsignin\n"},
        {"sign-in without an administrator",
         "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');"
         "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbau', 'gone');"
         "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbap', '" + boss + "');"
         "INSERT INTO Resources (Username, Password, Status, Caption) VALUES ('clerk', '" + boss + "', 3, 'Clerk');",
         "state\nsignin gone b0ss pass\n", {"SIGNIN refused"}, {QString::fromStdString(warning)},
         "signedin=1 section=0 user=Administrator", "WStringValue01\n\nWStringValue01\n\nWStringValue01\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + "/office.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file));
        if (!c.sql.empty())
            Ztsql(file, c.sql);
        const TDriveRun run = RunDrive(dir.path() + "/home", "file " + file + "\naction actOpenDatabase\n" + c.script + "quit\n");
        EXPECT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString();
        EXPECT_EQ(run.LinesStartingWith("SIGNIN "), c.signIns);
        // The exit question of "quit" aside.
        QStringList dialogs = run.LinesStartingWith("DIALOG: ");
        dialogs.removeAll("DIALOG: Velm Zentavo  - Confirmation|Are you sure you want to completely exit Zentavo");
        EXPECT_EQ(dialogs, c.dialogs);
        const QStringList states = run.LinesStartingWith("STATE ");
        ASSERT_FALSE(states.isEmpty()) << run.Lines.join('\n').toStdString();
        EXPECT_TRUE(states.last().endsWith(c.signedIn)) << states.last().toStdString();
        if (c.signIns.size() == 2) {  // nobody is signed in before the user signs in
            EXPECT_TRUE(states.first().endsWith("signedin=0 section=0 user=")) << states.first().toStdString(); }
        std::string values;
        for (const char* key : {"dbau", "dbap", "dbmode"})
            values += Ztsql(file, std::string("SELECT WStringValue01 FROM dbBoss WHERE MsgId = '") + key + "'");
        EXPECT_EQ(values, c.boss);
    }
}

}  // namespace

// The scripted driver run as the program it is: its commands, the printed
// dialogs, the program's arguments after the script and its failures.
#include "program/drive/drive_test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test runs the driver as a separate process, through RunDrive or, in the last test, a bare
// QProcess, and judges it from outside by exit code, output and the files it leaves. The fixture
// is built anew for each test, so tests share no home directory, and the directory is removed with
// it.
class DriveTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no driver starts with
    // an unusable home path.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString home() const { return dir_.path(); }
    QTemporaryDir dir_;
};

TEST_F(DriveTest, ReportsTheStateWithoutDatabaseAndEndsAtQuit)
{
    // The script asks for the state on both sides of quit, so a second STATE line would break the
    // list comparison below.
    const TDriveRun run = RunDrive(home(), "# a comment\n\nstate\nwait 10\nquit\nstate\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    // Nothing after quit runs.
    EXPECT_EQ(run.LinesStartingWith("STATE "),
              QStringList{"STATE database= connected=0 open=0 signedin=0 section=0 user="});
    EXPECT_TRUE(QFile::exists(home() + "/ZentavoSettings.ini"));
}

TEST_F(DriveTest, PrintsTheDialogsOfTheStartAndHandsTheArgumentsAfterTheScriptToTheProgram)
{
    // "-compose" asks for an open database.
    const TDriveRun run = RunDrive(home(), "state\n", {"-compose", "a@b.example"});
    EXPECT_EQ(run.ExitCode, 0);
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    // The second is the MiniBar's exit check as the run ends.
    ASSERT_EQ(dialogs.size(), 2) << run.Lines.join('\n').toStdString();
    // Indexing is in range here because the ASSERT_EQ above leaves the test on any other count.
    EXPECT_EQ(dialogs[0], "DIALOG: Velm Zentavo  - Error|In order to send, compose or receive messages, you need to "
                          "have a database open, signed in and available.");
    EXPECT_EQ(dialogs[1], "DIALOG: Velm Zentavo  - Confirmation|Are you sure you want to completely exit Zentavo");
}

TEST_F(DriveTest, ActionsAreFoundUpdatedAndTriggered)
{
    const TDriveRun run = RunDrive(home(), "action ClearDatabaseHistory\naction actNoSuchThing\n");
    EXPECT_EQ(run.ExitCode, 0);
    // A missing action is only reported and the run still exits with 0, whereas an unknown command
    // ends it with 2.
    EXPECT_EQ(run.LinesStartingWith("ACTION "),
              (QStringList{"ACTION ClearDatabaseHistory enabled", "ACTION actNoSuchThing missing"}));
}

TEST_F(DriveTest, ScreenshotWritesTheActiveWindowIntoTheChosenFolder)
{
    QProcessEnvironment environment;
    environment.insert("ZENTAVO_SCREENSHOTS", home() + "/shots");
    const TDriveRun run = RunDrive(home(), "screenshot minibar\n", {}, environment);
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT "), QStringList{"SCREENSHOT " + home() + "/shots/minibar.png"});
    // An image that fails to load is null and has width 0, so the width check also catches a
    // missing or unreadable file.
    const QImage image(home() + "/shots/minibar.png");
    EXPECT_GT(image.width(), 100);
}

TEST_F(DriveTest, BadScriptsEndTheRunWithAnError)
{
    struct Case {
        const char* script;
        const char* error;
    } cases[] = {
        {"state\nfrobnicate now\nstate\n", "ERROR: unknown command \"frobnicate\""},
        {"wait soon\n", "ERROR: wait needs milliseconds, not \"soon\""},
        {"answer yes\n", "ERROR: answer needs a button slot, not \"yes\""},
        {"screenshot ../x\n", "ERROR: screenshot needs a plain name, not \"../x\""},
    };
    // All cases run in the same home, so files left by one run are there for the next.
    for (const Case& c : cases) {
        const TDriveRun run = RunDrive(home(), c.script);
        EXPECT_EQ(run.ExitCode, 2) << c.script;
        EXPECT_EQ(run.LinesStartingWith("ERROR: "), QStringList{c.error}) << c.script;
        // The first script may print one state before its bad line, but a second would mean the
        // run went on after the error. The other scripts print none.
        EXPECT_LE(run.LinesStartingWith("STATE ").size(), 1) << c.script;
    }
}

TEST_F(DriveTest, RefusesToRunWithoutPrivateHome)
{
    QProcess process;
    // The rest of the environment is kept, and the variable is removed explicitly because the
    // shell running the tests may have set it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("ZENTAVO_HOME");
    process.setProcessEnvironment(environment);
    process.start(ZT_BINARY_DIR "/devtools/zentavo_drive", {"-"});
    ASSERT_TRUE(process.waitForStarted());
    // This ends the child's standard input, so a read from it cannot block until the wait below
    // times out.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_TRUE(process.readAllStandardError().contains("ZENTAVO_HOME"));
}

} // namespace

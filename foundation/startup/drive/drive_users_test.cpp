// The driver's sign-in command run through the program: without a database
// nobody signs in and the state names no user.
#include "foundation/startup/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

}  // namespace

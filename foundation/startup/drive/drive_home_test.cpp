// The home window through the program: the MiniBar's home section opens the
// real window, which without a database shows the welcome page and an empty
// database name; its sign-in panel is not offered.
#include "foundation/startup/drive/drive_test_support.h"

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

}  // namespace

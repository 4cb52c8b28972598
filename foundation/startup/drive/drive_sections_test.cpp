// The driver's section commands on the real program.
#include "foundation/startup/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs one script through RunDrive in a fresh temporary folder and checks the output by line
// prefix. Codes 2 and 21 both answer with section 0, windows then lists a single docked frame, and
// the run ends with exit code 2.
TEST(DriveSections, WithoutADatabaseEveryCodeShowsTheHomeFrameDocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "section 2\nsection 21\nwindows\nsection x\n");
    EXPECT_EQ(run.ExitCode, 2) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SECTION "),
              (QStringList{"SECTION current=0 window=TSectionFrame", "SECTION current=0 window=TSectionFrame"}));
    EXPECT_EQ(run.LinesStartingWith("WINDOW "), QStringList{"WINDOW code=0 class=TSectionFrame visible=1 docked"});
    EXPECT_EQ(run.LinesStartingWith("ERROR: "), QStringList{"ERROR: section needs a section code, not \"x\""});
}

} // namespace

// The driver's clock command: it sets and clears the program's test clock and
// refuses a time that names no moment.
#include "program/drive/drive_test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveClock, SetsTheTestClockAndGoesBackToTheRealOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "clock 2026-02-10 09:44:50\nclock 2026-02-10T09:45\nclock real\n");
    EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("CLOCK "),
              (QStringList{"CLOCK 2026-02-10T09:44:50", "CLOCK 2026-02-10T09:45", "CLOCK real"}));
}

TEST(DriveClock, RefusesATimeThatNamesNoMoment)
{
    for (const char* bad : {"2026-02-30 10:00", "2026-02-10 24:00", "2026-02-10", "tomorrow"}) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const TDriveRun run = RunDrive(dir.path(), QStringLiteral("clock %1\nstate\n").arg(bad));
        EXPECT_EQ(run.ExitCode, 2) << bad;
        EXPECT_EQ(run.LinesStartingWith("ERROR: ").size(), 1) << bad;
        EXPECT_TRUE(run.LinesStartingWith("STATE ").isEmpty()) << bad;
    }
}

}  // namespace

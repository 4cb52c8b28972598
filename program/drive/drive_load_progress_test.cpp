// A long load in a section window of the running program: its status bar
// shows the load once it has run 200 ms, and a key given meanwhile through a
// nested event loop waits for its end.
#include "program/drive/drive_test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveLoadProgress, TheStatusBarShowsTheLoadAndAKeyWaitsForItsEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "section 0\nloadcheck load-progress-home\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList checks = run.LinesStartingWith("LOADCHECK ");
    ASSERT_EQ(checks.size(), 1) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(checks[0].startsWith("LOADCHECK shown=1 text=Loading stand-in rows: ")) << checks[0].toStdString();
    EXPECT_TRUE(checks[0].endsWith(" rows read key=after")) << checks[0].toStdString();
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1);
    EXPECT_FALSE(QImage(shots[0].mid(11)).isNull());
}

}  // namespace

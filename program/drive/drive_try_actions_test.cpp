// Two things a user meets outside any single command: a second start (a
// database file opened from the file manager) while a section window's
// password dialog is open, which waits for the dialog instead of closing the
// window under it; and every command of the vault, bookmarks, resources,
// finance, mind maps, reports and mail windows run once on the sample
// database (questions answered by their first button, other dialogs
// cancelled), which must leave the program running.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kShippedSample = QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3");

QString transcript(const TDriveRun& Run) { return Run.Lines.join('\n') + '\n' + Run.ErrorOutput; }

TEST(DriveHandOver, ADatabaseHandedOverWhileTheVaultPasswordDialogIsOpenWaitsForIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString other = dir.path() + "/other.zt3";
    ASSERT_TRUE(QFile::copy(kShippedSample, other));
    // The vault of a new database offers a lock password; its first button
    // opens the password dialog, which stays open while the file comes in.
    const TDriveRun run = RunDrive(home,
                                   "passwordwindow keep\nfile " + dir.path() + "/new\naction actCreateDatabase\n"
                                   "section 11\nhandover " + other + "\nwait 600\nstate\nclosemodal\nwait 1000\nstate\n"
                                   "wait 2000\nstate\nwait 4000\nstate\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcript(run).toStdString();
    const QStringList states = run.LinesStartingWith("STATE ");
    ASSERT_EQ(states.size(), 4) << transcript(run).toStdString();
    EXPECT_TRUE(states[0].startsWith("STATE database=" + dir.path() + "/new.zt3 ")) << states[0].toStdString();
    EXPECT_EQ(run.LinesStartingWith("MODAL "), QStringList{"MODAL closed QDialog"});
    // Opening takes its time on a busy machine: the last look counts.
    EXPECT_TRUE(states[3].startsWith("STATE database=" + other + " ")) << states[3].toStdString();
}

// Quitting while the vault's first password dialog is still open ends the
// program normally: the window closes with its dialog.
TEST(DriveHandOver, QuittingWhileTheVaultPasswordDialogIsOpenEndsNormally)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun run = RunDrive(home,
                                   "passwordwindow keep\nfile " + dir.path() + "/new\naction actCreateDatabase\nsection 11\nwait 300\n"
                                   "state\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcript(run).toStdString();
    EXPECT_EQ(run.LinesStartingWith("STATE ").size(), 1) << transcript(run).toStdString();
    EXPECT_FALSE(run.ErrorOutput.contains("free()")) << run.ErrorOutput.toStdString();
}

TEST(DriveSweep, EveryCommandOfTheseSectionWindowsRunsOnceOnTheSampleDatabase)
{
    for (const int section : {6, 8, 9, 10, 11, 12, 13}) {
        SCOPED_TRACE(section);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.path() + "/sample.zt3";
        ASSERT_TRUE(QFile::copy(kShippedSample, file));
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        const QString home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home, file));
        // Closing the window, locking the vault and its password dialog end
        // the sweep early or wait for typing; the rest runs.
        const TDriveRun run = RunDrive(home,
                                       "answer 7\nsection " + QString::number(section) +
                                           "\ntrysectionactions actCloseWindow actLockVault actChangeVaultPassword\n"
                                           "state\nquit\n",
                                       {"-nosplash"});
        ASSERT_EQ(run.ExitCode, 0) << transcript(run).toStdString();
        EXPECT_GT(run.LinesStartingWith("TRY ").size(), 20) << transcript(run).toStdString();
        EXPECT_TRUE(run.Lines.contains("TRY done")) << transcript(run).toStdString();
        EXPECT_EQ(run.LinesStartingWith("STATE ").size(), 1) << transcript(run).toStdString();
    }
}

}  // namespace

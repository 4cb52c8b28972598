// The driver's section commands on the real program: the home frame without
// a database, and the common section frame standing in for a code whose
// window is not registered, in both forms modes.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveSections, WithoutADatabaseEveryCodeShowsTheHomeWindowDocked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TDriveRun run = RunDrive(dir.path(), "section 2\nsection 21\nwindows\nsection x\n");
    EXPECT_EQ(run.ExitCode, 2) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SECTION "),
              (QStringList{"SECTION current=0 window=THomeForm", "SECTION current=0 window=THomeForm"}));
    EXPECT_EQ(run.LinesStartingWith("WINDOW "), QStringList{"WINDOW code=0 class=THomeForm visible=1 docked"});
    EXPECT_EQ(run.LinesStartingWith("ERROR: "), QStringList{"ERROR: section needs a section code, not \"x\""});
}

TEST(DriveSections, ACodeWithoutAWindowShowsTheSectionFrameInBothModes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString shots = DriveScreenshotFolder();
    QFile::remove(shots + "/section-frame-single.png");
    QFile::remove(shots + "/section-frame-multiple.png");
    const TDriveRun run = RunDrive(home,
                                   "sectionframe 8\nfile " + dir.path() + "/new\naction actCreateDatabase\n"
                                   "section 8\nwindows\nscreenshot section-frame-single\n"
                                   "action actFormsModeFree\nsection 8\nwindows\nscreenshot section-frame-multiple\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SECTION "),
              (QStringList{"SECTION current=8 window=TSectionFrame", "SECTION current=8 window=TSectionFrame"}));
    EXPECT_EQ(run.LinesStartingWith("WINDOW "),
              (QStringList{"WINDOW code=0 class=THomeForm visible=0 docked",
                           "WINDOW code=8 class=TSectionFrame visible=1 docked",
                           "WINDOW code=0 class=THomeForm visible=0 docked",
                           "WINDOW code=8 class=TSectionFrame visible=1 free"}))
        << run.Lines.join('\n').toStdString();
    // Both pictures show a whole window, the single one the main window
    // holding the frame, the other the frame alone.
    const QImage single(shots + "/section-frame-single.png");
    const QImage multiple(shots + "/section-frame-multiple.png");
    EXPECT_GT(single.width(), 300);
    EXPECT_GT(multiple.width(), 300);
}

// A section opened in the main window and then made a window of its own
// (Multiple Windows) closes with the database and with a sign-out without
// taking the program down.
TEST(DriveSections, AWindowMadeFreeAfterItWasDockedClosesWithTheDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/new") +
                                       "section 2\naction actFormsModeFree\nwindows\naction actCloseDatabase\n"
                                       "state\nwindows\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("WINDOW code=2 ").value(0).endsWith(" free")) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("STATE "),
              QStringList{"STATE database= connected=0 open=0 signedin=0 section=0 user="});
    EXPECT_EQ(run.LinesStartingWith("WINDOW ").last(), "WINDOW code=0 class=THomeForm visible=1 docked");
    EXPECT_FALSE(run.Lines.contains("EXIT"));
}

} // namespace

namespace {

// "Last Used Section" (the default start choice): the section the user left
// the program in is the one the next start shows; a chosen start section
// wins over it.
TEST(DriveSections, TheLastUsedSectionReopensAfterARestart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    TDriveRun run = RunDrive(home, CreateDatabaseScript(dir.path() + "/office") + "section 9\nstate\nquit\n",
                             {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    ASSERT_TRUE(run.LinesStartingWith("STATE ").value(0).contains(" section=9 ")) << run.Lines.join('\n').toStdString();

    run = RunDrive(home, "state\nsection 3\nquit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("STATE ").value(0).contains(" section=9 ")) << run.Lines.join('\n').toStdString();
    run = RunDrive(home, "state\nquit\n", {"-nosplash"});
    EXPECT_TRUE(run.LinesStartingWith("STATE ").value(0).contains(" section=3 ")) << run.Lines.join('\n').toStdString();
    // "-s2" on the command line is the start section of that run.
    run = RunDrive(home, "state\nquit\n", {"-nosplash", "-s2"});
    EXPECT_TRUE(run.LinesStartingWith("STATE ").value(0).contains(" section=2 ")) << run.Lines.join('\n').toStdString();
}

}  // namespace

// The single-note window through the program: a new ZtNote typed and saved
// through Save As, the file read by the independent reader, reopened from
// the recent list in the next run and again at start when it was open at
// exit.
#include "foundation/startup/drive/drive_test_support.h"

#include "foundation/testsupport/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveZtNote, ANoteWrittenSavedAndOpenAgainInTheNextRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/letter.ztn";
    const TDriveRun first = RunDrive(home,
                                     "ztnote new\ntype Dear Ann\n"
                                     "file " + file + "\nztnote save\nztnote windows\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_TRUE(first.Lines.contains("ZTNOTE ZtNote - letter.ztn|" + file + "|modified=0|mode=file|id=-1"))
        << first.Lines.join('\n').toStdString();
    const ProgramResult read = RunProgram(
        {"/usr/bin/python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py", file.toStdString()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    EXPECT_NE(read.output.find("Dear Ann"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("\"WL="), std::string::npos) << read.output;
    EXPECT_EQ(PythonIniValue((home + "/ZentavoSettings.ini").toStdString(), "App", "OpenZtNotes.Count"), "1");

    // The window open at exit opens again at start; the recent list's first
    // entry is the file and finds that window instead of making another.
    const TDriveRun second = RunDrive(home, "ztnote windows\nztnote recent 0\nztnote windows\nquit\n", {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("ZTNOTES "), (QStringList{"ZTNOTES 1", "ZTNOTES 1"}))
        << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(second.Lines.contains("ZTNOTE ZtNote - letter.ztn|" + file + "|modified=0|mode=file|id=-1"));
}

} // namespace

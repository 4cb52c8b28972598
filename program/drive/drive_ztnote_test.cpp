// The single-note window through the program: a new ZtNote typed and saved
// through Save As, the file read by the independent reader, reopened from
// the recent list in the next run and again at start when it was open at
// exit.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QImage>
#include <QProcess>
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

// "ztnote save-as FILE" saves to FILE; without a file to answer the dialog
// it is a bad argument: "ERROR: ..." and exit code 2, never a hang.
TEST(DriveZtNote, SaveAsTakesItsFileAndFailsWithoutOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/copy.ztn";
    const QString queued = dir.path() + "/queued.ztn";
    TDriveRun run = RunDrive(home,
                             "ztnote new\ntype Dear Ann\nfile " + queued + "\nztnote save-as " + file +
                                 "\nztnote windows\nquit\n",
                             {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(QFile::exists(queued));
    EXPECT_TRUE(run.Lines.contains("ZTNOTE ZtNote - copy.ztn|" + file + "|modified=0|mode=file|id=-1"))
        << run.Lines.join('\n').toStdString();

    run = RunDrive(home, "ztnote new\ntype Dear Bob\nztnote save-as\nquit\n", {"-nosplash"});
    EXPECT_EQ(run.ExitCode, 2) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("ERROR: "), QStringList{"ERROR: ztnote save-as needs a file name"});
}

QString ztnoteZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST(DriveZtNote, ANoteOfTheDatabaseEditedInAWindowOfItsOwnSavedAndOpenedAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString database = dir.path() + "/trips.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/trips\naction actCreateDatabase\nsection 4\n"
                                     "notes add-notebook Trips\nnotes add-note Oslo\nnotes edit\ntype Harbour\n"
                                     "notes edit-in-new-window\nnotes state\nztnote windows\n"
                                     "ztnote type Fjord and \nztnote save\nztnote windows\nnotes text\n"
                                     "screenshot ztnote-database-note\nztnote front\nscreenshot ztnote-database-window\nztnote close\nnotes state\nquit\n",
                                     {"-nosplash"});
    const QString all = first.Lines.join('\n');
    ASSERT_EQ(first.ExitCode, 0) << all.toStdString() << first.ErrorOutput.toStdString();
    const QStringList added = first.LinesStartingWith("NOTES added ");
    ASSERT_EQ(added.size(), 2) << all.toStdString();
    const QString oslo = added[1].mid(12);
    EXPECT_TRUE(first.Lines.contains("NOTES edit-in-new-window " + oslo)) << all.toStdString();
    // The unsaved text went along; the notes window shows the note read-only.
    EXPECT_EQ(first.LinesStartingWith("NOTES state "),
              (QStringList{"NOTES state open=" + oslo + " modified=0 readonly=1",
                           "NOTES state open=" + oslo + " modified=0 readonly=0"}))
        << all.toStdString();
    EXPECT_EQ(first.LinesStartingWith("ZTNOTE "),
              (QStringList{"ZTNOTE ZtNote - Oslo (Has Changed) |Oslo|modified=1|mode=note|id=" + oslo,
                           "ZTNOTE ZtNote - Oslo|Oslo|modified=0|mode=note|id=" + oslo}))
        << all.toStdString();
    // Saved there, shown here.
    EXPECT_EQ(first.LinesStartingWith("TEXT "), QStringList{"TEXT Fjord and Harbour"}) << all.toStdString();
    // The window with the note, as the screenshot shows it.
    const QImage picture(DriveScreenshotFolder() + QStringLiteral("/ztnote-database-note.png"));
    EXPECT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 200);
    const QImage window(DriveScreenshotFolder() + QStringLiteral("/ztnote-database-window.png"));
    EXPECT_FALSE(window.isNull());
    EXPECT_NE(window.size(), picture.size());
    EXPECT_TRUE(ztnoteZtsql(database, "SELECT DocumentBody FROM NoteProperties WHERE NoteId=" + oslo)
                    .contains("Fjord and Harbour"));
    EXPECT_EQ(ztnoteZtsql(database, "SELECT LastIndexTime FROM Folders WHERE id=" + oslo).split('\n').value(1),
              "12/30/1899");

    // The next run: the note opens with its text, and again in a window.
    const TDriveRun second = RunDrive(home,
                                      "section 4\nselect " + oslo +
                                          "\nnotes text\nnotes edit-in-new-window\nztnote windows\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("TEXT "), QStringList{"TEXT Fjord and Harbour"});
    EXPECT_EQ(second.LinesStartingWith("ZTNOTE "),
              QStringList{"ZTNOTE ZtNote - Oslo|Oslo|modified=0|mode=note|id=" + oslo})
        << second.Lines.join('\n').toStdString();
}

} // namespace

// A note of one database edited in its own window while the user closes
// that database and opens another: the window keeps the typed text, Save
// refuses with its reason instead of writing over the other database's note
// of the same id, the notes window there edits its own note freely, and Save
// As keeps the text as a file. Both notes are read back afterwards.
#include "foundation/startup/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QStringList otherDatabaseLines(const TDriveRun& Run, const QString& Prefix)
{
    return Run.LinesStartingWith(Prefix);
}

// The notes text of note 3 in Database, through a run of its own.
QStringList noteThreeText(const QString& Home, const QString& Database)
{
    QFile settings(Home + "/ZentavoSettings.ini");
    if (!settings.open(QIODevice::WriteOnly))
        return {};
    settings.write(("[App]\nConfirmZentvExit=0\nCurrentDatabaseFileName=" + Database + "\n").toUtf8());
    settings.close();
    return otherDatabaseLines(RunDrive(Home, "section 4\nselect 3\nnotes text\nquit\n", {"-nosplash"}), "TEXT ");
}

TEST(DriveZtNoteOtherDatabase, AWindowOfAClosedDatabasesNoteDoesNotSaveIntoTheNextOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString first = dir.path() + "/first", second = dir.path() + "/second", kept = dir.path() + "/kept.ztn";
    // The second database is made first, so both have a note of id 3.
    const TDriveRun run = RunDrive(
        home,
        CreateDatabaseScript(second) +
            "section 4\nnotes add-notebook Book\nnotes add-note Other\nnotes edit\ntype Second database text\n"
            "notes save\n"
            "file " + first + "\naction actCreateDatabase\n"
            "section 4\nnotes add-notebook Book\nnotes add-note Page\nnotes edit\ntype First database text\n"
            "notes save\nnotes edit-in-new-window\nztnote type  typed in the window\n"
            "action actCloseDatabase\nfile " + second + ".zt3\naction actOpenDatabase\n"
            "section 4\nselect 3\nnotes state\nztnote save\nztnote windows\n"
            "file " + kept + "\nanswer 6\nztnote save-as\nztnote windows\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_EQ(otherDatabaseLines(run, "NOTES edit-in-new-window "), QStringList{"NOTES edit-in-new-window 3"});
    // The other database's note 3 is its own, editable in the notes window.
    EXPECT_EQ(otherDatabaseLines(run, "NOTES state "), QStringList{"NOTES state open=3 modified=0 readonly=0"});
    const QStringList dialogs = otherDatabaseLines(run, "DIALOG: ");
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_TRUE(dialogs.filter("belongs to a database that is no longer open").size() == 1) << dialogs.join('\n').toStdString();
    const QStringList windows = otherDatabaseLines(run, "ZTNOTE ");
    ASSERT_EQ(windows.size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(windows[0].contains("modified=1|mode=note|id=3")) << windows[0].toStdString();
    EXPECT_TRUE(windows[1].contains("modified=0|mode=file")) << windows[1].toStdString();
    EXPECT_TRUE(QFile::exists(kept));

    EXPECT_EQ(noteThreeText(home, second + ".zt3"), QStringList{"TEXT Second database text"});
    EXPECT_EQ(noteThreeText(home, first + ".zt3"), QStringList{"TEXT First database text"});
}

}  // namespace

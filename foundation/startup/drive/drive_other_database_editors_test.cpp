// Windows that keep an item of one database while the user closes that
// database and opens another: a note in its own window, a contact editor
// and a task editor. Each keeps what was typed, and Save refuses with its
// reason instead of writing over the other database's item of the same id;
// the other database's own item opens in an editor of its own. The note's
// text is kept through Save As. The rows are read back afterwards.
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

// The rows of Sql in Database, through ztsql (the header line left out).
QStringList otherDatabaseRows(const QString& Database, const std::string& Sql)
{
    QStringList lines = QString::fromStdString(DriveSql(Database, Sql)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}

TEST(DriveOtherDatabaseEditors, ContactAndTaskEditorsOfAClosedDatabaseDoNotSaveIntoTheNextOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString first = dir.path() + "/first", second = dir.path() + "/second";
    // Both databases get contact 1 and task 1.
    const QString fill = QStringLiteral(
        "section 2\ncontacts add-folder Friends\ncontact new\neditor set TeSEdit3 %1\neditor folder 2\neditor save\n"
        "section 3\ntasks todo %1 task\n");
    const TDriveRun run = RunDrive(
        home,
        CreateDatabaseScript(second) + fill.arg("Second") + "file " + first + "\naction actCreateDatabase\n" +
            fill.arg("First") +
            "contact edit 1\neditor set TeSEdit1 Typed\ntask edit \"First task\"\ntask set Subject Typed task\n"
            "action actCloseDatabase\nfile " + second + ".zt3\naction actOpenDatabase\n"
            "task save\neditor save\ncontact edit 1\neditor show\nanswer 6\nanswer 6\nquit\n",
        {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList dialogs = otherDatabaseLines(run, "DIALOG: ");
    EXPECT_EQ(dialogs.filter("the database it came from has been closed").size(), 2) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(otherDatabaseLines(run, "TASK not-saved").size(), 1) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(otherDatabaseLines(run, "EDITOR not-saved").size(), 1) << run.Lines.join('\n').toStdString();
    // "Edit" on the open database's contact 1 shows that contact, not the
    // kept editor of the other one.
    EXPECT_TRUE(otherDatabaseLines(run, "FIELD TeSEdit3=").contains("FIELD TeSEdit3=Second")) << run.Lines.join('\n').toStdString();

    EXPECT_EQ(otherDatabaseRows(second + ".zt3", "SELECT FirstName, LastName FROM Contacts"), QStringList{"\tSecond"});
    EXPECT_EQ(otherDatabaseRows(second + ".zt3", "SELECT Subject FROM TaskEvents"), QStringList{"Second task"});
    EXPECT_EQ(otherDatabaseRows(first + ".zt3", "SELECT FirstName, LastName FROM Contacts"), QStringList{"\tFirst"});
    EXPECT_EQ(otherDatabaseRows(first + ".zt3", "SELECT Subject FROM TaskEvents"), QStringList{"First task"});
}

}  // namespace

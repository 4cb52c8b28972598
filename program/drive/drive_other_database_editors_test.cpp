// Windows that keep an item of one database while the user closes that
// database and opens another: a note in its own window, a contact editor
// and a task editor. Each keeps what was typed, and Save refuses with its
// reason instead of writing over the other database's item of the same id;
// the other database's own item opens in an editor of its own. The note's
// text is kept through Save As. The rows are read back afterwards.
#include "program/drive/drive_test_support.h"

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

// An editor of the other sections kept open across "Close Current
// Database": what it makes in each database (%1 the database's word, the
// same id in both), how the user opens it again on the first database's
// item and types into it, what opens the section again in the second
// database before "editor save", and the rows both databases end with.
struct TOtherDatabaseEditorCase {
    const char* Name;
    const char* Fill;
    const char* Edit;
    const char* Reopen;
    const char* Sql;
    const char* Table;
};

const TOtherDatabaseEditorCase kOtherDatabaseEditors[] = {
    {"resource", "section 13\nresource new\neditor set edName %1 chair\neditor save\n",
     "resource edit %1\neditor set edName Typed chair\n", "section 13\n",
     "SELECT Caption FROM Resources WHERE Caption LIKE '%chair'", "Resources"},
    {"vault item", "section 11\nvault password Pa55word\nvault new\neditor type 40\neditor set Name %1\neditor save\n",
     "vault edit %1\neditor set Name Typed\n", "section 11\nvault unlock Pa55word\n",
     "SELECT Name FROM Vault", "Vault"},
    {"bookmark", "section 10\nbookmarks new\neditor set URL http://%1.example/\neditor set Title %1\neditor save\n",
     "bookmarks edit %1\neditor set Title Typed\n", "section 10\n", "SELECT Title FROM Bookmarks", "Bookmarks"},
    {"general transaction",
     "section 12\nfinance select-folder Finance/General\nfinance new general\neditor set edTransactionRef %1\n"
     "editor set edDescription Stamps\neditor set edNetAmount 10\neditor save\n",
     "finance edit %1\neditor set edTransactionRef Typed\n", "section 12\n",
     "SELECT TransactionRef FROM FinanceTrans", "FinanceTrans"},
    {"sales transaction",
     "section 12\nfinance select-folder Finance/Sales\nfinance new sales\neditor set edTransactionRef %1\n"
     "editor line-add\neditor line-set 1 Description Ink\neditor line-set 1 Qty 1\neditor line-set 1 UnitCost 10\n"
     "editor save\n",
     "finance edit %1\neditor set edTransactionRef Typed\n", "section 12\n",
     "SELECT TransactionRef FROM FinanceTrans", "FinanceTrans"},
    {"bank transaction",
     "section 12\nfinance select-folder Finance/Banking\nfinance new bank\neditor set edTransactionRef %1\n"
     "editor line-add\neditor line-set 1 Payee Shop\neditor line-set 1 DepositCR 10\neditor save\n",
     "finance edit %1\neditor set edTransactionRef Typed\n", "section 12\n",
     "SELECT TransactionRef FROM FinanceTrans", "FinanceTrans"},
};

TEST(DriveOtherDatabaseEditors, TheOtherEditorsOfAClosedDatabaseDoNotSaveIntoTheNextOne)
{
    for (const TOtherDatabaseEditorCase& each : kOtherDatabaseEditors) {
        SCOPED_TRACE(each.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home));
        const QString first = dir.path() + "/first", second = dir.path() + "/second";
        const QString fill = QString::fromLatin1(each.Fill);
        const TDriveRun made = RunDrive(home,
                                        CreateDatabaseScript(second) + fill.arg("Second") + "action actCloseDatabase\n" +
                                            CreateDatabaseScript(first) + fill.arg("First") + "quit\n",
                                        {"-nosplash"});
        ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString() << made.ErrorOutput.toStdString();
        ASSERT_EQ(otherDatabaseLines(made, "EDITOR saved ").size(), 2) << made.Lines.join('\n').toStdString();
        // The newest row of each database has the same id.
        const std::string newest = std::string("SELECT MAX(id) FROM ") + each.Table;
        const QStringList ids = otherDatabaseRows(second + ".zt3", newest);
        ASSERT_EQ(ids.size(), 1);
        ASSERT_EQ(otherDatabaseRows(first + ".zt3", newest), ids);
        const QString id = ids[0];

        const QString reopen = QString::fromLatin1(each.Reopen);
        const TDriveRun run = RunDrive(
            home,
            "file " + first + ".zt3\naction actOpenDatabase\n" + reopen + QString::fromLatin1(each.Edit).arg(id) +
                "action actCloseDatabase\nfile " + second + ".zt3\naction actOpenDatabase\n" + reopen +
                "editor save\nanswer 7\nquit\n",
            {"-nosplash"});
        ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
        EXPECT_EQ(otherDatabaseLines(run, "DIALOG: ").filter("the database it came from has been closed").size(), 1)
            << run.Lines.join('\n').toStdString();
        EXPECT_EQ(otherDatabaseLines(run, "EDITOR not-saved").size(), 1) << run.Lines.join('\n').toStdString();

        const std::string sql = each.Sql;
        EXPECT_EQ(otherDatabaseRows(second + ".zt3", sql).join('|').toStdString().find("Typed"), std::string::npos);
        EXPECT_EQ(otherDatabaseRows(first + ".zt3", sql).join('|').toStdString().find("Typed"), std::string::npos);
        EXPECT_FALSE(otherDatabaseRows(second + ".zt3", sql).filter("Second").isEmpty()) << each.Name;
    }
}

// The tasks window on a database of the MariaDB test server (label mysql)
// beside the same window on a local file: the same fixture gives the same
// listings and counters under every filter case, and the same commands
// (a quick todo typed in place, closing, a status kind, an edited subject,
// a deletion, rows dropped onto a row) leave the same rows behind; a flag
// refused half-way is rolled back, and a CSV file imports into the folder.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/tasks/window/tasks_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"
#include "foundation/folders/folders.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/task_list_model.h"
#include "app/csv/csv_import_form.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mariadb_test::Server;

// One setting of the window's filters. The scenario sets the controls from it and then records the
// listing it gives.
struct TCase {
    int Tab;
    // In the order of smfStatus, one flag for each status button.
    std::array<bool, 6> Statuses;
    // Index into tbiDue, the button to check for the due date range.
    int Due;
    bool NoDue, Overdue;
};

// Writes the task through the module's table and not through the window, so the fixture does not
// depend on the commands under test. A Due of 0 stands for a task without a due date.
void addTask(Tdm& Module, int Folder, const char* Subject, const char* Status, TDateTime Due, bool Done)
{
    TVelmDBTable& tasks = *Module.TaskEvents;
    tasks.Append();
    tasks.SetAsInteger("FolderId", Folder);
    tasks.SetAsInteger("ParentID", 0);
    tasks.SetAsWideString("Subject", QString::fromUtf8(Subject));
    tasks.SetAsWideString("Status", QString::fromUtf8(Status));
    tasks.SetAsWideString("Priority", QStringLiteral("Normal"));
    tasks.SetAsDateTime("DueDate", Due);
    tasks.SetAsBoolean("Done", Done);
    tasks.SetAsFloat("PercentComplete", 0);
    tasks.SetAsInteger("EventKind", 1);
    tasks.Post();
}

// Puts what the window shows into one comparable line: the subjects, then the counters as items,
// the six statuses and overdue. The subjects are sorted, so the order in which an engine returns
// its rows does not matter.
QString listing(TTasksForm& Window)
{
    QStringList rows;
    Window.ListModel()->Tree().Walk([&rows](TTaskRow* Row) {
        rows << Row->Data.Subject;
        // Returning false keeps the walk going through the rest of the tree; rowOf below returns
        // true to stop at its row.
        return false;
    });
    rows.sort();
    const TTaskCounters& c = Window.Counters();
    return rows.join(QLatin1Char(',')) + QStringLiteral(" | %1 %2 %3 %4 %5 %6 %7 %8")
                                              .arg(c.Items)
                                              .arg(c.Statuses[0])
                                              .arg(c.Statuses[1])
                                              .arg(c.Statuses[2])
                                              .arg(c.Statuses[3])
                                              .arg(c.Statuses[4])
                                              .arg(c.Statuses[5])
                                              .arg(c.Overdue);
}

// Finds a row by its exact subject, stopping at the first match, so the subjects in a fixture
// should differ. The index is good only until the list is rebuilt, which is why callers ask for it
// again each time.
QModelIndex rowOf(TTasksForm& Window, const char* Subject)
{
    return Window.ListModel()->IndexOf(Window.ListModel()->Tree().Walk(
        [Subject](TTaskRow* Row) { return Row->Data.Subject == QString::fromUtf8(Subject); }));
}

// Makes the row current and selects it alone, or with Add keeps the rows already selected, which
// is how the tests build selections of several tasks.
void select(TTasksForm& Window, const char* Subject, bool Add = false)
{
    Window.vstTasksList->selectionModel()->setCurrentIndex(
        rowOf(Window, Subject),
        (Add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) | QItemSelectionModel::Rows);
}

// The same user path on Module's database; what it showed and left behind.
QStringList runScenario(Tdm& Module)
{
    // Collects one line for each filter case and then one for each task row left at the end. The
    // caller compares the two engines' lists line by line, so nothing that may differ between
    // them, such as an id, belongs in here.
    QStringList transcript;
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, 300, QString(), 0, 0, 17, QStringLiteral("Tasks"));
    const int work = Module.AddFolder(top, 301, QString(), 0, 0, 18, QStringLiteral("Work"));
    // Follows the test clock set by the caller, so the day offsets mean the same in both runs.
    const TDateTime today = Today();
    // Dates lie on both sides of the filters' limits. With the clock at 10:30, today + 0.6 is
    // 14:24, due today but still ahead, while the two tasks of yesterday fall at 10:00 and at
    // midnight.
    const struct {
        const char* Subject;
        const char* Status;
        TDateTime Due;
        bool Done;
    } fixture[] = {
        {"ns month-ago", "Not Started", today - 26, false}, {"ip week", "In Progress", today + 2, false},
        {"co today", "Completed", today + 0.6, false},       {"co today done", "Completed", today + 0.6, true},
        {"ws yesterday10", "Waiting on someone", today - 1 + 10 / 24.0, false},
        {"wf yesterday0", "Waiting for something", today - 1, false},
        {"de next-month", "Deferred", today + 25, false},  {"empty none", "", 0, false},
        {"waiting", "Waiting", 0, false},                  {"done month-ago", "Deferred", today - 26, true},
    };
    for (const auto& task : fixture)
        addTask(Module, work, task.Subject, task.Status, task.Due, task.Done);

    TTasksForm window;
    // The window lives on the stack, so Qt must not delete it when it closes.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // The module keeps a bare pointer to this local window; it is taken back before the function
    // returns.
    Module.SectionWindows[3] = &window;
    Module.SetUpSectionTree(3, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    Module.SelectNodeById(window.vstTasksTree, work);
    // The empty braces set the whole array to false, so none is the case with no status checked.
    const std::array<bool, 6> all{true, true, true, true, true, true}, none{};
    const TCase cases[] = {
        {0, all, 3, true, true},  {0, all, 1, true, true},   {0, all, 1, false, false},
        {0, all, 2, false, true}, {1, all, 0, false, false}, {0, none, 3, true, true},
        {2, none, 3, true, false}, {3, all, 1, false, true},
    };
    // The filters are set on the first tab, and only then is the case's tab chosen, so each case
    // starts from the same place whatever the one before it left. The explicit refresh makes the
    // listing follow the last change.
    for (const TCase& c : cases) {
        window.TaskTabs->SetTabIndex(0);
        for (size_t i = 0; i < 6; ++i)
            window.smfStatus[i]->setChecked(c.Statuses[i]);
        window.tbiDue[size_t(c.Due)]->setChecked(true);
        window.tbiIncludeTasksNoDueDate->setChecked(c.NoDue);
        window.tbiIncludeOverdueTasks->setChecked(c.Overdue);
        window.TaskTabs->SetTabIndex(c.Tab);
        window.RefreshTaskList();
        transcript << listing(window);
    }
    // Opens the filters wide again so that the commands find their rows. The status buttons are
    // not touched here: they are still checked because the last case uses all, and a case with
    // none added after it would hide the rows.
    window.TaskTabs->SetTabIndex(0);
    window.tbiDue[3]->setChecked(true);
    window.tbiIncludeTasksNoDueDate->setChecked(true);
    window.RefreshTaskList();

    // The commands.
    window.UpdateTaskActions();
    window.actAddTodo->trigger();
    QApplication::processEvents();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed todo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    select(window, "ip week");
    window.UpdateTaskActions();
    // Closing also sets the other columns: the row is expected back as Completed, done, at 100
    // percent and with today as its completion date.
    window.actMarkAsClosed->trigger();
    select(window, "ns month-ago");
    window.TBXSubmenuItem38->actions()[2]->trigger();  // In Progress
    // Goes past the in-place editor and straight to the write it would lead to; the row is looked
    // up again because the commands before it may have rebuilt the list.
    window.WriteSubject(window.ListModel()->RowAt(rowOf(window, "ws yesterday10")), QStringLiteral("ws renamed"));
    // Without this the deletion would first ask for confirmation, and no dialog presenter is set
    // in this function.
    Module.Options.ConfirmDeleteItem = false;
    select(window, "co today done");
    window.UpdateTaskActions();
    window.actTaskDelete->trigger();
    // Two rows are selected together, so one drag has to carry both of them to the new parent.
    select(window, "empty none");
    select(window, "wf yesterday0", true);
    // mimeData hands its result over to the caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> drag(
        window.ListModel()->mimeData(window.vstTasksList->selectionModel()->selectedRows(0)));
    // Row and column -1 mean a drop onto the index itself and not between rows, so both tasks
    // become children of "de next-month".
    window.ListModel()->dropMimeData(drag.get(), Qt::MoveAction, -1, -1, rowOf(window, "de next-month"));
    QApplication::processEvents();

    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT Subject, Status, Done, PercentComplete, CompletedDate, ParentID, StartDate, "
                            "DueDate, EventKind FROM TaskEvents");
    query.Open();
    QStringList rows;
    QHash<int, QString> subjectOfId;
    for (query.First(); !query.GetEof(); query.Next())
        rows << QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                    .arg(query.GetAsWideString("Subject"), query.GetAsWideString("Status"))
                    .arg(query.GetAsBoolean("Done"))
                    .arg(query.GetAsFloat("PercentComplete"))
                    .arg(query.GetAsDateTime("CompletedDate") > 1 ? query.GetAsDateTime("CompletedDate") - today : -1)
                    .arg(query.GetAsInteger("ParentID") > 0)
                    .arg(query.GetAsDateTime("StartDate") > 1 ? query.GetAsDateTime("StartDate") - today : -1)
                    .arg(query.GetAsInteger("EventKind"));
    // The query asks for no order, so the lines are sorted before the comparison.
    rows.sort();
    transcript << rows;
    // The window is destroyed when the function returns, and the module outlives it.
    Module.SectionWindows[3] = nullptr;
    return transcript;
}

TEST(TasksWindowMySQL, ListingsCountersAndCommandsMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    // Stops the clock at 10:30 on a fixed day, so both runs see the same Today() and a midnight
    // passing between them cannot make them differ.
    SetTestClock(EncodeDate(2026, 12, 16) + 10.5 / 24);
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server));
    ClearTestClock();
    // Checked before the loop, which reads both lists by the same index.
    ASSERT_EQ(local.size(), server.size());
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
    // Eight listings, then the ten rows the commands left.
    ASSERT_EQ(local.size(), 18);
    for (const char* row : {"typed todo/Not Started/0/0/-1/0/0/1", "ip week/Completed/1/100/0/0/-1/1",
                            "ns month-ago/In Progress/0/25/-1/0/-1/1", "empty none//0/0/-1/1/-1/1",
                            "wf yesterday0/Waiting for something/0/0/-1/1/-1/1", "ws renamed/Waiting on someone/0/0/-1/0/-1/1"})
        EXPECT_TRUE(local.contains(QString::fromUtf8(row))) << row << "\n" << local.join('\n').toStdString();
    // The slash matters: the listings made before the deletion do contain this subject, but only a
    // final row has a "/" right after it.
    EXPECT_FALSE(local.join('\n').contains("co today done/"));
    // The first listing is the default filter's: everything but "waiting".
    EXPECT_TRUE(local[0].startsWith("co today,co today done,de next-month,done month-ago,empty none,ip week,"))
        << local[0].toStdString();
}

// Module on the server's database, the administrator signed in, with a
// folder "Work" under a new top folder; its id (0 when the tables did not
// open).
int signInWithAWorkFolder(Tdm& Module)
{
    // The connection has to point at the server before the tables are opened on it.
    mariadb_test::ConnectAsTestUser(*Module.Zentv);
    if (!Module.OpenTables())
        return 0;
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, 300, QString(), 0, 0, 17, QStringLiteral("Tasks"));
    return Module.AddFolder(top, 301, QString(), 0, 0, 18, QStringLiteral("Work"));
}

// Window wired to Module as ShowSection wires it, shown on Folder.
void showOn(Tdm& Module, TTasksForm& Window, int Folder)
{
    // The caller owns the window as a local variable, so closing must not delete it. The caller
    // also has to set SectionWindows[3] back to nullptr before the window goes.
    Window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[3] = &Window;
    Module.SetUpSectionTree(3, &Window);
    Window.show();
    QApplication::processEvents();
    Module.SelectNodeById(Window.vstTasksTree, Folder);
}

// A flag assigned to three tasks is one transaction: the server refusing the
// third write (a check constraint) leaves all three as they were and says why; the
// look and date kinds write the same columns as on a local file.
TEST(TasksWindowMySQL, AFlagRefusedOnOneTaskLeavesAllThreeAndTheKindsWriteTheirColumns)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Set before the module is built, so that it starts in the temporary home. The module is
    // declared later and is therefore destroyed first, while the folder and the variable still
    // exist.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    Tdm module;
    const int work = signInWithAWorkFolder(module);
    ASSERT_GT(work, 0);
    for (const char* subject : {"one", "two", "three"})
        addTask(module, work, subject, "Not Started", EncodeDate(2026, 5, 3) + 0.5, false);
    // Adds the marker that the test assigns as flag 1, and a check that refuses a flag on "three"
    // alone. The first two writes can then succeed before the third one fails.
    ASSERT_EQ(Server()
                  .Sql("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES "
                       "('Follow up', 0, 0, -1);"
                       "ALTER TABLE TaskEvents ADD CONSTRAINT three_stays_unflagged "
                       "CHECK (NOT (Subject = 'three' AND flag1 <> 0));")
                  .exitCode,
              0);
    TTasksForm window;
    showOn(module, window, work);
    // Selected in this order so that the selection holds two tasks the server accepts and the one
    // it refuses.
    select(window, "one");
    select(window, "two", true);
    select(window, "three", true);
    // Drops whatever was said while the window opened, so the count below covers the flag alone.
    messages.clear();
    window.AssignFlagToSelectedTasks(1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("three_stays_unflagged"))) << messages[0].toStdString();
    // GROUP_CONCAT skips nulls, so without IFNULL an unset flag would drop out of the list. Three
    // zeros show that the first two writes were taken back too.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(IFNULL(flag1, 0) ORDER BY id) FROM TaskEvents"), "0,0,0");
    // The row held by the window must agree with the table and not keep the refused flag.
    EXPECT_EQ(window.ListModel()->RowAt(rowOf(window, "one"))->Data.FlagId, 0);

    // The same call is repeated with the check gone, which shows that the constraint was the only
    // thing in its way.
    ASSERT_EQ(Server().Sql("ALTER TABLE TaskEvents DROP CONSTRAINT three_stays_unflagged;").exitCode, 0);
    messages.clear();
    window.AssignFlagToSelectedTasks(1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(IFNULL(flag1, 0) ORDER BY id) FROM TaskEvents"), "1,1,1");
    window.ChangeSelectedTasks(12);   // Bold
    window.ChangeSelectedTasks(201, 7);  // the due palette's +7
    // Seven days on from 3 May at 12:00 is 10 May at 12:00: the date moves, the time of day stays,
    // and "B" is the bold style from the command before.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(FontStyle, ' ', DATE_FORMAT(DueDate, '%Y-%m-%d %H:%i')) "
                             "ORDER BY id) FROM TaskEvents"),
              "B 2026-05-10 12:00,B 2026-05-10 12:00,B 2026-05-10 12:00");
    module.SectionWindows[3] = nullptr;
}

// "Import from File..." on the server: the CSV dialog's records land in the
// window's current folder with the import's defaults, and the list shows
// them after the dialog closes.
TEST(TasksWindowMySQL, ACsvFileImportsIntoTheCurrentFolderOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    const QString path = dir.path() + QStringLiteral("/tasks.csv");
    {
        // The block closes the file, and so flushes it, before the import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first subject has a comma inside quotes, which must not split the column, and the
        // second mixes Greek and Chinese to check the text all the way into the server. The dates
        // are month first: 5/3/2026 has to arrive as 2026-05-03.
        file.write(QString::fromUtf8("Subject,Due\r\n\"Pay rent, May\",5/3/2026\r\nΑναφορά 报告,5/10/2026\r\n").toUtf8());
    }
    Tdm module;
    const int work = signInWithAWorkFolder(module);
    ASSERT_GT(work, 0);
    TTasksForm window;
    showOn(module, window, work);
    // Answers the file dialog with the CSV's path. The presenter it replaces is kept and put back
    // after the import.
    const TFileDialogPresenter previous = SetFileDialogPresenter([&path](TFileDialog& Dialog) {
        Dialog.FileName = path;
        return true;
    });
    // Has to be in place before the menu entry is triggered, because the import form is modal and
    // trigger() returns only after it has closed.
    const ModalAnswer answer = AnswerModal<TImportCSVForm>([](TImportCSVForm* form) {
        // The form may fill its columns while events run, so this waits for them, but for at most
        // a hundred rounds, so that an import that never loads cannot hang the test.
        for (int spin = 0; spin < 100 && form->Columns().empty(); ++spin)
            QApplication::processEvents();
        for (const auto& [column, field] : {std::pair{0, "Subject"}, std::pair{1, "DueDate"}}) {
            // The field menu acts on the column clicked last, so the column is set before its
            // entry is triggered. Column 0 goes to Subject and column 1 to DueDate.
            form->ClickedColumn = column;
            QAction* entry = form->FieldMenuEntry(form->FieldIndexOf(QString::fromLatin1(field)));
            // On failure this leaves only the lambda, not the test around it.
            ASSERT_NE(entry, nullptr) << field;
            entry->trigger();
        }
        form->btnOK->click();
    });
    window.SpTBXItem71->trigger();
    SetFileDialogPresenter(previous);
    // The file has no columns for status and font size, so "Not Started" and 8 show the defaults
    // that the import adds. The folder condition shows that the tasks landed in the window's
    // current folder.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(Subject, '/', DATE_FORMAT(DueDate, '%Y-%m-%d'), '/', Status, "
                             "'/', FontSize) ORDER BY id SEPARATOR '|') FROM TaskEvents WHERE FolderId = " +
                             std::to_string(work)),
              "Pay rent, May/2026-05-03/Not Started/8|Αναφορά 报告/2026-05-10/Not Started/8");
    // No refresh is called here: the window must have picked up the new tasks by itself.
    EXPECT_TRUE(rowOf(window, "Pay rent, May").isValid());
    EXPECT_TRUE(rowOf(window, "Αναφορά 报告").isValid());
    module.SectionWindows[3] = nullptr;
}

// The details pane on the server: the card of the focused task, comments
// typed, asked about when another row is chosen and saved as XML, and the
// quick search finding them.
TEST(TasksWindowMySQL, TheCardAndTheCommentsOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    SetProgramFolder(QStringLiteral(ZT_BINARY_DIR "/bin"));
    Tdm module;
    const int work = signInWithAWorkFolder(module);
    ASSERT_GT(work, 0);
    // The tags in the subject must appear on the card as text, so its HTML has to hold them
    // escaped.
    addTask(module, work, "Send <b>invoice</b> & receipt", "In Progress", Today() + 2, false);
    addTask(module, work, "Order paper", "Not Started", 0, false);
    TTasksForm window;
    showOn(module, window, work);
    select(window, "Send <b>invoice</b> & receipt");
    QApplication::processEvents();
    EXPECT_TRUE(window.CardHtml().contains(QStringLiteral("Send &lt;b&gt;invoice&lt;/b&gt; &amp; receipt")));
    EXPECT_TRUE(window.CardHtml().contains(QStringLiteral("Due in 2 days.")));
    window.RecordTabs->SetTabIndex(1);
    ASSERT_NE(window.GetCommentsEditor(), nullptr);
    window.GetCommentsEditor()->insertText(QStringLiteral("Ask Bob about the invoice"));
    QStringList asked;
    {
        // Yes is the answer that saves. The question comes up while the focus moves to the other
        // row, so the presenter has to be set before select().
        TScopedDynaMessPresenter presenter([&asked](TteDynaMess& Dialog) {
            asked << Dialog.MessageLabel->text();
            return int(mrYesSlot);
        });
        select(window, "Order paper");
        QApplication::processEvents();
    }
    EXPECT_EQ(asked, QStringList{"Do you want to save changes to the Task's Comments"});
    // Read through the server's own client, so it shows what was stored and not what the module
    // holds. Matching on "Send%" keeps the markup of the subject out of the SQL.
    const std::string notes = Server().Value("SELECT Notes FROM TaskEvents WHERE Subject LIKE 'Send%'");
    EXPECT_NE(notes.find("rvxml"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Ask Bob about the invoice"), std::string::npos);
    // Moves the table to the task just saved, as the next line reads the index time from the
    // current row.
    ASSERT_TRUE(module.TaskEvents->Locate("Subject", TVariant::FromWideString(u"Send <b>invoice</b> & receipt")));
    // Accepts values up to 1 and not only 0, the same limit below which the scenario above treats
    // a date as not set.
    EXPECT_LE(module.TaskEvents->GetAsDateTime("LastIndexTime"), 1);
    // The search starts with the focus on "Order paper", and "BOB" is written otherwise than in
    // the comments, so landing on the first task shows that the comments were searched without
    // regard to case.
    window.SearchFieldItemClick(-2);
    window.cbTaskGridFieldsSearchTerm->setText(QStringLiteral("BOB"));
    EXPECT_TRUE(window.QuickSearch(false));
    EXPECT_EQ(window.ListModel()->RowAt(window.vstTasksList->currentIndex())->Data.Subject,
              "Send <b>invoice</b> & receipt");
    module.SectionWindows[3] = nullptr;
    // The program folder is set for the whole process, so it is changed back for the tests after
    // this one.
    SetProgramFolder(QString());
}

}  // namespace

// The tests get their own main in place of the stock one from GoogleTest; the helper's result
// becomes the exit code.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

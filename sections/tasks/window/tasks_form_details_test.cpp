// The tasks window's details pane: the card of the focused task from the
// program folder's template (and the page for a missing one), the comments
// asked about, saved as XML and read back through ztsql, the links tab's
// count and a dropped file, three tasks' cards printed one per page to a
// PDF that poppler reads, and the quick search as one table. Screenshots of
// the card and of the comments.
#include "sections/tasks/window/tasks_form_test_support.h"

#include "app/links/related_links_list.h"
#include "data/front/velm_db_query.h"
#include "app/users/permissions.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/print_dialogs.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/document/document_text.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/tasks/window/task_list_model.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QToolButton>
#include <QTreeView>

#include <regex>

namespace {

// Answers message dialogs for as long as it lives: the presenter gives back the one fixed slot for
// each dialog and keeps its text, so a test can check both what was asked and what the answer led
// to. The lambda holds the object's own address, so an instance has to stay where it was built.
struct Answers {
    explicit Answers(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    QStringList texts;
    // Declared after texts on purpose: it is built last and destroyed first, so the list it
    // appends to exists for as long as a dialog can reach the lambda.
    TScopedDynaMessPresenter presenter;
};

// Adds to the window fixture a program folder that holds the card template, and helpers that drive
// window_ as a user would. The helpers read window_ at each call, so they keep working after a
// test has closed or deleted one window and opened another.
class TaskDetailsTest : public TasksWindowTest {
protected:
    void SetUp() override
    {
        TasksWindowTest::SetUp();
        // The template is looked up below this folder, so it has to be set before a test opens its
        // window.
        SetProgramFolder(QStringLiteral(ZT_BINARY_DIR "/bin"));
    }
    void TearDown() override
    {
        TasksWindowTest::TearDown();
        // The setting belongs to a free function and not to the fixture, so it would otherwise
        // carry over into the next test of the same process.
        SetProgramFolder(QString());
    }
    // Goes from the task's id to its tree node and on to the model index, then makes that row both
    // current and the only one selected. The task must already be in the window's list, so show
    // the folder first.
    void focus(int Id)
    {
        const QModelIndex index = window_->ListModel()->IndexOf(window_->FindTaskNode(Id));
        window_->vstTasksList->selectionModel()->setCurrentIndex(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Lets queued work run, so the card and the comments belong to the new row before the
        // caller checks them.
        QApplication::processEvents();
    }
    // Inserts straight into the editor and not through key events, so it does not depend on which
    // widget has the keyboard. A failed ASSERT leaves only this helper; the calling test goes on.
    void type(const QString& Text)
    {
        TvelmRichViewEdit* editor = window_->GetCommentsEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(editor->isReadOnly());
        editor->insertText(Text);
        QApplication::processEvents();
    }
    // Reads the table and not the editor, so it tells what was really saved.
    QString notesOf(int Id) { return row(Id).GetWideMemo("Notes"); }
};

TEST_F(TaskDetailsTest, TheCardOfTheFocusedTaskAndTheMissingTemplatePage)
{
    const int work = folder(topFolder(), "Work");
    // The "&" and "<" check that the subject is escaped in the card's HTML. The due date three
    // days ahead and the 40 come back below as "Due in 3 days." and "40% complete".
    const int full = task(work, "Quarterly report & <review>", "In Progress", today_ + 3, false, 0, 40);
    // Adds a row to a lookup table and returns its new id, read after Post. The task stores these
    // ids, while the card has to show the names behind them.
    auto lookup = [](TVelmDBTable& Table, const char* Name) {
        Table.Append();
        Table.SetAsWideString("Name", QString::fromUtf8(Name));
        Table.SetAsInteger("Position", 1);
        Table.Post();
        return int(Table.GetLastAutoIncValue("id"));
    };
    const int type = lookup(*module_->TaskTypes, "Errand");
    const int category = lookup(*module_->TaskCategories, "Office & Admin");
    TVelmDBTable& t = row(full);
    t.Edit();
    t.SetAsInteger("GenericType", type);
    t.SetAsInteger("GenericCategory", category);
    t.SetAsWideString("Contact", QStringLiteral("Ann Archer"));
    t.SetAsWideString("Priority", QStringLiteral("High"));
    t.SetAsDateTime("StartDate", today_ - 2);
    t.SetAsBoolean("Reminder", true);
    // A TDateTime counts days, so 30.0 / 24 is thirty hours ahead, and the tickle date below lies
    // two days back.
    t.SetAsDateTime("ReminderDate", Now() + 30.0 / 24);
    t.SetAsDateTime("TickleDate", Now() - 2);
    // Each column gets a text made from its own name, such as "Billing text", so a value found on
    // the card can be traced to its column.
    for (const char* column : {"WorkTime", "TimeSpent", "MileageRequired", "MileageOccurred", "Billing", "Companies",
                               "Individuals"})
        t.SetAsWideString(column, QStringLiteral("%1 text").arg(QLatin1String(column)));
    // One attachment per line: the path, a tab and a number, with CR LF between the lines. The
    // card is expected to turn the path into a file link.
    t.SetWideMemo("Attachments", QStringLiteral("/home/ann/report.pdf\t0\r\n/home/ann/figures.ods\t0"));
    t.Post();
    TTasksForm* window = open();
    show(work);
    focus(full);
    EXPECT_EQ(module_->DatabaseState.CurrentTaskID, full);
    const QString html = window->CardHtml();
    // Checked in the HTML source, where the entities are still visible. The plain text further
    // down comes from the loaded document, where the same subject must read as it was typed.
    EXPECT_TRUE(html.contains(QStringLiteral("Quarterly report &amp; &lt;review&gt;"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Due in 3 days.")));
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"file:///home/ann/report.pdf\"")));
    const QString shown = plainText(window->rveTasksDet->document());
    for (const char* text : {"Quarterly report & <review>", "In Progress", "High", "Ann Archer", "Billing text",
                             "Errand", "Office & Admin", "40% complete",
                             "figures.ods", "Zentavo 3.1"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text << "\n" << shown.toStdString();
    QDir().mkpath(QStringLiteral("screenshots"));
    window->resize(1100, 820);
    // A disabled QAction ignores trigger(), so the actions' states are brought up to date first.
    window->UpdateTaskActions();
    window->actTogglePanel_DetailsFull->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/tasks-details.png")));
    // The action is a toggle: the second trigger puts the panel layout back after the screenshot.
    window->actTogglePanel_DetailsFull->trigger();
    // GetPreviewFieldValue answers for the located row.
    EXPECT_EQ(window->GetPreviewFieldValue(QStringLiteral("Done.Text")), "Open");
    EXPECT_EQ(window->GetPreviewFieldValue(QStringLiteral("NoSuchField")), "Unknown Field:NoSuchField");

    // A program folder without the template: its page.
    delete window_;
    // Cleared so that the fixture holds no pointer to the deleted window before open() makes the
    // next one.
    window_ = nullptr;
    // A new temporary folder has no System/PreviewCards below it, so the template lookup must fail
    // and the page has to name the full path it tried.
    QTemporaryDir bare;
    SetProgramFolder(bare.path());
    window = open();
    show(work);
    focus(full);
    EXPECT_TRUE(window->CardHtml().contains(QStringLiteral("Preview Card file")));
    const QString missing = plainText(window->rveTasksDet->document());
    EXPECT_TRUE(missing.contains(QStringLiteral("cannot be found."))) << missing.toStdString();
    EXPECT_TRUE(missing.contains(bare.path() + QStringLiteral("/System/PreviewCards/Task/Details.html")));
    EXPECT_TRUE(missing.contains(QStringLiteral("It is not in its default location.")));
}

TEST_F(TaskDetailsTest, CommentsAreAskedAboutSavedAsXmlAndReadOnlyWithoutTheRight)
{
    const int work = folder(topFolder(), "Work");
    const int first = task(work, "first"), second = task(work, "second");
    TTasksForm* window = open();
    show(work);
    // The second tab holds the comments. Choosing it before the focus moves means the editor is in
    // place when type() asks for it.
    window->RecordTabs->SetTabIndex(1);
    focus(first);
    EXPECT_EQ(window->CommentsTaskId(), first);
    type(QStringLiteral("dropped words"));
    {
        // Answering No must drop the typed words and still let the focus move on. The block limits
        // the presenter to this one question.
        Answers answers(mrNoSlot);
        focus(second);
        EXPECT_EQ(answers.texts, QStringList{"Do you want to save changes to the Task's Comments"});
    }
    // Nothing reached the first task's row, and the editor now belongs to the second task.
    EXPECT_EQ(notesOf(first), QString());
    EXPECT_EQ(window->CommentsTaskId(), second);
    type(QStringLiteral("Send the invoice on Monday"));
    window->UpdateTaskActions();
    EXPECT_TRUE(window->actSaveComments->isEnabled());
    window->actSaveComments->trigger();
    // Fails only when the action is still enabled and saving is allowed as well: with nothing left
    // to save, one of the two has to be off.
    EXPECT_FALSE(window->actSaveComments->isEnabled() && window->CommentsSaveAllowed());
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window->grab().save(QStringLiteral("screenshots/tasks-comments.png")));
    // Saving comments leaves the index time at 0 and moves the modification time past today_.
    EXPECT_EQ(row(second).GetAsDateTime("LastIndexTime"), 0);
    EXPECT_GT(row(second).GetAsDateTime("LastModificationTime"), today_);

    // ztsql reads XML that the editor's reader loads again.
    const std::string sql = "SELECT Notes FROM TaskEvents WHERE id = " + std::to_string(second);
    // Another process opens the same database file, so this sees only what the save has really
    // written there, not what the window holds in memory.
    const ProgramResult read = RunProgram({ZT_ZTSQL, "-c", sql, module_->Zentv->GetDatabaseFileName()});
    ASSERT_EQ(read.exitCode, 0);
    EXPECT_NE(read.output.find("<?xml"), std::string::npos) << read.output;
    EXPECT_NE(read.output.find("rvxml"), std::string::npos);
    EXPECT_NE(read.output.find("Send the invoice on Monday"), std::string::npos);
    QWidget host;
    host.resize(400, 300);
    TNoteEditForm* reader = EmbedSectionCommentsEditor(&host, false);
    reader->LoadFromXMLString(notesOf(second).toStdString());
    // The round trip is complete: typed text, XML in the table, and a second editor made by the
    // same function. Trimming ignores the line breaks around the paragraph.
    EXPECT_EQ(plainText(reader->rve->document()).trimmed(), "Send the invoice on Monday");

    // Closing with unsaved comments asks now.
    type(QStringLiteral(" and Tuesday"));
    {
        Answers answers(mrYesSlot);
        window->close();
        // Looks for the question among the texts instead of comparing the whole list, so another
        // dialog shown while closing would not fail the test.
        EXPECT_TRUE(answers.texts.contains("Do you want to save changes to the Task's Comments"));
    }
    EXPECT_TRUE(notesOf(second).contains(QStringLiteral("Tuesday")));

    // Without "Edit Tasks": read-only, no toolbars.
    users::RefusePermission(module_->CurrentUser.Permissions, 29);
    window = open();
    show(work);
    window->RecordTabs->SetTabIndex(1);
    focus(second);
    ASSERT_NE(window->GetCommentsEditor(), nullptr);
    EXPECT_TRUE(window->GetCommentsEditor()->isReadOnly());
    // isVisibleTo asks whether the toolbar would show once the window does, so the answer does not
    // hang on the window being on screen.
    EXPECT_FALSE(window->FCommentsEditor->RVEDockTop->isVisibleTo(window));
    EXPECT_FALSE(window->FCommentsEditor->PanelRichTools->isVisibleTo(window));
}

TEST_F(TaskDetailsTest, TheLinksTabCountsLinksAndTakesDroppedFiles)
{
    const int work = folder(topFolder(), "Work");
    const int linked = task(work, "linked"), lonely = task(work, "lonely"), other = task(work, "other");
    // Both links start at "linked", which therefore counts two. "other" is only the far end of one
    // of them and must still count 1, so links are counted from both ends.
    ASSERT_TRUE(module_->AddLinkRecord(4000, linked, other, 4000));
    ASSERT_TRUE(module_->AddLinkRecord(4000, linked, lonely, 4000));
    TTasksForm* window = open();
    show(work);
    auto caption = [window] { return window->RecordTabs->TabItems()->Items(2)->Caption(); };
    focus(linked);
    EXPECT_EQ(caption(), "&Related Links (2)");
    focus(other);
    EXPECT_EQ(caption(), "&Related Links (1)");
    const int alone = task(work, "alone");
    // "alone" was added behind the window's back, after the list was loaded. Without the refresh
    // there would be no node for focus() to find.
    window->RefreshTaskList();
    focus(alone);
    // With no links the caption drops the number altogether instead of showing "(0)".
    EXPECT_EQ(caption(), "&Related Links");

    QTemporaryDir files;
    const QString file = files.path() + QStringLiteral("/plan.txt");
    // Only creates an empty file: the temporary QFile closes it at the end of the statement.
    QFile(file).open(QIODevice::WriteOnly);
    module_->SetCurrentSection(3);
    window->RecordTabs->SetTabIndex(2);
    ASSERT_TRUE(window->vstTaskLinks->OnFilesDropped);
    // Calls the drop handler directly, without a real drag. The focused task, "alone", is the one
    // that gets the link.
    window->vstTaskLinks->OnFilesDropped({file});
    TVelmDBQuery query(module_->Zentv.get());
    const std::string id = std::to_string(alone);
    // The new link may be stored with the task at either end, so both directions are counted, and
    // together they must give exactly one row.
    query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM Links WHERE (FromId = " + id +
                            " AND FromIdType = 4000 AND ToIdType = 60000) OR (ToId = " + id +
                            " AND ToIdType = 4000 AND FromIdType = 60000)");
    query.Open();
    EXPECT_EQ(query.GetAsInteger("n"), 1);
    EXPECT_EQ(module_->CountLinks(alone, 4000), 1);
}

TEST_F(TaskDetailsTest, ThreeSelectedCardsPrintOnePerPage)
{
    const int work = folder(topFolder(), "Work");
    const int a = task(work, "Alpha card"), b = task(work, "Bravo card"), c = task(work, "Charlie card");
    TTasksForm* window = open();
    show(work);
    QTreeView* list = window->vstTasksList;
    list->selectionModel()->clearSelection();
    // Select without Clear adds a row each time, so the three tasks end up selected together. That
    // is why the selection is emptied first and focus() is not used.
    for (int id : {a, b, c})
        list->selectionModel()->setCurrentIndex(window->ListModel()->IndexOf(window->FindTaskNode(id)),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTemporaryDir out;
    const std::string pdf = (out.path() + QStringLiteral("/cards.pdf")).toStdString();
    QPrinter& printer = module_->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Stands in for the print dialog: it names the output file and returns true, as if the user
    // had accepted. The printer was switched to PDF before, so nothing goes to a real device.
    TScopedPrintPresenters presenters([&](TPrintDialog&, QPrinter& Printer) {
        Printer.setOutputFileName(QString::fromStdString(pdf));
        return true;
    });
    window->actPrintTaskDetails->trigger();
    EXPECT_FALSE(module_->PrintPreviewOpen);
    // The match in pages points into info.output, so info has to stay alive as long as pages is
    // read.
    const ProgramResult info = RunProgram({"pdfinfo", pdf});
    std::smatch pages;
    ASSERT_TRUE(std::regex_search(info.output, pages, std::regex("Pages:\\s+(\\d+)"))) << info.output;
    EXPECT_EQ(pages[1], "3");
    // The expected order is taken from the window's own selection, so the test does not assume
    // that the list sorts the tasks as they were created.
    const std::vector<int> order = window->SelectedTaskIds();
    ASSERT_EQ(order.size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        // The same number for the first and last page makes pdftotext return just that page.
        const std::string text =
            RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).output;
        const std::string subject = row(order[size_t(page - 1)]).GetAsWideString("Subject").toStdString();
        // Skips the blanks, line ends and form feeds before the first word; the page must then
        // begin with the subject of its own task.
        const size_t first = text.find_first_not_of(" \n\f");
        EXPECT_EQ(text.compare(first, subject.size(), subject), 0) << page << ": " << text;
    }
}

TEST_F(TaskDetailsTest, QuickSearchFindsByColumnAnyColumnAndComments)
{
    const int work = folder(topFolder(), "Work");
    const int empty = folder(topFolder(), "Empty");
    task(work, "Call the bank", "Not Started");
    const int waiting = task(work, "Order paper", "Waiting on someone");
    const int twice = task(work, "report the report", "Not Started");
    const int regex = task(work, "Check inventory", "Completed");
    const int commented = task(work, "Plain task");
    TVelmDBTable& t = row(commented);
    t.Edit();
    t.SetWideMemo("Notes", QStringLiteral("Remember the invoice for Bob"));
    t.Post();
    TTasksForm* window = open();
    show(work);
    // Captures the window pointer by reference, as find does, because the variable is set to a new
    // window later in the test.
    auto subjectOfFocus = [&window] {
        TTaskRow* row = window->ListModel()->RowAt(window->vstTasksList->currentIndex());
        return row ? row->Data.Subject : QString();
    };
    // Sets the search up as the user would: field, operator, text, then a new search or a search
    // for the next match. Field -2 searches the comments and has its operator box disabled, so no
    // operator is chosen for it.
    auto find = [&window](int Field, TQuickSearchOperator Op, const QString& Text, bool Next) {
        window->SearchFieldItemClick(Field);
        if (Field != -2)
            window->ChooseSearchOperator(Op);
        window->cbTaskGridFieldsSearchTerm->setText(Text);
        window->QuickSearch(Next);
    };
    using Op = TQuickSearchOperator;
    // The cases run in order on one window and share its search history, which is checked after
    // the loop; moving or adding a case can change those checks. The same text "inv(oice|entory)"
    // finds "Check inventory" as a regular expression and nothing as a plain beginning.
    const struct {
        int field;
        Op op;
        const char* text;
        bool next;
        int answer;
        const char* focus;     // subject focused after the search
        const char* message;   // the dialog's text, empty for none
    } cases[] = {
        {-1, Op::Contains, "waiting", false, mrYesSlot, "Order paper", ""},
        {-1, Op::Contains, "waiting", true, mrCancelSlot, "", "Reached the end of the list and no match was found."},
        {-1, Op::Contains, "waiting", true, mrYesSlot, "Order paper", "Reached the end of the list"},
        {5, Op::EndsWith, "report", false, mrYesSlot, "report the report", ""},
        {5, Op::RegExpr, "inv(oice|entory)", false, mrYesSlot, "Check inventory", ""},
        {5, Op::StartsWith, "inv(oice|entory)", false, mrYesSlot, "", "No matching result was found."},
        {5, Op::RegExpr, "inv(oice", false, mrYesSlot, "", "The search text is not a valid regular expression."},
        {-2, Op::Contains, "INVOICE", false, mrYesSlot, "Plain task", ""},
    };
    for (const auto& c : cases) {
        // A new recorder for each case, so a text left by an earlier search cannot pass for this
        // one's.
        Answers answers(c.answer);
        // A next search starts from the current row. "Order paper" is the only match for
        // "waiting", so the search must reach the end of the list; Yes then goes round and finds
        // the same row again.
        if (c.next)
            focus(waiting);
        find(c.field, c.op, QString::fromUtf8(c.text), c.next);
        if (*c.focus) {
            EXPECT_EQ(subjectOfFocus(), QString::fromUtf8(c.focus)) << c.text;
        }
        if (*c.message) {
            ASSERT_FALSE(answers.texts.isEmpty()) << c.text;
            EXPECT_TRUE(answers.texts[0].startsWith(QString::fromUtf8(c.message))) << answers.texts[0].toStdString();
        } else {
            EXPECT_TRUE(answers.texts.isEmpty()) << c.text << answers.texts.join("|").toStdString();
        }
    }
    EXPECT_EQ(window->RecordTabsTag, 1);
    (void)twice;
    (void)regex;
    EXPECT_FALSE(window->cbTaskGridSearchOperator->isEnabled());
    // The newest term comes first and keeps its capitals, although the search itself matched
    // "invoice".
    EXPECT_EQ(window->SearchHistory.Entries().value(0), "INVOICE");
    // A term is remembered even when it was refused as a regular expression.
    EXPECT_TRUE(window->SearchHistory.Entries().contains("inv(oice"));

    // Accents come back from the history as typed; the 21st entry drops the oldest.
    {
        // No task matches this text, so the message about it needs an answer.
        Answers answers;
        find(5, Op::Contains, QStringLiteral("Überprüfung café"), false);
    }
    window->close();
    window = open();
    EXPECT_EQ(window->SearchHistory.Entries().value(0), QStringLiteral("Überprüfung café"));
    // Starts the count from nothing, so the 21 terms below are the only ones in the list.
    window->ClearSearchHistory();
    show(work);
    {
        Answers answers(mrYesSlot);
        for (int n = 1; n <= 21; ++n)
            find(5, Op::Contains, QStringLiteral("term %1").arg(n), false);
    }
    // Twenty-one terms go in and twenty stay: "term 21" is first, "term 1" has dropped out, and
    // "term 2" is now the oldest.
    EXPECT_EQ(window->SearchHistory.Entries().size(), 20);
    EXPECT_EQ(window->SearchHistory.Entries().first(), "term 21");
    EXPECT_EQ(window->SearchHistory.Entries().last(), "term 2");

    // An empty list: the message, the history alone.
    show(empty);
    const QStringList before = window->SearchHistory.Entries();
    // Both kinds of search must give the one message and leave the history as it was.
    for (bool next : {false, true}) {
        Answers answers;
        find(5, Op::Contains, QStringLiteral("anything"), next);
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts[0].startsWith("There are no items to search in."));
    }
    EXPECT_EQ(window->SearchHistory.Entries(), before);
}

TEST_F(TaskDetailsTest, TheHistoryMenuShowsTermsAsTypedAndSearchesAgain)
{
    const int work = folder(topFolder(), "Work");
    const int smith = task(work, "Smith & Jones");
    task(work, "Other task");
    TTasksForm* window = open();
    show(work);
    window->SearchFieldItemClick(5);
    window->ChooseSearchOperator(TQuickSearchOperator::Contains);
    window->cbTaskGridFieldsSearchTerm->setText(QStringLiteral("Smith & J"));
    window->QuickSearch(false);
    window->cbTaskGridFieldsSearchTerm->setText(QStringLiteral("other"));
    window->QuickSearch(false);

    // The entries are read while the menu is up, as the user would see them.
    window->MRUQuickSearch->popup(QPoint(0, 0));
    const QList<QAction*> items = window->MRUQuickSearch->actions();
    window->MRUQuickSearch->close();
    // Two remembered terms, a separator and the two fixed commands make five.
    ASSERT_EQ(items.size(), 5);
    // A menu would take a lone "&" as the mark of a shortcut letter.
    EXPECT_EQ(items[0]->iconText(), QStringLiteral("other"));
    // Unless it is set separately, QAction derives iconText from the text with the shortcut marks
    // removed, so a doubled "&&" comes back as one "&".
    EXPECT_EQ(items[1]->iconText(), QStringLiteral("Smith & J"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], window->tbiPasteAndSearch);
    EXPECT_EQ(items[4], window->tbiClearSearchHistory);

    // The box still holds "other" from the last search, so the restored term and the focus on the
    // "Smith & Jones" task show that the entry both fills the box and searches.
    items[1]->trigger();
    EXPECT_EQ(window->cbTaskGridFieldsSearchTerm->text(), QStringLiteral("Smith & J"));
    TTaskRow* focused = window->ListModel()->RowAt(window->vstTasksList->currentIndex());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Data.Id, smith);
}

}  // namespace

// "Add Linked ..." on a local database from the template: a note made at
// once in the notebook chosen in the real chooser, a journal entry under the
// journal's top folder, an appointment through a calendar window whose
// new-event editor reports what it stored, and the editors given the link
// request; the rows read back with ztsql once the file is closed.
#include "app/datamodule/dm.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_view.h"
#include "platform/richtext/xml/rich_xml.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/launch/launch_test_support.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QBuffer>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTemporaryDir>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

// A calendar window whose new-event editor stores what the test says.
class TLinkedCalendarWindow : public TBaseSubForm, public TSectionWindow {
public:
    // The 1 must match the code this window's factory is registered under. TearDown clears the
    // same code.
    int SectionCode() const override { return 1; }
    void UpdateLook() override {}
    int CreateLinkedAppointment(const QString& FirstText) override
    {
        // The text is kept before Editor runs, so a test can check it even when the editor reports
        // nothing. With no Editor set the answer is 0, the same as a cancelled editor.
        GivenText = FirstText;
        return Editor ? Editor() : 0;
    }
    // Static because a factory called by the module builds the window and the test never holds it.
    // A test may store a lambda here that refers to its own locals, so TearDown empties it.
    static inline std::function<int()> Editor;
    static inline QString GivenText;
};

// An editor that records the link request and the first text it is given.
class TLinkedEditorRecorder : public QWidget, public TItemEditor {
public:
    int RecordId() const override { return FId; }
    void SetRecordId(int Id) override { FId = Id; }
    // Logging the id shows whether SetRecordId ran first: "new -1" means the module gave -1 for a
    // new item, "new -99" that it gave none.
    void InitNewItem() override { Log << QStringLiteral("new %1").arg(FId); }
    void LoadItem() override {}
    void SetLinkRequest(const TItemLinkRequest& R) override
    {
        // The four numbers keep a fixed order: link kind, type of the source, id of the source,
        // kind of the new item. A task linked from contact 7 logs "link 2000 2000 7 4000".
        Log << QStringLiteral("link %1 %2 %3 %4").arg(R.LinkKind).arg(R.FromIdType).arg(R.FromId).arg(R.NewKind);
    }
    void SetSeedText(const QString& Text) override { Log << QStringLiteral("seed ") + Text; }
    // Shared by all instances and kept from test to test, so a test clears it before use.
    static inline QStringList Log;

private:
    int FId = -99;
};

// Each test gets a new database file in its own directory, with the administrator signed in,
// messages answered from a queue and the folder chooser driven by ChooseInChooser. A test adds its
// rows through module, triggers an action, calls Close and then reads the file with Ztsql.
class TdmLinkedCommands : public ::testing::Test {
protected:
    // Each step rests on the ones before it: the environment points into the temporary directory
    // before a Tdm exists, the engine runs before the template is written, and the file is there
    // before the connection opens.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module->OpenTables());
        module->VyrFT->SetConnected(false);
        ASSERT_TRUE(module->SignedIn());  // the administrator's session
        // The text of each message is recorded, then answered from the front of answers. An empty
        // queue answers cancel, as front() on an empty deque is undefined. With one yes queued, a
        // first question gets yes and a second gets cancel.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            said << Dialog.MessageLabel->text();
            if (answers.empty())
                return int(mrCancelSlot);
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    void TearDown() override
    {
        // The registrations and the static Editor outlive the fixture, so they are emptied here or
        // the next test would meet them.
        RegisterSectionWindow(1, {});
        RegisterItemEditor(QStringLiteral("TTaskEditorForm"), {});
        TLinkedCalendarWindow::Editor = {};
        presenter.reset();
        Close();
        // The module owns the database connection, so it is destroyed before the engine is
        // stopped.
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // Tests call this before reading the file and TearDown calls it again; the second call finds
    // the module disconnected and returns. The null check covers a SetUp that failed before the
    // module was made.
    void Close()
    {
        if (!module || !module->Connected())
            return;
        module->CloseSectionWindows(true);
        module->EndUserSession();
        // The tables are deactivated while the connection is still there, and only then is it
        // dropped.
        for (TVelmDBTable* table : module->ZentvTables())
            table->SetActive(false);
        module->Zentv->SetConnected(false);
    }
    // Runs the separate ztsql program on the file, so call it after Close. The output is a line of
    // column names and then one line per row, with tabs between values. A query that finds no rows
    // therefore gives the names alone, such as "id\n".
    std::string Ztsql(const std::string& sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", sql, file});
        EXPECT_EQ(result.exitCode, 0) << sql;
        return result.output;
    }
    // Sets a single column and returns the id the table assigned on Post. GetLastAutoIncValue is
    // read straight after the Post, before another row can be added.
    int AddRow(TVelmDBTable& Table, const char* Column, int Value)
    {
        Table.Append();
        Table.SetAsInteger(Column, Value);
        Table.Post();
        return int(Table.GetLastAutoIncValue("id"));
    }
    int Folder(int Parent, int Type, const char* Name)
    {
        return module->AddFolder(Parent, Type, QString(), 0, 0, module->GetFolderTypeImageIndex(Type),
                                 QString::fromLatin1(Name));
    }
    // Uses the folder of this type that the database already has, or makes one with parent 0. An
    // id of 0 or less counts as not found.
    int Top(int Type)
    {
        const int id = module->GetFolderIdByType(Type);
        return id > 0 ? id : Folder(0, Type, "Top");
    }
    // The chooser selects FolderId and presses OK, or is cancelled (-1).
    void ChooseInChooser(int FolderId)
    {
        // Replaces how the module runs its chooser, and stays set until the next call. The cast
        // relies on the module passing a TChooseItemFolderForm to this hook.
        module->RunChooseFolderDialog = [this, FolderId](QDialog& Dialog) {
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            // Lets the events queued by show() run before the name field and the tree are read.
            QApplication::processEvents();
            // Counted before the folder is looked up, so a cancelled chooser counts as a run too.
            ++chooserRuns;
            offeredName = form.edtItemName->text();
            TNavNode* node = WalkNavigatorNodes(*form.vst, true,
                                                [FolderId](TNavNode* Node) { return Node->Data()->Id == FolderId; });
            // No node has the id -1, which is how a test cancels. A folder missing from the tree
            // ends the same way, so a wrong id shows up as nothing being made.
            if (!node) {
                form.reject();
                return form.result();
            }
            form.vst->FocusAndSelect(node);
            // Clicking the real button runs the form's own handling of OK. The form's result is
            // handed back instead of assuming that it accepted.
            form.btnOK->click();
            return form.result();
        };
    }
    // A task current in the tasks section.
    int CurrentTask()
    {
        const int task = AddRow(*module->TaskEvents, "FolderId", Top(300));
        module->SetCurrentSection(3);
        module->DatabaseState.CurrentTaskID = task;
        // The actions take their state from the section and the current id only when this runs.
        // Without it the linked commands could still be disabled, and triggering a disabled
        // QAction does nothing.
        module->UpdateActions();
        return task;
    }
    QAction* Act(const char* Name) { return module->Action(QString::fromLatin1(Name)); }

    // Declared first and so destroyed last: the directory is removed only after module, whose
    // database file lies in it.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::string file;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    QStringList said;
    // One entry is used up by each message, in order.
    std::deque<int> answers;
    int chooserRuns = 0;
    QString offeredName;
};

const QString kLinkQuestion = QStringLiteral("Would you like to link the new %1 to your selected Task?");

// A note is itself a Folders row: the top folder has type 200, the notebook 201 and the note 202,
// with its text in NoteProperties. The test follows one note from the question through the chooser
// to those two tables and to Links.
TEST_F(TdmLinkedCommands, ALinkedNoteIsMadeInTheChosenNotebookAndJoinsTheTask)
{
    const int book = Folder(Top(200), 201, "Projects");
    const int task = CurrentTask();
    QString expectedName;
    // Asked for before the note exists, so the name is worked out over the same folders as the one
    // the chooser offers.
    module->MakeNewFolderName(202, 1, expectedName);
    ChooseInChooser(book);
    answers = {int(mrYesSlot)};
    module->NewItemSeedText = QStringLiteral("Call the plumber");
    ASSERT_TRUE(Act("actAddLinkedNote")->isEnabled());
    Act("actAddLinkedNote")->trigger();
    // This test set the pending text itself and takes it back itself. The menu commands are
    // checked further down to clear it on their own.
    module->NewItemSeedText.clear();
    EXPECT_EQ(said, QStringList{kLinkQuestion.arg("Note")});
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(offeredName, expectedName);
    const int note = module->DatabaseState.CurrentNoteID;
    ASSERT_GT(note, 0);
    EXPECT_EQ(module->CurrentSection(), 4);
    Close();
    EXPECT_EQ(Ztsql("SELECT ParentId, FolderType, Name FROM Folders WHERE id = " + std::to_string(note) + ";"),
              "ParentId\tFolderType\tName\n" + std::to_string(book) + "\t202\t" + expectedName.toStdString() + "\n");
    EXPECT_EQ(Ztsql("SELECT DocumentBody FROM NoteProperties WHERE NoteId = " + std::to_string(note) + ";"),
              "DocumentBody\nCall the plumber\n");
    // There is no WHERE, so the comparison also proves that this is the only link. It runs from
    // the task, type 4000, to the note, type 1000.
    EXPECT_EQ(Ztsql("SELECT FromId, FromIdType, ToId, ToIdType FROM Links;"),
              "FromId\tFromIdType\tToId\tToIdType\n" + std::to_string(task) + "\t4000\t" + std::to_string(note) +
                  "\t1000\n");
}

// Walks through the ways to say no: at the question, in the chooser after a yes, and at the
// journal and appointment questions. Neither a folder row nor a link may remain.
TEST_F(TdmLinkedCommands, DecliningTheQuestionOrTheChooserMakesNothing)
{
    const int book = Folder(Top(200), 201, "Projects");
    CurrentTask();
    ChooseInChooser(book);
    answers = {int(mrCancelSlot)};
    Act("actAddLinkedNote")->trigger();
    // A no to the question ends the command before the chooser opens, although a valid notebook
    // was ready to be chosen.
    EXPECT_EQ(chooserRuns, 0);
    // Linked, then the chooser cancelled.
    ChooseInChooser(-1);
    answers = {int(mrYesSlot)};
    Act("actAddLinkedNote")->trigger();
    EXPECT_EQ(chooserRuns, 1);
    // And the journal and appointment questions declined.
    answers = {int(mrCancelSlot), int(mrCancelSlot)};
    Act("actAddLinkedJournal")->trigger();
    Act("actAddLinkedAppointment")->trigger();
    // Two note questions, one for the journal and one for the appointment. The chooser is not a
    // message and is not counted here.
    EXPECT_EQ(said.size(), 4);
    Close();
    // The column name alone means that no note (202) and no journal entry (102) was stored.
    EXPECT_EQ(Ztsql("SELECT id FROM Folders WHERE FolderType = 202 OR FolderType = 102;"), "id\n");
    EXPECT_EQ(Ztsql("SELECT id FROM Links;"), "id\n");
}

// No chooser is set up here, because the entry goes straight under the journal's top folder: type
// 102 below type 100. Its text is stored in DiaryProperties, where a note uses NoteProperties.
TEST_F(TdmLinkedCommands, ALinkedJournalEntryIsDatedTodayUnderTheJournalsTop)
{
    const int top = Top(100);
    const int task = CurrentTask();
    answers = {int(mrYesSlot)};
    module->NewItemSeedText = QStringLiteral("Met the plumber");
    Act("actAddLinkedJournal")->trigger();
    module->NewItemSeedText.clear();
    EXPECT_EQ(said, QStringList{kLinkQuestion.arg("Journal Entry")});
    const int entry = module->CurrentJournalID;
    ASSERT_GT(entry, 0);
    // Locate moves the table to the entry's row, and GetAsDateTime then reads from that row.
    ASSERT_TRUE(module->Folders->Locate("id", TVariant::FromInteger(entry)));
    // The whole part of a date-time is the day and the fraction is the time of day, so floor()
    // leaves a value to compare with Today().
    EXPECT_EQ(std::floor(module->Folders->GetAsDateTime("CreationDate")), Today());
    Close();
    EXPECT_EQ(Ztsql("SELECT ParentId, FolderType FROM Folders WHERE id = " + std::to_string(entry) + ";"),
              "ParentId\tFolderType\n" + std::to_string(top) + "\t102\n");
    EXPECT_EQ(Ztsql("SELECT DocumentBody FROM DiaryProperties WHERE DiaryId = " + std::to_string(entry) + ";"),
              "DocumentBody\nMet the plumber\n");
    EXPECT_EQ(Ztsql("SELECT FromId, FromIdType, ToId, ToIdType FROM Links;"),
              "FromId\tFromIdType\tToId\tToIdType\n" + std::to_string(task) + "\t4000\t" + std::to_string(entry) +
                  "\t6000\n");
}

// The link must go to the id the editor returns and not to the newest appointment. Both halves add
// a row that a lookup of the highest id would wrongly pick.
TEST_F(TdmLinkedCommands, OnlyTheAppointmentTheEditorReportsIsLinked)
{
    RegisterSectionWindow(1, [](int) -> TBaseSubForm* { return new TLinkedCalendarWindow; });
    const int task = CurrentTask();
    // Cancelled: nothing is linked, though a newer appointment exists.
    AddRow(*module->DayViewEvents, "Options", 0);
    // A return of 0 stands for an editor closed without saving.
    TLinkedCalendarWindow::Editor = [] { return 0; };
    answers = {int(mrYesSlot)};
    module->NewItemSeedText = QStringLiteral("Plumber visit");
    Act("actAddLinkedAppointment")->trigger();
    // The window gets the pending text before its outcome is known, so it is there even after a
    // cancel.
    EXPECT_EQ(TLinkedCalendarWindow::GivenText, QStringLiteral("Plumber visit"));
    // Saved: the reported appointment, while another user's came after it.
    int reported = 0;
    // Stores two rows and returns the first. If the ids were 2 and 3, the link has to name 2. The
    // lambda writes to the test's local reported, which the final comparison reads.
    TLinkedCalendarWindow::Editor = [&] {
        reported = AddRow(*module->DayViewEvents, "Options", 0);
        AddRow(*module->DayViewEvents, "Options", 0);
        return reported;
    };
    // The first run went through the calendar's window, so the tasks section is made current again
    // to have the task as the source.
    module->SetCurrentSection(3);
    answers = {int(mrYesSlot)};
    Act("actAddLinkedAppointment")->trigger();
    module->NewItemSeedText.clear();
    Close();
    // Two runs and one row: the cancelled run left no link, and the saved one joins the task to
    // the reported appointment, type 3000.
    EXPECT_EQ(Ztsql("SELECT FromId, FromIdType, ToId, ToIdType FROM Links;"),
              "FromId\tFromIdType\tToId\tToIdType\n" + std::to_string(task) + "\t4000\t" + std::to_string(reported) +
                  "\t3000\n");
}

// Here the module makes no item itself. It hands the source, the pending text and the new id to
// the editor, and the log shows in what order.
TEST_F(TdmLinkedCommands, AnEditorGetsTheLinkRequestAndThePendingText)
{
    RegisterItemEditor(QStringLiteral("TTaskEditorForm"), [] { return new TLinkedEditorRecorder; });
    TLinkedEditorRecorder::Log.clear();
    const int contact = AddRow(*module->Contacts, "Folder", Top(600));
    module->SetCurrentSection(2);
    module->DatabaseState.CurrentContactID = contact;
    module->UpdateActions();
    answers = {int(mrYesSlot)};
    module->NewItemSeedText = QStringLiteral("from the mail");
    Act("actAddLinkedTask")->trigger();
    module->NewItemSeedText.clear();
    EXPECT_EQ(said, QStringList{"Would you like to link the new Task to your selected Contact?"});
    // The link request and the text arrive before InitNewItem, so the editor has both when it
    // starts the new item. The id is already -1 by then.
    EXPECT_EQ(TLinkedEditorRecorder::Log,
              QStringList({QStringLiteral("link 2000 2000 %1 4000").arg(contact), "seed from the mail", "new -1"}));
    // Without the editor the command says so without asking.
    said.clear();
    // No contact editor is registered, so the one message is the notice; a link question would
    // have added a second text to said.
    Act("actAddLinkedContact")->trigger();
    EXPECT_EQ(said, QStringList{"The contact editor is not available in this version of Zentavo yet."});
    // topLevelWidgets() returns a list of its own, so deleting a window does not disturb the loop.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (dynamic_cast<TLinkedEditorRecorder*>(window))
            delete window;
}

// A read-only view showing Text, with its first Selected characters chosen,
// and the rich-text menu opened over it (popping up nothing).
std::unique_ptr<RichView> MenuOverText(Tdm& Module, const QString& Text, int Selected)
{
    auto view = std::make_unique<RichView>();
    appendPlainText(view->document().items, Text);
    view->resize(500, 200);
    // The text is laid out at the size just set before a range is selected and the menu is opened
    // at a point in the view.
    view->format();
    EXPECT_TRUE(view->selectRange(view->document().items, 0, 0, 0, Selected));
    // A real popup would wait for the user. With the hook empty, OpenRichViewMenu still prepares
    // the menu and the test can trigger its entries.
    Module.PopupRichViewMenu = [](QMenu*, const QPoint&) {};
    Module.OpenRichViewMenu(view.get(), QPoint(5, 5));
    // The caller has to keep the view while it triggers menu entries, since they work on the text
    // selected in it.
    return view;
}

// The menu entry turns the selection into the pending text, and the linked journal command uses
// that as the body. The text must be gone afterwards whether an entry was made or declined, or it
// would end up in the next new item.
TEST_F(TdmLinkedCommands, TheSelectionBecomesALinkedJournalEntryAndThePendingTextIsGoneOnEveryWayOut)
{
    Top(100);
    CurrentTask();
    // The first 15 characters are "Met the plumber", which is the body expected below.
    const auto view = MenuOverText(*module, QStringLiteral("Met the plumber at noon"), 15);
    answers = {int(mrYesSlot)};
    module->tbistNewJournal->trigger();
    EXPECT_TRUE(module->NewItemSeedText.isEmpty());
    const int entry = module->CurrentJournalID;
    ASSERT_GT(entry, 0);
    // Declined: nothing made, nothing pending.
    answers = {int(mrCancelSlot)};
    module->tbistNewJournal->trigger();
    EXPECT_TRUE(module->NewItemSeedText.isEmpty());
    // Still the entry of the first run: a declined command leaves the current journal entry as it
    // was.
    EXPECT_EQ(module->CurrentJournalID, entry);
    Close();
    EXPECT_EQ(Ztsql("SELECT DocumentBody FROM DiaryProperties WHERE DiaryId = " + std::to_string(entry) + ";"),
              "DocumentBody\nMet the plumber\n");
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 102;"), "n\n1\n");
}

// A message window that records what it is given, and a mail window with
// one focused message.
class TRecordingComposeWindow : public QWidget, public TMailComposeWindow {
public:
    // The setters left empty are not part of what the test compares. The calls that do write to
    // Log are compared as one list, so their order counts and an extra call fails the test.
    void SetSender(const QString&) override {}
    void SetRecipients(const QString& To) override { Log << QStringLiteral("to ") + To; }
    void SetSubject(const QString& Subject) override { Log << QStringLiteral("subject ") + Subject; }
    void SetCC(const QString&) override {}
    void SetBCC(const QString&) override {}
    void SetLinkRequest(int, int, int) override {}
    void ApplyNewMailTemplate() override { Log << QStringLiteral("template"); }
    void SetBodyContent(const RichDocument& Document, const QString& Text) override
    {
        // The body comes both as plain text and as a document. Logging the two side by side shows
        // that they carry the same selection.
        Log << QStringLiteral("body ") + Text + QStringLiteral(" / ") + plainText(Document);
    }
    static inline QStringList Log;
};
class TFocusedMailWindow : public TBaseSubForm, public TSectionWindow {
public:
    TFocusedMailWindow()
    {
        // One row in a model of one column, made current, gives the window a focused message.
        FList.setModel(&FModel);
        FList.setCurrentIndex(FModel.index(0, 0));
    }
    int SectionCode() const override { return 9; }
    void UpdateLook() override {}
    // The interface asks for a changeable view from a const method, hence the cast.
    QAbstractItemView* ItemList() const override { return const_cast<QTreeView*>(&FList); }
    bool FocusedMailHeader(QString& Subject, QString& SentFrom) const override
    {
        Subject = FocusedSubject;
        SentFrom = QStringLiteral("ann@example.org");
        return true;
    }
    // Static so that the test can change the subject without reaching the window, which is opened
    // once and used for both replies.
    static inline QString FocusedSubject;

private:
    // Declared before the list and so destroyed after it: the view does not outlive its model.
    QStandardItemModel FModel{1, 1};
    QTreeView FList;
};

// Sender and subject come from the focused message and the body from the selected text. The second
// part composes a new mail from the same selection, with neither a recipient nor a reply subject.
TEST_F(TdmLinkedCommands, AReplyFromContentAnswersTheFocusedMessage)
{
    RegisterToolWindow(QString::fromLatin1(kMailMessageWindowClass), [] { return new TRecordingComposeWindow; });
    RegisterSectionWindow(9, [](int) -> TBaseSubForm* { return new TFocusedMailWindow; });
    // Permission numbers are stored from index 3 on, so section 9 is governed by entry 12.
    module->CurrentUser.Permissions[3 + 9] = 1;
    module->ShowSection(9);
    ASSERT_TRUE(module->SectionWindow(9));
    const auto view = MenuOverText(*module, QStringLiteral("Tuesday suits me"), 7);
    // A subject that already has "re:" in it stays as it is, even in lower case and after "Fwd: ".
    // "Plans" has none and becomes "Re: Plans".
    const struct {
        const char* focused;
        const char* subject;
    } cases[] = {{"Fwd: re: plans", "Fwd: re: plans"}, {"Plans", "Re: Plans"}};
    for (const auto& c : cases) {
        TFocusedMailWindow::FocusedSubject = QString::fromUtf8(c.focused);
        TRecordingComposeWindow::Log.clear();
        module->tbrvmComposeReplyfromContent->trigger();
        EXPECT_EQ(TRecordingComposeWindow::Log,
                  QStringList({"to ann@example.org", QStringLiteral("subject ") + QString::fromUtf8(c.subject),
                               "body Tuesday / Tuesday"}))
            << c.focused;
    }
    // Mail from content: no recipient, the default subject, no template.
    TRecordingComposeWindow::Log.clear();
    module->Options.DefaultSubject = QStringLiteral("Hello");
    module->tbrvmComposeMailfromContent->trigger();
    // "to " with nothing after it records an empty recipient. A "template" entry would show that
    // the new-mail template had been applied.
    EXPECT_EQ(TRecordingComposeWindow::Log, QStringList({"to ", "subject Hello", "body Tuesday / Tuesday"}));
    // The window is closed while its class is still registered. TearDown does not clear section 9
    // or the message window, so this test does it itself.
    module->CloseSectionWindows(true);
    RegisterSectionWindow(9, {});
    RegisterToolWindow(QString::fromLatin1(kMailMessageWindowClass), {});
}

TEST_F(TdmLinkedCommands, TheColumnChooserShowsAndHidesAListsColumns)
{
    QStandardItemModel model(3, 45);
    for (int column = 0; column < 45; ++column) {
        model.setHeaderData(column, Qt::Horizontal, QStringLiteral("Column %1").arg(column));
        model.setHeaderData(column, Qt::Horizontal, QStringLiteral("Hint %1").arg(column), Qt::ToolTipRole);
    }
    QTreeView list;
    list.setModel(&model);
    list.setColumnHidden(3, true);
    module->AttachListHeaderMenu(&list);
    QMenu* shown = nullptr;
    // Keeps the menu instead of showing it, so its entries can be triggered directly.
    module->PopupListHeaderMenu = [&](QMenu* Menu, const QPoint&) { shown = Menu; };
    // The same signal that a right click on the header sends, so this also covers the connection
    // made by AttachListHeaderMenu.
    emit list.header()->customContextMenuRequested(QPoint(4, 4));
    ASSERT_EQ(shown, module->pmlvHeader);
    QList<QAction*> items;
    // Only the checkable entries stand for columns; others in the menu are left out of the count.
    for (QAction* action : shown->actions())
        if (action->isCheckable())
            items << action;
    ASSERT_EQ(items.size(), 19);
    // Column 3 was hidden before the menu opened, so its entry starts unchecked, and triggering it
    // brings the column back.
    EXPECT_FALSE(items[3]->isChecked());
    EXPECT_EQ(items[5]->toolTip(), "Hint 5");
    items[3]->trigger();
    EXPECT_FALSE(list.isColumnHidden(3));
    module->OpenListHeaderMenu(&list, QPoint(4, 4));
    // The index is into all the menu's actions, not just the checkable ones, and entry 5 is the
    // one for column 5.
    shown->actions().at(5)->trigger();
    EXPECT_TRUE(list.isColumnHidden(5));
    // The model's columns run from 0 to 44, so both calls are out of range and only have to
    // return.
    module->pmlvHeaderClick(45);  // no such column: nothing
    module->pmlvHeaderClick(-1);
}

TEST_F(TdmLinkedCommands, TheGeneralClipboardCommandsActOnTheFocusedWidget)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(QStringLiteral("harbour master"), &window);
    auto* rich = new RichEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(rich);
    window.resize(400, 300);
    window.show();
    // A widget gets the keyboard focus only in the active window, and the commands look at the
    // focused widget.
    QApplication::setActiveWindow(&window);
    rich->insertText(QStringLiteral("tide tables"));
    // Moves the focus, lets the change arrive and then refreshes the commands for the new widget.
    // The ASSERT leaves only this lambda when it fails, not the whole test.
    const auto focusOn = [&](QWidget* Widget) {
        Widget->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), Widget);
        module->actGenEditUpdate();
    };

    // Paste in an edit needs text on the clipboard, in the editor it does not.
    QApplication::clipboard()->clear();
    focusOn(edit);
    // Copy is enabled although the test has selected nothing in the edit yet.
    EXPECT_TRUE(module->actGenCopy->isEnabled());
    EXPECT_FALSE(module->actGenPaste->isEnabled());
    focusOn(rich);
    EXPECT_TRUE(module->actGenPaste->isEnabled());

    focusOn(edit);
    edit->setSelection(0, 7);
    module->actGenCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "harbour");
    // The first seven characters go and the space after them stays, which leaves " master".
    module->actGenCut->trigger();
    EXPECT_EQ(edit->text(), " master");
    // The clipboard now has text, but Paste was last worked out while it was empty, so the state
    // is refreshed first.
    module->actGenEditUpdate();
    ASSERT_TRUE(module->actGenPaste->isEnabled());
    edit->setCursorPosition(edit->text().size());
    module->actGenPaste->trigger();
    EXPECT_EQ(edit->text(), " masterharbour");

    focusOn(rich);
    rich->selectAll();
    module->actGenCopy->trigger();
    // Trimmed so that a line break around the copied text does not matter.
    EXPECT_EQ(QApplication::clipboard()->text().trimmed(), "tide tables");
    module->actGenCut->trigger();
    EXPECT_TRUE(plainText(rich->document()).trimmed().isEmpty());
}

TEST_F(TdmLinkedCommands, ARichViewXmlStreamIsReadFromItsStart)
{
    RichDocument stored;
    appendPlainText(stored.items, QStringLiteral("Stored note"));
    QBuffer stream;
    stream.setData(saveRichXml(stored));
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(stream.size());  // read from the start wherever it stands
    RichView view;
    EXPECT_TRUE(module->LoadRichViewXML(&view, &stream));
    EXPECT_EQ(plainText(view.document()).trimmed(), "Stored note");

    QBuffer other;
    // This buffer holds no document and is not opened either. The load is refused, and the view
    // still has the text it read before.
    other.setData("not a document");
    EXPECT_FALSE(module->LoadRichViewXML(&view, &other));
    EXPECT_EQ(plainText(view.document()).trimmed(), "Stored note");
    EXPECT_FALSE(module->LoadRichViewXML(nullptr, &stream));
    EXPECT_FALSE(module->LoadRichViewXML(&view, nullptr));

    // The 31st of February cannot be a date. The handler only empties the error text; it neither
    // corrects the value nor clears the failed flag.
    QString value = QStringLiteral("31.02.2026"), error = QStringLiteral("Invalid date");
    bool failed = true;
    Tdm::dtDatePropertiesValidate(value, error, failed);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(value, "31.02.2026");
    EXPECT_TRUE(failed);
}

TEST_F(TdmLinkedCommands, TheWebResearchSubmenuOpensTheServiceWithTheEncodedSelection)
{
    // Six characters are selected, "Q&A #1", chosen because both & and # have a meaning of their
    // own in an address.
    const auto view = MenuOverText(*module, QStringLiteral("Q&A #1 and more"), 6);
    QMenu* submenu = module->mnurvResearchWeb;
    ASSERT_TRUE(submenu);
    EXPECT_EQ(submenu->menuAction()->toolTip(), "Q&A #1");
    // The submenu is filled when it is about to show, so the signal is sent by hand before its
    // entries are read.
    emit submenu->aboutToShow();
    QStringList names;
    for (QAction* item : submenu->actions())
        names << item->text();
    EXPECT_EQ(names, QStringList({"Answers", "Google", "Wikipedia", "Yahoo"}));
    EXPECT_TRUE(submenu->actions().at(1)->toolTip().endsWith("/search?q={TEXT}"));
    // The address goes out as a link from the program.
    SetAskBeforeLaunchingURL(false);
    SetLaunchURLsInOwnBrowser(true);
    RecordingLaunchHost host;
    host.hasBrowser = true;
    submenu->actions().at(1)->trigger();
    // The switches are global, so they are put back before the checks.
    ResetLaunchSwitches();
    // The & becomes %26, the space + and the # %23. Left as they are, & would start another
    // parameter and # would cut the query short.
    EXPECT_TRUE(host.calls.contains("OpenInOwnBrowser https://www.google.com/search?q=Q%26A+%231"))
        << host.calls.join(" | ").toStdString();
}

} // namespace

// The item commands on a local database from the template: their rules as
// one table of cases over the module's real state (users signed in through
// SignIn, current ids set as the section windows set them), and the add-new
// and edit commands against recording editors registered by class name.
#include "app/datamodule/dm.h"

#include "app/datamodule/tool_windows.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_codes.h"
#include "app/users/password_forms.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

namespace {

using ruv::TSecretText;

// An editor that records what the data module asks of it.
class TEditorRecorder : public QWidget, public TItemEditor {
public:
    // The log belongs to the fixture and is held by reference, so several editors write into one
    // list and their calls can be compared in order.
    explicit TEditorRecorder(QStringList& Log) : FLog(Log) {}
    int RecordId() const override { return FId; }
    void SetRecordId(int Id) override { FId = Id; }
    void InitNewItem() override { FLog << QStringLiteral("new %1").arg(FId); }
    void LoadItem() override { FLog << QStringLiteral("load %1").arg(FId); }
    void SetLinkRequest(const TItemLinkRequest& R) override
    {
        FLog << QStringLiteral("link %1 %2 %3 %4").arg(R.LinkKind).arg(R.FromIdType).arg(R.FromId).arg(R.NewKind);
    }
    void SetSeedText(const QString& Text) override { FLog << QStringLiteral("seed ") + Text; }
    void SetParentTask(int TaskId) override { FLog << QStringLiteral("parent %1").arg(TaskId); }
    void SetTransactionKind(const TTransactionLook& Look) override
    {
        // Kept as a field too, because a test may clear the log and still ask which kind the
        // editor was given.
        Kind = Look.Kind;
        FLog << QStringLiteral("kind %1 contact '%2'").arg(Look.Kind).arg(Look.ContactCaption);
    }
    void ApplyTransactionLook(const TTransactionLook& Look) override
    {
        // The panel colour is written as two hex digits per part: 232, 245 and 221 give #e8f5dd.
        // Both captions go into one arg() call, so a percent sign in the first is not taken for a
        // place to fill.
        FLog << QStringLiteral("look %1 %2 #%3%4%5 %6")
                    .arg(Look.Caption, Look.KindMenuCaption)
                    .arg(Look.HelpPanelRed, 2, 16)
                    .arg(Look.HelpPanelGreen, 2, 16)
                    .arg(Look.HelpPanelBlue, 2, 16)
                    .arg(Look.KindPicture);
    }
    void SetHidePasswords(bool Hide) override { FLog << QStringLiteral("hide %1").arg(Hide); }
    bool LoadFromVCard(QIODevice& Stream) override
    {
        // The text is kept even when the card is refused. Accepting it depends only on how it
        // begins, which is enough to try both outcomes.
        Card = QString::fromUtf8(Stream.readAll());
        return Card.startsWith(QStringLiteral("BEGIN:VCARD"));
    }
    bool Modified() const override { return FModified; }
    void SetModified(bool Value) override { FModified = Value; }

    // Stays 0 unless SetTransactionKind is called, which is how a test sees that bank and general
    // editors are given no kind.
    int Kind = 0;
    QString Card;

private:
    QStringList& FLog;
    // An id the module does not hand out here, so "new -99" or "load -99" would show that
    // SetRecordId was left out.
    int FId = -99;
    bool FModified = false;
};

// Section codes.
constexpr int kHomeCode = 0, kTasksCode = 3, kMindMapsCode = 6, kVaultCode = 11, kFinanceCode = 12;

const char kCommandsKeyText[] = "Kq7-zX2_pL9mN4vB";

// Used both to register the recorders and to remove them in TearDown. An editor class that a test
// records has to be in this list, or its factory would remain after the test.
const char* const kRecordedEditorClasses[] = {"TContactEditorForm", "TTaskEditorForm", "TURLForm",
                                      "TResourceItemEditor2Form", "TVaultItemForm", "TFinanceTransEditorGeneralForm",
                                      "TFinanceTransEditorForm", "TFinanceTransEditorBankForm"};

// Unlike the fixture for linked commands, this one signs nobody in. A test adds the users it needs
// with AddUser, switches with SignIn, and registers recording editors only when it wants editors
// to open.
class TdmCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        ruv::StartDatabaseEngine();
        file = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        // The module asks for the password key through this hook. The same fixed key comes back
        // for either value of the flag.
        module->UserPasswordKey = [](bool) { return std::optional<TSecretText>(TSecretText(kCommandsKeyText)); };
        TVelmDB& db = *module->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file);
        db.SetConnected(true);
        ASSERT_TRUE(module->OpenTables());
        module->VyrFT->SetConnected(false);
    }
    void TearDown() override
    {
        // The factories capture the fixture, so they must be gone before it is.
        for (const char* name : kRecordedEditorClasses)
            RegisterItemEditor(QString::fromLatin1(name), {});
        RegisterToolWindow(QStringLiteral("TTaxRatesForm"), {});
        // An editor that has already been deleted leaves a null QPointer, and deleting null does
        // nothing.
        for (QPointer<QWidget>& window : made)
            delete window.data();
        // The same order as a normal close: the session, the tables, the connection, and then the
        // module before the engine stops.
        if (module->Connected()) {
            module->EndUserSession();
            for (TVelmDBTable* table : module->ZentvTables())
                table->SetActive(false);
            module->Zentv->SetConnected(false);
        }
        module.reset();
        ruv::StopDatabaseEngine();
    }
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }
    // A user row of status 3 (1: an administrator) holding Granted.
    void AddUser(const std::string& Name, int Status, std::initializer_list<int> Granted)
    {
        // Permission p is the byte at 3 + p. Granting 2 and 34 sets bytes 5 and 37 and leaves the
        // others 0.
        QByteArray block(308, '\0');
        for (int p : Granted)
            block[3 + p] = 1;
        // Made from the password "pw", the one SignIn offers, so every added user can sign in with
        // it.
        const std::string hash = users::HashPasswordWith(TSecretText("pw"), std::string(16, '\x22'), 1000);
        // The names go into the SQL text as they are, so they must not contain a quote. The
        // permission block is written as hex because it is mostly zero bytes, which could not
        // stand in the text.
        Exec("INSERT INTO Resources (Username, Password, Status, ItemSettings, Caption, ResourceID) VALUES ('" + Name +
             "', '" + hash + "', " + std::to_string(Status) + ", TOBLOB('" + block.toHex().toStdString() +
             "', HEX), '" + Name + "', 'R-" + Name + "');");
    }
    void SignIn(const char* Name)
    {
        // Ends any earlier session first, so a test can move from one user to the next. A failed
        // sign-in leaves only this method, and the trace then names the user.
        module->EndUserSession();
        ASSERT_TRUE(module->SignIn(QString::fromLatin1(Name), QStringLiteral("pw"))) << Name;
    }
    // A row of Table with one integer column set; its id.
    int AddRow(TVelmDBTable& Table, const char* Column, int Value)
    {
        Table.Append();
        Table.SetAsInteger(Column, Value);
        Table.Post();
        return int(Table.GetLastAutoIncValue("id"));
    }
    QAction* Act(const char* Name)
    {
        // A missing action is reported here, but the null pointer is still returned, so a
        // misspelled name in a test has to be checked before use.
        QAction* action = module->Action(QString::fromLatin1(Name));
        EXPECT_NE(action, nullptr) << Name;
        return action;
    }
    // Every editor class records into Log; Made counts each class's editors.
    void RegisterRecordingEditors()
    {
        for (const char* name : kRecordedEditorClasses) {
            const QString editorClass = QString::fromLatin1(name);
            // The class name is captured by value because the factory runs long after this loop
            // has ended.
            RegisterItemEditor(editorClass, [this, editorClass] {
                ++count[editorClass];
                auto* editor = new TEditorRecorder(log);
                log << QStringLiteral("made ") + editorClass;
                // Held as a QPointer, since an editor may be closed and freed before TearDown gets
                // to it.
                made << editor;
                return editor;
            });
        }
    }
    // The messages shown (their texts), every one answered with its first slot.
    std::function<int(TteDynaMess&)> Recorder()
    {
        return [this](TteDynaMess& Dialog) {
            said << Dialog.MessageLabel->text();
            return int(mrCancelSlot);
        };
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::string file;
    std::unique_ptr<Tdm> module;
    QStringList log;
    QStringList said;
    // Counts the editors built for each class. An editor that is only brought forward again does
    // not raise the number.
    std::map<QString, int> count;
    QList<QPointer<QWidget>> made;
};

// The add, edit and add-linked commands (not "Tax Rates", which is always on).
const char* const kCheckedItemCommands[] = {
    "actAddNewAppointment", "actAddNewContact", "actAddNewTask", "actAddSubTask", "actAddNewBookmark",
    "actAddNewPassword", "actAddNewMail", "actAddNewResource", "actAddNewTransaction", "actAddNewSalesTransaction",
    "actAddNewPurchaseTransaction", "actAddNewBankTransaction", "actAddNewNote", "actAddNewJournal",
    "actAddNewMindscape", "actEditContact", "actEditBookmark", "actEditTask", "actEditResource", "actEditPassword",
    "actEditTransaction", "actAddLinkedNote", "actAddLinkedJournal", "actAddLinkedAppointment", "actAddLinkedTask",
    "actAddLinkedContact", "actAddLinkedMail", "actAddLinkedBookmark", "actAddLinkedTransaction",
    "actAddLinkedResource", "actAddLinkedMindscape", "actAddLinkedPassword"};

// The cases run in order on one module, and each changes only what it names. Current ids, section,
// folder and user carry over, so moving or removing a case can change what the later ones see.
TEST_F(TdmCommands, TheRulesFollowTheDatabaseTheUserAndTheCurrentItems)
{
    AddUser("boss", 1, {});
    // The users "plain" and "editor" differ only in 34 against 35, and that alone moves them from
    // adding a contact to editing one.
    AddUser("plain", 3, {2, 34});
    AddUser("editor", 3, {2, 35});
    AddUser("bookkeeper", 3, {103, 104, 105});
    AddUser("linker", 3, {3, 28, 34, 40, 43});
    struct TExpect {
        const char* action;
        bool enabled, visible;
    };
    struct TCase {
        const char* why;
        std::function<void()> set;
        std::vector<TExpect> expect;
    };
    Tdm& m = *module;
    // Wraps a sign-in as a step for the table. Only the pointer to the name is kept, which is
    // enough for string literals.
    auto signIn = [this](const char* Name) { return [this, Name] { SignIn(Name); }; };
    const TCase cases[] = {
        {"without the permission the contact edit is hidden", signIn("plain"),
         {{"actEditContact", false, false}, {"actAddNewContact", true, true}, {"actEditTask", false, false}}},
        {"with it but no current contact it shows disabled",
         [&] {
             // The id -1 stands for no contact. The command then shows but is disabled, whereas a
             // user without the permission does not see it at all.
             SignIn("editor");
             m.DatabaseState.CurrentContactID = -1;
         },
         {{"actEditContact", false, true}, {"actAddNewContact", false, false}}},
        {"current contact 0 enables it", [&] { m.DatabaseState.CurrentContactID = 0; },
         {{"actEditContact", true, true}}},
        {"a sales folder shows only the sales addition",
         [&] {
             // In the finance section the type of the current folder picks the one addition on
             // offer: 1760 and 1765 offer sales, 1785 bank. The general command stays hidden in
             // the sales folders even though the user may add several kinds.
             SignIn("bookkeeper");
             m.SetCurrentSection(kFinanceCode);
             m.SetCurrentFolder(kFinanceCode, 1760, 5, QStringLiteral("Sales"));
         },
         {{"actAddNewSalesTransaction", true, true},
          {"actAddNewTransaction", false, false},
          {"actAddNewPurchaseTransaction", false, false},
          {"actAddNewBankTransaction", false, false}}},
        {"so does the other sales type", [&] { m.SetCurrentFolder(kFinanceCode, 1765, 6, QStringLiteral("Old")); },
         {{"actAddNewSalesTransaction", true, true}, {"actAddNewTransaction", false, false}}},
        {"the bank folder", [&] { m.SetCurrentFolder(kFinanceCode, 1785, 7, QString()); },
         {{"actAddNewBankTransaction", true, true}, {"actAddNewSalesTransaction", false, false}}},
        {"a transaction edit needs a current transaction above 0",
         [&] { m.DatabaseState.CurrentFinanceTransID = 0; }, {{"actEditTransaction", false, false}}},
        {"and then shows", [&] { m.DatabaseState.CurrentFinanceTransID = 9; }, {{"actEditTransaction", true, true}}},
        {"a task current in the tasks section offers linking",
         [&] {
             // No task row is added for id 3: the rules go by the section, the current id and the
             // permissions. Linking to an appointment stays hidden because this user lacks that
             // permission.
             SignIn("linker");
             m.SetCurrentSection(kTasksCode);
             m.DatabaseState.CurrentTaskID = 3;
         },
         {{"actAddLinkedNote", true, true},
          {"actAddLinkedJournal", true, true},
          {"actAddLinkedContact", true, true},
          {"actAddLinkedTask", true, true},
          {"actAddLinkedAppointment", false, false},
          {"actAddSubTask", true, true},
          {"actEditTask", false, false}}},
        {"the same task seen from home offers none", [&] { m.SetCurrentSection(kHomeCode); },
         {{"actAddLinkedNote", false, true}, {"actAddLinkedContact", false, true}}},
        {"the administrator: the mind-map and vault links stay hidden",
         [&] {
             // An administrator needs no granted numbers, so whatever is hidden here is hidden by
             // the rules themselves. With the task at -1 the subtask command is visible but
             // disabled.
             SignIn("boss");
             m.SetCurrentSection(kMindMapsCode);
             m.DatabaseState.CurrentMindscapeCellDBId = 4;
             m.DatabaseState.CurrentTaskID = -1;
         },
         {{"actAddLinkedMindscape", false, false},
          {"actAddLinkedPassword", false, false},
          {"actAddLinkedNote", true, true},
          {"actAddNewNote", false, false},
          {"actAddNewJournal", false, false},
          {"actAddNewMindscape", false, false},
          {"actAddSubTask", false, true},
          {"actEditTaxRates", true, true},
          {"actTaskTypes", true, true},
          {"actManageMailAccounts", true, true},
          {"actAddBookmark", true, true},
          {"actAddMail", true, true}}},
        {"a vault item is never a link's end", [&] { m.SetCurrentSection(kVaultCode); },
         {{"actAddLinkedNote", false, true}, {"actEditPassword", false, true}}},
        {"the vault's selected item enables its edit", [&] { m.CurrentVaultItemID = 0; },
         {{"actEditPassword", true, true}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The state is changed first and UpdateActions then works out every command from it; the
        // expectations hold only after that call.
        c.set();
        module->UpdateActions();
        for (const TExpect& e : c.expect) {
            QAction* action = Act(e.action);
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->isEnabled(), e.enabled) << e.action;
            EXPECT_EQ(action->isVisible(), e.visible) << e.action;
        }
    }

    // Nobody signed in: every add, edit, add-linked and go-to command but
    // Home is disabled, and the go-to commands are hidden.
    module->EndUserSession();
    // The tasks section with a current task is the state that offered linking above, so only the
    // missing user can explain the disabled commands.
    module->SetCurrentSection(kTasksCode);
    module->DatabaseState.CurrentTaskID = 3;
    module->UpdateActions();
    for (const char* name : kCheckedItemCommands)
        EXPECT_FALSE(Act(name)->isEnabled()) << name;
    // Starts at 1 to leave out Home, whose code is 0.
    for (int code = 1; code < kSectionCount; ++code) {
        EXPECT_FALSE(module->GoToActions[size_t(code)]->isEnabled()) << code;
        EXPECT_FALSE(module->GoToActions[size_t(code)]->isVisible()) << code;
    }
    // The tax rates stay available with nobody signed in, which is why they are not in the list of
    // checked commands.
    EXPECT_TRUE(Act("actEditTaxRates")->isEnabled());
}

// Compares texts letter by letter, so a change to a caption, hint or shortcut in the module has to
// be made here as well.
TEST_F(TdmCommands, EveryCommandCarriesItsTextsAndTheWindowsFindIt)
{
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
        const char* shortcut;
        const char* category;
    } expected[] = {
        {"actAddNewAppointment", "Add New Appointment", "Add a New Calendar Appointment", "Ctrl+Shift+E", "Database"},
        {"actAddNewContact", "Add New Contact", "Add a New Contact", "Ctrl+Shift+C", "Database"},
        {"actAddNewTask", "Add New Task", "Add a New Task", "Ctrl+Shift+T", "Database"},
        {"actAddNewBookmark", "Add New Bookmark", "Add a New Bookmark", "Ctrl+Shift+B", "Database"},
        {"actAddNewMail", "Compose New Mail", "Compose New Mail", "Ctrl+Shift+M", "Database"},
        {"actAddNewBankTransaction", "Add New Bank Transactions", "Add a New Bank Transactions", "", "Database"},
        {"actEditContact", "Edit Contact Details", "Edit Selected Contact Details", "", "Database"},
        {"actEditTaxRates", "Tax Rates", "Manage, Add and Edit Tax Rates", "", "Tools"},
        {"actAddLinkedMail", "Add Linked Mail Message", "", "", "Database"},
        {"actAddLinkedMindscape", "Add Linked Zurezuvid", "", "", "Database"},
        {"actManageMailRules", "Mailer Message Rules...", "Manage Message Rules", "", "Common"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        QAction* action = Act(e.name);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(e.caption));
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(e.hint));
        // An empty text gives an empty key sequence, so the rows with "" check that the command
        // has no shortcut.
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(e.shortcut)));
        EXPECT_EQ(action->property("category").toString(), QString::fromLatin1(e.category));
    }
    EXPECT_EQ(Act("actAddSubTask")->property("imageIndex").toInt(), 224);
    EXPECT_FALSE(Act("actAddSubTask")->icon().isNull());
    // The windows look commands up in this list, so a command missing from it could not be reached
    // from them.
    for (const char* name : kCheckedItemCommands)
        EXPECT_TRUE(module->ActionList().contains(Act(name))) << name;
}

// The rows are stored to get real ids and then deleted behind the module's back, as another user
// might do. The current ids still point at them.
TEST_F(TdmCommands, EditingARowThatIsGoneSaysSoAndOpensNothing)
{
    RegisterRecordingEditors();
    TScopedDynaMessPresenter presenter(Recorder());
    AddUser("boss", 1, {});
    SignIn("boss");
    const int task = AddRow(*module->TaskEvents, "FolderId", 1);
    const int contact = AddRow(*module->Contacts, "Folder", 1);
    const int bookmark = AddRow(*module->Bookmarks, "FolderId", 1);
    Exec("DELETE FROM TaskEvents WHERE id = " + std::to_string(task) + ";");
    Exec("DELETE FROM Contacts WHERE id = " + std::to_string(contact) + ";");
    Exec("DELETE FROM Bookmarks WHERE id = " + std::to_string(bookmark) + ";");
    module->DatabaseState.CurrentTaskID = task;
    module->DatabaseState.CurrentContactID = contact;
    module->DatabaseState.CurrentBookmarkID = bookmark;
    module->UpdateActions();
    for (const char* name : {"actEditTask", "actEditContact", "actEditBookmark"}) {
        // The rules look only at the current id, so the command is still enabled. That the row is
        // gone is found out when the command runs.
        ASSERT_TRUE(Act(name)->isEnabled()) << name;
        Act(name)->trigger();
    }
    EXPECT_EQ(said, QStringList({"Unable to edit this Task record because it no longer exists in the database.",
                                 "Unable to edit this record because it no longer exists in the database.",
                                 "Unable to edit this URL record because it no longer exists in the database."}));
    // An empty log means that no editor was even built, not just that none was shown.
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
}

// Editors are found again by class and record id, so a second edit of the same row must not build
// a second window.
TEST_F(TdmCommands, EditingTheSameContactTwiceBringsTheFirstEditorForward)
{
    RegisterRecordingEditors();
    AddUser("boss", 1, {});
    SignIn("boss");
    const int first = AddRow(*module->Contacts, "Folder", 1);
    const int second = AddRow(*module->Contacts, "Folder", 1);
    module->DatabaseState.CurrentContactID = first;
    QWidget* opened = module->EditItem(Tdm::TEditCommand::Contact);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    // Hidden on purpose: the window can be visible again only if the command found it and showed
    // it.
    opened->hide();
    module->UpdateActions();
    Act("actEditContact")->trigger();
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(count[QStringLiteral("TContactEditorForm")], 1);
    // Another contact gets its own editor; the first is still found by id.
    module->DatabaseState.CurrentContactID = second;
    QWidget* other = module->EditItem(Tdm::TEditCommand::Contact);
    EXPECT_NE(other, opened);
    // Opening the second contact has not replaced the first one's editor; it is still found under
    // its own id.
    EXPECT_EQ(FindItemEditor(QStringLiteral("TContactEditorForm"), first), opened);
    // One load per contact. Bringing the first editor forward did not load its row again, which
    // could have overwritten changes not yet saved.
    EXPECT_EQ(log, QStringList({"made TContactEditorForm", QStringLiteral("load %1").arg(first),
                                "made TContactEditorForm", QStringLiteral("load %1").arg(second)}));
}

// The module's current finance type selects the editor class: 10 and 20 share one editor, 3 has
// the bank editor and 0 the general one.
TEST_F(TdmCommands, ATransactionOpensInTheEditorOfItsKind)
{
    RegisterRecordingEditors();
    AddUser("boss", 1, {});
    SignIn("boss");
    const int id = AddRow(*module->FinanceTrans, "FolderId", 1);
    module->DatabaseState.CurrentFinanceTransID = id;
    // The sales editor: its kind before the load, its look after.
    module->CurrentFinanceType = 10;
    module->EditItem(Tdm::TEditCommand::Transaction);
    // The editor knows its kind before it loads the row and gets its look afterwards. The contact
    // caption is empty because an existing row is edited; a new one gets a prompt there.
    EXPECT_EQ(log, QStringList({"made TFinanceTransEditorForm", "kind 10 contact ''", QStringLiteral("load %1").arg(id),
                                "look Add/Edit Sales Transactions Sale #e8f5dd ImageSale"}));
    const struct {
        int kind;
        const char* editorClass;
        const char* caption;
    } cases[] = {
        {10, "TFinanceTransEditorForm", "Add/Edit Sales Transactions"},
        {20, "TFinanceTransEditorForm", "Add/Edit Purchase Transactions"},
        {3, "TFinanceTransEditorBankForm", ""},
        {0, "TFinanceTransEditorGeneralForm", ""},
    };
    std::map<int, int> rowOfKind;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        log.clear();
        // Each kind gets a row of its own. With the same row the second kind would find the first
        // one's editor open. The id is kept for the second round below.
        rowOfKind[c.kind] = module->DatabaseState.CurrentFinanceTransID = AddRow(*module->FinanceTrans, "FolderId", 1);
        module->CurrentFinanceType = c.kind;
        QWidget* window = module->EditItem(Tdm::TEditCommand::Transaction);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ItemEditorClass(window), QString::fromLatin1(c.editorClass));
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.caption));
        // Only 10 and 20 are passed to the editor. The cast holds because every editor registered
        // here is a TEditorRecorder.
        EXPECT_EQ(static_cast<TEditorRecorder*>(window)->Kind, c.kind == 10 || c.kind == 20 ? c.kind : 0);
    }
    // The editor open for the row in the kind's own class comes forward (a
    // general one, a sales one, a bank one).
    const std::map<QString, int> before = count;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        module->DatabaseState.CurrentFinanceTransID = rowOfKind[c.kind];
        module->CurrentFinanceType = c.kind;
        QWidget* window = module->EditItem(Tdm::TEditCommand::Transaction);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(ItemEditorClass(window), QString::fromLatin1(c.editorClass));
        // The window found for kind 20 must still have the purchase caption, although it shares
        // its class with kind 10.
        EXPECT_EQ(window->windowTitle(), QString::fromLatin1(c.caption));
    }
    EXPECT_EQ(count[QStringLiteral("TFinanceTransEditorForm")], before.at(QStringLiteral("TFinanceTransEditorForm")));
    EXPECT_EQ(count[QStringLiteral("TFinanceTransEditorGeneralForm")],
              before.at(QStringLiteral("TFinanceTransEditorGeneralForm")));
    EXPECT_EQ(count[QStringLiteral("TFinanceTransEditorBankForm")],
              before.at(QStringLiteral("TFinanceTransEditorBankForm")));
}

// Opens each kind of new item and compares the whole conversation with its editor. A new item has
// the id -1, and no load may appear in the log.
TEST_F(TdmCommands, TheAddCommandsPrepareANewItem)
{
    RegisterRecordingEditors();
    AddUser("boss", 1, {});
    SignIn("boss");
    // This id comes back as "parent 12" for the subtask, while the plain new task is given no
    // parent.
    module->DatabaseState.CurrentTaskID = 12;
    // A folder of type 1770 is needed for the purchase command to be enabled, as the other
    // additions belong to other folder types.
    module->SetCurrentFolder(kFinanceCode, 1770, 3, QString());
    module->UpdateActions();
    const struct {
        const char* action;
        QStringList log;
        const char* caption;
    } cases[] = {
        {"actAddNewContact", {"made TContactEditorForm", "new -1"}, ""},
        {"actAddNewTask", {"made TTaskEditorForm", "new -1"}, ""},
        {"actAddSubTask", {"made TTaskEditorForm", "parent 12", "new -1"}, ""},
        {"actAddNewResource", {"made TResourceItemEditor2Form", "new -1"}, ""},
        {"actAddNewBookmark", {"made TURLForm", "new -1"}, ""},
        {"actAddNewPurchaseTransaction",
         {"made TFinanceTransEditorForm", "kind 20 contact 'Choose Supplier from Contacts'", "new -1",
          "look Add/Edit Purchase Transactions Purchase #fae2de ImagePurchase"},
         "Add/Edit Purchase Transactions"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        log.clear();
        ASSERT_TRUE(Act(c.action)->isEnabled());
        Act(c.action)->trigger();
        // What the editor needs in order to start, such as a parent or a kind with its contact
        // prompt, comes before "new -1". The look follows it.
        EXPECT_EQ(log, c.log);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(made.last()->isVisible());
        EXPECT_EQ(made.last()->windowTitle(), QString::fromLatin1(c.caption));
    }
    // The pending content is the new item's first text.
    log.clear();
    // The text is handed over before InitNewItem, in the same order as for linked items.
    module->NewItemSeedText = QStringLiteral("from the note");
    Act("actAddNewTask")->trigger();
    EXPECT_EQ(log, QStringList({"made TTaskEditorForm", "seed from the note", "new -1"}));
}

// No editor is registered, so each command has to end in a message that names what is missing, for
// an add, an edit and a tool dialog.
TEST_F(TdmCommands, ACommandWhoseEditorHasNotComeSaysSo)
{
    TScopedDynaMessPresenter presenter(Recorder());
    AddUser("boss", 1, {});
    SignIn("boss");
    const int task = AddRow(*module->TaskEvents, "FolderId", 1);
    module->DatabaseState.CurrentTaskID = task;
    module->UpdateActions();
    Act("actAddNewContact")->trigger();
    Act("actEditTask")->trigger();
    Act("actEditTaxRates")->trigger();
    EXPECT_EQ(said, QStringList({"The contact editor is not available in this version of Zentavo yet.",
                                 "The task editor is not available in this version of Zentavo yet.",
                                 "The tax rates dialog is not available in this version of Zentavo yet."}));
    said.clear();
    // Never enabled, but run it says why.
    module->SetCurrentSection(kVaultCode);
    // Triggering a disabled action does nothing, which the empty list confirms. The method is then
    // called directly to reach its own refusal.
    Act("actAddLinkedPassword")->trigger();
    EXPECT_TRUE(said.isEmpty());
    module->actAddLinkedPasswordExecute();
    EXPECT_EQ(said, QStringList({"Unable to create a link to a protected area."}));
}

// The editor starts as unchanged, so Modified() can be true only because the module marked it.
// That way the imported contact counts as not yet saved.
TEST_F(TdmCommands, AVCardFillsANewContactEditorMarkedChanged)
{
    RegisterRecordingEditors();
    QByteArray card("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\nEND:VCARD\r\n");
    QBuffer stream(&card);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    QWidget* window = module->NewContactFromVCard(stream);
    ASSERT_NE(window, nullptr);
    auto* editor = static_cast<TEditorRecorder*>(window);
    EXPECT_EQ(editor->RecordId(), -1);
    EXPECT_EQ(editor->Card, QString::fromLatin1(card));
    EXPECT_TRUE(editor->Modified());
    EXPECT_TRUE(window->isVisible());
    // Set by the module, so the window frees itself when it is closed; the QPointer in made then
    // turns null.
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    // A stream the editor refuses opens no editor.
    QByteArray none("no card");
    QBuffer refused(&none);
    ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
    // The recorder turns down text that does not begin with BEGIN:VCARD, and the module answers a
    // refused card with null.
    EXPECT_EQ(module->NewContactFromVCard(refused), nullptr);
}

// A tax rates dialog that closes itself once shown.
class TTaxRatesRecorder : public QDialog, public TTaxRatesDialog {
public:
    explicit TTaxRatesRecorder(QStringList& Log) : FLog(Log) {}
    void FillRatesList() override { FLog << QStringLiteral("fill"); }
    // Returns at once instead of waiting for the user, and its log entry shows that the dialog was
    // run modally and not just shown.
    int exec() override
    {
        FLog << QStringLiteral("modal");
        return QDialog::Accepted;
    }

private:
    QStringList& FLog;
};

TEST_F(TdmCommands, TaxRatesFillsItsListAndRunsModally)
{
    // Turns null when the dialog is destroyed, which lets the last check see that the command
    // freed it.
    QPointer<QWidget> dialog;
    RegisterToolWindow(QStringLiteral("TTaxRatesForm"), [&] {
        auto* window = new TTaxRatesRecorder(log);
        dialog = window;
        return window;
    });
    // Nobody is signed in here; the command has to be enabled all the same.
    module->UpdateActions();
    ASSERT_TRUE(Act("actEditTaxRates")->isEnabled());
    Act("actEditTaxRates")->trigger();
    // The list is filled before the dialog runs, since exec() would not return until the user had
    // closed it.
    EXPECT_EQ(log, QStringList({"fill", "modal"}));
    EXPECT_TRUE(dialog.isNull());  // freed afterwards
}

} // namespace

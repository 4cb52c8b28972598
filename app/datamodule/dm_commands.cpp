// The item commands of the data module (see dm.h): "Add New ...", "Add
// SubTask", "Edit ...", "Add Linked ..." and the tools, mail and list
// commands that share their rules. Each is one action of the action list
// with a row in kCommands below, which gives its texts, its picture of
// ImageListSmall and the rule that sets its enabled and visible states from
// the open database, the signed-in user's permissions and the current
// section and item. The editors the commands open come from the registry of
// app/sections/item_editor.h; a command whose editor or window has not been
// registered yet says so.
#include "app/datamodule/dm.h"

#include "app/datamodule/tool_windows.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_codes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/window_utils.h"

#include <QAction>
#include <QDialog>
#include <QIODevice>
#include <QWidget>

#include <memory>

namespace {

// The section codes the commands look at.
enum TCommandSection {
    // The codes go to ShowSection and SectionWindow, are matched with CurrentSection() through
    // LinkedItemId, and cmdFinanceSection is an index into CurrentFolders. The numbers must
    // therefore stay as they are, and the linked commands spell some of them again (lsCalendar is
    // 1 too).
    cmdHomeSection = 0,
    cmdCalendarSection = 1,
    cmdContactsSection = 2,
    cmdTasksSection = 3,
    cmdNotesSection = 4,
    cmdJournalsSection = 5,
    cmdMindMapsSection = 6,
    cmdPlannerSection = 7,
    cmdMailSection = 9,
    cmdBookmarksSection = 10,
    cmdVaultSection = 11,
    cmdFinanceSection = 12,
    cmdResourcesSection = 13,
};

// How a command's enabled and visible states are found.
enum class TRule {
    Add,              // permission; enabled needs the database and a user
    Edit,             // as Add, and the current id is 0 or more
    // Stricter than Edit about the id: a current id of 0 enables an Edit command but leaves an Add
    // Linked one disabled.
    AddLinked,        // permission and a current item above 0 in the current section
    Finance,          // permission 104 and the finance folder of one of two types
    Tools,            // Folders usable and a user signed in
    MailAdmin,        // as Tools, and the permission
    List,             // enabled as MailAdmin, visible with the permission
    EditTransaction,  // a current transaction above 0 and the permission
    Never,            // always disabled and hidden
    Always,           // always enabled and shown
};

// The current id an edit command works on.
enum class TCurrent { None, Contact, Bookmark, Task, Resource, VaultItem, FinanceTrans };

// One row of the command table. Permission, current and the two types are each read by some rules
// only, and a row whose rule does not read them holds 0 or None there.
struct TCommand {
    // Becomes the action's object name and is the key by which makeItemCommands finds the action
    // again to connect it, so a row and its handler must spell it alike.
    const char* name;
    const char* category;
    const char* caption;
    // May be empty, but not null, since its first character is tested. The tool tip then falls
    // back to the caption, while the status tip stays empty.
    const char* hint;
    const char* shortcut;
    int image;  // of ImageListSmall; -1 none
    TRule rule;
    int permission;
    TCurrent current;
    int typeA, typeB;  // the finance rule's folder types
};

// The one permission of all four Finance rows. UpdateItemCommands tests this constant for them and
// not the row's own permission, which is 0.
constexpr int kFinancePermission = 104;

// makeItemCommands makes one action for each row in this order, and UpdateItemCommands pairs row i
// with FItemCommands[i]. Rows may be moved freely because both sides follow the table, but nothing
// else may be put into FItemCommands.
const TCommand kCommands[] = {
    // Add new.
    {"actAddNewAppointment", "Database", "Add New Appointment", "Add a New Calendar Appointment", "Ctrl+Shift+E", 14,
     TRule::Add, 31, TCurrent::None, 0, 0},
    {"actAddNewContact", "Database", "Add New Contact", "Add a New Contact", "Ctrl+Shift+C", 15, TRule::Add, 34,
     TCurrent::None, 0, 0},
    {"actAddNewTask", "Database", "Add New Task", "Add a New Task", "Ctrl+Shift+T", 21, TRule::Add, 28, TCurrent::None,
     0, 0},
    {"actAddSubTask", "Database", "Add SubTask", "Add a New Sub-Task", "", 224, TRule::Edit, 28, TCurrent::Task, 0, 0},
    {"actAddNewBookmark", "Database", "Add New Bookmark", "Add a New Bookmark", "Ctrl+Shift+B", 22, TRule::Add, 37,
     TCurrent::None, 0, 0},
    {"actAddNewPassword", "Database", "Add New Vault Item", "Add a New Vault Item", "", 19, TRule::Add, 55,
     TCurrent::None, 0, 0},
    {"actAddNewMail", "Database", "Compose New Mail", "Compose New Mail", "Ctrl+Shift+M", 24, TRule::Add, 86,
     TCurrent::None, 0, 0},
    {"actAddNewResource", "Database", "Add New Resource", "", "", 62, TRule::Add, 25, TCurrent::None, 0, 0},
    {"actAddNewTransaction", "Database", "Add New Transaction", "Add New Transaction", "", 547, TRule::Finance, 0,
     TCurrent::None, 1790, 1730},
    {"actAddNewSalesTransaction", "Database", "Add New Sales Transaction", "Add a New Sales Transaction", "", 548,
     TRule::Finance, 0, TCurrent::None, 1760, 1765},
    {"actAddNewPurchaseTransaction", "Database", "Add New Purchase Transaction", "Add a New Purchase Transaction", "",
     545, TRule::Finance, 0, TCurrent::None, 1770, 1775},
    {"actAddNewBankTransaction", "Database", "Add New Bank Transactions", "Add a New Bank Transactions", "", 546,
     TRule::Finance, 0, TCurrent::None, 1780, 1785},
    // Kept for the toolbar layouts that name them; they do nothing.
    {"actAddNewNote", "Database", "Add New Note", "Add a New Note", "", 18, TRule::Never, 0, TCurrent::None, 0, 0},
    {"actAddNewJournal", "Database", "Add New Journal Entry", "Add a New Journal Entry", "", 16, TRule::Never, 0,
     TCurrent::None, 0, 0},
    {"actAddNewMindscape", "Database", "Add New Zurezuvid", "Add a New Zurezuvid", "", 17, TRule::Never, 0,
     TCurrent::None, 0, 0},
    // Edit.
    {"actEditContact", "Database", "Edit Contact Details", "Edit Selected Contact Details", "", 5, TRule::Edit, 35,
     TCurrent::Contact, 0, 0},
    {"actEditBookmark", "Database", "Edit Bookmark Details", "Edit Bookmark Details", "", 227, TRule::Edit, 38,
     TCurrent::Bookmark, 0, 0},
    {"actEditTask", "Database", "Edit Task", "Edit Task Details", "", 90, TRule::Edit, 29, TCurrent::Task, 0, 0},
    {"actEditResource", "Database", "Edit Resource Details", "", "", 52, TRule::Edit, 26, TCurrent::Resource, 0, 0},
    {"actEditPassword", "Database", "actEditPassword", "", "", -1, TRule::Edit, 56, TCurrent::VaultItem, 0, 0},
    {"actEditTransaction", "Database", "Edit Transaction", "Edit Transaction", "", 110, TRule::EditTransaction, 105,
     TCurrent::FinanceTrans, 0, 0},
    {"actEditTaxRates", "Tools", "Tax Rates", "Manage, Add and Edit Tax Rates", "", -1, TRule::Always, 0,
     TCurrent::None, 0, 0},
    // Add linked.
    {"actAddLinkedNote", "Database", "Add Linked Note", "", "", 153, TRule::AddLinked, 40, TCurrent::None, 0, 0},
    {"actAddLinkedJournal", "Database", "Add Linked Journal", "", "", 150, TRule::AddLinked, 43, TCurrent::None, 0, 0},
    {"actAddLinkedAppointment", "Database", "Add Linked Appointment", "", "", 152, TRule::AddLinked, 31,
     TCurrent::None, 0, 0},
    {"actAddLinkedTask", "Database", "Add Linked Task", "", "", 149, TRule::AddLinked, 28, TCurrent::None, 0, 0},
    {"actAddLinkedContact", "Database", "Add Linked Contact", "", "", 151, TRule::AddLinked, 34, TCurrent::None, 0, 0},
    {"actAddLinkedMail", "Database", "Add Linked Mail Message", "", "", 151, TRule::AddLinked, 86, TCurrent::None, 0,
     0},
    {"actAddLinkedBookmark", "Database", "Add Linked Bookmark", "", "", 151, TRule::AddLinked, 37, TCurrent::None, 0,
     0},
    {"actAddLinkedTransaction", "Database", "Add Linked Transaction", "", "", 151, TRule::AddLinked, 104,
     TCurrent::None, 0, 0},
    {"actAddLinkedResource", "Database", "Add Linked Resource", "", "", 151, TRule::AddLinked, 25, TCurrent::None, 0,
     0},
    {"actAddLinkedMindscape", "Database", "Add Linked Zurezuvid", "", "", 148, TRule::Never, 0, TCurrent::None, 0, 0},
    {"actAddLinkedPassword", "Database", "Add Linked Vault Item", "", "", 151, TRule::Never, 0, TCurrent::None, 0, 0},
    // The types and categories, mail administration and list commands.
    {"actAppointmentCategories", "Tools", "Appointment Categories", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actAppointmentTypes", "Tools", "Appointment Types", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actTaskCategories", "Tools", "Task Categories", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actTaskTypes", "Tools", "Task Types", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actPlannerEventCategories", "Tools", "Planner Event Categories", "", "", -1, TRule::Tools, 0, TCurrent::None, 0,
     0},
    {"actFinanceTypes", "Tools", "Finance Types", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actFinanceCategories", "Tools", "Finance Categories", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actResourceTypes", "Tools", "Resource Types", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actResourceCategories", "Tools", "Resource Categories", "", "", -1, TRule::Tools, 0, TCurrent::None, 0, 0},
    {"actManageMailAccounts", "Common", "Manage Mail/RSS Accounts...", "Add, Edit and Delete Mailer Accounts", "", 434,
     TRule::MailAdmin, 84, TCurrent::None, 0, 0},
    {"actManageMailRules", "Common", "Mailer Message Rules...", "Manage Message Rules", "", 448, TRule::MailAdmin, 85,
     TCurrent::None, 0, 0},
    {"actAddBookmark", "Database", "Add Bookmark", "", "", -1, TRule::List, 37, TCurrent::None, 0, 0},
};

// The registry keys of the editors, which must match the names the editors register under. The Add
// Linked commands write five of them out again as plain strings, so a renamed key has to be
// changed there as well.
const QString kContactEditor = QStringLiteral("TContactEditorForm");
const QString kTaskEditor = QStringLiteral("TTaskEditorForm");
const QString kBookmarkEditor = QStringLiteral("TURLForm");
const QString kResourceEditor = QStringLiteral("TResourceItemEditor2Form");
const QString kVaultItemEditor = QStringLiteral("TVaultItemForm");
const QString kGeneralTransactionEditor = QStringLiteral("TFinanceTransEditorGeneralForm");
// Serves sales and purchases alike; the transaction kind, 10 or 20, tells the editor which of the
// two it is handling.
const QString kSalesTransactionEditor = QStringLiteral("TFinanceTransEditorForm");
const QString kBankTransactionEditor = QStringLiteral("TFinanceTransEditorBankForm");

// What the user is told when an editor's section has not come yet.
QString editorNotAvailable(const QString& ClassName)
{
    // The keys are held as references to the constants above, which outlive this local table, so
    // no string is copied.
    const struct {
        const QString& editorClass;
        const char* what;
    } names[] = {
        {kContactEditor, "The contact editor"},
        {kTaskEditor, "The task editor"},
        {kBookmarkEditor, "The bookmark editor"},
        {kResourceEditor, "The resource editor"},
        {kVaultItemEditor, "The vault item editor"},
        {kGeneralTransactionEditor, "The transaction editor"},
        {kSalesTransactionEditor, "The sales and purchase transaction editor"},
        {kBankTransactionEditor, "The bank transaction editor"},
    };
    // Stays as the answer for a class that is not in the table, so the message always has a
    // subject.
    QString what = QStringLiteral("This editor");
    for (const auto& name : names)
        if (name.editorClass == ClassName)
            what = QString::fromLatin1(name.what);
    return what + QStringLiteral(" is not available in this version of Zentavo yet.");
}

void notAvailable(const char* What)
{
    DynaMessOK(mkInformation,
               QString::fromLatin1(What) + QStringLiteral(" is not available in this version of Zentavo yet."));
}

// Shows a window kept by the data module as a restored or plain window
// brought to the front.
void bringForward(QWidget* Window, bool Restore)
{
    // Only a minimized window is restored: showNormal on a maximized one would shrink it. The test
    // comes before show, which does not by itself undo the minimized state.
    if (Restore && Window->isMinimized())
        Window->showNormal();
    Window->show();
    ForceForegroundWindow(Window);
}

} // namespace

// Works in a fixed order: all actions are made first, then looked up by name to connect their
// handlers, and only then are their states found. A handler connected before the loop has run
// would find no action to attach to.
void Tdm::makeItemCommands()
{
    for (const TCommand& command : kCommands) {
        auto* action = new QAction(QString::fromLatin1(command.caption), this);
        action->setObjectName(QString::fromLatin1(command.name));
        action->setProperty("category", QString::fromLatin1(command.category));
        action->setProperty("imageIndex", command.image);
        // "Add New Resource" has no hint, for example, so its tool tip is its caption and its
        // status tip is empty.
        action->setToolTip(QString::fromLatin1(*command.hint ? command.hint : command.caption));
        action->setStatusTip(QString::fromLatin1(command.hint));
        if (*command.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
            // Every section window carries the commands: the shortcut works
            // in whichever of them is active.
            action->setShortcutContext(Qt::ApplicationShortcut);
        }
        // A picture number outside the list leaves the action without an icon instead of reading
        // past the end. Number 548, for example, needs a list of at least 549 pictures. The
        // imageIndex property keeps the number either way.
        if (command.image >= 0 && command.image < ImageListSmall->Count())
            action->setIcon(ImageListSmall->Icon(command.image));
        // Off and hidden until the first UpdateItemCommands below, so no command can be used
        // before its rule has been applied.
        action->setEnabled(false);
        action->setVisible(false);
        FItemCommands << action;
    }
    // Connects by name with the data module as context, so the connection ends with the module and
    // the handlers may use this freely.
    auto on = [this](const char* Name, auto Handler) {
        connect(Action(QString::fromLatin1(Name)), &QAction::triggered, this, Handler);
    };
    on("actAddNewAppointment", [this] { actAddNewAppointmentExecute(); });
    // Passes false for NeedsFolders: the contact editor is the only one here that opens without an
    // active Folders table.
    on("actAddNewContact", [this] { OpenNewItemEditor(kContactEditor, false); });
    on("actAddNewTask", [this] { OpenNewItemEditor(kTaskEditor); });
    on("actAddSubTask", [this] {
        TNewItemSetup setup;
        // Read when the command is triggered, not when it is connected. The Edit rule keeps the
        // command disabled unless this id is 0 or more, which is also what OpenNewItemEditor asks
        // for before it sets a parent.
        setup.ParentTaskId = DatabaseState.CurrentTaskID;
        OpenNewItemEditor(kTaskEditor, true, setup);
    });
    // Forwards to the other bookmark command, so the choice between the hook and the editor is
    // made in one place. A disabled QAction ignores trigger, so the List rule of actAddBookmark,
    // which needs an active Folders table, governs this command too.
    on("actAddNewBookmark", [this] { Action(QStringLiteral("actAddBookmark"))->trigger(); });
    on("actAddBookmark", [this] {
        // The hook is tested at each trigger, so it can be set or cleared after the commands are
        // made. While it is set it replaces the editor entirely.
        if (actAddBookmarkExecute)
            actAddBookmarkExecute();
        else
            OpenNewItemEditor(kBookmarkEditor);
    });
    on("actAddNewPassword", [this] { actAddNewPasswordExecute(); });
    on("actAddNewMail", [this] { actAddMailExecute(); });
    on("actAddNewResource", [this] { OpenNewItemEditor(kResourceEditor); });
    on("actAddNewTransaction", [this] { OpenNewItemEditor(kGeneralTransactionEditor); });
    on("actAddNewSalesTransaction", [this] {
        TNewItemSetup setup;
        // Kind 10 is a sale and 20, in the next command, a purchase. Both open the same editor
        // class, and OpenNewItemEditor turns the kind into the caption and look.
        setup.TransactionKind = 10;
        OpenNewItemEditor(kSalesTransactionEditor, true, setup);
    });
    on("actAddNewPurchaseTransaction", [this] {
        TNewItemSetup setup;
        setup.TransactionKind = 20;
        OpenNewItemEditor(kSalesTransactionEditor, true, setup);
    });
    on("actAddNewBankTransaction", [this] { OpenNewItemEditor(kBankTransactionEditor); });

    on("actEditContact", [this] { EditItem(TEditCommand::Contact); });
    on("actEditBookmark", [this] { EditItem(TEditCommand::Bookmark); });
    on("actEditTask", [this] { EditItem(TEditCommand::Task); });
    on("actEditResource", [this] { EditItem(TEditCommand::Resource); });
    on("actEditPassword", [this] { EditItem(TEditCommand::VaultItem); });
    on("actEditTransaction", [this] { EditItem(TEditCommand::Transaction); });
    on("actEditTaxRates", [this] { actEditTaxRatesExecute(); });

    on("actAddLinkedPassword", [this] { actAddLinkedPasswordExecute(); });
    // Looks its actions up by name as well, so it too has to come after the loop that makes them.
    makeAddLinkedHandlers();

    // The mail section's two managers, modal, once it registers them; each
    // works on its table alone.
    auto manager = [this, &on](const char* Name, const std::unique_ptr<TVelmDBTable>& Table,
                               const QString& WindowClass, const char* What) {
        // The table is captured as a reference to its owning pointer, not as the table itself, so
        // each trigger sees the table as it is then, even one opened or replaced later. The
        // pointer must live as long as the connection.
        on(Name, [this, &Table, WindowClass, What] {
            // A table that is null or not active ends the command silently; only an unregistered
            // window is reported to the user.
            if (!(Table && Table->GetActive()))
                return;
            if (IsToolWindowRegistered(WindowClass))
                RunToolDialog(WindowClass);
            else
                notAvailable(What);
        });
    };
    manager("actManageMailAccounts", EmailAccounts, QStringLiteral("TMailAccountsForm"), "Managing mail accounts");
    manager("actManageMailRules", EmailRules, QStringLiteral("TMailRulesForm"), "Managing mail rules");

    // Registered once the action list is complete. The direct call that follows gives the commands
    // their first states without waiting for the next update.
    ActionUpdates.push_back([this] { UpdateItemCommands(); });
    UpdateItemCommands();
    makeCategoryCommands();
}

// Gives the current item of a section as the starting point for a link. A result of 0 or less
// means there is nothing to link to, and the AddLinked rule then disables its commands.
int Tdm::LinkedItemId(int Section) const
{
    const TDatabaseStateOptions& s = DatabaseState;
    switch (Section) {
    case cmdCalendarSection: return CurrentAppointmentID;
    case cmdContactsSection: return s.CurrentContactID;
    case cmdTasksSection: return s.CurrentTaskID;
    case cmdNotesSection: return s.CurrentNoteID;
    case cmdJournalsSection: return CurrentJournalID;
    // For mind maps the link starts from the current cell and not from the map, so an open map
    // with no current cell offers no linked items.
    case cmdMindMapsSection: return s.CurrentMindscapeCellDBId;
    case cmdPlannerSection: return s.CurrentPlannerEventDBId;
    case cmdMailSection: return s.CurrentMailID;
    case cmdBookmarksSection: return s.CurrentBookmarkID;
    case cmdFinanceSection: return s.CurrentFinanceTransID;
    case cmdResourcesSection: return s.CurrentResID;
    default: return -1;  // home, reports and the vault
    }
}

// Recomputes every state from scratch and keeps nothing from the last run, so it can be called at
// any time and as often as needed. Whoever changes a current id, the folder or the user has to see
// that it runs afterwards, as addLinkedDocument does.
void Tdm::UpdateItemCommands()
{
    // Not before the commands are made (the module's creation sets state first).
    if (FItemCommands.size() != qsizetype(std::size(kCommands)))
        return;
    const bool foldersUsable = Folders && Folders->GetActive();
    const bool signedIn = SignedIn();
    const TDatabaseStateOptions& s = DatabaseState;
    for (size_t i = 0; i < std::size(kCommands); ++i) {
        const TCommand& command = kCommands[i];
        QAction* action = FItemCommands[int(i)];
        // Asked for every row, also those whose permission is 0, but the Finance, Tools, Never and
        // Always rules do not use the answer.
        const bool granted = HasPermission(command.permission);
        bool enabled = false;
        bool visible = false;
        switch (command.rule) {
        case TRule::Add:
            enabled = visible = granted;
            break;
        case TRule::Edit: {
            // Starts at -1, so a row with TCurrent::None could never pass the test for 0 or more.
            int current = -1;
            switch (command.current) {
            case TCurrent::Contact: current = s.CurrentContactID; break;
            case TCurrent::Bookmark: current = s.CurrentBookmarkID; break;
            case TCurrent::Task: current = s.CurrentTaskID; break;
            case TCurrent::Resource: current = s.CurrentResID; break;
            case TCurrent::VaultItem: current = CurrentVaultItemID; break;
            case TCurrent::FinanceTrans: current = s.CurrentFinanceTransID; break;
            case TCurrent::None: break;
            }
            // The command stays visible without a current item and is only greyed, so the user
            // still sees that it exists.
            visible = granted;
            enabled = granted && current >= 0;
            break;
        }
        case TRule::AddLinked:
            visible = granted;
            enabled = granted && UserSignedIn && LinkedItemId(CurrentSection()) > 0;
            break;
        case TRule::Finance: {
            // The type of the finance section's current folder, whichever section is showing. With
            // type 1765 "Add New Sales Transaction" (1760 or 1765) appears, while the purchase
            // command (1770 or 1775) is hidden.
            const int type = CurrentFolders[cmdFinanceSection].Type;
            enabled = visible =
                HasPermission(kFinancePermission) && (type == command.typeA || type == command.typeB);
            break;
        }
        case TRule::Tools:
            enabled = visible = foldersUsable && signedIn;
            break;
        case TRule::MailAdmin:
            enabled = visible = foldersUsable && signedIn && granted;
            break;
        case TRule::List:
            visible = granted;
            // With the permission but no active Folders table the command is shown greyed, unlike
            // the MailAdmin commands, which disappear.
            enabled = foldersUsable && granted;
            break;
        case TRule::EditTransaction:
            enabled = visible = s.CurrentFinanceTransID > 0 && granted;
            break;
        // Leaves both flags at false, so these commands are hidden and disabled again on every
        // update, whatever other code set.
        case TRule::Never:
            break;
        case TRule::Always:
            enabled = visible = true;
            break;
        }
        action->setEnabled(enabled);
        action->setVisible(visible);
    }
    // "Flag Markers" follows the tools rule, while its editor is registered.
    const bool tools = foldersUsable && signedIn;
    actLaunchFlagMarkers->setVisible(tools);
    // Visible but greyed while no flag editor is registered. Registration is asked anew on each
    // update, so the command comes alive at the first update after the editor registers.
    actLaunchFlagMarkers->setEnabled(tools && IsToolWindowRegistered(QStringLiteral("TFlagMarkersForm")));
}

// Makes an editor for a record that does not exist yet and shows it without waiting for the user.
// Returns null when Folders is required but not active, which is silent, or when the class is not
// registered, which is reported. The window deletes itself on closing, so the caller must neither
// delete it nor keep the pointer beyond that.
QWidget* Tdm::OpenNewItemEditor(const QString& ClassName, bool NeedsFolders, const TNewItemSetup& Setup)
{
    if (NeedsFolders && !(Folders && Folders->GetActive()))
        return nullptr;
    QWidget* window = MakeItemEditor(ClassName);
    if (!window) {
        DynaMessOK(mkInformation, editorNotAvailable(ClassName));
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    TItemEditor* editor = AsItemEditor(window);
    // An id of -1 marks the record as new; EditItem gives the real id at the same point.
    editor->SetRecordId(-1);
    const TTransactionLook look = TransactionLookOf(Setup.TransactionKind);
    // A link kind of 0 means no link. askLinkRequest reports a refusal for exactly that value, so
    // a request the user agreed to always passes this test.
    if (Setup.Link.LinkKind != 0)
        editor->SetLinkRequest(Setup.Link);
    if (Setup.ParentTaskId >= 0)
        editor->SetParentTask(Setup.ParentTaskId);
    if (look.Kind != 0)
        editor->SetTransactionKind(look);
    // The pending text goes into every editor opened here, whichever command asked, and is not
    // cleared afterwards.
    if (!NewItemSeedText.isEmpty())
        editor->SetSeedText(NewItemSeedText);
    // Comes after all the setters, so the link, parent task, kind and seed text are already in
    // place when the new item is set up.
    editor->InitNewItem();
    if (look.Kind != 0) {
        // The caption and look are applied after InitNewItem, so nothing the set-up does to the
        // title or fields can override them.
        window->setWindowTitle(look.Caption);
        editor->ApplyTransactionLook(look);
    }
    window->show();
    return window;
}

// Picks the current id for the command and leaves every check to the overload below. An id of -1
// therefore needs no care here, as that overload refuses it.
QWidget* Tdm::EditItem(TEditCommand Command)
{
    const TDatabaseStateOptions& s = DatabaseState;
    switch (Command) {
    case TEditCommand::Contact:
        return EditItem(Command, s.CurrentContactID);
    case TEditCommand::Bookmark:
        return EditItem(Command, s.CurrentBookmarkID);
    case TEditCommand::Task:
        return EditItem(Command, s.CurrentTaskID);
    case TEditCommand::Resource:
        return EditItem(Command, s.CurrentResID);
    case TEditCommand::VaultItem:
        return EditItem(Command, CurrentVaultItemID);
    case TEditCommand::Transaction:
        return EditItem(Command, s.CurrentFinanceTransID);
    }
    return nullptr;
}

// Opens the editor of one stored record, or brings forward the one already open for it. A null
// result is silent when the database, id, user or contact permission fails, and comes with a
// message when the row or the editor class is not there.
QWidget* Tdm::EditItem(TEditCommand Command, int Id)
{
    const QString generic = QStringLiteral("Unable to edit this record because it no longer exists in the database.");
    QString editorClass;
    TVelmDBTable* table = nullptr;
    const int id = Id;
    QString missing = generic;
    switch (Command) {
    case TEditCommand::Contact:
        editorClass = kContactEditor, table = Contacts.get();
        break;
    case TEditCommand::Bookmark:
        editorClass = kBookmarkEditor, table = Bookmarks.get();
        missing = QStringLiteral("Unable to edit this URL record because it no longer exists in the database.");
        break;
    case TEditCommand::Task:
        editorClass = kTaskEditor, table = TaskEvents.get();
        missing = QStringLiteral("Unable to edit this Task record because it no longer exists in the database.");
        break;
    case TEditCommand::Resource:
        editorClass = kResourceEditor, table = Resources.get();
        break;
    case TEditCommand::VaultItem:
        editorClass = kVaultItemEditor, table = Vault.get();
        break;
    case TEditCommand::Transaction:
        table = FinanceTrans.get();
        // Chosen by CurrentFinanceType and not by the row that Id names, so a caller passing a
        // transaction id must have the matching type current. Type 3 gives the bank editor, 10 and
        // 20 the sales and purchase editor, and the rest the general one.
        editorClass = CurrentFinanceType == 3                               ? kBankTransactionEditor
                      : CurrentFinanceType == 10 || CurrentFinanceType == 20 ? kSalesTransactionEditor
                                                                             : kGeneralTransactionEditor;
        break;
    }
    // 1. A connected database, a current id and a signed-in user.
    if (!Connected() || id < 0 || !SignedIn())
        return nullptr;
    // Only contacts have their permission tested again here; the other commands rely on their
    // action being disabled, so a direct caller has to check for itself.
    if (Command == TEditCommand::Contact && !HasPermission(35))
        return nullptr;
    // 2. The row must still be there.
    if (!table || !table->GetActive() || !table->Locate("id", TVariant::FromInteger(id))) {
        DynaMessOK(mkError, missing);
        return nullptr;
    }
    // 3. An editor already open for the record comes forward, a
    // transaction editor too (a bank editor holding any row of the
    // transaction), so that no two editors of one transaction write over
    // each other. Transaction editors are shown as they are.
    const bool transaction = Command == TEditCommand::Transaction;
    // Needs the class and the id together, since records of different tables can share an id.
    if (QWidget* open = FindItemEditor(editorClass, id)) {
        bringForward(open, !transaction);
        return open;
    }
    // 4. A new editor for the record.
    QWidget* window = MakeItemEditor(editorClass);
    if (!window) {
        DynaMessOK(mkInformation, editorNotAvailable(editorClass));
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    TItemEditor* editor = AsItemEditor(window);
    editor->SetRecordId(id);
    // Passes on the vault section's current choice before the item is loaded. If that section has
    // no window or no such action, nothing is set and the editor keeps its own default.
    if (Command == TEditCommand::VaultItem)
        if (QWidget* vault = SectionWindow(cmdVaultSection))
            if (auto* hide = vault->findChild<QAction*>(QStringLiteral("actHidePasswords")))
                editor->SetHidePasswords(hide->isChecked());
    const TTransactionLook look = TransactionLookOf(transaction ? CurrentFinanceType : 0);
    if (look.Kind != 0)
        editor->SetTransactionKind(look);
    // The counterpart of InitNewItem: it reads the record whose id was set above, so the id and
    // the kind must be given first, and the caption and look follow it.
    editor->LoadItem();
    if (look.Kind != 0) {
        window->setWindowTitle(look.Caption);
        editor->ApplyTransactionLook(look);
    }
    window->show();
    return window;
}

// Opens the contact editor filled from a card in the stream. Neither the Folders table nor a
// permission is tested, so that is left to the caller, and InitNewItem is not run.
QWidget* Tdm::NewContactFromVCard(QIODevice& Stream)
{
    QWidget* window = MakeItemEditor(kContactEditor);
    if (!window) {
        DynaMessOK(mkInformation, editorNotAvailable(kContactEditor));
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    TItemEditor* editor = AsItemEditor(window);
    editor->SetRecordId(-1);
    // A stream that holds no card to read opens no editor (the editor told
    // the user why).
    if (!editor->LoadFromVCard(Stream)) {
        // The window has not been shown or closed, so WA_DeleteOnClose would never remove it; it
        // has to be deleted by hand.
        delete window;
        return nullptr;
    }
    window->show();
    // Set last, after loading and showing, so neither step can reset it. The card's values then
    // count as unsaved changes although the user has typed nothing.
    editor->SetModified(true);
    return window;
}

// Has no editor of its own: it brings up the calendar and triggers that window's own command, so
// the new appointment follows the calendar's rules and selection.
void Tdm::actAddNewAppointmentExecute()
{
    if (!(Folders && Folders->GetActive()))
        return;
    // Comes before SectionWindow, so the window asked for is that of the section now showing.
    ShowSection(cmdCalendarSection);
    QWidget* calendar = SectionWindow(cmdCalendarSection);
    QAction* add = calendar ? calendar->findChild<QAction*>(QStringLiteral("AddNewAppointment")) : nullptr;
    if (!add) {
        notAvailable("Adding appointments");
        return;
    }
    // Does nothing if the calendar has its action disabled, and the user is then told nothing.
    add->trigger();
}

void Tdm::actAddNewPasswordExecute()
{
    if (!(Folders && Folders->GetActive()))
        return;
    ShowSection(cmdVaultSection);
    QWidget* vault = SectionWindow(cmdVaultSection);
    // Found by object name among the vault window's children, so renaming the action there would
    // turn this command into the notice below.
    QAction* add = vault ? vault->findChild<QAction*>(QStringLiteral("actAddPassword")) : nullptr;
    if (!add) {
        notAvailable("Adding vault items");
        return;
    }
    add->trigger();
}

// Never makes a link: it only explains the refusal, and only while the Folders table is active.
void Tdm::actAddLinkedPasswordExecute()
{
    if (Folders && Folders->GetActive())
        DynaMessOK(mkError, QStringLiteral("Unable to create a link to a protected area."));
}

void Tdm::actEditTaxRatesExecute()
{
    // Owned here, unlike the editors above, because exec returns only when the dialog is closed
    // and the window can then be destroyed at once.
    std::unique_ptr<QWidget> window(MakeToolWindow(QStringLiteral("TTaxRatesForm")));
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    auto* rates = dynamic_cast<TTaxRatesDialog*>(window.get());
    // The window must be both a QDialog, to run modally, and a TTaxRatesDialog, to be filled. A
    // cast of a null window gives null, so an unregistered class ends here too.
    if (!dialog || !rates) {
        notAvailable("The tax rates dialog");
        return;
    }
    // Filled before exec, which blocks until the user closes the dialog.
    rates->FillRatesList();
    dialog->exec();
}

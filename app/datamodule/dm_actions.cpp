// The data module's action list and the shared "Tools" submenu (see dm.h).
#include "app/datamodule/dm.h"

#include "app/datamodule/tool_windows.h"
#include "data/front/velm_db_table.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QWidget>

namespace {

// The "Tools" submenu in order: the action that carries an item, or the
// caption of an item whose subsystem has not come yet (shown disabled). A
// command of a section (the sender lists of mail, say) takes the place of its
// named stand-in when the section registers it (RegisterSliceAction).
struct TToolsItem {
    const char* caption;
    const char* action;  // null: a submenu of another subsystem
};

const TToolsItem kToolsItems[] = {
    {"Do Not Disturb", "actDoNotDisturb"},
    {"Settings and Preferences", "actSettings"},
    {"Edit Mailer Message Defaults", nullptr},
    {"Edit Contact Defaults", nullptr},
    {"Edit Note Editor Defaults", nullptr},
    {"Edit Mailer White List", "actEditWhiteList"},
    {"Edit Black List", "actEditBlackList"},
    {"Windows Internet Settings", "actIESettings"},
    {"Clear Download Cache", "actClearDownloadCache"},
    {"Run Report...", nullptr},
    {"Admin", nullptr},
    {"Database Search", "actLaunchQuerySearcher"},
    {"Manage Quotes and Phrases", "actLaunchCommonPhrases"},
    {"Manage Icon Library", "actLaunchIconLibrary"},
    {"zt-Browser", "actLaunchZtBrowser"},
    {"Files Explorer", "actLaunchFilesExplorer"},
    {"Encrypt Files...", "actEncryptFiles"},
    {"Decrypt Files...", "actDecryptFiles"},
    {"Archive Files...", "actBackupFiles"},
    {"Password Generator", "actPasswordGenerator"},
    {"Expression Calculator", "actShowCalculator"},
    {"Manage Types, Categories, Flags", nullptr},
};

// The window class each tool action shows; a modal one runs as a dialog
// and is freed after it.
const struct {
    const char* action;
    const char* windowClass;
    bool modal;
} kToolWindowActions[] = {
    {"actEncryptFiles", "TEncryptFilesForm", false},
    {"actDecryptFiles", "TDecryptFilesForm", false},
    {"actLaunchFlagMarkers", "TFlagMarkersForm", true},
};

}  // namespace

void Tdm::makeActions()
{
    makeSettingsAction();
    makeToolLaunchers();
    makeZtNoteActions();
    // Passing this as parent lets the data module delete the action. The object name is the key
    // that Action() and the menu table search by, so it must equal the name used in those tables.
    auto make = [this](const char* name, const char* category, const char* caption, const char* hint) {
        auto* action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setProperty("category", QString::fromLatin1(category));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        return action;
    };
    actEncryptFiles = make("actEncryptFiles", "Tools", "Encrypt Files...", "Encrypt Files...");
    actDecryptFiles = make("actDecryptFiles", "Tools", "Decrypt Files...", "Decrypt Files...");
    actLaunchFlagMarkers = make("actLaunchFlagMarkers", "Tools", "Edit Flag Markers", "Edit Flag Markers");
    ClearDatabaseHistory = make("ClearDatabaseHistory", "", "Clear History", "");
    ClearZtNotesHistory = make("ClearZtNotesHistory", "", "Clear History", "");
    connect(ClearDatabaseHistory, &QAction::triggered, this, [this] { Options.mruDatabases.Clear(); });
    connect(ClearZtNotesHistory, &QAction::triggered, this, [this] { Options.MRUZtNotes.Clear(); });
    // The looked-up action goes into connect() without a null test, so each name in
    // kToolWindowActions needs its action made above. The class name is captured by value because
    // the lambda outlives the loop.
    for (const auto& tool : kToolWindowActions) {
        QAction* action = Action(QString::fromLatin1(tool.action));
        const QString windowClass = QString::fromLatin1(tool.windowClass);
        if (tool.modal)
            connect(action, &QAction::triggered, this, [this, windowClass] { runModalTool(windowClass); });
        else
            connect(action, &QAction::triggered, this, [this, windowClass] { ShowToolWindow(windowClass); });
    }
    // Gives the tool actions their first enabled state, from the window classes registered up to
    // now.
    UpdateToolActions();

    // FToolsMenu owns the menu and ToolsSubmenuItem is a plain pointer into it, valid only as long
    // as that owner holds the menu.
    FToolsMenu = std::make_unique<QMenu>(QStringLiteral("Tools"));
    ToolsSubmenuItem = FToolsMenu.get();
    ToolsSubmenuItem->setObjectName(QStringLiteral("ToolsSubmenuItem"));
    ToolsSubmenuItem->menuAction()->setObjectName(QStringLiteral("ToolsSubmenuItem"));
    for (const TToolsItem& item : kToolsItems) {
        QAction* action = item.action ? Action(QString::fromLatin1(item.action)) : nullptr;
        if (!action) {
            action = new QAction(QString::fromLatin1(item.caption), ToolsSubmenuItem);
            if (item.action)
                action->setObjectName(QString::fromLatin1(item.action));
            action->setEnabled(false);
        }
        ToolsSubmenuItem->addAction(action);
    }
    // Window classes may be registered after the data module is made, so the enabled states are
    // worked out again each time the menu is about to open.
    connect(ToolsSubmenuItem, &QMenu::aboutToShow, this, [this] { UpdateToolActions(); });
}

QList<QAction*> Tdm::ActionList() const
{
    // Section and slice actions are left out, and Action() searches them separately. It skips null
    // entries of this list but not of those two, so they must hold real pointers.
    return QList<QAction*>{actEncryptFiles,   actDecryptFiles,  ClearDatabaseHistory,  ClearZtNotesHistory,
                           actSignOut,        actSignIn,        actOpenDatabase,       actCreateDatabase,
                           actCloseDatabase,  actOpenRemoteDatabase, actExitZt,        actLaunchFlagMarkers,
                           actSettings} +
           FLinkActions + FItemCommands + FFullTextActions + FSearchActions + FToolActions + FZtNoteActions +
           FMaintenanceActions + FHelpActions;
}

// The first match wins: the module's own list, then the section actions, then the slice actions,
// and last the note menu. A later action with a name already in use is therefore hidden by the
// earlier one.
QAction* Tdm::Action(const QString& Name) const
{
    if (Name == QLatin1String("ToolsSubmenuItem"))
        return ToolsSubmenuItem ? ToolsSubmenuItem->menuAction() : nullptr;
    for (QAction* action : ActionList())
        if (action && action->objectName() == Name)
            return action;
    for (QAction* action : FSectionActions)
        if (action->objectName() == Name)
            return action;
    for (QAction* action : FSliceActions)
        if (action->objectName() == Name)
            return action;
    return ZtNoteMenuAction(Name);
}

void Tdm::UpdateToolActions()
{
    for (const auto& tool : kToolWindowActions)
        if (QAction* action = Action(QString::fromLatin1(tool.action)))
            action->setEnabled(IsToolWindowRegistered(QString::fromLatin1(tool.windowClass)));
}

// The registered updates run after the tool actions are set, so they have the last word on any
// action both touch. Each entry is called without a test, and an empty std::function would throw.
void Tdm::UpdateActions()
{
    UpdateToolActions();
    for (const std::function<void()>& update : ActionUpdates)
        update();
}

// A lookup only: value() adds no entry and gives null for a window not made yet.
QWidget* Tdm::ToolWindow(const QString& ClassName) const { return FToolWindows.value(ClassName); }

QWidget* Tdm::EnsureToolWindow(const QString& ClassName)
{
    // operator[] adds an empty entry for a new class. The entry is a QPointer, so a window deleted
    // elsewhere reads as null here and is made again.
    QPointer<QWidget>& window = FToolWindows[ClassName];
    if (!window) {
        // A top-level window of its own with its own taskbar entry; it
        // lives, hidden when closed, until the data module goes.
        window = MakeToolWindow(ClassName);
        if (!window) {
            // Takes back the empty entry added above. The reference window is dead from here on,
            // so nothing may read it before the return.
            FToolWindows.remove(ClassName);
            return nullptr;
        }
    }
    return window;
}

QWidget* Tdm::ShowToolWindow(const QString& ClassName)
{
    QWidget* window = EnsureToolWindow(ClassName);
    if (!window)
        return nullptr;
    window->show();
    // show() leaves a minimized window minimized, so it needs showNormal() to come back on screen.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
    return window;
}

void Tdm::runModalTool(const QString& ClassName)
{
    // The flag markers editor works on FlagMarkers alone.
    if (ClassName == QLatin1String("TFlagMarkersForm") && !(FlagMarkers && FlagMarkers->GetActive()))
        return;
    RunToolDialog(ClassName);
}

// The window lives for this one call: unique_ptr frees it on each way out, also when it turns out
// not to be a dialog.
bool Tdm::RunToolDialog(const QString& ClassName)
{
    std::unique_ptr<QWidget> window(MakeToolWindow(ClassName));
    // The cast gives null both for a class without a window and for a window that is not a
    // QDialog, so both end in false.
    auto* dialog = dynamic_cast<QDialog*>(window.get());
    if (!dialog)
        return false;
    // Only the result 6 counts as success. A dialog ended with QDialog::Rejected, which is 0,
    // gives false.
    return dialog->exec() == 6;
}

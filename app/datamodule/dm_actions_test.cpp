// The data module's action list: the tool actions, the windows they show
// through the registered factories and the shared "Tools" submenu.
#include "app/datamodule/dm.h"

#include "app/datamodule/tool_windows.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"

#include <QAction>
#include <QDialog>
#include <QTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each test makes its own Tdm in its body, after SetUp has pointed the home folder at a fresh
// temporary directory.
class TdmActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
    }
    // Registrations outlast a test, so each class used here gets an empty factory again. Otherwise
    // a later test would find its actions enabled, and the old factories would still refer to
    // local variables of a finished test.
    void TearDown() override
    {
        RegisterToolWindow(QStringLiteral("TEncryptFilesForm"), {});
        RegisterToolWindow(QStringLiteral("TDecryptFilesForm"), {});
        RegisterToolWindow(QStringLiteral("TImportExportForm"), {});
    }
    // Registers a factory of plain windows named after the class; counts them.
    void registerCounting(const QString& windowClass, int& made)
    {
        // The factory keeps a reference to the caller's counter, so the counter must live as long
        // as the factory can be called. The caller of the factory takes over the new window.
        RegisterToolWindow(windowClass, [windowClass, &made] {
            ++made;
            auto* window = new QWidget;
            window->setObjectName(windowClass);
            return window;
        });
    }
    // Declared before environment_ and so destroyed after it: the directory is still there while
    // the variable may point to it.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(TdmActions, ToolActionsCarryTheirTextsAndAreFoundByName)
{
    Tdm module;
    const struct {
        QAction* action;
        const char* name;
        const char* caption;
    } expected[] = {
        {module.actEncryptFiles, "actEncryptFiles", "Encrypt Files..."},
        {module.actDecryptFiles, "actDecryptFiles", "Decrypt Files..."},
    };
    // The tool tip equals the caption because makeActions passes the same text for both.
    for (const auto& e : expected) {
        ASSERT_NE(e.action, nullptr);
        EXPECT_EQ(module.Action(QString::fromLatin1(e.name)), e.action);
        EXPECT_EQ(e.action->text(), QString::fromLatin1(e.caption));
        EXPECT_EQ(e.action->toolTip(), QString::fromLatin1(e.caption));
        EXPECT_EQ(e.action->property("category").toString(), QStringLiteral("Tools"));
    }
    // With the tools: the history actions, the users' sign-out and sign-in,
    // the database commands; every one is found by its name.
    EXPECT_EQ(module.Action(QStringLiteral("actSignOut")), module.actSignOut);
    EXPECT_EQ(module.Action(QStringLiteral("actSignIn")), module.actSignIn);
    // Holds only if no entry is null and no two share a name, since Action() returns the first
    // match and the second of a pair would fail here.
    for (QAction* action : module.ActionList())
        EXPECT_EQ(module.Action(action->objectName()), action);
    // The launchers are answered; names of no command are not.
    EXPECT_EQ(module.Action(QStringLiteral("actPasswordGenerator")), module.actPasswordGenerator);
    EXPECT_EQ(module.Action(QStringLiteral("actNoSuchCommand")), nullptr);
    EXPECT_EQ(module.Action(QStringLiteral("")), nullptr);
}

TEST_F(TdmActions, WithoutARegisteredWindowTheToolActionsAreDisabledAndShowNothing)
{
    Tdm module;
    EXPECT_FALSE(module.actEncryptFiles->isEnabled());
    // Qt ignores activate() on a disabled action, so no window may appear. The direct
    // ShowToolWindow call below goes round the action and must still give null, because no factory
    // can make the window.
    module.actEncryptFiles->activate(QAction::Trigger);
    EXPECT_EQ(module.ToolWindow(QStringLiteral("TEncryptFilesForm")), nullptr);
    EXPECT_EQ(module.ShowToolWindow(QStringLiteral("TEncryptFilesForm")), nullptr);
}

TEST_F(TdmActions, EachToolWindowIsMadeOnFirstUseShownModelessAndKept)
{
    int encryptMade = 0, decryptMade = 0;
    // Both factories are registered before the module is made, so its constructor already finds
    // them and the actions start enabled.
    registerCounting(QStringLiteral("TEncryptFilesForm"), encryptMade);
    registerCounting(QStringLiteral("TDecryptFilesForm"), decryptMade);
    // Lives outside the inner block so that it can still be read after the module is gone. As a
    // QPointer it turns null when the window is deleted.
    QPointer<QWidget> encrypt;
    {
        Tdm module;
        ASSERT_TRUE(module.actEncryptFiles->isEnabled());
        ASSERT_TRUE(module.actDecryptFiles->isEnabled());
        module.actEncryptFiles->activate(QAction::Trigger);
        encrypt = module.ToolWindow(QStringLiteral("TEncryptFilesForm"));
        ASSERT_FALSE(encrypt.isNull());
        EXPECT_EQ(encrypt->objectName(), QStringLiteral("TEncryptFilesForm"));
        EXPECT_TRUE(encrypt->isVisible());
        EXPECT_TRUE(encrypt->isWindow());
        EXPECT_EQ(encrypt->parentWidget(), nullptr);
        EXPECT_FALSE(encrypt->isModal());
        // Showing one window must not make the other: each factory runs on the first use of its
        // own class.
        EXPECT_EQ(decryptMade, 0);
        // Closed and asked again: the same window comes back.
        encrypt->close();
        // close() only hides the window, so the second trigger shows the same object again and the
        // counter stays at 1.
        module.actEncryptFiles->activate(QAction::Trigger);
        EXPECT_EQ(module.ToolWindow(QStringLiteral("TEncryptFilesForm")), encrypt.data());
        EXPECT_TRUE(encrypt->isVisible());
        EXPECT_EQ(encryptMade, 1);
        module.actDecryptFiles->activate(QAction::Trigger);
        EXPECT_EQ(decryptMade, 1);
        EXPECT_EQ(module.ToolWindow(QStringLiteral("TDecryptFilesForm"))->objectName(),
                  QStringLiteral("TDecryptFilesForm"));
    }
    // The windows go with the data module.
    EXPECT_TRUE(encrypt.isNull());
}

TEST_F(TdmActions, ToolActionsFollowTheRegistrationWhenTheToolsMenuOpens)
{
    Tdm module;
    EXPECT_FALSE(module.actDecryptFiles->isEnabled());
    int made = 0;
    // Registered after the module was made, so the action is still disabled until something
    // refreshes it.
    registerCounting(QStringLiteral("TDecryptFilesForm"), made);
    // Emitting the signal by hand runs the connected refresh without opening a menu on the screen.
    Q_EMIT module.ToolsSubmenuItem->aboutToShow();
    EXPECT_TRUE(module.actDecryptFiles->isEnabled());
    // No factory was registered for this class, so the same refresh leaves it disabled.
    EXPECT_FALSE(module.actEncryptFiles->isEnabled());
}

TEST_F(TdmActions, TheToolsSubmenuListsItsItemsInOrder)
{
    Tdm module;
    ASSERT_NE(module.ToolsSubmenuItem, nullptr);
    EXPECT_EQ(module.Action(QStringLiteral("ToolsSubmenuItem")), module.ToolsSubmenuItem->menuAction());
    QStringList captions;
    QStringList enabled;
    // Collects the captions twice, once for all the items and once for the enabled ones, so that
    // order and state are compared apart.
    for (QAction* action : module.ToolsSubmenuItem->actions()) {
        captions << action->text();
        if (action->isEnabled())
            enabled << action->text();
    }
    // A real action brings its own text, so this also checks that those texts agree with the
    // captions of the table.
    EXPECT_EQ(captions,
              (QStringList{"Do Not Disturb", "Settings and Preferences", "Edit Mailer Message Defaults",
                           "Edit Contact Defaults", "Edit Note Editor Defaults", "Edit Mailer White List",
                           "Edit Black List", "Windows Internet Settings", "Clear Download Cache", "Run Report...",
                           "Admin", "Database Search", "Manage Quotes and Phrases", "Manage Icon Library",
                           "zt-Browser", "Files Explorer", "Encrypt Files...", "Decrypt Files...",
                           "Archive Files...", "Password Generator", "Expression Calculator",
                           "Manage Types, Categories, Flags"}));
    // Without a database the settings window, the launchers that need no
    // database and the submenu of the types, categories and flags editors
    // open (its tax rates command is always offered), and so do the files of
    // the Defaults folder.
    EXPECT_EQ(enabled, (QStringList{"Settings and Preferences", "Edit Mailer Message Defaults", "Edit Contact Defaults",
                                    "Edit Note Editor Defaults", "Manage Quotes and Phrases", "Manage Icon Library",
                                    "Files Explorer", "Archive Files...", "Password Generator",
                                    "Expression Calculator", "Manage Types, Categories, Flags"}))
        << enabled.join(", ").toStdString();
    const QList<QAction*> items = module.ToolsSubmenuItem->actions();
    EXPECT_EQ(items[16], module.actEncryptFiles);
    EXPECT_EQ(items[17], module.actDecryptFiles);
}

TEST_F(TdmActions, ClearHistoryEmptiesItsOwnRecentList)
{
    Tdm module;
    const QString file = dir_.path() + "/office.zt3";
    const QString note = dir_.path() + "/todo.ztn";
    // Each case names the list its action must empty and the one it must leave alone.
    const struct {
        const char* action;
        TRecentList* cleared;
        TRecentList* kept;
    } cases[] = {
        {"ClearDatabaseHistory", &module.Options.mruDatabases, &module.Options.MRUZtNotes},
        {"ClearZtNotesHistory", &module.Options.MRUZtNotes, &module.Options.mruDatabases},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        // Both lists get one entry, so an action that clears the wrong list or both of them shows
        // up in the counts 0 and 1 below.
        module.Options.mruDatabases.Add(file);
        module.Options.MRUZtNotes.Add(note);
        QAction* action = module.Action(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QStringLiteral("Clear History"));
        action->activate(QAction::Trigger);
        EXPECT_EQ(c.cleared->Count(), 0);
        EXPECT_EQ(c.kept->Count(), 1);
        // Empties both lists so that the next case again starts from nothing.
        module.Options.mruDatabases.Clear();
        module.Options.MRUZtNotes.Clear();
    }
}

TEST_F(TdmActions, TheImportExportWizardRunsModallyAndIsFreed)
{
    Tdm module;
    // None registered: nothing happens.
    EXPECT_FALSE(module.RunToolDialog(QStringLiteral("TImportExportForm")));
    module.ShowImportExport();
    QPointer<QDialog> shown;
    bool modal = false;
    // The factory captures this by reference, so changing it between runs changes how the next
    // dialog ends.
    int result = 6;
    // Holds the answer helper outside the factory. As a local of the factory it would be destroyed
    // on return, before exec() starts.
    std::optional<ModalAnswer> end;
    RegisterToolWindow(QStringLiteral("TImportExportForm"), [&] {
        auto* dialog = new QDialog;
        shown = dialog;
        end = AnswerModalWindow(dialog, [&, dialog] {
            // Read while exec() is running, the only time the dialog is both modal and visible.
            // done() then ends that loop with the chosen result.
            modal = dialog->isModal() && dialog->isVisible();
            dialog->done(result);
        });
        return dialog;
    });
    EXPECT_TRUE(module.RunToolDialog(QStringLiteral("TImportExportForm")));
    EXPECT_TRUE(modal);
    // The dialog must already be deleted when RunToolDialog returns.
    EXPECT_TRUE(shown.isNull());
    // Rejected is 0 and not 6, so the same dialog now gives false.
    result = QDialog::Rejected;
    EXPECT_FALSE(module.RunToolDialog(QStringLiteral("TImportExportForm")));
    // Reset so that the check below can pass only if ShowImportExport itself ran a dialog.
    modal = false;
    module.ShowImportExport();
    EXPECT_TRUE(modal);
    EXPECT_TRUE(shown.isNull());
}

}  // namespace

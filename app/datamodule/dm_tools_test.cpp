// The Tools menu and its launchers, the other installed programs from the
// key store, the Pocket PC commands and the "Run Report..." menu, with
// recording windows registered for the tools they open.
#include "app/datamodule/dm_sections_test_support.h"

#include "app/datamodule/import_export_wizard.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/item_roles.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/keystore/key_store.h"
#include "testing/support/modal_answer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Every permission a user can hold.
std::vector<int> allPermissions()
{
    std::vector<int> all;
    for (int p = 1; p <= 113; ++p)
        all.push_back(p);
    return all;
}

std::vector<int> allBut(std::initializer_list<int> Refused)
{
    std::vector<int> granted;
    for (int p : allPermissions())
        if (std::find(Refused.begin(), Refused.end(), p) == Refused.end())
            granted.push_back(p);
    return granted;
}

// A dialog that ends at once with Result when it runs, noting the step it
// was asked to open at.
class TRecordingDialog : public QDialog, public TImportExportWizard {
public:
    // The answer is armed in the constructor, before a launcher runs the dialog. Log is kept by
    // reference and written to again in the destructor, so the caller's list has to outlive the
    // dialog.
    TRecordingDialog(int Result, QStringList& Log)
        : log(Log), end(AnswerModalWindow(this, [this, Result] {
              // Both states are read from inside the running dialog, because they are over once it
              // has ended. "modal=1" needs the dialog to be modal and on the screen at the same
              // moment.
              log << QStringLiteral("run modal=%1").arg(isModal() && isVisible());
              done(Result);
          }))
    {
    }
    // Written on destruction, not on closing: a launcher that only hid its dialog would leave a
    // log without "freed", and the tests compare the whole log.
    ~TRecordingDialog() override { log << QStringLiteral("freed"); }
    void ShowStep(int Step) override { log << QStringLiteral("step %1").arg(Step); }
    QStringList& log;
    ModalAnswer end;
};

class TdmTools : public TdmSectionsBase {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        TdmSectionsBase::SetUp();
        // Keeps the text and answers at once, so that no message waits for a click. The callback
        // holds this fixture, and TearDown drops the presenter before the fixture goes.
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& Dialog) {
            messages << Dialog.MessageLabel->text();
            return 1;
        });
    }
    void TearDown() override
    {
        // Registrations are made through a free function and outlast a single test, while the
        // factories refer to locals of the test body such as made or log. Clearing them keeps a
        // later test from calling into dead locals. The mail manager names are not in this list,
        // so their test clears them itself.
        for (const char* name : {"TCommonPhrasesForm", "TIconLibForm", "TFilesExplorer", "TPassGenForm",
                                 "TQuickCalcForm", "TBackupForm", "TImportExportForm"})
            RegisterToolWindow(QString::fromLatin1(name), {});
        presenter_.reset();
        TdmSectionsBase::TearDown();
    }
    // The captions of Menu's entries that are visible (and, with Enabled,
    // enabled), in order.
    static QStringList shown(QMenu* Menu, bool Enabled)
    {
        QStringList captions;
        for (QAction* action : Menu->actions())
            if (action->isVisible() && !action->isSeparator() && (!Enabled || action->isEnabled()))
                captions << action->text();
        return captions;
    }
    // Refreshes the actions first and then tells the menu that it is about to show, so the
    // handlers of that signal work on current states. Emitting the signal by hand runs them
    // without a popup.
    void openMenu()
    {
        module->UpdateActions();
        Q_EMIT module->ToolsSubmenuItem->aboutToShow();
    }
    // Writes the key store's sub-key Name of "Software\Velm" with Values.
    void writeAppKey(const QString& Name, const QList<QPair<QString, QString>>& Values)
    {
        TKeyStore store;
        ASSERT_TRUE(store.OpenKey("Software\\Velm\\" + Name, true));
        for (const auto& value : Values)
            store.WriteString(value.first, value.second);
        store.CloseKey();
        store.UpdateFile();
    }
    // A file standing for an installed program.
    QString programFile(const QString& Name)
    {
        // The file only has to exist, since a path without a file is left out of the menu. Its
        // contents are not run: the test that clicks an entry puts its own ProgramStarter in
        // place.
        const QString path = dir.path() + "/" + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        return path;
    }

    QStringList messages;

private:
    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
};

// The fixed entries in menu order, hidden ones included. Positions count as well as texts: index 9
// is taken as "Run Report...", and the size, 22, is the index at which the part for other
// installed programs begins. A new fixed entry has to be added here at its place in the menu.
const QStringList kToolsCaptions = {
    "Do Not Disturb", "Settings and Preferences", "Edit Mailer Message Defaults", "Edit Contact Defaults",
    "Edit Note Editor Defaults", "Edit Mailer White List", "Edit Black List", "Windows Internet Settings",
    "Clear Download Cache", "Run Report...", "Admin", "Database Search", "Manage Quotes and Phrases",
    "Manage Icon Library", "zt-Browser", "Files Explorer", "Encrypt Files...", "Decrypt Files...",
    "Archive Files...", "Password Generator", "Expression Calculator", "Manage Types, Categories, Flags"};

TEST_F(TdmTools, TheToolsMenuShowsItsEntriesByWhoIsSignedIn)
{
    QStringList all;
    for (QAction* action : module->ToolsSubmenuItem->actions())
        all << action->text();
    EXPECT_EQ(all, kToolsCaptions);
    EXPECT_EQ(module->smiToolsRunReport->menuAction(), module->ToolsSubmenuItem->actions()[9]);

    // Nobody signed in (no database): the launchers that need nothing of a
    // database, the settings and the types submenu.
    openMenu();
    EXPECT_EQ(shown(module->ToolsSubmenuItem, true),
              (QStringList{"Settings and Preferences", "Edit Mailer Message Defaults", "Edit Contact Defaults",
                           "Edit Note Editor Defaults", "Manage Quotes and Phrases", "Manage Icon Library",
                           "Files Explorer", "Archive Files...", "Password Generator", "Expression Calculator",
                           "Manage Types, Categories, Flags"}))
        << shown(module->ToolsSubmenuItem, true).join(", ").toStdString();
    // Asked without the enabled filter, so these two have to be hidden altogether; being greyed
    // would not pass.
    EXPECT_FALSE(shown(module->ToolsSubmenuItem, false).contains("Run Report..."));
    EXPECT_FALSE(shown(module->ToolsSubmenuItem, false).contains("Admin"));

    OpenDatabase();
    SignIn(allPermissions());
    openMenu();
    const QStringList admin = shown(module->ToolsSubmenuItem, true);
    for (const char* entry : {"Run Report...", "Admin", "Database Search", "Manage Icon Library"})
        EXPECT_TRUE(admin.contains(entry)) << entry << ": " << admin.join(", ").toStdString();

    // Permission 20, without which no report is listed, is still held here, yet "Run Report..."
    // has to disappear. "Database Search" is looked up among the visible entries whether enabled
    // or not, so the check says only that it is not hidden.
    SignIn(allBut({10, 113}));
    openMenu();
    const QStringList user = shown(module->ToolsSubmenuItem, false);
    EXPECT_FALSE(user.contains("Run Report..."));
    EXPECT_FALSE(user.contains("Admin"));
    EXPECT_TRUE(user.contains("Database Search"));
    module->CloseDatabase();
}

TEST_F(TdmTools, LaunchersMakeTheirWindowOnFirstUseAndShowItAgain)
{
    const struct {
        QAction* action;
        const char* windowClass;
        const char* shortcut;
    } launchers[] = {
        {module->actLaunchIconLibrary, "TIconLibForm", "F12"},
        {module->actLaunchFilesExplorer, "TFilesExplorer", "F10"},
        {module->actPasswordGenerator, "TPassGenForm", "F8"},
        {module->actShowCalculator, "TQuickCalcForm", "F7"},
    };
    // Each launcher goes through the same sequence: a click with nothing registered, a click that
    // builds the window, a close, and a click that has to bring the same window back without a
    // second build.
    for (const auto& launcher : launchers) {
        SCOPED_TRACE(launcher.windowClass);
        const QString windowClass = QString::fromLatin1(launcher.windowClass);
        EXPECT_EQ(launcher.action->shortcut(), QKeySequence(QString::fromLatin1(launcher.shortcut)));
        // Not registered: it says so.
        messages.clear();
        launcher.action->trigger();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].endsWith(" is not available in this version of Zentavo yet.")) << messages[0].toStdString();
        int made = 0;
        RegisterToolWindow(windowClass, [&made] {
            ++made;
            return new QWidget;
        });
        launcher.action->trigger();
        QWidget* window = module->ToolWindow(windowClass);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isModal());
        // A plain QWidget is hidden by close() and not deleted, which is why its pointer can still
        // be compared after the next click.
        window->close();
        launcher.action->trigger();
        EXPECT_EQ(module->ToolWindow(windowClass), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(made, 1);
        EXPECT_EQ(messages.size(), 1);
    }
    EXPECT_EQ(module->actShowCalculator->property("imageIndex").toInt(), 1);
}

TEST_F(TdmTools, QuotesAndPhrasesOpenOnlyWithTheirDatabase)
{
    int made = 0;
    RegisterToolWindow("TCommonPhrasesForm", [&made] {
        ++made;
        return new QWidget;
    });
    EXPECT_EQ(module->actLaunchCommonPhrases->shortcut(), QKeySequence(Qt::Key_F11));
    // The side database does not open here: no window, no message.
    module->actLaunchCommonPhrases->trigger();
    // The expected count comes from the module's own attempt to open the database: false becomes 0
    // and true becomes 1, so the command is held to that result.
    EXPECT_EQ(made, int(module->OpenPhrasesDatabase()));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(TdmTools, ArchivingEndsTheProgramOnlyWithTheYesResult)
{
    QWidget mainForm;
    mainForm.show();
    SetApplicationMainForm(&mainForm);
    EXPECT_EQ(module->actBackupFiles->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(module->actBackupFiles->toolTip(), "Create Archive Files...");
    QStringList log;
    int result = 2;
    // result is captured by reference and read when the factory runs, so setting it to 6 further
    // down changes the next dialog without a new registration.
    RegisterToolWindow("TBackupForm", [&] { return new TRecordingDialog(result, log); });
    module->actBackupFiles->trigger();
    EXPECT_EQ(log, (QStringList{"run modal=1", "freed"}));
    EXPECT_TRUE(mainForm.isVisible());
    result = 6;
    log.clear();
    module->actBackupFiles->trigger();
    EXPECT_EQ(log, (QStringList{"run modal=1", "freed"}));
    EXPECT_FALSE(mainForm.isVisible());
    // mainForm is a local, so the application's pointer to it has to go before the test body ends;
    // TearDown would come too late.
    SetApplicationMainForm(nullptr);
}

TEST_F(TdmTools, OtherInstalledProgramsAreListedFromTheKeyStore)
{
    const QString gone = dir.path() + "/gone";
    const QString later = programFile("later");
    // Of the five programs written here only this one and Sendora may reach the menu. The version
    // follows the name, giving "Barwright 2.1"; without a version the trimmed name stands alone.
    writeAppKey("Barwright", {{"Executable", programFile("barwright")}, {"DisplayName", "Barwright"},
                              {"AppVersion", "2.1"}});
    // The running program must not be offered to itself. Its path is stored in upper case, so the
    // entry is left out only if the comparison ignores case.
    writeAppKey("Own", {{"Executable", QCoreApplication::applicationFilePath().toUpper()},
                        {"DisplayName", "This program"}});
    writeAppKey("Gone", {{"Executable", gone}, {"DisplayName", "Gone"}});
    writeAppKey("NoName", {{"Executable", programFile("noname")}});
    writeAppKey("Sendora", {{"Executable", later}, {"DisplayName", " Sendora "}});
    MakeModule();
    QList<QAction*> items = module->ToolsSubmenuItem->actions();
    ASSERT_EQ(items.size(), kToolsCaptions.size() + 3);
    QAction* label = items[kToolsCaptions.size()];
    EXPECT_EQ(label->text(), "Other installed Velm apps");
    EXPECT_TRUE(label->font().underline());
    EXPECT_EQ(items[kToolsCaptions.size() + 1]->text(), "Barwright 2.1");
    EXPECT_EQ(items[kToolsCaptions.size() + 2]->text(), "Sendora");
    EXPECT_EQ(module->ToolList, (QStringList{dir.path() + "/barwright", later}));

    QStringList started;
    // Takes the place of really starting a process. Nothing after the bar in the expected text
    // means that the program gets no arguments.
    module->ProgramStarter = [&](const QString& Program, const QStringList& Arguments) {
        started << Program + "|" + Arguments.join(" ");
        return true;
    };
    items[kToolsCaptions.size() + 1]->trigger();
    EXPECT_EQ(started, QStringList{dir.path() + "/barwright|"});
    // The file existed when the menu was built and goes only now, so the click itself has to check
    // the path again. The starter is not reached and started keeps its one entry.
    ASSERT_TRUE(QFile::remove(later));
    items[kToolsCaptions.size() + 2]->trigger();
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(messages, QStringList{"Sendora is no longer at the installed location: " + later});
}

TEST_F(TdmTools, TheLabelStandsAloneWhenNoProgramIsUsable)
{
    writeAppKey("Gone", {{"Executable", dir.path() + "/gone"}, {"DisplayName", "Gone"}});
    MakeModule();
    const QList<QAction*> items = module->ToolsSubmenuItem->actions();
    ASSERT_EQ(items.size(), kToolsCaptions.size() + 1);
    EXPECT_EQ(items.last()->text(), "Other installed Velm apps");
    EXPECT_TRUE(module->ToolList.isEmpty());
}

// No device can be reached here: with the rights, each transfer command says
// so and never makes the wizard; without them it does nothing at all.
TEST_F(TdmTools, PocketPCCommandsSaySoAndNeverMakeTheWizard)
{
    QStringList log;
    RegisterToolWindow("TImportExportForm", [&] { return new TRecordingDialog(2, log); });
    OpenDatabase();
    SignIn(allPermissions());
    module->UpdateActions();
    EXPECT_TRUE(module->actPocketPCtools->isEnabled());
    EXPECT_TRUE(module->actPocketPCtools->isVisible());
    EXPECT_FALSE(module->actPPCsync->isEnabled());
    EXPECT_FALSE(module->actPPCsync->isVisible());
    EXPECT_EQ(module->actPocketPCtools->property("category").toString(), "PDA");
    // The section is made current before the click, as the right that a transfer needs depends on
    // it. Sections 1 and 9 are tried in both directions, 2 only for import and 3 only for export.
    const struct {
        int section;
        QAction* action;
    } cases[] = {
        {1, module->actPDAimport}, {1, module->actPDAexport}, {9, module->actPDAimport},
        {9, module->actPDAexport}, {2, module->actPDAimport}, {3, module->actPDAexport},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        messages.clear();
        module->SetCurrentSection(c.section);
        c.action->trigger();
        EXPECT_EQ(messages, QStringList{"Pocket PC devices are not available on this system."});
    }
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();
    // Without the device right, the import or export right or the section's
    // right: not a word.
    module->SetCurrentSection(1);
    messages.clear();
    // One permission is refused at a time and the others are kept, so each of 112, 13 and 1 has to
    // be enough on its own to silence the command. The messages are not cleared between rounds, as
    // none may appear.
    for (const auto& refused : {std::vector<int>{112}, std::vector<int>{13}, std::vector<int>{1}}) {
        SignIn(allBut({refused[0]}));
        module->actPDAimport->trigger();
        EXPECT_TRUE(messages.isEmpty()) << refused[0];
    }
    EXPECT_TRUE(log.isEmpty());
    module->CloseDatabase();
}

TEST_F(TdmTools, DeviceInformationSaysPlainlyThatDevicesAreNotAvailable)
{
    // No database is open and nobody has signed in here, so this command answers without the
    // rights that the transfer commands ask for.
    module->actPDAinfo->trigger();
    EXPECT_EQ(messages, QStringList{"Pocket PC devices are not available on this system."});
}

// A reports window that lists report numbers 1 to 5 in "vstReps" and
// counts its compile command's runs with the selected number.
class TRecordingReports : public TRecordingSection {
public:
    // The module knows nothing of this class, so the object names and the item role are what it
    // has to go by.
    TRecordingReports(QStringList& Log) : TRecordingSection(8, Log)
    {
        tree = new QTreeView(this);
        tree->setObjectName("vstReps");
        // setModel() does not take ownership; having the tree as its parent is what frees the
        // model with the window.
        auto* model = new QStandardItemModel(tree);
        for (int n = 1; n <= 5; ++n) {
            auto* item = new QStandardItem(QStringLiteral("report %1").arg(n));
            item->setData(n, kItemIdRole);
            model->appendRow(item);
        }
        tree->setModel(model);
        auto* compile = new QAction("Run", this);
        compile->setObjectName("actCompileReport");
        // The current row is read when the command runs, so the log shows whether the report had
        // been selected by then. With no current row the invalid index gives 0 and the line would
        // read "compile 0".
        connect(compile, &QAction::triggered, this,
                [this] { log << QStringLiteral("compile %1").arg(tree->currentIndex().data(kItemIdRole).toInt()); });
    }
    QTreeView* tree;
};

class TdmReportsMenu : public TdmTools {
protected:
    void SetUp() override
    {
        TdmTools::SetUp();
        const QString reports = dir.path() + "/Reports.ztr";
        QFile file(reports);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Of five definitions two may be listed. Number 2 is marked deleted, number 4 names the
        // table Vault, for which no submenu shows, and number 5 lies past NumOfReports=4, which
        // leaves 1 and 3. The numbers come from the section names and do not close up over the
        // gap.
        file.write("[ReportsConfig]\nNumOfReports=4\n"
                   "[ReportsDefs_1]\nReportName=Phone & fax list\nReportTable=Contacts\n"
                   "[ReportsDefs_2]\nState=Deleted\nReportName=Old\nReportTable=Contacts\n"
                   "[ReportsDefs_3]\nReportName=Due soon\nReportTable=Tasks\n"
                   "[ReportsDefs_4]\nReportName=Secrets\nReportTable=Vault\n"
                   "[reportsdefs_5]\nReportName=Past the count\nReportTable=Tasks\n");
        file.close();
        module->Options.CurrentReportsFileName = reports;
        OpenDatabase();
    }
    void TearDown() override
    {
        RegisterSectionWindow(8, {});
        module->CloseDatabase();
        TdmTools::TearDown();
    }
    // "Submenu: report, report" per shown submenu of "Run Report...".
    QStringList listed()
    {
        // The submenu is filled on this signal, so each call of listed() reflects the rights of
        // the user signed in at that moment.
        Q_EMIT module->smiToolsRunReport->aboutToShow();
        QStringList groups;
        for (QAction* group : module->smiToolsRunReport->actions()) {
            if (!group->menu() || !group->isVisible())
                continue;
            QStringList names;
            for (QAction* item : group->menu()->actions())
                names << item->text() + "=" + item->data().toString();
            groups << group->text() + ": " + names.join(", ");
        }
        return groups;
    }
};

TEST_F(TdmReportsMenu, TheSubmenuListsTheReportsTheUserMayRun)
{
    SignIn(allPermissions());
    // A single ampersand in menu text marks the shortcut letter, so the one in the report's name
    // has to be doubled to be shown.
    EXPECT_EQ(listed(), (QStringList{"Contacts: Phone && fax list=1", "Tasks: Due soon=3"}));
    // Every section's submenu is made; those without reports stay hidden.
    EXPECT_EQ(module->smiToolsRunReport->actions().size(), 11);
    // Without the tasks right its reports go with their submenu.
    SignIn(allBut({3}));
    EXPECT_EQ(listed(), QStringList{"Contacts: Phone && fax list=1"});
    // Without "Run Reports" the submenu is empty.
    SignIn(allBut({20}));
    EXPECT_TRUE(listed().isEmpty());
    // The list above would also be empty if the submenus were merely hidden; this asks that the
    // menu holds no entry at all.
    EXPECT_TRUE(module->smiToolsRunReport->actions().isEmpty());
}

TEST_F(TdmReportsMenu, AClickShowsTheReportsSectionAndRunsTheReportOnce)
{
    SignIn(allPermissions());
    RegisterSectionWindow(8, [this](int) -> TBaseSubForm* { return new TRecordingReports(log); });
    ASSERT_EQ(listed().size(), 2);
    // value(0) gives a null pointer for an empty submenu, so the check after the loop covers both
    // a submenu not found and one without reports.
    QAction* tasks = nullptr;
    for (QAction* group : module->smiToolsRunReport->actions())
        if (group->text() == "Tasks")
            tasks = group->menu()->actions().value(0);
    ASSERT_NE(tasks, nullptr);
    log.clear();
    tasks->trigger();
    EXPECT_EQ(module->CurrentSection(), 8);
    // A single line means that the report ran once, and the 3 shows that its row was already
    // current when the command ran.
    EXPECT_EQ(log.filter("compile"), QStringList{"compile 3"});
    auto* window = dynamic_cast<TRecordingReports*>(module->SectionWindow(8));
    ASSERT_NE(window, nullptr);
    // The user sees the report chosen selected in the window's report tree.
    EXPECT_EQ(window->tree->currentIndex().data(Qt::DisplayRole).toString(), "report 3");
    EXPECT_EQ(window->tree->selectionModel()->selectedRows().size(), 1);
}

// The data module's side of the two managers, over stand-in windows: modal,
// freed, shut with their tables. The mail section's own windows, through
// the program's registration, are checked beside them in
// sections/mail/window (MailAccountsWindowTest).
TEST_F(TdmTools, TheMailManagersRunOnlyWithTheirTables)
{
    QStringList log;
    RegisterToolWindow("TMailRulesForm", [&] { return new TRecordingDialog(1, log); });
    RegisterToolWindow("TMailAccountsForm", [&] { return new TRecordingDialog(1, log); });
    QAction* rules = module->Action("actManageMailRules");
    QAction* accounts = module->Action("actManageMailAccounts");
    OpenDatabase();
    SignIn(allPermissions());
    module->UpdateActions();
    ASSERT_TRUE(rules->isEnabled());
    ASSERT_TRUE(accounts->isEnabled());
    rules->trigger();
    accounts->trigger();
    EXPECT_EQ(log, (QStringList{"run modal=1", "freed", "run modal=1", "freed"}));
    // A closed table keeps its manager shut.
    log.clear();
    // UpdateActions() is not called between closing the tables and the clicks, so the commands
    // cannot count on having been greyed in time.
    module->EmailRules->SetActive(false);
    module->EmailAccounts->SetActive(false);
    rules->trigger();
    accounts->trigger();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
    // TearDown does not clear these two names, and their factories refer to the local log.
    RegisterToolWindow("TMailRulesForm", {});
    RegisterToolWindow("TMailAccountsForm", {});
    module->CloseDatabase();
}

}  // namespace

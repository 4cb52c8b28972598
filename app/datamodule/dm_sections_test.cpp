// Showing sections through the data module: the rights and codes as one table
// of cases, the vault lock on a test clock, the two forms modes with TMain,
// the go-to commands' states, the toolbar layout kept per window, and the
// theme reaching every open window in order.
#include "app/datamodule/dm_sections_test_support.h"

#include "app/sections/section_frame.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/forms/main_host.h"
#include "foundation/forms/win_magnet_form.h"
#include "testing/support/python_reference.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <typeinfo>

namespace {

// Drives a data module through ShowSection and its actions, then compares the current section, the
// visible windows and a shared log with what is expected. The usual order is to register recording
// windows for some codes, open a database, sign in with a list of permissions, and only then show
// sections, because ShowSection falls back to home without an active database or a user. Recording
// windows write their calls to the log or count them; codes that are not registered get the plain
// section frame. Several tests build a second module to check what survives and what starts
// afresh.
class TdmSections : public TdmSectionsBase {};

// One row of the table below. Permissions and section codes are separate numberings: section 12
// asks for permission 103, and section 7 for permission 6.
struct ShowCase {
    const char* name;
    bool signedIn;
    std::vector<int> permissions;
    std::vector<int> before;  // shown first
    int code;
    // Can differ from code: it is 0 when nobody is signed in, and the earlier section when the
    // request is refused.
    int current;              // the current section afterwards
    std::vector<int> visible; // the windows visible afterwards
};

// Covers the ways through ShowSection: the fallback to home, a refusal for a missing right, a code
// above the highest one, and code 14, which is accepted but has no window. For code 14 the current
// section becomes 14, nothing is shown, and the window of section 2 is hidden, so no window is
// left visible.
TEST_F(TdmSections, ShowSectionFollowsTheRightsAndTheCodes)
{
    const std::vector<ShowCase> cases = {
        {"nobody signed in, contacts", false, {}, {}, 2, 0, {0}},
        {"nobody signed in, vault", false, {}, {}, 11, 0, {0}},
        {"nobody signed in, code 14", false, {}, {}, 14, 0, {0}},
        {"only Access Contacts: contacts", true, {2}, {}, 2, 2, {2}},
        {"only Access Contacts: tasks does nothing", true, {2}, {2}, 3, 2, {2}},
        {"code 21 changes nothing", true, {2}, {2}, 21, 2, {2}},
        {"code 14 hides the current window", true, {2}, {2}, 14, 14, {}},
        {"journals in the journals instance", true, {5}, {}, 5, 5, {5}},
        {"finance asks for permission 103", true, {103}, {}, 12, 12, {12}},
        {"mind maps ask for permission 8, planner for 6", true, {6}, {7}, 6, 7, {7}},
    };
    // Codes 3, 7 and 12 are left out on purpose of the table: their rows, and the check after the
    // loop, work with the section frame instead.
    TRecordingRegistrations registered({0, 2, 4, 5}, log);
    for (int p = 1; p <= 2; ++p)
        for (const ShowCase& c : cases) {
            SCOPED_TRACE(c.name);
            // A fresh module for each row keeps the current section and the open windows of one
            // row out of the next.
            MakeModule();
            OpenDatabase();
            if (c.signedIn)
                SignIn(c.permissions);
            for (int code : c.before)
                module->ShowSection(code);
            // Taken after the preparatory sections are shown, so that a window missing from this
            // list can only come from the call under test.
            const QWidgetList before = QApplication::topLevelWidgets();
            module->ShowSection(c.code);
            EXPECT_EQ(module->CurrentSection(), c.current);
            EXPECT_EQ(VisibleWindows(), c.visible);
            // A refusal says nothing: no new window appeared.
            if (c.current != c.code && !c.before.empty()) {
                // A new top-level widget is tolerated as long as it is hidden; a visible one would
                // be a message or a window that a refusal must not open.
                for (QWidget* window : QApplication::topLevelWidgets())
                    EXPECT_TRUE(before.contains(window) || !window->isVisible());
            }
            if (c.visible == std::vector<int>{0}) {
                TRecordingSection* home = Recording(0);
                ASSERT_NE(home, nullptr);
                // ShowSection puts the focus on the sign-in name only when the home page has no
                // card grid and the field can take focus.
                EXPECT_EQ(home->window()->focusWidget(), home->userName);
            }
            if (p == 2)
                break;  // the second round only checks that a new module starts again at home
        }
    // Unregistered codes get the section frame.
    SignIn({2, 3});
    // The module left by the second round has an open database but had no user. The sign-in above
    // grants permission 3, without which this call would be refused.
    module->ShowSection(3);
    EXPECT_NE(dynamic_cast<TSectionFrame*>(module->SectionWindow(3)), nullptr);
    EXPECT_EQ(module->SectionWindow(3)->objectName(), QStringLiteral("TasksForm"));
}

TEST_F(TdmSections, TheShortcutsOpenJournalsAndMindMapsAndNotesAndJournalsAreOneClass)
{
    TRecordingRegistrations registered({0, 4, 5, 6}, log);
    OpenDatabase();
    SignIn({4, 5, 8});
    module->ShowSection(4);
    ASSERT_NE(Main, nullptr);
    Main->activateWindow();
    // Shortcuts are delivered only to an active window, so the key clicks have to wait for the
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Main));
    // The digit is not the section code: Ctrl+6 opens section 5 and Ctrl+8 opens section 6. The
    // key goes to the window of section 4, which shows that the shortcut works from another
    // section.
    QTest::keyClick(module->SectionWindow(4), Qt::Key_6, Qt::ControlModifier);
    EXPECT_EQ(module->CurrentSection(), 5);
    ASSERT_NE(module->SectionWindow(5), nullptr);
    QTest::keyClick(module->SectionWindow(5), Qt::Key_8, Qt::ControlModifier);
    EXPECT_EQ(module->CurrentSection(), 6);
    EXPECT_EQ(module->GoToActions[5]->shortcut(), QKeySequence(QStringLiteral("Ctrl+6")));
    EXPECT_EQ(module->GoToActions[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+8")));

    TRecordingSection* notes = Recording(4);
    TRecordingSection* journals = Recording(5);
    // Stops here if either window is missing, since both are dereferenced below.
    ASSERT_TRUE(notes && journals);
    EXPECT_NE(notes, journals);
    EXPECT_EQ(typeid(*notes), typeid(*journals));
    // Comparing the whole vector also proves that the mode was set exactly once for each window.
    EXPECT_EQ(notes->journalModes, std::vector<bool>{false});
    EXPECT_EQ(journals->journalModes, std::vector<bool>{true});
    EXPECT_EQ(notes->objectName(), QStringLiteral("NotesAndJournalsForm"));
    // The two windows share a class, so the object name is what tells them apart, for instance in
    // the stored toolbar settings.
    EXPECT_EQ(journals->objectName(), QStringLiteral("NotesAndJournalsForm_1"));
}

// Counts how often the vault's own lock command is triggered. Leaving the vault records the time
// in VaultLeaveTime, and entering it again compares that time with the clock.
TEST_F(TdmSections, TheVaultLocksOnTheTestClock)
{
    TRecordingRegistrations registered({0, 2, 11}, log);
    OpenDatabase();
    SignIn({2, 11});

    // Always: the second showing in a row locks it.
    module->Options.VaultLockAlways = true;
    module->ShowSection(11);
    TRecordingSection* vault = Recording(11);
    ASSERT_NE(vault, nullptr);
    // On the first showing there is no vault window yet when the lock conditions are tested, so
    // nothing is locked.
    EXPECT_EQ(vault->locks, 0);
    // The previous section is now the vault itself, and ShowSection treats that as leaving it:
    // VaultLockAlways triggers the lock before the window is shown again.
    module->ShowSection(11);
    EXPECT_EQ(vault->locks, 1);
    module->Options.VaultLockAlways = false;

    // Timed, 30 seconds: 29 away keeps it open, 30 locks it.
    module->Options.VaultLockTimed = true;
    module->Options.VaultTimeout_value = 30;
    vault->locks = 0;
    module->ShowSection(2);
    EXPECT_EQ(module->VaultLeaveTime, double(clock));
    // The distance is 29, and 29 >= 30 is false, so the vault stays open.
    clock += 29;
    module->ShowSection(11);
    EXPECT_EQ(vault->locks, 0);
    // Leaving again sets VaultLeaveTime to the current clock, so the 30 seconds added next are
    // counted from here and not on top of the 29.
    module->ShowSection(2);
    clock += 30;
    module->ShowSection(11);
    EXPECT_EQ(vault->locks, 1);

    // A database opened again: the leave time is 0, so the first entry
    // locks the vault window that stayed open.
    module->ShowSection(2);
    ASSERT_TRUE(module->OpenTables());
    EXPECT_EQ(module->VaultLeaveTime, 0);
    SignIn({2, 11});
    // Back to zero, so that the count below belongs to the entry after reopening alone.
    vault->locks = 0;
    module->ShowSection(11);
    EXPECT_EQ(vault->locks, 1);
}

TEST_F(TdmSections, SingleAndMultipleWindowsModes)
{
    TRecordingRegistrations registered({0, 1, 2, 3, 12}, log);
    OpenDatabase();
    SignIn({1, 2, 3, 103});
    module->ShowSection(0);
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(module->SectionWindow(0)->parentWidget(), Main->PanelHolder);
    // The title is the program name followed by the database's file name without its folder.
    EXPECT_EQ(Main->windowTitle(), QStringLiteral("Zentavo - new"));
    // Each section shown hides the one before it, so only the last, 2, is visible after the loop,
    // although all five windows still exist.
    for (int code : {3, 1, 12, 2}) {
        module->ShowSection(code);
        EXPECT_EQ(module->SectionWindow(code)->parentWidget(), Main->PanelHolder) << code;
        EXPECT_EQ(module->SectionWindow(code)->geometry(), Main->PanelHolder->rect()) << code;
    }
    EXPECT_EQ(VisibleWindows(), std::vector<int>{2});

    // Multiple windows: every open window but home free, in the documented order.
    std::vector<int> shownOrder;
    // Records the code of its window whenever that window gets a Show event.
    struct ShowWatch : QObject {
        std::vector<int>* order;
        int code;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Show)
                order->push_back(code);
            // False lets the event go on to the window; true would swallow it.
            return false;
        }
    };
    // Owns the watches, because installing an event filter does not transfer ownership.
    std::vector<std::unique_ptr<ShowWatch>> watches;
    for (int code : {0, 1, 2, 3, 12}) {
        auto watch = std::make_unique<ShowWatch>();
        watch->order = &shownOrder;
        watch->code = code;
        module->SectionWindow(code)->installEventFilter(watch.get());
        watches.push_back(std::move(watch));
    }
    module->actFormsModeFree->trigger();
    EXPECT_EQ(module->FormsMode(), 1);
    // Section 2 was already visible, yet it is recorded too: setParent hides a widget, so the show
    // that follows sends a new event. Home is not in the reopening order and stays docked.
    EXPECT_EQ(shownOrder, (std::vector<int>{1, 2, 3, 12}));
    for (int code : {1, 2, 3, 12}) {
        EXPECT_TRUE(module->SectionWindow(code)->isWindow()) << code;
        EXPECT_TRUE(module->SectionWindow(code)->isVisible()) << code;
        EXPECT_TRUE(module->SectionWindow(code)->windowFlags() & Qt::WindowMinMaxButtonsHint) << code;
    }
    EXPECT_EQ(module->SectionWindow(0)->parentWidget(), Main->PanelHolder);
    // Home is docked whatever the forms mode is, so showing it must not turn it into a window of
    // its own.
    module->ShowSection(0);
    EXPECT_EQ(module->SectionWindow(0)->parentWidget(), Main->PanelHolder);

    // Cleared so that the second comparison sees only the return to the single window.
    shownOrder.clear();
    module->actFormsSingleWindow->trigger();
    EXPECT_EQ(module->FormsMode(), 0);
    for (int code : {1, 2, 3, 12})
        EXPECT_EQ(module->SectionWindow(code)->parentWidget(), Main->PanelHolder) << code;
    EXPECT_EQ(shownOrder, (std::vector<int>{1, 2, 3, 12}));
    // Takes every watch off every window; Qt ignores the request where a filter was not installed.
    for (auto& watch : watches)
        for (int code : {0, 1, 2, 3, 12})
            module->SectionWindow(code)->removeEventFilter(watch.get());

    // Closing TMain asks through the data module; a refusing window keeps
    // both open.
    Recording(3)->refuseClose = true;
    // The close request goes through CloseSectionWindows, and one refusing section is enough to
    // stop it.
    EXPECT_FALSE(Main->close());
    EXPECT_NE(module->SectionWindow(3), nullptr);
    EXPECT_NE(Main, nullptr);
    EXPECT_FALSE(Main->isMinimized());
    Recording(3)->refuseClose = false;
    // With true, home is closed as well, which is why the loop below expects all fourteen entries
    // to be null.
    EXPECT_TRUE(module->CloseSectionWindows(true));
    for (int code = 0; code < 14; ++code)
        EXPECT_EQ(module->SectionWindow(code), nullptr);
}

TEST_F(TdmSections, AWindowTakenOutOfTheMainWindowLeavesItNoFocusBehind)
{
    TRecordingRegistrations registered({0, 2}, log);
    OpenDatabase();
    SignIn({2});
    module->CurrentUser.ResourceID = QStringLiteral("{clerk}");
    // Sign-out would otherwise stop at a question that nobody answers here.
    module->Options.ConfirmSignOut = false;
    module->ShowSection(2);
    ASSERT_NE(Main, nullptr);
    // The section window is the parent, so the editor is destroyed with it at sign-out. That makes
    // it the dangling focus this test is after.
    auto* edit = new QLineEdit(Recording(2));
    edit->show();
    QApplication::setActiveWindow(Main);
    edit->setFocus();
    QCoreApplication::processEvents();
    // Makes sure the starting point is real: without the main window remembering the editor, the
    // rest would pass for nothing.
    ASSERT_EQ(Main->focusWidget(), edit);

    module->actFormsModeFree->trigger();
    ASSERT_TRUE(module->SectionWindow(2)->isWindow());
    QWidget* kept = Main->focusWidget();
    // No focus widget at all is fine, and so is one that still lives in the main window.
    EXPECT_TRUE(!kept || kept->window() == Main) << "the main window still points into the free window";
    // Signing out closes the free window and docks home again; the main
    // window must not reach the freed editor then.
    module->UpdateActions();
    // A disabled action ignores trigger(), so the update pass above runs first instead of waiting
    // for the timer.
    module->actSignOut->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(module->SectionWindow(2), nullptr);
    EXPECT_EQ(VisibleWindows(), std::vector<int>{0});
}

// One row: the state the module is put in, and the go-to commands that should then be usable. Home
// is not listed, since it stays enabled throughout.
struct ActionCase {
    const char* name;
    bool database;
    bool signedIn;
    std::vector<int> permissions;
    int current;
    // Enabled (and visible) go-to commands by code, and the checked one.
    std::vector<int> enabled;
};

TEST_F(TdmSections, TheGoToCommandsFollowTheDatabaseTheUserAndTheCurrentSection)
{
    // Every section but home and 12, which needs permission 103.
    const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13};
    std::vector<int> allPermissions;
    for (int p = 1; p <= 113; ++p)
        allPermissions.push_back(p);
    const std::vector<ActionCase> cases = {
        {"no database", false, false, {}, 0, {}},
        {"database, nobody signed in", true, false, {}, 0, {}},
        {"a user without Access Finance", true, true, allPermissions, 2, all},
        {"a user with Access Finance only", true, true, {103}, 12, {12}},
        {"the current section is checked", true, true, {1, 2}, 1, {1, 2}},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        MakeModule();
        if (c.database)
            OpenDatabase();
        if (c.signedIn) {
            SignIn({});
            // Permission p sits at index 3 + p, so 103 is at index 106. The row whose current
            // section is 2 has 103 left out, and this alone removes section 12 from its expected
            // list.
            for (int p : c.permissions)
                if (!(c.current == 2 && p == 103))
                    module->CurrentUser.Permissions[3 + p] = 1;
        }
        // Sets the section without opening a window, so only the action states are tested.
        module->SetCurrentSection(c.current);
        module->UpdateGoToActions();
        for (int code = 0; code < 14; ++code) {
            QAction* action = module->GoToActions[code];
            EXPECT_EQ(action->isChecked(), code == c.current) << code;
            if (code == 0) {
                EXPECT_TRUE(action->isEnabled());
                continue;
            }
            // A command that is not usable is hidden as well as disabled, so one expected value
            // serves both checks.
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), code) != c.enabled.end();
            EXPECT_EQ(action->isEnabled(), expected) << code;
            EXPECT_EQ(action->isVisible(), expected) << code;
        }
    }
    // The section windows show the data module's commands, not stand-ins.
    TSectionFrame frame(2);
    // Compares the action pointers, so a lookalike with the same caption would fail.
    EXPECT_TRUE(frame.tbSections()->actions().contains(module->GoToActions[2]));
    EXPECT_EQ(module->Action(QStringLiteral("actGoToSearch")), module->actGoToSearch);
    EXPECT_EQ(module->GoToActions[12]->property("category").toString(), QStringLiteral("Sections"));
    EXPECT_EQ(module->GoToActions[12]->toolTip(), QStringLiteral("Finance and Spreadsheets"));
    EXPECT_EQ(module->GoToActions[12]->property("imageIndex").toInt(), 14);
    const int before = module->CurrentSection();
    // No handler is connected to this command in makeSectionActions, so triggering it must leave
    // the section as it was.
    module->actGoToSearch->trigger();
    EXPECT_EQ(module->CurrentSection(), before);
}

// Changes a toolbar, ends the module, reads the stored settings with an independent parser, and
// starts a second module that has to show the same items.
TEST_F(TdmSections, AChangedToolbarIsStoredAtCloseAndShownAgainAfterARestart)
{
    OpenDatabase();
    SignIn({2});
    module->ShowSection(2);
    TBaseSubForm* contacts = module->SectionWindow(2);
    ASSERT_NE(contacts, nullptr);
    EXPECT_EQ(contacts->objectName(), QStringLiteral("ContactsForm"));
    QToolBar* main = contacts->tbMain();
    main->clear();
    contacts->AddToolbarItem(main, QStringLiteral("actGoToTasks"), 1);
    contacts->AddToolbarItem(main, QStringLiteral("Separator"), 1);
    contacts->AddToolbarItem(main, QStringLiteral("actSettings"), 1);
    // Destroying the module is what writes the layout: destroySectionWindows saves the toolbars of
    // the windows still open before deleting them.
    module.reset();  // the program closes

    TestTempDir scripts;
    // Assigning str to optionxform keeps the case of the keys, which configparser would otherwise
    // turn to lower case. Strict mode is off so that repeated sections or keys do not raise an
    // error.
    const std::string script = R"(
import configparser, sys
parser = configparser.RawConfigParser(strict=False)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
section = parser["ContactsForm\\ToolbarOptions"]
count = int(section["tbMain_Items.Count"])
print(count, section["tbMain_Items.Captions"], [section["tbMain_Items.%d.Action" % i] for i in range(count)])
)";
    const std::string path = scripts.file("read.py");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Python reads it.
    std::ofstream(path) << script;
    const ProgramResult read = RunPythonFile(path, {MainSettingsFile().toStdString()});
    // Three items and caption mode 1, with the actions in the order they were added.
    EXPECT_EQ(read.output, "3 1 ['actGoToTasks', 'Separator', 'actSettings']\n");

    MakeModule();
    OpenDatabase();
    SignIn({2});
    module->ShowSection(2);
    const QList<QAction*> items = module->SectionWindow(2)->tbMain()->actions();
    // Must hold before the items are indexed below.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->objectName(), QStringLiteral("actGoToTasks"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(module->SectionWindow(2)->ToolbarCaptionMode(module->SectionWindow(2)->tbMain()), 1);
}

TEST_F(TdmSections, TheThemeReachesEveryOpenWindowInOrder)
{
    TRecordingRegistrations registered({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, log);
    OpenDatabase();
    SignIn({});
    module->CurrentUser.Permissions.fill(1);
    // Opened in descending order, so the theme order checked below cannot simply be the order of
    // opening.
    for (int code : {13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0})
        module->ShowSection(code);
    // Stands for a window that is not a section: the theme reaches it through the list of
    // top-level widgets.
    TWinMagnetForm dialog;
    dialog.resize(60, 40);
    dialog.show();
    module->MiniBarApplyTheme = [this] { log << QStringLiteral("minibar"); };

    // Drops what was logged while the windows were opened.
    log.clear();
    SetThemeBaseColor(0x00C8D0E0);  // #E0D0C8 as the platform writes it
    module->ApplyThemeToAllWindows();
    EXPECT_EQ(log, (QStringList{"minibar", "look 2", "look 0", "look 9", "look 3", "look 1", "look 4", "look 5",
                                "look 7", "look 6", "look 8", "look 10", "look 11", "look 13", "look 12"}));
    const QImage picture = dialog.grab().toImage();
    // The point (30, 20) is the middle of the 60 by 40 window, away from any border.
    EXPECT_EQ(QColor(picture.pixel(30, 20)), ToQColor(ThemePalette.BtnFace));
    EXPECT_EQ(QColor(picture.pixel(30, 20)), QColor(0xE0, 0xD0, 0xC8));
    module->MiniBarApplyTheme = nullptr;
    // The palette is shared by the whole program, so it is put back for the tests that follow.
    ResetThemePalette();
}

TEST_F(TdmSections, TheHomeWindowsSignInPanelAndPage)
{
    TRecordingRegistrations registered({0}, log);
    module->actSignInExecute();  // no home window: nothing
    OpenDatabase();
    module->ShowSection(0);
    log.clear();
    module->actSignInExecute();
    module->HideSignInPanel();
    module->ReloadHomePage();
    // ReloadHomePage hides the panel at once but posts the rebuild, so "rebuild 0" appears only
    // after the events are processed. The two hide entries come from the direct call and from the
    // reload.
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"show sign-in 0", "hide sign-in 0", "hide sign-in 0", "rebuild 0"}));
}

TEST_F(TdmSections, TheMainWindowServicesAreTheDataModules)
{
    ASSERT_NE(MainHostServices(), nullptr);
    EXPECT_EQ(MainHostServices()->FormsMode(), 0);
    module->SetFormsMode(1);
    // The services hold a reference to the module and no copy of its settings, so the change is
    // seen at once.
    EXPECT_EQ(MainHostServices()->FormsMode(), 1);
    module->Options.VaultLockMinimize = true;
    EXPECT_TRUE(MainHostServices()->VaultLockMinimize());
    EXPECT_FALSE(MainHostServices()->PasswordsWindowExists());
    module.reset();
    // The module withdraws its services when it goes, so the main window cannot call into a
    // destroyed object.
    EXPECT_EQ(MainHostServices(), nullptr);
}

} // namespace

namespace {

TEST_F(TdmSections, TheContactsFrameInBothModes)
{
    OpenDatabase();
    SignIn({2});
    module->ShowSection(2);
    auto* frame = dynamic_cast<TSectionFrame*>(module->SectionWindow(2));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->BodyText().contains(QStringLiteral("not part of this build yet")));
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // The pictures are saved into this folder, and saving does not create it.
    QDir().mkpath(folder);
    Main->resize(900, 600);
    QCoreApplication::processEvents();
    const QImage single = Main->grab().toImage();
    EXPECT_TRUE(single.save(folder + QStringLiteral("/section-frame-single-module.png")));
    // The header band is painted in the section's colours, not left blank.
    const QPoint header = frame->pbSectionHeader()->mapTo(Main, QPoint(40, 10));
    // The header pixel is compared with the middle of the window; equal colours would mean that
    // the band was not painted.
    EXPECT_NE(QColor(single.pixel(header)), QColor(single.pixel(single.width() / 2, single.height() / 2)));

    module->actFormsModeFree->trigger();
    ASSERT_TRUE(frame->isWindow());
    // Out of the main window, the frame no longer takes its size from it and has to be sized
    // itself.
    frame->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->grab().toImage().save(folder + QStringLiteral("/section-frame-multiple-module.png")));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Contacts"));
}

} // namespace

namespace {

TEST_F(TdmSections, ACompletedSignOutShowsHomeWithItsSignInPanelAndRepaintsTheMiniBar)
{
    TRecordingRegistrations registered({0, 2}, log);
    OpenDatabase();
    SignIn({2});
    module->CurrentUser.ResourceID = QStringLiteral("{clerk}");
    module->CurrentUser.Caption = QStringLiteral("Clerk");
    module->Options.ConfirmSignOut = false;  // no question: the answer is "&Sign Out"
    int repaints = 0;
    // Captures a local by reference, so the callback is removed at the end of the test before that
    // local is gone.
    module->MiniBarRepaint = [&repaints] { ++repaints; };
    module->ShowSection(2);
    ASSERT_EQ(VisibleWindows(), std::vector<int>{2});
    log.clear();

    // Brings the action states up to date at once; a sign-out command still disabled would ignore
    // the trigger.
    module->UpdateActions();
    module->actSignOut->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(module->SignedIn());
    EXPECT_EQ(module->CurrentSection(), 0);
    EXPECT_EQ(module->SectionWindow(2), nullptr);  // closed with the session
    EXPECT_EQ(VisibleWindows(), std::vector<int>{0});
    // The rebuild comes last, after the panel is shown, because it is posted and runs only when
    // the events are processed.
    EXPECT_EQ(log, (QStringList{"hide sign-in 0", "show sign-in 0", "rebuild 0"}));
    EXPECT_EQ(repaints, 1);
    module->MiniBarRepaint = nullptr;
}

} // namespace

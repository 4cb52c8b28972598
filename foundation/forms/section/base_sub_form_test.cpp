// The section window base offscreen: header pixels, the item-link, edit and
// printer commands, the toolbar context menu, the shared image list and
// screenshots in both forms modes at two base colours.
#include "foundation/forms/section/base_sub_form.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/section_rules.h"
#include "foundation/forms/section/section_test_support.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/launch/launch_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr TDateTime kToday = 46008;

// Runs the event loop a fixed five rounds, because handling one round (show, layout, paint) can
// post further events. The fixed count keeps a window that posts events all the time from hanging
// the test.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class BaseSubForm : public ::testing::Test {
protected:
    // The theme's base colour is global, so a test that changes it, as Screenshots does, would
    // shift the colours of tests that run later in the same process.
    void TearDown() override { SetThemeBaseColor(clBtnFace); }
    // A fixture member is built before the test body and destroyed after it, so the host outlives
    // every form a test creates as a local.
    TTestSectionHost host;
};

TEST_F(BaseSubForm, HeaderPixels)
{
    TBaseSubForm form;
    // A fixed day keeps the date text the same on every run.
    form.SetHeaderToday(kToday);
    form.show();
    settle();
    QWidget* header = form.pbSectionHeader();
    const QImage image = header->grab().toImage();
    const int w = image.width(), h = image.height();
    // Stops here if the strip has another height, for example when the screen scale is not 1: the
    // fixed coordinates below count in image pixels and would hit other parts of the header.
    ASSERT_EQ(h, 22);
    // Expected colours are derived from the current palette instead of being written as constants,
    // so the test follows the default face colour. They are read after the show, which re-applies
    // the theme.
    const QRgb fill = ToQColor(ShiftColor(ThemePalette.BtnFace, 32)).rgb();
    const QRgb shadow = ToQColor(ThemePalette.BtnShadow).rgb();
    // The frame stops one column short of the right edge: column w - 1 still has the fill colour,
    // and the right border is at w - 2. The other three sides lie on the outermost pixels.
    EXPECT_EQ(image.pixel(w - 1, h / 2), fill);
    EXPECT_EQ(image.pixel(w / 2, h - 3), fill);
    for (QPoint p : {QPoint(0, h / 2), QPoint(w - 2, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)})
        EXPECT_EQ(image.pixel(p), shadow) << p.x() << "," << p.y();
    EXPECT_EQ(image.pixel(10, 11), ToQColor(ThemePalette.BtnFace).rgb());
    // The section icon at (19, 3) is drawn (it is not the fill everywhere).
    bool iconDrawn = false;
    // Scans the 16 by 16 square from (19, 3) to (34, 18); one pixel that differs from the fill is
    // enough, so the test does not depend on which picture is shown.
    for (int y = 3; y < 19; ++y)
        for (int x = 19; x < 35; ++x)
            iconDrawn |= image.pixel(x, y) != fill;
    EXPECT_TRUE(iconDrawn);
}

// The picture needs three things at once: a signed-in user, a resource other than Administrator,
// and an image index that is not -1. Each failing case breaks one of them, and only the third case
// meets them all.
TEST_F(BaseSubForm, UserPictureOnlyForNamedUsersWithAnImage)
{
    host.userCaption = QStringLiteral("Jane");
    const struct {
        bool signedIn;
        const char* resource;
        int image;
        bool picture;
    } cases[] = {{false, "", 2, false}, {true, "Administrator", 2, false}, {true, "jane", 2, true}, {true, "jane", -1, false}};
    for (const auto& c : cases) {
        host.signedIn = c.signedIn;
        host.resourceId = QString::fromLatin1(c.resource);
        host.userImage = c.image;
        // Built inside the loop, after the host is set, so no case can inherit what an earlier
        // window has already painted.
        TBaseSubForm form;
        form.SetHeaderToday(kToday);
        form.resize(700, 400);
        form.show();
        settle();
        QWidget* header = form.pbSectionHeader();
        const QImage image = header->grab().toImage();
        // The font must match the one the header paints the date with, because the picture's place
        // is worked out from the width of the date text.
        QFont font(MapFontFamily(ThemePalette.UIFontName));
        font.setPointSize(9);
        // The date starts its own width plus 12 pixels from the right edge. With an image 700 wide
        // and a text 100 wide, dateX is 588, and the picture is looked for in columns 568 to 583,
        // which leaves a gap of 4 before the date.
        const int dateX = image.width()
                          - (QFontMetrics(font).horizontalAdvance(SectionHeaderDateText(host, kToday)) + 12);
        const QRgb fill = ToQColor(ShiftColor(ThemePalette.BtnFace, 32)).rgb();
        bool drawn = false;
        // Any pixel that differs from the fill counts as drawn, so other text reaching into this
        // square would also be taken for a picture.
        for (int y = 3; y < 19; ++y)
            for (int x = dateX - 20; x < dateX - 4; ++x)
                drawn |= image.pixel(x, y) != fill;
        EXPECT_EQ(drawn, c.picture) << c.resource << " " << c.image;
    }
}

// Runs 14 sections with both values of each of the three other inputs, 112 states in all. The
// expected value comes from ItemLinkCommandsEnabled itself, so the loop proves that the three
// actions follow that rule, not that the rule is right.
TEST_F(BaseSubForm, ItemLinkCommandsStatesAndExecution)
{
    TBaseSubForm form;
    for (int section = 0; section <= 13; ++section)
        for (bool connected : {false, true})
            for (bool signedIn : {false, true})
                for (int itemId : {0, 5}) {
                    host.section = section;
                    host.connected = connected;
                    host.signedIn = signedIn;
                    // Replaces the whole map, so only the section under test has an item id.
                    host.itemIds = {{section, itemId}};
                    form.UpdateActions();
                    const bool expected = ItemLinkCommandsEnabled(connected, signedIn, section, itemId);
                    for (QAction* action : {form.actCopyItemAsURL, form.actCopyItemAsNamedURL, form.actCreateDTShortCut}) {
                        EXPECT_EQ(action->isEnabled(), expected) << section;
                        EXPECT_EQ(action->isVisible(), expected) << section;
                    }
                }
    // The triggers run in the state the last pass left: section 13, connected, signed in, item 5.
    // QAction ignores trigger() while disabled, so a loop order that ended on a disabled state
    // would make the checks below fail.
    form.actCopyItemAsURL->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("note://{1234}"));
    form.actCopyItemAsNamedURL->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("note://{1234} Shopping list"));
    // The clipboard still holds the named link, which differs from the plain one, so an unwanted
    // write by the next trigger would show.
    host.url.clear();
    form.actCopyItemAsURL->trigger();  // an empty link leaves the clipboard alone
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("note://{1234} Shopping list"));
}

// The user-dirs file names a folder called Desk, so a shortcut written to a fixed Desktop folder
// would not be found. It has to exist before the trigger, when the folder is looked up.
TEST_F(BaseSubForm, DesktopShortcutGoesToTheDesktopFolder)
{
    PrivateDesktop desktop;
    PrivateDesktop::writeFile(desktop.root + "/config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    host.databaseFile = desktop.root + "/My.zt3";
    TBaseSubForm form;
    form.actCreateDTShortCut->trigger();
    const QStringList entries = QDir(desktop.root + "/Desk").entryList({QStringLiteral("*.desktop")});
    // An assert rather than an expect, because entries[0] below needs an entry. The file's name is
    // left open; only its number and content are checked.
    ASSERT_EQ(entries.size(), 1);
    QFile entry(desktop.root + "/Desk/" + entries[0]);
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("note://{1234}"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Shopping list"))) << text.toStdString();
}

// The commands act on whichever widget has the focus, so the form is shown, activated and settled
// before the edit takes it. The text goes from "hello world" to " world" by cut, to "brave world"
// by paste, and back to " world" by undo.
TEST_F(BaseSubForm, EditCommandsOnTheFocusedLineEdit)
{
    TBaseSubForm form;
    auto* edit = new QLineEdit(form.PanelBodyBack());
    form.PanelBodyBack()->layout()->addWidget(edit);
    form.show();
    form.activateWindow();
    settle();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("hello world"));
    edit->setSelection(0, 5);
    // Needed after the selection changes: the actions do not follow the line edit by themselves,
    // and a disabled one would ignore its trigger.
    form.UpdateActions();
    EXPECT_TRUE(form.actGenCopy->isEnabled());
    form.actGenCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("hello"));
    form.actGenCut->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral(" world"));
    QApplication::clipboard()->setText(QStringLiteral("brave"));
    edit->setCursorPosition(0);
    form.UpdateActions();
    EXPECT_TRUE(form.actGenPaste->isEnabled());
    form.actGenPaste->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral("brave world"));
    // The paste has just given the edit something to undo; the update lets the undo action show
    // it.
    form.UpdateActions();
    EXPECT_TRUE(form.actGenUndo->isVisible());
    form.actGenUndo->trigger();
    EXPECT_EQ(edit->text(), QStringLiteral(" world"));
    edit->deselect();
    form.UpdateActions();
    EXPECT_FALSE(form.actGenDelete->isEnabled());
    EXPECT_FALSE(form.actGenDelete->isVisible());
    EXPECT_FALSE(form.actGenCut->isEnabled());

    // Paste depends on the clipboard and not on the selection, so emptying it must disable the
    // command even while the edit keeps the focus.
    QApplication::clipboard()->clear();
    form.UpdateActions();
    EXPECT_FALSE(form.actGenPaste->isEnabled());

    edit->clearFocus();
    // Clearing the edit's focus alone might let another widget of the window be found, so the
    // active window is dropped too; the assert below confirms that nothing has the focus.
    QApplication::setActiveWindow(nullptr);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    const QString before = edit->text();
    form.UpdateActions();
    for (QAction* action : {form.actGenCopy, form.actGenPaste, form.actGenCut, form.actGenUndo, form.actGenDelete}) {
        EXPECT_FALSE(action->isEnabled());
        // Triggered although disabled, to show that no edit command reaches the line edit once it
        // has lost the focus.
        action->trigger();
    }
    EXPECT_EQ(edit->text(), before);
}

// PrepareToolbarsMenu decides every state from the component it is given. The present icon size
// stays enabled and is checked, while the side a toolbar is docked on is disabled: tbSections on
// the left has "Dock To Left" off and "Dock To Top" on.
TEST_F(BaseSubForm, ToolbarsMenuStates)
{
    TBaseSubForm form;
    auto* tabs = new TvelmTabset(form.PanelBodyBack());
    form.PanelBodyBack()->layout()->addWidget(tabs);
    form.show();
    settle();
    // Gives enabled first and checked second. A caption that is not found fails the test but
    // returns a pair of false, so the remaining captions are still checked.
    auto state = [&](const char* caption) {
        QAction* action = form.FindAction(QString::fromLatin1(caption));
        EXPECT_NE(action, nullptr) << caption;
        return action ? std::pair(action->isEnabled(), action->isChecked()) : std::pair(false, false);
    };
    using S = std::pair<bool, bool>;
    // tbSections: docked left, medium icons.
    form.PrepareToolbarsMenu(form.tbSections());
    EXPECT_EQ(state("Medium Icons"), S(true, true));
    EXPECT_EQ(state("Small Icons"), S(true, false));
    EXPECT_EQ(state("Large Icons"), S(true, false));
    EXPECT_EQ(state("Dock To Left"), S(false, false));
    EXPECT_EQ(state("Dock To Top"), S(true, false));
    EXPECT_EQ(state("No Captions").first, true);
    // tbMain: docked top, 24-pixel icons.
    form.PrepareToolbarsMenu(form.tbMain());
    EXPECT_EQ(state("Medium Icons"), S(true, true));
    EXPECT_EQ(state("Dock To Top"), S(false, false));
    EXPECT_EQ(state("Dock To Right"), S(true, false));
    // Status bar, tab set and header: icon, caption and dock items disabled.
    for (QWidget* component : {static_cast<QWidget*>(form.tbStatusBar()), static_cast<QWidget*>(tabs),
                               form.pbSectionHeader()}) {
        form.PrepareToolbarsMenu(component);
        for (const char* caption : {"Large Icons", "Medium Icons", "Small Icons", "Show Captions Under Icon",
                                    "Show Captions On Right", "No Captions", "Dock To Top", "Dock To Bottom",
                                    "Dock To Left", "Dock To Right"})
            EXPECT_FALSE(state(caption).first) << caption;
        for (const char* caption : {"Hide This Toolbar", "Customize Main Toolbar...", "Customize Section Toolbar...",
                                    "View", "Cancel", "Lock All Toolbars"})
            EXPECT_TRUE(state(caption).first) << caption;
    }
    // The lock mark is read from the host when the menu is prepared, so the second call is needed
    // for the change to show.
    host.locked = true;
    form.PrepareToolbarsMenu(form.tbMain());
    EXPECT_TRUE(state("Lock All Toolbars").second);
}

TEST_F(BaseSubForm, ToolbarsMenuCommands)
{
    TBaseSubForm form;
    form.show();
    settle();
    // Preparing comes first because the commands act on the component stored by that call; without
    // it they would act on the previous one.
    auto run = [&](QWidget* component, const char* caption) {
        form.PrepareToolbarsMenu(component);
        form.FindAction(QString::fromLatin1(caption))->trigger();
    };
    run(form.pbSectionHeader(), "Hide This Toolbar");
    EXPECT_FALSE(form.PanelSectionHeader()->isVisible());
    // Hiding the header hides the panel around it, not the painted box. The box must stay visible
    // relative to its panel, or showing the panel again would bring back an empty strip.
    EXPECT_TRUE(form.pbSectionHeader()->isVisibleTo(form.PanelSectionHeader()));
    run(form.tbStatusBar(), "Hide This Toolbar");
    EXPECT_FALSE(form.tbStatusBar()->isVisible());

    // Two things must change together: the list the pictures come from and the toolbar's own icon
    // size, which would otherwise scale the new pictures.
    run(form.tbMain(), "Small Icons");
    EXPECT_EQ(form.ToolbarImages(form.tbMain()), &host.main16);
    EXPECT_EQ(form.tbMain()->iconSize(), QSize(16, 16));
    run(form.tbSections(), "Large Icons");
    EXPECT_EQ(form.ToolbarImages(form.tbSections()), &host.sectionsLarge);

    run(form.tbSections(), "Dock To Right");
    EXPECT_EQ(form.MainWindow()->toolBarArea(form.tbSections()), Qt::RightToolBarArea);
    run(form.tbMain(), "Show Captions On Right");
    EXPECT_EQ(form.tbMain()->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    run(form.tbMain(), "Show Captions Under Icon");
    EXPECT_EQ(form.tbMain()->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);

    run(form.tbSections(), "Customize Main Toolbar...");
    // The menu item is enabled for the status bar too, as ToolbarsMenuStates checks, so the
    // trigger does arrive and the command itself has to turn it down. The count therefore stays at
    // 1 after two runs.
    run(form.tbStatusBar(), "Customize Main Toolbar...");  // only on a toolbar
    run(form.tbMain(), "Customize Section Toolbar...");
    EXPECT_EQ(host.customizeMain, 1);
    EXPECT_EQ(host.customizeSection, 1);

    run(form.tbMain(), "Lock All Toolbars");
    EXPECT_TRUE(host.locked);
    EXPECT_EQ(host.lockCalls, 1);
    // The same command unlocks again: it reverses the host's present state rather than setting a
    // fixed one.
    run(form.tbMain(), "Lock All Toolbars");
    EXPECT_FALSE(host.locked);
    run(form.tbMain(), "Hide This Toolbar");
    EXPECT_FALSE(form.tbMain()->isVisible());
}

TEST_F(BaseSubForm, PrinterSettingsWithoutAPrintSystem)
{
    // Stands for a build that cannot write PDF files either.
    SetPdfPrintingAvailable(false);
    // Restores the process-wide PDF setting on every way out, including the early return of
    // GTEST_SKIP below.
    struct PdfBack {
        ~PdfBack() { SetPdfPrintingAvailable(true); }
    } pdfBack;
    if (PrinterInstalled())
        GTEST_SKIP() << "a printer is installed on this machine";
    QStringList messages;
    // Answers message dialogs in code and records their text; a real modal dialog would wait for a
    // user and block the run.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    host.signedIn = true;
    host.rights = {QStringLiteral("Print")};
    TBaseSubForm form;
    form.UpdateActions();
    EXPECT_TRUE(form.actPrintSettings->isVisible());
    form.actPrintSettings->trigger();
    // Exactly one message, and further down no call to the host's printer setup: the command stops
    // after telling the user.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("A default printer must be defined first. Please consult the Windows help "
                                          "on setting up a default printer."));
    EXPECT_EQ(host.printerSetupCalls, 0);

    // Replaces the rights, so Print is gone when Export arrives. Each command must follow its own
    // right.
    host.rights = {QStringLiteral("Export")};
    form.UpdateActions();
    EXPECT_FALSE(form.actPrintSettings->isVisible());
    EXPECT_TRUE(form.actImportExport->isVisible());
    form.actImportExport->trigger();
    EXPECT_EQ(host.importExportCalls, 1);
    // Export is still granted here, so this shows that the right alone is not enough without a
    // signed-in user.
    host.signedIn = false;
    form.UpdateActions();
    EXPECT_FALSE(form.actImportExport->isEnabled());
    EXPECT_FALSE(form.actImportExport->isVisible());
}

// The list belongs to the host and is shared by its windows. A second window that filled it again
// would double it from 558 to 1116 and report true.
TEST_F(BaseSubForm, SmallImageListIsFilledOnce)
{
    TBaseSubForm first;
    EXPECT_TRUE(first.FilledImageListSmall());
    EXPECT_EQ(host.small.Count(), 558);
    TBaseSubForm second;
    EXPECT_FALSE(second.FilledImageListSmall());
    EXPECT_EQ(host.small.Count(), 558);
}

// The form is hidden between the two shows because show() on a visible window sends no show event.
// Two showings must give two look calls on the host but a single FirstShow.
TEST_F(BaseSubForm, ShowingAppliesTheThemeAndFirstShowOnce)
{
    struct Counting : TBaseSubForm {
        int firstShows = 0;
        void FirstShow() override { ++firstShows; }
    } form;
    form.show();
    settle();
    form.hide();
    form.show();
    settle();
    EXPECT_EQ(form.firstShows, 1);
    EXPECT_EQ(host.lookCalls, 2);
}

TEST_F(BaseSubForm, MenusAndToolbarsInOrder)
{
    TBaseSubForm form;
    QStringList top;
    for (QAction* action : form.tbMainMenu()->actions())
        top << action->text();
    EXPECT_EQ(top, (QStringList{"&File", "&Edit", "&View", "&Tools", "&Help"}));
    QStringList sections;
    for (QAction* action : form.tbSections()->actions())
        sections << action->text();
    EXPECT_EQ(sections, (QStringList{"Home", "Calendar", "Contacts", "Finance", "Journal", "Zire", "Mailer",
                                     "Zurezuvid", "Planner", "Reports", "Resources", "Vuzezu", "Tasks", "Vault"}));
    QStringList goTo;
    for (QAction* action : form.tbsmGoToSection()->actions())
        goTo << action->text();
    EXPECT_EQ(goTo, sections);
    // The data module's commands are not there yet: disabled stand-ins.
    EXPECT_FALSE(form.tbSections()->actions()[0]->isEnabled());
    QStringList menu;
    for (QAction* action : form.pmToolbars()->actions())
        if (!action->isSeparator())
            menu << action->text();
    EXPECT_EQ(menu, (QStringList{"Hide This Toolbar", "Dock To Top", "Dock To Bottom", "Dock To Left", "Dock To Right",
                                 "Large Icons", "Medium Icons", "Small Icons", "Show Captions Under Icon",
                                 "Show Captions On Right", "No Captions", "Customize Main Toolbar...",
                                 "Customize Section Toolbar...", "View", "Lock All Toolbars", "Cancel"}));
    EXPECT_EQ(form.actGenCopy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    // The split button "Open Database..." opens "Reopen".
    auto* open = qobject_cast<QToolButton*>(form.tbMain()->widgetForAction(form.tbMain()->actions()[1]));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->menu(), form.mnuReopen());
    // Help is one menu of the bar, not a second button at its right end.
    for (QAction* action : form.tbLogo()->actions())
        EXPECT_NE(action->text(), QLatin1String("Help..."));
    EXPECT_EQ(form.smHelp()->actions().value(0)->text(), QLatin1String("Help..."));
    EXPECT_EQ(form.actCopyItemAsURL->toolTip(),
              QStringLiteral("Copies the current record's internal URL for making a hyperlink"));
}

// The calculator and the shared menu are declared before the form, so they outlive it, and are
// registered before it is built, since it looks its actions up by name then. The toolbar must
// carry the host's own QAction, so that its state and trigger are shared.
TEST_F(BaseSubForm, TheDataModulesActionsAndToolsItemsReplaceTheStandIns)
{
    QAction calculator(QStringLiteral("Expression Calculator"));
    QMenu shared(QStringLiteral("Tools"));
    QAction* encrypt = shared.addAction(QStringLiteral("Encrypt Files..."));
    int updates = 0;
    // Counts how often the shared submenu is told that it is about to open, its chance to refresh
    // its items before they are taken.
    QObject::connect(&shared, &QMenu::aboutToShow, [&] { ++updates; });
    host.actions.insert(QStringLiteral("actShowCalculator"), &calculator);
    host.actions.insert(QStringLiteral("ToolsSubmenuItem"), shared.menuAction());
    TBaseSubForm form;
    EXPECT_TRUE(form.tbMain()->actions().contains(&calculator));
    QMenu* tools = nullptr;
    for (QAction* action : form.tbMainMenu()->actions())
        if (action->text() == QLatin1String("&Tools"))
            tools = action->menu<QMenu*>();
    ASSERT_NE(tools, nullptr);
    // A separator, then the shared submenu's items, taken again on opening.
    ASSERT_EQ(tools->actions().size(), 2);
    EXPECT_TRUE(tools->actions()[0]->isSeparator());
    EXPECT_EQ(tools->actions()[1], encrypt);
    // Added after the form was built, so it can appear in the Tools menu only if the items are
    // taken again on opening.
    QAction* decrypt = shared.addAction(QStringLiteral("Decrypt Files..."));
    // Counts from here, so signals sent while the form was being built do not matter.
    const int before = updates;
    Q_EMIT tools->aboutToShow();
    EXPECT_EQ(updates, before + 1);
    EXPECT_EQ(tools->actions(), (QList<QAction*>{tools->actions()[0], encrypt, decrypt}));
}

TEST_F(BaseSubForm, PocketPcAndSingleNoteButtonsOpenTheirMenus)
{
    QAction clearNotes(QStringLiteral("Clear History"));
    host.actions.insert(QStringLiteral("ClearZtNotesHistory"), &clearNotes);
    TBaseSubForm form;
    // Returns null when no button has the caption or its widget is not a QToolButton, so the
    // callers assert before reading the menu.
    auto menuOf = [&form](const char* caption) -> QMenu* {
        for (QAction* action : form.tbMain()->actions())
            if (action->text() == QLatin1String(caption))
                if (auto* button = qobject_cast<QToolButton*>(form.tbMain()->widgetForAction(action)))
                    return button->menu();
        return nullptr;
    };
    auto texts = [](QMenu* menu) {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };
    QMenu* pocket = menuOf("PocketPC Tools");
    ASSERT_NE(pocket, nullptr);
    EXPECT_EQ(texts(pocket), (QStringList{"Mobile Device Information...", "-", "Import from Mobile Device...",
                                          "Export to Mobile Device...", "-", "Sync with Mobile Device..."}));
    QMenu* notes = menuOf("Reopen ZtNote");
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(texts(notes), (QStringList{"Files Explorer", "(recent ZtNotes)", "-", "Clear History", "-",
                                         "Open from ZtNotes Folder", "Received Notes", "-", "Cancel"}));
    // The data module's "Clear History" is there; what it has not yet stays disabled.
    EXPECT_EQ(notes->actions()[3], &clearNotes);
    // Indexes count separators: in the list above, 3 is "Clear History", 5 "Open from ZtNotes
    // Folder" and 6 "Received Notes".
    EXPECT_FALSE(notes->actions()[5]->isEnabled());
    EXPECT_FALSE(notes->actions()[6]->isEnabled());
}

// No ToolsSubmenuItem is registered, so the menu holds a disabled placeholder instead of being
// empty.
TEST_F(BaseSubForm, ToolsMenuShowsAStandInWithoutTheSharedSubmenu)
{
    TBaseSubForm form;
    QAction* standIn = form.FindAction(QStringLiteral("(tools)"));
    ASSERT_NE(standIn, nullptr);
    EXPECT_FALSE(standIn->isEnabled());
}

TEST_F(BaseSubForm, FormsModeDecidesTheWindowAndClosing)
{
    QWidget owner;
    host.formsMode = 0;
    // Created on the heap because in this mode the owner becomes the parent and deletes it. The
    // owner is never shown, so the window can be visible below only as a window of its own.
    auto* single = new TBaseSubForm(&owner);
    EXPECT_EQ(single->parentWidget(), &owner);
    single->show();
    single->actCloseWindow->trigger();  // no main host window: nothing happens
    EXPECT_TRUE(single->isVisible());

    // Read when a window is built, so it is changed before the second form is created. That form
    // has no parent and can live on the stack, and closing it works without a main host window.
    host.formsMode = 1;
    TBaseSubForm multiple(&owner);
    EXPECT_EQ(multiple.parentWidget(), nullptr);  // its own taskbar entry
    EXPECT_TRUE(multiple.isWindow());
    multiple.show();
    multiple.actCloseWindow->trigger();
    EXPECT_FALSE(multiple.isVisible());
}

TEST_F(BaseSubForm, HeaderLeftClickPopsUpGoToSection)
{
    TBaseSubForm form;
    form.show();
    settle();
    QWidget* header = form.pbSectionHeader();
    // The right click goes first: after a left click the menu would already be open and the check
    // would prove nothing.
    QTest::mouseClick(header, Qt::RightButton, {}, QPoint(50, 5));
    EXPECT_FALSE(form.tbsmGoToSection()->isVisible());
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(50, 5));
    settle();
    ASSERT_TRUE(form.tbsmGoToSection()->isVisible());
    // The menu opens at the click's x but at the header's bottom edge, so it is at 50 and the
    // header's height, not at the clicked y of 5.
    EXPECT_EQ(form.tbsmGoToSection()->pos(), header->mapToGlobal(QPoint(50, header->height())));
    form.tbsmGoToSection()->hide();
}

TEST_F(BaseSubForm, Screenshots)
{
    host.databaseFile = QStringLiteral("/data/Household.zt3");
    host.section = 2;
    host.folders = {{2, QStringLiteral("Friends")}};
    host.signedIn = true;
    host.userCaption = QStringLiteral("Jane Doe");
    host.resourceId = QStringLiteral("jane");
    host.userImage = 1;
    // Saving a picture does not create folders, so the path has to exist first.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    for (int mode : {0, 1}) {
        for (bool dark : {false, true}) {
            host.formsMode = mode;
            // Set before the form is built and shown, so its colours are derived from this base.
            // The two modes and two colours give four files, from section-window-single-system.png
            // to section-window-multiple-dark.png.
            SetThemeBaseColor(dark ? RGBColor(0x30, 0x30, 0x38) : clBtnFace);
            TBaseSubForm form;
            form.SetHeaderToday(kToday);
            form.resize(900, 480);
            form.show();
            settle();
            const QString name = QStringLiteral(ZT_BINARY_DIR "/screenshots/section-window-%1-%2.png")
                                     .arg(mode == 1 ? "multiple" : "single", dark ? "dark" : "system");
            // Only checks that the file could be written; how the window looks is left to whoever
            // opens the pictures.
            EXPECT_TRUE(form.grab().save(name));
        }
    }
}

} // namespace

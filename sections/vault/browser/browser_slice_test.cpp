// The data module's browser slice on the fake engine: "zt-Browser" opening
// one window whose tabs and place come back (read by Python's configparser),
// the own-browser route of LaunchLink and its outside route through a
// recording xdg-open, "Windows Internet Settings", and the bookmark menus on
// a database with a bookmark folder of three bookmarks and two sub-folders
// (a click counts the visit, read back by ztsql).
#include "sections/vault/browser/browser_slice.h"

#include "app/datamodule/dm_sections_test_support.h"
#include "app/sections/section_codes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/launch/launch_test_support.h"
#include "foundation/launch/link_launcher.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "platform/webengine/fake_web_engine.h"
#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QMenu>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Drives the browser slice through the data module's actions, menus and link routes. A fake web
// engine takes the place of real pages, and links that leave the module are recorded either in the
// launched list or by a private desktop. The first fixture can open a database and fill a small
// bookmark tree for the menu tests; the second builds a bare module to watch LaunchLink choose
// between an own window and the outside browser. Both destroy the module before they clear the
// engine. What must last is read back by separate programs: Python for the settings file and ztsql
// for the visit counts.
QStringList menuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return texts;
}

// Compares the raw text, so an escaped ampersand must be given as two. Returns the first match, or
// null, which the tests also use to show that an item is absent.
QAction* actionNamed(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

class BrowserSliceTest : public TdmSectionsBase {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        TdmSectionsBase::SetUp();
        SetBrowserEngine(&engine);
        // The slice is handed to the module, so this pointer is valid only as long as that module;
        // a test that makes a new module must install and store a new slice.
        slice = InstallBrowserSection(*module);
        module->LaunchLinkOutlet = [this](const QString& Link) { launched << Link; };
    }
    void TearDown() override
    {
        // The module goes first, while the engine its browsers use is still set. The engine is a
        // member of the fixture, so the global pointer to it must be cleared before the fixture
        // itself is destroyed.
        module.reset();
        SetBrowserEngine(nullptr);
        ResetLaunchSwitches();
        TdmSectionsBase::TearDown();
    }
    void OpenAndSignIn()
    {
        OpenDatabase();
        std::vector<int> all;
        for (int p = 1; p <= 113; ++p)
            all.push_back(p);
        SignIn(all);
        module->CurrentUser.IsAdministrator = true;
    }
    int addBookmark(int folder, const QString& title, const QString& url)
    {
        TVelmDBTable& bookmarks = *module->Bookmarks;
        bookmarks.Append();
        bookmarks.SetAsInteger("FolderId", folder);
        bookmarks.SetAsWideString("Title", title);
        bookmarks.SetAsWideString("URL", url);
        bookmarks.SetAsInteger("flag3", 2);
        bookmarks.Post();
        return bookmarks.GetAsInteger("id");
    }
    void setOrder(int folder, int order)
    {
        TVelmDB& db = *module->Zentv;
        TVelmDBQuery query(&db);
        // ORDER is a reserved word in SQL, so the column name needs the quotes of the database in
        // use. The two values are bound, not written into the text.
        query.GetSQL()->SetText("UPDATE Folders SET " + db.OpenQuote() + "order" + db.CloseQuote() +
                                " = :Position WHERE id = :Id");
        query.ParamByName("Position").SetAsInteger(order);
        query.ParamByName("Id").SetAsInteger(folder);
        query.ExecSQL();
    }
    // A bookmark top folder with three bookmarks and two sub-folders.
    void makeBookmarks()
    {
        top = module->AddFolder(0, 1100, {}, 0, 0, 0, QStringLiteral("URLs and Internet Bookmarks"));
        subA = module->AddFolder(top, 1101, {}, 0, 0, 0, QStringLiteral("Sub A"));
        subB = module->AddFolder(top, 1101, {}, 0, 0, 0, QStringLiteral("Sub B"));
        // Explicit positions fix the order of the two sub-folders in the menu, so the expected
        // lists do not depend on how equal positions would be sorted.
        setOrder(subA, 1);
        setOrder(subB, 2);
        // The first two titles test the 50 character limit from both sides, with 51 and 50
        // characters. The third has no title and must show its address; the one in Sub A holds an
        // ampersand, which a menu text has to escape.
        addBookmark(top, QString(51, u'b'), "http://127.0.0.1/long");
        addBookmark(top, QString(50, u'c'), "http://127.0.0.1/fifty");
        addBookmark(top, "", "http://127.0.0.1/untitled");
        addBookmark(subA, "In A & more", "http://127.0.0.1/a");
    }
    TBrowserWinForm* newest() { return slice->NewestWindow(); }

    TFakeWebEngine engine;
    TdmBrowser* slice = nullptr;
    QStringList launched;
    int top = 0, subA = 0, subB = 0;
};

TEST_F(BrowserSliceTest, ZtBrowserTwiceOpensOneWindowAndItsTabsAndPlaceComeBack)
{
    QAction* launch = module->Action("actLaunchZtBrowser");
    ASSERT_TRUE(launch);
    EXPECT_EQ(launch->text(), "zt-Browser");
    EXPECT_EQ(launch->toolTip(), "Launch zt-Browser");
    EXPECT_TRUE(module->ToolsSubmenuItem->actions().contains(launch));
    module->UpdateActions();
    EXPECT_TRUE(launch->isEnabled());
    EXPECT_TRUE(launch->isVisible());

    module->Options.RememberLastBrowserTabs = true;
    launch->trigger();
    // The second trigger finds the first window still open and must bring it forward, not make
    // another.
    launch->trigger();
    TBrowserWinForm* window = newest();
    ASSERT_TRUE(window);
    EXPECT_EQ(QApplication::topLevelWidgets().count(window), 1);
    int windows = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        windows += dynamic_cast<TBrowserWinForm*>(widget) && widget->isVisible();
    EXPECT_EQ(windows, 1);
    // Nothing remembered yet: the window opens on one empty page tab, which
    // the first address fills.
    EXPECT_EQ(window->TabCount(), 1);
    window->Navigate("http://127.0.0.1/one");
    EXPECT_EQ(window->TabCount(), 1);
    window->actNewTab->trigger();
    window->Navigate("http://127.0.0.1/two");
    // Going back to the first of the two tabs makes the saved current index 0, which differs from
    // the last tab opened.
    window->actPrevTab->trigger();
    window->setGeometry(40, 60, 700, 480);
    // Read back from the window instead of repeating the numbers, so the later checks follow the
    // size the window really took.
    const QRect place = window->geometry();
    window->close();
    // Pending events are run before the check that the slice no longer offers the closed window.
    QApplication::processEvents();
    EXPECT_FALSE(newest());

    // Interpolation is off so that a percent sign in an address is read as plain text, and
    // optionxform is set to str so that key names keep their case; configparser would otherwise
    // turn them into lower case.
    const std::string script =
        "import sys, configparser\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1] + '/ZentavoSettings.ini', encoding='utf-8')\n"
        "t = c['BrowserTabs']\n"
        "p = c['ztBrowser']\n"
        "print(t['Count'], t['Tab.1'], t['Tab.2'], t['CurrentPageTab'], p['Maximized'], p['Width'], p['Height'])\n";
    TestTempDir unused;
    const std::string scriptFile = unused.file("read.py");
    std::ofstream(scriptFile) << script;
    // The expected line reads: two tabs, their addresses in order, current tab 0, not maximized,
    // then the width and height.
    EXPECT_EQ(RunPythonFile(scriptFile, {dir.path().toStdString()}).output,
              QStringLiteral("2 http://127.0.0.1/one http://127.0.0.1/two 0 0 %1 %2\n")
                  .arg(place.width())
                  .arg(place.height())
                  .toStdString());

    // A failed ASSERT inside the lambda leaves only the lambda, so the test carries on to the next
    // round. The trace text tells which of the two rounds failed.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        TBrowserWinForm* again = newest();
        ASSERT_TRUE(again);
        ASSERT_EQ(again->TabCount(), 2);
        EXPECT_EQ(again->Tab(0).Browser->LocationURL(), "http://127.0.0.1/one");
        EXPECT_EQ(again->Tab(1).Browser->LocationURL(), "http://127.0.0.1/two");
        EXPECT_EQ(again->CurrentTab(), 0);
        EXPECT_EQ(again->geometry().size(), place.size());
        EXPECT_EQ(again->windowTitle(), "http://127.0.0.1/one - zt-Browser");
    };
    module->Action("actLaunchZtBrowser")->trigger();
    check("opened again");

    // A new start: a new data module with its own slice.
    module.reset();
    MakeModule();
    // The old slice belonged to the module just destroyed, so the pointer must be renewed before
    // newest() is called again. The tabs can now come only from what was saved.
    slice = InstallBrowserSection(*module);
    module->Options.RememberLastBrowserTabs = true;
    module->Action("actLaunchZtBrowser")->trigger();
    check("after a new start");
}

// Without remembering, the saved tabs stay out: the window opens on one
// empty page tab, ready for an address.
TEST_F(BrowserSliceTest, WithoutRememberingTabsANewWindowOpensOnOneEmptyTab)
{
    module->Options.RememberLastBrowserTabs = false;
    TvelmRegistry registry(MainSettingsFile());
    // The empty suffix is the one the launch command restores from, and UpdateFile puts the list
    // into the settings file before the window is made.
    WriteTabList(registry, "", {"http://127.0.0.1/kept"}, 0);
    registry.UpdateFile();
    slice->actLaunchZtBrowserExecute();
    ASSERT_TRUE(newest());
    EXPECT_EQ(newest()->TabCount(), 1);
    EXPECT_EQ(newest()->CurrentTab(), 0);
}

TEST_F(BrowserSliceTest, InternetSettingsSayTheyAreNotAvailable)
{
    DialogRecorder dialogs;
    QAction* settings = module->Action("actIESettings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(module->ToolsSubmenuItem->actions().contains(settings));
    settings->trigger();
    EXPECT_EQ(dialogs.messages, QStringList{"Internet settings are not available on this system."});
    TBrowserWinForm* window = slice->NewWindow();
    // The window's Edit menu holds the very same action object as the Tools menu, not a copy with
    // the same text.
    EXPECT_TRUE(window->smEdit->actions().contains(settings));
}

TEST_F(BrowserSliceTest, ClearDownloadCacheInTheToolsMenuDeletesTheCachedFiles)
{
    QAction* clear = module->Action("actClearDownloadCache");
    ASSERT_TRUE(clear);
    EXPECT_TRUE(module->ToolsSubmenuItem->actions().contains(clear)) << "the stand-in became the command";
    EXPECT_EQ(clear->text(), "Clear Download Cache");
    module->UpdateActions();
    EXPECT_TRUE(clear->isEnabled());
    clear->trigger();  // no folder yet: nothing happens

    const QString cache = DownloadCacheFolder();
    // Creating the sub-folder also creates the cache folder above it. Two files go directly into
    // the cache and one into icons, to tell apart what is deleted from what stays.
    ASSERT_TRUE(QDir().mkpath(cache + "/icons"));
    for (const QString& name :
         {QStringLiteral("a.gif"), QStringLiteral("127.0.0.1.ico"), QStringLiteral("icons/b.ico")}) {
        QFile file(cache + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    DialogRecorder dialogs;
    clear->trigger();
    // Hidden entries are listed too, so a leftover hidden file would fail the check; only the
    // folder icons may remain, with its file still inside.
    EXPECT_EQ(QDir(cache).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"icons"});
    EXPECT_TRUE(QFile::exists(cache + "/icons/b.ico"));
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "nothing is reported";
}

TEST_F(BrowserSliceTest, TheOwnBrowserRouteTakesTheSectionsBrowserElseTheNewestWindow)
{
    // No window yet: one is made.
    EXPECT_TRUE(module->Browser()->OpenInOwnBrowser("http://127.0.0.1/first"));
    TBrowserWinForm* first = newest();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Tab(0).Browser->LocationURL(), "http://127.0.0.1/first");
    // The newest window shows the next one.
    EXPECT_TRUE(module->Browser()->OpenInOwnBrowser("http://127.0.0.1/second"));
    EXPECT_EQ(newest(), first);
    EXPECT_EQ(first->TabCount(), 1);
    EXPECT_EQ(first->Tab(0).Browser->LocationURL(), "http://127.0.0.1/second");
    // The answer is the address, a comma and the title in quotes. The fake page's title equals its
    // address, so the same text appears twice.
    EXPECT_EQ(module->Browser()->OwnBrowserURL(), "http://127.0.0.1/second,\"http://127.0.0.1/second\"");

    // The bookmarks window's browser while bookmarks is the section shown last.
    TBrowserForm embedded;
    QStringList asked;
    // The provider notes how it was asked: "activate" when a page is to be opened and the panel
    // must come into view, "look" when the caller only wants to know what is shown.
    slice->RegisterSectionBrowser(10, [&](bool Activate) {
        asked << (Activate ? "activate" : "look");
        return &embedded;
    });
    module->SetCurrentSection(10);
    EXPECT_TRUE(module->Browser()->OpenInOwnBrowser("http://127.0.0.1/embedded"));
    ASSERT_EQ(embedded.TabCount(), 1);
    // The stand-alone window is still open here, so this shows that the browser of the section
    // shown last goes before the newest window.
    EXPECT_EQ(embedded.Tab(0).Browser->LocationURL(), "http://127.0.0.1/embedded");
    EXPECT_EQ(asked, QStringList{"activate"});
    // The stand-alone window is asked first for the page shown; without one
    // the section's browser answers, address and title apart.
    first->close();
    QApplication::processEvents();
    QString url, title;
    ASSERT_TRUE(module->Browser()->OwnBrowserPage(url, title));
    EXPECT_EQ(url, "http://127.0.0.1/embedded");
    EXPECT_EQ(asked.last(), "look");
    // No provider is registered for section 4 and the stand-alone window is closed, so there is no
    // page to answer with.
    module->SetCurrentSection(4);
    EXPECT_FALSE(module->Browser()->OwnBrowserPage(url, title));
    // The provider refers to locals of this test, while the module lives on until TearDown. The
    // empty provider removes the entry before those locals are gone.
    slice->RegisterSectionBrowser(10, {});
}

TEST_F(BrowserSliceTest, AnAddressHoldingACommaStaysWholeWhenHandedApart)
{
    module->Browser()->OpenInOwnBrowser("http://127.0.0.1/a,b?c=1,2");
    QString url, title;
    ASSERT_TRUE(module->Browser()->OwnBrowserPage(url, title));
    EXPECT_EQ(url, "http://127.0.0.1/a,b?c=1,2");
    EXPECT_EQ(title, "http://127.0.0.1/a,b?c=1,2");
}

TEST_F(BrowserSliceTest, TheBookmarkMenusListFoldersAndBookmarksTheUserMaySee)
{
    OpenAndSignIn();
    makeBookmarks();
    QMenu menu("Zire Bookmarks");
    menu.setProperty("tag", 0);
    module->sbmGoToURLsPopup(&menu);
    // The bookmarks appear with the empty title first, then b, then c, although they were added as
    // b, c, empty. The sub-folders follow in a group of their own.
    EXPECT_EQ(menuTexts(&menu),
              (QStringList{"Add a New Bookmark in Root Folder", "|", "http://127.0.0.1/untitled", QString(50, u'b') + "...",
                           QString(50, u'c'), "|", "Sub A", "Sub B", "|", "Cancel"}));
    EXPECT_FALSE(menu.actions()[0]->isEnabled());  // the bookmark editor is not there yet
    QAction* fifty = actionNamed(&menu, QString(50, u'c'));
    ASSERT_TRUE(fifty);
    EXPECT_EQ(fifty->toolTip(), "http://127.0.0.1/fifty");
    // A second opening builds the menu afresh.
    module->sbmGoToURLsPopup(&menu);
    // Ten is the length of one full list; a menu that was not cleared first would hold twenty.
    EXPECT_EQ(menu.actions().size(), 10);

    QAction* subItem = actionNamed(&menu, "Sub A");
    ASSERT_TRUE(subItem && subItem->menu());
    QMenu* sub = subItem->menu();
    EXPECT_TRUE(sub->actions().isEmpty());  // filled when it opens
    emit sub->aboutToShow();
    // A single ampersand in a menu text marks a shortcut key, so the title's one is doubled. Sub A
    // has no sub-folders, which leaves two separators side by side.
    EXPECT_EQ(menuTexts(sub), (QStringList{"Add a New Bookmark in Sub A", "|", "Sub A", "In A && more", "|", "|", "Cancel"}));
    EXPECT_TRUE(sub->actions()[2]->font().bold());
    EXPECT_TRUE(sub->actions()[2]->font().underline());

    // A user who may not see Sub B finds no item for it, and nothing at all
    // in a folder he may not see.
    module->CurrentUser.IsAdministrator = false;
    // Without the administrator flag only the folders in this list may be seen; Sub B is missing
    // from it.
    module->CurrentUser.FolderList = {top, subA};
    module->sbmGoToURLsPopup(&menu);
    EXPECT_FALSE(actionNamed(&menu, "Sub B"));
    EXPECT_TRUE(actionNamed(&menu, "Sub A"));
    QMenu hidden("Sub B");
    hidden.setProperty("tag", subB);
    module->sbmGoToURLsPopup(&hidden);
    EXPECT_TRUE(hidden.actions().isEmpty());
    // Sub A alone is not enough: the top folder itself is no longer allowed, so its menu stays
    // empty and Sub A is not offered there either.
    module->CurrentUser.FolderList = {subA};
    module->sbmGoToURLsPopup(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
    // Nor without the bookmarks right.
    module->CurrentUser.IsAdministrator = true;
    // The administrator flag is on again, so the folder list no longer matters, yet clearing the
    // bookmarks right alone must empty the menu. Right p is stored at index 3 + p.
    module->CurrentUser.Permissions[3 + SectionInfo(10)->Permission] = 0;
    module->sbmGoToURLsPopup(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_F(BrowserSliceTest, ABookmarkClickFollowsTheAddressAndCountsTheVisit)
{
    OpenAndSignIn();
    makeBookmarks();
    QMenu menu("Zire Bookmarks");
    menu.setProperty("tag", 0);
    module->sbmGoToURLsPopup(&menu);
    QAction* fifty = actionNamed(&menu, QString(50, u'c'));
    ASSERT_TRUE(fifty);
    fifty->trigger();
    EXPECT_EQ(launched, QStringList{"http://127.0.0.1/fifty"});
    // The database is closed before another program opens the same file to read the counts.
    module->CloseDatabase();
    const ProgramResult counts =
        RunProgram({ZT_ZTSQL, "-c", "SELECT URL, flag3 FROM Bookmarks ORDER BY id", file});
    ASSERT_EQ(counts.exitCode, 0) << counts.output;
    const QString output = QString::fromStdString(counts.output);
    // The pattern allows spaces and an optional bar between the columns, so it does not depend on
    // how ztsql lays out its table. The clicked bookmark went from 2 to 3; the next check expects
    // another still at 2.
    EXPECT_TRUE(output.contains(QRegularExpression("fifty\\s*\\|?\\s*3"))) << counts.output;
    EXPECT_TRUE(output.contains(QRegularExpression("long\\s*\\|?\\s*2"))) << counts.output;
}

TEST_F(BrowserSliceTest, TheAddItemMakesItsFolderCurrentAndRunsAddBookmark)
{
    OpenAndSignIn();
    makeBookmarks();
    DialogRecorder dialogs;
    QAction* add = module->Action("actAddBookmark");
    ASSERT_TRUE(add);
    int added = 0;
    QObject::connect(add, &QAction::triggered, [&] { ++added; });
    // The bookmark editor is there.
    module->AddBookmarkForUrl = [](const QString&, const QString&, int) {};
    // The actions are updated only after the editor callback is set, and before the menu is built;
    // the add item is disabled in the test above that sets no callback.
    module->UpdateActions();
    QMenu menu("Sub A");
    menu.setProperty("tag", subA);
    module->sbmGoToURLsPopup(&menu);
    ASSERT_TRUE(menu.actions()[0]->isEnabled());
    menu.actions()[0]->trigger();
    // The item must run the module's own action exactly once, and by then its folder must be the
    // current one, since the new bookmark goes there.
    EXPECT_EQ(added, 1);
    EXPECT_EQ(module->CurrentBookmarkFolderId, subA);
    EXPECT_EQ(module->CurrentBookmarkFolderName, "Sub A");
}

TEST_F(BrowserSliceTest, NoMenuWithoutADatabase)
{
    QMenu menu("Zire Bookmarks");
    // The old entry shows that the menu is cleared even when there is nothing to fill it with.
    menu.addAction("stale");
    module->sbmGoToURLsPopup(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
}

// LaunchLink's two routes: with the switch on into the newest stand-alone
// window, off to the outside browser through xdg-open.
class BrowserLaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        // A fatal failure here skips the test body, but TearDown still runs; resetting a module
        // that was never made does no harm.
        ASSERT_TRUE(desktop.ready);
        SetBrowserEngine(&engine);
        module = std::make_unique<Tdm>();
        slice = InstallBrowserSection(*module);
        SetAskBeforeLaunchingURL(false);
    }
    void TearDown() override
    {
        module.reset();
        SetBrowserEngine(nullptr);
        ResetLaunchSwitches();
    }
    // Members are destroyed in reverse order, so the private desktop, declared first, outlasts the
    // others.
    PrivateDesktop desktop;
    DialogRecorder dialogs{mrCancelSlot};
    TFakeWebEngine engine;
    std::unique_ptr<Tdm> module;
    TdmBrowser* slice = nullptr;
};

TEST_F(BrowserLaunchTest, WebAddressesOpenInTheNewestWindowWhileTheSwitchIsOn)
{
    SetLaunchURLsInOwnBrowser(true);
    LaunchLink("www.example.org/page", false);
    TBrowserWinForm* window = slice->NewestWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->Tab(0).Browser->LocationURL(), "http://www.example.org/page");
    // This window is now the newest, so the next link goes here and the first window must keep its
    // page.
    TBrowserWinForm* second = slice->NewWindow();
    LaunchLink("http://127.0.0.1/next", false);
    ASSERT_EQ(second->TabCount(), 1);
    EXPECT_EQ(second->Tab(0).Browser->LocationURL(), "http://127.0.0.1/next");
    EXPECT_EQ(window->Tab(0).Browser->LocationURL(), "http://www.example.org/page");
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(desktop.Calls().isEmpty());

    // Forced outside, and with the switch off, the outside browser has it.
    LaunchLink("http://127.0.0.1/outside", true);
    SetLaunchURLsInOwnBrowser(false);
    LaunchLink("http://127.0.0.1/off", false);
    // Both launches run as separate processes and may report in either order, so the test waits
    // for two calls and sorts the targets before comparing them.
    const QList<QStringList> calls = desktop.WaitForCalls(2);
    ASSERT_EQ(calls.size(), 2);
    QStringList targets{calls[0].value(0), calls[1].value(0)};
    targets.sort();
    EXPECT_EQ(targets, (QStringList{"http://127.0.0.1/off", "http://127.0.0.1/outside"}));
    EXPECT_EQ(second->TabCount(), 1);
}

}  // namespace

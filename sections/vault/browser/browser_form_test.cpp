// The browser panel's tab rules and event answers on the fake engine: one
// table of tab cases, the address and search boxes, the new-window rules of
// the three pop-up modes, long addresses, page commands and a view that
// cannot be made.
#include "sections/vault/browser/browser_form.h"

#include "app/datamodule/dm_test_support.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/webengine/fake_web_engine.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Drives a real TBrowserForm through its public actions and through the events of its fake views,
// then reads back tabs, captions, pictures and recorded calls. The fixture puts in the fake
// engine, a Shift probe and a presenter that records message texts and gives a scripted answer. A
// test sets answer, shift or the module's options, acts and compares. Several tests replace panel
// with a new one, and a view reference taken before that must not be used afterwards.
class BrowserPanelTest : public TdmTestBase {
protected:
    // The base comes first because the tests work on its module. The hooks follow before the panel
    // is built, so no view can come from the program's own engine.
    void SetUp() override
    {
        TdmTestBase::SetUp();
        SetBrowserEngine(&engine);
        shift = false;
        // The lambda reads shift when it is called, so a test can change the flag after the panel
        // exists.
        BrowserShiftHeld = [this] { return shift; };
        // A message is answered at once with the value answer holds at that moment; its text is
        // kept so that tests can count and compare the questions.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& dialog) {
            messages << dialog.MessageLabel->text();
            return answer;
        });
        panel = std::make_unique<TBrowserForm>();
        panel->resize(800, 500);
        panel->show();
    }
    // Undoes SetUp in reverse: the panel and its views go while the engine and the module still
    // exist, and only then are the hooks taken out.
    void TearDown() override
    {
        panel.reset();
        presenter.reset();
        SetBrowserEngine(nullptr);
        BrowserShiftHeld = nullptr;
        TdmTestBase::TearDown();
    }
    // The cast is unchecked, so the tab must exist and have a view made by the fake engine.
    TFakeWebView& view(int tab) { return *static_cast<TFakeWebView*>(panel->Tab(tab).Browser.get()); }
    // Asks the views themselves, not the addresses kept in the tabs. A tab without a view gives
    // "-", so the list is as long as TabCount.
    QStringList addresses()
    {
        QStringList list;
        for (int i = 0; i < panel->TabCount(); ++i)
            list << (panel->Tab(i).Browser ? panel->Tab(i).Browser->LocationURL() : QStringLiteral("-"));
        return list;
    }
    // Opens each address in the foreground, which leaves the last tab current. The closing
    // ActivateCurrentTab also runs for an empty list and so sets the caption of a panel without
    // tabs.
    void openTabs(const QStringList& urls)
    {
        for (const QString& url : urls)
            panel->AddTab(url, false);
        panel->ActivateCurrentTab();
    }

    // Declared before panel and therefore destroyed after it, so the views never outlive their
    // engine.
    TFakeWebEngine engine;
    std::unique_ptr<TBrowserForm> panel;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    QStringList messages;
    // Cancel is what a test gets when it does not choose an answer.
    int answer = mrCancelSlot;
    bool shift = false;
};

// Each row starts from a new panel, so no row depends on the tabs another one left.
TEST_F(BrowserPanelTest, TabCommandsLeaveTheRightTabsAndCurrentTab)
{
    struct Case {
        const char* name;
        QStringList tabs;
        int current;
        std::function<void(TBrowserForm&)> command;
        QStringList tabsAfter;
        // Closing index 1 of three leaves 1, because the third tab moves into the gap; closing
        // index 2 of three gives 1, the new last tab. Without tabs the index is 0.
        int currentAfter;
        // The rows set no title, and the expected captions then carry the address.
        QString captionAfter;
    } cases[] = {
        {"close the last", {"http://a/", "http://b/", "http://c/"}, 2, [](TBrowserForm& p) { p.actCloseTab->trigger(); },
         {"http://a/", "http://b/"}, 1, "http://b/ - zt-Browser"},
        {"close a middle", {"http://a/", "http://b/", "http://c/"}, 1, [](TBrowserForm& p) { p.actCloseTab->trigger(); },
         {"http://a/", "http://c/"}, 1, "http://c/ - zt-Browser"},
        {"close the only", {"http://a/"}, 0, [](TBrowserForm& p) { p.actCloseTab->trigger(); }, {}, 0,
         " - zt-Browser"},
        {"next on the last", {"http://a/", "http://b/"}, 1, [](TBrowserForm& p) { p.actNextTab->trigger(); },
         {"http://a/", "http://b/"}, 0, "http://a/ - zt-Browser"},
        {"previous on the first", {"http://a/", "http://b/", "http://c/"}, 0,
         [](TBrowserForm& p) { p.actPrevTab->trigger(); }, {"http://a/", "http://b/", "http://c/"}, 2,
         "http://c/ - zt-Browser"},
        {"close others", {"http://a/", "http://b/", "http://c/"}, 1,
         [](TBrowserForm& p) { p.actCloseOthers->trigger(); }, {"http://b/"}, 0, "http://b/ - zt-Browser"},
        {"close all", {"http://a/", "http://b/"}, 1, [](TBrowserForm& p) { p.actCloseAllTabs->trigger(); }, {}, 0,
         " - zt-Browser"},
        {"navigate without a tab", {}, 0, [](TBrowserForm& p) { p.Navigate("http://n/"); }, {"http://n/"}, 0,
         "http://n/ - zt-Browser"},
        {"home without a tab", {}, 0, [](TBrowserForm& p) { p.actHome->trigger(); }, {"about:blank"}, 0,
         "about:blank - zt-Browser"},
        {"new page tab", {"http://a/"}, 0, [](TBrowserForm& p) { p.actNewTab->trigger(); }, {"http://a/", ""}, 1,
         " - zt-Browser"},
        {"load a suffix never saved", {}, 0, [](TBrowserForm& p) { p.LoadTabs("Never"); }, {}, 0, " - zt-Browser"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel = std::make_unique<TBrowserForm>();
        panel->resize(800, 500);
        openTabs(c.tabs);
        // SetCurrentTab only stores the index; ActivateCurrentTab makes it valid and shows the
        // tab. Both are needed because openTabs left the last tab current.
        panel->SetCurrentTab(c.current);
        panel->ActivateCurrentTab();
        ASSERT_EQ(panel->CurrentTab(), c.current);
        c.command(*panel);
        EXPECT_EQ(addresses(), c.tabsAfter);
        EXPECT_EQ(panel->CurrentTab(), c.currentAfter);
        EXPECT_EQ(panel->windowTitle(), c.captionAfter);
        EXPECT_EQ(panel->TabItems().size(), c.tabsAfter.size());
        // Exactly the current tab's item may be checked. With no tabs the loop does not run, so
        // index 0 is not looked up.
        for (int i = 0; i < panel->TabItems().size(); ++i)
            EXPECT_EQ(panel->TabItems()[i]->isChecked(), i == c.currentAfter);
    }
}

// Saves twice under one suffix, first four tabs and then two, so the reload also shows that the
// shorter list leaves nothing of the longer one behind.
TEST_F(BrowserPanelTest, SavedTabsComeBackInOrderWithTheSameCurrentTab)
{
    openTabs({"http://one/", "http://two/", "http://three/", "http://four/"});
    panel->SaveTabs("Zire");
    panel = std::make_unique<TBrowserForm>();
    openTabs({"http://x/", "http://y/"});
    panel->actNewTab->trigger();  // a tab without an address is not saved
    // Steps from index 2, the tab without an address, back to 1. The tab left out lies behind the
    // current one, so the saved index still fits the two saved addresses.
    panel->actPrevTab->trigger();
    ASSERT_EQ(panel->CurrentTab(), 1);
    panel->SaveTabs("Zire");

    panel = std::make_unique<TBrowserForm>();
    panel->LoadTabs("Zire");
    EXPECT_EQ(addresses(), (QStringList{"http://x/", "http://y/"}));
    EXPECT_EQ(panel->CurrentTab(), 1);
    EXPECT_EQ(panel->windowTitle(), "http://y/ - zt-Browser");
}

TEST_F(BrowserPanelTest, TheAddressBoxNavigatesOnlyToANewAddressUnlessChosenFromItsList)
{
    openTabs({"http://a/"});
    // The blanks around the address must be trimmed before it is compared with the one shown;
    // otherwise the same page would be loaded again.
    panel->UsersURL->setEditText("  http://a/  ");
    panel->AddressAccepted();
    EXPECT_EQ(view(0).Calls, QStringList{"Navigate http://a/"});  // the address shown already

    panel->UsersURL->setEditText("http://b/");
    // Sending the key to the line edit also tests the path from Enter to the navigation, which a
    // direct call of AddressAccepted would miss.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(panel->UsersURL->lineEdit(), &enter);
    EXPECT_EQ(view(0).Calls.last(), "Navigate http://b/");
    // findText gives -1 for a missing entry, so this says that the accepted address joined the
    // history list.
    EXPECT_GE(panel->UsersURL->findText("http://b/"), 0);

    // The same entry chosen from the list navigates again.
    const int calls = view(0).Calls.size();
    panel->UsersURL->setEditText("http://b/");
    panel->AddressChosen();
    EXPECT_EQ(view(0).Calls.size(), calls + 1);
}

// The blank page of a browser without a home page is no address another
// browser could show: the command is off and asks nothing about a file.
TEST_F(BrowserPanelTest, TheBlankPageIsNotOpenedInAnOutsideBrowser)
{
    panel->actHome->trigger();
    ASSERT_EQ(panel->UsersURL->currentText(), "about:blank");
    panel->UpdateActions();
    EXPECT_FALSE(panel->actOpenInExternalBrowser->isEnabled());
    // A disabled QAction ignores trigger, so it is enabled by force here to reach the handler and
    // test its own check of the address.
    panel->actOpenInExternalBrowser->setEnabled(true);
    panel->actOpenInExternalBrowser->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}

TEST_F(BrowserPanelTest, WebSearchGoesToTheSearchHostWithTheTextEncoded)
{
    module->Options.Browser_SearchHost = "https://search.example.org";
    // Holds characters that would break a query: a raw & would start another parameter and a raw #
    // would cut the rest off as a fragment. The last letter is two UTF-8 bytes and becomes %D0%B4.
    panel->edSearch->setEditText(QString::fromUtf8("a&b c#\xD0\xB4"));
    panel->actSearchWeb->trigger();
    ASSERT_EQ(panel->TabCount(), 1);
    EXPECT_EQ(view(0).URL, "https://search.example.org/search?ie=UTF-8&oe=utf-8&q=a%26b%20c%23%D0%B4");
    panel->edSearch->setEditText("   ");
    // The comma operator runs UpdateActions first and then reads the state, which must be off for
    // a text of blanks only.
    EXPECT_FALSE((panel->UpdateActions(), panel->actSearchWeb->isEnabled()));
}

TEST_F(BrowserPanelTest, AddressesLongerThan2500CharactersAreRefused)
{
    openTabs({"http://a/"});
    const QString base = "http://127.0.0.1/";
    // The base has 17 characters, so 2483 are added to reach exactly 2500; tooLong has 2501. The
    // pair pins the limit from both sides.
    const QString fits = base + QString(2500 - base.size(), u'x');
    const QString tooLong = fits + u'x';
    panel->Navigate(tooLong);
    // A refused address leaves the page that was open in place.
    EXPECT_EQ(view(0).URL, "http://a/");
    panel->Navigate(fits);
    EXPECT_EQ(view(0).URL, fits);
}

// In these rows mode 0 asks, 1 refuses and 2 opens a tab. A page still loading gets no pop-up even
// in mode 2, while holding Shift opens one even in mode 1.
TEST_F(BrowserPanelTest, NewWindowRequestsFollowThePopupMode)
{
    struct Case {
        const char* name;
        int mode;
        TNewWindowKind kind;
        bool loading;
        bool shiftHeld;
        // Yes opens the tab, No also changes the stored mode from 0 to 1, and Cancel refuses this
        // one request. Rows that expect no question ignore the value.
        int answer;
        int tabsAfter;
        // True only for a link target under mode 1: no view is returned, but the link may still
        // load where it was clicked.
        bool inSameView;
        int modeAfter;
        int questions;
    } cases[] = {
        {"ask, open", 0, TNewWindowKind::Popup, false, false, mrYesSlot, 2, false, 0, 1},
        {"ask, never allow", 0, TNewWindowKind::Popup, false, false, mrNoSlot, 1, false, 1, 1},
        {"ask, cancel", 0, TNewWindowKind::Popup, false, false, mrCancelSlot, 1, false, 0, 1},
        {"never allow", 1, TNewWindowKind::Popup, false, false, mrYesSlot, 1, false, 1, 0},
        {"never allow, a link target stays in its tab", 1, TNewWindowKind::LinkTarget, false, false, mrYesSlot, 1,
         true, 1, 0},
        {"always a new tab", 2, TNewWindowKind::Popup, false, false, mrYesSlot, 2, false, 2, 0},
        {"still loading", 2, TNewWindowKind::Popup, true, false, mrYesSlot, 1, false, 2, 0},
        {"still loading with Shift", 1, TNewWindowKind::Popup, true, true, mrCancelSlot, 2, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel = std::make_unique<TBrowserForm>();
        openTabs({"http://a/"});
        // Set in every row, because the module outlives the panel and the "never allow" answer
        // changes the option.
        module->Options.Browser_PopupNewPageMode = c.mode;
        messages.clear();
        answer = c.answer;
        shift = c.shiftHeld;
        view(0).Busy = c.loading;
        bool inSameView = false;
        TWebView* made = view(0).RequestNewWindow(c.kind, inSameView);
        EXPECT_EQ(panel->TabCount(), c.tabsAfter);
        EXPECT_EQ(made != nullptr, c.tabsAfter == 2);
        if (made) {
            // The engine must be given the view of the tab just added, or the requested page would
            // load somewhere the user does not see.
            EXPECT_EQ(made, panel->Tab(1).Browser.get());
        }
        EXPECT_EQ(inSameView, c.inSameView);
        EXPECT_EQ(module->Options.Browser_PopupNewPageMode, c.modeAfter);
        // Stops the test on a wrong count, so that messages[0] below is not read from an empty
        // list.
        ASSERT_EQ(messages.size(), c.questions);
        if (c.questions) {
            EXPECT_EQ(messages[0], "The browser is requesting to open a new page tab.");
        }
    }
}

TEST_F(BrowserPanelTest, PageCommandsAreTheViewsOwnAndShowOnlyWhenEnabled)
{
    openTabs({"http://a/"});
    panel->UpdateActions();
    EXPECT_FALSE(panel->actCopy->isVisible());
    view(0).EnabledCommands = {TPageCommand::SelectAll, TPageCommand::Copy};
    panel->UpdateActions();
    EXPECT_TRUE(panel->actCopy->isVisible());
    EXPECT_FALSE(panel->actPaste->isVisible());
    // This action needs no entry of its own in EnabledCommands; the two commands given are enough.
    EXPECT_TRUE(panel->actSelectAllCopy->isEnabled());
    view(0).Calls.clear();
    panel->actSelectAllCopy->trigger();
    // One trigger sends three commands, and their order matters. Clearing Calls before it removed
    // the recorded navigation.
    EXPECT_EQ(view(0).Calls, (QStringList{"Command 3", "Command 1", "Command 4"}));
}

TEST_F(BrowserPanelTest, TitlesStatusTextAndTheNotFoundPicture)
{
    openTabs({"http://a/", "http://b/"});
    view(1).SetTitle(QString(300, u't'));
    EXPECT_EQ(panel->Tab(1).Title.size(), 128);
    EXPECT_EQ(panel->windowTitle(), QString(128, u't') + " - zt-Browser");
    // Calls the panel's event directly. The status text is cut at 200 characters, unlike the
    // title's 128.
    view(1).Events.StatusTextChange(view(1), QString(250, u's'));
    EXPECT_EQ(panel->StatusBarCaption->text().size(), 200);
    // Tab 0 is in the background here: its picture changes, while GetWindowInfo below still
    // reports tab 1.
    view(0).SetTitle("404 Not Found");
    EXPECT_EQ(TBrowserForm::ItemPicture(panel->TabItems()[0]), "small 450");
    EXPECT_EQ(TBrowserForm::ItemPicture(panel->TabItems()[1]), "small 29");
    EXPECT_EQ(panel->GetWindowInfo(), "http://b/,\"" + QString(128, u't') + "\"");
}

TEST_F(BrowserPanelTest, BusyTabsCycleThroughTheBusyPictures)
{
    openTabs({"http://a/"});
    // LoadBegin is called directly, so the view's own busy flag is set by hand first.
    view(0).Busy = true;
    view(0).Events.LoadBegin(view(0));
    EXPECT_EQ(TBrowserForm::ItemPicture(panel->TabItems()[0]), "browser 29");
    QStringList seen;
    // Five steps over four pictures show the wrap: 8, 9, 10, 11 and 8 again. Calling the timer's
    // method directly avoids waiting for it.
    for (int i = 0; i < 5; ++i) {
        panel->TimerBrowserStatusTimer();
        seen << TBrowserForm::ItemPicture(panel->TabItems()[0]);
    }
    EXPECT_EQ(seen, (QStringList{"browser 8", "browser 9", "browser 10", "browser 11", "browser 8"}));
}

TEST_F(BrowserPanelTest, TheSiteIconIsShownFromItsCacheFileAndABadFileIsDeleted)
{
    openTabs({"http://icons.example/"});
    QPixmap picture(16, 16);
    picture.fill(Qt::red);
    view(0).Events.IconChange(view(0), QIcon(picture));
    // The file is named after the host alone, so icons.example gives icons.example.ico.
    const QString file = DataFolder() + "/downloadcache/icons.example.ico";
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(TBrowserForm::ItemPicture(panel->TabItems()[0]), "icon");

    QFile broken(file);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not an icon");
    // Closing writes the buffered text out, so the rebuild below reads the broken content.
    broken.close();
    // Rebuilding reads the cache file again; an unreadable one falls back to the ordinary picture
    // and is removed.
    panel->RebuildTabBar();
    EXPECT_EQ(TBrowserForm::ItemPicture(panel->TabItems()[0]), "small 29");
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(BrowserPanelTest, ATabWhoseViewCannotBeMadeStaysWithoutOne)
{
    engine.FailWith = "no display";
    panel->Navigate("http://a/");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Unable to show the browser.\n\nno display");
    EXPECT_EQ(panel->TabCount(), 1);
    // The tab counts in TabCount but has no item, so an item's position need not equal its tab
    // index; the item's data holds that index.
    EXPECT_TRUE(panel->TabItems().isEmpty());
    EXPECT_EQ(panel->GetWindowInfo(), "");
    engine.FailWith.clear();
    panel->actNewTab->trigger();
    EXPECT_EQ(panel->TabItems().size(), 1);
}

TEST_F(BrowserPanelTest, CertificateErrorsAreSaidAndNeverSecure)
{
    openTabs({"https://secure.example/"});
    EXPECT_EQ(panel->StatusBarCaption3->text(), "Secure");
    // The address still begins with https, yet the refused certificate must take the "Secure" mark
    // away.
    view(0).Events.CertificateError(view(0), "https://secure.example/", "The certificate is not trusted");
    EXPECT_EQ(panel->StatusBarCaption3->text(), "Normal");
    EXPECT_TRUE(panel->StatusBarCaption->text().contains("could not be verified"));
    // An address that only holds "https://" is no secure page.
    panel->Navigate("http://plain.example/?next=https://x/");
    EXPECT_EQ(panel->StatusBarCaption3->text(), "Normal");
}

}  // namespace

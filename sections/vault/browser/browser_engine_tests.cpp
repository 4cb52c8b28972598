// The browser on the real web engine under a private X display, against the
// tests' web server on 127.0.0.1 (plain and TLS): titles, captions, site
// icons, the not-found picture, pop-ups under every mode, long addresses,
// downloads that are only saved, certificates that do not verify, the probe,
// and the screenshot of a window with two tabs. Its own main: the display
// and the engine's switches must be in place before the application exists.
#include "app/datamodule/dm.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "foundation/folders/folders.h"
#include "platform/webengine/qt_web_engine.h"
#include "sections/vault/browser/browser_engine_test_support.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolBar>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Made in main before the application; one per run of the program.
TTestWebServer* server = nullptr;
// Points at a string local to main, which outlives every test. It names the private folder that
// also serves as HOME, and the download test looks there for the marker file whose path was given
// to the web server at its start.
QString* home = nullptr;

// Reaches through the program's own view wrapper to the Qt page, which the tests need for running
// script and reading text. A null view and a widget of another class both come out as null,
// because qobject_cast passes null through.
QWebEnginePage* pageOf(TWebView* view)
{
    auto* widget = qobject_cast<QWebEngineView*>(view ? view->Widget() : nullptr);
    return widget ? widget->page() : nullptr;
}

// Each test gets a fresh data module, browser section and window. The two things a user would
// supply, the answer to a question and the Shift key, come from the members answer and shift, so a
// test sets them before it triggers the request that reads them.
class BrowserEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer stays null when the web server failed to start in main. A fatal failure in
        // SetUp makes GoogleTest skip the test body, so the body may use server without checking
        // it.
        ASSERT_TRUE(server && server->Port() > 0);
        module = std::make_unique<Tdm>();
        slice = InstallBrowserSection(*module);
        // Without remembered tabs a new window starts empty, and the tests rely on that when they
        // address their first page as tab 0.
        module->Options.RememberLastBrowserTabs = false;
        // The hook reads the member each time it is called, so a test can change shift between two
        // requests. It captures this fixture, which is why TearDown has to clear it.
        BrowserShiftHeld = [this] { return shift; };
        // Stands in for the user at message dialogs: the text is recorded first and then the
        // current answer is returned. The number of recorded texts tells a test how many questions
        // were asked.
        presenter = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& dialog) {
            messages << dialog.MessageLabel->text();
            return answer;
        });
        window = slice->NewWindow();
        window->resize(1000, 640);
    }
    void TearDown() override
    {
        // The presenter and the Shift hook both hold a pointer to this fixture, so they go before
        // the module does. An empty hook is allowed: the panel checks it before calling it and
        // then takes Shift as not held.
        presenter.reset();
        BrowserShiftHeld = nullptr;
        module.reset();
    }
    // Waits for the end of a load as both sides see it: Busy is the panel's own flag, cleared in
    // its LoadEnd, while Loading() is the view's answer. An empty address keeps the wait going, so
    // a view that has not gone anywhere does not count as loaded.
    bool loaded(int tab)
    {
        return WaitUntil([&] {
            if (tab >= window->TabCount() || !window->Tab(tab).Browser)
                return false;
            const TWBData& data = window->Tab(tab);
            return !data.Busy && !data.Browser->Loading() && !data.Browser->LocationURL().isEmpty();
        });
    }
    // Compares the whole title and also waits for Busy to clear, because a title can arrive while
    // the page is still loading; the slow page used below shows exactly that state.
    bool titled(int tab, const QString& title)
    {
        return WaitUntil([&] {
            return tab < window->TabCount() && window->Tab(tab).Browser &&
                   window->Tab(tab).Browser->LocationName() == title && !window->Tab(tab).Busy;
        });
    }
    // Looks the item up by the tab index in its data at each call, since every rebuild of the bar
    // replaces the items. The result is a text such as "icon", "small 450" or "browser 9", or
    // empty when the tab has no item.
    QString picture(int tab)
    {
        for (QAction* item : window->TabItems())
            if (item->data().toInt() == tab)
                return TBrowserForm::ItemPicture(item);
        return {};
    }
    // Replaces the page in the current tab with the log, so a test calls it when it is done with
    // that page. Each line of the page becomes one entry of the list.
    QStringList serverLog()
    {
        // The page asked for the log is itself the marker that everything
        // asked for before it has arrived.
        window->Navigate(server->Url("/log"));
        // A fatal ASSERT would not compile here, because GoogleTest allows it only in functions
        // that return void.
        EXPECT_TRUE(WaitUntil([&] {
            TWebView* view = window->CurrentBrowser();
            return view && view->LocationURL().endsWith("/log") && !view->Loading();
        }));
        QString text;
        bool done = false;
        // The text arrives later through the callback, so the function waits on done before it
        // splits what was delivered.
        pageOf(window->CurrentBrowser())->toPlainText([&](const QString& t) {
            text = t;
            done = true;
        });
        WaitUntil([&] { return done; });
        return text.split('\n');
    }

    std::unique_ptr<Tdm> module;
    TdmBrowser* slice = nullptr;
    TBrowserWinForm* window = nullptr;
    std::unique_ptr<TScopedDynaMessPresenter> presenter;
    QStringList messages;
    // Cancel is the default, so a question a test did not expect opens no tab and leaves the
    // pop-up option as it was.
    int answer = mrCancelSlot;
    bool shift = false;
};

TEST_F(BrowserEngineTest, TitlesCaptionsIconsAndTheNotFoundPicture)
{
    // Both tabs are added in the foreground, which leaves the second one current. That is why the
    // window title checked below belongs to the missing page and not to Page alpha.
    window->AddTab(server->Url("/page/alpha"), false);
    window->AddTab(server->Url("/missing"), false);
    window->ActivateCurrentTab();
    ASSERT_TRUE(titled(0, "Page alpha"));
    ASSERT_TRUE(titled(1, "404 Not Found"));
    EXPECT_EQ(window->Tab(0).Title, "Page alpha");
    EXPECT_EQ(window->windowTitle(), "404 Not Found - zt-Browser");
    EXPECT_EQ(window->StatusBarCaption3->text(), "Normal");

    // The site icon is written into the download cache and shown from there.
    EXPECT_TRUE(WaitUntil([&] { return picture(0) == "icon"; }));
    // The file name is derived from the page's address, not the icon's, by the same function the
    // panel uses when it stores an icon.
    const QString cached = DownloadCacheFolder() + "/" + FaviconCacheName(server->Url("/page/alpha"));
    EXPECT_TRUE(QFileInfo::exists(cached)) << cached.toStdString();
    // The not-found picture is chosen by the title containing "404 Not Found", so the tab shows it
    // without any icon file.
    EXPECT_EQ(picture(1), "small 450");

    // Captions follow the bar's width.
    const int charWidth = QFontMetrics(window->font()).horizontalAdvance(QLatin1Char('A'));
    for (int width : {1000, 420, 260}) {
        SCOPED_TRACE(width);
        window->resize(width, 640);
        QApplication::processEvents();
        // Called directly, so the captions are recomputed for this width without depending on the
        // bar having received a resize event of its own.
        window->BrowserPagesToolbarResize();
        const int bar = window->BrowserPagesToolbar->width();
        // The expected limit is worked out from the bar's real width and its count of all actions,
        // including the new-tab button and the close action and not just the tabs. The caption can
        // be compared unchanged because "Page alpha" has no ampersand to be doubled.
        const int limit = RefreshCaptionLimit(bar, int(window->BrowserPagesToolbar->actions().size()), charWidth);
        EXPECT_EQ(window->MaxChars(), limit);
        EXPECT_EQ(window->TabItems()[0]->text(), TabCaption("Page alpha", server->Url("/page/alpha"), limit));
    }
}

TEST_F(BrowserEngineTest, PopupsFollowTheModeAndAreRefusedWhileThePageLoads)
{
    window->Navigate(server->Url("/page/opener"));
    ASSERT_TRUE(titled(0, "Page opener"));
    // The answer matters only where a question is asked, that is in mode 0 without Shift;
    // elsewhere mrYesSlot shows that it was not consulted. The mode is checked afterwards because
    // "never allow" is the one answer that changes it.
    struct Case {
        const char* name;
        int mode;
        bool shiftHeld;
        int answer;
        int tabsAdded;
        int questions;
        int modeAfter;
    } cases[] = {
        {"ask, open", 0, false, mrYesSlot, 1, 1, 0},
        {"ask, cancel", 0, false, mrCancelSlot, 0, 1, 0},
        {"ask, never allow", 0, false, mrNoSlot, 0, 1, 1},
        {"never allow", 1, false, mrYesSlot, 0, 0, 1},
        {"never allow, with Shift", 1, true, mrYesSlot, 1, 0, 1},
        {"always", 2, false, mrYesSlot, 1, 0, 2},
    };
    // Gives each pop-up a window name of its own, popped1 to popped6. A repeated name would let
    // the engine reuse the window opened by an earlier case instead of asking for a new one.
    int requests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++requests;
        // An earlier case may have left its new tab current, so each case starts again from the
        // opener in tab 0. The count taken next is also the index the new tab will get.
        window->SetCurrentTab(0);
        const int before = window->TabCount();
        module->Options.Browser_PopupNewPageMode = c.mode;
        shift = c.shiftHeld;
        answer = c.answer;
        messages.clear();
        bool ran = false;
        pageOf(window->Tab(0).Browser.get())
            ->runJavaScript(QStringLiteral("window.open('/page/popped', 'popped%1', 'width=300,height=200'); 1")
                                .arg(requests),
                            [&](const QVariant&) { ran = true; });
        ASSERT_TRUE(WaitUntil([&] { return ran; }));
        // Only a case that expects a tab can wait for one. The others have no event to wait for
        // and rely on the second script run below before they check that nothing was added.
        if (c.tabsAdded) {
            ASSERT_TRUE(WaitUntil([&] { return window->TabCount() == before + 1; }));
            EXPECT_TRUE(titled(before, "Page popped"));
        }
        // A second script run has passed every request of the first.
        bool again = false;
        pageOf(window->Tab(0).Browser.get())->runJavaScript("2", [&](const QVariant&) { again = true; });
        WaitUntil([&] { return again; });
        QApplication::processEvents();
        EXPECT_EQ(window->TabCount(), before + c.tabsAdded);
        EXPECT_EQ(messages.size(), c.questions);
        EXPECT_EQ(module->Options.Browser_PopupNewPageMode, c.modeAfter);
    }

    // While its page still loads a pop-up is refused, whatever the mode.
    module->Options.Browser_PopupNewPageMode = 2;
    // Shift has to be up here: the panel tests it before it tests for loading, so a held key would
    // open the tab after all.
    shift = false;
    const int before = window->TabCount();
    window->AddTab(server->Url("/slow-page"), false);
    const int slow = before;
    // The title arrives while the server still holds the rest of the page back, which gives a view
    // that can run script and is still loading.
    ASSERT_TRUE(WaitUntil([&] { return window->Tab(slow).Browser->LocationName() == "Slow"; }));
    ASSERT_TRUE(window->Tab(slow).Browser->Loading());
    bool ran = false;
    pageOf(window->Tab(slow).Browser.get())
        ->runJavaScript("window.open('/page/refused', 'r', 'width=300,height=200'); 1", [&](const QVariant&) { ran = true; });
    ASSERT_TRUE(WaitUntil([&] { return ran; }));
    // A separate process asks for the release address, so no tab has to navigate away to let the
    // slow page finish.
    QProcess release;
    release.start("/usr/bin/python3", {"-c", "import urllib.request,sys; urllib.request.urlopen(sys.argv[1]).read()",
                                       server->Url("/release")});
    ASSERT_TRUE(release.waitForFinished(30000));
    ASSERT_TRUE(loaded(slow));
    EXPECT_EQ(window->TabCount(), before + 1);
    // The count shows that no tab was added; the log shows in addition that the refused address
    // was not requested in an existing tab either.
    EXPECT_FALSE(serverLog().contains("/page/refused"));
}

TEST_F(BrowserEngineTest, APopupShownInItsOwnTabIsTreatedAsThePagesOwnLink)
{
    // "Never allow" shows a page's pop-up in the page's own tab: files, data
    // and script never load there (a question to launch a file is cancelled),
    // a web address does.
    module->Options.Browser_PopupNewPageMode = 1;
    shift = false;
    answer = mrCancelSlot;
    window->Navigate(server->Url("/page/opener"));
    ASSERT_TRUE(titled(0, "Page opener"));
    const QString opener = window->Tab(0).Browser->LocationURL();
    const int tabs = window->TabCount();
    // The targets are placed between single quotes in the scripts below, so the quotes inside them
    // have to be double. The void 0 makes the script address yield no value, which leaves the
    // title as the only thing it could change.
    const char* targets[] = {"file:///etc/hostname", "data:text/html,<title>Injected</title>",
                             "javascript:document.title=\"Injected\";void 0"};
    // window.open without a size asks for a tab, as a link's own target does.
    const char* ways[] = {"window.open('%1'); 1",
                          "var a = document.createElement('a'); a.href = '%1'; a.target = '_blank'; "
                          "document.body.appendChild(a); a.click(); 1"};
    for (const char* target : targets) {
        for (const char* way : ways) {
            SCOPED_TRACE(std::string(target) + " / " + way);
            bool ran = false;
            pageOf(window->Tab(0).Browser.get())
                ->runJavaScript(QString::fromLatin1(way).arg(QString::fromLatin1(target)),
                                [&](const QVariant&) { ran = true; });
            ASSERT_TRUE(WaitUntil([&] { return ran; }));
            // Whatever the request would have loaded has had its time.
            WaitUntil([] { return false; }, 400);
            // Address, title and tab count are checked together because each target would show
            // differently: the file by its address, the data page by address or title, and the
            // script by the title alone.
            EXPECT_EQ(window->Tab(0).Browser->LocationURL(), opener);
            EXPECT_EQ(window->Tab(0).Browser->LocationName(), QStringLiteral("Page opener"));
            EXPECT_EQ(window->TabCount(), tabs);
        }
    }
    bool ran = false;
    // The counterpart of the six refusals: a web address opened in the same way does load in tab
    // 0, so the checks above do not pass merely because nothing is ever opened.
    pageOf(window->Tab(0).Browser.get())
        ->runJavaScript("window.open('/page/popped'); 1", [&](const QVariant&) { ran = true; });
    ASSERT_TRUE(WaitUntil([&] { return ran; }));
    EXPECT_TRUE(titled(0, "Page popped")) << window->Tab(0).Browser->LocationURL().toStdString();
    EXPECT_EQ(window->TabCount(), tabs);
}

TEST_F(BrowserEngineTest, AddressesUpTo2500CharactersAreNavigatedAndLongerOnesRefused)
{
    const QString base = server->Url("/long/");
    // Pads the address to exactly 2500 characters. With a five-digit port the base has 28
    // characters, so 2472 letters follow here and 2473 in the longer one. The different filler
    // letters tell the two requests apart in the log.
    const QString fits = base + QString(2500 - base.size(), u'a');
    const QString tooLong = base + QString(2501 - base.size(), u'b');
    window->Navigate(fits);
    ASSERT_TRUE(titled(0, "long"));
    EXPECT_EQ(window->Tab(0).Browser->LocationURL(), fits);
    window->Navigate(tooLong);
    const QStringList log = serverLog();
    EXPECT_TRUE(log.contains(fits.mid(fits.indexOf("/long/"))));
    for (const QString& path : log)
        EXPECT_FALSE(path.contains("bbbb")) << path.left(40).toStdString();
}

TEST_F(BrowserEngineTest, ADownloadIsSavedWhereTheDialogSaysAndNeverRun)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.path() + "/saved tool.sh";
    QStringList asked;
    // Takes the place of the file dialog and records the suggested name, so the test can check
    // that it was asked once and with which name. It refers to locals of this test, so it is
    // cleared at the end.
    BrowserSaveDialog = [&](const QString& Suggested) {
        asked << Suggested;
        return target;
    };
    window->Navigate(server->Url("/page/downloads"));
    ASSERT_TRUE(titled(0, "Page downloads"));
    window->Navigate(server->Url("/attachment"));
    // The name with ".download" added is the unfinished file, so the wait needs both some content
    // under the final name and no partial file beside it.
    EXPECT_TRUE(WaitUntil([&] { return QFileInfo(target).size() > 0 && !QFileInfo::exists(target + ".download"); }));
    ASSERT_TRUE(WaitUntil([&] { return QFile(target).open(QIODevice::ReadOnly) && QFile(target).size() >= 20; }));
    EXPECT_EQ(asked, QStringList{"tool.sh"});
    const QFileInfo saved(target);
    EXPECT_TRUE(saved.exists());
    EXPECT_FALSE(saved.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther | QFile::ExeUser));
    // The script would have left its marker had anything run it.
    EXPECT_FALSE(QFileInfo::exists(*home + "/ran-marker"));

    // A cancelled dialog downloads nothing.
    QFile::remove(target);
    // An empty name is what the real dialog returns when the user cancels it.
    BrowserSaveDialog = [&](const QString&) { return QString(); };
    window->Navigate(server->Url("/attachment"));
    // Called for its wait and not its result: when the log page has loaded, the attachment request
    // made before it has been dealt with.
    serverLog();
    EXPECT_FALSE(QFileInfo::exists(target));
    BrowserSaveDialog = nullptr;
}

TEST_F(BrowserEngineTest, ScreenshotOfTwoLoopbackTabs)
{
    window->AddTab(server->Url("/page/first"), false);
    window->AddTab(server->Url("/missing"), false);
    window->ActivateCurrentTab();
    window->show();
    ASSERT_TRUE(titled(0, "Page first"));
    ASSERT_TRUE(titled(1, "404 Not Found"));
    ASSERT_TRUE(WaitUntil([&] { return picture(0) == "icon"; }));
    // Closes the not-found tab, which is current because it was added last. The next tab added
    // therefore takes index 1 again.
    window->CloseCurrentTab();
    window->AddTab(server->Url("/page/second"), false);
    window->ActivateCurrentTab();
    ASSERT_TRUE(titled(1, "Page second"));
    ASSERT_TRUE(WaitUntil([&] { return picture(1) == "icon"; }));
    window->SetCurrentTab(0);
    window->ActivateCurrentTab();
    // Let the page paint.
    for (int i = 0; i < 20; ++i) {
        // Twenty rounds with a pause of 25 ms each give the engine at least half a second to draw
        // while events keep flowing.
        QApplication::processEvents();
        QThread::msleep(25);
    }
    ASSERT_EQ(window->TabItems().size(), 2);
    EXPECT_TRUE(window->TabItems()[0]->text().startsWith("Page first"));
    EXPECT_TRUE(window->TabItems()[1]->text().startsWith("Page second"));
    const QImage shot = window->grab().toImage();
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    ASSERT_TRUE(shot.save(ZT_BINARY_DIR "/screenshots/browser-window.png"));
    EXPECT_GT(shot.width(), 600);
}

// Enter in the address box of a window without a tab shows the page in a
// tab of its own, as the Go button does.
TEST_F(BrowserEngineTest, EnterInTheAddressBoxShowsThePage)
{
    // The window has to be shown, because isVisible() on the page's widget is true only when its
    // window is visible too.
    window->show();
    ASSERT_EQ(window->TabCount(), 0);
    window->UsersURL->setFocus();
    window->UsersURL->setEditText(server->Url("/page/typed"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the line edit inside the combo box, since that is the object whose key presses the
    // panel filters.
    QApplication::sendEvent(window->UsersURL->lineEdit(), &enter);
    ASSERT_TRUE(titled(0, "Page typed"));
    EXPECT_EQ(window->TabCount(), 1);
    EXPECT_EQ(window->CurrentTab(), 0);
    EXPECT_TRUE(window->CurrentBrowser()->Widget()->isVisible());
    EXPECT_EQ(window->CurrentBrowser()->Widget()->size(), window->PanelBrowserBody->size());
    EXPECT_EQ(window->windowTitle(), "Page typed - zt-Browser");
    ASSERT_EQ(window->TabItems().size(), 1);
    EXPECT_TRUE(window->TabItems()[0]->text().startsWith("Page typed"));
}

// The probe opens two pages in a window of its own process.
TEST(BrowserProbe, OpensTwoLoopbackPagesWithTheirIcons)
{
    TestTempDir probeHome;
    // The probe is a program of its own with an empty home, so neither settings nor cached icons
    // of this test program reach it.
    const ProgramResult result = RunProgram({"env", "ZENTAVO_HOME=" + probeHome.path(), "HOME=" + probeHome.path(),
                                             BROWSERPROBE, "open", server->Url("/page/one").toStdString(),
                                             server->Url("/page/two").toStdString()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const QString expected = QStringLiteral("TAB 1 TITLE Page one URL %1 SECURE 0 ICON 1\n"
                                            "TAB 2 TITLE Page two URL %2 SECURE 0 ICON 1\n"
                                            "CAPTION Page two - zt-Browser\n")
                                 .arg(server->Url("/page/one"), server->Url("/page/two"));
    EXPECT_EQ(QString::fromStdString(result.output), expected);
}

// https: refused with the certificate message while the authority is not
// trusted, shown as "Secure" once it is.
TEST(BrowserProbe, AnHttpsPageIsSecureOnlyWithAVerifiedCertificate)
{
    TestTempDir certificates;
    const QString folder = QString::fromStdString(certificates.path());
    ASSERT_TRUE(MakeTestCertificates(certificates.path()));
    TTestWebServer tls;
    ASSERT_TRUE(tls.Start({"--tls", folder + "/server.pem", folder + "/server.key"}));
    const std::string page = tls.Url("/page/secure", true).toStdString();

    // Both runs use the same server and the same address and differ only in the home folder. The
    // first home has no certificate store made for it, so the test's authority is unknown there.
    TestTempDir untrusted;
    const ProgramResult refused = RunProgram({"env", "ZENTAVO_HOME=" + untrusted.path(), "HOME=" + untrusted.path(),
                                              BROWSERPROBE, "open", page});
    EXPECT_TRUE(QString::fromStdString(refused.output).contains("SECURE 0")) << refused.output;
    EXPECT_FALSE(QString::fromStdString(refused.output).contains("TITLE Page secure")) << refused.output;

    TestTempDir trusted;
    // The store has to be complete before the probe starts, because it is read from the home
    // folder the probe is given.
    ASSERT_TRUE(TrustTestAuthority(QString::fromStdString(trusted.path()), folder + "/ca.pem"));
    const ProgramResult accepted = RunProgram({"env", "ZENTAVO_HOME=" + trusted.path(), "HOME=" + trusted.path(),
                                               BROWSERPROBE, "open", page});
    EXPECT_EQ(QString::fromStdString(accepted.output),
              QStringLiteral("TAB 1 TITLE Page secure URL %1 SECURE 1 ICON 1\nCAPTION Page secure - zt-Browser\n")
                  .arg(QString::fromStdString(page)))
        << accepted.output;
}

// In this process: the refused page says why on the status line.
TEST_F(BrowserEngineTest, ACertificateThatDoesNotVerifyRefusesThePage)
{
    TestTempDir certificates;
    const QString folder = QString::fromStdString(certificates.path());
    ASSERT_TRUE(MakeTestCertificates(certificates.path()));
    TTestWebServer tls;
    ASSERT_TRUE(tls.Start({"--tls", folder + "/server.pem", folder + "/server.key"}));
    window->Navigate(tls.Url("/page/secure", true));
    // Navigate on an empty window has already created tab 0, so it can be read at once. This
    // process's home was never given the test authority, which is what makes the refusal certain.
    ASSERT_TRUE(WaitUntil([&] { return window->Tab(0).CertificateRefused; }));
    EXPECT_TRUE(window->StatusBarCaption->text().contains("could not be verified")) << window->StatusBarCaption->text().toStdString();
    EXPECT_EQ(window->StatusBarCaption3->text(), "Normal");
    EXPECT_NE(window->Tab(0).Browser->LocationName(), "Page secure");
}

}  // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last: the display goes away only after the application that
    // draws on it.
    TXvfbDisplay display;
    UseTestDisplay(display);
    QTemporaryDir privateHome;
    // Both variables are set before the application, the engine and the web server start, so all
    // of them, and the child processes that inherit the environment, use the temporary folder
    // instead of the user's own.
    setenv("ZENTAVO_HOME", privateHome.path().toLocal8Bit().constData(), 1);
    setenv("HOME", privateHome.path().toLocal8Bit().constData(), 1);
    QString homeFolder = privateHome.path();
    home = &homeFolder;
    // Qt requires this attribute to be set before the application object is created, and its web
    // engine relies on the shared contexts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    PrepareWebEngineStart();
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    TTestWebServer web;
    // On failure the pointer stays null and the fixture reports it in SetUp.
    if (web.Start({"--marker", homeFolder + "/ran-marker"}))
        server = &web;
    ::testing::InitGoogleTest(&argc, argv);
    // The result is kept so that the database engine can be stopped before main returns it.
    const int result = RUN_ALL_TESTS();
    ruv::StopDatabaseEngine();
    return result;
}

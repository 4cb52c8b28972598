// The bookmarks window's own browser on the real web engine, under a private
// X display, against the tests' web server on 127.0.0.1: a click on a
// bookmark's address shows the page in the "Browser" record tab, the list
// counts the visit at once and the database file holds it. Its own main:
// the display and the engine's switches must be in place before the
// application exists.
#include "sections/vault/bookmarks/bookmarks_form_test_support.h"

#include "foundation/controls/tabset/tabset.h"
#include "foundation/launch/launch_switches.h"
#include "foundation/testsupport/python_reference.h"
#include "platform/webengine/qt_web_engine.h"
#include "sections/vault/browser/browser_engine_test_support.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

namespace {

TTestWebServer* server = nullptr;

using BookmarksBrowser = BookmarksWindowTest;

TEST_F(BookmarksBrowser, AClickOnTheAddressShowsThePageInTheBrowserTab)
{
    ASSERT_TRUE(server && server->Port() > 0);
    SetLaunchURLsInOwnBrowser(true);
    SetAskBeforeLaunchingURL(false);
    module_->Options.RememberLastBrowserTabs = false;
    InstallBrowserSection(*module_);
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const QString address = server->Url(QStringLiteral("/page/local"));
    bookmark(general, QStringLiteral("Local page"), [&](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", address);
        Row.SetAsInteger("flag3", 4);
    });
    window_->ShowCardView(false);
    show(general);
    ASSERT_EQ(model().Count(), 1);
    QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {},
                      window_->List->visualRect(model().index(0, kBookmarkUrlColumn)).center());
    TBrowserForm& browser = *window_->Browser();
    ASSERT_TRUE(WaitUntil([&] {
        return browser.TabCount() == 1 && browser.Tab(0).Browser && !browser.Tab(0).Busy &&
               browser.Tab(0).Browser->LocationName() == QStringLiteral("Page local");
    })) << browser.TabCount();
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 3);
    EXPECT_TRUE(browser.isVisible());
    EXPECT_EQ(BrowserOf(*module_)->WindowCount(), 0);
    EXPECT_EQ(model().EntryAt(0)->Flag3, 5);
    EXPECT_EQ(model().index(0, 10).data().toString(), QStringLiteral("5"));
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/bookmarks-browser-tab.png")));

    delete window_;
    window_ = nullptr;
    module_->CloseDatabase();
    const ProgramResult stored =
        RunProgram({ZT_ZTSQL, "-c", "SELECT 'visits', flag3 FROM Bookmarks WHERE LastVisit IS NOT NULL", file_});
    ASSERT_EQ(stored.exitCode, 0) << stored.output << " in " << file_;
    EXPECT_TRUE(QString::fromStdString(stored.output).contains(QRegularExpression(QStringLiteral("visits\\s*\\|?\\s*5\\b"))))
        << stored.output;
}

}  // namespace

int main(int argc, char** argv)
{
    TXvfbDisplay display;
    UseTestDisplay(display);
    QTemporaryDir privateHome;
    setenv("HOME", privateHome.path().toLocal8Bit().constData(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    PrepareWebEngineStart();
    TTestWebServer web;
    if (web.Start())
        server = &web;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The bookmarks window's own browser on the real web engine, under a private
// X display, against the tests' web server on 127.0.0.1: a click on a
// bookmark's address shows the page in the "Browser" record tab, the list
// counts the visit at once and the database file holds it. Its own main:
// the display and the engine's switches must be in place before the
// application exists.
#include "sections/vault/bookmarks/bookmark_editor_test_support.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "sections/vault/browser/browser_win_form.h"

#include "foundation/controls/tabset/tabset.h"
#include "foundation/launch/launch_switches.h"
#include "testing/support/python_reference.h"
#include "platform/webengine/qt_web_engine.h"
#include "sections/vault/browser/browser_engine_test_support.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTreeView>

namespace {

// Stays null when the server could not be started, which is why the tests assert on it first. It
// points at a local object of main that lives until all tests have run.
TTestWebServer* server = nullptr;

using BookmarksBrowser = BookmarksWindowTest;

TEST_F(BookmarksBrowser, AClickOnTheAddressShowsThePageInTheBrowserTab)
{
    ASSERT_TRUE(server && server->Port() > 0);
    SetLaunchURLsInOwnBrowser(true);
    // With the question switched on, the click would wait for an answer that nobody gives.
    SetAskBeforeLaunchingURL(false);
    // No tabs of an earlier session are opened, so a tab count of 1 can mean nothing but the
    // clicked page.
    module_->Options.RememberLastBrowserTabs = false;
    // Has to come before open(): the window's constructor looks for the browser section and
    // registers its own browser there if it finds one.
    InstallBrowserSection(*module_);
    open();
    const int general = module_->DatabaseState.LastBookmarkFolderId;
    const QString address = server->Url(QStringLiteral("/page/local"));
    // The visit count starts at 4, so the 5 expected after the click can be neither a default nor
    // a count begun anew.
    bookmark(general, QStringLiteral("Local page"), [&](TVelmDBTable& Row) {
        Row.SetAsWideString("URL", address);
        Row.SetAsInteger("flag3", 4);
    });
    window_->ShowCardView(false);
    show(general);
    ASSERT_EQ(model().Count(), 1);
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // tree view itself.
    QTest::mouseClick(window_->List->viewport(), Qt::LeftButton, {},
                      window_->List->visualRect(model().index(0, kBookmarkUrlColumn)).center());
    TBrowserForm& browser = *window_->Browser();
    // Loading is asynchronous. The tab must exist, have its engine, be idle and show the server's
    // title, so an empty tab that is already idle does not pass.
    ASSERT_TRUE(WaitUntil([&] {
        return browser.TabCount() == 1 && browser.Tab(0).Browser && !browser.Tab(0).Busy &&
               browser.Tab(0).Browser->LocationName() == QStringLiteral("Page local");
    })) << browser.TabCount();
    EXPECT_EQ(window_->RecordTabs->TabIndex(), 3);
    EXPECT_TRUE(browser.isVisible());
    // The page must open in this window's tab, with no separate browser window beside it.
    EXPECT_EQ(BrowserOf(*module_)->WindowCount(), 0);
    // Checked in the loaded entry and in the cell's text, with no reload of the list in between.
    EXPECT_EQ(model().EntryAt(0)->Flag3, 5);
    EXPECT_EQ(model().index(0, 10).data().toString(), QStringLiteral("5"));
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(window_->grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/bookmarks-browser-tab.png")));

    // The window goes before the database is closed, and the database is closed before ztsql reads
    // the file, so the row below comes from the file and not from anything still in memory. The
    // pointer is cleared so that the fixture holds no deleted window.
    delete window_;
    window_ = nullptr;
    module_->CloseDatabase();
    // The constant 'visits' marks the row, so the pattern finds the number whether or not a bar
    // separates the columns. The condition on LastVisit makes the check fail as well when the
    // visit's date was not stored.
    const ProgramResult stored =
        RunProgram({ZT_ZTSQL, "-c", "SELECT 'visits', flag3 FROM Bookmarks WHERE LastVisit IS NOT NULL", file_});
    ASSERT_EQ(stored.exitCode, 0) << stored.output << " in " << file_;
    EXPECT_TRUE(QString::fromStdString(stored.output).contains(QRegularExpression(QStringLiteral("visits\\s*\\|?\\s*5\\b"))))
        << stored.output;
}

using BookmarksFromBrowser = BookmarkEditorTest;

TEST_F(BookmarksFromBrowser, AddBookmarkTakesTheStandAloneBrowsersPageAndItsPicture)
{
    ASSERT_TRUE(server && server->Port() > 0);
    module_->Options.RememberLastBrowserTabs = false;
    InstallBrowserSection(*module_);
    InstallBookmarkServices(*module_);
    module_->CurrentBookmarkFolderId = general_;
    TBrowserWinForm* window = BrowserOf(*module_)->NewWindow();
    window->resize(900, 700);
    const QString address = server->Url(QStringLiteral("/page/marked"));
    window->Navigate(address);
    ASSERT_TRUE(WaitUntil([&] {
        return window->TabCount() == 1 && window->Tab(0).Browser && !window->Tab(0).Busy &&
               window->Tab(0).Browser->LocationName() == QStringLiteral("Page marked");
    }));
    // The title can be known before the page is drawn; the pause gives the engine time to paint,
    // as the picture is later checked for its colours.
    QTest::qWait(300);
    // Brings the commands' state up to date with the new browser window before the action is asked
    // whether it is enabled.
    module_->UpdateItemCommands();
    QAction* add = module_->Action(QStringLiteral("actAddBookmark"));
    ASSERT_TRUE(add && add->isEnabled());

    // 1: captured without asking.
    module_->Options.GetBrowserImagefromWindowType = 1;
    {
        // Collects the texts of the questions while it is in scope, so an empty list afterwards
        // proves that none was asked.
        TBookmarkMessages messages;
        add->trigger();
        QApplication::processEvents();
        ASSERT_EQ(OpenBookmarkEditors().size(), 1);
        TURLForm* editor = OpenBookmarkEditors().back();
        EXPECT_TRUE(messages.Texts.empty());
        EXPECT_EQ(editor->edURL->text(), address);
        EXPECT_EQ(editor->edTitle->text(), QStringLiteral("Page marked"));
        EXPECT_EQ(editor->seVisits->value(), 1);
        EXPECT_EQ(editor->FolderId(), general_);
        ASSERT_FALSE(editor->ThumbnailBytes().isEmpty());
        const QString jpeg = dir_.path() + QStringLiteral("/captured.jpg");
        QFile out(jpeg);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(editor->ThumbnailBytes());
        out.close();
        QProcess python;
        // Counts the different colours with another program's decoder. A blank capture would have
        // one colour, so more than one shows that the page was really drawn.
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import sys\nfrom PIL import Image\nm=Image.open(sys.argv[1]).convert('RGB')\n"
                                     "print(len(set(m.getdata())))"),
                      jpeg});
        python.waitForFinished(30000);
        EXPECT_GT(python.readAllStandardOutput().trimmed().toInt(), 1);
        // The capture passes through a file, which must be gone once the editor holds the bytes.
        EXPECT_FALSE(QFileInfo::exists(CaptureFileName()));
        ASSERT_TRUE(editor->SaveBookmark());
    }
    // 3 with "&No Thumbnail" and the tick: 2 from now on, never asked again.
    module_->Options.GetBrowserImagefromWindowType = 3;
    {
        TBookmarkMessages messages;
        // Default is the answer given to the question, and TickDontShow sets the tick with it.
        // Together they turn the option from 3 to 2.
        messages.Default = mrNoSlot;
        messages.TickDontShow = true;
        add->trigger();
        QApplication::processEvents();
        EXPECT_EQ(messages.Texts, std::vector<QString>{QStringLiteral("Do you want to capture a thumbnail image of the web page?")});
        EXPECT_EQ(module_->Options.GetBrowserImagefromWindowType, 2);
        ASSERT_EQ(OpenBookmarkEditors().size(), 1);
        EXPECT_TRUE(OpenBookmarkEditors().back()->ThumbnailBytes().isEmpty());
        // Marked as unchanged so that closing the editor does not ask about saving.
        OpenBookmarkEditors().back()->SetModified(false);
        OpenBookmarkEditors().back()->close();
        QApplication::processEvents();
        // Emptied so that the next check speaks of the second trigger alone.
        messages.Texts.clear();
        add->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(messages.Texts.empty());
        ASSERT_EQ(OpenBookmarkEditors().size(), 1);
        EXPECT_TRUE(OpenBookmarkEditors().back()->ThumbnailBytes().isEmpty());
        EXPECT_EQ(OpenBookmarkEditors().back()->edURL->text(), address);
    }
    window->close();
    QApplication::processEvents();
}

}  // namespace

// The order matters: the display and the private home come before the application, and so does the
// shared OpenGL attribute, which Qt reads while the application is constructed. The locals are
// destroyed in reverse, so the display outlasts the application. If the web server does not start,
// the tests fail at their first assertion instead of using a null pointer.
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

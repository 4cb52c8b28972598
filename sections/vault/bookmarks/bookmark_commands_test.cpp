// The bookmarks window's commands: deleting (the two texts and the
// ask-before-deleting switch), moving in one transaction, the paste with
// its defaults and the last new bookmark selected, the copy, opening 20 in
// new tabs (hidden for 21), the rights in the update rules, dropped links,
// and the status check against the tests' web server: every status
// stored with the moment of its attempt, and a check of slow addresses
// that leaves the window answering and stops on Escape.
#include "sections/vault/bookmarks/bookmark_editor_test_support.h"

#include "foundation/launch/launch_switches.h"
#include "platform/webengine/fake_web_engine.h"
#include "sections/vault/bookmarks/bookmark_services.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"

#include <QAction>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Runs the window's commands on a test database, through their actions or by direct call, and
// compares the list, the stored rows and the messages. Bookmarks are added behind the window's
// back, so a test calls reload before it selects them. After a change of selection or rights it
// calls UpdateFrameActions, because an action keeps its last state and a disabled one does not
// fire. TBookmarkMessages takes the place of the dialogs, recording each text and answering with
// Default. The status tests ask a local server and wait for its answers.
class BookmarkCommands : public BookmarkEditorTest {
protected:
    // The base class goes first because the folder and the window need its database. The second
    // folder is made before the window opens, so it is there when the window is filled.
    void SetUp() override
    {
        BookmarkEditorTest::SetUp();
        other_ = folder("Other");
        open();
        show(general_);
    }
    // A Folder of 0 means general_. The id of the new row is returned, for looking up stored
    // values later.
    int add(const QString& Title, const QString& URL, int Folder = 0)
    {
        return bookmark(Folder ? Folder : general_, Title,
                        [&](TVelmDBTable& Row) { Row.SetAsWideString("URL", URL); });
    }
    void reload()
    {
        show(general_);
        window_->UpdateFrameActions();
    }
    // rows(3) gives 0, 1, 2. These are positions in the list, as selectRows takes them, not ids.
    std::vector<int> rows(int Count)
    {
        std::vector<int> all;
        for (int row = 0; row < Count; ++row)
            all.push_back(row);
        return all;
    }
    int other_ = 0;
};

// Goes through the three outcomes in turn: a refused question leaves all four rows, a confirmed
// one for three rows leaves one, and with the question switched off the last row goes without a
// new message.
TEST_F(BookmarkCommands, DeleteAsksWithTheCountOrNotAtAll)
{
    for (int n = 0; n < 4; ++n)
        add(QStringLiteral("Site %1").arg(n), QStringLiteral("http://site%1.example.com").arg(n));
    reload();
    ASSERT_EQ(model().Count(), 4);
    TBookmarkMessages messages;
    messages.Default = mrNoSlot;
    selectRows({0});
    window_->UpdateFrameActions();
    window_->actDeleteBookmark->trigger();
    EXPECT_EQ(messages.Texts.back(), "Are you sure you want to delete the selected URL? Once deleted, you will not be "
                                     "able to retrieve the data.");
    EXPECT_EQ(rowCount(), 4);
    messages.Default = mrYesSlot;
    selectRows({0, 1, 2});
    window_->UpdateFrameActions();
    window_->actDeleteBookmark->trigger();
    EXPECT_EQ(messages.Texts.back(), "Are you sure you want to delete all the 3 selected URLs? Once deleted, you will "
                                     "not be able to retrieve these URLs.");
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(model().Count(), 1);
    // The switch off: at once.
    module_->Options.ConfirmDeleteItem = false;
    const size_t asked = messages.Texts.size();
    selectRows({0});
    window_->UpdateFrameActions();
    window_->actDeleteBookmark->trigger();
    EXPECT_EQ(messages.Texts.size(), asked);
    EXPECT_EQ(rowCount(), 0);
}

TEST_F(BookmarkCommands, MoveAndTheDestinationFolder)
{
    const int a = add(QStringLiteral("A"), QStringLiteral("http://a.example.com"));
    const int b = add(QStringLiteral("B"), QStringLiteral("http://b.example.com"));
    add(QStringLiteral("C"), QStringLiteral("http://c.example.com"));
    reload();
    selectRows({0, 1});
    window_->UpdateFrameActions();
    // Sets the answer of the folder choice in advance. With -1, a cancelled choice, the bookmark
    // must stay where it was.
    chooseFolder(-1);
    window_->actMoveBookmarks->trigger();
    EXPECT_EQ(storedInt(a, "FolderId"), general_);
    chooseFolder(other_);
    // With this option the window follows the bookmarks, so the two rows counted at the end are A
    // and B in the other folder, not the C left behind.
    module_->Options.FocuseDestinationFolderAfterDD = true;
    window_->actMoveBookmarks->trigger();
    QApplication::processEvents();
    EXPECT_EQ(storedInt(a, "FolderId"), other_);
    EXPECT_EQ(storedInt(b, "FolderId"), other_);
    EXPECT_EQ(window_->NavTree->FocusedNode()->Data()->Id, other_);
    EXPECT_EQ(model().Count(), 2);
}

TEST_F(BookmarkCommands, PasteAddsTheAddressLinesWithTheirDefaults)
{
    TBookmarkMessages messages;
    window_->UpdateFrameActions();
    // A host name without a scheme is not taken as an address and gives the same message as empty
    // text.
    window_->PasteUrlsText(QStringLiteral("www.example.com"));
    EXPECT_EQ(messages.Texts.back(), "There is no usable text on the clipboard.");
    window_->PasteUrlsText(QString());
    EXPECT_EQ(messages.Texts.back(), "There is no usable text on the clipboard.");
    EXPECT_EQ(rowCount(), 0);
    // The text mixes several cases: two addresses on one line, both kinds of line end, a line
    // without an address, and an address followed by a tab and more text. Three rows result, and
    // the tab and what follows stay part of the third address.
    QApplication::clipboard()->setText(
        QStringLiteral("http://www.first.example.com/a  https://second.example.org/\r\nnot a line\n"
                       "http://third.example.net/x\ty"));
    window_->actPastePlainURLs->trigger();
    QApplication::processEvents();
    ASSERT_EQ(rowCount(), 3);
    const int last = module_->LastAddedBookmarkId;
    EXPECT_EQ(window_->CurrentItemId(), last);
    EXPECT_EQ(stored(last, "URL"), "http://third.example.net/x\ty");
    EXPECT_EQ(model().Count(), 3);
    const QModelIndex current = window_->List->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(model().EntryAt(current.row())->Id, last);
    const struct {
        const char* url;
        const char* title;
    } expected[] = {{"http://www.first.example.com/a", "First"},
                    {"https://second.example.org/", "Example"},
                    {"http://third.example.net/x\ty", "Example"}};
    for (const auto& each : expected) {
        // The paste notes only the id of its last row, so each row is found by its address. Locate
        // leaves the table on that row, and the checks below read it from there.
        ASSERT_TRUE(module_->Bookmarks->Locate("URL", TVariant::FromWideString(QString::fromLatin1(each.url).toStdU16String())));
        const TVelmDBTable& row = *module_->Bookmarks;
        EXPECT_EQ(row.GetAsWideString("Title"), QString::fromLatin1(each.title)) << each.url;
        EXPECT_EQ(row.GetAsInteger("FolderId"), general_);
        EXPECT_EQ(row.GetAsInteger("flag1"), 0);
        EXPECT_EQ(row.GetAsInteger("flag2"), 1);
        EXPECT_EQ(row.GetAsInteger("flag3"), 0);
        EXPECT_EQ(row.GetAsInteger("flag4"), 0);
        EXPECT_EQ(row.GetAsInteger("flag5"), 0);
        EXPECT_EQ(row.GetAsInteger("Status"), 0);
        EXPECT_EQ(row.GetAsInteger("Imageformat"), 0);
        EXPECT_DOUBLE_EQ(row.GetAsDateTime("SubmitDate"), BookmarkTestDay());
        EXPECT_DOUBLE_EQ(row.GetAsDateTime("CreationDate"), BookmarkTestDay());
        EXPECT_FALSE(row.GetAsWideString("EntryID").isEmpty());
    }
    // Copy gives the addresses back, one a line.
    selectRows({0, 1, 2});
    window_->UpdateFrameActions();
    window_->actCopyPlainURLs->trigger();
    // Three parts mean two line breaks, so none may follow the last address.
    EXPECT_EQ(QApplication::clipboard()->text().split(QStringLiteral("\r\n")).size(), 3)
        << QApplication::clipboard()->text().toStdString();
}

TEST_F(BookmarkCommands, RightsInTheUpdateRulesAndWhenTheyRun)
{
    add(QStringLiteral("A"), QStringLiteral("http://a.example.com"));
    add(QStringLiteral("B"), QStringLiteral("http://b.example.com"));
    reload();
    selectRows({0, 1});
    restrictTo({kAccessBookmarks});
    window_->UpdateFrameActions();
    for (QAction* action : {window_->actAddBookmark, window_->actDeleteBookmark, window_->actMoveBookmarks,
                            window_->actPastePlainURLs, window_->actCheckStatus, window_->actCreateLinkTo})
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
    // Copying writes nothing to the table, so it needs a selection but no right.
    EXPECT_TRUE(window_->actCopyPlainURLs->isEnabled());
    TBookmarkMessages messages;
    // With the question switched off no dialog can be what stops the deletion. The methods are
    // called directly, past the disabled actions, so the two remaining rows show that the methods
    // test the rights themselves.
    module_->Options.ConfirmDeleteItem = false;
    window_->DeleteBookmarks();
    window_->PasteUrlsText(QStringLiteral("http://x.example.com"));
    EXPECT_EQ(rowCount(), 2);
    // Each call replaces the rights set before, so first deleting is allowed without moving, and
    // below moving without deleting.
    restrictTo({kAccessBookmarks, kDeleteBookmarks});
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->actDeleteBookmark->isEnabled());
    EXPECT_FALSE(window_->actMoveBookmarks->isEnabled());
    restrictTo({kAccessBookmarks, kEditBookmarks, kAddBookmarks});
    window_->UpdateFrameActions();
    EXPECT_TRUE(window_->actMoveBookmarks->isEnabled());
    EXPECT_TRUE(window_->actCheckStatus->isEnabled());
    EXPECT_TRUE(window_->actPastePlainURLs->isEnabled());
    EXPECT_FALSE(window_->actDeleteBookmark->isEnabled());
}

TEST_F(BookmarkCommands, OpenTwentyInNewTabsAndHideForTwentyOne)
{
    // The fake engine stands in for a real one. The engine and the launch switch outlive the
    // window, so both are set back at the end.
    TFakeWebEngine engine;
    SetBrowserEngine(&engine);
    const bool own = LaunchURLsInOwnBrowser();
    SetLaunchURLsInOwnBrowser(true);
    for (int n = 0; n < 21; ++n)
        add(QStringLiteral("Tab %1").arg(n, 2, 10, QLatin1Char('0')),
            QStringLiteral("http://127.0.0.1:9/tab%1").arg(n));
    reload();
    ASSERT_EQ(model().Count(), 21);
    // The selections try the limits from outside and inside: 21 is one too many, a single row is
    // one too few, and 20 is the most allowed.
    selectRows(rows(21));
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actOpenAllInBrowser->isVisible());
    selectRows({0});
    window_->UpdateFrameActions();
    EXPECT_FALSE(window_->actOpenAllInBrowser->isVisible());
    selectRows(rows(20));
    window_->UpdateFrameActions();
    ASSERT_TRUE(window_->actOpenAllInBrowser->isVisible());
    // The browser may have tabs already, so the difference is compared and not the total.
    const int before = window_->Browser()->TabCount();
    window_->actOpenAllInBrowser->trigger();
    QApplication::processEvents();
    EXPECT_EQ(window_->Browser()->TabCount() - before, 20);
    // The sum runs over all 21 rows and must be 20, so the row left out has no visit. It is taken
    // from the list's entries and again from the table, because OpenAllInBrowser updates the two
    // separately.
    int visits = 0;
    for (int row = 0; row < model().Count(); ++row)
        visits += model().EntryAt(row)->Flag3;
    EXPECT_EQ(visits, 20);
    int stored = 0;
    for (int row = 0; row < 21; ++row)
        stored += storedInt(model().EntryAt(row)->Id, "flag3");
    EXPECT_EQ(stored, 20);
    SetLaunchURLsInOwnBrowser(own);
    SetBrowserEngine(nullptr);
}

TEST_F(BookmarkCommands, ADroppedLinkOpensTheEditor)
{
    TBookmarkMessages messages;
    InstallBookmarkServices(*module_);
    window_->DropLink(QStringLiteral("http://dropped.example.com/page"), QStringLiteral("Dropped page"));
    // No editor is open yet because DropLink leaves the work to a timer of zero length, which
    // fires once events are processed below.
    EXPECT_TRUE(OpenBookmarkEditors().isEmpty());
    QApplication::processEvents();
    ASSERT_EQ(OpenBookmarkEditors().size(), 1);
    TURLForm* editor = OpenBookmarkEditors().front();
    EXPECT_EQ(editor->edURL->text(), "http://dropped.example.com/page");
    EXPECT_EQ(editor->edTitle->text(), "Dropped page");
    // A dropped link starts with one visit, unlike a pasted one, which starts with none.
    EXPECT_EQ(editor->seVisits->value(), 1);
    EXPECT_EQ(editor->FolderId(), general_);
    EXPECT_TRUE(messages.Texts.empty());  // kind 0 never asks about a thumbnail
}

TEST_F(BookmarkCommands, StatusCheckStoresEveryAnswerAndItsMoment)
{
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    // Each address has the status that must be stored. The redirect counts as the 200 it leads to
    // and a closed port as 0. The last address has no scheme, so it gets its 404 only if checkNext
    // puts http in front.
    const struct {
        QString url;
        int status;
    } cases[] = {{server.Url("/status/200"), 200},
                 {server.Url("/status/302"), 200},
                 {server.Url("/status/404"), 404},
                 {server.Url("/status/500"), 500},
                 {server.Url("/slow/300"), 200},
                 {QStringLiteral("http://127.0.0.1:1/closed"), 0},
                 {QStringLiteral("127.0.0.1:%1/status/404").arg(server.Port()), 404}};
    std::vector<int> ids;
    for (const auto& each : cases)
        ids.push_back(add(each.url, each.url));
    reload();
    selectRows(rows(int(ids.size())));
    window_->UpdateFrameActions();
    std::map<int, int> answers;
    window_->OnStatusChecked = [&](int Id, int Status) { answers[Id] = Status; };
    // An eighth of a day is three hours, so LastCheck can be told from a date without a time.
    SetTestClock(BookmarkTestDay() + 0.125);
    window_->actCheckStatus->trigger();
    ASSERT_TRUE(WaitUntil([&] { return !window_->StatusCheckRunning(); }));
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(answers[ids[i]], cases[i].status) << cases[i].url.toStdString();
        EXPECT_EQ(storedInt(ids[i], "Status"), cases[i].status) << cases[i].url.toStdString();
        // storedInt has just put the table on this bookmark, so LastCheck is read from the same
        // row.
        EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("LastCheck"), BookmarkTestDay() + 0.125);
        EXPECT_EQ(stored(ids[i], "URL"), cases[i].url);
    }
}

TEST_F(BookmarkCommands, ASlowCheckLeavesTheWindowAnsweringAndStopsOnEscape)
{
    TBookmarkTestServer server;
    ASSERT_TRUE(server.Start());
    std::vector<int> ids;
    // The first address answers soon, while the other two are slow enough for the second to be
    // still waiting when Escape comes.
    for (int n = 0; n < 3; ++n)
        ids.push_back(add(QStringLiteral("Slow %1").arg(n), server.Url(QStringLiteral("/slow/%1").arg(n == 0 ? 200 : 3000))));
    reload();
    selectRows({0, 1, 2});
    window_->UpdateFrameActions();
    int ticks = 0;
    // The timer needs the event loop, so ticks that keep rising while the second address is
    // awaited show that the check does not block the window.
    QTimer timer(window_);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    std::vector<QString> captions;
    window_->OnStatusChecked = [&](int, int) { captions.push_back(window_->StatusBarCaption()->text()); };
    window_->actCheckStatus->trigger();
    EXPECT_TRUE(window_->StatusCheckRunning());
    EXPECT_EQ(window_->StatusBarCaption()->text(), "Checking 1 of 3");
    ASSERT_TRUE(WaitUntil([&] { return window_->StatusBarCaption()->text() == "Checking 2 of 3"; }));
    const int ticksAtSecond = ticks;
    QApplication::processEvents();
    QTest::qWait(200);
    EXPECT_GT(ticks, ticksAtSecond);
    // The key is sent to the list, not to anything that belongs to the check; it gets to
    // StopStatusCheck through the filter on qApp.
    QTest::keyClick(window_->List, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(window_->StatusCheckRunning());
    EXPECT_EQ(storedInt(ids[0], "Status"), 200);
    EXPECT_EQ(storedInt(ids[1], "Status"), 0);
    // Read from the second bookmark, where storedInt has left the table. Its request was under way
    // but never answered, so no moment is stored.
    EXPECT_DOUBLE_EQ(module_->Bookmarks->GetAsDateTime("LastCheck"), 0);
    EXPECT_EQ(storedInt(ids[2], "Status"), 0);
    // Only the first address was reported; the cancelled one and the one still queued gave no
    // answer.
    EXPECT_EQ(captions.size(), 1u);
}

}  // namespace

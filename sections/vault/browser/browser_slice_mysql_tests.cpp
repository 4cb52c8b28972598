// The bookmark menus on the MariaDB server of the test fixture, its session
// reading double quotes as names (ANSI_QUOTES): the same items, sub-folders
// and visit count as on a local file, the folder ids as bound values.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/webengine/fake_web_engine.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Checks the bookmark menus against a MariaDB server. The fixture gives the module's session
// ANSI_QUOTES, marks an administrator as signed in, and installs the slice on a fake web engine.
// The test then adds folders and bookmarks through the data module, fills the menu and one
// submenu, and triggers an item. The followed link lands in the launched list, and the visit
// counts are read back with SQL through Server().
class BrowserMenusMySQL : public TdmMySQLTest {
protected:
    void SetUp() override
    {
        TdmMySQLTest::SetUp();
        // A skip or fatal failure in the base only returns from the base's own SetUp, so without
        // this check the lines below would go on to use the module.
        if (IsSkipped() || HasFatalFailure())
            return;
        TVelmDBQuery mode(module->Zentv.get());
        // CONCAT adds ANSI_QUOTES to the modes already set instead of replacing them, and SESSION
        // limits the change to this connection.
        mode.GetSQL()->SetText("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
        mode.ExecSQL();
        module->UserSignedIn = true;
        module->DatabaseOpen = true;
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Permissions = QByteArray(308, '\0');
        // Right p sits at byte 3 + p, so this loop sets bytes 4 to 116 and leaves the rest zero.
        for (int p = 1; p <= 113; ++p)
            module->CurrentUser.Permissions[3 + p] = 1;
        SetBrowserEngine(&engine);
        InstallBrowserSection(*module);
        module->LaunchLinkOutlet = [this](const QString& Link) { launched << Link; };
    }
    void TearDown() override
    {
        TdmMySQLTest::TearDown();
        SetBrowserEngine(nullptr);
    }
    void addBookmark(int folder, const QString& title, const QString& url)
    {
        TVelmDBTable& bookmarks = *module->Bookmarks;
        bookmarks.Append();
        bookmarks.SetAsInteger("FolderId", folder);
        bookmarks.SetAsWideString("Title", title);
        bookmarks.SetAsWideString("URL", url);
        bookmarks.SetAsInteger("flag3", 2);
        bookmarks.Post();
    }
    static QStringList texts(QMenu* menu)
    {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("|") : action->text());
        return list;
    }
    TFakeWebEngine engine;
    QStringList launched;
};

TEST_F(BrowserMenusMySQL, TheMenusListTheServersBookmarksAndAClickCountsTheVisit)
{
    const int top = module->AddFolder(0, 1100, {}, 0, 0, 0, QStringLiteral("URLs and Internet Bookmarks"));
    const int subA = module->AddFolder(top, 1101, {}, 0, 0, 0, QStringLiteral("Sub A"));
    module->AddFolder(top, 1101, {}, 0, 0, 0, QStringLiteral("Sub B"));
    // The titles sit on both sides of the 50 character limit: 51 characters are cut to 50 plus
    // dots, 50 stay whole, and an empty title shows the address.
    addBookmark(top, QString(51, u'b'), "http://127.0.0.1/long");
    addBookmark(top, QString(50, u'c'), "http://127.0.0.1/fifty");
    addBookmark(top, "", "http://127.0.0.1/untitled");
    addBookmark(subA, "In A", "http://127.0.0.1/a");

    QMenu menu("Zire Bookmarks");
    menu.setProperty("tag", 0);
    module->sbmGoToURLsPopup(&menu);
    EXPECT_EQ(texts(&menu),
              (QStringList{"Add a New Bookmark in Root Folder", "|", "http://127.0.0.1/untitled", QString(50, u'b') + "...",
                           QString(50, u'c'), "|", "Sub A", "Sub B", "|", "Cancel"}));
    QMenu* sub = menu.actions()[6]->menu();
    ASSERT_TRUE(sub);
    // The submenu is filled on this signal, so emitting it fills the menu without opening a popup.
    emit sub->aboutToShow();
    EXPECT_EQ(texts(sub), (QStringList{"Add a New Bookmark in Sub A", "|", "Sub A", "In A", "|", "|", "Cancel"}));

    menu.actions()[4]->trigger();
    EXPECT_EQ(launched, QStringList{"http://127.0.0.1/fifty"});
    // Each bookmark starts with flag3 at 2, so the clicked one must read 3 and the other still 2.
    EXPECT_EQ(Server().Value("SELECT flag3 FROM Bookmarks WHERE URL = 'http://127.0.0.1/fifty'"), "3");
    EXPECT_EQ(Server().Value("SELECT flag3 FROM Bookmarks WHERE URL = 'http://127.0.0.1/long'"), "2");
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

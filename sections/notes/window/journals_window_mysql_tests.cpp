// The journals window on the MariaDB test server (mariadb_test_server.h),
// as a user walks it: the top folder made once, a page added on 14 March
// 2031 with typed text, saved when left, moved to another day by a drop,
// and a drop whose second write the server side refuses, which leaves
// both rows as they were. Rows are read back with the mariadb client.
// Part of the notes window's MariaDB test program (its main is in
// notes_window_mysql_tests.cpp).
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "foundation/controls/edits/velm_edit.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/scoped_environment.h"
#include "platform/scheduler/date_navigator.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mariadb_test::Server;

TEST(JournalsWindowMySQL, APageIsAddedSavedAndMovedToAnotherDay)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());

    auto window = std::make_unique<TNotesAndJournalsForm>();
    module.SectionWindows[5] = window.get();
    window->SetJournalMode(true);
    window->resize(900, 700);
    window->show();
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 100"), "1");

    window->edDateFrom->setAsdate(EncodeDate(2031, 3, 14));
    window->GoToDate();
    TNavNode* node = window->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Trip"));
    ASSERT_NE(node, nullptr);
    const int page = node->Data()->Id;
    const std::string id = std::to_string(page);
    EXPECT_TRUE(window->DateNavigator()->Model().IsMarked(EncodeDate(2031, 3, 14)));
    window->GetEditor()->insertText(QStringLiteral("Train to the coast"));
    const int root = module.GetFolderIdByType(100);
    module.LoadAndSelectNodeById(window->vstNJTree, root);
    EXPECT_EQ(Server().Value("SELECT DATE(CreationDate) FROM Folders WHERE id = " + id), "2031-03-14");
    EXPECT_EQ(Server().Value("SELECT DATE(DiaryDate) FROM DiaryProperties WHERE DiaryId = " + id), "2031-03-14");
    EXPECT_EQ(Server().Value("SELECT LOCATE('Train to the coast', DocumentBody) > 0 FROM DiaryProperties WHERE DiaryId = " + id),
              "1");

    // Dropped on the 16th: both rows move.
    module.LoadAndSelectNodeById(window->vstNJTree, page);
    const QPoint sixteenth = window->DateNavigator()->Model().DayRectOf(EncodeDate(2031, 3, 16)).center();
    ASSERT_TRUE(window->DropOnJournalDate(window->vstNJTree, sixteenth));
    EXPECT_EQ(Server().Value("SELECT DATE(CreationDate) FROM Folders WHERE id = " + id), "2031-03-16");
    EXPECT_EQ(Server().Value("SELECT DATE(DiaryDate) FROM DiaryProperties WHERE DiaryId = " + id), "2031-03-16");
    EXPECT_TRUE(window->DateNavigator()->Model().IsMarked(EncodeDate(2031, 3, 16)));
    EXPECT_FALSE(window->DateNavigator()->Model().IsMarked(EncodeDate(2031, 3, 14)));

    // The diary row's write refused: the folder row's change is rolled back.
    QStringList told;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.windowTitle();
        return 1;
    });
    module.LoadAndSelectNodeById(window->vstNJTree, page);
    module.Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post DiaryProperties"; };
    const QPoint eighteenth = window->DateNavigator()->Model().DayRectOf(EncodeDate(2031, 3, 18)).center();
    EXPECT_FALSE(window->DropOnJournalDate(window->vstNJTree, eighteenth));
    module.Zentv->WriteFailureHook = nullptr;
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(Server().Value("SELECT DATE(CreationDate) FROM Folders WHERE id = " + id), "2031-03-16");
    EXPECT_EQ(Server().Value("SELECT DATE(DiaryDate) FROM DiaryProperties WHERE DiaryId = " + id), "2031-03-16");
    EXPECT_TRUE(window->DateNavigator()->Model().IsMarked(EncodeDate(2031, 3, 16)));

    ASSERT_TRUE(window->close());
    window.release();  // freed on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

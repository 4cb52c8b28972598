// The navigator trees on a MariaDB server (mariadb_test_server.h) holding
// the schema's MariaDB form: the same folders in three levels show to the
// same users as on a local file, and a level is read with its parent's id
// bound also while the session reads double quotes as identifiers
// (ANSI_QUOTES), where an id written between double quotes would be taken
// for a column name.
#include "app/datamodule/dm.h"

#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"

#include "app/navigator/navigator_drag.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using mariadb_test::Server;


// The same six folders are shown to three users in turn. Names are gathered into a set, so this
// test checks which folders appear and not their order.
TEST(TdmNavigatorMySQL, ShowsEachUserTheFoldersTheyMaySee)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    // The home directory is redirected before the module is constructed. As dir and environment
    // are declared ahead of module, they are destroyed after it, so the temporary directory
    // outlives the module that was pointed at it.
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    {
        // CONCAT keeps the modes the session already has and adds one. The setting is bound to the
        // session, so it has to go through the module's own connection, and it comes before the
        // first AddFolder so that the inserts run under it as well as the reads.
        TVelmDBQuery mode(module.Zentv.get());
        mode.GetSQL()->SetText("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
        mode.ExecSQL();
    }
    // Gives back the new folder's id, which the next call takes as its parent. Parent 0 makes a
    // top folder.
    const auto add = [&](int parent, int type, const char* name) {
        return module.AddFolder(parent, type, QString(), 0, 0, module.GetFolderTypeImageIndex(type),
                                QString::fromLatin1(name));
    };
    const int top = add(0, 300, "Tasks");
    const int a = add(top, 301, "A");
    const int a1 = add(a, 301, "A1");
    add(a1, 301, "A1a");
    const int b = add(top, 301, "B");
    add(b, 301, "B1");
    // A, A1, A1a, B and B1 make five; the top folder has type 300 and is not counted. The count is
    // asked of the server directly, not through the module.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 301"), "5");

    // Folders holds the ids given to the user. In the last case A alone is listed, yet A1 and A1a
    // appear with it, while B and its B1 stay out.
    struct {
        const char* Case;
        bool Administrator;
        int Permission;
        QList<int> Folders;
        std::set<QString> Shown;
    } cases[] = {
        {"administrator", true, 0, {}, {"Tasks", "A", "A1", "A1a", "B", "B1"}},
        {"tasks, no folders", false, 3, {}, {"Tasks"}},
        {"tasks, folder A", false, 3, {a}, {"Tasks", "A", "A1", "A1a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        // A fresh user for each case, so that no right or folder of the case before is carried
        // over.
        module.CurrentUser = TSignedInUser();
        module.CurrentUser.IsAdministrator = c.Administrator;
        module.CurrentUser.Status = c.Administrator ? 1 : 3;
        // Permission 3 sets element 6 of Permissions; 0 stands for a case that sets none.
        if (c.Permission)
            module.CurrentUser.Permissions[3 + c.Permission] = 1;
        module.CurrentUser.FolderList = c.Folders;
        module.UserSignedIn = true;
        // The user is complete before the tree is filled, since what the tree shows depends on it.
        TNavigatorTree tree(3, nullptr, &module);
        module.InitFolderTreeRoot(&tree, 300);
        std::set<QString> shown;
        // The callback returns false to keep the walk going to the end; true would stop it at that
        // node.
        WalkNavigatorNodes(tree, true, [&](TNavNode* node) {
            shown.insert(node->Data()->Name);
            return false;
        });
        EXPECT_EQ(shown, c.Shown);
    }
    EXPECT_EQ(module.Zentv->LastError, "");
}

// Folders dragged in a tasks tree, tasks dropped on a folder and planner
// events dropped on a year planner, on the server: what the mariadb client
// reads back after the tree was rebuilt.
TEST(TdmNavigatorMySQL, DropsReachTheServer)
{
    // This test writes its starting rows partly past the module, through the server client, then
    // performs drops through the module and reads the tables back with the client. The tree's own
    // idea of the result is therefore not what is compared.
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    module.CurrentUser.IsAdministrator = true;
    module.UserSignedIn = true;
    // With this option a drop also selects the folder dropped on, which the check of FocusedNode
    // after the tasks drop relies on.
    module.Options.FocuseDestinationFolderAfterDD = true;
    // AddFolder is given no order here, so the wanted one is written over the row afterwards. This
    // must happen before the tree is filled, because the nodes take their order from the rows.
    const auto add = [&](int parent, int type, const char* name, int order) {
        const int id = module.AddFolder(parent, type, QString(), 0, 0, module.GetFolderTypeImageIndex(type),
                                        QString::fromLatin1(name));
        Server().Sql("UPDATE Folders SET `order` = " + std::to_string(order) + " WHERE id = " + std::to_string(id));
        return id;
    };
    const int top = add(0, 300, "Tasks", 0);
    const int a = add(top, 301, "A", 1);
    const int b = add(top, 301, "B", 2);
    const int c = add(top, 301, "C", 3);
    const int a1 = add(a, 301, "A1", 1);
    const int a2 = add(a, 301, "A2", 2);
    // The rows go in behind the module's back, so B's counter is set to 2 by hand below to agree
    // with them.
    for (int i = 0; i < 2; ++i)
        Server().Sql("INSERT INTO TaskEvents (FolderId) VALUES (" + std::to_string(b) + ")");
    Server().Sql("UPDATE Folders SET NumOfItems = 2 WHERE id = " + std::to_string(b));

    TNavigatorTree tree(3, nullptr, &module);
    module.InitFolderTreeRoot(&tree, 300);
    // Nodes are looked up by id at each use instead of being held as pointers, as drops and
    // rebuilds change the tree in between.
    auto node = [&](int id) { return module.FindNodeById(&tree, id); };
    auto focus = [&](int id) {
        tree.selectionModel()->setCurrentIndex(tree.IndexOf(node(id)), QItemSelectionModel::ClearAndSelect);
    };
    // Plays a drag the way the view would: the drag-over handler decides first, and the drop
    // handler runs only if it accepted. accept starts as false, so a handler that leaves it alone
    // counts as a refusal.
    auto drop = [&](const TNavDragItems& items, int target, TNavDropMode mode) {
        bool accept = false;
        module.vstPlannersTreeDragOver(&tree, items, mode, node(target), accept);
        if (accept)
            module.vstPlannersTreeDragDrop(&tree, items, mode, node(target));
        return accept;
    };
    // A folder drag names its tree but no ids. The dragged folder is the focused one, which is why
    // the same items serve both drops after a change of focus.
    TNavDragItems folder;
    folder.Source = TNavDragSource::Tree;
    folder.TreeId = NavTreeId(&tree);
    focus(c);
    ASSERT_TRUE(drop(folder, a, TNavDropMode::On));  // C: A's last child
    focus(a2);
    ASSERT_TRUE(drop(folder, b, TNavDropMode::Above));  // A2: beside B, under the top folder
    module.InitFolderTreeRoot(&tree, 300);
    // The top level began as A, B, C. C left for A, and A2 came in above B, which leaves A, A2, B.
    // The backquotes are needed because order is a reserved word.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(Name ORDER BY `order`) FROM Folders WHERE ParentId = " +
                             std::to_string(top)),
              "A,A2,B");
    // The siblings are numbered anew without gaps or ties: A 1, A2 2 and B 3, though B was 2
    // before.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(`order` ORDER BY `order`) FROM Folders WHERE ParentId = " +
                             std::to_string(top)),
              "1,2,3");
    // C joined behind A1 and A2; when A2 left, C closed the gap and has order 2.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(Name, ':', `order`) ORDER BY `order`) FROM Folders "
                             "WHERE ParentId = " + std::to_string(a)),
              "A1:1,C:2");
    EXPECT_EQ(Server().Value("SELECT ParentId FROM Folders WHERE id = " + std::to_string(a1)), std::to_string(a));

    // Tasks of B dropped onto C: both counts, and C is selected.
    focus(b);
    // Items dragged from a list carry their ids, unlike a folder drag. MIN and MAX are the two
    // rows inserted above.
    TNavDragItems tasks;
    tasks.Source = TNavDragSource::TasksList;
    for (const std::string& id : {Server().Value("SELECT MIN(id) FROM TaskEvents"),
                                  Server().Value("SELECT MAX(id) FROM TaskEvents")})
        tasks.Ids.push_back(std::stoi(id));
    ASSERT_TRUE(drop(tasks, c, TNavDropMode::On));
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM TaskEvents WHERE FolderId = " + std::to_string(c)), "2");
    // The drop has to move the count along with the rows: B goes from 2 to 0, C from 0 to 2.
    EXPECT_EQ(Server().Value("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(b)), "0");
    EXPECT_EQ(Server().Value("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(c)), "2");
    ASSERT_NE(tree.FocusedNode(), nullptr);
    EXPECT_EQ(tree.FocusedNode()->Data()->Id, c);

    // Several planner events dropped on a year planner all move.
    const int planners = add(0, 500, "Planners", 0);
    const int first = add(planners, 502, "2026", 1);
    const int second = add(planners, 502, "2027", 2);
    for (int i = 0; i < 3; ++i)
        Server().Sql("INSERT INTO PlannerRecs (PlannerId) VALUES (" + std::to_string(first) + ")");
    TNavigatorTree plannerTree(7, nullptr, &module);
    module.InitFolderTreeRoot(&plannerTree, 500);
    plannerTree.selectionModel()->setCurrentIndex(plannerTree.IndexOf(module.FindNodeById(&plannerTree, first)),
                                                  QItemSelectionModel::ClearAndSelect);
    TNavDragItems events;
    events.Source = TNavDragSource::PlannerYearGrid;
    for (const std::string id : {"MIN", "MAX"})
        events.Ids.push_back(std::stoi(Server().Value("SELECT " + id + "(id) FROM PlannerRecs")));
    // The middle id is taken as the lowest plus one, which relies on the three inserts having had
    // consecutive ids: 1 and 3 become 1, 2, 3.
    events.Ids.insert(events.Ids.begin() + 1, events.Ids[0] + 1);
    bool accept = false;
    TNavNode* target = module.FindNodeById(&plannerTree, second);
    // The handlers are called directly here because the drop helper above is tied to the tasks
    // tree.
    module.vstPlannersTreeDragOver(&plannerTree, events, TNavDropMode::On, target, accept);
    ASSERT_TRUE(accept);
    module.vstPlannersTreeDragDrop(&plannerTree, events, TNavDropMode::On, target);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM PlannerRecs WHERE PlannerId = " + std::to_string(second)), "3");
    EXPECT_EQ(module.Zentv->LastError, "");
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

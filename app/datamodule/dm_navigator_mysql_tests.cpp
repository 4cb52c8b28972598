// The navigator trees on a MariaDB server (mariadb_test_server.h) holding
// the schema's MariaDB form: the same folders in three levels show to the
// same users as on a local file, and a level is read with its parent's id
// bound also while the session reads double quotes as identifiers
// (ANSI_QUOTES), where an id written between double quotes would be taken
// for a column name.
#include "app/datamodule/dm.h"

#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

using mariadb_test::Server;

TEST(TdmNavigatorMySQL, ShowsEachUserTheFoldersTheyMaySee)
{
    REQUIRE_MARIADB_SERVER();
    std::string script;
    for (const schema::TableDesc& table : schema::Tables())
        script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" + schema::MariaDbCreateText(table) + ";\n";
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    {
        TVelmDBQuery mode(module.Zentv.get());
        mode.GetSQL()->SetText("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
        mode.ExecSQL();
    }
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
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 301"), "5");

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
        module.CurrentUser = TSignedInUser();
        module.CurrentUser.IsAdministrator = c.Administrator;
        module.CurrentUser.Status = c.Administrator ? 1 : 3;
        if (c.Permission)
            module.CurrentUser.Permissions[3 + c.Permission] = 1;
        module.CurrentUser.FolderList = c.Folders;
        module.UserSignedIn = true;
        TNavigatorTree tree(3, nullptr, &module);
        module.InitFolderTreeRoot(&tree, 300);
        std::set<QString> shown;
        WalkNavigatorNodes(tree, true, [&](TNavNode* node) {
            shown.insert(node->Data()->Name);
            return false;
        });
        EXPECT_EQ(shown, c.Shown);
    }
    EXPECT_EQ(module.Zentv->LastError, "");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}

// The "Choose an item" dialog on a MariaDB server (mariadb_test_server.h)
// holding the schema's MariaDB form: the contacts tree, a folder's list, the
// links of a contact, a task and a journal page, and the link command that
// joins a task to the chosen contact, read back with the server's client.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"

#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/chooser_links.h"
#include "app/choosers/item_chooser.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Hands back the server helper's result as a bool, so that the test can stop at ASSERT_TRUE before
// it connects or adds any row.
bool FreshChooserSchema()
{
    return FreshServerSchema();
}

// The highest id stands for the row just posted, so each call follows the Post it belongs to. The
// table needs at least one row: MAX over none is NULL, and std::stoi throws on text that holds no
// number.
int lastId(const char* Table) { return std::stoi(Server().Value(std::string("SELECT MAX(id) FROM ") + Table)); }

TEST(ChooserMySQL, TreeListAndLinksAsOnTheLocalFile)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshChooserSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Both variables are set before the Tdm is built, so whatever it reads from them points into
    // the temporary directory. Being declared after them, the module is also destroyed before the
    // environment and the directory.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    // Adds one folder with its type's picture and returns the new id. Date stays 0 except for the
    // journal page, whose link is written from it.
    const auto add = [&](int parent, int type, const char* name, double date = 0) {
        return module.AddFolder(parent, type, QString(), 0, date, module.GetFolderTypeImageIndex(type),
                                QString::fromLatin1(name));
    };
    // A top folder that the schema already holds is reused; one is added only when the lookup
    // gives no id above 0.
    const int contactsTop = module.GetFolderIdByType(600) > 0 ? module.GetFolderIdByType(600) : add(0, 600, "Contacts");
    const int friends = add(contactsTop, 601, "Friends");
    add(contactsTop, 601, "Work");
    // Joann is posted before Ann for two reasons: lastId then returns Ann's id, and the list
    // expected below (Ann, Joann) differs from the order of insertion.
    for (const char* name : {"Joann", "Ann"}) {
        module.Contacts->Append();
        module.Contacts->SetAsWideString("FileAs", QString::fromLatin1(name));
        module.Contacts->SetAsInteger("Folder", friends);
        module.Contacts->Post();
    }
    const int ann = lastId("Contacts");
    const int tasksTop = module.GetFolderIdByType(300) > 0 ? module.GetFolderIdByType(300) : add(0, 300, "Tasks");
    module.TaskEvents->Append();
    module.TaskEvents->SetAsWideString("Subject", "Sweep");
    module.TaskEvents->SetAsInteger("FolderId", tasksTop);
    module.TaskEvents->Post();
    const int task = lastId("TaskEvents");
    const int journalsTop = module.GetFolderIdByType(100) > 0 ? module.GetFolderIdByType(100) : add(0, 100, "Journal");
    // The added 0.5 puts the page at noon. The link must still read 12/19/2026, because the
    // builder cuts the time of day off.
    const int page = add(journalsTop, 102, "Saturday", EncodeDate(2026, 12, 19) + 0.5);

    EXPECT_EQ(ItemLinkOf(module, 602, ann), QString("contact://%1/%2").arg(friends).arg(ann));
    EXPECT_EQ(ItemLinkOf(module, 302, task), QString("task://%1/%2").arg(tasksTop).arg(task));
    EXPECT_EQ(ItemLinkOf(module, 102, page), QString("journal://12/19/2026@%1").arg(page));
    // No contact has this id, so the reader finds no row and the link is empty.
    EXPECT_EQ(ItemLinkOf(module, 602, ann + 100), "");

    // Answers every message with Yes, so that none waits for a user.
    TScopedDynaMessPresenter presenter([](TteDynaMess&) { return int(mrYesSlot); });
    InstallItemChooser(module);
    QStringList tree, rows;
    // Works the dialog from code: it opens the Contacts section, notes what the tree and the list
    // show, picks the first row and presses OK. Its expectations stand after the call, on the two
    // lists it fills.
    SetItemChooserRunner([&](TChooseFolderForm& Form) {
        Form.ChooseSection(600);
        TNavNode* top = Form.vst->Model()->FirstRoot();
        // The children are loaded here so that the loop and ChildAt(0) have nodes to read.
        Form.vst->Model()->LoadChildren(top);
        for (int i = 0; i < top->Count(); ++i)
            tree << top->ChildAt(i)->Data()->Name;
        // Focusing Friends is what fills the list read next.
        Form.vst->FocusAndSelect(top->ChildAt(0));
        for (int i = 0; i < Form.vstListView->topLevelItemCount(); ++i)
            rows << Form.vstListView->topLevelItem(i)->text(0);
        Form.vstListView->topLevelItem(0)->setSelected(true);
        Form.btnOK->click();
        return Form.result();
    });
    EXPECT_TRUE(module.ChooseAndLinkItem(ltTask, task));
    // The runner holds references to this test's local lists, so it is removed before they go out
    // of scope.
    SetItemChooserRunner({});
    EXPECT_EQ(tree, (QStringList{"Friends", "Work"}));
    EXPECT_EQ(rows, (QStringList{"Ann", "Joann"}));
    // One text carries the whole row. With a count of 1 each MIN is that row's own value, so the
    // task must be the From side and Ann the To side.
    EXPECT_EQ(Server().Value("SELECT CONCAT(COUNT(*), ' ', MIN(FromId), ' ', MIN(FromIdType), ' ', MIN(ToId), ' ', "
                             "MIN(ToIdType)) FROM Links"),
              "1 " + std::to_string(task) + " " + std::to_string(int(ltTask)) + " " +
                                                  std::to_string(ann) + " " + std::to_string(int(ltContact)));
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    // The result is kept in a variable so that the engine can be stopped before main returns it.
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}

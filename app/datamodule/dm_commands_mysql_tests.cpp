// "Add Linked Note" on a MariaDB server (mariadb_test_server.h) holding the
// schema's MariaDB form: with a task current, the link button and a notebook
// chosen in the real chooser, the note is made in that notebook with the
// pending content as its body, becomes the current note, and one Links row
// joins the task to it; the rows are read with the server's own client.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

bool FreshCommandsSchema()
{
    return FreshServerSchema();
}

// Runs the linked-note command as the local test does, but the rows are read while the module is
// still connected, because the server can be asked by a second client at any time.
TEST(TdmCommandsMySQL, ALinkedNoteJoinsTheCurrentTask)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshCommandsSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
    Tdm module;
    // Here the connection goes to the test server, where the local tests name a database file.
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    const auto add = [&](int parent, int type, const char* name) {
        return module.AddFolder(parent, type, QString(), 0, 0, module.GetFolderTypeImageIndex(type),
                                QString::fromLatin1(name));
    };
    // The top folders are made only when the schema has none, so the test works with or without
    // them.
    const int notesTop = module.GetFolderIdByType(200) > 0 ? module.GetFolderIdByType(200) : add(0, 200, "Notes");
    const int book = add(notesTop, 201, "Projects");
    const int tasksTop = module.GetFolderIdByType(300) > 0 ? module.GetFolderIdByType(300) : add(0, 300, "Tasks");
    module.TaskEvents->Append();
    module.TaskEvents->SetAsInteger("FolderId", tasksTop);
    module.TaskEvents->Post();
    // The highest id is the task just posted, as nothing else adds tasks to this fresh schema.
    const int task = std::stoi(Server().Value("SELECT MAX(id) FROM TaskEvents"));
    module.SetCurrentSection(3);
    module.DatabaseState.CurrentTaskID = task;
    // Brings the actions in line with the section and task set above; the linked command is
    // disabled until then.
    module.UpdateActions();

    QStringList said;
    // Every message gets a yes, so the check of said below is what proves that only one question
    // was asked.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    module.RunChooseFolderDialog = [book](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* node =
            WalkNavigatorNodes(*form.vst, true, [book](TNavNode* Node) { return Node->Data()->Id == book; });
        // If the notebook is not in the tree the chooser is rejected, no note is made and the
        // checks below fail.
        if (!node) {
            form.reject();
            return form.result();
        }
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    QString name;
    // Worked out before the note exists, so it can be compared with the name that was stored.
    module.MakeNewFolderName(202, 1, name);
    module.NewItemSeedText = QStringLiteral("Call the plumber");
    QAction* linked = module.Action(QStringLiteral("actAddLinkedNote"));
    ASSERT_TRUE(linked->isEnabled());
    linked->trigger();
    module.NewItemSeedText.clear();
    EXPECT_EQ(said, QStringList{"Would you like to link the new Note to your selected Task?"});
    const int note = module.DatabaseState.CurrentNoteID;
    ASSERT_GT(note, 0);
    const std::string id = std::to_string(note);
    EXPECT_EQ(Server().Value("SELECT CONCAT(ParentId, ' ', FolderType, ' ', Name) FROM Folders WHERE id = " + id),
              std::to_string(book) + " 202 " + name.toStdString());
    EXPECT_EQ(Server().Value("SELECT DocumentBody FROM NoteProperties WHERE NoteId = " + id), "Call the plumber");
    // Folds the table into one value. With a count of 1 each MIN is simply that row's own column,
    // so the text reads as count, task, 4000, note, 1000.
    EXPECT_EQ(Server().Value("SELECT CONCAT(COUNT(*), ' ', MIN(FromId), ' ', MIN(FromIdType), ' ', MIN(ToId), ' ', "
                             "MIN(ToIdType)) FROM Links"),
              "1 " + std::to_string(task) + " 4000 " + id + " 1000");
    // The module is a local of this test, so its windows are closed before it goes out of scope.
    module.CloseSectionWindows(true);
}

} // namespace

// The tests need a server and a window system, so the file brings its own main instead of the
// usual one.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

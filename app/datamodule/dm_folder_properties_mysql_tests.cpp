// Folder properties and the types editor on a MariaDB server
// (mariadb_test_server.h) holding the schema's MariaDB form: a mail inbox is
// restyled and flagged but keeps its name, a notes folder's style, flag and
// default icon reach every note below it also in folders never expanded, and
// a types list saved through the editor is what the server holds, all read
// back with the server's own client.
#include "app/datamodule/dm.h"

#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"

#include "app/dialogs/edit_category_list.h"
#include "app/dialogs/generic_categories_form.h"
#include "app/navigator/folder_properties_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Signs in an administrator, so the tests here do not depend on single rights.
class TdmFolderPropertiesMySQL : public TdmMySQLTest {
protected:
    void SetUp() override
    {
        TdmMySQLTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it is
        // checked here before the module is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        module->CurrentUser = TSignedInUser();
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Status = 1;
        module->UserSignedIn = true;
    }
    void TearDown() override
    {
        // The runner is set through a free function and not on the module, so it is cleared here
        // to keep it from reaching the next test.
        SetCategoryEditorRunner({});
        TdmMySQLTest::TearDown();
    }
    // Gives the row its type's default picture. The name is read as UTF-8, which lets the Cyrillic
    // name below pass unchanged.
    int Add(int Parent, int Type, const char* Name)
    {
        return module->AddFolder(Parent, Type, QString(), 0, 0, module->GetFolderTypeImageIndex(Type),
                                 QString::fromUtf8(Name));
    }
    // Steps play the user, and the answer is then Accepted. The cast holds because
    // ShowFolderProperties hands the runner its own TFolderPropertiesForm.
    void Run(TNavigatorTree& Tree, int Id, const std::function<void(TFolderPropertiesForm&)>& Steps)
    {
        module->RunFolderPropertiesDialog = [&](QDialog& Dialog) {
            Steps(static_cast<TFolderPropertiesForm&>(Dialog));
            return int(QDialog::Accepted);
        };
        TNavNode* node = module->FindNodeById(&Tree, Id);
        ASSERT_NE(node, nullptr);
        module->ShowFolderProperties(&Tree, node);
    }
};

TEST_F(TdmFolderPropertiesMySQL, AnInboxKeepsItsNameAndANotesFolderReachesEveryNoteBelow)
{
    // The flag is inserted behind the module's back on the server, so the cache has to be filled
    // before the dialog can offer it.
    Server().Sql("INSERT INTO FlagMarkers (Name, Position) VALUES ('Urgent', 1);");
    const int urgent = std::stoi(Server().Value("SELECT MAX(id) FROM FlagMarkers"));
    module->FillFlagCache();

    const int mailTop = Add(0, 1300, "Mail");
    const int inbox = Add(mailTop, 1310, "Inbox");
    TNavigatorTree mail(9, nullptr, module.get());
    mail.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
    module->InitFolderTreeRoot(&mail, 1300);
    Run(mail, inbox, [&](TFolderPropertiesForm& Form) {
        EXPECT_FALSE(Form.TeEdit1->isEnabled());
        // Code can still set the text of a disabled field, so this proves that the save itself
        // leaves the name out, not just that the user cannot type.
        Form.TeEdit1->setText(QStringLiteral("Renamed"));
        Form.FlagMarkerClick(urgent);
        Form.cbDivider->setChecked(true);
        Form.rbHorz->setChecked(true);
    });
    // The divider code 12 comes from cbDivider together with rbHorz.
    EXPECT_EQ(Server().Value("SELECT CONCAT(Name, ' ', flag1, ' ', flag2) FROM Folders WHERE id = " +
                             std::to_string(inbox)),
              "Inbox " + std::to_string(urgent) + " 12");

    const int notesTop = Add(0, 200, "Notes");
    const int folder = Add(notesTop, 201, "Projects");
    const int inner = Add(folder, 201, "Old");
    // Two levels below the restyled folder and in a tree that is not expanded, so the save has to
    // load this note before it can write its row.
    const int deep = Add(inner, 202, "Заметка");
    TNavigatorTree notes(4, nullptr, module.get());
    notes.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
    module->InitFolderTreeRoot(&notes, 200);
    Run(notes, folder, [&](TFolderPropertiesForm& Form) {
        EXPECT_TRUE(Form.TeEdit1->isEnabled());
        Form.TeEdit1->setText(QStringLiteral("Projects 2026"));
        Form.rbAllSubTypes->setChecked(true);
        // Chooses the default icon, which gives each row in scope the picture of type 201.
        Form.TeRadioButton3->setChecked(true);
        Form.FlagMarkerClick(urgent);
        Form.cbDividerBottom->setChecked(true);
    });
    // One picture index serves for all three rows, although the last is a note of type 202.
    const std::string image = std::to_string(module->GetFolderTypeImageIndex(201));
    // Ids grow in the order of creation, so ORDER BY id lists folder, inner, deep. The folder
    // alone is renamed, and the bottom line without a background is stored as 2.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(Name, ':', ImageIndex, ':', flag1, ':', flag2) ORDER BY id) "
                             "FROM Folders WHERE id IN (" +
                             std::to_string(folder) + "," + std::to_string(inner) + "," + std::to_string(deep) + ")"),
              "Projects 2026:" + image + ":" + std::to_string(urgent) + ":2,Old:" + image + ":" +
                  std::to_string(urgent) + ":2,Заметка:" + image + ":" + std::to_string(urgent) + ":2");
}

TEST_F(TdmFolderPropertiesMySQL, TheTypesEditorSavesItsListOnTheServer)
{
    Server().Sql("DELETE FROM TaskTypes; INSERT INTO TaskTypes (Name, Position, Color) VALUES "
                 "('Call', 0, 255), ('Visit', 1, 255), ('Write', 2, 255);");
    // Visit is moved above Call, Write at index 2 is renamed, TeButton3 adds an entry that gets
    // the name Item 4, and TeButton1 saves. The form's own result is returned, so the caller sees
    // how the save ended.
    SetCategoryEditorRunner([](QDialog& Dialog) {
        auto& form = static_cast<TGenericCategoriesForm&>(Dialog);
        form.show();
        form.FocusEntry(1);
        form.TeButton7Click();  // Visit first
        form.FocusEntry(2);
        form.vstFlags->currentItem()->setText(0, QStringLiteral("Письмо"));
        form.TeButton3Click();
        form.TeButton1Click();
        return form.result();
    });
    // Qt ignores trigger() on an explicitly disabled action, so the action states are brought up
    // to date first.
    module->UpdateActions();
    module->Action(QStringLiteral("actTaskTypes"))->trigger();
    // Positions are numbered anew from 0 in list order, so Visit and Call have changed places and
    // the added entry ends at 3.
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(Name, '@', Position) ORDER BY Position) FROM TaskTypes"),
              "Visit@0,Call@1,Письмо@2,Item 4@3");
    QString name;
    const int id = std::stoi(Server().Value("SELECT id FROM TaskTypes WHERE Position = 2"));
    // Looks the name up through the module's own table, so the new text has to be there as well as
    // on the server.
    module->GetTypeName(module->TaskTypes.get(), id, name, false);
    EXPECT_EQ(name, QStringLiteral("Письмо"));
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

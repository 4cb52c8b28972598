// The flag markers editor on a database of the MariaDB test server (label
// mysql): a save goes through and reads back with the server's own client;
// a save the server refuses half-way (a check constraint turns one insert down)
// leaves every row as it was, tells the user and keeps the dialog open with
// its rows, and the same save goes through once the server lets it.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/tasks/flagmarkers/flag_markers_form.h"

#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

std::string rows()
{
    return Server().Value("SELECT GROUP_CONCAT(CONCAT(Name, ':', Position) ORDER BY Position SEPARATOR ',') "
                          "FROM FlagMarkers");
}

class FlagMarkersMySQL : public TdmMySQLTest {};

TEST_F(FlagMarkersMySQL, ARefusedSaveLeavesTheRowsAndKeepsTheDialog)
{
    if (IsSkipped())
        return;
    module->StartAdministratorSession();
    ASSERT_EQ(Server()
                  .Sql("INSERT INTO FlagMarkers (Name, Position, ShowOnHomePage, ImageIndex) VALUES "
                       "('Follow up', 0, 0, -1), ('Waiting', 1, 0, -1), ('Someday', 2, 0, -1);"
                       "ALTER TABLE FlagMarkers ADD CONSTRAINT no_booms_here CHECK (Name <> 'Boom');")
                  .exitCode,
              0);
    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    TFlagMarkersForm dialog;
    dialog.LoadFlags();
    dialog.show();
    QApplication::processEvents();
    ASSERT_EQ(dialog.Flags().Count(), 3);
    dialog.FocusRow(0);
    dialog.vstFlags->currentItem()->setText(0, QStringLiteral("Follow up now"));
    dialog.FocusRow(2);
    dialog.DeleteClick();
    dialog.AddClick();
    dialog.vstFlags->currentItem()->setText(0, QStringLiteral("Boom"));
    messages.clear();

    EXPECT_FALSE(dialog.SaveClick());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("no_booms_here"))) << messages[0].toStdString();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.FModified);
    EXPECT_TRUE(dialog.btnSave->isEnabled());
    EXPECT_EQ(rows(), "Follow up:0,Waiting:1,Someday:2");
    EXPECT_EQ(module->FlagMarkers->RecordState(), rsBrowse);
    ASSERT_EQ(dialog.Flags().Count(), 4);
    EXPECT_EQ(dialog.Flags().At(0).Name, QStringLiteral("Follow up now"));
    EXPECT_TRUE(dialog.Flags().At(2).Hidden);

    // Once the server takes it, the same rows are written.
    ASSERT_EQ(Server().Sql("ALTER TABLE FlagMarkers DROP CONSTRAINT no_booms_here;").exitCode, 0);
    messages.clear();
    EXPECT_TRUE(dialog.SaveClick());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(rows(), "Follow up now:0,Waiting:1,Boom:3");
    QString name;
    const int boom = std::stoi(Server().Value("SELECT id FROM FlagMarkers WHERE Name = 'Boom'"));
    module->GetFlagName(boom, false, name);
    EXPECT_EQ(name, QStringLiteral("Boom"));
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

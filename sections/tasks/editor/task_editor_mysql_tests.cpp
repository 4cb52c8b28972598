// The task editor on a database of the MariaDB test server (label mysql): a
// new task typed in and saved is read back with the server's own client and
// opened again; a row deleted by the server meanwhile is asked about and
// saved anew; once the server has stopped, a save fails with the client's
// text, the shared table object is browsing again and the window stays open
// with its input.
#include "app/datamodule/dm_mysql_editor_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/tasks/editor/task_editor_form.h"

#include "app/datamodule/dm.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

class TaskEditorMySQL : public TdmMySQLEditorTest {};

TEST_F(TaskEditorMySQL, SaveLoadAndAVanishedRowOnTheServer)
{
    module->DatabaseState.LastTaskFolderId = AddSectionFolders(300, QStringLiteral("Tasks"), QStringLiteral("Work"));

    auto* editor = new TTaskEditorForm;
    QPointer<TTaskEditorForm> guard(editor);
    editor->InitNewTask();
    editor->show();
    QApplication::processEvents();
    editor->edtSubject->setText(QStringLiteral("Zo\u00eb's report"));
    editor->ChooseStatus(QStringLiteral("Completed"));
    editor->ChoosePriority(QStringLiteral("Low"));
    editor->ReminderClicked(true);
    editor->deStart->SetValue(Today() + 2);
    editor->teStart->setTime(QTime(14, 45));
    editor->edBilling->setText(QStringLiteral("Acme \u20ac"));
    editor->SaveClick();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    const std::string row = Server().Value(
        "SELECT CONCAT_WS('|', id, Subject, Status, PercentComplete, Priority, Done, Reminder, "
        "DATE_FORMAT(ReminderDate, '%H:%i'), Billing, EventKind, LENGTH(EventID), BackColor, FontColor) "
        "FROM TaskEvents");
    EXPECT_EQ(QString::fromStdString(row),
              QStringLiteral("1|Zo\u00eb's report|Completed|100|Low|1|1|14:45|Acme \u20ac|1|36|536870911|536870911"));

    auto* again = new TTaskEditorForm;
    again->FTaskId = 1;
    ASSERT_TRUE(again->LoadTask());
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->edtSubject->text(), QStringLiteral("Zo\u00eb's report"));
    EXPECT_EQ(again->spinComplete->value(), 100);
    EXPECT_TRUE(again->cbxReminder->isChecked());
    EXPECT_EQ(again->teStart->time(), QTime(14, 45));
    EXPECT_EQ(again->edBilling->text(), QStringLiteral("Acme \u20ac"));

    // Deleted by another client meanwhile: asked about, saved as a new row.
    ASSERT_EQ(Server().Sql("DELETE FROM TaskEvents WHERE id = 1;").exitCode, 0);
    again->edtSubject->setText(QStringLiteral("Saved again"));
    EXPECT_TRUE(again->SaveTask());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Unable to save this Task because it no longer exists")));
    EXPECT_GT(again->FTaskId, 1);
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', COUNT(*), MAX(Subject)) FROM TaskEvents"), "1|Saved again");

    // The server stops under the open editor: the save fails and loses nothing.
    messages.clear();
    again->edtSubject->setText(QStringLiteral("Not lost"));
    mariadb_test::ServerSlot().reset();
    again->SaveClick();
    QApplication::processEvents();
    ASSERT_EQ(messages.size(), 1) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(again->FModified);
    EXPECT_EQ(again->edtSubject->text(), QStringLiteral("Not lost"));
    EXPECT_EQ(module->TaskEvents->RecordState(), rsBrowse);
    again->FModified = false;
    delete again;
    delete guard.data();
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

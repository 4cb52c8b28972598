// The contact editor on a database of the MariaDB test server (label
// mysql): a new contact typed in and saved is read back with the server's
// own client and opened again; once the server has stopped, a save fails
// with the client's text, the shared table object is browsing again, and
// the window stays open with its input.
#include "app/datamodule/dm_mysql_test_support.h"
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/datamodule/dm.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

TEST(ContactEditorMySQL, ANewContactIsSavedReadByTheServerAndLoadedAgain)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    module.StartAdministratorSession();
    const int top = module.AddFolder(0, 600, QString(), 0, 0, 1, QStringLiteral("Contacts"));
    module.DatabaseState.LastContactFolderId = module.AddFolder(top, 601, QString(), 1, 0, 2, QStringLiteral("Friends"));

    auto* editor = new TContactEditorForm;
    QPointer<TContactEditorForm> guard(editor);
    editor->InitNewContact();
    editor->show();
    QApplication::processEvents();
    editor->TeSEdit1->setText(QStringLiteral("Zo\u00eb"));
    editor->TeSEdit3->setText(QStringLiteral("Smith"));
    editor->Address[0].Street->setPlainText(QStringLiteral("1 Main St\nSuite 5"));
    editor->edtPhone1->setText(QStringLiteral("555 0100"));
    editor->ListModel(0)->AppendRow(QStringLiteral("Home Fax"), QStringLiteral("555 0199"));
    editor->actSaveExecute();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    const std::string row = Server().Value(
        "SELECT CONCAT_WS('|', id, IFNULL(FileAs, ''), FullName, FirstName, REPLACE(BusinessAddressStreet, '\\n', '/'), "
        "PrimaryTelephoneNumber, HEX(TelephoneNumbers), flag5) FROM Contacts");
    EXPECT_EQ(QString::fromStdString(row),
              QStringLiteral("1||Zo\u00eb Smith|Zo\u00eb|1 Main St/Suite 5|555 0100|") +
                  QString::fromLatin1(QByteArray("Telephone 1\t555 0100\r\nHome Fax\t555 0199\r\n").toHex().toUpper()) +
                  QStringLiteral("|536870911"));

    auto* again = new TContactEditorForm;
    again->ContactId = 1;
    ASSERT_TRUE(again->LoadContact());
    again->show();
    QApplication::processEvents();
    EXPECT_EQ(again->TeSEdit1->text(), QStringLiteral("Zo\u00eb"));
    EXPECT_EQ(again->edtFullname->text(), QStringLiteral("Zo\u00eb Smith"));
    EXPECT_EQ(again->Address[0].Street->toPlainText(), QStringLiteral("1 Main St\nSuite 5"));
    ASSERT_EQ(again->ListModel(0)->rowCount(), 2);
    EXPECT_EQ(again->ListModel(0)->PrimaryRow(), 0);
    // The built-in format 0 files a contact without company under an empty text.
    EXPECT_EQ(again->FileAsText, QString());

    // The server stops under the open editor: the save fails and loses nothing.
    again->TeSEdit2->setText(QStringLiteral("Q"));
    mariadb_test::ServerSlot().reset();
    again->actSaveExecute();
    QApplication::processEvents();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(again->Modified());
    EXPECT_EQ(again->TeSEdit2->text(), QStringLiteral("Q"));
    EXPECT_EQ(module.Contacts->RecordState(), rsBrowse);
    again->SetModified(false);
    delete again;
    delete guard.data();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int status = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return status;
}

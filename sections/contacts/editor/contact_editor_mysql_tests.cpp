// The contact editor on a database of the MariaDB test server (label
// mysql): a new contact typed in and saved is read back with the server's
// own client and opened again; once the server has stopped, a save fails
// with the client's text, the shared table object is browsing again, and
// the window stays open with its input.
#include "app/datamodule/dm_mysql_editor_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "sections/contacts/editor/contact_editor_form.h"

#include "app/datamodule/dm.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Runs the contact editor window against a real server and checks both ends of each save: the row
// as the server's own query returns it, and the fields of a second editor that loads the same id.
// Each test first adds folders and makes one the last used contact folder, then fills an editor,
// saves, and compares the row as one joined string. The fixture supplies the data module and the
// list of messages shown, which must stay empty until a save is meant to fail. The second test
// stops the server near its end, so its database queries come before that step.
class ContactEditorMySQL : public TdmMySQLEditorTest {};

// A contact from a vCard with a picture, a flag marker and a card colour:
// the server holds the BMP file and the markers; removing the picture and
// clearing the colour leave an empty ContactImage and 536870911.
TEST_F(ContactEditorMySQL, AContactFromAVCardWithPictureFlagAndColour)
{
    module->DatabaseState.LastContactFolderId =
        AddSectionFolders(600, QStringLiteral("Contacts"), QStringLiteral("Friends"));
    // The marker is posted before its id is read, because the server assigns the id, and the flag
    // cache is filled after that. The id is later both the argument of FlagMarkerClick and the
    // number expected in flag1.
    module->FlagMarkers->Append();
    module->FlagMarkers->SetAsWideString("Name", QStringLiteral("Call back"));
    module->FlagMarkers->SetAsInteger("Position", 1);
    ASSERT_TRUE(module->FlagMarkers->Post());
    const int flag = int(module->FlagMarkers->GetLastAutoIncValue("id"));
    module->FillFlagCache();

    QPointer<TContactEditorForm> editor = new TContactEditorForm;
    // The names are written as UTF-8 bytes. A hex escape runs on through every following hex
    // digit: \x85 ends here because g is not one, so a name going on with a letter from a to f
    // would need the literal split.
    QByteArray card("BEGIN:VCARD\r\nVERSION:3.0\r\nN:\xc3\x85gren;Zo\xc3\xab;;;\r\nFN:Zo\xc3\xab \xc3\x85gren\r\n"
                    "TEL;TYPE=WORK,VOICE:555 0100\r\nEMAIL:zoe@example.org\r\nEND:VCARD\r\n");
    // The buffer reads directly from card without copying it, so card has to outlive the stream.
    QBuffer stream(&card);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    ASSERT_TRUE(editor->LoadFromVCard(stream));
    editor->show();
    QApplication::processEvents();
    QImage picture(80, 80, QImage::Format_ARGB32);
    picture.fill(QColor(0, 128, 0));
    editor->TakePicture(picture);
    editor->FlagMarkerClick(flag);
    // This stands in for the colour dialog: it writes the choice through the reference and returns
    // true, so ColorPickerClick gets a colour without waiting for a user.
    module->RunColorDialog = [](int32_t& Color) {
        Color = 0x00224466;
        return true;
    };
    editor->ColorPickerClick();
    ASSERT_TRUE(editor->SaveContact());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    // The id is taken from the editor after the save and goes into the condition that both later
    // queries share.
    const int id = editor->ContactId;
    const std::string where = " FROM Contacts WHERE id = " + std::to_string(id);
    // CONCAT_WS leaves out NULL values together with their separator, so a NULL column shifts the
    // string and fails the comparison. The numbers are compared in hex because they contain a tab
    // and a line break; HEX gives capitals, hence toUpper. 424D is "BM", the start of a BMP file,
    // and its usual headers take 14 + 40 = 54 bytes, so a longer value also holds pixels.
    EXPECT_EQ(QString::fromStdString(Server().Value(
                  "SELECT CONCAT_WS('|', FullName, LastName, PrimaryTelephoneNumber, HEX(TelephoneNumbers), flag1, "
                  "flag5, HEX(LEFT(ContactImage, 2)), LENGTH(ContactImage) > 54)" + where)),
              QStringLiteral("Zo\u00eb \u00c5gren|\u00c5gren|555 0100|") +
                  QString::fromLatin1(QByteArray("Work Voice Number\t555 0100\r\n").toHex().toUpper()) +
                  QStringLiteral("|%1|%2|424D|1").arg(flag).arg(0x00224466));

    QPointer<TContactEditorForm> again = new TContactEditorForm;
    again->ContactId = id;
    ASSERT_TRUE(again->LoadContact());
    EXPECT_TRUE(again->HasImage);
    // The 80 by 80 picture comes back as 55 by 55, and the pixel at 20, 20 lies inside that size.
    EXPECT_EQ(again->Picture().size(), QSize(55, 55));
    EXPECT_EQ(again->Picture().pixelColor(20, 20), QColor(0, 128, 0));
    EXPECT_EQ(again->tbiFlagMarker->text(), QStringLiteral("Call back"));
    EXPECT_EQ(again->CardColor, 0x00224466);
    again->actRemoveImage->trigger();
    again->ColorPickerDefaultSelect();
    again->FlagMarkerClick(0);
    ASSERT_TRUE(again->SaveContact());
    // IFNULL gives 0 for a NULL picture as well as for an empty one, so either passes as removed.
    EXPECT_EQ(Server().Value("SELECT CONCAT_WS('|', flag1, flag5, IFNULL(LENGTH(ContactImage), 0))" + where),
              "0|536870911|0");
    // A QPointer turns null once its window is gone, and deleting null does nothing, so this works
    // whether or not the save has already destroyed the editor.
    delete again.data();
    delete editor.data();
}

TEST_F(ContactEditorMySQL, ANewContactIsSavedReadByTheServerAndLoadedAgain)
{
    module->DatabaseState.LastContactFolderId =
        AddSectionFolders(600, QStringLiteral("Contacts"), QStringLiteral("Friends"));

    auto* editor = new TContactEditorForm;
    // Saving may close and destroy the window, so after the save the test asks guard and no longer
    // uses the plain pointer.
    QPointer<TContactEditorForm> guard(editor);
    editor->InitNewContact();
    editor->show();
    QApplication::processEvents();
    editor->TeSEdit1->setText(QStringLiteral("Zo\u00eb"));
    editor->TeSEdit3->setText(QStringLiteral("Smith"));
    editor->Address[0].Street->setPlainText(QStringLiteral("1 Main St\nSuite 5"));
    // The primary number is typed before the fax row is appended. That makes its row "Telephone 1"
    // the first in the stored text and the primary row after loading.
    editor->edtPhone1->setText(QStringLiteral("555 0100"));
    editor->ListModel(0)->AppendRow(QStringLiteral("Home Fax"), QStringLiteral("555 0199"));
    editor->actSaveExecute();
    QApplication::processEvents();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());

    // IFNULL keeps an empty place for FileAs, which shows as the two bars after the id. SQL
    // receives \n from the doubled backslash, and REPLACE turns the line break in the street into
    // a slash.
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
    // The count is asserted, not just expected, because messages[0] is read next and needs an
    // entry.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_FALSE(messages[0].isEmpty());
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(again->Modified());
    EXPECT_EQ(again->TeSEdit2->text(), QStringLiteral("Q"));
    // The module's table object is shared, so a failed save must not leave it in the middle of an
    // insert or edit.
    EXPECT_EQ(module->Contacts->RecordState(), rsBrowse);
    again->SetModified(false);
    delete again;
    delete guard.data();
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

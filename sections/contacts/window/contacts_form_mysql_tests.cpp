// The contacts window on a database of the MariaDB test server (label
// mysql) beside the same window on a local file: the same fixture gives the
// same entries for every folder and letter case, and moving two contacts
// leaves the rows the server's own client reads back; flag markers, card
// colours and a comments save write the rows the client reads back too; a
// vCard file imported through "Import from File..." gives the rows the
// client reads back, and its contacts export as the same vCard bytes; a
// card the server refuses leaves none of the file's contacts behind.
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_entries_model.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Window wired to Module as ShowSection wires it, and shown.
void showWindow(Tdm& Module, TContactsForm& Window)
{
    Window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[2] = &Window;
    Module.SetUpSectionTree(2, &Window);
    Window.resize(1000, 700);
    Window.show();
    QApplication::processEvents();
}

// The same user path on Module's database: one line per loading case (the
// File As texts of the entries, sorted), then the folders of the rows after
// the move, by File As.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, 600, QString(), 0, 0, 11, QStringLiteral("Contacts"));
    std::vector<int> folders;
    for (const char* name : {"Friends", "Work", "Family", "Clubs"})
        folders.push_back(Module.AddFolder(top, 601, QString(), 0, 0, 12, QString::fromLatin1(name)));
    const char* starts[] = {"S", "B", "1", "M", "S", "7", "A", "Z", "0", "Se"};
    for (int n = 0; n < 60; ++n) {
        TVelmDBTable& contacts = *Module.Contacts;
        contacts.Append();
        contacts.SetAsInteger("Folder", folders[size_t(n % 4)]);
        contacts.SetAsWideString("FileAs", QStringLiteral("%1 Person %2").arg(QString::fromLatin1(starts[n % 10])).arg(n));
        contacts.SetAsInteger("flag5", 0x1FFFFFFF);
        contacts.Post();
    }
    TContactsForm window;
    showWindow(Module, window);
    TNavigatorTree* tree = window.vstContactsTree;
    const struct {
        int Focused;
        std::vector<int> Selected;
        int Letter;
    } cases[] = {{-1, {}, 0}, {1, {}, 0}, {2, {0, 3}, 0}, {0, {}, 1}, {0, {}, 20}, {-1, {}, 1}, {-1, {}, 20}};
    for (const auto& c : cases) {
        window.SetLetterFilterIndex(0);
        Module.SelectNodeById(tree, c.Focused < 0 ? top : folders[size_t(c.Focused)]);
        for (int index : c.Selected)
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, folders[size_t(index)])),
                                           QItemSelectionModel::Select);
        window.SetLetterFilterIndex(c.Letter);
        QApplication::processEvents();
        QStringList names;
        for (int row = 0; row < window.ListModel()->Count(); ++row)
            names << window.ListModel()->EntryAt(row)->FileAs;
        names.sort();
        transcript << names.join(QLatin1Char(','));
    }

    // Two contacts of the second folder move into the first.
    window.SetLetterFilterIndex(0);
    Module.SelectNodeById(tree, folders[1]);
    QItemSelection selection;
    for (int row : {0, 1})
        selection.select(window.ListModel()->index(row, 0), window.ListModel()->index(row, kContactColumnCount - 1));
    window.vstContactsList->selectionModel()->setCurrentIndex(window.ListModel()->index(0, 0),
                                                              QItemSelectionModel::NoUpdate);
    window.vstContactsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int target = folders[0];
    Module.RunChooseFolderDialog = [target](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        form.vst->FocusAndSelect(
            WalkNavigatorNodes(*form.vst, true, [target](TNavNode* Node) { return Node->Data()->Id == target; }));
        form.accept();
        return form.result();
    };
    window.UpdateContactActions();
    window.actMoveContacts->trigger();
    QApplication::processEvents();
    transcript << QStringLiteral("listed %1").arg(window.ListModel()->Count());
    Module.SectionWindows[2] = nullptr;
    return transcript;
}

std::vector<std::string> expectedCounts()
{
    // Per case: every contact; folder 1 (n % 4 == 1); folders 2, 0 and 3;
    // folder 0 with a digit; folder 0 with "S"; the digit and "S" rules over all.
    return {"60", "15", "45", "6", "6", "18", "18"};
}

TEST(ContactsWindowMySQL, LoadingAndMovingMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    ASSERT_EQ(local.size(), 8);
    ASSERT_EQ(server.size(), local.size());
    const std::vector<std::string> counts = expectedCounts();
    for (qsizetype i = 0; i < 7; ++i) {
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "case " << i;
        EXPECT_EQ(std::to_string(local[i].split(QLatin1Char(',')).size()), counts[size_t(i)]) << "case " << i;
    }
    EXPECT_EQ(local[7], QStringLiteral("listed 13"));
    EXPECT_EQ(server[7], local[7]);
    // The server's own client: two rows more in the first folder and two
    // fewer in the second; each folder loaded whole had its count stored
    // (the last one, never loaded alone, none) and the move moved both
    // counts on by two.
    const std::string rows = Server().Sql(
        "SELECT f.Name, COUNT(c.id), f.NumOfItems FROM Folders f LEFT JOIN Contacts c ON c.Folder = f.id "
        "WHERE f.FolderType = 601 GROUP BY f.id, f.Name, f.NumOfItems ORDER BY f.id").output;
    EXPECT_EQ(rows, "Friends\t17\t17\nWork\t13\t13\nFamily\t15\t15\nClubs\t15\tNULL\n");
}

// Flags, colours and comments on Module's database: a marker made in the
// menu on two contacts and cleared on one, a colour on two, comments typed
// and saved on the third; the entries' flags and colours in File As order.
QStringList runMarksScenario(Tdm& Module)
{
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, 600, QString(), 0, 0, 11, QStringLiteral("Contacts"));
    const int friends = Module.AddFolder(top, 601, QString(), 0, 0, 12, QStringLiteral("Friends"));
    for (const char* name : {"Adams, Ann", "Brook, Ben", "Cole, Cleo"}) {
        TVelmDBTable& contacts = *Module.Contacts;
        contacts.Append();
        contacts.SetAsInteger("Folder", friends);
        contacts.SetAsWideString("FileAs", QString::fromLatin1(name));
        contacts.SetAsInteger("flag5", 0x1FFFFFFF);
        contacts.Post();
    }
    Module.FillFlagCache();
    TContactsForm window;
    showWindow(Module, window);
    Module.SelectNodeById(window.vstContactsTree, friends);
    QApplication::processEvents();
    TContactEntriesModel& model = *window.ListModel();
    auto select = [&](std::vector<int> Rows) {
        QItemSelection selection;
        for (int row : Rows)
            selection.select(model.index(row, 0), model.index(row, kContactColumnCount - 1));
        window.vstContactsList->selectionModel()->setCurrentIndex(model.index(Rows.front(), 0),
                                                                  QItemSelectionModel::NoUpdate);
        window.vstContactsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
    };
    QStringList transcript;
    select({0, 1});
    if (!window.CreateFlagMarker(QStringLiteral("Urgent")))
        transcript << QStringLiteral("no marker made");
    select({1});
    window.FlagMarkerClick(0);
    Module.RunColorDialog = [](int32_t& Color) {
        Color = 0xC0FFC0;
        return true;
    };
    select({0, 2});
    window.ChangeColorOfContact();
    window.RecordTabs->SetTabIndex(1);
    select({2});
    window.GetCommentsEditor()->insertText(QStringLiteral("Met at the harbour"));
    window.CommentsEditor->setIsModified(true);
    window.SaveComments();
    for (int row = 0; row < model.Count(); ++row) {
        const TContactNodeData& entry = *model.EntryAt(row);
        transcript << QStringLiteral("%1 flagged=%2 colour=%3")
                          .arg(entry.FileAs)
                          .arg(entry.Flag1 > 0 ? 1 : 0)
                          .arg(int(entry.CardColor));
    }
    transcript << QStringLiteral("comments saved=%1").arg(window.CommentsEditor->IsModified() ? 0 : 1);
    Module.SectionWindows[2] = nullptr;
    return transcript;
}

TEST(ContactsWindowMySQL, FlagsColoursAndCommentsReachTheServer)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runMarksScenario, local, server));
    const QStringList expected{QStringLiteral("Adams, Ann flagged=1 colour=12648384"),
                               QStringLiteral("Brook, Ben flagged=0 colour=536870911"),
                               QStringLiteral("Cole, Cleo flagged=0 colour=12648384"), QStringLiteral("comments saved=1")};
    EXPECT_EQ(local, expected);
    EXPECT_EQ(server, expected);
    const std::string rows =
        Server()
            .Sql("SELECT c.FileAs, f.Name, c.flag5, c.Body LIKE '%harbour%', c.LastIndexTime FROM Contacts c "
                 "LEFT JOIN FlagMarkers f ON f.id = c.flag1 ORDER BY c.FileAs")
            .output;
    // The saved comments' LastIndexTime is day 0, as the server writes it.
    EXPECT_EQ(rows, "Adams, Ann\tUrgent\t12648384\tNULL\tNULL\nBrook, Ben\tNULL\t536870911\tNULL\tNULL\n"
                    "Cole, Cleo\tNULL\t12648384\t1\t1899-12-30 00:00:00\n");
}

// A vCard file of two cards (a 2.1 card in quoted-printable UTF-8 with two
// telephones, the first without a number, and four addresses; a 3.0 card
// with a sort string and three mail addresses, the second empty) imported
// on Module's database; the entries' File As texts, then the two contacts
// exported again as one vCard file.
QStringList runVCardScenario(Tdm& Module)
{
    Module.StartAdministratorSession();
    const int top = Module.AddFolder(0, 600, QString(), 0, 0, 11, QStringLiteral("Contacts"));
    const int cards = Module.AddFolder(top, 601, QString(), 0, 0, 12, QStringLiteral("Cards"));
    QTemporaryDir dir;
    const QString in = dir.path() + QStringLiteral("/in.vcf"), out = dir.path() + QStringLiteral("/out.vcf");
    {
        QFile file(in);
        file.open(QIODevice::WriteOnly);
        file.write("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                   "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen;Karl,Otto;;\r\n"
                   "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\n"
                   "TEL;WORK:\r\nTEL;HOME;VOICE:222\r\n"
                   "ADR;WORK:;;1 Work St;Worktown;;;\r\nADR;HOME:;;2 Home St;Hometown;;;\r\n"
                   "ADR:;;3 Post St;Posttown;;;\r\nADR:;;4 Other St;Othertown;;;\r\nBDAY:19700305\r\nEND:VCARD\r\n"
                   "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Lee;Ann;;;\r\nFN:Ann Lee\r\nSORT-STRING:Lee Ann\r\n"
                   "EMAIL:a@example.org\r\nEMAIL:\r\nEMAIL:c@example.org\r\nORG:Velm\\; Works\r\nEND:VCARD\r\n");
    }
    TContactsForm window;
    showWindow(Module, window);
    Module.SelectNodeById(window.vstContactsTree, cards);
    QApplication::processEvents();
    QString answer = in;
    const TFileDialogPresenter previous = SetFileDialogPresenter([&answer](TFileDialog& Dialog) {
        Dialog.FileName = answer;
        Dialog.FilterIndex = 3;
        return true;
    });
    window.UpdateContactActions();
    window.SpTBXItem75->trigger();
    QApplication::processEvents();
    QStringList transcript;
    TContactEntriesModel& model = *window.ListModel();
    for (int row = 0; row < model.Count(); ++row)
        transcript << model.EntryAt(row)->FileAs;
    QItemSelection selection(model.index(0, 0), model.index(model.Count() - 1, kContactColumnCount - 1));
    window.vstContactsList->selectionModel()->setCurrentIndex(model.index(0, 0), QItemSelectionModel::NoUpdate);
    window.vstContactsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    answer = out;
    window.UpdateContactActions();
    window.SpTBXItem76->trigger();
    SetFileDialogPresenter(previous);
    QFile exported(out);
    exported.open(QIODevice::ReadOnly);
    transcript << QString::fromLatin1(exported.readAll());
    Module.SectionWindows[2] = nullptr;
    return transcript;
}

TEST(ContactsWindowMySQL, AVCardFileImportsAndExportsAlikeOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runVCardScenario, local, server));
    ASSERT_EQ(local.size(), 3);
    EXPECT_EQ(local, server);
    // Filed by the sort string, and by the family and given name where the
    // card has none.
    EXPECT_EQ(local[0], QStringLiteral("Lee Ann"));
    EXPECT_EQ(local[1], QString::fromUtf8("Müller Jürgen"));
    EXPECT_EQ(local[2].count(QStringLiteral("BEGIN:VCARD")), 2);
    EXPECT_TRUE(local[2].contains(QStringLiteral("\r\nBDAY:19700305\r\n")));
    EXPECT_TRUE(local[2].contains(QStringLiteral("\r\nORG:Velm\\; Works\r\n")));
    const std::string rows =
        Server()
            .Sql("SELECT LastName, MiddleName, TelephoneNumbers, PrimaryTelephoneNumber, BusinessAddressStreet, "
                 "HomeAddressCity, MailingAddressStreet, OtherAddressStreet, EmailAddresses, PrimaryEmailAddress, "
                 "CompanyName, DATE(Birthday), LENGTH(EntryID) FROM Contacts ORDER BY id")
            .output;
    // The client prints a carriage return as it is and a line feed as \n;
    // columns no card fills stay NULL.
    EXPECT_EQ(rows, "M\u00fcller\tKarl Otto\tHome Voice Number\\t222\r\\n\t222\t1 Work St\tHometown\t3 Post St\tNULL\t\t\t\t"
                    "1970-03-05\t36\n"
                    "Lee\t\t\t\tNULL\tNULL\tNULL\tNULL\tEmail 1\\ta@example.org\r\\nEmail 3\\tc@example.org\r\\n\t"
                    "a@example.org\tVelm; Works\t1899-12-30\t36\n");
}

class ContactsWindowServerImport : public TdmMySQLTest {};

TEST_F(ContactsWindowServerImport, ACardTheServerRefusesIsReportedAndAddsNoContact)
{
    if (IsSkipped())
        return;
    // The server refuses one of the cards; the two before it were posted
    // already and must go with the transaction.
    ASSERT_EQ(Server().Sql("ALTER TABLE Contacts ADD CONSTRAINT refused_name CHECK (LastName <> 'Refused')").exitCode, 0);
    module->StartAdministratorSession();
    const int top = module->AddFolder(0, 600, QString(), 0, 0, 11, QStringLiteral("Contacts"));
    const int cards = module->AddFolder(top, 601, QString(), 0, 0, 12, QStringLiteral("Cards"));
    const QString in = dir.path() + QStringLiteral("/three.vcf");
    {
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (const char* name : {"One", "Two", "Refused"})
            file.write(QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nN:") + name + ";Card\r\nFN:Card " + name +
                       "\r\nEND:VCARD\r\n");
    }
    TContactsForm window;
    showWindow(*module, window);
    module->SelectNodeById(window.vstContactsTree, cards);
    QApplication::processEvents();
    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    EXPECT_EQ(window.ImportVCardFile(in), 0);
    window.ReloadContactList();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(
        QStringLiteral("The contacts of this vCard file could not be added; nothing was imported.")))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("refused_name"))) << messages[0].toStdString();
    EXPECT_EQ(window.ListModel()->Count(), 0);
    EXPECT_EQ(Server().Sql("SELECT COUNT(*) FROM Contacts").output, "0\n");
    module->SectionWindows[2] = nullptr;
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

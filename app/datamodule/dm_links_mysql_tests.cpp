// Item links on a MariaDB server (mariadb_test_server.h) holding the
// schema's MariaDB form, with the session reading double quotes as
// identifiers (ANSI_QUOTES): every id and address reaches the server as a
// bound value. What was stored is read back with the mariadb client.
#include "app/datamodule/dm.h"

#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"

#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;


// Adds to the base fixture what linking needs on the server: the quoting mode, a signed-in user
// and the rights. Rows reads stored data through the server's own client, so a check does not lean
// on the data front that wrote it.
class TdmLinksMySQL : public TdmMySQLTest {
protected:
    void SetUp() override
    {
        TdmMySQLTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves only that function. Without this check
        // the lines below would go on with a module that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        TVelmDBQuery mode(module->Zentv.get());
        // CONCAT keeps the modes the session already has; setting ANSI_QUOTES alone would drop
        // them. The mode holds for one session only, so it is set through the module's own
        // connection.
        mode.GetSQL()->SetText("SET SESSION sql_mode = CONCAT(@@sql_mode, ',ANSI_QUOTES')");
        mode.ExecSQL();
        module->UserSignedIn = true;
        module->DatabaseOpen = true;
        // Permission n sits at index 3 + n, so 23, the right to add links, is Permissions[26].
        for (int p : {1, 2, 3, 4, 23, 24})
            module->CurrentUser.Permissions[3 + p] = 1;
    }
    std::string Rows(const std::string& Sql) { return Server().Sql(Sql).output; }
};

TEST_F(TdmLinksMySQL, TheEdgeCasesOfLinkingReachTheServer)
{
    QStringList messages;
    // Every dialog is answered with Yes and its text kept. The presenter is declared after
    // messages, so it is gone before the list it writes to.
    TScopedDynaMessPresenter presenter{[&](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    }};
    module->ChooseItemDialog = [](Tdm::TChosenItem& Chosen) {
        // Only an id and a folder type are given; folder type 602 ends up as link type 2000 in the
        // rows read below.
        Chosen = {77, 602, {}};
        return true;
    };
    EXPECT_TRUE(module->ChooseAndLinkItem(ltTask, 5));
    EXPECT_TRUE(module->AddLinkRecord(ltContact, 77, 5, ltTask));
    // The repeat still returns true. That it stored nothing shows only in the message and in the
    // two rows below.
    EXPECT_TRUE(module->ChooseAndLinkItem(ltTask, 5));
    EXPECT_EQ(messages, QStringList({"This Related Link already exists between these two records. Therefore, a new "
                                     "link has not been created."}));
    // The client prints columns parted by tabs and one line for each row: task 5 to contact 77,
    // then contact 77 to task 5.
    EXPECT_EQ(Rows("SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id"),
              "4000\t5\t2000\t77\n2000\t77\t4000\t5\n");

    // No selected item: no question.
    module->SetCurrentSection(3);
    // In section 3 the selected item comes from CurrentTaskID, and -1 means none. The message
    // count stays at the 1 left by the refused copy.
    module->DatabaseState.CurrentTaskID = -1;
    int type = -5, id = -5;
    EXPECT_EQ(module->AskLinkNewItem(ltNote, type, id), 0);
    EXPECT_EQ(messages.size(), 1);

    // A link to itself counts once.
    EXPECT_TRUE(module->AddLinkRecord(ltTask, 8, 8, ltTask));
    EXPECT_EQ(module->CountLinks(8, ltTask), 1);
    // Task 5 stands at the From end of one row and at the To end of the other, which makes 2.
    EXPECT_EQ(module->CountLinks(5, ltTask), 2);
    EXPECT_EQ(module->Zentv->LastError, "");
}

TEST_F(TdmLinksMySQL, AListIsFilledRemovesALinkAndKeepsAPathAsItIs)
{
    TScopedDynaMessPresenter presenter{[](TteDynaMess&) { return int(mrYesSlot); }};
    TVelmDBTable& contacts = *module->Contacts;
    contacts.Append();
    contacts.SetAsWideString("FileAs", QStringLiteral("Baker, Ann"));
    // The address holds both kinds of quote. Pasted into SQL text, one would end a string and the
    // other, under ANSI_QUOTES, an identifier; as a bound value it still matches the mail's
    // sender.
    contacts.SetAsWideString("PrimaryEmailAddress", QStringLiteral("a\"nn'@example.org"));
    ASSERT_TRUE(contacts.Post());
    const int contact = int(contacts.GetLastAutoIncValue("id"));
    TVelmDBTable& mails = *module->EmailList;
    mails.Append();
    mails.SetAsWideString("Subject", QStringLiteral("Hello"));
    mails.SetAsWideString("RawSentFrom", QStringLiteral("a\"nn'@example.org"));
    ASSERT_TRUE(mails.Post());
    TVelmDBTable& tasks = *module->TaskEvents;
    tasks.Append();
    tasks.SetAsWideString("Subject", QStringLiteral("Call Ann"));
    ASSERT_TRUE(tasks.Post());
    const int task = int(tasks.GetLastAutoIncValue("id"));
    ASSERT_TRUE(module->AddLinkRecord(ltContact, contact, task, ltTask));

    // A file path outside Windows-1252 is stored as it is.
    module->SetCurrentSection(2);
    module->DatabaseState.CurrentContactID = contact;
    const QString path = QStringLiteral("/home/ann/Документы/план.txt");
    // No target is passed: the file goes to the contact made current just above, so the section
    // and the id must be set first.
    module->LinkFilesToCurrentItem({path});
    EXPECT_EQ(Rows("SELECT LinkedFileName, ConnectionType FROM FileLinkProperties"),
              "/home/ann/Документы/план.txt\t60000\n");

    TRelatedLinksList list;
    module->SetUpRelatedLinksList(&list);
    module->LoadRelatedLinks(&list, contact, ltContact);
    QStringList shown;
    // Flattens the two levels, headers and their rows, into one list. The mail appears without an
    // AddLinkRecord call, as its sender is the contact's address.
    for (int h = 0; h < list.HeaderCount(); ++h)
        for (int r = 0; r < list.RowCount(h); ++r)
            shown << list.Header(h)->Title + ": " + list.Row(h, r)->Title;
    EXPECT_EQ(shown, QStringList({"Local Files: " + path, "Mail Received: Hello", "Tasks: Call Ann"}));

    const int tasksHeader = list.FindHeader("Tasks");
    // Rows are children of their header in the model, so this is the first row under Tasks. The
    // popup and the command take no row, so the current one must be set before them.
    list.setCurrentIndex(list.model()->index(0, 0, list.model()->index(tasksHeader, 0)));
    module->pmLinksListPopup(&list);
    module->tbiOpenSelectedItemClick(2);
    // Only the link goes. Of two Links rows, the task's and the file's, the file's is left, and
    // the task itself stays in TaskEvents.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Links WHERE ToIdType = 4000"), "0");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Links"), "1");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM TaskEvents"), "1");
    EXPECT_EQ(module->Zentv->LastError, "");
}


TEST(TdmFileLinksBothEngines, AFileIsLinkedOnceAndFoundOnlyByItsExactPath)
{
    REQUIRE_MARIADB_SERVER();
    // Each outcome becomes a string in seen, so one expected list can judge both engines, and a
    // message shows its place between the results.
    auto scenario = [](Tdm& Module) {
        QStringList seen;
        TScopedDynaMessPresenter presenter{[&seen](TteDynaMess& Dialog) {
            seen << "message: " + Dialog.MessageLabel->text();
            return int(mrYesSlot);
        }};
        Module.UserSignedIn = true;
        Module.DatabaseOpen = true;
        for (int p : {1, 2, 3, 4, 23, 24})
            Module.CurrentUser.Permissions[3 + p] = 1;
        Module.ChooseItemDialog = [](Tdm::TChosenItem& Chosen) {
            Chosen = {77, 602, {}};
            return true;
        };
        const QString path = QStringLiteral("/home/ann/Документы/План 1.txt");
        seen << QString::number(Module.FindFileLinkId(path));
        int first = -1, second = -1;
        const bool linked = Module.LinkFileToChosenItem(path, &first);
        seen << QString::number(linked) + " " + QString::number(first);
        seen << QString::number(Module.FindFileLinkId(path));
        // The same file again: its row is used again, the link refused as a copy.
        const bool again = Module.LinkFileToChosenItem(path, &second);
        seen << QString::number(again) + " " + QString::number(second);
        // A file name that differs in case is another file.
        seen << QString::number(Module.FindFileLinkId(QStringLiteral("/home/ann/документы/план 1.txt")));
        // A path of 261 characters that was never stored must give -1 like any other unknown path.
        seen << QString::number(Module.FindFileLinkId(QStringLiteral("/") + QString(260, QLatin1Char('a'))));
        seen << QString::number(Module.FileLinkProperties->GetRecordCount());
        seen << QString::number(Module.CountLinks(first, ltFile));
        return seen;
    };
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    // In order: unknown path; linked with file row 1; found as 1; the message, raised during the
    // second call and so ahead of its result; true with row 1 again; two paths not found; one file
    // row; one link.
    const QStringList expected = {"-1", "1 1", "1",
                                  "message: This Related Link already exists between these two records. Therefore, "
                                  "a new link has not been created.",
                                  "1 1", "-1", "-1", "1", "1"};
    EXPECT_EQ(local, expected);
    EXPECT_EQ(server, expected);
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

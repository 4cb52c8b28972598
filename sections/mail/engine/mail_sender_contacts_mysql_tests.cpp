// A sender's contact on the local engine and on the shared MariaDB test
// server alike: a named sender, a bare address and a name longer than the
// columns (cut, so the row is written on both), read back column by column.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_export.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Scenario on a fresh database of each engine in the administrator session.
void onBothEngines(const std::function<QStringList(Tdm&)>& Scenario, QStringList& Local, QStringList& Server)
{
    // Registered before a scenario runs, because the scenarios use the result of MailOf without a
    // null check.
    mail::RegisterMailEngine();
    RunOnBothEngines(
        [&Scenario](Tdm& Module) {
            Module.StartAdministratorSession();
            return Scenario(Module);
        },
        Local, Server);
}

// The scenario turns each row it reads back into a line of text. The local lines are checked
// against literals and the server's lines against the local ones, so the first check tells a wrong
// row and the second a difference between the engines.
TEST(MailSenderContactsMySQL, SendersMakeTheSameContactRowsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    onBothEngines(
        [](Tdm& Module) {
            QStringList lines;
            // 200 characters, more than the widest name column. Both cuts fall among the accented
            // letters: FileAs keeps 30 + 10, FullName 30 + 130. Those letters take two bytes each
            // in UTF-8, so a cut at 40 bytes would leave only 35 characters and show up in the
            // sizes below.
            const QString longName = QString(30, QLatin1Char('A')) + QString(170, QChar(0x00E9));
            const std::pair<QString, QString> senders[] = {
                {"ann@example.org", "\"Ann Example\" <ann@example.org>"},
                {"dora@example.org", "dora@example.org"},
                {"long@example.org", longName + " <long@example.org>"},
            };
            for (const auto& [address, fullText] : senders) {
                const int id = mail::AddContactFromMail(Module, 3, address, fullText);
                EXPECT_GT(id, 0) << address.toStdString();
                TVelmDBQuery query(Module.Zentv.get());
                query.GetSQL()->SetText(
                    "SELECT FileAs, FullName, LastName, PrimaryEmailAddress, EmailAddresses, Folder FROM Contacts "
                    "WHERE id = :Id");
                query.ParamByName("Id").SetAsInteger(id);
                query.Open();
                // A row that cannot be found becomes a line of its own, so the comparison at the
                // end names the address and the other senders are still tried.
                if (query.GetEof()) {
                    lines << QStringLiteral("missing ") + address;
                    continue;
                }
                // Names are reported by length, which keeps the 160 characters out of the expected
                // text. "Ann Example" gives 11; with its quotes kept it would give 13. Tab and CR
                // LF are spelled out so that the separators of the list entry can be seen in a
                // failure.
                lines << QStringLiteral("%1 fileas=%2 full=%3 last=%4 primary=%5 list=%6 folder=%7")
                             .arg(address)
                             .arg(query.GetAsWideString("FileAs").size())
                             .arg(query.GetAsWideString("FullName").size())
                             .arg(query.GetAsWideString("LastName").size())
                             .arg(query.GetAsWideString("PrimaryEmailAddress"))
                             .arg(QString(query.GetWideMemo("EmailAddresses")).replace('\t', "<TAB>").replace("\r\n", "<CRLF>"))
                             .arg(query.GetAsInteger("Folder"));
                // The address must also lead back to the new row through the lookup that
                // AddSendersToContacts uses to find duplicates.
                EXPECT_EQ(mail::MailOf(Module)->FindContactIdByAddress(address), id);
            }
            return lines;
        },
        local, server);
    EXPECT_EQ(local, (QStringList{
                         "ann@example.org fileas=11 full=11 last=11 primary=ann@example.org "
                         "list=Mail 1<TAB>ann@example.org<CRLF> folder=3",
                         "dora@example.org fileas=0 full=0 last=0 primary=dora@example.org "
                         "list=Mail 1<TAB>dora@example.org<CRLF> folder=3",
                         "long@example.org fileas=40 full=160 last=40 primary=long@example.org "
                         "list=Mail 1<TAB>long@example.org<CRLF> folder=3",
                     }));
    EXPECT_EQ(local, server);
}

TEST(MailSenderContactsMySQL, StoredMessagesExportAndTheirSendersBecomeContactsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    onBothEngines(
        [](Tdm& Module) {
            // The default folders are made first, since the next line asks for the id of the
            // Inbox.
            mail::MailOf(Module)->EnsureDefaultMailFolders();
            const int inbox = mail::SpecialMailFolderId(Module, mail::kMailInbox);
            std::vector<int> ids;
            QList<QByteArray> sent;
            // The first and third address differ only in case, so three messages come from two
            // senders once the addresses are lower-cased.
            for (const char* from : {"Ann <Ann@Example.org>", "bob@example.net", "Ann <ann@example.org>"}) {
                // The subject takes the number of messages stored so far: s0, s1, s2. The bytes
                // are kept in sent at the same index as the id in ids.
                const QByteArray bytes = QByteArray("From: ") + from + "\r\nTo: me@example.org\r\nSubject: s" +
                                         QByteArray::number(ids.size()) + "\r\n\r\nbody\r\n";
                mail::TStored stored;
                EXPECT_TRUE(mail::StoreReceivedMessage(Module, stored, inbox, -1, false, 0,
                                                       MimeMessage::parse(bytes, MimeMode::Raw), 0, {}));
                ids.push_back(stored.ListId);
                sent << bytes;
            }
            QStringList lines;
            QTemporaryDir out;
            QStringList written;
            QString error;
            // One target name for three messages: the first file gets it as it stands, the later
            // ones a number from 2 up. The files are compared by index with sent, so written must
            // follow the order of ids.
            EXPECT_TRUE(mail::ExportMessagesAsEml(Module, ids, out.filePath("m.eml"), written, error));
            for (int i = 0; i < written.size(); ++i) {
                QFile file(written[i]);
                EXPECT_TRUE(file.open(QIODevice::ReadOnly));
                // The file is opened without text mode, so line ends are compared as stored; the
                // bool prints as 1 when all bytes agree.
                lines << QStringLiteral("%1 same=%2").arg(QFileInfo(written[i]).fileName()).arg(file.readAll() == sent[i]);
            }
            for (const mail::TMailSender& sender : mail::SendersOfMessages(Module, ids))
                lines << QStringLiteral("sender %1 %2").arg(sender.RawFrom, sender.SentFrom);
            mail::TSendersToContacts made;
            // The third sender meets the contact that the first one made in this same loop and is
            // skipped: two contacts made, and each address known once.
            mail::AddSendersToContacts(Module, 5, mail::SendersOfMessages(Module, ids),
                                       [](const mail::TMailSender&) { return mail::TDuplicateAnswer::Skip; }, made);
            lines << QStringLiteral("made %1 known %2").arg(made.NewContactIds.size()).arg(made.KnownAddresses.join(','));
            return lines;
        },
        local, server);
    EXPECT_EQ(local, (QStringList{"m.eml same=1", "m (2).eml same=1", "m (3).eml same=1",
                                  "sender ann@example.org Ann <Ann@Example.org>", "sender bob@example.net bob@example.net",
                                  "sender ann@example.org Ann <ann@example.org>",
                                  "made 2 known ann@example.org,bob@example.net"}));
    // Joined into one string so that a mismatch shows the whole output of both engines as readable
    // text.
    EXPECT_EQ(local.join('\n').toStdString(), server.join('\n').toStdString());
}

}  // namespace

// A sender's contact on the local engine and on the shared MariaDB test
// server alike: a named sender, a bare address and a name longer than the
// columns (cut, so the row is written on both), read back column by column.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_sender_contacts.h"
#include "sections/mail/engine/mail_slice.h"

#include <gtest/gtest.h>

namespace {

TEST(MailSenderContactsMySQL, SendersMakeTheSameContactRowsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    mail::RegisterMailEngine();
    QStringList local, server;
    RunOnBothEngines(
        [](Tdm& Module) {
            Module.StartAdministratorSession();
            QStringList lines;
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
                if (query.GetEof()) {
                    lines << QStringLiteral("missing ") + address;
                    continue;
                }
                lines << QStringLiteral("%1 fileas=%2 full=%3 last=%4 primary=%5 list=%6 folder=%7")
                             .arg(address)
                             .arg(query.GetAsWideString("FileAs").size())
                             .arg(query.GetAsWideString("FullName").size())
                             .arg(query.GetAsWideString("LastName").size())
                             .arg(query.GetAsWideString("PrimaryEmailAddress"))
                             .arg(QString(query.GetWideMemo("EmailAddresses")).replace('\t', "<TAB>").replace("\r\n", "<CRLF>"))
                             .arg(query.GetAsInteger("Folder"));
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

}  // namespace

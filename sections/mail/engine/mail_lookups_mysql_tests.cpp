// The mail slice's lookups by address on the local engine and on the shared
// MariaDB test server alike: the contact that holds a sender's address in
// another letter case, with its folder, and none for an unknown or empty one.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_table.h"
#include "sections/mail/engine/mail_slice.h"

#include <gtest/gtest.h>

namespace {

TEST(MailLookupsMySQL, TheContactOfASenderOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    mail::RegisterMailEngine();
    QStringList local, server;
    RunOnBothEngines(
        [](Tdm& Module) {
            Module.StartAdministratorSession();
            for (const auto& [address, folder] : {std::pair{"Ann.Example@Example.ORG", 7}, std::pair{"bob@example.net", 9}}) {
                Module.Contacts->Append();
                Module.Contacts->SetAsString("PrimaryEmailAddress", address);
                Module.Contacts->SetAsInteger("Folder", folder);
                Module.Contacts->Post();
            }
            mail::TdmMail& slice = *mail::MailOf(Module);
            QStringList lines;
            for (const char* sender : {"ann.example@example.org", "BOB@EXAMPLE.NET", "carol@example.org", ""}) {
                int folder = -5;
                const int id = slice.FindContactByAddress(QString::fromLatin1(sender), folder);
                lines << QStringLiteral("%1 found=%2 folder=%3").arg(QLatin1String(sender)).arg(id > 0).arg(id > 0 ? folder : 0);
                EXPECT_EQ(slice.FindContactIdByAddress(QString::fromLatin1(sender)), id);
            }
            return lines;
        },
        local, server);
    EXPECT_EQ(local, (QStringList{QStringLiteral("ann.example@example.org found=1 folder=7"),
                                  QStringLiteral("BOB@EXAMPLE.NET found=1 folder=9"),
                                  QStringLiteral("carol@example.org found=0 folder=0"),
                                  QStringLiteral(" found=0 folder=0")}));
    EXPECT_EQ(local, server);
}

}  // namespace

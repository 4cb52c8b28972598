// The list's date filter tabs and its collation order on the MariaDB server
// of the test fixture (label mysql) beside the local engine: the same
// messages at the same bounds give the same rows, and the same names sort
// alike.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "data/front/mariadb_test_environment.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/mail/window/mail_views_test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

TEST(MailViewsMySQL, EachDateTabKeepsExactlyItsRowsOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(&mailviews::DateTabScenario, local, server);
    ASSERT_EQ(local.size(), int(mailviews::TestDays().size()) * 7 * 2);
    for (const QString& line : server)
        EXPECT_TRUE(line.endsWith(QLatin1String(" ok"))) << "mysql: " << line.toStdString();
    EXPECT_EQ(local, server);
}

TEST(MailViewsMySQL, NamesSortAsTheCollationServiceOrdersThemOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(&mailviews::CollationScenario, local, server);
    EXPECT_EQ(local, mailviews::ExpectedCollationLines());
    EXPECT_EQ(server, local);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

// The counts table on the MariaDB server of the test fixture (label mysql)
// beside the local engine: the same commands through the same calls keep
// every folder's stored counts equal to a recount after every step, for
// users of mail groups 0, 2 and 12, and both engines end each step with the
// same counts.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_environment.h"
#include "engine/components/session.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "sections/mail/engine/mail_counts_test_support.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace mailcounts;

TEST(MailCountsMySQL, TheCountsTableOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    mail::RegisterMailEngine();
    for (int group : {0, 2, 12}) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        QStringList local, server;
        RunOnBothEngines(
            [group](Tdm& Module) {
                Module.StartAdministratorSession();
                Module.CurrentUser.EmailGroup = group;
                const TCountWorld world = MakeCountWorld(Module);
                EngineRunner runner(Module);
                std::vector<std::string> trail;
                RunCountTable(runner, world, ModuleSource(Module), &trail);
                QStringList lines;
                for (const std::string& line : trail)
                    lines << QString::fromStdString(line);
                return lines;
            },
            local, server);
        EXPECT_EQ(local.size(), int(CountTable().size()));
        EXPECT_EQ(local, server);
    }
}

}  // namespace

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

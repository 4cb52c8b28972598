// The counts table on the MariaDB server of the test fixture (label mysql)
// beside the local engine: the same commands through the same calls keep
// every folder's stored counts equal to a recount after every step, for
// users of mail groups 0, 2 and 12, and both engines end each step with the
// same counts.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "data/front/mariadb_test_environment.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/mail/engine/mail_counts_test_support.h"

#include <QApplication>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

using namespace mailcounts;

// The table through the runner MakeRunner gives, as users of each of
// Groups, on both engines alike.
void RunTableOnBothEngines(const std::vector<int>& Groups,
                           const std::function<std::unique_ptr<TCountRunner>(Tdm&)>& MakeRunner)
{
    mail::RegisterMailEngine();
    for (int group : Groups) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        QStringList local, server;
        RunOnBothEngines(
            [group, &MakeRunner](Tdm& Module) {
                Module.StartAdministratorSession();
                Module.CurrentUser.EmailGroup = group;
                const TCountWorld world = MakeCountWorld(Module);
                const std::unique_ptr<TCountRunner> runner = MakeRunner(Module);
                std::vector<std::string> trail;
                RunCountTable(*runner, world, ModuleSource(Module), &trail);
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

TEST(MailCountsMySQL, TheCountsTableOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    RunTableOnBothEngines({0, 2, 12}, [](Tdm& Module) { return std::make_unique<EngineRunner>(Module); });
}

// The table with the message window's moves: one message at a time, each in
// its transaction with the counts the slice writes.
class WindowMoveRunner : public EngineRunner {
public:
    explicit WindowMoveRunner(Tdm& Module) : EngineRunner(Module), FModule(Module) {}
    void Move(const std::vector<int>& Ids, int, int To) override
    {
        for (int id : Ids)
            mail::MailOf(FModule)->MoveMessageKeepingCounts(id, To);
    }
    void MoveToSpam(const std::vector<int>& Ids, int From) override
    {
        Move(Ids, From, mail::SpecialMailFolderId(FModule, mail::kMailSpam));
    }
    void Delete(const std::vector<int>& Ids, int FolderId) override
    {
        const int deleted = mail::SpecialMailFolderId(FModule, mail::kMailDeleted);
        if (FolderId == deleted)
            EngineRunner::Delete(Ids, FolderId);
        else
            Move(Ids, FolderId, deleted);
    }

private:
    Tdm& FModule;
};

TEST(MailCountsMySQL, TheMessageWindowsMovesOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    RunTableOnBothEngines({0, 2}, [](Tdm& Module) { return std::make_unique<WindowMoveRunner>(Module); });
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

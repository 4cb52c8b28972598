// The task pad's statement on the MariaDB test server beside the local
// engine: the same table of date kinds and options lists the same tasks,
// also in ANSI_QUOTES mode, and a ResourceID holding quotes, a backslash and
// an SQL comment lists only that resource's task (labels sections, mysql).
#include "sections/calendar/taskpad/task_pad_cases.h"

#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

using namespace taskpad_cases;

QStringList scenario(Tdm& Module)
{
    AddSampleTasks(*Module.TaskEvents);
    return RunStatementCases(*Module.Zentv);
}

TEST(TaskPadStatementMySQL, EveryDateKindAndOptionListsTheSameTasksOnBothEngines)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(scenario, local, server);
    const QStringList expected = ExpectedStatementLines();
    EXPECT_EQ(local.join("\n").toStdString(), expected.join("\n").toStdString());
    EXPECT_EQ(server.join("\n").toStdString(), expected.join("\n").toStdString());
}

TEST(TaskPadStatementMySQL, ANSIQuotesChangeNothing)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    RunOnBothEngines(scenario, local, server, true);
    EXPECT_EQ(server.join("\n").toStdString(), ExpectedStatementLines().join("\n").toStdString());
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

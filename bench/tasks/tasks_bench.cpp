// Loading a tasks folder of 100,000 tasks into the tasks window's list (the
// list statement, every row read and tested by the filters, the counters,
// the tree of rows and its sort by due date) beside the same query through
// SQLite into a plain item model (QStandardItemModel, one row per task with
// its subject, due date and id, sorted by due date). Both tables carry the
// same columns for the rows; the tasks have a due date and a parent id of 0.
// The counter "ratio" is the list's time / SQLite's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "sections/tasks/window/task_list_model.h"
#include "sections/tasks/window/tasks_form.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace ruv {
namespace {

const int kTasks = bench::Sized(100000, 500);

void BM_LoadTaskFolder(benchmark::State& state)
{
    bench::TBenchModule bench;
Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartAdministratorSession();
    const int top = module->AddFolder(0, 300, "", 0, 0, 17, "Tasks");
    const int work = module->AddFolder(top, 301, "", 0, 0, 18, "Work");

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE TaskEvents (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, ParentID INTEGER, "
                "Subject TEXT, Status TEXT, Priority TEXT, DueDate REAL, Done INTEGER, PercentComplete REAL);"
                "CREATE INDEX ByFolderId ON TaskEvents (FolderId);");
    sqlite3_stmt* insert = anchor.Prepare(
        "INSERT INTO TaskEvents (FolderId, ParentID, Subject, Status, Priority, DueDate, Done, PercentComplete) "
        "VALUES (?1, 0, ?2, 'Not Started', 'Normal', ?3, 0, 0)");
    {
        module->StartTransaction();
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("INSERT INTO TaskEvents (FolderId, ParentID, Subject, Status, Priority, DueDate, Done, "
                                "PercentComplete, EventKind) VALUES (:FolderId, 0, :Subject, 'Not Started', 'Normal', "
                                ":DueDate, FALSE, 0, 1)");
        anchor.Exec("BEGIN");
        for (int n = 0; n < kTasks; ++n) {
            // Due dates out of order, so both sides sort.
            const std::string subject = "Task " + std::to_string(n);
            const double due = 46000 + (n * 7919) % 3650;
            query.ParamByName("FolderId").SetAsInteger(work);
            query.ParamByName("Subject").SetAsWideString(QString::fromStdString(subject).toStdU16String());
            query.ParamByName("DueDate").SetAsDateTime(due);
            query.ExecSQL();
            sqlite3_bind_int(insert, 1, work);
            sqlite3_bind_text(insert, 2, subject.c_str(), int(subject.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, due);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        anchor.Exec("COMMIT");
        module->CommitTransaction();
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* select = anchor.Prepare("SELECT * FROM TaskEvents WHERE (FolderId=?1) ORDER BY ParentID");

    TTasksForm window;
    module->SectionWindows[3] = &window;
    TNavNodeData data;
    module->LoadFolderNodeData(work, data);
    QStandardItemModel model;
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadTaskList(&data);
                        if (window.Counters().Items != kTasks)
                            state.SkipWithError("the list did not show every task");
                    },
                .yardstick =
                    [&] {
                        model.clear();
                        sqlite3_bind_int(select, 1, work);
                        while (sqlite3_step(select) == SQLITE_ROW) {
                            auto* subject = new QStandardItem(
                                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 3))));
                            subject->setData(sqlite3_column_int(select, 0), kItemIdRole);
                            auto* due = new QStandardItem;
                            due->setData(sqlite3_column_double(select, 6), Qt::DisplayRole);
                            model.appendRow({subject, due});
                        }
                        sqlite3_reset(select);
                        model.sort(1, Qt::DescendingOrder);
                        if (model.rowCount() != kTasks)
                            state.SkipWithError("SQLite did not find every task");
                    }});
    state.counters["tasks"] = kTasks;
    sqlite3_finalize(select);
    module->SectionWindows[3] = nullptr;
}
BENCHMARK(BM_LoadTaskFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

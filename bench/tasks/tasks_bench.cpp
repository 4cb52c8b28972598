// Loading a tasks folder of 100,000 tasks into the tasks window's list (the
// list statement, every row read and tested by the filters, the counters,
// the tree of rows and its sort by due date) beside the same query through
// SQLite into a plain item model (QStandardItemModel, one row per task with
// its subject, due date and id, sorted by due date). Both tables carry the
// same columns for the rows; the tasks have a due date and a parent id of 0.
// The counter "ratio" is the list's time / SQLite's.
//
// Beside it, repairing a database of 20,001 short tasks (the cursor repair
// of the Tools menu) beside compacting the same file, each alone on its own
// copy, three runs: "ratio" is repair time / compaction time (goal: at most
// 2), "repair_written" and "compact_written" the bytes each wrote to the
// database and its journal over the file's size (from the engine's file
// writes; "repair_io_written" the same from /proc/self/io's write_bytes),
// and "repair_syncs"/"compact_syncs" the syncs of a run.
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

#include "engine/components/database.h"
#include "engine/storage/database_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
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

struct TFileCounts {
    int64_t written = 0;
    int64_t syncs = 0;
};
TFileCounts fileCounts;

void CountFileOperation(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Write)
        fileCounts.written += operation.Count;
    else if (operation.Operation == TRUVFileOperation::Sync)
        ++fileCounts.syncs;
}

// write_bytes of /proc/self/io: what this process sent to storage so far.
int64_t StorageBytesWritten()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "write_bytes:")
            return value;
    return 0;
}

struct TRunFigures {
    double seconds = 0;
    int64_t written = 0;
    int64_t storageWritten = 0;
    int64_t syncs = 0;
};

// One repair or compaction of a fresh copy of original, measured.
TRunFigures RunOnCopy(const std::string& original, const std::string& copy, bool repair, benchmark::State& state)
{
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    TRUVDatabase database;
    database.SetDatabaseName(repair ? "BenchRepair" : "BenchCompact");
    database.SetDatabaseFileName(copy);
    database.Exclusive = true;
    fileCounts = {};
    const int64_t storageBefore = StorageBytesWritten();
    SetFileOperationHook(CountFileOperation);
    const auto started = std::chrono::steady_clock::now();
    std::string log;
    if (repair) {
        if (!database.RepairDatabase(log, true))
            state.SkipWithError(("the repair failed: " + log).c_str());
    } else {
        database.CompactDatabase();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    SetFileOperationHook(nullptr);
    return {seconds, fileCounts.written, StorageBytesWritten() - storageBefore, fileCounts.syncs};
}

void BM_RepairBesideCompact(benchmark::State& state)
{
    const int tasks = bench::Sized(20001, 200);
    bench::TBenchModule bench;
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartTransaction();
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("INSERT INTO TaskEvents (FolderId, ParentID, Subject, Status, Priority, DueDate, "
                                "Done, PercentComplete, EventKind) VALUES (1, 0, :Subject, 'Not Started', "
                                "'Normal', :DueDate, FALSE, 0, 1)");
        for (int n = 0; n < tasks; ++n) {
            query.ParamByName("Subject").SetAsWideString(QString("Task %1").arg(n).toStdU16String());
            query.ParamByName("DueDate").SetAsDateTime(46000 + (n * 7919) % 3650);
            query.ExecSQL();
        }
    }
    module->CommitTransaction();
    for (TVelmDBTable* table : module->ZentvTables())
        table->SetActive(false);
    module->Zentv->SetConnected(false);
    const std::string original = bench.folder.File("office.zt3");
    const double fileSize = double(std::filesystem::file_size(original));

    TRunFigures repairs, compactions;
    for (auto _ : state) {
        const TRunFigures repair = RunOnCopy(original, bench.folder.File("repaired.zt3"), true, state);
        const TRunFigures compaction = RunOnCopy(original, bench.folder.File("compacted.zt3"), false, state);
        state.SetIterationTime(repair.seconds);
        for (auto [total, run] : {std::pair{&repairs, &repair}, std::pair{&compactions, &compaction}}) {
            total->seconds += run->seconds;
            total->written += run->written;
            total->storageWritten += run->storageWritten;
            total->syncs += run->syncs;
        }
    }
    const double runs = double(state.iterations());
    state.counters["tasks"] = tasks;
    state.counters["file_mb"] = fileSize / 1e6;
    state.counters["ratio"] = compactions.seconds > 0 ? repairs.seconds / compactions.seconds : 0;
    state.counters["repair_written"] = double(repairs.written) / runs / fileSize;
    state.counters["compact_written"] = double(compactions.written) / runs / fileSize;
    state.counters["repair_io_written"] = double(repairs.storageWritten) / runs / fileSize;
    state.counters["repair_syncs"] = double(repairs.syncs) / runs;
    state.counters["compact_syncs"] = double(compactions.syncs) / runs;
}
BENCHMARK(BM_RepairBesideCompact)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

// A data module on a fresh copy of the installation template for a
// benchmark, signed in as the administrator, in a private folder, with the
// benchmarks' application and the engine started at the program's cache
// size; its tables are closed and the database disconnected when it goes.
// Beside it, what the benchmarks that fill both it and SQLite share.
#pragma once

#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv::bench {

struct TBenchModule {
    EngineUse engine{true};
    BenchFolder folder;
    std::unique_ptr<Tdm> module;
    // False when the template does not open.
    bool Open()
    {
        BenchApplication();
        setenv("ZENTAVO_HOME", folder.File("home").c_str(), 1);
        const std::string file = folder.File("office.zt3");
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        module->Zentv->UseLocalEngine("Zentv");
        module->Zentv->SetDatabaseFileName(file);
        module->Zentv->SetConnected(true);
        if (!module->OpenTables())
            return false;
        module->CurrentUser.IsAdministrator = true;
        module->CurrentUser.Status = 1;
        module->UserSignedIn = true;
        return true;
    }
    // The module, or nullptr with the benchmark skipped when the template
    // does not open.
    Tdm* OpenOrSkip(benchmark::State& state)
    {
        if (Open())
            return module.get();
        state.SkipWithError("the template did not open");
        return nullptr;
    }
    ~TBenchModule()
    {
        if (!module)
            return;
        for (TVelmDBTable* table : module->ZentvTables())
            table->SetActive(false);
        module->Zentv->SetConnected(false);
    }
};

// Fills the module's database and SQLite's in one transaction each:
// addRow(n) adds row n to both.
template <typename AddRow>
void FillBothSides(Tdm& module, TSQLiteAnchor& anchor, int count, const AddRow& addRow)
{
    module.StartTransaction();
    anchor.Exec("BEGIN");
    for (int n = 0; n < count; ++n)
        addRow(n);
    anchor.Exec("COMMIT");
    module.CommitTransaction();
}

inline void BindText(sqlite3_stmt* statement, int index, const std::string& text)
{
    sqlite3_bind_text(statement, index, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
}

inline void BindText(sqlite3_stmt* statement, int index, const QString& text)
{
    BindText(statement, index, text.toStdString());
}

// One row of a prepared insert, its statement ready for the next.
inline void StepAndReset(sqlite3_stmt* statement)
{
    sqlite3_step(statement);
    sqlite3_reset(statement);
}

}  // namespace ruv::bench

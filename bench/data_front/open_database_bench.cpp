// Opening and closing a database as the program does (Tdm.OpenLocalDatabase
// then Tdm.CloseDatabase on a copy of the installation template: the
// engine's file checks, the connect, every table object bound and opened,
// the caches, the per-database state and the full-text index beside it)
// against SQLite opening a file of the schema's 34 tables and preparing one
// SELECT on each. The counter "ratio" is program time / SQLite time.
#include "app/datamodule/dm.h"
#include "bench/data_front/bench_application.h"
#include "bench/engine_support/engine_bench.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QFile>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv {
namespace {

void sqliteExec(sqlite3* db, const std::string& sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
}

void BM_OpenCloseDatabase(benchmark::State& state)
{
    bench::BenchApplication();
    UseProgramResources(ZentavoArtwork());
    bench::EngineUse engine;
    bench::BenchFolder folder;
    qputenv("ZENTAVO_HOME", QByteArray::fromStdString(folder.File("home")));
    const std::string file = folder.File("office.zt3");
    schema::WriteTemplate(file);
    const std::string anchorFile = folder.File("office.sqlite");
    {
        sqlite3* db = nullptr;
        sqlite3_open(anchorFile.c_str(), &db);
        for (const schema::TableDesc& table : schema::Tables()) {
            std::string sql = "CREATE TABLE \"" + std::string(table.name) + "\" (";
            bool first = true;
            for (const schema::FinalColumn& column : schema::FinalColumns(table)) {
                sql += (first ? "\"" : ", \"") + column.name + "\"";
                first = false;
            }
            sqliteExec(db, sql + ")");
        }
        sqlite3_close(db);
    }
    auto module = std::make_unique<Tdm>();
    const QString fileName = QString::fromStdString(file);
    // The first open makes the index file beside the database; the runs
    // measure opening one that has it, as every later open does.
    module->OpenLocalDatabase(fileName);
    module->CloseDatabase();
    bench::SideBySide(state, {[&] {
                                  if (!module->OpenLocalDatabase(fileName))
                                      state.SkipWithError("the template did not open");
                                  module->CloseDatabase();
                              },
                              [&] {
                                  sqlite3* db = nullptr;
                                  sqlite3_open_v2(anchorFile.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
                                  for (const schema::TableDesc& table : schema::Tables()) {
                                      sqlite3_stmt* statement = nullptr;
                                      const std::string sql = "SELECT * FROM \"" + std::string(table.name) + "\"";
                                      if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                                          state.SkipWithError("SQLite refused a SELECT");
                                      sqlite3_finalize(statement);
                                  }
                                  sqlite3_close(db);
                              }});
    module.reset();
}
BENCHMARK(BM_OpenCloseDatabase)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ruv

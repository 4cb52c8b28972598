// Opening a database of the current structure the data module's way beside
// opening its tables directly: OpenTables' work on the data front (binding
// the 33 table objects, the missing-table checks, every upgrade probe, then
// opening all 33) against 33 engine table components opened by name, on one
// copy of the installation template made once per run. The counter "ratio"
// is data-front time / component time: the price of the probes and binding.
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

// A database name of its own: the other benchmarks of the program keep
// theirs open for the whole run, and one name stands for one file.
constexpr const char* DatabaseName = "ZentvOpenTables";

void BM_OpenTables(benchmark::State& state)
{
    bench::EngineUse engine;
    bench::BenchFolder folder;
    const std::string file = folder.File("office.zt3");
    schema::WriteTemplate(file);
    TVelmDB db(DatabaseName);
    db.UseLocalEngine(DatabaseName);
    db.SetDatabaseFileName(file);
    db.SetConnected(true);
    std::vector<std::string> names;
    for (const schema::TableDesc& table : schema::Tables())
        if (std::string(table.name) != "dbBoss")
            names.push_back(table.name);
    bench::SideBySide(state, {[&] {
                                  std::vector<std::unique_ptr<TVelmDBTable>> tables;
                                  std::vector<TVelmDBTable*> objects;
                                  for (const std::string& name : names) {
                                      tables.push_back(std::make_unique<TVelmDBTable>(&db, false, name));
                                      objects.push_back(tables.back().get());
                                  }
                                  const schema::TPrepareReport report = schema::PrepareTables(db, objects, {});
                                  if (!report.stepsRun.empty() || !report.createdTables.empty())
                                      state.SkipWithError("the template needed work");
                                  for (TVelmDBTable* table : objects)
                                      table->SetActive(true);
                                  for (TVelmDBTable* table : objects)
                                      table->SetActive(false);
                              },
                              [&] {
                                  std::vector<std::unique_ptr<TRUVTable>> tables;
                                  for (const std::string& name : names) {
                                      tables.push_back(std::make_unique<TRUVTable>());
                                      tables.back()->SetDatabaseName(DatabaseName);
                                      tables.back()->SetTableName(name);
                                      tables.back()->Open();
                                  }
                                  for (auto& table : tables)
                                      table->Close();
                              }});
}
BENCHMARK(BM_OpenTables)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ruv

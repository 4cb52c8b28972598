// The data front on the local engine beside the engine components it wraps,
// on one 10,000-row table (100,000 with ZT_BENCH_FULL=1, see bench/quick.h;
// ID integer with an index, CODE varchar(30), NAME varchar(60), QTY integer)
// of a database file made once per run:
//   QueryWalk        SELECT ID, NAME, QTY walked to the end, the three columns
//                    read a row: TVelmDBQuery by name beside TRUVQuery with
//                    its fields taken once;
//   LocateEditPost   500 rounds (10,000 full) of Locate by a random ID,
//                    Edit, a new QTY, Post: TVelmDBTable beside TRUVTable.
// Each iteration times the data front and the component doing the same
// work; the counter "ratio" is data-front time / component time.
#include "bench/quick.h"
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/table.h"
#include "engine/core/local_cursor.h"
#include "base/dataset/fields.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

const int32_t RowCount = bench::Sized(100000, 10000, 2000);
const int32_t Rounds = bench::Sized(10000, 500, 200);

// The name of the database the benchmarks of this file share. It stays
// open for the whole run, so it is not the program's own ("Zentv"), which
// the program's other benchmarks open on files of their own.
constexpr const char* FrontDatabaseName = "FrontBench";

// The engine, a data-front handle on a new file holding the filled table.
class FrontBench {
public:
    FrontBench() : db_(FrontDatabaseName)
    {
        db_.UseLocalEngine(FrontDatabaseName);
        db_.SetDatabaseFileName(folder_.File("front.zt3"));
        db_.EngineDatabase()->CreateDatabase();
        db_.SetConnected(true);
        bench::CreateFilledTable(*db_.EngineDatabase()->EngineSession(), "ITEMS",
                                 {{"ID", AdvancedType::Integer},
                                  {"CODE", AdvancedType::Varchar, 30},
                                  {"NAME", AdvancedType::Varchar, 60},
                                  {"QTY", AdvancedType::Integer}},
                                 {"ID"}, RowCount, [](TRUVLocalCursor& cursor, int32_t row) {
                                     const std::string code = "code " + std::to_string(row % 977);
                                     const std::string name = "item name " + std::to_string(row);
                                     const int32_t quantity = row % 1000;
                                     cursor.SetFieldData(0, &row, cursor.RecordBuffer);
                                     cursor.SetFieldData(1, code.c_str(), cursor.RecordBuffer);
                                     cursor.SetFieldData(2, name.c_str(), cursor.RecordBuffer);
                                     cursor.SetFieldData(3, &quantity, cursor.RecordBuffer);
                                 });
    }
    TVelmDB& Db() { return db_; }
    static FrontBench& Get()
    {
        static FrontBench bench;
        return bench;
    }

private:
    bench::EngineUse engine_;
    bench::BenchFolder folder_;
    TVelmDB db_;
};

void BM_QueryWalk(benchmark::State& state)
{
    FrontBench& bench = FrontBench::Get();
    const std::string sql = "SELECT ID, NAME, QTY FROM ITEMS";
    bench::SideBySide(state, {[&] {
                                  TVelmDBQuery query(&bench.Db());
                                  query.GetSQL()->Add(sql);
                                  query.Open();
                                  int64_t sum = 0;
                                  for (query.First(); !query.GetEof(); query.Next())
                                      sum += query.GetAsInteger("ID") + query.GetAsString("NAME").size() +
                                             query.GetAsInteger("QTY");
                                  benchmark::DoNotOptimize(sum);
                                  query.Close();
                              },
                              [&] {
                                  TRUVQuery query;
                                  query.SetDatabaseName(FrontDatabaseName);
                                  query.SetSQL(sql);
                                  query.Open();
                                  TField* id = query.FieldByName("ID");
                                  TField* name = query.FieldByName("NAME");
                                  TField* quantity = query.FieldByName("QTY");
                                  int64_t sum = 0;
                                  for (query.First(); !query.Eof(); query.Next())
                                      sum += id->AsInteger() + name->AsString().size() + quantity->AsInteger();
                                  benchmark::DoNotOptimize(sum);
                                  query.Close();
                              }});
}
BENCHMARK(BM_QueryWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LocateEditPost(benchmark::State& state)
{
    FrontBench& bench = FrontBench::Get();
    std::vector<int32_t> ids(Rounds);
    std::mt19937 random(97);
    for (int32_t& id : ids)
        id = 1 + static_cast<int32_t>(random() % RowCount);
    TVelmDBTable front(&bench.Db(), false, "ITEMS");
    front.CreateLocalTable();
    TRUVTable table;
    table.SetDatabaseName(FrontDatabaseName);
    table.SetTableName("ITEMS");
    int32_t pass = 0;
    bench::SideBySide(state, {[&] {
                                  ++pass;
                                  front.SetActive(true);
                                  for (const int32_t id : ids) {
                                      if (!front.Locate("ID", TVariant::FromInteger(id)))
                                          state.SkipWithError("the front did not find a row");
                                      front.Edit();
                                      front.SetAsInteger("QTY", id + pass);
                                      front.Post();
                                  }
                                  front.SetActive(false);
                              },
                              [&] {
                                  table.Open();
                                  for (const int32_t id : ids) {
                                      if (!table.Locate("ID", TVariant::FromInteger(id), 0))
                                          state.SkipWithError("the table did not find a row");
                                      table.Edit();
                                      table.FieldByName("QTY")->SetAsInteger(id - pass);
                                      table.Post();
                                  }
                                  table.Close();
                              }});
}
BENCHMARK(BM_LocateEditPost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

// "WHERE ID IN (100 ids)" through the query component beside SQLite in the
// same run: 100,000 rows of an indexed ID, a title and a code in a database
// file of each engine, and 50 statements each asking for the titles of 100
// random ids (some repeated, some missing), every row of each result read.
// The counter "ratio" is the engine's time / SQLite's time. The quick run
// uses 2,000 rows.
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "engine/base/metadata_defs.h"
#include "engine/components/query.h"
#include "engine/core/local_cursor.h"
#include "base/dataset/fields.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// Both engines are filled with the same rows, and the statement texts are built once, before
// SideBySide gets its closures. The two main closures walk those shared texts and count rows into
// ourRows and theirRows, which the third closure compares, so a time only stands if both sides
// found equally many rows. Everything the closures capture by reference lives until the function
// returns.
const int32_t RowCount = bench::Sized(100000, 2000);
constexpr int Statements = 50;
constexpr int IdsPerStatement = 100;

void BM_IdInListBesideSQLite(benchmark::State& state)
{
    bench::BenchDatabaseFile file("BENCH");
    // Row 13, for example, gives 102947 % 100003 = 2944. The product stays within int32_t up to
    // row 271,181, so a much larger RowCount would need a wider type here.
    const auto title = [](int32_t row) { return "title " + std::to_string(row * 7919 % 100003); };
    bench::CreateFilledTable(file.Session(), "NOTES",
                             {{"ID", AdvancedType::Integer}, {"TITLE", AdvancedType::Varchar, 40},
                              {"CODE", AdvancedType::Integer}},
                             {"ID"}, RowCount, [&](TRUVLocalCursor& cursor, int32_t row) {
                                 const std::string text = title(row);
                                 const int32_t code = row % 97;
                                 // The fields go by their position in the column list above, and
                                 // each pointer must lead to data of that column's type: int32_t
                                 // for the integers, zero-ended text for TITLE.
                                 cursor.SetFieldData(0, &row, cursor.RecordBuffer);
                                 cursor.SetFieldData(1, text.c_str(), cursor.RecordBuffer);
                                 cursor.SetFieldData(2, &code, cursor.RecordBuffer);
                             });
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // ID is not declared PRIMARY KEY, which in SQLite would make it the rowid itself. A lookup
    // therefore goes through BY_ID and then to the table row for TITLE.
    anchor.Exec("CREATE TABLE NOTES (ID INTEGER, TITLE TEXT, CODE INTEGER); CREATE INDEX BY_ID ON NOTES (ID)");
    {
        sqlite3_stmt* insert = anchor.Prepare("INSERT INTO NOTES VALUES (?1, ?2, ?3)");
        // One transaction holds all inserts; without it SQLite would commit each row by itself.
        anchor.Exec("BEGIN");
        for (int32_t row = 1; row <= RowCount; ++row) {
            sqlite3_bind_int(insert, 1, row);
            const std::string text = title(row);
            // SQLITE_TRANSIENT makes SQLite copy the text, since the string dies at the end of
            // each pass while the binding outlives it.
            sqlite3_bind_text(insert, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, row % 97);
            sqlite3_step(insert);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        anchor.Exec("COMMIT");
        sqlite3_finalize(insert);
    }
    // The statements' texts, the same on both sides; ids past the table's
    // end find nothing.
    std::mt19937 random(20261225);
    // The full run draws from 1 to 110,000, so about one id in eleven lies past the last row.
    std::uniform_int_distribution<int32_t> pick(1, RowCount + RowCount / 10);
    std::vector<std::string> texts;
    for (int s = 0; s < Statements; ++s) {
        std::string text = "SELECT TITLE FROM NOTES WHERE ID IN (";
        // An id drawn twice in one list still yields its row once, as IN only tests membership.
        for (int n = 0; n < IdsPerStatement; ++n)
            text += (n ? ", " : "") + std::to_string(pick(random));
        texts.push_back(text + ")");
    }
    int64_t ourRows = 0, theirRows = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      // The closure can run repeatedly, so the count starts again
                                      // and holds the last run alone.
                                      ourRows = 0;
                                      for (const std::string& text : texts) {
                                          // A new query for each text keeps its setup inside the
                                          // measured work, as Prepare and finalize are on the
                                          // SQLite side.
                                          TRUVQuery query;
                                          query.SetDatabaseName("BENCH");
                                          query.SetSQL(text);
                                          query.Open();
                                          for (query.First(); !query.Eof(); query.Next()) {
                                              benchmark::DoNotOptimize(query.Fields()[0]->AsString());
                                              ++ourRows;
                                          }
                                          query.Close();
                                      }
                                  },
                              .yardstick =
                                  [&] {
                                      theirRows = 0;
                                      for (const std::string& text : texts) {
                                          sqlite3_stmt* select = anchor.Prepare(text);
                                          while (sqlite3_step(select) == SQLITE_ROW) {
                                              benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
                                              ++theirRows;
                                          }
                                          sqlite3_finalize(select);
                                      }
                                  },
                              .afterYardstick =
                                  [&] {
                                      // Equal counts of zero are refused too, as two empty results
                                      // would compare nothing.
                                      if (ourRows != theirRows || ourRows == 0)
                                          state.SkipWithError("the engines found other rows");
                                  }});
    // At most 50 * 100 = 5,000; missing and repeated ids lower it.
    state.counters["rows"] = double(ourRows);
}
BENCHMARK(BM_IdInListBesideSQLite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

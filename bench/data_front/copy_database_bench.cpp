// Tdm.CopyDatabaseTo, the backup copy, of a database with 100,000 rows
// over five narrow tables (every table of the file recreated in the new one with
// its indexes and rows, the two-bar window shown) against SQLite's VACUUM
// INTO of the same rows in tables of the same columns. The counter "ratio"
// is program time / SQLite time.
#include "bench/data_front/bench_module.h"

#include "data/front/velm_db_query.h"
#include "foundation/dialogs/progress_forms.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QFile>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace ruv {
namespace {

void BM_CopyDatabaseTo(benchmark::State& state)
{
    UseProgramResources(ZentavoArtwork());
    bench::TBenchModule bench;
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    const std::vector<std::pair<std::string, std::string>> tables = {
        {"Links", "FromId, ToId, FromIdType, ToIdType"},
        {"pop3UIDL", "MsgId"},
        {"AppCategories", "Name, Color"},
        {"TaskCategories", "Name, Color"},
        {"FlagMarkers", "Name, ImageIndex"},
    };
    bench::TSQLiteAnchor anchor("DELETE", "NORMAL");
    const auto both = [&](const std::string& sql) {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
        anchor.Exec(sql);
    };
    const std::vector<std::string> firstRows = {"1, 2, 202, 602", "'<m@x>'", "'Meeting', 255", "'Calls', 2",
                                                "'Urgent', 1"};
    for (size_t n = 0; n < tables.size(); ++n) {
        const auto& [table, columns] = tables[n];
        anchor.Exec("CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, " + columns + ")");
        both("INSERT INTO " + table + " (" + columns + ") VALUES (" + firstRows[n] + ")");
    }
    // Doubled fourteen times: 16,384 rows each, then 18,080 more links,
    // in one transaction on each side.
    module->StartTransaction();
    anchor.Exec("BEGIN");
    for (int round = 0; round < 14; ++round)
        for (const auto& [table, columns] : tables)
            both("INSERT INTO " + table + " (" + columns + ") SELECT " + columns + " FROM " + table);
    for (const char* last : {"16384", "1696"})
        both(std::string("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) SELECT FromId, ToId, FromIdType, "
                         "ToIdType FROM Links WHERE id <= ") +
             last);
    anchor.Exec("COMMIT");
    module->CommitTransaction();
    const std::string ours = bench.folder.File("copy.zt3");
    const std::string theirs = bench.folder.File("copy.sqlite");
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      module->CopyDatabaseTo(QString::fromStdString(ours));
                                      if (!FormProgress || FormProgress->Label2->text() != QLatin1String("Complete"))
                                          state.SkipWithError("the copy reported errors");
                                  },
                              .yardstick = [&] { anchor.Exec("VACUUM INTO '" + theirs + "'"); },
                              .beforeMeasured =
                                  [&] {
                                      delete FormProgress;
                                      std::remove(ours.c_str());
                                  },
                              .beforeYardstick = [&] { std::remove(theirs.c_str()); }});
    delete FormProgress;
}
BENCHMARK(BM_CopyDatabaseTo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

// Commits through the rollback journal beside SQLite (rollback journal,
// synchronous=FULL, 4096-byte pages, the same process and folder kind):
// autocommitted one-page commits beside autocommitted single-row updates,
// and one 10,000-page commit beside a transaction that changes as many
// pages. The engine also runs without its journal (and then without syncs,
// as it committed before), which gives what the journal costs.
#include "bench/quick.h"
#include "bench/anchor/sqlite_anchor.h"
#include "engine/base/constants.h"
#include "engine/storage/disk_page_manager.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace ruv;
using ruv::bench::TSQLiteAnchor;

constexpr int32_t kSession = 1;
const int32_t kBigPages = ruv::bench::Sized(10000, 200);

// An engine database in a private folder with pageCount committed pages.
class EngineFile {
public:
    EngineFile(int32_t pageCount, bool journal)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_journal_benchXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no private folder");
        folder_ = pattern;
        manager_.CreateDatabaseFile(folder_ + "/bench.zt3", 4096, 8);
        manager_.JournalCommits = journal;
        manager_.SyncCommits = journal;
        for (int32_t i = 0; i < pageCount; ++i) {
            TRUVPage* page = manager_.AddPage(kSession);
            pages_.push_back(page->PageNo);
            manager_.ReleasePage(page);
        }
        manager_.ApplyChanges(kSession);
    }
    ~EngineFile()
    {
        manager_.CloseDatabase();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Changes pages [first, first + count) and commits them.
    void Commit(int32_t first, int32_t count, uint8_t value)
    {
        for (int32_t i = first; i < first + count; ++i) {
            TRUVPage* page = manager_.GetPage(kSession, pages_[size_t(i) % pages_.size()]);
            std::memset(page->GetData(), value, 64);
            page->Dirty = true;
            manager_.ReleasePage(page);
        }
        manager_.ApplyChanges(kSession);
    }

private:
    std::string folder_;
    TRUVDiskPageManager manager_{TRUVLockParams{3, 1}};
    std::vector<int32_t> pages_;
};

void BM_EngineOnePageCommit(benchmark::State& state)
{
    EngineFile file(100, state.range(0) != 0);
    int32_t n = 0;
    for (auto _ : state) {
        file.Commit(n % 100, 1, uint8_t(n));
        ++n;
    }
    state.SetItemsProcessed(state.iterations());
}

// A table of rows about a page each, so a row update changes one page.
void FillRows(TSQLiteAnchor& anchor, int32_t rows)
{
    anchor.Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT COLLATE ZT_NOCASE, b BLOB)");
    anchor.Exec("BEGIN");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO t VALUES (?, 'x', zeroblob(3000))");
    for (int32_t i = 0; i < rows; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    anchor.Exec("COMMIT");
}

void BM_SQLiteOneRowUpdate(benchmark::State& state)
{
    TSQLiteAnchor anchor("DELETE", "FULL");
    FillRows(anchor, 100);
    sqlite3_stmt* update = anchor.Prepare("UPDATE t SET v = ? WHERE id = ?");
    int32_t n = 0;
    for (auto _ : state) {
        const std::string text = "value " + std::to_string(n);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(update, 2, n % 100);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError("update failed");
        sqlite3_reset(update);
        ++n;
    }
    sqlite3_finalize(update);
    state.SetItemsProcessed(state.iterations());
}

void BM_EngineBigCommit(benchmark::State& state)
{
    EngineFile file(kBigPages, state.range(0) != 0);
    uint8_t value = 0;
    for (auto _ : state)
        file.Commit(0, kBigPages, ++value);
    state.SetItemsProcessed(state.iterations() * kBigPages);
}

void BM_SQLiteBigTransaction(benchmark::State& state)
{
    TSQLiteAnchor anchor("DELETE", "FULL");
    FillRows(anchor, kBigPages);
    sqlite3_stmt* update = anchor.Prepare("UPDATE t SET v = ?");
    int32_t n = 0;
    for (auto _ : state) {
        const std::string text = "value " + std::to_string(++n);
        sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(update) != SQLITE_DONE)
            state.SkipWithError("update failed");
        sqlite3_reset(update);
    }
    sqlite3_finalize(update);
    state.SetItemsProcessed(state.iterations() * kBigPages);
}

BENCHMARK(BM_EngineOnePageCommit)->ArgName("journal")->Arg(1)->Arg(0)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLiteOneRowUpdate)->MinTime(1.0)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineBigCommit)->ArgName("journal")->Arg(1)->Arg(0)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteBigTransaction)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

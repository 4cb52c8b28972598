// The PIM workload's four steps on the engine and on SQLite in one process,
// each row reporting the engine's time, SQLite's time and the ratio engine /
// SQLite: the four with encryption off, the four with AES-256 beside the same
// SQLite figures, and the autocommit updates without the flush after each.
// ZT_PIM_N sets the record count (20,000 when not set, 300 in the quick run;
// "20k", "100k" and "1m" name the sizes the comparisons are made at), and
// ZT_PIM_SESSION_PAGES the engine's changed-page limit. Both
// sides run with the same page-cache bytes (PimPageCacheBytes). A row's times are
// the medians of several runs of its step (engine_min_s / sqlite_min_s the
// shortest), the two sides taking turns; spilled and reloaded count the
// engine's changed pages that left memory before their commit and came back.
// ZT_PIM_COUNT_FETCHES adds the engine's page fetches and cache hits by page
// kind.
#include "bench/engine_pim/pim_workload.h"
#include "bench/quick.h"
#include "engine/collation/collation.h"
#include "engine/storage/pages.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv::bench {
namespace {

enum class Step { Insert, Lookup, List, Update, UpdateWithoutFlush };

// ZT_PIM_N: a count, or one of the named sizes "20k", "100k" and "1m".
int32_t Count()
{
    const char* text = std::getenv("ZT_PIM_N");
    const std::string name = text != nullptr ? text : "";
    if (name == "20k")
        return 20000;
    if (name == "100k")
        return 100000;
    if (name == "1m")
        return 1000000;
    const int32_t n = std::atoi(name.c_str());
    return n >= 100 ? n : Sized(20000, 300);
}

// A private folder for the engine's files, removed afterwards.
class PrivateFolder {
public:
    PrivateFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt_pimXXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no private folder");
        path_ = pattern;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

template <typename Work>
double Timed(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How many times a row times its step. The reads (lookups, folder lists)
// and the updates leave the database as they found it in everything the
// next run depends on, so they are run again on the same filled database;
// a single list takes a few hundredths of a second, too short to time once
// on a loaded machine. The insert needs a new database each time: each of
// its runs fills a new one on each side, so that a single slow run of either
// side (a page fault storm, another program's burst) does not decide the row.
// ZT_PIM_REPEAT overrides the count of every step.
int32_t Repetitions(Step step)
{
    const char* text = std::getenv("ZT_PIM_REPEAT");
    if (text != nullptr && std::atoi(text) > 0)
        return std::atoi(text);
    if (QuickRun())
        return 1;
    switch (step) {
    case Step::List: return 15;
    case Step::Lookup: return 5;
    default: return 3;
    }
}

// The median of a run's times, and the shortest.
struct TRunTimes {
    std::vector<double> Seconds;
    double Median() const
    {
        std::vector<double> sorted = Seconds;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Shortest() const { return Seconds.empty() ? 0 : *std::min_element(Seconds.begin(), Seconds.end()); }
};

// One side, filled and ready for its timed step (the insert is timed on an
// empty table).
class TPimSide {
public:
    TPimSide(std::unique_ptr<TPimWorkload> workload, Step step) : workload_(std::move(workload)), step_(step)
    {
        workload_->Create();
        if (step_ != Step::Insert)
            workload_->InsertAll();
    }
    ~TPimSide()
    {
        try {
            workload_->Close();
        } catch (...) {
        }
    }
    TPimSide(const TPimSide&) = delete;
    TPimSide& operator=(const TPimSide&) = delete;

    // One timed run of the step, its time added to times.
    void Run(TRunTimes& times)
    {
        TPimWorkload& w = *workload_;
        double seconds = 0;
        switch (step_) {
        case Step::Insert: seconds = Timed([&] { w.InsertAll(); }); break;
        case Step::Lookup: seconds = Timed([&] { benchmark::DoNotOptimize(w.LookupAll()); }); break;
        case Step::List: seconds = Timed([&] { benchmark::DoNotOptimize(w.ListFolders()); }); break;
        case Step::Update: seconds = Timed([&] { benchmark::DoNotOptimize(w.UpdateModified(true)); }); break;
        case Step::UpdateWithoutFlush:
            seconds = Timed([&] { benchmark::DoNotOptimize(w.UpdateModified(false)); });
            break;
        }
        times.Seconds.push_back(seconds);
    }

private:
    std::unique_ptr<TPimWorkload> workload_;
    Step step_;
};

// SQLite's times for a step (median, shortest), measured once and shared by
// the rows beside it; the updates without the flush stand beside the flushed
// ones (SQLite's defaults put every autocommit change on the disk anyway).
struct TSQLiteTimes {
    double Median = 0, Shortest = 0;
};
std::map<Step, TSQLiteTimes>& SQLiteMeasured()
{
    static std::map<Step, TSQLiteTimes> measured;
    return measured;
}
Step SQLiteStep(Step step) { return step == Step::UpdateWithoutFlush ? Step::Update : step; }

// The engine's text order (which SQLite's title collation here calls too)
// builds the tables of its quick comparison once per process, after some ten
// thousand comparisons. That is done before the first timed step, so that it
// is charged to neither side: otherwise the first row's engine insert paid it
// for both.
void PrepareTextOrder()
{
    static const bool prepared = [] {
        for (int32_t i = 0; i < 20000; ++i)  // more than the order waits for
            CompareTextW(u"Note 00000001", 13, u"note 00000002", 13, true);
        return true;
    }();
    (void)prepared;
}

// The engine's page fetches in its timed runs, by page type: per run, and
// the share the cache answered (fetch_<kind>, hit_<kind>), for the kinds
// fetched at all. Counted only when ZT_PIM_COUNT_FETCHES is set (the count
// costs a little at every fetch).
struct TFetches {
    TRUVPageManager::TFetchCounts Counts;
    void Add(const TRUVPageManager::TFetchCounts& before, const TRUVPageManager::TFetchCounts& after)
    {
        for (int32_t kind = 0; kind < TRUVPageManager::CachePageKinds; ++kind) {
            Counts.Hits[kind] += after.Hits[kind] - before.Hits[kind];
            Counts.Reads[kind] += after.Reads[kind] - before.Reads[kind];
        }
    }
    static std::string KindName(int32_t kind)
    {
        switch (kind) {
        case 10: return "data";
        case 11: return "large";
        case 12: return "rows";
        case 13: return "map";
        case TRUVPageManager::CachePageKinds - 1: return "index";
        default: return "type" + std::to_string(kind);
        }
    }
    void Report(benchmark::State& state, int32_t runs) const
    {
        for (int32_t kind = 0; kind < TRUVPageManager::CachePageKinds; ++kind) {
            const double total = double(Counts.Hits[kind] + Counts.Reads[kind]);
            if (total == 0)
                continue;
            state.counters["fetch_" + KindName(kind)] = total / runs;
            state.counters["hit_" + KindName(kind)] = double(Counts.Hits[kind]) / total;
        }
    }
};

void PimRow(benchmark::State& state, Step step, bool encrypted)
{
    PrepareTextOrder();
    PrivateFolder folder;
    TPimOptions options;
    options.Count = Count();
    options.FileName = folder.File("pim.zt3");
    options.Encrypted = encrypted;
    // ZT_PIM_SESSION_PAGES: the engine's changed pages kept in memory
    // (0: all; the program's limit when not set), to weigh the limit.
    if (const char* pages = std::getenv("ZT_PIM_SESSION_PAGES"); pages != nullptr && *pages != 0)
        options.SessionPages = std::atoi(pages);
    const int32_t runs = Repetitions(step);
    double engineSeconds = 0, engineShortest = 0;
    TSQLiteTimes sqlite;
    const uint64_t spilledBefore = TRUVPageManager::PagesSpilledInProcess();
    const uint64_t reloadedBefore = TRUVPageManager::PagesReloadedInProcess();
    TFetches fetches;
    const bool countFetches = std::getenv("ZT_PIM_COUNT_FETCHES") != nullptr;
    TRUVPageManager::CountFetchesInProcess(countFetches);
    for (auto _ : state) {
        // Step by step in turns with SQLite when SQLite's figure is still
        // to be taken, so that both sides meet the same load.
        const bool measureSQLite = SQLiteMeasured().count(SQLiteStep(step)) == 0;
        std::unique_ptr<TPimSide> engine, anchor;
        TRunTimes engineTimes, anchorTimes;
        TPimOptions anchorOptions;
        anchorOptions.Count = options.Count;
        for (int32_t run = 0; run < runs; ++run) {
            // The insert needs an empty table each time; the side before is
            // closed first, so that only one database of a side is open.
            if (!engine || step == Step::Insert) {
                engine.reset();
                engine = std::make_unique<TPimSide>(MakeEnginePimWorkload(options), step);
            }
            const TRUVPageManager::TFetchCounts before = TRUVPageManager::FetchCountsInProcess();
            engine->Run(engineTimes);
            fetches.Add(before, TRUVPageManager::FetchCountsInProcess());
            if (!measureSQLite)
                continue;
            if (!anchor || step == Step::Insert) {
                anchor.reset();
                anchor = std::make_unique<TPimSide>(MakeSQLitePimWorkload(anchorOptions), SQLiteStep(step));
            }
            anchor->Run(anchorTimes);
        }
        if (measureSQLite)
            SQLiteMeasured()[SQLiteStep(step)] = {anchorTimes.Median(), anchorTimes.Shortest()};
        sqlite = SQLiteMeasured()[SQLiteStep(step)];
        engineSeconds = engineTimes.Median();
        engineShortest = engineTimes.Shortest();
        state.SetIterationTime(engineSeconds);
    }
    state.counters["engine_s"] = engineSeconds;
    state.counters["sqlite_s"] = sqlite.Median;
    state.counters["ratio"] = sqlite.Median > 0 ? engineSeconds / sqlite.Median : 0;
    state.counters["engine_min_s"] = engineShortest;
    state.counters["sqlite_min_s"] = sqlite.Shortest;
    state.counters["runs"] = runs;
    // The engine's changed pages that left memory before their commit, and
    // those read back, per run (setting up included).
    state.counters["spilled"] = double(TRUVPageManager::PagesSpilledInProcess() - spilledBefore) / runs;
    state.counters["reloaded"] = double(TRUVPageManager::PagesReloadedInProcess() - reloadedBefore) / runs;
    if (countFetches)
        fetches.Report(state, runs);
    state.counters["N"] = options.Count;
    state.counters["cache_bytes"] = double(PimPageCacheBytes());
}

#define PIM_ROW(name, step, encrypted)                                                              \
    BENCHMARK_CAPTURE(PimRow, name, step, encrypted)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond)

PIM_ROW(insert_in_txn, Step::Insert, false);
PIM_ROW(point_lookup, Step::Lookup, false);
PIM_ROW(folder_list_sorted, Step::List, false);
PIM_ROW(autocommit_update, Step::Update, false);
PIM_ROW(insert_in_txn_aes, Step::Insert, true);
PIM_ROW(point_lookup_aes, Step::Lookup, true);
PIM_ROW(folder_list_sorted_aes, Step::List, true);
PIM_ROW(autocommit_update_aes, Step::Update, true);
PIM_ROW(autocommit_update_no_flush, Step::UpdateWithoutFlush, false);

}  // namespace
}  // namespace ruv::bench

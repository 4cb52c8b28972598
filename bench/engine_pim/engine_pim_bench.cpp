// The PIM workload's four steps on the engine and on SQLite in one process,
// each row reporting the engine's time, SQLite's time and the ratio engine /
// SQLite: the four with encryption off, the four with AES-256 beside the same
// SQLite figures, and the autocommit updates without the flush after each.
// ZT_PIM_N sets the record count (20,000 when not set). A row's times are
// the medians of several runs of its step (engine_min_s / sqlite_min_s the
// shortest), the two sides taking turns.
#include "bench/engine_pim/pim_workload.h"
#include "engine/collation/collation.h"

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

int32_t Count()
{
    const char* text = std::getenv("ZT_PIM_N");
    const int32_t n = text != nullptr ? std::atoi(text) : 0;
    return n >= 100 ? n : 20000;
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
// on a loaded machine. The insert needs a new database each time: once.
// ZT_PIM_REPEAT overrides the count of the repeated steps.
int32_t Repetitions(Step step)
{
    if (step == Step::Insert)
        return 1;
    const char* text = std::getenv("ZT_PIM_REPEAT");
    if (text != nullptr && std::atoi(text) > 0)
        return std::atoi(text);
    switch (step) {
    case Step::List: return 15;
    case Step::Lookup: return 5;
    default: return 3;
    }
}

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

    // One timed run of the step; the times of all runs are kept.
    void Run()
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
        times_.push_back(seconds);
    }
    // The median of the runs' times, and the shortest.
    double Median() const
    {
        std::vector<double> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n == 0 ? 0 : n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
    double Shortest() const { return times_.empty() ? 0 : *std::min_element(times_.begin(), times_.end()); }

private:
    std::unique_ptr<TPimWorkload> workload_;
    Step step_;
    std::vector<double> times_;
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

void PimRow(benchmark::State& state, Step step, bool encrypted)
{
    PrepareTextOrder();
    PrivateFolder folder;
    TPimOptions options;
    options.Count = Count();
    options.FileName = folder.File("pim.zt3");
    options.Encrypted = encrypted;
    const int32_t runs = Repetitions(step);
    double engineSeconds = 0, engineShortest = 0;
    TSQLiteTimes sqlite;
    for (auto _ : state) {
        // Step by step in turns with SQLite when SQLite's figure is still
        // to be taken, so that both sides meet the same load.
        const bool measureSQLite = SQLiteMeasured().count(SQLiteStep(step)) == 0;
        TPimSide engine(MakeEnginePimWorkload(options), step);
        std::unique_ptr<TPimSide> anchor;
        TPimOptions anchorOptions;
        anchorOptions.Count = options.Count;
        for (int32_t run = 0; run < runs; ++run) {
            engine.Run();
            if (!measureSQLite)
                continue;
            // The insert's SQLite side needs an empty table each time.
            if (!anchor || step == Step::Insert)
                anchor = std::make_unique<TPimSide>(MakeSQLitePimWorkload(anchorOptions), SQLiteStep(step));
            anchor->Run();
        }
        if (measureSQLite)
            SQLiteMeasured()[SQLiteStep(step)] = {anchor->Median(), anchor->Shortest()};
        sqlite = SQLiteMeasured()[SQLiteStep(step)];
        engineSeconds = engine.Median();
        engineShortest = engine.Shortest();
        state.SetIterationTime(engineSeconds);
    }
    state.counters["engine_s"] = engineSeconds;
    state.counters["sqlite_s"] = sqlite.Median;
    state.counters["ratio"] = sqlite.Median > 0 ? engineSeconds / sqlite.Median : 0;
    state.counters["engine_min_s"] = engineShortest;
    state.counters["sqlite_min_s"] = sqlite.Shortest;
    state.counters["runs"] = runs;
    state.counters["N"] = options.Count;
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

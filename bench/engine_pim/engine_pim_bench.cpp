// The PIM workload's four steps on the engine and on SQLite in one process,
// each row reporting the engine's time, SQLite's time and the ratio engine /
// SQLite: the four with encryption off, the four with AES-256 beside the same
// SQLite figures, and the autocommit updates without the flush after each.
// ZT_PIM_N sets the record count (20,000 when not set).
#include "bench/engine_pim/pim_workload.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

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

// Seconds the step takes on a freshly filled database of the workload.
double TimeStep(TPimWorkload& workload, Step step)
{
    workload.Create();
    const auto timed = [](auto work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double seconds = 0;
    if (step == Step::Insert) {
        seconds = timed([&] { workload.InsertAll(); });
    } else {
        workload.InsertAll();
        switch (step) {
        case Step::Lookup: seconds = timed([&] { benchmark::DoNotOptimize(workload.LookupAll()); }); break;
        case Step::List: seconds = timed([&] { benchmark::DoNotOptimize(workload.ListFolders()); }); break;
        case Step::Update: seconds = timed([&] { benchmark::DoNotOptimize(workload.UpdateModified(true)); }); break;
        default: seconds = timed([&] { benchmark::DoNotOptimize(workload.UpdateModified(false)); }); break;
        }
    }
    workload.Close();
    return seconds;
}

// SQLite's time for a step, measured once and shared by the rows beside it.
double SQLiteSeconds(Step step)
{
    static std::map<Step, double> measured;
    const Step key = step == Step::UpdateWithoutFlush ? Step::Update : step;
    const auto found = measured.find(key);
    if (found != measured.end())
        return found->second;
    TPimOptions options;
    options.Count = Count();
    std::unique_ptr<TPimWorkload> sqlite = MakeSQLitePimWorkload(options);
    return measured[key] = TimeStep(*sqlite, key);
}

void PimRow(benchmark::State& state, Step step, bool encrypted)
{
    PrivateFolder folder;
    TPimOptions options;
    options.Count = Count();
    options.FileName = folder.File("pim.zt3");
    options.Encrypted = encrypted;
    double engineSeconds = 0, sqliteSeconds = 0;
    for (auto _ : state) {
        std::unique_ptr<TPimWorkload> engine = MakeEnginePimWorkload(options);
        engineSeconds = TimeStep(*engine, step);
        sqliteSeconds = SQLiteSeconds(step);
        state.SetIterationTime(engineSeconds);
    }
    state.counters["engine_s"] = engineSeconds;
    state.counters["sqlite_s"] = sqliteSeconds;
    state.counters["ratio"] = sqliteSeconds > 0 ? engineSeconds / sqliteSeconds : 0;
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

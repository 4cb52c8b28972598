// Page layer benchmarks: the page cache's hit path with 4096 cached pages
// (the program's cache size), against the miss path; and 100,000 page
// allocations through the free-space maps, plain and AES-encrypted (the
// encrypted run also reports its time as a ratio to the plain run's, which
// runs first in the same process: wall and processor time).
#include "engine/base/constants.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/pages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ruv;

class Scratch {
public:
    Scratch()
    {
        char pattern[] = "/tmp/enginebench-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~Scratch() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string File(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A database with `count` committed pages, reopened shared or exclusive.
std::vector<int32_t> FillDatabase(const std::string& name, int32_t count)
{
    TRUVDiskPageManager creator({10, 1});
    creator.CreateDatabaseFile(name, 4096, 8);
    std::vector<int32_t> pages;
    for (int32_t i = 0; i < count; ++i) {
        TRUVPage* page = creator.AddPage(1);
        pages.push_back(page->PageNo);
        creator.ReleasePage(page);
    }
    creator.ApplyChanges(1);
    return pages;
}

void CachePath(benchmark::State& state, bool exclusive, int32_t capacity)
{
    Scratch scratch;
    const std::string name = scratch.File("cache.zt3");
    const std::vector<int32_t> pages = FillDatabase(name, 4096);
    TRUVDiskPageManager manager({10, 1});
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, exclusive);
    manager.CacheCapacity = capacity;
    for (int32_t pageNo : pages)
        manager.ReleasePage(manager.GetPage(1, pageNo));
    std::mt19937 random(1);
    std::vector<int32_t> order(pages);
    std::shuffle(order.begin(), order.end(), random);
    size_t next = 0;
    for (auto _ : state) {
        TRUVPage* page = manager.GetPage(1, order[next]);
        benchmark::DoNotOptimize(page->GetData()[0]);
        manager.ReleasePage(page);
        next = (next + 1) % order.size();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CacheHit4096Exclusive(benchmark::State& state)
{
    CachePath(state, true, 4096);
}

// Shared files check every cached page against the header's change counter.
void BM_CacheHit4096Shared(benchmark::State& state)
{
    CachePath(state, false, 4096);
}

void BM_CacheMissExclusive(benchmark::State& state)
{
    CachePath(state, true, 30);
}

// Wall and processor seconds of the allocations of the last plain run.
struct Seconds {
    double wall = 0;
    double cpu = 0;
};
Seconds plainSeconds;

double ProcessSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void Allocate100k(benchmark::State& state, bool encrypted)
{
    Seconds spent;
    for (auto _ : state) {
        state.PauseTiming();
        Scratch scratch;
        TRUVDiskPageManager manager({10, 1});
        if (encrypted) {
            manager.CryptoInfo.Password.Assign("benchmark password");
            manager.CryptoInfo.CryptoAlgorithm = craRijndael_128;
            manager.CryptoInfo.CryptoMode = acmCBC;
        }
        manager.CreateDatabaseFile(scratch.File("alloc.zt3"), 4096, 8);
        state.ResumeTiming();
        const auto wallStart = std::chrono::steady_clock::now();
        const double cpuStart = ProcessSeconds();
        for (int i = 0; i < 100000; ++i)
            benchmark::DoNotOptimize(manager.AllocatePageNo());
        spent.cpu += ProcessSeconds() - cpuStart;
        spent.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.PauseTiming();
        manager.CloseDatabase();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    if (!encrypted) {
        plainSeconds = spent;
    } else if (plainSeconds.wall > 0 && plainSeconds.cpu > 0) {
        state.counters["wall_vs_plain"] = spent.wall / plainSeconds.wall;
        state.counters["cpu_vs_plain"] = spent.cpu / plainSeconds.cpu;
    }
}

void BM_Allocate100kPlain(benchmark::State& state)
{
    Allocate100k(state, false);
}

void BM_Allocate100kAES(benchmark::State& state)
{
    Allocate100k(state, true);
}

}  // namespace

BENCHMARK(BM_CacheHit4096Exclusive);
BENCHMARK(BM_CacheHit4096Shared);
BENCHMARK(BM_CacheMissExclusive);
BENCHMARK(BM_Allocate100kPlain)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Allocate100kAES)->Iterations(1)->Unit(benchmark::kMillisecond);

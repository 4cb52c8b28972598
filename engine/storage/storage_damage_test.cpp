// Damaged journals, database files, BLOB runs and node pages fed to the
// storage readers: the fuzz targets' seeds and a bounded random pass over
// the same harness, so that a reader which crashes, hangs, throws anything
// but an engine error, leaks or allocates far beyond its input fails here.
#include "engine/storage/storage_damage.h"

#include "engine/base/memory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

std::vector<std::vector<uint8_t>> Seeds(const std::string& target)
{
    std::vector<std::vector<uint8_t>> seeds;
    const std::filesystem::path folder = std::filesystem::path(ZT_SOURCE_DIR) / "fuzz" / "corpus" / target;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return seeds;
}

// Every seed, then mutations of the seeds (a few bytes changed, or cut).
void FeedSeedsAndMutations(const std::string& target, const std::function<void(const uint8_t*, size_t)>& feed, int mutations)
{
    const std::vector<std::vector<uint8_t>> seeds = Seeds(target);
    ASSERT_GE(seeds.size(), 3u) << target;
    const int64_t ceiling = MemoryManager.Allocated() + 4 * 1024 * 1024;
    std::mt19937 random(2046);
    for (const auto& seed : seeds) {
        feed(seed.data(), seed.size());
        ASSERT_LT(MemoryManager.Allocated(), ceiling) << target;
    }
    for (int input = 0; input < mutations; ++input) {
        std::vector<uint8_t> bytes = seeds[random() % seeds.size()];
        if (bytes.empty())
            continue;
        if (random() % 5 == 0) {
            bytes.resize(random() % bytes.size());
        } else {
            for (int i = 0, n = 1 + int(random() % 4); i < n; ++i)
                bytes[random() % bytes.size()] = random() % 3 == 0 ? 0xFF : uint8_t(random());
        }
        feed(bytes.data(), bytes.size());
        ASSERT_LT(MemoryManager.Allocated(), ceiling) << target << " input " << input;
    }
}

TEST(StorageDamageTest, DamagedInputsGiveEngineErrorsOnly)
{
    testsupport::DamagedStorage storage;
    FeedSeedsAndMutations("storage_journal", [&](const uint8_t* d, size_t n) { storage.FeedJournal(d, n); }, 60);
    FeedSeedsAndMutations("storage_database", [&](const uint8_t* d, size_t n) { storage.FeedDatabase(d, n); }, 150);
    FeedSeedsAndMutations("storage_blob", &testsupport::DamagedStorage::FeedBLOB, 200);
    FeedSeedsAndMutations("storage_nodes", &testsupport::DamagedStorage::FeedNodes, 200);
}

// Ten thousand damaged node pages (a root whose item count is past the page
// among the seeds), each searched as the store's and as the session's own
// pages: every search ends in the engine's error or an answer.
TEST(StorageDamageTest, TenThousandDamagedNodePagesNeverCrashASearch)
{
    FeedSeedsAndMutations("storage_nodes", &testsupport::DamagedStorage::FeedNodes, 10000);
}

}  // namespace
}  // namespace ruv

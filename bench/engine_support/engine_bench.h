// What the engine's benchmarks share (never linked into the program or its
// tests): the engine started while any user needs it, a private folder
// removed at the end, a database component open on a new file there, a table
// created and filled through the raw local cursor inside one transaction,
// and the timing frame that runs the measured work beside its yardstick.
#pragma once

#include "engine/base/data_types.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVBaseSession;
class TRUVDatabase;
class TRUVLocalCursor;

namespace bench {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point from);

// Keeps the engine started while one exists (the first starts it, the last
// stops it). programCache: the program's page cache size first.
class EngineUse {
public:
    explicit EngineUse(bool programCache = false);
    ~EngineUse();
    EngineUse(const EngineUse&) = delete;
    EngineUse& operator=(const EngineUse&) = delete;
};

// A private mkdtemp folder under /tmp, removed with everything in it.
class BenchFolder {
public:
    BenchFolder();
    ~BenchFolder();
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The engine in use and a database component named name, open on a new file
// "<name>.zt3" in a private folder.
class BenchDatabaseFile {
public:
    explicit BenchDatabaseFile(const std::string& name, bool programCache = false);
    ~BenchDatabaseFile();
    TRUVDatabase& Database() { return *database_; }
    TRUVBaseSession& Session();
    const BenchFolder& Folder() const { return folder_; }

private:
    EngineUse engine_;
    BenchFolder folder_;
    std::unique_ptr<TRUVDatabase> database_;
};

struct BenchColumn {
    const char* name;
    TRUVAdvancedFieldType type;
    int32_t size = 0;
};

// Creates table name in the session's database with the columns and one
// index "BY_<column>" per indexed column, then posts rowCount records inside
// one transaction; fill(cursor, row) sets row's fields (row counts from 1)
// in the cursor's cleared record buffer. Throws std::runtime_error when a
// record is refused.
void CreateFilledTable(TRUVBaseSession& session, const std::string& name, const std::vector<BenchColumn>& columns,
                       const std::vector<std::string>& indexed, int32_t rowCount,
                       const std::function<void(TRUVLocalCursor& cursor, int32_t row)>& fill);

// The timing frame: each iteration runs the measured work, then the
// yardstick's same work, each timed on its own, with untimed preparation
// before each side and tidying after the yardstick where given. The
// iteration time is the measured side's; the counter "ratio" is measured
// time / yardstick time over all iterations.
struct SideBySideWork {
    std::function<void()> measured;
    std::function<void()> yardstick;
    std::function<void()> beforeMeasured = {};
    std::function<void()> beforeYardstick = {};
    std::function<void()> afterYardstick = {};
};
void SideBySide(benchmark::State& state, const SideBySideWork& work);

}  // namespace bench
}  // namespace ruv

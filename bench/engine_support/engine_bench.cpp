// The engine benchmarks' shared frame; see engine_bench.h.
#include "bench/engine_support/engine_bench.h"

#include "engine/base/constants.h"
#include "engine/base/metadata_defs.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/core/local_cursor.h"
#include "engine/core/session_base.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace ruv::bench {

namespace {
// Gives engine benchmarks their lifetime and timing frame: engine started once per process,
// database component on a scratch file, table filled by raw cursor inserts, two workloads timed in
// turn. This count is the shared state behind it, stepped up by each EngineUse constructor and
// down by its destructor, with no lock, so users are expected to come and go on one thread.
int engineUsers = 0;
}  // namespace

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

EngineUse::EngineUse(bool programCache)
{
    // Only the step from 0 to 1 goes on, so a nested user's programCache has no effect: the first
    // user's choice stands until the count is back at 0.
    if (engineUsers++ > 0)
        return;
    if (programCache)
        SetProgramPageCacheSize();
    StartDatabaseEngine();
}

EngineUse::~EngineUse()
{
    if (--engineUsers == 0)
        StopDatabaseEngine();
}

BenchFolder::BenchFolder()
{
    // A writable local array, because mkdtemp replaces the X's in place; the finished name is
    // copied to path_ afterwards.
    char pattern[] = "/tmp/zt-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        throw std::runtime_error("no private folder for the benchmark");
    path_ = pattern;
}

BenchFolder::~BenchFolder()
{
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Members are built in declaration order, so the engine runs and the folder exists before the
// component is made.
BenchDatabaseFile::BenchDatabaseFile(const std::string& name, bool programCache) : engine_(programCache)
{
    database_ = std::make_unique<TRUVDatabase>();
    database_->SetDatabaseName(name);
    database_->SetDatabaseFileName(folder_.File(name + ".zt3"));
    database_->CreateDatabase();
    database_->Open();
}

// Drops the component first; the folder is then removed and the engine use released last, in
// reverse member order.
BenchDatabaseFile::~BenchDatabaseFile() { database_.reset(); }

TRUVBaseSession& BenchDatabaseFile::Session() { return *database_->EngineSession(); }

void CreateFilledTable(TRUVBaseSession& session, const std::string& name, const std::vector<BenchColumn>& columns,
                       const std::vector<std::string>& indexed, int32_t rowCount,
                       const std::function<void(TRUVLocalCursor& cursor, int32_t row)>& fill)
{
    TRUVFieldDefs fields;
    TRUVIndexDefs indexes;
    TRUVConstraintDefs constraints;
    for (const BenchColumn& column : columns) {
        TRUVFieldDef* field = fields.AddFieldDef();
        field->Name = column.name;
        field->SetDataType(column.type, column.size);
    }
    for (const std::string& column : indexed) {
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = "BY_" + column;
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = column;
    }
    TRUVLocalCursor cursor;
    cursor.Session = &session;
    cursor.TableName = name;
    cursor.CreateTable(fields, indexes, constraints);
    cursor.Open(nullptr, nullptr, nullptr);
    cursor.InitFieldDefs();
    // RecordBufferSize is read only after the table is open and its field definitions are
    // initialised.
    std::vector<uint8_t> buffer(static_cast<size_t>(cursor.RecordBufferSize), 0);
    cursor.RecordBuffer = buffer.data();
    session.StartTransaction();
    for (int32_t row = 1; row <= rowCount; ++row) {
        // One buffer serves every row, so the previous row's bytes must go before fill sets the
        // new ones.
        std::fill(buffer.begin(), buffer.end(), 0);
        cursor.InitRecord(cursor.RecordBuffer, true);
        fill(cursor, row);
        cursor.BeginInsert();
        cursor.PostRecord(true);
        if (cursor.ErrorCode != 0)
            throw std::runtime_error("engine insert failed: " + cursor.ErrorText);
    }
    session.Commit(true);
    // The vector owns this memory, so the cursor lets go of it before closing.
    cursor.RecordBuffer = nullptr;
    cursor.Close();
}

void SideBySide(benchmark::State& state, const SideBySideWork& work)
{
    double measured = 0, yardstick = 0;
    for (auto _ : state) {
        if (work.beforeMeasured)
            work.beforeMeasured();
        auto start = Clock::now();
        work.measured();
        // Read before beforeYardstick runs, which keeps that preparation out of the measured time.
        const double measuredTime = Seconds(start);
        if (work.beforeYardstick)
            work.beforeYardstick();
        start = Clock::now();
        work.yardstick();
        yardstick += Seconds(start);
        if (work.afterYardstick)
            work.afterYardstick();
        measured += measuredTime;
        // Google Benchmark uses this figure only for benchmarks registered with UseManualTime.
        state.SetIterationTime(measuredTime);
    }
    // Ratio of the totals, not a mean of ratios: 30 ms measured against 20 ms gives 1.5. A
    // yardstick total of zero gives 0 instead of a division.
    state.counters["ratio"] = yardstick > 0 ? measured / yardstick : 0;
}

}  // namespace ruv::bench

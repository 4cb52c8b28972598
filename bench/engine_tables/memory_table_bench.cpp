// Appending rows to a memory table and reading them back in natural order,
// at 10,000, 100,000 and 1,000,000 rows. Every row is (ID integer, VAL
// integer, NAME varchar(20)); the table grows its slot array by the default
// step, so the largest size shows what growing by that step costs. Beside
// them, when the SQLite anchor is built, SQLite's in-memory database appends
// and reads the same rows in the same process (one transaction for the
// appends, as a memory table has none).
#include "bench/quick.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_suite_support.h"

#include <benchmark/benchmark.h>

#ifdef ZT_WITH_SQLITE_ANCHOR
#include "bench/anchor/sqlite_anchor.h"
#endif

#include <algorithm>
#include <cstdio>
#include <string>

namespace ruv {
namespace {

// Times appends to, and a natural-order scan of, one engine table, with an optional SQLite
// counterpart. MemoryTable's constructor creates and opens the table and attaches one cursor,
// whose record buffer is shared by Append, which fills it, and ReadAll, which reads from it. The
// append benchmarks build a fresh table in each iteration, so set-up and tear-down count in their
// time. The read benchmarks fill one table before the loop and time only the scan. RowCounts gives
// both sides the same sizes.
class MemoryTable {
public:
    MemoryTable()
    {
        StartEngineDatabases();
        cursor_.TableName = "BENCH_ROWS";
        cursor_.MemoryTableAllocBy = DefaultMemoryTableAllocBy;
        table_ = MemoryDatabase->GetTableData(&cursor_);
        // The order of the AddFieldDef calls fixes the field numbers: ID is 0, VAL is 1 and NAME
        // is 2. Append and ReadAll use these numbers directly, so a new order here means changing
        // both.
        TRUVFieldDefs fields;
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* value = fields.AddFieldDef();
        value->Name = "VAL";
        value->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* name = fields.AddFieldDef();
        name->Name = "NAME";
        name->SetDataType(AdvancedType::Varchar, 20);
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        table_->CreateTable(&cursor_, fields, constraints, indexes);
        table_->OpenTable(&cursor_);
        cursor_.Attach(*table_);
    }
    ~MemoryTable()
    {
        table_->CloseTable(&cursor_);
        // Every instance uses the name BENCH_ROWS, and BM_MemoryTableAppend builds one per
        // iteration, so the table is closed and deleted before the next constructor asks for that
        // name.
        table_->DeleteTable(nullptr, false, false);
    }

    void Append(int32_t id)
    {
        const TRUVFieldDefs& fields = *table_->FieldManager->FieldDefs;
        // The buffer is reused from row to row; without clearing it, bytes that the three field
        // writes leave untouched would keep the previous row's content.
        std::fill(cursor_.record.begin(), cursor_.record.end(), 0);
        const int32_t value = id * 7;
        // Ten zero-padded digits make every name 14 characters long: id 42 gives "row 0000000042".
        // With its terminator that takes 15 of the 21 bytes.
        char name[21];
        std::snprintf(name, sizeof name, "row %010d", id);
        SetFieldDataToBuffer(0, fields, &id, cursor_.RecordBuffer);
        SetFieldDataToBuffer(1, fields, &value, cursor_.RecordBuffer);
        SetFieldDataToBuffer(2, fields, name, cursor_.RecordBuffer);
        if (!table_->InsertRecord(&cursor_))
            std::abort();
    }

    // Sum of the ID field over every row, read from BOF onwards.
    int64_t ReadAll()
    {
        const TRUVFieldDefs& fields = *table_->FieldManager->FieldDefs;
        // The sum needs 64 bits: the IDs 0 to 99,999 already add up to 4,999,950,000, beyond
        // int32_t.
        int64_t sum = 0;
        cursor_.SetToBOF();
        while (table_->GetRecord(&cursor_, grmNext) == nrRecordRead) {
            int32_t id = 0;
            GetFieldDataFromBuffer(0, fields, &id, cursor_.RecordBuffer);
            sum += id;
        }
        return sum;
    }

private:
    recordsuite::SuiteCursor cursor_;
    TRUVTableData* table_ = nullptr;
};

void BM_MemoryTableAppend(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        MemoryTable table;
        for (int32_t i = 0; i < rows; ++i)
            table.Append(i);
        // Makes the compiler treat the stored rows as observed, while the table still exists; it
        // is destroyed at the end of the iteration.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_MemoryTableReadNaturalOrder(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    MemoryTable table;
    for (int32_t i = 0; i < rows; ++i)
        table.Append(i);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.ReadAll());
    state.SetItemsProcessed(state.iterations() * rows);
}

// The row counts of the appends and reads (a small one in the quick run).
void RowCounts(benchmark::internal::Benchmark* b)
{
    // The early return keeps the large sizes out of a quick run, which gets 2,000 rows only.
    if (bench::QuickRun()) {
        b->Arg(2000);
        return;
    }
    b->Arg(10000)->Arg(100000)->Arg(1000000);
}

#ifdef ZT_WITH_SQLITE_ANCHOR
class SQLiteRows {
public:
    SQLiteRows() : anchor_("MEMORY", "OFF", true)
    {
        anchor_.Exec("CREATE TABLE bench_rows(id INTEGER, val INTEGER, name VARCHAR(20))");
        insert_ = anchor_.Prepare("INSERT INTO bench_rows(id, val, name) VALUES(?, ?, ?)");
        read_ = anchor_.Prepare("SELECT id FROM bench_rows");
    }
    ~SQLiteRows()
    {
        // A destructor's body runs before the members are destroyed, so both statements are
        // finalized before anchor_ goes.
        sqlite3_finalize(insert_);
        sqlite3_finalize(read_);
    }

    void AppendRows(int32_t rows)
    {
        anchor_.Exec("BEGIN");
        for (int32_t id = 0; id < rows; ++id) {
            char name[21];
            std::snprintf(name, sizeof name, "row %010d", id);
            sqlite3_bind_int(insert_, 1, id);
            sqlite3_bind_int(insert_, 2, id * 7);
            // SQLITE_TRANSIENT has SQLite copy the text, since the name buffer lasts only for this
            // pass of the loop.
            sqlite3_bind_text(insert_, 3, name, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(insert_) != SQLITE_DONE)
                std::abort();
            // A stepped statement must be reset before it accepts new bindings for the next row.
            sqlite3_reset(insert_);
        }
        anchor_.Exec("COMMIT");
    }

    int64_t ReadAll()
    {
        int64_t sum = 0;
        while (sqlite3_step(read_) == SQLITE_ROW)
            sum += sqlite3_column_int(read_, 0);
        // Rewinds the query, so that the next ReadAll starts at the first row again.
        sqlite3_reset(read_);
        return sum;
    }

private:
    bench::TSQLiteAnchor anchor_;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* read_ = nullptr;
};

void BM_SQLiteAppend(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        SQLiteRows table;
        table.AppendRows(rows);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SQLiteReadNaturalOrder(benchmark::State& state)
{
    const auto rows = static_cast<int32_t>(state.range(0));
    SQLiteRows table;
    table.AppendRows(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.ReadAll());
    state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK(BM_SQLiteAppend)->Apply(RowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteReadNaturalOrder)->Apply(RowCounts)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK(BM_MemoryTableAppend)->Apply(RowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryTableReadNaturalOrder)->Apply(RowCounts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruv

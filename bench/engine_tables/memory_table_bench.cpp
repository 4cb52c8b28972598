// Appending rows to a memory table and reading them back in natural order,
// at 10,000, 100,000 and 1,000,000 rows. Every row is (ID integer, VAL
// integer, NAME varchar(20)); the table grows its slot array by the default
// step, so the largest size shows what growing by that step costs. The
// comparison with SQLite's in-memory database, appending and reading the
// same rows in the same process, belongs beside these once the SQLite anchor
// of the benchmarks exists.
#include "engine/base/metadata_defs.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_suite_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace ruv {
namespace {

class MemoryTable {
public:
    MemoryTable()
    {
        StartEngineDatabases();
        cursor_.TableName = "BENCH_ROWS";
        cursor_.MemoryTableAllocBy = DefaultMemoryTableAllocBy;
        table_ = MemoryDatabase->GetTableData(&cursor_);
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
        table_->DeleteTable(nullptr, false, false);
    }

    void Append(int32_t id)
    {
        const TRUVFieldDefs& fields = *table_->FieldManager->FieldDefs;
        std::fill(cursor_.record.begin(), cursor_.record.end(), 0);
        const int32_t value = id * 7;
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

BENCHMARK(BM_MemoryTableAppend)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryTableReadNaturalOrder)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruv

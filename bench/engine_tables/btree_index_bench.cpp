// B-tree index speed beside SQLite's in-memory database in the same process:
// 100,000 records inserted into a memory table with one index (integer, or
// case-insensitive wide text) and 100,000 key lookups through it, against
// the same inserts and lookups on an indexed SQLite column (the text in the
// engine's case-insensitive collation); and the record number of the last of
// 100,000 entries, which walks the leaf chain, against SQLite counting the
// keys up to it. Compare each BM_Index* figure with its BM_SQLite* twin.
#include "bench/quick.h"
#include "bench/anchor/sqlite_anchor.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/btree_index.h"
#include "engine/core/engine_databases.h"
#include "engine/core/field_manager.h"
#include "engine/core/index_manager.h"
#include "engine/core/memory_database.h"
#include "engine/core/record_suite_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// Runs one workload through two wrappers with matching operations, IndexedMemoryTable for the
// engine and SQLiteKeys for SQLite. Both take their keys from Keys(), insert them one by one, then
// find them again or ask for the position of the highest. Text lookups use the opposite letter
// case from the stored text, so they succeed only through a case-insensitive index. A failed
// insert or lookup aborts the process, so no figure comes from a run that missed records. This row
// count sizes both sides alike.
const int32_t kRows = bench::Sized(100000, 2000);

// Each key from 0 to kRows - 1 once, shuffled with a fixed seed so that both sides see the same
// order in every benchmark. RecNo and Rank rely on the keys having no gaps or duplicates.
std::vector<int32_t> Keys()
{
    std::vector<int32_t> keys(kRows);
    for (int32_t i = 0; i < kRows; ++i)
        keys[size_t(i)] = i;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(42));
    return keys;
}

// Mixes the case by parity, so neighbouring keys differ in case as well as number: 7 gives "Key
// 7", 8 gives "kEY 8". The characters are ASCII, so widening them one by one is a valid UTF-16
// conversion.
std::u16string TextOf(int32_t key)
{
    const std::string ascii = (key % 2 ? "Key " : "kEY ") + std::to_string(key);
    return std::u16string(ascii.begin(), ascii.end());
}

// The parity is the reverse of TextOf: 7 gives "kEY 7" here. SQLiteKeys::Find turns the case
// again, so stored and searched text still differ.
std::string Utf8TextOf(int32_t key) { return (key % 2 ? "kEY " : "Key ") + std::to_string(key); }

// A memory table (K integer, S wide text) with one index on K or on S
// (case-insensitive).
class IndexedMemoryTable {
public:
    explicit IndexedMemoryTable(bool text)
    {
        StartEngineDatabases();
        cursor_.TableName = "BENCH_KEYS";
        cursor_.MemoryTableAllocBy = DefaultMemoryTableAllocBy;
        // The table data is asked for through the cursor, so its name and allocation setting are
        // filled in first.
        table_ = MemoryDatabase->GetTableData(&cursor_);
        TRUVFieldDefs fields;
        TRUVFieldDef* k = fields.AddFieldDef();
        k->Name = "K";
        k->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* s = fields.AddFieldDef();
        s->Name = "S";
        s->SetDataType(AdvancedType::WideVarchar, 20);
        TRUVIndexDefs indexes;
        TRUVIndexDef* index = indexes.AddIndexDef();
        index->Name = "BY_KEY";
        index->SetColumnCount(1);
        index->GetColumn(0).FieldName = text ? "S" : "K";
        index->GetColumn(0).CaseInsensitive = text;
        TRUVConstraintDefs constraints;
        table_->CreateTable(&cursor_, fields, constraints, indexes);
        table_->OpenTable(&cursor_);
        cursor_.Attach(*table_);
        // The index is looked up by the object ID held in the table's own definitions, read after
        // CreateTable, not from the local indexes list.
        index_ = table_->IndexManager->GetIndex(table_->IndexManager->IndexDefs->GetIndexDef(0)->ObjectID);
        // Each lookup is an equality test on the single indexed column; only the condition's Value
        // changes, set in Find.
        condition_.Type = sctEqual;
        condition_.ColumnCount = 1;
    }
    // The cursor is closed on the table before the table is deleted, so the next benchmark can
    // create BENCH_KEYS again.
    ~IndexedMemoryTable()
    {
        table_->CloseTable(&cursor_);
        table_->DeleteTable(nullptr, false, false);
    }

    // Builds a whole record in buffer, field 0 being K and field 1 being S, whichever of them is
    // indexed. With otherCase, key 7 is written as "kEY 7" instead of "Key 7"; digits and the
    // space stay as they are.
    void Fill(uint8_t* buffer, int32_t key, bool otherCase) const
    {
        const TRUVFieldDefs& fields = *table_->FieldManager->FieldDefs;
        std::fill(buffer, buffer + cursor_.RecordBufferSize, 0);
        SetFieldDataToBuffer(0, fields, &key, buffer);
        // otherCase: the same key with the case of its letters turned.
        std::u16string text = TextOf(key);
        // The c < 128 test comes before isalpha, which is defined only for unsigned char values
        // and EOF.
        for (char16_t& c : text)
            if (otherCase && c < 128 && std::isalpha(int(c)))
                c = char16_t(std::islower(int(c)) ? std::toupper(int(c)) : std::tolower(int(c)));
        SetFieldDataToBuffer(1, fields, text.c_str(), buffer);
    }
    void Insert(int32_t key)
    {
        Fill(cursor_.RecordBuffer, key, false);
        if (!table_->InsertRecord(&cursor_))
            std::abort();
    }
    // The record ID of the record with that key.
    TRUVRecordID Find(int32_t key)
    {
        // The search key goes in OldRecordBuffer because RecordBuffer is handed to ScanNext
        // separately. Its turned case matters only to the text index; K is the same either way.
        Fill(cursor_.OldRecordBuffer, key, true);
        condition_.Value = cursor_.OldRecordBuffer;
        // A fresh scan state for each lookup, freed below, so its cost is part of the lookup time.
        TRUVIndexScanState* state = index_->CreateScanState();
        TRUVRecordID id;
        if (!index_->ScanNext(-2, true, state, id, cursor_.RecordBuffer, nullptr, condition_, true))
            std::abort();
        index_->FreeScanState(state);
        return id;
    }
    int64_t RecNo(int32_t key)
    {
        const TRUVRecordID id = Find(key);
        // Find left the turned-case key in this buffer, so the record is rebuilt as it was
        // inserted before its position is asked for.
        Fill(cursor_.OldRecordBuffer, key, false);
        return index_->GetRecNo(-2, id, nullptr, cursor_.OldRecordBuffer);
    }

private:
    recordsuite::SuiteCursor cursor_;
    TRUVTableData* table_ = nullptr;
    TRUVIndex* index_ = nullptr;
    TRUVScanSearchCondition condition_;
};

// The SQLite twin of IndexedMemoryTable: one table with both columns and one index on the chosen
// column. The three statements are prepared once and reused, so parsing SQL stays out of the
// per-key cost.
class SQLiteKeys {
public:
    explicit SQLiteKeys(bool text) : anchor_("MEMORY", "OFF", true), text_(text)
    {
        anchor_.Exec("CREATE TABLE keys(k INTEGER, s TEXT COLLATE ZT_NOCASE)");
        anchor_.Exec(text ? "CREATE INDEX by_key ON keys(s)" : "CREATE INDEX by_key ON keys(k)");
        insert_ = anchor_.Prepare("INSERT INTO keys(k, s) VALUES(?, ?)");
        find_ = anchor_.Prepare(text ? "SELECT rowid FROM keys WHERE s = ?" : "SELECT rowid FROM keys WHERE k = ?");
        rank_ = anchor_.Prepare("SELECT COUNT(*) FROM keys WHERE k <= ?");
    }
    // The destructor body runs before anchor_ is destroyed, so the statements are finalized ahead
    // of the connection member.
    ~SQLiteKeys()
    {
        sqlite3_finalize(insert_);
        sqlite3_finalize(find_);
        sqlite3_finalize(rank_);
    }
    void Begin() { anchor_.Exec("BEGIN"); }
    void Commit() { anchor_.Exec("COMMIT"); }
    void Insert(int32_t key)
    {
        const std::string text = Utf8TextOf(key);
        sqlite3_bind_int(insert_, 1, key);
        // SQLITE_TRANSIENT makes SQLite copy the text, which is a local string here.
        sqlite3_bind_text(insert_, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            std::abort();
        // A stepped statement must be reset before it can be bound and run for the next key.
        sqlite3_reset(insert_);
    }
    int64_t Find(int32_t key)
    {
        std::string text = Utf8TextOf(key);
        // Turns the case for the integer lookup too, although only the text lookup binds the
        // result; the engine's Fill likewise builds the text for either index.
        for (char& c : text)
            c = char(std::islower(c) ? std::toupper(c) : std::tolower(c));
        if (text_)
            sqlite3_bind_text(find_, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int(find_, 1, key);
        if (sqlite3_step(find_) != SQLITE_ROW)
            std::abort();
        // Read before the reset, since column values belong to the current row.
        const int64_t id = sqlite3_column_int64(find_, 0);
        sqlite3_reset(find_);
        return id;
    }
    // Counts keys up to and including key. With keys 0, 1, 2 and so on, key 4 gives 5, the same
    // 1-based position that RecNo is checked against.
    int64_t Rank(int32_t key)
    {
        sqlite3_bind_int(rank_, 1, key);
        if (sqlite3_step(rank_) != SQLITE_ROW)
            std::abort();
        const int64_t count = sqlite3_column_int64(rank_, 0);
        sqlite3_reset(rank_);
        return count;
    }

private:
    bench::TSQLiteAnchor anchor_;
    bool text_;
    sqlite3_stmt* insert_ = nullptr;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* rank_ = nullptr;
};

// The table is created and destroyed inside the loop, so each iteration starts empty and setup and
// removal are timed along with the inserts.
void BM_IndexInsert(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys();
    for (auto _ : state) {
        IndexedMemoryTable table(state.range(0) != 0);
        for (int32_t key : keys)
            table.Insert(key);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SQLiteInsert(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys();
    for (auto _ : state) {
        SQLiteKeys table(state.range(0) != 0);
        // One transaction around the whole batch, so SQLite does not commit after every row.
        table.Begin();
        for (int32_t key : keys)
            table.Insert(key);
        table.Commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Filling happens before the loop, so only lookups are timed. They follow the insertion order,
// which is shuffled relative to key order.
void BM_IndexLookup(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys();
    IndexedMemoryTable table(state.range(0) != 0);
    for (int32_t key : keys)
        table.Insert(key);
    for (auto _ : state)
        for (int32_t key : keys)
            benchmark::DoNotOptimize(table.Find(key));
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_SQLiteLookup(benchmark::State& state)
{
    const std::vector<int32_t> keys = Keys();
    SQLiteKeys table(state.range(0) != 0);
    table.Begin();
    for (int32_t key : keys)
        table.Insert(key);
    table.Commit();
    for (auto _ : state)
        for (int32_t key : keys)
            benchmark::DoNotOptimize(table.Find(key));
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each iteration times one Find plus one GetRecNo. The highest key is kRows - 1 and positions
// count from 1, so 100,000 rows must give 100,000; anything else aborts.
void BM_IndexRecNoOfLast(benchmark::State& state)
{
    IndexedMemoryTable table(false);
    for (int32_t key : Keys())
        table.Insert(key);
    for (auto _ : state)
        if (table.RecNo(kRows - 1) != kRows)
            std::abort();
}

// Uses the integer index, as the rank query filters on k; the expected count is again kRows.
void BM_SQLiteRankOfLast(benchmark::State& state)
{
    SQLiteKeys table(false);
    table.Begin();
    for (int32_t key : Keys())
        table.Insert(key);
    table.Commit();
    for (auto _ : state)
        if (table.Rank(kRows - 1) != kRows)
            std::abort();
}

// Argument 0: the integer index; 1: the case-insensitive text index.
BENCHMARK(BM_IndexInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteInsert)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SQLiteLookup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// No argument here or below, since both functions fix the integer index; microseconds because an
// iteration is a single query, not a pass over the keys.
BENCHMARK(BM_IndexRecNoOfLast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SQLiteRankOfLast)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ruv

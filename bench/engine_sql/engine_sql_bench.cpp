// SELECT through the query component beside SQLite in the same process, on
// the same generated 100,000-row item table in a database file of each
// engine, both with a 4096-page cache of 4096-byte pages (the program's
// defaults). SQLite orders text with the engine's collation (ZT_TEXT of the
// anchor) and runs LIKE case-sensitively, as the engine does.
//   like_scan        SELECT * FROM items WHERE NAME LIKE '%word%'
//   order_indexed    SELECT * FROM items ORDER BY CODE  (CODE has an index)
//   order_unindexed  SELECT * FROM items ORDER BY NAME  (NAME has none)
// Every case reads every row and column of its result (the engine through
// TRUVQuery with its defaults, no RequestLive; SQLite through
// sqlite3_column_text). Before the timing each case checks that both engines
// return the same rows. After the runs one line per case is printed:
// "ratio <case> <engine time / SQLite time>"; the goal is at most 1.0.
#include "bench/anchor/sqlite_anchor.h"
#include "engine/base/constants.h"
#include "engine/base/metadata_defs.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/core/local_cursor.h"
#include "engine/core/session_base.h"
#include "platform/dataset/fields.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv {
namespace {

constexpr int32_t RowCount = 100000;
constexpr int32_t CachePages = 4096;
using Clock = std::chrono::steady_clock;

const char* const Words[] = {"amber", "Basil", "cedar", "Delta", "ember", "fjord", "Grove", "harbor", "Iris",
                             "juniper", "Kelp", "lotus", "Maple", "nectar", "Orchid", "pepper", "Quartz",
                             "raven", "Sage", "thistle", "Umber", "violet", "Willow", "yarrow", "Zinnia"};
constexpr int32_t WordCount = sizeof Words / sizeof Words[0];

struct Item {
    int32_t id;
    std::string code;
    std::string name;
    int32_t qty;
};

std::vector<Item> MakeItems()
{
    std::mt19937 random(101);
    std::vector<Item> items;
    items.reserve(RowCount);
    for (int32_t i = 1; i <= RowCount; ++i) {
        Item item;
        item.id = i;
        // Unique codes, so that the indexed order has no ties.
        item.code = std::string(Words[random() % WordCount]) + std::to_string(random() % 1000) + "." + std::to_string(i);
        item.name = std::string(Words[random() % WordCount]) + " " + Words[random() % WordCount] + " " +
                    Words[random() % WordCount] + " " + std::to_string(i);
        item.qty = static_cast<int32_t>(random() % 1000);
        items.push_back(item);
    }
    return items;
}

struct Case {
    const char* name;
    const char* sql;
    bool ordered;  // the rows must come in the same order
};

const Case Cases[] = {
    {"like_scan", "SELECT * FROM items WHERE NAME LIKE '%lotus%'", false},
    {"order_indexed", "SELECT * FROM items ORDER BY CODE", true},
    {"order_unindexed", "SELECT * FROM items ORDER BY NAME", true},
};

using Rows = std::vector<std::string>;  // one "v|v|v" line a row

// The engine's database file with the items, opened through the components.
class EngineSide {
public:
    explicit EngineSide(const std::vector<Item>& items)
    {
        SetProgramPageCacheSize();
        StartDatabaseEngine();
        char pattern[] = "/tmp/zt-sql-bench-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        database_ = std::make_unique<TRUVDatabase>();
        database_->SetDatabaseName("BENCH");
        database_->SetDatabaseFileName(folder_ + "/bench.zt3");
        database_->CreateDatabase();
        database_->Open();
        Fill(items);
    }
    ~EngineSide()
    {
        database_.reset();
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }

    // Runs the query and reads every row and column; keep: the rows.
    int64_t Run(const std::string& sql, Rows* keep)
    {
        TRUVQuery query;
        query.SetDatabaseName("BENCH");
        query.SetSQL(sql);
        query.Open();
        int64_t sum = 0;
        const int count = query.FieldCount();
        for (query.First(); !query.Eof(); query.Next()) {
            std::string line;
            for (int i = 0; i < count; ++i) {
                TField* field = query.Fields()[i];
                const std::string text = field->IsNull() ? std::string("\\N") : field->AsString();
                sum += static_cast<int64_t>(text.size());
                if (keep != nullptr)
                    line += (i > 0 ? "|" : "") + text;
            }
            if (keep != nullptr)
                keep->push_back(line);
        }
        query.Close();
        return sum;
    }

private:
    void Fill(const std::vector<Item>& items)
    {
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        auto addField = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* field = fields.AddFieldDef();
            field->Name = name;
            field->SetDataType(type, size);
        };
        addField("ID", AdvancedType::Integer, 0);
        addField("CODE", AdvancedType::Varchar, 20);
        addField("NAME", AdvancedType::Varchar, 60);
        addField("QTY", AdvancedType::Integer, 0);
        TRUVIndexDef* byCode = indexes.AddIndexDef();
        byCode->Name = "BY_CODE";
        byCode->SetColumnCount(1);
        byCode->GetColumn(0).FieldName = "CODE";
        TRUVLocalCursor cursor;
        cursor.Session = database_->EngineSession();
        cursor.TableName = "items";
        cursor.CreateTable(fields, indexes, constraints);
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        std::vector<uint8_t> buffer(static_cast<size_t>(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffer.data();
        database_->EngineSession()->StartTransaction();
        for (const Item& item : items) {
            std::fill(buffer.begin(), buffer.end(), 0);
            cursor.InitRecord(cursor.RecordBuffer, true);
            cursor.SetFieldData(0, &item.id, cursor.RecordBuffer);
            cursor.SetFieldData(1, item.code.c_str(), cursor.RecordBuffer);
            cursor.SetFieldData(2, item.name.c_str(), cursor.RecordBuffer);
            cursor.SetFieldData(3, &item.qty, cursor.RecordBuffer);
            cursor.PostRecord(true);
            if (cursor.ErrorCode != 0)
                throw std::runtime_error("engine insert failed: " + cursor.ErrorText);
        }
        database_->EngineSession()->Commit(true);
        cursor.Close();
    }

    std::string folder_;
    std::unique_ptr<TRUVDatabase> database_;
};

// SQLite's file with the same items.
class SQLiteSide {
public:
    explicit SQLiteSide(const std::vector<Item>& items) : anchor_("DELETE", "FULL")
    {
        anchor_.Exec("PRAGMA cache_size=" + std::to_string(CachePages));
        anchor_.Exec("PRAGMA case_sensitive_like=ON");
        anchor_.Exec("CREATE TABLE items (ID INTEGER, CODE VARCHAR(20) COLLATE ZT_TEXT, "
                     "NAME VARCHAR(60) COLLATE ZT_TEXT, QTY INTEGER)");
        anchor_.Exec("CREATE INDEX BY_CODE ON items (CODE)");
        anchor_.Exec("BEGIN");
        sqlite3_stmt* insert = anchor_.Prepare("INSERT INTO items VALUES (?, ?, ?, ?)");
        for (const Item& item : items) {
            sqlite3_bind_int(insert, 1, item.id);
            sqlite3_bind_text(insert, 2, item.code.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, item.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 4, item.qty);
            if (sqlite3_step(insert) != SQLITE_DONE)
                throw std::runtime_error("SQLite insert failed");
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        anchor_.Exec("COMMIT");
    }

    int64_t Run(const std::string& sql, Rows* keep)
    {
        sqlite3_stmt* statement = anchor_.Prepare(sql);
        const int count = sqlite3_column_count(statement);
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < count; ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
                const std::string value = text == nullptr ? std::string("\\N") : std::string(text);
                sum += static_cast<int64_t>(value.size());
                if (keep != nullptr)
                    line += (i > 0 ? "|" : "") + value;
            }
            if (keep != nullptr)
                keep->push_back(line);
        }
        sqlite3_finalize(statement);
        return sum;
    }

private:
    bench::TSQLiteAnchor anchor_;
};

struct Sides {
    std::vector<Item> items = MakeItems();
    EngineSide engine{items};
    SQLiteSide sqlite{items};
    static Sides& Get()
    {
        static Sides sides;
        return sides;
    }
};

// Seconds a run of each side took (the fastest iteration).
std::map<std::string, double> engineSeconds, sqliteSeconds;

// Both engines' rows of the case must agree before it is timed.
bool SameRows(const Case& c, std::string& problem)
{
    Rows engineRows, sqliteRows;
    Sides::Get().engine.Run(c.sql, &engineRows);
    Sides::Get().sqlite.Run(c.sql, &sqliteRows);
    if (!c.ordered) {
        std::sort(engineRows.begin(), engineRows.end());
        std::sort(sqliteRows.begin(), sqliteRows.end());
    }
    if (engineRows.size() != sqliteRows.size()) {
        problem = std::string(c.name) + ": " + std::to_string(engineRows.size()) + " rows from the engine, " +
                  std::to_string(sqliteRows.size()) + " from SQLite";
        return false;
    }
    for (size_t i = 0; i < engineRows.size(); ++i) {
        if (engineRows[i] != sqliteRows[i]) {
            problem = std::string(c.name) + ": row " + std::to_string(i) + " engine '" + engineRows[i] +
                      "', SQLite '" + sqliteRows[i] + "'";
            return false;
        }
    }
    return true;
}

template <typename Side>
void Time(benchmark::State& state, Side& side, const Case& c, std::map<std::string, double>& best)
{
    double fastest = 1e30;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(side.Run(c.sql, nullptr));
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    best[c.name] = fastest;
}

void BM_Engine(benchmark::State& state, const Case* c)
{
    std::string problem;
    if (!SameRows(*c, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    Time(state, Sides::Get().engine, *c, engineSeconds);
}

void BM_SQLite(benchmark::State& state, const Case* c) { Time(state, Sides::Get().sqlite, *c, sqliteSeconds); }

void RegisterCases()
{
    for (const Case& c : Cases) {
        benchmark::RegisterBenchmark((std::string("Engine/") + c.name).c_str(), BM_Engine, &c)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("SQLite/") + c.name).c_str(), BM_SQLite, &c)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace ruv

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ruv::RegisterCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const ruv::Case& c : ruv::Cases) {
        const auto engine = ruv::engineSeconds.find(c.name);
        const auto sqlite = ruv::sqliteSeconds.find(c.name);
        if (engine != ruv::engineSeconds.end() && sqlite != ruv::sqliteSeconds.end() && sqlite->second > 0)
            std::printf("ratio %s %.3f\n", c.name, engine->second / sqlite->second);
    }
    return 0;
}

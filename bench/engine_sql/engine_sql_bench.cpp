// SELECT through the query component beside SQLite in the same process, on
// the same generated 100,000-row item table (and two lookup tables) in a
// database file of each
// engine, both with a 4096-page cache of 4096-byte pages (the program's
// defaults). SQLite orders text with the engine's collation (ZT_TEXT of the
// anchor) and runs LIKE case-sensitively, as the engine does.
//   like_scan        SELECT * FROM items WHERE NAME LIKE '%word%'
//   order_indexed    SELECT * FROM items ORDER BY CODE  (CODE has an index)
//   order_unindexed  SELECT * FROM items ORDER BY NAME  (NAME has none)
//   left_join_listing
//                    SELECT items.*, LA.NAME, LB.NAME FROM items LEFT JOIN LA
//                    ON (items.A_ID=LA.ID) LEFT JOIN LB ON (items.B_ID=LB.ID):
//                    the 100,000 items joined to two lookup tables (1,000 and
//                    300 rows) on indexed keys, some keys NULL or dangling
//   group_by_count_sum
//                    SELECT GRP, COUNT(*), SUM(QTY) FROM items GROUP BY GRP:
//                    200 groups of the 100,000 items, GRP not indexed
//   folder_item_counts
//                    SELECT FOLDER, COUNT(*) FROM items WHERE FOLDER >= 100
//                    GROUP BY FOLDER: a section's item count per folder,
//                    FOLDER (300 folders) indexed
//   id_lookup        SELECT BODY FROM notes WHERE ID = ? for 20,000 random
//                    ids of a 100,000-row table of an indexed ID, a TITLE
//                    and a BODY text, one prepared statement on each side
//                    (the query prepared once, then opened and closed per id)
//   title_list       SELECT ID, TITLE FROM notes: every id and title of that
//                    table, no body
//   title_list_sorted
//                    SELECT ID, TITLE FROM notes ORDER BY TITLE (TITLE has no
//                    index) through one prepared statement on each side, run
//                    again for every turn
// Every case reads every row and column of its result (the engine through
// TRUVQuery with its defaults, no RequestLive; SQLite through
// sqlite3_column_text). Before the timing each case checks that both engines
// return the same rows; then the two sides take turns, five runs each, and
// each side's figure is its fastest run. After the runs one line per case is
// printed:
// "ratio <case> <engine time / SQLite time>"; the goal is at most 1.0.
#include "bench/quick.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"
#include "engine/base/constants.h"
#include "engine/base/metadata_defs.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/core/local_cursor.h"
#include "engine/core/session_base.h"
#include "base/dataset/fields.h"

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

const int32_t RowCount = bench::Sized(100000, 2000);
constexpr int32_t CachePages = 4096;
using Clock = std::chrono::steady_clock;

const char* const Words[] = {"amber", "Basil", "cedar", "Delta", "ember", "fjord", "Grove", "harbor", "Iris",
                             "juniper", "Kelp", "lotus", "Maple", "nectar", "Orchid", "pepper", "Quartz",
                             "raven", "Sage", "thistle", "Umber", "violet", "Willow", "yarrow", "Zinnia"};
constexpr int32_t WordCount = sizeof Words / sizeof Words[0];

// One value of a generated row: an integer, a text, or NULL.
struct Cell {
    bool null = false;
    bool text = false;
    int32_t number = 0;
    std::string chars;
};

Cell Number(int32_t value) { return Cell{false, false, value, {}}; }
Cell Text(std::string value) { return Cell{false, true, 0, std::move(value)}; }
Cell Null() { return Cell{true, false, 0, {}}; }

struct Column {
    const char* name;
    bool text;
    int32_t size;
};

// A generated table: its columns, the columns with an index, its rows.
struct TableData {
    std::string name;
    std::vector<Column> columns;
    std::vector<std::string> indexed;
    std::vector<std::vector<Cell>> rows;
};

std::vector<TableData> MakeTables()
{
    std::mt19937 random(101);
    auto word = [&] { return std::string(Words[random() % WordCount]); };
    // A key into a lookup of count rows: NULL one time in twenty, dangling
    // (no such row) one time in ten.
    auto key = [&](int32_t count) {
        const uint32_t draw = random() % 20;
        if (draw == 0)
            return Null();
        if (draw <= 2)
            return Number(count + static_cast<int32_t>(random() % 100));
        return Number(static_cast<int32_t>(random() % static_cast<uint32_t>(count)));
    };
    TableData items{"items",
                    {{"ID", false, 0},
                     {"CODE", true, 30},
                     {"NAME", true, 60},
                     {"QTY", false, 0},
                     {"A_ID", false, 0},
                     {"B_ID", false, 0},
                     {"GRP", false, 0},
                     {"FOLDER", false, 0}},
                    {"CODE", "FOLDER"},
                    {}};
    items.rows.reserve(RowCount);
    for (int32_t i = 1; i <= RowCount; ++i) {
        // Unique codes, so that the indexed order has no ties.
        std::string code = word() + std::to_string(random() % 1000) + "." + std::to_string(i);
        std::string name = word() + " " + word() + " " + word() + " " + std::to_string(i);
        items.rows.push_back({Number(i), Text(std::move(code)), Text(std::move(name)),
                              Number(static_cast<int32_t>(random() % 1000)), key(1000), key(300),
                              Number((i * 7919) % 200), Number(static_cast<int32_t>(random() % 300))});
    }
    TableData la{"LA", {{"ID", false, 0}, {"NAME", true, 30}}, {"ID"}, {}};
    for (int32_t i = 0; i < 1000; ++i)
        la.rows.push_back({Number(i), Text(word() + " a" + std::to_string(i))});
    TableData lb{"LB", {{"ID", false, 0}, {"NAME", true, 30}}, {"ID"}, {}};
    for (int32_t i = 0; i < 300; ++i)
        lb.rows.push_back({Number(i), Text(word() + " b" + std::to_string(i))});
    TableData notes{"notes", {{"ID", false, 0}, {"TITLE", true, 100}, {"BODY", true, 1000}}, {"ID"}, {}};
    notes.rows.reserve(RowCount);
    for (int32_t i = 1; i <= RowCount; ++i) {
        std::string body;
        while (body.size() < 300)
            body += word() + " ";
        notes.rows.push_back({Number(i), Text(word() + " " + word() + " " + std::to_string(i)),
                              Text(body + std::to_string(i))});
    }
    return {items, la, lb, notes};
}

constexpr int32_t LookupCount = 20000;
constexpr const char* LookupEngineSQL = "SELECT BODY FROM notes WHERE ID = :id";
constexpr const char* LookupSQLiteSQL = "SELECT BODY FROM notes WHERE ID = ?";

// The ids the lookups ask for, the same on both sides.
const std::vector<int32_t>& LookupIds()
{
    static const std::vector<int32_t> ids = [] {
        std::mt19937 random(77);
        std::vector<int32_t> list;
        for (int32_t i = 0; i < LookupCount; ++i)
            list.push_back(1 + static_cast<int32_t>(random() % static_cast<uint32_t>(RowCount)));
        return list;
    }();
    return ids;
}

struct Case {
    const char* name;
    const char* sql;
    bool ordered;   // the rows must come in the same order
    bool prepared;  // one statement prepared once and run for every turn
};

const Case Cases[] = {
    {"like_scan", "SELECT * FROM items WHERE NAME LIKE '%lotus%'", false, false},
    {"order_indexed", "SELECT * FROM items ORDER BY CODE", true, false},
    {"order_unindexed", "SELECT * FROM items ORDER BY NAME", true, false},
    {"left_join_listing",
     "SELECT items.*, LA.NAME, LB.NAME FROM items LEFT JOIN LA ON (items.A_ID=LA.ID) LEFT JOIN LB ON "
     "(items.B_ID=LB.ID)",
     false, false},
    {"group_by_count_sum", "SELECT GRP, COUNT(*) AS C, SUM(QTY) AS S FROM items GROUP BY GRP", false, false},
    {"folder_item_counts", "SELECT FOLDER, COUNT(*) AS C FROM items WHERE FOLDER >= 100 GROUP BY FOLDER", false,
     false},
    {"title_list", "SELECT ID, TITLE FROM notes", false, false},
    {"title_list_sorted", "SELECT ID, TITLE FROM notes ORDER BY TITLE", true, true},
};

using Rows = std::vector<std::string>;  // one "v|v|v" line a row

// The engine's database file with the items, opened through the components.
class EngineSide {
public:
    explicit EngineSide(const std::vector<TableData>& tables) : file_("BENCH", true)
    {
        for (const TableData& table : tables)
            Fill(table);
    }

    // Runs the query (prepared: through the statement prepared at its first
    // run) and reads every row and column; keep: the rows.
    int64_t Run(const std::string& sql, Rows* keep, bool prepared = false)
    {
        TRUVQuery fresh;
        TRUVQuery* kept = prepared ? preparedQueries_[sql].get() : nullptr;
        if (prepared && kept == nullptr) {
            auto made = std::make_unique<TRUVQuery>();
            made->SetDatabaseName("BENCH");
            made->SetSQL(sql);
            made->Prepare();
            kept = made.get();
            preparedQueries_[sql] = std::move(made);
        }
        TRUVQuery& query = kept != nullptr ? *kept : fresh;
        if (kept == nullptr) {
            query.SetDatabaseName("BENCH");
            query.SetSQL(sql);
        }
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

    // The lookups by id through one prepared statement; the bodies' lengths.
    int64_t Lookups()
    {
        TRUVQuery query;
        query.SetDatabaseName("BENCH");
        query.SetSQL(LookupEngineSQL);
        query.Prepare();
        int64_t sum = 0;
        for (int32_t id : LookupIds()) {
            query.ParamByName("id").SetAsInteger(id);
            query.Open();
            if (!query.Eof())
                sum += static_cast<int64_t>(query.Fields()[0]->AsString().size());
            query.Close();
        }
        return sum;
    }

private:
    void Fill(const TableData& table)
    {
        std::vector<bench::BenchColumn> columns;
        for (const Column& column : table.columns)
            columns.push_back({column.name, column.text ? AdvancedType::Varchar : AdvancedType::Integer, column.size});
        bench::CreateFilledTable(file_.Session(), table.name, columns, table.indexed, int32_t(table.rows.size()),
                                 [&](TRUVLocalCursor& cursor, int32_t row) {
                                     const std::vector<Cell>& cells = table.rows[size_t(row - 1)];
                                     for (size_t i = 0; i < cells.size(); ++i) {
                                         const Cell& cell = cells[i];
                                         const auto fieldNo = static_cast<int32_t>(i);
                                         if (cell.null)
                                             continue;
                                         if (cell.text)
                                             cursor.SetFieldData(fieldNo, cell.chars.c_str(), cursor.RecordBuffer);
                                         else
                                             cursor.SetFieldData(fieldNo, &cell.number, cursor.RecordBuffer);
                                     }
                                 });
    }

    bench::BenchDatabaseFile file_;
    std::map<std::string, std::unique_ptr<TRUVQuery>> preparedQueries_;  // closed before the file
};

// SQLite's file with the same items.
class SQLiteSide {
public:
    explicit SQLiteSide(const std::vector<TableData>& tables) : anchor_("DELETE", "FULL")
    {
        anchor_.Exec("PRAGMA cache_size=" + std::to_string(CachePages));
        anchor_.Exec("PRAGMA case_sensitive_like=ON");
        for (const TableData& table : tables) {
            std::string columns, marks;
            for (const Column& column : table.columns) {
                columns += std::string(columns.empty() ? "" : ", ") + column.name +
                           (column.text ? " VARCHAR(" + std::to_string(column.size) + ") COLLATE ZT_TEXT" : " INTEGER");
                marks += marks.empty() ? "?" : ", ?";
            }
            anchor_.Exec("CREATE TABLE " + table.name + " (" + columns + ")");
            for (const std::string& indexed : table.indexed)
                anchor_.Exec("CREATE INDEX BY_" + table.name + "_" + indexed + " ON " + table.name + " (" + indexed +
                             ")");
            anchor_.Exec("BEGIN");
            sqlite3_stmt* insert = anchor_.Prepare("INSERT INTO " + table.name + " VALUES (" + marks + ")");
            for (const std::vector<Cell>& row : table.rows) {
                for (size_t i = 0; i < row.size(); ++i) {
                    const Cell& cell = row[i];
                    const int place = static_cast<int>(i) + 1;
                    if (cell.null)
                        sqlite3_bind_null(insert, place);
                    else if (cell.text)
                        sqlite3_bind_text(insert, place, cell.chars.c_str(), -1, SQLITE_STATIC);
                    else
                        sqlite3_bind_int(insert, place, cell.number);
                }
                if (sqlite3_step(insert) != SQLITE_DONE)
                    throw std::runtime_error("SQLite insert failed");
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            anchor_.Exec("COMMIT");
        }
    }

    ~SQLiteSide()
    {
        for (auto& [sql, statement] : prepared_)
            sqlite3_finalize(statement);
    }
    SQLiteSide(const SQLiteSide&) = delete;
    SQLiteSide& operator=(const SQLiteSide&) = delete;

    int64_t Run(const std::string& sql, Rows* keep, bool prepared = false)
    {
        sqlite3_stmt* statement = nullptr;
        if (prepared) {
            sqlite3_stmt*& kept = prepared_[sql];
            if (kept == nullptr)
                kept = anchor_.Prepare(sql);
            statement = kept;
        } else {
            statement = anchor_.Prepare(sql);
        }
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
        if (prepared)
            sqlite3_reset(statement);
        else
            sqlite3_finalize(statement);
        return sum;
    }

    int64_t Lookups()
    {
        sqlite3_stmt* statement = anchor_.Prepare(LookupSQLiteSQL);
        int64_t sum = 0;
        for (int32_t id : LookupIds()) {
            sqlite3_bind_int(statement, 1, id);
            if (sqlite3_step(statement) == SQLITE_ROW)
                sum += sqlite3_column_bytes(statement, 0);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        return sum;
    }

private:
    bench::TSQLiteAnchor anchor_;
    std::map<std::string, sqlite3_stmt*> prepared_;
};

struct Sides {
    std::vector<TableData> tables = MakeTables();
    EngineSide engine{tables};
    SQLiteSide sqlite{tables};
    static Sides& Get()
    {
        static Sides sides;
        return sides;
    }
};

// Seconds a run of each side took (the fastest of its turns).
std::map<std::string, double> engineSeconds, sqliteSeconds;

// Both engines' rows of the case must agree before it is timed.
bool SameRows(const Case& c, std::string& problem)
{
    Rows engineRows, sqliteRows;
    Sides::Get().engine.Run(c.sql, &engineRows, c.prepared);
    Sides::Get().sqlite.Run(c.sql, &sqliteRows, c.prepared);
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

// The two sides take turns, an engine run then a SQLite run, so that a slow
// spell of the machine falls on both rather than on one side's runs alone;
// each side's figure is its fastest run.
template <typename Work>
void TakeTurns(benchmark::State& state, const std::string& name, const Work& work)
{
    double engineFastest = 1e30, sqliteFastest = 1e30;
    auto timed = [&](auto& side) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(work(side));
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        const double engine = timed(Sides::Get().engine);
        const double sqlite = timed(Sides::Get().sqlite);
        engineFastest = std::min(engineFastest, engine);
        sqliteFastest = std::min(sqliteFastest, sqlite);
        state.SetIterationTime(engine);
    }
    engineSeconds[name] = engineFastest;
    sqliteSeconds[name] = sqliteFastest;
    state.counters["engine_ms"] = engineFastest * 1000;
    state.counters["sqlite_ms"] = sqliteFastest * 1000;
    state.counters["ratio"] = engineFastest / sqliteFastest;
}

// One row a case.
void BM_Turns(benchmark::State& state, const Case* c)
{
    std::string problem;
    if (!SameRows(*c, problem)) {
        state.SkipWithError(problem.c_str());
        return;
    }
    TakeTurns(state, c->name, [c](auto& side) { return side.Run(c->sql, nullptr, c->prepared); });
}

// The id lookups; both sides must read the same bodies.
void BM_IdLookups(benchmark::State& state)
{
    if (Sides::Get().engine.Lookups() != Sides::Get().sqlite.Lookups()) {
        state.SkipWithError("id_lookup: the bodies differ");
        return;
    }
    TakeTurns(state, "id_lookup", [](auto& side) { return side.Lookups(); });
}

void RegisterCases()
{
    benchmark::RegisterBenchmark("id_lookup", BM_IdLookups)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (const Case& c : Cases)
        benchmark::RegisterBenchmark(c.name, BM_Turns, &c)
            ->Iterations(5)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace ruv

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ruv::RegisterCases();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [name, engine] : ruv::engineSeconds) {
        const auto sqlite = ruv::sqliteSeconds.find(name);
        if (sqlite != ruv::sqliteSeconds.end() && sqlite->second > 0)
            std::printf("ratio %s %.3f\n", name.c_str(), engine / sqlite->second);
    }
    return 0;
}

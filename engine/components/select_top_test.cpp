// Tests of SELECT TOP n ... ORDER BY served by an index read the other way
// round: the same rows in the same order as the copy sorted in full gives
// them on a twin table without indexes (filled by the same statements, so
// its rows come in the same order), over random data with equal keys,
// NULLs, both directions, several columns, a skipped first part of the
// window and conditions; and the keys in the order a plain sort of the
// values the test made gives them.
#include "engine/components/component_test_support.h"
#include "engine/components/query.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

constexpr int kRows = 1500;

struct TopRow {
    int id;
    std::optional<int> k;  // few values: many equal keys
    std::optional<int> d;  // every value once, one NULL
    std::optional<std::string> s;
};

class SelectTopThroughIndex : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        const char* columns = " (id INTEGER, k INTEGER, d INTEGER, s VARCHAR(12), f DOUBLE, m MEMO)";
        Exec(std::string("CREATE TABLE r") + columns + "; CREATE TABLE plain" + columns +
             "; CREATE INDEX rk ON r (k); CREATE INDEX rd ON r (d DESC); CREATE INDEX rs ON r (s NOCASE);"
             "CREATE INDEX rkd ON r (k, d); CREATE INDEX rf ON r (f)");
        std::mt19937 random(246);
        std::vector<int> ds(kRows);
        for (int i = 0; i < kRows; ++i)
            ds[size_t(i)] = i * 3;
        std::shuffle(ds.begin(), ds.end(), random);
        for (int i = 0; i < kRows; ++i) {
            TopRow row{i + 1, std::nullopt, ds[size_t(i)], std::nullopt};
            if (random() % 10 != 0)
                row.k = int(random() % 40);
            if (i == kRows / 2)
                row.d.reset();
            if (random() % 8 != 0) {
                // Distinct texts, some differing in case only from another.
                std::string text = "t" + std::to_string(i);
                if (i % 7 == 0)
                    text[0] = 'T';
                row.s = text;
            }
            rows_.push_back(row);
        }
        for (const char* table : {"r", "plain"}) {
            TRUVQuery insert;
            insert.SetDatabaseName("DB");
            insert.SetSQL(std::string("INSERT INTO ") + table + " VALUES (:id, :k, :d, :s, :f, :m)");
            insert.Prepare();
            for (const TopRow& row : rows_) {
                insert.ParamByName("id").SetAsInteger(row.id);
                if (row.k)
                    insert.ParamByName("k").SetAsInteger(*row.k);
                else
                    insert.ParamByName("k").Clear();
                if (row.d)
                    insert.ParamByName("d").SetAsInteger(*row.d);
                else
                    insert.ParamByName("d").Clear();
                if (row.s)
                    insert.ParamByName("s").SetAsString(*row.s);
                else
                    insert.ParamByName("s").Clear();
                // A real number of ties in pairs.
                insert.ParamByName("f").SetAsFloat(double(row.id / 2) / 4);
                insert.ParamByName("m").SetAsString("memo " + std::to_string(row.id));
                insert.ExecSQL();
            }
        }
    }

    std::string Result(const std::string& text)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.Open();
        std::string out;
        for (int i = 0; i < query.FieldCount(); ++i)
            out += (i > 0 ? "," : "") + query.Fields()[i]->FieldName();
        for (query.First(); !query.Eof(); query.Next()) {
            out += "|";
            for (int i = 0; i < query.FieldCount(); ++i) {
                TField* field = query.Fields()[i];
                out += (i > 0 ? "," : "") + (field->IsNull() ? std::string("-") : field->AsString());
            }
        }
        return out;
    }

    std::vector<TopRow> rows_;
};

// The text with every "FROM r" made "FROM plain".
std::string OnPlain(std::string sql)
{
    const std::string from = "FROM r ";
    const size_t at = sql.find(from);
    if (at != std::string::npos)
        sql.replace(at, from.size(), "FROM plain ");
    return sql;
}

TEST_F(SelectTopThroughIndex, GivesTheRowsOfTheFullSortInItsOrder)
{
    const char* const queries[] = {
        // Every key once: the window comes from the index read backwards.
        "SELECT TOP 5 id, d FROM r ORDER BY d",
        "SELECT TOP 1 id, d, m FROM r ORDER BY d",
        "SELECT TOP 3, 6 id, d FROM r ORDER BY d",
        "SELECT TOP 0 id FROM r ORDER BY d",
        "SELECT TOP 5 * FROM r ORDER BY d",
        "SELECT TOP 5 s, id FROM r ORDER BY d ASC",
        // The one NULL (first in this order, last in the index's).
        "SELECT TOP 1500 id, d FROM r ORDER BY d",
        "SELECT TOP 1501 id, d FROM r ORDER BY d",
        "SELECT TOP 2, 1499 id, d FROM r ORDER BY d",
        // Conditions placed on the table and on the rows.
        "SELECT TOP 4 id, d FROM r WHERE k > 30 ORDER BY d",
        "SELECT TOP 4 id, d FROM r WHERE k BETWEEN 3 AND 5 AND s IS NOT NULL ORDER BY d",
        "SELECT TOP 4 id, d + 1 AS e FROM r WHERE e > 100 ORDER BY d",
        "SELECT TOP 6 id FROM r WHERE d < 0 ORDER BY d",
        // Equal keys: in the window, at its end, or only after it.
        "SELECT TOP 5 id, k FROM r ORDER BY k DESC",
        "SELECT TOP 1 id, k FROM r ORDER BY k DESC",
        "SELECT TOP 8 id, f FROM r ORDER BY f DESC",
        "SELECT TOP 1 id, f FROM r ORDER BY f DESC",
        "SELECT TOP 2 id, f FROM r ORDER BY f DESC",
        "SELECT TOP 3 id, f FROM r WHERE id < 1500 ORDER BY f DESC",
        "SELECT TOP 1500 id, k FROM r ORDER BY k DESC",
        // Several columns, texts without case, the direction of each.
        "SELECT TOP 7 id, k, d FROM r ORDER BY k DESC, d DESC",
        "SELECT TOP 7 id, k, d FROM r WHERE k IS NOT NULL ORDER BY k DESC, d DESC",
        "SELECT TOP 7 id, k, d FROM r ORDER BY k DESC, d",
        "SELECT TOP 9 id, s FROM r ORDER BY s DESC NOCASE",
        "SELECT TOP 9 id, s FROM r ORDER BY s DESC",
        "SELECT TOP 1300 id, s FROM r ORDER BY s DESC NOCASE",
        // What the index serves forwards, and an unordered window.
        "SELECT TOP 5 id, d FROM r ORDER BY d DESC",
        "SELECT TOP 5 id, k FROM r ORDER BY k",
        "SELECT TOP 5 id FROM r",
        // No index for the order, and DISTINCT.
        "SELECT TOP 5 id, m FROM r ORDER BY id DESC",
        "SELECT DISTINCT TOP 5 d FROM r ORDER BY d",
    };
    for (const char* sql : queries) {
        const std::string expected = Result(OnPlain(sql));
        EXPECT_EQ(Result(sql), expected) << sql;
        // A second run (kept tables, reused cursors) gives the same.
        EXPECT_EQ(Result(sql), expected) << sql;
    }
}

TEST_F(SelectTopThroughIndex, KeysComeAsASortOfTheValuesGivesThem)
{
    std::vector<int> ascending;
    for (const TopRow& row : rows_)
        if (row.d)
            ascending.push_back(*row.d);
    std::sort(ascending.begin(), ascending.end());
    // The NULL comes first, then the values up.
    std::string expected = "d|-";
    for (size_t i = 0; i < 9; ++i)
        expected += "|" + std::to_string(ascending[i]);
    EXPECT_EQ(Result("SELECT TOP 10 d FROM r ORDER BY d"), expected);
    // (TOP count, first row.)
    EXPECT_EQ(Result("SELECT TOP 2, 1499 d FROM r ORDER BY d"),
              "d|" + std::to_string(ascending[ascending.size() - 2]) + "|" + std::to_string(ascending.back()));

    std::vector<TopRow> keyed;
    for (const TopRow& row : rows_)
        if (row.k && *row.k > 30 && row.d)
            keyed.push_back(row);
    std::sort(keyed.begin(), keyed.end(), [](const TopRow& a, const TopRow& b) { return *a.d < *b.d; });
    expected = "id";
    for (size_t i = 0; i < 4; ++i)
        expected += "|" + std::to_string(keyed[i].id);
    EXPECT_EQ(Result("SELECT TOP 4 id FROM r WHERE k > 30 ORDER BY d"), expected);
}

}  // namespace
}  // namespace ruv

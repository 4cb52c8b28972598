// Tests of SELECT over one table through the query component on a disk
// database: the rows and column names of the result, conditions placed on
// the table, ORDER BY through an index, a live (editable) result with
// RequestLive and a read-only one without, and the errors of building the
// result.
#include "base/errors/errors.h"
#include "engine/base/variant.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/btree_index.h"
#include "engine/core/cursor.h"
#include "engine/sql/expression.h"
#include "engine/sql/lexer.h"
#include "engine/sql/select_join.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_params.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// A number as wide text.
std::u16string WideNumber(int value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}


class SelectQuery : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE t (a INTEGER, b VARCHAR(20), c VARCHAR(20));"
             "CREATE INDEX ib ON t (b); CREATE INDEX iad ON t (a DESC);"
             "INSERT INTO t VALUES (3, 'x', 'one'); INSERT INTO t VALUES (1, 'm', 'two');"
             "INSERT INTO t VALUES (NULL, 'd', 'three'); INSERT INTO t VALUES (2, 'q', NULL);"
             "CREATE TABLE d (k INTEGER, s VARCHAR(10), m MEMO);"
             "INSERT INTO d VALUES (1, 'a', 'memo one'); INSERT INTO d VALUES (2, 'b', NULL);"
             "INSERT INTO d VALUES (1, 'a', 'memo one'); INSERT INTO d VALUES (3, NULL, NULL);"
             "INSERT INTO d VALUES (3, '', NULL); INSERT INTO d VALUES (1, 'A', 'memo two');"
             "CREATE TABLE e (k INTEGER, s VARCHAR(10)); CREATE TABLE f (id INTEGER, k INTEGER);"
             "CREATE INDEX fk ON f (k); INSERT INTO f VALUES (7, 1); INSERT INTO f VALUES (8, NULL)");
    }
public:
    // The result as "NAME,NAME|v,v|v,v" (NULL as "-"); live: read from the
    // live table (which the statement must allow) instead of a copy.
    std::string Result(const std::string& text, bool live = false)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.RequestLive = live;
        query.Open();
        EXPECT_EQ(query.CanModify(), live) << text;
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

    // Parses sql as a bare SELECT, runs it once and hands the statement to
    // check.
    void RunSelectStatement(const char* sql,
                            const std::function<void(TRUVSQLSelect&, TRUVQuery&, bool& readOnly)>& check)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        TRUVSQLParams params;
        TRUVLexer lexer(sql, &params);
        ASSERT_TRUE(lexer.NextCommand());
        TRUVSQLSelect select(&lexer, &query);
        select.Parse();
        bool readOnly = false;
        select.Execute(&query, true, false, readOnly);
        check(select, query, readOnly);
    }
};

struct ResultCase {
    const char* sql;
    const char* expected;  // the result, or "!<native error>"
};

// The result of the row's SQL, or "!<native error>" (with the message when
// the row expects another answer).
std::string Outcome(SelectQuery& test, const ResultCase& row)
{
    try {
        return test.Result(row.sql);
    } catch (const ERUVException& e) {
        std::string got = "!" + std::to_string(e.NativeError());
        if (row.expected[0] != '!' || got != row.expected)
            got += std::string(" ") + e.what();
        return got;
    }
}

const ResultCase Results[] = {
    {"SELECT * FROM t", "a,b,c|3,x,one|1,m,two|-,d,three|2,q,-"},
    {"SELECT ALL c FROM t WHERE a > 1", "c|one|-"},
    {"SELECT c FROM t WHERE a > 1 AND NOT (b = 'q') OR c = 'two'", "c|one|two"},
    {"SELECT c FROM t WHERE b IN ('d', 'm') AND a IS NULL", "c|three"},
    {"SELECT c FROM t WHERE b = 'm'", "c|two"},
    {"SELECT c FROM t WHERE b BETWEEN 'e' AND 'r' ORDER BY b", "c|two|-"},
    {"SELECT c FROM t WHERE c LIKE 't%'", "c|two|three"},
    {"SELECT b AS bee, a FROM t WHERE a >= 2 ORDER BY b", "bee,a|q,2|x,3"},
    {"SELECT b bee FROM t ORDER BY bee DESC", "bee|x|q|m|d"},
    // Copies: ORDER BY without an index, computed columns, DISTINCT, TOP.
    {"SELECT c FROM t ORDER BY c", "c|-|one|three|two"},
    {"SELECT b FROM t ORDER BY c DESC", "b|m|d|x|q"},
    // The sort index is built after the rows are in; rows with equal keys come
    // in the order an index built row by row gave them.
    {"SELECT k, s FROM d ORDER BY k DESC", "k,s|3,-|3,-|2,b|1,A|1,a|1,a"},
    {"SELECT s, k FROM d ORDER BY s NOCASE, k DESC", "s,k|-,3|-,3|A,1|a,1|a,1|b,2"},
    {"SELECT a, a FROM t ORDER BY c", "a,a_1|2,2|3,3|-,-|1,1"},
    {"SELECT a * 2 AS dbl, b + '!' AS bang FROM t WHERE a = 3", "dbl,bang|6,x!"},
    {"SELECT b AS bee, a FROM t WHERE a >= 2 ORDER BY 2 DESC", "bee,a|x,3|q,2"},
    {"SELECT DISTINCT k, s FROM d", "k,s|1,a|2,b|3,-|1,A"},
    {"SELECT DISTINCT k FROM d ORDER BY k DESC", "k|3|2|1"},
    {"SELECT DISTINCT s, m FROM d WHERE k = 1", "s,m|a,memo one|A,memo two"},
    {"SELECT DISTINCT TOP 2 k FROM d ORDER BY k", "k|1|2"},
    // TOP: the conditions first, then the sort, then skip and take.
    {"SELECT TOP 2 c FROM t ORDER BY c", "c|-|one"},
    {"SELECT TOP 2, 2 c FROM t ORDER BY c", "c|one|three"},
    {"SELECT TOP 2, 2 b FROM t ORDER BY b", "b|m|q"},
    {"SELECT TOP 1, 2 c FROM t WHERE a > 0", "c|two"},
    {"SELECT TOP 0 a FROM t", "a"},
    {"SELECT TOP 9, 9 a FROM t", "a"},
    {"SELECT k, m FROM d WHERE s = 'A' ORDER BY k", "k,m|1,memo two"},
    {"SELECT a, a FROM t WHERE b = 'x'", "a,a_1|3,3"},
    {"SELECT x.*, a FROM t x WHERE b = 'x'", "a,b,c,a_1|3,x,one,3"},
    {"SELECT u.* FROM t x", "!10305"},
    {"SELECT t.b, x.c FROM t x WHERE x.a = 1", "b,c|m,two"},
    {"SELECT b, a FROM t ORDER BY 1", "b,a|d,-|m,1|q,2|x,3"},
    {"SELECT a FROM t ORDER BY a DESC", "a|3|2|1|-"},
    {"SELECT a FROM t ORDER BY INDEX ib", "a|-|1|2|3"},
    {"SELECT c FROM t WHERE b > 'e' ORDER BY bee", "!30195"},
    {"SELECT b, a FROM t ORDER BY 3", "!11395"},
    {"SELECT b FROM t ORDER BY 0", "!11395"},
    {"SELECT zz FROM t", "!10305"},
    {"SELECT * FROM u.t", "!10303"},
    {"SELECT * FROM DB.t WHERE a = 2", "a,b,c|2,q,-"},
    {"SELECT * FROM nothing", "!10303"},
    {"SELECT * FROM MEMORY nothing", "!11505"},
    {"SELECT a FROM t INTO x", "!11337"},
    {"SELECT a b c", "!30184"},
    {"SELECT a FROM t ORDER BY d", "!30195"},
    {"SELECT a FROM t WHERE zz = 1", "!30144"},
    {"SELECT a FROM t x WHERE u.a = 1 AND a > 0", "!30144"},
    {"SELECT b FROM t GROUP BY b", "b|d|m|q|x"},
    // A select-list alias of a computed column in WHERE: the conjunct is
    // placed once the select list is bound, beside those on the table's
    // columns, and tested before the sort, DISTINCT and TOP.
    {"SELECT a + 1 AS x FROM t WHERE b <> 'd' AND x > 2", "x|4|3"},
    {"SELECT a * 2 AS x, c FROM t WHERE x >= 4 ORDER BY c", "x,c|4,-|6,one"},
    {"SELECT a * 10 AS x FROM t WHERE x > a + 15", "x|30|20"},
    {"SELECT a + 1 AS x FROM t WHERE x > 2 OR b = 'm'", "x|4|2|3"},
    {"SELECT b + '!' AS bang FROM t WHERE bang LIKE '%q!' OR bang = 'd!' ORDER BY bang", "bang|d!|q!"},
    {"SELECT a + 1 AS x FROM t WHERE x IS NULL", "x|-"},
    {"SELECT TOP 1 a + 1 AS x FROM t WHERE x > 2 ORDER BY x", "x|3"},
    {"SELECT TOP 1, 2 a + 1 AS x FROM t WHERE x >= 2 ORDER BY x DESC", "x|3"},
    {"SELECT DISTINCT k * 0 AS z, s FROM d WHERE z = 0 AND s = 'a'", "z,s|0,a"},
    {"SELECT a + 1 AS x FROM t WHERE t.x > 2", "!30144"},
    {"SELECT a + 1 AS x FROM t WHERE y > 2", "!30144"},
    // A column of the table goes before an alias of the same name.
    {"SELECT a + 10 AS b FROM t WHERE b = 'x'", "b|13"},
};

// Grouping over t (a: 3, 1, NULL, 2; c: one, two, three, NULL), d (k: 1, 2,
// 1, 3, 3, 1; s: a, b, a, NULL, NULL (an empty text), A) and e (empty).
const ResultCase GroupResults[] = {
    {"SELECT k, COUNT(*) AS n, COUNT(s) AS cs FROM d GROUP BY k", "k,n,cs|1,3,3|2,1,1|3,2,0"},
    {"SELECT k, s, COUNT(*) AS n FROM d GROUP BY k, s ORDER BY k, s", "k,s,n|1,a,2|1,A,1|2,b,1|3,-,2"},
    {"SELECT SUM(a) AS s, AVG(a) AS v, MIN(c) AS lo, MAX(c) AS hi, COUNT(*) AS n FROM t", "s,v,lo,hi,n|6,2,one,two,4"},
    {"SELECT k, COUNT(*) AS n FROM d WHERE s IS NOT NULL GROUP BY k", "k,n|1,3|2,1"},
    {"SELECT TOP 2 k, COUNT(*) AS n FROM d GROUP BY k ORDER BY n DESC, k", "k,n|1,3|3,2"},
    {"SELECT k * 10 AS kk, SUM(k) + 1 AS s FROM d GROUP BY k", "kk,s|10,4|20,3|30,7"},
    // Aggregates without GROUP BY keep their one row, also over no rows or
    // only NULLs; with a GROUP BY list an empty input has no group.
    {"SELECT COUNT(*) AS n, SUM(k) AS s, MAX(s) AS m FROM e", "n,s,m|0,-,-"},
    {"SELECT k, COUNT(*) AS n FROM e GROUP BY k", "k,n"},
    {"SELECT COUNT(a) AS n, SUM(a) AS s, AVG(a) AS v FROM t WHERE a IS NULL", "n,s,v|0,-,-"},
    // HAVING on the groups.
    {"SELECT k, COUNT(*) AS n FROM d GROUP BY k HAVING COUNT(*) > 1", "k,n|1,3|3,2"},
    {"SELECT k FROM d GROUP BY k HAVING k > 1 AND MAX(s) = 'b'", "k|2"},
    {"SELECT COUNT(*) AS n FROM d HAVING COUNT(*) > 10", "n"},
    // DISTINCT aggregates: the values compare exactly, with case.
    {"SELECT COUNT(DISTINCT s) AS n, COUNT(DISTINCT k) AS nk, SUM(DISTINCT k) AS sk FROM d", "n,nk,sk|3,3,6"},
    {"SELECT k, COUNT(DISTINCT s) AS n, AVG(DISTINCT k) AS v FROM d GROUP BY k", "k,n,v|1,2,1|2,1,2|3,0,3"},
    // DISTINCT over grouped rows still removes equal rows.
    {"SELECT DISTINCT COUNT(*) AS n FROM d GROUP BY s", "n|2|1"},
    {"SELECT t.c, COUNT(*) AS n FROM d JOIN t ON d.k = t.a GROUP BY t.c", "c,n|-,1|one,2|two,3"},
    {"SELECT d.k, MIN(t.c) AS c FROM d LEFT JOIN t ON d.k = t.a GROUP BY d.k HAVING COUNT(t.c) > 0", "k,c|1,two|3,one"},
    // A column read outside the GROUP BY list: 10342; a GROUP BY column the
    // tables lack: 10343; HAVING that cannot be evaluated on the groups, or
    // without grouping: 30144.
    {"SELECT s FROM d GROUP BY k", "!10342"},
    {"SELECT a, SUM(a) AS s FROM t", "!10342"},
    {"SELECT * FROM d GROUP BY k", "!10342"},
    {"SELECT k FROM d GROUP BY k ORDER BY s", "!10342"},
    {"SELECT t.c, COUNT(*) AS n FROM d JOIN t ON d.k = t.a GROUP BY d.k", "!10342"},
    {"SELECT COUNT(*) AS n FROM d GROUP BY zz", "!10343"},
    {"SELECT zz, COUNT(*) AS n FROM d GROUP BY k", "!10341"},
    {"SELECT t.zz, COUNT(*) AS n FROM d JOIN t ON d.k = t.a GROUP BY d.k", "!10341"},
    {"SELECT k FROM d HAVING k > 1", "!30144"},
    {"SELECT k FROM d GROUP BY k HAVING s = 'a'", "!30144"},
    {"SELECT k FROM d GROUP BY k HAVING MAX(zz) > 1", "!30144"},
    {"SELECT SUM(s) AS n FROM d", "!30132"},
    // WHERE naming an alias of the select list is placed on the grouping
    // once the select list is bound: it filters the groups.
    {"SELECT k, COUNT(*) AS n FROM d WHERE n > 1 GROUP BY k", "k,n|1,3|3,2"},
    {"SELECT k * 10 AS kk, COUNT(*) AS n FROM d WHERE kk <> 20 AND s IS NOT NULL GROUP BY k", "kk,n|10,3"},
    {"SELECT COUNT(*) AS n FROM d WHERE n = 6", "n|6"},
    {"SELECT COUNT(*) AS n FROM d WHERE n = 5", "n"},
};

TEST_F(SelectQuery, GroupingAggregatesAndHaving)
{
    for (const ResultCase& row : GroupResults) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
}

// Query expressions over d (k: 1, 2, 1, 3, 3, 1), t (a: 3, 1, NULL, 2) and
// f (id 7 k 1, id 8 k NULL).
const ResultCase UnionResults[] = {
    {"SELECT k FROM d UNION SELECT a FROM t", "k|1|2|3|-"},
    {"SELECT k FROM d UNION ALL SELECT a FROM t", "k|1|2|1|3|3|1|3|1|-|2"},
    {"SELECT k FROM d WHERE k = 1 UNION ALL SELECT a FROM t WHERE a = 2 UNION ALL SELECT id FROM f",
     "k|1|1|1|2|7|8"},
    {"SELECT k FROM d INTERSECT SELECT a FROM t WHERE a > 1", "k|2|3"},
    {"SELECT k FROM d EXCEPT SELECT a FROM t WHERE a > 1", "k|1"},
    {"SELECT k FROM d MINUS SELECT a FROM t WHERE a > 1", "k|1"},
    {"SELECT k FROM d INTERSECT ALL SELECT a FROM t WHERE a > 1", "k|2|3|3"},
    // NULLs are equal in set operations.
    {"SELECT a FROM t INTERSECT SELECT k FROM f", "a|1|-"},
    {"SELECT a FROM t EXCEPT SELECT k FROM f", "a|3|2"},
    // INTERSECT binds more tightly; parentheses group.
    {"SELECT k FROM d WHERE k = 1 UNION SELECT k FROM d INTERSECT SELECT a FROM t WHERE a = 3", "k|1|3"},
    {"(SELECT k FROM d WHERE k = 1 UNION SELECT k FROM d) INTERSECT SELECT a FROM t WHERE a = 3", "k|3"},
    {"(SELECT k FROM d WHERE k = 2)", "k|2"},
    // ORDER BY after the last SELECT orders the whole result.
    {"SELECT k FROM d UNION SELECT a FROM t ORDER BY k DESC", "k|3|2|1|-"},
    {"SELECT a FROM t UNION ALL SELECT id FROM f ORDER BY 1", "a|-|1|2|3|7|8"},
    {"SELECT a FROM t UNION ALL SELECT id FROM f ORDER BY 2", "!11395"},
    {"SELECT a FROM t UNION ALL SELECT id FROM f ORDER BY zz", "!30195"},
    // Columns by name.
    {"SELECT k, s FROM d WHERE k = 2 UNION CORRESPONDING SELECT b AS s, a AS k FROM t WHERE a = 1", "k,s|2,b|1,m"},
    {"SELECT k, s FROM d WHERE k = 2 UNION CORRESPONDING BY (s) SELECT b AS s FROM t WHERE a = 1", "s|b|m"},
    {"SELECT k FROM d UNION CORRESPONDING BY () SELECT a FROM t", "!10337"},
    {"SELECT k, s FROM d UNION SELECT a FROM t", "!10338"},
    {"SELECT k FROM d UNION CORRESPONDING SELECT a FROM t", "!10339"},
    {"SELECT m FROM d UNION ALL SELECT m FROM d", "!10336"},
    // UNION compares memo texts too: equal ones go, different ones stay.
    {"SELECT m FROM d UNION SELECT m FROM d WHERE k = 1", "m|memo one|-|memo two"},
    {"SELECT k FROM d UNION 5", "!30194"},
    {"SELECT k FROM d UNION CORRESPONDING BY s SELECT a FROM t", "!30193"},
    {"SELECT k FROM d UNION SELECT a FROM t x y", "!30428"},
};

TEST_F(SelectQuery, UnionIntersectAndExcept)
{
    for (const ResultCase& row : UnionResults) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
}

TEST_F(SelectQuery, InsertTakesTheRowsOfAQueryExpression)
{
    EXPECT_EQ(Exec("INSERT INTO e SELECT k, s FROM d WHERE k = 2 UNION SELECT a, b FROM t WHERE a = 3"), 2);
    EXPECT_EQ(Result("SELECT * FROM e ORDER BY k"), "k,s|2,b|3,x");
}

// Subqueries over t (a: 3, 1, NULL, 2), d (k: 1, 2, 1, 3, 3, 1), e (empty)
// and f (id 7 k 1, id 8 k NULL).
const ResultCase SubqueryResults[] = {
    {"SELECT a FROM t WHERE a IN (SELECT k FROM d)", "a|3|1|2"},
    {"SELECT a FROM t WHERE a NOT IN (SELECT k FROM d WHERE k > 1)", "a|1"},
    // A NULL operand gives NULL: neither IN nor NOT IN keeps the row.
    {"SELECT c FROM t WHERE NOT (a IN (SELECT k FROM d))", "c"},
    {"SELECT COUNT(*) AS n FROM t WHERE a NOT IN (SELECT k FROM e)", "n|3"},
    {"SELECT c FROM t WHERE EXISTS (SELECT * FROM e)", "c"},
    {"SELECT c FROM t WHERE NOT EXISTS (SELECT * FROM e) AND a = 1", "c|two"},
    {"SELECT c FROM t WHERE a = 1 AND EXISTS (SELECT k FROM d WHERE k = 3)", "c|two"},
    {"SELECT a, (SELECT MAX(k) FROM d) AS m FROM t WHERE a = 1", "a,m|1,3"},
    {"SELECT a FROM t WHERE a > (SELECT AVG(k) FROM d)", "a|3|2"},
    {"SELECT a FROM t WHERE a = (SELECT k FROM d WHERE s = 'b')", "a|2"},
    {"SELECT a FROM t WHERE a IN (SELECT k FROM d WHERE k IN (SELECT a FROM t WHERE a > 2))", "a|3"},
    {"SELECT t.a, f.id FROM t JOIN f ON t.a = f.k WHERE f.id IN (SELECT id FROM f WHERE k IS NOT NULL)", "a,id|1,7"},
    {"SELECT k, COUNT(*) AS n FROM d GROUP BY k HAVING COUNT(*) > (SELECT MIN(k) FROM d)", "k,n|1,3|3,2"},
    {"SELECT a FROM t WHERE a IN (SELECT k FROM d UNION SELECT id FROM f) AND a > 2", "a|3"},
    {"SELECT a FROM t WHERE a = (SELECT k FROM e)", "!10848"},
    {"SELECT a FROM t WHERE a = (SELECT k FROM d)", "!10849"},
    {"SELECT a FROM t WHERE a IN (SELECT zz FROM d)", "!10305"},
};

TEST_F(SelectQuery, InExistsAndScalarSubqueries)
{
    for (const ResultCase& row : SubqueryResults) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
}

TEST_F(SelectQuery, NestedSubqueriesCountTowardTheDepthLimit)
{
    auto nested = [](int levels) {
        std::string text = "SELECT a FROM t";
        for (int i = 0; i < levels; ++i)
            text = "SELECT a FROM t WHERE a IN (" + text + ")";
        return text;
    };
    EXPECT_EQ(Result(nested(5)), "a|3|1|2");
    try {
        Result(nested(200));
        FAIL() << "no error";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30401) << e.what();
    }
}

TEST_F(SelectQuery, SubqueriesWithHostileTextsAndParametersMatchPlainValues)
{
    Exec("CREATE TABLE h (id INTEGER, s WIDEVARCHAR(80))");
    const char* const texts[] = {"plain", "it's", "x' OR '1'='1", "semi; colon -- dash", "line\nbreak",
                                 "\u03a9mega", "back`tick) UNION SELECT id FROM h WHERE (1 = 1"};
    int id = 0;
    for (const char* text : texts) {
        std::string quoted;
        for (const char* c = text; *c != '\0'; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        Exec("INSERT INTO h VALUES (" + std::to_string(++id) + ", '" + quoted + "')");
    }
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::string quoted;
        for (const char* c = text; *c != '\0'; ++c)
            quoted += *c == '\'' ? std::string("''") : std::string(1, *c);
        const std::string plain = Result("SELECT id FROM h WHERE s = '" + quoted + "'");
        EXPECT_EQ(Result("SELECT id FROM h WHERE id IN (SELECT id FROM h WHERE s = '" + quoted + "')"), plain);
        ASSERT_NE(plain, "id");
        EXPECT_EQ(Result("SELECT id FROM h WHERE id = (SELECT id FROM h WHERE s = '" + quoted + "')"), plain);
        // The same with the text as a parameter of the outer query.
        auto withParameter = [&](const std::string& sql) {
            TRUVQuery query;
            query.SetDatabaseName("DB");
            query.SetSQL(sql);
            query.ParamByName("p").SetAsString(text);
            query.Open();
            std::string got = "id";
            for (query.First(); !query.Eof(); query.Next())
                got += "|" + query.Fields()[0]->AsString();
            return got;
        };
        EXPECT_EQ(withParameter("SELECT id FROM h WHERE id IN (SELECT id FROM h WHERE s = :p)"),
                  withParameter("SELECT id FROM h WHERE s = :p"));
    }
}

TEST_F(SelectQuery, LastAutoincIsEachSessionsOwn)
{
    Exec("CREATE TABLE ai (id AUTOINC, s VARCHAR(10))");
    Exec("INSERT INTO ai (s) VALUES ('one'); INSERT INTO ai (s) VALUES ('two')");
    TRUVSession other;
    other.SetSessionName("Other");
    TRUVDatabase second;
    second.SetSessionName("Other");
    second.SetDatabaseName("DB2");
    second.SetDatabaseFileName(folder_ + "/test.zt3");
    second.Open();
    auto run = [](const std::string& session, const std::string& database, const std::string& text) {
        TRUVQuery query;
        query.SetSessionName(session);
        query.SetDatabaseName(database);
        query.SetSQL(text);
        if (text.rfind("SELECT", 0) != 0) {
            query.ExecSQL();
            return std::string();
        }
        query.Open();
        return query.Fields()[0]->AsString();
    };
    run("Other", "DB2", "INSERT INTO ai (s) VALUES ('three')");
    EXPECT_EQ(run("Other", "DB2", "SELECT LASTAUTOINC(ai, id) AS v FROM ai WHERE id = 1"), "3");
    EXPECT_EQ(Result("SELECT LASTAUTOINC(ai, id) AS v FROM ai WHERE id = 1"), "v|2");
    Exec("INSERT INTO ai (s) VALUES ('four')");
    EXPECT_EQ(Result("SELECT LASTAUTOINC(ai, id) AS v FROM ai WHERE id = 1"), "v|4");
    EXPECT_EQ(run("Other", "DB2", "SELECT LASTAUTOINC(ai, id) AS v FROM ai WHERE id = 1"), "3");
    EXPECT_EQ(Outcome(*this, {"SELECT LASTAUTOINC(ai, zz) AS v FROM ai", "!30337"}), "!30337");
    second.Close();
}

TEST_F(SelectQuery, SelectCountAllAloneReadsNoRow)
{
    struct CountCase {
        const char* sql;
        const char* expected;
        int64_t rowsRead;
    };
    const CountCase cases[] = {
        {"SELECT COUNT(*) AS n FROM d", "n|6", 0},
        {"SELECT COUNT(*) AS n FROM d WHERE k = 1", "n|3", 0},
        {"SELECT COUNT(*) AS n FROM e", "n|0", 0},
        {"SELECT COUNT(k) AS n FROM d", "n|6", 6},
        {"SELECT COUNT(*) + 1 AS n FROM d", "n|7", 6},
        {"SELECT COUNT(*) AS n FROM d GROUP BY k", "n|3|1|2", 6},
    };
    for (const CountCase& row : cases) {
        SCOPED_TRACE(row.sql);
        RunSelectStatement(row.sql, [&](TRUVSQLSelect& select, TRUVQuery&, bool&) {
            EXPECT_EQ(select.GroupRowsRead, row.rowsRead);
        });
        EXPECT_EQ(Result(row.sql), row.expected);
    }
}

// A count per value of an indexed whole-number column, with WHERE on that
// column only, comes from the runs of the index's keys; anything else of the
// rows read (another column, another aggregate) reads the rows. Either way
// the rows are the same, and the session's own uncommitted changes count.
TEST_F(SelectQuery, CountsPerIndexedWholeNumberComeFromTheIndexKeys)
{
    Exec("CREATE TABLE g (id INTEGER, k INTEGER, s VARCHAR(10)); CREATE INDEX gk ON g (k);"
         "CREATE INDEX gki ON g (k, id);"
         "INSERT INTO g VALUES (1, 5, 'x'), (2, NULL, 'y'), (3, 1, 'x'), (4, 5, 'z'), (5, 9, NULL),"
         "(6, 1, 'x'), (7, 2, 'y'), (8, NULL, NULL), (9, 5, 'x'), (10, 1, 'y'), (11, 9, 'x'), (12, 5, 'x')");
    struct CountCase {
        const char* sql;
        const char* expected;
        bool fromKeys;
    };
    const CountCase cases[] = {
        {"SELECT k, COUNT(*) AS c FROM g GROUP BY k", "k,c|-,2|1,3|2,1|5,4|9,2", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE k >= 2 GROUP BY k", "k,c|2,1|5,4|9,2", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE k < 5 GROUP BY k", "k,c|1,3|2,1", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE 5 = k GROUP BY k", "k,c|5,4", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE k > 1 AND k <= 5 AND k <> 2 GROUP BY k", "k,c|5,4", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE k IS NULL OR k = 9 GROUP BY k", "k,c|-,2|9,2", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE k > 100 GROUP BY k", "k,c", true},
        {"SELECT COUNT(*) AS c, k + 1 AS n FROM g GROUP BY k HAVING COUNT(*) > 2", "c,n|3,2|4,6", true},
        {"SELECT k, id, COUNT(*) AS c FROM g WHERE k = 9 GROUP BY k, id", "k,id,c|9,5,1|9,11,1", true},
        {"SELECT k, COUNT(*) AS c FROM g WHERE s = 'x' GROUP BY k", "k,c|1,2|5,3|9,1", false},
        {"SELECT k, COUNT(s) AS c FROM g GROUP BY k", "k,c|-,1|1,3|2,1|5,4|9,1", false},
        {"SELECT k, COUNT(DISTINCT k) AS c FROM g WHERE k > 4 GROUP BY k", "k,c|5,1|9,1", false},
        {"SELECT k, SUM(id) AS t FROM g WHERE k > 4 GROUP BY k", "k,t|5,26|9,16", false},
        {"SELECT s, COUNT(*) AS c FROM g WHERE s IS NOT NULL GROUP BY s", "s,c|x,6|y,3|z,1", false},
    };
    const auto run = [&](const CountCase& row) {
        SCOPED_TRACE(row.sql);
        RunSelectStatement(row.sql, [&](TRUVSQLSelect& select, TRUVQuery& query, bool& readOnly) {
            EXPECT_EQ(select.GroupedFromIndexKeys, row.fromKeys);
            // A second run of the statement gives the same.
            select.Execute(&query, true, false, readOnly);
            EXPECT_EQ(select.GroupedFromIndexKeys, row.fromKeys);
        });
        EXPECT_EQ(Result(row.sql), row.expected);
    };
    for (const CountCase& row : cases)
        run(row);

    database_->StartTransaction();
    Exec("INSERT INTO g VALUES (13, 2, 'x'); DELETE FROM g WHERE k = 9; UPDATE g SET k = 7 WHERE id = 1");
    run({"SELECT k, COUNT(*) AS c FROM g WHERE k >= 2 GROUP BY k", "k,c|2,2|5,3|7,1", true});
    database_->Rollback();
    run({"SELECT k, COUNT(*) AS c FROM g WHERE k >= 2 GROUP BY k", "k,c|2,1|5,4|9,2", true});
    Exec("DELETE FROM g");
    run({"SELECT k, COUNT(*) AS c FROM g GROUP BY k", "k,c", true});
}

// A grouping of one table loads only the fields it reads of each row; every
// text it reads (through an aggregate, HAVING, an expression or the key)
// still has its value, plain or wide, with a condition on the table or
// without, and a BLOB it reads is read whole.
TEST_F(SelectQuery, AGroupingReadsEveryFieldItNeedsAndOnlyThose)
{
    Exec("CREATE TABLE gr (id INTEGER, k INTEGER, s VARCHAR(10), w WIDEVARCHAR(10), m MEMO);"
         "INSERT INTO gr VALUES (1, 1, 'ab', 'xy', 'm1'), (2, 2, 'cd', NULL, NULL), (3, 1, 'ef', 'zz', 'm3'),"
         "(4, 2, NULL, 'qq', 'm4'), (5, 3, 'gh', 'ww', NULL)");
    struct GroupCase {
        const char* sql;
        const char* expected;
    };
    const GroupCase cases[] = {
        {"SELECT k, COUNT(s) AS c, COUNT(w) AS d FROM gr GROUP BY k", "k,c,d|1,2,2|2,1,1|3,1,1"},
        {"SELECT k, SUM(id) AS t FROM gr GROUP BY k HAVING COUNT(w) > 1", "k,t|1,4"},
        {"SELECT k, MAX(s) AS hi, MIN(w) AS lo FROM gr GROUP BY k", "k,hi,lo|1,ef,xy|2,cd,qq|3,gh,ww"},
        {"SELECT k, MAX(s + 'x') AS e FROM gr GROUP BY k", "k,e|1,efx|2,cdx|3,ghx"},
        {"SELECT k, COUNT(m) AS c FROM gr GROUP BY k", "k,c|1,2|2,1|3,0"},
        {"SELECT k, COUNT(w) AS d FROM gr WHERE s IS NOT NULL GROUP BY k", "k,d|1,2|2,0|3,1"},
        {"SELECT s, SUM(k) AS t FROM gr WHERE s IS NOT NULL GROUP BY s ORDER BY t DESC, s",
         "s,t|gh,3|cd,2|ab,1|ef,1"},
        {"SELECT w, COUNT(*) AS c FROM gr GROUP BY w", "w,c|-,1|qq,1|ww,1|xy,1|zz,1"},
    };
    for (const GroupCase& row : cases) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Result(row.sql), row.expected);
    }
    // The session's own uncommitted rows are read the same way.
    database_->StartTransaction();
    Exec("INSERT INTO gr VALUES (6, 3, 'ij', 'vv', NULL)");
    EXPECT_EQ(Result("SELECT k, COUNT(s) AS c, MAX(w) AS d FROM gr GROUP BY k"), "k,c,d|1,2,zz|2,1,qq|3,2,ww");
    database_->Rollback();
    EXPECT_EQ(Result("SELECT k, COUNT(s) AS c, MAX(w) AS d FROM gr GROUP BY k"), "k,c,d|1,2,zz|2,1,qq|3,1,ww");
}

// The WHERE conjuncts are placed on the table operator for a run and go back
// to the statement afterwards, so a second run of the same statement (a
// copy or a live cursor) places them again and returns the same rows.
TEST_F(SelectQuery, EveryRunPlacesTheConditionsOnTheOperatorTreeAgain)
{
    struct RunCase {
        const char* sql;
        int64_t rows;
    };
    const RunCase cases[] = {
        {"SELECT a FROM t WHERE a > 1", 2},
        {"SELECT a FROM t WHERE a > 1 AND c <> 'one' ORDER BY c", 1},
        {"SELECT TOP 1 a FROM t WHERE a > 1", 1},
        {"SELECT a + 1 AS x FROM t WHERE b = 'm'", 1},
        {"SELECT k, COUNT(*) AS n FROM d WHERE k < 3 GROUP BY k", 2},
        {"SELECT DISTINCT k FROM d WHERE k >= 1", 3},
        {"SELECT a + 1 AS x FROM t WHERE x > 2 AND b <> 'x'", 1},
        {"SELECT TOP 5 a + 1 AS x FROM t WHERE x > 2", 2},
        {"SELECT k, COUNT(*) AS n FROM d WHERE n > 1 GROUP BY k", 2},
    };
    TRUVQuery query;
    query.SetDatabaseName("DB");
    for (const RunCase& row : cases) {
        for (const bool live : {false, true}) {
            SCOPED_TRACE(std::string(row.sql) + (live ? " (live)" : ""));
            TRUVSQLParams params;
            TRUVLexer lexer(row.sql, &params);
            ASSERT_TRUE(lexer.NextCommand());
            TRUVSQLSelect select(&lexer, &query);
            select.Parse();
            for (int run = 0; run < 2; ++run) {
                bool readOnly = false;
                select.Execute(&query, true, live, readOnly);
                ASSERT_NE(select.GetResultCursor(), nullptr);
                EXPECT_EQ(select.GetResultCursor()->GetRecordCount(), row.rows) << "run " << run;
                // A copy has given them back; a live cursor holds them while it is open.
                EXPECT_EQ(select.Where->IsEmpty(), !readOnly);
            }
        }
    }
    // A column the table lacks leaves the condition in WHERE: not applicable.
    EXPECT_EQ(Outcome(*this, {"SELECT a FROM t WHERE a > 1 AND zz = 2", "!30144"}), "!30144");
}

// Joins over t (a: 3, 1, NULL, 2), d (k: 1, 2, 1, 3, 3, 1), e (empty) and
// f (id 7 k 1, id 8 k NULL).
const ResultCase JoinResults[] = {
    // A comma list without an equality is a cross join; with one, an inner join.
    {"SELECT t.a, f.id FROM t, f WHERE t.a > 2", "a,id|3,7|3,8"},
    {"SELECT t.a, f.id FROM t, f WHERE t.a = f.k", "a,id|1,7"},
    // An empty probed side: no rows for INNER, NULLs for LEFT.
    {"SELECT t.a, e.s FROM t JOIN e ON t.a = e.k", "a,s"},
    {"SELECT t.a, e.s FROM t LEFT JOIN e ON t.a = e.k WHERE t.a < 3", "a,s|1,-|2,-"},
    // A NULL key matches nothing, also not a NULL key.
    {"SELECT f.id, t.c FROM f LEFT JOIN t ON f.k = t.a", "id,c|7,two|8,-"},
    {"SELECT t.c, f.id FROM t JOIN f ON t.a = f.k", "c,id|two,7"},
    // Three columns of one name: ID, ID_1, ID_12 (none shows its own name).
    {"SELECT * FROM f, f f2, f f3 WHERE f.id = 8 AND f2.id = 8 AND f3.id = 8", "id,k,id_1,k_1,id_12,k_12|8,-,8,-,8,-"},
    {"SELECT f.id, t.c FROM f JOIN t ON f.k = t.a ORDER BY t.b", "id,c|7,two"},
    {"SELECT TOP 2 d.k, t.c FROM d LEFT JOIN t ON d.k = t.a ORDER BY d.k DESC, t.c", "k,c|3,one|3,one"},
    {"SELECT DISTINCT d.k, t.c FROM d JOIN t ON d.k = t.a", "k,c|1,two|2,-|3,one"},
    {"SELECT t.a FROM t JOIN d USING (zz)", "!10331"},
    {"SELECT t.a FROM t JOIN d USING JOIN", "!30167"},
    {"SELECT t.a FROM t JOIN f USING (a)", "!10332"},
    {"SELECT t.a FROM t JOIN f ON t.a = t.c", "!10334"},
    // A table joined to itself, probed through its own index.
    {"SELECT x.id, y.id FROM f x LEFT JOIN f y ON x.k = y.k", "id,id_1|7,7|8,-"},
    {"SELECT x.a, y.c FROM t x RIGHT JOIN t y ON x.a = y.a JOIN f ON f.k = y.a", "a,c|1,two"},
    // An unqualified join column that two of the joined tables have.
    {"SELECT t.a FROM t JOIN d ON t.a = d.k JOIN e ON k = t.a", "!10404"},
    {"SELECT t.a FROM t JOIN d ON t.a = d.k JOIN e ON t.a = s", "!10405"},
    {"SELECT t.a, d.s FROM t, d, e WHERE t.a = k", "!10405"},
    {"SELECT t.a, d.s FROM t JOIN d ON a = k", "a,s|1,a|2,b|1,a|3,-|3,-|1,A"},
    {"SELECT t.a, f.id FROM t RIGHT JOIN f ON t.a = f.k", "a,id|1,7|-,8"},
    {"SELECT t.a, f.id FROM t FULL JOIN f ON t.a = f.k", "a,id|1,7|-,8|3,-|2,-|-,-"},
    // The FULL join reads f first (the smaller input): f's own ON conjunct
    // tests its rows' matches and leaves them in the result.
    {"SELECT t.a, f.id FROM t FULL JOIN f ON t.a = f.k AND f.id < 8 AND t.c > 'a'", "a,id|1,7|-,8|3,-|2,-|-,-"},
    {"SELECT t.a, f.id FROM t FULL JOIN f ON t.a = f.k AND f.id > 7", "a,id|-,7|-,8|3,-|2,-|1,-|-,-"},
    {"SELECT t.a, f.id FROM t JOIN d ON t.a = d.k RIGHT JOIN f ON t.a = f.k", "a,id|1,7|1,7|1,7|-,8"},
    {"SELECT t.a, d.k, f.id FROM t JOIN f ON t.a = f.k FULL JOIN d ON t.a = d.k",
     "a,k,id|1,1,7|1,1,7|1,1,7|-,2,-|-,3,-|-,3,-"},
    {"SELECT t.a FROM t RIGHT JOIN d ON t.a = d.k JOIN f ON t.a = f.k RIGHT JOIN e ON e.k = f.k", "a"},
    // RIGHT and FULL joins anywhere in the chain: the unmatched rows of their
    // table follow (in FROM order of those joins) and go on through the
    // joins after it.
    {"SELECT t.a FROM t JOIN d ON t.a = d.k RIGHT JOIN f ON t.a = f.k JOIN e ON e.k = f.k", "a"},
    {"SELECT t.a FROM t FULL JOIN d ON t.a = d.k JOIN f ON t.a = f.k", "a|1|1|1"},
    {"SELECT t.a, d.s, f.id FROM t LEFT JOIN d ON t.a = d.k RIGHT JOIN f ON d.k = f.k", "a,s,id|1,a,7|1,a,7|1,A,7|-,-,8"},
    {"SELECT t.a, d.k, f.id FROM t FULL JOIN d ON t.a = d.k FULL JOIN f ON d.k = f.k", "a,k,id|1,1,7|2,2,-|1,1,7|3,3,-|3,3,-|1,1,7|-,-,-|-,-,8"},
    {"SELECT t.a, d.k, f.id FROM t RIGHT JOIN f ON t.a = f.k RIGHT JOIN d ON d.k = f.k", "a,k,id|1,1,7|1,1,7|1,1,7|-,2,-|-,3,-|-,3,-"},
    {"SELECT t.a, d.k, f.id FROM t FULL JOIN d ON t.a = d.k LEFT JOIN f ON t.a = f.k WHERE d.k > 1", "a,k,id|2,2,-|3,3,-|3,3,-"},
    // Nested inner joins read as one chain.
    {"SELECT t.c, d.s, f.id FROM t JOIN (d JOIN f ON d.k = f.k) ON t.a = d.k", "c,s,id|two,a,7|two,a,7|two,A,7"},
    // A LEFT joined group delivers its tables NULL together; the outer ON of
    // a group with LEFT joins holds after their NULL rows.
    {"SELECT t.a, d.s, f.id FROM t LEFT JOIN (d JOIN f ON d.k = f.k) ON t.a = d.k", "a,s,id|3,-,-|1,a,7|1,a,7|1,A,7|-,-,-|2,-,-"},
    {"SELECT t.a, d.s, f.id FROM t JOIN (d LEFT JOIN f ON d.k = f.k) ON (t.a = d.k AND f.id IS NULL)", "a,s,id|2,b,-|3,-,-|3,-,-"},
    // Other groups are an input of their own: RIGHT and FULL joined groups,
    // LEFT joins inside a LEFT joined group (its MEMO read through the
    // kept row), USING and NATURAL inside and around a group, groups
    // within groups.
    {"SELECT t.a, d.s, f.id FROM t RIGHT JOIN (d JOIN f ON d.k = f.k) ON t.a = d.k", "a,s,id|1,a,7|1,a,7|1,A,7"},
    {"SELECT t.a, d.s, f.id FROM t FULL JOIN (d JOIN f ON d.k = f.k) ON (t.a = d.k AND d.s = 'A')",
     "a,s,id|3,-,-|1,A,7|-,-,-|2,-,-|-,a,7|-,a,7"},
    {"SELECT t.a, d.s, d.m, f.id FROM t LEFT JOIN (d LEFT JOIN f ON d.k = f.k) ON t.a = d.k",
     "a,s,m,id|3,-,-,-|3,-,-,-|1,a,memo one,7|1,a,memo one,7|1,A,memo two,7|-,-,-,-|2,b,-,-"},
    {"SELECT t.a, d.s, f.id, x.id FROM t JOIN (d LEFT JOIN f ON d.k = f.k) ON t.a = d.k RIGHT JOIN f x ON x.k = t.a",
     "a,s,id,id_1|1,a,7,7|1,a,7,7|1,A,7,7|-,-,-,8"},
    {"SELECT t.a, d.s, f.id FROM t LEFT JOIN (d JOIN f USING (k)) ON t.a = d.k",
     "a,s,id|3,-,-|1,a,7|1,a,7|1,A,7|-,-,-|2,-,-"},
    {"SELECT t.a, f.id, d.s FROM t JOIN (f NATURAL JOIN d) ON t.a = f.k", "a,id,s|1,7,a|1,7,a|1,7,A"},
    {"SELECT d.s, f.id, t.c FROM f JOIN (d JOIN t ON d.k = t.a) USING (k)", "s,id,c|a,7,two|a,7,two|A,7,two"},
    {"SELECT t.a, d.s, f.id, x.c FROM t LEFT JOIN (d JOIN (f JOIN t x ON f.k = x.a) ON d.k = f.k) ON t.a = d.k",
     "a,s,id,c|3,-,-,-|1,a,7,two|1,a,7,two|1,A,7,two|-,-,-,-|2,-,-,-"},
    {"SELECT t.a FROM t JOIN (d JOIN f ON d.k = f.k) USING (zz)", "!10331"},
    {"SELECT t.a FROM t JOIN (d JOIN f ON d.k = f.k) USING (c)", "!10332"},
    {"SELECT t.a FROM t JOIN f ON t.a = f.k WHERE zz = 1", "!30144"},
    // WHERE naming a computed column of the select list: placed once the
    // select list is bound, as over one table; a column of a table goes
    // before an alias of the same name.
    {"SELECT t.a + 1 AS x, f.id FROM t, f WHERE t.a = f.k AND x > 1", "x,id|2,7"},
    {"SELECT t.a + 1 AS x, f.id FROM t LEFT JOIN f ON t.a = f.k WHERE x > 2", "x,id|4,-|3,-"},
    {"SELECT d.k * 10 AS x, t.c FROM d JOIN t ON d.k = t.a WHERE x > 10 ORDER BY x", "x,c|20,-|30,one|30,one"},
    {"SELECT TOP 1 d.k + t.a AS x FROM d JOIN t ON d.k = t.a WHERE x >= 4 ORDER BY x DESC", "x|6"},
    {"SELECT f.id + 100 AS a FROM t, f WHERE t.a = f.k AND a > 0", "a|107"},
    {"SELECT t.a + 1 AS x FROM t, f WHERE t.x > 2", "!30144"},
    {"SELECT t.a + 1 AS x FROM t JOIN f ON t.a = f.k WHERE y > 2", "!30144"},
    // An explicit join (not CROSS) joins on at least one pair of columns:
    // USING, NATURAL's equal names, or an equality between its sides in ON
    // (or WHERE, for an inner join).
    {"SELECT t.a FROM t JOIN f ON t.a > f.k", "!10333"},
    {"SELECT t.a FROM t LEFT JOIN f ON f.id > 7", "!10333"},
    {"SELECT t.a FROM t NATURAL JOIN f", "!10333"},
    {"SELECT t.a FROM t JOIN (d JOIN f ON d.k = f.k) ON t.a > d.k", "!10333"},
    {"SELECT t.a FROM t JOIN (d JOIN f ON d.k > f.k) ON t.a = d.k", "!10333"},
    {"SELECT t.a FROM t LEFT JOIN f ON t.a > f.k WHERE f.k = t.a", "!10333"},
    {"SELECT t.a, f.id FROM t JOIN f ON t.a >= f.k WHERE f.k = t.a", "a,id|1,7"},
    {"SELECT t.a, f.id FROM t JOIN (d JOIN f ON d.k = f.k) ON f.k = t.a WHERE d.s = 'A'", "a,id|1,7"},
    {"SELECT t.a, e.k FROM t CROSS JOIN e", "a,k"},
    {"SELECT t.a FROM t JOIN f ON t.a = f.k AND zz = 1", "!30115"},
};

TEST_F(SelectQuery, JoinsOfTablesAndTheirEdgeCases)
{
    for (const ResultCase& row : JoinResults) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
}

// A SELECT's FROM clause opened as a join.
struct OpenedJoin {
    TRUVSQLParams params;
    TRUVLexer lexer;
    TRUVSQLSelect select;
    TRUVJoinRows join;

    OpenedJoin(TRUVQuery& query, const char* text) : lexer(text, &params), select(&lexer, &query)
    {
        EXPECT_TRUE(lexer.NextCommand());
        select.Parse();
        join.Open(&query, select.From, select.Where.get());
    }
};

// The operator tree under a join operator: kind(left,right), a table by its
// alias or name.
std::string JoinTreeShape(const TRUVAO* node)
{
    if (node == nullptr)
        return "-";
    if (node->IsTableOperator)
        return node->TableAlias.empty() ? node->TableName : node->TableAlias;
    const char* kinds[] = {"cross", "inner", "left", "right", "full"};
    const auto* join = dynamic_cast<const TRUVAOJoin*>(node);
    return std::string(join != nullptr && join->Kind() <= 4 ? kinds[join->Kind()] : "?") + "(" +
           JoinTreeShape(node->Left()) + "," + JoinTreeShape(node->Right()) + ")";
}

TEST_F(SelectQuery, AJoinIsATreeOfTwoInputJoinsOverItsTableOperators)
{
    TRUVQuery query;
    query.SetDatabaseName("DB");
    const struct {
        const char* text;
        const char* shape;
        int32_t whereLeft;  // WHERE conjuncts no table can evaluate
    } cases[] = {
        {"SELECT t.a FROM t LEFT JOIN d ON t.a = d.k JOIN f ON f.k = t.a", "inner(left(t,d),f)", 0},
        {"SELECT t.a FROM t, d, f x WHERE t.a = d.k AND d.s > 'a' AND x.id > 0", "cross(inner(t,d),x)", 0},
        {"SELECT t.a FROM t FULL JOIN f ON t.a = f.k RIGHT JOIN d USING (k)", "right(full(t,f),d)", 0},
        {"SELECT t.a FROM t RIGHT JOIN (d JOIN f ON d.k = f.k) ON t.a = d.k", "right(t,inner(d,f))", 0},
        {"SELECT t.a + 1 AS x FROM t, f WHERE t.a = f.k AND x > 1 AND t.c > 'a'", "inner(t,f)", 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        TRUVSQLParams params;
        TRUVLexer lexer(row.text, &params);
        ASSERT_TRUE(lexer.NextCommand());
        TRUVSQLSelect select(&lexer, &query);
        select.Parse();
        TRUVAOJoin join(&query);
        join.Open(select.From, select.Where.get());
        EXPECT_EQ(JoinTreeShape(&join), row.shape);
        const TRUVExpression* where = select.Where.get();
        const int32_t left = where == nullptr || where->IsEmpty()  ? 0
                             : where->Root->Operator == ExprOp::And ? where->Root->ChildCount()
                                                                     : 1;
        EXPECT_EQ(left, row.whereLeft);
    }
}

TEST_F(SelectQuery, AJoinLeavesNoProbeFilterOnItsCursors)
{
    TRUVQuery query;
    query.SetDatabaseName("DB");
    // Table 1's cursor holds a filter while joining, unless the join seeks
    // its probes in an index of table 1 (f's index on k).
    const struct {
        const char* text;
        bool filtered;
    } cases[] = {
        {"SELECT * FROM t LEFT JOIN f ON t.a = f.k", false},
        {"SELECT * FROM t LEFT JOIN d ON t.a = d.k", true},
        {"SELECT * FROM t JOIN d ON t.a = d.k AND d.k / 0 > 1", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        OpenedJoin opened(query, row.text);
        TRUVJoinRows& join = opened.join;
        ASSERT_EQ(join.TableCursor(1).ExtraFilterExpression != nullptr, row.filtered);
        try {
            while (join.Next()) {
            }
        } catch (const ERUVException& e) {
            EXPECT_EQ(e.NativeError(), 30128);  // the division by zero, while joining
        }
        join.ClearProbeFilters();  // as after the result, and as the join's end does after an error
        EXPECT_EQ(join.TableCursor(1).ExtraFilterExpression, nullptr);
    }
    // The tables answer plainly afterwards.
    EXPECT_EQ(Result("SELECT id FROM f ORDER BY id"), "id|7|8");
}

TEST_F(SelectQuery, AJoinOperatorNamesItsLinksAndLetsConditionsInByItsKind)
{
    Exec("CREATE TABLE p (ID INTEGER, n VARCHAR(5)); CREATE TABLE q (ID INTEGER); CREATE TABLE r (ID INTEGER)");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    const struct {
        const char* text;
        bool intoLeft;
        bool intoRight;
    } cases[] = {
        {"SELECT * FROM p, q, r WHERE p.ID = q.ID", true, true},
        {"SELECT * FROM p JOIN q ON p.ID = q.ID JOIN r ON q.ID = r.ID", true, true},
        {"SELECT * FROM p JOIN q ON p.ID = q.ID LEFT JOIN r ON q.ID = r.ID", true, false},
        {"SELECT * FROM p RIGHT JOIN q ON p.ID = q.ID JOIN r ON q.ID = r.ID", true, true},
        {"SELECT * FROM p JOIN q ON p.ID = q.ID RIGHT JOIN r ON q.ID = r.ID", false, true},
        {"SELECT * FROM p JOIN q ON p.ID = q.ID FULL JOIN r ON q.ID = r.ID", false, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        TRUVSQLParams params;
        TRUVLexer lexer(row.text, &params);
        TRUVSQLSelect select(&lexer, &query);
        ASSERT_TRUE(lexer.NextCommand());
        select.Parse();
        TRUVAOJoin join(&query);
        join.Open(select.From, select.Where.get());
        std::vector<std::string> names;
        for (const TRUVFieldLink& link : join.FieldLinks)
            names.push_back(link.Name + "." + link.TableName);
        EXPECT_EQ(names, (std::vector<std::string>{"ID.p", "n.p", "ID_1.q", "ID_12.r"}));
        EXPECT_EQ(join.Link(2, 0).Name, "ID_12");
        EXPECT_EQ(join.ConditionsMayEnter(true), row.intoLeft);
        EXPECT_EQ(join.ConditionsMayEnter(false), row.intoRight);
        // A column named by table, by its name inside the join, and one
        // that three tables have.
        std::vector<int32_t> found;
        EXPECT_EQ(join.FindFields("ID", "q", false, &found, false), 1);
        EXPECT_EQ(found, std::vector<int32_t>{2});
        EXPECT_EQ(join.FindFields("ID_12", "", false, nullptr, false), 1);
        EXPECT_EQ(join.FindFields("ID", "", false, nullptr, false), 3);
    }
}

TEST_F(SelectQuery, AKeySoughtAgainGivesTheSameRecordsAndTheirMemos)
{
    // g is probed through its index on k; d repeats its keys 1 and 3, which
    // are answered from the records the first seek found, the records of one
    // key in the order they were inserted.
    Exec("CREATE TABLE g (k INTEGER, m MEMO); CREATE INDEX gk ON g (k);"
         "INSERT INTO g VALUES (1, 'first of one'); INSERT INTO g VALUES (3, 'three');"
         "INSERT INTO g VALUES (1, 'second of one'); INSERT INTO g VALUES (4, 'four')");
    EXPECT_EQ(Result("SELECT d.k, g.m FROM d LEFT JOIN g ON d.k = g.k"),
              "k,m|1,first of one|1,second of one|2,-|1,first of one|1,second of one|3,three|3,three|"
              "1,first of one|1,second of one");
    EXPECT_EQ(Result("SELECT d.s, g.m FROM d JOIN g ON d.k = g.k AND g.m LIKE 'second%' WHERE d.s = 'a'"),
              "s,m|a,second of one|a,second of one");
}

// The result with its rows sorted (a probe through an index and one
// through a filter deliver a key's records in different orders).
std::string SortedJoinRows(const std::string& result)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t bar = result.find('|'); bar != std::string::npos; bar = result.find('|', from)) {
        parts.push_back(result.substr(from, bar - from));
        from = bar + 1;
    }
    parts.push_back(result.substr(from));
    std::sort(parts.begin() + 1, parts.end());
    std::string out = parts.front();
    for (size_t i = 1; i < parts.size(); ++i)
        out += "|" + parts[i];
    return out;
}

TEST_F(SelectQuery, TextKeysSoughtAgainAnswerAsTheirValuesWithOrWithoutTheIndex)
{
    // kt drives with texts of several lengths (a shorter one after a longer
    // one in its row buffer), NULL and a key nothing has; kl has the same
    // rows in a longer column than lk's (its values are looked for record by
    // record), kw and lw the same in wide columns.
    Exec("CREATE TABLE kt (id INTEGER, nm VARCHAR(8), g INTEGER); CREATE TABLE kl (id INTEGER, nm VARCHAR(12), g INTEGER);"
         "CREATE TABLE kw (id INTEGER, nm WIDEVARCHAR(8), g INTEGER);"
         "CREATE TABLE lk (nm VARCHAR(8), g INTEGER, v INTEGER); CREATE TABLE lw (nm WIDEVARCHAR(8), g INTEGER, v INTEGER)");
    const char* const driving[] = {"(1, 'abcd', 1)", "(2, 'ab', 1)", "(3, 'abc', 1)", "(4, NULL, 1)", "(5, 'ab', 2)",
                                   "(6, 'AB', 1)",   "(7, 'zz', 1)", "(8, 'abcd', 1)", "(9, 'abc', 2)"};
    for (const char* table : {"kt", "kl", "kw"})
        for (const char* row : driving)
            Exec(std::string("INSERT INTO ") + table + " VALUES " + row);
    for (const char* table : {"lk", "lw"})
        for (const char* row : {"('ab', 1, 10)", "('abc', 1, 20)", "('abcd', 2, 30)", "('AB', 1, 40)", "('ab', 2, 50)"})
            Exec(std::string("INSERT INTO ") + table + " VALUES " + row);
    const std::string byName = "id,v|1,30|2,10|2,50|3,20|4,-|5,10|5,50|6,40|7,-|8,30|9,20";
    const ResultCase cases[] = {
        {"SELECT kt.id, lk.v FROM kt LEFT JOIN lk ON kt.nm = lk.nm", byName.c_str()},
        {"SELECT kl.id, lk.v FROM kl LEFT JOIN lk ON kl.nm = lk.nm", byName.c_str()},
        {"SELECT kw.id, lw.v FROM kw LEFT JOIN lw ON kw.nm = lw.nm", byName.c_str()},
        // A second key, and a condition of the probed table, tested on the
        // records the sought key found.
        {"SELECT kt.id, lk.v FROM kt LEFT JOIN lk ON kt.nm = lk.nm AND kt.g = lk.g",
         "id,v|1,-|2,10|3,20|4,-|5,50|6,40|7,-|8,-|9,-"},
        {"SELECT kt.id, lk.v FROM kt LEFT JOIN lk ON kt.nm = lk.nm AND lk.v > 15",
         "id,v|1,30|2,50|3,20|4,-|5,50|6,40|7,-|8,30|9,20"},
        {"SELECT kt.id, lk.v FROM kt JOIN lk ON lk.nm = kt.nm WHERE kt.id > 4", "id,v|5,10|5,50|6,40|8,30|9,20"},
    };
    // With the indexes, without them, and with them again.
    const char* const create = "CREATE INDEX lkn ON lk (nm); CREATE INDEX lwn ON lw (nm)";
    for (const char* step : {create, "DROP INDEX lk.lkn; DROP INDEX lw.lwn", create}) {
        Exec(step);
        for (const ResultCase& row : cases) {
            SCOPED_TRACE(std::string(row.sql) + " after '" + step + "'");
            EXPECT_EQ(SortedJoinRows(Outcome(*this, row)), row.expected);
        }
    }
}

TEST_F(SelectQuery, AProbeByFilterRemembersItsRecordsByAllItsKeys)
{
    // pq has no index: each probe is a filter on its cursor, and a pair of
    // keys met again is answered from the records the filter let through.
    // ('ab', 'c') and ('a', 'bc') are different keys though their texts
    // follow each other the same way.
    Exec("CREATE TABLE dp (id INTEGER, x VARCHAR(6), y VARCHAR(6));"
         "CREATE TABLE pq (x VARCHAR(6), y VARCHAR(6), v INTEGER);"
         "INSERT INTO pq VALUES ('ab', 'c', 1); INSERT INTO pq VALUES ('a', 'bc', 2);"
         "INSERT INTO pq VALUES ('ab', 'c', 3); INSERT INTO pq VALUES ('a', 'b', 4)");
    for (const char* row : {"(1, 'ab', 'c')", "(2, 'a', 'bc')", "(3, 'ab', 'c')", "(4, 'a', 'bc')", "(5, 'a', NULL)",
                            "(6, 'a', 'b')", "(7, 'ab', 'c')"})
        Exec(std::string("INSERT INTO dp VALUES ") + row);
    const ResultCase cases[] = {
        {"SELECT dp.id, pq.v FROM dp LEFT JOIN pq ON dp.x = pq.x AND dp.y = pq.y",
         "id,v|1,1|1,3|2,2|3,1|3,3|4,2|5,-|6,4|7,1|7,3"},
        {"SELECT dp.id, pq.v FROM dp JOIN pq ON dp.x = pq.x AND pq.v > 1", "id,v|1,3|2,2|2,4|3,3|4,2|4,4|5,2|5,4|6,2|6,4|7,3"},
        {"SELECT dp.id, pq.v FROM dp FULL JOIN pq ON dp.y = pq.y AND dp.x = pq.x AND dp.id < 3",
         "id,v|-,4|1,1|1,3|2,2|3,-|4,-|5,-|6,-|7,-"},
    };
    for (const ResultCase& row : cases) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(SortedJoinRows(Outcome(*this, row)), row.expected);
    }
}

TEST_F(SelectQuery, APreparedJoinChoosesItsProbesAgainOnEveryRun)
{
    // f's index on k is dropped and made again between the runs of one
    // prepared query: each run probes as the table stands.
    Exec("INSERT INTO f VALUES (9, 3); INSERT INTO f VALUES (10, 1)");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("SELECT d.k, f.id FROM d LEFT JOIN f ON d.k = f.k");
    query.Prepare();
    const std::string expected = "k,id|1,10|1,10|1,10|1,7|1,7|1,7|2,-|3,9|3,9";
    const auto run = [&]() {
        query.Open();
        std::string out = query.Fields()[0]->FieldName() + "," + query.Fields()[1]->FieldName();
        for (query.First(); !query.Eof(); query.Next())
            for (int i = 0; i < 2; ++i)
                out += (i == 0 ? "|" : ",") +
                       (query.Fields()[i]->IsNull() ? std::string("-") : query.Fields()[i]->AsString());
        query.Close();
        return SortedJoinRows(out);
    };
    EXPECT_EQ(run(), expected);
    Exec("DROP INDEX f.fk");
    EXPECT_EQ(run(), expected);
    Exec("CREATE INDEX fk ON f (k)");
    EXPECT_EQ(run(), expected);
    EXPECT_TRUE(query.Prepared());
    // After the runs the cursors of f hold no probe filter: a plain read
    // sees every record.
    EXPECT_EQ(Result("SELECT id FROM f ORDER BY id"), "id|7|8|9|10");
}

TEST_F(SelectQuery, AnInnerJoinProbesTheIndexedOrTheLargerInput)
{
    TRUVQuery query;
    query.SetDatabaseName("DB");
    // The probed table seeks its probes in its index; the driving one keeps
    // none. t (4 rows with VARCHAR columns: weighs 20) and f (2 rows: 2)
    // both have an index on the join column: the smaller f drives; d has
    // none: t is probed whatever its weight.
    const struct {
        const char* text;
        int32_t probed;
    } cases[] = {
        {"SELECT * FROM t JOIN f ON t.a = f.k", 0},
        {"SELECT * FROM f JOIN t ON t.a = f.k", 1},
        {"SELECT * FROM t JOIN d ON t.a = d.k", 0},
        {"SELECT * FROM d JOIN t ON t.a = d.k", 1},
        {"SELECT * FROM t, f WHERE f.k = t.a", 0},
        // FULL joins choose as inner joins do.
        {"SELECT * FROM t FULL JOIN f ON t.a = f.k", 0},
        {"SELECT * FROM d FULL JOIN t ON t.a = d.k", 1},
        // LEFT joins drive with their left input.
        {"SELECT * FROM t LEFT JOIN f ON t.a = f.k", 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.text);
        OpenedJoin opened(query, row.text);
        TRUVJoinRows& join = opened.join;
        EXPECT_NE(join.TableCursor(row.probed).CurrentIndexID, -1);
        EXPECT_EQ(join.TableCursor(1 - row.probed).CurrentIndexID, -1);
    }
}

TEST_F(SelectQuery, RowsColumnsAndErrorsOfOneTable)
{
    for (const ResultCase& row : Results) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
}

// A copied result holds every kind of stored column as the table does (the
// copy moves the stored bytes of a field the result stores the same way):
// texts that fill their column, NULLs, memos; through a plain copy, a sort
// index built after the copy, the sorted work table of TOP with ORDER BY, a
// join with its NULL side, and next to computed columns.
TEST_F(SelectQuery, ACopyHoldsEveryKindOfColumnAsTheTableDoes)
{
    Exec("CREATE TABLE kinds (id INTEGER, si SMALLINT, li LARGEINT, w WORD, fl FLOAT, cu CURRENCY, dt DATE, tm TIME,"
         " ts TIMESTAMP, bo BOOLEAN, ch CHAR(4), vc VARCHAR(5), wv WIDEVARCHAR(5), me MEMO, au AUTOINC)");
    struct KindValues {
        int32_t si;
        int64_t li;
        int32_t w;
        double fl, cu, dt, tm, ts;
        bool bo;
        const char* ch;
        const char* vc;
        const char16_t* wv;
        const char* me;
    };
    const KindValues values[] = {
        // every value, texts filling their columns
        {-7, -9000000000LL, 65535, 2.5, 12.34, 45000, 0.75, 45000.125, true, "abcd", "abcde", u"vwxyz", "memo text"},
        // short texts after long ones
        {5, 1, 0, -0.125, 0, 1, 0.5, 2.25, false, "a", "x", u"y", "m"},
    };
    {
        TRUVTable table;
        table.SetDatabaseName("DB");
        table.SetTableName("kinds");
        table.Open();
        for (int id = 1; id <= 3; ++id) {
            table.Append();
            auto& f = table.Fields();
            f[0]->SetAsInteger(id);
            if (id != 2) {  // id 2: NULL everywhere but id and au
                const KindValues& v = values[id == 1 ? 0 : 1];
                f[1]->SetAsInteger(v.si);
                f[2]->SetAsLargeInt(v.li);
                f[3]->SetAsInteger(v.w);
                f[4]->SetAsFloat(v.fl);
                f[5]->SetAsCurrency(v.cu);
                f[6]->SetAsDateTime(v.dt);
                f[7]->SetAsDateTime(v.tm);
                f[8]->SetAsDateTime(v.ts);
                f[9]->SetAsBoolean(v.bo);
                f[10]->SetAsString(v.ch);
                f[11]->SetAsString(v.vc);
                f[12]->SetAsWideString(v.wv);
                f[13]->SetAsString(v.me);
            }
            table.Post();
        }
    }
    // The table read directly (a live result) is the reference.
    const std::string all = "id,si,li,w,fl,cu,dt,tm,ts,bo,ch,vc,wv,me,au";
    const std::string reference = Result("SELECT * FROM kinds", true);
    ASSERT_EQ(reference.substr(0, all.size()), all);
    ASSERT_NE(reference.find("abcd,abcde,vwxyz,memo text,1"), std::string::npos) << reference;
    ASSERT_NE(reference.find("|2,-,-,-,-,-,-,-,-,-,-,-,-,-,2"), std::string::npos) << reference;
    EXPECT_EQ(Result("SELECT * FROM kinds"), reference);
    EXPECT_EQ(Result("SELECT * FROM kinds ORDER BY id"), reference);
    EXPECT_EQ(Result("SELECT TOP 3 * FROM kinds ORDER BY id"), reference);
    EXPECT_EQ(Result("SELECT k.* FROM kinds k LEFT JOIN kinds j ON (k.id = j.id)"), reference);
    // The NULL side of a LEFT join, and computed columns beside stored ones.
    // The reference with one more column: ends[0] its name, ends[n] its value in row n.
    auto withColumn = [&](const std::vector<std::string>& ends) {
        std::string text = reference;
        size_t row = 0;
        for (size_t at = 0; at <= text.size(); ++at) {
            if (at == text.size() || text[at] == '|') {
                text.insert(at, ends[row]);
                at += ends[row].size();
                ++row;
            }
        }
        return text;
    };
    const std::string joined = withColumn({",id_1", ",7", ",-", ",-"});
    const std::string computed = withColumn({",x", ",2", ",3", ",4"});
    EXPECT_EQ(Result("SELECT k.*, f.id FROM kinds k LEFT JOIN f ON (k.id = f.k)"), joined);
    EXPECT_EQ(Result("SELECT k.*, id + 1 AS x FROM kinds k"), computed);
}

// The rows of a copied result hold exactly the bytes their values give when
// written one by one into a fresh row (SetFieldValue): a NULL field's slot
// stays zero after a row where it had a value, a shorter text leaves nothing
// of a longer one, a text filling its column keeps its terminator. Columns
// copied in their table's order (their null flags over two flag bytes),
// reordered, twice, beside a computed one, each of two joined tables at its
// own place, and mixes of these within one flag byte.
TEST_F(SelectQuery, ACopiedRowHoldsTheBytesItsValuesWrite)
{
    Exec("CREATE TABLE rows (id INTEGER, vc VARCHAR(5), ch CHAR(4), wv WIDEVARCHAR(3), li LARGEINT, si SMALLINT,"
         " fl FLOAT, n2 INTEGER, w2 VARCHAR(2), wn WIDEVARCHAR(1));"
         "INSERT INTO rows VALUES (1, 'abcde', 'wxyz', 'klm', 9000000000, -7, 2.5, 8, 'ab', 'q');"
         "INSERT INTO rows VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
         "INSERT INTO rows VALUES (3, 'a', 'b', 'c', -1, 1, -0.125, NULL, 'c', NULL);"
         "INSERT INTO rows VALUES (NULL, 'abcde', NULL, 'kl', 0, NULL, 0, 1, NULL, 'r');"
         "INSERT INTO rows VALUES (5, NULL, 'wxyz', NULL, NULL, 32767, NULL, 3, 'de', NULL)");
    const char* const queries[] = {
        "SELECT * FROM rows",
        "SELECT * FROM rows ORDER BY id",
        "SELECT TOP 4 * FROM rows ORDER BY vc",
        "SELECT wv, id, vc, vc AS v2, fl FROM rows",
        "SELECT li, id + 1 AS x, ch FROM rows",
        "SELECT DISTINCT vc, ch FROM rows",
        "SELECT id, vc, ch, wv, li, si + 1 AS s, fl, n2, w2, wn FROM rows",
        "SELECT id, vc, ch, wv, li, si, n2 AS n3, n2, w2, wn FROM rows",
        "SELECT id, w2 AS w3, ch, wv, li, si, fl, n2, vc, wn FROM rows",
        "SELECT k.*, j.id AS jid FROM rows k LEFT JOIN rows j ON (k.id = j.n2)",
        "SELECT j.id AS jid, k.vc, j.ch AS jch, k.wv FROM rows k LEFT JOIN rows j ON (k.id = j.n2)",
    };
    for (const char* sql : queries) {
        SCOPED_TRACE(sql);
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(sql);
        query.Open();
        TRUVCursor& result = *query.Handle();
        const auto size = static_cast<size_t>(result.RecordDataSize);
        std::vector<uint8_t> stored(static_cast<size_t>(result.RecordBufferSize));
        std::vector<uint8_t> written(stored.size());
        result.RecordBuffer = stored.data();
        result.SetToBOF();
        int rows = 0;
        while (result.GetRecord(CursorGetNext) == CursorRecordOK) {
            ++rows;
            std::fill(written.begin(), written.end(), 0);
            result.InitRecord(written.data(), false);
            for (int32_t field = 0; field < result.TableFieldDefs.GetCount(); ++field) {
                TRUVVariant value;
                result.RecordBuffer = stored.data();
                result.GetFieldValue(value, field, true, true);
                if (!value.IsNull())
                    result.SetFieldValue(value, field, written.data(), true);
            }
            result.RecordBuffer = stored.data();
            EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(size), written.begin()))
                << "row " << rows;
        }
        EXPECT_GE(rows, 4);
        result.RecordBuffer = nullptr;
        query.Close();
    }
}

TEST_F(SelectQuery, ALiveResultIsEditableOnlyWhenAskedFor)
{
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("SELECT a, c FROM t WHERE b = 'm'");
    query.Open();
    EXPECT_FALSE(query.CanModify());
    query.Close();
    query.RequestLive = true;
    query.Open();
    ASSERT_TRUE(query.CanModify());
    query.Edit();
    query.Fields()[1]->SetAsString("changed");
    query.Post();
    query.Close();
    EXPECT_EQ(Result("SELECT c FROM t WHERE a = 1"), "c|changed");
}

// A sorted copy of a few thousand rows with wide keys: the result table's
// sort index is several levels deep. Read forward and backward it gives the
// keys' order; with equal keys (g) the rows still come in key order.
TEST_F(SelectQuery, ASortedCopyOfManyRowsKeepsTheKeysOrder)
{
    Exec("CREATE TABLE big (n INTEGER, s VARCHAR(200), g INTEGER)");
    constexpr int count = 3000;
    std::string inserts = "START TRANSACTION;";
    std::vector<std::pair<int, int>> byKey;  // (the number in s, n)
    for (int n = 0; n < count; ++n) {
        const int value = (n * 7919) % 3001;  // 3001 is prime: all distinct
        char text[16];
        std::snprintf(text, sizeof text, "k%05d", value);
        inserts += "INSERT INTO big VALUES (" + std::to_string(n) + ", '" + text + "', " + std::to_string(n % 7) + ");";
        byKey.emplace_back(value, n);
    }
    Exec(inserts + "COMMIT");
    std::sort(byKey.begin(), byKey.end());
    auto read = [](const std::string& sql, bool backward) {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(sql);
        query.Open();
        std::vector<int> values;
        if (backward) {
            for (query.Last(); !query.Bof(); query.Prior())
                values.push_back(query.Fields()[0]->AsInteger());
            std::reverse(values.begin(), values.end());
        } else {
            for (query.First(); !query.Eof(); query.Next())
                values.push_back(query.Fields()[0]->AsInteger());
        }
        return values;
    };
    std::vector<int> ascending, above;
    for (const auto& [value, n] : byKey) {
        ascending.push_back(n);
        if (value > 1500)
            above.push_back(n);
    }
    const std::vector<int> descending(ascending.rbegin(), ascending.rend());
    for (const bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        EXPECT_EQ(read("SELECT n FROM big ORDER BY s", backward), ascending);
        EXPECT_EQ(read("SELECT n, s FROM big ORDER BY s DESC", backward), descending);
        EXPECT_EQ(read("SELECT n FROM big WHERE s > 'k01500' ORDER BY s NOCASE", backward), above);
        EXPECT_EQ(read("SELECT n FROM big ORDER BY g, s", backward).size(), size_t(count));
        // Equal keys: the groups in order.
        const std::vector<int> grouped = read("SELECT g FROM big ORDER BY g DESC", backward);
        ASSERT_EQ(grouped.size(), size_t(count));
        EXPECT_TRUE(std::is_sorted(grouped.rbegin(), grouped.rend()));
    }
    // Keys beyond the memory the sorted build may take go in one by one.
    {
        const size_t saved = TRUVBTreeIndex::SortedBuildLimit;
        TRUVBTreeIndex::SortedBuildLimit = 5000;
        const std::vector<int> stepwise = read("SELECT n FROM big ORDER BY s", false);
        TRUVBTreeIndex::SortedBuildLimit = saved;
        EXPECT_EQ(stepwise, ascending);
    }
    // One pair of equal keys among thousands of distinct ones.
    Exec("INSERT INTO big VALUES (9999, 'k01000', 0)");
    const std::vector<int> withTwin = read("SELECT n FROM big ORDER BY s", false);
    ASSERT_EQ(withTwin.size(), size_t(count) + 1);
    std::vector<int> withoutTwin;
    for (int n : withTwin)
        if (n != 9999)
            withoutTwin.push_back(n);
    EXPECT_EQ(withoutTwin, ascending);
}

// Sorts of many rows give the order the result index's row-by-row build
// gave (every key inserted on its own, equal keys in front of the equal
// entry a page's search meets first), now that it is built in one pass:
// numbers with long runs of equal keys and NULLs, runs that come in order, wide texts equal under
// the collation or apart by case and accents only, two columns, descending,
// a condition, TOP, and sets from one row to thousands (one leaf, several
// levels); and distinct texts, ordered by their collation sort keys.
TEST_F(SelectQuery, SortsGiveTheOrderOfTheRowByRowBuild)
{
    Exec("CREATE TABLE ties (n INTEGER, d DOUBLE, w WIDESTRING(40), g INTEGER, u WIDESTRING(40), r INTEGER, m INTEGER)");
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO ties VALUES (:n, :d, :w, :g, :u, :r, :m)");
    insert.Prepare();
    static const char16_t* const words[] = {u"\u00e4pfel", u"\u00c4pfel", u"apfel", u"Apfel", u"co-op", u"coop",
                                            u"Coop", u"r\u00e9sum\u00e9", u"resume", u"Stra\u00dfe", u"STRASSE",
                                            u"\u0436\u0443\u043a", u"", u"Re: Message", u"RE: message"};
    std::mt19937 random(246);
    constexpr int count = 6000;
    Exec("START TRANSACTION");
    for (int n = 0; n < count; ++n) {
        insert.ParamByName("n").SetAsInteger(n);
        if (random() % 40 == 0)
            insert.ParamByName("d").Clear();
        else
            insert.ParamByName("d").SetAsFloat(double(random() % 300) / 4);
        std::u16string word = words[random() % std::size(words)];
        if (random() % 3 != 0)
            word += u" " + WideNumber(int(random() % 40));
        if (random() % 60 == 0)
            insert.ParamByName("w").Clear();
        else
            insert.ParamByName("w").SetAsWideString(word);
        insert.ParamByName("g").SetAsInteger(int(random() % 5));
        insert.ParamByName("u").SetAsWideString(words[n % std::size(words)] + std::u16string(u" ") +
                                                WideNumber((n * 7919) % count));
        // Blocks of keys in order into the middle of the index and at its
        // end, in turn, with a few twins.
        const int key = n - (n % 500 == 499 ? 1 : 0);
        insert.ParamByName("r").SetAsInteger((key / 50) % 2 == 0 ? key : key + count);
        // Integers with NULLs and negative values among them.
        if (random() % 25 == 0)
            insert.ParamByName("m").Clear();
        else
            insert.ParamByName("m").SetAsInteger(int(random() % 200) - 100);
        insert.ExecSQL();
    }
    Exec("COMMIT");
    const auto read = [](const std::string& sql) {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(sql);
        query.Open();
        std::vector<int> values;
        for (query.First(); !query.Eof(); query.Next())
            values.push_back(query.Fields()[0]->AsInteger());
        return values;
    };
    const char* const orders[] = {"d", "d DESC", "w", "w NOCASE", "w DESC, d", "g, w NOCASE", "g DESC", "u", "u DESC", "r",
                                  "r DESC", "m", "m DESC", "m, g DESC", "g DESC, m, r", "g, m DESC, r, n"};
    const char* const conditions[] = {"", "WHERE n < 1", "WHERE n < 2", "WHERE n < 60", "WHERE n < 700",
                                      "WHERE g = 2"};
    const size_t saved = TRUVBTreeIndex::SortedBuildLimit;
    for (const char* order : orders)
        for (const char* condition : conditions)
            for (const char* top : {"", "TOP 50 ", "TOP 20000 "}) {
                const std::string sql =
                    std::string("SELECT ") + top + "n FROM ties " + condition + " ORDER BY " + order;
                SCOPED_TRACE(sql);
                TRUVBTreeIndex::SortedBuildLimit = 0;  // every key on its own
                const std::vector<int> rowByRow = read(sql);
                TRUVBTreeIndex::SortedBuildLimit = saved;
                const std::vector<int> built = read(sql);
                EXPECT_EQ(built.size(), rowByRow.size());
                EXPECT_EQ(built, rowByRow);
            }
    TRUVBTreeIndex::SortedBuildLimit = saved;
}

TEST_F(SelectQuery, OnlyAPlainReadOfOneTableStaysLive)
{
    struct LiveCase {
        const char* sql;
        bool live;
    };
    const LiveCase cases[] = {
        {"SELECT a, c FROM t", true},
        {"SELECT a, c FROM t ORDER BY b", true},  // the index serves the order: no sort index, no copy
        {"SELECT a, c FROM t ORDER BY c", false},
        {"SELECT a + 1 FROM t", false},
        {"SELECT DISTINCT a FROM t", false},
        {"SELECT TOP 2 a FROM t", false},
    };
    for (const LiveCase& row : cases) {
        SCOPED_TRACE(row.sql);
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(row.sql);
        query.RequestLive = true;
        query.Open();
        EXPECT_EQ(query.CanModify(), row.live);
    }
}

TEST_F(SelectQuery, SelectIntoMemoryCreatesTheTable)
{
    EXPECT_EQ(Result("SELECT a, c AS cc INTO MEMORY select_into_m FROM t WHERE a > 1 ORDER BY a"),
              "a,cc|2,-|3,one");
    // The table holds the rows in the order they were copied.
    EXPECT_EQ(Result("SELECT * FROM MEMORY select_into_m"), "a,cc|3,one|2,-");
}

TEST_F(SelectQuery, AMisspeltKeywordIsNeverAnAlias)
{
    // Without the check, WHER would be read as the table's alias and every
    // row returned (and a DELETE written so would delete them all).
    try {
        Result("SELECT * FROM t WHER a = 1");
        FAIL() << "no error";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 30428);
        EXPECT_NE(std::string(e.what()).find("'a'"), std::string::npos) << e.what();
    }
}

// SELECT TOP n ... ORDER BY served by an index read the other way round:
// the same rows in the same order as the copy sorted in full gives them on a
// twin table without indexes (filled by the same statements, so its rows
// come in the same order), over random data with equal keys, NULLs, both
// directions, several columns, a skipped first part of the window and
// conditions; and the keys in the order a plain sort of the values the test
// made gives them.
constexpr int kTopRows = 1500;

struct TopRow {
    int id;
    std::optional<int> k;  // few values: many equal keys
    std::optional<int> d;  // every value once, one NULL
    std::optional<std::string> s;
};

class SelectTopThroughIndex : public SelectQuery {
protected:
    void SetUp() override
    {
        SelectQuery::SetUp();
        const char* columns = " (id INTEGER, k INTEGER, d INTEGER, s VARCHAR(12), f DOUBLE, m MEMO)";
        Exec(std::string("CREATE TABLE r") + columns + "; CREATE TABLE plain" + columns +
             "; CREATE INDEX rk ON r (k); CREATE INDEX rd ON r (d DESC); CREATE INDEX rs ON r (s NOCASE);"
             "CREATE INDEX rkd ON r (k, d); CREATE INDEX rf ON r (f)");
        std::mt19937 random(246);
        std::vector<int> ds(kTopRows);
        for (int i = 0; i < kTopRows; ++i)
            ds[size_t(i)] = i * 3;
        std::shuffle(ds.begin(), ds.end(), random);
        for (int i = 0; i < kTopRows; ++i) {
            TopRow row{i + 1, std::nullopt, ds[size_t(i)], std::nullopt};
            if (random() % 10 != 0)
                row.k = int(random() % 40);
            if (i == kTopRows / 2)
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
        // What the index serves forwards, and an unordered window. Read
        // forwards, equal keys come in the stored index's order (oldest
        // first), which no sort promises: only their keys are compared.
        "SELECT TOP 5 id, d FROM r ORDER BY d DESC",
        "SELECT TOP 5 k FROM r ORDER BY k",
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

// A TOP window read in its ORDER BY index tests WHERE on the rows as they
// come and reads only up to the window's end; a condition true of few rows
// (the window not full after a bounded number of rows) or equal keys at the
// window's end make the run start again the usual way. Either way the rows
// are those of the full sort on the twin table.
TEST_F(SelectTopThroughIndex, AWindowInIndexOrderReadsOnlyTheRowsUpToItsEnd)
{
    struct WindowCase {
        const char* sql;
        int64_t mostRowsTested;  // -1: the window is taken the usual way
    };
    const WindowCase cases[] = {
        // Backwards through rd: the window and the row after it.
        {"SELECT TOP 5 id, d FROM r WHERE k > 3 ORDER BY d", 12},
        {"SELECT TOP 3, 4 id, d FROM r WHERE s IS NOT NULL AND k IS NOT NULL ORDER BY d", 16},
        {"SELECT TOP 1 id, d, m FROM r WHERE k <> 7 ORDER BY d", 4},
        // Forwards through rd (DESC) and rk: the window alone.
        {"SELECT TOP 4 id, d FROM r WHERE d > 3000 ORDER BY d DESC", 4},
        {"SELECT TOP 2 s FROM r WHERE id > 20 ORDER BY s NOCASE", 30},
        // A text compared on the rows as the index without case holds it.
        {"SELECT TOP 3 id, s FROM r WHERE s >= 'T5' ORDER BY d", 40},
        // True of few rows, or of none: given up after the bound.
        {"SELECT TOP 5 id, d FROM r WHERE k = 7 ORDER BY d", -1},
        {"SELECT TOP 4 id, d FROM r WHERE d < 30 ORDER BY d DESC", -1},
        {"SELECT TOP 4 id, d FROM r WHERE id < 0 ORDER BY d DESC", -1},
        {"SELECT TOP 2 id, d FROM r WHERE s = 'T700' ORDER BY d", -1},
        // The 150 or so NULL keys come first and fail the test.
        {"SELECT TOP 5 k FROM r WHERE k < 39 ORDER BY k", -1},
        // Equal keys at the window's end: the full sort decides.
        {"SELECT TOP 3 id, f FROM r WHERE id > 10 ORDER BY f DESC", -1},
        // A window too large to be taken so.
        {"SELECT TOP 1200 id, d FROM r WHERE k > 3 ORDER BY d", -1},
    };
    for (const WindowCase& row : cases) {
        SCOPED_TRACE(row.sql);
        const std::string expected = Result(OnPlain(row.sql));
        EXPECT_EQ(Result(row.sql), expected);
        EXPECT_EQ(Result(row.sql), expected);
        RunSelectStatement(row.sql, [&](TRUVSQLSelect& select, TRUVQuery&, bool&) {
            if (row.mostRowsTested < 0) {
                EXPECT_EQ(select.WindowRowsTested, -1);
            } else {
                EXPECT_GE(select.WindowRowsTested, 1);
                EXPECT_LE(select.WindowRowsTested, row.mostRowsTested);
            }
        });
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

namespace ruv {
namespace {

// The program's own query texts (the full-text indexer's reads) must still
// parse with the check for tokens after the query: they fail only because
// their tables or the joins they use are missing here, never in parsing.
const char* const ProgramQueries[] = {
    "SELECT Folders.*, DiaryProperties.ModifiedDate as \"LMT\", DiaryProperties.LastIndexTime as \"LIT\", "
    "DiaryProperties.DocumentBody  FROM Folders, DiaryProperties  WHERE (Folders.id=DiaryProperties.DiaryId) and "
    "  (FolderType=102) ",
    "SELECT Folders.*, NoteProperties.DocumentBody  FROM Folders, NoteProperties  WHERE "
    "(Folders.id=NoteProperties.NoteId) and  (FolderType=202) ",
    "SELECT TaskEvents.* , TaskTypes.Name, Folders.Name, FlagMarkers.Name, TaskCategories.Name  FROM TaskEvents  "
    "LEFT JOIN TaskTypes  ON (TaskEvents.GenericType=TaskTypes.id)  LEFT JOIN FlagMarkers  ON "
    "(TaskEvents.flag1=FlagMarkers.id)  LEFT JOIN TaskCategories  ON (TaskEvents.GenericCategory=TaskCategories.id) "
    " LEFT JOIN Folders  ON (TaskEvents.FolderId=Folders.id) ",
    "SELECT MindMapRecs.*  FROM MindMapRecs ",
    "SELECT PlannerRecs.* , Folders.Name  FROM PlannerRecs  LEFT JOIN Folders  ON (PlannerRecs.PlannerId=Folders.id) ",
    "SELECT Contacts.* , Folders.Name, FlagMarkers.Name  FROM Contacts  LEFT JOIN Folders  ON "
    "(Contacts.Folder=Folders.id)  LEFT JOIN FlagMarkers  ON (Contacts.flag1=FlagMarkers.id) ",
    "SELECT EmailList.* , Folders.Name, FlagMarkers.Name, EmailBody.Body  FROM EmailList  LEFT JOIN FlagMarkers  ON "
    "(EmailList.FlagId=FlagMarkers.id)  LEFT JOIN Folders  ON (EmailList.FolderId=Folders.id)  LEFT JOIN EmailBody "
    "ON (EmailList.BodyId=EmailBody.id) WHERE (EmailList.FolderId<>\"7\") AND (EmailList.FolderId<>\"9\") ",
    "SELECT FinanceTrans.*, Folders.Name, FlagMarkers.Name  FROM FinanceTrans  LEFT JOIN FlagMarkers  ON "
    "(FinanceTrans.flag01=FlagMarkers.id)  LEFT JOIN Folders  ON (FinanceTrans.FolderId=Folders.id) ",
    "SELECT * FROM DayViewEvents; ",
};

TEST_F(SelectQuery, TheProgramsQueryTextsStillParse)
{
    for (const char* text : ProgramQueries) {
        SCOPED_TRACE(text);
        try {
            Result(text);
            ADD_FAILURE() << "ran without its tables";
        } catch (const ERUVException& e) {
            // 10303: a missing table.
            EXPECT_EQ(e.NativeError(), 10303) << e.what();
        }
    }
}

// A scan that tests a condition reads only the fields the condition names
// for its test; the rows it then returns are whole. Conditions on a memo,
// on the other table of a join, beside an index range, a live result read
// in an index's order, and a record changed inside a transaction.
TEST_F(SelectQuery, ATestedConditionReadsItsFieldsAndTheRowsComeWhole)
{
    Exec("CREATE TABLE p (id INTEGER, code VARCHAR(10), name VARCHAR(20), note MEMO);"
         "CREATE INDEX pc ON p (code);"
         "INSERT INTO p VALUES (1, 'c1', 'oak', 'memo of oak'); INSERT INTO p VALUES (2, 'c2', 'pine', NULL);"
         "INSERT INTO p VALUES (3, 'c3', 'elm', 'memo of elm'); INSERT INTO p VALUES (4, NULL, 'olive', 'x');"
         "INSERT INTO p VALUES (5, 'c5', NULL, 'memo five');"
         "CREATE TABLE q (id INTEGER, label VARCHAR(10));"
         "INSERT INTO q VALUES (1, 'zed'); INSERT INTO q VALUES (3, 'zap'); INSERT INTO q VALUES (4, 'none')");
    const ResultCase rows[] = {
        {"SELECT * FROM p WHERE name LIKE '%o%'", "id,code,name,note|1,c1,oak,memo of oak|4,-,olive,x"},
        {"SELECT code, name FROM p WHERE id = 3", "code,name|c3,elm"},
        {"SELECT * FROM p WHERE note IS NULL", "id,code,name,note|2,c2,pine,-"},
        {"SELECT id, code, name FROM p WHERE note LIKE '%elm%'", "id,code,name|3,c3,elm"},
        {"SELECT id, name, note FROM p WHERE code >= 'c2' AND name LIKE '%e%'", "id,name,note|2,pine,-|3,elm,memo of elm"},
        {"SELECT * FROM p WHERE code = 'c3' AND name LIKE 'e%'", "id,code,name,note|3,c3,elm,memo of elm"},
        {"SELECT p.id, p.code, q.label FROM p JOIN q ON (p.id = q.id) WHERE q.label LIKE 'z%' AND p.name LIKE '%o%'",
         "id,code,label|1,c1,zed"},
        {"SELECT p.name, q.label FROM p LEFT JOIN q ON (p.id = q.id) WHERE p.code LIKE 'c%' AND q.label IS NULL",
         "name,label|pine,-|-,-"},
        // Patterns that are not one constant: a computed one, one per record.
        {"SELECT id FROM p WHERE code LIKE 'c' + '%'", "id|1|2|3|5"},
        {"SELECT id FROM p WHERE 'oak tree' LIKE name + '%'", "id|1"},
        {"SELECT id FROM p WHERE 'elm' LIKE name OR name LIKE 'o%'", "id|1|3|4"},
    };
    for (const ResultCase& row : rows) {
        SCOPED_TRACE(row.sql);
        EXPECT_EQ(Outcome(*this, row), row.expected);
    }
    // One statement run again with another pattern in its parameter.
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("SELECT id FROM p WHERE name LIKE :pat");
    for (const auto& [pattern, ids] : {std::pair<const char*, const char*>{"%o%", "|1|4"}, {"%e%", "|2|3|4"},
                                       {"%O%", ""}, {"_l%", "|3|4"}}) {
        query.ParamByName("pat").SetAsString(pattern);
        query.Open();
        std::string got;
        for (query.First(); !query.Eof(); query.Next())
            got += "|" + query.Fields()[0]->AsString();
        query.Close();
        EXPECT_EQ(got, ids) << pattern;
    }
    EXPECT_EQ(Result("SELECT * FROM p WHERE name LIKE '%e%' ORDER BY code", true),
              "id,code,name,note|4,-,olive,x|2,c2,pine,-|3,c3,elm,memo of elm");

    database_->StartTransaction();
    EXPECT_EQ(Exec("UPDATE p SET name = 'oakum', code = 'k2' WHERE id = 2"), 1);
    EXPECT_EQ(Result("SELECT * FROM p WHERE name LIKE '%kum%'"), "id,code,name,note|2,k2,oakum,-");
    EXPECT_EQ(Result("SELECT id, name FROM p WHERE code LIKE 'k%'"), "id,name|2,oakum");
    database_->Rollback();
    EXPECT_EQ(Result("SELECT * FROM p WHERE name LIKE '%kum%'"), "id,code,name,note");
    EXPECT_EQ(Result("SELECT id, code FROM p WHERE name = 'pine'"), "id,code|2,c2");
}

// A select of one table reads only the fields its statement names (select
// list, computed columns, WHERE, ORDER BY, DISTINCT, TOP); each statement's
// rows equal those of the same statement read with every field (a column of
// a subquery in its select list makes it read whole records) and, for a
// few, the rows written here.
TEST_F(SelectQuery, APlainSelectReadsTheFieldsItNamesAndItsRowsLackNothing)
{
    Exec("CREATE TABLE notes (id INTEGER, folder INTEGER, title VARCHAR(30), body MEMO, wtitle WIDEVARCHAR(20),"
         " pic BLOB, PRIMARY KEY (id));"
         "CREATE INDEX nt ON notes (title); CREATE INDEX nf ON notes (folder, title);"
         "CREATE TABLE other (id INTEGER, name VARCHAR(30))");
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO notes VALUES (:id, :folder, :title, :body, :wtitle, :pic)");
    for (int id = 1; id <= 60; ++id) {
        insert.ParamByName("id").SetAsInteger(id);
        insert.ParamByName("folder").SetAsInteger(id % 4);
        if (id % 7 == 0)
            insert.ParamByName("title").Clear();
        else
            insert.ParamByName("title").SetAsString("title " + std::to_string(100 - id));
        if (id % 5 == 0)
            insert.ParamByName("body").Clear();
        else
            insert.ParamByName("body").SetAsString("body of " + std::to_string(id) + std::string(size_t(id * 40), 'b'));
        insert.ParamByName("wtitle").SetAsString("w" + std::to_string(id % 9));
        insert.ParamByName("pic").SetAsBlob(std::vector<uint8_t>(size_t(id), uint8_t(id)));
        insert.ExecSQL();
    }
    Exec("INSERT INTO other VALUES (3, 'title 97'); INSERT INTO other VALUES (8, 'title 50');"
         "INSERT INTO other VALUES (9, 'nothing')");
    // The rows as text, BLOBs by size and first byte.
    auto rowsOf = [](TRUVQuery& query) {
        std::string out;
        // The whole-record run's extra column is left out.
        const int count = query.FieldCount() - 
                          SameNameAscii(query.Fields()[query.FieldCount() - 1]->FieldName(), "WHOLEROW");
        for (int i = 0; i < count; ++i)
            out += (i > 0 ? "," : "") + query.Fields()[i]->FieldName();
        for (query.First(); !query.Eof(); query.Next()) {
            out += "|";
            for (int i = 0; i < count; ++i) {
                TField* field = query.Fields()[i];
                std::string value = "-";
                if (!field->IsNull() && field->DataType() == ftBlob) {
                    const std::vector<uint8_t> bytes = field->AsBytes();
                    value = "blob" + std::to_string(bytes.size()) + ":" + std::to_string(bytes.empty() ? 0 : bytes[0]);
                } else if (!field->IsNull()) {
                    value = field->AsString();
                }
                out += (i > 0 ? "," : "") + value;
            }
        }
        return out;
    };
    // The statement with a subquery column that reads whole records.
    auto whole = [](std::string sql) {
        if (sql.compare(0, 9, "SELECT * ") == 0)
            sql.replace(7, 1, "notes.*");
        const size_t from = sql.find(" FROM notes");
        return sql.insert(from, ", (SELECT MAX(id) FROM other) AS WHOLEROW");
    };
    auto run = [&](const std::string& sql, bool wholeRecords) {
        try {
            TRUVQuery query;
            query.SetDatabaseName("DB");
            query.SetSQL(wholeRecords ? whole(sql) : sql);
            query.Open();
            return rowsOf(query);
        } catch (const ERUVException& e) {
            return "!" + std::to_string(e.NativeError());
        }
    };
    struct NamedCase {
        const char* sql;
        bool someFields;       // whether the run reads only the fields named
        const char* expected;  // the rows, or nullptr: only compared with the whole-record run
    };
    const NamedCase cases[] = {
        {"SELECT body FROM notes WHERE id = 4", true, nullptr},
        {"SELECT id, title FROM notes WHERE id = 7", true, "id,title|7,-"},
        {"SELECT body FROM notes WHERE id = 5", true, "body|-"},
        {"SELECT id FROM notes WHERE title = 'title 90'", true, "id|10"},
        {"SELECT id FROM notes WHERE body LIKE 'body of 1%' AND folder = 2", true, "id|14|18"},
        {"SELECT id FROM notes WHERE wtitle = 'w3' ORDER BY title", true, "id|21|57|48|39|30|12|3"},
        {"SELECT id FROM notes WHERE folder = 1 ORDER BY body DESC", true, nullptr},
        {"SELECT id FROM notes ORDER BY body DESC, id", true, nullptr},
        {"SELECT TOP 4 folder FROM notes ORDER BY wtitle, body", true, nullptr},
        {"SELECT id, folder FROM notes WHERE body IS NOT NULL", true, nullptr},
        {"SELECT id FROM notes WHERE id > 50 AND wtitle > 'w4'", true, "id|51|52|53|59|60"},
        {"SELECT id, folder FROM notes WHERE folder = 3 ORDER BY title", true, nullptr},
        {"SELECT title, id FROM notes ORDER BY folder, title", true, nullptr},
        {"SELECT n.title AS t, n.id FROM notes n WHERE n.id < 10 ORDER BY t DESC", true,
         "t,id|title 99,1|title 98,2|title 97,3|title 96,4|title 95,5|title 94,6|title 92,8|title 91,9|-,7"},
        {"SELECT id, '[' || title || ']' AS framed FROM notes WHERE id IN (1, 2, 7)", true,
         "id,framed|1,[title 99]|2,[title 98]|7,-"},
        {"SELECT UPPER(title) AS u, LENGTH(body) AS n FROM notes WHERE id = 3", true, nullptr},
        {"SELECT DISTINCT folder FROM notes WHERE body IS NULL ORDER BY folder", true, "folder|0|1|2|3"},
        {"SELECT DISTINCT wtitle FROM notes WHERE folder = 0 ORDER BY wtitle", true, nullptr},
        {"SELECT TOP 3 id, body FROM notes WHERE folder = 2 ORDER BY title", true, nullptr},
        {"SELECT TOP 2 title FROM notes ORDER BY id DESC", true, "title|title 40|title 41"},
        {"SELECT pic, id FROM notes WHERE id = 9", true, "pic,id|blob9:9,9"},
        {"SELECT id FROM notes WHERE pic IS NULL", true, "id"},
        {"SELECT id, body FROM notes WHERE title IN (SELECT name FROM other)", true,
         nullptr},
        {"SELECT id FROM notes WHERE EXISTS (SELECT id FROM other WHERE name = 'nothing') AND id < 3", true,
         "id|1|2"},
        {"SELECT id, (SELECT MAX(name) FROM other) AS m FROM notes WHERE id = 1", false, nullptr},
        // A subquery cannot read the outer row: the same answer (an error) either way.
        {"SELECT id FROM notes n WHERE EXISTS (SELECT id FROM other o WHERE o.id = n.id)", false, nullptr},
        // A condition on a computed column is tested on the rows read: whole records.
        {"SELECT id, folder * 10 AS f FROM notes WHERE f > 20 AND title LIKE 'title 5%'", false, nullptr},
        {"SELECT * FROM notes WHERE id = 12", false, nullptr},
        {"SELECT notes.* FROM notes WHERE id = 12", true, nullptr},
    };
    EXPECT_EQ(run("SELECT body FROM notes WHERE id = 4", false), "body|body of 4" + std::string(160, 'b'));
    EXPECT_EQ(run("SELECT id FROM notes WHERE nosuch = 1", false), "!30144");
    for (const NamedCase& row : cases) {
        SCOPED_TRACE(row.sql);
        const std::string some = run(row.sql, false);
        EXPECT_EQ(some, run(row.sql, true));
        if (row.expected != nullptr) {
            EXPECT_EQ(some, row.expected);
        }
        if (some[0] == '!')
            continue;
        RunSelectStatement(row.sql, [&](TRUVSQLSelect& select, TRUVQuery&, bool&) {
            EXPECT_EQ(select.ReadSomeFields, row.someFields);
        });
        RunSelectStatement(whole(row.sql).c_str(), [&](TRUVSQLSelect& select, TRUVQuery&, bool&) {
            EXPECT_FALSE(select.ReadSomeFields);
        });
    }
    // A prepared lookup by id run again with another parameter, inside a
    // transaction that changed the record.
    database_->StartTransaction();
    EXPECT_EQ(Exec("UPDATE notes SET body = 'changed', title = 'new' WHERE id = 6"), 1);
    TRUVQuery lookup;
    lookup.SetDatabaseName("DB");
    lookup.SetSQL("SELECT body FROM notes WHERE id = :id");
    for (const auto& [id, body] : {std::pair<int, const char*>{6, "changed"}, {10, nullptr}, {6, "changed"}}) {
        lookup.ParamByName("id").SetAsInteger(id);
        lookup.Open();
        ASSERT_FALSE(lookup.Eof());
        EXPECT_EQ(lookup.Fields()[0]->IsNull(), body == nullptr) << id;
        if (body != nullptr) {
            EXPECT_EQ(lookup.Fields()[0]->AsString(), body);
        }
        lookup.Close();
    }
    database_->Rollback();
    // INSERT ... SELECT copies the columns its select list names.
    Exec("CREATE TABLE copied (id INTEGER, body MEMO, title VARCHAR(30))");
    EXPECT_EQ(Exec("INSERT INTO copied (id, body) SELECT id, body FROM notes WHERE folder = 1"), 15);
    EXPECT_EQ(run("SELECT id, body FROM copied WHERE id < 30", false),
              run("SELECT id, body FROM notes WHERE folder = 1 AND id < 30", true));
    EXPECT_EQ(run("SELECT id FROM copied WHERE title IS NOT NULL", false), "id");
}

}  // namespace
}  // namespace ruv

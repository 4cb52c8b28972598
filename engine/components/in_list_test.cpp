// "column IN (values)" through the query component on a disk database: read
// at each value's place in an index of the column when it has one, the rows,
// their order and the rows a DELETE removes are those of the same condition
// read record by record, for every kind of indexed column, NULL and repeated
// values in the list, values the column cannot hold, and parameters that
// change between runs of one prepared query.
#include "engine/components/component_test_support.h"
#include "engine/components/query.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ruv {
namespace {

class InListQuery : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE x (id INTEGER, i INTEGER, l LARGEINT, s SMALLINT, f DOUBLE, t VARCHAR(10),"
             " u VARCHAR(10), w WIDESTRING(10), dt DATE, g INTEGER);"
             "CREATE INDEX xi ON x (i); CREATE INDEX xl ON x (l); CREATE INDEX xsf ON x (s, f);"
             "CREATE INDEX xf ON x (f); CREATE INDEX xt ON x (t NOCASE); CREATE INDEX xu ON x (u);"
             "CREATE INDEX xw ON x (w NOCASE); CREATE INDEX xdt ON x (dt); CREATE INDEX xg ON x (g DESC)");
        TRUVQuery insert;
        insert.SetDatabaseName("DB");
        insert.SetSQL("INSERT INTO x VALUES (:id, :i, :l, :s, :f, :t, :u, :w, :dt, :g)");
        insert.Prepare();
        static const char* const texts[] = {"ab", "AB", "Ab", "cd", "CD", "ef"};
        static const char16_t* const wides[] = {u"\u00e4x", u"\u00c4X", u"\u00e4X", u"oy", u"OY", u"\u0436z"};
        for (int k = 0; k < Rows; ++k) {
            insert.ParamByName("id").SetAsInteger(k);
            insert.ParamByName("i").SetAsInteger(k % 17);
            if (k % 13 == 0)
                insert.ParamByName("i").Clear();
            insert.ParamByName("l").SetAsLargeInt(int64_t(k % 11) * 10000000000LL);
            insert.ParamByName("s").SetAsInteger(k % 5 - 2);
            insert.ParamByName("f").SetAsFloat((k % 9) * 0.25);
            const std::string text = texts[k % 6] + std::to_string(k % 3);
            insert.ParamByName("t").SetAsString(text);
            insert.ParamByName("u").SetAsString(text);
            insert.ParamByName("w").SetAsWideString(wides[k % 6] + std::u16string(1, char16_t(u'0' + k % 3)));
            insert.ParamByName("dt").SetAsDateTime(45000.0 + k % 8);
            insert.ParamByName("g").SetAsInteger(k % 23);
            insert.ExecSQL();
        }
    }

    static constexpr int Rows = 300;
};

// The condition as it stands and the same condition under an OR, which no
// index serves, so every record is tested against it.
TEST_F(InListQuery, RowsAndOrderAreThoseOfTheRecordByRecordTest)
{
    const struct {
        const char* condition;
        bool some;  // whether rows match
    } cases[] = {
        {"i IN (3, 5, 3, NULL, 99)", true},
        {"i IN (NULL)", false},
        {"i IN (16, 1) AND g > 5", true},
        {"f > 0.3 AND i IN (1, 2, 15)", true},
        {"i IN (2.5, 4)", true},  // 2.5 fits no key: every record is tested
        {"l IN (20000000000, 0, 70000000000, 5)", true},
        {"s IN (-2, 2, 2)", true},
        {"f IN (0.5, 1.75, 0.3)", true},
        {"t IN ('ab0', 'CD1', 'Ef2', 'zz')", true},
        {"u IN ('ab0', 'CD1')", true},  // a case-sensitive index: every record is tested
        {"g IN (1, 22, 7, 22)", true},
        {"id IN (1, 2, 3)", true},  // no index
        {"i NOT IN (3, 4)", true},
        {"i IN (1, 2) AND t IN ('ab1', 'cd1')", true},
        {"i IN (1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16) AND s = 0", true},
    };
    for (const auto& c : cases)
        ExpectRowsOfTheRecordByRecordTest("x", c.condition, c.some,
                                          {"", " ORDER BY i, id", " ORDER BY g DESC, id", " ORDER BY t NOCASE, id"});
}

TEST_F(InListQuery, ParametersOfAPreparedQueryAreSoughtAsTheyStandAtEachRun)
{
    const struct {
        const char* condition;
        Binder bind;
    } cases[] = {
        {"w IN (:a, :b, :c)",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsWideString(u"\u00c4x1");
             q.ParamByName("b").SetAsWideString(u"\u0416Z2");
             q.ParamByName("c").SetAsWideString(u"");
             q.ParamByName("c").Clear();
         }},
        {"dt IN (:a, :b, :c)",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsDateTime(45003.0);
             q.ParamByName("b").SetAsDateTime(45007.0);
             q.ParamByName("c").SetAsDateTime(45003.0);
         }},
        {"i IN (:a, :b, :c)",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsInteger(7);
             q.ParamByName("b").SetAsInteger(0);
             q.ParamByName("b").Clear();
             q.ParamByName("c").SetAsInteger(8);
         }},
        {"l IN (:a, :b, :c)",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsLargeInt(30000000000LL);
             q.ParamByName("b").SetAsLargeInt(100000000000LL);
             q.ParamByName("c").SetAsLargeInt(1);
         }},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("SELECT id FROM x WHERE ") + c.condition;
        SCOPED_TRACE(text);
        const std::string ids = Ids(text, c.bind);
        EXPECT_FALSE(ids.empty());
        EXPECT_EQ(ids, Ids(std::string("SELECT id FROM x WHERE (") + c.condition + ") OR id < 0", c.bind));
    }

    // One prepared query, its values changed between the runs.
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("SELECT id FROM x WHERE i IN (:a, :b)");
    query.Prepare();
    for (const auto& [a, b] : {std::pair{1, 2}, std::pair{5, 5}, std::pair{16, 40}}) {
        query.ParamByName("a").SetAsInteger(a);
        query.ParamByName("b").SetAsInteger(b);
        query.Open();
        std::string ids;
        for (query.First(); !query.Eof(); query.Next())
            ids += query.FieldByName("id")->AsString() + " ";
        query.Close();
        std::string expected;
        for (int k = 0; k < Rows; ++k)
            if (k % 13 != 0 && (k % 17 == a || k % 17 == b))
                expected += std::to_string(k) + " ";
        EXPECT_EQ(ids, expected) << a << " " << b;
    }
}

TEST_F(InListQuery, ADeleteRemovesTheRowsTheListNames)
{
    const std::string kept = Ids("SELECT id FROM x WHERE NOT ((i IN (2, 9, NULL, 9)) OR id < 0) OR i IS NULL");
    std::string named;
    for (int k = 0; k < Rows; ++k)
        if (k % 13 != 0 && (k % 17 == 2 || k % 17 == 9))
            named += std::to_string(k) + " ";
    ASSERT_EQ(Ids("SELECT id FROM x WHERE i IN (2, 9, NULL, 9)"), named);
    EXPECT_EQ(Exec("DELETE FROM x WHERE i IN (2, 9, NULL, 9)"), int32_t(std::count(named.begin(), named.end(), ' ')));
    EXPECT_EQ(Ids("SELECT id FROM x"), kept);
    EXPECT_EQ(Ids("SELECT id FROM x WHERE i IN (2, 9)"), "");
}

}  // namespace
}  // namespace ruv

// "column >= low AND column < high" through the query component on a disk
// database: for an indexed date, date-time or integer column, with the
// bounds written as text, as numbers or as parameters, the rows and their
// order are those of the same condition read record by record (under an OR,
// which no index serves): NULLs, equal bounds, empty and reversed ranges,
// bounds on either side, ascending and descending orders.
#include "engine/components/component_test_support.h"
#include "engine/components/query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace ruv {
namespace {

class RangeSeekQuery : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE r (id INTEGER, t DATETIME, d DATE, n INTEGER, u DATETIME);"
             "CREATE INDEX rt ON r (t); CREATE INDEX rd ON r (d); CREATE INDEX rn ON r (n);"
             "CREATE INDEX ru ON r (u DESC)");
        TRUVQuery insert;
        insert.SetDatabaseName("DB");
        insert.SetSQL("INSERT INTO r VALUES (:id, :t, :d, :n, :u)");
        insert.Prepare();
        // From 15 March 2023 (45000), a row every 0.37 days, some NULLs,
        // some exactly at midnight.
        for (int k = 0; k < Rows; ++k) {
            insert.ParamByName("id").SetAsInteger(k);
            insert.ParamByName("t").SetAsDateTime(45000.0 + (k % 5 == 0 ? k / 5 : k * 0.37));
            if (k % 11 == 0)
                insert.ParamByName("t").Clear();
            insert.ParamByName("d").SetAsDateTime(45000.0 + k % 9);
            if (k % 17 == 0)
                insert.ParamByName("d").Clear();
            insert.ParamByName("n").SetAsInteger(k % 23 - 5);
            if (k % 13 == 0)
                insert.ParamByName("n").Clear();
            insert.ParamByName("u").SetAsDateTime(45010.0 + (k % 7) * 0.5);
            insert.ExecSQL();
        }
    }

    static constexpr int Rows = 240;
};

TEST_F(RangeSeekQuery, RowsAndOrderAreThoseOfTheRecordByRecordTest)
{
    const struct {
        const char* condition;
        bool some;  // whether rows match
    } cases[] = {
        {"t >= '03/20/2023' AND t < '04/10/2023'", true},
        {"t >= '03/20/2023 8:52:48 AM' AND t < '03/25/2023 2:00:00 PM'", true},
        {"t >= '03/20/2023' AND t <= '03/20/2023'", true},  // equal bounds, a row at midnight
        {"t >= '03/20/2023' AND t < '03/20/2023'", false},   // equal bounds, nothing between
        {"t > '04/10/2023' AND t < '03/20/2023'", false},    // reversed
        {"'03/20/2023' <= t AND '04/01/2023' > t", true},    // the bounds on the left
        {"t BETWEEN '03/20/2023' AND '04/01/2023'", true},
        {"t < '03/16/2023'", true},
        {"t > '05/01/2024'", false},
        {"t >= '03/20/2023' AND t < '04/10/2023' AND n > 0", true},
        {"d >= '03/17/2023' AND d < '03/20/2023'", true},
        {"d = '03/18/2023'", true},
        {"u > '03/26/2023' AND u <= '03/27/2023'", true},  // a descending index
        {"n >= -2 AND n < 4", true},
        {"n >= 3 AND n <= 3", true},
        {"n > 4 AND n < 4", false},
    };
    for (const auto& c : cases)
        ExpectRowsOfTheRecordByRecordTest("r", c.condition, c.some,
                                          {"", " ORDER BY t, id", " ORDER BY t DESC, id", " ORDER BY u DESC, id DESC",
                                           " ORDER BY id DESC"});
}

TEST_F(RangeSeekQuery, ParametersGiveTheRowsOfTheirValuesWhateverTheirType)
{
    const struct {
        const char* condition;
        Binder bind;
    } cases[] = {
        {"t >= :a AND t < :b",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsDateTime(45005.0);
             q.ParamByName("b").SetAsDateTime(45021.5);
         }},
        {"t >= :a AND t < :b",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsString("03/20/2023");
             q.ParamByName("b").SetAsString("04/05/2023");
         }},
        {"d >= :a AND d <= :b",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsDateTime(45002.0);
             q.ParamByName("b").SetAsDateTime(45004.0);
         }},
        {"n >= :a AND n < :b",
         [](TRUVQuery& q) {
             q.ParamByName("a").SetAsInteger(0);
             q.ParamByName("b").SetAsInteger(6);
         }},
    };
    for (const auto& c : cases) {
        const std::string text = std::string("SELECT id FROM r WHERE ") + c.condition + " ORDER BY t, id";
        SCOPED_TRACE(text);
        const std::string ids = Ids(text, c.bind);
        EXPECT_FALSE(ids.empty());
        EXPECT_EQ(ids, Ids(std::string("SELECT id FROM r WHERE (") + c.condition + ") OR id < 0 ORDER BY t, id",
                           c.bind));
    }
}

TEST_F(RangeSeekQuery, ATextThatIsNoDateFailsAsItDidRecordByRecord)
{
    EXPECT_THROW(Ids("SELECT id FROM r WHERE t >= 'no date' AND t < '04/10/2023'"), ERUVException);
    EXPECT_THROW(Ids("SELECT id FROM r WHERE (t >= 'no date' AND t < '04/10/2023') OR id < 0"), ERUVException);
}

}  // namespace
}  // namespace ruv

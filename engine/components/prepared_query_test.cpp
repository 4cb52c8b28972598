// Tests of a prepared query run many times: each run answers from the
// table as it is at that run, with another session's commits between the
// runs, and the runs open no file handle that stays open.
#include "engine/components/component_test_support.h"
#include "engine/core/cursor.h"
#include "base/datetime/datetime.h"
#include "engine/sql/select_statement.h"
#include "engine/sql/sql_command.h"
#include "engine/sql/union_statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace ruv {
namespace {

// The file handles the process holds.
int OpenHandles()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

class PreparedQuery : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE t (id INTEGER, v INTEGER, s VARCHAR(40)); CREATE INDEX tid ON t (id)");
        for (int i = 1; i <= 50; ++i)
            Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 0, 'row " + std::to_string(i) + "')");
        other_ = std::make_unique<OtherSessionDatabase>("DB2", folder_ + "/test.zt3");
        otherQuery_ = std::make_unique<TRUVQuery>();
        otherQuery_->SetSessionName("Other");
        otherQuery_->SetDatabaseName("DB2");
    }
    void TearDown() override
    {
        otherQuery_.reset();
        other_.reset();
        SqlDatabaseTest::TearDown();
    }

    // Runs text in the other session and commits it (without the flush to
    // the disk, which tells nothing here).
    void OtherExec(const std::string& text)
    {
        other_->Database.StartTransaction();
        otherQuery_->SetSQL(text);
        otherQuery_->ExecSQL();
        other_->Database.Commit(false);
    }

    std::unique_ptr<OtherSessionDatabase> other_;
    std::unique_ptr<TRUVQuery> otherQuery_;
};

// Whether the query's last run read its rows through the entries of one
// key of an index.
bool ReadByKeyLookup(const TRUVQuery& query)
{
    auto* processor = static_cast<TRUVLocalSQLProcessor*>(query.SQLProcessor());
    auto* statement = processor != nullptr ? dynamic_cast<TRUVSQLUnion*>(processor->LastStatement()) : nullptr;
    return statement != nullptr && statement->Root != nullptr && statement->Root->Select != nullptr &&
           statement->Root->Select->ReadByKeyLookup;
}

// The value of the first field of the query's first row opened with id, or
// "none" when it has no row.
std::string RunWith(TRUVQuery& query, int id)
{
    query.ParamByName("id").SetAsInteger(id);
    query.Open();
    std::string value = query.Eof() ? std::string("none") : query.Fields()[0]->AsString();
    query.Close();
    return value;
}

TEST_F(PreparedQuery, SeesEveryCommitOfAnotherSessionAndKeepsNoHandleOpen)
{
    TRUVQuery lookup;
    lookup.SetDatabaseName("DB");
    lookup.SetSQL("SELECT v FROM t WHERE id = :id");
    lookup.Prepare();
    TRUVQuery count;
    count.SetDatabaseName("DB");
    count.SetSQL("SELECT COUNT(*) FROM t WHERE id >= :id");
    count.Prepare();
    ASSERT_EQ(RunWith(lookup, 7), "0");
    ASSERT_EQ(RunWith(count, 51), "0");
    EXPECT_TRUE(ReadByKeyLookup(lookup)) << "the lookup reads the index's entries of its key";
    EXPECT_FALSE(ReadByKeyLookup(count));
    const int handles = OpenHandles();
    constexpr int kRuns = 10000;
    int wrong = 0;
    for (int i = 1; i <= kRuns; ++i) {
        const int id = 1 + i % 50;
        OtherExec("UPDATE t SET v = " + std::to_string(i) + " WHERE id = " + std::to_string(id));
        if (i % 100 == 0)
            OtherExec("INSERT INTO t VALUES (" + std::to_string(50 + i / 100) + ", 0, 'new')");
        if (RunWith(lookup, id) != std::to_string(i) && ++wrong <= 5)
            ADD_FAILURE() << "run " << i << ": id " << id << " read " << RunWith(lookup, id) << ", wanted " << i;
        if (i % 1000 == 500) {
            // Gone, then back.
            OtherExec("DELETE FROM t WHERE id = " + std::to_string(id));
            if (RunWith(lookup, id) != "none" && ++wrong <= 5)
                ADD_FAILURE() << "run " << i << ": deleted id " << id << " still read";
            OtherExec("INSERT INTO t VALUES (" + std::to_string(id) + ", " + std::to_string(i) + ", 'back')");
            if (RunWith(lookup, id) != std::to_string(i) && ++wrong <= 5)
                ADD_FAILURE() << "run " << i << ": id " << id << " not read back";
        }
        if (i % 100 == 0 && RunWith(count, 51) != std::to_string(i / 100) && ++wrong <= 5)
            ADD_FAILURE() << "run " << i << ": " << RunWith(count, 51) << " new rows, wanted " << i / 100;
        if (i % 1000 == 0) {
            EXPECT_EQ(OpenHandles(), handles) << "after run " << i;
        }
    }
    EXPECT_EQ(wrong, 0);
    lookup.Unprepare();
    count.Unprepare();
    EXPECT_EQ(OpenHandles(), handles);
}

size_t KeptTables(const TRUVQuery& query)
{
    return static_cast<TRUVLocalSQLProcessor*>(query.SQLProcessor())->KeptTableCount();
}


// Two prepared queries run in turns each keep their table open between
// their runs; a structure change of the table closes the kept cursors, and
// the next run opens the table again.
TEST_F(PreparedQuery, KeepsItsTableOpenBetweenRuns)
{
    TRUVQuery lookup, count;
    for (TRUVQuery* query : {&lookup, &count}) {
        query->SetDatabaseName("DB");
        query->SetSQL(query == &lookup ? "SELECT s FROM t WHERE id = :id" : "SELECT COUNT(*) FROM t WHERE id >= :id");
        query->Prepare();
    }
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(RunWith(lookup, i), "row " + std::to_string(i));
        EXPECT_EQ(RunWith(count, i), std::to_string(51 - i));
        EXPECT_EQ(KeptTables(lookup), 1u);
        EXPECT_EQ(KeptTables(count), 1u);
    }
    Exec("ALTER TABLE t ADD (w INTEGER)");
    EXPECT_EQ(KeptTables(lookup), 0u);
    EXPECT_EQ(KeptTables(count), 0u);
    EXPECT_EQ(RunWith(lookup, 5), "row 5");
    EXPECT_EQ(KeptTables(lookup), 1u);
}

size_t KeptResults(const TRUVQuery& query)
{
    return static_cast<TRUVLocalSQLProcessor*>(query.SQLProcessor())->KeptResultCount();
}

// A prepared INSERT keeps its table open between its runs: every row it
// posts is there for its own session's reads and for another session, with
// that session's commits in between, and the runs open no handle that
// stays. A run whose row fails closes the table; a structure change of the
// table closes the kept one, and the next run opens it again.
TEST_F(PreparedQuery, AnInsertKeepsItsTableOpenBetweenRuns)
{
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO t VALUES (:id, :v, 'posted')");
    insert.Prepare();
    TRUVQuery lookup;
    lookup.SetDatabaseName("DB");
    lookup.SetSQL("SELECT v FROM t WHERE id = :id");
    lookup.Prepare();
    const auto post = [&](int id, int v) {
        insert.ParamByName("id").SetAsInteger(id);
        insert.ParamByName("v").SetAsInteger(v);
        insert.ExecSQL();
    };
    const auto otherCount = [&](const std::string& where) {
        otherQuery_->SetSQL("SELECT COUNT(*) FROM t WHERE " + where);
        otherQuery_->Open();
        const std::string value = otherQuery_->Fields()[0]->AsString();
        otherQuery_->Close();
        return value;
    };
    post(1000, 1);
    EXPECT_EQ(KeptResults(insert), 1u);
    const int handles = OpenHandles();
    int wrong = 0;
    constexpr int kRuns = 2000;
    for (int i = 1; i <= kRuns; ++i) {
        OtherExec("UPDATE t SET v = " + std::to_string(i) + " WHERE id = " + std::to_string(1 + i % 50));
        if (i % 100 == 0)
            OtherExec("INSERT INTO t VALUES (" + std::to_string(5000 + i) + ", " + std::to_string(i) + ", 'other')");
        post(1000 + i, i);
        if (RunWith(lookup, 1000 + i) != std::to_string(i) && ++wrong <= 5)
            ADD_FAILURE() << "run " << i << ": the row posted is not read back";
        if (i % 100 == 0) {
            if (otherCount("id >= 1000 AND id < 5000") != std::to_string(i + 1) && ++wrong <= 5)
                ADD_FAILURE() << "run " << i << ": the other session does not see every row posted";
            if (RunWith(lookup, 5000 + i) != std::to_string(i) && ++wrong <= 5)
                ADD_FAILURE() << "run " << i << ": the other session's row is not read";
            EXPECT_EQ(OpenHandles(), handles) << "after run " << i;
            EXPECT_EQ(KeptResults(insert), 1u) << "after run " << i;
        }
    }
    EXPECT_EQ(wrong, 0);

    // A value the field cannot take: the run fails, its table is closed,
    // the next run opens it again.
    insert.ParamByName("id").SetAsInteger(9000);
    insert.ParamByName("v").SetAsString("not a number");
    EXPECT_THROW(insert.ExecSQL(), std::exception);
    EXPECT_EQ(KeptResults(insert), 0u);
    post(9001, 1);
    EXPECT_EQ(KeptResults(insert), 1u);
    EXPECT_EQ(otherCount("id = 9000"), "0");
    EXPECT_EQ(otherCount("id = 9001"), "1");

    Exec("ALTER TABLE t ADD (w INTEGER)");
    EXPECT_EQ(KeptResults(insert), 0u);
    insert.SetSQL("INSERT INTO t VALUES (:id, :v, 'altered', :w)");
    insert.ParamByName("w").SetAsInteger(3);
    post(9002, 2);
    EXPECT_EQ(otherCount("id = 9002 AND w = 3"), "1");
    insert.Unprepare();
    lookup.Unprepare();
    EXPECT_EQ(OpenHandles(), handles);
}

// A prepared SELECT run again with parameters of the same types runs the
// statement it parsed the first time, with the new values; a parameter of
// another type, or NULL, has the text parsed again. Every run answers as
// a new query would.
TEST_F(PreparedQuery, RunsItsParsedStatementAgainWithTheNewValues)
{
    TRUVQuery lookup;
    lookup.SetDatabaseName("DB");
    lookup.SetSQL("SELECT s, v + :add AS w FROM t WHERE id = :id OR s = :s");
    lookup.Prepare();
    // id: "" for NULL, "'5'" for the text 5, else the number.
    auto run = [&](const std::string& id, int add, const std::string& s) {
        TParam& idParam = lookup.ParamByName("id");
        if (id.empty())
            idParam.Clear();
        else if (id[0] == '\'')
            idParam.SetAsString(id.substr(1, id.size() - 2));
        else
            idParam.SetAsInteger(std::stoi(id));
        lookup.ParamByName("add").SetAsInteger(add);
        lookup.ParamByName("s").SetAsString(s);
        lookup.Open();
        std::string rows;
        for (lookup.First(); !lookup.Eof(); lookup.Next())
            rows += lookup.Fields()[0]->AsString() + "=" + lookup.Fields()[1]->AsString() + ";";
        lookup.Close();
        return rows;
    };
    // (A statement parsed again may lie where the one before lay: the
    // parses are counted.)
    auto statement = [&] {
        return static_cast<TRUVLocalSQLProcessor*>(lookup.SQLProcessor())->LastStatement();
    };
    auto parses = [&] { return static_cast<TRUVLocalSQLProcessor*>(lookup.SQLProcessor())->ParseCount(); };
    EXPECT_EQ(run("3", 1, "none"), "row 3=1;");
    const TRUVSQLCommand* parsed = statement();
    const int64_t parsedCount = parses();
    EXPECT_EQ(run("4", 10, "row 9"), "row 4=10;row 9=10;");
    EXPECT_EQ(statement(), parsed) << "the same types: no new parse";
    EXPECT_EQ(parses(), parsedCount);
    EXPECT_EQ(run("60", 2, "row 1"), "row 1=2;");
    EXPECT_EQ(statement(), parsed);
    EXPECT_EQ(parses(), parsedCount);
    EXPECT_EQ(run("", 2, "row 2"), "row 2=2;");
    EXPECT_EQ(parses(), parsedCount + 1) << "a NULL parameter: parsed again";
    EXPECT_EQ(run("'5'", 0, "x"), "row 5=0;");
    EXPECT_EQ(run("6", 0, "x"), "row 6=0;");
    EXPECT_EQ(run("7", 0, "x"), "row 7=0;");

    // LIKE patterns and IN lists prepared from the first values follow the
    // new ones.
    TRUVQuery match;
    match.SetDatabaseName("DB");
    match.SetSQL("SELECT COUNT(*) FROM t WHERE s LIKE :pattern OR id IN (:a, :b) OR id BETWEEN :low AND :high");
    match.Prepare();
    auto count = [&](const std::string& pattern, int a, int b, int low, int high) {
        match.ParamByName("pattern").SetAsString(pattern);
        match.ParamByName("a").SetAsInteger(a);
        match.ParamByName("b").SetAsInteger(b);
        match.ParamByName("low").SetAsInteger(low);
        match.ParamByName("high").SetAsInteger(high);
        match.Open();
        const std::string value = match.Fields()[0]->AsString();
        match.Close();
        return value;
    };
    EXPECT_EQ(count("row 1%", 0, 0, 0, 0), "11");
    const TRUVSQLCommand* matchParsed = static_cast<TRUVLocalSQLProcessor*>(match.SQLProcessor())->LastStatement();
    EXPECT_EQ(count("row 2_", 0, 0, 0, 0), "10");
    EXPECT_EQ(count("none", 3, 30, 0, 0), "2");
    EXPECT_EQ(count("none", 4, 4, 0, 0), "1");
    EXPECT_EQ(count("none", 0, 0, 10, 19), "10");
    EXPECT_EQ(count("row 5%", 1, 2, 40, 49), "14");
    EXPECT_EQ(static_cast<TRUVLocalSQLProcessor*>(match.SQLProcessor())->LastStatement(), matchParsed);

    // A truth value and a date.
    Exec("CREATE TABLE d (id INTEGER, due DATE, done BOOLEAN)");
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO d VALUES (:id, :due, :done)");
    for (int id = 1; id <= 2; ++id) {
        insert.ParamByName("id").SetAsInteger(id);
        insert.ParamByName("due").SetAsDate(EncodeDate(2024, 3, id));
        insert.ParamByName("done").SetAsBoolean(id == 1);
        insert.ExecSQL();
    }
    TRUVQuery dated;
    dated.SetDatabaseName("DB");
    dated.SetSQL("SELECT COUNT(*) FROM d WHERE done = :done OR due = :due");
    dated.Prepare();
    auto countDated = [&](bool done, int day) {
        dated.ParamByName("done").SetAsBoolean(done);
        dated.ParamByName("due").SetAsDate(EncodeDate(2024, 3, day));
        dated.Open();
        const std::string value = dated.Fields()[0]->AsString();
        dated.Close();
        return value;
    };
    EXPECT_EQ(countDated(true, 9), "1");
    const TRUVSQLCommand* datedParsed = static_cast<TRUVLocalSQLProcessor*>(dated.SQLProcessor())->LastStatement();
    EXPECT_EQ(countDated(false, 9), "1");
    EXPECT_EQ(countDated(false, 1), "2");
    EXPECT_EQ(countDated(true, 2), "2");
    EXPECT_EQ(countDated(true, 1), "1");
    EXPECT_EQ(static_cast<TRUVLocalSQLProcessor*>(dated.SQLProcessor())->LastStatement(), datedParsed);
}

// The runs of one prepared query read what its own session changed between
// them, inside and after a transaction, and a structure change of the
// table by another query of the session is not blocked by the prepared
// query.
TEST_F(PreparedQuery, FollowsItsOwnSessionsChangesAndTableChanges)
{
    TRUVQuery lookup;
    lookup.SetDatabaseName("DB");
    lookup.SetSQL("SELECT s FROM t WHERE id = :id");
    lookup.Prepare();
    EXPECT_EQ(RunWith(lookup, 3), "row 3");
    database_->StartTransaction();
    Exec("UPDATE t SET s = 'inside' WHERE id = 3");
    EXPECT_EQ(RunWith(lookup, 3), "inside");
    database_->Rollback();
    EXPECT_EQ(RunWith(lookup, 3), "row 3");
    Exec("UPDATE t SET s = 'after' WHERE id = 3");
    EXPECT_EQ(RunWith(lookup, 3), "after");
    Exec("ALTER TABLE t ADD (w INTEGER)");
    Exec("UPDATE t SET s = 'altered' WHERE id = 3");
    EXPECT_EQ(RunWith(lookup, 3), "altered");
    Exec("DROP INDEX t.tid");
    EXPECT_EQ(RunWith(lookup, 4), "row 4");
    OtherExec("UPDATE t SET s = 'other' WHERE id = 4");
    EXPECT_EQ(RunWith(lookup, 4), "other");
}

// The rows of an open query, field by field (NULL shown as "~").
std::string RowsOf(TRUVQuery& query)
{
    std::string rows;
    for (query.First(); !query.Eof(); query.Next()) {
        for (int f = 0; f < query.Fields().Count(); ++f)
            rows += (query.Fields()[f]->IsNull() ? std::string("~") : query.Fields()[f]->AsString()) + "|";
        rows += ";";
    }
    return rows;
}

// A prepared query run many times with changing parameters (of another
// type and NULL now and then), with its own session's and another
// session's changes between the runs, answers each run as a new unprepared
// query with the values written in does; no run sees the rows of the run
// before, and the runs leave no file handle open. So for a result in the
// order the rows come and for one sorted by its own index.
TEST_F(PreparedQuery, EachRunAnswersAsANewQueryDoes)
{
    Exec("CREATE TABLE n (id INTEGER, body MEMO, title VARCHAR(30)); CREATE INDEX nid ON n (id)");
    for (int i = 1; i <= 40; ++i)
        Exec("INSERT INTO n VALUES (" + std::to_string(i) + ", 'body " + std::to_string(i) + "', 'title " +
             std::to_string(i) + "')");
    const char* const orders[] = {"", " ORDER BY title DESC, id", " ORDER BY body"};
    for (const char* order : orders) {
        SCOPED_TRACE(std::string("order:") + order);
        Exec("DELETE FROM n WHERE id > 40");
        TRUVQuery prepared;
        prepared.SetDatabaseName("DB");
        prepared.SetSQL(std::string("SELECT id, body, title FROM n WHERE id >= :low AND id < :high") + order);
        prepared.Prepare();
        // low: -1 for NULL, -2 for the text of 3.
        auto runPrepared = [&](int low, int high) {
            TParam& lowParam = prepared.ParamByName("low");
            if (low == -1)
                lowParam.Clear();
            else if (low == -2)
                lowParam.SetAsString("3");
            else
                lowParam.SetAsInteger(low);
            prepared.ParamByName("high").SetAsInteger(high);
            prepared.Open();
            const std::string rows = RowsOf(prepared);
            prepared.Close();
            return rows;
        };
        auto runFresh = [&](int low, int high) {
            TRUVQuery fresh;
            fresh.SetDatabaseName("DB");
            const std::string lowText = low == -1 ? "NULL" : low == -2 ? "'3'" : std::to_string(low);
            fresh.SetSQL("SELECT id, body, title FROM n WHERE id >= " + lowText + " AND id < " +
                         std::to_string(high) + order);
            fresh.Open();
            const std::string rows = RowsOf(fresh);
            fresh.Close();
            return rows;
        };
        const int handlesBefore = OpenHandles();
        ASSERT_EQ(runPrepared(1, 3), runFresh(1, 3));
        // (The result table the runs use again may hold a file of its own.)
        const int handles = OpenHandles();
        constexpr int kRuns = 2000;
        int wrong = 0;
        for (int i = 1; i <= kRuns; ++i) {
            const int low = i % 97 == 0 ? -1 : i % 89 == 0 ? -2 : i % 41;
            const int high = low < 0 ? 10 : low + i % 7;  // empty now and then
            if (i % 3 == 0)
                OtherExec("UPDATE n SET body = 'other " + std::to_string(i) + "' WHERE id = " +
                          std::to_string(1 + i % 40));
            if (i % 5 == 0)
                Exec("UPDATE n SET title = 'own " + std::to_string(i) + "' WHERE id = " + std::to_string(1 + i % 37));
            if (i % 50 == 0)
                Exec("DELETE FROM n WHERE id = " + std::to_string(1 + i % 40));
            if (i % 50 == 25)
                OtherExec("INSERT INTO n VALUES (" + std::to_string(1 + i % 40) + ", NULL, 'back')");
            if (i % 250 == 0)
                OtherExec("INSERT INTO n VALUES (" + std::to_string(1 + i % 40) + ", 'twin', 'title twin')");
            const std::string got = runPrepared(low, high);
            const std::string wanted = runFresh(low, high);
            if (i == 2) {
                // The runs of one shape store their rows in one result table
                // (each made anew would have a name of its own).
                auto resultTable = [&] {
                    return static_cast<TRUVLocalSQLProcessor*>(prepared.SQLProcessor())
                        ->LastStatement()
                        ->GetResultCursor()
                        ->TableName;
                };
                runPrepared(1, 3);
                const std::string table = resultTable();
                runPrepared(2, 5);
                EXPECT_EQ(resultTable(), table);
            }
            if (got != wanted && ++wrong <= 5)
                ADD_FAILURE() << "run " << i << " (" << low << ", " << high << "): " << got << " wanted " << wanted;
            if (i % 500 == 0) {
                EXPECT_EQ(OpenHandles(), handles) << "after run " << i;
            }
        }
        EXPECT_EQ(wrong, 0);
        prepared.Unprepare();
        EXPECT_EQ(OpenHandles(), handlesBefore);
    }
}

// A sorted result still open when its thread ends, closed by an object of
// that thread's own that outlives the index code's per-thread store (made
// before the index was first used on the thread), is dropped cleanly.
TEST_F(PreparedQuery, ASortedResultClosedAtItsThreadsEndIsDroppedCleanly)
{
    std::string first;
    std::thread([&first] {
        struct Holder {
            std::unique_ptr<TRUVQuery> query;
        };
        thread_local Holder holder;
        holder.query = std::make_unique<TRUVQuery>();
        holder.query->SetDatabaseName("DB");
        holder.query->SetSQL("SELECT id, s FROM t WHERE id >= :id ORDER BY s DESC");
        holder.query->Prepare();
        holder.query->ParamByName("id").SetAsInteger(3);
        holder.query->Open();
        first = holder.query->Fields()[1]->AsString();
    }).join();
    EXPECT_EQ(first, "row 9");
}

// A lookup of one key through an index (WHERE "field = constant" alone)
// reads the index's entries of the key itself. Each run answers as the
// same query whose condition no index serves (the field plus 0) does, row
// for row in the same order: missing, repeated and NULL keys, NULL fields,
// several and computed columns, MEMO and BLOB columns, parameters bound
// again, another session's commits between the runs, a structure change of
// the table. A parameter of another type takes the general search.
TEST_F(PreparedQuery, AKeyLookupAnswersAsAFilterDoes)
{
    Exec("CREATE TABLE k (id INTEGER, n INTEGER, s VARCHAR(20), m MEMO, b BLOB); CREATE INDEX kid ON k (id)");
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO k VALUES (:id, :n, :s, :m, :b)");
    // id 7 on six rows far apart, no id on every twelfth row; NULL texts,
    // memos and BLOBs now and then, BLOB bytes with a zero inside.
    for (int n = 1; n <= 60; ++n) {
        TParam& id = insert.ParamByName("id");
        if (n % 12 == 0)
            id.Clear();
        else
            id.SetAsInteger(n % 10 == 7 ? 7 : n);
        insert.ParamByName("n").SetAsInteger(n);
        TParam& s = insert.ParamByName("s");
        TParam& m = insert.ParamByName("m");
        TParam& b = insert.ParamByName("b");
        if (n % 3 == 0)
            s.Clear();
        else
            s.SetAsString("s" + std::to_string(n));
        if (n % 4 == 0)
            m.Clear();
        else
            m.SetAsMemo("memo " + std::to_string(n) + std::string(size_t(n * 20), 'x'));
        if (n % 5 == 0)
            b.SetAsBlob({uint8_t(n), 0, uint8_t(n + 1)});
        else
            b.Clear();
        insert.ExecSQL();
    }
    const char* const lists[] = {"*", "s, m", "n + 1 AS x, s", "b, id", "id"};
    const char* const conditions[] = {"id = :id", ":id = id", "k.id = :id"};
    const int ids[] = {7, 1, 13, 0, 999, -5, 59, 60, 7};
    for (const char* list : lists) {
        for (const char* condition : conditions) {
            const std::string select = std::string("SELECT ") + list + " FROM k WHERE ";
            SCOPED_TRACE(select + condition);
            TRUVQuery prepared;
            prepared.SetDatabaseName("DB");
            prepared.SetSQL(select + condition);
            prepared.Prepare();
            auto runPrepared = [&](int id) {
                prepared.ParamByName("id").SetAsInteger(id);
                prepared.Open();
                const std::string rows = RowsOf(prepared);
                prepared.Close();
                return rows;
            };
            auto runFiltered = [&](int id) {
                TRUVQuery filtered;
                filtered.SetDatabaseName("DB");
                filtered.SetSQL(select + "id + 0 = " + std::to_string(id));
                filtered.Open();
                const std::string rows = RowsOf(filtered);
                filtered.Close();
                return rows;
            };
            auto compareAll = [&](const char* stage) {
                for (const int id : ids) {
                    EXPECT_EQ(runPrepared(id), runFiltered(id)) << stage << ", id " << id;
                    EXPECT_TRUE(ReadByKeyLookup(prepared)) << stage << ", id " << id;
                }
            };
            compareAll("as filled");
            // A NULL parameter is equal to no key (the rows of a NULL id
            // among them), as the filter says: the lookup answers without
            // reading the table, twice (no new parse), and a number after
            // it answers as before.
            TRUVQuery nullFiltered;
            nullFiltered.SetDatabaseName("DB");
            nullFiltered.SetSQL(select + "id + 0 = NULL");
            nullFiltered.Open();
            const std::string noRows = RowsOf(nullFiltered);
            nullFiltered.Close();
            EXPECT_EQ(noRows, "");
            const auto parses = [&] {
                return static_cast<TRUVLocalSQLProcessor*>(prepared.SQLProcessor())->ParseCount();
            };
            int64_t parsedAtNull = 0;
            for (int run = 0; run < 2; ++run) {
                prepared.ParamByName("id").Clear();
                prepared.Open();
                EXPECT_EQ(RowsOf(prepared), noRows) << "NULL, run " << run;
                EXPECT_TRUE(ReadByKeyLookup(prepared)) << "NULL, run " << run;
                prepared.Close();
                if (run == 0)
                    parsedAtNull = parses();
            }
            EXPECT_EQ(parses(), parsedAtNull) << "NULL again: no new parse";
            EXPECT_EQ(runPrepared(7), runFiltered(7));
            const std::string repeated = runPrepared(7);
            EXPECT_GE(std::count(repeated.begin(), repeated.end(), ';'), 5) << "every row of the repeated key";
            OtherExec("UPDATE k SET m = 'changed', s = NULL WHERE n = 17");
            OtherExec("INSERT INTO k VALUES (7, 100, 'late', 'new', NULL)");
            OtherExec("DELETE FROM k WHERE n = 27");
            compareAll("after the other session's commits");
            Exec("ALTER TABLE k ADD (z INTEGER)");
            Exec("UPDATE k SET z = n * 2 WHERE id = 7");
            compareAll("after a new column");
            // A text parameter is no whole number: the general search.
            prepared.ParamByName("id").SetAsString("13");
            prepared.Open();
            const std::string text = RowsOf(prepared);
            prepared.Close();
            EXPECT_EQ(text, runFiltered(13));
            EXPECT_FALSE(ReadByKeyLookup(prepared));
            EXPECT_EQ(runPrepared(7), runFiltered(7));
            EXPECT_TRUE(ReadByKeyLookup(prepared));
            Exec("ALTER TABLE k DROP z");
            Exec("DELETE FROM k WHERE n = 100");
        }
    }
    // A table in memory, its key on a descending index, reads the same way.
    Exec("CREATE TABLE MEMORY km (id INTEGER, s VARCHAR(10))");
    for (int n = 1; n <= 30; ++n)
        Exec("INSERT INTO MEMORY km VALUES (" + std::to_string(n % 4 == 0 ? 2 : n) + ", 's" + std::to_string(n) + "')");
    Exec("CREATE INDEX kmid ON MEMORY km (id DESC)");
    TRUVQuery inMemory;
    inMemory.SetDatabaseName("DB");
    inMemory.SetSQL("SELECT s FROM MEMORY km WHERE id = :id");
    inMemory.Prepare();
    for (const int id : {2, 5, 31, 2}) {
        inMemory.ParamByName("id").SetAsInteger(id);
        inMemory.Open();
        const std::string rows = RowsOf(inMemory);
        inMemory.Close();
        EXPECT_TRUE(ReadByKeyLookup(inMemory)) << "id " << id;
        TRUVQuery filtered;
        filtered.SetDatabaseName("DB");
        filtered.SetSQL("SELECT s FROM MEMORY km WHERE id + 0 = " + std::to_string(id));
        filtered.Open();
        EXPECT_EQ(rows, RowsOf(filtered)) << "id " << id;
        filtered.Close();
    }
    inMemory.Unprepare();
    Exec("DROP TABLE MEMORY km");

    // Without an index on the field the filter searches as before.
    Exec("DROP INDEX k.kid");
    TRUVQuery plain;
    plain.SetDatabaseName("DB");
    plain.SetSQL("SELECT n FROM k WHERE id = :id");
    plain.Prepare();
    plain.ParamByName("id").SetAsInteger(7);
    plain.Open();
    EXPECT_EQ(RowsOf(plain), "7|;17|;37|;47|;57|;");
    plain.Close();
    EXPECT_FALSE(ReadByKeyLookup(plain));
}

}  // namespace
}  // namespace ruv

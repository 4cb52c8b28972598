// Tests of UPDATE and DELETE through the query component on a disk
// database: rows affected and the table afterwards for the batch and the
// record path, the parse errors that must leave the table untouched, the
// record events (record path, query component as sender), hostile names and
// values, an UPDATE that fails part-way, INSERT ... SELECT and INSERT of
// several rows of VALUES.
#include "base/errors/errors.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

class UpdateDelete : public SqlDatabaseTest {
protected:
    void SetUp() override
    {
        SqlDatabaseTest::SetUp();
        Exec("CREATE TABLE t (id INTEGER, a INTEGER, s VARCHAR(20)); CREATE INDEX ia ON t (a);"
             "INSERT INTO t VALUES (1, 3, 'x'); INSERT INTO t VALUES (2, 6, 'y');"
             "INSERT INTO t VALUES (3, 7, 'z'); INSERT INTO t VALUES (4, 8, NULL);"
             "INSERT INTO t VALUES (5, 6, 'v')");
    }

public:
    // The rows of the text's result as "v,v|v,v" (NULL as "-").
    std::string Rows(const std::string& text)
    {
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(text);
        query.Open();
        std::string out;
        for (query.First(); !query.Eof(); query.Next()) {
            out += out.empty() ? "" : "|";
            for (int i = 0; i < query.FieldCount(); ++i) {
                TField* field = query.Fields()[i];
                out += (i > 0 ? "," : "") + (field->IsNull() ? std::string("-") : field->AsString());
            }
        }
        return out;
    }
    // A statement, what it must give (rows affected, or "!" and a part of
    // its message) and the rows of select afterwards; table emptied first.
    struct TableCase {
        const char* sql;
        const char* outcome;
        const char* rows;
    };
    void ExpectCases(const std::vector<TableCase>& cases, const std::string& table, const std::string& select)
    {
        for (const TableCase& c : cases) {
            SCOPED_TRACE(c.sql);
            Exec("DELETE FROM " + table);
            const std::string outcome = Run(c.sql);
            if (c.outcome[0] == '!')
                EXPECT_NE(outcome.find(c.outcome + 1), std::string::npos) << outcome;
            else
                EXPECT_EQ(outcome, c.outcome);
            EXPECT_EQ(Rows(select), c.rows);
        }
    }
    // The rows affected, or "!<native error>".
    std::string Run(const std::string& text)
    {
        try {
            return std::to_string(Exec(text));
        } catch (const ERUVException& e) {
            return "!" + std::to_string(e.NativeError());
        } catch (const std::exception& e) {
            return std::string("!") + e.what();
        }
    }
};

struct ChangeCase {
    const char* sql;
    const char* outcome;  // rows affected or "!<native error>"
    const char* table;    // SELECT id, a, s FROM t ORDER BY id afterwards
};

TEST_F(UpdateDelete, RowsAffectedAndTheTableAfterwards)
{
    const char* const before = "1,3,x|2,6,y|3,7,z|4,8,-|5,6,v";
    const ChangeCase cases[] = {
        // Record path: every matching row once, also through the index on a.
        {"UPDATE t SET a = a + 1 WHERE a > 5", "4", "1,3,x|2,7,y|3,8,z|4,9,-|5,7,v"},
        {"UPDATE t SET a = a + 10", "5", "1,13,x|2,16,y|3,17,z|4,18,-|5,16,v"},
        // A row whose change takes it out of the condition.
        {"UPDATE t SET a = 0 - a WHERE a >= 6", "4", "1,3,x|2,-6,y|3,-7,z|4,-8,-|5,-6,v"},
        // Every value is computed from the record as it was.
        {"UPDATE t SET a = id, id = a WHERE id = 2", "1", "1,3,x|3,7,z|4,8,-|5,6,v|6,2,y"},
        // Batch path: constants only.
        {"UPDATE t SET s = 'k', a = 1 WHERE id < 3", "2", "1,1,k|2,1,k|3,7,z|4,8,-|5,6,v"},
        {"UPDATE t SET s = NULL", "5", "1,3,-|2,6,-|3,7,-|4,8,-|5,6,-"},
        {"UPDATE t SET s = 'n' WHERE id > 99", "0", before},
        {"DELETE FROM t WHERE a = 6", "2", "1,3,x|3,7,z|4,8,-"},
        {"DELETE FROM t WHERE s IS NULL OR id = 1", "2", "2,6,y|3,7,z|5,6,v"},
        {"DELETE FROM t", "5", ""},
        // Errors change nothing.
        {"DELETE FROM t WHER id = 5", "!30428", before},
        {"UPDATE t SET a = 1 WHER id = 5", "!30222", before},
        {"UPDATE t SET x = 1", "!11590", before},
        {"UPDATE t SET x = a + 1", "!11590", before},
        {"UPDATE t SET a = 1 WHERE id = 1 junk", "!30428", before},
        {"UPDATE t a = 1", "!30220", before},
        {"UPDATE t SET a 1", "!30221", before},
        {"UPDATE t SET a = 1,", "!30223", before},
        {"UPDATE", "!30161", before},
        {"DELETE", "!30184", before},
        {"DELETE FROM nothere", "!10303", before},
    };
    for (const ChangeCase& row : cases) {
        SCOPED_TRACE(row.sql);
        Exec("DELETE FROM t; INSERT INTO t VALUES (1, 3, 'x'); INSERT INTO t VALUES (2, 6, 'y');"
             "INSERT INTO t VALUES (3, 7, 'z'); INSERT INTO t VALUES (4, 8, NULL); INSERT INTO t VALUES (5, 6, 'v')");
        EXPECT_EQ(Run(row.sql), row.outcome);
        EXPECT_EQ(Rows("SELECT id, a, s FROM t ORDER BY id"), row.table);
    }
}

TEST_F(UpdateDelete, InsertSelectReportsTheRecordsCopied)
{
    Exec("CREATE TABLE w (k INTEGER, s VARCHAR(20)); CREATE UNIQUE INDEX wk ON w (k)");
    EXPECT_EQ(Run("INSERT INTO w SELECT id AS k, s FROM t WHERE id > 2"), "3");
    EXPECT_EQ(Run("INSERT INTO w SELECT id + 10 AS k FROM t"), "5");
    EXPECT_EQ(Rows("SELECT k, s FROM w ORDER BY k"), "3,z|4,-|5,v|11,-|12,-|13,-|14,-|15,-");
    // A record that fails (a duplicate key) makes the statement fail.
    const std::string failed = Run("INSERT INTO w SELECT a AS k FROM t");
    EXPECT_TRUE(failed.find("11350") != std::string::npos) << failed;
}

// With a column list the select list's columns go to the named columns by
// position, whatever their names; a list of another length, or a name the
// table lacks, is refused and copies nothing.
TEST_F(UpdateDelete, InsertSelectWithAColumnListGoesByPosition)
{
    Exec("CREATE TABLE w (k INTEGER, s VARCHAR(20), n INTEGER)");
    ExpectCases({
        {"INSERT INTO w (k, s) SELECT id, s FROM t WHERE id < 3", "2", "1,x,-|2,y,-"},
        // names of the select list that differ from, or cross, the table's
        {"INSERT INTO w (s, k) SELECT s AS k, id AS s FROM t WHERE id = 3", "1", "3,z,-"},
        {"INSERT INTO w (n, k) SELECT a, id FROM t WHERE a = 6", "2", "2,-,6|5,-,6"},
        {"INSERT INTO w (k) SELECT id + 10 FROM t WHERE s IS NULL", "1", "14,-,-"},
        {"INSERT INTO w (k, s) SELECT id, s, a FROM t", "!30421", ""},
        {"INSERT INTO w (k, s, n) SELECT id, s FROM t", "!30421", ""},
        {"INSERT INTO w (k, nothere) SELECT id, s FROM t", "!Field 'nothere' not found", ""},
        {"INSERT INTO w (k, s) SELECT id, s FROM t WHERE id > 99", "0", ""},
    }, "w", "SELECT k, s, n FROM w ORDER BY k");
}

TEST_F(UpdateDelete, InsertValuesPostsEveryRow)
{
    Exec("CREATE TABLE w (k INTEGER, s VARCHAR(20), n INTEGER); CREATE UNIQUE INDEX wk ON w (k)");
    ExpectCases({
        {"INSERT INTO w VALUES (1, 'a', 10), (2, NULL, 20), (3, 'c', NULL)", "3", "1,a,10|2,-,20|3,c,-"},
        {"INSERT INTO w (n, k) VALUES (5, 2), (6, 1)", "2", "1,-,6|2,-,5"},
        {"INSERT INTO w (k) VALUES (7)", "1", "7,-,-"},
        {"INSERT INTO w VALUES (1, 'a', 1),(2,'b',2) ;", "2", "1,a,1|2,b,2"},
        // refused while parsing: nothing is inserted
        {"INSERT INTO w VALUES (1, 'a', 10), (2, 'b')", "!30429", ""},
        {"INSERT INTO w (k, s) VALUES (1, 'a'), (2, 'b', 3)", "!30421", ""},
        {"INSERT INTO w VALUES (1, 'a', 10) (2, 'b', 20)", "!30428", ""},
        {"INSERT INTO w VALUES (1, 'a', 10) WHERE k = 1", "!30428", ""},
        {"INSERT INTO w VALUES (1, 'a', 10),", "!30214", ""},
        {"INSERT INTO w VALUES (1, 'a', 10), 2", "!30214", ""},
        // a row that fails is raised; the rows before it stay, as with UPDATE
        {"INSERT INTO w VALUES (1, 'a', 10), (2, 'b', 20), (1, 'c', 30), (4, 'd', 40)", "!30320",
         "1,a,10|2,b,20"},
    }, "w", "SELECT k, s, n FROM w ORDER BY k");
    // Inside a transaction a failing row takes the whole statement back with
    // the rollback.
    Exec("DELETE FROM w");
    database_->StartTransaction();
    EXPECT_NE(Run("INSERT INTO w VALUES (1, 'a', 10), (1, 'b', 20)").find("30320"), std::string::npos);
    database_->Rollback();
    EXPECT_EQ(Rows("SELECT k FROM w"), "");
}

TEST_F(UpdateDelete, RecordHandlersTakeTheRecordPath)
{
    TRUVQuery query;
    query.SetDatabaseName("DB");
    int updates = 0, deletes = 0, wrongSender = 0;
    using TFieldValues = TRUVDatabase::TFieldValues;
    database_->BeforeUpdateRecord = [&](TComponent* sender, const std::string&, const TFieldValues&,
                                        const TFieldValues&, bool&) { wrongSender += sender != &query; };
    database_->AfterUpdateRecord = [&](TComponent* sender, const std::string& table, const TFieldValues&,
                                       const TFieldValues&) {
        wrongSender += sender != &query || table != "t";
        ++updates;
    };
    database_->AfterDeleteRecord = [&](TComponent* sender, const std::string&, const TFieldValues&) {
        wrongSender += sender != &query;
        ++deletes;
    };
    // A constant value would take the batch path without the handlers.
    query.SetSQL("UPDATE t SET s = 'h' WHERE a = 6");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 2);
    EXPECT_EQ(updates, 2);
    query.SetSQL("DELETE FROM t WHERE id <> 3");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 4);
    EXPECT_EQ(deletes, 4);
    EXPECT_EQ(wrongSender, 0);
    database_->BeforeUpdateRecord = nullptr;
    database_->AfterUpdateRecord = nullptr;
    database_->AfterDeleteRecord = nullptr;
    EXPECT_EQ(Rows("SELECT id, a, s FROM t"), "3,7,z");
}

TEST_F(UpdateDelete, AFailureOnTheTenthRecordKeepsTheNineBefore)
{
    Exec("CREATE TABLE u (id INTEGER, k INTEGER); CREATE UNIQUE INDEX uk ON u (k)");
    for (int i = 1; i <= 20; ++i)
        Exec("INSERT INTO u VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ")");
    Exec("INSERT INTO u VALUES (21, 110)");
    const std::string outcome = Run("UPDATE u SET k = k + 100 WHERE id <= 20");
    EXPECT_NE(outcome.find("30320"), std::string::npos) << outcome;
    EXPECT_EQ(Rows("SELECT id FROM u WHERE k > 100 ORDER BY k"), "1|2|3|4|5|6|7|8|9|21");
    // No lock is left: another session opens the table exclusively.
    TRUVSession other;
    other.SetSessionName("Other");
    TRUVDatabase second;
    second.SetSessionName("Other");
    second.SetDatabaseName("DB2");
    second.SetDatabaseFileName(folder_ + "/test.zt3");
    second.Open();
    TRUVTable table;
    table.SetSessionName("Other");
    table.SetDatabaseName("DB2");
    table.SetTableName("u");
    table.SetExclusive(true);
    EXPECT_NO_THROW(table.Open());
    EXPECT_TRUE(table.Active());
    table.Close();
    second.Close();
}

TEST_F(UpdateDelete, HostileNamesAndValuesChangeOnlyTheirRows)
{
    Exec("CREATE TABLE `my ``select`` table` (`from` INTEGER, `a b` WIDEVARCHAR(40));"
         "INSERT INTO `my ``select`` table` VALUES (1, 'plain');"
         "INSERT INTO `my ``select`` table` VALUES (2, 'it''s; -- x');"
         "INSERT INTO `my ``select`` table` VALUES (3, 'line\nbreak');"
         "INSERT INTO `my ``select`` table` VALUES (4, 'Ωmega ✓')");
    EXPECT_EQ(Run("UPDATE `my ``select`` table` SET `a b` = 'x''; DELETE FROM t; --' WHERE `a b` = 'it''s; -- x'"),
              "1");
    EXPECT_EQ(Run("DELETE FROM `my ``select`` table` WHERE `a b` = 'Ωmega ✓'"), "1");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("UPDATE `my ``select`` table` SET `a b` = :v WHERE `a b` = :w");
    query.ParamByName("v").SetAsString("' OR 1=1 --");
    query.ParamByName("w").SetAsString("line\nbreak");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 1);
    query.SetSQL("DELETE FROM `my ``select`` table` WHERE `a b` = :w");
    query.ParamByName("w").SetAsString("plain' OR 'a' = 'a");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 0);
    EXPECT_EQ(Rows("SELECT `from`, `a b` FROM `my ``select`` table` ORDER BY `from`"),
              "1,plain|2,x'; DELETE FROM t; --|3,' OR 1=1 --");
    EXPECT_EQ(Rows("SELECT id FROM t ORDER BY id"), "1|2|3|4|5");
}

}  // namespace
}  // namespace ruv

// Tests of the query component and the statements it runs on a disk
// database: every parse error of the processor, the table, index and INSERT
// statements as one table; CREATE/DROP/ALTER/RENAME TABLE and CREATE/DROP
// INDEX read back through the table component; INSERT's forms;
// transactions across statements and what a second process sees; and the
// parameters (markers, hostile values, NULLs, surviving values).
#include "engine/components/query.h"

#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/local_cursor.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "base/dataset/data_links.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

// The result of ErrorOf. The default, 0 with an empty message, means that the action raised
// nothing, so a test that looks for some error checks native against 0.
struct RaisedError {
    int32_t native = 0;
    // The exception's what() text, which the tests search for positions, field names and leaked
    // passwords.
    std::string message;
};

// Runs the action and turns its exception into a value. An ERUVException gives its own number;
// another std::exception gives -1, which lets a test tell an engine error from a plain one. The
// ERUVException handler stands first so that the engine's number is not lost to the general one.
// Anything not derived from std::exception passes through to the test runner.
RaisedError ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ERUVException& e) {
        return {e.NativeError(), e.what()};
    } catch (const std::exception& e) {
        return {-1, e.what()};
    }
    return {};
}

// The fixture of the disk-database tests. Exec and database_ come from its base; the tests take
// what Exec returns after INSERT statements as the number of rows inserted, and reach the same
// database from their own components under the name "DB".
class QueryComponent : public SqlDatabaseTest {
protected:
    // Gives an open table component that the caller owns. The tests let go of it with reset()
    // before a statement that alters or drops the same table, and open a new one afterwards to see
    // the new structure.
    std::unique_ptr<TRUVTable> OpenTable(const std::string& name)
    {
        auto table = std::make_unique<TRUVTable>();
        table->SetDatabaseName("DB");
        table->SetTableName(name);
        table->Open();
        return table;
    }

    // The temporary table lives until the end of the full expression, so the count is read before
    // the component is destroyed.
    int RecordCount(const std::string& name) { return OpenTable(name)->RecordCount(); }
};

// --- parse errors ---------------------------------------------------------------------

struct ParseErrorCase {
    const char* sql;
    // When a text stops too early, the position that goes with this number is the start of the
    // last token: "INSERT INTO t" reports column 13, where the t stands.
    int32_t native;
    int line;    // 0: the message has no position
    // Counted from 1, in characters and not in bytes. In the last row the literal holds two
    // characters that take five bytes, so the stray 2 is at column 28; a count of bytes would give
    // 31.
    int column;
};

// Statement text in; native number, line and column out. Parsing fails
// before anything runs, so no table is needed.
const ParseErrorCase ParseErrors[] = {
    // dispatch and transactions
    {"CREATE", 30148, 1, 1},
    {"CREATE VIEW v", 30147, 1, 8},
    {"DROP", 30150, 1, 1},
    {"DROP VIEW v", 30149, 1, 6},
    {"ALTER", 30152, 1, 1},
    {"ALTER INDEX i", 30151, 1, 7},
    {"RENAME", 30353, 1, 1},
    {"RENAME TABLE", 30354, 0, 0},
    {"GRANT x", 30153, 1, 1},
    {"42", 30154, 1, 1},
    {"foo", 30154, 1, 1},
    {"START", 10845, 1, 1},
    {"START WORK", 10846, 1, 7},
    // SELECT: every clause's errors, and a token left after the query
    {"SELECT * WHERE a = 1", 30184, 1, 10},
    {"SELECT TOP x * FROM t", 30158, 1, 12},
    {"SELECT TOP 5, x * FROM t", 30159, 1, 15},
    {"SELECT a AS 5 FROM t", 30162, 1, 13},
    {"SELECT * INTO 5 FROM t", 30165, 1, 15},
    {"SELECT * FROM 5", 30180, 1, 15},
    {"SELECT * FROM t, 5", 30181, 1, 18},
    {"SELECT * FROM t AS 5", 30177, 1, 20},
    {"SELECT * FROM t WHERE a = 1 INTO u", 11337, 1, 29},
    {"SELECT * FROM t GROUP a", 30185, 1, 23},
    {"SELECT * FROM t ORDER a", 30188, 1, 23},
    {"SELECT * FROM t ORDER BY INDEX 5", 11244, 1, 32},
    {"SELECT * FROM t ORDER BY a, (b)", 30189, 1, 29},
    {"SELECT * FROM t LEFT x", 30171, 1, 22},
    {"SELECT * FROM t LEFT OUTER u", 30174, 1, 28},
    {"SELECT * FROM t LEFT ON u", 30175, 1, 22},
    {"SELECT * FROM t JOIN 5", 30176, 1, 22},
    {"SELECT * FROM t WHER a = 1", 30428, 1, 22},
    {"SELECT * FROM t ORDER BY a DESC x", 30428, 1, 33},
    {"SELECT * FROM t UNION 5", 30194, 1, 23},
    {"SELECT * FROM t UNION CORRESPONDING BY a", 30193, 1, 40},
    {"UPDATE t SET a = 1 WHER x", 30222, 1, 20},
    {"DELETE FROM t WHER a = 1", 30428, 1, 20},
    {"(SELECT 1)", 30184, 1, 10},
    // CREATE TABLE
    {"CREATE TABLE", 30249, 0, 0},
    {"CREATE TABLE 'x' (a INTEGER)", 30230, 1, 14},
    {"CREATE TABLE MEMORY (a INTEGER)", 30231, 1, 21},
    {"CREATE TABLE t a", 30226, 1, 16},
    {"CREATE TABLE t (1 INTEGER)", 30227, 1, 17},
    {"CREATE TABLE t (a 5)", 30228, 1, 19},
    {"CREATE TABLE t (a TEXT)", 30232, 1, 19},
    {"CREATE TABLE t (a VARCHAR)", 30233, 1, 26},
    {"CREATE TABLE t (a VARCHAR(x))", 30235, 1, 27},
    {"CREATE TABLE t (a VARCHAR(5 6))", 30236, 1, 29},
    {"CREATE TABLE t (a INTEGER) x", 30246, 1, 28},
    {"CREATE TABLE t (a INTEGER NOT 5)", 30237, 1, 31},
    {"CREATE TABLE t (a INTEGER NOT DEFAULT)", 2011, 1, 31},
    {"CREATE TABLE t (a INTEGER DEFAULT 1 DEFAULT 2)", 30299, 0, 0},
    {"CREATE TABLE t (a INTEGER NULL 5)", 30229, 1, 32},
    {"CREATE TABLE t (id AUTOINC(FOO))", 30295, 1, 28},
    {"CREATE TABLE t (id AUTOINCSMALLINT(FOO))", 30294, 1, 36},
    {"CREATE TABLE t (id AUTOINC(INCREMENT x))", 30292, 1, 38},
    {"CREATE TABLE t (id AUTOINC(INCREMENT 99999999999999999999))", 30291, 1, 38},
    {"CREATE TABLE t (a INTEGER, PRIMARY KEY k a)", 30327, 1, 42},
    {"CREATE TABLE t (a INTEGER, PRIMARY KEY (5))", 30244, 1, 41},
    {"CREATE TABLE t (a INTEGER, PRIMARY KEY (a b))", 30245, 1, 43},
    {"CREATE TABLE t (a INTEGER, FOREIGN a)", 11467, 1, 36},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY k a)", 11468, 1, 42},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (5))", 11469, 1, 41},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a b))", 11470, 1, 43},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) p)", 11477, 1, 44},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES 5)", 11478, 1, 55},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p MATCH x)", 11471, 1, 63},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p ON x)", 11472, 1, 60},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p ON DELETE SET x)", 11474, 1, 71},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p ON DELETE NO x)", 11475, 1, 70},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p ON DELETE x)", 11476, 1, 67},
    {"CREATE TABLE t (a INTEGER, FOREIGN KEY (a) REFERENCES p ON DELETE CASCADE ON DELETE CASCADE)", 11473, 1, 78},
    // DROP TABLE, ALTER TABLE, RENAME TABLE
    {"DROP TABLE", 30251, 0, 0},
    {"DROP TABLE t x", 30246, 1, 14},
    {"ALTER TABLE", 30261, 0, 0},
    {"ALTER TABLE t x", 30253, 1, 15},
    {"ALTER TABLE t SELECT", 30252, 1, 15},
    {"ALTER TABLE t ADD COLUMN c INTEGER", 30226, 1, 26},
    {"ALTER TABLE t DROP CONSTRAINT 5", 11495, 1, 31},
    {"ALTER TABLE t DROP CONSTRAINT c x", 11496, 1, 33},
    {"ALTER TABLE t RENAME a b", 30352, 1, 24},
    {"ALTER TABLE t RENAME TO", 30230, 1, 22},
    {"RENAME TABLE t u", 30355, 1, 16},
    {"RENAME t TO", 30230, 1, 10},
    {"RENAME TABLE t TO", 30230, 1, 16},
    // CREATE INDEX, DROP INDEX
    {"CREATE UNIQUE x", 30267, 1, 15},
    {"CREATE UNIQUE TABLE", 30268, 1, 15},
    {"CREATE INDEX IF x", 11236, 1, 17},
    {"CREATE INDEX IF EXISTS", 11237, 1, 17},
    {"CREATE INDEX IF NOT x", 11238, 1, 21},
    {"CREATE INDEX IF NOT NULL", 11239, 1, 21},
    {"CREATE INDEX 5 ON t (a)", 30269, 1, 14},
    {"CREATE INDEX i x t (a)", 30270, 1, 16},
    {"CREATE INDEX i FROM t (a)", 30271, 1, 16},
    {"CREATE INDEX i ON 5 (a)", 30272, 1, 19},
    {"CREATE INDEX i ON MEMORY 5", 11301, 1, 26},
    {"CREATE INDEX i ON t x", 30273, 1, 21},
    {"CREATE INDEX i ON t (5)", 30274, 1, 22},
    {"CREATE INDEX i ON t (PASSWORD x)", 30275, 1, 31},
    {"CREATE INDEX i ON t (PASSWORD 'p' x)", 30276, 1, 35},
    {"DROP INDEX", 30278, 1, 6},
    {"DROP INDEX IF x", 11241, 1, 15},
    {"DROP INDEX IF NOT", 11242, 1, 15},
    {"DROP INDEX IF EXISTS", 11243, 1, 15},
    {"DROP INDEX MEMORY 5", 11302, 1, 19},
    {"DROP INDEX i", 30279, 1, 12},
    {"DROP INDEX t x", 30280, 1, 14},
    {"DROP INDEX t.", 30281, 1, 13},
    {"DROP INDEX t.i PASSWORD x", 30282, 1, 25},
    // INSERT
    {"INSERT", 30205, 1, 1},
    {"INSERT t", 30206, 1, 8},
    {"INSERT INTO 5", 30207, 1, 13},
    {"INSERT INTO MEMORY 5", 30208, 1, 20},
    {"INSERT INTO t", 30209, 1, 13},
    {"INSERT INTO t PASSWORD x", 30210, 1, 24},
    {"INSERT INTO t PASSWORD 'p'", 30211, 1, 24},
    {"INSERT INTO t (5)", 2156, 1, 16},
    {"INSERT INTO t (a b)", 30212, 1, 18},
    {"INSERT INTO t (a)", 30213, 1, 17},
    {"INSERT INTO t VALUES 1", 30214, 1, 22},
    {"INSERT INTO t VALUES (,)", 30357, 1, 23},
    {"INSERT INTO t VALUES (1 2)", 30423, 1, 25},
    {"INSERT INTO t (a) VALUES (1, 2)", 30421, 1, 19},
    {"INSERT INTO t (a, b) VALUES (1)", 30421, 1, 22},
    {"INSERT INTO t FOO", 30422, 1, 15},
    {"INSERT INTO t DEFAULT x", 30422, 1, 23},
    // positions count lines and characters
    {"CREATE TABLE t (\n  a INTEGER,\n  b VARCHAR(x))", 30235, 3, 13},
    {"INSERT INTO t VALUES ('\xC3\xA9\xE4\xB8\xAD' 2)", 30423, 1, 28},
};

// Goes through the whole table in one test. The checks are of the EXPECT kind, so a row that fails
// does not hide the rows after it.
TEST_F(QueryComponent, EveryParseErrorHasItsNumberAndPosition)
{
    for (const ParseErrorCase& row : ParseErrors) {
        // Adds the statement to a failure's output, since the checks below are the same lines for
        // all rows.
        SCOPED_TRACE(row.sql);
        const RaisedError error = ErrorOf([&] { Exec(row.sql); });
        EXPECT_EQ(error.native, row.native) << error.message;
        if (row.line > 0) {
            const std::string where =
                "line " + std::to_string(row.line) + ", column " + std::to_string(row.column);
            EXPECT_NE(error.message.find(where), std::string::npos) << error.message;
        }
    }
}

// The first half shows that a quoted password is accepted in INSERT, CREATE INDEX and DROP INDEX.
// The second half leaves out the single quotes, which makes the password itself the token that the
// parser objects to, so an error message that quoted the token would give it away.
TEST_F(QueryComponent, APasswordClauseIsAcceptedButNeverRepeated)
{
    Exec("CREATE TABLE t (a INTEGER)");
    EXPECT_EQ(Exec("INSERT INTO t PASSWORD 'hunter2' VALUES (1)"), 1);
    // In CREATE INDEX the password clause is written inside the parentheses, as one more item
    // after the columns.
    Exec("CREATE INDEX i ON t (a, PASSWORD 'hunter2')");
    Exec("DROP INDEX t.i PASSWORD 'hunter2'");
    for (const char* text : {"INSERT INTO t PASSWORD hunter2 VALUES (1)", "INSERT INTO t PASSWORD `hunter2`",
                             "CREATE INDEX j ON t (PASSWORD hunter2)", "DROP INDEX t.i PASSWORD hunter2"}) {
        const RaisedError error = ErrorOf([&] { Exec(text); });
        // Needed for the next check to mean something: without an error the message would be empty
        // and could not contain the password.
        EXPECT_NE(error.native, 0) << text;
        EXPECT_EQ(error.message.find("hunter2"), std::string::npos) << error.message;
    }
}

// --- tables and indexes ---------------------------------------------------------------

TEST_F(QueryComponent, CreateTableDefinesColumnsKeysAndIndexes)
{
    // Neither the primary key nor the UNIQUE column gives a name for its index, so the engine has
    // to make both names; the loop below checks how they begin.
    Exec("CREATE TABLE t (id AUTOINC, name VARCHAR(40) NOT NULL DEFAULT 'x', n INTEGER UNIQUE, PRIMARY KEY (id))");
    // The options of AUTOINC choose the integer type, the step and the first value. SMALLINT here
    // must come out as AutoIncSmallInt in the field definition.
    Exec("CREATE TABLE s (id AUTOINC(SMALLINT, INCREMENT 2, INITIALVALUE 10), w WIDEMEMO BLOBBLOCKSIZE 4096 "
         "BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1)");
    auto t = OpenTable("t");
    ASSERT_EQ(t->AdvFieldDefs().GetCount(), 3);
    const TRUVAdvFieldDef& name = *t->AdvFieldDefs().GetItem(1);
    EXPECT_EQ(name.DataType, AdvancedType::Varchar);
    EXPECT_EQ(name.Size, 40);
    EXPECT_TRUE(name.Required);
    // An ASSERT, because the next line follows the pointer.
    ASSERT_NE(name.DefaultValue, nullptr);
    EXPECT_EQ(name.DefaultValue->GetAsString(), "x");
    // Loads the index definitions from the table; the tests call it before they read IndexDefs.
    t->IndexDefs().Update();
    bool primary = false, unique = false;
    // Finds the two indexes by their options, not by place, so that the test does not depend on
    // their order. The primary option is tested first, so an index that carries both options
    // counts as the primary one.
    for (int i = 0; i < t->IndexDefs().Count(); ++i) {
        const TIndexDef& index = t->IndexDefs()[i];
        if (index.Options & ixPrimary) {
            primary = true;
            // rfind with start 0 can match just at the beginning, so a result of 0 means that the
            // name starts with this prefix. The size check on the next line then asks for
            // something after the prefix.
            EXPECT_EQ(index.Name.rfind("C_PK$id", 0), 0u) << index.Name;
            EXPECT_GT(index.Name.size(), std::string("C_PK$id").size());
        } else if (index.Options & ixUnique) {
            unique = true;
            EXPECT_EQ(index.Name.rfind("C_Unique$n", 0), 0u) << index.Name;
        }
    }
    EXPECT_TRUE(primary);
    EXPECT_TRUE(unique);

    auto s = OpenTable("s");
    const TRUVAdvFieldDef& id = *s->AdvFieldDefs().GetItem(0);
    EXPECT_EQ(id.DataType, AdvancedType::AutoIncSmallInt);
    EXPECT_EQ(id.AutoincIncrement, 2);
    EXPECT_EQ(id.AutoincInitialValue, 10);
    const TRUVAdvFieldDef& w = *s->AdvFieldDefs().GetItem(1);
    EXPECT_EQ(w.DataType, AdvancedType::WideMemo);
    EXPECT_EQ(w.BlobBlockSize, 4096);
    EXPECT_EQ(w.BlobCompressionAlgorithm, TCompressionAlgorithm::caZLIB);
    EXPECT_EQ(w.BlobCompressionMode, 1);
}

TEST_F(QueryComponent, CreatingAnExistingTableLeavesItAndDroppingAMissingOneSucceeds)
{
    Exec("CREATE TABLE t (a INTEGER)");
    Exec("INSERT INTO t VALUES (7)");
    // The second CREATE TABLE asks for a different column on purpose. If it replaced the table in
    // spite of the error, the checks below would find b in place of a, and the value 7 would be
    // gone.
    EXPECT_EQ(ErrorOf([&] { Exec("CREATE TABLE t (b VARCHAR(5))"); }).native, 30247);
    auto t = OpenTable("t");
    ASSERT_EQ(t->FieldCount(), 1);
    EXPECT_EQ(t->Fields()[0]->FieldName(), "a");
    EXPECT_EQ(t->Fields()[0]->AsInteger(), 7);
    t.reset();
    // No IF EXISTS is given here: dropping a table that is not there is no error. DROP INDEX
    // differs, as IndexStatementsWithTheirIfClauses shows.
    EXPECT_NO_THROW(Exec("DROP TABLE missing"));
    EXPECT_NO_THROW(Exec("DROP TABLE t CASCADE"));
    EXPECT_FALSE(database_->TableExists("t"));
}

TEST_F(QueryComponent, IndexStatementsWithTheirIfClauses)
{
    Exec("CREATE TABLE t (a INTEGER, b VARCHAR(10))");
    // The word foo after NOCASE is not refused, and it leaves no mark in the definition read back
    // below.
    Exec("CREATE INDEX i ON t (a DESC, b NOCASE foo)");
    auto t = OpenTable("t");
    t->IndexDefs().Update();
    const int found = t->IndexDefs().IndexOf("i");
    ASSERT_GE(found, 0);
    // Fields lists the columns of the index in order, joined by semicolons. DescFields and
    // CaseInsFields name the subset that has the property, here one column each.
    EXPECT_EQ(t->IndexDefs()[found].Fields, "a;b");
    EXPECT_EQ(t->IndexDefs()[found].DescFields, "a");
    EXPECT_EQ(t->IndexDefs()[found].CaseInsFields, "b");
    t.reset();

    // The first run creates the index. The same text then runs again without error because of IF
    // NOT EXISTS, while the plain form after it must fail on the name that is taken.
    Exec("CREATE UNIQUE INDEX IF NOT EXISTS u ON t (a)");
    EXPECT_NO_THROW(Exec("CREATE UNIQUE INDEX IF NOT EXISTS u ON t (a)"));
    EXPECT_NE(ErrorOf([&] { Exec("CREATE UNIQUE INDEX u ON t (a)"); }).native, 0);
    Exec("DROP INDEX t.u");
    EXPECT_NO_THROW(Exec("DROP INDEX IF EXISTS t.u"));
    EXPECT_NE(ErrorOf([&] { Exec("DROP INDEX t.u"); }).native, 0);
    t = OpenTable("t");
    t->IndexDefs().Update();
    // IndexOf gives a negative number for a name it does not find.
    EXPECT_LT(t->IndexDefs().IndexOf("u"), 0);
}

// A chain of changes on one table, in which each step works on what the step before left. The
// columns go from a, b, c to a, b, c, d, e, then to b, d, e, and at last to bee, d, e, while the
// table goes from t through u to v. The two records must come through it all.
TEST_F(QueryComponent, AlterTableRebuildsTheTableKeepingItsRecords)
{
    Exec("CREATE TABLE t (a INTEGER, b VARCHAR(10), c INTEGER)");
    Exec("INSERT INTO t VALUES (1, 'one', 10); INSERT INTO t VALUES (2, 'two', 20)");
    Exec("ALTER TABLE t ADD (d INTEGER, e WIDESTRING(20))");
    // Adding a name that exists is refused with 30265, and d must not appear twice: the final
    // count of three fields would show it.
    const RaisedError twice = ErrorOf([&] { Exec("ALTER TABLE t ADD (d INTEGER)"); });
    EXPECT_EQ(twice.native, 30265);
    EXPECT_NE(twice.message.find("Field by name 'd' already exists"), std::string::npos) << twice.message;
    // Backquotes around the table and column names change nothing in what they name.
    Exec("ALTER TABLE `t` MODIFY (`b` WIDESTRING(30))");
    Exec("ALTER TABLE t DROP a, c");
    Exec("ALTER TABLE t RENAME COLUMN b TO bee");
    Exec("ALTER TABLE t RENAME TO u");
    Exec("RENAME TABLE u TO v");
    EXPECT_FALSE(database_->TableExists("t"));
    auto v = OpenTable("v");
    ASSERT_EQ(v->FieldCount(), 3);
    EXPECT_EQ(v->Fields()[0]->FieldName(), "bee");
    EXPECT_EQ(v->AdvFieldDefs().GetItem(0)->DataType, AdvancedType::WideVarchar);
    EXPECT_EQ(v->AdvFieldDefs().GetItem(0)->Size, 30);
    EXPECT_EQ(v->Fields()[1]->FieldName(), "d");
    ASSERT_EQ(v->RecordCount(), 2);
    v->First();
    // MODIFY made the column wide, so the text that was stored as VARCHAR is read as UTF-16 and
    // turned into UTF-8 for the comparison.
    EXPECT_EQ(utf16ToUtf8(v->Fields()[0]->AsWideString()), "one");
    // A column added to a table with records is NULL in the old ones.
    EXPECT_TRUE(v->Fields()[1]->IsNull());
    v->Next();
    EXPECT_EQ(utf16ToUtf8(v->Fields()[0]->AsWideString()), "two");
    v.reset();
    // A MODIFY of an unknown column has the same number, 30265, as the ADD of an existing one.
    EXPECT_EQ(ErrorOf([&] { Exec("ALTER TABLE v MODIFY (nothere INTEGER)"); }).native, 30265);
}

TEST_F(QueryComponent, ForeignKeysAndPrimaryKeysThroughAlterTable)
{
    Exec("CREATE TABLE parent (id INTEGER NOT NULL, name VARCHAR(10), PRIMARY KEY pk (id))");
    // The two actions differ so that a mix-up would show: CASCADE on delete reads back as 1 and NO
    // ACTION on update as 4.
    Exec("CREATE TABLE child (id INTEGER, pid INTEGER, FOREIGN KEY fk_inline (pid) REFERENCES parent "
         "ON DELETE CASCADE ON UPDATE NO ACTION)");
    Exec("INSERT INTO parent VALUES (1, 'one')");
    Exec("INSERT INTO child VALUES (1, 1)");
    // There is no parent row with id 99. The same insert is tried again after the constraint is
    // dropped and must then succeed, which shows that the foreign key was the cause of the
    // refusal.
    EXPECT_NE(ErrorOf([&] { Exec("INSERT INTO child VALUES (2, 99)"); }).native, 0);
    auto child = OpenTable("child");
    ASSERT_EQ(child->ForeignKeyDefs().GetCount(), 1);
    EXPECT_EQ(child->ForeignKeyDefs().GetItem(0)->OnDeleteAction, 1);
    EXPECT_EQ(child->ForeignKeyDefs().GetItem(0)->OnUpdateAction, 4);
    child.reset();
    Exec("ALTER TABLE child DROP CONSTRAINT fk_inline");
    EXPECT_EQ(Exec("INSERT INTO child VALUES (2, 99)"), 1);
    Exec("CREATE TABLE other (id INTEGER, pid INTEGER)");
    // The other route to a foreign key: added to an existing table instead of declared inside
    // CREATE TABLE. The insert of pid 42, which no parent row has, shows that it is enforced and
    // not just recorded. MATCH FULL reads back as 1.
    Exec("ALTER TABLE other ADD FOREIGN KEY fk_other (pid) REFERENCES parent MATCH FULL");
    EXPECT_NE(ErrorOf([&] { Exec("INSERT INTO other VALUES (1, 42)"); }).native, 0);
    auto other = OpenTable("other");
    ASSERT_EQ(other->ForeignKeyDefs().GetCount(), 1);
    EXPECT_EQ(other->ForeignKeyDefs().GetItem(0)->MatchType, 1);
    other.reset();

    Exec("CREATE TABLE keyless (a INTEGER NOT NULL, b INTEGER)");
    Exec("INSERT INTO keyless VALUES (1, 2)");
    // The table already holds a row with a = 1, so the new key has to cover old records as well:
    // the next insert repeats that value and must fail. The count of 1 below confirms that the
    // refused row was not kept.
    Exec("ALTER TABLE keyless ADD PRIMARY KEY (a)");
    EXPECT_NE(ErrorOf([&] { Exec("INSERT INTO keyless VALUES (1, 3)"); }).native, 0);
    auto keyless = OpenTable("keyless");
    EXPECT_EQ(keyless->RecordCount(), 1);
    keyless->IndexDefs().Update();
    bool primary = false;
    for (int i = 0; i < keyless->IndexDefs().Count(); ++i)
        primary = primary || (keyless->IndexDefs()[i].Options & ixPrimary) != 0;
    EXPECT_TRUE(primary);
}

TEST_F(QueryComponent, MemoryTablesAreNamedWithMemory)
{
    Exec("CREATE TABLE MEMORY m (a INTEGER, b VARCHAR(10))");
    EXPECT_EQ(Exec("INSERT INTO MEMORY m VALUES (1, 'x')"), 1);
    Exec("CREATE INDEX ByB ON MEMORY m (b)");
    Exec("DROP INDEX MEMORY m.ByB");
    // The memory table is not among the tables of the disk database, although the statements that
    // made it ran there.
    EXPECT_FALSE(database_->TableExists("m"));
    // This component finds the table through SetInMemory and the table name, with no database name
    // given.
    TRUVTable table;
    table.SetInMemory(true);
    table.SetTableName("m");
    table.Open();
    EXPECT_EQ(table.RecordCount(), 1);
    // Closed before DROP TABLE, so the component no longer holds the table open. The same
    // component is then asked whether the table still exists.
    table.Close();
    Exec("DROP TABLE MEMORY m");
    EXPECT_FALSE(table.Exists());
}

// --- INSERT ---------------------------------------------------------------------------

TEST_F(QueryComponent, InsertFillsFieldsInOrderOrByName)
{
    Exec("CREATE TABLE t (a INTEGER, b VARCHAR(10), c INTEGER DEFAULT 5)");
    // Two values for three columns: they fill the columns from the left, and c takes its default,
    // 5, as the first record shows below.
    EXPECT_EQ(Exec("INSERT INTO t VALUES (1, 'a')"), 1);
    // The names are given in the reverse of the table's order, so filling by position would try to
    // put 'b' into the integer column.
    EXPECT_EQ(Exec("INSERT INTO t (b, a) VALUES ('b', 2)"), 1);
    EXPECT_EQ(Exec("INSERT INTO t DEFAULT VALUES"), 1);
    // The result is the sum over the statements of the text, 1 + 1 + 1, and the empty statement
    // between the two semicolons is passed over.
    EXPECT_EQ(Exec("INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (2, 'y');; INSERT INTO t VALUES (3, 'z')"), 3);
    // -1 from ErrorOf: an unknown field name is reported by an exception other than ERUVException.
    // Too many values, on the next line, do have an engine number.
    EXPECT_EQ(ErrorOf([&] { Exec("INSERT INTO t (nope) VALUES (1)"); }).native, -1);
    EXPECT_EQ(ErrorOf([&] { Exec("INSERT INTO t VALUES (1, 'a', 3, 4)"); }).native, 30426);
    auto t = OpenTable("t");
    // Three single inserts and three from the combined text. The two refused statements added
    // nothing.
    ASSERT_EQ(t->RecordCount(), 6);
    t->First();
    EXPECT_EQ(t->Fields()[0]->AsInteger(), 1);
    EXPECT_EQ(t->Fields()[1]->AsString(), "a");
    EXPECT_EQ(t->Fields()[2]->AsInteger(), 5);
    t->Next();
    EXPECT_EQ(t->Fields()[0]->AsInteger(), 2);
    EXPECT_EQ(t->Fields()[1]->AsString(), "b");
    t->Next();
    // The DEFAULT VALUES row: a has no default and is NULL, while c has its 5.
    EXPECT_TRUE(t->Fields()[0]->IsNull());
    EXPECT_EQ(t->Fields()[2]->AsInteger(), 5);
}

// --- field reads over changing columns -------------------------------------------------

// One query object opened on other tables and column lists, live and as a copy, and
// after the table lost a column: every opening reads its own columns.
TEST_F(QueryComponent, FieldReadsFollowTheColumnsOfEachOpening)
{
    Exec("CREATE TABLE p (a INTEGER, b VARCHAR(10), c SMALLINT)");
    Exec("INSERT INTO p VALUES (7, 'seven', -3); INSERT INTO p (b) VALUES ('only')");
    Exec("CREATE TABLE q (x VARCHAR(30), y WIDESTRING(8), z INTEGER, w MEMO)");
    Exec("INSERT INTO q VALUES ('a text of twenty-nine letters', 'wide', -123456, 'memo text')");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    // Opens the shared query on one text and gives each record as one line, the fields joined by
    // "|" and "-" for NULL. The text and RequestLive are set before Open, and the query is closed
    // at the end so that the next call, or the ALTER TABLE further down, starts from a closed
    // query.
    auto rows = [&](const std::string& sql, bool live) {
        query.SetSQL(sql);
        query.RequestLive = live;
        query.Open();
        std::vector<std::string> lines;
        for (query.First(); !query.Eof(); query.Next()) {
            std::string line;
            for (int i = 0; i < query.FieldCount(); ++i) {
                const TField* field = query.Fields()[i];
                line += (i > 0 ? "|" : "") + (field->IsNull() ? std::string("-") : field->AsString());
            }
            lines.push_back(line);
        }
        query.Close();
        return lines;
    };
    using Lines = std::vector<std::string>;
    // The four texts alternate between two tables and between full and reordered column lists. A
    // field that kept the place or type of its column from the opening before would read the wrong
    // bytes of the record.
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "copy");
        EXPECT_EQ(rows("SELECT * FROM p", live), (Lines{"7|seven|-3", "-|only|-"}));
        EXPECT_EQ(rows("SELECT * FROM q", live), (Lines{"a text of twenty-nine letters|wide|-123456|memo text"}));
        EXPECT_EQ(rows("SELECT c, b, a FROM p", live), (Lines{"-3|seven|7", "-|only|-"}));
        EXPECT_EQ(rows("SELECT z, x FROM q", live), (Lines{"-123456|a text of twenty-nine letters"}));
    }
    // With a gone, b and c move to the front. The query object has read this table with the old
    // layout and must now take the new one.
    Exec("ALTER TABLE p DROP a");
    EXPECT_EQ(rows("SELECT * FROM p", true), (Lines{"seven|-3", "only|-"}));
    EXPECT_EQ(rows("SELECT * FROM p", false), (Lines{"seven|-3", "only|-"}));

    // A projection of an open table reads the projected columns.
    auto table = OpenTable("q");
    // Reads a field before the projection, so that the table has been in use with its full set of
    // columns. The same column z is field 2 here and field 0 afterwards.
    EXPECT_EQ(table->Fields()[2]->AsString(), "-123456");
    table->SetProjection({"z", "x"}, {"", ""});
    ASSERT_EQ(table->FieldCount(), 2);
    table->First();
    EXPECT_EQ(table->Fields()[0]->AsInteger(), -123456);
    EXPECT_EQ(table->Fields()[1]->AsString(), "a text of twenty-nine letters");
}

// What a field gives when read in place: the field's client form copied out by GetData,
// decoded here, for every kind the in-place read serves and for the wide text it leaves to
// the copy.
std::string ClientFormText(const TField& field)
{
    // Filled with 0xAA and 8 bytes longer than the field needs, so that a byte which GetData
    // leaves unwritten shows up in the decoded value instead of passing as a zero.
    std::vector<uint8_t> bytes(size_t(field.DataSize()) + 8, 0xAA);
    // GetData returns false for NULL, and the buffer then holds no value.
    if (!field.GetData(bytes.data()))
        return "-";
    // The argument serves just for its type, which sets how many bytes are taken from the buffer.
    // memcpy avoids reading a byte buffer through a pointer to another type.
    auto load = [&](auto value) {
        std::memcpy(&value, bytes.data(), sizeof value);
        return std::to_string(value);
    };
    switch (field.DataType()) {
    case ftString:
    case ftFixedChar:
        // The length is bounded by the column's size, because a text may fill its column: 'abcde'
        // in a CHAR(5) takes five characters, and the count stops there whatever byte follows.
        return std::string(reinterpret_cast<const char*>(bytes.data()),
                           strnlen(reinterpret_cast<const char*>(bytes.data()), size_t(field.Size())));
    case ftSmallint: return load(int16_t{});
    case ftWord: return load(uint16_t{});
    case ftInteger:
    case ftAutoInc: return load(int32_t{});
    case ftLargeint: return load(int64_t{});
    default: return field.AsString();
    }
}

// The in-place reads (IsNull, AsString, AsInteger, AsLargeInt) agree with the stored values
// and with the copy into the client form: every whole-number width and sign (each narrowed
// as its client form holds it), texts filling their column, NULLs; in a copied
// and a live result and a table; in the edit and insert states and while OnValidate shows a
// value about to be written.
TEST_F(QueryComponent, InPlaceFieldReadsAgreeWithTheClientFormCopy)
{
    Exec("CREATE TABLE v (i8 SHORTINT, u8 BYTE, i16 SMALLINT, u16 WORD, i32 INTEGER, u32 CARDINAL, i64 LARGEINT, "
         "ai AUTOINC, ais AUTOINCSMALLINT, c CHAR(5), s VARCHAR(12), w WIDESTRING(6))");
    // The first row holds the low or high end of the number columns, and texts as long as their
    // columns. The value for i64 is one above the smallest 64-bit number.
    Exec("INSERT INTO v (i8, u8, i16, u16, i32, u32, i64, c, s, w) VALUES (-128, 255, -32768, 65535, -2147483648, "
         "4294967295, -9223372036854775807, 'abcde', 'twelve chars', 'wide66')");
    Exec("INSERT INTO v (i8, u8, i16, u16, i32, u32, i64, c, s, w) VALUES (127, 0, 32767, 0, 2147483647, 0, "
         "9223372036854775807, 'a', '', 'w')");
    // Leaves the columns NULL except for the two automatic ones, which still count on to 3.
    Exec("INSERT INTO v (s) VALUES (NULL)");
    using Lines = std::vector<std::string>;
    const Lines expected = {
        "-128|255|-32768|65535|-2147483648|4294967295|-9223372036854775807|1|1|abcde|twelve chars|wide66",
        "127|0|32767|0|2147483647|0|9223372036854775807|2|2|a|-|w",  // an empty text is stored as NULL
        "-|-|-|-|-|-|-|3|3|-|-|-"};
    // One row read every way; "-" for NULL.
    auto line = [](TDataSet& data) {
        // Reads one record in several ways and returns it as text. For each field AsString must
        // match the decoded client form, and the whole-number fields are also compared through
        // AsLargeInt and AsInteger.
        std::string text;
        for (int i = 0; i < data.FieldCount(); ++i) {
            const TField& field = *data.Fields()[i];
            const std::string value = field.IsNull() ? std::string("-") : field.AsString();
            EXPECT_EQ(value, ClientFormText(field)) << field.FieldName();
            if (field.DataType() != ftString && field.DataType() != ftFixedChar && field.DataType() != ftWideString) {
                // A NULL number must read as 0 through both integer reads.
                const int64_t number = value == "-" ? 0 : std::stoll(value);
                EXPECT_EQ(field.AsLargeInt(), number) << field.FieldName();
                // AsInteger keeps the low 32 bits of a wider value. 4294967295 becomes -1, and
                // -9223372036854775807, whose low half is 1, becomes 1.
                EXPECT_EQ(field.AsInteger(), int32_t(uint32_t(uint64_t(number)))) << field.FieldName();
            }
            text += (i > 0 ? "|" : "") + value;
        }
        return text;
    };
    auto rows = [&](TDataSet& data) {
        Lines lines;
        for (data.First(); !data.Eof(); data.Next())
            lines.push_back(line(data));
        return lines;
    };
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "copy");
        TRUVQuery query;
        query.SetDatabaseName("DB");
        // Sorted by the counter, so that the records come in the order of the expected lines.
        query.SetSQL("SELECT * FROM v ORDER BY ai");
        query.RequestLive = live;
        query.Open();
        EXPECT_EQ(rows(query), expected);
        query.Close();
    }
    auto table = OpenTable("v");
    EXPECT_EQ(rows(*table), expected);

    // The edit buffer: a changed text and number, a field made NULL; then cancelled.
    table->First();
    table->Edit();
    table->FieldByName("s")->SetAsString("x");
    table->FieldByName("i16")->SetAsInteger(-7);
    table->FieldByName("u8")->Clear();
    // Nothing has been posted: the reads must take the three changes from the edit buffer, and the
    // other fields must still show the stored record.
    EXPECT_EQ(line(*table), "-128|-|-7|65535|-2147483648|4294967295|-9223372036854775807|1|1|abcde|x|wide66");
    table->Cancel();
    EXPECT_EQ(line(*table), expected[0]);
    // A new row: nothing set yet.
    table->Append();
    // The first 14 characters are seven fields of "-|". The comparison stops before ai, so the
    // test says nothing about what the automatic columns show in a new row.
    EXPECT_EQ(line(*table).substr(0, 14), "-|-|-|-|-|-|-|");
    table->Cancel();

    // OnValidate sees the value about to be written, not the stored one.
    std::vector<std::string> seen;
    // References to fields of the table; the handlers below stay on them until the table is
    // destroyed at the end of the test.
    TField& text = *table->FieldByName("s");
    TField& number = *table->FieldByName("i32");
    text.OnValidate = [&](TField& field) { seen.push_back(field.IsNull() ? "-" : field.AsString()); };
    number.OnValidate = [&](TField& field) {
        // Records both forms of the number, so that the text read and the integer read must each
        // see the new value: "-5/-5".
        seen.push_back(field.IsNull() ? "-" : field.AsString() + "/" + std::to_string(field.AsLargeInt()));
    };
    table->First();
    table->Edit();
    text.SetAsString("validated");
    number.SetAsInteger(-5);
    // Clear also runs OnValidate, and the handler must see NULL. That is the third entry of the
    // list checked next.
    text.Clear();
    EXPECT_EQ(seen, (Lines{"validated", "-5/-5", "-"}));
    EXPECT_TRUE(text.IsNull());
    EXPECT_EQ(number.AsString(), "-5");
    table->Cancel();
    // Cancel drops the accepted changes too, and the reads go back to the stored record.
    EXPECT_EQ(text.AsString(), "twelve chars");
    EXPECT_EQ(number.AsString(), "-2147483648");
}

// The reads in place over the engine's records: fields kept across openings of other
// queries (their columns at other places, copied and live results), the record a filter
// handler is asked about, and calculated and lookup fields fed by fields read in place.
TEST_F(QueryComponent, InPlaceReadsFollowKeptFieldsFiltersAndCalculations)
{
    Exec("CREATE TABLE p (a INTEGER, b VARCHAR(10), c SMALLINT)");
    Exec("INSERT INTO p VALUES (1, 'one', -1); INSERT INTO p VALUES (2, 'two', -2); INSERT INTO p (a, c) VALUES (3, -3)");
    Exec("CREATE TABLE names (k INTEGER, n VARCHAR(8))");
    Exec("INSERT INTO names VALUES (1, 'eins'); INSERT INTO names VALUES (2, 'zwei'); INSERT INTO names VALUES (3, 'drei')");
    using Lines = std::vector<std::string>;
    auto text = [](const TField& field) { return field.IsNull() ? std::string("-") : field.AsString(); };
    auto rows = [&](TDataSet& data) {
        Lines lines;
        for (data.First(); !data.Eof(); data.Next()) {
            std::string line;
            for (int i = 0; i < data.FieldCount(); ++i)
                line += (i > 0 ? "|" : "") + text(*data.Fields()[i]);
            lines.push_back(line);
        }
        return lines;
    };

    TRUVQuery query;
    query.SetDatabaseName("DB");
    // Made by hand before the first Open and given the query as their owner, so no delete appears
    // here. The query then shows these two fields and does not make its own for the result's
    // columns.
    auto* a = new TIntegerField(&query);
    a->SetFieldName("a");
    a->SetDataSet(&query);
    auto* b = new TStringField(&query);
    b->SetFieldName("b");
    b->SetSize(10);
    b->SetDataSet(&query);
    for (const bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "copy");
        query.RequestLive = live;
        // In the three texts a is the first, the third and again the third column, and b the
        // second, the second and the first. The kept fields must find their columns by name at
        // each opening, so the expected lines are the same for all of them and c does not appear.
        for (const char* sql : {"SELECT a, b FROM p ORDER BY a", "SELECT c, b, a FROM p ORDER BY a",
                                "SELECT b, c, a FROM p ORDER BY a"}) {
            SCOPED_TRACE(sql);
            query.SetSQL(sql);
            query.Open();
            EXPECT_EQ(rows(query), (Lines{"1|one", "2|two", "3|-"}));
            query.Close();
        }
    }

    // A filter handler reads the record it is asked about.
    auto table = std::make_unique<TRUVTable>();
    table->SetDatabaseName("DB");
    table->SetTableName("p");
    table->Open();
    Lines asked;
    // Notes what the handler reads before it decides. The handler holds references to asked and
    // text, and the table is closed before the next part of the test.
    table->SetOnFilterRecord([&](TDataSet& data, bool& accept) {
        asked.push_back(text(*data.Fields()[0]) + " " + text(*data.Fields()[1]));
        accept = data.Fields()[0]->AsInteger() != 2;
    });
    table->SetFiltered(true);
    EXPECT_EQ(rows(*table), (Lines{"1|one|-1", "3|-|-3"}));
    // Record 2 is rejected, so it is missing from the rows, yet the handler must have read its
    // values. Had the fields shown the current record instead of the one in question, "2 two"
    // would not be in the list.
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "2 two") != asked.end());
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), "3 -") != asked.end());
    table->Close();

    // Calculated and lookup fields computed from fields read in place.
    auto names = OpenTable("names");
    auto calc = std::make_unique<TRUVTable>();
    calc->SetDatabaseName("DB");
    calc->SetTableName("p");
    auto* key = new TIntegerField(calc.get());
    key->SetFieldName("a");
    key->SetDataSet(calc.get());
    auto* label = new TStringField(calc.get());
    label->SetFieldName("b");
    label->SetSize(10);
    label->SetDataSet(calc.get());
    // The field kind is set before the field joins the dataset: this one has no column in the
    // table and is filled by OnCalcFields.
    auto* twice = new TIntegerField(calc.get());
    twice->SetFieldName("twice");
    twice->SetFieldKind(TFieldKind::fkCalculated);
    twice->SetDataSet(calc.get());
    auto* name = new TStringField(calc.get());
    name->SetFieldName("name");
    name->SetSize(8);
    name->SetFieldKind(TFieldKind::fkLookup);
    // The lookup takes a from the current record, finds the row of names whose k equals it and
    // shows that row's n: a = 2 gives "zwei".
    name->KeyFields = "a";
    name->LookupDataSet = names.get();
    name->LookupKeyFields = "k";
    name->LookupResultField = "n";
    name->SetDataSet(calc.get());
    calc->OnCalcFields = [&](TDataSet&) { twice->SetAsInteger(2 * key->AsInteger()); };
    calc->Open();
    EXPECT_EQ(rows(*calc), (Lines{"1|one|2|eins", "2|two|4|zwei", "3|-|6|drei"}));
    calc->First();
    calc->Edit();
    key->SetAsInteger(3);
    // Changing the key in the edit state works out both dependent fields again without a Post: 2 *
    // 3 is 6, and key 3 finds "drei".
    EXPECT_EQ(text(*twice) + " " + text(*name), "6 drei");
    calc->Cancel();
    EXPECT_EQ(text(*key) + " " + text(*twice) + " " + text(*name), "1 2 eins");
    calc->Close();
}

// --- transactions ---------------------------------------------------------------------

TEST_F(QueryComponent, TransactionsSpanStatementsOfOneDatabase)
{
    Exec("CREATE TABLE t (a INTEGER)");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    // The text starts a transaction and ends without closing it, so it is still open when ExecSQL
    // returns.
    query.SetSQL("START TRANSACTION; INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    query.ExecSQL();
    EXPECT_TRUE(database_->InTransaction());
    // Setting a new text unprepares the query, which frees its processor. The transaction survives
    // this because it belongs to the database, and ROLLBACK from the new text ends it.
    query.SetSQL("ROLLBACK WORK");
    query.ExecSQL();
    EXPECT_FALSE(database_->InTransaction());
    EXPECT_EQ(RecordCount("t"), 0);
    // The same over separate Exec calls: the second call adds its row to the transaction that the
    // first one opened, and COMMIT keeps both rows.
    Exec("START TRANSACTION; INSERT INTO t VALUES (1)");
    Exec("INSERT INTO t VALUES (2); COMMIT NOFLUSH");
    EXPECT_FALSE(database_->InTransaction());
    EXPECT_EQ(RecordCount("t"), 2);
}

// --- parameters -----------------------------------------------------------------------

TEST_F(QueryComponent, ParametersFollowTheMarkersOutsideQuotesAndComments)
{
    TRUVQuery query;
    // Seven different names are written here, but the ones inside the three kinds of quotes and
    // the two kinds of comments do not count. That leaves :d, :D and :g. Names are compared
    // without regard to case, so :D is the same parameter as :d, and the name keeps its first
    // spelling. No database is needed to find the markers.
    query.SetSQL("INSERT INTO t VALUES (':a', \":b\", `:c`, :d) -- :e\n/* :f */ ; INSERT INTO t VALUES (:D, :g)");
    ASSERT_EQ(query.Params().Count(), 2);
    EXPECT_EQ(query.Params()[0].Name, "d");
    EXPECT_EQ(query.Params()[1].Name, "g");
    query.ParamByName("d").SetAsInteger(4);
    query.ParamByName("g").SetAsString("gee");
    // g is in both texts and keeps its value although it moves from second to first place. d is
    // dropped, and h is new and NULL.
    query.SetSQL("INSERT INTO t VALUES (:g, :h)");
    ASSERT_EQ(query.Params().Count(), 2);
    EXPECT_EQ(query.ParamByName("g").AsString(), "gee");
    EXPECT_TRUE(query.ParamByName("h").IsNull());
    query.ParamCheck = false;
    query.SetSQL("INSERT INTO t VALUES (:x)");
    // With ParamCheck off the list is left as it was, g and h, although the new text has a single
    // marker named x.
    EXPECT_EQ(query.Params().Count(), 2);
}

// Quotes, ";", "--", backquotes, ":x" and characters outside Windows-1252
// in a parameter are data, never SQL.
const char* const HostileText = "it's \"quoted\"; DROP TABLE p; -- `x` :x /* \xE4\xB8\xAD \xF0\x9F\x98\x80 \\ ";

TEST_F(QueryComponent, HostileParameterValuesAreStoredExactly)
{
    // The table is named p because the hostile text contains DROP TABLE p: if any of the value
    // were run as SQL, this table would be the one to go.
    Exec("CREATE TABLE p (id INTEGER, w WIDESTRING(200), s VARCHAR(200))");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("INSERT INTO p (id, w, s) VALUES (:id, :w, :s)");
    query.ParamByName("id").SetAsInteger(1);
    // Bound as wide text, because the value has characters that the narrow column could not hold.
    // The value for s has quotes and markers too, but plain ASCII letters.
    query.ParamByName("w").SetAsWideString(utf8ToUtf16(HostileText));
    query.ParamByName("s").SetAsString("a'b;--c`d:x\"e");
    query.ExecSQL();
    EXPECT_EQ(query.RowsAffected(), 1);
    EXPECT_TRUE(database_->TableExists("p"));
    auto p = OpenTable("p");
    ASSERT_EQ(p->RecordCount(), 1);
    EXPECT_EQ(p->Fields()[1]->AsWideString(), utf8ToUtf16(HostileText));
    EXPECT_EQ(p->Fields()[2]->AsString(), "a'b;--c`d:x\"e");
}

TEST_F(QueryComponent, AMegabyteParameterIsStoredExactly)
{
    Exec("CREATE TABLE p (id INTEGER, txt WIDEMEMO)");
    std::string large = HostileText;
    while (large.size() < 1024 * 1024)
        large += HostileText;
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("INSERT INTO p VALUES (:id, :txt)");
    query.ParamByName("id").SetAsInteger(1);
    query.ParamByName("txt").SetAsWideString(utf8ToUtf16(large));
    query.ExecSQL();
    auto p = OpenTable("p");
    ASSERT_EQ(p->RecordCount(), 1);
    const std::u16string got = p->GetWideMemoText(p->Fields()[1]);
    const std::u16string want = utf8ToUtf16(large);
    // Finds the first place where the two texts differ, so that a failure prints the sizes and 40
    // units from there. Comparing with EXPECT_EQ would print a megabyte twice.
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    EXPECT_TRUE(got == want) << "sizes " << got.size() << " " << want.size() << " first difference at " << at
                             << ": " << utf16ToUtf8(got.substr(at, 40));
    // Released before ALTER TABLE rebuilds the table.
    p.reset();
    // The restructure of ALTER TABLE carries the text and a BLOB over.
    Exec("ALTER TABLE p ADD (extra INTEGER, b BLOB)");
    p = OpenTable("p");
    ASSERT_EQ(p->RecordCount(), 1);
    EXPECT_TRUE(p->GetWideMemoText(p->Fields()[1]) == want);
    p->Edit();
    // Field 3 is b, after id, txt and extra. The bytes include a zero and 255 so that treating
    // them as text would show. After extra is dropped the same column is field 2.
    p->Fields()[3]->SetAsBytes({0, 1, 2, 255});
    p->Post();
    p.reset();
    Exec("ALTER TABLE p DROP extra");
    p = OpenTable("p");
    EXPECT_TRUE(p->GetWideMemoText(p->Fields()[1]) == want);
    EXPECT_EQ(p->Fields()[2]->AsBytes(), (std::vector<uint8_t>{0, 1, 2, 255}));
}

TEST_F(QueryComponent, ANullParameterArrivesAsNullWhateverItsType)
{
    Exec("CREATE TABLE n (a INTEGER, b VARCHAR(10), c DATETIME, d WIDEMEMO)");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("INSERT INTO n VALUES (:a, :b, :c, :d)");
    const TFieldType types[] = {ftInteger, ftString, ftDateTime, ftWideString};
    for (int i = 0; i < 4; ++i) {
        // The type is set first and the value cleared after it, so the parameter is a NULL that
        // carries a type; the four types match the columns in order.
        query.Params()[i].DataType = types[i];
        query.Params()[i].Clear();
    }
    query.ExecSQL();
    auto n = OpenTable("n");
    ASSERT_EQ(n->RecordCount(), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(n->Fields()[i]->IsNull()) << i;
}

TEST_F(QueryComponent, UnboundParametersComeFromTheMasterDataset)
{
    Exec("CREATE TABLE m (a INTEGER, b VARCHAR(10))");
    Exec("CREATE TABLE d (a INTEGER, b VARCHAR(10))");
    Exec("INSERT INTO m VALUES (5, 'five')");
    auto master = OpenTable("m");
    TDataSource source;
    source.SetDataSet(master.get());
    TRUVQuery query;
    query.SetDatabaseName("DB");
    query.SetSQL("INSERT INTO d VALUES (:a, :b)");
    query.SetDataSource(&source);
    // Both markers are named as fields of the master, but b has a value of its own. The master
    // fills in a with 5 and must not replace "own" with its "five".
    query.ParamByName("b").SetAsString("own");
    query.ExecSQL();
    auto detail = OpenTable("d");
    ASSERT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->Fields()[0]->AsInteger(), 5);
    EXPECT_EQ(detail->Fields()[1]->AsString(), "own");
    std::vector<TField*> masterFields, detailFields;
    // Both parameter names are fields of the master, so two master fields come back, even though
    // the parameter b did not take its value from there.
    query.GetDetailLinkFields(masterFields, detailFields);
    EXPECT_EQ(masterFields.size(), 2u);
}

// A query whose result is a plain cursor on a table stands in for a detail
// query and counts its opens, so that following the master can be seen.
class TableResultQuery : public TRUVQuery {
public:
    // Opens a cursor directly on table d instead of running the text. The smart pointer frees the
    // cursor if Open raises; after that release() hands it to the caller.
    TRUVCursor* MakeEngineCursor() override
    {
        ++Opens;
        auto cursor = std::make_unique<TRUVLocalCursor>();
        cursor->Session = Database()->EngineSession();
        cursor->TableName = "d";
        cursor->Open(&EngineFieldDefs, &EngineIndexDefs, &ConstraintDefs);
        return cursor.release();
    }
    // Goes up at the start of each call, before the cursor is opened.
    int Opens = 0;
};

TEST_F(QueryComponent, ADetailQueryOpensAgainWhenItsMasterMoves)
{
    Exec("CREATE TABLE m (a INTEGER); CREATE TABLE d (a INTEGER)");
    Exec("INSERT INTO m VALUES (1); INSERT INTO m VALUES (2); INSERT INTO d VALUES (1)");
    auto master = OpenTable("m");
    TDataSource source;
    source.SetDataSet(master.get());
    TableResultQuery query;
    query.SetDatabaseName("DB");
    // The override above does not run this text. It is there to give the query a parameter with
    // the name of the master's field.
    query.SetSQL("SELECT * FROM d WHERE a = :a");
    query.SetDataSource(&source);
    query.Open();
    EXPECT_EQ(query.Opens, 1);
    // Moving the master closes the query and opens it again within this call, so the count can be
    // checked at once.
    master->Next();
    EXPECT_EQ(query.Opens, 2);
    master->Edit();
    // Read after Edit, since the test makes no claim about whether Edit itself opens the query
    // again.
    const int afterEdit = query.Opens;
    master->Fields()[0]->SetAsInteger(5);  // one field changes: no new open
    EXPECT_EQ(query.Opens, afterEdit);
    master->Cancel();
    query.Close();
    const int closed = query.Opens;
    // The link is still in place, but a closed query must stay closed when the master moves.
    master->Prior();
    EXPECT_EQ(query.Opens, closed);
}

TEST_F(QueryComponent, RowsAffectedAndPreparing)
{
    Exec("CREATE TABLE t (a INTEGER)");
    TRUVQuery query;
    query.SetDatabaseName("DB");
    EXPECT_EQ(query.RowsAffected(), -1);
    // An empty text has two numbers, depending on the call: ExecSQL checks the text itself and
    // gives 20034, Prepare gives 30142. The failed Prepare must leave the query unprepared.
    EXPECT_EQ(ErrorOf([&] { query.ExecSQL(); }).native, 20034);
    EXPECT_EQ(ErrorOf([&] { query.Prepare(); }).native, 30142);
    EXPECT_FALSE(query.Prepared());
    query.SetSQL("INSERT INTO t VALUES (1); INSERT INTO t VALUES (2)");
    query.Prepare();
    query.ExecSQL();
    // The query was prepared by an explicit call, so ExecSQL leaves it prepared.
    EXPECT_TRUE(query.Prepared());
    EXPECT_EQ(query.RowsAffected(), 2);
    query.Unprepare();
    // Unprepare frees the processor, so the count has to be held by the query itself.
    EXPECT_EQ(query.RowsAffected(), 2);
    // Open needs a result set, and a text that ends with an INSERT gives none.
    EXPECT_EQ(ErrorOf([&] { query.Open(); }).native, 20001);
}

TEST_F(QueryComponent, DatabaseEventsSurroundAndCanBlockARun)
{
    Exec("CREATE TABLE t (a INTEGER)");
    int before = 0, after = 0;
    database_->BeforeExecuteSQL = [&](TRUVQuery*, bool& abort) {
        ++before;
        // Lets the first run pass and blocks the second.
        abort = before > 1;
    };
    database_->AfterExecuteSQL = [&](TRUVQuery*) { ++after; };
    Exec("INSERT INTO t VALUES (1)");
    EXPECT_NE(ErrorOf([&] { Exec("INSERT INTO t VALUES (2)"); }).message.find("blocked by database event"),
              std::string::npos);
    EXPECT_EQ(before, 2);
    // The blocked run reached the first event but not the second, so the counts are 2 and 1.
    EXPECT_EQ(after, 1);
    database_->BeforeExecuteSQL = nullptr;
    EXPECT_EQ(RecordCount("t"), 1);
}

// A second process sees committed rows only: the child starts its own
// engine (it is forked before this process starts one) and counts the rows
// whenever asked.
TEST(QueryTransactions, ASecondProcessSeesRowsOnlyAfterCommit)
{
    // A writable array, because mkdtemp puts the real name in place of the X characters.
    char pattern[] = "/tmp/zt-query-fork-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string file = folder + "/shared.zt3";
    // Two one-way pipes: ask carries one-byte requests to the child, and answer carries the counts
    // back.
    int ask[2], answer[2];
    ASSERT_EQ(::pipe(ask), 0);
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ask[1]);
        ::close(answer[0]);
        char request = 0;
        // The child serves one count for each 'c'. Another byte, or the end of the pipe when the
        // parent closes it, ends the loop.
        while (::read(ask[0], &request, 1) == 1 && request == 'c') {
            int count = -1;
            try {
                // The engine is started and stopped again for each request, so a count cannot come
                // from pages or tables kept from the request before.
                StartDatabaseEngine();
                {
                    // The inner block destroys the table and the database before the engine is
                    // stopped.
                    TRUVDatabase database;
                    database.SetDatabaseName("OTHER");
                    database.SetDatabaseFileName(file);
                    // One try at a lock, so that a database held by the parent gives an answer
                    // soon instead of a long wait.
                    database.LockParams.SetRetryCount(1);
                    database.Open();
                    TRUVTable table;
                    table.SetDatabaseName("OTHER");
                    table.SetTableName("t");
                    table.Open();
                    count = table.RecordCount();
                }
                StopDatabaseEngine();
            } catch (...) {
                // A failure is reported as -1 rather than ending the child, so the parent gets an
                // answer to each request and the child can serve the next one.
                count = -1;
            }
            if (::write(answer[1], &count, sizeof count) != sizeof count)
                break;
        }
        ::_exit(0);
    }
    ::close(ask[0]);
    ::close(answer[1]);
    auto countInChild = [&] {
        // The value -2 stays if no answer arrives, which keeps a broken pipe apart from the
        // child's own -1.
        int count = -2;
        EXPECT_EQ(::write(ask[1], "c", 1), 1);
        EXPECT_EQ(::read(answer[0], &count, sizeof count), static_cast<ssize_t>(sizeof count));
        return count;
    };
    StartDatabaseEngine();
    {
        // The block closes the parent's database before its engine is stopped.
        TRUVDatabase database;
        database.SetDatabaseName("DB");
        database.SetDatabaseFileName(file);
        database.CreateDatabase();
        database.Open();
        // Each call uses a query of its own, so the transaction below has to live in the database
        // for COMMIT to find it.
        auto exec = [](const std::string& text) {
            TRUVQuery query;
            query.SetDatabaseName("DB");
            query.SetSQL(text);
            query.ExecSQL();
        };
        exec("CREATE TABLE t (a INTEGER)");
        exec("INSERT INTO t VALUES (1)");
        EXPECT_EQ(countInChild(), 1);
        exec("START TRANSACTION; INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)");
        const int during = countInChild();
        // While the transaction is open the child may read the one committed row, or may be kept
        // out and answer -1. Seeing 2 or 3 rows would mean that uncommitted work is visible.
        EXPECT_TRUE(during == 1 || during == -1) << during;
        exec("COMMIT");
        EXPECT_EQ(countInChild(), 3);
    }
    StopDatabaseEngine();
    // Ends the child's loop. The parent then waits for it to exit before it removes the folder
    // with the database file.
    EXPECT_EQ(::write(ask[1], "q", 1), 1);
    ::close(ask[1]);
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    std::filesystem::remove_all(folder);
}


TEST_F(QueryComponent, DateTimesBefore1900KeepTheirDayAndTimeInTheRecord)
{
    // Before 30 December 1899 the platform date-time counts back from the
    // day while the clock counts forward: -1.25 is 29 December 1899, 06:00.
    Exec("CREATE TABLE t (k INTEGER, d DATETIME)");
    // The values cover both sides of day 0. -18199.5213 is a little after 12:30 on its day, since
    // the fraction counts forward; 0.75 is 18:00 on the base day; -693592.5 is noon on the second
    // day of year 1, close to the low end of the range.
    const TDateTime values[] = {-1.25, -18199.5213, 0.0, 0.75, 45000.125, -693592.5};
    auto t = OpenTable("t");
    for (int i = 0; i < 6; ++i) {
        t->Append();
        t->Fields()[0]->SetAsInteger(i);
        t->Fields()[1]->SetAsDateTime(values[i]);
        t->Post();
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // What SQL reads from the record is what the field wrote, and a
        // search by the value finds its row.
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL("SELECT d, EXTRACT(DAY FROM d) AS dd, EXTRACT(HOUR FROM d) AS hh FROM t WHERE k = " +
                     std::to_string(i));
        query.Open();
        // 1e-8 of a day is just under a millisecond.
        EXPECT_NEAR(query.FieldByName("d")->AsDateTime(), values[i], 1e-8);
        DateParts date;
        TimeParts time;
        // The expected parts come from decoding the value itself. For -1.25 they are day 29 and
        // hour 6; taking the fraction backwards would give hour 18.
        DecodeDateTime(values[i], date, time);
        EXPECT_EQ(query.FieldByName("dd")->AsInteger(), date.day);
        EXPECT_EQ(query.FieldByName("hh")->AsInteger(), time.hour);
        // The search goes through the date column and k then tells which row was found, so a hit
        // on a neighbouring value would be noticed.
        ASSERT_TRUE(t->Locate("d", TVariant::FromDate(values[i]), 0));
        EXPECT_EQ(t->Fields()[0]->AsInteger(), i);
    }
}

// An empty text parameter meets a column of any text type as the literal ''
// does, whatever type the parameter was given.
TEST_F(QueryComponent, EmptyTextParametersCompareWithEveryTextColumn)
{
    Exec("CREATE TABLE e (id INTEGER, wc WIDECHAR(20), ws WIDESTRING(20), vc VARCHAR(20))");
    Exec("INSERT INTO e VALUES (1, 'a', 'a', 'a')");
    for (const char* column : {"wc", "ws", "vc"}) {
        SCOPED_TRACE(column);
        TRUVQuery query;
        query.SetDatabaseName("DB");
        query.SetSQL(std::string("SELECT id FROM e WHERE ") + column + " = :p");
        // The parameter is given first as wide and then as narrow text, so each of the three
        // column types meets both. The one row holds 'a', so the comparison must run without an
        // error and find nothing.
        query.ParamByName("p").SetAsWideString(u"");
        query.Open();
        EXPECT_EQ(query.RecordCount(), 0);
        // Closed so that the next Open runs the statement again with the new value.
        query.Close();
        query.ParamByName("p").SetAsString("");
        query.Open();
        EXPECT_EQ(query.RecordCount(), 0);
    }
    // Written through a parameter, an empty text is stored as the literal
    // '' is: as null.
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO e VALUES (2, :wc, :ws, :vc)");
    insert.ParamByName("wc").SetAsWideString(u"");
    insert.ParamByName("ws").SetAsWideString(u"");
    insert.ParamByName("vc").SetAsString("");
    insert.ExecSQL();
    Exec("INSERT INTO e VALUES (3, '', '', '')");
    TRUVQuery nulls;
    nulls.SetDatabaseName("DB");
    nulls.SetSQL("SELECT id FROM e WHERE wc IS NULL AND ws IS NULL AND vc IS NULL");
    nulls.Open();
    // Row 2 came through parameters and row 3 through literals, and both must be NULL in the three
    // columns. Row 1 has texts and does not count.
    EXPECT_EQ(nulls.RecordCount(), 2);
}

// Bytes bound through a parameter are stored as they are: a zero inside
// them is data, and nothing is added at their end.
TEST_F(QueryComponent, ABlobParameterIsStoredByteForByte)
{
    Exec("CREATE TABLE b (id INTEGER, data BLOB)");
    // A zero in the middle and at the end, a single zero, bytes that could pass for text, and a
    // value of 70000 bytes, more than a 16-bit length can express.
    const std::vector<std::vector<uint8_t>> values = {
        {1, 0, 2, 255, 0}, {0}, {'a', 'b', 'c'}, std::vector<uint8_t>(70000, 0x5A)};
    TRUVQuery insert;
    insert.SetDatabaseName("DB");
    insert.SetSQL("INSERT INTO b VALUES (:id, :data)");
    for (size_t i = 0; i < values.size(); ++i) {
        // One query runs four times with its text unchanged. The parameters are handed over anew
        // before each run, so a short value after a longer one must not keep any of the old bytes.
        insert.ParamByName("id").SetAsInteger(int(i));
        insert.ParamByName("data").SetAsBlob(values[i]);
        insert.ExecSQL();
    }
    auto b = OpenTable("b");
    ASSERT_EQ(b->RecordCount(), int(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        // Finds the row by its number instead of relying on the order of the records.
        ASSERT_TRUE(b->Locate("id", TVariant::FromInteger(int(i)), 0));
        // Compares lengths as well as bytes, so a terminator added at the end would fail here.
        EXPECT_EQ(b->Fields()[1]->AsBytes(), values[i]);
    }
}

}  // namespace
}  // namespace ruv

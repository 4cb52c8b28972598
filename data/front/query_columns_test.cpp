// TQueryColumn on the local engine answers every row as the query's getters
// by name do: integers, Booleans, dates, unsigned values, wide strings and
// wide memos, NULLs, a name in another case and a column the result lacks.
#include "data/front/query_columns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"

namespace {

// Gives each test a running engine and a connected database in its own scratch folder.
class QueryColumns : public ::testing::Test {
 protected:
  // The engine must run before the database is created, and the file must exist before the
  // connection opens it.
  void SetUp() override {
    ruv::StartDatabaseEngine();
    db_ = std::make_unique<TVelmDB>("Zentv");
    ASSERT_EQ(db_->UseLocalEngine("Zentv"), 0);
    db_->SetDatabaseFileName(folder_.File("columns.zt3"));
    db_->EngineDatabase()->CreateDatabase();
    db_->SetConnected(true);
  }
  // The database object goes first, while the engine it uses is still running.
  void TearDown() override {
    db_.reset();
    ruv::StopDatabaseEngine();
  }
  void Exec(const std::string& sql) {
    TVelmDBQuery query(db_.get());
    query.GetSQL()->Add(sql);
    query.ExecSQL();
  }

  ruv::testsupport::ScratchFolder folder_;
  std::unique_ptr<TVelmDB> db_;
};

TEST_F(QueryColumns, EveryRowReadsAsTheGettersByName) {
  Exec("CREATE TABLE t (id AUTOINC, n INTEGER, b BOOLEAN, d DATETIME, u UNSIGNEDINT32, w WIDEVARCHAR(20), "
       "m WIDEMEMO, PRIMARY KEY (id))");
  for (int k = 0; k < 40; ++k) {
    TVelmDBQuery insert(db_.get());
    // Rows 0, 5, 10 and so on up to 35 set n alone, which leaves eight rows with NULL in the other
    // columns.
    if (k % 5 == 0) {
      insert.GetSQL()->Add("INSERT INTO t (n) VALUES (:n)");  // the rest NULL
    } else {
      insert.GetSQL()->Add("INSERT INTO t (n, b, d, u, w, m) VALUES (:n, :b, :d, :u, :w, :m)");
      insert.ParamByName("b").SetAsBoolean(k % 2 == 0);
      insert.ParamByName("d").SetAsDateTime(45000.5 + k);
      // 4000000000 is beyond a signed 32-bit integer but fits an unsigned one, so a read that went
      // through int32_t would show.
      insert.ParamByName("u").SetAsLargeInt(4000000000LL + k);
      // The text repeats every seven rows: k = 1 and k = 8 both end in one x, and the sort then
      // falls to n.
      insert.ParamByName("w").SetAsWideString(u"w\u00e9rt " + std::u16string(size_t(k % 7), u'x'));
      // When k is a multiple of 3 the memo is an empty text that was set, unlike the memo left out
      // above.
      insert.ParamByName("m").SetAsWideString(k % 3 ? u"memo \u65e5 " + std::u16string(size_t(k), u'm') : u"");
    }
    // Runs from -500 to 943, so both signs are read, and no value occurs twice.
    insert.ParamByName("n").SetAsInteger(k * 37 - 500);
    insert.ExecSQL();
  }
  TVelmDBQuery query(db_.get());
  query.GetSQL()->Add("SELECT id, n, b, d, u, w, m FROM t ORDER BY w, n");
  query.Open();
  // The columns are bound once after Open and before the loop, so each must follow the cursor as
  // Next moves it; "ID" differs in case from the selected id.
  const TQueryColumn id(query, "ID"), n(query, "n"), b(query, "b"), d(query, "d"), u(query, "u"), w(query, "w"),
      m(query, "m"), missing(query, "missing");
  EXPECT_TRUE(id.Exists());
  EXPECT_TRUE(m.Exists());
  EXPECT_FALSE(missing.Exists());
  int rows = 0, nulls = 0;
  for (query.First(); !query.GetEof(); query.Next(), ++rows) {
    SCOPED_TRACE(rows);
    EXPECT_EQ(id.AsInteger(), query.GetAsInteger("id"));
    EXPECT_EQ(n.AsInteger(), query.GetAsInteger("n"));
    EXPECT_EQ(b.AsBoolean(), query.GetAsBoolean("b"));
    EXPECT_EQ(d.AsDateTime(), query.GetAsDateTime("d"));
    EXPECT_EQ(n.AsFloat(), query.GetAsFloat("n"));
    EXPECT_EQ(u.AsLongWord(), query.GetAsLongWord("u"));
    EXPECT_EQ(w.AsWideString(), query.GetAsWideString("w"));
    EXPECT_EQ(m.AsWideString(), query.GetWideMemo("m"));
    EXPECT_EQ(m.AsWideString(), query.GetAsWideString("m"));
    EXPECT_EQ(d.IsNull(), query.GetFields()->FindField("d")->IsNull());
    nulls += d.IsNull() ? 1 : 0;
    // A column the result lacks answers as the getters do.
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(missing.AsWideString(), QString());
    // The integer read of a missing column throws, while the NULL test and the text read above
    // return quietly.
    EXPECT_THROW(missing.AsInteger(), EDatabaseError);
  }
  EXPECT_EQ(rows, 40);
  // Guards against a loop that compares only filled rows: 40 rows with every fifth one NULL gives
  // 8.
  EXPECT_EQ(nulls, 8);
}

}  // namespace

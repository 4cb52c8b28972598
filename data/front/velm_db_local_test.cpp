// The data front on the local engine alone: the handle's file and
// connection rules, the engine's errors reaching the caller where MySQL
// answers a default, GetFieldText by the engine's column types, an in-memory
// table without database, a query without back end, and a column found
// once read as the getters by name read it.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include <memory>
#include <string>
#include <vector>

#include <QStringList>

#include "data/front/query_columns.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/btree_index.h"
#include "base/datetime/datetime.h"
#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"

namespace {

class LocalFront : public ::testing::Test {
 protected:
  void SetUp() override {
    ruv::StartDatabaseEngine();
    db_ = std::make_unique<TVelmDB>("Zentv");
    EXPECT_EQ(db_->UseLocalEngine("Zentv"), 0);
    db_->SetDatabaseFileName(File("front.zt3"));
    db_->EngineDatabase()->CreateDatabase();
    db_->SetConnected(true);
  }
  void TearDown() override {
    db_.reset();
    ruv::StopDatabaseEngine();
  }
  std::string File(const std::string& name) const { return folder_.File(name); }
  void Exec(const std::string& sql) {
    TVelmDBQuery query(db_.get());
    query.GetSQL()->Add(sql);
    query.ExecSQL();
  }

  ruv::testsupport::ScratchFolder folder_;
  std::unique_ptr<TVelmDB> db_;
};

TEST_F(LocalFront, HandleFollowsTheEngineDatabase) {
  EXPECT_EQ(db_->Kind(), dbkLocal);
  EXPECT_EQ(db_->OpenQuote(), "`");
  EXPECT_EQ(db_->CloseQuote(), "`");
  EXPECT_TRUE(db_->GetConnected());
  EXPECT_TRUE(db_->GetLocalDatabase());
  db_->SetLocalDatabase(false);
  EXPECT_FALSE(db_->GetLocalDatabase());
  db_->SetLocalDatabase(true);
  ruv::TRUVDatabase* engine = db_->EngineDatabase();
  db_->UseLocalEngine("Other");  // the engine database stays as it is
  EXPECT_EQ(db_->EngineDatabase(), engine);
  EXPECT_EQ(engine->DatabaseName(), "Zentv");

  Exec("CREATE TABLE Folders (id AUTOINC, Name WIDESTRING(20))");
  EXPECT_TRUE(db_->TableExists("Folders"));
  EXPECT_FALSE(db_->TableExists("Nothing"));

  // The same file name leaves the database open; another one closes it.
  db_->SetDatabaseFileName(File("front.zt3"));
  EXPECT_TRUE(db_->GetConnected());
  db_->SetDatabaseFileName(File("missing.zt3"));
  EXPECT_FALSE(db_->GetConnected());
  EXPECT_EQ(db_->GetDatabaseFileName(), File("missing.zt3"));
  // The engine's error for a missing file reaches the caller; asking for a
  // table of it answers False.
  EXPECT_THROW(db_->SetConnected(true), ruv::ERUVException);
  EXPECT_FALSE(db_->GetConnected());
  EXPECT_FALSE(db_->TableExists("Folders"));

  db_->SetDatabaseFileName(File("front.zt3"));
  db_->SetExclusive(true);
  db_->SetConnected(true);
  EXPECT_TRUE(engine->Exclusive);
  EXPECT_TRUE(db_->TableExists("Folders"));
  // The handle's name moves the engine database's name along (closed only).
  db_->SetConnected(false);
  db_->SetDatabaseName("Renamed");
  EXPECT_EQ(engine->DatabaseName(), "Renamed");
  // After a switch to MySQL the engine database's file name still answers.
  db_->UseMySQL("server");
  EXPECT_EQ(db_->GetDatabaseFileName(), File("front.zt3"));
  EXPECT_FALSE(db_->GetLocalDatabase());
}

TEST_F(LocalFront, EngineErrorsReachTheCallerWhereMySQLAnswersDefaults) {
  Exec("CREATE TABLE Folders (id AUTOINC, Name WIDESTRING(20), Body WIDEMEMO, Total INTEGER)");
  Exec("CREATE UNIQUE INDEX ByName ON Folders (Name)");
  TVelmDBTable table(db_.get(), false, "Folders");
  ASSERT_TRUE(table.CreateLocalTable());
  EXPECT_FALSE(table.CreateLocalTable());
  table.SetActive(true);
  table.Append();
  table.SetAsWideString("Name", QStringLiteral("one"));
  table.SetWideMemo("Body", QStringLiteral("memo"));
  table.Post();
  ASSERT_TRUE(table.Locate("Name", TVariant::FromWideString(u"ONE"), loCaseInsensitive));
  EXPECT_FALSE(table.Locate("Name", TVariant::FromWideString(u"ONE"), 0));
  ASSERT_TRUE(table.Locate("Name", TVariant::FromWideString(u"on"), loPartialKey));

  EXPECT_FALSE(table.FieldExists("missing"));
  EXPECT_EQ(table.GetFieldType("missing"), ftUnknown);
  EXPECT_EQ(table.GetFieldType("Total"), ftInteger);
  EXPECT_THROW(table.GetAsInteger("missing"), EDatabaseError);
  EXPECT_THROW(table.GetAsString("missing"), EDatabaseError);
  EXPECT_THROW(table.SetAsInteger("missing", 1), EDatabaseError);
  EXPECT_EQ(table.GetAsWideString("missing"), QString());
  EXPECT_EQ(table.GetWideMemo("missing"), QString());
  EXPECT_EQ(table.GetAsWideString("Total"), QString());  // null
  EXPECT_EQ(table.GetWideMemo("Body"), QStringLiteral("memo"));
  EXPECT_EQ(table.GetAsWideString("Body"), QStringLiteral("memo"));
  EXPECT_ANY_THROW(table.GetWideMemo("Name"));  // not a wide memo

  // A duplicate key is the engine's error, and the row is not written.
  table.Append();
  table.SetAsWideString("Name", QStringLiteral("one"));
  EXPECT_THROW(table.Post(), EDatabaseError);
  table.EngineTable()->Cancel();
  EXPECT_EQ(table.GetRecordCount(), 1);

  TVelmDBQuery query(db_.get());
  query.GetSQL()->Add("SELECT Name, Total, Body FROM Folders");
  query.Open();
  EXPECT_TRUE(query.GetActive());
  EXPECT_THROW(query.GetAsInteger("missing"), EDatabaseError);
  EXPECT_EQ(query.GetAsWideString("missing"), QString());
  EXPECT_EQ(query.GetWideMemo("missing"), QString());
  EXPECT_EQ(query.GetAsWideString("Name"), QStringLiteral("one"));
  EXPECT_EQ(query.GetAsWideString("Body"), QStringLiteral("memo"));
  EXPECT_EQ(query.GetWideMemo("Body"), QStringLiteral("memo"));
  EXPECT_THROW(query.ParamByName("none"), EDatabaseError);
  EXPECT_NE(query.GetFields(), nullptr);
  EXPECT_NE(query.GetAdvFieldDefs(), nullptr);
  query.Close();
  EXPECT_FALSE(query.GetActive());

  TVelmDBQuery wrong(db_.get());
  wrong.GetSQL()->Add("SELECT * FROM NoSuchTable");
  EXPECT_THROW(wrong.Open(), ruv::ERUVException);
}

// Cancel drops an edit and an append.
TEST_F(LocalFront, CancelDropsAnEditAndAnAppend) {
  Exec("CREATE TABLE Pages (id AUTOINC, Name WIDESTRING(20))");
  TVelmDBTable table(db_.get(), false, "Pages");
  ASSERT_TRUE(table.CreateLocalTable());
  table.SetActive(true);
  table.Append();
  table.SetAsWideString("Name", QStringLiteral("kept"));
  table.Post();
  ASSERT_TRUE(table.Locate("Name", TVariant::FromWideString(u"kept")));

  table.Edit();
  table.SetAsWideString("Name", QStringLiteral("changed"));
  EXPECT_EQ(table.EngineTable()->State(), TDataSetState::dsEdit);
  table.Cancel();
  EXPECT_EQ(table.EngineTable()->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(table.GetAsWideString("Name"), QStringLiteral("kept"));

  table.Append();
  table.SetAsWideString("Name", QStringLiteral("dropped"));
  table.Cancel();
  EXPECT_EQ(table.GetRecordCount(), 1);
  EXPECT_FALSE(table.Locate("Name", TVariant::FromWideString(u"dropped")));
}

TEST_F(LocalFront, FieldTextFollowsTheEngineColumnType) {
  Exec("CREATE TABLE t (k INTEGER, c CHAR(5), v VARCHAR(10), wc WIDECHAR(5), wv WIDEVARCHAR(10), a AUTOINC, "
       "s SINGLE, d DOUBLE, e EXTENDED, b BOOLEAN, dt DATETIME, m MEMO, wm WIDEMEMO, dd DATE, bl BLOB, "
       "li LARGEINT, tm TIME)");
  TVelmDBQuery insert(db_.get());
  insert.GetSQL()->Add(
      "INSERT INTO t (k, c, v, wc, wv, s, d, e, b, dt, m, wm, dd, bl, li, tm) VALUES (:k, 'abc', 'caf\xc3\xa9', "
      "'\xce\xb1\xce\xb2', '\xd0\x9f\xd1\x80\xd0\xb8', 1.5, -2.25, 3.5, TRUE, :dt, 'memo text', "
      "'\xe6\x97\xa5\xe6\x9c\xac', :dd, :bl, 9000000000, :tm)");
  const TDateTime moments[] = {45000.5, 0, 0.75, 1.0, 1.5};
  for (int k = 0; k < 5; ++k) {
    insert.ParamByName("k").SetAsInteger(k);
    insert.ParamByName("dt").SetAsDateTime(moments[k]);
    insert.ParamByName("dd").SetAsDate(45000);
    insert.ParamByName("bl").SetAsBlob({1, 2, 3});
    insert.ParamByName("tm").SetAsTime(0.5);
    insert.ExecSQL();
  }
  TVelmDBQuery query(db_.get());
  query.GetSQL()->Add("SELECT * FROM t ORDER BY k");
  query.Open();
  ASSERT_EQ(query.GetRecordCount(), 5);
  auto text = [&](const std::string& name) {
    for (int i = 0; i < query.GetFieldCount(); ++i)
      if (query.GetFieldName(i) == name) return query.GetFieldText(i);
    ADD_FAILURE() << name;
    return QString();
  };
  auto fieldString = [&](const std::string& name) {
    return QString::fromLatin1(query.GetFields()->FieldByName(name)->AsString());
  };
  struct Case {
    const char* column;
    QString text;  // empty: the field's own text
  };
  const Case cases[] = {
      {"k", {}}, {"c", {}}, {"v", QString::fromUtf8("caf\xc3\xa9")}, {"a", {}}, {"s", {}}, {"d", {}}, {"e", {}},
      {"b", {}},
      {"wc", QString::fromUtf8("\xce\xb1\xce\xb2")},
      {"wv", QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8")},
      {"m", QStringLiteral("memo text")},
      {"wm", QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const QString expected = c.text.isNull() ? fieldString(c.column) : c.text;
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(text(c.column), expected);
  }
  EXPECT_EQ(text("k"), QStringLiteral("0"));
  EXPECT_EQ(text("b"), QStringLiteral("True"));
  // The data front's type of each result column, by position.
  auto type = [&](const std::string& name) {
    for (int i = 0; i < query.GetFieldCount(); ++i)
      if (query.GetFieldName(i) == name) return int(query.GetFieldType(i));
    return -1;
  };
  const std::pair<const char*, int> types[] = {
      {"k", ftInteger}, {"c", ftFixedChar}, {"v", ftString},   {"wc", ftWideString}, {"wv", ftWideString},
      {"a", ftInteger}, {"d", ftFloat},     {"b", ftBoolean},  {"dt", ftDateTime},   {"m", ftMemo},
      {"wm", ftMemo},   {"dd", ftDate},     {"bl", ftBlob},    {"li", ftLargeint}};
  for (const auto& [name, expected] : types) EXPECT_EQ(type(name), expected) << name;
  EXPECT_EQ(query.GetFieldType(-1), ftUnknown);
  EXPECT_EQ(query.GetFieldType(query.GetFieldCount()), ftUnknown);
  // Types outside the table give no text.
  for (const char* column : {"dd", "bl", "li", "tm"}) EXPECT_EQ(text(column), QString()) << column;
  // A date-time gives its text only when it is later than 31 December 1899.
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(query.GetAsInteger("k"), k);
    if (moments[k] > 1) {
      EXPECT_FALSE(text("dt").isEmpty());
      EXPECT_EQ(text("dt"), fieldString("dt"));
    } else {
      EXPECT_EQ(text("dt"), QString());
    }
    query.Next();
  }
  EXPECT_TRUE(query.GetEof());
}

// A query reading its table in place gives the rows, in the same order
// and with the same texts, as the copy a query makes by default: null
// texts and memos among them, deleted rows left out, with and without a
// condition.
TEST_F(LocalFront, RowsReadInPlaceAreTheRowsOfTheCopy) {
  Exec("CREATE TABLE r (id AUTOINC, f INTEGER, c CHAR(8), wv WIDEVARCHAR(10), m MEMO, wm WIDEMEMO, dt DATETIME, "
       "PRIMARY KEY (id))");
  for (int n = 0; n < 60; ++n) {
    TVelmDBQuery insert(db_.get());
    if (n % 3 == 0)
      insert.GetSQL()->Add("INSERT INTO r (f) VALUES (:f)");  // every text null
    else
      insert.GetSQL()->Add("INSERT INTO r (f, c, wv, m, wm, dt) VALUES (:f, 'c', '\xd0\x96' , 'memo', "
                           "'\xe6\x97\xa5', 45000.25)");
    insert.ParamByName("f").SetAsInteger(n % 4);
    insert.ExecSQL();
  }
  Exec("DELETE FROM r WHERE id IN (5, 17, 18, 40)");
  Exec("UPDATE r SET wv = NULL, m = NULL WHERE id = 8");
  for (const char* sql : {"SELECT * FROM r", "SELECT * FROM r WHERE f = 2"}) {
    SCOPED_TRACE(sql);
    const auto rows = [&](bool inPlace) {
      TVelmDBQuery query(db_.get());
      query.SetReadInPlace(inPlace);
      query.GetSQL()->Add(sql);
      query.Open();
      std::vector<QStringList> read;
      for (query.First(); !query.GetEof(); query.Next()) {
        QStringList row;
        for (int i = 0; i < query.GetFieldCount(); ++i) row.append(query.GetFieldText(i));
        read.push_back(row);
      }
      return read;
    };
    const std::vector<QStringList> copy = rows(false);
    EXPECT_GT(copy.size(), 10u);
    EXPECT_EQ(rows(true), copy);
  }
}

// Columns found once answer as the getters by name on every row, for a
// result read from its copy, in place, and in place under a read batch
// (begun and ended by hand, and held by a TVelmDBReadBatch):
// null and set values, wide and plain memos (a plain one refused as a wide
// memo both ways), a memo's bytes as a stream, and a name the result lacks.
TEST_F(LocalFront, ColumnsFoundOnceAnswerAsTheGettersByName) {
  Exec("CREATE TABLE r (id AUTOINC, f INTEGER, fl FLOAT, wv WIDEVARCHAR(10), m MEMO, wm WIDEMEMO, dt DATETIME, "
       "PRIMARY KEY (id))");
  for (int n = 0; n < 30; ++n) {
    TVelmDBQuery insert(db_.get());
    if (n % 3 == 0)
      insert.GetSQL()->Add("INSERT INTO r (f) VALUES (:f)");
    else
      insert.GetSQL()->Add("INSERT INTO r (f, fl, wv, m, wm, dt) VALUES (:f, 2.5, '\xd0\x96', 'memo', "
                           "'\xe6\x97\xa5', 45000.25)");
    insert.ParamByName("f").SetAsInteger(n);
    insert.ExecSQL();
  }
  const auto attempt = [](const std::function<QString()>& Read) {
    try {
      return Read();
    } catch (const std::exception&) {
      return QStringLiteral("<refused>");
    }
  };
  const auto bytes = [](std::unique_ptr<TStream> Stream) {
    if (!Stream) return QStringLiteral("<none>");
    const std::vector<uint8_t> read = Stream->ReadAll();
    return QString::fromLatin1(reinterpret_cast<const char*>(read.data()), qsizetype(read.size()));
  };
  const std::vector<std::string> names = {"id", "f", "fl", "wv", "m", "wm", "dt", "nope"};
  for (int mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(mode);
    TVelmDBQuery query(db_.get());
    query.SetReadInPlace(mode > 0);
    query.GetSQL()->Add("SELECT * FROM r");
    query.Open();
    if (mode == 2) query.BeginReadBatch();
    std::optional<TVelmDBReadBatch> batch;
    if (mode == 3) batch.emplace(query);
    std::vector<TVelmDBQuery::TColumn> columns;
    for (const std::string& name : names) columns.push_back(query.ColumnByName(name));
    EXPECT_EQ(columns.back().Field, nullptr);
    int rows = 0;
    for (query.First(); !query.GetEof(); query.Next(), ++rows) {
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i] + " of row " + std::to_string(rows));
        const std::string& name = names[i];
        const TVelmDBQuery::TColumn& column = columns[i];
        const auto number = [](double Value) { return QString::number(Value, 'g', 17); };
        EXPECT_EQ(attempt([&] { return QString::number(query.GetAsInteger(column)); }),
                  attempt([&] { return QString::number(query.GetAsInteger(name)); }));
        EXPECT_EQ(attempt([&] { return number(query.GetAsFloat(column)); }),
                  attempt([&] { return number(query.GetAsFloat(name)); }));
        EXPECT_EQ(attempt([&] { return number(query.GetAsDateTime(column)); }),
                  attempt([&] { return number(query.GetAsDateTime(name)); }));
        EXPECT_EQ(attempt([&] { return query.GetAsWideString(column); }),
                  attempt([&] { return query.GetAsWideString(name); }));
        EXPECT_EQ(attempt([&] { return query.GetWideMemo(column); }),
                  attempt([&] { return query.GetWideMemo(name); }));
        if (name == "m" || name == "wm") {
          EXPECT_EQ(attempt([&] { return bytes(query.CreateBlobStream(column, TBlobStreamMode::bmRead)); }),
                    attempt([&] { return bytes(query.CreateBlobStream(name, TBlobStreamMode::bmRead)); }));
        }
      }
      // The values themselves, so that both ways agreeing on nothing fails.
      if (query.GetAsInteger(columns[1]) % 3 == 0) {
        EXPECT_EQ(query.GetWideMemo(columns[5]), QString());
        EXPECT_EQ(query.GetAsWideString(columns[3]), QString());
      } else {
        EXPECT_EQ(query.GetWideMemo(columns[5]), QString::fromUtf8("\xe6\x97\xa5"));
        EXPECT_EQ(query.GetAsWideString(columns[3]), QString::fromUtf8("\xd0\x96"));
        EXPECT_EQ(query.GetAsFloat(columns[2]), 2.5);
      }
    }
    EXPECT_EQ(rows, 30);
    if (mode == 2) query.EndReadBatch();
    batch.reset();
    query.Close();
  }
}

// Columns kept for writes: one set of column objects writes rows into two
// tables whose columns stand in other orders, and into the first again
// after it was closed and opened (new engine fields), each row as the
// setters by name write its twin, read back value by value; a name the
// table lacks is refused by both ways alike.
TEST_F(LocalFront, ColumnsKeptForWritesFollowTheTableAndWriteAsTheSettersByName) {
  Exec("CREATE TABLE w1 (id AUTOINC, i INTEGER, fl FLOAT, b BOOLEAN, dt DATETIME, wv WIDEVARCHAR(10), wm WIDEMEMO, "
       "bl BLOB, PRIMARY KEY (id))");
  Exec("CREATE TABLE w2 (id AUTOINC, bl BLOB, wm WIDEMEMO, wv WIDEVARCHAR(10), dt DATETIME, b BOOLEAN, fl FLOAT, "
       "i INTEGER, PRIMARY KEY (id))");
  const TVelmDBColumn i{"i"}, fl{"fl"}, b{"b"}, dt{"dt"}, wv{"wv"}, wm{"wm"}, bl{"bl"}, nope{"nope"};
  struct Row {
    int32_t Integer;
    double Float;
    bool Boolean;
    TDateTime When;
    QString Text;
    QString Memo;
    QByteArray Bytes;
  };
  const auto writeBlob = [](TVelmDBTable& Table, std::unique_ptr<TStream> Stream, const QByteArray& Bytes) {
    ASSERT_TRUE(Stream);
    Stream->Write(Bytes.constData(), Bytes.size());
    (void)Table;
  };
  const auto write = [&](TVelmDBTable& Table, const Row& Values, bool ByColumn) {
    Table.Append();
    if (ByColumn) {
      Table.SetAsInteger(i, Values.Integer);
      Table.SetAsFloat(fl, Values.Float);
      Table.SetAsBoolean(b, Values.Boolean);
      Table.SetAsDateTime(dt, Values.When);
      Table.SetAsWideString(wv, Values.Text);
      Table.SetWideMemo(wm, Values.Memo);
      writeBlob(Table, Table.CreateBlobStream(bl, TBlobStreamMode::bmWrite), Values.Bytes);
      EXPECT_THROW(Table.SetAsInteger(nope, 1), EDatabaseError);
    } else {
      Table.SetAsInteger("i", Values.Integer);
      Table.SetAsFloat("fl", Values.Float);
      Table.SetAsBoolean("b", Values.Boolean);
      Table.SetAsDateTime("dt", Values.When);
      Table.SetAsWideString("wv", Values.Text);
      Table.SetWideMemo("wm", Values.Memo);
      writeBlob(Table, Table.CreateBlobStream("bl", TBlobStreamMode::bmWrite), Values.Bytes);
      EXPECT_THROW(Table.SetAsInteger("nope", 1), EDatabaseError);
    }
    EXPECT_TRUE(Table.Post());
  };
  const auto read = [](TVelmDBTable& Table, int32_t Id) {
    EXPECT_TRUE(Table.Locate("id", TVariant::FromInteger(Id)));
    std::unique_ptr<TStream> stream = Table.CreateBlobStream("bl", TBlobStreamMode::bmRead);
    const std::vector<uint8_t> bytes = stream ? stream->ReadAll() : std::vector<uint8_t>();
    return QStringList{QString::number(Table.GetAsInteger("i")), QString::number(Table.GetAsFloat("fl"), 'g', 17),
                       QString::number(Table.GetAsBoolean("b")), QString::number(Table.GetAsDateTime("dt"), 'g', 17),
                       Table.GetAsWideString("wv"), Table.GetWideMemo("wm"),
                       QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex())};
  };
  TVelmDBTable first(db_.get(), false, "w1"), second(db_.get(), false, "w2");
  ASSERT_TRUE(first.CreateLocalTable());
  ASSERT_TRUE(second.CreateLocalTable());
  first.SetActive(true);
  second.SetActive(true);
  const std::vector<std::pair<TVelmDBTable*, Row>> cases = {
      {&first, {7, 2.5, true, 45000.25, QStringLiteral("one"), QStringLiteral("memo \u65e5"), QByteArray("\x01\x02", 2)}},
      {&second, {-3, -0.125, false, 1.5, QStringLiteral("\u0416"), QString(), QByteArray("blob")}},
      {&first, {0, 1e300, false, 0, QString(), QStringLiteral("m"), QByteArray()}},
      {nullptr, {}},  // the first table closed and opened again
      {&first, {123456, 3.0, true, 2958465.5, QStringLiteral("again"), QStringLiteral("after"), QByteArray("x")}},
      {&second, {1, 0.5, true, 2.0, QStringLiteral("two"), QStringLiteral("w2"), QByteArray(300, 'z')}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(n);
    TVelmDBTable* table = cases[n].first;
    if (!table) {
      first.SetActive(false);
      first.SetActive(true);
      continue;
    }
    write(*table, cases[n].second, true);
    const auto byColumn = int32_t(table->GetLastAutoIncValue("id"));
    write(*table, cases[n].second, false);
    const auto byName = int32_t(table->GetLastAutoIncValue("id"));
    const QStringList written = read(*table, byColumn);
    EXPECT_EQ(written, read(*table, byName));
    EXPECT_EQ(written.at(0), QString::number(cases[n].second.Integer));
    EXPECT_EQ(written.at(4), cases[n].second.Text);
    EXPECT_EQ(written.at(5), cases[n].second.Memo);
    EXPECT_EQ(written.at(6), QString::fromLatin1(cases[n].second.Bytes.toHex()));
  }
  EXPECT_EQ(first.GetRecordCount(), 6);
  EXPECT_EQ(second.GetRecordCount(), 4);
}

TEST_F(LocalFront, InMemoryTableNeedsNoDatabase) {
  TVelmDBTable memory(nullptr, true, "scratch");
  EXPECT_EQ(memory.Kind(), dbkLocal);
  ASSERT_NE(memory.EngineTable(), nullptr);
  EXPECT_TRUE(memory.EngineTable()->InMemory());
  EXPECT_FALSE(memory.CreateLocalTable());
  memory.EngineTable()->FieldDefs().Add("Name", ftWideString, 20);
  memory.EngineTable()->FieldDefs().Add("Size", ftInteger);
  memory.EngineTable()->CreateTable();
  memory.SetActive(true);
  EXPECT_TRUE(memory.GetActive());
  for (int i = 0; i < 3; ++i) {
    memory.Append();
    memory.SetAsWideString("Name", QString::number(i));
    memory.SetAsInteger("Size", i * 10);
    memory.Post();
  }
  EXPECT_EQ(memory.GetRecordCount(), 3);
  ASSERT_TRUE(memory.Locate("Size", TVariant::FromInteger(20)));
  EXPECT_EQ(memory.GetAsWideString("Name"), QStringLiteral("2"));
  EXPECT_TRUE(memory.LocateAndDelete("Name", TVariant::FromWideString(u"0")));
  EXPECT_EQ(memory.GetRecordCount(), 2);
  memory.SetActive(false);
  EXPECT_FALSE(memory.GetActive());
  memory.EngineTable()->DeleteTable();

  // Neither database nor memory: nothing to work on.
  TVelmDBTable none(nullptr, false, "x");
  EXPECT_EQ(none.Kind(), dbkNone);
  EXPECT_FALSE(none.GetActive());
  EXPECT_FALSE(none.Locate("a", TVariant::FromInteger(1)));
  EXPECT_EQ(none.GetAsInteger("a"), 0);
  EXPECT_EQ(none.GetRecordCount(), 0);
}

TEST_F(LocalFront, QueryWithoutBackEndDoesNothing) {
  TVelmDB nothing("Nothing");
  for (TVelmDB* db : {static_cast<TVelmDB*>(nullptr), &nothing}) {
    TVelmDBQuery query(db);
    EXPECT_EQ(query.GetSQL(), nullptr);
    query.Open();
    query.ExecSQL();
    query.First();
    query.Next();
    query.Close();
    EXPECT_TRUE(query.GetEof());
    EXPECT_FALSE(query.GetActive());
    EXPECT_EQ(query.GetRecordCount(), 0);
    EXPECT_EQ(query.GetFieldCount(), 0);
    EXPECT_EQ(query.GetFields(), nullptr);
    EXPECT_EQ(query.GetAdvFieldDefs(), nullptr);
    EXPECT_EQ(query.GetAsInteger("x"), 0);
    EXPECT_EQ(query.GetWideMemo("x"), QString());
  }
}

// A column found once reads every row as the getters by name do:
// integers, Booleans, dates, unsigned values, wide strings and wide memos,
// NULLs, a name in another case and a column the result lacks.
TEST_F(LocalFront, AQueryColumnFoundOnceReadsEveryRowAsTheGettersByName) {
  Exec("CREATE TABLE t (id AUTOINC, n INTEGER, b BOOLEAN, d DATETIME, u UNSIGNEDINT32, w WIDEVARCHAR(20), "
      "m WIDEMEMO, PRIMARY KEY (id))");
  for (int k = 0; k < 40; ++k) {
    TVelmDBQuery insert(db_.get());
    if (k % 5 == 0) {
      insert.GetSQL()->Add("INSERT INTO t (n) VALUES (:n)");  // the rest NULL
    } else {
      insert.GetSQL()->Add("INSERT INTO t (n, b, d, u, w, m) VALUES (:n, :b, :d, :u, :w, :m)");
      insert.ParamByName("b").SetAsBoolean(k % 2 == 0);
      insert.ParamByName("d").SetAsDateTime(45000.5 + k);
      insert.ParamByName("u").SetAsLargeInt(4000000000LL + k);
      insert.ParamByName("w").SetAsWideString(u"w\u00e9rt " + std::u16string(size_t(k % 7), u'x'));
      insert.ParamByName("m").SetAsWideString(k % 3 ? u"memo \u65e5 " + std::u16string(size_t(k), u'm') : u"");
    }
    insert.ParamByName("n").SetAsInteger(k * 37 - 500);
    insert.ExecSQL();
  }
  TVelmDBQuery query(db_.get());
  query.GetSQL()->Add("SELECT id, n, b, d, u, w, m FROM t ORDER BY w, n");
  query.Open();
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
    EXPECT_THROW(missing.AsInteger(), EDatabaseError);
  }
  EXPECT_EQ(rows, 40);
  EXPECT_EQ(nulls, 8);
}

// A bulk load into a table with plain indexes: the keys left out from some
// row on and built at the end give every index the entries the row-by-row
// table has, in the same order (runs of equal keys, NULLs), also when the
// keys do not all fit the memory of one build (built over several readings
// of the records, or the rest one by one). Outside a transaction nothing is
// deferred; a deferral dropped before a rollback leaves later rows their
// keys.
TEST_F(LocalFront, IndexesBuiltAfterABulkLoadReadAsThoseThatGrewRowByRow) {
  const auto create = [this](const std::string& name) {
    Exec("CREATE TABLE " + name + " (id AUTOINC, A INTEGER, B VARCHAR(30), C INTEGER, D INTEGER, PRIMARY KEY pk (id))");
    Exec("CREATE INDEX ByA ON " + name + " (A)");
    Exec("CREATE INDEX ByB ON " + name + " (B NOCASE)");
    Exec("CREATE INDEX ByCB ON " + name + " (C, B)");
    auto table = std::make_unique<TVelmDBTable>(db_.get(), false, name);
    table->CreateLocalTable();
    table->SetActive(true);
    return table;
  };
  const auto add = [](TVelmDBTable& table, int i) {
    table.Append();
    table.SetAsInteger("A", i % 7 == 0 ? 3 : i % 5);
    if (i % 13 != 0) table.SetAsString("B", (i % 2 ? "name " : "Name ") + std::to_string(i % 50));
    table.SetAsInteger("C", i % 3);
    table.SetAsInteger("D", i);
    table.Post();
  };
  const auto read = [](TVelmDBTable& table, const char* index) {
    ruv::TRUVTable& engine = *table.EngineTable();
    engine.SetIndexName(index);
    std::vector<int> rows;
    for (engine.First(); !engine.Eof(); engine.Next()) rows.push_back(engine.FieldByName("D")->AsInteger());
    engine.SetIndexName("");
    return rows;
  };
  std::unique_ptr<TVelmDBTable> grown = create("GROWN");
  db_->StartTransaction();
  for (int i = 0; i < 2000; ++i) add(*grown, i);
  EXPECT_TRUE(db_->Commit());
  const size_t saved = ruv::TRUVBTreeIndex::SortedBuildLimit;
  // All keys at once; two readings; each index alone and one by one.
  const size_t limits[] = {saved, 60000, 3000};
  for (size_t limit : limits) {
    SCOPED_TRACE(limit);
    const std::string name = "LOADED" + std::to_string(limit);
    std::unique_ptr<TVelmDBTable> loaded = create(name);
    EXPECT_FALSE(loaded->DeferPlainIndexes());
    ruv::TRUVBTreeIndex::SortedBuildLimit = limit;
    db_->StartTransaction();
    for (int i = 0; i < 2000; ++i) {
      if (i == 300) {
        EXPECT_TRUE(loaded->DeferPlainIndexes());
      }
      add(*loaded, i);
    }
    loaded->BuildDeferredIndexes();
    EXPECT_TRUE(db_->Commit());
    ruv::TRUVBTreeIndex::SortedBuildLimit = saved;
    for (const char* index : {"pk", "ByA", "ByB", "ByCB"}) EXPECT_EQ(read(*loaded, index), read(*grown, index)) << index;
    // Rows after the build take their keys again.
    db_->StartTransaction();
    for (int i = 2000; i < 2050; ++i) {
      add(*loaded, i);
      add(*grown, i);
    }
    EXPECT_TRUE(db_->Commit());
    for (const char* index : {"pk", "ByA", "ByB", "ByCB"}) EXPECT_EQ(read(*loaded, index), read(*grown, index)) << index;
    db_->StartTransaction();
    for (int i = 2000; i < 2050; ++i) {
      ASSERT_TRUE(grown->LocateAndDelete("D", TVariant::FromInteger(i)));
    }
    EXPECT_TRUE(db_->Commit());
    loaded->SetActive(false);
  }
  // Dropped before a rollback: the rows of the next transaction have keys.
  std::unique_ptr<TVelmDBTable> dropped = create("DROPPED");
  db_->StartTransaction();
  EXPECT_TRUE(dropped->DeferPlainIndexes());
  for (int i = 0; i < 100; ++i) add(*dropped, i);
  dropped->DropIndexDeferral();
  db_->Rollback();
  db_->StartTransaction();
  for (int i = 0; i < 2000; ++i) add(*dropped, i);
  EXPECT_TRUE(db_->Commit());
  for (const char* index : {"pk", "ByA", "ByB", "ByCB"}) {
    EXPECT_EQ(read(*dropped, index), read(*grown, index)) << index;
  }
}

TEST_F(LocalFront, IntegerRowsAppendedTogetherAreTheRowsPostedOneByOne) {
  const auto create = [this](const std::string& name) {
    Exec("CREATE TABLE " + name + " (id AUTOINC, A INTEGER, C INTEGER, D INTEGER, PRIMARY KEY pk (id))");
    Exec("CREATE INDEX ByA ON " + name + " (A)");
    Exec("CREATE INDEX ByCA ON " + name + " (C, A)");
    Exec("CREATE UNIQUE INDEX ByD ON " + name + " (D)");
    auto table = std::make_unique<TVelmDBTable>(db_.get(), false, name);
    table->CreateLocalTable();
    table->SetActive(true);
    return table;
  };
  const std::vector<std::string> columns = {"A", "C", "D"};
  const auto values = [](int first, int count) {
    std::vector<int32_t> rows;
    for (int i = first; i < first + count; ++i) rows.insert(rows.end(), {i % 7 - 3, i % 4, i});
    return rows;
  };
  // Every row in natural order and through each index, all columns.
  const auto read = [](TVelmDBTable& table) {
    ruv::TRUVTable& engine = *table.EngineTable();
    std::vector<std::string> lines;
    for (const char* index : {"", "pk", "ByA", "ByCA", "ByD"}) {
      engine.SetIndexName(index);
      lines.push_back(std::string("index ") + index);
      for (engine.First(); !engine.Eof(); engine.Next()) {
        std::string line;
        for (const char* column : {"id", "A", "C", "D"})
          line += std::to_string(engine.FieldByName(column)->AsInteger()) + "|";
        lines.push_back(line);
      }
    }
    engine.SetIndexName("");
    return lines;
  };
  std::unique_ptr<TVelmDBTable> posted = create("POSTED");
  db_->StartTransaction();
  for (int i = 0; i < 1500; ++i) {
    posted->Append();
    for (size_t k = 0; k < columns.size(); ++k) posted->SetAsInteger(columns[k], values(i, 1)[k]);
    posted->Post();
  }
  EXPECT_TRUE(db_->Commit());
  const std::vector<std::string> expected = read(*posted);
  // With their keys, with the plain keys deferred, and outside a
  // transaction (posted one by one there).
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    std::unique_ptr<TVelmDBTable> appended = create("APPENDED" + std::to_string(way));
    if (way < 2) db_->StartTransaction();
    if (way == 1) {
      EXPECT_TRUE(appended->DeferPlainIndexes());
    }
    appended->AppendIntegerRows(columns, values(0, 700));
    appended->AppendIntegerRows(columns, values(700, 800));
    if (way == 1) appended->BuildDeferredIndexes();
    if (way < 2) {
      EXPECT_TRUE(db_->Commit());
    }
    EXPECT_EQ(read(*appended), expected);
    EXPECT_EQ(appended->GetLastAutoIncValue("id"), 1500);
  }
  // A refused row or a failed write: the transaction takes the rows back
  // and the table reads as before.
  std::unique_ptr<TVelmDBTable> refused = create("REFUSED");
  db_->StartTransaction();
  refused->AppendIntegerRows(columns, values(0, 1500));
  EXPECT_TRUE(db_->Commit());
  db_->StartTransaction();
  EXPECT_THROW(refused->AppendIntegerRows(columns, values(1400, 200)), ruv::ERUVException);
  db_->Rollback();
  EXPECT_EQ(read(*refused), expected);
  int writes = 0;
  db_->WriteFailureHook = [&writes](const std::string& operation) {
    return operation != "Post REFUSED" || ++writes < 100;
  };
  db_->StartTransaction();
  EXPECT_THROW(refused->AppendIntegerRows(columns, values(1500, 200)), ruv::ERUVException);
  db_->WriteFailureHook = nullptr;
  EXPECT_EQ(refused->GetRecordCount(), 1500);
  db_->Rollback();
  EXPECT_EQ(read(*refused), expected);
}

}  // namespace

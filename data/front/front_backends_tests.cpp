// One data-front suite on both back ends: a new ".zt3" file of the engine
// (instance Local) and the test MariaDB server (instance MySQL, see
// mariadb_test_environment.h), on tables made from the schema's description.
// Every test runs the same calls on both and expects the same answers
// wherever the two back ends are meant to agree: found or not found, what
// LocateAndDelete answers, counts, Boolean reads, wide and 8-bit text, the
// 32 bits of an unsigned column, dates before 1900 and the zero date, BLOBs
// holding zero bytes written through the one stream sequence.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "data/schema/schema_test_tables.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "base/datetime/datetime.h"

namespace {

// The parameter of the suite. Tests read it through GetParam() only where the back ends differ in
// set-up or in how they report a failure.
enum class BackEnd { Local, MySQL };

using mariadb_test::Server;

// Written as UTF-8 escapes, so the value does not depend on the encoding of the source file.
const QString kRussian = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80");
// Mixes characters of two, three and four UTF-8 bytes; the last kind takes a surrogate pair in a
// QString. The quotes and the backslash would damage an SQL statement that took the value in
// unescaped.
const QString kMixed = QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac \xce\xb1\xce\xb2\xce\xb3 \xf0\x9f\x98\x80 'q' \"d\" \\ end");
// The top bit is set, so a path that went through a signed 32-bit integer would show -2147483643
// instead.
constexpr uint32_t kHighLongWord = 2147483653u;  // 2^31 + 5

// Gives each test its own database object and freshly made tables. Tests obtain tables through
// Table(), and the fixture owns them until TearDown.
class FrontOnBothBackEnds : public ::testing::TestWithParam<BackEnd> {
 protected:
  void SetUp() override {
    db_ = std::make_unique<TVelmDB>("Zentv");
    if (GetParam() == BackEnd::MySQL) {
      REQUIRE_MARIADB_SERVER();
      // The helper answers with a text, and an empty one means success. A failed ASSERT here keeps
      // the test body from running.
      ASSERT_EQ(schema_test::CreateServerTables({"EmailList", "EmailBody", "TaskEvents"}), "");
      mariadb_test::ConnectAsTestUser(*db_);
      ASSERT_TRUE(db_->GetConnected()) << db_->MySQLClient()->ErrorText();
      // The server branch ends here, so engineStarted_ stays false and TearDown leaves the engine
      // alone.
      return;
    }
    ruv::StartDatabaseEngine();
    // Set right after the start and before the tables are made, so TearDown stops the engine even
    // when creating them fails.
    engineStarted_ = true;
    schema_test::CreateLocalTables(*db_, folder_.File("front.zt3"), {"EmailList", "EmailBody", "TaskEvents"});
  }
  // The order matters: the tables hold a plain pointer to the database object, so they go first,
  // and the database goes before the engine it may be using is stopped.
  void TearDown() override {
    tables_.clear();
    db_.reset();
    if (engineStarted_) ruv::StopDatabaseEngine();
  }

  // A table object opened the way the data module opens its tables.
  TVelmDBTable& Table(const std::string& name) {
    tables_.push_back(std::make_unique<TVelmDBTable>(db_.get(), false, name));
    TVelmDBTable& table = *tables_.back();
    // The local table is created and then activated explicitly. For the server, reading the
    // structure is enough to make GetActive() true, which the check after both branches confirms.
    if (GetParam() == BackEnd::Local) {
      EXPECT_TRUE(table.CreateLocalTable());
      table.SetActive(true);
    } else {
      EXPECT_TRUE(table.ReadServerStructure()) << db_->LastError;
    }
    EXPECT_TRUE(table.GetActive());
    return table;
  }

  // Declared first and so destroyed last, after TearDown has already released the database whose
  // file lies in it.
  ruv::testsupport::ScratchFolder folder_;
  std::unique_ptr<TVelmDB> db_;
  std::vector<std::unique_ptr<TVelmDBTable>> tables_;
  bool engineStarted_ = false;
};

// Supplies the last part of the test name, as in
// Local/FrontOnBothBackEnds.BlobsGoThroughTheOneStreamSequence/Engine.
std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info) {
  return info.param == BackEnd::Local ? "Engine" : "Server";
}

TDateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return EncodeDateTime({year, month, day}, {hour, minute, second, 0});
}

TEST_P(FrontOnBothBackEnds, AppendPostLocateEditAndDelete) {
  TVelmDBTable& list = Table("EmailList");
  EXPECT_EQ(list.GetRecordCount(), 0);
  const std::vector<QString> subjects = {kRussian, kMixed, QStringLiteral("plain")};
  for (size_t i = 0; i < subjects.size(); ++i) {
    list.Append();
    list.SetAsInteger("FolderId", 7);
    list.SetAsWideString("Subject", subjects[i]);
    // The sizes become -1, 0 and 1, which covers a negative and a zero value and gives each row a
    // number it can be found by.
    list.SetAsInteger("EmailSize", int32_t(i) - 1);
    list.SetAsBoolean("HasRead", i == 1);
    EXPECT_TRUE(list.Post());
  }
  EXPECT_EQ(list.GetRecordCount(), 3);
  // The last id the table made is the id of the row just posted.
  ASSERT_TRUE(list.Locate("Subject", TVariant::FromWideString(u"plain")));
  // "plain" was posted last, so its id must be the last one handed out. The comparison needs the
  // Locate before it, which makes that row current.
  EXPECT_EQ(list.GetLastAutoIncValue("id"), list.GetAsInteger("id"));

  for (size_t i = 0; i < subjects.size(); ++i) {
    SCOPED_TRACE(subjects[i].toStdString());
    // Locating by the full text tests the search as well as storage: the Cyrillic and mixed
    // subjects must survive as search values too.
    ASSERT_TRUE(list.Locate("Subject", TVariant::FromWideString(subjects[i].toStdU16String())));
    EXPECT_EQ(list.GetAsWideString("Subject"), subjects[i]);
    EXPECT_EQ(list.GetAsInteger("EmailSize"), int32_t(i) - 1);
    EXPECT_EQ(list.GetAsBoolean("HasRead"), i == 1);
    EXPECT_EQ(list.GetAsInteger("FolderId"), 7);
  }
  EXPECT_FALSE(list.Locate("Subject", TVariant::FromWideString(u"nowhere")));
  EXPECT_FALSE(list.Locate("EmailSize", TVariant::FromInteger(55)));

  // Locate, Edit, setters, Post changes that row only.
  ASSERT_TRUE(list.Locate("EmailSize", TVariant::FromInteger(0)));
  list.Edit();
  list.SetAsInteger("EmailSize", 99);
  list.SetAsWideString("Subject", QStringLiteral("edited"));
  EXPECT_TRUE(list.Post());
  EXPECT_FALSE(list.Locate("Subject", TVariant::FromWideString(kMixed.toStdU16String())));
  ASSERT_TRUE(list.Locate("EmailSize", TVariant::FromInteger(99)));
  EXPECT_EQ(list.GetAsWideString("Subject"), QStringLiteral("edited"));
  ASSERT_TRUE(list.Locate("Subject", TVariant::FromWideString(kRussian.toStdU16String())));
  EXPECT_EQ(list.GetAsInteger("EmailSize"), -1);
  EXPECT_EQ(list.GetRecordCount(), 3);

  EXPECT_TRUE(list.LocateAndDelete("Subject", TVariant::FromWideString(u"edited")));
  // The second call finds nothing to delete and answers false, so the result tells whether a row
  // was there.
  EXPECT_FALSE(list.LocateAndDelete("Subject", TVariant::FromWideString(u"edited")));
  EXPECT_FALSE(list.Locate("EmailSize", TVariant::FromInteger(99)));
  EXPECT_EQ(list.GetRecordCount(), 2);
}

TEST_P(FrontOnBothBackEnds, EveryGetterAndSetterKeepsEdgeValues) {
  TVelmDBTable& tasks = Table("TaskEvents");
  const TDateTime early = Date(1850, 3, 4, 12, 30, 15);
  const TDateTime late = Date(2031, 12, 31, 23, 59, 58);
  tasks.Append();
  tasks.SetAsWideString("EventID", QStringLiteral("edge"));
  tasks.SetAsWideString("Subject", kMixed);
  // In Windows-1252 E9 is an accented e and 80 is the euro sign. The 8-bit getter must return the
  // same bytes, and the wide getter the characters U+00E9 and U+20AC.
  tasks.SetAsString("Contact", "caf\xe9 \x80 na\xefve");  // Windows-1252
  tasks.SetAsDateTime("StartDate", early);
  // Zero is a value of its own here and must read back as exactly 0.
  tasks.SetAsDateTime("DueDate", 0);
  tasks.SetAsDateTime("ReminderDate", late);
  tasks.SetAsBoolean("Private", true);
  tasks.SetAsBoolean("Done", false);
  // 0.125 and -1234567.5 are exact in binary, so the checks below can compare with plain equality.
  tasks.SetAsFloat("PercentComplete", 0.125);
  tasks.SetAsFloat("BackColor", -1234567.5);
  tasks.SetAsInteger("FontColor", INT32_MIN);
  tasks.SetAsInteger("FontSize", INT32_MAX);
  // 2^32 + 17 does not fit the column's 32 bits; the part above them is lost and 17 is read back.
  tasks.SetAsLargeInt("IconIndex", (int64_t(1) << 32) + 17);  // the low 32 bits
  tasks.SetWideMemo("Notes", kRussian + QStringLiteral("\n") + kMixed);
  tasks.SetWideMemo("Attachments", QString());
  EXPECT_TRUE(tasks.Post());

  ASSERT_TRUE(tasks.Locate("EventID", TVariant::FromWideString(u"edge")));
  EXPECT_EQ(tasks.GetAsWideString("Subject"), kMixed);
  EXPECT_EQ(tasks.GetAsString("Contact"), "caf\xe9 \x80 na\xefve");
  EXPECT_EQ(tasks.GetAsWideString("Contact"), QString::fromUtf8("caf\xc3\xa9 \xe2\x82\xac na\xc3\xafve"));
  EXPECT_EQ(tasks.GetAsDateTime("StartDate"), early);
  EXPECT_EQ(tasks.GetAsDateTime("DueDate"), 0);
  EXPECT_EQ(tasks.GetAsDateTime("ReminderDate"), late);
  EXPECT_TRUE(tasks.GetAsBoolean("Private"));
  EXPECT_FALSE(tasks.GetAsBoolean("Done"));
  // A column that was not set reads as false here, and as an empty string for Priority below,
  // without an error.
  EXPECT_FALSE(tasks.GetAsBoolean("Reminder"));  // never set
  EXPECT_EQ(tasks.GetAsFloat("PercentComplete"), 0.125);
  EXPECT_EQ(tasks.GetAsFloat("BackColor"), -1234567.5);
  EXPECT_EQ(tasks.GetAsInteger("FontColor"), INT32_MIN);
  EXPECT_EQ(tasks.GetAsInteger("FontSize"), INT32_MAX);
  EXPECT_EQ(tasks.GetAsInteger("IconIndex"), 17);
  EXPECT_EQ(tasks.GetWideMemo("Notes"), kRussian + QStringLiteral("\n") + kMixed);
  EXPECT_EQ(tasks.GetWideMemo("Attachments"), QString());
  EXPECT_EQ(tasks.GetAsWideString("Priority"), QString());  // never set

  // The dates search as they read.
  EXPECT_TRUE(tasks.Locate("ReminderDate", TVariant::FromDate(late)));
  EXPECT_TRUE(tasks.Locate("StartDate", TVariant::FromDate(Date(1850, 3, 4, 12, 30, 15))));
  EXPECT_TRUE(tasks.Locate("StartDate", TVariant::FromDate(early)));
  // One day off must not match, so a search on a date before 1900 really compares the value.
  EXPECT_FALSE(tasks.Locate("StartDate", TVariant::FromDate(early + 1)));

  // The long-word pair keeps all 32 bits of the unsigned column.
  TVelmDBTable& list = Table("EmailList");
  // The masks are a value just above the signed range, all bits set, none set, and the lowest bit
  // alone. Each row carries its mask as text in MsgId, so it can be found without searching the
  // unsigned column itself.
  for (const uint32_t mask : {kHighLongWord, 0xFFFFFFFFu, 0u, 1u}) {
    SCOPED_TRACE(mask);
    list.Append();
    list.SetAsLongWord("HasReadMU", mask);
    list.SetAsWideString("MsgId", QString::number(mask));
    EXPECT_TRUE(list.Post());
    ASSERT_TRUE(list.Locate("MsgId", TVariant::FromWideString(QString::number(mask).toStdU16String())));
    EXPECT_EQ(list.GetAsLongWord("HasReadMU"), mask);
  }
  // An edit through the pair keeps them too.
  ASSERT_TRUE(list.Locate("MsgId", TVariant::FromWideString(u"1")));
  list.Edit();
  // The new value is 2147483655, again above the signed range, while MsgId keeps the text "1" and
  // still finds the row.
  list.SetAsLongWord("HasReadMU", kHighLongWord + 2);
  EXPECT_TRUE(list.Post());
  ASSERT_TRUE(list.Locate("MsgId", TVariant::FromWideString(u"1")));
  EXPECT_EQ(list.GetAsLongWord("HasReadMU"), kHighLongWord + 2);
}

TEST_P(FrontOnBothBackEnds, BlobsGoThroughTheOneStreamSequence) {
  TVelmDBTable& bodies = Table("EmailBody");
  // The length of 10 is given explicitly, because a string built from the bare literal would end
  // at its first byte, a zero.
  const std::string bytes("\x00\x01\x00\xff\x00zero\x00", 10);
  // Works only on a row in Append or Edit state, and the content reaches the table with the
  // following Post. StoreBlobStream gets a plain pointer; the stream stays owned here and is
  // released after it has been stored.
  auto write = [&](const std::string& content) {
    std::unique_ptr<TStream> stream = bodies.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
    stream->Write(content.data(), int64_t(content.size()));
    bodies.StoreBlobStream("Body", stream.get());
    stream.reset();
  };
  // Reads the BLOB of the current row, so a Locate must come first. The stream is a temporary that
  // ends with the statement, after its bytes have been copied into the vector.
  auto read = [&] {
    const std::vector<uint8_t> got = bodies.CreateBlobStream("Body", TBlobStreamMode::bmRead)->ReadAll();
    return std::string(got.begin(), got.end());
  };
  bodies.Append();
  bodies.SetAsWideString("MsgId", QStringLiteral("one"));
  write(bytes);
  bodies.SetWideMemo("SentFrom", kMixed);
  EXPECT_TRUE(bodies.Post());
  // Body is not written for this row. Reading it right after the row with content shows that an
  // unset BLOB is empty and that nothing of the previous row lingers.
  bodies.Append();
  bodies.SetAsWideString("MsgId", QStringLiteral("empty"));
  EXPECT_TRUE(bodies.Post());

  ASSERT_TRUE(bodies.Locate("MsgId", TVariant::FromWideString(u"one")));
  EXPECT_EQ(read(), bytes);
  EXPECT_EQ(bodies.GetWideMemo("SentFrom"), kMixed);
  ASSERT_TRUE(bodies.Locate("MsgId", TVariant::FromWideString(u"empty")));
  EXPECT_EQ(read(), "");

  // Replacing the BLOB of an existing row.
  ASSERT_TRUE(bodies.Locate("MsgId", TVariant::FromWideString(u"one")));
  bodies.Edit();
  // The new content is 1004 bytes against 10 before and starts with a long run of zeros, so
  // neither the old length nor a zero byte may cut it short.
  write(std::string(1000, '\0') + "tail");
  EXPECT_TRUE(bodies.Post());
  ASSERT_TRUE(bodies.Locate("MsgId", TVariant::FromWideString(u"one")));
  EXPECT_EQ(read(), std::string(1000, '\0') + "tail");
}

TEST_P(FrontOnBothBackEnds, QueriesWalkRowsAndChangeThem) {
  TVelmDBTable& list = Table("EmailList");
  for (int i = 0; i < 5; ++i) {
    list.Append();
    // Rows 0, 2 and 4 go to folder 0, rows 1 and 3 to folder 1. The counts expected below rest on
    // this split.
    list.SetAsInteger("FolderId", i % 2);
    list.SetAsInteger("EmailSize", i);
    list.SetAsWideString("Subject", i == 3 ? kRussian : QString::number(i));
    list.SetAsBoolean("HasRead", i >= 3);
    list.SetAsLongWord("HasReadMU", kHighLongWord + uint32_t(i));
    list.SetAsDateTime("CreationDate", Date(1890 + i, 1, 2, 3, 4, 5));
    EXPECT_TRUE(list.Post());
  }
  // The quote characters around a column name differ between the back ends, so the statement asks
  // the database object for them.
  const std::string q = db_->OpenQuote(), e = db_->CloseQuote();
  TVelmDBQuery query(db_.get());
  query.GetSQL()->Add("SELECT EmailSize, Subject, HasRead, HasReadMU, CreationDate FROM EmailList WHERE " + q +
                      "FolderId" + e + " = :folder ORDER BY EmailSize");
  query.ParamByName("folder").SetAsInteger(1);
  query.Open();
  EXPECT_EQ(query.GetRecordCount(), 2);
  EXPECT_EQ(query.GetFieldCount(), 5);
  EXPECT_EQ(query.GetFieldName(1), "Subject");
  std::vector<int> sizes;
  // EmailSize equals the number the row was built from, so the other expected values are worked
  // out from it. Row 3 brings the Russian subject, a true HasRead and the year 1893.
  for (query.First(); !query.GetEof(); query.Next()) {
    const int size = query.GetAsInteger("EmailSize");
    sizes.push_back(size);
    EXPECT_EQ(query.GetAsWideString("Subject"), size == 3 ? kRussian : QString::number(size));
    EXPECT_EQ(query.GetAsBoolean("HasRead"), size >= 3);
    EXPECT_EQ(query.GetAsLongWord("HasReadMU"), kHighLongWord + uint32_t(size));
    EXPECT_EQ(query.GetAsDateTime("CreationDate"), Date(1890 + size, 1, 2, 3, 4, 5));
  }
  // Checks the order as well as the set of rows, which the per-row checks in the loop would not
  // notice.
  EXPECT_EQ(sizes, (std::vector<int>{1, 3}));
  query.Close();

  // SQL text is UTF-8: a literal keeps every character.
  TVelmDBQuery insert(db_.get());
  const QString literal = QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac \xce\xb1\xce\xb2\xce\xb3 \xf0\x9f\x98\x80 ") + kRussian;
  // The text goes straight into the statement. That works because it has no apostrophe; kMixed,
  // with its quotes, could not be used this way.
  insert.GetSQL()->Add("INSERT INTO EmailList (FolderId, Subject) VALUES (9, '" + literal.toStdString() + "')");
  insert.ExecSQL();
  ASSERT_TRUE(list.Locate("FolderId", TVariant::FromInteger(9)));
  EXPECT_EQ(list.GetAsWideString("Subject"), literal);

  TVelmDBQuery update(db_.get());
  // -1 stands for a query that has not been executed yet, as distinct from one that changed 0
  // rows.
  EXPECT_EQ(update.GetRowsAffected(), -1);
  update.GetSQL()->Add("UPDATE EmailList SET EmailSize = EmailSize + 10 WHERE FolderId = :folder");
  update.ParamByName("folder").SetAsInteger(0);
  // The sizes 0, 2 and 4 of folder 0 become 10, 12 and 14. The delete below then takes exactly
  // these three.
  update.ExecSQL();
  EXPECT_EQ(update.GetRowsAffected(), 3);
  TVelmDBQuery remove(db_.get());
  remove.GetSQL()->Add("DELETE FROM EmailList WHERE EmailSize >= 10");
  remove.ExecSQL();
  EXPECT_EQ(remove.GetRowsAffected(), 3);
  // Of six rows, five from the loop and one from the INSERT, three remain: sizes 1 and 3, and the
  // row of folder 9.
  EXPECT_EQ(list.GetRecordCount(), 3);
}

// How many rows of EmailList a reader outside this handle sees: the server's
// own client, or locally a second engine database component on the file
// (both see committed rows only).
int64_t CommittedRows(TVelmDB& db, BackEnd backEnd) {
  if (backEnd == BackEnd::MySQL) return std::stoll(Server().Value("SELECT COUNT(*) FROM EmailList"));
  TVelmDBQuery query(&db);
  query.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailList");
  query.Open();
  // COUNT(*) gives a single row, and Open leaves it current, so no First is needed.
  return query.GetAsInteger("n");
}

TEST_P(FrontOnBothBackEnds, TransactionsNestAndOnlyTheOutermostEnds) {
  TVelmDBTable& list = Table("EmailList");
  // Returns the answer of Post, so the caller can stop the test at the line where adding failed.
  const auto add = [&](const char* subject) {
    list.Append();
    list.SetAsWideString("Subject", QString::fromLatin1(subject));
    return list.Post();
  };
  // A commit or rollback without a start does nothing.
  EXPECT_TRUE(db_->Commit());
  db_->Rollback();
  EXPECT_EQ(db_->TransactionDepth(), 0);

  // Nested starts and commits: the inner commit writes nothing, the outer
  // rollback undoes both rows.
  db_->StartTransaction();
  ASSERT_TRUE(add("outer"));
  db_->StartTransaction();
  ASSERT_TRUE(add("inner"));
  EXPECT_TRUE(db_->Commit());
  // The inner commit only lowers the depth from 2 to 1. The transaction is still open, which is
  // why the rollback that follows can remove both rows.
  EXPECT_EQ(db_->TransactionDepth(), 1);
  // The transaction's own rows are found inside it (the server's locate
  // then reads on the main connection).
  EXPECT_TRUE(list.Locate("Subject", TVariant::FromWideString(u"inner")));
  db_->Rollback();
  EXPECT_EQ(list.GetRecordCount(), 0);
  EXPECT_FALSE(list.Locate("Subject", TVariant::FromWideString(u"inner")));

  // Nested pairs commit once, at the outermost commit.
  db_->StartTransaction();
  db_->StartTransaction();
  ASSERT_TRUE(add("a"));
  EXPECT_TRUE(db_->Commit());
  // The check runs while the outer transaction is open, and for the server only: its own client
  // must not see row "a" yet. Both back ends are counted after the outermost commit.
  if (GetParam() == BackEnd::MySQL) { EXPECT_EQ(CommittedRows(*db_, GetParam()), 0); }
  ASSERT_TRUE(add("b"));
  EXPECT_TRUE(db_->Commit());
  EXPECT_EQ(db_->TransactionDepth(), 0);
  EXPECT_EQ(CommittedRows(*db_, GetParam()), 2);

  // An inner rollback makes the outermost commit roll back.
  db_->StartTransaction();
  ASSERT_TRUE(add("c"));
  db_->StartTransaction();
  db_->Rollback();
  // Commit answers false because the inner level was rolled back. Row "c" is discarded, and the
  // count stays at the two rows committed earlier.
  EXPECT_FALSE(db_->Commit());
  EXPECT_EQ(CommittedRows(*db_, GetParam()), 2);
}

TEST_P(FrontOnBothBackEnds, ARollbackAfterAFailedPostLeavesTheTableAsBefore) {
  TVelmDBTable& list = Table("EmailList");
  list.Append();
  list.SetAsWideString("Subject", QStringLiteral("before"));
  ASSERT_TRUE(list.Post());

  // The counter starts after "before" has been posted, so that row is not among the counted
  // writes.
  int posts = 0;
  db_->WriteFailureHook = [&](const std::string& operation) {
    EXPECT_EQ(operation, "Post EmailList");
    // True lets the write go on. The calls count 1, 2 and 3, so the edit and the first added row
    // pass and the third post is made to fail.
    return ++posts < 3;
  };
  db_->StartTransaction();
  ASSERT_TRUE(list.Locate("Subject", TVariant::FromWideString(u"before")));
  list.Edit();
  list.SetAsWideString("Subject", QStringLiteral("changed"));
  EXPECT_TRUE(list.Post());
  list.Append();
  list.SetAsWideString("Subject", QStringLiteral("added"));
  EXPECT_TRUE(list.Post());
  list.Append();
  list.SetAsWideString("Subject", QStringLiteral("refused"));
  // The same failure is reported in two ways: the server path answers false and leaves the reason
  // in LastError, while the engine path throws. Code that calls Post has to cope with both.
  if (GetParam() == BackEnd::MySQL) {
    EXPECT_FALSE(list.Post());
    EXPECT_NE(db_->LastError.find("injected"), std::string::npos);
  } else {
    EXPECT_THROW(list.Post(), ruv::ERUVException);
  }
  db_->Rollback();
  // The hook refers to the local counter, while db_ lives on until TearDown, so it is removed
  // before the test body ends.
  db_->WriteFailureHook = nullptr;
  // Only the row from before the transaction is left, under its old subject: the rollback undoes
  // the two posts that had succeeded, the edit included.
  EXPECT_EQ(CommittedRows(*db_, GetParam()), 1);
  EXPECT_TRUE(list.Locate("Subject", TVariant::FromWideString(u"before")));
  EXPECT_FALSE(list.Locate("Subject", TVariant::FromWideString(u"changed")));
  EXPECT_FALSE(list.Locate("Subject", TVariant::FromWideString(u"added")));
}

INSTANTIATE_TEST_SUITE_P(Local, FrontOnBothBackEnds, ::testing::Values(BackEnd::Local), BackEndName);
INSTANTIATE_TEST_SUITE_P(MySQL, FrontOnBothBackEnds, ::testing::Values(BackEnd::MySQL), BackEndName);

}  // namespace

// The suite has its own main so that the helper controls the run as a whole; its result becomes
// the exit code of the process.
int main(int argc, char** argv) { return mariadb_test::RunTestsWithMariaDbServer(argc, argv); }

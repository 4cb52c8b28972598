// The data front against a real MariaDB server (one per test program, see
// mariadb_test_server.h): the text functions agree with the server, and the
// client keeps text, binary values and refused statements as they are.
#include <gtest/gtest.h>

#include <memory>

#include "data/front/mariadb_test_environment.h"
#include "data/front/mysql_client.h"
#include "data/front/mysql_text.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_field.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime_format.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/test_certificates.h"
#include "testing/support/outside_reference.h"

namespace {

using mariadb_test::Server;

// A handle connected to the test server as the test user.
std::unique_ptr<TVelmDB> Connected() {
  auto db = std::make_unique<TVelmDB>("Zentv");
  // Returns the handle whether or not the connection came up, so tests check GetConnected or their
  // first result. It also reads the server's port, hence REQUIRE_MARIADB_SERVER comes before it.
  mariadb_test::ConnectAsTestUser(*db);
  return db;
}

// Upper case, as the server's HEX() writes it, so the two can be compared as text. The loop takes
// unsigned char because a negative char would index before the table: 0xD0 gives 13 and 0, "D0".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char byte : bytes) {
    hex += digits[byte >> 4];
    hex += digits[byte & 15];
  }
  return hex;
}

}  // namespace

// Checks the text functions in both directions: formatted dates are read by the server, texts are
// parsed on both sides, and blob literals are turned back into bytes by HEX().
TEST(MySQLServer, TextFunctionsAgreeWithTheServer) {
  REQUIRE_MARIADB_SERVER();
  for (const TDateTime value : {EncodeDateTime({2008, 2, 1}, {13, 45, 10, 0}), EncodeDateTime({1001, 12, 31}, {0, 0, 1, 0}),
                                EncodeDateTime({9999, 1, 2}, {23, 59, 59, 0})}) {
    const std::string text = FormatMySQLDateTime(value);
    // The server parses the text and writes it again; getting the same text back shows it was
    // understood field by field, including the 24-hour clock.
    EXPECT_EQ(Server().Value("SELECT DATE_FORMAT('" + text + "', '%Y-%m-%d %H:%i:%s')"), text);
  }
  struct Case {
    std::string text;
    std::string cast;  // the server expression the parse must agree with
  };
  for (const Case& c : {Case{"2008-02-01 13:45:10", "CAST('2008-02-01 13:45:10' AS DATETIME)"},
                        Case{"2008-02-01", "CAST('2008-02-01' AS DATETIME)"},
                        Case{"13:45:10", "CAST('13:45:10' AS TIME)"},
                        Case{"0000-00-00 00:00:00", "CAST('0000-00-00 00:00:00' AS DATETIME)"},
                        Case{"1:2", "CAST('1:2x' AS DATETIME)"},
                        Case{"2008-13-45 99:99:99", "CAST('2008-13-45 99:99:99' AS DATETIME)"}}) {
    SCOPED_TRACE(c.text);
    // The command-line client prints an SQL NULL as the word NULL, which the next test relies on.
    const std::string fromServer = Server().Value("SELECT " + c.cast);
    const TDateTime parsed = ParseMySQLDateTime(c.text);
    // rfind with position 0 matches only at the start, so it is a prefix test for the zero date.
    if (fromServer == "NULL" || fromServer.rfind("0000-00-00", 0) == 0) {
      EXPECT_EQ(parsed, 0);  // what the server cannot read (or reads as zero) is nothing here
    } else if (fromServer.size() == 8) {
      // Eight characters are a bare time such as 13:45:10. The formatted value has a date in
      // front, "YYYY-MM-DD " with 11 characters, which substr skips, so only the time is compared.
      EXPECT_EQ(FormatMySQLDateTime(parsed).substr(11), fromServer);
    } else {
      // A date without a time comes back from the cast as 2008-02-01 00:00:00, so the parser has
      // to give midnight as well.
      EXPECT_EQ(FormatMySQLDateTime(parsed), fromServer);
    }
  }
  // The lengths are given because a string made from the bare literal would end at its first zero
  // byte.
  for (const std::string& bytes : {std::string("\x00\xab", 2), std::string("\x00\x00\xff", 3), std::string("A")}) {
    TvelmDBField field;
    field.SetValue(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(Server().Value("SELECT HEX(" + FormatMySQLBlobLiteral(field) + ")"), Hex(bytes));
  }
  // A field without a value must become an empty literal rather than NULL, for which the client
  // would print the word NULL.
  TvelmDBField none;
  EXPECT_EQ(Server().Value("SELECT HEX(" + FormatMySQLBlobLiteral(none) + ")"), "");
}

TEST(MySQLServer, ClientKeepsTextAndBytesAndReportsRefusals) {
  REQUIRE_MARIADB_SERVER();
  std::unique_ptr<TVelmDB> db = Connected();
  ASSERT_TRUE(db->GetConnected()) << db->MySQLClient()->ErrorText();
  TMySQLClient& client = *db->MySQLClient();
  ASSERT_TRUE(client.Execute("CREATE TABLE `odd ``name` (id INT AUTO_INCREMENT PRIMARY KEY, t TEXT, b LONGBLOB)"));
  // Each value strains the escaping in its own way: quotes, backslashes, a line break, text that
  // looks like the end of the statement, and two- and four-byte UTF-8 characters.
  const std::vector<std::string> values = {"it's", "say \"hi\"", "back\\slash", "\\\"", "two\nlines",
                                           "x'; DROP TABLE t;--", "\xd0\x9f\xd1\x80\xd0\xb8", "\xf0\x9f\x98\x80"};
  for (const std::string& value : values) {
    ASSERT_TRUE(client.Execute("INSERT INTO " + QuoteMySQLIdentifier("odd `name") + " SET t = " + client.Quote(value)))
        << client.ErrorText();
    // Read back by the command-line client on its own connection, so Quote and the client under
    // test do not vouch for themselves. HEX keeps batch mode from escaping line breaks and
    // backslashes in the output.
    EXPECT_EQ(Server().Value("SELECT HEX(t) FROM `odd ``name` WHERE id = " + std::to_string(client.LastInsertId())),
              Hex(value));
  }
  const std::string binary("\x00\x01\x00\xff", 4);
  ASSERT_TRUE(client.Execute("INSERT INTO `odd ``name` SET b = " + client.Quote(binary)));
  // Kept in a variable because the id follows the connection's last statement and is needed again
  // after the Query below.
  const int64_t binaryId = client.LastInsertId();
  EXPECT_EQ(Server().Value("SELECT HEX(b) FROM `odd ``name` WHERE id = " + std::to_string(binaryId)), Hex(binary));
  std::unique_ptr<TMySQLResult> result = client.Query("SELECT b, t FROM `odd ``name` WHERE id = " + std::to_string(binaryId));
  ASSERT_TRUE(result);
  result->First();
  EXPECT_EQ(result->Value("B"), binary);  // column names without case
  EXPECT_FALSE(result->Value("t").has_value());  // NULL

  // Found rows: an UPDATE that writes an equal value counts the row it matched.
  ASSERT_TRUE(client.Execute("UPDATE `odd ``name` SET t = 'it''s' WHERE id = 1"));
  // Row 1 holds "it's" from the first INSERT, and 'it''s' is the same text in SQL. Without
  // CLIENT_FOUND_ROWS the server would report 0 changed rows.
  EXPECT_EQ(client.AffectedRows(), 1);

  EXPECT_FALSE(client.Execute("INSERT INTO `no such table` SET x = 1"));
  EXPECT_NE(client.ErrorText().find("no such table"), std::string::npos) << client.ErrorText();
  // Execute has to fetch and drop this row; left unread, it would make the connection refuse the
  // next statement.
  EXPECT_TRUE(client.Execute("SELECT 1"));
  EXPECT_EQ(client.ErrorText(), "");  // kept only until the next statement
  // Eight text rows and the binary one make 9: the DROP TABLE text stayed data and the refused
  // INSERT added nothing.
  EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM `odd ``name`"), std::to_string(values.size() + 1));

  TVelmDB wrong("Zentv");
  mariadb_test::ConnectAsTestUser(wrong);
  // ConnectAsTestUser has already connected with the right password. A password is used only while
  // connecting, so the handle is closed first and opened again with the wrong one.
  wrong.SetConnected(false);
  wrong.MySQLClient()->SetPassword("not the password");
  wrong.SetConnected(true);
  EXPECT_FALSE(wrong.GetConnected());
  EXPECT_NE(wrong.MySQLClient()->ErrorText().find("Access denied"), std::string::npos);
  db->SetConnected(false);
  EXPECT_FALSE(db->GetConnected());
}

namespace {

// Lines of the server's general query log that contain text.
int LogLinesWith(const std::string& text) {
  // Reads the whole log anew at each call. The server is shared by the tests of this program, so
  // counts include earlier tests; each test therefore searches for a table name of its own.
  std::ifstream log(Server().GeneralLogPath());
  std::string line;
  int count = 0;
  while (std::getline(log, line)) count += line.find(text) != std::string::npos ? 1 : 0;
  return count;
}

// Gives the first matching line in the log, not the latest, or an empty string when there is none.
std::string LogLineWith(const std::string& text) {
  std::ifstream log(Server().GeneralLogPath());
  std::string line;
  while (std::getline(log, line))
    if (line.find(text) != std::string::npos) return line;
  return {};
}

}  // namespace

// Two type maps are checked against the same table: the one ReadServerStructure gives a table
// object and the one a query's result carries. They differ on purpose for some columns, see the
// two lists.
TEST(MySQLServer, TypeMapOfEveryColumnType) {
  REQUIRE_MARIADB_SERVER();
  ASSERT_EQ(Server().Sql("CREATE TABLE types (c_varchar varchar(10), c_char char(3), c_int int, c_int_u int unsigned, "
                        "c_tinyint1 tinyint(1), c_tinyint tinyint(4), c_bool bool, c_smallint smallint, "
                        "c_mediumint mediumint, c_bigint bigint unsigned, c_float float, c_double double, "
                        "c_decimal decimal(10,2), c_datetime datetime, c_date date, c_timestamp timestamp NULL, "
                        "c_text text, c_mediumtext mediumtext, c_tinytext tinytext, c_longtext longtext, c_blob blob, "
                        "c_mediumblob mediumblob, c_tinyblob tinyblob, c_longblob longblob, c_binary binary(4), "
                        "c_varbinary varbinary(8), c_enum enum('a','b'))")
                .exitCode,
            0);
  std::unique_ptr<TVelmDB> db = Connected();
  TVelmDBTable table(db.get(), false, "types");
  ASSERT_TRUE(table.ReadServerStructure()) << db->LastError;
  // The codes from the table's structure. Text columns are 1, a date is 11 like a date-time, and
  // an enum stays 0.
  const std::vector<std::pair<std::string, int>> expected = {
      {"c_varchar", 24}, {"c_char", 24},     {"c_int", 3},       {"c_int_u", 3},      {"c_tinyint1", 5},
      {"c_tinyint", 3},  {"c_bool", 5},      {"c_smallint", 3},  {"c_mediumint", 3},  {"c_bigint", 3},
      {"c_float", 6},    {"c_double", 6},    {"c_decimal", 6},   {"c_datetime", 11},  {"c_date", 11},
      {"c_timestamp", 11}, {"c_text", 1},    {"c_mediumtext", 1}, {"c_tinytext", 1},  {"c_longtext", 1},
      {"c_blob", 15},    {"c_mediumblob", 15}, {"c_tinyblob", 15}, {"c_longblob", 15}, {"c_binary", 15},
      {"c_varbinary", 15}, {"c_enum", 0}};
  // Stops the test on a wrong count before the columns are compared one by one.
  ASSERT_EQ(table.FieldCount(), int(expected.size()));
  for (const auto& [name, type] : expected) EXPECT_EQ(table.GetFieldType(name), type) << name;

  // A longblob holding zero bytes goes in and comes back byte for byte.
  const std::string bytes("\x00\x01\x00\xfe\x00", 5);
  // The order a blob needs: Append opens a new record, the stream is filled, StoreBlobStream puts
  // it into the field, and Post sends the record.
  table.Append();
  std::unique_ptr<TStream> writer = table.CreateBlobStream("c_longblob", TBlobStreamMode::bmWrite);
  writer->Write(bytes.data(), int64_t(bytes.size()));
  table.StoreBlobStream("c_longblob", writer.get());
  // The table has no id column, so 77 serves as the mark by which the row is found again below.
  table.SetAsInteger("c_int", 77);
  ASSERT_TRUE(table.Post()) << db->LastError;
  EXPECT_EQ(Server().Value("SELECT HEX(c_longblob) FROM types WHERE c_int = 77"), Hex(bytes));
  ASSERT_TRUE(table.Locate("c_int", TVariant::FromInteger(77)));
  // The name is written in capitals here on purpose: field names are matched without regard to
  // case.
  const std::vector<uint8_t> read = table.CreateBlobStream("C_LONGBLOB", TBlobStreamMode::bmRead)->ReadAll();
  EXPECT_EQ(std::string(read.begin(), read.end()), bytes);

  // A query's result columns carry the server's types: text BLOB types are
  // memos there, dates keep their own type.
  TVelmDBQuery query(db.get());
  query.GetSQL()->Add("SELECT * FROM types");
  query.Open();
  ASSERT_EQ(query.GetFieldCount(), int(expected.size())) << db->LastError;
  // In column order. Against the structure's list, c_date is 9 instead of 11, the four text
  // columns 16 instead of 1, c_binary and c_varbinary 13 instead of 15, and c_enum 24 instead of
  // 0, since the server sends an enum as a string.
  const std::vector<int> resultTypes = {24, 24, 3, 3, 5, 3, 5, 3, 3, 3, 6, 6, 6, 11, 9, 11,
                                        16, 16, 16, 16, 15, 15, 15, 15, 13, 13, 24};
  for (int i = 0; i < query.GetFieldCount(); ++i)
    EXPECT_EQ(query.GetFieldType(i), resultTypes[size_t(i)]) << query.GetFieldName(i);
  // The 27 columns have indexes 0 to 26; the first index past them gives 0, not an error.
  EXPECT_EQ(query.GetFieldType(int(expected.size())), 0);
}

// Takes each value through insert, Locate, a query parameter and delete, in a table whose name
// holds a backquote and whose column name holds a space. Every round removes its own row, so the
// next one starts with an empty table.
TEST(MySQLServer, AwkwardValuesAndNamesSurviveEveryRoad) {
  REQUIRE_MARIADB_SERVER();
  ASSERT_EQ(Server().Sql("CREATE TABLE `we``ird name` (id INT AUTO_INCREMENT PRIMARY KEY, `col name` VARCHAR(200), "
                        "b LONGBLOB)")
                .exitCode,
            0);
  std::unique_ptr<TVelmDB> db = Connected();
  // The table object gets the plain name with one backquote; doubling it for SQL is left to the
  // code under test.
  TVelmDBTable table(db.get(), false, "we`ird name");
  ASSERT_TRUE(table.ReadServerStructure()) << db->LastError;
  const std::vector<std::string> values = {"it's",       "say \"hi\"", "back\\slash", "quote \\\" pair",
                                           "two\nlines", "x'; DROP TABLE t;--", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82",
                                           "smile \xf0\x9f\x98\x80"};
  // Six bytes with a zero at each end, so a value cut at a zero byte or stripped of its last one
  // shows.
  const std::string blob("\x00zero\x00", 6);
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    table.Append();
    table.SetAsWideString("col name", QString::fromStdString(value));
    TMemoryStream stream(std::vector<uint8_t>(blob.begin(), blob.end()));
    table.StoreBlobStream("b", &stream);
    ASSERT_TRUE(table.Post()) << db->LastError;
    // Post has to bring the generated id back into the record; the two reads below look the row up
    // by it.
    const std::string id = std::to_string(table.GetAsInteger("id"));
    EXPECT_EQ(Server().Value("SELECT HEX(`col name`) FROM `we``ird name` WHERE id = " + id), Hex(value));
    EXPECT_EQ(Server().Value("SELECT HEX(b) FROM `we``ird name` WHERE id = " + id), Hex(blob));

    ASSERT_TRUE(table.Locate("col name", TVariant::FromUtf8(value)));
    EXPECT_EQ(table.GetAsWideString("col name").toStdString(), value);
    EXPECT_EQ(std::to_string(table.GetAsInteger("ID")), id);

    TVelmDBQuery query(db.get());
    // Only the bare :v is a parameter. The quoted ':v' must stay text: filling it in would put a
    // value such as it's inside a literal and break the statement.
    query.GetSQL()->Add("SELECT id, `col name` FROM `we``ird name` WHERE `col name` = :v AND ':v' = ':v'");
    query.ParamByName("v").SetAsWideString(utf8ToUtf16(value));
    query.Open();
    EXPECT_EQ(query.GetRecordCount(), 1) << db->LastError;
    EXPECT_EQ(query.GetAsWideString("COL NAME").toStdString(), value);

    // The result tells whether a row was deleted, so the same call on the next line has to give
    // false.
    ASSERT_TRUE(table.LocateAndDelete("col name", TVariant::FromUtf8(value)));
    EXPECT_FALSE(table.LocateAndDelete("col name", TVariant::FromUtf8(value)));  // nothing left to delete
    EXPECT_FALSE(table.Locate("col name", TVariant::FromUtf8(value)));
  }
  // A dropped table would make the count fail and give an empty string, so "0" proves more than
  // that the rows are gone.
  EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM `we``ird name`"), "0");  // the table is still there
}

TEST(MySQLServer, PostSendsExactlyTheChangedFields) {
  REQUIRE_MARIADB_SERVER();
  // Three tables for three cases: posted has an id and works, noid has no id to update by, and
  // strict has a NOT NULL column without a default, which makes the server refuse an INSERT that
  // omits it.
  ASSERT_EQ(Server().Sql("CREATE TABLE posted (id INT AUTO_INCREMENT PRIMARY KEY, a INT, b VARCHAR(10), c INT); "
                        "CREATE TABLE noid (a INT); CREATE TABLE strict (a INT, must INT NOT NULL)")
                .exitCode,
            0);
  std::unique_ptr<TVelmDB> db = Connected();
  TVelmDBTable table(db.get(), false, "posted");
  ASSERT_TRUE(table.ReadServerStructure());
  table.Append();
  table.SetAsInteger("a", 5);
  // Set as "B", sent as `b`: the statement uses the column's name from the server.
  table.SetAsString("B", "x");
  ASSERT_TRUE(table.Post()) << db->LastError;
  EXPECT_EQ(LogLinesWith("INSERT INTO `posted`"), 1);
  // Column c and the id were never set, so neither appears in the statement. The integer goes as a
  // quoted literal too.
  EXPECT_NE(LogLineWith("INSERT INTO `posted`").find("INSERT INTO `posted` SET `a` = '5', `b` = 'x'"), std::string::npos)
      << LogLineWith("INSERT INTO `posted`");
  const std::string newest = Server().Value("SELECT MAX(id) FROM posted");
  EXPECT_EQ(std::to_string(table.GetAsInteger("id")), newest);
  EXPECT_EQ(std::to_string(table.GetLastAutoIncValue("id")), newest);
  EXPECT_EQ(table.RecordState(), rsBrowse);

  // With an id of -1 there is no row to address, so Post has to fail instead of sending an UPDATE.
  table.SetAsInteger("id", -1);
  table.Edit();
  table.SetAsInteger("a", 6);
  EXPECT_FALSE(table.Post());
  TVelmDBTable noid(db.get(), false, "noid");
  ASSERT_TRUE(noid.ReadServerStructure());
  noid.Edit();
  noid.SetAsInteger("a", 1);
  EXPECT_FALSE(noid.Post());
  // Both refusals happen before anything reaches the server. This must stand before the valid
  // UPDATE below, which would add to the count.
  EXPECT_EQ(LogLinesWith("UPDATE `posted`") + LogLinesWith("UPDATE `noid`"), 0);

  // Moves the table back to a real row, replacing the id of -1 set above.
  ASSERT_TRUE(table.Locate("id", TVariant::FromString(newest)));
  table.Edit();
  table.SetAsInteger("c", 9);
  ASSERT_TRUE(table.Post());
  // Locate has loaded the row, yet only c was changed after Edit, so only c is sent; a and b are
  // left out.
  EXPECT_NE(LogLineWith("UPDATE `posted`").find("UPDATE `posted` SET `c` = '9' WHERE `id` = " + newest),
            std::string::npos);

  TVelmDBTable refused(db.get(), false, "strict");
  ASSERT_TRUE(refused.ReadServerStructure());
  refused.Append();
  refused.SetAsInteger("a", 1);
  EXPECT_FALSE(refused.Post());
  // The server's message names the column that lacks a value, and it has to arrive unchanged in
  // LastError.
  EXPECT_NE(db->LastError.find("must"), std::string::npos) << db->LastError;
  EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM strict"), "0");
}

// Cancels once after Edit and once after Append. In both cases the following Post must return
// false and the server must still hold the single row with a = 1.
TEST(MySQLServer, CancelReturnsToBrowseAndDropsTheBufferedValues) {
  REQUIRE_MARIADB_SERVER();
  ASSERT_EQ(Server().Sql("CREATE TABLE cancelled (id INT AUTO_INCREMENT PRIMARY KEY, a INT)").exitCode, 0);
  std::unique_ptr<TVelmDB> db = Connected();
  TVelmDBTable table(db.get(), false, "cancelled");
  ASSERT_TRUE(table.ReadServerStructure());
  table.Append();
  table.SetAsInteger("a", 1);
  ASSERT_TRUE(table.Post()) << db->LastError;
  const std::string id = Server().Value("SELECT MAX(id) FROM cancelled");

  ASSERT_TRUE(table.Locate("id", TVariant::FromString(id)));
  table.Edit();
  table.SetAsInteger("a", 2);
  table.Cancel();
  EXPECT_EQ(table.RecordState(), rsBrowse);
  // Cancel clears the change mark and the value itself; it does not put the old value 1 back into
  // the field.
  EXPECT_FALSE(table.FieldByName("a")->Changed());
  EXPECT_FALSE(table.FieldByName("a")->HasValue());
  EXPECT_FALSE(table.Post());  // nothing left to write
  table.Append();
  table.SetAsInteger("a", 3);
  table.Cancel();
  EXPECT_FALSE(table.Post());
  // A second row would mean the cancelled 3 was inserted; on the next line, a 2 would mean the
  // cancelled edit was written.
  EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM cancelled"), "1");
  EXPECT_EQ(Server().Value("SELECT a FROM cancelled"), "1");
}

TEST(MySQLServer, TablesMadeBeforeTheBackEndWasChosenFollowTheHandle) {
  REQUIRE_MARIADB_SERVER();
  ASSERT_EQ(Server().Sql("CREATE TABLE early (id INT AUTO_INCREMENT PRIMARY KEY, a INT); INSERT INTO early (a) VALUES (8)")
                .exitCode,
            0);
  // The data module makes its table objects at start, before a database is
  // opened on a server.
  TVelmDB db("Zentv");
  TVelmDBTable table(&db, false, "early");
  // The table was made while the handle had no back end. It must ask the handle each time rather
  // than remember the answer from its construction, or the calls after ConnectAsTestUser would
  // fail as well.
  EXPECT_EQ(table.Kind(), dbkNone);
  EXPECT_FALSE(table.ReadServerStructure());  // no client yet
  mariadb_test::ConnectAsTestUser(db);
  ASSERT_TRUE(table.ReadServerStructure()) << db.LastError;
  EXPECT_TRUE(table.GetActive());
  ASSERT_TRUE(table.Locate("a", TVariant::FromInteger(8))) << db.LastError;
  // The table is new and has one row, so its generated id is 1.
  EXPECT_EQ(table.GetAsInteger("id"), 1);
}

TEST(MySQLServer, RecordCountIsCachedFor30SecondsOfTheClock) {
  REQUIRE_MARIADB_SERVER();
  ASSERT_EQ(Server().Sql("CREATE TABLE counted (id INT AUTO_INCREMENT PRIMARY KEY, a INT); "
                        "INSERT INTO counted (a) VALUES (1), (2)")
                .exitCode,
            0);
  std::unique_ptr<TVelmDB> db = Connected();
  TVelmDBTable table(db.get(), false, "counted");
  ASSERT_TRUE(table.ReadServerStructure());
  uint64_t now = 1000000;
  // The lambda holds now by reference, so adding to now moves the table's clock without waiting.
  // The unit is the millisecond: 29000 is one second short of the limit.
  table.SetClock([&] { return now; });
  // Has to match the logged statement letter for letter, as the log search respects case.
  const std::string countStatement = "SELECT count(*) as tc FROM `counted`";
  EXPECT_EQ(table.GetRecordCount(), 2);
  now += 29000;
  EXPECT_EQ(table.GetRecordCount(), 2);
  EXPECT_EQ(LogLinesWith(countStatement), 1);
  // Inserted through the command-line client, so the table object cannot know of it and still
  // answers 2 from its cache.
  ASSERT_EQ(Server().Sql("INSERT INTO counted (a) VALUES (3)").exitCode, 0);
  EXPECT_EQ(table.GetRecordCount(), 2);  // cached
  // Now 31 seconds after the first count, past the limit, so the second count statement is sent
  // and finds the third row.
  now += 2000;
  EXPECT_EQ(table.GetRecordCount(), 3);
  EXPECT_EQ(LogLinesWith(countStatement), 2);
  table.Append();
  table.SetAsInteger("a", 4);
  ASSERT_TRUE(table.Post());
  EXPECT_EQ(table.GetRecordCount(), 4);  // the object's own write made it count again
  ASSERT_TRUE(table.LocateAndDelete("a", TVariant::FromInteger(4)));
  EXPECT_EQ(table.GetRecordCount(), 3);
  // The statements add up to 4: the first count, the one after 31 seconds, one after Post and one
  // after LocateAndDelete.
  EXPECT_EQ(LogLinesWith(countStatement), 4);
}

TEST(MySQLServer, QueriesReadRowsAndCountMatchedRows) {
  REQUIRE_MARIADB_SERVER();
  std::unique_ptr<TVelmDB> db = Connected();
  TVelmDBQuery query(db.get());
  // Each column is a case for reading text as Boolean: zeros only, an empty string and NULL are
  // false; 01 and x are true. A column that does not exist is false as well.
  query.GetSQL()->Add("SELECT '0' AS a, '00' AS b, '' AS c, NULL AS d, '01' AS e, 'x' AS f");
  query.Open();
  ASSERT_FALSE(query.GetEof()) << db->LastError;
  EXPECT_FALSE(query.GetAsBoolean("a"));
  EXPECT_FALSE(query.GetAsBoolean("b"));
  EXPECT_FALSE(query.GetAsBoolean("c"));
  EXPECT_FALSE(query.GetAsBoolean("d"));
  EXPECT_TRUE(query.GetAsBoolean("e"));
  EXPECT_TRUE(query.GetAsBoolean("f"));
  EXPECT_FALSE(query.GetAsBoolean("missing"));
  EXPECT_EQ(query.GetFieldCount(), 6);
  // Indexes start at 0, so 4 is the fifth column.
  EXPECT_EQ(query.GetFieldName(4), "e");
  query.Close();
  EXPECT_EQ(query.GetSQL()->Count(), 0);  // Close empties the text when a result was held

  ASSERT_EQ(Server().Sql("CREATE TABLE boss (id INT PRIMARY KEY, v VARCHAR(10)); INSERT INTO boss VALUES (1, 'same')")
                .exitCode,
            0);
  TVelmDBQuery update(db.get());
  // Before any statement has run the count is -1, which keeps "not run" apart from "matched
  // nothing".
  EXPECT_EQ(update.GetRowsAffected(), -1);
  update.GetSQL()->Add("UPDATE boss SET v = :v WHERE id = :id");
  update.ParamByName("v").SetAsString("same");
  update.ParamByName("id").SetAsInteger(1);
  update.ExecSQL();
  EXPECT_EQ(update.GetRowsAffected(), 1);  // an equal value still counts the matched row

  TVelmDBQuery failing(db.get());
  failing.GetSQL()->Add("SELECT * FROM no_such_table");
  // A failed Open leaves a query that reads as empty; the reason is found in the handle's
  // LastError.
  failing.Open();
  EXPECT_TRUE(failing.GetEof());
  EXPECT_EQ(failing.GetRecordCount(), 0);
  EXPECT_NE(db->LastError.find("no_such_table"), std::string::npos);
  failing.Close();
  EXPECT_EQ(failing.GetSQL()->Count(), 1);  // no result, so Close leaves the text

  // A query without a database handle has no SQL list at all, so callers get null there, while
  // GetEof can still be asked.
  TVelmDBQuery unbound(nullptr);
  EXPECT_EQ(unbound.GetSQL(), nullptr);
  EXPECT_TRUE(unbound.GetEof());
}

// The tests further down run too: TEST registers them during static initialisation, before main
// begins.
int main(int argc, char** argv) { return mariadb_test::RunTestsWithMariaDbServer(argc, argv); }

namespace {

// Gives a client that is not connected and has Tls at Auto, so a test can still change Host or Tls
// before Connect. The port selects the shared server or one of the test's own.
std::unique_ptr<TMySQLClient> TestUserClient(uint16_t Port) {
  auto client = std::make_unique<TMySQLClient>();
  client->Host = "127.0.0.1";
  client->Port = Port;
  client->User = MariaDbTestServer::kUser;
  client->SetPassword(MariaDbTestServer::kPassword);
  return client;
}

}  // namespace

// Works on text only and needs no server, so it also runs where MariaDB is missing.
TEST(MySQLTls, EveryHostButTheLoopbackAndTheSocketNeedsTls) {
  const struct {
    const char* host;
    bool tls;
  } cases[] = {{"", false},          {"localhost", false},   {"127.0.0.1", false},      {"127.8.9.10", false},
               {"::1", false},       {"[::1]", false},       {"/run/mysqld.sock", false}, {"10.0.0.5", true},
               {"192.168.1.2", true}, {"db.example.org", true}, {"128.0.0.1", true},      {"::ffff:10.0.0.1", true},
               {"fe80::1", true},    {"localhost.example", true}};
  for (const auto& c : cases) EXPECT_EQ(TMySQLClient::HostNeedsTls(c.host), c.tls) << c.host;
}

// The TLS road against a server of its own with a test certificate: a
// verified certificate connects encrypted, an untrusted one and a server
// without TLS are refused with the plain reason.
TEST(MySQLTls, ConnectsOnlyToAVerifiedServer) {
  REQUIRE_MARIADB_SERVER();
  TestTempDir dir;
  // Two separate authorities: the server gets a certificate from a, and b later plays the one that
  // did not sign it.
  ASSERT_TRUE(MakeTestCertificates(dir.path(), "a-"));
  ASSERT_TRUE(MakeTestCertificates(dir.path(), "b-"));
  MariaDbTestServer tlsServer({"--ssl-cert=" + dir.file("a-server.pem"), "--ssl-key=" + dir.file("a-server.key"),
                               "--ssl-ca=" + dir.file("a-ca.pem")});
  if (!tlsServer.Available()) return MissingReference(tlsServer.SkipReason());
  ScopedEnvironment environment;

  // Connect reads the variable each time through TrustedCertificatesFile, so it has to be set
  // before the call and does not affect connections already open.
  environment.Set("SSL_CERT_FILE", dir.file("a-ca.pem"));
  auto trusted = TestUserClient(tlsServer.Port());
  trusted->Tls = TMySQLClient::TTls::Required;
  ASSERT_TRUE(trusted->Connect(MariaDbTestServer::kDatabase)) << trusted->ErrorText();
  auto cipher = trusted->Query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
  ASSERT_TRUE(cipher);
  ASSERT_FALSE(cipher->Eof());
  // The row is the variable's name and its value; column 1 holds the cipher, which is empty on an
  // unencrypted connection.
  EXPECT_FALSE(cipher->Value(1).value_or("").empty());
  // The clone keeps the protection.
  auto clone = trusted->CloneSettings();
  EXPECT_EQ(clone->Tls, TMySQLClient::TTls::Required);

  environment.Set("SSL_CERT_FILE", dir.file("b-ca.pem"));
  auto untrusted = TestUserClient(tlsServer.Port());
  untrusted->Tls = TMySQLClient::TTls::Required;
  // Server, host and user are the same as above and only the trusted authority differs, so the
  // refusal comes from the certificate check.
  EXPECT_FALSE(untrusted->Connect(MariaDbTestServer::kDatabase));
  EXPECT_NE(untrusted->ErrorText().find("No encrypted connection could be made"), std::string::npos)
      << untrusted->ErrorText();

  // The shared server offers no TLS at all.
  environment.Set("SSL_CERT_FILE", dir.file("a-ca.pem"));
  auto plain = TestUserClient(Server().Port());
  plain->Tls = TMySQLClient::TTls::Required;
  EXPECT_FALSE(plain->Connect(MariaDbTestServer::kDatabase));
  EXPECT_NE(plain->ErrorText().find("No encrypted connection could be made"), std::string::npos) << plain->ErrorText();
  // On the loopback the plain connection stays allowed.
  auto loopback = TestUserClient(Server().Port());
  // Same server and port as the refused client above; only Tls is left at Auto.
  EXPECT_TRUE(loopback->Connect(MariaDbTestServer::kDatabase)) << loopback->ErrorText();
}

// The host name is checked, not only the chain: the trusted authority's
// certificate for another name is refused. And the automatic rule on a real
// connection: "::ffff:127.0.0.1" reaches the loopback server but counts as
// remote, so without TLS asked for it is refused by the plain server and
// connects to a server certified for that address.
TEST(MySQLTls, TheHostNameIsCheckedAndAMappedLoopbackAddressNeedsTls) {
  REQUIRE_MARIADB_SERVER();
  TestTempDir dir;
  ASSERT_TRUE(MakeTestCertificates(dir.path(), "other-", "DNS:db.example"));
  ASSERT_TRUE(MakeTestCertificates(dir.path(), "mapped-", "IP:::ffff:127.0.0.1"));
  ScopedEnvironment environment;
  {
    // Lives in its own block, so its destructor stops this server before the second half of the
    // test begins.
    MariaDbTestServer otherName({"--ssl-cert=" + dir.file("other-server.pem"),
                                 "--ssl-key=" + dir.file("other-server.key"), "--ssl-ca=" + dir.file("other-ca.pem")});
    if (!otherName.Available()) return MissingReference(otherName.SkipReason());
    // The right authority is trusted here, so the certificate's name is the only thing left to
    // refuse.
    environment.Set("SSL_CERT_FILE", dir.file("other-ca.pem"));
    auto client = TestUserClient(otherName.Port());
    client->Tls = TMySQLClient::TTls::Required;
    EXPECT_FALSE(client->Connect(MariaDbTestServer::kDatabase));
    EXPECT_NE(client->ErrorText().find("No encrypted connection could be made"), std::string::npos)
        << client->ErrorText();
  }

  const std::string mapped = "::ffff:127.0.0.1";
  // The rest relies on this: if the mapped address counted as loopback, the clients below would
  // connect in plain and prove nothing.
  ASSERT_TRUE(TMySQLClient::HostNeedsTls(mapped));
  environment.Set("SSL_CERT_FILE", dir.file("mapped-ca.pem"));
  auto plain = TestUserClient(Server().Port());
  // Tls stays at Auto in this half, so it is the host text alone that makes Connect demand TLS.
  plain->Host = mapped;
  EXPECT_FALSE(plain->Connect(MariaDbTestServer::kDatabase));
  EXPECT_NE(plain->ErrorText().find("No encrypted connection could be made"), std::string::npos)
      << plain->ErrorText();

  MariaDbTestServer certified({"--ssl-cert=" + dir.file("mapped-server.pem"),
                               "--ssl-key=" + dir.file("mapped-server.key"), "--ssl-ca=" + dir.file("mapped-ca.pem")});
  if (!certified.Available()) return MissingReference(certified.SkipReason());
  auto client = TestUserClient(certified.Port());
  // The address equals the one in the certificate, so the name check passes this time; the cipher
  // query below proves that the connection really is encrypted.
  client->Host = mapped;
  ASSERT_TRUE(client->Connect(MariaDbTestServer::kDatabase)) << client->ErrorText();
  auto cipher = client->Query("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
  ASSERT_TRUE(cipher);
  ASSERT_FALSE(cipher->Eof());
  EXPECT_FALSE(cipher->Value(1).value_or("").empty());
}

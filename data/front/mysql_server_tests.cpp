// The data front against a real MariaDB server (one per test program, see
// mariadb_test_server.h): the text functions agree with the server, and the
// client keeps text, binary values and refused statements as they are.
#include <gtest/gtest.h>

#include <memory>

#include "data/front/mariadb_test_server.h"
#include "data/front/mysql_client.h"
#include "data/front/mysql_text.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_field.h"
#include "foundation/datetime/datetime_format.h"

namespace {

MariaDbTestServer* server = nullptr;

class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { server = new MariaDbTestServer; }
  void TearDown() override {
    delete server;
    server = nullptr;
  }
};

// GTEST_SKIP has to stand in the test's own body, hence a macro.
#define REQUIRE_SERVER()                                                                       \
  do {                                                                                         \
    if (!server || !server->Available()) GTEST_SKIP() << (server ? server->SkipReason() : ""); \
  } while (false)

// A handle connected to the test server as the test user.
std::unique_ptr<TVelmDB> Connected() {
  auto db = std::make_unique<TVelmDB>("Zentv");
  db->UseMySQL(MariaDbTestServer::kDatabase);
  db->MySQLClient()->Host = "127.0.0.1";
  db->MySQLClient()->Port = server->Port();
  db->MySQLClient()->User = MariaDbTestServer::kUser;
  db->MySQLClient()->SetPassword(MariaDbTestServer::kPassword);
  db->SetConnected(true);
  return db;
}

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

TEST(MySQLServer, TextFunctionsAgreeWithTheServer) {
  REQUIRE_SERVER();
  for (const TDateTime value : {EncodeDateTime({2008, 2, 1}, {13, 45, 10, 0}), EncodeDateTime({1001, 12, 31}, {0, 0, 1, 0}),
                                EncodeDateTime({9999, 1, 2}, {23, 59, 59, 0})}) {
    const std::string text = FormatMySQLDateTime(value);
    EXPECT_EQ(server->Value("SELECT DATE_FORMAT('" + text + "', '%Y-%m-%d %H:%i:%s')"), text);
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
    const std::string fromServer = server->Value("SELECT " + c.cast);
    const TDateTime parsed = ParseMySQLDateTime(c.text);
    if (fromServer == "NULL" || fromServer.rfind("0000-00-00", 0) == 0) {
      EXPECT_EQ(parsed, 0);  // what the server cannot read (or reads as zero) is nothing here
    } else if (fromServer.size() == 8) {
      EXPECT_EQ(FormatMySQLDateTime(parsed).substr(11), fromServer);
    } else {
      EXPECT_EQ(FormatMySQLDateTime(parsed), fromServer);
    }
  }
  for (const std::string& bytes : {std::string("\x00\xab", 2), std::string("\x00\x00\xff", 3), std::string("A")}) {
    TvelmDBField field;
    field.SetValue(bytes.data(), int32_t(bytes.size()));
    EXPECT_EQ(server->Value("SELECT HEX(" + FormatMySQLBlobLiteral(field) + ")"), Hex(bytes));
  }
  TvelmDBField none;
  EXPECT_EQ(server->Value("SELECT HEX(" + FormatMySQLBlobLiteral(none) + ")"), "");
}

TEST(MySQLServer, ClientKeepsTextAndBytesAndReportsRefusals) {
  REQUIRE_SERVER();
  std::unique_ptr<TVelmDB> db = Connected();
  ASSERT_TRUE(db->GetConnected()) << db->MySQLClient()->ErrorText();
  TMySQLClient& client = *db->MySQLClient();
  ASSERT_TRUE(client.Execute("CREATE TABLE `odd ``name` (id INT AUTO_INCREMENT PRIMARY KEY, t TEXT, b LONGBLOB)"));
  const std::vector<std::string> values = {"it's", "say \"hi\"", "back\\slash", "\\\"", "two\nlines",
                                           "x'; DROP TABLE t;--", "\xd0\x9f\xd1\x80\xd0\xb8", "\xf0\x9f\x98\x80"};
  for (const std::string& value : values) {
    ASSERT_TRUE(client.Execute("INSERT INTO " + QuoteMySQLIdentifier("odd `name") + " SET t = " + client.Quote(value)))
        << client.ErrorText();
    EXPECT_EQ(server->Value("SELECT HEX(t) FROM `odd ``name` WHERE id = " + std::to_string(client.LastInsertId())),
              Hex(value));
  }
  const std::string binary("\x00\x01\x00\xff", 4);
  ASSERT_TRUE(client.Execute("INSERT INTO `odd ``name` SET b = " + client.Quote(binary)));
  const int64_t binaryId = client.LastInsertId();
  EXPECT_EQ(server->Value("SELECT HEX(b) FROM `odd ``name` WHERE id = " + std::to_string(binaryId)), Hex(binary));
  std::unique_ptr<TMySQLResult> result = client.Query("SELECT b, t FROM `odd ``name` WHERE id = " + std::to_string(binaryId));
  ASSERT_TRUE(result);
  result->First();
  EXPECT_EQ(result->Value("B"), binary);  // column names without case
  EXPECT_FALSE(result->Value("t").has_value());  // NULL

  // Found rows: an UPDATE that writes an equal value counts the row it matched.
  ASSERT_TRUE(client.Execute("UPDATE `odd ``name` SET t = 'it''s' WHERE id = 1"));
  EXPECT_EQ(client.AffectedRows(), 1);

  EXPECT_FALSE(client.Execute("INSERT INTO `no such table` SET x = 1"));
  EXPECT_NE(client.ErrorText().find("no such table"), std::string::npos) << client.ErrorText();
  EXPECT_TRUE(client.Execute("SELECT 1"));
  EXPECT_EQ(client.ErrorText(), "");  // kept only until the next statement
  EXPECT_EQ(server->Value("SELECT COUNT(*) FROM `odd ``name`"), std::to_string(values.size() + 1));

  TVelmDB wrong("Zentv");
  wrong.UseMySQL(MariaDbTestServer::kDatabase);
  wrong.MySQLClient()->Host = "127.0.0.1";
  wrong.MySQLClient()->Port = server->Port();
  wrong.MySQLClient()->User = MariaDbTestServer::kUser;
  wrong.MySQLClient()->SetPassword("not the password");
  wrong.SetConnected(true);
  EXPECT_FALSE(wrong.GetConnected());
  EXPECT_NE(wrong.MySQLClient()->ErrorText().find("Access denied"), std::string::npos);
  db->SetConnected(false);
  EXPECT_FALSE(db->GetConnected());
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ServerEnvironment);
  return RUN_ALL_TESTS();
}

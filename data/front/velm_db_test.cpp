// The data front without a server: a handle without back end, the MySQL
// handle before connecting, the column value's conversions and the text
// functions.
#include "data/front/velm_db.h"

#include <gtest/gtest.h>

#include "data/front/mysql_text.h"
#include "data/front/mysql_types.h"
#include "data/front/velm_db_field.h"
#include "base/datetime/datetime_format.h"
#include "base/dataset/field_type.h"

// A handle that was given only its name has no back end, so its kind stays dbkNone and each
// question gets a plain default instead of an error. Square brackets are the quote pair here; a
// MySQL handle answers backquotes.
TEST(TVelmDB, WithoutBackEndEverythingAnswersItsDefault) {
  TVelmDB db("Zentv");
  EXPECT_EQ(db.Kind(), dbkNone);
  EXPECT_FALSE(db.GetConnected());
  EXPECT_EQ(db.GetDatabaseFileName(), "");
  EXPECT_FALSE(db.TableExists("Folders"));
  EXPECT_EQ(db.OpenQuote(), "[");
  EXPECT_EQ(db.CloseQuote(), "]");
  db.SetConnected(true);  // nothing to connect, nothing raised
  EXPECT_FALSE(db.GetConnected());
  EXPECT_EQ(db.MySQLClient(), nullptr);
}

// UseMySQL sets the kind, the database name and a client with its defaults, all without a
// connection. TableExists therefore answers True for a name no server was asked about, and callers
// can't take that as proof of a table.
TEST(TVelmDB, AfterUseMySQLTablesExistBeforeConnecting) {
  TVelmDB db("Zentv");
  EXPECT_EQ(db.UseMySQL("zentavo"), 0);
  EXPECT_EQ(db.Kind(), dbkMySQL);
  EXPECT_EQ(db.DatabaseName(), "zentavo");
  EXPECT_TRUE(db.TableExists("anything"));
  EXPECT_EQ(db.OpenQuote(), "`");
  EXPECT_EQ(db.CloseQuote(), "`");
  ASSERT_NE(db.MySQLClient(), nullptr);
  EXPECT_EQ(db.MySQLClient()->Port, 3306);
  EXPECT_TRUE(db.MySQLClient()->Compression);
  // The pointer is kept across the second UseMySQL call, so the host, port and user set through it
  // below are the ones SetConnected uses.
  TMySQLClient* client = db.MySQLClient();
  db.UseMySQL("other");
  EXPECT_EQ(db.MySQLClient(), client);  // an existing client is kept
  // A connection that cannot come up is reported by state, not by an exception.
  client->Host = "127.0.0.1";
  // Port 1 on the loopback address normally has no listener, so the connection fails without a
  // server or an outside network.
  client->Port = 1;
  client->User = "nobody";
  db.SetConnected(true);
  EXPECT_FALSE(db.GetConnected());
  EXPECT_FALSE(client->ErrorText().empty());
}

// A setter gives its own type only to a field whose type is still unknown. A field with a type
// keeps it, and the value is turned into that type's text.
TEST(TvelmDBField, SettersFollowTheTypeWhenUnsetRule) {
  struct Case {
    uint8_t typeBefore;
    int32_t value;
    std::string text;
    uint8_t typeAfter;
  };
  // Integer 5 on a Boolean field is stored as "1", not "5". On a date field the integer counts
  // days from 1899-12-30, so 39479 becomes 2008-02-01 at midnight.
  for (const Case& c : {Case{ftBoolean, 5, "1", ftBoolean}, Case{ftBoolean, 0, "0", ftBoolean},
                        Case{ftUnknown, -42, "-42", ftInteger}, Case{ftString, 7, "7", ftString},
                        Case{ftDateTime, 39479, "2008-02-01 00:00:00", ftDateTime}}) {
    TvelmDBField field;
    field.SetFieldType(c.typeBefore);
    field.SetAsInteger(c.value);
    EXPECT_EQ(field.Text(), c.text);
    EXPECT_EQ(field.FieldType(), c.typeAfter);
    EXPECT_TRUE(field.Changed());
  }
  TvelmDBField typed;
  typed.SetAsBoolean(true);
  EXPECT_EQ(typed.FieldType(), ftBoolean);
  TvelmDBField floating;
  floating.SetAsFloat(0.1);
  EXPECT_EQ(floating.Text(), "0.1");
  EXPECT_EQ(floating.FieldType(), ftFloat);
  TvelmDBField text;
  // One byte, E9, becomes the two bytes C3 A9 in the stored text, and GetAsString turns them back
  // into E9.
  text.SetAsString("caf\xe9");  // Windows-1252 in, UTF-8 on the wire
  EXPECT_EQ(text.Text(), "caf\xc3\xa9");
  EXPECT_EQ(text.GetAsString(), "caf\xe9");
  TvelmDBField wide;
  wide.SetAsWideString(QString::fromUtf8("\xe4\xb8\xad \xf0\x9f\x98\x80"));  // outside Windows-1252
  EXPECT_EQ(wide.FieldType(), ftWideString);
  EXPECT_EQ(wide.GetAsWideString(), QString::fromUtf8("\xe4\xb8\xad \xf0\x9f\x98\x80"));
}

TEST(TvelmDBField, ReadersOfTheServerText) {
  struct Case {
    const char* text;  // null: no value
    bool boolean;
    int32_t integer;
    double number;
  };
  // The readers judge the same text separately: "yes" is True yet reads as 0, and "2.5" gives
  // integer 0, not 2. "99999999999" doesn't fit 32 bits, so the integer is 0 while the float keeps
  // the value.
  for (const Case& c : {Case{nullptr, false, 0, 0}, Case{"", false, 0, 0}, Case{"0", false, 0, 0},
                        Case{"00", false, 0, 0}, Case{"01", true, 1, 1}, Case{"1", true, 1, 1},
                        Case{"yes", true, 0, 0}, Case{" 12 ", true, 12, 12}, Case{"2.5", true, 0, 2.5},
                        Case{"-7", true, -7, -7}, Case{"99999999999", true, 0, 99999999999.0}}) {
    SCOPED_TRACE(c.text ? c.text : "(no value)");
    TvelmDBField field;
    field.SetValue(c.text, c.text ? int32_t(std::strlen(c.text)) : 0);
    EXPECT_EQ(field.GetAsBoolean(), c.boolean);
    EXPECT_EQ(field.GetAsInteger(), c.integer);
    EXPECT_EQ(field.GetAsFloat(), c.number);
    // Loading a value with SetValue leaves the changed mark off, unlike the setters. Post depends
    // on this, since it writes only changed fields.
    EXPECT_FALSE(field.Changed());
  }
  TvelmDBField bytes;
  // The zero byte in the middle shows which readers are fit for binary data: Length, Bytes and the
  // hexadecimal literal keep all three bytes, while Text ends at the zero and gives "a".
  const char raw[] = {'a', 0, 'b'};
  bytes.SetValue(raw, 3);
  EXPECT_EQ(bytes.Length(), 3);
  EXPECT_EQ(bytes.Bytes(), (std::vector<uint8_t>{'a', 0, 'b'}));
  EXPECT_EQ(bytes.Text(), "a");
  EXPECT_EQ(FormatMySQLBlobLiteral(bytes), "0x610062");
}

TEST(MySQLText, DateTimeTextsBothWays) {
  const TDateTime moment = EncodeDateTime({2008, 2, 1}, {13, 45, 10, 0});
  EXPECT_EQ(FormatMySQLDateTime(moment), "2008-02-01 13:45:10");
  // A moment before the zero day 1899-12-30 must keep both its date and its time of day.
  EXPECT_EQ(FormatMySQLDateTime(EncodeDateTime({1850, 7, 4}, {6, 5, 4, 0})), "1850-07-04 06:05:04");
  struct Case {
    const char* text;
    const char* expected;  // as yyyy-mm-dd hh:nn:ss, "0" for nothing
  };
  // Date and time are judged apart: in "2008-02-30 10:00:00" the impossible date is dropped and
  // the time stays, on the zero day. A text with no usable part gives 0.
  for (const Case& c : {Case{"2008-02-01 13:45:10", "2008-02-01 13:45:10"}, Case{"2008-02-01", "2008-02-01 00:00:00"},
                        Case{"13:45:10", "1899-12-30 13:45:10"}, Case{"0000-00-00 00:00:00", "0"},
                        Case{"1:2", "0"}, Case{"2008-02-30 10:00:00", "1899-12-30 10:00:00"},
                        Case{"2008-13-01", "0"}, Case{"25:00:00", "0"}, Case{"", "0"}}) {
    SCOPED_TRACE(c.text);
    const TDateTime value = ParseMySQLDateTime(c.text);
    if (std::string(c.expected) == "0")
      EXPECT_EQ(value, 0);
    else
      EXPECT_EQ(FormatMySQLDateTime(value), c.expected);
  }
  TvelmDBField empty;
  // An empty value needs the X'' form, because 0x without digits is no hexadecimal literal in
  // MySQL.
  EXPECT_EQ(FormatMySQLBlobLiteral(empty), "X''");
  TvelmDBField two;
  const uint8_t bytes[] = {0x00, 0xAB};
  two.SetValue(bytes, 2);
  EXPECT_EQ(FormatMySQLBlobLiteral(two), "0x00AB");
}

TEST(MySQLText, IdentifiersAreBackquotedWithInnerBackquotesDoubled) {
  EXPECT_EQ(QuoteMySQLIdentifier("Folders"), "`Folders`");
  EXPECT_EQ(QuoteMySQLIdentifier("a`b c"), "`a``b c`");
}

TEST(MySQLTypes, TypeTextsToFieldTypeCodes) {
  struct Case {
    const char* text;
    int type;
  };
  // The width decides only for tinyint: bare or (1) is Boolean (5), while tinyint(4) is an integer
  // (3). Other widths and "unsigned" change nothing, and an unlisted type such as geometry gives
  // 0, unknown.
  for (const Case& c : {Case{"varchar(40)", 24}, Case{"char(3)", 24}, Case{"int(11)", 3}, Case{"int(10) unsigned", 3},
                        Case{"tinyint", 5}, Case{"tinyint(1)", 5}, Case{"bool", 5}, Case{"boolean", 5},
                        Case{"tinyint(4)", 3}, Case{"smallint(6)", 3}, Case{"mediumint", 3},
                        Case{"bigint(20) unsigned", 3}, Case{"float", 6}, Case{"double", 6},
                        Case{"decimal(10,2)", 6}, Case{"datetime", 11}, Case{"date", 11}, Case{"timestamp", 11},
                        Case{"text", 1}, Case{"mediumtext", 1}, Case{"tinytext", 1}, Case{"longtext", 1},
                        Case{"blob", 15}, Case{"mediumblob", 15}, Case{"largeblob", 15}, Case{"tinyblob", 15},
                        Case{"longblob", 15}, Case{"binary(16)", 15}, Case{"varbinary(255)", 15},
                        Case{"enum('a')", 0}, Case{"geometry", 0}, Case{"", 0}}) {
    EXPECT_EQ(MySQLTypeToFieldType(c.text), c.type) << c.text;
  }
}

// Opening the main database on a MariaDB server (mariadb_test_server.h): the
// server's structures are read, nothing is created, no step runs on the
// current structure, a refused upgrade text leaves the table as it was, and
// dbBoss keys are written once (rows counted with the mariadb client).
#include <gtest/gtest.h>

#include <string>

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"

namespace {

using mariadb_test::Server;

// Checks the opening and the dbBoss accessors against tables that SetUp drops and rebuilds from
// MariaDbCreateText before each test, which is what keeps the tests apart on their shared server.
// The work under test goes through db_, while the starting state and many of the results go
// through the mariadb client behind Server(), so a mistaken belief in the database layer cannot
// confirm itself. SetUp has to finish its script before db_ connects, since the tests expect a
// complete structure at that point.
class SchemaOpenMySQL : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_MARIADB_SERVER();
        std::string script;
        for (const schema::TableDesc& table : schema::Tables())
            script += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;\n" +
                      schema::MariaDbCreateText(table) + ";\n";
        // The create texts leave dbBoss without rows. Without this one step 7 would be due, and
        // the tests that expect no step or a single other step would fail.
        script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbStructureVersion', '2.5');\n";
        const ProgramResult made = Server().Sql(script);
        ASSERT_EQ(made.exitCode, 0) << made.output;
        mariadb_test::ConnectAsTestUser(db_);
        ASSERT_TRUE(db_.GetConnected()) << db_.LastError;
    }
    // The key is pasted into the SQL between single quotes, so this helper suits plain keys such
    // as vltps.
    std::string Rows(const std::string& key)
    {
        return Server().Value("SELECT COUNT(*) FROM dbBoss WHERE MsgId = '" + key + "'");
    }
    TVelmDB db_{"Zentv"};
};

TEST_F(SchemaOpenMySQL, TheCurrentStructureNeedsNothing)
{
    int steps = 0;
    const schema::TPrepareReport report = schema::PrepareTables(db_, {}, [&](const QString& text) {
        EXPECT_TRUE(text.isEmpty());
        ++steps;
    });
    // One call for each of the 34 schema tables; a step that ran would have added a call of its
    // own.
    EXPECT_EQ(steps, 34);
    EXPECT_TRUE(report.createdTables.empty());
    EXPECT_TRUE(report.stepsRun.empty());
}

TEST_F(SchemaOpenMySQL, ARefusedUpgradeLeavesTheServersTable)
{
    ASSERT_EQ(Server().Sql("ALTER TABLE EMailRules DROP COLUMN bShowInAlert").exitCode, 0);
    const schema::TPrepareReport report = schema::PrepareTables(db_, {}, {});
    // The step is reported although the server refused its text: stepsRun tells what was
    // attempted, not what changed.
    EXPECT_EQ(report.stepsRun, std::vector<int>{2});
    TVelmDBTable rules(&db_, false, "EMailRules");
    ASSERT_TRUE(rules.ReadServerStructure());
    EXPECT_FALSE(rules.FieldExists("bShowInAlert"));
    // Finding id shows that the structure was really read, so the missing column above is not just
    // an empty field list.
    EXPECT_TRUE(rules.FieldExists("id"));
}

TEST_F(SchemaOpenMySQL, TheSecretColumnsWidenOnceAndKeepTheirValues)
{
    // The two bytes D0 B6 are one Cyrillic letter in UTF-8, so the password is 255 characters and
    // fills VARCHAR(255) to its limit, though it takes 510 bytes.
    ASSERT_EQ(Server().Sql("ALTER TABLE Vault MODIFY UserName VARCHAR(255), MODIFY Password VARCHAR(255), "
                           "MODIFY Field06 VARCHAR(255); ALTER TABLE Bookmarks MODIFY Password VARCHAR(64); "
                           "INSERT INTO Vault (FolderId, Name, UserName, Password) VALUES (1, 'a', 'plain user', "
                           "REPEAT(_utf8mb4 0xD0B6, 255))")
                  .exitCode,
              0);
    EXPECT_EQ(schema::PrepareTables(db_, {}, {}).stepsRun, std::vector<int>{13});
    EXPECT_EQ(Server().Value("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                             "TABLE_NAME = 'Vault' AND COLUMN_NAME = 'Field06'"),
              "longtext");
    EXPECT_EQ(Server().Value("SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                             "DATABASE() AND TABLE_NAME = 'Bookmarks' AND COLUMN_NAME = 'Password'"),
              "320");
    EXPECT_EQ(Server().Value("SELECT UserName FROM Vault"), "plain user");
    EXPECT_EQ(Server().Value("SELECT Password = REPEAT(_utf8mb4 0xD0B6, 255) FROM Vault"), "1");
    // The protected form of 255 Cyrillic characters fits whole.
    ASSERT_EQ(Server().Sql("UPDATE Vault SET Password = CONCAT('ztps1:', REPEAT('Q', 720))").exitCode, 0);
    // The prefix has 6 characters and the tail 720, together 726, which the former 255 could not
    // hold.
    EXPECT_EQ(Server().Value("SELECT LENGTH(Password) FROM Vault"), "726");
    EXPECT_TRUE(schema::PrepareTables(db_, {}, {}).stepsRun.empty());
}

TEST_F(SchemaOpenMySQL, DbBossKeysAreWrittenOnce)
{
    QString value = "stale";
    schema::ReadDBValue(db_, 1, "vltps", value);
    EXPECT_EQ(value, "");
    EXPECT_TRUE(schema::WriteDBValue(db_, "vltps", "first"));
    EXPECT_EQ(Rows("vltps"), "1");
    const QString quoted = QStringLiteral("it's \"quoted\"; -- \u4e2d");
    EXPECT_TRUE(schema::WriteDBValue(db_, "vltps", quoted));
    EXPECT_TRUE(schema::WriteDBValue(db_, "vltps", quoted));  // unchanged: the server counts no row
    // An UPDATE that changes nothing affects no row on this server, which looks the same as a
    // missing key; an INSERT on that count alone would have left two rows here.
    EXPECT_EQ(Rows("vltps"), "1");
    schema::ReadDBValue(db_, 1, "vltps", value);
    EXPECT_EQ(value, quoted);
    // A key that reads as SQL stays a key.
    const QString hostile = QStringLiteral("x\" OR \"1\"=\"1");
    // Pasted into a double-quoted condition this key would match every row and overwrite vltps,
    // which is why vltps is counted and read again below.
    EXPECT_TRUE(schema::WriteDBValue(db_, hostile, "v"));
    EXPECT_EQ(Rows("vltps"), "1");
    schema::ReadDBValue(db_, 1, hostile, value);
    EXPECT_EQ(value, "v");
    schema::ReadDBValue(db_, 1, "vltps", value);
    EXPECT_EQ(value, quoted);
}

}  // namespace

int main(int argc, char** argv) { return mariadb_test::RunTestsWithMariaDbServer(argc, argv); }

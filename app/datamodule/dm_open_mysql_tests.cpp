// The data module on a MariaDB server (mariadb_test_server.h) holding the
// schema's MariaDB form with its structure version: opening reads every
// table object's structure from the server, creates nothing and runs no
// step; the folder services then write and read their rows there, read
// back with the mariadb client. The engine runs as in the program (the
// lookup caches are its in-memory tables).
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"

#include "app/users/password_forms.h"

#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/folders/folders.h"
#include "foundation/dialogs/progress_forms.h"
#include "engine/components/session.h"
#include "data/schema/schema_engine.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

using mariadb_test::Server;

// The engine runs while a data module exists, as in the program (its lookup
// caches are the engine's in-memory tables).
struct EngineRunning {
    // A test declares this ahead of its Tdm. Locals are destroyed in reverse order, so the module
    // and its tables are gone before the engine stops.
    EngineRunning() { ruv::StartDatabaseEngine(); }
    // Stopping in the destructor also covers a test that a failed ASSERT leaves early.
    ~EngineRunning() { ruv::StopDatabaseEngine(); }
};

// The structure each table object read from the server is compared with the schema's own
// description. A count asked through the separate client then shows that the open added no table.
TEST(TdmOpenMySQL, ReadsEveryStructureCreatesNothingAndOpensEveryTable)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    ASSERT_TRUE(FreshServerSchema());

    QTemporaryDir dir;
    ScopedEnvironment environment;
    // The home directory is moved into the temporary one before the module is made, so the module
    // starts out with this value and not with the user's own.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    QStringList progress;
    // The progress window has to exist before the next statement, which takes its bar. A full open
    // moves the bar 86 times: 1 caption, 34 tables prepared, 1 caption, 33 tables activated, 1
    // caption, 12 special folder types and the loaded state, 2 captions, and the closing step.
    module.ShowOpenProgress(QStringLiteral("Opening"), 1000, 0);
    // The signal comes when the bar's value changes, so one entry is one move of the bar. A move
    // without a text of its own records whatever the label still shows.
    QObject::connect(DBopenProgressForm->ProgressBar, &QProgressBar::valueChanged,
                     [&progress] { progress << DBopenProgressForm->Label2->text(); });
    // OpenTables does not connect by itself. Without a connection it returns false before it
    // touches a window or a table.
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.Zentv->GetConnected()) << module.Zentv->LastError;
    ASSERT_TRUE(module.OpenTables());

    for (TVelmDBTable* table : module.ZentvTables()) {
        SCOPED_TRACE(table->GetTableName());
        const schema::TableDesc* desc = schema::FindTable(table->GetTableName());
        // A table object without a description ends the test here, because the column count below
        // dereferences the pointer.
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(table->Kind(), dbkMySQL);
        EXPECT_EQ(table->FieldCount(), int(schema::FinalColumns(*desc).size()));
        // A table that the activation loop of OpenTables does not name must have been left open by
        // PrepareTables, or it fails here.
        EXPECT_TRUE(table->GetActive());
    }
    // The last step is the bar filled as the window closes.
    EXPECT_EQ(progress.size(), 1 + 34 + 1 + 33 + 1 + 13 + 2 + 1);
    // An upgrade step announces itself with a caption such as "Converting Resources...". None
    // among the recorded captions means that no step announced itself.
    EXPECT_FALSE(progress.join("|").contains("Converting"));
    EXPECT_TRUE(module.DatabaseOpen);
    // This schema has no sign-in mode set, so OpenTables ends by starting the administrator
    // session and nobody has to sign in.
    EXPECT_TRUE(module.SignedIn());
    EXPECT_EQ(module.UserCaption(), "Administrator");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                             std::string(MariaDbTestServer::kDatabase) + "'"),
              "34");
}

// The maintenance commands of a local file are off for a database on the
// server, even for the administrator holding every right.
TEST(TdmOpenMySQL, TheMaintenanceCommandsAreOffOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    // With the administrator's rights confirmed first, a disabled command below can be put down to
    // the server and not to a missing permission.
    ASSERT_TRUE(module.CurrentUser.IsAdministrator);
    // No event loop runs in this test, so the state of the commands is brought up to date by hand.
    module.UpdateActions();
    for (QAction* action : {module.actBackupDatabase, module.actRestoreDatabase, module.actRepairDatabase,
                            module.actCompactDatabase, module.actSetDatabasePassword}) {
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    }
}

// "&Backup..." of the orphan clean-up says where a server database is
// backed up; nothing is copied and the clean-up does not start.
TEST(TdmOpenMySQL, TheOrphanCleanUpsBackupSaysAServerIsBackedUpOnItsServer)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    ASSERT_TRUE(FreshServerSchema());
    // No EmailList row is made for this owner, so the row is an orphan that the clean-up would
    // have to remove. Its survival is checked at the end.
    ASSERT_EQ(Server().Sql("INSERT INTO `EmailBody` (`EmailListOwnerId`) VALUES (987654);").exitCode, 0);
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    QStringList dialogs;
    // The text is appended before the size is tested, so size 1 means the first dialog. Its answer
    // takes the backup choice, and later dialogs get the Yes slot.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        return dialogs.size() == 1 ? int(mrNoSlot) : int(mrYesSlot);
    });
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    module.UpdateActions();
    // The clean-up itself stays on offer for a server database, unlike the maintenance commands in
    // the test above.
    ASSERT_TRUE(module.actFixOrphanedRecords->isEnabled());
    module.actFixOrphanedRecordsExecute();
    // Both entries are indexed below, so another count has to stop the test here.
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(dialogs[0].startsWith("This will attempt to remove incorrect data"));
    EXPECT_EQ(dialogs[1], "Zentavo backs up local database files only. A database on a server is backed up on its "
                          "server, with the server's own tools.");
    // The orphan is still on the server, so choosing the backup ended the command before any
    // clean-up.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM `EmailBody` WHERE `EmailListOwnerId` = 987654"), "1");
    EXPECT_EQ(FormProgress, nullptr);
    // A backup of a local file would leave a .zt3 file. The list of names in the home directory is
    // filtered for that text and must come out empty.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).filter(".zt3").size(), 0);
}

// A status-3 user and a user in the older password form sign in on the
// server; the mariadb client reads the rewritten password and LastVisit.
TEST(TdmOpenMySQL, UsersSignInAndAnOlderPasswordIsRewritten)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    // The older password below is enciphered with this key and the module is handed a clone of it,
    // so both sides agree.
    const ruv::TSecretText keyText("Kq7-zX2_pL9mN4vB");
    const std::string hashed = users::HashPasswordWith(ruv::TSecretText("pw3"), std::string(16, '\x07'), 1000);
    const std::string older = users::EncipherUserPassword(keyText, ruv::TSecretText("pw-old"));
    // Permission n is the byte at offset 3 + n of the block. Bytes 5 and 12 are set here, which
    // grants permissions 2 and 9 and leaves the others refused.
    QByteArray block(308, '\0');
    block[3 + 2] = 1;
    block[3 + 9] = 1;
    std::string script = FreshSchemaScript();
    // The first row asks for sign-in. The status 1 row 'boss' keeps OpenTables from switching that
    // off again, and it is not used to sign in. The other two rows carry one password form each,
    // and the permission block goes in as a hexadecimal literal.
    script += "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');\n"
              "INSERT INTO Resources (Username, Password, Status, Caption, ResourceID, ItemSettings, FolderSettings) VALUES "
              "('boss', 'x', 1, 'Boss', 'R-1', NULL, NULL), "
              "('clerk', '" + hashed + "', 3, 'Clerk', 'R-3', X'" + block.toHex().toStdString() + "', X'0700000009000000ffffffff'), "
              "('old', '" + older + "', 2, 'Old', 'R-2', NULL, NULL);\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    // This is set before the first sign-in. The lambda refers to keyText, which is declared ahead
    // of the module and so outlives it.
    module.UserPasswordKey = [&keyText](bool) { return std::optional<ruv::TSecretText>(keyText.Clone()); };
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    EXPECT_FALSE(module.SignedIn());  // sign-in mode with an administrator row

    ASSERT_TRUE(module.SignIn("clerk", "pw3"));
    EXPECT_EQ(module.UserCaption(), "Clerk");
    // The loop walks the whole range of permission numbers, so a block read one byte off would
    // show up as a wrong pair.
    for (int p = 1; p <= 113; ++p)
        EXPECT_EQ(module.HasPermission(p), p == 2 || p == 9) << p;
    // The twelve bytes of FolderSettings are three 32-bit numbers with the low byte first:
    // 07000000 is 7, 09000000 is 9 and ffffffff is -1.
    EXPECT_EQ(module.CurrentUser.FolderList, (QList<int>{7, 9, -1}));
    EXPECT_NE(Server().Value("SELECT LastVisit > 0 FROM Resources WHERE Username = 'clerk'"), "0");
    // The good session is ended first, so the refusal on the next line is judged with nobody
    // signed in.
    module.EndUserSession();
    EXPECT_FALSE(module.SignIn("clerk", "pw4"));

    ASSERT_TRUE(module.SignIn("old", "pw-old"));
    EXPECT_TRUE(module.CurrentUser.IsManager);
    // The stored text is fetched with the client, past the module, so it is what the sign-in
    // really wrote to the server.
    const std::string rewritten = Server().Value("SELECT Password FROM Resources WHERE Username = 'old'");
    EXPECT_TRUE(users::IsHashedPassword(rewritten)) << rewritten;
    // The new form must still accept the same password. A rewrite that changed it would lock the
    // user out at the next sign-in.
    EXPECT_TRUE(users::CheckHashedPassword(ruv::TSecretText("pw-old"), rewritten));
    module.EndUserSession();
    // This second sign-in meets the rewritten password, where the first one met the older form.
    EXPECT_TRUE(module.SignIn("old", "pw-old"));
}

// The remote open command with the fixture's connection values, a refused
// password, and a local file opened afterwards in the same run.
TEST(TdmOpenMySQL, TheRemoteOpenCommandThenALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    // The engine is started by hand here, and the inner block ends the module's life before the
    // engine is stopped after it.
    ruv::StartDatabaseEngine();
    {
        QStringList dialogs;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
            dialogs << d.MessageLabel->text();
            return int(mrYesSlot);
        });
        Tdm module;
        // A leftover local file name is planted so that the check for an empty name below proves
        // that the remote open cleared it.
        module.Options.CurrentDatabaseFileName = dir.path() + "/stale.zt3";
        Tdm::TRemoteDatabase connection = TestServerConnection();
        module.actOpenRemoteDatabaseExecute(connection);
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
        ASSERT_TRUE(module.DatabaseOpen);
        EXPECT_EQ(module.Zentv->Kind(), dbkMySQL);
        for (TVelmDBTable* table : module.ZentvTables())
            EXPECT_TRUE(table->GetActive()) << table->GetTableName();
        EXPECT_TRUE(module.Options.CurrentDatabaseFileName.isEmpty());
        // No local file stands behind a server database. The empty name goes on to the state
        // section below, which then falls back to the database's name.
        EXPECT_TRUE(module.EngineDatabaseFileName().isEmpty());
        // The full text index is a file beside a local database, so it stays closed for a server.
        EXPECT_FALSE(module.VyrFT->GetConnected());
        // The state of a database on a server goes to the section of its name.
        EXPECT_EQ(module.DatabaseStateSectionName(module.EngineDatabaseFileName()),
                  QString::fromLatin1(MariaDbTestServer::kDatabase));

        // Only the password differs from the connection that worked, so the failure can come from
        // nothing else in it.
        connection.Password.Assign("not the password");
        module.actOpenRemoteDatabaseExecute(connection);
        // The database opened before is not kept or restored when the new connection is refused.
        EXPECT_FALSE(module.Connected());
        ASSERT_EQ(dialogs.size(), 2);
        EXPECT_TRUE(dialogs[0].startsWith("Unable to connect to this remote database.\n"));
        // Some reason has to follow the fixed sentence. Its wording belongs to the server or its
        // client library, so only the length is compared.
        EXPECT_GT(dialogs[0].size(), QString("Unable to connect to this remote database.\n").size());
        EXPECT_EQ(dialogs[1], "Unable to open and access the database.");

        const QString local = dir.path() + "/office.zt3";
        schema::WriteTemplate(local.toStdString());
        // The table objects are the same ones that served the server database a moment ago, so
        // this shows that they can change over to a local file.
        module.mruDatabasesClick(local);
        EXPECT_TRUE(module.DatabaseOpen) << dialogs.join("|").toStdString();
        EXPECT_EQ(module.Zentv->Kind(), dbkLocal);
        EXPECT_EQ(module.EngineDatabaseFileName(), local);
        // The database is closed while the module and the engine both still exist.
        module.CloseDatabase();
    }
    ruv::StopDatabaseEngine();
}

// A database on the server without the program's tables (or some of them)
// does not open: the open reports which are missing and leaves nothing
// connected, whatever was open before.
TEST(TdmOpenMySQL, ADatabaseWithoutTheTablesDoesNotOpen)
{
    REQUIRE_MARIADB_SERVER();
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    EngineRunning engine;

    // One refusal: the SQL that damages a fresh schema, and the text expected in the message right
    // after "tables."
    struct Case {
        const char* drop;
        const char* tail;
    };
    // The second case below keeps a pointer into this string, so it is complete before the array
    // is made and stays unchanged while the loop runs.
    std::string everyTable;
    for (const schema::TableDesc& table : schema::Tables())
        everyTable += "DROP TABLE `" + std::string(table.name) + "`;";
    // The message names the missing tables when some are left. With 2 of 34 dropped it lists both,
    // in the module's table order. With all 34 dropped the list would be the whole schema, so the
    // tail is empty.
    const Case cases[] = {
        {"DROP TABLE `Folders`; DROP TABLE `Vault`;", " Missing: Folders, Vault."},
        {everyTable.c_str(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drop);
        // The case before has dropped tables, so the schema is laid down afresh for this one.
        ASSERT_TRUE(FreshServerSchema());
        ASSERT_EQ(Server().Sql(c.drop).exitCode, 0);
        QStringList dialogs;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
            dialogs << d.MessageLabel->text();
            return int(mrYesSlot);
        });
        Tdm module;
        Tdm::TRemoteDatabase connection = TestServerConnection();
        module.actOpenRemoteDatabaseExecute(connection);
        EXPECT_FALSE(module.DatabaseOpen);
        EXPECT_FALSE(module.Connected());
        // One dialog carries both parts: the command's general sentence, and the text of the
        // exception that OpenTables throws.
        ASSERT_EQ(dialogs.size(), 1);
        const QString script = ProgramFile("System/mariadb-tables.sql");
        // Qt fills the three values in one pass. The database name goes in at both places of %1
        // and the script path at both places of %3, as the mariadb command repeats them.
        EXPECT_EQ(dialogs[0],
                  QStringLiteral("Unable to open and access the database.\n\nThe database \"%1\" on the "
                                 "server does not hold Zentavo's tables.%2\n\nTo make them, load the script \"%3\" "
                                 "into this database with the mariadb client, for example: mariadb -h HOST -u USER "
                                 "-p %1 < \"%3\"")
                      .arg(MariaDbTestServer::kDatabase, c.tail, script));
    }
    // The script the refusal names, loaded with the mariadb client, makes
    // the database open, and loading it again changes nothing.
    ASSERT_TRUE(FreshServerSchema());
    std::string everyTableGone;
    for (const schema::TableDesc& table : schema::Tables())
        everyTableGone += "DROP TABLE `" + std::string(table.name) + "`;";
    ASSERT_EQ(Server().Sql(everyTableGone).exitCode, 0);
    // The script is taken from the build directory, and its contents go through the client just as
    // the message tells the user to load them.
    QFile script(ZT_BINARY_DIR "/bin/System/mariadb-tables.sql");
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const std::string text = script.readAll().toStdString();
    // Someone may load the script into a database that already holds rows, so no DROP may stand in
    // it.
    EXPECT_EQ(text.find("DROP"), std::string::npos);
    ASSERT_EQ(Server().Sql(text).exitCode, 0);
    // This row marks the tables as used. It must outlast the second load, and the structure
    // version must not be entered twice.
    ASSERT_EQ(Server().Sql("INSERT INTO `Links` (`FromId`) VALUES (42);").exitCode, 0);
    ASSERT_EQ(Server().Sql(text).exitCode, 0);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM `Links`"), "1");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM `dbBoss` WHERE `MsgId` = 'dbStructureVersion'"), "1");
    {
        QStringList dialogs;
        TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
            dialogs << d.MessageLabel->text();
            return int(mrYesSlot);
        });
        Tdm module;
        Tdm::TRemoteDatabase connection = TestServerConnection();
        module.actOpenRemoteDatabaseExecute(connection);
        EXPECT_TRUE(module.DatabaseOpen) << dialogs.join("|").toStdString();
        EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
        // The tables and the connection are released before the module goes out of scope.
        module.CloseDatabase();
    }
    // The tests share one server, so the database is left holding the plain schema again.
    ASSERT_TRUE(FreshServerSchema());
}

// A server database has no full text index. The calls below cover marking, updating, looking up,
// deleting and rebuilding, and the checks at the end look for traces in the dialogs and in the
// server's rows.
TEST(TdmFullTextMySQL, EveryIndexOperationReturnsAtOnceWithoutAMessage)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    std::string script = FreshSchemaScript();
    // The contact holds a word that an index would have found, so the -1 of the lookup below is
    // not just an empty table's answer.
    script += "INSERT INTO Contacts (FullName) VALUES ('Ingrid Halvorsen');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    QStringList dialogs;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& d) {
        dialogs << d.MessageLabel->text();
        // The answer lets an unexpected dialog close, so the test can go on and report its text.
        return 6;
    });
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.Zentv->GetConnected()) << module.Zentv->LastError;
    ASSERT_TRUE(module.OpenTables());
    EXPECT_FALSE(module.VyrFT->GetConnected());
    EXPECT_EQ(module.FullTextWords(), nullptr);
    module.MarkFullTextChange("Contacts", 46000);
    module.MarkFullTextIndexed("Contacts", 46000);
    module.SetItemIndexTime("Contacts", 1, 46000);
    module.UpdateFullTextIndex("Contacts", -1, true);
    module.UpdateFullTextIndex("Contacts", 1, false);
    // With no index, -1 stands for no word id, both for the lookup and for adding an occurrence.
    EXPECT_EQ(module.GetLexiconWordId("halvorsen"), -1);
    EXPECT_EQ(module.AddWordOccurrence(602, 1, 0, "halvorsen"), -1);
    module.DeleteIndexEntries(0, 0);
    module.RebuildFullTextIndex();
    module.UpdateFullTextIndexIncremental();
    // The commands are not offered (the right needs an index).
    module.UpdateActions();
    EXPECT_FALSE(module.actBuildIndexTasks->isEnabled());
    EXPECT_FALSE(module.actIncrementalIndex->isEnabled());
    EXPECT_TRUE(dialogs.isEmpty()) << dialogs.join("|").toStdString();
    // The marks and times handed in above must not have reached the server, neither as dbBoss
    // values nor in the contact's own column.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM dbBoss WHERE MsgId LIKE 'Last%'"), "0");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Contacts WHERE LastIndexTime IS NOT NULL"), "0");
}

TEST(TdmFoldersMySQL, FolderRowsCountsCachesAndTransactionsOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    EngineRunning engine;
    std::string script = FreshSchemaScript();
    script += "INSERT INTO Folders (FolderType, Name) VALUES (1310, 'Inbox'), (1360, 'Spam'), (1760, 'Sales');\n";
    // The two markers are entered against their positions, so a cache filled in row order would
    // differ from the menu order.
    script += "INSERT INTO FlagMarkers (Name, Position) VALUES ('Later', 2), ('First & foremost', 1);\n";
    // A name outside ASCII, written as UTF-8 bytes, shows that text survives the way to the server
    // and back.
    script += "INSERT INTO TaskTypes (Name) VALUES ('\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba');\n";
    ASSERT_EQ(Server().Sql(script).exitCode, 0);

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    // The values are read over the client's own connection, which sees what is committed and not
    // what the module merely holds in memory.
    const auto value = [](const std::string& sql) { return Server().Value(sql); };
    // OpenTables collected these ids in one query. The client looks up one type at a time, so the
    // two results are independent.
    EXPECT_EQ(std::to_string(module.SpecialFolderId(1310)), value("SELECT id FROM Folders WHERE FolderType = 1310"));
    EXPECT_EQ(std::to_string(module.SpecialFolderId(1760)), value("SELECT id FROM Folders WHERE FolderType = 1760"));

    // The flag cache was filled at open, in menu order.
    QString name;
    // Asked for with true, the name comes back with its ampersand doubled, because a single one in
    // a menu text would mark a shortcut letter.
    module.GetFlagName(std::stoi(value("SELECT id FROM FlagMarkers WHERE Position = 1")), true, name);
    EXPECT_EQ(name, "First && foremost");
    module.GetTypeName(module.TaskTypes.get(), 1, name, false);
    EXPECT_EQ(name, QString::fromUtf8("\xd0\x97\xd0\xb2\xd0\xbe\xd0\xbd\xd0\xbe\xd0\xba"));

    // Documents with their properties rows.
    module.Options.PlannerEventTypes[0] = {"Trip", 0x00FF00, 0x000000};
    // The five documents that follow are made under this folder, and the counts by ParentId below
    // rely on that.
    const int top = module.AddFolder(0, 100, "", 0, 0, 13, "Journals");
    const int journal = module.AddFolder(top, 102, "", 0, 0, 1, "Day");
    const int note = module.AddFolder(top, 202, "<rvxml/>", 0, 0, 5, "Note");
    const int map = module.AddFolder(top, 402, "", 0, 0, 3, "Map");
    const int planner = module.AddFolder(top, 502, "", 0, 0, 7, "Plan");
    const int sheet = module.AddFolder(top, 1740, "", 0, 0, 43, "Sheet");
    const auto id = [](int n) { return std::to_string(n); };
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE `order` = -1000 AND ParentId = " + id(top)), "5");
    EXPECT_EQ(value("SELECT DiaryDate FROM DiaryProperties WHERE DiaryId = " + id(journal)),
              FormatDateTime("yyyy-mm-dd 00:00:00", Today()));
    // The text given to the note, <rvxml/>, is 8 bytes long, and that is the size stored with it.
    EXPECT_EQ(value("SELECT DocumentSize FROM NoteProperties WHERE NoteId = " + id(note)), "8");
    EXPECT_EQ(value("SELECT fCanvasBackColor FROM MindMapProperties WHERE MindMapId = " + id(map)), "16777215");
    // The first event type set in the options is copied into the new planner's row: 0x00FF00 is
    // 65280 in decimal. The client separates columns with tabs.
    EXPECT_EQ(value("SELECT et01Name, et01BackColor, PlannerView FROM PlannerProperties WHERE PlannerId = " +
                    id(planner)),
              "Trip\t65280\t6");
    EXPECT_EQ(value("SELECT FolderId FROM SpreadSheets WHERE SpreadSheetId = " + id(sheet)), id(top));

    // Items moved, counted and deleted; a count of 0 less one is -1.
    const int tasks = module.AddFolder(0, 301, "", 0, 0, 9, "Tasks");
    ASSERT_EQ(Server().Sql("INSERT INTO TaskEvents (FolderId) VALUES (" + id(tasks) + "), (" + id(tasks) +
                           "); INSERT INTO Contacts (Folder) VALUES (" + id(top) + ");")
                  .exitCode,
              0);
    // Two tasks were filed in the folder. One of them is moved, so one is left for the counts and
    // the delete below.
    const int task = std::stoi(value("SELECT MIN(id) FROM TaskEvents"));
    const int contact = std::stoi(value("SELECT id FROM Contacts"));
    module.AddToFolderItemCount(top, -1);
    EXPECT_EQ(value("SELECT NumOfItems FROM Folders WHERE id = " + id(top)), "-1");
    // The stored count is set to match the two rows that were inserted past the module.
    module.SetFolderItemCount(tasks, 2);
    EXPECT_TRUE(module.MoveItemToFolder("TaskEvents", task, top));
    EXPECT_TRUE(module.MoveItemToFolder("Contacts", contact, tasks));
    EXPECT_EQ(value("SELECT Folder FROM Contacts"), id(tasks));
    // The count started at 2, lost the task and gained the contact, so it is 2 again. The top
    // folder went from -1 to 0 and back to -1.
    EXPECT_EQ(value("SELECT NumOfItems FROM Folders WHERE id = " + id(tasks)), "2");
    EXPECT_EQ(value("SELECT NumOfItems FROM Folders WHERE id = " + id(top)), "-1");
    // This counts the rows themselves and not the stored number: one task and one contact are in
    // the folder, while NumOfItems says 2.
    EXPECT_EQ(module.CountFolderItems("TaskEvents", tasks), 1);
    EXPECT_EQ(module.CountFolderItems("Contacts", tasks), 1);
    // Folders is not a table of items, and -1 tells that apart from a count of 0.
    EXPECT_EQ(module.CountFolderItems("Folders", tasks), -1);

    // The delete in one transaction: a failure leaves everything there.
    int writes = 0;
    // The hook lets the first write pass and fails the second. The delete is then broken off
    // halfway, with one write already made that has to be undone.
    module.Zentv->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
    EXPECT_FALSE(module.DeleteFolderAndItems(tasks, "TaskEvents"));
    // The hook is taken off before the retry, which shows that the failed attempt left the
    // transaction state usable.
    module.Zentv->WriteFailureHook = nullptr;
    EXPECT_EQ(value("SELECT COUNT(*) FROM TaskEvents WHERE FolderId = " + id(tasks)), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE id = " + id(tasks)), "1");
    EXPECT_TRUE(module.DeleteFolderAndItems(tasks, "TaskEvents"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM TaskEvents WHERE FolderId = " + id(tasks)), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE id = " + id(tasks)), "0");
    // With an empty table name no items are deleted, but the note's properties row still has to go
    // along with its folder.
    EXPECT_TRUE(module.DeleteFolderAndItems(note, ""));
    EXPECT_EQ(value("SELECT COUNT(*) FROM NoteProperties"), "0");

    // Nested wrappers: nothing is seen outside until the outermost commit.
    module.StartTransaction();
    module.StartTransaction();
    module.AddFolder(0, 601, "", 0, 0, 2, "Pending");
    module.CommitTransaction();
    // The inner commit has run, yet the client does not see the row, so the server's transaction
    // is still open at this point.
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE Name = 'Pending'"), "0");
    module.CommitTransaction();
    EXPECT_EQ(value("SELECT COUNT(*) FROM Folders WHERE Name = 'Pending'"), "1");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while the application object is made, so this has to be set
    // first. The tests then need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    // The tests run inside this call, so the application object and the registered pictures exist
    // for all of them.
    return mariadb_test::RunTestsWithMariaDbServer(argc, argv);
}

// "Open Remote Database..." through the scripted driver against a MariaDB
// server of this test program: the connection dialog's values open the
// server's database, the host and database name lead their recent lists
// afterwards (read by Python's configparser), and a refused login leaves no
// database open. The about window shows the version text. Every door to a
// server database opens it: the home page's link, the MiniBar's menu, and
// the recent databases (the home page's list, the Reopen entries). On the
// server an empty database is refused naming the table script, which the
// mariadb client loads; the orphan clean-up's "&Backup..." says where a
// server database is backed up and changes nothing. Inside a keyring, the
// recent entry reopens the server database without asking, as a file
// reopens.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_server.h"
#include "data/schema/schema.h"
#include "program/drive/drive_test_support.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QProcess>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Both logins run in one program session, the refused one first, so the second also shows that a
// failed attempt does not block a later good one. The results are then checked from outside the
// program: in its settings file and in the server's general log.
TEST(DriveRemote, TheConnectionDialogOpensTheServersDatabase)
{
    MariaDbTestServer server;
    // Without a usable server the test ends here, giving the server's own reason.
    if (!server.Available())
        return MissingReference(server.SkipReason());
    // The server holds the program's tables, as an administrator makes them.
    ASSERT_EQ(server.Sql(FreshSchemaScript()).exitCode, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The string ends in a blank so that a password can be appended as the fifth word. The remote
    // command splits at blanks and accepts four or five words, so none of the values may contain
    // one.
    const QString connect = QStringLiteral("remote 127.0.0.1 %1 %2 %3 ")
                                .arg(server.Port())
                                .arg(QString::fromLatin1(MariaDbTestServer::kDatabase),
                                     QString::fromLatin1(MariaDbTestServer::kUser));
    // Outside a desktop session no keyring answers; the password is then kept nowhere.
    QProcessEnvironment environment;
    // The address names a socket inside the temporary directory that nothing here creates, which
    // cuts the program off from a keyring in the tester's own session.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
    TDriveRun run = RunDrive(home,
                             connect + "wrong-password\n" + connect +
                                 QString::fromLatin1(MariaDbTestServer::kPassword) + "\nabout\nquit\n",
                             {"-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("REMOTE "),
              QStringList({"REMOTE not open", QStringLiteral("REMOTE open ") + MariaDbTestServer::kDatabase}))
        << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("ABOUT "), QStringList{"ABOUT Zentavo 3.1 (1 February 2008)"});
    const std::string settings = (home + "/ZentavoSettings.ini").toStdString();
    // Item 0 is the head of the recent list. Both attempts used the same host and database, so
    // these values hold whichever attempt stored them.
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Hosts.item.0"), "127.0.0.1");
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "DatabaseNames.item.0"), MariaDbTestServer::kDatabase);
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Username.text"), MariaDbTestServer::kUser);
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Password.text"), "<none>");
    // The test user's session read the program's tables.
    QFile log(QString::fromStdString(server.GeneralLogPath()));
    // The log is the server's own record, so it proves the session and the table access
    // independently of the "REMOTE open" line. A failure shows its last 2000 bytes.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray queries = log.readAll();
    EXPECT_TRUE(queries.contains("ztuser@") && queries.contains("Folders")) << queries.right(2000).toStdString();
}

// A temporary home with the environment its runs need. Run may be called several times on one
// object: the settings stay in the same home, so a later run sees what an earlier one stored,
// until the directory goes with the object.
struct RemoteDriveHome {
    QTemporaryDir dir;
    QString home;
    QProcessEnvironment environment;
    // WithKeyring false: no keyring answers, so the dialog asks for the
    // password each time.
    explicit RemoteDriveHome(bool WithKeyring = false)
    {
        // An ASSERT macro returns from the function and cannot be used in a constructor, so a
        // failure is recorded and construction goes on.
        home = dir.path() + "/home";
        EXPECT_TRUE(MakeQuietDriveHome(home));
        if (!WithKeyring)
            environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
        // Screenshots go to the build directory because the temporary home is deleted after the
        // test.
        environment.insert("ZENTAVO_SCREENSHOTS", QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    }
    // "quit" is appended without a separator, so Script must end with a newline; "state" without
    // one would become the command "statequit".
    TDriveRun Run(const QString& Script) { return RunDrive(home, Script + "quit\n", {"-nosplash"}, environment); }
};

// Gives the words that the remote and connection commands take: host, port, database, user and, if
// wanted, the password. With Password false the result has the four words that a CONNECTION line
// prints before its password flag.
QString ServerWords(const MariaDbTestServer& Server, bool Password = true)
{
    return QStringLiteral("127.0.0.1 %1 %2 %3")
               .arg(Server.Port())
               .arg(QString::fromLatin1(MariaDbTestServer::kDatabase), QString::fromLatin1(MariaDbTestServer::kUser)) +
           (Password ? QStringLiteral(" ") + MariaDbTestServer::kPassword : QString());
}

// Each connection command answers just one dialog, so it is placed before the step that opens that
// dialog. The database is closed between the doors, so that every "open" state is the work of the
// door just used.
TEST(DriveRemote, TheHomePageTheMiniBarAndTheRecentListOpenAServerDatabase)
{
    MariaDbTestServer server;
    if (!server.Available())
        return MissingReference(server.SkipReason());
    ASSERT_EQ(server.Sql(FreshSchemaScript()).exitCode, 0);
    RemoteDriveHome drive;
    // The recent entry carries user, host, port and database but no password, which is why
    // reopening it without a keyring brings up the dialog.
    const QString entry = QStringLiteral("mysql://%1@127.0.0.1:%2/%3")
                              .arg(QString::fromLatin1(MariaDbTestServer::kUser))
                              .arg(server.Port())
                              .arg(QString::fromLatin1(MariaDbTestServer::kDatabase));
    // For a server database the state line shows an empty database= even while it is connected and
    // open.
    const QString open = "STATE database= connected=1 open=1";
    // The script answers five dialogs and prints six states. In "= = = =" plus a password, the
    // four signs keep what the dialog shows and only the password is typed. The last mruDatabases0
    // has no answer prepared, because the database is already open and no dialog is expected.
    const TDriveRun run = drive.Run(
        "home intro\nconnection " + ServerWords(server) +
        "\nhome introclick Open Remote Database\nstate\naction actCloseDatabase\n"
        // The page lists the server database; its link asks only the password.
        "home intro\nconnection = = = = " + QString::fromLatin1(MariaDbTestServer::kPassword) +
        "\nhome introclick " + entry + "\nstate\naction actCloseDatabase\n"
        // The MiniBar's menu, then its Reopen entry.
        "minibarmenu\nconnection " + ServerWords(server) +
        "\nminibarmenu Open Remote Database...\nstate\naction actCloseDatabase\n"
        "connection cancel\naction mruDatabases0\nstate\n"
        "connection = = = = " + QString::fromLatin1(MariaDbTestServer::kPassword) +
        "\naction mruDatabases0\nstate\naction mruDatabases0\nstate\n"
        "action actCloseDatabase\nscreenshot remote-home-recent\n");
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_TRUE(run.Lines.contains("INTRO Open Remote Database|ztsys://OpenRemoteDatabase")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("INTRO " + entry + "|ztsys://opendb=" + entry)) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("MINIBARMENU Open Remote Database...")) << all.toStdString();
    // Expected when a recent entry opens the dialog: the four values are filled in from the entry,
    // and the password field is empty.
    const QString shown = "CONNECTION " + ServerWords(server, false) + " password=0";
    // Dialogs 0 and 2 come from the two "Open Remote Database" doors, and whatever they show is
    // accepted by comparing them with themselves. Dialogs 1, 3 and 4 come from recent entries and
    // must show the stored values. The list also fixes the total at five.
    EXPECT_EQ(run.LinesStartingWith("CONNECTION "), QStringList({run.LinesStartingWith("CONNECTION ").value(0), shown,
                                                                 run.LinesStartingWith("CONNECTION ").value(2), shown,
                                                                 shown}))
        << all.toStdString();
    QStringList states;
    // Sections 0 to 3 keep the first four words, such as "STATE database= connected=1 open=1", and
    // drop whatever follows them.
    for (const QString& line : run.LinesStartingWith("STATE "))
        states << line.section(' ', 0, 3);
    // Cancel opens nothing; the open server database again is left as it is.
    EXPECT_EQ(states, QStringList({open, open, open, "STATE database= connected=0 open=0", open, open}))
        << all.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty()) << all.toStdString();
    const std::string settings = (drive.home + "/ZentavoSettings.ini").toStdString();
    EXPECT_EQ(PythonIniValue(settings, "App", "mruDatabases0"), entry.toStdString());
    QFile file(QString::fromStdString(settings));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The whole file is searched, so the password may not appear under any key, nor inside a
    // recent entry.
    EXPECT_FALSE(file.readAll().contains(MariaDbTestServer::kPassword));
}

TEST(DriveRemote, AnEmptyServerDatabaseNamesItsScriptAndTheOrphanBackupChangesNothing)
{
    MariaDbTestServer server;
    if (!server.Available())
        return MissingReference(server.SkipReason());
    // The names come from the program's own schema, so a table added there is dropped here too. IF
    // EXISTS lets the script run whatever tables the database holds.
    std::string dropEvery;
    for (const schema::TableDesc& table : schema::Tables())
        dropEvery += "DROP TABLE IF EXISTS `" + std::string(table.name) + "`;";
    ASSERT_EQ(server.Sql(dropEvery).exitCode, 0);
    RemoteDriveHome drive;
    const QString script = QStringLiteral(ZT_BINARY_DIR "/bin/System/mariadb-tables.sql");
    const TDriveRun refused = drive.Run("remote " + ServerWords(server) + "\nstate\n");
    ASSERT_EQ(refused.ExitCode, 0) << refused.ErrorOutput.toStdString();
    // The doubled backslashes stand for a literal "\n" in the driver's output, which keeps a
    // dialog on one line. Both %1 take the database name and both %2 the script path, cleaned as
    // the message shows it.
    EXPECT_EQ(refused.LinesStartingWith("DIALOG: "),
              QStringList{QStringLiteral("DIALOG: Velm Zentavo  - Error|Unable to open and access the database.\\n\\n"
                                         "The database \"%1\" on the server does not hold Zentavo's tables.\\n\\nTo "
                                         "make them, load the script \"%2\" into this database with the mariadb "
                                         "client, for example: mariadb -h HOST -u USER -p %1 < \"%2\"")
                              .arg(MariaDbTestServer::kDatabase, QDir::cleanPath(script))})
        << refused.Lines.join('\n').toStdString();
    EXPECT_EQ(refused.LinesStartingWith("REMOTE "), QStringList{"REMOTE not open"});

    // The script, loaded by the mariadb client as the message says.
    const ProgramResult loaded = RunProgram(
        {"sh", "-c", "exec \"$0\" --no-defaults -h 127.0.0.1 -P \"$1\" -u \"$2\" --password=\"$3\" \"$4\" < \"$5\"",
         "mariadb", std::to_string(server.Port()), MariaDbTestServer::kUser,
         MariaDbTestServer::kPassword, MariaDbTestServer::kDatabase, script.toStdString()});
    // The shell is needed for the input redirection. "mariadb" is its $0, and port, user,
    // password, database and script are $1 to $5, so no value is pasted into the command text.
    // Because of exec, the exit code is the client's own.
    ASSERT_EQ(loaded.exitCode, 0);
    // This body names an owner that the test does not create, which gives the clean-up a record it
    // would have to remove.
    ASSERT_EQ(server.Sql("INSERT INTO `EmailBody` (`EmailListOwnerId`) VALUES (987654);").exitCode, 0);
    // The answer is set before the action, since the clean-up asks its question as soon as it
    // starts.
    const TDriveRun opened = drive.Run("remote " + ServerWords(server) +
                                       "\nstate\nanswer 7\naction actFixOrphanedRecords\nstate\n");
    ASSERT_EQ(opened.ExitCode, 0) << opened.ErrorOutput.toStdString();
    EXPECT_EQ(opened.LinesStartingWith("REMOTE "), QStringList{QStringLiteral("REMOTE open ") + MariaDbTestServer::kDatabase})
        << opened.Lines.join('\n').toStdString();
    const QStringList dialogs = opened.LinesStartingWith("DIALOG: ");
    // The size is asserted, not just expected, because the next checks index both entries.
    ASSERT_EQ(dialogs.size(), 2) << opened.Lines.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].contains("This will attempt to remove incorrect data")) << dialogs[0].toStdString();
    EXPECT_EQ(dialogs[1], "DIALOG: Velm Zentavo  - Information|Zentavo backs up local database files only. A database "
                          "on a server is backed up on its server, with the server's own tools.");
    // Counted on the server directly: the orphan is still there, so the clean-up did not go on
    // after the backup notice.
    EXPECT_EQ(server.Value("SELECT COUNT(*) FROM `EmailBody` WHERE `EmailListOwnerId` = 987654"), "1");
    // No local database or backup file, with or without a further suffix, may have been written to
    // the home.
    EXPECT_EQ(QDir(drive.home).entryList({"*.zt3", "*.zt3.*"}, QDir::Files), QStringList());
    // Puts the program's tables back, without the orphan row. The other tests load the same script
    // at their own start and do not depend on this step.
    ASSERT_EQ(server.Sql(FreshSchemaScript()).exitCode, 0);
}

// The test runs in two processes. The outer one starts this same test program again inside the
// keyring fixture and judges its result; the inner one, recognised by ZT_DRIVE_INSIDE_KEYRING,
// does the real work.
TEST(DriveRemote, InsideAKeyringTheRecentEntryOpensWithoutAsking)
{
    if (!qEnvironmentVariableIsSet("ZT_DRIVE_INSIDE_KEYRING")) {
        if (RunProgram({"sh", "-c", "command -v dbus-run-session && command -v gnome-keyring-daemon"}).exitCode != 0)
            return MissingReference("dbus-run-session and gnome-keyring-daemon (Debian dbus, gnome-keyring)");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcess run;
        // setProcessEnvironment replaces the whole environment, so the marker is added to a copy
        // of the current one; otherwise PATH and the rest would be lost.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZT_DRIVE_INSIDE_KEYRING", "1");
        run.setProcessEnvironment(env);
        // The link /proc/self/exe resolves to the running test program. The filter must stay equal
        // to this test's name, because one that matches nothing runs no test at all.
        run.start(QStringLiteral(KEYRING_FIXTURE),
                  {dir.path() + "/keyring", QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                   "--gtest_filter=DriveRemote.InsideAKeyringTheRecentEntryOpensWithoutAsking"});
        ASSERT_TRUE(run.waitForFinished(280000));
        const QString out = QString::fromUtf8(run.readAllStandardOutput());
        EXPECT_EQ(run.exitCode(), 0) << out.toStdString() << run.readAllStandardError().toStdString();
        // A skipped test still exits with 0, so the inner skip can only be recognised in the
        // output and is passed on from here.
        if (out.contains("[  SKIPPED ]"))
            return MissingReference("MariaDB inside the keyring fixture");
        // The outer process stops here; everything below runs inside the keyring.
        return;
    }
    MariaDbTestServer server;
    if (!server.Available())
        return MissingReference(server.SkipReason());
    ASSERT_EQ(server.Sql(FreshSchemaScript()).exitCode, 0);
    // With true, the bus address is not overridden, so the fixture's session bus remains the one
    // to use.
    RemoteDriveHome drive(true);
    const QString words = ServerWords(server);
    // The dialog keeps the password in the keyring; the recent entry then
    // opens without it (a dialog that asked would be cancelled).
    const TDriveRun run = drive.Run("connection " + words + "\naction actOpenRemoteDatabase\nstate\n"
                                    "action actCloseDatabase\nconnection cancel\naction mruDatabases0\nstate\n");
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    QStringList states;
    // Sections 2 and 3 leave only the connected and open flags, such as "connected=1 open=1".
    for (const QString& line : run.LinesStartingWith("STATE "))
        states << line.section(' ', 2, 3);
    // The second state follows the recent entry. Had a dialog come up there, the prepared cancel
    // would have refused it and the database would have stayed closed.
    EXPECT_EQ(states, QStringList({"connected=1 open=1", "connected=1 open=1"})) << run.Lines.join('\n').toStdString();
    // Only the first opening showed a dialog; the prepared cancel was not used.
    EXPECT_EQ(run.LinesStartingWith("CONNECTION ").size(), 1) << run.Lines.join('\n').toStdString();
    QFile settings(drive.home + "/ZentavoSettings.ini");
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // The password was remembered for the reopening, yet it must not be in the settings file.
    EXPECT_FALSE(settings.readAll().contains(MariaDbTestServer::kPassword));
}

}  // namespace

// "Open Remote Database..." through the scripted driver against a MariaDB
// server of this test program: the connection dialog's values open the
// server's database, the host and database name lead their recent lists
// afterwards (read by Python's configparser), and a refused login leaves no
// database open. The about window shows the version text.
#include "app/datamodule/dm_mysql_test_support.h"
#include "data/front/mariadb_test_server.h"
#include "data/schema/schema.h"
#include "program/drive/drive_test_support.h"
#include "testing/support/outside_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(DriveRemote, TheConnectionDialogOpensTheServersDatabase)
{
    MariaDbTestServer server;
    if (!server.Available())
        return MissingReference(server.SkipReason());
    // The server holds the program's tables, as an administrator makes them.
    ASSERT_EQ(server.Sql(FreshSchemaScript()).exitCode, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString connect = QStringLiteral("remote 127.0.0.1 %1 %2 %3 ")
                                .arg(server.Port())
                                .arg(QString::fromLatin1(MariaDbTestServer::kDatabase),
                                     QString::fromLatin1(MariaDbTestServer::kUser));
    // Outside a desktop session no keyring answers; the password is then kept nowhere.
    QProcessEnvironment environment;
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
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Hosts.item.0"), "127.0.0.1");
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "DatabaseNames.item.0"), MariaDbTestServer::kDatabase);
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Username.text"), MariaDbTestServer::kUser);
    EXPECT_EQ(PythonIniValue(settings, "DBConnectionForm", "Password.text"), "<none>");
    // The test user's session read the program's tables.
    QFile log(QString::fromStdString(server.GeneralLogPath()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray queries = log.readAll();
    EXPECT_TRUE(queries.contains("ztuser@") && queries.contains("Folders")) << queries.right(2000).toStdString();
}

}  // namespace

// Creating, opening and closing databases as a user does, through the
// scripted driver: the new database and its index, the settings and state
// files read back by Python's configparser, the open of the last database at
// the next start, and the open paths with their dialogs.
#include "program/drive/drive_test_support.h"

#include "engine/components/database.h"
#include "engine/components/session.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kTemplate = QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3");

struct TProcessResult {
    int code = -1;
    QString output;
};

TProcessResult runProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    TProcessResult result;
    if (!process.waitForStarted() || !process.waitForFinished(120000))
        return result;
    result.code = process.exitCode();
    result.output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
    return result;
}

TProcessResult ztsql(const QString& file, const QString& sql)
{
    return runProgram(ZT_BINARY_DIR "/devtools/ztsql", {"-c", sql, file});
}

// A value of an INI file as Python's configparser reads it ("" when absent).
QString iniValue(const QString& file, const QString& section, const QString& key)
{
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print(c.get(sys.argv[2], sys.argv[3], fallback=''), end='')\n");
    return runProgram("/usr/bin/python3", {"-c", script, file, section, key}).output;
}

bool iniHasSection(const QString& file, const QString& section)
{
    const QString script = QStringLiteral(
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
        "c.read(sys.argv[1], encoding='utf-8')\n"
        "print('yes' if c.has_section(sys.argv[2]) else 'no', end='')\n");
    return runProgram("/usr/bin/python3", {"-c", script, file, section}).output == "yes";
}

class DriveDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QDir().mkpath(home());
        QDir().mkpath(data());
    }
    QString home() const { return dir_.path() + "/home"; }
    QString data() const { return dir_.path() + "/data"; }
    QString settings() const { return home() + "/ZentavoSettings.ini"; }
    TDriveRun drive(const QString& script, const QStringList& arguments = {"-nosplash"})
    {
        return RunDrive(home(), script, arguments);
    }
    void writeSettings(const QString& appKeys)
    {
        QFile file(settings());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // No question at exit: the runs end with "quit".
        file.write(("[App]\nConfirmZentvExit=0\n" + appKeys).toUtf8());
    }
    QString copyOfTemplate(const QString& name)
    {
        const QString path = data() + "/" + name;
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kTemplate, path));
        return path;
    }
    static QString openState(const QString& file)
    {
        return "STATE database=" + file + " connected=1 open=1 signedin=1 section=0 user=Administrator";
    }
    static QString noDatabase() { return "STATE database= connected=0 open=0 signedin=0 section=0 user="; }

    QTemporaryDir dir_;
};

TEST_F(DriveDatabaseTest, CreatesOpensAndReopensANewDatabaseAtTheNextStart)
{
    const QString file = data() + "/new.zt3";
    writeSettings({});
    const TDriveRun run = drive("file " + data() + "/new\naction actCreateDatabase\nstate\nquit\n");
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_EQ(run.LinesStartingWith("STATE "), QStringList{openState(file)}) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").isEmpty());

    const TProcessResult boss = ztsql(file, "SELECT MsgId, WStringValue01 FROM dbBoss");
    EXPECT_EQ(boss.code, 0);
    EXPECT_TRUE(boss.output.contains("dbStructureVersion\t2.5")) << boss.output.toStdString();
    QStringList counts;
    for (int n = 3; n <= 32; ++n)
        counts << QStringLiteral("SELECT COUNT(*) FROM FTBase_%1").arg(n);
    counts << "SELECT COUNT(*) FROM FTLexicon";
    const TProcessResult index = ztsql(data() + "/new.zt3si", counts.join(";\n") + ";");
    EXPECT_EQ(index.code, 0) << index.output.toStdString();

    EXPECT_EQ(iniValue(settings(), "App", "mruDatabases0"), file);
    EXPECT_EQ(iniValue(settings(), "App", "CurrentDatabaseFileName"), file);
    EXPECT_TRUE(iniHasSection(home() + "/DatabaseStates.ini", "new0"));

    // With "OpenLastDatabase" on, the next start opens it again.
    QFile ini(settings());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    text.replace("OpenLastDatabase=0", "OpenLastDatabase=1");
    ASSERT_TRUE(text.contains("OpenLastDatabase=1"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
    ini.close();
    const TDriveRun again = drive("state\nquit\n");
    EXPECT_EQ(again.LinesStartingWith("STATE "), QStringList{openState(file)}) << again.Lines.join('\n').toStdString();
}

TEST_F(DriveDatabaseTest, TheOpenPathsAnswerAsTheUserExpects)
{
    const QString office = copyOfTemplate("office.zt3");
    QFile old(data() + "/Family.ZT");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an old database");
    old.close();
    QFile junk(data() + "/junk.zt3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(70000, 'x'));
    junk.close();
    const QString gone = data() + "/gone.zt3";
    const QString openOffice = "file " + office + "\naction actOpenDatabase\n";

    struct Case {
        const char* name;
        QString script;
        QStringList dialogs;
        QString state;
    } cases[] = {
        {"the open file again", openOffice + "file " + office + "\naction actOpenDatabase\nstate\n", {}, openState(office)},
        {"a gone file of the recent list",
         "answer 6\naction mruDatabases0\nstate\n",
         {"DIALOG: Velm Zentavo  - Error|" + gone +
          "\\n\\nThis database cannot be found. Would you like to remove it from the Recently Opened List?"},
         noDatabase()},
        {"a version-1 file in capitals",
         openOffice + "file " + old.fileName() + "\nanswer 7\naction actOpenDatabase\nstate\n",
         {"DIALOG: Velm Zentavo  - Confirmation|Family.ZT\\n\\nThis database needs to be converted from version 1 to "
          "version 3.The conversion process will create a new database file in the new format in the same folder. "
          "This will not remove or change any data in your older file."},
         openState(office)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("mruDatabases.Count=1\nmruDatabases0=" + gone + "\n");
        const TDriveRun run = drive(c.script + "quit\n");
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.LinesStartingWith("DIALOG: "), c.dialogs);
        EXPECT_EQ(run.LinesStartingWith("STATE "), QStringList{c.state}) << run.Lines.join('\n').toStdString();
    }
    // "&Remove from List" took the gone file off the list.
    writeSettings("mruDatabases.Count=1\nmruDatabases0=" + gone + "\n");
    drive("answer 6\naction mruDatabases0\nquit\n");
    EXPECT_EQ(iniValue(settings(), "App", "mruDatabases.Count"), "0");

    // A file that is no database leaves no half-open database and names the engine's reason.
    writeSettings({});
    const TDriveRun notDatabase = drive("file " + junk.fileName() + "\naction actOpenDatabase\nstate\nquit\n");
    const QStringList dialogs = notDatabase.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(dialogs.size(), 1) << notDatabase.Lines.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].startsWith("DIALOG: Velm Zentavo  - Error|Unable to access the database.\\n\\n"));
    EXPECT_TRUE(dialogs[0].contains("Native error")) << dialogs[0].toStdString();
    EXPECT_EQ(notDatabase.LinesStartingWith("STATE "), QStringList{noDatabase()});
}

// A database the engine keeps read-only (a file without write permission)
// leaves the next database as writable as its file is.
TEST_F(DriveDatabaseTest, TheDatabaseOpenedAfterAReadOnlyOneTakesNewItems)
{
    const QString archive = copyOfTemplate("archive.zt3");
    ASSERT_TRUE(QFile::setPermissions(archive, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QString office = copyOfTemplate("office.zt3");
    const TDriveRun run = drive("file " + archive + "\naction actOpenDatabase\nfile " + office +
                                "\naction actOpenDatabase\nstate\nsection 4\nnotes add-notebook Budget\nquit\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("STATE "), QStringList{openState(office)});
    EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").filter("read-only").isEmpty()) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("NOTES added ").size(), 1) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(ztsql(office, "SELECT Name FROM Folders WHERE Name = 'Budget'").output, "Name\nBudget\n");
}

TEST_F(DriveDatabaseTest, TheMailWindowOpensOnAReadOnlyDatabaseWithTheFoldersItHas)
{
    // One file without mail folders, one whose folders the mail window made.
    const QString bare = copyOfTemplate("bare.zt3");
    const QString mailed = copyOfTemplate("mailed.zt3");
    const TDriveRun made = drive("file " + mailed + "\naction actOpenDatabase\nsection 9\nquit\n");
    ASSERT_EQ(made.ExitCode, 0) << made.Lines.join('\n').toStdString();
    const QString folders = "SELECT COUNT(*) AS n FROM Folders WHERE Name IN ('Inbox', 'Sent')";
    ASSERT_EQ(ztsql(mailed, folders).output, "n\n2\n");
    for (const QString& file : {bare, mailed}) {
        SCOPED_TRACE(file.toStdString());
        const QString before = ztsql(file, "SELECT COUNT(*) AS n FROM Folders").output;
        ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        const TDriveRun run = drive("file " + file + "\naction actOpenDatabase\nsection 9\ntree\nquit\n");
        const QString output = run.Lines.join('\n');
        EXPECT_EQ(run.ExitCode, 0) << output.toStdString();
        EXPECT_EQ(run.LinesStartingWith("SECTION "), QStringList{"SECTION current=9 window=TMailsForm"})
            << output.toStdString();
        EXPECT_TRUE(run.LinesStartingWith("ERROR").isEmpty()) << output.toStdString();
        EXPECT_TRUE(run.LinesStartingWith("DIALOG: ").filter("read-only").isEmpty()) << output.toStdString();
        EXPECT_EQ(output.contains(" Inbox [id "), file == mailed) << output.toStdString();
        EXPECT_EQ(ztsql(file, "SELECT COUNT(*) AS n FROM Folders").output, before);
    }
}

TEST_F(DriveDatabaseTest, AnEncryptedDatabaseAsksForItsPassword)
{
    const QString file = copyOfTemplate("secret.zt3");
    {
        ruv::StartDatabaseEngine();
        {
            ruv::TRUVDatabase database;
            database.SetDatabaseName("ENC");
            database.SetDatabaseFileName(file.toStdString());
            database.Exclusive = true;
            ruv::TRUVCryptoParamsEditor crypto;
            crypto.SetCryptoAlgorithm(ruv::craRijndael_256);
            crypto.SetPassword("Geheim 1");
            ASSERT_TRUE(database.ChangeDatabaseSettings(&database.Options, &crypto));
        }
        ruv::StopDatabaseEngine();
    }
    const QString open = "file " + file + "\n";
    const QString prompt = "PASSWORD: Zentavo - Enter Database Password|secret.zt3";
    const QString unable = "DIALOG: Velm Zentavo  - Error|Unable to access the database.";
    struct Case {
        const char* name;
        QString password;
        QStringList dialogs;
        QString state;
        QString recent;
    } cases[] = {
        {"the right password", "Geheim 1", {}, openState(file), file},
        {"a wrong password", "geheim 1",
         {"DIALOG: Velm Zentavo  - Error|The password you have entered is incorrect.", unable}, noDatabase(), ""},
        {"cancelled", "cancel", {unable}, noDatabase(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings({});
        const TDriveRun run = drive(open + "password " + c.password + "\naction actOpenDatabase\nstate\nquit\n");
        EXPECT_EQ(run.LinesStartingWith("PASSWORD: "), QStringList{prompt});
        EXPECT_EQ(run.LinesStartingWith("DIALOG: "), c.dialogs);
        EXPECT_EQ(run.LinesStartingWith("STATE "), QStringList{c.state}) << run.Lines.join('\n').toStdString();
        EXPECT_EQ(iniValue(settings(), "App", "mruDatabases0"), c.recent);
    }
}

} // namespace

// The backup through the scripted driver: a new database with a contact
// written by ztsql is copied by "backup" and by "Backup Database..." with
// its question answered, and each copy dumps as its source; restore is
// never offered.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString ztsqlRun(const QStringList& arguments)
{
    QProcess process;
    process.start(ZT_BINARY_DIR "/devtools/ztsql", arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

TEST(DriveMaintenance, TheBackupCommandsCopyEveryTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString stem = dir.path() + "/office";
    const QString file = stem + ".zt3";
    const QString copy = dir.path() + "/copy.zt3";
    TDriveRun run = RunDrive(home, CreateDatabaseScript(stem) + "quit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    ztsqlRun({"-c", "INSERT INTO Contacts (FirstName, LastName) VALUES ('Ann', 'Lee')", file});

    // The last database opens at the start; the open dialog is not needed.
    run = RunDrive(home,
                   "backup " + copy + "\n"
                   "clock 2026-12-20 10:15:30\n"
                   "answer 7\n"
                   "action actBackupDatabase\n"
                   "action actRestoreDatabase\n"
                   "quit\n",
                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("BACKUP "), QStringList{"BACKUP Complete"}) << run.Lines.join('\n').toStdString();
    EXPECT_TRUE(run.LinesStartingWith("ACTION actBackupDatabase").value(0).contains("enabled"));
    EXPECT_EQ(run.LinesStartingWith("ACTION actRestoreDatabase"), QStringList{"ACTION actRestoreDatabase disabled"});
    // The proposed name carries the date and time in the user's formats.
    const QStringList made = QDir(dir.path()).entryList({"office (*).zt3"}, QDir::Files);
    ASSERT_EQ(made.size(), 1) << run.Lines.join('\n').toStdString();
    const QString backup = dir.path() + "/" + made.first();
    EXPECT_TRUE(made.first().contains("2026") || made.first().contains("26")) << made.first().toStdString();
    for (const QString& target : {copy, backup})
        for (const char* table : {"Contacts", "Folders", "dbBoss"})
            EXPECT_EQ(ztsqlRun({"-dump", table, target}), ztsqlRun({"-dump", table, file})) << target.toStdString() << table;
    EXPECT_TRUE(ztsqlRun({"-c", "SELECT LastName FROM Contacts", copy}).contains("Lee"));
}

}  // namespace

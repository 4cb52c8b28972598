// The backup through the scripted driver: a new database with a contact
// written by ztsql is copied by "backup" and by "Backup Database..." with
// its question answered, and each copy dumps as its source; restore is
// never offered. A backup killed at any moment leaves no false copy, and
// what killed runs leave behind is gone at the next open.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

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

QStringList hiddenLeftovers(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(".partial-") || name.contains(".rebuild-"))
            names << name;
    return names;
}

TEST(DriveMaintenance, AKilledBackupLeavesNothingAtItsNameOrTheWholeCopy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString stem = dir.path() + "/office";
    const QString file = stem + ".zt3";
    ASSERT_EQ(RunDrive(home, CreateDatabaseScript(stem) + "quit\n", {"-nosplash"}).ExitCode, 0);
    QString rows = "START TRANSACTION;\n";
    for (int i = 0; i < 800; ++i)
        rows += QString("INSERT INTO Contacts (FirstName, LastName) VALUES ('F%1', '%2');\n").arg(i).arg(QString(200, 'L'));
    rows += "COMMIT;\n";
    QProcess fill;
    fill.start(ZT_BINARY_DIR "/devtools/ztsql", {file});
    ASSERT_TRUE(fill.waitForStarted());
    fill.write(rows.toUtf8());
    fill.closeWriteChannel();
    ASSERT_TRUE(fill.waitForFinished(120000));
    const QString sourceCount = ztsqlRun({"-c", "SELECT COUNT(*) AS Total FROM Contacts", file});
    ASSERT_TRUE(sourceCount.contains("800")) << sourceCount.toStdString();

    const QString copy = dir.path() + "/copy.zt3";
    int killedWithoutCopy = 0;
    for (int delay = 0; delay < 20; ++delay) {
        QFile::remove(copy);
        QProcess process;
        StartDrive(process, home, {"-nosplash"});
        ASSERT_TRUE(process.waitForStarted());
        process.write(("state\nbackup " + copy + "\nquit\n").toUtf8());
        process.closeWriteChannel();
        // The kill falls inside the copy: it starts once the state is printed
        // and, moving the file's pages as stored, takes a few milliseconds.
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(50);
        QThread::usleep(unsigned(delay * 1000));
        process.kill();
        process.waitForFinished();
        if (!QFile::exists(copy)) {
            ++killedWithoutCopy;
            continue;
        }
        EXPECT_EQ(ztsqlRun({"-c", "SELECT COUNT(*) AS Total FROM Contacts", copy}).toStdString(), sourceCount.toStdString()) << "killed after " << delay << " ms";
    }
    // Most kills land inside the copy, else the test checks nothing.
    EXPECT_GE(killedWithoutCopy, 5);

    // A compaction killed before its rename leaves its rebuilt file and journal.
    ASSERT_TRUE(QFile::copy(file, dir.path() + "/.office.zt3.rebuild-k1lled"));
    QFile journal(dir.path() + "/.office.zt3.rebuild-k1lled-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.close();
    ASSERT_FALSE(hiddenLeftovers(dir.path()).isEmpty());
    const TDriveRun run = RunDrive(home, "state\nquit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString();
    EXPECT_TRUE(run.LinesStartingWith("STATE ").value(0).contains("open=1")) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(hiddenLeftovers(dir.path()), QStringList{});
}

}  // namespace

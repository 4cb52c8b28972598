// "Archive Files..." end to end through the driver: the real dialog archives
// a folder into a zip that Python reads, an encrypted one that 7z opens, a
// self-extracting one, counts its number on in the settings file, and with
// the exit option ends the program.
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Adds to the office fixture a source folder with an umlaut in its name, holding a text file, a
// hidden file and an empty subfolder, and a separate target folder. The tests script the archive
// dialog inside the program, then check from outside: the printed ARCHIVE lines, the archives as
// Python and 7z read them, and the settings file in the home folder.
class DriveArchive : public TDriveOfficeTest {
protected:
    void SetUp() override
    {
        TDriveOfficeTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // setup would go on with a fixture that isn't ready.
        if (HasFatalFailure())
            return;
        source = dir.path() + "/Dokumente Ä";
        target = dir.path() + "/archives";
        QDir().mkpath(source + "/leer");
        QDir().mkpath(target);
        write(source + "/brief.txt", "Sehr geehrte Damen und Herren\n");
        write(source + "/.versteckt", "hidden");
    }
    void write(const QString& Path, const QByteArray& Bytes)
    {
        QFile out(Path);
        // On failure this leaves only write itself; the caller carries on with the failure
        // recorded.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(Bytes);
    }
    QString settings() const
    {
        // A missing file gives an empty string, so the checks for entries fail normally.
        QFile in(home + "/ZentavoSettings.ini");
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    QString all(const TDriveRun& Run) const { return Run.Lines.join('\n') + "\n" + Run.ErrorOutput; }
    QString source, target;
};

// Returns the sorted entry names on one line, then the text of brief.txt. Error output is
// appended, so an archive Python can't read shows its traceback in the failed comparison.
QString pythonNames(const QString& Archive)
{
    QProcess python;
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, zipfile\n"
                                      "z = zipfile.ZipFile(sys.argv[1])\n"
                                      "print(' '.join(sorted(i.filename for i in z.infolist())))\n"
                                      "print(z.read('brief.txt').decode())\n",
                                      Archive});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
}

TEST_F(DriveArchive, TheDialogArchivesAFolderAndCountsOn)
{
    const TDriveRun run = RunDrive(home,
                                   QStringLiteral("archive %1|%2|zip\narchive %1|%2|run|geheim\nquit\n")
                                       .arg(source, target),
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    // Each archive command prints its result and then "ARCHIVE closed", which makes four lines for
    // two commands.
    const QStringList lines = run.LinesStartingWith("ARCHIVE ");
    ASSERT_EQ(lines.size(), 4) << all(run).toStdString();
    // The name box is read after the archive is finished and already holds the next number: the
    // file written is Backup_1.zip while the line says Backup_2.zip. The second command writes
    // Backup_2.run and reports Backup_3.run, and the settings end at 3.
    EXPECT_TRUE(lines[0].startsWith("ARCHIVE Archive completed name=Backup_2.zip log=Finished Archive at "))
        << lines[0].toStdString();
    EXPECT_EQ(lines[1], "ARCHIVE closed");
    EXPECT_TRUE(lines[2].startsWith("ARCHIVE Archive completed name=Backup_3.run log=Finished Archive at "))
        << lines[2].toStdString();

    // The dot sorts before the letters, and the empty folder appears with a trailing slash. The
    // text ends in its own line break and Python's print adds another, hence two at the end.
    EXPECT_EQ(pythonNames(target + "/Backup_1.zip"), ".versteckt brief.txt leer/\nSehr geehrte Damen und Herren\n\n");
    const QString restored = dir.path() + "/restored";
    QProcess sevenZip;
    // 7z takes the password and the output folder joined to their switches, without a blank; -y
    // answers its questions, as nobody can here.
    sevenZip.start("7z", {"x", "-y", "-pgeheim", "-o" + restored, target + "/Backup_2.run"});
    ASSERT_TRUE(sevenZip.waitForFinished(60000));
    EXPECT_EQ(sevenZip.exitCode(), 0);
    QFile letter(restored + "/brief.txt");
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly));
    EXPECT_EQ(letter.readAll(), "Sehr geehrte Damen und Herren\n");

    const QString ini = settings();
    EXPECT_TRUE(ini.contains("Filename.currentbackupnumber=3")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("FromFolders.item.0=" + source + "/")) << ini.toStdString();
    EXPECT_TRUE(ini.contains("Filename.lastbackup=")) << ini.toStdString();
}

TEST_F(DriveArchive, TheExitOptionEndsTheProgramAfterTheArchive)
{
    // The empty field between the two bars is the password and keeps "exit" in fifth place. There
    // is no "quit": the program must end by itself, so the "state" command after it must never
    // print.
    const TDriveRun run = RunDrive(home, QStringLiteral("archive %1|%2|zip||exit\nstate\n").arg(source, target),
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    EXPECT_TRUE(QFile::exists(target + "/Backup_1.zip"));
    EXPECT_EQ(run.Lines.last(), "EXIT") << all(run).toStdString();
    EXPECT_TRUE(run.LinesStartingWith("STATE ").isEmpty());
}

TEST_F(DriveArchive, TheDialogAsAPicture)
{
    const TDriveRun run = RunDrive(home, "archive shot drive_archive_files\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << all(run).toStdString();
    const QStringList shots = run.LinesStartingWith("SCREENSHOT ");
    ASSERT_EQ(shots.size(), 1) << all(run).toStdString();
    // The prefix "SCREENSHOT " is 11 characters long, so the rest is the path. An unreadable file
    // gives a null image of width 0 and fails the size checks.
    const QImage picture(shots[0].mid(11));
    EXPECT_GT(picture.width(), 400);
    EXPECT_GT(picture.height(), 300);
}

}  // namespace

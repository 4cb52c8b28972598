// Runs build/devtools/zentavo_drive for a test: the script goes to its
// standard input, the settings to a private home, the single-instance lock to
// a private runtime folder and the screenshots to a folder of the test's own
// (DriveScreenshotFolder), so runs of parallel tests never meet. A test
// program using it depends on the target zentavo_drive (add_dependencies).
#pragma once

#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

#ifndef ZT_BINARY_DIR
#error "drive_test_support.h is for the test programs, which know ZT_BINARY_DIR"
#endif

struct TDriveRun {
    int ExitCode = -1;
    QStringList Lines;    // standard output, one entry a line
    QString ErrorOutput;  // standard error

    // The lines that start with Prefix ("DIALOG: ", "STATE ", ...).
    QStringList LinesStartingWith(const QString& Prefix) const
    {
        QStringList result;
        for (const QString& line : Lines)
            if (line.startsWith(Prefix))
                result << line;
        return result;
    }
};

// Home is a private folder (it gets "run", "config" and "data" below it);
// Environment adds or replaces variables of the run.
// Makes the private home Home with a settings file that turns the exit
// question off, so a run ends without that dialog; with Database, the program
// opens that file at its start as the last database used. False when it
// cannot.
inline bool MakeQuietDriveHome(const QString& Home, const QString& Database = {})
{
    QDir().mkpath(Home);
    QFile settings(Home + QStringLiteral("/ZentavoSettings.ini"));
    QString text = QStringLiteral("[App]\nConfirmZentvExit=0\n");
    if (!Database.isEmpty())
        text += QStringLiteral("CurrentDatabaseFileName=") + Database + QLatin1Char('\n');
    return settings.open(QIODevice::WriteOnly) && settings.write(text.toUtf8()) > 0;
}

// Copies the build's database template (the program folder's
// "System/Defaults.ds3") to File, readable and writable by the owner only.
// False when it cannot (File already there, say).
inline bool CopyDriveTemplate(const QString& File)
{
    if (!QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), File))
        return false;
    return QFile::setPermissions(File, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The script lines that create the database Stem + ".zt3" through "Create
// Database" (the save dialog answered with Stem, the offer after it
// declined); the program then has it open, the administrator signed in.
inline QString CreateDatabaseScript(const QString& Stem)
{
    return QStringLiteral("file %1\naction actCreateDatabase\nanswer 7\n").arg(Stem);
}

// The date of a sample message: 1 December 2026 at Hour o'clock, UTC.
inline QByteArray SampleMailDate(int Hour)
{
    return QByteArray("Tue, 01 Dec 2026 ") + QByteArray::number(Hour).rightJustified(2, '0') + ":00:00 +0000";
}

// Writes a plain-text message to me@example.org from From with Subject,
// Date and Body to the file Path and adds the line that stores it
// ("mail store Path") to Script. False when the file cannot be written.
inline bool AddSampleMail(QString& Script, const QString& Path, const QByteArray& From, const QByteArray& Subject,
                          const QByteArray& Date, const QByteArray& Body)
{
    QFile out(Path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const QByteArray message = "From: " + From + "\r\nTo: me@example.org\r\nSubject: " + Subject + "\r\nDate: " + Date +
                               "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n\r\n" + Body + "\r\n";
    if (out.write(message) != message.size())
        return false;
    Script += QStringLiteral("mail store %1\n").arg(Path);
    return true;
}

// The words tesseract reads in the picture file Picture, enlarged first as
// small screen text needs (the enlarged copy goes to the folder Work); empty
// when it cannot.
inline QString ReadPictureWords(const QString& Picture, const QString& Work)
{
    const QImage image(Picture);
    if (image.isNull())
        return {};
    const QString enlarged = Work + QStringLiteral("/ocr.png");
    image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(enlarged);
    // Read as a page, then as sparse text: the page reading joins lines of
    // panes side by side that happen to share a baseline (a tree row beside
    // the editor's ruler) and may misread both; the sparse reading takes
    // each block alone. What either reads is in the picture.
    QString words;
    for (const char* mode : {"3", "11"}) {
        const ProgramResult result = RunProgram({"tesseract", enlarged.toStdString(), "-", "--psm", mode});
        if (result.exitCode != 0)
            return QString();
        words += QString::fromStdString(result.output) + QLatin1Char('\n');
    }
    return words;
}

// The folder the screenshots of the running test go to:
// build/screenshots/<Suite>.<Test>/ (made now), so tests that run at the same
// time never write or read one another's pictures.
inline QString DriveScreenshotFolder()
{
    QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(test->name());
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        folder += QLatin1Char('/') + name;
    }
    QDir().mkpath(folder);
    return folder;
}

// Prepares Process to run the driver in Home (as RunDrive does) and starts it
// with the script from standard input; for runs beside others, whose output
// the test reads as it comes.
inline void StartDrive(QProcess& Process, const QString& Home, const QStringList& Arguments = {},
                       const QProcessEnvironment& Environment = {})
{
    for (const char* folder : {"run", "config", "data"}) {
        QDir().mkpath(Home + QLatin1Char('/') + QLatin1String(folder));
        QFile::setPermissions(Home + QLatin1Char('/') + QLatin1String(folder),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZENTAVO_HOME"), Home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), Home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    for (const QString& key : Environment.keys())
        environment.insert(key, Environment.value(key));
    Process.setProcessEnvironment(environment);
    Process.start(QStringLiteral(ZT_BINARY_DIR "/devtools/zentavo_drive"), QStringList{QStringLiteral("-")} + Arguments);
}

inline TDriveRun RunDrive(const QString& Home, const QString& Script, const QStringList& Arguments = {},
                          const QProcessEnvironment& Environment = {})
{
    QProcess process;
    StartDrive(process, Home, Arguments, Environment);
    TDriveRun run;
    if (!process.waitForStarted())
        return run;
    process.write(Script.toUtf8());
    process.closeWriteChannel();
    // A hung run is a failure of its own, not a wait without end.
    if (!process.waitForFinished(180000))
        process.kill();
    process.waitForFinished();
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.ErrorOutput = QString::fromUtf8(process.readAllStandardError());
    return run;
}

#ifdef ZT_ZTSQL
#include <gtest/gtest.h>

// The output of ztsql running Sql on the database File (the test fails when
// ztsql does).
inline std::string DriveSql(const QString& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << Sql;
    return result.output;
}

// Makes the quiet home Home and the database Dir + "/new.zt3" through
// "Create Database", with the contact folders Folders added in the contacts
// section: their ids in that order, or an empty list (the test failed) when
// the run did not make them all.
inline QStringList MakeDriveContactFolders(const QString& Dir, const QString& Home, const QStringList& Folders)
{
    if (!MakeQuietDriveHome(Home)) {
        ADD_FAILURE() << "cannot make " << Home.toStdString();
        return {};
    }
    QString script = QStringLiteral("file %1/new\naction actCreateDatabase\nsection 2\n").arg(Dir);
    for (const QString& folder : Folders)
        script += QStringLiteral("contacts add-folder %1\n").arg(folder);
    const TDriveRun run = RunDrive(Home, script + QStringLiteral("quit\n"), {QStringLiteral("-nosplash")});
    QStringList ids;
    for (const QString& line : run.LinesStartingWith(QStringLiteral("FOLDER ")))
        ids << line.mid(7);
    if (run.ExitCode != 0 || ids.size() != Folders.size()) {
        ADD_FAILURE() << run.Lines.join(QLatin1Char('\n')).toStdString() << run.ErrorOutput.toStdString();
        return {};
    }
    return ids;
}

// A database "office.zt3" copied from the build's template into a private
// folder, beside a quiet home for the runs of the program.
class TDriveOfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + QStringLiteral("/office.zt3");
        ASSERT_TRUE(CopyDriveTemplate(file));
        home = dir.path() + QStringLiteral("/home");
        ASSERT_TRUE(MakeQuietDriveHome(home));
    }
    QTemporaryDir dir;
    QString file, home;
};

// A database copied from the build's template, and runs of the program on it
// at a test clock, each with a fresh home whose section "App" gets Settings
// first. Each run starts with "clock", the fixture's Before lines and the
// database opened, then Script, then "quit".
class TDriveTemplateTest : public ::testing::Test {
protected:
    TDriveTemplateTest(QString FileName, QString Before) : FFileName(std::move(FileName)), FBefore(std::move(Before)) {}
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + QLatin1Char('/') + FFileName;
        ASSERT_TRUE(CopyDriveTemplate(file_));
    }
    TDriveRun Run(const QString& Clock, const QString& Script, const QString& Settings = {})
    {
        const QString home = dir_.path() + QStringLiteral("/home%1").arg(++runs_);
        QDir().mkpath(home);
        if (!Settings.isEmpty()) {
            QFile ini(home + QStringLiteral("/ZentavoSettings.ini"));
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write((QStringLiteral("[App]\n") + Settings + QStringLiteral("\n")).toUtf8());
        }
        const TDriveRun run = RunDrive(home,
                                       QStringLiteral("clock ") + Clock + QLatin1Char('\n') + FBefore + QStringLiteral("file ") +
                                           file_ + QStringLiteral("\naction actOpenDatabase\n") + Script +
                                           QStringLiteral("quit\n"),
                                       {QStringLiteral("-nosplash")});
        EXPECT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join(QLatin1Char('\n')).toStdString();
        return run;
    }
    QTemporaryDir dir_;
    QString file_;
    int runs_ = 0;

private:
    QString FFileName;
    QString FBefore;
};
#endif

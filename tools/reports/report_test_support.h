// Shared helpers of the reports tests: a private folder with a data folder
// and its "Reports" settings file, report_probe runs and Python's
// configparser reading a settings file back.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "foundation/utils/test_support.h"
#include "tools/reports/report_status_test_support.h"

#include <gtest/gtest.h>

struct TProbeResult {
    int ExitCode = -1;
    QString Out;
    QStringList Lines() const { return Out.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

inline TProbeResult RunProgram(const QString& Program, const QStringList& Args, const QByteArray& Input = {})
{
    QProcess process;
    process.start(Program, Args);
    if (!Input.isEmpty())
        process.write(Input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    TProbeResult result;
    result.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        std::fprintf(stderr, "%s", errors.constData());
    return result;
}

inline TProbeResult RunReportProbe(const QStringList& Args) { return RunProgram(QStringLiteral(REPORT_PROBE), Args); }

// Python's configparser on a settings file: Script gets the parser as "c"
// (keys compared without case, no interpolation) and prints what it checks.
inline QString ReadWithConfigParser(const QString& File, const QString& Script)
{
    const QString program = QStringLiteral("import configparser, sys\n"
                                           "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                                           "c.read(sys.argv[1], encoding='utf-8')\n") +
                            Script;
    return RunProgram(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), program, File}).Out.trimmed();
}

// A private folder (mode 0700) holding the data folder "Data Files" with its
// "Reports" folder; File() is the settings file in it.
class TReportFolder {
public:
    TReportFolder() { QDir().mkpath(Reports()); }
    QString Root() const { return FDir.path(); }
    QString Data() const { return FDir.path() + QStringLiteral("/Data Files"); }
    QString Reports() const { return Data() + QStringLiteral("/Reports"); }
    QString File() const { return Reports() + QStringLiteral("/ReportSettings.ztr"); }
    void Write(const QByteArray& Text) const
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Text);
    }

private:
    QTemporaryDir FDir;
};

// LibreOffice as an outside reference: converting a file with soffice
// --headless --convert-to. An soffice that is not on PATH is a missing
// reference (MissingReference); one that is there and fails (an exit code,
// no result within the time, no file written) is a failure with its output.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

struct TOfficeConversion {
    bool Missing = false;   // no soffice on PATH
    QString File;           // the converted file, empty on failure
    QString Failure;        // what went wrong, with soffice's output
};

// Converts Source to Format (a --convert-to value such as "xls", "fods" or
// "csv") into OutDir, with a private profile under ProfileDir. The result
// is OutDir/<Source's base name>.<Extension>, Extension Format's first part
// unless given.
inline TOfficeConversion ConvertWithOffice(const QString& Source, const QString& Format, const QString& OutDir,
                                           const QString& ProfileDir, const QString& Extension = QString(),
                                           int TimeoutMs = 240000)
{
    TOfficeConversion result;
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        result.Missing = true;
        return result;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(office, {QStringLiteral("-env:UserInstallation=file://") + ProfileDir, QStringLiteral("--headless"),
                           QStringLiteral("--convert-to"), Format, QStringLiteral("--outdir"), OutDir, Source});
    const bool finished = process.waitForFinished(TimeoutMs);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const QString output = QString::fromUtf8(process.readAll());
    const QString extension = Extension.isEmpty() ? Format.section(QLatin1Char(':'), 0, 0) : Extension;
    const QString target = QDir(OutDir).filePath(QFileInfo(Source).completeBaseName() + QLatin1Char('.') + extension);
    if (!finished)
        result.Failure = QStringLiteral("soffice did not finish in %1 s: ").arg(TimeoutMs / 1000) + output;
    else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        result.Failure = QStringLiteral("soffice failed with exit code %1: ").arg(process.exitCode()) + output;
    else if (!QFileInfo::exists(target))
        result.Failure = QStringLiteral("soffice wrote no ") + target + QStringLiteral(": ") + output;
    else
        result.File = target;
    return result;
}

// LibreOffice as the independent reader and writer of the rich-text tests:
// one headless run converts any number of files. Every run gets a profile
// folder of its own (a private temporary folder), so tests running in
// parallel never share one; tests skip when soffice is not installed.
#pragma once

#include "testing/support/python_reference.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <string>
#include <vector>

// What a test prints when it skips for want of LibreOffice.
inline const char* const kNoLibreOffice = "soffice (Debian libreoffice-writer-nogui) is not installed: skipped";

// True when soffice is on the PATH.
inline bool libreOfficeAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// Converts every input into outDir as target ("rtf", "fodt", "html",
// "txt:Text (encoded):UTF8", ...), the output named after the input with the
// target's extension. Returns false, with soffice's output in *log, when
// soffice fails or an output is missing.
inline bool convertWithLibreOffice(const QStringList& inputs, const QString& target, const QString& outDir,
                                   const QStringList& extra = {}, std::string* log = nullptr)
{
    QTemporaryDir profile;
    if (!profile.isValid())
        return false;
    std::vector<std::string> command{"soffice",
                                     ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
                                     "--headless", "--norestore"};
    for (const QString& arg : extra)
        command.push_back(arg.toStdString());
    command.insert(command.end(), {"--convert-to", target.toStdString(), "--outdir", outDir.toStdString()});
    for (const QString& input : inputs)
        command.push_back(input.toStdString());
    const ProgramResult result = RunProgram(command);
    if (log)
        *log = result.output;
    if (result.exitCode != 0)
        return false;
    const QString extension = target.section(QLatin1Char(':'), 0, 0);
    for (const QString& input : inputs)
        if (!QFileInfo::exists(QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.') + extension)))
            return false;
    return true;
}

// The one output of converting input, or empty bytes when that failed.
inline QByteArray convertedByLibreOffice(const QString& input, const QString& target, const QString& outDir,
                                         const QStringList& extra = {})
{
    if (!convertWithLibreOffice({input}, target, outDir, extra))
        return {};
    QFile file(QDir(outDir).filePath(QFileInfo(input).completeBaseName() + QLatin1Char('.')
                                     + target.section(QLatin1Char(':'), 0, 0)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

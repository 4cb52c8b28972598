// For the bookmark import tests: bookmarkprobe and ztsql run on a database
// file, the tests' Python writers of outside files (the Tidelo struct
// script, configparser shortcut files), and the scrambled password the
// Tidelo fixtures carry under the default key.
#pragma once

#include "foundation/utils/text_utils.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct TProbeRun {
    int ExitCode = -1;
    QString Output, Errors;
};

inline TProbeRun RunBookmarkProbe(const QStringList& Arguments, const QByteArray& Input = {},
                                  const QString& Program = QStringLiteral(ZT_BOOKMARKPROBE))
{
    QProcess probe;
    probe.start(Program, Arguments);
    probe.write(Input);
    probe.closeWriteChannel();
    TProbeRun run;
    if (!probe.waitForFinished(120000))
        return run;
    run.ExitCode = probe.exitStatus() == QProcess::NormalExit ? probe.exitCode() : -1;
    run.Output = QString::fromUtf8(probe.readAllStandardOutput());
    // Qt's own warnings aside: the probe's message is its last line.
    const QStringList errors = QString::fromUtf8(probe.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    run.Errors = errors.isEmpty() ? QString() : errors.last() + u'\n';
    return run;
}

// A query's result as ztsql prints it (a header line, then tab-separated rows).
inline QString BookmarkSql(const QString& File, const QString& Sql)
{
    QProcess ztsql;
    ztsql.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    ztsql.waitForFinished(60000);
    return QString::fromUtf8(ztsql.readAllStandardOutput());
}

// The default of "TideloPasswordKey", as the fixtures' files are made with it.
inline constexpr std::uint16_t kTestTideloKey = 31029;

inline QString TideloPasswordHex(const QByteArray& Plain)
{
    return QString::fromLatin1(ScrambleString(Plain, kTestTideloKey).toHex());
}

// A Tidelo file written by the tests' struct script from Content.
inline bool WriteTideloFile(const QJsonObject& Content, const QString& File)
{
    const QString json = File + QStringLiteral(".json");
    QFile out(json);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(QJsonDocument(Content).toJson());
    out.close();
    const int code = QProcess::execute(QStringLiteral("/usr/bin/python3"),
                                       {QStringLiteral(ZT_BOOKMARK_TEST_DATA "/tidelo_writer.py"), json, File});
    return code == 0 && QFile::exists(File);
}

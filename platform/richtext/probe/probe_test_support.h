// Running richdoc_probe's edit scripts from the rich-text tests.
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

struct ProbeEditRun {
    bool finished = false;
    int exitCode = -1;
    QString output, errors;
    // The output lines that are no editor events ("EVENT ...").
    QStringList results() const
    {
        QStringList lines;
        for (const QString& line : output.split(QLatin1Char('\n')))
            if (!line.isEmpty() && !line.startsWith(QLatin1String("EVENT")))
                lines << line;
        return lines;
    }
};

// Writes script to folder/script.txt and runs "richdoc_probe edit - OUT
// script" (the document written to out).
inline ProbeEditRun runProbeEditScript(const QString& folder, const QByteArray& script, const QString& out)
{
    ProbeEditRun run;
    const QString path = folder + QStringLiteral("/script.txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
        return run;
    file.close();
    QProcess probe;
    probe.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"), {QStringLiteral("edit"), QStringLiteral("-"), out, path});
    run.finished = probe.waitForFinished(60000);
    run.exitCode = probe.exitCode();
    run.output = QString::fromUtf8(probe.readAllStandardOutput());
    run.errors = QString::fromUtf8(probe.readAllStandardError());
    return run;
}

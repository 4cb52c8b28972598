// The note transfer tests' scripted Python peer (note_peer.py) run beside the
// Qt event loop, bounded in time.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

inline QString NotePeerScript() { return QStringLiteral(ZT_NOTE_PEER); }

inline void PumpEventsUntil(const std::function<bool()>& Done, int TimeoutMs = 15000)
{
    QElapsedTimer timer;
    timer.start();
    while (!Done() && timer.elapsed() < TimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A peer that connects to 127.0.0.1:Port and runs Script (JSON).
inline std::unique_ptr<QProcess> StartNoteClientPeer(quint16 Port, const QByteArray& Script)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral("/usr/bin/python3"),
             {NotePeerScript(), QStringLiteral("client"), QString::number(Port), QStringLiteral("127.0.0.1"),
              QString::fromUtf8(Script)});
    p->waitForStarted(5000);
    return p;
}

inline QStringList FinishNotePeer(QProcess& P)
{
    PumpEventsUntil([&] { return P.state() == QProcess::NotRunning; }, 20000);
    if (P.state() != QProcess::NotRunning) {
        P.kill();
        P.waitForFinished(2000);
    }
    QStringList log;
    for (const QJsonValue& v : QJsonDocument::fromJson(P.readAllStandardOutput()).array())
        log << v.toString();
    return log;
}

// A peer listening on 127.0.0.1 that runs Script on its first connection;
// Port is the port it took.
struct TNoteServerPeer {
    QTemporaryDir Dir;
    std::unique_ptr<QProcess> Process = std::make_unique<QProcess>();
    quint16 Port = 0;

    explicit TNoteServerPeer(const QByteArray& Script)
    {
        const QString portFile = Dir.filePath(QStringLiteral("port"));
        Process->start(QStringLiteral("/usr/bin/python3"),
                       {NotePeerScript(), QStringLiteral("server"), portFile, QString::fromUtf8(Script)});
        Process->waitForStarted(5000);
        PumpEventsUntil([&] { return QFile::exists(portFile); }, 10000);
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly))
            Port = quint16(f.readAll().toUInt());
    }
    QStringList Finish() { return FinishNotePeer(*Process); }
};

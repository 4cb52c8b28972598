// A DNS block-list zone "bl.test" served on loopback by Python's dnslib
// (testdata/dnsbl_server.py) for the spam-check tests, with the queries it
// got.
#pragma once

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace mail {

class TLoopbackZone {
public:
    TLoopbackZone()
    {
        log = dir.path() + "/queries.txt";
        server.start("/usr/bin/python3", {ZT_TEST_DATA_DIR "/dnsbl_server.py", "bl.test", log});
        if (server.waitForReadyRead(10000))
            port = server.readLine().trimmed().toInt();
    }
    ~TLoopbackZone()
    {
        server.closeWriteChannel();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished();
    }
    QStringList Queries() const
    {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString NameServer() const { return QStringLiteral("127.0.0.1:%1").arg(port); }

    QTemporaryDir dir;
    QString log;
    QProcess server;
    int port = 0;
};

}  // namespace mail

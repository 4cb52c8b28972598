// What the tests of web fetching share: the loopback web server of
// testdata/fetch_test_server.py, started on a free port for one test and
// stopped with it (it also ends by itself after five minutes), and a wait
// that lets events through until a condition holds or a time runs out.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>

class TFetchTestServer {
public:
    // Starts the server; SentFolder receives a copy of every 2xx body.
    // Extra: "--tls CERT KEY", "--delay SECONDS".
    TFetchTestServer(const QString& ScriptPath, const QString& SentFolder, const QStringList& Extra = {})
        : sentFolder_(SentFolder)
    {
        QDir().mkpath(SentFolder);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("/usr/bin/python3"), QStringList{ScriptPath, SentFolder} + Extra);
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && process_.state() != QProcess::NotRunning) {
            if (process_.canReadLine() || process_.waitForReadyRead(200)) {
                const QByteArray line = process_.readLine().trimmed();
                if (line.startsWith("PORT ")) {
                    port_ = line.mid(5).toInt();
                    break;
                }
            }
        }
    }
    ~TFetchTestServer()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    TFetchTestServer(const TFetchTestServer&) = delete;
    TFetchTestServer& operator=(const TFetchTestServer&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    QString Url(const QString& Path, const QString& Scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(Scheme).arg(port_).arg(Path);
    }
    // The bytes the server sent for Path, empty when it sent none.
    QByteArray Sent(const QString& Path) const
    {
        QString name = Path;
        while (name.startsWith(QLatin1Char('/')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('/')))
            name.chop(1);
        QFile file(sentFolder_ + QLatin1Char('/') + name.replace(QLatin1Char('/'), QLatin1Char('_')));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    QProcess process_;
    QString sentFolder_;
    int port_ = 0;
};

// Lets events through until Condition holds or Ms milliseconds have passed;
// answers Condition().
inline bool WaitUntil(const std::function<bool()>& Condition, int Ms)
{
    QDeadlineTimer deadline(Ms);
    while (!Condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return Condition();
}

// The path of the test server script.
inline QString FetchTestServerScript()
{
    return QStringLiteral(ZT_SOURCE_DIR "/platform/webfetch/testdata/fetch_test_server.py");
}

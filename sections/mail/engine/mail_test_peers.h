// What the mail engine's and windows' tests share: letting the main
// thread's events through while a mail thread works, running the tools, the
// scripted POP3 server of testdata and its feed web server on loopback.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

// Lets the main thread's events through until Done answers True (False
// after Seconds).
inline bool PumpUntil(const std::function<bool()>& Done, int Seconds = 30)
{
    QElapsedTimer clock;
    clock.start();
    while (!Done()) {
        if (clock.elapsed() > Seconds * 1000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs Program with Arguments and Input; its standard output (the exit
// status into Status).
inline QByteArray RunTool(const QString& Program, const QStringList& Arguments, const QByteArray& Input, int& Status)
{
    QProcess run;
    run.start(Program, Arguments);
    EXPECT_TRUE(run.waitForStarted());
    run.write(Input);
    run.closeWriteChannel();
    EXPECT_TRUE(run.waitForFinished(120000));
    Status = run.exitCode();
    return run.readAllStandardOutput();
}

// The scripted server of testdata, serving the messages of a folder.
class ScriptedPop3 {
public:
    ScriptedPop3(const QString& folder, int hang = 0) : folder_(folder)
    {
        QStringList arguments{QStringLiteral(ZT_TEST_DATA_DIR "/pop3_server.py"), folder};
        if (hang)
            arguments << QStringLiteral("--hang") << QString::number(hang);
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        EXPECT_TRUE(process_.waitForStarted());
        EXPECT_TRUE(PumpUntil([&] { return QFile::exists(folder + "/port"); }, 30));
        QFile file(folder + "/port");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        port = file.readAll().toInt();
    }
    ~ScriptedPop3()
    {
        process_.kill();
        process_.waitForFinished();
    }
    int port = 0;

private:
    QString folder_;
    QProcess process_;
};

// The feed parser's fixtures, which the feed web server serves.
const QString kFeedFixturesFolder = QStringLiteral(ZT_SOURCE_DIR "/platform/feeds/testdata");

// The web server of testdata/feed_server.py.
class FeedWebServer {
public:
    explicit FeedWebServer(const QString& Folder) : folder_(Folder)
    {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(ZT_SOURCE_DIR "/sections/mail/engine/testdata/feed_server.py"), Folder,
                        kFeedFixturesFolder});
        EXPECT_TRUE(process_.waitForStarted());
        EXPECT_TRUE(PumpUntil([&] { return QFile::exists(Folder + "/ports"); }, 60));
        QFile file(Folder + "/ports");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> words = file.readAll().split(' ');
        EXPECT_EQ(words.size(), 3);
        if (words.size() == 3) {
            plain = words[0].toInt();
            tls = words[1].toInt();
            cert = QString::fromLocal8Bit(words[2]);
        }
    }
    ~FeedWebServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    QString Http(const QString& Path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(plain).arg(Path); }
    QString Https(const QString& Path) const { return QStringLiteral("https://localhost:%1%2").arg(tls).arg(Path); }
    QStringList Requests() const
    {
        QFile file(folder_ + "/requests");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    int plain = 0, tls = 0;
    QString cert;

private:
    QString folder_;
    QProcess process_;
};

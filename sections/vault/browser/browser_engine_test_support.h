// What the browser's tests on the real engine share: a private X display
// (Xvfb, its number chosen by the server itself), the tests' web server on
// 127.0.0.1 (testdata/browser_test_server.py, plain or TLS, on a free port),
// a certificate authority and a server certificate made by openssl, and a
// wait that lets events through until a condition holds.
#pragma once

#include "testing/support/test_certificates.h"

#include <QApplication>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>

// Runs Xvfb with -displayfd and points DISPLAY at it. Without Xvfb the
// caller keeps the platform it has.
class TXvfbDisplay {
public:
    bool Start()
    {
        int ends[2];
        if (pipe(ends) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            const std::string fd = std::to_string(ends[1]);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        if (pid_ < 0) {
            close(ends[0]);
            return false;
        }
        std::string number;
        char c = 0;
        while (read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(ends[0]);
        if (number.empty())
            return false;
        display_ = ":" + number;
        setenv("DISPLAY", display_.c_str(), 1);
        return true;
    }
    ~TXvfbDisplay()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The platform for a test program on the real engine: the private display
// when Xvfb runs, else the screenless one. Call before the application exists.
inline void UseTestDisplay(TXvfbDisplay& Display)
{
    if (Display.Start())
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    else
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

// Lets events through until Done() or Milliseconds have passed.
template <typename Done>
bool WaitUntil(Done done, int Milliseconds = 30000)
{
    QDeadlineTimer deadline(Milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

// The tests' web server as a child process; it ends when this object goes.
class TTestWebServer {
public:
    TTestWebServer() : script_(QStringLiteral(ZT_TEST_DATA_DIR "/browser_test_server.py")) {}
    // Another server script of the same manner (prints "PORT <n>", ends when
    // its standard input closes).
    explicit TTestWebServer(QString Script) : script_(std::move(Script)) {}
    // Extra: "--tls CERT KEY", "--marker FILE".
    bool Start(const QStringList& Extra = {})
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{script_} + Extra);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000))
            return false;
        while (process_.waitForReadyRead(15000) || process_.canReadLine()) {
            const QByteArray line = process_.readLine().trimmed();
            if (line.startsWith("PORT ")) {
                port_ = line.mid(5).toInt();
                return port_ > 0;
            }
            if (line.isEmpty() && !process_.canReadLine() && process_.state() != QProcess::Running)
                return false;
        }
        return false;
    }
    ~TTestWebServer()
    {
        if (process_.state() == QProcess::Running) {
            process_.closeWriteChannel();
            if (!process_.waitForFinished(5000)) {
                process_.kill();
                process_.waitForFinished(5000);
            }
        }
    }
    int Port() const { return port_; }
    QString Url(const QString& Path, bool Tls = false) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(Tls ? "https" : "http").arg(port_).arg(Path);
    }

private:
    QString script_;
    QProcess process_;
    int port_ = 0;
};

// Makes Home/.pki/nssdb (the user's certificate store the engine reads)
// trusting the authority CaFile for web sites.
inline bool TrustTestAuthority(const QString& Home, const QString& CaFile)
{
    const QString db = Home + QStringLiteral("/.pki/nssdb");
    QDir().mkpath(db);
    auto run = [](const QStringList& arguments) {
        QProcess certutil;
        certutil.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        certutil.start(QStringLiteral("certutil"), arguments);
        return certutil.waitForFinished(60000) && certutil.exitCode() == 0;
    };
    return run({"-N", "-d", "sql:" + db, "--empty-password"}) &&
           run({"-A", "-d", "sql:" + db, "-n", "Zentavo Test CA", "-t", "C,,", "-i", CaFile});
}

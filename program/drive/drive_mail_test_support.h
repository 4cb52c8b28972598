// What the driver's mail tests share: a template database with one account,
// "Home" (me@example.org), that sends to an SMTP server of the tests
// (platform/mailtransfer/testdata/mail_peers.py) on loopback, which keeps
// each message it receives in Spool as 001.eml, 002.eml, ...
#pragma once

#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

#include <string>

class TDriveSmtpAccount {
public:
    ~TDriveSmtpAccount() { Stop(); }

    // The database Folder/office.zt3 and the server spooling into
    // Folder/spool; False when either cannot be made.
    bool Start(const QString& Folder)
    {
        File = Folder + QStringLiteral("/office.zt3");
        ruv::StartDatabaseEngine();
        schema::WriteTemplate(File.toStdString());
        ruv::StopDatabaseEngine();
        Spool = Folder + QStringLiteral("/spool");
        QDir().mkpath(Spool);
        smtp_.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"),
                     QStringLiteral("smtp"), Spool});
        if (!smtp_.waitForStarted())
            return false;
        for (int i = 0; i < 300 && !QFile::exists(Spool + QStringLiteral("/port")); ++i)
            QThread::msleep(100);
        QFile portFile(Spool + QStringLiteral("/port"));
        if (!portFile.open(QIODevice::ReadOnly))
            return false;
        const std::string port = portFile.readAll().trimmed().toStdString();
        return RunProgram({ZT_ZTSQL, "-c",
                           "INSERT INTO EmailAccounts (Name, FromAddress, SMTPHost, SMTPport, Active, ActiveSend) "
                           "VALUES ('Home', 'me@example.org', '127.0.0.1', " + port + ", TRUE, TRUE)",
                           File.toStdString()})
                   .exitCode == 0;
    }

    // Ends the server; what it received stays in Spool.
    void Stop()
    {
        if (smtp_.state() == QProcess::NotRunning)
            return;
        smtp_.kill();
        smtp_.waitForFinished();
    }

    QString File;
    QString Spool;

private:
    QProcess smtp_;
};

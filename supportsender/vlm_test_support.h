// Test helpers for Sendora: the stand-in service (testdata/vlm_server.py, a
// Python HTTP server on 127.0.0.1 that records every request and answers as
// its configuration says), a self-signed certificate made by openssl, and an
// in-memory credential store that can play an absent keyring.
#pragma once

#include "platform/secrets/keyring.h"
#include "supportsender/vlm_settings.h"

#include "testing/support/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

namespace vlm_test {

inline QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// One request as the server recorded it.
struct Request {
    QString Method;
    QString Target;  // as the request line has it
    QString Path;
    QString QueryRaw;
    QString BodyRaw;
    QJsonObject Query;  // name -> list of decoded values
    QJsonObject Form;
    QJsonObject Headers;  // lower-case names

    // The decoded values of name in the query or the form.
    static QStringList Values(const QJsonObject& fields, const char* name)
    {
        QStringList values;
        for (const QJsonValue& value : fields.value(QLatin1String(name)).toArray())
            values << value.toString();
        return values;
    }
};

class ServiceServer {
public:
    // With certificate and key the server speaks TLS.
    explicit ServiceServer(const QString& certificate = {}, const QString& key = {})
    {
        config_ = QString::fromStdString(dir_.file("config.json"));
        log_ = QString::fromStdString(dir_.file("requests.log"));
        Configure({});
        QStringList arguments{QStringLiteral(ZT_TEST_DATA_DIR "/vlm_server.py"), config_, log_};
        if (!certificate.isEmpty())
            arguments << certificate << key;
        process_.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (process_.waitForReadyRead(15000))
            port = process_.readLine().trimmed().toInt();
    }
    ~ServiceServer()
    {
        process_.kill();
        process_.waitForFinished();
    }
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;

    // The answers from now on (see vlm_server.py); the record is emptied.
    void Configure(const QJsonObject& config)
    {
        WriteBytes(config_, QJsonDocument(config).toJson());
        QFile::remove(log_);
    }

    QList<Request> Requests() const
    {
        QList<Request> requests;
        for (const QByteArray& line : ReadBytes(log_).split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            const QJsonObject entry = QJsonDocument::fromJson(line).object();
            requests.append({entry["method"].toString(), entry["target"].toString(), entry["path"].toString(), entry["query_raw"].toString(),
                             entry["body_raw"].toString(), entry["query"].toObject(), entry["form"].toObject(),
                             entry["headers"].toObject()});
        }
        return requests;
    }

    QString Address(const char* scheme = "http") const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(port);
    }

    int port = 0;

private:
    TestTempDir dir_;
    QString config_;
    QString log_;
    QProcess process_;
};

// A self-signed certificate for 127.0.0.1 made by openssl in dir; false when
// openssl failed.
inline bool MakeSelfSignedCertificate(const TestTempDir& dir, QString& certificate, QString& key)
{
    key = QString::fromStdString(dir.file("key.pem"));
    certificate = QString::fromStdString(dir.file("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate, "-days", "2",
                   "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return openssl.waitForFinished(60000) && openssl.exitCode() == 0;
}

// The keyring in memory; with Available false every call throws as when no
// Secret Service answers.
class MemoryCredentialStore : public TVlmCredentialStore {
public:
    std::optional<QString> Read() override
    {
        check();
        return Value;
    }
    void Store(const QString& RegNum) override
    {
        check();
        Value = RegNum;
    }
    void Delete() override
    {
        check();
        Value.reset();
    }

    bool Available = true;
    std::optional<QString> Value;

private:
    void check() const
    {
        if (!Available)
            throw secrets::TKeyringUnavailable("No keyring answers.");
    }
};

}  // namespace vlm_test

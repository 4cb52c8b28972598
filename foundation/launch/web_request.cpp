// Web requests on Qt's network access; see web_request.h.
#include "foundation/launch/web_request.h"

#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QUrl>

namespace {

constexpr int timeoutMs = 10000;
constexpr qint64 firstBlockBytes = 4096;

void addHeaders(QNetworkRequest& request, const QString& headers)
{
    for (const QString& line : headers.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
}

} // namespace

QSslConfiguration VerifiedTlsConfiguration()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString file = qEnvironmentVariable("SSL_CERT_FILE");
    const QString folder = qEnvironmentVariable("SSL_CERT_DIR");
    if (!file.isEmpty() || !folder.isEmpty()) {
        QList<QSslCertificate> authorities;
        if (!file.isEmpty())
            authorities += QSslCertificate::fromPath(file, QSsl::Pem);
        if (!folder.isEmpty())
            authorities += QSslCertificate::fromPath(folder + QStringLiteral("/*"), QSsl::Pem,
                                                     QSslCertificate::PatternSyntax::Wildcard);
        tls.setCaCertificates(authorities);
    }
    return tls;
}

QString HttpUserAgent()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Zentavo; Windows NT 5.1)");
}

int HttpGetToStream(QIODevice& Stream, const QString& URL, const QString& Headers, bool FirstBlockOnly)
{
    const QUrl url(URL);
    if (!url.isValid() || url.isRelative())
        return 0;
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpUserAgent());
    request.setTransferTimeout(timeoutMs);
    request.setSslConfiguration(VerifiedTlsConfiguration());
    addHeaders(request, Headers);

    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    int status = 0;
    bool stoppedEarly = false;
    QEventLoop loop;
    const auto readStatus = [&] {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (code.isValid())
            status = code.toInt();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        readStatus();
        if (status != 200) {
            reply->readAll();  // only a 200 body is kept
            return;
        }
        if (!FirstBlockOnly) {
            body += reply->readAll();
            return;
        }
        body += reply->read(firstBlockBytes - body.size());
        if (body.size() >= firstBlockBytes && !stoppedEarly) {
            stoppedEarly = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    readStatus();
    if (!stoppedEarly && reply->error() != QNetworkReply::NoError && status == 0) {
        delete reply;
        return 0;
    }
    if (status == 200 && !stoppedEarly) {
        const QByteArray rest = reply->readAll();
        body += FirstBlockOnly ? rest.left(firstBlockBytes - body.size()) : rest;
    }
    delete reply;
    if (status == 200)
        Stream.write(body);
    return status;
}

bool InternetConnected()
{
    if (QNetworkInformation::instance() || QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation* information = QNetworkInformation::instance();
        if (information && information->supports(QNetworkInformation::Feature::Reachability) &&
            information->reachability() != QNetworkInformation::Reachability::Unknown)
            return information->reachability() == QNetworkInformation::Reachability::Online;
    }
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (!entry.ip().isLoopback() && !entry.ip().isNull())
                return true;
    }
    return false;
}

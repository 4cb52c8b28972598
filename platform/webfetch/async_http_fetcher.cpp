// The fetcher on Qt's network access; see async_http_fetcher.h.
#include "platform/webfetch/async_http_fetcher.h"

#include "foundation/launch/web_request.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

const char* const kUserAgent = "Mozilla/4.0 (Zentavo)";

bool fetchableUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

AsyncHttpFetcher::AsyncHttpFetcher(QObject* Parent) : QObject(Parent), manager_(new QNetworkAccessManager(this))
{
    // Each fetcher has its own connections, so a pool of fetchers really
    // runs side by side and each has its own proxy.
    const auto emptyLogin = [](QNetworkReply*, QAuthenticator* login) {
        login->setUser(QString());
        login->setPassword(QString());
    };
    connect(manager_, &QNetworkAccessManager::authenticationRequired, this, emptyLogin);
    connect(manager_, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [](const QNetworkProxy&, QAuthenticator* login) {
                login->setUser(QString());
                login->setPassword(QString());
            });
}

AsyncHttpFetcher::~AsyncHttpFetcher()
{
    OnDone = nullptr;
    OnStatus = nullptr;
    dropReply();
}

void AsyncHttpFetcher::dropReply()
{
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    // Disconnected first: aborting emits finished at once.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void AsyncHttpFetcher::GetAsync(const QString& Url)
{
    dropReply();
    BeginFetch(Url);
    body_.clear();
    bodyBytes_ = 0;
    const int fetch = ++started_;

    const QUrl url(Url);
    if (!fetchableUrl(url)) {
        // Reported from the event loop as every other end, so the owner
        // never sees its done handler run inside its own GetAsync.
        QTimer::singleShot(0, this, [this, fetch] {
            if (fetch == started_ && Busy && !reply_)
                endWith(0, QStringLiteral("Not a web address"));
        });
        return;
    }
    // Every fetch makes its own connection, with the proxy and the TLS
    // settings of now; a kept one would carry those it was made with.
    manager_->clearConnectionCache();
    if (ProxyHost.isEmpty())
        manager_->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    else
        manager_->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, ProxyHost, ProxyPortNumber()));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(ReadTimeoutMs);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(VerifiedTlsConfiguration());

    SetStatus(QStringLiteral("Connecting to %1").arg(url.host()));
    QNetworkReply* reply = manager_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] { answerBegins(); });
    connect(reply, &QNetworkReply::readyRead, this, [this] { bodyArrives(); });
    connect(reply, &QNetworkReply::finished, this, [this] { finished(); });
    reportStatus();
}

void AsyncHttpFetcher::Abort()
{
    MarkAborted();
    dropReply();
}

void AsyncHttpFetcher::reportStatus()
{
    if (OnStatus)
        OnStatus(this);
}

void AsyncHttpFetcher::answerBegins()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return;
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    const bool fits =
        AnswerBegins(status.toInt(), length.isValid() ? length.toLongLong() : -1,
                     QString::fromUtf8(reply->rawHeader("Location")),
                     reply->header(QNetworkRequest::ContentTypeHeader).toString(),
                     reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    if (!fits) {
        endWith(status.toInt(), TooLargeText());
        return;
    }
    reportStatus();
}

void AsyncHttpFetcher::bodyArrives()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    const QByteArray bytes = reply->readAll();
    bodyBytes_ += bytes.size();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only a 2xx body is kept; the rest is read only to be counted.
    if (KeepsBody(status))
        body_ += bytes;
    progress(bodyBytes_);
}

void AsyncHttpFetcher::progress(qint64 Received)
{
    if (!BodyProgress(Received)) {
        QNetworkReply* reply = reply_;
        endWith(reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0, TooLargeText());
        return;
    }
    reportStatus();
}

void AsyncHttpFetcher::finished()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    bodyArrives();
    if (reply_ != reply)
        return;  // ended over the limit, or a status handler aborted
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.isValid() ? status.toInt() : 0;
    QString failure;
    const QNetworkReply::NetworkError error = reply->error();
    // Qt reports HTTP error answers as errors too; those carry their status
    // and are answers. A failure is an error with no status, or one that
    // broke a 2xx transfer.
    if (error != QNetworkReply::NoError && (code == 0 || KeepsBody(code))) {
        failure = reply->errorString();
    } else if (code > 0) {
        BodyEnded();
        reportStatus();
        if (reply_ != reply)
            return;  // a status handler aborted or started another fetch
    }
    endWith(code, failure);
}

void AsyncHttpFetcher::endWith(int Status, const QString& Failure)
{
    const QByteArray body = body_;
    body_.clear();
    dropReply();
    EndFetch(Status, Failure, body);
    if (OnDone)
        OnDone(this, Data);
}

void SystemHttpProxy(const QString& URL, QString& Host, QString& Port)
{
    Host.clear();
    Port.clear();
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(QUrl(URL)));
    for (const QNetworkProxy& proxy : proxies) {
        if (proxy.type() == QNetworkProxy::HttpProxy && !proxy.hostName().isEmpty()) {
            Host = proxy.hostName();
            Port = QString::number(proxy.port());
            return;
        }
        if (proxy.type() == QNetworkProxy::NoProxy || proxy.type() == QNetworkProxy::DefaultProxy)
            return;
    }
}

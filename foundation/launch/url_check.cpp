// Status checks and downloads of web addresses; see url_check.h.
#include "foundation/launch/url_check.h"

#include "foundation/launch/web_request.h"

#include <QEventLoop>

#include <algorithm>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr qint64 kCheckBytes = 2048;
constexpr qint64 kDownloadChunk = 2049;

// A check looks at the first answer; a download follows redirects that stay
// as safe as the address (never from https to http).
QNetworkRequest plainRequest(const QUrl& Url, int TimeoutMs, bool FollowRedirects = false)
{
    QNetworkRequest request(Url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         FollowRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                         : QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(TimeoutMs);
    return request;
}

int statusOf(QNetworkReply* Reply)
{
    const QVariant code = Reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? code.toInt() : 0;
}

}  // namespace

int CheckedUrlStatus(int HttpStatus) { return HttpStatus == 302 ? 200 : HttpStatus; }

struct TUrlStatusCheck::TState {
    QNetworkAccessManager Manager;
    QPointer<QNetworkReply> Reply;
    std::function<void(int)> Done;
    qint64 Read = 0;

    void drop()
    {
        if (!Reply)
            return;
        QNetworkReply* reply = Reply;
        Reply = nullptr;
        reply->disconnect();
        reply->abort();
        reply->deleteLater();
    }

    void finish(int Status)
    {
        drop();
        std::function<void(int)> done = std::move(Done);
        Done = nullptr;
        if (done)
            done(CheckedUrlStatus(Status));
    }
};

TUrlStatusCheck::TUrlStatusCheck() : FState(std::make_unique<TState>())
{
    QNetworkProxyFactory::setUseSystemConfiguration(true);
}

TUrlStatusCheck::~TUrlStatusCheck() { Cancel(); }

bool TUrlStatusCheck::Running() const { return FState->Reply != nullptr; }

void TUrlStatusCheck::Cancel()
{
    FState->Done = nullptr;
    FState->drop();
}

void TUrlStatusCheck::Start(const QString& URL, std::function<void(int)> Done)
{
    Cancel();
    TState* state = FState.get();
    state->Done = std::move(Done);
    state->Read = 0;
    const QUrl url(URL);
    if (!url.isValid() || url.isRelative()) {
        // Answered after the caller's own step, as a network answer would be.
        QMetaObject::invokeMethod(&state->Manager, [state] { state->finish(0); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request = plainRequest(url, TimeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, HttpUserAgent());
    QNetworkReply* reply = state->Manager.get(request);
    state->Reply = reply;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &state->Manager, [state, reply] {
        if (state->Reply == reply && statusOf(reply) > 0)
            state->finish(statusOf(reply));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &state->Manager, [state, reply] {
        if (state->Reply != reply)
            return;
        state->Read += reply->read(kCheckBytes - state->Read).size();
        if (statusOf(reply) > 0)
            state->finish(statusOf(reply));
    });
    QObject::connect(reply, &QNetworkReply::finished, &state->Manager, [state, reply] {
        if (state->Reply == reply)
            state->finish(statusOf(reply));
    });
}

int CheckUrlStatus(const QString& URL, int TimeoutMs)
{
    TUrlStatusCheck check;
    check.TimeoutMs = TimeoutMs;
    int status = 0;
    bool done = false;
    QEventLoop loop;
    check.Start(URL, [&](int Status) {
        status = Status;
        done = true;
        loop.quit();
    });
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return status;
}

int DownloadUrl(QIODevice& Stream, const QString& URL, qint64 Bytes, bool ReadOnce, const QString& Headers,
                int TimeoutMs)
{
    const QUrl url(URL);
    if (!url.isValid() || url.isRelative())
        return 0;
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager manager;
    QNetworkRequest request = plainRequest(url, TimeoutMs, true);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Zentavo 3"));
    for (const QString& line : Headers.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8());
    }
    QNetworkReply* reply = manager.get(request);
    QByteArray body;
    bool enough = false;
    const qint64 limit = ReadOnce ? std::max<qint64>(0, Bytes) : -1;
    QEventLoop loop;
    const auto take = [&] {
        const int status = statusOf(reply);
        if (status != 200 && status != 302) {
            reply->readAll();
            return;
        }
        while (reply->bytesAvailable() > 0 && !enough) {
            const qint64 want = limit >= 0 ? std::min(kDownloadChunk, limit - body.size()) : kDownloadChunk;
            body += reply->read(want);
            if (limit >= 0 && body.size() >= limit)
                enough = true;
        }
        if (enough)
            loop.quit();
    };
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    take();
    const int status = statusOf(reply);
    reply->disconnect();
    reply->abort();
    delete reply;
    if (status == 200 || status == 302)
        Stream.write(body);
    return CheckedUrlStatus(status);
}

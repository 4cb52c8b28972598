// AsyncHttpFetcher fetches the body of one web address with an HTTP GET
// without holding up the program: the transfer runs on Qt's network access
// from the main thread's event loop, and its progress (OnStatus) and its end
// (OnDone) reach the owner on the main thread. A window keeps one fetcher
// per slot of a pool and hands it a new address whenever it is not Busy; the
// download window (sections/vault/browser) keeps ten.
//
// One fetch is one GET: redirects are not followed (the target is kept in
// RedirectURL and the fetch ends with the redirect's status and no body), a
// server that asks for a login is answered with an empty one, the proxy is
// ProxyHost/ProxyPort or none, and https peers must show a certificate and
// host name that verify (VerifiedTlsConfiguration). The fields the owner
// sets and reads are those of THttpFetchState.
#pragma once

#include "platform/webfetch/http_fetch_state.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

class AsyncHttpFetcher : public QObject, public THttpFetchState {
public:
    using TDoneEvent = std::function<void(AsyncHttpFetcher* Sender, const QByteArray& Data)>;
    using TStatusEvent = std::function<void(AsyncHttpFetcher* Sender)>;

    explicit AsyncHttpFetcher(QObject* Parent = nullptr);
    // A fetch still running is dropped: it reports nothing more.
    ~AsyncHttpFetcher() override;
    AsyncHttpFetcher(const AsyncHttpFetcher&) = delete;
    AsyncHttpFetcher& operator=(const AsyncHttpFetcher&) = delete;

    // Raised on the main thread when a fetch has ended: ResponseCode, Data
    // and the other fields hold its outcome. A handler may start the next
    // fetch of this fetcher at once.
    TDoneEvent OnDone;
    // Raised whenever the progress or StatusText of the running fetch
    // changes. A handler may Abort.
    TStatusEvent OnStatus;

    // Starts a fetch of Url with the proxy, limit and time-out set now. A
    // fetch still running is dropped first. An address that is not an
    // absolute http or https address ends as unanswered (-1), reported as
    // every end is, once control is back in the event loop.
    void GetAsync(const QString& Url);
    // Aborted set, Busy cleared, and the running fetch (if any) stopped:
    // its progress and its end are never reported, so the fetcher can be
    // given the next address at once.
    void Abort();

private:
    void dropReply();
    void answerBegins();
    void bodyArrives();
    void progress(qint64 Received);
    void finished();
    void endWith(int Status, const QString& Failure);
    void reportStatus();

    QNetworkAccessManager* manager_;
    QPointer<QNetworkReply> reply_;
    QByteArray body_;
    qint64 bodyBytes_ = 0;
    int started_ = 0;  // counts fetches, so a late queued end of an old one is known
};

// The system's HTTP proxy for URL (Qt's system proxy settings, on Linux the
// http_proxy and no_proxy variables): Host and Port, or both empty when the
// address goes direct.
void SystemHttpProxy(const QString& URL, QString& Host, QString& Port);

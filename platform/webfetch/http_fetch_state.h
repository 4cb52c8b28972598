// The state of one web fetch as its owner sees it: the settings the owner
// makes before a fetch, what the fetch reports while it runs and what it
// leaves when it ends. AsyncHttpFetcher (async_http_fetcher.h) drives it
// from Qt's network replies; the rules of how each event changes the state
// live here, in plain code, so they can be checked without a network.
#pragma once

#include <QByteArray>
#include <QString>

class THttpFetchState {
public:
    // ---- Set by the owner before GetAsync.
    // The HTTP proxy of the next fetch; an empty host means none. The port
    // is text; one that is not a number counts as 0.
    QString ProxyHost;
    QString ProxyPort;
    // The owner's own number for this fetcher (a pool's slot); kept as set.
    int Slot = -1;
    // A 2xx body longer than this many bytes ends the fetch as failed
    // (ResponseCode -1, Data empty); 0 means no limit.
    qint64 MaxBodySize = 0;
    // A fetch that receives nothing for this long ends as failed.
    int ReadTimeoutMs = 10000;

    // ---- Read by the owner.
    // The body of the last finished fetch whose answer was 2xx; empty after
    // any other end.
    QByteArray Data;
    // A fetch is running. Owners of a pool take a fetcher only when it is
    // not busy; Abort and the end of a fetch clear it.
    bool Busy = false;
    // Abort was called for the current fetch; owners ignore its reports
    // while this is set. Cleared by the next GetAsync.
    bool Aborted = false;
    // The address of the current or last fetch, twice (the requested one is
    // kept apart for owners that follow redirects themselves).
    QString URL;
    QString RequestedURL;
    // The absolute target of a redirect answer of the current fetch (not
    // followed); empty when there was none.
    QString RedirectURL;
    // The HTTP status of the last finished fetch; -1 when no answer came (or
    // the transfer broke, or the body was over MaxBodySize); 0 before the
    // first fetch ends. Keeps the previous value while a fetch runs.
    int ResponseCode = 0;
    // The body size the answer announced (0 when it announced none) and the
    // body bytes received so far, never more than BytesTotal.
    qint64 BytesTotal = 0;
    qint64 BytesReceived = 0;
    // The last stage of the fetch in words, "Done" once the body has been
    // read, or why the fetch failed.
    QString StatusText;
    // The answer's content type and reason phrase ("OK", "Not Found").
    QString ContentType;
    QString ResponseText;

    // The proxy port as a number (0 when ProxyPort is not one).
    quint16 ProxyPortNumber() const;

    // ---- The events of a fetch, in the order they come.
    // A fetch of Url starts: busy, not aborted, the addresses set, no
    // redirect target, nothing received yet.
    void BeginFetch(const QString& Url);
    // The answer's head arrived. Location is the redirect target as sent
    // (resolved against URL here); AnnouncedLength is -1 without one.
    // Answers false when a 2xx answer announces more than MaxBodySize.
    bool AnswerBegins(int Status, qint64 AnnouncedLength, const QString& Location, const QString& Type,
                      const QString& Reason);
    // Received bytes of the body came in so far. Answers false when a 2xx
    // body has grown over MaxBodySize.
    bool BodyProgress(qint64 Received);
    // The body has been read to its end.
    void BodyEnded() { StatusText = QStringLiteral("Done"); }
    // A stage of the fetch in words.
    void SetStatus(const QString& Text) { StatusText = Text; }
    // The fetch ended. Status is the answer's HTTP status (0 when none
    // came); Failure, when not empty, says why the transfer did not
    // complete; Body is what came of a 2xx answer. Sets ResponseCode and
    // Data as the owner reads them and clears Busy.
    void EndFetch(int Status, const QString& Failure, const QByteArray& Body);
    // Abort: the current fetch's reports are to be dropped.
    void MarkAborted()
    {
        Aborted = true;
        Busy = false;
    }

    // The failure text of a body over MaxBodySize.
    QString TooLargeText() const;
    // True for the statuses whose body is kept (200 to 299).
    static bool KeepsBody(int Status) { return Status >= 200 && Status <= 299; }

private:
    int answerStatus_ = 0;
};

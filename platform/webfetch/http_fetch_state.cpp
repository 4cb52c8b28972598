// The rules of a fetch's state; see http_fetch_state.h.
#include "platform/webfetch/http_fetch_state.h"

#include <QUrl>

#include <algorithm>

quint16 THttpFetchState::ProxyPortNumber() const
{
    bool ok = false;
    const uint port = ProxyPort.trimmed().toUInt(&ok);
    return ok && port <= 65535 ? static_cast<quint16>(port) : 0;
}

void THttpFetchState::BeginFetch(const QString& Url)
{
    Busy = true;
    Aborted = false;
    URL = Url;
    RedirectURL.clear();
    RequestedURL = Url;
    BytesTotal = 0;
    BytesReceived = 0;
    ContentType.clear();
    ResponseText.clear();
    answerStatus_ = 0;
}

bool THttpFetchState::AnswerBegins(int Status, qint64 AnnouncedLength, const QString& Location, const QString& Type,
                                   const QString& Reason)
{
    answerStatus_ = Status;
    BytesTotal = std::max<qint64>(AnnouncedLength, 0);
    BytesReceived = 0;
    ContentType = Type;
    ResponseText = Reason;
    if (Status >= 300 && Status <= 399 && !Location.isEmpty())
        RedirectURL = QUrl(URL).resolved(QUrl(Location)).toString();
    StatusText = QStringLiteral("%1 %2").arg(Status).arg(Reason).trimmed();
    return !(KeepsBody(Status) && MaxBodySize > 0 && AnnouncedLength > MaxBodySize);
}

bool THttpFetchState::BodyProgress(qint64 Received)
{
    BytesReceived = std::min(std::max<qint64>(Received, 0), BytesTotal);
    return !(KeepsBody(answerStatus_) && MaxBodySize > 0 && Received > MaxBodySize);
}

void THttpFetchState::EndFetch(int Status, const QString& Failure, const QByteArray& Body)
{
    // A 2xx answer whose body did not arrive whole is no answer: its bytes
    // would pass for the file. Other answers keep their status, as the head
    // said all the owner reads of them.
    if (Status <= 0 || (KeepsBody(Status) && !Failure.isEmpty())) {
        ResponseCode = -1;
        Data.clear();
    } else {
        ResponseCode = Status;
        if (KeepsBody(Status))
            Data = Body;
        else
            Data.clear();
    }
    if (!Failure.isEmpty())
        StatusText = Failure;
    Busy = false;
}

QString THttpFetchState::TooLargeText() const
{
    return QStringLiteral("The answer is larger than %1 bytes").arg(MaxBodySize);
}

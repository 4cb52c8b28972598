// The sending of a support message on Qt's network access; see vlm_sender.h.
#include "supportsender/vlm_sender.h"

#include "base/codepage/codepage.h"
#include "foundation/utils/text_utils.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Sends a support message in two HTTP requests and turns whatever happens into a TVlmSendResult.
// Send first refuses blank fields and unusable settings, then asks the service through HttpGet
// whether e-mail address and registration number belong together, and hands the message to
// HttpPost once the reply equals the acceptance code. Both requests start from baseRequest, block
// in the local event loop of waitFor and get their status from answeredStatus. The replies are
// masked before they go into two files in the reply folder.
constexpr int readBufferSize = 2049;
const char* const checkPath = "/vlm/recv_appmsg.php";
const char* const checkReplyFile = "tmp.$$$";
const char* const postReplyFile = "tmp.$$2";

// A request with the rules both share; the system's proxy settings apply.
QNetworkRequest baseRequest(const QUrl& url, const QString& userAgent)
{
    // This holds for the whole application, not just for this request. Qt then looks up the proxy
    // for a URL in the system's settings, which the tests steer through https_proxy.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

void addHeaders(QNetworkRequest& request, const QString& headers)
{
    for (const QString& line : headers.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts)) {
        // The first colon ends the name, so a value may hold further colons. A line without a
        // colon, or with nothing before it, is skipped.
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setRawHeader(line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
}

// The HTTP status of a finished reply, 0 when the server gave no whole answer
// (no connection, a refused certificate or proxy, a time-out). Statuses the
// network layer counts as errors (404, 500) are answers.
int answeredStatus(const QNetworkReply& reply)
{
    const QNetworkReply::NetworkError error = reply.error();
    // Qt numbers connection and proxy errors below ContentAccessDenied (201) and errors made from
    // an HTTP status from there upwards. A time-out (OperationCanceledError, 5) gives 0, while a
    // 404 (ContentNotFoundError, 203) goes on to its status code.
    if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        return 0;
    const QVariant code = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return code.isValid() ? code.toInt() : 0;
}

// Waits for reply to finish without letting user input through.
void waitFor(QNetworkReply& reply, QEventLoop& loop)
{
    // A reply that has already finished does not emit the signal again, so entering the loop then
    // would never return; hence the isFinished test.
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Overwrites every copy of secret in bytes, so a reply that echoes the
// registration number does not put it into a reply file.
void maskSecret(QByteArray& bytes, const QByteArray& secret)
{
    if (secret.isEmpty())
        return;
    // The stars take as many bytes as the secret, so the length stays the same and the search goes
    // on right behind them.
    for (qsizetype at = bytes.indexOf(secret); at >= 0; at = bytes.indexOf(secret, at + secret.size()))
        std::fill(bytes.begin() + at, bytes.begin() + at + secret.size(), '*');
}

// A new, empty reply file readable by this user only; false when it cannot be made.
bool openReplyFile(QFile& file)
{
    // Truncating an existing file would keep its old permissions, so it is removed and made anew.
    // A folder of that name cannot be removed this way and gives false.
    if (file.exists() && !file.remove())
        return false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Set while the file is still empty, before the caller writes the reply into it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

// The reply as the check compares it: its lines joined by CR LF, trimmed.
QString checkReplyText(const QByteArray& body)
{
    const QString text = QString::fromStdU16String(ansiToUtf16(std::string_view(body.constData(), body.size())));
    // CR LF stands first in the pattern so that it counts as one line end, not two. A code
    // followed by CR LF loses it in the trimming, while a break between two lines of text stays
    // and keeps them from matching a one-line code.
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    return TrimBlanks(lines.join(QStringLiteral("\r\n")));
}

// ClearMessage keeps its default, false; Send sets it after a successful post.
TVlmSendResult result(TVlmOutcome outcome, const char* message, TVlmField focus = TVlmField::None)
{
    TVlmSendResult answer;
    answer.Outcome = outcome;
    answer.Message = QString::fromLatin1(message);
    answer.Focus = focus;
    return answer;
}

}  // namespace

TVlmSender::TVlmSender(TVlmService Service, QString ReplyFolder)
    : service_(std::move(Service)), replyFolder_(std::move(ReplyFolder))
{
}

// The first failing test decides the result. Fields and settings are tested before a reply file is
// made or a request goes out.
TVlmSendResult TVlmSender::Send(const TVlmMessage& Message)
{
    if (TrimBlanks(Message.Email).isEmpty())
        return result(TVlmOutcome::MissingField, vlm_text::kEnterEmail, TVlmField::Email);
    if (TrimBlanks(Message.RegNum).isEmpty())
        return result(TVlmOutcome::MissingField, vlm_text::kEnterRegNum, TVlmField::RegNum);
    if (TrimBlanks(Message.Subject).isEmpty())
        return result(TVlmOutcome::MissingField, vlm_text::kEnterSubject, TVlmField::Subject);
    // An empty return value has two causes; refused tells an address that is set but not allowed
    // from a blank setting.
    bool refused = false;
    const QString address = UsableServiceAddress(service_.ServiceAddress, refused);
    if (address.isEmpty())
        return refused ? result(TVlmOutcome::AddressRefused, vlm_text::kAddressRefused)
                       : result(TVlmOutcome::NoServiceAddress, vlm_text::kNoAddress);
    // Without this test an empty reply with status 200 would equal an empty code and pass as
    // accepted.
    if (service_.AcceptanceCode.trimmed().isEmpty())
        return result(TVlmOutcome::NoAcceptanceCode, vlm_text::kNoAcceptanceCode);

    const QByteArray email = UrlEncodeForm(VlmFieldBytes(Message.Email));
    // The number is kept in both forms because a reply may echo either: "AB-1234 5" is sent as
    // "AB-1234+5", and both are masked below.
    QByteArray regNumBytes = VlmFieldBytes(Message.RegNum);
    QByteArray regNum = UrlEncodeForm(regNumBytes);
    const QByteArray subject = UrlEncodeForm(VlmFieldBytes(Message.Subject));
    const QByteArray text = UrlEncodeForm(VlmFieldBytes(Message.Message));
    // Declared after the two arrays, wipe is destroyed before them, so the number is overwritten
    // on every return from here on while they still exist.
    struct Wipe {
        QByteArray& a;
        QByteArray& b;
        ~Wipe()
        {
            std::fill(a.begin(), a.end(), '\0');
            std::fill(b.begin(), b.end(), '\0');
        }
    } wipe{regNumBytes, regNum};

    // The check: is the credential valid?
    QFile checkFile(replyFolder_ + QLatin1Char('/') + QLatin1String(checkReplyFile));
    // Made before the request, so that the service is not asked at all when its reply could not be
    // kept.
    if (!openReplyFile(checkFile))
        return result(TVlmOutcome::ReplyFileMissing, vlm_text::kTryLater);
    const QString checkUrl = address + QLatin1String(checkPath) + QLatin1String("?currentiuacode3=") +
        QString::fromLatin1(email) + QLatin1String("&currentiupword3=") + QString::fromLatin1(regNum);
    QBuffer checkBody;
    checkBody.open(QIODevice::WriteOnly);
    const int status = HttpGet(checkBody, checkUrl, QString(), false, 2048);
    QByteArray reply = checkBody.data();
    // Compared before the masking, which could change a valid reply: with the number "407" the
    // reply "40712" would become "***12".
    const bool accepted = checkReplyText(reply) == service_.AcceptanceCode;
    maskSecret(reply, regNumBytes);
    maskSecret(reply, regNum);
    checkFile.write(reply);
    std::fill(reply.begin(), reply.end(), '\0');
    const bool replyKept = checkFile.error() == QFileDevice::NoError;
    checkFile.close();
    // HttpGet hands over no body unless the status counts as 200, so a failed check has accepted
    // false as well. Testing the status first reports it as a connection failure and not as a
    // wrong credential.
    if (status != 200)
        return result(TVlmOutcome::NoConnection, vlm_text::kNoConnection);
    if (!replyKept || !checkFile.exists())
        return result(TVlmOutcome::ReplyFileMissing, vlm_text::kTryLater);
    if (!accepted)
        return result(TVlmOutcome::CredentialRefused, vlm_text::kIncorrect);

    // The post of the message.
    QByteArray body = "currentiuacode3=" + email + "&" + "currentiupword3=" + regNum + "&" + "vlsubject=" +
        subject + "&" + "vlmessage=" + text;
    QFile postFile(replyFolder_ + QLatin1Char('/') + QLatin1String(postReplyFile));
    QBuffer postReply;
    postReply.open(QIODevice::WriteOnly);
    const int posted = HttpPost(&postReply, address + QLatin1String(checkPath), body);
    // HttpPost returns after the reply has finished, so the body is no longer needed for sending.
    std::fill(body.begin(), body.end(), '\0');
    QByteArray answer = postReply.data();
    maskSecret(answer, regNumBytes);
    maskSecret(answer, regNum);
    // The post is over by now, so a reply file that cannot be made does not change the result; the
    // status alone decides.
    if (openReplyFile(postFile))
        postFile.write(answer);
    if (posted != 200)
        return result(TVlmOutcome::NotSent, vlm_text::kNotSent);
    TVlmSendResult sent = result(TVlmOutcome::Sent, vlm_text::kSent);
    sent.ClearMessage = true;
    return sent;
}

int TVlmSender::HttpGet(QIODevice& Stream, const QString& URL, const QString& Headers, bool ReadOnce, int MaxBytes)
{
    const QUrl url(URL, QUrl::StrictMode);
    // Tested here as well as in Send, so a direct call with a refused address also ends with 0 and
    // no request.
    if (!SupportAddressAllowed(url))
        return 0;
    QNetworkAccessManager manager;
    QNetworkRequest request = baseRequest(url, QStringLiteral("Velm - VLM"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setTransferTimeout(CheckReadTimeoutMs);
    addHeaders(request, Headers);

    QEventLoop loop;
    QNetworkReply* reply = manager.get(request);
    // Only connecting is limited to ConnectTimeoutMs; once the request has
    // gone out, the transfer time-out watches for silence.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    // Aborting finishes the reply, which ends the wait below and leads to status 0.
    QObject::connect(&connectTimer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connectTimer, &QTimer::stop);
    connectTimer.start(ConnectTimeoutMs);
    waitFor(*reply, loop);
    connectTimer.stop();

    int status = answeredStatus(*reply);
    // A 302 that is still the final status counts as an answer, and its body is used.
    if (status == 302)
        status = 200;
    if (status == 200 && reply->isOpen()) {
        const QByteArray body = reply->readAll();
        // With ReadOnce a MaxBytes of 100 gives at most 100 bytes, 9999 gives at most 2049 and a
        // negative one none. Without it MaxBytes has no effect.
        Stream.write(ReadOnce ? body.left(std::clamp(MaxBytes, 0, readBufferSize)) : body);
    }
    delete reply;
    return status;
}

int TVlmSender::HttpPost(QIODevice* ResponseStream, const QString& URL, const QByteArray& Body)
{
    if (!ResponseStream)
        return 0;
    const QUrl url(URL, QUrl::StrictMode);
    if (!SupportAddressAllowed(url))
        return 0;
    // A client of its own: cookies live as long as this post and its redirects.
    QNetworkAccessManager manager;
    QNetworkRequest request = baseRequest(url, QStringLiteral("Mozilla/4.0 (compatible; Velm VLM)"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(ReadTimeoutMs);

    QEventLoop loop;
    QNetworkReply* reply = manager.post(request, Body);
    waitFor(*reply, loop);
    const int status = answeredStatus(*reply);
    // Unlike in HttpGet, the body is handed over whatever the status, so the text sent with a 500
    // reaches the caller too.
    if (reply->isOpen())
        ResponseStream->write(reply->readAll());
    delete reply;
    return status;
}

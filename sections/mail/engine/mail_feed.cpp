// Feed downloads and feed items as messages; see mail_feed.h.
#include "sections/mail/engine/mail_feed.h"

#include "base/codepage/codepage.h"
#include "foundation/launch/web_request.h"
#include "platform/support/support_service.h"
#include "platform/mime/mime_builder.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <mutex>

namespace mail {

namespace {

// Counted after escaping, so a Cyrillic letter uses up six of them ("%D0%BC").
constexpr int kUidLength = 127;
// The longest a set stop flag goes unnoticed while a download waits in its event loop.
constexpr int kStopPollMs = 100;

// isSpace covers tabs, line ends and the Unicode blanks; the two comparisons add the control
// characters it does not count, such as 0x01 and DEL.
bool isBlankOrControl(QChar c)
{
    return c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The text's characters outside Windows-1252 as %XX of their UTF-8 bytes.
QString escapedOutsideAnsi(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    // Walked by code point, so a character outside the basic plane is encoded as one UTF-8
    // sequence and not as two surrogate halves.
    const std::u32string wide = Text.toStdU32String();
    for (const char32_t ch : wide) {
        // A '?' from unicodeToAnsiChar is taken as "no such character", so a real question mark
        // has to be let through first, or every query string would be escaped.
        if (ch == U'?' || unicodeToAnsiChar(ch) != '?') {
            out += QString::fromUcs4(&ch, 1);
            continue;
        }
        // U+043C has the UTF-8 bytes D0 BC and becomes "%D0%BC". The cast to unsigned char below
        // keeps bytes above 0x7F from turning negative.
        const QByteArray bytes = QString::fromUcs4(&ch, 1).toUtf8();
        for (const char b : bytes)
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Asked for the first address and again for each redirect target, so a redirect cannot lead where
// a direct request may not go. With SupportOnly the decision is SupportAddressAllowed's alone.
bool fetchable(const QUrl& Url, bool SupportOnly)
{
    if (!Url.isValid() || Url.host().isEmpty())
        return false;
    if (SupportOnly)
        return SupportAddressAllowed(Url);
    const QString scheme = Url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// What a failed transfer tells the user; the network layer's own texts
// name the address, which may hold a credential.
QString failureText(QNetworkReply::NetworkError Error)
{
    // A transfer time-out can surface as a cancelled operation, hence the shared text. The aborts
    // DownloadFeed makes itself, for a stop or for size, return before this is asked.
    switch (Error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The feed's server refused the connection.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The feed's server closed the connection.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The feed's server name cannot be found.");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The feed's server did not answer in time.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The feed's server certificate cannot be verified.");
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return QStringLiteral("The proxy server cannot be used.");
    default:
        return QStringLiteral("The feed cannot be downloaded (network error %1).").arg(int(Error));
    }
}

// Other 3xx answers, such as 304, are not followed; DownloadFeed returns them as a bare status.
bool isRedirect(int Status)
{
    return Status == 301 || Status == 302 || Status == 303 || Status == 307 || Status == 308;
}

}  // namespace

QString TrimFeedUrl(const QString& Url)
{
    // The kept text is the half-open range from first to last. For a text of blanks alone the two
    // meet and the result is empty.
    qsizetype first = 0, last = Url.size();
    while (first < last && isBlankOrControl(Url[first]))
        ++first;
    while (last > first && isBlankOrControl(Url[last - 1]))
        --last;
    return Url.mid(first, last - first);
}

QString FeedUrlRoot(const QString& Url)
{
    const QUrl url(TrimFeedUrl(Url));
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    // Put together from scheme and host alone, so port, user name, path and query, any of which
    // may be private, drop out.
    return url.scheme().toLower() + QStringLiteral("://") + url.host();
}

QString SiteNameFromURL(const QString& Url)
{
    QString host = Url.trimmed();
    const qsizetype scheme = host.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        host = host.mid(scheme + 3);
    host = host.section(QLatin1Char('/'), 0, 0);
    const QStringList labels = host.split(QLatin1Char('.'));
    QString name = labels.size() >= 3 ? labels[1] : labels.value(0);
    static const QString removed = QStringLiteral(".;,(){}\"\\");
    QString cleaned;
    for (const QChar c : name)
        if (!removed.contains(c))
            cleaned += c;
    return cleaned.isEmpty() ? Url : cleaned;
}

std::string FeedItemUid(const FeedItem& Item)
{
    QString source = Item.link.trimmed();
    if (source.isEmpty())
        source = Item.guid.trimmed();
    // An item with neither still gets an id, so it is stored once only.
    if (source.isEmpty())
        source = Item.title.trimmed();
    // Simplified, so that a description whose lines are merely wrapped differently keeps its id.
    if (source.isEmpty())
        source = Item.description.simplified();
    // Escaping comes before the cut. What it leaves fits Windows-1252 one byte per character, so
    // 127 characters become at most 127 bytes.
    const QString id = escapedOutsideAnsi(source).left(kUidLength);
    return utf16ToAnsi(id.toStdU16String());
}

QByteArray BuildFeedItemMessage(const FeedItem& Item, const QString& FeedUrl, const std::string& Uid)
{
    MimeBuilder builder;
    // For the optional headers: a blank value leaves the header out. The four set directly below
    // do not pass through this test.
    auto header = [&builder](const char* Name, const QString& Value) {
        if (!Value.trimmed().isEmpty())
            builder.setHeader(Name, Value);
    };
    builder.setHeader("X-Mailer", QStringLiteral("Velm Zentavo v3 Mailer"));
    builder.setHeader("X-FeedURL", FeedUrl);
    builder.setHeader("X-ArticleLink", Item.link);
    // The id is held as Windows-1252 bytes and has to be widened the same way; read as UTF-8, a
    // byte such as E9 would be lost.
    builder.setHeader("X-UIDL", QString::fromStdU16String(ansiToUtf16(Uid)));
    header("X-Comments", Item.comments);
    header("X-AuthorName", Item.authorName);
    header("X-AuthorEMail", Item.authorEmail);
    header("X-AuthorURL", Item.authorUrl);
    header("X-Category", Item.categories.join(QStringLiteral(", ")));
    header("X-EnclosureURL", Item.enclosureUrl);
    if (Item.enclosureLength > 0)
        header("X-EnclosureLength", QString::number(Item.enclosureLength));
    header("X-EnclosureType", Item.enclosureType);
    if (!Item.authorEmail.trimmed().isEmpty())
        builder.setFrom(Item.authorEmail.trimmed());
    else if (!Item.authorName.trimmed().isEmpty()) {
        // A name without an address: an empty address keeps the name whole.
        QString name = Item.authorName.trimmed();
        // Backslashes are doubled before quotes are escaped; the other way round the backslash
        // just put before a quote would be doubled too. A "B" ends up as "A \"B\"" <>.
        name.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        builder.setFrom(QLatin1Char('"') + name + QStringLiteral("\" <>"));
    }
    builder.setSubject(Item.title);
    if (Item.hasDate)
        builder.setDate(Item.dateUtc);
    builder.setContentType("text/html");
    builder.setCharset("UTF-8");
    // Only a truly empty content falls back to the description. The charset set above and toUtf8
    // below have to agree.
    const QString body = Item.content.isEmpty() ? Item.description : Item.content;
    builder.setBody(body.toUtf8());
    return builder.write();
}

bool IsSupportFeedUrl(const QString& Url, const QString& SupportFeedUrl)
{
    if (SupportFeedUrl.isEmpty())
        return false;
    // The query is left out of the comparison, so a different number in it still makes the same
    // feed.
    const QUrl a(TrimFeedUrl(Url)), b(TrimFeedUrl(SupportFeedUrl));
    if (!a.isValid() || !b.isValid() || a.host().isEmpty())
        return false;
    // An absent port counts as -1, so an address that spells out its scheme's default port does
    // not equal one that leaves it out.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1) &&
           a.path(QUrl::FullyEncoded) == b.path(QUrl::FullyEncoded);
}

TFeedDownload DownloadFeed(const QString& Url, const std::atomic<bool>& Stop, const TFeedFetchOptions& Options)
{
    TFeedDownload result;
    // Strict parsing makes a malformed address invalid, where the tolerant mode would repair it
    // and fetch something else.
    QUrl url(TrimFeedUrl(Url), QUrl::StrictMode);
    if (!fetchable(url, Options.SupportOnly))
        return result;
    // The proxy setting belongs to the whole process, so it is made once however many threads
    // download.
    static std::once_flag proxyOnce;
    std::call_once(proxyOnce, [] { QNetworkProxyFactory::setUseSystemConfiguration(true); });

    // Created here because a manager has to be used on the thread it lives in. Being outside the
    // loop, it outlives every reply.
    QNetworkAccessManager manager;
    // Redirects are followed by hand, so that each target passes the https, address and count
    // checks below before it is asked.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    for (int redirects = 0;; ++redirects) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader, HttpUserAgent());
        request.setTransferTimeout(Options.TimeoutMs);
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        request.setSslConfiguration(VerifiedTlsConfiguration());

        std::unique_ptr<QNetworkReply> reply(manager.get(request));
        QByteArray body;
        bool stopped = false, tooLarge = false;
        // Declared after the reply and the variables the handlers capture, and used as context of
        // their connections: it is destroyed first, which disconnects the handlers before anything
        // they refer to goes.
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(kStopPollMs);
        // An atomic flag cannot wake an event loop, so a timer looks at it. The abort makes the
        // reply emit finished, which ends the loop.
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (Stop.load() && !stopped) {
                stopped = true;
                reply->abort();
            }
        });
        const auto status = [&reply] {
            const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            return code.isValid() ? code.toInt() : 0;
        };
        // An announced length past the limit ends the transfer before its body arrives. The length
        // may be missing or wrong, so the bytes are counted in readyRead as well.
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (status() == 200 && length.isValid() && length.toLongLong() > Options.MaxBytes && !tooLarge) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            if (tooLarge || stopped)
                return;
            if (status() != 200) {
                // The body of an error or redirect answer is thrown away as it comes, so it does
                // not pile up in the reply.
                reply->readAll();
                return;
            }
            // Asks for one byte more than still fits: with a limit of 1000 and 400 held it reads
            // up to 601, and a total of 1001 proves the feed too large without taking in the rest.
            body += reply->read(Options.MaxBytes + 1 - body.size());
            if (body.size() > Options.MaxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        poll.start();
        // A reply that has already finished would not emit finished again, and the loop would
        // never end.
        if (!reply->isFinished() && !Stop.load())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        poll.stop();
        if (Stop.load() && !reply->isFinished()) {
            stopped = true;
            reply->abort();
        }
        // Tested before status and error, because an aborted reply reports a cancelled operation,
        // which failureText would call a time-out.
        if (stopped || Stop.load()) {
            result.Stopped = true;
            return result;
        }
        if (tooLarge) {
            result.Error = QStringLiteral("The feed is larger than %1 bytes.").arg(Options.MaxBytes);
            return result;
        }
        const int code = status();
        result.Status = code;
        // No status line arrived at all, so the failure lies in the connection, name, certificate
        // or proxy.
        if (code == 0) {
            result.Error = failureText(reply->error());
            return result;
        }
        if (isRedirect(code)) {
            // With a limit of 3, redirects is 0, 1 and 2 for those followed; the fourth redirect
            // answer finds it at 3 and fails.
            if (redirects >= Options.MaxRedirects) {
                result.Error = QStringLiteral("The feed's server redirected it more than %1 times.")
                                   .arg(Options.MaxRedirects);
                return result;
            }
            // The target may be relative, so it is resolved against the address just asked, not
            // the first one.
            const QUrl target = url.resolved(reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl());
            if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
                result.Error = QStringLiteral("The feed's server redirected it from https to an address that is not.");
                return result;
            }
            if (!fetchable(target, Options.SupportOnly)) {
                result.Error = QStringLiteral("The feed's server redirected it to an address that cannot be fetched.");
                return result;
            }
            url = target;
            continue;
        }
        if (code == 200) {
            // Takes what is still buffered when the reply finishes, under the same limit plus one
            // byte.
            body += reply->read(Options.MaxBytes + 1 - body.size());
            if (body.size() > Options.MaxBytes) {
                result.Error = QStringLiteral("The feed is larger than %1 bytes.").arg(Options.MaxBytes);
                return result;
            }
            result.Body = std::move(body);
            result.Url = url.toString(QUrl::FullyEncoded);
        }
        // An answer such as 404 or 500 comes back with its Status, an empty Body and no Error;
        // telling them apart is left to the caller.
        return result;
    }
}

}  // namespace mail

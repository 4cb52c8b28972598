// The update check's rules; see update_check.h.
#include "app/dialogs/update_check.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVersionNumber>

namespace {

// Counted in characters after trimming, so it bounds the line itself, beside the byte limit on the
// raw body.
constexpr int kLongestAnswer = 100;

// The server's address with Path on it, when it is an https address.
QUrl onServer(const QString& Server, const QString& Path)
{
    QUrl url(Server.trimmed(), QUrl::StrictMode);
    // Strict parsing refuses a malformed address instead of repairing it. The empty QUrl returned
    // here becomes an empty string in both callers.
    if (!url.isValid() || url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return {};
    QString path = url.path();
    // Path brings its own leading slash, so those at the end of the folder go first: a folder
    // "/app//" with "/checkversion.php" gives "/app/checkversion.php".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + Path);
    // A query or fragment typed with the server's address would otherwise stay on the result.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// A name, a version number (captured) and a date in parentheses.
const QRegularExpression& versionLine()
{
    // The number must stand between blanks right before the parentheses: "Zentavo 3.1 (1 February
    // 2008)" captures "3.1", while "Zentavo 3.2beta (5 May 2009)" does not match.
    static const QRegularExpression line(
        QStringLiteral("^[^\\s()\\r\\n][^()\\r\\n]*\\s(\\d+(?:\\.\\d+)*)\\s\\([^()\\r\\n]+\\)$"));
    return line;
}

QString trimmedAnswer(const QByteArray& Body)
{
    QString text = QString::fromUtf8(Body);
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
                                            c == QLatin1Char('\n'); };
    // The range [first, last) shrinks from both ends: 29 characters followed by "\r\n" go from
    // last = 31 to 29. A body of blanks alone ends with first == last and gives an empty text,
    // which matches no version line.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

}  // namespace

QString UpdateCheckRequestURL(const QString& Server, const QString& VersionNumber)
{
    QUrl url = onServer(Server, QStringLiteral("/checkversion.php"));
    if (url.isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("gapp"), QStringLiteral("ZT"));
    query.addQueryItem(QStringLiteral("gver"), VersionNumber);
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded);
}

QString UpdateDownloadPageURL(const QString& Server)
{
    const QUrl url = onServer(Server, QStringLiteral("/zentavo_download.php"));
    return url.isEmpty() ? QString() : url.toString(QUrl::FullyEncoded);
}

TUpdateAnswer ReadUpdateAnswer(int Status, const QByteArray& Body, const QString& VersionText)
{
    TUpdateAnswer answer;
    // The answer starts as Failed, so the early returns leave its Kind alone. The size is tested
    // before the body is decoded.
    if (Status != 200 || Body.size() > kUpdateAnswerByteLimit)
        return answer;
    answer.Text = trimmedAnswer(Body);
    const QRegularExpressionMatch line = versionLine().match(answer.Text);
    if (answer.Text.size() > kLongestAnswer || !line.hasMatch()) {
        answer.Text.clear();
        return answer;
    }
    // Only a later version is an update: a server that answers with an
    // older line (a mirror behind, a rolled-back release) offers nothing.
    const QRegularExpressionMatch own = versionLine().match(VersionText);
    // Without a number of its own to compare, any differing answer counts as newer. Otherwise the
    // parts compare as numbers, so 3.10 is above 3.9.
    const bool newer = answer.Text != VersionText &&
                       (!own.hasMatch() || QVersionNumber::fromString(line.captured(1)) >
                                               QVersionNumber::fromString(own.captured(1)));
    answer.Kind = newer ? TUpdateAnswerKind::Newer : TUpdateAnswerKind::Current;
    return answer;
}

QString UpdateFailedMessage()
{
    return QStringLiteral("A connection cannot be established with the Velm server. It either timed out or busy. "
                          "Please try again later.");
}

QString UpdateCurrentMessage(const QString& VersionText)
{
    return QStringLiteral("You are using: \r\n") + VersionText +
           QStringLiteral(". \r\n\r\nThere is no new version available at this time.");
}

QString UpdateNewerMessage(const QString& VersionText, const QString& Answer)
{
    return QStringLiteral("You are using: \r\n") + VersionText +
           QStringLiteral(". \r\n\r\nThere is a new version available: \r\n") + Answer;
}

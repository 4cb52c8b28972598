/*
 * Turns picture addresses into cache file names and decides when a picture may be fetched or a
 * cached one reused. The functions keep no state between calls, so they need no order.
 * MakeCacheFileName builds on the two string helpers: one cuts out the last part of an address,
 * the other strips it.
 */
#include "sections/mail/window/mail_picture_cache.h"

#include <QCryptographicHash>
#include <QUrl>

#include <algorithm>

namespace mail {

bool IsRemotePictureAddress(const QString& Url)
{
    const QString text = Url.trimmed();
    if (!text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return false;
    return !QUrl(text).host().isEmpty();
}

QString ExtractUrlFileName(const QString& Url)
{
    QString text = Url;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // With neither sign both searches give -1 and the whole text is returned; an address ending in
    // "/" gives an empty one.
    const int at = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char(':')));
    return text.mid(at + 1);
}

QString RemoveFileNameChars(const QString& Text)
{
    static const QString forbidden = QStringLiteral("/|\\<>?*:\"");
    QString kept;
    kept.reserve(Text.size());
    for (const QChar c : Text)
        if (!forbidden.contains(c))
            kept += c;
    return kept;
}

QString MakeCacheFileName(const QString& Url)
{
    const QString last = RemoveFileNameChars(ExtractUrlFileName(Url)).left(200);
    if (last.isEmpty())
        return {};
    // The extension of the path's last part, without any query or fragment.
    QString path = ExtractUrlFileName(QUrl(Url).path());
    QString extension;
    if (const int dot = path.lastIndexOf(QLatin1Char('.')); dot >= 0) {
        for (const QChar c : path.mid(dot + 1)) {
            if (!(c.isLetterOrNumber() && c.unicode() < 128)) {
                extension.clear();
                break;
            }
            extension += c.toLower();
        }
        // A longer extension is dropped whole, not cut.
        if (extension.size() > 5)
            extension.clear();
    }
    const QByteArray digest = QCryptographicHash::hash(Url.toUtf8(), QCryptographicHash::Sha256).toHex();
    QString name = QString::fromLatin1(digest);
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return name;
}

bool CacheFileIsFresh(const QDateTime& Modified, const QDateTime& Now)
{
    // secsTo gives 0 for an invalid date, which would pass as fresh, hence the first test. An age
    // of 8639 seconds is fresh, 8640 is not.
    return Modified.isValid() && Modified.secsTo(Now) < kFreshCacheSeconds;
}

TPictureGateReason PictureGate(const TPictureGateSettings& Settings, int MailType,
                               const std::function<bool()>& SenderIsContact,
                               const std::function<bool()>& SenderIsWhitelisted)
{
    if (Settings.Always)
        return TPictureGateReason::Always;
    if (MailType == 2)
        return TPictureGateReason::Feed;
    // An empty std::function would throw when called, so it counts as a no.
    if (Settings.IfContact && SenderIsContact && SenderIsContact())
        return TPictureGateReason::Contact;
    if (Settings.IfWhitelist && SenderIsWhitelisted && SenderIsWhitelisted())
        return TPictureGateReason::Whitelist;
    return TPictureGateReason::None;
}

QString PictureWarningText(int Count)
{
    if (Count == 1)
        return QStringLiteral("For your security, the web image is not shown.");
    return QStringLiteral("For your security, the %1 web images are not shown.").arg(Count);
}

}  // namespace mail

// The bookmark editor's plain rules (see bookmark_editor_rules.h).
#include "sections/vault/bookmarks/bookmark_editor_rules.h"

#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

const int kBookmarkStatusValues[kBookmarkStatusCount] = {
    0,   -1,  100, 101, 200, 201, 202, 203, 204, 205, 206, 300, 301, 302,
    303, 304, 305, 400, 401, 402, 403, 404, 405, 406, 407, 408, 409, 410,
    411, 412, 413, 414, 415, 416, 417, 500, 501, 502, 503, 504, 505, 1000};

QString BookmarkStatusMenuText(int Status) { return HttpStatusText(Status) + QStringLiteral(" (%1)").arg(Status); }

bool UrlIsBlank(const QString& URL) { return URL.isEmpty() || URL == QLatin1String(kEmptyBookmarkUrl); }

bool UrlHoldsAddress(const QString& URL) { return !UrlIsBlank(URL) && URL.contains(QStringLiteral("://")); }

namespace {

// Everything after the first ".", cut before the next "."; empty when
// either dot is missing.
QString middleWord(const QString& Host)
{
    const qsizetype first = Host.indexOf(QLatin1Char('.'));
    if (first < 0)
        return {};
    const QString rest = Host.mid(first + 1);
    const qsizetype next = rest.indexOf(QLatin1Char('.'));
    return next < 0 ? QString() : rest.left(next);
}

QString collapseBlanks(QString Text)
{
    while (Text.contains(QStringLiteral("  ")))
        Text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return Text;
}

}  // namespace

QString BookmarkProperTitle(const QString& Title) { return CapitalizeAfter(Title, QStringLiteral(".;,(){}\"\\")); }

QString BookmarkCapitalizeTitle(const QString& Title)
{
    return ProperCase(Title, BookmarkWordDelimiters(), BookmarkLeadingSkip());
}

QString BookmarkTidyTitle(const QString& Title)
{
    QString text = Title;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return collapseBlanks(text.trimmed()).trimmed();
}

QString BookmarkDomainTitle(const QString& URL, const QString& Title)
{
    QString name = middleWord(ParseUrl(URL).host);
    if (name.isEmpty()) {
        QString text = URL;
        text.remove(QStringLiteral("http://"), Qt::CaseInsensitive);
        const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
        if (slash >= 0)
            text = text.left(slash);
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        name = dot < 0 ? QString() : text.left(dot);
    }
    name = BookmarkProperTitle(name);
    return name.isEmpty() ? Title : name;
}

std::optional<QImage> FitBookmarkThumbnail(const QImage& Picture)
{
    if (Picture.isNull() || Picture.width() > kThumbnailSourceLimit || Picture.height() > kThumbnailSourceLimit)
        return std::nullopt;
    QImage picture = Picture.convertToFormat(QImage::Format_RGB32);
    const int longer = std::max(picture.width(), picture.height());
    if (longer <= kThumbnailSide)
        return picture;
    const int shorter = std::min(picture.width(), picture.height());
    const int scaled = std::max(1, int(std::lround(double(kThumbnailSide) * shorter / longer)));
    const bool wide = picture.width() >= picture.height();
    return picture.scaled(wide ? kThumbnailSide : scaled, wide ? scaled : kThumbnailSide, Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation);
}

QByteArray BookmarkThumbnailJpeg(const QImage& Picture, int Quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(Quality, 1, 100));
    writer.setProgressiveScanWrite(true);
    if (!writer.write(Picture))
        return {};
    return bytes;
}

bool IsJpegBytes(const QByteArray& Bytes)
{
    return Bytes.size() >= 2 && uchar(Bytes[0]) == 0xFF && uchar(Bytes[1]) == 0xD8;
}

TCheckAddress BookmarkCheckAddress(const QString& URL, QString& Address)
{
    Address = URL.trimmed();
    if (UrlIsBlank(Address))
        return TCheckAddress::Blank;
    if (!Address.contains(QStringLiteral("://")))
        Address.prepend(QStringLiteral("http://"));
    const QString lower = Address.toLower();
    if (!lower.startsWith(QStringLiteral("http://")) && !lower.startsWith(QStringLiteral("https://")))
        return TCheckAddress::NotWeb;
    return TCheckAddress::Ready;
}

QStringList SplitPastedUrls(const QString& Text, bool* Usable)
{
    QString text = Text;
    while (text.contains(QStringLiteral("  ")))
        text.replace(QStringLiteral("  "), QStringLiteral("\r\n"));
    text = text.trimmed();
    if (Usable)
        *Usable = !text.isEmpty();
    QStringList addresses;
    for (const QString& each : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const QString line = collapseBlanks(each.trimmed()).trimmed();
        if (line.contains(QStringLiteral("://")))
            addresses << line;
    }
    return addresses;
}

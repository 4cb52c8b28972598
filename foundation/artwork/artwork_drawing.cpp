// Theme icons and placeholders of the artwork table (see artwork_drawing.h).
#include "foundation/artwork/artwork_drawing.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>

namespace {

std::uint32_t fnv1a(const QByteArray& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 16777619u;
    }
    return hash;
}

// The name split into its series prefix and trailing number ("IL1_", 103).
void splitName(const QString& name, QString& prefix, int& number)
{
    static const QRegularExpression trailing(QStringLiteral("^(.*?)(\\d+)$"));
    const QRegularExpressionMatch match = trailing.match(name);
    if (match.hasMatch()) {
        prefix = match.captured(1);
        number = match.captured(2).toInt();
    } else {
        prefix = name;
        number = 0;
    }
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The mark in the middle of a placeholder: one of four shapes by the number,
// so that neighbours differ in shape as well as in colour.
void drawMark(QPainter& painter, const QRectF& box, int shape)
{
    const QPointF c = box.center();
    const qreal r = std::min(box.width(), box.height()) / 2;
    switch (shape) {
    case 0:
        painter.drawEllipse(c, r, r);
        break;
    case 1:
        painter.drawRect(QRectF(c.x() - r * 0.8, c.y() - r * 0.8, r * 1.6, r * 1.6));
        break;
    case 2: {
        const QPointF points[3] = {{c.x(), c.y() - r}, {c.x() + r, c.y() + r * 0.8}, {c.x() - r, c.y() + r * 0.8}};
        painter.drawPolygon(points, 3);
        break;
    }
    default: {
        const QPointF points[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
        painter.drawPolygon(points, 4);
        break;
    }
    }
}

QList<int> themeSizes(const QString& themeFolder)
{
    QList<int> sizes;
    static const QRegularExpression square(QStringLiteral("^(\\d+)x\\1$"));
    for (const QString& name : QDir(themeFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QRegularExpressionMatch match = square.match(name);
        if (match.hasMatch())
            sizes << match.captured(1).toInt();
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// The full-colour file of IconName at Size in any context folder of the theme.
QString themeFile(const QString& themeFolder, int size, const QString& iconName)
{
    const QDir sizeFolder(QStringLiteral("%1/%2x%2").arg(themeFolder).arg(size));
    for (const QString& context : sizeFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString path = sizeFolder.filePath(context + QLatin1Char('/') + iconName + QStringLiteral(".png"));
        if (QFileInfo::exists(path))
            return path;
    }
    return {};
}

}  // namespace

QImage DrawPlaceholder(const TArtworkEntry& Entry)
{
    QString prefix;
    int number = 0;
    splitName(Entry.Name, prefix, number);
    const std::uint32_t seed = fnv1a((Entry.Type.toUpper() + QLatin1Char('/') + prefix.toUpper()).toUtf8());
    // Successive numbers step round the colour wheel by 47 degrees, so no two
    // neighbours of a series share a colour.
    const int hue = static_cast<int>((seed % 360u + static_cast<std::uint32_t>(number) * 47u) % 360u);
    const int saturation = 150 + static_cast<int>((seed >> 9) % 80u);

    QImage image(Entry.Width, Entry.Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);

    const QRectF outer(0, 0, Entry.Width, Entry.Height);
    const qreal radius = std::max<qreal>(2.0, std::min(Entry.Width, Entry.Height) / 4.0);
    const QRectF inner = outer.adjusted(1, 1, -1, -1);
    // A half-transparent rim one pixel wide, then the opaque body inside it.
    painter.setBrush(QColor::fromHsv(hue, saturation, 90, 150));
    painter.drawPath(roundedRect(outer, radius).subtracted(roundedRect(inner, radius - 1)));
    QLinearGradient body(inner.topLeft(), inner.bottomLeft());
    body.setColorAt(0, QColor::fromHsv(hue, saturation - 60, 250));
    body.setColorAt(1, QColor::fromHsv(hue, saturation, 180));
    painter.setBrush(body);
    painter.drawPath(roundedRect(inner, radius - 1));

    const qreal side = std::min(inner.width(), inner.height()) * 0.5;
    const QRectF markBox(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
    painter.setBrush(QColor(255, 255, 255, 220));
    drawMark(painter, markBox, number % 4);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage LoadThemeIcon(const QString& ThemeFolder, const QString& IconName, int Width, int Height)
{
    const int wanted = std::max(Width, Height);
    QString path;
    const QList<int> sizes = themeSizes(ThemeFolder);
    for (const int size : sizes)  // the smallest size that is large enough
        if (size >= wanted && (path = themeFile(ThemeFolder, size, IconName), !path.isEmpty()))
            break;
    for (auto size = sizes.crbegin(); path.isEmpty() && size != sizes.crend(); ++size)
        path = themeFile(ThemeFolder, *size, IconName);
    if (path.isEmpty())
        throw EArtworkTableError(
            QStringLiteral("the icon theme %1 has no picture \"%2\"").arg(ThemeFolder, IconName).toStdString());

    QImageReader reader(path);
    QImage source = reader.read();
    if (source.isNull())
        throw EArtworkTableError(QStringLiteral("cannot read %1").arg(path).toStdString());
    source = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (source.width() == Width && source.height() == Height)
        return source.convertToFormat(QImage::Format_ARGB32);

    const QImage scaled = source.scaled(Width, Height, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.drawImage((Width - scaled.width()) / 2, (Height - scaled.height()) / 2, scaled);
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage DrawArtworkEntry(const TArtworkEntry& Entry, const QString& ThemeFolder)
{
    if (Entry.IconName.isEmpty())
        return DrawPlaceholder(Entry);
    return LoadThemeIcon(ThemeFolder, Entry.IconName, Entry.Width, Entry.Height);
}

QByteArray EncodeArtworkPng(const QImage& Image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);  // Qt's PNG writer: quality 0 is compression level 9
    writer.write(Image.convertToFormat(QImage::Format_ARGB32));
    return bytes;
}

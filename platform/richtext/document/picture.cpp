// Picture decoding with a size cap ahead of any allocation.
#include "platform/richtext/document/picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

namespace {

bool sizeWithinCap(QSize size)
{
    if (!size.isValid() || size.isEmpty())
        return false;
    // The product is taken in 64 bits, as two large int sides could overflow before the
    // comparison.
    return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
        && qint64(size.width()) * size.height() <= kMaxPicturePixels;
}

}  // namespace

bool isDecodableFormat(const QString& format)
{
    if (format.isEmpty())
        return false;
    static const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    return formats.contains(format.toLatin1().toLower());
}

QSize pictureNaturalSize(const Picture& picture)
{
    if (!isDecodableFormat(picture.format) || picture.data.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(picture.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format.toLatin1());
    reader.setDecideFormatFromContent(false);
    // The size comes from the format handler without decoding the pixels. A handler that cannot
    // tell it gives an invalid size, and the picture then counts as having none.
    QSize size = reader.size();
    return sizeWithinCap(size) ? size : QSize();
}

QImage decodePicture(const Picture& picture)
{
    // This one test covers an unsupported format, empty data and a size over the cap, all before
    // read allocates the image.
    if (!pictureNaturalSize(picture).isValid())
        return {};
    QBuffer buffer;
    buffer.setData(picture.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format.toLatin1());
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image))
        return {};
    return image;
}

QString sniffPictureFormat(const QByteArray& data)
{
    // The length is passed explicitly because several marks contain zero bytes, at which a plain C
    // string would end.
    auto startsWith = [&](const char* mark, int length) { return data.startsWith(QByteArray(mark, length)); };
    if (startsWith("\x89PNG\r\n\x1a\n", 8)) return QStringLiteral("png");
    if (startsWith("\xFF\xD8\xFF", 3)) return QStringLiteral("jpeg");
    if (startsWith("GIF87a", 6) || startsWith("GIF89a", 6)) return QStringLiteral("gif");
    if (startsWith("BM", 2)) return QStringLiteral("bmp");
    if (startsWith("\0\0\1\0", 4)) return QStringLiteral("ico");
    if (startsWith("II*\0", 4) || startsWith("MM\0*", 4)) return QStringLiteral("tiff");
    if (startsWith("\xD7\xCD\xC6\x9A", 4)) return QStringLiteral("wmf");
    // The leading bytes alone are too common a start, so the " EMF" signature at offset 40 must
    // match too; 44 bytes are the least that hold it.
    if (startsWith("\1\0\0\0", 4) && data.size() >= 44 && data.mid(40, 4) == " EMF") return QStringLiteral("emf");
    // An empty name means unrecognised, and isDecodableFormat refuses it.
    return {};
}

// A contact's picture (see contact_picture.h).
#include "sections/contacts/editor/contact_picture.h"

#include "platform/richtext/actions/rich_dialogs.h"
#include "platform/richtext/document/picture.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// Brings pictures to the editor's size and converts them to and from their stored bytes. An
// incoming picture passes through TakeInPicture, which calls ScalePicture only when it is too
// wide, and that asks FitPictureSize for the target size. ReadContactPictureFile only decodes, so
// its result still has to go through TakeInPicture to be fitted.
void FitPictureSize(int Width, int Height, int& NewWidth, int& NewHeight)
{
    NewWidth = kContactPictureWidth;
    NewHeight = kContactPictureHeight;
    if (Width < 1 || Height < 1)
        return;
    const double ratio = double(Width) / double(Height);
    if (Height < Width) {
        NewWidth = kContactPictureWidth;
        NewHeight = int(std::trunc(kContactPictureWidth / ratio));
        if (NewHeight > kContactPictureHeight) {
            NewHeight = kContactPictureHeight;
            NewWidth = int(std::trunc(kContactPictureHeight * ratio));
        }
    } else {
        // Full height is tried first and given up if it makes the picture too wide: 80 by 80 gives
        // 75 by 75, then 55 by 55, while 60 by 100 stays at 45 by 75.
        NewHeight = kContactPictureHeight;
        NewWidth = int(std::trunc(kContactPictureHeight * ratio));
        if (NewWidth > kContactPictureWidth) {
            NewWidth = kContactPictureWidth;
            NewHeight = int(std::trunc(kContactPictureWidth / ratio));
        }
    }
}

void ScalePicture(const QImage& Source, QImage& Target)
{
    int width = 0, height = 0;
    FitPictureSize(Source.width(), Source.height(), width, height);
    // A sliver of a picture still keeps one pixel each way.
    Target = Source.convertToFormat(QImage::Format_ARGB32)
                 .scaled(std::max(1, width), std::max(1, height), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage TakeInPicture(const QImage& Source)
{
    if (Source.isNull())
        return {};
    QImage picture = Source.convertToFormat(QImage::Format_ARGB32);
    if (picture.width() > kContactPictureWidth) {
        QImage scaled;
        ScalePicture(picture, scaled);
        picture = scaled;
    }
    return picture;
}

QImage ReadContactPictureFile(const QString& FileName, QString& Error)
{
    Error.clear();
    const std::optional<Picture> file = readPictureFile(FileName);
    QImage picture;
    if (file && (file->format == u"bmp" || file->format == u"png" || file->format == u"jpeg"))
        picture = decodePicture(*file);
    // One test covers a file that could not be read, a format outside the three and a failed
    // decoding, since each leaves the picture null.
    if (picture.isNull())
        Error = QStringLiteral("This file is not a picture that can be used.");
    return picture;
}

QByteArray ContactImageBytes(const QImage& Picture)
{
    if (Picture.isNull())
        return {};
    // A bitmap file has no transparency worth keeping: see-through parts
    // go onto white, as the card shows them.
    QImage flat(Picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The inner block ends the painter before flat is saved.
        QPainter painter(&flat);
        painter.drawImage(0, 0, Picture);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "BMP"))
        return {};
    return bytes;
}

QImage ContactImageFromBytes(const QByteArray& Bytes)
{
    if (Bytes.isEmpty())
        return {};
    // The format is taken from the bytes themselves, so stored data need not be BMP.
    return decodePicture(Picture{sniffPictureFormat(Bytes), Bytes});
}

QImage ContactPicturePlaceholder()
{
    QImage drawn(kContactPictureWidth, kContactPictureHeight, QImage::Format_RGB32);
    drawn.fill(QColor(236, 236, 236));
    {
        QPainter painter(&drawn);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(170, 170, 170));
        painter.drawEllipse(QRectF(15.5, 12, 24, 28));
        QPainterPath shoulders;
        shoulders.moveTo(4, 75);
        shoulders.cubicTo(4, 52, 16, 44, 27.5, 44);
        shoulders.cubicTo(39, 44, 51, 52, 51, 75);
        shoulders.closeSubpath();
        painter.drawPath(shoulders);
    }
    // Converted last, because QPainter cannot draw on an indexed image.
    return drawn.convertToFormat(QImage::Format_Indexed8);
}

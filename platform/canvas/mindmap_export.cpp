// The picture and web page export of a mind map.
#include "mindmap_export.h"

#include "foundation/filesaving/file_saving.h"
#include "foundation/utils/web_texts.h"
#include "platform/canvas/bitmap_file.h"
#include "platform/canvas/mindmap_painting.h"
#include "platform/canvas/mindscape_model.h"

#include <QBuffer>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <array>

namespace {

// The hourglass while the picture is converted and saved.
class WaitCursor {
public:
    // The cast yields null when there is no application object or only a QCoreApplication, as in a
    // command line run. Qt's override cursor needs a QGuiApplication, so without one both ends of
    // this guard do nothing.
    WaitCursor()
        : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Takes exactly one cursor off Qt's override stack. As a destructor it also runs while an
    // exception from WriteAtomically or Encode unwinds, so a failed save does not leave the
    // hourglass up.
    ~WaitCursor()
    {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    // A copy would pop the override stack a second time for a single push.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// Turns the bool and message result of saveFileAtomically into the exception that callers of
// ExportMindmapImage expect.
void WriteAtomically(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!saveFileAtomically(path, bytes, &error))
        throw EMindmapExportError(error.toStdString());
}

// Quality is the codec's own setting; for PNG quality 0 is zlib level 9.
QByteArray Encode(const QImage& picture, const char* format, int quality, bool progressive = false)
{
    // The codec writes into memory, so a picture that cannot be encoded throws before any file has
    // been touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(picture))
        throw EMindmapExportError(
            QStringLiteral("Cannot encode the picture as %1: %2").arg(QLatin1String(format), writer.errorString()).toStdString());
    return bytes;
}

QByteArray Jpeg(const QImage& picture)
{
    // JPEG has no alpha channel, so the alpha byte is dropped first. 75 is the quality, and true
    // asks for a progressive scan.
    return Encode(picture.convertToFormat(QImage::Format_RGB32), "JPEG", 75, true);
}

// Down to 16 colours: the sixteen colours of the classic display palette,
// each pixel taking the nearest.
QImage SixteenColours(const QImage& picture)
{
    // The position in this table becomes the pixel's palette index. The sixteen entries give
    // indices 0 to 15, which fit the 4 bits per pixel that kind 3 asks of BitmapFileBytes.
    static const std::array<QRgb, 16> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    return picture.convertToFormat(QImage::Format_Indexed8, QList<QRgb>(colours.begin(), colours.end()),
                                   Qt::ThresholdDither);
}

QString FileNameOnly(const QString& path)
{
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole path.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return path.mid(slash + 1);
}

}  // namespace

QString ChangeFileExt(const QString& FileName, const QString& Extension)
{
    const qsizetype slash = FileName.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last slash: in "/my.maps/plan" the dot is at 3 and the slash at
    // 8, so Extension is appended. With neither present both are -1 and the name is kept whole.
    return (dot > slash ? FileName.left(dot) : FileName) + Extension;
}

QByteArray ExportPageBytes(const QString& Title, const QString& PictureName)
{
    const QString page = QStringLiteral("<HTML><HEAD><TITLE>") + Title.toHtmlEscaped() +
                         QStringLiteral("</TITLE></HEAD><BODY bgcolor=\"") + ColorToHtml(0xFFFFFFu) +
                         QStringLiteral("\"><img src=\"") + PictureName.toHtmlEscaped() +
                         QStringLiteral("\"></BODY></HTML>\r\n");
    return page.toUtf8();
}

void ExportMindmapImage(TMindscapeModel& Canvas, int Kind, const QString& FileName)
{
    static const std::array<const char*, 8> extensions = {".jpg", ".bmp", ".bmp", ".bmp",
                                                          ".png", ".png", ".png", ".html"};
    // Must come before the table lookup below, which Kind indexes directly.
    if (Kind < 0 || Kind > 7)
        throw EMindmapExportError(QStringLiteral("Unknown picture kind %1").arg(Kind).toStdString());
    const QString target = ChangeFileExt(FileName, QLatin1String(extensions[static_cast<size_t>(Kind)]));

    // ContentWidth and ContentHeight are read only after the extent is brought up to date. Cells
    // are drawn at their position less the scroll position, so both must be 0 for the picture to
    // start at the canvas origin. The old positions are not put back.
    Canvas.UpdateExtent();
    Canvas.SetHorzPosition(0);
    Canvas.SetVertPosition(0);
    const int width = Canvas.ContentWidth, height = Canvas.ContentHeight;
    if (width <= 0 || height <= 0)
        return;
    // A far-flung block would ask for a picture of gigabytes.
    if (width > MaxExportSide || height > MaxExportSide || static_cast<long long>(width) * height > MaxExportPixels)
        throw EMindmapExportError(QStringLiteral("The map's picture of %1 x %2 pixels is too large to export "
                                                 "(at most %3 pixels on a side and %4 million pixels)")
                                      .arg(width)
                                      .arg(height)
                                      .arg(MaxExportSide)
                                      .arg(MaxExportPixels / (1024 * 1024))
                                      .toStdString());
    // Four bytes a pixel, so a picture at the limit of 67,108,864 pixels takes 256 MiB. QImage
    // reports a failed allocation by being null.
    QImage picture(width, height, QImage::Format_ARGB32);
    if (picture.isNull())
        throw EMindmapExportError(
            QStringLiteral("No memory for the map's picture of %1 x %2 pixels").arg(width).arg(height).toStdString());
    picture.fill(Qt::transparent);
    // No scroll corner is drawn, and with ForOutput set the focused cell's editor is drawn as a
    // picture instead of being shown as a live widget.
    RenderTo(Canvas, picture, false, true);

    const WaitCursor hourglass;
    switch (Kind) {
    case 0:
        WriteAtomically(target, Jpeg(picture));
        break;
    case 1:
        WriteAtomically(target, BitmapFileBytes(picture, 32));
        break;
    case 2:
        // Going through RGB32 drops the alpha first, so the palette is picked from opaque colours
        // only.
        WriteAtomically(target, BitmapFileBytes(picture.convertToFormat(QImage::Format_RGB32)
                                                    .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither),
                                                8));
        break;
    case 3:
        WriteAtomically(target, BitmapFileBytes(SixteenColours(picture.convertToFormat(QImage::Format_RGB32)), 4));
        break;
    case 4:
        WriteAtomically(target, Encode(picture, "PNG", 0));
        break;
    case 5:
        WriteAtomically(target, Encode(picture.convertToFormat(QImage::Format_RGB32), "PNG", 0));
        break;
    case 6:
        WriteAtomically(target, Encode(picture.convertToFormat(QImage::Format_RGB32)
                                           .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither),
                                       "PNG", 0));
        break;
    case 7: {
        // The picture lies beside the page and is named without its folder: "/maps/Plan.txt" gives
        // Plan.html with the title "Plan" and an image reference to "Plan.jpg".
        const QString jpegName = ChangeFileExt(target, QStringLiteral(".jpg"));
        const QString title = FileNameOnly(ChangeFileExt(target, QString()));
        WriteAtomically(target, ExportPageBytes(title, FileNameOnly(jpegName)));
        WriteAtomically(jpegName, Jpeg(picture));
        break;
    }
    }
}

// The PNG image list and its drawing (see png_image_list.h).
#include "foundation/controls/pngimagelist/png_image_list.h"

#include "foundation/controls/program_resources.h"

#include <QBuffer>
#include <QIODevice>
#include <QImageWriter>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace {

// DoDraw and Icon share this value, so a disabled item painted by the list and the disabled form
// of its QIcon look alike.
constexpr int kDisabledAlpha = 96;

// Failure leaves by exception, so callers go on with a decoded, premultiplied image and need no
// null check of their own.
QImage decodePng(const QByteArray& bytes)
{
    QImage image;
    if (!image.loadFromData(bytes, "PNG"))
        throw EInvalidGraphic("The picture is not a valid PNG image");
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QByteArray EncodePng(const QImage& Image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);  // compression level 9
    writer.write(Image);
    return bytes;
}

TVelmPngImageList::TVelmPngImageList(QObject* Owner) : QObject(Owner) {}

TVelmPngImageList::~TVelmPngImageList() = default;

// The two arrays are emptied together because each CacheIndex in images_ is a position in
// decoded_.
void TVelmPngImageList::Clear()
{
    images_.clear();
    decoded_.clear();
}

// Count() is read before the append, so the first picture gets Index 0. The reference points into
// images_ and must be used before the next append or Clear, which may move or destroy the entry.
TPngImageEntry& TVelmPngImageList::AddPngStream(const QByteArray& Stream)
{
    TPngImageEntry entry;
    entry.Index = Count();
    entry.Data = Stream;
    images_.push_back(entry);
    return images_.back();
}

TPngImageEntry& TVelmPngImageList::AddPngStream(QIODevice& Stream)
{
    return AddPngStream(Stream.readAll());
}

void TVelmPngImageList::AddIcon(const QImage* Icon, bool Small, bool Transparent)
{
    if (Icon == nullptr)
        return;
    const int width = Small ? 16 : Icon->width();
    const int height = Small ? 16 : Icon->height();
    if (width <= 0 || height <= 0)
        return;
    QImage bitmap(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is filled first. The fill shows through the icon's
    // transparent pixels and around an icon smaller than 16 x 16.
    bitmap.fill(Transparent ? Qt::transparent : Qt::white);
    {
        QPainter painter(&bitmap);
        // The target rectangle has the icon's own size, so nothing is scaled. With Small, the
        // painter clips columns and rows 16 to 31 of a 32 x 32 icon.
        painter.drawImage(QRect(0, 0, Icon->width(), Icon->height()), *Icon);
    }
    AddPngStream(EncodePng(bitmap.convertToFormat(Transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32)));
}

// decodePng may throw, and it runs before decoded_ or the entry is changed. A failed picture keeps
// CacheIndex -1 and is tried again on the next request.
int TVelmPngImageList::decode(TPngImageEntry& entry)
{
    TDecodedImageEntry decoded;
    decoded.Index = DecodedCount();
    decoded.Data = decodePng(entry.Data);
    decoded_.push_back(decoded);
    entry.CacheIndex = decoded.Index;
    return decoded.Index;
}

// The pointer leads into decoded_, so it holds until another picture is decoded or the list is
// cleared. Use it at once and don't store it.
const QImage* TVelmPngImageList::DecodedPicture(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    TPngImageEntry& entry = images_[Index];
    if (entry.Data.size() < 2)
        return nullptr;
    int cacheIndex = entry.CacheIndex;
    if (cacheIndex < 0 || cacheIndex >= DecodedCount())
        cacheIndex = decode(entry);
    const QImage& picture = decoded_[cacheIndex].Data;
    return picture.isNull() ? nullptr : &picture;
}

void TVelmPngImageList::Draw(QPainter& Canvas, int X, int Y, int Index)
{
    DrawPngImageAlpha(this, Index, Canvas, X, Y, 255);
}

void TVelmPngImageList::GetImageSize(int Index, QSize& Size)
{
    if (Index < 0 || Index >= Count())
        return;
    TPngImageEntry& entry = images_[Index];
    if (entry.Data.isEmpty())
        return;
    // A positive Width marks an entry as measured. Drawing doesn't set it, so the first request
    // after a draw takes the size from the cached image without decoding again.
    if (entry.Width > 0) {
        Size = QSize(entry.Width, entry.Height);
        return;
    }
    const QImage* picture = DecodedPicture(Index);
    if (picture == nullptr)
        return;
    entry.Width = picture->width();
    entry.Height = picture->height();
    Size = picture->size();
}

void TVelmPngImageList::DoDraw(int Index, QPainter& Canvas, int X, int Y, int /*Style*/, bool Enabled)
{
    DrawPngImageAlpha(this, Index, Canvas, X, Y, Enabled ? 255 : kDisabledAlpha);
}

QIcon TVelmPngImageList::Icon(int Index)
{
    const QImage* picture = DecodedPicture(Index);
    if (picture == nullptr)
        return {};
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(*picture), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(WithMasterAlpha(*picture, kDisabledAlpha)), QIcon::Disabled);
    // Adding a pixmap changes the icon's cacheKey, so the origin is recorded once both forms are
    // in. Index is in range here, since DecodedPicture returned a picture.
    RecordPictureOrigin(icon.cacheKey(), images_[Index].Origin);
    return icon;
}

void TVelmPngImageList::SetOrigin(int Index, const TProgramResource* Origin)
{
    if (Index >= 0 && Index < Count())
        images_[Index].Origin = Origin;
}

QImage WithMasterAlpha(const QImage& Picture, int Alpha)
{
    QImage result = Picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (Alpha >= 255)
        return result;
    const unsigned a = static_cast<unsigned>(qBound(0, Alpha, 255));
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb p = line[x];
            // Premultiplied colour must shrink with its alpha, so all four channels get the same
            // factor. Adding 127 rounds to nearest: opaque (230, 20, 20) at 96 becomes (87, 8, 8)
            // with alpha 96.
            auto scale = [a](unsigned channel) { return (channel * a + 127) / 255; };
            line[x] = qRgba(static_cast<int>(scale(qRed(p))), static_cast<int>(scale(qGreen(p))),
                            static_cast<int>(scale(qBlue(p))), static_cast<int>(scale(qAlpha(p))));
        }
    }
    return result;
}

void DrawPngImageAlpha(TVelmPngImageList* List, int Index, QPainter& Canvas, int X, int Y, int Alpha)
{
    if (List == nullptr)
        return;
    const QImage* picture = List->DecodedPicture(Index);
    if (picture == nullptr)
        return;
    // The blend mode belongs to the caller's painter, so it is put back after the draw.
    const QPainter::CompositionMode mode = Canvas.compositionMode();
    Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (Alpha >= 255)
        Canvas.drawImage(X, Y, *picture);
    else
        Canvas.drawImage(X, Y, WithMasterAlpha(*picture, Alpha));
    Canvas.setCompositionMode(mode);
}

void DrawPng(const QByteArray& Png, QPainter& Canvas, const QRect& Rect)
{
    // Decoding comes before save(), so an exception for bad bytes leaves the painter's state stack
    // balanced.
    const QImage picture = decodePng(Png);
    Canvas.save();
    Canvas.setCompositionMode(QPainter::CompositionMode_SourceOver);
    Canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    Canvas.drawImage(Rect, picture);
    Canvas.restore();
}

// The note bullet pictures every editor draws its stored bullets from, and
// (see dm.h). The program ships no
// bullet artwork: the pictures are simple marks drawn here, one a colour.
#include "app/datamodule/dm.h"

#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QPainter>

namespace {

QByteArray bulletPicture(int Index)
{
    static const QColor colours[] = {QColor(0, 0, 0),       QColor(0, 64, 192), QColor(192, 0, 0),
                                     QColor(0, 128, 0),     QColor(224, 128, 0), QColor(128, 0, 160),
                                     QColor(0, 160, 160),   QColor(96, 96, 96)};
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[Index % 8]);
    if (Index < 8)
        painter.drawEllipse(QRectF(4, 4, 8, 8));
    else
        painter.drawRect(QRectF(4, 4, 8, 8));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

TVelmPngImageList* Tdm::ImageListNoteBullets()
{
    if (!FImageListNoteBullets) {
        FImageListNoteBullets = std::make_unique<TVelmPngImageList>();
        for (int n = 0; n < 16; ++n)
            FImageListNoteBullets->AddPngStream(bulletPicture(n));
    }
    return FImageListNoteBullets.get();
}

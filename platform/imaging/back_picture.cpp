// The back picture of the drawing controls (see back_picture.h).
#include "platform/imaging/back_picture.h"

#include <QImage>
#include <QPainter>

// Places the picture with one drawImage call per tile, or a single call when centred or stretched;
// the early return also keeps zero sizes out of the remainders and loop steps.
void DrawBackPicture(QPainter& Painter, const QImage& Picture, int Mode, int ScrollX, int ScrollY, int Width,
                     int Height)
{
    const int pw = Picture.width();
    const int ph = Picture.height();
    if (pw <= 0 || ph <= 0)
        return;
    switch (Mode) {
    case 0: {
        // C++ remainders keep the dividend's sign, hence the second one: with pw 100, ScrollX 250
        // starts at -50 and ScrollX -30 at -70, within one tile left of the edge.
        const int startX = -(((ScrollX % pw) + pw) % pw);
        const int startY = -(((ScrollY % ph) + ph) % ph);
        for (int y = startY; y < Height; y += ph)
            for (int x = startX; x < Width; x += pw)
                Painter.drawImage(x, y, Picture);
        break;
    }
    case 1:
        for (int y = 0; y < Height; y += ph)
            for (int x = 0; x < Width; x += pw)
                Painter.drawImage(x, y, Picture);
        break;
    case 2:
        Painter.drawImage((Width - pw) / 2, (Height - ph) / 2, Picture);
        break;
    case 3:
        Painter.drawImage(QRect(0, 0, Width, Height), Picture);
        break;
    default:
        break;
    }
}

// make_smilies FOLDER: writes the 60 smiley pictures the editors' smiley
// palette offers, "Image_001.png" to "Image_060.png" (32 x 32, transparent
// outside the face), the folder made on the way. The program ships no
// smiley artwork: these are drawn faces, each its own colour, mouth and
// eyes. Exit code 1 when a file cannot be written.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

QImage smiley(int Number)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor face = QColor::fromHsv((40 + Number * 37) % 360, 150 + (Number % 4) * 25, 245);
    painter.setPen(QPen(face.darker(170), 1.5));
    painter.setBrush(face);
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    // Eyes: dots, wide or closed by the number.
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    const int eyes = Number % 3;
    for (const double x : {11.0, 21.0}) {
        if (eyes == 0)
            painter.drawEllipse(QPointF(x, 12), 2, 2);
        else if (eyes == 1)
            painter.drawEllipse(QPointF(x, 12), 2, 3.5);
        else
            painter.fillRect(QRectF(x - 3, 11.5, 6, 1.5), Qt::black);
    }
    // Mouth: smiling, flat, sad or open.
    painter.setPen(QPen(Qt::black, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    switch (Number % 4) {
    case 0:
        mouth.moveTo(9, 19);
        mouth.quadTo(16, 27, 23, 19);
        break;
    case 1:
        mouth.moveTo(10, 21);
        mouth.lineTo(22, 21);
        break;
    case 2:
        mouth.moveTo(10, 24);
        mouth.quadTo(16, 17, 22, 24);
        break;
    default:
        painter.setBrush(Qt::black);
        mouth.addEllipse(QRectF(13, 18, 6, 6));
    }
    painter.drawPath(mouth);
    return image;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_smilies FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder))
        return 1;
    for (int number = 1; number <= 60; ++number)
        if (!smiley(number).save(QDir(folder).filePath(QStringLiteral("Image_%1.png").arg(number, 3, 10, QLatin1Char('0')))))
            return 1;
    return 0;
}

// Pictures inside formatted documents: the bytes as they came, with the name
// of their format, and the one way to draw them.
//
// A picture keeps its bytes unchanged whatever happens to the document, so a
// format this system cannot draw (metafiles, EPS, PCX, RLA, SGI, PSD, Autodesk,
// PCD, PSP, CUT) survives every copy and every stored form. Drawing decodes
// through QImageReader for the formats Qt reads; a picture whose header states
// a size above the layer's cap is not decoded at all, so a small damaged or
// hostile file can never make the program allocate a huge bitmap.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QImage;

struct Picture {
    QString format;   // lower-case format name: "png", "jpeg", "gif", "bmp", "wmf", ...
    QByteArray data;  // the bytes, unchanged

    bool isEmpty() const { return data.isEmpty(); }
    bool operator==(const Picture&) const = default;
};

// Largest picture the layer decodes: each side and the pixel count.
constexpr int kMaxPictureSide = 20000;
constexpr qint64 kMaxPicturePixels = 64ll * 1024 * 1024;

// True when Qt has a reader for the format name.
bool isDecodableFormat(const QString& format);

// The size the picture's header states, without decoding it; an invalid size
// when the format cannot be read, the header is damaged or the size is above
// the cap.
QSize pictureNaturalSize(const Picture& picture);

// The decoded picture, or a null image when it cannot be drawn (unknown
// format, damaged data, size above the cap). Never throws.
QImage decodePicture(const Picture& picture);

// The format name of a picture from its first bytes ("png", "jpeg", "gif",
// "bmp", "ico", "tiff", "wmf", "emf"), or an empty text when unknown.
QString sniffPictureFormat(const QByteArray& data);

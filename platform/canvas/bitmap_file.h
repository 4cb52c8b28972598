// Windows bitmap files (".bmp") written field by field: 32 bits per pixel
// from a 32-bit picture, 8 and 4 bits per pixel with a colour table from an
// 8-bit palette picture. The mind-map export writes its bitmap kinds with it;
// Qt's own writer offers neither the 32-bit nor the 4-bit form.
#pragma once

#include <QByteArray>

class QImage;

// The file of Picture at BitsPerPixel 32, 8 or 4. For 32 the picture is read
// as ARGB32 (any format is converted) and each pixel stored as blue, green,
// red and alpha bytes. For 8 and 4 the picture must be Format_Indexed8 with
// at most 256 (for 4: 16) colours in its table, which becomes the file's
// colour table. Rows are stored bottom-up, each padded to 4 bytes.
// Throws std::invalid_argument for another depth or a picture that does not fit it.
QByteArray BitmapFileBytes(const QImage& Picture, int BitsPerPixel);

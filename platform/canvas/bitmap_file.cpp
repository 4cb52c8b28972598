// Windows bitmap files, written field by field, little-endian.
#include "bitmap_file.h"

#include <QImage>

#include <cstdint>
#include <stdexcept>

namespace {

// Builds a bitmap file in memory by appending each field as little-endian bytes, so the result
// does not depend on the host's byte order or struct padding. BitmapFileBytes checks the depth and
// palette first, then works out all sizes, because the headers at the front already state them.
// Headers, colour table and rows follow in file order. put32 is built on put16, and both only
// append, so the order of the calls is the file layout.
void put16(QByteArray& out, std::uint32_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>((v >> 8) & 0xFF));
}

// The low half goes first: 0x01020304 is stored as 04 03 02 01.
void put32(QByteArray& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

QByteArray BitmapFileBytes(const QImage& Picture, int BitsPerPixel)
{
    if (BitsPerPixel != 32 && BitsPerPixel != 8 && BitsPerPixel != 4)
        throw std::invalid_argument("a bitmap file has 32, 8 or 4 bits per pixel here");
    QImage picture = BitsPerPixel == 32 ? Picture.convertToFormat(QImage::Format_ARGB32) : Picture;
    // Zero colours at 32 bits means that no table is written and the pixels follow the headers
    // directly.
    const int colours = BitsPerPixel == 32 ? 0 : static_cast<int>(picture.colorCount());
    if (BitsPerPixel != 32 &&
        (picture.format() != QImage::Format_Indexed8 || colours == 0 || colours > (1 << BitsPerPixel)))
        throw std::invalid_argument("the picture does not fit the bitmap's colour table");
    const std::uint32_t width = static_cast<std::uint32_t>(picture.width());
    const std::uint32_t height = static_cast<std::uint32_t>(picture.height());
    // Rounds the row's bits up to whole 32-bit units: 9 pixels at 4 bits are 36 bits, which take 8
    // bytes.
    const std::uint32_t rowBytes = ((width * static_cast<std::uint32_t>(BitsPerPixel) + 31) / 32) * 4;
    // File header, information header and four bytes per colour; 16 colours put the pixels at 118.
    const std::uint32_t pixelOffset = 14 + 40 + 4 * static_cast<std::uint32_t>(colours);
    const std::uint32_t imageSize = rowBytes * height;

    QByteArray out;
    out.reserve(static_cast<qsizetype>(pixelOffset + imageSize));
    // The file header.
    out.append("BM", 2);
    put32(out, pixelOffset + imageSize);
    put32(out, 0);  // two reserved words
    put32(out, pixelOffset);
    // The information header (40 bytes), no compression.
    put32(out, 40);
    put32(out, width);
    put32(out, height);  // positive: rows bottom-up
    put16(out, 1);       // planes
    put16(out, static_cast<std::uint32_t>(BitsPerPixel));
    put32(out, 0);  // BI_RGB
    put32(out, imageSize);
    put32(out, 3780);  // 96 pixels per inch, as pixels per metre
    put32(out, 3780);
    put32(out, static_cast<std::uint32_t>(colours));
    put32(out, 0);  // every colour is important
    // The colour table: blue, green, red, reserved.
    for (int i = 0; i < colours; ++i) {
        const QRgb c = picture.color(i);
        out.append(static_cast<char>(qBlue(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qRed(c)));
        out.append('\0');
    }
    QByteArray row(static_cast<qsizetype>(rowBytes), '\0');
    for (int y = static_cast<int>(height) - 1; y >= 0; --y) {
        // The buffer is reused for every row. Four-bit pixels are OR-ed into it, so bits left from
        // the previous row would mix in; clearing also keeps the padding zero.
        row.fill('\0');
        char* bytes = row.data();
        if (BitsPerPixel == 32) {
            const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
            for (std::uint32_t x = 0; x < width; ++x) {
                bytes[4 * x] = static_cast<char>(qBlue(line[x]));
                bytes[4 * x + 1] = static_cast<char>(qGreen(line[x]));
                bytes[4 * x + 2] = static_cast<char>(qRed(line[x]));
                bytes[4 * x + 3] = static_cast<char>(qAlpha(line[x]));
            }
        } else {
            const uchar* line = picture.constScanLine(y);
            for (std::uint32_t x = 0; x < width; ++x) {
                // Checked before packing, since at 4 bits an index above 15 would spill into the
                // neighbouring pixel.
                if (line[x] >= colours)
                    throw std::invalid_argument("a pixel lies outside the bitmap's colour table");
                // At 4 bits the left pixel of a pair takes the high half: indexes 3 and 10 give
                // 0x3A.
                if (BitsPerPixel == 8)
                    bytes[x] = static_cast<char>(line[x]);
                else
                    bytes[x / 2] = static_cast<char>(bytes[x / 2] | (x % 2 == 0 ? line[x] << 4 : line[x]));
            }
        }
        out.append(row);
    }
    return out;
}

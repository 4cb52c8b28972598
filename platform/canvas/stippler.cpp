// Stippled lines; see stippler.h.
#include "platform/canvas/stippler.h"

#include <algorithm>
#include <cstdlib>

// Walks a line pixel by pixel, picks a pattern colour for each pixel's index and mixes it into the
// picture. StippleLine derives the points, StippleColorAt turns the index into a colour, and
// blendPixel clips and blends. The index counts from the first end, so swapping the ends can
// change which pixels are coloured.
std::uint32_t StippleColorAt(const TStipplePattern& Pattern, int Index)
{
    const int length = static_cast<int>(Pattern.Colors.size());
    if (length == 0 || Pattern.Step <= 0 || Index < 0)
        return 0;
    // Index % Step is below Step, so the slot stays below length. With 4 colours and step 3 the
    // slots are 0, 1 and 2, and the fourth entry is not reached.
    const int slot = static_cast<int>(static_cast<long long>(Index % Pattern.Step) * length / Pattern.Step);
    return Pattern.Colors[static_cast<size_t>(slot)];
}

namespace {

void blendPixel(QImage& picture, int x, int y, std::uint32_t color)
{
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return;
    const std::uint32_t alpha = color >> 24;
    if (alpha == 0)
        return;
    QRgb* pixel = reinterpret_cast<QRgb*>(picture.scanLine(y)) + x;
    if (alpha == 255) {
        *pixel = color;
        return;
    }
    const QRgb under = *pixel;
    const auto mix = [alpha](int over, int back) { return (over * static_cast<int>(alpha) + back * (255 - static_cast<int>(alpha)) + 127) / 255; };
    *pixel = qRgba(mix(qRed(color), qRed(under)), mix(qGreen(color), qGreen(under)), mix(qBlue(color), qBlue(under)),
                   std::max<int>(qAlpha(under), static_cast<int>(alpha)));
}

}  // namespace

void StippleLine(QImage& Picture, int X1, int Y1, int X2, int Y2, const TStipplePattern& Pattern)
{
    const int dx = X2 - X1;
    const int dy = Y2 - Y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i <= steps; ++i) {
        // Rounds to the nearest pixel, halves away from the start: dx 4, dy 2 gives y offset 1 at
        // i = 1, and dy -2 gives -1.
        const int x = steps == 0 ? X1 : X1 + static_cast<int>((2LL * dx * i + (dx >= 0 ? steps : -steps)) / (2LL * steps));
        const int y = steps == 0 ? Y1 : Y1 + static_cast<int>((2LL * dy * i + (dy >= 0 ? steps : -steps)) / (2LL * steps));
        blendPixel(Picture, x, y, StippleColorAt(Pattern, i));
    }
}

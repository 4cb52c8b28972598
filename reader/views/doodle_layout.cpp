// Decoding and laying out a doodle; see doodle_layout.h.
#include "reader/views/doodle_layout.h"

#include <QByteArray>

#include <cmath>
#include <cstdint>

namespace reader {

namespace {
// Turns a stored block of bytes into a QImage and works out where a scaled picture sits in a view.
// Decoding checks the header and length before it allocates or reads pixels. The layout derives
// offsets and bar figures afresh from its public fields on each call, so callers must set picture
// size, view size and scale before centring. Scroll positions are in zoomed pixels and are not
// clamped.
std::int32_t readInt32(const QByteArray& Data, int Offset) {
    // Going through unsigned char stops a byte such as 0xFF from being sign-extended and
    // overwriting the higher bytes.
    const auto byteAt = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(Data[Offset + i])); };
    return static_cast<std::int32_t>(byteAt(0) | (byteAt(1) << 8) | (byteAt(2) << 16) | (byteAt(3) << 24));
}

TDoodleScrollBar doodleBar(int Zoomed, int View, int Position) {
    TDoodleScrollBar bar;
    // A picture exactly as large as the view gets no bar either.
    if (View >= Zoomed) return bar;
    bar.Visible = true;
    bar.Range = Zoomed;
    bar.Page = View;
    bar.Position = Position;
    return bar;
}
}  // namespace

bool DecodeDoodleData(const QByteArray& Data, QImage& Picture) {
    // Cleared first, so that the refusals below leave a null picture.
    Picture = QImage();
    if (Data.size() < 8) return false;
    const std::int32_t width = readInt32(Data, 0), height = readInt32(Data, 4);
    if (width < 0 || height < 0 || width > kDoodleMaxSide || height > kDoodleMaxSide) return false;
    // With sides up to 16384 this is at most 1,073,741,824. Negative sizes must be gone by now: -1
    // x 2 would give -8 and pass the length check.
    const std::int64_t pixelBytes = std::int64_t(width) * height * 4;
    if (Data.size() - 8 < pixelBytes) return false;
    // Must precede the allocation, since a QImage with a zero side is null and would be reported
    // as a failure.
    if (width == 0 || height == 0) return true;
    QImage image(width, height, QImage::Format_ARGB32);
    if (image.isNull()) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(Data.constData()) + 8;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The block has no row padding, so bytes simply runs on from row to row; stored 1, 2, 3, 4
        // becomes red 3, green 2, blue 1, alpha 4.
        for (int x = 0; x < width; ++x, bytes += 4) line[x] = qRgba(bytes[2], bytes[1], bytes[0], bytes[3]);
    }
    Picture = std::move(image);
    return true;
}

int TDoodleLayout::ZoomedWidth() const { return static_cast<int>(std::lround(PictureWidth * double(Scale))); }
int TDoodleLayout::ZoomedHeight() const { return static_cast<int>(std::lround(PictureHeight * double(Scale))); }

int TDoodleLayout::OffsetX() const {
    const int zoomed = ZoomedWidth();
    // A width of 100 in a view of 300 starts at 100; an odd spare pixel goes to the right.
    return zoomed < ViewWidth ? (ViewWidth - zoomed) / 2 : -ScrollX;
}

int TDoodleLayout::OffsetY() const {
    const int zoomed = ZoomedHeight();
    return zoomed < ViewHeight ? (ViewHeight - zoomed) / 2 : -ScrollY;
}

void TDoodleLayout::CentreOn(int X, int Y) {
    // Point 500 at scale 2 in a view of 500 gives 1000 - 250 = 750. A picture smaller than the
    // view gives a negative position, which OffsetX ignores.
    ScrollX = static_cast<int>(std::lround(X * double(Scale) - ViewWidth / 2.0));
    ScrollY = static_cast<int>(std::lround(Y * double(Scale) - ViewHeight / 2.0));
}

TDoodleScrollBar TDoodleLayout::HorizontalBar() const { return doodleBar(ZoomedWidth(), ViewWidth, ScrollX); }
TDoodleScrollBar TDoodleLayout::VerticalBar() const { return doodleBar(ZoomedHeight(), ViewHeight, ScrollY); }

void TDoodleLayout::Scroll(bool Horizontal, TDoodleScrollCode Code, int Track) {
    int& position = Horizontal ? ScrollX : ScrollY;
    switch (Code) {
    case TDoodleScrollCode::LineUp: position -= 8; break;
    case TDoodleScrollCode::LineDown: position += 8; break;
    case TDoodleScrollCode::PageUp: position -= 32; break;
    case TDoodleScrollCode::PageDown: position += 32; break;
    // As the stored drawings were shown: "top" moves forward and "bottom" back.
    case TDoodleScrollCode::Top: position += 32; break;
    case TDoodleScrollCode::Bottom: position -= 32; break;
    case TDoodleScrollCode::ThumbTrack:
    case TDoodleScrollCode::ThumbPosition: position = Track; break;
    }
}

void TDoodleLayout::Pan(int FromX, int FromY, int ToX, int ToY) {
    // Moving the mouse from 50 to 70 lowers ScrollX by 20, which shifts the picture 20 to the
    // right.
    ScrollX += FromX - ToX;
    ScrollY += FromY - ToY;
}

}  // namespace reader

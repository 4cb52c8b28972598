// The doodle view without its window: decoding the stored "Data" block of a
// drawing, and the placement, centring, scroll bars, scroll-bar messages and
// panning of a picture shown at a scale. The doodle widget owns one.
#pragma once

#include <QImage>

class QByteArray;

namespace reader {

// The largest width or height a stored drawing may have.
constexpr int kDoodleMaxSide = 16384;

// Decodes a "Data" block: int32 width, int32 height (little-endian), then rows
// from the top of blue, green, red, alpha bytes. Returns false and leaves
// Picture empty for a block shorter than its pixels, negative sizes or a side
// above kDoodleMaxSide. A 0 x 0 block gives an empty picture and true.
bool DecodeDoodleData(const QByteArray& Data, QImage& Picture);

// The scroll-bar messages of either axis.
enum class TDoodleScrollCode { LineUp, LineDown, PageUp, PageDown, Top, Bottom, ThumbTrack, ThumbPosition };

struct TDoodleScrollBar {
    bool Visible = false;
    int Range = 0, Page = 0, Position = 0;  // range 0 .. Range
};

class TDoodleLayout {
public:
    int PictureWidth = 0, PictureHeight = 0;
    float Scale = 1.0f;
    int ViewWidth = 0, ViewHeight = 0;
    int ScrollX = 0, ScrollY = 0;  // screen pixels of the zoomed picture; not limited

    int ZoomedWidth() const;
    int ZoomedHeight() const;
    // The picture's top-left corner in the view: centred on an axis where it
    // is smaller than the view, else at minus the scroll position.
    int OffsetX() const;
    int OffsetY() const;
    // Scrolls so that picture point (X, Y) sits at the view's centre.
    void CentreOn(int X, int Y);
    void CentreOnPicture() { CentreOn(PictureWidth / 2, PictureHeight / 2); }
    TDoodleScrollBar HorizontalBar() const;
    TDoodleScrollBar VerticalBar() const;
    // One scroll-bar message; Track is the thumb's position for the thumb codes.
    void Scroll(bool Horizontal, TDoodleScrollCode Code, int Track = 0);
    // A mouse move while panning: the picture follows the mouse.
    void Pan(int FromX, int FromY, int ToX, int ToY);
};

}  // namespace reader

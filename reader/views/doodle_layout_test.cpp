// Tests of the doodle's "Data" block decoding (refusals included) and of its
// placement, centring, scroll figures, scroll messages and panning.
#include "reader/views/doodle_layout.h"

#include <QByteArray>

#include <gtest/gtest.h>

namespace reader {
namespace {

// Builds small "Data" blocks and layouts by hand and checks the decoder and the layout arithmetic
// against worked figures, with no widget involved. dataBlock writes the two sizes low byte first
// and then as many zero bytes as asked, independently of the sizes, so a block can claim more
// pixels than it holds. The layout tests fill only the fields they need and rely on the defaults,
// such as scale 1, for the rest.
QByteArray dataBlock(int width, int height, qsizetype pixelBytes) {
    QByteArray data;
    for (int value : {width, height})
        for (int shift = 0; shift < 32; shift += 8) data.append(char((unsigned(value) >> shift) & 0xFF));
    data.append(QByteArray(pixelBytes, '\0'));
    return data;
}

TEST(DoodleData, PixelsAreBlueGreenRedAlphaRowsFromTheTop) {
    QByteArray data = dataBlock(2, 2, 0);
    // Distinct values make a swapped channel, column or row show up; the second pixel of the top
    // row comes from bytes 5 to 8.
    const unsigned char pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255};
    data.append(reinterpret_cast<const char*>(pixels), sizeof pixels);
    QImage picture;
    ASSERT_TRUE(DecodeDoodleData(data, picture));
    ASSERT_EQ(picture.size(), QSize(2, 2));
    EXPECT_EQ(picture.pixel(0, 0), qRgba(3, 2, 1, 4));
    EXPECT_EQ(picture.pixel(1, 0), qRgba(7, 6, 5, 8));
    EXPECT_EQ(picture.pixel(0, 1), qRgba(11, 10, 9, 12));
    EXPECT_EQ(picture.pixel(1, 1), qRgba(15, 14, 13, 255));
}

TEST(DoodleData, BadBlocksAreRefused) {
    struct Case {
        const char* name;
        QByteArray data;
        bool accepted;
    };
    // A 3 x 2 picture needs 24 bytes, so 23 is one short. The 16384 x 16384 block is within the
    // side limit but claims 1,073,741,824 bytes and holds 16. The 0x7FFFFFFF sizes already fail on
    // the side limit.
    const Case cases[] = {
        {"empty picture", dataBlock(0, 0, 0), true},
        {"exact", dataBlock(3, 2, 24), true},
        {"short pixels", dataBlock(3, 2, 23), false},
        {"header only", dataBlock(1, 1, 0).left(7), false},
        {"negative width", dataBlock(-1, 2, 8), false},
        {"negative height", dataBlock(2, -1, 8), false},
        {"too wide", dataBlock(16385, 1, 16385 * 4), false},
        {"widest", dataBlock(16384, 1, 16384 * 4), true},
        {"overflowing product", dataBlock(16384, 16384, 16), false},
        {"huge sizes", dataBlock(0x7FFFFFFF, 0x7FFFFFFF, 16), false},
    };
    for (const Case& c : cases) {
        // Starts as a non-null picture, so the null check proves that a refusal clears what was
        // there.
        QImage picture(1, 1, QImage::Format_ARGB32);
        EXPECT_EQ(DecodeDoodleData(c.data, picture), c.accepted) << c.name;
        if (!c.accepted) { EXPECT_TRUE(picture.isNull()) << c.name; }
    }
}

TEST(DoodleLayout, SmallPictureIsCentredWithoutBars) {
    TDoodleLayout layout{.PictureWidth = 100, .PictureHeight = 60, .ViewWidth = 300, .ViewHeight = 200};
    layout.CentreOnPicture();
    // (300 - 100) / 2 = 100 across and (200 - 60) / 2 = 70 down.
    EXPECT_EQ(layout.OffsetX(), 100);
    EXPECT_EQ(layout.OffsetY(), 70);
    EXPECT_FALSE(layout.HorizontalBar().Visible);
    EXPECT_FALSE(layout.VerticalBar().Visible);
}

TEST(DoodleLayout, WidePictureAtScaleTwoIsCentredByItsBar) {
    TDoodleLayout layout{.PictureWidth = 1000, .PictureHeight = 100, .Scale = 2.0f, .ViewWidth = 500, .ViewHeight = 400};
    layout.CentreOnPicture();
    const TDoodleScrollBar bar = layout.HorizontalBar();
    EXPECT_TRUE(bar.Visible);
    EXPECT_EQ(bar.Range, 2000);
    EXPECT_EQ(bar.Page, 500);
    // The centre point 500 lies at 1000 when zoomed, less half the view: 1000 - 250 = 750. The
    // zoomed height of 200 fits into 400, hence no vertical bar and an offset of 100.
    EXPECT_EQ(bar.Position, 750);
    EXPECT_EQ(layout.OffsetX(), -750);
    EXPECT_FALSE(layout.VerticalBar().Visible);
    EXPECT_EQ(layout.OffsetY(), 100);
}

TEST(DoodleLayout, EmptyPictureHasNoBars) {
    // Zoomed sizes of 0 are below the view's 50, so the empty picture counts as one that fits.
    TDoodleLayout layout{.ViewWidth = 50, .ViewHeight = 50};
    layout.CentreOnPicture();
    EXPECT_FALSE(layout.HorizontalBar().Visible);
    EXPECT_FALSE(layout.VerticalBar().Visible);
}

TEST(DoodleLayout, ScrollMessagesMoveByLinesPagesAndThumb) {
    struct Case {
        TDoodleScrollCode code;
        int track;
        int expected;
    };
    const Case cases[] = {
        {TDoodleScrollCode::LineUp, 0, 92},   {TDoodleScrollCode::LineDown, 0, 108},
        {TDoodleScrollCode::PageUp, 0, 68},   {TDoodleScrollCode::PageDown, 0, 132},
        {TDoodleScrollCode::Top, 0, 132},     {TDoodleScrollCode::Bottom, 0, 68},
        {TDoodleScrollCode::ThumbTrack, 7, 7}, {TDoodleScrollCode::ThumbPosition, 9, 9},
    };
    for (const Case& c : cases) {
        // Both axes start at 100, so a message that moved the wrong one would be noticed. Picture
        // and view sizes stay 0, as Scroll does not consult them.
        TDoodleLayout layout{.ScrollX = 100, .ScrollY = 100};
        layout.Scroll(false, c.code, c.track);
        EXPECT_EQ(layout.ScrollY, c.expected) << int(c.code);
        EXPECT_EQ(layout.ScrollX, 100);
    }
}

TEST(DoodleLayout, PanningFollowsTheMouseWithoutLimits) {
    TDoodleLayout layout{.PictureWidth = 1000, .PictureHeight = 1000, .ViewWidth = 100, .ViewHeight = 100};
    layout.Pan(50, 50, 70, 40);
    // ScrollX goes from 0 to -20, beyond the picture's left edge, and is kept: the picture's edge
    // now stands 20 inside the view.
    EXPECT_EQ(layout.OffsetX(), 20);
    EXPECT_EQ(layout.OffsetY(), -10);
}

}  // namespace
}  // namespace reader

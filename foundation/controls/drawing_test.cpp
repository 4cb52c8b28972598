// Pixel checks of the drawing helpers on an image.
#include "foundation/controls/drawing.h"

#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// Draws each helper onto a small white image and compares single pixels with colours worked out by
// hand. Painting goes on in an inner scope or ends with an explicit end(), so the painter is
// finished before the image is read. Expected colours are TColor values with red in the low byte,
// and at() turns image pixels into the same form. Tests that set the theme colour change the
// global ThemePalette, so they reset it before and after.
constexpr TColor red = 0x0000FF, blue = 0xFF0000, white = 0xFFFFFF;

QImage blankImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

TColor at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

TEST(DrawFrameLines, PaintsEdgesWithExclusiveRightAndBottom)
{
    // The image is larger than the frame on every side, so a line running one pixel too far would
    // show on the white.
    QImage image = blankImage(12, 12);
    {
        QPainter painter(&image);
        DrawFrameLines(painter, QRect(1, 1, 8, 6), red, blue);  // L1 T1 R9 B7
    }
    EXPECT_EQ(at(image, 1, 1), red);   // top-left corner
    EXPECT_EQ(at(image, 1, 5), red);   // left edge down to B-2
    EXPECT_EQ(at(image, 7, 1), red);   // top edge to R-2
    EXPECT_EQ(at(image, 8, 1), blue);  // right edge starts at the top
    EXPECT_EQ(at(image, 8, 6), blue);  // bottom-right corner
    EXPECT_EQ(at(image, 1, 6), blue);  // bottom edge reaches L
    EXPECT_EQ(at(image, 9, 1), white);
    EXPECT_EQ(at(image, 0, 6), white);
    EXPECT_EQ(at(image, 4, 4), white);
}

TEST(DrawPaletteFrame, SunkenTwoPixelFrame)
{
    ResetThemePalette();
    // The base colour is what BtnFace should come out as, which the inner ring is checked against
    // below.
    SetThemeBaseColor(0x808080);
    QImage image = blankImage(10, 10);
    {
        QPainter painter(&image);
        DrawPaletteFrame(painter, QRect(0, 0, 10, 10));
    }
    EXPECT_EQ(at(image, 0, 0), ThemePalette.BtnShadow);
    EXPECT_EQ(at(image, 9, 9), ThemePalette.BtnHighlight);
    EXPECT_EQ(at(image, 1, 1), 0x808080u);
    EXPECT_EQ(at(image, 8, 8), 0x808080u);
    // The inside must stay as it was, since the frame fills nothing.
    EXPECT_EQ(at(image, 4, 4), white);
    ResetThemePalette();
}

TEST(DrawPaletteButton, GradientTurnsOverWhenDownAndLightensWhenHot)
{
    ResetThemePalette();
    SetThemeBaseColor(0x808080);  // highlight A0A0A0, face shade 606060
    auto paint = [](bool hot, bool down) {
        QImage image = blankImage(20, 40);
        QPainter painter(&image);
        DrawPaletteButton(&painter, QRect(0, 0, 20, 40), hot, down);
        // The painter has to let go of the image before it is returned.
        painter.end();
        return image;
    };
    const QImage up = paint(false, false), down = paint(false, true), hot = paint(true, false);
    // Rows 2 and 37 lie near the two ends of the 40-pixel face but inside its outline, so they
    // show the gradient and not the border colour. Comparing brightness instead of exact values
    // leaves room for how Qt blends the gradient.
    EXPECT_GT(RedOf(at(up, 10, 2)), RedOf(at(up, 10, 37)));
    EXPECT_LT(RedOf(at(down, 10, 2)), RedOf(at(down, 10, 37)));
    EXPECT_GT(RedOf(at(hot, 10, 2)), RedOf(at(up, 10, 2)));
    DrawPaletteButton(nullptr, QRect(0, 0, 5, 5), false, false);  // a null painter draws nothing
    ResetThemePalette();
}

TEST(DrawArrow, TinyRectangleStillHasATriangle)
{
    QPoint points[3];
    ASSERT_TRUE(ArrowPoints(QRect(0, 0, 4, 4), 3, points));
    // cx = cy = 1, h = 1, s = 3*1/4 - 1 = -1 -> kept, t = s div 3 = 0.
    EXPECT_EQ(points[0], QPoint(0, 1));
    // The middle point is the tip: y = cy - t + s = 1 - 0 - 1 = 0.
    EXPECT_EQ(points[1], QPoint(1, 0));
    EXPECT_EQ(points[2], QPoint(2, 1));
    ASSERT_TRUE(ArrowPoints(QRect(0, 0, 6, 6), 0, points));
    // cx = cy = 2, h = 2, s = 0 -> 1, t = (1+1) div 3 = 0.
    EXPECT_EQ(points[0], QPoint(2, 3));
    EXPECT_EQ(points[1], QPoint(1, 2));
    EXPECT_EQ(points[2], QPoint(2, 1));
    // 4 is the first value past the four directions.
    EXPECT_FALSE(ArrowPoints(QRect(0, 0, 6, 6), 4, points));
}

TEST(DrawArrow, DirectionsPointTheRightWay)
{
    // The tip is the point furthest out in the arrow's direction, so a wrong sign or swapped axis
    // leaves that pixel white. For left it is x = 9 + 2 - 5 = 6, for right 9 - 1 + 5 = 13.
    struct Case { int direction; QPoint tip; };
    // 20x20: cx = cy = 9, h = 9, s = 5; t = 2 (left, up) or 1 (right, down).
    const Case cases[] = {{0, {6, 9}}, {1, {9, 6}}, {2, {13, 9}}, {3, {9, 13}}};
    for (const Case& c : cases) {
        QImage image = blankImage(20, 20);
        {
            QPainter painter(&image);
            DrawArrow(painter, QRect(0, 0, 20, 20), c.direction, red);
        }
        EXPECT_EQ(at(image, c.tip.x(), c.tip.y()), red) << c.direction;
    }
}

// Zero steps become one band as wide as the rectangle, and band 0 has the start colour unmixed.
TEST(DrawGradientBands, ZeroStepsPaintsOneBandOfTheStartColour)
{
    QImage image = blankImage(10, 4);
    {
        QPainter painter(&image);
        DrawGradientBands(painter, red, blue, true, QRect(0, 0, 10, 4), 0);
    }
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(at(image, x, 2), red);
}

TEST(DrawGradientBands, BandsStepTowardsTheEndColour)
{
    QImage image = blankImage(40, 4);
    {
        QPainter painter(&image);
        // 0xC8 is 200, so the four bands rise by 50: 0, 0x32, 0x64 and 0x96, and the end colour
        // does not appear. Each band is 10 pixels wide and is read at its middle, away from the
        // overlapping seams.
        DrawGradientBands(painter, 0x000000, 0xC8C8C8, true, QRect(0, 0, 40, 4), 4);
    }
    EXPECT_EQ(at(image, 5, 1), 0x000000u);
    EXPECT_EQ(at(image, 15, 1), 0x323232u);
    EXPECT_EQ(at(image, 25, 1), 0x646464u);
    EXPECT_EQ(at(image, 35, 1), 0x969696u);
}

TEST(Rects, EmptyOrInverted)
{
    // QRect's two-point form takes the last pixel inside, so x from 5 to 4 gives a width of 4 - 5
    // + 1 = 0.
    EXPECT_TRUE(IsRectEmptyOrInverted(QRect(QPoint(5, 5), QPoint(4, 10))));
    EXPECT_TRUE(IsRectEmptyOrInverted(QRect(0, 0, 0, 5)));
    EXPECT_FALSE(IsRectEmptyOrInverted(QRect(0, 0, 1, 1)));
    EXPECT_EQ(RectWidth(QRect(3, 0, 7, 2)), 7);
    // This holds with or without a widget application, as a fixed thickness stands in for the
    // missing style.
    EXPECT_GT(ScrollBarThickness(), 0);
}

TEST(TransparentBitmap, LeavesTheKeyColourOut)
{
    QImage skin(4, 2, QImage::Format_RGB32);
    skin.fill(QColor(0, 255, 0));
    // The only pixel that is not the key colour; drawn at (2, 2), it lands on (3, 2), while its
    // neighbour at (2, 2) keeps the white background.
    skin.setPixel(1, 0, qRgb(255, 0, 0));
    QImage image = blankImage(6, 6);
    {
        QPainter painter(&image);
        DrawTransparentBitmap(painter, skin, 2, 2, RGBColor(0, 255, 0), 0, 0, 4, 2);
    }
    EXPECT_EQ(at(image, 3, 2), red);
    EXPECT_EQ(at(image, 2, 2), white);
}

TEST(StretchedBitmap, EndsKeepTheirSizeInBothDirections)
{
    // Four stripes red, green, blue, yellow along the stretched axis, two
    // pixels across it; the bottom-left pixel is the key colour.
    const QRgb stripes[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
    for (const bool vertical : {true, false}) {
        QImage skin = vertical ? QImage(2, 4, QImage::Format_RGB32) : QImage(4, 2, QImage::Format_RGB32);
        for (int along = 0; along < 4; ++along)
            for (int across = 0; across < 2; ++across)
                skin.setPixel(vertical ? across : along, vertical ? along : across, stripes[along]);
        // This colour is in none of the stripes, so the key takes out just this pixel. It belongs
        // to the last stripe when vertical and to the first one when horizontal.
        skin.setPixel(0, skin.height() - 1, qRgb(1, 2, 3));
        // The image is two pixels longer than the drawn length of 10, so pixel 10 shows whether
        // the drawing stops in time.
        QImage image = vertical ? blankImage(2, 12) : blankImage(12, 2);
        {
            QPainter painter(&image);
            if (vertical)
                DrawBitmapStretchedVertically(skin, painter, 0, 10, 0);
            else
                DrawBitmapStretchedHorizontally(skin, painter, 0, 10, 0);
        }
        // Reads by position along and across the stretched axis, so one set of checks serves both
        // directions.
        const auto pixel = [&](int along, int across) {
            return vertical ? at(image, across, along) : at(image, along, across);
        };
        const int clean = vertical ? 1 : 0;  // the line across without the key pixel
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        EXPECT_EQ(pixel(0, clean), red);
        EXPECT_EQ(pixel(1, clean), RGBColor(0, 255, 0));
        // Half of 4 is 2 and the stretched part takes 10 - 4 = 6 pixels, so the second half starts
        // at 2 + 6 = 8.
        EXPECT_EQ(pixel(8, clean), blue);  // the second half starts after the stretched middle
        EXPECT_EQ(pixel(9, clean), RGBColor(255, 255, 0));
        EXPECT_EQ(pixel(10, clean), white);
        // The key colour is left out.
        EXPECT_EQ(vertical ? pixel(9, 0) : pixel(0, 1), white);
    }
}

} // namespace

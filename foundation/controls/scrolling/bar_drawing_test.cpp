// The palette look of the range bars, probed pixel by pixel.
#include "foundation/controls/scrolling/bar_drawing.h"

#include "foundation/controls/drawing.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Paints with each drawing procedure on a small black image and reads single pixels back, then
// checks the colours and style a real TRangeBar takes from the palette. Expected colours are
// either literal or taken from ThemePalette through rgbOf. The palette is global, so the fixture
// puts the system base colour back after each test.
QRgb rgbOf(TColor color) { return ToQColor(color).rgb(); }

// Black marks pixels that nothing painted. The format is opaque, so a pixel compares equal to a
// qRgb value.
QImage canvasOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

class PaletteBars : public ::testing::Test {
protected:
    // Runs even when an expectation failed, so a test that changes the base colour does not affect
    // the next one.
    void TearDown() override { SetThemeBaseColor(clBtnFace); }
};

TEST_F(PaletteBars, DitherRectIsACheckerOfItsTwoColoursOrSolid)
{
    QImage image = canvasOf(8, 8);
    {
        QPainter painter(&image);
        DitherRect(painter, QRect(1, 1, 6, 6), RGBColor(200, 0, 0), RGBColor(0, 0, 200));
        DitherRect(painter, QRect(5, 5, 0, 3), RGBColor(0, 255, 0), RGBColor(0, 0, 0));  // empty: nothing
    }
    // Two neighbours in a row must differ, and each must match its diagonal neighbour below. Which
    // colour comes first is left open, as it depends on the brush origin.
    const QRgb a = image.pixel(2, 2);
    const QRgb b = image.pixel(3, 2);
    EXPECT_NE(a, b);
    EXPECT_TRUE((a == qRgb(200, 0, 0) && b == qRgb(0, 0, 200)) || (a == qRgb(0, 0, 200) && b == qRgb(200, 0, 0)));
    EXPECT_EQ(image.pixel(3, 3), a);
    EXPECT_EQ(image.pixel(2, 3), b);
    // The corners lie outside the 6 x 6 rectangle and must stay black.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(7, 7), qRgb(0, 0, 0));

    // Equal colours take the solid branch; two neighbours show that no pattern is left.
    QImage solid = canvasOf(4, 4);
    {
        QPainter painter(&solid);
        DitherRect(painter, solid.rect(), RGBColor(9, 99, 199), RGBColor(9, 99, 199));
    }
    EXPECT_EQ(solid.pixel(1, 2), qRgb(9, 99, 199));
    EXPECT_EQ(solid.pixel(2, 2), qRgb(9, 99, 199));
}

TEST_F(PaletteBars, DrawRectEdgesDrawsTheNamedEdgesAndShrinks)
{
    // The expected rectangles follow from (1, 1, 6, 6), which covers 1 to 6 both ways: the top
    // edge alone moves the top to 2 and the height to 5. The last case checks that no edge bits
    // means no change.
    const struct {
        int edges;
        QRect after;
    } cases[] = {
        {edgeTop, QRect(1, 2, 6, 5)},
        {edgeLeft | edgeRight, QRect(2, 1, 4, 6)},
        {edgeLeft | edgeTop | edgeRight | edgeBottom, QRect(2, 2, 4, 4)},
        {0, QRect(1, 1, 6, 6)},
    };
    for (const auto& c : cases) {
        QImage image = canvasOf(8, 8);
        QRect r(1, 1, 6, 6);
        {
            QPainter painter(&image);
            DrawRectEdges(painter, r, RGBColor(255, 255, 255), c.edges);
        }
        EXPECT_EQ(r, c.after) << c.edges;
        // Comparing two truth values also checks the reverse, that an edge not named stays
        // unpainted. The probes sit away from the corners, which belong to two edges.
        EXPECT_EQ(image.pixel(3, 1) == qRgb(255, 255, 255), (c.edges & edgeTop) != 0) << c.edges;
        EXPECT_EQ(image.pixel(1, 3) == qRgb(255, 255, 255), (c.edges & edgeLeft) != 0) << c.edges;
        EXPECT_EQ(image.pixel(6, 3) == qRgb(255, 255, 255), (c.edges & edgeRight) != 0) << c.edges;
        EXPECT_EQ(image.pixel(3, 6) == qRgb(255, 255, 255), (c.edges & edgeBottom) != 0) << c.edges;
        EXPECT_EQ(image.pixel(3, 3), qRgb(0, 0, 0));
    }
}

TEST_F(PaletteBars, DrawFrame3DColoursItsSidesAndAdjustsOnRequest)
{
    QImage image = canvasOf(8, 8);
    // Both frames cover the same pixels; only the rectangles left afterwards differ.
    QRect kept(1, 1, 6, 6);
    QRect adjusted(1, 1, 6, 6);
    {
        QPainter painter(&image);
        DrawFrame3D(painter, kept, RGBColor(255, 0, 0), RGBColor(0, 0, 255), false);
        DrawFrame3D(painter, adjusted, RGBColor(255, 0, 0), RGBColor(0, 0, 255), true);
    }
    EXPECT_EQ(kept, QRect(1, 1, 6, 6));
    // Top and left move in by one while right and bottom stay, so width and height drop to 5.
    EXPECT_EQ(adjusted, QRect(2, 2, 5, 5));
    EXPECT_EQ(image.pixel(3, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(1, 3), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(6, 3), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(3, 6), qRgb(0, 0, 255));
}

TEST_F(PaletteBars, TheHandleHasAShadowOutlineAndAGradientAcrossTheBar)
{
    // A base other than the system face makes the thumb's gradient use the palette's own shades,
    // which are compared below.
    SetThemeBaseColor(RGBColor(60, 90, 140));
    for (const bool horizontal : {false, true}) {
        QImage image = canvasOf(40, 40);
        const QRect handle = horizontal ? QRect(2, 10, 36, 17) : QRect(10, 2, 17, 36);
        {
            QPainter painter(&image);
            // No grip here, since its lines would cross the face that is probed.
            DrawHandle(painter, handle, ThemePalette.BtnFace, ThemePalette.BtnShadow, horizontal, false, false);
        }
        EXPECT_EQ(image.pixel(handle.left(), handle.center().y()), rgbOf(ThemePalette.BtnShadow));
        EXPECT_EQ(image.pixel(handle.center().x(), handle.top()), rgbOf(ThemePalette.BtnShadow));
        EXPECT_EQ(image.pixel(handle.right(), handle.center().y()), rgbOf(ThemePalette.BtnShadow));
        // The face runs from BtnHighlight to FaceShade across the bar.
        const QRect face = handle.adjusted(2, 2, -2, -2);
        const QRgb start = horizontal ? image.pixel(face.center().x(), face.top()) : image.pixel(face.left(), face.center().y());
        const QRgb end = horizontal ? image.pixel(face.center().x(), face.bottom()) : image.pixel(face.right(), face.center().y());
        const QRgb from = rgbOf(ThemePalette.BtnHighlight);
        const QRgb to = rgbOf(ThemePalette.FaceShade);
        // The tolerance of 8 is there because the first and last line of a gradient need not hit
        // the end colours exactly.
        EXPECT_NEAR(qRed(start), qRed(from), 8) << horizontal;
        EXPECT_NEAR(qBlue(start), qBlue(from), 8) << horizontal;
        EXPECT_NEAR(qRed(end), qRed(to), 8) << horizontal;
        EXPECT_NEAR(qBlue(end), qBlue(to), 8) << horizontal;
        // Along the bar the face does not change.
        const QRgb a = horizontal ? image.pixel(face.left() + 2, face.top() + 3) : image.pixel(face.left() + 3, face.top() + 2);
        const QRgb b = horizontal ? image.pixel(face.right() - 2, face.top() + 3) : image.pixel(face.left() + 3, face.bottom() - 2);
        EXPECT_EQ(a, b) << horizontal;
    }
}

TEST_F(PaletteBars, ColouringAndStyleFollowThePalette)
{
    TRangeBar bar;
    // Relies on the system face still being the base colour, as the fixture leaves it.
    RestyleFromPalette(bar);
    EXPECT_EQ(bar.Style(), rbsDefault);
    // Any base other than the system face selects the flat style; the bar follows only through the
    // second restyle.
    SetThemeBaseColor(RGBColor(40, 40, 40));
    RestyleFromPalette(bar);
    EXPECT_EQ(bar.Style(), rbsMac);
    EXPECT_EQ(bar.BorderColor, ThemePalette.BtnShadow);
    for (const TColor c : {bar.ButtonColor, bar.Color, bar.HandleColor, bar.ShadowColor})
        EXPECT_EQ(c, ThemePalette.BtnFace);
    EXPECT_EQ(bar.HighLightColor, ThemePalette.BtnHighlight);
}

}  // namespace

// TvelmPanel and TvelmBevel painting, checked on grabbed images.
#include "foundation/controls/panel.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Renders widgets off screen with grab() and compares single pixels with expected colours. This
// helper turns a pixel, which Qt packs with red above blue, into the table's $00BBGGRR form so the
// two compare directly. Panel tests give the panel its own colour and so do not depend on the
// theme; the bevel test changes the shared table and resets it. Widgets need a QApplication before
// the first test runs.
TColor at(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGBColor(qRed(p), qGreen(p), qBlue(p));
}

TEST(TvelmPanel, RaisedBevelUsesShadesOfItsColour)
{
    TvelmPanel panel;
    panel.resize(40, 30);
    panel.SetColor(0x808080);
    panel.BevelOuter = bvRaised;
    panel.BevelWidth = 2;
    const QImage image = panel.grab().toImage();
    // From 0x80 per channel: 0x80 + 64 = 0xC0 and 0x80 - 48 = 0x50.
    const TColor light = 0xC0C0C0, dark = 0x505050;
    EXPECT_EQ(at(image, 0, 0), light);
    EXPECT_EQ(at(image, 0, 20), light);
    EXPECT_EQ(at(image, 20, 0), light);
    EXPECT_EQ(at(image, 39, 10), dark);
    EXPECT_EQ(at(image, 10, 29), dark);
    // BevelWidth 2 reserves two pixels but the line fills one, so the second still shows
    // background.
    EXPECT_EQ(at(image, 1, 1), 0x808080u);  // the background two pixels inside
    EXPECT_EQ(at(image, 20, 15), 0x808080u);
}

TEST(TvelmPanel, SingleBorderIsAFrameOutsideTheBevels)
{
    TvelmPanel panel;
    panel.resize(40, 30);
    panel.SetColor(0x808080);
    panel.BevelOuter = bvLowered;
    panel.SetBorderStyle(bsSingle);
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(at(image, 0, 0), 0x505050u);    // ShiftColor(Color, -48)
    EXPECT_EQ(at(image, 39, 29), 0xA0A0A0u);  // ShiftColor(Color, +32)
    // The second pixel of the border has the plain panel colour.
    EXPECT_EQ(at(image, 1, 1), 0x808080u);
    EXPECT_EQ(at(image, 2, 2), 0x505050u);    // the lowered bevel: dark top-left
    // The contents end at x = 2 + 36 - 1 = 37 and y = 2 + 26 - 1 = 27, which is the bevel's last
    // corner.
    EXPECT_EQ(at(image, 37, 27), 0xC0C0C0u);  // and light bottom-right
    EXPECT_EQ(panel.contentsRect(), QRect(2, 2, 36, 26));
}

TEST(TvelmPanel, GradientBackgroundRunsFromColorToColor2)
{
    TvelmPanel panel;
    panel.resize(20, 100);
    panel.SetColor(0x000000);
    panel.Color2 = 0xFFFFFF;
    panel.BevelOuter = bvNone;
    panel.BackgroundPaintStyle = 1;
    const QImage image = panel.grab().toImage();
    // Samples lie just inside the ends and allow a tolerance, since rows 2 and 97 are already
    // slightly blended.
    EXPECT_LT(RedOf(at(image, 10, 2)), 20);
    EXPECT_GT(RedOf(at(image, 10, 97)), 235);
}

TEST(TvelmPanel, DisabledCaptionIsEmbossed)
{
    TvelmPanel panel;
    panel.resize(120, 40);
    panel.SetColor(0x808080);
    panel.BevelOuter = bvNone;
    panel.SetCaption("MMMMMM");
    panel.setEnabled(false);
    const QImage image = panel.grab().toImage();
    bool sawGray = false, sawHighlight = false;
    // Scans the whole image because glyph positions depend on the installed font.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x) {
            const TColor c = at(image, x, y);
            sawGray |= c == ResolveColor(clGrayText);
            sawHighlight |= c == ResolveColor(clBtnHighlight);
        }
    EXPECT_TRUE(sawGray);
    EXPECT_TRUE(sawHighlight);
}

TEST(TvelmBevel, LoweredBoxHasShadowTopLeftAndHighlightBottomRight)
{
    ResetThemePalette();
    // An RGB base makes the shadow and highlight entries RGB values. As system references they
    // could not equal a grabbed pixel.
    SetThemeBaseColor(0x808080);
    TvelmBevel bevel;
    bevel.resize(20, 10);
    QImage image = bevel.grab().toImage();
    EXPECT_EQ(at(image, 5, 0), ThemePalette.BtnShadow);
    EXPECT_EQ(at(image, 0, 5), ThemePalette.BtnShadow);
    // Column 19 and row 9 are the last of the 20 by 10 widget.
    EXPECT_EQ(at(image, 19, 5), ThemePalette.BtnHighlight);
    EXPECT_EQ(at(image, 5, 9), ThemePalette.BtnHighlight);
    bevel.SetStyle(bsRaised);
    bevel.SetShape(bsTopLine);
    // The earlier image is a snapshot, so the new style and shape need a fresh grab.
    image = bevel.grab().toImage();
    EXPECT_EQ(at(image, 5, 0), ThemePalette.BtnHighlight);
    EXPECT_EQ(at(image, 5, 1), ThemePalette.BtnShadow);
    // No fixture restores the table here, so later tests rely on this call.
    ResetThemePalette();
}

} // namespace

// Palette derivation and colour arithmetic.
#include "foundation/controls/palette.h"

#include <gtest/gtest.h>

namespace {

// Checks the colour table and its arithmetic by setting a base colour and comparing the resulting
// entries with literals or with values recomputed through ShiftColor and ResolveColor. The table
// is shared by the whole process, so the fixture resets it before and after each test; a test can
// then recolour it freely without affecting the next one. Literals are in $00BBGGRR order, with
// red in the low byte: 0x0000FF is red and 0x800000 a dark blue.
class PaletteTest : public ::testing::Test {
protected:
    void SetUp() override { ResetThemePalette(); }
    void TearDown() override { ResetThemePalette(); }
};

TEST_F(PaletteTest, StartValuesAreSystemReferencesAndInterfaceFont)
{
    EXPECT_EQ(ThemePalette.BtnFace, SystemColorReference(COLOR_BTNFACE));
    // At start FaceShade is the plain face reference. Setting the base to clBtnFace gives a
    // shifted RGB value here instead, so the start state and the restored system state are not
    // identical.
    EXPECT_EQ(ThemePalette.FaceShade, SystemColorReference(COLOR_BTNFACE));
    EXPECT_EQ(ThemePalette.GenHeaders, SystemColorReference(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(ThemePalette.Hyperlink, RGBColor(0, 0, 255));
    EXPECT_EQ(ThemePalette.Warning, RGBColor(255, 0, 0));
    EXPECT_EQ(ThemePalette.UIFontName, "MS Shell Dlg 2");
    EXPECT_EQ(ThemePalette.UIFontSize, 8);
    EXPECT_TRUE(ThemePalette.MenuFontName.isEmpty());
    EXPECT_FALSE(ThemePalette.DarkTheme);
}

TEST_F(PaletteTest, ShiftAndBlendClampAndMix)
{
    // Clamping works per channel: 250 + 20 stops at 255 and, in the next check, 10 - 20 stops at
    // 0, while the other channels still move by the full step.
    EXPECT_EQ(ShiftColor(RGBColor(10, 128, 250), 20), RGBColor(30, 148, 255));
    EXPECT_EQ(ShiftColor(RGBColor(10, 128, 250), -20), RGBColor(0, 108, 230));
    // The weights add up to 255 but the shift divides by 256, so even full weight loses a little:
    // 255 becomes 65025 >> 8 = 254, and 100 becomes 99.
    EXPECT_EQ(BlendColors(RGBColor(255, 0, 100), RGBColor(0, 255, 200), 255),
              RGBColor((255 * 255) >> 8, 0, (100 * 255) >> 8));
    EXPECT_EQ(BlendColors(RGBColor(255, 0, 100), RGBColor(0, 255, 200), 0),
              RGBColor(0, (255 * 255) >> 8, (200 * 255) >> 8));
    EXPECT_EQ(BlendColors(RGBColor(200, 100, 0), RGBColor(0, 100, 200), 128),
              RGBColor((200 * 128) >> 8, (100 * 128 + 100 * 127) >> 8, (200 * 127) >> 8));
    // A reference is resolved before arithmetic.
    EXPECT_EQ(ShiftColor(clBtnFace, 0), ResolveColor(clBtnFace));
}

TEST_F(PaletteTest, LightnessIsHslLightness)
{
    EXPECT_EQ(ColorLightness(RGBColor(0, 0, 0)), 0);
    EXPECT_EQ(ColorLightness(RGBColor(255, 255, 255)), 255);
    // Lightness is the mean of the largest and smallest channel, rounded down: (255 + 0) / 2 =
    // 127.
    EXPECT_EQ(ColorLightness(RGBColor(255, 0, 0)), 127);
    EXPECT_EQ(ColorLightness(RGBColor(0x80, 0x80, 0x80)), 128);
}

TEST_F(PaletteTest, LightnessThresholdIsInclusive)
{
    // Find grays whose lightness is exactly 99 and 100.
    TColor at99 = 0, at100 = 0;
    for (int g = 0; g < 256; ++g) {
        if (ColorLightness(RGBColor(g, g, g)) == 99) at99 = RGBColor(g, g, g);
        if (ColorLightness(RGBColor(g, g, g)) == 100 && at100 == 0) at100 = RGBColor(g, g, g);
    }
    // Zero means that no gray was found. Going on would test a black base instead of the boundary.
    ASSERT_NE(at100, 0u);
    // Lightness 100 still counts as light; 99 is the first dark value.
    SetThemeBaseColor(at100);
    EXPECT_FALSE(ThemePalette.DarkTheme);
    SetThemeBaseColor(at99);
    EXPECT_TRUE(ThemePalette.DarkTheme);
}

TEST_F(PaletteTest, MidGrayBaseClampsWindowColours)
{
    SetThemeBaseColor(0x808080);
    // The base is 0x80 per channel, and the shades sit at fixed distances from it: FaceShade is 32
    // below (0x60), BtnShadow 48 below (0x50), Light3D 48 above (0xB0).
    EXPECT_EQ(ThemePalette.BtnFace, 0x808080u);
    EXPECT_EQ(ThemePalette.Window, 0xFFFFFFu);
    EXPECT_EQ(ThemePalette.WindowText, 0x000000u);
    EXPECT_EQ(ThemePalette.BtnText, 0x000000u);
    EXPECT_EQ(ThemePalette.FaceShade, 0x606060u);
    EXPECT_EQ(ThemePalette.BtnHighlight, 0xA0A0A0u);
    EXPECT_EQ(ThemePalette.BtnShadow, 0x505050u);
    EXPECT_EQ(ThemePalette.Background, 0x505050u);
    EXPECT_EQ(ThemePalette.DkShadow3D, 0x404040u);
    EXPECT_EQ(ThemePalette.Light3D, 0xB0B0B0u);
    EXPECT_EQ(ThemePalette.Highlight, 0x1C1C1Cu);
    EXPECT_EQ(ThemePalette.GrayText, 0x646464u);
    EXPECT_EQ(ThemePalette.GenHeaders, 0xEFEFEFu);
    EXPECT_EQ(ThemePalette.Hyperlink, 0x800000u);
    // These entries stay references even with an RGB base, so the table can hold both forms at
    // once and readers must resolve an entry before using its channels.
    EXPECT_EQ(ThemePalette.InfoBk, SystemColorReference(COLOR_INFOBK));
    EXPECT_EQ(ThemePalette.ActiveCaption, SystemColorReference(COLOR_ACTIVECAPTION));
    EXPECT_EQ(ThemePalette.MenuBar, SystemColorReference(COLOR_MENUBAR));
}

TEST_F(PaletteTest, BlackBaseGivesDarkTheme)
{
    SetThemeBaseColor(0x000000);
    EXPECT_TRUE(ThemePalette.DarkTheme);
    EXPECT_EQ(ThemePalette.Window, 0x202020u);
    EXPECT_EQ(ThemePalette.WindowText, 0xFFFFFFu);
    // Highlight lies 100 above the black base (0x64), whereas the mid-gray base puts it 100 below
    // (0x80 - 100 = 0x1C).
    EXPECT_EQ(ThemePalette.Highlight, 0x646464u);
    EXPECT_EQ(ThemePalette.Hyperlink, 0xFF9696u);
    EXPECT_EQ(ThemePalette.Warning, 0x9696FFu);
    EXPECT_EQ(ThemePalette.InfoText, 0xFFFFFFu);
    EXPECT_EQ(ThemePalette.GenHeaders, 0x303030u);
    EXPECT_EQ(ThemePalette.MenuText, 0xC8C8C8u);
    EXPECT_EQ(ThemePalette.GrayText, 0x646464u);
}

TEST_F(PaletteTest, BtnFaceReferenceAfterDarkBaseRestoresSystemColumn)
{
    // The dark base comes first so that a stale flag or colour would show up after the reset.
    SetThemeBaseColor(0x000000);
    SetThemeBaseColor(clBtnFace);
    EXPECT_FALSE(ThemePalette.DarkTheme);
    EXPECT_EQ(ThemePalette.BtnFace, clBtnFace);
    EXPECT_EQ(ThemePalette.Window, SystemColorReference(COLOR_WINDOW));
    EXPECT_EQ(ThemePalette.WindowText, SystemColorReference(COLOR_WINDOWTEXT));
    EXPECT_EQ(ThemePalette.Menu, SystemColorReference(COLOR_MENU));
    EXPECT_EQ(ThemePalette.BtnShadow, SystemColorReference(COLOR_BTNSHADOW));
    EXPECT_EQ(ThemePalette.InfoBk, SystemColorReference(COLOR_INFOBK));
    // Shades have no system reference of their own, so here they are RGB values computed from the
    // resolved reference.
    EXPECT_EQ(ThemePalette.FaceShade, ShiftColor(clBtnFace, -16));
    EXPECT_EQ(ThemePalette.GenHeaders, ShiftColor(clWindow, -16));
    EXPECT_EQ(ThemePalette.GrayText, ShiftColor(SystemColorReference(COLOR_MENUTEXT), 100));
    EXPECT_EQ(ThemePalette.Hyperlink, 0x800000u);
    EXPECT_EQ(ThemePalette.Warning, 0x0000FFu);
}

TEST_F(PaletteTest, RgbEqualToFaceStillDerives)
{
    // The same colour given as RGB is not the reset value. FaceShade then drops by 32 rather than
    // 16, and Menu holds the RGB value instead of a reference.
    const TColor faceRgb = ResolveColor(clBtnFace);
    SetThemeBaseColor(faceRgb);
    EXPECT_EQ(ThemePalette.Menu, faceRgb);
    EXPECT_EQ(ThemePalette.FaceShade, ShiftColor(faceRgb, -32));
}

TEST_F(PaletteTest, ColourNamesIgnoreCase)
{
    SetThemeBaseColor(0x808080);
    TColor c = 0;
    ASSERT_TRUE(FindThemeColorByName("GENHEADERS", c));
    EXPECT_EQ(c, ThemePalette.GenHeaders);
    // Lookup names can differ from field names: 3ddkshadow finds DkShadow3D, while FaceShade is
    // not a known name.
    ASSERT_TRUE(FindThemeColorByName("3ddkshadow", c));
    EXPECT_EQ(c, ThemePalette.DkShadow3D);
    EXPECT_FALSE(FindThemeColorByName("FaceShade", c));
}

} // namespace

// Pixel probes of the MiniBar's drawing pieces.
#include "foundation/minibardef/minibar_drawing.h"

#include "foundation/controls/palette.h"
#include "foundation/minibardef/minibar_definition.h"

#include <QImage>

#include <gtest/gtest.h>

namespace minibar {
namespace {

QRgb Rgb(TColor color) {
  const TColor c = ResolveColor(color);
  return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

TEST(MiniBarDrawing, LightenClampsEachChannelAndResolvesSystemColours) {
  EXPECT_EQ(Lighten(RGBColor(10, 200, 250), 48), RGBColor(58, 248, 255));
  EXPECT_EQ(Lighten(RGBColor(10, 200, 250), -64), RGBColor(0, 136, 186));
  const TColor face = ResolveColor(clBtnFace);
  EXPECT_EQ(Lighten(clBtnFace, 0), face);
  EXPECT_FALSE(IsSystemColorReference(Lighten(clBtnFace, 16)));
}

TEST(MiniBarDrawing, Raised3DFramesInBothColourForms) {
  const TColor c = RGBColor(100, 120, 140);
  const struct { TColor bar; TColor outerFirst, outerSecond, innerFirst, innerSecond; } cases[] = {
      {kNoColor, ThemePalette.Light3D, ThemePalette.DkShadow3D, ThemePalette.BtnHighlight, ThemePalette.BtnShadow},
      {c, Lighten(c, 48), Lighten(c, -64), Lighten(c, 32), Lighten(c, -48)},
  };
  for (const auto& k : cases) {
    QImage image(40, 60, QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    DrawBarFrames(image, 30, 30, k.bar, QStringLiteral("Raised3D"));
    EXPECT_EQ(image.pixel(10, 30), Rgb(k.outerFirst));
    EXPECT_EQ(image.pixel(0, 45), Rgb(k.outerFirst));
    EXPECT_EQ(image.pixel(39, 45), Rgb(k.outerSecond));
    EXPECT_EQ(image.pixel(10, 59), Rgb(k.outerSecond));
    EXPECT_EQ(image.pixel(10, 31), Rgb(k.innerFirst));
    EXPECT_EQ(image.pixel(1, 45), Rgb(k.innerFirst));
    EXPECT_EQ(image.pixel(38, 45), Rgb(k.innerSecond));
    EXPECT_EQ(image.pixel(10, 58), Rgb(k.innerSecond));
    EXPECT_EQ(image.pixel(10, 29), qRgb(1, 2, 3));  // the row above is untouched
    EXPECT_EQ(image.pixel(10, 45), qRgb(1, 2, 3));
  }
  QImage plain(40, 30, QImage::Format_ARGB32);
  plain.fill(qRgb(1, 2, 3));
  DrawBarFrames(plain, 0, 30, c, QStringLiteral("None"));
  DrawBarFrames(plain, 0, 30, c, QStringLiteral("raised3d"));
  EXPECT_EQ(plain.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(plain.pixel(39, 29), qRgb(1, 2, 3));
}

TEST(MiniBarDrawing, ButtonFacePenGradientReversedAndFlatPerRow) {
  const TColor f = RGBColor(120, 130, 140);
  for (const TColor face : {kNoColor, f}) {
    const bool automatic = face == kNoColor;
    const TColor top = automatic ? ThemePalette.BtnHighlight : Lighten(f, 32);
    const TColor bottom = automatic ? ThemePalette.BtnFace : Lighten(f, -32);
    const TColor flat = automatic ? ThemePalette.BtnFace : f;
    const struct { int row; TColor pen, first, last; } rows[] = {
        {0, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), top, bottom},
        {1, automatic ? ThemePalette.Highlight : Lighten(f, -100), top, bottom},
        {2, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), bottom, top},
        {3, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), flat, flat},
    };
    for (const auto& r : rows) {
      QImage image(40, 30, QImage::Format_ARGB32);
      image.fill(qRgb(1, 2, 3));
      DrawButtonFaceRow(image, 5, 5, 20, 20, r.row, face);
      EXPECT_EQ(image.pixel(15, 5), Rgb(r.pen)) << r.row;
      EXPECT_EQ(image.pixel(5, 15), Rgb(r.pen)) << r.row;
      EXPECT_EQ(image.pixel(15, 6), Rgb(r.first)) << r.row;
      EXPECT_EQ(image.pixel(15, 23), Rgb(r.last)) << r.row;
      EXPECT_EQ(image.pixel(4, 15), qRgb(1, 2, 3)) << r.row;
    }
  }
}

}  // namespace
}  // namespace minibar

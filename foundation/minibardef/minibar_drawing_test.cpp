// Pixel probes of the MiniBar's drawing pieces.
#include "foundation/minibardef/minibar_drawing.h"

#include "foundation/controls/palette.h"
#include "foundation/minibardef/minibar_definition.h"

#include <QDir>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace minibar {
namespace {

// The palette entries may be system colour references, so the colour is resolved before its
// channels are read. qRgb sets alpha to 255, so each comparison with a pixel also checks that the
// pixel is opaque.
QRgb Rgb(TColor color) {
  const TColor c = ResolveColor(color);
  return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

TEST(MiniBarDrawing, LightenClampsEachChannelAndResolvesSystemColours) {
  // 250 + 48 = 298 is held at 255, while 10 and 200 rise to 58 and 248.
  EXPECT_EQ(Lighten(RGBColor(10, 200, 250), 48), RGBColor(58, 248, 255));
  // The lower end clamps too: 10 - 64 would be negative and becomes 0, while 200 and 250 fall to
  // 136 and 186.
  EXPECT_EQ(Lighten(RGBColor(10, 200, 250), -64), RGBColor(0, 136, 186));
  const TColor face = ResolveColor(clBtnFace);
  // Even a shift of 0 gives back a plain colour rather than the reference that went in.
  EXPECT_EQ(Lighten(clBtnFace, 0), face);
  EXPECT_FALSE(IsSystemColorReference(Lighten(clBtnFace, 16)));
}

// Draws the frames into the lower half of a marked image and probes one pixel per side: the
// lighter colour belongs to the top and left, the darker to the right and bottom. For c the outer
// pair is (148, 168, 188) and (36, 56, 76), the inner pair (132, 152, 172) and (52, 72, 92).
TEST(MiniBarDrawing, Raised3DFramesInBothColourForms) {
  const TColor c = RGBColor(100, 120, 140);
  const struct { TColor bar; TColor outerFirst, outerSecond, innerFirst, innerSecond; } cases[] = {
      {kNoColor, ThemePalette.Light3D, ThemePalette.DkShadow3D, ThemePalette.BtnHighlight, ThemePalette.BtnShadow},
      {c, Lighten(c, 48), Lighten(c, -64), Lighten(c, 32), Lighten(c, -48)},
  };
  for (const auto& k : cases) {
    QImage image(40, 60, QImage::Format_ARGB32);
    // A colour that none of the drawing uses, so a pixel still holding it was not painted.
    image.fill(qRgb(1, 2, 3));
    // Top 30 and height 30 cover y 30 to 59: the outer frame lies on 30 and 59, the inner one on
    // 31 and 58.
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
    // Only the frames are drawn here; filling the inside is left to the caller.
    EXPECT_EQ(image.pixel(10, 45), qRgb(1, 2, 3));
  }
  QImage plain(40, 30, QImage::Format_ARGB32);
  plain.fill(qRgb(1, 2, 3));
  DrawBarFrames(plain, 0, 30, c, QStringLiteral("None"));
  // The style name is matched by letter case, so this spelling draws no frame, just like "None".
  DrawBarFrames(plain, 0, 30, c, QStringLiteral("raised3d"));
  EXPECT_EQ(plain.pixel(0, 0), qRgb(1, 2, 3));
  EXPECT_EQ(plain.pixel(39, 29), qRgb(1, 2, 3));
}

// Checks the pen and both ends of the vertical gradient for the four state rows, once with the
// automatic palette colours and once with shades of a given face.
TEST(MiniBarDrawing, ButtonFacePenGradientReversedAndFlatPerRow) {
  const TColor f = RGBColor(120, 130, 140);
  for (const TColor face : {kNoColor, f}) {
    const bool automatic = face == kNoColor;
    const TColor top = automatic ? ThemePalette.BtnHighlight : Lighten(f, 32);
    const TColor bottom = automatic ? ThemePalette.BtnFace : Lighten(f, -32);
    const TColor flat = automatic ? ThemePalette.BtnFace : f;
    // Row 1 differs from row 0 only in its pen, row 2 swaps the gradient ends and row 3 has no
    // gradient. For f the ends are (152, 162, 172) and (88, 98, 108), the usual pen is (72, 82,
    // 92) and that of row 1 is (20, 30, 40).
    const struct { int row; TColor pen, first, last; } rows[] = {
        {0, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), top, bottom},
        {1, automatic ? ThemePalette.Highlight : Lighten(f, -100), top, bottom},
        {2, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), bottom, top},
        {3, automatic ? ThemePalette.BtnShadow : Lighten(f, -48), flat, flat},
    };
    for (const auto& r : rows) {
      QImage image(40, 30, QImage::Format_ARGB32);
      image.fill(qRgb(1, 2, 3));
      // The face covers 5 to 24 both ways. The pen takes the edge, so the gradient is probed at y
      // 6 and y 23, and x 4 must keep the marker colour.
      DrawButtonFaceRow(image, 5, 5, 20, 20, r.row, face);
      EXPECT_EQ(image.pixel(15, 5), Rgb(r.pen)) << r.row;
      EXPECT_EQ(image.pixel(5, 15), Rgb(r.pen)) << r.row;
      EXPECT_EQ(image.pixel(15, 6), Rgb(r.first)) << r.row;
      EXPECT_EQ(image.pixel(15, 23), Rgb(r.last)) << r.row;
      EXPECT_EQ(image.pixel(4, 15), qRgb(1, 2, 3)) << r.row;
    }
  }
}

// The MiniBar's image list at its sizes (0-8 20 pixels, 9-25 16, 26 24, 27-28
// 16), each image one solid opaque colour of its own.
std::vector<QImage> TestImages() {
  std::vector<QImage> images;
  for (int i = 0; i < 29; ++i) {
    const int size = i <= 8 ? 20 : (i == 26 ? 24 : 16);
    QImage image(size, size, QImage::Format_ARGB32);
    // Green alone tells the images apart. It runs from 10 for image 0 to 234 for image 28, so it
    // never overflows a channel and no two images share a colour.
    image.fill(qRgb(200, 10 + 8 * i, 30));
    images.push_back(image);
  }
  return images;
}

// Repeats the fill of TestImages, so the two formulas must change together.
QRgb ImageColor(int i) { return qRgb(200, 10 + 8 * i, 30); }

// A bar 200 x 40 with one button at (20, 4) of 60 x 30.
TMiniBarDefinition OneButton(int displayMode, int bordered, int image, const QString& caption = {}) {
  // Colours, alignment and border style keep the definition's defaults; a test that needs others
  // changes the returned copy.
  TMiniBarDefinition d;
  d.Bar.Width = 200;
  d.Bar.Height = 40;
  TvFormObj b;
  b.Name = QStringLiteral("sbTest");
  b.Left = 20;
  b.Top = 4;
  b.Width = 60;
  b.Height = 30;
  // As the tests here show, -1 draws nothing of the button, 0 leaves out the image, 1 leaves out
  // the caption and 2 draws both.
  b.DisplayMode = displayMode;
  b.Bordered = bordered;
  // All four states share one image, so a difference between the rows comes from the drawing and
  // not from the picture chosen.
  b.ImageNormal = b.ImageHot = b.ImageDown = b.ImageDisabled = image;
  b.Caption = caption;
  d.Buttons.push_back(b);
  return d;
}

// Every pixel of the rectangle has the colour.
bool AllPixels(const QImage& image, const QRect& rect, QRgb color) {
  // right() and bottom() of a QRect are the last pixels inside it, hence the inclusive bounds. An
  // empty rectangle passes without looking at a pixel.
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x)
      if (image.pixel(x, y) != color) return false;
  return true;
}

// The smallest largest-channel distance of a pixel of the rectangle to the colour.
int NearestTo(const QImage& image, const QRect& rect, QRgb color) {
  // One more than the largest possible distance of 255, so the first pixel always replaces it.
  int nearest = 256;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QRgb p = image.pixel(x, y);
      // The distance of a pixel is its worst channel: (10, 30, 5) is 30 away from black. Alpha is
      // not compared.
      nearest = std::min(nearest, std::max({std::abs(qRed(p) - qRed(color)), std::abs(qGreen(p) - qGreen(color)),
                                            std::abs(qBlue(p) - qBlue(color))}));
    }
  return nearest;
}

// Without buttons the four state rows must look alike, each with its own complete frames around
// the fill.
TEST(MiniBarPicture, PlainBarHasFourFramedRowsInTheBarColour) {
  const TColor c = RGBColor(90, 100, 110);
  for (const TColor bar : {kNoColor, c}) {
    TMiniBarDefinition d;
    d.Bar.Width = 120;
    d.Bar.Height = 30;
    d.Bar.Color = bar;
    const QImage picture = RenderBarPicture(d, TestImages());
    // The rows are stacked downwards: 4 x 30 = 120 high, at the width of one bar.
    ASSERT_EQ(picture.size(), QSize(120, 120));
    const TColor fill = bar == kNoColor ? ThemePalette.BtnFace : c;
    const TColor outer = bar == kNoColor ? ThemePalette.Light3D : Lighten(c, 48);
    const TColor outerLow = bar == kNoColor ? ThemePalette.DkShadow3D : Lighten(c, -64);
    const TColor inner = bar == kNoColor ? ThemePalette.BtnHighlight : Lighten(c, 32);
    const TColor innerLow = bar == kNoColor ? ThemePalette.BtnShadow : Lighten(c, -48);
    for (int row = 0; row < 4; ++row) {
      const int top = row * 30;
      EXPECT_EQ(picture.pixel(60, top), Rgb(outer)) << row;
      EXPECT_EQ(picture.pixel(60, top + 29), Rgb(outerLow)) << row;
      EXPECT_EQ(picture.pixel(60, top + 1), Rgb(inner)) << row;
      // x 119 is the outer frame, so 118 is the right side of the inner one.
      EXPECT_EQ(picture.pixel(118, top + 15), Rgb(innerLow)) << row;
      // Two frame lines on each side leave 120 - 4 by 30 - 4 pixels of fill.
      EXPECT_TRUE(AllPixels(picture, QRect(2, top + 2, 116, 26), Rgb(fill))) << row;
      EXPECT_EQ(qAlpha(picture.pixel(60, top + 15)), 255);
    }
    d.Bar.BorderStyle = QStringLiteral("None");
    // With no frames the fill reaches every edge. There is no button, so an empty image list will
    // do.
    EXPECT_TRUE(AllPixels(RenderBarPicture(d, {}), QRect(0, 0, 120, 120), Rgb(fill)));
  }
}

// Probes the button face as it lands in the whole bar picture, then which colour the face is
// derived from.
TEST(MiniBarPicture, BorderedButtonPenAndGradientPerStateRow) {
  // No image and no caption, so nothing covers the probed face.
  const TMiniBarDefinition d = OneButton(0, 1, -1);
  const QImage picture = RenderBarPicture(d, TestImages());
  // Button at x 20..79, y 4..33 of each 40-pixel row.
  const struct { int row; TColor pen, first, last; } rows[] = {
      {0, ThemePalette.BtnShadow, ThemePalette.BtnHighlight, ThemePalette.BtnFace},
      {1, ThemePalette.Highlight, ThemePalette.BtnHighlight, ThemePalette.BtnFace},
      {2, ThemePalette.BtnShadow, ThemePalette.BtnFace, ThemePalette.BtnHighlight},
      {3, ThemePalette.BtnShadow, ThemePalette.BtnFace, ThemePalette.BtnFace},
  };
  for (const auto& r : rows) {
    // The same button repeats 40 pixels lower per state, with its top at 4, 44, 84 and 124.
    const int top = 4 + 40 * r.row;
    EXPECT_EQ(picture.pixel(50, top), Rgb(r.pen)) << r.row;
    EXPECT_EQ(picture.pixel(20, top + 15), Rgb(r.pen)) << r.row;
    EXPECT_EQ(picture.pixel(50, top + 1), Rgb(r.first)) << r.row;
    // The face is 30 high with the pen on its last line, so the gradient ends at offset 28.
    EXPECT_EQ(picture.pixel(50, top + 28), Rgb(r.last)) << r.row;
  }
  // A button colour of its own is the face colour; Auto takes the bar colour.
  TMiniBarDefinition coloured = d;
  coloured.Bar.Color = RGBColor(10, 20, 30);
  const QImage fromBar = RenderBarPicture(coloured, {});
  // Every channel of (10, 20, 30) is below 48, so this pen clamps to black.
  EXPECT_EQ(fromBar.pixel(50, 4), Rgb(Lighten(RGBColor(10, 20, 30), -48)));
  EXPECT_EQ(fromBar.pixel(50, 5), Rgb(Lighten(RGBColor(10, 20, 30), 32)));
  coloured.Buttons[0].ButtonColor = RGBColor(150, 160, 170);
  const QImage own = RenderBarPicture(coloured, {});
  // y 44 is the button's top in row 1, whose pen is darkened by 100 to (50, 60, 70).
  EXPECT_EQ(own.pixel(50, 44), Rgb(Lighten(RGBColor(150, 160, 170), -100)));
  // Row 3 starts at y 120, and its flat face shows the button's own colour unshaded.
  EXPECT_EQ(own.pixel(50, 120 + 15), Rgb(RGBColor(150, 160, 170)));
}

// The mode wins over everything else the button carries: border, image and caption are all set to
// be drawn, yet the inside of the bar keeps its plain fill in the first and the last row.
TEST(MiniBarPicture, DisplayModeNoneShowsOnlyTheBar) {
  for (const int bordered : {0, 1}) {
    const QImage picture = RenderBarPicture(OneButton(-1, bordered, 13, QStringLiteral("Home")), TestImages());
    EXPECT_TRUE(AllPixels(picture, QRect(2, 2, 196, 36), Rgb(ThemePalette.BtnFace))) << bordered;
    EXPECT_TRUE(AllPixels(picture, QRect(2, 122, 196, 36), Rgb(ThemePalette.BtnFace))) << bordered;
  }
}

TEST(MiniBarPicture, ImagesOutsideTheListDrawNone) {
  // The list holds 0 to 28, so 29 is the first index past its end.
  for (const int image : {-1, 29, 1000}) {
    const QImage picture = RenderBarPicture(OneButton(1, 0, image), TestImages());
    EXPECT_TRUE(AllPixels(picture, QRect(20, 4, 60, 30), Rgb(ThemePalette.BtnFace))) << image;
  }
}

// Pins the icon's place at both corners, then uses a caption that is too wide and one that fits.
TEST(MiniBarPicture, LeftAlignedImageAndCaptionThatDoesNotFit) {
  TMiniBarDefinition d = OneButton(2, 0, 13, QStringLiteral("A caption far wider than sixty pixels"));
  d.Buttons[0].Alignment = 1;
  const QImage picture = RenderBarPicture(d, TestImages());
  // Image 13 (16 pixels) at Left + 3, (30 - 16) / 2 below the button top.
  EXPECT_EQ(picture.pixel(23, 11), ImageColor(13));
  // The icon covers x 23 to 38 and y 11 to 26, so this is its last pixel and (23, 11) its first.
  EXPECT_EQ(picture.pixel(38, 26), ImageColor(13));
  EXPECT_EQ(picture.pixel(22, 11), Rgb(ThemePalette.BtnFace));
  EXPECT_EQ(picture.pixel(23, 10), Rgb(ThemePalette.BtnFace));
  // A caption that does not fit is left out whole, not cut off: everything right of the icon stays
  // bar colour.
  EXPECT_TRUE(AllPixels(picture, QRect(40, 4, 40, 30), Rgb(ThemePalette.BtnFace)));
  // A short caption is drawn after the image, button text in the first row
  // and grey text in the disabled row.
  d.Buttons[0].Caption = QStringLiteral("HH");
  const QImage captioned = RenderBarPicture(d, TestImages());
  // Text is smoothed, so its stems come near the ink rather than onto it.
  EXPECT_LE(NearestTo(captioned, QRect(40, 4, 40, 30), Rgb(ThemePalette.BtnText)), 40);
  // The disabled row lies 3 x 40 = 120 pixels lower, so the same area starts at y 124.
  EXPECT_LE(NearestTo(captioned, QRect(40, 124, 40, 30), Rgb(ThemePalette.GrayText)), 40);
  // Keeps the grey check honest: text in the normal button colour would come within 40 here.
  EXPECT_GT(NearestTo(captioned, QRect(40, 124, 40, 30), Rgb(ThemePalette.BtnText)), 40);
}

TEST(MiniBarPicture, CentredImageWithoutCaption) {
  // IconOnly: the caption counts as 0 wide, so the image sits in the middle.
  const QImage picture = RenderBarPicture(OneButton(1, 0, 14, QStringLiteral("Contacts")), TestImages());
  // (60 - 16) / 2 = 22 across and (30 - 16) / 2 = 7 down; the last icon pixel is 15 further on, at
  // 37 and 22.
  EXPECT_EQ(picture.pixel(20 + 22, 4 + 7), ImageColor(14));
  EXPECT_EQ(picture.pixel(20 + 37, 4 + 22), ImageColor(14));
  EXPECT_EQ(picture.pixel(20 + 21, 4 + 7), Rgb(ThemePalette.BtnFace));
  EXPECT_EQ(picture.pixel(20 + 38, 4 + 22), Rgb(ThemePalette.BtnFace));
}

// Only this index gets the extra offset; image 13 has the same size and sits 4 pixels further left
// and up in the left-aligned test.
TEST(MiniBarPicture, ImageTwelveMovesFourPixelsRightAndDown) {
  TMiniBarDefinition d = OneButton(1, 0, 12);
  d.Buttons[0].Alignment = 1;
  const QImage picture = RenderBarPicture(d, TestImages());
  // Left aligned: x Left + 3 + 4, y top + 7 + 4.
  EXPECT_EQ(picture.pixel(27, 15), ImageColor(12));
  EXPECT_EQ(picture.pixel(26, 15), Rgb(ThemePalette.BtnFace));
  EXPECT_EQ(picture.pixel(27, 14), Rgb(ThemePalette.BtnFace));
  // The whole icon moves, not just its first corner: 27 + 15 = 42 and 15 + 15 = 30.
  EXPECT_EQ(picture.pixel(42, 30), ImageColor(12));
}

// Image 26 turns the button into a grip with stripes. Each state row repeats them, and their
// colours come from the palette or from shades of the bar colour.
TEST(MiniBarPicture, MoveGripOverEngravedStripes) {
  const TColor c = RGBColor(100, 110, 120);
  for (const TColor bar : {kNoColor, c}) {
    // The button has no border, so the stripes lie directly on the bar fill.
    TMiniBarDefinition d = OneButton(1, 0, 26);
    d.Bar.Color = bar;
    const QRgb shadow = Rgb(bar == kNoColor ? ThemePalette.BtnShadow : Lighten(c, -48));
    const QRgb light = Rgb(bar == kNoColor ? ThemePalette.BtnHighlight : Lighten(c, 32));
    const QRgb fill = Rgb(bar == kNoColor ? ThemePalette.BtnFace : c);
    const QImage picture = RenderBarPicture(d, TestImages());
    for (int row = 0; row < 4; ++row) {
      const int top = 4 + 40 * row;
      // The 24-pixel grip at Left + 3 and the button's top.
      EXPECT_EQ(picture.pixel(23, top), ImageColor(26)) << row;
      EXPECT_EQ(picture.pixel(46, top + 23), ImageColor(26)) << row;
      // Stripes every 3 pixels right of the grip: shadow, highlight, gap.
      EXPECT_EQ(picture.pixel(60, top), shadow) << row;
      EXPECT_EQ(picture.pixel(60, top + 1), light) << row;
      EXPECT_EQ(picture.pixel(60, top + 2), fill) << row;
      // Offset 27 is the ninth step of 3, the last stripe that fits into the 30-pixel height.
      EXPECT_EQ(picture.pixel(60, top + 27), shadow) << row;
      EXPECT_EQ(picture.pixel(60, top + 28), light) << row;
      // They start 16 pixels in at the top and at the left edge below.
      EXPECT_EQ(picture.pixel(21, top + 3), fill) << row;
      EXPECT_EQ(picture.pixel(20, top + 18), shadow) << row;
      EXPECT_EQ(picture.pixel(21, top + 18), shadow) << row;
      EXPECT_EQ(picture.pixel(21, top + 19), light) << row;
      EXPECT_EQ(picture.pixel(79, top + 19), light) << row;
      // x 80 is the first pixel right of the button, 20 + 60, so the stripes end with its width.
      EXPECT_EQ(picture.pixel(80, top + 18), fill) << row;
      // Offset 30 would be the next shadow line if the height did not stop the stripes.
      EXPECT_EQ(picture.pixel(60, top + 30), fill) << row;  // nothing below the button
    }
  }
}

// Only the disabled row of a button that needs a database fades its icon; the other three rows,
// and every row of other buttons, show it at full strength.
TEST(MiniBarPicture, DisabledDatabaseButtonImageAtAlpha48) {
  for (const uint8_t needsDatabase : {uint8_t{0}, uint8_t{1}}) {
    TMiniBarDefinition d = OneButton(1, 0, 13);
    d.Buttons[0].NeedsDatabase = needsDatabase;
    const QImage picture = RenderBarPicture(d, TestImages());
    // The middle of the button, well inside the 16-pixel icon at x 42 to 57 and y 11 to 26.
    const QPoint centre(50, 19);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(picture.pixel(centre + QPoint(0, 40 * row)), ImageColor(13));
    const QRgb disabled = picture.pixel(centre + QPoint(0, 120));
    if (!needsDatabase) {
      EXPECT_EQ(disabled, ImageColor(13));
      continue;
    }
    const QRgb face = Rgb(ThemePalette.BtnFace);
    const QRgb icon = ImageColor(13);
    // Plain alpha blending of the icon over the face: 200 over 100 gives (9600 + 20700) / 255,
    // about 118.8. The tolerance of 1.5 leaves room for rounding to whole channel values.
    const auto blended = [](int over, int under) { return (over * 48 + under * (255 - 48)) / 255.0; };
    EXPECT_NEAR(qRed(disabled), blended(qRed(icon), qRed(face)), 1.5);
    EXPECT_NEAR(qGreen(disabled), blended(qGreen(icon), qGreen(face)), 1.5);
    EXPECT_NEAR(qBlue(disabled), blended(qBlue(icon), qBlue(face)), 1.5);
    EXPECT_EQ(qAlpha(disabled), 255);
  }
}

// Covers the three results: 0 for a loaded picture, 1 for a missing file and 2 for a file that is
// no picture. After a failure the picture passed in keeps its earlier size.
TEST(MiniBarPicture, LoadBarPictureFileTakesTheSizeAndAlpha) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QImage picture(3, 3, QImage::Format_ARGB32);
  picture.fill(qRgb(1, 1, 1));
  EXPECT_EQ(LoadBarPictureFile(dir.filePath(QStringLiteral("missing.png")), picture), 1);
  EXPECT_EQ(picture.size(), QSize(3, 3));

  QImage withAlpha(30, 8, QImage::Format_ARGB32);
  withAlpha.fill(qRgba(10, 20, 30, 255));
  // One half-transparent pixel among opaque ones; its colour must come back exactly, not scaled by
  // its alpha.
  withAlpha.setPixel(5, 2, qRgba(200, 100, 50, 128));
  const QString alphaFile = dir.filePath(QStringLiteral("alpha.png"));
  ASSERT_TRUE(withAlpha.save(alphaFile, "PNG"));
  EXPECT_EQ(LoadBarPictureFile(alphaFile, picture), 0);
  EXPECT_EQ(picture.size(), QSize(30, 8));
  EXPECT_EQ(picture.pixel(5, 2), qRgba(200, 100, 50, 128));
  EXPECT_EQ(picture.pixel(0, 0), qRgba(10, 20, 30, 255));

  // This format has no alpha channel, so the loaded pixels must read as fully opaque.
  QImage opaque(12, 4, QImage::Format_RGB888);
  opaque.fill(QColor(40, 50, 60));
  const QString opaqueFile = dir.filePath(QStringLiteral("opaque.png"));
  ASSERT_TRUE(opaque.save(opaqueFile, "PNG"));
  EXPECT_EQ(LoadBarPictureFile(opaqueFile, picture), 0);
  EXPECT_EQ(picture.size(), QSize(12, 4));
  EXPECT_EQ(picture.pixel(11, 3), qRgba(40, 50, 60, 255));

  const QString brokenFile = dir.filePath(QStringLiteral("broken.png"));
  QFile broken(brokenFile);
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  // Closing writes out the buffered text, so the loader finds it on disk.
  broken.close();
  EXPECT_EQ(LoadBarPictureFile(brokenFile, picture), 2);
  // Still the size of the opaque picture loaded before.
  EXPECT_EQ(picture.size(), QSize(12, 4));
}

// The designer's drawing: one state, a bitmap per button.

// The designer's image list: the first 27 images of the MiniBar's.
std::vector<QImage> DesignerImages() {
  std::vector<QImage> images = TestImages();
  // Drops 27 and 28, so the last valid index here is 26, the grip.
  images.resize(27);
  return images;
}

TvFormObj DesignerButton(int displayMode, int bordered, int image, const QString& caption = {}) {
  // Keeps only the button. RenderButton gets the bar colour as a separate argument, and its bitmap
  // starts at the button's own corner, so probes below use offsets from (0, 0).
  return OneButton(displayMode, bordered, image, caption).Buttons[0];
}

TEST(MiniBarDesignerDrawing, ShadeResolvesSystemColoursAndClamps) {
  EXPECT_EQ(Shade(RGBColor(10, 200, 250), 48), RGBColor(58, 248, 255));
  EXPECT_EQ(Shade(RGBColor(10, 20, 30), -48), RGBColor(0, 0, 0));
  // Shade and Lighten must agree once the system colour is resolved.
  EXPECT_EQ(Shade(clBtnFace, -16), Lighten(ResolveColor(clBtnFace), -16));
  EXPECT_FALSE(IsSystemColorReference(Shade(clBtnFace, 16)));
}

// The automatic gradient is where the designer's face differs from the bar picture: it ends 16
// darker than the face colour. With a colour given, both use the same shifts of 32 and -32.
TEST(MiniBarDesignerDrawing, FaceGradientEndsAtTheFaceDarkenedBy16) {
  const TColor f = RGBColor(120, 130, 140);
  const struct { TColor face, pen, top, bottom; } cases[] = {
      {kNoColor, ThemePalette.BtnShadow, ThemePalette.BtnHighlight, Shade(ThemePalette.BtnFace, -16)},
      {f, Shade(f, -48), Shade(f, 32), Shade(f, -32)},
  };
  for (const auto& k : cases) {
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(qRgb(1, 2, 3));
    // The rectangle ends at y 19 with the pen, so 18 is the last gradient line and x 35 lies
    // outside.
    DrawButtonFace(image, k.face, QRect(0, 0, 30, 20));
    EXPECT_EQ(image.pixel(15, 0), Rgb(k.pen));
    EXPECT_EQ(image.pixel(0, 10), Rgb(k.pen));
    EXPECT_EQ(image.pixel(15, 1), Rgb(k.top));
    EXPECT_EQ(image.pixel(15, 18), Rgb(k.bottom));
    EXPECT_EQ(image.pixel(35, 10), qRgb(1, 2, 3));
  }
  // The bar picture's automatic gradient still ends at the plain face colour.
  QImage row(40, 30, QImage::Format_ARGB32);
  DrawButtonFaceRow(row, 0, 0, 30, 20, 0, kNoColor);
  EXPECT_EQ(row.pixel(15, 18), Rgb(ThemePalette.BtnFace));
}

TEST(MiniBarDesignerDrawing, BackgroundTakesTheBarSizeColourAndFrames) {
  const TColor c = RGBColor(90, 100, 110);
  for (const TColor color : {kNoColor, c}) {
    TMiniBarSettings bar;
    bar.Width = 120;
    bar.Height = 30;
    bar.Color = color;
    // Deliberately the wrong size, to show that the call replaces it with one of 120 x 30. There
    // is a single state here, so the height is not multiplied by four.
    QImage bitmap(5, 5, QImage::Format_ARGB32);
    RenderBackground(bitmap, bar);
    ASSERT_EQ(bitmap.size(), QSize(120, 30));
    const TColor fill = color == kNoColor ? ThemePalette.BtnFace : c;
    EXPECT_EQ(bitmap.pixel(60, 0), Rgb(color == kNoColor ? ThemePalette.Light3D : Shade(c, 48)));
    EXPECT_EQ(bitmap.pixel(60, 29), Rgb(color == kNoColor ? ThemePalette.DkShadow3D : Shade(c, -64)));
    EXPECT_EQ(bitmap.pixel(1, 15), Rgb(color == kNoColor ? ThemePalette.BtnHighlight : Shade(c, 32)));
    EXPECT_EQ(bitmap.pixel(118, 15), Rgb(color == kNoColor ? ThemePalette.BtnShadow : Shade(c, -48)));
    EXPECT_TRUE(AllPixels(bitmap, QRect(2, 2, 116, 26), Rgb(fill)));
    bar.BorderStyle = QStringLiteral("None");
    // Reuses the framed bitmap: the old frames must be painted over, not merely left undrawn.
    RenderBackground(bitmap, bar);
    EXPECT_TRUE(AllPixels(bitmap, QRect(0, 0, 120, 30), Rgb(fill)));
  }
}

TEST(MiniBarDesignerDrawing, ButtonBitmapSizeFaceAndDisplayModeNone) {
  const TColor bar = RGBColor(30, 60, 90);
  QImage bitmap;
  for (const int bordered : {0, 1}) {
    // The bitmap takes the button's size, and the bar colour fills it even when nothing else is
    // drawn.
    RenderButton(bitmap, DesignerButton(-1, bordered, 13, QStringLiteral("Home")), bar, DesignerImages());
    ASSERT_EQ(bitmap.size(), QSize(60, 30));
    EXPECT_TRUE(AllPixels(bitmap, QRect(0, 0, 60, 30), Rgb(bar))) << bordered;
  }
  TvFormObj b = DesignerButton(0, 1, -1);
  RenderButton(bitmap, b, kNoColor, DesignerImages());
  EXPECT_EQ(bitmap.pixel(30, 0), Rgb(ThemePalette.BtnShadow));
  EXPECT_EQ(bitmap.pixel(30, 1), Rgb(ThemePalette.BtnHighlight));
  EXPECT_EQ(bitmap.pixel(30, 28), Rgb(Shade(ThemePalette.BtnFace, -16)));
  EXPECT_EQ(bitmap.pixel(59, 29), Rgb(ThemePalette.BtnFace));  // outside the rounded corner
  // Auto takes the bar colour; a colour of its own wins.
  RenderButton(bitmap, b, bar, DesignerImages());
  EXPECT_EQ(bitmap.pixel(30, 0), Rgb(Shade(bar, -48)));
  EXPECT_EQ(bitmap.pixel(59, 29), Rgb(bar));
  b.ButtonColor = RGBColor(150, 160, 170);
  RenderButton(bitmap, b, bar, DesignerImages());
  EXPECT_EQ(bitmap.pixel(30, 1), Rgb(Shade(b.ButtonColor, 32)));
  // The corner outside the rounded face shows the button's own colour too, not the bar's.
  EXPECT_EQ(bitmap.pixel(59, 29), Rgb(b.ButtonColor));
}

TEST(MiniBarDesignerDrawing, CaptionRedrawnLeavesOnlyTheLastOne) {
  TvFormObj b = DesignerButton(0, 0, -1, QStringLiteral("WWW"));
  QImage bitmap;
  RenderButton(bitmap, b, kNoColor, DesignerImages());
  EXPECT_LE(NearestTo(bitmap, QRect(0, 0, 60, 30), Rgb(ThemePalette.BtnText)), 40);
  // A much narrower caption, so any ink left from the wide one would show beside it.
  b.Caption = QStringLiteral("i");
  RenderButton(bitmap, b, kNoColor, DesignerImages());
  QImage fresh;
  RenderButton(fresh, b, kNoColor, DesignerImages());
  // A reused bitmap must equal a new one, compared pixel by pixel.
  EXPECT_EQ(bitmap, fresh);
}

TEST(MiniBarDesignerDrawing, IconsOutsideTheListDrawNoneButTheCaptionStays) {
  // 27 and 28 exist in the MiniBar's list but not in the designer's.
  for (const int image : {-1, 27, 28}) {
    QImage bitmap;
    RenderButton(bitmap, DesignerButton(2, 0, image, QStringLiteral("H")), kNoColor, DesignerImages());
    // A distance above 0 means that no pixel has exactly that icon's colour.
    EXPECT_GT(NearestTo(bitmap, QRect(0, 0, 60, 30), ImageColor(27)), 0) << image;
    EXPECT_GT(NearestTo(bitmap, QRect(0, 0, 60, 30), ImageColor(28)), 0) << image;
    EXPECT_LE(NearestTo(bitmap, QRect(0, 0, 60, 30), Rgb(ThemePalette.BtnText)), 40) << image;
  }
  // A picture without data stops the drawing: no caption either.
  std::vector<QImage> images = DesignerImages();
  // The index is valid but the image is null, which is handled differently from an index outside
  // the list.
  images[13] = QImage();
  QImage bitmap;
  RenderButton(bitmap, DesignerButton(2, 0, 13, QStringLiteral("H")), kNoColor, images);
  EXPECT_TRUE(AllPixels(bitmap, QRect(0, 0, 60, 30), Rgb(ThemePalette.BtnFace)));
}

TEST(MiniBarDesignerDrawing, WideCaptionLeftOutIconPlacedAsIfItWereThere) {
  const QString caption = QStringLiteral("A caption far wider than sixty pixels");
  QImage bitmap;
  RenderButton(bitmap, DesignerButton(2, 0, 13, caption), kNoColor, DesignerImages());
  EXPECT_GT(NearestTo(bitmap, QRect(0, 0, 60, 30), Rgb(ThemePalette.BtnText)), 40);
  // x = (60 - 16 - tw) / 2 rounded toward zero: left of the button's middle.
  int first = -1;
  for (int x = 0; x < 60 && first < 0; ++x)
    if (bitmap.pixel(x, 15) == ImageColor(13)) first = x;
  QImage alone;
  RenderButton(alone, DesignerButton(1, 0, 13), kNoColor, DesignerImages());
  // Without a caption tw is 0, so the icon starts at (60 - 16) / 2 = 22.
  EXPECT_EQ(alone.pixel(22, 7), ImageColor(13));
  EXPECT_EQ(alone.pixel(21, 7), Rgb(ThemePalette.BtnFace));
  EXPECT_LT(first, 22);
}

// The lines are drawn after the icon and cross it; between them, on every third line, the icon or
// the fill stays visible.
TEST(MiniBarDesignerDrawing, GripLinesInsideTheButtonOwnPictureOverTheIcon) {
  const TColor c = RGBColor(100, 110, 120);
  for (const TColor bar : {kNoColor, c}) {
    TvFormObj b = DesignerButton(1, 0, 26);
    b.Left = 300;  // the place on the bar does not matter
    const QRgb shadow = Rgb(bar == kNoColor ? ThemePalette.BtnShadow : Shade(c, -48));
    const QRgb light = Rgb(bar == kNoColor ? ThemePalette.BtnHighlight : Shade(c, 32));
    const QRgb fill = Rgb(bar == kNoColor ? ThemePalette.BtnFace : c);
    QImage bitmap;
    RenderButton(bitmap, b, bar, DesignerImages());
    EXPECT_EQ(bitmap.pixel(3, 2), ImageColor(26));       // grip at (3, 0), left of the lines
    EXPECT_EQ(bitmap.pixel(16, 0), shadow);              // the lines cross the icon
    EXPECT_EQ(bitmap.pixel(20, 1), light);
    EXPECT_EQ(bitmap.pixel(20, 2), ImageColor(26));
    EXPECT_EQ(bitmap.pixel(40, 2), fill);
    EXPECT_EQ(bitmap.pixel(0, 18), shadow);              // full width below 16
    EXPECT_EQ(bitmap.pixel(0, 19), light);
    EXPECT_EQ(bitmap.pixel(59, 28), light);
    // 27 = 9 x 3 is the last shadow line, and its highlight on 28 still fits into the 30-pixel
    // bitmap.
    EXPECT_EQ(bitmap.pixel(40, 27), shadow);
  }
}

TEST(MiniBarDesignerDrawing, ImageTwelveMovesFourPixels) {
  TvFormObj b = DesignerButton(1, 0, 12);
  b.Alignment = 1;
  QImage bitmap;
  RenderButton(bitmap, b, kNoColor, DesignerImages());
  // 3 + 4 = 7 across and (30 - 16) / 2 + 4 = 11 down.
  EXPECT_EQ(bitmap.pixel(7, 11), ImageColor(12));
  EXPECT_EQ(bitmap.pixel(6, 11), Rgb(ThemePalette.BtnFace));
  EXPECT_EQ(bitmap.pixel(7, 10), Rgb(ThemePalette.BtnFace));
}

}  // namespace
}  // namespace minibar

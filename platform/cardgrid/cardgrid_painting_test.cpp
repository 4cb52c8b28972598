// The drawing of the card grid, checked at its pixels: PaintTo's pictures are
// written as PNG files and read back with Python PIL (/usr/bin/python3):
// header colours, border frames, shadows and their cache, pictures at the
// four positions, link lines, an empty grid, back pictures and a dark palette.
#include "platform/cardgrid/cardgrid_painting.h"

#include "platform/imaging/gaussian_blur.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Rgba = std::array<int, 4>;

// A picture written to a private folder and questioned through PIL.
class PilPicture {
public:
    // Saving runs in the body, after dir_ and file_ exist. If it fails, saved stays false and the
    // PIL script finds no picture to open, so later queries return no real colours.
    explicit PilPicture(const QImage& picture) : file_(dir_.file("picture.png"))
    {
        saved = picture.save(QString::fromStdString(file_), "PNG");
    }
    // The RGBA values of the listed points, in order.
    std::vector<Rgba> At(const std::vector<std::pair<int, int>>& points) const
    {
        // All points go to the script as one argument, "x y x y ...", so a long list costs one
        // Python start instead of one for each point.
        std::ostringstream list;
        for (const auto& [x, y] : points)
            list << x << ' ' << y << ' ';
        const ProgramResult result = RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\n"
             "im = Image.open(sys.argv[1]).convert('RGBA')\n"
             "v = list(map(int, sys.argv[2].split()))\n"
             "for i in range(0, len(v), 2):\n"
             "    print(*im.getpixel((v[i], v[i + 1])))\n",
             file_, list.str()});
        // The exit code is not looked at here: parsing stops at the first thing that is not four
        // numbers, so a failed run gives fewer values than points. Callers that index or loop over
        // the result depend on its length.
        std::vector<Rgba> values;
        std::istringstream lines(result.output);
        Rgba p;
        while (lines >> p[0] >> p[1] >> p[2] >> p[3])
            values.push_back(p);
        return values;
    }
    Rgba At(int x, int y) const
    {
        const auto values = At({{x, y}});
        // Real channels lie in 0 to 255, so the -1 values can never equal an expected colour, and
        // a failed query fails the comparison.
        return values.empty() ? Rgba{-1, -1, -1, -1} : values.front();
    }
    // How many pixels of the rectangle have exactly the colour (RGB).
    int Count(int left, int top, int right, int bottom, std::uint32_t rgb) const
    {
        // The rectangle is half-open: right and bottom are excluded, so Count(0, 50, 10, 51, ...)
        // looks at ten pixels of one row. Converting to RGB drops the alpha before the comparison.
        const ProgramResult result = RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\n"
             "im = Image.open(sys.argv[1]).convert('RGB')\n"
             "l, t, r, b, c = map(int, sys.argv[2:7])\n"
             "want = ((c >> 16) & 255, (c >> 8) & 255, c & 255)\n"
             "print(sum(1 for y in range(t, b) for x in range(l, r) if im.getpixel((x, y)) == want))\n",
             file_, std::to_string(left), std::to_string(top), std::to_string(right), std::to_string(bottom),
             std::to_string(rgb & 0xFFFFFFu)});
        // A failed script gives -1 instead of 0, so a check that a colour is absent cannot pass
        // just because Python did not run.
        return result.exitCode == 0 ? std::stoi(result.output) : -1;
    }
    bool saved = false;

private:
    // Must stay declared before file_: members are initialised in declaration order, and file_ is
    // built from dir_.
    TestTempDir dir_;
    std::string file_;
};

// Gives the channels in PIL's order with alpha forced to 255, whatever the top byte of the
// argument says: 0xFF00C000 becomes {0, 192, 0, 255}.
Rgba opaque(std::uint32_t argb)
{
    return {int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF), 255};
}

constexpr std::uint32_t white = 0xFFFFFFFFu;
constexpr std::uint32_t red = 0xFFFF0000u;
constexpr std::uint32_t blue = 0xFF0000FFu;
constexpr std::uint32_t green = 0xFF00C000u;

// A grid of one 100 x 75 card at (10, 10) on white, painted 300 x 200.
struct OneCard {
    TcgGridModel grid;
    // Points at the card made in this object's own grid, so a copied OneCard would still point at
    // the first one's card.
    TcgCellObject* card;
    OneCard()
    {
        grid.ClientWidth = 300;
        grid.ClientHeight = 200;
        grid.BackColor = white;
        // The size is left at the card's default. With 100 x 75 the card covers x 10 to 109 and y
        // 10 to 84, and the pixel positions in the tests below are worked out from that.
        card = grid.AddCell(10, 10);
        card->HeaderColor = green;
        card->BodyColor = white;
        card->ShowBorder = false;
    }
    QImage Paint(bool withBorder = false)
    {
        QImage picture(300, 200, QImage::Format_ARGB32);
        // Black differs from the white background, so a place PaintTo leaves alone shows up as
        // black.
        picture.fill(Qt::black);
        PaintTo(grid, picture, withBorder);
        return picture;
    }
};

// The header spans y 10 to 29 and the body starts at y 30, so (60, 12) and (100, 12) probe the
// header and (60, 60) the body.
TEST(CardGridPainting, HeaderInItsColourOrTheSelectionColour)
{
    OneCard one;
    one.grid.ShowArrows = false;
    const PilPicture plain(one.Paint());
    ASSERT_TRUE(plain.saved);
    EXPECT_EQ(plain.At(60, 12), opaque(green));
    EXPECT_EQ(plain.At(60, 60), opaque(white)) << "the body";
    EXPECT_EQ(plain.At(5, 5), opaque(white)) << "the background";

    one.grid.SetCellSelected(one.card, true);
    const PilPicture selected(one.Paint());
    // Read from the palette at run time, since the theme's colours can be changed, as the dark
    // palette test does.
    const std::uint32_t highlight = TcgGridModel::PaletteColor(ThemePalette.Highlight);
    EXPECT_EQ(selected.At(100, 12), opaque(highlight));
    EXPECT_EQ(selected.At(9, 50), opaque(highlight)) << "the selection frame, grown by one";
    EXPECT_EQ(selected.At(8, 50), opaque(white));

    // The card stays selected; only the display of the selection is switched off, so both the
    // header colour and the frame must go back to their plain look.
    one.grid.ShowSelection = false;
    const PilPicture hidden(one.Paint());
    EXPECT_EQ(hidden.At(100, 12), opaque(green));
    EXPECT_EQ(hidden.At(9, 50), opaque(white));
}

// Each Count looks at a strip one pixel thick across the border, so the number of red pixels is
// the border's width. With width 3, red lies at x 7 to 9 on the left and 110 to 112 on the right.
TEST(CardGridPainting, BorderWidthFramesOutsideTheCard)
{
    for (int width : {1, 2, 3, 5}) {
        OneCard one;
        one.card->ShowBorder = true;
        one.card->BorderColor = red;
        one.card->BorderWidth = width;
        const PilPicture picture(one.Paint());
        SCOPED_TRACE(width);
        EXPECT_EQ(picture.Count(0, 50, 10, 51, red), width) << "left of the card";
        EXPECT_EQ(picture.Count(110, 50, 130, 51, red), width) << "right of the card";
        EXPECT_EQ(picture.Count(60, 85, 61, 100, red), width) << "below the card";
        EXPECT_EQ(picture.At(10, 50), opaque(white)) << "the card's own pixels stay";
    }
}

// Offset 20 moves the card's rectangle (10, 10) - (110, 85) to (30, 30) - (130, 105). Probes at y
// 60 with x of 110 or more see the shadow without the card on top.
TEST(CardGridPainting, ShadowAtItsOffsetWithItsAlphaAndRebuiltAfterAResize)
{
    OneCard one;
    one.card->ShowShadow = true;
    one.card->ShadowColor = blue;
    one.card->ShadowOffsetX = 20;
    one.card->ShadowOffsetY = 20;
    one.card->ShadowBlur = 5;
    one.card->ShadowAlpha = 128;
    const PilPicture picture(one.Paint());
    // The shadow covers (30, 30) - (130, 105); 8 pixels in from its edge the
    // blur has left the colour whole, blended at 128/255 over white.
    const Rgba inside = picture.At(122, 60);
    // Blue at alpha 128 over white leaves 255 * (1 - 128 / 255) = 127 in red and green, while blue
    // stays 255. The tolerance of 1 allows for rounding in the blend.
    EXPECT_NEAR(inside[0], 127, 1);
    EXPECT_NEAR(inside[1], 127, 1);
    EXPECT_EQ(inside[2], 255);
    EXPECT_EQ(picture.At(140, 60), opaque(white)) << "past the shadow";
    EXPECT_EQ(picture.At(60, 60), opaque(white)) << "the card lies over its shadow";
    // x 130 is the first column past the unblurred rectangle, where the blur has spread only part
    // of the shadow's alpha.
    const Rgba edge = picture.At(130, 60);
    EXPECT_GT(edge[0], inside[0]) << "the blurred edge is lighter";
    EXPECT_LT(edge[0], 255);
    // The cache keeps 25 pixels free on each side for the blur to spread: 100 + 50 by 75 + 50.
    EXPECT_EQ(one.card->ShadowCache.size(), QSize(150, 125));

    // The shadow now ends at x 180, so x 172 is again 8 pixels in from its edge and past the card,
    // which ends at x 160.
    one.card->Width = 150;
    const PilPicture wider(one.Paint());
    EXPECT_EQ(one.card->ShadowCache.size(), QSize(200, 125)) << "the cache follows the card's size";
    const Rgba moved = wider.At(172, 60);
    EXPECT_NEAR(moved[0], 127, 1);
    EXPECT_EQ(moved[2], 255);

    // Dragging together with Sizing means a resize. Dragging alone is a move, which a later test
    // covers.
    one.card->Dragging = true;
    one.grid.Sizing = true;
    const PilPicture resizing(one.Paint());
    EXPECT_EQ(resizing.At(172, 60), opaque(white)) << "no shadow while the card is resized";
}

// Calls BuildShadowCache directly, without a grid, so the cache's own pixels are seen before any
// blend onto a background. The cache is 110 x 90 and its rectangle runs from (25, 25) to (85, 65).
TEST(CardGridPainting, AUniformShadowColourStaysUniformInsideTheBlur)
{
    TcgCellObject card;
    card.Width = 60;
    card.Height = 40;
    card.ShadowColor = 0xFF336699u;
    card.ShadowBlur = 6;
    BuildShadowCache(card);
    const PilPicture cache(card.ShadowCache);
    // Six pixels in from the rectangle at (25, 25) every pixel keeps the colour.
    std::vector<std::pair<int, int>> points;
    // Both loops stay 6 pixels, the blur setting, away from every edge: x from 31 to below 79, y
    // from 31 to below 59. Nearer to the edge, the transparent surroundings would mix in.
    for (int y = 31; y < 25 + 40 - 6; y += 3)
        for (int x = 31; x < 25 + 60 - 6; x += 3)
            points.emplace_back(x, y);
    for (const Rgba& p : cache.At(points))
        EXPECT_EQ(p, (Rgba{0x33, 0x66, 0x99, 255}));
    EXPECT_EQ(cache.At(0, 0)[3], 0) << "transparent far outside";
    // The rectangle's first column at half its height: far from the corners, so only the left
    // edge's fade counts, and alpha must be strictly between 0 and 255.
    const Rgba edge = cache.At(25, 45);
    EXPECT_GT(edge[3], 0);
    EXPECT_LT(edge[3], 255);

    TcgCellObject black;
    black.ShadowColor = 0xFF000000u;
    BuildShadowCache(black);
    // Full black is replaced by 0xFF010101 before the blur. The pixel is read straight from the
    // cache, well inside the rectangle.
    EXPECT_EQ(black.ShadowCache.pixel(75, 60), 0xFF010101u) << "a black shadow stays visible";
}

// A card's shadow made the long way: its rectangle 25 pixels in from each
// edge of a transparent picture, blurred on its own.
QImage blurredOnItsOwn(const TcgCellObject& card)
{
    // This is the reference for the shared caches, so its margin and black replacement must follow
    // BuildShadowCache. Only size, colour and blur enter it; offset and ShadowAlpha play no part.
    QImage shadow(card.Width + 50, card.Height + 50, QImage::Format_ARGB32);
    shadow.fill(0u);
    // The mask leaves alpha out of the test, so black with any alpha is replaced; other colours
    // are used as they are.
    const TColor32 color = (card.ShadowColor & 0x00FFFFFFu) == 0 ? 0xFF010101u : card.ShadowColor;
    for (int y = 25; y < card.Height + 25; ++y)
        for (int x = 25; x < card.Width + 25; ++x)
            shadow.setPixel(x, y, color);
    // Source and destination are the same picture, so the blur works in place.
    GaussianBlur(shadow, shadow, static_cast<float>(card.ShadowBlur));
    return shadow;
}

// Proves that sharing one blurred picture among like cards changes nothing: first each cache
// against a blur of its own, then which caches share memory, then the painted view, and last a
// resize.
TEST(CardGridPainting, SharedShadowsHaveThePixelsOfOnesBlurredForEachCard)
{
    TcgGridModel grid;
    grid.ClientWidth = 900;
    grid.ClientHeight = 600;
    grid.BackColor = white;
    // Kinds 0 and 4 are equal, as are 1 and 5, so sharing shows within one row as well as between
    // rows. Kind 2 differs from kind 0 in colour alone, kind 3 in colour and blur.
    const struct {
        int width, height;
        TColor32 color;
        int blur;
    } kinds[] = {{100, 75, 0xFF7F7F7Fu, 5}, {140, 60, 0xFF7F7F7Fu, 5}, {100, 75, 0xFF000000u, 5},
                 {100, 75, 0xFF336699u, 9}, {100, 75, 0xFF7F7F7Fu, 5}, {140, 60, 0xFF7F7F7Fu, 5}};
    std::vector<TcgCellObject*> cards;
    // Three rows of the six kinds. The last column starts at 10 + 5 * 145 = 735 and ends at 875,
    // inside the 900 wide view, so painting reaches every card and fills its cache.
    for (int i = 0; i < 18; ++i) {
        const auto& kind = kinds[i % 6];
        TcgCellObject* card = grid.AddCell(10 + (i % 6) * 145, 10 + (i / 6) * 100);
        card->Width = kind.width;
        card->Height = kind.height;
        card->ShadowColor = kind.color;
        card->ShadowBlur = kind.blur;
        card->ShowShadow = true;
        cards.push_back(card);
    }
    QImage shared(900, 600, QImage::Format_ARGB32);
    PaintTo(grid, shared, false);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cards[i]->ShadowCache, blurredOnItsOwn(*cards[i])) << "the same pixels as a blur of its own";
    }
    // Equal addresses mean the two QImages share one block of pixels. constBits is needed because
    // bits would detach a shared image and give it a copy of its own.
    EXPECT_EQ(cards[0]->ShadowCache.constBits(), cards[4]->ShadowCache.constBits()) << "one picture a size";
    // Card 11 is in the second row and has kind 11 % 6 = 5, equal to kind 1, so sharing also
    // reaches across rows.
    EXPECT_EQ(cards[1]->ShadowCache.constBits(), cards[11]->ShadowCache.constBits());
    EXPECT_NE(cards[0]->ShadowCache.constBits(), cards[2]->ShadowCache.constBits()) << "another colour";
    EXPECT_NE(cards[0]->ShadowCache.constBits(), cards[3]->ShadowCache.constBits()) << "another blur";

    // The view painted with shadows blurred card by card is the same picture
    // but for the rounding of the blend (the shared ones are drawn from a
    // premultiplied twin).
    for (TcgCellObject* card : cards)
        card->ShadowCache = blurredOnItsOwn(*card);
    // The caches just assigned have the right sizes for their cards, so this painting uses them
    // instead of building shared ones again.
    QImage own(900, 600, QImage::Format_ARGB32);
    PaintTo(grid, own, false);
    // The largest difference in any single channel, alpha included, over the whole view; one stray
    // pixel is enough to raise it.
    int widest = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const QRgb a = shared.pixel(x, y);
            const QRgb b = own.pixel(x, y);
            widest = std::max({widest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                               std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    EXPECT_LE(widest, 1);

    // A resized card gets the shadow of its new size, the others keep theirs.
    cards[0]->Width = 120;
    // Card 0 now needs a cache 170 wide and has one of 150, so it is rebuilt. Card 4 had the same
    // kind but keeps its 150 x 125.
    PaintTo(grid, shared, false);
    EXPECT_EQ(cards[0]->ShadowCache, blurredOnItsOwn(*cards[0]));
    EXPECT_EQ(cards[4]->ShadowCache.size(), QSize(150, 125));
}

// The inset body is 94 x 49. A 20 x 20 picture at the right starts at 107 - 20 = 87, centred at 13
// + (94 - 20) / 2 = 50, and at the bottom at 82 - 20 = 62.
TEST(CardGridPainting, PictureAtEachOfTheFourPositions)
{
    // The body is (10, 30) - (110, 85), inset by 3: (13, 33) - (107, 82).
    const struct {
        int position, x, y;
    } cases[] = {{0, 13, 33}, {1, 87, 33}, {2, 50, 33}, {3, 50, 62}};
    for (const auto& c : cases) {
        OneCard one;
        one.grid.ShowArrows = false;
        one.card->ShowPicture = true;
        one.card->PicturePosition = c.position;
        one.card->Picture = QImage(20, 20, QImage::Format_ARGB32);
        one.card->Picture.fill(QColor::fromRgba(red));
        const PilPicture picture(one.Paint());
        SCOPED_TRACE(c.position);
        // 400 is 20 * 20: the picture is drawn whole and unscaled. With both corners checked as
        // well, it can only be at the expected place.
        EXPECT_EQ(picture.Count(10, 30, 110, 85, red), 400);
        EXPECT_EQ(picture.At(c.x, c.y), opaque(red));
        EXPECT_EQ(picture.At(c.x + 19, c.y + 19), opaque(red));
        EXPECT_EQ(picture.At(c.x - 1, c.y + 10), opaque(white));
        one.card->ToggleExpanded();
        const PilPicture collapsed(one.Paint());
        EXPECT_EQ(collapsed.Count(10, 30, 110, 85, red), 0) << "a collapsed card shows no picture";
    }
}

TEST(CardGridPainting, ALinkLineInItsColour)
{
    OneCard one;
    // Made taller than the default so that the lines have room in the body.
    one.card->Height = 120;
    TcgCellData* text = one.card->AddCellData(1);
    text->Text = QStringLiteral("Main Street");
    text->TextColor = 0xFF000000u;
    TcgCellData* link = one.card->AddCellData(2);
    link->Kind = 1;
    link->Text = QStringLiteral("www.example.org");
    link->TextColor = 0xFF0000C0u;
    TcgCellData* hidden = one.card->AddCellData(3);
    hidden->Kind = 5;
    hidden->Text = QStringLiteral("never shown");
    hidden->TextColor = 0xFFC00000u;
    const PilPicture picture(one.Paint());
    // LineTop and LineHeight are read only after Paint, which lays the lines out. LineTop counts
    // from the card's top, not the view's.
    EXPECT_EQ(text->LineTop, 24);
    EXPECT_GT(text->LineHeight, 0);
    EXPECT_EQ(link->LineTop, 24 + text->LineHeight);
    const int top = 10 + 23 + text->LineHeight;  // the card's top, header and inset
    // Only a lower bound, because how many pixels the letters cover depends on the font installed.
    EXPECT_GT(picture.Count(13, top, 107, top + link->LineHeight, 0xFF0000C0u), 10);
    EXPECT_EQ(picture.Count(13, 33, 107, top, 0xFF0000C0u), 0) << "the text line is in its own colour";
    EXPECT_GT(picture.Count(13, 33, 107, top, 0xFF000000u), 10);
    EXPECT_EQ(picture.Count(0, 0, 300, 200, 0xFFC00000u), 0) << "a line of another kind is not shown";
}

TEST(CardGridPainting, AnEmptyGridPaintsBackgroundGridLinesAndCorner)
{
    TcgGridModel grid;
    grid.ClientWidth = 300;
    grid.ClientHeight = 200;
    grid.BackColor = white;
    grid.ShowGridLines = true;
    // With auto-hide on, an empty grid would have nothing to scroll. Both bars must show, and
    // UpdateScrollBars must run before painting, for there to be a corner square between them.
    grid.AutoHideScrollBars = false;
    grid.UpdateScrollBars();
    QImage picture(300, 200, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    PaintTo(grid, picture, true);
    const PilPicture pil(picture);
    // x 12 is the 2 pixel border plus 10, and the white at x 13 shows that the line is one pixel
    // wide.
    EXPECT_EQ(pil.At(12, 31), opaque(0xFFEFEFEFu)) << "a grid line 10 pixels into the drawing area";
    EXPECT_EQ(pil.At(13, 31), opaque(white));
    EXPECT_EQ(pil.At(0, 0)[0], 0) << "the border stays as it was";
    EXPECT_EQ(pil.At(290, 190), opaque(TcgGridModel::PaletteColor(ThemePalette.BtnFace))) << "the corner square";

    grid.UpdateLock = 1;
    QImage untouched(300, 200, QImage::Format_ARGB32);
    untouched.fill(Qt::black);
    PaintTo(grid, untouched, true);
    EXPECT_EQ(untouched.pixel(150, 100), 0xFF000000u) << "nothing while locked";
}

TEST(CardGridPainting, BackPictureByItsMode)
{
    OneCard one;
    // Without the card, every probe sees the background alone.
    one.grid.Cells.clear();
    QImage tile(20, 20, QImage::Format_ARGB32);
    tile.fill(QColor::fromRgba(white));
    // Only the 4 x 4 top-left corner of the tile is red, so a red probe tells where a tile begins.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            tile.setPixel(x, y, red);
    one.grid.BackPicture = tile;
    one.grid.BackColor = blue;
    // The fourth value is the scroll position, 7 across and 3 down. In mode 0 the first tile
    // starts at (-7, -3) and the next at (13, 17), while (0, 0) shows the tile's white pixel (7,
    // 3).
    one.grid.HorzBar = {0, 1000, 300, 7, true, true};
    one.grid.VertBar = {0, 1000, 200, 3, true, true};
    one.grid.BackPictureMode = 0;
    const PilPicture scrolled(one.Paint());
    EXPECT_EQ(scrolled.At(13, 17), opaque(red)) << "tiles anchored at the content origin";
    EXPECT_EQ(scrolled.At(0, 0), opaque(white));
    one.grid.BackPictureMode = 1;
    const PilPicture fixed(one.Paint());
    EXPECT_EQ(fixed.At(0, 0), opaque(red)) << "tiles from the view's corner";
    one.grid.BackPictureMode = 2;
    const PilPicture centred(one.Paint());
    // The single picture starts at (300 - 20) / 2 = 140 and (200 - 20) / 2 = 90; BackColor fills
    // the rest.
    EXPECT_EQ(centred.At(140, 90), opaque(red));
    EXPECT_EQ(centred.At(0, 0), opaque(blue));
    one.grid.BackPictureMode = 3;
    const PilPicture stretched(one.Paint());
    // Stretched to 300 x 200, the red corner grows from 4 x 4 to 60 x 40, which holds (40, 20).
    EXPECT_EQ(stretched.At(40, 20), opaque(red)) << "the top-left fifth of the picture";
    one.grid.ShowBackPicture = false;
    const PilPicture off(one.Paint());
    EXPECT_EQ(off.At(0, 0), opaque(blue));
}

TEST(CardGridPainting, ADarkPalette)
{
    // The palette is global, so it is set before the grid and card exist and put back at the end.
    // Keep the checks in between non-fatal: an ASSERT that returned early would leave the dark
    // palette to later tests.
    SetThemeBaseColor(RGBColor(45, 45, 48));
    {
        // Unlike OneCard, BackColor and BodyColor are left at their defaults here, since those
        // defaults are what must follow the palette.
        TcgGridModel grid;
        grid.ClientWidth = 300;
        grid.ClientHeight = 200;
        TcgCellObject* card = grid.AddCell(10, 10);
        card->ShowBorder = false;
        QImage picture(300, 200, QImage::Format_ARGB32);
        PaintTo(grid, picture, false);
        const PilPicture pil(picture);
        const Rgba window = opaque(TcgGridModel::PaletteWindowColor());
        // The three channels together stay below 3 * 128, so on average each is in the darker
        // half.
        EXPECT_LT(window[0] + window[1] + window[2], 3 * 128) << "the palette's window colour is dark";
        EXPECT_EQ(pil.At(200, 150), window) << "the background";
        EXPECT_EQ(pil.At(50, 60), window) << "a new card's body";
        grid.SetCellSelected(card, true);
        QImage selected(300, 200, QImage::Format_ARGB32);
        PaintTo(grid, selected, false);
        EXPECT_EQ(PilPicture(selected).At(50, 12), opaque(TcgGridModel::PaletteColor(ThemePalette.Highlight)));
    }
    ResetThemePalette();
}

TEST(CardGridPainting, AMovedCardIsAnOutlineUnlessPaintDraggedCells)
{
    OneCard one;
    // Sizing stays false, so this is a move: just the outline is drawn, with the background
    // showing through where the header would be.
    one.card->Dragging = true;
    const PilPicture outline(one.Paint());
    EXPECT_EQ(outline.At(10, 50), opaque(0xFF000000u));
    EXPECT_EQ(outline.At(60, 12), opaque(white)) << "no header";
    one.grid.PaintDraggedCells = true;
    const PilPicture full(one.Paint());
    EXPECT_EQ(full.At(60, 12), opaque(green));
}

TEST(CardGridPainting, ACardLargerThanTheViewStillShows)
{
    OneCard one;
    // The card spans (-50, -50) - (450, 350) around a 300 x 200 view. Visibility must be judged by
    // overlap, as a test of the card's corners alone would skip it.
    one.card->Left = -50;
    one.card->Top = -50;
    one.card->Width = 500;
    one.card->Height = 400;
    one.card->BodyColor = blue;
    const PilPicture picture(one.Paint());
    EXPECT_EQ(picture.At(150, 100), opaque(blue)) << "no corner lies inside the view";

    OneCard away;
    // Left 400 is past the view's width of 300, so the card lies wholly outside and none of its
    // red header may appear.
    away.card->Left = 400;
    away.card->HeaderColor = red;
    const PilPicture off(away.Paint());
    EXPECT_EQ(off.Count(0, 0, 300, 200, red), 0);
}

}  // namespace

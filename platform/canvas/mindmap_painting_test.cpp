// The drawing of the mind-map canvas, through "mindmap_probe render": the
// pictures are read back with Python PIL (/usr/bin/python3) and probed pixel
// by pixel: background, grid, cell parts, borders (lines, stipples, 3-D
// frames and shapes), shadows, the dragged outline, back-picture placements,
// the selection frame, wide cells, title-bar images from image lists and the
// connect handle, the connectors of every type with their
// arrow, circle and square heads and marks, and the connector preview.
#include "platform/canvas/mindmap_painting.h"

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rgb = std::array<int, 3>;
using Point = std::pair<int, int>;

constexpr std::uint32_t opaqueRed = 0xFFFF0000u;
constexpr std::uint32_t opaqueBlue = 0xFF0000FFu;
constexpr std::uint32_t green = 0xFF00C000u;
constexpr std::uint32_t grey = 0xFF808080u;

QJsonObject cell(int left, int top, int width, int height)
{
    return QJsonObject{{"Left", left},        {"Top", top},           {"Width", width},
                       {"Height", height},    {"TitleVisible", false}, {"BorderVisible", false},
                       {"BodyBackground", double(opaqueBlue)}};
}

// Renders map and answers the colours of points, read by PIL.
class Rendered {
public:
    Rendered(const QJsonObject& map, const std::vector<std::string>& options = {})
    {
        const std::string mapFile = dir_.file("map.json");
        std::ofstream(mapFile) << QJsonDocument(map).toJson().toStdString();
        png_ = dir_.file("out.png");
        std::vector<std::string> command{MINDMAP_PROBE, "render", mapFile, png_};
        command.insert(command.end(), options.begin(), options.end());
        ok = RunProgram(command).exitCode == 0;
    }

    std::map<Point, Rgb> Pixels(const std::vector<Point>& points) const
    {
        std::string list;
        for (const auto& [x, y] : points)
            list += std::to_string(x) + "," + std::to_string(y) + " ";
        const ProgramResult python = RunProgram(
            {"/usr/bin/python3", "-c",
             "import sys\nfrom PIL import Image\n"
             "im = Image.open(sys.argv[1]).convert('RGB')\n"
             "for p in sys.argv[2].split():\n"
             "    x, y = map(int, p.split(','))\n"
             "    print(x, y, *im.getpixel((x, y)))\n",
             png_, list});
        std::map<Point, Rgb> pixels;
        std::istringstream lines(python.output);
        int x, y, r, g, b;
        while (lines >> x >> y >> r >> g >> b)
            pixels[{x, y}] = {r, g, b};
        return pixels;
    }
    Rgb At(int x, int y) const { return Pixels({{x, y}})[{x, y}]; }

    bool ok = false;

private:
    TestTempDir dir_;
    std::string png_;
};

Rgb rgb(std::uint32_t color)
{
    return {int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF)};
}

QJsonObject canvas(const QJsonArray& cells, std::uint32_t color = 0xFFFFFFFFu)
{
    return QJsonObject{{"CanvasColor", double(color)}, {"Cells", cells}};
}

TEST(MindmapPainting, BackgroundAndGrid)
{
    const Rendered plain(canvas({}, 0xFF336699u));
    ASSERT_TRUE(plain.ok);
    EXPECT_EQ(plain.At(0, 0), rgb(0xFF336699u));
    EXPECT_EQ(plain.At(399, 299), rgb(0xFF336699u));

    QJsonObject grid = canvas({});
    grid["ShowGrid"] = true;
    for (const auto& [sx, sy] : {Point{0, 0}, Point{5, 13}}) {
        const Rendered picture(grid, {"--scroll", std::to_string(sx), std::to_string(sy)});
        ASSERT_TRUE(picture.ok);
        // Along a row between horizontal lines, and along a column.
        std::vector<Point> row, column;
        for (int i = 0; i < 64; ++i) {
            row.push_back({i, 2 + (16 - sy % 16) % 16 + 1});
            column.push_back({2 + (16 - sx % 16) % 16 + 1, i});
        }
        const auto rowPixels = picture.Pixels(row);
        for (int x = 0; x < 64; ++x) {
            const int canvasX = x + sx;
            const int expected = canvasX % 16 == 0 ? 223 : canvasX % 4 == 0 ? 239 : 255;
            EXPECT_NEAR(rowPixels.at(row[x])[0], expected, 1) << "x " << x << " scroll " << sx;
        }
        const auto columnPixels = picture.Pixels(column);
        for (int y = 0; y < 64; ++y) {
            const int canvasY = y + sy;
            const int expected = canvasY % 16 == 0 ? 223 : canvasY % 4 == 0 ? 239 : 255;
            EXPECT_NEAR(columnPixels.at(column[y])[0], expected, 1) << "y " << y << " scroll " << sy;
        }
    }
}

TEST(MindmapPainting, TitleBodyAndFooter)
{
    QJsonObject c = cell(50, 40, 100, 80);
    c["TitleVisible"] = true;
    c["TitleBackground"] = double(opaqueRed);
    c["FooterVisible"] = true;
    c["FooterBackground"] = double(green);
    const Rendered picture(canvas({c}));
    ASSERT_TRUE(picture.ok);
    // Title 20 pixels high, footer 20, body between.
    EXPECT_EQ(picture.At(50, 40), rgb(opaqueRed));
    EXPECT_EQ(picture.At(149, 59), rgb(opaqueRed));
    EXPECT_EQ(picture.At(60, 60), rgb(opaqueBlue));
    EXPECT_EQ(picture.At(149, 99), rgb(opaqueBlue));
    EXPECT_EQ(picture.At(60, 100), rgb(green));
    EXPECT_EQ(picture.At(149, 119), rgb(green));
    EXPECT_EQ(picture.At(150, 60), rgb(0xFFFFFFFFu));
    EXPECT_EQ(picture.At(60, 120), rgb(0xFFFFFFFFu));

    // A title font taller than 20 pixels makes the title bar taller.
    c["FooterVisible"] = false;
    c["TitleFont"] = QJsonObject{{"Size", 30}};
    const Rendered tall(canvas({c}));
    ASSERT_TRUE(tall.ok);
    EXPECT_EQ(tall.At(60, 40 + 30), rgb(opaqueRed));
    EXPECT_EQ(tall.At(60, 40 + 75), rgb(opaqueBlue));
}

TEST(MindmapPainting, SizeHandlesAndScrollCorner)
{
    QJsonObject map = canvas({cell(100, 100, 60, 40)}, grey);
    map["FocusedCell"] = 0;
    map["CanSizeLeft"] = false;
    map["ClientWidth"] = 400;
    map["ClientHeight"] = 300;
    map["HorzRange"] = 1000;
    map["VertRange"] = 1000;
    const Rendered picture(map, {"--corner"});
    ASSERT_TRUE(picture.ok);
    // Handles at the middle of the edges of the cell grown by 4: white
    // outside, the highlight colour inside; none on the left.
    const Rgb highlight = picture.At(130, 96);
    EXPECT_NE(highlight, rgb(0xFFFFFFFFu));
    EXPECT_NE(highlight, rgb(grey));
    EXPECT_EQ(picture.At(126, 92), rgb(0xFFFFFFFFu));
    EXPECT_EQ(picture.At(164, 120), highlight);
    EXPECT_EQ(picture.At(130, 144), highlight);
    EXPECT_EQ(picture.At(96, 120), rgb(grey));
    // The corner between the two 16-pixel scroll bars.
    const Rgb corner = picture.At(390, 290);
    EXPECT_NE(corner, rgb(grey));
    EXPECT_EQ(picture.At(384, 284), corner);
    EXPECT_EQ(picture.At(383, 290), rgb(grey));
    EXPECT_EQ(picture.At(390, 283), rgb(grey));
    const Rendered without(map);
    EXPECT_EQ(without.At(390, 290), rgb(grey));
}

TEST(MindmapPainting, BorderLinesGapAndStipples)
{
    // Style 0: three lines outside a gap of two.
    QJsonObject solid = cell(100, 100, 60, 40);
    solid["BorderVisible"] = true;
    solid["BorderColor"] = double(opaqueRed);
    solid["BorderWidth"] = 3 | (0 << 8) | (2 << 16);
    const Rendered lines(canvas({solid}));
    ASSERT_TRUE(lines.ok);
    for (int offset = 1; offset <= 7; ++offset) {
        const Rgb expected = offset >= 3 && offset <= 5 ? rgb(opaqueRed) : rgb(0xFFFFFFFFu);
        EXPECT_EQ(lines.At(130, 100 - offset), expected) << "above " << offset;
        EXPECT_EQ(lines.At(130, 139 + offset), expected) << "below " << offset;
        EXPECT_EQ(lines.At(100 - offset, 120), expected) << "left " << offset;
        EXPECT_EQ(lines.At(159 + offset, 120), expected) << "right " << offset;
    }

    // Styles 1 to 4 along the top side, which starts at the grown corner.
    const std::map<int, std::string> patterns = {
        {1, "-x"}, {2, "--x"}, {3, "----xxx"}, {4, "---xx---xxx"}};
    for (const auto& [style, pattern] : patterns) {
        SCOPED_TRACE(style);
        QJsonObject dotted = cell(100, 100, 60, 40);
        dotted["BorderVisible"] = true;
        dotted["BorderColor"] = double(opaqueRed);
        dotted["BorderWidth"] = 1 | (style << 8);
        const Rendered picture(canvas({dotted}));
        ASSERT_TRUE(picture.ok);
        std::vector<Point> side;
        for (int i = 0; i < 40; ++i)
            side.push_back({99 + i, 99});
        const auto pixels = picture.Pixels(side);
        for (int i = 0; i < 40; ++i) {
            const bool set = pattern[static_cast<size_t>(i) % pattern.size()] == 'x';
            EXPECT_EQ(pixels.at(side[i]), set ? rgb(opaqueRed) : rgb(0xFFFFFFFFu)) << "pixel " << i;
        }
        // The left side restarts the pattern at its top.
        EXPECT_EQ(picture.At(99, 99 + static_cast<int>(pattern.find('x'))), rgb(opaqueRed));
    }

    // Style 12 draws nothing.
    QJsonObject none = cell(100, 100, 60, 40);
    none["BorderVisible"] = true;
    none["BorderColor"] = double(opaqueRed);
    none["BorderWidth"] = 3 | (12 << 8);
    const Rendered nothing(canvas({none}));
    ASSERT_TRUE(nothing.ok);
    for (int offset = 1; offset <= 4; ++offset)
        EXPECT_EQ(nothing.At(130, 100 - offset), rgb(0xFFFFFFFFu));
}

TEST(MindmapPainting, BlackShadowsStayVisible)
{
    for (const double color : {0.0, double(0xFF000000u), double(grey)}) {
        SCOPED_TRACE(color);
        QJsonObject shadowed = cell(100, 100, 60, 40);
        shadowed["ShadowVisible"] = true;
        shadowed["ShadowColor"] = color;
        shadowed["ShadowIntensity"] = 255;
        shadowed["ShadowBlur"] = 2;
        const Rendered picture(canvas({shadowed}));
        ASSERT_TRUE(picture.ok);
        // Inside the shadow, right of and below the cell.
        const Rgb inside = picture.At(170, 135);
        const int expected = color == double(grey) ? 128 : 1;
        for (const int channel : inside)
            EXPECT_NEAR(channel, expected, 2);
        EXPECT_EQ(picture.At(190, 135), rgb(0xFFFFFFFFu));
        EXPECT_EQ(picture.At(130, 120), rgb(opaqueBlue));
    }
}

TEST(MindmapPainting, ADraggedCellIsAnOutline)
{
    QJsonObject moving = cell(100, 100, 60, 40);
    moving["Moving"] = true;
    moving["TitleVisible"] = true;
    moving["TitleBackground"] = double(opaqueRed);
    moving["ShadowVisible"] = true;
    const Rendered outline(canvas({moving}));
    ASSERT_TRUE(outline.ok);
    for (const auto& [x, y] : {Point{100, 100}, Point{159, 100}, Point{100, 139}, Point{159, 139}, Point{130, 100}})
        EXPECT_EQ(outline.At(x, y), rgb(0xFF000000u)) << x << "," << y;
    for (const auto& [x, y] : {Point{101, 101}, Point{130, 110}, Point{130, 130}, Point{170, 150}})
        EXPECT_EQ(outline.At(x, y), rgb(0xFFFFFFFFu)) << x << "," << y;

    QJsonObject full = canvas({moving});
    full["FullDragPaint"] = true;
    const Rendered whole(full);
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.At(130, 110), rgb(opaqueRed));
}

TEST(MindmapPainting, BackPicturePlacements)
{
    // A body of 100 x 60 at (40, 40) for each style, a 10 x 6 red picture.
    const QJsonObject picture{{"Width", 10}, {"Height", 6}, {"Color", double(opaqueRed)}};
    struct Case {
        int style;
        std::vector<Point> redPoints;  // body-relative
        std::vector<Point> bluePoints;
    };
    const std::vector<Case> cases = {
        {0, {{3, 3}, {12, 8}}, {{2, 3}, {13, 3}, {3, 9}}},
        {1, {{87, 3}, {96, 8}}, {{86, 3}, {97, 3}}},
        {2, {{45, 3}, {54, 8}}, {{44, 3}, {55, 3}}},
        {3, {{45, 51}, {54, 56}}, {{45, 50}, {45, 57}}},
        {4, {{0, 0}, {99, 59}, {55, 33}}, {}},
        {5, {{45, 27}, {54, 32}}, {{44, 27}, {45, 26}, {55, 32}}},
        {6, {{0, 0}, {99, 59}, {50, 30}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        QJsonObject body = cell(40, 40, 100, 60);
        body["ShowBackImage"] = true;
        body["BackImageStyle"] = c.style;
        body["BackImage"] = picture;
        const Rendered rendered(canvas({body}));
        ASSERT_TRUE(rendered.ok);
        for (const auto& [x, y] : c.redPoints)
            EXPECT_EQ(rendered.At(40 + x, 40 + y), rgb(opaqueRed)) << x << "," << y;
        for (const auto& [x, y] : c.bluePoints)
            EXPECT_EQ(rendered.At(40 + x, 40 + y), rgb(opaqueBlue)) << x << "," << y;
    }
}

TEST(MindmapPainting, SelectionFrameAndWideCells)
{
    QJsonObject a = cell(100, 100, 60, 40);
    a["Selected"] = true;
    QJsonObject b = cell(200, 150, 40, 40);
    b["Selected"] = true;
    const Rendered selected(canvas({a, b}));
    ASSERT_TRUE(selected.ok);
    // The frame round (100, 100) - (240, 190) at 5 and 6 pixels out.
    const Rgb frame = selected.At(95, 140);
    EXPECT_NE(frame, rgb(0xFFFFFFFFu));
    EXPECT_EQ(selected.At(94, 140), frame);
    EXPECT_EQ(selected.At(93, 140), rgb(0xFFFFFFFFu));
    EXPECT_EQ(selected.At(96, 140), rgb(0xFFFFFFFFu));
    EXPECT_EQ(selected.At(245, 140), frame);
    EXPECT_EQ(selected.At(170, 94), frame);
    EXPECT_EQ(selected.At(170, 195), frame);

    // A cell wider than the view crossing it, and one covering all of it.
    const Rendered wide(canvas({cell(-100, 50, 700, 40)}));
    ASSERT_TRUE(wide.ok);
    EXPECT_EQ(wide.At(200, 70), rgb(opaqueBlue));
    const Rendered covering(canvas({cell(-10, -10, 500, 400)}));
    ASSERT_TRUE(covering.ok);
    EXPECT_EQ(covering.At(200, 150), rgb(opaqueBlue));
    // Scrolled: view coordinates are canvas coordinates less the positions.
    const Rendered scrolled(canvas({cell(500, 400, 40, 40)}), {"--scroll", "450", "380"});
    ASSERT_TRUE(scrolled.ok);
    EXPECT_EQ(scrolled.At(60, 30), rgb(opaqueBlue));
}

// Two cells side by side at (50, 100) and (250, y2), 80 x 60, joined by one
// connector of Type drawn in red with an 8/4 to-arrow.
QJsonObject connected(int type, int y2, int toHead = 1)
{
    QJsonObject from = cell(50, 100, 80, 60);
    from["InternalId"] = 1;
    from["BodyBackground"] = double(0xFFFFFFFFu);
    QJsonObject to = cell(250, y2, 80, 60);
    to["InternalId"] = 2;
    to["BodyBackground"] = double(0xFFFFFFFFu);
    from["Connectors"] = QJsonArray{QJsonObject{{"LinkToId", 2},
                                                {"ConnectorType", type},
                                                {"LineColor", double(opaqueRed)},
                                                {"ToArrowHeadType", toHead},
                                                {"ToArrowHeadSize", 8},
                                                {"ToArrowHeadTailSize", 4},
                                                {"FromArrowHeadSize", 4}}};
    return canvas({from, to});
}

bool reddish(const Rgb& c)
{
    return c[0] > 150 && c[1] < 150 && c[2] < 150;
}

TEST(MindmapPainting, ConnectorsOfEveryType)
{
    for (const int type : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(type);
        const Rendered picture(connected(type, 100));
        ASSERT_TRUE(picture.ok);
        // The to-arrow's tip touches the to cell's left edge at x 250.
        EXPECT_TRUE(reddish(picture.At(249, 130)));
        EXPECT_TRUE(reddish(picture.At(244, 130)));
        // The from end: 4 + 0 out from the right edge of the from cell.
        const Rgb middle = picture.At(190, 130);
        if (type == 1)
            EXPECT_EQ(middle, rgb(0xFFFFFFFFu));
        else
            EXPECT_TRUE(reddish(middle));
    }
    // The straight line's pixels, the Dart's inside.
    const Rendered line(connected(0, 100));
    for (int x = 135; x < 238; x += 7)
        EXPECT_EQ(line.At(x, 130), rgb(opaqueRed)) << x;
    EXPECT_EQ(line.At(190, 129), rgb(0xFFFFFFFFu));
    const Rendered dart(connected(4, 100));
    EXPECT_TRUE(reddish(dart.At(150, 130)));
    EXPECT_TRUE(reddish(dart.At(140, 125)));

    // Cells at different heights: the curve passes its middle, the rounded
    // line keeps away from its corner.
    const Rendered curve(connected(2, 200));
    // From (134, 130) to (238, 230): the middle is at (186, 180).
    bool near = false;
    for (int dy = -1; dy <= 1; ++dy)
        near = near || reddish(curve.At(186, 180 + dy));
    EXPECT_TRUE(near);
    const Rendered rounded(connected(5, 200));
    // Corner at (186, 130); radius min(50, 52, 50) = 50.
    EXPECT_EQ(rounded.At(186, 130), rgb(0xFFFFFFFFu));
    EXPECT_TRUE(reddish(rounded.At(140, 130)));
    EXPECT_TRUE(reddish(rounded.At(186, 180)));
}

TEST(MindmapPainting, FocusedAndHotConnectorMarks)
{
    for (const auto& [key, color] :
         {std::pair<const char*, std::uint32_t>{"FocusedConnector", 0xFF7F7F7Fu}, {"HotConnector", 0xFF007F00u}}) {
        SCOPED_TRACE(key);
        QJsonObject map = connected(0, 100, 0);
        map[key] = QJsonArray{0, 0};
        const Rendered picture(map);
        ASSERT_TRUE(picture.ok);
        // Along the rows 3 above and below the line from x 134: white,
        // white, colour, repeated.
        for (const int y : {127, 133}) {
            std::vector<Point> row;
            for (int i = 0; i < 30; ++i)
                row.push_back({134 + i, y});
            const auto pixels = picture.Pixels(row);
            for (int i = 0; i < 30; ++i)
                EXPECT_EQ(pixels.at(row[i]), i % 3 == 2 ? rgb(color) : rgb(0xFFFFFFFFu)) << y << " " << i;
        }
    }
    // Both: the hot mark wins.
    QJsonObject both = connected(0, 100, 0);
    both["FocusedConnector"] = QJsonArray{0, 0};
    both["HotConnector"] = QJsonArray{0, 0};
    const Rendered picture(both);
    EXPECT_EQ(picture.At(136, 127), rgb(0xFF007F00u));
}

}  // namespace

namespace {

// A 60 x 40 cell at (100, 100) on white with a grey (128) border of Lines
// lines in Style, no gap, and a blue body.
Rendered bordered(int style, int lines)
{
    QJsonObject framed = cell(100, 100, 60, 40);
    framed["BorderVisible"] = true;
    framed["BorderColor"] = double(grey);
    framed["BorderWidth"] = lines | (style << 8);
    return Rendered(canvas({framed}));
}

bool greyish(const Rgb& c)
{
    return c[0] == c[1] && c[1] == c[2] && c[0] > 90 && c[0] < 170;
}

}  // namespace

TEST(MindmapPainting, ThreeDimensionalBorders)
{
    // Style 5 shades the left and top edges 30 darker and the right and
    // bottom ones 30 lighter; style 6 the other way round. Each line lies
    // one pixel further out.
    for (const int style : {5, 6}) {
        SCOPED_TRACE(style);
        const Rendered picture = bordered(style, 2);
        ASSERT_TRUE(picture.ok);
        const Rgb dark{98, 98, 98}, light{158, 158, 158};
        const Rgb first = style == 5 ? dark : light, second = style == 5 ? light : dark;
        for (const int line : {1, 2}) {
            EXPECT_EQ(picture.At(130, 100 - line), first) << "top " << line;
            EXPECT_EQ(picture.At(100 - line, 120), first) << "left " << line;
            EXPECT_EQ(picture.At(130, 139 + line), second) << "bottom " << line;
            EXPECT_EQ(picture.At(159 + line, 120), second) << "right " << line;
        }
        EXPECT_EQ(picture.At(130, 97), rgb(0xFFFFFFFFu));
        EXPECT_EQ(picture.At(162, 120), rgb(0xFFFFFFFFu));
        EXPECT_EQ(picture.At(130, 120), rgb(opaqueBlue));
    }
}

TEST(MindmapPainting, ShapedBorders)
{
    // One line of each shape about the cell's centre (130, 120): pixels on
    // the outline, inside it but outside the cell (the body colour), and
    // outside it.
    struct Case {
        int style;
        std::vector<Point> outline, body, clear;
    };
    const std::vector<Case> cases = {
        // A circle round the cell shrunk by one, (101, 101)-(159, 139), of
        // radius round(hypot(58, 38) / 2) = 35, filled as the last line.
        {7, {{130, 85}, {95, 120}, {165, 120}, {130, 155}}, {{130, 90}, {162, 110}}, {{130, 82}, {90, 120}}},
        // Triangle and diamond markers of size half the diagonal of the cell
        // grown by one, round(hypot(62, 42) / 2) = 37, filled as the first
        // line: corners (93, 138), (130, 83), (167, 138) ...
        {8, {{130, 83}, {95, 138}, {165, 138}}, {{130, 90}}, {{130, 80}, {95, 141}, {100, 95}}},
        // ... and (130, 83), (167, 120), (130, 157), (93, 120).
        {11, {{130, 83}, {167, 120}, {130, 157}, {93, 120}}, {{130, 90}, {164, 120}},
         {{130, 80}, {101, 97}, {170, 120}}},
        // An ellipse in the cell grown by one: the cell's corners stick out
        // of it and the frame's corners stay clear.
        {10, {{130, 99}, {99, 120}, {160, 120}, {130, 140}}, {{100, 100}}, {{99, 99}, {160, 140}, {130, 97}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Rendered picture = bordered(c.style, 1);
        ASSERT_TRUE(picture.ok);
        for (const auto& [x, y] : c.outline)
            EXPECT_TRUE(greyish(picture.At(x, y))) << x << "," << y;
        for (const auto& [x, y] : c.body)
            EXPECT_EQ(picture.At(x, y), rgb(opaqueBlue)) << x << "," << y;
        for (const auto& [x, y] : c.clear)
            EXPECT_EQ(picture.At(x, y), rgb(0xFFFFFFFFu)) << x << "," << y;
    }
    // Style 9: rounded frames, one pixel further out per line, with corner
    // radius 2 per line number; the outer corner stays clear.
    const Rendered rounded = bordered(9, 3);
    ASSERT_TRUE(rounded.ok);
    for (const int line : {1, 2, 3}) {
        EXPECT_TRUE(greyish(rounded.At(130, 100 - line))) << "top " << line;
        EXPECT_TRUE(greyish(rounded.At(100 - line, 120))) << "left " << line;
        EXPECT_TRUE(greyish(rounded.At(130, 139 + line))) << "bottom " << line;
        EXPECT_TRUE(greyish(rounded.At(159 + line, 120))) << "right " << line;
    }
    EXPECT_EQ(rounded.At(97, 97), rgb(0xFFFFFFFFu));
    EXPECT_EQ(rounded.At(162, 142), rgb(0xFFFFFFFFu));
    EXPECT_EQ(rounded.At(130, 96), rgb(0xFFFFFFFFu));
}

TEST(MindmapPainting, CircleAndSquareHeads)
{
    // With a from head of size 8 the ends lie at (138, 130) and (238, 130);
    // a head of size 8 has half size 4. Circle (2) and square (3) heads at
    // either end.
    for (const auto& [fromHead, toHead] : {std::pair{2, 3}, std::pair{3, 2}}) {
        SCOPED_TRACE(fromHead);
        QJsonObject map = connected(0, 100, toHead);
        QJsonArray cells = map["Cells"].toArray();
        QJsonObject from = cells[0].toObject();
        QJsonArray connectors = from["Connectors"].toArray();
        QJsonObject connector = connectors[0].toObject();
        connector["FromArrowHeadType"] = fromHead;
        connector["FromArrowHeadSize"] = 8;
        connectors[0] = connector;
        from["Connectors"] = connectors;
        cells[0] = from;
        map["Cells"] = cells;
        const Rendered picture(map);
        ASSERT_TRUE(picture.ok);
        for (const auto& [head, x] : {std::pair{fromHead, 138}, std::pair{toHead, 238}}) {
            SCOPED_TRACE(x);
            for (const auto& [dx, dy] : {Point{0, -4}, Point{0, 4}, Point{-4, 0}, Point{4, 0}, Point{0, 0}})
                EXPECT_EQ(picture.At(x + dx, 130 + dy), rgb(opaqueRed)) << dx << "," << dy;
            // The corners of the 9 x 9 square; a circle leaves them clear.
            for (const auto& [dx, dy] : {Point{-4, -4}, Point{4, -4}, Point{-4, 4}, Point{4, 4}}) {
                const Rgb corner = picture.At(x + dx, 130 + dy);
                if (head == 3)
                    EXPECT_EQ(corner, rgb(opaqueRed)) << dx << "," << dy;
                else
                    EXPECT_EQ(corner, rgb(0xFFFFFFFFu)) << dx << "," << dy;
            }
            EXPECT_EQ(picture.At(x, 125), rgb(0xFFFFFFFFu));
            EXPECT_EQ(picture.At(x, 135), rgb(0xFFFFFFFFu));
        }
    }
}

TEST(MindmapPainting, ConnectorPreview)
{
    // Two unconnected cells; while connecting from the focused cell to the
    // hot one the default connector (a red straight line) is drawn between
    // them, from (134, 130) to (238, 130). The focused cell's selection
    // frame lies 5 and 6 pixels out, so the row is read from x 142.
    struct Case {
        bool connecting;
        bool hot;
        bool drawn;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(std::to_string(c.connecting) + " " + std::to_string(c.hot));
        QJsonObject map = connected(0, 100, 0);
        QJsonArray cells = map["Cells"].toArray();
        QJsonObject from = cells[0].toObject();
        from.remove("Connectors");
        cells[0] = from;
        map["Cells"] = cells;
        map["DefConnector_ConnectorType"] = 0;
        map["DefConnector_LineColor"] = double(opaqueRed);
        map["DefConnector_ToArrowHeadType"] = 0;
        map["DefConnector_FromArrowHeadType"] = 0;
        map["Connecting"] = c.connecting;
        map["FocusedCell"] = 0;
        if (c.hot)
            map["HotCell"] = 1;
        const Rendered picture(map);
        ASSERT_TRUE(picture.ok);
        std::vector<Point> row;
        for (int x = 142; x < 238; x += 6)
            row.push_back({x, 130});
        const auto pixels = picture.Pixels(row);
        for (const Point& p : row)
            EXPECT_EQ(pixels.at(p), c.drawn ? rgb(opaqueRed) : rgb(0xFFFFFFFFu)) << p.first;
        EXPECT_EQ(picture.At(190, 128), rgb(0xFFFFFFFFu));
    }
}

TEST(MindmapPainting, ShapedBordersOfSeveralLines)
{
    // Three lines of each shape; a column above the centre (130, y) from y
    // = from, and a row to its right (x, 120) from x = 158 (159 for the
    // ellipses). 'g' the grey outline or fill, 'b' the blue body, 'w' the
    // white canvas.
    struct Case {
        int style;
        int from;  // first y of the column above, first x of the row
        std::string up, right;
    };
    const std::vector<Case> cases = {
        // Circles of radius 35, 33 and 32 (the rectangle shrinks by one each
        // time): the first two filled in the border colour, the last in the
        // body colour with its outline.
        {7, 84, "wggggbb", "bbbbggggwww"},
        // Triangles of size 37, 39 and 40 (grown by one each time): apexes
        // at y 83, 81 and 80; only the first is filled.
        {8, 79, "wggwgbb", ""},
        // Ellipses in the cell grown by 1, 2 and 3: three adjacent outlines.
        {10, 95, "wwgggb", "bgggwwwwwww"},
        // Diamonds of size 37, 39 and 40: vertices at x 167, 169 and 170.
        {11, 79, "wggwgbb", "bbbbbbbbbgwggw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        const Rendered picture = bordered(c.style, 3);
        ASSERT_TRUE(picture.ok);
        auto kind = [](const Rgb& p) { return p == rgb(opaqueBlue) ? 'b' : p == rgb(0xFFFFFFFFu) ? 'w' : greyish(p) ? 'g' : '?'; };
        std::vector<Point> column, row;
        for (std::size_t i = 0; i < c.up.size(); ++i)
            column.push_back({130, c.from + static_cast<int>(i)});
        const int rowStart = c.style == 10 ? 159 : 158;
        for (std::size_t i = 0; i < c.right.size(); ++i)
            row.push_back({rowStart + static_cast<int>(i), 120});
        std::vector<Point> all = column;
        all.insert(all.end(), row.begin(), row.end());
        const auto pixels = picture.Pixels(all);
        std::string up, right;
        for (const Point& p : column) up += kind(pixels.at(p));
        for (const Point& p : row) right += kind(pixels.at(p));
        EXPECT_EQ(up, c.up);
        EXPECT_EQ(right, c.right);
    }
}

namespace {

QJsonObject square(int width, int height, std::uint32_t color)
{
    return QJsonObject{{"Width", width}, {"Height", height}, {"Color", double(color)}};
}

// A 120 x 80 cell at (100, 100) with a yellow title bar 20 pixels high and
// a white body, on white; image lists from the probe.
QJsonObject titled(int imageIndex, int iconIndex)
{
    QJsonObject c = cell(100, 100, 120, 80);
    c["TitleVisible"] = true;
    c["TitleBackground"] = double(0xFFFFFF00u);
    c["BodyBackground"] = double(0xFFFFFFFFu);
    c["ImageIndex"] = imageIndex;
    c["IconImageIndex"] = iconIndex;
    QJsonObject map = canvas({c});
    map["CellImages"] = QJsonArray{square(16, 16, opaqueRed), square(16, 16, 0x80FF0000u), square(30, 30, opaqueRed)};
    map["FlagImages"] = QJsonArray{square(10, 10, opaqueBlue), square(10, 10, green)};
    return map;
}

}  // namespace

TEST(MindmapPainting, TitleBarImagesFromTheImageLists)
{
    const Rgb yellow = rgb(0xFFFFFF00u);
    // The cell image at x 102, centred in the title ((20 - 16) / 2 = 2 below
    // its top); the flag icon 3 pixels after it, centred ((20 - 10) / 2).
    const Rendered both(titled(0, 1));
    ASSERT_TRUE(both.ok);
    EXPECT_EQ(both.At(101, 110), yellow);
    EXPECT_EQ(both.At(102, 102), rgb(opaqueRed));
    EXPECT_EQ(both.At(117, 117), rgb(opaqueRed));
    EXPECT_EQ(both.At(110, 101), yellow);
    EXPECT_EQ(both.At(118, 110), yellow);
    EXPECT_EQ(both.At(120, 110), yellow);
    EXPECT_EQ(both.At(121, 105), rgb(green));
    EXPECT_EQ(both.At(130, 114), rgb(green));
    EXPECT_EQ(both.At(131, 110), yellow);
    EXPECT_EQ(both.At(125, 104), yellow);

    // An image index outside the list draws nothing and keeps x0: the flag
    // icon moves to x 102.
    const Rendered iconOnly(titled(7, 0));
    ASSERT_TRUE(iconOnly.ok);
    EXPECT_EQ(iconOnly.At(102, 105), rgb(opaqueBlue));
    EXPECT_EQ(iconOnly.At(111, 114), rgb(opaqueBlue));
    EXPECT_EQ(iconOnly.At(112, 110), yellow);

    // A half-transparent picture is blended over the title with its own alpha.
    const Rendered blended(titled(1, -1));
    ASSERT_TRUE(blended.ok);
    const Rgb mixed = blended.At(110, 110);
    EXPECT_EQ(mixed[0], 255);
    EXPECT_NEAR(mixed[1], 127, 1);
    EXPECT_EQ(mixed[2], 0);
    EXPECT_EQ(blended.At(121, 105), yellow);  // no icon (index -1)

    // A picture taller than the title ends 1 pixel above the title's bottom.
    const Rendered tall(titled(2, -1));
    ASSERT_TRUE(tall.ok);
    EXPECT_EQ(tall.At(110, 89), rgb(opaqueRed));
    EXPECT_EQ(tall.At(110, 118), rgb(opaqueRed));
    EXPECT_EQ(tall.At(110, 88), rgb(0xFFFFFFFFu));
    EXPECT_EQ(tall.At(110, 119), yellow);
}

TEST(MindmapPainting, ConnectHandleOfTheHotCell)
{
    // Image 48 of the small images at (title right - 18, title top + 2).
    QJsonArray small;
    for (int i = 0; i < 48; ++i)
        small.append(square(16, 16, 0xFF000000u));
    small.append(square(16, 16, 0xFFFF00FFu));
    const struct {
        bool show, hot, connecting, readOnly;
        int count;
        bool drawn;
    } cases[] = {
        {true, true, false, false, 49, true},   {false, true, false, false, 49, false},
        {true, false, false, false, 49, false}, {true, true, true, false, 49, false},
        {true, true, false, true, 49, false},   {true, true, false, false, 48, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.show) + std::to_string(c.hot) + std::to_string(c.connecting) +
                     std::to_string(c.readOnly) + " " + std::to_string(c.count));
        QJsonObject map = titled(-1, -1);
        QJsonArray list = small;
        while (list.size() > c.count) list.removeLast();
        map["SmallImages"] = list;
        map["ShowConnectHandle"] = c.show;
        map["Connecting"] = c.connecting;
        map["ReadOnly"] = c.readOnly;
        if (c.hot) map["HotCell"] = 0;
        const Rendered picture(map);
        ASSERT_TRUE(picture.ok);
        const Rgb handle = c.drawn ? Rgb{255, 0, 255} : rgb(0xFFFFFF00u);
        EXPECT_EQ(picture.At(202, 102), handle);
        EXPECT_EQ(picture.At(217, 117), handle);
        EXPECT_EQ(picture.At(201, 110), rgb(0xFFFFFF00u));
        EXPECT_EQ(picture.At(218, 110), rgb(0xFFFFFF00u));
    }
}

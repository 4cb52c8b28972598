/*
 * Pins connector geometry down to exact pixels, mostly with tables of inputs and expected points.
 * The anchor and end point tests place cells of known size in a TMindscapeModel;
 * UpdateConnectorPoints then writes its choice into the connector, but only while
 * ConnectorPointsValid is unset. The shape, head and distance tests need no model, since they work
 * on plain points or a filled-in connector. The last test writes a JSON map, runs the probe
 * program on it and compares the printed text.
 */
#include "connector_geometry.h"
#include "mindscape_model.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

TmmObjectBase* Cell(TMindscapeModel& m, int left, int top, int width = 100, int height = 60)
{
    TmmObjectBase* c = m.AddNoteBlock(left, top);
    c->Width = width;
    c->Height = height;
    return c;
}

TEST(ConnectorGeometry, AnchorCandidates)
{
    TMindscapeModel m;
    // Odd sizes show the rounding: the middle is 10 + 101 / 2 = 60 and 20 + 61 / 2 = 50, fractions
    // cut off, while the far edges are 10 + 101 and 20 + 61.
    TmmObjectBase* c = Cell(m, 10, 20, 101, 61);
    const auto zero = AnchorCandidates(*c, 0);  // on the edges
    EXPECT_EQ(zero[sdTop], (TmmPoint{60, 20}));
    EXPECT_EQ(zero[sdBottom], (TmmPoint{60, 81}));
    EXPECT_EQ(zero[sdLeft], (TmmPoint{10, 50}));
    EXPECT_EQ(zero[sdRight], (TmmPoint{111, 50}));
    const auto out = AnchorCandidates(*c, 7);
    EXPECT_EQ(out[sdTop], (TmmPoint{60, 13}));
    EXPECT_EQ(out[sdBottom], (TmmPoint{60, 88}));
    EXPECT_EQ(out[sdLeft], (TmmPoint{3, 50}));
    EXPECT_EQ(out[sdRight], (TmmPoint{118, 50}));
}

// In the static row only the from end is held, at the middle of the top edge; the to end still
// gets the left side from the search.
TEST(ConnectorGeometry, SideChoice)
{
    struct Row {
        const char* what;
        int bx, by;           // to cell position (from cell at 0, 0)
        int height;           // of both cells, 100 wide
        bool staticFrom;
        int iFrom;
        int from, to;
        TmmPoint fromPos, toPos;
    } rows[] = {
        {"side by side", 200, 0, 60, false, 0, sdRight, sdLeft, {100, 30}, {200, 30}},
        {"below", 0, 200, 60, false, 0, sdBottom, sdTop, {50, 60}, {50, 200}},
        // Bottom/left and right/top of a diagonal neighbour are equally short.
        {"tie", 150, 150, 100, false, 0, sdBottom, sdLeft, {50, 100}, {150, 200}},
        {"static top", 200, 0, 60, true, sdTop, sdTop, sdLeft, {50, 0}, {200, 30}},
    };
    for (const Row& r : rows) {
        TMindscapeModel m;
        TmmObjectBase* a = Cell(m, 0, 0, 100, r.height);
        TmmObjectBase* b = Cell(m, r.bx, r.by, 100, r.height);
        TmmConnector* c = a->AddConnector(b->InternalId);
        c->StaticFromPos = r.staticFrom;
        c->iFromPos = r.iFrom;
        UpdateConnectorPoints(m);
        EXPECT_EQ(c->iFromPos, r.from) << r.what;
        EXPECT_EQ(c->iToPos, r.to) << r.what;
        EXPECT_EQ(c->FromPos, r.fromPos) << r.what;
        EXPECT_EQ(c->ToPos, r.toPos) << r.what;
        EXPECT_TRUE(m.ConnectorPointsValid);
    }
}

TEST(ConnectorGeometry, TieGoesToTheEarlierPair)
{
    // Check the "tie" row: the bottom/left and right/top pairs are equally short.
    TMindscapeModel m;
    TmmObjectBase* a = Cell(m, 0, 0, 100, 100);
    TmmObjectBase* b = Cell(m, 150, 150, 100, 100);
    const auto f = AnchorCandidates(*a, 0), t = AnchorCandidates(*b, 0);
    // Rounded because the choice compares rounded distances: both pairs span 100 by 100, so 141.4
    // becomes 141 for either and neither is strictly shorter.
    auto dist = [](TmmPoint p, TmmPoint q) { return std::llround(std::hypot(p.X - q.X, p.Y - q.Y)); };
    EXPECT_EQ(dist(f[sdBottom], t[sdLeft]), dist(f[sdRight], t[sdTop]));
    // No pair beats bottom/left, so search order alone decides: from side 1 is tried before from
    // side 3.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_GE(dist(f[i], t[j]), dist(f[sdBottom], t[sdLeft]));
}

TEST(ConnectorGeometry, CachedPointsAndStaticSides)
{
    TMindscapeModel m;
    TmmObjectBase* a = Cell(m, 0, 0);
    TmmObjectBase* b = Cell(m, 200, 0);
    TmmConnector* c = a->AddConnector(b->InternalId);
    // End points keep head size plus stem length from the cell: 100 + 4 + 3 = 107 and 200 - 6 - 2
    // = 192.
    c->FromArrowHeadSize = 4;
    c->FromArrowHeadTailSize = 3;
    c->ToArrowHeadSize = 6;
    c->ToArrowHeadTailSize = 2;
    UpdateConnectorPoints(m);
    EXPECT_EQ(c->FromPos, (TmmPoint{107, 30}));
    EXPECT_EQ(c->ToPos, (TmmPoint{192, 30}));
    // Plain field writes leave ConnectorPointsValid set, so the next update keeps the old sides.
    b->Left = 0;
    b->Top = 300;
    UpdateConnectorPoints(m);  // still valid: cached
    EXPECT_EQ(c->iToPos, sdLeft);
    m.ArrangeCells();
    // ArrangeCells drops the cached points but also moves the cells, so known positions are put
    // back before the update.
    a->Left = 0, a->Top = 0, b->Left = 0, b->Top = 300;
    UpdateConnectorPoints(m);
    EXPECT_EQ(c->iFromPos, sdBottom);
    EXPECT_EQ(c->iToPos, sdTop);
    // A static side outside 0-3 keeps the stored point.
    c->StaticToPos = true;
    c->iToPos = 9;
    c->ToPos = {1, 2};
    // Changing the connector's fields does not drop the cache either; without this line the update
    // would skip side 9 altogether.
    m.ConnectorPointsValid = false;
    UpdateConnectorPoints(m);
    EXPECT_EQ(c->ToPos, (TmmPoint{1, 2}));
    EXPECT_EQ(c->iToPos, 9);
    m.Clear();
    EXPECT_FALSE(m.ConnectorPointsValid);
}

// The valid flag is set by hand to show that the preview ignores it. The canvas defaults hold the
// from end at the bottom, while the to side comes from the search.
TEST(ConnectorGeometry, PreviewIsAlwaysChosenAfresh)
{
    TMindscapeModel m;
    m.DefConnector_ConnectorType = 4;
    m.DefConnector_StaticFromPos = true;
    m.DefConnector_iFromPos = sdBottom;
    TmmObjectBase* a = Cell(m, 0, 0);
    TmmObjectBase* b = Cell(m, 200, 0);
    m.ConnectorPointsValid = true;
    const TmmConnector p = PreviewConnector(m, *a, *b);
    EXPECT_EQ(p.LinkToId, 0);
    EXPECT_EQ(p.ConnectorType, 4);
    EXPECT_EQ(p.iFromPos, sdBottom);
    EXPECT_EQ(p.FromPos, (TmmPoint{50, 60}));
    EXPECT_EQ(p.iToPos, sdLeft);
}

// Between facing sides both inner points sit half way, cut to whole pixels: from x 100 to 201 that
// is 100 + 101 / 2 = 150. Between a vertical and a horizontal side, the first inner point falls on
// P and the second on the corner where the two directions meet, (50, 130) for bottom to left.
TEST(ConnectorGeometry, Curves)
{
    struct Row {
        TmmPoint p;
        int d;
        TmmPoint q;
        int e;
        std::array<TmmPoint, 4> points;
    } rows[] = {
        {{100, 30}, sdRight, {200, 30}, sdLeft, {{{100, 30}, {150, 30}, {150, 30}, {200, 30}}}},  // straight
        {{100, 30}, sdRight, {201, 70}, sdLeft, {{{100, 30}, {150, 30}, {150, 70}, {201, 70}}}},
        {{50, 60}, sdBottom, {80, 161}, sdTop, {{{50, 60}, {50, 110}, {80, 110}, {80, 161}}}},
        {{50, 60}, sdBottom, {200, 130}, sdLeft, {{{50, 60}, {50, 60}, {50, 130}, {200, 130}}}},
        {{100, 30}, sdRight, {250, 200}, sdTop, {{{100, 30}, {100, 30}, {250, 30}, {250, 200}}}},
    };
    for (const Row& r : rows) EXPECT_EQ(CurvePoints(r.p, r.d, r.q, r.e), r.points) << r.p.X << "," << r.q.Y;
}

// For facing sides the radius is half the smaller of the horizontal and vertical distances, at
// most 50: 300 by 60 gives 30, 300 by 300 gives 50, and equal heights give 0.
TEST(ConnectorGeometry, RoundedRadius)
{
    struct Row {
        TmmPoint p;
        int d;
        TmmPoint q;
        int e;
        int radius;
        std::size_t corners;
    } rows[] = {
        {{100, 30}, sdRight, {120, 90}, sdLeft, 10, 4},   // 20 apart horizontally
        {{100, 30}, sdRight, {400, 90}, sdLeft, 30, 4},
        {{100, 30}, sdRight, {400, 330}, sdLeft, 50, 4},
        {{100, 30}, sdRight, {200, 30}, sdLeft, 0, 4},
        {{50, 60}, sdBottom, {90, 300}, sdTop, 20, 4},
        {{50, 60}, sdBottom, {200, 130}, sdLeft, 50, 3},
        {{100, 30}, sdRight, {250, 70}, sdTop, 20, 3},
    };
    for (const Row& r : rows) {
        const TmmRoundedPath path = RoundedPath(r.p, r.d, r.q, r.e);
        EXPECT_EQ(path.Radius, r.radius) << r.q.X;
        EXPECT_EQ(path.Points.size(), r.corners) << r.q.X;
    }
    // The single bend takes x from the start and y from the end, so the line leaves straight down
    // and enters the left side level.
    const TmmRoundedPath mixed = RoundedPath({50, 60}, sdBottom, {200, 130}, sdLeft);
    EXPECT_EQ(mixed.Points[1], (TmmPoint{50, 130}));
}

TEST(ConnectorGeometry, SwooshAndDart)
{
    // From a left/right side: no bulge, base from y1 - 2 s to y1 + 2 s.
    const auto side = SwooshPoints({100, 30}, sdRight, {200, 80}, sdLeft, 5);
    // With size 5 the base runs from 30 - 10 to 30 + 10. The fourth point is the tip: one cubic
    // goes out to it, the other comes back to the far end of the base.
    const std::array<TmmPoint, 7> sideExpected{
        {{100, 20}, {100, 30}, {200, 80}, {200, 80}, {200, 80}, {100, 40}, {100, 40}}};
    EXPECT_EQ(side, sideExpected);
    struct Row {
        // Shifts of the inner control points, 3 x 5 = 15: dy outward from the top or bottom edge,
        // ex outward from the left or right one. Both are 0 when the to side is top or bottom.
        int d, e, dy, ex;
    } rows[] = {{sdTop, sdLeft, -15, -15}, {sdTop, sdRight, -15, 15}, {sdBottom, sdLeft, 15, -15},
                {sdBottom, sdRight, 15, 15}, {sdBottom, sdTop, 0, 0}, {sdTop, sdTop, 0, 0}};
    for (const Row& r : rows) {
        const auto s = SwooshPoints({50, 60}, r.d, {200, 130}, r.e, 5);
        const std::array<TmmPoint, 7> expected{{{40, 60}, {50, 60 + r.dy}, {200 + r.ex, 130}, {200, 130},
                                                {200 + r.ex, 130}, {60, 60 + r.dy}, {60, 60}}};
        EXPECT_EQ(s, expected) << r.d << r.e;
    }
    // The base reaches twice the head size to either side of P, 50 - 6 to 50 + 6, along the edge
    // the line leaves; Q is the tip.
    EXPECT_EQ(DartTriangle({50, 60}, sdBottom, {9, 9}, 3), (std::array<TmmPoint, 3>{{{44, 60}, {9, 9}, {56, 60}}}));
    EXPECT_EQ(DartTriangle({100, 30}, sdRight, {9, 9}, 3), (std::array<TmmPoint, 3>{{{100, 24}, {9, 9}, {100, 36}}}));
}

TEST(ConnectorGeometry, Heads)
{
    // Size 7 (half 3), stem 4, at (100, 100).
    const TmmPoint p{100, 100};
    // Corner order counts in the comparison. A from head on the top side has its base at 100 - 4 =
    // 96 and its tip at 96 - 7 = 89, away from the cell; a to head on that side points toward the
    // cell, just like a from head on the bottom.
    struct Row {
        bool to;
        int side;
        std::array<TmmPoint, 3> triangle;
        TmmPoint stem;
    } rows[] = {
        {false, sdTop, {{{97, 96}, {100, 89}, {103, 96}}}, {100, 96}},
        {false, sdBottom, {{{103, 104}, {100, 111}, {97, 104}}}, {100, 104}},
        {false, sdLeft, {{{97, 97}, {97, 103}, {89, 100}}}, {96, 100}},
        {false, sdRight, {{{104, 97}, {104, 103}, {111, 100}}}, {104, 100}},
        {true, sdTop, {{{103, 104}, {100, 111}, {97, 104}}}, {100, 104}},
        {true, sdBottom, {{{97, 96}, {100, 89}, {103, 96}}}, {100, 96}},
        {true, sdLeft, {{{104, 97}, {104, 103}, {111, 100}}}, {104, 100}},
        {true, sdRight, {{{97, 97}, {97, 103}, {89, 100}}}, {96, 100}},
    };
    for (const Row& r : rows) {
        const TmmArrowHead h = r.to ? ToArrowHead(p, r.side, 7, 4) : FromArrowHead(p, r.side, 7, 4);
        EXPECT_EQ(h.Triangle, r.triangle) << r.to << r.side;
        EXPECT_EQ(h.StemFrom, p);
        EXPECT_EQ(h.StemTo, r.stem) << r.to << r.side;
    }
}

TEST(ConnectorGeometry, ShapesByType)
{
    TmmConnector c;
    c.FromPos = {100, 30};
    c.ToPos = {200, 30};
    c.iFromPos = sdRight;
    c.iToPos = sdLeft;
    c.FromArrowHeadType = 1;
    c.ToArrowHeadType = 3;
    c.FromArrowHeadSize = c.ToArrowHeadSize = 8;
    TmmConnectorShape s = ConnectorShape(c);
    EXPECT_EQ(s.Line.size(), 2u);
    EXPECT_TRUE(s.HasFromArrow);
    ASSERT_EQ(s.EndShapes.size(), 1u);
    EXPECT_EQ(s.EndShapes[0].Kind, 3);
    EXPECT_EQ(s.EndShapes[0].HalfSize, 4);
    EXPECT_FALSE(s.HasToArrow);
    c.ConnectorType = 2;  // the from arrow belongs to straight lines only
    c.ToArrowHeadType = 1;
    s = ConnectorShape(c);
    EXPECT_EQ(s.Line.size(), 4u);
    EXPECT_FALSE(s.HasFromArrow);
    EXPECT_TRUE(s.HasToArrow);
    // No line comes out for this type, but the from circle and the to arrow still do.
    c.ConnectorType = 1;  // heads only
    c.FromArrowHeadType = 2;
    s = ConnectorShape(c);
    EXPECT_TRUE(s.Line.empty());
    EXPECT_TRUE(s.Rounded.Points.empty());
    EXPECT_EQ(s.EndShapes.size(), 1u);
    EXPECT_TRUE(s.HasToArrow);
    c.ConnectorType = 5;
    EXPECT_EQ(ConnectorShape(c).Rounded.Points.size(), 4u);
}

TEST(ConnectorGeometry, Distance)
{
    TmmConnector c;
    c.FromPos = {0, 0};
    c.ToPos = {100, 0};
    // Beyond an end the distance is to the end point itself: (-30, 40) is 30 by 40 from (0, 0), so
    // 50.
    struct Row {
        int x, y;
        double distance;
    } rows[] = {{50, 0, 0}, {50, 10, 10}, {-30, 40, 50}, {130, -40, 50}, {100, 25, 25}};
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(DistanceToConnector(c, r.x, r.y), r.distance) << r.x;
    // With both ends on one spot there is no direction to project on; the distance to that spot
    // must come out.
    c.ToPos = {0, 0};
    EXPECT_DOUBLE_EQ(DistanceToConnector(c, 3, 4), 5);
}

QString Probe(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(MINDMAP_PROBE), args);
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST(MindmapProbe, Commands)
{
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("map.json"));
    // ASSERT_TRUE leaves the lambda alone, so the test goes on after a failed open. The file
    // closes as f goes out of scope, before the probe reads it.
    auto write = [&](const char* json) {
        QFile f(map);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    };
    // The link to id 5 has no cell and yields no output line. In the printed line, 3 2 are the
    // sides right and left.
    write(R"({"CanSizeBottom": true, "Cells": [
        {"InternalId": 1, "Left": 0, "Top": 0, "Width": 100, "Height": 60,
         "TitleFont": {"Name": "Tahoma", "Size": 9, "Color": 4278190080},
         "Connectors": [{"LinkToId": 2}, {"LinkToId": 5}]},
        {"InternalId": 2, "Left": 200, "Top": 0, "Width": 100, "Height": 60, "BorderColor": 4294901760}]})");
    EXPECT_EQ(Probe({QStringLiteral("geometry"), map}), QStringLiteral("connector 0 2 3 2 100,30 200,30\n"));
    write(R"({"Cells": [
        {"InternalId": 1, "Left": 0, "Top": 0, "Width": 100, "Height": 60,
         "Connectors": [{"LinkToId": 2, "StaticFromPos": true, "iFromPos": 0}]},
        {"InternalId": 2, "Left": 200, "Top": 0, "Width": 100, "Height": 60}]})");
    EXPECT_EQ(Probe({QStringLiteral("geometry"), map}), QStringLiteral("connector 0 2 0 2 50,0 200,30\n"));
    // Row 62 is below the second cell, which ends at 60, but within the 5 pixel strip under it:
    // region 8, the bottom sizing edge.
    EXPECT_EQ(Probe({QStringLiteral("hit"), map, QStringLiteral("250"), QStringLiteral("62")}),
              QStringLiteral("cell 1 8\ncell 0 0\n"));
    // The second cell goes under the first: 10 + 60 + 10 = 80.
    EXPECT_EQ(Probe({QStringLiteral("arrange"), map, QStringLiteral("200"), QStringLiteral("100")}),
              QStringLiteral("10 10\n10 80\n"));
}

}  // namespace

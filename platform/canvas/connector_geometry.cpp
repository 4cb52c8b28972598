// Connector geometry.
#include "connector_geometry.h"

#include "mindscape_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Computes where connectors attach to cells and the points from which they are drawn.
// ChooseEndPoints must run first, through UpdateConnectorPoints for the model or PreviewConnector
// for a temporary one; it stores each end's point and side number in the connector. ConnectorShape
// then reads those and calls the function for the connector's type. The index into these
// candidates is the side number later compared with the sd constants, so the order top, bottom,
// left, right must agree with them.
std::array<TmmPoint, 4> AnchorCandidates(const TmmObjectBase& c, int k)
{
    const int L = c.Left, T = c.Top, W = c.Width, H = c.Height;
    // k moves each point out from the middle of its side. A cell at 10, 20 of size 100 by 40 with
    // k = 5 gives (60,15), (60,65), (5,40) and (115,40).
    return {TmmPoint{L + W / 2, T - k}, TmmPoint{L + W / 2, T + H + k}, TmmPoint{L - k, T + H / 2},
            TmmPoint{L + W + k, T + H / 2}};
}

void ChooseEndPoints(const TmmObjectBase& From, const TmmObjectBase& To, TmmConnector& c)
{
    // The gap is the full length of head and tail, so an arrow head fits between the point and the
    // cell.
    const auto f = AnchorCandidates(From, c.FromArrowHeadSize + c.FromArrowHeadTailSize);
    const auto t = AnchorCandidates(To, c.ToArrowHeadSize + c.ToArrowHeadTailSize);
    int bestI = 0, bestJ = 0;
    long long best = -1;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double dx = f[i].X - t[j].X, dy = f[i].Y - t[j].Y;
            const auto d = std::llround(std::sqrt(dx * dx + dy * dy));
            // Distances are compared after rounding and only a strictly shorter one wins, so on a
            // tie the pair found first stays. The value -1 means that no pair has been measured
            // yet.
            if (best < 0 || d < best) {
                best = d;
                bestI = i;
                bestJ = j;
            }
        }
    // A static end keeps its side but its point still follows the cell; a side outside 0 to 3
    // leaves the point as it was. A free end takes its side from the best of all 16 pairs, even
    // when the other end is static.
    if (c.StaticFromPos) {
        if (c.iFromPos >= 0 && c.iFromPos <= 3) c.FromPos = f[c.iFromPos];
    } else {
        c.iFromPos = bestI;
        c.FromPos = f[bestI];
    }
    if (c.StaticToPos) {
        if (c.iToPos >= 0 && c.iToPos <= 3) c.ToPos = t[c.iToPos];
    } else {
        c.iToPos = bestJ;
        c.ToPos = t[bestJ];
    }
}

// The flag makes repeated calls cheap. Code that moves a cell or changes a link has to clear it,
// or the old points remain. A connector whose target is not found keeps its points.
void UpdateConnectorPoints(TMindscapeModel& canvas)
{
    if (canvas.ConnectorPointsValid) return;
    for (const auto& cell : canvas.Cells)
        for (const auto& c : cell->Connectors)
            if (const TmmObjectBase* to = canvas.FindCellByInternalId(c->LinkToId))
                ChooseEndPoints(*cell, *to, *c);
    canvas.ConnectorPointsValid = true;
}

TmmConnector PreviewConnector(const TMindscapeModel& m, const TmmObjectBase& From, const TmmObjectBase& To)
{
    TmmConnector c;
    // The style must be copied first, because its arrow sizes decide how far the end points stand
    // off the cells.
    m.CopyDefConnectorStyle(c);
    ChooseEndPoints(From, To, c);
    return c;
}

namespace {
bool Vertical(int side) { return side == sdTop || side == sdBottom; }
}  // namespace

std::array<TmmPoint, 4> CurvePoints(TmmPoint p, int d, TmmPoint q, int e)
{
    const int x1 = p.X, y1 = p.Y, x2 = q.X, y2 = q.Y;
    if (!Vertical(d) && !Vertical(e)) {
        // Both inner points share the middle x: from (0,0) to (100,40) they are (50,0) and
        // (50,40).
        const int xm = x1 - (x1 - x2) / 2;
        return {p, TmmPoint{xm, y1}, TmmPoint{xm, y2}, q};
    }
    if (Vertical(d) && Vertical(e)) {
        const int ym = y1 - (y1 - y2) / 2;
        return {p, TmmPoint{x1, ym}, TmmPoint{x2, ym}, q};
    }
    // With one vertical and one horizontal side there is a single corner, in element 2, which
    // RoundedPath relies on; the start is doubled to keep four points.
    if (Vertical(d)) return {p, p, TmmPoint{x1, y2}, q};
    return {p, p, TmmPoint{x2, y1}, q};
}

TmmRoundedPath RoundedPath(TmmPoint p, int d, TmmPoint q, int e)
{
    const int x1 = p.X, y1 = p.Y, x2 = q.X, y2 = q.Y;
    const auto cp = CurvePoints(p, d, q, e);
    TmmRoundedPath r;
    int limit;
    if (Vertical(d) == Vertical(e)) {
        r.Points.assign(cp.begin(), cp.end());
        // Each bend may use at most half of the shorter stretch beside it. From (0,0) to (100,40)
        // between horizontal sides the limit is min(50, 20) = 20.
        limit = Vertical(d) ? std::min(std::abs((y1 - y2) / 2), std::abs(x1 - x2) / 2)
                            : std::min(std::abs((x1 - x2) / 2), std::abs(y1 - y2) / 2);
    } else {
        r.Points = {p, cp[2], q};
        limit = Vertical(d) ? std::abs(x1 - x2) / 2 : std::abs(y1 - y2) / 2;
    }
    // The radius never exceeds 50 and drops to 0 when the ends are in line.
    r.Radius = std::min(50, limit);
    return r;
}

std::array<TmmPoint, 7> SwooshPoints(TmmPoint p, int d, TmmPoint q, int e, int s)
{
    const int x1 = p.X, y1 = p.Y, x2 = q.X, y2 = q.Y;
    // These offsets stay 0 unless the start side is vertical and the end side horizontal. Leaving
    // the top and entering the left with s = 4 makes both -12.
    int dy = 0, ex = 0;
    if ((d == sdTop || d == sdBottom) && (e == sdLeft || e == sdRight)) {
        dy = d == sdTop ? -3 * s : 3 * s;
        ex = e == sdLeft ? -3 * s : 3 * s;
    }
    if (Vertical(d))
        return {TmmPoint{x1 - 2 * s, y1}, TmmPoint{x1, y1 + dy}, TmmPoint{x2 + ex, y2}, q,
                TmmPoint{x2 + ex, y2}, TmmPoint{x1 + 2 * s, y1 + dy}, TmmPoint{x1 + 2 * s, y1}};
    // Here ex is always 0, so the points beside the tip coincide with q; the last point is
    // repeated to fill the seven.
    return {TmmPoint{x1, y1 - 2 * s}, p, TmmPoint{x2 + ex, y2}, q, TmmPoint{x2 + ex, y2},
            TmmPoint{x1, y1 + 2 * s}, TmmPoint{x1, y1 + 2 * s}};
}

// The base is 4 * s wide and centred on p, and the tip is q itself.
std::array<TmmPoint, 3> DartTriangle(TmmPoint p, int d, TmmPoint q, int s)
{
    if (Vertical(d)) return {TmmPoint{p.X - 2 * s, p.Y}, q, TmmPoint{p.X + 2 * s, p.Y}};
    return {TmmPoint{p.X, p.Y - 2 * s}, q, TmmPoint{p.X, p.Y + 2 * s}};
}

// The tip lies s + t from p in the direction of side d; the tail runs from p over length t. A side
// other than top, bottom or left counts as right.
TmmArrowHead FromArrowHead(TmmPoint p, int d, int s, int t)
{
    const int x = p.X, y = p.Y, h = s / 2;
    switch (d) {
    case sdTop: return {{TmmPoint{x - h, y - t}, TmmPoint{x, y - s - t}, TmmPoint{x + h, y - t}}, p, {x, y - t}};
    case sdBottom: return {{TmmPoint{x + h, y + t}, TmmPoint{x, y + s + t}, TmmPoint{x - h, y + t}}, p, {x, y + t}};
    case sdLeft: return {{TmmPoint{x - h, y - h}, TmmPoint{x - h, y + h}, TmmPoint{x - s - t, y}}, p, {x - t, y}};
    default: return {{TmmPoint{x + s - h, y - h}, TmmPoint{x + s - h, y + h}, TmmPoint{x + s + t, y}}, p, {x + t, y}};
    }
}

// Points the opposite way, back to the cell. With the cell's top at 100, s = 10 and t = 5, q.Y is
// 85, the base 90 and the tip 100, exactly on the edge.
TmmArrowHead ToArrowHead(TmmPoint q, int e, int s, int t)
{
    const int x = q.X, y = q.Y, h = s / 2;
    switch (e) {
    case sdTop: return {{TmmPoint{x + h, y + t}, TmmPoint{x, y + s + t}, TmmPoint{x - h, y + t}}, q, {x, y + t}};
    case sdBottom: return {{TmmPoint{x - h, y - t}, TmmPoint{x, y - s - t}, TmmPoint{x + h, y - t}}, q, {x, y - t}};
    case sdLeft: return {{TmmPoint{x + s - h, y - h}, TmmPoint{x + s - h, y + h}, TmmPoint{x + s + t, y}}, q, {x + t, y}};
    default: return {{TmmPoint{x - h, y - h}, TmmPoint{x - h, y + h}, TmmPoint{x - s - t, y}}, q, {x - t, y}};
    }
}

// The end points and sides must be chosen already. An unknown type leaves the line empty but still
// gets its end shapes and target arrow.
TmmConnectorShape ConnectorShape(const TmmConnector& c)
{
    TmmConnectorShape r;
    r.ConnectorType = c.ConnectorType;
    const TmmPoint p = c.FromPos, q = c.ToPos;
    const int d = c.iFromPos, e = c.iToPos;
    switch (c.ConnectorType) {
    case 0:
        r.Line = {p, q};
        // The triangular head at the start is built only for type 0, while the one at the target
        // is built for every type.
        if (c.FromArrowHeadType == 1) {
            r.HasFromArrow = true;
            r.FromArrow = FromArrowHead(p, d, c.FromArrowHeadSize, c.FromArrowHeadTailSize);
        }
        break;
    case 2: {
        const auto cp = CurvePoints(p, d, q, e);
        r.Line.assign(cp.begin(), cp.end());
        break;
    }
    case 3: {
        // The start's head size sets the width here, and for type 4 below, even if no head is
        // shown.
        const auto sp = SwooshPoints(p, d, q, e, c.FromArrowHeadSize);
        r.Line.assign(sp.begin(), sp.end());
        break;
    }
    case 4: {
        const auto dt = DartTriangle(p, d, q, c.FromArrowHeadSize);
        r.Line.assign(dt.begin(), dt.end());
        break;
    }
    case 5: r.Rounded = RoundedPath(p, d, q, e); break;
    default: break;
    }
    if (c.FromArrowHeadType == 2 || c.FromArrowHeadType == 3)
        r.EndShapes.push_back({c.FromArrowHeadType, p, c.FromArrowHeadSize / 2});
    if (c.ToArrowHeadType == 2 || c.ToArrowHeadType == 3)
        r.EndShapes.push_back({c.ToArrowHeadType, q, c.ToArrowHeadSize / 2});
    if (c.ToArrowHeadType == 1) {
        r.HasToArrow = true;
        r.ToArrow = ToArrowHead(q, e, c.ToArrowHeadSize, c.ToArrowHeadTailSize);
    }
    return r;
}

// Measures to the straight segment between the end points, whatever curve the type draws.
double DistanceToConnector(const TmmConnector& c, int X, int Y)
{
    const double ax = c.FromPos.X, ay = c.FromPos.Y, bx = c.ToPos.X, by = c.ToPos.Y;
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    // Fraction of the way along the segment of the nearest point. Ends that coincide would divide
    // by zero, so t is 0 and the distance is to that one point.
    double t = len2 > 0 ? ((X - ax) * dx + (Y - ay) * dy) / len2 : 0.0;
    // Beyond an end, the end itself counts: for (0,0) to (10,0) and the point (13,4), t goes from
    // 1.3 to 1 and the distance is 5.
    t = std::clamp(t, 0.0, 1.0);
    const double px = ax + t * dx - X, py = ay + t * dy - Y;
    return std::sqrt(px * px + py * py);
}

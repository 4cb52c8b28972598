// Geometry of the connector lines between mind-map cells: the anchor
// candidates on a cell's four sides, the choice and caching of a connector's
// end points, the shapes of the five line types and of the heads at both
// ends, the preview line while connecting, and the distance from a point to
// a connector for picking. Results are plain points; painting draws them.
#pragma once

#include "mindmap_cell.h"

#include <array>
#include <vector>

class TMindscapeModel;

// Side codes of a cell.
enum TmmSide : int { sdTop = 0, sdBottom = 1, sdLeft = 2, sdRight = 3 };

// The top, bottom, left and right candidates of Cell, K pixels out from its edges.
std::array<TmmPoint, 4> AnchorCandidates(const TmmObjectBase& Cell, int K);

// Chooses the connector's end points from the shortest of the 16 side pairs
// (from sides 0-3, each with to sides 0-3; a later pair only when strictly
// shorter by rounded distance); a static end takes its stored side instead
// (and keeps its stored point for a side outside 0-3).
void ChooseEndPoints(const TmmObjectBase& From, const TmmObjectBase& To, TmmConnector& Connector);

// Chooses the end points of every connector whose target is on the canvas,
// unless the canvas's ConnectorPointsValid is set; then sets it.
void UpdateConnectorPoints(TMindscapeModel& Canvas);

// The connector drawn while connecting, from FocusedCell to HotCell, in the
// canvas's default style with end points chosen afresh.
TmmConnector PreviewConnector(const TMindscapeModel& Canvas, const TmmObjectBase& From,
                              const TmmObjectBase& To);

// Control points P0..P3 of the Curve type between P (side D) and Q (side E).
std::array<TmmPoint, 4> CurvePoints(TmmPoint P, int D, TmmPoint Q, int E);

// The Rounded type: a polyline whose inner corners are rounded with Radius.
struct TmmRoundedPath {
    std::vector<TmmPoint> Points;
    int Radius = 0;
};
TmmRoundedPath RoundedPath(TmmPoint P, int D, TmmPoint Q, int E);

// The Swoosh type: two cubic segments Q0..Q3 and Q3..Q6, closed and filled.
std::array<TmmPoint, 7> SwooshPoints(TmmPoint P, int D, TmmPoint Q, int E, int HeadSize);

// The Dart type: a filled triangle.
std::array<TmmPoint, 3> DartTriangle(TmmPoint P, int D, TmmPoint Q, int HeadSize);

// An arrow head: a filled triangle and a stem from the end point to StemTo.
struct TmmArrowHead {
    std::array<TmmPoint, 3> Triangle;
    TmmPoint StemFrom, StemTo;
};
TmmArrowHead FromArrowHead(TmmPoint P, int D, int Size, int TailSize);
TmmArrowHead ToArrowHead(TmmPoint Q, int E, int Size, int TailSize);

// A circle (Kind 2, radius HalfSize around Centre) or square (Kind 3, from
// Centre - HalfSize to Centre + HalfSize) head.
struct TmmEndShape {
    int Kind = 0;
    TmmPoint Centre;
    int HalfSize = 0;
};

// Everything a connector draws, in drawing order.
struct TmmConnectorShape {
    int ConnectorType = 0;
    std::vector<TmmPoint> Line;        // type 0: 2 points; 2: 4 Bezier points; 3: 7; 4: 3
    TmmRoundedPath Rounded;            // type 5
    bool HasFromArrow = false;         // type 0 lines with a from arrow only
    TmmArrowHead FromArrow;
    std::vector<TmmEndShape> EndShapes;  // circle and square heads, from end first
    bool HasToArrow = false;
    TmmArrowHead ToArrow;
};
TmmConnectorShape ConnectorShape(const TmmConnector& Connector);

// Distance from (X, Y) to the straight segment FromPos - ToPos.
double DistanceToConnector(const TmmConnector& Connector, int X, int Y);

// Tolerances of a click on a connector and of hovering over one, in pixels.
constexpr int ConnectorPickDistance = 25;
constexpr int ConnectorHoverDistance = 10;

// Drawing of the mind-map canvas into a 32-bit picture: background, back
// picture, grid, connectors (lines, curves, shapes, heads and marks), cells
// (size handles, hot frame, shadow, border, title bar with its images, body,
// back picture, footer, texts), the selection frame, the connector preview and
// the scroll corner. The canvas widget draws its paint buffer with it;
// printing and picture export draw an off-screen picture as large as the
// content. Everything lands in view coordinates: canvas coordinates less the
// scroll positions.
//
// Drawing colours are used opaque (their alpha byte ignored), as on the
// paint buffer; the grid and the shadow are blended by their own alpha.
// Fonts are sized at 96 pixels per inch whatever the picture's resolution.
#pragma once

#include "platform/canvas/mindscape_model.h"
#include "platform/canvas/stippler.h"

class QImage;
class QPainter;

// Draws the whole map into Target (Format_ARGB32 or RGB32, any size): nothing
// while Canvas.UpdateCount is above 0. WithScrollCorner fills the square
// between two visible scroll bars; ForOutput (printing, export) leaves out
// the focused cell's second drawing. Sets Canvas.ConnectorPointsValid and
// refreshes the shadows that are not cached.
void RenderTo(TMindscapeModel& Canvas, QImage& Target, bool WithScrollCorner, bool ForOutput);

// One cell into Target (step 6 of RenderTo); Painter paints on Target.
void DrawCell(TMindscapeModel& Canvas, TmmObjectBase& Cell, QImage& Target, QPainter& Painter, bool ForOutput);

// The cell's shadow: blurred once into Cell.ShadowBitmap while
// ShadowCacheValid is off, then drawn with ShadowIntensity as master alpha.
void DrawShadow(const TMindscapeModel& Canvas, TmmObjectBase& Cell, QPainter& Painter);

// The back picture in the body B (left, top, right, bottom exclusive) by
// Style: 0 top left, 1 top right, 2 top centre, 3 bottom centre (each 3
// pixels in, clipped to B inset by 3), 4 tiled from B's corner, 5 centred,
// 6 stretched (all cut at B).
void DrawCellBackImage(QPainter& Painter, int Style, const QImage& Picture, const TmmRect& B);

// One connector whose end points are set (canvas coordinates), drawn with
// the canvas's scroll positions; Marks adds the focused or hot stipples.
void DrawConnector(const TMindscapeModel& Canvas, const TmmConnector& Connector, QImage& Target, QPainter& Painter,
                   bool Marks);

// The stipple patterns of the border styles 1 to 4 and of the marks.
TStipplePattern BorderStipple(int Style, std::uint32_t Color);
TStipplePattern FocusedMarkStipple();
TStipplePattern HotMarkStipple();

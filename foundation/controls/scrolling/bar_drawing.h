// The palette look of the range bars: the drawing procedures of the flat
// style (dithered track, edges, 3D frames, the thumb with its grip, the smooth
// thumb), the palette colouring of a bar, and the style a bar takes from the
// palette. InstallPaletteRangeBars hands the flat style's painter to the
// range bar layer; the scrolling controls call it when they are created.
#pragma once

#include "foundation/controls/palette.h"
#include "foundation/rangebar/range_bar.h"

class QPainter;
class QRect;

// Fills Rect with a checker pattern of Color1 and Color2 (solid when they are
// equal); nothing for an empty or inverted rectangle.
void DitherRect(QPainter& Canvas, const QRect& Rect, TColor Color1, TColor Color2);

// Edge bits of DrawRectEdges.
enum : int { edgeLeft = 1, edgeTop = 2, edgeRight = 4, edgeBottom = 8 };

// Draws a one-pixel line in Color along each edge named in Edges (in the order
// top, bottom, left, right) and shrinks Rect by one pixel on that side.
void DrawRectEdges(QPainter& Canvas, QRect& Rect, TColor Color, int Edges);

// Left and top lines in TopLeftColor, right and bottom lines in
// BottomRightColor. With Adjust, Rect afterwards starts one pixel lower and one
// pixel further right (its far edges stay).
void DrawFrame3D(QPainter& Canvas, QRect& Rect, TColor TopLeftColor, TColor BottomRightColor, bool Adjust);

// The thumb: a one-pixel outline in ShadowColor, inside it a 3D frame (lighter
// and blended shadow, or darker and HandleColor when Pushed), inside that the
// face gradient across the bar; with ShowGrip, two or four short 3D grip lines.
void DrawHandle(QPainter& Canvas, const QRect& Rect, TColor HandleColor, TColor ShadowColor, bool Horizontal,
                bool ShowGrip, bool Pushed);

// The smooth thumb: three anti-aliased rounded outlines (FaceShade, BtnHighlight,
// DkShadow3D from the outside in) around the face gradient.
void DrawSmoothHandle(QPainter& Canvas, const QRect& Rect, bool Horizontal);

// BorderColor := BtnShadow; ButtonColor, Color, HandleColor, ShadowColor :=
// BtnFace; HighLightColor := BtnHighlight.
void ApplyPaletteColouring(TRangeBar& Bar);

// The style the palette asks for: flat while the base colour is not the
// system face, else the default style.
TRangeBarStyle PaletteBarStyle();

// Restyles Bar to PaletteBarStyle and applies the palette colouring.
void RestyleFromPalette(TRangeBar& Bar);

// Makes the range bar layer paint its flat style with the procedures above.
void InstallPaletteRangeBars();

// Small stateless drawing helpers shared by the control library: frames, the
// themed button face, arrows, banded gradients and bitmap pieces with a
// transparent colour. They paint on a QPainter with colours from the palette.
#pragma once

#include "foundation/controls/palette.h"

class QPainter;
class QImage;
class QRect;
class QPoint;

// Solid fill of Rect.
void FillRectColor(QPainter& Canvas, const QRect& Rect, TColor Color);

// One-pixel frame: TopLeftColor from (L, B-2) up to (L, T) and on to (R-1, T),
// then BottomRightColor from (R-1, T) down to (R-1, B-1) and on to (L-1, B-1),
// where R and B are the exclusive right and bottom edges of Rect.
void DrawFrameLines(QPainter& Canvas, const QRect& Rect, TColor TopLeftColor, TColor BottomRightColor);

// The themed sunken two-pixel frame.
void DrawPaletteFrame(QPainter& Canvas, const QRect& Rect);

// A themed push-button face; Hot lightens it, Down turns its gradient over.
// A null painter draws nothing.
void DrawPaletteButton(QPainter* DC, const QRect& Rect, bool Hot, bool Down);

// Two-colour linear gradient over Rect: vertical (top to bottom) or horizontal
// (left to right).
void FillGradient(QPainter& Canvas, const QRect& Rect, TColor FromColor, TColor ToColor, bool Vertical);

// The three corner points of the filled triangle DrawArrow paints for Rect;
// Direction 0 left, 1 up, 2 right, 3 down. False for other directions.
bool ArrowPoints(const QRect& Rect, int Direction, QPoint Points[3]);

// A filled triangle pointing in Direction; other directions draw nothing.
void DrawArrow(QPainter& Canvas, const QRect& Rect, int Direction, TColor Color);

// Thickness of every own scroll bar: the style's scroll-bar extent.
int ScrollBarThickness();

// Width and height with the rectangle's exclusive right and bottom edges.
int RectWidth(const QRect& Rect);
int RectHeight(const QRect& Rect);
bool IsRectEmptyOrInverted(const QRect& Rect);

// Steps bands from FromColor towards ToColor across Rect (Steps 0 counts as 1).
void DrawGradientBands(QPainter& Canvas, TColor FromColor, TColor ToColor, bool Horizontal, const QRect& Rect,
                       int Steps);

// Copies the part (SourceX, SourceY, Width, Height) of Bitmap to (X, Y), leaving
// the pixels of TransparentColor out.
void DrawTransparentBitmap(QPainter& DC, const QImage& Bitmap, int X, int Y, TColor TransparentColor, int SourceX,
                           int SourceY, int Width, int Height);

// As DrawTransparentBitmap, stretching the source part to Width x Height.
void StretchTransparentBitmap(QPainter& DC, const QImage& Bitmap, int X, int Y, TColor TransparentColor,
                              int SourceX, int SourceY, int SourceWidth, int SourceHeight, int Width, int Height);

// Draws a skin bitmap into a taller (wider) place: its ends keep their size and
// the two middle rows (columns) are stretched. The bottom-left pixel is the
// transparent colour.
void DrawBitmapStretchedVertically(const QImage& Bitmap, QPainter& Canvas, int X, int Height, int Y);
void DrawBitmapStretchedHorizontally(const QImage& Bitmap, QPainter& Canvas, int X, int Width, int Y);

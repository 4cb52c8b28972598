// The back picture of the drawing controls (the mind-map canvas, the card
// grid), laid over a view by one of four modes.
#pragma once

class QImage;
class QPainter;

// Draws Picture over the view (0, 0, Width, Height) by Mode: 0 tiled on a
// grid anchored at the content origin, so it moves with the scroll positions
// (ScrollX, ScrollY); 1 tiled from the view's top-left corner; 2 centred;
// 3 stretched over the view. Nothing for another mode or an empty picture.
void DrawBackPicture(QPainter& Painter, const QImage& Picture, int Mode, int ScrollX, int ScrollY, int Width,
                     int Height);

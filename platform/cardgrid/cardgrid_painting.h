// Drawing of the business-card grid into a 32-bit picture: background, back
// picture, grid lines, the cards (shadow, border, header with icons, arrow
// and caption, body with picture, footer, notes and lines), the selection
// frame and the square between the scroll bars. The card painter also has a
// measuring pass that gives a card's content height for AutoHeight. The
// widget paints its buffer with PaintTo; the home page prints through it.
//
// Fill colours are used opaque (their alpha byte ignored), as on the paint
// buffer; grid lines and shadows are blended by their own alpha. Fonts are
// sized at 96 pixels per inch and drawn without anti-aliasing, so a text
// shows in exactly its colour.
#pragma once

#include "platform/cardgrid/cardgrid_model.h"

class QFont;
class QImage;
class QPainter;

// Paints the whole view into Bitmap: nothing while Grid.UpdateLock is above
// 0. WithBorder keeps a frame of Grid.BorderWidth free and fills the square
// between the scroll bars. Builds the shadow caches that are missing or stale.
void PaintTo(TcgGridModel& Grid, QImage& Bitmap, bool WithBorder);

// Paints one card in view coordinates onto a view of ViewWidth x ViewHeight
// (skipped when it lies wholly outside); Painter paints on the view.
void PaintCard(TcgGridModel& Grid, TcgCellObject& Card, QPainter& Painter, int ViewWidth, int ViewHeight);

// The measuring pass of the card painter: the height the card's content needs.
int MeasureCardContent(const TcgGridModel& Grid, TcgCellObject& Card);

// Makes Card.ShadowCache when it is missing or its size no longer fits the card.
void BuildShadowCache(TcgCellObject& Card);

// The expand (Up) and collapse arrow: a small dark triangle with alpha.
QImage MakeArrowPicture(bool Up);

// The font a card font stands for, at 96 pixels per inch, not anti-aliased.
QFont CardFont(const TcgFont& Font);

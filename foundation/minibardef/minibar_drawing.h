// Drawing pieces of the MiniBar on 32-bit images: colour shifting and the bar's
// frames. The whole bar picture (button faces, images, captions) is drawn from
// these.
#pragma once

#include <QString>

#include <cstdint>

class QImage;

namespace minibar {

// C with n added to each of its red, green and blue channels, each clamped to
// 0..255. A system colour is resolved through the palette first; the result is
// always an RGB value.
uint32_t Lighten(uint32_t color, int n);

// The bar frames of one state row (top y, the image's width, height rows):
// when borderStyle is exactly "Raised3D" two one-pixel frames, the outer one
// around the row, the inner one a pixel inside, each with the left and top
// edges in its first colour and the right and bottom edges in its second.
// barColor none (0x1FFFFFFF) takes the palette's 3D-light/dark-shadow (outer)
// and highlight/shadow (inner) colours; a colour C takes Lighten(C, 48) and
// Lighten(C, -64) (outer), Lighten(C, 32) and Lighten(C, -48) (inner). Any
// other style draws nothing.
void DrawBarFrames(QImage& image, int top, int height, uint32_t barColor, const QString& borderStyle);

// The face of a bordered button in state row row (0 normal, 1 hot, 2 pressed,
// 3 disabled) on rect: a rectangle with corners rounded by 3 pixels in the pen
// colour, and one pixel inside it a vertical gradient from a top to a bottom
// colour (rows 0 and 1), the same reversed (row 2) or a flat fill (row 3).
// faceColor none (Auto) uses the palette: pen Highlight in row 1 and BtnShadow
// otherwise, gradient BtnHighlight to BtnFace, flat BtnFace. A colour F uses pen
// Lighten(F, -100) in row 1 and Lighten(F, -48) otherwise, gradient
// Lighten(F, 32) to Lighten(F, -32), flat F.
void DrawButtonFaceRow(QImage& image, int left, int top, int width, int height, int row, uint32_t faceColor);

}  // namespace minibar

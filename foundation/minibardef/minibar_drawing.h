// Drawing the MiniBar on 32-bit images: colour shifting, the bar's frames,
// the button faces and the whole four-state bar picture.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class QImage;
class QRect;

namespace minibar {

struct TMiniBarDefinition;
struct TMiniBarSettings;
struct TvFormObj;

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

// The MiniBar's bar picture: four state rows (normal, hot, pressed, disabled)
// of the bar's height, each the whole bar, ARGB32 and fully opaque. The bar
// colour (BtnFace when none) fills it, each row gets DrawBarFrames, then each
// button whose DisplayMode is not None is drawn into every row: its face when
// bordered (DrawButtonFaceRow with the button colour, or the bar colour when
// the button's is Auto), the row's image from images (an index outside the
// list draws none; in the disabled row at alpha 48 when the button needs a
// database), and its caption in "Tahoma" 8 points through the font mapping,
// BtnText (GrayText in the disabled row), left out when it is not narrower
// than the button. Image 26 (the move grip) sits at the left and top over
// engraved stripes; image 12 is drawn 4 pixels further right and down.
QImage RenderBarPicture(const TMiniBarDefinition& definition, const std::vector<QImage>& images);

// The designer's drawing: one state, the bar and each button in bitmaps of
// their own.

// Shade(C, n): n added to each of C's red, green and blue bytes, each clamped
// to 0..255; a system colour is resolved through the palette first, so the
// result is always an RGB value (the same shift as Lighten).
uint32_t Shade(uint32_t color, int n);

// The designer's button face on rect: pen BtnShadow, a gradient from
// BtnHighlight at the top to BtnFace darkened by 16 at the bottom without a
// colour (faceColor none); pen Shade(F, -48) and a gradient Shade(F, 32) to
// Shade(F, -32) with a colour F. The frame's corners are rounded by 3 pixels.
void DrawButtonFace(QImage& image, uint32_t faceColor, const QRect& rect);

// The bar background: bitmap made bar.Width x bar.Height (ARGB32) when its
// size differs, filled with the bar colour (BtnFace when none), and the frames
// of DrawBarFrames when the style is "Raised3D".
void RenderBackground(QImage& bitmap, const TMiniBarSettings& bar);

// One button in its own bitmap (made Width x Height, ARGB32): the bar colour
// (BtnFace when none); nothing more for DisplayMode None; when bordered the
// face colour (the button's, else the bar's) and DrawButtonFace; then the
// button's normal image from images (one whose picture is null stops the
// drawing here; an index outside the list draws none) and the caption as in
// RenderBarPicture's first row. The grip stripes of image 26 are drawn after
// (over) the image.
void RenderButton(QImage& bitmap, const TvFormObj& button, uint32_t barColor, const std::vector<QImage>& images);

// A bar picture from a PNG file: picture takes the file's size, and its alpha
// where the file has an alpha channel (else it is fully opaque). Returns 0
// when loaded, 1 when the file does not exist and 2 when it exists but does
// not read as a picture; picture is left alone unless 0 is returned.
int LoadBarPictureFile(const QString& fileName, QImage& picture);

}  // namespace minibar

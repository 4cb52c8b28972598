// Stippled one-pixel lines: the dotted border styles of mind-map cells and the
// marks of a focused or hovered connector. A pattern of colours (0 is
// transparent: the pixel is left alone) is spread over Step pixels and
// repeated: pixel i of a line takes pattern[(i mod Step) * length / Step].
// So (transparent, colour) with step 2 dots every other pixel, and the
// four-entry mark patterns with step 3 give two white pixels and one coloured.
// Every line starts the pattern afresh.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

struct TStipplePattern {
    std::vector<std::uint32_t> Colors;  // ARGB; 0 leaves the pixel
    int Step = 1;
};

// The colour of pixel Index of a line (0 for transparent).
std::uint32_t StippleColorAt(const TStipplePattern& Pattern, int Index);

// Draws the line from (X1, Y1) to (X2, Y2), both ends included, one pixel
// per step along its longer axis, clipped to Picture. Colours are blended
// over the picture by their alpha.
void StippleLine(QImage& Picture, int X1, int Y1, int X2, int Y2, const TStipplePattern& Pattern);

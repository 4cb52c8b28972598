// The colour tables of the theme menu and the rich-text editors: the 6 x 7
// colour set the "Set Theme To..." palette draws from, and the 255 swatches
// (40 named colours, then the web-safe colours) of the editors' colour strip.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

#include <vector>

inline constexpr int kThemePaletteColumns = 6;
inline constexpr int kThemePaletteRows = 7;

// The colour of the palette's cell (Column, Row), counted from 0; clBtnFace
// beyond the table.
TColor VelmColorSetColor(int Column, int Row);

struct TNamedColor {
    QString Name;  // empty for the web-safe entries
    TColor Color;
};
inline constexpr int kRichTextColorCount = 255;
// The rich-text editors' colour table in order (kRichTextColorCount entries).
std::vector<TNamedColor> RichTextColorTable();

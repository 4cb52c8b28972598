// Ratings and item colours of the item-section windows as plain rules. A
// rating of 0 .. 100 falls into one of ten colour bands (0-9, 10-19, ...,
// 80-89 and the eleven-wide 90-100), whose colours are the program settings
// "ListRatingTextColor00" .. "09"; any other value is unrated and takes
// "ListRatingTextColorDef". An item colour paints its row and card when it
// is above 0 and not the platform's no-colour value (hexadecimal 1FFFFFFF).
// The list's rating bar is as wide as the rating's share of the cell, drawn
// 2 pixels inside it, and left out under 12 pixels.
#pragma once

#include "foundation/controls/palette.h"

#include <QRect>

#include <cstdint>

struct TAppOptions;

inline constexpr int kNoItemColor = 536870911;
inline bool IsItemColor(int Value) { return Value > 0 && Value != kNoItemColor; }

// The band of Rating: 0 .. 9, or -1 outside 0 .. 100.
int RatingBand(int Rating);
// The band's colour from the settings (the default colour for -1).
TColor RatingBandColor(const TAppOptions& Options, int Rating);
// The colour of a rating submenu item's value (0, 10, ... 100).
TColor RatingItemColor(const TAppOptions& Options, int Value);

// The bar's outer rectangle inside Cell (the 2-pixel inset applied); an
// empty rectangle when no bar is drawn: a rating below 0, or a share of the
// cell narrower than kMinRatingBarWidth.
inline constexpr int kMinRatingBarWidth = 12;
QRect RatingBarRect(const QRect& Cell, int Rating);

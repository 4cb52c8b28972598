// Text and gradients on a painter for the owner-drawn lists: DrawTextWide
// takes the classic DrawText format flags (DT_...), which stored layouts and
// callers use, and draws with the matching Qt text flags.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

class QPainter;
class QRect;

// The DrawText format flags.
enum : unsigned {
    DT_TOP = 0x0,
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_EXPANDTABS = 0x40,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800,
    DT_END_ELLIPSIS = 0x8000,
    DT_RTLREADING = 0x20000,
};

// The Qt text flags for a DrawText format (alignment, word wrap, single line,
// tabs, mnemonics: "&" marks a mnemonic unless DT_NOPREFIX).
int QtTextFlags(unsigned Format);

// Draws Text in Rect with a transparent background. DT_CALCRECT draws
// nothing and sets Rect's width and height to what the text needs (the width
// is kept with DT_WORDBREAK); DT_END_ELLIPSIS elides a single line that does
// not fit. Returns the height of the drawn text.
int DrawTextWide(QPainter& Canvas, const QString& Text, QRect& Rect, unsigned Format);

// Fills Rect with a two-colour linear gradient, left to right when Horizontal,
// else top to bottom.
void GradientRect(QPainter& Canvas, const QRect& Rect, TColor FromColor, bool Horizontal, TColor ToColor);

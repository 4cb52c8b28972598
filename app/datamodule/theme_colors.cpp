// The theme menu's colour set and the rich-text colour table (see theme_colors.h).
#include "app/datamodule/theme_colors.h"

#include <iterator>

namespace {

// Row by row; values in the packed blue-green-red form the settings store.
const TColor kVelmColorSet[] = {
    0xF5E6D6, 0xF8F8F8, 0xC1C5D0, 0xC0D1C0, 0x80FFFF, 0x80FF80,
    0xFFFFB3, 0xFFC1FF, 0xCECEFF, 0xFFA395, 0x79A5FF, 0xE0D0C8,
    0xD7F9FF, 0xD7EBFF, 0xD2FBEA, 0x98E0AF, 0xCDE2DE, 0xBEEAF1,
    0xBFF0ED, 0xC6EBFB, 0x6A8AEA, 0xEAEAFF, 0xF1EDD8, 0xE6DEB7,
    0xE6E3D9, 0xF7EFC8, 0xFFFBDF, 0xFFEAB3, 0xFFCE7D, 0xF7D3B7,
    0xF4D9E1, 0xEFC2E7, 0xF4DDF1, 0xFED8E1, 0xD9FFCE, 0xCEFFEE,
    0xFFECF2, 0x3A3031, 0x634847, 0x644656, 0x4D604A, 0x4A6060,
};

// The named swatches with their RGB values.
const struct {
    // Plain ASCII, since RichTextColorTable reads it with fromLatin1.
    const char* name;
    // Red sits in the top byte here, the reverse of the blue-green-red order in kVelmColorSet, so
    // an entry can't be copied from one table to the other unchanged.
    int rgb;
} kNamedColors[] = {
    {"Black", 0x000000},        {"Brown", 0x993300},        {"Olive Green", 0x333300},
    {"Dark Green", 0x003300},   {"Dark Teal", 0x003366},    {"Dark blue", 0x000080},
    {"Indigo", 0x333399},       {"Gray-80%", 0x333333},     {"Dark Red", 0x800000},
    {"Orange", 0xFF6600},       {"Dark Yellow", 0x808000},  {"Green", 0x008000},
    {"Teal", 0x008080},         {"Blue", 0x0000FF},         {"Blue-Gray", 0x666699},
    {"Gray-50%", 0x808080},     {"Red", 0xFF0000},          {"Light Orange", 0xFF9900},
    {"Lime", 0x99CC00},         {"Sea Green", 0x339966},    {"Aqua", 0x33CCCC},
    {"Light Blue", 0x3366FF},   {"Violet", 0x800080},       {"Grey-40%", 0x969696},
    {"Pink", 0xFF00FF},         {"Gold", 0xFFCC00},         {"Yellow", 0xFFFF00},
    {"Bright Green", 0x00FF00}, {"Turquoise", 0x00FFFF},    {"Sky Blue", 0x00CCFF},
    {"Plum", 0x993366},         {"Gray-25%", 0xC0C0C0},     {"Rose", 0xFF99CC},
    {"Tan", 0xFFCC99},          {"Light Yellow", 0xFFFF99}, {"Light Green", 0xCCFFCC},
    {"Light Turquoise", 0xCCFFFF}, {"Pale Blue", 0x99CCFF}, {"Lavender", 0xCC99FF},
    {"White", 0xFFFFFF},
};

}  // namespace

// Turns the cell into an index into the row-by-row table: column 2 of row 1 gives 1 * 6 + 2 = 8,
// which is 0xCECEFF.
TColor VelmColorSetColor(int Column, int Row)
{
    // The column needs its own check, because column 6 of row 0 would otherwise give index 6, the
    // first cell of row 1.
    if (Column < 0 || Column >= kThemePaletteColumns || Row < 0)
        return clBtnFace;
    // The last cell, column 5 of row 6, is index 41; row 7 starts at 42, past the 42 entries, and
    // gets clBtnFace.
    const int index = Row * kThemePaletteColumns + Column;
    return index < int(std::size(kVelmColorSet)) ? kVelmColorSet[index] : clBtnFace;
}

// Puts the 40 named colours first, split into their three bytes (Brown, 0x993300, becomes 153, 51,
// 0), then fills up with web-safe colours until the table holds kRichTextColorCount entries. That
// leaves room for n = 0 to 214, so the last entry is 255, 255, 204 and the cube's white, n = 215,
// is not repeated after the named White. Adding a named colour drops one more from the end of the
// cube.
std::vector<TNamedColor> RichTextColorTable()
{
    std::vector<TNamedColor> table;
    table.reserve(kRichTextColorCount);
    for (const auto& named : kNamedColors)
        table.push_back({QString::fromLatin1(named.name),
                         RGBColor(named.rgb >> 16, (named.rgb >> 8) & 0xFF, named.rgb & 0xFF)});
    // Blue counts fastest, then green, then red, in steps of 51.
    for (int n = 0; int(table.size()) < kRichTextColorCount; ++n)
        table.push_back({QString(), RGBColor(n / 36 % 6 * 51, n / 6 % 6 * 51, n % 6 * 51)});
    return table;
}

// The style tables and their search and merge rules.
#include "platform/richtext/document/style_sheet.h"

#include <cmath>

namespace {

// The copy of b takes the name of a before the comparison, so everything the style's own ==
// compares counts, except the name.
template <typename Style>
bool sameButName(const Style& a, const Style& b)
{
    Style copy = b;
    copy.name = a.name;
    return a == copy;
}

// Returns the number of the first match, or -1, so duplicates further on are never found.
template <typename Style>
int findIn(const std::vector<Style>& table, const Style& style)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (sameButName(table[i], style))
            return static_cast<int>(i);
    return -1;
}

// The number of a style is its position in the table. Nothing is searched, so adding an equal
// style twice gives two numbers.
template <typename Style>
int appendTo(std::vector<Style>& table, const Style& style)
{
    table.push_back(style);
    return static_cast<int>(table.size()) - 1;
}

}  // namespace

QString TextStyle::drawFamily() const
{
    return MapFontFamily(fontName);
}

StyleSheet::StyleSheet()
{
    reset();
}

// Leaves one text and one paragraph style, which the lookups by number fall back on. List styles
// have no such default.
void StyleSheet::reset()
{
    textStyles.clear();
    paraStyles.clear();
    listStyles.clear();
    TextStyle normal;
    normal.name = QStringLiteral("Normal text");
    textStyles.push_back(normal);
    ParaStyle para;
    para.name = QStringLiteral("Normal");
    paraStyles.push_back(para);
}

int StyleSheet::addTextStyle(const TextStyle& style) { return appendTo(textStyles, style); }
int StyleSheet::addParaStyle(const ParaStyle& style) { return appendTo(paraStyles, style); }
int StyleSheet::addListStyle(const ListStyle& style) { return appendTo(listStyles, style); }

int StyleSheet::findTextStyle(const TextStyle& style) const { return findIn(textStyles, style); }
int StyleSheet::findParaStyle(const ParaStyle& style) const { return findIn(paraStyles, style); }
int StyleSheet::findListStyle(const ListStyle& style) const { return findIn(listStyles, style); }

// On a match the existing entry keeps its own name and the name passed in is dropped.
int StyleSheet::findOrAddTextStyle(const TextStyle& style)
{
    int found = findTextStyle(style);
    return found >= 0 ? found : addTextStyle(style);
}

int StyleSheet::findOrAddParaStyle(const ParaStyle& style)
{
    int found = findParaStyle(style);
    return found >= 0 ? found : addParaStyle(style);
}

int StyleSheet::findOrAddListStyle(const ListStyle& style)
{
    int found = findListStyle(style);
    return found >= 0 ? found : addListStyle(style);
}

// Replaces both tables whole, so style numbers from the other sheet stay valid here. List styles
// are left alone.
void StyleSheet::copyTextAndParaStyles(const StyleSheet& other)
{
    textStyles = other.textStyles;
    paraStyles = other.paraStyles;
}

void StyleSheet::scaleTextSizes(int percent)
{
    // Dividing by 100.0 keeps the fraction for rounding, and sizes never fall below 1. Each call
    // works on the current sizes, so repeated calls multiply.
    for (TextStyle& style : textStyles)
        style.size = std::max(1, static_cast<int>(std::lround(style.size * percent / 100.0)));
}

int StyleSheet::unicodeStyleCount() const
{
    int count = 0;
    for (const TextStyle& style : textStyles)
        count += style.unicode ? 1 : 0;
    return count;
}

// A number outside the table gives style 0, so the table must not be empty when this is called.
const TextStyle& StyleSheet::textStyle(int number) const
{
    return number >= 0 && number < static_cast<int>(textStyles.size()) ? textStyles[number] : textStyles.front();
}

// The same fallback and the same condition hold for paragraph styles.
const ParaStyle& StyleSheet::paraStyle(int number) const
{
    return number >= 0 && number < static_cast<int>(paraStyles.size()) ? paraStyles[number] : paraStyles.front();
}

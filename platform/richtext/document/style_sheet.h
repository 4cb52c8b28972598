// The style sheet of a formatted document: three numbered tables (text,
// paragraph and list styles) and a few sheet-wide values.
//
// Items refer to styles by number, so changing a style changes every item of
// that style. A sheet is a plain value: a document owns one (rich_document.h),
// and the stored forms (xml/, native/) write and read it field by field.
// Lengths are screen pixels at 96 to the inch, font sizes points. Colours are
// TColor values as foundation/controls/palette.h packs them; clNone means
// "none" (no colour of its own).
#pragma once

#include "foundation/controls/palette.h"
#include "platform/richtext/document/picture.h"

#include <QString>

#include <vector>

// clNone ("no colour") comes with palette.h.
constexpr TColor clWindowText = SystemColorReference(COLOR_WINDOWTEXT);
constexpr TColor clHighlight = SystemColorReference(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColorReference(COLOR_HIGHLIGHTTEXT);

struct TextStyle {
    QString name;
    QString fontName = QStringLiteral("Arial");  // as stored; drawn through MapFontFamily
    int size = 10;                                // points
    TColor color = clWindowText;
    TColor backColor = clNone;
    bool bold = false, italic = false, underline = false, strikeOut = false, overline = false;
    bool allCaps = false;
    TColor hoverColor = clNone;
    TColor hoverBackColor = clNone;
    bool hyperlink = false;
    bool unicode = true;
    int charset = 1;       // DEFAULT_CHARSET
    int verticalShift = 0; // percent of the font height, positive raises
    bool standard = true;

    // The family to draw with (MapFontFamily of fontName).
    QString drawFamily() const;
    bool operator==(const TextStyle&) const = default;
};

enum class ParaAlignment { Left, Right, Center, Justify };
enum class ParaBorderStyle { None, Single, Double, ThickInside, ThickOutside };

struct ParaStyle {
    QString name;
    ParaAlignment alignment = ParaAlignment::Left;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;
    int spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 100;  // percent
    TColor backColor = clNone;
    int backLeft = 0, backTop = 0, backRight = 0, backBottom = 0;  // offsets of the background
    ParaBorderStyle borderStyle = ParaBorderStyle::None;
    TColor borderColor = clWindowText;
    int borderWidth = 1;
    bool noWrap = false;
    bool rightToLeft = false;
    bool standard = true;
    bool operator==(const ParaStyle&) const = default;
};

enum class ListKind { Bullet, Decimal, LowerAlpha, UpperAlpha, LowerRoman, UpperRoman };

struct ListLevel {
    ListKind kind = ListKind::Bullet;
    QString text;  // the bullet text, or the number format ("%0:s.")
    QString fontName = QStringLiteral("Arial");
    int fontSize = 10;
    int fontCharset = 1;
    TColor fontColor = clWindowText;
    int markerIndent = 0, firstIndent = 0, leftIndent = 0;
    int startFrom = 1;
    bool operator==(const ListLevel&) const = default;
};

struct ListStyle {
    QString name;
    std::vector<ListLevel> levels;
    bool operator==(const ListStyle&) const = default;
};

class StyleSheet {
public:
    std::vector<TextStyle> textStyles;
    std::vector<ParaStyle> paraStyles;
    std::vector<ListStyle> listStyles;

    TColor selectionColor = clHighlight;
    TColor inactiveSelectionColor = clBtnFace;
    TColor selectedTextColor = clHighlightText;
    TColor inactiveSelectedTextColor = clHighlightText;
    TColor pageBreakColor = clBtnShadow;
    TColor checkpointColor = RGBColor(0, 128, 0);
    int defaultCodePage = 1252;
    int tabWidth = 48;        // pixels
    Picture invalidPicture;   // shown for a picture that cannot be drawn

    // A sheet holding the default tables.
    StyleSheet();

    // Back to the default tables: one text style "Normal text", one paragraph
    // style "Normal", no list styles. Sheet-wide values are kept.
    void reset();

    // Append a style; the result is its number.
    int addTextStyle(const TextStyle& style);
    int addParaStyle(const ParaStyle& style);
    int addListStyle(const ListStyle& style);

    // The number of an equal style (every field but the name compared), or the
    // number of the style appended as a copy.
    int findOrAddTextStyle(const TextStyle& style);
    int findOrAddParaStyle(const ParaStyle& style);
    int findOrAddListStyle(const ListStyle& style);

    // The number of an equal style, or -1 (names ignored).
    int findTextStyle(const TextStyle& style) const;
    int findParaStyle(const ParaStyle& style) const;
    int findListStyle(const ListStyle& style) const;

    // Replace the text and paragraph tables by copies of other's.
    void copyTextAndParaStyles(const StyleSheet& other);

    // Multiply every text style's size by percent / 100, rounding, at least 1.
    void scaleTextSizes(int percent);

    // How many text styles are Unicode styles.
    int unicodeStyleCount() const;

    // The style of a number, or style 0 when the number is out of range.
    // REQUIRES: the table is not empty.
    const TextStyle& textStyle(int number) const;
    const ParaStyle& paraStyle(int number) const;

    bool operator==(const StyleSheet&) const = default;
};

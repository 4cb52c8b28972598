// HTML into formatted documents: HtmlViewer reads a page (Qt's HTML reader
// behind the tag pass of html_prepass.h), TvyrImportHTMLViewer walks what it
// read and rebuilds it as our document with paragraph, text and list
// styles, pictures, horizontal lines and tables. The mail windows, the
// editors' HTML paste, the notes imports, the preview cards and the print
// preview all go through these two; no window is involved.
//
// HTML comes from outside (mail, the clipboard, files), so the viewer never
// reads anything the page names: Qt's resource loading is switched off (a
// request is only logged), and a picture enters the document only through
// the importer's OnImageRequest, whose owner decides what a source means.
// A page above kMaxHtmlImportSize is refused before it is parsed.
//
// How Qt's reader's properties stand for the meanings of the conversion:
// - The body is the root frame. Its colour is the body's bgcolor, else the
//   viewer's default background; its background picture is the body's
//   background attribute as the tag pass kept it (Qt keeps it only on the
//   runs), placed tiled (Qt keeps no placement). The
//   document margins are the viewer's margins (Qt folds the body's own CSS
//   margins into the margins of the blocks, where they stay).
// - Every QTextBlock is a block of its own; its sections are its lines, as
//   a <br> (U+2028 in Qt's text) separates them. An empty line between two
//   <br> is the "code 8" empty item that keeps a blank line.
// - Block margins: top and bottom margin = space before and after, left
//   and right margin plus 40 pixels per block indent level = the indents,
//   text-indent = the first-line indent. Qt's blocks have no padding and no
//   border; frames other than tables (none come from HTML today) give their
//   margins, padding, border (none, inset, outset, double, else single) and
//   background like blocks.
// - Alignment: left (and Qt's default) 1, centre 2, right 3, justify 4 of
//   the section codes; a table's alignment is its format's.
// - Runs: the family (Qt's "monospace" of pre, tt and code, or a fixed-pitch
//   font, becomes the viewer's fixed font), the size (points, else pixels at
//   96 per inch, else the default; a <font size> or heading step scales it
//   by 0.7, 0.8, 1, 1.2, 1.5, 2 or 2.4), bold from weight 600, italic,
//   underline, strike-out, the foreground (else the default colour), the
//   background, the link target, sub- and superscript as script codes 8 and 9.
// - Pictures: the image's name is the source; its width and height
//   attributes are the offered size; align="middle" is alignment code 2.
// - Lists: disc, circle, square, decimal, lower and upper alpha and roman
//   as Qt names them; the list indent is 40 pixels per level less 20; the
//   start number is the one the tag pass carried.
// - Horizontal rules: the shading, size and colour the tag pass kept.
// - Tables: Qt's table is already rectangular (short rows padded) and its
//   spans never cross. Border width, cell spacing (also the border
//   spacing), padding, the border brush (outset, inset, groove and ridge
//   borders get a lighter light colour, so they draw raised), colour,
//   width and alignment are the table format's; a cell's colour, vertical
//   alignment (top, middle, bottom, else the default), border brush and
//   background picture are its format's, its width its column's width
//   constraint. Qt keeps no cell height.
// - Colours are taken as red, green and blue (the top byte clear).
//
// Bounds: at most kMaxHtmlTableColumns columns per table and
// kMaxHtmlTableCells cells in all tables of one import; rows, columns and
// tables past them are left out, the document staying whole. The tag pass
// bounds the nesting (kMaxHtmlNesting, kMaxHtmlTableNesting).
#pragma once

#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/htmlimport/html_prepass.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTextDocument;

// Larger pages are refused before parsing (kHtmlTooLargeMessage).
inline constexpr qsizetype kMaxHtmlImportSize = 32ll * 1024 * 1024;
inline constexpr char kHtmlTooLargeMessage[] = "The HTML content is too large to import.";
inline constexpr int kMaxHtmlTableColumns = 256;
inline constexpr qint64 kMaxHtmlTableCells = 1'000'000;

// The parsed page and the reader's settings.
class HtmlViewer {
public:
    HtmlViewer();
    ~HtmlViewer();
    HtmlViewer(const HtmlViewer&) = delete;
    HtmlViewer& operator=(const HtmlViewer&) = delete;

    // Settings for the next load.
    QString DefaultFontName = QStringLiteral("Tahoma");
    int DefaultFontSize = 9;  // points
    QString FixedFontName = QStringLiteral("Courier New");
    int FixedFontSize = 0;    // points; 0: the default size
    TColor DefaultFontColor = RGBColor(0, 0, 0);
    TColor DefaultBackground = RGBColor(255, 255, 255);
    int MarginWidth = 5, MarginHeight = 5;

    // Parses html. A page of more than kMaxHtmlImportSize characters is
    // refused: false with kHtmlTooLargeMessage in *error, and the viewer
    // then holds an empty page. Nothing the page names is read.
    bool LoadFromString(const QString& html, QString* error = nullptr);
    // The same for bytes: refused above kMaxHtmlImportSize bytes, else
    // decoded by the charset the page declares (UTF-8 when it declares none).
    bool LoadFromBytes(const QByteArray& html, QString* error = nullptr);

    const QTextDocument& document() const;
    const std::vector<HtmlRule>& rules() const { return rules_; }
    // The source of the body's background picture, empty when none.
    const QString& bodyBackground() const { return bodyBackground_; }
    // What the reader asked to load while parsing (style sheets, pictures),
    // in order. None of it was read.
    const QStringList& resourceRequests() const;

private:
    class Reader;
    std::unique_ptr<Reader> document_;
    std::vector<HtmlRule> rules_;
    QString bodyBackground_;
};

// The owner's answer for a picture: source as the page names it; width and
// height the size the page asks for (0: none), which the owner may change;
// graphic stays empty when the owner has no picture for the source.
using HtmlImageRequest = std::function<void(const QString& source, Picture& graphic, int& width, int& height)>;

class TvyrImportHTMLViewer {
public:
    TvyrImportHTMLViewer() = default;

    // The paragraph style the body's blocks derive from.
    int DefaultParaNo = 0;
    // Pictures come only from here. Unset: every picture becomes the style
    // sheet's invalid-picture image at its own size.
    HtmlImageRequest OnImageRequest;

    // RichView's document becomes the viewer's page: items replaced,
    // background and margins set, new styles added to RichView's own sheet
    // (equal styles reused), then normalised. The caller lays it out.
    void Import(const HtmlViewer& Viewer, RichDocument& RichView);

private:
    class Walk;
};

// Load html into a viewer with the fonts given, import it into target
// (whose sheet receives the styles) through request, and keep only the
// items, styles and fields. False with the message in *error when the
// page is refused.
struct HtmlImportFonts {
    QString name = QStringLiteral("Verdana");
    int size = 8;
    QString fixedName = QStringLiteral("Courier New");
    int fixedSize = 8;
    TColor color = RGBColor(0, 0, 0);
    TColor background = RGBColor(255, 255, 255);
};
bool importHtml(const QByteArray& html, RichDocument& target, const HtmlImportFonts& fonts,
                const HtmlImageRequest& request, QString* error = nullptr);

// The RTF writer: the header (code page, font, colour and style tables, the
// list tables), then the items paragraph by paragraph. Every paragraph
// starts with \pard\plain and its paragraph style's properties; every text
// item is a group with its text style's properties, so nothing leaks from one
// item to the next. What RTF does not carry is listed in rtf_format.md.
#include "platform/richtext/rtf/rich_rtf.h"

#include <QSet>

#include "base/codepage/codepage.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Twips of a pixel at 96 to the inch.
constexpr int kTwipsPerPixel = 15;
// The width a table of no stated width is written at: 6.5 inches.
constexpr int kDefaultTableTwips = 9360;
// The vertical shift the reader gives \super and \sub.
constexpr int kSuperscriptShift = 33;

// Decimal digits of a control word's argument, with a minus sign where the value is negative. One
// qint64 parameter takes the int, long and unsigned values of the callers without choosing among
// overloads.
QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// Builds the file in one pass over the items and gathers the header's tables on the way:
// fontIndex() and colorIndex() hand out numbers on first use, so the text that refers to them can
// be written before the tables are. The font and colour maps and the list counters are members
// that are not reset, so an object serves for one write().
class RtfWriter {
public:
    // Both arguments are kept as references, so the document and the hooks must outlive the
    // writer.
    RtfWriter(const RichDocument& document, const RtfWriteHooks& hooks) : doc_(document), hooks_(hooks) {}

    // Writes the body into its own buffer first and puts it behind the header at the end. Line,
    // cell and border colours are met only while the items are written, yet the colour table has
    // to stand before the text that uses it.
    QByteArray write()
    {
        // Registers the fonts and colours of the styles and lists up front. The style sheet and
        // the list tables are written after the font and colour tables, so a font or colour first
        // met there would get a number that is missing from the table.
        collectTables(doc_.items);
        QByteArray body;
        writeItems(doc_.items, body, 0, kDefaultTableTwips);
        QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
        writeFontTable(out);
        writeColorTable(out);
        writeStyleSheet(out);
        writeListTables(out);
        out += body;
        out += "}\n";
        return out;
    }

private:
    // ---- tables of the header ----

    int fontIndex(const QString& name)
    {
        const auto found = fonts_.find(name);
        if (found != fonts_.end())
            return found->second;
        const int index = static_cast<int>(fontOrder_.size());
        fonts_[name] = index;
        fontOrder_.push_back(name);
        return index;
    }

    // The colour table index of a colour (system colours resolved); 0 for none.
    int colorIndex(TColor color)
    {
        if (color == clNone)
            return 0;
        // System colours are resolved and cut to 24 bits before the lookup, so a system colour and
        // a plain colour of the same RGB value share one entry.
        const TColor rgb = ResolveColor(color) & 0xFFFFFFu;
        const auto found = colors_.find(rgb);
        if (found != colors_.end())
            return found->second;
        // Numbers start at 1 because writeColorTable() opens with an empty entry that takes index
        // 0. The first colour added is thus 1 and sits at position 0 of colorOrder_.
        const int index = static_cast<int>(colorOrder_.size()) + 1;
        colors_[rgb] = index;
        colorOrder_.push_back(rgb);
        return index;
    }

    // Must run before any other table is numbered: the order of these calls fixes the indexes, and
    // colours without a value (clNone) add nothing.
    void collectTables(const RichItems& items)
    {
        // The first call, so Arial becomes font 0, the one that \deff0 names.
        fontIndex(QStringLiteral("Arial"));
        for (const TextStyle& style : doc_.style.textStyles) {
            fontIndex(style.fontName);
            colorIndex(style.color);
            colorIndex(style.backColor);
        }
        for (const ParaStyle& style : doc_.style.paraStyles) {
            colorIndex(style.backColor);
            colorIndex(style.borderColor);
        }
        for (const ListStyle& list : doc_.style.listStyles)
            for (const ListLevel& level : list.levels)
                fontIndex(level.fontName);
        (void)items;
    }

    void writeFontTable(QByteArray& out)
    {
        // The position in fontOrder_ is the \f number, so the entries have to be written in
        // exactly this order.
        out += "{\\fonttbl";
        for (size_t k = 0; k < fontOrder_.size(); ++k)
            out += "{\\f" + number(static_cast<qint64>(k)) + "\\fnil\\fcharset0 " + escapeText(fontOrder_[k]) + ";}";
        out += "}\n";
    }

    void writeColorTable(QByteArray& out)
    {
        // The lone semicolon after \colortbl is the empty entry 0, the reader's automatic colour.
        // It is what colorIndex() means by 0 for clNone.
        out += "{\\colortbl;";
        for (TColor rgb : colorOrder_)
            out += "\\red" + number(RedOf(rgb)) + "\\green" + number(GreenOf(rgb)) + "\\blue" + number(BlueOf(rgb)) + ";";
        out += "}\n";
    }

    void writeStyleSheet(QByteArray& out)
    {
        const StyleSheet& sheet = doc_.style;
        // Readers match styles by name (LibreOffice keeps one style per
        // name), so a name used again gets a number: "Normal 2".
        QSet<QString> used;
        // One set serves paragraph and text styles alike: with a paragraph style and a text style
        // both called "Normal", the second is written as "Normal 2". If "Normal 2" is taken as
        // well, the loop goes on to "Normal 3".
        auto unique = [&used](const QString& name) {
            QString out = name;
            for (int n = 2; used.contains(out); ++n)
                out = name + QLatin1Char(' ') + QString::number(n);
            used.insert(out);
            return out;
        };
        out += "{\\stylesheet";
        // The \s number is the index of the paragraph style, the same number writeParagraph()
        // refers to.
        for (size_t k = 0; k < sheet.paraStyles.size(); ++k)
            out += "{\\s" + number(static_cast<qint64>(k)) + paraProperties(sheet.paraStyles[k]) + " "
                   + escapeText(unique(sheet.paraStyles[k].name)) + ";}";
        // \* lets a reader that does not know character styles skip the group, and \additive adds
        // the style's properties to those of the paragraph instead of replacing them.
        for (size_t k = 0; k < sheet.textStyles.size(); ++k)
            out += "{\\*\\cs" + number(characterStyleNumber(static_cast<int>(k))) + "\\additive"
                   + charProperties(sheet.textStyles[k]) + " " + escapeText(unique(sheet.textStyles[k].name)) + ";}";
        out += "}\n";
    }

    // Character styles are numbered on from the paragraph styles, because both kinds share one
    // range of numbers in the style sheet. With three paragraph styles (\s0 to \s2), text style 0
    // is \cs3. The style sheet and itemContent() both go through here and so agree.
    qint64 characterStyleNumber(int textStyle) const
    {
        return static_cast<qint64>(doc_.style.paraStyles.size()) + textStyle;
    }

    // The codes that \levelnfc takes for the kinds of numbering. A kind outside the enumeration
    // falls through to the bullet's code.
    static int numberFormatOf(ListKind kind)
    {
        switch (kind) {
        case ListKind::Decimal: return 0;
        case ListKind::UpperRoman: return 1;
        case ListKind::LowerRoman: return 2;
        case ListKind::UpperAlpha: return 3;
        case ListKind::LowerAlpha: return 4;
        case ListKind::Bullet: return 23;
        }
        return 23;
    }

    // The level text: its length first, then the characters, "%N:s" as the
    // number placeholder of level N.
    QByteArray levelText(const ListLevel& level)
    {
        QString text;
        QByteArray numbers;
        const QString& source = level.text;
        for (qsizetype k = 0; k < source.size(); ++k) {
            // A bullet's text is taken literally, even if it contains a percent sign. The bound k
            // + 3 keeps the look-ahead for the digit and ":s" inside the string.
            if (level.kind != ListKind::Bullet && source[k] == QLatin1Char('%') && k + 3 < source.size()
                && source[k + 1].isDigit() && source.mid(k + 2, 2) == QLatin1String(":s")) {
                // Positions count from 1, since the length byte in front of the text takes
                // position 0. The position is noted before the character is appended, so
                // text.size() is still the number of characters before it.
                numbers += "\\'" + QByteArray::number(text.size() + 1, 16).rightJustified(2, '0');
                text += QChar(static_cast<char16_t>(source[k + 1].digitValue()));
                // Skips the digit and ":s"; the loop's own ++k passes the percent sign.
                k += 3;
            } else {
                text += source[k];
            }
        }
        if (text.isEmpty())
            text = level.kind == ListKind::Bullet ? QString(QChar(0x2022)) : QStringLiteral("\u0000.");
        // The length is a single byte of two hex digits, hence the limit of 255.
        QByteArray out = "{\\leveltext\\'" + QByteArray::number(std::min<qsizetype>(text.size(), 255), 16).rightJustified(2, '0');
        // Level placeholders are control codes, which escapeText() would drop, so they are written
        // here as \'0N.
        for (QChar ch : text)
            out += ch.unicode() < 9 ? "\\'0" + QByteArray::number(ch.unicode()) : escapeText(QString(ch));
        out += ";}{\\levelnumbers" + numbers + ";}";
        return out;
    }

    // Writes the list definitions and then one override for each, since paragraphs refer to a list
    // through an override (\ls) and not directly. List k gets number k + 1 as its \listid and its
    // \ls, and listMarker() must use the same number.
    void writeListTables(QByteArray& out)
    {
        const auto& lists = doc_.style.listStyles;
        // Without lists both tables are left out altogether.
        if (lists.empty())
            return;
        out += "{\\*\\listtable";
        for (size_t k = 0; k < lists.size(); ++k) {
            out += "{\\list\\listtemplateid" + number(static_cast<qint64>(k) + 1);
            for (const ListLevel& level : lists[k].levels) {
                // \fi is relative to \li, so the left indent is taken off the marker's position. A
                // marker at 24 pixels with text at 48 gives \li720 and \fi-360, a hanging marker.
                const int left = level.leftIndent * kTwipsPerPixel;
                out += "{\\listlevel\\levelnfc" + number(numberFormatOf(level.kind)) + "\\levelstartat" + number(level.startFrom)
                       + levelText(level) + "\\f" + number(fontIndex(level.fontName)) + "\\fi"
                       + number(level.markerIndent * kTwipsPerPixel - left) + "\\li" + number(left) + "}";
            }
            out += "{\\listname " + escapeText(lists[k].name) + ";}\\listid" + number(static_cast<qint64>(k) + 1) + "}";
        }
        out += "}\n{\\*\\listoverridetable";
        for (size_t k = 0; k < lists.size(); ++k)
            out += "{\\listoverride\\listid" + number(static_cast<qint64>(k) + 1) + "\\listoverridecount0\\ls"
                   + number(static_cast<qint64>(k) + 1) + "}";
        out += "}\n";
    }

    // ---- properties ----

    QByteArray paraProperties(const ParaStyle& p)
    {
        QByteArray out;
        switch (p.alignment) {
        case ParaAlignment::Left: out += "\\ql"; break;
        case ParaAlignment::Right: out += "\\qr"; break;
        case ParaAlignment::Center: out += "\\qc"; break;
        case ParaAlignment::Justify: out += "\\qj"; break;
        }
        if (p.firstIndent)
            out += "\\fi" + number(p.firstIndent * kTwipsPerPixel);
        if (p.leftIndent)
            out += "\\li" + number(p.leftIndent * kTwipsPerPixel);
        if (p.rightIndent)
            out += "\\ri" + number(p.rightIndent * kTwipsPerPixel);
        if (p.spaceBefore)
            out += "\\sb" + number(p.spaceBefore * kTwipsPerPixel);
        if (p.spaceAfter)
            out += "\\sa" + number(p.spaceAfter * kTwipsPerPixel);
        // Line spacing is a percentage, and with \slmult1 a single line counts as 240. 150 percent
        // therefore becomes \sl360; 100 is the default and is not written.
        if (p.lineSpacing != 100 && p.lineSpacing > 0)
            out += "\\sl" + number(std::lround(p.lineSpacing * 240 / 100.0)) + "\\slmult1";
        if (p.backColor != clNone)
            out += "\\cbpat" + number(colorIndex(p.backColor));
        if (p.borderStyle != ParaBorderStyle::None) {
            const QByteArray kind = p.borderStyle == ParaBorderStyle::Double ? "\\brdrdb"
                                  : p.borderStyle == ParaBorderStyle::Single ? "\\brdrs"
                                                                              : "\\brdrth";
            // The border words form a sequence: \box picks the four sides, and the kind, width and
            // colour that follow apply to it. A width below one pixel is raised to one.
            out += "\\box" + kind + "\\brdrw" + number(std::max(1, p.borderWidth) * kTwipsPerPixel) + "\\brdrcf"
                   + number(colorIndex(p.borderColor));
        }
        if (p.rightToLeft)
            out += "\\rtlpar";
        return out;
    }

    // Gives the properties that differ from the state after \plain, plus font and size, which are
    // always written. It is used for the style sheet, for the paragraph mark and for the text
    // items, so a new property added here reaches all three. \fs counts half points: size 10 is
    // \fs20.
    QByteArray charProperties(const TextStyle& s)
    {
        QByteArray out = "\\f" + number(fontIndex(s.fontName)) + "\\fs" + number(std::max(1, s.size) * 2);
        // The window text colour is left to the reader's automatic colour instead of being fixed
        // to an RGB value.
        if (s.color != clWindowText && s.color != clNone)
            out += "\\cf" + number(colorIndex(s.color));
        if (s.backColor != clNone)
            out += "\\highlight" + number(colorIndex(s.backColor));
        if (s.bold)
            out += "\\b";
        if (s.italic)
            out += "\\i";
        if (s.underline)
            out += "\\ul";
        if (s.strikeOut)
            out += "\\strike";
        if (s.allCaps)
            out += "\\caps";
        if (s.verticalShift == kSuperscriptShift)
            out += "\\super";
        else if (s.verticalShift == -kSuperscriptShift)
            out += "\\sub";
        else if (s.verticalShift > 0)
            out += "\\up" + number(std::lround(s.verticalShift * s.size * 2 / 100.0));
        else if (s.verticalShift < 0)
            out += "\\dn" + number(std::lround(-s.verticalShift * s.size * 2 / 100.0));
        return out;
    }

    // ---- text ----

    // Text in RTF: ASCII as it is (with \ { } escaped), Windows-1252
    // characters as \'hh, every other character as \uN with "?" (\uc1).
    // Control characters other than the tab are dropped.
    static QByteArray escapeText(const QString& text)
    {
        QByteArray out;
        out.reserve(text.size() + 8);
        for (QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                // Has to come before the control character test below, which would drop the tab.
                // The space after \tab ends the control word and is not part of the text.
                out += static_cast<char>(c);
            } else if (c == '\t') {
                out += "\\tab ";
            } else if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F || c == 0xFFFE || c == 0xFFFF) {
                // Line breaks go too: inside an item they have no meaning in RTF text, where line
                // ends are written as \line and \par.
                continue;
            } else if (const unsigned char byte = unicodeToAnsiChar(c); byte >= 0x80 && ansiCharToUnicode(byte) == c) {
                out += "\\'" + QByteArray::number(byte, 16).rightJustified(2, '0');
            } else {
                out += "\\u" + number(c > 0x7FFF ? static_cast<int>(c) - 65536 : static_cast<int>(c)) + "?";
            }
        }
        return out;
    }

    // A link target inside the field's quotes: a backslash doubled, a double
    // quote as %22 (readers differ on quotes escaped inside field texts; in
    // a link target %22 means the same).
    static QByteArray fieldText(const QString& text)
    {
        QString quoted;
        for (QChar ch : text) {
            if (ch == QLatin1Char('"')) {
                quoted += QLatin1String("%22");
                continue;
            }
            if (ch == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += ch;
        }
        return escapeText(quoted);
    }

    // ---- items ----

    bool isLink(const RichItem& item) const
    {
        if (item.kind == ItemKind::HotPicture || item.kind == ItemKind::Hotspot)
            return true;
        return item.kind == ItemKind::Text && doc_.style.textStyle(item.styleNo).hyperlink;
    }

    // The hook, when set, decides alone. Otherwise the tag is the target, and a text item without
    // a tag uses its own text, as with an address typed into the document. An empty result means
    // that writeParagraph() writes the content without a field.
    QString linkTarget(const RichItem& item) const
    {
        if (hooks_.hyperlinkTarget)
            return hooks_.hyperlinkTarget(item);
        return item.tag.isEmpty() && item.kind == ItemKind::Text ? item.text : item.tag;
    }

    // The items of the document (depth 0) or of a table cell (depth 1 in a
    // table of the document, 2 in a table inside such a cell, ...). The last
    // paragraph of a cell ends with the cell's mark instead of \par. Tables
    // of no stated width take width (twips).
    void writeItems(const RichItems& items, QByteArray& out, int depth, int width)
    {
        const int count = items.count();
        int k = 0;
        while (k < count) {
            const RichItem& first = items[k];
            if (first.kind == ItemKind::Table) {
                // Readers join the rows of tables that follow each other
                // into one table: a marked, tiny empty paragraph parts them
                // (this reader drops it again).
                if (k > 0 && items[k - 1].kind == ItemKind::Table)
                    out += tableMembership("\\pard\\plain", depth) + "\\fs2{\\*\\zttablegap}\\par\n";
                writeTable(first, out, depth, width);
                ++k;
                continue;
            }
            // The item at k opens a paragraph whether or not it is marked newParagraph. The run
            // ends before the next item so marked or before a table, so each turn takes at least
            // one item.
            int end = k + 1;
            while (end < count && !items[end].newParagraph && items[end].kind != ItemKind::Table)
                ++end;
            writeParagraph(items, k, end, out, depth);
            // In a cell the last paragraph gets no \par, because \cell or \nestcell ends it; a
            // \par there would add an empty paragraph to the cell.
            out += depth > 0 && end >= count ? QByteArray() : QByteArray("\\par\n");
            k = end;
        }
    }

    // start and the words that put a paragraph into the cells of depth.
    static QByteArray tableMembership(const QByteArray& start, int depth)
    {
        QByteArray out = start;
        if (depth > 0)
            out += "\\intbl";
        if (depth > 1)
            out += "\\itap" + number(depth);
        return out;
    }

    // Items [begin, end) of one paragraph.
    void writeParagraph(const RichItems& items, int begin, int end, QByteArray& out, int depth)
    {
        const RichItem& first = items[begin];
        // Inside a table \pagebb is left out, both for lines and for ordinary paragraphs.
        const bool inTable = depth > 0;
        // A horizontal line: an empty paragraph with a bottom border.
        if (first.kind == ItemKind::Line && end == begin + 1) {
            out += tableMembership("\\pard\\plain", depth) + (first.pageBreak && !inTable ? "\\pagebb" : "")
                   + "\\brdrb\\brdrs\\brdrw" + number(std::max(1, first.lineWidth) * kTwipsPerPixel);
            if (first.lineColor != clNone)
                out += "\\brdrcf" + number(colorIndex(first.lineColor));
            out += checkpoint(first) + " ";
            return;
        }
        const ParaStyle& para = doc_.style.paraStyle(first.paraNo);
        // The style number is held within the range written by writeStyleSheet(), so \s does not
        // name an entry that the sheet lacks.
        out += tableMembership("\\pard\\plain\\s" + number(std::clamp<qint64>(first.paraNo, 0, qint64(doc_.style.paraStyles.size()) - 1)), depth)
               + paraProperties(para);
        if (first.pageBreak && !inTable)
            out += "\\pagebb";
        int k = begin;
        // The marker belongs to the paragraph's properties and text prefix, so it is written ahead
        // of the items and the main loop starts after it.
        if (first.kind == ItemKind::ListMarker) {
            out += listMarker(first);
            ++k;
        }
        // The first text item's properties stand for the paragraph mark too,
        // so an empty paragraph keeps its text style.
        for (int t = k; t < end; ++t) {
            if (items[t].kind == ItemKind::Text) {
                // Written outside any group, so it still holds when the paragraph mark is reached;
                // the text items carry their own properties in groups.
                out += charProperties(doc_.style.textStyle(items[t].styleNo));
                break;
            }
        }
        // Ends the last control word. Without the space, text that starts with a letter or digit
        // would be read as part of that word.
        out += ' ';
        for (; k < end; ++k) {
            const RichItem& item = items[k];
            // The first item cannot break the line, as the paragraph has just begun there.
            if (k > begin && item.newLine)
                out += "\\line ";
            out += checkpoint(item);
            QByteArray content = itemContent(item);
            // Items that produce nothing, such as an empty text or a picture that cannot be read,
            // get no field, so no empty link is left behind.
            if (isLink(item) && !content.isEmpty()) {
                const QString target = linkTarget(item);
                if (!target.isEmpty())
                    content = "{\\field{\\*\\fldinst HYPERLINK \"" + fieldText(target) + "\"}{\\fldrslt " + content + "}}";
            }
            out += content;
        }
    }

    // A bookmark that starts and ends at the same place: it marks a position, not a stretch of
    // text. Both groups need the identical name for a reader to pair them.
    QByteArray checkpoint(const RichItem& item) const
    {
        if (!item.checkpoint)
            return {};
        const QByteArray name = escapeText(*item.checkpoint);
        return "{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}";
    }

    // The marker: the list and level, and the marker's text for readers that
    // know no list tables.
    QByteArray listMarker(const RichItem& marker)
    {
        const auto& lists = doc_.style.listStyles;
        if (marker.listNo < 0 || marker.listNo >= static_cast<int>(lists.size()) || lists[marker.listNo].levels.empty())
            return {};
        const auto& levels = lists[marker.listNo].levels;
        const int level = std::clamp(marker.level, 0, static_cast<int>(levels.size()) - 1);
        // Running numbers: a marker continues the count of its list and level.
        auto& counter = counters_[{marker.listNo, level}];
        // A missing counter is created as 0, which stands for "not started" and takes the marker's
        // own startFrom; after that each marker adds one. With startFrom 3 the markers of one
        // level run 3, 4, 5.
        counter = counter == 0 ? marker.startFrom : counter + 1;
        // Forgets the deeper levels of this list, so that they start afresh under the new number.
        // Erasing other entries of a std::map leaves the reference to this counter valid.
        for (auto it = counters_.begin(); it != counters_.end();)
            it = it->first.first == marker.listNo && it->first.second > level ? counters_.erase(it) : std::next(it);
        const ListLevel& l = levels[level];
        QString text = l.text;
        if (l.kind != ListKind::Bullet) {
            for (int n = 0; n < 9; ++n) {
                const auto other = counters_.find({marker.listNo, n});
                const int value = other != counters_.end() ? other->second : 1;
                const ListKind kind = n < static_cast<int>(levels.size()) ? levels[n].kind : l.kind;
                // The format string yields "%0:s", "%1:s" and so on, as the doubled percent sign
                // keeps its first half. With level 0 at 2 and level 1 at 1, "%0:s.%1:s" becomes
                // "2.1". A level that has no counter is shown as 1.
                text.replace(QStringLiteral("%%1:s").arg(n), numberText(kind, value));
            }
        }
        // A reader that knows list tables skips the \pntext group and makes its own marker, so the
        // number does not appear twice.
        QByteArray out = "{\\pntext\\f" + number(fontIndex(l.fontName)) + " " + escapeText(text) + "\\tab}";
        out += "\\ls" + number(marker.listNo + 1) + "\\ilvl" + number(level);
        // Written after paraProperties(), so the level's indents override those of the paragraph
        // style. \fi is again relative to \li, as in writeListTables().
        if (l.leftIndent || l.markerIndent)
            out += "\\fi" + number((l.markerIndent - l.leftIndent) * kTwipsPerPixel) + "\\li" + number(l.leftIndent * kTwipsPerPixel);
        return out;
    }

    static QString numberText(ListKind kind, int value)
    {
        switch (kind) {
        case ListKind::LowerAlpha: case ListKind::UpperAlpha: {
            QString out;
            // Counts in base 26 without a zero, from the last letter forward: 26 is "z", 27 gives
            // "a" and leaves 1 for another "a", so "aa", and 28 is "ab". Values below 1 count as
            // 1.
            for (int v = std::max(1, value); v > 0; v = (v - 1) / 26)
                out.prepend(QChar(u'a' + (v - 1) % 26));
            return kind == ListKind::UpperAlpha ? out.toUpper() : out;
        }
        case ListKind::LowerRoman: case ListKind::UpperRoman: {
            // The subtractive pairs stand among the amounts in falling order, so taking the
            // largest that fits is enough: 1994 is m, cm, xc, iv.
            static const std::pair<int, const char*> parts[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                                {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                                {5, "v"},    {4, "iv"},   {1, "i"}};
            QString out;
            // The letters cover 1 to 3999; values outside are shown as the nearest end of that
            // range.
            int v = std::clamp(value, 1, 3999);
            for (const auto& [amount, letters] : parts)
                for (; v >= amount; v -= amount)
                    out += QLatin1String(letters);
            return kind == ListKind::UpperRoman ? out.toUpper() : out;
        }
        default:
            return QString::number(value);
        }
    }

    // Returns a complete group for the item or nothing at all. writeParagraph() relies on this to
    // wrap the result in a link field and to skip items without content.
    QByteArray itemContent(const RichItem& item)
    {
        switch (item.kind) {
        case ItemKind::Text: {
            if (item.text.isEmpty())
                return {};
            const int style = std::clamp<int>(item.styleNo, 0, static_cast<int>(doc_.style.textStyles.size()) - 1);
            // The style number and the full properties are both written, so the text looks right
            // in readers that ignore \cs. The closing brace ends the properties with the item.
            return "{\\cs" + number(characterStyleNumber(style)) + charProperties(doc_.style.textStyle(style)) + " "
                   + escapeText(item.text) + "}";
        }
        case ItemKind::Picture: case ItemKind::HotPicture:
            return pictureContent(item, item.picture);
        case ItemKind::Bullet: case ItemKind::Hotspot: {
            // These items hold just the numbers of an image list, and the hook alone can turn them
            // into an image. Without it they are left out.
            if (!hooks_.imageList)
                return {};
            const QImage image = hooks_.imageList(item.imageList, item.imageIndex);
            if (image.isNull())
                return {};
            return pictureContent(item, Picture{QStringLiteral("png"), pngBytes(image)});
        }
        default:
            return {};  // controls and list markers write nothing here
        }
    }

    static QByteArray pngBytes(const QImage& image)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    // Tries the ways to write a picture in order: the caller's hook, metafiles as hex, JPEG and
    // PNG data unchanged, and at last any other format decoded and stored as PNG. A picture with
    // no usable size or image gives an empty result.
    QByteArray pictureContent(const RichItem& item, const Picture& picture)
    {
        if (hooks_.picture) {
            QByteArray custom;
            // When the hook returns true its bytes are final, even if there are none; false goes
            // on to the usual way.
            if (hooks_.picture(item, picture, custom))
                return custom;
        }
        if (picture.format == QLatin1String("wmf") || picture.format == QLatin1String("emf")) {
            // Metafiles go back as they came; their size is the item's own.
            QByteArray out = picture.format == QLatin1String("wmf") ? "{\\pict\\wmetafile8" : "{\\pict\\emfblip";
            // For metafiles \picw and \pich are in hundredths of a millimetre and the goal sizes
            // in twips: 96 pixels are one inch, so 2540 and 1440. A size of zero is left out.
            if (item.width > 0)
                out += "\\picw" + number(std::lround(item.width * 2540 / 96.0)) + "\\picwgoal" + number(item.width * kTwipsPerPixel);
            if (item.height > 0)
                out += "\\pich" + number(std::lround(item.height * 2540 / 96.0)) + "\\pichgoal" + number(item.height * kTwipsPerPixel);
            return out + " " + picture.data.toHex() + "}";
        }
        const QSize size = pictureNaturalSize(picture);
        if (!size.isValid() || size.isEmpty())
            return {};
        if (picture.format == QLatin1String("jpeg"))
            return rtfPicture("jpegblip", picture.data, size, item.width, item.height);
        if (picture.format == QLatin1String("png"))
            return rtfPicture("pngblip", picture.data, size, item.width, item.height);
        // JPEG and PNG have returned above without being decoded, so their data is not compressed
        // anew.
        const QImage image = decodePicture(picture);
        if (image.isNull())
            return {};
        return rtfPicture("pngblip", pngBytes(image), size, item.width, item.height);
    }

    // ---- tables ----

    // Column widths in twips: a single-column cell's width where one states
    // it, the rest shared out of the table's width (available when it states
    // none, percentages of available).
    std::vector<int> columnWidths(const RichTable& table, int available) const
    {
        int total = available;
        if (table.bestWidth > 0)
            total = table.bestWidth * kTwipsPerPixel;
        else if (table.bestWidth < 0)
            total = available * std::clamp(-table.bestWidth, 1, 100) / 100;
        std::vector<int> widths(static_cast<size_t>(table.cols()), 0);
        for (int c = 0; c < table.cols(); ++c) {
            for (int r = 0; r < table.rows() && !widths[c]; ++r) {
                const RichCell& cell = table.cell(r, c);
                if (cell.covered || cell.colSpan != 1 || cell.bestWidth == 0)
                    continue;
                widths[c] = cell.bestWidth > 0 ? cell.bestWidth * kTwipsPerPixel : total * std::clamp(-cell.bestWidth, 1, 100) / 100;
            }
        }
        int used = 0, open = 0;
        for (int w : widths) {
            used += w;
            open += w == 0;
        }
        for (int& w : widths)
            if (w == 0)
                w = std::max(360, (total - used) / std::max(1, open));
        return widths;
    }

    // A table whose cells are at depth + 1. A table of the document writes
    // each row's definition before its cells and ends it with \row; a table
    // inside a cell writes its cells (\nestcell), then the definition in
    // \nesttableprops with \nestrow, then the paragraph mark that readers
    // without nested tables take instead (\nonesttables).
    void writeTable(const RichItem& item, QByteArray& out, int depth, int width)
    {
        const RichTable& table = *item.table;
        const int cellDepth = depth + 1;
        const bool nested = depth > 0;
        // The break goes into a paragraph of its own ahead of the table, since the rows do not
        // carry \pagebb.
        if (item.pageBreak && !nested)
            out += "\\pard\\plain\\page\n";
        if (item.checkpoint)
            out += tableMembership("\\pard\\plain", depth) + checkpoint(item) + "\n";
        const std::vector<int> widths = columnWidths(table, width);
        // The origin cell of every place.
        std::vector<std::pair<int, int>> owner(static_cast<size_t>(table.rows()) * table.cols(), {-1, -1});
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.cols(); ++c) {
                const RichCell& cell = table.cell(r, c);
                if (cell.covered)
                    continue;
                for (int rr = r; rr < std::min(table.rows(), r + cell.rowSpan); ++rr)
                    for (int cc = c; cc < std::min(table.cols(), c + cell.colSpan); ++cc)
                        owner[static_cast<size_t>(rr) * table.cols() + cc] = {r, c};
            }
        const bool borders = table.cellBorderWidth > 0 && table.cellBorderStyle != TableBorderStyle::None;
        const QByteArray cellEnd = nested ? "\\nestcell\n" : "\\cell\n";
        const QByteArray emptyParagraph = tableMembership("\\pard\\plain", cellDepth) + " ";
        for (int r = 0; r < table.rows(); ++r) {
            QByteArray definition = "\\trowd\\trgaph" + number(table.cellPadding * kTwipsPerPixel) + "\\trleft0";
            if (table.bestWidth > 0)
                definition += "\\trftsWidth3\\trwWidth" + number(table.bestWidth * kTwipsPerPixel);
            else if (table.bestWidth < 0)
                definition += "\\trftsWidth2\\trwWidth" + number(std::clamp(-table.bestWidth, 1, 100) * 50);
            QByteArray contents;
            // \cellx gives the right edge of a cell counted from the row's left, not its width, so
            // the widths add up along the row.
            int edge = 0;
            int c = 0;
            while (c < table.cols()) {
                const auto [originRow, originCol] = owner[static_cast<size_t>(r) * table.cols() + c];
                if (originRow < 0) {  // a place no cell covers: an empty cell
                    edge += widths[c];
                    definition += "\\cellx" + number(edge);
                    contents += emptyParagraph + cellEnd;
                    ++c;
                    continue;
                }
                const RichCell& cell = table.cell(originRow, originCol);
                const int span = std::min(cell.colSpan, table.cols() - originCol);
                for (int k = 0; k < span; ++k)
                    edge += widths[originCol + k];
                // A cell that spans rows is opened with \clvmgf in its first row and continued
                // with \clvmrg in each row below, where it still needs a definition and an empty
                // cell of the same width.
                if (originRow != r)
                    definition += "\\clvmrg";
                else if (cell.rowSpan > 1)
                    definition += "\\clvmgf";
                definition += cellProperties(cell, borders, table);
                // \cellx closes the definition of the cell, so its merge flags, borders, colour
                // and widths have to come before it.
                definition += "\\cellx" + number(edge);
                const RichItems& items = cell.items;
                if (originRow == r) {
                    int cellWidth = 0;
                    for (int k = 0; k < span; ++k)
                        cellWidth += widths[originCol + k];
                    // Cell content is written once, in the origin row. The inner width, less the
                    // padding on both sides, is what a nested table without a width of its own
                    // gets, with 360 twips as the least.
                    writeItems(items, contents, cellDepth, std::max(360, cellWidth - 2 * table.cellPadding * kTwipsPerPixel));
                }
                // A cell ends in a paragraph: after a table inside it, or
                // when it is covered or empty, an empty one.
                if (originRow != r || items.isEmpty() || items[items.count() - 1].kind == ItemKind::Table)
                    contents += emptyParagraph;
                contents += cellEnd;
                // Jumps past the whole span, as one \cellx and one cell mark stand for all its
                // columns.
                c = originCol + span;
            }
            if (nested)
                out += contents + "{\\*\\nesttableprops" + definition + "\\nestrow}{\\nonesttables\\par}\n";
            else
                out += definition + "\n" + contents + "\\row\n";
        }
        if (!nested)
            out += "\\pard\\plain\n";
    }

    // Gives the words between the merge flags and \cellx. Vertically merged continuation cells get
    // the same ones as their origin, so the merged area looks alike in each row.
    QByteArray cellProperties(const RichCell& cell, bool borders, const RichTable& table)
    {
        QByteArray out;
        switch (cell.verticalAlign) {
        case CellVerticalAlign::Top: out += "\\clvertalt"; break;
        case CellVerticalAlign::Middle: out += "\\clvertalc"; break;
        case CellVerticalAlign::Bottom: out += "\\clvertalb"; break;
        case CellVerticalAlign::Default: break;
        }
        if (cell.color != clNone)
            out += "\\clcbpat" + number(colorIndex(cell.color));
        if (borders) {
            // The cell's own border colour goes before the table's; the width comes from the table
            // for all cells.
            const TColor color = cell.borderColor != clNone ? cell.borderColor : table.cellBorderColor;
            const QByteArray side = "\\brdrs\\brdrw" + number(table.cellBorderWidth * kTwipsPerPixel) + "\\brdrcf" + number(colorIndex(color));
            const std::pair<bool, const char*> sides[] = {{cell.borderLeft, "\\clbrdrl"}, {cell.borderTop, "\\clbrdrt"},
                                                          {cell.borderRight, "\\clbrdrr"}, {cell.borderBottom, "\\clbrdrb"}};
            // A side that is switched off is written as \brdrnone, so it is stated outright and
            // not left to the reader's default.
            for (const auto& [on, word] : sides)
                out += QByteArray(word) + (on ? side : QByteArray("\\brdrnone"));
        }
        if (cell.bestWidth > 0)
            out += "\\clftsWidth3\\clwWidth" + number(cell.bestWidth * kTwipsPerPixel);
        else if (cell.bestWidth < 0)
            out += "\\clftsWidth2\\clwWidth" + number(std::clamp(-cell.bestWidth, 1, 100) * 50);
        return out;
    }

    const RichDocument& doc_;
    const RtfWriteHooks& hooks_;
    // Font and colour lookups with their order of first use; map and vector are changed together
    // in fontIndex() and colorIndex().
    std::map<QString, int> fonts_;
    std::vector<QString> fontOrder_;
    std::map<TColor, int> colors_;
    std::vector<TColor> colorOrder_;
    // The last number given out, by list number and level. listMarker() is its one user, and the
    // entries live on across paragraphs and table cells.
    std::map<std::pair<int, int>, int> counters_;
};

}  // namespace

// Writes the encoded data as hex with its natural size in pixels, and expresses the wanted size as
// a scale in percent: 200 pixels shown at 100 give \picscalex50. A wanted size of 0 or less writes
// no scale, which leaves that direction at its natural size.
QByteArray rtfPicture(const char* blip, const QByteArray& data, QSize size, int ownWidth, int ownHeight)
{
    QByteArray out = "{\\pict\\" + QByteArray(blip) + "\\picw" + number(size.width()) + "\\pich" + number(size.height());
    if (ownWidth > 0 && size.width() > 0)
        out += "\\picscalex" + number(std::lround(ownWidth * 100.0 / size.width()));
    if (ownHeight > 0 && size.height() > 0)
        out += "\\picscaley" + number(std::lround(ownHeight * 100.0 / size.height()));
    // The size to show before scaling, at 96 pixels to the inch: without it
    // readers take the size from the density the picture file states.
    out += "\\picwgoal" + number(qint64(size.width()) * kTwipsPerPixel) + "\\pichgoal"
           + number(qint64(size.height()) * kTwipsPerPixel);
    return out + " " + data.toHex() + "}";
}

QByteArray saveRichRtf(const RichDocument& document, const RtfWriteHooks& hooks)
{
    return RtfWriter(document, hooks).write();
}

// The writer keeps a reference to the document, and a copy returned by value lives only to the end
// of this expression. Creating the writer and calling write() must therefore stay in one
// statement.
QByteArray saveRichRtf(const RichDocument& document, const DocumentRange& range, const RtfWriteHooks& hooks)
{
    return RtfWriter(document.copyRange(range), hooks).write();
}

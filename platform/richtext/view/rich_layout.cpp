// Layout of formatted documents (see rich_layout.h).
//
// A paragraph is cut into pieces (words with their trailing spaces, tabs,
// pictures and other objects, tables), the pieces are set on lines greedily,
// and each line is aligned, justified or mirrored for right-to-left text.
// Neighbouring pieces of one text item on a line become one box.
#include "platform/richtext/view/rich_layout.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

namespace {

// Added to a marker's advance but not to its ink width, so the text after the marker starts past
// the gap while the marker's own box ends before it.
constexpr int kMarkerGap = 4;      // between a list marker and its text
// Size used when neither the item's picture nor the style sheet's invalidPicture decodes, so that
// the item still takes up room and can be hit.
constexpr QSize kMissingPicture{16, 16};

// Text, Tab, Object and Marker pieces share lines. A Rule or a Table gets a line to itself, which
// paragraph() enforces and placeLine() relies on when it looks at the first piece of a line alone.
enum class PieceKind { Text, Tab, Object, Marker, Rule, Table };

// The unit of line breaking: a piece is not split, so one wider than the line sticks out.
// makePieces() fills it in, paragraph() overwrites the width of tabs and markers once their
// position is known, and placeLine() turns it into a box.
struct Piece {
    PieceKind kind = PieceKind::Text;
    int item = -1;
    // Counted in characters of the text shownText() returns. They stay 0 for pieces that are not
    // text, and start == 0 is also how the line breaker recognises the first piece of an item.
    int start = 0, length = 0;
    int width = 0;       // advance
    // Wrapping and right alignment go by this width, so the spaces at the end of a line may hang
    // past the right edge instead of pushing a word down.
    int inkWidth = 0;    // width without trailing spaces
    int ascent = 0, descent = 0;
    int height = 0;      // objects
    VerticalAlign align = VerticalAlign::Baseline;
    bool endsWithSpace = false;
    QString markerText;
    // Index into the flow's tables_. It stays -1 while measuring, or when the item has no table.
    int table = -1;
    // The box of the text itself, whereas ascent and descent above are widened by the shift so
    // that the line makes room for raised or lowered text.
    int fontAscent = 0, fontHeight = 0;  // text: the font's box
    int shift = 0;                       // text: raised by
};

int roundUp(double value)
{
    // The small slack keeps floating-point noise from costing a pixel: 12.0000000001 gives 12,
    // while 12.01 gives 13.
    return static_cast<int>(std::ceil(value - 1e-6));
}

bool isBreakSpace(QChar c)
{
    // U+3000 is the full-width space of East Asian text. The no-break space is not in the list, so
    // words joined by it stay in one piece, and tabs are cut separately in textPieces().
    return c == QLatin1Char(' ') || c == QChar(0x3000);
}

// Fonts and their metrics by what makes them differ; finding a family is
// slow, and a document uses few fonts. Main thread only, like the layout.
struct FontEntry {
    QFont font;
    QFontMetricsF metrics;
    // Rounded up one by one, so their sum may be a pixel more than the height the metrics report.
    int ascent = 0, descent = 0;
    // Advances of the simple characters (below U+0300: Latin letters and
    // punctuation, which shape one glyph each), measured on first use.
    mutable std::vector<double> simple = std::vector<double>(0x300, -1.0);

    // The advance of text [from, to): summed from single characters where
    // every character is simple, else the run shaped as a whole.
    double advance(const QString& text, int from, int to) const
    {
        double sum = 0;
        for (int i = from; i < to; ++i) {
            // One character outside the table drops the sum so far and has the whole range
            // measured at once, since combining marks and joined scripts take widths that depend
            // on their neighbours.
            const char16_t c = text[i].unicode();
            if (c >= simple.size())
                return metrics.horizontalAdvance(text.mid(from, to - from));
            // A negative entry means not measured yet. The table is mutable because it fills up
            // during const calls.
            if (simple[c] < 0)
                simple[c] = metrics.horizontalAdvance(QChar(c));
            sum += simple[c];
        }
        return sum;
    }

    // advance(text, from, inkTo) and advance(text, from, to) in one walk
    // where every character is simple (the same sums).
    // REQUIRES: from <= inkTo <= to.
    std::pair<double, double> advances(const QString& text, int from, int inkTo, int to) const
    {
        double sum = 0, ink = 0;
        for (int i = from; i < to; ++i) {
            // The sum is noted before the character at inkTo is added. For "ab " with inkTo at 2,
            // ink is the width of "ab" and sum goes on to include the space.
            if (i == inkTo)
                ink = sum;
            const char16_t c = text[i].unicode();
            if (c >= simple.size())
                return {advance(text, from, inkTo), advance(text, from, to)};
            if (simple[c] < 0)
                simple[c] = metrics.horizontalAdvance(QChar(c));
            sum += simple[c];
        }
        // With no trailing spaces inkTo equals to, an index the loop does not reach, so ink would
        // still be 0 and the full sum is returned in its place.
        return {inkTo == to ? sum : ink, sum};
    }
};

const FontEntry& fontEntry(const TextStyle& style)
{
    // Entries stay for the process (a handful of fonts), so references to
    // them stay valid.
    using Key = std::tuple<QString, int, int>;
    static std::map<Key, std::unique_ptr<FontEntry>> cache;
    // Points to pixels at 96 dots per inch: 12 points give 16 pixels, 10 points give 13.33 and so
    // 13. The lower bound of 1 is there because QFont does not accept a pixel size of 0.
    const int pixels = std::max(1, static_cast<int>(std::lround(style.size * 96.0 / 72.0)));
    // Underline, strike-out and overline leave the advances alone but are part of the QFont handed
    // out by font(), so they must tell entries apart too. A new attribute set on the font below
    // needs its own bit here.
    const int flags = (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0)
                      | (style.strikeOut ? 8 : 0) | (style.overline ? 16 : 0);
    Key key{style.fontName, pixels, flags};
    auto found = cache.find(key);
    if (found != cache.end())
        return *found->second;
    QFont font(style.drawFamily());
    font.setPixelSize(pixels);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    font.setOverline(style.overline);
    // Kerning would make a pair of letters narrower than its two single advances, and the sums in
    // advance() would no longer match the text measured as a run.
    font.setKerning(false);
    auto entry = std::make_unique<FontEntry>(FontEntry{font, QFontMetricsF(font)});
    entry->ascent = roundUp(entry->metrics.ascent());
    entry->descent = roundUp(entry->metrics.descent());
    return *cache.emplace(std::move(key), std::move(entry)).first->second;
}

// first and rest are the left edges of the first line and of the lines after it, measured from the
// flow's left side. right is a distance inwards from the flow's right side, not a coordinate.
struct Indents {
    int first = 0, rest = 0, right = 0;
};

int textStyleCount(const RichDocument& document)
{
    return static_cast<int>(document.style.textStyles.size());
}

}  // namespace

QString shownText(const RichDocument& document, const RichItem& item)
{
    // Upper-casing can change the length, as "ß" becomes "SS". Pieces are cut from this text, and
    // boxOffsetAt() and boxOffsetX() cut the same text by the box's start and length, so the
    // offsets agree.
    if (textStyleCount(document) > 0 && document.style.textStyle(item.styleNo).allCaps)
        return item.text.toUpper();
    return item.text;
}

namespace {

QString formatNumber(ListKind kind, int value)
{
    // Counts a to z, then aa, with no digit for zero, which is why 1 is taken off at each step.
    // For 28, 27 % 26 = 1 gives "b", then n = 27 / 26 = 1 gives "a" in front: "ab". Values below 1
    // show as "a".
    auto alpha = [](int n, char base) {
        QString out;
        for (n = std::max(n, 1); n > 0; n = (n - 1) / 26)
            out.prepend(QChar(base + (n - 1) % 26));
        return out;
    };
    // The table runs from large to small and holds the subtractive pairs, so taking the largest
    // value that fits is enough: 1994 gives m, cm, xc, iv.
    auto roman = [](int n) {
        static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                             {90, "xc"},  {50, "l"},   {40, "xl"},  {10, "x"},   {9, "ix"},
                                                             {5, "v"},    {4, "iv"},   {1, "i"}};
        // Zero, negative numbers and 4000 upwards have no form in this table and are shown in
        // decimal digits.
        if (n <= 0 || n >= 4000)
            return QString::number(n);
        QString out;
        for (const auto& [value, text] : table)
            for (; n >= value; n -= value)
                out += QLatin1String(text);
        return out;
    };
    switch (kind) {
    // Not reached from listMarkerText(), which returns the text of a bullet level early and swaps
    // Bullet for Decimal when it refers to another level.
    case ListKind::Bullet: return {};
    case ListKind::Decimal: return QString::number(value);
    case ListKind::LowerAlpha: return alpha(value, 'a');
    case ListKind::UpperAlpha: return alpha(value, 'A');
    case ListKind::LowerRoman: return roman(value);
    case ListKind::UpperRoman: return roman(value).toUpper();
    }
    return {};
}

}  // namespace

// counters must hold one value for each level from 0 down to the marker's own, with the own level
// last, since the default format takes its level number from the size.
QString listMarkerText(const ListLevel& level, const std::vector<int>& counters, const ListStyle& list)
{
    if (level.kind == ListKind::Bullet)
        return level.text.isEmpty() ? QString(QChar(0x2022)) : level.text;
    // arg() replaces "%1" and leaves the percent sign in front of it, so three counters give
    // "%2:s.", the number of the deepest level followed by a dot.
    QString format = level.text.isEmpty() ? QStringLiteral("%%1:s.").arg(static_cast<int>(counters.size()) - 1) : level.text;
    // "%N:s" stands for the counter of level N in that level's numbering.
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        // The shortest placeholder, such as "%0:s", takes four characters, so i + 3 must still be
        // inside the format.
        if (format[i] == QLatin1Char('%') && i + 3 < format.size() && format[i + 1].isDigit()) {
            qsizetype j = i + 1;
            while (j < format.size() && format[j].isDigit())
                ++j;
            if (j + 1 < format.size() && format[j] == QLatin1Char(':') && format[j + 1] == QLatin1Char('s')) {
                const int levelNo = format.mid(i + 1, j - i - 1).toInt();
                // A placeholder for a level that has no counter is swallowed and prints nothing.
                if (levelNo >= 0 && levelNo < static_cast<int>(counters.size())) {
                    // The number takes the form of the level it names, not of the level the marker
                    // is on. With decimal levels and counters 2 and 5, "%0:s.%1:s)" gives "2.5)".
                    const ListKind kind = levelNo < static_cast<int>(list.levels.size()) ? list.levels[levelNo].kind : ListKind::Decimal;
                    out += formatNumber(kind == ListKind::Bullet ? ListKind::Decimal : kind, counters[levelNo]);
                }
                // j + 1 is the closing "s", and the loop's own step moves past it.
                i = j + 1;
                continue;
            }
        }
        // Ordinary characters end up here, and so does a percent sign that does not open a
        // complete placeholder.
        out += format[i];
    }
    return out;
}

// Builds one flow: pieces, lines, paragraphs and tables.
class FlowBuilder {
public:
    // With measuring set, makePieces() leaves tables without a layout, because measure() takes
    // their widths from measureTable().
    FlowBuilder(FlowLayout& flow, bool measuring) : flow_(flow), measuring_(measuring) {}

    void build()
    {
        // The builder appends to the flow's vectors as it goes, and the row below the last
        // paragraph becomes the height of the flow.
        flow_.height_ = paragraphs(0, flow_.items_.count(), 0);
    }

    // Lays out the paragraphs of items [index, to) from row y down; returns
    // the row below them.
    int paragraphs(int index, int to, int y)
    {
        const RichItems& items = flow_.items_;
        while (index < to) {
            // The search starts one item on, so the item at index opens a paragraph whatever its
            // own newParagraph flag says. That covers the first item of a flow.
            int end = index + 1;
            while (end < to && !items[end].newParagraph)
                ++end;
            y = paragraph(index, end, y);
            index = end;
        }
        return y;
    }

    // Minimum and natural widths of the flow's items.
    std::pair<int, int> measure()
    {
        const RichItems& items = flow_.items_;
        int least = 0, natural = 0;
        int index = 0;
        while (index < items.count()) {
            int end = index + 1;
            while (end < items.count() && !items[end].newParagraph)
                ++end;
            const ParaStyle& style = paraStyle(items[index].paraNo);
            const int indent = std::max(0, style.leftIndent) + std::max(0, style.rightIndent);
            std::vector<Piece> pieces = makePieces(index, end, std::max(1, flow_.width_));
            int line = std::max(0, style.firstIndent), widest = 0;
            for (const Piece& piece : pieces) {
                if (piece.kind == PieceKind::Table) {
                    const auto [tableLeast, tableNatural] = measureTable(*items[piece.item].table);
                    widest = std::max(widest, tableLeast);
                    natural = std::max(natural, tableNatural + indent);
                    continue;
                }
                // A forced new line ends the unbroken line: its length is offered as the natural
                // width and the count starts again.
                if (piece.item >= 0 && items[piece.item].newLine && piece.start == 0 && line > 0) {
                    natural = std::max(natural, line + indent);
                    line = 0;
                }
                // A rule stretches to whatever line it is given, so it asks for a single pixel.
                widest = std::max(widest, piece.kind == PieceKind::Rule ? 1 : piece.inkWidth);
                line += piece.width;
            }
            natural = std::max(natural, line + indent);
            least = std::max(least, (style.noWrap ? line : widest) + indent);
            index = end;
        }
        // The natural width is not allowed to fall below the minimum, so callers can subtract one
        // from the other.
        return {least, std::max(least, natural)};
    }

private:
    const RichDocument& document() const { return flow_.document_; }

    const ParaStyle& paraStyle(int paraNo) const
    {
        // Stands in when the sheet has no paragraph styles. It is static so that the returned
        // reference outlives the call.
        static const ParaStyle fallback;
        return document().style.paraStyles.empty() ? fallback : document().style.paraStyle(paraNo);
    }

    const TextStyle& textStyle(int styleNo) const
    {
        static const TextStyle fallback;
        return document().style.textStyles.empty() ? fallback : document().style.textStyle(styleNo);
    }

    // Pieces of items [begin, end) for a flow of the given width.
    std::vector<Piece> makePieces(int begin, int end, int width)
    {
        const RichItems& items = flow_.items_;
        std::vector<Piece> pieces;
        for (int i = begin; i < end; ++i) {
            const RichItem& item = items[i];
            switch (item.kind) {
            case ItemKind::Text: textPieces(i, pieces); break;
            case ItemKind::Picture:
            case ItemKind::HotPicture:
            case ItemKind::Bullet:
            case ItemKind::Hotspot:
            case ItemKind::Control: {
                Piece piece;
                piece.kind = PieceKind::Object;
                piece.item = i;
                const QSize size = objectSize(i);
                piece.width = piece.inkWidth = size.width();
                piece.height = size.height();
                // A control carries an alignment of its own, the other objects use the item's.
                piece.align = item.kind == ItemKind::Control ? item.control.verticalAlign : item.verticalAlign;
                pieces.push_back(piece);
                break;
            }
            case ItemKind::Line: {
                Piece piece;
                // The width stays 0 here, as a rule is stretched to the right edge in placeLine().
                // The height includes the margin above and below the stroke.
                piece.kind = PieceKind::Rule;
                piece.item = i;
                piece.height = std::max(1, item.lineWidth) + 2 * kLineItemMargin;
                pieces.push_back(piece);
                break;
            }
            case ItemKind::ListMarker: {
                // Remembered for relayoutItems(), which gives up on flows with markers because a
                // marker's number depends on the ones before it.
                flow_.hasMarkers_ = true;
                Piece piece;
                piece.kind = PieceKind::Marker;
                piece.item = i;
                // This call advances the counters, so makePieces() must run once per paragraph and
                // in document order, or the numbers would skip.
                piece.markerText = markerText(item);
                const QFontMetricsF metrics(markerFont(item));
                piece.inkWidth = roundUp(metrics.horizontalAdvance(piece.markerText));
                piece.width = piece.inkWidth + kMarkerGap;
                piece.ascent = roundUp(metrics.ascent());
                piece.descent = roundUp(metrics.descent());
                pieces.push_back(piece);
                break;
            }
            case ItemKind::Table: {
                Piece piece;
                piece.kind = PieceKind::Table;
                piece.item = i;
                // The table is laid out at (0, 0) while the line is still unknown. placeLine()
                // moves it to its place afterwards.
                if (!measuring_ && item.table) {
                    piece.table = layoutTable(i, width);
                    const QRect r = flow_.tables_[piece.table].rect;
                    piece.width = piece.inkWidth = r.width();
                    piece.height = r.height();
                }
                pieces.push_back(piece);
                break;
            }
            }
        }
        return pieces;
    }

    QFont markerFont(const RichItem& item) const
    {
        // A marker whose list or level cannot be found is measured at 10 points, which is 13
        // pixels.
        const ListLevel* level = listLevel(item);
        QFont font(MapFontFamily(level ? level->fontName : QStringLiteral("Arial")));
        font.setPixelSize(std::max(1, static_cast<int>(std::lround((level ? level->fontSize : 10) * 96.0 / 72.0))));
        return font;
    }

    const ListLevel* listLevel(const RichItem& item) const
    {
        const auto& lists = document().style.listStyles;
        // No list, a list number out of range and a list without levels give a null pointer, which
        // callers have to check.
        if (item.listNo < 0 || item.listNo >= static_cast<int>(lists.size()) || lists[item.listNo].levels.empty())
            return nullptr;
        const auto& levels = lists[item.listNo].levels;
        // A level deeper than the list defines uses the list's last one, a negative level the
        // first.
        return &levels[std::clamp(item.level, 0, static_cast<int>(levels.size()) - 1)];
    }

    // Counts markers per list and level in document order: a list's first
    // marker of a level starts from the item's own start value, deeper levels
    // start again after a marker of a higher level.
    QString markerText(const RichItem& item)
    {
        const ListLevel* level = listLevel(item);
        if (level == nullptr)
            return {};
        const ListStyle& list = document().style.listStyles[item.listNo];
        const int depth = std::clamp(item.level, 0, static_cast<int>(list.levels.size()) - 1);
        std::vector<int>& counters = listCounters_[item.listNo];
        // Counters grow to the deepest level met so far and do not shrink, so there may be more of
        // them than the current marker shows.
        if (static_cast<int>(counters.size()) <= depth) {
            counters.resize(depth + 1, 0);
        }
        std::vector<bool>& started = listStarted_[item.listNo];
        started.resize(std::max(started.size(), counters.size()), false);
        // If the item's start value is 1 throughout, markers on levels 0, 1, 1, 0, 1 count 1, then
        // 1.1, 1.2, then 2, then 2.1. The second marker of level 0 clears the started flag of
        // level 1, so its next marker starts over instead of becoming 2.3.
        if (!started[depth]) {
            counters[depth] = item.startFrom;
            started[depth] = true;
        } else {
            ++counters[depth];
        }
        for (size_t deeper = depth + 1; deeper < started.size(); ++deeper)
            started[deeper] = false;
        std::vector<int> shown(counters.begin(), counters.begin() + depth + 1);
        // An outer level that has had no marker since it was last reset shows its start value from
        // the list. This is written to the copy, so the first real marker of that level still
        // begins at its own start value.
        for (int i = 0; i < depth; ++i)
            if (!started[i])
                shown[i] = i < static_cast<int>(list.levels.size()) ? list.levels[i].startFrom : 1;
        return listMarkerText(*level, shown, list);
    }

    void textPieces(int index, std::vector<Piece>& pieces)
    {
        const RichItem& item = flow_.items_[index];
        const QString text = shownText(document(), item);
        const FontEntry& entry = fontEntry(textStyle(item.styleNo));
        const QFontMetricsF& metrics = entry.metrics;
        const TextStyle& style = textStyle(item.styleNo);
        // verticalShift is a percentage of the font's height, positive upwards: 30 on a height of
        // 20 raises the text by 6 pixels.
        const int shift = static_cast<int>(std::lround(metrics.height() * style.verticalShift / 100.0));
        const int ascent = entry.ascent, descent = entry.descent;
        auto add = [&](int start, int length, PieceKind kind) {
            Piece piece;
            piece.kind = kind;
            piece.item = index;
            piece.start = start;
            piece.length = length;
            piece.fontAscent = ascent;
            piece.fontHeight = ascent + descent;
            piece.shift = shift;
            // The line has to hold the text both where it would stand and where it is moved to.
            // Ascent 16, descent 4 and a shift of 6 give ascent 22 and descent still 4.
            piece.ascent = std::max(ascent, ascent + shift);
            piece.descent = std::max(descent, descent - shift);
            // A tab keeps width 0 here, because its width depends on where on the line it falls.
            // paragraph() fills it in.
            if (kind == PieceKind::Text) {
                int ink = length;
                while (ink > 0 && isBreakSpace(text[start + ink - 1]))
                    --ink;
                const auto [inkAdvance, advance] = entry.advances(text, start, start + ink, start + length);
                piece.width = roundUp(advance);
                piece.inkWidth = roundUp(inkAdvance);
                piece.endsWithSpace = ink < length;
            }
            pieces.push_back(piece);
        };
        // An empty item still gives a piece, so that its line has the height of the font and the
        // item has a box.
        if (text.isEmpty()) {
            add(0, 0, PieceKind::Text);
            return;
        }
        // A piece ends after the last of a run of spaces, or before a tab, which is a piece of its
        // own. "ab \tc" gives "ab ", the tab and "c".
        int start = 0;
        const int n = static_cast<int>(text.size());
        for (int i = 0; i < n; ++i) {
            if (text[i] == QLatin1Char('\t')) {
                if (i > start)
                    add(start, i - start, PieceKind::Text);
                add(i, 1, PieceKind::Tab);
                start = i + 1;
            } else if (isBreakSpace(text[i]) && (i + 1 == n || !isBreakSpace(text[i + 1]))) {
                add(start, i + 1 - start, PieceKind::Text);
                start = i + 1;
            }
        }
        if (start < n)
            add(start, n - start, PieceKind::Text);
    }

    QSize objectSize(int index)
    {
        const RichItem& item = flow_.items_[index];
        // Makes the entry if there is none, so an object has a record in pictures_ even when no
        // image can be had for it.
        LaidOutPicture& laid = flow_.pictures_[index];
        switch (item.kind) {
        case ItemKind::Picture:
        case ItemKind::HotPicture: {
            laid.image = decodePicture(item.picture);
            QSize natural = laid.image.size();
            if (laid.image.isNull()) {
                laid.image = decodePicture(document().style.invalidPicture);
                natural = laid.image.isNull() ? kMissingPicture : laid.image.size();
                laid.size = natural;  // the stand-in keeps its own size
                return laid.size;
            }
            // Width and height are overridden one by one. An item that gives only a width keeps
            // the picture's own height, so the proportions may change.
            laid.size = QSize(item.width > 0 ? item.width : natural.width(), item.height > 0 ? item.height : natural.height());
            return laid.size;
        }
        case ItemKind::Bullet:
        case ItemKind::Hotspot:
            // The image source is optional. Without it, or when it has no image, the object takes
            // no room on the line.
            if (flow_.resources_.images)
                laid.image = flow_.resources_.images(item.imageList, item.imageIndex);
            laid.size = laid.image.isNull() ? QSize(0, 0) : laid.image.size();
            return laid.size;
        case ItemKind::Control:
            laid.size = QSize(std::max(0, item.control.width), std::max(0, item.control.height));
            return laid.size;
        default:
            return {};
        }
    }

    Indents indents(const ParaStyle& style, const std::vector<Piece>& pieces) const
    {
        Indents result;
        result.first = style.leftIndent + style.firstIndent;
        result.rest = style.leftIndent;
        result.right = style.rightIndent;
        // A paragraph that opens with a marker takes its edges from the list level, and the
        // style's firstIndent is not used. If the level cannot be found, the style's own values
        // stay.
        if (!pieces.empty() && pieces.front().kind == PieceKind::Marker) {
            if (const ListLevel* level = listLevel(flow_.items_[pieces.front().item])) {
                result.first = style.leftIndent + level->markerIndent;
                result.rest = style.leftIndent + level->leftIndent;
            }
        }
        return result;
    }

    int paragraph(int begin, int end, int y)
    {
        const RichItems& items = flow_.items_;
        const ParaStyle& style = paraStyle(items[begin].paraNo);
        LayoutParagraph para;
        para.firstItem = begin;
        para.itemCount = end - begin;
        para.paraNo = items[begin].paraNo;
        para.pageBreak = items[begin].pageBreak;
        // Taken before the space above is added, so that relayoutItems() can start a new paragraph
        // from exactly this row.
        para.top = y;
        const bool decorated = style.backColor != clNone || style.borderStyle != ParaBorderStyle::None;
        const int border = style.borderStyle == ParaBorderStyle::None ? 0 : borderThickness(style);
        y += style.spaceBefore;
        if (decorated)
            y += std::max(0, style.backTop) + border;

        // The indents of a list are known only once the pieces are, as indents() looks at the
        // first one, so tables are offered the width between the style's own indents.
        std::vector<Piece> pieces = makePieces(begin, end, std::max(1, flow_.width_ - style.leftIndent - style.rightIndent));
        const Indents in = indents(style, pieces);
        const int right = flow_.width_ - in.right;
        para.firstLine = static_cast<int>(flow_.lines_.size());
        const int textTop = y;

        size_t at = 0;
        bool firstLine = true;
        // Written as do-while so that a paragraph has at least one line. A round places at least
        // one piece if there is one, so the loop comes to an end.
        do {
            size_t lineEnd = at;
            const int start = firstLine ? in.first : in.rest;
            int x = start;
            std::vector<int> xs;
            // Pieces that fit; a piece starting a new line inside the
            // paragraph ends the line before it.
            while (lineEnd < pieces.size()) {
                const Piece& piece = pieces[lineEnd];
                // A new line is forced before the first piece of an item marked newLine. The
                // condition lineEnd > at keeps the same piece from breaking again when it opens
                // the next line, which would go on forever.
                const bool forced = lineEnd > at && piece.start == 0 && items[piece.item].newLine
                                    && (lineEnd == 0 || pieces[lineEnd - 1].item != piece.item);
                if (forced)
                    break;
                // A rule or table first closes the line being filled, then on the next round
                // becomes the sole piece of its own line.
                if (piece.kind == PieceKind::Rule || piece.kind == PieceKind::Table) {
                    if (lineEnd > at)
                        break;
                    xs.push_back(x);
                    ++lineEnd;
                    break;
                }
                int width = piece.width;
                if (piece.kind == PieceKind::Tab) {
                    const int tab = std::max(1, document().style.tabWidth);
                    // Tab stops count from the left edge of the following lines, not from the
                    // first line's. With stops every 40 from 0, a tab at 55 reaches 80 and is 25
                    // wide. One standing exactly at 40 goes on to 80.
                    const int next = in.rest + ((x - in.rest) / tab + 1) * tab;
                    width = next - x;
                } else if (piece.kind == PieceKind::Marker) {
                    // Pads the marker so that the text after it lines up with the lines below: at
                    // x 0 with rest 24, a marker 15 wide takes 24. A marker 30 wide pushes its
                    // text to 30.
                    width = std::max(piece.width, in.rest - x);
                }
                // The first piece of a line is taken even if it is too wide. With right at 100 and
                // x at 90, a piece of width 14 and ink 10 still fits, as only its space hangs
                // over. Tabs do not cause a wrap themselves.
                if (lineEnd > at && !style.noWrap && piece.kind != PieceKind::Tab && x + piece.inkWidth > right)
                    break;
                xs.push_back(x);
                // placeLine() reads widths from the pieces, so the width worked out for a tab or
                // marker has to be written back.
                pieces[lineEnd].width = width;
                x += width;
                ++lineEnd;
            }
            // The line before a forced new line counts as a last line too, so justification leaves
            // it alone as it does the end of a paragraph.
            const bool lastLine = lineEnd >= pieces.size()
                                  || (pieces[lineEnd].start == 0 && items[pieces[lineEnd].item].newLine);
            y = placeLine(pieces, at, lineEnd, xs, start, right, style, lastLine, y);
            at = lineEnd;
            firstLine = false;
        } while (at < pieces.size());

        para.lineCount = static_cast<int>(flow_.lines_.size()) - para.firstLine;
        const int left = std::min(in.first, in.rest);
        // Starts at the smaller of the two left edges, so that a hanging first line is inside the
        // rectangle.
        para.textRect = QRect(left, textTop, std::max(0, right - left), y - textTop);
        para.backRect = para.textRect.adjusted(-style.backLeft, -style.backTop, style.backRight, style.backBottom);
        if (decorated)
            y += std::max(0, style.backBottom) + border;
        y += style.spaceAfter;
        flow_.paragraphs_.push_back(para);
        return y;
    }

    // Height the border takes above the text and again below it. A width of 2 gives 2 for Single,
    // 6 for Double and 8 for the two thick styles.
    static int borderThickness(const ParaStyle& style)
    {
        const int w = std::max(1, style.borderWidth);
        switch (style.borderStyle) {
        case ParaBorderStyle::None: return 0;
        case ParaBorderStyle::Single: return w;
        case ParaBorderStyle::Double: return 3 * w;
        case ParaBorderStyle::ThickInside:
        case ParaBorderStyle::ThickOutside: return 4 * w;
        }
        return w;
    }

    // Sets pieces [from, to) on a line at y; returns the next line's top.
    int placeLine(std::vector<Piece>& pieces, size_t from, size_t to, std::vector<int>& xs, int start, int right,
                  const ParaStyle& style, bool lastLine, int y)
    {
        LayoutLine line;
        line.top = y;
        line.firstBox = static_cast<int>(flow_.boxes_.size());
        // Text is measured before objects, because the middle that objects are centred on comes
        // from the ascent of the text alone. A line without text has its middle on the baseline.
        int ascent = 0, descent = 0, tall = 0;
        int textMiddle = 0;
        for (size_t i = from; i < to; ++i) {
            const Piece& p = pieces[i];
            if (p.kind == PieceKind::Text || p.kind == PieceKind::Tab || p.kind == PieceKind::Marker) {
                ascent = std::max(ascent, p.ascent);
                descent = std::max(descent, p.descent);
            }
        }
        if (from == to) {
            // An empty line still has the height of the sheet's first text style.
            const QFontMetricsF& metrics = flow_.metrics(0);
            ascent = roundUp(metrics.ascent());
            descent = roundUp(metrics.descent());
        }
        textMiddle = ascent / 2;
        for (size_t i = from; i < to; ++i) {
            const Piece& p = pieces[i];
            if (p.kind != PieceKind::Object)
                continue;
            switch (p.align) {
            case VerticalAlign::Baseline: ascent = std::max(ascent, p.height); break;
            case VerticalAlign::Middle:
                // Half of the object lies above the middle and half below. With ascent 16 the
                // middle is 8 above the baseline, so an object 30 high needs ascent 8 + 15 = 23
                // and descent 15 - 8 = 7.
                ascent = std::max(ascent, textMiddle + (p.height + 1) / 2);
                descent = std::max(descent, p.height / 2 - textMiddle);
                break;
            case VerticalAlign::Top:
            // Such objects hang from the line's top or stand on its bottom and do not move the
            // baseline. They count only towards the total height.
            case VerticalAlign::Bottom: tall = std::max(tall, p.height); break;
            }
        }
        int height = std::max(ascent + descent, tall);
        for (size_t i = from; i < to; ++i)
            if (pieces[i].kind == PieceKind::Rule || pieces[i].kind == PieceKind::Table)
                height = std::max(height, pieces[i].height);
        // With ascent and descent at 0 the line is as high as its rule or table, and the line
        // spacing below adds nothing to it.
        if (from < to && (pieces[from].kind == PieceKind::Rule || pieces[from].kind == PieceKind::Table))
            ascent = descent = 0, height = pieces[from].height;
        const int baseline = y + ascent;
        // The extra goes below the text and is a share of ascent and descent, not of tall objects:
        // 150 percent on 20 pixels adds 10. Values of 100 and below leave the height as it is.
        if (style.lineSpacing > 100 && from < to && pieces[from].kind != PieceKind::Table)
            height += (ascent + descent) * (style.lineSpacing - 100) / 100;

        // Horizontal placement: alignment, justification, direction.
        int used = start;
        for (size_t i = from; i < to; ++i)
            used = std::max(used, xs[i - from] + (i + 1 == to ? pieces[i].inkWidth : pieces[i].width));
        // A line that is too long has no free room, so it begins at its indent whatever the
        // alignment.
        const int free = std::max(0, right - used);
        ParaAlignment align = style.alignment;
        int shift = 0;
        std::vector<int> extra(to - from, 0);
        if (align == ParaAlignment::Center) {
            shift = free / 2;
        } else if (align == ParaAlignment::Right) {
            shift = free;
        } else if (align == ParaAlignment::Justify && !lastLine && !style.noWrap) {
            // Only a gap between two pieces can take extra room, so spaces after the last piece
            // are not counted. Without gaps the line stays at the left.
            int gaps = 0;
            for (size_t i = from; i + 1 < to; ++i)
                gaps += pieces[i].endsWithSpace ? 1 : 0;
            int given = 0, seen = 0;
            for (size_t i = from; i < to; ++i) {
                extra[i - from] = given;
                if (i + 1 < to && pieces[i].endsWithSpace && gaps > 0) {
                    ++seen;
                    // Worked out from the total rather than added up, so that rounding loses
                    // nothing: 10 pixels over three gaps shift the following pieces by 3, 6 and
                    // 10.
                    given = free * seen / gaps;
                }
            }
        }
        // On such a line the pieces stand apart by different amounts, so they must stay separate
        // boxes and are not joined further down.
        const bool justified = align == ParaAlignment::Justify && !lastLine;
        for (size_t i = from; i < to; ++i) {
            const Piece& p = pieces[i];
            int x = xs[i - from] + shift + extra[i - from];
            int width = p.width;
            if (p.kind == PieceKind::Rule)
                width = std::max(0, right - x);
            int top = baseline - p.ascent, boxHeight = p.ascent + p.descent;
            if (p.kind == PieceKind::Text || p.kind == PieceKind::Tab) {
                // The box shows the font's own height, moved by the shift, and not the larger
                // ascent and descent that were reserved for the line.
                top = baseline - p.shift - p.fontAscent;
                boxHeight = p.fontHeight;
            } else if (p.kind == PieceKind::Object) {
                boxHeight = p.height;
                switch (p.align) {
                case VerticalAlign::Baseline: top = baseline - p.height; break;
                // Mirrors the sum used for the ascent. With the middle at 8 and a height of 30 the
                // top is 23 above the baseline.
                case VerticalAlign::Middle: top = baseline - textMiddle - (p.height + 1) / 2; break;
                case VerticalAlign::Top: top = y; break;
                case VerticalAlign::Bottom: top = y + height - p.height; break;
                }
            } else if (p.kind == PieceKind::Rule || p.kind == PieceKind::Table) {
                top = y;
                boxHeight = p.height;
            }
            LayoutBox box;
            box.item = p.item;
            box.start = p.start;
            box.length = p.length;
            box.rect = QRect(x, top, p.kind == PieceKind::Marker ? p.inkWidth : width, boxHeight);
            box.baseline = baseline - p.shift;
            box.table = p.table;
            box.markerText = p.markerText;
            box.rightToLeft = style.rightToLeft;
            if (p.kind == PieceKind::Table && p.table >= 0) {
                // Turns the table and its cells from table coordinates into flow coordinates. It
                // must happen once per table. What lies inside a cell stays relative to
                // contentOrigin and need not be touched.
                TableLayout& table = flow_.tables_[p.table];
                const QPoint at(x, top);
                table.rect.translate(at);
                for (CellLayout& cell : table.cells) {
                    cell.rect.translate(at);
                    cell.contentOrigin += at;
                }
            }
            // A run continues the previous box of the same item.
            if (p.kind == PieceKind::Text && !justified && !flow_.boxes_.empty()
                && static_cast<int>(flow_.boxes_.size()) > line.firstBox) {
                LayoutBox& last = flow_.boxes_.back();
                const QString& itemText = flow_.items_[p.item].text;
                // Pieces join when they follow each other in the same text item without a gap and
                // stand at the same height. A box that begins with a tab is left alone, since its
                // width comes from the tab stop and not from the font.
                if (last.item == p.item && last.table < 0 && last.markerText.isEmpty()
                    && last.start + last.length == p.start && flow_.items_[p.item].kind == ItemKind::Text
                    && last.start < itemText.size() && itemText[last.start] != QLatin1Char('\t')
                    && last.rect.top() == box.rect.top()) {
                    // The box takes over the new piece's right edge, so spaces between the two
                    // words are inside it.
                    last.length += p.length;
                    last.rect.setRight(box.rect.right());
                    continue;
                }
            }
            flow_.boxes_.push_back(box);
        }
        line.boxCount = static_cast<int>(flow_.boxes_.size()) - line.firstBox;
        line.height = height;
        // Right to left: the line is mirrored between its indents.
        if (style.rightToLeft) {
            const int left = start;
            for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b) {
                QRect& r = flow_.boxes_[b].rect;
                // Mirrors a box between the two edges of the line: with edges 0 and 200, a box at
                // 10 that is 30 wide moves to 160.
                r.moveLeft(left + right - (r.x() + r.width()));
            }
        }
        // QRect::right() is the last column inside the rectangle, hence the 1 added for a width.
        // This runs after mirroring, so it sees the final positions.
        for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b)
            flow_.contentWidth_ = std::max(flow_.contentWidth_, flow_.boxes_[b].rect.right() + 1);
        flow_.lines_.push_back(line);
        return y + height;
    }

    // Column widths: each column wants its widest content (or the width a
    // cell asks for) and needs its longest word; the table gets what it asks
    // for or what its columns want, at most the room there is, and the
    // columns share it in proportion to what they want beyond their need.
    std::pair<int, int> measureTable(const RichTable& table)
    {
        std::vector<int> least(table.cols(), 0), wanted(table.cols(), 0);
        // An available width of 0 means the room is not known yet, and cells that ask for a
        // percentage are then taken at their natural width.
        columnWants(table, 0, least, wanted);
        const int frame = tableFrame(table);
        int sumLeast = frame, sumWanted = frame;
        for (int c = 0; c < table.cols(); ++c) {
            sumLeast += least[c];
            sumWanted += wanted[c];
        }
        // A fixed table width is both minimum and natural width, but it cannot squeeze the columns
        // below what they need.
        if (table.bestWidth > 0)
            return {std::max(sumLeast, table.bestWidth), std::max(sumLeast, table.bestWidth)};
        return {sumLeast, sumWanted};
    }

    // Padding and border on both sides of a cell. Added to the content's width to get the cell's.
    int cellFrame(const RichTable& table) const
    {
        return 2 * (std::max(0, table.cellPadding) + std::max(0, table.cellBorderWidth));
    }

    // Width of the table that no column gets: border and outer spacing on both sides, and the gaps
    // between columns. Three columns with border 1, outer spacing 2 and gaps of 4 give 2 + 4 + 8 =
    // 14.
    int tableFrame(const RichTable& table) const
    {
        return 2 * std::max(0, table.borderWidth) + 2 * std::max(0, table.borderHSpacing)
               + std::max(0, table.cols() - 1) * std::max(0, table.cellHSpacing);
    }

    // Raises the entries of least and wanted to the largest need and wish found in a column. The
    // caller must pass vectors of cols() zeros.
    void columnWants(const RichTable& table, int available, std::vector<int>& least, std::vector<int>& wanted)
    {
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.cols(); ++c) {
                const RichCell& cell = table.cell(r, c);
                // A cell that spans several columns has no say in their widths, because its
                // content cannot be put down to one of them.
                if (cell.covered || cell.colSpan > 1)
                    continue;
                const auto [cellLeast, cellNatural] = FlowLayout::measure(document(), cell.items, flow_.resources_);
                int need = cellLeast + cellFrame(table), want = cellNatural + cellFrame(table);
                // A positive bestWidth is in pixels, a negative one a percentage of the available
                // width: -25 of 400 asks for 100. Neither goes below what the content needs.
                if (cell.bestWidth > 0)
                    want = std::max(need, cell.bestWidth);
                else if (cell.bestWidth < 0 && available > 0)
                    want = std::max(need, available * -cell.bestWidth / 100);
                least[c] = std::max(least[c], need);
                wanted[c] = std::max(wanted[c], want);
            }
    }

    int layoutTable(int index, int available)
    {
        const RichTable& table = *flow_.items_[index].table;
        const int tableNo = static_cast<int>(flow_.tables_.size());
        // Entered before the size is known, so that the number handed back is fixed from here on.
        // Tables inside cells go into the cell's own flow, not into this vector.
        flow_.tables_.push_back(TableLayout{index, {}, {}});
        const int rows = table.rows(), cols = table.cols();
        // A table without rows or columns keeps an empty rectangle and no cells. Going on would
        // index widths[cols - 1].
        if (rows == 0 || cols == 0)
            return tableNo;
        std::vector<int> least(cols, 0), wanted(cols, 0);
        const int frame = tableFrame(table);
        columnWants(table, std::max(0, available - frame), least, wanted);
        int sumLeast = 0, sumWanted = 0;
        for (int c = 0; c < cols; ++c) {
            // Leaves a column at least one pixel for content, even if its cells are empty or span
            // several columns.
            least[c] = std::max(least[c], cellFrame(table) + 1);
            wanted[c] = std::max(wanted[c], least[c]);
            sumLeast += least[c];
            sumWanted += wanted[c];
        }
        int target = sumWanted;
        // The target is the width left for columns alone, so the frame is taken off. Positive
        // means pixels, negative a percentage of the available width, and 0 what the columns want
        // as far as it fits.
        if (table.bestWidth > 0)
            target = table.bestWidth - frame;
        else if (table.bestWidth < 0)
            target = available * -table.bestWidth / 100 - frame;
        else
            target = std::min(sumWanted, available - frame);
        // The needs of the columns win over the requested width, so a table may become wider than
        // the room it was offered.
        target = std::max(target, sumLeast);
        std::vector<int> widths(cols);
        if (target >= sumWanted) {
            // More room than wanted: the surplus goes in proportion.
            int given = 0;
            for (int c = 0; c < cols; ++c) {
                // Wanted widths 100 and 200 with a target of 450 become 150 and 300. The product
                // is formed in 64 bits because two large widths could overflow an int.
                widths[c] = sumWanted > 0 ? static_cast<int>(static_cast<long long>(target) * wanted[c] / sumWanted) : target / cols;
                given += widths[c];
            }
            // The divisions round down, so the last column takes the remaining pixels and the
            // widths add up to the target.
            widths[cols - 1] += target - given;
        } else {
            const int spare = target - sumLeast, range = sumWanted - sumLeast;
            int given = 0;
            for (int c = 0; c < cols; ++c) {
                // Each column gets what it needs plus its share of the spare room. Needs 50 and
                // 50, wishes 100 and 200 and a target of 200 leave 100 to share over a range of
                // 200: 50 + 25 = 75 and 50 + 75 = 125.
                widths[c] = least[c] + (range > 0 ? static_cast<int>(static_cast<long long>(spare) * (wanted[c] - least[c]) / range) : 0);
                given += widths[c];
            }
            widths[cols - 1] += target - given;
        }
        const int bw = std::max(0, table.borderWidth);
        const int hs = std::max(0, table.cellHSpacing), vs = std::max(0, table.cellVSpacing);
        // colX[c] is the left edge of a column. The extra last entry lies one gap beyond the
        // table's last column, which is why hs is taken off wherever a right edge is needed.
        std::vector<int> colX(cols + 1);
        colX[0] = bw + std::max(0, table.borderHSpacing);
        for (int c = 0; c < cols; ++c)
            colX[c + 1] = colX[c] + widths[c] + hs;

        // Cells laid out at their widths; rows as tall as their tallest cell.
        struct Pending {
            // Holds the cells laid out while the row heights are still open. Their rectangles can
            // be worked out only when the last height is known.
            int row, col, rowSpan, colSpan;
            std::unique_ptr<FlowLayout> flow;
        };
        std::vector<Pending> pending;
        const int pad = std::max(0, table.cellPadding), cellBorder = std::max(0, table.cellBorderWidth);
        std::vector<int> heights(rows, 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const RichCell& cell = table.cell(r, c);
                if (cell.covered)
                    continue;
                // Spans are cut at the table's edge, so colX and rowY are not read past their
                // ends.
                const int rowSpan = std::clamp(cell.rowSpan, 1, rows - r), colSpan = std::clamp(cell.colSpan, 1, cols - c);
                // A cell that spans columns also takes in the gaps between them.
                const int cellWidth = colX[c + colSpan] - hs - colX[c];
                auto flow = std::make_unique<FlowLayout>(document(), cell.items, flow_.resources_,
                                                         std::max(1, cellWidth - 2 * (pad + cellBorder)));
                const int need = std::max(flow->height() + 2 * (pad + cellBorder), cell.bestHeight);
                // Cells over several rows wait for the pass below, when the heights the single-row
                // cells ask for are settled.
                if (rowSpan == 1)
                    heights[r] = std::max(heights[r], need);
                pending.push_back({r, c, rowSpan, colSpan, std::move(flow)});
            }
        for (const Pending& p : pending) {
            if (p.rowSpan == 1)
                continue;
            const RichCell& cell = table.cell(p.row, p.col);
            const int need = std::max(p.flow->height() + 2 * (pad + cellBorder), cell.bestHeight);
            int have = (p.rowSpan - 1) * vs;
            for (int r = p.row; r < p.row + p.rowSpan; ++r)
                have += heights[r];
            // The shortage goes to the last row of the span. With rows of 20 and 20, a gap of 2
            // and a need of 60, have is 42 and the second row grows by 18. Spans handled later see
            // the new height.
            if (have < need)
                heights[p.row + p.rowSpan - 1] += need - have;
        }
        std::vector<int> rowY(rows + 1);
        rowY[0] = bw + std::max(0, table.borderVSpacing);
        for (int r = 0; r < rows; ++r)
            rowY[r + 1] = rowY[r] + heights[r] + vs;
        TableLayout& laid = flow_.tables_[tableNo];
        // Placed at (0, 0), with the cells in the same coordinates, until placeLine() moves them.
        laid.rect = QRect(0, 0, colX[cols] - hs + std::max(0, table.borderHSpacing) + bw,
                          rowY[rows] - vs + std::max(0, table.borderVSpacing) + bw);
        for (Pending& p : pending) {
            const RichCell& cell = table.cell(p.row, p.col);
            CellLayout out;
            out.row = p.row;
            out.col = p.col;
            out.rect = QRect(colX[p.col], rowY[p.row], colX[p.col + p.colSpan] - hs - colX[p.col],
                             rowY[p.row + p.rowSpan] - vs - rowY[p.row]);
            // Height left inside padding and border. It can exceed the content because of a taller
            // neighbour, a bestHeight or a span, and verticalAlign decides where the surplus goes.
            const int inner = out.rect.height() - 2 * (pad + cellBorder);
            int offset = 0;
            if (cell.verticalAlign == CellVerticalAlign::Middle)
                offset = std::max(0, (inner - p.flow->height()) / 2);
            else if (cell.verticalAlign == CellVerticalAlign::Bottom)
                offset = std::max(0, inner - p.flow->height());
            out.contentOrigin = out.rect.topLeft() + QPoint(pad + cellBorder, pad + cellBorder + offset);
            out.flow = std::move(p.flow);
            laid.cells.push_back(std::move(out));
        }
        return tableNo;
    }

    FlowLayout& flow_;
    bool measuring_;
    // Keyed by list number. The counts live as long as the builder, so a new builder starts
    // numbering afresh.
    std::map<int, std::vector<int>> listCounters_;
    // Says whether a level has begun counting. It is kept apart from the counters because a reset
    // level must take its start value again rather than go on from its last number.
    std::map<int, std::vector<bool>> listStarted_;
};

// The whole layout is done in the constructor. A width below 1 is raised to 1, so very narrow
// cells still get a flow.
FlowLayout::FlowLayout(const RichDocument& document, const RichItems& items, const RichViewResources& resources, int width)
    : document_(document), items_(items), resources_(resources), width_(std::max(1, width))
{
    FlowBuilder(*this, false).build();
    contentWidth_ = std::max(contentWidth_, 0);
    for (const TableLayout& table : tables_)
        contentWidth_ = std::max(contentWidth_, table.rect.right() + 1);
}

FlowLayout::~FlowLayout() = default;

bool FlowLayout::relayoutItems(int first, int oldEnd, int newEnd)
{
    // first and oldEnd number the items as they were, newEnd the end of the same stretch after the
    // change. The items themselves must have been changed before the call.
    return relayoutItems(std::vector<ReplacedItems>{ReplacedItems{first, oldEnd, newEnd}});
}

bool FlowLayout::relayoutItems(const std::vector<ReplacedItems>& replaced)
{
    // The number of items after the change. Every check that can return false comes before the old
    // layout is moved out, so on false the layout is as it was.
    const int count = items_.count();
    if (hasMarkers_ || replaced.empty())
        return false;
    // Finds the first paragraph that starts at or after the item, or the paragraph count if there
    // is none. The callers below check that it starts exactly there.
    auto paragraphAt = [&](int item) {
        return static_cast<int>(std::lower_bound(paragraphs_.begin(), paragraphs_.end(), item,
                                                 [](const LayoutParagraph& p, int i) { return p.firstItem < i; })
                                - paragraphs_.begin());
    };
    const int paragraphCount = static_cast<int>(paragraphs_.size());
    // Each stretch: its old paragraphs [p0, p1) and its items now.
    struct Stretch {
        int p0 = 0, p1 = 0, first = 0, end = 0, itemShift = 0;
    };
    std::vector<Stretch> stretches;
    stretches.reserve(replaced.size());
    // Carries the effect of earlier stretches, as each one is given in the old numbering. After
    // {2, 4, 5} the shift is 1, so {8, 9, 9} covers items 9 to 10 now.
    int shift = 0, previousEnd = 0;
    for (const ReplacedItems& r : replaced) {
        // Stretches must come in rising order and must not overlap.
        if (r.first < previousEnd || r.oldEnd < r.first || r.newEnd < r.first)
            return false;
        Stretch stretch;
        stretch.first = r.first + shift;
        stretch.end = r.newEnd + shift;
        if (stretch.end > count)
            return false;
        // Both ends have to be paragraph starts in the new items. Otherwise the change would reach
        // into a neighbouring paragraph that is kept as it was.
        if ((stretch.first < count && stretch.first > 0 && !items_[stretch.first].newParagraph)
            || (stretch.end < count && !items_[stretch.end].newParagraph))
            return false;
        // A marker among the new items would need the counts of the whole flow.
        for (int i = stretch.first; i < stretch.end; ++i)
            if (items_[i].kind == ItemKind::ListMarker)
                return false;
        stretch.p0 = paragraphAt(r.first);
        stretch.p1 = paragraphAt(r.oldEnd);
        // The old layout must have paragraph starts at the same two places, or there would be no
        // clean cut between kept and replaced lines.
        if ((stretch.p0 < paragraphCount && paragraphs_[stretch.p0].firstItem != r.first)
            || (stretch.p1 < paragraphCount && paragraphs_[stretch.p1].firstItem != r.oldEnd))
            return false;
        stretch.itemShift = r.newEnd - r.oldEnd;
        stretches.push_back(stretch);
        shift += stretch.itemShift;
        previousEnd = r.oldEnd;
    }

    // The old layout moved out; the paragraphs between the stretches come
    // back moved, the stretches are laid out anew.
    std::vector<LayoutParagraph> oldParagraphs = std::move(paragraphs_);
    std::vector<LayoutLine> oldLines = std::move(lines_);
    std::vector<LayoutBox> oldBoxes = std::move(boxes_);
    std::vector<TableLayout> oldTables = std::move(tables_);
    std::map<int, LaidOutPicture> oldPictures = std::move(pictures_);
    // A moved-from vector or map may hold anything valid, so it is cleared before being filled
    // again.
    paragraphs_.clear();
    lines_.clear();
    boxes_.clear();
    tables_.clear();
    pictures_.clear();
    paragraphs_.reserve(oldParagraphs.size());
    lines_.reserve(oldLines.size());
    boxes_.reserve(oldBoxes.size());
    // shift is now the total growth in items, so this is the count the old layout was made for.
    const int oldCount = count - shift;
    const int oldHeight = height_;
    auto lineAt = [&](int p) { return p < paragraphCount ? oldParagraphs[p].firstLine : static_cast<int>(oldLines.size()); };
    auto boxAt = [&](int line) {
        return line < static_cast<int>(oldLines.size()) ? oldLines[line].firstBox : static_cast<int>(oldBoxes.size());
    };
    auto itemAt = [&](int p) { return p < paragraphCount ? oldParagraphs[p].firstItem : oldCount; };
    // Moves through the old tables once, from front to back. It works because tables are stored in
    // item order and the kept ranges are handled in rising order.
    size_t table = 0;
    int dy = 0, itemShift = 0;
    // Old paragraphs [from, to) moved down by dy and on by itemShift items.
    auto keep = [&](int from, int to) {
        if (from >= to)
            return;
        const int line0 = lineAt(from), line1 = lineAt(to);
        const int box0 = boxAt(line0), box1 = boxAt(line1);
        const int item0 = itemAt(from), item1 = itemAt(to);
        // Taken before anything is appended: the distance from an old index to the new one for the
        // range.
        const int lineShift = static_cast<int>(lines_.size()) - line0;
        const int boxShift = static_cast<int>(boxes_.size()) - box0;
        // Passes over the tables of the stretch just replaced. tableShift must be computed after
        // this, or the boxes would point at the wrong tables.
        while (table < oldTables.size() && oldTables[table].item < item0)
            ++table;
        const int tableShift = static_cast<int>(tables_.size()) - static_cast<int>(table);
        for (int p = from; p < to; ++p) {
            LayoutParagraph para = oldParagraphs[p];
            para.firstItem += itemShift;
            para.top += dy;
            para.textRect.translate(0, dy);
            para.backRect.translate(0, dy);
            para.firstLine += lineShift;
            paragraphs_.push_back(para);
        }
        for (int l = line0; l < line1; ++l) {
            LayoutLine line = oldLines[l];
            line.top += dy;
            line.firstBox += boxShift;
            lines_.push_back(line);
        }
        for (int b = box0; b < box1; ++b) {
            LayoutBox& box = oldBoxes[b];
            box.item += itemShift;
            box.rect.translate(0, dy);
            box.baseline += dy;
            if (box.table >= 0)
                box.table += tableShift;
            boxes_.push_back(std::move(box));
        }
        for (; table < oldTables.size() && oldTables[table].item < item1; ++table) {
            TableLayout& moved = oldTables[table];
            moved.item += itemShift;
            moved.rect.translate(0, dy);
            // Moving the cell's rectangle and contentOrigin is enough, as the flow inside has
            // coordinates of its own.
            for (CellLayout& cell : moved.cells) {
                cell.rect.translate(0, dy);
                cell.contentOrigin += QPoint(0, dy);
            }
            tables_.push_back(std::move(moved));
        }
        // Decoded pictures are handed over under their new item numbers, so kept paragraphs need
        // no decoding. Those of replaced items are dropped with the old map.
        for (auto at = oldPictures.lower_bound(item0); at != oldPictures.end() && at->first < item1; ++at)
            pictures_[at->first + itemShift] = std::move(at->second);
    };
    int done = 0;
    for (const Stretch& stretch : stretches) {
        keep(done, stretch.p0);
        // The stretch begins where its first old paragraph stood, moved by the change in height so
        // far. Past the last paragraph it begins at the old bottom.
        const int top = (stretch.p0 < paragraphCount ? oldParagraphs[stretch.p0].top : oldHeight) + dy;
        // Appends behind what keep() has put back, which keeps paragraphs, lines, boxes and tables
        // in document order.
        const int below = FlowBuilder(*this, false).paragraphs(stretch.first, stretch.end, top);
        const int tailTop = stretch.p1 < paragraphCount ? oldParagraphs[stretch.p1].top : oldHeight;
        // Not added to the old value, since top already contains it. A stretch that ran from 100
        // to 140, moved by 10 and now 70 high, goes from 110 to 180, so what follows moves by 180
        // - 140 = 40.
        dy = below - tailTop;
        itemShift += stretch.itemShift;
        done = stretch.p1;
    }
    keep(done, paragraphCount);
    height_ = oldHeight + dy;
    // Measured again over everything, because the widest box may have been in a stretch that is
    // gone.
    contentWidth_ = 0;
    for (const LayoutBox& box : boxes_)
        contentWidth_ = std::max(contentWidth_, box.rect.right() + 1);
    for (const TableLayout& table : tables_)
        contentWidth_ = std::max(contentWidth_, table.rect.right() + 1);
    return true;
}

FlowLayout::FlowLayout(const RichDocument& document, const RichItems& items, const RichViewResources& resources, MeasureOnly)
    : document_(document), items_(items), resources_(resources), width_(1)
{
}

std::pair<int, int> FlowLayout::measure(const RichDocument& document, const RichItems& items, const RichViewResources& resources)
{
    // A flow made for this one call. It gives the builder a place for the pictures it decodes and
    // is thrown away afterwards.
    FlowLayout flow(document, items, resources, MeasureOnly{});
    return FlowBuilder(flow, true).measure();
}

QFont FlowLayout::font(int styleNo) const
{
    static const TextStyle fallback;
    return fontEntry(document_.style.textStyles.empty() ? fallback : document_.style.textStyle(styleNo)).font;
}

const QFontMetricsF& FlowLayout::metrics(int styleNo) const
{
    static const TextStyle fallback;
    // The reference stays good after the call, because font entries are kept for the life of the
    // process.
    return fontEntry(document_.style.textStyles.empty() ? fallback : document_.style.textStyle(styleNo)).metrics;
}

const LaidOutPicture& FlowLayout::picture(int index) const
{
    static const LaidOutPicture none;
    auto found = pictures_.find(index);
    return found == pictures_.end() ? none : found->second;
}

int FlowLayout::firstBoxOf(int index) const
{
    // A text item has several boxes when it wraps or contains tabs, and this gives the first in
    // line order, or -1.
    for (size_t b = 0; b < boxes_.size(); ++b)
        if (boxes_[b].item == index)
            return static_cast<int>(b);
    return -1;
}

std::optional<int> FlowLayout::itemTop(int index) const
{
    // Gives the top of the whole line rather than of the box, so that scrolling there shows the
    // line in full.
    for (const LayoutLine& line : lines_)
        for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b)
            if (boxes_[b].item == index)
                return line.top;
    // An item that has no box falls back to its paragraph's text. No value comes back for an index
    // in no paragraph.
    for (const LayoutParagraph& para : paragraphs_)
        if (index >= para.firstItem && index < para.firstItem + para.itemCount)
            return para.textRect.top();
    return std::nullopt;
}

RichLayout::RichLayout(const RichDocument& document, int width, RichViewResources resources)
    : document_(document), resources_(std::move(resources)), width_(width)
{
    const DocumentFields& f = document.fields;
    // Margins come off the width before layout. The flow knows nothing of them, and rootOrigin()
    // brings them back in as an offset.
    root_ = std::make_unique<FlowLayout>(document, document.items, resources_, std::max(1, width - f.leftMargin - f.rightMargin));
    collect(*root_, rootOrigin());
}

bool RichLayout::relayoutItems(int first, int oldEnd, int newEnd)
{
    return relayoutItems(std::vector<ReplacedItems>{ReplacedItems{first, oldEnd, newEnd}});
}

bool RichLayout::relayoutItems(const std::vector<ReplacedItems>& replaced)
{
    if (!root_->relayoutItems(replaced))
        return false;
    // Boxes were renumbered and cell flows of replaced tables are gone, so the old indexes must
    // not be used further. They are emptied first because collect() numbers from the size of
    // ordered_.
    ordered_.clear();
    origins_.clear();
    orderIndex_.clear();
    collect(*root_, rootOrigin());
    return true;
}

void RichLayout::collect(const FlowLayout& flow, QPoint origin)
{
    origins_[&flow] = origin;
    std::vector<int>& orders = orderIndex_[&flow];
    orders.assign(flow.boxes().size(), -1);
    for (int b = 0; b < static_cast<int>(flow.boxes().size()); ++b) {
        // Numbers the boxes in reading order over all levels: a table's box comes first, then the
        // contents of its cells, then the box after the table.
        orders[b] = static_cast<int>(ordered_.size());
        ordered_.push_back({&flow, b, origin});
        const LayoutBox& box = flow.boxes()[b];
        if (box.table >= 0)
            for (const CellLayout& cell : flow.tables()[box.table].cells)
                collect(*cell.flow, origin + cell.contentOrigin);
    }
}

int RichLayout::documentWidth() const
{
    const DocumentFields& f = document_.fields;
    // At least the width asked for, and more when a line or table sticks out.
    return std::max(width_, f.leftMargin + root_->contentWidth() + f.rightMargin);
}

int RichLayout::documentHeight() const
{
    return document_.fields.topMargin + root_->height() + document_.fields.bottomMargin;
}

bool isWordCharacter(QChar c)
{
    // Marks count as part of a word so that a letter with a separate accent does not end it.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark();
}

// Returns a range that includes from and excludes to. An offset outside the text is moved to its
// nearer end first.
std::pair<int, int> wordAround(const QString& text, int offset)
{
    int from = std::clamp(offset, 0, static_cast<int>(text.size())), to = from;
    // An offset just behind a word belongs to that word. In "ab cd" offset 2 is on the space, so
    // it steps back to 1 and the result is 0 to 2.
    if (to < text.size() && !isWordCharacter(text[to]) && from > 0)
        --from, --to;
    while (from > 0 && isWordCharacter(text[from - 1]))
        --from;
    while (to < text.size() && isWordCharacter(text[to]))
        ++to;
    return {from, to};
}

int boxOffsetAt(const FlowLayout& flow, const LayoutBox& box, int x)
{
    const RichItem& item = flow.items()[box.item];
    // An object has two offsets, 0 before it and 1 after it, and the half of the box that x falls
    // in decides.
    if (item.kind != ItemKind::Text)
        return x < box.rect.center().x() ? 0 : 1;
    const QString text = shownText(flow.document(), item).mid(box.start, box.length);
    const QFontMetricsF& metrics = flow.metrics(item.styleNo);
    // In right-to-left text the distance runs from the right edge of the box.
    const double along = box.rightToLeft ? box.rect.x() + box.rect.width() - x : x - box.rect.x();
    int best = 0;
    double bestDistance = 1e9;
    for (int i = 0; i <= text.size(); ++i) {
        // Measures each prefix from its start, so the result fits what boxOffsetX() computes. With
        // characters 10 wide and x 14 into the box, the distances are 14, 4 and 6, and offset 1
        // wins. On a tie the smaller offset stays.
        const double distance = std::abs(metrics.horizontalAdvance(text.left(i)) - along);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return box.start + best;
}

int boxOffsetX(const FlowLayout& flow, const LayoutBox& box, int offset)
{
    const RichItem& item = flow.items()[box.item];
    if (item.kind != ItemKind::Text)
        return offset <= 0 ? box.rect.left() : box.rect.right() + 1;
    // An offset outside the box is moved to its nearer edge.
    const int count = std::clamp(offset - box.start, 0, box.length);
    const QString text = shownText(flow.document(), item).mid(box.start, count);
    const int along = static_cast<int>(std::lround(flow.metrics(item.styleNo).horizontalAdvance(text)));
    // The counterpart of boxOffsetAt(): the prefix's width is laid off from the left edge, or from
    // the column just past the right edge in right-to-left text.
    return box.rightToLeft ? box.rect.right() + 1 - along : box.rect.left() + along;
}

namespace {

ItemHit hitFlow(const FlowLayout& flow, QPoint origin, QPoint point)
{
    const QPoint local = point - origin;
    for (const LayoutLine& line : flow.lines()) {
        // A line includes its top row but not the row at top + height, which belongs to the next
        // line.
        if (local.y() < line.top || local.y() >= line.top + line.height)
            continue;
        for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b) {
            const LayoutBox& box = flow.boxes()[b];
            // Only the horizontal position is tested, so a point above a small box in a tall line
            // still hits it. Tables are checked in full below.
            if (local.x() < box.rect.left() || local.x() > box.rect.right())
                continue;
            if (box.table >= 0) {
                // The contents of a cell win over the table. A point in a cell that hits nothing
                // inside gives the table's own item.
                for (const CellLayout& cell : flow.tables()[box.table].cells)
                    if (cell.rect.contains(local))
                        if (ItemHit inner = hitFlow(*cell.flow, origin + cell.contentOrigin, point))
                            return inner;
                if (!box.rect.contains(local))
                    continue;
            }
            ItemHit hit;
            hit.flow = &flow;
            hit.index = box.item;
            hit.box = b;
            // Turned into document coordinates, while offset was found in those of the flow.
            hit.rect = box.rect.translated(origin);
            hit.offset = boxOffsetAt(flow, box, local.x());
            return hit;
        }
    }
    return {};
}

std::optional<int> checkpointIn(const FlowLayout& flow, QPoint origin, const QString& name)
{
    const RichItems& items = flow.items();
    for (int i = 0; i < items.count(); ++i) {
        // A checkpoint whose item has no position is passed over and the search goes on.
        if (items[i].checkpoint && *items[i].checkpoint == name)
            if (std::optional<int> top = flow.itemTop(i))
                return origin.y() + *top;
        if (items[i].kind != ItemKind::Table)
            continue;
        // Goes into a table when its item is reached, so that of several checkpoints with one name
        // the first in document order is found.
        for (const TableLayout& table : flow.tables())
            if (table.item == i)
                for (const CellLayout& cell : table.cells)
                    if (std::optional<int> found = checkpointIn(*cell.flow, origin + cell.contentOrigin, name))
                        return found;
    }
    return std::nullopt;
}

}  // namespace

ItemHit RichLayout::itemAt(const QPoint& point) const
{
    return hitFlow(*root_, rootOrigin(), point);
}

std::optional<int> RichLayout::itemTop(const RichItems& level, int index) const
{
    for (const auto& [flow, origin] : origins_)
        if (&flow->items() == &level)
            if (std::optional<int> top = flow->itemTop(index))
                return origin.y() + *top;
    return std::nullopt;
}

std::optional<int> RichLayout::checkpointTop(const QString& name) const
{
    return checkpointIn(*root_, rootOrigin(), name);
}

int RichLayout::orderOf(const FlowLayout* flow, int box) const
{
    auto found = orderIndex_.find(flow);
    // An unknown flow or a box number out of range gives -1.
    if (found == orderIndex_.end() || box < 0 || box >= static_cast<int>(found->second.size()))
        return -1;
    return found->second[box];
}

std::optional<QPoint> RichLayout::originOf(const FlowLayout* flow) const
{
    auto found = origins_.find(flow);
    // A flow from a table that was laid out again is no longer known, so a pointer kept from
    // before a relayout may find nothing here.
    if (found == origins_.end())
        return std::nullopt;
    return found->second;
}

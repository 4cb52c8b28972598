// The canonical dump.
#include "platform/richtext/document/document_dump.h"

#include <QCryptographicHash>

namespace {

// A system colour is written as the low byte of its reference, not as the shade it stands for, so
// the dump does not depend on the desktop's colours. Other colours give two hex digits per
// channel: red 255, green 0, blue 16 becomes "#FF0010".
QString color(TColor value)
{
    if (value == clNone)
        return QStringLiteral("none");
    if (IsSystemColorReference(value))
        return QStringLiteral("sys:%1").arg(value & 0xFF);
    return QStringLiteral("#%1%2%3")
        .arg(RedOf(value), 2, 16, QLatin1Char('0'))
        .arg(GreenOf(value), 2, 16, QLatin1Char('0'))
        .arg(BlueOf(value), 2, 16, QLatin1Char('0'))
        .toUpper();
}

// Gives the size and the first 16 hex digits (8 bytes) of the SHA-1, which keeps large blocks to a
// short word. It serves to tell blocks apart; the content cannot be recovered from a dump.
QString bytes(const QByteArray& data)
{
    QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("%1:%2").arg(data.size()).arg(QString::fromLatin1(hash));
}

// Gives "none" only when the picture is empty and names no format. An empty picture that still
// carries a format name is written out, so two documents differing in just that do not dump alike.
QString picture(const Picture& p)
{
    if (p.isEmpty() && p.format.isEmpty())
        return QStringLiteral("none");
    return dumpQuoted(p.format) + QLatin1Char('/') + bytes(p.data);
}

// The switch has no default label, so a compiler can warn when an enumerator is added without a
// name. The return after it covers a number outside the enumeration, which then reads like the
// first name. The other name functions below follow the same pattern.
const char* alignName(ParaAlignment a)
{
    switch (a) {
    case ParaAlignment::Left: return "left";
    case ParaAlignment::Right: return "right";
    case ParaAlignment::Center: return "center";
    case ParaAlignment::Justify: return "justify";
    }
    return "left";
}

const char* borderName(ParaBorderStyle s)
{
    switch (s) {
    case ParaBorderStyle::None: return "none";
    case ParaBorderStyle::Single: return "single";
    case ParaBorderStyle::Double: return "double";
    case ParaBorderStyle::ThickInside: return "thick-inside";
    case ParaBorderStyle::ThickOutside: return "thick-outside";
    }
    return "none";
}

const char* listKindName(ListKind k)
{
    switch (k) {
    case ListKind::Bullet: return "bullet";
    case ListKind::Decimal: return "decimal";
    case ListKind::LowerAlpha: return "lower-alpha";
    case ListKind::UpperAlpha: return "upper-alpha";
    case ListKind::LowerRoman: return "lower-roman";
    case ListKind::UpperRoman: return "upper-roman";
    }
    return "bullet";
}

const char* valignName(VerticalAlign a)
{
    switch (a) {
    case VerticalAlign::Baseline: return "baseline";
    case VerticalAlign::Middle: return "middle";
    case VerticalAlign::Top: return "top";
    case VerticalAlign::Bottom: return "bottom";
    }
    return "baseline";
}

const char* tableBorderName(TableBorderStyle s)
{
    switch (s) {
    case TableBorderStyle::None: return "none";
    case TableBorderStyle::Color: return "color";
    case TableBorderStyle::Raised: return "raised";
    case TableBorderStyle::Lowered: return "lowered";
    }
    return "none";
}

const char* cellAlignName(CellVerticalAlign a)
{
    switch (a) {
    case CellVerticalAlign::Default: return "default";
    case CellVerticalAlign::Top: return "top";
    case CellVerticalAlign::Middle: return "middle";
    case CellVerticalAlign::Bottom: return "bottom";
    }
    return "default";
}

// Used for the document's own background; tables and cells write their backStyle as a number
// instead.
const char* backStyleName(BackgroundStyle s)
{
    switch (s) {
    case BackgroundStyle::None: return "none";
    case BackgroundStyle::Stretched: return "stretched";
    case BackgroundStyle::Tiled: return "tiled";
    case BackgroundStyle::TiledScrolled: return "tiled-scrolled";
    case BackgroundStyle::Centered: return "centered";
    case BackgroundStyle::TopLeft: return "top-left";
    case BackgroundStyle::TopRight: return "top-right";
    case BackgroundStyle::BottomRight: return "bottom-right";
    }
    return "none";
}

const char* lineStyleName(LineStyle s)
{
    switch (s) {
    case LineStyle::Plain: return "plain";
    case LineStyle::ThreeD: return "3d";
    case LineStyle::Rectangle: return "rectangle";
    }
    return "plain";
}

// Declared ahead because the two functions call each other: a table item dumps its cells, and each
// cell dumps its own items.
void dumpItems(const RichItems& items, const QString& indent, QString& out);

// Collects one line in a fixed order: kind, numbers, the flags that are set, then the fields of
// that kind. The line goes to out at the end, except for a table, which writes it earlier and
// returns from its own case.
void dumpItem(const RichItem& item, const QString& indent, QString& out)
{
    QString line = indent + QLatin1String(itemKindName(item.kind));
    // Only text items show their style number, so a difference in styleNo on another kind of item
    // does not appear in the dump.
    if (item.kind == ItemKind::Text)
        line += QStringLiteral(" style=%1").arg(item.styleNo);
    line += QStringLiteral(" para=%1").arg(item.paraNo);
    if (item.newParagraph) line += QLatin1String(" new-paragraph");
    if (item.newLine) line += QLatin1String(" new-line");
    if (item.pageBreak) line += QLatin1String(" page-break");
    if (!item.tag.isEmpty()) line += QLatin1String(" tag=") + dumpQuoted(item.tag);
    // The checkpoint is optional: one with an empty name gives checkpoint="", while an item
    // without one gives nothing.
    if (item.checkpoint) line += QLatin1String(" checkpoint=") + dumpQuoted(*item.checkpoint);
    switch (item.kind) {
    case ItemKind::Text:
        line += QLatin1String(" text=") + dumpQuoted(item.text);
        break;
    case ItemKind::Line:
        line += QStringLiteral(" color=%1 width=%2 kind=%3")
                    .arg(color(item.lineColor)).arg(item.lineWidth).arg(QLatin1String(lineStyleName(item.lineStyle)));
        break;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        line += QStringLiteral(" size=%1x%2 valign=%3")
                    .arg(item.width).arg(item.height).arg(QLatin1String(valignName(item.verticalAlign)))
            + QLatin1String(" picture=") + picture(item.picture);
        if (!item.name.isEmpty()) line += QLatin1String(" name=") + dumpQuoted(item.name);
        // Written in stored order, so the same entries in another order give a different dump. The
        // value is appended after arg has run, since a "%1" inside it could be taken for a place
        // marker by a later arg.
        for (const auto& [number, value] : item.extraText)
            line += QStringLiteral(" extra%1=").arg(number) + dumpQuoted(value);
        break;
    case ItemKind::Bullet:
    case ItemKind::Hotspot:
        line += QLatin1String(" images=") + dumpQuoted(item.imageList) + QStringLiteral(" index=%1").arg(item.imageIndex);
        if (item.kind == ItemKind::Hotspot) line += QStringLiteral(" hot-index=%1").arg(item.hotImageIndex);
        break;
    // The braces are needed: without them the jump to the later case labels would skip the
    // initialisation of c, which does not compile.
    case ItemKind::Control: {
        const ControlItem& c = item.control;
        line += QLatin1String(" class=") + dumpQuoted(c.className) + QLatin1String(" name=") + dumpQuoted(c.name)
            + QStringLiteral(" size=%1x%2 valign=%3").arg(c.width).arg(c.height).arg(QLatin1String(valignName(c.verticalAlign)));
        if (c.resizable) line += QLatin1String(" resizable");
        // Tells whether the class has a live object, so the same stored control can dump
        // differently once its class is registered.
        line += c.isPlaceholder() ? QLatin1String(" placeholder") : QLatin1String(" live");
        // The property names are written in full and their values as size and hash, in the order
        // the control gives them.
        for (const auto& [key, value] : c.properties())
            line += QLatin1Char(' ') + dumpQuoted(key) + QLatin1Char('=') + bytes(value);
        break;
    }
    case ItemKind::ListMarker:
        line += QStringLiteral(" list=%1 level=%2 start=%3").arg(item.listNo).arg(item.level).arg(item.startFrom);
        break;
    case ItemKind::Table: {
        // A table item must hold a table; the pointer is followed without a test.
        const RichTable& t = *item.table;
        // Each arg call fills the lowest marker left, so the calls must stay in the order of the
        // numbers. Chaining works here because the values are numbers, colours and fixed words,
        // none of which contains a "%".
        line += QStringLiteral(" rows=%1 cols=%2 width=%3 color=%4 border=%5,%6,%7,%8 cell-border=%9,%10,%11,%12")
                    .arg(t.rows()).arg(t.cols()).arg(t.bestWidth).arg(color(t.color))
                    .arg(t.borderWidth).arg(color(t.borderColor)).arg(color(t.borderLightColor))
                    .arg(QLatin1String(tableBorderName(t.borderStyle)))
                    .arg(t.cellBorderWidth).arg(color(t.cellBorderColor)).arg(color(t.cellBorderLightColor))
                    .arg(QLatin1String(tableBorderName(t.cellBorderStyle)));
        line += QStringLiteral(" padding=%1 spacing=%2,%3 border-spacing=%4,%5 back=%6")
                    .arg(t.cellPadding).arg(t.cellHSpacing).arg(t.cellVSpacing).arg(t.borderHSpacing)
                    .arg(t.borderVSpacing).arg(static_cast<int>(t.backStyle))
            + QLatin1Char('/') + picture(t.backPicture);
        // The table's own line has to come before its cells. That is why this case ends in return:
        // a break would reach the append at the end and write the line twice.
        out += line + QLatin1Char('\n');
        QString inner = indent + QLatin1String("  ");
        for (int r = 0; r < t.rows(); ++r)
            for (int c = 0; c < t.cols(); ++c) {
                const RichCell& cell = t.cell(r, c);
                // A covered cell lies under a merged neighbour and is left out. In a 2 by 2 table
                // whose first cell spans both columns, cell 0,0 shows span=1x2, cell 0,1 is
                // missing, and 1,0 and 1,1 follow.
                if (cell.covered)
                    continue;
                // Four fixed places for left, top, right and bottom, with a dash for a side that
                // is off: left and bottom alone give "l--b".
                QString borders;
                borders += cell.borderLeft ? QLatin1Char('l') : QLatin1Char('-');
                borders += cell.borderTop ? QLatin1Char('t') : QLatin1Char('-');
                borders += cell.borderRight ? QLatin1Char('r') : QLatin1Char('-');
                borders += cell.borderBottom ? QLatin1Char('b') : QLatin1Char('-');
                out += inner
                    + QStringLiteral("cell %1,%2 span=%3x%4 color=%5 width=%6 height=%7 valign=%8 border-color=%9,%10 borders=%11 back=%12")
                          .arg(r).arg(c).arg(cell.rowSpan).arg(cell.colSpan).arg(color(cell.color))
                          .arg(cell.bestWidth).arg(cell.bestHeight).arg(QLatin1String(cellAlignName(cell.verticalAlign)))
                          .arg(color(cell.borderColor)).arg(color(cell.borderLightColor)).arg(borders)
                          .arg(static_cast<int>(cell.backStyle))
                    + QLatin1Char('/') + picture(cell.backPicture) + QLatin1Char('\n');
                // Cells are indented by two spaces from their table and their items by two more.
                // For a table at the margin, cells start at column 2, their items at 4, and the
                // cells of a table nested there at 6.
                dumpItems(cell.items, inner + QLatin1String("  "), out);
            }
        return;
    }
    }
    out += line + QLatin1Char('\n');
}

// The recursion goes as deep as tables are nested in cells.
void dumpItems(const RichItems& items, const QString& indent, QString& out)
{
    for (const RichItem& item : items.items())
        dumpItem(item, indent, out);
}

}  // namespace

// Puts any text on a single line of plain ASCII, so line breaks in the text cannot be mistaken for
// the end of a dump line and the result does not depend on an encoding.
QString dumpQuoted(const QString& text)
{
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        // In these cases continue belongs to the for loop: it goes on to the next character and
        // passes over the general output below, which only the default case reaches.
        switch (ch) {
        case U'"': out += QLatin1String("\\\""); continue;
        case U'\\': out += QLatin1String("\\\\"); continue;
        case U'\n': out += QLatin1String("\\n"); continue;
        case U'\r': out += QLatin1String("\\r"); continue;
        case U'\t': out += QLatin1String("\\t"); continue;
        default: break;
        }
        if (ch >= 0x20 && ch < 0x7F)
            out += QChar(static_cast<char16_t>(ch));
        else
            out += QLatin1String("\\u{") + QString::number(static_cast<uint>(ch), 16).toUpper().rightJustified(4, QLatin1Char('0'))
                + QLatin1Char('}');
    }
    return out + QLatin1Char('"');
}

// Writes the style lists first, then the sheet and document settings, then the items. Two
// documents can be compared as strings, but only in what is written here. The index on each style
// line is what the style= and para= numbers of the items refer to.
QString dumpDocument(const RichDocument& document)
{
    // Built by appending: QString::arg would re-read a '%' inside a style's text.
    auto field = [](const char* key, const QString& value) { return QLatin1Char(' ') + QLatin1String(key) + QLatin1Char('=') + value; };
    auto number = [](int value) { return QString::number(value); };
    QString out;
    const StyleSheet& sheet = document.style;
    for (size_t i = 0; i < sheet.textStyles.size(); ++i) {
        const TextStyle& s = sheet.textStyles[i];
        QString line = QLatin1String("text-style ") + QString::number(i) + field("name", dumpQuoted(s.name))
            + field("font", dumpQuoted(s.fontName)) + field("size", number(s.size)) + field("color", color(s.color));
        if (s.bold) line += QLatin1String(" bold");
        if (s.italic) line += QLatin1String(" italic");
        if (s.underline) line += QLatin1String(" underline");
        if (s.strikeOut) line += QLatin1String(" strikeout");
        if (s.overline) line += QLatin1String(" overline");
        if (s.allCaps) line += QLatin1String(" allcaps");
        if (s.hyperlink) line += QLatin1String(" hyperlink");
        if (s.unicode) line += QLatin1String(" unicode");
        line += field("back", color(s.backColor)) + field("hover", color(s.hoverColor))
            + field("hover-back", color(s.hoverBackColor)) + field("charset", number(s.charset))
            + field("vshift", number(s.verticalShift));
        // The exception is what gets written: a standard style carries no mark. The same holds for
        // paragraph styles.
        if (!s.standard) line += QLatin1String(" nonstandard");
        out += line + QLatin1Char('\n');
    }
    for (size_t i = 0; i < sheet.paraStyles.size(); ++i) {
        const ParaStyle& s = sheet.paraStyles[i];
        // The offsets are in the order left, top, right, bottom, unlike the document margins
        // further down, which go left, right, top, bottom.
        QString line = QLatin1String("para-style ") + QString::number(i) + field("name", dumpQuoted(s.name))
            + field("align", QLatin1String(alignName(s.alignment))) + field("first", number(s.firstIndent))
            + field("left", number(s.leftIndent)) + field("right", number(s.rightIndent))
            + field("before", number(s.spaceBefore)) + field("after", number(s.spaceAfter))
            + field("spacing", number(s.lineSpacing)) + field("back", color(s.backColor))
            + field("back-offsets", number(s.backLeft) + QLatin1Char(',') + number(s.backTop) + QLatin1Char(',')
                                        + number(s.backRight) + QLatin1Char(',') + number(s.backBottom))
            + field("border", QLatin1String(borderName(s.borderStyle)) + QLatin1Char(',') + color(s.borderColor)
                                  + QLatin1Char(',') + number(s.borderWidth));
        if (s.noWrap) line += QLatin1String(" nowrap");
        if (s.rightToLeft) line += QLatin1String(" rtl");
        if (!s.standard) line += QLatin1String(" nonstandard");
        out += line + QLatin1Char('\n');
    }
    for (size_t i = 0; i < sheet.listStyles.size(); ++i) {
        const ListStyle& s = sheet.listStyles[i];
        out += QLatin1String("list-style ") + QString::number(i) + field("name", dumpQuoted(s.name)) + QLatin1Char('\n');
        // One indented line per level, numbered from 0 by its place in the list style, so the
        // order of the levels counts.
        for (size_t k = 0; k < s.levels.size(); ++k) {
            const ListLevel& l = s.levels[k];
            out += QLatin1String("  level ") + QString::number(k) + field("kind", QLatin1String(listKindName(l.kind)))
                + field("text", dumpQuoted(l.text)) + field("font", dumpQuoted(l.fontName))
                + field("size", number(l.fontSize)) + field("charset", number(l.fontCharset))
                + field("color", color(l.fontColor)) + field("marker", number(l.markerIndent))
                + field("first", number(l.firstIndent)) + field("left", number(l.leftIndent))
                + field("start", number(l.startFrom)) + QLatin1Char('\n');
        }
    }
    // Settings that exist once per sheet are written even when a colour is unset, which shows as
    // "none", so this line has the same fields for each document.
    out += QLatin1String("sheet") + field("selection", color(sheet.selectionColor))
        + field("inactive-selection", color(sheet.inactiveSelectionColor))
        + field("selected-text", color(sheet.selectedTextColor))
        + field("inactive-selected-text", color(sheet.inactiveSelectedTextColor))
        + field("page-break", color(sheet.pageBreakColor)) + field("checkpoint", color(sheet.checkpointColor))
        + field("codepage", number(sheet.defaultCodePage)) + field("tab", number(sheet.tabWidth))
        + field("invalid-picture", picture(sheet.invalidPicture)) + QLatin1Char('\n');
    const DocumentFields& f = document.fields;
    out += QLatin1String("document") + field("back", color(f.backColor)) + field("back-picture", picture(f.backPicture))
        + field("placement", QLatin1String(backStyleName(f.backStyle)))
        + field("margins", number(f.leftMargin) + QLatin1Char(',') + number(f.rightMargin) + QLatin1Char(',')
                               + number(f.topMargin) + QLatin1Char(',') + number(f.bottomMargin))
        + QLatin1Char('\n');
    // The top-level items start without indent; deeper ones get theirs from the table cells around
    // them.
    dumpItems(document.items, QString(), out);
    return out;
}

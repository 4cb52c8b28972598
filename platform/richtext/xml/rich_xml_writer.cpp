// Writing the XML form (see xml_format.md). Built byte by byte so that the
// output is exactly the documented form: ASCII only, CR LF after every line.
#include "platform/richtext/xml/rich_xml.h"
#include "platform/richtext/xml/rich_xml_names.h"

namespace {

class XmlWriter {
public:
    QByteArray take() { return std::move(out_); }

    void line(const char* text)
    {
        out_ += text;
        out_ += "\r\n";
    }

    // "<name" ... attributes ... then close() or closeEmpty().
    void open(const char* name)
    {
        out_ += '<';
        out_ += name;
    }
    void close() { out_ += ">\r\n"; }
    void closeEmpty() { out_ += "/>\r\n"; }
    void end(const char* name)
    {
        out_ += "</";
        out_ += name;
        out_ += ">\r\n";
    }

    void attr(const char* name, const QString& value)
    {
        bool hexForm = !isXmlWritable(value);
        out_ += ' ';
        out_ += name;
        if (hexForm)
            out_ += "-x";
        out_ += "=\"";
        if (hexForm) {
            for (QChar ch : value)
                out_ += QByteArray::number(ch.unicode(), 16).toUpper().rightJustified(4, '0');
        } else {
            escape(value);
        }
        out_ += '"';
    }
    void attr(const char* name, int value)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += QByteArray::number(value);
        out_ += '"';
    }
    void attr(const char* name, const char* value)
    {
        out_ += ' ';
        out_ += name;
        out_ += "=\"";
        out_ += value;
        out_ += '"';
    }
    void color(const char* name, TColor value) { attr(name, colorText(value).constData()); }
    void flag(const char* name, bool on)
    {
        if (on)
            attr(name, 1);
    }
    // Attributes equal to their default are left out.
    void attrIf(const char* name, int value, int defaultValue)
    {
        if (value != defaultValue)
            attr(name, value);
    }
    void attrIf(const char* name, const QString& value)
    {
        if (!value.isEmpty())
            attr(name, value);
    }
    void colorIf(const char* name, TColor value, TColor defaultValue)
    {
        if (value != defaultValue)
            color(name, value);
    }

    // <name format="..."> Base64 lines </name>
    void binary(const char* name, const char* attribute, const QString& attributeValue, const QByteArray& data)
    {
        open(name);
        if (attribute)
            attr(attribute, attributeValue);
        close();
        base64(data);
        end(name);
    }

    void base64(const QByteArray& data)
    {
        const QByteArray encoded = data.toBase64();
        for (qsizetype at = 0; at < encoded.size(); at += 76) {
            out_ += encoded.mid(at, 76);
            out_ += "\r\n";
        }
    }

private:
    void escape(const QString& value)
    {
        for (qsizetype i = 0; i < value.size(); ++i) {
            char32_t ch = value[i].unicode();
            if (QChar::isHighSurrogate(ch) && i + 1 < value.size() && value[i + 1].isLowSurrogate()) {
                ch = QChar::surrogateToUcs4(value[i], value[i + 1]);
                ++i;
            }
            switch (ch) {
            case U'&': out_ += "&amp;"; continue;
            case U'<': out_ += "&lt;"; continue;
            case U'>': out_ += "&gt;"; continue;
            case U'"': out_ += "&quot;"; continue;
            default: break;
            }
            if (ch >= 0x20 && ch < 0x7F) {
                out_ += static_cast<char>(ch);
            } else {
                out_ += "&#";
                out_ += QByteArray::number(static_cast<uint>(ch));
                out_ += ';';
            }
        }
    }

    QByteArray out_;
};

void writePicture(XmlWriter& w, const char* element, const Picture& picture)
{
    if (picture.isEmpty() && picture.format.isEmpty())
        return;
    w.binary(element, "format", picture.format, picture.data);
}

void writeItems(XmlWriter& w, const RichItems& items, int first, int last);

void writeItem(XmlWriter& w, const RichItem& item, int paragraphStyle)
{
    auto common = [&] {
        w.attrIf("tag", item.tag);
        if (item.checkpoint)
            w.attr("checkpoint", *item.checkpoint);
        w.flag("br", item.newLine && !item.newParagraph);
        w.attrIf("para", item.paraNo, paragraphStyle);
    };
    switch (item.kind) {
    case ItemKind::Text:
        w.open("text");
        w.attrIf("style", item.styleNo, 0);
        common();
        w.attrIf("text", item.text);
        w.closeEmpty();
        return;
    case ItemKind::Line:
        w.open("line");
        common();
        w.colorIf("color", item.lineColor, clNone);
        w.attrIf("width", item.lineWidth, 1);
        if (item.lineStyle != LineStyle::Plain)
            w.attr("kind", lineStyleNames[static_cast<int>(item.lineStyle)]);
        w.closeEmpty();
        return;
    case ItemKind::Picture:
    case ItemKind::HotPicture:
        w.open(item.kind == ItemKind::Picture ? "picture" : "hotpicture");
        common();
        w.attr("format", item.picture.format);
        w.attrIf("width", item.width, 0);
        w.attrIf("height", item.height, 0);
        if (item.verticalAlign != VerticalAlign::Baseline)
            w.attr("valign", valignNames[static_cast<int>(item.verticalAlign)]);
        w.attrIf("name", item.name);
        w.close();
        for (const auto& [number, value] : item.extraText) {
            w.open("extra");
            w.attr("n", number);
            w.attr("value", value);
            w.closeEmpty();
        }
        w.line("<data>");
        w.base64(item.picture.data);
        w.line("</data>");
        w.end(item.kind == ItemKind::Picture ? "picture" : "hotpicture");
        return;
    case ItemKind::Bullet:
    case ItemKind::Hotspot:
        w.open(item.kind == ItemKind::Bullet ? "bullet" : "hotspot");
        common();
        w.attrIf("images", item.imageList);
        w.attrIf("index", item.imageIndex, 0);
        if (item.kind == ItemKind::Hotspot)
            w.attrIf("hotindex", item.hotImageIndex, 0);
        w.closeEmpty();
        return;
    case ItemKind::Control: {
        const ControlItem& c = item.control;
        w.open("control");
        common();
        w.attr("class", c.className);
        w.attrIf("name", c.name);
        w.attrIf("width", c.width, 0);
        w.attrIf("height", c.height, 0);
        w.flag("resizable", c.resizable);
        if (c.verticalAlign != VerticalAlign::Baseline)
            w.attr("valign", valignNames[static_cast<int>(c.verticalAlign)]);
        w.close();
        for (const auto& [key, value] : c.properties())
            w.binary("property", "name", key, value);
        w.end("control");
        return;
    }
    case ItemKind::ListMarker:
        w.open("listmarker");
        common();
        w.attrIf("list", item.listNo, 0);
        w.attrIf("level", item.level, 0);
        w.attrIf("start", item.startFrom, 1);
        w.closeEmpty();
        return;
    case ItemKind::Table: {
        const RichTable& t = *item.table;
        w.open("table");
        common();
        w.attr("rows", t.rows());
        w.attr("cols", t.cols());
        w.attr("width", t.bestWidth);
        w.color("color", t.color);
        w.attr("border", t.borderWidth);
        w.color("bordercolor", t.borderColor);
        w.color("borderlight", t.borderLightColor);
        w.attr("borderstyle", tableBorderNames[static_cast<int>(t.borderStyle)]);
        w.attr("cellborder", t.cellBorderWidth);
        w.color("cellbordercolor", t.cellBorderColor);
        w.color("cellborderlight", t.cellBorderLightColor);
        w.attr("cellborderstyle", tableBorderNames[static_cast<int>(t.cellBorderStyle)]);
        w.attr("padding", t.cellPadding);
        w.attr("hspacing", t.cellHSpacing);
        w.attr("vspacing", t.cellVSpacing);
        w.attr("borderhspacing", t.borderHSpacing);
        w.attr("bordervspacing", t.borderVSpacing);
        w.attrIf("backstyle", static_cast<int>(t.backStyle), 0);
        w.close();
        writePicture(w, "backpicture", t.backPicture);
        for (int r = 0; r < t.rows(); ++r)
            for (int col = 0; col < t.cols(); ++col) {
                const RichCell& cell = t.cell(r, col);
                if (cell.covered)
                    continue;
                w.open("cell");
                w.attr("row", r);
                w.attr("col", col);
                w.attrIf("rowspan", cell.rowSpan, 1);
                w.attrIf("colspan", cell.colSpan, 1);
                w.colorIf("color", cell.color, clNone);
                w.attrIf("width", cell.bestWidth, 0);
                w.attrIf("height", cell.bestHeight, 0);
                if (cell.verticalAlign != CellVerticalAlign::Default)
                    w.attr("valign", cellValignNames[static_cast<int>(cell.verticalAlign)]);
                w.colorIf("bordercolor", cell.borderColor, clNone);
                w.colorIf("borderlight", cell.borderLightColor, clNone);
                if (!(cell.borderLeft && cell.borderTop && cell.borderRight && cell.borderBottom)) {
                    QByteArray borders;
                    if (cell.borderLeft) borders += 'l';
                    if (cell.borderTop) borders += 't';
                    if (cell.borderRight) borders += 'r';
                    if (cell.borderBottom) borders += 'b';
                    w.attr("borders", borders.constData());
                }
                w.attrIf("backstyle", static_cast<int>(cell.backStyle), 0);
                w.close();
                writePicture(w, "backpicture", cell.backPicture);
                writeItems(w, cell.items, 0, cell.items.count() - 1);
                w.end("cell");
            }
        w.end("table");
        return;
    }
    }
}

void writeItems(XmlWriter& w, const RichItems& items, int first, int last)
{
    bool open = false;
    int paragraphStyle = 0;
    for (int i = first; i <= last; ++i) {
        const RichItem& item = items[i];
        if (item.newParagraph || !open) {
            if (open)
                w.end("p");
            paragraphStyle = item.paraNo;
            w.open("p");
            w.attrIf("para", paragraphStyle, 0);
            w.flag("pagebreak", item.pageBreak);
            w.close();
            open = true;
        }
        writeItem(w, item, paragraphStyle);
    }
    if (open)
        w.end("p");
}

void writeStyles(XmlWriter& w, const StyleSheet& sheet)
{
    w.line("<styles>");
    for (const TextStyle& s : sheet.textStyles) {
        w.open("textstyle");
        w.attr("name", s.name);
        w.attr("font", s.fontName);
        w.attr("size", s.size);
        w.color("color", s.color);
        w.color("back", s.backColor);
        w.color("hover", s.hoverColor);
        w.color("hoverback", s.hoverBackColor);
        w.flag("bold", s.bold);
        w.flag("italic", s.italic);
        w.flag("underline", s.underline);
        w.flag("strikeout", s.strikeOut);
        w.flag("overline", s.overline);
        w.flag("allcaps", s.allCaps);
        w.flag("hyperlink", s.hyperlink);
        w.attr("unicode", s.unicode ? 1 : 0);
        w.attr("charset", s.charset);
        w.attr("vshift", s.verticalShift);
        w.flag("nonstandard", !s.standard);
        w.closeEmpty();
    }
    for (const ParaStyle& s : sheet.paraStyles) {
        w.open("parastyle");
        w.attr("name", s.name);
        w.attr("align", alignNames[static_cast<int>(s.alignment)]);
        w.attr("first", s.firstIndent);
        w.attr("left", s.leftIndent);
        w.attr("right", s.rightIndent);
        w.attr("before", s.spaceBefore);
        w.attr("after", s.spaceAfter);
        w.attr("spacing", s.lineSpacing);
        w.color("back", s.backColor);
        w.attr("backleft", s.backLeft);
        w.attr("backtop", s.backTop);
        w.attr("backright", s.backRight);
        w.attr("backbottom", s.backBottom);
        w.attr("border", paraBorderNames[static_cast<int>(s.borderStyle)]);
        w.color("bordercolor", s.borderColor);
        w.attr("borderwidth", s.borderWidth);
        w.flag("nowrap", s.noWrap);
        w.flag("rtl", s.rightToLeft);
        w.flag("nonstandard", !s.standard);
        w.closeEmpty();
    }
    for (const ListStyle& s : sheet.listStyles) {
        w.open("liststyle");
        w.attr("name", s.name);
        w.close();
        for (const ListLevel& l : s.levels) {
            w.open("level");
            w.attr("kind", listKindNames[static_cast<int>(l.kind)]);
            w.attr("text", l.text);
            w.attr("font", l.fontName);
            w.attr("size", l.fontSize);
            w.attr("charset", l.fontCharset);
            w.color("color", l.fontColor);
            w.attr("marker", l.markerIndent);
            w.attr("first", l.firstIndent);
            w.attr("left", l.leftIndent);
            w.attr("start", l.startFrom);
            w.closeEmpty();
        }
        w.end("liststyle");
    }
    w.open("sheet");
    w.color("selection", sheet.selectionColor);
    w.color("inactiveselection", sheet.inactiveSelectionColor);
    w.color("selectedtext", sheet.selectedTextColor);
    w.color("inactiveselectedtext", sheet.inactiveSelectedTextColor);
    w.color("pagebreak", sheet.pageBreakColor);
    w.color("checkpoint", sheet.checkpointColor);
    w.attr("codepage", sheet.defaultCodePage);
    w.attr("tab", sheet.tabWidth);
    if (sheet.invalidPicture.isEmpty() && sheet.invalidPicture.format.isEmpty()) {
        w.closeEmpty();
    } else {
        w.close();
        writePicture(w, "invalidpicture", sheet.invalidPicture);
        w.end("sheet");
    }
    w.line("</styles>");
}

void writeBackground(XmlWriter& w, const DocumentFields& f)
{
    w.open("background");
    w.color("color", f.backColor);
    w.attr("placement", backgroundNames[static_cast<int>(f.backStyle)]);
    w.attr("left", f.leftMargin);
    w.attr("right", f.rightMargin);
    w.attr("top", f.topMargin);
    w.attr("bottom", f.bottomMargin);
    if (f.backPicture.isEmpty() && f.backPicture.format.isEmpty()) {
        w.closeEmpty();
        return;
    }
    w.close();
    writePicture(w, "picture", f.backPicture);
    w.end("background");
}

QByteArray writeDocument(const RichDocument& document, const RichItems& items)
{
    XmlWriter w;
    w.line("<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
    w.line("<rvxml format=\"zentavo-richtext\" version=\"1\">");
    writeStyles(w, document.style);
    writeBackground(w, document.fields);
    w.line("<document>");
    writeItems(w, items, 0, items.count() - 1);
    w.line("</document>");
    w.line("</rvxml>");
    return w.take();
}

}  // namespace

QByteArray saveRichXml(const RichDocument& document)
{
    return writeDocument(document, document.items);
}

QByteArray saveRichXml(const RichDocument& document, const DocumentRange& range)
{
    RichDocument part = document.copyRange(range);
    return writeDocument(part, part.items);
}

bool looksLikeXml(const QByteArray& data)
{
    return data.startsWith("<?xml");
}

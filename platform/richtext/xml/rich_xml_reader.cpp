// Reading the XML form (see xml_format.md) into a document, with the limits
// that keep outside input harmless: no document type declaration, bounded
// nesting, element count, table size and Base64 size. Everything is read
// into a fresh document first; the target changes only on success.
#include "platform/richtext/xml/rich_xml.h"
#include "platform/richtext/xml/rich_xml_names.h"

#include "platform/richtext/document/document_reading.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace {

constexpr int kMaxTableDepth = 32;
constexpr qint64 kMaxElements = 8'000'000;
constexpr qint64 kMaxTableCells = 1'000'000;
constexpr qint64 kMaxBinaryBytes = 256ll * 1024 * 1024;

[[noreturn]] void fail(const QString& message)
{
    throw RichReadFailure{message};
}

class Reader {
public:
    explicit Reader(const QByteArray& data) : x_(data), elementBudget_(std::min<qint64>(kMaxElements, data.size() / 3 + 16)) {}

    RichDocument read()
    {
        RichDocument doc;
        doc.style.textStyles.clear();
        doc.style.paraStyles.clear();
        if (!nextStart() || x_.name() != u"rvxml" || x_.attributes().value(QLatin1String("format")) != u"zentavo-richtext")
            fail(QLatin1String(kNoRootElement));
        sawElement_ = true;
        while (nextStart()) {
            if (x_.name() == u"styles")
                readStyles(doc.style);
            else if (x_.name() == u"background")
                readBackground(doc.fields);
            else if (x_.name() == u"document")
                readParagraphs(doc.items, 0);
            else
                skip();
        }
        // Anything after the root must be well-formed too.
        while (!x_.atEnd()) {
            x_.readNext();
            checkToken();
        }
        if (x_.hasError())
            fail(x_.errorString());
        if (doc.style.textStyles.empty())
            doc.style.textStyles.push_back(StyleSheet().textStyles.front());
        if (doc.style.paraStyles.empty())
            doc.style.paraStyles.push_back(StyleSheet().paraStyles.front());
        return doc;
    }

private:
    void checkToken()
    {
        if (x_.tokenType() == QXmlStreamReader::DTD)
            fail(QStringLiteral("Document type declarations are not accepted"));
        if (x_.tokenType() == QXmlStreamReader::EntityReference)
            fail(QStringLiteral("Unknown entity"));
        if (x_.tokenType() == QXmlStreamReader::StartElement && --elementBudget_ < 0)
            fail(QStringLiteral("Too many elements"));
    }

    // The next child start element of the current element (true), or its end
    // (false). Text between elements is ignored.
    bool nextStart()
    {
        while (!x_.atEnd()) {
            x_.readNext();
            checkToken();
            if (x_.isStartElement())
                return true;
            if (x_.isEndElement())
                return false;
        }
        if (x_.hasError()) {
            // Nothing that looks like XML at all is "not a document".
            if (!sawElement_)
                fail(QLatin1String(kNoRootElement));
            fail(x_.errorString());
        }
        return false;
    }

    void skip()
    {
        int depth = 1;
        while (depth > 0 && !x_.atEnd()) {
            x_.readNext();
            checkToken();
            if (x_.isStartElement())
                ++depth;
            else if (x_.isEndElement())
                --depth;
        }
        if (x_.hasError())
            fail(x_.errorString());
    }

    // ---- attributes ----

    std::optional<QString> optionalText(const char* name)
    {
        const QXmlStreamAttributes attributes = x_.attributes();
        QLatin1String key(name);
        if (attributes.hasAttribute(key))
            return attributes.value(key).toString();
        QString hexKey = key + QLatin1String("-x");
        if (!attributes.hasAttribute(hexKey))
            return std::nullopt;
        QStringView hex = attributes.value(hexKey);
        if (hex.size() % 4 != 0)
            fail(QStringLiteral("Damaged value of %1").arg(hexKey));
        QString text;
        text.reserve(hex.size() / 4);
        for (qsizetype i = 0; i < hex.size(); i += 4) {
            bool ok = false;
            uint unit = hex.mid(i, 4).toUInt(&ok, 16);
            if (!ok)
                fail(QStringLiteral("Damaged value of %1").arg(hexKey));
            text += QChar(static_cast<char16_t>(unit));
        }
        return text;
    }

    QString text(const char* name, const QString& fallback = QString())
    {
        return optionalText(name).value_or(fallback);
    }

    int number(const char* name, int fallback)
    {
        QStringView value = x_.attributes().value(QLatin1String(name));
        if (value.isNull())
            return fallback;
        bool ok = false;
        int result = value.toInt(&ok);
        if (!ok)
            fail(QStringLiteral("Damaged number in %1").arg(QLatin1String(name)));
        return result;
    }

    bool flag(const char* name) { return number(name, 0) != 0; }

    TColor color(const char* name, TColor fallback)
    {
        QStringView value = x_.attributes().value(QLatin1String(name));
        if (value.isNull())
            return fallback;
        std::optional<TColor> parsed = parseColor(value);
        if (!parsed)
            fail(QStringLiteral("Damaged colour in %1").arg(QLatin1String(name)));
        return *parsed;
    }

    template <typename Enum, size_t N>
    Enum choice(const char* name, const char* const (&names)[N], Enum fallback)
    {
        QStringView value = x_.attributes().value(QLatin1String(name));
        if (value.isNull())
            return fallback;
        std::optional<int> index = nameIndex(names, value);
        if (!index)
            fail(QStringLiteral("Unknown value of %1").arg(QLatin1String(name)));
        return static_cast<Enum>(*index);
    }

    // The Base64 content of the current element.
    QByteArray binary()
    {
        QString content = x_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (x_.hasError())
            fail(x_.errorString());
        QByteArray encoded;
        encoded.reserve(content.size());
        for (QChar ch : content)
            if (!ch.isSpace())
                encoded += static_cast<char>(ch.unicode() < 0x80 ? ch.unicode() : '!');
        if (encoded.size() / 4 * 3 > kMaxBinaryBytes)
            fail(QStringLiteral("Binary data too large"));
        auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            fail(QStringLiteral("Damaged Base64 data"));
        return *decoded;
    }

    Picture picture()
    {
        Picture p;
        p.format = text("format");
        p.data = binary();
        return p;
    }

    // ---- styles and fields ----

    void readStyles(StyleSheet& sheet)
    {
        while (nextStart()) {
            if (x_.name() == u"textstyle") {
                TextStyle s;
                s.name = text("name");
                s.fontName = text("font", s.fontName);
                s.size = number("size", s.size);
                s.color = color("color", s.color);
                s.backColor = color("back", s.backColor);
                s.hoverColor = color("hover", s.hoverColor);
                s.hoverBackColor = color("hoverback", s.hoverBackColor);
                s.bold = flag("bold");
                s.italic = flag("italic");
                s.underline = flag("underline");
                s.strikeOut = flag("strikeout");
                s.overline = flag("overline");
                s.allCaps = flag("allcaps");
                s.hyperlink = flag("hyperlink");
                s.unicode = number("unicode", 1) != 0;
                s.charset = number("charset", s.charset);
                s.verticalShift = number("vshift", 0);
                s.standard = !flag("nonstandard");
                sheet.textStyles.push_back(s);
                skip();
            } else if (x_.name() == u"parastyle") {
                ParaStyle s;
                s.name = text("name");
                s.alignment = choice("align", alignNames, s.alignment);
                s.firstIndent = number("first", 0);
                s.leftIndent = number("left", 0);
                s.rightIndent = number("right", 0);
                s.spaceBefore = number("before", 0);
                s.spaceAfter = number("after", 0);
                s.lineSpacing = number("spacing", 100);
                s.backColor = color("back", s.backColor);
                s.backLeft = number("backleft", 0);
                s.backTop = number("backtop", 0);
                s.backRight = number("backright", 0);
                s.backBottom = number("backbottom", 0);
                s.borderStyle = choice("border", paraBorderNames, s.borderStyle);
                s.borderColor = color("bordercolor", s.borderColor);
                s.borderWidth = number("borderwidth", 1);
                s.noWrap = flag("nowrap");
                s.rightToLeft = flag("rtl");
                s.standard = !flag("nonstandard");
                sheet.paraStyles.push_back(s);
                skip();
            } else if (x_.name() == u"liststyle") {
                ListStyle s;
                s.name = text("name");
                while (nextStart()) {
                    if (x_.name() != u"level") {
                        skip();
                        continue;
                    }
                    ListLevel l;
                    l.kind = choice("kind", listKindNames, l.kind);
                    l.text = text("text");
                    l.fontName = text("font", l.fontName);
                    l.fontSize = number("size", l.fontSize);
                    l.fontCharset = number("charset", l.fontCharset);
                    l.fontColor = color("color", l.fontColor);
                    l.markerIndent = number("marker", 0);
                    l.firstIndent = number("first", 0);
                    l.leftIndent = number("left", 0);
                    l.startFrom = number("start", 1);
                    s.levels.push_back(l);
                    skip();
                }
                sheet.listStyles.push_back(s);
            } else if (x_.name() == u"sheet") {
                sheet.selectionColor = color("selection", sheet.selectionColor);
                sheet.inactiveSelectionColor = color("inactiveselection", sheet.inactiveSelectionColor);
                sheet.selectedTextColor = color("selectedtext", sheet.selectedTextColor);
                sheet.inactiveSelectedTextColor = color("inactiveselectedtext", sheet.inactiveSelectedTextColor);
                sheet.pageBreakColor = color("pagebreak", sheet.pageBreakColor);
                sheet.checkpointColor = color("checkpoint", sheet.checkpointColor);
                sheet.defaultCodePage = number("codepage", sheet.defaultCodePage);
                sheet.tabWidth = number("tab", sheet.tabWidth);
                while (nextStart()) {
                    if (x_.name() == u"invalidpicture")
                        sheet.invalidPicture = picture();
                    else
                        skip();
                }
            } else {
                skip();
            }
        }
    }

    void readBackground(DocumentFields& f)
    {
        f.backColor = color("color", f.backColor);
        f.backStyle = choice("placement", backgroundNames, f.backStyle);
        f.leftMargin = number("left", 5);
        f.rightMargin = number("right", 5);
        f.topMargin = number("top", 5);
        f.bottomMargin = number("bottom", 5);
        while (nextStart()) {
            if (x_.name() == u"picture")
                f.backPicture = picture();
            else
                skip();
        }
    }

    // ---- items ----

    void readParagraphs(RichItems& items, int tableDepth)
    {
        while (nextStart()) {
            if (x_.name() == u"p")
                readParagraphInto(items, tableDepth);
            else
                skip();
        }
    }

    // The item of the current element, or nothing for an unknown element
    // (skipped). Common attributes land in item and itemPara_/itemBreak_.
    std::optional<RichItem> readItem(int tableDepth)
    {
        RichItem item;
        QStringView name = x_.name();
        item.tag = text("tag");
        item.checkpoint = optionalText("checkpoint");
        itemBreak_ = flag("br");
        itemPara_.reset();
        if (x_.attributes().hasAttribute(QLatin1String("para")))
            itemPara_ = number("para", 0);

        if (name == u"text") {
            item.kind = ItemKind::Text;
            item.styleNo = number("style", 0);
            item.text = text("text");
            skip();
        } else if (name == u"line") {
            item.kind = ItemKind::Line;
            item.lineColor = color("color", clNone);
            item.lineWidth = number("width", 1);
            item.lineStyle = choice("kind", lineStyleNames, LineStyle::Plain);
            skip();
        } else if (name == u"picture" || name == u"hotpicture") {
            item.kind = name == u"picture" ? ItemKind::Picture : ItemKind::HotPicture;
            item.picture.format = text("format");
            item.width = number("width", 0);
            item.height = number("height", 0);
            item.verticalAlign = choice("valign", valignNames, VerticalAlign::Baseline);
            item.name = text("name");
            while (nextStart()) {
                if (x_.name() == u"extra") {
                    int n = number("n", 0);
                    item.extraText[n] = text("value");
                    skip();
                } else if (x_.name() == u"data") {
                    item.picture.data = binary();
                } else {
                    skip();
                }
            }
        } else if (name == u"bullet" || name == u"hotspot") {
            item.kind = name == u"bullet" ? ItemKind::Bullet : ItemKind::Hotspot;
            item.imageList = text("images");
            item.imageIndex = number("index", 0);
            item.hotImageIndex = number("hotindex", 0);
            skip();
        } else if (name == u"control") {
            QString className = text("class");
            QString controlName = text("name");
            int width = number("width", 0), height = number("height", 0);
            bool resizable = flag("resizable");
            VerticalAlign align = choice("valign", valignNames, VerticalAlign::Baseline);
            ControlProperties properties;
            while (nextStart()) {
                if (x_.name() == u"property") {
                    QString key = text("name");
                    properties.emplace_back(key, binary());
                } else {
                    skip();
                }
            }
            // Only a registered class gets a live object.
            RichItem control = RichItem::makeControl(className, controlName, width, height, properties);
            control.control.resizable = resizable;
            control.control.verticalAlign = align;
            control.tag = item.tag;
            control.checkpoint = item.checkpoint;
            return control;
        } else if (name == u"listmarker") {
            item.kind = ItemKind::ListMarker;
            item.listNo = number("list", 0);
            item.level = number("level", 0);
            item.startFrom = number("start", 1);
            skip();
        } else if (name == u"table") {
            if (tableDepth >= kMaxTableDepth)
                fail(QStringLiteral("Tables nested too deeply"));
            bool breakBefore = itemBreak_;
            std::optional<int> para = itemPara_;
            RichItem table = readTable(tableDepth + 1);
            table.tag = item.tag;
            table.checkpoint = item.checkpoint;
            itemBreak_ = breakBefore;
            itemPara_ = para;
            return table;
        } else {
            skip();
            return std::nullopt;
        }
        return item;
    }

    RichItem readTable(int tableDepth)
    {
        int rows = number("rows", 0), cols = number("cols", 0);
        if (rows < 0 || cols < 0 || qint64(rows) * cols > kMaxTableCells)
            fail(QStringLiteral("Damaged table size"));
        RichTable fields(0, 0);
        fields.bestWidth = number("width", 0);
        fields.color = color("color", fields.color);
        fields.borderWidth = number("border", fields.borderWidth);
        fields.borderColor = color("bordercolor", fields.borderColor);
        fields.borderLightColor = color("borderlight", fields.borderLightColor);
        fields.borderStyle = choice("borderstyle", tableBorderNames, fields.borderStyle);
        fields.cellBorderWidth = number("cellborder", fields.cellBorderWidth);
        fields.cellBorderColor = color("cellbordercolor", fields.cellBorderColor);
        fields.cellBorderLightColor = color("cellborderlight", fields.cellBorderLightColor);
        fields.cellBorderStyle = choice("cellborderstyle", tableBorderNames, fields.cellBorderStyle);
        fields.cellPadding = number("padding", fields.cellPadding);
        fields.cellHSpacing = number("hspacing", fields.cellHSpacing);
        fields.cellVSpacing = number("vspacing", fields.cellVSpacing);
        fields.borderHSpacing = number("borderhspacing", fields.borderHSpacing);
        fields.borderVSpacing = number("bordervspacing", fields.borderVSpacing);
        fields.backStyle = static_cast<TableBackStyle>(std::clamp(number("backstyle", 0), 0, 3));

        std::vector<PlacedCell> placed;
        while (nextStart()) {
            if (x_.name() == u"backpicture") {
                fields.backPicture = picture();
                continue;
            }
            if (x_.name() != u"cell") {
                skip();
                continue;
            }
            PlacedCell p{number("row", -1), number("col", -1), RichCell()};
            if (p.row < 0 || p.row >= rows || p.col < 0 || p.col >= cols)
                fail(QStringLiteral("Table cell outside the table"));
            RichCell& c = p.cell;
            c.rowSpan = number("rowspan", 1);
            c.colSpan = number("colspan", 1);
            c.color = color("color", clNone);
            c.bestWidth = number("width", 0);
            c.bestHeight = number("height", 0);
            c.verticalAlign = choice("valign", cellValignNames, CellVerticalAlign::Default);
            c.borderColor = color("bordercolor", clNone);
            c.borderLightColor = color("borderlight", clNone);
            QString borders = text("borders", QStringLiteral("ltrb"));
            c.borderLeft = borders.contains(QLatin1Char('l'));
            c.borderTop = borders.contains(QLatin1Char('t'));
            c.borderRight = borders.contains(QLatin1Char('r'));
            c.borderBottom = borders.contains(QLatin1Char('b'));
            c.backStyle = static_cast<TableBackStyle>(std::clamp(number("backstyle", 0), 0, 3));
            while (nextStart()) {
                if (x_.name() == u"backpicture")
                    c.backPicture = picture();
                else if (x_.name() == u"p")
                    readParagraphInto(c.items, tableDepth);
                else
                    skip();
            }
            placed.push_back(std::move(p));
        }
        // Cells not written are covered or empty; a table far larger than the
        // cells it holds is damage, not a document.
        if (qint64(rows) * cols > 64 * (qint64(placed.size()) + 1))
            fail(QStringLiteral("Damaged table size"));
        if (!fields.fillCells(rows, cols, std::move(placed)))
            fail(QStringLiteral("Damaged table cells"));
        RichItem item;
        item.kind = ItemKind::Table;
        item.table = std::make_unique<RichTable>(std::move(fields));
        return item;
    }

    // One <p> (the current element) of a cell.
    void readParagraphInto(RichItems& items, int tableDepth)
    {
        int paragraphStyle = number("para", 0);
        bool pageBreak = flag("pagebreak");
        bool first = true;
        while (nextStart()) {
            std::optional<RichItem> item = readItem(tableDepth);
            if (!item)
                continue;
            int index = items.append(std::move(*item), first, paragraphStyle);
            RichItem& added = items[index];
            added.paraNo = itemPara_.value_or(paragraphStyle);
            added.newLine = !first && itemBreak_;
            if (first)
                added.pageBreak = pageBreak;
            first = false;
        }
    }

    QXmlStreamReader x_;
    qint64 elementBudget_;
    bool sawElement_ = false;
    bool itemBreak_ = false;
    std::optional<int> itemPara_;
};

void readDocument(const QByteArray& xml, RichDocument& out)
{
    Reader reader(xml);
    out = reader.read();
}

}  // namespace

bool loadRichXml(const QByteArray& xml, RichDocument& target, QString* error)
{
    return loadRichDocument([&](RichDocument& out) { readDocument(xml, out); }, target, error);
}

bool insertRichXml(const QByteArray& xml, RichDocument& target, int after, QString* error)
{
    return insertRichDocument([&](RichDocument& out) { readDocument(xml, out); }, target, after, error);
}

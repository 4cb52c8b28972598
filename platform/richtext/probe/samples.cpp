// The sample documents.
#include "platform/richtext/probe/samples.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace {

// The registered sample control: a caption and a value, stored as two blocks.
class SampleGauge final : public RichControl {
public:
    // Copies the two known keys into the fields and ignores other keys. A key missing from the
    // list leaves the old value in place, and if a key occurs twice the later one wins. The values
    // stay raw bytes, so they may hold zeros or text in any encoding.
    void readProperties(const ControlProperties& properties) override
    {
        for (const auto& [key, value] : properties) {
            if (key == QLatin1String("Caption"))
                caption_ = value;
            else if (key == QLatin1String("Value"))
                value_ = value;
        }
    }
    // Writes both keys every time, even when a value is empty. The spelling must match what
    // readProperties compares against, or a stored control would lose that value on loading.
    ControlProperties writeProperties() const override
    {
        return {{QStringLiteral("Caption"), caption_}, {QStringLiteral("Value"), value_}};
    }

private:
    QByteArray caption_, value_;
};

// A fixed word generator (a linear congruential sequence), so samples are
// the same on every run.
class Words {
public:
    // Steps the sequence once and picks one of the 40 words. Each draw, here or in number(), moves
    // the shared seed, so adding, removing or reordering a call changes every word after it.
    QString next()
    {
        static const char* const words[] = {
            "note", "journal", "contact", "meeting", "project", "garden", "river", "window", "letter", "morning",
            "evening", "summer", "winter", "report", "budget", "travel", "market", "library", "question", "answer",
            "simple", "quiet", "bright", "careful", "early", "later", "always", "never", "together", "between",
            "the", "a", "and", "of", "to", "in", "is", "for", "with", "on"};
        // Unsigned arithmetic wraps on overflow, which the sequence relies on; a signed type would
        // make the overflow undefined.
        seed_ = seed_ * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so they are shifted away
        // before the remainder is taken. A shifted value of 83 gives index 3, "meeting".
        return QLatin1String(words[(seed_ >> 16) % (sizeof(words) / sizeof(words[0]))]);
    }
    // Returns a value from 0 to limit - 1, so number(4) gives 0, 1, 2 or 3. The limit must be
    // above zero, since it is the divisor.
    int number(int limit)
    {
        seed_ = seed_ * 1103515245u + 12345u;
        return static_cast<int>((seed_ >> 16) % static_cast<unsigned>(limit));
    }
    // Joins count words with single spaces, capitalises the first letter and ends with a full
    // stop. A count of zero gives just ".", and the emptiness test keeps out[0] from being read in
    // that case.
    QString sentence(int count)
    {
        QString out;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                out += QLatin1Char(' ');
            out += next();
        }
        if (!out.isEmpty())
            out[0] = out[0].toUpper();
        return out + QLatin1Char('.');
    }

private:
    // A fixed start value, held per object. Two Words objects therefore give the same text, and
    // each builder makes its own so that the documents do not affect each other.
    unsigned seed_ = 20261217u;
};

// Builds the document in dependency order: styles first, because adding one returns the number
// that the items refer to, then the page fields, then the items in reading order. Style 0 is used
// throughout for plain text and plain paragraphs, without being added here.
RichDocument makeAll()
{
    RichDocument doc;
    StyleSheet& sheet = doc.style;
    sheet.invalidPicture = samplePng(4, 4);
    sheet.defaultCodePage = 1250;

    TextStyle heading;
    heading.name = QStringLiteral("Heading");
    heading.fontName = QStringLiteral("Tahoma");
    heading.size = 16;
    heading.color = RGBColor(0x20, 0x40, 0x80);
    heading.bold = true;
    heading.backColor = RGBColor(0xF0, 0xF0, 0xF0);
    int headingNo = sheet.addTextStyle(heading);

    TextStyle fancy;
    // The quotes, ampersand and angle brackets need escaping in markup formats, so this name tests
    // that a writer escapes style names and a reader restores them.
    fancy.name = QStringLiteral("Fancy \"quoted\" & <odd>");
    fancy.fontName = QStringLiteral("Times New Roman");
    fancy.size = 11;
    fancy.italic = fancy.underline = fancy.strikeOut = fancy.overline = fancy.allCaps = true;
    fancy.hoverColor = RGBColor(255, 0, 0);
    fancy.hoverBackColor = RGBColor(0, 0, 255);
    fancy.unicode = false;
    fancy.charset = 238;
    // The shift is signed: this style uses 20 and the Subscript style below uses -20, so both
    // directions occur.
    fancy.verticalShift = 20;
    fancy.standard = false;
    int fancyNo = sheet.addTextStyle(fancy);

    TextStyle link;
    link.name = QStringLiteral("Link");
    link.color = RGBColor(0, 0, 255);
    link.underline = true;
    link.hyperlink = true;
    link.hoverColor = RGBColor(255, 0, 0);
    int linkNo = sheet.addTextStyle(link);

    TextStyle sub;
    sub.name = QStringLiteral("Subscript");
    sub.verticalShift = -20;
    int subNo = sheet.addTextStyle(sub);

    ParaStyle centred;
    centred.name = QStringLiteral("Centred");
    centred.alignment = ParaAlignment::Center;
    centred.spaceBefore = 6;
    centred.spaceAfter = 4;
    int centredNo = sheet.addParaStyle(centred);

    ParaStyle boxed;
    boxed.name = QStringLiteral("Boxed");
    boxed.alignment = ParaAlignment::Justify;
    boxed.firstIndent = 12;
    boxed.leftIndent = 20;
    boxed.rightIndent = 10;
    boxed.lineSpacing = 150;
    boxed.backColor = RGBColor(0xFF, 0xFF, 0xE0);
    // The four sides have different values, so a reader or writer that swaps two of them gives a
    // visible difference. The page margins below follow the same pattern with 10 to 13.
    boxed.backLeft = 2;
    boxed.backTop = 3;
    boxed.backRight = 4;
    boxed.backBottom = 5;
    boxed.borderStyle = ParaBorderStyle::Double;
    boxed.borderColor = RGBColor(0x80, 0, 0);
    boxed.borderWidth = 2;
    boxed.standard = false;
    int boxedNo = sheet.addParaStyle(boxed);

    ParaStyle right;
    right.name = QStringLiteral("Right to left");
    right.alignment = ParaAlignment::Right;
    right.rightToLeft = true;
    right.noWrap = true;
    right.borderStyle = ParaBorderStyle::ThickOutside;
    int rightNo = sheet.addParaStyle(right);

    ListStyle bullets;
    bullets.name = QStringLiteral("Bullets");
    ListLevel dot;
    dot.kind = ListKind::Bullet;
    dot.text = QString(QChar(0x2022));
    dot.fontName = QStringLiteral("Symbol");
    dot.fontCharset = 2;
    dot.markerIndent = 10;
    dot.leftIndent = 30;
    bullets.levels.push_back(dot);
    int bulletsNo = sheet.addListStyle(bullets);

    ListStyle numbers;
    numbers.name = QStringLiteral("Numbers");
    for (ListKind kind : {ListKind::Decimal, ListKind::LowerAlpha, ListKind::UpperAlpha, ListKind::LowerRoman,
                          ListKind::UpperRoman}) {
        ListLevel level;
        level.kind = kind;
        level.text = QStringLiteral("%0:s.");
        level.fontColor = RGBColor(0x40, 0x40, 0x40);
        // The level is not yet in the list, so size() is its own zero-based index. The third level
        // gets a marker indent of 10 + 20 * 2 = 50 and a left indent of 70.
        level.markerIndent = 10 + 20 * static_cast<int>(numbers.levels.size());
        level.firstIndent = 0;
        level.leftIndent = level.markerIndent + 20;
        level.startFrom = 3;
        numbers.levels.push_back(level);
    }
    int numbersNo = sheet.addListStyle(numbers);

    doc.fields.backColor = RGBColor(0xFA, 0xFA, 0xFA);
    doc.fields.backPicture = samplePng(8, 8);
    doc.fields.backStyle = BackgroundStyle::Tiled;
    doc.fields.leftMargin = 10;
    doc.fields.rightMargin = 11;
    doc.fields.topMargin = 12;
    doc.fields.bottomMargin = 13;

    RichItems& items = doc.items;
    items.addParagraph(QStringLiteral("Every kind of item"), headingNo, centredNo);
    // The add calls return the index of the new item, which is then used to set properties the
    // call takes no argument for, such as the checkpoint and tag.
    int first = items.addParagraph(QStringLiteral("Plain text, "), 0, boxedNo);
    items[first].checkpoint = QStringLiteral("start");
    items[first].tag = QStringLiteral("first-tag");
    items.addText(QStringLiteral("fancy text"), fancyNo);
    int linkItem = items.addText(QStringLiteral(" a link"), linkNo);
    items[linkItem].tag = QStringLiteral("https://example.org/?a=1&b=\"2\"");
    items.addText(QStringLiteral(" H"), 0);
    items.addText(QStringLiteral("2"), subNo);
    items.addText(QStringLiteral("O."), 0);
    // Mixes accented Latin, Polish and Chinese letters with a character beyond U+FFFF, which
    // QString holds as two units, and a tab. An eight-bit encoding or a count of characters as
    // units would go wrong here.
    int brk = items.append(RichItem::makeText(QStringLiteral("A line inside the paragraph: caf\u00E9, \u0141\u00F3d\u017A, "
                                                             "\u4E2D\u6587, \U0001F600 and a tab\there."),
                                              0),
                           false);
    // The item was appended without starting a paragraph, so this flag alone puts it on a new line
    // while it still belongs to the boxed paragraph.
    items[brk].newLine = true;

    items.append(RichItem::makeLine(clNone, 1, LineStyle::Plain), true, 0);
    items.append(RichItem::makeLine(RGBColor(0x80, 0x80, 0x80), 3, LineStyle::ThreeD), true, 0);
    items.append(RichItem::makeLine(RGBColor(0, 0x80, 0), 4, LineStyle::Rectangle), true, 0);

    items.addParagraph(QStringLiteral("Pictures: "), 0, 0);
    RichItem png = RichItem::makePicture(samplePng(16, 12));
    png.name = QStringLiteral("small.png");
    // Name and extra texts are set before the append, because the local item is moved from there
    // and must not be used afterwards.
    png.extraText[2] = QStringLiteral("/tmp/small.png");
    png.extraText[3] = QStringLiteral("third");
    items.append(std::move(png), false);
    // The size passed here, 24 by 20, differs from the 8 by 8 pixels of the encoded image, so the
    // item's size and the picture's own size cannot be confused. The GIF below passes 0 by 0.
    items.append(RichItem::makePicture(sampleJpeg(), 24, 20, VerticalAlign::Middle), false);
    items.append(RichItem::makePicture(sampleGif(), 0, 0, VerticalAlign::Top), false);
    RichItem pcx = RichItem::makePicture(samplePcx(), 32, 32, VerticalAlign::Bottom);
    pcx.name = QStringLiteral("old.pcx");
    items.append(std::move(pcx), false);
    RichItem hot = RichItem::makeHotPicture(samplePng(10, 10));
    hot.tag = QStringLiteral("note://12/34");
    items.append(std::move(hot), false);

    items.addParagraph(QStringLiteral("Bullet "), 0, 0);
    items.append(RichItem::makeBullet(QStringLiteral("flags"), 3), false);
    RichItem hotspot = RichItem::makeHotspot(QStringLiteral("flags"), 4, 5);
    hotspot.tag = QStringLiteral("contact://1/2");
    items.append(std::move(hotspot), false);

    items.addParagraph(QStringLiteral("Controls: "), 0, 0);
    // The caption bytes are UTF-8 for an accented e. The value needs its explicit length of 4: it
    // starts with a zero byte, and without the length QByteArray would stop there and be empty.
    RichItem gauge = RichItem::makeControl(QLatin1String(kSampleControlClass), QStringLiteral("Zentavo"), 120, 40,
                                           {{QStringLiteral("Caption"), QByteArray("Gauge \xC3\xA9")},
                                            {QStringLiteral("Value"), QByteArray("\x00\x01\x02\xFF", 4)}});
    gauge.control.resizable = true;
    gauge.control.verticalAlign = VerticalAlign::Middle;
    items.append(std::move(gauge), false);
    // This class is not registered by registerSampleControls, so nothing there can build it and
    // its properties matter as raw data. One holds a zero byte in the middle and one is empty;
    // both need to survive a round trip.
    items.append(RichItem::makeControl(QLatin1String(kUnknownControlClass), QStringLiteral("FlashMovie"), 320, 240,
                                       {{QStringLiteral("Movie"), QByteArray("FWS\x05\x00\x10", 6)},
                                        {QStringLiteral("Empty"), QByteArray()}}),
                 false);

    int listFirst = items.append(RichItem::makeListMarker(bulletsNo, 0, 1), true, 0);
    (void)listFirst;
    items.addText(QStringLiteral("First bullet"), 0);
    // The level argument counts from zero, so 2 is the third level of the Numbers style, the one
    // with upper-case letters.
    items.append(RichItem::makeListMarker(numbersNo, 2, 3), true, 0);
    items.addText(QStringLiteral("Numbered at level three"), 0);

    RichItem tableItem = RichItem::makeTable(3, 3);
    // Edits go through this reference until the item is moved into the document at the end, so
    // further table changes belong before that append.
    RichTable& table = *tableItem.table;
    table.bestWidth = -80;
    table.color = RGBColor(0xEE, 0xEE, 0xFF);
    table.borderWidth = 2;
    table.borderColor = RGBColor(0x10, 0x10, 0x10);
    table.borderLightColor = RGBColor(0xC0, 0xC0, 0xC0);
    table.borderStyle = TableBorderStyle::Color;
    table.cellBorderWidth = 1;
    table.cellBorderColor = RGBColor(0x20, 0x20, 0x20);
    table.cellBorderLightColor = RGBColor(0xD0, 0xD0, 0xD0);
    table.cellBorderStyle = TableBorderStyle::Lowered;
    table.cellPadding = 3;
    table.cellHSpacing = 1;
    table.cellVSpacing = 2;
    table.borderHSpacing = 3;
    table.borderVSpacing = 4;
    table.backPicture = samplePng(6, 6);
    table.backStyle = TableBackStyle::Tiled;
    // Merging comes before the cells are filled, because the loop below relies on the covered flag
    // to skip cells hidden by a merge.
    table.mergeCells(0, 0, 1, 2);
    table.mergeCells(1, 2, 2, 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            RichCell& cell = table.cell(r, c);
            if (cell.covered)
                continue;
            // Clearing first leaves exactly one paragraph in the cell. This must run before the
            // later additions to single cells, which it would otherwise wipe out.
            cell.items.clear();
            cell.items.addParagraph(QStringLiteral("Cell %1,%2").arg(r).arg(c), 0, 0);
        }
    RichCell& header = table.cell(0, 0);
    header.color = RGBColor(0xCC, 0xDD, 0xEE);
    header.bestWidth = -50;
    header.bestHeight = 30;
    header.verticalAlign = CellVerticalAlign::Middle;
    header.borderColor = RGBColor(1, 2, 3);
    header.borderLightColor = RGBColor(4, 5, 6);
    header.borderTop = false;
    header.borderRight = false;
    RichCell& pictureCell = table.cell(1, 0);
    pictureCell.backPicture = samplePng(5, 5);
    pictureCell.backStyle = TableBackStyle::Stretched;
    pictureCell.verticalAlign = CellVerticalAlign::Bottom;
    pictureCell.bestWidth = 90;
    pictureCell.items.addText(QStringLiteral(" with more"), fancyNo);
    int cellCheckpoint = pictureCell.items.addParagraph(QStringLiteral("Second paragraph \U0001D11E"), 0, rightNo);
    // The index belongs to the cell's own item list, not to the document's, so it must be used
    // with pictureCell.items.
    pictureCell.items[cellCheckpoint].checkpoint = QStringLiteral("in-cell");
    RichItem innerTable = RichItem::makeTable(1, 2);
    innerTable.table->cell(0, 0).items[0].text = QStringLiteral("Inner A");
    innerTable.table->cell(0, 1).items[0].text = QStringLiteral("Inner B");
    innerTable.table->cell(0, 1).verticalAlign = CellVerticalAlign::Top;
    // The inner table follows the text "Cell 2,1" as a paragraph of its own, giving a table nested
    // one level deep.
    table.cell(2, 1).items.append(std::move(innerTable), true, 0);
    items.append(std::move(tableItem), true, 0);

    int broken = items.addParagraph(QStringLiteral("After a page break."), 0, 0);
    items[broken].pageBreak = true;
    items.addParagraph(QString(), 0, 0);
    // Holds a control character, a noncharacter and half of a surrogate pair, none of which XML
    // 1.0 allows. The surrogate is added as a QChar because C++ does not accept it as an escape in
    // a string literal.
    items.addParagraph(QStringLiteral("Control characters \u0001 and \uFFFE and a lone ") + QChar(0xD800)
                           + QStringLiteral(" surrogate."),
                       0, rightNo);
    return doc;
}

// Generates paragraphs until the counted text reaches a million characters. Each pass adds a
// table, a heading or a body paragraph with styled runs, chosen by the paragraph number alone,
// while the lengths and styles of the runs come from Words.
RichDocument makeBig()
{
    RichDocument doc;
    StyleSheet& sheet = doc.style;
    TextStyle bold;
    bold.name = QStringLiteral("Bold");
    bold.bold = true;
    int boldNo = sheet.addTextStyle(bold);
    TextStyle italic;
    italic.name = QStringLiteral("Italic");
    italic.italic = true;
    italic.color = RGBColor(0x40, 0x40, 0x40);
    int italicNo = sheet.addTextStyle(italic);
    TextStyle link;
    link.name = QStringLiteral("Link");
    link.hyperlink = true;
    link.underline = true;
    link.color = RGBColor(0, 0, 255);
    int linkNo = sheet.addTextStyle(link);
    TextStyle heading;
    heading.name = QStringLiteral("Heading");
    heading.size = 14;
    heading.bold = true;
    int headingNo = sheet.addTextStyle(heading);
    ParaStyle indented;
    indented.name = QStringLiteral("Indented");
    indented.leftIndent = 20;
    indented.spaceAfter = 4;
    int indentedNo = sheet.addParaStyle(indented);

    Words words;
    Picture small = samplePng(12, 12);
    RichItems& items = doc.items;
    // Counts QString units of headings and body text. Table text is left out, so the document
    // holds somewhat more than the limit, and the last paragraph may also run past it.
    qsizetype size = 0;
    int paragraph = 0;
    while (size < 1000000) {
        ++paragraph;
        // Passes 100, 200 and so on add only a table. Headings fall on 1, 51, 101 and so on, so
        // the two cases never meet.
        if (paragraph % 100 == 0) {
            RichItem tableItem = RichItem::makeTable(3, 4);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 4; ++c)
                    tableItem.table->cell(r, c).items[0].text = words.sentence(3);
            items.append(std::move(tableItem), true, 0);
            continue;
        }
        if (paragraph % 50 == 1) {
            QString title = words.sentence(4);
            size += title.size();
            items.addParagraph(title, headingNo, 0);
            continue;
        }
        // The inner draw happens first and gives 0 to 9, so the sentence has 8 to 17 words.
        QString first = words.sentence(8 + words.number(10));
        items.addParagraph(first + QLatin1Char(' '), 0, paragraph % 3 == 0 ? indentedNo : 0);
        size += first.size() + 1;
        int runs = 2 + words.number(4);
        for (int run = 0; run < runs; ++run) {
            int kind = words.number(4);
            QString text = words.sentence(4 + words.number(12)) + QLatin1Char(' ');
            size += text.size();
            // Kinds 0, 1 and 2 select bold, italic and link; 3 falls through to plain text, so
            // about a quarter of the runs are plain. Only links get a tag, which takes one more
            // draw from the sequence.
            int index = items.addText(text, kind == 0 ? boldNo : kind == 1 ? italicNo : kind == 2 ? linkNo : 0);
            if (kind == 2)
                items[index].tag = QStringLiteral("https://example.org/%1").arg(words.next());
        }
        if (paragraph % 200 == 0)
            items.append(RichItem::makePicture(small), false);
    }
    return doc;
}

RichDocument makePages()
{
    RichDocument doc;
    // 20 mm at 96 pixels to the inch.
    const int margin = 76;
    doc.fields.leftMargin = doc.fields.rightMargin = doc.fields.topMargin = doc.fields.bottomMargin = margin;
    TextStyle heading;
    heading.name = QStringLiteral("Chapter");
    heading.size = 18;
    heading.bold = true;
    int headingNo = doc.style.addTextStyle(heading);
    Words words;
    // Thirteen paragraphs of 60 words fill about one A4 page at 10 points.
    for (int page = 0; page < 100; ++page) {
        if (page % 10 == 0) {
            // Runs for pages 0, 10, up to 90, giving ten chapters; page 30 starts "Chapter 4". The
            // first one gets no page break, which would otherwise leave an empty page in front.
            int index = doc.items.addParagraph(QStringLiteral("Chapter %1").arg(page / 10 + 1), headingNo, 0);
            doc.items[index].pageBreak = page > 0;
        }
        for (int paragraph = 0; paragraph < 13; ++paragraph)
            doc.items.addParagraph(words.sentence(60), 0, 0);
    }
    return doc;
}

}  // namespace

// Gives the registry a factory that makes a new gauge on each call. makeSample runs this every
// time, before building anything, so callers need not register the control themselves to get a
// sample.
void registerSampleControls()
{
    ControlRegistry::instance().registerClass(QLatin1String(kSampleControlClass),
                                              [] { return std::make_unique<SampleGauge>(); });
}

// Keep this list in step with the comparisons in makeSample: a name listed here but not handled
// there would give no document.
QStringList sampleNames()
{
    return {QStringLiteral("all"), QStringLiteral("big"), QStringLiteral("pages")};
}

// Builds a fresh document on each call. The name must match exactly, including case; an unknown or
// empty name gives nullopt.
std::optional<RichDocument> makeSample(const QString& name)
{
    registerSampleControls();
    if (name == QLatin1String("all"))
        return makeAll();
    if (name == QLatin1String("big"))
        return makeBig();
    if (name == QLatin1String("pages"))
        return makePages();
    return std::nullopt;
}

// The buffer writes straight into the array, so the bytes are complete once save returns. A format
// that Qt has no writer for leaves the array empty.
QByteArray encodeImage(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

namespace {

// Sets every pixel, since a new QImage starts uninitialised. The mask wraps each channel at 256: x
// = 7 gives 280, which becomes 24. Pixel (1, 2) has red 40, green 80 and blue 60.
QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 40) & 0xFF, (y * 40) & 0xFF, ((x + y) * 20) & 0xFF));
    return image;
}

}  // namespace

// The same size gives the same pixels. makeAll asks for a different size at each use, so its PNG
// pictures can be told apart once decoded.
Picture samplePng(int width, int height)
{
    return {QStringLiteral("png"), encodeImage(pattern(width, height), "PNG")};
}

Picture sampleJpeg()
{
    return {QStringLiteral("jpeg"), encodeImage(pattern(8, 8), "JPEG")};
}

Picture sampleGif()
{
    // A 2 x 2 GIF with a four-colour table, written out by hand.
    static const unsigned char gif[] = {
        'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0,                       // header, screen
        0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,                      // colour table
        ',', 0, 0, 0, 0, 2, 0, 2, 0, 0,                                            // image descriptor
        2, 3, 0x44, 0x34, 0x05, 0,                                                 // LZW data
        ';'};
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // string constructor would stop.
    return {QStringLiteral("gif"), QByteArray(reinterpret_cast<const char*>(gif), sizeof(gif))};
}

Picture samplePcx()
{
    // Starts from 128 zero bytes, sets the first four and appends five more, 133 in all. The
    // caller in makeAll supplies the display size itself.
    QByteArray bytes(128, '\0');
    bytes[0] = 0x0A;
    bytes[1] = 5;
    bytes[2] = 1;
    bytes[3] = 8;
    bytes.append("\x01\x02\x03\xC1\xFF", 5);
    return {QStringLiteral("pcx"), bytes};
}

// Tests of the RTF reader and writer. Reader: RTF that LibreOffice wrote from
// a small HTML fixture, checked item by item; a table of small RTF texts
// written from the format's published description; the host's picture
// request; load and insert; damage and bounds, with a bounded mutation loop.
// Writer: the fixed picture form byte for byte; the "all" sample read by
// LibreOffice (text and HTML), unrtf and PIL; round trips through our reader
// and through LibreOffice; the hyperlink target hook.
#include "platform/richtext/rtf/rich_rtf.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/libreoffice_support.h"
#include "platform/richtext/probe/samples.h"
#include "testing/support/python_reference.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Every item of the document, depth first (table cells row by row).
void walk(const RichItems& items, const std::function<void(const RichItem&)>& visit)
{
    // An item is visited before the contents of its cells, and covered cells are walked like the
    // others. The reference given to visit points into the document, so a pointer kept from it is
    // good only while that document lives and its items are not changed.
    for (const RichItem& item : items.items()) {
        visit(item);
        // The table pointer is followed only for this kind. The recursion takes in tables inside
        // cells, so counts made with walk cover every nesting level.
        if (item.kind == ItemKind::Table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    walk(item.table->cell(r, c).items, visit);
    }
}

// Finds the first text item, in the order of walk, that contains text as a substring, or null when
// there is none. Search words must therefore be picked so that no earlier item contains them. The
// pointer belongs to doc, so doc has to be a named object and not a temporary.
const RichItem* findText(const RichDocument& doc, const QString& text)
{
    const RichItem* found = nullptr;
    walk(doc.items, [&](const RichItem& item) {
        // The walk cannot be stopped early, so the test of found keeps the first match and lets
        // later ones pass.
        if (!found && item.kind == ItemKind::Text && item.text.contains(text))
            found = &item;
    });
    return found;
}

// Reads RTF that must load. EXPECT is used because the ASSERT macros return without a value and
// cannot stand in a function that returns one. After a failure the caller gets the default
// document, since loading leaves its target unchanged, and the test goes on with that.
RichDocument read(const QByteArray& rtf, const RtfReadOptions& options = {})
{
    RichDocument doc;
    QString error;
    EXPECT_TRUE(loadRichRtf(rtf, doc, &error, options)) << error.toStdString() << "\n" << rtf.toStdString();
    return doc;
}

// The paragraphs of the top level as texts (text items joined).
QStringList paragraphs(const RichDocument& doc)
{
    QStringList out;
    // Only the top level is read, so text inside table cells does not appear. A marker, picture or
    // table that opens a paragraph adds an entry too, which stays empty unless text items follow
    // in the same paragraph.
    for (const RichItem& item : doc.items.items()) {
        if (item.newParagraph)
            out << QString();
        // The first item of a document must open a paragraph, or there is no last entry to append
        // to. A text item with newParagraph unset, as after a character format change or a \line,
        // joins the entry before it.
        if (item.kind == ItemKind::Text)
            out.last() += item.text;
    }
    return out;
}

// One flat colour without an alpha channel, so a decoded picture can be checked by its size and a
// single pixel.
QImage testImage(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// LibreOffice turns an HTML page made here into RTF, and the reader's document is then compared
// with what the page said. The expected values come from the page, so they do not depend on our
// own writer.
TEST(RichRtf, ReadsWhatLibreOfficeWroteFromAnHtmlFixture)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    QTemporaryDir dir;
    // The two pictures differ in size and colour, so a swapped order or a mixed-up format shows in
    // the checks at the end.
    const QByteArray png = encodeImage(testImage(12, 7, Qt::red), "PNG");
    const QByteArray jpeg = encodeImage(testImage(20, 10, Qt::blue), "JPEG");
    // The pictures go in as data URIs, so the page needs no file beside it. The Cyrillic and Greek
    // words are there to test text outside Windows-1252, in a paragraph that also carries the page
    // break.
    const QString html = QStringLiteral(
        "<html><head><meta charset=\"utf-8\"></head><body>\n"
        "<p>Plain <b>bold</b> <i>italic</i> <span style=\"color:#ff0000\">red</span> "
        "<a href=\"https://example.org/x?a=1\">link text</a></p>\n"
        "<ul><li>bullet one</li><li>bullet two</li></ul>\n"
        "<ol><li>number one</li><li>number two</li></ol>\n"
        "<table border=\"1\"><tr><td colspan=\"2\">A1</td><td>C1</td></tr>"
        "<tr><td>A2</td><td>B2</td><td>C2</td></tr><tr><td>A3</td><td>B3</td><td>C3</td></tr></table>\n"
        "<p><img src=\"data:image/png;base64,%1\" width=\"12\" height=\"7\"> "
        "<img src=\"data:image/jpeg;base64,%2\" width=\"20\" height=\"10\"></p>\n"
        "<p style=\"page-break-before: always\">\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 "
        "\u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac</p>\n"
        "</body></html>\n")
                             .arg(QString::fromLatin1(png.toBase64()), QString::fromLatin1(jpeg.toBase64()));
    const QString input = dir.filePath(QStringLiteral("fixture.html"));
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    file.close();
    // The filter name makes LibreOffice load the page as a Writer text document, the kind it can
    // save as RTF, instead of choosing a filter by the file's extension.
    const QByteArray rtf = convertedByLibreOffice(input, QStringLiteral("rtf"), dir.path(),
                                                  {QStringLiteral("--infilter=HTML (StarWriter)")});
    ASSERT_TRUE(looksLikeRtf(rtf));
    const RichDocument doc = read(rtf);
    // The dump is printed with each failure from here to the end of the test, which shows what the
    // reader made of RTF that nobody wrote by hand.
    SCOPED_TRACE(dumpDocument(doc).toStdString());

    // Paragraph texts, in order.
    const QStringList texts = paragraphs(doc);
    // The page has an opening paragraph, four list entries, a table, the picture line and a last
    // paragraph, eight in all. The lower bound leaves room for empty paragraphs the converter may
    // add and protects the indexing below.
    ASSERT_GE(texts.size(), 8);
    EXPECT_EQ(texts[0], QStringLiteral("Plain bold italic red link text"));
    // List markers are items of their own and paragraphs() joins text items only, so no bullet or
    // number stands before these texts.
    EXPECT_EQ(texts.mid(1, 4), (QStringList{QStringLiteral("bullet one"), QStringLiteral("bullet two"),
                                            QStringLiteral("number one"), QStringLiteral("number two")}));

    // Style flags and colour.
    const StyleSheet& sheet = doc.style;
    ASSERT_TRUE(findText(doc, QStringLiteral("bold")));
    // Each word has its own run in the page, so the substring search lands in the run with that
    // format. The checks for a flag that is off show that formatting ends with its run.
    EXPECT_TRUE(sheet.textStyle(findText(doc, QStringLiteral("bold"))->styleNo).bold);
    EXPECT_FALSE(sheet.textStyle(findText(doc, QStringLiteral("bold"))->styleNo).italic);
    EXPECT_TRUE(sheet.textStyle(findText(doc, QStringLiteral("italic"))->styleNo).italic);
    EXPECT_EQ(sheet.textStyle(findText(doc, QStringLiteral("red"))->styleNo).color, RGBColor(255, 0, 0));
    EXPECT_FALSE(sheet.textStyle(findText(doc, QStringLiteral("Plain"))->styleNo).bold);

    // The link keeps its target as the tag, in a hyperlink style.
    const RichItem* link = findText(doc, QStringLiteral("link text"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->tag, QStringLiteral("https://example.org/x?a=1"));
    EXPECT_TRUE(sheet.textStyle(link->styleNo).hyperlink);

    // The lists: markers of a bullet and of a numbered list style.
    std::vector<const RichItem*> markers;
    walk(doc.items, [&](const RichItem& item) {
        if (item.kind == ItemKind::ListMarker)
            markers.push_back(&item);
    });
    ASSERT_EQ(markers.size(), 4u);
    // A marker holds no format itself. Its listNo picks a list style of the sheet and its level
    // picks the entry in that style.
    auto kindOf = [&](const RichItem* marker) { return sheet.listStyles.at(marker->listNo).levels.at(marker->level).kind; };
    EXPECT_EQ(kindOf(markers[0]), ListKind::Bullet);
    // Both entries of a list must point to the same list style. A style for each entry would still
    // show the right kind but would make two lists out of one.
    EXPECT_EQ(markers[0]->listNo, markers[1]->listNo);
    EXPECT_EQ(kindOf(markers[2]), ListKind::Decimal);
    EXPECT_EQ(markers[2]->listNo, markers[3]->listNo);

    // The 3 x 3 table with its merged cell.
    const RichItem* table = nullptr;
    walk(doc.items, [&](const RichItem& item) {
        if (item.kind == ItemKind::Table)
            table = &item;
    });
    ASSERT_TRUE(table);
    ASSERT_EQ(table->table->rows(), 3);
    ASSERT_EQ(table->table->cols(), 3);
    // The merged cell holds the span, and the position it takes over stays in the grid, marked
    // covered. That is why C1 is looked for in column 2 and not in column 1.
    EXPECT_EQ(table->table->cell(0, 0).colSpan, 2);
    EXPECT_TRUE(table->table->cell(0, 1).covered);
    // A null entry stands for the covered position, whose content is not checked.
    const char* const cells[3][3] = {{"A1", nullptr, "C1"}, {"A2", "B2", "C2"}, {"A3", "B3", "C3"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (cells[r][c]) {
                EXPECT_EQ(plainText(table->table->cell(r, c).items), QLatin1String(cells[r][c])) << r << "," << c;
            }

    // The pictures, decoded at their sizes.
    std::vector<const RichItem*> pictures;
    walk(doc.items, [&](const RichItem& item) {
        if (item.kind == ItemKind::Picture)
            pictures.push_back(&item);
    });
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0]->picture.format, QStringLiteral("png"));
    EXPECT_EQ(decodePicture(pictures[0]->picture).size(), QSize(12, 7));
    EXPECT_EQ(decodePicture(pictures[1]->picture).size(), QSize(20, 10));
    // JPEG is lossy, so the blue channel is held against a threshold instead of an exact colour.
    EXPECT_EQ(decodePicture(pictures[1]->picture).pixelColor(5, 5).blue() > 200, true);

    // The page break before the Cyrillic and Greek paragraph.
    const RichItem* last = findText(doc, QStringLiteral("\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"));
    ASSERT_TRUE(last);
    // The break is a flag on the item that opens the paragraph after it, not an item of its own.
    EXPECT_TRUE(last->pageBreak);
    EXPECT_EQ(texts.last(), QStringLiteral("\u041a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430 \u03b5\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"));
}

// Small RTF texts written from the format's description, with the top-level
// paragraphs they must give.
TEST(RichRtf, SmallTextsFromTheFormatDescription)
{
    // Each case is a whole RTF text with the paragraphs it must give. Since only texts are
    // compared, a case shows what is kept or skipped and says nothing about styles.
    struct Case {
        const char* name;
        // Bytes written as \'xx depend on the code page in force. With \ansicpg1252 \'e9 is
        // U+00E9, but under a font of charset 204 the same byte is read in Windows-1251 and gives
        // U+0439. A \cpg in the font entry wins over its \fcharset, so \'e1 in 1253 is the Greek
        // alpha.
        QByteArray rtf;
        // An empty string is an empty paragraph. In "paragraphs and escapes" the second \par makes
        // one, while the \par at the very end only closes its paragraph and adds no fourth entry.
        // A \line leaves no mark here, so "a\line b" joins to "ab".
        QStringList paragraphs;
    };
    const Case cases[] = {
        {"uc2 fallback skipped", "{\\rtf1\\ansi\\uc2 a\\u1078\\'e6\\'e6b\\u-4064 ??c\\u955 \\'e6 d}",
         {QStringLiteral("a\u0436b\uF020c\u03BBd")}},
        {"uc0 has no fallback", "{\\rtf1\\uc0\\u955 x}", {QStringLiteral("\u03BBx")}},
        {"uc scoped to its group", "{\\rtf1\\uc1{\\uc3\\u955 abcd}\\u955 ef}", {QStringLiteral("\u03BBd\u03BBf")}},
        {"hex in 1251", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8}", {QStringLiteral("\u041F\u0440\u0438")}},
        {"hex in 1252", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9 \\'80}", {QStringLiteral("caf\u00E9 \u20AC")}},
        {"font charset 204 over 1252",
         "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0\\'e9{\\f1\\'e9}}",
         {QStringLiteral("\u00E9\u0439")}},
        {"cpg over fcharset", "{\\rtf1{\\fonttbl{\\f1\\fcharset0\\cpg1253 G;}}\\f1\\'e1}", {QStringLiteral("\u03B1")}},
        {"nested groups and ignorable destinations",
         "{\\rtf1 a{\\*\\unknown x{y}z}b{\\*\\generator g;}{\\b c{\\i d}}{\\info{\\title t}}e}", {QStringLiteral("abcde")}},
        {"unknown destination without star keeps its text", "{\\rtf1 a{\\madeup b}c}", {QStringLiteral("abc")}},
        {"bin skipped outside pictures", "{\\rtf1 a{\\*\\blob\\bin3 }{}b}c}", {QStringLiteral("ac")}},
        {"bin as a fallback character", "{\\rtf1\\uc1\\u955\\bin2 xyz}", {QStringLiteral("\u03BBz")}},
        {"field without result", "{\\rtf1 a{\\field{\\*\\fldinst PAGE}}b}", {QStringLiteral("ab")}},
        {"field result kept", "{\\rtf1 a{\\field{\\*\\fldinst DATE}{\\fldrslt 1.2.}}b}", {QStringLiteral("a1.2.b")}},
        {"unbalanced brace at the end", "{\\rtf1 one\\par two", {QStringLiteral("one"), QStringLiteral("two")}},
        {"extra brace at the end", "{\\rtf1 one}} trailing", {QStringLiteral("one")}},
        {"paragraphs and escapes", "{\\rtf1 a\\{b\\}\\\\c\\par\\par d\\~e\\emdash\\par}",
         {QStringLiteral("a{b}\\c"), QString(), QStringLiteral("d\u00A0e\u2014")}},
        {"object gives its result only",
         "{\\rtf1 a{\\object\\objemb{\\*\\objclass Paint}{\\*\\objdata 01ff}{\\result r}}b}", {QStringLiteral("arb")}},
        {"list text skipped", "{\\rtf1{\\listtext 1.\\tab}x}", {QStringLiteral("x")}},
        {"header and footnote skipped", "{\\rtf1{\\header h}a{\\footnote f}b}", {QStringLiteral("ab")}},
        {"line and tab", "{\\rtf1 a\\line b\\tab c}", {QStringLiteral("ab\tc")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RichDocument doc = read(c.rtf);
        // The comparison is of the full list, so an extra empty paragraph fails a case as surely
        // as wrong text does.
        EXPECT_EQ(paragraphs(doc), c.paragraphs) << dumpDocument(doc).toStdString();
    }
}

// One document carries many properties at once, and each is looked up through the style number of
// a run or paragraph, since the reader turns direct formatting into styles of the sheet. Lengths
// come in twips and are kept in pixels, 15 twips to one.
TEST(RichRtf, CharacterAndParagraphFormatting)
{
    const RichDocument doc = read(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "{\\stylesheet{\\s0 Normal;}{\\s3\\qc\\sb240 Centred Title;}}"
        "\\pard\\s3\\qc\\sb240 {\\f1\\fs28\\b\\i\\ul\\strike\\caps\\cf1\\highlight2 all}{\\super up}{\\sub down}{\\up6 raised}\\par"
        "\\pard\\qr\\li720\\ri360\\fi-360\\sa120\\sl360\\slmult1\\rtlpar\\brdrb\\brdrdb\\brdrw30\\brdrcf2\\cbpat1 para\\par"
        "\\pard\\pagebb after\\par}");
    const StyleSheet& sheet = doc.style;
    const TextStyle& all = sheet.textStyle(findText(doc, QStringLiteral("all"))->styleNo);
    EXPECT_EQ(all.fontName, QStringLiteral("Courier New"));
    // \fs counts half-points, so \fs28 is 14 points.
    EXPECT_EQ(all.size, 14);
    EXPECT_TRUE(all.bold && all.italic && all.underline && all.strikeOut && all.allCaps);
    // The colour table begins with a lone semicolon, which is entry 0, the automatic colour. So
    // \cf1 is red and \highlight2 is blue.
    EXPECT_EQ(all.color, RGBColor(255, 0, 0));
    EXPECT_EQ(all.backColor, RGBColor(0, 0, 255));
    // Only the sign is fixed for \super and \sub. The amount of the shift is left to the reader.
    EXPECT_GT(sheet.textStyle(findText(doc, QStringLiteral("up"))->styleNo).verticalShift, 0);
    EXPECT_LT(sheet.textStyle(findText(doc, QStringLiteral("down"))->styleNo).verticalShift, 0);
    // The group sets no \fs, so the format's default of 24 half-points applies and the shift is a
    // percentage of it: 6 x 100 / 24 = 25.
    EXPECT_EQ(sheet.textStyle(findText(doc, QStringLiteral("raised"))->styleNo).verticalShift, 25);  // 6 of 24 half-points
    // \f1 was set inside a group that has closed, so this run is back in the \deff0 font.
    EXPECT_EQ(sheet.textStyle(findText(doc, QStringLiteral("raised"))->styleNo).fontName, QStringLiteral("Arial"));

    const ParaStyle& title = sheet.paraStyle(findText(doc, QStringLiteral("all"))->paraNo);
    // The paragraph repeats \qc\sb240 beside \s3, as RTF expects of a styled paragraph, and it
    // must end up in the style that carries the sheet's name and not in an unnamed copy.
    EXPECT_EQ(title.name, QStringLiteral("Centred Title"));
    EXPECT_EQ(title.alignment, ParaAlignment::Center);
    // 240 twips / 15 = 16 pixels.
    EXPECT_EQ(title.spaceBefore, 16);
    const ParaStyle& para = sheet.paraStyle(findText(doc, QStringLiteral("para"))->paraNo);
    EXPECT_EQ(para.alignment, ParaAlignment::Right);
    EXPECT_EQ(para.leftIndent, 48);
    EXPECT_EQ(para.rightIndent, 24);
    // A negative first indent makes a hanging paragraph: the left edge is at 48 pixels and the
    // first line starts 24 before it.
    EXPECT_EQ(para.firstIndent, -24);
    EXPECT_EQ(para.spaceAfter, 8);
    // With \slmult1 the value counts in 240ths of a line, so 360 / 240 = 1.5 lines, kept as 150
    // percent. The same \sl without it would be a length.
    EXPECT_EQ(para.lineSpacing, 150);
    EXPECT_TRUE(para.rightToLeft);
    EXPECT_EQ(para.borderStyle, ParaBorderStyle::Double);
    EXPECT_EQ(para.borderColor, RGBColor(0, 0, 255));
    // The width is in twips like the other lengths: 30 / 15 = 2 pixels.
    EXPECT_EQ(para.borderWidth, 2);
    EXPECT_EQ(para.backColor, RGBColor(255, 0, 0));
    EXPECT_TRUE(findText(doc, QStringLiteral("after"))->pageBreak);
    // \pagebb belongs to the paragraph after the last \pard, so the paragraph before it must not
    // pick up the break.
    EXPECT_FALSE(findText(doc, QStringLiteral("para"))->pageBreak);
}

// Ten \pict groups go in and eight pictures must come out, in order. The \wbitmap0 is dropped, and
// so is the metafile in \nonshppict, because the \shppict before it has already given the picture.
TEST(RichRtf, PicturesInEveryEncoding)
{
    const QByteArray png = encodeImage(testImage(200, 100, Qt::green), "PNG");
    const QByteArray hex = png.toHex();
    // A device-independent bitmap: the BMP file without its 14-byte header.
    const QByteArray dib = encodeImage(testImage(3, 2, Qt::red), "BMP").mid(14);
    // The same PNG appears four times, three times in hexadecimal and once as raw \bin bytes whose
    // count must match exactly, so that only the size words differ between the first three.
    const QByteArray rtf = "{\\rtf1 "
                           "{\\pict\\pngblip\\picw200\\pich100 " + hex + "}"                               // natural size
                           "{\\pict\\pngblip\\picw200\\pich100\\picscalex50\\picscaley200 " + hex + "}"   // scaled
                           "{\\pict\\pngblip\\picwgoal1500\\pichgoal1500 " + hex + "}"                      // goal in twips
                           "{\\pict\\pngblip\\bin" + QByteArray::number(png.size()) + " " + png + "}"      // binary
                           "{\\pict\\dibitmap0\\picw3\\pich2 " + dib.toHex() + "}"
                           "{\\pict\\wmetafile8\\picw2540\\pich1270 0102030405}"
                           "{\\pict\\emfblip\\picw100\\pich100 0a0b}"
                           "{\\pict\\wbitmap0 00ff}"
                           "{\\*\\shppict{\\pict\\jpegblip " + encodeImage(testImage(4, 4, Qt::blue), "JPEG").toHex() + "}}"
                           "{\\nonshppict{\\pict\\wmetafile8 0102}}"
                           "}";
    const RichDocument doc = read(rtf);
    std::vector<const RichItem*> pictures;
    walk(doc.items, [&](const RichItem& item) {
        if (item.kind == ItemKind::Picture)
            pictures.push_back(&item);
    });
    ASSERT_EQ(pictures.size(), 8u) << dumpDocument(doc).toStdString();
    // The stored bytes must equal the PNG file itself. Reading may not encode a picture again,
    // whichever form carried it.
    for (int k : {0, 1, 2, 3})
        EXPECT_EQ(pictures[k]->picture.data, png) << k;
    // A width or height of 0 means the natural size, which is what a picture without scaling gets.
    EXPECT_EQ(QSize(pictures[0]->width, pictures[0]->height), QSize(0, 0));
    // The scales are percentages of the picture size: 200 x 50 / 100 = 100 wide and 100 x 200 /
    // 100 = 200 high.
    EXPECT_EQ(QSize(pictures[1]->width, pictures[1]->height), QSize(100, 200));
    // A goal of 1500 twips is 100 pixels on both sides. The width differs from the natural 200 and
    // is kept, while the height equals the natural 100 and so stays 0.
    EXPECT_EQ(QSize(pictures[2]->width, pictures[2]->height), QSize(100, 0));
    // The bitmap came without its file header, so the reader has to put one in front before the
    // data can count as, and decode as, a BMP file.
    EXPECT_EQ(pictures[4]->picture.format, QStringLiteral("bmp"));
    EXPECT_EQ(decodePicture(pictures[4]->picture).size(), QSize(3, 2));
    EXPECT_EQ(decodePicture(pictures[4]->picture).pixelColor(1, 1), QColor(Qt::red));
    // Metafiles are kept as placeholders with their bytes.
    EXPECT_EQ(pictures[5]->picture.format, QStringLiteral("wmf"));
    EXPECT_EQ(pictures[5]->picture.data, QByteArray::fromHex("0102030405"));
    // The size of a metafile is given in hundredths of a millimetre, not pixels: 2540 is 25.4 mm,
    // one inch, so 96 pixels, and 1270 is half of that.
    EXPECT_EQ(QSize(pictures[5]->width, pictures[5]->height), QSize(96, 48));
    EXPECT_EQ(pictures[6]->picture.format, QStringLiteral("emf"));
    EXPECT_EQ(pictures[7]->picture.format, QStringLiteral("jpeg"));
}

// The same RTF is read twice, first without a picture request and then with one, so the
// differences between the two results come from the host's answer alone.
TEST(RichRtf, FieldsBookmarksAndThePictureRequest)
{
    // A switch inside a field instruction is written with an escaped backslash, hence four
    // backslashes in the C++ text, two in the RTF and one in the instruction. The hyperlink
    // results hold text in one case and a picture in another, because the two become different
    // item kinds.
    const QByteArray rtf =
        "{\\rtf1{\\*\\bkmkstart top}{\\*\\bkmkend top}Start "
        "{\\field{\\*\\fldinst{HYPERLINK \"http://example.org/a b\" \\\\o \"tip\"}}{\\fldrslt{\\ul site}}} "
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"top\"}{\\fldrslt back}} "
        "{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt{\\pict\\pngblip " +
        encodeImage(testImage(2, 2, Qt::red), "PNG").toHex() +
        "}}}"
        "{\\field{\\*\\fldinst INCLUDEPICTURE \"file:///etc/passwd\" \\\\d}{\\fldrslt kept}}"
        "{\\field{\\*\\fldinst INCLUDEPICTURE \"http://example.org/p.png\"}{\\fldrslt dropped}}}";
    // Without a host answer nothing is read from the location; the result stays.
    {
        const RichDocument doc = read(rtf);
        const RichItem* site = findText(doc, QStringLiteral("site"));
        ASSERT_TRUE(site);
        // The quotes delimit the target, so its space belongs to it, and the \o tip that follows
        // must not end up in the tag.
        EXPECT_EQ(site->tag, QStringLiteral("http://example.org/a b"));
        EXPECT_TRUE(doc.style.textStyle(site->styleNo).hyperlink);
        EXPECT_TRUE(doc.style.textStyle(site->styleNo).underline);
        // The \l switch names a place in the document itself, kept as a tag that starts with "#".
        EXPECT_EQ(findText(doc, QStringLiteral("back"))->tag, QStringLiteral("#top"));
        // The bookmark has no item of its own. Its name is stored as the checkpoint of the item
        // that follows it.
        EXPECT_EQ(findText(doc, QStringLiteral("Start"))->checkpoint, std::optional<QString>(QStringLiteral("top")));
        // The first item with a space in it is "Start ", so this shows that the text before the
        // first field has taken no target from the links after it.
        EXPECT_TRUE(findText(doc, QStringLiteral(" "))->tag.isEmpty());
        int hot = 0, plain = 0;
        walk(doc.items, [&](const RichItem& item) {
            // Comparisons add 0 or 1, so these are counts. A picture inside a hyperlink result
            // must turn into a hot picture with the target as its tag and must not be there a
            // second time as a plain one.
            hot += item.kind == ItemKind::HotPicture && item.tag == QLatin1String("http://x/");
            plain += item.kind == ItemKind::Picture;
        });
        EXPECT_EQ(hot, 1);
        // Without a request neither INCLUDEPICTURE field gives a picture.
        EXPECT_EQ(plain, 0);
        EXPECT_TRUE(findText(doc, QStringLiteral("kept")));
    }
    // The host's picture request answers for one location.
    QStringList asked;
    RtfReadOptions options;
    const Picture answer{QStringLiteral("png"), encodeImage(testImage(5, 5, Qt::red), "PNG")};
    options.pictureRequest = [&](const QString& location) {
        asked << location;
        // This host refuses the file location by returning an empty picture and answers the http
        // one without any network access.
        return location.startsWith(QLatin1String("http")) ? answer : Picture();
    };
    const RichDocument doc = read(rtf, options);
    // Each location is passed on once, as written and in document order. The reader filters none
    // of them out, so the decision about a location is the host's.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("file:///etc/passwd"), QStringLiteral("http://example.org/p.png")}));
    // When the host supplies a picture, it takes the place of the field's stored result, so the
    // text must not appear beside it.
    EXPECT_FALSE(findText(doc, QStringLiteral("dropped")));
    int pictures = 0;
    walk(doc.items, [&](const RichItem& item) {
        if (item.kind == ItemKind::Picture) {
            ++pictures;
            EXPECT_EQ(item.picture, answer);
            // The location stays on the item as its name, which keeps the link to the source after
            // the picture has been filled in.
            EXPECT_EQ(item.name, QStringLiteral("http://example.org/p.png"));
        }
    });
    EXPECT_EQ(pictures, 1);
}

// One document mixes both list forms of RTF with a table whose rows have different cell edges. The
// items are addressed by index, in pairs of marker and text: 0 and 1, 2 and 3, 4 and 5, 6 and 7,
// with the table after them.
TEST(RichRtf, ListsTablesAndMerges)
{
    const RichDocument doc = read(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f2\\fcharset2 Symbol;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "{\\*\\listtable{\\list{\\listlevel\\levelnfc4\\levelstartat3{\\leveltext\\'03(\\'00);}{\\levelnumbers\\'02;}\\fi-360\\li720}"
        "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u9679 ?;}}\\listid5}}"
        "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls2}}"
        "\\pard\\ls2 first\\par\\pard\\ls2\\ilvl1 second\\par"
        "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}old\\par"
        "\\pard{\\*\\pn\\pnlvlblt\\pnf2{\\pntxtb\\'b7}}dot\\par"
        "\\trowd\\trftsWidth2\\trwWidth2500\\clvmgf\\clcbpat1\\clvertalb\\clftsWidth3\\clwWidth1500\\cellx1500"
        "\\clbrdrl\\brdrnone\\clbrdrb\\brdrs\\cellx3000\\cellx4500"
        "\\pard\\intbl a\\cell b\\par b2\\cell c\\cell\\row"
        "\\trowd\\clvmrg\\cellx1500\\cellx4500\\pard\\intbl\\cell de\\cell\\row"
        "\\pard after\\par}");
    const StyleSheet& sheet = doc.style;
    // The last marker is at index 6 and its text at 7, so fewer than eight items would make the
    // indexing below run past the end.
    ASSERT_GE(doc.items.count(), 8) << dumpDocument(doc).toStdString();
    const RichItem& first = doc.items[0];
    ASSERT_EQ(first.kind, ItemKind::ListMarker);
    // \ls2 is not a list itself. It names an override, which points to \listid5, and that list
    // gives the style.
    const ListStyle& list = sheet.listStyles.at(first.listNo);
    ASSERT_EQ(list.levels.size(), 2u);
    EXPECT_EQ(list.levels[0].kind, ListKind::LowerAlpha);
    // \'03 is the length of the level text, and \'00 in it is the place of the number of level 0.
    // So the three characters "(", \'00 and ")" become "(%0:s)".
    EXPECT_EQ(list.levels[0].text, QStringLiteral("(%0:s)"));
    EXPECT_EQ(list.levels[0].startFrom, 3);
    EXPECT_EQ(list.levels[0].leftIndent, 48);
    EXPECT_EQ(list.levels[1].text, QStringLiteral("\u25CF"));
    // The start value stands on the marker of the first entry as well as on the list level.
    EXPECT_EQ(first.startFrom, 3);
    EXPECT_EQ(doc.items[2].kind, ItemKind::ListMarker);
    EXPECT_EQ(doc.items[2].level, 1);
    const RichItem& old = doc.items[4];
    ASSERT_EQ(old.kind, ItemKind::ListMarker);
    EXPECT_EQ(sheet.listStyles.at(old.listNo).levels.at(0).kind, ListKind::UpperRoman);
    // In the older \pn form the text around the number comes from \pntxtb before it and \pntxta
    // after it. Here only the full stop after it is given.
    EXPECT_EQ(sheet.listStyles.at(old.listNo).levels.at(0).text, QStringLiteral("%0:s."));
    EXPECT_EQ(sheet.listStyles.at(old.listNo).levels.at(0).startFrom, 4);
    const RichItem& dot = doc.items[6];
    ASSERT_EQ(dot.kind, ItemKind::ListMarker);
    EXPECT_EQ(sheet.listStyles.at(dot.listNo).levels.at(0).kind, ListKind::Bullet);
    // The byte \'b7 in the Symbol font is the bullet sign, so it is kept as U+2022 and not read
    // through the document's code page. The font name stays with the level.
    EXPECT_EQ(sheet.listStyles.at(dot.listNo).levels.at(0).text, QStringLiteral("\u2022"));
    EXPECT_EQ(sheet.listStyles.at(dot.listNo).levels.at(0).fontName, QStringLiteral("Symbol"));

    const RichItem* tableItem = nullptr;
    for (const RichItem& item : doc.items.items())
        if (item.kind == ItemKind::Table)
            tableItem = &item;
    ASSERT_TRUE(tableItem);
    const RichTable& table = *tableItem->table;
    ASSERT_EQ(table.rows(), 2);
    // The columns come from the edges of both rows together: 1500, 3000 and 4500 make three,
    // though the second row defines only two cells.
    ASSERT_EQ(table.cols(), 3);
    // \trftsWidth2 gives the width in fiftieths of a percent, so 2500 is 50 percent. Percentages
    // are stored as negative numbers to tell them from pixels.
    EXPECT_EQ(table.bestWidth, -50);
    // \clvmgf opens the vertical merge and \clvmrg in the next row continues it, so the upper cell
    // spans two rows and the lower one is covered.
    EXPECT_EQ(table.cell(0, 0).rowSpan, 2);
    EXPECT_TRUE(table.cell(1, 0).covered);
    EXPECT_EQ(table.cell(0, 0).color, RGBColor(255, 0, 0));
    EXPECT_EQ(table.cell(0, 0).verticalAlign, CellVerticalAlign::Bottom);
    // \clftsWidth3 means twips, so 1500 / 15 = 100 pixels, positive because it is a length.
    EXPECT_EQ(table.cell(0, 0).bestWidth, 100);
    EXPECT_EQ(plainText(table.cell(0, 1).items), QStringLiteral("b\r\nb2"));
    EXPECT_FALSE(table.cell(0, 1).borderLeft);
    EXPECT_TRUE(table.cell(0, 1).borderBottom);
    // The second cell of this row runs from edge 1500 to 4500 and passes the edge 3000 of the row
    // above, so it takes two columns without any merge word.
    EXPECT_EQ(table.cell(1, 1).colSpan, 2);
    EXPECT_EQ(plainText(table.cell(1, 1).items), QStringLiteral("de"));
    EXPECT_EQ(doc.items[doc.items.count() - 1].text, QStringLiteral("after"));
}

// The target gets content and a second text style before anything is inserted, so that a style
// added without need, or an item put in the wrong place, can be seen.
TEST(RichRtf, InsertMergesStylesAndLoadReplaces)
{
    RichDocument target;
    target.items.addParagraph(QStringLiteral("one"), 0);
    target.items.addParagraph(QStringLiteral("two"), 0);
    TextStyle bold = target.style.textStyles[0];
    bold.bold = true;
    const int boldNo = target.style.addTextStyle(bold);
    QString error;
    // The inserted run is bold Arial at \fs20, 10 points, and has to compare equal to the bold
    // copy of the default style made above. A different default font or size would add a third
    // style and fail the count below.
    ASSERT_TRUE(insertRichRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20{\\b pasted}\\par}", target, 0, &error)) << error.toStdString();
    ASSERT_EQ(target.items.count(), 3);
    EXPECT_EQ(target.items[1].text, QStringLiteral("pasted"));
    EXPECT_TRUE(target.items[1].newParagraph);
    EXPECT_EQ(target.items[1].styleNo, boldNo);  // the equal style of the target is reused
    EXPECT_EQ(target.style.textStyles.size(), 2u);

    // Failures leave the target as it was.
    const QString before = dumpDocument(target);
    EXPECT_FALSE(insertRichRtf("plain text", target, 0, &error));
    // \bin999 promises more bytes than the data holds. The header is right, so this failure comes
    // in the middle of reading, when a reader that wrote straight into target would already have
    // changed it.
    EXPECT_FALSE(loadRichRtf("{\\rtf1 {\\pict\\pngblip\\bin999 ab}}", target, &error));
    EXPECT_EQ(error, QStringLiteral("Damaged \\bin length"));
    // The dump covers items and styles in one text, so a half-finished insert or load would show.
    EXPECT_EQ(dumpDocument(target), before);

    ASSERT_TRUE(loadRichRtf("{\\rtf1 only}", target, &error));
    // Loading replaces: of the three paragraphs that were there none is left.
    EXPECT_EQ(paragraphs(target), QStringList{QStringLiteral("only")});
}

// Each input oversteps one bound, and the message is compared to tell that this bound stopped it
// and not some other error. Changing a message in the reader means changing it here.
TEST(RichRtf, DamageAndBoundsGiveErrors)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* error;
    };
    // A reader that called itself for every brace without a limit would run out of stack on this
    // input.
    QByteArray deep = "{\\rtf1 ";
    deep += QByteArray(100000, '{');
    QByteArray wide = "{\\rtf1\\trowd";
    for (int k = 1; k <= 300; ++k)
        wide += "\\cellx" + QByteArray::number(k * 10);
    // The row defines one cell, but 300 \cell marks follow, so the limit has to hold for the
    // content as well as for the \cellx definitions above.
    QByteArray manyCells = "{\\rtf1\\trowd\\cellx10\\intbl";
    manyCells += QByteArray(300, 'x').replace("x", "a\\cell ");
    QByteArray fonts = "{\\rtf1{\\fonttbl";
    for (int k = 0; k < 9000; ++k)
        fonts += "\\f" + QByteArray::number(k) + " F;";
    // Each semicolon closes one entry, so this is a table of 9000 colours in 9000 bytes.
    QByteArray colors = "{\\rtf1{\\colortbl" + QByteArray(9000, ';') + "}}";
    // One cell per row at shifting edges: a grid far larger than its cells.
    QByteArray sparse = "{\\rtf1";
    // Row k has edges at 10k and 10k + 5, which no other row shares. The 99 rows give 198
    // different edges from 10 to 995, so a full grid would need 99 x 198 = 19602 positions for 198
    // \cell marks. Input of this shape makes memory grow with the square of its length.
    for (int k = 1; k < 100; ++k)
        sparse += "\\trowd\\cellx" + QByteArray::number(k * 10) + "\\cellx" + QByteArray::number(k * 10 + 5) + "\\intbl\\cell\\cell\\row";
    // The header must stand at the very first byte: a space before it is refused and not skipped.
    const Case cases[] = {
        {"not RTF", "{\\rtx1 a}", "Not RTF"},
        {"leading space", " {\\rtf1 a}", "Not RTF"},
        {"empty", "", "Not RTF"},
        {"deep nesting", deep, "RTF groups nested too deeply"},
        {"bin past the end", "{\\rtf1\\bin10 abc}", "Damaged \\bin length"},
        {"negative bin", "{\\rtf1\\bin-1 abc}", "Damaged \\bin length"},
        {"too many cell definitions", wide, "Too many table cells in a row"},
        {"too many cells in a row", manyCells, "Too many table cells in a row"},
        {"too many fonts", fonts, "Too many fonts"},
        {"too many colours", colors, "Too many colours"},
        {"sparse table grid", sparse, "Damaged table size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichDocument doc;
        QString error;
        EXPECT_FALSE(loadRichRtf(c.rtf, doc, &error));
        EXPECT_EQ(error, QLatin1String(c.error));
    }
    // Large but sound input stays readable: a picture of many hex digits,
    // long runs of unknown words.
    QByteArray words = "{\\rtf1 ";
    // The space after each word is its delimiter and not text, so nothing of the 20000 words may
    // be left in the paragraph.
    for (int k = 0; k < 20000; ++k)
        words += "\\zzunknown" + QByteArray::number(k) + " ";
    words += "end}";
    EXPECT_EQ(paragraphs(read(words)), QStringList{QStringLiteral("end")});
}

// A bounded mutation loop over the seeds: no crash, no escaped exception,
// and what is read stays in proportion to the input.
TEST(RichRtf, MutatedInputIsReadOrRefused)
{
    QDir seeds(QStringLiteral(ZT_SOURCE_DIR "/fuzz/corpus/richtext_rtf"));
    std::vector<QByteArray> inputs;
    for (const QString& name : seeds.entryList(QDir::Files)) {
        QFile file(seeds.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        inputs.push_back(file.readAll());
    }
    // Without this check an empty or absent seed folder would leave nothing to pick from, and the
    // modulo below would divide by zero.
    ASSERT_GE(inputs.size(), 3u);
    // The generator has a fixed seed and its raw output is used without a distribution, so for the
    // same seed files every run makes the same inputs, and the round number in a failure is enough
    // to find its input again.
    std::mt19937 random(59);
    // The element size of 12 just fits the longest token, eleven digits and the closing zero, and
    // a longer one will not compile. That number is beyond 32 bits, to test parameter parsing when
    // it lands behind a control word.
    const char tokens[][12] = {"{", "}", "\\", "\\par", "\\cell", "\\row", "\\intbl", "\\bin", "\\'", "\\u-1",
                               "\\uc9", "\\pict", "\\*", "\\trowd", "\\cellx9", "\\clvmrg", "\\field", "\\ls1", "99999999999"};
    for (int round = 0; round < 1500; ++round) {
        QByteArray input = inputs[random() % inputs.size()];
        const int edits = 1 + static_cast<int>(random() % 8);
        // A removal can leave the input empty, and the position is taken modulo its size, so the
        // loop has to stop then.
        for (int e = 0; e < edits && !input.isEmpty(); ++e) {
            const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(input.size()));
            // The edits overwrite one byte, remove up to 16, insert a token, or copy up to 64
            // bytes from elsewhere in the input. The last two reach nested and repeated structures
            // that random bytes would hardly build.
            switch (random() % 4) {
            case 0: input[at] = static_cast<char>(random()); break;
            case 1: input.remove(at, 1 + random() % 16); break;
            case 2: input.insert(at, tokens[random() % std::size(tokens)]); break;
            case 3: input.insert(at, input.mid(static_cast<qsizetype>(random() % input.size()), 64)); break;
            }
        }
        // Edits can damage the header, and such an input is refused at once. A new header on every
        // third round makes sure that a good part of them gets into the reader proper.
        if (round % 3 == 0)
            input.prepend("{\\rtf1 ");
        RichDocument doc;
        QString error;
        // Refusal is a correct answer to damaged input, so the rest of the round applies only to
        // what was read.
        if (!loadRichRtf(input, doc, &error))
            continue;
        qint64 items = 0, pictureBytes = 0;
        walk(doc.items, [&](const RichItem& item) {
            ++items;
            pictureBytes += item.picture.data.size();
        });
        // A limit of 64 items for each input byte, nested ones included: an input of 1000 bytes
        // may give at most 64064. It catches small inputs that unfold into huge tables, and the
        // round number is printed to repeat the case.
        EXPECT_LE(items, 64 * (input.size() + 1)) << round;
        // Hexadecimal takes two characters for a byte and \bin one, so pictures cannot hold more
        // than the input unless some data was read twice.
        EXPECT_LE(pictureBytes, input.size()) << round;
    }
}

// ---- the writer ----

// The owner's image list of the tests: an 8 x 8 picture for every index.
QImage testImageList(const QString&, int index)
{
    // The colour grows with the index, so different bullets stay distinct. QColor takes values up
    // to 255, which holds for indexes up to 12.
    return testImage(8, 8, QColor(index * 20, 0, 0));
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper, and the calling test goes on. The file is flushed
    // and closed when it goes out of scope, so other programs can read it as soon as the call
    // returns.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

ProgramResult runPython(const QStringList& args)
{
    std::vector<std::string> command{"/usr/bin/python3"};
    for (const QString& arg : args)
        command.push_back(arg.toStdString());
    return RunProgram(command);
}

// The words of a text as enumerateWords finds them.
QStringList wordsOf(const RichDocument& doc)
{
    QStringList words;
    enumerateWords(doc.items, [&](const DocumentWord& word) { words << word.text; });
    return words;
}

// True when every word of `words` appears in `text` in order.
bool inOrder(const QStringList& words, const QString& text, QString* missing)
{
    // The search goes on behind the last hit, so a repeated word needs as many occurrences: "a",
    // "b", "a" is not found in "a b". Hits may lie inside longer words, and text between them is
    // ignored, so bullets or numbers added by another program do no harm. On success missing is
    // left as it was.
    qsizetype at = 0;
    for (const QString& word : words) {
        const qsizetype found = text.indexOf(word, at);
        if (found < 0) {
            *missing = word;
            return false;
        }
        at = found + word.size();
    }
    return true;
}

RichDocument pictureDocument(const Picture& picture, int width, int height)
{
    RichDocument doc;
    doc.items.append(RichItem::makePicture(picture, width, height), true, 0);
    return doc;
}

TEST(RichRtfWriter, PicturesInTheFixedFormByteForByte)
{
    // Twice as wide as high, so that swapped sides or a scale taken from the wrong side change the
    // output.
    const Picture png{QStringLiteral("png"), encodeImage(testImage(200, 100, Qt::green), "PNG")};
    const QByteArray hex = png.data.toHex();
    const QByteArray goal = "\\picwgoal3000\\pichgoal1500";  // 200 x 100 pixels in twips
    struct Case {
        const char* name;
        int width, height;
        QByteArray expected;
    };
    // The scale is own size x 100 / picture size, for each side by itself, and a side of 0 writes
    // no scale word. For the last case 75 x 100 / 200 = 37.5, rounded to 38. The goal stays that
    // of the unscaled picture in all five.
    const Case cases[] = {
        {"natural size", 0, 0, "{\\pict\\pngblip\\picw200\\pich100" + goal + " " + hex + "}"},
        {"own width only", 100, 0, "{\\pict\\pngblip\\picw200\\pich100\\picscalex50" + goal + " " + hex + "}"},
        {"own height only", 0, 300, "{\\pict\\pngblip\\picw200\\pich100\\picscaley300" + goal + " " + hex + "}"},
        {"both", 400, 50, "{\\pict\\pngblip\\picw200\\pich100\\picscalex200\\picscaley50" + goal + " " + hex + "}"},
        {"a scale that rounds", 75, 0, "{\\pict\\pngblip\\picw200\\pich100\\picscalex38" + goal + " " + hex + "}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray rtf = saveRichRtf(pictureDocument(png, c.width, c.height));
        EXPECT_TRUE(rtf.contains(c.expected)) << rtf.toStdString();
        // A second \pict, such as a fallback form, would make readers that know neither wrapper
        // show the picture twice.
        EXPECT_EQ(rtf.count("{\\pict"), 1);
    }
    // A bitmap goes out as PNG in the same form; JPEG as JPEG; metafiles as they came.
    const Picture bmp{QStringLiteral("bmp"), encodeImage(testImage(3, 2, Qt::red), "BMP")};
    const QByteArray bmpRtf = saveRichRtf(pictureDocument(bmp, 0, 0));
    // 3 x 15 = 45 and 2 x 15 = 30 twips, and the data begins with the PNG signature, which shows
    // that the bitmap was encoded anew and not just relabelled.
    EXPECT_TRUE(bmpRtf.contains("{\\pict\\pngblip\\picw3\\pich2\\picwgoal45\\pichgoal30 89504e47")) << bmpRtf.toStdString();
    const Picture jpeg{QStringLiteral("jpeg"), encodeImage(testImage(4, 4, Qt::blue), "JPEG")};
    EXPECT_TRUE(saveRichRtf(pictureDocument(jpeg, 8, 0)).contains("{\\pict\\jpegblip\\picw4\\pich4\\picscalex200\\picwgoal60\\pichgoal60 " + jpeg.data.toHex() + "}"));
    const Picture wmf{QStringLiteral("wmf"), QByteArray::fromHex("d7cdc69a0000")};
    // These few bytes are no picture that could be decoded, so they come back equal only if the
    // writer passes them on as they are. The own size has to survive the conversion to metafile
    // units and back.
    const RichDocument wmfBack = read(saveRichRtf(pictureDocument(wmf, 96, 48)));
    ASSERT_EQ(wmfBack.items.count(), 1);
    EXPECT_EQ(wmfBack.items[0].picture, wmf);
    EXPECT_EQ(QSize(wmfBack.items[0].width, wmfBack.items[0].height), QSize(96, 48));
    // The picture hook replaces the form.
    RtfWriteHooks hooks;
    hooks.picture = [](const RichItem&, const Picture&, QByteArray& rtf) {
        rtf = "{\\pict\\custom}";
        return true;
    };
    EXPECT_TRUE(saveRichRtf(pictureDocument(png, 0, 0), hooks).contains("{\\pict\\custom}"));
}

// The written file is judged by programs that share no code with our reader, so a mistake made
// alike in our reader and writer cannot hide here.
TEST(RichRtfWriter, TheAllSampleReadsBackInOtherPrograms)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    QTemporaryDir dir;
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    RtfWriteHooks hooks;
    // Picture bullets and hotspots take their image from this hook. Without it they would write
    // nothing and the count of five pictures would not be reached.
    hooks.imageList = testImageList;
    const QByteArray rtf = saveRichRtf(doc, hooks);
    const QString path = dir.filePath(QStringLiteral("all.rtf"));
    writeFile(path, rtf);

    // Every \pngblip decodes with PIL at \picw x \pich.
    const ProgramResult pictures = runPython({QStringLiteral(ZT_TEST_DATA_DIR "/check_rtf_pictures.py"), path});
    EXPECT_EQ(pictures.exitCode, 0) << pictures.output;
    // rfind with position 0 tests whether the output starts with the text, so further lines from
    // the script do not matter.
    EXPECT_EQ(pictures.output.rfind("pictures 5", 0), 0u) << pictures.output;  // png, gif, hot picture, bullet, hotspot

    // LibreOffice's plain text holds the document's words in order.
    const QStringList words = wordsOf(doc);
    const QString text = QString::fromUtf8(convertedByLibreOffice(path, QStringLiteral("txt:Text (encoded):UTF8"), dir.path()));
    QString missing;
    EXPECT_TRUE(inOrder(words, text, &missing)) << "missing " << missing.toStdString() << " in\n" << text.toStdString();

    // unrtf: the Latin words (it writes "?" for what it cannot convert).
    const ProgramResult unrtf = RunProgram({"unrtf", "--text", path.toStdString()});
    EXPECT_EQ(unrtf.exitCode, 0) << "unrtf (Debian unrtf) failed";
    QStringList latin;
    // Words with any character of 0x80 or above are left out and the order of the others is kept,
    // as inOrder needs.
    for (const QString& word : words)
        if (std::all_of(word.begin(), word.end(), [](QChar ch) { return ch.unicode() < 0x80; }))
            latin << word;
    EXPECT_TRUE(inOrder(latin, QString::fromUtf8(unrtf.output.c_str()), &missing)) << "missing " << missing.toStdString();

    // LibreOffice's HTML shows the bold and italic words, the link with its
    // target, the merged cells and the pictures.
    const QByteArray page = convertedByLibreOffice(path, QStringLiteral("html"), dir.path());
    // The quote in the link's target is expected as %22, because a plain quote would end the
    // target inside the field instruction.
    const QString expect = QStringLiteral(R"({"bold": ["Every", "kind", "item"], "italic": ["fancy"], "links": ["https://example.org/?a=1&b=%222%22"],
        "spans": [[1, 2], [2, 1]], "images": 5})");
    writeFile(dir.filePath(QStringLiteral("expect.json")), expect.toUtf8());
    const ProgramResult html = runPython({QStringLiteral(ZT_TEST_DATA_DIR "/check_rtf_html.py"), dir.filePath(QStringLiteral("all.html")),
                                          dir.filePath(QStringLiteral("expect.json"))});
    EXPECT_EQ(html.exitCode, 0) << html.output << "\n" << page.toStdString();
}

// What survives RTF: per item its kind, text, style flags, tag and picture
// bytes; per table its shape and cell texts. Lines, pictures the writer
// cannot encode and controls are the documented losses; nested tables travel.
QStringList summary(const RichDocument& doc, const RichItems& items)
{
    QStringList out;
    for (const RichItem& item : items.items()) {
        switch (item.kind) {
        case ItemKind::Text: {
            // Empty text items carry nothing that RTF could hold, so they are left out on both
            // sides of the comparison.
            if (item.text.isEmpty())
                break;
            const TextStyle& s = doc.style.textStyle(item.styleNo);
            // The tag is compared for links only. A quote in it is turned into %22 here because
            // the writer does the same, so the original and the reread document give the same
            // line.
            out << QStringLiteral("text %1 %2%3%4%5%6%7 %8 %9 tag=%10")
                       .arg(dumpQuoted(item.text))
                       .arg(s.bold ? "b" : "").arg(s.italic ? "i" : "").arg(s.underline ? "u" : "")
                       .arg(s.strikeOut ? "s" : "").arg(s.allCaps ? "c" : "").arg(s.hyperlink ? "h" : "")
                       .arg(s.fontName).arg(s.size).arg(s.hyperlink ? QString(item.tag).replace(QLatin1Char('"'), QLatin1String("%22")) : QString());
            break;
        }
        case ItemKind::Picture: case ItemKind::HotPicture: {
            // Formats other than PNG and JPEG go out as PNG: their pixels stay.
            const QImage image = decodePicture(item.picture);
            // A picture that cannot be decoded gives no line, since the writer has no form for it
            // and it would show up on one side only.
            if (!image.isNull())
                out << QStringLiteral("picture %1x%2 own %3x%4").arg(image.width()).arg(image.height()).arg(item.width).arg(item.height);
            break;
        }
        case ItemKind::ListMarker:
            // The level alone is compared, so a change in the number format or text of a list does
            // not show here.
            out << QStringLiteral("marker %1").arg(item.level);
            break;
        case ItemKind::Table: {
            const RichTable& t = *item.table;
            out << QStringLiteral("table %1x%2").arg(t.rows()).arg(t.cols());
            // Covered cells are skipped, since their spans already tell of them. The items of a
            // cell follow its line at once, and nested tables come through the same recursion.
            for (int r = 0; r < t.rows(); ++r)
                for (int c = 0; c < t.cols(); ++c)
                    if (!t.cell(r, c).covered)
                        out << QStringLiteral("cell %1,%2 span %3x%4").arg(r).arg(c).arg(t.cell(r, c).rowSpan).arg(t.cell(r, c).colSpan)
                            << summary(doc, t.cell(r, c).items);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

TEST(RichRtfWriter, OursToRtfToOursKeepsWhatRtfCarries)
{
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    const RichDocument back = read(saveRichRtf(doc));
    // Two documents can number their styles differently and still look the same, so summaries with
    // resolved style values are compared and not the style numbers.
    QStringList before = summary(doc, doc.items), after = summary(back, back.items);
    // The sample's control characters and the lone surrogate cannot travel.
    for (QString& line : before)
        line.replace(QStringLiteral("\\u{0001}"), QString()).replace(QStringLiteral("\\u{FFFE}"), QString());
    // Joined into one text, a mismatch is printed with the differing lines, which is easier to
    // read than two long lists.
    EXPECT_EQ(after.join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString());
    // PNG and JPEG bytes travel unchanged.
    QList<QByteArray> sent, received;
    walk(doc.items, [&](const RichItem& item) {
        if (item.picture.format == QLatin1String("png") || item.picture.format == QLatin1String("jpeg"))
            sent << item.picture.data;
    });
    // Items without a picture add empty entries, which do no harm, because the check only asks
    // whether each sent picture is among the received ones.
    walk(back.items, [&](const RichItem& item) { received << item.picture.data; });
    for (const QByteArray& data : sent)
        EXPECT_TRUE(received.contains(data));
    // Horizontal lines come back as lines; checkpoints and the page break stay.
    int lines = 0;
    for (const RichItem& item : back.items.items())
        lines += item.kind == ItemKind::Line;
    EXPECT_EQ(lines, 3);
    EXPECT_TRUE(back.findCheckpoint(QStringLiteral("start")));
    // This checkpoint lies inside a table cell, so it shows that bookmarks are written and read
    // within cells as well as at the top level.
    EXPECT_TRUE(back.findCheckpoint(QStringLiteral("in-cell")));
    EXPECT_TRUE(findText(back, QStringLiteral("After a page break."))->pageBreak);
    // Paragraph styles and style names.
    const RichItem* heading = findText(back, QStringLiteral("Every kind of item"));
    // The styles are compared whole, with two fields set to what the reader gives in place of the
    // sample's values. A field added to ParaStyle that RTF cannot carry would need the same
    // treatment here.
    EXPECT_EQ(back.style.paraStyle(heading->paraNo), [&] {
        ParaStyle p = doc.style.paraStyle(doc.items[0].paraNo);
        p.noWrap = false;
        p.standard = true;
        return p;
    }());
    EXPECT_EQ(back.style.textStyle(heading->styleNo).name, QStringLiteral("Heading"));
    EXPECT_EQ(back.style.textStyle(heading->styleNo).color, doc.style.textStyles[1].color);
    EXPECT_EQ(back.style.textStyle(heading->styleNo).backColor, doc.style.textStyles[1].backColor);
    // A range.
    DocumentRange range{1, 0, 1, 5};
    // The range runs from character 0 to 5 of item 1, so just the five letters of "Plain" are
    // written, as a complete document that loads by itself.
    EXPECT_EQ(paragraphs(read(saveRichRtf(doc, range))), QStringList{QStringLiteral("Plain")});
}

TEST(RichRtfWriter, OursToRtfThroughLibreOfficeAndBack)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    QTemporaryDir dir;
    const RichDocument doc = *makeSample(QStringLiteral("all"));
    const QString path = dir.filePath(QStringLiteral("ours.rtf"));
    writeFile(path, saveRichRtf(doc));
    // The converter names its result after the input, so writing RTF from RTF into the same folder
    // would hit the file being read.
    QTemporaryDir out;
    const QByteArray theirs = convertedByLibreOffice(path, QStringLiteral("rtf"), out.path());
    const RichDocument back = read(theirs);
    QString missing;
    // LibreOffice may split runs and add paragraphs, so the order of the words is compared and not
    // the items.
    EXPECT_TRUE(inOrder(wordsOf(doc), plainText(back), &missing)) << missing.toStdString() << "\n" << plainText(back).toStdString();
    const StyleSheet& sheet = back.style;
    EXPECT_TRUE(sheet.textStyle(findText(back, QStringLiteral("Every kind"))->styleNo).bold);
    EXPECT_TRUE(sheet.textStyle(findText(back, QStringLiteral("fancy text"))->styleNo).italic);
    const RichItem* link = findText(back, QStringLiteral("a link"));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->tag, QStringLiteral("https://example.org/?a=1&b=%222%22"));
    const RichItem* table = nullptr;
    walk(back.items, [&](const RichItem& item) {
        // Only the first table is kept, which in the order of walk is the outer one even if its
        // cells hold tables.
        if (item.kind == ItemKind::Table && !table)
            table = &item;
    });
    ASSERT_TRUE(table);
    // Every text is looked for in the whole grid and only at the start of a cell, because
    // LibreOffice may lay out the columns with other edges and a cell can hold more than its
    // label.
    for (const char* text : {"Cell 0,0", "Cell 0,2", "Cell 1,0", "Cell 1,1", "Cell 1,2", "Cell 2,0", "Cell 2,1"}) {
        bool found = false;
        for (int r = 0; r < table->table->rows(); ++r)
            for (int c = 0; c < table->table->cols(); ++c)
                found = found || plainText(table->table->cell(r, c).items).startsWith(QLatin1String(text));
        EXPECT_TRUE(found) << text;
    }
}

TEST(RichRtfWriter, TheTargetHookIsAskedOncePerLinkAndLibreOfficeReadsItsAnswer)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    RichDocument doc;
    TextStyle link = doc.style.textStyles[0];
    link.hyperlink = true;
    const int linkNo = doc.style.addTextStyle(link);
    doc.items.addParagraph(QStringLiteral("Write to "), 0);
    doc.items.addText(QStringLiteral("someone@example.org"), linkNo);
    doc.items.addText(QStringLiteral(" or see "), 0);
    // addText returns the index of the new item, which is how the tag is set. The first link gets
    // no tag, so its text has to serve as the target.
    const int site = doc.items.addText(QStringLiteral("the site"), linkNo);
    doc.items[site].tag = QStringLiteral("https://example.org/");
    const int mail = doc.items.addText(QStringLiteral("mail"), linkNo);
    doc.items[mail].tag = QStringLiteral("mailto:x@example.org");
    QStringList asked;
    RtfWriteHooks hooks;
    // Our host's hook: "mailto:" before an e-mail address that has none.
    hooks.hyperlinkTarget = [&](const RichItem& item) {
        // This is the writer's own default rule, repeated because a hook replaces the default
        // entirely.
        const QString target = item.tag.isEmpty() ? item.text : item.tag;
        asked << target;
        if (target.contains(QLatin1Char('@')) && !target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
            return QStringLiteral("mailto:") + target;
        return target;
    };
    const QByteArray rtf = saveRichRtf(doc, hooks);
    // Three questions for three links: the plain texts between them are not asked about, and no
    // link is asked about twice, so a hook may have side effects such as this list.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("someone@example.org"), QStringLiteral("https://example.org/"),
                                  QStringLiteral("mailto:x@example.org")}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("links.rtf"));
    writeFile(path, rtf);
    // Only links.html in the folder is of use here, for the script below, so the returned bytes
    // are dropped.
    convertedByLibreOffice(path, QStringLiteral("html"), dir.path());
    writeFile(dir.filePath(QStringLiteral("expect.json")),
              R"({"links": ["mailto:someone@example.org", "https://example.org/", "mailto:x@example.org"]})");
    const ProgramResult html = runPython({QStringLiteral(ZT_TEST_DATA_DIR "/check_rtf_html.py"), dir.filePath(QStringLiteral("links.html")),
                                          dir.filePath(QStringLiteral("expect.json"))});
    EXPECT_EQ(html.exitCode, 0) << html.output;
    // Our reader reads the same targets back.
    const RichDocument back = read(rtf);
    // The visible text has no "mailto:", so the tag shows that the hook's answer was written and
    // not the text of the item.
    EXPECT_EQ(findText(back, QStringLiteral("someone"))->tag, QStringLiteral("mailto:someone@example.org"));
}

}  // namespace

// Readers match RTF styles by name (LibreOffice keeps one style per name and
// gives every paragraph of that name the last one's properties), so a name
// the sheet holds twice is written with a number.
TEST(RichRtf, StyleNamesUsedTwiceAreNumbered)
{
    RichDocument doc;
    // The copy keeps the name of the default style and differs only in its alignment, which makes
    // two styles of one name in the sheet. The text style below is doubled in the same way.
    ParaStyle centred = doc.style.paraStyles[0];
    centred.alignment = ParaAlignment::Center;  // same name "Normal"
    const int centredNo = doc.style.addParaStyle(centred);
    TextStyle bold = doc.style.textStyles[0];
    bold.bold = true;
    const int boldNo = doc.style.addTextStyle(bold);
    doc.items.addParagraph(QStringLiteral("plain"), 0);
    doc.items.addParagraph(QStringLiteral("centred bold"), boldNo, centredNo);
    const QByteArray rtf = saveRichRtf(doc);
    // The space before the name and the ";}" after it pin the whole name down, so " Normal;}"
    // cannot be satisfied by " Normal 2;}" or " Normal text;}". The first holder of a name keeps
    // it, and the second gets the 2.
    EXPECT_TRUE(rtf.contains(" Normal;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains(" Normal 2;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains(" Normal text;}")) << rtf.constData();
    EXPECT_TRUE(rtf.contains(" Normal text 2;}")) << rtf.constData();
    RichDocument back;
    ASSERT_TRUE(loadRichRtf(rtf, back));
    EXPECT_EQ(plainText(back), plainText(doc));
}

// Tables back to back stay apart, rows that merge cells stay in their table,
// nested tables are read as nested; our writer gives all of it back.
TEST(RichRtf, AdjacentAndNestedTables)
{
    // The second row has the single edge 4000, also found in the first row, so it stays in that
    // table. The rows after it have edges of their own and begin new tables. In the nested table
    // the row definition follows its cells, inside \nesttableprops, and the \nonesttables
    // paragraph is only for readers without nesting.
    const RichDocument doc = read(
        "{\\rtf1\\ansi\n"
        "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a11\\cell a12\\cell\\row\n"
        "\\trowd\\cellx4000\\pard\\intbl wide\\cell\\row\n"
        "\\trowd\\cellx1000\\cellx2500\\cellx4000\\pard\\intbl b11\\cell b12\\cell b13\\cell\\row\n"
        "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\qr outer a\\par\n"
        "\\pard\\intbl\\itap2 n11\\nestcell\\pard\\intbl\\itap2\\qc n12\\nestcell\n"
        "{\\*\\nesttableprops\\trowd\\cellx1400\\cellx2800\\nestrow}{\\nonesttables\\par}\n"
        "\\pard\\intbl after inner\\cell\\pard\\intbl outer b\\cell\\row\n"
        "\\pard End\\par}");
    SCOPED_TRACE(dumpDocument(doc).toStdString());
    // Three tables and the closing paragraph. One item less would mean that neighbouring tables
    // were joined.
    ASSERT_EQ(doc.items.count(), 4);
    const RichTable& first = *doc.items[0].table;
    EXPECT_EQ(QSize(first.cols(), first.rows()), QSize(2, 2));
    EXPECT_EQ(first.cell(1, 0).colSpan, 2);
    EXPECT_EQ(plainText(first.cell(1, 0).items), QStringLiteral("wide"));
    const RichTable& second = *doc.items[1].table;
    EXPECT_EQ(QSize(second.cols(), second.rows()), QSize(3, 1));
    // The third table's first cell: a paragraph, the nested table, a paragraph.
    ASSERT_EQ(doc.items[2].kind, ItemKind::Table);
    const RichItems& cell = doc.items[2].table->cell(0, 0).items;
    // The order counts as well as the number: the nested table has to stand between the paragraph
    // before it and the one after it.
    ASSERT_EQ(cell.count(), 3);
    EXPECT_EQ(doc.style.paraStyle(cell[0].paraNo).alignment, ParaAlignment::Right);
    ASSERT_EQ(cell[1].kind, ItemKind::Table);
    const RichTable& inner = *cell[1].table;
    EXPECT_EQ(QSize(inner.cols(), inner.rows()), QSize(2, 1));
    EXPECT_EQ(plainText(inner.cell(0, 1).items), QStringLiteral("n12"));
    EXPECT_EQ(doc.style.paraStyle(inner.cell(0, 1).items[0].paraNo).alignment, ParaAlignment::Center);
    // A \pard\intbl without \itap2 brings the text back to the outer cell, so this paragraph must
    // not land in the nested table.
    EXPECT_EQ(cell[2].text, QStringLiteral("after inner"));
    EXPECT_EQ(plainText(doc.items[2].table->cell(0, 1).items), QStringLiteral("outer b"));
    EXPECT_EQ(doc.items[3].text, QStringLiteral("End"));

    // Written and read again: the same tables, the marks between the three
    // tables dropped, the nested table nested.
    const QByteArray rtf = saveRichRtf(doc);
    // Three tables in a row have two gaps. The mark keeps tables apart that would otherwise run
    // together, and none is needed before the closing paragraph. Reading must drop it again, which
    // the comparison below shows.
    EXPECT_EQ(rtf.count("{\\*\\zttablegap}"), 2) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\itap2")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\nestrow")) << rtf.toStdString();
    // The first read supplies the styles and the second the items, so this also relies on equal
    // input giving equal style numbers.
    EXPECT_EQ(summary(read(rtf), read(rtf).items).join(QLatin1Char('\n')).toStdString(),
              summary(doc, doc.items).join(QLatin1Char('\n')).toStdString());
}

// A picture is read once: a shape's "pib" (not its fill, not its result),
// the \shppict form beside a \nonshppict in either order, the fallback alone.
TEST(RichRtf, PicturesOfShapesAndFallbacksReadOnce)
{
    const QByteArray png = samplePng(4, 2).data.toHex();
    const QByteArray jpeg = sampleJpeg().data.toHex();
    struct Case {
        const char* name;
        QByteArray body;
        QString format;
        QSize size;  // the item's own size; 0 x 0 natural
    };
    // The size of a shape comes from its edges in twips: 600 - 0 = 600 is 40 pixels wide and 0 -
    // (-300) = 300 is 20 high. The JPEG of the fill and the metafile of the result are in another
    // format than the "pib" picture, so the format check tells which one was taken.
    const Case cases[] = {
        {"shape in a SHAPE field",
         "{\\field{\\*\\fldinst SHAPE }{\\fldrslt{\\shp{\\*\\shpinst\\shpleft0\\shptop-300\\shpright600\\shpbottom0"
         "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip\\picw4\\pich2 " + png + "}}}"
         "{\\sp{\\sn fillBlip}{\\sv {\\pict\\jpegblip " + jpeg + "}}}}{\\shprslt{\\pict\\wmetafile8 0100}}}}}",
         QStringLiteral("png"), QSize(40, 20)},
        {"shape without a picture gives its result",
         "{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}{\\shprslt{\\pict\\jpegblip " + jpeg + "}}}", QStringLiteral("jpeg"), QSize()},
        {"shppict first", "{\\*\\shppict{\\pict\\pngblip " + png + "}}{\\nonshppict{\\pict\\wmetafile8 0100}}", QStringLiteral("png"), QSize()},
        {"nonshppict first", "{\\nonshppict{\\pict\\wmetafile8 0100}}{\\*\\shppict{\\pict\\pngblip " + png + "}}", QStringLiteral("png"), QSize()},
        {"nonshppict alone", "{\\nonshppict{\\pict\\jpegblip " + jpeg + "}}", QStringLiteral("jpeg"), QSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The group stands between two runs of text, so property names or values such as "pib" or
        // "75" that leaked out of the shape would show between A and B.
        const RichDocument doc = read("{\\rtf1\\ansi\\pard A " + c.body + " B\\par\\pard\\qc next\\par}");
        SCOPED_TRACE(dumpDocument(doc).toStdString());
        std::vector<const RichItem*> pictures;
        walk(doc.items, [&](const RichItem& item) {
            if (item.kind == ItemKind::Picture)
                pictures.push_back(&item);
        });
        ASSERT_EQ(pictures.size(), 1u);
        EXPECT_EQ(pictures[0]->picture.format, c.format);
        // A default QSize is -1 x -1 and not valid, so a case without a size of its own expects 0
        // x 0, the natural size.
        EXPECT_EQ(QSize(pictures[0]->width, pictures[0]->height), c.size.isValid() ? c.size : QSize(0, 0));
        // The two spaces are the one after A and the one before B, with only the picture between
        // them. The second paragraph shows that reading goes on normally after the skipped groups.
        EXPECT_EQ(paragraphs(doc), (QStringList{QStringLiteral("A  B"), QStringLiteral("next")}));
    }
}

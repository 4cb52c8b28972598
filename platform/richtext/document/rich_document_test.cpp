// Tests of the document model: documents built the way the report, search,
// CSV and merge windows build them, normalising, unused styles, texts out,
// words, controls and pictures.
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/text_document.h"
#include "platform/richtext/probe/samples.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// Empty pieces are dropped, so an index into the result counts only lines with content and a
// newline at the end of the dump adds no entry.
QStringList dumpLines(const RichDocument& doc)
{
    return dumpDocument(doc).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Only the item lines of a dump (styles, sheet and document lines dropped).
QStringList itemLines(const RichDocument& doc)
{
    QStringList out;
    // The prefixes differ from the item lines by very little: "text-style" is dropped while "text
    // style=1" stays, and "  level" is dropped while "  cell" stays. A new kind of header line in
    // the dump needs its prefix added here, or it shifts the indexes the tests use.
    for (const QString& line : dumpLines(doc))
        if (!line.startsWith(QLatin1String("text-style")) && !line.startsWith(QLatin1String("para-style"))
            && !line.startsWith(QLatin1String("list-style")) && !line.startsWith(QLatin1String("  level"))
            && !line.startsWith(QLatin1String("sheet")) && !line.startsWith(QLatin1String("document")))
            out << line;
    return out;
}

// Fields not passed keep their defaults, so two styles made with the same flags differ in name
// only. The find functions of the sheet ignore names, which is why the tests number such styles
// through addTextStyle.
TextStyle namedStyle(const char* name, bool bold = false, bool hyperlink = false)
{
    TextStyle style;
    style.name = QLatin1String(name);
    style.bold = bold;
    style.hyperlink = hyperlink;
    return style;
}

}  // namespace

TEST(RichDocumentBuild, ReportTableLayoutWithHeaderColoursAndWidths)
{
    // A report run: styles 0-3 rebuilt, one paragraph style, a table of
    // count + 1 rows whose row 0 carries the labels in the label colours.
    RichDocument doc;
    doc.reset();
    // The sheet starts with one text style. Without this clear the four names would get the
    // numbers 1 to 4 instead of 0 to 3. Paragraph style 0 is left in place and is used throughout.
    doc.style.textStyles.clear();
    for (const char* name : {"Normal", "Small", "StartOfReport", "EndOfReport"})
        doc.style.addTextStyle(namedStyle(name));
    int label = doc.style.addTextStyle(namedStyle("Label1", true));
    // Follows four named styles and the label, so label is 4 and data is 5, the numbers seen in
    // the expected lines.
    int data = doc.style.addTextStyle(namedStyle("Data1", false, true));
    const int count = 2;
    RichItem tableItem = RichItem::makeTable(count + 1, 1);
    // This reference points into tableItem and is used only until the item is moved into the
    // document below.
    RichTable& table = *tableItem.table;
    table.borderStyle = table.cellBorderStyle = TableBorderStyle::Color;
    table.borderColor = table.cellBorderColor = table.color = RGBColor(0xC0, 0xC0, 0xC0);
    table.borderWidth = table.cellBorderWidth = 0;
    table.cellPadding = 3;
    table.cellHSpacing = table.cellVSpacing = table.borderHSpacing = table.borderVSpacing = 1;
    table.bestWidth = -100;
    RichCell& header = table.cell(0, 0);
    header.color = RGBColor(0xF1, 0xF1, 0xF1);
    header.bestWidth = 120;
    // A new cell already holds one item, as other tests here show by writing to items[0]. Without
    // the clear, that item would add a line of its own to the dump.
    header.items.clear();
    header.items.addParagraph(QStringLiteral("File As"), label, 0);
    for (int row = 1; row <= count; ++row) {
        RichCell& cell = table.cell(row, 0);
        cell.color = RGBColor(0xFF, 0xFF, 0xFF);
        cell.bestWidth = 120;
        cell.items.clear();
        // The index counts within the item list of this cell, not within the document.
        int index = cell.items.addParagraph(QStringLiteral("Person %1").arg(row), data, 0);
        cell.items[index].tag = QStringLiteral("contact://5/%1").arg(row);
    }
    doc.items.addParagraph(QStringLiteral("Contacts"), 2, 0);
    doc.items.append(std::move(tableItem), true, 0);
    doc.items.addParagraph(QStringLiteral("The end"), 3, 0);

    // The two adjacent literals of the table line form one entry, so nine lines are expected: the
    // title, the table, three cells with one text each, and the closing text. Lines inside the
    // table are indented by their depth.
    QStringList expected = {
        "text style=2 para=0 new-paragraph text=\"Contacts\"",
        "table para=0 new-paragraph rows=3 cols=1 width=-100 color=#C0C0C0 border=0,#C0C0C0,sys:15,color "
        "cell-border=0,#C0C0C0,sys:15,color padding=3 spacing=1,1 border-spacing=1,1 back=0/none",
        "  cell 0,0 span=1x1 color=#F1F1F1 width=120 height=0 valign=default border-color=none,none borders=ltrb back=0/none",
        "    text style=4 para=0 new-paragraph text=\"File As\"",
        "  cell 1,0 span=1x1 color=#FFFFFF width=120 height=0 valign=default border-color=none,none borders=ltrb back=0/none",
        "    text style=5 para=0 new-paragraph tag=\"contact://5/1\" text=\"Person 1\"",
        "  cell 2,0 span=1x1 color=#FFFFFF width=120 height=0 valign=default border-color=none,none borders=ltrb back=0/none",
        "    text style=5 para=0 new-paragraph tag=\"contact://5/2\" text=\"Person 2\"",
        "text style=3 para=0 new-paragraph text=\"The end\"",
    };
    EXPECT_EQ(itemLines(doc), expected);
    // The count reaches into cells: both data cells use the hyperlink style, while the label,
    // title and closing styles do not have it.
    EXPECT_EQ(countItems(doc).hyperlinks, 2);
}

TEST(RichDocumentBuild, ReportVerticalLayoutBreaksPagesBeforeEachLaterRecord)
{
    RichDocument doc;
    // The style table is not cleared here, so the default style keeps number 0 and label and data
    // become 1 and 2.
    int label = doc.style.addTextStyle(namedStyle("Label1", true));
    int data = doc.style.addTextStyle(namedStyle("Data1"));
    for (int record = 0; record < 3; ++record) {
        int first = doc.items.addParagraph(QStringLiteral("Name\t"), label, 0);
        doc.items.addText(QStringLiteral("Record %1").arg(record), data);
        doc.items.addParagraph(QStringLiteral("Town\t"), label, 0);
        doc.items.addText(QStringLiteral("Somewhere"), data);
        // Each record adds four items, so first is 0, 4 and 8. The test on zero leaves the first
        // record without a break, which keeps the output from asking for a break before any
        // content.
        if (first > 0)
            doc.items.setPageBreak(first, true);
    }
    QStringList lines = itemLines(doc);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], "text style=1 para=0 new-paragraph text=\"Name\\t\"");
    EXPECT_EQ(lines[4], "text style=1 para=0 new-paragraph page-break text=\"Name\\t\"");
    EXPECT_EQ(lines[5], "text style=2 para=0 text=\"Record 1\"");
    EXPECT_EQ(lines[8], "text style=1 para=0 new-paragraph page-break text=\"Name\\t\"");
    // A page break asked for inside a paragraph lands on its start.
    doc.items.setPageBreak(1, true);
    // Item 1 continues the paragraph that item 0 starts, so the break moves back to item 0 and
    // item 1 stays without the flag.
    EXPECT_TRUE(doc.items[0].pageBreak);
    EXPECT_FALSE(doc.items[1].pageBreak);
}

TEST(RichDocumentBuild, SearchResultsWithPicturesLinksAndLines)
{
    RichDocument doc;
    // Clearing first makes the numbers match the literals used below: 3 for ItemNumber, 4 for
    // TitleLink and 5 for URL.
    doc.style.textStyles.clear();
    for (const char* name : {"Normal", "TextExtract", "Subheading", "ItemNumber"})
        doc.style.addTextStyle(namedStyle(name));
    doc.style.addTextStyle(namedStyle("TitleLink", true, true));
    doc.style.addTextStyle(namedStyle("URL", false, true));
    for (int n = 1; n <= 2; ++n) {
        // Each result is five items in three paragraphs: bullet, number and title share the first,
        // the address has the second and the line has the third. Two results give the ten dump
        // lines and the six paragraphs checked below.
        doc.items.append(RichItem::makeBullet(QStringLiteral("folders"), 7), true, 0);
        doc.items.addText(QStringLiteral(" %1. ").arg(n), 3);
        int title = doc.items.addText(QStringLiteral("Title %1").arg(n), 4);
        doc.items[title].tag = QStringLiteral("zire://3/%1").arg(n);
        int url = doc.items.addParagraph(QStringLiteral("https://example.org/%1").arg(n), 5, 0);
        doc.items[url].tag = doc.items[url].text;
        doc.items.append(RichItem::makeLine(RGBColor(0xF0, 0xF0, 0xF0), 1, LineStyle::Plain), true, 0);
    }
    QStringList lines = itemLines(doc);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "bullet para=0 new-paragraph images=\"folders\" index=7");
    EXPECT_EQ(lines[2], "text style=4 para=0 tag=\"zire://3/1\" text=\"Title 1\"");
    EXPECT_EQ(lines[4], "line para=0 new-paragraph color=#F0F0F0 width=1 kind=plain");
    DocumentCounts counts = countItems(doc);
    // The document holds no picture items, so the two bullets are what is counted as pictures
    // here. The four hyperlinks are the title and the address of each result.
    EXPECT_EQ(counts.pictures, 2);
    EXPECT_EQ(counts.lines, 2);
    EXPECT_EQ(counts.hyperlinks, 4);
    EXPECT_EQ(counts.paragraphs, 6);
    // A bullet adds no character, and the space before "1." belongs to the text after it. A line
    // item is a paragraph with no text, hence the blank line between the results and the line end
    // after the last address.
    EXPECT_EQ(plainText(doc), QStringLiteral(" 1. Title 1\r\nhttps://example.org/1\r\n\r\n 2. Title 2\r\nhttps://example.org/2\r\n"));
}

TEST(RichDocumentBuild, CsvTableWithCellColoursAndWidths)
{
    // The empty middle field of the second row checks that an empty cell still keeps its place in
    // the dump and in the plain text.
    const QList<QStringList> rows = {{"a", "b", "c"}, {"1", "", "3"}};
    RichDocument doc;
    RichItem tableItem = RichItem::makeTable(static_cast<int>(rows.size()), 3);
    RichTable& table = *tableItem.table;
    table.borderStyle = table.cellBorderStyle = TableBorderStyle::Color;
    table.borderWidth = table.cellBorderWidth = 1;
    table.cellPadding = 2;
    table.cellHSpacing = table.cellVSpacing = table.borderHSpacing = table.borderVSpacing = 0;
    // System colours are dumped by index (sys:21, sys:16, sys:5) and not as RGB values, so the
    // expected lines do not depend on the colours set on the machine running the test.
    table.borderColor = SystemColorReference(COLOR_3DDKSHADOW);
    table.cellBorderColor = clBtnShadow;
    table.color = clWindow;
    table.bestWidth = -100;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c) {
            RichCell& cell = table.cell(r, c);
            cell.color = table.color;
            cell.bestWidth = 100;
            cell.items.clear();
            cell.items.addParagraph(rows[r][c], 0, 0);
        }
    doc.items.append(std::move(tableItem), true, 0);
    QStringList lines = itemLines(doc);
    // One line for the table, then two for each of the six cells, its own and its text. The last
    // cell is therefore at 11 and its text at 12.
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[0], "table para=0 new-paragraph rows=2 cols=3 width=-100 color=sys:5 border=1,sys:21,sys:15,color "
                        "cell-border=1,sys:16,sys:15,color padding=2 spacing=0,0 border-spacing=0,0 back=0/none");
    EXPECT_EQ(lines[11], "  cell 1,2 span=1x1 color=sys:5 width=100 height=0 valign=default border-color=none,none borders=ltrb back=0/none");
    EXPECT_EQ(lines[12], "    text style=0 para=0 new-paragraph text=\"3\"");
    // Cells are read row by row, with a line end between them. The empty cell leaves two line ends
    // in a row between "1" and "3".
    EXPECT_EQ(plainText(doc), QStringLiteral("a\r\nb\r\nc\r\n1\r\n\r\n3"));
}

TEST(RichDocumentBuild, MergeWalkTurnsTwoLineValueIntoTwoParagraphs)
{
    // The merge printer replaces a field in the middle of a line by a value of
    // two lines: the first continues the paragraph, the second starts one.
    RichDocument doc;
    int bold = doc.style.addTextStyle(namedStyle("Bold", true));
    doc.items.addParagraph(QStringLiteral("Dear {Name},"), 0, 0);
    doc.items.addParagraph(QStringLiteral("Street: {Street} (home)"), bold, 0);
    doc.items.append(RichItem::makePicture(samplePng(2, 2)), false);
    // The count is read again on each turn because the body inserts items. The inserted item is
    // visited too, but it holds neither field name and passes through unchanged.
    for (int i = 0; i < doc.items.count(); ++i) {
        RichItem& item = doc.items[i];
        if (item.kind != ItemKind::Text)
            continue;
        item.text.replace(QStringLiteral("{Name}"), QStringLiteral("Ann"));
        int at = item.text.indexOf(QStringLiteral("{Street}"));
        if (at >= 0) {
            // "{Street}" has 8 characters, so right becomes " (home)". It has to be taken before
            // the next statement cuts the text at the field.
            QString right = item.text.mid(at + 8);
            item.text = item.text.left(at) + QStringLiteral("1 Long Road");
            // The new item takes the style number of the item it continues, so both halves of the
            // value are in bold. The insert comes last, and item is not used after it, since the
            // list changes under the reference.
            RichItem next = RichItem::makeText(QStringLiteral("Flat 2") + right, item.styleNo);
            doc.items.insertAfter(i, std::move(next), true);
        }
    }
    QStringList lines = itemLines(doc);
    // The walk turned three items into four: the greeting, the street line, the inserted paragraph
    // and the picture, which is now at index 3.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[1], "text style=1 para=0 new-paragraph text=\"Street: 1 Long Road\"");
    EXPECT_EQ(lines[2], "text style=1 para=0 new-paragraph text=\"Flat 2 (home)\"");
    // Removing the picture (a skipped non-text item) and then the first item
    // of a paragraph: the next item takes over the paragraph start.
    doc.items.remove(3);
    // The page break is set so that the removal has two flags to hand on. The text inserted next
    // sits at index 2 without starting a paragraph, then moves to index 1 when the item before it
    // goes.
    doc.items[1].pageBreak = true;
    doc.items.insertAfter(1, RichItem::makeText(QStringLiteral(" more"), 0), false);
    doc.items.remove(1);
    EXPECT_TRUE(doc.items[1].newParagraph);
    EXPECT_TRUE(doc.items[1].pageBreak);
    EXPECT_EQ(doc.items[1].text, QStringLiteral(" more"));
}

TEST(RichDocumentNormalize, TableOfCases)
{
    struct Case {
        const char* name;
        // Each build function fills an empty item list, and expected holds the item lines of the
        // dump after normalising.
        std::function<void(RichItems&)> build;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"same style and tag merge",
         [](RichItems& items) {
             items.addParagraph(QStringLiteral("ab"), 1, 0);
             items.addText(QStringLiteral("cd"), 1);
         },
         {"text style=1 para=0 new-paragraph text=\"abcd\""}},
        {"different tags never merge",
         [](RichItems& items) {
             items.addParagraph(QStringLiteral("ab"), 1, 0);
             int i = items.addText(QStringLiteral("cd"), 1);
             // The style is the same as that of the item before, so the tag is the only thing that
             // keeps the two apart.
             items[i].tag = QStringLiteral("x");
         },
         {"text style=1 para=0 new-paragraph text=\"ab\"", "text style=1 para=0 tag=\"x\" text=\"cd\""}},
        {"a new line stops merging; paragraph styles follow the start",
         [](RichItems& items) {
             items.addParagraph(QStringLiteral("ab"), 1, 2);
             int i = items.addText(QStringLiteral("cd"), 1);
             items[i].newLine = true;
             // The style number 0 is set on purpose to disagree with the paragraph start, which
             // has 2. Normalising must bring the item back to 2 while newLine keeps it separate.
             items[i].paraNo = 0;
         },
         {"text style=1 para=2 new-paragraph text=\"ab\"", "text style=1 para=2 new-line text=\"cd\""}},
        {"empty items sharing a paragraph go, the first item starts one",
         [](RichItems& items) {
             // The first empty item shares its paragraph with "x", so it goes and "x" takes over
             // both the paragraph start and paragraph style 1. The last empty item is alone in its
             // paragraph and must stay, or a blank line of the document would be lost.
             items.addParagraph(QString(), 0, 1);
             items.addText(QStringLiteral("x"), 1);
             items.addText(QString(), 0);
             items.addParagraph(QString(), 0, 0);
         },
         {"text style=1 para=1 new-paragraph text=\"x\"", "text style=0 para=0 new-paragraph text=\"\""}},
        {"cells are normalised too",
         [](RichItems& items) {
             RichItem table = RichItem::makeTable(1, 1);
             // The new cell holds its initial empty item, then "a" and "b". Normalising drops the
             // first and joins the others, which leaves the single "ab" still starting a
             // paragraph.
             table.table->cell(0, 0).items.addText(QStringLiteral("a"), 0);
             table.table->cell(0, 0).items.addText(QStringLiteral("b"), 0);
             items.append(std::move(table), true, 0);
         },
         {"table para=0 new-paragraph rows=1 cols=1 width=0 color=none border=0,sys:8,sys:15,raised "
          "cell-border=0,sys:8,sys:15,lowered padding=1 spacing=2,2 border-spacing=2,2 back=0/none",
          "  cell 0,0 span=1x1 color=none width=0 height=0 valign=default border-color=none,none borders=ltrb back=0/none",
          "    text style=0 para=0 new-paragraph text=\"ab\""}},
    };
    for (const Case& c : cases) {
        RichDocument doc;
        // The cases use text style 1 and paragraph styles up to 2, so the sheet is filled up to
        // those numbers before the build runs.
        doc.style.addTextStyle(namedStyle("Bold", true));
        doc.style.addParaStyle(ParaStyle{});
        doc.style.addParaStyle(ParaStyle{});
        c.build(doc.items);
        doc.items.normalize();
        EXPECT_EQ(itemLines(doc), c.expected) << c.name;
    }
}

TEST(RichDocumentNormalize, SplitPiecesJoinAgain)
{
    // The link scanner's shape: an item split into pieces inserted after it in
    // the same paragraph, then normalised, is the original item again.
    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("Intro"), 0, 0);
    int item = doc.items.addParagraph(QStringLiteral("See www.example.com, then more"), 0, 0);
    doc.items[item].tag = QStringLiteral("keep");
    doc.items.addParagraph(QStringLiteral("Outro"), 0, 0);
    // The dump is taken before the split and covers the whole document, so a lost tag, style or
    // paragraph flag would show up as well as changed text.
    QString dumpBefore = dumpDocument(doc);
    const QString original = doc.items[item].text;
    QStringList pieces = {original.left(4), original.mid(4, 15), original.mid(19)};
    doc.items[item].text = pieces[0];
    for (int k = 1; k < pieces.size(); ++k) {
        // Copying the item carries its style and tag over, and normalize joins pieces only when
        // both agree.
        RichItem piece = doc.items[item];
        piece.text = pieces[k];
        // A checkpoint belongs to one place in the text, so only the first piece may keep it.
        piece.checkpoint.reset();
        // Each piece goes after the one inserted before it: k = 1 lands behind item and k = 2
        // behind item + 1. Using item alone would reverse the last two pieces. The false stops the
        // copy from starting a paragraph as the original does.
        doc.items.insertAfter(item + k - 1, std::move(piece), false);
    }
    EXPECT_EQ(doc.items.count(), 5);
    doc.items.normalize();
    EXPECT_EQ(dumpDocument(doc), dumpBefore);
}

TEST(RichDocumentStyles, RemoveUnusedStylesRenumbersItemsAndCells)
{
    RichDocument doc;
    int unusedText = doc.style.addTextStyle(namedStyle("Unused"));
    int bold = doc.style.addTextStyle(namedStyle("Bold", true));
    ParaStyle unusedPara;
    unusedPara.name = QStringLiteral("Unused para");
    doc.style.addParaStyle(unusedPara);
    ParaStyle centred;
    centred.name = QStringLiteral("Centred");
    centred.alignment = ParaAlignment::Center;
    int centredNo = doc.style.addParaStyle(centred);
    // A fresh sheet has no list styles, so this one gets number 0 and the used one gets 1.
    doc.style.addListStyle(ListStyle{QStringLiteral("Unused list"), {ListLevel{}}});
    int list = doc.style.addListStyle(ListStyle{QStringLiteral("Used list"), {ListLevel{}}});
    int i = doc.items.addParagraph(QStringLiteral("bold"), bold, centredNo);
    doc.items[i].tag = QStringLiteral("t1");
    RichItem table = RichItem::makeTable(1, 1);
    // The item of the new cell is used directly, which gives the pass a style number to rewrite
    // below the top level.
    table.table->cell(0, 0).items[0].styleNo = bold;
    table.table->cell(0, 0).items[0].tag = QStringLiteral("t2");
    doc.items.append(std::move(table), true, centredNo);
    doc.items.append(RichItem::makeListMarker(list, 0, 1), true, 0);
    EXPECT_EQ(unusedText, 1);

    // Removal closes the gaps, so numbers held by items must shift with the tables: bold goes from
    // 2 to 1, the centred style from 2 to 1 and the list from 1 to 0. Style 0 stays in the text
    // table although neither text uses it, while the list table keeps only what is used.
    doc.removeUnusedStyles();
    ASSERT_EQ(doc.style.textStyles.size(), 2u);
    EXPECT_EQ(doc.style.textStyles[1].name, QStringLiteral("Bold"));
    ASSERT_EQ(doc.style.paraStyles.size(), 2u);
    EXPECT_EQ(doc.style.paraStyles[1].name, QStringLiteral("Centred"));
    ASSERT_EQ(doc.style.listStyles.size(), 1u);
    EXPECT_EQ(doc.items[0].styleNo, 1);
    EXPECT_EQ(doc.items[0].paraNo, 1);
    EXPECT_EQ(doc.items[0].tag, QStringLiteral("t1"));
    EXPECT_EQ(doc.items[1].paraNo, 1);
    EXPECT_EQ(doc.items[1].table->cell(0, 0).items[0].styleNo, 1);
    EXPECT_EQ(doc.items[1].table->cell(0, 0).items[0].tag, QStringLiteral("t2"));
    EXPECT_EQ(doc.items[2].listNo, 0);
}

TEST(RichDocumentStyles, SheetOperations)
{
    StyleSheet sheet;
    ASSERT_EQ(sheet.textStyles.size(), 1u);
    EXPECT_EQ(sheet.textStyles[0].name, QStringLiteral("Normal text"));
    TextStyle big = namedStyle("Big", true);
    big.size = 15;
    big.unicode = false;
    int bigNo = sheet.addTextStyle(big);
    TextStyle same = big;
    same.name = QStringLiteral("Other name");
    // Only the name differs, and names are ignored in the search, so the existing number comes
    // back. With italic set the style no longer matches and is appended.
    EXPECT_EQ(sheet.findOrAddTextStyle(same), bigNo);
    same.italic = true;
    EXPECT_EQ(sheet.findOrAddTextStyle(same), bigNo + 1);
    // Big and its italic copy both have unicode off, so only the default style is counted.
    EXPECT_EQ(sheet.unicodeStyleCount(), 1);
    sheet.scaleTextSizes(150);
    EXPECT_EQ(sheet.textStyles[0].size, 15);
    // 15 at 150 percent is 22.5, which rounds up to 23. The default style goes from 10 to 15.
    EXPECT_EQ(sheet.textStyles[bigNo].size, 23);
    StyleSheet other;
    other.copyTextAndParaStyles(sheet);
    EXPECT_EQ(other.textStyles, sheet.textStyles);
    // Both sides go through MapFontFamily, so the check holds whichever family the mapping picks
    // on this machine. It also pins Arial as the default font name.
    EXPECT_EQ(big.drawFamily(), MapFontFamily(QStringLiteral("Arial")));
    TextStyle tahoma;
    tahoma.fontName = QStringLiteral("Tahoma");
    EXPECT_EQ(tahoma.drawFamily(), MapFontFamily(QStringLiteral("Tahoma")));
    sheet.reset();
    EXPECT_EQ(sheet.textStyles.size(), 1u);
}

TEST(RichDocumentText, PlainTextAndWordsOverTablesBreaksAndAstralCharacters)
{
    RichDocument doc;
    int bold = doc.style.addTextStyle(namedStyle("Bold", true));
    doc.items.addParagraph(QStringLiteral("It's a ca"), 0, 0);
    // U+1D400 is a letter outside the basic plane, stored as two UTF-16 units. The word must run
    // across the style change and keep both units together.
    doc.items.addText(QStringLiteral("t\U0001D400s"), bold);  // a word partly in bold
    int brk = doc.items.addText(QStringLiteral("next line 42"), 0);
    // A forced line break stays inside the paragraph but gives a line end in the plain text, just
    // as a new paragraph does.
    doc.items[brk].newLine = true;
    doc.items.append(RichItem::makePicture(samplePng(2, 2)), false);
    doc.items.addText(QStringLiteral("after"), 0);
    RichItem table = RichItem::makeTable(1, 2);
    table.table->cell(0, 0).items[0].text = QStringLiteral("cell \U0001F600one");
    table.table->cell(0, 1).items[0].text = QStringLiteral("two");
    doc.items.append(std::move(table), true, 0);
    doc.items.addParagraph(QStringLiteral("end."), 0, 0);

    // The picture between "42" and "after" comes out as a space, which also keeps the two words
    // apart.
    EXPECT_EQ(plainText(doc), QStringLiteral("It's a cat\U0001D400s\r\nnext line 42 after\r\ncell \U0001F600one\r\ntwo\r\nend."));
    QStringList words;
    std::vector<int> items;
    enumerateWords(doc.items, [&](const DocumentWord& word) {
        words << word.text;
        items.push_back(word.item);
    });
    // The emoji is not a letter, so it is left out and "one" stands alone, whereas U+1D400 stays
    // within its word. The apostrophe is kept inside "It's" and the full stop after "end" is
    // dropped.
    EXPECT_EQ(words, (QStringList{"It's", "a", "cat\U0001D400s", "next", "line", "42", "after", "cell", "one", "two", "end"}));
    EXPECT_EQ(items[2], 0);  // starts in the first item
    // "after" is item 4: two texts, the text after the line break and the picture come before it.
    EXPECT_EQ(items[6], 4);

    // The range of the first paragraph only.
    DocumentRange range{0, 4, 1, 1};
    // The range runs from offset 4 of item 0 to offset 1 of item 1. That skips "It's", takes " a
    // ca" and adds the "t" from the bold item, ending before the two-unit letter.
    EXPECT_EQ(plainText(doc, range), QStringLiteral(" a cat"));
}

TEST(RichDocumentText, EightBitAndWrappedText)
{
    RichItem item = RichItem::makeText(QStringLiteral("caf\u00E9 \u20AC \u0141 \u4E2D \U0001F600!"), 0);
    // The bytes are those of Windows-1252, where the euro sign is 0x80. A character without a
    // place there becomes one question mark, and the emoji gives one as well although it takes two
    // UTF-16 units.
    EXPECT_EQ(item.text8Bit(), QByteArray("caf\xE9 \x80 ? ? ?!"));

    RichItems items;
    items.addParagraph(QStringLiteral("one two three four"), 0, 0);
    items.append(RichItem::makeLine(clNone, 1, LineStyle::Plain), true, 0);
    items.addParagraph(QStringLiteral("\u0141\u00F3d\u017A"), 0, 0);
    // With 9 columns "one two" fits, but adding "three" would make 13, and "three four" would make
    // 10. The line item is drawn as dashes across the full width.
    EXPECT_EQ(wrappedText(items, 9), QStringLiteral("one two\r\nthree\r\nfour\r\n---------\r\n\u0141\u00F3d\u017A"));
    // A word longer than the width gets a line of its own and is not cut. The "d" is written as
    // \x64 because a plain d after \xF3 would be read as another digit of the escape.
    EXPECT_EQ(wrappedText8Bit(items, 1), QByteArray("one\r\ntwo\r\nthree\r\nfour\r\n-\r\n?\xF3\x64?"));
}

TEST(RichDocumentObjects, PlaceholderControlAndUndecodablePictureSurviveCopy)
{
    // Registering comes first, so that the sample class can get a live object. The other class
    // name is not registered and leaves a placeholder.
    registerSampleControls();
    RichDocument doc;
    // The length is passed because the value starts with a zero byte, at which a plain string
    // constructor would stop. The bytes of a placeholder must survive the copy unchanged.
    const ControlProperties foreign = {{QStringLiteral("Blob"), QByteArray("\x00\xFF\x10", 3)}};
    doc.items.append(RichItem::makeControl(QStringLiteral("NoSuchClass"), QStringLiteral("x"), 10, 20, foreign), true, 0);
    doc.items.append(RichItem::makeControl(QLatin1String(kSampleControlClass), QStringLiteral("g"), 5, 5,
                                           {{QStringLiteral("Caption"), QByteArray("hi")}}),
                     false);
    doc.items.append(RichItem::makePicture(samplePcx()), false);
    RichDocument copy = doc.copyRange(doc.wholeRange());
    ASSERT_EQ(copy.items.count(), 3);
    EXPECT_TRUE(copy.items[0].control.isPlaceholder());
    EXPECT_EQ(copy.items[0].control.properties(), foreign);
    EXPECT_EQ(copy.items[0].control.className, QStringLiteral("NoSuchClass"));
    EXPECT_FALSE(copy.items[1].control.isPlaceholder());
    // Sharing the live object would let a change in one document show in the other, so the copy
    // must make its own and fill it with the same properties.
    EXPECT_NE(copy.items[1].control.live, doc.items[1].control.live);  // a live object of its own
    EXPECT_EQ(copy.items[1].control.properties()[0].second, QByteArray("hi"));
    EXPECT_EQ(copy.items[2].picture, samplePcx());
    // A picture that cannot be decoded still travels as its raw bytes. Decoding gives a null
    // image, and the data itself is left as it was.
    EXPECT_TRUE(decodePicture(copy.items[2].picture).isNull());
    EXPECT_EQ(dumpDocument(copy), dumpDocument(doc));
}

TEST(RichDocumentObjects, HugeStatedPictureIsNotDecoded)
{
    // A PNG whose header states 100,000 x 100,000 pixels.
    auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out;
        quint32 length = static_cast<quint32>(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((length >> shift) & 0xFF));
        QByteArray body = QByteArray(type) + data;
        out += body;
        quint32 crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size()));
        for (int shift = 24; shift >= 0; shift -= 8)
            out.append(static_cast<char>((crc >> shift) & 0xFF));
        return out;
    };
    // The bytes 00 01 86 A0 are 65536 + 34464 = 100,000, once for the width and once for the
    // height. The size 13 must be given, since the first byte is already zero.
    QByteArray ihdr("\x00\x01\x86\xA0\x00\x01\x86\xA0\x08\x02\x00\x00\x00", 13);
    Picture huge{QStringLiteral("png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IEND", {})};
    // Refusal shows as an invalid size from the header reader and as a null image from the
    // decoder, so callers can test for either.
    EXPECT_FALSE(pictureNaturalSize(huge).isValid());
    EXPECT_TRUE(decodePicture(huge).isNull());
    // The same header at a sane size is read, so the cap is what refused it.
    Picture fine = samplePng(3, 2);
    EXPECT_EQ(pictureNaturalSize(fine), QSize(3, 2));
    EXPECT_EQ(decodePicture(fine).size(), QSize(3, 2));
    EXPECT_EQ(decodePicture(sampleJpeg()).size(), QSize(8, 8));
    EXPECT_EQ(decodePicture(sampleGif()).size(), QSize(2, 2));
    EXPECT_EQ(sniffPictureFormat(fine.data), QStringLiteral("png"));
}

TEST(RichDocumentStructure, TablesCheckpointsAndRanges)
{
    std::optional<RichDocument> all = makeSample(QStringLiteral("all"));
    ASSERT_TRUE(all);
    ItemLocation start = all->findCheckpoint(QStringLiteral("start"));
    ASSERT_TRUE(start);
    // A location is an item list plus an index into it. At the top level the list is that of the
    // document itself, while for the next checkpoint it is the list of the cell, so the index
    // alone is not enough.
    EXPECT_EQ(start.level, &all->items);
    ItemLocation inCell = all->findCheckpoint(QStringLiteral("in-cell"));
    ASSERT_TRUE(inCell);
    EXPECT_EQ((*inCell.level)[inCell.index].text, QStringLiteral("Second paragraph \U0001D11E"));
    EXPECT_FALSE(all->findCheckpoint(QStringLiteral("missing")));

    RichTable table(2, 2);
    table.addRows(1);
    table.addColumns(2);
    EXPECT_EQ(table.rows(), 3);
    EXPECT_EQ(table.cols(), 4);
    // The merge covers rows 0 to 1 and columns 0 to 1, so cell 1,1 is marked as covered and
    // remains in the grid.
    EXPECT_TRUE(table.mergeCells(0, 0, 2, 2));
    EXPECT_TRUE(table.cell(1, 1).covered);
    EXPECT_FALSE(table.mergeCells(1, 1, 1, 2));  // crosses the span
    // Column 3 is the last of four, so a span of two would need a fifth column.
    EXPECT_FALSE(table.mergeCells(2, 3, 1, 2));  // leaves the table
    // Adding this span to the start row would exceed the range of int. It must be refused like any
    // other span that is too large, not wrap round to a negative end that passes the check.
    EXPECT_FALSE(table.mergeCells(1, 0, 0x7FFFFFFF, 1));  // no overflow
    table.changed();
    // Adding rows and columns and merging cells do not count by themselves; only the explicit call
    // to changed does.
    EXPECT_EQ(table.changeCount(), 1);

    RichDocument doc;
    doc.items.addParagraph(QStringLiteral("Hello world"), 0, 0);
    doc.items.addParagraph(QStringLiteral("Second"), 0, 0);
    // From offset 6 of the first item to offset 3 of the second: both end items are cut, and the
    // items of the source document stay whole.
    RichDocument part = doc.copyRange({0, 6, 1, 3});
    ASSERT_EQ(part.items.count(), 2);
    EXPECT_EQ(part.items[0].text, QStringLiteral("world"));
    EXPECT_EQ(part.items[1].text, QStringLiteral("Sec"));
}

TEST(RichDocumentQt, BuildsTextDocumentOfEverySample)
{
    std::optional<RichDocument> all = makeSample(QStringLiteral("all"));
    ASSERT_TRUE(all);
    std::unique_ptr<QTextDocument> text = buildTextDocument(*all);
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Inner B")));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("After a page break.")));
}

TEST(RichDocumentQt, UndrawablePicturesShowTheSheetPictureAndBulletsAskTheOwner)
{
    RichDocument doc;
    // The size 9 by 7 differs from that of the bullet image, so the sizes collected below tell
    // which picture was used where.
    doc.style.invalidPicture = samplePng(9, 7);
    doc.items.append(RichItem::makePicture(samplePcx()), true, 0);
    doc.items.append(RichItem::makeBullet(QStringLiteral("flags"), 2), false);
    QStringList asked;
    // Bullets hold only a list name and an index, so the builder asks this callback for the image.
    // The recorded requests check that it is called once, with the values of the bullet.
    std::unique_ptr<QTextDocument> text = buildTextDocument(doc, [&](const QString& list, int index) {
        asked << QStringLiteral("%1:%2").arg(list).arg(index);
        return QImage(5, 5, QImage::Format_ARGB32);
    });
    EXPECT_EQ(asked, QStringList{QStringLiteral("flags:2")});
    std::vector<QSize> sizes;
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                // Qt keeps an inline image as a fragment with an image format, so walking the
                // blocks and their fragments finds the images in document order.
                QTextImageFormat format = it.fragment().charFormat().toImageFormat();
                sizes.emplace_back(static_cast<int>(format.width()), static_cast<int>(format.height()));
            }
    EXPECT_EQ(sizes, (std::vector<QSize>{QSize(9, 7), QSize(5, 5)}));
}

TEST(RichDocumentQt, PagesSampleFillsAboutAHundredA4Pages)
{
    std::optional<RichDocument> pages = makeSample(QStringLiteral("pages"));
    ASSERT_TRUE(pages);
    std::unique_ptr<QTextDocument> text = buildTextDocument(*pages);
    // A4 at 96 pixels to the inch, less 20 mm margins on each side.
    const int margin = pages->fields.leftMargin;
    // 20 mm at 96 pixels to the inch is 20 / 25.4 * 96 = 75.6, rounded to 76.
    EXPECT_EQ(margin, 76);
    text->setPageSize(QSizeF(794 - 2 * margin, 1123 - 2 * margin));
    // The text area is 642 by 971 pixels. The limits are wide because line breaks, and with them
    // the page count, depend on the fonts installed.
    EXPECT_GE(text->pageCount(), 80);
    EXPECT_LE(text->pageCount(), 125);
}

TEST(RichDocumentProbe, SampleAllDumpListsEveryItemKind)
{
    QProcess probe;
    // The probe is run as a separate program, so it has to be built into the tests directory
    // before this test can pass.
    probe.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"), {"sample", "all", "--dump"});
    ASSERT_TRUE(probe.waitForFinished(30000));
    ASSERT_EQ(probe.exitCode(), 0);
    QString dump = QString::fromUtf8(probe.readAllStandardOutput());
    for (const char* kind : {"text", "line", "picture", "hot-picture", "bullet", "hotspot", "control", "table", "list-marker"})
        EXPECT_TRUE(dump.contains(QLatin1Char('\n') + QLatin1String(kind) + QLatin1Char(' '))) << kind;
    EXPECT_TRUE(dump.contains(QLatin1String("\n  cell 0,0 ")));
    EXPECT_TRUE(dump.contains(QLatin1String("placeholder")));
    EXPECT_TRUE(dump.contains(QLatin1String("\\u{1F600}")));

    QProcess bad;
    bad.start(QStringLiteral(ZT_BINARY_DIR "/tests/richdoc_probe"), {"sample", "nothing"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    // An unknown sample name must be reported through the exit code, so that scripts calling the
    // probe can notice it.
    EXPECT_NE(bad.exitCode(), 0);
}

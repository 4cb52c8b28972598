// The HTML importer: the conversion's edge cases on the document dump, the
// tag pass, the bounds, and that nothing a page names is ever read.
#include "platform/richtext/htmlimport/html_import.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// Log of the sources handed to answerRed, shared by the whole test binary. answerRed only appends,
// so a test that compares the log has to clear it before importing, or it sees sources from
// earlier tests.
QStringList requested;

// Answers every source with a small red picture and logs it.
void answerRed(const QString& source, Picture& graphic, int& width, int& height)
{
    requested.append(source);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    graphic = Picture{QStringLiteral("png"), bytes};
    // A size given by the page arrives nonzero and is kept; only a missing side falls back to the
    // real 4x3 of the image. An img with width 20 and height 10 therefore stays 20x10 even though
    // the PNG behind it is smaller.
    if (width == 0)
        width = 4;
    if (height == 0)
        height = 3;
}

// Runs the path most tests share: load the page into a viewer, attach the image handler, import
// into a fresh document. The handler must be set before Import. Load failure is reported with
// EXPECT_TRUE because gtest's ASSERT macros need a void function, so the import still goes on
// after such a failure.
RichDocument importPage(const QString& html, const HtmlImageRequest& request = answerRed)
{
    HtmlViewer viewer;
    // FontsFollowTheRuns relies on these two defaults: it expects Verdana and size 8 on runs whose
    // markup names no face or no size.
    viewer.DefaultFontName = QStringLiteral("Verdana");
    viewer.DefaultFontSize = 8;
    EXPECT_TRUE(viewer.LoadFromString(html));
    TvyrImportHTMLViewer importer;
    importer.OnImageRequest = request;
    RichDocument document;
    importer.Import(viewer, document);
    return document;
}

// The dump's lines that start (after the indent) with prefix.
QStringList dumpLines(const RichDocument& document, const QString& prefix)
{
    // Lines come back in dump order and without indent, so callers can index them. A trailing
    // blank in the prefix matters: "text " picks the runs and leaves out "text-style" lines, which
    // would otherwise be counted too.
    QStringList out;
    for (const QString& line : dumpDocument(document).split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(prefix))
            out.append(line.trimmed());
    return out;
}

// The value of key=VALUE on a dump line ("" when absent).
QString field(const QString& line, const QString& key)
{
    // The key must stand at the line start or after a blank, so it does not match the tail of a
    // longer key. A quoted value runs to its closing quote, stepping over backslash pairs, and is
    // returned with its quotes; that is why expected values look like "\"bold\"". An unquoted
    // value ends at the next white space.
    const QRegularExpression pattern(QStringLiteral("(?:^| )%1=(\"(?:[^\"\\\\]|\\\\.)*\"|\\S+)").arg(QRegularExpression::escape(key)));
    const QRegularExpressionMatch match = pattern.match(line);
    return match.hasMatch() ? match.captured(1) : QString();
}

// The dump line of a paragraph style by number.
QString paraStyleLine(const RichDocument& document, int number)
{
    // The blank after the number keeps style 1 from matching the line of style 10. An unknown
    // number gives an empty string, on which field then finds nothing, so the caller's comparison
    // fails.
    for (const QString& line : dumpLines(document, QStringLiteral("para-style ")))
        if (line.startsWith(QStringLiteral("para-style %1 ").arg(number)))
            return line;
    return QString();
}

// One page and the rule its document must show. The check is a lambda, so an ASSERT inside it
// leaves only the lambda, not the test body; the body therefore calls it last.
struct EdgeCase {
    const char* name;
    QString html;
    std::function<void(const RichDocument&)> check;
};

class HtmlImportEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(HtmlImportEdges, DumpShowsTheRule)
{
    // Must come before the import: the picture case compares the whole log, not just its last
    // entry.
    requested.clear();
    const RichDocument document = importPage(GetParam().html);
    // Attaches the full dump to any failure reported below, including those raised inside the
    // check.
    SCOPED_TRACE(dumpDocument(document).toStdString());
    GetParam().check(document);
}

// Each entry is its own test, named by its first member. Checks read the dump text, so a change to
// the dump's wording breaks them as surely as a change to the importer. In the form control case
// the password "abc" shows as three stars, the select shows only its selected option, and the
// hidden input leaves no text.
const EdgeCase kEdgeCases[] = {
    {"BlackPageKeepsTheWindowColour", QStringLiteral("<body bgcolor=\"#000000\"><p>x</p></body>"),
     [](const RichDocument& d) {
         // value(0) gives an empty string when there is no such line, so a missing line shows up
         // as a failed comparison instead of an index out of range. Black is expected not to reach
         // the document; the green of the next case is.
         const QString line = dumpLines(d, QStringLiteral("document")).value(0);
         EXPECT_EQ(field(line, QStringLiteral("back")), QStringLiteral("sys:5")) << line.toStdString();
     }},
    {"GreenPageIsTaken", QStringLiteral("<body bgcolor=\"#00ff00\"><p>x</p></body>"),
     [](const RichDocument& d) {
         EXPECT_EQ(field(dumpLines(d, QStringLiteral("document")).value(0), QStringLiteral("back")), QStringLiteral("#00FF00"));
     }},
    {"RaggedRowsArePadded",
     QStringLiteral("<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td><td>e</td></tr><tr><td>f</td></tr></table>"),
     [](const RichDocument& d) {
         const QStringList tables = dumpLines(d, QStringLiteral("table"));
         // The rows have 2, 3 and 1 cells. The longest sets the column count, so the grid is 3 by
         // 3 and the dump shows 9 cells: 6 from the page and 3 empty ones as padding, which add no
         // text.
         ASSERT_EQ(tables.size(), 1);
         EXPECT_EQ(field(tables[0], QStringLiteral("rows")), QStringLiteral("3"));
         EXPECT_EQ(field(tables[0], QStringLiteral("cols")), QStringLiteral("3"));
         EXPECT_EQ(dumpLines(d, QStringLiteral("cell ")).size(), 9);
         EXPECT_EQ(plainText(d).simplified(), QStringLiteral("a b c d e f"));
     }},
    {"BoldWordGivesThreeRunsTwoStyles", QStringLiteral("<p>plain <b>bold</b> text</p>"),
     [](const RichDocument& d) {
         const QStringList texts = dumpLines(d, QStringLiteral("text "));
         // The three runs are "plain ", "bold" and " text". Only the first opens a paragraph; the
         // others continue it.
         ASSERT_EQ(texts.size(), 3);
         EXPECT_TRUE(texts[0].contains(QStringLiteral("new-paragraph")));
         EXPECT_FALSE(texts[1].contains(QStringLiteral("new-paragraph")));
         EXPECT_FALSE(texts[2].contains(QStringLiteral("new-paragraph")));
         // The run after the bold word must go back to the first run's style number instead of
         // getting an equal copy, which is why the set below holds 2 styles for 3 runs.
         EXPECT_EQ(field(texts[0], QStringLiteral("style")), field(texts[2], QStringLiteral("style")));
         EXPECT_NE(field(texts[0], QStringLiteral("style")), field(texts[1], QStringLiteral("style")));
         EXPECT_EQ(field(texts[1], QStringLiteral("text")), QStringLiteral("\"bold\""));
         QSet<QString> styles;
         for (const QString& line : texts)
             styles.insert(field(line, QStringLiteral("style")));
         EXPECT_EQ(styles.size(), 2);
         // The blank after the style number makes this an exact match, so style 1 does not also
         // bring in style 10 and spoil the size check.
         const QStringList boldStyle = dumpLines(d, QStringLiteral("text-style ") + field(texts[1], QStringLiteral("style")) + QLatin1Char(' '));
         ASSERT_EQ(boldStyle.size(), 1);
         EXPECT_TRUE(boldStyle[0].contains(QStringLiteral(" bold")));
     }},
    {"OneBlankLinkAddsNothing", QStringLiteral("<p>a<a href=\"http://x/\"><span style=\"white-space:pre\"> </span></a>b</p>"),
     [](const RichDocument& d) {
         // white-space:pre keeps the lone blank from being collapsed by the HTML parser, so it is
         // the importer that has to drop it. Neither a tagged run nor the blank itself may remain
         // between a and b.
         for (const QString& line : dumpLines(d, QStringLiteral("text ")))
             EXPECT_FALSE(line.contains(QStringLiteral("tag="))) << line.toStdString();
         EXPECT_EQ(plainText(d), QStringLiteral("ab"));
     }},
    {"LinkKeepsItsTargetAsTag", QStringLiteral("<p>see <a href=\"http://example.org/\">here</a></p>"),
     [](const RichDocument& d) {
         const QStringList texts = dumpLines(d, QStringLiteral("text "));
         // The link splits the sentence into two runs, "see " and "here"; the target travels as
         // the second run's tag and the look comes from its text style.
         ASSERT_EQ(texts.size(), 2);
         EXPECT_EQ(field(texts[1], QStringLiteral("tag")), QStringLiteral("\"http://example.org/\""));
         const QString style = dumpLines(d, QStringLiteral("text-style ") + field(texts[1], QStringLiteral("style")) + QLatin1Char(' ')).value(0);
         EXPECT_TRUE(style.contains(QStringLiteral("hyperlink"))) << style.toStdString();
     }},
    {"TwoSectionsLoseTheInnerSpacing", QStringLiteral("<p style=\"margin-top:10px;margin-bottom:12px\">one<br>two</p>"),
     [](const RichDocument& d) {
         const QStringList texts = dumpLines(d, QStringLiteral("text "));
         // The br makes two paragraphs out of one block, each with its own paragraph style. The 10
         // above stays with the first and the 12 below with the second; the sides facing the break
         // are 0, so the break opens no gap.
         ASSERT_EQ(texts.size(), 2);
         const QString first = paraStyleLine(d, field(texts[0], QStringLiteral("para")).toInt());
         const QString second = paraStyleLine(d, field(texts[1], QStringLiteral("para")).toInt());
         EXPECT_EQ(field(first, QStringLiteral("before")), QStringLiteral("10")) << first.toStdString();
         EXPECT_EQ(field(first, QStringLiteral("after")), QStringLiteral("0")) << first.toStdString();
         EXPECT_EQ(field(second, QStringLiteral("before")), QStringLiteral("0")) << second.toStdString();
         EXPECT_EQ(field(second, QStringLiteral("after")), QStringLiteral("12")) << second.toStdString();
     }},
    {"SpanningCellIsMerged",
     QStringLiteral("<table><tr><td rowspan=2 colspan=2>big</td><td>c</td></tr><tr><td>f</td></tr><tr><td>g</td><td>h</td><td>i</td></tr></table>"),
     [](const RichDocument& d) {
         // Covered cells give no line of their own.
         const QStringList cells = dumpLines(d, QStringLiteral("cell "));
         // The grid is 3 by 3. The 2x2 span takes four places but gives one line, so 9 - 3 = 6
         // lines remain. Cell f is the first in its row's markup yet lands at 1,2, because columns
         // 0 and 1 are taken by the span from above.
         ASSERT_EQ(cells.size(), 6);
         EXPECT_TRUE(cells[0].startsWith(QStringLiteral("cell 0,0 span=2x2"))) << cells[0].toStdString();
         EXPECT_TRUE(cells[1].startsWith(QStringLiteral("cell 0,2 span=1x1"))) << cells[1].toStdString();
         EXPECT_TRUE(cells[2].startsWith(QStringLiteral("cell 1,2 span=1x1"))) << cells[2].toStdString();
         EXPECT_EQ(plainText(d).simplified(), QStringLiteral("big c f g h i"));
     }},
    {"HalfWidthTableGetsMinus50", QStringLiteral("<table width=\"50%\"><tr><td>x</td></tr></table>"),
     [](const RichDocument& d) {
         // Percentages are stored as negative numbers and pixels as positive ones, so 50% becomes
         // -50. The full width of the next case is the exception: it gives 0, not -100.
         EXPECT_EQ(field(dumpLines(d, QStringLiteral("table")).value(0), QStringLiteral("width")), QStringLiteral("-50"));
     }},
    {"FullWidthTableIsAutomatic", QStringLiteral("<table width=\"100%\"><tr><td>x</td></tr></table>"),
     [](const RichDocument& d) {
         EXPECT_EQ(field(dumpLines(d, QStringLiteral("table")).value(0), QStringLiteral("width")), QStringLiteral("0"));
     }},
    {"PictureComesFromTheRequest", QStringLiteral("<p>a<img src=\"cid:part1\" width=\"20\" height=\"10\" align=\"middle\">b</p>"),
     [](const RichDocument& d) {
         const QStringList pictures = dumpLines(d, QStringLiteral("picture "));
         ASSERT_EQ(pictures.size(), 1);
         EXPECT_EQ(field(pictures[0], QStringLiteral("name")), QStringLiteral("\"cid:part1\""));
         // The page's own size wins over the 4x3 of the image that answerRed supplies.
         EXPECT_EQ(field(pictures[0], QStringLiteral("size")), QStringLiteral("20x10"));
         EXPECT_EQ(field(pictures[0], QStringLiteral("valign")), QStringLiteral("middle"));
         // Comparing the whole list also proves that the source was asked for exactly once and
         // passed on unchanged, cid: scheme included.
         EXPECT_EQ(requested, QStringList{QStringLiteral("cid:part1")});
         EXPECT_EQ(dumpLines(d, QStringLiteral("text ")).size(), 2);
     }},
    {"FormControlsBecomeBracketedText",
     QStringLiteral("<p><input type=text value=\"Name\"> <input type=password value=\"abc\"> <input type=checkbox checked>"
                    " <select><option>one<option selected>two</select> <textarea>note</textarea> <button>Go</button>"
                    "<input type=hidden value=secret></p>"),
     [](const RichDocument& d) { EXPECT_EQ(plainText(d), QStringLiteral("[Name] [***] [X] [two] [note] [Go]")); }},
    {"RulesKeepTheirLook", QStringLiteral("<hr><hr noshade size=1 color=\"#ff0000\"><hr noshade size=5>"),
     [](const RichDocument& d) {
         const QStringList lines = dumpLines(d, QStringLiteral("line "));
         // Shading and thickness together choose the kind: a shaded rule is 3d, an unshaded one of
         // size 1 is plain, and an unshaded one of size 5 becomes a rectangle that keeps 5 as its
         // width.
         ASSERT_EQ(lines.size(), 3);
         EXPECT_EQ(field(lines[0], QStringLiteral("kind")), QStringLiteral("3d")) << lines[0].toStdString();
         EXPECT_EQ(field(lines[1], QStringLiteral("kind")), QStringLiteral("plain")) << lines[1].toStdString();
         EXPECT_EQ(field(lines[1], QStringLiteral("color")), QStringLiteral("#FF0000"));
         EXPECT_EQ(field(lines[2], QStringLiteral("kind")), QStringLiteral("rectangle"));
         EXPECT_EQ(field(lines[2], QStringLiteral("width")), QStringLiteral("5"));
     }},
    {"SubAndSuperscriptShift", QStringLiteral("<p>H<sub>2</sub>O x<sup>2</sup></p>"),
     [](const RichDocument& d) {
         const QStringList styles = dumpLines(d, QStringLiteral("text-style "));
         // The filter matches substrings, but "shift=20" does not occur inside "shift=-20", so the
         // two counts stay apart. One style each means that the surrounding text has no shift of
         // its own.
         EXPECT_EQ(styles.filter(QStringLiteral("shift=-20")).size(), 1);
         EXPECT_EQ(styles.filter(QStringLiteral("shift=20")).size(), 1);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlImportEdges, ::testing::ValuesIn(kEdgeCases),
                         [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// One list type and what its markers must show. The expected text and font carry their own quotes
// because field returns quoted values that way. A null font is not compared.
struct ListCase {
    const char* name;
    const char* tag;
    const char* kind;
    const char* text;  // the marker text the dump shows; nullptr: not checked
    const char* font;
    int start;
};

class HtmlImportLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(HtmlImportLists, EachTypeGetsItsMarkerAndStart)
{
    const ListCase& c = GetParam();
    // The tag in the case is only the opening ol or ul. Both closing tags are appended so that one
    // tail fits either; the parser ignores the one that matches no open list.
    const RichDocument document = importPage(QString::fromLatin1(c.tag) + QStringLiteral("<li>one</li><li>two</li></ol></ul>"));
    SCOPED_TRACE(dumpDocument(document).toStdString());
    const QStringList markers = dumpLines(document, QStringLiteral("list-marker "));
    ASSERT_EQ(markers.size(), 2);
    for (const QString& marker : markers) {
        // Every marker carries the start of the list, not its own number: with start=4 both items
        // show 4. The shared list number is what makes the second item count on from the first.
        EXPECT_EQ(field(marker, QStringLiteral("start")), QString::number(c.start));
        EXPECT_EQ(field(marker, QStringLiteral("list")), field(markers[0], QStringLiteral("list")));
        EXPECT_TRUE(marker.contains(QStringLiteral("new-paragraph")));
    }
    const QStringList levels = dumpLines(document, QStringLiteral("level "));
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(field(levels[0], QStringLiteral("kind")), QString::fromLatin1(c.kind)) << levels[0].toStdString();
    if (c.text) {
        EXPECT_EQ(field(levels[0], QStringLiteral("text")), QString::fromUtf8(c.text)) << levels[0].toStdString();
    }
    if (c.font) {
        EXPECT_EQ(field(levels[0], QStringLiteral("font")), QString::fromLatin1(c.font)) << levels[0].toStdString();
    }
    EXPECT_EQ(field(levels[0], QStringLiteral("start")), QString::number(c.start));
    const QStringList texts = dumpLines(document, QStringLiteral("text "));
    ASSERT_EQ(texts.size(), 2);
    // The marker has already opened the paragraph, so the item's text must continue it; otherwise
    // the text would fall onto a line below its marker.
    EXPECT_FALSE(texts[0].contains(QStringLiteral("new-paragraph")));
}

// Types without a start attribute expect 1. The bullet texts are written as the dump escapes them,
// so the source holds a backslash sequence and not the character itself.
const ListCase kListCases[] = {
    {"Disc", "<ul type=disc>", "bullet", "\"\\u{00B7}\"", "\"Symbol\"", 1},
    {"Circle", "<ul type=circle>", "bullet", "\"o\"", "\"Courier New\"", 1},
    {"Square", "<ul type=square>", "bullet", "\"\\u{00A7}\"", "\"Symbol\"", 1},
    {"Decimal", "<ol start=4>", "decimal", "\"%0:s.\"", "\"Arial\"", 4},
    {"LowerAlpha", "<ol type=a start=2>", "lower-alpha", nullptr, nullptr, 2},
    {"UpperAlpha", "<ol type=A>", "upper-alpha", nullptr, nullptr, 1},
    {"LowerRoman", "<ol type=i start=9>", "lower-roman", nullptr, nullptr, 9},
    {"UpperRoman", "<ol type=I start=3>", "upper-roman", nullptr, nullptr, 3},
};

INSTANTIATE_TEST_SUITE_P(Types, HtmlImportLists, ::testing::ValuesIn(kListCases),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// No OnImageRequest is set here, which differs from a handler that leaves the picture empty:
// without a handler the document's invalidPicture is inserted, while an unanswered request drops
// the picture.
TEST(HtmlImport, WithoutAHandlerEveryPictureIsTheInvalidPicture)
{
    HtmlViewer viewer;
    ASSERT_TRUE(viewer.LoadFromString(QStringLiteral("<p><img src=\"a.png\"></p>")));
    TvyrImportHTMLViewer importer;
    RichDocument document;
    QImage invalid(7, 5, QImage::Format_RGB32);
    invalid.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    invalid.save(&buffer, "PNG");
    // Has to be set before Import, which takes the picture from the target document's style. Its
    // 7x5 differs from answerRed's 4x3, so the size check below shows which image was used.
    document.style.invalidPicture = Picture{QStringLiteral("png"), bytes};
    importer.Import(viewer, document);
    const QStringList pictures = dumpLines(document, QStringLiteral("picture "));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(field(pictures[0], QStringLiteral("size")), QStringLiteral("7x5"));
    EXPECT_EQ(document.items[0].picture, document.style.invalidPicture);
}

TEST(HtmlImport, TheBodysBackgroundPictureComesFromTheRequestTiled)
{
    requested.clear();
    const RichDocument document = importPage(QStringLiteral("<body background=\"paper.png\"><p>x</p></body>"));
    EXPECT_EQ(requested, QStringList{QStringLiteral("paper.png")});
    // The background goes through the same request as an img, but ends up in the document's fields
    // and not as an item.
    EXPECT_EQ(document.fields.backStyle, BackgroundStyle::Tiled);
    EXPECT_FALSE(document.fields.backPicture.isEmpty());
}

TEST(HtmlImport, AnUnansweredRequestLeavesThePictureOut)
{
    // The handler returns without touching its arguments, so the picture stays empty. The texts on
    // both sides must still join without a gap.
    const RichDocument document =
        importPage(QStringLiteral("<p>a<img src=\"http://example.org/x.png\">b</p>"), [](const QString&, Picture&, int&, int&) {});
    EXPECT_TRUE(dumpLines(document, QStringLiteral("picture ")).isEmpty());
    EXPECT_EQ(plainText(document), QStringLiteral("ab"));
}

TEST(HtmlImport, StylesAreReusedAcrossImports)
{
    // The document lives outside the loop while viewer and importer are new each round, so the
    // second import can find the first one's styles only in the document. Without reuse the second
    // round would add to both counts.
    RichDocument document;
    for (int round = 0; round < 2; ++round) {
        HtmlViewer viewer;
        ASSERT_TRUE(viewer.LoadFromString(QStringLiteral("<p>a <b>b</b> <i>c</i></p><ul><li>x</li></ul>")));
        TvyrImportHTMLViewer importer;
        importer.Import(viewer, document);
    }
    EXPECT_EQ(document.style.textStyles.size(), 4u);  // the default, plain, bold, italic
    EXPECT_EQ(document.style.listStyles.size(), 1u);
}

TEST(HtmlImport, CentredParagraphHasNoSideIndents)
{
    // The 40 px margin sits on the div and so applies to both paragraphs. The left-aligned one
    // shows that it is really carried down; the centred one must drop it.
    const RichDocument document = importPage(QStringLiteral("<div style=\"margin-left:40px\"><p align=center>c</p><p>l</p></div>"));
    ASSERT_EQ(document.items.count(), 2);
    const ParaStyle& centred = document.style.paraStyle(document.items[0].paraNo);
    const ParaStyle& left = document.style.paraStyle(document.items[1].paraNo);
    EXPECT_EQ(centred.alignment, ParaAlignment::Center);
    EXPECT_EQ(centred.leftIndent, 0);
    EXPECT_EQ(left.leftIndent, 40);
}

TEST(HtmlImport, BlockBackgroundWhiteMeansNone)
{
    const RichDocument document =
        importPage(QStringLiteral("<p style=\"background-color:#ffffff\">w</p><p style=\"background-color:#ffff00\">y</p>"));
    ASSERT_EQ(document.items.count(), 2);
    // White is treated as no background at all. The yellow paragraph checks that other colours
    // still come through.
    EXPECT_EQ(document.style.paraStyle(document.items[0].paraNo).backColor, clNone);
    EXPECT_EQ(document.style.paraStyle(document.items[1].paraNo).backColor, RGBColor(255, 255, 0));
}

TEST(HtmlImport, FontsFollowTheRuns)
{
    const RichDocument document = importPage(QStringLiteral(
        "<p><font face=\"Georgia\" color=\"#336699\">g</font><span style=\"font-size:16px\">p</span><tt>t</tt>"
        "<span style=\"font-size:14pt;background-color:#00ff00\">b</span><u>u</u><s>s</s></p>"));
    // One item per run, in page order; the indexes below depend on adjacent runs with different
    // looks not being merged.
    ASSERT_EQ(document.items.count(), 6);
    const auto styleOf = [&](int item) { return document.style.textStyle(document.items[item].styleNo); };
    EXPECT_EQ(styleOf(0).fontName, QStringLiteral("Georgia"));
    EXPECT_EQ(styleOf(0).color, RGBColor(0x33, 0x66, 0x99));
    EXPECT_EQ(styleOf(0).size, 8);
    // CSS pixels are converted to points at 96 per inch: 16 * 72 / 96 = 12. The 14pt run below
    // needs no conversion and stays 14.
    EXPECT_EQ(styleOf(1).size, 12);
    EXPECT_EQ(styleOf(1).fontName, QStringLiteral("Verdana"));
    EXPECT_EQ(styleOf(2).fontName, QStringLiteral("Courier New"));
    EXPECT_EQ(styleOf(3).size, 14);
    EXPECT_EQ(styleOf(3).backColor, RGBColor(0, 255, 0));
    EXPECT_TRUE(styleOf(4).underline);
    EXPECT_TRUE(styleOf(5).strikeOut);
}

TEST(HtmlImport, CellsKeepColourAlignmentAndWidth)
{
    const RichDocument document = importPage(QStringLiteral(
        "<table border=2 cellspacing=3 cellpadding=4 bgcolor=\"#ffff00\"><tr><td bgcolor=\"#0000ff\" valign=top width=\"30%\">a</td>"
        "<td valign=bottom width=80>b</td></tr></table>"));
    ASSERT_EQ(document.items.count(), 1);
    // Both checks must stop the test on failure, because the next line dereferences the table
    // pointer.
    ASSERT_EQ(document.items[0].kind, ItemKind::Table);
    const RichTable& table = *document.items[0].table;
    EXPECT_EQ(table.color, RGBColor(255, 255, 0));
    EXPECT_EQ(table.borderWidth, 2);
    EXPECT_EQ(table.cellHSpacing, 3);
    EXPECT_EQ(table.cellPadding, 4);
    // The cell's own colour overrides nothing in the table: the table keeps yellow and this cell
    // has blue.
    EXPECT_EQ(table.cell(0, 0).color, RGBColor(0, 0, 255));
    EXPECT_EQ(table.cell(0, 0).verticalAlign, CellVerticalAlign::Top);
    // Same sign rule as for table widths: 30% is stored as -30, the 80 px of the next cell as 80.
    EXPECT_EQ(table.cell(0, 0).bestWidth, -30);
    EXPECT_EQ(table.cell(0, 1).verticalAlign, CellVerticalAlign::Bottom);
    EXPECT_EQ(table.cell(0, 1).bestWidth, 80);
}

TEST(HtmlImport, BlankLinesBetweenBreaksAreKept)
{
    const RichDocument document = importPage(QStringLiteral("<p>one<br><br>three</p>"));
    // The first br ends the line and the second leaves an empty one, so two line ends stand
    // between the words.
    EXPECT_EQ(plainText(document), QStringLiteral("one\r\n\r\nthree"));
}

// ---- the bounds ----

TEST(HtmlImport, A40MiBPageIsRefusedWithTheMessage)
{
    QByteArray page("<html><body><p>");
    page += QByteArray(40 * 1024 * 1024, 'a');
    page += "</p></body></html>";
    RichDocument document;
    // Gives the target some content beforehand, so the last check can show that a refused import
    // leaves the document as it was.
    document.items.addParagraph(QStringLiteral("kept"), 0);
    QString error;
    EXPECT_FALSE(importHtml(page, document, HtmlImportFonts(), {}, &error));
    EXPECT_EQ(error, QStringLiteral("The HTML content is too large to import."));
    EXPECT_EQ(plainText(document), QStringLiteral("kept"));

    // The viewer is a second way in, taking a string and not bytes, and must refuse with the same
    // message. The first check spells the wording out and this one uses the constant, which ties
    // the two together.
    HtmlViewer viewer;
    EXPECT_FALSE(viewer.LoadFromString(QString(40 * 1024 * 1024, QLatin1Char('b')), &error));
    EXPECT_EQ(error, QString::fromLatin1(kHtmlTooLargeMessage));
}

// Deepest table nesting of the items.
int tableDepth(const RichItems& items)
{
    // Items without a table give 0, and each table on the way down adds 1, so a table inside a
    // table's cell gives 2. The 1 is added per cell, so a table without cells counts as 0.
    int deepest = 0;
    for (const RichItem& item : items.items())
        if (item.kind == ItemKind::Table)
            for (int r = 0; r < item.table->rows(); ++r)
                for (int c = 0; c < item.table->cols(); ++c)
                    deepest = std::max(deepest, 1 + tableDepth(item.table->cell(r, c).items));
    return deepest;
}

TEST(HtmlImport, TenThousandDeepNestingStaysWithinTheCaps)
{
    const int depth = 10000;
    // Tables, blocks and lists are nested in separate pages, so each kind has to cope with the
    // depth on its own.
    QString tables, divs, lists;
    for (int i = 0; i < depth; ++i) {
        tables += QStringLiteral("<table><tr><td>");
        divs += QStringLiteral("<div style=\"margin-left:1px\"><b>");
        lists += QStringLiteral("<ul><li>");
    }
    tables += QStringLiteral("deep");
    divs += QStringLiteral("deep");
    lists += QStringLiteral("deep");
    for (int i = 0; i < depth; ++i) {
        tables += QStringLiteral("</td></tr></table>");
        divs += QStringLiteral("</b></div>");
        lists += QStringLiteral("</li></ul>");
    }
    const RichDocument nested = importPage(tables);
    // The upper bound checks the cap; the lower bound of 2 makes sure that nesting is still
    // imported and not simply flattened. The innermost text has to survive even though its own
    // table lies beyond the cap.
    EXPECT_LE(tableDepth(nested.items), kMaxHtmlTableNesting);
    EXPECT_GE(tableDepth(nested.items), 2);
    EXPECT_TRUE(plainText(nested).contains(QStringLiteral("deep")));
    const RichDocument blocks = importPage(divs);
    EXPECT_EQ(plainText(blocks).trimmed(), QStringLiteral("deep"));
    const RichDocument items = importPage(lists);
    EXPECT_TRUE(plainText(items).contains(QStringLiteral("deep")));
}

TEST(HtmlImport, WideTablesAreCutAtTheColumnCap)
{
    QString page = QStringLiteral("<table><tr>");
    // Labels count from 0, so the last column kept is the cap minus 1, and the label equal to the
    // cap is the first one cut. No kept label can contain it, since every kept number is smaller.
    // The paragraph after the table shows that cutting columns does not lose what follows.
    for (int i = 0; i < kMaxHtmlTableColumns + 10; ++i)
        page += QStringLiteral("<td>c%1</td>").arg(i);
    page += QStringLiteral("</tr></table><p>after</p>");
    const RichDocument document = importPage(page);
    ASSERT_EQ(document.items[0].kind, ItemKind::Table);
    EXPECT_EQ(document.items[0].table->cols(), kMaxHtmlTableColumns);
    EXPECT_TRUE(plainText(document).endsWith(QStringLiteral("after")));
    EXPECT_FALSE(plainText(document).contains(QStringLiteral("c%1").arg(kMaxHtmlTableColumns)));
}

// ---- nothing is read ----

TEST(HtmlImport, NothingTheReaderIsAskedForIsRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The sheet really exists and would make the paragraph bold, so a plain result means it was
    // not read, not that it could not be found.
    const QString secret = folder.filePath(QStringLiteral("secret.css"));
    QFile file(secret);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("p { font-weight: bold; }");
    file.close();
    // Names the same file in three ways: a linked sheet, an @import and a background. A single arg
    // call fills every %1.
    const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"file://%1\"><style>@import url(file://%1);</style></head>"
                                        "<body background=\"file://%1\"><p>plain</p></body></html>").arg(secret);
    // Not even a program-wide resource provider is asked.
    static int providerCalls = 0;
    QTextDocument::setDefaultResourceProvider([](const QUrl&) {
        ++providerCalls;
        return QVariant(QByteArray("p { font-weight: bold; }"));
    });
    HtmlViewer viewer;
    const bool loaded = viewer.LoadFromString(page);
    // The provider is global to the program, so it is taken out before the assertion on the load;
    // an early return there would otherwise leave it active for later tests.
    QTextDocument::setDefaultResourceProvider(nullptr);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(providerCalls, 0);
    // The viewer notes what it was asked for without fetching it, so the name must be in its list
    // although nothing was read.
    EXPECT_TRUE(viewer.resourceRequests().contains(QStringLiteral("file://") + secret)) << viewer.resourceRequests().join(' ').toStdString();
    TvyrImportHTMLViewer importer;
    RichDocument document;
    importer.Import(viewer, document);
    // The style sheet was not applied: the text is not bold.
    ASSERT_EQ(document.items.count(), 1);
    EXPECT_FALSE(document.style.textStyle(document.items[0].styleNo).bold);
}

TEST(HtmlImport, PicturesByFileAndAddressAreOnlyAskedFor)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("requests.log"));
    // A small server on the loopback address writes the path of each GET to the log file. Port 0
    // lets the system pick a free port, which the script prints once the socket is listening.
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import http.server,sys\n"
                                 "class H(http.server.BaseHTTPRequestHandler):\n"
                                 "  def do_GET(self):\n"
                                 "    open(sys.argv[1],'a').write(self.path+'\\n'); self.send_response(404); self.end_headers()\n"
                                 "s=http.server.HTTPServer(('127.0.0.1',0),H)\n"
                                 "print(s.server_address[1],flush=True)\n"
                                 "s.serve_forever()\n"),
                  log});
    // Blocks until the port has been printed, so the page cannot be built before the server
    // accepts connections.
    ASSERT_TRUE(server.waitForReadyRead(30000));
    const QString port = QString::fromLatin1(server.readLine().trimmed());
    const QString local = folder.filePath(QStringLiteral("local.png"));
    QImage green(9, 9, QImage::Format_RGB32);
    // Green marks the file on disk and red the handler's answer, so the pixel check below can tell
    // where a picture came from.
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(local, "PNG"));
    const QString fileSource = QStringLiteral("file://") + local;
    const QString webSource = QStringLiteral("http://127.0.0.1:%1/x.png").arg(port);
    const QString page = QStringLiteral("<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:%1/s.css\"></head>"
                                        "<body background=\"http://127.0.0.1:%1/back.png\"><p>a<img src=\"%2\">b"
                                        "<img src=\"%3\">c</p></body></html>").arg(port, fileSource, webSource);
    QStringList asked;
    // Answers only the web source. The file picture stays empty and is left out, so one picture
    // item is expected although three sources are asked for.
    const RichDocument document = importPage(page, [&](const QString& source, Picture& graphic, int& width, int& height) {
        asked.append(source);
        if (source == webSource)
            answerRed(source, graphic, width, height);
    });
    // Stopped before the checks, so that a failed assertion does not leave the process running.
    server.kill();
    server.waitForFinished();
    // The order is fixed: the background first, then the images as they stand in the page. The
    // linked style sheet is not passed to the image handler.
    EXPECT_EQ(asked, QStringList({QStringLiteral("http://127.0.0.1:%1/back.png").arg(port), fileSource, webSource}));
    const QStringList pictures = dumpLines(document, QStringLiteral("picture "));
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(field(pictures[0], QStringLiteral("name")), QLatin1Char('"') + webSource + QLatin1Char('"'));
    for (const RichItem& item : document.items.items())
        if (item.kind == ItemKind::Picture) {
            EXPECT_EQ(decodePicture(item.picture).pixel(0, 0), QColor(Qt::red).rgb());
        }
    // The log file is created by the first GET, so its absence proves that no request arrived,
    // neither for the pictures nor for the style sheet.
    EXPECT_FALSE(QFile::exists(log)) << "the server was asked for something";
}

TEST(HtmlPrepass, KeepsStylesAndDropsComments)
{
    // The input gathers what could mislead a tag scan: a > inside a style rule, an input tag
    // inside a comment, an escaped < that must stay escaped, and a bare < as the very last
    // character.
    const PreparedHtml prepared =
        prepareHtml(QStringLiteral("<style>p > b { color: red }</style><!-- <input value=x> --><p>a &lt; b</p><"));
    EXPECT_TRUE(prepared.html.contains(QStringLiteral("p > b { color: red }")));
    EXPECT_FALSE(prepared.html.contains(QStringLiteral("input")));
    EXPECT_TRUE(prepared.html.contains(QStringLiteral("a &lt; b")));
}

TEST(HtmlPrepass, ListPrefixCarriesTheStart)
{
    // The start number stands between "#zt" and the closing "#". Anything else there, or an empty
    // string, gives no value instead of 0.
    EXPECT_EQ(startFromPrefix(QStringLiteral("#zt12#")), 12);
    EXPECT_EQ(startFromPrefix(QStringLiteral("#ztx#")), std::nullopt);
    EXPECT_EQ(startFromPrefix(QStringLiteral("")), std::nullopt);
    std::vector<HtmlRule> rules(2);
    // Rules are numbered from 1 while the vector counts from 0, so 2.0 gives index 1. With two
    // rules 3.0 is past the end, and 1.5 is refused because it is not a whole number, not rounded
    // to a neighbour.
    EXPECT_EQ(ruleIndex(2.0, rules), 1u);
    EXPECT_EQ(ruleIndex(3.0, rules), std::nullopt);
    EXPECT_EQ(ruleIndex(1.5, rules), std::nullopt);
}

}  // namespace

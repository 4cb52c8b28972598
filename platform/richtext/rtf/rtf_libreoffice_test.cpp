// Tables, pictures and paragraph alignment between LibreOffice and the
// rich-text layer, on a table of documents: some written by LibreOffice (RTF
// converted from flat ODF files the test writes), some RTF written by hand
// from the format's description. For each, the shape of the document (the
// alignment and text of each paragraph, its pictures with their sizes, each
// table's rows x columns with its cells' contents, nested tables included) as
// our reader reads the RTF must equal what LibreOffice reports for the same
// file (LibreOffice converting it to flat ODF, read by testdata/fodt_shape.py).
// Then the documents written back by us as RTF, as plain HTML and as HTML
// with CSS must give LibreOffice that same shape again. The nested tables'
// sources, saved by LibreOffice as HTML too, read to that shape as well.
#include "platform/richtext/rtf/rich_rtf.h"

#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/probe/libreoffice_support.h"
#include "platform/richtext/probe/samples.h"
#include "testing/support/outside_reference.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// These words go straight into the "P" lines, which are compared as strings with the output of
// fodt_shape.py, so changing one here breaks the comparison. The switch has no default, which lets
// a compiler with that warning on point out a new enumerator; such a value would fall through to
// an empty name.
QString alignmentName(ParaAlignment alignment)
{
    switch (alignment) {
    case ParaAlignment::Left: return QStringLiteral("left");
    case ParaAlignment::Right: return QStringLiteral("right");
    case ParaAlignment::Center: return QStringLiteral("center");
    case ParaAlignment::Justify: return QStringLiteral("justify");
    }
    return QString();
}

// The shape of items in fodt_shape.py's form: "P align text", "I wxh" after
// its paragraph, "T rowsxcols" with the cells' contents one level deeper.
void shapeOf(const RichDocument& doc, const RichItems& items, int depth, QStringList& out)
{
    // Two spaces per level, so the contents of a cell in an outermost table start with two spaces
    // and those of a table nested in it with four. The hand-written expected shapes rely on the
    // same step.
    const QString indent(depth * 2, QLatin1Char(' '));
    int k = 0;
    // The items are a flat list in which paragraphs are only implied, so each round consumes
    // either one table or one whole paragraph, and k always moves forward.
    while (k < items.count()) {
        const RichItem& first = items[k];
        if (first.kind == ItemKind::Table) {
            const RichTable& table = *first.table;
            // The size is that of the full grid, covered cells included: a row of one cell
            // spanning two columns still counts as two, while only the spanning cell has its
            // contents listed. A merge therefore shows as a missing entry, not as a smaller table.
            out << indent + QStringLiteral("T %1x%2").arg(table.rows()).arg(table.cols());
            for (int r = 0; r < table.rows(); ++r)
                for (int c = 0; c < table.cols(); ++c)
                    if (!table.cell(r, c).covered)
                        shapeOf(doc, table.cell(r, c).items, depth + 1, out);
            ++k;
            continue;
        }
        QString text;
        QStringList pictures;
        int end = k;
        // The body runs once before the test because the first item may itself have newParagraph
        // set. With the test in front, end would stay at k and the outer loop would never advance.
        do {
            const RichItem& item = items[end];
            // A line break inside a paragraph becomes a space, added before the item's own text
            // because the flag describes what comes ahead of it. Without it the words on both
            // sides would run together.
            if (item.newLine)
                text += QLatin1Char(' ');
            if (item.kind == ItemKind::Text)
                text += item.text;
            if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture) {
                const QSize natural = pictureNaturalSize(item.picture);
                // Each dimension falls back by itself: a picture item with a width but a height of
                // 0 takes its height from the picture's natural size.
                pictures << QStringLiteral("I %1x%2").arg(item.width > 0 ? item.width : natural.width())
                                .arg(item.height > 0 ? item.height : natural.height());
            }
            // A table ends the paragraph even when newParagraph is not set on it, so text before a
            // table is written out before the "T" line.
            ++end;
        } while (end < items.count() && !items[end].newParagraph && items[end].kind != ItemKind::Table);
        // Runs of white space collapse and the ends are trimmed, so differences in spacing alone
        // don't count. A paragraph left with neither text nor pictures is dropped, which hides
        // empty paragraphs, such as one that only follows a table.
        text = text.simplified();
        if (!text.isEmpty() || !pictures.isEmpty()) {
            // Text and pictures are collected apart, so a picture's place within the text is not
            // compared: "In line", picture, "and", picture gives "P left In line and" and then "I
            // 40x20" and "I 30x60". Both arguments go into one arg call so that a "%1" in the text
            // is not taken for a placeholder.
            out << indent + QStringLiteral("P %1 %2").arg(alignmentName(doc.style.paraStyle(first.paraNo).alignment), text);
            for (const QString& picture : pictures)
                out << indent + picture;
        }
        k = end;
    }
}

// Starts the recursion at depth 0. Joining leaves no newline at the end, in step with the trimmed
// output that fodtShape returns.
QString shapeOf(const RichDocument& doc)
{
    QStringList out;
    shapeOf(doc, doc.items, 0, out);
    return out.join(QLatin1Char('\n'));
}

// LibreOffice's shape of a flat ODF file.
QString fodtShape(const QString& path)
{
    const ProgramResult result = RunProgram({"/usr/bin/python3", ZT_TEST_DATA_DIR "/fodt_shape.py", path.toStdString()});
    // A fatal assertion can't be used in a function that returns a value, so a failing script is
    // recorded and the run goes on with whatever was printed. The caller stops on an empty shape
    // where it reads LibreOffice's version of a source.
    EXPECT_EQ(result.exitCode, 0) << "fodt_shape.py failed on " << path.toStdString();
    return QString::fromUtf8(result.output.c_str()).trimmed();
}

bool saveBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. The file is closed when the QFile goes out of scope, so
    // another program can read it once this returns.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray loadBytes(const QString& path)
{
    QFile file(path);
    // A file that can't be opened gives the same empty array as an empty file; callers learn of it
    // only through the reader they hand the bytes to.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage filled(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the fill is needed to get the same picture bytes on
    // each run.
    image.fill(color);
    return image;
}

// The three pictures have different sizes and proportions, so one swapped for another, or with its
// width and height exchanged, changes an "I" line.
const QByteArray kPng = encodeImage(filled(40, 20, Qt::red), "PNG");
const QByteArray kJpeg = encodeImage(filled(30, 60, Qt::blue), "JPEG");
const QByteArray kSmallPng = encodeImage(filled(16, 12, Qt::darkGreen), "PNG");

// A flat ODF text document around body, with paragraph styles "C", "R" and
// "J" (centred, right-aligned, justified) and a frame style "W".
QByteArray fodt(const QString& body)
{
    // The body is joined on with + and not put in through arg, so percent signs in it stay as they
    // are. The prefixes declared here are those that para, table and frame use; markup with
    // another prefix needs its declaration added, or the XML is not valid.
    return (QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
                "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
                "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
                "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">\n"
                "<office:automatic-styles>\n"
                "<style:style style:name=\"C\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"center\"/></style:style>\n"
                "<style:style style:name=\"R\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"end\"/></style:style>\n"
                "<style:style style:name=\"J\" style:family=\"paragraph\"><style:paragraph-properties fo:text-align=\"justify\"/></style:style>\n"
                "<style:style style:name=\"W\" style:family=\"graphic\"><style:graphic-properties style:wrap=\"none\"/></style:style>\n"
                "</office:automatic-styles>\n<office:body><office:text>\n")
            + body + QStringLiteral("\n</office:text></office:body></office:document>\n"))
        .toUtf8();
}

QString para(const QString& text, const char* style = nullptr)
{
    // The text goes in as raw XML. That is what lets a caller put a picture frame inside a
    // paragraph, and it means that a literal "<" or "&" must arrive already escaped.
    return style ? QStringLiteral("<text:p text:style-name=\"%1\">%2</text:p>").arg(QLatin1String(style), text)
                 : QStringLiteral("<text:p>%1</text:p>").arg(text);
}

// A table of rows, each a list of cells' contents; an empty content is a
// cell covered by the one before it (which then spans it).
QString table(int columns, const std::vector<std::vector<QString>>& rows)
{
    // Each row needs as many entries as columns, counting the empty ones. The result is plain
    // markup, so it can serve as the content of a cell in another call, which is how the nested
    // tables are made.
    QString out = QStringLiteral("<table:table><table:table-column table:number-columns-repeated=\"%1\"/>").arg(columns);
    for (const auto& row : rows) {
        out += QStringLiteral("<table:table-row>");
        for (size_t c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty()) {
                out += QStringLiteral("<table:covered-table-cell/>");
                continue;
            }
            // Counts the empty entries that follow. For {wide, empty, x23} the first cell gets a
            // span of 2, the next round writes the covered cell, and x23 stays single. A row must
            // not begin with an empty entry, as no cell would span it. Only merges along a row can
            // be expressed.
            size_t span = 1;
            while (c + span < row.size() && row[c + span].isEmpty())
                ++span;
            out += span > 1 ? QStringLiteral("<table:table-cell table:number-columns-spanned=\"%1\">").arg(span)
                            : QStringLiteral("<table:table-cell>");
            out += row[c] + QStringLiteral("</table:table-cell>");
        }
        out += QStringLiteral("</table:table-row>");
    }
    return out + QStringLiteral("</table:table>");
}

// A picture frame of width x height pixels (at 96 to the inch).
QString frame(const QByteArray& data, int width, int height, const char* anchor = "as-char", bool styled = false)
{
    // Sizes are written in inches: 40 pixels become 0.416667in and 20 become 0.208333in. They need
    // not match the picture's own pixels, which is how scaled pictures are made. The base64 data
    // goes in last and has no percent sign in its alphabet, so the chained arg calls can't mistake
    // part of it for a placeholder.
    return QStringLiteral("<draw:frame %1text:anchor-type=\"%2\" svg:width=\"%3in\" svg:height=\"%4in\"><draw:image>"
                          "<office:binary-data>%5</office:binary-data></draw:image></draw:frame>")
        .arg(styled ? QStringLiteral("draw:style-name=\"W\" ") : QString(), QLatin1String(anchor))
        .arg(width / 96.0, 0, 'f', 6)
        .arg(height / 96.0, 0, 'f', 6)
        .arg(QString::fromLatin1(data.toBase64()));
}

QByteArray hex(const QByteArray& data)
{
    // RTF holds picture data as hexadecimal digits unless told otherwise, so the bytes can stand
    // directly in the hand-written sources.
    return data.toHex();
}

// Exactly one of fodt and rtf is filled. The test looks at whether fodt is empty to decide if
// LibreOffice has to produce the RTF first.
struct Document {
    // Used as the stem of every file made for the document, so it must be unique and fit for a
    // file name. A name starting with "nested-" on a document with a fodt source also adds the
    // check through LibreOffice's HTML.
    const char* name;
    QByteArray fodt;  // written by LibreOffice from this, or
    QByteArray rtf;   // RTF written by hand
    // LibreOffice's own reading of the RTF differs: the expected shape (what
    // the source holds), else empty.
    QString expected;
};

std::vector<Document> documents()
{
    std::vector<Document> out;
    // With no expected shape, LibreOffice's reading of the RTF is the reference. The cells have
    // alignments of their own and a justified paragraph follows the table, so alignment carried
    // over from the last cell would show.
    out.push_back({"aligned",
                   fodt(para(QStringLiteral("Left paragraph")) + para(QStringLiteral("Centred paragraph"), "C")
                        + para(QStringLiteral("Right paragraph"), "R") + para(QStringLiteral("Justified paragraph"), "J")
                        + table(2, {{para(QStringLiteral("centred cell"), "C"), para(QStringLiteral("right cell"), "R")}})
                        + para(QStringLiteral("Justified after a table"), "J")),
                   {}, {}});
    // The paragraph in the middle keeps the two tables apart, the plain counterpart of the
    // adjacent tables below.
    out.push_back({"separated-tables",
                   fodt(table(2, {{para(QStringLiteral("a11")), para(QStringLiteral("a12"))},
                                  {para(QStringLiteral("a21")), para(QStringLiteral("a22"))}})
                        + para(QStringLiteral("Between the tables"))
                        + table(3, {{para(QStringLiteral("b11")), para(QStringLiteral("b12")), para(QStringLiteral("b13"))}})),
                   {}, {}});
    // LibreOffice writes these as rows that follow each other and, reading
    // its own RTF, joins them into one table of four columns.
    out.push_back({"adjacent-tables",
                   fodt(table(2, {{para(QStringLiteral("a11")), para(QStringLiteral("a12"))},
                                  {para(QStringLiteral("a21")), para(QStringLiteral("a22"))}})
                        + table(3, {{para(QStringLiteral("b11")), para(QStringLiteral("b12")), para(QStringLiteral("b13"))}})
                        + para(QStringLiteral("After"))),
                   {},
                   QStringLiteral("T 2x2\n  P left a11\n  P left a12\n  P left a21\n  P left a22\n"
                                  "T 1x3\n  P left b11\n  P left b12\n  P left b13\nP left After")});
    // The wide cell covers the first two columns of the middle row, so the shape stays 3x3 but
    // lists eight cells.
    out.push_back({"merged-row",
                   fodt(table(3, {{para(QStringLiteral("x11")), para(QStringLiteral("x12")), para(QStringLiteral("x13"))},
                                  {para(QStringLiteral("wide")), QString(), para(QStringLiteral("x23"))},
                                  {para(QStringLiteral("x31")), para(QStringLiteral("x32")), para(QStringLiteral("x33"))}})),
                   {}, {}});
    // The inner table has text on both sides within its cell, and alignments differ inside and
    // after it, so a reader must return to the outer cell with the right paragraph settings.
    out.push_back({"nested-table",
                   fodt(table(2, {{para(QStringLiteral("outer a"))
                                       + table(2, {{para(QStringLiteral("n11")), para(QStringLiteral("n12"), "C")},
                                                   {para(QStringLiteral("n21")), para(QStringLiteral("n22"))}})
                                       + para(QStringLiteral("after inner"), "R"),
                                   para(QStringLiteral("outer b"))}})
                        + para(QStringLiteral("End"))),
                   {},
                   // LibreOffice reads its own RTF of it with a third, empty column.
                   QStringLiteral("T 1x2\n  P left outer a\n  T 2x2\n    P left n11\n    P center n12\n    P left n21\n"
                                  "    P left n22\n  P right after inner\n  P left outer b\nP left End")});
    // Covers a picture at its own size, one at half size (40x20 shown as 20x10), one at double
    // size in a cell (16x12 shown as 32x24) and one anchored to its paragraph instead of placed in
    // the line.
    out.push_back({"pictures",
                   fodt(para(QStringLiteral("In line ") + frame(kPng, 40, 20) + QStringLiteral(" and ") + frame(kJpeg, 30, 60))
                        + para(QStringLiteral("Anchored ") + frame(kSmallPng, 16, 12, "paragraph"))
                        + para(QStringLiteral("Shaped ") + frame(kPng, 20, 10, "as-char", true), "C")
                        + table(2, {{para(QStringLiteral("cell ") + frame(kSmallPng, 32, 24)), para(QStringLiteral("text"))}})),
                   {}, {}});
    // A 1x2 table and a line after it in one cell of a 3x3 table: LibreOffice
    // defines the outer row again after the inner table and ends the row with
    // a cell mark for every definition, empty ones past the row's cells. Its
    // own reading of that RTF gets more columns than the document has.
    const QString inner = table(2, {{para(QStringLiteral("i1")), para(QStringLiteral("i2"))}})
                          + para(QStringLiteral("line after"));
    const auto cells = [](const QStringList& Texts) {
        std::vector<QString> row;
        // Empty text has to stay empty, because para would turn it into a non-empty element and
        // table would then write a real cell instead of a covered one. Content starting with "<"
        // is already markup and passes unchanged.
        for (const QString& text : Texts)
            row.push_back(text.isEmpty() ? QString() : text.startsWith(QLatin1Char('<')) ? text : para(text));
        return row;
    };
    // Indented for a cell of an outermost table and closed with a newline, so whatever is joined
    // after it starts a fresh line.
    const QString innerShape = QStringLiteral("  T 1x2\n    P left i1\n    P left i2\n  P left line after\n");
    // The row above the nested table has a merged cell, so its cell edges differ from those of the
    // row that is defined again after the inner table.
    out.push_back({"nested-under-merged",
                   fodt(table(3, {cells({"a1", "b1", "c1"}), cells({"wide", "", "c2"}), cells({"a3", inner, "c3"})})),
                   {},
                   QStringLiteral("T 3x3\n  P left a1\n  P left b1\n  P left c1\n  P left wide\n  P left c2\n"
                                  "  P left a3\n") + innerShape + QStringLiteral("  P left c3")});
    // The same place for the inner table but with no merge anywhere, which separates the effect of
    // nesting from that of merging.
    out.push_back({"nested-in-last-row",
                   fodt(table(3, {cells({"a1", "b1", "c1"}), cells({"a2", "b2", "c2"}), cells({"a3", inner, "c3"})})),
                   {},
                   QStringLiteral("T 3x3\n  P left a1\n  P left b1\n  P left c1\n  P left a2\n  P left b2\n"
                                  "  P left c2\n  P left a3\n") + innerShape + QStringLiteral("  P left c3")});
    // Here rows follow the one with the inner table, so any extra cells at its end could disturb
    // them too.
    out.push_back({"nested-in-first-row",
                   fodt(table(3, {cells({"a1", inner, "c1"}), cells({"wide", "", "c2"}), cells({"a3", "b3", "c3"})})),
                   {},
                   QStringLiteral("T 3x3\n  P left a1\n") + innerShape +
                       QStringLiteral("  P left c1\n  P left wide\n  P left c2\n  P left a3\n  P left b3\n  P left c3")});
    // The cell holding the inner table itself spans two columns: nesting and merging meet in one
    // cell.
    out.push_back({"nested-in-merged-cell",
                   fodt(table(3, {cells({"a1", "b1", "c1"}), cells({inner, "", "c2"}), cells({"a3", "b3", "c3"})})),
                   {},
                   QStringLiteral("T 3x3\n  P left a1\n  P left b1\n  P left c1\n") + innerShape +
                       QStringLiteral("  P left c2\n  P left a3\n  P left b3\n  P left c3")});
    // By hand: two tables back to back, one with a row of merged cells.
    out.push_back({"hand-tables", {},
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                   "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a11\\cell a12\\cell\\row\n"
                   "\\trowd\\cellx4000\\pard\\intbl wide\\cell\\row\n"
                   "\\trowd\\cellx1000\\cellx2500\\cellx4000\\pard\\intbl b11\\cell b12\\cell b13\\cell\\row\n"
                   "\\pard\\qc After\\par}",
                   QStringLiteral("T 2x2\n  P left a11\n  P left a12\n  P left wide\n"
                                  "T 1x3\n  P left b11\n  P left b12\n  P left b13\nP center After")});
    // In RTF the definition of a nested row comes after its cells, inside \nesttableprops, so a
    // reader has to hold the cells until \nestrow. The \nonesttables group is for readers that
    // don't know nested tables and must be skipped by those that do.
    out.push_back({"hand-nested", {},
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                   "\\trowd\\cellx3000\\cellx6000\n"
                   "\\pard\\intbl\\qr outer a\\par\n"
                   "\\pard\\intbl\\itap2 n11\\nestcell\\pard\\intbl\\itap2\\qc n12\\nestcell\n"
                   "{\\*\\nesttableprops\\trowd\\cellx1400\\cellx2800\\nestrow}{\\nonesttables\\par}\n"
                   "\\pard\\intbl\\itap2 n21\\nestcell\\pard\\intbl\\itap2 n22\\nestcell\n"
                   "{\\*\\nesttableprops\\trowd\\cellx1400\\cellx2800\\nestrow}{\\nonesttables\\par}\n"
                   "\\pard\\intbl after inner\\cell\\pard\\intbl outer b\\cell\\row\n"
                   "\\pard End\\par}",
                   {}});
    // Goal sizes are in twips, 15 to a pixel at 96 to the inch. The first picture's 600 by 300
    // gives 40x20. The last one's 240 by 180 gives 16x12, and scaling by 200 percent makes it
    // 32x24. The first is offered in two forms, of which just one may count; the second has no
    // goal size, so its 30x60 pixels apply.
    out.push_back({"hand-pictures", {},
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                   "\\pard Both {\\*\\shppict{\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300 " + hex(kPng)
                       + "}}{\\nonshppict{\\pict\\wmetafile8\\picw1058\\pich529 0100090000}} forms\\par\n"
                         "\\pard\\qc Fallback only {\\nonshppict{\\pict\\jpegblip\\picw30\\pich60 " + hex(kJpeg)
                       + "}}\\par\n"
                         "\\pard Plain {\\pict\\pngblip\\picw16\\pich12\\picwgoal240\\pichgoal180\\picscalex200\\picscaley200 " + hex(kSmallPng) + "}\\par}",
                   // LibreOffice never reads a \nonshppict, even alone.
                   QStringLiteral("P left Both forms\nI 40x20\nP center Fallback only\nI 30x60\nP left Plain\nI 32x24")});
    // By hand: \pard resets the alignment, a paragraph without one keeps it.
    out.push_back({"hand-aligned", {},
                   "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
                   "\\pard\\qc centred\\par kept centred\\par\n"
                   "\\pard\\qr right\\par\\pard reset to left\\par\n"
                   "\\pard\\qj justified {\\b bold} words\\par\n"
                   "\\pard\\ql\\qc last word counts\\par}",
                   {}});
    return out;
}

}  // namespace

TEST(RtfWithLibreOffice, TablesPicturesAndAlignmentReadAsLibreOfficeReadsThem)
{
    if (!libreOfficeAvailable())
        return MissingReference(kNoLibreOffice);
    // Everything the test writes lives below this directory, which is removed when the object goes
    // out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir folder(dir.path());
    const std::vector<Document> docs = documents();

    // LibreOffice writes the RTF of the flat ODF documents.
    QStringList sources;
    for (const Document& doc : docs) {
        const QString name = QStringLiteral("src-%1").arg(QLatin1String(doc.name));
        if (!doc.fodt.isEmpty()) {
            ASSERT_TRUE(saveBytes(folder.filePath(name + QStringLiteral(".fodt")), doc.fodt));
            sources << folder.filePath(name + QStringLiteral(".fodt"));
        } else {
            // Either way the RTF ends up as src-<name>.rtf, here directly and above after
            // LibreOffice's conversion, so the code below needs no distinction.
            ASSERT_TRUE(saveBytes(folder.filePath(name + QStringLiteral(".rtf")), doc.rtf));
        }
    }
    std::string log;
    ASSERT_TRUE(convertWithLibreOffice(sources, QStringLiteral("rtf"), dir.path(), {}, &log)) << log;

    // We read each RTF and write it back as RTF, plain HTML and HTML with CSS.
    QStringList rtfs, pages;
    // Runs parallel to docs: the same index gives a document and our reading of it, which is used
    // both for writing the files and for the comparisons at the end.
    std::vector<RichDocument> readDocs(docs.size());
    for (size_t k = 0; k < docs.size(); ++k) {
        const QString name = QLatin1String(docs[k].name);
        const QString rtfPath = folder.filePath(QStringLiteral("src-%1.rtf").arg(name));
        QString error;
        ASSERT_TRUE(loadRichRtf(loadBytes(rtfPath), readDocs[k], &error)) << docs[k].name << ": " << error.toStdString();
        rtfs << rtfPath;
        // The prefixes "src-" and "ours-" keep the two files of a document apart once LibreOffice
        // puts its conversions into one folder.
        const QString ours = folder.filePath(QStringLiteral("ours-%1.rtf").arg(name));
        ASSERT_TRUE(saveBytes(ours, saveRichRtf(readDocs[k])));
        rtfs << ours;
        for (const bool css : {false, true}) {
            // Each page gets a folder of its own, so files written beside one page can't replace
            // those of another.
            const QString pageDir = folder.filePath(QStringLiteral("%1-%2").arg(css ? "css" : "html", name));
            ASSERT_TRUE(folder.mkpath(pageDir));
            HtmlOptions options;
            options.css = css;
            options.folder = pageDir;
            // Sizes are part of the shape, and some pictures are shown at a size other than their
            // pixels, so the page has to state them.
            options.imageSizes = true;
            const HtmlResult page = writeHtml(readDocs[k], options);
            ASSERT_TRUE(page.ok) << page.error.toStdString();
            // The form and name are repeated in the file name because LibreOffice names its output
            // after the file, not the folder it came from.
            const QString pagePath = QDir(pageDir).filePath(QStringLiteral("%1-%2.html").arg(css ? "css" : "html", name));
            ASSERT_TRUE(saveBytes(pagePath, page.html));
            pages << pagePath;
        }
    }
    // The conversions need a separate folder: src-<name>.rtf becomes src-<name>.fodt, which would
    // otherwise overwrite the flat ODF source that is still read further down.
    const QString converted = folder.filePath(QStringLiteral("lo"));
    ASSERT_TRUE(folder.mkpath(converted));
    ASSERT_TRUE(convertWithLibreOffice(rtfs, QStringLiteral("fodt"), converted, {}, &log)) << log;
    // The filter is named so that the pages open as Writer text documents, which can be saved as
    // flat ODF text, and not as web documents.
    ASSERT_TRUE(convertWithLibreOffice(pages, QStringLiteral("fodt"), converted, {QStringLiteral("--infilter=HTML (StarWriter)")}, &log))
        << log;

    QStringList nestedSources;
    for (const Document& doc : docs)
        if (!doc.fodt.isEmpty() && QLatin1String(doc.name).startsWith(QLatin1String("nested-")))
            nestedSources << folder.filePath(QStringLiteral("src-%1.fodt").arg(QLatin1String(doc.name)));
    // These pages are LibreOffice's own and serve only as input for importHtml; they don't mix
    // with the pages written by us.
    const QString saved = folder.filePath(QStringLiteral("lo-html"));
    ASSERT_TRUE(folder.mkpath(saved));
    ASSERT_TRUE(convertWithLibreOffice(nestedSources, QStringLiteral("html"), saved, {}, &log)) << log;

    for (size_t k = 0; k < docs.size(); ++k) {
        const Document& doc = docs[k];
        const QString name = QLatin1String(doc.name);
        SCOPED_TRACE(doc.name);
        const QString ours = shapeOf(readDocs[k]);
        if (nestedSources.contains(folder.filePath(QStringLiteral("src-%1.fodt").arg(name)))) {
            RichDocument page;
            QString error;
            // The picture callback does nothing because none of the nested sources contains a
            // picture.
            ASSERT_TRUE(importHtml(loadBytes(QDir(saved).filePath(QStringLiteral("src-%1.html").arg(name))), page, {},
                                   [](const QString&, Picture&, int&, int&) {}, &error))
                << error.toStdString();
            EXPECT_EQ(shapeOf(page).toStdString(), ours.toStdString()) << "LibreOffice's HTML of the source";
        }
        // Adds the full dump of our reading to any failure from here on, since a shape alone does
        // not tell which items it came from.
        SCOPED_TRACE(dumpDocument(readDocs[k]).toStdString());
        const QString theirs = fodtShape(QDir(converted).filePath(QStringLiteral("src-%1.fodt").arg(name)));
        // An empty shape means that the conversion or the script gave nothing, so the test stops
        // here rather than report a misleading difference.
        ASSERT_FALSE(theirs.isEmpty());
        if (doc.expected.isEmpty()) {
            EXPECT_EQ(ours.toStdString(), theirs.toStdString()) << "our reading of the RTF against LibreOffice's";
        } else {
            // LibreOffice's reading is known to differ for these documents, so it is only printed
            // for information and not compared.
            EXPECT_EQ(ours.toStdString(), doc.expected.toStdString()) << "LibreOffice's own reading gives\n" << theirs.toStdString();
            if (!doc.fodt.isEmpty()) {
                // The expected shape was typed by hand, so where a flat ODF source exists it is
                // checked against that source as well. Hand-written RTF has no such second
                // witness.
                EXPECT_EQ(doc.expected.toStdString(), fodtShape(folder.filePath(QStringLiteral("src-%1.fodt").arg(name))).toStdString())
                    << "the source document's shape";
            }
        }
        // All three forms must match our reading, even where LibreOffice misreads its own RTF of
        // the source: the adjacent tables have to come back as a 2x2 and a 1x3 table, not joined.
        // The checks are not fatal, so one run shows each form that fails.
        for (const char* form : {"ours", "html", "css"}) {
            EXPECT_EQ(fodtShape(QDir(converted).filePath(QStringLiteral("%1-%2.fodt").arg(QLatin1String(form), name))).toStdString(),
                      ours.toStdString())
                << "LibreOffice reading what we wrote as " << form;
        }
    }
}

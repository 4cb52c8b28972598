// Pictures drawn by richdoc_probe render, checked with Python PIL
// (testdata/check_pixels.py): each case stores a document in the XML form,
// lets the probe draw it and names pixels whose colours follow from the
// document's own numbers (margins 5, offsets, widths), not from the layout.
// Where a row depends on the font, the case reads it from a layout of its own.
#include "platform/richtext/view/rich_layout.h"

#include "testing/support/file_size_limit.h"
#include "testing/support/python_reference.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The checks spell these colours out again as decimal triples, kGreen for instance as [0, 160, 0],
// so a changed constant needs the same change in the JSON of the cases that use it.
constexpr TColor kWhite = RGBColor(255, 255, 255);
constexpr TColor kRed = RGBColor(255, 0, 0);
constexpr TColor kBlue = RGBColor(0, 0, 255);
constexpr TColor kGreen = RGBColor(0, 160, 0);
constexpr TColor kYellow = RGBColor(255, 255, 0);

// Sets the background and the first text style's colour explicitly, so that the checks can name
// white as the ground and black as the ink whatever a new document starts with. Needs textStyles
// to hold at least one style already.
RichDocument whiteDocument()
{
    RichDocument document;
    document.fields.backColor = kWhite;
    document.style.textStyles[0].color = RGBColor(0, 0, 0);
    return document;
}

// PNG keeps pixels without loss, so the exact colours set in the image can be asked for again in
// the checks.
Picture pngOf(const QImage& image)
{
    return Picture{QStringLiteral("png"), encodeImage(image, "PNG")};
}

// A picture of four squares: top-left and bottom-right a, the others b.
Picture quadrants(int side, const QColor& a, const QColor& b)
{
    // For side 8 the pixel (1, 1) gives true == true and takes a, while (5, 1) gives false == true
    // and takes b.
    QImage image(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixelColor(x, y, ((x < side / 2) == (y < side / 2)) ? a : b);
    return pngOf(image);
}

// Columns 0 and 1 red, 2 and 3 blue.
Picture stripes()
{
    // Two columns of each colour make a pattern that repeats every 4 pixels, which lets a check
    // tell the phase of a tiling and not just its colours.
    QImage image(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, y, x < 2 ? QColor(255, 0, 0) : QColor(0, 0, 255));
    return pngOf(image);
}

// One document with its expected pixels. The width serves twice: as the probe's --width and for
// the test's own layout, so both break lines alike.
struct RenderCase {
    const char* name;
    int width;
    QStringList extra;  // more probe arguments
    std::function<RichDocument()> make;
    // The checks as JSON, given a layout of the document at the width.
    std::function<QString(const RichLayout&)> checks;
};

// Checks with the rows of paragraph n as Tn (top) and Bn (bottom).
QString withRows(const RichLayout& layout, QString checks)
{
    // Replaces placeholders as plain text, in rising order of n. A template may therefore name
    // paragraphs 0 to 9 only, since replacing T1 would also hit the start of T10, and no check
    // name may contain a T or B followed by a digit.
    const auto& paragraphs = layout.root().paragraphs();
    for (size_t n = 0; n < paragraphs.size(); ++n) {
        // The text rectangle is relative to the root flow, and rootOrigin moves it to document
        // coordinates. These equal picture coordinates only without a scroll offset, so cases
        // using these rows pass no --scroll. QRect's bottom() is the last row inside, as the check
        // boxes expect.
        const QRect r = paragraphs[n].textRect.translated(layout.rootOrigin());
        checks.replace(QStringLiteral("T%1").arg(n), QString::number(r.top()));
        checks.replace(QStringLiteral("B%1").arg(n), QString::number(r.bottom()));
    }
    return checks;
}

// Builds the table of cases. The lambdas capture nothing, so each document is made only when its
// case runs and no case can change another's.
std::vector<RenderCase> renderCases()
{
    std::vector<RenderCase> cases;
    // Across, the text area ends before x 265 (300 - 5 - 30). The band covers x 15 to 272, the
    // border 13 and 14 on the left, 273 and 274 on the right. Down, the border takes rows 5 and 6
    // and the band starts at 7. The lower edge depends on the font height and has no check.
    cases.push_back({"paragraph band and border", 300, {}, [] {
        RichDocument d = whiteDocument();
        ParaStyle band;
        band.leftIndent = 20;
        band.rightIndent = 30;
        band.backColor = kRed;
        band.backLeft = 10, band.backTop = 6, band.backRight = 8, band.backBottom = 4;
        band.borderStyle = ParaBorderStyle::Single;
        band.borderColor = kBlue;
        band.borderWidth = 2;
        d.items.addParagraph(QStringLiteral("Band"), 0, d.style.addParaStyle(band));
        return d;
    }, [](const RichLayout&) {
        // Text from x 25 (margin 5 + indent 20), top 13 (margin 5 + offset 6 +
        // border 2); the band 10 left, 6 up, to 8 right of x 265; the border
        // 2 pixels outside the band.
        return QStringLiteral(R"([
 {"name": "band left", "kind": "pixel", "at": [16, 8], "rgb": [255, 0, 0]},
 {"name": "band right", "kind": "pixel", "at": [272, 20], "rgb": [255, 0, 0]},
 {"name": "border left", "kind": "pixel", "at": [13, 20], "rgb": [0, 0, 255]},
 {"name": "border left inner", "kind": "pixel", "at": [14, 20], "rgb": [0, 0, 255]},
 {"name": "outside left", "kind": "pixel", "at": [12, 20], "rgb": [255, 255, 255]},
 {"name": "border top", "kind": "pixel", "at": [40, 5], "rgb": [0, 0, 255]},
 {"name": "border top inner", "kind": "pixel", "at": [40, 6], "rgb": [0, 0, 255]},
 {"name": "outside top", "kind": "pixel", "at": [40, 4], "rgb": [255, 255, 255]},
 {"name": "border right", "kind": "pixel", "at": [274, 20], "rgb": [0, 0, 255]},
 {"name": "outside right", "kind": "pixel", "at": [275, 20], "rgb": [255, 255, 255]}
])");
    }});
    // The ink checks bound the columns only: their rows run from 0 to 999, more than the text
    // needs. A lower bound such as 330 leaves room for fonts of different widths, and the
    // "present" checks then demand ink close to the edge itself.
    cases.push_back({"alignment", 400, {}, [] {
        RichDocument d = whiteDocument();
        ParaStyle right, centre, rtl;
        right.alignment = ParaAlignment::Right;
        centre.alignment = ParaAlignment::Center;
        // The alignment keeps its default here, so the checks expect the direction alone to bring
        // the text to the right edge, just as ParaAlignment::Right does.
        rtl.rightToLeft = true;
        // The gap separates the paragraphs, so ink found between Tn and Bn belongs to paragraph n.
        for (ParaStyle* s : {&right, &centre, &rtl})
            s->spaceAfter = 20;
        d.items.addParagraph(QStringLiteral("Right"), 0, d.style.addParaStyle(right));
        d.items.addParagraph(QStringLiteral("Mid"), 0, d.style.addParaStyle(centre));
        d.items.addParagraph(QStringLiteral("Back"), 0, d.style.addParaStyle(rtl));
        return d;
    }, [](const RichLayout& layout) {
        // The text runs from x 5 to 394; its centre is 200.
        return withRows(layout, QStringLiteral(R"([
 {"name": "right", "kind": "ink", "box": [0, T0, 399, B0], "bg": [255, 255, 255], "within": [330, 0, 394, 999]},
 {"name": "right reaches the edge", "kind": "present", "box": [384, T0, 394, B0], "rgb": [0, 0, 0], "tol": 110},
 {"name": "centre", "kind": "ink", "box": [0, T1, 399, B1], "bg": [255, 255, 255], "within": [175, 0, 225, 999]},
 {"name": "centre left half", "kind": "present", "box": [180, T1, 199, B1], "rgb": [0, 0, 0], "tol": 110},
 {"name": "centre right half", "kind": "present", "box": [201, T1, 220, B1], "rgb": [0, 0, 0], "tol": 110},
 {"name": "right to left", "kind": "ink", "box": [0, T2, 399, B2], "bg": [255, 255, 255], "within": [330, 0, 394, 999]},
 {"name": "right to left reaches the edge", "kind": "present", "box": [384, T2, 394, B2], "rgb": [0, 0, 0], "tol": 110}
])"));
    }});
    // The sizes add up without slack. Across: 2 border + 2 spacing + 145 + 2 + 145 + 2 + 2 = 300.
    // Down: 2 + 2 + 30 + 2 + 80 + 2 + 2 = 120. The spacing of 2 is not set here, so a changed
    // default would move most of the checked pixels.
    cases.push_back({"table", 400, {}, [] {
        RichDocument d = whiteDocument();
        RichItem item = RichItem::makeTable(2, 2);
        RichTable& t = *item.table;
        t.bestWidth = 300;
        t.borderWidth = 2;
        t.borderStyle = TableBorderStyle::Color;
        t.borderColor = kBlue;
        t.cellBorderWidth = 1;
        t.cellBorderStyle = TableBorderStyle::Color;
        t.cellBorderColor = kGreen;
        for (int c = 0; c < 2; ++c) {
            // Only the first row names widths. The cells of the second row are expected to follow
            // the columns these set.
            t.cell(0, c).bestWidth = 145;
            t.cell(0, c).bestHeight = 30;
        }
        t.cell(0, 0).color = kYellow;
        // The tiles are expected to count from the cell's outer edge at x 156, under its border:
        // (164 - 156) % 4 = 0 is red and (166 - 156) % 4 = 2 is blue. Counted from inside the
        // border at 157, x 164 would be column 3 and blue.
        t.cell(0, 1).backPicture = stripes();
        t.cell(0, 1).backStyle = TableBackStyle::Tiled;
        t.cell(1, 0).bestHeight = 80;
        // The cell spans rows 41 to 120 with its middle near 81, and the check allows ink from 64
        // to 98, 17 rows to either side. Text at the top or bottom of the cell would fall outside.
        t.cell(1, 0).verticalAlign = CellVerticalAlign::Middle;
        // Cleared first so that the paragraph is the cell's whole content and nothing else shifts
        // the middle.
        t.cell(1, 0).items.clear();
        t.cell(1, 0).items.addParagraph(QStringLiteral("mid"), 0);
        // t refers to the table inside item, so every setting has to be made before the item is
        // moved away.
        d.items.append(std::move(item));
        return d;
    }, [](const RichLayout&) {
        // Table at (5, 5), 300 x 120: border 2, spacing 2, columns of 145
        // from x 9 and 156, rows of 30 and 80 from y 9 and 41.
        return QStringLiteral(R"([
 {"name": "table border left", "kind": "pixel", "at": [5, 60], "rgb": [0, 0, 255]},
 {"name": "table border left inner", "kind": "pixel", "at": [6, 60], "rgb": [0, 0, 255]},
 {"name": "border spacing", "kind": "pixel", "at": [7, 60], "rgb": [255, 255, 255]},
 {"name": "table border top", "kind": "pixel", "at": [100, 5], "rgb": [0, 0, 255]},
 {"name": "table border right", "kind": "pixel", "at": [304, 60], "rgb": [0, 0, 255]},
 {"name": "table border bottom", "kind": "pixel", "at": [100, 124], "rgb": [0, 0, 255]},
 {"name": "after the table", "kind": "pixel", "at": [305, 60], "rgb": [255, 255, 255]},
 {"name": "cell border", "kind": "pixel", "at": [9, 20], "rgb": [0, 160, 0]},
 {"name": "cell colour", "kind": "pixel", "at": [100, 20], "rgb": [255, 255, 0]},
 {"name": "cell spacing", "kind": "pixel", "at": [154, 20], "rgb": [255, 255, 255]},
 {"name": "tile column 0", "kind": "pixel", "at": [164, 17], "rgb": [255, 0, 0]},
 {"name": "tile column 1", "kind": "pixel", "at": [165, 17], "rgb": [255, 0, 0]},
 {"name": "tile column 2", "kind": "pixel", "at": [166, 17], "rgb": [0, 0, 255]},
 {"name": "tile column 3", "kind": "pixel", "at": [167, 21], "rgb": [0, 0, 255]},
 {"name": "tile repeats", "kind": "pixel", "at": [200, 30], "rgb": [255, 0, 0]},
 {"name": "second row border", "kind": "pixel", "at": [60, 41], "rgb": [0, 160, 0]},
 {"name": "middle cell text", "kind": "ink", "box": [10, 42, 152, 119], "bg": [255, 255, 255], "within": [10, 64, 152, 98]}
])");
    }});
    // Source column 0 covers x 5 to 10 and column 1 begins at 11, so the check at 11 wants pure
    // magenta. Smooth scaling would mix some of the black edge into it. Column 9 covers 59 to 64
    // and row 9 covers rows 41 to 44.
    cases.push_back({"picture at its size", 200, {}, [] {
        RichDocument d = whiteDocument();
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(QColor(255, 0, 255));
        // Draws all four edges in one pass; the corners are simply set twice.
        for (int i = 0; i < 10; ++i)
            for (const QPoint p : {QPoint(i, 0), QPoint(i, 9), QPoint(0, i), QPoint(9, i)})
                image.setPixelColor(p, Qt::black);
        d.items.append(RichItem::makePicture(pngOf(image), 60, 40));
        return d;
    }, [](const RichLayout&) {
        // 10 x 10 stretched to 60 x 40 at (5, 5): each source pixel is 6 wide, 4 high.
        return QStringLiteral(R"([
 {"name": "centre colour", "kind": "pixel", "at": [35, 25], "rgb": [255, 0, 255]},
 {"name": "left edge", "kind": "pixel", "at": [7, 25], "rgb": [0, 0, 0]},
 {"name": "inside left edge", "kind": "pixel", "at": [11, 25], "rgb": [255, 0, 255]},
 {"name": "right edge", "kind": "pixel", "at": [63, 25], "rgb": [0, 0, 0]},
 {"name": "bottom edge", "kind": "pixel", "at": [35, 43], "rgb": [0, 0, 0]},
 {"name": "its size", "kind": "ink", "box": [0, 0, 199, 70], "bg": [255, 255, 255], "within": [5, 5, 64, 44]}
])");
    }});
    // The line is 3 rows thick around row 10, although the top margin ends at row 5, so the item
    // takes more height than its line. To the right it ends before 200 - 5 = 195, which makes 194
    // the last green column.
    cases.push_back({"line", 200, {}, [] {
        RichDocument d = whiteDocument();
        d.items.append(RichItem::makeLine(kGreen, 3, LineStyle::Plain));
        return d;
    }, [](const RichLayout&) {
        return QStringLiteral(R"([
 {"name": "three rows", "kind": "run", "column": 100, "from": 0, "to": 20, "rgb": [0, 160, 0], "rows": [9, 10, 11]},
 {"name": "to the right margin", "kind": "pixel", "at": [194, 10], "rgb": [0, 160, 0]},
 {"name": "not in the margin", "kind": "pixel", "at": [196, 10], "rgb": [255, 255, 255]}
])");
    }});
    cases.push_back({"bullet and hotspot", 200, {}, [] {
        RichDocument d = whiteDocument();
        d.items.append(RichItem::makeBullet(QStringLiteral("probe"), 3));
        // The false keeps the hotspot in the bullet's row. The bullet covers x 5 to 16, the 12
        // pixels of the hotspot follow, and x 30 is past both. Index 4 gives (212, 464 % 256 =
        // 208, 724 % 256 = 212).
        d.items.append(RichItem::makeHotspot(QStringLiteral("probe"), 4, 5), false);
        return d;
    }, [](const RichLayout&) {
        // The probe's image list: index i is ((i*53)%256, (i*101+60)%256, (i*151+120)%256), 12 x 12.
        return QStringLiteral(R"([
 {"name": "bullet 3", "kind": "pixel", "at": [10, 10], "rgb": [159, 107, 61]},
 {"name": "bullet corner", "kind": "pixel", "at": [16, 16], "rgb": [159, 107, 61]},
 {"name": "hotspot 4", "kind": "pixel", "at": [22, 10], "rgb": [212, 208, 212]},
 {"name": "nothing after", "kind": "pixel", "at": [30, 10], "rgb": [255, 255, 255]}
])");
    }});
    // The checks look at where markers and texts stand, not at which number is drawn, since the
    // glyphs depend on the font.
    cases.push_back({"numbered list", 300, {}, [] {
        RichDocument d = whiteDocument();
        ListStyle list;
        ListLevel level;
        level.kind = ListKind::Decimal;
        level.text = QStringLiteral("%0:s.");
        level.fontColor = RGBColor(0, 0, 0);
        level.leftIndent = 40;
        list.levels.push_back(level);
        // The levels must be complete before this call. The number it returns is what ties the
        // markers below to the style.
        const int listNo = d.style.addListStyle(list);
        for (int i = 0; i < 3; ++i) {
            // Each marker opens a paragraph and the text after it continues there, so the three
            // entries are paragraphs 0 to 2 for withRows.
            d.items.append(RichItem::makeListMarker(listNo, 0, 1));
            d.items.addText(QStringLiteral("entry"), 0);
        }
        return d;
    }, [](const RichLayout& layout) {
        // Markers from x 5, the text from 45 (margin 5 + left indent 40).
        return withRows(layout, QStringLiteral(R"([
 {"name": "marker 1", "kind": "ink", "box": [0, T0, 44, B0], "bg": [255, 255, 255], "within": [5, 0, 30, 999]},
 {"name": "text 1", "kind": "ink", "box": [45, T0, 299, B0], "bg": [255, 255, 255], "within": [45, 0, 120, 999]},
 {"name": "marker 2", "kind": "ink", "box": [0, T1, 44, B1], "bg": [255, 255, 255], "within": [5, 0, 30, 999]},
 {"name": "text 2", "kind": "ink", "box": [45, T1, 299, B1], "bg": [255, 255, 255], "within": [45, 0, 120, 999]},
 {"name": "marker 3", "kind": "ink", "box": [0, T2, 44, B2], "bg": [255, 255, 255], "within": [5, 0, 30, 999]},
 {"name": "text 3", "kind": "ink", "box": [45, T2, 299, B2], "bg": [255, 255, 255], "within": [45, 0, 120, 999]}
])"));
    }});
    // Were the tiles to move with the scroll offset of 3, client pixel (1, 1) would show tile row
    // 4 and be blue instead of red. The far tile is at 93 = 11 * 8 + 5, in the bottom-right square
    // and so red; 97 = 12 * 8 + 1 is in a left square and blue.
    cases.push_back({"tiled background", 100, {"--height", "100", "--scroll", "3"}, [] {
        RichDocument d = whiteDocument();
        d.items.addParagraph(QString(), 0);
        d.fields.backPicture = quadrants(8, QColor(255, 0, 0), QColor(0, 0, 255));
        d.fields.backStyle = BackgroundStyle::Tiled;
        return d;
    }, [](const RichLayout&) {
        // Tiles stay with the client area, whatever the scroll position.
        return QStringLiteral(R"([
 {"name": "first tile top left", "kind": "pixel", "at": [1, 1], "rgb": [255, 0, 0]},
 {"name": "first tile top right", "kind": "pixel", "at": [5, 1], "rgb": [0, 0, 255]},
 {"name": "first tile bottom left", "kind": "pixel", "at": [1, 5], "rgb": [0, 0, 255]},
 {"name": "second tile", "kind": "pixel", "at": [9, 1], "rgb": [255, 0, 0]},
 {"name": "far tile", "kind": "pixel", "at": [93, 93], "rgb": [255, 0, 0]},
 {"name": "far tile other square", "kind": "pixel", "at": [97, 93], "rgb": [0, 0, 255]}
])");
    }});
    // The picture's place is (100 - 10) / 2 = 45, so it covers 45 to 54 both ways. The "absent"
    // check over the lower rows catches a picture that is tiled instead of drawn once.
    cases.push_back({"centred background", 100, {"--height", "100"}, [] {
        RichDocument d = whiteDocument();
        d.items.addParagraph(QString(), 0);
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(QColor(0, 160, 0));
        d.fields.backPicture = pngOf(image);
        d.fields.backStyle = BackgroundStyle::Centered;
        return d;
    }, [](const RichLayout&) {
        return QStringLiteral(R"([
 {"name": "centre", "kind": "pixel", "at": [50, 50], "rgb": [0, 160, 0]},
 {"name": "picture corner", "kind": "pixel", "at": [45, 45], "rgb": [0, 160, 0]},
 {"name": "other corner", "kind": "pixel", "at": [54, 54], "rgb": [0, 160, 0]},
 {"name": "left of it", "kind": "pixel", "at": [44, 50], "rgb": [255, 255, 255]},
 {"name": "below it", "kind": "pixel", "at": [50, 55], "rgb": [255, 255, 255]},
 {"name": "only once", "kind": "absent", "box": [0, 60, 99, 99], "rgb": [0, 160, 0]}
])");
    }});
    return cases;
}

// An ASSERT returns only from the function it stands in, and that function must return void. The
// test is marked as failed but the caller goes on. The file is flushed and closed on return,
// before another program reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Each case goes through the stored form: the document is saved as XML, the probe draws that file,
// and a Python script compares the picture with checks made from a layout in this process.
TEST(RichRender, ProbePicturesHaveTheDocumentsPixels)
{
    const std::string probe = ZT_BINARY_DIR "/tests/richdoc_probe";
    for (const RenderCase& c : renderCases()) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, removed at the end of the turn, so a picture from an
        // earlier case can't stand in for one that was not written.
        QTemporaryDir dir;
        const RichDocument document = c.make();
        const QString in = dir.filePath(QStringLiteral("doc.xml"));
        const QString out = dir.filePath(QStringLiteral("doc.png"));
        const QString checks = dir.filePath(QStringLiteral("checks.json"));
        writeFile(in, saveRichXml(document));
        std::vector<std::string> args{probe, "render", in.toStdString(), out.toStdString(), "--width", std::to_string(c.width)};
        for (const QString& extra : c.extra)
            args.push_back(extra.toStdString());
        const ProgramResult rendered = RunProgram(args);
        // A failed render ends the whole test, as there is no picture to check, while failed pixel
        // checks below let the remaining cases run.
        ASSERT_EQ(rendered.exitCode, 0) << rendered.output;
        // The stored form read back is what the probe drew.
        RichDocument reread;
        ASSERT_TRUE(loadRichXml(saveRichXml(document), reread));
        // Laid out from the reread document, so that anything the XML form changes affects the
        // expected rows and the probe's picture alike.
        RichLayout layout(reread, c.width);
        writeFile(checks, c.checks(layout).toUtf8());
        const ProgramResult python = RunProgram({"/usr/bin/python3", ZT_TEST_DATA_DIR "/check_pixels.py", out.toStdString(),
                                                 checks.toStdString()});
        EXPECT_EQ(python.exitCode, 0) << python.output;
        // rfind with position 0 matches only at the start. A script that exits with 0 but printed
        // no result therefore still fails the case.
        EXPECT_EQ(python.output.rfind("ok ", 0), 0u) << python.output;
    }
}

// A write cut short (here a file size limit, which the probe inherits) fails
// the render; the old picture stays byte for byte and no temporary file is left.
TEST(RichRender, ProbeShortWriteKeepsTheOldPicture)
{
    const std::string probe = ZT_BINARY_DIR "/tests/richdoc_probe";
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("doc.xml"));
    writeFile(in, saveRichXml(whiteDocument()));
    const QString out = dir.filePath(QStringLiteral("doc.png"));
    // Not a picture at all, and longer than the limit below. It has to be written before the limit
    // applies.
    const QByteArray old(2000, 'p');
    writeFile(out, old);
    ProgramResult rendered;
    {
        // The inner block bounds the limit's lifetime to the probe's run, which is why rendered is
        // declared outside it. The picture must encode to more than 100 bytes, or the write would
        // not be cut short.
        FileSizeLimit limit(100);
        rendered = RunProgram({probe, "render", in.toStdString(), out.toStdString(), "--width", "400", "--height", "300"});
    }
    EXPECT_EQ(rendered.exitCode, 1) << rendered.output;
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    // entryList sorts by name, which fixes the order of the expected list.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"doc.png", "doc.xml"}));
}

TEST(RichRender, ProbeRejectsBadArguments)
{
    const std::string probe = ZT_BINARY_DIR "/tests/richdoc_probe";
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("doc.xml"));
    writeFile(in, saveRichXml(whiteDocument()));
    const std::string out = dir.filePath(QStringLiteral("x.png")).toStdString();
    // One bad argument at a time on an otherwise valid call, so the exit code can only come from
    // that argument. The first list spells out its type because the element type of the whole
    // braced list is deduced from it.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"--width", "0"}, {"--width", "x"}, {"--scroll", "-4"}, {"--height", "-1"}}) {
        std::vector<std::string> args{probe, "render", in.toStdString(), out};
        args.insert(args.end(), extra.begin(), extra.end());
        EXPECT_EQ(RunProgram(args).exitCode, 1) << extra[0] << " " << extra[1];
    }
    // The arguments are fine here and only the input file is absent.
    EXPECT_EQ(RunProgram({probe, "render", dir.filePath(QStringLiteral("missing.xml")).toStdString(), out}).exitCode, 1);
}

}  // namespace

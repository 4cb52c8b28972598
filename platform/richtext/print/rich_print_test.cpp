// Pages and printing: richdoc_probe prints documents into PDF files, which
// poppler's tools (pdfinfo, pdftotext, pdftoppm) read back independently;
// the rest runs the paginator in process.
#include "platform/richtext/print/rich_print.h"

#include "testing/support/python_reference.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_painting.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The path is fixed when the tests are compiled, so the probe has to be built there before they
// run.
const std::string kProbe = ZT_BINARY_DIR "/tests/richdoc_probe";

// Black on white, so that text counts as ink for inkBox() and the empty paper does not.
RichDocument plainDocument()
{
    RichDocument document;
    document.fields.backColor = RGBColor(255, 255, 255);
    document.style.textStyles[0].color = RGBColor(0, 0, 0);
    return document;
}

// Each test works in its own temporary directory: save() stores a document as XML, the probe
// counts its pages or prints it to a PDF, and the pdf helpers read that file back. A program that
// fails is recorded with EXPECT, so the test goes on and later checks may fail as a result.
class Pages : public ::testing::Test {
protected:
    QTemporaryDir dir;

    std::string path(const QString& name) { return dir.filePath(name).toStdString(); }

    // The file is closed when file goes out of scope, so its content is on disk before the caller
    // hands the path to another program. Saving twice under one name replaces the first document.
    std::string save(const RichDocument& document, const QString& name = QStringLiteral("in.xml"))
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(saveRichXml(document));
        return file.fileName().toStdString();
    }

    // The probe's page count of a stored document.
    int probePages(const std::string& in, std::vector<std::string> options = {})
    {
        std::vector<std::string> args{kProbe, "pages", in};
        args.insert(args.end(), options.begin(), options.end());
        ProgramResult result = RunProgram(args);
        EXPECT_EQ(result.exitCode, 0);
        // Empty output counts as -1, which fails the caller's check instead of making stoi throw.
        return std::stoi(result.output.empty() ? "-1" : result.output);
    }

    // Always writes out.pdf, so a second call in the same test replaces the first result; read one
    // PDF before printing the next.
    std::string printPdf(const std::string& in, std::vector<std::string> options = {})
    {
        const std::string out = path(QStringLiteral("out.pdf"));
        std::vector<std::string> args{kProbe, "pdf", in, out};
        args.insert(args.end(), options.begin(), options.end());
        EXPECT_EQ(RunProgram(args).exitCode, 0);
        return out;
    }

    // pdfinfo's page count.
    static int pdfPages(const std::string& pdf)
    {
        ProgramResult result = RunProgram({"pdfinfo", pdf});
        EXPECT_EQ(result.exitCode, 0);
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromStdString(result.output));
        // -1 can never equal a real count, so unreadable output fails the comparison.
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // The text of every page (pdftotext's form feeds split them).
    static QStringList pdfTexts(const std::string& pdf)
    {
        ProgramResult result = RunProgram({"pdftotext", "-layout", pdf, "-"});
        EXPECT_EQ(result.exitCode, 0);
        QStringList pages = QString::fromStdString(result.output).split(QLatin1Char('\f'));
        // pdftotext ends each page with a form feed, so the split leaves an empty entry after the
        // last page. Only one entry is dropped: a blank last page would still be counted.
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // Skips blank lines and trims the result, because -layout pads the text to imitate its place
    // on the page. A page without text gives an empty string.
    static QString firstLine(const QString& page)
    {
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                return line.trimmed();
        return {};
    }

    // Page 1 rendered by pdftoppm at 96 dots per inch.
    QImage pdfPicture(const std::string& pdf)
    {
        // With -singlefile pdftoppm adds only .png to the prefix, without a page number. 96 dots
        // per inch match kPrintLayoutDpi, so the picture can be compared pixel by pixel with the
        // paginator's sizes.
        const std::string prefix = path(QStringLiteral("page"));
        EXPECT_EQ(RunProgram({"pdftoppm", "-r", "96", "-f", "1", "-l", "1", "-singlefile", "-png", pdf, prefix}).exitCode, 0);
        return QImage(QString::fromStdString(prefix + ".png"));
    }
};

// The bounding box of pixels darker than near-white inside within.
QRect inkBox(const QImage& image, QRect within = {})
{
    if (within.isNull())
        within = image.rect();
    // Clipping lets callers pass a rectangle that runs past the image without reading pixels
    // outside it.
    within &= image.rect();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Ink is a colour whose three channels add up to less than 720. Mid grey (128 each,
            // 384) counts, the faintest edge smoothing does not.
            if (c.red() + c.green() + c.blue() < 3 * 240) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    // right stays -1 when no ink was found, and the result is then a null rectangle, which callers
    // test with isNull().
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

void addParagraphs(RichItems& items, const QString& prefix, int count)
{
    for (int i = 1; i <= count; ++i)
        items.addParagraph(QStringLiteral("%1 line %2").arg(prefix).arg(i), 0);
}

TEST_F(Pages, PdfinfoCountsThePagesThePaginatorCounted)
{
    struct Case {
        const char* sample;
        const char* page;
        bool landscape;
    };
    const Case cases[] = {
        {"all", "A4", false}, {"all", "A4", true}, {"all", "Letter", false}, {"all", "Letter", true}, {"pages", "A4", false},
        {"pages", "A4", true}, {"pages", "Letter", false}, {"pages", "Letter", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sample) + " " + c.page + (c.landscape ? " landscape" : ""));
        std::optional<RichDocument> document = makeSample(QString::fromLatin1(c.sample));
        ASSERT_TRUE(document);
        const std::string in = save(*document);
        // The same options go to the page count and to the PDF, since paper and orientation decide
        // where the pages break.
        std::vector<std::string> options{"--page", c.page, "--page-numbers"};
        if (c.landscape)
            options.push_back("--landscape");
        const int count = probePages(in, options);
        // Has to stop the test here: with -1 or 0 pages the comparisons below would say nothing.
        ASSERT_GT(count, 0);
        // A rough range, for this one case only; other paper sizes and landscape hold a different
        // amount on a page.
        if (std::string(c.sample) == "pages" && std::string(c.page) == "A4" && !c.landscape) {
            EXPECT_GE(count, 80);
            EXPECT_LE(count, 130);
        }
        const std::string pdf = printPdf(in, options);
        EXPECT_EQ(pdfPages(pdf), count);
        // "n/N" on every page.
        const QStringList texts = pdfTexts(pdf);
        // Stops on a mismatch because the loop below indexes texts by page number.
        ASSERT_EQ(texts.size(), count);
        for (int page = 1; page <= count; ++page)
            EXPECT_TRUE(texts[page - 1].contains(QStringLiteral("%1/%2").arg(page).arg(count))) << page;
    }
}

TEST_F(Pages, APageBreakAndEachAppendedDocumentStartAPage)
{
    RichDocument document = plainDocument();
    addParagraphs(document.items, QStringLiteral("lead"), 10);
    int at = document.items.addParagraph(QStringLiteral("BREAKHERE starts a page"), 0);
    document.items.setPageBreak(at, true);
    addParagraphs(document.items, QStringLiteral("after"), 5);
    // Documents appended with a page break before each, some longer than a page.
    for (int n = 1; n <= 3; ++n) {
        RichDocument part = plainDocument();
        part.items.addParagraph(QStringLiteral("DOCUMENT%1 begins").arg(n), 0);
        addParagraphs(part.items, QStringLiteral("doc%1").arg(n), n * 40);
        // Read before the insertion: the part goes in after the last item, so its first item lands
        // at the old count. The break can only be set once the item is there.
        const int first = document.items.count();
        document.insertDocument(part, document.items.count() - 1);
        document.items.setPageBreak(first, true);
    }
    const std::string pdf = printPdf(save(document));
    const QStringList texts = pdfTexts(pdf);
    // At least the lead page, the page of the break and one for each of the three documents. The
    // second and third document have 80 and 120 lines and may take more.
    ASSERT_GE(texts.size(), 5);
    QStringList starts;
    for (const QString& text : texts)
        starts << firstLine(text);
    EXPECT_EQ(starts[0], QStringLiteral("lead line 1"));
    EXPECT_EQ(starts[1], QStringLiteral("BREAKHERE starts a page"));
    for (int n = 1; n <= 3; ++n) {
        const QString begins = QStringLiteral("DOCUMENT%1 begins").arg(n);
        EXPECT_TRUE(starts.contains(begins)) << begins.toStdString();
        // Nothing of the document before it shares its first page.
        for (const QString& text : texts)
            if (firstLine(text) == begins && n > 1) {
                EXPECT_FALSE(text.contains(QStringLiteral("doc%1 line").arg(n - 1)));
            }
    }
    // Two tools that read the file separately have to agree on the number of pages.
    EXPECT_EQ(pdfPages(pdf), texts.size());
}

TEST_F(Pages, TableRowsStayWholeUnlessTallerThanAPage)
{
    RichDocument document = plainDocument();
    document.items.addParagraph(QStringLiteral("table follows"), 0);
    // Rows 0 to 59 are short and must stay whole; row 60 is the one that has to be split.
    RichItem tableItem = RichItem::makeTable(61, 2);
    RichTable& table = *tableItem.table;
    for (int row = 0; row < 60; ++row) {
        for (int col = 0; col < 2; ++col) {
            RichItems& cell = table.cell(row, col).items;
            cell.clear();
            cell.addParagraph(QStringLiteral("R%1C%2a").arg(row).arg(col), 0);
            cell.addParagraph(QStringLiteral("R%1C%2b").arg(row).arg(col), 0);
            // Every third row is one line higher, so the page ends do not fall at the same place
            // in each row.
            if (row % 3 == 0)
                cell.addParagraph(QStringLiteral("R%1C%2c").arg(row).arg(col), 0);
        }
    }
    // The last row is taller than a page: it breaks between its lines.
    RichItems& tall = table.cell(60, 0).items;
    tall.clear();
    addParagraphs(tall, QStringLiteral("TALL"), 120);
    // table and tall refer into tableItem, so all cells are filled before it is moved away.
    document.items.append(std::move(tableItem));
    document.items.addParagraph(QStringLiteral("table ends"), 0);
    const std::string pdf = printPdf(save(document));
    const QStringList texts = pdfTexts(pdf);
    ASSERT_GE(texts.size(), 3);
    auto pageOf = [&](const QString& word) {
        const QRegularExpression whole(QStringLiteral("\\b%1\\b").arg(word));
        int found = -1;
        for (int i = 0; i < texts.size(); ++i)
            if (texts[i].contains(whole)) {
                // Catches a row that shows at the end of one page and again at the start of the
                // next. Two hits on the same page count as one.
                EXPECT_EQ(found, -1) << word.toStdString() << " printed twice";
                found = i;
            }
        EXPECT_GE(found, 0) << word.toStdString();
        return found;
    };
    int rowsOnLaterPages = 0;
    for (int row = 0; row < 60; ++row) {
        const int page = pageOf(QStringLiteral("R%1C0a").arg(row));
        // Both lines of the left cell and the later lines of the right cell have to share the page
        // of the row's first line; a row cut at any of them would fail here.
        EXPECT_EQ(pageOf(QStringLiteral("R%1C0b").arg(row)), page) << row;
        EXPECT_EQ(pageOf(QStringLiteral("R%1C1b").arg(row)), page) << row;
        if (row % 3 == 0) {
            EXPECT_EQ(pageOf(QStringLiteral("R%1C1c").arg(row)), page) << row;
        }
        rowsOnLaterPages += page > 0 ? 1 : 0;
    }
    // Without this the test would also pass if the whole table fitted on the first page and
    // nothing was ever broken.
    EXPECT_GT(rowsOnLaterPages, 0);
    // Every line of the tall row is printed once, over more than one page.
    EXPECT_LT(pageOf(QStringLiteral("TALL line 1")), pageOf(QStringLiteral("TALL line 120")));
    // The result is not needed: pageOf() itself checks that the line appears, and on one page
    // only.
    for (int line = 1; line <= 120; ++line)
        pageOf(QStringLiteral("TALL line %1").arg(line));
}

TEST_F(Pages, RangesAndCopiesCollatedOrNot)
{
    RichDocument document = plainDocument();
    // One paragraph to a page, so the page number also tells which text must be on it.
    for (int page = 1; page <= 4; ++page) {
        const int at = document.items.addParagraph(QStringLiteral("content of page %1").arg(page), 0);
        document.items.setPageBreak(at, true);
    }
    const std::string in = save(document);
    struct Case {
        std::vector<std::string> options;
        QStringList footers;
    };
    // The range 3-9 is cut to the last page, 4. The footers count against the whole document, so a
    // printed part still says 3/4 and not 1/2.
    const Case cases[] = {
        {{"--pages", "2-3", "--copies", "2", "--collate"}, {"2/4", "3/4", "2/4", "3/4"}},
        {{"--pages", "2-3", "--copies", "2"}, {"2/4", "2/4", "3/4", "3/4"}},
        {{"--pages", "3-9"}, {"3/4", "4/4"}},
        {{"--copies", "1"}, {"1/4", "2/4", "3/4", "4/4"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        options.push_back("--page-numbers");
        const std::string pdf = printPdf(in, options);
        const QStringList texts = pdfTexts(pdf);
        QStringList footers;
        for (const QString& text : texts) {
            const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("\\b(\\d/4)\\b")).match(text);
            // The first character of the footer is the page's number, which the next check looks
            // for in the page's own text. A footer on the wrong page would not match it.
            footers << (match.hasMatch() ? match.captured(1) : QString());
            // The page's own content is on it.
            EXPECT_TRUE(text.contains(QStringLiteral("content of page %1").arg(footers.back().left(1))));
        }
        EXPECT_EQ(footers, c.footers) << footers.join(QLatin1Char(' ')).toStdString();
    }
    // The same orders asked for directly, without a printer: collated runs through the range once
    // for each copy, otherwise each page is repeated in place.
    EXPECT_EQ(RichPrint::pageOrder(2, 3, 2, true), (std::vector<int>{2, 3, 2, 3}));
    EXPECT_EQ(RichPrint::pageOrder(2, 3, 2, false), (std::vector<int>{2, 2, 3, 3}));
    EXPECT_TRUE(RichPrint::pageOrder(3, 2, 1, false).empty());
}

TEST_F(Pages, NoInkOutsideThePrintAreaButThePageNumber)
{
    RichDocument document = plainDocument();
    // A grey background turns the whole print area into ink, so its edges can be measured.
    document.fields.backColor = RGBColor(128, 128, 128);
    addParagraphs(document.items, QStringLiteral("grey"), 20);
    const QImage picture = pdfPicture(printPdf(save(document), {"--page-numbers"}));
    ASSERT_FALSE(picture.isNull());
    // A4 at 96 dots per inch.
    EXPECT_NEAR(picture.width(), 210 / 25.4 * 96, 1);
    EXPECT_NEAR(picture.height(), 297 / 25.4 * 96, 1);
    const double margin = 20 / 25.4 * 96;
    // The search for the area ends here, 20 mm above the paper's end, so that the page number
    // below cannot stretch the box.
    const int areaBottom = static_cast<int>(picture.height() - margin);
    // The grey print area: 20 mm from every edge, within a pixel.
    const QRect area = inkBox(picture, QRect(0, 0, picture.width(), areaBottom));
    EXPECT_NEAR(area.left(), margin, 1);
    EXPECT_NEAR(area.top(), margin, 1);
    EXPECT_NEAR(picture.width() - 1 - area.right(), margin, 1);
    EXPECT_NEAR(picture.height() - 1 - area.bottom(), margin, 1.5);
    // Below it only the page number, centred, in the 20 pixels under the area.
    const QRect below = inkBox(picture, QRect(0, area.bottom() + 2, picture.width(), picture.height()));
    // The search for the number started two rows below the area, leaving out a row that may be
    // shaded where the grey ends. A null box would mean that no number was printed.
    ASSERT_FALSE(below.isNull());
    EXPECT_LE(below.bottom(), area.bottom() + 20);
    EXPECT_NEAR((below.left() + below.right()) / 2.0, picture.width() / 2.0, 4);
    EXPECT_LT(below.width(), 40);
}

TEST_F(Pages, APageDrawnInProcessInksWhereTheRenderedPdfDoes)
{
    RichDocument document = plainDocument();
    addParagraphs(document.items, QStringLiteral("Ink test"), 12);
    // The rule gives the page ink that does not depend on fonts.
    RichItem line = RichItem::makeLine(RGBColor(0, 0, 0), 2, LineStyle::Plain);
    document.items.append(line);
    document.items.addParagraph(QStringLiteral("the last line, somewhat longer than the others"), 0);
    // Four different margins, in the order left, right, top, bottom as in PrintMargins, so that
    // two of them swapped would move the ink.
    const QImage fromPdf = pdfPicture(printPdf(save(document), {"--margins", "25,15,30,10"}));
    RichPrint print;
    print.setMargins({25, 15, 30, 10});
    print.format(document);
    // pdfPicture() shows only the first page, so the comparison needs a document that fits on one.
    ASSERT_EQ(print.pageCount(), 1);
    const QImage drawn = print.renderPage(1);
    EXPECT_NEAR(drawn.width(), fromPdf.width(), 1);
    EXPECT_NEAR(drawn.height(), fromPdf.height(), 1);
    // Qt draws one picture and poppler the other. Their smoothing differs at the edges, hence the
    // 3 pixels allowed on each side.
    const QRect a = inkBox(drawn), b = inkBox(fromPdf);
    ASSERT_FALSE(a.isNull());
    EXPECT_NEAR(a.left(), b.left(), 3);
    EXPECT_NEAR(a.top(), b.top(), 3);
    EXPECT_NEAR(a.right(), b.right(), 3);
    EXPECT_NEAR(a.bottom(), b.bottom(), 3);
}

TEST(Paginator, APictureTallerThanThePageGetsAPageOfItsOwnCutAtItsEnd)
{
    RichDocument document = plainDocument();
    document.items.addParagraph(QStringLiteral("before"), 0);
    // The 40 x 40 image is shown 3000 pixels high, about three times the 971 rows of the print
    // area.
    document.items.append(RichItem::makePicture(samplePng(40, 40), 40, 3000));
    document.items.addParagraph(QStringLiteral("after"), 0);
    RichPrint print;
    print.format(document);
    ASSERT_EQ(print.pageCount(), 3);
    const int area = print.printArea().height();
    EXPECT_EQ(print.pageBottom(2) - print.pageTop(2), area);
    // The 2029 rows that did not fit are dropped and not carried over: the next page starts after
    // the whole picture.
    EXPECT_GE(print.pageTop(3), print.pageTop(2) + 3000);
    // Pages may leave rows between them but must not overlap, or a line would show twice.
    EXPECT_LE(print.pageBottom(1), print.pageTop(2));
}

TEST(Paginator, ProgressEventsAndTheirTexts)
{
    RichDocument document = plainDocument();
    for (int page = 1; page <= 3; ++page) {
        const int at = document.items.addParagraph(QStringLiteral("page %1").arg(page), 0);
        document.items.setPageBreak(at, true);
    }
    RichPrint print;
    QStringList seen;
    // Runs inside format(), so the texts are collected in the order the stages are sent.
    print.onProgress = [&](PrintStage stage, int page) { seen << printProgressText(stage, page); };
    print.format(document);
    // Three breaks give three pages and no blank one in front. The closing empty text lets a
    // status line clear itself.
    EXPECT_EQ(seen, (QStringList{"Repaginating...", "Repaginating and Formatting Page 1", "Repaginating and Formatting Page 2",
                                 "Repaginating and Formatting Page 3", ""}));
    EXPECT_EQ(printProgressText(PrintStage::PrintingStarted, 0), QStringLiteral("Starting to print..."));
    EXPECT_EQ(printProgressText(PrintStage::PrintingPage, 7), QStringLiteral("Printing Page 7"));
    EXPECT_EQ(printProgressText(PrintStage::PrintingFinished, 7), QString());
    const int formats = print.formatCount();
    // The prepaint event on screen: page, count and the area inside the margins.
    std::vector<int> prepainted;
    print.onPagePrepaint = [&](QPainter&, int page, int count, const QRect& area) {
        // Page and count packed into one number: page 2 of 3 gives 23. A single entry also shows
        // that drawing a page raises the event once.
        prepainted.push_back(page * 10 + count);
        EXPECT_EQ(area, print.printArea());
    };
    const QImage image = print.renderPage(2);
    EXPECT_EQ(image.size(), print.pageSize());
    EXPECT_EQ(prepainted, std::vector<int>{23});
    EXPECT_EQ(print.pageSize(), QSize(794, 1123));
    // 20 mm is 75.59 pixels and rounds to 76, so the area is 642 x 971.
    EXPECT_EQ(print.printArea(), QRect(76, 76, 794 - 152, 1123 - 152));
    // An empty document has no pages; drawing a page out of range draws nothing.
    print.format(plainDocument());
    EXPECT_EQ(print.pageCount(), 0);
    // Formatting an empty document counts as well, otherwise a view would go on showing the old
    // pages.
    EXPECT_GT(print.formatCount(), formats);
    EXPECT_TRUE(inkBox(print.renderPage(1)).isNull());
}

}  // namespace

TEST(Paginator, TablesWithoutBordersPrintNoEditorGuides)
{
    // A white table without borders on white paper: no ink at all, though
    // the editors draw dotted guides for such borders.
    RichDocument document = plainDocument();
    RichItem item = RichItem::makeTable(2, 2);
    // With both widths at zero no border is visible, which is the case the editors mark with
    // guides.
    item.table->borderWidth = 0;
    item.table->cellBorderWidth = 0;
    document.items.append(std::move(item));
    // A precondition: if the guides were already off, a page without ink would prove nothing.
    ASSERT_EQ(GetTableGridStyle(), TableGridStyle::Dotted);
    RichPrint print;
    print.format(document);
    ASSERT_EQ(print.pageCount(), 1);
    const QImage page = print.renderPage(1);
    int ink = 0;
    // Counts every pixel darker than 250, a stricter limit than in inkBox(), so that even a light
    // grey dot is found.
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            ink += qGray(page.pixel(x, y)) < 250;
    EXPECT_EQ(ink, 0);
    // Drawing switches the guides off for a moment; the editors must find them on again
    // afterwards.
    EXPECT_EQ(GetTableGridStyle(), TableGridStyle::Dotted);
}

// print_probe end to end: a real preview prints through its commands to PDF
// files that poppler (pdfinfo, pdftotext, pdftoppm) reads back: page counts,
// footers and headers, page ranges with copies and collation, the current
// page, picture tiles and list tables.
#include "app/printing/preview_rules.h"
#include "app/printing/print_test_support.h"

#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

namespace {

class PrintProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(dir.path().empty());
        document = dir.file("sample.xml");
        const QByteArray xml = saveRichXml(SamplePagesDocument(12));
        WriteTestFile(document, xml.toStdString());
        pdf = dir.file("out.pdf");
    }
    // Runs the probe with ZENTAVO_HOME in the test's folder.
    ProgramResult probe(std::vector<std::string> arguments)
    {
        std::vector<std::string> command = {"env", "QT_QPA_PLATFORM=offscreen", "ZENTAVO_HOME=" + dir.path(),
                                            PRINT_PROBE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        command.insert(command.end(), {"--pdf", pdf});
        return RunProgram(command);
    }
    // "Sample page N" of each printed page, as digits ("2323").
    std::string pageOrder()
    {
        std::string order;
        for (int page = 1; page <= PdfPageCount(pdf); ++page) {
            std::smatch match;
            const std::string text = PdfPageText(pdf, page);
            static const std::regex sample("Sample page (\\d+)");
            order += std::regex_search(text, match, sample) ? match[1].str() : std::string("?");
        }
        return order;
    }
    // Page (1-based) rendered by pdftoppm at 96 dots per inch.
    QImage pageImage(int page)
    {
        const std::string prefix = dir.file("page");
        RunProgram({"pdftoppm", "-r", "96", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
                    "-png", pdf, prefix});
        return QImage(QString::fromStdString(prefix + ".png"));
    }
    TestTempDir dir;
    std::string document, pdf;
};

// Dark pixels in rows [top, bottom) of an image.
int inkInRows(const QImage& image, int top, int bottom)
{
    int ink = 0;
    for (int y = std::max(0, top); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                ++ink;
    return ink;
}

TEST_F(PrintProbe, TwelvePagesWithTheDefaultFooter)
{
    const ProgramResult result = probe({"preview", document});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "pages 12\n");
    EXPECT_EQ(PdfPageCount(pdf), 12);
    EXPECT_NE(PdfPageText(pdf, 3).find("Page: 3 of 12"), std::string::npos) << PdfPageText(pdf, 3);
    EXPECT_EQ(pageOrder(), "123456789101112");
}

TEST_F(PrintProbe, NativeFormAndOtherBracketedWordsAsWritten)
{
    const std::string native = dir.file("sample.ztn");
    WriteTestFile(native, saveRichNative(SamplePagesDocument(2)).toStdString());
    ASSERT_EQ(probe({"preview", native, "--footer", "[NOTETITLE] [PageNumber]"}).exitCode, 0);
    EXPECT_EQ(PdfPageCount(pdf), 2);
    EXPECT_NE(PdfPageText(pdf, 2).find("[NOTETITLE] 2"), std::string::npos) << PdfPageText(pdf, 2);
}

TEST_F(PrintProbe, ADisabledHeaderLeavesNoInkAboveThePrintArea)
{
    // Print area from 25 mm down: 94 pixels at 96 to the inch.
    const int top = static_cast<int>(std::lround(25 * 96 / 25.4));
    ASSERT_EQ(probe({"preview", document, "--header", "Heading [PageNumber]", "--margins", "20,20,25,20"}).exitCode, 0);
    EXPECT_GT(inkInRows(pageImage(4), 0, top - 2), 0);
    ASSERT_EQ(probe({"preview", document, "--header", "Heading [PageNumber]", "--no-header", "--margins",
                     "20,20,25,20"})
                  .exitCode,
              0);
    for (int page = 1; page <= 12; ++page)
        EXPECT_EQ(inkInRows(pageImage(page), 0, top - 2), 0) << "page " << page;
}

TEST_F(PrintProbe, RangesCopiesCollationAndTheCurrentPage)
{
    ASSERT_EQ(probe({"preview", document, "--range", "2-3", "--copies", "2", "--collate"}).exitCode, 0);
    EXPECT_EQ(pageOrder(), "2323");
    ASSERT_EQ(probe({"preview", document, "--range", "2-3", "--copies", "2"}).exitCode, 0);
    EXPECT_EQ(pageOrder(), "2233");
    ASSERT_EQ(probe({"preview", document, "--current-page", "5", "--copies", "3", "--collate"}).exitCode, 0);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    EXPECT_EQ(pageOrder(), "5");
    EXPECT_NE(PdfPageText(pdf, 1).find("Page: 5 of 12"), std::string::npos);
}

TEST_F(PrintProbe, AGreekHeaderPrintsAsUnicodeText)
{
    ASSERT_EQ(probe({"preview", document, "--header", "Σελίδα [PageNumber] — Ωμέγα"}).exitCode, 0);
    EXPECT_NE(PdfPageText(pdf, 7).find("Σελίδα 7 — Ωμέγα"), std::string::npos) << PdfPageText(pdf, 7);
}

TEST_F(PrintProbe, APictureTilesOverPagesInRows)
{
    // The tile of A4 with 20 mm margins at the printer's resolution.
    const int dpi = 1200;
    const QSize paper(static_cast<int>(std::lround(210 / 25.4 * dpi)), static_cast<int>(std::lround(297 / 25.4 * dpi)));
    const QSize tile = PrintableSizeInScreenPixels({paper, QRect(QPoint(0, 0), paper), dpi}, 20, 20, 20, 20, 96);
    ASSERT_FALSE(tile.isEmpty());
    const int width = tile.width() * 5 / 2, height = tile.height() * 6 / 5;
    const ProgramResult result = probe({"tiles", std::to_string(width), std::to_string(height)});
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "pages 6\n");
    EXPECT_EQ(PdfPageCount(pdf), 6);
    // The picture's red rises from left to right, its green from top to
    // bottom: page 3 starts at the third column's left edge, page 4 at the
    // second row's top.
    const int corner = static_cast<int>(std::lround(20 * 96 / 25.4)) + 3;
    const QImage third = pageImage(3);
    ASSERT_FALSE(third.isNull());
    const QColor right = third.pixelColor(corner, corner);
    EXPECT_NEAR(right.red(), 2 * tile.width() * 255 / (width - 1), 6);
    EXPECT_LT(right.green(), 8);
    // Beyond the picture's right edge the tile is white paper.
    EXPECT_EQ(third.pixelColor(corner + tile.width() / 2 + 10, corner).lightness(), 255);
    const QColor below = pageImage(4).pixelColor(corner, corner);
    EXPECT_LT(below.red(), 8);
    EXPECT_NEAR(below.green(), tile.height() * 255 / (height - 1), 6);
}

TEST_F(PrintProbe, AThreeLevelTreeAsATable)
{
    const std::string tsv = dir.file("tree.tsv");
    WriteTestFile(tsv, "Subject\tOwner\n"
                       "Projects\tAnn\n"
                       "\tLaunch\tBo\n"
                       "\t\tPoster\tCy\n"
                       "\tBudget\tDi\n"
                       "Errands\tEd\n");
    ASSERT_EQ(probe({"tree", tsv}).exitCode, 0);
    const std::string text = PdfPageText(pdf, 1);
    for (const char* word : {"Subject", "Owner", "Projects", "Launch", "Poster", "Budget", "Errands", "Cy"})
        EXPECT_NE(text.find(word), std::string::npos) << word << "\n" << text;
    EXPECT_NE(text.find("Total number of items: 5"), std::string::npos) << text;
    // Two blanks per level: each level starts further right, by the same step.
    const std::string boxes = RunProgram({"pdftotext", "-bbox", pdf, "-"}).output;
    auto left = [&](const std::string& word) {
        std::smatch match;
        const std::regex pattern("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
        return std::regex_search(boxes, match, pattern) ? std::stod(match[1]) : -1.0;
    };
    const double level0 = left("Projects"), level1 = left("Launch"), level2 = left("Poster");
    ASSERT_GT(level0, 0);
    EXPECT_GT(level1, level0 + 1);
    EXPECT_NEAR(level2 - level1, level1 - level0, 0.6);
    EXPECT_NEAR(left("Budget"), level1, 0.6);
    EXPECT_NEAR(left("Errands"), level0, 0.6);
}

} // namespace

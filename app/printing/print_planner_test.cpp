// A year planner printed through the data module: the preview lays the
// control out anew for one page, the PDF it prints is rendered by pdftoppm,
// and the page shows the twelve month rows and an event's bar in its
// type's colour; a page setup change lays it out again on one page.
#include "app/printing/print_prev.h"

#include "testing/support/temp_dir.h"
#include "platform/yearplanner/yearplanner.h"
#include "app/printing/print_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

using PrintPlanner = PrintModuleTest;

// Pixels of Page as near Colour as Tolerance allows on every channel.
int pixelsNear(const QImage& Page, const QColor& Colour, int Tolerance)
{
    int count = 0;
    for (int y = 0; y < Page.height(); ++y)
        for (int x = 0; x < Page.width(); ++x) {
            const QColor c = Page.pixelColor(x, y);
            if (std::abs(c.red() - Colour.red()) <= Tolerance && std::abs(c.green() - Colour.green()) <= Tolerance &&
                std::abs(c.blue() - Colour.blue()) <= Tolerance)
                ++count;
        }
    return count;
}

// The rows (y) where a run of Colour at least Width pixels wide starts.
int rowsWithRun(const QImage& Page, const QColor& Colour, int Width)
{
    int rows = 0;
    for (int y = 0; y < Page.height(); ++y) {
        int run = 0, best = 0;
        for (int x = 0; x < Page.width(); ++x) {
            const QColor c = Page.pixelColor(x, y);
            run = std::abs(c.red() - Colour.red()) + std::abs(c.green() - Colour.green()) +
                              std::abs(c.blue() - Colour.blue()) <=
                          12
                      ? run + 1
                      : 0;
            best = std::max(best, run);
        }
        if (best >= Width)
            ++rows;
    }
    return rows;
}

TEST_F(PrintPlanner, APlannerPrintsOnOnePageWithItsMonthsAndItsEventBar)
{
    InstallPrintPreview(*module);
    TYearPlanner planner;
    planner.resize(900, 500);
    planner.SetYear(2026);
    planner.Colors.EvenMonth = RGBColor(255, 255, 204);
    planner.Colors.OddMonth = RGBColor(255, 232, 151);
    planner.EventTypes[5] = {RGBColor(191, 40, 40), RGBColor(255, 255, 255), QStringLiteral("Trade Show")};
    TYearPlannerItemSource source;
    planner.SetItemSource(&source);
    source.Add({QStringLiteral("zentv"), QStringLiteral("Fair"), EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 20), 5, 1});

    TestTempDir dir;
    const std::string pdf = dir.file("planner.pdf");
    TScopedPrintPresenters presenters([&](TPrintDialog& Dialog, QPrinter& Printer) {
        Printer.setOutputFileName(QString::fromStdString(pdf));
        Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        return true;
    });
    ASSERT_TRUE(module->PrintYearPlanner(&planner, 1));
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const std::string prefix = dir.file("page");
    ASSERT_EQ(RunProgram({"pdftoppm", "-r", "96", "-singlefile", "-png", pdf, prefix}).exitCode, 0);
    const QImage page(QString::fromStdString(prefix + ".png"));
    ASSERT_FALSE(page.isNull());
    // The month rows in their two fills, and the event's bar in its type's.
    EXPECT_GT(pixelsNear(page, QColor(255, 255, 204), 6), 1000);
    EXPECT_GT(pixelsNear(page, QColor(255, 232, 151), 6), 1000);
    EXPECT_GE(rowsWithRun(page, QColor(191, 40, 40), 40), 3);
    EXPECT_EQ(rowsWithRun(page, QColor(40, 40, 191), 40), 0);
    // The page's year planner is laid out for the page: its rows span most
    // of the page's height, not the 500 pixels of the control.
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < page.height(); ++y)
        if (pixelsNear(page.copy(0, y, page.width(), 1), QColor(255, 232, 151), 6) > 20) {
            firstRow = firstRow < 0 ? y : firstRow;
            lastRow = y;
        }
    EXPECT_GT(lastRow - firstRow, page.height() / 2);
}

TEST_F(PrintPlanner, ThePreviewShowsOnePageForTheControl)
{
    InstallPrintPreview(*module);
    TYearPlanner planner;
    planner.resize(600, 300);
    TPrintPrev preview(nullptr, *module);
    preview.PreviewPage([&planner](QPainter& Painter, const QSize& Size) { planner.RenderPage(Painter, Size); });
    preview.PreparePages();
    EXPECT_TRUE(preview.PictureMode());
    EXPECT_EQ(preview.lblPage->text(), QStringLiteral("Page 1 of 1"));
    EXPECT_EQ(preview.ControlPicture.size(), preview.PrintableSizeInScreenPixels());
    // A narrower page lays the planner out again, still on one page.
    module->PrintPageSettings.LeftMargin = 60;
    preview.SetMarginsFromPageSettings();
    preview.Repaginate();
    EXPECT_EQ(preview.lblPage->text(), QStringLiteral("Page 1 of 1"));
    EXPECT_EQ(preview.ControlPicture.size(), preview.PrintableSizeInScreenPixels());
}

}  // namespace

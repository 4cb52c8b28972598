// The print preview window offscreen: its styles and start values, zoom and
// status, the page strip, the page setup road (OK re-paginates, Cancel
// changes nothing), printing through the shared dialogs to PDF, list
// printing through the data module, and its screenshot.
#include "app/printing/print_prev.h"

#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richwrappers/rv_print_preview.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/temp_dir.h"
#include "testing/support/modal_answer.h"
#include "foundation/folders/folders.h"
#include "foundation/winutils/desktop_checks.h"
#include "app/printing/page_setup_form.h"
#include "app/printing/page_strip.h"
#include "app/printing/preview_rules.h"
#include "app/printing/print_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// Runs action on the first modal dialog of type T once it shows.
template <typename T>
ModalAnswer WhenShown(const std::function<void(T&)>& action)
{
    // The action is copied into the handler, because the std::function built from a caller's
    // lambda is a temporary that ends before the dialog appears. What the lambda captures by
    // reference must still outlive the modal call.
    return AnswerModal<T>([action](T* dialog) { action(*dialog); });
}

// Gives each test its own preview window on the base fixture's data module. Tests that need pages
// call load() first; the others work on the window just as its constructor left it.
class PrintPreview : public PrintModuleTest {
protected:
    void SetUp() override
    {
        PrintModuleTest::SetUp();
        preview = std::make_unique<TPrintPrev>(nullptr, *module);
        // The constructor takes over a stored placement, so the size is set after it. The fitted
        // zoom and the strip's geometry then don't depend on what an earlier window saved.
        preview->resize(900, 700);
    }
    void load(int pages)
    {
        // Just the items are replaced, so prve keeps its own style sheet. PreparePages() then
        // paginates, binds the preview and goes to page 1, which is why tests can expect "Page 1
        // of N" right after load().
        preview->prve->document().items = SamplePagesDocument(pages).items;
        preview->PreparePages();
    }
    // A member of the derived fixture is destroyed before the base fixture's members. That order
    // matters because the window holds a reference to the data module, not a copy.
    std::unique_ptr<TPrintPrev> preview;
};

TEST_F(PrintPreview, StylesCommandsAndStartValues)
{
    EXPECT_EQ(preview->windowTitle(), "Print Preview");
    const StyleSheet& sheet = preview->prvs();
    // ASSERT rather than EXPECT: the lines below index up to textStyles[5] and would read past the
    // end of a shorter sheet.
    ASSERT_EQ(sheet.textStyles.size(), 6u);
    const char* const names[] = {"Normal text", "Heading", "Subheading", "Keywords", "Jump 1", "Jump 2"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sheet.textStyles[i].name, names[i]);
        EXPECT_EQ(sheet.textStyles[i].fontName, "Arial");
        EXPECT_EQ(sheet.textStyles[i].size, 8);
    }
    EXPECT_TRUE(sheet.textStyles[1].bold);
    EXPECT_TRUE(sheet.textStyles[2].bold);
    EXPECT_TRUE(sheet.textStyles[3].italic);
    EXPECT_EQ(sheet.textStyles[3].color, RGBColor(128, 0, 0));
    EXPECT_TRUE(sheet.textStyles[4].hyperlink && sheet.textStyles[4].underline);
    EXPECT_EQ(sheet.textStyles[5].color, RGBColor(0, 128, 0));
    ASSERT_EQ(sheet.paraStyles.size(), 2u);
    EXPECT_EQ(sheet.paraStyles[0].name, "Paragraph Style");
    EXPECT_EQ(sheet.paraStyles[1].alignment, ParaAlignment::Center);

    // load() has not run here, so this is the paginator's own 20 mm start value and not the one
    // SetMarginsFromPageSettings() sets.
    EXPECT_EQ(preview->RVPrint1.margins().left, 20);
    EXPECT_EQ(preview->HeaderText, "");
    // The template is kept with its placeholders. They are filled in when a page is drawn; the PDF
    // test below finds "Page: 3 of 4" on paper.
    EXPECT_EQ(preview->FooterText, "Page: [PageNumber] of [PageCount]");
    EXPECT_EQ(preview->gbVolume->Min(), 5);
    EXPECT_EQ(preview->gbVolume->Max(), 500);
    EXPECT_EQ(preview->gbVolume->LargeChange(), 10);
    EXPECT_EQ(preview->gbVolume->Value(), 100);
    EXPECT_EQ(preview->gbPosition->Min(), 1);
    const std::pair<QAction*, const char*> hints[] = {
        {preview->TBItem1, "First page"}, {preview->TBItem2, "Last page"}, {preview->TBItem3, "Previous page"},
        {preview->TBItem4, "Next page"}, {preview->TBItem7, "Zoom in"}, {preview->TBItem6, "Zoom out"},
        {preview->TBItem11, "Zoom to 100%"}, {preview->TBItem5, "Fit to window"},
        {preview->TBItem10, "Print Page Setup"}, {preview->TBItem9, "Printer setup"},
        {preview->TBItem12, "Print this page"}, {preview->TBItem8, "Print"},
    };
    for (const auto& [action, hint] : hints)
        EXPECT_EQ(action->toolTip(), hint) << action->text().toStdString();
    EXPECT_EQ(preview->MMButton2->text(), "&Close");
    EXPECT_EQ(preview->btnHelp->text(), "&Help");

    // A caller's texts replace the page settings' ones for this window only.
    module->PrintPageSettings.Footer.Text = QStringLiteral("changed later");
    // The constructor copied the footer, so a later change of the page settings does not reach a
    // window that is already open.
    EXPECT_EQ(preview->FooterText, "Page: [PageNumber] of [PageCount]");
}

TEST_F(PrintPreview, ZoomAndStatusSteps)
{
    load(12);
    EXPECT_EQ(preview->lblPage->text(), "Page 1 of 12");
    EXPECT_EQ(preview->lblZoom->text(), "Zoom: 100% ");
    // A step is 5 points and is either taken whole or not at all. Zooming in from 498 gives 503,
    // past the slider's 500, and from 503 nothing more is added. Zooming out from 14 gives 9,
    // while 10 stays 10.
    struct Step {
        int start;  // 0: go on from the last step
        QAction* TPrintPrev::*command;
        int zoom;
    } const steps[] = {
        {498, &TPrintPrev::TBItem7, 503}, {503, &TPrintPrev::TBItem7, 503}, {14, &TPrintPrev::TBItem6, 9},
        {10, &TPrintPrev::TBItem6, 10},   {250, &TPrintPrev::TBItem11, 100},
    };
    for (const Step& step : steps) {
        // Setting the zoom first makes each row independent of the one before: the third row
        // starts at 14, not at the 503 the second one left.
        preview->SetZoom(step.start);
        (preview.get()->*step.command)->trigger();
        EXPECT_EQ(preview->Zoom(), step.zoom) << step.start;
        EXPECT_EQ(preview->lblZoom->text(), QStringLiteral("Zoom: %1% ").arg(step.zoom));
        // The slider ends at 500, so at a zoom of 503 it stands at 500 while the label still reads
        // 503%.
        EXPECT_EQ(preview->gbVolume->Value(), std::min(step.zoom, 500));
        EXPECT_EQ(preview->lblPage->text(), "Page 1 of 12");
    }
    preview->TBItem5->trigger();
    EXPECT_TRUE(preview->rvpp->wholePage());
    // The fitted zoom depends on the window's size, so it is compared with what rvpp reports and
    // not with a fixed number.
    EXPECT_EQ(preview->Zoom(), preview->rvpp->zoomPercent());
    EXPECT_EQ(preview->lblZoom->text(), QStringLiteral("Zoom: %1% ").arg(preview->rvpp->zoomPercent()));
    // Zooming from the fitted page steps from the fitted zoom.
    const int fitted = preview->Zoom();
    // A zoom step leaves whole-page mode and counts from the zoom that was on screen, not from the
    // 100 set before fitting.
    preview->TBItem7->trigger();
    EXPECT_FALSE(preview->rvpp->wholePage());
    EXPECT_EQ(preview->Zoom(), fitted + 5);

    preview->TBItem2->trigger();
    EXPECT_EQ(preview->lblPage->text(), "Page 12 of 12");
    // The "Go to page:" bar gets its range from the page count and its value from the current
    // page, so both are 12 on the last page.
    EXPECT_EQ(preview->gbPosition->Max(), 12);
    EXPECT_EQ(preview->gbPosition->Value(), 12);
    preview->TBItem3->trigger();
    EXPECT_EQ(preview->lblPage->text(), "Page 11 of 12");
    // Going to the first page and then one on gives page 2 whatever page was shown before. The
    // keyboard steps below count on from there: 2, 3, 12, 11.
    preview->TBItem1->trigger();
    preview->TBItem4->trigger();
    EXPECT_EQ(preview->lblPage->text(), "Page 2 of 12");

    // The same from the keyboard.
    preview->show();
    // The key events go to a window that is really on screen; if it never gets there, the test
    // stops here instead of failing on page texts.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    QTest::keyClick(preview.get(), Qt::Key_PageDown);
    EXPECT_EQ(preview->lblPage->text(), "Page 3 of 12");
    QTest::keyClick(preview.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(preview->lblPage->text(), "Page 12 of 12");
    QTest::keyClick(preview.get(), Qt::Key_PageUp);
    EXPECT_EQ(preview->lblPage->text(), "Page 11 of 12");
}

TEST_F(PrintPreview, StripClickShowsThatPageAndThumbnailsAreRenderedOnce)
{
    load(12);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    const TPageStripGeometry geometry = preview->pb->Geometry();
    // The click position and the expected scroll range are multiples of the row height; with 0 the
    // click would land at the top of the strip and prove nothing.
    ASSERT_GT(geometry.RowHeight, 0);
    // Aims at the middle of the third row. With rows 100 pixels high, y is 2 * 100 + 50 = 250,
    // which is page 3 as long as the strip is scrolled to its top.
    QTest::mouseClick(preview->pb, Qt::LeftButton, {}, QPoint(20, 2 * geometry.RowHeight + geometry.RowHeight / 2));
    EXPECT_EQ(preview->rvpp->currentPage(), 3);
    EXPECT_EQ(preview->lblPage->text(), "Page 3 of 12");
    EXPECT_EQ(preview->pb->CurrentPage(), 3);

    // repaint() paints at once, unlike update(), so the render count read on the next line already
    // includes this paint.
    preview->pb->repaint();
    const int rendered = preview->pb->RenderCount();
    EXPECT_GT(rendered, 0);
    preview->pb->repaint();
    preview->pb->repaint();
    // Two further paints leave the count alone, because thumbnails are kept after their first
    // rendering. Repaginate() must drop them, or the strip would go on showing the old pages.
    EXPECT_EQ(preview->pb->RenderCount(), rendered);
    // A new pagination renders again.
    preview->Repaginate();
    preview->pb->repaint();
    EXPECT_GT(preview->pb->RenderCount(), rendered);
    // The scroll range is in pixels over the rows of the whole document: 12 pages of 100 pixels
    // would give 1200.
    EXPECT_EQ(preview->RangeBar1->Range(), 12 * geometry.RowHeight);
}

TEST_F(PrintPreview, PageSetupOkStoresAndRepaginatesCancelChangesNothing)
{
    load(3);
    const TPrintPageSettings before = module->PrintPageSettings;
    // The answer is set up before the command is called, because TBItem10Click() does not return
    // until the modal dialog closes. The returned object is held in a local meanwhile.
    const ModalAnswer cancel = WhenShown<TPageSetupForm>([](TPageSetupForm& form) {
        form.RzMultiEdit1->setText(QStringLiteral("40"));
        form.MMButton9->click();
    });
    EXPECT_FALSE(preview->TBItem10Click());
    EXPECT_EQ(module->PrintPageSettings, before);
    EXPECT_EQ(preview->RVPrint1.margins().left, 20);

    preview->HeaderText = QStringLiteral("Caller's header");
    // The document has 3 pages before and after the change, so the page count could not show that
    // it was paginated again. The format counter does.
    const int formats = preview->RVPrint1.formatCount();
    const ModalAnswer ok = WhenShown<TPageSetupForm>([](TPageSetupForm& form) {
        // The dialog opens with 20 again, so the 40 typed before Cancel was not kept anywhere.
        EXPECT_EQ(form.RzMultiEdit1->text(), "20");
        form.RzMultiEdit1->setText(QStringLiteral("40"));
        form.RzMultiEdit3->setText(QStringLiteral("35"));
        form.RzCheckBox1->setChecked(true);
        // This text goes to the data module's settings. The window has a header of its own by now,
        // which must survive OK.
        form.RzMultiEdit5->setText(QStringLiteral("Setup header"));
        form.MMButton8->click();
    });
    EXPECT_TRUE(preview->TBItem10Click());
    EXPECT_EQ(module->PrintPageSettings.LeftMargin, 40);
    EXPECT_EQ(module->PrintPageSettings.TopMargin, 35);
    EXPECT_TRUE(module->PrintPageSettings.Header.Enabled);
    EXPECT_EQ(module->PrintPageSettings.Header.Text, "Setup header");
    EXPECT_EQ(preview->RVPrint1.margins().left, 40);
    EXPECT_EQ(preview->RVPrint1.margins().top, 35);
    EXPECT_GT(preview->RVPrint1.formatCount(), formats);
    // Margins are kept in millimetres and the print area in pixels at 96 per inch: 40 * 96 / 25.4
    // = 151.2, rounded to 151.
    EXPECT_EQ(preview->RVPrint1.printArea().left(), static_cast<int>(std::lround(40 * 96 / 25.4)));
    // The window's own texts stay.
    EXPECT_EQ(preview->HeaderText, "Caller's header");
    EXPECT_EQ(preview->lblPage->text(), "Page 1 of 3");
}

TEST_F(PrintPreview, PrintRangesCopiesAndCurrentPageToPdf)
{
    load(4);
    TestTempDir dir;
    const std::string pdf = dir.file("out.pdf");
    // Holds what the simulated user picks. The presenter below copies it into the dialog it is
    // handed, so a test step just changes these fields before it prints.
    TPrintDialog answer;
    bool cancel = false;
    // Takes the place of the print dialogs while it lives. It captures by reference, so later
    // changes to answer and cancel count, and it is declared after them so that it goes first.
    // Returning false stands for Cancel.
    TScopedPrintPresenters presenters([&](TPrintDialog& dialog, QPrinter& printer) {
        EXPECT_EQ(dialog.MinPage, 1);
        printer.setOutputFileName(QString::fromStdString(pdf));
        dialog.PrintRange = answer.PrintRange;
        dialog.FromPage = answer.FromPage;
        dialog.ToPage = answer.ToPage;
        dialog.Copies = answer.Copies;
        dialog.Collate = answer.Collate;
        return !cancel;
    });
    // Gives the printed order as one character per PDF page: the digit after "Sample page ", which
    // is 12 characters long, or "?" where that text is missing. One digit is read, so the document
    // must stay below 10 pages.
    auto pageNumbers = [&] {
        std::string order;
        for (int page = 1; page <= PdfPageCount(pdf); ++page) {
            const std::string text = PdfPageText(pdf, page);
            const size_t at = text.find("Sample page ");
            order += at == std::string::npos ? "?" : text.substr(at + 12, 1);
        }
        return order;
    };
    // Pages 2 to 3 in two copies come out as 2323 when collated and as 2233 when not. The last row
    // still carries 2 and 3 as its range, but all pages are asked for, so the range is ignored and
    // the order is 1234.
    struct Case {
        TPrintDialog::TPrintRange range;
        int from, to, copies;
        bool collate;
        const char* order;
    } const cases[] = {
        {TPrintDialog::TPrintRange::PageNums, 2, 3, 2, true, "2323"},
        {TPrintDialog::TPrintRange::PageNums, 2, 3, 2, false, "2233"},
        {TPrintDialog::TPrintRange::AllPages, 2, 3, 1, false, "1234"},
    };
    for (const Case& c : cases) {
        answer.PrintRange = c.range;
        answer.FromPage = c.from;
        answer.ToPage = c.to;
        answer.Copies = c.copies;
        answer.Collate = c.collate;
        EXPECT_TRUE(preview->TBItem8Click());
        EXPECT_EQ(pageNumbers(), c.order);
        // TBItem8Click() sets the shared dialog's upper limit to the page count before showing it.
        EXPECT_EQ(module->PrintDialog1.MaxPage, 4);
    }
    // A selection prints nothing; Cancel prints nothing.
    std::remove(pdf.c_str());
    answer.PrintRange = TPrintDialog::TPrintRange::Selection;
    // The dialog itself is accepted here, yet the result is false, because a selection has nothing
    // to print in this window.
    EXPECT_FALSE(preview->TBItem8Click());
    cancel = true;
    answer.PrintRange = TPrintDialog::TPrintRange::AllPages;
    EXPECT_FALSE(preview->TBItem8Click());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(pdf)));

    // "print page": the current page once, without collation or copies.
    cancel = false;
    answer.Copies = 3;
    answer.Collate = true;
    // TBItem12Click() paginates again before it prints, so getting page 3 also shows that the
    // current page survives that.
    preview->rvpp->goToPage(3);
    EXPECT_TRUE(preview->TBItem12Click());
    EXPECT_EQ(pageNumbers(), "3");
    // The PDF has a single page, but its footer counts within the whole document: 3 of 4, not 1 of
    // 1.
    EXPECT_NE(PdfPageText(pdf, 1).find("Page: 3 of 4"), std::string::npos);
}

TEST_F(PrintPreview, ListsPrintThroughTheDataModule)
{
    // Sets the data module's hooks. PrintTreeList() reaches the preview window through them.
    InstallPrintPreview(*module);
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({"Subject", "Owner"});
    auto* top = new QStandardItem(QStringLiteral("Quarterly plan"));
    // The child row is added under the first one and the tree is left collapsed; it must be
    // printed and counted all the same.
    top->appendRow({new QStandardItem(QStringLiteral("Budget draft")), new QStandardItem(QStringLiteral("Ann"))});
    model.appendRow({top, new QStandardItem(QStringLiteral("Bo"))});
    QTreeView view;
    view.setModel(&model);
    TestTempDir dir;
    const std::string pdf = dir.file("list.pdf");
    bool seenOpen = false;
    TScopedPrintPresenters presenters([&](TPrintDialog& dialog, QPrinter& printer) {
        // The open mark lasts only while the list is being printed, so it has to be read from
        // inside the dialog call. After the call it must be cleared again.
        seenOpen = module->PrintPreviewOpen;
        printer.setOutputFileName(QString::fromStdString(pdf));
        dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        return true;
    });
    EXPECT_TRUE(module->PrintTreeList(&view, 1));
    EXPECT_TRUE(seenOpen);
    EXPECT_FALSE(module->PrintPreviewOpen);
    const std::string text = PdfPageText(pdf, 1);
    EXPECT_NE(text.find("Quarterly plan"), std::string::npos) << text;
    // The child row's text starts further right than its parent's.
    const std::string boxes = RunProgram({"pdftotext", "-bbox", pdf, "-"}).output;
    // Gives the left edge of a word in points, or -1 when it was not printed. A missing word
    // therefore fails the comparisons below instead of passing unnoticed.
    auto left = [&](const std::string& word) {
        std::smatch match;
        const std::regex pattern("<word xMin=\"([0-9.]+)\"[^>]*>" + word + "</word>");
        return std::regex_search(boxes, match, pattern) ? std::stod(match[1]) : -1.0;
    };
    EXPECT_GT(left("Quarterly"), 0);
    EXPECT_GT(left("Budget"), left("Quarterly") + 2);
    // The total counts rows at both levels, one parent and one child, and not the cells in their
    // two columns.
    EXPECT_NE(text.find("Total number of items: 2"), std::string::npos) << text;
    EXPECT_FALSE(module->PrintTreeList(nullptr, 1));
}

TEST_F(PrintPreview, AListWiderThanThePageKeepsEveryColumnWithinTheMargins)
{
    InstallPrintPreview(*module);
    // Twelve columns of long words: far wider than an A4 page at 8 points.
    QStandardItemModel model;
    QStringList captions;
    // Two-digit numbers with a closing "Col" or "Cell" make each text a single word that is no
    // part of another, so the search further down can't match the wrong column.
    for (int c = 0; c < 12; ++c)
        captions << QStringLiteral("Caption%1Col").arg(c, 2, 10, QLatin1Char('0'));
    model.setHorizontalHeaderLabels(captions);
    QList<QStandardItem*> row;
    for (int c = 0; c < 12; ++c)
        row << new QStandardItem(QStringLiteral("Value%1Cell").arg(c, 2, 10, QLatin1Char('0')));
    model.appendRow(row);
    QTreeView view;
    view.setModel(&model);
    TestTempDir dir;
    const std::string pdf = dir.file("wide.pdf");
    TScopedPrintPresenters presenters([&](TPrintDialog& dialog, QPrinter& printer) {
        printer.setOutputFileName(QString::fromStdString(pdf));
        dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        return true;
    });
    ASSERT_TRUE(module->PrintTreeList(&view, 1));
    const std::string boxes = RunProgram({"pdftotext", "-bbox", pdf, "-"}).output;
    std::smatch page;
    // The PDF's page width is in points, the same unit as the word positions. A right margin of 20
    // mm takes 20 * 72 / 25.4 = 56.7 points off it.
    ASSERT_TRUE(std::regex_search(boxes, page, std::regex("<page width=\"([0-9.]+)\"")));
    // The right margin in points (the page settings keep millimetres).
    const double rightEdge = std::stod(page[1]) - module->PrintPageSettings.RightMargin * 72 / 25.4;
    for (int c = 0; c < 12; ++c)
        for (const char* word : {"Caption%1Col", "Value%1Cell"}) {
            const std::string text = QString::fromLatin1(word).arg(c, 2, 10, QLatin1Char('0')).toStdString();
            std::smatch match;
            // A word that was cut off, broken or left out is not found at all, and the test stops
            // there with the full position list.
            ASSERT_TRUE(std::regex_search(boxes, match, std::regex("xMax=\"([0-9.]+)\"[^>]*>" + text + "</word>")))
                << text << "\n" << boxes;
            // Half a point is allowed for rounding in the positions.
            EXPECT_LE(std::stod(match[1]), rightEdge + 0.5) << text;
        }
}

TEST_F(PrintPreview, AnEmptyDocumentSaysThereIsNothingToPrintInsteadOfOfferingAPage)
{
    preview->prve->document().items.clear();
    preview->PreparePages();
    ASSERT_EQ(preview->RVPrint1.pageCount(), 0);
    bool asked = false;
    // This presenter would accept, so a false result with asked still unset shows that printing
    // stopped before the dialog was offered.
    TScopedPrintPresenters presenters([&](TPrintDialog&, QPrinter&) {
        asked = true;
        return true;
    });
    // Collects the message texts in place of showing the boxes, which would otherwise wait for a
    // click.
    QStringList messages;
    TScopedDynaMessPresenter messagePresenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    EXPECT_FALSE(preview->TBItem8Click());
    EXPECT_FALSE(asked);
    // Compares the whole list, so a second message would fail the test as well.
    EXPECT_EQ(messages, QStringList{"There is nothing to print."});
}

TEST_F(PrintPreview, NothingToPrintWithSaysSoInPreviewModeToo)
{
    InstallPrintPreview(*module);
    SetPdfPrintingAvailable(false);
    // PDF printing is a switch that outlasts this test. The destructor turns it back on however
    // the test ends, including the skip just below.
    struct PdfBack {
        ~PdfBack() { SetPdfPrintingAvailable(true); }
    } back;
    if (PrinterInstalled())
        GTEST_SKIP() << "a printer is installed on this machine";
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    QTreeView view;
    // Mode 0 would show the preview modally and nothing here would close it; the call has to give
    // up before that, with a message and false.
    EXPECT_FALSE(module->PrintTreeList(&view, 0));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("A default printer must be defined first."));
}

TEST_F(PrintPreview, PrinterSetupTakesThePaperAndRepaginates)
{
    load(2);
    const QSize a4 = preview->RVPrint1.pageSize();
    bool cancel = true;
    // The print dialog's presenter is left empty, as just the printer setup is opened here. On the
    // first call it cancels without touching the printer.
    TScopedPrintPresenters presenters({}, [&](QPrinter& printer) {
        if (cancel)
            return false;
        printer.setPageSize(QPageSize(QPageSize::A5));
        return true;
    });
    EXPECT_FALSE(preview->TBItem9Click());
    EXPECT_EQ(preview->RVPrint1.pageSize(), a4);
    cancel = false;
    // Moves to page 2 first; otherwise the final "Page 1 of 2" would not show that repagination
    // goes back to the start.
    preview->TBItem4->trigger();
    EXPECT_TRUE(preview->TBItem9Click());
    EXPECT_LT(preview->RVPrint1.pageSize().width(), a4.width());
    EXPECT_EQ(preview->lblPage->text(), "Page 1 of 2");
}

TEST_F(PrintPreview, TilesAreMadeAgainForNewMargins)
{
    QLabel picture;
    QImage image(1000, 1500, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    picture.setPixmap(QPixmap::fromImage(image));
    picture.resize(image.size());
    preview->PreviewControl(&picture);
    ASSERT_TRUE(preview->PictureMode());
    preview->PreparePages();
    const QSize tile = preview->PrintableSizeInScreenPixels();
    // The expected grid is worked out from the real tile size, so the test doesn't depend on the
    // printer's printable area. For example, tiles of 640 by 970 pixels would need 2 columns and 2
    // rows for this picture: 4 pages.
    const TTileGrid grid = TileGrid(image.size(), tile);
    EXPECT_EQ(preview->RVPrint1.pageCount(), grid.Columns * grid.Rows);
    EXPECT_EQ(preview->prve->document().items.count(), grid.Columns * grid.Rows);

    const ModalAnswer wideMargins = WhenShown<TPageSetupForm>([](TPageSetupForm& form) {
        for (QLineEdit* edit : {form.RzMultiEdit1, form.RzMultiEdit2, form.RzMultiEdit3, form.RzMultiEdit4})
            edit->setText(QStringLiteral("60"));
        form.MMButton8->click();
    });
    ASSERT_TRUE(preview->TBItem10Click());
    const QSize smaller = preview->PrintableSizeInScreenPixels();
    EXPECT_LT(smaller.width(), tile.width());
    const TTileGrid more = TileGrid(image.size(), smaller);
    // Makes sure the new margins really changed the grid. If it had stayed the same, the page
    // count below would match even with the old tiles.
    EXPECT_GT(more.Columns * more.Rows, grid.Columns * grid.Rows);
    EXPECT_EQ(preview->RVPrint1.pageCount(), more.Columns * more.Rows);

    // A control that cannot be painted adds nothing.
    TPrintPrev other(nullptr, *module);
    QWidget empty;
    empty.resize(0, 0);
    const int items = other.prve->document().items.count();
    other.PreviewControl(&empty);
    EXPECT_TRUE(other.ControlPicture.isNull());
    EXPECT_EQ(other.prve->document().items.count(), items);
}

TEST_F(PrintPreview, HtmlGoesInThroughTheImporterWithItsFonts)
{
    EXPECT_EQ(preview->rvhi.name, "Arial");
    EXPECT_EQ(preview->rvhi.fixedName, "Courier New");
    EXPECT_EQ(preview->rvhi.fixedSize, 8);
    preview->prve->document().clear();
    QString error;
    ASSERT_TRUE(preview->ImportHtml("<p>Hello <b>printed</b> world</p><p>Second</p>", {}, &error))
        << error.toStdString();
    QString text;
    // Items that are not text leave a "?" behind, so a failure message shows where they stood.
    for (const RichItem& item : preview->prve->document().items.items())
        text += item.text + (item.kind == ItemKind::Text ? "" : "?");
    EXPECT_TRUE(text.contains("Hello")) << text.toStdString();
    EXPECT_TRUE(text.contains("Second")) << text.toStdString();
    preview->PreparePages();
    EXPECT_EQ(preview->RVPrint1.pageCount(), 1);
}

TEST_F(PrintPreview, PlacementAndZoomKeptInItsSection)
{
    load(2);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    preview->setGeometry(30, 40, 820, 640);
    preview->SetZoom(75);
    // Closing is what writes the settings, so the file is read only after this click.
    preview->MMButton2->click();
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("PrintPreview"), false));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("Maximized")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Width")), 820);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("Height")), 640);
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("ZoomPercent")), 75);
    // The first window still exists here; what this one finds was saved by the click, not by a
    // destructor. Preparing its pages must not reset the zoom it read.
    TPrintPrev again(nullptr, *module);
    again.prve->document().items = SamplePagesDocument(1).items;
    again.PreparePages();
    EXPECT_EQ(again.Zoom(), 75);
    EXPECT_EQ(again.size(), QSize(820, 640));
    EXPECT_EQ(again.lblZoom->text(), "Zoom: 75% ");
}

TEST_F(PrintPreview, Screenshot)
{
    load(5);
    preview->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview.get()));
    preview->BestFit();
    // Lets pending layout and paint events run before the window is captured.
    QApplication::processEvents();
    const QImage shot = preview->grab().toImage();
    // QImage::save() does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/print-preview.png")));
    EXPECT_EQ(preview->lblPage->text(), "Page 1 of 5");
    // The strip shows rendered pages: white paper inside the second row
    // (the first is the current page, filled).
    const QPoint inStrip = preview->pb->mapTo(preview.get(), QPoint(40, preview->pb->Geometry().RowHeight * 3 / 2));
    // The point is one and a half rows down, in the middle of the second thumbnail. Lightness 255
    // is pure white, so a strip that was not rendered or a highlighted row would fail.
    EXPECT_EQ(shot.pixelColor(inStrip).lightness(), 255);
    // The footer of page 1 is on the page shown: its text is drawn below
    // the print area.
    const QImage page = preview->RVPrint1.renderPage(1);
    const QRect area = preview->RVPrint1.printArea();
    bool ink = false;
    // Looks for one dark pixel in a narrow band under the print area, across its full width.
    // bottom() is the last row inside the area, so starting 2 below it keeps body text out. Both
    // loops end at the first hit.
    for (int y = area.bottom() + 2; y < area.bottom() + 20 && !ink; ++y)
        for (int x = area.left(); x <= area.right() && !ink; ++x)
            ink = qGray(page.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
}

} // namespace

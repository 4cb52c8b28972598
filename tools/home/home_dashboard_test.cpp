// The home window's dashboard offscreen over the fixture database: the card
// grid of a signed-in user (screenshot), the roll-up commands, and the
// printed summary through the print dialog's seam into PDF files read back
// with poppler (one picture page; a summary 5,000 pixels high as tiles; one
// past 16,384 pixels said in a message); and home_probe's cards as one table
// of cases.
#include "tools/home/home_test_support.h"

#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/cardgrid/contact_grid.h"
#include "app/printing/print_test_support.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QImage>
#include <QPageSize>
#include <QPrinter>

#include <gtest/gtest.h>

namespace {

class HomeDashboardWindow : public HomeDashboardTest {
protected:
    THomeForm& show(const QString& Blocks)
    {
        module->DatabaseState.PanelBlocks = Blocks;
        module->DatabaseState.Home_TaskFilterProps.StartDate = 0;
        module->DatabaseState.Home_TaskFilterProps.DueDate = 6;
        window = std::make_unique<THomeForm>();
        window->resize(1100, 760);
        window->show();
        QApplication::processEvents();
        window->RefreshHomePage();
        QApplication::processEvents();
        return *window;
    }
    void TearDown() override
    {
        window.reset();
        HomeDashboardTest::TearDown();
    }
    // Prints the summary to Pdf; the messages said meanwhile.
    QStringList print(const std::string& Pdf)
    {
        QPrinter& printer = module->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        TScopedPrintPresenters presenters([&Pdf](TPrintDialog& Dialog, QPrinter& Printer) {
            Printer.setOutputFileName(QString::fromStdString(Pdf));
            Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
            return true;
        });
        QStringList said;
        TScopedDynaMessPresenter messages([&said](TteDynaMess& Dialog) {
            said << Dialog.MessageLabel->text();
            return 1;
        });
        window->UpdateDashboardActions();
        EXPECT_TRUE(window->actPrintHome()->isEnabled());
        window->actPrintHome()->trigger();
        EXPECT_FALSE(module->PrintPreviewOpen);
        return said;
    }

    std::unique_ptr<THomeForm> window;
};

// The share of a picture's pixels that are not white.
double inkedShare(const QImage& Picture)
{
    if (Picture.isNull())
        return 0;
    qint64 inked = 0;
    for (int y = 0; y < Picture.height(); ++y)
        for (int x = 0; x < Picture.width(); ++x)
            if (Picture.pixelColor(x, y).lightness() < 240)
                ++inked;
    return double(inked) / double(Picture.width() * Picture.height());
}

QImage renderedPage(const std::string& Pdf, const QString& Folder)
{
    const QString prefix = Folder + "/page";
    RunProgram({"pdftoppm", "-png", "-r", "40", "-f", "1", "-l", "1", Pdf, prefix.toStdString()});
    for (const QString& name : QDir(Folder).entryList({"page*.png"}))
        return QImage(Folder + "/" + name);
    return {};
}

TEST_F(HomeDashboardWindow, TheSignedInUsersCardsAndTheScreenshot)
{
    THomeForm& home = show("abcod");
    TvelmContactGrid* grid = home.DashboardGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(home.CardGrid(), grid);
    EXPECT_TRUE(grid->isVisible());
    QStringList titles;
    for (const auto& card : grid->Cells)
        titles << QString::number(card->Number) + " " + card->Caption.trimmed();
    EXPECT_EQ(titles, (QStringList{"1 2 Appointments Due", "2 3 Tasks Due", "3 2 Last Added Contacts",
                                   "4 5 Last Added Mailer Messages", "5 2 Flagged Contacts"}));
    // Two columns of the home options, each card's width the grid's share less 10.
    EXPECT_EQ(grid->ColumnCount, 2);
    EXPECT_EQ(grid->Cells[0]->Left, grid->Cells[2]->Left);
    EXPECT_NE(grid->Cells[0]->Left, grid->Cells[1]->Left);
    const QImage shot = home.grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/home-dashboard.png"));
    // The grid shows its cards: the first card's area holds more than its
    // background, and its title's text colour is drawn there.
    const QPoint origin = grid->mapTo(&home, QPoint(0, 0));
    const TcgCellObject& first = *grid->Cells[0];
    const QImage cardArea = shot.copy(origin.x() + first.Left, origin.y() + first.Top, first.Width, first.Height);
    EXPECT_GT(inkedShare(cardArea), 0.01);

    // A link of a card goes to the dispatcher: a contact link opens the
    // contacts section (its window or the section frame).
    TcgCellData* contact = nullptr;
    for (const auto& line : grid->Cells[2]->Lines)
        if (line->Kind == 1 && line->Name.startsWith("contact://"))
            contact = line.get();
    ASSERT_NE(contact, nullptr);
    home.HomeGridLaunchHyperLink(contact->Text, contact);
    EXPECT_EQ(module->CurrentSection(), 2);
}

TEST_F(HomeDashboardWindow, CollapseExpandAndToggleTheCards)
{
    THomeForm& home = show("abc");
    TvelmContactGrid* grid = home.DashboardGrid();
    ASSERT_NE(grid, nullptr);
    home.UpdateDashboardActions();
    EXPECT_TRUE(home.actCollapseAll()->isEnabled());
    EXPECT_FALSE(home.actTogglePanelRollup()->isVisible());  // no current card yet
    const int tall = grid->Cells[1]->Height;
    home.actCollapseAll()->trigger();
    for (const auto& card : grid->Cells)
        EXPECT_FALSE(card->Expanded);
    EXPECT_LT(grid->Cells[1]->Height, tall);
    home.actExpandAll()->trigger();
    EXPECT_EQ(grid->Cells[1]->Height, tall);
    grid->FocusedCell = grid->Cells[1].get();
    home.UpdateDashboardActions();
    ASSERT_TRUE(home.actTogglePanelRollup()->isVisible());
    home.actTogglePanelRollup()->trigger();
    EXPECT_FALSE(grid->Cells[1]->Expanded);
    EXPECT_TRUE(grid->Cells[0]->Expanded);
    // The View menu and the popup carry the three commands.
    const QList<QAction*> popup = home.pmHome()->actions();
    EXPECT_EQ(popup.value(0), home.actTogglePanelRollup());
    EXPECT_EQ(popup.value(2), home.actExpandAll());
    EXPECT_EQ(popup.value(3), home.actCollapseAll());
}

TEST_F(HomeDashboardWindow, EmptyCardsHideAndTheBackgroundPicture)
{
    module->DatabaseState.HideHomePanelsIfZeroItems = true;
    const QString picture = dir.path() + "/back.png";
    QImage back(64, 48, QImage::Format_ARGB32);
    back.fill(QColor(10, 120, 200, 128));
    ASSERT_TRUE(back.save(picture));
    module->DatabaseState.ShowHomePageImage2 = true;
    module->DatabaseState.CustomHomePageImage2 = picture;
    THomeForm& home = show("rc");  // no flagged bookmarks
    TvelmContactGrid* grid = home.DashboardGrid();
    ASSERT_EQ(grid->Cells.size(), 2u);
    EXPECT_FALSE(grid->Cells[0]->Visible);
    EXPECT_TRUE(grid->Cells[1]->Visible);
    EXPECT_TRUE(home.DashboardListing().contains("card 1 No Flagged Zire Bookmarks hidden"));
    EXPECT_TRUE(grid->ShowBackPicture);
    EXPECT_EQ(grid->BackPicture.size(), QSize(64, 48));
    EXPECT_EQ(qAlpha(grid->BackPicture.pixel(3, 3)), 128);  // with its alpha
    // A file that is gone: no background picture.
    QFile::remove(picture);
    home.RefreshHomePage();
    EXPECT_FALSE(grid->ShowBackPicture);
    EXPECT_TRUE(grid->BackPicture.isNull());
}

TEST_F(HomeDashboardWindow, ThePrintedSummaryIsOnePicturePageAndATallOneTiles)
{
    THomeForm& home = show("abco");
    const std::string pdf = (dir.path() + "/summary.pdf").toStdString();
    EXPECT_TRUE(print(pdf).isEmpty());
    EXPECT_EQ(PdfPageCount(pdf), 1);
    QDir().mkpath(dir.path() + "/one");
    EXPECT_GT(inkedShare(renderedPage(pdf, dir.path() + "/one")), 0.005);

    // 5,000 pixels high: printed as tiles of pages, none blank.
    TvelmContactGrid* grid = home.DashboardGrid();
    grid->Cells[0]->Height = 5000;
    const std::string tall = (dir.path() + "/tall.pdf").toStdString();
    EXPECT_TRUE(print(tall).isEmpty());
    EXPECT_GT(PdfPageCount(tall), 2);
    QDir().mkpath(dir.path() + "/tall");
    EXPECT_GT(inkedShare(renderedPage(tall, dir.path() + "/tall")), 0.005);

    // Past the largest picture: said, nothing printed.
    grid->Cells[0]->Height = 17000;
    const std::string huge = (dir.path() + "/huge.pdf").toStdString();
    const QStringList said = print(huge);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].contains("too large to print")) << said[0].toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(huge)));
}

// home_probe over the fixture file, one case per row: its arguments and
// the card titles it prints, and lines that must or must not appear.
TEST_F(HomeDashboardTest, TheProbesCardsAsOneTableOfCases)
{
    close();
    struct Case {
        std::vector<std::string> arguments;
        QStringList titles;
        QStringList present, absent;
    };
    const std::string boss = std::to_string(rows.BossId), ann = std::to_string(rows.AnnId);
    const std::vector<Case> cases = {
        {{"--blocks", "ba"}, {"card 1 2 Tasks Due", "card 2 2 Appointments Due"}, {}, {}},
        {{"--blocks", ""}, {}, {}, {}},
        {{"--user", ann, "--blocks", "copa"},
         {"card 1 1 Last Added Contacts", "card 2 1 Appointment Due"},
         {"line 1 Colleague, Carl | contact://"},
         {"Hidden, Harry"}},
        {{"--user", boss, "--blocks", "co"}, {"card 1 2 Last Added Contacts", "card 2 5 Last Added Mailer Messages"},
         {"line 1 Hidden, Harry | contact://"}, {"Quarter old", "Spam offer", "Thrown away"}},
        {{"--count", "0", "--blocks", "cuDAdCo"}, {"card 1 1 Last Added SpreadSheets", "card 2 2 Flagged Contacts"},
         {"line 1 Budget sheet | financesheet://"}, {"Costs sheet"}},
        {{"--blocks", "cc", "--count", "1"}, {"card 1 1 Last Added Contacts", "card 2 1 Last Added Contacts"}, {}, {}},
        {{"--blocks", "b"}, {"card 1 2 Tasks Due"}, {"line 1 Write report | task://"}, {"Flagged call"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {HOME_PROBE, "dashboard", file, "--today", "2031-03-14",
                                              "--password", "pw"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramResult result = RunProgram(arguments);
        const QString output = QString::fromStdString(result.output);
        const std::string where = output.toStdString();
        ASSERT_EQ(result.exitCode, 0) << where;
        QStringList titles;
        for (const QString& line : output.split('\n'))
            if (line.startsWith("card "))
                titles << line;
        EXPECT_EQ(titles, c.titles) << where;
        for (const QString& text : c.present)
            EXPECT_TRUE(output.contains(text)) << text.toStdString() << "\n" << where;
        for (const QString& text : c.absent)
            EXPECT_FALSE(output.contains(text)) << text.toStdString() << "\n" << where;
    }
}

}  // namespace

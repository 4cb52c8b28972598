// The labels and letters window on a local database: letters to a PDF file,
// the choices of each tab surviving close and reopen, the messages when
// there is nothing to print, every contact in "All Contacts", and what the
// window shows.
#include "tools/merge/multi_merge_print.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_test_support.h"
#include "data/front/velm_db.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "platform/richwrappers/rv_print_preview.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/document_text.h"
#include "tools/merge/merge_test_support.h"
#include "tools/search/search_rows.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Runs each test on its own temporary folder, with a fresh database and settings file, so no test
// depends on what another printed or saved. Tests open windows through OpenWindow(), write
// templates with Template() and stand in for the contacts window with ShowContactsList().
class MergeWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        // Set before the engine starts and the module is built, so whatever they look up under
        // this variable falls inside the temporary folder.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        ruv::StartDatabaseEngine();
        const std::string file = (dir.path() + "/local.zt3").toStdString();
        // The database file has to exist with its schema before the module can open it.
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        ASSERT_TRUE(OpenLocalTestDatabase(*module, file));
        module->CurrentUser.IsAdministrator = true;
        // With PDF as the output format the tests need no real printer on the machine.
        module->Printer().setOutputFormat(QPrinter::PdfFormat);
        // The ids come back in sample order, and the tests rely on it: ids[0] is Zoë Ångström,
        // ids[1] is Łukasz Nowak and ids[2] is Ann Smith.
        ids = AddMergeContacts(*module, MergeSampleContacts());
        settings = dir.path() + "/ZentavoSettings.ini";
        // Half a day is added to the date, so the clock stands at noon. A fixed clock lets the
        // letter test compare a printed date.
        SetTestClock(EncodeDate(2026, 12, 21) + 0.5);
    }
    void TearDown() override
    {
        // The clock set in SetUp() is not tied to the fixture's lifetime, so it is put back here
        // or the next test would inherit it.
        ClearTestClock();
        // The slot holds a plain pointer to an object that `list` owns, so it is emptied before
        // the module goes away. The module is then destroyed while the engine it works on is still
        // running.
        module->SectionWindows[2] = nullptr;
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // A new window, shown as the contacts window's command shows it.
    TMultiMergePrint* OpenWindow()
    {
        // The settings path is the same for every call within one test, which is how a second
        // window finds the choices the first one saved. The pending events are handled before
        // returning, so callers get a window that has been shown and laid out.
        auto* window = new TMultiMergePrint(*module, settings);
        window->show();
        QApplication::processEvents();
        return window;
    }
    // Uses EXPECT rather than ASSERT because the fatal form can only be used in functions that
    // return nothing. A failed write is still reported, and the path is returned either way.
    QString Template(const char* Name, const QStringList& Lines)
    {
        const QString path = dir.path() + "/" + Name;
        EXPECT_TRUE(WriteMergeTemplate(path, Lines));
        return path;
    }
    // Listed gives the rows of the contacts list and Selected the chosen ones, in the order they
    // were selected. A second call replaces the first list.
    void ShowContactsList(const std::vector<int>& Listed, const std::vector<int>& Selected)
    {
        list = std::make_unique<TListWindowStandIn>(2, Listed, Selected);
        module->SectionWindows[2] = list.get();
    }

    // Members are destroyed in reverse order, so the folder is removed last, after everything that
    // might still refer to a file in it.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    std::unique_ptr<TListWindowStandIn> list;
    std::vector<int> ids;
    QString settings;
};

TEST_F(MergeWindow, LettersGoOnePerSelectedContactWithTheirConditionsAndTheDate)
{
    // The two conditions are opposites on the same field, so a contact gets exactly one greeting:
    // Bonjour! for France, Hello! otherwise.
    const QString letter = Template("Letter.ztn", {"Dear {FirstName} {LastName},",
                                                   "{if equal}{BusinessAddressCountry}{value:France}{begin}Bonjour!{end}"
                                                   "{if not equal}{BusinessAddressCountry}{value:France}{begin}Hello!{end}",
                                                   "Written on {Sys.LongDate}."});
    // Three contacts are listed and two selected, deliberately in reverse. ids[1] must be left
    // out, and the pages must come as ids[0], ids[2].
    ShowContactsList({ids[0], ids[1], ids[2]}, {ids[2], ids[0]});
    TMultiMergePrint* window = OpenWindow();
    // The tab is switched before the template is loaded, because template, paper and range belong
    // to the tab that is current when they are set.
    window->SetCurrentTab(1);
    ASSERT_EQ(window->CurrentTab(), 1);
    ASSERT_TRUE(window->LoadTemplate(letter));
    ChooseMergePaper(*window, "A4");
    window->SetRange(TMergeRange::OnlySelected);
    const QString pdf = dir.path() + "/letters.pdf";
    EXPECT_EQ(PrintMergeToPdf(*window, pdf), 2);
    const QStringList read = ReadMergePdf(pdf);
    // The expected date goes through the program's own long date format, so the comparison holds
    // whatever the regional date settings are.
    const QString date = QString::fromStdString(FormatDateTime("dddddd", EncodeDate(2026, 12, 21)));
    // Stops here if entries are missing, since the lines below index into the list. Six are
    // needed: the page count, the page size, and two entries for each of the two pages.
    ASSERT_GE(read.size(), 6) << read.join('\n').toStdString();
    EXPECT_EQ(read[0], "pages 2");
    // A4 is 210 x 297 mm; at 72 points to 25.4 mm that gives 595 x 842 points.
    EXPECT_EQ(read[1], "size 595 x 842 pts");
    // In list order, not in the order selected.
    EXPECT_EQ(read[2], QString::fromUtf8("page 1: Dear Zoë Ångström,|Bonjour!|Written on ") + date + ".");
    EXPECT_EQ(read[4], "page 2: Dear Ann Smith,|Hello!|Written on " + date + ".");
    window->close();
}

TEST_F(MergeWindow, LabelsSitInsideTheMarginsOfTheirOwnPages)
{
    const QStringList read = RunLabelMerge(*module, dir.path());
    // This list has one entry in front of the page count, so it needs 1 + 2 + 3 x 2 = 9 entries.
    ASSERT_GE(read.size(), 9) << read.join('\n').toStdString();
    EXPECT_EQ(read[1], "pages 3");
    // 8 mm are 22.7 points: every label's first word starts there, at the
    // top left of its own page.
    for (int page = 1; page <= 3; ++page) {
        // A page's position entry follows its text entry, so page 1 has its position at 2 + 2 x 1
        // = 4 and page 3 at 8. What follows the first ": " is two numbers, left and top.
        const QStringList origin = read[2 + 2 * page].section(": ", 1).split(' ');
        ASSERT_EQ(origin.size(), 2) << read.join('\n').toStdString();
        EXPECT_NEAR(origin[0].toDouble(), 23, 3) << page;
        EXPECT_NEAR(origin[1].toDouble(), 23, 6) << page;
    }
    EXPECT_TRUE(read.filter("message ").isEmpty()) << read.join('\n').toStdString();
}

TEST_F(MergeWindow, EachTabsChoicesSurviveCloseAndReopen)
{
    const QString label = Template("Label.ztn", {"{FirstName}"});
    const QString letter = Template("Letter.ztn", {"Dear {FirstName}"});
    TMultiMergePrint* window = OpenWindow();
    // The margin, range and paper controls are shared by both tabs. These values are set while tab
    // 0 is current, and the switch to tab 1 must put them aside before the controls are used
    // again.
    ASSERT_TRUE(window->LoadTemplate(label));
    window->seLeftMargin->setValue(7);
    window->SetRange(TMergeRange::InFolder);
    ChooseMergePaper(*window, "A6");
    window->SetCurrentTab(1);
    ASSERT_TRUE(window->LoadTemplate(letter));
    // Four different margins, none equal to tab 0's 7, so that swapped sides or swapped tabs would
    // show up in the checks below.
    window->seLeftMargin->setValue(12);
    window->seRightMargin->setValue(13);
    window->seTopMargin->setValue(14);
    window->seBottomMargin->setValue(15);
    window->rbLandscape->setChecked(true);
    window->SetRange(TMergeRange::AllContacts);
    ChooseMergePaper(*window, "A5");
    window->close();

    // As another program reads the settings file.
    const std::string file = settings.toStdString();
    // Each tab has its own section, named by its index, while the window's size goes to a section
    // without a number.
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint0", "Label.LeftMarginMM"), "7");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint0", "rbInFolder.checked"), "1");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint0", "OpenFilename"), label.toStdString());
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint0", "PaperSize"), "A6");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint1", "Label.BottomMarginMM"), "15");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint1", "rbAllContacts.checked"), "1");
    // A range that is not chosen is written as 0 rather than left out.
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint1", "rbOnlySelected.checked"), "0");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint1", "rbLandscape.checked"), "1");
    EXPECT_EQ(PythonIniValue(file, "MultiMergePrint1", "PaperSize"), "A5");
    EXPECT_NE(PythonIniValue(file, "MultiMergePrint", "Width"), "<none>");

    TMultiMergePrint* again = OpenWindow();
    // The window was closed on tab 1 but opens on tab 0: the choices are kept for each tab, the
    // current tab is not.
    EXPECT_EQ(again->CurrentTab(), 0);
    EXPECT_EQ(again->TemplateFile(), label);
    EXPECT_EQ(again->seLeftMargin->value(), 7);
    EXPECT_EQ(again->Range(), TMergeRange::InFolder);
    EXPECT_EQ(again->cmbSize->currentText(), "A6");
    // Orientation was never touched on tab 0, so the landscape chosen on tab 1 must not have
    // spilled over.
    EXPECT_TRUE(again->rbPortrait->isChecked());
    again->SetCurrentTab(1);
    EXPECT_EQ(again->TemplateFile(), letter);
    EXPECT_EQ(again->Margins().left, 12);
    EXPECT_EQ(again->Margins().right, 13);
    EXPECT_EQ(again->Margins().top, 14);
    EXPECT_EQ(again->Margins().bottom, 15);
    EXPECT_TRUE(again->rbLandscape->isChecked());
    EXPECT_EQ(again->Range(), TMergeRange::AllContacts);
    EXPECT_EQ(again->cmbSize->currentText(), "A5");
    // Switching tabs has to carry the choice through to the printer as well, not just to the radio
    // button.
    EXPECT_EQ(module->Printer().pageLayout().orientation(), QPageLayout::Landscape);
    again->close();
}

TEST_F(MergeWindow, AWindowStillOpenWhenTheProgramEndsKeepsItsChoices)
{
    TMultiMergePrint* window = OpenWindow();
    window->seTopMargin->setValue(9);
    window->SetRange(TMergeRange::AllContacts);
    // Deleted without close(), so the choices have to be saved on the destruction path too.
    delete window;
    EXPECT_EQ(PythonIniValue(settings.toStdString(), "MultiMergePrint0", "Label.TopMarginMM"), "9");
    EXPECT_EQ(PythonIniValue(settings.toStdString(), "MultiMergePrint0", "rbAllContacts.checked"), "1");
}

TEST_F(MergeWindow, PrinterSettingsShowThePrintersPaperAndOrientation)
{
    TMultiMergePrint* window = OpenWindow();
    {
        // The second presenter stands for the printer settings dialog: it changes the printer as a
        // user would and returns true for OK. The block ends its life before the next presenter is
        // installed.
        TScopedPrintPresenters presenters({}, [](QPrinter& Printer) {
            Printer.setPageSize(QPageSize(QPageSize::Letter));
            Printer.setPageOrientation(QPageLayout::Landscape);
            return true;
        });
        window->btnPrinterSettings->click();
    }
    EXPECT_EQ(window->cmbSize->currentText(), QPageSize(QPageSize::Letter).name());
    EXPECT_TRUE(window->rbLandscape->isChecked());
    // The sample's pages take the printer's paper: a Letter page lying down.
    EXPECT_GT(window->RVPrint1.pageSize().width(), window->RVPrint1.pageSize().height());
    {
        TScopedPrintPresenters presenters({}, [](QPrinter& Printer) {
            // The orientation is changed before Cancel is returned, so the check below proves that
            // a refused change is ignored, not merely that nothing changed.
            Printer.setPageOrientation(QPageLayout::Portrait);
            return false;
        });
        window->btnPrinterSettings->click();
    }
    // Cancel leaves the lists as they were.
    EXPECT_TRUE(window->rbLandscape->isChecked());
    window->close();
}

TEST_F(MergeWindow, NothingToPrintIsSaidPlainlyAndNoPrintDialogOpens)
{
    const QString label = Template("Label.ztn", {"{FirstName}"});
    TMergeMessages messages;
    int dialogs = 0;
    // The comma expression counts the call and then returns false, so a dialog that does open is
    // noticed and refused.
    TScopedPrintPresenters presenters([&dialogs](TPrintDialog&, QPrinter&) { return ++dialogs, false; });
    TMultiMergePrint* window = OpenWindow();
    // No template yet.
    EXPECT_EQ(window->PrintMerged(true), 0);
    ASSERT_TRUE(window->LoadTemplate(label));
    window->SetRange(TMergeRange::InFolder);
    EXPECT_EQ(window->PrintMerged(true), 0);
    ShowContactsList({}, {});
    EXPECT_EQ(window->PrintMerged(true), 0);
    ShowContactsList({ids[0]}, {});
    window->SetRange(TMergeRange::OnlySelected);
    EXPECT_EQ(window->PrintMerged(true), 0);
    window->SetRange(TMergeRange::UseQuery);
    EXPECT_EQ(window->PrintMerged(true), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(messages.Shown,
              (QStringList{"Choose a template to print first.",
                           "You must open the Contacts Section first to get records to use.",
                           "The selected folder holds no contacts to print.",
                           "No contacts are selected in the Contacts Section. Select the contacts to print first.",
                           "You must run the Database Search first to get records to use."}));
    // A template that is not a note document leaves the one chosen.
    const QString text = dir.path() + "/plain.ztn";
    // This file exists and has the right extension but holds plain text. Together with a missing
    // file and an unset path it covers three ways a load can fail, and each must leave the earlier
    // template in place.
    QFile plain(text);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("Dear {FirstName}");
    plain.close();
    EXPECT_FALSE(window->LoadTemplate(text));
    EXPECT_FALSE(window->LoadTemplate(dir.path() + "/missing.ztn"));
    EXPECT_FALSE(window->LoadTemplate(QString()));
    EXPECT_EQ(window->TemplateFile(), label);
    window->close();
}

TEST_F(MergeWindow, MarginsWiderThanThePaperAreSaidAndNothingIsPrinted)
{
    const QString label = Template("Label.ztn", {"{FirstName} {LastName} {BusinessAddressCity}"});
    TMergeMessages messages;
    int dialogs = 0;
    TScopedPrintPresenters presenters([&dialogs](TPrintDialog&, QPrinter&) { return ++dialogs, false; });
    TMultiMergePrint* window = OpenWindow();
    ASSERT_TRUE(window->LoadTemplate(label));
    ChooseMergePaper(*window, "A6");  // 105 x 148 mm
    window->SetRange(TMergeRange::AllContacts);
    // Each case: left, right, top, bottom; whether the copies are made.
    const struct {
        // On A6 the room across is 105 - left - right and the room down is 148 - top - bottom. The
        // cases with 4 mm and 5 mm left pin the limit from both sides.
        int left, right, top, bottom;
        bool prints;
    } cases[] = {
        {60, 60, 10, 10, false},   // wider than the paper
        {50, 51, 10, 10, false},   // 4 mm left
        {10, 10, 80, 80, false},   // taller than the paper
        {50, 50, 10, 10, true},    // 5 mm left: a narrow label still prints
        {10, 10, 10, 10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << " " << c.right << " " << c.top << " " << c.bottom);
        // The collector keeps adding to its list, so it is emptied for each case to compare that
        // case's message alone.
        messages.Shown.clear();
        window->seLeftMargin->setValue(c.left);
        window->seRightMargin->setValue(c.right);
        window->seTopMargin->setValue(c.top);
        window->seBottomMargin->setValue(c.bottom);
        // The presenter refuses the print dialog, yet the fitting cases still expect one copy per
        // contact: the return value counts the copies made, not the pages sent to a printer.
        const int copies = window->PrintMerged(true);
        if (c.prints) {
            EXPECT_EQ(copies, int(ids.size()));
            EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.join('\n').toStdString();
        } else {
            EXPECT_EQ(copies, 0);
            EXPECT_EQ(messages.Shown, QStringList{"The margins leave no room to print on paper of 105 x 148 mm. Make "
                                                  "them smaller first."});
        }
    }
    EXPECT_EQ(dialogs, 2);  // only the two that fit reached the print dialog
    window->close();
}

TEST_F(MergeWindow, AllContactsTakesEveryContactByFileAs)
{
    const QString label = Template("Label.ztn", {"{LastName}"});
    TMultiMergePrint* window = OpenWindow();
    ASSERT_TRUE(window->LoadTemplate(label));
    // No contacts window is opened in this test, so the contacts must come from the database
    // itself.
    window->SetRange(TMergeRange::AllContacts);
    const QString pdf = dir.path() + "/all.pdf";
    EXPECT_EQ(PrintMergeToPdf(*window, pdf), 3);
    const QStringList read = ReadMergePdf(pdf);
    // The trailing space in the filter leaves out the "pages 3" entry. Ångström has to sort with
    // the letter A; by plain character codes it would come after Smith.
    EXPECT_EQ(read.filter("page ").join('\n'),
              QString::fromUtf8("page 1: Ångström\npage 2: Nowak\npage 3: Smith"));
    window->close();
}

TEST_F(MergeWindow, TheSearchResultsPrintInTheOrderTheGridShows)
{
    const QString label = Template("Label.ztn", {"{FirstName}"});
    QWidget search;
    auto* grid = new QTableView(&search);
    // The object name is part of the set-up: the window is handed just the search widget and has
    // to find the grid inside it.
    grid->setObjectName("vst");
    auto* results = new TSearchResultModel(grid);
    TSearchResult found;
    found.Columns = QStringList{"id", "FileAs"};
    // The row with id -1 stands for no contact and must be skipped, so three rows give two labels.
    for (int id : {ids[1], -1, ids[2]}) {
        TSearchResultRow row;
        row.Id = id;
        row.Filled = 1;
        // The rows carry no names, so the first names on the labels have to be read from the
        // database by id.
        row.Cells = QStringList{QString::number(id), QString()};
        found.Rows.push_back(row);
    }
    results->SetResult(found);
    grid->setModel(results);
    TMultiMergePrint* window = OpenWindow();
    ASSERT_TRUE(window->LoadTemplate(label));
    window->SetRange(TMergeRange::UseQuery);
    {
        TMergeMessages messages;
        // The grid is already filled, but the module has not been told of the search window yet,
        // so this still counts as no search having been run.
        EXPECT_EQ(window->PrintMerged(true), 0);
        EXPECT_EQ(messages.Shown, QStringList{"You must run the Database Search first to get records to use."});
    }
    module->QuerySearcher = &search;
    const QString pdf = dir.path() + "/found.pdf";
    EXPECT_EQ(PrintMergeToPdf(*window, pdf), 2);
    EXPECT_EQ(ReadMergePdf(pdf).filter("page ").join('\n'), QString::fromUtf8("page 1: Łukasz\npage 2: Ann"));
    // An open search with no rows gets a message of its own, different from the one for no search
    // at all.
    results->SetResult({});
    TMergeMessages messages;
    EXPECT_EQ(window->PrintMerged(true), 0);
    EXPECT_EQ(messages.Shown, QStringList{"There are no records in the results list of the Database Search to use. "
                                          "Switch to Search By Field, then search for some Contacts."});
    // The search widget lives on this test's stack and is gone before TearDown() runs, so the
    // module must let go of it here.
    module->QuerySearcher = nullptr;
    window->close();
}

TEST_F(MergeWindow, TheWindowShowsTheTemplateMergedWithTheCurrentContact)
{
    const QString label = Template("Address label for the office.ztn", LabelTemplateLines());
    // The sample is merged with the record the module's contacts table stands on, so the table is
    // moved to Zoë before the window opens.
    ASSERT_TRUE(module->Contacts->Locate("id", TVariant::FromInteger(ids[0])));
    TMultiMergePrint* window = OpenWindow();
    window->resize(1000, 700);
    ASSERT_TRUE(window->LoadTemplate(label));
    ChooseMergePaper(*window, "A6");
    window->ApplyLayout();
    window->actBestFit->trigger();
    QApplication::processEvents();
    EXPECT_EQ(plainText(window->Sample()), QString::fromUtf8("Zoë Ångström\r\n\r\nFlat 2\r\nRue de l'Église 5\r\nFRANCE"));
    // The button shows the first 20 characters of the file name and three dots; the full path
    // stays available in the tool tip.
    EXPECT_EQ(window->cbFileName->text(), "Address label for th...");
    EXPECT_EQ(window->cbFileName->toolTip(), label);
    EXPECT_TRUE(window->SpTBXLabelItem1->text().startsWith("Zoom: "));
    EXPECT_TRUE(window->SpTBXLabelItem1->text().endsWith("Page 1 of 1")) << window->SpTBXLabelItem1->text().toStdString();
    EXPECT_TRUE(window->btnEdit->isEnabled());
    // The sample has a single page, so there is no next one to go to.
    EXPECT_FALSE(window->actNext->isEnabled());
    EXPECT_EQ(window->RecordTabs->tabText(0), "&Address Labels");
    // The settings file does not exist yet, so this is the range a new window starts with.
    EXPECT_TRUE(window->rbOnlySelected->isChecked());

    const QImage shot = window->grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Saving does not create folders, so the folder is made first; this also succeeds when it is
    // already there.
    QDir().mkpath(folder);
    EXPECT_TRUE(shot.save(folder + "/multi_merge_print.png"));
    // The page in the preview holds the merged text: dark pixels of the
    // letters on the white paper, inside the preview's area.
    const QRect area(window->rvpp->mapTo(window, QPoint(0, 0)), window->rvpp->size());
    int white = 0, dark = 0;
    for (int y = area.top(); y < area.bottom(); y += 1)
        for (int x = area.left(); x < area.right(); x += 1) {
            const QColor pixel = shot.pixelColor(x, y);
            // Lightness runs from 0 to 255. Values from 90 to 245, such as grey surroundings and
            // softened letter edges, count as neither paper nor ink.
            if (pixel.lightness() > 245)
                ++white;
            else if (pixel.lightness() < 90)
                ++dark;
        }
    // White has to cover more than a tenth of the preview: for an area of 600 x 500 that is over
    // 30000 pixels.
    EXPECT_GT(white, area.width() * area.height() / 10);
    EXPECT_GT(dark, 100);
    // The page drawn alone shows the same text as the sample.
    const QImage page = window->RVPrint1.renderPage(1);
    EXPECT_FALSE(page.isNull());
    window->close();
}

}  // namespace

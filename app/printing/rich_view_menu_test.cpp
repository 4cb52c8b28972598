// The data module's rich-text popup menu over a real view: printing the
// document and its selection to PDF, the no-printer message, the six export
// files read back by readers this project did not write, "Copy Hyperlink"
// through the clipboard, the wiring of the item states, and a screenshot of
// the open menu.
#include "app/printing/print_prev.h"

#include "app/datamodule/rich_view_menu.h"

#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/temp_dir.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_view.h"
#include "app/printing/print_test_support.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Text styles: 0 plain, 1 a link style.
RichDocument sampleDocument()
{
    RichDocument document;
    // Style 1 is a copy of style 0 with the two link flags added, so the link run differs from the
    // plain text in nothing else. It has to be added before the text below that names style 1.
    TextStyle link = document.style.textStyles.at(0);
    link.hyperlink = true;
    link.underline = true;
    document.style.addTextStyle(link);
    // The tests address top-level items by number, so the order here matters: 0 is the opening
    // line, 1 to 3 are "Visit ", the link and " before Friday.", 4 is the table, 5 the picture and
    // 6 the closing remark. An item inserted in between shifts the numbers passed to openAt and
    // selectRange.
    document.items.addParagraph(QStringLiteral("Harbour notes for the week"), 0);
    document.items.addParagraph(QStringLiteral("Visit "), 0);
    const int at = document.items.addText(QStringLiteral("the quay page"), 1);
    // The tag carries the link's target, which differs from its visible text. That lets the
    // clipboard and HTML checks tell the two apart.
    document.items[at].tag = QStringLiteral("https://example.org/quay");
    document.items.addText(QStringLiteral(" before Friday."), 0);
    RichItem table = RichItem::makeTable(1, 2);
    // Each cell is cleared first so that it holds the one paragraph added next and nothing before
    // it.
    table.table->cell(0, 0).items.clear();
    table.table->cell(0, 0).items.addParagraph(QStringLiteral("Ferry times"), 0);
    table.table->cell(0, 1).items.clear();
    table.table->cell(0, 1).items.addParagraph(QStringLiteral("Cabin booked"), 0);
    document.items.append(std::move(table));
    document.items.append(RichItem::makePicture(samplePng(16, 12)));
    document.items.addParagraph(QStringLiteral("Closing remark of the list"), 0);
    return document;
}

// Gives each test its own module on A4 PDF output and a shown view holding the sample document.
// Tests open the menu with openAt, which aims at an item's point in the view, and then trigger the
// module's actions directly.
class RichViewMenuTest : public PrintModuleTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines below need the module it provides.
        PrintModuleTest::SetUp();
        InstallPrintPreview(*module);
        view = std::make_unique<RichView>();
        view->document() = sampleDocument();
        view->resize(420, 300);
        view->show();
        view->format();
        module->AttachRichViewMenu(view.get());
        // The popup hook does nothing here, so opening the menu prepares its actions without
        // putting a menu on the screen. The screenshot test replaces the hook with its own.
        module->PopupRichViewMenu = [](QMenu*, const QPoint&) {};
    }
    // Opens the menu over the view on top-level item index.
    void openAt(int index) { module->OpenRichViewMenu(view.get(), RichViewItemPoint(*view, index)); }
    std::unique_ptr<RichView> view;
};

// Prints three times and reads each file back: the whole document, the selection, and the menu's
// command. The last argument of PrintRichView chooses between the document and its selection.
TEST_F(RichViewMenuTest, PrintsTheDocumentOrItsSelectionToPdf)
{
    TestTempDir dir;
    std::string pdf;
    // The path is captured by reference, so this one presenter serves every print below: assigning
    // pdf before a print decides where that print goes.
    TScopedPrintPresenters presenters([&](TPrintDialog& dialog, QPrinter& printer) {
        printer.setOutputFileName(QString::fromStdString(pdf));
        dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        return true;
    });
    pdf = dir.file("whole.pdf");
    EXPECT_TRUE(module->PrintRichView(view.get(), 1, false));
    std::string text = PdfPageText(pdf, 1);
    EXPECT_NE(text.find("Harbour notes for the week"), std::string::npos) << text;
    EXPECT_NE(text.find("Ferry times"), std::string::npos) << text;
    EXPECT_NE(text.find("Closing remark"), std::string::npos) << text;

    // The range runs from the start of item 1 to offset 15 of item 3. " before Friday." is 15
    // characters long with its leading space, so the selection is exactly that paragraph and
    // leaves out items 0 and 6.
    ASSERT_TRUE(view->selectRange(view->document().items, 1, 0, 3, 15));
    pdf = dir.file("selection.pdf");
    EXPECT_TRUE(module->PrintRichView(view.get(), 1, true));
    text = PdfPageText(pdf, 1);
    EXPECT_NE(text.find("Visit the quay page before Friday."), std::string::npos) << text;
    EXPECT_EQ(text.find("Harbour notes"), std::string::npos) << text;
    EXPECT_EQ(text.find("Closing remark"), std::string::npos) << text;

    // The menu's print command prints the view it opened on.
    pdf = dir.file("menu.pdf");
    openAt(0);
    // The test does not clear the selection made above, and the closing remark lies outside it.
    // Finding that remark in the file shows that the command printed the document and not the
    // selection.
    module->pmiPrint->trigger();
    EXPECT_NE(PdfPageText(pdf, 1).find("Closing remark"), std::string::npos);
}

TEST_F(RichViewMenuTest, WithoutAPrinterOnlyTheErrorIsShown)
{
    // PDF output counts as a printer for these checks, so it is switched off to reach the state
    // without one. The setting outlives the test, hence the guard below.
    SetPdfPrintingAvailable(false);
    struct PdfBack {
        // Restoring in a destructor also covers the early returns, both the skip below and a
        // failed ASSERT.
        ~PdfBack() { SetPdfPrintingAvailable(true); }
    } back;
    // With PDF output off, a printer still found here is a real one, and the message under test
    // would not appear.
    if (PrinterInstalled())
        GTEST_SKIP() << "a printer is installed on this machine";
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    int printerDialogs = 0;
    // The comma expression counts the call and then returns false, as if the dialog had been
    // cancelled. Both presenters share the counter, so the final zero covers both kinds of dialog.
    TScopedPrintPresenters presenters([&](TPrintDialog&, QPrinter&) { return ++printerDialogs, false; },
                                      [&](QPrinter&) { return ++printerDialogs, false; });
    openAt(0);
    // The three actions run from a single opening of the menu, and each must show its own message,
    // which gives the count of three.
    for (QAction* action : {module->pmiPrintPreview, module->pmiPrint, module->pmiPrintSetting})
        action->trigger();
    ASSERT_EQ(messages.size(), 3);
    for (const QString& message : messages)
        EXPECT_EQ(message, QStringLiteral("A default printer must be defined first. Please consult the Windows help on "
                                          "setting up a default printer."));
    EXPECT_EQ(printerDialogs, 0);
    // A refused preview must not leave the module marked as having one open.
    EXPECT_FALSE(module->PrintPreviewOpen);
}

// Exports the document once per file form through the menu and a scripted file dialog, then has
// separate programs read the files: a Python reader for the native form, soffice for RTF and HTML,
// xmllint for the markup, and a Python script for text encodings, links and images.
TEST_F(RichViewMenuTest, ExportWritesEachFormForOutsideReaders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString chosen;
    int filter = 1;
    QString title, dialogFilter, proposed;
    // The dialog's answers are captured by reference, so each round of the loop sets chosen and
    // filter before it triggers the export. What the dialog offered is recorded before FileName is
    // overwritten.
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& dialog) {
        title = dialog.Title;
        dialogFilter = dialog.Filter;
        proposed = dialog.FileName;
        dialog.FileName = chosen;
        dialog.FilterIndex = filter;
        return true;
    });
    // Puts the earlier presenter back on every way out, since the installed one refers to locals
    // of this test.
    struct Restore {
        TFileDialogPresenter presenter;
        ~Restore() { SetFileDialogPresenter(presenter); }
    } restore{previous};

    // Each row gives the name typed, the filter picked (counted from 1) and the file expected. A
    // name without an extension gains one from the filter, "wide.doc" under filter 4 becomes
    // "wide.txt", and "notes.html" keeps its ending because it already suits filter 5.
    const struct {
        const char* name;
        int filter;
        const char* file;
    } files[] = {{"note", 1, "note.ztn"},       {"notes", 2, "notes.rtf"},      {"plain", 3, "plain.txt"},
                 {"wide.doc", 4, "wide.txt"},   {"notes.html", 5, "notes.html"}, {"css", 6, "css.htm"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        chosen = dir.filePath(QString::fromLatin1(f.name));
        filter = f.filter;
        openAt(0);
        module->pmiExport->trigger();
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(f.file))));
        // The dialog object must end up with the corrected name and not the one typed.
        EXPECT_EQ(module->sd.FileName, dir.filePath(QString::fromLatin1(f.file)));
    }
    // These values come from the last of the six dialogs. An empty proposal there shows that the
    // file name of the export before it was not carried over.
    EXPECT_EQ(title, QStringLiteral("Export to File"));
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_TRUE(dialogFilter.endsWith(QStringLiteral("HTML - Almost accurate (*.htm;*.html)|*.htm;*.html|")));
    EXPECT_EQ(BusyCursorCount(), 0);

    const std::string folder = dir.path().toStdString();
    const ProgramResult native = RunProgram(
        {"/usr/bin/python3", ZT_SOURCE_DIR "/platform/richtext/native/testdata/read_native.py", folder + "/note.ztn"});
    ASSERT_EQ(native.exitCode, 0);
    for (const char* text : {"Harbour notes for the week", "the quay page", "Ferry times", "Closing remark of the list"})
        EXPECT_NE(native.output.find(text), std::string::npos) << text;

    // A private profile keeps soffice apart from the user's own settings and from a running
    // instance. The same folder receives the converted text files.
    QTemporaryDir profile;
    for (const char* name : {"notes.rtf", "notes.html", "css.htm"}) {
        SCOPED_TRACE(name);
        const ProgramResult office = RunProgram(
            {"soffice", ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
             "--headless", "--convert-to", "txt:Text", "--outdir", profile.path().toStdString(), folder + "/" + name});
        ASSERT_EQ(office.exitCode, 0) << "soffice (Debian libreoffice-writer-nogui) failed";
        // soffice names its result after the source's base name, so "notes.rtf" and "notes.html"
        // both become "notes.txt".
        QFile converted(QDir(profile.path()).filePath(QFileInfo(QString::fromLatin1(name)).completeBaseName() + ".txt"));
        ASSERT_TRUE(converted.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(converted.readAll());
        for (const char* part : {"Harbour notes for the week", "the quay page", "Ferry times", "Cabin booked",
                                 "Closing remark of the list"})
            EXPECT_TRUE(text.contains(QLatin1String(part))) << part << "\n" << text.toStdString();
        // Removed so that the next conversion to the same name cannot pass on the text left by
        // this one.
        converted.remove();
    }
    for (const char* name : {"notes.html", "css.htm"}) {
        const ProgramResult lint = RunProgram({"xmllint", "--html", "--noout", folder + "/" + name});
        EXPECT_EQ(lint.exitCode, 0) << name << " " << lint.output;
        // The output is compared as well as the exit code, so a captured complaint fails the test
        // even when the code is 0.
        EXPECT_EQ(lint.output, "") << name;
    }

    // Prints one line per file for the comparison below. The text files are decoded as cp1252 and
    // UTF-16, and their longest line must not pass 80 characters. For HTML, runs of white space
    // are collapsed before the search, so line breaks in the source do not matter, and every image
    // must exist beside the page under a name starting with "img".
    const char* script = R"(
import os, sys
from html.parser import HTMLParser
folder = sys.argv[1]
for name, codec in (("plain.txt", "cp1252"), ("wide.txt", "utf-16")):
    text = open(os.path.join(folder, name), encoding=codec).read()
    lines = text.splitlines()
    print(name, max(len(l) for l in lines) <= 80, "Ferry times" in text, "Closing remark of the list" in text)
class Page(HTMLParser):
    def __init__(self):
        super().__init__()
        self.images, self.links, self.text = [], [], ""
    def handle_starttag(self, tag, attrs):
        if tag == "img":
            self.images.append(dict(attrs).get("src", ""))
        if tag == "a" and dict(attrs).get("href"):
            self.links.append(dict(attrs)["href"])
    def handle_data(self, data):
        self.text += data
for name in ("notes.html", "css.htm"):
    page = Page()
    page.feed(open(os.path.join(folder, name), encoding="utf-8").read())
    text = " ".join(page.text.split())
    present = all(os.path.exists(os.path.join(folder, src)) and src.startswith("img") for src in page.images)
    print(name, len(page.images), present, page.links, "Visit the quay page before Friday." in text,
          "Ferry times" in text and "Cabin booked" in text)
)";
    const ProgramResult checked = RunProgram({"/usr/bin/python3", "-c", script, folder});
    ASSERT_EQ(checked.exitCode, 0) << checked.output;
    EXPECT_EQ(checked.output,
              "plain.txt True True True\n"
              "wide.txt True True True\n"
              "notes.html 1 True ['https://example.org/quay'] True True\n"
              "css.htm 1 True ['https://example.org/quay'] True True\n");
}

// The target's parent folders do not exist, so the file cannot be created. The export must return
// false, name the path in one message and release the busy cursor.
TEST_F(RichViewMenuTest, AFailedExportIsShownWithTheFileNameAndTheCursorBack)
{
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("missing/folder/notes.rtf"));
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& dialog) {
        dialog.FileName = target;
        dialog.FilterIndex = 2;
        return true;
    });
    EXPECT_FALSE(module->ExportRichView(view.get(), QStringLiteral("ignored")));
    // Restored before the ASSERT below, which would leave the function on failure with a presenter
    // that refers to a dead local.
    SetFileDialogPresenter(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(target)) << messages[0].toStdString();
    EXPECT_EQ(BusyCursorCount(), 0);
    EXPECT_FALSE(module->ExportRichView(nullptr, QString()));
}

// The command copies the target when the item under the pointer is a link and the item's text
// otherwise; with no item there, it is disabled.
TEST_F(RichViewMenuTest, CopyHyperlinkCopiesTheTargetOrTheText)
{
    QApplication::clipboard()->clear();
    openAt(2);  // the link
    ASSERT_TRUE(module->pmiCopyHyperlink->isEnabled());
    module->pmiCopyHyperlink->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("https://example.org/quay"));
    openAt(0);  // plain text
    ASSERT_TRUE(module->pmiCopyHyperlink->isEnabled());
    module->pmiCopyHyperlink->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Harbour notes for the week"));
    // Inside a table cell.
    const RichLayout& layout = view->layout();
    QPoint cellPoint;
    // Boxes of table cells belong to flows other than the root one. A box's rectangle is relative
    // to its flow, so the flow's origin is added and the scroll offset subtracted to get a point
    // in the view.
    for (const OrderedBox& box : layout.orderedBoxes()) {
        const LayoutBox& laid = box.flow->boxes()[box.box];
        if (box.flow != &layout.root() && box.flow->items()[laid.item].text == QStringLiteral("Cabin booked"))
            cellPoint = laid.rect.center() + box.origin - QPoint(0, view->scrollY());
    }
    // A null point, (0, 0), stands for a cell that was not found.
    ASSERT_FALSE(cellPoint.isNull());
    module->OpenRichViewMenu(view.get(), cellPoint);
    module->pmiCopyHyperlink->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Cabin booked"));
    module->OpenRichViewMenu(view.get(), QPoint(410, 290));  // below the document
    EXPECT_FALSE(module->pmiCopyHyperlink->isEnabled());
}

// Opens the menu without a selection and then with one, and compares the item states. The menu is
// opened again after the selection changes, so that the states checked belong to the new
// selection.
TEST_F(RichViewMenuTest, TheMenuFollowsTheViewsSelection)
{
    openAt(0);
    EXPECT_FALSE(module->pmiCopy->isEnabled());
    EXPECT_FALSE(module->mnurvResearchWeb->menuAction()->isVisible());
    EXPECT_FALSE(module->tbistNewTask->isEnabled());
    module->pmiSelectAllandCopy->trigger();
    EXPECT_TRUE(view->hasSelection());
    EXPECT_TRUE(QApplication::clipboard()->text().contains(QStringLiteral("Closing remark")));

    // Offset 26 is the full length of "Harbour notes for the week".
    ASSERT_TRUE(view->selectRange(view->document().items, 0, 0, 0, 26));
    openAt(0);
    EXPECT_TRUE(module->pmiCopy->isEnabled());
    EXPECT_TRUE(module->mnurvResearchWeb->menuAction()->isVisible());
    // The caption keeps the first 20 characters, "Harbour notes for th", and adds three dots; the
    // tooltip carries the selection in full.
    EXPECT_EQ(module->mnurvResearchWeb->title(), QStringLiteral("Research \"Harbour notes for th...\" on the Web"));
    EXPECT_EQ(module->mnurvResearchWeb->menuAction()->toolTip(), QStringLiteral("Harbour notes for the week"));
    // Nobody is signed in: no research in the program, no new linked items.
    EXPECT_FALSE(module->mnurvResearchDO->isVisible());
    EXPECT_FALSE(module->tbistNewTask->isEnabled());
    EXPECT_TRUE(module->tbrvmSendTo->menuAction()->isEnabled());
    // The earlier Select All and Copy left this same phrase on the clipboard, so it is cleared to
    // make sure the text checked next comes from Copy.
    QApplication::clipboard()->clear();
    module->pmiCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Harbour notes for the week"));

    // Without the note transfer installed, sending a network note says so.
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    module->tvrvmSendContentasNetworkNote->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("Sending notes to other computers is not available here."));

    // Right-click keeps the selection for the menu.
    EXPECT_FALSE(view->options().rightClickDeselects);
}

TEST_F(RichViewMenuTest, ScreenshotOfTheOpenMenu)
{
    // The range ends after the space behind "notes" (13 letters and spaces, then one more), yet
    // the caption expected below has no trailing space.
    ASSERT_TRUE(view->selectRange(view->document().items, 0, 0, 0, 14));
    QMenu* menu = nullptr;
    QPoint at;
    // popup returns at once, where exec would wait for the user, so the test can go on while the
    // menu is open.
    module->PopupRichViewMenu = [&](QMenu* Menu, const QPoint& Global) {
        menu = Menu;
        at = Global;
        Menu->popup(Global);
    };
    openAt(0);
    ASSERT_TRUE(menu);
    // Lets pending show and paint events run before the menu is checked and grabbed.
    QApplication::processEvents();
    ASSERT_TRUE(menu->isVisible());
    const QImage viewImage = view->grab().toImage();
    const QImage menuImage = menu->grab().toImage();
    const QPoint menuAt = view->mapFromGlobal(menu->pos());
    // The menu is a window of its own and may reach past the view, so the picture takes the larger
    // extent in each direction. With the view 420 wide, a menu 300 wide at x = 200 would need 500.
    QImage shot(std::max(viewImage.width(), menuAt.x() + menuImage.width()),
                std::max(viewImage.height(), menuAt.y() + menuImage.height()), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&shot);
        painter.drawImage(0, 0, viewImage);
        painter.drawImage(menuAt, menuImage);
    }
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/richtext-popup.png")));
    // The menu shows its items and the research caption of the selection.
    QStringList shown;
    // Hidden actions and separators are skipped, so the list holds what a user would read, in menu
    // order.
    for (QAction* action : menu->actions())
        if (action->isVisible() && !action->isSeparator())
            shown << action->text();
    EXPECT_EQ(shown, QStringList({"Research \"Harbour notes\" on the Web", "Send to", "Copy", "Copy Hyperlink",
                                  "Select All and Copy", "Select All", "Export as...", "Print Setting...",
                                  "Print Preview...", "Print...", "Cancel"}));
    // The menu's captions are drawn: dark pixels where the menu stands.
    int dark = 0;
    // Each comparison adds 1 or 0. The pixels come from the combined picture at the menu's offset,
    // so this also checks that the menu was drawn in its place.
    for (int y = 0; y < menuImage.height(); ++y)
        for (int x = 0; x < menuImage.width(); ++x)
            dark += qGray(shot.pixel(menuAt + QPoint(x, y))) < 100;
    EXPECT_GT(dark, 200);
    // The hook left the popup open, so it is closed before the fixture is taken down.
    menu->hide();
}

}  // namespace

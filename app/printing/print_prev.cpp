// The print preview window (see print_prev.h).
#include "app/printing/print_prev.h"

#include <QTextEdit>
#include <functional>

#include "app/datamodule/dm.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richwrappers/rv_print_preview.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/yearplanner/yearplanner.h"
#include "app/printing/page_setup_form.h"
#include "app/printing/page_strip.h"
#include "app/printing/preview_rules.h"
#include "app/printing/window_placement.h"
#include "app/printing/tree_table.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// loadSettings and saveSettings must share this section; a changed name would leave the stored
// placement and zoom unread.
const QString kPreviewSection = QStringLiteral("PrintPreview");

// Points at the layout's 96 pixels to the inch.
int layoutPixels(int points)
{
    // 8 points give 8 * 96 / 72 = 10.67, rounded to 11. The floor of 1 is there because QFont
    // takes no pixel size of 0 or less.
    return std::max(1, static_cast<int>(std::lround(points * kPrintLayoutDpi / 72.0)));
}

QFont pageTextFont(const TPrintTextSettings& settings)
{
    QFont font(MapFontFamily(settings.FontName));
    // The size is set in pixels, not points, so that the text measures the same in layout units
    // whatever resolution the painted device reports.
    font.setPixelSize(layoutPixels(settings.FontSize));
    font.setBold(settings.Bold);
    font.setItalic(settings.Italic);
    font.setUnderline(settings.Underline);
    font.setStrikeOut(settings.StrikeOut);
    return font;
}

// The image is encoded straight into the picture's own byte array. PNG loses nothing, so thin
// lines and text in a tile stay sharp.
Picture pngPicture(const QImage& image)
{
    Picture picture;
    picture.format = QStringLiteral("png");
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return picture;
}

} // namespace

// The order matters. The hidden editor comes first because makeStyles writes into its document;
// makeWindow creates the toolbar that makeCommands fills; and loadSettings follows both so that a
// stored placement replaces the default 900 by 700.
TPrintPrev::TPrintPrev(QWidget* Owner, Tdm& Module) : TWinMagnetForm(Owner), FModule(Module)
{
    setWindowTitle(QStringLiteral("Print Preview"));
    prve = new TvelmRichViewEdit(this);
    // The editor only holds the document to be paged; what the user sees is rvpp.
    prve->hide();
    makeStyles();
    RVPrint1.setPageLayout(FModule.Printer().pageLayout());
    // The callback holds this window's pointer, so the destructor takes it away again.
    RVPrint1.onPagePrepaint = [this](QPainter& painter, int page, int count, const QRect& area) {
        drawPageTexts(painter, page, count, area);
    };
    HeaderText = FModule.PrintPageSettings.Header.Text;
    FooterText = FModule.PrintPageSettings.Footer.Text;
    rvhi.name = QStringLiteral("Arial");
    rvhi.fixedName = QStringLiteral("Courier New");
    rvhi.fixedSize = 8;
    rvhi.color = RGBColor(0, 0, 0);
    rvhi.background = RGBColor(255, 255, 255);
    makeWindow();
    makeCommands();
    rvpp->setBackgroundColor(ThemePalette.BtnShadow);
    rvpp->setPageBorderColor(ThemePalette.DkShadow3D);
    rvpp->setPageBorderWidth(1);
    rvpp->setPageShadowColor(ThemePalette.DkShadow3D);
    loadSettings();
    SetShowHints(FModule.Options.showhints);
    // UpdateStatus touches the page view, both gauges, both labels and the strip, so it can run
    // only once makeWindow has made them all.
    UpdateStatus();
}

// RVPrint1 is still alive while this body runs. Clearing the callback here means no later painting
// can call into a window that is being taken down.
TPrintPrev::~TPrintPrev()
{
    RVPrint1.onPagePrepaint = nullptr;
}

// The styles belong to the editor's document, so code that replaces that document's style, as
// copyThroughNativeForm does, replaces what makeStyles set up.
StyleSheet& TPrintPrev::prvs()
{
    return prve->document().style;
}

// Fills both style lists from empty, in a fixed order. All text styles share Arial 8 and differ in
// weight, slant, underline, colour and whether they are links.
void TPrintPrev::makeStyles()
{
    StyleSheet& sheet = prvs();
    sheet.textStyles.clear();
    auto text = [&sheet](const char* name, bool bold, bool italic, bool underline, TColor color, bool link) {
        TextStyle style;
        style.name = QString::fromLatin1(name);
        style.fontName = QStringLiteral("Arial");
        style.size = 8;
        style.color = color;
        style.bold = bold;
        style.italic = italic;
        style.underline = underline;
        style.hyperlink = link;
        sheet.addTextStyle(style);
    };
    const TColor black = RGBColor(0, 0, 0), maroon = RGBColor(128, 0, 0), green = RGBColor(0, 128, 0);
    text("Normal text", false, false, false, black, false);
    text("Heading", true, false, false, black, false);
    text("Subheading", true, false, false, black, false);
    text("Keywords", false, true, false, maroon, false);
    text("Jump 1", false, false, true, green, true);
    text("Jump 2", false, false, true, green, true);
    sheet.paraStyles.clear();
    ParaStyle paragraph;
    paragraph.name = QStringLiteral("Paragraph Style");
    sheet.addParaStyle(paragraph);
    // The second style reuses the first one's fields, and only the name and alignment change.
    paragraph.name = QStringLiteral("Centered");
    paragraph.alignment = ParaAlignment::Center;
    sheet.addParaStyle(paragraph);
}

// Builds the toolbar, the row with strip, range bar and page view, and the bottom bar. Every
// control that moves the page or the zoom ends in UpdateStatus, which brings the others into line.
void TPrintPrev::makeWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PagePreviewToolbar = new QToolBar(QStringLiteral("Page Preview Toolbar"), this);
    PagePreviewToolbar->setObjectName(QStringLiteral("PagePreviewToolbar"));
    layout->addWidget(PagePreviewToolbar);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    pb = new TPageStrip(RVPrint1, this);
    pb->setFixedWidth(80);
    RangeBar1 = new TRangeBar(this);
    RangeBar1->setFixedWidth(16);
    pb->SetRangeBar(RangeBar1);
    pb->OnPageClicked = [this](int page) {
        rvpp->goToPage(page);
        UpdateStatus();
    };
    rvpp = new TvelmRVPrintPreview(this);
    // Covers page changes that start in the page view itself, with no button of this window
    // involved.
    rvpp->onPageChanged = [this] { UpdateStatus(); };
    middle->addWidget(pb);
    middle->addWidget(RangeBar1);
    middle->addWidget(rvpp, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 4, 6, 4);
    auto* goTo = new QLabel(QStringLiteral("Go to page:"), this);
    gbPosition = new TGaugeBar(this);
    // A placeholder range until UpdateStatus knows the page count.
    gbPosition->SetMinMax(1, 1);
    gbPosition->setFixedWidth(120);
    gbPosition->OnChange = [this](int page) {
        rvpp->goToPage(page);
        UpdateStatus();
    };
    auto* zoomCaption = new QLabel(QStringLiteral("Zoom:"), this);
    gbVolume = new TGaugeBar(this);
    gbVolume->SetMinMax(5, 500);
    gbVolume->SetLargeChange(10);
    // The value is set before OnChange is attached. SetZoom would otherwise be reachable here, and
    // its UpdateStatus needs the two labels created just below.
    gbVolume->SetValue(100);
    gbVolume->setFixedWidth(120);
    gbVolume->OnChange = [this](int zoom) { SetZoom(zoom); };
    lblZoom = new QLabel(this);
    lblPage = new QLabel(this);
    MMButton2 = new QPushButton(QStringLiteral("&Close"), this);
    btnHelp = new QPushButton(QStringLiteral("&Help"), this);
    // Closing goes through reject and so through done, where the settings are saved.
    connect(MMButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        const QString topic = QStringLiteral("Printing and Previewing");
        // An outlet set on the data module takes the topic in place of the help window.
        if (FModule.HelpOutlet)
            FModule.HelpOutlet(topic);
        else
            ShowHelpTopic(topic);
    });
    bottom->addWidget(goTo);
    bottom->addWidget(gbPosition);
    bottom->addSpacing(12);
    bottom->addWidget(zoomCaption);
    bottom->addWidget(gbVolume);
    bottom->addSpacing(12);
    bottom->addWidget(lblZoom);
    bottom->addSpacing(12);
    bottom->addWidget(lblPage);
    bottom->addStretch(1);
    bottom->addWidget(btnHelp);
    bottom->addWidget(MMButton2);
    layout->addLayout(bottom);
    resize(900, 700);
}

// Creates the toolbar's actions and then gives some of them keys. An action must be stored in its
// member before the key table below reads it.
void TPrintPrev::makeCommands()
{
    auto command = [this](const char* caption, const char* hint, auto handler) {
        QAction* action = PagePreviewToolbar->addAction(QString::fromLatin1(caption));
        action->setToolTip(QString::fromLatin1(hint));
        action->setStatusTip(QString::fromLatin1(hint));
        // With this window as the context object, Qt drops the connection when the window is
        // destroyed, so a handler cannot outlive the pointer it captured.
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    TBItem1 = command("first", "First page", [this] { TBItem1Click(); });
    TBItem3 = command("prev", "Previous page", [this] {
        rvpp->previousPage();
        UpdateStatus();
    });
    TBItem4 = command("next", "Next page", [this] {
        rvpp->nextPage();
        UpdateStatus();
    });
    TBItem2 = command("last", "Last page", [this] {
        rvpp->lastPage();
        UpdateStatus();
    });
    PagePreviewToolbar->addSeparator();
    TBItem7 = command("zoom in", "Zoom in", [this] { ZoomIn(); });
    TBItem6 = command("zoom out", "Zoom out", [this] { ZoomOut(); });
    TBItem11 = command("100%", "Zoom to 100%", [this] { SetZoom(100); });
    TBItem5 = command("Best Fit", "Fit to window", [this] { BestFit(); });
    PagePreviewToolbar->addSeparator();
    TBItem10 = command("margins", "Print Page Setup", [this] { TBItem10Click(); });
    TBItem9 = command("print settings", "Printer setup", [this] { TBItem9Click(); });
    TBItem12 = command("print page", "Print this page", [this] { TBItem12Click(); });
    TBItem8 = command("print", "Print", [this] { TBItem8Click(); });
    // The keys a reader of pages expects.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {TBItem1, QKeySequence(Qt::CTRL | Qt::Key_Home)}, {TBItem2, QKeySequence(Qt::CTRL | Qt::Key_End)},
        {TBItem3, QKeySequence(Qt::Key_PageUp)},          {TBItem4, QKeySequence(Qt::Key_PageDown)},
        {TBItem7, QKeySequence::ZoomIn},                  {TBItem6, QKeySequence::ZoomOut},
        {TBItem8, QKeySequence::Print},
    };
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        // The keys work whichever child of the window has the focus.
        action->setShortcutContext(Qt::WindowShortcut);
    }
}

// Only hands the margins over, in millimetres; the pages change when FormatPages runs next.
void TPrintPrev::SetMarginsFromPageSettings()
{
    const TPrintPageSettings& settings = FModule.PrintPageSettings;
    RVPrint1.setMargins({static_cast<double>(settings.LeftMargin), static_cast<double>(settings.RightMargin),
                         static_cast<double>(settings.TopMargin), static_cast<double>(settings.BottomMargin)});
}

// Lays the document out, and for a tree table does so a second time with a version fitted to the
// print area's width. Each call starts from the editor's document, not from an earlier fitted
// version, so new margins are fitted afresh.
void TPrintPrev::FormatPages()
{
    RVPrint1.format(prve->document());
    if (!fitToPageWidth_)
        return;
    if (std::optional<RichDocument> fitted = FitTreeTableToWidth(prve->document(), RVPrint1.printArea().width()))
        RVPrint1.format(*fitted);
}

// loadSettings only stores the saved zoom; this is where it reaches the page view.
void TPrintPrev::BindPreview()
{
    rvpp->setPrint(&RVPrint1);
    SetZoom(zoom_);
}

// Margins go before the layout that depends on them, and the pages are laid out before the view is
// bound and sent to the first one.
void TPrintPrev::PreparePages()
{
    SetMarginsFromPageSettings();
    FormatPages();
    BindPreview();
    TBItem1Click();
}

void TPrintPrev::TBItem1Click()
{
    rvpp->firstPage();
    UpdateStatus();
}

// Runs through onPagePrepaint for each page painted. Font, alignment, colour and the enabled flag
// are read from the module's settings at that moment, while the patterns come from this window's
// own members.
void TPrintPrev::drawPageTexts(QPainter& Painter, int Page, int PageCount, const QRect& PrintArea)
{
    const TPrintPageSettings& settings = FModule.PrintPageSettings;
    // Read once, so that header and footer of a page cannot show different minutes.
    const TDateTime now = Now();
    auto draw = [&](bool header, const TPrintTextSettings& text, const QString& pattern) {
        if (!text.Enabled)
            return;
        const QString line = ExpandPageTemplate(pattern, Page, PageCount, ReportTitle, now);
        const QFont font = pageTextFont(text);
        const QFontMetrics metrics(font);
        // The size is taken after the placeholders are filled in and with the font that draws,
        // since centring and right alignment depend on the final width.
        const QSize size(metrics.horizontalAdvance(line), metrics.height());
        const QPoint origin = PageTextOrigin(header, text.Alignment, PrintArea, size);
        Painter.setFont(font);
        Painter.setPen(ToQColor(text.FontColor));
        Painter.setBackgroundMode(Qt::TransparentMode);
        // PageTextOrigin gives the top of the text but drawText wants the baseline, hence the
        // ascent.
        Painter.drawText(QPoint(origin.x(), origin.y() + metrics.ascent()), line);
    };
    draw(true, settings.Header, HeaderText);
    draw(false, settings.Footer, FooterText);
}

// Returns true only when the pages were handed over. Having no pages returns false without a
// message, so a caller that wants to tell the user checks the count first, as TBItem8Click does.
bool TPrintPrev::printPages(int From, int To, int Copies, bool Collate)
{
    if (RVPrint1.pageCount() == 0)
        return false;
    SetBusyCursor(true, false);
    const bool printed = RVPrint1.print(FModule.Printer(), JobTitle, From, To, Copies, Collate);
    // The busy cursor is lifted before the message box, which waits for the user.
    SetBusyCursor(false, false);
    if (!printed)
        DynaMessOK(mkError, QStringLiteral("The pages could not be printed: the printer or the file did not take them."));
    return printed;
}

// Returns false for an empty document, a cancelled dialog, a Selection range or a failed print,
// and true only when printPages succeeds.
bool TPrintPrev::TBItem8Click()
{
    const int count = RVPrint1.pageCount();
    // An empty document has no page: offering pages 1 to 1 would print
    // nothing without a word.
    if (count == 0) {
        DynaMessOK(mkInformation, QStringLiteral("There is nothing to print."));
        return false;
    }
    TPrintDialog& dialog = FModule.PrintDialog1;
    dialog.MinPage = 1;
    dialog.MaxPage = std::max(1, count);
    dialog.FromPage = 1;
    dialog.ToPage = std::max(1, count);
    if (!dialog.Execute(FModule.Printer(), this))
        return false;
    switch (dialog.PrintRange) {
    case TPrintDialog::TPrintRange::PageNums:
        return printPages(dialog.FromPage, dialog.ToPage, dialog.Copies, dialog.Collate);
    case TPrintDialog::TPrintRange::AllPages:
        return printPages(1, count, dialog.Copies, dialog.Collate);
    case TPrintDialog::TPrintRange::Selection:
        break;
    }
    return false;
}

// Prints the page shown in the preview, in one copy. The page comes from the view, not from the
// range fields of the dialog.
bool TPrintPrev::TBItem12Click()
{
    const int count = RVPrint1.pageCount();
    psd.MinPage = 1;
    psd.MaxPage = std::max(1, count);
    psd.FromPage = psd.ToPage = std::max(1, rvpp->currentPage());
    if (!psd.Execute(FModule.Printer(), this))
        return false;
    const int page = rvpp->currentPage();
    RVPrint1.reformat();
    if (RVPrint1.pageCount() == 0)
        return false;
    // The new layout may have fewer pages than before: page 7 of a document that now has 5 becomes
    // page 5.
    const int current = std::clamp(page, 1, RVPrint1.pageCount());
    return printPages(current, current, 1, false);
}

// The form works on a copy of the settings, so cancelling leaves the module's settings and the
// pages as they were.
bool TPrintPrev::TBItem10Click()
{
    TPageSetupForm form(this);
    TPrintPageSettings shown = FModule.PrintPageSettings;
    // The margins shown are those the pages really use, rounded to whole millimetres, whatever the
    // settings hold.
    const PrintMargins& margins = RVPrint1.margins();
    shown.LeftMargin = static_cast<int>(std::lround(margins.left));
    shown.RightMargin = static_cast<int>(std::lround(margins.right));
    shown.TopMargin = static_cast<int>(std::lround(margins.top));
    shown.BottomMargin = static_cast<int>(std::lround(margins.bottom));
    form.LoadFrom(shown, static_cast<TColor>(FModule.Options.DefScribNoteBackColor));
    if (form.exec() != QDialog::Accepted)
        return false;
    form.SaveTo(shown);
    // Stored first, because SetMarginsFromPageSettings and the tiling both read the module's
    // settings.
    FModule.PrintPageSettings = shown;
    SetMarginsFromPageSettings();
    Repaginate();
    return true;
}

bool TPrintPrev::TBItem9Click()
{
    if (!FModule.PrinterSetupDialog1.Execute(FModule.Printer(), this))
        return false;
    // The print area and the tile size both come from this page layout, so it has to be current
    // before the pages are made again.
    RVPrint1.setPageLayout(FModule.Printer().pageLayout());
    Repaginate();
    return true;
}

// Call this after the paper or the margins change. It ends on the first page, since an old page
// number may no longer exist.
void TPrintPrev::Repaginate()
{
    SetBusyCursor(true, false);
    // Tiles are cut to the size of the print area, so new margins need new tiles before the
    // layout.
    if (pictureMode_)
        TilePicture();
    FormatPages();
    SetBusyCursor(false, false);
    rvpp->refresh();
    rvpp->firstPage();
    UpdateStatus();
}

// Gives the size of one tile, that is, the area inside the margins at 96 pixels to the inch. The
// paper comes from RVPrint1 and only the resolution from the printer.
QSize TPrintPrev::PrintableSizeInScreenPixels()
{
    const QPrinter& printer = FModule.Printer();
    const int dpi = printer.resolution();
    const QSizeF paper = RVPrint1.pageLayout().fullRect(QPageLayout::Millimeter).size();
    TPrintableArea area;
    area.PrinterDpi = dpi;
    // A4 at 600 dots: 210 / 25.4 * 600 = 4960.6, rounded to 4961.
    area.Paper = QSize(static_cast<int>(std::lround(paper.width() / 25.4 * dpi)),
                       static_cast<int>(std::lround(paper.height() / 25.4 * dpi)));
    // Pages go to the printer on the whole paper (RichPrint prints full
    // page), so nothing of it is unprintable here.
    area.Printable = QRect(QPoint(0, 0), area.Paper);
    const TPrintPageSettings& settings = FModule.PrintPageSettings;
    // The leading :: is needed, because the method of the same name hides the free function inside
    // this class.
    return ::PrintableSizeInScreenPixels(area, settings.LeftMargin, settings.RightMargin, settings.TopMargin,
                                         settings.BottomMargin, kPrintLayoutDpi);
}

// Takes a picture of the control and tiles it. With no control, or one that is empty or too large,
// it returns with ControlPicture null and the document untouched.
void TPrintPrev::PreviewControl(QWidget* Control)
{
    pictureMode_ = true;
    // A renderer left from an earlier PreviewPage would make TilePicture overwrite the picture
    // taken here.
    pageRenderer_ = nullptr;
    ControlPicture = QImage();
    if (!Control)
        return;
    QWidget* source = Control;
    // The inner widget is drawn instead of the scroll area, so the parts scrolled out of view are
    // included.
    if (auto* scroll = qobject_cast<QScrollArea*>(Control); scroll && scroll->widget())
        source = scroll->widget();
    // Takes the larger of actual size and size hint in each direction. Only the hint is capped, so
    // a control that is itself larger than the limit is turned away by the next test.
    const QSize size = source->size().expandedTo(source->sizeHint().boundedTo(QSize(kMaxPictureSide, kMaxPictureSide)));
    if (size.isEmpty() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return;
    QImage picture(size, QImage::Format_RGB32);
    // QImage is null when its memory could not be allocated.
    if (picture.isNull())
        return;
    picture.fill(Qt::white);
    source->render(&picture);
    ControlPicture = picture;
    TilePicture();
}

void TPrintPrev::PreviewPicture(const QImage& Picture)
{
    pictureMode_ = true;
    pageRenderer_ = nullptr;
    ControlPicture = Picture;
    TilePicture();
}

// Keeps the drawing function instead of a picture, so every later TilePicture draws it anew at the
// page size then in force rather than cutting up an old image.
void TPrintPrev::PreviewPage(TPageRenderer Render)
{
    pictureMode_ = true;
    pageRenderer_ = std::move(Render);
    ControlPicture = QImage();
    TilePicture();
}

// Replaces the document with one picture item per page. An empty print area or a missing picture
// returns before the clear and leaves the earlier document in place.
void TPrintPrev::TilePicture()
{
    if (!pictureMode_)
        return;
    const QSize tile = PrintableSizeInScreenPixels();
    if (tile.isEmpty())
        return;
    // The image is drawn at exactly the tile size, so the grid below comes out as 1 by 1 and the
    // result fills a single page.
    if (pageRenderer_) {
        QImage page(tile, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        pageRenderer_(painter, tile);
        // Painting must be finished before the image is handed on.
        painter.end();
        ControlPicture = page;
    }
    if (ControlPicture.isNull())
        return;
    RichDocument& document = prve->document();
    document.clear();
    const TTileGrid grid = TileGrid(ControlPicture.size(), tile);
    // Pages run left to right, then down. A picture of 1605 by 1165 with tiles of 642 by 971 gives
    // 3 columns and 2 rows, six pages.
    for (int row = 0; row < grid.Rows; ++row) {
        for (int column = 0; column < grid.Columns; ++column) {
            // Edge tiles keep the full size: a last part of 321 by 194 sits at the top left and
            // the rest of the page stays white.
            QImage page(tile, QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            const QRect source = TileSourceRect(ControlPicture.size(), tile, column, row);
            painter.drawImage(QPoint(0, 0), ControlPicture, source);
            painter.end();
            RichItem item = RichItem::makePicture(pngPicture(page), tile.width(), tile.height());
            // The first tile gets no break, as it already starts the first page.
            if (document.items.count() > 0)
                item.pageBreak = true;
            document.items.append(std::move(item));
        }
    }
}

// Appends to what the document holds, and the flag makes FormatPages fit the table to the page
// from then on.
void TPrintPrev::AddTreeTable(const QAbstractItemView& Tree)
{
    AppendTreeTable(prve->document(), Tree);
    fitToPageWidth_ = true;
}

bool TPrintPrev::ImportHtml(const QByteArray& Html, const HtmlImageRequest& Request, QString* Error)
{
    return importHtml(Html, prve->document(), rvhi, Request, Error);
}

// In whole-page mode the view works the percentage out itself and a resize can change it, so zoom_
// counts only outside that mode.
int TPrintPrev::Zoom() const
{
    return rvpp->wholePage() ? rvpp->zoomPercent() : zoom_;
}

void TPrintPrev::SetZoom(int Percent)
{
    // Stored before UpdateStatus, which reads it back through Zoom().
    zoom_ = Percent;
    rvpp->setZoomPercent(Percent);
    UpdateStatus();
}

// Steps from the zoom in effect, so after Best Fit at 63 percent the next step is 68.
void TPrintPrev::ZoomIn()
{
    SetZoom(PreviewZoomIn(Zoom()));
}

void TPrintPrev::ZoomOut()
{
    SetZoom(PreviewZoomOut(Zoom()));
}

void TPrintPrev::BestFit()
{
    rvpp->setWholePage(true);
    zoom_ = rvpp->zoomPercent();
    UpdateStatus();
}

// The one place that copies the view's page and zoom into the labels, gauges and strip. Call it
// after anything that changes either.
void TPrintPrev::UpdateStatus()
{
    const int count = rvpp->pageCount();
    const int current = rvpp->currentPage();
    lblZoom->setText(QStringLiteral("Zoom: %1% ").arg(Zoom()));
    lblPage->setText(QStringLiteral("Page %1 of %2").arg(current).arg(count));
    // With no pages the range stays 1 to 1 instead of turning upside down.
    gbPosition->SetMinMax(1, std::max(1, count));
    gbPosition->SetValue(current);
    gbVolume->SetValue(Zoom());
    pb->SetCurrentPage(current);
    pb->Refresh();
}

// The filter sits on the application because tool tip events go to the child widgets, not to this
// window. It is installed only while hints are off, which spares the cost otherwise.
void TPrintPrev::SetShowHints(bool Show)
{
    showHints_ = Show;
    if (Show)
        qApp->removeEventFilter(this);
    else
        qApp->installEventFilter(this);
}

bool TPrintPrev::eventFilter(QObject* watched, QEvent* event)
{
    if (!showHints_ && event->type() == QEvent::ToolTip) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Swallows the tool tip for this window and its children only; other windows keep theirs.
        if (widget && (widget == this || isAncestorOf(widget)))
            return true;
    }
    return TWinMagnetForm::eventFilter(watched, event);
}

void TPrintPrev::resizeEvent(QResizeEvent* event)
{
    TWinMagnetForm::resizeEvent(event);
    // Only a whole-page zoom follows the window's size, so a fixed zoom needs no update here.
    if (rvpp && rvpp->wholePage())
        UpdateStatus();
}

void TPrintPrev::loadSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    // The section is not created on reading; where it is absent, the default size and zoom stand.
    if (!registry.OpenKey(kPreviewSection, false))
        return;
    ReadWindowPlacement(*this, registry);
    if (registry.ValueExists(QStringLiteral("ZoomPercent")))
        zoom_ = std::clamp(registry.ReadInteger(QStringLiteral("ZoomPercent")), 5, 505);
}

void TPrintPrev::saveSettings()
{
    TvelmRegistry registry(MainSettingsFile());
    if (!registry.OpenKey(kPreviewSection, true))
        return;
    WriteWindowPlacement(*this, registry);
    // Zoom() writes the percentage in effect, so a window closed in Best Fit comes back at that
    // fixed percentage, not in whole-page mode.
    registry.WriteInteger(QStringLiteral("ZoomPercent"), Zoom());
    try {
        registry.UpdateFile();
    } catch (const std::exception& error) {
        // A failed write is only logged, so it cannot keep the window from closing.
        qWarning("The print preview's settings were not written: %s", error.what());
    }
}

void TPrintPrev::done(int result)
{
    // Must come before the base call, which hides the window. A preview that was never shown does
    // not save its placement.
    if (isVisible())
        saveSettings();
    TWinMagnetForm::done(result);
}

// Marks the module for the lifetime of this object, so the flag is cleared on every way out, an
// exception included. It is a plain bool: the end of an inner mark would clear it for an outer one
// too.
TPrintPreviewOpenMark::TPrintPreviewOpenMark(Tdm& Module) : FModule(Module)
{
    FModule.PrintPreviewOpen = true;
}

TPrintPreviewOpenMark::~TPrintPreviewOpenMark()
{
    FModule.PrintPreviewOpen = false;
}

namespace {

// The preview of what Fill put into its document: shown (Mode 0) or printed.
void previewOrPrint(Tdm& Module, int Mode, const std::function<void(TPrintPrev&)>& Fill)
{
    // Declared before the preview and so destroyed after it, which keeps the flag set until the
    // window is gone.
    TPrintPreviewOpenMark mark(Module);
    TPrintPrev preview(QApplication::activeWindow(), Module);
    SetBusyCursor(true, false);
    // Fill may append, as AddTreeTable does, so it has to start from an empty document.
    preview.prve->document().clear();
    Fill(preview);
    preview.SetMarginsFromPageSettings();
    preview.FormatPages();
    SetBusyCursor(false, false);
    preview.BindPreview();
    preview.TBItem1Click();
    // Mode 0 waits in a modal window. Any other value goes straight to the print dialog, without
    // the preview being shown.
    if (Mode == 0)
        preview.exec();
    else
        preview.TBItem8Click();
}

// The view's document goes in through its native form, styles and all, as
// a file of it would; a copy that fails leaves the preview empty.
void copyThroughNativeForm(const RichDocument& Source, RichDocument& Target)
{
    Target.clear();
    Target.style = Source.style;
    // The second clear throws away whatever a failed load had already put in.
    if (!loadRichNative(saveRichNative(Source), Target))
        Target.clear();
}

}  // namespace

// Joins documents into one print job, each part after the first starting on a new page. An empty
// part changes nothing and so adds no blank page.
void AppendPrintPart(RichDocument& Target, RichDocument Part)
{
    if (Part.items.isEmpty())
        return;
    Part.fields = Target.fields;
    const int before = Target.items.count();
    // With 4 items in Target the part goes in after index 3, and its first item, now index 4, gets
    // the page break. An empty Target passes -1 and gets no break.
    Target.insertDocument(std::move(Part), before - 1);
    if (before > 0 && before < Target.items.count())
        Target.items.setPageBreak(before, true);
}

// The hooks hold Module by reference, so it must live as long as they can be called. Each one
// ignores a null pointer or a widget of a kind it does not know.
void InstallPrintPreview(Tdm& Module)
{
    Module.PrintTreeListHook = [&Module](QAbstractItemView* Tree, int Mode) {
        if (Tree)
            previewOrPrint(Module, Mode, [Tree](TPrintPrev& Preview) { Preview.AddTreeTable(*Tree); });
    };
    // A read-only HTML view goes in as its HTML, a rich-text view or editor
    // as a copy of its document.
    Module.PrintRichViewHook = [&Module](QWidget* View, int Mode) {
        if (auto* html = qobject_cast<QTextEdit*>(View)) {
            const QByteArray page = html->document()->toHtml().toUtf8();
            // Capturing the local by reference works because previewOrPrint calls Fill before it
            // returns.
            previewOrPrint(Module, Mode, [&page](TPrintPrev& Preview) { Preview.ImportHtml(page); });
        } else if (auto* rich = dynamic_cast<RichView*>(View)) {
            previewOrPrint(Module, Mode,
                           [rich](TPrintPrev& Preview) { copyThroughNativeForm(rich->document(), Preview.prve->document()); });
        }
    };
    Module.PrintYearPlannerHook = [&Module](QWidget* Planner, int Mode) {
        if (auto* grid = dynamic_cast<TYearPlanner*>(Planner))
            previewOrPrint(Module, Mode, [grid](TPrintPrev& Preview) {
                // The planner is drawn again on each repagination, so it must stay alive until the
                // preview closes.
                Preview.PreviewPage([grid](QPainter& Painter, const QSize& Size) { grid->RenderPage(Painter, Size); });
            });
    };
}

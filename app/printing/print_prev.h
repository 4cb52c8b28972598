// TPrintPrev ("Print Preview"): the one preview-and-print window of the
// program. A printing window fills its hidden document, lets it paginate with
// the data module's page settings and either shows the window modally or
// prints at once. The window shows the pages zoomed with a strip of
// thumbnails, changes margins, header and footer through the page setup
// dialog, and prints all pages, a range or the current page, to a printer or
// to a PDF file. Header and footer are drawn on every page, on screen and on
// paper, as Unicode text.
//
// How a caller prints (in this order):
//   1. new TPrintPrev(owner, module); module.PrintPreviewOpen = true (the
//      TPrintPreviewOpenMark below does it and its undoing); busy cursor.
//   2. Clear prve's document, copy the source's text and paragraph styles
//      into prvs(), load the document (or PreviewControl, AddTreeTable,
//      ImportHtml); optionally set HeaderText, FooterText and ReportTitle.
//   3. SetMarginsFromPageSettings(), then FormatPages().
//   4. Default cursor; BindPreview().
//   5. TBItem1Click().
//   6. exec() to preview, or TBItem8Click() to print without showing.
//   7. Free the window; the preview-open mark is cleared.
// PreparePages() runs steps 3 to 5.
//
// The window's placement and zoom live in section "PrintPreview" of the
// settings file: read at creation, written when the window closes.
#pragma once

#include "foundation/forms/win_magnet_form.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/print/rich_print.h"
#include "foundation/winutils/print_dialogs.h"

#include <QImage>
#include <QString>

#include <functional>

class QAbstractItemView;
class QAction;
class QLabel;
class QPainter;
class QPushButton;
class QToolBar;
class StyleSheet;
class Tdm;
class TGaugeBar;
class TPageStrip;
class TRangeBar;
class TvelmRichViewEdit;
class TvelmRVPrintPreview;

class TPrintPrev : public TWinMagnetForm {
public:
    // The data module gives the page settings, the shared print and printer
    // setup dialogs, the printer and the help. HeaderText and FooterText
    // start as its page settings' texts; the paginator takes the printer's
    // paper and 20 mm margins until the caller sets them.
    TPrintPrev(QWidget* Owner, Tdm& Module);
    ~TPrintPrev() override;

    // ---- The document and its printing.
    TvelmRichViewEdit* prve;  // hidden; the document to print
    // prve's style sheet: text styles 0 "Normal text" (Arial 8, black), 1
    // "Heading" (Arial 8 bold), 2 "Subheading" (Arial 8 bold), 3 "Keywords"
    // (Arial 8 italic, maroon), 4 "Jump 1" and 5 "Jump 2" (Arial 8
    // underlined, green, links); paragraph styles 0 "Paragraph Style" and 1
    // "Centered".
    StyleSheet& prvs();
    RichPrint RVPrint1;
    TvelmRVPrintPreview* rvpp;
    // The fonts and colours HTML is imported with (Arial, fixed font
    // Courier New 8, black on white); ImportHtml uses them.
    HtmlImportFonts rvhi;
    // The window's own print dialog ("print page").
    TPrintDialog psd;

    // Header and footer templates (from the page settings at creation) and
    // the text of [reporttitle].
    QString HeaderText;
    QString FooterText;
    QString ReportTitle;
    // The print job's name, which a PDF file takes as its title; "Zentavo"
    // unless the caller names what it prints.
    QString JobTitle = QStringLiteral("Zentavo");
    // The picture printed as tiles (picture mode); null otherwise.
    QImage ControlPicture;
    bool PictureMode() const { return pictureMode_; }

    // ---- The callers' steps.
    // RVPrint1's margins from the data module's page settings.
    void SetMarginsFromPageSettings();
    // Paginates prve's document; one holding a list's table is set smaller
    // when it is wider than the page (FitTreeTableToWidth).
    void FormatPages();
    // rvpp shows RVPrint1's pages.
    void BindPreview();
    // SetMarginsFromPageSettings, FormatPages, BindPreview, TBItem1Click.
    void PreparePages();

    // ---- Operations.
    // First page; status.
    void TBItem1Click();
    // The shared print dialog with pages 1 to the page count. A page range
    // prints from..to, all pages print all, each with the dialog's copies
    // and collation, job title "Zentavo"; a selection prints nothing.
    // False when nothing was printed (cancelled, a selection, no pages, or
    // the printer failed).
    bool TBItem8Click();
    // Picture mode: paints Control at its full size into ControlPicture and
    // tiles it over pages (TilePicture). A failure frees the picture and
    // adds nothing.
    void PreviewControl(QWidget* Control);
    // Picture mode for a picture drawn by the caller: tiled over pages as
    // PreviewControl tiles a control's picture. A null picture adds nothing.
    void PreviewPicture(const QImage& Picture);
    // Picture mode for a control that draws itself for a page: Render paints
    // it at the size of one tile (the printable area less the margins, in
    // screen pixels), again after every change of margins or printer, so it
    // fills exactly one page.
    using TPageRenderer = std::function<void(QPainter& Painter, const QSize& Size)>;
    void PreviewPage(TPageRenderer Render);
    // Tiles ControlPicture over pages: prve is cleared, each tile one page.
    void TilePicture();
    // The size of one tile: the printer's printable size less the margins,
    // in screen pixels (empty when the printer gives none).
    QSize PrintableSizeInScreenPixels();
    // Appends the table of Tree's visible columns and the total line; the
    // pages then keep every column within the page's width.
    void AddTreeTable(const QAbstractItemView& Tree);
    // Imports html into prve's document with rvhi's fonts; pictures only
    // through Request. False with the message in *Error when refused.
    bool ImportHtml(const QByteArray& Html, const HtmlImageRequest& Request = {}, QString* Error = nullptr);
    // Zoom and page texts, "Go to page:" range (without its change event)
    // and the strip.
    void UpdateStatus();

    // ---- Commands (toolbar "Page Preview Toolbar").
    QToolBar* PagePreviewToolbar;
    QAction* TBItem1;   // "first"
    QAction* TBItem2;   // "last"
    QAction* TBItem3;   // "prev"
    QAction* TBItem4;   // "next"
    QAction* TBItem7;   // "zoom in"
    QAction* TBItem6;   // "zoom out"
    QAction* TBItem11;  // "100%"
    QAction* TBItem5;   // "Best Fit"
    QAction* TBItem10;  // "margins"
    QAction* TBItem9;   // "print settings"
    QAction* TBItem12;  // "print page"
    QAction* TBItem8;   // "print"
    TPageStrip* pb;
    TRangeBar* RangeBar1;
    TGaugeBar* gbPosition;  // "Go to page:"
    TGaugeBar* gbVolume;    // "Zoom:" 5 to 500
    QLabel* lblZoom;        // "Zoom: 100% "
    QLabel* lblPage;        // "Page 1 of 12"
    QPushButton* MMButton2;  // "&Close"
    QPushButton* btnHelp;    // "&Help"

    // The zoom shown (percent); in whole-page mode the fitted zoom.
    int Zoom() const;
    void SetZoom(int Percent);
    void ZoomIn();
    void ZoomOut();
    void BestFit();
    // "margins": the page setup dialog; on OK the page settings are stored
    // and the pages made again. True after OK.
    bool TBItem10Click();
    // "print settings": the printer setup; on OK the pages are made again.
    bool TBItem9Click();
    // "print page": the window's own print dialog; on OK the pages are made
    // again and the current page printed once. False when nothing printed.
    bool TBItem12Click();
    // After a change of margins or printer: tiles rebuilt in picture mode,
    // paginated again, first page, status.
    void Repaginate();
    // Hints follow the application's setting.
    void SetShowHints(bool Show);

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void makeStyles();
    void makeWindow();
    void makeCommands();
    void drawPageTexts(QPainter& Painter, int Page, int PageCount, const QRect& PrintArea);
    bool printPages(int From, int To, int Copies, bool Collate);
    void loadSettings();
    void saveSettings();

    Tdm& FModule;
    bool pictureMode_ = false;
    bool fitToPageWidth_ = false;
    TPageRenderer pageRenderer_;
    bool showHints_ = true;
    int zoom_ = 100;
};

// Sets the data module's PrintPreviewOpen for its lifetime, then clears it.
class TPrintPreviewOpenMark {
public:
    explicit TPrintPreviewOpenMark(Tdm& Module);
    ~TPrintPreviewOpenMark();
    TPrintPreviewOpenMark(const TPrintPreviewOpenMark&) = delete;
    TPrintPreviewOpenMark& operator=(const TPrintPreviewOpenMark&) = delete;

private:
    Tdm& FModule;
};

// Part appended at the end of Target (its styles merged into Target's
// sheet); a part that does not start the document begins on a new page.
// An empty part adds nothing. Printing one item per page goes through here.
void AppendPrintPart(RichDocument& Target, RichDocument Part);

// Installs the list printing of the data module (Tdm::PrintTreeListHook):
// the list's table in a preview, shown (Mode 0) or printed (Mode 1); the
// same for a rich-text view (PrintRichViewHook) and a year planner control
// drawn for the page (PrintYearPlannerHook).
void InstallPrintPreview(Tdm& Module);

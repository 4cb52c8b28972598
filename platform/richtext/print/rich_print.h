// The printing component: a document laid out on pages of a paper size and
// orientation inside margins in millimetres, drawn page by page onto the
// screen (the page view, thumbnails) or onto a printer.
//
// Pages are slices of one layout made at the print area's width: a line is
// never split between pages; an item with "page break before" starts a page;
// a table breaks between its rows (rows joined by a cell spanning them stay
// together), and a row taller than the print area breaks between the lines of
// its cells; a line taller than the print area on its own (a big picture)
// gets a page of its own and is cut at the page's end.
//
// Units: the layout's pixels, 96 to the inch (kPrintLayoutDpi), so the page
// of a zoom of 100 % is drawn at its pixel size and a printer draws it scaled
// by its resolution. The document's own margins are not used: the print
// margins stand in for them.
//
// Main thread only (fonts and pictures).
#pragma once

#include "platform/richtext/view/rich_layout.h"

#include <QPageLayout>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

inline constexpr int kPrintLayoutDpi = 96;

enum class PrintStage { FormattingStarted, FormattingPage, FormattingFinished, PrintingStarted, PrintingPage, PrintingFinished };

// The status text of a stage: "Repaginating...", "Repaginating and Formatting
// Page n", "" at the end of formatting; "Starting to print...", "Printing Page
// n", "" at the end of printing.
QString printProgressText(PrintStage stage, int page);

struct PrintMargins {
    double left = 20, right = 20, top = 20, bottom = 20;  // millimetres
};

class RichPrint {
public:
    RichPrint();
    ~RichPrint();
    RichPrint(const RichPrint&) = delete;
    RichPrint& operator=(const RichPrint&) = delete;

    // Paper size and orientation (the layout's own margins are ignored); A4
    // portrait at start. Takes effect with the next format().
    void setPageLayout(const QPageLayout& layout);
    const QPageLayout& pageLayout() const { return pageLayout_; }
    void setMargins(const PrintMargins& margins);
    const PrintMargins& margins() const { return margins_; }
    void setResources(RichViewResources resources);

    // Formats the pages of a copy of document (progress: FormattingStarted,
    // FormattingPage for each page, FormattingFinished). A document without
    // items has no pages.
    void format(const RichDocument& document);
    // Formats again (after a change of paper or margins).
    void reformat();

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The page and its print area (inside the margins), in layout pixels.
    QSize pageSize() const { return pageSize_; }
    QRect printArea() const { return printArea_; }
    // The document rows page (1-based) shows: [top, bottom).
    // REQUIRES: 1 <= page <= pageCount().
    int pageTop(int page) const { return pages_.at(page - 1).top; }
    int pageBottom(int page) const { return pages_.at(page - 1).bottom; }
    // Bumped by every format(): views lay themselves out again.
    int formatCount() const { return formats_; }

    // Draws page (1-based) with its top-left corner at at, scaled by
    // zoomPercent / 100: the page-prepaint event first, then the document's
    // background over the print area and the page's slice of the document.
    // The paper itself is not filled. Nothing for a page out of range.
    void drawPage(QPainter& painter, int page, const QPoint& at = {}, double zoomPercent = 100) const;
    // The page drawn at its full size onto white paper.
    QImage renderPage(int page) const;

    // Prints pages from..to (clamped to the pages; to 0: the last page),
    // copies times, collated (from..to, from..to) or not (each page copies
    // times in a row), under job title. The printer makes the copies itself
    // when it can; otherwise (a PDF file) the pages are repeated here. The
    // printer takes this paper size and orientation, and its full page.
    // Progress: PrintingStarted, PrintingPage for each page sent,
    // PrintingFinished. False when there is nothing to print or the printer
    // cannot start or take a page.
    bool print(QPrinter& printer, const QString& title, int from = 1, int to = 0, int copies = 1, bool collate = false);
    // The page numbers print() sends, in order, when the layer makes the
    // copies.
    static std::vector<int> pageOrder(int from, int to, int copies, bool collate);

    // Events.
    std::function<void(PrintStage stage, int page)> onProgress;
    // Before each page is drawn, on screen and on paper: the painter in layout
    // pixels of the page (0, 0 its top-left corner) and the print area.
    std::function<void(QPainter& painter, int page, int pageCount, const QRect& printArea)> onPagePrepaint;

private:
    struct Page {
        int top = 0, bottom = 0;
    };
    void progress(PrintStage stage, int page) const;

    QPageLayout pageLayout_;
    PrintMargins margins_;
    RichViewResources resources_;
    std::unique_ptr<RichDocument> document_;
    std::unique_ptr<RichLayout> layout_;
    std::vector<Page> pages_;
    QSize pageSize_;
    QRect printArea_;
    int formats_ = 0;
};

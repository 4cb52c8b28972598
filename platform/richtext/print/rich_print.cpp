/*
 * Lays a document out once as a single long strip and cuts that strip into pages. The layout's
 * lines and table rows are first turned into bands that must not be split, then reformat() packs
 * the bands into row ranges no taller than the print area and keeps them in pages_. drawPage()
 * paints one such range, and both renderPage() and print() go through it, so screen and paper show
 * the same cuts. Changed margins or paper leave the stored pages as they are until the next
 * format() or reformat().
 */
#include "platform/richtext/print/rich_print.h"

#include "platform/richtext/view/rich_painting.h"

#include <QPainter>
#include <QPageSize>
#include <QPrinter>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel: A4's 210 x 297 mm become 794 x 1123, and a 20 mm margin (75.59)
// becomes 76.
int millimetresToPixels(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * kPrintLayoutDpi / 25.4));
}

// A band of document rows that must stay on one page.
struct Unit {
    // Half-open rows in document coordinates: bottom is one past the last row.
    int top = 0, bottom = 0;
    bool breakBefore = false;
};

// Declared ahead because the two collectors call each other: a cell's content is a flow that can
// hold further tables.
void collectFlow(const FlowLayout& flow, QPoint origin, int areaHeight, bool topLevel, std::vector<Unit>& out);

// The rows of a table as bands: rows joined by a cell that spans them form
// one band; a band taller than the print area becomes the lines of its cells.
void collectTable(const FlowLayout& flow, const TableLayout& table, QPoint origin, int areaHeight, std::vector<Unit>& out)
{
    const RichTable* model = flow.items()[table.item].table.get();
    if (!model || table.cells.empty()) {
        // Without cells to go by, the whole table is one band. QRect::bottom() is the last row
        // inside, hence the + 1.
        out.push_back({table.rect.top() + origin.y(), table.rect.bottom() + 1 + origin.y(), false});
        return;
    }
    const int rows = model->rows();
    // The last row each row's cells reach.
    std::vector<int> reach(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        reach[static_cast<size_t>(r)] = r;
    // With 4 rows and a cell in row 1 spanning 2 rows, reach becomes 0, 2, 2, 3. A span running
    // past the table's end is cut to the last row.
    for (const CellLayout& cell : table.cells) {
        const int span = std::max(1, model->cell(cell.row, cell.col).rowSpan);
        int& last = reach[static_cast<size_t>(cell.row)];
        last = std::max(last, std::min(rows - 1, cell.row + span - 1));
    }
    int row = 0;
    while (row < rows) {
        int last = reach[static_cast<size_t>(row)];
        // last can grow while the loop runs, which follows chains: if row 0 reaches row 1 and row
        // 1 reaches row 2, all three form one band.
        for (int r = row; r <= last; ++r)
            last = std::max(last, reach[static_cast<size_t>(r)]);
        int top = INT_MAX, bottom = INT_MIN;
        for (const CellLayout& cell : table.cells)
            if (cell.row >= row && cell.row <= last) {
                top = std::min(top, cell.rect.top());
                bottom = std::max(bottom, cell.rect.bottom() + 1);
            }
        // Fails when no cell starts in these rows, since top and bottom then keep their start
        // values; such rows add no band.
        if (top <= bottom) {
            if (bottom - top <= areaHeight) {
                out.push_back({top + origin.y(), bottom + origin.y(), false});
            } else {
                // Too tall for any page, so the cells' own lines become the bands. topLevel is
                // false here, so page breaks inside cells are ignored.
                std::vector<Unit> lines;
                for (const CellLayout& cell : table.cells)
                    if (cell.row >= row && cell.row <= last)
                        collectFlow(*cell.flow, origin + cell.contentOrigin, areaHeight, false, lines);
                // The lines arrive cell by cell; the merge below needs them from top to bottom.
                std::sort(lines.begin(), lines.end(), [](const Unit& a, const Unit& b) { return a.top < b.top; });
                // Lines of cells side by side that overlap go together.
                std::vector<Unit> merged;
                // Lines at [0, 20), [15, 35) and [35, 50) become [0, 35) and [35, 50): bands that
                // only touch stay apart, so a page can break between them.
                for (const Unit& line : lines) {
                    if (!merged.empty() && line.top < merged.back().bottom)
                        merged.back().bottom = std::max(merged.back().bottom, line.bottom);
                    else
                        merged.push_back({line.top, line.bottom, false});
                }
                if (merged.empty()) {
                    out.push_back({top + origin.y(), bottom + origin.y(), false});
                } else {
                    // Stretches the outer bands to the edges of the cells, so that the space above
                    // the first line and below the last one is not lost between pages.
                    merged.front().top = std::min(merged.front().top, top + origin.y());
                    merged.back().bottom = std::max(merged.back().bottom, bottom + origin.y());
                    out.insert(out.end(), merged.begin(), merged.end());
                }
            }
        }
        row = last + 1;
    }
}

// Appends one band for each line, in paragraph order, except that a table alone on its line gives
// its row bands. origin shifts the flow's coordinates into those of the document.
void collectFlow(const FlowLayout& flow, QPoint origin, int areaHeight, bool topLevel, std::vector<Unit>& out)
{
    const std::vector<LayoutLine>& lines = flow.lines();
    const std::vector<LayoutBox>& boxes = flow.boxes();
    for (const LayoutParagraph& paragraph : flow.paragraphs()) {
        for (int l = paragraph.firstLine; l < paragraph.firstLine + paragraph.lineCount; ++l) {
            const LayoutLine& line = lines[static_cast<size_t>(l)];
            const bool breakBefore = topLevel && paragraph.pageBreak && l == paragraph.firstLine;
            const int lineTop = line.top + origin.y();
            const int lineBottom = line.top + line.height + origin.y();
            // A line that holds nothing but a table breaks between its rows.
            int table = -1, others = 0;
            for (int b = line.firstBox; b < line.firstBox + line.boxCount; ++b) {
                const LayoutBox& box = boxes[static_cast<size_t>(b)];
                // A second table on the same line counts among the others, so that line stays
                // whole.
                if (box.table >= 0 && table < 0)
                    table = box.table;
                else
                    ++others;
            }
            if (table >= 0 && others == 0) {
                const size_t first = out.size();
                collectTable(flow, flow.tables()[static_cast<size_t>(table)], origin, areaHeight, out);
                // The first band takes over the line's top and page break and the last one its
                // bottom. If the table gave no bands, the line itself is added below.
                if (out.size() > first) {
                    out[first].top = std::min(out[first].top, lineTop);
                    out[first].breakBefore = breakBefore;
                    out.back().bottom = std::max(out.back().bottom, lineBottom);
                    continue;
                }
            }
            out.push_back({lineTop, lineBottom, breakBefore});
        }
    }
}

}  // namespace

QString printProgressText(PrintStage stage, int page)
{
    switch (stage) {
    case PrintStage::FormattingStarted: return QStringLiteral("Repaginating...");
    case PrintStage::FormattingPage: return QStringLiteral("Repaginating and Formatting Page %1").arg(page);
    case PrintStage::PrintingStarted: return QStringLiteral("Starting to print...");
    case PrintStage::PrintingPage: return QStringLiteral("Printing Page %1").arg(page);
    case PrintStage::FormattingFinished:
    case PrintStage::PrintingFinished: break;
    }
    return {};
}

RichPrint::RichPrint() : pageLayout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()) {}

RichPrint::~RichPrint() = default;

void RichPrint::setPageLayout(const QPageLayout& layout)
{
    // Rebuilt with zero margins, so that margins_ stays the one source for them.
    pageLayout_ = QPageLayout(layout.pageSize(), layout.orientation(), QMarginsF());
}

void RichPrint::setMargins(const PrintMargins& margins)
{
    margins_ = margins;
}

void RichPrint::setResources(RichViewResources resources)
{
    resources_ = std::move(resources);
}

void RichPrint::progress(PrintStage stage, int page) const
{
    if (onProgress)
        onProgress(stage, page);
}

void RichPrint::format(const RichDocument& document)
{
    // The layout was made from the old document, so it goes before that document is replaced.
    layout_.reset();
    document_ = std::make_unique<RichDocument>(document);
    reformat();
}

void RichPrint::reformat()
{
    // Sent before pages_ is cleared: a listener still reads the previous page count at this point.
    progress(PrintStage::FormattingStarted, 0);
    layout_.reset();
    pages_.clear();
    ++formats_;
    const QSizeF paper = pageLayout_.fullRect(QPageLayout::Millimeter).size();
    pageSize_ = QSize(millimetresToPixels(paper.width()), millimetresToPixels(paper.height()));
    const int left = millimetresToPixels(margins_.left), right = millimetresToPixels(margins_.right);
    const int top = millimetresToPixels(margins_.top), bottom = millimetresToPixels(margins_.bottom);
    // Margins that use up the paper leave an area of one pixel instead of an empty or negative
    // one. A4 with 20 mm margins gives 642 x 971.
    printArea_ = QRect(left, top, std::max(1, pageSize_.width() - left - right), std::max(1, pageSize_.height() - top - bottom));
    // Without a document only the sizes are set and there are no pages.
    if (document_) {
        DocumentFields& fields = document_->fields;
        // Changes only the copy. Left in place, these margins would add to the print margins.
        fields.leftMargin = fields.rightMargin = fields.topMargin = fields.bottomMargin = 0;
        layout_ = std::make_unique<RichLayout>(*document_, printArea_.width(), resources_);
        const int height = printArea_.height();
        std::vector<Unit> units;
        if (!document_->items.isEmpty())
            collectFlow(layout_->root(), layout_->rootOrigin(), height, true, units);
        // Adds the page before reporting it, so pageCount() is already the new page's number.
        auto close = [&](int from, int to) {
            pages_.push_back({from, std::max(from, to)});
            progress(PrintStage::FormattingPage, pageCount());
        };
        int start = 0, lastBottom = 0;
        bool filled = false;
        for (const Unit& unit : units) {
            // With a height of 971 and a page starting at 0, a band [960, 980) closes the page at
            // 960 and opens the next one there. A break before the first band of an empty page is
            // ignored, which avoids blank pages.
            if (filled && (unit.breakBefore || unit.bottom - start > height)) {
                close(start, unit.top);
                start = unit.top;
                filled = false;
            }
            // The check above has closed a filled page by now, so such a band always starts fresh.
            // A band of 3000 rows shows its first 971; the next page starts after its end.
            if (!filled && unit.bottom - unit.top > height) {
                // Taller than a page on its own: a page of its own, cut.
                close(unit.top, unit.top + height);
                start = unit.bottom;
                continue;
            }
            filled = true;
            lastBottom = unit.bottom;
        }
        if (filled)
            close(start, lastBottom);
    }
    progress(PrintStage::FormattingFinished, pageCount());
}

void RichPrint::drawPage(QPainter& painter, int page, const QPoint& at, double zoomPercent) const
{
    // The layout is also absent while format() reports its start, when the old page count still
    // stands.
    if (page < 1 || page > pageCount() || !layout_)
        return;
    painter.save();
    // Translating before scaling keeps at in the caller's units, whatever the zoom.
    painter.translate(at);
    painter.scale(zoomPercent / 100.0, zoomPercent / 100.0);
    if (onPagePrepaint) {
        // Saved around the callback so that a pen, clip or transform it sets does not reach the
        // document. The background is filled afterwards, over whatever it drew inside the print
        // area.
        painter.save();
        onPagePrepaint(painter, page, pageCount(), printArea_);
        painter.restore();
    }
    const DocumentFields& fields = document_->fields;
    painter.fillRect(printArea_, ToQColor(fields.backColor == clNone ? clWindow : fields.backColor));
    const Page& slice = pages_[static_cast<size_t>(page - 1)];
    // A page can reach past the area's height where there is a gap before the next band; the limit
    // keeps it out of the bottom margin.
    const int rows = std::min(slice.bottom - slice.top, printArea_.height());
    if (rows > 0) {
        // The editors' guides for borders that do not show are no part of a
        // page: neither the paper nor its preview gets them.
        const TableGridStyle guides = GetTableGridStyle();
        SetTableGridStyle(TableGridStyle::Clear);
        PaintLayout(painter, *layout_, QRect(0, slice.top, printArea_.width(), rows), printArea_.topLeft());
        // The style is a setting shared with the editors, so it has to be put back.
        SetTableGridStyle(guides);
    }
    painter.restore();
}

QImage RichPrint::renderPage(int page) const
{
    QImage image(pageSize_, QImage::Format_ARGB32_Premultiplied);
    // drawPage() does not fill the paper; a page out of range therefore comes back plain white.
    image.fill(Qt::white);
    QPainter painter(&image);
    drawPage(painter, page);
    // The painter has to let go of the image before it is handed out.
    painter.end();
    return image;
}

std::vector<int> RichPrint::pageOrder(int from, int to, int copies, bool collate)
{
    std::vector<int> order;
    if (from > to || copies < 1)
        return order;
    if (collate) {
        for (int copy = 0; copy < copies; ++copy)
            for (int page = from; page <= to; ++page)
                order.push_back(page);
    } else {
        for (int page = from; page <= to; ++page)
            for (int copy = 0; copy < copies; ++copy)
                order.push_back(page);
    }
    return order;
}

bool RichPrint::print(QPrinter& printer, const QString& title, int from, int to, int copies, bool collate)
{
    from = std::max(1, from);
    to = to <= 0 ? pageCount() : std::min(to, pageCount());
    copies = std::max(1, copies);
    // Also covers a document without pages: to becomes 0 while from is at least 1. It returns
    // before the printer is touched or any progress is sent.
    if (from > to)
        return false;
    printer.setDocName(title);
    printer.setFullPage(true);
    printer.setPageLayout(pageLayout_);
    std::vector<int> order;
    if (printer.supportsMultipleCopies()) {
        printer.setCopyCount(copies);
        printer.setCollateCopies(collate);
        // The printer multiplies the pages itself, so each one is sent once; sending copies here
        // too would square their number.
        order = pageOrder(from, to, 1, false);
    } else {
        printer.setCopyCount(1);
        order = pageOrder(from, to, copies, collate);
    }
    progress(PrintStage::PrintingStarted, 0);
    QPainter painter;
    bool ok = painter.begin(&printer);
    if (ok) {
        // At 1200 dots per inch the factor is 12.5, which takes layout pixels to printer dots.
        const double scale = printer.resolution() / static_cast<double>(kPrintLayoutDpi);
        for (size_t i = 0; i < order.size() && ok; ++i) {
            // begin() has already opened the first page, so a new one is asked for only between
            // pages.
            if (i > 0)
                ok = printer.newPage();
            if (!ok)
                break;
            progress(PrintStage::PrintingPage, order[i]);
            painter.save();
            painter.scale(scale, scale);
            drawPage(painter, order[i]);
            painter.restore();
        }
        // end() stands first so that it runs even after a page failed. PrintingFinished below is
        // likewise sent after a failure.
        ok = painter.end() && ok;
    }
    progress(PrintStage::PrintingFinished, 0);
    return ok;
}

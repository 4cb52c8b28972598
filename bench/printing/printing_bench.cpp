// Repainting the print preview's page strip of a 200-page document after it
// was drawn once (the thumbnails kept since the pagination), beside what a
// repaint costs when every visible page is rendered at full size with
// RichPrint::renderPage and scaled to its row, in the same run. The counter
// "ratio" is the kept strip's time / the rendering one's.
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "platform/richtext/print/rich_print.h"
#include "app/printing/page_strip.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "printing_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Pages of a few lines each, every page after the first starting with a
// page break.
RichDocument PagesDocument(int pages)
{
    RichDocument document;
    document.items.clear();
    for (int page = 1; page <= pages; ++page) {
        const int first = document.items.addParagraph(QStringLiteral("Page %1 of the report").arg(page), 0);
        if (page > 1)
            document.items.setPageBreak(first, true);
        for (int line = 0; line < 30; ++line)
            document.items.addParagraph(QStringLiteral("Line %1: the quick brown fox jumps over the lazy dog").arg(line), 0);
    }
    return document;
}

void BM_PageStripRepaint(benchmark::State& state)
{
    App();
    const int pages = ruv::bench::Sized(200, 12);
    RichPrint print;
    print.format(PagesDocument(pages));
    if (print.pageCount() != pages) {
        state.SkipWithError("the document did not make the pages asked for");
        return;
    }
    const QSize size(80, 700);
    TPageStrip strip(print);
    strip.resize(size);
    strip.SetCurrentPage(1);
    // Scrolled into the middle of the document.
    strip.SetOffset(strip.Geometry().RowHeight * pages / 2);
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&picture);
        strip.PaintStrip(painter, size);
    }
    const int rendered = strip.RenderCount();
    const TPageStripGeometry geometry = strip.Geometry();
    ruv::bench::SideBySide(
        state, {.measured =
                    [&] {
                        QPainter painter(&picture);
                        strip.PaintStrip(painter, size);
                    },
                .yardstick =
                    [&] {
                        QPainter painter(&picture);
                        painter.fillRect(QRect(QPoint(0, 0), size), Qt::lightGray);
                        for (int page = 1; page <= pages; ++page) {
                            const int top = (page - 1) * geometry.RowHeight - strip.Offset();
                            if (top + geometry.RowHeight < 0)
                                continue;
                            painter.drawImage(QRect(0, top, geometry.ThumbnailWidth, geometry.RowHeight),
                                              print.renderPage(page).scaled(geometry.ThumbnailWidth, geometry.RowHeight,
                                                                            Qt::IgnoreAspectRatio,
                                                                            Qt::SmoothTransformation));
                            if (top > size.height())
                                break;
                        }
                    }});
    if (strip.RenderCount() != rendered)
        state.SkipWithError("a repaint rendered pages again");
    state.counters["pages"] = pages;
    state.counters["visible"] = rendered;
}
BENCHMARK(BM_PageStripRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Paginating the "pages" sample (about 100 A4 pages at 20 mm margins) with the
// printing component (platform/richtext/print), beside QTextDocument
// paginating its own HTML import of the same document at the same print area
// in the same run. The ratio is PaginatePages / QtPaginatePages.
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/print/rich_print.h"
#include "bench/richtext/bench_support.h"
#include "platform/richtext/probe/samples.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void PaginatePages(benchmark::State& state)
{
    application();
    RichPrint print;
    for (auto _ : state) {
        print.format(pagesDocument());
        benchmark::DoNotOptimize(print.pageCount());
    }
    state.counters["pages"] = print.pageCount();
}
BENCHMARK(PaginatePages)->Unit(benchmark::kMillisecond);

void QtPaginatePages(benchmark::State& state)
{
    application();
    RichPrint print;
    print.format(RichDocument());  // the print area of A4 at 20 mm
    const QSizeF area = print.printArea().size();
    HtmlOptions options;
    options.css = true;
    options.imageSizes = true;
    HtmlHooks hooks;
    hooks.picture = [](const HtmlPicture&) { return QStringLiteral("cid:picture"); };
    QTextDocument imported;
    imported.setHtml(QString::fromUtf8(writeHtml(pagesDocument(), options, hooks).html));
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<QTextDocument> document(imported.clone());
        document->setDocumentMargin(0);
        state.ResumeTiming();
        document->setPageSize(area);
        pages = document->pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(QtPaginatePages)->Unit(benchmark::kMillisecond);

}  // namespace

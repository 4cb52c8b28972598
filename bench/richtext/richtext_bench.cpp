// The document layer against QTextDocument on the same text: building the
// "big" sample item by item and taking its plain text, beside setPlainText and
// toPlainText of that text; loading and saving it in the stored XML form,
// beside setHtml and toHtml of the same document. Ratios are read from the
// two rows of each pair. The native binary form is measured beside them, and
// both HTML writers beside toHtml (pictures through a hook, so no file is
// written by either side), and RTF writing and reading beside toHtml and
// setHtml. Importing the HTML our plain writer makes of "big" is measured
// beside QTextDocument::setHtml of that same HTML alone, in the same run:
// the counter "ratio" (import / setHtml) is what the walk adds to the parse.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/text_document.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/htmlimport/html_import.h"
#include "platform/richtext/native/rich_native.h"
#include "bench/richtext/bench_support.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <limits>

namespace {

const QString& bigText()
{
    static const QString text = plainText(*makeSample(QStringLiteral("big")));
    return text;
}

void BuildBigSample(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        std::optional<RichDocument> doc = makeSample(QStringLiteral("big"));
        benchmark::DoNotOptimize(doc->items.count());
    }
    state.SetBytesProcessed(state.iterations() * bigText().size() * 2);
}
BENCHMARK(BuildBigSample)->Unit(benchmark::kMillisecond);

void QtSetPlainText(benchmark::State& state)
{
    application();
    const QString& text = bigText();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setPlainText(text);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(QtSetPlainText)->Unit(benchmark::kMillisecond);

void PlainTextOfBigSample(benchmark::State& state)
{
    application();
    RichDocument doc = *makeSample(QStringLiteral("big"));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainText(doc).size());
    state.SetBytesProcessed(state.iterations() * bigText().size() * 2);
}
BENCHMARK(PlainTextOfBigSample)->Unit(benchmark::kMillisecond);

void QtToPlainText(benchmark::State& state)
{
    application();
    QTextDocument doc;
    doc.setPlainText(bigText());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.toPlainText().size());
    state.SetBytesProcessed(state.iterations() * bigText().size() * 2);
}
BENCHMARK(QtToPlainText)->Unit(benchmark::kMillisecond);

const QString& bigHtml()
{
    static const QString html = buildTextDocument(bigDocument())->toHtml();
    return html;
}

void SaveBigXml(benchmark::State& state)
{
    application();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray xml = saveRichXml(bigDocument());
        size = xml.size();
        benchmark::DoNotOptimize(xml.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(SaveBigXml)->Unit(benchmark::kMillisecond);

void QtToHtml(benchmark::State& state)
{
    application();
    std::unique_ptr<QTextDocument> doc = buildTextDocument(bigDocument());
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->toHtml().size());
    state.SetBytesProcessed(state.iterations() * bigHtml().size() * 2);
}
BENCHMARK(QtToHtml)->Unit(benchmark::kMillisecond);

void WriteBigHtml(benchmark::State& state)
{
    application();
    HtmlOptions options;
    options.css = state.range(0) != 0;
    options.inlineCss = state.range(0) == 2;
    options.imageSizes = true;
    HtmlHooks hooks;
    int pictures = 0;
    hooks.picture = [&](const HtmlPicture&) { return QStringLiteral("cid:%1").arg(++pictures); };
    qsizetype size = 0;
    for (auto _ : state) {
        HtmlResult result = writeHtml(bigDocument(), options, hooks);
        size = result.html.size();
        benchmark::DoNotOptimize(result.html.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
// 0: plain HTML, 1: CSS in the head, 2: inline CSS.
BENCHMARK(WriteBigHtml)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void LoadBigXml(benchmark::State& state)
{
    application();
    const QByteArray xml = saveRichXml(bigDocument());
    for (auto _ : state) {
        RichDocument doc;
        bool ok = loadRichXml(xml, doc);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * xml.size());
}
BENCHMARK(LoadBigXml)->Unit(benchmark::kMillisecond);

void SaveBigNative(benchmark::State& state)
{
    application();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray data = saveRichNative(bigDocument());
        size = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(SaveBigNative)->Unit(benchmark::kMillisecond);

void LoadBigNative(benchmark::State& state)
{
    application();
    const QByteArray data = saveRichNative(bigDocument());
    for (auto _ : state) {
        RichDocument doc;
        bool ok = loadRichNative(data, doc);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(LoadBigNative)->Unit(benchmark::kMillisecond);

// RTF out and in, read beside QtToHtml and QtSetHtml.
void SaveBigRtf(benchmark::State& state)
{
    application();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray data = saveRichRtf(bigDocument());
        size = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(SaveBigRtf)->Unit(benchmark::kMillisecond);

void LoadBigRtf(benchmark::State& state)
{
    application();
    const QByteArray data = saveRichRtf(bigDocument());
    for (auto _ : state) {
        RichDocument doc;
        bool ok = loadRichRtf(data, doc);
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(LoadBigRtf)->Unit(benchmark::kMillisecond);

void QtSetHtml(benchmark::State& state)
{
    application();
    const QString& html = bigHtml();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.blockCount());
    }
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
}
BENCHMARK(QtSetHtml)->Unit(benchmark::kMillisecond);

// The plain writer's page of "big", pictures named but never written.
const QString& bigWrittenHtml()
{
    static const QString html = [] {
        HtmlHooks hooks;
        hooks.picture = [](const HtmlPicture&) { return QStringLiteral("picture.png"); };
        return QString::fromUtf8(writeHtml(bigDocument(), HtmlOptions(), hooks).html);
    }();
    return html;
}

template <typename Work>
double secondsOf(Work work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void ImportBigHtmlBesideSetHtml(benchmark::State& state)
{
    application();
    const QString& html = bigWrittenHtml();
    double bestImport = std::numeric_limits<double>::max();
    double bestParse = std::numeric_limits<double>::max();
    for (auto _ : state) {
        const double import = secondsOf([&] {
            HtmlViewer viewer;
            viewer.LoadFromString(html);
            TvyrImportHTMLViewer importer;
            importer.OnImageRequest = [](const QString&, Picture&, int&, int&) {};
            RichDocument doc;
            importer.Import(viewer, doc);
            benchmark::DoNotOptimize(doc.items.count());
        });
        state.SetIterationTime(import);
        bestImport = std::min(bestImport, import);
        bestParse = std::min(bestParse, secondsOf([&] {
            QTextDocument doc;
            doc.setHtml(html);
            benchmark::DoNotOptimize(doc.blockCount());
        }));
    }
    state.SetBytesProcessed(state.iterations() * html.size() * 2);
    state.SetLabel("HTML import beside QTextDocument::setHtml of the same page");
    state.counters["ratio"] = bestImport / bestParse;
}
BENCHMARK(ImportBigHtmlBesideSetHtml)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

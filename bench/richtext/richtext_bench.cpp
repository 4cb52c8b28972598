// The document layer against QTextDocument on the same text: building the
// "big" sample item by item and taking its plain text, beside setPlainText and
// toPlainText of that text. Ratios are read from the two rows of each pair.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/probe/samples.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

QGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "richtext_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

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

}  // namespace

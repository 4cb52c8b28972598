// Layout and painting of the "big" sample 800 pixels wide (platform/richtext/
// view) beside QTextDocument laying out and drawing its own import of the
// same document's HTML (the CSS writer's page, pictures as cid: links that Qt
// leaves undrawn), in the same run. Ratios are read from the rows of a pair:
// LayoutBig / QtLayoutBig, and DrawBig / QtDrawBig, where drawing paints the
// whole document window by window (800 x 600) into one picture.
#include "platform/richtext/html/rich_html.h"
#include "bench/richtext/bench_support.h"
#include "platform/richtext/probe/samples.h"
#include "platform/richtext/view/rich_painting.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 800;
constexpr int kWindow = 600;

const QString& bigHtml()
{
    static const QString html = [] {
        HtmlOptions options;
        options.css = true;
        options.imageSizes = true;
        HtmlHooks hooks;
        int pictures = 0;
        hooks.picture = [&](const HtmlPicture&) { return QStringLiteral("cid:%1").arg(++pictures); };
        return QString::fromUtf8(writeHtml(bigDocument(), options, hooks).html);
    }();
    return html;
}

void LayoutBig(benchmark::State& state)
{
    application();
    int height = 0;
    for (auto _ : state) {
        RichLayout layout(bigDocument(), kWidth);
        height = layout.documentHeight();
        benchmark::DoNotOptimize(height);
    }
    state.counters["height"] = height;
}
BENCHMARK(LayoutBig)->Unit(benchmark::kMillisecond);

void QtLayoutBig(benchmark::State& state)
{
    application();
    QTextDocument document;
    document.setHtml(bigHtml());
    document.setDocumentMargin(5);
    int round = 0;
    double height = 0;
    for (auto _ : state) {
        // A new width each round makes the whole document lay out again.
        document.setTextWidth(kWidth + (++round & 1));
        height = document.documentLayout()->documentSize().height();
        benchmark::DoNotOptimize(height);
    }
    state.counters["height"] = height;
}
BENCHMARK(QtLayoutBig)->Unit(benchmark::kMillisecond);

void DrawBig(benchmark::State& state)
{
    application();
    QImage image(kWidth, kWindow, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RichLayout layout(bigDocument(), kWidth);
        QPainter painter(&image);
        for (int top = 0; top < layout.documentHeight(); top += kWindow)
            PaintLayout(painter, layout, QRect(0, top, kWidth, kWindow), QPoint(0, 0));
    }
}
BENCHMARK(DrawBig)->Unit(benchmark::kMillisecond);

void QtDrawBig(benchmark::State& state)
{
    application();
    QTextDocument document;
    document.setHtml(bigHtml());
    document.setDocumentMargin(5);
    QImage image(kWidth, kWindow, QImage::Format_ARGB32_Premultiplied);
    int round = 0;
    for (auto _ : state) {
        document.setTextWidth(kWidth + (++round & 1));
        const int height = static_cast<int>(document.documentLayout()->documentSize().height());
        QPainter painter(&image);
        for (int top = 0; top < height; top += kWindow) {
            painter.save();
            painter.fillRect(image.rect(), Qt::white);
            painter.translate(0, -top);
            document.drawContents(&painter, QRectF(0, top, kWidth, kWindow));
            painter.restore();
        }
    }
}
BENCHMARK(QtDrawBig)->Unit(benchmark::kMillisecond);

}  // namespace

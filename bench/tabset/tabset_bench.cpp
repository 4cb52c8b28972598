// Painting a strip of 30 tabs into an image, beside Qt's own tab bar painting
// the same captions at the same size.
#include "foundation/controls/tabset/tabset.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>

#include <benchmark/benchmark.h>

namespace {

// QApplication keeps references to argc and argv, so they are static like the application itself.
// The platform is set first because the constructor reads it.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "tabset_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

QString Caption(int i) { return QStringLiteral("Tab %1").arg(i); }

constexpr int kTabs = 30;
// Shared by both benchmarks, so they paint equal areas: 2400 / 30 leaves 80 pixels a tab.
const QSize kSize(2400, 24);

void BM_TabStripPaint(benchmark::State& state)
{
    App();
    TvelmTabset strip;
    strip.resize(kSize);
    // The argument is a tab style, so each Arg below gives a row of its own.
    strip.SetTabStyle(TVelmTabStyle(state.range(0)));
    for (int i = 0; i < kTabs; ++i)
        strip.TabItems()->Add()->SetCaption(Caption(i));
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // render paints a widget that was never shown; building the strip and the image stays
        // outside the loop.
        strip.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_TabStripPaint)->Arg(tsClassic)->Arg(tsDotNet)->Arg(tsSingleSlant)->Arg(tsRightRoundedEdge);

void BM_QTabBarPaint(benchmark::State& state)
{
    App();
    QTabBar bar;
    bar.setUsesScrollButtons(true);
    for (int i = 0; i < kTabs; ++i)
        bar.addTab(Caption(i));
    bar.resize(kSize);
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        bar.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
}
// One row without arguments, to be read against each of the four styles.
BENCHMARK(BM_QTabBarPaint);

}  // namespace

// One hover step of the MiniBar (the buttons' hot states from the cursor,
// the state rows copied into the composed bitmap, the tint) beside rendering
// the whole four-row bar picture of the shipped definition, which happens only
// when the definition or the theme changes. Counter "ratio" = one hover step /
// one rendering, measured in the same run; the hover step is meant to stay a
// small fraction of it.
#include "foundation/controls/program_resources.h"
#include "foundation/minibardef/minibar_drawing.h"
#include "program/startup/program/zentavo_artwork.h"
#include "tools/minibar/minibar_logic.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

std::vector<QImage> buttonImages()
{
    UseProgramResources(ZentavoArtwork());
    std::vector<QImage> images;
    for (int i = 0; i < 29; ++i)
        images.push_back(QImage::fromData(
            FindProgramResource(QStringLiteral("PNGICON"), NumberedResourceName(QStringLiteral("MiniBar_"), i))));
    return images;
}

TMiniBarLogic shippedBar()
{
    TMiniBarLogic logic;
    logic.Options.DefinitionFile = QStringLiteral(ZT_PROGRAM_DIR "/System/MiniBar/default.mbd");
    logic.LoadBarDefinition();
    return logic;
}

double& renderSeconds()
{
    static double seconds = 0;
    return seconds;
}

void BM_RenderBarPicture(benchmark::State& state)
{
    const std::vector<QImage> images = buttonImages();
    const TMiniBarLogic logic = shippedBar();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QImage picture = minibar::RenderBarPicture(logic.Definition, images);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(picture.constBits());
    }
    renderSeconds() = seconds / double(state.iterations());
}

void BM_HoverStep(benchmark::State& state)
{
    TMiniBarLogic logic = shippedBar();
    logic.BuildPicture(buttonImages());
    logic.Options.Tint = 0xFF808080;
    logic.Options.AutoHide = false;
    const QSize size = logic.WindowSize(true);
    double seconds = 0;
    int x = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        logic.UpdateHot(QPoint(x, 10));
        logic.UpdateEnabled(true, true, [](int permission) { return permission != 2; });
        QImage composed = logic.Compose(size, true);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(composed.constBits());
        x = (x + 7) % logic.BarWidth();
    }
    seconds /= double(state.iterations());
    if (renderSeconds() > 0)
        state.counters["ratio"] = seconds / renderSeconds();
}

}  // namespace

BENCHMARK(BM_RenderBarPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverStep)->Unit(benchmark::kMicrosecond);

// The picture's captions need fonts, hence a GUI application (offscreen).
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

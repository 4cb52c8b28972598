// Drawing a 300-cell mind map with shadows and connectors: the full RenderTo
// with the shadows cached, beside a plain QPainter pass that fills the same
// 300 rectangles and draws the same straight lines into the same picture;
// and the first paint, which blurs every shadow, beside the cached one.
#include "platform/canvas/connector_geometry.h"
#include "platform/canvas/mindmap_painting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "mindmap_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

constexpr int kColumns = 20, kRows = 15;  // 300 cells
const QSize kPicture(1600, 1200);

// The map: 300 cells of 70 x 50 on an 80-pixel raster, each with a title, a
// short description, a shadow, and a straight connector to the next cell.
void BuildMap(TMindscapeModel& map)
{
    for (int i = 0; i < kColumns * kRows; ++i) {
        auto cell = std::make_unique<TmmObjectBase>();
        cell->Zurezuvid = &map;
        cell->Left = 10 + (i % kColumns) * 80;
        cell->Top = 10 + (i / kColumns) * 80;
        cell->Width = 70;
        cell->Height = 50;
        cell->TitleText = QStringLiteral("Cell %1").arg(i);
        cell->DescriptionText = QStringLiteral("A few words");
        cell->TitleBackground = 0xFFFFFF00u;
        cell->BodyBackground = 0xFFFFFFFFu;
        cell->BorderVisible = true;
        cell->BorderColor = 0xFF000000u;
        cell->BorderWidth = 1;
        cell->ShadowVisible = true;
        cell->ShadowBlur = 6;
        map.Cells.push_back(std::move(cell));
    }
    for (size_t i = 0; i + 1 < map.Cells.size(); ++i) {
        TmmConnector* connector = map.Cells[i]->AddConnector(map.Cells[i + 1]->InternalId);
        connector->LineColor = 0xFF0000FFu;
    }
}

void BM_RenderToCachedShadows(benchmark::State& state)
{
    App();
    TMindscapeModel map;
    BuildMap(map);
    QImage picture(kPicture, QImage::Format_ARGB32);
    RenderTo(map, picture, false, true);  // blurs and caches every shadow
    for (auto _ : state) {
        RenderTo(map, picture, false, true);
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_RenderToCachedShadows)->Unit(benchmark::kMillisecond);

void BM_PlainPainterSameShapes(benchmark::State& state)
{
    App();
    TMindscapeModel map;
    BuildMap(map);
    UpdateConnectorPoints(map);
    QImage picture(kPicture, QImage::Format_ARGB32);
    for (auto _ : state) {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setPen(QColor(0, 0, 255));
        for (const auto& cell : map.Cells)
            for (const auto& c : cell->Connectors)
                painter.drawLine(c->FromPos.X, c->FromPos.Y, c->ToPos.X, c->ToPos.Y);
        for (const auto& cell : map.Cells)
            painter.fillRect(cell->Left, cell->Top, cell->Width, cell->Height, QColor(255, 255, 255));
        painter.end();
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_PlainPainterSameShapes)->Unit(benchmark::kMillisecond);

void BM_RenderToFirstPaint(benchmark::State& state)
{
    App();
    TMindscapeModel map;
    BuildMap(map);
    QImage picture(kPicture, QImage::Format_ARGB32);
    for (auto _ : state) {
        for (auto& cell : map.Cells)
            cell->ShadowCacheValid = false;
        RenderTo(map, picture, false, true);
        benchmark::DoNotOptimize(picture.bits());
    }
}
BENCHMARK(BM_RenderToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

// The PNG image list's drawing costs against Qt doing the same work directly:
//   - drawing cached pictures beside QPainter::drawImage of the same decoded
//     images (the list's overhead per draw; ratio near 1 is the goal);
//   - the first draw of Zentavo's 558 small icons beside QImage::loadFromData
//     of the same bytes (decoding dominates both).
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

void loadSmallIcons(TVelmPngImageList& list)
{
    UseProgramResources(ZentavoArtwork());
    LoadPngIconResources(&list, "IL1_", 557);
}

void BM_DrawFromCache(benchmark::State& state)
{
    TVelmPngImageList list;
    loadSmallIcons(list);
    QImage canvas(640, 480, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::darkCyan);
    QPainter painter(&canvas);
    for (int i = 0; i < list.Count(); ++i)
        list.Draw(painter, 0, 0, i);  // decode every picture once
    int i = 0;
    for (auto _ : state) {
        list.Draw(painter, (i % 40) * 16, (i / 40 % 30) * 16, i % 558);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawFromCache);

void BM_QPainterDrawImage(benchmark::State& state)
{
    TVelmPngImageList list;
    loadSmallIcons(list);
    std::vector<QImage> images;
    for (int i = 0; i < list.Count(); ++i)
        images.push_back(*list.DecodedPicture(i));
    QImage canvas(640, 480, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::darkCyan);
    QPainter painter(&canvas);
    int i = 0;
    for (auto _ : state) {
        painter.drawImage((i % 40) * 16, (i / 40 % 30) * 16, images[i % 558]);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QPainterDrawImage);

void BM_FirstDrawOf558(benchmark::State& state)
{
    TVelmPngImageList source;
    loadSmallIcons(source);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        TVelmPngImageList list;
        for (int i = 0; i < source.Count(); ++i)
            list.AddPngStream(source.Entry(i).Data);
        state.ResumeTiming();
        QPainter painter(&canvas);
        for (int i = 0; i < list.Count(); ++i)
            list.Draw(painter, 0, 0, i);
    }
    state.SetItemsProcessed(state.iterations() * 558);
}
BENCHMARK(BM_FirstDrawOf558)->Unit(benchmark::kMillisecond);

void BM_LoadFromDataOf558(benchmark::State& state)
{
    TVelmPngImageList source;
    loadSmallIcons(source);
    for (auto _ : state) {
        for (int i = 0; i < source.Count(); ++i) {
            QImage image;
            image.loadFromData(source.Entry(i).Data);
            benchmark::DoNotOptimize(image);
        }
    }
    state.SetItemsProcessed(state.iterations() * 558);
}
BENCHMARK(BM_LoadFromDataOf558)->Unit(benchmark::kMillisecond);

}  // namespace

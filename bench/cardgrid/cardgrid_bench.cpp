// The business-card grid with 10,000 cards: ArrangeCells(True), which
// measures every card, and PaintTo of a 1600 x 1200 view with the shadows
// cached, beside a plain QPainter pass that fills the same rectangles and
// draws the same texts of the cards in view into a QImage; and the first
// paint, which blurs the shadow of every card in view, beside the same plain
// pass. Both sides run in the same benchmark, alternately; the counter
// "ratio" is the grid's median time / the plain pass's median time.
#include "bench/quick.h"
#include "platform/cardgrid/cardgrid_painting.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "cardgrid_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
    return app;
}

const QSize kView(1600, 1200);

void BuildGrid(TcgGridModel& grid, int cards)
{
    grid.ClientWidth = kView.width();
    grid.ClientHeight = kView.height();
    grid.AutoHeight = true;
    grid.DefShowShadow = true;
    for (int i = 0; i < cards; ++i) {
        TcgCellObject* card = grid.AddCell(0, 0);
        card->Width = 180;
        card->Caption = QStringLiteral("Contact %1").arg(i);
        card->AddCellData(1)->Text = QStringLiteral("+1 555 %1").arg(i, 4, 10, QLatin1Char('0'));
        TcgCellData* mail = card->AddCellData(2);
        mail->Kind = 1;
        mail->Text = QStringLiteral("contact%1@example.org").arg(i);
        card->AddCellData(3)->Text = QStringLiteral("%1 Harbour Road").arg(i);
    }
}

// What a plain pass draws of the cards in view: header and body rectangles,
// the caption and the lines' texts.
void PlainPass(const TcgGridModel& grid, QImage& picture)
{
    picture.fill(Qt::white);
    QPainter painter(&picture);
    const QFont font = CardFont(InterfaceFont());
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    for (const auto& card : grid.Cells) {
        const QRect r(card->Left, card->Top, card->Width, card->Height);
        if (!r.intersects(QRect(QPoint(0, 0), kView)))
            continue;
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 20), QColor(255, 255, 0));
        painter.fillRect(QRect(r.left(), r.top() + 20, r.width(), r.height() - 20), Qt::white);
        painter.setPen(Qt::black);
        painter.drawText(QRect(r.left() + 2, r.top(), r.width() - 4, 20), Qt::AlignVCenter, card->Caption);
        int y = r.top() + 23;
        for (const auto& l : card->Lines) {
            painter.setPen(QColor(127, 0, 127));
            painter.drawText(QRect(r.left() + 3, y, r.width() - 6, line), Qt::AlignLeft, l->Text);
            y += line;
        }
    }
}

double Seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Report(benchmark::State& state, const std::vector<double>& ours, const std::vector<double>& plain)
{
    const double grid = Median(ours);
    const double anchor = Median(plain);
    state.counters["grid_ms"] = grid * 1000;
    state.counters["plain_ms"] = anchor * 1000;
    state.counters["ratio"] = anchor > 0 ? grid / anchor : 0;
}

void BM_ArrangeAndPaintCachedShadows(benchmark::State& state)
{
    App();
    TcgGridModel grid;
    BuildGrid(grid, ruv::bench::Sized(10000, 200));
    QImage picture(kView, QImage::Format_ARGB32_Premultiplied);
    grid.ArrangeCells(true);
    PaintTo(grid, picture, false);  // blurs and caches the shadows in view
    std::vector<double> ours, plain;
    for (auto _ : state) {
        const double seconds = Seconds([&] {
            grid.ArrangeCells(true);
            PaintTo(grid, picture, false);
        });
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        plain.push_back(Seconds([&] { PlainPass(grid, picture); }));
        benchmark::DoNotOptimize(picture.bits());
    }
    Report(state, ours, plain);
}
BENCHMARK(BM_ArrangeAndPaintCachedShadows)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstPaintWithBlurs(benchmark::State& state)
{
    App();
    TcgGridModel grid;
    BuildGrid(grid, ruv::bench::Sized(10000, 200));
    grid.ArrangeCells(true);
    QImage picture(kView, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> ours, plain;
    for (auto _ : state) {
        for (auto& card : grid.Cells)
            card->ShadowCache = QImage();
        const double seconds = Seconds([&] { PaintTo(grid, picture, false); });
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        plain.push_back(Seconds([&] { PlainPass(grid, picture); }));
        benchmark::DoNotOptimize(picture.bits());
    }
    Report(state, ours, plain);
}
BENCHMARK(BM_FirstPaintWithBlurs)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

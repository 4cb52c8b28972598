// Opening a year planner beside a plain table view, in the same run.
//
// Measured: the planner's 5,000 events read by the planner's query, made
// into the control's items, laid out as the full year and painted, as the
// window does when the planner is chosen. Anchor: a QTableView over a
// QStandardItemModel of the same 12 months by 37 day columns, each cell
// holding the texts of the events that start on its day, filled and
// painted at the same size.
//
// The counter "ratio" is the planner's time / the table view's time.
#include "app/datamodule/dm.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_data.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <vector>

namespace ruv {
namespace {

const int kEvents = bench::Sized(5000, 200);
constexpr int kPlannerId = 7;
const QSize kSize(1280, 800);

struct TEventValues {
    QString Description;
    TDateTime Start, End;
    int Type;
};

// One to four days each, spread over 2026 from 1 January.
TEventValues eventValues(int I)
{
    const TDateTime start = EncodeDate(2026, 1, 1) + (I * 7) % 365;
    return {QStringLiteral("Event %1").arg(I), start, start + 1 + I % 4, I % 15};
}

void BM_OpenAndPaintPlanner(benchmark::State& state)
{
    bench::TBenchModule base;
    Tdm* module = base.OpenOrSkip(state);
    if (!module)
        return;
    module->StartTransaction();
    std::vector<TEventValues> events;
    for (int i = 0; i < kEvents; ++i) {
        events.push_back(eventValues(i));
        TPlannerEventValues values;
        values.Description = events.back().Description;
        values.StartDate = events.back().Start;
        values.EndDate = events.back().End;
        values.EventTypeIndex = events.back().Type;
        AppendPlannerEvent(*module->PlannerRecs, kPlannerId, values);
    }
    module->CommitTransaction();

    TYearPlannerItemSource source;
    TYearPlanner planner;
    planner.resize(kSize);
    planner.SetItemSource(&source);
    planner.SetYear(2026);
    planner.SetMonths(1, 12);
    QImage plannerPicture(kSize, QImage::Format_ARGB32_Premultiplied);

    QStandardItemModel model(12, 37);
    QTableView table;
    table.setModel(&model);
    table.resize(kSize);
    table.horizontalHeader()->setDefaultSectionSize((kSize.width() - 40) / 37);
    QImage tablePicture(kSize, QImage::Format_ARGB32_Premultiplied);

    bench::SideBySide(state, {.measured =
                                  [&] {
                                      source.Clear();
                                      source.BeginUpdate();
                                      for (const TPlannerEventRow& row : ReadPlannerEvents(*module->Zentv, kPlannerId))
                                          source.Add(PlannerEventItem(row));
                                      source.EndUpdate();
                                      QPainter painter(&plannerPicture);
                                      planner.render(&painter);
                                      if (source.Count() != kEvents)
                                          state.SkipWithError("the planner did not hold every event");
                                  },
                              .yardstick =
                                  [&] {
                                      model.clear();
                                      model.setRowCount(12);
                                      model.setColumnCount(37);
                                      std::vector<QString> texts(12 * 37);
                                      for (const TEventValues& event : events) {
                                          const DateParts day = DecodeDate(event.Start);
                                          const int offset =
                                              (DayOfWeek(EncodeDate(2026, day.month, 1)) + 5) % 7;
                                          QString& text = texts[size_t((day.month - 1) * 37 + offset + day.day - 1)];
                                          if (!text.isEmpty())
                                              text += QLatin1Char('\n');
                                          text += event.Description;
                                      }
                                      for (int cell = 0; cell < 12 * 37; ++cell)
                                          model.setItem(cell / 37, cell % 37, new QStandardItem(texts[size_t(cell)]));
                                      QPainter painter(&tablePicture);
                                      table.render(&painter);
                                  }});
    state.counters["events"] = kEvents;
}
BENCHMARK(BM_OpenAndPaintPlanner)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(10, 1));

}  // namespace
}  // namespace ruv

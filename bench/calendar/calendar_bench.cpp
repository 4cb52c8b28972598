// The calendar's store beside SQLite, in the same run.
//
// Loading: Tdm.LoadAppointmentsIntoScheduler of 100,000 DayViewEvents rows
// (the store emptied, every row read into an event with its added values,
// the reminders checked) beside reading the same rows through SQLite into
// plain records. The store loads by range now: the row is the whole load
// (LoadAppointmentsIntoScheduler, then EnsureAllLoaded, as an export asks).
//
// Opening on a month: what opening the calendar does now (the loader's key
// read of every row, the series and due reminders, then the month view's
// range asked for) beside SQLite reading the rows of that range through its
// index on the start date into plain records.
//
// One month: the store's events of February out of the same 100,000
// (EventsBetween walks every event) beside SQLite's range query on an index
// of the start date for that month.
//
// The counter "ratio" is the calendar's time / the anchor's time.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "platform/scheduler/scheduler_storage.h"
#include "sections/calendar/data/calendar_data.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

const int kRows = bench::Sized(100000, 2000);

// A plain record of what the anchor reads of a row.
struct TAnchorRow {
    int64_t Id;
    std::string Subject;
    std::string Location;
    double Start;
    double Finish;
    int Options;
    double Reminder;
    int Lead;
    std::string Resource;
};

// The rows: one to three appointments a day from 1 January 2024, ten a
// day's hour apart, each half an hour to two hours long.
struct TRowValues {
    QString Subject;
    double Start;
    double Finish;
};
TRowValues rowValues(int I)
{
    const double day = EncodeDate(2024, 1, 1) + I / 3;
    const double start = day + (8 + (I % 3) * 3) / 24.0;
    return {QStringLiteral("Appointment %1").arg(I), start, start + (1 + I % 4) / 48.0};
}

struct TCalendarBench {
    bench::TBenchModule base;
    TCalendarData* data = nullptr;
    bench::TSQLiteAnchor anchor{"DELETE", "FULL"};

    bool Open(benchmark::State& State)
    {
        if (!base.Open()) {
            State.SkipWithError("the template did not open");
            return false;
        }
        data = &InstallCalendarData(*base.module);
        TVelmDBTable& table = *base.module->DayViewEvents;
        base.module->StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            const TRowValues row = rowValues(i);
            table.Append();
            table.SetAsWideString("Subject", row.Subject);
            table.SetAsWideString("Location", QStringLiteral("Room 4"));
            table.SetAsDateTime("StartDate", row.Start);
            table.SetAsDateTime("EndDate", row.Finish);
            table.SetAsInteger("Options", 6);
            table.SetAsDateTime("ReminderDate", row.Start - 15 / 1440.0);
            table.SetAsInteger("AlarmLeadIndex", 15);
            table.SetAsWideString("ResourceID", QStringLiteral("R-Ann"));
            table.Post();
        }
        base.module->CommitTransaction();
        anchor.Exec("CREATE TABLE DayViewEvents (id INTEGER PRIMARY KEY, Subject TEXT, Location TEXT, StartDate REAL, "
                    "EndDate REAL, Options INTEGER, ReminderDate REAL, AlarmLeadIndex INTEGER, ResourceID TEXT)");
        anchor.Exec("CREATE INDEX ByStartDate ON DayViewEvents(StartDate)");
        anchor.Exec("BEGIN");
        sqlite3_stmt* insert = anchor.Prepare("INSERT INTO DayViewEvents VALUES (?1, ?2, 'Room 4', ?3, ?4, 6, ?5, 15, 'R-Ann')");
        for (int i = 0; i < kRows; ++i) {
            const TRowValues row = rowValues(i);
            const QByteArray subject = row.Subject.toUtf8();
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, row.Start);
            sqlite3_bind_double(insert, 4, row.Finish);
            sqlite3_bind_double(insert, 5, row.Start - 15 / 1440.0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        anchor.Exec("COMMIT");
        return true;
    }
};

std::string text(sqlite3_stmt* Statement, int Column)
{
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column));
    return value ? std::string(value) : std::string();
}

// Every row of the statement into plain records.
void readAnchorRows(sqlite3_stmt* Select, std::vector<TAnchorRow>& Rows)
{
    while (sqlite3_step(Select) == SQLITE_ROW)
        Rows.push_back({sqlite3_column_int64(Select, 0), text(Select, 1), text(Select, 2),
                        sqlite3_column_double(Select, 3), sqlite3_column_double(Select, 4),
                        sqlite3_column_int(Select, 5), sqlite3_column_double(Select, 6),
                        sqlite3_column_int(Select, 7), text(Select, 8)});
}

void BM_LoadAppointmentsIntoScheduler(benchmark::State& state)
{
    TCalendarBench bench;
    if (!bench.Open(state))
        return;
    sqlite3_stmt* select = bench.anchor.Prepare("SELECT * FROM DayViewEvents");
    std::vector<TAnchorRow> rows;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      bench.data->LoadAppointmentsIntoScheduler();
                                      bench.data->Storage().EnsureAllLoaded();
                                      if (bench.data->Storage().EventCount() != kRows)
                                          state.SkipWithError("the store did not hold every row");
                                  },
                              .yardstick =
                                  [&] {
                                      rows.clear();
                                      readAnchorRows(select, rows);
                                      sqlite3_reset(select);
                                      if (int(rows.size()) != kRows)
                                          state.SkipWithError("SQLite did not read every row");
                                  }});
    sqlite3_finalize(select);
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_LoadAppointmentsIntoScheduler)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(5, 1));

void BM_EventsOfOneMonth(benchmark::State& state)
{
    TCalendarBench bench;
    if (!bench.Open(state))
        return;
    bench.data->LoadAppointmentsIntoScheduler();
    bench.data->Storage().EnsureAllLoaded();
    const double from = EncodeDate(2024, 2, 1), to = EncodeDate(2024, 3, 1);
    // Events of February: starting before March and ending after 1 February.
    sqlite3_stmt* select = bench.anchor.Prepare(
        "SELECT id, StartDate, EndDate FROM DayViewEvents WHERE StartDate >= ?1 - 1 AND StartDate < ?2 AND EndDate > ?1");
    size_t found = 0, anchorFound = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      found = bench.data->Storage().EventsBetween(from, to).size();
                                      benchmark::DoNotOptimize(found);
                                  },
                              .yardstick =
                                  [&] {
                                      sqlite3_bind_double(select, 1, from);
                                      sqlite3_bind_double(select, 2, to);
                                      anchorFound = 0;
                                      while (sqlite3_step(select) == SQLITE_ROW)
                                          ++anchorFound;
                                      sqlite3_reset(select);
                                  }});
    sqlite3_finalize(select);
    if (found != anchorFound)
        state.SkipWithError("the store and SQLite found different events");
    state.counters["events"] = double(found);
}
BENCHMARK(BM_EventsOfOneMonth)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(bench::Sized(50, 3));

void BM_OpenCalendarOnAMonth(benchmark::State& state)
{
    TCalendarBench bench;
    if (!bench.Open(state))
        return;
    // The month view of February 2024: six weeks of cells from Monday 29
    // January, with the store's margin of a month either side.
    const double from = EncodeDate(2024, 1, 29), to = from + 42;
    const double loadFrom = from - 31, loadTo = to + 31;
    // The same rows: those of the range, and those whose reminder is due by
    // tomorrow (the loader holds them for the reminders' check).
    bench.anchor.Exec("CREATE INDEX ByReminderDate ON DayViewEvents(ReminderDate)");
    sqlite3_stmt* select = bench.anchor.Prepare(
        "SELECT * FROM DayViewEvents WHERE (StartDate >= ?1 - 1 AND StartDate < ?2 AND EndDate > ?1) "
        "OR ((Options & 4) <> 0 AND ReminderDate <= ?3)");
    std::vector<TAnchorRow> rows;
    size_t shown = 0, loaded = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      bench.data->LoadAppointmentsIntoScheduler();
                                      bench.data->Storage().EnsureRange(from, to, true);
                                      shown = bench.data->Storage().EventsBetween(from, to).size();
                                      loaded = size_t(bench.data->Storage().EventCount());
                                  },
                              .yardstick =
                                  [&] {
                                      rows.clear();
                                      sqlite3_bind_double(select, 1, loadFrom);
                                      sqlite3_bind_double(select, 2, loadTo);
                                      sqlite3_bind_double(select, 3, Now() + 1);
                                      readAnchorRows(select, rows);
                                      sqlite3_reset(select);
                                  }});
    sqlite3_finalize(select);
    if (loaded != rows.size())
        state.SkipWithError("the store and SQLite read different rows");
    state.counters["rows"] = double(loaded);
    state.counters["shown"] = double(shown);
}
BENCHMARK(BM_OpenCalendarOnAMonth)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(5, 1));

}  // namespace
}  // namespace ruv

// The calendar's task pad beside SQLite, in the same run: TCalendarForm's
// FillTaskPad of one resource with 100,000 tasks under the default filter
// ("All Open Tasks Due This Week": the week's due dates, open, every
// status) beside the same statement through SQLite, its rows tested for
// status and priority the same way, put into a plain QAbstractItemModel and
// sorted by subject. Both tables carry the schema's indexes on ResourceID and
// DueDate. The counter "ratio" is the pad's time / the anchor's time;
// "statement_ms" is the pad's statement alone on the engine (read and tested).
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "sections/calendar/taskpad/task_filter_file.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_section.h"
#include "sections/calendar/window/calendar_task_pad.h"
#include "data/front/velm_db_query.h"

#include <QElapsedTimer>

#include <QAbstractTableModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace ruv {
namespace {

const int kTasks = bench::Sized(100000, 2000);
// Tasks take status n % 6 and priority n % 4, so both lengths are fixed by the fill below. The two
// remainders share their parity, so 12 of the 24 pairs occur: "Completed" (2) meets only "Normal"
// (0) and "Low" (2).
const char* const kStatuses[] = {"Not Started", "In Progress", "Completed", "Waiting on someone",
                                 "Waiting for something", "Deferred"};
const char* const kPriorities[] = {"Normal", "Important", "Low", "Urgent"};

// The field order matters: the anchor's push_back fills the record by position. Due is a day
// number whose fraction is the time of day.
struct TAnchorTask {
    int64_t Id;
    QString Subject, Status, Priority;
    double Due, Percent;
};

// What the anchor fills: a table model over plain records.
class TAnchorModel : public QAbstractTableModel {
public:
    // Takes the rows over whole; the reset pair tells attached views to drop what they knew of the
    // old ones.
    void Load(std::vector<TAnchorTask> Rows)
    {
        beginResetModel();
        FRows = std::move(Rows);
        endResetModel();
    }
    // Descending, ignoring case, and by characters rather than by number: "Task 9" comes before
    // "Task 10". Equal subjects keep the order in which SQLite returned them.
    void SortBySubject()
    {
        emit layoutAboutToBeChanged();
        std::stable_sort(FRows.begin(), FRows.end(), [](const TAnchorTask& A, const TAnchorTask& B) {
            return A.Subject.compare(B.Subject, Qt::CaseInsensitive) > 0;
        });
        emit layoutChanged();
    }
    int rowCount(const QModelIndex& = {}) const override { return int(FRows.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    // Answers the display role alone. Columns 0 to 2 are texts and the last is the due date; Id
    // and Percent are read from SQLite but have no column.
    QVariant data(const QModelIndex& Index, int Role) const override
    {
        if (Role != Qt::DisplayRole)
            return {};
        const TAnchorTask& row = FRows[size_t(Index.row())];
        switch (Index.column()) {
        case 0: return row.Subject;
        case 1: return row.Status;
        case 2: return row.Priority;
        default: return row.Due;
        }
    }

private:
    std::vector<TAnchorTask> FRows;
};

void BM_FillTaskPad(benchmark::State& state)
{
    bench::TBenchModule base;
    Tdm* module = base.OpenOrSkip(state);
    if (!module)
        return;
    InstallCalendarSection(*module, {});
    // Tuesday 10 February 2026; the tasks are due over 1,000 days around it.
    SetTestClock(EncodeDate(2026, 2, 10) + 0.375);
    // Day n % 1000 counts from here, so due dates run to 25 February 2027. The week of 9 February
    // 2026 is days 618 to 624: 7 tasks in every 1,000, one of them done as a multiple of 7. Of
    // 100,000 tasks, 700 fall in the week and 600 are open, before status and priority are tested.
    const double first = EncodeDate(2024, 6, 1);
    // The timed part only reads from SQLite, so the journal mode and synchronous setting bear on
    // the fill, not on the ratio.
    bench::TSQLiteAnchor anchor{"DELETE", "FULL"};
    // The select below uses * and reads by position, so this column order is part of its contract:
    // 2 is Subject, 3 Status, 4 Priority, 5 DueDate and 7 PercentComplete.
    anchor.Exec("CREATE TABLE TaskEvents (id INTEGER PRIMARY KEY, ResourceID TEXT, Subject TEXT, Status TEXT, "
                "Priority TEXT, DueDate REAL, Done INTEGER, PercentComplete REAL)");
    anchor.Exec("CREATE INDEX ByResourceID ON TaskEvents(ResourceID)");
    anchor.Exec("CREATE INDEX ByDueDate ON TaskEvents(DueDate)");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO TaskEvents VALUES (?1, 'R-Ann', ?2, ?3, ?4, ?5, ?6, ?7)");
    TVelmDBTable& tasks = *module->TaskEvents;
    // One n gives both rows the same values, which is what allows the listed counts to be compared
    // at the end. A change to one half needs the same change in the other.
    bench::FillBothSides(*module, anchor, kTasks, [&](int n) {
        const QString subject = QStringLiteral("Task %1").arg(n);
        // Adds a quarter of a day per step of n % 4, so tasks fall due at 0:00, 6:00, 12:00 or
        // 18:00.
        const double due = first + (n % 1000) + (n % 4) / 4.0;
        const bool done = n % 7 == 0;
        tasks.Append();
        tasks.SetAsWideString("ResourceID", QStringLiteral("R-Ann"));
        tasks.SetAsWideString("Subject", subject);
        tasks.SetAsWideString("Status", QLatin1String(kStatuses[n % 6]));
        tasks.SetAsWideString("Priority", QLatin1String(kPriorities[n % 4]));
        tasks.SetAsDateTime("DueDate", due);
        tasks.SetAsBoolean("Done", done);
        tasks.SetAsFloat("PercentComplete", n % 101);
        tasks.Post();
        sqlite3_bind_int(insert, 1, n + 1);
        bench::BindText(insert, 2, subject.toStdString());
        bench::BindText(insert, 3, std::string(kStatuses[n % 6]));
        bench::BindText(insert, 4, std::string(kPriorities[n % 4]));
        sqlite3_bind_double(insert, 5, due);
        sqlite3_bind_int(insert, 6, done ? 1 : 0);
        sqlite3_bind_double(insert, 7, n % 101);
        sqlite3_step(insert);
        // Makes the statement ready for the next row. A reset keeps the old bindings, so each of
        // the seven parameters is bound again every time.
        sqlite3_reset(insert);
    });
    sqlite3_finalize(insert);
    {
        TTaskFilterFile file;
        file.EnsureDefaultFilter(QStringLiteral("R-Ann"));
        file.SetSelectedFilter(QStringLiteral("R-Ann"), 1);
    }
    module->DatabaseState.CurrentResourceID = QStringLiteral("R-Ann");
    TCalendarForm form;
    form.RecordTabsChange(3);
    TCalendarTaskPad& pad = *form.TaskPadPanel;

    // The same statement: the week's open tasks of the resource.
    const double monday = EncodeDate(2026, 2, 9), sunday = EncodeDate(2026, 2, 15) + EncodeTime(23, 59, 59, 999);
    // Both bounds are inclusive, and the upper one is the last millisecond of Sunday, so a task
    // due on Sunday at 18:00 counts. Status and priority are left out here and tested row by row.
    sqlite3_stmt* select = anchor.Prepare("SELECT * FROM TaskEvents WHERE ( (ResourceID = ?1) AND (DueDate >= ?2) AND "
                                          "(DueDate <= ?3) AND (Done = 0) )");
    const TTaskFilterProps filter = TTaskFilterFile::DefaultFilter();
    TAnchorModel model;
    int listed = 0, anchorListed = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      pad.FillTaskPad();
                                      listed = pad.Model->rowCount();
                                  },
                              .yardstick =
                                  [&] {
                                      // A new vector each round, since its contents are moved into
                                      // the model at the end.
                                      std::vector<TAnchorTask> rows;
                                      bench::BindText(select, 1, std::string("R-Ann"));
                                      sqlite3_bind_double(select, 2, monday);
                                      sqlite3_bind_double(select, 3, sunday);
                                      while (sqlite3_step(select) == SQLITE_ROW) {
                                          // Copies the text into a QString at once: SQLite's
                                          // pointer is good only until the next step or reset.
                                          auto text = [&](int Column) {
                                              return QString::fromUtf8(
                                                  reinterpret_cast<const char*>(sqlite3_column_text(select, Column)));
                                          };
                                          const QString status = text(3), priority = text(4);
                                          // Tested before the subject is converted, so a rejected
                                          // row costs two text conversions, not three.
                                          if (!TaskFilterStatusPasses(filter, status) ||
                                              !TaskFilterPriorityPasses(filter.Priority, priority))
                                              continue;
                                          rows.push_back({sqlite3_column_int64(select, 0), text(2), status, priority,
                                                          sqlite3_column_double(select, 5),
                                                          sqlite3_column_double(select, 7)});
                                      }
                                      // Without the reset, SQLite would refuse the bindings of the
                                      // next round.
                                      sqlite3_reset(select);
                                      model.Load(std::move(rows));
                                      model.SortBySubject();
                                      anchorListed = model.rowCount();
                                  }});
    sqlite3_finalize(select);
    ClearTestClock();
    // The zero test matters: if a wrong week or resource left both sides empty, the counts would
    // agree and the timing would mean nothing.
    if (listed != anchorListed || listed == 0)
        state.SkipWithError("the pad and SQLite listed different tasks");
    state.counters["tasks"] = kTasks;
    state.counters["listed"] = listed;
    // Where the pad's time goes: its statement alone on the engine, the rows
    // read and tested, beside SQLite's statement alone.
    TTaskPadQueryOptions options;
    options.ResourceID = QStringLiteral("R-Ann");
    options.Filter = filter;
    // The test clock is already cleared here, so the day is given explicitly, the same one as in
    // the timed part.
    options.Days.Today = EncodeDate(2026, 2, 10);
    // Built once before the clock starts, so statement_ms covers running and testing but not
    // building the statement.
    const TTaskPadStatement statement = BuildTaskPadStatement(options);
    TVelmDBQuery query(module->Zentv.get());
    QElapsedTimer clock;
    clock.start();
    const int rounds = bench::Sized(5, 1);
    size_t read = 0;
    for (int i = 0; i < rounds; ++i)
        read = ReadTaskPad(*module->Zentv, query, statement, options).Rows.size();
    // The mean of one round in milliseconds: 250,000,000 ns over 5 rounds gives 50.
    state.counters["statement_ms"] = double(clock.nsecsElapsed()) / 1e6 / rounds;
    benchmark::DoNotOptimize(read);
}
// With manual time the benchmark reports the time handed to it per iteration, so filling the
// tables and the statement rounds after the comparison stay out of the result.
BENCHMARK(BM_FillTaskPad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::Sized(10, 1));

}  // namespace
}  // namespace ruv

// A report run beside SQLite and Qt's text document: a Tasks report of
// 10,000 rows in the table layout (its statement run through the data front,
// every value written into a table made at its final size, the document saved
// and the run recorded) beside SQLite running the same statement on a table
// with the same columns and filling a QTextDocument table of the same size
// with the same texts. The counter "ratio" is ours / SQLite's and Qt's.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/utils/locale_dates.h"
#include "tools/reports/report_run.h"
#include "tools/reports/report_settings.h"
#include "tools/reports/report_statement.h"

#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <benchmark/benchmark.h>

#include <string>

namespace ruv {
namespace {

// Times one report run against the same SQL statement run in SQLite. One callback fills both
// databases row by row, so the two sides hold equal data. A report definition is then written to a
// settings file and read back, and the statement built from it is prepared on the SQLite side. The
// timed report run reads the same settings file by report number, so the file has to exist before
// timing starts. Both timed sides check their row count against this constant, which is 10,000, or
// 200 in the quick run.
const int kTasks = bench::Sized(10000, 200);
// A fixed day, not the clock, so the due dates and the moment given to the statement are the same
// in each run.
const TDateTime kToday = EncodeDate(2026, 12, 16);

// Answers yes to each question and drops each message, so a run never waits for a user.
class QuietHost : public TReportRunHost {
public:
    bool Ask(int, const QString&, const QString&, const QString&) override { return true; }
    void Tell(int, const QString&) override {}
};

// The 1 in the section names is the report number passed to ReadDefinition and RunReport below.
// The yardstick reads the statement's columns 0, 1 and 2 as subject, due date and percent, so
// changing the columns here means changing that reading too.
const char kDefinition[] = "[ReportsConfig]\r\nNumOfReports=1\r\n"
                           "[ReportsDefs_1]\r\nReportName=Tasks\r\nReportTable=Tasks\r\nReportSortColumn=DueDate\r\n"
                           "NumOfColumns=3\r\n"
                           "[ReportsDefs_1_Column_1]\r\nDataField=Subject\r\nColumnTitle=Subject\r\n"
                           "[ReportsDefs_1_Column_2]\r\nDataField=DueDate\r\nColumnTitle=Due\r\n"
                           "[ReportsDefs_1_Column_3]\r\nDataField=PercentComplete\r\nColumnTitle=Percent\r\n";

void BM_TasksReportTable(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // Named like the module's table and with the columns the report uses, so the statement's text
    // runs here unchanged.
    anchor.Exec("CREATE TABLE TaskEvents (id INTEGER PRIMARY KEY AUTOINCREMENT, Subject TEXT, DueDate REAL, "
                "PercentComplete REAL, FolderId INTEGER);");
    sqlite3_stmt* insert =
        anchor.Prepare("INSERT INTO TaskEvents (Subject, DueDate, PercentComplete, FolderId) VALUES (?1, ?2, ?3, 4)");
    {
        TVelmDBQuery query(module.Zentv.get());
        query.GetSQL()->SetText("INSERT INTO TaskEvents (Subject, DueDate, PercentComplete, FolderId) VALUES "
                                "(:S, :D, :P, 4)");
        bench::FillBothSides(module, anchor, kTasks, [&](int n) {
            const std::string subject = "Task number " + std::to_string(n);
            // Due dates run from 200 days before kToday to 199 after, at noon. Row 10 gives 370 -
            // 200 = 170 days after; row 11 gives 407 % 400 - 200, so 193 days before. As 37 and
            // 400 share no factor, 400 rows in sequence fall on 400 different days, out of order,
            // which leaves the sort by DueDate real work.
            const double due = kToday + (n * 37 % 400) - 200 + 0.5;
            query.ParamByName("S").SetAsWideString(QString::fromStdString(subject).toStdU16String());
            query.ParamByName("D").SetAsDateTime(due);
            query.ParamByName("P").SetAsFloat(n % 101);
            query.ExecSQL();
            bench::BindText(insert, 1, subject);
            sqlite3_bind_double(insert, 2, due);
            sqlite3_bind_double(insert, 3, n % 101);
            bench::StepAndReset(insert);
        });
    }
    sqlite3_finalize(insert);

    const QString data = QString::fromStdString(bench.folder.File("home")) + QStringLiteral("/Data Files");
    // QFile does not create missing folders, so the path has to exist before the definition is
    // written.
    QDir().mkpath(data + QStringLiteral("/Reports"));
    const QString file = data + QStringLiteral("/Reports/ReportSettings.ztr");
    TReportSettings settings(file, data);
    // The file is closed before ReadDefinition, as text still in QFile's buffer would not be on
    // disk yet.
    const TReportDefinition definition = [&] {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(kDefinition);
        out.close();
        return settings.ReadDefinition(1);
    }();
    // Built for noon of kToday, the same moment as options.Now below, so both sides work from one
    // time.
    const TReportStatement statement =
        BuildReportStatement(definition, rpkTasks, true, TReportMoments::At(kToday + 0.5));
    // Prepared once, outside the timing; the reset after each pass lets the next one step it from
    // the first row.
    sqlite3_stmt* select = anchor.Prepare(statement.Sql.toStdString());
    TReportRunOptions options;
    options.Now = kToday + 0.5;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      QuietHost host;
                                      const TReportRunResult result =
                                          RunReport(*module.Zentv, settings, data, 1, host, options);
                                      // A run that lists too few or too many rows is reported as
                                      // an error, not as a time.
                                      if (result.Count != kTasks)
                                          state.SkipWithError("the report listed other rows");
                                  },
                              .yardstick =
                                  [&] {
                                      QTextDocument document;
                                      QTextCursor cursor(&document);
                                      int rows = 0;
                                      // Rows are collected first because the table is made at its
                                      // final size, and SQLite gives the number of rows only once
                                      // stepping ends.
                                      std::vector<std::array<QString, 5>> values;
                                      while (sqlite3_step(select) == SQLITE_ROW) {
                                          std::array<QString, 5> row;
                                          // Copied into a QString at once, since SQLite's pointer
                                          // is valid only until the next step or reset.
                                          row[0] = QString::fromUtf8(
                                              reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
                                          row[1] = FormatDateTimeText(QStringLiteral("tt, ddddd"),
                                                                      sqlite3_column_double(select, 1));
                                          row[2] = QString::number(sqlite3_column_double(select, 2), 'g', 15);
                                          values.push_back(row);
                                          ++rows;
                                      }
                                      sqlite3_reset(select);
                                      // One row more than the data, for the labels: values[0] goes
                                      // to table row 1, and 10,000 tasks make 10,001 rows.
                                      QTextTable* table = cursor.insertTable(rows + 1, 3);
                                      const char* labels[] = {"Subject\t", "Due\t", "Percent\t"};
                                      for (int column = 0; column < 3; ++column)
                                          table->cellAt(0, column).firstCursorPosition().insertText(
                                              QString::fromLatin1(labels[column]));
                                      for (int row = 0; row < rows; ++row)
                                          for (int column = 0; column < 3; ++column)
                                              table->cellAt(row + 1, column)
                                                  .firstCursorPosition()
                                                  .insertText(values[size_t(row)][size_t(column)]);
                                      if (rows != kTasks)
                                          state.SkipWithError("SQLite listed other rows");
                                  }});
    state.counters["rows"] = kTasks;
    // Finalized while the anchor is still open; the anchor is destroyed when the function returns.
    sqlite3_finalize(select);
}
// Three iterations are set by hand, so the library does not choose the number itself.
BENCHMARK(BM_TasksReportTable)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

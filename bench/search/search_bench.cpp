// The search window beside SQLite and Qt's item model: a field search for a
// word in the Name column of 100,000 notes (the window's statement with
// the text bound, its rows read into result rows) beside SQLite running the
// same statement on a table with the same columns and reading the same
// texts; and filling the result grid's model with 100,000 rows beside
// filling a QStandardItemModel with the same texts. The counter "ratio" is
// ours / the other's.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "tools/search/search_runs.h"
#include "tools/search/search_tables.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <string>

namespace ruv {
namespace {

// Keep this a multiple of ten. The expected hits are kNotes / 10, which is exact only for whole
// tens: 505 notes would hold 51 meeting names against an expected 50.
const int kNotes = bench::Sized(100000, 500);
const int kRows = bench::Sized(100000, 500);

// The number at the end makes each name different. For example, 13 gives "Minutes of the meeting
// 13" and 14 gives "Note about something else 14". The second wording does not contain "meeting",
// so a search for that word finds the first kind alone.
std::string noteName(int n)
{
    // One note in ten is about a meeting.
    return (n % 10 == 3 ? "Minutes of the meeting " : "Note about something else ") + std::to_string(n);
}

void BM_FieldSearchNotesName(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE Folders (id INTEGER PRIMARY KEY AUTOINCREMENT, ParentId INTEGER, FolderType INTEGER, "
                "Name TEXT, CreationDate REAL);");
    // Parent, type and date are literals here and only the name is bound. They must stay equal to
    // the values the other side inserts, so that both tables hold the same rows.
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO Folders (ParentId, FolderType, Name, CreationDate) VALUES "
                                          "(0, 202, ?1, 46000)");
    {
        // The query lives only for the filling and is gone before the search is timed.
        TVelmDBQuery query(module.Zentv.get());
        query.GetSQL()->SetText("INSERT INTO Folders (ParentId, FolderType, Name, CreationDate) VALUES (0, 202, "
                                ":Name, :Created)");
        bench::FillBothSides(module, anchor, kNotes, [&](int n) {
            const std::string name = noteName(n);
            query.ParamByName("Name").SetAsWideString(QString::fromStdString(name).toStdU16String());
            // The same day number that the SQLite insert has as a literal.
            query.ParamByName("Created").SetAsDateTime(46000);
            query.ExecSQL();
            bench::BindText(insert, 1, name);
            bench::StepAndReset(insert);
        });
    }
    sqlite3_finalize(insert);
    const TFieldSearchStatement statement = FieldSearchStatement(4, "Name", "meeting", TMatchMode::Contains, true);
    // ":SearchText" is 11 characters long, colon included. The position is found in one temporary
    // string and used in another of equal content, which works because it is an offset and not an
    // iterator. Only the first occurrence is replaced, and a statement without the placeholder
    // would make replace() throw std::out_of_range.
    sqlite3_stmt* select = anchor.Prepare(statement.Sql.toStdString().replace(
        statement.Sql.toStdString().find(":SearchText"), 11, "?1"));
    const int expected = kNotes / 10;
    std::vector<std::vector<QString>> sqliteRows;
    // Both sides run the one statement made above, and each checks its own row count in every
    // round, so a search that finds too little cannot pass as a fast one.
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      const TSearchOutcome outcome =
                                          RunFieldSearch(*module.Zentv, statement, {}, {});
                                      if (int(outcome.Result.Rows.size()) != expected)
                                          state.SkipWithError("the field search found other rows");
                                  },
                              .yardstick =
                                  [&] {
                                      // Without this the rows of the earlier round would stay, and
                                      // the count check would fail from the second round on.
                                      sqliteRows.clear();
                                      // The pattern made with the statement is bound, not the bare
                                      // word, so SQLite matches against the same text as the field
                                      // search.
                                      const std::string pattern = statement.Pattern.toStdString();
                                      // SQLITE_TRANSIENT makes SQLite take its own copy, so the
                                      // binding does not depend on this local string.
                                      sqlite3_bind_text(select, 1, pattern.c_str(), int(pattern.size()),
                                                        SQLITE_TRANSIENT);
                                      while (sqlite3_step(select) == SQLITE_ROW) {
                                          std::vector<QString> row;
                                          // The first three result columns are read as text
                                          // whatever their type, since SQLite converts numbers on
                                          // request. Turning them into QString gives this side the
                                          // conversion to UTF-16 as well.
                                          for (int i = 0; i < 3; ++i)
                                              row.push_back(QString::fromUtf8(reinterpret_cast<const char*>(
                                                  sqlite3_column_text(select, i))));
                                          sqliteRows.push_back(std::move(row));
                                      }
                                      // Ends the read and makes the statement ready for the next
                                      // round's bind.
                                      sqlite3_reset(select);
                                      if (int(sqliteRows.size()) != expected)
                                          state.SkipWithError("SQLite found other rows");
                                  }});
    state.counters["notes"] = kNotes;
    sqlite3_finalize(select);
}
BENCHMARK(BM_FieldSearchNotesName)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillResultGrid(benchmark::State& state)
{
    // Called before either item model is made.
    bench::BenchApplication();
    // The texts of 100,000 rows of three columns, as a search reads them.
    std::vector<std::array<QString, 3>> texts;
    texts.reserve(size_t(kRows));
    // Row n carries the id n + 1 as text, so the first row has id "1" and the last has kRows. The
    // date is the same in every row.
    for (int n = 0; n < kRows; ++n)
        texts.push_back({QString::fromStdString(noteName(n)), QStringLiteral("12/20/2026"), QString::number(n + 1)});
    TSearchResultModel grid;
    QStandardItemModel model;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      // The result is built anew in every round, because SetResult
                                      // is given it by move. Building the rows is therefore part
                                      // of the measured time, not only handing them over.
                                      TSearchResult result;
                                      // The order here must match the order of the texts in a row:
                                      // index 2 is the id, and the lines below rely on that.
                                      result.Columns = {"Name", "CreationDate", "id"};
                                      result.Rows.reserve(texts.size());
                                      for (const auto& row : texts) {
                                          TSearchResultRow line;
                                          line.Filled = 1;
                                          // One key for each column. Name and CreationDate keep
                                          // -1, while the id column gets the row's number: for n =
                                          // 13 the text is "14", and Id and SortKeys[2] both take
                                          // the key made from it.
                                          line.SortKeys.assign(3, -1);
                                          for (const QString& text : row)
                                              line.Cells << ResultCellText(text);
                                          line.Id = WholeNumberKey(row[2]);
                                          line.SortKeys[2] = line.Id;
                                          result.Rows.push_back(std::move(line));
                                      }
                                      // The result is moved from here on, so the check asks the
                                      // grid for its row count and not the result.
                                      grid.SetResult(std::move(result));
                                      if (grid.rowCount() != kRows)
                                          state.SkipWithError("the grid lost rows");
                                  },
                              .yardstick =
                                  [&] {
                                      model.clear();
                                      // Four columns, because a running row number comes before
                                      // the three texts. clear() has just removed the columns, so
                                      // the number is set each round.
                                      model.setColumnCount(4);
                                      for (int n = 0; n < kRows; ++n) {
                                          QList<QStandardItem*> row;
                                          row << new QStandardItem(QString::number(n + 1));
                                          for (const QString& text : texts[size_t(n)])
                                              row << new QStandardItem(text);
                                          // The model takes ownership of the items, and the next
                                          // clear() deletes them.
                                          model.appendRow(row);
                                      }
                                      if (model.rowCount() != kRows)
                                          state.SkipWithError("the model lost rows");
                                  },
                              .beforeMeasured = [&] { grid.Clear(); }});
    state.counters["rows"] = kRows;
}
// With the count fixed at three, the library does not call the function again to find one, so the
// texts are made once.
BENCHMARK(BM_FillResultGrid)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

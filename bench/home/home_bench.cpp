// The home page's dashboard over a database with 100,000 tasks, contacts and
// mails beside SQLite: the window's rebuild of the panels "b" (tasks due
// today), "c" (last added contacts), "m" (last added tasks) and "o" (last
// added mail), each its query and its card, against SQLite running the same
// four queries on tables with the same columns and indexes and reading
// their rows. The counter "ratio" is rebuild time / SQLite time.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime.h"
#include "platform/cardgrid/contact_grid.h"
#include "tools/home/home_form.h"
#include "tools/home/home_panels.h"

#include <benchmark/benchmark.h>

#include <string>

namespace ruv {
namespace {

// Fills an engine database and a SQLite one with the same tasks, contacts and mails, then times a
// dashboard rebuild against four equivalent queries. The test clock is fixed before any data is
// written, and all dates are computed back from the same day, so what counts as due or recent does
// not depend on when the benchmark runs. The form and the prepared statements are set up once,
// outside the measured closures. Statements and clock are released at the end, after
// bench::SideBySide has returned.
const int kRows = bench::Sized(100000, 500);
const TDateTime kToday = EncodeDate(2031, 3, 14);

void BM_HomeDashboardRebuild(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    // 0.375 of a day is 09:00. The clock is set only after the module has opened, so the early
    // return above leaves no test clock behind.
    SetTestClock(kToday + 0.375);
    const int contacts = module.GetFolderIdByType(600);
    const int tasks = module.GetFolderIdByType(300);
    int inbox = module.GetFolderIdByType(1310);
    // When the module reports no folder of type 1310, one is added under the folder of type 1300,
    // so the mails below have a folder id to go to.
    if (inbox <= 0)
        inbox = module.AddFolder(module.GetFolderIdByType(1300), 1310, "", 0, 0, 0, "Inbox");
    // The inserted tasks carry the same ResourceID on both sides, so they belong to this user.
    module.CurrentUser.ResourceID = QStringLiteral("R-1");

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE TaskEvents (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, Subject TEXT, "
                "Status TEXT, Priority TEXT, ResourceID TEXT, DueDate REAL, Done INTEGER, CreatedOn REAL, "
                "FontColor INTEGER, BackColor REAL, flag1 INTEGER);"
                "CREATE INDEX TaskDue ON TaskEvents (DueDate); CREATE INDEX TaskCreated ON TaskEvents (CreatedOn);"
                "CREATE TABLE Contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, Folder INTEGER, FileAs TEXT, "
                "CreationTime REAL, flag1 INTEGER); CREATE INDEX ContactCreated ON Contacts (CreationTime);"
                "CREATE TABLE EmailList (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, Subject TEXT, "
                "RawSentFrom TEXT, EmailSentDate REAL, EmailRecdDate REAL, HasReadMU INTEGER, HasRepliedTo INTEGER, "
                "MailType INTEGER, FlagId INTEGER); CREATE INDEX MailReceived ON EmailList (EmailRecdDate);"
                "CREATE INDEX MailSent ON EmailList (EmailSentDate);");
    sqlite3_stmt* task = anchor.Prepare("INSERT INTO TaskEvents (FolderId, Subject, Status, Priority, ResourceID, "
                                        "DueDate, Done, CreatedOn, FontColor, BackColor, flag1) VALUES "
                                        "(?1, ?2, 'Not Started', 'Normal', 'R-1', ?3, 0, ?4, 0, 0, 0)");
    sqlite3_stmt* contact =
        anchor.Prepare("INSERT INTO Contacts (Folder, FileAs, CreationTime, flag1) VALUES (?1, ?2, ?3, 0)");
    // ?3 is bound once and used twice, so every mail has the same sent and received time; the
    // engine's statement does the same with :When.
    sqlite3_stmt* mail = anchor.Prepare(
        "INSERT INTO EmailList (FolderId, Subject, RawSentFrom, EmailSentDate, EmailRecdDate, HasReadMU, HasRepliedTo, "
        "MailType, FlagId) VALUES (?1, ?2, 'sam@example.org', ?3, ?3, 0, 0, 0, 0)");
    {
        // The block ends the life of the three insert queries once the data is written, before the
        // form is created.
        TVelmDBQuery taskInsert(module.Zentv.get());
        taskInsert.GetSQL()->SetText(
            "INSERT INTO TaskEvents (FolderId, Subject, Status, Priority, ResourceID, StartDate, DueDate, Done, "
            "CreatedOn, FontColor, BackColor, flag1) VALUES (:FolderId, :Subject, 'Not Started', 'Normal', 'R-1', "
            ":Due, :Due, FALSE, :Created, 0, 0, 0)");
        TVelmDBQuery contactInsert(module.Zentv.get());
        contactInsert.GetSQL()->SetText(
            "INSERT INTO Contacts (Folder, FileAs, CreationTime, flag1) VALUES (:Folder, :FileAs, :Created, 0)");
        TVelmDBQuery mailInsert(module.Zentv.get());
        mailInsert.GetSQL()->SetText(
            "INSERT INTO EmailList (FolderId, Subject, RawSentFrom, EmailSentDate, EmailRecdDate, HasReadMU, "
            "HasRepliedTo, MailType, FlagId) VALUES (:FolderId, :Subject, 'sam@example.org', :When, :When, 0, "
            "FALSE, 0, 0)");
        bench::FillBothSides(module, anchor, kRows, [&](int n) {
            // Dates out of order: a hundred days back, each a tenth of a day
            // apart, so one in a hundred tasks is due today.
            const TDateTime due = kToday - (n * 37) % 100;
            // Spreads the rows over the 200 days before today, each at a time of its own, since
            // 7919 shares no factor with kRows. With 100,000 rows the times lie 0.002 days apart,
            // and n = 1 falls 15.838 days into the span. Distinct times leave no ties among the
            // newest five.
            const TDateTime created = kToday - 200 + double((n * 7919) % kRows) / kRows * 200;
            const std::string name = "Row " + std::to_string(n);
            // The engine's parameters take UTF-16 and the SQLite side takes the narrow string, so
            // both are made from the same name.
            const std::u16string wide = QString::fromStdString(name).toStdU16String();
            taskInsert.ParamByName("FolderId").SetAsInteger(tasks);
            taskInsert.ParamByName("Subject").SetAsWideString(wide);
            taskInsert.ParamByName("Due").SetAsDateTime(due);
            taskInsert.ParamByName("Created").SetAsDateTime(created);
            taskInsert.ExecSQL();
            contactInsert.ParamByName("Folder").SetAsInteger(contacts);
            contactInsert.ParamByName("FileAs").SetAsWideString(wide);
            contactInsert.ParamByName("Created").SetAsDateTime(created);
            contactInsert.ExecSQL();
            mailInsert.ParamByName("FolderId").SetAsInteger(inbox);
            mailInsert.ParamByName("Subject").SetAsWideString(wide);
            mailInsert.ParamByName("When").SetAsDateTime(created);
            mailInsert.ExecSQL();
            sqlite3_bind_int(task, 1, tasks);
            bench::BindText(task, 2, name);
            sqlite3_bind_double(task, 3, due);
            sqlite3_bind_double(task, 4, created);
            bench::StepAndReset(task);
            sqlite3_bind_int(contact, 1, contacts);
            bench::BindText(contact, 2, name);
            sqlite3_bind_double(contact, 3, created);
            bench::StepAndReset(contact);
            sqlite3_bind_int(mail, 1, inbox);
            bench::BindText(mail, 2, name);
            sqlite3_bind_double(mail, 3, created);
            bench::StepAndReset(mail);
        });
    }
    sqlite3_finalize(task);
    sqlite3_finalize(contact);
    sqlite3_finalize(mail);
    // The order follows the panel letters "bcmo". The yardstick binds parameters by position in
    // this array, to statements 0 and 3, so moving a query means changing those indexes.
    const char* queries[] = {
        "SELECT id, FolderId, Subject, Status, Priority, DueDate, Done, FontColor, BackColor, ResourceID, flag1 FROM "
        "TaskEvents WHERE ResourceID <> '' AND DueDate >= ?1 AND DueDate < ?2 AND Done = 0 ORDER BY DueDate, id",
        "SELECT id, Folder, FileAs, CreationTime, flag1 FROM Contacts ORDER BY CreationTime DESC, id DESC LIMIT 5",
        "SELECT id, FolderId, Subject, CreatedOn, FontColor, BackColor, ResourceID, flag1, DueDate, Done FROM "
        "TaskEvents ORDER BY CreatedOn DESC, id DESC LIMIT 5",
        "SELECT id, FolderId, Subject, RawSentFrom, EmailSentDate, EmailRecdDate, HasReadMU, HasRepliedTo, MailType, "
        "FlagId FROM EmailList WHERE FolderId <> 0 AND FolderId <> 0 AND EmailRecdDate >= ?1 ORDER BY "
        "EmailSentDate DESC, id DESC LIMIT 5",
    };
    std::vector<sqlite3_stmt*> statements;
    for (const char* sql : queries)
        statements.push_back(anchor.Prepare(sql));

    TDatabaseStateOptions& options = module.DatabaseState;
    options.PanelBlocks = QStringLiteral("bcmo");
    // Matches the LIMIT 5 of the three "last added" queries and the count expected of the second
    // card; the three have to change together.
    options.NumOfLastItemsOnHomePage = 5;
    options.Home_TaskFilterProps.StartDate = 0;
    options.Home_TaskFilterProps.DueDate = 5;
    THomeForm home;
    home.resize(1000, 700);
    home.MakeDashboardGrid();
    // One row in a hundred is due today: 1,000 of 100,000, or 5 in a quick run.
    const int dueToday = kRows / 100;
    long long read = 0;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      home.RebuildDashboard();
                                      const auto& cards = home.DashboardCards();
                                      // The task card may hold one item fewer than computed, 999
                                      // in a full run. The contact card must hold exactly five,
                                      // while the last two cards are checked only by being there.
                                      if (cards.size() != 4 || cards[0].Items < dueToday - 1 || cards[1].Items != 5)
                                          state.SkipWithError("the dashboard did not show every panel");
                                  },
                              .yardstick =
                                  [&] {
                                      // Today's tasks are those from midnight up to, but not
                                      // including, the next midnight.
                                      sqlite3_bind_double(statements[0], 1, kToday);
                                      sqlite3_bind_double(statements[0], 2, kToday + 1);
                                      // Mail counts from 90 days before the test clock's 09:00.
                                      // Creation times reach back 200 days, so a little under half
                                      // of the mails pass and the filter has rows to reject.
                                      sqlite3_bind_double(statements[3], 1, kToday + 0.375 - 90);
                                      for (sqlite3_stmt* statement : statements) {
                                          // Asking for the byte length makes SQLite produce each
                                          // value, with numbers converted to text, so every column
                                          // of every row is really read.
                                          while (sqlite3_step(statement) == SQLITE_ROW)
                                              for (int c = 0; c < sqlite3_column_count(statement); ++c)
                                                  read += sqlite3_column_bytes(statement, c);
                                          sqlite3_reset(statement);
                                      }
                                  }});
    // The total grows over all passes; using it here keeps the compiler from dropping the reads.
    benchmark::DoNotOptimize(read);
    state.counters["rows"] = kRows;
    for (sqlite3_stmt* statement : statements)
        sqlite3_finalize(statement);
    // The test clock outlives this function unless it is cleared, and a later benchmark in the
    // same process would run with it.
    ClearTestClock();
}
BENCHMARK(BM_HomeDashboardRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

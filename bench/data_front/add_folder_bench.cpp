// Creating notes the data module's way beside SQLite: Tdm.AddFolder of
// 10,000 notes (each a Folders row with the type's default style and its
// NoteProperties row) inside one transaction of the main database, on a copy
// of the installation template, against SQLite inserting the same two rows
// per note through prepared statements in one transaction, on tables with
// the same columns and indexes (rollback journal, full sync, as the
// engine's file commits). Both sides start each iteration from empty tables.
// The counter "ratio" is data-module time / SQLite time.
#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv {
namespace {

// Both timed loops and the notes counter read this one count, so the two sides stay comparable
// when it changes.
constexpr int kNotes = 10000;

// Runs one statement through a query that lives only for this call. The resets between passes use
// it to empty the module's tables.
void Exec(TVelmDB& db, const std::string& sql)
{
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText(sql);
    query.ExecSQL();
}

// All setup comes first; only the two timed lambdas given to SideBySide add notes, and its two
// before-lambdas empty the tables. The lambdas capture by reference, so the module, the anchor and
// both statements must outlive that call.
void BM_AddFolderNotes(benchmark::State& state)
{
    bench::BenchApplication();
    // Declared before the folder and the module, so it is destroyed after them.
    bench::EngineUse engine(true);
    bench::BenchFolder folder;
    // Set before the module is made; the last argument replaces a value inherited from the
    // environment.
    setenv("ZENTAVO_HOME", folder.File("home").c_str(), 1);
    const std::string file = folder.File("office.zt3");
    schema::WriteTemplate(file);
    Tdm module;
    module.Zentv->UseLocalEngine("Zentv");
    module.Zentv->SetDatabaseFileName(file);
    module.Zentv->SetConnected(true);
    if (!module.OpenTables()) {
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return.
        state.SkipWithError("the template did not open");
        return;
    }
    // The parent of every note. Its type is 200, not 202, so the delete between passes spares it
    // and its id stays valid for all passes.
    const int top = module.AddFolder(0, 200, "", 0, 0, 15, "Notes");

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec(
        "CREATE TABLE Folders (id INTEGER PRIMARY KEY AUTOINCREMENT, \"order\" INTEGER, ParentId INTEGER, "
        "FolderType INTEGER, Expanded INTEGER, Level INTEGER, Name TEXT, Author TEXT, Notes TEXT, CreationDate REAL, "
        "ModifiedDate REAL, ImageIndex INTEGER, FlagImageIndex INTEGER, NumOfItems INTEGER, flag1 INTEGER, "
        "flag2 INTEGER, flag3 INTEGER, flag4 INTEGER, flag5 INTEGER, fldrUseCustomColor INTEGER, "
        "fldrusecustomfont INTEGER, fldrfontname TEXT, fldrfontcolor INTEGER, fldrfontsize INTEGER, "
        "fldrfontbold INTEGER, fldrfontitalic INTEGER, fldrfontunderline INTEGER, fldrfontstrikeout INTEGER, "
        "customfoldericon BLOB);"
        "CREATE INDEX ByParentId ON Folders (ParentId); CREATE INDEX Byflag1 ON Folders (flag1);"
        "CREATE INDEX ByCreationDate ON Folders (CreationDate);"
        "CREATE TABLE NoteProperties (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, NoteId INTEGER, "
        "Name TEXT, DocumentSize INTEGER, DocumentBody BLOB);"
        "CREATE INDEX ByNoteId ON NoteProperties (NoteId); CREATE INDEX ByFolderId ON NoteProperties (FolderId);");
    // Parameter 4 is used three times, for fldrfontcolor, flag5 and flag3. Columns left out of the
    // list, such as Author, become NULL.
    sqlite3_stmt* addFolder = anchor.Prepare(
        "INSERT INTO Folders (\"order\", ParentId, FolderType, Name, Notes, CreationDate, ModifiedDate, ImageIndex, "
        "Level, fldrUseCustomColor, fldrusecustomfont, fldrfontname, fldrfontcolor, fldrfontsize, fldrfontbold, "
        "fldrfontitalic, fldrfontunderline, fldrfontstrikeout, flag5, flag2, flag3, flag4) "
        "VALUES (-1000, ?1, 202, ?2, '', ?3, 0, 5, 0, 0, 0, '', ?4, 0, 0, 0, 0, 0, ?4, 0, ?4, 0)");
    sqlite3_stmt* addProperties =
        anchor.Prepare("INSERT INTO NoteProperties (FolderId, NoteId, DocumentSize) VALUES (?1, ?2, 0)");

    // With the number appended this gives the same names as the module's side: n = 7 makes "Note
    // 7" on both.
    const std::string name = "Note ";
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        module.StartTransaction();
                        // A result of zero or less counts as a failed add. The loop still runs on
                        // to the commit, so the transaction is closed in that case too.
                        for (int n = 1; n <= kNotes; ++n)
                            if (module.AddFolder(top, 202, QString(), 0, 0, 5, QString("Note %1").arg(n)) <= 0)
                                state.SkipWithError("a note was not added");
                        module.CommitTransaction();
                    },
                .yardstick =
                    [&] {
                        anchor.Exec("BEGIN");
                        for (int n = 1; n <= kNotes; ++n) {
                            sqlite3_bind_int(addFolder, 1, top);
                            bench::BindText(addFolder, 2, name + std::to_string(n));
                            sqlite3_bind_double(addFolder, 3, 46000.5);
                            sqlite3_bind_int(addFolder, 4, kColourNone);
                            if (sqlite3_step(addFolder) != SQLITE_DONE)
                                state.SkipWithError("SQLite refused a folder row");
                            // A stepped statement must be reset before its parameters can be bound
                            // again for the next note.
                            sqlite3_reset(addFolder);
                            sqlite3_bind_int(addProperties, 1, top);
                            // Read after the folder insert and before the properties insert, which
                            // would replace the value. AUTOINCREMENT does not reuse ids after a
                            // delete, so a pass following notes 1 to 10,000 starts at 10,001.
                            sqlite3_bind_int64(addProperties, 2, sqlite3_last_insert_rowid(anchor.Handle()));
                            if (sqlite3_step(addProperties) != SQLITE_DONE)
                                state.SkipWithError("SQLite refused a properties row");
                            sqlite3_reset(addProperties);
                        }
                        anchor.Exec("COMMIT");
                    },
                .beforeMeasured =
                    [&] {
                        // Only notes are deleted from Folders here, to keep the parent row.
                        // SQLite's side can clear the whole table because its parent id is just a
                        // number with no row behind it.
                        Exec(*module.Zentv, "DELETE FROM NoteProperties");
                        Exec(*module.Zentv, "DELETE FROM Folders WHERE FolderType = 202");
                    },
                .beforeYardstick = [&] { anchor.Exec("DELETE FROM NoteProperties; DELETE FROM Folders;"); }});
    state.counters["notes"] = kNotes;
    // The statements belong to the anchor's connection, so they are finalized while the anchor
    // still exists.
    sqlite3_finalize(addFolder);
    sqlite3_finalize(addProperties);
    // Tables are closed first, then the database they read from is disconnected.
    for (TVelmDBTable* table : module.ZentvTables())
        table->SetActive(false);
    module.Zentv->SetConnected(false);
}
// Manual time means the library reports the time handed to it rather than the whole loop body, and
// the fixed count stops it from choosing its own number of iterations.
BENCHMARK(BM_AddFolderNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

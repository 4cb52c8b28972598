// The notes window beside Qt's own rich text over SQLite, in the same run.
//
// Switching notes: two notes hold the "big" sample (about 1 MB of styled
// text with tables and pictures); each iteration changes the open one and
// selects the other, so the window writes the changed note (XML into the
// properties row, in one transaction) and loads, lays out and shows the
// other. The anchor is a QTextEdit holding the same document as HTML: it
// writes toHtml() into an SQLite BLOB and reads the other note's BLOB with
// setHtml(), laid out at the same width.
//
// The overview: a notebook with 10,000 children shown as the overview's
// cells (the query with the parent id bound, one cell per child, arranged),
// beside the same SELECT through SQLite filling a QStandardItemModel.
//
// The older product's import: a data file of 5,000 notebooks and notes
// (version 2.1 records, every fifth a notebook) imported under a notebook,
// beside the same Folders and NoteProperties rows inserted through SQLite
// in one transaction.
//
// The counter "ratio" is the window's time / the anchor's time.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/probe/samples.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include "foundation/ebook/ebook_stream.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QStandardItemModel>
#include <QTextEdit>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace ruv {
namespace {

// Both sides of the overview benchmark check their result against this count, so a change here
// reaches the filling and the checks together.
const int kChildren = bench::Sized(10000, 200);
// The QTextEdit document is given this width before the first setHtml() and again after each timed
// one, so every layout asked of the anchor is for the same width.
constexpr int kTextWidth = 700;

// A data module on a fresh template in the administrator session, and a
// notes window over it.
struct TNotesBench {
    // Owns what module points to, so module is never deleted here. It is declared before window
    // and therefore outlives it.
    bench::TBenchModule base;
    Tdm* module = nullptr;
    std::unique_ptr<TNotesAndJournalsForm> window;

    // False (the benchmark skipped) when the template does not open.
    bool Open(benchmark::State& State)
    {
        // A null module means the benchmark was already marked as skipped. window then stays null,
        // so callers have to return on false before they use either pointer.
        module = base.OpenOrSkip(State);
        if (module == nullptr)
            return false;
        // The session begins before the form is constructed, so the form never meets the module
        // without one.
        module->StartAdministratorSession();
        window = std::make_unique<TNotesAndJournalsForm>();
        window->resize(1000, 700);
        window->show();
        return true;
    }
    // The window goes in the destructor body, before any member is torn down, so the form closes
    // while base and its module still exist.
    ~TNotesBench() { window.reset(); }
};

// Times saving the open note and loading the other against the same round trip through QTextEdit
// and SQLite. Each side types one letter before its timed part, so there is a change to write on
// every pass, and each keeps its own record of which of the two notes is open.
void BM_SwitchBetweenTwoBigNotes(benchmark::State& state)
{
    TNotesBench bench;
    if (!bench.Open(state))
        return;
    Tdm& module = *bench.module;
    TNotesAndJournalsForm& window = *bench.window;
    const std::optional<RichDocument> big = makeSample(QStringLiteral("big"));
    // AddFolder takes the parent id first and the folder type second, and returns the new id. Type
    // 200 is the top row, 202 a note, and 201, used in the benchmarks below, a notebook.
    const int top = module.AddFolder(0, 200, QString(), 0, 0, 15, QStringLiteral("Notes"));
    const int notes[2] = {module.AddFolder(top, 202, QString(), 0, 0, 5, QStringLiteral("First")),
                          module.AddFolder(top, 202, QString(), 0, 0, 5, QStringLiteral("Second"))};
    // Each note is opened first, because SaveCurrentDocument() writes whichever note is open. The
    // sample is assigned straight into the editor's document instead of being typed, so the editor
    // is told with documentLoaded() and the modified flag is set by hand before saving.
    for (int id : notes) {
        window.LoadItemDocument(id, 202);
        window.GetEditor()->document() = *big;
        window.GetEditor()->documentLoaded();
        window.NoteEditor()->setIsModified(true);
        if (!window.SaveCurrentDocument()) {
            state.SkipWithError("a note could not be written");
            return;
        }
    }
    // The loop leaves the second note open. Going back to the first matches open = 0 below;
    // otherwise the first timed switch would ask for the note already shown.
    window.LoadItemDocument(notes[0], 202);

    // The anchor: the same document as HTML in two BLOBs.
    HtmlHooks hooks;
    // Every picture is answered with the same fixed name, and the hook writes no picture file.
    hooks.picture = [](const HtmlPicture&) { return QStringLiteral("picture.png"); };
    const QByteArray html = writeHtml(*big, HtmlOptions{}, hooks).html;
    // DELETE and FULL are SQLite's names for a rollback journal removed at commit and for full
    // syncing. The yardstick issues no BEGIN, so under autocommit each of its UPDATEs is a
    // transaction of its own, as the window's save is.
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE Notes (id INTEGER PRIMARY KEY, body BLOB)");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO Notes (id, body) VALUES (?1, ?2)");
    // The ids are fixed at 1 and 2 because the yardstick computes the other note's id from them.
    // Both rows start with the same HTML.
    for (int id : {1, 2}) {
        sqlite3_bind_int(insert, 1, id);
        sqlite3_bind_blob(insert, 2, html.constData(), int(html.size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* update = anchor.Prepare("UPDATE Notes SET body=?1 WHERE id=?2");
    sqlite3_stmt* select = anchor.Prepare("SELECT body FROM Notes WHERE id=?1");
    QTextEdit edit;
    edit.resize(1000, 700);
    edit.document()->setTextWidth(kTextWidth);
    edit.setHtml(QString::fromUtf8(html));

    // open is an index into notes (0 or 1), while anchorOpen is a row id (1 or 2). Hence the two
    // flips: 1 - open gives 0, 1, 0 and 3 - anchorOpen gives 1, 2, 1.
    int open = 0, anchorOpen = 1;
    bench::SideBySide(
        state,
        {.measured =
             [&] {
                 // Saving comes before the switch, while the changed note is still the open one. A
                 // false result ends the benchmark with an error, so a pass that wrote nothing is
                 // not reported as a fast one.
                 if (!window.SaveCurrentDocument())
                     state.SkipWithError("the changed note was not written");
                 open = 1 - open;
                 window.LoadItemDocument(notes[open], 202);
                 // Confirms that the switch took place; a load that left the old note open would
                 // otherwise be timed as a success.
                 if (window.OpenNoteId() != notes[open])
                     state.SkipWithError("the other note did not open");
             },
         .yardstick =
             [&] {
                 const QByteArray written = edit.toHtml().toUtf8();
                 // SQLITE_TRANSIENT makes SQLite take its own copy. The binding survives
                 // sqlite3_reset(), whereas written is gone when this lambda returns.
                 sqlite3_bind_blob(update, 1, written.constData(), int(written.size()), SQLITE_TRANSIENT);
                 sqlite3_bind_int(update, 2, anchorOpen);
                 sqlite3_step(update);
                 sqlite3_reset(update);
                 // Flipped between the two statements: the UPDATE writes the row that was open,
                 // the SELECT reads the other one.
                 anchorOpen = 3 - anchorOpen;
                 sqlite3_bind_int(select, 1, anchorOpen);
                 if (sqlite3_step(select) != SQLITE_ROW)
                     state.SkipWithError("SQLite found no note");
                 // The bytes are copied into a QByteArray before the reset below, because SQLite's
                 // column pointer is no longer valid after it.
                 const QByteArray read(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                                       sqlite3_column_bytes(select, 0));
                 sqlite3_reset(select);
                 edit.setHtml(QString::fromUtf8(read));
                 edit.document()->setTextWidth(kTextWidth);
                 // Laid out whole, as the window's editor is.
                 benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
             },
         .beforeMeasured = [&] { window.GetEditor()->insertText(QStringLiteral("x")); },
         .beforeYardstick = [&] { edit.textCursor().insertText(QStringLiteral("x")); }});
    // The size of the starting HTML, before the letters typed during the run.
    state.counters["bytes"] = double(html.size());
    // Both statements are finalized while anchor, and with it the connection, is still alive.
    sqlite3_finalize(update);
    sqlite3_finalize(select);
}
// With manual time the reported figure is the one the benchmark sets itself, not the loop's wall
// clock.
BENCHMARK(BM_SwitchBetweenTwoBigNotes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// Times showing a notebook's children as overview cells against reading the same rows from SQLite
// into an item model. Both databases are filled from one callback, so names, types and order
// agree.
void BM_OverviewOfALargeNotebook(benchmark::State& state)
{
    TNotesBench bench;
    if (!bench.Open(state))
        return;
    Tdm& module = *bench.module;
    const int top = module.AddFolder(0, 200, QString(), 0, 0, 15, QStringLiteral("Notes"));
    const int notebook = module.AddFolder(top, 201, QString(), 0, 0, 6, QStringLiteral("Archive"));

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // The yardstick reads columns by position from SELECT *, so the order here matters: id is
    // column 0 and Name column 4. "order" is an SQL keyword and has to stay quoted.
    anchor.Exec("CREATE TABLE Folders (id INTEGER PRIMARY KEY AUTOINCREMENT, \"order\" INTEGER, ParentId INTEGER, "
                "FolderType INTEGER, Name TEXT, Notes TEXT, CreationDate REAL, ImageIndex INTEGER, "
                "fldrusecustomfont INTEGER, fldrfontname TEXT, fldrfontcolor INTEGER, fldrfontsize INTEGER, "
                "fldrfontbold INTEGER, fldrfontitalic INTEGER, fldrfontunderline INTEGER, "
                "fldrfontstrikeout INTEGER, customfoldericon BLOB);"
                "CREATE INDEX ByParentId ON Folders (ParentId);");
    sqlite3_stmt* insert = anchor.Prepare(
        "INSERT INTO Folders (\"order\", ParentId, FolderType, Name, ImageIndex) VALUES (?1, ?2, ?3, ?4, 5)");
    // row counts from 0 and n from 1. Every tenth child is a notebook, so 10,000 children are
    // 1,000 notebooks and 9,000 notes, named "Entry 1" to "Entry 10000".
    bench::FillBothSides(module, anchor, kChildren, [&](int row) {
        const int n = row + 1;
        const int type = n % 10 == 0 ? 201 : 202;
        const QString name = QStringLiteral("Entry %1").arg(n);
        module.AddFolder(notebook, type, QString(), 0, 0, 5, name);
        sqlite3_bind_int(insert, 1, n);
        // The parent id comes from the module's database. The anchor has no row for that notebook
        // and needs none, since ParentId is a plain indexed column here.
        sqlite3_bind_int(insert, 2, notebook);
        sqlite3_bind_int(insert, 3, type);
        bench::BindText(insert, 4, name);
        bench::StepAndReset(insert);
    });
    sqlite3_finalize(insert);
    sqlite3_stmt* select = anchor.Prepare("SELECT * FROM Folders WHERE (ParentId=?1) ORDER BY \"order\"");

    TNotesAndJournalsForm& window = *bench.window;
    QStandardItemModel model;
    // Before each timed pass the window is asked for id -1 with type 0, so the pass never asks for
    // the item the window was last given.
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      window.LoadItemDocument(notebook, 201);
                                      // One cell per child is expected; a partly filled overview
                                      // would make the timing meaningless.
                                      if (int(window.Overview()->Cells.size()) != kChildren)
                                          state.SkipWithError("the overview did not show every child");
                                  },
                              .yardstick =
                                  [&] {
                                      // Clearing deletes the items of the previous pass. It is
                                      // part of the yardstick's time.
                                      model.clear();
                                      sqlite3_bind_int(select, 1, notebook);
                                      while (sqlite3_step(select) == SQLITE_ROW) {
                                          // The text is copied into a QString before the next
                                          // sqlite3_step() invalidates SQLite's pointer. The item
                                          // itself belongs to the model once appendRow() has taken
                                          // it, so nothing here deletes it.
                                          auto* item = new QStandardItem(QString::fromUtf8(
                                              reinterpret_cast<const char*>(sqlite3_column_text(select, 4))));
                                          item->setData(sqlite3_column_int(select, 0), Qt::UserRole);
                                          model.appendRow(item);
                                      }
                                      sqlite3_reset(select);
                                      if (model.rowCount() != kChildren)
                                          state.SkipWithError("SQLite did not find every child");
                                  },
                              .beforeMeasured = [&] { window.LoadItemDocument(-1, 0); }});
    state.counters["children"] = kChildren;
    sqlite3_finalize(select);
}
BENCHMARK(BM_OverviewOfALargeNotebook)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Stores Value in four bytes, lowest first: 248 becomes F8 00 00 00. The cast to unsigned keeps
// the shifts well defined for negative values too. Bytes must already reach At + 4.
void put32(QByteArray& Bytes, int At, int32_t Value)
{
    for (int i = 0; i < 4; ++i)
        Bytes[At + i] = char((uint32_t(Value) >> (8 * i)) & 0xFF);
}

// A version 2.1 data file of Count records: a notebook at level 0 every
// fifth record, the four after it notes at level 1, each with a small body.
QByteArray olderDataFile(int Count, std::vector<QString>& Names, QByteArray& Body)
{
    // The file is the version header, four zero bytes, the records one after another, and eight
    // zero bytes at the end.
    QByteArray file = zt::ebook::VersionHeader(zt::ebook::kLevel21);
    QByteArray start(4, '\0');
    file += start;
    Body = QByteArray("-8 a body of the older product, stored as it is ") + QByteArray(200, 'x');
    for (int n = 0; n < Count; ++n) {
        // Starting from zeros means that every header field not set below reads as zero.
        QByteArray header(320, '\0');
        const QByteArray title = QStringLiteral("Entry %1").arg(n).toLatin1();
        Names.push_back(QString::fromLatin1(title));
        // The title is stored as a length byte at offset 8 followed by its characters from offset
        // 9. The longest one, "Entry 4999", has 10 characters, so it fits the byte and ends well
        // before the next field at 92.
        header[8] = char(title.size());
        std::memcpy(header.data() + 9, title.constData(), size_t(title.size()));
        // Offset 92 holds the level. Record 0 is a notebook at level 0, records 1 to 4 are notes
        // at level 1, and record 5 starts the next notebook.
        put32(header, 92, n % 5 == 0 ? 0 : 1);
        put32(header, 104, n % 5 == 0 ? 0 : 2);
        QByteArray length(4, '\0');
        put32(length, 0, int32_t(Body.size()));
        // The length field holds the body's size alone. With the 248-byte body a record takes 320
        // + 4 + 248 = 572 bytes.
        file += header + length + Body;
    }
    return file + QByteArray(8, '\0');
}

// Times the window's import of a generated file against inserting equivalent rows through SQLite.
// The generator also hands back the names and the body, which the yardstick binds, so both sides
// store the same titles and bodies.
void BM_ImportAnOlderProductDataFile(benchmark::State& state)
{
    TNotesBench bench;
    if (!bench.Open(state))
        return;
    Tdm& module = *bench.module;
    TNotesAndJournalsForm& window = *bench.window;
    const int count = bench::Sized(5000, 100);
    std::vector<QString> names;
    QByteArray body;
    const QByteArray bytes = olderDataFile(count, names, body);
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    const QString path = QString::fromStdString(anchor.Folder()) + QStringLiteral("/older.plx");
    QFile out(path);
    // A short write counts as a failure too, since a truncated file would be a different import.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    // Closing flushes QFile's buffer, so the import finds the whole file under path.
    out.close();
    const int top = module.AddFolder(0, 200, QString(), 0, 0, 15, QStringLiteral("Notes"));
    const int notebook = module.AddFolder(top, 201, QString(), 0, 0, 6, QStringLiteral("Imports"));
    // ImportPlennickFile() is given just a path, so the notebook for the records is set here
    // beforehand.
    module.CurrentFolders[4].Id = notebook;

    // The two indexes are kept up to date during the inserts, so their cost is part of the
    // yardstick's time.
    anchor.Exec("CREATE TABLE Folders (id INTEGER PRIMARY KEY AUTOINCREMENT, \"order\" INTEGER, ParentId INTEGER, "
                "FolderType INTEGER, Name TEXT, ModifiedDate REAL, CreationDate REAL, ImageIndex INTEGER, "
                "fldrUseCustomColor INTEGER, fldrusecustomfont INTEGER, fldrfontname TEXT, fldrfontcolor INTEGER, "
                "fldrfontsize INTEGER, fldrfontbold INTEGER, fldrfontitalic INTEGER, fldrfontunderline INTEGER, "
                "fldrfontstrikeout INTEGER);"
                "CREATE INDEX ByParentId ON Folders (ParentId);"
                "CREATE TABLE NoteProperties (id INTEGER PRIMARY KEY AUTOINCREMENT, NoteId INTEGER, FolderId INTEGER, "
                "DocumentBody BLOB, DocumentSize INTEGER, Passwd TEXT, LastIndexTime REAL);"
                "CREATE INDEX ByNoteId ON NoteProperties (NoteId);");
    sqlite3_stmt* folder = anchor.Prepare(
        "INSERT INTO Folders (\"order\", ParentId, FolderType, Name, ImageIndex, fldrUseCustomColor, fldrusecustomfont, "
        "fldrfontname, fldrfontcolor, fldrfontsize, fldrfontbold, fldrfontitalic, fldrfontunderline, fldrfontstrikeout) "
        "VALUES (?1, ?2, ?3, ?4, -1, 0, 0, '', 0, 0, 0, 0, 0, 0)");
    sqlite3_stmt* note = anchor.Prepare(
        "INSERT INTO NoteProperties (NoteId, FolderId, DocumentBody, DocumentSize, Passwd, LastIndexTime) "
        "VALUES (?1, ?2, ?3, ?4, '', 0)");
    // The window says nothing at the end of a whole file.
    bench::SideBySide(
        state,
        {.measured =
             [&] {
                 // Nothing here removes imported rows between passes, and the yardstick keeps its
                 // rows as well, so each later pass adds to what is already stored.
                 if (!window.ImportPlennickFile(path))
                     state.SkipWithError("the data file was not imported");
             },
         .yardstick =
             [&] {
                 anchor.Exec("BEGIN");
                 // Holds the notebook that receives the following notes. Record 0 is a notebook
                 // and replaces this starting value before any note uses it.
                 sqlite3_int64 parent = notebook;
                 for (int n = 0; n < count; ++n) {
                     const bool isNote = n % 5 != 0;
                     sqlite3_bind_int(folder, 1, n);
                     sqlite3_bind_int64(folder, 2, isNote ? parent : notebook);
                     sqlite3_bind_int(folder, 3, isNote ? 202 : 201);
                     bench::BindText(folder, 4, names[size_t(n)]);
                     bench::StepAndReset(folder);
                     // Read before the NoteProperties insert, which would change the connection's
                     // last row id. For a notebook the id becomes the parent of the next four
                     // notes; for a note it links the properties row to its folder row.
                     const sqlite3_int64 id = sqlite3_last_insert_rowid(anchor.Handle());
                     if (!isNote) {
                         parent = id;
                         continue;
                     }
                     sqlite3_bind_int64(note, 1, id);
                     sqlite3_bind_int64(note, 2, parent);
                     sqlite3_bind_blob(note, 3, body.constData(), int(body.size()), SQLITE_TRANSIENT);
                     sqlite3_bind_int(note, 4, int(body.size()));
                     bench::StepAndReset(note);
                 }
                 anchor.Exec("COMMIT");
             }});
    // Counts every record, notebooks included: 5,000 stands for 1,000 notebooks and 4,000 notes.
    state.counters["notes"] = count;
    sqlite3_finalize(folder);
    sqlite3_finalize(note);
}
BENCHMARK(BM_ImportAnOlderProductDataFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

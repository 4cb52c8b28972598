// The table component against the raw local cursor it drives, on one
// 100,000-row disk table (ID integer with an index, NAME varchar(20)) made
// once per run:
//   Walk       opening the table and walking it, reading both fields a row;
//   Bookmarks  taking a bookmark on every hundredth row, then going back to each;
//   RecNo      setting the record number to 1,000 random rows;
//   FilterRecordWalk / FilterTextWalk
//              walking the table with OnFilterRecord (the raw cursor's filter
//              callback) / a filter text accepting one row in ten;
//   Locate     1,000 Locate calls on the indexed ID and the unindexed NAME;
//   Append     appending 100,000 rows to a new table inside one transaction;
//   CompactBesideVacuum
//              compacting a 100,000-note database beside SQLite's VACUUM of
//              the same rows.
// Each iteration times the component and the raw cursor (or SQLite) doing the
// same work; the counter "ratio" is component time / raw time.
#include "bench/quick.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/core/cursor.h"
#include "engine/core/local_cursor.h"
#include "engine/core/session_base.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// The random row picks and the append loops use this count as well as the fill, so changing it
// keeps the picks within the range 1 to RowCount.
const int32_t RowCount = bench::Sized(100000, 2000);
using bench::SideBySide;
using bench::SideBySideWork;

// The engine, a database file with the filled table, and a raw cursor on it.
class BenchDatabase {
public:
    // OpenTable finds the database by this same name, so the two must be changed together.
    BenchDatabase() : file_("BENCH")
    {
        // Both fields derive from the row number: row 120 holds ID 120 and NAME "name 120". The
        // filter and Locate benchmarks depend on this pairing.
        bench::CreateFilledTable(Session(), "ROWS", {{"ID", AdvancedType::Integer}, {"NAME", AdvancedType::Varchar, 20}},
                                 {"ID"}, RowCount, [](TRUVLocalCursor& cursor, int32_t row) {
                                     const std::string text = "name " + std::to_string(row);
                                     cursor.SetFieldData(0, &row, cursor.RecordBuffer);
                                     cursor.SetFieldData(1, text.c_str(), cursor.RecordBuffer);
                                 });
        OpenRaw();
    }
    // Closes and frees the cursor while the buffer it points into still exists. Members are
    // destroyed in reverse order, so without this buffer_ would go before raw_.
    ~BenchDatabase()
    {
        raw_->Close();
        raw_.reset();
    }

    // Creates the cursor on first use and binds it to the session and table, but does not open it;
    // OpenRaw does that.
    TRUVLocalCursor& Raw()
    {
        if (!raw_) {
            raw_ = std::make_unique<TRUVLocalCursor>();
            raw_->Session = &Session();
            raw_->TableName = "ROWS";
        }
        return *raw_;
    }
    // Opens the raw cursor (closing it first) with its record buffer.
    TRUVLocalCursor& OpenRaw()
    {
        TRUVLocalCursor& cursor = Raw();
        // The one raw cursor is shared by the benchmarks, so it is reopened for each use instead
        // of carrying on from where the last one stopped.
        if (cursor.IsOpen)
            cursor.Close();
        cursor.Open(nullptr, nullptr, nullptr);
        cursor.InitFieldDefs();
        // The record size is read only after the cursor is open. Assigning may move the vector's
        // storage, so RecordBuffer has to be set again afterwards.
        buffer_.assign(size_t(cursor.RecordBufferSize), 0);
        cursor.RecordBuffer = buffer_.data();
        return cursor;
    }
    // Gives the caller a new, open component each time, so filters and positions set on one table
    // do not reach the next benchmark.
    std::unique_ptr<TRUVTable> OpenTable()
    {
        auto table = std::make_unique<TRUVTable>();
        table->SetDatabaseName("BENCH");
        table->SetTableName("ROWS");
        table->Open();
        return table;
    }
    TRUVBaseSession& Session() { return file_.Session(); }
    static BenchDatabase& Get()
    {
        // Built on the first call and kept until the program ends, so the table is filled once and
        // shared by the benchmarks that call Get.
        static BenchDatabase database;
        return database;
    }

private:
    bench::BenchDatabaseFile file_;
    std::unique_ptr<TRUVLocalCursor> raw_;
    std::vector<uint8_t> buffer_;
};

// Reads both fields by position from the cursor's buffer, so a record must have been fetched
// first. The sum gives the reads a visible use: row 7 yields 7 plus the code of "n", 110, so 117.
int64_t ReadRaw(TRUVLocalCursor& cursor)
{
    int32_t id = 0;
    // Leaves room for the 20 characters of NAME and a terminator.
    char name[32];
    cursor.GetFieldData(0, &id, cursor.RecordBuffer);
    cursor.GetFieldData(1, name, cursor.RecordBuffer);
    return id + name[0];
}

// Component counterpart of ReadRaw, forming the same sum. The fields are looked up by name on each
// call, so that lookup is part of the measured component time.
int64_t ReadTable(TRUVTable& table)
{
    return table.FieldByName("ID")->AsInteger() + table.FieldByName("NAME")->AsString()[0];
}

void BM_OpenAndWalk(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    // The first function is the component's work and the second the raw cursor's. Each opens its
    // table inside the function, so here opening counts on both sides.
    SideBySide(state, {[&] {
                           std::unique_ptr<TRUVTable> table = bench.OpenTable();
                           int64_t sum = 0;
                           for (table->First(); !table->Eof(); table->Next())
                               sum += ReadTable(*table);
                           benchmark::DoNotOptimize(sum);
                           table->Close();
                       },
                       [&] {
                           TRUVLocalCursor& cursor = bench.OpenRaw();
                           // The cursor is placed before the first row, so the first CursorGetNext
                           // yields row one. The loop stops at the first result other than
                           // CursorRecordOK.
                           cursor.SetToBOF();
                           int64_t sum = 0;
                           while (cursor.GetRecord(CursorGetNext) == CursorRecordOK)
                               sum += ReadRaw(cursor);
                           benchmark::DoNotOptimize(sum);
                       }});
}
BENCHMARK(BM_OpenAndWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BookmarksEveryHundredthRow(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    // Table and cursor are opened before SideBySide, so this benchmark times only the walks, the
    // marks and the jumps back.
    std::unique_ptr<TRUVTable> table = bench.OpenTable();
    TRUVLocalCursor& cursor = bench.OpenRaw();
    SideBySide(state, {[&] {
                           std::vector<TBookmark> marks;
                           int row = 0;
                           for (table->First(); !table->Eof(); table->Next(), ++row)
                               if (row % 100 == 0)
                                   marks.push_back(table->GetBookmark());
                           int64_t sum = 0;
                           for (const TBookmark& mark : marks) {
                               table->GotoBookmark(mark);
                               sum += ReadTable(*table);
                           }
                           benchmark::DoNotOptimize(sum);
                       },
                       [&] {
                           std::vector<TRUVRecordID> ids;
                           int row = 0;
                           cursor.SetToBOF();
                           while (cursor.GetRecord(CursorGetNext) == CursorRecordOK) {
                               // The increment comes after the test, so the raw side picks the
                               // same rows as the component side.
                               if (row++ % 100 == 0)
                                   ids.push_back(cursor.CurrentRecordID);
                           }
                           int64_t sum = 0;
                           for (const TRUVRecordID& id : ids) {
                               // A jump by hand: the saved record ID is put back, the begin and
                               // end flags are cleared because the preceding walk ran to the end,
                               // and the current record is fetched again. Only then does the
                               // buffer hold the row that ReadRaw reads.
                               cursor.CurrentRecordID = id;
                               cursor.Bof = false;
                               cursor.Eof = false;
                               cursor.GetRecord(CursorGetCurrent);
                               sum += ReadRaw(cursor);
                           }
                           benchmark::DoNotOptimize(sum);
                       }});
    table->Close();
}
BENCHMARK(BM_BookmarksEveryHundredthRow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecNoRandomRows(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    std::unique_ptr<TRUVTable> table = bench.OpenTable();
    TRUVLocalCursor& cursor = bench.OpenRaw();
    // A fixed seed and a list drawn before timing let both sides visit the same rows in the same
    // order, on each run.
    std::mt19937 random(90);
    // Both bounds are included, so record numbers run from 1 to RowCount and 0 is never asked for.
    std::uniform_int_distribution<int> pick(1, RowCount);
    std::vector<int> rows(1000);
    for (int& row : rows)
        row = pick(random);
    SideBySide(state, {[&] {
                           int64_t sum = 0;
                           for (int row : rows) {
                               table->SetRecNo(row);
                               sum += ReadTable(*table);
                           }
                           benchmark::DoNotOptimize(sum);
                       },
                       [&] {
                           int64_t sum = 0;
                           for (int row : rows) {
                               cursor.SetRecNo(row);
                               // The raw side fetches the record explicitly after setting its
                               // number, because ReadRaw takes the fields from the buffer.
                               cursor.GetRecord(CursorGetCurrent);
                               sum += ReadRaw(cursor);
                           }
                           benchmark::DoNotOptimize(sum);
                       }});
    table->Close();
}
BENCHMARK(BM_RecNoRandomRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Rows whose ID ends in 0: one in ten.
bool AcceptTenth(int32_t id) { return id % 10 == 0; }

// Opens the table, has prepare set its filter, and walks it.
void WalkTable(BenchDatabase& bench, const std::function<void(TRUVTable&)>& prepare)
{
    std::unique_ptr<TRUVTable> table = bench.OpenTable();
    // The filter is set on an open table, as the record filter needs to look up its field, and is
    // switched on only afterwards.
    prepare(*table);
    table->SetFiltered(true);
    int64_t sum = 0;
    for (table->First(); !table->Eof(); table->Next())
        sum += ReadTable(*table);
    benchmark::DoNotOptimize(sum);
    table->Close();
}

// Opens the raw cursor, has prepare set its filter, walks it, then tidy.
void WalkRaw(BenchDatabase& bench, const std::function<void(TRUVLocalCursor&)>& prepare,
             const std::function<void(TRUVLocalCursor&)>& tidy)
{
    // Unlike the component, this cursor outlives the walk and is used by later benchmarks. That is
    // why tidy must remove the filter that prepare set.
    TRUVLocalCursor& cursor = bench.OpenRaw();
    prepare(cursor);
    cursor.SetToBOF();
    int64_t sum = 0;
    while (cursor.GetRecord(CursorGetNext) == CursorRecordOK)
        sum += ReadRaw(cursor);
    benchmark::DoNotOptimize(sum);
    tidy(cursor);
}

void BM_FilterRecordWalk(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    SideBySide(state, {[&] {
                           WalkTable(bench, [](TRUVTable& table) {
                               // The field is looked up once and captured by the callback, so
                               // filtering adds no lookup by name for each row tested. The pointer
                               // belongs to this table, which WalkTable keeps alive for the whole
                               // walk.
                               TField* id = table.FieldByName("ID");
                               table.SetOnFilterRecord(
                                   [id](TDataSet&, bool& accept) { accept = AcceptTenth(id->AsInteger()); });
                           });
                       },
                       [&] {
                           WalkRaw(
                               bench,
                               [](TRUVLocalCursor& cursor) {
                                   // The callback receives the cursor being filtered and takes the
                                   // ID from its buffer, applying the same AcceptTenth test as the
                                   // component side.
                                   cursor.OnFilterRecord = [](TRUVCursor& filtered) {
                                       int32_t id = 0;
                                       filtered.GetFieldData(0, &id, filtered.RecordBuffer);
                                       return AcceptTenth(id);
                                   };
                                   // The callback is assigned to a cursor that is already open, so
                                   // the record set is invalidated before the walk begins.
                                   cursor.InvalidateRecordSet();
                               },
                               [](TRUVLocalCursor& cursor) { cursor.OnFilterRecord = nullptr; });
                       }});
}
BENCHMARK(BM_FilterRecordWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterTextWalk(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    // Accepts "name 120" and refuses "name 121", the same rows as AcceptTenth, so both filter
    // benchmarks sum one row in ten: 10,000 of 100,000.
    const std::string filter = "NAME LIKE '%0'";  // the names end in the ID
    SideBySide(state, {[&] { WalkTable(bench, [&](TRUVTable& table) { table.SetFilterText(filter); }); },
                       [&] {
                           WalkRaw(
                               bench, [&](TRUVLocalCursor& cursor) { cursor.SetFilter(filter, false, false); },
                               [](TRUVLocalCursor& cursor) { cursor.ClearFilter(); });
                       }});
}
BENCHMARK(BM_FilterTextWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 Locate calls for random rows; state.range(0): 1 on the indexed ID,
// 0 on the unindexed NAME.
void BM_Locate(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    const bool indexed = state.range(0) != 0;
    std::unique_ptr<TRUVTable> table = bench.OpenTable();
    TRUVLocalCursor& cursor = bench.OpenRaw();
    std::mt19937 random(93);
    std::uniform_int_distribution<int> pick(1, RowCount);
    std::vector<int> rows(1000);
    for (int& row : rows)
        row = pick(random);
    const std::string field = indexed ? "ID" : "NAME";
    // Builds the search value for a row: the number for ID, or the text "name 120" for row 120 in
    // NAME. Both sides call it inside their timed loops, so its cost falls on each of them.
    auto key = [&](int row) {
        TRUVVariant value;
        if (indexed)
            value.SetAsInteger(row);
        else
            value.SetAsString("name " + std::to_string(row));
        return value.GetAsVariant();
    };
    SideBySide(state, {[&] {
                           int64_t sum = 0;
                           for (int row : rows) {
                               // Only a successful Locate adds to the sum, since after a miss the
                               // current row would not be the one asked for.
                               if (table->Locate(field, key(row), 0))
                                   sum += ReadTable(*table);
                           }
                           benchmark::DoNotOptimize(sum);
                       },
                       [&] {
                           int64_t sum = 0;
                           for (int row : rows) {
                               // The raw Locate takes pointers to engine variants, so the key is
                               // held in a local that lives until the call returns.
                               TRUVVariant value;
                               value.SetAsVariant(key(row));
                               if (cursor.Locate({field}, {&value}, 0))
                                   sum += ReadRaw(cursor);
                           }
                           benchmark::DoNotOptimize(sum);
                       }});
    table->Close();
}
BENCHMARK(BM_Locate)->Arg(1)->Arg(0)->ArgName("indexed")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Appending RowCount rows inside one transaction to a new table.
void BM_AppendInTransaction(benchmark::State& state)
{
    BenchDatabase& bench = BenchDatabase::Get();
    TRUVBaseSession& session = bench.Session();
    // Creates an empty table of two columns, without indexes or constraints, and returns the
    // cursor that made it. Both sides use it, so they append to tables of the same shape.
    auto newTable = [&](const std::string& name) {
        auto cursor = std::make_unique<TRUVLocalCursor>();
        cursor->Session = &session;
        cursor->TableName = name;
        TRUVFieldDefs fields;
        TRUVIndexDefs indexes;
        TRUVConstraintDefs constraints;
        TRUVFieldDef* id = fields.AddFieldDef();
        id->Name = "ID";
        id->SetDataType(AdvancedType::Integer, 0);
        TRUVFieldDef* text = fields.AddFieldDef();
        text->Name = "NAME";
        text->SetDataType(AdvancedType::Varchar, 20);
        cursor->CreateTable(fields, indexes, constraints);
        return cursor;
    };
    // Carries the current table's cursor from one step to the next. APPENDED is created, filled by
    // the component and deleted; APPENDED_RAW is then created, filled by the raw cursor and
    // deleted. Both names are free again for the next iteration, so no step may be dropped or
    // moved.
    std::unique_ptr<TRUVLocalCursor> made;
    SideBySideWork work;
    work.beforeMeasured = [&] {
        made = newTable("APPENDED");
        // The creating cursor is closed so that the component opens the table itself, inside the
        // measured part.
        made->Close();
    };
    work.measured = [&] {
        auto table = std::make_unique<TRUVTable>();
        table->SetDatabaseName("BENCH");
        table->SetTableName("APPENDED");
        table->Open();
        // The fields are fetched once before the loop, so the time for each row is that of Append,
        // the two assignments and Post.
        TField* id = table->FieldByName("ID");
        TField* name = table->FieldByName("NAME");
        // The transaction is started on the shared session, not on the table. It spans the whole
        // loop, as on the raw side, so neither side commits row by row.
        session.StartTransaction();
        for (int32_t row = 1; row <= RowCount; ++row) {
            table->Append();
            id->SetAsInteger(row);
            name->SetAsString("name " + std::to_string(row));
            table->Post();
        }
        session.Commit(true);
        table->Close();
    };
    work.beforeYardstick = [&] {
        // APPENDED is deleted through the old cursor before the assignment replaces and destroys
        // it.
        made->DeleteTable(false);
        made = newTable("APPENDED_RAW");
    };
    work.yardstick = [&] {
        made->Open(nullptr, nullptr, nullptr);
        made->InitFieldDefs();
        // This buffer lives only as long as the function, while the cursor lives on until
        // afterYardstick.
        std::vector<uint8_t> buffer(size_t(made->RecordBufferSize), 0);
        made->RecordBuffer = buffer.data();
        session.StartTransaction();
        for (int32_t row = 1; row <= RowCount; ++row) {
            // Clears what the previous row left in the shared buffer before InitRecord prepares
            // it. The fields must be set after both steps, or their values would be wiped.
            std::fill(buffer.begin(), buffer.end(), 0);
            made->InitRecord(made->RecordBuffer, true);
            const std::string text = "name " + std::to_string(row);
            made->SetFieldData(0, &row, made->RecordBuffer);
            made->SetFieldData(1, text.c_str(), made->RecordBuffer);
            made->BeginInsert();
            made->PostRecord(true);
        }
        session.Commit(true);
        // Detaches the cursor from the buffer, which is freed when this function returns; Close
        // runs later and must not find a dangling pointer.
        made->RecordBuffer = nullptr;
    };
    work.afterYardstick = [&] {
        made->Close();
        // Frees the name APPENDED_RAW, which the next iteration creates again.
        made->DeleteTable(false);
    };
    SideBySide(state, work);
}
BENCHMARK(BM_AppendInTransaction)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Compacting a database of state.range(0) note rows (autoincrement ID,
// FOLDER and TITLE indexes, 400-byte BODY) beside SQLite's VACUUM of the same
// rows in the same run; "ratio" is compact time / VACUUM time.
void BM_CompactBesideVacuum(benchmark::State& state)
{
    const int32_t noteCount = static_cast<int32_t>(state.range(0));
    // A database of its own, apart from the shared BENCH one, because compacting rewrites the
    // whole file and needs it to itself.
    bench::BenchDatabaseFile notesFile("NOTES");
    TRUVDatabase& notes = notesFile.Database();
    bench::CreateFilledTable(notesFile.Session(), "NOTES",
                             {{"ID", AdvancedType::AutoIncInteger},
                              {"FOLDER", AdvancedType::Integer},
                              {"TITLE", AdvancedType::Varchar, 100},
                              {"BODY", AdvancedType::Varchar, 400}},
                             {"FOLDER", "TITLE"}, noteCount, [&](TRUVLocalCursor& cursor, int32_t row) {
                                 const int32_t folderNo = row % 20;
                                 // Scatters the titles. 7919 is prime and divides neither row
                                 // count, so consecutive rows get distinct numbers: with 5,000
                                 // notes, row 1 gets 2919 and row 2 gets 838. The product fits a
                                 // 32-bit int up to 271,181 rows, so a larger count needs a wider
                                 // type.
                                 const std::string title = "note title " + std::to_string(row * 7919 % noteCount);
                                 const std::string body(400, static_cast<char>('a' + row % 26));
                                 // Field 0, the autoincrement ID, is left unset; the SQLite insert
                                 // below omits its id in the same way.
                                 cursor.SetFieldData(1, &folderNo, cursor.RecordBuffer);
                                 cursor.SetFieldData(2, title.c_str(), cursor.RecordBuffer);
                                 cursor.SetFieldData(3, body.c_str(), cursor.RecordBuffer);
                             });
    notes.Close();
    // Set after the database is closed and before CompactDatabase is called.
    notes.Exclusive = true;

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY AUTOINCREMENT, folder INTEGER, title TEXT, body TEXT);"
                "CREATE INDEX by_folder ON notes(folder); CREATE INDEX by_title ON notes(title);");
    // One transaction for the inserts; otherwise SQLite would commit each row separately and the
    // filling would take far longer.
    anchor.Exec("BEGIN");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO notes (folder, title, body) VALUES (?, ?, ?)");
    for (int32_t row = 1; row <= noteCount; ++row) {
        // Title, body and folder repeat the formulas used for the engine's table. Change them in
        // both places, or the ratio would compare different data.
        const std::string title = "note title " + std::to_string(row * 7919 % noteCount);
        const std::string body(400, static_cast<char>('a' + row % 26));
        sqlite3_bind_int(insert, 1, row % 20);
        // SQLITE_TRANSIENT makes SQLite copy the text at once, and -1 has it read up to the
        // terminator.
        sqlite3_bind_text(insert, 2, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A statement that has been stepped must be reset before new values can be bound for the
        // next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The transaction has to end here, because SQLite refuses VACUUM inside an open one.
    anchor.Exec("COMMIT");

    // Filling both databases lies outside these functions, so only compaction and VACUUM are
    // timed.
    SideBySide(state, {[&] { notes.CompactDatabase(); }, [&] { anchor.Exec("VACUUM"); }});
}
// A single iteration for each size, so both sides work on newly filled data and not on a file
// already compacted.
BENCHMARK(BM_CompactBesideVacuum)->Arg(100000)->Arg(5000)->ArgName("notes")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace ruv

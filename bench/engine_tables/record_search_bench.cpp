// The record set of one folder in title order, rebuilt for every folder: a
// memory table of 100,000 notes in 200 folders with indexes on the folder
// and on a case-insensitive title; the cursor stands in title order and the
// folder condition is given as a filter text ("FOLDER = n"), so each pass
// parses 200 filters and rebuilds 200 record sets of 500 records. Beside it,
// SQLite's in-memory database answers "WHERE folder = ? ORDER BY title" for
// every folder in the same process, the title index in the anchor's
// case-insensitive collation (the engine's own text order), reading each
// row's id as the engine reads each record ID of its set.
#include "bench/quick.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/engine_databases.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/core/record_bitmap.h"
#include "engine/sql/sql_services.h"

#include <benchmark/benchmark.h>

#ifdef ZT_WITH_SQLITE_ANCHOR
#include "bench/anchor/sqlite_anchor.h"
#endif

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv {
namespace {

const int32_t NoteCount = bench::Sized(100000, 2000);
constexpr int32_t FolderCount = 200;

// Titles in mixed case from a fixed seed, so both sides hold the same rows.
std::vector<std::string> Titles()
{
    static const char* words[] = {"meeting", "Budget", "garden", "Recipe", "trip", "Invoice", "book",
                                  "Project", "call",    "Notes",  "plan",   "Ideas",  "draft", "Review"};
    std::mt19937 random(20261217);
    std::vector<std::string> titles;
    titles.reserve(NoteCount);
    for (int32_t i = 0; i < NoteCount; ++i) {
        std::string title = words[random() % std::size(words)];
        title += ' ';
        title += words[random() % std::size(words)];
        title += ' ' + std::to_string(random() % 100000);
        titles.push_back(title);
    }
    return titles;
}

class NotesTable {
public:
    NotesTable()
    {
        RegisterSqlServices();
        StartEngineDatabases();
        TRUVFieldDefs fields;
        auto field = [&](const char* name, TRUVAdvancedFieldType type, int32_t size) {
            TRUVFieldDef* def = fields.AddFieldDef();
            def->Name = name;
            def->SetDataType(type, size);
        };
        field("ID", AdvancedType::Integer, 0);
        field("FOLDER", AdvancedType::Integer, 0);
        field("TITLE", AdvancedType::Varchar, 40);
        TRUVIndexDefs indexes;
        auto index = [&](const char* name, const char* column, bool caseInsensitive) {
            TRUVIndexDef* def = indexes.AddIndexDef();
            def->Name = name;
            def->SetColumnCount(1);
            def->GetColumn(0).FieldName = column;
            def->GetColumn(0).CaseInsensitive = caseInsensitive;
        };
        index("BY_FOLDER", "FOLDER", false);
        index("BY_TITLE", "TITLE", true);
        TRUVConstraintDefs constraints;
        session_.DatabaseName = "MEMORY";
        session_.SetConnected(true);
        cursor_.Session = &session_;
        cursor_.TableName = "NOTES";
        cursor_.InMemory = true;
        cursor_.MemoryTableAllocBy = NoteCount;
        cursor_.Open(&fields, &indexes, &constraints);
        cursor_.InitFieldDefs();
        buffer_.assign(size_t(cursor_.RecordBufferSize), 0);
        cursor_.RecordBuffer = buffer_.data();
        const std::vector<std::string> titles = Titles();
        for (int32_t i = 0; i < NoteCount; ++i) {
            cursor_.InitRecord(cursor_.RecordBuffer, false);
            const int32_t folder = i % FolderCount;
            cursor_.SetFieldData(0, &i, cursor_.RecordBuffer);
            cursor_.SetFieldData(1, &folder, cursor_.RecordBuffer);
            cursor_.SetFieldData(2, titles[size_t(i)].c_str(), cursor_.RecordBuffer);
            cursor_.PostRecord(true);
            if (cursor_.ErrorCode != 0)
                throw std::runtime_error(cursor_.ErrorText);
        }
        cursor_.SetIndexName("BY_TITLE");
    }
    ~NotesTable()
    {
        cursor_.Close();
        session_.SetConnected(false);
        StopEngineDatabases();
    }

    // The folder's record set in title order; the sum of its record IDs.
    int64_t Folder(int32_t folder)
    {
        cursor_.SetFilter("FOLDER = " + std::to_string(folder), false, true);
        const int64_t count = cursor_.GetRecordCount();  // rebuilds the set
        int64_t sum = 0;
        for (int64_t n = 1; n <= count; ++n)
            sum += cursor_.RecordBitmap->GetRecordIDAt(n).PageNo;
        return sum;
    }

private:
    TRUVLocalSession session_;
    TRUVLocalCursor cursor_;
    std::vector<uint8_t> buffer_;
};

void MemoryTableFolderInTitleOrder(benchmark::State& state)
{
    NotesTable notes;
    int64_t records = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t folder = 0; folder < FolderCount; ++folder)
            sum += notes.Folder(folder);
        benchmark::DoNotOptimize(sum);
        records += NoteCount;
    }
    state.SetItemsProcessed(records);
}
BENCHMARK(MemoryTableFolderInTitleOrder)->Unit(benchmark::kMillisecond);

#ifdef ZT_WITH_SQLITE_ANCHOR
void SQLiteFolderInTitleOrder(benchmark::State& state)
{
    bench::TSQLiteAnchor anchor("MEMORY", "OFF", true);
    anchor.Exec("CREATE TABLE notes(id INTEGER PRIMARY KEY, folder INTEGER, title TEXT)");
    anchor.Exec("CREATE INDEX by_folder ON notes(folder)");
    anchor.Exec("CREATE INDEX by_title ON notes(title COLLATE ZT_NOCASE)");
    const std::vector<std::string> titles = Titles();
    anchor.Exec("BEGIN");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO notes(id, folder, title) VALUES (?, ?, ?)");
    for (int32_t i = 0; i < NoteCount; ++i) {
        sqlite3_bind_int(insert, 1, i);
        sqlite3_bind_int(insert, 2, i % FolderCount);
        sqlite3_bind_text(insert, 3, titles[size_t(i)].c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error("insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    anchor.Exec("COMMIT");
    sqlite3_stmt* query =
        anchor.Prepare("SELECT id FROM notes WHERE folder = ? ORDER BY title COLLATE ZT_NOCASE");
    int64_t records = 0;
    for (auto _ : state) {
        int64_t sum = 0;
        for (int32_t folder = 0; folder < FolderCount; ++folder) {
            sqlite3_bind_int(query, 1, folder);
            while (sqlite3_step(query) == SQLITE_ROW)
                sum += sqlite3_column_int(query, 0);
            sqlite3_reset(query);
        }
        benchmark::DoNotOptimize(sum);
        records += NoteCount;
    }
    sqlite3_finalize(query);
    state.SetItemsProcessed(records);
}
BENCHMARK(SQLiteFolderInTitleOrder)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace ruv

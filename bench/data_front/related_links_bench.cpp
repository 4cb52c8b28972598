// Filling a related-links list the data module's way beside SQLite: a task
// with 1,000 links of five kinds (tasks, contacts, notes, bookmarks, mails),
// half made from the task and half to it, on a copy of the installation
// template. The data module runs its two Links queries and finds each other
// end by id in its table object (Tdm::LoadRelatedLinks); SQLite runs the
// same two queries and one lookup by id per row, and fills a
// QStandardItemModel with a header per kind and a row per link. The counter
// "ratio" is data-module time / SQLite time.
#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace ruv {
namespace {

// The kKinds table drives everything here: for each kind the setup adds items to the module's
// table and to an SQLite table of the same name, then links each item to one task. Items get their
// ids from the module and carry them over to SQLite, so a link record names the same pair on both
// sides. After that LoadRelatedLinks fills the list and fillFromSQLite fills the model, and each
// counts its rows against the number of links made, so neither side can gain time by dropping
// some.
const int kLinksPerKind = bench::Sized(200, 20);

// One kind of linked item on both sides: its link type, its table and the
// columns a row shows.
struct TLinkedKind {
    int Type;
    // Used both to find the module's table object by name and to build the SQLite statements, so
    // it must match one of the module's tables exactly.
    const char* Table;
    const char* Title;
    const char* Details;
};

// A new kind also needs a caption from RelatedLinkHeaderOf, whose result is used without a null
// test, and text columns that the fill loop can write.
const TLinkedKind kKinds[] = {
    {ltTask, "TaskEvents", "Subject", "Status"},
    {ltContact, "Contacts", "FileAs", "JobTitle"},
    {ltNote, "Folders", "Name", "Notes"},
    {ltBookmark, "Bookmarks", "Title", "URL"},
    {ltMail, "EmailList", "Subject", "RawSentFrom"},
};

void BM_LoadRelatedLinks(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    module.DatabaseOpen = true;

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE Links (id INTEGER PRIMARY KEY AUTOINCREMENT, FromId INTEGER, ToId INTEGER, "
                "FromIdType INTEGER, ToIdType INTEGER);"
                "CREATE INDEX ByFromId ON Links (FromId); CREATE INDEX ByToId ON Links (ToId);");
    for (const TLinkedKind& kind : kKinds)
        anchor.Exec(std::string("CREATE TABLE ") + kind.Table + " (id INTEGER PRIMARY KEY AUTOINCREMENT, " +
                    kind.Title + " TEXT, " + kind.Details + " TEXT, FolderId INTEGER);");
    sqlite3_stmt* link = anchor.Prepare("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (?1, ?2, ?3, ?4)");

    module.StartTransaction();
    // Without a transaction SQLite would commit every INSERT on its own and the setup would be far
    // slower.
    anchor.Exec("BEGIN");
    TVelmDBTable& tasks = *module.TaskEvents;
    tasks.Append();
    tasks.SetAsWideString("Subject", QStringLiteral("The task with many links"));
    tasks.Post();
    // The id exists once the record is posted. SQLite's copy is inserted with it explicitly, since
    // its own numbering need not agree with the module's.
    const int item = int(tasks.GetLastAutoIncValue("id"));
    anchor.Exec("INSERT INTO TaskEvents (id, Subject) VALUES (" + std::to_string(item) + ", 'The task')");
    int links = 0;
    for (const TLinkedKind& kind : kKinds) {
        TVelmDBTable* target = nullptr;
        for (TVelmDBTable* candidate : module.ZentvTables())
            if (candidate->GetTableName() == kind.Table)
                target = candidate;
        sqlite3_stmt* insert = anchor.Prepare(std::string("INSERT INTO ") + kind.Table + " (id, " + kind.Title + ", " +
                                              kind.Details + ", FolderId) VALUES (?1, ?2, ?3, 1)");
        for (int n = 0; n < kLinksPerKind; ++n) {
            // Titles run out of order but stay distinct, as 7919 and the link count share no
            // factor: with 200 links, n = 1 gives 119 and n = 2 gives 238 - 200 = 38.
            const QString title = QStringLiteral("%1 %2").arg(QString::fromLatin1(kind.Title)).arg((n * 7919) % kLinksPerKind);
            const QString details = QStringLiteral("details of %1").arg(n);
            target->Append();
            target->SetAsWideString(kind.Title, title);
            // Among the five kinds only the notes' details column is written as a memo.
            if (std::string(kind.Details) == "Notes")
                target->SetWideMemo(kind.Details, details);
            else
                target->SetAsWideString(kind.Details, details);
            if (kind.Type == ltNote)
                target->SetAsInteger("FolderType", 202);
            target->Post();
            const int id = int(target->GetLastAutoIncValue("id"));
            sqlite3_bind_int(insert, 1, id);
            bench::BindText(insert, 2, title);
            bench::BindText(insert, 3, details);
            bench::StepAndReset(insert);
            // Half the links are made from the task, half to it.
            const bool fromItem = n % 2 == 0;
            // AddLinkRecord takes from-type, from-id, to-id, to-type, whereas the SQLite statement
            // binds both ids before both types. For n = 0 the task is the from end, for n = 1 the
            // linked item is.
            module.AddLinkRecord(fromItem ? ltTask : kind.Type, fromItem ? item : id, fromItem ? id : item,
                                 fromItem ? kind.Type : ltTask);
            sqlite3_bind_int(link, 1, fromItem ? item : id);
            sqlite3_bind_int(link, 2, fromItem ? id : item);
            sqlite3_bind_int(link, 3, fromItem ? ltTask : kind.Type);
            sqlite3_bind_int(link, 4, fromItem ? kind.Type : ltTask);
            sqlite3_step(link);
            sqlite3_reset(link);
            ++links;
        }
        sqlite3_finalize(insert);
    }
    anchor.Exec("COMMIT");
    module.CommitTransaction();
    sqlite3_finalize(link);

    // Ids repeat between tables, so the type condition is needed: a contact with the task's number
    // would otherwise match here as if it were the task. With it, each link is found by exactly
    // one of the two queries.
    sqlite3_stmt* fromItem = anchor.Prepare("SELECT * FROM Links WHERE (FromId=?1) AND (FromIdType=?2)");
    sqlite3_stmt* toItem = anchor.Prepare("SELECT * FROM Links WHERE (ToId=?1) AND (ToIdType=?2)");
    std::map<int, sqlite3_stmt*> lookups;
    for (const TLinkedKind& kind : kKinds)
        lookups[kind.Type] = anchor.Prepare(std::string("SELECT ") + kind.Title + ", " + kind.Details + " FROM " +
                                            kind.Table + " WHERE id = ?1");

    TRelatedLinksList list;
    QStandardItemModel model;
    auto fillFromSQLite = [&] {
        model.clear();
        // The map must start empty in each run, because clear() has just deleted the header items
        // of the last one.
        std::map<int, QStandardItem*> headers;
        for (sqlite3_stmt* query : {fromItem, toItem}) {
            const bool itemIsFrom = query == fromItem;
            sqlite3_bind_int(query, 1, item);
            sqlite3_bind_int(query, 2, ltTask);
            while (sqlite3_step(query) == SQLITE_ROW) {
                // The positions follow the CREATE TABLE order behind SELECT *: 1 FromId, 2 ToId, 3
                // FromIdType, 4 ToIdType. The end that is not the task is read.
                const int otherId = sqlite3_column_int(query, itemIsFrom ? 2 : 1);
                const int otherType = sqlite3_column_int(query, itemIsFrom ? 4 : 3);
                sqlite3_stmt* lookup = lookups[otherType];
                sqlite3_bind_int(lookup, 1, otherId);
                if (sqlite3_step(lookup) == SQLITE_ROW) {
                    // The reference points into the map, where a new type starts as null, so
                    // assigning to it also records the header for later rows.
                    QStandardItem*& header = headers[otherType];
                    if (!header) {
                        header = new QStandardItem(QString::fromLatin1(RelatedLinkHeaderOf(otherType)->Caption));
                        model.appendRow(header);
                    }
                    header->appendRow(
                        {new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lookup, 0)))),
                         new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(lookup, 1))))});
                }
                // Rows of one kind share a lookup statement, which must be reset before the next
                // id can be bound.
                sqlite3_reset(lookup);
            }
            sqlite3_reset(query);
        }
        int rows = 0;
        for (int h = 0; h < model.rowCount(); ++h)
            rows += model.item(h)->rowCount();
        if (rows != links)
            state.SkipWithError("SQLite did not find every link");
    };
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      // The list is reused, so rows left over from an earlier run
                                      // would push the count past links and fail the check.
                                      module.LoadRelatedLinks(&list, item, ltTask);
                                      int rows = 0;
                                      for (int h = 0; h < list.HeaderCount(); ++h)
                                          rows += list.RowCount(h);
                                      if (rows != links)
                                          state.SkipWithError("the list did not show every link");
                                  },
                              .yardstick = fillFromSQLite});
    state.counters["links"] = links;
    sqlite3_finalize(fromItem);
    sqlite3_finalize(toItem);
    for (auto& [type, lookup] : lookups)
        sqlite3_finalize(lookup);
}
BENCHMARK(BM_LoadRelatedLinks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ruv

// Expanding navigator nodes the data module's way beside SQLite: a mail
// folder of 20,000 messages (100,000 with ZT_BENCH_FULL=1, see
// bench/quick.h) in a mail-message tree (its one query over
// EmailList and one node per message), and one level of 10,000 folders (the
// level's query over Folders and each child's record), both on a copy of the
// installation template. SQLite runs the same query on tables with the same
// columns and indexes and fills a QStandardItemModel with one row per
// result row. Each iteration expands afresh (the node is reset first). The
// counter "ratio" is data-module time / SQLite time.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv {
namespace {

// Both benchmarks take the same path: they put equal rows into the module and the anchor, add the
// parent folder to a TNavigatorTree as a node without a parent, and hand SideBySide the two
// expansions and a reset. The id AddFolder returns is the parent key on both sides, so
// LoadChildren and FillModelFromSQLite look for children of the same number. These two constants
// set how many rows are written and also how many nodes the tree must show, so a tree that lists
// too few is reported instead of passing as fast.
const int kMessages = bench::Sized(100000, 20000, 500);
const int kFolders = bench::Sized(10000, 200);


// The anchor's side: the query's rows, one model row each.
void FillModelFromSQLite(sqlite3_stmt* Statement, int ParentId, QStandardItemModel& Model, benchmark::State& State)
{
    // The model owns the items given to appendRow, and clear() deletes those of the run before, so
    // rows do not pile up across iterations.
    Model.clear();
    sqlite3_bind_int(Statement, 1, ParentId);
    // Column 0 has to be the id and column 1 the caption, an order both SELECTs below keep.
    // SQLite's text pointer is good only until the next step, so fromUtf8 copies the text into the
    // item first.
    while (sqlite3_step(Statement) == SQLITE_ROW) {
        auto* item = new QStandardItem(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(Statement, 1))));
        item->setData(sqlite3_column_int(Statement, 0), kItemIdRole);
        Model.appendRow(item);
    }
    // A statement that has been stepped takes no new binding until it is reset, so the next run's
    // sqlite3_bind_int depends on this.
    sqlite3_reset(Statement);
    if (Model.rowCount() == 0)
        State.SkipWithError("SQLite found no rows");
}

void BM_ExpandMailFolder(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    const int inbox = module.AddFolder(0, 1310, "", 0, 0, 28, "Inbox");

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    anchor.Exec("CREATE TABLE EmailList (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, EntryID TEXT, "
                "MsgId TEXT, Subject TEXT, RawSentFrom TEXT, RawSentTo TEXT, EmailSentDate REAL, EmailRecdDate REAL, "
                "FlagId INTEGER);"
                "CREATE INDEX ByFolderId ON EmailList (FolderId); CREATE INDEX ByEntryID ON EmailList (EntryID);"
                "CREATE INDEX ByMsgId ON EmailList (MsgId); CREATE INDEX ByRawSentFrom ON EmailList (RawSentFrom);"
                "CREATE INDEX ByRawSentTo ON EmailList (RawSentTo);"
                "CREATE INDEX ByEmailRecdDate ON EmailList (EmailRecdDate);"
                "CREATE INDEX ByEmailSentDate ON EmailList (EmailSentDate);");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO EmailList (FolderId, Subject, FlagId) VALUES (?1, ?2, 0)");
    {
        TVelmDBQuery query(module.Zentv.get());
        query.GetSQL()->SetText("INSERT INTO EmailList (FolderId, Subject, FlagId) VALUES (:FolderId, :Subject, 0)");
        // 7919 is prime and shares no factor with the message counts in use, so each number below
        // kMessages turns up once: with 20,000 messages, n = 1 gives 7919, n = 2 gives 15838 and n
        // = 3 gives 23757 - 20000 = 3757. Even at 100,000 messages the product stays near 792
        // million, within an int.
        bench::FillBothSides(module, anchor, kMessages, [&](int n) {
            // Subjects out of order, so both sides sort.
            const std::string subject = "Message " + std::to_string((n * 7919) % kMessages);
            query.ParamByName("FolderId").SetAsInteger(inbox);
            query.ParamByName("Subject").SetAsWideString(QString::fromStdString(subject).toStdU16String());
            query.ExecSQL();
            sqlite3_bind_int(insert, 1, inbox);
            bench::BindText(insert, 2, subject);
            bench::StepAndReset(insert);
        });
    }
    sqlite3_finalize(insert);
    // No index of the anchor's table covers Subject, so SQLite has to sort the folder's rows in
    // every run. The order is that of text: "Message 10" comes before "Message 2".
    sqlite3_stmt* select =
        anchor.Prepare("SELECT id, Subject, FlagId FROM EmailList WHERE (FolderId=?1) ORDER BY Subject");

    TNavigatorTree tree(9, nullptr, &module);
    tree.SetTag(1400);
    TNavNodeData data;
    module.LoadFolderNodeData(inbox, data);
    // The same node serves every iteration: ResetNode takes it back to its unexpanded state and
    // LoadChildren fills it again, so the pointer must stay good across resets.
    TNavNode* node = tree.Model()->AddChild(nullptr, data);
    QStandardItemModel model;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      tree.Model()->LoadChildren(node);
                                      if (node->Count() != kMessages)
                                          state.SkipWithError("the tree did not list every message");
                                  },
                              .yardstick = [&] { FillModelFromSQLite(select, inbox, model, state); },
                              .beforeMeasured = [&] { tree.Model()->ResetNode(node); }});
    state.counters["messages"] = kMessages;
    sqlite3_finalize(select);
}
// The fixed iteration count keeps the library from calling the function again with growing counts
// to find one, which would refill both databases each time.
BENCHMARK(BM_ExpandMailFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExpandFolderLevel(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    const int top = module.AddFolder(0, 300, "", 0, 0, 17, "Tasks");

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
        "CREATE INDEX ByCreationDate ON Folders (CreationDate);");
    // The literals 301 and 9 repeat the type and image that the AddFolder call below passes, so
    // both sides hold like folders.
    sqlite3_stmt* insert = anchor.Prepare(
        "INSERT INTO Folders (\"order\", ParentId, FolderType, Name, ImageIndex, NumOfItems) VALUES (?1, ?2, 301, ?3, 9, 0)");
    bench::FillBothSides(module, anchor, kFolders, [&](int n) {
        const QString name = QStringLiteral("Folder %1").arg(n + 1);
        module.AddFolder(top, 301, QString(), 0, 0, 9, name);
        sqlite3_bind_int(insert, 1, n + 1);
        sqlite3_bind_int(insert, 2, top);
        bench::BindText(insert, 3, name);
        bench::StepAndReset(insert);
    });
    sqlite3_finalize(insert);
    // id and Name are put ahead of the * because FillModelFromSQLite reads columns 0 and 1, while
    // the table's own second column is "order". That name is an SQL keyword and needs its quotes.
    sqlite3_stmt* select = anchor.Prepare("SELECT id, Name, * FROM Folders WHERE (ParentId=?1) ORDER BY \"order\"");

    TNavigatorTree tree(3, nullptr, &module);
    TNavNodeData data;
    module.LoadFolderNodeData(top, data);
    TNavNode* node = tree.Model()->AddChild(nullptr, data);
    QStandardItemModel model;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      tree.Model()->LoadChildren(node);
                                      if (node->Count() != kFolders)
                                          state.SkipWithError("the tree did not list every folder");
                                  },
                              .yardstick = [&] { FillModelFromSQLite(select, top, model, state); },
                              .beforeMeasured = [&] { tree.Model()->ResetNode(node); }});
    state.counters["folders"] = kFolders;
    // The statement belongs to the anchor's connection, so it is finalized while the anchor is
    // still in scope.
    sqlite3_finalize(select);
}
BENCHMARK(BM_ExpandFolderLevel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

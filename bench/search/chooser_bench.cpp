// The item chooser's list of a contacts folder holding 100,000 contacts
// beside SQLite: the dialog's selection of the folder (its one query over
// Contacts and one list row per contact, sorted) on a copy of the
// installation template, and SQLite running the same query on a table with
// the same columns and index into a QStandardItemModel with three columns.
// The counter "ratio" is dialog time / SQLite time.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "app/choosers/choose_folder_form.h"

#include <QStandardItemModel>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <string>

namespace ruv {
namespace {

// Keep this below about 271,000, because a larger count would overflow the int product n * 7919
// that makes the names. It must not be a multiple of 7919 either, or names would repeat.
const int kContacts = bench::Sized(100000, 500);

void BM_ChooserContactsList(benchmark::State& state)
{
    bench::TBenchModule bench;
    Tdm* opened = bench.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    // A section of type 600 that the template already holds is reused, and one is added only when
    // the look-up gives no positive id.
    const int top = module.GetFolderIdByType(600) > 0 ? module.GetFolderIdByType(600)
                                                        : module.AddFolder(0, 600, "", 0, 0, 0, "Contacts");
    const int folder = module.AddFolder(top, 601, "", 0, 0, 0, "Everybody");

    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // The index serves the WHERE on Folder, but nothing keeps FileAs in order, so SQLite has to
    // sort the folder's rows while answering the query.
    anchor.Exec("CREATE TABLE Contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, Folder INTEGER, FileAs TEXT, "
                "ComputerNetworkName TEXT, PrimaryEmailAddress TEXT); CREATE INDEX ByFolder ON Contacts (Folder);");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO Contacts (Folder, FileAs) VALUES (?1, ?2)");
    {
        // The inner block ends the query's life before the dialog is built. The SQL text is set
        // once, and for each contact only the two parameters change.
        TVelmDBQuery query(module.Zentv.get());
        query.GetSQL()->SetText("INSERT INTO Contacts (Folder, FileAs) VALUES (:Folder, :FileAs)");
        // 7919 is prime and shares no factor with the count, so no name comes twice: with 100,000
        // contacts, n = 1 gives "Contact 7919" and n = 13 gives "Contact 2947".
        bench::FillBothSides(module, anchor, kContacts, [&](int n) {
            // Names out of order, so both sides sort.
            const std::string name = "Contact " + std::to_string((n * 7919) % kContacts);
            query.ParamByName("Folder").SetAsInteger(folder);
            query.ParamByName("FileAs").SetAsWideString(QString::fromStdString(name).toStdU16String());
            query.ExecSQL();
            sqlite3_bind_int(insert, 1, folder);
            bench::BindText(insert, 2, name);
            bench::StepAndReset(insert);
        });
    }
    sqlite3_finalize(insert);
    sqlite3_stmt* select = anchor.Prepare(
        "SELECT id, FileAs, ComputerNetworkName, PrimaryEmailAddress FROM Contacts WHERE Folder = ?1 ORDER BY FileAs");

    // Set before the form is built, so the form and its tree work for an administrator from the
    // start.
    module.CurrentUser.IsAdministrator = true;
    TChooseFolderForm form(module);
    form.ChooseSection(600);
    TNavNode* root = form.vst->Model()->FirstRoot();
    form.vst->Model()->LoadChildren(root);
    TNavNode* node = nullptr;
    // One level is enough, as "Everybody" was added straight under the section.
    for (int i = 0; root && i < root->Count(); ++i)
        if (root->ChildAt(i)->Data()->Id == folder)
            node = root->ChildAt(i);
    if (!node) {
        state.SkipWithError("the dialog did not show the folder");
        return;
    }
    QStandardItemModel model;
    // The beforeMeasured step hands the handler a null node, so a measured round goes from no
    // selection to the folder, not from the folder to itself.
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      // The tree's change handler is called directly, without a
                                      // click. The check after it wants the exact count, so rows
                                      // left over from an earlier round fail the run just as
                                      // missing ones do.
                                      form.vstPlannersTreeChange(form.vst, node);
                                      if (form.vstListView->topLevelItemCount() != kContacts)
                                          state.SkipWithError("the list did not show every contact");
                                  },
                              .yardstick =
                                  [&] {
                                      // clear() drops the columns along with the rows, so their
                                      // number has to be set again each round.
                                      model.clear();
                                      model.setColumnCount(3);
                                      // SQLite refuses a bind on a statement that is still being
                                      // stepped, so the reset after the loop must come before the
                                      // next round.
                                      sqlite3_bind_int(select, 1, folder);
                                      while (sqlite3_step(select) == SQLITE_ROW) {
                                          QList<QStandardItem*> row;
                                          row << new QStandardItem(QString::fromUtf8(
                                                     reinterpret_cast<const char*>(sqlite3_column_text(select, 1))))
                                              << new QStandardItem(QString()) << new QStandardItem(QString());
                                          // The id is kept as user data on the first cell, so it
                                          // takes no column of its own.
                                          row[0]->setData(sqlite3_column_int(select, 0), Qt::UserRole);
                                          model.appendRow(row);
                                      }
                                      sqlite3_reset(select);
                                      if (model.rowCount() != kContacts)
                                          state.SkipWithError("SQLite found other rows");
                                  },
                              .beforeMeasured = [&] { form.vstPlannersTreeChange(form.vst, nullptr); }});
    state.counters["contacts"] = kContacts;
    sqlite3_finalize(select);
}
// The fixed count keeps the library from calling the function again with more iterations, which
// would insert all the contacts anew each time.
BENCHMARK(BM_ChooserContactsList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv

// The finance window on a database of the MariaDB test server in
// ANSI_QUOTES mode (label mysql) beside the same on a local file: the same
// lists for each ledger, folder selection, jump tab, date range and
// grouping (references holding quotes included), and the delete of a user
// ledger with two levels of sub-folders that takes every transaction of all.
#include "sections/finance/transactions/finance_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/finance_slice.h"
#include "foundation/controls/tabset/tabset.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QTreeView>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Writes one FinanceTrans row through the table component, as the program does, and returns its
// new id. A negative Type leaves FinanceType unset, so the column stays NULL, which differs from
// type 0; the gross scenario later picks out its rows by exactly that NULL. Gross starts equal to
// Net, and the description is "row " plus the reference, so a transcript can be searched for both.
int addTransaction(Tdm& Module, int Folder, int Type, const QString& Ref, double Date, double Net, int Contact)
{
    TVelmDBTable& table = *Module.FinanceTrans;
    table.Append();
    table.SetAsInteger("FolderId", Folder);
    if (Type >= 0)
        table.SetAsInteger("FinanceType", Type);
    table.SetAsWideString("TransactionRef", Ref);
    table.SetAsDateTime("TransDate", Date);
    table.SetAsFloat("NetAmount", Net);
    table.SetAsFloat("GrossAmount", Net);
    table.SetAsInteger("ContactId", Contact);
    table.SetAsWideString("Description", QStringLiteral("row ") + Ref);
    table.Post();
    // The id exists only after Post, and each engine hands out its own, so callers keep the
    // returned value instead of assuming a number.
    return int(table.GetLastAutoIncValue("id"));
}

// Runs a one-value query on the module's own connection and reads the first column by whatever
// name the engine gave it, since COUNT(*) carries no alias here.
int count(Tdm& Module, const std::string& Sql)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(Sql);
    query.Open();
    return query.GetAsInteger(query.GetFieldName(0));
}

// Fills the ledgers, drives the window through eight list views and one folder delete, and returns
// nine lines: one transcript per view, then the delete's counts. It runs once per engine on the
// same data, so nothing engine-dependent, such as an id, may reach the result.
QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    // Answers every message of the run with Yes. ConfirmDeleteItem is switched on below, so the
    // folder delete asks first, and nobody is there to answer it.
    TScopedDynaMessPresenter yes([](TteDynaMess&) { return int(mrYesSlot); });
    Module.StartAdministratorSession();
    Module.Options.ConfirmDeleteItem = true;
    // The fixed ledgers have to exist before their ids are looked up in the lines below.
    EnsureFixedFinanceFolders(Module);
    const int top = Module.GetFolderIdByType(TFolderType(kFinanceTopFolderType));
    const int sales = LedgerFolderId(Module, TLedgerKind::Sales);
    const int banking = LedgerFolderId(Module, TLedgerKind::Banking);
    const int general = LedgerFolderId(Module, TLedgerKind::General);
    const int cash = Module.AddFolder(general, TFolderType(kGeneralFolderType), QString(), 2, 0, 44, "Cash");
    const int coins = Module.AddFolder(cash, TFolderType(kGeneralFolderType), QString(), 3, 0, 44, "Coins");
    Module.Contacts->Append();
    // The double quotes matter: in ANSI_QUOTES mode they delimit identifiers, so a name pasted
    // into a statement within such quotes would break it. The name also becomes a group key in the
    // sixth case.
    Module.Contacts->SetAsWideString("FileAs", QStringLiteral("Ann \"Quote\" Archer"));
    Module.Contacts->Post();
    const int ann = int(Module.Contacts->GetLastAutoIncValue("id"));
    const double day = EncodeDate(2026, 3, 1);
    // This header (type 10) and the following line (type 1) share one reference. The sales ledger
    // lists only headers, so of these three sales rows two are shown.
    addTransaction(Module, sales, 10, QStringLiteral("1\"st"), day, 100, ann);
    addTransaction(Module, sales, 1, QStringLiteral("1\"st"), day, 100, 0);
    addTransaction(Module, sales, 10, QStringLiteral("A'2"), day + 1, 50, 0);
    // G1 has neither type nor date, while G2 has type 0 and lies on the last day of the filter
    // range used below. Both belong in the unfiltered general ledger; the filtered view is
    // expected to hold just one row.
    addTransaction(Module, general, -1, QStringLiteral("G1"), 0, 10, ann);
    addTransaction(Module, general, 0, QStringLiteral("G2"), day + 2, 10, 0);
    addTransaction(Module, cash, -1, QStringLiteral("C1"), day + 3, 7, ann);
    addTransaction(Module, coins, -1, QStringLiteral("S1"), day + 4, 1, 0);
    addTransaction(Module, coins, -1, QStringLiteral("S2"), day + 5, 2, 0);
    addTransaction(Module, banking, 3, QStringLiteral("K1"), day, 100, 0);
    // The running balances of the bank rows are 100, 60, 100 and 60, so the ledger closes at
    // $60.00.
    addTransaction(Module, banking, 3, QStringLiteral("K2"), day + 3, -40, 0);
    // Two rows of one date, listed in the order they were saved.
    addTransaction(Module, banking, 3, QStringLiteral("K3"), day + 9, 40, 0);
    addTransaction(Module, banking, 3, QStringLiteral("K4"), day + 9, -40, 0);
    Module.DatabaseState.LastFinanceFolderId = general;
    TFinanceForm window;
    // The window is a local object, so closing it must not make Qt delete it.
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    // Fixes the money format, since the test looks for "$60.00" whatever the machine's locale is.
    window.Model()->Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    // The module finds the section's window through this slot, so it is filled before the tree is
    // set up. It points at a local object and has to be emptied before the function returns.
    Module.SectionWindows[12] = &window;
    Module.SetUpSectionTree(12, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    TNavigatorTree* tree = window.NavTree;
    // Selected is a second folder chosen beside Folder, with 0 for none; Jump is the jump bar's
    // tab, 0 leaving the list whole; Group is the grouping column, with -1 for none. The order of
    // the cases fixes the indexes the test checks.
    const struct {
        int Folder;
        int Selected;
        int Jump;
        bool Filter;
        int Group;
    } cases[] = {{sales, 0, 0, false, -1},   {sales, 0, 1, false, -1},  {sales, 0, 2, false, 3},
                 {general, cash, 0, false, -1}, {general, 0, 0, true, -1}, {general, 0, 0, false, 3},
                 {banking, 0, 0, false, -1},   {top, 0, 0, false, -1}};
    for (const auto& c : cases) {
        Module.LoadAndSelectNodeById(tree, c.Folder);
        window.SetGroupColumn(c.Group);
        if (c.Selected) {
            // The sub-folder is added after the ledger has been opened, because opening sets the
            // selection anew. Select without Clear keeps the ledger selected too, so general with
            // Cash lists G1, G2 and C1, but not the rows of Coins.
            tree->SetExpanded(Module.FindNodeById(tree, c.Folder), true);
            tree->selectionModel()->select(tree->IndexOf(Module.FindNodeById(tree, c.Selected)),
                                           QItemSelectionModel::Select);
        }
        window.SetDateFilter(c.Filter, day, day + 2);
        window.SetJumpBarIndex(c.Jump);
        QApplication::processEvents();
        QStringList lines = window.ListTranscript();
        // Ids differ between the engines: the rows are known by their texts.
        for (QString& line : lines)
            if (line.startsWith(QLatin1String("ROW ")))
                line = line.section(QLatin1Char('\t'), 1);
        transcript << lines.join(QLatin1Char('|'));
    }
    // The window keeps its filter, jump tab and grouping from view to view, so they are reset
    // before the delete.
    window.SetDateFilter(false, 0, 0);
    window.SetJumpBarIndex(0);
    window.SetGroupColumn(-1);
    // A third level under the deleted folder goes with it.
    const int pennies = Module.AddFolder(coins, TFolderType(kGeneralFolderType), QString(), 4, 0, 44, "Pennies");
    addTransaction(Module, pennies, -1, QStringLiteral("P1"), day + 6, 1, 0);
    Module.LoadAndSelectNodeById(tree, cash);
    // Cash is collapsed and the node of Coins taken out of the tree, so the delete has to find the
    // sub-folders in the database and cannot rely on loaded nodes.
    tree->SetExpanded(tree->FocusedNode(), false);
    if (TNavNode* child = Module.FindNodeById(tree, coins))
        tree->Model()->RemoveNode(child);
    // QAction::trigger does nothing on a disabled action, so the action states are brought up to
    // date for the newly focused folder first.
    window.UpdateFrameActions();
    window.actNavDelete->trigger();
    // Thirteen transactions exist by now: three in sales, two in general, four in banking, one in
    // Cash, two in Coins and one in Pennies. The delete takes the last four, which leaves nine,
    // and all three folders.
    transcript << QStringLiteral("after delete folders %1 rows %2 left %3")
                      .arg(count(Module, "SELECT COUNT(*) FROM Folders WHERE id = " + std::to_string(cash) +
                                             " OR id = " + std::to_string(coins) + " OR id = " + std::to_string(pennies)))
                      .arg(count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE FolderId = " +
                                             std::to_string(cash) + " OR FolderId = " + std::to_string(coins) +
                                             " OR FolderId = " + std::to_string(pennies)))
                      .arg(count(Module, "SELECT COUNT(*) FROM FinanceTrans"));
    Module.SectionWindows[12] = nullptr;
    return transcript;
}

TEST(FinanceWindowMySQL, ListsAndDeletesMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    // Eight views and the delete line; the test stops here on another count because fixed indexes
    // follow.
    ASSERT_EQ(local.size(), 9);
    // The count is case-sensitive and matches the descriptions, one per listed transaction.
    EXPECT_EQ(local[0].count(QStringLiteral("row ")), 2) << local[0].toStdString();  // the headers only
    EXPECT_TRUE(local[1].contains(QStringLiteral("1\"st"))) << local[1].toStdString();
    EXPECT_FALSE(local[1].contains(QStringLiteral("A'2")));
    // The second jump tab leaves only A'2, which has no contact. Its group key is therefore empty,
    // and the two spaces in "GROUP  1" enclose that empty key.
    EXPECT_TRUE(local[2].startsWith(QStringLiteral("GROUP  1"))) << local[2].toStdString();
    EXPECT_EQ(local[3].count(QStringLiteral("row ")), 3) << local[3].toStdString();
    EXPECT_EQ(local[4].count(QStringLiteral("row ")), 1) << local[4].toStdString();
    // Only G1 in the general ledger carries the contact, hence a group of one; C1 carries it too
    // but lies in Cash, which is not selected in this case.
    EXPECT_TRUE(local[5].contains(QStringLiteral("GROUP Ann \"Quote\" Archer 1"))) << local[5].toStdString();
    EXPECT_TRUE(local[6].contains(QStringLiteral("Balance $60.00"))) << local[6].toStdString();
    EXPECT_LT(local[6].indexOf(QStringLiteral("K3")), local[6].indexOf(QStringLiteral("K4"))) << local[6].toStdString();
    EXPECT_EQ(local[8], QStringLiteral("after delete folders 0 rows 0 left 9"));
    // The server is held to the local result line by line, so a failure names the view that
    // differs. The view of the top folder is checked only here.
    for (qsizetype i = 0; i < local.size(); ++i)
        EXPECT_EQ(server[i].toStdString(), local[i].toStdString()) << "line " << i;
}

// The record card and the transaction commands on the same rows: the
// lines of a sales header, its move and delete with its lines, a bank line
// refused by a general ledger, a row-by-row flag write with a failing row
// and the gross recomputed.
QStringList runCommandsScenario(Tdm& Module)
{
    QStringList transcript;
    QStringList asked;
    // Answers Yes as well, but keeps each message's text, so the refusal of a move can be compared
    // word for word.
    TScopedDynaMessPresenter yes([&asked](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    });
    Module.StartAdministratorSession();
    Module.Options.ConfirmDeleteItem = true;
    Module.Options.FocuseDestinationFolderAfterDD = false;
    EnsureFixedFinanceFolders(Module);
    const int sales = LedgerFolderId(Module, TLedgerKind::Sales);
    const int banking = LedgerFolderId(Module, TLedgerKind::Banking);
    const int general = LedgerFolderId(Module, TLedgerKind::General);
    const int orders = Module.AddFolder(sales, TFolderType(kSalesFolderType), QString(), 2, 0, 44, "Orders");
    const double day = EncodeDate(2026, 3, 1);
    // The header and its two lines are tied together by the reference alone, and its apostrophe
    // tests the quoting wherever rows are looked up by it.
    const int header = addTransaction(Module, sales, 10, QStringLiteral("O'1"), day, 100, 0);
    addTransaction(Module, sales, 1, QStringLiteral("O'1"), day, 60, 0);
    addTransaction(Module, sales, 1, QStringLiteral("O'1"), day, 40, 0);
    const int bank = addTransaction(Module, banking, 3, QStringLiteral("K1"), day, 100, 0);
    std::vector<int> rows;
    for (const char* ref : {"G1", "G2", "G3"})
        rows.push_back(addTransaction(Module, general, -1, QString::fromLatin1(ref), day, 10, 0));
    Module.DatabaseState.LastFinanceFolderId = sales;
    TFinanceForm window;
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[12] = &window;
    Module.SetUpSectionTree(12, &window);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    // Opens the folder, then selects the rows with the given ids; an id that is not listed is
    // passed over. Each match is added to the selection as a whole row and made current, so the
    // last one ends up as the current row.
    const auto selectRows = [&](int Folder, const std::vector<int>& Ids) {
        Module.LoadAndSelectNodeById(window.NavTree, Folder);
        QItemSelectionModel* selection = window.List->selectionModel();
        selection->clearSelection();
        for (TFinanceListNode* node : window.Model()->NodesInOrder())
            if (std::find(Ids.begin(), Ids.end(), node->Id) != Ids.end())
                selection->setCurrentIndex(window.Model()->IndexOf(node),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
    };
    selectRows(sales, {header});
    window.RecordTabs->SetTabIndex(1);
    QApplication::processEvents();
    transcript << QStringLiteral("lines %1").arg(window.LinesTranscript().size());
    // Only the header is selected, yet three rows must arrive in the folder, because its lines
    // move with it.
    window.MoveSelectedTransactionsTo(orders);
    transcript << QStringLiteral("moved into orders %1")
                      .arg(count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE FolderId = " + std::to_string(orders)));
    selectRows(banking, {bank});
    window.MoveSelectedTransactionsTo(general);
    // The refusal is expected to be the first message of the run, since the move before asks
    // nothing; value(0) gives an empty text if no message came.
    transcript << QStringLiteral("bank refused %1 %2").arg(asked.value(0)).arg(
        count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE FolderId = " + std::to_string(banking)));
    selectRows(general, rows);
    int posts = 0;
    // Returning false makes a write fail. Other operations pass uncounted, and of the three posts
    // only the second fails, so two flags are written: a failing row must not stop or undo the
    // others.
    Module.Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        return Operation != "Post FinanceTrans" || ++posts != 2;
    };
    window.FlagSelectedTransactions(5);
    // The hook holds a reference to a local counter and would outlive it in the module.
    Module.Zentv->WriteFailureHook = nullptr;
    transcript << QStringLiteral("flagged %1").arg(count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE flag01 = 5"));
    {
        TVelmDBQuery zero(Module.Zentv.get());
        // Only G1 to G3 were saved without a type, so just these lose their gross. They are still
        // selected from the flag step, and recomputing has to bring all three back to 10.
        zero.GetSQL()->SetText("UPDATE FinanceTrans SET GrossAmount = 0 WHERE FinanceType IS NULL");
        zero.ExecSQL();
    }
    window.RecalculateSelectedGross();
    transcript << QStringLiteral("gross %1").arg(
        count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE GrossAmount = 10 AND NetAmount = 10"));
    // The header is now found in Orders, and deleting it alone must empty the folder, its two
    // lines included.
    selectRows(orders, {header});
    window.DeleteSelectedTransactions();
    transcript << QStringLiteral("left of the order %1")
                      .arg(count(Module, "SELECT COUNT(*) FROM FinanceTrans WHERE FolderId = " + std::to_string(orders)));
    Module.SectionWindows[12] = nullptr;
    return transcript;
}

TEST(FinanceWindowMySQL, CardLinesAndCommandsMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runCommandsScenario, local, server, true));
    // The local result is pinned to fixed texts and the server then compared with it, which tells
    // wrong behaviour on both engines from a difference between them.
    EXPECT_EQ(local, (QStringList{"lines 2", "moved into orders 3",
                                  "bank refused Transactions can only be moved to a ledger of their own kind. 1",
                                  "flagged 2", "gross 3", "left of the order 0"}));
    EXPECT_EQ(server, local);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }

// The finance window with a general ledger of 100,000 transactions of 500
// contacts. Loading the ledger grouped by "Contact Name" (TFinanceForm's
// LoadTransactionList: the statement, every row read, the groups, running
// balances, group sums and totals, the sort by date), then every text the
// list shows read once, beside SQLite running the same SELECT ordered by
// date (the contacts joined) and a GROUP BY of the same key with its sums,
// filling a QStandardItemModel with the same column texts under one item
// per group. Then the same load ungrouped beside the same anchor without
// the GROUP BY. The counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/finance_slice.h"
#include "sections/finance/transactions/ledger_rules.h"

#include <QHash>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace ruv {
namespace {

// Loads one ledger through the finance window and, as a yardstick, through SQLite into a
// QStandardItemModel. TLedgerFixture writes the same contacts and transactions to both databases
// and sets ok only when it has finished. loadLedger then hands two closures to bench::SideBySide:
// one loads the window and reads its texts, the other runs the SQL and builds the items through
// anchorRow. Both check that they saw every transaction, so a filter that drops rows on one side
// ends in an error instead of a flattering time.
constexpr int kContacts = 500;

struct TLedgerFixture {
    bench::TBenchModule bench;
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    int ledger = 0;
    bool ok = false;

    explicit TLedgerFixture(int Count)
    {
        // A failed open leaves ok false and anchor null, so callers must test ok before they touch
        // anything else in the fixture.
        if (!bench.Open())
            return;
        Tdm* module = bench.module.get();
        EnsureFixedFinanceFolders(*module);
        ledger = LedgerFolderId(*module, TLedgerKind::General);
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        anchor->Exec("CREATE TABLE Contacts (id INTEGER PRIMARY KEY, FileAs TEXT);"
                     "CREATE TABLE FinanceTrans (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, "
                     "FinanceType INTEGER, TransactionRef TEXT, TransDate REAL, NetAmount REAL, TaxAmount REAL, "
                     "GrossAmount REAL, ContactId INTEGER, Description TEXT, Quantity REAL, Importance INTEGER);"
                     "CREATE INDEX ByFolderId ON FinanceTrans (FolderId);");
        std::vector<int> contacts;
        sqlite3_stmt* contact = anchor->Prepare("INSERT INTO Contacts (id, FileAs) VALUES (?1, ?2)");
        // The contacts are written outside FillBothSides, so each side gets its own transaction
        // around the loop here.
        module->StartTransaction();
        anchor->Exec("BEGIN");
        for (int n = 0; n < kContacts; ++n) {
            // 37 shares no factor with 500, so each number from 0 to 499 comes up exactly once,
            // but out of order: n = 1 gives "Contact 037" and n = 14 gives "Contact 018".
            const QString name = QStringLiteral("Contact %1").arg((n * 37) % kContacts, 3, 10, QLatin1Char('0'));
            module->Contacts->Append();
            module->Contacts->SetAsWideString("FileAs", name);
            module->Contacts->Post();
            // The engine assigns the id and SQLite is given the same one, so ContactId means the
            // same contact in both databases. It can be read only after Post.
            contacts.push_back(int(module->Contacts->GetLastAutoIncValue("id")));
            sqlite3_bind_int(contact, 1, contacts.back());
            bench::BindText(contact, 2, name);
            bench::StepAndReset(contact);
        }
        anchor->Exec("COMMIT");
        module->CommitTransaction();
        sqlite3_finalize(contact);
        // FinanceType is a literal NULL, so from TransactionRef on the parameter numbers run one
        // behind the column positions.
        sqlite3_stmt* insert = anchor->Prepare(
            "INSERT INTO FinanceTrans (FolderId, FinanceType, TransactionRef, TransDate, NetAmount, TaxAmount, "
            "GrossAmount, ContactId, Description, Quantity, Importance) VALUES (?1, NULL, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
            "?9, ?10)");
        TVelmDBTable& table = *module->FinanceTrans;
        bench::FillBothSides(*module, *anchor, Count, [&](int n) {
            const QString ref = QStringLiteral("R%1").arg(n, 6, 10, QLatin1Char('0'));
            const QString description = QStringLiteral("Item %1").arg(n % 1000);
            // Whole days from 45000 to 45729 in scattered order, so sorting by date has real work
            // to do; n = 1 gives 7919 % 730 = 619, hence 45619.
            const double date = 45000 + (n * 7919) % 730;
            // Amounts run from -75.00 to 424.75 in quarters, and about 15 in 100 are negative, so
            // both signs reach the list. For n = 12 this is (372 - 300) / 4 = 18, with tax 3.6 and
            // gross 21.6.
            const double net = double((n * 31) % 2000 - 300) / 4;
            const double tax = net / 5;
            // Every eleventh transaction gets contact 0, which exercises rows without a contact
            // and the group they form.
            const int contactId = n % 11 ? contacts[size_t(n % kContacts)] : 0;
            const double quantity = n % 5;
            const int importance = n % 101;
            table.Append();
            table.SetAsInteger("FolderId", ledger);
            table.SetAsWideString("TransactionRef", ref);
            table.SetAsDateTime("TransDate", date);
            table.SetAsFloat("NetAmount", net);
            table.SetAsFloat("TaxAmount", tax);
            table.SetAsFloat("GrossAmount", net + tax);
            table.SetAsInteger("ContactId", contactId);
            table.SetAsWideString("Description", description);
            table.SetAsFloat("Quantity", quantity);
            table.SetAsInteger("Importance", importance);
            table.Post();
            sqlite3_bind_int(insert, 1, ledger);
            bench::BindText(insert, 2, ref);
            sqlite3_bind_double(insert, 3, date);
            sqlite3_bind_double(insert, 4, net);
            sqlite3_bind_double(insert, 5, tax);
            sqlite3_bind_double(insert, 6, net + tax);
            sqlite3_bind_int(insert, 7, contactId);
            bench::BindText(insert, 8, description);
            sqlite3_bind_double(insert, 9, quantity);
            sqlite3_bind_int(insert, 10, importance);
            bench::StepAndReset(insert);
        });
        sqlite3_finalize(insert);
        ok = true;
    }
};

QString columnText(sqlite3_stmt* Select, int Column)
{
    // SQLite returns a null pointer for NULL, which becomes an empty string. The text belongs to
    // the statement and lasts only until the next step or reset, so fromUtf8 copies it.
    const unsigned char* value = sqlite3_column_text(Select, Column);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

// Even an empty text comes out as one blank, so cells built from it are not empty strings.
QString shown(const QString& Text) { return Text + QLatin1Char(' '); }

// The 29 texts of a row, as the finance list shows them, its running sums
// carried along.
QList<QStandardItem*> anchorRow(sqlite3_stmt* Select, long double Balances[3], bool Grouped)
{
    // Columns: 0 id, 1 TransactionRef, 2 TransDate, 3 NetAmount, 4 TaxAmount,
    // 5 GrossAmount, 6 Description, 7 Quantity, 8 Importance, 9 FileAs.
    const long double net = sqlite3_column_double(Select, 3), tax = sqlite3_column_double(Select, 4),
                      gross = sqlite3_column_double(Select, 5), quantity = sqlite3_column_double(Select, 7);
    // The balances belong to the caller and grow with each row, so rows must arrive in date order.
    // In the grouped load they still run over the whole ledger, not within a group.
    Balances[0] += net;
    Balances[1] += tax;
    Balances[2] += gross;
    const QString nothing = shown(QString());
    const QString zero = shown(MoneyText(0));
    QList<QStandardItem*> row;
    // The position in the list is the column number. The contact's name stands at 3, the column
    // loadLedger groups by, and is left out of grouped rows because their parent shows it.
    row << new QStandardItem(nothing) << new QStandardItem(shown(columnText(Select, 1))) << new QStandardItem(nothing)
        << new QStandardItem(Grouped ? QString() : shown(columnText(Select, 9)))
        << new QStandardItem(shown(columnText(Select, 6)))
        << new QStandardItem(shown(DateTimeToDisplayText(sqlite3_column_double(Select, 2))))
        << new QStandardItem(shown(GeneralNumberText(quantity))) << new QStandardItem(shown(MoneyText(net)))
        << new QStandardItem(shown(MoneyText(tax))) << new QStandardItem(shown(MoneyText(gross)))
        << new QStandardItem(shown(QString::number(sqlite3_column_int(Select, 8)) + QLatin1Char('%')));
    for (int n = 0; n < 3; ++n)
        row << new QStandardItem(nothing);
    for (int n = 0; n < 3; ++n)
        row << new QStandardItem(zero);
    for (int n = 0; n < 4; ++n)
        row << new QStandardItem(nothing);
    // The unit price is net / quantity, with 0 for a zero quantity: n = 12 gives 18 / 2 = 9. Of
    // the next two cells, one is filled for a positive gross and the other for a negative one; a
    // gross of 0 leaves both empty.
    row << new QStandardItem(shown(MoneyText(Balances[0]))) << new QStandardItem(shown(MoneyText(Balances[1])))
        << new QStandardItem(shown(MoneyText(Balances[2])))
        << new QStandardItem(shown(MoneyText(quantity != 0 ? net / quantity : 0)))
        << new QStandardItem(gross > 0 ? shown(MoneyText(gross)) : QString())
        << new QStandardItem(gross < 0 ? shown(MoneyText(gross)) : QString())
        << new QStandardItem(shown(MoneyText(Balances[2]))) << new QStandardItem(nothing);
    return row;
}

// Every text the list shows, read once (what showing each row asks).
qsizetype readShownTexts(TFinanceListModel& Model)
{
    // Adding up the lengths gives every CellText call a result that is used, so the caller can
    // keep the work from being optimized away.
    qsizetype length = 0;
    for (TFinanceListNode* node : Model.NodesInOrder())
        for (int column = 0; column < kFinanceColumnCount; ++column)
            length += Model.CellText(*node, column).size();
    return length;
}

// The LEFT JOIN keeps transactions whose contact does not exist. IFNULL gives them the same key as
// in the GROUP BY query, so loadLedger finds their parent.
const char* const kAnchorSelect =
    "SELECT f.id, f.TransactionRef, f.TransDate, f.NetAmount, f.TaxAmount, f.GrossAmount, f.Description, "
    "f.Quantity, f.Importance, IFNULL(c.FileAs, '') FROM FinanceTrans f LEFT JOIN Contacts c ON c.id = f.ContactId "
    "WHERE (f.FolderId = ?1) AND (f.FinanceType = 0 OR f.FinanceType IS NULL) ORDER BY f.TransDate";

void loadLedger(benchmark::State& state, bool Grouped)
{
    const int count = bench::Sized(100000, 500);
    TLedgerFixture fixture(count);
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    TFinanceForm window;
    // The module gets a pointer to a local window, so the entry is set back to null before this
    // function returns.
    module->SectionWindows[12] = &window;
    window.SetGroupColumn(Grouped ? 3 : -1);
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.ledger, data);
    sqlite3_stmt* select = fixture.anchor->Prepare(kAnchorSelect);
    sqlite3_stmt* groups = fixture.anchor->Prepare(
        "SELECT IFNULL(c.FileAs, '') AS k, SUM(f.GrossAmount), SUM(f.TaxAmount), SUM(f.NetAmount), SUM(f.Quantity), "
        "COUNT(*) FROM FinanceTrans f LEFT JOIN Contacts c ON c.id = f.ContactId WHERE (f.FolderId = ?1) AND "
        "(f.FinanceType = 0 OR f.FinanceType IS NULL) GROUP BY k ORDER BY k");
    QStandardItemModel model;
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        // Reading the texts is part of the measured work, just as the yardstick
                        // formats every text while it fills its model.
                        window.LoadTransactionList(&data);
                        benchmark::DoNotOptimize(readShownTexts(*window.Model()));
                        if (window.Model()->RowsLoaded() != count)
                            state.SkipWithError("the list did not show every transaction");
                    },
                .yardstick =
                    [&] {
                        // Clearing deletes the items of the previous pass. The parents hash owns
                        // nothing and is created anew after that, so it cannot hold pointers to
                        // deleted items.
                        model.clear();
                        QHash<QString, QStandardItem*> parents;
                        // The group rows must exist before the transactions are read, since each
                        // transaction looks up its parent by name.
                        if (Grouped) {
                            sqlite3_bind_int(groups, 1, fixture.ledger);
                            while (sqlite3_step(groups) == SQLITE_ROW) {
                                const QString key = columnText(groups, 0);
                                QList<QStandardItem*> row{new QStandardItem(), new QStandardItem(),
                                                          new QStandardItem(), new QStandardItem(shown(key))};
                                // The sums are read from the last column to the first, because the
                                // query yields gross, tax, net and quantity while the row shows
                                // quantity, net, tax and gross in columns 6 to 9.
                                row << new QStandardItem() << new QStandardItem()
                                    << new QStandardItem(shown(GeneralNumberText(sqlite3_column_double(groups, 4))))
                                    << new QStandardItem(shown(MoneyText(sqlite3_column_double(groups, 3))))
                                    << new QStandardItem(shown(MoneyText(sqlite3_column_double(groups, 2))))
                                    << new QStandardItem(shown(MoneyText(sqlite3_column_double(groups, 1))));
                                parents.insert(key, row[0]);
                                model.appendRow(row);
                            }
                            sqlite3_reset(groups);
                        }
                        long double balances[3] = {0, 0, 0};
                        int rows = 0;
                        sqlite3_bind_int(select, 1, fixture.ledger);
                        while (sqlite3_step(select) == SQLITE_ROW) {
                            QList<QStandardItem*> row = anchorRow(select, balances, Grouped);
                            row[1]->setData(sqlite3_column_int(select, 0), Qt::UserRole + 64);
                            // The lookup yields null for an unknown key and the ungrouped load
                            // skips it; in both cases the row goes to the top level.
                            if (QStandardItem* parent = Grouped ? parents.value(columnText(select, 9)) : nullptr)
                                parent->appendRow(row);
                            else
                                model.appendRow(row);
                            ++rows;
                        }
                        sqlite3_reset(select);
                        if (rows != count)
                            state.SkipWithError("SQLite did not find every transaction");
                    }});
    state.counters["transactions"] = count;
    // Both statements belong to the fixture's connection and have to be finalized before the
    // fixture is destroyed.
    sqlite3_finalize(select);
    sqlite3_finalize(groups);
    module->SectionWindows[12] = nullptr;
}

void BM_LoadLedgerGroupedByContact(benchmark::State& state) { loadLedger(state, true); }
// With UseManualTime the report takes times set on the state, not the loop's own; nothing here
// sets them, so that is left to bench::SideBySide.
BENCHMARK(BM_LoadLedgerGroupedByContact)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LoadLedgerUngrouped(benchmark::State& state) { loadLedger(state, false); }
BENCHMARK(BM_LoadLedgerUngrouped)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

// The vault window with a folder of 10,000 items of every type, their
// secret columns enciphered under the database's key. Loading: the list
// statement, every row read with its secrets deciphered, a card per item
// with its lines, the sort by name and the cards arranged (TPasswordsForm's
// LoadVaultList), beside the same SELECT through SQLite over plain values
// filling a QStandardItemModel with the same seven column texts. The
// counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "sections/vault/passwords/passwords_form.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv {
namespace {

// Loads a folder of vault items with enciphered columns into the passwords window and compares
// that with SQLite reading the same items as plain text. The fixture opens the vault's key with a
// password, then writes each generated item twice: enciphered through the module's table, and
// unenciphered through a prepared insert. The benchmark registers a window with the module, opens
// its lock and gives SideBySide one lambda for each side. The key has to be open before any row is
// written, and the keys are dropped only after the last load.
const int kItems = bench::Sized(10000, 200);

// The constructor returns early, leaving ok false, if the module does not open or the password
// does not yield a key. In both cases anchor is still null and folder 0, so neither may be used
// before ok is checked. Members are destroyed in reverse order, the anchor before the module.
struct TVaultFixture {
    bench::TBenchModule bench;
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    int folder = 0;
    bool ok = false;

    TVaultFixture()
    {
        // No keyring is asked: the key is made under a lock password.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zentavo-bench-bus", 1);
        if (!bench.Open())
            return;
        Tdm* module = bench.module.get();
        module->StartAdministratorSession();
        TVelmDB& db = *module->Zentv;
        // Comes before the key is opened, so that the password below decides the key in use rather
        // than one kept from earlier. The benchmark makes the same call when it ends.
        vault::ForgetVaultKeys();
        if (!vault::VaultKeysFor(db).OpenWithPassword(vault::SecretOf(QStringLiteral("bench"))))
            return;
        // A reference, not a copy: the sealing lambda reads through it for every row, so the vault
        // keys must not be forgotten while the rows are being written.
        const ruv::TSecureBuffer& key = vault::VaultKeysFor(db).Key();
        const int top = module->AddFolder(0, 1200, "", 0, 0, 24, "Vault");
        folder = module->AddFolder(top, 1201, "", 1, 0, 25, "Everything");
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        anchor->Exec("CREATE TABLE Vault (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, Name TEXT, "
                     "ItemType INTEGER, UserName TEXT, Password TEXT, Password2 TEXT, Field04 TEXT, Field05 TEXT, "
                     "Comments TEXT, CreationDate REAL, ExpiryDate REAL, flag1 INTEGER, flag5 INTEGER); "
                     "CREATE INDEX ByFolderId ON Vault (FolderId);");
        sqlite3_stmt* insert = anchor->Prepare(
            "INSERT INTO Vault (FolderId, Name, ItemType, UserName, Password, Password2, Field04, Field05, Comments, "
            "CreationDate, ExpiryDate, flag1, flag5) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 0, 0)");
        TVelmDBTable& table = *module->Vault;
        const int types[] = {0, 20, 30, 40, 50, 60, 70};
        bench::FillBothSides(*module, *anchor, kItems, [&](int n) {
            // 7919 has no factor in common with 10000 or 200, so the names are distinct and out of
            // order. With 10000 items, n = 3 gives 23757 % 10000, "Item 3757".
            const QString name = QStringLiteral("Item %1").arg((n * 7919) % kItems);
            const QString user = QStringLiteral("user%1").arg(n);
            const QString pass = QStringLiteral("pass-%1-word").arg(n);
            // Only every third item has a second password. The others still pass an empty text
            // through the enciphering call, just as a filled one would be.
            const QString pass2 = n % 3 ? QString() : QStringLiteral("second%1").arg(n);
            const QString web = QStringLiteral("https://example.org/%1").arg(n);
            const QString mail = QStringLiteral("u%1@example.org").arg(n);
            const QString comments = QStringLiteral("Comment %1").arg(n);
            // Odd items have no expiry, written as 0. For n = 302 the item is created on day 40302
            // and expires on day 46002.
            const double created = 40000 + n % 5000, expiry = n % 2 ? 46000 + n % 300 : 0;
            // Each of the six calls names the column that its result is stored in, because the
            // name is an input to the enciphering. A row with the two out of step would not be
            // sealed for its own column.
            const auto sealed = [&](const QString& Plain, const char* Column) {
                return vault::VaultEncipherWithKey(key, Plain, QString::fromLatin1(Column));
            };
            table.Append();
            table.SetAsInteger("FolderId", folder);
            table.SetAsWideString("Name", name);
            // The divisor must equal the length of types. The remainder walks through all seven in
            // turn, for instance n = 9 gives index 2, type 30.
            table.SetAsInteger("ItemType", types[n % 7]);
            table.SetWideMemo("UserName", sealed(user, "UserName"));
            table.SetWideMemo("Password", sealed(pass, "Password"));
            table.SetWideMemo("Password2", sealed(pass2, "Password2"));
            table.SetWideMemo("Field04", sealed(web, "Field04"));
            table.SetWideMemo("Field05", sealed(mail, "Field05"));
            table.SetWideMemo("Comments", sealed(comments, "Comments"));
            table.SetAsDateTime("CreationDate", created);
            table.SetAsDateTime("ExpiryDate", expiry);
            table.Post();
            // Binds in the order of the VALUES list: folder, name and type as ?1 to ?3, the six
            // texts as ?4 to ?9, and the two dates as ?10 and ?11. The texts are the plain ones,
            // so the yardstick has nothing to decipher.
            int at = 0;
            sqlite3_bind_int(insert, ++at, folder);
            bench::BindText(insert, ++at, name);
            sqlite3_bind_int(insert, ++at, types[n % 7]);
            for (const QString* text : {&user, &pass, &pass2, &web, &mail, &comments})
                bench::BindText(insert, ++at, *text);
            sqlite3_bind_double(insert, ++at, created);
            sqlite3_bind_double(insert, ++at, expiry);
            bench::StepAndReset(insert);
        });
        sqlite3_finalize(insert);
        ok = true;
    }
};

// A NULL column gives a null QString. Other text is copied at once, since SQLite may overwrite its
// buffer on the next step.
QString sqliteText(sqlite3_stmt* Select, int Column)
{
    const unsigned char* value = sqlite3_column_text(Select, Column);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

// The fixture is declared before the window, so the window is destroyed first, while the module it
// was registered with still exists.
void BM_LoadVaultFolder(benchmark::State& state)
{
    TVaultFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    // Columns: 0 id, 1 FolderId, 2 Name, 3 ItemType, 4 UserName, 5 Password,
    // 6 Password2, 7 Field04, 8 Field05, 9 Comments, 10 CreationDate, 11 ExpiryDate.
    sqlite3_stmt* select = fixture.anchor->Prepare("SELECT * FROM Vault WHERE (FolderId=?1) ORDER BY Name");
    TPasswordsForm window;
    // The slot holds a plain pointer to a local object and is cleared before the function returns.
    module->SectionWindows[11] = &window;
    // No lock password: the first showing opens the vault.
    window.Lock().FirstShow(false);
    // The folder's data is read once here and shared by all passes, so LoadVaultList is timed
    // without this lookup.
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.folder, data);
    QStandardItemModel model;
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadVaultList(&data);
                        if (window.Model()->Count() != kItems)
                            state.SkipWithError("the list did not show every item");
                    },
                .yardstick =
                    [&] {
                        // Each pass starts from an empty model; otherwise the rows of two passes
                        // would add up to twice kItems and fail the check.
                        model.clear();
                        sqlite3_bind_int(select, 1, fixture.folder);
                        while (sqlite3_step(select) == SQLITE_ROW) {
                            QList<QStandardItem*> row;
                            // Seven columns in list order, with the expiry (11) ahead of the
                            // creation date (10). The second password, both fields and the
                            // comments are selected but not put into the model. The items pass to
                            // the model with appendRow.
                            row << new QStandardItem(QString()) << new QStandardItem(sqliteText(select, 2))
                                << new QStandardItem(VaultItemTypeListText(sqlite3_column_int(select, 3)))
                                << new QStandardItem(sqliteText(select, 4)) << new QStandardItem(sqliteText(select, 5))
                                << new QStandardItem(DateTimeToLongText(sqlite3_column_double(select, 11)))
                                << new QStandardItem(DateTimeToLongText(sqlite3_column_double(select, 10)));
                            row[1]->setData(sqlite3_column_int(select, 0), kItemIdRole);
                            model.appendRow(row);
                        }
                        // Ends the finished query so that the folder id can be bound again on the
                        // next pass.
                        sqlite3_reset(select);
                        if (model.rowCount() != kItems)
                            state.SkipWithError("SQLite did not find every item");
                    }});
    state.counters["items"] = kItems;
    // The statement goes before the fixture closes the anchor, the window leaves the module before
    // it is destroyed, and the keys are forgotten last, when no further load can need them.
    sqlite3_finalize(select);
    module->SectionWindows[11] = nullptr;
    vault::ForgetVaultKeys();
}
BENCHMARK(BM_LoadVaultFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

// The resources window with one folder of 100,000 resources, loaded into
// the list (list view, so no cards): the list statement, every row read
// into its entry with its type and flag looked up, and the sort by name
// (TResourcesForm's LoadResourceList), beside the same SELECT through
// SQLite filling a QStandardItemModel with the same eighteen column texts.
// The counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/resources_form.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace ruv {
namespace {

// The columns both sides read, in the anchor's table order after id.
const char* const kTextColumns[] = {"Caption", "URL", "Email", "ShortDesc", "SerialNum", "Otherref1", "ContactName"};
// Paired by index with dates[] in Fill, and in the order of ?9 to ?12 of the anchor's INSERT. A
// change of order has to be made in all three places, and in the columns anchorRow reads.
const char* const kDateColumns[] = {"StartDate", "LastVisit", "LastCheck", "ExpiryDate"};

// The two sides of the comparison: Count resources in one folder of the
// module's database and in SQLite's table of the same columns.
struct TResourcesFixture {
    // Declared first, so it is destroyed last, after the anchor.
    bench::TBenchModule bench;
    // Null until Fill has opened the module, so it may be used only after Fill returned true.
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    int folder = 0;

    // False (the benchmark skipped) when the template does not open.
    bool Fill(benchmark::State& State, int Count)
    {
        Tdm* module = bench.OpenOrSkip(State);
        if (!module)
            return false;
        // Without a top folder the window makes "Resources" with "General".
        EnsureSectionFolders(TResourcesForm::ResourcesInstance(),
                             {QString::fromLatin1(kResourceTopFolderName), kResourceTopFolderImage, kResourceFolderImage});
        // Read after EnsureSectionFolders, which may have just made the folder. Fill returns false
        // if the id is not positive.
        folder = module->DatabaseState.LastResourceFolderId;
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        // The index serves the WHERE on FolderId of the timed SELECT. The order of the columns
        // matters as well: that SELECT uses *, and anchorRow reads its columns by position.
        anchor->Exec("CREATE TABLE Resources (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, Caption TEXT, "
                     "URL TEXT, Email TEXT, ShortDesc TEXT, SerialNum TEXT, Otherref1 TEXT, ContactName TEXT, "
                     "StartDate REAL, LastVisit REAL, LastCheck REAL, ExpiryDate REAL, flag1 INTEGER, flag2 INTEGER, "
                     "Status INTEGER, InStock REAL, Customvalue1 REAL, GenericType INTEGER, GenericCategory INTEGER); "
                     "CREATE INDEX ByFolderId ON Resources (FolderId);");
        // flag1, GenericType and GenericCategory are written as literal zeros and take no
        // parameter. From flag2 on, the parameter number is therefore one below the column's
        // index: flag2 is column 14 but ?13.
        sqlite3_stmt* insert = anchor->Prepare(
            "INSERT INTO Resources (FolderId, Caption, URL, Email, ShortDesc, SerialNum, Otherref1, ContactName, "
            "StartDate, LastVisit, LastCheck, ExpiryDate, flag1, flag2, Status, InStock, Customvalue1, GenericType, "
            "GenericCategory) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13, ?14, ?15, ?16, 0, 0)");
        TVelmDBTable& table = *module->Resources;
        const int into = folder;
        bench::FillBothSides(*module, *anchor, Count, [&](int n) {
            // The captions are a shuffled order of 0 to Count - 1, so the sort by name has work to
            // do: rows 1, 2 and 13 get 7919, 15838 and 2947 at 100,000 resources. No caption
            // repeats as long as Count shares no factor with 7919, and the product stays within an
            // int up to about 271,000 rows.
            const QString texts[] = {QStringLiteral("Resource %1").arg((n * 7919) % Count),
                                     QStringLiteral("http://example.org/r%1").arg(n),
                                     QStringLiteral("r%1@example.org").arg(n),
                                     QStringLiteral("Description %1").arg(n % 500),
                                     QStringLiteral("REF-%1").arg(n),
                                     QStringLiteral("Room %1").arg(n % 40),
                                     QStringLiteral("Contact %1").arg(n % 300)};
            // Start, last visit, last check and expiry, with zeros mixed in: LastVisit is 0 in
            // every third row, and ExpiryDate is set only in every fifth. Row 7 gets 45007, 45807,
            // 45700 and 0; row 15 gets 45015, 0, 45700 and 46115.
            const double dates[] = {45000.0 + n % 700, n % 3 ? 45800.0 + n % 50 : 0, 45700, n % 5 ? 0 : 46100.0 + n % 40};
            const int rating = n % 101, status = n % 4;
            const double stock = n % 250, price = 1.25 * (n % 9);
            table.Append();
            table.SetAsInteger("FolderId", into);
            for (int c = 0; c < 7; ++c)
                table.SetAsWideString(kTextColumns[c], texts[c]);
            for (int c = 0; c < 4; ++c)
                table.SetAsDateTime(kDateColumns[c], dates[c]);
            // The three types take turns, so the type lookup of the load does not meet the same
            // one in each row.
            table.SetAsInteger("ItemType", n % 3 == 0 ? kResourcePerson : n % 3 == 1 ? kResourceProduct : kResourceService);
            table.SetAsInteger("flag2", rating);
            table.SetAsInteger("Status", status);
            table.SetAsFloat("InStock", stock);
            table.SetAsFloat("Customvalue1", price);
            table.Post();
            // Raised before each bind because SQLite numbers parameters from 1. The folder takes
            // ?1, the texts ?2 to ?8, the dates ?9 to ?12 and the four numbers ?13 to ?16, so the
            // binds have to keep the INSERT's order.
            int at = 0;
            sqlite3_bind_int(insert, ++at, into);
            for (const QString& text : texts)
                bench::BindText(insert, ++at, text);
            for (double date : dates)
                sqlite3_bind_double(insert, ++at, date);
            sqlite3_bind_int(insert, ++at, rating);
            sqlite3_bind_int(insert, ++at, status);
            sqlite3_bind_double(insert, ++at, stock);
            sqlite3_bind_double(insert, ++at, price);
            bench::StepAndReset(insert);
        });
        sqlite3_finalize(insert);
        return folder > 0;
    }
};

QString anchorText(sqlite3_stmt* Select, int Column)
{
    // Null for an SQL NULL, which becomes an empty text. The bytes are copied, as the next step
    // makes the pointer invalid.
    const unsigned char* value = sqlite3_column_text(Select, Column);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

// The eighteen texts of the anchor's current row, as the list shows them.
// Columns: 0 id, 1 FolderId, 2..8 the texts, 9..12 the dates, 13 flag1,
// 14 flag2, 15 Status, 16 InStock, 17 Customvalue1, 18 GenericType, 19
// GenericCategory.
QList<QStandardItem*> anchorRow(sqlite3_stmt* Select, TDateTime Today)
{
    const int rating = sqlite3_column_int(Select, 14);
    const double stock = sqlite3_column_double(Select, 16);
    // The position in this array is the list's column, and the empty texts hold the places of
    // columns left blank here. Too many entries would not compile, but too few would only leave
    // empty texts at the end. Row 7 has stock 7 and price 8.75, so its stock value reads 61.25.
    const QString texts[kResourceColumnCount] = {
        QString(),
        anchorText(Select, 2),
        anchorText(Select, 3),
        anchorText(Select, 4),
        ItemDateText(sqlite3_column_double(Select, 9)),
        ItemDateText(sqlite3_column_double(Select, 10)),
        ItemDateText(sqlite3_column_double(Select, 11)),
        ItemExpiryText(sqlite3_column_double(Select, 12), Today),
        rating >= 0 ? QStringLiteral("%1%").arg(rating) : QString(),
        anchorText(Select, 5),
        anchorText(Select, 6),
        anchorText(Select, 7),
        anchorText(Select, 8),
        QString::number(int(stock)),
        QString::number(stock * sqlite3_column_double(Select, 17), 'g', 15),
        QString(),
        QString(),
        ResourceStatusListText(sqlite3_column_int(Select, 15)),
    };
    QList<QStandardItem*> row;
    // The items belong to nobody until appendRow hands them to the model, so the caller has to
    // append the row it gets.
    for (const QString& text : texts)
        row << new QStandardItem(text);
    // The id goes on the caption's item, column 1.
    row[1]->setData(sqlite3_column_int(Select, 0), kItemIdRole);
    return row;
}

void BM_LoadResourceFolder(benchmark::State& state)
{
    const int count = bench::Sized(100000, 500);
    TResourcesFixture fixture;
    if (!fixture.Fill(state, count))
        return;
    Tdm* module = fixture.bench.module.get();
    // SQLite sorts here as part of the statement, comparing bytes, so "Resource 10" comes before
    // "Resource 2".
    sqlite3_stmt* select = fixture.anchor->Prepare("SELECT * FROM Resources WHERE (FolderId=?1) ORDER BY Caption");
    TResourcesForm window;
    // The module keeps only a pointer to this local window. It is cleared at the end because the
    // fixture, and the module with it, outlives the window and would otherwise hold a dangling
    // pointer.
    module->SectionWindows[kResourcesSection] = &window;
    window.ShowCardView(false);
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.folder, data);
    QStandardItemModel model;
    // Taken once, so the expiry texts of all rows are worked out against the same day.
    const TDateTime today = Today();
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadResourceList(&data);
                        if (window.Model()->Count() != count)
                            state.SkipWithError("the list did not show every resource");
                    },
                .yardstick =
                    [&] {
                        // The model is kept between passes, so removing the rows of the pass
                        // before is part of the yardstick's work.
                        model.clear();
                        sqlite3_bind_int(select, 1, fixture.folder);
                        while (sqlite3_step(select) == SQLITE_ROW)
                            model.appendRow(anchorRow(select, today));
                        // Without the reset, the bind at the start of the next pass would fail, as
                        // SQLite refuses to bind to a statement that is still being stepped.
                        sqlite3_reset(select);
                        if (model.rowCount() != count)
                            state.SkipWithError("SQLite did not find every resource");
                    }});
    state.counters["resources"] = count;
    sqlite3_finalize(select);
    module->SectionWindows[kResourcesSection] = nullptr;
}
BENCHMARK(BM_LoadResourceFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

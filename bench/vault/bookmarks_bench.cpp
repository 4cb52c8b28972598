// The bookmarks window with one folder of 100,000 bookmarks. Loading into
// the list (list view, so no cards): the list statement, every row read
// into its entry and the sort by title (TBookmarksForm's LoadBookmarkList),
// beside the same SELECT through SQLite filling a QStandardItemModel with
// the same eleven column texts. Then a folder of 10,000 bookmarks loaded in
// card view (a card per bookmark with its lines, arranged once) beside the
// same load in list view. The counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/bookmarks_form.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace ruv {
namespace {

// Loads one folder of generated bookmarks into the bookmarks window and compares the time with a
// second way of loading the same rows. The fixture writes each row twice, through the module's
// table and through a prepared SQLite insert, and sets ok as its last step, so a benchmark has to
// check ok before it uses the folder or the anchor. Each benchmark then passes two lambdas to
// SideBySide, and each lambda checks its own row count. The window is registered with the module
// by raw pointer and has to be withdrawn before it goes out of scope.
struct TBookmarksFixture {
    bench::TBenchModule bench;
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    int folder = 0;
    bool ok = false;

    explicit TBookmarksFixture(int Count)
    {
        if (!bench.Open())
            return;
        Tdm* module = bench.module.get();
        module->StartAdministratorSession();
        const int top = module->AddFolder(0, TFolderType(kBookmarkTopFolderType), "", 0, 0, kBookmarkTopFolderImage,
                                          QString::fromLatin1(kBookmarkTopFolderName));
        // The id returned here becomes the FolderId of every row on both sides, and the benchmarks
        // later load and bind the same id.
        folder = module->AddFolder(top, TFolderType(kBookmarkFolderType), "", 1, 0, kBookmarkFolderImage, "Everything");
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        anchor->Exec("CREATE TABLE Bookmarks (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, Title TEXT, "
                     "URL TEXT, Email TEXT, SubmitDate REAL, LastVisit REAL, LastCheck REAL, ExpiryDate REAL, "
                     "flag1 INTEGER, flag2 INTEGER, flag3 INTEGER, Status INTEGER, Comments TEXT); "
                     "CREATE INDEX ByFolderId ON Bookmarks (FolderId);");
        sqlite3_stmt* insert = anchor->Prepare(
            "INSERT INTO Bookmarks (FolderId, Title, URL, Email, SubmitDate, LastVisit, LastCheck, ExpiryDate, flag1, "
            "flag2, flag3, Status, Comments) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9, ?10, ?11, ?12)");
        TVelmDBTable& table = *module->Bookmarks;
        const int statuses[] = {0, 200, 404, -1};
        bench::FillBothSides(*module, *anchor, Count, [&](int n) {
            // 7919 is prime and shares no factor with either Count, so Count consecutive values of
            // n give distinct titles in scattered order, which leaves the sort real work. With
            // Count 100000, n = 13 gives 102947 % 100000, "Site 2947". The int product would
            // overflow for n above 271181.
            const QString title = QStringLiteral("Site %1").arg((n * 7919) % Count);
            const QString url = QStringLiteral("http://example.org/page%1").arg(n);
            const QString mail = QStringLiteral("web%1@example.org").arg(n);
            const QString comments = QStringLiteral("Comment %1").arg(n);
            // A date of 0 stands for "none": every third row has no last visit, and only every
            // fifth has an expiry. For n = 15 this gives submitted 45015, visited 0 and expiry
            // 46115.
            const double submitted = 45000 + n % 700, visited = n % 3 ? 45800 + n % 50 : 0, checked = 45700;
            const double expiry = n % 5 ? 0 : 46100 + n % 40;
            // The rating runs from -1 to 100: n = 0 gives -1, n = 1 gives 0 and n = 101 gives 100.
            // The yardstick shows -1 as an empty text, so both of its branches are used.
            const int rating = n % 102 - 1, visits = n % 97, status = statuses[n % 4];
            table.Append();
            table.SetAsInteger("FolderId", folder);
            table.SetAsWideString("Title", title);
            table.SetAsWideString("URL", url);
            table.SetAsWideString("Email", mail);
            table.SetAsDateTime("SubmitDate", submitted);
            table.SetAsDateTime("LastVisit", visited);
            table.SetAsDateTime("LastCheck", checked);
            table.SetAsDateTime("ExpiryDate", expiry);
            table.SetAsInteger("flag2", rating);
            table.SetAsInteger("flag3", visits);
            table.SetAsInteger("Status", status);
            table.SetWideMemo("Comments", comments);
            table.Post();
            // SQLite numbers parameters from 1, hence the increment before each use. The order
            // must follow the VALUES list: folder, three texts, four dates, then rating, visits
            // and status as ?9 to ?11, and the comments as ?12. flag1 is the literal 0 there and
            // takes no parameter.
            int at = 0;
            sqlite3_bind_int(insert, ++at, folder);
            for (const QString* text : {&title, &url, &mail})
                bench::BindText(insert, ++at, *text);
            for (double date : {submitted, visited, checked, expiry})
                sqlite3_bind_double(insert, ++at, date);
            for (int number : {rating, visits, status})
                sqlite3_bind_int(insert, ++at, number);
            bench::BindText(insert, ++at, comments);
            bench::StepAndReset(insert);
        });
        // The statement has to be finalized while the anchor's connection is still open, since
        // SQLite will not fully close a connection that has live statements.
        sqlite3_finalize(insert);
        ok = true;
    }
};

// SQLite returns a null pointer for a NULL column, which becomes a null QString. Otherwise the
// text is copied by fromUtf8, because SQLite's pointer is good only until the next step, reset or
// finalize.
QString anchorText(sqlite3_stmt* Select, int Column)
{
    const unsigned char* value = sqlite3_column_text(Select, Column);
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

// Values up to and including 1 count as no date, so the 0 stored for a missing visit gives an
// empty cell rather than a formatted day zero.
QString anchorDate(double Value) { return Value > 1 ? DateTimeToDisplayText(Value) : QString(); }

void BM_LoadBookmarkFolder(benchmark::State& state)
{
    const int count = bench::Sized(100000, 500);
    TBookmarksFixture fixture(count);
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    // Columns: 0 id, 1 FolderId, 2 Title, 3 URL, 4 Email, 5 SubmitDate, 6
    // LastVisit, 7 LastCheck, 8 ExpiryDate, 9 flag1, 10 flag2, 11 flag3,
    // 12 Status, 13 Comments.
    sqlite3_stmt* select = fixture.anchor->Prepare("SELECT * FROM Bookmarks WHERE (FolderId=?1) ORDER BY Title");
    TBookmarksForm window;
    // The module keeps only the address of this local window. The slot is set back to nullptr at
    // the end of the benchmark, while the window still exists, so that the module is not left with
    // a dangling pointer.
    module->SectionWindows[10] = &window;
    window.ShowCardView(false);
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.folder, data);
    QStandardItemModel model;
    // Taken once, outside the lambdas, so every row's expiry is judged against the same day and
    // the row loop does not ask for the date again.
    const TDateTime today = Today();
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadBookmarkList(&data);
                        if (window.Model()->Count() != count)
                            state.SkipWithError("the list did not show every bookmark");
                    },
                .yardstick =
                    [&] {
                        // Without this the second pass would append to the first pass's rows,
                        // giving 200000 instead of 100000, and the count check below would fail.
                        model.clear();
                        sqlite3_bind_int(select, 1, fixture.folder);
                        while (sqlite3_step(select) == SQLITE_ROW) {
                            const int rating = sqlite3_column_int(select, 10);
                            QList<QStandardItem*> row;
                            // The order is that of the list's columns, not of the table: status
                            // (12) comes before visits (11), and the comments (13) are left out. A
                            // rating of 7 becomes "7%", 0 becomes "0%" and -1 an empty text. The
                            // raw pointers are not leaked, because appendRow hands the items to
                            // the model.
                            row << new QStandardItem(QString()) << new QStandardItem(anchorText(select, 2))
                                << new QStandardItem(anchorText(select, 3)) << new QStandardItem(anchorText(select, 4))
                                << new QStandardItem(anchorDate(sqlite3_column_double(select, 5)))
                                << new QStandardItem(anchorDate(sqlite3_column_double(select, 6)))
                                << new QStandardItem(anchorDate(sqlite3_column_double(select, 7)))
                                << new QStandardItem(BookmarkExpiryText(sqlite3_column_double(select, 8), today))
                                << new QStandardItem(rating >= 0 ? QStringLiteral("%1%").arg(rating) : QString())
                                << new QStandardItem(BookmarkStatusText(sqlite3_column_int(select, 12)))
                                << new QStandardItem(QString::number(sqlite3_column_int(select, 11)));
                            // The bookmark's id goes on the title item, since the first column is
                            // only an empty text.
                            row[1]->setData(sqlite3_column_int(select, 0), kItemIdRole);
                            model.appendRow(row);
                        }
                        // A statement that has been stepped must be reset before it can be bound
                        // again, which the next pass does first.
                        sqlite3_reset(select);
                        if (model.rowCount() != count)
                            state.SkipWithError("SQLite did not find every bookmark");
                    }});
    state.counters["bookmarks"] = count;
    sqlite3_finalize(select);
    module->SectionWindows[10] = nullptr;
}
// With manual time the library reports what is passed to SetIterationTime instead of its own
// clock. No code in these benchmarks calls it, so the timing is left to SideBySide.
BENCHMARK(BM_LoadBookmarkFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Both sides here are the same window and the same call, LoadBookmarkList; only the view differs.
// The ratio thus shows what the cards add to a load, and SQLite takes no part beyond the fixture's
// filling. The two "before" hooks switch the view, so the switch stays out of the lambdas being
// compared.
void BM_FillBookmarkCards(benchmark::State& state)
{
    const int count = bench::Sized(10000, 200);
    TBookmarksFixture fixture(count);
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    TBookmarksForm window;
    module->SectionWindows[10] = &window;
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.folder, data);
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      window.LoadBookmarkList(&data);
                                      // The grid must hold exactly one cell per bookmark; fewer
                                      // would mean that a cheaper, partial load had been timed.
                                      if (int(window.Grid->Cells.size()) != count)
                                          state.SkipWithError("the grid did not show every card");
                                  },
                              .yardstick =
                                  [&] {
                                      window.LoadBookmarkList(&data);
                                      if (window.Model()->Count() != count)
                                          state.SkipWithError("the list did not show every bookmark");
                                  },
                              .beforeMeasured = [&] { window.ShowCardView(true); },
                              .beforeYardstick = [&] { window.ShowCardView(false); }});
    state.counters["cards"] = count;
    module->SectionWindows[10] = nullptr;
}
BENCHMARK(BM_FillBookmarkCards)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

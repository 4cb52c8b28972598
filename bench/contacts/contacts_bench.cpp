// The contacts window with a folder of 10,000 contacts (100,000 with
// ZT_BENCH_FULL=1, see bench/quick.h). Loading: the list
// statement, every row read into an entry with its dates, a business card
// per entry (no pictures), the sort by File As and the cards arranged,
// beside the same SELECT through SQLite filling a QStandardItemModel with
// the 43 column texts of every row. Opening the top folder: the list's
// first page (200 entries and their cards, read through the File As index)
// beside SQLite's first 200 rows in File As order through its own index of
// that column, into the item model. Sorting: the loaded entries sorted again
// by File As (the direction flipped each time) beside QSortFilterProxyModel
// sorting that item model by its File As column. Searching: the quick
// search's "Any Column" for a term only the last entry holds (in a hidden
// column) beside QSortFilterProxyModel filtering all 43 columns of an item
// model holding the same texts. The counter "ratio" is ours / the anchor's.
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/date_texts.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contacts_form.h"

#include <QAction>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

namespace ruv {
namespace {

// Besides the number of rows, this is the modulus of the generated names and the count the load
// benchmark checks. The names stay distinct only while it shares no factor with 7919.
const int kContacts = bench::Sized(100000, 10000, 500);

// The Contacts columns behind the list's text columns 1 .. 42 (empty for
// the date columns, whose texts come from Birthday and Anniversary).
const std::array<const char*, kContactColumnCount> kColumnNames = {
    "",           "FileAs",     "CompanyName", "PrimaryTelephoneNumber", "PrimaryURL", "PrimaryEmailAddress",
    "FullName",   "Title",      "FirstName",   "Initials",               "LastName",   "MiddleName",
    "Suffix",     "ComputerNetworkName",       "Department",             "OfficeLocation", "Profession",
    "NickName",   "Spouse",     "ManagerName", "AssistantName",          "",           "",
    "",           "",           "",            "",                       "",           "BusinessAddressStreet",
    "BusinessAddressCity", "BusinessAddressState", "BusinessAddressPostalCode", "BusinessAddressCountry",
    "HomeAddressStreet", "HomeAddressCity", "HomeAddressState", "HomeAddressPostalCode", "HomeAddressCountry",
    "OtherAddressStreet", "OtherAddressCity", "OtherAddressState", "OtherAddressPostalCode", "OtherAddressCountry"};

// One set of contacts stored twice, in the module's database and in the SQLite anchor. Each
// benchmark builds its own before its timed passes and must test ok first: when the database does
// not open, the constructor returns early and anchor is still null.
struct TContactsFixture {
    bench::TBenchModule bench;
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    int folder = 0;
    // Set as the constructor's very last step, so true means that both databases are filled.
    bool ok = false;

    TContactsFixture()
    {
        if (!bench.Open())
            return;
        Tdm* module = bench.module.get();
        module->StartAdministratorSession();
        const int top = module->AddFolder(0, 600, "", 0, 0, 11, "Contacts");
        // Every contact goes into this subfolder, none directly into the top one. The load, sort
        // and search benchmarks open it by its id, while the first-page benchmark looks up a
        // folder of type 600.
        folder = module->AddFolder(top, 601, "", 0, 0, 12, "Everyone");
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        // id is declared first, so it is column 0 of a SELECT *; appendSQLiteRow reads it by that
        // position.
        std::string create = "CREATE TABLE Contacts (id INTEGER PRIMARY KEY AUTOINCREMENT, Folder INTEGER, "
                             "Birthday REAL, Anniversary REAL, flag1 INTEGER, flag5 INTEGER, JobTitle TEXT";
        // Adds one TEXT column for each list column with a name of its own. The empty names, list
        // columns 0 and 21 to 27, are passed over.
        for (const char* name : kColumnNames)
            if (*name)
                create += std::string(", ") + name + " TEXT";
        // ByFileAs is NOCASE, so it can supply the order only to a query that sorts with that
        // collation, as the first-page SELECT does. The folder SELECT orders by plain FileAs and
        // has to sort its rows.
        anchor->Exec(create + "); CREATE INDEX ByFolder ON Contacts (Folder); "
                              "CREATE INDEX ByFileAs ON Contacts (FileAs COLLATE NOCASE);");
        // ?2 stands twice, so one bound name fills both FileAs and FullName, as :FileAs does in
        // the module's statement below. A column changed in one statement has to change in the
        // other, or the two sides hold different data.
        sqlite3_stmt* insert = anchor->Prepare(
            "INSERT INTO Contacts (Folder, FileAs, FullName, CompanyName, JobTitle, PrimaryTelephoneNumber, "
            "PrimaryEmailAddress, PrimaryURL, BusinessAddressStreet, BusinessAddressCity, Birthday, Anniversary, flag1, "
            "flag5) VALUES (?1, ?2, ?2, ?3, 'Engineer', ?4, ?5, ?6, ?7, 'Port Velm', ?8, ?9, 0, 536870911)");
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(
            "INSERT INTO Contacts (Folder, FileAs, FullName, CompanyName, JobTitle, PrimaryTelephoneNumber, "
            "PrimaryEmailAddress, PrimaryURL, BusinessAddressStreet, BusinessAddressCity, Birthday, Anniversary, "
            "flag1, flag5) VALUES (:Folder, :FileAs, :FileAs, :Company, 'Engineer', :Phone, :Mail, :Url, :Street, "
            "'Port Velm', :Birthday, :Anniversary, 0, 536870911)");
        // Each call writes contact n to both sides from the same values. 7919 is prime and does
        // not divide kContacts, so the products modulo kContacts give every contact a different
        // name: with 10,000 contacts, n = 1, 2, 3 become Person 7919, 5838 and 3757.
        bench::FillBothSides(*module, *anchor, kContacts, [&](int n) {
            // Names out of order, so both sides sort.
            const std::string name = "Person " + std::to_string((n * 7919) % kContacts);
            const std::string company = "Company " + std::to_string(n % 97);
            const std::string phone = "555 " + std::to_string(n);
            const std::string mail = "p" + std::to_string(n) + "@example.org";
            const std::string url = "https://example.org/" + std::to_string(n);
            const std::string street = std::to_string(n % 400) + " Harbour Road";
            // Every third contact gets 0 instead of a birthday. The others fall between 25000 and
            // 44999: for n = 601, 601 * 37 = 22237, which leaves 2237 and gives 27237.
            const double birthday = n % 3 ? 25000 + (n * 37) % 20000 : 0;
            // Every fourth contact gets 0, the others 35000 to 43999: n = 170 gives 9010, which
            // leaves 10, so 35010.
            const double anniversary = n % 4 ? 35000 + (n * 53) % 9000 : 0;
            auto text = [](const std::string& Value) { return QString::fromStdString(Value).toStdU16String(); };
            query.ParamByName("Folder").SetAsInteger(folder);
            query.ParamByName("FileAs").SetAsWideString(text(name));
            query.ParamByName("Company").SetAsWideString(text(company));
            query.ParamByName("Phone").SetAsWideString(text(phone));
            query.ParamByName("Mail").SetAsWideString(text(mail));
            query.ParamByName("Url").SetAsWideString(text(url));
            query.ParamByName("Street").SetAsWideString(text(street));
            query.ParamByName("Birthday").SetAsDateTime(birthday);
            query.ParamByName("Anniversary").SetAsDateTime(anniversary);
            query.ExecSQL();
            sqlite3_bind_int(insert, 1, folder);
            bench::BindText(insert, 2, name);
            bench::BindText(insert, 3, company);
            bench::BindText(insert, 4, phone);
            bench::BindText(insert, 5, mail);
            bench::BindText(insert, 6, url);
            bench::BindText(insert, 7, street);
            sqlite3_bind_double(insert, 8, birthday);
            sqlite3_bind_double(insert, 9, anniversary);
            bench::StepAndReset(insert);
        });
        // SQLite wants its statements finalized before their connection is closed, so this cannot
        // be left until the anchor is destroyed.
        sqlite3_finalize(insert);
        ok = true;
    }
};

// The 43 column texts of an SQLite row, as the list shows them.
void appendSQLiteRow(QStandardItemModel& Model, sqlite3_stmt* Select, const std::array<int, kContactColumnCount>& At,
                     int BirthdayAt, int AnniversaryAt, TDateTime Today)
{
    // Only the two dates are filled in. ComputeContactDates works out from them what
    // ContactCellText needs for the date columns, so the anchor's rows pay for the same date work
    // as the list's entries.
    TContactNodeData dates;
    dates.Birthday = sqlite3_column_double(Select, BirthdayAt);
    dates.Anniversary = sqlite3_column_double(Select, AnniversaryAt);
    ComputeContactDates(dates, Today);
    QList<QStandardItem*> row;
    row.reserve(kContactColumnCount);
    for (int column = 0; column < kContactColumnCount; ++column) {
        QString text;
        // An index of 0 or more means the text comes straight from the row, and an SQL NULL, which
        // SQLite returns as a null pointer, leaves it empty. At -1 the text is made from the
        // dates, except for the flag column, which stays empty.
        if (At[size_t(column)] >= 0) {
            if (const unsigned char* value = sqlite3_column_text(Select, At[size_t(column)]))
                text = QString::fromUtf8(reinterpret_cast<const char*>(value));
        } else if (column != ccFlag) {
            text = ContactCellText(dates, column, {});
        }
        row << new QStandardItem(text);
    }
    // The contact's id, column 0 of the result, travels with the File As item. The model owns the
    // items once the row is appended.
    row[ccFileAs]->setData(sqlite3_column_int(Select, 0), kItemIdRole);
    Model.appendRow(row);
}

// Where the list's columns and the two dates stand in an SQLite result.
struct TSQLiteColumns {
    // Indexed by list column, with the SQLite result column as the value; -1 means the list column
    // has none.
    std::array<int, kContactColumnCount> At{};
    int BirthdayAt = -1, AnniversaryAt = -1;
    explicit TSQLiteColumns(sqlite3_stmt* Select)
    {
        // The braces above leave zeros, and 0 is a real result column, the id. Without this fill
        // the date columns would show ids.
        At.fill(-1);
        // Positions are looked up by name once per statement, so that the row loop needs no string
        // compares. In a SELECT * the table's order puts FileAs at 7 and CompanyName at 8, so
        // At[1] is 7 and At[2] is 8. The empty entries of kColumnNames match no column.
        for (int i = 0; i < sqlite3_column_count(Select); ++i) {
            const std::string name = sqlite3_column_name(Select, i);
            if (name == "Birthday")
                BirthdayAt = i;
            if (name == "Anniversary")
                AnniversaryAt = i;
            for (int column = 0; column < kContactColumnCount; ++column)
                if (name == kColumnNames[size_t(column)])
                    At[size_t(column)] = i;
        }
    }
};

// Filling the databases, preparing the SELECT and creating the window are done before SideBySide,
// so the passes cover only loading. Each side checks its own row count, and a short result marks
// the run as failed instead of giving a flattering time.
void BM_LoadContactFolder(benchmark::State& state)
{
    TContactsFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    sqlite3_stmt* select = fixture.anchor->Prepare("SELECT * FROM Contacts WHERE (Folder=?1) ORDER BY FileAs");
    const TSQLiteColumns columns(select);
    TContactsForm window;
    module->SectionWindows[2] = &window;
    window.actCardViewShowImage->setChecked(false);
    TNavNodeData data;
    module->LoadFolderNodeData(fixture.folder, data);
    // Read once, so that every anchor row is computed against the same day.
    const TDateTime today = Today();
    QStandardItemModel model;
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadContactList(&data);
                        if (window.ListModel()->Count() != kContacts)
                            state.SkipWithError("the list did not show every contact");
                    },
                .yardstick =
                    [&] {
                        // Rows would otherwise pile up over the passes: the second would end with
                        // twice kContacts and fail the check below. Freeing the old items is thus
                        // part of the anchor's time.
                        model.clear();
                        sqlite3_bind_int(select, 1, fixture.folder);
                        while (sqlite3_step(select) == SQLITE_ROW)
                            appendSQLiteRow(model, select, columns.At, columns.BirthdayAt, columns.AnniversaryAt, today);
                        // A statement that has been stepped must be reset before it can be bound
                        // again, and the next pass has to start from the first row.
                        sqlite3_reset(select);
                        if (model.rowCount() != kContacts)
                            state.SkipWithError("SQLite did not find every contact");
                    }});
    state.counters["contacts"] = kContacts;
    sqlite3_finalize(select);
    // The window is a local declared after the fixture, so it is destroyed first; the module must
    // not keep its address.
    module->SectionWindows[2] = nullptr;
}
// With a fixed iteration count the library calls the function once. Left to choose, it would call
// it again with growing counts and fill both databases anew each time.
BENCHMARK(BM_LoadContactFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_OpenTopFolderFirstRows(benchmark::State& state)
{
    TContactsFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    // Has to agree with the LIMIT 200 written out in the SELECT below, since both sides' row
    // counts are checked against it.
    constexpr int kFirstRows = 200;
    Tdm* module = fixture.bench.module.get();
    // The collation matches the ByFileAs index, so SQLite can walk the index and stop after 200
    // rows without sorting the table.
    sqlite3_stmt* select =
        fixture.anchor->Prepare("SELECT * FROM Contacts ORDER BY FileAs COLLATE NOCASE LIMIT 200");
    const TSQLiteColumns columns(select);
    TContactsForm window;
    module->SectionWindows[2] = &window;
    window.actCardViewShowImage->setChecked(false);
    // The page size has to be set before LoadContactList, whose result is expected to stop at the
    // first 200 entries.
    window.SetListPageRows(kFirstRows, kFirstRows);
    TNavNodeData data;
    module->LoadFolderNodeData(module->GetFolderIdByType(600), data);
    const TDateTime today = Today();
    QStandardItemModel model;
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        window.LoadContactList(&data);
                        // With fewer contacts than a page, the whole list is the right answer,
                        // hence the smaller of the two numbers.
                        if (window.ListModel()->Count() != std::min(kFirstRows, kContacts))
                            state.SkipWithError("the list did not show its first page");
                    },
                .yardstick =
                    [&] {
                        model.clear();
                        while (sqlite3_step(select) == SQLITE_ROW)
                            appendSQLiteRow(model, select, columns.At, columns.BirthdayAt, columns.AnniversaryAt, today);
                        sqlite3_reset(select);
                        if (model.rowCount() != std::min(kFirstRows, kContacts))
                            state.SkipWithError("SQLite did not find the first rows");
                    }});
    state.counters["contacts"] = kContacts;
    sqlite3_finalize(select);
    module->SectionWindows[2] = nullptr;
}
BENCHMARK(BM_OpenTopFolderFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Window shows the fixture's folder (no pictures).
void loadWholeFolder(TContactsFixture& Fixture, TContactsForm& Window)
{
    Tdm* module = Fixture.bench.module.get();
    // The caller has to set this slot back to null before Window goes out of scope, as both users
    // of this function do at their end.
    module->SectionWindows[2] = &Window;
    Window.actCardViewShowImage->setChecked(false);
    TNavNodeData data;
    module->LoadFolderNodeData(Fixture.folder, data);
    Window.LoadContactList(&data);
}

// The folder is loaded and copied once, untimed, and the passes then sort the same rows again and
// again. Flipping the direction each time keeps either side from being handed rows already in the
// order asked for.
void BM_SortContactsByFileAs(benchmark::State& state)
{
    TContactsFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    TContactsForm window;
    loadWholeFolder(fixture, window);
    // The anchor's model holds the same File As texts in the same order.
    QStandardItemModel model(0, kContactColumnCount);
    // Only the File As cells get a text, because the proxy compares nothing else. The other 42
    // items are there to give the model the list's width.
    for (int row = 0; row < window.ListModel()->Count(); ++row) {
        QList<QStandardItem*> items;
        for (int column = 0; column < kContactColumnCount; ++column)
            items << new QStandardItem(column == ccFileAs ? window.ListModel()->EntryAt(row)->FileAs : QString());
        model.appendRow(items);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // Both start false because the rows are loaded in ascending order, so the first sort already
    // has to turn them round. Each side flips a flag of its own, which keeps the directions right
    // whichever side runs first: four passes go descending, ascending, descending, ascending.
    bool ascending = false;
    bool proxyAscending = false;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      window.ListModel()->Sort(ccFileAs, ascending);
                                      ascending = !ascending;
                                  },
                              .yardstick =
                                  [&] {
                                      proxy.sort(ccFileAs, proxyAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
                                      proxyAscending = !proxyAscending;
                                  }});
    state.counters["contacts"] = kContacts;
    module->SectionWindows[2] = nullptr;
}
BENCHMARK(BM_SortContactsByFileAs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

// The term sits in the last entry alone, so a search from the top has to get through every row
// before it succeeds. With 10,000 contacts the anchor's model holds 430,000 cells.
void BM_AnyColumnSearch(benchmark::State& state)
{
    TContactsFixture fixture;
    if (!fixture.ok) {
        state.SkipWithError("the template did not open");
        return;
    }
    Tdm* module = fixture.bench.module.get();
    TContactsForm window;
    loadWholeFolder(fixture, window);
    TContactEntriesModel& entries = *window.ListModel();
    const QString term = QStringLiteral("Zanzibar");
    // Changes the loaded entry only, not the database, so loading the folder again would lose it.
    // It has to come before the copy below, or the anchor's model would lack the term.
    entries.EntryAt(entries.Count() - 1)->Spouse = QStringLiteral("Lives in ") + term;
    // The anchor's model holds the texts the list shows, cell for cell.
    QStandardItemModel model(0, kContactColumnCount);
    for (int row = 0; row < entries.Count(); ++row) {
        QList<QStandardItem*> items;
        for (int column = 0; column < kContactColumnCount; ++column)
            items << new QStandardItem(ContactCellText(*entries.EntryAt(row), column, entries.FlagName));
        model.appendRow(items);
    }
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    // -1 makes the proxy test every column of a row, the counterpart of the window's any-column
    // search.
    proxy.setFilterKeyColumn(-1);
    proxy.setFilterCaseSensitivity(Qt::CaseSensitive);
    proxy.setFilterFixedString(term);
    // The field, the operator and the term are set once, before the passes; QuickSearch then runs
    // with the same settings each time.
    window.GridSearchFieldClick(kQuickSearchAnyColumn);
    window.GridSearchOperatorTypeClick(TQuickSearchOperator::Contains);
    window.edQuickSearchTerm->setText(term);
    // The id is noted beforehand because the search reports its hit through the module's current
    // contact, which the measured side compares with it.
    const int last = entries.EntryAt(entries.Count() - 1)->Id;
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      window.QuickSearch(false);
                                      if (module->DatabaseState.CurrentContactID != last)
                                          state.SkipWithError("the search did not find the last entry");
                                  },
                              .yardstick =
                                  [&] {
                                      // The proxy keeps its filtered rows between calls. Dropping
                                      // them makes rowCount() filter afresh; otherwise later
                                      // passes would time only a lookup. One row is expected, as
                                      // none of the generated texts contains the term.
                                      proxy.invalidate();
                                      if (proxy.rowCount() != 1)
                                          state.SkipWithError("the proxy did not find the last row");
                                  }});
    state.counters["contacts"] = kContacts;
    module->SectionWindows[2] = nullptr;
}
BENCHMARK(BM_AnyColumnSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace
}  // namespace ruv

// Tests of the backup copy made from a database's pages as they are stored
// (TRUVDatabase::CanCopyPagesFor and CopyPagesTo), against the copy that
// imports table by table into a new file.
#include "engine/components/component_test_support.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "engine/components/varied_rows_test_support.h"
#include "engine/core/disk_database.h"
#include "engine/core/local_session.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/page_reclaim.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

TRUVDiskPageManager& PagesOf(TRUVDatabase& database)
{
    auto* session = dynamic_cast<TRUVLocalSession*>(database.EngineSession());
    auto* data = dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData);
    return *data->DiskPageManager();
}

// Pages of the file that are in use.
int32_t PagesInUse(TRUVDatabase& database)
{
    TRUVDiskPageManager& pages = PagesOf(database);
    return pages.GetPageCount() - pages.FreeSpace()->GetFreePageCount();
}

class PageCopy : public DiskTableTest {
protected:
    // A database component on file name + ".zt3" (made first when create),
    // with the cipher and password given.
    TRUVDatabase& Database(const std::string& name, TRUVCryptoAlgorithm cipher, const std::string& password,
                           bool create = true)
    {
        auto& database = databases_.emplace_back(std::make_unique<TRUVDatabase>());
        database->SetDatabaseName(name);
        database->SetDatabaseFileName(folder_.File(name + ".zt3"));
        if (cipher != craNone) {
            database->CryptoParams.SetCryptoAlgorithm(cipher);
            database->CryptoParams.SetPassword(password);
        }
        if (create)
            database->CreateDatabase();
        database->Open();
        return *database;
    }

    // Table SOURCE of the varied rows, 540 of 600 left after deletes.
    void FillSource(const std::string& databaseName, TRUVDatabase& database)
    {
        TRUVTable& source = Table(databaseName, "SOURCE");
        DefineVariedTable(source);
        source.CreateTable();
        source.Open();
        database.StartTransaction();
        AppendVariedRows(source);
        database.Commit(true);
        DeleteEveryTenth(source);
        source.Close();
    }

    // Appends count records with large BLOBs to SOURCE through table (new
    // pages for the transaction that holds them).
    static void AddLarge(TRUVTable& table, int count)
    {
        for (int i = 0; i < count; ++i) {
            table.Append();
            table.FieldByName("NAME")->SetAsString("pending " + std::to_string(i));
            table.FieldByName("DATA")->SetAsBytes(std::vector<uint8_t>(20000, uint8_t(i)));
            table.Post();
        }
    }

    // The settings the backup gives its new file: those of the source.
    static void LikeSource(TRUVDatabase& settings, const TRUVDatabase& source)
    {
        settings.CryptoParams.Assign(source.CryptoParams);
        settings.Options.SetMaxSessionCount(source.Options.MaxSessionCount());
    }

    std::vector<std::unique_ptr<TRUVDatabase>> databases_;
};

// Plain and enciphered: the copy of the pages reads as the table-by-table
// copy and the source do (every field, in natural order and through every
// index), has the same index names, continues the autoincrement and the
// unique index as they do, and holds only what was committed when another
// session of this process had a transaction running: the pages that
// transaction had taken are free in the copy, which uses no more pages
// than a copy made with no transaction running.
TEST_F(PageCopy, GivesWhatTheTableByTableCopyGivesAndOnlyWhatWasCommitted)
{
    struct Case {
        const char* title;
        TRUVCryptoAlgorithm cipher;
    };
    const Case cases[] = {{"plain", craNone}, {"enciphered", craRijndael_256}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string tag = std::to_string(n++);
        TRUVDatabase& from = Database("FROM" + tag, c.cipher, "source words");
        FillSource("FROM" + tag, from);
        TRUVDatabase like;
        LikeSource(like, from);
        ASSERT_TRUE(from.CanCopyPagesFor(like));
        const std::string quiet = folder_.File("QUIET" + tag + ".zt3");
        ASSERT_TRUE(from.CopyPagesTo(quiet, {}));

        // Another session's transaction, with pages of its own taken.
        OtherSessionDatabase other("OTHER" + tag, folder_.File("FROM" + tag + ".zt3"));
        TRUVTable pending;
        pending.SetSessionName("Other");
        pending.SetDatabaseName("OTHER" + tag);
        pending.SetTableName("SOURCE");
        pending.Open();
        other.Database.StartTransaction();
        AddLarge(pending, 40);
        std::vector<double> seen;
        const std::string busy = folder_.File("PAGES" + tag + ".zt3");
        ASSERT_TRUE(from.CopyPagesTo(busy, [&](double percent) {
            seen.push_back(percent);
            return true;
        }));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), 100.0);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        other.Database.Rollback();
        pending.Close();

        TRUVDatabase& rowsDatabase = Database("ROWS" + tag, c.cipher, "source words");
        TRUVTable& source = Table("FROM" + tag, "SOURCE");
        source.Open();
        TRUVTable& rows = Table("ROWS" + tag, "SOURCE");
        std::string log;
        ASSERT_TRUE(rows.ImportTable(source, log)) << log;
        rows.Open();
        TRUVDatabase& pagesDatabase = Database("PAGES" + tag, c.cipher, "source words", false);
        TRUVDatabase& quietDatabase = Database("QUIET" + tag, c.cipher, "source words", false);
        EXPECT_EQ(PagesInUse(pagesDatabase), PagesInUse(quietDatabase));
        EXPECT_EQ(ReclaimUnownedPages(PagesOf(pagesDatabase)), 0);
        TRUVTable& pages = Table("PAGES" + tag, "SOURCE");
        pages.Open();
        ExpectSameVariedRecords(pages, rows, source);
        for (TRUVTable* table : {&pages, &rows})
            ExpectVariedTableGoesOn(*table);
        source.Close();
        (void)rowsDatabase;
    }
}

// Only a file whose pages a new database of the settings would store alike
// is copied this way: another page size, pages per extent, session count,
// cipher or password asks for the table-by-table copy.
TEST_F(PageCopy, OnlyPagesStoredAlikeAreCopied)
{
    TRUVDatabase& plain = Database("PLAIN", craNone, "");
    TRUVDatabase& secret = Database("SECRET", craTwofish_128, "words");
    struct Case {
        const char* title;
        TRUVDatabase* source;
        std::function<void(TRUVDatabase&)> change;
        bool alike;
    };
    const Case cases[] = {
        {"as the source", &plain, [](TRUVDatabase&) {}, true},
        {"as the enciphered source", &secret, [](TRUVDatabase&) {}, true},
        {"another page size", &plain, [](TRUVDatabase& d) { d.Options.SetPageSize(8192); }, false},
        {"other pages per extent", &plain, [](TRUVDatabase& d) { d.Options.SetExtentPageCount(16); }, false},
        {"another session count", &plain,
         [](TRUVDatabase& d) { d.Options.SetMaxSessionCount(d.Options.MaxSessionCount() + 1); }, false},
        {"a cipher", &plain,
         [](TRUVDatabase& d) {
             d.CryptoParams.SetCryptoAlgorithm(craTwofish_128);
             d.CryptoParams.SetPassword("words");
         },
         false},
        {"another password", &secret, [](TRUVDatabase& d) { d.CryptoParams.SetPassword("other words"); }, false},
        {"another cipher", &secret, [](TRUVDatabase& d) { d.CryptoParams.SetCryptoAlgorithm(craRijndael_128); },
         false},
        {"no cipher", &secret, [](TRUVDatabase& d) { d.CryptoParams.SetCryptoAlgorithm(craNone); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TRUVDatabase like;
        LikeSource(like, *c.source);
        c.change(like);
        EXPECT_EQ(c.source->CanCopyPagesFor(like), c.alike);
    }
    TRUVDatabase closed;
    closed.SetDatabaseName("CLOSED");
    closed.SetDatabaseFileName(folder_.File("PLAIN.zt3"));
    TRUVDatabase like;
    EXPECT_FALSE(closed.CanCopyPagesFor(like));
}

// A copy stopped by its progress says so and leaves the source as it was.
TEST_F(PageCopy, AStoppedCopySaysSo)
{
    TRUVDatabase& from = Database("FROM", craNone, "");
    FillSource("FROM", from);
    const std::string before = testsupport::FileBytes(folder_.File("FROM.zt3"));
    int calls = 0;
    EXPECT_FALSE(from.CopyPagesTo(folder_.File("STOPPED.zt3"), [&](double) { return ++calls < 1; }));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(testsupport::FileBytes(folder_.File("FROM.zt3")), before);
}

// Another process's transaction: what it took is not in the copy's use,
// nor are its records in the copy.
TEST_F(PageCopy, AnotherProcesssTransactionStaysOutOfTheCopy)
{
    {
        TRUVDatabase& from = Database("FROM", craNone, "");
        FillSource("FROM", from);
        ASSERT_TRUE(from.CopyPagesTo(folder_.File("QUIET.zt3"), {}));
    }
    bench_.Clear();
    databases_.clear();
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    StopDatabaseEngine();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        StartDatabaseEngine();
        ComponentBench bench;
        TRUVDatabase& holder = bench.DiskDatabase("HOLDER", folder_.File("FROM.zt3"), false);
        TRUVTable& table = bench.Table("HOLDER", "SOURCE");
        table.Open();
        holder.StartTransaction();
        AddLarge(table, 40);
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    StartDatabaseEngine();
    TRUVDatabase& from = Database("FROM", craNone, "", false);
    const bool copied = from.CopyPagesTo(folder_.File("BUSY.zt3"), {});
    (void)!::write(done[1], &c, 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(copied);
    TRUVDatabase& busy = Database("BUSY", craNone, "", false);
    TRUVDatabase& quiet = Database("QUIET", craNone, "", false);
    EXPECT_EQ(PagesInUse(busy), PagesInUse(quiet));
    TRUVTable& copy = Table("BUSY", "SOURCE");
    copy.Open();
    TRUVTable& expected = Table("QUIET", "SOURCE");
    expected.Open();
    for (const std::string index : {"", "PK_SOURCE", "BY_NAME", "BY_CODE", "BY_CODE_AMOUNT"})
        EXPECT_EQ(VariedRecords(copy, index), VariedRecords(expected, index)) << index;
}

}  // namespace
}  // namespace ruv

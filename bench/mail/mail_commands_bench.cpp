// Two of the mail window's commands beside SQLite, in the same run:
// "Highlight Duplicates" over 100,000 listed messages (grouped by a hash of
// the six compared fields) beside SQLite grouping the same rows by the six
// columns with GROUP BY ... HAVING COUNT(*) > 1; and "Empty Deleted
// Folder..." of 10,000 messages (each body deleted by its id, then the list
// rows, in one transaction) beside SQLite deleting the same body and list
// rows the same way in one transaction. The counter "ratio" is ours / SQLite.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_duplicates.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace ruv {
namespace {

// The number of listed messages; the number of copies both sides must find follows from it.
const int kListed = bench::Sized(100000, 2000);
const int kEmptied = bench::Sized(10000, 100);

// Every seventh message copies the one before it.
std::vector<mail::TDuplicateKey> listedMessages()
{
    std::vector<mail::TDuplicateKey> keys;
    keys.reserve(size_t(kListed));
    for (int n = 0; n < kListed; ++n) {
        // Message 6 takes the values of message 5, message 13 those of message 12. A copied
        // message is never itself a copy, so the groups hold two messages at most.
        const int m = n % 7 == 6 ? n - 1 : n;
        const QString sender = QStringLiteral("sender%1@example.org").arg(m % 900);
        // The id comes from n and stays unique, while the compared fields come from m. The subject
        // keeps other messages apart: 0 and 45000 share sender and size, but not the subject.
        keys.push_back({n + 1, QStringLiteral("Sender %1 <%2>").arg(m % 900).arg(sender), QStringLiteral("me@example.org"),
                        sender, QStringLiteral("me@example.org"), QStringLiteral("Subject number %1").arg(m),
                        1000 + m % 5000});
    }
    return keys;
}

// Both sides get the same keys, ours as a vector and SQLite as table rows loaded beforehand, and
// each only searches while it runs. Neither search changes its data, so the iterations need no
// refilling.
void BM_HighlightDuplicates(benchmark::State& state)
{
    bench::BenchApplication();
    const std::vector<mail::TDuplicateKey> keys = listedMessages();
    bench::TSQLiteAnchor anchor("DELETE", "FULL", true);
    anchor.Exec("CREATE TABLE EmailList (id INTEGER PRIMARY KEY, SentFrom TEXT, SentTo TEXT, RawSentFrom TEXT, "
                "RawSentTo TEXT, Subject TEXT, EmailSize INTEGER)");
    sqlite3_stmt* insert = anchor.Prepare("INSERT INTO EmailList VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    anchor.Exec("BEGIN");
    for (const mail::TDuplicateKey& key : keys) {
        sqlite3_bind_int(insert, 1, key.Id);
        int column = 2;
        // The texts fill parameters 2 to 6, between the id and the size, and must follow the
        // column order of the table. Pointers in the list avoid copying the strings.
        for (const QString* text : {&key.SentFrom, &key.SentTo, &key.RawFrom, &key.RawTo, &key.Subject}) {
            const QByteArray utf8 = text->toUtf8();
            // The UTF-8 bytes are gone at the end of each pass, before the statement is stepped,
            // so SQLite has to take its own copy.
            sqlite3_bind_text(insert, column++, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(insert, 7, key.Size);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    anchor.Exec("COMMIT");
    sqlite3_finalize(insert);
    sqlite3_stmt* groups = anchor.Prepare(
        "SELECT SentFrom, SentTo, RawSentFrom, RawSentTo, Subject, EmailSize, COUNT(*) FROM EmailList "
        "GROUP BY SentFrom, SentTo, RawSentFrom, RawSentTo, Subject, EmailSize HAVING COUNT(*) > 1");
    // One copy for each full seven messages: 100,000 listed give 14,285, and 2,000 give 285. An
    // incomplete last group adds none, since its seventh message is missing.
    const size_t expected = size_t(kListed / 7);
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      if (mail::FindDuplicateMessages(keys).size() != expected)
                                          state.SkipWithError("the duplicates were not found");
                                  },
                              .yardstick =
                                  [&] {
                                      size_t copies = 0;
                                      while (sqlite3_step(groups) == SQLITE_ROW)
                                          copies += size_t(sqlite3_column_int(groups, 6) - 1);
                                      sqlite3_reset(groups);
                                      if (copies != expected)
                                          state.SkipWithError("SQLite did not find the duplicates");
                                  }});
    sqlite3_finalize(groups);
    state.counters["messages"] = kListed;
}
BENCHMARK(BM_HighlightDuplicates)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Emptying a folder uses up its data, so each side is filled again before each of its runs. Both
// delete bodies and list rows, and both report a failed run unless exactly kEmptied messages were
// there.
void BM_EmptyDeletedFolder(benchmark::State& state)
{
    bench::TBenchModule bench;
    mail::RegisterMailEngine();
    Tdm* module = bench.OpenOrSkip(state);
    if (!module)
        return;
    module->StartAdministratorSession();
    mail::MailOf(*module)->EnsureDefaultMailFolders();
    const int deleted = mail::SpecialMailFolderId(*module, mail::kMailDeleted);
    const std::string body(2000, 'x');
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    // The index on FolderId spares SQLite a scan of the list when it selects or deletes a folder's
    // rows. With AUTOINCREMENT, ids of deleted rows are not used again, so a refill continues with
    // higher ones.
    anchor.Exec("CREATE TABLE EmailBody (id INTEGER PRIMARY KEY AUTOINCREMENT, Body BLOB);"
                "CREATE TABLE EmailList (id INTEGER PRIMARY KEY AUTOINCREMENT, FolderId INTEGER, BodyId INTEGER);"
                "CREATE INDEX ByFolderId ON EmailList (FolderId);");
    sqlite3_stmt* addBody = anchor.Prepare("INSERT INTO EmailBody (Body) VALUES (?1)");
    sqlite3_stmt* addRow = anchor.Prepare("INSERT INTO EmailList (FolderId, BodyId) VALUES (?1, ?2)");
    sqlite3_stmt* bodies = anchor.Prepare("SELECT BodyId FROM EmailList WHERE FolderId = ?1");
    sqlite3_stmt* removeBody = anchor.Prepare("DELETE FROM EmailBody WHERE id = ?1");
    sqlite3_stmt* removeRows = anchor.Prepare("DELETE FROM EmailList WHERE FolderId = ?1");

    // The same rows into both before each side's run.
    auto fillOurs = [&] {
        module->StartTransaction();
        TVelmDBTable& ourBodies = *module->EmailBody;
        TVelmDBQuery addOurRow(module->Zentv.get());
        addOurRow.GetSQL()->SetText("INSERT INTO EmailList (FolderId, BodyId, HasReadMU) VALUES (:Folder, :Body, 1)");
        for (int n = 0; n < kEmptied; ++n) {
            ourBodies.Append();
            {
                std::unique_ptr<TStream> stream = ourBodies.CreateBlobStream("Body", TBlobStreamMode::bmWrite);
                stream->Write(body.data(), int64_t(body.size()));
                ourBodies.StoreBlobStream("Body", stream.get());
            }
            ourBodies.SetAsInteger("SizeOfEmail", int(body.size()));
            ourBodies.Post();
            addOurRow.ParamByName("Folder").SetAsInteger(deleted);
            // The id is read after Post and before the next Append, so it belongs to the body just
            // stored.
            addOurRow.ParamByName("Body").SetAsInteger(int(ourBodies.GetLastAutoIncValue("id")));
            addOurRow.ExecSQL();
        }
        module->CommitTransaction();
    };
    auto fillSqlite = [&] {
        anchor.Exec("BEGIN");
        for (int n = 0; n < kEmptied; ++n) {
            sqlite3_bind_blob(addBody, 1, body.data(), int(body.size()), SQLITE_TRANSIENT);
            sqlite3_step(addBody);
            sqlite3_reset(addBody);
            // The anchor's own folder number. The SELECT and the DELETE in the yardstick bind the
            // same value and must change with it.
            sqlite3_bind_int(addRow, 1, 1350);
            // Has to be read before addRow is stepped, because that insert sets the last row id to
            // its own.
            sqlite3_bind_int64(addRow, 2, sqlite3_last_insert_rowid(anchor.Handle()));
            sqlite3_step(addRow);
            sqlite3_reset(addRow);
        }
        anchor.Exec("COMMIT");
    };
    // The two fill functions are passed as the steps before each side. Without them a second
    // iteration would meet an empty folder and fail its count check.
    bench::SideBySide(
        state, {.measured =
                    [&] {
                        if (mail::EmptyMailFolder(*module, deleted) != kEmptied)
                            state.SkipWithError("the folder was not emptied");
                    },
                .yardstick =
                    [&] {
                        anchor.Exec("BEGIN");
                        // The ids are collected and the SELECT reset before anything is deleted,
                        // so no read of EmailList is still open when its rows go.
                        std::vector<sqlite3_int64> ids;
                        sqlite3_bind_int(bodies, 1, 1350);
                        while (sqlite3_step(bodies) == SQLITE_ROW)
                            ids.push_back(sqlite3_column_int64(bodies, 0));
                        sqlite3_reset(bodies);
                        for (sqlite3_int64 id : ids) {
                            sqlite3_bind_int64(removeBody, 1, id);
                            sqlite3_step(removeBody);
                            sqlite3_reset(removeBody);
                        }
                        // The list rows go last and in one statement; they are the only place that
                        // tells which bodies belong to the folder.
                        sqlite3_bind_int(removeRows, 1, 1350);
                        sqlite3_step(removeRows);
                        sqlite3_reset(removeRows);
                        anchor.Exec("COMMIT");
                        if (int(ids.size()) != kEmptied)
                            state.SkipWithError("SQLite did not empty the folder");
                    },
                .beforeMeasured = fillOurs,
                .beforeYardstick = fillSqlite});
    // All five statements must be finalized before the anchor, declared earlier in this function,
    // closes its connection.
    for (sqlite3_stmt* statement : {addBody, addRow, bodies, removeBody, removeRows})
        sqlite3_finalize(statement);
    state.counters["messages"] = kEmptied;
}
BENCHMARK(BM_EmptyDeletedFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

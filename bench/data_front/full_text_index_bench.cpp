// The full-text index beside SQLite's FTS5: a full rebuild (both index
// commands' section loop, forced) over 1,000 notes and 2,000 mails (10,000
// and 20,000 with ZT_BENCH_FULL=1, see bench/quick.h; the mails in an Inbox)
// of generated text on a copy of the installation template, against one
// fts5 table into which the same texts are inserted through a prepared
// statement in one transaction; and an incremental pass with nothing changed against a
// SELECT count(*) of that table (the tables' change markers earlier than
// their last index, as the editors leave them); and one note given a new
// body and indexed again as the notes window does after a save (a forced
// pass over that item), against an UPDATE of that item's text in the fts5
// table. The counter "ratio" is data-module time / SQLite time; the
// rebuild's counters give its rate beside FTS5's. The quick run uses 100
// notes and 200 mails.
#include "app/datamodule/dm.h"
#include "app/fulltext/db_ft_progress_form.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

// Words of two to four syllables, about 3,000 of them, drawn with a fixed
// seed so every run indexes the same texts.
class TTextMaker {
public:
    TTextMaker() : FRandom(20261219)
    {
        const char* syllables[] = {"ka", "lo", "mi", "ren", "sa", "tor", "vel", "un", "bri", "dal",
                                   "fen", "gor", "hal", "is", "jor", "ne", "ost", "pra", "qua", "rim"};
        for (int n = 0; n < 3000; ++n) {
            std::string word;
            const int parts = 2 + n % 3;
            for (int p = 0; p < parts; ++p)
                word += syllables[(n * 7 + p * 13 + n / 20) % 20];
            FWords.push_back(word);
        }
    }
    std::string Text(int Words)
    {
        std::uniform_int_distribution<size_t> pick(0, FWords.size() - 1);
        std::string text;
        for (int n = 0; n < Words; ++n) {
            if (n)
                text += n % 12 == 0 ? ". " : " ";
            text += FWords[pick(FRandom)];
        }
        return text;
    }

private:
    std::mt19937 FRandom;
    std::vector<std::string> FWords;
};

void WriteBlob(TVelmDBTable& table, const char* column, const std::string& bytes)
{
    std::unique_ptr<TStream> stream = table.CreateBlobStream(column, TBlobStreamMode::bmWrite);
    stream->Write(bytes.data(), int64_t(bytes.size()));
    table.StoreBlobStream(column, stream.get());
}

// The notes and mails, and the texts SQLite gets for them.
struct TFullTextData {
    std::vector<std::string> Texts;
    std::vector<int> NoteIds;  // the Folders ids of the notes, in order
};

TFullTextData Fill(Tdm& module, int notes, int mails)
{
    TFullTextData data;
    TTextMaker maker;
    module.StartTransaction();
    const int top = module.AddFolder(0, 200, "", 0, 0, 15, "Notes");
    TVelmDBTable& folders = *module.Folders;
    TVelmDBTable& properties = *module.NoteProperties;
    for (int n = 0; n < notes; ++n) {
        const std::string name = maker.Text(3);
        const std::string body = maker.Text(60);
        folders.Append();
        folders.SetAsInteger("ParentId", top);
        folders.SetAsInteger("FolderType", 202);
        folders.SetAsWideString("Name", QString::fromStdString(name));
        folders.SetAsDateTime("ModifiedDate", 46000.5);
        folders.Post();
        const int id = int(folders.GetLastAutoIncValue("id"));
        properties.Append();
        properties.SetAsInteger("NoteId", id);
        properties.SetAsInteger("FolderId", top);
        WriteBlob(properties, "DocumentBody", body);
        properties.Post();
        data.Texts.push_back(name + " " + body);
        data.NoteIds.push_back(id);
    }
    // The mails lie in an Inbox beside the mail folders a pass leaves out
    // (a mail of no folder would be left out with them while the database
    // has no Deleted Items folder).
    const int inbox = module.AddFolder(0, 1310, "", 0, 0, 28, "Inbox");
    module.AddFolder(0, 1350, "", 0, 0, 28, "Deleted Items");
    module.AddFolder(0, 1360, "", 0, 0, 28, "Spam");
    TVelmDBTable& list = *module.EmailList;
    TVelmDBTable& bodies = *module.EmailBody;
    for (int n = 0; n < mails; ++n) {
        const std::string subject = maker.Text(5);
        const std::string text = maker.Text(40);
        const std::string raw = "From: Sender <sender@example.com>\r\nTo: reader@example.org\r\nSubject: " + subject +
                                "\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + text + "\r\n";
        bodies.Append();
        WriteBlob(bodies, "Body", raw);
        bodies.Post();
        const int bodyId = int(bodies.GetLastAutoIncValue("id"));
        list.Append();
        list.SetAsInteger("FolderId", inbox);
        list.SetAsInteger("BodyId", bodyId);
        list.SetAsWideString("Subject", QString::fromStdString(subject));
        list.SetAsWideString("SentFrom", QStringLiteral("sender@example.com"));
        list.SetAsDateTime("LastModificationTime", 46000.5);
        list.Post();
        data.Texts.push_back(subject + " sender@example.com " + text + " " + subject +
                             " Sender sender@example.com reader@example.org Inbox");
    }
    module.CommitTransaction();
    // As the editors and the mail store leave them after a save.
    module.MarkFullTextChange("NoteProperties", 46000.5);
    module.MarkFullTextChange("EmailList", 46000.5);
    return data;
}

// The anchor's fts5 table filled with the texts in one transaction.
void FillAnchor(bench::TSQLiteAnchor& anchor, sqlite3_stmt* insert, const TFullTextData& data,
                benchmark::State& state)
{
    anchor.Exec("BEGIN");
    for (const std::string& text : data.Texts) {
        sqlite3_bind_text(insert, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            state.SkipWithError("SQLite refused a text");
        sqlite3_reset(insert);
    }
    anchor.Exec("COMMIT");
}

struct TFullTextBench {
    bench::TBenchModule base;
    std::unique_ptr<bench::TSQLiteAnchor> anchor;
    sqlite3_stmt* insert = nullptr;
    TFullTextData data;
    std::unique_ptr<TScopedDynaMessPresenter> yes;

    bool Open(benchmark::State& state)
    {
        if (!base.Open() || !base.module->VyrFT->GetConnected()) {
            state.SkipWithError("the template or its index did not open");
            return false;
        }
        data = Fill(*base.module, bench::Sized(10000, 1000, 100), bench::Sized(20000, 2000, 200));
        anchor = std::make_unique<bench::TSQLiteAnchor>("DELETE", "FULL");
        anchor->Exec("CREATE VIRTUAL TABLE texts USING fts5(body)");
        insert = anchor->Prepare("INSERT INTO texts (body) VALUES (?1)");
        yes = std::make_unique<TScopedDynaMessPresenter>([](TteDynaMess&) { return 6; });
        return true;
    }
    // Open with both indexes built over the texts, for the rows that change
    // an index already made.
    bool OpenIndexed(benchmark::State& state)
    {
        if (!Open(state))
            return false;
        base.module->RebuildFullTextIndex();
        FillAnchor(*anchor, insert, data, state);
        return true;
    }
    ~TFullTextBench()
    {
        if (insert)
            sqlite3_finalize(insert);
    }
};

void BM_FullTextRebuild(benchmark::State& state)
{
    TFullTextBench bench;
    if (!bench.Open(state))
        return;
    Tdm& module = *bench.base.module;
    double rebuildSeconds = 0;
    double anchorSeconds = 0;
    const auto timed = [](double& Total, const std::function<void()>& Work) {
        const auto start = std::chrono::steady_clock::now();
        Work();
        Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bench::SideBySide(state, {.measured = [&] { timed(rebuildSeconds, [&] { module.RebuildFullTextIndex(); }); },
                              .yardstick =
                                  [&] {
                                      timed(anchorSeconds, [&] {
                                          FillAnchor(*bench.anchor, bench.insert, bench.data, state);
                                      });
                                  },
                              .beforeYardstick = [&] { bench.anchor->Exec("DELETE FROM texts"); }});
    state.counters["items"] = double(bench.data.Texts.size());
    const double runs = double(state.iterations());
    state.counters["items/s"] = rebuildSeconds > 0 ? double(bench.data.Texts.size()) * runs / rebuildSeconds : 0;
    state.counters["FTS5 items/s"] = anchorSeconds > 0 ? double(bench.data.Texts.size()) * runs / anchorSeconds : 0;
    state.counters["FTS5 ms"] = runs > 0 ? anchorSeconds * 1000 / runs : 0;
    double occurrences = 0;
    // Both kinds of item reached the index (a pass that left the mails out
    // would compare a third of the texts with all of them).
    for (int owner : {202, 1400}) {
        int64_t rows = 0;
        for (int length = 3; length <= 32; ++length) {
            TVelmDBQuery count(module.VyrFT.get());
            count.GetSQL()->SetText("SELECT COUNT(*) AS N FROM FTBase_" + std::to_string(length) +
                                    " WHERE OwnerTableid=" + std::to_string(owner));
            count.Open();
            rows += count.GetAsInteger("N");
        }
        if (rows == 0)
            state.SkipWithError("the rebuild left a kind of item out");
        state.counters[owner == 202 ? "note rows" : "mail rows"] = double(rows);
        occurrences += double(rows);
    }
    state.counters["rows/s"] = rebuildSeconds > 0 ? occurrences * runs / rebuildSeconds : 0;
}

void BM_FullTextUpdateOneNote(benchmark::State& state)
{
    TFullTextBench bench;
    if (!bench.OpenIndexed(state))
        return;
    Tdm& module = *bench.base.module;
    sqlite3_stmt* update = bench.anchor->Prepare("UPDATE texts SET body = ?1 WHERE rowid = ?2");
    TTextMaker maker;
    size_t turn = 0;
    std::string text;
    TVelmDBTable& properties = *module.NoteProperties;
    bench::SideBySide(
        state,
        {.measured = [&] { module.UpdateFullTextIndex(QStringLiteral("NoteProperties"), bench.data.NoteIds[turn], true); },
         .yardstick =
             [&] {
                 sqlite3_bind_text(update, 1, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
                 sqlite3_bind_int64(update, 2, int64_t(turn) + 1);
                 if (sqlite3_step(update) != SQLITE_DONE)
                     state.SkipWithError("SQLite refused the text");
                 sqlite3_reset(update);
             },
         // The next note gets a new body, as a save writes it.
         .beforeMeasured =
             [&] {
                 turn = (turn + 7) % bench.data.NoteIds.size();
                 const std::string body = maker.Text(60);
                 text = body;
                 if (!properties.Locate("NoteId", TVariant::FromInteger(bench.data.NoteIds[turn]))) {
                     state.SkipWithError("a note's row is missing");
                     return;
                 }
                 properties.Edit();
                 WriteBlob(properties, "DocumentBody", body);
                 properties.Post();
             }});
    sqlite3_finalize(update);
}

void BM_FullTextIncrementalUnchanged(benchmark::State& state)
{
    TFullTextBench bench;
    if (!bench.OpenIndexed(state))
        return;
    Tdm& module = *bench.base.module;
    sqlite3_stmt* count = bench.anchor->Prepare("SELECT count(*) FROM texts");
    bench::SideBySide(state, {.measured = [&] { module.UpdateFullTextIndexIncremental(); },
                              .yardstick =
                                  [&] {
                                      if (sqlite3_step(count) != SQLITE_ROW)
                                          state.SkipWithError("SQLite did not count");
                                      benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
                                      sqlite3_reset(count);
                                  }});
    sqlite3_finalize(count);
}

}  // namespace
}  // namespace ruv

BENCHMARK(ruv::BM_FullTextRebuild)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ruv::BM_FullTextIncrementalUnchanged)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ruv::BM_FullTextUpdateOneNote)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The full search's two-word query over the word index of 100,000 generated
// notes (the lexicon look-ups, the index statement and the reading of up to
// 2001 rows) beside an FTS5 table of SQLite holding the same note texts,
// answering the same two words with MATCH, ordered by rank and limited to
// 2001 rows, in the same run. The counter "ratio" is the full search's time /
// SQLite's time. The quick run uses 300 notes.
//
// The rebuild: the whole notes index built again by the indexing pass
// (every note of a main database made from the template read, its body
// turned into text, its old words removed and its words stored) beside FTS5
// building its index again over the same titles and texts kept in a table
// of SQLite (an external-content table's "rebuild"), in the same run.
#include "app/database/full_text_index.h"
#include "app/fulltext/full_text_words.h"
#include "app/fulltext/index_pass.h"
#include "app/fulltext/word_store.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"
#include "tools/search/full_search.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

const int kNotes = bench::Sized(100000, 300);
constexpr int kWordsPerNote = 8;

// A vocabulary of 3,000 made-up words; every 10th note holds "alpha",
// every 7th "beta", so about one note in 70 holds both.
std::vector<std::string> Vocabulary()
{
    const char* syllables[] = {"ka", "lo", "mi", "ren", "sa", "tor", "vel", "un", "bri", "dal",
                               "fen", "gor", "hal", "is", "jor", "ne", "ost", "pra", "qua", "rim"};
    std::vector<std::string> words;
    for (int n = 0; n < 3000; ++n) {
        std::string word;
        for (int p = 0; p < 2 + n % 3; ++p)
            word += syllables[(n * 7 + p * 13 + n / 20) % 20];
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> NoteTexts()
{
    const std::vector<std::string> words = Vocabulary();
    std::mt19937 random(20261220);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::vector<std::string> texts;
    for (int note = 1; note <= kNotes; ++note) {
        std::string text;
        for (int n = 0; n < kWordsPerNote; ++n)
            text += (n ? " " : "") + words[pick(random)];
        if (note % 10 == 0)
            text += " alpha";
        if (note % 7 == 0)
            text = "beta " + text;
        texts.push_back(text);
    }
    return texts;
}

void BM_TwoWordFullSearch(benchmark::State& state)
{
    QTemporaryDir dir;
    StartDatabaseEngine();
    {
        TVelmDB index("VyrFT");
        index.UseLocalEngine("VyrFT");
        index.SetLocalDatabase(true);
        index.SetDatabaseFileName((dir.path() + "/bench.zt3si").toStdString());
        index.EngineDatabase()->CreateDatabase();
        index.SetConnected(true);
        CreateMissingFullTextTables(index);
        TVelmDBTable lexicon(&index, false, "FTLexicon");
        lexicon.CreateLocalTable();
        lexicon.SetActive(true);
        TFullTextWordStore store(index, lexicon);

        const std::vector<std::string> texts = NoteTexts();
        bench::TSQLiteAnchor anchor("WAL", "NORMAL");
        anchor.Exec("CREATE VIRTUAL TABLE notes USING fts5(body)");
        anchor.Exec("BEGIN");
        sqlite3_stmt* insert = anchor.Prepare("INSERT INTO notes (rowid, body) VALUES (?1, ?2)");
        store.HoldTablesOpen(true);
        for (int note = 1; note <= kNotes; ++note) {
            const std::string& text = texts[size_t(note - 1)];
            TItemWordList words;
            words.AddText(QString::fromStdString(text));
            int position = 0;
            for (const QString& word : words.Words())
                store.AddWordOccurrence(202, note, ++position, StoredWordForm(word));
            sqlite3_bind_int(insert, 1, note);
            sqlite3_bind_text(insert, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        store.HoldTablesOpen(false);
        sqlite3_finalize(insert);
        anchor.Exec("COMMIT");
        sqlite3_stmt* match =
            anchor.Prepare("SELECT rowid FROM notes WHERE notes MATCH 'alpha beta' ORDER BY rank LIMIT 2001");

        const int expected = kNotes / 70;
        bench::SideBySide(state, {.measured =
                                      [&] {
                                          const TWordLookup lookup =
                                              LookUpSearchWords(index, SplitSearchWords("alpha beta"));
                                          const QList<TFoundPair> pairs = FindPairs(index, lookup);
                                          if (int(pairs.size()) != expected)
                                              state.SkipWithError("the index found another number of notes");
                                      },
                                  .yardstick =
                                      [&] {
                                          int rows = 0;
                                          while (sqlite3_step(match) == SQLITE_ROW)
                                              ++rows;
                                          sqlite3_reset(match);
                                          if (rows != expected)
                                              state.SkipWithError("FTS5 found another number of notes");
                                      }});
        state.counters["notes"] = kNotes;
        sqlite3_finalize(match);
    }
    StopDatabaseEngine();
}
BENCHMARK(BM_TwoWordFullSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

const int kRebuiltNotes = bench::Sized(10000, 100);

// The pass's host over the two databases; the dbBoss values are the main
// database's own table.
class TBenchFullTextHost : public TFullTextHost {
public:
    TBenchFullTextHost(TVelmDB& Main, TFullTextWordStore& Words) : main_(Main), words_(Words) {}
    TVelmDB* MainDatabase() override { return &main_; }
    TFullTextWordStore* WordStore() override { return &words_; }
    QString ReadValue(const QString& Key) override
    {
        QString value;
        schema::ReadDBValue(main_, 1, Key, value);
        return value;
    }
    void WriteValue(const QString& Key, const QString& Value) override { schema::WriteDBValue(main_, Key, Value); }
    int FolderIdOfType(int) override { return 0; }
    void ShowStatus(const QString&, int, int) override {}
    void PassStarted() override {}
    void PassEnded() override {}

private:
    TVelmDB& main_;
    TFullTextWordStore& words_;
};

void BM_RebuildNotesIndexBesideFts5(benchmark::State& state)
{
    QTemporaryDir dir;
    StartDatabaseEngine();
    {
        const std::string mainFile = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(mainFile);
        TVelmDB main("Zentv");
        main.UseLocalEngine("Zentv");
        main.SetDatabaseFileName(mainFile);
        main.SetConnected(true);
        TVelmDB index("VyrFT");
        index.UseLocalEngine("VyrFT");
        index.SetLocalDatabase(true);
        index.SetDatabaseFileName(mainFile + "si");
        index.EngineDatabase()->CreateDatabase();
        index.SetConnected(true);
        CreateMissingFullTextTables(index);
        TVelmDBTable lexicon(&index, false, "FTLexicon");
        lexicon.CreateLocalTable();
        lexicon.SetActive(true);
        TFullTextWordStore store(index, lexicon);
        TBenchFullTextHost host(main, store);

        // The notes: a Folders row each (its title) and its body in the
        // program's stored form; the same titles and texts into SQLite.
        std::vector<std::string> texts = NoteTexts();
        texts.resize(size_t(std::min<int>(kRebuiltNotes, int(texts.size()))));
        bench::TSQLiteAnchor anchor("WAL", "NORMAL");
        anchor.Exec("CREATE TABLE notes (id INTEGER PRIMARY KEY, name TEXT, body TEXT);"
                    "CREATE VIRTUAL TABLE notes_index USING fts5(name, body, content='notes', content_rowid='id')");
        sqlite3_stmt* insert = anchor.Prepare("INSERT INTO notes (id, name, body) VALUES (?1, ?2, ?3)");
        anchor.Exec("BEGIN");
        main.StartTransaction();
        {
            TVelmDBTable folders(&main, false, "Folders");
            folders.CreateLocalTable();
            folders.SetActive(true);
            TVelmDBTable properties(&main, false, "NoteProperties");
            properties.CreateLocalTable();
            properties.SetActive(true);
            int note = 0;
            for (const std::string& text : texts) {
                const std::string name = "Note " + std::to_string(++note);
                folders.Append();
                folders.SetAsInteger("ParentId", 0);
                folders.SetAsInteger("FolderType", 202);
                folders.SetAsWideString("Name", QString::fromStdString(name));
                folders.SetAsDateTime("ModifiedDate", 46000.5);
                folders.Post();
                const int id = int(folders.GetLastAutoIncValue("id"));
                RichDocument document;
                document.reset();
                appendPlainText(document.items, QString::fromStdString(text));
                const QByteArray body = saveRichXml(document);
                properties.Append();
                properties.SetAsInteger("NoteId", id);
                {
                    std::unique_ptr<TStream> stream =
                        properties.CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
                    stream->Write(body.constData(), body.size());
                    properties.StoreBlobStream("DocumentBody", stream.get());
                }
                properties.Post();
                sqlite3_bind_int(insert, 1, id);
                sqlite3_bind_text(insert, 2, name.c_str(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(insert, 3, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        main.Commit();
        anchor.Exec("COMMIT");
        sqlite3_finalize(insert);
        // A first index of both, so each side's run builds one anew.
        UpdateFullTextIndex(host, QStringLiteral("NoteProperties"), -1, true);
        anchor.Exec("INSERT INTO notes_index (notes_index) VALUES ('rebuild')");
        const auto indexRows = [&index] {
            int rows = 0;
            for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n) {
                TVelmDBQuery count(&index);
                count.GetSQL()->SetText("SELECT COUNT(*) AS N FROM " + FullTextTableName(n).toStdString());
                count.Open();
                count.First();
                rows += count.GetAsInteger("N");
            }
            return rows;
        };
        const int rows = indexRows();
        bench::SideBySide(state, {.measured =
                                      [&] {
                                          UpdateFullTextIndex(host, QStringLiteral("NoteProperties"), -1, true);
                                      },
                                  .yardstick =
                                      [&] {
                                          anchor.Exec("INSERT INTO notes_index (notes_index) VALUES ('rebuild')");
                                      },
                                  .afterYardstick =
                                      [&] {
                                          if (rows < kRebuiltNotes * kWordsPerNote || indexRows() != rows)
                                              state.SkipWithError("the rebuilt index holds other words");
                                      }});
        state.counters["notes"] = kRebuiltNotes;
        state.counters["words"] = rows;
    }
    StopDatabaseEngine();
}
BENCHMARK(BM_RebuildNotesIndexBesideFts5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace ruv

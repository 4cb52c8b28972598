// The full search's two-word query over the word index of 100,000 generated
// notes (the lexicon look-ups, the index statement and the reading of up to
// 2001 rows) beside an FTS5 table of SQLite holding the same note texts,
// answering the same two words with MATCH, ordered by rank and limited to
// 2001 rows, in the same run. The counter "ratio" is the full search's time /
// SQLite's time. The quick run uses 300 notes.
#include "app/database/full_text_index.h"
#include "app/fulltext/full_text_words.h"
#include "app/fulltext/word_store.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "tools/search/full_search.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

const int kNotes = bench::Sized(100000, 300);
// Words drawn from the vocabulary only: "alpha" and "beta" come on top, so a note holds eight to
// ten words.
constexpr int kWordsPerNote = 8;

// A vocabulary of 3,000 made-up words; every 10th note holds "alpha",
// every 7th "beta", so about one note in 70 holds both.
std::vector<std::string> Vocabulary()
{
    // No joining of these syllables can spell "alpha" or "beta", so the two words come only from
    // NoteTexts and the expected number of hits can be worked out.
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
    // The fixed seed gives the same texts in every run of one build. The distribution's mapping is
    // left to the standard library, so another library may pick other words.
    std::mt19937 random(20261220);
    std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
    std::vector<std::string> texts;
    // Notes count from 1, so the text of note n lies at index n - 1. Note 70 gets both words,
    // "beta" in front and "alpha" at the end, with the eight drawn words between them.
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
    // The engine runs around the inner block: the index, its tables and the store are destroyed at
    // the closing brace, before the engine stops. The temporary folder was made first and so goes
    // last, when nothing uses its files.
    StartDatabaseEngine();
    {
        TVelmDB index("VyrFT");
        index.UseLocalEngine("VyrFT");
        index.SetLocalDatabase(true);
        index.SetDatabaseFileName((dir.path() + "/bench.zt3si").toStdString());
        // The order matters: the file name is set before the database is created, and the
        // connection is opened before the tables are made over it.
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
        // One transaction around all the inserts, as SQLite would otherwise commit each note by
        // itself.
        anchor.Exec("BEGIN");
        sqlite3_stmt* insert = anchor.Prepare("INSERT INTO notes (rowid, body) VALUES (?1, ?2)");
        store.HoldTablesOpen(true);
        for (int note = 1; note <= kNotes; ++note) {
            const std::string& text = texts[size_t(note - 1)];
            TItemWordList words;
            words.AddText(QString::fromStdString(text));
            // Positions start again at 1 for each note, because the counter is raised before it is
            // passed.
            int position = 0;
            for (const QString& word : words.Words())
                store.AddWordOccurrence(202, note, ++position, StoredWordForm(word));
            // The note number is the rowid, so both sides know a note by the same key.
            sqlite3_bind_int(insert, 1, note);
            sqlite3_bind_text(insert, 2, text.c_str(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        store.HoldTablesOpen(false);
        sqlite3_finalize(insert);
        anchor.Exec("COMMIT");
        // Two bare words in MATCH mean that both must occur, in any order and at any distance, so
        // "beta ... alpha" is a hit. Ordering by rank makes FTS5 score the hits and sort them
        // before the limit applies.
        sqlite3_stmt* match =
            anchor.Prepare("SELECT rowid FROM notes WHERE notes MATCH 'alpha beta' ORDER BY rank LIMIT 2001");

        // A note holds both words when its number divides by 10 and by 7, that is by 70: 1,428 of
        // 100,000 notes, or 4 of 300. From 140,140 notes on, the hits would pass the limit of 2001
        // and the SQLite check would fail.
        const int expected = kNotes / 70;
        bench::SideBySide(state, {.measured =
                                      [&] {
                                          // The words are split and looked up inside the timed
                                          // step, so every round pays for the look-ups as well as
                                          // for finding the pairs.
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
        // Finalized inside the block, while the anchor that prepared it still exists.
        sqlite3_finalize(match);
    }
    StopDatabaseEngine();
}
BENCHMARK(BM_TwoWordFullSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ruv

// A phrase search of the reader's Search tab over a book of 5,000 notes
// (written by the tests' book writer makebook.py): through the word lexicon
// in the engine's memory database, and by the scan of every note's page the
// Search tab runs without a lexicon, in one run. The counter "ratio" on the
// lexicon rows is lexicon time / scan time for the same phrase.
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

#include "foundation/ebook/ebook_stream.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "reader/window/reader_lexicon.h"
#include "reader/window/reader_page.h"
#include "reader/window/reader_search.h"

namespace {

struct Fixture {
  QTemporaryDir folder;
  zt::ebook::Book book;
  std::unique_ptr<TReaderLexicon> lexicon;

  Fixture() {
    static int argc = 1;
    static char name[] = "reader_lexicon_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    // Pages of twelve words from a vocabulary of 400, so a word stands in
    // about one note of 30 and a pair of words in a few.
    QJsonArray notes;
    for (int n = 1; n <= 5000; ++n) {
      QStringList words;
      for (int w = 0; w < 12; ++w) words << QStringLiteral("w%1x").arg((n * 37 + w * 101 + w * w * n) % 400);
      notes << QJsonObject{{"level", 0}, {"id", n}, {"title", QStringLiteral("Page %1").arg(n)}, {"kind", 2},
                           {"content_text", words.join(' ') + '.'}};
    }
    const QString layout = folder.filePath("layout.json"), file = folder.filePath("bench.plp");
    QFile out(layout);
    out.open(QIODevice::WriteOnly);
    out.write(QJsonDocument(QJsonObject{{"start_id", 1}, {"notes", notes}}).toJson());
    out.close();
    QProcess python;
    python.start("/usr/bin/python3", {MAKEBOOK, "book", file, "--layout", layout});
    python.waitForFinished(120000);
    book = zt::ebook::LoadFromFile(file, {}).book;
    lexicon = std::make_unique<TReaderLexicon>();
    BuildLexicon(*lexicon, book, {});
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

const QString kPhrases[] = {QStringLiteral("w17x"), QStringLiteral("w17x w118x")};
double scanSeconds[2] = {0, 0};

void Scan(benchmark::State& state) {
  Fixture& f = fixture();
  const QString phrase = kPhrases[state.range(0)];
  size_t rows = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    int count = 0;
    rows = ScanBook(
               f.book, phrase, [](const zt::ebook::TNodeDataV4&) { return true; },
               [](const zt::ebook::TNodeDataV4& note) {
                 RichDocument page;
                 LoadNotePage(note, page);
                 return plainText(page);
               },
               count)
               .size();
  }
  scanSeconds[state.range(0)] =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.counters["rows"] = double(rows);
}

void Lexicon(benchmark::State& state) {
  Fixture& f = fixture();
  const QStringList words = PhraseWords(kPhrases[state.range(0)]);
  std::vector<TReaderLexicon::THit> hits;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) f.lexicon->SearchPhrase(words, hits);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
  state.counters["hits"] = double(hits.size());
  if (scanSeconds[state.range(0)] > 0) state.counters["ratio"] = seconds / scanSeconds[state.range(0)];
}

BENCHMARK(Scan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Lexicon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
